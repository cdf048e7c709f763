#include "subtitles/EpisodeNames.h"

#include "subtitles/SRTParser.h"
#include "subtitles/Utf8.h"

#include <algorithm>
#include <climits>
#include <dirent.h>
#include <memory>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace caplumina::episode {

std::optional<long long> firstNumber(std::string_view track) {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(
        icu::StringPiece(track.data(), static_cast<int32_t>(track.size())));
    int32_t i = 0;
    const int32_t n = s.length();
    while (i < n && !u_isdigit(s.char32At(i)))
        i = s.moveIndex32(i, 1);
    if (i >= n)
        return std::nullopt;
    long long value = 0;
    bool fits = true;
    for (; i < n; i = s.moveIndex32(i, 1)) {
        UChar32 c = s.char32At(i);
        if (!u_isdigit(c))
            break;
        if (c < '0' || c > '9')
            return std::nullopt; // a digit of another script: no ASCII value
        int d = c - '0';
        if (value > (LLONG_MAX - d) / 10)
            fits = false;
        else
            value = value * 10 + d;
    }
    if (!fits)
        return std::nullopt;
    return value;
}

std::optional<long long> episodeNumber(std::string_view track) {
    // The same code the subtitle file names carry, standing as a word of its
    // own: "S01E05" in "Show.S01E05.mkv", not the "s1e2" inside "Kiss1e2".
    static const std::unique_ptr<icu::RegexPattern> code = [] {
        UErrorCode err = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexPattern> p(icu::RegexPattern::compile(
            icu::UnicodeString(u"(?<![\\p{L}\\p{N}])s[0-9]{1,2}e([0-9]+)(?![0-9])"),
            UREGEX_CASE_INSENSITIVE, err));
        return U_SUCCESS(err) ? std::move(p) : nullptr;
    }();
    if (code) {
        icu::UnicodeString s = icu::UnicodeString::fromUTF8(
            icu::StringPiece(track.data(), static_cast<int32_t>(track.size())));
        UErrorCode err = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> m(code->matcher(s, err));
        if (U_SUCCESS(err) && m->find()) {
            std::string digits;
            m->group(1, err).toUTF8String(digits);
            // An episode too large to hold is no episode: taking another
            // number of the name instead would pick the wrong file.
            if (U_SUCCESS(err))
                return firstNumber(digits);
        }
    }
    return firstNumber(track);
}

namespace {
std::string nfc(const std::string& name) {
    UErrorCode err = U_ZERO_ERROR;
    const icu::Normalizer2* norm = icu::Normalizer2::getNFCInstance(err);
    if (U_FAILURE(err))
        return name;
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(name);
    icu::UnicodeString composed = norm->normalize(s, err);
    if (U_FAILURE(err))
        return name;
    std::string out;
    composed.toUTF8String(out);
    return out;
}
} // namespace

void sortNames(std::vector<std::string>& names) {
    // UTF-8 byte order is code point order; the raw name breaks ties between
    // canonically equal spellings so the order never depends on the listing.
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(names.size());
    for (auto& n : names)
        keyed.emplace_back(nfc(n), std::move(n));
    std::sort(keyed.begin(), keyed.end());
    for (std::size_t i = 0; i < keyed.size(); ++i)
        names[i] = std::move(keyed[i].second);
}

std::optional<std::vector<std::string>> visibleEntries(const std::string& folder) {
    if (folder.empty())
        return std::nullopt;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return std::nullopt;
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir.get())) {
        std::string_view name(e->d_name);
        // Names that are not UTF-8 cannot be shown or matched as text.
        if (name.empty() || name.front() == '.' || !utf8::isValid(name))
            continue;
        names.emplace_back(name);
    }
    return names;
}

struct EpisodeMatcher::Impl {
    std::unique_ptr<icu::RegexPattern> pattern;
};

EpisodeMatcher::EpisodeMatcher(long long episode) : impl_(std::make_unique<Impl>()) {
    std::string source = R"(s\d{1,2}e0*)" + std::to_string(episode) + R"((\D|$))";
    UParseError pe;
    UErrorCode err = U_ZERO_ERROR;
    impl_->pattern.reset(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(source),
                                                    UREGEX_CASE_INSENSITIVE, pe, err));
    if (U_FAILURE(err))
        impl_->pattern.reset();
}

EpisodeMatcher::~EpisodeMatcher() = default;

bool EpisodeMatcher::matches(std::string_view name) const {
    if (!impl_->pattern)
        return false;
    // Unicode's full case mapping, no locale; the ending and the pattern
    // both look at the lower-cased name.
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
    text.toLower(icu::Locale::getRoot());
    bool subtitle = false;
    for (std::string_view ext : kSubtitleExtensions) {
        std::string dotted(".");
        dotted.append(ext);
        subtitle = subtitle || text.endsWith(icu::UnicodeString::fromUTF8(dotted));
    }
    if (!subtitle)
        return false;
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(impl_->pattern->matcher(text, err));
    return U_SUCCESS(err) && m->find(0, err) && U_SUCCESS(err);
}

} // namespace caplumina::episode
