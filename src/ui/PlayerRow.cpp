/*
 * Turns reported player names, stored settings and typed text into what the player row shows and
 * stores. The functions keep no state, so the caller must pass itemFor() the same list that
 * items() returned and the view displays, or the index will point at another entry. Names are
 * compared without regard to ASCII case, while storing keeps the spelling that was typed.
 */
#include "ui/PlayerRow.h"

#include <algorithm>
#include <string_view>

namespace caplumina {

namespace {

constexpr std::string_view kBusPrefix = "org.mpris.MediaPlayer2.";

// Changes A to Z alone, whatever the locale, and passes bytes outside ASCII through untouched.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

std::string lowered(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), lower);
    return s;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    // A non-blank character is known to exist here, so the second search cannot fail. For " mpv "
    // the first is at 1 and the last at 3, giving length 3.
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

// One or more non-empty parts of name characters, joined by single dots.
bool isPlayerName(std::string_view name) {
    if (name.empty() || name.front() == '.' || name.back() == '.')
        return false;
    char previous = 0;
    for (char c : name) {
        // A dot fails only when it follows another dot; any other character must be a name
        // character. "vlc.instance4711" passes, "a..b" fails at its second dot.
        if (c == '.' ? previous == '.' : !isNameCharacter(c))
            return false;
        previous = c;
    }
    return true;
}

// The setting as the player choice reads it, for comparing two settings.
std::string normalised(const std::string& setting) {
    std::string s = trimmed(setting);
    // The prefix is matched in its exact case, so it must be removed before lowering.
    if (s.rfind(kBusPrefix, 0) == 0)
        s.erase(0, kBusPrefix.size());
    return lowered(s);
}

} // namespace

std::vector<std::string> PlayerRow::items(const std::vector<std::string>& players) {
    std::vector<std::string> names;
    for (const std::string& p : players) {
        if (p.empty())
            continue;
        const bool seen = std::any_of(names.begin(), names.end(), [&](const std::string& n) {
            return equalsIgnoringCase(n, p);
        });
        if (!seen)
            names.push_back(p);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string la = lowered(a), lb = lowered(b);
        return la != lb ? la < lb : a < b;
    });
    // Inserted after sorting so that it keeps index 0 whatever the players are called; itemFor()
    // depends on that.
    names.insert(names.begin(), kAnyPlayerItem);
    return names;
}

std::optional<long> PlayerRow::itemFor(const std::vector<std::string>& items,
                                       const std::string& setting) {
    const std::string name = trimmed(setting);
    if (name.empty())
        return items.empty() ? std::nullopt : std::optional<long>(0);
    // Starts at 1 because item 0 stands for the empty setting, handled above, and its label must
    // not match as a player name.
    for (std::size_t i = 1; i < items.size(); ++i)
        if (equalsIgnoringCase(items[i], name))
            return long(i);
    return std::nullopt;
}

std::optional<std::string> PlayerRow::settingFromText(const std::string& text) {
    std::string name = trimmed(text);
    if (name.empty() || name == kAnyPlayerItem)
        return std::string();
    if (name.rfind(kBusPrefix, 0) == 0)
        name.erase(0, kBusPrefix.size());
    // A bare prefix leaves an empty name here, which is refused rather than stored as the
    // any-player setting.
    if (!isPlayerName(name))
        return std::nullopt;
    return name;
}

std::string PlayerRow::note(const std::string& stored, const std::string& inUse,
                            const std::optional<std::string>& followed) {
    std::string text = followed ? kFollowingPrefix + *followed : kNothingFollowed;
    // Both sides are normalised first, so "VLC" stored while "vlc" is in use does not ask for a
    // restart.
    if (normalised(stored) != normalised(inUse))
        text += std::string("\n") + kRestartNote;
    return text;
}

} // namespace caplumina
