#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "format/byte_writer.h"
#include "format/layout.h"

// The pieces of a usage map (see layout.h) that reading, building and growing maps share: bit
// `i` of a bitmap stands for page `first + i`.
namespace jet::usage_map {

inline bool testBit(std::span<const std::uint8_t> bitmap, std::size_t bit) {
    return (bitmap[bit / 8] >> (bit % 8)) & 1;
}

inline void putBit(std::span<std::uint8_t> bitmap, std::size_t bit, bool value) {
    const auto mask = static_cast<std::uint8_t>(1u << (bit % 8));
    bitmap[bit / 8] =
        static_cast<std::uint8_t>(value ? (bitmap[bit / 8] | mask) : (bitmap[bit / 8] & ~mask));
}

// The bitmap bytes an inline map needs for `bits` pages, in the 4-byte steps Access grows rows by.
inline std::size_t inlineBitmapSize(std::size_t bits) {
    const std::size_t step = layout::kUsageMapBitmapGrowStep;
    return ((bits + 7) / 8 + step - 1) / step * step;
}

// An inline map row starting at `startPage`, with a zeroed bitmap of `bitmapSize` bytes.
inline std::vector<std::uint8_t> inlineMapRow(std::uint32_t startPage, std::size_t bitmapSize) {
    std::vector<std::uint8_t> row(layout::kUsageMapInlineBitmap + bitmapSize, 0);
    build::ByteWriter out(row);
    out.u8(layout::kUsageMapInline);
    out.u32(startPage);
    return row;
}

// An empty bitmap page (type 0x05) of a reference map.
inline PageBuffer newBitmapPage() {
    PageBuffer page{};
    page[0] = layout::kPageUsageBitmap;
    page[1] = layout::kPageMarker;
    return page;
}

}  // namespace jet::usage_map
