#include "subtitles/Gb18030Fast.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unicode/ucnv.h>
#include <vector>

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
        ready_ = true;
    }

    bool ready() const { return ready_; }
    char16_t at(unsigned lead, unsigned trail) const {
        return map_[(lead - kLeadFirst) * kTrailCount + (trail - kTrailFirst)];
    }

private:
    std::vector<char16_t> map_;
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
    std::size_t i = 0;
    while (i < n) {
        if (n - i >= 8) {
            std::uint64_t w;
            std::memcpy(&w, s + i, 8);
            if (!(w & 0x8080808080808080ULL)) {
                std::memcpy(o, s + i, 8);
                o += 8;
                i += 8;
                continue;
            }
        }
        unsigned b = s[i];
        if (b < 0x80) {
            *o++ = static_cast<unsigned char>(b);
            ++i;
            continue;
        }
        if (b < kLeadFirst || b > 0xFE || i + 1 >= n)
            return std::nullopt;
        unsigned trail = s[i + 1];
        if (trail < kTrailFirst || trail > 0xFE || trail == 0x7F)
            return std::nullopt; // four-byte sequences start with a digit trail
        char16_t u = t.at(b, trail);
        if (u == 0)
            return std::nullopt;
        if (u < 0x80) {
            *o++ = static_cast<unsigned char>(u);
        } else if (u < 0x800) {
            *o++ = static_cast<unsigned char>(0xC0 | (u >> 6));
            *o++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
        } else {
            *o++ = static_cast<unsigned char>(0xE0 | (u >> 12));
            *o++ = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
            *o++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
        }
        i += 2;
    }
    buf.size = static_cast<std::size_t>(o - reinterpret_cast<unsigned char*>(buf.data.get()));
    return buf;
}

} // namespace caplumina
