/*
 * Judges the path as text alone, without touching the disk, and derives both folders from the
 * executable's parents.
 */
#include "platform/mac/rules/BundleFolders.h"

#include <filesystem>

namespace caplumina::mac {

std::optional<BundleFolders> bundleFolders(const std::string& executablePath) {
    namespace fs = std::filesystem;
    // Normalising first means "/A.app/Contents/MacOS/../MacOS/a" is judged as
    // "/A.app/Contents/MacOS/a".
    const fs::path exe = fs::path(executablePath).lexically_normal();
    if (!exe.is_absolute() || !exe.has_filename())
        return std::nullopt;
    const fs::path macOS = exe.parent_path();
    const fs::path contents = macOS.parent_path();
    const fs::path bundle = contents.parent_path();
    const std::string bundleName = bundle.filename().string();
    // The length test turns away a folder called just ".app".
    if (macOS.filename() != "MacOS" || contents.filename() != "Contents" ||
        bundleName.size() <= 4 || !bundleName.ends_with(".app"))
        return std::nullopt;
    return BundleFolders{(contents / "Resources").string(), (contents / "Frameworks").string()};
}

} // namespace caplumina::mac
