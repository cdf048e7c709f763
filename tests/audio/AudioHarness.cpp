/*
 * Runs the programs that the audio tests need and asks mpv for its clock. SpawnedProcess forks a
 * child into a process group of its own, and both the PulseAudio server and mpv are held through
 * it. A test starts the server, gives its address to mpv, then connects MpvClock to mpv's IPC
 * socket. A started process has only been forked, so the server's start and MpvClock::connect both
 * poll until the socket is there.
 */
#include "AudioHarness.h"

#include "platform/posix/ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace caplumina::test {

namespace {
using Steady = std::chrono::steady_clock;
using namespace std::chrono_literals;
} // namespace

// True means the fork worked, not that the program runs: a failed exec ends the child with 127,
// which shows only once running() turns false. pid_ is overwritten, so no child may be held when
// this is called.
bool SpawnedProcess::start(const std::string& executable, const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& extraEnv,
                           const std::string& logPath) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // Drops inherited entries that extraEnv replaces, since with two entries of one name it is
        // open which the child would read.
        if (!extraEnv.contains(entry.substr(0, entry.find('='))))
            env.push_back(entry);
    }
    for (const auto& [k, v] : extraEnv)
        env.push_back(k + "=" + v);
    std::vector<char*> envp, argv;
    // Pointers are taken only once env has stopped growing, as a push_back could move the strings.
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args{executable};
    args.insert(args.end(), arguments.begin(), arguments.end());
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // Forked rather than spawned so that the child can ask to be killed when
    // this thread ends (a crash, a timeout's kill): a private sound server or
    // player then never outlives the test. Only async-signal-safe calls
    // between fork and exec.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A parent that died before prctl took effect sends no death signal, so the child checks
        // for that itself.
        if (getppid() != parent)
            _exit(127);
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0)
            _exit(127);
        execve(executable.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    setpgid(pid, pid); // as the child does, whichever runs first
    pid_ = pid;
    return true;
}

// Also reaps a child that has ended, and then forgets the pid so that kill() cannot hit a process
// that later gets the same number.
bool SpawnedProcess::running() {
    if (pid_ <= 0)
        return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

// The negative pid signals the whole group, helpers included. The guard matters: with pid_ at -1
// the target would be process 1, with 0 the test's own group.
void SpawnedProcess::kill() {
    if (pid_ <= 0)
        return;
    ::kill(-pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

PrivatePulseServer::PrivatePulseServer() {
    char tmpl[] = "/tmp/caplumina-pulse-XXXXXX";
    if (mkdtemp(tmpl))
        dir_ = tmpl;
}

PrivatePulseServer::~PrivatePulseServer() {
    // Stopped before its folder is removed, as the member's own destructor would run only
    // afterwards.
    process_.kill();
    std::error_code ec;
    if (!dir_.empty())
        std::filesystem::remove_all(dir_, ec);
}

bool PrivatePulseServer::start() {
    if (dir_.empty()) {
        error_ = "no temporary folder";
        return false;
    }
    if (auto missing = missingProgram({"/usr/bin/pulseaudio"})) {
        error_ = "not installed: " + *missing;
        return false;
    }
    const std::string log = dir_ + "/pulseaudio.log";
    if (!process_.start(
            "/usr/bin/pulseaudio",
            {"--daemonize=no", "--exit-idle-time=-1", "-n", "--use-pid-file=no", "--disallow-exit",
             "--log-target=stderr", "--load=module-native-protocol-unix",
             "--load=module-null-sink sink_name=caplumina_null rate=48000"},
            {{"XDG_RUNTIME_DIR", dir_}, {"HOME", dir_}, {"XDG_CONFIG_HOME", dir_ + "/config"}},
            log)) {
        error_ = "pulseaudio could not be started";
        return false;
    }
    const auto until = Steady::now() + 10s;
    while (Steady::now() < until) {
        if (!process_.running())
            break;
        if (std::filesystem::exists(dir_ + "/pulse/native"))
            return true;
        std::this_thread::sleep_for(20ms);
    }
    error_ = "pulseaudio did not come up (see its log: " + log + ")";
    process_.kill();
    return false;
}

// -shortest ends the file with the sound, as the colour source has no end.
bool makeVideo(const std::string& wavPath, const std::string& videoPath) {
    const auto out = runCaptured(
        "/usr/bin/ffmpeg",
        {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=black:s=160x120:r=10", "-i", wavPath,
         "-shortest", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "flac", videoPath},
        120, -1);
    return out && std::filesystem::exists(videoPath);
}

bool startMpv(SpawnedProcess& mpv, const std::string& video, double startAt,
              const std::string& server, const std::string& ipcSocket, bool mpris,
              const std::string& logPath) {
    std::vector<std::string> args{"--no-config",
                                  "--vo=null",
                                  "--ao=pulse",
                                  "--quiet",
                                  "--msg-level=all=warn",
                                  "--keep-open=no",
                                  "--start=" + std::to_string(startAt),
                                  "--input-ipc-server=" + ipcSocket};
    if (mpris)
        args.push_back(std::string("--script=") + kMprisPlugin);
    args.push_back(video);
    return mpv.start("/usr/bin/mpv", args, {{"PULSE_SERVER", server}}, logPath);
}

MpvClock::~MpvClock() {
    if (fd_ >= 0)
        close(fd_);
}

bool MpvClock::connect(const std::string& socketPath, double timeoutSeconds) {
    const auto until = Steady::now() + std::chrono::duration<double>(timeoutSeconds);
    while (Steady::now() < until) {
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socketPath.c_str());
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
            return true;
        close(fd_);
        fd_ = -1;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// Sends one line of JSON and reads lines until the reply with the same id. Others are dropped:
// mpv's events, or a late reply to a request that timed out, such as id 3 arriving while id 4
// waits. The command must be valid JSON, as parse throws otherwise.
std::optional<std::string> MpvClock::request(const std::string& command) {
    const int id = ++id_;
    const std::string line =
        nlohmann::json{{"command", nlohmann::json::parse(command)}, {"request_id", id}}.dump() +
        "\n";
    // Without MSG_NOSIGNAL a closed connection would raise SIGPIPE and end the test.
    if (send(fd_, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()))
        return std::nullopt;
    const auto until = Steady::now() + 2s;
    for (;;) {
        // One read may bring several lines or part of one; the rest stays in buffer_ for the next
        // round or request.
        const auto nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            std::string reply = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            const auto j = nlohmann::json::parse(reply, nullptr, false);
            if (j.is_object() && j.value("request_id", -1) == id)
                return reply;
            continue;
        }
        // The 2 s cover the whole request, not each read; a remainder under 1 ms rounds to 0 and
        // ends the wait.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Steady::now()).count();
        pollfd p{fd_, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0)
            return std::nullopt;
        char buf[4096];
        const ssize_t n = read(fd_, buf, sizeof buf);
        if (n <= 0)
            return std::nullopt;
        buffer_.append(buf, static_cast<std::size_t>(n));
    }
}

// A reply without a numeric value, as when mpv has none for the property yet, gives nullopt just
// as no answer does.
std::optional<double> MpvClock::number(const std::string& property) {
    const auto r = request(nlohmann::json::array({"get_property", property}).dump());
    if (!r)
        return std::nullopt;
    const auto j = nlohmann::json::parse(*r, nullptr, false);
    if (!j.is_object() || !j.contains("data") || !j["data"].is_number())
        return std::nullopt;
    return j["data"].get<double>();
}

bool MpvClock::setPaused(bool paused) {
    const auto r = request(nlohmann::json::array({"set_property", "pause", paused}).dump());
    if (!r)
        return false;
    const auto j = nlohmann::json::parse(*r, nullptr, false);
    return j.is_object() && j.value("error", "") == "success";
}

// Asks only for readability, so a plugin's path such as kMprisPlugin can be checked too.
std::optional<std::string> missingProgram(const std::vector<std::string>& paths) {
    for (const std::string& p : paths)
        if (access(p.c_str(), R_OK) != 0)
            return p;
    return std::nullopt;
}

} // namespace caplumina::test
