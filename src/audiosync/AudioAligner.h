#pragma once
// Finds the rate and offset that map the cues' speech onto the speech heard
// from the player: subtitle time = position × rate + offset, as the tick maps
// it. The evidence is a Pearson correlation between the heard verdicts and
// "a cue is showing", searched over every offset within reach for each
// candidate rate. It refuses when the evidence is weak rather than guess.

#include "audiosync/SpeechTrack.h"

#include <optional>
#include <string>
#include <vector>

namespace caplumina {

struct AlignmentOptions {
    std::vector<double> rates;       // candidate rates, the frame-rate presets
    double maxOffset = 60;           // seconds either way
    double minHeardSeconds = 10;     // less than this is refused as too little
    double minSpeechShare = 0.04;    // below: silence or nothing but effects
    double maxSpeechShare = 0.92;    // above: the detector hears speech everywhere
    double minCorrelation = 0.30;    // of the best alignment
    double minMargin = 0.12;         // over the best alignment that disagrees with it
    double rivalDistance = 0.5;      // alignments this far apart (s) disagree
    double neighbourSpread = 0.0025; // presets this close (relative) to the best are neighbours
    double shiftWindow = 0.5;        // s either side of a cue searched for its speech
    double minCues = 8;              // cues found for the drift to say anything
    double minRuleOutCues = 20;      // ... and to rule a neighbour out
    double ruleOutSigmas = 3;        // a neighbour this many errors from the drift's rate is out
    // ... and only once it and the preset taken drift this far apart (s)
    // across what was heard: the detector's onsets shift with the sound
    // around them by tens of ms, which over a short stretch reads as a drift.
    double minNeighbourDrift = 0.08;
    double coverPadding = 2;         // s before the first cue and after the last still the file's
    double minStretchDistance = 120; // stretches this far apart (s) may fix a rate of their own
    double minStretchSeconds = 10;   // heard audio in each of them
    double minContinuousRate = 0.9;
    double maxContinuousRate = 1.1;
};

enum class AlignmentRefusal {
    None,
    TooLittleHeard, // not enough audio heard while the player played
    NoSpeech,       // silence, or sounds without speech
    NoClearSpeech,  // speech heard everywhere: music or noise only
    NoCuesNearby,   // the subtitles say nothing within reach of what was heard
    NoMatch,        // speech heard, but it fits no alignment: another episode?
};

struct Alignment {
    AlignmentRefusal refusal = AlignmentRefusal::None;
    double offset = 0;
    double rate = 1;
    bool continuousRate = false; // the rate came from two distant stretches
    double correlation = 0;      // of the chosen alignment
    double margin = 0;           // correlation above the best rival
    double heardSeconds = 0;
    double speechShare = 0;
    // A neighbouring preset that the drift heard did not rule out (0: none),
    // and the worst error over the positions heard should it be the true one.
    double fittingNeighbour = 0;
    double neighbourError = 0;
    double secondNeighbour = 0; // of three (0.999, 1.000, 1.001), the other not ruled out
    bool ok() const { return refusal == AlignmentRefusal::None; }
};

/// The best alignment of `cues` (sorted, merged, in subtitle time) to `heard`.
Alignment alignSpeech(const SpeechTrack& heard, const std::vector<SpeechInterval>& cues,
                      const AlignmentOptions& options);

} // namespace caplumina
