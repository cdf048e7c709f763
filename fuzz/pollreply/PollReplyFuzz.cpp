// Fuzzes the poll reply as a script runner hands it over (any bytes, any
// length), through the reader and the poller's state: a usable reply has one
// finite position and a title of at most 256 characters, the state's
// snapshots stay finite, and the status line's isolated title keeps every
// bidi control of its own out.
#include "core/StatusLine.h"
#include "subtitles/Utf8.h"
#include "sync/PollReply.h"
#include "sync/TVPollState.h"
#include "sync/TrackTitle.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "poll reply invariant broken: %s\n", what);
        std::abort();
    }
}

std::size_t characters(std::string_view s) {
    std::size_t n = 0;
    for (const char c : s)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

bool hasBidiControl(std::string_view s) {
    for (const char* control :
         {"\u202a", "\u202b", "\u202c", "\u202d", "\u202e", "\u2066", "\u2067", "\u2068", "\u2069"})
        if (s.find(control) != std::string_view::npos)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace caplumina;
    const std::string_view out(reinterpret_cast<const char*>(data), size);
    const std::optional<PollReply> reply = parsePollReply(out);

    TVPollState state(100);
    state.beginPoll(100, "mpv");
    if (reply) {
        check(std::isfinite(reply->position), "the position is finite");
        check(characters(reply->name) <= kMaxTitleCharacters, "the title is bounded");
        check(reply->name.size() <= 4 * kMaxTitleCharacters, "the title's bytes are bounded");
        state.applySuccess(*reply, 100, 100.1);
    } else {
        state.applyFailure(std::string(out), "");
    }
    for (double now : {100.2, 101.0, 107.0}) {
        const SyncSnapshot snap = state.snapshot(now);
        check(!snap.position || std::isfinite(*snap.position), "snapshots stay finite");
    }
    state.applyNoReply();
    const SyncSnapshot held = state.snapshot(120);
    check(!held.position || std::isfinite(*held.position), "a held position is finite");

    if (reply && utf8::isValid(reply->name)) {
        const std::string shown = isolatedTitle(reply->name);
        check(utf8::isValid(shown), "the isolated title is UTF-8");
        const bool wrapped = shown.starts_with("\u2068") && shown.ends_with("\u2069");
        const std::string_view inside =
            wrapped ? std::string_view(shown).substr(3, shown.size() - 6) : shown;
        check(!hasBidiControl(inside), "no bidi control of the title's own remains");
    }
    return 0;
}
