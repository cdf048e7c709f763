#include "platform/posix/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <limits>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace caplumina {

namespace {

double monotonicNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

constexpr std::size_t kReadChunk = 65536;

/// Starts the program with its standard output on `outFd` and its standard
/// error on `errFd` (or /dev/null when -1). Returns 0 or an errno value.
int spawnProcess(const std::string& executable, const std::vector<std::string>& arguments,
                 int outFd, int errFd, pid_t& pid) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (int e = posix_spawn_file_actions_init(&actions); e != 0)
        return e;
    posix_spawnattr_t attr;
    if (int e = posix_spawnattr_init(&attr); e != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return e;
    }

    int error = posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    if (error == 0) {
        error = errFd >= 0 ? posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO)
                           : posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null",
                                                              O_WRONLY, 0);
    }
    // Descriptors that other libraries opened without close-on-exec must not
    // reach the child either: only 0, 1 and 2 pass.
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
#if CAPLUMINA_HAVE_SPAWN_CLOSEFROM
    if (error == 0)
        error = posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#elif defined(POSIX_SPAWN_CLOEXEC_DEFAULT)
    // Every descriptor not named by a file action closes; standard input, when
    // open, is named by duplicating it onto itself.
    if (error == 0 && ::fcntl(STDIN_FILENO, F_GETFD) != -1)
        error = posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDIN_FILENO);
    flags |= POSIX_SPAWN_CLOEXEC_DEFAULT;
#endif
    if (error == 0) {
        // A child must not inherit our ignored signals (SIGPIPE above all) or
        // a blocked mask from the thread that launches it.
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int sig :
             {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD, SIGALRM, SIGUSR1, SIGUSR2})
            sigaddset(&defaults, sig);
        sigset_t mask;
        sigemptyset(&mask);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        posix_spawnattr_setsigmask(&attr, &mask);
        posix_spawnattr_setflags(&attr, flags);
        error = posix_spawn(&pid, executable.c_str(), &actions, &attr, argv.data(), environ);
    }
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

/// True once the child has ended (and is reaped).
bool reapNoHang(pid_t pid) {
    int status = 0;
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid)
        return true;
    return r < 0 && errno == ECHILD;
}

void reapBlocking(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

/// Reads once from a readable descriptor; false when it reached its end.
bool readInto(int fd, std::string& into) {
    char buffer[kReadChunk];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
        into.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
    return n < 0 && (errno == EINTR || errno == EAGAIN);
}

} // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& o) noexcept {
    if (this != &o) {
        reset();
        fd_ = o.release();
    }
    return *this;
}

int UniqueFd::release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

void UniqueFd::reset() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

Pipe::Pipe(bool nonBlocking) {
    int fds[2];
#if CAPLUMINA_HAVE_PIPE2
    if (::pipe2(fds, O_CLOEXEC | (nonBlocking ? O_NONBLOCK : 0)) != 0)
        return;
    read = UniqueFd(fds[0]);
    write = UniqueFd(fds[1]);
#else
    // Without pipe2 a child spawned by another thread in between could
    // inherit the ends; spawnProcess() closes what the child was not given.
    if (::pipe(fds) != 0)
        return;
    UniqueFd r(fds[0]), w(fds[1]);
    for (int fd : fds) {
        if (::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0 ||
            (nonBlocking && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) != 0))
            return;
    }
    read = std::move(r);
    write = std::move(w);
#endif
}

std::optional<CapturedOutput> runCaptured(const std::string& executable,
                                          const std::vector<std::string>& arguments,
                                          std::optional<double> timeoutSeconds, int cancelFd) {
    Pipe out, err;
    if (!out.ok() || !err.ok())
        return std::nullopt;
    pid_t pid = 0;
    if (spawnProcess(executable, arguments, out.write.get(), err.write.get(), pid) != 0)
        return std::nullopt;
    // Only the child may hold the writing ends, so that its end closes them.
    out.write.reset();
    err.write.reset();

    const double deadline =
        timeoutSeconds ? monotonicNow() + *timeoutSeconds : std::numeric_limits<double>::infinity();
    CapturedOutput result;
    bool outOpen = true, errOpen = true, exited = false;
    int idleSliceMs = 1;
    for (;;) {
        if (!exited)
            exited = reapNoHang(pid);
        if (exited && !outOpen && !errOpen)
            break;
        const double remaining = deadline - monotonicNow();
        if (remaining <= 0 && !exited) {
            ::kill(pid, SIGKILL);
            reapBlocking(pid);
            return std::nullopt;
        }

        pollfd fds[3];
        nfds_t n = 0;
        int outIndex = -1, errIndex = -1, cancelIndex = -1;
        if (outOpen) {
            outIndex = static_cast<int>(n);
            fds[n++] = {out.read.get(), POLLIN, 0};
        }
        if (errOpen) {
            errIndex = static_cast<int>(n);
            fds[n++] = {err.read.get(), POLLIN, 0};
        }
        if (cancelFd >= 0) {
            cancelIndex = static_cast<int>(n);
            fds[n++] = {cancelFd, POLLIN, 0};
        }
        int timeoutMs;
        if (exited) {
            // Everything the child wrote is already in the pipes; a descendant
            // that kept them open does not hold up the result.
            timeoutMs = 0;
        } else if (outOpen || errOpen) {
            // Wake now and then to notice an end even while a descendant
            // keeps a pipe open.
            timeoutMs = 50;
        } else {
            // Both pipes closed: the end follows at once, normally.
            timeoutMs = idleSliceMs;
            idleSliceMs = std::min(idleSliceMs * 2, 50);
        }
        if (std::isfinite(remaining))
            timeoutMs =
                std::min(timeoutMs,
                         std::max(0, static_cast<int>(std::ceil(std::max(remaining, 0.0) * 1000))));

        int ready = ::poll(fds, n, timeoutMs);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            if (!exited) {
                ::kill(pid, SIGKILL);
                reapBlocking(pid);
            }
            return std::nullopt;
        }
        if (cancelIndex >= 0 && fds[cancelIndex].revents != 0) {
            if (!exited) {
                ::kill(pid, SIGKILL);
                reapBlocking(pid);
            }
            return std::nullopt;
        }
        bool readSomething = false;
        if (outIndex >= 0 && fds[outIndex].revents != 0) {
            outOpen = readInto(out.read.get(), result.out);
            readSomething = true;
        }
        if (errIndex >= 0 && fds[errIndex].revents != 0) {
            errOpen = readInto(err.read.get(), result.err);
            readSomething = true;
        }
        if (exited && !readSomething)
            break; // nothing more is waiting in the pipes
    }
    return result;
}

PosixChildProcess::PosixChildProcess(pid_t pid, UniqueFd output, Pipe wake)
    : pid_(pid), output_(std::move(output)), wake_(std::move(wake)) {}

PosixChildProcess::~PosixChildProcess() {
    std::lock_guard lock(mutex_);
    if (!reaped_) {
        ::kill(pid_, SIGKILL);
        reapBlocking(pid_);
        reaped_ = true;
    }
}

std::optional<std::string> PosixChildProcess::readOutput() {
    while (!ended_) {
        pollfd fds[2] = {{output_.get(), POLLIN, 0}, {wake_.read.get(), POLLIN, 0}};
        int ready = ::poll(fds, 2, -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            ended_ = true;
            break;
        }
        if (fds[1].revents != 0)
            return std::nullopt;
        if (fds[0].revents == 0)
            continue;
        std::string chunk;
        if (!readInto(output_.get(), chunk)) {
            ended_ = true;
            break;
        }
        if (!chunk.empty())
            return chunk;
    }
    return std::nullopt;
}

void PosixChildProcess::interrupt() {
    const char byte = 1;
    // The writing end is non-blocking: a full pipe already wakes the reader.
    [[maybe_unused]] ssize_t n = ::write(wake_.write.get(), &byte, 1);
}

void PosixChildProcess::terminate() {
    signal(SIGTERM);
}

void PosixChildProcess::kill() {
    signal(SIGKILL);
}

void PosixChildProcess::signal(int sig) {
    std::lock_guard lock(mutex_);
    if (!reaped_)
        ::kill(pid_, sig);
}

bool PosixChildProcess::tryReap() {
    if (!reaped_ && reapNoHang(pid_))
        reaped_ = true;
    return reaped_;
}

bool PosixChildProcess::waitForExit(double timeoutSeconds) {
    const double deadline = monotonicNow() + timeoutSeconds;
    double pause = 0.001;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (tryReap())
                return true;
        }
        const double remaining = deadline - monotonicNow();
        if (remaining <= 0)
            return false;
        std::this_thread::sleep_for(std::chrono::duration<double>(std::min(pause, remaining)));
        pause = std::min(pause * 2, 0.02);
    }
}

LaunchResult PosixProcessLauncher::launch(const LaunchRequest& request) {
    Pipe out, wake(true);
    if (!out.ok() || !wake.ok())
        return {nullptr, std::generic_category().message(errno)};
    pid_t pid = 0;
    if (int e = spawnProcess(request.executable, request.arguments, out.write.get(), -1, pid);
        e != 0)
        return {nullptr, std::generic_category().message(e)};
    out.write.reset();
    return {std::make_unique<PosixChildProcess>(pid, std::move(out.read), std::move(wake)), {}};
}

} // namespace caplumina
