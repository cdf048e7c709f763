// Choosing a file: which drops are accepted, the dialog, the manual choice.

#include "core/Controller.h"
#include "overlay/PanelBackdropView.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

namespace caplumina {
namespace {

using test::TestPlatform;

TEST(DropAcceptance, FirstUrlWithASubtitleExtensionInAnyCase) {
    using Urls = std::optional<std::vector<std::string>>;
    struct Case {
        Urls urls;
        std::optional<std::string> accepted;
    } cases[] = {
        {Urls{{"/films/Movie.srt"}}, "/films/Movie.srt"},
        {Urls{{"/films/Movie.SRT"}}, "/films/Movie.SRT"},
        {Urls{{"/films/Movie.Vtt"}}, "/films/Movie.Vtt"},
        {Urls{{"/films/Fansub.ass"}}, "/films/Fansub.ass"},
        {Urls{{"/films/Old.SSA"}}, "/films/Old.SSA"},
        {Urls{{"/films/Movie.txt"}}, std::nullopt},
        {Urls{{"/films/Movie.srt.sync.json"}}, std::nullopt},
        {Urls{{"/films/srt"}}, std::nullopt},
        {Urls{{"/films/a.txt", "/films/b.vtt", "/films/c.srt"}}, "/films/b.vtt"},
        {Urls{{"/films/\u7b2c5\u96c6.srt"}}, "/films/\u7b2c5\u96c6.srt"},
        {Urls{{"/films/Folder.srt/"}},
         "/films/Folder.srt/"}, // neither existence nor kind is checked
        {Urls{std::vector<std::string>{}}, std::nullopt},
        {std::nullopt, std::nullopt}, // not a list of URLs
    };
    for (const Case& k : cases) {
        DragInfo info{k.urls};
        EXPECT_EQ(PanelBackdropView::subtitleURL(info), k.accepted);

        // A new view for each row, so the recorded calls belong to this row alone.
        PanelBackdropView v;
        std::vector<bool> hovers;
        std::vector<std::string> dropped;
        v.onHover = [&](bool b) { hovers.push_back(b); };
        v.onFileDropped = [&](const std::string& p) { dropped.push_back(p); };
        // The answer is a number: 1 accepts the drag, 0 refuses it. A refused drag must not report
        // a hover either.
        EXPECT_EQ(v.draggingEntered(info), k.accepted ? 1 : 0);
        EXPECT_EQ(hovers, k.accepted ? std::vector<bool>{true} : std::vector<bool>{});
        // Cleared so that the check after the drop sees only the drop's own call, which turns the
        // hover off.
        hovers.clear();
        EXPECT_EQ(v.performDragOperation(info), k.accepted.has_value());
        EXPECT_EQ(hovers, k.accepted ? std::vector<bool>{false} : std::vector<bool>{});
        // One path is handed over even when several in the list would qualify.
        EXPECT_EQ(dropped,
                  k.accepted ? std::vector<std::string>{*k.accepted} : std::vector<std::string>{});
    }
}

// With neither callback set, every entry point must still run through; an exception from one would
// fail the test.
TEST(DropAcceptance, CallbacksAreOptional) {
    PanelBackdropView v;
    const DragInfo info{std::vector<std::string>{"/a.srt"}};
    EXPECT_EQ(v.draggingEntered(info), 1);
    EXPECT_TRUE(v.performDragOperation(info)); // true also without onFileDropped
    v.draggingExited(info);
    v.mouseEntered();
    v.mouseExited();
}

TEST(DropAcceptance, ADragThatLeavesHidesTheFrameAgain) {
    TestPlatform tp;
    Controller c(tp.platform(), std::nullopt);
    // The fake panel's first view is the backdrop, and calling its delegate takes the path a drag
    // from the window system would.
    auto& backdrop = *tp.panel().views[0];
    backdrop.delegate.draggingEntered(DragInfo{std::vector<std::string>{"/a.srt"}});
    EXPECT_TRUE(c.hovering);
    EXPECT_EQ(backdrop.alpha, 1);
    // The leaving drag carries no URLs here, so hiding the frame must not depend on what was
    // dragged.
    backdrop.delegate.draggingExited(DragInfo{});
    EXPECT_FALSE(c.hovering);
    EXPECT_EQ(backdrop.alpha, 0);
    // A refused drag never shows the frame.
    EXPECT_EQ(backdrop.delegate.draggingEntered(DragInfo{std::vector<std::string>{"/a.txt"}}), 0);
    EXPECT_FALSE(c.hovering);
}

TEST(ManualChoice, ADropArmsAutoPickAndRecordsThePlayingTrack) {
    TestPlatform tp;
    Controller c(tp.platform(), std::string("/launch/x.srt")); // auto-pick off
    ASSERT_FALSE(c.autoPick);
    // Set after the controller is built, so this title can reach lastTrack only through a snapshot
    // taken later.
    tp.source->snap.track = "Show S01E05";
    // Counted from here, because building the controller may already have taken snapshots.
    const int snapshots = tp.source->snapshots;
    auto& backdrop = *tp.panel().views[0];
    EXPECT_TRUE(backdrop.delegate.performDragOperation(
        DragInfo{std::vector<std::string>{"/a/notes.txt", "/a/Show.S01E05.SRT"}}));
    EXPECT_TRUE(c.autoPick);
    EXPECT_EQ(c.lastTrack, "Show S01E05");
    // One drop takes exactly one snapshot, although the list holds two paths.
    EXPECT_EQ(tp.source->snapshots, snapshots + 1);
    EXPECT_FALSE(c.hovering);
}

TEST(ManualChoice, DialogAsksForOneSrtOrVttFileAndUsesTheFirst) {
    TestPlatform tp;
    Controller c(tp.platform(), std::string("/launch/x.srt"));
    tp.source->snap.track = "Episode 5";
    // Two paths come back although the dialog is set up for a single choice, so the controller has
    // to cope with a longer answer.
    tp.fileChooser.answer = std::vector<std::string>{"/subs/e05.vtt", "/subs/e06.vtt"};
    c.openFileDialog();
    ASSERT_EQ(tp.fileChooser.requests.size(), 1u);
    const OpenPanelOptions& o = tp.fileChooser.requests[0];
    EXPECT_TRUE(o.canChooseFiles);
    EXPECT_FALSE(o.canChooseDirectories);
    EXPECT_FALSE(o.allowsMultipleSelection);
    // The comparison includes the order of the extensions, and they are the same four that a drop
    // accepts.
    EXPECT_EQ(o.allowedExtensions, (std::vector<std::string>{"srt", "vtt", "ass", "ssa"}));
    EXPECT_EQ(tp.app.activations, 1);
    EXPECT_TRUE(c.autoPick);
    EXPECT_EQ(c.lastTrack, "Episode 5");
}

// No answer at all and an answer with an empty list are different values, and both must leave the
// controller alone.
TEST(ManualChoice, CancelOrNoFileChangesNothing) {
    for (const auto& answer :
         {std::optional<std::vector<std::string>>{},
          std::optional<std::vector<std::string>>{std::vector<std::string>{}}}) {
        TestPlatform tp;
        Controller c(tp.platform(), std::string("/launch/x.srt"));
        // A marker that no track supplies, so any write to lastTrack would show.
        c.lastTrack = "before";
        tp.fileChooser.answer = answer;
        const int snapshots = tp.source->snapshots;
        c.openFileDialog();
        EXPECT_FALSE(c.autoPick);
        EXPECT_EQ(c.lastTrack, "before");
        // The playing track is not even asked for when no file was chosen.
        EXPECT_EQ(tp.source->snapshots, snapshots);
    }
}

} // namespace
} // namespace caplumina
