// The main of the tests that talk to the session bus: it starts a private
// session bus (dbus-daemon, as dbus-run-session does) for the run, so that no
// test touches the user's. The daemon is a child of the test program itself,
// asked to be killed by the kernel when the program ends however it ends (a
// crash, a timeout's kill): with dbus-run-session in front, a kill of the
// process the test runner started left the tests and the bus running.

#include <QCoreApplication>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Starts dbus-daemon and returns its address, read from the pipe it prints it to.
std::optional<std::string> startPrivateBus(pid_t& daemon) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    const std::string printAddress = "--print-address=" + std::to_string(fds[1]);
    const pid_t parent = getpid();
    daemon = fork();
    if (daemon < 0)
        return std::nullopt;
    if (daemon == 0) { // only async-signal-safe calls until exec
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent || fcntl(fds[1], F_SETFD, 0) != 0)
            _exit(127);
        execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", printAddress.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string address;
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        if (poll(&p, 1, 10000) <= 0 || read(fds[0], &c, 1) != 1)
            break;
        if (c == '\n') {
            close(fds[0]);
            return address;
        }
        address += c;
    }
    close(fds[0]);
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    pid_t daemon = -1;
    const std::optional<std::string> address = startPrivateBus(daemon);
    if (!address) {
        std::fprintf(stderr, "cannot start a private session bus (dbus-daemon)\n");
        if (daemon > 0)
            kill(daemon, SIGKILL);
        return 1;
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", address->c_str(), 1);
    int result = 0;
    {
        QCoreApplication app(argc, argv);
        testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    kill(daemon, SIGTERM);
    waitpid(daemon, nullptr, 0);
    return result;
}
