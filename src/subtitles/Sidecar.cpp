#include "subtitles/Sidecar.h"

#include "core/StatusLine.h"
#include "subtitles/PathRules.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

namespace caplumina::sidecar {

std::string pathFor(const std::string& subtitlePath) {
    return subtitlePath + ".sync.json";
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

// A name beside the target that no one else uses; hidden so that folder
// listings and the episode search pass over it while it exists.
std::string temporaryName(const std::string& target, int attempt) {
    auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    std::string folder = path::deletingLastPathComponent(target);
    std::string name = "." + lastPathComponent(target) + ".tmp" + std::to_string(::getpid()) + "-" +
                       std::to_string(ticks) + "-" + std::to_string(attempt);
    return path::appendingPathComponent(folder, name);
}

} // namespace

bool replaceFileAtomically(const std::string& path, std::string_view bytes) {
    std::string target = path;
    struct stat lst {};
    if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        // A linked sidecar is updated where the link points, as a plain write would.
        char resolved[PATH_MAX];
        if (!::realpath(path.c_str(), resolved))
            return false;
        target = resolved;
    }

    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists) {
        if (!S_ISREG(st.st_mode))
            return false;
        // Read-only means left alone, also for a user whose access check always passes.
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
            ::access(target.c_str(), W_OK) != 0)
            return false;
    }

    std::string temp;
    Fd f;
    for (int attempt = 0; attempt < 16 && f.fd < 0; ++attempt) {
        temp = temporaryName(target, attempt);
        f.fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (f.fd < 0 && errno != EEXIST)
            return false;
    }
    if (f.fd < 0)
        return false;

    bool ok = (!exists || ::fchmod(f.fd, st.st_mode & 07777) == 0) && writeAll(f.fd, bytes) &&
              ::fsync(f.fd) == 0;
    ok = f.close() && ok;
    if (!ok || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable; the new content is already on disk.
    std::string folder = path::deletingLastPathComponent(target);
    Fd dir{::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd >= 0)
        ::fsync(dir.fd);
    return true;
}

} // namespace caplumina::sidecar
