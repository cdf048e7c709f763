// Posix child processes: reading a stream, interrupting, ending, reaping.
#include "platform/posix/ChildProcess.h"

#include "support/SyncFakes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace caplumina {
namespace {

// Collects output until a read gives no value. An interrupted read gives none either, so the
// result is the whole stream only if nobody calls interrupt().
std::string readAll(ChildProcess& child) {
    std::string all;
    while (auto chunk = child.readOutput())
        all += *chunk;
    return all;
}

TEST(PosixChildProcess, ReadsTheWholeStreamAndReaps) {
    // Taken before the launch and compared after the child object is gone, so a pipe end left open
    // would show.
    const int fds = test::openDescriptorCount();
    PosixProcessLauncher launcher;
    {
        auto r = launcher.launch(
            {"/bin/sh", {"-c", "printf 'a\\nb'; echo err >&2; head -c 200000 /dev/zero"}});
        ASSERT_TRUE(r.child) << r.error;
        const auto out = readAll(*r.child);
        EXPECT_EQ(out.substr(0, 3), "a\nb");
        // Three bytes from printf plus the zeros. That is more than a pipe usually holds, so the
        // child can finish only while the reads drain it.
        EXPECT_EQ(out.size(), 3u + 200000u); // standard error is not in it
        EXPECT_TRUE(r.child->waitForExit(5));
        EXPECT_FALSE(r.child->readOutput());
        r.child->terminate(); // harmless once reaped
    }
    EXPECT_EQ(test::openDescriptorCount(), fds);
    EXPECT_EQ(test::childCount(), 0);
}

TEST(PosixChildProcess, LaunchFailuresSayWhy) {
    PosixProcessLauncher launcher;
    test::TempDir dir;
    auto missing = launcher.launch({dir.path() + "/none", {}});
    EXPECT_FALSE(missing.child);
    EXPECT_EQ(missing.error, "No such file or directory");
    // The file exists but has no execute permission, which must give a different reason than a
    // missing file.
    auto notExecutable = launcher.launch({dir.write("plain", "x"), {}});
    EXPECT_FALSE(notExecutable.child);
    EXPECT_EQ(notExecutable.error, "Permission denied");
    // A launch that fails must not leave a process behind to be reaped.
    EXPECT_EQ(test::childCount(), 0);
}

TEST(PosixChildProcess, InterruptWakesABlockedReadFromAnotherThread) {
    PosixProcessLauncher launcher;
    auto r = launcher.launch({"/bin/sleep", {"30"}});
    ASSERT_TRUE(r.child);
    std::atomic<bool> returned{false};
    std::thread reader([&] {
        EXPECT_FALSE(r.child->readOutput());
        returned = true;
    });
    // May run before the reader thread has blocked. The read must return in either order, so an
    // early interrupt has to be remembered.
    r.child->interrupt();
    ASSERT_TRUE(test::waitUntil([&] { return returned.load(); }, std::chrono::seconds(5)));
    reader.join();
    // Interrupting ends only the read; the child lives on until terminate().
    EXPECT_FALSE(r.child->waitForExit(0.01)); // still running
    r.child->terminate();
    EXPECT_TRUE(r.child->waitForExit(5));
}

TEST(PosixChildProcess, DestroyingARunningChildKillsAndReapsIt) {
    PosixProcessLauncher launcher;
    {
        // An ignored signal stays ignored across exec, so the sleep disregards SIGTERM as well.
        auto r = launcher.launch({"/bin/sh", {"-c", "trap '' TERM; exec sleep 30"}});
        ASSERT_TRUE(r.child);
        ASSERT_TRUE(test::waitUntil([] { return test::childCount() == 1; }));
    }
    EXPECT_EQ(test::childCount(), 0);
}

TEST(PosixChildProcess, ChildGetsOnlyTheStandardStreams) {
    test::TempDir dir;
    const std::string file = dir.write("held", "x");
    const int held = ::open(file.c_str(), O_RDONLY); // without close-on-exec on purpose
    ASSERT_GE(held, 0);
    PosixProcessLauncher launcher;
    // Were `held` inherited through the shell, ls would list it as a fifth entry.
    auto r = launcher.launch({"/bin/sh", {"-c", "ls /dev/fd | wc -l | tr -d ' '"}});
    ASSERT_TRUE(r.child);
    // 0, 1, 2 and the descriptor ls opens to list the folder.
    EXPECT_EQ(readAll(*r.child), "4\n");
    ::close(held);
}

} // namespace
} // namespace caplumina
