// The welcome window, the alert shown when the player refuses to answer, the
// menu action that helps the following along and the about box.

#include "core/Controller.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/PlayerDirectory.h"
#include "platform/Workspace.h"
#include "ui/Onboarding.h"
#include "ui/PlatformTexts.h"
#include "ui/PreferencesWindow.h"
#include "ui/UiTexts.h"

namespace caplumina {

namespace {

constexpr double kBodySize = 13;
constexpr double kSymbolSize = 15;
// U+FFFC, the object replacement character, gives the icon's run one character to hang its
// attachment on.
constexpr const char* kAttachmentCharacter = "\uFFFC";

ParagraphStyle welcomeParagraph() {
    ParagraphStyle p;
    p.paragraphSpacing = 12;
    p.lineSpacing = 2;
    p.headIndent = 24; // wrapped lines start clear of the icon
    return p;
}

// Matches the exact two spaces that onboardingBody() appends after an icon; change both together,
// or the gap stays behind when an icon is dropped.
bool isSymbolSpacer(const AttributedRun& run) {
    return run.text == "  " && !run.attributes.attachment;
}

// Where the platform has no such page there is nothing to open.
void openAutomationSettings(Workspace& workspace) {
    if (auto url = workspace.automationSettingsURL())
        workspace.openURL(*url);
}

} // namespace

// Copies the runs in order, leaving out attachments that `available` rejects. Runs without an
// attachment are kept, apart from a spacer directly after a dropped icon.
AttributedText withoutMissingSymbols(const AttributedText& text,
                                     const std::function<bool(const TextAttachment&)>& available) {
    AttributedText out;
    for (std::size_t i = 0; i < text.runs.size(); ++i) {
        const AttributedRun& run = text.runs[i];
        if (run.attributes.attachment && !available(*run.attributes.attachment)) {
            // Steps over the spacer as well, so that icon, spaces, title, body becomes title, body
            // and the title starts the line. The bound covers an icon that is the last run.
            if (i + 1 < text.runs.size() && isSymbolSpacer(text.runs[i + 1]))
                ++i;
            continue;
        }
        out.runs.push_back(run);
    }
    return out;
}

// Builds four runs per section: icon, spacer, title and body. No line breaks are added between
// them, so any break has to come from the section's own texts. The shared paragraph style keeps
// spacing and indent uniform across the runs.
AttributedText Controller::onboardingBody(const std::vector<WelcomeSection>& sections) {
    const ParagraphStyle para = welcomeParagraph();
    const Font regular{"", kBodySize, FontWeight::Regular};
    const Font bold{"", kBodySize, FontWeight::Bold};

    AttributedText text;
    for (const WelcomeSection& s : sections) {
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
    // The full body is built first and filtered afterwards, which keeps onboardingBody()
    // independent of the symbols the platform has. Each symbol is looked up with the name, size
    // and weight its attachment carries.
    accessory.text = withoutMissingSymbols(
        onboardingBody(platform().texts.welcome), [&](const TextAttachment& a) {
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
    const PlatformTexts& texts = platform().texts;
    alert.messageText = texts.permissionTitle;
    alert.informativeText = texts.permissionText;
    alert.buttons = {texts.permissionOpenButton, ui::kPermissionLaterButton};
    // The result refers to the order of alert.buttons, so the button that opens the help must stay
    // first. Any other answer just closes the alert.
    if (platform().dialogs.runModal(alert) == alertFirstButtonReturn)
        openFollowingHelp();
}

// Leads to the place where following can be put right: the player row in the preferences where the
// platform offers a choice of player, otherwise the system's automation settings.
void Controller::openFollowingHelp() {
    if (platform().players.hasPlayerChoice()) {
        // menuPrefs() creates the window on first use, so prefsWindow is set by the time the next
        // line uses it.
        menuPrefs();
        prefsWindow->view().focusPlayerRow();
        return;
    }
    openAutomationSettings(platform().workspace);
}

void Controller::menuGrantPermission() {
    openFollowingHelp();
    // The hint comes after the help has been opened; a platform that leaves the text empty shows
    // none.
    if (!platform().texts.helpItemHint.empty())
        showHint(platform().texts.helpItemHint);
}

void Controller::menuHowTo() {
    showOnboarding();
}

void Controller::menuAbout() {
    platform().app.activateIgnoringOtherApps();
    Alert alert;
    alert.messageText = ui::kAboutTitle;
    alert.informativeText = platform().texts.aboutText;
    platform().dialogs.runModal(alert); // the platform's single default button
}

} // namespace caplumina
