#include "subtitles/SRTParser.h"

#include "subtitles/Decoding.h"
#include "subtitles/FileBytes.h"
#include "subtitles/TextRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace caplumina {

namespace {

// Groups hold one to three digits, always ASCII here.
int toInt(std::string_view digits) {
    int v = 0;
    for (char c : digits)
        v = v * 10 + (c - '0');
    return v;
}

bool allAscii(const rules::TimestampMatch& m) {
    for (std::string_view g : m.groups)
        for (char c : g)
            if (static_cast<unsigned char>(c) >= 0x80)
                return false;
    return true;
}

double seconds(const rules::TimestampMatch& m, std::size_t g) {
    return static_cast<double>(toInt(m.groups[g])) * 3600 +
           static_cast<double>(toInt(m.groups[g + 1])) * 60 +
           static_cast<double>(toInt(m.groups[g + 2])) +
           static_cast<double>(toInt(m.groups[g + 3])) / 1000;
}

// The block's cue, if it has one. `lines` and `scratch` are reused from block
// to block so that the loop allocates only the cue texts themselves.
void parseBlock(std::string_view block, std::vector<std::string_view>& lines,
                std::string& joined, std::string& stripped, std::vector<Cue>& out) {
    lines.clear();
    std::size_t pos = 0;
    bool contiguous = true; // no blank line dropped between kept lines
    for (;;) {
        std::size_t nl = block.find('\n', pos);
        std::string_view line =
            block.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        if (!rules::isBlankLine(line))
            lines.push_back(line);
        else if (!lines.empty())
            contiguous = false;
        if (nl == std::string_view::npos)
            break;
        pos = nl + 1;
    }

    std::size_t ts = 0;
    std::optional<rules::TimestampMatch> match;
    for (; ts < lines.size(); ++ts) {
        match = rules::findTimestamp(lines[ts]);
        // A first match whose groups hold other scripts' digits has no
        // ASCII value: that line is not a timestamp line.
        if (match && allAscii(*match))
            break;
        match.reset();
    }
    if (!match || ts + 1 >= lines.size())
        return;

    std::string_view text;
    if (contiguous) {
        const char* first = lines[ts + 1].data();
        const char* last = lines.back().data() + lines.back().size();
        text = std::string_view(first, static_cast<std::size_t>(last - first));
    } else {
        joined.clear();
        for (std::size_t i = ts + 1; i < lines.size(); ++i) {
            if (i > ts + 1)
                joined += '\n';
            joined.append(lines[i]);
        }
        text = joined;
    }
    text = rules::trimSpaceAndNewlines(text);

    // Tags go after trimming: "<i> </i>" leaves one space.
    std::string result;
    bool html = text.find('<') != std::string_view::npos;
    bool ass = text.find('{') != std::string_view::npos;
    if (html && ass) {
        stripped.clear();
        rules::appendWithoutHtmlTags(text, stripped);
        rules::appendWithoutAssTags(stripped, result);
    } else if (html) {
        rules::appendWithoutHtmlTags(text, result);
    } else if (ass) {
        rules::appendWithoutAssTags(text, result);
    } else {
        result.assign(text);
    }
    if (result.empty())
        return;
    out.push_back(Cue{seconds(*match, 0), seconds(*match, 4), std::move(result)});
}

} // namespace

ParseResult SRTParser::parse(const std::string& path) {
    auto bytes = readWholeFile(path);
    if (!bytes)
        return unexpected(ParseFailure{bytes.error()});
    return parseBytes(std::move(bytes).value());
}

ParseResult SRTParser::parseBytes(std::string bytes) {
    auto decoded = decodeSubtitleBytes(bytes);
    if (!decoded)
        return unexpected(ParseFailure{SRTParseError::unreadable});
    if (decoded->converted)
        return parseText(std::move(*decoded->converted));
    if (decoded->skip)
        bytes.erase(0, decoded->skip);
    return parseText(std::move(bytes));
}

std::vector<Cue> SRTParser::parseText(std::string text) {
    rules::normalizeLineEnds(text);
    rules::collapseBlankRuns(text);

    std::vector<Cue> cues;
    std::vector<std::string_view> lines;
    std::string joined, stripped;
    std::string_view all(text);
    std::size_t pos = 0;
    for (;;) {
        std::size_t sep = all.find("\n\n", pos);
        std::string_view block =
            all.substr(pos, sep == std::string_view::npos ? std::string_view::npos : sep - pos);
        parseBlock(block, lines, joined, stripped, cues);
        if (sep == std::string_view::npos)
            break;
        pos = sep + 2;
    }

    auto byStart = [](const Cue& a, const Cue& b) { return a.start < b.start; };
    if (!std::is_sorted(cues.begin(), cues.end(), byStart))
        std::stable_sort(cues.begin(), cues.end(), byStart);
    return cues;
}

std::string fmtTime(double seconds) {
    long long t = 0;
    if (seconds >= 9.2e18)
        t = 9'200'000'000'000'000'000LL; // beyond any media; keeps the arithmetic in range
    else if (seconds > 0)
        t = static_cast<long long>(seconds); // truncation toward zero
    char buf[48];
    if (t >= 3600)
        std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", t / 3600, (t % 3600) / 60, t % 60);
    else
        std::snprintf(buf, sizeof buf, "%02lld:%02lld", t / 60, t % 60);
    return buf;
}

} // namespace caplumina
