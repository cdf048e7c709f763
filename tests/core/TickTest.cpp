// The tick: mapping, backward hold, cue choice, status line, permission edge,
// auto-pick and the wordmark state.

#include "core/Controller.h"
#include "core/CueLookup.h"
#include "core/StatusLine.h"
#include "core/TickLoop.h"
#include "overlay/SubtitleTextView.h"
#include "support/Fakes.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace caplumina {
namespace {

using test::FakeView;
using test::ScriptedSource;
using test::TestPlatform;

/// Records what a tick asks of the other subsystems.
struct RecordingCalls final : TickCalls {
    void presentPermissionAlert() override {
        ++alerts;
        if (insideAlert)
            insideAlert();
    }
    void maybeAutoPick(const std::string& track) override { autoPicks.push_back(track); }
    void render(const ShownCues& shown, bool brand) override {
        // One block as one text, placed at the top when it is the top block.
        const bool top = shown.bottom.text.empty() && !shown.top.text.empty();
        const TextBlock& main = top ? shown.top : shown.bottom;
        renders.emplace_back(std::string(main.text), brand);
        styles.emplace_back(std::vector<StyleSpan>(main.spans.begin(), main.spans.end()), top);
        tops.emplace_back(top ? std::string_view() : shown.top.text);
        seconds.emplace_back(shown.second);
    }

    int alerts = 0;
    std::function<void()> insideAlert; // runs while the "modal" alert is open
    std::vector<std::string> autoPicks;
    std::vector<std::pair<std::string, bool>> renders;
    std::vector<std::pair<std::vector<StyleSpan>, bool>> styles;
    std::vector<std::string> seconds; // the second track's text of each render
    std::vector<std::string> tops;    // the top block shown beside a bottom one
};

class TickTest : public ::testing::Test {
protected:
    TickTest() : c(tp.platform(), std::nullopt), src(*tp.source) {
        // The panel builder's text view, on a recording platform view.
        c.label = std::make_unique<SubtitleTextView>();
        auto v = std::make_unique<FakeView>(Rect{0, 26, 740, 40});
        labelView = v.get();
        c.label->attach(std::move(v));
        tp.clock.now += 10; // past the start hint
    }

    void setCues(std::vector<Cue> cues) {
        c.starts.clear();
        for (const auto& q : cues)
            c.starts.push_back(q.start);
        c.cues = std::move(cues);
    }
    void play(std::optional<double> position, bool playing = true, std::string track = "Show") {
        src.snap =
            SyncSnapshot{position, playing, std::move(track), position ? "" : "Nothing is playing"};
    }
    void tick() { runTick(c, calls); }
    const std::string& shown() const { return calls.renders.back().first; }
    std::string status() const { return c.statusLabel->text(); }

    TestPlatform tp;
    Controller c;
    ScriptedSource& src;
    FakeView* labelView = nullptr;
    RecordingCalls calls;
};

TEST_F(TickTest, SubtitleTimeIsScaledPositionPlusOffset) {
    c.scale = 1.0427;
    c.offset = -2.0;
    play(100.0);
    tick();
    ASSERT_TRUE(c.lastShownT);
    EXPECT_DOUBLE_EQ(*c.lastShownT, 102.27);
    EXPECT_EQ(*c.lastShownT, 100.0 * 1.0427 + -2.0);
}

TEST_F(TickTest, BackwardStepsUnderFourTenthsAreHeld) {
    struct Case {
        double previous, next, used;
    } cases[] = {
        {50.0, 49.75, 50.0}, // held
        {50.0, 49.5, 49.5},  // 0.5 back: followed
        {0.5, 0.1, 0.1},     // exactly 0.4 back: followed (strict comparison)
        {50.0, 50.2, 50.2},  // forward
        {50.0, 50.0, 50.0},
    };
    for (const auto& k : cases) {
        c.lastShownT = k.previous;
        play(k.next);
        tick();
        EXPECT_EQ(c.lastShownT, k.used) << k.previous << " -> " << k.next;
    }
}

// The hold compares with what is shown at the moment of the tick: the last
// tick's time run on at its rate, however long the tick rested.
TEST_F(TickTest, TheBackwardHoldComparesWithTheTimeShownNow) {
    struct Case {
        const char* what;
        double rate, scale, rest; // the source's rate, the user's scale, seconds between ticks
        double back;              // how far the position stepped back meanwhile
        double used;              // subtitle time shown
    } cases[] = {
        {"0.8 s back after a rest of 0.5 s: followed", 1, 1, 0.5, 0.8, 49.7},
        {"0.45 s back after 0.5 s", 1, 1, 0.5, 0.45, 50.05},
        {"0.3 s back after 0.5 s: held where it runs now", 1, 1, 0.5, 0.3, 50.5},
        {"0.3 s back at 1.5x and a scale", 1.5, 1.04, 0.5, 0.3, 50.0 + 0.5 * 1.5 * 1.04},
        {"0.5 s back at 1.5x after 0.4 s", 1.5, 1, 0.4, 0.5, 50.1},
        {"standing still: as before", 0, 1, 0.5, 0.3, 50.0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        c.scale = k.scale;
        c.offset = 50.0 - 40.0 * k.scale; // position 40 shows 50
        c.lastShownT.reset();
        src.snap = SyncSnapshot{40.0, true, "Show", "", false, false, k.rate};
        tick();
        tp.clock.now += k.rest;
        const double position = 40.0 + k.rate * k.rest - k.back / k.scale;
        src.snap = SyncSnapshot{position, true, "Show", "", false, false, k.rate};
        tick();
        ASSERT_TRUE(c.lastShownT);
        EXPECT_NEAR(*c.lastShownT, k.used, 1e-9);
    }
}

TEST_F(TickTest, APausedPositionIsShownAsItIsEvenALittleBehind) {
    play(50.2);
    tick();
    play(50.05, false); // the pause was heard after the position ran on
    tick();
    EXPECT_EQ(c.lastShownT, 50.05);
    play(50.3); // playing again: small steps back are held again
    tick();
    play(50.2);
    tick();
    EXPECT_EQ(c.lastShownT, 50.3);
}

TEST_F(TickTest, TimingCommandsClearTheHoldSoTheyTakeEffectAtOnce) {
    play(50.0);
    tick();
    c.bumpOffset(-0.1);
    tick();
    EXPECT_DOUBLE_EQ(*c.lastShownT, 49.9);

    play(49.8); // the position alone stepping back 0.1 s is held
    tick();
    EXPECT_DOUBLE_EQ(*c.lastShownT, 49.9);
}

TEST_F(TickTest, HoldSurvivesAGapWithoutPosition) {
    play(50.0);
    tick();
    play(std::nullopt);
    tick();
    EXPECT_EQ(c.lastShownT, 50.0); // unchanged in the wordmark state
    play(49.8);
    tick();
    EXPECT_EQ(c.lastShownT, 50.0);
}

TEST_F(TickTest, ChoosesTheCueAtSubtitleTime) {
    setCues({{10, 20, "A"}, {15, 25, "B"}, {30, 31, "C"}});
    struct Case {
        double t;
        const char* text;
    } cases[] = {
        {5, ""},                               // before the first cue
        {10, "A"},                             // start inclusive
        {12, "A"},    {17, "A\nB"},            // overlap: both, in list order
        {20, "A\nB"}, {22, "B"},    {25, "B"}, // end inclusive
        {27, ""},                              // gap
        {31, "C"},    {40, ""},                // after the last cue
    };
    for (const auto& k : cases) {
        c.lastShownT.reset();
        play(k.t);
        tick();
        EXPECT_EQ(calls.renders.back(), std::make_pair(std::string(k.text), false)) << k.t;
    }
}

TEST_F(TickTest, EveryCueOnIsShownEachInItsPlace) {
    // A sign at the top for a whole scene, two speakers, a song line.
    setCues({{10, 40, "SIGN", {{}, true}},
             {12, 14, "Who?", {{{0, 4, kItalic}}, false}},
             {13, 15, "Me.", {}},
             {13, 20, "~ la la ~", {{{0, 9, kItalic}}, true}},
             {16, 18, "Alone"},
             {41, 42, "After"}});
    struct Case {
        double t;
        const char* bottom;
        std::vector<StyleSpan> spans;
        const char* top; // beside the bottom block
    } cases[] = {
        {11, "SIGN", {}, ""}, // alone: the top block as the one text
        {12.5, "Who?", {{0, 4, kItalic}}, "SIGN"},
        {13.5, "Who?\nMe.", {{0, 4, kItalic}}, "SIGN\n~ la la ~"},
        {14.5, "Me.", {}, "SIGN\n~ la la ~"},
        {17, "Alone", {}, "SIGN\n~ la la ~"},
        {41.5, "After", {}, ""},
    };
    for (const Case& k : cases) {
        c.lastShownT.reset();
        play(k.t);
        tick();
        EXPECT_EQ(shown(), k.bottom) << k.t;
        EXPECT_EQ(calls.styles.back().first, k.spans) << k.t;
        EXPECT_EQ(calls.tops.back(), k.top) << k.t;
    }
    // The top block's own spans move with its place in the joined text.
    ShownCuesBuilder builder;
    const std::vector<std::size_t> on{0, 3};
    const ShownCues& both = builder.build(c.cues, on, {}, {});
    EXPECT_EQ(both.top.text, "SIGN\n~ la la ~");
    EXPECT_EQ(std::vector<StyleSpan>(both.top.spans.begin(), both.top.spans.end()),
              (std::vector<StyleSpan>{{5, 14, kItalic}}));
}

TEST_F(TickTest, EveryCueOnOfTheSecondTrackIsShown) {
    setCues({{10, 20, "first"}});
    c.secondCues = {{9, 21, "un"}, {12, 13, "deux"}};
    c.secondStarts = {9, 12};
    play(12.5);
    tick();
    EXPECT_EQ(calls.seconds.back(), "un\ndeux");
    c.lastShownT.reset();
    play(15);
    tick();
    EXPECT_EQ(calls.seconds.back(), "un");
}

TEST_F(TickTest, TheCuesStyleAndPlacementGoWithItsText) {
    setCues({{10, 20, "Sign", {{{0, 4, kItalic}}, true}}, {30, 31, "plain"}});
    play(12);
    tick();
    EXPECT_EQ(calls.styles.back(), std::make_pair(std::vector<StyleSpan>{{0, 4, kItalic}}, true));
    c.lastShownT.reset();
    play(30.5);
    tick();
    EXPECT_EQ(calls.styles.back(), std::make_pair(std::vector<StyleSpan>{}, false));
}

TEST_F(TickTest, NoSubtitleLoadedRendersEmptyAndSaysSo) {
    play(61.0);
    tick();
    EXPECT_EQ(calls.renders.back(), std::make_pair(std::string(), false));
    EXPECT_EQ(status(), "\u21c4 Show  01:01 \u00b7 no subtitle loaded (press O)");
}

TEST(CueLookup, EveryCueOnIsFoundInListOrder) {
    // A long cue stays on however many cues begin while it shows.
    const std::vector<Cue> cues{{0, 100, "long"}, {10, 11, "a"}, {20, 21, "b"}, {30, 31, "c"},
                                {40, 41, "d"},    {40, 50, "e"}, {45, 45, "f"}, {60, 61, "g"}};
    std::vector<double> starts;
    for (const auto& q : cues)
        starts.push_back(q.start);
    const CueEnds ends(cues);
    struct Case {
        double t;
        std::vector<std::size_t> on;
    } cases[] = {
        {-1, {}},     {0, {0}},          {10.5, {0, 1}},  {11, {0, 1}},
        {11.01, {0}}, {40.5, {0, 4, 5}}, {45, {0, 5, 6}}, {46, {0, 5}},
        {100, {0}},   {100.5, {}},       {60, {0, 7}},    {NAN, {}},
    };
    std::vector<std::size_t> on;
    for (const Case& k : cases) {
        cuesOnAt(cues, starts, ends, k.t, on);
        EXPECT_EQ(on, k.on) << k.t;
    }
    cuesOnAt({}, {}, CueEnds(), 3, on);
    EXPECT_TRUE(on.empty());
}

TEST(CueLookup, EveryCueOnMatchesAWalkOverAllCues) {
    // Random lists, short and long cues mixed, some ending before they start,
    // against the plain definition: every cue with start <= t <= end.
    unsigned state = 7;
    const auto next = [&](unsigned range) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % range;
    };
    for (int round = 0; round < 40; ++round) {
        std::vector<Cue> cues;
        const unsigned count = next(70);
        for (unsigned i = 0; i < count; ++i) {
            const double start = next(400) / 4.0;
            const double length = next(10) == 0 ? next(300) : next(12) / 4.0 - 0.5;
            cues.push_back({start, start + length, "x"});
        }
        std::stable_sort(cues.begin(), cues.end(),
                         [](const Cue& x, const Cue& y) { return x.start < y.start; });
        std::vector<double> starts;
        for (const auto& q : cues)
            starts.push_back(q.start);
        const CueEnds ends(cues);
        std::vector<std::size_t> on;
        for (double t = -1; t < 410; t += 0.25) {
            const auto change = cuesOnAt(cues, starts, ends, t, on);
            std::vector<std::size_t> expected;
            std::optional<double> soonest;
            for (std::size_t i = 0; i < cues.size(); ++i) {
                if (cues[i].start <= t && t <= cues[i].end) {
                    expected.push_back(i);
                    soonest = std::min(soonest.value_or(cues[i].end), cues[i].end);
                } else if (cues[i].start > t) {
                    soonest = std::min(soonest.value_or(cues[i].start), cues[i].start);
                }
            }
            ASSERT_EQ(on, expected) << "round " << round << " t " << t;
            ASSERT_EQ(change, soonest) << "round " << round << " t " << t;
        }
    }
}

TEST(CueLookup, SearchCountsStartsAtOrBeforeT) {
    const std::vector<double> starts{1, 2, 2, 2, 5};
    struct Case {
        double t;
        std::size_t n;
    } cases[] = {{0, 0}, {1, 1}, {1.5, 1}, {2, 4}, {4.99, 4}, {5, 5}, {1e9, 5}, {NAN, 0}};
    for (const auto& k : cases)
        EXPECT_EQ(cuesStartedBy(starts, k.t), k.n) << k.t;
}

TEST(StatusLine, FormatsEveryPart) {
    const std::optional<std::string> file = "/subs/Show.S01E02.srt";
    struct Case {
        bool playing;
        std::string track;
        double position;
        std::optional<std::string> path;
        double offset, scale;
        std::string expected;
    } cases[] = {
        {true, "Show", 100.0, file, 0, 1.0, "\u21c4 Show  01:40 \u00b7 Show.S01E02.srt"},
        {false, "Show", 100.9, file, 0, 1.0, "\u23f8 Show  01:40 \u00b7 Show.S01E02.srt"},
        {true, "", 3725, std::nullopt, 0, 1.0,
         "\u21c4   1:02:05 \u00b7 no subtitle loaded (press O)"},
        {true, "T", 5, file, 0.04, 1.0, "\u21c4 T  00:05 \u00b7 Show.S01E02.srt  offset +0.0s"},
        {true, "T", 5, file, -1.5, 1.0, "\u21c4 T  00:05 \u00b7 Show.S01E02.srt  offset -1.5s"},
        {true, "T", 5, file, -0.04, 1.0, "\u21c4 T  00:05 \u00b7 Show.S01E02.srt  offset -0.0s"},
        {true, "T", 5, file, 0, 1.0000004, "\u21c4 T  00:05 \u00b7 Show.S01E02.srt"},
        {true, "T", 5, file, 0, 1.000002, "\u21c4 T  00:05 \u00b7 Show.S01E02.srt  rate 1.0000"},
        {true, "T", 5, file, 2.25, 25.0 / 23.976,
         "\u21c4 T  00:05 \u00b7 Show.S01E02.srt  offset +2.2s  rate 1.0427"},
        {true, "T", 5, file, 0, 0.96, "\u21c4 T  00:05 \u00b7 Show.S01E02.srt  rate 0.9600"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(statusLine(k.playing, k.track, k.position, k.path, k.offset, k.scale),
                  k.expected);
}

// Nothing in a title can reorder the rest of the line: right-to-left text
// and bidi controls are isolated, the controls themselves dropped.
TEST(StatusLine, TitleIsIsolatedFromTheRestOfTheLine) {
    const struct {
        std::string title, shown;
    } cases[] = {
        {"Show", "Show"},
        {"Caf\u00e9 2024", "Caf\u00e9 2024"},
        {"\u202eevil", "\u2068evil\u2069"},
        {"a\u2069\u202eb", "\u2068ab\u2069"}, // a stray PDI cannot end the isolate
        {"\u2067x", "\u2068x\u2069"},         // nor an isolate of its own swallow it
        {"\u05e9\u05dc\u05d5\u05dd", "\u2068\u05e9\u05dc\u05d5\u05dd\u2069"}, // Hebrew
        {"\u0661\u0662", "\u2068\u0661\u0662\u2069"},                         // Arabic-Indic digits
        {"bad \xff byte", "bad \xff byte"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(isolatedTitle(k.title), k.shown) << k.title;
    EXPECT_EQ(statusLine(true, "\u202eevil", 345, std::nullopt, 0, 1),
              "\u21c4 \u2068evil\u2069  05:45 \u00b7 no subtitle loaded (press O)");
}

TEST(StatusLine, LastPathComponent) {
    struct Case {
        const char* path;
        const char* name;
    } cases[] = {{"/a/b.srt", "b.srt"}, {"b.srt", "b.srt"}, {"/a/b/", "b"},
                 {"/a//b//", "b"},      {"/", "/"},         {"", ""}};
    for (const auto& k : cases)
        EXPECT_EQ(lastPathComponent(k.path), k.name) << k.path;
}

TEST_F(TickTest, StatusLineThroughTheTick) {
    c.subPath = "/subs/Show.S01E02.srt";
    c.offset = 0.04;
    play(100.0, false, "Episode 2");
    tick();
    EXPECT_EQ(status(), "\u23f8 Episode 2  01:40 \u00b7 Show.S01E02.srt  offset +0.0s");
}

TEST_F(TickTest, AHintKeepsTheStatusLabelWhileCuesUpdate) {
    setCues({{0, 10, "A"}, {10, 20, "B"}});
    play(5.0);
    c.showHint("Rate 1.0005");
    tp.clock.now += 1.0;
    tick();
    EXPECT_EQ(shown(), "A");
    EXPECT_EQ(status(), "Rate 1.0005");
    tp.clock.now += 2.0; // exactly at hintUntil: not past it yet
    play(15.0);
    tick();
    EXPECT_EQ(shown(), "B");
    EXPECT_EQ(status(), "Rate 1.0005");
    tp.clock.now += 0.01;
    tick();
    EXPECT_EQ(status(), "\u21c4 Show  00:15 \u00b7 no subtitle loaded (press O)");
}

TEST_F(TickTest, OneSnapshotAndOnePermissionReadPerTick) {
    play(5.0);
    tick();
    play(std::nullopt);
    tick();
    EXPECT_EQ(src.snapshots, 2);
    EXPECT_EQ(src.permissionReads, 2);
}

TEST_F(TickTest, OneAlertPerRisingEdgeEvenWithTicksInsideTheAlert) {
    play(5.0);
    bool flagSetWhenAlertOpened = false;
    calls.insideAlert = [&] {
        flagSetWhenAlertOpened = c.lastPermissionIssue;
        for (int i = 0; i < 3; ++i)
            tick(); // the timer keeps firing inside the modal alert
    };
    src.permission = true;
    for (int i = 0; i < 10; ++i)
        tick();
    EXPECT_EQ(calls.alerts, 1);
    EXPECT_TRUE(flagSetWhenAlertOpened);
    EXPECT_EQ(src.snapshots, 13);

    src.permission = false;
    tick();
    EXPECT_FALSE(c.lastPermissionIssue);
    src.permission = true;
    tick();
    EXPECT_EQ(calls.alerts, 2);
}

TEST_F(TickTest, AfterTheAlertTheTickGoesOnWithItsOwnSnapshot) {
    setCues({{0, 10, "before"}, {40, 60, "inside"}});
    play(5.0);
    src.permission = true;
    calls.insideAlert = [&] {
        play(50.0);
        tick();
        EXPECT_EQ(shown(), "inside");
        c.lastShownT.reset(); // let the outer tick's earlier time through
    };
    tick();
    EXPECT_EQ(shown(), "before");
}

TEST_F(TickTest, AutoPickSeesTheTrackWhilePlayingWithOrWithoutPosition) {
    play(5.0, true, "S01E01");
    tick();
    play(std::nullopt, true, "S01E02");
    tick();
    play(5.0, false, "S01E03");
    tick();
    play(std::nullopt, false, "S01E04");
    tick();
    EXPECT_EQ(calls.autoPicks, (std::vector<std::string>{"S01E01", "S01E02"}));
}

TEST_F(TickTest, WordmarkStateWithoutPosition) {
    play(std::nullopt);
    tp.clock.now = 1003.75;
    tick();
    EXPECT_EQ(calls.renders.back(), std::make_pair(std::string("Caplumina"), true));
    EXPECT_DOUBLE_EQ(c.label->brandPhase, 0.75);
    EXPECT_EQ(labelView->displayRequests, 0); // render did not turn brand mode on
    EXPECT_EQ(status(), "\u25cc Nothing is playing");
    EXPECT_FALSE(c.lastShownT);

    c.label->brandMode = true;
    tp.clock.now = 1007.5;
    tick();
    EXPECT_DOUBLE_EQ(c.label->brandPhase, 0.5);
    EXPECT_EQ(labelView->displayRequests, 0); // no sheen at 0.75 or 0.5: the same frame

    // The sheen sweeps during the first 2.25 s of each 5 s: a frame every tick,
    // and one more when it has gone.
    tp.clock.now = 1010.5;
    tick();
    EXPECT_DOUBLE_EQ(c.label->brandPhase, 0.1);
    EXPECT_EQ(labelView->displayRequests, 1);
    tp.clock.now = 1010.55;
    c.showHint("Loaded x.srt");
    tick();
    EXPECT_EQ(status(), "Loaded x.srt");
    EXPECT_EQ(labelView->displayRequests, 2);
    tp.clock.now = 1012.5;
    tick();
    EXPECT_EQ(labelView->displayRequests, 3);
    tp.clock.now = 1012.55;
    tick();
    EXPECT_EQ(labelView->displayRequests, 3);
}

// A player that does not answer: the held position keeps its cue, and the
// status says so instead of the running status line.
TEST_F(TickTest, HeldPositionWithAStatusShowsTheStatus) {
    setCues({{1, 2, "one"}, {3, 4, "three"}});
    src.snap = SyncSnapshot{1.5, true, "Show", "mpv is not answering", false, true};
    tick();
    EXPECT_EQ(shown(), "one");
    EXPECT_EQ(status(), "\u25cc mpv is not answering");
}

TEST_F(TickTest, APanelThatShowsNowhereGetsNoSheenFrames) {
    play(std::nullopt);
    c.label->brandMode = true;
    tp.panel().visible = false; // hidden, or covered or off-screen as the system says
    tp.clock.now = 1010.5;
    tick();
    EXPECT_EQ(labelView->displayRequests, 0);
    EXPECT_EQ(status(), "\u25cc Nothing is playing"); // the rest of the tick goes on
    tp.panel().visible = true;
    tp.clock.now = 1010.55;
    tick();
    EXPECT_NEAR(c.label->brandPhase, 0.11, 1e-9);
    EXPECT_EQ(labelView->displayRequests, 1);
}

TEST_F(TickTest, WordmarkPhaseStaysBelowOne) {
    play(std::nullopt);
    for (double now : {1000.0, 1004.999999, 1005.0, 123456.789}) {
        tp.clock.now = now;
        tick();
        EXPECT_GE(c.label->brandPhase, 0.0);
        EXPECT_LT(c.label->brandPhase, 1.0);
    }
    EXPECT_DOUBLE_EQ(c.label->brandPhase, 0.35); // 1.789 s into its cycle: the frame at 1.75 s
}

// The timer runs the tick when the picture can change (a cue's start and end,
// a hint's end, the status line's next second), at most half a second apart,
// and rests in between; the source's news runs it at once.
TEST(ControllerTick, TheTimerRunsTheTickWhenThePictureCanChange) {
    TestPlatform tp;
    Controller c(tp.platform(), std::nullopt);
    c.label = std::make_unique<SubtitleTextView>();
    c.cues = {{12.3, 13.25, "A"}};
    c.starts = {12.3};
    ScriptedSource& src = *tp.source;
    const double t0 = tp.clock.now; // the start hint holds the line for 3 s from here
    // Playing from 12.0 at 1x, extrapolated to every snapshot as a source does.
    src.onSnapshot = [&] {
        src.snap = SyncSnapshot{12.0 + (tp.clock.now - t0), true, "Show", "", false, false, 1.0};
    };
    const auto at = [&](double seconds) { tp.app.advance(t0 + seconds - tp.clock.now); };

    at(0.2999);
    EXPECT_EQ(c.curText, "");
    const int restedFrom = src.snapshots;
    EXPECT_EQ(restedFrom, 1); // the first tick, at once
    at(0.3015);               // the cue's start, at 12.3
    EXPECT_EQ(c.curText, "A");
    EXPECT_EQ(src.snapshots, restedFrom + 1);
    at(1.2505);
    EXPECT_EQ(c.curText, "A"); // still at its end, 13.25
    at(1.2525);
    EXPECT_EQ(c.curText, "");

    const int before = src.snapshots;
    at(1.74);
    EXPECT_EQ(src.snapshots, before); // nothing changes: it rests
    at(3.0005);
    EXPECT_NE(c.statusLabel->text().find("Auto-syncing"), std::string::npos);
    at(3.0015); // the start hint's end
    EXPECT_EQ(c.statusLabel->text(), "\u21c4 Show  00:15 \u00b7 no subtitle loaded (press O)");
    at(3.9995);
    EXPECT_EQ(c.statusLabel->text(), "\u21c4 Show  00:15 \u00b7 no subtitle loaded (press O)");
    at(4.0015); // the position's next second
    EXPECT_EQ(c.statusLabel->text(), "\u21c4 Show  00:16 \u00b7 no subtitle loaded (press O)");

    // Paused by the user: the source's news, twice before the main thread
    // runs it, is one tick, now.
    src.onSnapshot = nullptr;
    const int news = src.snapshots;
    src.publish(SyncSnapshot{17.0, false, "Show", ""});
    src.publish(SyncSnapshot{17.0, false, "Show", ""});
    ASSERT_EQ(tp.app.posted.size(), 1u);
    tp.app.drainPosted();
    EXPECT_EQ(src.snapshots, news + 1);
    EXPECT_EQ(c.statusLabel->text(), "\u23f8 Show  00:17 \u00b7 no subtitle loaded (press O)");
    // Nothing moves: the net's tick half a second later.
    tp.app.advance(0.499);
    EXPECT_EQ(src.snapshots, news + 1);
    tp.app.advance(0.002);
    EXPECT_EQ(src.snapshots, news + 2);

    // A text view not shown by any platform view yet takes the redraw request safely.
    c.label->brandMode = true;
    src.publish(SyncSnapshot{std::nullopt, false, "", "TV app is not playing"});
    tp.app.drainPosted();
    EXPECT_EQ(c.statusLabel->text(), "\u25cc TV app is not playing");
}

// What the main thread changes (a style, a frame, a hint) is drawn on the
// next turn of the event loop, not at the tick's own time.
TEST(ControllerTick, ForgettingWhatWasDrawnBringsTheTickForward) {
    TestPlatform tp;
    tp.clock.now = 1002.5; // the wordmark's sheen away until 1005
    Controller c(tp.platform(), std::nullopt);
    tp.app.advance(0.01); // the first tick
    const int ticks = tp.source->snapshots;
    tp.app.advance(0.1);
    EXPECT_EQ(tp.source->snapshots, ticks);
    c.curText.reset();
    tp.app.advance(0);
    EXPECT_EQ(tp.source->snapshots, ticks + 1);
    c.showHint("Offset +0.5s");
    tp.app.advance(0);
    EXPECT_EQ(tp.source->snapshots, ticks + 2);
}

} // namespace
} // namespace caplumina
