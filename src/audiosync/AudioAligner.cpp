#include "audiosync/AudioAligner.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace caplumina {

namespace {

// The heard verdicts on a 10 ms grid of playback positions, as prefix sums so
// that the verdicts inside any stretch of positions cost two look-ups. Bin k
// holds the frames that start at (q0 + k) × 10 ms; seeking back and hearing a
// stretch twice simply adds both hearings to the same bins.
struct Grid {
    long long q0 = 0;
    std::vector<double> sum;   // prefix sums of the verdicts minus their mean
    std::vector<double> count; // prefix counts of frames
    double frames = 0;
    double sxx = 0; // sum of squared centred verdicts
    double pmin = 0, pmax = 0;

    long long bins() const { return static_cast<long long>(sum.size()) - 1; }
    // The prefix at a fractional bin boundary: frames count in part where a
    // cue edge cuts them.
    static double at(const std::vector<double>& prefix, double u) {
        const double last = static_cast<double>(prefix.size() - 1);
        if (u <= 0)
            return prefix.front();
        if (u >= last)
            return prefix.back();
        const auto k = static_cast<std::size_t>(u);
        const double f = u - static_cast<double>(k);
        return prefix[k] + f * (prefix[k + 1] - prefix[k]);
    }
};

Grid makeGrid(const SpeechTrack& heard, double share) {
    Grid g;
    long long qmin = std::numeric_limits<long long>::max();
    long long qmax = std::numeric_limits<long long>::min();
    for (const SpeechFrame& f : heard) {
        const auto q = std::llround(f.position / kSpeechFrameSeconds);
        qmin = std::min(qmin, q);
        qmax = std::max(qmax, q);
    }
    g.q0 = qmin;
    const auto bins = static_cast<std::size_t>(qmax - qmin + 1);
    g.sum.assign(bins + 1, 0.0);
    g.count.assign(bins + 1, 0.0);
    for (const SpeechFrame& f : heard) {
        const auto k =
            static_cast<std::size_t>(std::llround(f.position / kSpeechFrameSeconds) - qmin);
        const double x = (f.speech ? 1.0 : 0.0) - share;
        g.sum[k + 1] += x;
        g.count[k + 1] += 1;
        g.sxx += x * x;
    }
    for (std::size_t k = 1; k <= bins; ++k) {
        g.sum[k] += g.sum[k - 1];
        g.count[k] += g.count[k - 1];
    }
    g.frames = static_cast<double>(heard.size());
    g.pmin = static_cast<double>(qmin) * kSpeechFrameSeconds;
    g.pmax = static_cast<double>(qmax + 1) * kSpeechFrameSeconds;
    return g;
}

// The cues of one rate on the grid: bin boundaries of each interval at lag 0.
struct MappedCues {
    std::vector<double> a, b;
};

MappedCues mapCues(const Grid& g, const std::vector<SpeechInterval>& cues, double rate) {
    MappedCues m;
    m.a.reserve(cues.size());
    m.b.reserve(cues.size());
    const double unit = kSpeechFrameSeconds * rate;
    for (const SpeechInterval& c : cues) {
        m.a.push_back(c.start / unit - static_cast<double>(g.q0));
        m.b.push_back(c.end / unit - static_cast<double>(g.q0));
    }
    return m;
}

// Pearson correlation of the verdicts with "a cue shows" for the alignment at
// `lag` bins, that is offset = lag × 10 ms × rate.
double correlationAt(const Grid& g, const MappedCues& m, double lag) {
    const double bins = static_cast<double>(g.bins());
    // Cues are sorted and disjoint: those ending after the grid's start and
    // beginning before its end are a contiguous run.
    const auto first = std::upper_bound(m.b.begin(), m.b.end(), lag) - m.b.begin();
    const auto last = std::lower_bound(m.a.begin(), m.a.end(), bins + lag) - m.a.begin();
    double score = 0, covered = 0;
    for (auto c = first; c < last; ++c) {
        const auto i = static_cast<std::size_t>(c);
        score += Grid::at(g.sum, m.b[i] - lag) - Grid::at(g.sum, m.a[i] - lag);
        covered += Grid::at(g.count, m.b[i] - lag) - Grid::at(g.count, m.a[i] - lag);
    }
    const double syy = covered - covered * covered / g.frames;
    if (syy <= 1e-9 || g.sxx <= 1e-9)
        return 0;
    return score / std::sqrt(g.sxx * syy);
}

struct RateSearch {
    double rate = 1;
    long long maxLag = 0;
    std::vector<double> r; // index lag + maxLag
};

RateSearch searchRate(const Grid& g, const std::vector<SpeechInterval>& cues, double rate,
                      double maxOffset) {
    RateSearch s;
    s.rate = rate;
    s.maxLag = static_cast<long long>(std::ceil(maxOffset / (kSpeechFrameSeconds * rate)));
    const MappedCues m = mapCues(g, cues, rate);
    s.r.resize(static_cast<std::size_t>(2 * s.maxLag + 1));
    for (long long lag = -s.maxLag; lag <= s.maxLag; ++lag)
        s.r[static_cast<std::size_t>(lag + s.maxLag)] =
            correlationAt(g, m, static_cast<double>(lag));
    return s;
}

struct Candidate {
    double rate = 1;
    double offset = 0;
    double r = -2;
};

// The peak of correlations `r` over lags firstLag, firstLag + 1, ..., refined
// between whole lags by a parabola.
Candidate peakOf(const std::vector<double>& rs, long long firstLag, double rate) {
    const auto best = std::max_element(rs.begin(), rs.end()) - rs.begin();
    const auto i = static_cast<std::size_t>(best);
    double lag = static_cast<double>(best + firstLag);
    double r = rs[i];
    if (i > 0 && i + 1 < rs.size()) {
        const double l = rs[i - 1], c = rs[i], h = rs[i + 1];
        const double curve = l - 2 * c + h;
        if (curve < 0) {
            const double d = std::clamp(0.5 * (l - h) / curve, -0.5, 0.5);
            lag += d;
            r = c - 0.25 * (l - h) * d;
        }
    }
    return {rate, lag * kSpeechFrameSeconds * rate, r};
}

Candidate peakOf(const RateSearch& s) {
    return peakOf(s.r, -s.maxLag, s.rate);
}

// The frames on either side of the median position.
std::pair<SpeechTrack, SpeechTrack> splitByPosition(const SpeechTrack& heard) {
    SpeechTrack sorted = heard;
    std::sort(sorted.begin(), sorted.end(),
              [](const SpeechFrame& x, const SpeechFrame& y) { return x.position < y.position; });
    const auto half = static_cast<std::ptrdiff_t>(sorted.size() / 2);
    return {SpeechTrack(sorted.begin(), sorted.begin() + half),
            SpeechTrack(sorted.begin() + half, sorted.end())};
}

double meanPosition(const SpeechTrack& t) {
    double sum = 0;
    for (const SpeechFrame& f : t)
        sum += f.position;
    return t.empty() ? 0 : sum / static_cast<double>(t.size());
}

double speechShareOf(const SpeechTrack& t) {
    const auto spoken =
        std::count_if(t.begin(), t.end(), [](const SpeechFrame& f) { return f.speech; });
    return t.empty() ? 0 : static_cast<double>(spoken) / static_cast<double>(t.size());
}

// How far two alignments put the same heard moment apart, at worst, over the
// positions heard.
double disagreement(const Grid& g, const Candidate& x, double rate, double offset) {
    const double dr = rate - x.rate, dOff = offset - x.offset;
    return std::max(std::fabs(dr * g.pmin + dOff), std::fabs(dr * g.pmax + dOff));
}

// How far apart they stay at least: zero when they cross somewhere in what
// was heard, since then each explains part of the other's evidence.
double separation(const Grid& g, const Candidate& x, double rate, double offset) {
    const double dr = rate - x.rate, dOff = offset - x.offset;
    const double lo = dr * g.pmin + dOff, hi = dr * g.pmax + dOff;
    return (lo > 0) != (hi > 0) ? 0.0 : std::min(std::fabs(lo), std::fabs(hi));
}

// How much later each cue's speech was heard than the cue says, at one
// alignment: the shift within `window` of `centre` that puts the most heard
// speech under the cue, for each cue (at its middle, a playback position)
// heard whole. A detector that hears onsets late under loud music hears the
// ends early too; the whole cue's shift stays. Cues with little speech heard
// under them at their best say nothing.
struct CueShifts {
    std::vector<double> at, lateBy;
};

CueShifts shiftsOfCues(const Grid& g, const std::vector<SpeechInterval>& cues, const Candidate& c,
                       double centre, double window) {
    constexpr double kMinLength = 0.3, kMinSpeech = 0.15; // of centred verdicts, per frame
    constexpr double kFewFrames = 3;
    const MappedCues m = mapCues(g, cues, c.rate);
    const double lag0 = c.offset / (kSpeechFrameSeconds * c.rate);
    const auto reach = std::llround(window / kSpeechFrameSeconds);
    const auto middle = std::llround(centre / kSpeechFrameSeconds);
    CueShifts out;
    for (std::size_t i = 0; i < cues.size(); ++i) {
        const double a = m.a[i] - lag0, b = m.b[i] - lag0; // bins at this alignment
        const double length = b - a;
        if (length * kSpeechFrameSeconds < kMinLength || a - static_cast<double>(reach) < 0 ||
            b + static_cast<double>(reach) > static_cast<double>(g.bins()) ||
            Grid::at(g.count, b) - Grid::at(g.count, a) < 0.6 * length)
            continue;
        std::vector<double> scores;
        for (long long d = middle - reach; d <= middle + reach; ++d) {
            const auto x = static_cast<double>(d);
            scores.push_back(Grid::at(g.sum, b + x) - Grid::at(g.sum, a + x));
        }
        const double best = *std::max_element(scores.begin(), scores.end());
        if (best < kMinSpeech * length)
            continue;
        // A cue that outlasts its speech fits it about as well over a stretch
        // of shifts, up to the one that puts the cue's start on the speech's:
        // the latest shift that fits within a few frames of the best.
        std::size_t latest = scores.size() - 1;
        while (scores[latest] < best - kFewFrames)
            --latest;
        out.at.push_back((a + b) / 2 * kSpeechFrameSeconds + g.pmin);
        out.lateBy.push_back(static_cast<double>(middle - reach + static_cast<long long>(latest)) *
                             kSpeechFrameSeconds);
    }
    return out;
}

double medianOf(std::vector<double> v) {
    if (v.empty())
        return 0;
    const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

// How the cues' lateness grows with position: a straight line fitted by least
// squares, cues far off it left out, with the error of its slope.
struct DriftLine {
    double slope = 0;
    double slopeError = 0;
    double cues = 0; // that it was fitted through
};

std::optional<DriftLine> fitDriftLine(const CueShifts& s, double minCues) {
    // A few cues can keep to a line by chance: their scatter is taken as no
    // less than kFinest, and none is trimmed closer than kLeastReach.
    constexpr double kFinest = 0.015, kLeastReach = 0.06;
    const double centre = medianOf(s.lateBy);
    std::vector<bool> keep(s.at.size());
    for (std::size_t i = 0; i < keep.size(); ++i)
        keep[i] = std::fabs(s.lateBy[i] - centre) <= 0.15;
    DriftLine line;
    for (int pass = 0; pass < 3; ++pass) {
        double n = 0, mx = 0, my = 0;
        for (std::size_t i = 0; i < keep.size(); ++i)
            if (keep[i]) {
                n += 1;
                mx += s.at[i];
                my += s.lateBy[i];
            }
        if (n < minCues)
            return std::nullopt;
        mx /= n;
        my /= n;
        double sxx = 0, sxy = 0;
        for (std::size_t i = 0; i < keep.size(); ++i)
            if (keep[i]) {
                sxx += (s.at[i] - mx) * (s.at[i] - mx);
                sxy += (s.at[i] - mx) * (s.lateBy[i] - my);
            }
        if (sxx <= 1e-9)
            return std::nullopt;
        line.slope = sxy / sxx;
        line.cues = n;
        std::vector<double> residuals(keep.size()), kept;
        double srr = 0;
        for (std::size_t i = 0; i < keep.size(); ++i) {
            residuals[i] = s.lateBy[i] - my - line.slope * (s.at[i] - mx);
            if (keep[i]) {
                srr += residuals[i] * residuals[i];
                kept.push_back(std::fabs(residuals[i]));
            }
        }
        line.slopeError = std::max(std::sqrt(srr / (n - 2)), kFinest) / std::sqrt(sxx);
        // Cues further off than 3.5 robust deviations fitted the wrong speech.
        const double reach = std::max(kLeastReach, 3.5 * 1.4826 * medianOf(kept));
        for (std::size_t i = 0; i < keep.size(); ++i)
            keep[i] = std::fabs(residuals[i]) <= reach;
    }
    return line;
}

// Neighbouring presets (1.000, 1.001 and 0.999; 1.0427 and 1.0417; 0.960 and
// 0.959) drift apart by about 1 ms per second heard and fit the whole of what
// was heard almost equally well. How the cues' lateness grows over all that
// was heard says the rate: that drift is measured at the best preset, and
// each neighbour further than `ruleOutSigmas` errors from the rate it says is
// left out of the choice. Of those left, the one taken is the one whose
// worst error over what was heard, should another of them be the true rate,
// is least (the middle of three; of two, the nearer to the measured rate).
// A neighbour counts as ruled out only when, besides, the drift was fitted
// through `minRuleOutCues` cues and the neighbour drifts at least
// `minNeighbourDrift` from the one taken across what was heard; `a` is told
// those not ruled out, the furthest first, and how far it drifts.
Candidate chooseAmongNeighbours(const AlignmentOptions& o, const Grid& g,
                                const std::vector<SpeechInterval>& cues,
                                const std::vector<Candidate>& peaks, const Candidate& best,
                                Alignment& a) {
    std::vector<Candidate> neighbours;
    for (const Candidate& c : peaks)
        if (std::fabs(c.rate / best.rate - 1) <= o.neighbourSpread)
            neighbours.push_back(c);
    if (neighbours.size() < 2)
        return best;
    double measured = best.rate, measuredError = 0;
    std::vector<Candidate> left = neighbours;
    // First anywhere within reach, then around the lateness most cues share.
    const CueShifts rough = shiftsOfCues(g, cues, best, 0, o.shiftWindow);
    const CueShifts shifts = shiftsOfCues(g, cues, best, medianOf(rough.lateBy), o.shiftWindow / 2);
    // A few cues can keep to a line by chance: fewer than minRuleOutCues
    // may choose among the neighbours but rule none out.
    bool witnessed = false;
    const auto ruledOutByDrift = [&](const Candidate& c) {
        return witnessed && measuredError > 0 &&
               std::fabs(c.rate - measured) > o.ruleOutSigmas * measuredError;
    };
    if (const std::optional<DriftLine> drift = fitDriftLine(shifts, o.minCues)) {
        // Speech late by slope × position: rate = best.rate / (1 + slope).
        measured = best.rate / (1 + drift->slope);
        measuredError = best.rate * drift->slopeError;
        witnessed = drift->cues >= o.minRuleOutCues;
        std::vector<Candidate> near;
        for (const Candidate& c : neighbours)
            if (std::fabs(c.rate - measured) <= o.ruleOutSigmas * measuredError)
                near.push_back(c);
        // A drift far from every preset is rather a drift mismeasured (or
        // of a file whose rate is no preset): it rules nothing out.
        if (near.empty())
            measuredError = 0;
        else
            left = near;
    }
    const auto worstIfAnother = [&](const Candidate& c) {
        double worst = 0;
        for (const Candidate& other : left)
            worst = std::max(worst, disagreement(g, c, other.rate, other.offset) / c.rate);
        return worst;
    };
    Candidate chosen = left.front();
    for (const Candidate& c : left) {
        const double dw = worstIfAnother(c) - worstIfAnother(chosen);
        if (dw < -0.001 ||
            (dw <= 0.001 && std::fabs(c.rate - measured) < std::fabs(chosen.rate - measured)))
            chosen = c;
    }
    for (const Candidate& other : neighbours) {
        const double error = disagreement(g, chosen, other.rate, other.offset) / chosen.rate;
        const double apart = std::fabs(other.rate - chosen.rate) * (g.pmax - g.pmin);
        const bool ruledOut = ruledOutByDrift(other) && apart >= o.minNeighbourDrift;
        if (other.rate == chosen.rate || ruledOut)
            continue;
        if (error >= a.neighbourError) {
            a.secondNeighbour = a.fittingNeighbour;
            a.fittingNeighbour = other.rate;
            a.neighbourError = error;
        } else {
            a.secondNeighbour = other.rate;
        }
    }
    return chosen;
}

// An alignment that explains only one part of what was heard (a stretch
// before a seek, say) is no answer, however well it fits there.
bool fitsBothHalves(const SpeechTrack& heard, const std::vector<SpeechInterval>& cues,
                    const AlignmentOptions& o, const Candidate& c) {
    const auto [early, late] = splitByPosition(heard);
    for (const SpeechTrack* half : {&early, &late}) {
        const Grid g = makeGrid(*half, speechShareOf(*half));
        const double lag = c.offset / (kSpeechFrameSeconds * c.rate);
        if (correlationAt(g, mapCues(g, cues, c.rate), lag) < o.minCorrelation)
            return false;
    }
    return true;
}

Alignment refuse(Alignment a, AlignmentRefusal why) {
    a.refusal = why;
    return a;
}

bool cuesWithinReach(const Grid& g, const std::vector<SpeechInterval>& cues,
                     const AlignmentOptions& o) {
    double lo = std::numeric_limits<double>::max(), hi = std::numeric_limits<double>::lowest();
    for (double rate : o.rates) {
        lo = std::min(lo, g.pmin * rate - o.maxOffset);
        hi = std::max(hi, g.pmax * rate + o.maxOffset);
    }
    return std::any_of(cues.begin(), cues.end(),
                       [&](const SpeechInterval& c) { return c.end > lo && c.start < hi; });
}

Alignment alignAtPresets(const SpeechTrack& heard, const std::vector<SpeechInterval>& cues,
                         const AlignmentOptions& o, Grid& grid) {
    Alignment a;
    a.heardSeconds = static_cast<double>(heard.size()) * kSpeechFrameSeconds;
    if (a.heardSeconds < o.minHeardSeconds)
        return refuse(a, AlignmentRefusal::TooLittleHeard);
    a.speechShare = speechShareOf(heard);
    if (a.speechShare < o.minSpeechShare)
        return refuse(a, AlignmentRefusal::NoSpeech);
    if (a.speechShare > o.maxSpeechShare)
        return refuse(a, AlignmentRefusal::NoClearSpeech);

    grid = makeGrid(heard, a.speechShare);
    if (!cuesWithinReach(grid, cues, o))
        return refuse(a, AlignmentRefusal::NoCuesNearby);

    std::vector<RateSearch> searches;
    std::vector<Candidate> peaks;
    Candidate best;
    for (double rate : o.rates) {
        searches.push_back(searchRate(grid, cues, rate, o.maxOffset));
        peaks.push_back(peakOf(searches.back()));
        if (peaks.back().r > best.r)
            best = peaks.back();
    }
    best = chooseAmongNeighbours(o, grid, cues, peaks, best, a);
    double rival = 0;
    for (const RateSearch& s : searches) {
        for (long long lag = -s.maxLag; lag <= s.maxLag; ++lag) {
            const double r = s.r[static_cast<std::size_t>(lag + s.maxLag)];
            if (r <= rival)
                continue;
            const double offset = static_cast<double>(lag) * kSpeechFrameSeconds * s.rate;
            if (separation(grid, best, s.rate, offset) > o.rivalDistance)
                rival = r;
        }
    }
    a.rate = best.rate;
    a.offset = best.offset;
    a.correlation = best.r;
    a.margin = best.r - rival;
    if (a.correlation < o.minCorrelation || a.margin < o.minMargin ||
        !fitsBothHalves(heard, cues, o, best))
        return refuse(a, AlignmentRefusal::NoMatch);
    return a;
}

// Two stretches heard far apart (the viewer sought while listening) that each
// align on their own fix a rate between them, for files whose rate is no
// preset. Each stretch is the half of the frames on its side of the median position.
std::optional<Alignment> alignByStretches(const SpeechTrack& heard,
                                          const std::vector<SpeechInterval>& cues,
                                          const AlignmentOptions& o, const Grid& grid) {
    const auto [early, late] = splitByPosition(heard);
    if (early.empty() || late.empty())
        return std::nullopt;
    const double p1 = meanPosition(early), p2 = meanPosition(late);
    const double each = static_cast<double>(early.size()) * kSpeechFrameSeconds;
    if (p2 - p1 < o.minStretchDistance || each < o.minStretchSeconds)
        return std::nullopt;

    // Within each stretch a rate off by 0.0025 drifts by less than a tenth
    // of a second; the stretches then say the rate between them exactly.
    AlignmentOptions local = o;
    local.minStretchDistance = std::numeric_limits<double>::infinity();
    local.minHeardSeconds = o.minStretchSeconds;
    local.rates.clear();
    for (double r = o.minContinuousRate; r <= o.maxContinuousRate + 1e-9; r += 0.005)
        local.rates.push_back(r);
    const Alignment a1 = alignSpeech(early, cues, local);
    const Alignment a2 = alignSpeech(late, cues, local);
    if (!a1.ok() || !a2.ok())
        return std::nullopt;
    const double t1 = p1 * a1.rate + a1.offset, t2 = p2 * a2.rate + a2.offset;
    const double rate = (t2 - t1) / (p2 - p1);
    if (rate < o.minContinuousRate || rate > o.maxContinuousRate)
        return std::nullopt;
    Alignment a;
    a.rate = rate;
    a.offset = t1 - p1 * rate;
    a.continuousRate = true;
    a.heardSeconds = static_cast<double>(heard.size()) * kSpeechFrameSeconds;
    const MappedCues m = mapCues(grid, cues, rate);
    a.correlation = correlationAt(grid, m, a.offset / (kSpeechFrameSeconds * rate));
    a.margin = std::min(a1.margin, a2.margin);
    if (a.correlation < o.minCorrelation)
        return std::nullopt;
    return a;
}

// The frames of `heard` that the file covers at `rate` and `offset`: those
// that map between its first cue and its last, give or take `padding`.
SpeechTrack coveredBy(const SpeechTrack& heard, const std::vector<SpeechInterval>& cues,
                      double rate, double offset, double padding) {
    SpeechTrack out;
    if (cues.empty())
        return out;
    const double from = cues.front().start - padding, to = cues.back().end + padding;
    for (const SpeechFrame& f : heard) {
        const double t = f.position * rate + offset;
        if (t >= from && t <= to)
            out.push_back(f);
    }
    return out;
}

} // namespace

Alignment alignSpeech(const SpeechTrack& heard, const std::vector<SpeechInterval>& cues,
                      const AlignmentOptions& options) {
    Grid grid;
    Alignment a = alignAtPresets(heard, cues, options, grid);
    // A file that covers only part of what was heard (it begins or ends
    // there, or its cues before 0 s were cut when it was shifted) says
    // nothing of the rest: what was heard there dilutes the evidence and may
    // leave a half without a cue. The part it covers at the best alignment
    // is aligned again on its own.
    if (a.ok() || a.refusal == AlignmentRefusal::NoMatch) {
        const SpeechTrack covered = coveredBy(heard, cues, a.rate, a.offset, options.coverPadding);
        const double coveredSeconds = static_cast<double>(covered.size()) * kSpeechFrameSeconds;
        if (covered.size() < heard.size() * 95 / 100 &&
            coveredSeconds >= std::max(options.minHeardSeconds, 0.4 * a.heardSeconds)) {
            Grid coveredGrid;
            Alignment b = alignAtPresets(covered, cues, options, coveredGrid);
            if (b.ok())
                return b;
        }
    }
    if (a.ok() || a.refusal != AlignmentRefusal::NoMatch)
        return a;
    if (std::optional<Alignment> stretched = alignByStretches(heard, cues, options, grid)) {
        stretched->speechShare = a.speechShare;
        return *stretched;
    }
    // Most of what was heard lies beyond the file's first or last cue as it
    // stands: a file of part of the video, heard elsewhere.
    if (coveredBy(heard, cues, 1, 0, options.coverPadding).size() * 4 < heard.size())
        a.refusal = AlignmentRefusal::NoCuesNearby;
    return a;
}

} // namespace caplumina
