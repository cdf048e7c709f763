#pragma once
// Starting the program when the user logs in, where the platform offers it
// (on Linux an XDG autostart entry). The preferences window's check box reads
// and sets it; the platform only writes or removes the entry.

#include <string>

namespace caplumina {

class LoginItem {
public:
    virtual ~LoginItem() = default;
    /// Whether this platform can start the program at login.
    virtual bool isAvailable() const = 0;
    /// Whether the program starts at login now.
    virtual bool isEnabled() const = 0;
    /// Turns it on or off; false, with `error` set, when that failed.
    virtual bool setEnabled(bool enabled, std::string& error) = 0;
};

/// For a platform (or a headless run) that cannot start the program at login.
class NoLoginItem final : public LoginItem {
public:
    bool isAvailable() const override { return false; }
    bool isEnabled() const override { return false; }
    bool setEnabled(bool, std::string& error) override {
        error = "not available here";
        return false;
    }
};

} // namespace caplumina
