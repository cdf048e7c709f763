#pragma once
// The one QApplication of a Qt test program, made on first use.

#include <QApplication>

namespace caplumina::test {

inline QApplication& qtTestApp() {
    static int argc = 1;
    static char name[] = "overlay_qt_test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

} // namespace caplumina::test
