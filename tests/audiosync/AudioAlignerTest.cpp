#include "audiosync/AudioAligner.h"

#include "audiosync/CueSpeech.h"
#include "core/Controller.h"
#include "support/SyntheticSpeech.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace caplumina {
namespace {

using test::cuesFor;
using test::hear;
using test::Hearing;
using test::randomSpeech;

AlignmentOptions presetOptions() {
    AlignmentOptions o;
    for (const auto& [rate, label] : frameRatePresets())
        o.rates.push_back(rate);
    return o;
}

// The worst error, in seconds of playback, with which the cues of the whole
// episode are shown once the alignment is applied.
double worstCueError(const std::vector<SpeechInterval>& speech, double rate, double offset,
                     const Alignment& a, double from = -1e9, double to = 1e9) {
    double worst = 0;
    for (const SpeechInterval& s : speech) {
        if (s.start < from || s.start > to)
            continue;
        const double fileStart = s.start * rate + offset;
        const double shownAt = (fileStart - a.offset) / a.rate;
        worst = std::max(worst, std::fabs(shownAt - s.start));
    }
    return worst;
}

struct ShiftCase {
    double offset;
    double rate;
    Hearing hearing;
};

class AlignsShiftedAndScaledFiles : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(AlignsShiftedAndScaledFiles, FindsOffsetAndPresetRate) {
    const ShiftCase c = GetParam();
    const auto speech = randomSpeech(11, 1500);
    const auto cues = speechIntervals(cuesFor(speech, c.rate, c.offset));
    const Alignment a = alignSpeech(hear(speech, c.hearing), cues, presetOptions());
    ASSERT_TRUE(a.ok()) << "refusal " << static_cast<int>(a.refusal) << " r " << a.correlation
                        << " margin " << a.margin;
    EXPECT_FALSE(a.continuousRate);
    EXPECT_DOUBLE_EQ(a.rate, c.rate);
    EXPECT_NEAR(a.offset, c.offset, 0.05 + std::fabs(a.rate - c.rate) * 1500);
    // Over the whole 25-minute episode, not only where it listened.
    EXPECT_LT(worstCueError(speech, c.rate, c.offset, a), 0.05);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AlignsShiftedAndScaledFiles,
    ::testing::Values(ShiftCase{2.34, 1.0, {100, 30}}, ShiftCase{-30, 25 / 23.976, {300, 90}},
                      ShiftCase{45, 24.0 / 25, {30, 60}}, ShiftCase{-59.5, 1.0, {800, 30}},
                      ShiftCase{12.5, 23.976 / 25, {1200, 90}}, ShiftCase{0, 25.0 / 24, {0, 90}},
                      ShiftCase{-7.25, 24 / 23.976, {600, 90, 0.10, 0.08}},
                      ShiftCase{30, 23.976 / 24, {900, 90, 0.10, 0.08}}));

// Neighbouring presets (1.0427 and 1.0417; 1.001, 1.000 and 0.999; 0.960 and
// 0.959) drift apart by about 1 ms per second heard. Ninety seconds heard as
// a detector hears speech under music tell each from its neighbours: a
// quarter of the speech frames missed, one frame in twenty wrong besides,
// edges misplaced by up to 40 ms, speech ending up to 0.2 s before its cue.
// (Of 300 such hearings of random episodes, presets and offsets, 4 take a
// neighbour, none of them sure; 231 are sure of the preset.)
struct NeighbourCase {
    double rate;
    double offset;
    double from; // where listening starts
    unsigned seed;
};

class TellsNeighbouringPresetsApart : public ::testing::TestWithParam<NeighbourCase> {};

TEST_P(TellsNeighbouringPresetsApart, TakesTheFilesOwnPreset) {
    const NeighbourCase c = GetParam();
    const auto speech = randomSpeech(c.seed, 1500);
    const auto cues = speechIntervals(cuesFor(speech, c.rate, c.offset));
    const Hearing h{c.from, 90, 0.05, 0.04, 0.25, 0.2};
    const Alignment a = alignSpeech(hear(speech, h, c.seed), cues, presetOptions());
    ASSERT_TRUE(a.ok()) << "refusal " << static_cast<int>(a.refusal);
    EXPECT_DOUBLE_EQ(a.rate, c.rate) << "a neighbour still fitting: " << a.fittingNeighbour;
    EXPECT_LT(worstCueError(speech, c.rate, c.offset, a), 0.1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TellsNeighbouringPresetsApart,
    ::testing::Values(
        NeighbourCase{25 / 23.976, -12.5, 200, 31}, NeighbourCase{25 / 23.976, 40, 1100, 32},
        NeighbourCase{25.0 / 24, -12.5, 200, 33}, NeighbourCase{25.0 / 24, 3.3, 700, 34},
        NeighbourCase{24 / 23.976, 0.5, 50, 35}, NeighbourCase{24 / 23.976, -44, 1300, 36},
        NeighbourCase{1.0, 7.7, 400, 37}, NeighbourCase{1.0, -20, 950, 38},
        NeighbourCase{23.976 / 24, 15, 300, 39}, NeighbourCase{23.976 / 24, -2.2, 1250, 40},
        NeighbourCase{24.0 / 25, -30, 600, 41}, NeighbourCase{24.0 / 25, 55, 150, 42},
        NeighbourCase{23.976 / 25, 12.5, 850, 43}, NeighbourCase{23.976 / 25, -5, 20, 44}));

TEST(AudioAligner, PausesAndSeeksWhileListeningStillAlign) {
    const auto speech = randomSpeech(5, 600);
    const auto cues = speechIntervals(cuesFor(speech, 1.0, 4.2));
    SpeechTrack heard = hear(speech, {200, 20});
    const SpeechTrack again = hear(speech, {190, 25}, 8); // sought back 30 s
    heard.insert(heard.end(), again.begin(), again.end());
    const Alignment a = alignSpeech(heard, cues, presetOptions());
    ASSERT_TRUE(a.ok());
    EXPECT_NEAR(a.offset, 4.2, 0.03);
    EXPECT_DOUBLE_EQ(a.rate, 1.0);
}

TEST(AudioAligner, TwoDistantStretchesFixARateThatIsNoPreset) {
    const auto speech = randomSpeech(3, 1500);
    const double rate = 1.02, offset = -3.5;
    const auto cues = speechIntervals(cuesFor(speech, rate, offset));
    SpeechTrack heard = hear(speech, {100, 30});
    const SpeechTrack later = hear(speech, {900, 30}, 9);
    heard.insert(heard.end(), later.begin(), later.end());
    const Alignment a = alignSpeech(heard, cues, presetOptions());
    ASSERT_TRUE(a.ok()) << static_cast<int>(a.refusal) << " r " << a.correlation << " m "
                        << a.margin;
    EXPECT_TRUE(a.continuousRate);
    EXPECT_NEAR(a.rate, rate, 1e-4);
    EXPECT_LT(worstCueError(speech, rate, offset, a), 0.1);
}

TEST(AudioAligner, OneStretchOfAFileWithoutPresetRateIsRefused) {
    const auto speech = randomSpeech(3, 1500);
    const auto cues = speechIntervals(cuesFor(speech, 1.02, 0));
    const Alignment a = alignSpeech(hear(speech, {300, 90}), cues, presetOptions());
    // 1.8 s of drift over what was heard: no preset fits and nothing else can say the rate.
    EXPECT_EQ(a.refusal, AlignmentRefusal::NoMatch);
}

// Many episodes, offsets and presets drawn at random: every 90 s hearing
// aligns, and hearing another episode never does. Neighbouring presets (0.999,
// 1.000, 1.001) differ by 90 ms over such a hearing, which a noisy detector
// does not always tell apart, so exactness is asked for around where it
// listened.
TEST(AudioAligner, RandomEpisodesAlignAndOthersAreRefused) {
    const auto& presets = frameRatePresets();
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> shift(-55, 55), start(0, 1200);
    for (unsigned seed = 100; seed < 112; ++seed) {
        const auto speech = randomSpeech(seed, 1400);
        const double rate = presets[seed % presets.size()].first, offset = shift(rng);
        const auto cues = speechIntervals(cuesFor(speech, rate, offset));
        const Hearing h{start(rng), 90, 0.08, 0.08};
        const Alignment a = alignSpeech(hear(speech, h, seed), cues, presetOptions());
        ASSERT_TRUE(a.ok()) << "seed " << seed;
        EXPECT_LT(worstCueError(speech, rate, offset, a, h.from - 60, h.from + 150), 0.15)
            << "seed " << seed;
        const Alignment other =
            alignSpeech(hear(randomSpeech(seed + 500, 1400), h, seed), cues, presetOptions());
        EXPECT_FALSE(other.ok()) << "seed " << seed << " r " << other.correlation << " margin "
                                 << other.margin;
    }
}

// A file shifted back has lost its lines before 0 s, and a file of half an
// episode has none past its half: what was heard there says nothing about the
// file, and the part it covers still aligns (0.959 shifted by -40 s heard
// from the start was refused as another episode). Heard wholly past the
// file's last line, the refusal says so.
TEST(AudioAligner, AFileThatCoversPartOfWhatWasHeardAlignsOnThatPart) {
    struct Case {
        const char* name;
        double rate, offset, from, lastLine; // lines of the video up to lastLine s
        AlignmentRefusal expected;
    };
    const Case cases[] = {
        {"0.959, -40 s, heard from the start", 23.976 / 25, -40, 0, 1e9, AlignmentRefusal::None},
        {"0.959, -40 s, heard from 10 s", 23.976 / 25, -40, 10, 1e9, AlignmentRefusal::None},
        {"1.0417, -55 s, heard from 5 s", 25.0 / 24, -55, 5, 1e9, AlignmentRefusal::None},
        {"first half, heard across its end", 1.0, 3, 80, 130, AlignmentRefusal::None},
        {"first half, heard past its end", 24.0 / 25, 0, 169, 120, AlignmentRefusal::NoCuesNearby},
    };
    for (const Case& c : cases) {
        const auto speech = randomSpeech(12, 1500);
        std::vector<Cue> file;
        for (const Cue& cue : cuesFor(speech, c.rate, c.offset))
            if (cue.start >= 0 && (cue.end - c.offset) / c.rate <= c.lastLine)
                file.push_back(cue);
        const Hearing h{c.from, 90, 0.05, 0.04, 0.25, 0.2};
        const Alignment a = alignSpeech(hear(speech, h, 5), speechIntervals(file), presetOptions());
        ASSERT_EQ(a.refusal, c.expected)
            << c.name << ": r " << a.correlation << " margin " << a.margin;
        if (!a.ok())
            continue;
        // The file's own preset, or a neighbour named as fitting as well.
        EXPECT_TRUE(a.rate == c.rate || a.fittingNeighbour == c.rate || a.secondNeighbour == c.rate)
            << c.name << " " << a.rate;
        EXPECT_LT(worstCueError(speech, c.rate, c.offset, a, c.from, c.from + 90), 0.1) << c.name;
        // Another episode's file that covers as much of what was heard is refused.
        const Alignment other =
            alignSpeech(hear(randomSpeech(99, 1500), h, 5), speechIntervals(file), presetOptions());
        EXPECT_FALSE(other.ok()) << c.name << ": r " << other.correlation << " margin "
                                 << other.margin;
    }
}

// The detector's onsets shift with the sound around them by tens of ms,
// which over a short listening reads as the drift between neighbouring
// presets (1 ms a second): however clean the drift looks, a neighbour is only
// ruled out once the two drift 80 ms apart across what was heard.
TEST(AudioAligner, ANeighbourIsRuledOutOnlyAcrossALongEnoughListening) {
    for (const double rate : {1.0, 24.0 / 25, 25.0 / 24}) {
        const auto speech = randomSpeech(13, 1500);
        const auto cues = speechIntervals(cuesFor(speech, rate, 4.5));
        const Alignment brief = alignSpeech(hear(speech, {300, 60, 0, 0}), cues, presetOptions());
        ASSERT_TRUE(brief.ok()) << rate;
        EXPECT_NE(brief.fittingNeighbour, 0) << rate << ": 60 s, 60 ms of drift apart";
        EXPECT_NEAR(brief.fittingNeighbour / brief.rate, 1, 0.0025) << rate;
        const Alignment longer = alignSpeech(hear(speech, {300, 120, 0, 0}), cues, presetOptions());
        ASSERT_TRUE(longer.ok()) << rate;
        EXPECT_DOUBLE_EQ(longer.rate, rate);
        EXPECT_EQ(longer.fittingNeighbour, 0) << rate << ": 120 s, 120 ms of drift apart";

        // Ten or so lines in those 120 s can keep to a line by chance: they rule nothing out.
        std::mt19937 rng(4);
        std::uniform_real_distribution<double> gap(6, 18), talk(1.5, 3.5);
        std::vector<SpeechInterval> sparse;
        for (double t = 2; t < 1500; t += gap(rng))
            sparse.push_back({t, t + talk(rng)});
        const Alignment few =
            alignSpeech(hear(sparse, {300, 120, 0, 0}), speechIntervals(cuesFor(sparse, rate, 4.5)),
                        presetOptions());
        ASSERT_TRUE(few.ok()) << rate;
        EXPECT_NE(few.fittingNeighbour, 0) << rate << ": ten lines";
    }
}

struct RefusalCase {
    const char* name;
    SpeechTrack heard;
    AlignmentRefusal expected;
};

std::vector<RefusalCase> refusalCases() {
    const auto speech = randomSpeech(21, 900);
    std::vector<RefusalCase> out;
    SpeechTrack silence = hear({}, {100, 90, 0.01, 0});
    out.push_back({"silence", silence, AlignmentRefusal::NoSpeech});
    SpeechTrack music = hear({{0, 1e6}}, {100, 90, 0.03, 0});
    out.push_back({"music heard as speech throughout", music, AlignmentRefusal::NoClearSpeech});
    out.push_back(
        {"another episode", hear(randomSpeech(99, 900), {100, 90}), AlignmentRefusal::NoMatch});
    out.push_back({"another episode, briefly", hear(randomSpeech(98, 900), {100, 30}),
                   AlignmentRefusal::NoMatch});
    // A detector chattering on music: long on/off stretches unrelated to speech.
    std::vector<SpeechInterval> chatter;
    for (double t = 0; t < 900; t += 7.3)
        chatter.push_back({t, t + 3.1});
    out.push_back({"music the detector chatters on", hear(chatter, {100, 90, 0.2, 0.5}),
                   AlignmentRefusal::NoMatch});
    out.push_back({"too little heard", hear(speech, {100, 5}), AlignmentRefusal::TooLittleHeard});
    out.push_back({"far past the last cue", hear({{0, 5000}}, {5000, 30, 0.5, 0}),
                   AlignmentRefusal::NoCuesNearby});
    return out;
}

TEST(AudioAligner, RefusesWhenTheEvidenceIsWeak) {
    const auto cues = speechIntervals(cuesFor(randomSpeech(21, 900), 1.0, 0));
    for (const RefusalCase& c : refusalCases()) {
        const Alignment a = alignSpeech(c.heard, cues, presetOptions());
        EXPECT_EQ(a.refusal, c.expected)
            << c.name << ": r " << a.correlation << " margin " << a.margin;
    }
}

TEST(CueSpeech, SoundDescriptionsAndMusicSayNothingAboutSpeech) {
    const std::pair<const char*, bool> table[] = {
        {"Hello there.", true},
        {"\u266a\u266a", false},
        {"[MUSIC PLAYING]", false},
        {"(door slams)", false},
        {"\u266a La la la \u266a", true},
        {"", false},
        {"- [sighs] Fine.", true},
        {"\u4f60\u597d", true},
        {"...", false},
        {"42", true},
    };
    for (const auto& [text, speaks] : table)
        EXPECT_EQ(cueSpeaks(text), speaks) << text;
}

TEST(CueSpeech, IntervalsAreSortedAndMerged) {
    const std::vector<Cue> cues{
        {5, 7, "b"}, {1, 3, "a"}, {2.5, 4, "a2"}, {8, 9, "[music]"}, {10, 10, "empty"}};
    const std::vector<SpeechInterval> expected{{1, 4}, {5, 7}};
    EXPECT_EQ(speechIntervals(cues), expected);
}

} // namespace
} // namespace caplumina
