// Launch, construction order, settings, hints and the diagnostic timer.

#include "core/AppDelegate.h"
#include "core/Controller.h"
#include "overlay/SubtitlePanel.h"
#include "support/Fakes.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace caplumina {
namespace {

using test::TestPlatform;

// The existence check is passed in, so these cases never touch the disk. Just the first argument
// after the program name is looked at: with "/missing.srt" first, the existing "/subs/a.srt"
// behind it is not tried and the result is empty. An empty argument list must give no path either,
// rather than index past its end.
TEST(LaunchPath, FirstArgumentAfterProgramWhenSomethingExistsThere) {
    auto exists = [](const std::string& p) { return p == "/subs/a.srt" || p == "/subs"; };
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> expected;
    } cases[] = {
        {{"caplumina"}, std::nullopt},
        {{"caplumina", "/missing.srt"}, std::nullopt},
        {{"caplumina", "/subs/a.srt"}, "/subs/a.srt"},
        {{"caplumina", "/subs"}, "/subs"}, // folders count; loading then fails
        {{"caplumina", "/subs/a.srt", "/missing.srt"}, "/subs/a.srt"},
        {{"caplumina", "/missing.srt", "/subs/a.srt"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppDelegate::launchSubtitlePath(c.args, exists), c.expected);
}

// The real check counts a folder as existing, as the faked one above does, so a launch path naming
// a folder gets through to loading and fails there. An empty path does not exist.
TEST(LaunchPath, RealFileSystemSeesFilesAndFolders) {
    auto dir = std::filesystem::temp_directory_path();
    EXPECT_TRUE(fileExistsAtPath(dir.string()));
    EXPECT_FALSE(fileExistsAtPath((dir / "caplumina-no-such-file.srt").string()));
    EXPECT_FALSE(fileExistsAtPath(""));
}

TEST(ControllerConstruction, InitialFieldsAndRegisteredDefaults) {
    TestPlatform tp;
    Controller c(tp.platform(), std::nullopt);
    EXPECT_TRUE(c.autoPick);
    EXPECT_EQ(c.offset, 0.0);
    EXPECT_EQ(c.scale, 1.0);
    EXPECT_EQ(c.scaleIdx, 0);
    EXPECT_TRUE(c.calPoints.empty());
    EXPECT_TRUE(c.cues.empty());
    EXPECT_TRUE(c.starts.empty());
    EXPECT_FALSE(c.subPath);
    EXPECT_EQ(c.fontSize, 28.0);
    EXPECT_EQ(c.strokeWidth, 7.0);
    EXPECT_EQ(c.alpha, 0.92);
    EXPECT_EQ(c.bgMode, 0);
    EXPECT_FALSE(c.curText);
    EXPECT_FALSE(c.lastTrack);
    EXPECT_FALSE(c.lastShownT);
    EXPECT_FALSE(c.lastPermissionIssue);
    EXPECT_FALSE(c.hovering);
    EXPECT_TRUE(c.panel);
    EXPECT_TRUE(c.statusLabel);
    // Registered values are answers, never writes.
    EXPECT_TRUE(tp.defaults.stored.empty());
    // Registering one more default changes this count, so the two have to be kept in step.
    EXPECT_EQ(tp.defaults.registered.size(), 7u); // with "CopyBothTracks"
    EXPECT_EQ(c.secondSizeRatio, 0.8);
    EXPECT_TRUE(c.secondShown);
    EXPECT_FALSE(c.secondPath);
    // This has to be an ASSERT: the next line dereferences the pointer, and an EXPECT would carry
    // on after a null.
    ASSERT_NE(tp.source, nullptr);
    EXPECT_EQ(tp.source->starts, 1);
}

// The values are stored before the controller is built, because its constructor reads them into
// the fields checked below.
TEST(ControllerConstruction, StoredValuesWinAndAreUsedUnclamped) {
    TestPlatform tp;
    tp.defaults.stored["FontSize"] = 100.0;
    tp.defaults.stored["PanelAlpha"] = 0.5;
    tp.defaults.stored["BGMode"] = 1LL;
    tp.defaults.stored["StrokeWidth"] = 3.5;
    Controller c(tp.platform(), std::nullopt);
    EXPECT_EQ(c.fontSize, 100.0);
    EXPECT_EQ(c.alpha, 0.5);
    EXPECT_EQ(c.bgMode, 1);
    EXPECT_EQ(c.strokeWidth, 3.5);
}

TEST(ControllerConstruction, UnreadableStoredValuesFallBackToRegisteredValues) {
    // A settings file edited by hand may hold text where a number belongs.
    TestPlatform tp;
    // Text that reads as a number is taken as that number, so this gives 36 and not the registered
    // 28. Text such as "very" or "band" does not parse, and the registered 0.92 and 0 stand in.
    tp.defaults.stored["FontSize"] = std::string("36");
    tp.defaults.stored["PanelAlpha"] = std::string("very");
    tp.defaults.stored["StrokeWidth"] = std::string("");
    tp.defaults.stored["BGMode"] = std::string("band");
    tp.defaults.stored["DebugLog"] = std::string("maybe");
    Controller c(tp.platform(), std::nullopt);
    EXPECT_EQ(c.fontSize, 36.0);
    EXPECT_EQ(c.alpha, 0.92);
    EXPECT_EQ(c.strokeWidth, 7.0);
    EXPECT_EQ(c.bgMode, 0);
    EXPECT_EQ(tp.app.liveTimers(), 1u); // an unreadable "DebugLog" is off
}

// A stored value wins over a registered one even when it is text: "false" overrides the registered
// true, so text is parsed and does not count as true merely for being there. Keys that were never
// registered are still read from the store, and a key found in neither place reads as zero.
TEST(Defaults, TextsReadAsTheirTypes) {
    test::MemoryDefaults d;
    d.registerDefaults({{"BGMode", 1LL}, {"DidOnboard", true}});
    d.stored["BGMode"] = std::string("0");
    d.stored["DidOnboard"] = std::string("false");
    d.stored["DebugLog"] = std::string("true");
    d.stored["Alpha"] = std::string("0.5");
    EXPECT_EQ(d.integerForKey("BGMode"), 0);
    EXPECT_FALSE(d.boolForKey("DidOnboard"));
    EXPECT_TRUE(d.boolForKey("DebugLog"));
    EXPECT_EQ(d.doubleForKey("Alpha"), 0.5);
    EXPECT_EQ(d.doubleForKey("Missing"), 0.0);
    // The number parses as a double but fits no integer type, and converting it in C++ would be
    // undefined behaviour. The answer is the registered 1, not the 0 stored a moment ago.
    d.stored["BGMode"] = std::string("1e30"); // beyond an integer: the registered value
    EXPECT_EQ(d.integerForKey("BGMode"), 1);
}

TEST(ControllerConstruction, StartHintHoldsForThreeSeconds) {
    TestPlatform tp;
    Controller c(tp.platform(), std::nullopt);
    EXPECT_EQ(c.statusLabel->text(),
              "\u21c4 Auto-syncing with TV \u2014 click me once, then: \u2190\u2192/,. offset "
              "\u00b7 t background \u00b7 \u00b1 font \u00b7 o open");
    // The test's clock moves only when advanced, so it still shows the time of construction and
    // the sum can be compared directly.
    EXPECT_DOUBLE_EQ(c.hintUntil, tp.clock.now + 3.0);
}

// Being given a path is enough to turn automatic picking off; the file need not exist.
TEST(ControllerConstruction, AutoPickOffWhenLaunchedWithAPath) {
    TestPlatform tp;
    Controller c(tp.platform(), std::string("/nowhere/x.srt"));
    EXPECT_FALSE(c.autoPick);
}

// A launch path that cannot be loaded: the start hint first, then why, and
// the same on standard error.
TEST(ControllerConstruction, UnloadableLaunchPathIsReportedAfterTheStartHint) {
    // A folder passes the launch path's existence check and then fails to load, which makes it a
    // dependable unloadable path.
    const std::string folder = std::filesystem::temp_directory_path().string();
    TestPlatform tp;
    std::vector<std::string> errors;
    AppDelegate d([&](const std::string& line) { errors.push_back(line); });
    d.applicationDidFinishLaunching(tp.platform(), {"caplumina", folder});
    ASSERT_TRUE(d.controller);
    const Controller& c = *d.controller;
    // The wording of system errors differs between platforms, so the expected text is asked of the
    // same system and not written out.
    const std::string reason = std::strerror(EISDIR);
    EXPECT_EQ(errors, std::vector<std::string>{"caplumina: cannot load " + folder + ": " + reason});
    EXPECT_NE(c.statusLabel->text().find("Auto-syncing"), std::string::npos);
    tp.app.advance(2.9);
    EXPECT_NE(c.statusLabel->text().find("Auto-syncing"), std::string::npos);
    tp.app.advance(0.2);
    EXPECT_EQ(c.statusLabel->text(), "Failed to load: " + reason);
    // Three seconds from the tick just after the start hint's end, at 3.001.
    EXPECT_NEAR(c.hintUntil, tp.clock.now + 2.901, 1e-9);
    // The failure hint began at 3.001 s and holds until 6.001 s. The clock stands at 3.1 s, so
    // three more seconds bring it to 6.1 s, just past the end, and the ordinary status line
    // returns.
    tp.app.advance(3.0);
    EXPECT_EQ(c.statusLabel->text().rfind("\u25cc ", 0), 0u) << c.statusLabel->text();

    // A launch path that loads writes nothing there.
    TestPlatform tp2;
    // Both delegates write to the same list, so a size still at one below means this launch added
    // nothing.
    AppDelegate ok([&](const std::string& line) { errors.push_back(line); });
    ok.applicationDidFinishLaunching(tp2.platform(), {"caplumina"});
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_FALSE(ok.controller->nextHint);
}

TEST(ControllerConstruction, NoDiagnosticTimerWithoutDebugLog) {
    TestPlatform tp;
    Controller c(tp.platform(), std::nullopt);
    EXPECT_EQ(tp.app.liveTimers(), 1u); // no diagnostic timer without "DebugLog"
    tp.app.advance(1.0);
    EXPECT_TRUE(tp.log.lines.empty());
}

TEST(ControllerConstruction, DebugLogWritesOneLineEveryTwoSeconds) {
    TestPlatform tp;
    tp.defaults.stored["DebugLog"] = true;
    Controller c(tp.platform(), std::nullopt);
    // One timer runs in every controller, as the test above shows; the second is the diagnostic
    // one.
    EXPECT_EQ(tp.app.liveTimers(), 2u);
    tp.app.advance(1.9);
    EXPECT_TRUE(tp.log.lines.empty());
    // The clock goes from 1.9 s to 6.1 s, past the firings at 2, 4 and 6 s, hence three lines.
    tp.app.advance(4.2);
    ASSERT_EQ(tp.log.lines.size(), 3u);
    const auto& w = tp.panel();
    // Level and frame are read from the panel now, at 6.1 s, yet compared with the line logged at
    // 2 s. That holds only while the panel neither moves nor changes level in between.
    const std::string expected =
        "SFDBG onActiveSpace=1 visible=1 occlusion=8194 key=0 level=" + std::to_string(w.level()) +
        " frame=" + formatRect(w.frame());
    EXPECT_EQ(tp.log.lines[0], expected);
}

TEST(Geometry, FrameFormatsLikeTheDiagnosticLine) {
    // Origin and size are nested in pairs, and whole numbers carry no decimal point.
    EXPECT_EQ(formatRect({414, 90, 612, 125}), "{{414, 90}, {612, 125}}");
    EXPECT_EQ(formatRect({434.5, -3, 0, 1e21}), "{{434.5, -3}, {0, 1e+21}}");
}

TEST(AppDelegate, FirstLaunchMarksOnboardedThenWillTerminateCancels) {
    TestPlatform tp;
    AppDelegate d;
    d.applicationDidFinishLaunching(tp.platform(), {"caplumina"});
    ASSERT_TRUE(d.controller);
    EXPECT_TRUE(tp.defaults.boolForKey("DidOnboard"));
    d.applicationWillTerminate();
    // The delegate does not remember that it has already run: each call cancels the source again,
    // so cancelling has to bear repetition.
    d.applicationWillTerminate();
    EXPECT_EQ(tp.source->cancels, 2);
}

// Until launching has finished there is no controller, so terminating has to check for one.
// Getting to the end without a crash is the whole test.
TEST(AppDelegate, WillTerminateWithoutControllerDoesNothing) {
    AppDelegate d;
    d.applicationWillTerminate();
    SUCCEED();
}

TEST(Controller, QuitSavesCancelsAndTerminates) {
    TestPlatform tp;
    Controller c(tp.platform(), std::nullopt);
    // The field starts out empty, so it is given a value first; otherwise finding it empty after
    // quitting would prove nothing.
    c.lastShownT = 5.0;
    c.quit();
    EXPECT_FALSE(c.lastShownT); // saveCalibration ran
    EXPECT_EQ(tp.source->cancels, 1);
    EXPECT_EQ(tp.app.terminations, 1);
}

// The weak reference is declared outside the block so that it outlives the controller. Afterwards
// it yields null and not a dangling pointer, so whoever holds one must check the result of each
// get before using it.
TEST(Controller, WeakReferencesExpireWithTheController) {
    TestPlatform tp;
    WeakRef<Controller> w;
    {
        Controller c(tp.platform(), std::nullopt);
        w = c.weak();
        EXPECT_EQ(w.get(), &c);
    }
    EXPECT_EQ(w.get(), nullptr);
}

} // namespace
} // namespace caplumina
