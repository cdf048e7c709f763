/*
 * Records what a player, or failing that the whole default output, sends to the speakers and
 * passes the samples with their capture time to a sink. run() blocks while it drives a PulseAudio
 * main loop through fixed steps: connect, find the player's stream by process id, find the monitor
 * source of its output, record. The callbacks only note answers in the Session, and run() waits
 * for them by iterating the loop. They are dispatched on run()'s own thread, so the Session needs
 * no lock; stop() shares just the stop flag and the mutex-guarded loop pointer.
 */
#include "platform/linux/PulseAudioCapture.h"

#include "platform/Clock.h"

#include <cstring>
#include <pulse/pulseaudio.h>
#include <string>

namespace caplumina {

namespace {
constexpr int kLoopTimeoutMs = 200; // how long one loop iteration may sleep
constexpr double kConnectSeconds = 5;
// Bounds the repeated search for the player's stream; after it the default output is recorded
// instead.
constexpr double kFindStreamSeconds = 4;
} // namespace

// Everything one run() owns, torn down in reverse when it ends.
struct PulseAudioCapture::Session {
    // Held by reference, as is the sink: both must outlive the run.
    const Clock& clock;
    CaptureSink& sink;
    pa_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;

    // Answers of the introspection calls.
    bool listed = false;
    std::optional<uint32_t> sinkInput; // the player's
    std::optional<uint32_t> sinkIndex; // where that sink input plays
    bool sinkKnown = false;
    // Still empty after the sink query means that no monitor was found, which ends the run.
    std::string monitorSource;
    std::string defaultSink;
    bool serverKnown = false;

    bool streamReady = false;
    bool streamEnded = false;
    std::optional<int> pid;

    Session(const Clock& c, CaptureSink& s) : clock(c), sink(s) {}
    // Callbacks are cleared before each disconnect so that the state changes it causes do not
    // reach a Session being destroyed. The stream goes before the context it belongs to. The loop
    // is not freed here: run() does that after this destructor, since the context still uses the
    // loop's API.
    ~Session() {
        if (stream) {
            pa_stream_set_state_callback(stream, nullptr, nullptr);
            pa_stream_set_read_callback(stream, nullptr, nullptr);
            pa_stream_disconnect(stream);
            pa_stream_unref(stream);
        }
        if (context) {
            pa_context_set_state_callback(context, nullptr, nullptr);
            pa_context_disconnect(context);
            pa_context_unref(context);
        }
    }

    // Called once per sink input and then once more with eol set, which also happens on an error.
    // So `listed` means the answer is complete, not that the player was found.
    static void onSinkInput(pa_context*, const pa_sink_input_info* info, int eol, void* self) {
        auto* s = static_cast<Session*>(self);
        if (eol) {
            s->listed = true;
            return;
        }
        const char* owner = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
        // The property is text, so the process id is compared as text. A stream that names no
        // process is passed over.
        if (!s->pid || !owner || std::to_string(*s->pid) != owner)
            return;
        // A player may hold several streams; one that plays beats a corked one.
        if (!s->sinkInput || !info->corked) {
            s->sinkInput = info->index;
            s->sinkIndex = info->sink;
        }
    }

    // A failed query also arrives with eol set, so the wait ends while monitorSource stays empty.
    static void onSink(pa_context*, const pa_sink_info* info, int eol, void* self) {
        auto* s = static_cast<Session*>(self);
        if (eol) {
            s->sinkKnown = true;
            return;
        }
        s->monitorSource = info->monitor_source_name ? info->monitor_source_name : "";
    }

    static void onServer(pa_context*, const pa_server_info* info, void* self) {
        auto* s = static_cast<Session*>(self);
        // An empty name stands for no default sink and is reported by run() as such.
        s->defaultSink = info && info->default_sink_name ? info->default_sink_name : "";
        s->serverKnown = true;
    }

    static void onStreamState(pa_stream* st, void* self) {
        auto* s = static_cast<Session*>(self);
        switch (pa_stream_get_state(st)) {
        case PA_STREAM_READY:
            s->streamReady = true;
            break;
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED:
            s->streamEnded = true;
            break;
        default:
            break;
        }
    }

    // Empties the record buffer fragment by fragment. Each successful peek must be matched by a
    // drop, or the next peek would return the same fragment; the exception is an empty buffer,
    // where there is nothing to drop.
    static void onRead(pa_stream* st, size_t, void* self) {
        auto* s = static_cast<Session*>(self);
        const void* data = nullptr;
        size_t bytes = 0;
        while (pa_stream_readable_size(st) > 0) {
            if (pa_stream_peek(st, &data, &bytes) < 0 || bytes == 0)
                return;
            // The first sample's age: the record latency covers it and all
            // that is buffered after it. For a monitor it already holds the
            // sink's delay to the speakers (held against mpv's own clock by
            // bench/audiosync).
            pa_usec_t latency = 0;
            int negative = 0;
            double age = 0;
            // Latency comes in microseconds with its sign apart. At an uptime of 100.00 s a
            // latency of 40000 gives an age of 0.04 s, so the first sample is stamped 99.96. While
            // no timing is known yet the age stays 0.
            if (pa_stream_get_latency(st, &latency, &negative) == 0)
                age = (negative ? -1.0 : 1.0) * static_cast<double>(latency) * 1e-6;
            if (data) // a hole in the stream has no data and is skipped
                s->sink.audio(static_cast<const float*>(data), bytes / sizeof(float),
                              s->clock.uptime() - age);
            pa_stream_drop(st);
        }
    }
};

PulseAudioCapture::PulseAudioCapture(const Clock& clock,
                                     std::function<std::optional<int>()> playerPid,
                                     std::optional<std::string> server)
    : clock_(clock), playerPid_(std::move(playerPid)), server_(std::move(server)) {}

PulseAudioCapture::~PulseAudioCapture() = default;

// The flag is set before the loop is looked up: if run() has not published its loop yet, it still
// finds the flag at its first wait. The mutex keeps the loop from being freed during the wakeup.
void PulseAudioCapture::stop() {
    stopped_ = true;
    std::lock_guard lock(loopMutex_);
    if (loop_)
        pa_mainloop_wakeup(loop_);
}

CaptureEnd PulseAudioCapture::run(CaptureSink& sink) {
    pa_mainloop* loop = pa_mainloop_new();
    if (!loop)
        return {true, "the sound server cannot be reached"};
    {
        std::lock_guard lock(loopMutex_);
        loop_ = loop;
    }
    CaptureEnd end;
    {
        // The inner scope ends the Session, and with it the stream and context, before the loop is
        // freed below.
        Session s(clock_, sink);
        s.loop = loop;
        // Iterates until `done()` holds, the capture is stopped or `seconds` pass.
        const auto spin = [&](auto done, double seconds) {
            const double until = clock_.uptime() + seconds;
            while (!done() && !stopped_ && clock_.uptime() < until) {
                // stop() wakes the poll through the loop's own pipe.
                if (pa_mainloop_prepare(loop, kLoopTimeoutMs * 1000) < 0 ||
                    pa_mainloop_poll(loop) < 0 || pa_mainloop_dispatch(loop) < 0)
                    return false;
            }
            return done();
        };
        end = [&]() -> CaptureEnd {
            // Asked once per run: a player that restarts under another process id is not picked up
            // until the next run.
            s.pid = playerPid_ ? playerPid_() : std::nullopt;
            s.context = pa_context_new(pa_mainloop_get_api(loop), "Caplumina");
            // Without autospawn a missing sound server is a failure to connect instead of being
            // started here.
            if (!s.context || pa_context_connect(s.context, server_ ? server_->c_str() : nullptr,
                                                 PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
                return {true, "the sound server cannot be reached"};
            // Settled means ready or failed, so a refused connection ends the wait early; the
            // state is then read again to tell the two apart.
            const auto contextSettled = [&] {
                const pa_context_state_t st = pa_context_get_state(s.context);
                return st == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(st);
            };
            if (!spin(contextSettled, kConnectSeconds) ||
                pa_context_get_state(s.context) != PA_CONTEXT_READY)
                return stopped_ ? CaptureEnd{}
                                : CaptureEnd{true, "the sound server cannot be reached"};

            // A player that has just started may open its sound stream a
            // moment later: look again for a while before hearing everything.
            const double lookUntil = clock_.uptime() + kFindStreamSeconds;
            while (s.pid && !s.sinkInput && !stopped_) {
                // Reset for each query, or the wait below would end on the previous round's
                // answer.
                s.listed = false;
                pa_operation_unref(
                    pa_context_get_sink_input_info_list(s.context, &Session::onSinkInput, &s));
                spin([&] { return s.listed; }, kConnectSeconds);
                if (s.sinkInput || clock_.uptime() > lookUntil)
                    break;
                // A condition that never holds makes this a pause of about a quarter second
                // between queries, during which the loop keeps running and stop() still takes
                // effect.
                spin([] { return false; }, 0.25);
            }
            // The monitor must belong to the sink the player uses, which need not be the default
            // one. Only without a player stream is the server asked for its default.
            if (s.sinkIndex) {
                pa_operation_unref(pa_context_get_sink_info_by_index(s.context, *s.sinkIndex,
                                                                     &Session::onSink, &s));
            } else {
                pa_operation_unref(pa_context_get_server_info(s.context, &Session::onServer, &s));
                spin([&] { return s.serverKnown; }, kConnectSeconds);
                if (s.defaultSink.empty())
                    return stopped_ ? CaptureEnd{} : CaptureEnd{true, "no sound output is set up"};
                pa_operation_unref(pa_context_get_sink_info_by_name(
                    s.context, s.defaultSink.c_str(), &Session::onSink, &s));
            }
            spin([&] { return s.sinkKnown; }, kConnectSeconds);
            if (s.monitorSource.empty())
                return stopped_ ? CaptureEnd{}
                                : CaptureEnd{true, "the sound output cannot be heard"};

            // One channel of native-endian floats at the detector's rate: the server resamples and
            // mixes down, and onRead() can hand the bytes on as floats.
            const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE,
                                      static_cast<uint32_t>(SpeechDetector::kSampleRate), 1};
            s.stream = pa_stream_new(s.context, "Sync to audio", &spec, nullptr);
            if (!s.stream)
                return {true, "the sound server refused a stream"};
            // Narrows the monitor to the player's stream, so other programs' sounds stay out. It
            // must be set before the stream is connected.
            if (s.sinkInput)
                pa_stream_set_monitor_stream(s.stream, *s.sinkInput);
            pa_stream_set_state_callback(s.stream, &Session::onStreamState, &s);
            pa_stream_set_read_callback(s.stream, &Session::onRead, &s);
            pa_buffer_attr attr;
            std::memset(&attr, 0xff, sizeof attr); // (uint32_t)-1: the server's choice
            // Asks for pieces of five detector frames, trading some delay for fewer wakeups; the
            // other fields stay at the server's choice.
            attr.fragsize =
                static_cast<uint32_t>(sizeof(float) * SpeechDetector::kFrameSamples * 5);
            // The two timing flags keep the latency that onRead() asks for up to date without a
            // request each time. DONT_MOVE ties the recording to this monitor, so it is not
            // silently switched to another source.
            const auto flags = static_cast<pa_stream_flags_t>(
                PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_DONT_MOVE);
            if (pa_stream_connect_record(s.stream, s.monitorSource.c_str(), &attr, flags) < 0)
                return {true, "the sound server refused a stream"};
            // Waiting for either state lets a refused stream end the wait at once instead of after
            // the full time.
            if (!spin([&] { return s.streamReady || s.streamEnded; }, kConnectSeconds) ||
                !s.streamReady)
                return stopped_ ? CaptureEnd{}
                                : CaptureEnd{true, "the sound server refused a stream"};

            // Reported once, before the wait that records: true when just the player is heard,
            // false when it is the whole output.
            sink.connected(s.sinkInput.has_value());
            // The limit is far beyond any real run, so this ends with the stream, with stop() or
            // with a loop error. The samples arrive through onRead() meanwhile.
            spin([&] { return s.streamEnded; }, 1e12);
            if (s.streamEnded && !stopped_)
                return {true, "the player's sound stopped"};
            return {};
        }();
    }
    {
        // Withdrawn under the mutex before the loop is freed, so a later stop() finds no loop to
        // wake.
        std::lock_guard lock(loopMutex_);
        loop_ = nullptr;
    }
    pa_mainloop_free(loop);
    return end;
}

} // namespace caplumina
