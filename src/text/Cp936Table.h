#pragma once
// Code page 936 (GBK) exactly as glibc's iconv "CP936" converts it, carried in the program so
// that every system converts to the same bytes. The tables are generated once from iconv by
// make-cp936-table.cpp (Cp936Table.cpp); a test compares them with iconv on every character in
// both directions.

#include <cstddef>
#include <cstdint>

namespace text::cp936 {

inline constexpr unsigned kFirstLead = 0x81;
inline constexpr unsigned kLastLead = 0xFE;
inline constexpr unsigned kFirstTrail = 0x40;
inline constexpr unsigned kLastTrail = 0xFE;
inline constexpr unsigned kTrailCount = kLastTrail - kFirstTrail + 1;
inline constexpr unsigned kDoubleByteCount = (kLastLead - kFirstLead + 1) * kTrailCount;

// The character (a code point of the Basic Multilingual Plane) of a byte 0x80..0xFF read on its
// own, kSingleByte[byte - 0x80]; 0 when it stands for none.
extern const std::uint16_t kSingleByte[128];

// The character of a lead byte followed by a trail byte,
// kDoubleByte[(lead - kFirstLead) * kTrailCount + trail - kFirstTrail]; 0 when it has none.
extern const std::uint16_t kDoubleByte[kDoubleByteCount];

// The GBK form of a character written into `reverse` (indexed by code point): 0 for none, a
// value below 0x100 for one byte, else lead byte * 256 + trail byte. The reverse of the two
// tables above, the first byte sequence in their order winning, then the corrections below.
struct ReverseCorrection {
    std::uint16_t code;
    std::uint16_t gbk;
};
extern const ReverseCorrection kReverseCorrections[];
extern const std::size_t kReverseCorrectionCount;

inline void FillReverse(const std::uint16_t (&singleByte)[128],
                        const std::uint16_t (&doubleByte)[kDoubleByteCount],
                        std::uint16_t (&reverse)[0x10000]) {
    for (unsigned byte = 0; byte < 128; ++byte)
        if (singleByte[byte] != 0 && reverse[singleByte[byte]] == 0)
            reverse[singleByte[byte]] = static_cast<std::uint16_t>(0x80 + byte);
    for (unsigned index = 0; index < kDoubleByteCount; ++index) {
        const std::uint16_t code = doubleByte[index];
        if (code != 0 && reverse[code] == 0)
            reverse[code] = static_cast<std::uint16_t>((kFirstLead + index / kTrailCount) << 8 |
                                                       (kFirstTrail + index % kTrailCount));
    }
}

} // namespace text::cp936
