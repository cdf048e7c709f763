// The now-playing reader with a real adapter process: a fake adapter in Perl,
// run by /usr/bin/perl from a temporary resource folder, prints scripted JSON
// lines, splits them across writes, sends diffs and exits to force relaunches.
#include "platform/posix/ChildProcess.h"
#include "support/SyncFakes.h"
#include "sync/MediaRemoteSync.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

namespace caplumina {
namespace {

using Clock_ = std::chrono::steady_clock;

/// The adapter's first lines: it records its arguments and launch time in
/// "launches" beside itself, so the test can count and time launches.
const std::string kPrologue = R"PERL(
use strict; use warnings; use Time::HiRes qw(time sleep);
use File::Basename qw(dirname);
$| = 1;
my $dir = dirname($0);
open(my $log, '>>', "$dir/launches") or die; print $log time(), ' ', join(' ', $0, @ARGV), "\n"; close $log;
my $launch = do { open(my $f, '<', "$dir/launches") or die; my @l = <$f>; scalar @l };
)PERL";

// Gives each test its own temporary folders, so the script and its "launches" file start fresh.
// The reader is built from the fixture's clock, paths and launcher, and each test holds it as a
// local, so it is gone before they are.
class AdapterProcessTest : public ::testing::Test {
protected:
    // The framework folder stays empty: the Perl fake only receives its path as an argument and
    // loads nothing from it.
    AdapterProcessTest() {
        std::filesystem::create_directories(frameworks());
        paths.resources = resources.path();
        paths.frameworks = frameworkParent.path();
    }

    std::string frameworks() const {
        return frameworkParent.path() + "/MediaRemoteAdapter.framework";
    }
    // The prologue goes first, so a launch is logged, and `$launch` holds its number counted from
    // 1, before any of `body` runs.
    void writeAdapter(const std::string& body) {
        resources.write("mediaremote-adapter.pl", kPrologue + body);
    }
    // One line per launch, oldest first. While the file does not exist the stream yields nothing
    // and the list is empty, so a test can poll this before the adapter has started.
    std::vector<std::string> launchLines() const {
        std::ifstream in(resources.path() + "/launches");
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        return lines;
    }
    int launches() const { return static_cast<int>(launchLines().size()); }
    // The short default pause keeps relaunch tests quick; the other settings keep their defaults.
    std::unique_ptr<MediaRemoteSync> make(double restartDelay = 0.2) {
        MediaRemoteSyncConfig config;
        config.restartDelay = restartDelay;
        return std::make_unique<MediaRemoteSync>(clock, paths, launcher, config);
    }

    test::TempDir resources, frameworkParent;
    test::FakeAppPaths paths;
    test::AtomicClock clock;
    PosixProcessLauncher real;
    // Wraps `real`, so it must be declared after it. It counts launch requests on this side, while
    // launches() counts the scripts that really began to run.
    test::CountingLauncher launcher{real};
};

// The script sends a full message, then two lines to be skipped (an unknown type and text that is
// not JSON). The first diff is cut inside the key "payload", and the write that completes it also
// begins the second diff, so the reader has to join pieces and split lines by itself.
TEST_F(AdapterProcessTest, ReadsScriptedLinesSplitWritesAndDiffs) {
    writeAdapter(R"PERL(
print '{"type":"data","payload":{"bundleIdentifier":"com.apple.TV","elapsedTime":10,"playing":false,"title":"Ep 1"}}', "\n";
print '{"type":"hello"}', "\n", 'not json', "\n";
print '{"type":"data","diff":true,"payl';
sleep 0.05;
print 'oad":{"elapsedTime":20}}', "\n", '{"type":"data","diff":true,';
sleep 0.05;
print '"payload":{"title":"Ep 2"}}', "\n";
sleep 30;
)PERL");
    auto mr = make();
    mr->start();
    // The title "Ep 2" comes with the last message, so once it shows, everything before it has
    // been handled too.
    ASSERT_TRUE(test::waitUntil([&] { return mr->snapshot().track == "Ep 2"; }));
    // 20 comes from the first diff, "Ep 2" from the second and `false` from the opening message: a
    // diff changes only the keys it carries.
    EXPECT_EQ(mr->snapshot(), (SyncSnapshot{20.0, false, "Ep 2", "", false, false}));
    const auto names = test::threadNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "MediaRemoteSync"), names.end());
    const auto request = launcher.requests().at(0);
    EXPECT_EQ(request.executable, "/usr/bin/perl");
    EXPECT_EQ(request.arguments,
              (std::vector<std::string>{resources.path() + "/mediaremote-adapter.pl", frameworks(),
                                        "stream"}));
    ASSERT_TRUE(test::waitUntil([&] { return launches() == 1; }));
    // A logged line is the launch time, a space, the script's path and its arguments, hence the
    // leading space in the text searched for.
    EXPECT_NE(launchLines()[0].find(" " + resources.path() + "/mediaremote-adapter.pl " +
                                    frameworks() + " stream"),
              std::string::npos);
    // The script is still in its 30 s sleep, so finishing within 2 s shows that the child is
    // ended, not waited for.
    const auto start = Clock_::now();
    mr->cancel();
    mr.reset();
    EXPECT_LT(std::chrono::duration<double>(Clock_::now() - start).count(), 2.0);
    EXPECT_EQ(test::childCount(), 0);
    EXPECT_EQ(launcher.launches(), 1);
}

TEST_F(AdapterProcessTest, EndedAdapterIsRelaunchedAfterThePause) {
    // First launch: one message, then it ends. Later launches stay silent.
    writeAdapter(R"PERL(
if ($launch == 1) {
    print '{"type":"data","payload":{"bundleIdentifier":"com.apple.TV","elapsedTime":5,"playing":true}}', "\n";
    exit 0;
}
sleep 30;
)PERL");
    auto mr = make(0.2);
    mr->start();
    // The second launch sends nothing, so the status checked next can only stem from the end of
    // the first.
    ASSERT_TRUE(test::waitUntil([&] { return launches() == 2; }));
    // Silent since: still the restart status, no position.
    ASSERT_TRUE(test::waitUntil(
        [&] { return mr->snapshot().status == "Sync helper stopped \u2014 restarting\u2026"; }));
    EXPECT_FALSE(mr->snapshot().position);
    const auto lines = launchLines();
    const double first = std::stod(lines[0]), second = std::stod(lines[1]);
    // Both times are taken by the scripts as they start. The gap holds the rest of the first run
    // and Perl's start-up besides the pause, so it may exceed 0.2 s but must not fall below it.
    EXPECT_GE(second - first, 0.2);
    mr.reset();
    EXPECT_EQ(test::childCount(), 0);
    EXPECT_EQ(launcher.launches(), 2);
}

TEST_F(AdapterProcessTest, CancelStopsEveryRelaunch) {
    struct Case {
        const char* what;
        std::string body;
        std::string waitForStatus; // cancel once the status reads this
    };
    // The two cases cancel at different moments: with a live child blocked in its sleep, and with
    // no child while the reader waits to launch the next.
    const Case cases[] = {
        {"while running", R"PERL(print '{"type":"data","payload":{}}', "\n"; sleep 30;)PERL",
         "Nothing is playing"},
        {"during the pause before a relaunch", "exit 0;",
         "Sync helper stopped \u2014 restarting\u2026"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(resources.path() + "/launches");
        writeAdapter(c.body);
        // The launcher counts over both cases, so the launches of the earlier one have to be
        // subtracted.
        const int before = launcher.launches();
        auto mr = make(0.3);
        mr->start();
        ASSERT_TRUE(test::waitUntil([&] { return mr->snapshot().status == c.waitForStatus; }));
        mr->cancel();
        const int atCancel = launcher.launches();
        // At least one, not exactly one: an adapter that exits at once may have been relaunched
        // before the status was seen.
        EXPECT_GE(atCancel - before, 1);
        // Give a relaunch every chance to happen (twice the pause).
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        EXPECT_EQ(launcher.launches(), atCancel);
        EXPECT_EQ(mr->snapshot().status, c.waitForStatus); // snapshots still answer
        mr.reset();
        EXPECT_EQ(test::childCount(), 0);
    }
}

TEST_F(AdapterProcessTest, AdapterIgnoringTerminationIsStillEndedOnDestruction) {
    writeAdapter(
        R"PERL($SIG{TERM} = 'IGNORE'; print '{"type":"data","payload":{}}', "\n"; sleep 30;)PERL");
    auto mr = make();
    mr->start();
    // The script prints only after it has set SIGTERM to be ignored. Without this wait the signal
    // could come earlier and end it the ordinary way, and the test would prove nothing.
    ASSERT_TRUE(test::waitUntil([&] { return mr->snapshot().status == "Nothing is playing"; }));
    const auto start = Clock_::now();
    mr.reset();
    // Neither SIGTERM nor the end of the 30 s sleep can explain an exit this early, so destruction
    // must fall back on a signal that cannot be ignored.
    EXPECT_LT(std::chrono::duration<double>(Clock_::now() - start).count(), 3.0);
    EXPECT_EQ(test::childCount(), 0);
}

TEST_F(AdapterProcessTest, AdapterFloodingItsErrorStreamKeepsRunning) {
    // Standard error is discarded, never a pipe that fills up and blocks.
    writeAdapter(R"PERL(
print STDERR ('x' x 1000000);
print '{"type":"data","payload":{"bundleIdentifier":"com.apple.TV","elapsedTime":3}}', "\n";
sleep 30;
)PERL");
    auto mr = make();
    mr->start();
    // The message is printed after a megabyte of errors, so a position can appear only if that
    // write did not block.
    ASSERT_TRUE(test::waitUntil([&] { return mr->snapshot().position.has_value(); }));
}

TEST_F(AdapterProcessTest, LaunchFailureIsReportedAndNeverRetried) {
    writeAdapter("sleep 30;");
    // Built by hand because make() sets only the pause, and this test needs an interpreter that
    // does not exist.
    MediaRemoteSyncConfig config;
    config.interpreter = resources.path() + "/no-such-perl";
    config.restartDelay = 0.01;
    MediaRemoteSync mr(clock, paths, launcher, config);
    mr.start();
    // Read straight after start() without waiting: the launch is tried, and its failure stored,
    // before start() returns.
    EXPECT_EQ(mr.snapshot().status, "Cannot launch sync helper: No such file or directory");
    EXPECT_EQ(launcher.launches(), 1);
    EXPECT_EQ(test::childCount(), 0);
}

} // namespace
} // namespace caplumina
