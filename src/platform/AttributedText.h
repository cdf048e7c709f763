#pragma once
// Styled text as runs of text with attributes, the portable form of the
// attributed strings that the overlay and the welcome window are built from.

#include "platform/Color.h"
#include "platform/Geometry.h"

#include <optional>
#include <string>
#include <vector>

namespace caplumina {

enum class FontWeight { Regular = 400, Semibold = 600, Bold = 700, Heavy = 800, Black = 900 };

/// A concrete font: a family the platform has, a size and a weight.
struct Font {
    std::string family; // empty: the platform's system font
    double pointSize = 13;
    FontWeight weight = FontWeight::Regular;
    bool condensed = false;
    bool italic = false;
    bool operator==(const Font&) const = default;
};

struct Shadow {
    Color color;
    double blurRadius = 0;
    Point offset; // y up
    bool operator==(const Shadow&) const = default;
};

enum class TextAlignment { Natural, Left, Center, Right };

struct ParagraphStyle {
    TextAlignment alignment = TextAlignment::Natural;
    double paragraphSpacing = 0;
    double lineSpacing = 0;
    double headIndent = 0;
    bool operator==(const ParagraphStyle&) const = default;
};

/// An inline image named by a symbol name (drawn or themed by the platform).
struct TextAttachment {
    std::string symbolName;
    double pointSize = 13;
    FontWeight weight = FontWeight::Regular;
    std::string accessibilityDescription;
    bool operator==(const TextAttachment&) const = default;
};

enum class SemanticColor { None, PrimaryLabel, SecondaryLabel };

struct TextAttributes {
    std::optional<Font> font;
    std::optional<Color> foreground;
    SemanticColor semanticForeground = SemanticColor::None;
    std::optional<Color> strokeColor;
    double strokeWidth = 0; // per cent of the point size; positive strokes without filling
    std::optional<Shadow> shadow;
    std::optional<double> kerning; // points added after each character
    bool foregroundFromContext = false;
    std::optional<ParagraphStyle> paragraph;
    std::optional<TextAttachment> attachment; // the run's text is U+FFFC
    bool underline = false;
    bool operator==(const TextAttributes&) const = default;
};

struct AttributedRun {
    std::string text; // UTF-8
    TextAttributes attributes;
    bool operator==(const AttributedRun&) const = default;
};

struct AttributedText {
    std::vector<AttributedRun> runs;

    AttributedText() = default;
    AttributedText(std::string text, TextAttributes attributes) {
        runs.push_back({std::move(text), std::move(attributes)});
    }
    void append(std::string text, TextAttributes attributes) {
        runs.push_back({std::move(text), std::move(attributes)});
    }
    /// The plain text of all runs.
    std::string string() const {
        std::string s;
        for (const auto& r : runs)
            s += r.text;
        return s;
    }
    bool operator==(const AttributedText&) const = default;
};

} // namespace caplumina
