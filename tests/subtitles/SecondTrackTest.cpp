// The second subtitle track: naming rules, loading and removing, drawing both
// cues, its extra offset and timing file, and following the episode.

#include "subtitles/SecondTrack.h"

#include "TempDir.h"
#include "core/Controller.h"
#include "core/StatusLine.h"
#include "overlay/SubtitleTextView.h"
#include "platform/BackgroundWork.h"
#include "platform/Views.h"
#include "subtitles/PathRules.h"
#include "support/Fakes.h"
#include "support/UiFakes.h"
#include "ui/PreferencesWindow.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace caplumina {
namespace {

using test::TempDir;
using test::TestPlatform;

// A tag is the piece of the name directly before the extension. It has two letters, optionally
// followed by a hyphen and a longer region or script part, and comes back in lower case, so
// "zh-CN" gives "zh-cn". Other names give nullopt, including an empty one.
TEST(SecondTrackNames, LanguageTagBeforeTheExtension) {
    const struct {
        const char* name;
        std::optional<std::string> tag;
    } cases[] = {
        {"Show.S01E05.en.srt", "en"},
        {"Show.S01E05.zh-CN.srt", "zh-cn"},
        {"Show.S01E05.zh-Hant.vtt", "zh-hant"},
        {"Show S01E05.ZH.srt", "zh"},
        {"Show.S01E05.srt", std::nullopt},      // the episode code is no tag
        {"en.srt", std::nullopt},               // a bare name
        {"Show.S01E05.eng.srt", std::nullopt},  // three letters
        {"Show.S01E05.zh-C.srt", std::nullopt}, // a one-letter region
        {"Show.S01E05.z1.srt", std::nullopt},   // not letters
        {"Show.S01E05.\u4e2d\u6587.srt", std::nullopt},
        {"Show.S01E05.en", std::nullopt}, // "en" is the extension here
        {"", std::nullopt},
    };
    // The name is printed with a failure, since the expectation is shared by all the rows.
    for (const auto& c : cases)
        EXPECT_EQ(secondtrack::languageTag(c.name), c.tag) << c.name;
}

// The wanted tag is looked for first among the files other than the first track's. Without a
// wanted tag, or when it is the first track's own, the earliest remaining file in the list is
// taken: with "en" playing and "en" wanted, that is "fr", ahead of "zh". A wanted tag that no file
// has gives an untagged file if there is one, and otherwise nothing.
TEST(SecondTrackNames, PairedFileByTagElseTheOtherFile) {
    const std::vector<std::string> tagged{"Show.S01E05.en.srt", "Show.S01E05.fr.srt",
                                          "Show.S01E05.zh.srt"};
    const std::vector<std::string> untagged{"Show.S01E05.srt", "Show.S01E05.v2.srt"};
    const struct {
        const std::vector<std::string>* files;
        const char* first;
        std::optional<std::string> tag;
        std::optional<std::string> paired;
    } cases[] = {
        {&tagged, "Show.S01E05.en.srt", "zh", "Show.S01E05.zh.srt"},
        {&tagged, "Show.S01E05.zh.srt", "fr", "Show.S01E05.fr.srt"},
        // The tag is the first track's own: the other language still shows.
        {&tagged, "Show.S01E05.en.srt", "en", "Show.S01E05.fr.srt"},
        // Nobody speaks the wanted language in this episode.
        {&tagged, "Show.S01E05.en.srt", "de", std::nullopt},
        {&untagged, "Show.S01E05.srt", std::nullopt, "Show.S01E05.v2.srt"},
        {&untagged, "Show.S01E05.v2.srt", std::nullopt, "Show.S01E05.srt"},
        {&untagged, "Show.S01E05.srt", "zh", "Show.S01E05.v2.srt"}, // untagged may be it
        {&tagged, "Show.S01E05.en.srt", std::nullopt, "Show.S01E05.fr.srt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(secondtrack::pairedFile(*c.files, c.first, c.tag), c.paired)
            << c.first << " " << c.tag.value_or("-");
    // A lone file is never paired with itself, so an episode with one subtitle leaves the second
    // track without a file.
    EXPECT_EQ(secondtrack::pairedFile({"Show.S01E05.srt"}, "Show.S01E05.srt", std::nullopt),
              std::nullopt);
}

// Builds a one-cue SRT file. Hours and minutes are fixed at zero, so both times must stay below 60
// seconds.
std::string cueFile(const std::string& text, double from, double to) {
    const auto stamp = [](double s) {
        char buf[32];
        // The whole seconds are cut off and the milliseconds come from the rounded total: 1.5
        // gives 1 and 1500 % 1000 = 500, hence "00:00:01,500". Rounding matters because s * 1000
        // can land just below a whole number in binary floating point.
        std::snprintf(buf, sizeof buf, "00:00:%02d,%03d", int(s),
                      int(std::lround(s * 1000)) % 1000);
        return std::string(buf);
    };
    return "1\n" + stamp(from) + " --> " + stamp(to) + "\n" + text + "\n";
}

// Reads in binary mode so that the exact bytes are compared, with no newline translation. A file
// that can't be opened yields an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives each test a fresh folder, fake platform and controller. A test sets what the player
// reports with play(), then calls c.tick() to make the controller act on it, and reads the result
// from drawn() and status().
class SecondTrack : public ::testing::Test {
protected:
    SecondTrack() : c(tp.platform(), std::nullopt), src(*tp.source) {
        tp.clock.now += 10; // past the start hint
    }
    // Only replaces the snapshot that the fake source reports; the panel does not change until the
    // next tick.
    void play(double position, std::string track = "Show") {
        src.snap = SyncSnapshot{position, true, std::move(track), ""};
    }
    /// The text drawn by the panel's last render: every layer's runs.
    std::string drawn() const {
        // One layer is enough here, because the first fixture test checks that all layers carry
        // the same string. No layers at all counts as nothing drawn.
        return c.label->layers.empty() ? "" : c.label->layers.back().string();
    }
    std::string status() const { return c.statusLabel->text(); }

    // The order of these members matters: the controller is built from tp and src refers to an
    // object tp holds, so tp must come first. Destruction runs in reverse, so the controller goes
    // before the platform and the folder.
    TempDir dir;
    TestPlatform tp;
    Controller c;
    test::ScriptedSource& src;
};

// The second track's text is a run of its own that ends in a newline, which puts it above the
// first track's text while each keeps its own font size.
TEST_F(SecondTrack, BothCuesAtOneTimeSecondAboveAtItsOwnSize) {
    c.loadSubtitle(dir.write("Film.zh.srt", cueFile("\u4f60\u597d", 1, 3)));
    c.loadSecondSubtitle(dir.write("Film.en.srt", cueFile("Hello", 1, 3)));
    ASSERT_TRUE(c.secondPath);
    EXPECT_EQ(status(), "Second subtitle Film.en.srt \u00b7 1 cues");
    EXPECT_EQ(c.secondTag, "en");
    // Path and tag are stored as soon as the file loads, not at quit, so a later start can find
    // them.
    EXPECT_EQ(tp.defaults.stringForKey("SecondSubtitlePath"), dir.file("Film.en.srt"));
    EXPECT_EQ(tp.defaults.stringForKey("SecondSubtitleTag"), "en");

    play(2);
    // While a hint lasts it hides the normal status line, and the check for both file names
    // further down needs that line.
    tp.clock.now += 4; // past the load hint
    c.tick();
    // These are assertions rather than expectations because the next lines call back() and index
    // the runs, which is undefined on empty vectors.
    ASSERT_FALSE(c.label->layers.empty());
    const AttributedText& fill = c.label->layers.back();
    ASSERT_EQ(fill.runs.size(), 2u);
    EXPECT_EQ(fill.runs[0].text, "Hello\n");
    EXPECT_EQ(fill.runs[1].text, "\u4f60\u597d");
    ASSERT_TRUE(fill.runs[0].attributes.font && fill.runs[1].attributes.font);
    // The second track starts at a ratio of 0.8 to the first track's size, so 28 points become
    // 22.4.
    EXPECT_DOUBLE_EQ(fill.runs[0].attributes.font->pointSize, 28 * 0.8);
    EXPECT_DOUBLE_EQ(fill.runs[1].attributes.font->pointSize, 28);
    // Every layer carries both, so the outline lies under both texts.
    for (const AttributedText& layer : c.label->layers)
        EXPECT_EQ(layer.string(), "Hello\n\u4f60\u597d");
    EXPECT_NE(status().find("Film.zh.srt + Film.en.srt"), std::string::npos) << status();

    // A new size re-renders the same cue.
    c.setSecondSizeRatio(1.0);
    // The position has not moved, so the cues are the same as before; the tick must still redraw
    // because the size changed.
    c.tick();
    EXPECT_DOUBLE_EQ(c.label->layers.back().runs[0].attributes.font->pointSize, 28);
    EXPECT_EQ(tp.defaults.doubleForKey("SecondSubtitleSize"), 1.0);
}

// The cues don't overlap: the first runs from 1 to 2 and the second from 3 to 4. A text shown
// alone must have no stray newline from the missing one, which the exact comparisons check.
TEST_F(SecondTrack, OnlyOneTrackHasACue) {
    c.loadSubtitle(dir.write("a.srt", cueFile("first", 1, 2)));
    c.loadSecondSubtitle(dir.write("b.srt", cueFile("second", 3, 4)));
    play(1.5);
    c.tick();
    EXPECT_EQ(drawn(), "first");
    play(3.5);
    c.tick();
    EXPECT_EQ(drawn(), "second");
    play(5);
    c.tick();
    EXPECT_EQ(drawn(), "");

    // Hidden, the second track stays loaded and draws nothing.
    c.setSecondShown(false);
    // The same position drew "second" a moment ago, so the empty result comes from hiding alone.
    play(3.5);
    c.tick();
    EXPECT_EQ(drawn(), "");
    EXPECT_TRUE(c.secondPath);
    EXPECT_FALSE(tp.defaults.boolForKey("SecondSubtitleShown"));
}

// The extra offset is added on top of the first track's timing, for the second track only. It is
// stored in a file next to the second subtitle and read again whenever that subtitle is loaded.
TEST_F(SecondTrack, ExtraOffsetMovesOnlyTheSecondAndIsKeptBesideItsFile) {
    c.loadSubtitle(dir.write("a.srt", cueFile("first", 1, 2)));
    const std::string second = dir.write("b.srt", cueFile("second", 1.5, 2));
    c.loadSecondSubtitle(second);
    c.bumpSecondOffset(0.1);
    c.bumpSecondOffset(0.1);
    c.bumpSecondOffset(0.1);
    EXPECT_EQ(status(), "Second subtitle offset +0.3s");
    EXPECT_EQ(c.offset, 0);
    // First time 1.3 is second-track time 1.6: both show.
    play(1.3);
    // Each offset step shows a hint, which has to expire before the status line lists the offset.
    tp.clock.now += 4; // past the hint
    c.tick();
    // Without the extra offset only "first" would show, since the second cue starts at 1.5 and the
    // position is 1.3.
    EXPECT_EQ(drawn(), "second\nfirst");
    EXPECT_NE(status().find("second +0.3s"), std::string::npos) << status();

    // Adding 0.1 three times in doubles gives 0.30000000000000004, yet the stored text must read
    // 0.3. The same drift is why the value in memory is compared with a tolerance.
    EXPECT_EQ(readFile(secondtrack::sidecarPathFor(second)), R"({"offset":0.3,"scale":1.0})");
    EXPECT_FALSE(std::filesystem::exists(second + ".sync.json")); // its own sidecar is untouched
    // The first track's timing moves both and leaves the extra offset alone.
    c.bumpOffset(0.5);
    EXPECT_NEAR(c.secondOffset, 0.3, 1e-9);
    // The position is chosen so that both cues depend on the first track's offset: at 0.9 the
    // first cue has not begun, and the extra 0.3 alone would bring the second track only to 1.2,
    // before its start at 1.5.
    play(0.9); // 1.4 on the first track, 1.7 on the second
    c.tick();
    EXPECT_EQ(drawn(), "second\nfirst");

    // Loaded again, the extra offset comes back.
    c.removeSecondSubtitle();
    // Removing the track clears the offset in memory but leaves the timing file on disk, which is
    // what lets the next load restore it.
    EXPECT_EQ(c.secondOffset, 0);
    c.loadSecondSubtitle(second);
    EXPECT_NEAR(c.secondOffset, 0.3, 1e-9);
    EXPECT_EQ(status(), "Second subtitle b.srt \u00b7 1 cues (restored extra offset +0.3s)");
}

// With no second track, an offset step must not change the value, or a track loaded later could
// inherit a shift nobody saw.
TEST_F(SecondTrack, WithoutASecondTrackItsKeysOnlySaySo) {
    c.loadSubtitle(dir.write("a.srt", cueFile("first", 1, 2)));
    c.bumpSecondOffset(0.1);
    EXPECT_EQ(status(), "No second subtitle \u2014 press Shift+O to open one");
    EXPECT_EQ(c.secondOffset, 0);
    c.removeSecondSubtitle();
    EXPECT_EQ(status(), "No second subtitle loaded");
}

// A new file replaces the track only after it has been read and has given at least one cue. Both a
// missing file and an empty one leave the old path and cues in place.
TEST_F(SecondTrack, FilesThatDoNotLoadKeepTheTrackThatWorks) {
    const std::string good = dir.write("b.srt", cueFile("second", 1, 2));
    c.loadSecondSubtitle(good);
    ASSERT_EQ(c.secondPath, good);
    c.loadSecondSubtitle(dir.file("missing.srt"));
    // A position of 0 from rfind means the status starts with this prefix; the reason that follows
    // it is not pinned down.
    EXPECT_EQ(status().rfind("Failed to load second subtitle: ", 0), 0u) << status();
    c.loadSecondSubtitle(dir.write("empty.srt", ""));
    EXPECT_EQ(status(), "Failed to load second subtitle: no subtitles found in empty.srt");
    EXPECT_EQ(c.secondPath, good);
    EXPECT_EQ(c.secondCues.size(), 1u);
}

TEST_F(SecondTrack, RemovingDropsTheTrackAndForgetsIt) {
    c.loadSubtitle(dir.write("a.srt", cueFile("first", 1, 2)));
    c.loadSecondSubtitle(dir.write("b.srt", cueFile("second", 1, 2)));
    play(1.5);
    c.tick();
    EXPECT_EQ(drawn(), "second\nfirst");
    c.menuRemoveSecond();
    EXPECT_EQ(status(), "Second subtitle removed: b.srt");
    // The position is unchanged, so this tick must redraw for the removal alone.
    c.tick();
    EXPECT_EQ(drawn(), "first");
    EXPECT_FALSE(c.secondPath);
    // The stored path has to be emptied too, otherwise the next start would bring the removed
    // track back.
    EXPECT_EQ(tp.defaults.stringForKey("SecondSubtitlePath"), "");
}

TEST_F(SecondTrack, OpenedFromTheDialogAndRestoredAtTheNextStart) {
    const std::string second = dir.write("b.en.srt", cueFile("second", 1, 2));
    // The fake chooser returns this answer when the dialog opens, so it must be set before the key
    // is handled.
    tp.fileChooser.answer = std::vector<std::string>{second};
    KeyEvent shiftO;
    shiftO.modifierFlags = modifier::Shift;
    shiftO.charactersIgnoringModifiers = "O";
    c.loadSubtitle(dir.write("b.zh.srt", cueFile("first", 1, 2)));
    EXPECT_TRUE(c.handleKey(shiftO));
    EXPECT_EQ(c.secondPath, second);
    ASSERT_EQ(tp.fileChooser.requests.size(), 1u);
    // Titled for what it opens, in the folder of the first track.
    EXPECT_EQ(tp.fileChooser.requests[0].title, "Open Second Subtitle");
    EXPECT_EQ(tp.fileChooser.requests[0].directory, dir.path());

    // A second controller on the same platform shares its settings and so stands for the next
    // start. The track is there right after construction, without a tick.
    Controller again(tp.platform(), std::nullopt);
    EXPECT_EQ(again.secondPath, second);
    EXPECT_EQ(again.secondTag, "en");

    std::filesystem::remove(second);
    // A stored file that no longer exists leaves the track empty, and its path is dropped from the
    // settings as well.
    Controller gone(tp.platform(), std::nullopt);
    EXPECT_FALSE(gone.secondPath);
    EXPECT_EQ(tp.defaults.stringForKey("SecondSubtitlePath"), "");
}

TEST_F(SecondTrack, AutoPickPairsTheNextEpisodeByLanguageTag) {
    // Each file's cue text is its own name, so the drawn text shows which file was really loaded.
    for (const char* n : {"Show.S01E05.en.srt", "Show.S01E05.zh.srt", "Show.S01E06.en.srt",
                          "Show.S01E06.zh.srt", "Show.S01E07.en.srt"})
        dir.write(n, cueFile(n, 1, 2));
    c.chooseSubtitle(dir.file("Show.S01E05.en.srt"));
    c.loadSecondSubtitle(dir.file("Show.S01E05.zh.srt"));
    c.autoPick = true;

    c.maybeAutoPick("Show S01E06");
    EXPECT_EQ(c.subPath, dir.file("Show.S01E06.en.srt"));
    EXPECT_EQ(c.secondPath, dir.file("Show.S01E06.zh.srt"));
    EXPECT_EQ(status(), "Loaded Show.S01E06.en.srt \u00b7 1 cues"); // the first track's hint

    // Episode 7 has no Chinese file: the second track empties, keeps its tag.
    c.maybeAutoPick("Show S01E07");
    EXPECT_EQ(c.subPath, dir.file("Show.S01E07.en.srt"));
    // The old cues must go, or episode 6's lines would be drawn over episode 7. The kept tag still
    // says which language belongs on this track.
    EXPECT_TRUE(c.secondCues.empty());
    EXPECT_EQ(c.secondTag, "zh");
    play(1.5, "Show S01E07");
    c.tick();
    EXPECT_EQ(drawn(), "Show.S01E07.en.srt");

    // An emptied track is not a removed one: an episode that has a "zh" file fills it again.
    c.maybeAutoPick("Show S01E05");
    EXPECT_EQ(c.secondPath, dir.file("Show.S01E05.zh.srt"));
    EXPECT_EQ(c.secondCues.size(), 1u);
}

TEST_F(SecondTrack, AutoPickWithoutTagsTakesTheOtherFileOfTheEpisode) {
    for (const char* n :
         {"Show.S01E05.srt", "Show.S01E05.alt.srt", "Show.S01E06.srt", "Show.S01E06.alt.srt"})
        dir.write(n, cueFile(n, 1, 2));
    c.chooseSubtitle(dir.file("Show.S01E05.alt.srt"));
    c.loadSecondSubtitle(dir.file("Show.S01E05.srt"));
    // "S01E05" is no tag, so the pairing in this test has only the rest of the names to go by.
    EXPECT_FALSE(c.secondTag);
    c.maybeAutoPick("Show S01E06");
    // The first track takes the episode's first file; the second the other one.
    EXPECT_EQ(c.subPath, dir.file("Show.S01E06.alt.srt"));
    EXPECT_EQ(c.secondPath, dir.file("Show.S01E06.srt"));
}

// Covers how an episode's files are shared out. A file marked to stay wins; otherwise the first
// track is matched by its tag or by what follows the episode code, and failing that it avoids the
// second track's language. The second track gets a file only if the roles say there was one.
TEST(SecondTrackNames, EpisodeFilesKeepEachTracksRole) {
    using secondtrack::TrackRoles;
    const std::vector<std::string> tagged{"Show.S01E06.en.srt", "Show.S01E06.zh.srt"};
    const std::vector<std::string> untagged{"Show.S01E06.alt.srt", "Show.S01E06.srt"};
    const std::vector<std::string> three{"Show.S01E06.en.srt", "Show.S01E06.srt",
                                         "Show.S01E06.zh.srt"};
    const struct {
        const char* what;
        const std::vector<std::string>* files;
        // The roles hold the first track's last file and whether it must stay, the same two for
        // the second track, and then the second track's tag.
        TrackRoles roles;
        std::string first;
        std::optional<std::string> second;
    } cases[] = {
        {"first by its tag, not by name order",
         &tagged,
         {"Show.S01E05.zh.srt", false, "Show.S01E05.en.srt", false, "en"},
         "Show.S01E06.zh.srt",
         "Show.S01E06.en.srt"},
        {"untagged pair by the rest of the name",
         &untagged,
         {"Show.S01E05.srt", false, "Show.S01E05.alt.srt", false, std::nullopt},
         "Show.S01E06.srt",
         "Show.S01E06.alt.srt"},
        {"the user's own files of this episode stay",
         &three,
         {"Show.S01E06.srt", true, "Show.S01E06.zh.srt", true, "zh"},
         "Show.S01E06.srt",
         "Show.S01E06.zh.srt"},
        {"a file of the same name elsewhere is not kept",
         &tagged,
         {"Show.S01E06.zh.srt", false, std::nullopt, false, std::nullopt},
         "Show.S01E06.zh.srt",
         std::nullopt},
        {"renamed series: the tag decides",
         &tagged,
         {"Other.Name.E5.zh.srt", false, std::nullopt, false, std::nullopt},
         "Show.S01E06.zh.srt",
         std::nullopt},
        {"nothing known: not the second's language",
         &tagged,
         {std::nullopt, false, "x.en.srt", false, "en"},
         "Show.S01E06.zh.srt",
         "Show.S01E06.en.srt"},
        {"nothing known at all: the folder's order",
         &tagged,
         {},
         "Show.S01E06.en.srt",
         std::nullopt},
    };
    for (const auto& c : cases) {
        const secondtrack::EpisodeChoice got = secondtrack::chooseEpisodeFiles(*c.files, c.roles);
        EXPECT_EQ(got.first, c.first) << c.what;
        EXPECT_EQ(got.second, c.second) << c.what;
    }
}

/// Holds every read until the test lets them all go: what a start looks like
/// when the player is already playing before the files are read.
class HeldBackgroundWork final : public BackgroundWork {
public:
    void run(std::function<void()> job, std::function<void()> done) override {
        // Work is always queued first, even when nothing is held, so jobs run in the order they
        // came in.
        held_.emplace_back(std::move(job), std::move(done));
        if (!holding)
            runAll();
    }
    bool holding = true;
    // Runs each job and then its completion on the calling thread. The loop ends only when the
    // queue is empty, so work queued by a completion runs too, even while holding is set.
    void runAll() {
        while (!held_.empty()) {
            // The pair is moved out and erased before it is called, because a job or completion
            // may call run() again; that changes the vector and could otherwise destroy a function
            // while it is running.
            auto [job, done] = std::move(held_.front());
            held_.erase(held_.begin());
            job();
            if (done)
                done();
        }
    }

private:
    std::vector<std::pair<std::function<void()>, std::function<void()>>> held_;
};

// Plays a first run and a later start against the same settings and folder. The controllers are
// separate objects, so what carries over between them is only what was stored in those two places.
class TwoTracksAcrossARestart : public ::testing::Test {
protected:
    /// A start without a path on the same settings, the player already
    /// playing `track` while the files are read.
    std::unique_ptr<Controller> restart(const std::string& track) {
        // Must be set before the controller is built, so that the reads its constructor asks for
        // are held.
        held.holding = true;
        auto c = std::make_unique<Controller>(platform, std::nullopt);
        // Position 1.5 lies inside the cues these tests write, which run from 1 to 2, so both
        // tracks have text to draw.
        tp.source->snap = SyncSnapshot{1.5, true, track, ""};
        c->tick(); // auto-pick sees the episode before the reads end
        held.runAll();
        // Later loads in the test then finish before the call that starts them returns.
        held.holding = false;
        // Moves past the loading hints so that the last tick shows the normal status line with
        // both file names.
        tp.clock.now += 10;
        c->tick();
        return c;
    }
    /// The first run: `first` chosen by hand, `second` added.
    void firstRun(const std::string& first, const std::string& second) {
        // Nothing is held here, so each file is fully loaded before the next call, and this
        // controller is gone before the restart.
        held.holding = false;
        Controller c(platform, std::nullopt);
        c.chooseSubtitle(dir.file(first));
        c.loadSecondSubtitle(dir.file(second));
        c.quit();
    }
    std::string name(const std::optional<std::string>& p) const {
        return p ? lastPathComponent(*p) : "-";
    }

    TempDir dir;
    TestPlatform tp;
    HeldBackgroundWork held;
    // Built from tp and given the address of held, so both must be declared above it.
    Platform platform = tp.platformWith({.background = &held});
};

TEST_F(TwoTracksAcrossARestart, BothFilesComeBackInTheirRoles) {
    const struct {
        // In each case the second track's file sorts before the first track's, so picking by name
        // order would swap the roles.
        std::vector<const char*> files;
        const char* first;
        const char* second;
        const char* track;
    } cases[] = {
        // "en" sorts before "zh": the name order must not decide.
        {{"Show.S01E02.en.srt", "Show.S01E02.zh.srt"},
         "Show.S01E02.zh.srt",
         "Show.S01E02.en.srt",
         "Show S01E02"},
        {{"Show.S01E02.alt.srt", "Show.S01E02.srt"},
         "Show.S01E02.srt",
         "Show.S01E02.alt.srt",
         "Show S01E02"},
        {{"Film.srt", "Film.Director.srt"}, "Film.srt", "Film.Director.srt", "Film"},
    };
    // The cases share one folder and one settings store. In the second case the "en" and "zh"
    // files of the same episode are still there, and they must not displace the untagged pair the
    // user chose.
    for (const auto& k : cases) {
        for (const char* f : k.files)
            dir.write(f, cueFile(f, 1, 2));
        firstRun(k.first, k.second);
        auto c = restart(k.track);
        EXPECT_EQ(name(c->subPath), k.first) << k.first;
        EXPECT_EQ(name(c->secondPath), k.second) << k.first;
        EXPECT_EQ(c->label->layers.back().string(), std::string(k.second) + "\n" + k.first);
        EXPECT_NE(c->statusLabel->text().find(std::string(k.first) + " + " + k.second),
                  std::string::npos)
            << c->statusLabel->text();
    }
}

// Choosing a file only starts the read, so the preferences window must be updated by the
// completion and not when the action returns.
TEST_F(TwoTracksAcrossARestart, ThePreferencesNameASecondFileOnceItIsRead) {
    const std::string second = dir.write("b.en.srt", cueFile("second", 1, 2));
    held.holding = true;
    Controller c(platform, std::nullopt);
    c.menuPrefs();
    test::FakePreferencesView& v = *tp.dialogs.preferencesViews.back();
    tp.fileChooser.answer = std::vector<std::string>{second};
    // Calling an empty std::function throws, so the test stops here if the action was never
    // connected.
    ASSERT_TRUE(v.actions.chooseSecondFile);
    v.actions.chooseSecondFile(); // the file is still being read when it returns
    EXPECT_EQ(v.secondFile, PreferencesWindow::kNoSecondText);
    // No further action or tick follows: finishing the read alone has to update the open window.
    held.runAll();
    EXPECT_EQ(v.secondFile, "b.en.srt");
}

TEST_F(TwoTracksAcrossARestart, StartedWhileTheNextEpisodePlaysBothFollowInTheirRoles) {
    for (const char* f : {"Show.S01E02.en.srt", "Show.S01E02.zh.srt", "Show.S01E03.en.srt",
                          "Show.S01E03.zh.srt", "Show.S01E04.en.srt", "Show.S01E04.srt"})
        dir.write(f, cueFile(f, 1, 2));
    firstRun("Show.S01E02.zh.srt", "Show.S01E02.en.srt");
    // The stored files belong to episode 2 while the player is on episode 3. Whatever the held
    // reads deliver, episode 3's files must be the ones left at the end.
    auto c = restart("Show S01E03");
    EXPECT_EQ(name(c->subPath), "Show.S01E03.zh.srt");
    EXPECT_EQ(name(c->secondPath), "Show.S01E03.en.srt");
    EXPECT_EQ(c->secondTag, "en");
    // Episode 4 has no Chinese file: the first track takes the file that is
    // not in the second's language, the second keeps English.
    c->maybeAutoPick("Show S01E04");
    EXPECT_EQ(name(c->subPath), "Show.S01E04.srt");
    EXPECT_EQ(name(c->secondPath), "Show.S01E04.en.srt");
}

// "Show.S01E02.zh.v2.srt" has no language tag, since "v2" stands before the extension and contains
// a digit. Auto-pick could therefore prefer the plain "zh" file, and only the user's choice speaks
// for this one.
TEST_F(TwoTracksAcrossARestart, TheNextEpisodeKeepsTheRolesAndAKeepsTheUsersFile) {
    for (const char* f : {"Show.S01E02.en.srt", "Show.S01E02.zh.srt", "Show.S01E02.zh.v2.srt",
                          "Show.S01E03.en.srt", "Show.S01E03.zh.srt"})
        dir.write(f, cueFile(f, 1, 2));
    firstRun("Show.S01E02.zh.srt", "Show.S01E02.en.srt");
    auto c = restart("Show S01E02");
    c->maybeAutoPick("Show S01E03");
    EXPECT_EQ(name(c->subPath), "Show.S01E03.zh.srt");
    EXPECT_EQ(name(c->secondPath), "Show.S01E03.en.srt");

    // Back at episode 2 the user picks the other Chinese file; "a" keeps it.
    c->maybeAutoPick("Show S01E02");
    // The player must report episode 2 as well, because the tick below takes the episode from the
    // snapshot.
    tp.source->snap = SyncSnapshot{1.5, true, "Show S01E02", ""};
    c->chooseSubtitle(dir.file("Show.S01E02.zh.v2.srt"));
    KeyEvent a;
    a.charactersIgnoringModifiers = "a";
    EXPECT_TRUE(c->handleKey(a));
    // Auto-pick is on again during this tick and sees an episode the user has already chosen files
    // for; it must leave both alone. The clock has not moved, so the hint is still showing.
    c->tick();
    EXPECT_EQ(name(c->subPath), "Show.S01E02.zh.v2.srt");
    EXPECT_EQ(name(c->secondPath), "Show.S01E02.en.srt");
    EXPECT_EQ(c->statusLabel->text(), "Episode auto-pick re-enabled");
}

// Only the last part of each path is shown, and 65 seconds become 01:05. A zero offset and a scale
// of 1 are left out.
TEST(SecondTrackStatus, BothNamesAndTheExtraOffset) {
    EXPECT_EQ(
        statusLine(true, "Show", 65, std::string("/a/x.srt"), 0, 1, std::string("/b/y.srt"), 0),
        "\u21c4 Show  01:05 \u00b7 x.srt + y.srt");
    // Each nonzero offset is printed with its sign and one decimal, and the second track's is
    // labelled separately because it is added to the first.
    EXPECT_EQ(statusLine(true, "Show", 65, std::string("/a/x.srt"), 0.5, 1, std::string("/b/y.srt"),
                         -0.2),
              "\u21c4 Show  01:05 \u00b7 x.srt + y.srt  offset +0.5s  second -0.2s");
    // Without the second track's arguments the line has neither a plus sign nor a second offset.
    EXPECT_EQ(statusLine(true, "Show", 65, std::string("/a/x.srt"), 0, 1),
              "\u21c4 Show  01:05 \u00b7 x.srt");
}

} // namespace
} // namespace caplumina
