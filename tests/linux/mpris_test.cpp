// The Linux poll answers, player pids, consent and now-playing helper against
// a fake MPRIS player on a private session bus.

#include "BusTestSupport.h"
#include "platform/linux/LinuxAutomationConsent.h"
#include "platform/linux/LinuxPlayerDirectory.h"
#include "platform/linux/LinuxPlayerServices.h"
#include "platform/linux/MprisBus.h"
#include "platform/linux/MprisRunningApps.h"
#include "platform/linux/MprisScriptRunner.h"
#include "platform/posix/SystemClock.h"
#include "support/SyncFakes.h"
#include "sync/TVSync.h"

#include <QDBusObjectPath>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

using namespace caplumina;
using namespace caplumina::test;
using nlohmann::json;

namespace {

const std::string PollScript = "if application \"TV\" is running then ... end if";

// The poller calls the runner from its own thread; so do these tests.
std::optional<ScriptOutput> runOnThread(ScriptRunner& runner, double timeout = 5.0) {
    std::optional<ScriptOutput> result;
    std::thread t([&] { result = runner.run(PollScript, timeout); });
    t.join();
    return result;
}

std::string reply(ScriptRunner& runner) {
    const auto r = runOnThread(runner);
    return r ? r->out : "<none>";
}

struct Reply {
    std::string state;
    double position = -1;
    std::string name;
};

Reply parse(const std::string& out) {
    Reply r;
    const auto a = out.find('|');
    const auto b = out.find('|', a + 1);
    r.state = out.substr(0, a);
    r.position = std::stod(out.substr(a + 1, b - a - 1));
    r.name = out.substr(b + 1);
    return r;
}

const QString Player = "org.mpris.MediaPlayer2.Player";
const QString TestControl = "org.caplumina.TestPlayer";

/// Starts the now-playing helper for `player` and waits for its first line.
void startAndReadFirst(AdapterStream& stream, const std::string& player) {
    ASSERT_TRUE(stream.start(player));
    ASSERT_TRUE(stream.next(5000));
}

/// One thread that runs each question given to it, as the poller's thread
/// asks the bus again and again on its own connection.
class AskingThread {
public:
    using Answer = std::vector<std::string>;
    AskingThread() : thread_([this] { run(); }) {}
    ~AskingThread() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    /// Starts `question` on the thread; result() waits for its answer.
    void begin(std::function<Answer()> question) {
        std::lock_guard lock(mutex_);
        question_ = std::move(question);
        wake_.notify_all();
    }
    Answer result() {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return !question_; });
        return answer_;
    }
    Answer ask(std::function<Answer()> question) {
        begin(std::move(question));
        return result();
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return question_ || stopping_; });
            if (stopping_)
                return;
            lock.unlock();
            Answer a = question_();
            lock.lock();
            answer_ = std::move(a);
            question_ = nullptr;
            wake_.notify_all();
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    std::function<Answer()> question_;
    bool stopping_ = false;
    Answer answer_;
    std::thread thread_; // last: starts after the fields above
};

} // namespace

TEST(MprisScriptRunner, AnswersThePollFromThePlayer) {
    mpris::MprisBus bus;
    MprisScriptRunner runner(bus, "mpv");
    EXPECT_EQ(reply(runner), "off");

    FakePlayer mpv;
    ASSERT_TRUE(mpv.start("mpv", {"--title", "Show|S01E02", "--position", "12.5"}));
    EXPECT_EQ(reply(runner), "false|12.5|Show|S01E02");

    mpv.call(Player, "Play");
    const Reply playing = parse(reply(runner));
    const double after = mpv.position();
    EXPECT_EQ(playing.state, "true");
    EXPECT_EQ(playing.name, "Show|S01E02");
    EXPECT_GE(playing.position, 12.5);
    EXPECT_LE(playing.position, after);
    EXPECT_GT(playing.position, after - 0.1);

    mpv.call(
        Player, "SetPosition",
        {QVariant::fromValue(QDBusObjectPath("/t")), QVariant::fromValue(qlonglong(1234567890))});
    EXPECT_NEAR(parse(reply(runner)).position, 1234.56789, 0.1);

    mpv.call(TestControl, "ClearTrack");
    EXPECT_EQ(reply(runner), "false|missing value|");

    // Consent needs no script: this returns at once.
    runner.runToCompletion("with timeout of 120 seconds\n    tell application \"TV\" to get "
                           "player state\nend timeout");

    mpv.stop();
    EXPECT_EQ(reply(runner), "off");

    // The poller interrupts the runner when it is cancelled: no more answers.
    runner.interrupt();
    EXPECT_EQ(runOnThread(runner), std::nullopt);
}

// Firefox's Position is in whole seconds, but it says the exact time in a
// Seeked at every pause and play: the poll's next reply carries it, once,
// and the helper's paused line gives it.
TEST(MprisScriptRunner, TheExactTimeOfASeekedComesWithTheNextReply) {
    mpris::MprisBus bus;
    MprisScriptRunner runner(bus, "firefox");
    FakePlayer firefox;
    ASSERT_TRUE(firefox.start(
        "firefox", {"--position", "12.34", "--step", "1", "--seeked-at-pause", "--playing"}));
    AdapterStream stream;
    startAndReadFirst(stream, "firefox");
    ASSERT_TRUE(runner.run("", 5)); // chosen, and its seeks watched
    QThread::msleep(300);
    firefox.call(Player, "Pause");
    const double exact = firefox.truePosition();
    QThread::msleep(50); // the signal on its way
    const auto paused = runner.run("", 5);
    ASSERT_TRUE(paused && paused->reading);
    EXPECT_FALSE(paused->reading->playing);
    EXPECT_EQ(paused->reading->position, std::floor(exact));
    ASSERT_TRUE(paused->exactPosition);
    EXPECT_NEAR(*paused->exactPosition, exact, 1e-6);
    EXPECT_GE(paused->exactAge, 0.0);
    EXPECT_LT(paused->exactAge, 1.0);
    const auto again = runner.run("", 5);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->exactPosition); // said once

    ASSERT_TRUE(stream.waitFor(
        [](const json& m) { return m.contains("playing") && !m.value("playing", true); }, 2000));
    ASSERT_TRUE(stream.positionNow());
    EXPECT_NEAR(*stream.positionNow(), exact, 0.002);
}

TEST(MprisScriptRunner, APlayerThatAnswersWithAnErrorGivesAnErrorNumber) {
    mpris::MprisBus bus;
    MprisScriptRunner runner(bus, "mpv");
    FakePlayer mpv;
    ASSERT_TRUE(mpv.start("mpv", {"--no-player-interface"}));
    EXPECT_EQ(reply(runner), "err|-1728");
}

TEST(MprisScriptRunner, APlayerThatDoesNotAnswerGivesNoReplyInTime) {
    mpris::MprisBus bus;
    MprisScriptRunner runner(bus, "mpv");
    FakePlayer mpv;
    ASSERT_TRUE(mpv.start("mpv"));
    ASSERT_NE(reply(runner), "<none>");
    mpv.send(TestControl, "Hang", {3000});
    QThread::msleep(100); // let the player take up the hang
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(runOnThread(runner, 0.5), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
}

// A player stopped by SIGSTOP, followed as "any player": the poller says so
// with the player's name and holds the position; once it runs again the
// position follows it again.
TEST(TVSync, StoppedPlayerIsNotAnsweringAndThePositionHolds) {
    FakePlayer mpv;
    ASSERT_TRUE(mpv.start("mpv", {"--playing", "--position", "10"}));
    struct Resumer { // the player runs again whatever happens
        int pid;
        ~Resumer() { ::kill(pid, SIGCONT); }
    } resumer{mpv.pid()};
    mpris::MprisBus bus;
    MprisScriptRunner runner(bus, "*");
    MprisRunningApps apps(bus);
    LinuxAutomationConsent consent(bus);
    SystemClock clock;
    TVSyncConfig config;
    config.scriptTimeout = 2.0;
    TVSync tv(clock, runner, apps, consent, config);
    tv.start();
    ASSERT_TRUE(waitUntil([&] { return tv.snapshot().position.has_value(); }));

    ASSERT_EQ(::kill(mpv.pid(), SIGSTOP), 0);
    ASSERT_TRUE(waitUntil([&] { return tv.snapshot().status == "mpv is not answering"; }));
    const SyncSnapshot held = tv.snapshot();
    EXPECT_TRUE(held.holding);
    QThread::msleep(7000); // past three polls' time limits: still held, not running on
    EXPECT_EQ(tv.snapshot().position, held.position);
    EXPECT_EQ(tv.snapshot().status, "mpv is not answering");

    ASSERT_EQ(::kill(mpv.pid(), SIGCONT), 0);
    ASSERT_TRUE(waitUntil([&] { return tv.snapshot().status.empty(); }));
    EXPECT_GT(*tv.snapshot().position, *held.position);
    tv.cancel();
}

TEST(MprisRunningApps, PidOfThePlayerAndConsent) {
    mpris::MprisBus bus;
    MprisRunningApps apps(bus);
    LinuxAutomationConsent consent(bus);
    EXPECT_TRUE(apps.processIdentifiers("mpv").empty());
    EXPECT_EQ(consent.determinePermission("mpv", true), consent::ProcessNotFound);

    FakePlayer mpv;
    ASSERT_TRUE(mpv.start("mpv"));
    EXPECT_EQ(apps.processIdentifiers("mpv"), std::vector<int>{mpv.pid()});
    EXPECT_EQ(apps.processIdentifiers("MPV"), std::vector<int>{mpv.pid()});
    EXPECT_TRUE(apps.processIdentifiers("firefox").empty());
    EXPECT_EQ(consent.determinePermission("mpv", true), consent::Granted);
    EXPECT_EQ(consent.determinePermission("firefox", true), consent::ProcessNotFound);
    // Its own word on full screen, where it publishes one.
    EXPECT_EQ(apps.saysFullscreen("mpv"), false);
    FakePlayer vlc;
    ASSERT_TRUE(vlc.start("vlc", {"--fullscreen"}));
    EXPECT_EQ(apps.saysFullscreen("vlc"), true);
    FakePlayer browser;
    ASSERT_TRUE(browser.start("chromium", {"--no-fullscreen-property"}));
    EXPECT_EQ(apps.saysFullscreen("chromium"), std::nullopt);
}

TEST(MprisBus, AnyPlayerFollowsTheOneThatPlaysAndAllAgree) {
    mpris::MprisBus bus;
    MprisScriptRunner runner(bus, "*");
    MprisRunningApps apps(bus);
    FakePlayer mpv, vlc;
    ASSERT_TRUE(mpv.start("mpv", {"--title", "from mpv"}));
    ASSERT_TRUE(vlc.start("vlc.instance42", {"--title", "from vlc"}));
    // Neither plays and none was chosen before.
    EXPECT_EQ(reply(runner), "off");
    EXPECT_TRUE(apps.processIdentifiers("*").empty());

    mpv.call(Player, "Play");
    EXPECT_EQ(parse(reply(runner)).name, "from mpv");
    EXPECT_EQ(apps.processIdentifiers("*"), std::vector<int>{mpv.pid()});

    // Paused, it stays the one followed while nothing else plays.
    mpv.call(Player, "Pause");
    EXPECT_EQ(parse(reply(runner)).name, "from mpv");
    EXPECT_EQ(parse(reply(runner)).state, "false");

    vlc.call(Player, "Play");
    EXPECT_EQ(parse(reply(runner)).name, "from vlc");
    EXPECT_EQ(apps.processIdentifiers("*"), std::vector<int>{vlc.pid()});
    EXPECT_EQ(bus.lastChoice(), "org.mpris.MediaPlayer2.vlc.instance42");

    vlc.stop();
    // The paused mpv is the only player left: followed, shown paused.
    EXPECT_EQ(parse(reply(runner)).state, "false");
    EXPECT_EQ(parse(reply(runner)).name, "from mpv");
    mpv.call(Player, "Play");
    EXPECT_EQ(parse(reply(runner)).name, "from mpv");
}

TEST(MprisBus, AnyPlayerFollowsTheOnlyPlayerWhilePausedFromTheStart) {
    mpris::MprisBus bus;
    MprisScriptRunner runner(bus, "*");
    LinuxPlayerDirectory directory(bus, "*");
    FakePlayer mpv;
    ASSERT_TRUE(mpv.start("mpv", {"--title", "lining up", "--position", "61.5"}));
    // Paused before the program came: its place shows, paused.
    const Reply paused = parse(reply(runner));
    EXPECT_EQ(paused.state, "false");
    EXPECT_EQ(paused.name, "lining up");
    EXPECT_NEAR(paused.position, 61.5, 0.01);
    EXPECT_EQ(directory.followedPlayer(), "org.mpris.MediaPlayer2.mpv");
    // A second paused player makes it a guess: the one followed stays.
    FakePlayer vlc;
    ASSERT_TRUE(vlc.start("vlc", {"--title", "other"}));
    EXPECT_EQ(parse(reply(runner)).name, "lining up");
}

// readChosen() asks a playing player once instead of listing the bus first;
// it must choose and read as choose() then readPlayer() do, on a bus of its
// own history, through every change of who plays and who is there.
TEST(MprisBus, ReadChosenAnswersAsChooseThenRead) {
    FakePlayer mpv, vlc, mpv2;
    ASSERT_TRUE(mpv.start("mpv", {"--title", "from mpv"}));
    ASSERT_TRUE(vlc.start("vlc.instance42", {"--title", "from vlc"}));
    for (const std::string identity : {"*", "mpv", "vlc"}) {
        SCOPED_TRACE(identity);
        mpris::MprisBus fast, plain;
        const auto both = [&](const char* what) {
            SCOPED_TRACE(what);
            const mpris::ChosenRead f = fast.readChosen(identity, 2000);
            const mpris::Choice c = plain.choose(identity, 2000);
            ASSERT_EQ(f.choice.outcome, c.outcome);
            ASSERT_EQ(f.choice.busName, c.busName);
            EXPECT_EQ(fast.lastChoice(), plain.lastChoice());
            ASSERT_EQ(f.read.has_value(), c.busName.has_value());
            if (!c.busName)
                return;
            const mpris::PlayerRead r = plain.readPlayer(*c.busName, 2000);
            EXPECT_EQ(f.read->outcome, r.outcome);
            EXPECT_EQ(f.read->state.playbackStatus, r.state.playbackStatus);
            EXPECT_EQ(f.read->state.title, r.state.title);
            EXPECT_EQ(f.read->state.hasTrack, r.state.hasTrack);
            ASSERT_EQ(f.read->state.position.has_value(), r.state.position.has_value());
            if (r.state.position) {
                EXPECT_NEAR(*f.read->state.position, *r.state.position, 0.05);
            }
        };
        both("none plays");
        mpv.call(Player, "Play");
        both("mpv plays");
        vlc.call(Player, "Play");
        both("both play: the one chosen before stays");
        both("and again, in one question");
        mpv.call(Player, "Pause");
        both("mpv paused");
        ASSERT_TRUE(mpv2.start("mpv.instance7", {"--title", "from mpv 2", "--playing"}));
        both("a second mpv plays");
        vlc.call(Player, "Pause");
        mpv2.call(Player, "Pause");
        both("all paused");
        mpv2.stop();
        both("the second mpv left");
        vlc.call(Player, "Play");
        both("vlc plays again");
        vlc.call(Player, "Pause");
        mpv.call(Player, "Pause");
    }
}

TEST(LinuxPlayerDirectory, ListsThePlayersByNameAndTheOneFollowed) {
    mpris::MprisBus bus;
    const std::string any = "*", named = "vlc";
    LinuxPlayerDirectory anyPlayer(bus, any), vlcOnly(bus, named);
    EXPECT_TRUE(anyPlayer.hasPlayerChoice());
    EXPECT_EQ(anyPlayer.playerInUse(), "");
    EXPECT_EQ(vlcOnly.playerInUse(), "vlc");
    EXPECT_TRUE(anyPlayer.players().empty());
    EXPECT_EQ(anyPlayer.followedPlayer(), std::nullopt);

    // The list comes from the directory's own thread: asking never waits on
    // the bus, and a fresh list follows the asking at once.
    auto sortedPlayers = [&] {
        auto players = anyPlayer.players();
        std::sort(players.begin(), players.end());
        return players;
    };
    FakePlayer mpv, vlc;
    ASSERT_TRUE(mpv.start("mpv"));
    ASSERT_TRUE(vlc.start("vlc.instance_1_58"));
    EXPECT_TRUE(test::waitUntil([&] {
        return sortedPlayers() == std::vector<std::string>{"mpv", "vlc"};
    }));

    MprisScriptRunner runner(bus, named);
    EXPECT_EQ(parse(reply(runner)).state, "false"); // the paused vlc is chosen
    EXPECT_EQ(anyPlayer.followedPlayer(), "org.mpris.MediaPlayer2.vlc.instance_1_58");
    vlc.stop();
    EXPECT_TRUE(
        test::waitUntil([&] { return sortedPlayers() == std::vector<std::string>{"mpv"}; }));
}

TEST(MprisBus, RunnerThreadsAndMainThreadAtOnce) {
    mpris::MprisBus bus;
    MprisScriptRunner runner(bus, "mpv");
    MprisRunningApps apps(bus);
    FakePlayer mpv;
    ASSERT_TRUE(mpv.start("mpv", {"--playing"}));
    std::atomic<int> good{0};
    std::vector<std::thread> pollers;
    for (int i = 0; i < 3; ++i)
        pollers.emplace_back([&] {
            for (int k = 0; k < 15; ++k) {
                const auto r = runner.run(PollScript, 5.0);
                if (r && r->out.rfind("true|", 0) == 0)
                    ++good;
            }
        });
    int pids = 0;
    for (int k = 0; k < 15; ++k)
        if (apps.processIdentifiers("mpv") == std::vector<int>{mpv.pid()})
            ++pids;
    for (auto& t : pollers)
        t.join();
    EXPECT_EQ(good.load(), 45);
    EXPECT_EQ(pids, 15);
}

// A thread that pauses for the bus's news has its pause end when a player
// comes or goes (or its wake-up descriptor is written), and its listing
// stands until then; the listing after each pause is the bus's.
TEST(MprisBus, APauseEndsWhenAPlayerComesOrGoes) {
    mpris::MprisBus bus;
    AskingThread poller;
    using Names = std::vector<std::string>;
    const auto pauseThenList = [&bus](double seconds, int wakeFd = -1) {
        return [&bus, seconds, wakeFd] {
            const mpris::NameWait w = bus.awaitNameChange(seconds, wakeFd);
            Names out{w == mpris::NameWait::Changed   ? "changed"
                      : w == mpris::NameWait::Woken   ? "woken"
                      : w == mpris::NameWait::Elapsed ? "elapsed"
                                                      : "cannot watch"};
            auto names = bus.playerBusNames(2000).value_or(Names{"<no answer>"});
            std::sort(names.begin(), names.end());
            out.insert(out.end(), names.begin(), names.end());
            return out;
        };
    };
    const std::string mpvName = "org.mpris.MediaPlayer2.mpv",
                      vlcName = "org.mpris.MediaPlayer2.vlc.instance3";
    EXPECT_EQ(poller.ask(pauseThenList(0.01)), Names{"elapsed"});
    EXPECT_EQ(poller.ask(pauseThenList(0.01)), Names{"elapsed"});

    FakePlayer mpv, vlc;
    poller.begin(pauseThenList(20));
    ASSERT_TRUE(mpv.start("mpv"));
    EXPECT_EQ(poller.result(), (Names{"changed", mpvName}));
    EXPECT_EQ(poller.ask(pauseThenList(0.01)), (Names{"elapsed", mpvName}));
    // A player that comes while the thread does not pause ends its next pause at once.
    ASSERT_TRUE(vlc.start("vlc.instance3"));
    EXPECT_EQ(poller.ask(pauseThenList(20)), (Names{"changed", mpvName, vlcName}));
    EXPECT_EQ(poller.ask(pauseThenList(0.01)), (Names{"elapsed", mpvName, vlcName}));

    poller.begin(pauseThenList(20));
    mpv.stop();
    EXPECT_EQ(poller.result(), (Names{"changed", vlcName}));
    poller.begin(pauseThenList(20));
    vlc.stop();
    EXPECT_EQ(poller.result(), Names{"changed"});
    EXPECT_EQ(poller.ask(pauseThenList(0.01)), Names{"elapsed"});

    const int wake = eventfd(0, EFD_CLOEXEC);
    ASSERT_GE(wake, 0);
    poller.begin(pauseThenList(20, wake));
    const std::uint64_t one = 1;
    EXPECT_EQ(write(wake, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    EXPECT_EQ(poller.result(), Names{"woken"});
    close(wake);
}

// A thread that never pauses keeps its listing between questions too, and
// still sees each player that comes or goes.
TEST(MprisBus, ListingsOfAThreadThatDoesNotPauseFollowThePlayers) {
    mpris::MprisBus bus;
    using Names = std::vector<std::string>;
    const auto names = [&bus] { return bus.playerBusNames(2000).value_or(Names{"<no answer>"}); };
    EXPECT_EQ(names(), Names{});
    EXPECT_EQ(names(), Names{});
    FakePlayer mpv;
    ASSERT_TRUE(mpv.start("mpv"));
    EXPECT_TRUE(waitUntil([&] { return names() == Names{"org.mpris.MediaPlayer2.mpv"}; }));
    mpv.stop();
    EXPECT_TRUE(waitUntil([&] { return names().empty(); }));
}

// The poller's pause ends when a player appears: with a pause far longer
// than the test, the player is found at once; cancelling ends the pause.
TEST(TVSync, APlayerThatAppearsIsFoundWithoutWaitingForThePause) {
    mpris::MprisBus bus;
    MprisScriptRunner runner(bus, "mpv");
    MprisRunningApps apps(bus);
    LinuxAutomationConsent consent(bus);
    SystemClock clock;
    TVSyncConfig config;
    config.pollPause = 600;
    TVSync tv(clock, runner, apps, consent, config);
    tv.start();
    ASSERT_TRUE(waitUntil([&] { return !tv.snapshot().status.empty(); }));
    QThread::msleep(300); // the first poll ended and found none: the poller pauses
    EXPECT_FALSE(tv.snapshot().position.has_value());
    FakePlayer mpv;
    ASSERT_TRUE(mpv.start("mpv", {"--playing", "--position", "10"}));
    EXPECT_TRUE(waitUntil([&] { return tv.snapshot().position.has_value(); }));
    tv.cancel(); // ends the pause: joined at once, not 600 s later
}

TEST(NowPlayingHelper, FollowsThePlayer) {
    FakePlayer mpv;
    ASSERT_TRUE(mpv.start("mpv", {"--title", "Show S01E02", "--position", "100", "--playing"}));
    AdapterStream stream;
    ASSERT_TRUE(stream.start("mpv"));
    auto first = stream.next(5000);
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)["type"], "data");
    EXPECT_EQ((*first)["diff"], false);
    EXPECT_EQ(stream.merged()["bundleIdentifier"], "mpv");
    EXPECT_EQ(stream.merged()["title"], "Show S01E02");
    EXPECT_EQ(stream.merged()["playing"], true);
    ASSERT_TRUE(stream.positionNow());
    EXPECT_NEAR(*stream.positionNow(), mpv.position(), 0.05);

    // While playing, a line comes about once a second even without signals.
    auto tick = stream.next(2500);
    ASSERT_TRUE(tick);
    EXPECT_EQ((*tick)["diff"], true);
    EXPECT_TRUE((*tick)["payload"].contains("elapsedTime"));
    EXPECT_NEAR(*stream.positionNow(), mpv.position(), 0.05);

    mpv.call(Player, "Pause");
    const double pausedAt = mpv.position();
    ASSERT_TRUE(stream.waitFor(
        [](const json& m) { return m.contains("playing") && !m.value("playing", true); }, 2000));
    EXPECT_NEAR(*stream.positionNow(), pausedAt, 0.01);

    const auto seekStart = std::chrono::steady_clock::now();
    mpv.call(
        Player, "SetPosition",
        {QVariant::fromValue(QDBusObjectPath("/t")), QVariant::fromValue(qlonglong(300'000'000))});
    ASSERT_TRUE(stream.waitFor(
        [](const json& m) {
            return m.contains("elapsedTime") &&
                   std::abs(m["elapsedTime"].get<double>() - 300) < 0.01;
        },
        2000));
    EXPECT_LT(std::chrono::steady_clock::now() - seekStart, std::chrono::milliseconds(500));

    mpv.call(TestControl, "SetTitle", {"Show S01E03"});
    ASSERT_TRUE(
        stream.waitFor([](const json& m) { return m.value("title", "") == "Show S01E03"; }, 2000));

    mpv.call(TestControl, "ClearTrack");
    ASSERT_TRUE(stream.waitFor([](const json& m) { return !m.contains("elapsedTime"); }, 2000));
    EXPECT_EQ(stream.merged()["bundleIdentifier"], "mpv");

    mpv.stop();
    ASSERT_TRUE(stream.waitFor([](const json& m) { return m.empty(); }, 2000));
}

namespace {

/// How closely a source followed the fake player's true position.
struct Followed {
    std::vector<double> errors; // |source - truth|
    double largestBackStep = 0; // while playing
    double median() {
        std::sort(errors.begin(), errors.end());
        return errors.empty() ? 1e9 : errors[errors.size() / 2];
    }
};

/// Samples the poller and the helper every 20 ms for `seconds` against the truth.
void follow(FakePlayer& player, TVSync& poller, AdapterStream& stream, double seconds,
            Followed& polled, Followed& streamed) {
    std::optional<double> lastPolled, lastStreamed;
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (std::chrono::steady_clock::now() < until) {
        stream.drain();
        const double before = player.truePosition();
        const auto p = poller.snapshot().position;
        const auto m = stream.positionNow();
        const double truth = (before + player.truePosition()) / 2;
        if (p) {
            polled.errors.push_back(std::abs(*p - truth));
            if (lastPolled)
                polled.largestBackStep = std::max(polled.largestBackStep, *lastPolled - *p);
            lastPolled = p;
        }
        if (m) {
            streamed.errors.push_back(std::abs(*m - truth));
            if (lastStreamed)
                streamed.largestBackStep = std::max(streamed.largestBackStep, *lastStreamed - *m);
            lastStreamed = m;
        }
        QThread::msleep(20);
    }
}

} // namespace

TEST(SteppingPlayers, PollAndHelperFollowTheTruePositionThroughRatePauseAndSeek) {
    struct Case {
        const char* step;
        const char* rate;
    } cases[] = {{"0.1", "1"}, {"0.5", "1"}, {"1", "1.5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("step ") + c.step + ", rate " + c.rate);
        FakePlayer vlc;
        ASSERT_TRUE(vlc.start(
            "vlc", {"--position", "100.3", "--playing", "--step", c.step, "--rate", c.rate}));
        mpris::MprisBus bus;
        MprisScriptRunner runner(bus, "vlc");
        MprisRunningApps apps(bus);
        LinuxAutomationConsent consent(bus);
        SystemClock clock;
        TVSyncConfig config;
        config.tvIdentity = "vlc";
        config.pollPause = LinuxPlayerServices::PollPause;
        TVSync poller(clock, runner, apps, consent, config);
        poller.start();
        AdapterStream stream;
        ASSERT_NO_FATAL_FAILURE(startAndReadFirst(stream, "vlc"));

        // Settled after a few steps: close, and never back while playing.
        Followed polled, streamed;
        follow(vlc, poller, stream, 3.0, polled, streamed);
        polled = {};
        streamed = {};
        follow(vlc, poller, stream, 3.0, polled, streamed);
        EXPECT_LT(polled.median(), 0.08);
        EXPECT_LT(streamed.median(), 0.08);
        EXPECT_LT(polled.largestBackStep, 0.03);
        EXPECT_LT(streamed.largestBackStep, 0.03);

        // Another rate: followed from the next reading, the helper at once.
        vlc.call(TestControl, "SetRate", {2.0});
        Followed polledFast, streamedFast;
        follow(vlc, poller, stream, 1.0, polledFast, streamedFast);
        polledFast = {};
        streamedFast = {};
        follow(vlc, poller, stream, 2.0, polledFast, streamedFast);
        EXPECT_LT(polledFast.median(), 0.1);
        EXPECT_LT(streamedFast.median(), 0.1);

        // Paused: both show what the player reports, exactly.
        vlc.call(Player, "Pause");
        QThread::msleep(700);
        stream.drain();
        const double paused = vlc.position();
        EXPECT_EQ(poller.snapshot().position, paused);
        EXPECT_NEAR(*stream.positionNow(), paused, 1e-6);

        // A seek while playing: there at once.
        vlc.call(Player, "Play");
        vlc.call(Player, "SetPosition",
                 {QVariant::fromValue(QDBusObjectPath("/t")),
                  QVariant::fromValue(qlonglong(300'250'000))});
        QThread::msleep(500);
        stream.drain();
        const double truth = vlc.truePosition();
        // The poll hears no Seeked: a target held until the next step is a
        // lower bound from its next reading, up to a pause of playback late.
        EXPECT_NEAR(*poller.snapshot().position, truth, 0.5);
        EXPECT_NEAR(*stream.positionNow(), truth, 0.25);
        poller.cancel();
    }
}

TEST(SteppingPlayers, AnUntaggedFileIsNamedByItsUrl) {
    FakePlayer vlc;
    ASSERT_TRUE(vlc.start(
        "vlc", {"--title", "", "--url", "file:///v/Show%20S01E05.mkv", "--position", "3"}));
    mpris::MprisBus bus;
    MprisScriptRunner runner(bus, "vlc");
    EXPECT_EQ(reply(runner), "false|3|Show S01E05.mkv");
    AdapterStream stream;
    ASSERT_NO_FATAL_FAILURE(startAndReadFirst(stream, "vlc"));
    EXPECT_EQ(stream.merged()["title"], "Show S01E05.mkv");
}

TEST(NowPlayingHelper, NamesAnotherPlayerAndFollowsAnyAsStar) {
    FakePlayer mpv;
    ASSERT_TRUE(mpv.start("mpv", {"--playing"}));
    {
        AdapterStream stream;
        ASSERT_NO_FATAL_FAILURE(startAndReadFirst(stream, "firefox"));
        EXPECT_EQ(stream.merged()["bundleIdentifier"], "mpv");
    }
    AdapterStream any;
    ASSERT_NO_FATAL_FAILURE(startAndReadFirst(any, ""));
    EXPECT_EQ(any.merged()["bundleIdentifier"], "*");
    EXPECT_TRUE(any.merged().contains("elapsedTime"));
}

TEST(NowPlayingHelper, APlayerThatAnswersWithAnErrorHasNoPosition) {
    FakePlayer mpv;
    ASSERT_TRUE(mpv.start("mpv", {"--no-player-interface"}));
    AdapterStream stream;
    ASSERT_NO_FATAL_FAILURE(startAndReadFirst(stream, "mpv"));
    EXPECT_EQ(stream.merged()["bundleIdentifier"], "mpv");
    EXPECT_FALSE(stream.merged().contains("elapsedTime"));
    EXPECT_EQ(stream.merged()["playing"], false);
}

TEST(NowPlayingHelper, AdapterScriptRefusesOtherCommandLines) {
    struct Case {
        QStringList args;
        int exitCode;
    };
    const std::vector<Case> cases = {
        {{CAPLUMINA_ADAPTER_SCRIPT}, 2},
        {{CAPLUMINA_ADAPTER_SCRIPT, CAPLUMINA_ADAPTER_FRAMEWORK, "get"}, 2},
        {{CAPLUMINA_ADAPTER_SCRIPT, "/nonexistent/MediaRemoteAdapter.framework", "stream"}, 1},
    };
    for (const Case& c : cases) {
        QProcess p;
        endsWithTheTest(p);
        p.start("/usr/bin/perl", c.args);
        ASSERT_TRUE(p.waitForFinished(5000));
        EXPECT_EQ(p.exitCode(), c.exitCode) << c.args.join(' ').toStdString();
    }
}
