#pragma once
// The preferences window: text size, outline, opacity, background, folder.

namespace caplumina {

class Controller;

class PreferencesWindow {
public:
    virtual ~PreferencesWindow() = default;
};

} // namespace caplumina
