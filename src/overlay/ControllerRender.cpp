// The text layers of a cue or the wordmark, and their placement in the panel.

#include "core/Controller.h"
#include "overlay/SubtitleTextView.h"
#include "platform/Fonts.h"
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

// Where the text block sits: its bottom above the status line, or its top
// below the panel's top edge.
constexpr double kTextBottom = 26;
constexpr double kTopMargin = 12;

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

} // namespace

std::vector<AttributedText> Controller::attributedLayers(const std::string& text, bool brand,
                                                         std::span<const StyleSpan> spans) const {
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

    TextAttributes base;
    base.font = firstInstalled(fonts, kBodyFonts, fontSize)
                    .value_or(fonts.systemFont(fontSize, FontWeight::Bold));
    base.paragraph = centred;

    std::vector<AttributedText> layers;
    if (bgMode == 0 && strokeWidth > 0) {
        TextAttributes outline = base;
        outline.strokeColor = Color::white(0, 1);
        outline.strokeWidth = strokeWidth;
        outline.shadow = Shadow{Color::white(0, 0.7), 2.5, {0, -1}};
        layers.push_back(styledRuns(text, spans, outline));
    }
    TextAttributes fill = base;
    fill.foreground = Color::white(1, 1);
    layers.push_back(styledRuns(text, spans, fill));
    return layers;
}

void Controller::render(const std::string& text, bool brand, std::span<const StyleSpan> spans,
                        bool top) {
    const RenderStyle style{bgMode, fontSize, strokeWidth, winW, winH, brand};
    if (curText && *curText == text && curStyle && *curStyle == style &&
        std::equal(curSpans.begin(), curSpans.end(), spans.begin(), spans.end()) && curTop == top)
        return;
    curText = text;
    curStyle = style;
    curSpans.assign(spans.begin(), spans.end());
    curTop = top;
    label->brandMode = brand;

    if (text.empty()) {
        label->layers.clear();
        label->setNeedsDisplay();
        band->setHidden(true);
        return; // the label keeps its frame
    }

    label->layers = attributedLayers(text, brand, spans);
    label->setNeedsDisplay();

    if (brand) {
        label->setFrame({0, 22, winW, winH - 28});
        band->setHidden(true);
        return;
    }

    const double w = winW - 60;
    const Rect measured = platform_.textMeasure.boundingRect(label->layers.back(), {w, 2000});
    const double h = std::ceil(measured.height) + 6;
    // A sign placed at the top ({\an8}) hangs from the panel's top edge.
    const double y = top ? std::max(kTextBottom, winH - kTopMargin - h) : kTextBottom;
    label->setFrame({(winW - w) / 2, y, w, h});

    if (bgMode == 1) {
        const double bw = std::ceil(measured.width);
        band->setFrame({(winW - bw) / 2 - 16, y - 7, bw + 32, h + 12});
        band->setHidden(false);
    } else {
        band->setHidden(true);
    }
}

} // namespace caplumina
