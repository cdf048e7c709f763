/*
 * Follows the now-playing state through a helper process that writes one JSON message per line.
 * The reader thread passes output through consume(), handleLine() and apply(), which turn the
 * merged message into an anchor: a position, a rate and the uptime at which it held. snapshot()
 * extrapolates from that anchor on the caller's thread. lock_ guards the published fields and
 * procMutex_ the current child; lineBuffer_ and merged_ change without a lock, so consume() must
 * stay on one thread at a time. When a helper ends, readLoop() launches another after a delay.
 */
#include "sync/MediaRemoteSync.h"

#include "platform/AppPaths.h"
#include "platform/ChildProcess.h"
#include "platform/Clock.h"
#include "sync/TrackTitle.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>

namespace caplumina {

namespace {

constexpr double kTerminateGrace = 0.5; // seconds an adapter gets to end after SIGTERM
constexpr double kExitCheck = 0.25;     // slice of the wait for an adapter's end

// The caller must have checked that `text` reaches at + count; there is no bounds test here.
bool readDigits(std::string_view text, std::size_t at, std::size_t count, int& value) {
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

bool isLeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeapYear(y) ? 29 : days[m - 1];
}

/// Days from 1970-01-01 to the civil date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day last; January and February belong to
    // the year before.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Days since 1 March: that day gives 0, and 1 January gives (153 * 10 + 2) / 5 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A 400-year era has 146097 days, and 719468 is the day count at 1970-01-01. For that date era
    // is 4 and doe 135080, and 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

} // namespace

MediaRemoteSync::MediaRemoteSync(Clock& clock, const AppPaths& paths, ProcessLauncher& launcher,
                                 MediaRemoteSyncConfig config)
    : clock_(clock), paths_(paths), launcher_(launcher), config_(std::move(config)) {}

MediaRemoteSync::~MediaRemoteSync() {
    cancel();
}

void MediaRemoteSync::start() {
    if (started_)
        return;
    started_ = true;
    // Launched on the caller's thread. If it fails, no reader thread starts and the status set by
    // spawn() stays.
    auto child = spawn();
    if (!child)
        return;
    reader_.start("MediaRemoteSync",
                  [this, child](StopToken stop) mutable { readLoop(stop, std::move(child)); });
}

void MediaRemoteSync::cancel() {
    // Set before the lock is taken, so a spawn() that stores its child after this block finds the
    // flag and ends the child itself.
    stopped_ = true;
    reader_.requestStop(); // also wakes a pending relaunch
    std::lock_guard lock(procMutex_);
    if (proc_) {
        proc_->terminate();
        proc_->interrupt();
    }
}

SyncSnapshot MediaRemoteSync::snapshot() {
    const double now = clock_.uptime();
    std::lock_guard lock(lock_);
    return publishedAt(now);
}

// Call with lock_ held. While playing, the position grows from the anchor: elapsed 100 at uptime
// 50 with rate 1 reads 103 at uptime 53. Paused, the rate counts as 0 and the position stands
// still.
SyncSnapshot MediaRemoteSync::publishedAt(double now) const {
    if (!ok_)
        return {std::nullopt, playingFlag_, title_, statusText_, idleFlag_, false};
    const double r = playingFlag_ ? rate_ : 0.0;
    return {elapsed_ + r * (now - anchorUptime_), playingFlag_, title_, {}, false, false, r};
}

template <class Update> void MediaRemoteSync::publish(Update&& update) {
    const double now = clock_.uptime();
    std::unique_lock lock(lock_);
    // Both states are computed for the same instant, so the mere passing of time does not count as
    // a change.
    const SyncSnapshot before = publishedAt(now);
    update();
    const bool changed = changedNoticeably(before, publishedAt(now));
    // Released before the observer runs, so that it may call snapshot(), which takes the same
    // lock.
    lock.unlock();
    if (changed)
        notifyChanged();
}

std::optional<MediaRemoteSync::AdapterPaths> MediaRemoteSync::adapterPaths() const {
    const auto resources = paths_.resourceFolder();
    const auto frameworks = paths_.privateFrameworksFolder();
    if (!resources || !frameworks)
        return std::nullopt;
    AdapterPaths result{*resources + "/mediaremote-adapter.pl",
                        *frameworks + "/MediaRemoteAdapter.framework"};
    // With an error code a file system error counts as a missing file instead of throwing.
    std::error_code ec;
    if (!std::filesystem::exists(result.script, ec) ||
        !std::filesystem::exists(result.framework, ec))
        return std::nullopt;
    return result;
}

void MediaRemoteSync::setFailure(std::string status) {
    publish([&] {
        ok_ = false;
        statusText_ = std::move(status);
    });
}

std::shared_ptr<ChildProcess> MediaRemoteSync::spawn() {
    if (stopped_)
        return nullptr;
    const auto paths = adapterPaths();
    if (!paths) {
        setFailure(config_.texts.helperMissing);
        return nullptr;
    }
    auto launched =
        launcher_.launch({config_.interpreter, {paths->script, paths->framework, "stream"}});
    if (!launched.child) {
        setFailure(kMRCannotLaunch + launched.error);
        return nullptr;
    }
    std::shared_ptr<ChildProcess> child = std::move(launched.child);
    {
        // Shared ownership lets cancel() reach the child while the reader thread is blocked on its
        // output.
        std::lock_guard lock(procMutex_);
        proc_ = child;
    }
    // cancel() may have run between the check above and the hand-over; it then
    // either saw this child or set stopped_ before we look again here.
    if (stopped_) {
        child->terminate();
        child->interrupt();
    }
    return child;
}

// Drops the reference only if it still names this child, so a newer one would be left in place.
void MediaRemoteSync::forget(const std::shared_ptr<ChildProcess>& child) {
    std::lock_guard lock(procMutex_);
    if (proc_ == child)
        proc_.reset();
}

// Asks for an end first and kills only after the grace time. Both waits are bounded, so a stubborn
// child delays the reader thread by about a second.
void MediaRemoteSync::finish(ChildProcess& child) {
    child.terminate();
    if (!child.waitForExit(kTerminateGrace)) {
        child.kill();
        child.waitForExit(kTerminateGrace);
    }
}

void MediaRemoteSync::readLoop(StopToken stop, std::shared_ptr<ChildProcess> child) {
    while (child) {
        while (auto chunk = child->readOutput())
            consume(*chunk);
        // The output ended: the adapter is ending, or cancel() interrupted us.
        bool ended = false;
        // Waiting in short slices lets the loop notice stopped_ between them; a child still
        // running then goes to finish().
        while (!stopped_ && !(ended = child->waitForExit(kExitCheck))) {
        }
        if (!ended)
            finish(*child);
        forget(child);
        child.reset();
        if (stopped_)
            return;
        setFailure(kMRRestarting);
        // cancel() cuts this pause short; spawn() then sees stopped_ and returns null, which ends
        // the loop.
        stop.waitFor(config_.restartDelay);
        child = spawn();
    }
}

// Chunks may split a line anywhere. Complete lines are handled at once, and the unfinished tail
// waits in lineBuffer_ for the next chunk.
void MediaRemoteSync::consume(std::string_view chunk) {
    if (chunk.empty())
        return;
    // The kept tail is known to hold no line feed, so the search starts at the new bytes while the
    // line itself still starts at 0.
    std::size_t searchFrom = lineBuffer_.size();
    lineBuffer_.append(chunk);
    std::size_t lineStart = 0;
    for (;;) {
        const std::size_t lf = lineBuffer_.find('\n', searchFrom);
        if (lf == std::string::npos)
            break;
        handleLine(std::string_view(lineBuffer_).substr(lineStart, lf - lineStart));
        lineStart = searchFrom = lf + 1;
    }
    // Erased once after the loop, because the views given to handleLine() point into this buffer.
    lineBuffer_.erase(0, lineStart);
}

void MediaRemoteSync::handleLine(std::string_view line) {
    if (line.empty())
        return;
    // The last argument turns exceptions off; malformed input comes back as a discarded value and
    // the line is skipped.
    auto message = nlohmann::json::parse(line.begin(), line.end(), nullptr, false);
    if (message.is_discarded() || !message.is_object() || message.empty())
        return;
    const auto type = message.find("type");
    if (type == message.end() || !type->is_string() ||
        type->get_ref<const std::string&>() != "data")
        return;
    const auto payload = message.find("payload");
    if (payload == message.end() || !payload->is_object())
        return;
    const auto diff = message.find("diff");
    // A diff overwrites just the keys it carries, while any other message replaces the whole
    // state. A null in a diff is stored as null, and the type tests in applyLocked() then treat
    // that key as absent.
    if (diff != message.end() && diff->is_boolean() && diff->get<bool>()) {
        for (auto& [key, value] : payload->items())
            merged_[key] = std::move(value);
    } else {
        merged_ = std::move(*payload);
    }
    apply();
}

void MediaRemoteSync::apply() {
    const double u = clock_.uptime();
    const double wallNow = clock_.wallClock();
    publish([&] { applyLocked(u, wallNow); });
}

// Runs inside publish() with lock_ held. Early returns that set ok_ to false leave the old anchor
// unused, since publishedAt() then gives no position.
void MediaRemoteSync::applyLocked(double u, double wallNow) {
    if (merged_.empty()) {
        ok_ = false;
        idleFlag_ = true;
        statusText_ = kMRNothingPlaying;
        return;
    }
    const auto bundle = merged_.find("bundleIdentifier");
    // Without a usable player identifier the published state stays exactly as it was.
    if (bundle == merged_.end() || !bundle->is_string())
        return;
    const auto& identifier = bundle->get_ref<const std::string&>();
    if (identifier != config_.targetBundleID) {
        ok_ = false;
        idleFlag_ = true;
        statusText_ = "Active player is " + identifier + config_.texts.waitingSuffix;
        return;
    }
    const auto elapsed = merged_.find("elapsedTime");
    if (elapsed == merged_.end() || !elapsed->is_number()) {
        ok_ = false;
        idleFlag_ = false;
        statusText_ = config_.texts.noPosition;
        return;
    }
    idleFlag_ = false;
    const auto playingIt = merged_.find("playing");
    const bool playing =
        playingIt != merged_.end() && playingIt->is_boolean() && playingIt->get<bool>();
    const auto rateIt = merged_.find("playbackRate");
    // Without a rate in the message, normal speed is assumed while playing.
    const double rate = rateIt != merged_.end() && rateIt->is_number() ? rateIt->get<double>()
                                                                       : (playing ? 1.0 : 0.0);
    double age = 0;
    if (const auto ts = merged_.find("timestamp"); ts != merged_.end() && ts->is_string()) {
        // The maximum keeps a timestamp ahead of the wall clock from giving a negative age; an
        // unreadable one leaves the age at 0.
        if (const auto date = parseDate(ts->get_ref<const std::string&>()))
            age = std::max(0.0, wallNow - *date);
    }
    const auto titleIt = merged_.find("title");
    elapsed_ = elapsed->get<double>();
    rate_ = rate;
    // The position was measured `age` seconds ago, so the anchor moves back by that much. An
    // elapsed time of 60 stamped 4 seconds ago, at uptime 1000, is anchored at 996 and reads 64
    // now at rate 1.
    anchorUptime_ = u - age;
    playingFlag_ = playing;
    title_ = titleIt != merged_.end() && titleIt->is_string()
                 ? boundedTitle(titleIt->get_ref<const std::string&>())
                 : std::string();
    ok_ = true;
    statusText_.clear();
}

// Accepts two UTC forms, "2024-05-01T12:00:00Z" (20 characters) and the same with milliseconds,
// ".250Z" (24). The length test comes first, so the fixed indexes below stay in range.
std::optional<double> MediaRemoteSync::parseDate(std::string_view text) {
    const bool millis = text.size() == 24;
    if (!millis && text.size() != 20)
        return std::nullopt;
    if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':' ||
        text.back() != 'Z')
        return std::nullopt;
    int year, month, day, hour, minute, second, ms = 0;
    if (!readDigits(text, 0, 4, year) || !readDigits(text, 5, 2, month) ||
        !readDigits(text, 8, 2, day) || !readDigits(text, 11, 2, hour) ||
        !readDigits(text, 14, 2, minute) || !readDigits(text, 17, 2, second))
        return std::nullopt;
    if (millis && (text[19] != '.' || !readDigits(text, 20, 3, ms)))
        return std::nullopt;
    // The month is tested before daysInMonth() uses it as an index. 2023-02-29 is refused, as is a
    // leap second written as 60.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 59)
        return std::nullopt;
    const std::int64_t days =
        daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // The 64-bit day count makes the whole sum 64-bit. 1970-01-02T00:00:01.500Z gives 86400 + 1 +
    // 0.5 = 86401.5.
    return static_cast<double>(days * 86400 + hour * 3600 + minute * 60 + second) + ms / 1000.0;
}

} // namespace caplumina
