// The macOS adapter script, mediaremote-adapter.pl, run by the real reader
// under /usr/bin/perl: it loads the framework's library with DynaLoader and
// runs its stream (here a stand-in library with the same entry point), and
// refuses other command lines.
#include "platform/posix/ChildProcess.h"
#include "support/SyncFakes.h"
#include "sync/MediaRemoteSync.h"

#include <gtest/gtest.h>

namespace caplumina {
namespace {

TEST(MacAdapterScript, LoadsTheFrameworksLibraryIntoPerlAndReadsItsLines) {
    test::FakeAppPaths paths;
    paths.resources = CAPLUMINA_MAC_ADAPTER_DIR;  // the real script
    paths.frameworks = CAPLUMINA_FAKE_FRAMEWORKS; // MediaRemoteAdapter.framework/MediaRemoteAdapter
    test::AtomicClock clock;
    PosixProcessLauncher launcher;
    MediaRemoteSync mr(clock, paths, launcher);
    mr.start();
    ASSERT_TRUE(test::waitUntil([&] { return mr.snapshot().track == "Episode 4"; }))
        << mr.snapshot().status;
    EXPECT_EQ(mr.snapshot(), (SyncSnapshot{42.0, false, "Episode 4", "", false, false}));
    mr.cancel();
}

TEST(MacAdapterScript, RefusesOtherCommandLinesAndMissingLibraries) {
    struct Case {
        std::vector<std::string> arguments;
        std::string stderrText;
    } cases[] = {
        {{CAPLUMINA_FAKE_FRAMEWORKS "/MediaRemoteAdapter.framework"}, "usage:"},
        {{CAPLUMINA_FAKE_FRAMEWORKS "/MediaRemoteAdapter.framework", "once"}, "usage:"},
        {{CAPLUMINA_FAKE_FRAMEWORKS "/MediaRemoteAdapter.framework", "stream", "x"}, "usage:"},
        {{"/nonexistent/MediaRemoteAdapter.framework", "stream"}, "no library at"},
        {{CAPLUMINA_MAC_ADAPTER_DIR, "stream"}, "no library at"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{CAPLUMINA_MAC_ADAPTER_DIR "/mediaremote-adapter.pl"};
        args.insert(args.end(), c.arguments.begin(), c.arguments.end());
        const auto result = runCaptured("/usr/bin/perl", args, 10.0, -1);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->out, "");
        EXPECT_NE(result->err.find(c.stderrText), std::string::npos) << result->err;
    }
}

} // namespace
} // namespace caplumina
