/*
 * Answers a player query by reading the chosen player over the bus and putting the result into the
 * text form of a script's output, with the numeric reading and its age beside it. run() does one
 * such read per call, and pauseUntilNews() waits between calls for a change of names on the bus.
 * interrupt() ends both through a flag and an eventfd: the flag turns later calls away, the
 * eventfd wakes a wait already under way.
 */
#include "platform/linux/MprisScriptRunner.h"

#include "platform/linux/MprisBus.h"
#include "sync/ScriptText.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace caplumina {

namespace {

double wallNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// to_chars ignores the locale, so 12.5 is written "12.5" even where the decimal sign is a comma.
// The shortest form of a double fits easily into 64 bytes, so the result needs no error check.
std::string numberText(double v) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

} // namespace

MprisScriptRunner::MprisScriptRunner(mpris::MprisBus& bus, std::string identity)
    : bus_(bus), identity_(std::move(identity)), wakeFd_(eventfd(0, EFD_CLOEXEC)) {}

MprisScriptRunner::~MprisScriptRunner() {
    if (wakeFd_ >= 0)
        close(wakeFd_);
}

void MprisScriptRunner::interrupt() {
    // The flag is set before the write, so a thread woken by the eventfd already finds it set.
    interrupted_ = true;
    if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto n = write(wakeFd_, &one, sizeof one);
    }
}

bool MprisScriptRunner::pauseUntilNews(double seconds) {
    if (interrupted_)
        return true;
    // False means only that the names could not be watched; a change, a timeout or an interruption
    // counts as true.
    return bus_.awaitNameChange(seconds, wakeFd_) != mpris::NameWait::CannotWatch;
}

std::optional<std::string> MprisScriptRunner::targetName() const {
    if (identity_ != mpris::AnyPlayer)
        return identity_;
    if (const auto busName = bus_.lastChoice())
        if (const auto identity = mpris::identityOfBusName(*busName))
            return *identity;
    return std::nullopt;
}

std::optional<ScriptOutput> MprisScriptRunner::run(const std::string& script,
                                                   double timeoutSeconds) {
    using Clock = std::chrono::steady_clock;
    const auto deadline =
        Clock::now() + std::chrono::milliseconds(static_cast<long long>(timeoutSeconds * 1000));
    const auto remaining = [&] {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // At least 1 ms even when the deadline has passed; the upper bound keeps the value within
        // an int.
        return static_cast<int>(std::clamp<long long>(left, 1, 1 << 30));
    };

    if (interrupted_)
        return std::nullopt;
    const mpris::ChosenRead chosen = bus_.readChosen(identity_, remaining());
    // The flag is tested again because interrupt() may have come while the read was blocking; its
    // answer is then dropped.
    if (chosen.choice.outcome == mpris::Outcome::TimedOut || interrupted_)
        return std::nullopt; // silence: the poller holds until an answer comes
    if (chosen.choice.outcome != mpris::Outcome::Ok)
        return ScriptOutput{"", "the session bus cannot be asked"}; // nobody to wait for
    if (!chosen.choice.busName || !chosen.read)
        return ScriptOutput{"off", ""};

    const mpris::PlayerRead& read = *chosen.read;
    switch (read.outcome) {
    case mpris::Outcome::Ok:
        break;
    case mpris::Outcome::Gone: // it left the bus between the two questions
        return ScriptOutput{"off", ""};
    case mpris::Outcome::Failed:
        return ScriptOutput{"err|" + std::to_string(PlayerErrorNumber), ""};
    case mpris::Outcome::TimedOut:
        return std::nullopt;
    }

    const mpris::PlayerState& s = read.state;
    const std::string position =
        s.hasTrack && s.position ? numberText(*s.position) : std::string("missing value");
    // Playing at 12.5 s with the title "Song " gives "true|12.5|Song": the trim works on the whole
    // line and so takes the title's trailing space.
    ScriptOutput output{
        trimWhitespaceAndNewlines((s.playing() ? "true|" : "false|") + position + "|" + s.title),
        ""};
    if (s.hasTrack && s.position) {
        output.reading = PlayerSample{s.playing(), *s.position, s.rate,
                                      mpris::positionIsShownFrame(*chosen.choice.busName)};
        // Read at 100.0 and now 100.2 gives an age of 0.2 s. The wall clock can be set back in
        // between, so a negative age becomes 0.
        output.readingAge = std::max(wallNow() - s.readAtWallClock, 0.0);
    }
    if (s.seekedTo) {
        output.exactPosition = *s.seekedTo;
        output.exactAge = std::max(wallNow() - s.seekedAtWallClock, 0.0);
    }
    return output;
}

} // namespace caplumina
