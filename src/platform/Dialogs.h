#pragma once
// Modal alerts and the program's one small window (preferences).

#include "platform/AttributedText.h"
#include "platform/PreferencesView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace caplumina {

enum class AlertStyle { Warning = 0, Informational = 1, Critical = 2 };

/// Answers of runModal: the first button, the second, and so on.
inline constexpr long alertFirstButtonReturn = 1000;
inline constexpr long alertSecondButtonReturn = 1001;

/// A styled text shown under the alert's texts in a text view of a fixed
/// width whose height follows the laid-out text.
struct AlertAccessoryText {
    AttributedText text;
    double width = 440;
    double initialHeight = 10;
    /// Added to the ceiling of the laid-out height.
    double extraHeight = 8;
    bool editable = false;
    bool selectable = false;
    bool drawsBackground = false;
};

struct Alert {
    std::string messageText;     // the bold title
    std::string informativeText; // may be empty
    AlertStyle style = AlertStyle::Warning;
    /// In order; the first is the default. Empty: the platform's one default button.
    std::vector<std::string> buttons;
    std::optional<AlertAccessoryText> accessory;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    /// Runs the alert modally (timers keep firing) and answers
    /// alertFirstButtonReturn + the index of the button the user chose.
    virtual long runModal(const Alert& alert) = 0;
    /// Whether the platform can show the symbol image `name` at this size and weight.
    virtual bool hasSymbolImage(const std::string& name, double pointSize,
                                FontWeight weight) const = 0;
    /// Builds the (hidden) preferences window.
    virtual std::unique_ptr<PreferencesView>
    createPreferencesView(const PreferencesContent& content, PreferencesViewActions actions) = 0;
};

} // namespace caplumina
