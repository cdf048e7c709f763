#include "subtitles/Gb18030Fast.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unicode/ucnv.h>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace caplumina {

namespace {

constexpr unsigned kLeadFirst = 0x81, kLeadCount = 0xFE - 0x81 + 1;
constexpr unsigned kTrailFirst = 0x40, kTrailCount = 0xFE - 0x40 + 1;

// Two-byte sequence -> BMP code unit; 0 where ICU maps nothing (or 0x7F trails).
class TwoByteTable {
public:
    TwoByteTable() : map_(kLeadCount * kTrailCount, 0) {
        std::string pairs;
        for (unsigned lead = 0; lead < kLeadCount; ++lead)
            for (unsigned trail = 0; trail < kTrailCount; ++trail) {
                pairs += static_cast<char>(kLeadFirst + lead);
                pairs += static_cast<char>(kTrailFirst + trail);
            }
        UErrorCode err = U_ZERO_ERROR;
        std::unique_ptr<UConverter, void (*)(UConverter*)> cnv(ucnv_open("gb18030", &err),
                                                               ucnv_close);
        if (U_FAILURE(err))
            return;
        // Unmappable pairs produce nothing; each output unit records which
        // source byte it came from, so only whole pairs enter the table.
        ucnv_setToUCallBack(cnv.get(), UCNV_TO_U_CALLBACK_SKIP, nullptr, nullptr, nullptr, &err);
        std::vector<UChar> out(pairs.size() * 2);
        std::vector<int32_t> offsets(out.size());
        UChar* target = out.data();
        const char* source = pairs.data();
        ucnv_toUnicode(cnv.get(), &target, out.data() + out.size(), &source,
                       pairs.data() + pairs.size(), offsets.data(), true, &err);
        if (U_FAILURE(err))
            return;
        const auto units = static_cast<std::size_t>(target - out.data());
        std::vector<int> producedAt(pairs.size(), 0);
        for (std::size_t i = 0; i < units; ++i)
            if (offsets[i] >= 0)
                ++producedAt[static_cast<std::size_t>(offsets[i])];
        for (std::size_t i = 0; i < units; ++i) {
            auto at = static_cast<std::size_t>(offsets[i]);
            bool wholePair = at % 2 == 0 && producedAt[at] == 1 && producedAt[at + 1] == 0;
            char16_t u = out[i];
            if (wholePair && (u < 0xD800 || u > 0xDFFF))
                map_[at / 2] = u;
        }
        utf8_.assign(std::size_t{128} << 8, 0);
        for (unsigned lead = 0; lead < kLeadCount; ++lead)
            for (unsigned trail = 0; trail < kTrailCount; ++trail)
                utf8_[(kLeadFirst + lead - 0x80) << 8 | (kTrailFirst + trail)] =
                    encode(map_[lead * kTrailCount + trail]);
        ready_ = true;
    }

    bool ready() const { return ready_; }
    /// The pair's UTF-8 bytes in the low three bytes (first byte lowest) and
    /// their count in the top byte; 0 where ICU maps nothing, and for every
    /// lead or trail byte outside the two-byte ranges (one look-up checks them).
    std::uint32_t utf8At(unsigned lead, unsigned trail) const {
        return utf8_[(lead - 0x80) << 8 | trail];
    }

private:
    static std::uint32_t encode(char16_t u) {
        if (u == 0)
            return 0;
        if (u < 0x80)
            return (1u << 24) | u;
        if (u < 0x800)
            return (2u << 24) | ((0x80u | (u & 0x3Fu)) << 8) | (0xC0u | (u >> 6));
        return (3u << 24) | ((0x80u | (u & 0x3Fu)) << 16) | ((0x80u | ((u >> 6) & 0x3Fu)) << 8) |
               (0xE0u | (u >> 12));
    }

    std::vector<char16_t> map_;
    std::vector<std::uint32_t> utf8_;
    bool ready_ = false;
};

const TwoByteTable& table() {
    static const TwoByteTable t; // built once, on first use
    return t;
}

} // namespace

std::optional<ByteBuffer> decodeGb18030TwoByte(std::string_view bytes) {
    const TwoByteTable& t = table();
    if (!t.ready())
        return std::nullopt;
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    ByteBuffer buf = ByteBuffer::uninitialized(n / 2 * 3 + 16); // 2 bytes -> at most 3
    auto* o = reinterpret_cast<unsigned char*>(buf.data.get());
    // Runs of ASCII (times, numbers, line ends) alternate with runs of
    // pairs (the text). The output never gets ahead of three bytes for two
    // in, so a sixteen-byte store at the output stays inside the buffer.
    std::size_t i = 0;
    while (i < n) {
#if defined(__SSE2__)
        while (n - i >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
            const auto high = static_cast<unsigned>(_mm_movemask_epi8(v));
            const std::size_t plain = high ? static_cast<std::size_t>(std::countr_zero(high)) : 16;
            i += plain;
            o += plain;
            if (high)
                break;
        }
#endif
        while (i < n && s[i] < 0x80)
            *o++ = s[i++];
        while (i < n && s[i] >= 0x80) {
            if (i + 1 >= n)
                return std::nullopt;
            // Four-byte sequences start with a digit trail: no entry.
            const std::uint32_t u = t.utf8At(s[i], s[i + 1]);
            if (u == 0)
                return std::nullopt;
            // Three bytes go out, the count says how many of them stay.
            o[0] = static_cast<unsigned char>(u);
            o[1] = static_cast<unsigned char>(u >> 8);
            o[2] = static_cast<unsigned char>(u >> 16);
            o += u >> 24;
            i += 2;
        }
    }
    buf.size = static_cast<std::size_t>(o - reinterpret_cast<unsigned char*>(buf.data.get()));
    return buf;
}

} // namespace caplumina
