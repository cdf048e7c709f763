/*
 * Chooses an episode's subtitle files for two tracks by comparing names alone; no file is opened
 * here. chooseEpisodeFiles() settles the first track and then the second, because the second must
 * avoid whatever the first took. For both, keptOrLookalike() tries the track's own file and then
 * one of the same shape, and the tags from languageTag() decide when that fails. Searches run in
 * list order, so the caller's order breaks ties.
 */
#include "subtitles/SecondTrack.h"

#include <algorithm>

namespace caplumina::secondtrack {

namespace {

bool asciiLetters(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// With no dash, substr() takes the whole string as the language. "pt-br" and "zh-Hant" pass;
// "pt-br-x" fails, since its second part "br-x" has four characters but not four letters.
bool isTag(std::string_view s) {
    const std::size_t dash = s.find('-');
    const std::string_view language = s.substr(0, dash);
    if (language.size() != 2 || !asciiLetters(language))
        return false;
    if (dash == std::string_view::npos)
        return true;
    const std::string_view sub = s.substr(dash + 1);
    return (sub.size() == 2 || sub.size() == 4) && asciiLetters(sub);
}

/// The name with every run of digits as one "#": the files of one series
/// that differ only in their season and episode numbers agree.
std::string numbersBlanked(std::string_view name) {
    // "Show.S01E05.srt" and "show.S1E12.srt" both become "show.s#e#.srt", so zero padding and case
    // make no difference.
    std::string out;
    bool inDigits = false;
    for (char c : name) {
        const bool digit = c >= '0' && c <= '9';
        if (!digit)
            out += c;
        else if (!inDigits)
            out += '#';
        inDigits = digit;
    }
    return lowerAscii(out);
}

template <class Pred>
std::optional<std::string> firstWhere(const std::vector<std::string>& names, Pred pred) {
    const auto it = std::find_if(names.begin(), names.end(), pred);
    return it == names.end() ? std::nullopt : std::optional<std::string>(*it);
}

/// The track's own file when the episode has it, else the one named like it.
std::optional<std::string> keptOrLookalike(const std::vector<std::string>& names,
                                           const std::optional<std::string>& own, bool here,
                                           std::string_view excluded) {
    if (!own)
        return std::nullopt;
    if (here && *own != excluded && std::find(names.begin(), names.end(), *own) != names.end())
        return own;
    const std::string shape = numbersBlanked(*own);
    return firstWhere(
        names, [&](const std::string& n) { return n != excluded && numbersBlanked(n) == shape; });
}

} // namespace

std::optional<std::string> languageTag(std::string_view fileName) {
    const std::size_t extension = fileName.rfind('.');
    if (extension == std::string_view::npos || extension == 0)
        return std::nullopt;
    const std::string_view stem = fileName.substr(0, extension);
    const std::size_t dot = stem.rfind('.');
    if (dot == std::string_view::npos)
        return std::nullopt; // "en.srt" is a name, not a tag
    const std::string_view candidate = stem.substr(dot + 1);
    if (!isTag(candidate))
        return std::nullopt;
    return lowerAscii(candidate);
}

std::optional<std::string> pairedFile(const std::vector<std::string>& episodeFiles,
                                      std::string_view firstName,
                                      const std::optional<std::string>& tag) {
    // The comparison is exact and languageTag() gives lower case, so a tag holding capitals
    // matches nothing in this pass.
    if (tag) {
        for (const std::string& name : episodeFiles)
            if (name != firstName && languageTag(name) == tag)
                return name;
    }
    // With tag "fr" and a first file tagged "en", only an untagged file is accepted here; one
    // tagged "de" is passed over, and the result may be none.
    for (const std::string& name : episodeFiles)
        if (name != firstName && (!tag || languageTag(firstName) == tag || !languageTag(name)))
            return name;
    return std::nullopt;
}

EpisodeChoice chooseEpisodeFiles(const std::vector<std::string>& names, const TrackRoles& roles) {
    EpisodeChoice out;
    const std::optional<std::string> firstTag =
        roles.first ? languageTag(*roles.first) : std::nullopt;
    std::optional<std::string> first = keptOrLookalike(names, roles.first, roles.firstHere, {});
    // An untagged own file leaves firstTag without a value, which equals what languageTag()
    // returns for untagged names.
    if (!first && roles.first)
        first = firstWhere(names, [&](const std::string& n) { return languageTag(n) == firstTag; });
    // Leaves the second track's language free for it. An untagged name also differs from secondTag
    // and so qualifies.
    if (!first && roles.second && roles.secondTag)
        first = firstWhere(names,
                           [&](const std::string& n) { return languageTag(n) != roles.secondTag; });
    // The argument of value_or() is evaluated even when first is set, so names must not be empty
    // on any path.
    out.first = first.value_or(names.front());
    if (!roles.second)
        return out;
    out.second = keptOrLookalike(names, roles.second, roles.secondHere, out.first);
    if (!out.second)
        out.second = pairedFile(names, out.first, roles.secondTag);
    return out;
}

std::string sidecarPathFor(const std::string& subtitlePath) {
    return subtitlePath + ".second.sync.json";
}

} // namespace caplumina::secondtrack
