/*
 * Chooses a second subtitle track and its timing path from file names alone, without touching the
 * disk. A tag is the piece between a name's last two dots, checked for shape and then lower-cased.
 * The pairing compares tags in that lowered form, so the wanted tag has to arrive in lower case.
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

bool isTag(std::string_view s) {
    const std::size_t dash = s.find('-');
    const std::string_view language = s.substr(0, dash);
    if (language.size() != 2 || !asciiLetters(language))
        return false;
    if (dash == std::string_view::npos)
        return true;
    // Only the first dash splits, so "zh-Hant-TW" leaves "Hant-TW", seven bytes long, and is
    // refused.
    const std::string_view sub = s.substr(dash + 1);
    return (sub.size() == 2 || sub.size() == 4) && asciiLetters(sub);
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
    if (tag) {
        for (const std::string& name : episodeFiles)
            if (name != firstName && languageTag(name) == tag)
                return name;
    }
    // Reached without a tag, or when no other file carries it. With "en" wanted, a first track
    // tagged "en" lets any other file pair, while one tagged "fr" accepts only an untagged file,
    // not a "de" one.
    for (const std::string& name : episodeFiles)
        if (name != firstName && (!tag || languageTag(firstName) == tag || !languageTag(name)))
            return name;
    return std::nullopt;
}

std::string sidecarPathFor(const std::string& subtitlePath) {
    return subtitlePath + ".second.sync.json";
}

} // namespace caplumina::secondtrack
