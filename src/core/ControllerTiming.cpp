/*
 * Changes the line by which runTick() turns a player position into a subtitle time, position *
 * scale + offset: by steps, by a cycle of presets, or by two marks. A change is saved first and
 * then named in a hint. Marks wait in calPoints until a usable second one solves for both values
 * at once.
 */
#include "core/Clamp.h"
#include "core/Controller.h"
#include "core/NumberText.h"
#include "core/TimeMapping.h"
#include "subtitles/SRTParser.h"
#include "sync/SyncSource.h"
#include "ui/PlatformTexts.h"

#include <cmath>

namespace caplumina {

namespace {
// Bounds for bumpScale() alone; presets and calibrated rates are not held to them.
constexpr double kMinRate = 0.9;
constexpr double kMaxRate = 1.1;
// Calibration marks closer than this give a rate too noisy to trust.
constexpr double kMinMarkDistance = 30.0;
constexpr double kMinCalibratedRate = 0.85;
constexpr double kMaxCalibratedRate = 1.15;
} // namespace

void Controller::bumpOffset(double step) {
    offset += step;
    saveCalibration();
    showHint("Timing offset " + signedFixedText(offset, 1) + "s");
}

void Controller::bumpScale(double step) {
    scale = clampStep(scale + step, kMinRate, kMaxRate);
    saveCalibration();
    showHint("Rate " + fixedText(scale, 4));
}

void Controller::cycleFPS() {
    // The remainder wraps the last preset to the first, so scalePresets must not be empty. The
    // cycle goes on from scaleIdx, whatever scale the steps or marks have set since.
    scaleIdx = static_cast<int>((static_cast<std::size_t>(scaleIdx) + 1) % scalePresets.size());
    scale = scalePresets[static_cast<std::size_t>(scaleIdx)].first;
    saveCalibration();
    showHint(std::string("Frame-rate ratio ") +
             scalePresets[static_cast<std::size_t>(scaleIdx)].second);
}

void Controller::markPoint(int n) {
    const SyncSnapshot snap = sync->snapshot();
    if (!snap.position) {
        showHint(platform_.texts.notConnectedHint);
        return;
    }
    const double v = *snap.position;
    // The subtitle time as aligned now, fixed before later steps change scale or offset.
    const double t = v * scale + offset;
    calPoints[n] = CalPoint{v, t};

    if (n == 1) {
        showHint("\u2460 Marked first point at " + fmtTime(v) +
                 " \u2014 seek near the end, align, then press 2");
        return;
    }
    const auto first = calPoints.find(1);
    if (first == calPoints.end()) {
        showHint("Align near the beginning first and press 1");
        return;
    }
    const CalPoint p1 = first->second;
    if (std::fabs(v - p1.v) < kMinMarkDistance) {
        showHint("Points too close \u2014 try again a few minutes apart");
        return;
    }
    const TimeMapping through = *mappingThrough(p1.v, p1.t, v, t); // the marks lie apart
    // Marks (100, 102) and (5100, 5107) give 5005 / 5000 = 1.001 and an offset of 102 - 100.1 =
    // 1.9.
    const double rate = through.scale;
    if (rate >= kMinCalibratedRate && rate <= kMaxCalibratedRate) {
        scale = rate;
        offset = through.offset;
        // Marks are spent only on success; after a refusal mark 1 stays for another try.
        calPoints.clear();
        saveCalibration();
        showHint("\u2713 Calibrated! rate " + fixedText(scale, 5) + ", offset " +
                 signedFixedText(offset, 2) + "s \u2014 saved");
        return;
    }
    showHint("Computed rate " + fixedText(rate, 4) + " looks wrong \u2014 realign both points");
}

} // namespace caplumina
