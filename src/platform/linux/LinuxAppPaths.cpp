/*
 * Finds the program's installed folders relative to its own executable, so the install tree can
 * move as a whole.
 */
#include "platform/linux/LinuxAppPaths.h"

#include <filesystem>
#include <system_error>

namespace caplumina {

namespace fs = std::filesystem;

LinuxAppPaths::LinuxAppPaths() {
    std::error_code ec;
    // If the link can't be read, the path stays empty and both folder lookups return none.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec)
        executable_ = exe.string();
}

LinuxAppPaths::LinuxAppPaths(std::string executablePath) : executable_(std::move(executablePath)) {}

std::optional<std::string> LinuxAppPaths::existingFolder(const char* relative) const {
    if (executable_.empty())
        return std::nullopt;
    std::error_code ec;
    // For /usr/bin/x and "share/caplumina" this gives /usr/share/caplumina; weakly_canonical
    // accepts missing paths, hence the directory check below.
    const fs::path folder =
        fs::weakly_canonical(fs::path(executable_).parent_path() / ".." / relative, ec);
    if (ec || !fs::is_directory(folder, ec))
        return std::nullopt;
    return folder.string();
}

std::optional<std::string> LinuxAppPaths::resourceFolder() const {
    return existingFolder("share/caplumina");
}

std::optional<std::string> LinuxAppPaths::privateFrameworksFolder() const {
    return existingFolder("lib/caplumina");
}

} // namespace caplumina
