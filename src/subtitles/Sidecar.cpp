#include "subtitles/Sidecar.h"

#include "subtitles/PathRules.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace caplumina::sidecar {

std::string pathFor(const std::string& subtitlePath) {
    return subtitlePath + ".sync.json";
}

bool fitsBeside(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return path.size() - (slash == std::string::npos ? 0 : slash + 1) <= kMaxNameBytes;
}

std::optional<Timing> readTiming(std::string_view json) {
    nlohmann::json doc = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        return std::nullopt;
    // One member that is not a number (a string, true, null, an array...) spoils the file.
    for (const auto& item : doc.items())
        if (!item.value().is_number())
            return std::nullopt;
    Timing t;
    if (auto it = doc.find("offset"); it != doc.end())
        t.offset = it->get<double>();
    if (auto it = doc.find("scale"); it != doc.end())
        t.scale = it->get<double>();
    // A rate no video needs (0 maps every moment to one time) spoils the
    // file; an offset beyond any film is brought within one.
    if (!(t.scale >= kMinScale && t.scale <= kMaxScale))
        return std::nullopt;
    t.offset = std::clamp(t.offset, -kMaxOffset, kMaxOffset);
    return t;
}

double roundTo(double value, int decimals) {
    const double factor = std::pow(10.0, decimals);
    const double scaled = value * factor;
    if (!std::isfinite(scaled))
        return value;
    return std::round(scaled) / factor; // std::round: halves away from zero
}

std::optional<std::string> encodeTiming(const Timing& timing) {
    const double offset = roundTo(timing.offset, 3);
    const double scale = roundTo(timing.scale, 6);
    if (!std::isfinite(offset) || !std::isfinite(scale))
        return std::nullopt;
    nlohmann::json doc = {{"offset", offset}, {"scale", scale}};
    return doc.dump(); // compact, numbers in shortest round-trip form
}

namespace {

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
    bool close() {
        int f = fd;
        fd = -1;
        return ::close(f) == 0;
    }
};

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// A name beside the target that no one else uses, short and of one length so
// that every folder that can hold the sidecar can hold it too; hidden, so that
// folder listings and the episode search pass over it while it exists.
std::string temporaryName(const std::string& target, unsigned attempt) {
    static std::atomic<unsigned> counter{0};
    const auto ticks = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    unsigned long long mix = ticks ^ (static_cast<unsigned long long>(::getpid()) << 32) ^
                             (static_cast<unsigned long long>(counter++) << 16) ^ attempt;
    mix *= 0x9E3779B97F4A7C15ULL; // spreads the bits over the digits kept
    char name[24];
    std::snprintf(name, sizeof name, ".caplumina-%08llx", (mix >> 32) & 0xFFFFFFFFULL);
    return path::appendingPathComponent(path::deletingLastPathComponent(target), name);
}

bool isTemporaryName(std::string_view name) {
    constexpr std::string_view prefix = ".caplumina-";
    if (name.size() != prefix.size() + 8 || name.substr(0, prefix.size()) != prefix)
        return false;
    for (char c : name.substr(prefix.size()))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

/// Whether this run has already looked for leftovers in `folder` (and now has).
bool firstLookIn(const std::string& folder) {
    static std::mutex mutex;
    static std::set<std::string> looked;
    std::lock_guard lock(mutex);
    return looked.insert(folder).second;
}

} // namespace

int removeStaleTemporaries(const std::string& folder, std::chrono::seconds minAge) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return 0;
    const auto now = std::chrono::system_clock::now();
    int removed = 0;
    while (const dirent* e = ::readdir(dir)) {
        if (!isTemporaryName(e->d_name))
            continue;
        // Only what a save of this program leaves when it is killed: a small
        // regular file of this user, with one name, untouched for a while
        // (another instance may be writing one right now).
        const std::string p = path::appendingPathComponent(folder, e->d_name);
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid() ||
            st.st_nlink != 1 || st.st_size > kMaxTemporaryBytes)
            continue;
        const auto modified = std::chrono::system_clock::from_time_t(st.st_mtime);
        if (now - modified < minAge)
            continue;
        if (::unlink(p.c_str()) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

bool replaceFileAtomically(const std::string& path, std::string_view bytes) {
    struct stat st {};
    const bool exists = ::lstat(path.c_str(), &st) == 0;
    if (exists) {
        // A link (which could point anywhere, into the user's notes) or
        // anything else that is not a regular file is left alone.
        if (!S_ISREG(st.st_mode))
            return false;
        // Read-only means left alone, also for a user whose access check always passes.
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0)
            return false;
    } else if (errno != ENOENT) {
        return false;
    }

    // Temporaries of saves that were killed midway go at the first save of a
    // run in their folder.
    if (const std::string folder = path::deletingLastPathComponent(path); firstLookIn(folder))
        removeStaleTemporaries(folder, kStaleAfter);

    std::string temp;
    Fd f;
    for (unsigned attempt = 0; attempt < 16 && f.fd < 0; ++attempt) {
        temp = temporaryName(path, attempt);
        f.fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (f.fd < 0 && errno != EEXIST)
            return false;
    }
    if (f.fd < 0)
        return false;

    // The new file keeps what the user set on the old one: its owner and
    // group where this user may give them (failing that, its own), then its
    // mode (after the owner, whose change can clear set-id bits).
    bool ok = true;
    if (exists) {
        if (::fchown(f.fd, st.st_uid, st.st_gid) != 0)
            (void)::fchown(f.fd, static_cast<uid_t>(-1), st.st_gid);
        ok = ::fchmod(f.fd, st.st_mode & 07777) == 0;
    }
    ok = ok && writeAll(f.fd, bytes) && ::fsync(f.fd) == 0;
    ok = f.close() && ok;
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable; the new content is already on disk.
    std::string folder = path::deletingLastPathComponent(path);
    Fd dir{::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd >= 0)
        ::fsync(dir.fd);
    return true;
}

} // namespace caplumina::sidecar
