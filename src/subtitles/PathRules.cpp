/*
 * Both functions work on a copy stripped of trailing slashes and only edit text, never asking the
 * disk.
 */
#include "subtitles/PathRules.h"

namespace caplumina::path {

namespace {
// Drops trailing slashes but keeps a lone root slash.
std::string withoutTrailingSlashes(std::string p) {
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}
} // namespace

std::string deletingLastPathComponent(const std::string& path) {
    std::string p = withoutTrailingSlashes(path);
    if (p == "/")
        return p;
    std::size_t slash = p.rfind('/');
    if (slash == std::string::npos)
        return "";
    if (slash == 0)
        return "/";
    // Stripped again because doubled separators leave one behind: "/x//a" is cut to "/x/", then
    // becomes "/x".
    return withoutTrailingSlashes(p.substr(0, slash));
}

std::string appendingPathComponent(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    std::string f = withoutTrailingSlashes(folder);
    // Joining the root as below would give "//a".
    if (f == "/")
        return "/" + name;
    return f + "/" + name;
}

} // namespace caplumina::path
