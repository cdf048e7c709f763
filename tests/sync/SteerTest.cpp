// Steering the player: subtitle time back to player time, the command for
// each request per player capability, the timing of a pause at a line's
// end, the TV app's scripts, and the steering thread with a fake player.

#include "core/TimeMapping.h"
#include "support/SyncFakes.h"
#include "sync/PlayerSteering.h"
#include "sync/SteerDecisions.h"
#include "sync/TVPlayerControl.h"
#include "sync/TVScripts.h"

#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace caplumina {
namespace {

using Kind = PlayerCommand::Kind;

// The mapping takes player time to subtitle time as player * scale + offset, and the initialisers
// give offset, scale and secondOffset in that order. The inverse must therefore subtract the
// offset before it divides: "rate and offset" gives (93 + 3) / 0.96 = 100. For the second track
// its own offset comes off as well: 51.5 - 1.5 - 2 = 48. A result before zero stays negative here;
// commandFor is what clamps it.
TEST(TimeMapping, PlayerTimeInvertsTheTicksMappingForBothTracks) {
    struct Case {
        const char* what;
        TimeMapping m;
        double subtitleT; // of the first track, or of the second with `second`
        bool second;
        double player;
    } cases[] = {
        {"identity", {0, 1, 0}, 61.25, false, 61.25},
        {"offset late", {2.5, 1, 0}, 61.25, false, 58.75},
        {"offset early", {-12.5, 1, 0}, 10, false, 22.5},
        {"25/24 rate", {0, 25.0 / 24.0, 0}, 1250, false, 1200},
        {"rate and offset", {-3, 0.96, 0}, 93, false, 100},
        {"before the player's start", {5, 1, 0}, 2, false, -3},
        {"second track, extra offset", {2, 1, 1.5}, 51.5, true, 48},
        {"second track, rate", {-3, 0.96, -1}, 92, true, 100},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const double got =
            k.second ? k.m.playerTimeOfSecond(k.subtitleT) : k.m.playerTime(k.subtitleT);
        EXPECT_NEAR(got, k.player, 1e-9);
        // And back through the tick's mapping (the second track adds its offset on top).
        const double back = k.m.subtitleTime(got) + (k.second ? k.m.secondOffset : 0);
        EXPECT_NEAR(back, k.subtitleT, 1e-9);
    }
}

// The scale is the subtitle distance over the player distance, and the offset is what remains at a
// mark. In the first case that is (1348 - 98) / (1300 - 100) = 1250 / 1200, then 98 - 100 * scale,
// about -6.17. Swapping the marks flips the sign of both distances, so the mapping stays the same.
TEST(TimeMapping, TwoPointCalibrationMapsEachMarkBackToItsPosition) {
    struct Case {
        double v1, t1, v2, t2;
        double scale, offset;
    } cases[] = {
        {100, 98, 1300, 1348, 1250.0 / 1200.0, 98 - 100 * (1250.0 / 1200.0)},
        {1300, 1348, 100, 98, 1250.0 / 1200.0, 98 - 100 * (1250.0 / 1200.0)}, // marks swapped
        {60, 61.5, 2460, 2365.5, 0.96, 61.5 - 60 * 0.96},
    };
    for (const Case& k : cases) {
        const auto m = mappingThrough(k.v1, k.t1, k.v2, k.t2);
        ASSERT_TRUE(m);
        EXPECT_NEAR(m->scale, k.scale, 1e-12);
        EXPECT_NEAR(m->offset, k.offset, 1e-9);
        EXPECT_NEAR(m->playerTime(k.t1), k.v1, 1e-9);
        EXPECT_NEAR(m->playerTime(k.t2), k.v2, 1e-9);
    }
    // Two marks at one player position span no time, so no rate can be derived. The result is
    // empty instead of a division by zero.
    EXPECT_FALSE(mappingThrough(5, 1, 5, 2));
}

// Builds a player state from its capabilities. The five flags stand side by side as plain bools,
// so a swapped pair still compiles: the order is control, seek, pause, play, playing. Fields not
// passed, such as rate, absoluteSeekWithoutTrack and positionIsShownFrame, keep their defaults,
// and a test that depends on one sets it afterwards.
SteerableState mprisState(bool control, bool seek, bool pause, bool play, bool playing,
                          std::string track, std::optional<double> position) {
    SteerableState s;
    s.canControl = control;
    s.canSeek = seek;
    s.canPause = pause;
    s.canPlay = play;
    s.playing = playing;
    s.trackId = std::move(track);
    s.position = position;
    return s;
}

// A choice has three forms: a command with an empty refusal, no command with a hint (refused), and
// no command with an empty refusal (the player is already in the wanted state). Each case checks
// both fields, since the command alone can't tell the last two apart.
TEST(SteerDecisions, CommandPerPlayerCapability) {
    const SteerOrder seek{SteerOrder::Kind::SeekTo, 61.25};
    const SteerOrder pause{SteerOrder::Kind::Pause, 0};
    const SteerOrder play{SteerOrder::Kind::Play, 0};
    const SteerOrder pauseAt{SteerOrder::Kind::PauseAt, 70};
    const std::string track = "/org/mpv/Track/1";
    // MPRIS uses this path to say that there is no current track. It isn't empty, yet it must be
    // treated like a missing id, because a SetPosition naming it would address no track.
    const std::string noTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";
    SteerableState tv;
    tv.canControl = tv.canSeek = tv.canPause = tv.canPlay = true;
    // With this flag an absolute seek goes out even though the track id is empty. The state has a
    // position too, so a relative seek of 51.25 s would also be possible; the last case shows that
    // the flag wins.
    tv.absoluteSeekWithoutTrack = true;
    tv.position = 10;
    // Without a usable track id the seek becomes a distance from the position read: 61.25 - 100 =
    // -38.75, or 61.25 - 50 = 11.25. That is why a missing position matters only there. A PauseAt
    // order yields a plain pause even at 69.99 for a target of 70, since commandFor doesn't look
    // at the timing; pauseAtStep decides that.
    struct Case {
        const char* what;
        SteerOrder order;
        SteerableState state;
        std::optional<PlayerCommand> command;
        const char* refusal;
    } cases[] = {
        {"seek with a track id", seek, mprisState(true, true, true, true, true, track, 100),
         PlayerCommand{Kind::SetPosition, 61.25, track}, ""},
        {"seek without a track id: by the distance", seek,
         mprisState(true, true, true, true, true, "", 100), PlayerCommand{Kind::Seek, -38.75, ""},
         ""},
        {"seek with the no-track id: by the distance", seek,
         mprisState(true, true, true, true, false, noTrack, 50),
         PlayerCommand{Kind::Seek, 11.25, ""}, ""},
        {"seek without id or position", seek,
         mprisState(true, true, true, true, true, "", std::nullopt), std::nullopt,
         steer::kNoPositionHint},
        {"seek before zero lands at zero",
         {SteerOrder::Kind::SeekTo, -3},
         mprisState(true, true, true, true, true, track, 100),
         PlayerCommand{Kind::SetPosition, 0, track},
         ""},
        {"CanSeek false", seek, mprisState(true, false, true, true, true, track, 100), std::nullopt,
         steer::kCannotSeekHint},
        {"CanControl false refuses everything", seek,
         mprisState(false, true, true, true, true, track, 100), std::nullopt,
         steer::kCannotControlHint},
        {"CanControl false, pause", pause, mprisState(false, true, true, true, true, track, 1),
         std::nullopt, steer::kCannotControlHint},
        {"pause while playing", pause, mprisState(true, true, true, true, true, track, 1),
         PlayerCommand{Kind::Pause, 0, ""}, ""},
        {"pause while paused: nothing to do", pause,
         mprisState(true, true, true, true, false, track, 1), std::nullopt, ""},
        {"CanPause false", pause, mprisState(true, true, false, true, true, track, 1), std::nullopt,
         steer::kCannotPauseHint},
        {"pause at a position is a pause", pauseAt,
         mprisState(true, false, true, true, true, "", 69.99), PlayerCommand{Kind::Pause, 0, ""},
         ""},
        {"play while paused", play, mprisState(true, true, true, true, false, track, 1),
         PlayerCommand{Kind::Play, 0, ""}, ""},
        {"play while playing: nothing to do", play,
         mprisState(true, true, true, true, true, track, 1), std::nullopt, ""},
        {"CanPlay false", play, mprisState(true, true, true, false, false, track, 1), std::nullopt,
         steer::kCannotPlayHint},
        {"the TV app seeks by position without an id", seek, tv,
         PlayerCommand{Kind::SetPosition, 61.25, ""}, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const SteerChoice choice = commandFor(k.order, k.state);
        EXPECT_EQ(choice.command, k.command);
        EXPECT_EQ(choice.refusal, k.refusal);
    }
}

// The two flags offered are seeking and pausing. Pausing needs both canPause and canPlay, so a
// player that can pause but not resume isn't offered it. A missing player or canControl false
// turns off both, whatever the other capabilities say.
TEST(SteerDecisions, WhatTheMenuOffers) {
    struct Case {
        std::optional<SteerableState> state;
        SteerAvailability offered;
    } cases[] = {
        {std::nullopt, {false, false, steer::kNoPlayerHint}},
        {mprisState(false, true, true, true, true, "", 1),
         {false, false, steer::kCannotControlHint}},
        {mprisState(true, true, true, true, true, "", 1), {true, true, ""}},
        {mprisState(true, false, true, true, true, "", 1), {false, true, steer::kCannotSeekHint}},
        {mprisState(true, true, false, true, true, "", 1), {true, false, steer::kCannotPauseHint}},
        {mprisState(true, true, true, false, true, "", 1), {true, false, steer::kCannotPlayHint}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(steerAvailability(k.state), k.offered) << k.offered.hint;
}

TEST(SteerDecisions, PauseAtLandsAfterTheTargetNeverBefore) {
    const auto at = [](double position, bool playing, double rate = 1.0) {
        SteerableState s = mprisState(true, true, true, true, playing, "", position);
        s.rate = rate;
        return s;
    };
    using K = PauseStep::Kind;
    struct Case {
        const char* what;
        SteerableState state;
        double target;
        PauseStep step;
    } cases[] = {
        {"far ahead: the longest wait", at(60, true), 61.5, {K::Wait, steer::kLongestWait}},
        {"ahead: most of the time left, at most the longest wait",
         at(60.8, true),
         61.5,
         {K::Wait, steer::kLongestWait}},
        {"near: read often", at(61.0, true), 61.5, {K::Wait, steer::kNearWait}},
        {"close: the time left exactly", at(61.49, true), 61.5, {K::Wait, 0.01}},
        {"a hair ahead: the shortest wait",
         at(61.499, true),
         61.5,
         {K::Wait, steer::kShortestWait}},
        {"at the target", at(61.5, true), 61.5, {K::PauseNow, 0}},
        {"just past", at(61.54, true), 61.5, {K::PauseNow, 0}},
        {"half a second past: sought past it", at(62.1, true), 61.5, {K::GiveUp, 0}},
        {"sought far back", at(40, true), 61.5, {K::GiveUp, 0}},
        {"paused by the user", at(61.2, false), 61.5, {K::GiveUp, 0}},
        {"played at double speed", at(61.49, true, 2.0), 61.5, {K::Wait, 0.005}},
        {"stopped rate", at(61.3, true, 0.0), 61.5, {K::GiveUp, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const PauseStep step = pauseAtStep(k.state, k.target);
        EXPECT_EQ(step.kind, k.step.kind);
        // The seconds are compared for every kind of step, so PauseNow and GiveUp must carry 0.
        EXPECT_NEAR(step.seconds, k.step.seconds, 1e-9);
    }
    // Without a position there is no time left to work out, so the order is given up even though
    // the player is playing.
    SteerableState noPosition = at(0, true);
    noPosition.position.reset();
    EXPECT_EQ(pauseAtStep(noPosition, 5).kind, K::GiveUp);
}

// While the same reading repeats, the estimate adds the time since that reading was first seen; a
// new reading restarts the count. In the first run 3.30 becomes 3.40 after 0.10 s. The new 3.58 at
// 0.26 s is then taken as it is, and by 0.40 s it has become 3.58 + 0.14 = 3.72. Paused players
// and shown frames get no such addition.
TEST(SteerDecisions, APositionRefreshedNowAndThenIsCarriedOnNeverAhead) {
    const auto reading = [](double position, bool playing, bool shownFrame) {
        SteerableState s = mprisState(true, true, true, true, playing, "", position);
        s.positionIsShownFrame = shownFrame;
        return s;
    };
    struct Step {
        double position, now;
        bool playing, shownFrame;
        double estimate;
    };
    const std::vector<std::vector<Step>> runs = {
        // VLC's steps of 0.28 s: carried on from when each was first seen.
        {{3.30, 0.00, true, false, 3.30},
         {3.30, 0.10, true, false, 3.40},
         {3.58, 0.26, true, false, 3.58},
         {3.58, 0.40, true, false, 3.72}},
        // mpv's shown frame stands while it shows: no carrying on.
        {{3.28, 0.00, true, true, 3.28}, {3.28, 0.03, true, true, 3.28}},
        // Paused: the reading is the position.
        {{5.0, 0.0, false, false, 5.0}, {5.0, 1.0, false, false, 5.0}},
    };
    for (const auto& run : runs) {
        // The estimate remembers the last reading and when it was first seen, so each run needs
        // its own, and the steps within a run must stay in time order.
        PositionEstimate e;
        for (const Step& k : run)
            EXPECT_NEAR(e.at(reading(k.position, k.playing, k.shownFrame), k.now), k.estimate, 1e-9)
                << k.now;
    }
}

TEST(TVPlayerControl, ScriptsOfEachCommand) {
    // The whole script is compared, spaces included. The running check comes before the tell block
    // because telling a closed application to do something would launch it. The three results,
    // "ok", "err|" with the number, and "off", are the ones tvCommandReply tells apart below.
    const auto guarded = [](const std::string& statement) {
        return "if application \"TV\" is running then\n"
               "    tell application \"TV\"\n"
               "        try\n"
               "            " +
               statement +
               "\n"
               "            return \"ok\"\n"
               "        on error errm number errn\n"
               "            return \"err|\" & (errn as text)\n"
               "        end try\n"
               "    end tell\n"
               "else\n"
               "    return \"off\"\n"
               "end if";
    };
    EXPECT_EQ(tvCommandScript({Kind::SetPosition, 61.25, ""}),
              guarded("set player position to 61.250"));
    // Positions are written with three decimals, rounded: 1234.56789 becomes 1234.568. A negative
    // one is clamped to 0.000, while NaN has no usable text and gives no script.
    EXPECT_EQ(tvCommandScript({Kind::SetPosition, 1234.56789, ""}),
              guarded("set player position to 1234.568"));
    EXPECT_EQ(tvCommandScript({Kind::SetPosition, -2, ""}),
              guarded("set player position to 0.000"));
    EXPECT_EQ(tvCommandScript({Kind::SetPosition, NAN, ""}), std::nullopt);
    EXPECT_EQ(tvCommandScript({Kind::Pause, 0, ""}), guarded("pause"));
    EXPECT_EQ(tvCommandScript({Kind::Play, 0, ""}), guarded("play"));
    // There is no script for a relative seek. None is needed, because states read from the TV app
    // set absoluteSeekWithoutTrack, so commandFor picks SetPosition for them.
    EXPECT_EQ(tvCommandScript({Kind::Seek, 5, ""}), std::nullopt);
}

TEST(TVPlayerControl, RepliesRead) {
    EXPECT_EQ(tvCommandReply(ScriptOutput{"ok", ""}), PlayerReply::Ok);
    EXPECT_EQ(tvCommandReply(ScriptOutput{"off", ""}), PlayerReply::NoPlayer);
    EXPECT_EQ(tvCommandReply(ScriptOutput{"err|-1743", ""}), PlayerReply::Failed);
    EXPECT_EQ(tvCommandReply(std::nullopt), PlayerReply::TimedOut);

    SteerableState s;
    // The position may come with a decimal comma, depending on the system's number format; it must
    // be read as 12.5, not cut to 12.
    EXPECT_EQ(tvStateFromReply(ScriptOutput{"true|12,5|Episode 1", ""}, s), PlayerReply::Ok);
    EXPECT_TRUE(s.canControl && s.canSeek && s.canPause && s.canPlay && s.playing);
    EXPECT_TRUE(s.absoluteSeekWithoutTrack);
    EXPECT_EQ(s.position, 12.5);
    // The same state object is used again on purpose: the capabilities and the 12.5 left by the
    // previous reply must be cleared, not kept.
    EXPECT_EQ(tvStateFromReply(ScriptOutput{"false|missing value|", ""}, s), PlayerReply::Ok);
    EXPECT_FALSE(s.canControl); // no current item: nothing to steer
    EXPECT_FALSE(s.position);
    EXPECT_EQ(tvStateFromReply(ScriptOutput{"off", ""}, s), PlayerReply::NoPlayer);
    EXPECT_EQ(tvStateFromReply(ScriptOutput{"err|-1743", ""}, s), PlayerReply::Failed);
    EXPECT_EQ(tvStateFromReply(std::nullopt, s), PlayerReply::TimedOut);
}

TEST(TVPlayerControl, ReadsWithThePollScriptAndSeeksByScript) {
    test::ScriptedRunner runner;
    // The runner hands out its replies in the order pushed, so the first answers the read and the
    // second the command.
    runner.pushOut("true|100.5|Show");
    runner.pushOut("ok");
    TVPlayerControl control(runner);
    SteerableState s;
    ASSERT_EQ(control.read(s, 0.5), PlayerReply::Ok);
    // The state just read goes straight into commandFor, which ties the two halves together: the
    // flag set by the read makes this an absolute seek without a track id.
    const SteerChoice choice = commandFor({SteerOrder::Kind::SeekTo, 42}, s);
    ASSERT_TRUE(choice.command);
    EXPECT_EQ(control.execute(*choice.command, 1.0), PlayerReply::Ok);
    const auto scripts = runner.scripts();
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_EQ(scripts[0], std::string(kPollScript));
    EXPECT_NE(scripts[1].find("set player position to 42.000"), std::string::npos);
    EXPECT_EQ(runner.timeouts(), (std::vector<double>{0.5, 1.0}));
}

/// A player that plays in real time from `startAt`, takes every command and
/// records them.
class FakePlayer final : public PlayerControl {
public:
    using Clock = std::chrono::steady_clock;
    // Called on the steering thread while the test looks at the same fields, hence the lock. The
    // state is filled in whatever the reply, so the caller has to go by the reply and not by the
    // state.
    PlayerReply read(SteerableState& state, double) override {
        std::lock_guard lock(mutex);
        ++reads;
        state = mprisState(true, canSeek, true, true, playing, "/t/1", positionNow());
        return reply;
    }
    PlayerReply execute(const PlayerCommand& command, double) override {
        std::lock_guard lock(mutex);
        commands.push_back(command);
        if (command.kind == Kind::Pause) {
            // The position must be taken before playing is cleared, since positionNow returns the
            // bare base once paused. Starting at 10 and paused after 0.3 s, this keeps 10.3; the
            // other order would fall back to 10.
            base = positionNow();
            playing = false;
            pausedAt = base;
        } else if (command.kind == Kind::SetPosition) {
            base = command.seconds;
            // Without a new start time, the time played before the seek would be added on top of
            // the new position.
            since = Clock::now();
        }
        return PlayerReply::Ok;
    }
    // Takes no lock itself: read and execute call it with the mutex held, and std::mutex can't be
    // locked twice by one thread.
    double positionNow() const {
        return playing ? base + std::chrono::duration<double>(Clock::now() - since).count() : base;
    }

    std::mutex mutex;
    double base = 0;
    Clock::time_point since = Clock::now();
    bool playing = true;
    bool canSeek = true;
    PlayerReply reply = PlayerReply::Ok;
    int reads = 0;
    std::vector<PlayerCommand> commands;
    std::optional<double> pausedAt;
};

// Asks the predicate every 2 ms until it holds or the time is up. Don't hold the player's mutex
// while waiting here, as the steering thread needs it for each read and command.
template <class Pred> bool eventually(Pred pred, double seconds = 5) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (pred())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // One last look after the deadline, so that a change during the final sleep still counts.
    return pred();
}

TEST(PlayerSteering, ReadsAtOnceAndSendsTheChosenCommand) {
    FakePlayer player;
    // Set before the steering object exists, so no other thread can be reading it yet and no lock
    // is needed. The player is also declared first, so that it outlives the steering that uses it.
    player.base = 100;
    PlayerSteering steering(player, 60);
    ASSERT_TRUE(eventually([&] { return steering.report().state.has_value(); }));
    EXPECT_TRUE(steering.report().state->canSeek);
    // send only queues the order and returns its serial number. The outcome belongs to this order
    // only once finished shows that serial, so every test waits for it before reading the rest.
    const std::uint64_t serial = steering.send({SteerOrder::Kind::SeekTo, 42});
    ASSERT_TRUE(eventually([&] { return steering.report().finished == serial; }));
    EXPECT_EQ(steering.report().outcome, SteerReport::Outcome::Done);
    // Declared after the steering, so the lock is released before the steering is destroyed and
    // its thread can't be left waiting for the mutex at shutdown.
    std::lock_guard lock(player.mutex);
    ASSERT_EQ(player.commands.size(), 1u);
    EXPECT_EQ(player.commands[0], (PlayerCommand{Kind::SetPosition, 42, "/t/1"}));
}

TEST(PlayerSteering, RefusalsAndSilenceAreReported) {
    FakePlayer player;
    player.canSeek = false;
    PlayerSteering steering(player, 60);
    std::uint64_t serial = steering.send({SteerOrder::Kind::SeekTo, 42});
    ASSERT_TRUE(eventually([&] { return steering.report().finished == serial; }));
    EXPECT_EQ(steering.report().outcome, SteerReport::Outcome::Refused);
    EXPECT_EQ(steering.report().message, steer::kCannotSeekHint);
    {
        // The lock has its own scope because the steering thread must be able to read the player
        // during the wait below.
        std::lock_guard lock(player.mutex);
        player.reply = PlayerReply::NoPlayer;
    }
    serial = steering.send({SteerOrder::Kind::Pause, 0});
    ASSERT_TRUE(eventually([&] { return steering.report().finished == serial; }));
    EXPECT_EQ(steering.report().outcome, SteerReport::Outcome::Failed);
    EXPECT_FALSE(steering.report().state); // no player now
    std::lock_guard lock(player.mutex);
    // Neither order got as far as execute: the first was refused from the state read, the second
    // ended at the failed read.
    EXPECT_TRUE(player.commands.empty());
}

TEST(PlayerSteering, PauseAtWaitsForThePositionAndIsNeverEarly) {
    FakePlayer player;
    player.base = 10;
    // Restarts the player's clock so that time spent on setup doesn't eat into the 0.3 s before
    // the target.
    player.since = FakePlayer::Clock::now();
    PlayerSteering steering(player, 60);
    const double target = 10.3;
    const std::uint64_t serial = steering.send({SteerOrder::Kind::PauseAt, target});
    ASSERT_TRUE(eventually([&] { return steering.report().finished == serial; }));
    EXPECT_EQ(steering.report().outcome, SteerReport::Outcome::Done);
    std::lock_guard lock(player.mutex);
    ASSERT_TRUE(player.pausedAt);
    // pausedAt is taken inside execute, so it shows where the player really stopped. It may lie
    // past the target through thread delays, but never before it.
    EXPECT_GE(*player.pausedAt, target);
    EXPECT_GT(player.reads, 2); // it read again as the end came near
}

TEST(PlayerSteering, ANewerOrderEndsAWaitingPause) {
    FakePlayer player;
    player.base = 10;
    PlayerSteering steering(player, 60);
    // The target is 4 s ahead, so this pause can't fall due within the 50 ms before the seek is
    // sent.
    const std::uint64_t waiting = steering.send({SteerOrder::Kind::PauseAt, 14});
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::uint64_t seek = steering.send({SteerOrder::Kind::SeekTo, 3});
    ASSERT_TRUE(eventually([&] { return steering.report().finished == seek; }));
    std::lock_guard lock(player.mutex);
    ASSERT_EQ(player.commands.size(), 1u); // the seek; the pause never went out
    EXPECT_EQ(player.commands[0].kind, Kind::SetPosition);
    // Serials rise in the order of sending, which is how a newer order can be told from an older
    // one.
    EXPECT_LT(waiting, seek);
}

TEST(PlayerSteering, APauseThatPlayingNoLongerReachesGivesUp) {
    FakePlayer player;
    player.base = 10;
    // A paused player stays at 10 and never comes to 10.5, so waiting would have no end.
    // pauseAtStep answers GiveUp for a player that isn't playing, and that is reported as GaveUp,
    // separate from a refusal or a failure.
    player.playing = false;
    PlayerSteering steering(player, 60);
    const std::uint64_t serial = steering.send({SteerOrder::Kind::PauseAt, 10.5});
    ASSERT_TRUE(eventually([&] { return steering.report().finished == serial; }));
    EXPECT_EQ(steering.report().outcome, SteerReport::Outcome::GaveUp);
    std::lock_guard lock(player.mutex);
    EXPECT_TRUE(player.commands.empty());
}

} // namespace
} // namespace caplumina
