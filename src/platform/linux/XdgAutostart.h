#pragma once
// Start at login through the XDG autostart folder: the entry
// $XDG_CONFIG_HOME/autostart/caplumina.desktop (~/.config when the variable is
// unset or not absolute) that the desktop session starts at login.

#include "platform/LoginItem.h"

#include <string>

namespace caplumina {

class XdgAutostart final : public LoginItem {
public:
    /// `configHome` is the user's config folder, `program` the absolute path of
    /// the program the entry starts.
    XdgAutostart(std::string configHome, std::string program);

    /// $XDG_CONFIG_HOME when absolute, else $HOME/.config; empty when neither is known.
    static std::string configHomeFromEnvironment();
    /// `path` as one argument of a desktop entry's Exec key (quoted, with
    /// `"`, `` ` ``, `$` and `\` escaped).
    static std::string execArgument(const std::string& path);

    const std::string& entryPath() const { return entryPath_; }
    bool isAvailable() const override { return !entryPath_.empty(); }
    /// The entry is there and not hidden (a desktop may hide it instead of
    /// removing it).
    bool isEnabled() const override;
    /// Writes the entry (replacing it whole, never torn) or removes it.
    bool setEnabled(bool enabled, std::string& error) override;

private:
    std::string entryPath_;
    std::string program_;
};

} // namespace caplumina
