// The now-playing reader's line buffer, message merging and state rules, fed
// directly (no adapter process).
#include "support/SyncFakes.h"
#include "sync/MediaRemoteSync.h"

#include <gtest/gtest.h>

namespace caplumina {
namespace {

using test::AtomicClock;

/// A launcher that must not be used: these tests never start the reader.
class NoLauncher final : public ProcessLauncher {
public:
    // Hands back a null process and a fixed text. The helper test wraps this class in a counting
    // launcher, so even there no real process can start.
    LaunchResult launch(const LaunchRequest&) override { return {nullptr, "unused"}; }
};

// The order of the fields matters: `mr` is built from references to the three above it, so they
// must be constructed before it and destroyed after it.
struct Reader {
    AtomicClock clock;
    test::FakeAppPaths paths;
    NoLauncher launcher;
    MediaRemoteSync mr{clock, paths, launcher};

    // Adds the line feed that ends a line. Tests that need an unfinished line call `consume()`
    // directly instead.
    void line(const std::string& text) { mr.consume(text + "\n"); }
};

// 2027-01-15T08:00:00Z
constexpr double kWall = 1800000000.0;

// `props` is raw JSON member text without the outer braces, and nothing in it is escaped. With
// `"elapsedTime":2` and `diff` set, the result is
// `{"type":"data","diff":true,"payload":{"elapsedTime":2}}`. The bundle identifier is not added
// here; a caller that needs one passes it.
std::string tvData(const std::string& props, bool diff = false) {
    return std::string("{\"type\":\"data\",") + (diff ? "\"diff\":true," : "") + "\"payload\":{" +
           props + "}}";
}

TEST(MediaRemoteLines, StartsConnecting) {
    Reader r;
    EXPECT_EQ(r.mr.snapshot(), (SyncSnapshot{std::nullopt, false, "",
                                             "Connecting to media services\u2026", false, false}));
    EXPECT_FALSE(r.mr.permissionIssue());
}

TEST(MediaRemoteLines, LinesSplitAcrossChunksWaitForTheirLineFeed) {
    Reader r;
    const std::string a = tvData(R"("bundleIdentifier":"com.apple.TV","elapsedTime":1)");
    const std::string b = tvData(R"("elapsedTime":2)", true);
    const std::string c = tvData(R"("elapsedTime":3)", true);
    // Two whole lines and the first ten bytes of a third arrive in one chunk. Position 2 shows
    // that both whole lines were applied, in order, while the ten bytes wait. No line says
    // "playing", so the positions stand still and can be compared exactly.
    r.mr.consume(a + "\n" + b + "\n" + c.substr(0, 10));
    EXPECT_EQ(*r.mr.snapshot().position, 2);
    EXPECT_EQ(r.mr.pendingBytes(), c.substr(0, 10));
    // The JSON of the third line is now complete, but without its line feed it must not be applied
    // yet.
    r.mr.consume(c.substr(10));
    EXPECT_EQ(*r.mr.snapshot().position, 2);
    r.mr.consume("\n");
    EXPECT_EQ(*r.mr.snapshot().position, 3);
    EXPECT_EQ(r.mr.pendingBytes(), "");
    r.mr.consume("");
    EXPECT_EQ(r.mr.pendingBytes(), "");
}

TEST(MediaRemoteLines, DiffKeepsEarlierPropertiesAndFullReplaces) {
    Reader r;
    r.line(tvData(
        R"("bundleIdentifier":"com.apple.TV","elapsedTime":10,"playing":true,"title":"Ep 1")"));
    // Carries the position alone; the playing flag and the title expected below can only come from
    // the line before.
    r.line(tvData(R"("elapsedTime":20)", true));
    auto snap = r.mr.snapshot();
    EXPECT_EQ(snap, (SyncSnapshot{20.0, true, "Ep 1", "", false, false, 1.0}));
    // Without "diff" (or with a non-boolean one) the payload replaces everything.
    r.line(R"({"type":"data","diff":"true","payload":{"elapsedTime":30}})");
    EXPECT_EQ(r.mr.snapshot(), snap); // no bundle identifier: nothing changes
    // Repeats neither the playing flag nor the title, so both must fall back to false and empty.
    // Had this payload been merged, "Ep 1" would still be there.
    r.line(tvData(R"("bundleIdentifier":"com.apple.TV","elapsedTime":5)"));
    EXPECT_EQ(r.mr.snapshot(), (SyncSnapshot{5.0, false, "", "", false, false}));
}

// Each line that changes the snapshot tells the observer; one that keeps the
// position on its course does not.
TEST(MediaRemoteLines, TellsTheObserverOfLinesThatChangeTheSnapshot) {
    Reader r;
    int told = 0;
    r.mr.setChangeObserver([&] { ++told; });
    // The steps share one reader and build on each other, so their order matters: each diff is
    // merged into what the earlier steps left.
    struct Step {
        const char* what;
        std::string line;
        bool told;
    } steps[] = {
        {"the first position",
         tvData(R"("bundleIdentifier":"com.apple.TV","elapsedTime":10,"playing":true)"), true},
        {"a second later on its course", tvData(R"("elapsedTime":11)", true), false},
        {"a seek", tvData(R"("elapsedTime":90)", true), true},
        {"paused", tvData(R"("elapsedTime":91,"playing":false)", true), true},
        {"a title", tvData(R"("title":"Ep 1")", true), true},
        {"another player", tvData(R"("bundleIdentifier":"org.mpv")", true), true},
        {"not a data message", R"({"type":"other"})", false},
    };
    for (const Step& step : steps) {
        // One second passes before each step. The position 10 has therefore run on to 11 when the
        // second line reports 11, and nothing is told. In the same way 91 is where 90 would have
        // got to, so in the "paused" step only the playing flag makes the change.
        r.clock.now = r.clock.now + 1.0;
        // Counting per step also catches a line that tells the observer twice.
        const int before = told;
        r.line(step.line);
        EXPECT_EQ(told - before, step.told ? 1 : 0) << step.what;
    }
}

TEST(MediaRemoteLines, TitleIsBounded) {
    Reader r;
    r.line(tvData(R"("bundleIdentifier":"com.apple.TV","elapsedTime":1,"title":")" +
                  std::string(1'000'000, 'x') + "\""));
    // An overlong title is cut to its first 256 characters; the line that carries it is still
    // accepted.
    EXPECT_EQ(r.mr.snapshot().track, std::string(256, 'x'));
}

TEST(MediaRemoteLines, StatesOfTheMergedProperties) {
    struct Case {
        const char* what;
        std::string line;
        SyncSnapshot expected;
    };
    // Without a usable position from the TV app, the playing flag and title are held back too: "no
    // position yet" sends true and "T" but expects false and empty. Once there is a position, the
    // status text is empty.
    const Case cases[] = {
        {"empty payload", tvData(""), {std::nullopt, false, "", "Nothing is playing", true, false}},
        {"another player",
         tvData(R"("bundleIdentifier":"com.spotify.client","elapsedTime":5)"),
         {std::nullopt, false, "",
          "Active player is com.spotify.client \u2014 waiting for the TV app", true, false}},
        {"identity compared exactly",
         tvData(R"("bundleIdentifier":"com.apple.tv","elapsedTime":5)"),
         {std::nullopt, false, "", "Active player is com.apple.tv \u2014 waiting for the TV app",
          true, false}},
        {"no position yet",
         tvData(R"("bundleIdentifier":"com.apple.TV","playing":true,"title":"T")"),
         {std::nullopt, false, "", "TV app reports no playback position yet", false, false}},
        {"position of the wrong type",
         tvData(R"("bundleIdentifier":"com.apple.TV","elapsedTime":"5")"),
         {std::nullopt, false, "", "TV app reports no playback position yet", false, false}},
        {"wrongly typed extras count as missing",
         tvData(
             R"("bundleIdentifier":"com.apple.TV","elapsedTime":7.5,"playing":1,"title":3,"playbackRate":"2")"),
         {7.5, false, "", "", false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new reader for each case, so that no property of an earlier case is merged in.
        Reader r;
        r.line(c.line);
        EXPECT_EQ(r.mr.snapshot(), c.expected);
    }
}

TEST(MediaRemoteLines, DroppedLinesChangeNothing) {
    // Several rows carry an empty payload on purpose. Accepted by mistake, it would turn the state
    // into "Nothing is playing" and so be noticed. In the last row the wrongly typed identifier
    // must discard the whole line, or the position would move from 9 to 1.
    const char* lines[] = {
        "not json",
        R"([{"type":"data","payload":{}}])",
        "{}",
        "42",
        R"({"type":"other","payload":{}})",
        R"({"type":1,"payload":{}})",
        R"({"payload":{}})",
        R"({"type":"data"})",
        R"({"type":"data","payload":[]})",
        R"({"type":"data","payload":"x"})",
        "{\"type\":\"data\",\"payload\":{\"bundleIdentifier\":\"\xff\"}}", // not UTF-8
        R"({"type":"data","payload":{}} trailing)",
        R"({"type":"data","payload":{"bundleIdentifier":true,"elapsedTime":1}})",
    };
    for (const char* l : lines) {
        SCOPED_TRACE(l);
        Reader r;
        r.line(tvData(R"("bundleIdentifier":"com.apple.TV","elapsedTime":9,"title":"Kept")"));
        const auto before = r.mr.snapshot();
        r.line(l);
        EXPECT_EQ(r.mr.snapshot(), before);
    }
}

TEST(MediaRemoteLines, ExtrapolationFollowsPlayingAndRate) {
    struct Case {
        const char* what;
        std::string props;
        double after1s;
    };
    // Expected is 100 plus the rate times one second while playing, and 100 otherwise. A missing
    // playing flag counts as paused.
    const Case cases[] = {
        {"playing without a rate: 1", R"("playing":true)", 101},
        {"playing at 2", R"("playing":true,"playbackRate":2)", 102},
        {"paused whatever the rate", R"("playing":false,"playbackRate":2)", 100},
        {"no playing flag", R"("playbackRate":1)", 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reader r;
        r.line(tvData(R"("bundleIdentifier":"com.apple.TV","elapsedTime":100,)" + c.props));
        EXPECT_DOUBLE_EQ(*r.mr.snapshot().position, 100);
        // Only the clock moves and no new line arrives, so any change comes from `snapshot()`
        // working out the position at the time of the call.
        r.clock.now = r.clock.now + 1;
        EXPECT_DOUBLE_EQ(*r.mr.snapshot().position, c.after1s);
    }
}

TEST(MediaRemoteLines, TimestampCarriesThePositionForward) {
    struct Case {
        const char* timestamp;
        double atOnce;
    };
    // The age of the timestamp is added to the reported 100: 07:59:59.250 is 0.75 s before
    // 08:00:00, which gives 100.75. A future or unreadable timestamp adds nothing, but the
    // position still runs on from there.
    const Case cases[] = {
        {"2027-01-15T07:59:58.000Z", 102}, // 2 s old
        {"2027-01-15T07:59:58Z", 102},     // without milliseconds
        {"2027-01-15T07:59:59.250Z", 100.75},
        {"2027-01-15T08:00:05.000Z", 100}, // in the future: no age
        {"2027-01-15 07:59:58Z", 100},     // unreadable
        {"yesterday", 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timestamp);
        Reader r;
        // Makes `wall` and `now` add up to `kWall`, the moment from which the ages in the table
        // are counted.
        r.clock.wall = kWall - r.clock.now;
        r.line(tvData(
            R"("bundleIdentifier":"com.apple.TV","elapsedTime":100,"playing":true,"timestamp":")" +
            std::string(c.timestamp) + "\""));
        // Doubles near 1.8e9 are about 2.4e-7 apart, so an age taken from wall times can't be
        // expected to be exact.
        EXPECT_NEAR(*r.mr.snapshot().position, c.atOnce, 1e-6);
        r.clock.now = r.clock.now + 1;
        EXPECT_NEAR(*r.mr.snapshot().position, c.atOnce + 1, 1e-6);
    }
}

TEST(MediaRemoteLines, ParseDate) {
    struct Case {
        const char* text;
        std::optional<double> seconds;
    };
    // A fraction must have exactly three digits, and the final Z is required. The sign in "+024"
    // must be refused although many number parsers would take it. 2000-03-01 checks that a century
    // year divisible by 400 has its leap day.
    const Case cases[] = {
        {"1970-01-01T00:00:00Z", 0.0},
        {"1970-01-01T00:00:00.001Z", 0.001},
        {"2027-01-15T08:00:00Z", kWall},
        {"2027-01-15T08:00:00.500Z", kWall + 0.5},
        {"2024-02-29T23:59:59Z", 1709251199.0},
        {"2000-03-01T00:00:00Z", 951868800.0},
        {"2023-02-29T00:00:00Z", std::nullopt}, // no such day
        {"2024-13-01T00:00:00Z", std::nullopt},
        {"2024-00-01T00:00:00Z", std::nullopt},
        {"2024-01-01T24:00:00Z", std::nullopt},
        {"2024-01-01T00:60:00Z", std::nullopt},
        {"2024-01-01T00:00:60Z", std::nullopt},
        {"2024-01-01T00:00:00", std::nullopt},
        {"2024-01-01T00:00:00.5Z", std::nullopt},
        {"2024-01-01T00:00:00.0000Z", std::nullopt},
        {"2024-01-01T00:00:00+00:00", std::nullopt},
        {"2024-1-01T00:00:00.000Z", std::nullopt},
        {"+024-01-01T00:00:00Z", std::nullopt},
        {"2024-01-01t00:00:00Z", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto got = MediaRemoteSync::parseDate(c.text);
        // Has to be an ASSERT: `*c.seconds` is read below whenever `got` holds a value, which is
        // valid only if both agree.
        ASSERT_EQ(got.has_value(), c.seconds.has_value());
        if (got) {
            EXPECT_NEAR(*got, *c.seconds, 1e-9);
        }
    }
}

TEST(MediaRemoteLines, CancelTwiceStillAnswers) {
    Reader r;
    r.line(tvData(R"("bundleIdentifier":"com.apple.TV","elapsedTime":4)"));
    // The reader was never started, so cancelling must also work with nothing running, and the
    // last state stays readable afterwards.
    r.mr.cancel();
    r.mr.cancel();
    EXPECT_EQ(*r.mr.snapshot().position, 4);
}

TEST(MediaRemoteLines, MissingHelperIsReportedAndNeverRetried) {
    struct Case {
        std::optional<std::string> resources, frameworks;
    };
    test::TempDir dir;
    // Either directory may be unknown. In the third case both are known and exist, so the missing
    // helper has to be noticed inside them.
    const Case cases[] = {
        {std::nullopt, dir.path()}, {dir.path(), std::nullopt}, {dir.path(), dir.path()}};
    for (const auto& c : cases) {
        AtomicClock clock;
        test::FakeAppPaths paths;
        paths.resources = c.resources;
        paths.frameworks = c.frameworks;
        NoLauncher none;
        test::CountingLauncher launcher(none);
        MediaRemoteSync mr(clock, paths, launcher);
        mr.start();
        // The second start must neither launch anything nor change the reported status.
        mr.start();
        EXPECT_EQ(mr.snapshot().status, "Sync helper is missing from the app bundle");
        EXPECT_EQ(launcher.launches(), 0);
    }
}

} // namespace
} // namespace caplumina
