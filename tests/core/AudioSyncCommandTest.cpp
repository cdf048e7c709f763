// The "s" key and the menu's "Sync to Audio": what the status line shows while
// listening, the answer applied and saved like a calibration, refusals, and
// cancelling by "s" or Escape without quitting.

#include "audiosync/SpeechTrack.h"
#include "core/Controller.h"
#include "platform/AudioCapture.h"
#include "subtitles/TempDir.h"
#include "support/Fakes.h"
#include "support/SyntheticSpeech.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace caplumina {
namespace {

using namespace std::chrono_literals;
using test::TestPlatform;

// Plays a 1 kHz tone wherever someone speaks, as from playback position
// `from` at uptime `startUptime`, but only as far as the test's clock allows.
class PacedCapture final : public AudioCapture {
public:
    std::vector<SpeechInterval> speech;
    double from = 0, startUptime = 0;
    double seconds = 1e9; // then the player's stream ends

    CaptureEnd run(CaptureSink& sink) override {
        sink.connected(true);
        constexpr std::size_t kChunk = 800; // 50 ms
        std::vector<float> chunk(kChunk);
        for (std::size_t start = 0;; start += kChunk) {
            const double t0 = static_cast<double>(start) / SpeechDetector::kSampleRate;
            if (t0 >= seconds) {
                std::lock_guard lock(m_);
                ended_ = true;
                cv_.notify_all();
                return {};
            }
            {
                std::unique_lock lock(m_);
                cv_.wait(lock, [&] { return stopped_ || startUptime + t0 + 0.1 <= allowed_; });
                if (stopped_)
                    return {};
            }
            for (std::size_t i = 0; i < kChunk; ++i) {
                const double t = t0 + static_cast<double>(i) / SpeechDetector::kSampleRate;
                chunk[i] = test::toneAt(speech, from + t, t);
            }
            sink.audio(chunk.data(), kChunk, startUptime + t0);
            std::lock_guard lock(m_);
            delivered_ = startUptime + t0 + 0.05;
            cv_.notify_all();
        }
    }
    void stop() override {
        std::lock_guard lock(m_);
        stopped_ = true;
        cv_.notify_all();
    }
    /// Lets it play up to uptime `u` and waits until it has.
    void playUntil(double u) {
        std::unique_lock lock(m_);
        allowed_ = u;
        cv_.notify_all();
        cv_.wait_for(lock, 20s, [&] { return stopped_ || ended_ || delivered_ + 0.1 >= u - 0.05; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool stopped_ = false, ended_ = false;
    double allowed_ = 0, delivered_ = 0;
};

class FakeListening final : public AudioListening {
public:
    std::unique_ptr<AudioCapture> openCapture() override {
        auto c = std::make_unique<PacedCapture>();
        c->speech = speech;
        c->from = from;
        c->startUptime = startUptime;
        c->seconds = seconds;
        last = c.get();
        return c;
    }
    std::unique_ptr<SpeechDetector> makeDetector() override {
        return std::make_unique<test::EnergyDetector>();
    }
    std::vector<SpeechInterval> speech;
    double from = 0, startUptime = 0, seconds = 1e9;
    PacedCapture* last = nullptr;
};

KeyEvent key(const char* text) {
    return KeyEvent{keycode::Unknown, 0, std::string(text)};
}
const KeyEvent kEscape{keycode::Escape, 0, std::string("\x1b")};

class AudioSyncCommand : public ::testing::Test {
protected:
    AudioSyncCommand() {
        tp.platform().audio = &listening;
        listening.speech = speech;
        listening.from = 300;
        listening.startUptime = tp.clock.now;
        path = dir.write("show.srt", test::srtOf(test::cuesFor(speech, 24.0 / 25, 6.66)));
        c.loadSubtitle(path);
        const double start = tp.clock.now;
        tp.source->onSnapshot = [this, start] {
            if (playing)
                tp.source->snap = SyncSnapshot{300 + (tp.clock.now - start), true, "Show", ""};
        };
    }
    std::string status() const { return c.statusLabel->text(); }
    // Ticks for `seconds`, letting the capture keep up with the clock.
    void play(double seconds) {
        for (double t = 0; t < seconds; t += 0.05) {
            tp.app.advance(0.05);
            if (listening.last && c.audioSync)
                listening.last->playUntil(tp.clock.now);
        }
    }

    std::vector<SpeechInterval> speech = test::randomSpeech(31, 900);
    bool playing = true;
    FakeListening listening;
    test::TempDir dir;
    std::string path;
    TestPlatform tp;
    Controller c{tp.platform(), std::nullopt};
};

TEST_F(AudioSyncCommand, ListensThenAppliesAndSavesTheAnswer) {
    play(0.1);
    ASSERT_TRUE(c.handleKey(key("s")));
    EXPECT_EQ(status(),
              "Listening\u2026 0 s \u25b1\u25b1\u25b1\u25b1\u25b1\u25b1\u25b1\u25b1\u25b1\u25b1");
    play(9.3);
    EXPECT_EQ(status(),
              "Listening\u2026 9 s \u25b0\u25b1\u25b1\u25b1\u25b1\u25b1\u25b1\u25b1\u25b1\u25b1");
    // A clear answer is applied at once; listening goes on until the drift
    // tells 0.9590 apart, which takes 80 s heard.
    std::string refining;
    for (int i = 0; i < 2000 && c.audioSync; ++i) {
        play(0.5);
        if (refining.empty() && status().find(" \u00b7 refining\u2026 ") != std::string::npos) {
            refining = status();
            EXPECT_DOUBLE_EQ(c.scale, 0.96) << refining;
            EXPECT_NEAR(c.offset, 6.66, 0.02) << refining;
        }
    }
    EXPECT_EQ(refining.rfind("\u2713 Synced to audio: offset +6.6", 0), 0u) << refining;
    ASSERT_FALSE(c.audioSync);
    EXPECT_EQ(status(), "\u2713 Synced to audio: offset +6.66 s, rate 0.9600");
    EXPECT_DOUBLE_EQ(c.scale, 0.96);
    EXPECT_NEAR(c.offset, 6.66, 0.02);
    EXPECT_NE(test::readFile(path + ".sync.json").find("\"scale\":0.96"), std::string::npos);
    EXPECT_EQ(tp.app.terminations, 0);
}

// The player's stream ends after 30 s: too short a listening to rule out the
// neighbouring preset, which the answer names with what it may cost.
TEST_F(AudioSyncCommand, AnAnswerANeighbourFitsAsWellSaysSo) {
    listening.seconds = 30;
    play(0.1);
    ASSERT_TRUE(c.handleKey(key("s")));
    // Once the stream ends the listening thread still aligns what it heard.
    for (int i = 0; i < 6000 && c.audioSync; ++i) {
        play(0.5);
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_FALSE(c.audioSync);
    EXPECT_EQ(status().rfind("\u2713 Synced to audio: offset +6.6", 0), 0u) << status();
    EXPECT_NE(status().find(" (or 0.9590: up to 0.0"), std::string::npos) << status();
    EXPECT_NE(status().find(" s apart where it listened)"), std::string::npos) << status();
}

TEST_F(AudioSyncCommand, SAgainOrEscapeCancelsWithoutQuitting) {
    play(0.1);
    c.menuSyncToAudio();
    play(1);
    ASSERT_TRUE(c.audioSync);
    c.handleKey(key("s"));
    EXPECT_FALSE(c.audioSync);
    EXPECT_EQ(status(), "Sync to audio cancelled");

    c.handleKey(key("s"));
    ASSERT_TRUE(c.audioSync);
    c.handleKey(kEscape);
    EXPECT_FALSE(c.audioSync);
    EXPECT_EQ(status(), "Sync to audio cancelled");
    EXPECT_EQ(tp.app.terminations, 0);
    EXPECT_EQ(c.offset, 0);
    for (int i = 0; i < 100 && c.retiredAudioSync; ++i) {
        std::this_thread::sleep_for(5ms);
        play(0.05);
    }
    EXPECT_FALSE(c.retiredAudioSync); // the tick let go of the finished thread

    c.handleKey(kEscape); // nothing to cancel: Escape quits as always
    EXPECT_EQ(tp.app.terminations, 1);
}

// "s" again while refining stops the listening; the answer applied stays,
// its neighbour named.
TEST_F(AudioSyncCommand, CancellingWhileRefiningKeepsTheAnswer) {
    play(0.1);
    c.handleKey(key("s"));
    for (int i = 0; i < 400 && status().find("refining") == std::string::npos; ++i)
        play(0.5);
    ASSERT_NE(status().find(" \u00b7 refining\u2026 "), std::string::npos) << status();
    c.handleKey(key("s"));
    EXPECT_FALSE(c.audioSync);
    EXPECT_EQ(status().rfind("\u2713 Synced to audio: offset +6.6", 0), 0u) << status();
    EXPECT_NE(status().find(", rate 0.9600 (or 0.9590: up to 0.0"), std::string::npos) << status();
    EXPECT_DOUBLE_EQ(c.scale, 0.96);
    EXPECT_NE(test::readFile(path + ".sync.json").find("\"scale\":0.96"), std::string::npos);
}

// Timing set by hand while refining (a step of the offset) is the viewer's:
// listening stops and does not overwrite it.
TEST_F(AudioSyncCommand, TimingSetByHandWhileRefiningStopsTheListening) {
    play(0.1);
    c.handleKey(key("s"));
    for (int i = 0; i < 400 && status().find("refining") == std::string::npos; ++i)
        play(0.5);
    ASSERT_NE(status().find(" \u00b7 refining\u2026 "), std::string::npos) << status();
    const double applied = c.offset;
    c.bumpOffset(0.1);
    play(0.5);
    EXPECT_FALSE(c.audioSync);
    for (int i = 0; i < 2000 && c.retiredAudioSync; ++i) {
        std::this_thread::sleep_for(5ms);
        play(0.05);
    }
    EXPECT_FALSE(c.retiredAudioSync) << "the listening thread did not end";
    EXPECT_DOUBLE_EQ(c.offset, applied + 0.1);
    EXPECT_DOUBLE_EQ(c.scale, 0.96);
}

// The player pauses for good (at the end of the video, say): once nothing
// more is heard for 15 s, listening settles on what it heard.
TEST_F(AudioSyncCommand, ALongPauseEndsTheListeningWithWhatWasHeard) {
    struct Case {
        double playFor;
        std::string expected; // the start of the status line
    };
    const Case cases[] = {
        {40, "\u2713 Synced to audio: offset +6.6"},
        {5, "\u2717 Not synced: too little heard while playing \u2014 keep the video playing "
            "and try again"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.playFor);
        playing = true;
        play(0.1);
        c.handleKey(key("s"));
        play(k.playFor);
        ASSERT_TRUE(c.audioSync);
        playing = false;
        tp.source->snap = SyncSnapshot{tp.source->snap.position, false, "Show", ""};
        play(14);
        EXPECT_TRUE(c.audioSync) << "a pause of 14 s is not yet long";
        // The listening thread then aligns what it heard: a while under a sanitizer.
        for (int i = 0; i < 6000 && c.audioSync; ++i) {
            play(0.1);
            std::this_thread::sleep_for(5ms);
        }
        ASSERT_FALSE(c.audioSync) << status();
        EXPECT_EQ(status().rfind(k.expected, 0), 0u) << status();
    }
}

TEST_F(AudioSyncCommand, ThePlayerStoppingEndsTheListening) {
    play(0.1);
    c.handleKey(key("s"));
    play(3);
    playing = false;
    tp.source->snap = SyncSnapshot{std::nullopt, false, "", "Nothing is playing", true, false};
    play(0.1);
    EXPECT_FALSE(c.audioSync);
    EXPECT_EQ(status(), "\u2717 Listening stopped: the player stopped");
}

TEST_F(AudioSyncCommand, RefusesToStartWithoutWhatItNeeds) {
    playing = false;
    tp.source->snap = SyncSnapshot{120.0, false, "Show", ""};
    c.syncToAudio();
    EXPECT_EQ(status(), "Play the video first, then press s");

    c.cues.clear();
    c.syncToAudio();
    EXPECT_EQ(status(), "Open a subtitle file first, then press s");

    tp.platform().audio = nullptr;
    c.syncToAudio();
    EXPECT_EQ(status(), "Listening is not available on this system");
    EXPECT_FALSE(c.audioSync);
}

} // namespace
} // namespace caplumina
