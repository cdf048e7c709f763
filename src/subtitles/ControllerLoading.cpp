// Loading a subtitle file with its saved timing, and saving that timing.

#include "core/Controller.h"
#include "core/StatusLine.h"
#include "platform/Application.h"
#include "platform/BackgroundWork.h"
#include "platform/Defaults.h"
#include "platform/Views.h"
#include "subtitles/FileBytes.h"
#include "subtitles/PathRules.h"
#include "subtitles/ReadingLanguages.h"
#include "subtitles/SRTParser.h"
#include "subtitles/Sidecar.h"

#include <cstdio>
#include <utility>

namespace caplumina {

namespace {

// Loads shorter than this finish without a word in between.
constexpr double kLoadingHintDelay = 0.2;

std::string restoredSuffix(double offset, double scale) {
    // Restored values may be as large as JSON numbers go (about 1.8e308, 309
    // digits before the point each): the buffer holds two of those.
    char buf[720];
    int n = std::snprintf(buf, sizeof buf, " (restored offset %+.2fs, rate %.4f)", offset, scale);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof buf)
        return "";
    return std::string(buf, static_cast<std::size_t>(n));
}

} // namespace

void Controller::loadSubtitle(const std::string& path, LoadOrigin origin) {
    if (loading)
        loading->superseded->store(true, std::memory_order_relaxed);
    const std::uint64_t ticket = ++loadTickets;
    auto superseded = std::make_shared<std::atomic<bool>>(false);
    loading.emplace(PendingLoad{ticket, path, lastPathComponent(path), superseded, nullptr, false,
                                std::move(origin)});

    // The read's result travels from the worker to the main thread in this
    // slot; the queue between them orders the write before the read.
    auto result = std::make_shared<std::optional<SubtitleRead>>();
    WeakRef<Controller> self = weak();
    platform_.background.run(
        [reader = subtitleReader, path, languages = readingLanguages(), superseded, result] {
            if (superseded->load(std::memory_order_relaxed))
                return;
            SubtitleRead read = readSubtitleGuarded(reader, path, languages);
            if (!superseded->load(std::memory_order_relaxed))
                *result = std::move(read); // else it is freed here, on the worker
        },
        [self, ticket, path, result] {
            Controller* c = self.get();
            if (c && c->loading && c->loading->ticket == ticket && *result) {
                c->finishLoad(path, std::move(**result));
                return;
            }
            // A load overtaken after its read: its cues are freed off the main thread.
            if (c && *result)
                c->platform_.background.run([dropped = result] { dropped->reset(); }, nullptr);
        });

    // A worker that finished at once (or a platform that reads in place) has
    // already installed the file; otherwise the status line says what is going on.
    if (loading && loading->ticket == ticket)
        loading->hintTimer = platform_.app.scheduleRepeating(kLoadingHintDelay, [self] {
            if (Controller* c = self.get())
                c->showLoadingHint();
        });
}

ReadingLanguages Controller::readingLanguages() const {
    const ReadingLanguages chosen =
        storedLanguages(defaults.stringForKey(kSubtitleLanguagesKey).value_or(""));
    return joinedLanguages(chosen, localeLanguages());
}

ReadingLanguages Controller::localeLanguages() const {
    return platform_.systemLanguages ? languagesOfLocales(platform_.systemLanguages())
                                     : ReadingLanguages();
}

void Controller::showLoadingHint() {
    if (!loading)
        return;
    const std::string text = "Loading " + loading->name + "\u2026";
    // A long load keeps its line until it ends; another hint that takes the
    // line meanwhile keeps it for its own time.
    if (!loading->hintShown || statusLabel->text() == text) {
        loading->hintShown = true;
        showHint(text);
    }
}

void Controller::onLaunchFailure(std::function<void(const std::string&)> handler) {
    if (launchFailure)
        handler(*launchFailure);
    else
        launchFailureHandler = std::move(handler);
}

void Controller::finishLoad(const std::string& path, SubtitleRead read) {
    // The launch path's outcome comes after the start hint, never under it.
    const LoadOrigin origin = loading ? std::move(loading->origin) : LoadOrigin{};
    const bool atLaunch = origin.kind == LoadOrigin::Launch || origin.kind == LoadOrigin::Restore;
    const bool loadingShown = loading && loading->hintShown;
    loading.reset();
    // Random bytes, a web page saved as .srt, an empty file: replacing working
    // subtitles with nothing would be a failure reported as success.
    const bool noCues = read.parsed && read.parsed->empty();
    if (noCues && origin.kind == LoadOrigin::AutoPick) {
        // For auto-pick such a file is no file at all.
        if (cues.empty())
            showHint(noSubtitleFoundHint(origin.track));
        return;
    }
    if ((!read.parsed || noCues) && origin.kind == LoadOrigin::Restore) {
        // The file of the last run is gone or spoilt: forgotten without a word.
        defaults.setString(kSubtitlePathKey, "");
        return;
    }
    if (!read.parsed || noCues) {
        // The previous file, cues, timing and folder all stay.
        const std::string reason = noCues ? "no subtitles found in " + lastPathComponent(path)
                                          : localizedDescription(read.parsed.error());
        if (!atLaunch) {
            showHint("Failed to load: " + reason);
            return;
        }
        nextHint = "Failed to load: " + reason;
        launchFailure = reason;
        if (launchFailureHandler)
            std::exchange(launchFailureHandler, nullptr)(reason);
        return;
    }

    // One step on the main thread: the lists are moved in, and the old ones
    // are freed on the worker (a big file's cues take a while to free).
    auto old = std::make_shared<std::pair<std::vector<Cue>, std::vector<double>>>(
        std::move(cues), std::move(starts));
    cues = std::move(read.parsed).value();
    starts = std::move(read.starts);
    ends = std::move(read.ends);
    platform_.background.run(
        [old = std::move(old)] {
            old->first = {};
            old->second = {};
        },
        nullptr);

    subPath = path;
    curText.reset();
    lastShownT.reset();
    offset = 0;
    scale = 1.0;
    defaults.setString("SubtitleFolder", path::deletingLastPathComponent(path));
    defaults.setString(kSubtitlePathKey, path); // comes back at the next start

    std::string suffix;
    if (read.timing) {
        offset = read.timing->offset;
        scale = read.timing->scale;
        if (offset != 0 || scale != 1)
            suffix = restoredSuffix(offset, scale);
    }

    // At launch the start hint has the line, unless the load took long enough to say so.
    if (!atLaunch || loadingShown)
        showHint("Loaded " + lastPathComponent(path) + " \u00b7 " + std::to_string(cues.size()) +
                 " cues" + suffix);
}

void Controller::saveCalibration() {
    lastShownT.reset();
    if (!subPath)
        return;
    if (!sidecar::fitsBeside(sidecar::pathFor(*subPath))) {
        tellTimingNotSaved(*subPath);
        return;
    }
    // Failures are silent: the timing stays in memory for the rest of the run,
    // and the old sidecar, if any, stays intact.
    if (auto bytes = sidecar::encodeTiming({offset, scale}))
        sidecar::replaceFileAtomically(sidecar::pathFor(*subPath), *bytes);
}

void Controller::tellTimingNotSaved(const std::string& subtitlePath) {
    // Once a file and run: the timing still applies until the program ends.
    if (!timingNotSavedTold.insert(subtitlePath).second)
        return;
    // After the command's own hint, which comes next.
    nextHint = "timing cannot be saved beside this file: its name is too long";
    tickSoon();
}

} // namespace caplumina
