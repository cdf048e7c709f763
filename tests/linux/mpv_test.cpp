// End to end with Debian's real mpv and its MPRIS plugin, on a private session
// bus: a generated video titled "Show S01E02" plays headless, and the poll
// answers and the now-playing helper are held against mpv's own time, read
// over its JSON IPC. Under Xvfb with openbox, mpv in full screen shows as a
// screen-sized window of the player; windowed, it does not.

#include "BusTestSupport.h"
#include "FollowingMpv.h"
#include "core/Controller.h"
#include "platform/linux/LinuxAppPaths.h"
#include "platform/linux/LinuxAutomationConsent.h"
#include "platform/linux/MprisBus.h"
#include "platform/linux/MprisRunningApps.h"
#include "platform/linux/MprisScriptRunner.h"
#include "platform/linux/X11Display.h"
#include "platform/linux/X11Screens.h"
#include "platform/linux/X11WindowList.h"
#include "platform/posix/ChildProcess.h"
#include "platform/posix/SystemClock.h"
#include "support/Fakes.h"
#include "sync/FusedSync.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace caplumina;
using namespace caplumina::test;
using nlohmann::json;
using Steady = std::chrono::steady_clock;

namespace {

// mpv gets this path through --script, since --no-config keeps it from loading any configured
// scripts. Without the plugin there would be no MPRIS player on the bus to test against.
constexpr const char* MprisPlugin = "/usr/lib/mpv-mpris/mpris.so";

// Returns the first path that can be neither executed nor read, or nullopt when all are there.
// Either right is enough because the callers mix programs with a shared library, which need not be
// executable.
std::optional<std::string> missingBinary(std::initializer_list<const char*> paths) {
    for (const char* p : paths)
        if (access(p, X_OK) != 0 && access(p, R_OK) != 0)
            return std::string(p);
    return std::nullopt;
}

// Measured on the steady clock, so a change of the system's wall time cannot distort a measured
// delay.
double secondsSince(Steady::time_point t) {
    return std::chrono::duration<double>(Steady::now() - t).count();
}

/// mpv's JSON IPC on a Unix socket, with a time limit on every answer.
class MpvIpc {
public:
    // Retries until the time limit, because mpv creates its socket some time after its process has
    // started. Each try uses a new socket, as the state of one whose connect failed is not
    // dependable. On success fd_ stays open until the destructor closes it.
    bool connect(const std::string& path, int timeoutMs) {
        const auto until = Steady::now() + std::chrono::milliseconds(timeoutMs);
        while (Steady::now() < until) {
            fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            // sun_path is a small fixed array. snprintf keeps the copy inside it and ends it with
            // a zero, so a path that is too long is cut and then names another file.
            std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
            if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
                return true;
            close(fd_);
            fd_ = -1;
            QThread::msleep(20);
        }
        return false;
    }
    ~MpvIpc() {
        if (fd_ >= 0)
            close(fd_);
    }
    // Sends one line of JSON and reads lines until one carries the same request id. It returns
    // nullopt when sending fails, the connection ends or the time runs out. An error reported by
    // mpv still comes back as an object, so callers must look at "data" or "error" themselves.
    std::optional<json> command(const json& args) {
        const int id = ++requestId_;
        const std::string line = json{{"command", args}, {"request_id", id}}.dump() + "\n";
        // MSG_NOSIGNAL makes a send to an mpv that has exited fail with an error; otherwise
        // SIGPIPE would end the whole test program.
        if (send(fd_, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()))
            return std::nullopt;
        const auto until = Steady::now() + std::chrono::seconds(3);
        for (;;) {
            const auto nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                // With exceptions turned off, a malformed line parses to a discarded value. That
                // is not an object, so the line is skipped like an event.
                json j = json::parse(buffer_.substr(0, nl), nullptr, false);
                buffer_.erase(0, nl + 1);
                // Ids start at 1, so the default of -1 for a line without an id never matches. An
                // answer that arrives after its own command gave up has a lower id and is skipped
                // by the next command.
                if (j.is_object() && j.value("request_id", -1) == id)
                    return j;
                continue; // an event, or another answer
            }
            // The time left is worked out anew before each wait, so a steady flow of events cannot
            // stretch the limit.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - Steady::now())
                    .count();
            pollfd p{fd_, POLLIN, 0};
            if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0)
                return std::nullopt;
            // One read may bring part of a line or several lines. Whatever follows the matching
            // line stays in buffer_ for the next command.
            char buf[4096];
            const ssize_t n = read(fd_, buf, sizeof buf);
            if (n <= 0)
                return std::nullopt;
            buffer_.append(buf, static_cast<std::size_t>(n));
        }
    }
    // Gives nullopt while mpv has no time to report, which startMpv uses to tell whether the video
    // is loaded.
    std::optional<double> timePos() {
        const auto r = command({"get_property", "time-pos"});
        if (!r || !r->contains("data") || !(*r)["data"].is_number())
            return std::nullopt;
        return (*r)["data"].get<double>();
    }
    // True means that mpv accepted the value. The bus, the helper and the window follow later,
    // which is why the tests wait after a change before they measure.
    bool set(const char* property, const json& value) {
        const auto r = command({"set_property", property, value});
        return r && r->value("error", "") == "success";
    }

private:
    // -1 means not connected, and the destructor then has nothing to close.
    int fd_ = -1;
    int requestId_ = 0;
    // Bytes received but not yet used. They must outlive a single command, since a line can be
    // split between two reads.
    std::string buffer_;
};

// The poll script's answer, split at its bars: "false|12.5|Show S01E02" gives the state "false",
// the position 12.5 and the name "Show S01E02". The position is empty when its field is not
// entirely a number.
struct Reply {
    std::string state;
    std::optional<double> position;
    std::string name;
};

// Runs the script on a thread of its own and joins it at once. The call therefore still blocks,
// and `out` needs no lock because it is read only after the join.
std::optional<Reply> poll(ScriptRunner& runner) {
    std::optional<ScriptOutput> out;
    std::thread t([&] { out = runner.run("poll", 5.0); });
    t.join();
    if (!out)
        return std::nullopt;
    const auto a = out->out.find('|');
    if (a == std::string::npos)
        return std::nullopt;
    // The name is everything after the second bar, so a title that contains a bar itself stays
    // whole: "true|3|A|B" gives "A|B".
    const auto b = out->out.find('|', a + 1);
    Reply r{out->out.substr(0, a), std::nullopt, out->out.substr(b + 1)};
    char* end = nullptr;
    const std::string pos = out->out.substr(a + 1, b - a - 1);
    const double v = std::strtod(pos.c_str(), &end);
    // The whole field has to be a number, so "12x" is refused. The test for an empty field is
    // needed because strtod stops at once on "", where *end is already 0.
    if (end && *end == 0 && !pos.empty())
        r.position = v;
    return r;
}

/// A generated 40-second, 50 fps test video (mpv's time-pos steps by frames) with the title "Show
/// S01E02", made once.
class MpvTest : public ::testing::Test {
protected:
    // Records problems in static strings instead of failing here, and SetUp turns them into a
    // result for each test: a missing program skips the test, while a failed ffmpeg run fails it.
    static void SetUpTestSuite() {
        if (auto m = missingBinary({"/usr/bin/mpv", "/usr/bin/ffmpeg", MprisPlugin})) {
            missing_ = *m;
            return;
        }
        dir_ = new QTemporaryDir();
        QProcess ffmpeg;
        endsWithTheTest(ffmpeg);
        // At 50 frames a second mpv's time moves in steps of 0.02 s, well inside the 0.1 s the
        // tests allow. The 40 seconds leave room to play on after the seeks to 20, 25 and 30.
        ffmpeg.start("/usr/bin/ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                         "testsrc=size=160x120:rate=50:duration=40", "-c:v",
                                         "libx264", "-preset", "ultrafast", "-metadata",
                                         "title=Show S01E02", dir_->filePath("Show.S01E02.mkv")});
        if (!ffmpeg.waitForFinished(30000) || ffmpeg.exitCode() != 0)
            videoError_ = "ffmpeg failed: " + ffmpeg.readAllStandardError().toStdString();
    }
    // The directory is still null when programs were missing, and deleting null does nothing.
    // Otherwise its destructor removes the video and the sockets.
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        if (!missing_.empty())
            GTEST_SKIP() << "not installed: " << missing_
                         << " (scripts/setup-debian.sh installs mpv, mpv-mpris, ffmpeg)";
        ASSERT_EQ(videoError_, "");
    }
    void TearDown() override { stopMpv(); }
    // Kills mpv and waits for its end, so that nothing of it is left when the caller goes on. A
    // second call does nothing, which lets a test stop mpv early although TearDown calls this
    // again.
    void stopMpv() {
        if (mpv_.state() != QProcess::NotRunning) {
            mpv_.kill();
            mpv_.waitForFinished(5000);
        }
    }

    /// Starts mpv paused on the video, with `extra` options, and waits until its
    /// IPC answers and its player is on the bus.
    void startMpv(const QStringList& extra,
                  const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                  const QString& video = "Show.S01E02.mkv") {
        // A number for each start gives every mpv its own socket path. A killed mpv can leave its
        // socket file behind, and the next test must not run into it.
        const QString socket = dir_->filePath("ipc-" + QString::number(++mpvRuns_));
        mpv_.setProcessEnvironment(env);
        mpv_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        mpv_.setStandardOutputFile(QProcess::nullDevice());
        endsWithTheTest(mpv_);
        // --keep-open holds mpv at the end of the video instead of letting it exit. The extra
        // options come after the fixed ones and before the file name.
        mpv_.start("/usr/bin/mpv",
                   QStringList{"--no-config", QString("--script=") + MprisPlugin, "--ao=null",
                               "--pause", "--quiet", "--msg-level=all=warn", "--keep-open=yes",
                               "--input-ipc-server=" + socket} +
                       extra + QStringList{dir_->filePath(video)});
        // A failed ASSERT here only returns from startMpv. Callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE so that the test itself stops too.
        ASSERT_TRUE(mpv_.waitForStarted(5000));
        ASSERT_TRUE(ipc_.connect(socket.toStdString(), 10000)) << "mpv's IPC did not come up";
        // One limit of ten seconds covers both waits below, first for the player on the bus and
        // then for the loaded video. The assertion after each loop tells which of them failed.
        const auto until = Steady::now() + std::chrono::seconds(10);
        while (!bus_.choose("mpv", 1000).busName && Steady::now() < until)
            QThread::msleep(20);
        ASSERT_TRUE(bus_.choose("mpv", 1000).busName) << "mpv's MPRIS player is not on the bus";
        while (!ipc_.timePos() && Steady::now() < until)
            QThread::msleep(20);
        ASSERT_TRUE(ipc_.timePos()) << "mpv has not loaded the video";
    }

    // The static members are shared by all tests of the suite: the first path found missing, or
    // empty when everything is installed.
    static inline std::string missing_;
    // Empty when the video was made, which is what SetUp asserts.
    static inline std::string videoError_;
    static inline QTemporaryDir* dir_ = nullptr;
    // Counts starts over the whole suite, not for each test, so socket names do not repeat within
    // the shared directory.
    static inline int mpvRuns_ = 0;
    // googletest builds a new fixture for each test, so the process, the IPC connection and the
    // bus object are not carried from one test to the next.
    QProcess mpv_;
    MpvIpc ipc_;
    mpris::MprisBus bus_;
};

} // namespace

// Checks the poll answers in four states: paused at the start, playing, paused again and just
// after a seek. While playing, each answer is bracketed by two readings of mpv's time, because
// asking takes time and mpv moves on meanwhile.
TEST_F(MpvTest, PollAnswersFollowMpvsOwnTime) {
    ASSERT_NO_FATAL_FAILURE(startMpv({"--vo=null"}));
    MprisScriptRunner runner(bus_, "mpv");

    const auto paused = poll(runner);
    ASSERT_TRUE(paused);
    EXPECT_EQ(paused->state, "false");
    EXPECT_EQ(paused->name, "Show S01E02");

    ASSERT_TRUE(ipc_.set("pause", false));
    // Gives playback a moment to get going, so the samples below do not include the change from
    // paused to playing.
    QThread::msleep(300);
    double worst = 0;
    double widest = 0; // how far apart the two bracketing readings of mpv's time lay
    for (int i = 0; i < 10; ++i) {
        // The error is the distance outside the bracket and 0 inside it. With readings of 5.00 and
        // 5.04, an answer of 5.02 has no error and one of 5.10 has an error of 0.06.
        const auto before = ipc_.timePos();
        const auto r = poll(runner);
        const auto after = ipc_.timePos();
        ASSERT_TRUE(before && r && r->position && after);
        EXPECT_EQ(r->state, "true");
        // mpv's time lies between the two readings that bracket the answer.
        const double err = std::max(0.0, std::max(*before - *r->position, *r->position - *after));
        worst = std::max(worst, err);
        widest = std::max(widest, *after - *before);
        EXPECT_LE(err, 0.1) << "mpv " << *before << ".." << *after << ", answer " << *r->position;
        QThread::msleep(100);
    }
    std::printf("[ figures  ] poll position outside mpv's bracketing times by at most %.4f s "
                "(brackets up to %.4f s wide)\n",
                worst, widest);

    ASSERT_TRUE(ipc_.set("pause", true));
    QThread::msleep(200);
    const auto p1 = poll(runner);
    QThread::msleep(500);
    const auto p2 = poll(runner);
    const auto mpvPaused = ipc_.timePos();
    ASSERT_TRUE(p1 && p2 && p1->position && p2->position && mpvPaused);
    EXPECT_EQ(p2->state, "false");
    // Compared exactly: an answer given while paused must not be carried forward by the half
    // second between the two polls.
    EXPECT_EQ(*p1->position, *p2->position);
    EXPECT_NEAR(*p2->position, *mpvPaused, 0.001);

    ASSERT_TRUE(ipc_.set("pause", false));
    QThread::msleep(200);
    const auto seekStart = Steady::now();
    ASSERT_TRUE(ipc_.command({"seek", 25, "absolute"}));
    // Stays -1 when no answer follows the seek within two seconds, and the check for at least 0
    // then fails.
    double followed = -1;
    while (secondsSince(seekStart) < 2.0) {
        const auto r = poll(runner);
        const auto now = ipc_.timePos();
        // Playback has reached only a few seconds before the seek, so a position above 24 can only
        // come from after it. Without that test, an old answer that agrees with an old mpv time
        // would count as following.
        if (r && r->position && now && *r->position > 24 && std::abs(*r->position - *now) < 0.1) {
            followed = secondsSince(seekStart);
            break;
        }
        QThread::msleep(10);
    }
    std::printf("[ figures  ] poll answer followed a seek after %.3f s\n", followed);
    EXPECT_GE(followed, 0);
    EXPECT_LT(followed, 0.5);
}

// Holds the helper's lines, and the position extrapolated from them, against mpv's time while
// playing, paused and after a seek.
TEST_F(MpvTest, NowPlayingHelperFollowsMpvsOwnTime) {
    ASSERT_NO_FATAL_FAILURE(startMpv({"--vo=null"}));
    AdapterStream stream;
    ASSERT_TRUE(stream.start("mpv"));
    ASSERT_TRUE(stream.next(5000));
    EXPECT_EQ(stream.merged()["bundleIdentifier"], "mpv");
    EXPECT_EQ(stream.merged()["title"], "Show S01E02");
    EXPECT_EQ(stream.merged()["playing"], false);

    ASSERT_TRUE(ipc_.set("pause", false));
    // The default of false means that a state without "playing" does not count as playing.
    ASSERT_TRUE(stream.waitFor([](const json& m) { return m.value("playing", false); }, 2000));
    // Over three seconds of lines, the extrapolated position against mpv's time.
    double worst = 0;
    const auto start = Steady::now();
    int lines = 0;
    while (secondsSince(start) < 3.0) {
        // Lines come about once a second, so 1.5 s without one ends the loop early. The count of
        // lines below then shows the shortfall.
        if (!stream.next(1500))
            break;
        ++lines;
        for (int k = 0; k < 3; ++k) { // also between lines, where only extrapolation holds
            const auto before = ipc_.timePos();
            const auto ours = stream.positionNow();
            const auto after = ipc_.timePos();
            ASSERT_TRUE(before && ours && after);
            const double err = std::max(0.0, std::max(*before - *ours, *ours - *after));
            worst = std::max(worst, err);
            EXPECT_LE(err, 0.1) << "mpv " << *before << ".." << *after << ", ours " << *ours;
            // Three samples 150 ms apart spread over almost half a second after each line, so the
            // last ones test a position that has been carried forward.
            QThread::msleep(150);
        }
    }
    EXPECT_GE(lines, 2); // about one a second while playing
    std::printf("[ figures  ] helper position outside mpv's bracketing times by at most %.4f s "
                "(%d lines in 3 s)\n",
                worst, lines);

    ASSERT_TRUE(ipc_.set("pause", true));
    // Read after mpv has accepted the pause, so this is the time at which it stands still.
    const auto pausedAt = ipc_.timePos();
    // Requires the key to be present, so a state that says nothing about playing is not taken for
    // paused.
    ASSERT_TRUE(stream.waitFor(
        [](const json& m) { return m.contains("playing") && !m.value("playing", true); }, 1000));
    ASSERT_TRUE(pausedAt && stream.positionNow());
    EXPECT_NEAR(*stream.positionNow(), *pausedAt, 0.05);
    QThread::msleep(500);
    EXPECT_NEAR(*stream.positionNow(), *pausedAt, 0.05); // frozen

    ASSERT_TRUE(ipc_.set("pause", false));
    ASSERT_TRUE(stream.waitFor([](const json& m) { return m.value("playing", false); }, 2000));
    const auto seekStart = Steady::now();
    ASSERT_TRUE(ipc_.command({"seek", 30, "absolute"}));
    // Playback is still far below 29.5 here, so only a line sent after the seek can satisfy this.
    ASSERT_TRUE(stream.waitFor(
        [](const json& m) {
            return m.contains("elapsedTime") && m["elapsedTime"].get<double>() > 29.5;
        },
        2000));
    const double followed = secondsSince(seekStart);
    const auto now = ipc_.timePos();
    ASSERT_TRUE(now);
    EXPECT_NEAR(*stream.positionNow(), *now, 0.1);
    std::printf("[ figures  ] helper line followed a seek after %.3f s\n", followed);
    EXPECT_LT(followed, 0.5);
}

namespace {

/// An X server for a full-screen test, with the program's window list and
/// screens on it (display empty when the server did not start).
struct XDesktop {
    // The order of these members matters. Each one is built from those above it, and destruction
    // runs in reverse, so the window list, the screens and the X connection go before the server
    // does.
    XServer server;
    const std::string display = server.start();
    const X11Display xd{display};
    const X11WindowList windows{xd};
    const X11Screens screens{xd};
};

/// The program's wiring on Linux for mpv: one identity for the poller, the
/// reader and the helper, one bus for the poll answers, pids and consent.
struct MpvWiring {
    // The identity is handed over in the constructor, so it is in place before sync() can build a
    // source that uses the helper.
    explicit MpvWiring(mpris::MprisBus& bus) : runner(bus, "mpv"), apps(bus), consent(bus) {
        mpris::handIdentityToHelper("mpv");
    }
    /// The playback source on this wiring, looking for full screen in `windows`.
    std::unique_ptr<FusedSync> sync(const WindowList& windows, const Screens& screens) {
        // The source is built from this object's members. The tests declare the wiring before
        // whatever holds the source, so the source is destroyed first.
        return followingMpv({clock, runner, apps, consent, paths, launcher, windows, screens});
    }

    SystemClock clock;
    MprisScriptRunner runner;
    MprisRunningApps apps;
    LinuxAutomationConsent consent;
    const LinuxAppPaths paths{CAPLUMINA_BUILD_APP_DIR "/caplumina"};
    PosixProcessLauncher launcher;
};

} // namespace

// Starts mpv in full screen, checks that its window is detected, then leaves full screen and
// checks the window's size and place. The player's pid from the bus links the window to mpv.
TEST_F(MpvTest, FullScreenMpvIsAScreenSizedWindowUnderX11) {
    if (auto m = missingBinary({"/usr/bin/Xvfb", "/usr/bin/openbox"}))
        GTEST_SKIP() << "not installed: " << *m;
    XDesktop x;
    ASSERT_NE(x.display, "") << "Xvfb with openbox did not start";
    // The calculations with 768 further down rest on this screen height.
    ASSERT_EQ(x.screens.screenFrames(), (std::vector<Rect>{{0, 0, 1024, 768}}));
    const auto none = x.windows.onScreenWindows();
    ASSERT_TRUE(none); // a list, with no windows yet
    EXPECT_TRUE(none->empty());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Set only in mpv's environment; the test program's own DISPLAY is left as it is.
    env.insert("DISPLAY", QString::fromStdString(x.display));
    ASSERT_NO_FATAL_FAILURE(
        startMpv({"--vo=x11", "--fs", "--geometry=320x240+10+20", "--force-window=yes"}, env));
    MprisRunningApps apps(bus_);
    const std::vector<int> pids = apps.processIdentifiers("mpv");
    // Exactly one pid is expected, that of the process started here, since no other mpv is on the
    // private bus.
    ASSERT_EQ(pids, std::vector<int>{static_cast<int>(mpv_.processId())});

    // Polls until detection gives the wanted answer, for at most ten seconds, then asks once more
    // and returns whether it matches. It serves both directions, because the window manager needs
    // time for either change.
    const auto waitFor = [&](bool fullScreen) {
        const auto until = Steady::now() + std::chrono::seconds(10);
        while (FusedSync::detectFullscreen(apps, x.windows, x.screens, "mpv") != fullScreen &&
               Steady::now() < until)
            QThread::msleep(50);
        return FusedSync::detectFullscreen(apps, x.windows, x.screens, "mpv") == fullScreen;
    };
    EXPECT_TRUE(waitFor(true)) << "no screen-sized mpv window";
    // Another player's identity does not make it count.
    EXPECT_FALSE(FusedSync::detectFullscreen(apps, x.windows, x.screens, "vlc"));

    ASSERT_TRUE(ipc_.set("fullscreen", false));
    EXPECT_TRUE(waitFor(false)) << "mpv's window stays screen-sized when windowed";
    // Taken only after full screen is no longer detected, since an earlier list could still hold
    // the window at its full size.
    const auto list = x.windows.onScreenWindows();
    ASSERT_TRUE(list);
    const auto own = std::find_if(list->begin(), list->end(),
                                  [&](const WindowInfo& w) { return w.ownerPID == pids.front(); });
    ASSERT_NE(own, list->end());
    ASSERT_TRUE(own->bounds);
    EXPECT_EQ(own->bounds->width, 320);
    EXPECT_EQ(own->bounds->height, 240);
    // Top-left (10, 20) of the client area in X, bottom-left in points; openbox
    // may add its decoration above the requested position, so only bounds.
    EXPECT_GE(own->bounds->x, 10);
    // Points count upwards from the bottom of the screen, so a top edge 20 pixels down in X lies
    // at 768 - 20 = 748. Decoration pushes the client area further down, which makes maxY smaller,
    // never larger.
    EXPECT_LE(own->bounds->maxY(), 768 - 20);
    stopMpv(); // before its X server goes
}

// Runs the whole fused source against mpv. Windowed, the bias between its two parts is learned; in
// full screen, the position must be the reader's plus that bias. Errors, seeks and a pause are
// measured against mpv's own time.
TEST_F(MpvTest, FusedSyncFollowsMpvWindowedAndInFullScreen) {
    if (auto m = missingBinary({"/usr/bin/Xvfb", "/usr/bin/openbox"}))
        GTEST_SKIP() << "not installed: " << *m;
    XDesktop x;
    ASSERT_NE(x.display, "") << "Xvfb with openbox did not start";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QString::fromStdString(x.display));
    ASSERT_NO_FATAL_FAILURE(
        startMpv({"--vo=x11", "--geometry=320x240+10+20", "--force-window=yes"}, env));

    MpvWiring w(bus_);
    const auto sync = w.sync(x.windows, x.screens);
    sync->start();
    ASSERT_TRUE(ipc_.set("pause", false));

    // Asks the predicate before the first sleep and again after the loop, so the result is its
    // state at the end, even when the time has run out.
    const auto waitUntil = [](auto pred, double seconds) {
        const auto start = Steady::now();
        while (!pred() && secondsSince(start) < seconds)
            QThread::msleep(20);
        return pred();
    };
    // Both parts follow mpv and the bias (poller minus reader) is learned.
    ASSERT_TRUE(waitUntil(
        [&] {
            // The bias is tested for being there, not for its value, so a learned bias of 0 counts
            // as well.
            const SyncSnapshot s = sync->snapshot();
            return s.position && sync->mr().snapshot().position && sync->bias();
        },
        8.0))
        << "status: " << sync->snapshot().status << " / " << sync->mr().snapshot().status;
    EXPECT_EQ(sync->snapshot().track, "Show S01E02");
    // The poller sees the start of playback with its next poll (every 0.35 s);
    // the figures below are for steady playback after that.
    ASSERT_TRUE(waitUntil([&] { return sync->snapshot().playing; }, 2.0));
    QThread::msleep(500);

    // Returns the largest distance outside the bracket, or 1e9 when a position is missing, which
    // no limit below accepts. A lambda that returns a value cannot use ASSERT, so the failure
    // travels in the number.
    const auto worstError = [&](int samples) {
        double worst = 0;
        for (int i = 0; i < samples; ++i) {
            const auto before = ipc_.timePos();
            const SyncSnapshot s = sync->snapshot();
            const auto after = ipc_.timePos();
            if (!before || !s.position || !after)
                return 1e9;
            worst = std::max(worst, std::max(*before - *s.position, *s.position - *after));
            // Setting CAPLUMINA_TRACE prints every sample; -1 in the last column means that the
            // poller had no position.
            if (std::getenv("CAPLUMINA_TRACE"))
                std::printf("mpv %.3f..%.3f fused %.3f holding %d tv %.3f\n", *before, *after,
                            *s.position, s.holding, sync->tv().snapshot().position.value_or(-1));
            QThread::msleep(100);
        }
        return worst;
    };
    const double windowed = worstError(10);
    EXPECT_LE(windowed, 0.1);
    // Learned from the windowed samples (each moves it a fifth of the way).
    EXPECT_LT(std::abs(*sync->bias()), 0.1);

    // Windowed, a seek reaches the poller with its next poll.
    const auto followSeek = [&](double target) {
        // The clock starts before the command is sent, so the time mpv takes to answer is part of
        // the figure. A failure gives 1e9, as in worstError.
        const auto start = Steady::now();
        if (!ipc_.command({"seek", target, "absolute"}))
            return 1e9;
        const bool ok = waitUntil(
            [&] {
                const auto now = ipc_.timePos();
                const SyncSnapshot s = sync->snapshot();
                // Being within 1 s of the target rules out positions from before the seek. As
                // playback goes on, the position is past target + 1 after about a second, so
                // following later than that counts as not following at all.
                return now && s.position && std::abs(*s.position - target) < 1 &&
                       std::abs(*s.position - *now) < 0.1;
            },
            2.0);
        return ok ? secondsSince(start) : 1e9;
    };
    const double windowedSeek = followSeek(20);
    EXPECT_LT(windowedSeek, 0.5);
    QThread::msleep(1000); // the bias settles again after the jump

    ASSERT_TRUE(ipc_.set("fullscreen", true));
    ASSERT_TRUE(waitUntil(
        [&] { return FusedSync::detectFullscreen(w.apps, x.windows, x.screens, "mpv"); }, 10.0));
    QThread::msleep(600); // the fused source looks again at most twice a second
    {
        // The two snapshots are taken back to back, so 0.005 only has to cover the moment between
        // them. With the reader at 23.400 and a bias of -0.020, the fused position must be about
        // 23.380.
        const SyncSnapshot s = sync->snapshot();
        const SyncSnapshot m = sync->mr().snapshot();
        ASSERT_TRUE(s.position && m.position);
        EXPECT_NEAR(*s.position, *m.position + *sync->bias(), 0.005) << "not the reader's + bias";
    }
    const double fullScreen = worstError(10);
    EXPECT_LE(fullScreen, 0.1);

    ASSERT_TRUE(ipc_.set("pause", true));
    const auto pausedAt = ipc_.timePos();
    // Leaves the pause time to reach the source before the first of the two snapshots that must
    // agree.
    QThread::msleep(1200);
    const SyncSnapshot p1 = sync->snapshot();
    QThread::msleep(500);
    const SyncSnapshot p2 = sync->snapshot();
    ASSERT_TRUE(pausedAt && p1.position && p2.position);
    EXPECT_FALSE(p2.playing);
    EXPECT_NEAR(*p1.position, *p2.position, 0.001);
    // Looser than the comparison above: a paused position must stand still to the millisecond, but
    // it may keep a small constant offset from mpv's time.
    EXPECT_NEAR(*p2.position, *pausedAt, 0.1);

    ASSERT_TRUE(ipc_.set("pause", false));
    QThread::msleep(300);
    const double fullScreenSeek = followSeek(30);
    std::printf("[ figures  ] fused source vs mpv: windowed %.4f s, full screen %.4f s outside "
                "the bracket; bias %.4f s; seek followed after %.3f s windowed, %.3f s in full "
                "screen\n",
                windowed, fullScreen, *sync->bias(), windowedSeek, fullScreenSeek);
    EXPECT_LT(fullScreenSeek, 0.5);

    ASSERT_TRUE(ipc_.set("fullscreen", false));
    EXPECT_TRUE(waitUntil(
        [&] { return !FusedSync::detectFullscreen(w.apps, x.windows, x.screens, "mpv"); }, 10.0));
    // The source stops while its player still exists, and mpv stops before `x` goes at the end of
    // this body. TearDown would be too late, as it runs after the locals are destroyed.
    sync->cancel();
    stopMpv();
}

TEST_F(MpvTest, ControllerShowsTheCueOfMpvsTimeAndPicksTheEpisode) {
    // The episode number is the first number of the track name, so the title
    // here leads with it (in "Show S01E02" the first number is the season's).
    QProcess remux;
    // Copies the stream without encoding it again, so only the title differs from the suite's
    // video.
    remux.start("/usr/bin/ffmpeg",
                {"-v", "error", "-y", "-i", dir_->filePath("Show.S01E02.mkv"), "-c", "copy",
                 "-metadata", "title=Episode 2", dir_->filePath("Episode2.mkv")});
    ASSERT_TRUE(remux.waitForFinished(30000) && remux.exitCode() == 0);
    ASSERT_NO_FATAL_FAILURE(
        startMpv({"--vo=null"}, QProcessEnvironment::systemEnvironment(), "Episode2.mkv"));
    QTemporaryDir folder;
    // Writes three subtitle files of 40 one-second cues. Cue i of episode e runs from second i to
    // i + 1 and reads "E<e> cue <i>", so the text on show tells both which file was picked and
    // which second is meant.
    for (int e = 1; e <= 3; ++e) {
        QFile f(folder.filePath(QString("Show.S01E0%1.srt").arg(e)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int i = 0; i < 40; ++i)
            f.write(QString("%1\n00:00:%2,000 --> 00:00:%3,000\nE%4 cue %5\n\n")
                        .arg(i + 1)
                        .arg(i, 2, 10, QChar('0'))
                        .arg(i + 1, 2, 10, QChar('0'))
                        .arg(e)
                        .arg(i)
                        .toUtf8());
    }

    MpvWiring w(bus_);
    X11Display noDisplay(":65000"); // windowed: the poller's position counts
    X11WindowList windows(noDisplay);
    X11Screens screens(noDisplay);

    test::TestPlatform tp;
    tp.defaults.setString("SubtitleFolder", folder.path().toStdString());
    // The lambda refers to locals declared before the controller, so they outlive the source it
    // makes.
    tp.platform().makeSync = [&]() -> std::unique_ptr<SyncSource> {
        return w.sync(windows, screens);
    };
    Controller c(tp.platform(), std::nullopt);
    ASSERT_TRUE(ipc_.set("pause", false));

    // The tick runs every 0.05 s on the test's w.clock, here in step with real time.
    const auto tickFor = [&](double seconds, auto done) {
        // Runs the controller until `done` holds or the time is up, and returns what `done` says
        // last. With a predicate that is always false it simply lets the given time pass.
        const auto start = Steady::now();
        while (!done() && secondsSince(start) < seconds) {
            tp.app.advance(0.05);
            QThread::msleep(50);
        }
        return done();
    };
    ASSERT_TRUE(tickFor(8.0,
                        [&] {
                            // The path shows that episode 2's file was picked, and the start of
                            // the text shows that a cue from it is on display.
                            return c.subPath && c.subPath->ends_with("Show.S01E02.srt") &&
                                   c.curText && c.curText->rfind("E2 cue", 0) == 0;
                        }))
        << "loaded: " << c.subPath.value_or("none") << ", shown: " << c.curText.value_or("none");
    tickFor(0.6, [] { return false; }); // past the poller's first playing replies

    // The cue shown is the one at mpv's time; samples within 0.1 s of a cue
    // boundary are left out, since either cue is right there.
    const auto expectCueAtMpvTime = [&](int samples) {
        int checked = 0;
        for (int i = 0; i < samples; ++i) {
            const auto before = ipc_.timePos();
            // Ticks between the two readings, so the text belongs to a time inside the bracket.
            c.tick();
            const auto after = ipc_.timePos();
            ASSERT_TRUE(before && after);
            const double lo = *before - 0.1, hi = *after + 0.1;
            // Readings of 7.30 and 7.33 widen to 7.20 and 7.43, both in second 7, so "E2 cue 7" is
            // expected. Readings of 7.95 and 7.98 widen to 7.85 and 8.08 and are left out.
            if (std::floor(lo) == std::floor(hi)) {
                ++checked;
                EXPECT_EQ(c.curText.value_or(""),
                          "E2 cue " + std::to_string(static_cast<int>(std::floor(lo))))
                    << "mpv at " << *before;
            }
            tp.app.advance(0.05);
            QThread::msleep(70);
        }
        // Keeps the check from passing with hardly a sample compared. Only the strip around each
        // boundary is left out, so well over half of the samples should count.
        EXPECT_GT(checked, samples / 2);
    };
    expectCueAtMpvTime(30);

    ASSERT_TRUE(ipc_.set("pause", true));
    tickFor(1.2, [] { return false; });
    const std::string paused = c.curText.value_or("");
    // A cue lasts one second, so if time were still running the text would change during this
    // wait.
    tickFor(1.0, [] { return false; });
    EXPECT_EQ(c.curText.value_or(""), paused) << "the cue moves while paused";

    ASSERT_TRUE(ipc_.set("pause", false));
    tickFor(0.6, [] { return false; });
    const auto seekStart = Steady::now();
    // 25.5 is the middle of cue 25, half a second from either boundary. A controller that follows
    // later than that shows cue 26 instead, and the check after the loop fails.
    ASSERT_TRUE(ipc_.command({"seek", 25.5, "absolute"}));
    // Ticks every 10 ms here, so that the figure is the sources' delay, not the tick's.
    while (c.curText.value_or("") != "E2 cue 25" && secondsSince(seekStart) < 2.0) {
        c.tick();
        QThread::msleep(10);
    }
    EXPECT_EQ(c.curText.value_or(""), "E2 cue 25");
    const double followed = secondsSince(seekStart);
    std::printf("[ figures  ] controller showed the cue after a seek within %.3f s\n", followed);
    EXPECT_LT(followed, 0.5);
    // Stops the source while mpv still runs; TearDown ends mpv only afterwards.
    c.sync->cancel();
}
