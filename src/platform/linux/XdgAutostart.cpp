/*
 * Keeps start-at-login as one desktop entry file, whose presence and contents are the only stored
 * state. The constructor fixes the entry's path, and an empty path means there is nowhere to put
 * it. Enabling builds the text around the quoted program path and swaps it in as a whole file;
 * disabling deletes it. The enabled state is read from disk on each call, so changes made by the
 * desktop session are seen.
 */
#include "platform/linux/XdgAutostart.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace caplumina {

namespace fs = std::filesystem;

XdgAutostart::XdgAutostart(std::string configHome, std::string program)
    : program_(std::move(program)) {
    // With an empty folder entryPath_ stays empty, which makes isAvailable() false and
    // setEnabled() refuse, rather than yielding a path under the root.
    if (!configHome.empty())
        entryPath_ = configHome + "/autostart/caplumina.desktop";
}

std::string XdgAutostart::configHomeFromEnvironment() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A set but empty variable fails this test too, since its first character is the terminator,
    // and falls through to HOME.
    if (config && config[0] == '/')
        return config;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.config";
    return {};
}

// Two passes, in this order: the quoting adds backslashes that the string escaping must then
// double. For example, /opt/a$b 5% becomes "/opt/a\$b 5%" and then "/opt/a\\$b 5%%".
std::string XdgAutostart::execArgument(const std::string& path) {
    std::string out = "\"";
    for (const char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
    // Then the escapes of every string value (a backslash is written twice,
    // control characters as \n \t \r), and a field-code percent doubled.
    std::string escaped;
    for (const char c : out) {
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\t':
            escaped += "\\t";
            break;
        case '\r':
            escaped += "\\r";
            break;
        case '%':
            escaped += "%%";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

bool XdgAutostart::isEnabled() const {
    // A missing entry and an empty path both fail to open, and count as disabled.
    std::ifstream in(entryPath_);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false")
            return false;
    }
    return true;
}

bool XdgAutostart::setEnabled(bool enabled, std::string& error) {
    if (entryPath_.empty()) {
        error = "no config folder (neither XDG_CONFIG_HOME nor HOME is set)";
        return false;
    }
    std::error_code ec;
    if (!enabled) {
        // Removing an entry that does not exist sets no error, so disabling twice succeeds.
        fs::remove(entryPath_, ec);
        if (ec)
            error = "cannot remove " + entryPath_ + ": " + ec.message();
        return !ec;
    }
    const fs::path entry(entryPath_);
    fs::create_directories(entry.parent_path(), ec);
    if (ec) {
        error = "cannot create " + entry.parent_path().string() + ": " + ec.message();
        return false;
    }
    std::ostringstream text;
    text << "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Caplumina\n"
            "Comment=Floating subtitles kept in time with the video player\n"
            "Exec="
         << execArgument(program_)
         << "\n"
            "Icon=caplumina\n"
            "Terminal=false\n"
            "X-GNOME-Autostart-enabled=true\n";
    // Written to a temporary file of a random name created for this write
    // alone (never through a link someone planted), then renamed over the entry.
    std::string temporary = (entry.parent_path() / ".caplumina-entry-XXXXXX").string();
    // Replaces the X's in the string in place, so later messages and unlink calls use the real
    // name. Being in the entry's own folder keeps the rename within one file system.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = "cannot write in " + entry.parent_path().string() + ": " + std::strerror(errno);
        return false;
    }
    const std::string bytes = text.str();
    // mkostemp creates the file readable by its owner alone; this gives the entry ordinary
    // permissions.
    bool ok = ::fchmod(fd, 0644) == 0;
    // write() may take only part of the bytes, so the loop resumes at done; an interrupted call is
    // retried.
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<std::size_t>(n);
    }
    // The call stands before "&& ok" so that it runs even after a failed write; likewise close(),
    // which would otherwise leak the descriptor.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        error = "cannot write " + temporary;
        ::unlink(temporary.c_str());
        return false;
    }
    fs::rename(temporary, entry, ec);
    if (ec) {
        error = "cannot write " + entryPath_ + ": " + ec.message();
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace caplumina
