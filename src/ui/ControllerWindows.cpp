// The welcome window, the automation-permission alert, the permission menu
// action and the about box.

#include "core/Controller.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Workspace.h"
#include "ui/Onboarding.h"
#include "ui/UiTexts.h"

namespace caplumina {

namespace {

struct Section {
    const char* symbol;
    const char* title;
    const char* body;
};

// U+1D5E6 is the menu's "S" mark, U+2212 a minus sign, U+201C/U+201D curly quotes.
constexpr Section kSections[] = {
    {"tv", "Auto-sync",
     " \u2014 Play in the TV app \u2014 Caplumina follows automatically, windowed or full "
     "screen.\n"},
    {"doc.badge.plus", "Load subtitles",
     " \u2014 Drag an .srt/.vtt onto the bar, or \U0001D5E6 menu \u2192 Open Subtitle. Next "
     "episodes load by number.\n"},
    {"arrow.up.and.down.and.arrow.left.and.right", "Move & resize",
     " \u2014 Drag the bar anywhere; drag its edges to resize. Hover shows the outline.\n"},
    {"keyboard", "Fine-tune",
     " \u2014 Click the bar once, then \u2190 \u2192 (\u00b10.5 s) \u00b7 , . (\u00b10.1 s) "
     "\u00b7 + \u2212 text size \u00b7 T background.\n"},
    {"lock.shield", "Permission",
     " \u2014 If macOS asks to let Caplumina control \u201cTV\u201d, click Allow.\n"},
};

constexpr double kBodySize = 13;
constexpr double kSymbolSize = 15;
constexpr const char* kAttachmentCharacter = "\uFFFC";

ParagraphStyle welcomeParagraph() {
    ParagraphStyle p;
    p.paragraphSpacing = 12;
    p.lineSpacing = 2;
    p.headIndent = 24; // wrapped lines start clear of the icon
    return p;
}

bool isSymbolSpacer(const AttributedRun& run) {
    return run.text == "  " && !run.attributes.attachment;
}

// Where the platform has no such page there is nothing to open.
void openAutomationSettings(Workspace& workspace) {
    if (auto url = workspace.automationSettingsURL())
        workspace.openURL(*url);
}

} // namespace

AttributedText withoutMissingSymbols(const AttributedText& text,
                                     const std::function<bool(const TextAttachment&)>& available) {
    AttributedText out;
    for (std::size_t i = 0; i < text.runs.size(); ++i) {
        const AttributedRun& run = text.runs[i];
        if (run.attributes.attachment && !available(*run.attributes.attachment)) {
            if (i + 1 < text.runs.size() && isSymbolSpacer(text.runs[i + 1]))
                ++i;
            continue;
        }
        out.runs.push_back(run);
    }
    return out;
}

AttributedText Controller::onboardingBody() {
    const ParagraphStyle para = welcomeParagraph();
    const Font regular{"", kBodySize, FontWeight::Regular};
    const Font bold{"", kBodySize, FontWeight::Bold};

    AttributedText text;
    for (const Section& s : kSections) {
        TextAttributes icon;
        icon.attachment = TextAttachment{s.symbol, kSymbolSize, FontWeight::Semibold, s.title};
        icon.paragraph = para;
        text.append(kAttachmentCharacter, icon);

        TextAttributes spaces;
        spaces.font = regular;
        spaces.paragraph = para;
        text.append("  ", spaces);

        TextAttributes title;
        title.font = bold;
        title.semanticForeground = SemanticColor::PrimaryLabel;
        title.paragraph = para;
        text.append(s.title, title);

        TextAttributes body;
        body.font = regular;
        body.semanticForeground = SemanticColor::SecondaryLabel;
        body.paragraph = para;
        text.append(s.body, body);
    }
    return text;
}

void Controller::showOnboarding() {
    Dialogs& dialogs = platform().dialogs;
    platform().app.activateIgnoringOtherApps();
    Alert alert;
    alert.messageText = ui::kWelcomeTitle;
    AlertAccessoryText accessory;
    accessory.text = withoutMissingSymbols(onboardingBody(), [&](const TextAttachment& a) {
        return dialogs.hasSymbolImage(a.symbolName, a.pointSize, a.weight);
    });
    accessory.width = 440;
    accessory.initialHeight = 10;
    accessory.extraHeight = 8;
    alert.accessory = std::move(accessory);
    alert.buttons = {ui::kWelcomeButton};
    dialogs.runModal(alert); // the answer is not used
}

void Controller::presentPermissionAlert() {
    platform().app.activateIgnoringOtherApps();
    Alert alert;
    alert.style = AlertStyle::Warning;
    alert.messageText = ui::kPermissionTitle;
    alert.informativeText = ui::kPermissionText;
    alert.buttons = {ui::kPermissionOpenButton, ui::kPermissionLaterButton};
    if (platform().dialogs.runModal(alert) == alertFirstButtonReturn)
        openAutomationSettings(platform().workspace);
}

void Controller::menuGrantPermission() {
    openAutomationSettings(platform().workspace);
    showHint(ui::kPermissionHint);
}

void Controller::menuHowTo() {
    showOnboarding();
}

void Controller::menuAbout() {
    platform().app.activateIgnoringOtherApps();
    Alert alert;
    alert.messageText = ui::kAboutTitle;
    alert.informativeText = ui::kAboutText;
    platform().dialogs.runModal(alert); // the platform's single default button
}

} // namespace caplumina
