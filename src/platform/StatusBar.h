#pragma once
// The item in the system menu bar (a tray icon on Linux) and its menu.

#include <memory>

namespace caplumina {

class StatusItem {
public:
    virtual ~StatusItem() = default;
};

class StatusBar {
public:
    virtual ~StatusBar() = default;
};

} // namespace caplumina
