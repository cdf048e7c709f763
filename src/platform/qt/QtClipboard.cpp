/*
 * Replaces the desktop clipboard's contents with UTF-8 text, and does nothing when Qt has no
 * clipboard object to give.
 */
#include "platform/qt/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace caplumina {

void QtClipboard::setText(const std::string& text) {
    if (QClipboard* board = QGuiApplication::clipboard())
        board->setText(QString::fromStdString(text), QClipboard::Clipboard);
}

} // namespace caplumina
