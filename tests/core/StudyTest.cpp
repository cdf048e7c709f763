// The study controls through the controller: which line replay, previous
// and next go to and where the player is sent, the pause armed for a line's
// end, pausing under the pointer, copying, the list of lines, their keys,
// and that none of it touches the timing.

#include "core/Controller.h"
#include "core/KeyCommand.h"
#include "core/TickLoop.h"
#include "support/Fakes.h"
#include "support/StudyFakes.h"
#include "ui/StudyMenu.h"

#include <gtest/gtest.h>

namespace caplumina {
namespace {

using test::TestPlatform;
using OrderKind = SteerOrder::Kind;

class QuietCalls final : public TickCalls {
public:
    void presentPermissionAlert() override {}
    void maybeAutoPick(const std::string&) override {}
    void render(const ShownCues&, bool) override {}
};

class StudyTest : public ::testing::Test {
protected:
    StudyTest() {
        tp.platform().makeSteering = [this] {
            auto s = std::make_unique<test::RecordingSteering>();
            steering = s.get();
            s->reported.state = test::steerableEverything();
            return std::unique_ptr<Steering>(std::move(s));
        };
        tp.platform().clipboard = &clipboard;
        tp.platform().makeLinesView = [this] {
            auto v = std::make_unique<test::FakeLinesView>();
            lines = v.get();
            return std::unique_ptr<LinesView>(std::move(v));
        };
        c = std::make_unique<Controller>(tp.platform(), std::nullopt);
        tp.clock.now += 10; // past the start hint
        setCues(c->cues, c->starts,
                {{10, 12, "one"}, {13, 15, "two"}, {15, 16.5, "three"}, {20, 22, "four"}});
        tick(); // takes in what the player allows
    }
    static void setCues(std::vector<Cue>& cues, std::vector<double>& starts, std::vector<Cue> in) {
        starts.clear();
        for (const Cue& q : in)
            starts.push_back(q.start);
        cues = std::move(in);
    }
    void play(std::optional<double> position, bool playing = true) {
        tp.source->snap = SyncSnapshot{position, playing, "Show", position ? "" : "Nothing"};
    }
    void tick() {
        QuietCalls calls;
        runTick(*c, calls);
    }
    void at(double position, bool playing = true) {
        play(position, playing);
        tick();
    }
    std::string hint() const { return c->statusLabel->text(); }
    const SteerOrder& lastOrder() const { return steering->orders.back(); }

    TestPlatform tp;
    test::FakeClipboard clipboard;
    test::RecordingSteering* steering = nullptr;
    test::FakeLinesView* lines = nullptr;
    std::unique_ptr<Controller> c;
};

TEST_F(StudyTest, ReplayPreviousAndNextGoToTheLinesStartInPlayerTime) {
    c->offset = 2; // subtitle time = position × 1.04 + 2
    c->scale = 1.04;
    struct Case {
        const char* what;
        double subtitleT; // shown when the key comes
        void (Controller::*command)();
        double lineStart; // of the line it goes to
    } cases[] = {
        {"replay inside a line", 14, &Controller::replayLine, 13},
        {"replay between lines: the line just ended", 18, &Controller::replayLine, 15},
        {"previous inside a line", 14, &Controller::previousLine, 10},
        {"previous on the first line stays on it", 11, &Controller::previousLine, 10},
        {"next inside a line", 14, &Controller::nextLine, 15},
        {"next between lines", 18, &Controller::nextLine, 20},
        {"next before the first line", 3, &Controller::nextLine, 10},
        {"next on the last line stays on it", 21, &Controller::nextLine, 20},
        {"back-to-back lines: the later one shows", 15, &Controller::replayLine, 15},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        tp.clock.now += 10; // past the memory of the last seek
        at((k.subtitleT - c->offset) / c->scale);
        const std::size_t before = steering->orders.size();
        ((*c).*k.command)();
        ASSERT_EQ(steering->orders.size(), before + 1);
        EXPECT_EQ(lastOrder().kind, OrderKind::SeekTo);
        EXPECT_NEAR(lastOrder().position * c->scale + c->offset, k.lineStart, 1e-9);
    }
    EXPECT_EQ(c->offset, 2); // the timing stays as the user set it
    EXPECT_EQ(c->scale, 1.04);
    EXPECT_TRUE(tp.defaults.stored.empty());
}

TEST_F(StudyTest, StepsInQuickSuccessionGoOnFromTheLastTarget) {
    at(14); // on "two"
    c->nextLine();
    EXPECT_DOUBLE_EQ(lastOrder().position, 15);
    tp.clock.now += 0.2; // the player has not reported the seek yet
    at(14.2);
    c->nextLine();
    EXPECT_DOUBLE_EQ(lastOrder().position, 20);
    c->previousLine();
    EXPECT_DOUBLE_EQ(lastOrder().position, 15);
    tp.clock.now += 2; // long after: from where the player is
    at(21);
    c->previousLine();
    EXPECT_DOUBLE_EQ(lastOrder().position, 15);

    // With a timing whose inverse rounds, quick steps still move on.
    c->offset = 0.1;
    c->scale = 1.0427;
    tp.clock.now += 2;
    at((10.5 - 0.1) / 1.0427); // on "one"
    for (const double start : {13.0, 15.0, 20.0}) {
        c->nextLine();
        EXPECT_NEAR(lastOrder().position * 1.0427 + 0.1, start, 1e-9);
        tp.clock.now += 0.1;
    }
}

TEST_F(StudyTest, WithoutLinesPositionOrSeekingTheCommandsSayWhy) {
    c->replayLine(); // no position shown yet
    EXPECT_EQ(hint(), "No playback position to go from");
    EXPECT_TRUE(steering->orders.empty());

    steering->reported.state->canSeek = false;
    at(14);
    EXPECT_FALSE(c->studyMenuState().offered.seek);
    c->nextLine();
    EXPECT_EQ(hint(), "The player cannot seek");
    EXPECT_TRUE(steering->orders.empty());

    c->cues.clear();
    c->starts.clear();
    c->nextLine();
    EXPECT_EQ(hint(), "No subtitle loaded");
}

TEST_F(StudyTest, APlayersRefusalOrSilenceBecomesAHint) {
    at(14);
    c->replayLine();
    steering->finish(1, SteerReport::Outcome::Failed, "The player did not answer");
    at(14.05);
    EXPECT_EQ(hint(), "The player did not answer");
}

TEST_F(StudyTest, WhatThePlayerAllowsGreysTheMenuOut) {
    const auto& item = *tp.statusBar.items[0];
    const int sets = item.menuSets;
    steering->reported.state->canPause = false;
    at(14);
    EXPECT_EQ(item.menuSets, sets + 1);
    EXPECT_EQ(c->studyMenuState().offered,
              (SteerAvailability{true, false, "The player cannot pause"}));
    at(14.05); // unchanged: the menu stays
    EXPECT_EQ(item.menuSets, sets + 1);
    steering->reported.state.reset(); // the player went away
    at(14.1);
    EXPECT_EQ(c->studyMenuState().offered.hint, "No player to steer");
}

TEST_F(StudyTest, PauseAtLineEndIsOrderedOnceAsTheLineNearsItsEnd) {
    c->offset = 1;
    c->togglePauseAtLineEnd();
    EXPECT_EQ(hint(), "Pausing at the end of each line");
    EXPECT_EQ(tp.defaults.stored.at("PauseAtLineEnd"), DefaultValue(true));
    const double end = 12 - 1; // "one" ends at subtitle time 12: player time 11
    at(9.1);                   // showing "one", its end 1.9 s ahead
    EXPECT_TRUE(steering->orders.empty());
    at(9.6); // 1.4 s ahead: ordered, a hair past the end
    ASSERT_EQ(steering->orders.size(), 1u);
    EXPECT_EQ(lastOrder().kind, OrderKind::PauseAt);
    EXPECT_GT(lastOrder().position, end);
    EXPECT_LT(lastOrder().position, end + 0.05);
    at(10.5);
    EXPECT_EQ(steering->orders.size(), 1u); // once per line
    // The pause went out; the next line arms its own.
    steering->finish(1, SteerReport::Outcome::Done);
    at(11.01, false);
    at(12.5); // "two", ending at player 14
    ASSERT_EQ(steering->orders.size(), 2u);
    EXPECT_NEAR(lastOrder().position, 14.01, 1e-9);
    // Paused by hand before the end: the steering gave up; playing on arms it again.
    steering->finish(2, SteerReport::Outcome::GaveUp);
    at(12.7, false);
    EXPECT_EQ(steering->orders.size(), 2u);
    at(12.8);
    ASSERT_EQ(steering->orders.size(), 3u);
    EXPECT_NEAR(lastOrder().position, 14.01, 1e-9);
    // Replaying the same line after its pause arms it again.
    at(14.02, false);
    at(12.9);
    EXPECT_EQ(steering->orders.size(), 4u);
    EXPECT_EQ(c->offset, 1);
}

TEST_F(StudyTest, PauseAtTheSecondTracksLineEnds) {
    setCues(c->secondCues, c->secondStarts, {{11, 14, "uno"}});
    c->secondOffset = 0.5; // second-track time = first's + 0.5
    c->togglePauseOnSecondTrack();
    c->togglePauseAtLineEnd();
    EXPECT_EQ(hint(), "Pausing at the end of each second-track line");
    at(12.8); // second time 13.3: "uno", ending at 14 = first time 13.5
    ASSERT_EQ(steering->orders.size(), 1u);
    EXPECT_NEAR(lastOrder().position, 13.51, 1e-9);
}

TEST_F(StudyTest, NoPauseOrderWhenThePlayerCannotPause) {
    c->togglePauseAtLineEnd(); // on while it could
    steering->reported.state->canPause = false;
    at(11.5);
    EXPECT_TRUE(steering->orders.empty());
    c->togglePauseAtLineEnd(); // off: always
    EXPECT_FALSE(c->study.pauseAtLineEnd);
    c->togglePauseAtLineEnd(); // on: refused with the reason
    EXPECT_FALSE(c->study.pauseAtLineEnd);
    EXPECT_EQ(hint(), "The player cannot pause");
}

TEST_F(StudyTest, PauseWhileThePointerIsOverTheText) {
    at(14);
    c->hovering = true;
    c->studyHoverChanged();
    EXPECT_TRUE(steering->orders.empty()); // off by default
    c->hovering = false;
    c->studyHoverChanged();
    c->togglePauseWhileHovering();
    c->hovering = true;
    c->studyHoverChanged();
    ASSERT_EQ(steering->orders.size(), 1u);
    EXPECT_EQ(lastOrder().kind, OrderKind::Pause);
    c->hovering = false;
    c->studyHoverChanged();
    ASSERT_EQ(steering->orders.size(), 2u);
    EXPECT_EQ(lastOrder().kind, OrderKind::Play);
    // Over the text while paused by the user: nothing, and nothing on leaving.
    play(14, false);
    c->hovering = true;
    c->studyHoverChanged();
    c->hovering = false;
    c->studyHoverChanged();
    EXPECT_EQ(steering->orders.size(), 2u);
}

TEST_F(StudyTest, CopyTakesTheLinesShownInTheChosenTracks) {
    setCues(c->secondCues, c->secondStarts, {{13, 15, "deux"}});
    at(14);
    c->copyLine();
    EXPECT_EQ(clipboard.texts, std::vector<std::string>{"deux\ntwo"}); // as drawn: second above
    EXPECT_EQ(hint(), "Line copied");
    c->toggleCopyBothTracks();
    EXPECT_EQ(tp.defaults.stored.at("CopyBothTracks"), DefaultValue(false));
    c->copyLine();
    EXPECT_EQ(clipboard.texts.back(), "two");
    at(18); // between lines
    c->copyLine();
    EXPECT_EQ(hint(), "No line to copy");
    EXPECT_EQ(clipboard.texts.size(), 2u);
    // Ctrl+C on the strip is the copy.
    at(14);
    KeyEvent ctrlC{keycode::Unknown, modifier::Control, std::string("c")};
    EXPECT_TRUE(c->handleKey(ctrlC));
    EXPECT_EQ(clipboard.texts.size(), 3u);
}

TEST_F(StudyTest, CopyEachNewLineAsItAppears) {
    c->toggleCopyEachLine();
    at(10.5);
    at(11);
    at(13.5);
    at(18); // a gap copies nothing
    at(20.5);
    EXPECT_EQ(clipboard.texts, (std::vector<std::string>{"one", "two", "four"}));
}

TEST_F(StudyTest, TheListOfLinesShowsFollowsAndSeeks) {
    setCues(c->secondCues, c->secondStarts, {{13.5, 14.5, "deux"}});
    c->offset = -60; // the player is a minute ahead of the file
    at(74);          // subtitle 14: "two"
    c->openLinesWindow();
    ASSERT_NE(lines, nullptr);
    EXPECT_TRUE(lines->shown);
    ASSERT_EQ(lines->rows.size(), 4u);
    EXPECT_EQ(lines->rows[1], (LineRow{"01:13", "two", "deux"}));
    EXPECT_EQ(lines->rows[0], (LineRow{"01:10", "one", ""}));
    EXPECT_EQ(lines->current.back(), std::optional<std::size_t>(1));
    at(80.5); // "four"
    EXPECT_EQ(lines->current.back(), std::optional<std::size_t>(3));
    const int sets = lines->rowSets;
    at(80.6);
    EXPECT_EQ(lines->rowSets, sets); // the same rows are not made again
    c->bumpOffset(0.5);              // a new timing: new times
    at(80.7);
    EXPECT_EQ(lines->rowSets, sets + 1);
    lines->onChosen(2, false);
    EXPECT_EQ(lastOrder().kind, OrderKind::SeekTo);
    EXPECT_NEAR(lastOrder().position, 15 + 59.5, 1e-9);
    // On the second track's line: its own start, through its extra offset.
    c->secondOffset = 0.25; // "deux" (13.5 to 14.5) shows beside "two" (13 to 15)
    lines->onChosen(1, true);
    EXPECT_NEAR(lastOrder().position, 13.5 - 0.25 + 59.5, 1e-9);
    lines->onChosen(0, true); // nothing beside "one": the first track's line
    EXPECT_NEAR(lastOrder().position, 10 + 59.5, 1e-9);
    c->openLinesWindow(); // again: the same window to the front
    EXPECT_EQ(lines->presents, 2);
}

TEST(StudyKeys, CollideWithNoOtherCommand) {
    struct Case {
        char key;
        StudyKey study;
    } cases[] = {{'r', StudyKey::Replay},     {'p', StudyKey::Previous},
                 {'n', StudyKey::Next},       {'e', StudyKey::PauseAtLineEnd},
                 {'c', StudyKey::Copy},       {'C', StudyKey::CopyEachLine},
                 {'l', StudyKey::ListOfLines}};
    for (const Case& k : cases) {
        const auto cmd = keyCommand(KeyEvent{keycode::Unknown, 0, std::string(1, k.key)});
        ASSERT_TRUE(cmd) << k.key;
        EXPECT_EQ(*cmd, (KeyCommand{KeyAction::Study, static_cast<double>(k.study)})) << k.key;
    }
    // Every other printable character keeps its command or stays free.
    for (char ch = 0x21; ch < 0x7f; ++ch) {
        const auto study = studyKey(ch);
        const auto cmd = keyCommand(KeyEvent{keycode::Unknown, 0, std::string(1, ch)});
        if (cmd && cmd->action != KeyAction::Study) {
            EXPECT_FALSE(study) << ch << " is taken";
        }
    }
}

} // namespace
} // namespace caplumina
