// Sync to audio end to end: a private PulseAudio server with a null sink, mpv
// playing a generated video into it with its MPRIS plugin on a private bus,
// and the controller following mpv with the program's wiring. The subtitle
// file is shifted and timed for another frame rate; "s" must find both.
//
// AudioSyncEndToEnd hears speech under noise at 10 dB, where the neighbouring
// presets are told apart: its answer is determinate. AudioSyncUnderMusic
// hears it under music at 10 dB, where the detector's onsets drift with the
// music by about as much as 1.0417 and 1.0427 drift apart over 90 s: its
// answer may name either, and must then say that the other fits as well.

#include "AudioHarness.h"
#include "FollowingMpv.h"
#include "SpeechAudio.h"
#include "audiosync/AudioSyncJob.h"
#include "core/Controller.h"
#include "core/NumberText.h"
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
#include "subtitles/Sidecar.h"
#include "subtitles/TempDir.h"
#include "support/Fakes.h"
#include "support/SyntheticSpeech.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace caplumina;
using namespace std::chrono_literals;

namespace {

// The file: video time × 25/24 − 12.5 s.
constexpr double kRate = 25.0 / 24, kShift = -12.5;
constexpr double kNeighbourRate = 25.0 / 23.976;

// The seconds and the filled cells of a "Listening… N s ▰▰▱▱▱▱▱▱▱▱" line
// (no more after the bar); none for any other text.
std::optional<std::pair<long, int>> listeningLine(const std::string& text) {
    const std::string prefix = "Listening\u2026 ", filled = "\u25b0", empty = "\u25b1";
    if (text.rfind(prefix, 0) != 0)
        return std::nullopt;
    std::size_t at = prefix.size();
    const std::size_t digits = text.find_first_not_of("0123456789", at);
    if (digits == at || digits == std::string::npos || text.compare(digits, 3, " s ") != 0)
        return std::nullopt;
    const long seconds = std::stol(text.substr(at, digits - at));
    at = digits + 3;
    int full = 0, cells = 0;
    for (; at < text.size() && cells < 10; ++cells, at += filled.size()) {
        if (text.compare(at, filled.size(), filled) == 0 && full == cells)
            ++full;
        else if (text.compare(at, empty.size(), empty) != 0)
            return std::nullopt;
    }
    if (cells != 10 || at != text.size())
        return std::nullopt;
    return std::pair{seconds, full};
}

// The q-th share of `v`'s values, in order; 0 for none.
double share(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
}

// A generated show played by mpv into a private PulseAudio server, its
// subtitle file timed as kRate and kShift say, and the controller following
// mpv with the program's wiring (as in app/PlaybackSource).
class AudioSyncScene : public testing::Test {
protected:
    void TearDown() override {
        controller.reset();
        unsetenv("PULSE_SERVER");
    }

    // Makes the show, starts mpv and the controller, and waits until the
    // controller sees mpv playing. Skips when a program is missing.
    void play(test::Background background, double snrDb, unsigned seed) {
        if (auto m = test::missingProgram({"/usr/bin/mpv", "/usr/bin/ffmpeg", "/usr/bin/espeak-ng",
                                           "/usr/bin/sox", test::kMprisPlugin}))
            GTEST_SKIP() << "not installed: " << *m << " (scripts/setup-debian.sh installs it)";
        if (!server.start())
            GTEST_SKIP() << "no private PulseAudio server here: " << server.error();
        // The capture connects where PULSE_SERVER says, as on any desktop.
        setenv("PULSE_SERVER", server.server().c_str(), 1);

        show = test::makeSoundtrack(seed, 160, background, snrDb);
        ASSERT_TRUE(show) << "espeak-ng or sox failed";
        ASSERT_TRUE(test::writeWav(dir.file("show.wav"), show->samples));
        ASSERT_TRUE(test::makeVideo(dir.file("show.wav"), dir.file("Show.mkv")));
        fileCues = show->cues;
        for (Cue& c : fileCues) {
            c.start = c.start * kRate + kShift;
            c.end = c.end * kRate + kShift;
        }
        srt = dir.write("Show.srt", test::srtOf(fileCues));

        ASSERT_TRUE(test::startMpv(mpv, dir.file("Show.mkv"), 15, server.server(), dir.file("ipc"),
                                   true, dir.file("mpv.log")));
        const auto until = std::chrono::steady_clock::now() + 15s;
        while (!bus.choose("mpv", 1000).busName && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(50ms);
        ASSERT_TRUE(bus.choose("mpv", 1000).busName) << "mpv's MPRIS player is not on the bus";

        mpris::handIdentityToHelper("mpv");
        tp.clock.now = clock.uptime(); // the controller's clock runs with the real one
        tp.platform().audio = &listening;
        tp.platform().makeSync = [this]() -> std::unique_ptr<SyncSource> {
            return test::followingMpv(
                {clock, runner, apps, consent, paths, launcher, windows, screens});
        };
        controller = std::make_unique<Controller>(tp.platform(), srt);
        ASSERT_TRUE(mpvClock.connect(dir.file("ipc"), 5)) << "mpv's IPC did not come up";
        tickFor(10, [&] { return controller->sync->snapshot().playing; });
        ASSERT_TRUE(controller->sync->snapshot().playing) << "the poller does not see mpv playing";
    }

    // Each tick fires when the real clock reaches its time, and sees the real
    // time: on a loaded machine a tick comes late, and the controller's notes
    // of where playback stands must say when they were taken, as in the
    // program. Every status text shown while listening is kept in `shown`.
    void tickFor(double seconds, const std::function<bool()>& done) {
        const double end = clock.uptime() + seconds;
        while (!done() && clock.uptime() < end) {
            const double due = tp.clock.now + 0.05;
            while (clock.uptime() < due)
                std::this_thread::sleep_for(1ms);
            tp.clock.now = clock.uptime();
            tp.app.advance(0);
            if (controller->audioSync) {
                const AudioSyncProgress p = controller->audioSync->progress();
                sawPlayerStream = sawPlayerStream || p.playerStream;
                if (!heardFrom)
                    heardFrom = controller->sync->snapshot().position;
                if (shown.empty() || shown.back() != controller->statusLabel->text())
                    shown.push_back(controller->statusLabel->text());
                noteLead();
            }
        }
    }

    void press(const KeyEvent& key) { controller->handleKey(key); }

    // Listens until the job ends (at most 150 s, by when the video has
    // ended): the final status text.
    std::string listenToTheEnd() {
        heardFrom.reset();
        press(kS);
        EXPECT_TRUE(controller->audioSync);
        tickFor(150, [&] { return !controller->audioSync; });
        EXPECT_FALSE(controller->audioSync) << "still listening after 150 s";
        heardTo = controller->sync->snapshot().position.value_or(0);
        return controller->statusLabel->text();
    }

    // How far the position the controller notes leads the sound mpv plays
    // (its audio-pts): the keying's own error.
    void noteLead() {
        const double before = clock.uptime();
        const std::optional<double> sound = mpvClock.audioPts();
        const double after = clock.uptime();
        const std::optional<double> position = controller->sync->snapshot().position;
        const double read = clock.uptime();
        if (sound && position && after - before < 0.01)
            leads.push_back(*position - (read - after) - (*sound + (after - before) / 2));
    }

    // The heard texts, the result and the lead of the keying, for the record.
    void printFigures() const {
        std::string lastListening, refining = "not refining";
        for (const std::string& s : shown) {
            if (listeningLine(s))
                lastListening = s;
            if (refining == "not refining" && s.find(" \u00b7 refining\u2026 ") != s.npos)
                refining = s;
        }
        // A lead that changed while listening would read as another rate.
        const auto third = static_cast<std::ptrdiff_t>(leads.size() / 3);
        const double drift = share({leads.end() - third, leads.end()}, 0.5) -
                             share({leads.begin(), leads.begin() + third}, 0.5);
        std::printf("[ figures  ] %s; first applied: %s; then: %s; offset %+.3f s, rate %.6f; the "
                    "noted position "
                    "ahead of mpv's sound by %.3f / %.3f / %.3f s (10th / 50th / 90th "
                    "percentile), %+.3f s more in the last third than in the first; lines within "
                    "%.3f s of their speech, %.3f s where it listened (%.0f-%.0f s)\n",
                    lastListening.c_str(), refining.c_str(),
                    controller->statusLabel->text().c_str(), controller->offset, controller->scale,
                    share(leads, 0.1), share(leads, 0.5), share(leads, 0.9), drift,
                    worstLineError(), worstLineError(1e9), heardFrom.value_or(0), heardTo);
    }

    // Every "Listening…" line well formed, its seconds never going back, its
    // bar filled a cell per 9 s of the 90; the count of such lines.
    std::size_t expectListeningLines() const {
        std::size_t count = 0;
        long last = -1;
        for (const std::string& s : shown) {
            const auto line = listeningLine(s);
            if (!line)
                continue;
            ++count;
            const auto [seconds, full] = *line;
            EXPECT_GE(seconds, last) << s;
            last = seconds;
            EXPECT_GE(full, std::lround(static_cast<double>(seconds) / 9)) << s;
            EXPECT_LE(full, std::lround(static_cast<double>(seconds + 1) / 9)) << s;
        }
        return count;
    }

    // How far from its speech each line of the file now shows, at worst,
    // less `growth` for every second its speech lies outside what was heard.
    double worstLineError(double growth = 0) const {
        double worst = 0;
        for (std::size_t i = 0; i < fileCues.size(); ++i) {
            const double spoken = show->cues[i].start;
            const double away = std::max({0.0, heardFrom.value_or(0) - spoken, spoken - heardTo});
            const double error =
                std::fabs((fileCues[i].start - controller->offset) / controller->scale - spoken);
            worst = std::max(worst, error - growth * away);
        }
        return worst;
    }

    static inline const KeyEvent kS{keycode::Unknown, 0, std::string("s")};
    static inline const KeyEvent kEscape{keycode::Escape, 0, std::string("\x1b")};

    test::PrivatePulseServer server;
    test::TempDir dir;
    std::optional<test::Soundtrack> show;
    std::vector<Cue> fileCues;
    std::string srt;
    test::SpawnedProcess mpv;
    mpris::MprisBus bus;
    SystemClock clock;
    MprisScriptRunner runner{bus, "mpv"};
    MprisRunningApps apps{bus};
    LinuxAutomationConsent consent{bus};
    const LinuxAppPaths paths{CAPLUMINA_BUILD_APP_DIR "/caplumina"};
    PosixProcessLauncher launcher;
    X11Display noDisplay{":65000"}; // windowed: the poller's position counts
    X11WindowList windows{noDisplay};
    X11Screens screens{noDisplay};
    LinuxAudioListening listening{clock, apps, "mpv"};
    test::TestPlatform tp;
    test::MpvClock mpvClock;
    std::unique_ptr<Controller> controller;
    std::vector<std::string> shown;
    std::vector<double> leads;
    bool sawPlayerStream = false;
    std::optional<double> heardFrom; // the position at the first tick while listening
    double heardTo = 0;              // and at the end
};

using AudioSyncEndToEnd = AudioSyncScene;
using AudioSyncUnderMusic = AudioSyncScene;

TEST_F(AudioSyncEndToEnd, CancelsThenFindsTheRateAndOffsetUnderNoise) {
    ASSERT_NO_FATAL_FAILURE(play(test::Background::Noise, 10, 8));
    if (IsSkipped())
        return;
    Controller& c = *controller;
    const std::string sidecarPath = sidecar::pathFor(srt);

    // "s" again and Escape both stop the listening, whose capture then ends;
    // nothing changes, nothing is saved, and Escape does not quit.
    for (const KeyEvent& stop : {kS, kEscape}) {
        SCOPED_TRACE(stop.keyCode == keycode::Escape ? "Escape" : "s");
        press(kS);
        ASSERT_TRUE(c.audioSync);
        tickFor(15, [&] { return !c.audioSync || c.audioSync->progress().heardSeconds >= 2; });
        ASSERT_TRUE(c.audioSync) << c.statusLabel->text();
        ASSERT_GE(c.audioSync->progress().heardSeconds, 2) << c.statusLabel->text();
        EXPECT_TRUE(listeningLine(c.statusLabel->text())) << c.statusLabel->text();
        press(stop);
        EXPECT_FALSE(c.audioSync);
        EXPECT_EQ(c.statusLabel->text(), "Sync to audio cancelled");
        tickFor(5, [&] { return !c.retiredAudioSync; });
        EXPECT_FALSE(c.retiredAudioSync) << "the listening thread did not end";
        EXPECT_EQ(c.scale, 1.0);
        EXPECT_EQ(c.offset, 0.0);
        EXPECT_FALSE(std::filesystem::exists(sidecarPath));
        EXPECT_EQ(tp.app.terminations, 0);
    }

    shown.clear();
    const std::string result = listenToTheEnd();
    printFigures();
    EXPECT_TRUE(sawPlayerStream) << "mpv's own sink input was not found by its process id";
    EXPECT_GE(expectListeningLines(), 15u) << "a line a second from 0 s to the first try at 20 s";
    ASSERT_FALSE(shown.empty()) << "nothing shown while listening";
    EXPECT_EQ(listeningLine(shown.front()), (std::pair<long, int>{0, 0})) << shown.front();
    // The rate exactly, no neighbour left fitting; the offset as the keying
    // allows: the position noted leads the sound by up to a frame (10 fps).
    EXPECT_EQ(c.scale, kRate);
    EXPECT_NEAR(c.offset, kShift, 0.1);
    // Less that lead, as measured, the offset is the aligner's own.
    ASSERT_GE(leads.size(), 100u) << "mpv's clock was hardly read";
    EXPECT_NEAR(c.offset + share(leads, 0.5) * kRate, kShift, 0.03);
    EXPECT_EQ(result, "\u2713 Synced to audio: offset " + signedFixedText(c.offset, 2) +
                          " s, rate " + fixedText(kRate, 4));
    EXPECT_LE(worstLineError(), 0.1) << "every line shows within 100 ms of its speech";
    const std::optional<sidecar::Timing> saved = sidecar::readTiming(test::readFile(sidecarPath));
    ASSERT_TRUE(saved) << "no sidecar saved at " << sidecarPath;
    EXPECT_EQ(*saved, (sidecar::Timing{sidecar::roundTo(c.offset, 3), sidecar::roundTo(kRate, 6)}));
}

// Run by hand (ctest -L realtime): under this music the answer may take
// either neighbour, and then says that the other fits as well. With the
// neighbour, lines drift off by 1 ms for every second from where it listened,
// 0.09-0.10 s at the file's end.
TEST_F(AudioSyncUnderMusic, TakesThePresetOrNamesItAsFittingToo) {
    ASSERT_NO_FATAL_FAILURE(play(test::Background::Music, 10, 8));
    if (IsSkipped())
        return;
    const std::string result = listenToTheEnd();
    printFigures();
    Controller& c = *controller;
    ASSERT_TRUE(c.scale == kRate || c.scale == kNeighbourRate) << result;
    const std::string prefix = "\u2713 Synced to audio: offset " + signedFixedText(c.offset, 2) +
                               " s, rate " + fixedText(c.scale, 4);
    EXPECT_EQ(result.rfind(prefix, 0), 0u) << result;
    // The neighbour's rate is honest only with the warning that names this one.
    const std::string warning = " (or " + fixedText(kRate, 4) + ": up to ";
    if (c.scale != kRate) {
        EXPECT_EQ(result.compare(std::min(prefix.size(), result.size()), warning.size(), warning),
                  0)
            << "the neighbour's rate taken without saying so: " << result;
    }
    // Where it listened every line shows within 100 ms of its speech; a
    // neighbour's rate drifts from it by 1 ms a second away from there.
    const double growth = std::fabs(c.scale / kRate - 1);
    EXPECT_LE(worstLineError(growth), 0.1) << "lines within 100 ms, and 1 ms more a second away";
}

} // namespace
