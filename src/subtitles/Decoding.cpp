#include "subtitles/Decoding.h"

#include "subtitles/Gb18030Fast.h"
#include "subtitles/ReadingLanguages.h"
#include "subtitles/TaskCrew.h"
#include "subtitles/TextJudge.h"
#include "subtitles/Utf8.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/utf16.h>
#include <vector>

namespace caplumina {

namespace {

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// The letters beyond ASCII of the languages each Latin code page serves,
// most frequent first. Icelandic's "ð" and "þ" come last, weighing as rare
// letters: they are what the Baltic "š" and "ž" turn into in the Western
// code page, and Icelandic subtitles are few beside Baltic ones. Romanian
// files in these code pages write "ş" and "ţ" with cedillas; its "â" and
// "ţ" weigh less than its everyday letters, as they are what the Latvian
// "ā" and the Turkish "ş" turn into in the Central European one.
constexpr std::string_view kWestern =
    "éèàçêôùîâûëïüœæÿ|üäöß|éíóáñúü|ãçéáõóêíúâàô|èàòùìéóíî|ëéïöüèáó|åøæéèóô|äöåéü|"
    "áíéóúýæöðþ|àèéíòóúçïü|äöåšž";
constexpr std::string_view kCentral =
    "íáěéýčřžšůúňťďó|áíéýčžšôúľňťďäĺŕó|ęąóśłżćńź|éáőöóüíűú|čšžćđ|ăîşșţțâ|ëç|üäöß";
constexpr std::string_view kBaltic = "ėšąųūįčžę|āēīūšņčžļķģ|äõüöšž";
constexpr std::string_view kTurkish = "ıüşçğöİâîû";
constexpr std::string_view kVietnamese =
    "ếạảấầẩẫậắằẳẵặẹẻẽềểễệỉịọỏốồổỗộớờởỡợụủứừửữựỳỵỷỹàáâãèéêìíòóôõùúýăđĩũơư";

struct EncodingInfo {
    LegacyEncoding encoding;
    const char* icuName;
    const char* name;
    WritingProfile profile;
};

constexpr EncodingInfo kEncodings[] = {
    {LegacyEncoding::gb18030, "gb18030", "GB18030", {Writing::chinese, {}}},
    {LegacyEncoding::big5, "Big5", "Big5", {Writing::chinese, {}}}, // windows-950-2000
    // ibm-5348: 1252 punctuation, C1 controls for the five gaps
    {LegacyEncoding::latin1, "windows-1252", "windows-1252", {Writing::latin, kWestern}},
    {LegacyEncoding::shiftJis, "windows-31j", "Shift_JIS", {Writing::japanese, {}}},
    {LegacyEncoding::eucJp, "EUC-JP", "EUC-JP", {Writing::japanese, {}}},
    {LegacyEncoding::cp949, "windows-949", "CP949", {Writing::korean, {}}},
    {LegacyEncoding::windows1250, "windows-1250", "windows-1250", {Writing::latin, kCentral}},
    {LegacyEncoding::iso8859_2, "iso-8859-2", "ISO-8859-2", {Writing::latin, kCentral}},
    {LegacyEncoding::windows1251, "windows-1251", "windows-1251", {Writing::cyrillic, {}}},
    {LegacyEncoding::koi8r, "KOI8-R", "KOI8-R", {Writing::cyrillic, {}}},
    {LegacyEncoding::koi8u, "KOI8-U", "KOI8-U", {Writing::cyrillic, {}}},
    {LegacyEncoding::windows1253, "windows-1253", "windows-1253", {Writing::greek, {}}},
    {LegacyEncoding::iso8859_7, "iso-8859-7", "ISO-8859-7", {Writing::greek, {}}},
    {LegacyEncoding::windows1254, "windows-1254", "windows-1254", {Writing::latin, kTurkish}},
    {LegacyEncoding::windows1255, "windows-1255", "windows-1255", {Writing::hebrew, {}}},
    {LegacyEncoding::iso8859_8, "iso-8859-8", "ISO-8859-8", {Writing::hebrew, {}}},
    {LegacyEncoding::windows1256, "windows-1256", "windows-1256", {Writing::arabic, {}}},
    {LegacyEncoding::windows1257, "windows-1257", "windows-1257", {Writing::latin, kBaltic}},
    {LegacyEncoding::windows1258,
     "windows-1258",
     "windows-1258",
     {Writing::vietnamese, kVietnamese}},
    {LegacyEncoding::iso8859_15, "iso-8859-15", "ISO-8859-15", {Writing::latin, kWestern}},
    {LegacyEncoding::windows874, "windows-874", "windows-874", {Writing::thai, {}}},
    {LegacyEncoding::utf16le, "UTF-16LE", "UTF-16LE", {}},
    {LegacyEncoding::utf16be, "UTF-16BE", "UTF-16BE", {}},
    {LegacyEncoding::utf32le, "UTF-32LE", "UTF-32LE", {}},
    {LegacyEncoding::utf32be, "UTF-32BE", "UTF-32BE", {}},
};

const EncodingInfo& info(LegacyEncoding e) {
    return kEncodings[static_cast<std::size_t>(e)];
}

constexpr std::array<LegacyEncoding, 21> kLegacy = [] {
    std::array<LegacyEncoding, 21> a{};
    for (std::size_t i = 0; i < a.size(); ++i)
        a[i] = kEncodings[i].encoding;
    return a;
}();

Converter strictConverter(LegacyEncoding e) {
    UErrorCode err = U_ZERO_ERROR;
    Converter c(ucnv_open(info(e).icuName, &err));
    if (U_FAILURE(err))
        return nullptr;
    // Strict: stop at the first invalid or unmapped sequence, never substitute.
    ucnv_setToUCallBack(c.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    if (U_FAILURE(err))
        return nullptr;
    return c;
}

// The damage a converter has met, and how much of it ends the reading.
struct DamageCounter {
    std::size_t damaged = 0;
    std::size_t stopAfter = SIZE_MAX;
};

// Shows each sequence the converter cannot read as U+FFFD and counts it in
// the DamageCounter that `context` points to; past its stopAfter, stops the
// conversion with the error.
void substituteCounting(const void* context, UConverterToUnicodeArgs* args, const char*, int32_t,
                        UConverterCallbackReason reason, UErrorCode* err) {
    if (reason > UCNV_IRREGULAR)
        return; // reset, close, clone: nothing to read
    auto* counter = static_cast<DamageCounter*>(const_cast<void*>(context));
    if (++counter->damaged > counter->stopAfter)
        return;
    *err = U_ZERO_ERROR;
    const UChar replacement = 0xFFFD;
    ucnv_cbToUWriteUChars(args, &replacement, 1, 0, err);
}

// A converter that reads on past damage, counting it in `*counter`.
Converter countingConverter(LegacyEncoding e, DamageCounter* counter) {
    UErrorCode err = U_ZERO_ERROR;
    Converter c(ucnv_open(info(e).icuName, &err));
    if (U_FAILURE(err))
        return nullptr;
    ucnv_setToUCallBack(c.get(), substituteCounting, counter, nullptr, nullptr, &err);
    if (U_FAILURE(err))
        return nullptr;
    return c;
}

bool isUnicode(LegacyEncoding e) {
    return e == LegacyEncoding::utf16le || e == LegacyEncoding::utf16be ||
           e == LegacyEncoding::utf32le || e == LegacyEncoding::utf32be;
}

// The characters of UTF-8 `text` that are evidence for the encoding it was
// read in: those beyond ASCII, or for UTF-16 and UTF-32 every one; less the
// U+FFFD of the `damaged` spots.
std::size_t goodCharacters(std::string_view text, bool everyCharacter, std::size_t damaged) {
    std::size_t n = 0;
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        n += everyCharacter ? (b & 0xC0) != 0x80 : b >= 0xC0;
    }
    return n > damaged ? n - damaged : 0;
}

// The `n`th of the '|'-separated alphabets, or none.
std::string_view nthAlphabet(std::string_view alphabets, std::size_t n) {
    for (; n > 0; --n) {
        const std::size_t bar = alphabets.find('|');
        if (bar == std::string_view::npos)
            return {};
        alphabets.remove_prefix(bar + 1);
    }
    return alphabets.substr(0, alphabets.find('|'));
}

// `e`'s writing profile, with the alphabet of the first of `languages` it
// serves when that language is written in Latin letters.
WritingProfile profileFor(LegacyEncoding e, std::span<const std::string> languages) {
    WritingProfile p = info(e).profile;
    for (const std::string& code : languages) {
        const auto encodings = encodingsOf(code);
        if (std::find(encodings.begin(), encodings.end(), e) == encodings.end())
            continue;
        if (const auto at = alphabetOf(code))
            p.readersAlphabet = nthAlphabet(p.alphabets, *at);
        break;
    }
    return p;
}

// The judge takes U+FFFD for a wrong reading's mark and charges it
// heavily (20 points); a damaged spot within the limit costs as much as a
// rare symbol (3 points) instead.
constexpr double kDamageRefund = 17;

// How much the user's languages favour `e`: a close call between readings
// of a short file goes to the code page of a language the user reads, the
// first language's before the next's; a clear lead stands.
double languageBonus(LegacyEncoding e, std::span<const std::string> languages) {
    constexpr double kFirstLanguage = 3, kStepDown = 0.5;
    for (std::size_t i = 0; i < languages.size(); ++i) {
        const auto encodings = encodingsOf(languages[i]);
        if (std::find(encodings.begin(), encodings.end(), e) != encodings.end())
            return std::max(kFirstLanguage - kStepDown * static_cast<double>(i), kStepDown);
    }
    return 0;
}

// No byte below 0x30 is part of a multi-byte character in any of the legacy
// encodings (their trail bytes start at 0x30 in GB 18030, 0x40 elsewhere),
// so a cut just after one keeps every character whole.
bool safeCutAfter(unsigned char b) {
    return b < 0x30;
}

// The parts of the file that carry evidence: text around its non-ASCII
// bytes, at most a few kilobytes, found without copying anything. A long
// line is cut into pieces at safe points, so a huge file without line feeds
// costs no more than a small one.
std::vector<std::string_view> samplePieces(std::string_view bytes, std::size_t kSampleBytes) {
    constexpr std::size_t kPieceBytes = 512;
    constexpr std::size_t kLeadIn = 64;
    std::vector<std::string_view> pieces;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t pos = 0, total = 0;
    while (pos < n && total < kSampleBytes) {
        std::size_t i = pos;
        while (i < n && data[i] < 0x80)
            ++i;
        if (i == n)
            break;
        // Everything between pos and i is ASCII, so any cut there is safe.
        std::size_t start = i > pos + kLeadIn ? i - kLeadIn : pos;
        for (std::size_t k = i; k > start; --k)
            if (data[k - 1] == '\n') {
                start = k;
                break;
            }
        const std::size_t limit = std::min(n, i + kPieceBytes);
        std::size_t end = limit;
        std::size_t next = limit;
        if (const void* nl = std::memchr(data + i, '\n', limit - i)) {
            end = static_cast<std::size_t>(static_cast<const unsigned char*>(nl) - data) + 1;
            next = end;
        } else if (limit < n) {
            std::size_t k = limit;
            while (k > i && !safeCutAfter(data[k - 1]))
                --k;
            if (k > i) {
                end = next = k;
            } else {
                // No safe cut inside: the piece may end inside a character
                // (the sample's conversion allows that) and the scan goes
                // on from the next safe point.
                while (next < n && !safeCutAfter(data[next]))
                    ++next;
            }
        }
        pieces.push_back(bytes.substr(start, end - start));
        total += end - start;
        pos = next;
    }
    return pieces;
}

// The sample read in `e` as code points, pieces separated by line feeds,
// with its damage. A character cut at a piece's end is left out.
struct SampleReading {
    std::u32string text;
    Damage damage;
};

std::optional<SampleReading> readSample(const std::vector<std::string_view>& pieces,
                                        LegacyEncoding e) {
    // Each good character beyond ASCII takes at least one byte beyond ASCII:
    // a reading with more damage than those bytes could make up for is over
    // as soon as it gets there.
    std::size_t beyondAsciiBytes = 0;
    for (std::string_view piece : pieces)
        for (const char ch : piece)
            beyondAsciiBytes += static_cast<unsigned char>(ch) >= 0x80;
    DamageCounter counter{0, beyondAsciiBytes / kGoodPerDamaged};
    SampleReading r;
    Converter cnv = countingConverter(e, &counter);
    if (!cnv)
        return std::nullopt;
    std::vector<UChar> buf;
    std::size_t beyondAscii = 0;
    for (std::string_view piece : pieces) {
        // Each byte gives at most one code unit, or two as U+FFFD and its neighbour.
        buf.resize(piece.size() * 2 + 8);
        ucnv_reset(cnv.get());
        UChar* t = buf.data();
        const char* s = piece.data();
        UErrorCode err = U_ZERO_ERROR;
        ucnv_toUnicode(cnv.get(), &t, buf.data() + buf.size(), &s, piece.data() + piece.size(),
                       nullptr, false, &err);
        if (U_FAILURE(err))
            return std::nullopt;
        const auto len = static_cast<int32_t>(t - buf.data());
        for (int32_t k = 0; k < len;) {
            UChar32 c;
            U16_NEXT(buf.data(), k, len, c);
            r.text.push_back(static_cast<char32_t>(c));
            beyondAscii += c >= 0x80;
        }
        r.text.push_back(U'\n');
    }
    r.damage.damaged = counter.damaged;
    r.damage.good = beyondAscii > r.damage.damaged ? beyondAscii - r.damage.damaged : 0;
    return r;
}

// A short sample settles most files; a close call reads a longer one.
constexpr std::size_t kFirstSample = 2 * 1024, kFullSample = 8 * 1024;

// The Unicode encoding a byte-order mark names, and the mark's length.
std::optional<LegacyEncoding> byteOrderMark(std::string_view b, std::size_t& length) {
    if (b.substr(0, 4) == std::string_view("\xFF\xFE\0\0", 4)) {
        length = 4;
        return LegacyEncoding::utf32le;
    }
    if (b.substr(0, 4) == std::string_view("\0\0\xFE\xFF", 4)) {
        length = 4;
        return LegacyEncoding::utf32be;
    }
    length = 2;
    if (b.substr(0, 2) == "\xFF\xFE")
        return LegacyEncoding::utf16le;
    if (b.substr(0, 2) == "\xFE\xFF")
        return LegacyEncoding::utf16be;
    return std::nullopt;
}

// UTF-32 without a mark: every code unit of text is a code point, and the
// top byte of each is NUL (the two top bytes, but for characters beyond the
// first plane), which no text in another encoding keeps up for long.
std::optional<LegacyEncoding> markLessUtf32(std::string_view b) {
    const std::size_t len = std::min<std::size_t>(b.size(), 1024) & ~std::size_t{3};
    if (len < 8)
        return std::nullopt;
    const auto* p = reinterpret_cast<const unsigned char*>(b.data());
    const auto fits = [&](bool bigEndian) {
        std::size_t ascii = 0;
        for (std::size_t i = 0; i < len; i += 4) {
            const char32_t v = bigEndian ? char32_t(p[i]) << 24 | char32_t(p[i + 1]) << 16 |
                                               char32_t(p[i + 2]) << 8 | p[i + 3]
                                         : char32_t(p[i + 3]) << 24 | char32_t(p[i + 2]) << 16 |
                                               char32_t(p[i + 1]) << 8 | p[i];
            if (v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
                return false;
            ascii += v < 0x80;
        }
        return ascii * 2 >= len / 4;
    };
    if (fits(false))
        return LegacyEncoding::utf32le;
    if (fits(true))
        return LegacyEncoding::utf32be;
    return std::nullopt;
}

// UTF-16 without a mark: subtitle files are mostly ASCII (times, numbers),
// which UTF-16 writes with a NUL beside every byte. Text in any other
// encoding holds no NUL at all.
std::optional<LegacyEncoding> markLessUtf16(std::string_view b) {
    const std::size_t len = std::min<std::size_t>(b.size(), 1024) & ~std::size_t{1};
    if (len < 4 || !std::memchr(b.data(), 0, len))
        return std::nullopt;
    std::size_t oddZeros = 0, evenZeros = 0;
    for (std::size_t i = 0; i < len; i += 2) {
        const bool evenZero = b[i] == 0, oddZero = b[i + 1] == 0;
        if (evenZero && oddZero)
            return std::nullopt; // U+0000 is no text
        oddZeros += oddZero;
        evenZeros += evenZero;
    }
    const std::size_t pairs = len / 2;
    if (oddZeros * 2 >= pairs && evenZeros * 8 < oddZeros)
        return LegacyEncoding::utf16le;
    if (evenZeros * 2 >= pairs && oddZeros * 8 < evenZeros)
        return LegacyEncoding::utf16be;
    return std::nullopt;
}

} // namespace

std::span<const LegacyEncoding> legacyCandidates() {
    return kLegacy;
}

const char* encodingName(LegacyEncoding encoding) {
    return info(encoding).name;
}

const WritingProfile& writingProfile(LegacyEncoding encoding) {
    return info(encoding).profile;
}

namespace {

// `bytes` through `source` into UTF-8; none when the converter stops.
std::optional<ByteBuffer> convertWith(UConverter* source, std::string_view bytes, bool atEnd) {
    UErrorCode err = U_ZERO_ERROR;
    Converter target(ucnv_open("UTF-8", &err));
    if (!source || U_FAILURE(err))
        return std::nullopt;
    // A two-byte character becomes at most three UTF-8 bytes, a single byte
    // (Latin-1 punctuation, or U+FFFD for damage) at most three, a four-byte one four.
    const std::size_t capacity = bytes.size() * 3 + 16;
    ByteBuffer out = ByteBuffer::uninitialized(capacity);
    char* t = out.data.get();
    const char* s = bytes.data();
    UChar pivot[16384];
    UChar* pivotSource = pivot;
    UChar* pivotTarget = pivot;
    ucnv_convertEx(target.get(), source, &t, out.data.get() + capacity, &s,
                   bytes.data() + bytes.size(), pivot, &pivotSource, &pivotTarget,
                   pivot + std::size(pivot), true, atEnd, &err);
    if (U_FAILURE(err))
        return std::nullopt;
    out.size = static_cast<std::size_t>(t - out.data.get());
    return out;
}

} // namespace

std::optional<ByteBuffer> convertToUtf8Buffer(std::string_view bytes, LegacyEncoding encoding) {
    if (encoding == LegacyEncoding::gb18030)
        if (auto fast = decodeGb18030TwoByte(bytes))
            return fast;
    Converter source = strictConverter(encoding);
    return convertWith(source.get(), bytes, true);
}

std::optional<std::string> convertToUtf8(std::string_view bytes, LegacyEncoding encoding) {
    auto buf = convertToUtf8Buffer(bytes, encoding);
    if (!buf)
        return std::nullopt;
    return std::string(buf->view());
}

std::optional<DamagedConversion> convertCountingDamage(std::string_view bytes,
                                                       LegacyEncoding encoding, bool atEnd) {
    if (encoding == LegacyEncoding::gb18030)
        if (auto fast = decodeGb18030TwoByte(bytes))
            return DamagedConversion{std::move(*fast), {}};
    DamageCounter counter;
    Converter source = countingConverter(encoding, &counter);
    auto text = convertWith(source.get(), bytes, atEnd);
    if (!text)
        return std::nullopt;
    const std::size_t damaged = counter.damaged;
    DamagedConversion c{std::move(*text), {damaged, 0}};
    // Only damage needs the evidence against it counted.
    if (damaged > 0)
        c.damage.good = goodCharacters(c.text.view(), isUnicode(encoding), damaged);
    return c;
}

std::vector<JudgedEncoding> rankLegacyEncodings(std::string_view bytes,
                                                std::span<const std::string> languages) {
    TaskCrew alone(1);
    return rankLegacyEncodings(bytes, alone, languages);
}

std::vector<JudgedEncoding> rankLegacyEncodings(std::string_view bytes, TaskCrew& crew,
                                                std::span<const std::string> languages) {
    constexpr double kClearLead = 40;
    std::vector<JudgedEncoding> ranked;
    for (std::size_t sampleBytes : {kFirstSample, kFullSample}) {
        const std::vector<std::string_view> pieces = samplePieces(bytes, sampleBytes);
        // Each encoding's reading is judged on its own, the crew's threads
        // sharing them; the GB 18030 decoder builds its table meanwhile, as
        // the likeliest winner of a big legacy file needs it next.
        std::vector<std::optional<double>> scores(kLegacy.size());
        crew.run(kLegacy.size() + 1, [&](std::size_t i) {
            if (i == kLegacy.size()) {
                if (crew.size() > 1)
                    decodeGb18030TwoByte({});
                return;
            }
            // A reading past the damage limit is not that encoding's text;
            // one within it pays for its U+FFFD in the judging.
            if (auto reading = readSample(pieces, kLegacy[i]);
                reading && reading->damage.withinLimit())
                scores[i] = judgeText(reading->text, profileFor(kLegacy[i], languages)) +
                            kDamageRefund * static_cast<double>(reading->damage.damaged) +
                            languageBonus(kLegacy[i], languages);
        });
        ranked.clear();
        for (std::size_t i = 0; i < kLegacy.size(); ++i)
            if (scores[i])
                ranked.push_back({kLegacy[i], *scores[i]});
        std::stable_sort(
            ranked.begin(), ranked.end(),
            [](const JudgedEncoding& x, const JudgedEncoding& y) { return x.score > y.score; });
        std::size_t sampled = 0;
        for (std::string_view p : pieces)
            sampled += p.size();
        const bool whole = sampled < sampleBytes; // every line with evidence is in already
        if (whole || ranked.size() < 2 || ranked[0].score - ranked[1].score >= kClearLead)
            break;
    }
    return ranked;
}

std::optional<DecodedText> decodeSubtitleBytes(std::string_view bytes,
                                               std::span<const std::string> languages) {
    const std::size_t whole[] = {0};
    TaskCrew alone(1);
    auto pieces = decodeSubtitlePieces(bytes, whole, alone, languages);
    if (!pieces)
        return std::nullopt;
    DecodedText t;
    if (!pieces->converted.empty())
        t.converted = std::move(pieces->converted.front());
    t.skip = pieces->skip;
    t.padding = pieces->padding;
    t.encoding = pieces->encoding;
    t.damaged = pieces->damaged;
    return t;
}

namespace {

// Whether UTF-8 with more damage than the limit allows, though no more
// damaged spots than good characters, still reads better than `best`, the
// likeliest legacy reading: a short file with a stray byte or two has too
// few good characters to clear the limit on their own. The UTF-8 reading is
// judged as `best` is, without its U+FFFD.
bool utf8ReadsBetter(std::string_view bytes, const JudgedEncoding& best,
                     std::span<const std::string> languages) {
    std::u32string text;
    for (std::string_view piece : samplePieces(bytes, kFullSample)) {
        const ByteBuffer reading = utf8::repaired(piece, false);
        const std::string_view v = reading.view();
        for (std::size_t i = 0; i < v.size();)
            if (const char32_t c = utf8::next(v, i); c != 0xFFFD)
                text.push_back(c);
        text.push_back(U'\n');
    }
    return judgeText(text, profileFor(best.encoding, languages)) +
               languageBonus(best.encoding, languages) >=
           best.score;
}

// UTF-8 with its damage repaired, piece by piece.
DecodedPieces repairedUtf8(const Damage& d, std::size_t pieces, TaskCrew& crew,
                           const std::function<std::string_view(std::size_t)>& piece) {
    DecodedPieces t;
    t.converted.resize(pieces);
    crew.run(pieces,
             [&](std::size_t i) { t.converted[i] = utf8::repaired(piece(i), i + 1 == pieces); });
    t.damaged = d.damaged;
    return t;
}

// A UTF-16 or UTF-32 file, known by its mark or its NULs, read whole.
std::optional<DecodedPieces> unicodeText(std::string_view bytes) {
    const auto read = [&](std::size_t from, LegacyEncoding e) -> std::optional<DecodedPieces> {
        const std::size_t unit =
            e == LegacyEncoding::utf32le || e == LegacyEncoding::utf32be ? 4 : 2;
        const std::size_t end = std::max(from, lengthWithoutPadding(bytes, unit));
        auto text = convertCountingDamage(bytes.substr(from, end - from), e);
        if (!text || !text->damage.withinLimit())
            return std::nullopt;
        DecodedPieces t;
        t.converted.push_back(std::move(text->text));
        t.encoding = e;
        t.damaged = text->damage.damaged;
        return t;
    };
    // A mark counts when NULs follow, as the ASCII of any UTF-16 or UTF-32
    // subtitle file has them: "ÿþ" can also start a Latin-1 file.
    // The NULs of padding are not the text's.
    const std::string_view unpadded = bytes.substr(0, lengthWithoutPadding(bytes));
    std::size_t markLength = 0;
    if (auto unicode = byteOrderMark(bytes, markLength))
        if (std::memchr(unpadded.data(), 0, std::min<std::size_t>(unpadded.size(), 1024)))
            if (auto t = read(markLength, *unicode))
                return t;
    for (auto unicode : {markLessUtf32(unpadded), markLessUtf16(unpadded)})
        if (unicode)
            if (auto t = read(0, *unicode))
                return t;
    return std::nullopt;
}

} // namespace

std::optional<DecodedPieces> decodeSubtitlePieces(std::string_view file,
                                                  std::span<const std::size_t> starts,
                                                  TaskCrew& crew,
                                                  std::span<const std::string> languages) {
    if (auto t = unicodeText(file))
        return t;
    // The NUL padding some tools leave at the end is no text.
    const std::string_view bytes = file.substr(0, lengthWithoutPadding(file));
    const std::size_t padding = file.size() - bytes.size();
    const std::size_t bom = bytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    const auto piece = [&](std::size_t i) {
        const std::size_t begin = std::min(std::max(starts[i], i == 0 ? bom : 0), bytes.size());
        const std::size_t end =
            std::min(i + 1 < starts.size() ? starts[i + 1] : bytes.size(), bytes.size());
        return bytes.substr(begin, std::max(begin, end) - begin);
    };

    // Each task writes only its own element (no vector<bool>: its bits share bytes).
    std::vector<unsigned char> valid(starts.size(), 0);
    crew.run(starts.size(), [&](std::size_t i) { valid[i] = utf8::isValid(piece(i)); });
    if (std::find(valid.begin(), valid.end(), 0) == valid.end()) {
        DecodedPieces t;
        t.skip = bom; // exactly one byte-order mark
        t.padding = padding;
        return t;
    }
    // UTF-8 with a little damage stays UTF-8; with more, while the damage
    // does not outnumber the good characters, when it reads better.
    const Damage d = utf8::damage(bytes.substr(bom));
    if (d.good > 0 && d.withinLimit())
        return repairedUtf8(d, starts.size(), crew, piece);
    const std::vector<JudgedEncoding> ranked = rankLegacyEncodings(bytes, crew, languages);
    if (d.good > 0 && d.good >= d.damaged &&
        (ranked.empty() || utf8ReadsBetter(bytes, ranked.front(), languages)))
        return repairedUtf8(d, starts.size(), crew, piece);
    for (const JudgedEncoding& j : ranked) {
        std::vector<std::optional<DamagedConversion>> texts(starts.size());
        std::atomic<bool> refused{false};
        crew.run(starts.size(), [&](std::size_t i) {
            if (refused.load(std::memory_order_relaxed))
                return; // the encoding has lost already
            texts[i] = convertCountingDamage(piece(i), j.encoding, i + 1 == starts.size());
            if (!texts[i])
                refused.store(true, std::memory_order_relaxed);
        });
        if (refused.load())
            continue;
        Damage damage;
        for (const std::optional<DamagedConversion>& text : texts)
            damage += text->damage;
        if (damage.damaged > 0) // the good characters of the undamaged pieces count too
            for (const std::optional<DamagedConversion>& text : texts)
                if (text->damage.damaged == 0)
                    damage.good += goodCharacters(text->text.view(), isUnicode(j.encoding), 0);
        if (!damage.withinLimit())
            continue; // the sample was good, the rest of the file is not
        DecodedPieces t;
        t.converted.reserve(texts.size());
        for (std::optional<DamagedConversion>& text : texts)
            t.converted.push_back(std::move(text->text));
        t.encoding = j.encoding;
        t.damaged = damage.damaged;
        return t;
    }
    return std::nullopt;
}

} // namespace caplumina
