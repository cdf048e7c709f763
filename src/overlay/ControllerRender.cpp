// The text layers of a cue or the wordmark, and their placement in the panel.

#include "core/Controller.h"
#include "overlay/CueFit.h"
#include "overlay/StripPlacement.h"
#include "overlay/SubtitlePanel.h"
#include "overlay/SubtitleTextView.h"
#include "platform/Fonts.h"
#include "platform/Screens.h"
#include "platform/TextMeasure.h"
#include "platform/Views.h"

#include <algorithm>
#include <cmath>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace caplumina {

namespace {

/// A face to try: a name the platform may know, and the weight and width to
/// ask for when the name is a family rather than one exact face.
struct FontCandidate {
    const char* name;
    std::optional<FontWeight> weight;
    bool condensed;
};

// The body face must cover Chinese text. After the macOS face come the
// CJK-capable families Linux desktops ship (fonts-noto-cjk on Debian).
constexpr FontCandidate kBodyFonts[] = {
    {"PingFangSC-Semibold", std::nullopt, false},
    {"Noto Sans CJK SC", FontWeight::Semibold, false},
    {"Source Han Sans SC", FontWeight::Semibold, false},
};

// The title wants a condensed heavy face; Nimbus Sans Narrow (fonts-urw-base35)
// and DejaVu Sans Condensed are the ones Debian offers.
constexpr FontCandidate kTitleFonts[] = {
    {"HelveticaNeue-CondensedBlack", std::nullopt, false},
    {"Futura-Bold", std::nullopt, false},
    {"Nimbus Sans Narrow", FontWeight::Bold, true},
    {"DejaVu Sans Condensed", FontWeight::Bold, true},
};

template <std::size_t N>
std::optional<Font> firstInstalled(const Fonts& fonts, const FontCandidate (&list)[N],
                                   double size) {
    for (const FontCandidate& c : list) {
        if (auto f = fonts.fontNamed(c.name, size)) {
            if (c.weight)
                f->weight = *c.weight;
            f->condensed = f->condensed || c.condensed;
            return f;
        }
    }
    return std::nullopt;
}

std::string upperCased(const std::string& text) {
    std::string out;
    icu::UnicodeString::fromUTF8(text).toUpper(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

// `text` as runs in `attributes`, each span's run in its style.
AttributedText styledRuns(const std::string& text, std::span<const StyleSpan> spans,
                          const TextAttributes& attributes) {
    if (spans.empty())
        return AttributedText(text, attributes);
    AttributedText out;
    auto plain = [&](std::size_t from, std::size_t to) {
        if (to > from)
            out.append(text.substr(from, to - from), attributes);
    };
    std::size_t at = 0;
    for (const StyleSpan& s : spans) {
        const std::size_t begin = std::min<std::size_t>(s.begin, text.size());
        const std::size_t end = std::min<std::size_t>(s.end, text.size());
        if (begin < at || end <= begin)
            continue;
        plain(at, begin);
        TextAttributes styled = attributes;
        if (styled.font) {
            styled.font->italic = s.style & kItalic;
            if (s.style & kBold)
                styled.font->weight = FontWeight::Heavy;
        }
        styled.underline = s.style & kUnderline;
        out.append(text.substr(begin, end - begin), styled);
        at = end;
    }
    plain(at, text.size());
    return out;
}

// Room kept above a sign placed at the top ({\an8}).
constexpr double kTopMargin = 12;

} // namespace

std::vector<AttributedText> Controller::attributedLayers(const std::string& text,
                                                         bool brand) const {
    return attributedLayers(text, brand, fontSize);
}

std::vector<AttributedText> Controller::attributedLayers(const std::string& text, bool brand,
                                                         double bodySize,
                                                         std::span<const StyleSpan> spans,
                                                         const std::string& second) const {
    const ParagraphStyle centred{TextAlignment::Center};
    const Fonts& fonts = platform_.fonts;

    if (brand) {
        const double size = std::clamp(fontSize + 16, 40.0, 52.0);
        TextAttributes title;
        title.font = firstInstalled(fonts, kTitleFonts, size)
                         .value_or(fonts.systemFont(size, FontWeight::Black));
        title.paragraph = centred;
        title.kerning = 4.0;
        title.foregroundFromContext = true;
        return {AttributedText(upperCased(text), title)};
    }

    const auto bodyFont = [&](double size) {
        return firstInstalled(fonts, kBodyFonts, size)
            .value_or(fonts.systemFont(size, FontWeight::Bold));
    };
    TextAttributes base;
    base.font = bodyFont(bodySize);
    base.paragraph = centred;
    // The second track's cue sits above the first's as lines of its own, so
    // the first track's text keeps its place at the bottom.
    const auto layer = [&](const TextAttributes& attributes) {
        AttributedText first = styledRuns(text, spans, attributes);
        if (second.empty())
            return first;
        TextAttributes small = attributes;
        small.font = bodyFont(bodySize * secondSizeRatio);
        AttributedText both(text.empty() ? second : second + "\n", small);
        for (AttributedRun& run : first.runs)
            both.runs.push_back(std::move(run));
        return both;
    };

    std::vector<AttributedText> layers;
    if (bgMode == 0 && strokeWidth > 0) {
        TextAttributes outline = base;
        outline.strokeColor = Color::white(0, 1);
        outline.strokeWidth = strokeWidth;
        outline.shadow = Shadow{Color::white(0, 0.7), 2.5, {0, -1}};
        layers.push_back(layer(outline));
    }
    TextAttributes fill = base;
    fill.foreground = Color::white(1, 1);
    layers.push_back(layer(fill));
    return layers;
}

void Controller::render(std::string_view text, bool brand, std::span<const StyleSpan> spans,
                        bool top, std::string_view second) {
    ShownCues shown;
    (top && !brand ? shown.top : shown.bottom) = TextBlock{text, spans};
    shown.second = second;
    render(shown, brand);
}

void Controller::render(const ShownCues& shown, bool brand) {
    // The label shows the bottom block, or the top block when it is alone;
    // the top label shows the top block beside a bottom one (buildPanel makes
    // both views together).
    const bool both = !shown.bottom.text.empty() && !shown.top.text.empty() && topLabel && topBand;
    const bool alone = shown.bottom.text.empty() && !shown.top.text.empty();
    const TextBlock& main = alone ? shown.top : shown.bottom;
    const TextBlock upper = both ? shown.top : TextBlock{};
    const bool top = alone;
    const std::string_view secondText = shown.second;
    const RenderStyle style{bgMode, fontSize, strokeWidth, winW, winH, brand};
    const auto same = [](const std::vector<StyleSpan>& a, std::span<const StyleSpan> b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    };
    if (curText && *curText == main.text && curStyle && *curStyle == style &&
        curSecondText == secondText && curSecondRatio == secondSizeRatio &&
        same(curSpans, main.spans) && curTop == top && curTopText == upper.text &&
        same(curTopSpans, upper.spans))
        return;
    // Copied only when it changed: the tick calls this 20 times a second.
    curText = std::string(main.text);
    const std::string& text = *curText;
    curStyle = style;
    curSpans.assign(main.spans.begin(), main.spans.end());
    curTop = top;
    curTopText = upper.text;
    curTopSpans.assign(upper.spans.begin(), upper.spans.end());
    curSecondText = secondText;
    const std::string& second = curSecondText;
    curSecondRatio = secondSizeRatio;
    const std::span<const StyleSpan> spans = curSpans;
    label->brandMode = brand;
    PanelWindow& window = panel->window();
    if (!both)
        hideTopBlock();

    if (text.empty() && second.empty()) {
        label->layers.clear();
        label->setNeedsDisplay();
        band->setHidden(true);
        window.setShownHeight(winH); // back to the user's size
        drawnParts.clear();
        updateInputRegion();
        return; // the label keeps its frame
    }

    if (brand) {
        label->layers = attributedLayers(text, brand);
        label->setNeedsDisplay();
        label->setFrame({0, 22, winW, winH - 28});
        band->setHidden(true);
        window.setShownHeight(winH);
        drawnParts = {{0, 22, winW, winH - 28}};
        updateInputRegion();
        return;
    }

    // A cue taller than the strip grows it upward, or is set smaller where
    // its screen has no room above. With a top block beside the bottom one,
    // both must fit, one above the other with room for their bands.
    using namespace cue_layout;
    const double w = wrapWidth(winW);
    const auto measureBlock = [&](const std::string& t, std::span<const StyleSpan> sp,
                                  const std::string& sec, double size) {
        const Rect r = platform_.textMeasure.boundingRect(
            attributedLayers(t, false, size, sp, sec).back(), {w, 2000});
        return Size{r.width, r.height};
    };
    const auto measureAt = [&](double size) {
        const Size lower = measureBlock(text, spans, second, size);
        if (!both)
            return lower;
        const Size higher = measureBlock(curTopText, curTopSpans, {}, size);
        return Size{std::max(lower.width, higher.width),
                    std::ceil(lower.height) + std::ceil(higher.height) + kStackGap};
    };
    const CueFit fit =
        fitCue(measureAt, fontSize, winH,
               strip_placement::growthLimit(window.frame(), platform_.screens.visibleFrames()));
    window.setShownHeight(fit.stripHeight);
    label->layers = attributedLayers(text, false, fit.fontSize, spans, second);
    label->setNeedsDisplay();

    const Size lower = both ? measureBlock(text, spans, second, fit.fontSize) : fit.text;
    const double h = labelHeight(lower.height);
    // A sign placed at the top ({\an8}) hangs from the strip's top edge.
    const double y = top ? std::max(kLabelBottom, fit.stripHeight - kTopMargin - h) : kLabelBottom;
    label->setFrame({(winW - w) / 2, y, w, h});
    drawnParts = {placeBand(*band, {(winW - w) / 2, y, w, h}, lower.width)};

    if (both) {
        const Size higher = measureBlock(curTopText, curTopSpans, {}, fit.fontSize);
        const double th = labelHeight(higher.height);
        const double ty = std::max(y + h + kBlockGap, fit.stripHeight - kTopMargin - th);
        topLabel->layers = attributedLayers(curTopText, false, fit.fontSize, curTopSpans);
        topLabel->brandMode = false;
        topLabel->setNeedsDisplay();
        topLabel->setFrame({(winW - w) / 2, ty, w, th});
        drawnParts.push_back(placeBand(*topBand, {(winW - w) / 2, ty, w, th}, higher.width));
    }
    updateInputRegion();
}

Rect Controller::placeBand(View& which, const Rect& block, double textWidth) {
    using namespace cue_layout;
    const double bw = std::ceil(textWidth);
    if (bgMode == 1) {
        const Rect bandFrame{(winW - bw) / 2 - kBandSide, block.y - kBandBelow, bw + 2 * kBandSide,
                             block.height + kBandBelow + kBandAbove};
        which.setFrame(bandFrame);
        which.setHidden(false);
        return bandFrame;
    }
    which.setHidden(true);
    // The block with room for the outline and its shadow.
    constexpr double kInk = 4;
    return {(winW - bw) / 2 - kInk, block.y - kInk, bw + 2 * kInk, block.height + 2 * kInk};
}

void Controller::hideTopBlock() {
    if (topLabel && !topLabel->layers.empty()) {
        topLabel->layers.clear();
        topLabel->setNeedsDisplay();
    }
    if (topBand)
        topBand->setHidden(true);
}

} // namespace caplumina
