// What the macOS layer decides from the values the system hands it: window
// records, bundle folders, the adapter's payload as the reader takes it, the
// login item's status, and the screens copied for the full-screen watch.
#include "platform/NowPlayingLines.h"
#include "platform/mac/rules/BundleFolders.h"
#include "platform/mac/rules/LoginItemStatus.h"
#include "platform/mac/rules/MediaRemoteInfo.h"
#include "platform/mac/rules/ScreenFrames.h"
#include "platform/mac/rules/WindowRecords.h"
#include "support/SyncFakes.h"
#include "sync/MediaRemoteSync.h"

#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

namespace caplumina::mac {
namespace {

using Members = std::map<std::string, double>;

// The owner arrives as a double and counts only if it is a whole number that fits a 32-bit int:
// 2147483647 passes, 2147483648, 612.5 and NAN give no pid. The range has to be settled before the
// conversion, because casting a double outside int's range is undefined in C++. Bounds are all or
// nothing: X, Y, Width and Height must be there and finite, and a size may be zero but not
// negative. A negative origin is valid, and a member such as Z is ignored. The two results are
// independent, so a bad owner leaves good bounds in place and the other way round.
TEST(WindowRecords, OwnerAndBoundsAsTheWindowServerMeansThem) {
    const Members full{{"X", 0}, {"Y", 25}, {"Width", 1440}, {"Height", 875}};
    struct Case {
        RawWindow raw;
        std::optional<int> pid;
        std::optional<Rect> bounds;
    } cases[] = {
        {{612.0, full}, 612, Rect{0, 25, 1440, 875}},
        {{std::nullopt, full}, std::nullopt, Rect{0, 25, 1440, 875}}, // no owner member
        {{612.5, full}, std::nullopt, Rect{0, 25, 1440, 875}},        // not a whole number
        {{-1.0, std::nullopt}, -1, std::nullopt},
        {{2147483647.0, Members{}}, 2147483647, std::nullopt},      // empty bounds
        {{2147483648.0, std::nullopt}, std::nullopt, std::nullopt}, // beyond 32 bits
        {{NAN, std::nullopt}, std::nullopt, std::nullopt},
        {{1.0, Members{{"X", 0}, {"Y", 0}, {"Width", 10}}}, 1, std::nullopt}, // no height
        {{1.0, Members{{"X", 0}, {"Y", 0}, {"Width", INFINITY}, {"Height", 1}}}, 1, std::nullopt},
        {{1.0, Members{{"X", 0}, {"Y", 0}, {"Width", -5}, {"Height", 1}}}, 1, std::nullopt},
        {{1.0, Members{{"X", -1920}, {"Y", -30}, {"Width", 0}, {"Height", 0}, {"Z", 3}}},
         1,
         Rect{-1920, -30, 0, 0}},
    };
    for (const auto& c : cases) {
        const WindowInfo w = windowRecord(c.raw);
        // No case has -99 as its owner, so that number in a failure message means the record had
        // none.
        EXPECT_EQ(w.ownerPID, c.pid) << c.raw.ownerPID.value_or(-99);
        // Stops the test on a mismatch, since the comparisons below dereference both optionals.
        ASSERT_EQ(w.bounds.has_value(), c.bounds.has_value()) << c.raw.ownerPID.value_or(-99);
        if (c.bounds) {
            EXPECT_EQ(w.bounds->x, c.bounds->x);
            EXPECT_EQ(w.bounds->y, c.bounds->y);
            EXPECT_EQ(w.bounds->width, c.bounds->width);
            EXPECT_EQ(w.bounds->height, c.bounds->height);
        }
    }
}

// The answer is two sibling folders of MacOS inside Contents, and it is given only when the path
// is absolute and has the exact shape name.app/Contents/MacOS/file. Anything else gives an empty
// result, not a guessed folder.
TEST(BundleFolders, OnlyAnExecutableInABundlesMacOSFolderHasThem) {
    const auto app = bundleFolders("/Applications/Caplumina.app/Contents/MacOS/caplumina");
    ASSERT_TRUE(app);
    EXPECT_EQ(app->resources, "/Applications/Caplumina.app/Contents/Resources");
    EXPECT_EQ(app->privateFrameworks, "/Applications/Caplumina.app/Contents/Frameworks");

    // Dot segments are resolved before the shape is checked: "/./" vanishes and "MacOS/../MacOS"
    // folds to "MacOS", so the resources path comes out without them. The space in the folder name
    // is kept as it is.
    const auto spaced =
        bundleFolders("/Users/a b/Build/./Caplumina.app/Contents/MacOS/../MacOS/caplumina");
    ASSERT_TRUE(spaced);
    EXPECT_EQ(spaced->resources, "/Users/a b/Build/Caplumina.app/Contents/Resources");

    // Each path misses a part of the required shape. The last one, for instance, has the .app
    // folder and MacOS but no Contents between them.
    for (const char* outside : {
             "",                                                 // nothing
             "caplumina",                                        // relative
             "Caplumina.app/Contents/MacOS/caplumina",           // relative bundle
             "/usr/local/bin/caplumina",                         // no bundle
             "/build/app/caplumina",                             // the build tree's program
             "/Applications/Caplumina/Contents/MacOS/caplumina", // folder is not a .app
             "/Applications/.app/Contents/MacOS/caplumina",      // no bundle name
             "/Applications/Caplumina.app/Contents/Resources/caplumina",
             "/Applications/Caplumina.app/Contents/MacOS/", // a folder, not a file
             "/Applications/Caplumina.app/MacOS/caplumina",
         })
        EXPECT_FALSE(bundleFolders(outside)) << outside;
}

// 2027-01-15T08:00:00Z
constexpr double kWall = 1800000000.0;

// Without a bundle identifier the payload is an empty object, whatever else is set. With one,
// playing, playbackRate and title are always written, the title as "" when missing. The position
// and its timestamp go together: no usable elapsedTime means neither is written, even if a
// timestamp came, while an elapsedTime with a missing or NAN timestamp is stamped with the current
// time. With neither an is-playing answer nor a rate, the player counts as not playing.
TEST(MediaRemoteInfo, PayloadFromWhatTheServiceReports) {
    using nlohmann::json;
    struct Case {
        NowPlayingInfo info;
        json payload;
    } cases[] = {
        {{}, json::object()},
        {{.bundleIdentifier = "", .elapsedTime = 3}, json::object()},
        {{.bundleIdentifier = "com.apple.TV",
          .isPlaying = true,
          .playbackRate = 1,
          .elapsedTime = 12.5,
          .timestamp = kWall - 2,
          .title = "Episode 1"},
         {{"bundleIdentifier", "com.apple.TV"},
          {"playing", true},
          {"playbackRate", 1.0},
          {"title", "Episode 1"},
          {"elapsedTime", 12.5},
          {"timestamp", "2027-01-15T07:59:58.000Z"}}},
        // Paused: the rate is 0 whatever the service says.
        {{.bundleIdentifier = "com.apple.TV",
          .isPlaying = false,
          .playbackRate = 1,
          .elapsedTime = 7},
         {{"bundleIdentifier", "com.apple.TV"},
          {"playing", false},
          {"playbackRate", 0.0},
          {"title", ""},
          {"elapsedTime", 7.0},
          {"timestamp", "2027-01-15T08:00:00.000Z"}}},
        // No is-playing answer: a positive rate means playing.
        {{.bundleIdentifier = "com.apple.Music", .playbackRate = 2, .title = "Song"},
         {{"bundleIdentifier", "com.apple.Music"},
          {"playing", true},
          {"playbackRate", 2.0},
          {"title", "Song"}}},
        {{.bundleIdentifier = "com.apple.TV", .playbackRate = 0},
         {{"bundleIdentifier", "com.apple.TV"},
          {"playing", false},
          {"playbackRate", 0.0},
          {"title", ""}}},
        // Playing without a rate: real time. Unreadable numbers count as missing.
        {{.bundleIdentifier = "com.apple.TV",
          .isPlaying = true,
          .playbackRate = NAN,
          .elapsedTime = INFINITY,
          .timestamp = 5},
         {{"bundleIdentifier", "com.apple.TV"},
          {"playing", true},
          {"playbackRate", 1.0},
          {"title", ""}}},
        {{.bundleIdentifier = "com.apple.TV", .elapsedTime = 1, .timestamp = NAN},
         {{"bundleIdentifier", "com.apple.TV"},
          {"playing", false},
          {"playbackRate", 0.0},
          {"title", ""},
          {"elapsedTime", 1.0},
          {"timestamp", "2027-01-15T08:00:00.000Z"}}},
    };
    // kWall is passed in as the current time, so the stamps filled in for missing ones are fixed
    // text: 08:00:00 here, and 07:59:58 for the case that brings its own kWall - 2.
    for (const auto& c : cases)
        EXPECT_EQ(payloadFrom(c.info, kWall), c.payload) << c.payload.dump();
}

// Satisfies the reader's constructor. The test never calls start() and hands its lines straight to
// consume(), so no process is needed.
class NoLauncher final : public ProcessLauncher {
public:
    LaunchResult launch(const LaunchRequest&) override { return {nullptr, "unused"}; }
};

// The adapter's lines, as the framework prints them, read by the program's reader.
TEST(MediaRemoteInfo, ReaderFollowsTheAdaptersLines) {
    test::AtomicClock clock;
    // Wall time is this offset plus now, so moving now later in the test moves both clocks
    // together.
    clock.wall = kWall - clock.now.load(); // wall clock kWall now
    test::FakeAppPaths paths;
    NoLauncher launcher;
    MediaRemoteSync reader(clock, paths, launcher);
    // One object for the whole test: it remembers what it printed before, and later lines are
    // differences from that, which the reader adds to its own state.
    NowPlayingLines lines;
    const auto print = [&](const NowPlayingInfo& info) {
        if (auto line = lines.next(payloadFrom(info, clock.wallClock())))
            reader.consume(*line + "\n");
    };

    // The position was taken two seconds before the clock's present at rate 1, so the reader
    // should give 100 + 2 = 102.
    print({.bundleIdentifier = "com.apple.TV",
           .isPlaying = true,
           .playbackRate = 1,
           .elapsedTime = 100,
           .timestamp = kWall - 2,
           .title = "Episode 3"});
    auto s = reader.snapshot();
    ASSERT_TRUE(s.position);
    EXPECT_DOUBLE_EQ(*s.position, 102); // carried forward from its timestamp
    EXPECT_TRUE(s.playing);
    EXPECT_EQ(s.track, "Episode 3");

    // A pause: the diff carries the position with its moment.
    print({.bundleIdentifier = "com.apple.TV",
           .isPlaying = false,
           .playbackRate = 0,
           .elapsedTime = 102.5,
           .timestamp = kWall,
           .title = "Episode 3"});
    // Ten seconds pass while paused. A reader still counting would give 112.5; the position has to
    // stay at 102.5.
    clock.now = clock.now + 10;
    s = reader.snapshot();
    ASSERT_TRUE(s.position);
    EXPECT_DOUBLE_EQ(*s.position, 102.5);
    EXPECT_FALSE(s.playing);

    // Another app takes over: the TV app's last position must be dropped, not kept at 102.5, and
    // the reader turns idle.
    print({.bundleIdentifier = "com.apple.Music", .isPlaying = true, .elapsedTime = 1});
    s = reader.snapshot();
    EXPECT_FALSE(s.position);
    EXPECT_TRUE(s.idle);
    EXPECT_EQ(s.status, "Active player is com.apple.Music \u2014 waiting for the TV app");

    // An empty payload still has to produce a line, or the status would go on naming the Music
    // app.
    print({});
    s = reader.snapshot();
    EXPECT_EQ(s.status, "Nothing is playing");
    EXPECT_TRUE(s.idle);
}

// The status read after the attempt decides, and the framework's error only supplies the wording.
// When turning on, Enabled is success, RequiresApproval and NotFound have messages of their own
// that win over the error text, and NotRegistered shows the error or, if that is empty, a general
// sentence. When turning off, NotRegistered and NotFound both count as done; any other status is a
// problem.
TEST(LoginItemStatus, WhatTheCheckBoxShowsAndWhatAChangeReports) {
    using S = LoginServiceStatus;
    EXPECT_EQ(loginServiceStatus(0), S::NotRegistered);
    EXPECT_EQ(loginServiceStatus(1), S::Enabled);
    EXPECT_EQ(loginServiceStatus(2), S::RequiresApproval);
    EXPECT_EQ(loginServiceStatus(3), S::NotFound);
    EXPECT_EQ(loginServiceStatus(-1), S::NotFound); // a value this build does not know
    EXPECT_EQ(loginServiceStatus(9), S::NotFound);

    EXPECT_FALSE(loginItemShownEnabled(S::NotRegistered));
    EXPECT_TRUE(loginItemShownEnabled(S::Enabled));
    EXPECT_TRUE(loginItemShownEnabled(S::RequiresApproval)); // registered, waiting for the user
    EXPECT_FALSE(loginItemShownEnabled(S::NotFound));

    struct Case {
        bool wanted;
        std::string frameworkError;
        S after;
        // Empty when there is nothing to tell the user.
        std::optional<std::string> problem;
    } cases[] = {
        {true, "", S::Enabled, std::nullopt},
        {true, "", S::RequiresApproval,
         "allow Caplumina in System Settings \u203a General \u203a Login Items"},
        {true, "Operation not permitted", S::NotRegistered, "Operation not permitted"},
        {true, "", S::NotRegistered, "the system did not register it"},
        {true, "Invalid argument", S::NotFound,
         "only the program in its application bundle can start at login"},
        // Already registered: the framework's complaint does not matter, the status does.
        {true, "Already registered", S::Enabled, std::nullopt},
        {false, "", S::NotRegistered, std::nullopt},
        {false, "", S::NotFound, std::nullopt},
        {false, "Operation not permitted", S::Enabled, "Operation not permitted"},
        {false, "", S::RequiresApproval, "the system did not unregister it"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(loginItemProblem(c.wanted, c.frameworkError, c.after), c.problem)
            << c.wanted << " " << c.frameworkError << " " << static_cast<int>(c.after);
}

// The watch's thread reads while the main thread replaces the screens: every
// read is one whole reading, never the frames of one and the visible frames
// of another.
TEST(ScreenFramesCopy, ReadsOneWholeReadingFromAnyThread) {
    // Every rectangle depends on width, so a whole reading can be rebuilt from its main screen
    // alone. Frames from 1440 beside visible frames from 2560 would match neither rebuilt reading.
    const auto reading = [](double width) {
        ScreenFrames s;
        s.main = Rect{0, 0, width, 900};
        s.frames = {Rect{0, 0, width, 900}, Rect{width, 0, 1920, 1080}};
        s.visible = {Rect{0, 0, width, 875}, Rect{width, 0, 1920, 1055}};
        return s;
    };
    ScreenFramesCopy copy;
    EXPECT_EQ(copy.read(), ScreenFrames{});
    // This first update must come before the thread starts, because the thread dereferences main
    // without checking it.
    copy.update(reading(1440));
    EXPECT_EQ(copy.read(), reading(1440));

    std::atomic<bool> done{false};
    // The thread only counts mismatches; the check is made on the main thread after the join.
    std::atomic<int> torn{0};
    std::thread watch([&] {
        while (!done) {
            const ScreenFrames s = copy.read();
            const double w = s.main->width;
            if (s != reading(w))
                ++torn;
        }
    });
    // Odd rounds write 1440 and even ones 2560. The last round is 19999, so the copy ends at 1440,
    // as the final check expects.
    for (int i = 0; i < 20000; ++i)
        copy.update(reading(i % 2 ? 1440 : 2560));
    // Must be set before the join, as the thread's loop ends on nothing else.
    done = true;
    watch.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(copy.read(), reading(1440));
}

} // namespace
} // namespace caplumina::mac
