#include "subtitles/Decoding.h"

#include "subtitles/Gb18030Fast.h"
#include "subtitles/Utf8.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <memory>
#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>

namespace caplumina {

namespace {

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
struct DetectorCloser {
    void operator()(UCharsetDetector* d) const { ucsdet_close(d); }
};

const char* icuName(LegacyEncoding e) {
    switch (e) {
    case LegacyEncoding::gb18030:
        return "gb18030";
    case LegacyEncoding::big5:
        return "Big5"; // ICU's windows-950-2000 table
    case LegacyEncoding::latin1:
        return "windows-1252"; // ibm-5348: 1252 punctuation, C1 controls for the 5 gaps
    }
    return "";
}

// The detector's judgement looks at text, not at timing lines: lines holding
// non-ASCII bytes carry all the evidence, so a bounded sample of them keeps
// detection cheap on big files. Line feeds never occur inside a GB 18030 or
// Big5 character, so cutting at them keeps characters whole.
std::string detectionSample(std::string_view bytes) {
    constexpr std::size_t kSampleBytes = 8 * 1024;
    std::string sample;
    std::size_t pos = 0;
    while (pos < bytes.size() && sample.size() < kSampleBytes) {
        std::size_t nl = bytes.find('\n', pos);
        std::size_t end = nl == std::string_view::npos ? bytes.size() : nl + 1;
        std::string_view line = bytes.substr(pos, end - pos);
        if (std::any_of(line.begin(), line.end(),
                        [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            sample.append(line);
        pos = end;
    }
    return sample;
}

std::optional<LegacyEncoding> candidateFor(const char* detectorName) {
    static constexpr std::pair<const char*, LegacyEncoding> names[] = {
        {"GB18030", LegacyEncoding::gb18030},
        {"Big5", LegacyEncoding::big5},
        {"ISO-8859-1", LegacyEncoding::latin1},
        {"windows-1252", LegacyEncoding::latin1},
    };
    for (const auto& [name, enc] : names)
        if (std::strcmp(name, detectorName) == 0)
            return enc;
    return std::nullopt;
}

// The candidates ranked by the detector's confidence, highest first; ties and
// candidates the detector has no opinion on keep the order GB 18030, Big5, Latin-1.
std::array<LegacyEncoding, 3> rankedCandidates(std::string_view bytes) {
    std::array<int, 3> confidence{-1, -1, -1};
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<UCharsetDetector, DetectorCloser> det(ucsdet_open(&err));
    std::string sample = detectionSample(bytes);
    if (U_SUCCESS(err) && !sample.empty()) {
        ucsdet_enableInputFilter(det.get(), true); // ignore <i> and similar markup
        ucsdet_setText(det.get(), sample.data(), static_cast<int32_t>(sample.size()), &err);
        int32_t count = 0;
        const UCharsetMatch** matches = ucsdet_detectAll(det.get(), &count, &err);
        for (int32_t i = 0; U_SUCCESS(err) && i < count; ++i) {
            UErrorCode e = U_ZERO_ERROR;
            const char* name = ucsdet_getName(matches[i], &e);
            int32_t conf = ucsdet_getConfidence(matches[i], &e);
            if (U_FAILURE(e) || !name)
                continue;
            if (auto c = candidateFor(name)) {
                int& slot = confidence[static_cast<std::size_t>(*c)];
                slot = std::max(slot, static_cast<int>(conf));
            }
        }
    }
    std::array<LegacyEncoding, 3> order{LegacyEncoding::gb18030, LegacyEncoding::big5,
                                        LegacyEncoding::latin1};
    std::stable_sort(order.begin(), order.end(), [&](LegacyEncoding a, LegacyEncoding b) {
        return confidence[static_cast<std::size_t>(a)] > confidence[static_cast<std::size_t>(b)];
    });
    return order;
}

} // namespace

std::optional<ByteBuffer> convertToUtf8Buffer(std::string_view bytes, LegacyEncoding encoding) {
    if (encoding == LegacyEncoding::gb18030)
        if (auto fast = decodeGb18030TwoByte(bytes))
            return fast;
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> source(ucnv_open(icuName(encoding), &err));
    std::unique_ptr<UConverter, ConverterCloser> target(ucnv_open("UTF-8", &err));
    if (U_FAILURE(err))
        return std::nullopt;
    // Strict: stop at the first invalid or unmapped sequence, never substitute.
    ucnv_setToUCallBack(source.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    if (U_FAILURE(err))
        return std::nullopt;

    // A two-byte character becomes at most three UTF-8 bytes, a single byte
    // (Latin-1 punctuation) at most three, a four-byte one four.
    const std::size_t capacity = bytes.size() * 3 + 16;
    ByteBuffer out = ByteBuffer::uninitialized(capacity);
    char* t = out.data.get();
    const char* s = bytes.data();
    UChar pivot[16384];
    UChar* pivotSource = pivot;
    UChar* pivotTarget = pivot;
    ucnv_convertEx(target.get(), source.get(), &t, out.data.get() + capacity, &s,
                   bytes.data() + bytes.size(), pivot, &pivotSource, &pivotTarget,
                   pivot + std::size(pivot), true, true, &err);
    if (U_FAILURE(err))
        return std::nullopt;
    out.size = static_cast<std::size_t>(t - out.data.get());
    return out;
}

std::optional<std::string> convertToUtf8(std::string_view bytes, LegacyEncoding encoding) {
    auto buf = convertToUtf8Buffer(bytes, encoding);
    if (!buf)
        return std::nullopt;
    return std::string(buf->view());
}

std::optional<DecodedText> decodeSubtitleBytes(std::string_view bytes) {
    if (utf8::isValid(bytes)) {
        DecodedText t;
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
            t.skip = 3; // exactly one byte-order mark
        return t;
    }
    for (LegacyEncoding e : rankedCandidates(bytes)) {
        if (auto text = convertToUtf8Buffer(bytes, e)) {
            DecodedText t;
            t.converted = std::move(text);
            t.encoding = e;
            return t;
        }
    }
    return std::nullopt;
}

} // namespace caplumina
