#pragma once
// A private sound server and mpv for the sync-to-audio end-to-end test and
// benchmark: PulseAudio with one null sink in a fresh runtime folder, mpv
// playing into it, and mpv's own clock over its JSON IPC. Every child runs in
// a process group of its own and is killed with it when its handle goes, and
// by the kernel when the thread that started it ends first (a crash, a
// timeout's kill).

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace caplumina::test {

/// A child in its own process group; killed (the whole group) and reaped on destruction.
class SpawnedProcess {
public:
    SpawnedProcess() = default;
    SpawnedProcess(const SpawnedProcess&) = delete;
    SpawnedProcess& operator=(const SpawnedProcess&) = delete;
    ~SpawnedProcess() { kill(); }

    /// Starts `executable` with `arguments`, the environment plus `extraEnv`,
    /// standard output and error into `logPath`.
    bool start(const std::string& executable, const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& extraEnv, const std::string& logPath);
    bool running();
    void kill();
    int pid() const { return pid_; }

private:
    int pid_ = -1;
};

/// `pulseaudio` with a null sink, its runtime folder and home in a fresh temporary folder.
class PrivatePulseServer {
public:
    PrivatePulseServer();
    ~PrivatePulseServer();
    /// Starts it and waits until it answers; false with error() when it cannot.
    bool start();
    const std::string& error() const { return error_; }
    /// For PULSE_SERVER and pa_context_connect: "unix:/…/pulse/native".
    std::string server() const { return "unix:" + dir_ + "/pulse/native"; }
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
    std::string error_;
    SpawnedProcess process_;
};

/// A black video with `wavPath` as its sound (lossless), made by ffmpeg; false on failure.
bool makeVideo(const std::string& wavPath, const std::string& videoPath);

/// mpv playing `video` from `startAt` seconds into `server`, its IPC on
/// `ipcSocket`; with the MPRIS plugin when `mpris` (on the session bus).
bool startMpv(SpawnedProcess& mpv, const std::string& video, double startAt,
              const std::string& server, const std::string& ipcSocket, bool mpris,
              const std::string& logPath);

/// mpv's JSON IPC, for its own time.
class MpvClock {
public:
    MpvClock() = default;
    MpvClock(const MpvClock&) = delete;
    MpvClock& operator=(const MpvClock&) = delete;
    ~MpvClock();
    bool connect(const std::string& socketPath, double timeoutSeconds);
    /// "time-pos"; none when mpv does not answer.
    std::optional<double> timePos() { return number("time-pos"); }
    /// "audio-pts": where the sound being heard is, past the output's latency.
    /// With video, time-pos is the shown frame's, reached up to half a frame
    /// before the sound is.
    std::optional<double> audioPts() { return number("audio-pts"); }
    /// Pauses or resumes playback; false when mpv does not answer.
    bool setPaused(bool paused);

private:
    std::optional<double> number(const std::string& property);
    std::optional<std::string> request(const std::string& line);
    int fd_ = -1;
    int id_ = 0;
    std::string buffer_;
};

inline constexpr const char* kMprisPlugin = "/usr/lib/mpv-mpris/mpris.so";

/// The first of these programs that is missing, if any.
std::optional<std::string> missingProgram(const std::vector<std::string>& paths);

} // namespace caplumina::test
