// Steering real players end to end, on a private session bus and an Xvfb
// desktop with openbox: Debian's mpv (with its MPRIS plugin) and VLC play a
// generated video, windowed and in full screen, and the controller, with the
// program's playback source and steering, replays a line, goes to the next
// one and pauses at lines' ends. The player's own position, read over MPRIS,
// is held against the lines' times; the figures are printed.
//
// VLC refuses to run as root; run as root, its cases are skipped
// (bench/program/study-steering.sh runs this test as a temporary user).

#include "BusTestSupport.h"
#include "core/Controller.h"
#include "platform/linux/LinuxAppPaths.h"
#include "platform/linux/LinuxAutomationConsent.h"
#include "platform/linux/MprisBus.h"
#include "platform/linux/MprisPlayerControl.h"
#include "platform/linux/MprisRunningApps.h"
#include "platform/linux/MprisScriptRunner.h"
#include "platform/linux/X11Display.h"
#include "platform/linux/X11Screens.h"
#include "platform/linux/X11WindowList.h"
#include "platform/posix/ChildProcess.h"
#include "platform/posix/SystemClock.h"
#include "support/Fakes.h"
#include "sync/FusedSync.h"
#include "sync/PlayerSteering.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <unistd.h>

using namespace caplumina;
using namespace caplumina::test;
using Steady = std::chrono::steady_clock;

namespace {

constexpr const char* kMprisPlugin = "/usr/lib/mpv-mpris/mpris.so";

double secondsSince(Steady::time_point t) {
    return std::chrono::duration<double>(Steady::now() - t).count();
}

bool installed(const char* path) {
    return access(path, X_OK) == 0 || access(path, R_OK) == 0;
}

/// Reads the player every 5 ms on a thread of its own, for where it truly
/// paused: VLC refreshes its position only four times a second and not at a
/// pause, so its true position is its last refresh carried on to the moment
/// it first read as paused (within a reading's 5 ms).
class PauseWatch {
public:
    PauseWatch(mpris::MprisBus& bus, std::string busName)
        : bus_(bus), busName_(std::move(busName)), thread_([this] { run(); }) {}
    ~PauseWatch() {
        stop_ = true;
        thread_.join();
    }
    /// The position carried on to the first paused reading; none before one.
    std::optional<double> pausedAt() const {
        std::lock_guard lock(mutex_);
        return pausedAt_;
    }

private:
    void run() {
        std::optional<double> value;
        Steady::time_point since;
        while (!stop_) {
            const mpris::PlayerRead r = bus_.readPlayer(busName_, 500);
            const auto now = Steady::now();
            if (r.outcome == mpris::Outcome::Ok && r.state.position) {
                if (r.state.playing() && (!value || *value != *r.state.position)) {
                    value = r.state.position;
                    since = now;
                } else if (r.state.playbackStatus == "Paused" && value) {
                    std::lock_guard lock(mutex_);
                    pausedAt_ = *value + std::chrono::duration<double>(now - since).count();
                    return;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    mpris::MprisBus& bus_;
    const std::string busName_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::optional<double> pausedAt_;
    std::thread thread_;
};

struct Case {
    const char* player; // the MPRIS identity
    bool fullScreen;
};

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return std::string(info.param.player) + (info.param.fullScreen ? "FullScreen" : "Windowed");
}

/// Six lines of two seconds, from 2 s on, four seconds apart: "line 0" ... "line 5".
std::vector<Cue> studyLines() {
    std::vector<Cue> cues;
    for (int i = 0; i < 6; ++i)
        cues.push_back(Cue{2.0 + 4 * i, 4.0 + 4 * i, "line " + std::to_string(i)});
    return cues;
}

class SteerEndToEnd : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir();
        QProcess ffmpeg;
        endsWithTheTest(ffmpeg);
        // 25 frames a second, a key frame every two seconds, as films have them.
        ffmpeg.start("/usr/bin/ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                         "testsrc=size=320x240:rate=25:duration=60", "-c:v",
                                         "libx264", "-preset", "ultrafast", "-g", "50", "-metadata",
                                         "title=Study", dir_->filePath("study.mkv")});
        if (!ffmpeg.waitForFinished(30000) || ffmpeg.exitCode() != 0)
            videoError_ = "ffmpeg failed: " + ffmpeg.readAllStandardError().toStdString();
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    void SetUp() override {
        const Case k = GetParam();
        for (const char* p : {"/usr/bin/ffmpeg", "/usr/bin/Xvfb", "/usr/bin/openbox"})
            if (!installed(p))
                GTEST_SKIP() << "not installed: " << p;
        if (std::string(k.player) == "mpv" &&
            (!installed("/usr/bin/mpv") || !installed(kMprisPlugin)))
            GTEST_SKIP() << "not installed: mpv, mpv-mpris";
        if (std::string(k.player) == "vlc") {
            if (!installed("/usr/bin/vlc"))
                GTEST_SKIP() << "not installed: vlc";
            if (geteuid() == 0)
                GTEST_SKIP() << "VLC refuses to run as root (bench/program/study-steering.sh "
                                "runs this test as a temporary user)";
        }
        ASSERT_EQ(videoError_, "");
        display_ = x_.start();
        ASSERT_NE(display_, "") << "Xvfb with openbox did not start";
        startPlayer(k);
    }
    void TearDown() override {
        if (controller_)
            controller_->sync->cancel();
        controller_.reset();
        if (player_.state() != QProcess::NotRunning) {
            player_.kill();
            player_.waitForFinished(5000);
        }
    }

    void startPlayer(const Case& k) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", QString::fromStdString(display_));
        player_.setProcessEnvironment(env);
        player_.setStandardOutputFile(QProcess::nullDevice());
        player_.setStandardErrorFile(QProcess::nullDevice());
        endsWithTheTest(player_);
        const QString video = dir_->filePath("study.mkv");
        if (std::string(k.player) == "mpv")
            player_.start("/usr/bin/mpv",
                          QStringList{"--no-config", QString("--script=") + kMprisPlugin,
                                      "--ao=null", "--pause", "--keep-open=yes", "--vo=x11",
                                      "--force-window=yes", "--geometry=320x240+10+20"} +
                              (k.fullScreen ? QStringList{"--fs"} : QStringList{}) +
                              QStringList{video});
        else
            player_.start("/usr/bin/vlc",
                          QStringList{"-I", "dummy", "--control", "dbus", "--no-video-title-show",
                                      "--no-qt-privacy-ask", "--no-metadata-network-access",
                                      "--aout", "dummy", "--start-paused", "--play-and-pause"} +
                              (k.fullScreen ? QStringList{"--fullscreen"} : QStringList{}) +
                              QStringList{video});
        ASSERT_TRUE(player_.waitForStarted(5000));
        const auto until = Steady::now() + std::chrono::seconds(15);
        while (!bus_.choose(k.player, 1000).busName && Steady::now() < until)
            QThread::msleep(50);
        const auto name = bus_.choose(k.player, 1000).busName;
        ASSERT_TRUE(name) << k.player << "'s MPRIS player is not on the bus";
        busName_ = *name;
        while (!readPlayer().position && Steady::now() < until)
            QThread::msleep(50);
        ASSERT_TRUE(readPlayer().position) << k.player << " has not loaded the video";
    }

    mpris::PlayerState readPlayer() { return bus_.readPlayer(busName_, 1000).state; }
    bool call(const char* method) {
        SteerableState s;
        if (control_.read(s, 1.0) != PlayerReply::Ok)
            return false;
        const PlayerCommand command{method == std::string("Play") ? PlayerCommand::Kind::Play
                                                                  : PlayerCommand::Kind::Pause,
                                    0,
                                    {}};
        return control_.execute(command, 1.0) == PlayerReply::Ok;
    }

    /// The controller with the program's source and steering for the player.
    Controller& controller() {
        if (controller_)
            return *controller_;
        const std::string identity = GetParam().player;
        mpris::handIdentityToHelper(identity);
        xd_ = std::make_unique<X11Display>(display_);
        windows_ = std::make_unique<X11WindowList>(*xd_);
        screens_ = std::make_unique<X11Screens>(*xd_);
        tp_.platform().makeSync = [this, identity]() -> std::unique_ptr<SyncSource> {
            TVSyncConfig tv;
            tv.tvIdentity = identity;
            tv.pollPause = 0.3;
            MediaRemoteSyncConfig mr;
            mr.targetBundleID = identity;
            return std::make_unique<FusedSync>(FusedSyncServices{clock_, runner_, apps_, consent_,
                                                                 paths_, launcher_, *windows_,
                                                                 *screens_},
                                               tv, mr);
        };
        tp_.platform().makeSteering = [this] {
            return std::unique_ptr<Steering>(std::make_unique<PlayerSteering>(control_, 2.0));
        };
        controller_ = std::make_unique<Controller>(tp_.platform(), std::nullopt);
        Controller& c = *controller_;
        c.cues = studyLines();
        c.starts.clear();
        for (const Cue& q : c.cues)
            c.starts.push_back(q.start);
        return c;
    }

    /// Ticks the controller every 20 ms until `done` or `seconds` pass.
    template <class Done> bool tickUntil(double seconds, Done done) {
        const auto start = Steady::now();
        while (!done() && secondsSince(start) < seconds) {
            tp_.app.advance(0.02);
            controller_->tick();
            QThread::msleep(20);
        }
        return done();
    }
    bool finished(std::uint64_t serial) {
        return controller_->study.steering->report().finished >= serial;
    }

    /// Sends the seek of `command` and measures where the player lands:
    /// the first reading near `target`, less what it played since the
    /// command went out.
    void expectLandsAt(void (Controller::*command)(), double target, const char* what) {
        Controller& c = *controller_;
        const auto sent = Steady::now();
        (c.*command)();
        ASSERT_FALSE(c.study.told.empty());
        const std::uint64_t serial = c.study.told.back();
        ASSERT_TRUE(tickUntil(3.0, [&] { return finished(serial); }));
        EXPECT_EQ(c.study.steering->report().outcome, SteerReport::Outcome::Done);
        std::optional<double> landed;
        double sinceSent = 0;
        const auto until = Steady::now() + std::chrono::seconds(2);
        while (Steady::now() < until) {
            const mpris::PlayerState s = readPlayer();
            sinceSent = secondsSince(sent);
            if (s.position && std::fabs(*s.position - target) < 1.0) {
                landed = *s.position;
                break;
            }
            QThread::msleep(5);
        }
        ASSERT_TRUE(landed) << what << ": the player never came near " << target;
        const double error = *landed - target; // at most what it played since
        std::printf("[ figures  ] %s %s: %s landed %+.3f s from the line's start (read %.3f s "
                    "after the key)\n",
                    GetParam().player, GetParam().fullScreen ? "full screen" : "windowed", what,
                    error, sinceSent);
        EXPECT_GE(error, -0.1) << what;
        EXPECT_LE(error, 0.1 + sinceSent) << what;
        EXPECT_LE(error, 0.1) << what;
    }

    /// Plays on and waits for the pause at the end of the line at `end`.
    void expectPausesAfter(double end) {
        Controller& c = *controller_;
        const std::uint64_t pausedBefore = c.study.armedSerial; // the last line's, if any
        ASSERT_TRUE(call("Play"));
        PauseWatch watch(bus_, busName_);
        ASSERT_TRUE(tickUntil(8.0, [&] {
            const mpris::PlayerState s = readPlayer();
            return c.study.armedSerial > pausedBefore && finished(c.study.armedSerial) &&
                   s.playbackStatus == "Paused";
        })) << "no pause came";
        EXPECT_EQ(c.study.steering->report().outcome, SteerReport::Outcome::Done);
        QThread::msleep(150); // a paused player's position settles on its frame
        const mpris::PlayerState s = readPlayer();
        ASSERT_TRUE(s.position);
        // mpv's position is the frame on screen; VLC's is carried on from its last refresh.
        const bool shownFrame = mpris::positionIsShownFrame(busName_);
        ASSERT_TRUE(shownFrame || watch.pausedAt()) << "the watch saw no pause";
        const double after = (shownFrame ? *s.position : *watch.pausedAt()) - end;
        std::printf("[ figures  ] %s %s: paused %+.3f s after the line's end (it reports %+.3f)\n",
                    GetParam().player, GetParam().fullScreen ? "full screen" : "windowed", after,
                    *s.position - end);
        EXPECT_GE(after, 0.0) << "paused before the line ended";
        EXPECT_LE(after, 0.15);
    }

    static inline QTemporaryDir* dir_ = nullptr;
    static inline std::string videoError_;
    XServer x_;
    std::string display_;
    QProcess player_;
    mpris::MprisBus bus_;
    std::string busName_;
    // The program's wiring on Linux, as LinuxPlayerServices makes it.
    SystemClock clock_;
    MprisScriptRunner runner_{bus_, GetParam().player};
    MprisRunningApps apps_{bus_};
    LinuxAutomationConsent consent_{bus_};
    const LinuxAppPaths paths_{CAPLUMINA_BUILD_APP_DIR "/caplumina"};
    PosixProcessLauncher launcher_;
    const std::string identity_ = GetParam().player;
    MprisPlayerControl control_{bus_, identity_};
    std::unique_ptr<X11Display> xd_; // of the test's X server, made once it runs
    std::unique_ptr<X11WindowList> windows_;
    std::unique_ptr<X11Screens> screens_;
    test::TestPlatform tp_;
    std::unique_ptr<Controller> controller_;
};

TEST_P(SteerEndToEnd, ReplayNextAndPauseAtLineEnds) {
    Controller& c = controller();
    ASSERT_TRUE(tickUntil(5.0, [&] { return c.study.offered.seek && c.study.offered.pause; }))
        << "the player's abilities did not arrive: " << c.study.offered.hint;
    ASSERT_TRUE(call("Play"));
    // Into "line 1" (6 to 8 s).
    ASSERT_TRUE(tickUntil(12.0, [&] { return c.lastShownT && *c.lastShownT > 6.8; }));

    expectLandsAt(&Controller::replayLine, 6.0, "replay");
    ASSERT_TRUE(tickUntil(3.0, [&] { return c.lastShownT && *c.lastShownT > 6.3; }));
    expectLandsAt(&Controller::nextLine, 10.0, "next");
    // Ticks see the player at "line 2" before the pause is switched on.
    ASSERT_TRUE(tickUntil(3.0, [&] { return c.lastShownT && *c.lastShownT > 10.2; }));

    c.togglePauseAtLineEnd();
    ASSERT_NO_FATAL_FAILURE(expectPausesAfter(12.0));
    // Playing on pauses at the next line's end.
    ASSERT_NO_FATAL_FAILURE(expectPausesAfter(16.0));
    EXPECT_EQ(c.offset, 0); // the timing stays as it was
    EXPECT_EQ(c.scale, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Players, SteerEndToEnd,
                         ::testing::Values(Case{"mpv", false}, Case{"mpv", true},
                                           Case{"vlc", false}, Case{"vlc", true}),
                         caseName);

} // namespace
