// Sync to audio, measured: generated videos (espeak-ng speech at the cue times
// of a subtitle file, clean or over music or noise at 10 and 0 dB) play
// through a private PulseAudio server with mpv, one mpv per soundtrack, all at
// once. Each is heard by the program's own listening (PulseAudio capture of
// mpv's sink input, the gated WebRTC detector), keyed to mpv's own clock over
// its IPC: by default its audio-pts, where the sound being heard is; with
// --clock time-pos the shown frame's position, which at 10 fps steps by 0.1 s
// and so lags or leads the sound by up to 50 ms, by a share that the phase
// between the readings and the frames sets (figures on standard error).
//
// What was heard is then replayed through the program's decision (a try every
// 5 s on what had been heard by then) for files shifted by -55...+30 s (lines
// that would start before 0 s cut) and scaled by each frame-rate preset: the
// file as spoken, with sign and song lines nobody speaks, with the episode's
// first half only, and another episode's file; music alone and silence must
// be refused. Each row counts what was applied by 90 s heard and what it
// settled on, and how far the lines show from their speech, in the file and
// over a 24-minute episode timed alike (where a neighbouring preset's drift
// shows). Beside them, sessions run as the program runs them, the player
// pausing for good, quitting, or playing silence: each must end with an
// answer or a refusal.
//
// Usage: audiosync_bench [--seconds 180] [--threads 6] [--clock audio-pts|time-pos] [--keep DIR]
// (prints Markdown tables; --keep writes what each soundtrack's listening
// heard, N.heard, and its lines in video time, N.lines, into DIR)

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
    SpeechTrack atEnd;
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
        if (p.heardSeconds >= seconds) {
            h.atEnd = job.heard();
            break;
        }
        std::this_thread::sleep_for(50ms);
    }
    if (h.atEnd.empty() && h.error.empty())
        h.error = "heard too little";
    return h;
}

// One case's listening replayed through the program's own decision: a try
// every 5 s on what had been heard by then.
struct Outcome {
    std::optional<Alignment> at90; // the answer applied by 90 s heard, if any
    bool refiningAt90 = false;     // ... while a neighbouring preset still fits
    Alignment settled;
    double settledAt = 0; // seconds heard
};

AlignmentOptions presetOptions() {
    AlignmentOptions o;
    for (const auto& [r, label] : frameRatePresets())
        o.rates.push_back(r);
    return o;
}

Outcome replay(const SpeechTrack& heard, const std::vector<SpeechInterval>& cues) {
    const AudioSyncLimits limits;
    const AlignmentOptions options = presetOptions();
    AudioSyncDecision decision(limits);
    Outcome out;
    std::optional<Alignment> applied;
    for (double s = limits.firstTry;; s += limits.tryEvery) {
        const auto n =
            std::min(heard.size(), static_cast<std::size_t>(std::llround(s / kSpeechFrameSeconds)));
        const double heardSeconds = static_cast<double>(n) * kSpeechFrameSeconds;
        const bool last = n == heard.size();
        const AudioSyncDecision::Step step = decision.next(
            alignSpeech(SpeechTrack(heard.begin(), heard.begin() + static_cast<long>(n)), cues,
                        options),
            heardSeconds, last);
        if (step != AudioSyncDecision::Step::KeepListening && decision.answer().ok())
            applied = decision.answer();
        const bool settled = step == AudioSyncDecision::Step::Settled;
        if (heardSeconds <= limits.maxSeconds + 1e-6) {
            out.at90 = applied;
            out.refiningAt90 = applied && !settled;
        }
        if (settled) {
            out.settled = decision.answer();
            out.settledAt = heardSeconds;
            return out;
        }
    }
}

// The file a viewer has for a soundtrack, in video time: its lines as
// spoken; with sign and song lines that nobody speaks; only the lines of the
// episode's first half; or another episode's lines.
enum class FileKind { Whole, Signs, FirstHalf, Other };

std::vector<Cue> fileOf(FileKind kind, const test::Soundtrack& st, const test::Soundtrack& other,
                        double length) {
    std::vector<Cue> out;
    switch (kind) {
    case FileKind::Whole:
        return st.cues;
    case FileKind::Other:
        return other.cues;
    case FileKind::FirstHalf:
        for (const Cue& c : st.cues)
            if (c.end < length / 2)
                out.push_back(c);
        return out;
    case FileKind::Signs:
        // Every third line: a sign in the quiet before it when there is
        // room, else over its first second and a half; every seventh, a song.
        for (std::size_t i = 0; i < st.cues.size(); ++i) {
            const Cue& c = st.cues[i];
            if (i % 3 == 0) {
                const double quietFrom = i > 0 ? st.cues[i - 1].end : 0;
                if (c.start - quietFrom > 1.6)
                    out.push_back({c.start - 1.4, c.start - 0.2, "HARBOUR STREET"});
                else
                    out.push_back({c.start - 0.5, c.start + 1.5, "NO ENTRY"});
            }
            if (i % 7 == 3)
                out.push_back({c.start, c.end + 2, "\u266a Down by the water \u266a"});
            out.push_back(c);
        }
        std::sort(out.begin(), out.end(),
                  [](const Cue& a, const Cue& b) { return a.start < b.start; });
        return out;
    }
    return out;
}

struct Tally {
    int cases = 0, applied = 0, wrong = 0;
    int unwarned = 0;  // applied at another preset, the file's own not named as fitting
    int undecided = 0; // applied naming a neighbour that fits as well
    int refining = 0;  // applied, listening on to tell its neighbour apart
    long lines = 0, in50 = 0, in100 = 0, in400 = 0;
    long episodeLines = 0, episodeIn100 = 0;
    std::vector<double> settledAt;
};

// Applies `a` (none: the file stays as it is) to the file made from
// `videoCues` by subtitle = video × rate + shift, lines that would start
// before 0 s cut as a shifting editor does. Counts how far each line shows
// from where it belongs, and each line of a 24-minute episode timed so.
void count(const std::optional<Alignment>& a, const std::vector<Cue>& videoCues, double rate,
           double shift, bool sameEpisode, bool refining, Tally& t) {
    ++t.cases;
    if (!sameEpisode) {
        t.applied += a ? 1 : 0;
        t.wrong += a ? 1 : 0;
        return;
    }
    const double useRate = a ? a->rate : 1.0, useOffset = a ? a->offset : 0.0;
    long within400 = 0, lines = 0;
    for (const Cue& c : videoCues) {
        const double fileStart = c.start * rate + shift;
        if (fileStart < 0)
            continue;
        const double err = (fileStart - useOffset) / useRate - c.start;
        ++lines;
        t.in50 += std::fabs(err) <= 0.05;
        t.in100 += std::fabs(err) <= 0.1;
        within400 += std::fabs(err) <= 0.4;
    }
    t.lines += lines;
    t.in400 += within400;
    for (double p = 0; p < 24 * 60; p += 2) {
        ++t.episodeLines;
        t.episodeIn100 += std::fabs((p * rate + shift - useOffset) / useRate - p) <= 0.1;
    }
    if (!a)
        return;
    ++t.applied;
    t.refining += refining ? 1 : 0;
    t.undecided += a->fittingNeighbour != 0 ? 1 : 0;
    t.unwarned +=
        a->rate != rate && a->fittingNeighbour != rate && a->secondNeighbour != rate ? 1 : 0;
    if (within400 * 2 < lines)
        ++t.wrong;
}

std::vector<SpeechInterval> spokenIn(const std::vector<Cue>& videoCues, double rate, double shift) {
    std::vector<Cue> file;
    for (const Cue& c : videoCues)
        if (c.start * rate + shift >= 0)
            file.push_back({c.start * rate + shift, c.end * rate + shift, c.text});
    return speechIntervals(file);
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

// A listening as the program runs it, to its end: the program's limits,
// the file's cues, and the controller's rule that listening settles once
// nothing more is heard for `stallSeconds`. Something happens on the way:
// the player pauses for good or quits; or nothing does.
struct Session {
    const char* name;
    std::size_t run;   // whose soundtrack
    double startAt;    // where mpv starts playing
    FileKind kind;     // Whole or FirstHalf
    double pauseAfter; // seconds heard, then paused for good (0: never)
    double quitAfter;  // seconds heard, then mpv quits (0: never)
    std::string outcome = "did not run";
    double heard = 0, endedAfter = -1; // seconds from the event (or the start) to the end
    bool stuck = true;
};

const char* refusalName(AlignmentRefusal r) {
    switch (r) {
    case AlignmentRefusal::TooLittleHeard:
        return "too little heard";
    case AlignmentRefusal::NoSpeech:
        return "no speech";
    case AlignmentRefusal::NoClearSpeech:
        return "no clear speech";
    case AlignmentRefusal::NoCuesNearby:
        return "no lines near this point";
    case AlignmentRefusal::NoMatch:
        return "does not fit (another episode?)";
    case AlignmentRefusal::None:
        break;
    }
    return "";
}

void runSession(Session& s, const std::vector<float>& samples, const std::vector<Cue>& video,
                const std::string& server, const std::string& dir, double rate, double shift) {
    const std::string name =
        "s" + std::to_string(s.run) + "-" + std::to_string(s.kind == FileKind::Whole);
    const std::string wav = dir + "/" + name + std::to_string(s.startAt) + ".wav";
    const std::string mkv = wav + ".mkv", ipc = wav + ".ipc";
    if (!test::writeWav(wav, samples) || !test::makeVideo(wav, mkv)) {
        s.outcome = "could not make the video";
        return;
    }
    test::SpawnedProcess mpv;
    test::MpvClock mpvClock;
    if (!test::startMpv(mpv, mkv, s.startAt, server, ipc, false, wav + ".mpv.log") ||
        !mpvClock.connect(ipc, 15)) {
        s.outcome = "mpv did not start";
        return;
    }
    SystemClock clock;
    const int pid = mpv.pid();
    const AudioSyncLimits limits;
    AudioSyncJob job(std::make_unique<PulseAudioCapture>(
                         clock, [pid]() -> std::optional<int> { return pid; }, server),
                     std::make_unique<WebRtcSpeechDetector>(), spokenIn(video, rate, shift),
                     presetOptions(), limits);
    job.start();
    const double started = clock.uptime();
    double eventAt = -1, heard = 0, grewAt = started;
    bool paused = false;
    for (;;) {
        const double now = clock.uptime();
        const std::optional<double> sound =
            eventAt < 0 || paused ? mpvClock.audioPts() : std::nullopt;
        job.notePlayback(now, sound, sound && !paused);
        const AudioSyncProgress p = job.progress();
        if (p.heardSeconds > heard) {
            heard = p.heardSeconds;
            grewAt = now;
        } else if (now - grewAt >= limits.stallSeconds) {
            job.finish();
        }
        if (eventAt < 0 && s.pauseAfter > 0 && p.heardSeconds >= s.pauseAfter) {
            paused = mpvClock.setPaused(true);
            eventAt = now;
        }
        if (eventAt < 0 && s.quitAfter > 0 && p.heardSeconds >= s.quitAfter) {
            mpv.kill();
            eventAt = now;
        }
        if (p.finished()) {
            s.heard = p.heardSeconds;
            s.endedAfter = now - (eventAt >= 0 ? eventAt : started);
            const double allowed =
                eventAt >= 0 ? limits.stallSeconds + 15 : limits.refineSeconds * 1.2 + 30;
            s.stuck = s.endedAfter > allowed;
            char b[160];
            if (p.state == AudioSyncProgress::State::Synced)
                std::snprintf(b, sizeof b, "synced: rate %.4f, offset %+.2f s%s", p.alignment.rate,
                              p.alignment.offset,
                              p.alignment.fittingNeighbour != 0 ? ", neighbour named" : "");
            else if (p.state == AudioSyncProgress::State::Refused)
                std::snprintf(b, sizeof b, "refused: %s", refusalName(p.alignment.refusal));
            else
                std::snprintf(b, sizeof b, "failed: %s", p.failure.c_str());
            s.outcome = b;
            return;
        }
        if (now - started > 400) {
            s.heard = p.heardSeconds;
            s.outcome = "still listening after 400 s";
            return;
        }
        std::this_thread::sleep_for(50ms);
    }
}

void printSessions(const std::vector<Session>& sessions) {
    std::printf("\n| session | outcome | heard | ended, after the event | stuck |\n");
    std::printf("| --- | --- | ---: | ---: | --- |\n");
    for (const Session& s : sessions)
        std::printf("| %s | %s | %.0f s | %.1f s | %s |\n", s.name, s.outcome.c_str(), s.heard,
                    s.endedAfter, s.stuck ? "yes" : "no");
}

} // namespace

int main(int argc, char** argv) {
    double seconds = AudioSyncLimits{}.refineSeconds;
    int threadCount = 6;
    bool byFrame = false;
    std::string keep; // a folder for what each soundtrack's listening heard, and its lines
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::atof(argv[i + 1]);
        if (std::strcmp(argv[i], "--keep") == 0)
            keep = argv[i + 1];
        if (std::strcmp(argv[i], "--threads") == 0)
            threadCount = std::max(1, std::atoi(argv[i + 1]));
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
        {"music, 10 dB SNR, another voice and tune", test::Background::Music, 10, true, 18},
        {"music, 10 dB SNR, a third", test::Background::Music, 10, true, 19},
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
    // The sessions play beside them, each its own video, the file timed at
    // 0.959 and shifted by -40 s.
    std::vector<Session> sessions{
        {"paused for good after 30 s heard", 0, 10, FileKind::Whole, 30, 0},
        {"music at 10 dB, paused for good after 60 s heard", 1, 10, FileKind::Whole, 60, 0},
        {"first half only, heard past its lines, paused after 60 s heard", 0, length / 2 - 10,
         FileKind::FirstHalf, 60, 0},
        {"noise at 10 dB, the player quits after 40 s heard", 5, 10, FileKind::Whole, 0, 40},
        {"silence, played on", 8, 10, FileKind::Whole, 0, 0},
    };
    std::vector<std::thread> sessionThreads;
    for (Session& session : sessions)
        sessionThreads.emplace_back([&] {
            const Run& r = runs[session.run];
            runSession(session, r.st.samples, fileOf(session.kind, r.st, *other, length),
                       server.server(), dir, 23.976 / 25, -40);
        });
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

    if (!keep.empty())
        for (std::size_t i = 0; i < runs.size(); ++i) {
            std::FILE* f = std::fopen((keep + "/" + std::to_string(i) + ".heard").c_str(), "w");
            for (const SpeechFrame& x : runs[i].heard.atEnd)
                std::fprintf(f, "%.4f %d\n", x.position, x.speech ? 1 : 0);
            std::fclose(f);
            f = std::fopen((keep + "/" + std::to_string(i) + ".lines").c_str(), "w");
            for (const Cue& c : runs[i].st.cues)
                std::fprintf(f, "%.4f %.4f\n", c.start, c.end);
            std::fclose(f);
        }
    // Each soundtrack's listening, replayed for each file: shifted, scaled by
    // each frame-rate preset, in threads.
    const double shifts[] = {-55, -40, -17.3, -4.6, 2.34, 11.8, 30};
    const FileKind kinds[] = {FileKind::Whole, FileKind::Signs, FileKind::FirstHalf,
                              FileKind::Other};
    const char* const kindNames[] = {"", ", sign and song lines", ", first half only",
                                     ", another episode's file"};
    struct Row {
        const Run* run = nullptr;
        FileKind kind = FileKind::Whole;
        Tally at90, settled;
        std::mutex mutex;
    };
    std::vector<std::unique_ptr<Row>> rows;
    for (const Run& r : runs)
        for (FileKind k : kinds)
            if (r.heard.error.empty() && (r.c->speech || k == FileKind::Whole)) {
                rows.push_back(std::make_unique<Row>());
                rows.back()->run = &r;
                rows.back()->kind = k;
            }
    struct Job {
        Row* row;
        double rate, shift;
    };
    std::vector<Job> jobs;
    for (auto& row : rows)
        for (double shift : shifts)
            for (const auto& [rate, name] : frameRatePresets())
                jobs.push_back({row.get(), rate, shift});
    std::atomic<std::size_t> nextJob{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < threadCount; ++w)
        workers.emplace_back([&] {
            for (std::size_t j; (j = nextJob++) < jobs.size();) {
                const Job& job = jobs[j];
                Row& row = *job.row;
                const std::vector<Cue> video = fileOf(row.kind, row.run->st, *other, length);
                const Outcome o =
                    replay(row.run->heard.atEnd, spokenIn(video, job.rate, job.shift));
                const bool same = row.run->c->speech && row.kind != FileKind::Other;
                std::lock_guard lock(row.mutex);
                count(o.at90, video, job.rate, job.shift, same, o.refiningAt90, row.at90);
                count(o.settled.ok() ? std::optional(o.settled) : std::nullopt, video, job.rate,
                      job.shift, same, false, row.settled);
                row.settled.settledAt.push_back(o.settledAt);
            }
        });
    for (std::thread& t : workers)
        t.join();

    std::printf("| soundtrack, file | when | cases | applied (refining) | lines within 50 / 100 "
                "/ 400 ms | a 24-minute episode's lines within 100 ms | wrong result applied | "
                "neighbour named | other preset, own preset not named | heard when settled "
                "(median, most) |\n");
    std::printf("| --- | --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: |\n");
    for (const Run& r : runs)
        if (!r.heard.error.empty())
            std::printf("| %s | – | – | – | %s | – | – | – | – | – |\n", r.c->name,
                        r.heard.error.c_str());
    const auto pct = [](long n, long of) {
        return of > 0 ? 100.0 * static_cast<double>(n) / static_cast<double>(of) : 0.0;
    };
    for (const auto& row : rows) {
        const std::string name = std::string(row->run->c->name) +
                                 (row->run->heard.playerStream ? "" : " (all output)") +
                                 kindNames[static_cast<int>(row->kind)];
        for (const auto& [when, t] :
             {std::pair{"90 s", &row->at90}, std::pair{"settled", &row->settled}}) {
            const bool same = row->run->c->speech && row->kind != FileKind::Other;
            std::string settledAt = "–";
            if (t == &row->settled && !t->settledAt.empty()) {
                char b[64];
                std::snprintf(b, sizeof b, "%.0f s, %.0f s", median(t->settledAt),
                              *std::max_element(t->settledAt.begin(), t->settledAt.end()));
                settledAt = b;
            }
            if (same)
                std::printf("| %s | %s | %d | %d (%d) | %.1f %% / %.1f %% / %.1f %% | %.1f %% | "
                            "%d | %d | %d | %s |\n",
                            name.c_str(), when, t->cases, t->applied, t->refining,
                            pct(t->in50, t->lines), pct(t->in100, t->lines),
                            pct(t->in400, t->lines), pct(t->episodeIn100, t->episodeLines),
                            t->wrong, t->undecided, t->unwarned, settledAt.c_str());
            else
                std::printf("| %s | %s | %d | %d | – | – | %d | – | – | %s |\n", name.c_str(), when,
                            t->cases, t->applied, t->wrong, settledAt.c_str());
        }
    }
    std::fflush(stdout);
    for (std::thread& t : sessionThreads)
        t.join();
    printSessions(sessions);
    return 0;
}
