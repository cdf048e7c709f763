// The poller's update rules, driven reply by reply with explicit times.
#include "sync/TVPollState.h"

#include <cmath>
#include <gtest/gtest.h>

namespace caplumina {
namespace {

PollReply reply(bool playing, double position, std::string name = "Ep") {
    return {playing, position, std::move(name)};
}

TEST(TVPollState, StartsConnecting) {
    TVPollState s(50);
    EXPECT_EQ(s.snapshot(60), (SyncSnapshot{std::nullopt, false, "", kTVConnecting, false, false}));
    EXPECT_EQ(s.anchorTS, 50);
}

TEST(TVPollState, FirstReplyAnchorsAtMidPoll) {
    TVPollState s(0);
    s.applySuccess(reply(true, 12.5, "Episode 1"), 100, 100.2);
    EXPECT_TRUE(s.ok);
    EXPECT_DOUBLE_EQ(s.anchorTS, 100.1);
    EXPECT_EQ(s.anchorPos, 12.5);
    EXPECT_TRUE(s.consentGranted);
    auto snap = s.snapshot(101.1);
    EXPECT_DOUBLE_EQ(*snap.position, 13.5);
    EXPECT_TRUE(snap.playing);
    EXPECT_EQ(snap.track, "Episode 1");
    EXPECT_EQ(snap.status, "");
    EXPECT_FALSE(snap.idle);
    EXPECT_FALSE(snap.holding);
}

// A player that stops answering: from kAnswerWait into a poll in flight, and
// after polls without any reply, however many, the position is held where it
// stood when the silence began, with the player's name in the status; a
// reply ends it.
TEST(TVPollState, SilentPlayerHoldsThePositionAndSaysSo) {
    TVPollState s(0);
    s.beginPoll(100, "mpv");
    s.applySuccess(reply(true, 10, "Ep 3"), 100, 100);
    s.beginPoll(101, "mpv");
    // Until then the snapshot says when it holds unless an answer comes.
    EXPECT_EQ(s.snapshot(102),
              (SyncSnapshot{12.0, true, "Ep 3", "", false, false, 1.0, 101 + kAnswerWait}));
    const SyncSnapshot held{11.0, true, "Ep 3", "mpv is not answering", false, true};
    EXPECT_EQ(s.snapshot(102.5), held);
    EXPECT_EQ(s.snapshot(110), held);
    s.applyNoReply(); // the poll timed out
    EXPECT_EQ(s.snapshot(120), held);
    s.beginPoll(121, "mpv"); // the next one: still held where it began
    EXPECT_EQ(s.snapshot(121.1), held);
    s.applyNoReply();
    EXPECT_EQ(s.snapshot(126), held);
    for (double t = 127; t < 300; t += 6) { // a hung player: held until it answers
        s.beginPoll(t, "mpv");
        s.applyNoReply();
        EXPECT_EQ(s.snapshot(t + 5), held);
    }
    s.beginPoll(331, "mpv");
    s.applySuccess(reply(true, 40, "Ep 3"), 331, 331);
    EXPECT_EQ(s.snapshot(332), (SyncSnapshot{41.0, true, "Ep 3", "", false, false, 1.0}));
    // Without anything to hold, polls without a reply count as failures.
    TVPollState n(0);
    for (double t : {100, 106, 112}) {
        n.beginPoll(t, "mpv");
        n.applyNoReply();
    }
    EXPECT_EQ(n.snapshot(118),
              (SyncSnapshot{std::nullopt, false, "", kTVCannotRead, false, false}));

    // A paused player is held where it paused; any answer ends the silence.
    TVPollState p(0);
    p.applySuccess(reply(false, 10), 100, 100);
    p.beginPoll(101, "TV app");
    EXPECT_EQ(p.snapshot(105).status, "TV app is not answering");
    EXPECT_EQ(p.snapshot(105).position, 10.0);
    p.applyFailure("off", "");
    EXPECT_EQ(p.snapshot(106), (SyncSnapshot{10.0, false, "Ep", "", false, false}));
}

// The exact time a player said with its pause (Firefox's Seeked) stands in
// for its whole-second Position while paused, and starts the play after it.
TEST(TVPollState, AnExactPositionSaidWithThePauseIsShown) {
    TVPollState s(0);
    s.applyPlayerReading({true, 20, 1.0}, "Ep", 100);
    s.applyPlayerReading({true, 20, 1.0}, "Ep", 100.4);
    s.applyPlayerReading({false, 20, 1.0}, "Ep", 100.8, ExactPosition{20.7, 100.75});
    EXPECT_NEAR(*s.snapshot(105).position, 20.7, 1e-9);
    s.applyPlayerReading({false, 20, 1.0}, "Ep", 101.2); // and on, while paused
    EXPECT_NEAR(*s.snapshot(106).position, 20.7, 1e-9);
    s.applyPlayerReading({true, 20, 1.0}, "Ep", 110.2, ExactPosition{20.7, 110.0});
    EXPECT_NEAR(*s.snapshot(110.5).position, 21.2, 1e-9);
}

TEST(TVPollState, BlendsOnlyCloseRepliesOfTheSameState) {
    struct Case {
        const char* what;
        bool firstPlaying;
        bool secondPlaying;
        double deviation; // from the prediction at the second mid-poll time
        double expectedAnchor;
    };
    // First anchor: 10.0 at uptime 100; second reply at mid-poll 101.
    const Case cases[] = {
        {"0.1 s ahead while playing", true, true, 0.1, 11.03},
        {"0.39 s behind is blended", true, true, -0.39, 11 - 0.3 * 0.39},
        {"0.41 s ahead is taken as is", true, true, 0.41, 11.41},
        {"a seek is taken as is", true, true, 5, 16},
        {"paused, 0.2 s off", false, false, 0.2, 10.06},
        {"pause changes the state", true, false, 0.1, 11.1},
        {"play changes the state", false, true, 0.1, 10.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TVPollState s(0);
        s.applySuccess(reply(c.firstPlaying, 10), 100, 100);
        const double pred = c.firstPlaying ? 11 : 10;
        s.applySuccess(reply(c.secondPlaying, pred + c.deviation), 100.9, 101.1);
        EXPECT_NEAR(s.anchorPos, c.expectedAnchor, 1e-9);
        EXPECT_DOUBLE_EQ(s.anchorTS, 101);
        EXPECT_EQ(s.playing, c.secondPlaying);
    }
}

TEST(TVPollState, RepeatedPositionWhilePlayingHoldsUntilItMoves) {
    TVPollState s(0);
    s.applySuccess(reply(true, 5), 100, 100);
    s.applySuccess(reply(true, 5.0005), 100.5, 100.5);
    EXPECT_FALSE(s.stalled);
    s.applySuccess(reply(true, 5), 101, 101);
    EXPECT_TRUE(s.stalled);
    auto a = s.snapshot(102), b = s.snapshot(103);
    EXPECT_EQ(a, b);
    EXPECT_EQ(*a.position, 5);
    EXPECT_TRUE(a.holding);
    EXPECT_TRUE(a.playing);
    s.applySuccess(reply(true, 5), 101.5, 101.5); // still held
    EXPECT_TRUE(s.stalled);
    s.applySuccess(reply(true, 5.002), 102, 102);
    EXPECT_FALSE(s.stalled);
    EXPECT_EQ(s.stallPolls, 0);
    EXPECT_FALSE(s.snapshot(103).holding);
    EXPECT_GT(*s.snapshot(103).position, *s.snapshot(102.5).position);
}

TEST(TVPollState, RepeatedPositionWhilePausedDoesNotHold) {
    TVPollState s(0);
    for (int i = 0; i < 4; ++i)
        s.applySuccess(reply(false, 5), 100 + i, 100 + i);
    EXPECT_EQ(s.stallPolls, 3);
    EXPECT_FALSE(s.stalled);
    EXPECT_FALSE(s.snapshot(110).holding);
}

TEST(TVPollState, FirstTwoRepeatsDoNotHoldBeforeTheAnchorIsOk) {
    // The third equal reply holds only when the state was already ok.
    TVPollState s(0);
    s.applySuccess(reply(true, 5), 100, 100);
    s.applyFailure("", "");
    s.applyFailure("", "");
    s.applyFailure("", ""); // not ok now
    s.applySuccess(reply(true, 5), 101, 101);
    EXPECT_EQ(s.stallPolls, 1);
    s.applySuccess(reply(true, 5), 102, 102);
    EXPECT_TRUE(s.stalled); // ok again since the previous reply
}

TEST(TVPollState, ThirdFailureDecidesTheStatus) {
    struct Case {
        const char* out;
        const char* err;
        bool idle;
        const char* status;
    };
    const Case cases[] = {
        {"off", "", true, kTVNotPlaying},
        {"err|-1728", "", true, kTVNotPlaying},
        {"true|missing value|", "", true, kTVNotPlaying},
        {"", "", false, kTVCannotRead},
        {"garbage", "some error", false, kTVCannotRead},
        {"true|5", "", false, kTVCannotRead},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        TVPollState s(0);
        s.applySuccess(reply(true, 10, "Ep 3"), 100, 100);
        s.applyFailure(c.out, c.err);
        s.applyFailure(c.out, c.err);
        auto stillOk = s.snapshot(102);
        ASSERT_TRUE(stillOk.position);
        EXPECT_DOUBLE_EQ(*stillOk.position, 12); // keeps extrapolating
        s.applyFailure(c.out, c.err);
        auto snap = s.snapshot(103);
        EXPECT_EQ(snap, (SyncSnapshot{std::nullopt, true, "Ep 3", c.status, c.idle, false}));
        s.applyFailure(c.out, c.err); // every further failure applies the same rule
        EXPECT_EQ(s.snapshot(104), snap);
    }
}

TEST(TVPollState, RefusedAutomationActsAtOnce) {
    for (auto [out, err] : {std::pair{"err|-1743", ""}, std::pair{"", "execution error: -1743"}}) {
        SCOPED_TRACE(out);
        TVPollState s(0);
        s.applySuccess(reply(true, 10), 100, 100);
        s.applyFailure("", "");
        s.applyFailure(out, err);
        EXPECT_FALSE(s.ok);
        EXPECT_TRUE(s.permissionDenied);
        EXPECT_FALSE(s.consentGranted);
        EXPECT_EQ(s.failures, 0);
        EXPECT_EQ(s.snapshot(101).status, kTVPermissionNeeded);
        EXPECT_FALSE(s.snapshot(101).idle);
        // While denied, later failures keep the permission message.
        s.applyFailure("off", "");
        s.applyFailure("off", "");
        s.applyFailure("off", "");
        EXPECT_EQ(s.snapshot(101).status, kTVPermissionNeeded);
        EXPECT_TRUE(s.snapshot(101).idle);
        // A usable reply clears it.
        s.applySuccess(reply(false, 3), 102, 102);
        EXPECT_FALSE(s.permissionDenied);
        EXPECT_TRUE(s.consentGranted);
        EXPECT_EQ(*s.snapshot(105).position, 3);
    }
}

TEST(TVPollState, FailureLeavesReplyFieldsAlone) {
    TVPollState s(0);
    s.applySuccess(reply(true, 5, "A"), 100, 100);
    s.applySuccess(reply(true, 5, "A"), 101, 101);
    s.applySuccess(reply(true, 5, "A"), 102, 102);
    ASSERT_TRUE(s.stalled);
    for (int i = 0; i < 4; ++i)
        s.applyFailure("", "");
    EXPECT_TRUE(s.playing);
    EXPECT_EQ(s.track, "A");
    EXPECT_EQ(s.lastRawPos, 5);
    EXPECT_EQ(s.stallPolls, 2);
    EXPECT_TRUE(s.stalled);
    EXPECT_FALSE(s.snapshot(110).holding); // no position, so not holding
}

TEST(TVPollState, APlayerReadingFollowsThePlaybackModelAtThePlayersRate) {
    TVPollState s(0);
    s.applyPlayerReading({true, 10, 1.5}, "Show S01E02", 100.1);
    SyncSnapshot snap = s.snapshot(102.1);
    ASSERT_TRUE(snap.position);
    EXPECT_DOUBLE_EQ(*snap.position, 10 + 1.5 * 2);
    EXPECT_TRUE(snap.playing);
    EXPECT_EQ(snap.track, "Show S01E02");
    EXPECT_TRUE(snap.status.empty());
    // A small step back of the reading is a late step, not a jump: no blend, no going back.
    s.applyPlayerReading({true, 12.9, 1.5}, "Show S01E02", 102.1);
    EXPECT_NEAR(*s.snapshot(102.2).position, 13.0 + 0.15, 0.01); // less the slow release
    // Paused: exactly what the player says, even behind.
    s.applyPlayerReading({false, 13.05, 1.5}, "Show S01E02", 102.3);
    EXPECT_EQ(s.snapshot(110).position, 13.05);
    EXPECT_FALSE(s.snapshot(110).playing);
    // The third failure forgets the player; the next reading starts afresh.
    for (int i = 0; i < 3; ++i)
        s.applyFailure("off", "");
    EXPECT_FALSE(s.snapshot(111).position);
    EXPECT_FALSE(s.player.known());
    s.applyPlayerReading({true, 2, 1}, "Other", 120);
    EXPECT_EQ(s.snapshot(121).position, 3.0);
}

TEST(TVPollState, APlayerReadingThatStopsMovingHolds) {
    TVPollState s(0);
    for (int i = 0; i <= 20; ++i) // a whole-second stepper, read every 0.1 s
        s.applyPlayerReading({true, std::floor(50 + i * 0.1), 1}, "", 100 + i * 0.1);
    EXPECT_FALSE(s.snapshot(102).holding);
    for (int i = 21; i <= 60; ++i) // then held at 52 while "Playing"
        s.applyPlayerReading({true, 52, 1}, "", 100 + i * 0.1);
    const SyncSnapshot snap = s.snapshot(106.5);
    EXPECT_TRUE(snap.holding);
    EXPECT_EQ(snap.position, 52.0);
}

} // namespace
} // namespace caplumina
