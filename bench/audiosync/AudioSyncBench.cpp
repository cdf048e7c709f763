// Sync to audio, measured: generated videos (espeak-ng speech at the cue times
// of a subtitle file, clean or over music or noise at 10 and 0 dB) play
// through a private PulseAudio server with mpv, one mpv per soundtrack, all at
// once. Each is heard by the program's own listening (PulseAudio capture of
// mpv's sink input, the gated WebRTC detector), keyed to mpv's own clock over
// its IPC: by default its audio-pts, where the sound being heard is; with
// --clock time-pos the shown frame's position, which at 10 fps steps by 0.1 s
// and so lags or leads the sound by up to 50 ms, by a share that the phase
// between the readings and the frames sets (figures on standard error). What
// was heard after 30 s and 90 s is then aligned to the file shifted by
// −30…+30 s and scaled by each frame-rate preset, and to the file of another
// episode; music alone and silence must be refused.
//
// Usage: audiosync_bench [--seconds 90] [--clock audio-pts|time-pos]   (prints a Markdown table)

#include "AudioHarness.h"
#include "SpeechAudio.h"
#include "audiosync/AudioSyncJob.h"
#include "audiosync/CueSpeech.h"
#include "core/Controller.h"
#include "platform/linux/PulseAudioCapture.h"
#include "platform/linux/WebRtcSpeechDetector.h"
#include "platform/posix/SystemClock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

using namespace caplumina;
using namespace std::chrono_literals;

namespace {

struct Condition {
    const char* name;
    test::Background background;
    double snrDb;
    bool speech; // false: music alone or silence, whose every result is wrong
    unsigned seed;
};

// The capture's times: for each piece of sound, when it says the piece
// played and how many samples came before it.
struct CaptureTimes {
    std::mutex mutex;
    std::vector<double> playedAt, samplesBefore;
};

struct Heard {
    SpeechTrack at30, atEnd;
    bool playerStream = false;
    std::string error;
    std::vector<double> replyTimes;        // of mpv's IPC, each reading of its clock
    std::vector<double> readAt;            // uptime of each pair of readings below
    std::vector<double> frameLeads;        // of time-pos over audio-pts
    std::vector<double> soundAt, soundPos; // audio-pts read at these uptimes
    std::shared_ptr<CaptureTimes> captured = std::make_shared<CaptureTimes>();
};

// Passes the sound on as it comes, noting its times.
class TimedCapture final : public AudioCapture {
public:
    TimedCapture(std::unique_ptr<AudioCapture> inner, std::shared_ptr<CaptureTimes> times)
        : inner_(std::move(inner)), times_(std::move(times)) {}
    CaptureEnd run(CaptureSink& sink) override {
        Relay relay(sink, *times_);
        return inner_->run(relay);
    }
    void stop() override { inner_->stop(); }

private:
    struct Relay final : CaptureSink {
        Relay(CaptureSink& s, CaptureTimes& t) : sink(s), times(t) {}
        void connected(bool playerStream) override { sink.connected(playerStream); }
        void audio(const float* samples, std::size_t count, double playedAt) override {
            {
                std::lock_guard lock(times.mutex);
                times.playedAt.push_back(playedAt);
                times.samplesBefore.push_back(samples_);
            }
            samples_ += static_cast<double>(count);
            sink.audio(samples, count, playedAt);
        }
        CaptureSink& sink;
        CaptureTimes& times;
        double samples_ = 0;
    };
    std::unique_ptr<AudioCapture> inner_;
    std::shared_ptr<CaptureTimes> times_;
};

// Plays `samples` in mpv on `server` and listens for `seconds` of playing.
Heard listen(const std::vector<float>& samples, const std::string& server, const std::string& dir,
             const std::string& name, double seconds, bool byFrame) {
    Heard h;
    const std::string wav = dir + "/" + name + ".wav", video = dir + "/" + name + ".mkv";
    if (!test::writeWav(wav, samples) || !test::makeVideo(wav, video)) {
        h.error = "could not make the video";
        return h;
    }
    test::SpawnedProcess mpv;
    const std::string ipc = dir + "/" + name + ".ipc";
    if (!test::startMpv(mpv, video, 10, server, ipc, false, dir + "/" + name + ".mpv.log")) {
        h.error = "mpv did not start";
        return h;
    }
    test::MpvClock mpvClock;
    if (!mpvClock.connect(ipc, 15)) {
        h.error = "mpv's IPC did not come up";
        return h;
    }
    SystemClock clock;
    const int pid = mpv.pid();
    auto capture = std::make_unique<TimedCapture>(
        std::make_unique<PulseAudioCapture>(
            clock, [pid]() -> std::optional<int> { return pid; }, server),
        h.captured);
    AlignmentOptions never;
    AudioSyncLimits limits;
    limits.firstTry = limits.maxSeconds = 1e9; // only collects; the bench aligns
    AudioSyncJob job(std::move(capture), std::make_unique<WebRtcSpeechDetector>(), {{0, 1}}, never,
                     limits);
    job.start();
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds + 60);
    while (std::chrono::steady_clock::now() < until) {
        const double before = clock.uptime();
        const std::optional<double> frame = mpvClock.timePos();
        const double between = clock.uptime();
        const std::optional<double> sound = mpvClock.audioPts();
        const double after = clock.uptime();
        if (byFrame)
            job.notePlayback((before + between) / 2, frame, frame.has_value());
        else
            job.notePlayback((between + after) / 2, sound, sound.has_value());
        h.replyTimes.push_back(byFrame ? between - before : after - between);
        if (sound && after - between < 0.005) {
            h.soundAt.push_back((between + after) / 2);
            h.soundPos.push_back(*sound);
        }
        if (frame && sound && after - before < 0.02) {
            h.readAt.push_back(between);
            h.frameLeads.push_back(*frame - *sound + (after - before) / 2);
        }
        const AudioSyncProgress p = job.progress();
        h.playerStream = p.playerStream;
        if (p.state == AudioSyncProgress::State::Failed) {
            h.error = p.failure;
            break;
        }
        if (h.at30.empty() && p.heardSeconds >= 30)
            h.at30 = job.heard();
        if (p.heardSeconds >= seconds) {
            h.atEnd = job.heard();
            break;
        }
        std::this_thread::sleep_for(50ms);
    }
    if (h.atEnd.empty() && h.error.empty())
        h.error = "heard too little";
    h.at30.resize(std::min<std::size_t>(h.at30.size(), 3000));
    return h;
}

struct Tally {
    long cues = 0, in50 = 0, in100 = 0, in400 = 0;
    int cases = 0, applied = 0, wrong = 0;
    int rightPreset = 0; // applied answers at the file's own preset, not a neighbour
    int undecided = 0;   // applied answers that a neighbouring preset fits as well
    int unwarned = 0;    // applied answers at another preset that name no other as fitting
    std::vector<double> signedErrors;
};

// Aligns `heard` to the file made from `truth` by subtitle = video × rate + shift.
// `early`: the listening goes on, so only a sure answer is applied (as the
// program does before its time is up).
void evaluate(const SpeechTrack& heard, const std::vector<Cue>& truth,
              const std::vector<Cue>& fileCues, double rate, double shift, bool sameEpisode,
              bool early, Tally& t) {
    std::vector<Cue> file = fileCues;
    for (Cue& c : file) {
        c.start = c.start * rate + shift;
        c.end = c.end * rate + shift;
    }
    AlignmentOptions o;
    for (const auto& [r, label] : frameRatePresets())
        o.rates.push_back(r);
    Alignment a = alignSpeech(heard, speechIntervals(file), o);
    if (early && !AudioSyncLimits{}.sure(a))
        a.refusal = AlignmentRefusal::NoMatch; // not yet: keeps listening
    ++t.cases;
    if (!sameEpisode) {
        t.wrong += a.ok() ? 1 : 0;
        t.applied += a.ok() ? 1 : 0;
        return;
    }
    // Without an answer the file stays as it was (rate 1, offset 0).
    const double useRate = a.ok() ? a.rate : 1.0, useOffset = a.ok() ? a.offset : 0.0;
    long within400 = 0;
    for (std::size_t i = 0; i < file.size(); ++i) {
        const double shownAt = (file[i].start - useOffset) / useRate;
        const double err = shownAt - truth[i].start;
        ++t.cues;
        t.in50 += std::fabs(err) <= 0.05;
        t.in100 += std::fabs(err) <= 0.1;
        t.in400 += std::fabs(err) <= 0.4;
        within400 += std::fabs(err) <= 0.4;
        if (a.ok())
            t.signedErrors.push_back(err);
    }
    if (a.ok()) {
        ++t.applied;
        t.rightPreset += a.rate == rate ? 1 : 0;
        t.undecided += a.fittingNeighbour != 0 ? 1 : 0;
        t.unwarned += a.rate != rate && a.fittingNeighbour == 0 ? 1 : 0;
        if (within400 * 2 < static_cast<long>(file.size()))
            ++t.wrong;
    }
}

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The slope of the least-squares line through (x, y).
double slope(const std::vector<double>& x, const std::vector<double>& y) {
    if (x.size() < 2)
        return 0;
    const double n = static_cast<double>(x.size());
    double mx = 0, my = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        mx += x[i] / n;
        my += y[i] / n;
    }
    double sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sxx += (x[i] - mx) * (x[i] - mx);
        sxy += (x[i] - mx) * (y[i] - my);
    }
    return sxx > 0 ? sxy / sxx : 0;
}

// How far the time the capture gave each piece of sound put it from where
// mpv's audio-pts says that sound played, against the count of samples
// before it (the sound's own clock), centred: (uptime, error) pairs.
std::pair<std::vector<double>, std::vector<double>> keyingErrors(const Heard& h) {
    std::vector<double> at, error;
    std::lock_guard lock(h.captured->mutex);
    const CaptureTimes& c = *h.captured;
    for (std::size_t k = 0; k < c.playedAt.size(); ++k) {
        const double t = c.playedAt[k];
        const auto next = std::upper_bound(h.soundAt.begin(), h.soundAt.end(), t);
        if (next == h.soundAt.begin() || next == h.soundAt.end())
            continue;
        const auto i = static_cast<std::size_t>(next - h.soundAt.begin());
        const double f = (t - h.soundAt[i - 1]) / (h.soundAt[i] - h.soundAt[i - 1]);
        const double pos = h.soundPos[i - 1] + f * (h.soundPos[i] - h.soundPos[i - 1]);
        at.push_back(t);
        error.push_back(pos - c.samplesBefore[k] / test::kAudioRate);
    }
    std::vector<double> sorted = error;
    std::sort(sorted.begin(), sorted.end());
    const double centre = sorted.empty() ? 0 : sorted[sorted.size() / 2];
    for (double& e : error)
        e -= centre;
    return {at, error};
}

// The q-th share of `v`'s values, in order; 0 for none.
double share(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
}

} // namespace

int main(int argc, char** argv) {
    double seconds = 90;
    bool byFrame = false;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::atof(argv[i + 1]);
        if (std::strcmp(argv[i], "--clock") == 0)
            byFrame = std::strcmp(argv[i + 1], "time-pos") == 0;
    }

    if (auto m = test::missingProgram({"/usr/bin/mpv", "/usr/bin/ffmpeg", "/usr/bin/espeak-ng",
                                       "/usr/bin/sox", "/usr/bin/pulseaudio"})) {
        std::fprintf(stderr, "not installed: %s\n", m->c_str());
        return 1;
    }
    test::PrivatePulseServer server;
    if (!server.start()) {
        std::fprintf(stderr, "%s\n", server.error().c_str());
        return 1;
    }
    const std::string dir = server.dir();
    const double length = seconds + 40;

    const Condition conditions[] = {
        {"clean speech", test::Background::None, 0, true, 11},
        {"music, 10 dB SNR", test::Background::Music, 10, true, 12},
        {"music, 0 dB SNR", test::Background::Music, 0, true, 13},
        {"noise, 10 dB SNR", test::Background::Noise, 10, true, 14},
        {"noise, 0 dB SNR", test::Background::Noise, 0, true, 15},
        {"music only", test::Background::Music, 0, false, 16},
        {"silence", test::Background::None, 0, false, 17},
    };
    const std::optional<test::Soundtrack> other =
        test::makeSoundtrack(99, length, test::Background::None, 0);
    if (!other) {
        std::fprintf(stderr, "espeak-ng or sox failed\n");
        return 1;
    }
    struct Run {
        const Condition* c;
        test::Soundtrack st;
        Heard heard;
    };
    std::vector<Run> runs;
    for (const Condition& c : conditions) {
        std::optional<test::Soundtrack> st =
            test::makeSoundtrack(c.seed, length, c.background, c.snrDb);
        if (!st) {
            std::fprintf(stderr, "espeak-ng or sox failed\n");
            return 1;
        }
        if (!c.speech) { // the same cues, but nothing spoken
            const std::size_t n = st->samples.size();
            st->samples = c.background == test::Background::None
                              ? std::vector<float>(n, 0.0f)
                              : test::makeBackground(c.background, n, c.seed);
            for (float& x : st->samples)
                x *= 0.25f;
        }
        runs.push_back({&c, std::move(*st), {}});
    }
    std::fprintf(stderr, "playing %zu videos for %.0f s each, all at once, keyed to %s...\n",
                 runs.size(), seconds, byFrame ? "time-pos" : "audio-pts");
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < runs.size(); ++i)
        threads.emplace_back([&, i] {
            runs[i].heard = listen(runs[i].st.samples, server.server(), dir,
                                   "v" + std::to_string(i), seconds, byFrame);
        });
    for (std::thread& t : threads)
        t.join();

    // How well mpv's clock keyed the sound: the time its IPC took to answer
    // (the uncertainty of each reading's time), and how far its time-pos (the
    // shown frame's) led its audio-pts (the sound's), and how that lead
    // changed over the listening: a change reads as drift, that is as a rate
    // (neighbouring presets drift apart by 1 ms per second).
    for (const Run& r : runs)
        std::fprintf(stderr,
                     "%s: mpv answered within %.1f / %.1f / %.1f ms (50th / 90th / 99th "
                     "percentile); time-pos ahead of audio-pts by %+.1f / %+.1f / %+.1f ms "
                     "(10th / 50th / 90th), changing by %+.3f ms a second\n",
                     r.c->name, 1e3 * share(r.heard.replyTimes, 0.5),
                     1e3 * share(r.heard.replyTimes, 0.9), 1e3 * share(r.heard.replyTimes, 0.99),
                     1e3 * share(r.heard.frameLeads, 0.1), 1e3 * share(r.heard.frameLeads, 0.5),
                     1e3 * share(r.heard.frameLeads, 0.9),
                     1e3 * slope(r.heard.readAt, r.heard.frameLeads));
    // How well the capture's times keyed the sound: a change over the
    // listening reads as drift too.
    for (const Run& r : runs) {
        // Against the sound's own clock alone: the time each piece played less
        // the samples' time before it, which holds still while none are lost.
        std::vector<double> ownClock;
        {
            std::lock_guard lock(r.heard.captured->mutex);
            const CaptureTimes& c = *r.heard.captured;
            for (std::size_t k = 0; k < c.playedAt.size(); ++k)
                ownClock.push_back(c.playedAt[k] - c.samplesBefore[k] / test::kAudioRate);
        }
        const double ownCentre = share(ownClock, 0.5);
        for (double& x : ownClock)
            x -= ownCentre;
        std::fprintf(stderr,
                     "%s: the capture's time of each piece less its samples' time: %+.1f / "
                     "%+.1f ms (1st / 99th percentile)\n",
                     r.c->name, 1e3 * share(ownClock, 0.01), 1e3 * share(ownClock, 0.99));
        const auto [at, error] = keyingErrors(r.heard);
        const auto third = static_cast<std::ptrdiff_t>(error.size() / 3);
        std::fprintf(stderr,
                     "%s: the capture's time of each piece of sound off mpv's audio-pts by "
                     "%+.1f / %+.1f / %+.1f ms (1st / 50th / 99th percentile, %zu pieces), "
                     "changing by %+.3f ms a second, %+.1f ms more in the last third than in "
                     "the first\n",
                     r.c->name, 1e3 * share(error, 0.01), 1e3 * share(error, 0.5),
                     1e3 * share(error, 0.99), error.size(), 1e3 * slope(at, error),
                     1e3 * (share({error.end() - third, error.end()}, 0.5) -
                            share({error.begin(), error.begin() + third}, 0.5)));
    }

    const double shifts[] = {-30, -17.3, -4.6, 0, 2.34, 11.8, 30};
    std::printf(
        "| soundtrack | heard | cases | applied | cues within 50 / 100 / 400 ms | wrong "
        "result applied | median error of applied | own preset (neighbour undecided) | other "
        "preset, no neighbour named |\n");
    std::printf("| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: |\n");
    for (const Run& r : runs) {
        if (!r.heard.error.empty()) {
            std::printf("| %s | – | – | – | %s | – | – | – | – |\n", r.c->name,
                        r.heard.error.c_str());
            continue;
        }
        for (const auto& [label, track] :
             {std::pair{"30 s", &r.heard.at30}, std::pair{"90 s", &r.heard.atEnd}}) {
            Tally same, another;
            const bool early = track == &r.heard.at30 && seconds > 30;
            for (double shift : shifts)
                for (const auto& [rate, name] : frameRatePresets()) {
                    evaluate(*track, r.st.cues, r.st.cues, rate, shift, r.c->speech, early, same);
                    if (r.c->speech)
                        evaluate(*track, r.st.cues, other->cues, rate, shift, false, early,
                                 another);
                }
            if (r.c->speech) {
                std::printf(
                    "| %s%s | %s | %d | %d | %.1f %% / %.1f %% / %.1f %% | %d | %+.3f s | "
                    "%d (%d) | %d |\n",
                    r.c->name, r.heard.playerStream ? "" : " (all output)", label, same.cases,
                    same.applied,
                    100.0 * static_cast<double>(same.in50) / static_cast<double>(same.cues),
                    100.0 * static_cast<double>(same.in100) / static_cast<double>(same.cues),
                    100.0 * static_cast<double>(same.in400) / static_cast<double>(same.cues),
                    same.wrong, median(same.signedErrors), same.rightPreset, same.undecided,
                    same.unwarned);
                std::printf("| %s, another episode's file | %s | %d | %d | – | %d | – | – | – |\n",
                            r.c->name, label, another.cases, another.applied, another.wrong);
            } else {
                std::printf("| %s | %s | %d | %d | – | %d | – | – | – |\n", r.c->name, label,
                            same.cases, same.applied, same.wrong);
            }
        }
    }
    return 0;
}
