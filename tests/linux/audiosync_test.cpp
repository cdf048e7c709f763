// Sync to audio end to end: a private PulseAudio server with a null sink, mpv
// playing a generated video into it with its MPRIS plugin on a private bus,
// and the controller following mpv with the program's wiring. The subtitle
// file is shifted and timed for another frame rate; "s" must find both.

#include "AudioHarness.h"
#include "SpeechAudio.h"
#include "audiosync/AudioSyncJob.h"
#include "core/Controller.h"
#include "platform/linux/LinuxAppPaths.h"
#include "platform/linux/LinuxAudioListening.h"
#include "platform/linux/LinuxAutomationConsent.h"
#include "platform/linux/MprisBus.h"
#include "platform/linux/MprisRunningApps.h"
#include "platform/linux/MprisScriptRunner.h"
#include "platform/linux/X11Display.h"
#include "platform/linux/X11Screens.h"
#include "platform/linux/X11WindowList.h"
#include "platform/posix/ChildProcess.h"
#include "platform/posix/SystemClock.h"
#include "subtitles/TempDir.h"
#include "support/Fakes.h"
#include "support/SyntheticSpeech.h"
#include "sync/FusedSync.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

using namespace caplumina;
using namespace std::chrono_literals;

TEST(AudioSyncEndToEnd, ListensToMpvThroughPulseAudioAndAlignsTheFile) {
    if (auto m = test::missingProgram({"/usr/bin/mpv", "/usr/bin/ffmpeg", "/usr/bin/espeak-ng",
                                       "/usr/bin/sox", test::kMprisPlugin}))
        GTEST_SKIP() << "not installed: " << *m << " (scripts/setup-debian.sh installs it)";
    test::PrivatePulseServer server;
    if (!server.start())
        GTEST_SKIP() << "no private PulseAudio server here: " << server.error();
    // The capture connects where PULSE_SERVER says, as on any desktop.
    setenv("PULSE_SERVER", server.server().c_str(), 1);

    const std::optional<test::Soundtrack> st =
        test::makeSoundtrack(8, 160, test::Background::Music, 10);
    ASSERT_TRUE(st) << "espeak-ng or sox failed";
    test::TempDir dir;
    ASSERT_TRUE(test::writeWav(dir.file("show.wav"), st->samples));
    ASSERT_TRUE(test::makeVideo(dir.file("show.wav"), dir.file("Show.mkv")));

    // The file: video time × 25/24 − 12.5 s.
    const double rate = 25.0 / 24, offset = -12.5;
    std::vector<Cue> cues = st->cues;
    for (Cue& c : cues) {
        c.start = c.start * rate + offset;
        c.end = c.end * rate + offset;
    }
    const std::string srt = dir.write("Show.srt", test::srtOf(cues));

    test::SpawnedProcess mpv;
    ASSERT_TRUE(test::startMpv(mpv, dir.file("Show.mkv"), 15, server.server(), dir.file("ipc"),
                               true, dir.file("mpv.log")));
    mpris::MprisBus bus;
    const auto until = std::chrono::steady_clock::now() + 15s;
    while (!bus.choose("mpv", 1000).busName && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(bus.choose("mpv", 1000).busName) << "mpv's MPRIS player is not on the bus";

    // The program's wiring for mpv, as in app/PlaybackSource.
    SystemClock clock;
    MprisScriptRunner runner(bus, "mpv");
    MprisRunningApps apps(bus);
    LinuxAutomationConsent consent(bus);
    const LinuxAppPaths paths{CAPLUMINA_BUILD_APP_DIR "/caplumina"};
    PosixProcessLauncher launcher;
    X11Display noDisplay(":65000"); // windowed: the poller's position counts
    X11WindowList windows(noDisplay);
    X11Screens screens(noDisplay);
    mpris::handIdentityToHelper("mpv");
    LinuxAudioListening listening(clock, apps, "mpv");

    test::TestPlatform tp;
    tp.clock.now = clock.uptime(); // the controller's clock runs with the real one
    tp.platform().audio = &listening;
    tp.platform().makeSync = [&]() -> std::unique_ptr<SyncSource> {
        TVSyncConfig tv;
        tv.tvIdentity = "mpv";
        MediaRemoteSyncConfig mr;
        mr.targetBundleID = "mpv";
        return std::make_unique<FusedSync>(
            FusedSyncServices{clock, runner, apps, consent, paths, launcher, windows, screens}, tv,
            mr);
    };
    Controller c(tp.platform(), srt);
    // How far the position the controller notes leads the sound mpv plays
    // (its audio-pts), for the figures: the keying's own error.
    test::MpvClock mpvClock;
    const bool heardClock = mpvClock.connect(dir.file("ipc"), 5);
    std::vector<double> leads;
    const auto noteLead = [&] {
        const double before = clock.uptime();
        const std::optional<double> sound = mpvClock.audioPts();
        const double after = clock.uptime();
        const std::optional<double> position = c.sync->snapshot().position;
        const double read = clock.uptime();
        if (sound && position && after - before < 0.01)
            leads.push_back(*position - (read - after) - (*sound + (after - before) / 2));
    };
    // Each tick fires when the real clock reaches its time, and sees the real
    // time: on a loaded machine a tick comes late, and the controller's notes
    // of where playback stands must say when they were taken, as in the program.
    const auto tickFor = [&](double seconds, auto done) {
        const double end = clock.uptime() + seconds;
        while (!done() && clock.uptime() < end) {
            const double due = tp.clock.now + 0.05;
            while (clock.uptime() < due)
                std::this_thread::sleep_for(1ms);
            tp.clock.now = clock.uptime();
            tp.app.advance(0);
            if (heardClock && c.audioSync)
                noteLead();
        }
    };
    tickFor(10, [&] { return c.sync->snapshot().playing; });
    ASSERT_TRUE(c.sync->snapshot().playing) << "the poller does not see mpv playing";

    c.handleKey(KeyEvent{keycode::Unknown, 0, std::string("s")});
    ASSERT_TRUE(c.audioSync);
    bool sawPlayerStream = false;
    std::string listeningLine;
    tickFor(125, [&] {
        if (c.audioSync) {
            const AudioSyncProgress p = c.audioSync->progress();
            sawPlayerStream = sawPlayerStream || p.playerStream;
            if (p.heardSeconds > 5)
                listeningLine = c.statusLabel->text();
        }
        return !c.audioSync;
    });
    // The q-th share of `v`'s values, in order; 0 for none.
    const auto share = [](std::vector<double> v, double q) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
    };
    // A lead that changed while listening would read as another rate.
    const auto third = static_cast<std::ptrdiff_t>(leads.size() / 3);
    const double drift = share({leads.end() - third, leads.end()}, 0.5) -
                         share({leads.begin(), leads.begin() + third}, 0.5);
    std::printf("[ figures  ] %s; then: %s; the noted position ahead of mpv's sound by "
                "%.3f / %.3f / %.3f s (10th / 50th / 90th percentile), %+.3f s more in the last "
                "third than in the first\n",
                listeningLine.c_str(), c.statusLabel->text().c_str(), share(leads, 0.1),
                share(leads, 0.5), share(leads, 0.9), drift);
    EXPECT_TRUE(sawPlayerStream) << "mpv's own sink input was not found by its process id";
    EXPECT_EQ(listeningLine.rfind("Listening\u2026 ", 0), 0u) << listeningLine;
    ASSERT_FALSE(c.audioSync) << "still listening after 125 s";
    EXPECT_EQ(c.statusLabel->text().rfind("\u2713 Synced to audio: offset -12.", 0), 0u)
        << c.statusLabel->text();
    EXPECT_DOUBLE_EQ(c.scale, rate);
    // Every line of the file now shows within 100 ms of its speech.
    for (std::size_t i = 0; i < cues.size(); ++i)
        EXPECT_NEAR((cues[i].start - c.offset) / c.scale, st->cues[i].start, 0.1) << "line " << i;
    EXPECT_NE(test::readFile(srt + ".sync.json").find("\"scale\":1.04"), std::string::npos);
    unsetenv("PULSE_SERVER");
}
