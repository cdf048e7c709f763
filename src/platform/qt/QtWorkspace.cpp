/*
 * Opens links through the desktop.
 */
#include "platform/qt/QtWorkspace.h"

#include <QDesktopServices>
#include <QUrl>

namespace caplumina {

bool QtWorkspace::openURL(const std::string& url) {
    const QUrl u(QString::fromStdString(url), QUrl::StrictMode);
    // Text without a scheme, such as "docs/page", parses as a relative URL and is refused.
    if (!u.isValid() || u.scheme().isEmpty())
        return false;
    return QDesktopServices::openUrl(u);
}

std::optional<std::string> QtWorkspace::automationSettingsURL() const {
    return std::nullopt;
}

} // namespace caplumina
