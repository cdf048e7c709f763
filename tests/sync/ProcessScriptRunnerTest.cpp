// The script runner as a real child process: fake runners written as small
// shell scripts that reply, fail, print garbage, flood their pipes or hang.
#include "platform/posix/ProcessScriptRunner.h"

#include "support/SyncFakes.h"
#include "sync/TVSync.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace caplumina {
namespace {

using Clock_ = std::chrono::steady_clock;
using test::TempDir;

// Uses the steady clock, so a change of the system time during a test cannot upset the bounds on
// elapsed time.
double secondsSince(Clock_::time_point start) {
    return std::chrono::duration<double>(Clock_::now() - start).count();
}

// Googletest builds a new fixture for each test, so the scripts live in a directory of that test's
// own and count starts again at 0.
class ProcessScriptRunnerTest : public ::testing::Test {
protected:
    std::string fakeRunner(const std::string& body) {
        // The counter gives every script its own name, runner-1.sh, runner-2.sh and so on, so a
        // loop can make several without overwriting one. The last argument makes the file
        // executable.
        return dir.write("runner-" + std::to_string(++count) + ".sh", "#!/bin/sh\n" + body + "\n",
                         true);
    }
    TempDir dir;
    int count = 0;
};

TEST_F(ProcessScriptRunnerTest, RepliesOfFakeRunners) {
    struct Case {
        const char* what;
        std::string body;
        std::optional<ScriptOutput> expected;
    };
    // Backslashes are doubled so that the shell's printf, not the C++ compiler, turns \n, \r and
    // the octal bytes \377\376 into characters.
    const Case cases[] = {
        {"scripted reply", "printf 'true|12,5|Episode 1\\n'",
         ScriptOutput{"true|12,5|Episode 1", ""}},
        {"refusal on stderr", "echo 'execution error: Not authorized (-1743)' >&2; exit 1",
         ScriptOutput{"", "execution error: Not authorized (-1743)"}},
        {"garbage bytes decode as empty", "printf '\\377\\376 x'; printf 'ok' >&2",
         ScriptOutput{"", "ok"}},
        {"exits early without output", "exit 3", ScriptOutput{"", ""}},
        {"trimmed on both ends", "printf ' \\r\\n\\t off \\n\\n'", ScriptOutput{"off", ""}},
        {"arguments are -e and the script", "printf '%s|%s|%s' \"$#\" \"$1\" \"$2\"",
         ScriptOutput{"2|-e|return \"x\" & \"y\"", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProcessScriptRunner runner(fakeRunner(c.body));
        // Only the last case looks at its arguments. Its count of 2 shows that the script arrives
        // as one argument, with its spaces and quotes intact.
        auto got = runner.run("return \"x\" & \"y\"", 5.0);
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_EQ(got->out, c.expected->out);
            EXPECT_EQ(got->err, c.expected->err);
        }
    }
    // Counted after all the cases, so a child left unreaped by any of them, including those that
    // exit with 1 or 3, shows up here.
    EXPECT_EQ(test::zombieChildCount(), 0);
}

TEST_F(ProcessScriptRunnerTest, MissingRunnerGivesNothing) {
    ProcessScriptRunner runner(dir.path() + "/no-such-runner");
    EXPECT_FALSE(runner.run("x", 5.0));
    // Written without the executable flag, so the file exists but cannot be started. Both failures
    // to start give no result at all, unlike a runner that exits with 3 in silence, which gives
    // two empty strings.
    ProcessScriptRunner notExecutable(dir.write("plain.txt", "#!/bin/sh\necho hi\n"));
    EXPECT_FALSE(notExecutable.run("x", 5.0));
}

// Stdout is filled before stderr on purpose. A reader that took stdout to its end first would wait
// forever, since the shell keeps stdout open while it is stuck writing to the full stderr pipe.
TEST_F(ProcessScriptRunnerTest, FloodedPipesDoNotDeadlock) {
    // Far more than a pipe holds, on both streams, before the runner exits.
    ProcessScriptRunner runner(fakeRunner(
        "head -c 1000000 /dev/zero | tr '\\0' a; head -c 300000 /dev/zero | tr '\\0' b >&2"));
    auto got = runner.run("x", 20.0);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->out, std::string(1000000, 'a'));
    EXPECT_EQ(got->err, std::string(300000, 'b'));
}

TEST_F(ProcessScriptRunnerTest, HangPastTheLimitIsKilledAndReaped) {
    // With exec the sleeper is the direct child. In the second body the shell waits for a sleep of
    // its own, and the text already printed must not come back as a result.
    for (const char* body : {"exec sleep 30", "echo partial; sleep 5"}) {
        SCOPED_TRACE(body);
        ProcessScriptRunner runner(fakeRunner(body));
        const auto start = Clock_::now();
        EXPECT_FALSE(runner.run("x", 0.2));
        const double took = secondsSince(start);
        // The lower bound shows that the limit was really waited out and that the run did not
        // simply fail to start.
        EXPECT_GE(took, 0.2);
        EXPECT_LT(took, 3.0); // far from the 30 s the runner would take
        EXPECT_EQ(test::zombieChildCount(), 0);
    }
}

TEST_F(ProcessScriptRunnerTest, DescendantHoldingThePipesDoesNotHoldTheResult) {
    // The runner exits at once; a background child keeps the pipes open.
    ProcessScriptRunner runner(fakeRunner("(sleep 3) & echo done"));
    const auto start = Clock_::now();
    auto got = runner.run("x", 5.0);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->out, "done");
    // The background sleep inherits both pipes, so their end of file comes after about 3 s. A
    // runner that waited for it would miss this bound.
    EXPECT_LT(secondsSince(start), 2.5);
}

TEST_F(ProcessScriptRunnerTest, InterruptEndsTheRunInFlightAndLaterRuns) {
    ProcessScriptRunner runner(fakeRunner("exec sleep 30"));
    // Starts with a value, so the later check for an empty result proves that run returned
    // nothing.
    std::optional<ScriptOutput> result{ScriptOutput{"unset", ""}};
    std::atomic<bool> done{false};
    std::thread poller([&] {
        result = runner.run("x", 30.0);
        done = true;
    });
    // The interrupt must meet a run in flight, so the test first waits until the child exists.
    ASSERT_TRUE(test::waitUntil([] { return test::childCount() > 0; }));
    const auto start = Clock_::now();
    runner.interrupt();
    ASSERT_TRUE(test::waitUntil([&] { return done.load(); }, std::chrono::seconds(5)));
    // The join comes before result is read, because result is a plain variable written by the
    // other thread.
    poller.join();
    EXPECT_LT(secondsSince(start), 2.0);
    EXPECT_FALSE(result);
    EXPECT_FALSE(runner.run("x", 30.0)); // at once
    runner.runToCompletion("x");         // likewise returns at once
    EXPECT_EQ(test::childCount(), 0);
}

TEST_F(ProcessScriptRunnerTest, RunToCompletionWaitsBeyondAnyLimitAndDrainsOutput) {
    const std::string marker = dir.path() + "/finished";
    // The marker is touched last. If the output were left unread, head could block on a full pipe
    // and the marker would never appear.
    ProcessScriptRunner runner(
        fakeRunner("head -c 200000 /dev/zero; sleep 0.3; touch '" + marker + "'"));
    runner.runToCompletion("x");
    EXPECT_TRUE(std::filesystem::exists(marker));
    EXPECT_EQ(test::childCount(), 0);
}

using test::CountingRunner; // tells how many polls the poller ran

TEST_F(ProcessScriptRunnerTest, ThousandPollsLeakNoDescriptorOrChild) {
    ProcessScriptRunner real(fakeRunner("echo 'true|42.5|Ep'"));
    CountingRunner runner(real);
    test::AtomicClock clock;
    test::FakeRunningApps apps;
    test::FakeConsent consent;
    TVSyncConfig config;
    // No pause between polls, so a thousand runs fit the time allowed below, which is 0.1 s for
    // each.
    config.pollPause = 0;
    const int fdsBefore = test::openDescriptorCount();
    {
        // The inner scope destroys the poller before descriptors are counted again, so what it
        // holds while alive is not taken for a leak.
        TVSync tv(clock, runner, apps, consent, config);
        tv.start();
        ASSERT_TRUE(
            test::waitUntil([&] { return runner.runs >= 1000; }, std::chrono::seconds(100)));
        tv.cancel();
        EXPECT_EQ(*tv.snapshot().position, 42.5);
    }
    EXPECT_EQ(test::openDescriptorCount(), fdsBefore);
    EXPECT_EQ(test::childCount(), 0);
}

TEST_F(ProcessScriptRunnerTest, QuitWhilePollHangsReturnsPromptly) {
    ProcessScriptRunner runner(fakeRunner("exec sleep 30"));
    test::AtomicClock clock;
    test::FakeRunningApps apps;
    test::FakeConsent consent;
    // Held by pointer so that reset runs the destructor inside the timed stretch.
    auto tv = std::make_unique<TVSync>(clock, runner, apps, consent); // 5 s limit
    tv->start();
    ASSERT_TRUE(test::waitUntil([] { return test::childCount() > 0; }));
    const auto start = Clock_::now();
    tv->cancel();
    tv.reset();
    EXPECT_LT(secondsSince(start), 2.0); // not the 5 s limit
    EXPECT_EQ(test::childCount(), 0);
    EXPECT_EQ(clock.now.load(), 1000.0);
}

TEST(DefaultScriptRunner, MissingOsascriptMakesThePollerSayItCannotRead) {
    if (std::filesystem::exists("/usr/bin/osascript"))
        GTEST_SKIP() << "this machine has a script runner";
    ProcessScriptRunner runner; // /usr/bin/osascript
    test::AtomicClock clock;
    test::FakeRunningApps apps;
    test::FakeConsent consent;
    TVSync tv(clock, runner, apps, consent);
    // Polls on the test's own thread, without start. It takes three because the third failure in a
    // row is what replaces the connecting status.
    for (int i = 0; i < 3; ++i)
        tv.pollOnce();
    EXPECT_EQ(tv.snapshot(), (SyncSnapshot{std::nullopt, false, "", kTVCannotRead, false, false}));
}

} // namespace
} // namespace caplumina
