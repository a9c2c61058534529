#include "write/page_slots.h"

#include <algorithm>

#include "format/byte_reader.h"
#include "format/byte_writer.h"
#include "format/data_page_builder.h"

namespace jet {

// True when `page` is a data page stamped `owner` that can take one more row of `size` bytes:
// fewer than 255 rows, a free-space counter that allows it, and room between the slot table
// and the lowest row (the counter is not trusted alone).
bool pageTakes(const PageBuffer& page, const std::array<std::uint8_t, 4>& owner, std::size_t size) {
    if (page[0] != layout::kPageData) return false;
    if (!std::equal(owner.begin(), owner.end(), page.begin() + layout::kDataOwner)) return false;
    const ByteReader in(page);
    std::uint16_t count = 0;
    std::uint16_t free = 0;
    in.u16At(layout::kDataRowCount, count);
    in.u16At(layout::kDataFreeSpace, free);
    if (count >= layout::kMaxRowsPerPage) return false;
    if (free < size + layout::kRowSlotSize) return false;
    // mdb-reader takes the end of a long-value row from the slot before it without removing
    // the flag bits, so a live row right after a deleted one reads wrong there: such a page
    // takes no more rows until all of its rows are freed.
    if (count > 0 && std::equal(owner.begin(), owner.end(), layout::kLongValueOwner.begin())) {
        std::uint16_t last = 0;
        in.u16At(layout::kDataRowSlots + layout::kRowSlotSize * (count - 1), last);
        if ((last & layout::kRowSlotDeleted) == layout::kRowSlotDeleted) return false;
    }
    std::size_t lowest = layout::kPageSize;
    for (std::uint16_t i = 0; i < count; ++i) {
        std::uint16_t raw = 0;
        in.u16At(layout::kDataRowSlots + layout::kRowSlotSize * i, raw);
        // Rows lie downward in slot order, each ending where the one before begins, and a new
        // row's end is read from the last slot: a page whose slots say otherwise is damaged,
        // and a row put there would not read back.
        const std::size_t offset = raw & layout::kRowSlotOffsetMask;
        if (offset > lowest) return false;
        lowest = offset;
    }
    const std::size_t slotsEnd =
        layout::kDataRowSlots + layout::kRowSlotSize * (std::size_t{count} + 1);
    return lowest >= slotsEnd && size <= lowest - slotsEnd;
}

// True when `page` is a long-value page with rows, every one of them deleted: nothing reads
// it any more except snapshots taken before its values were replaced.
bool allRowsFreed(const PageBuffer& page) {
    if (page[0] != layout::kPageData) return false;
    const auto& owner = layout::kLongValueOwner;
    if (!std::equal(owner.begin(), owner.end(), page.begin() + layout::kDataOwner)) return false;
    const ByteReader in(page);
    std::uint16_t count = 0;
    in.u16At(layout::kDataRowCount, count);
    if (count == 0 || count > layout::kMaxRowsPerPage) return false;
    for (std::uint16_t i = 0; i < count; ++i) {
        std::uint16_t raw = 0;
        in.u16At(layout::kDataRowSlots + layout::kRowSlotSize * i, raw);
        if ((raw & layout::kRowSlotDeleted) != layout::kRowSlotDeleted) return false;
    }
    return true;
}

// Empties a long-value page whose rows were all freed and gives it the next stamp (never 0),
// so that every descriptor naming one of its old rows stops matching it. Returns the stamp.
std::uint32_t resetLongValuePage(PageBuffer& page) {
    std::uint32_t stamp = 0;
    ByteReader(page).u32At(layout::kDataChainStamp, stamp);
    stamp = stamp == UINT32_MAX ? 1 : stamp + 1;
    std::fill(page.begin() + layout::kDataChainStamp, page.end(), std::uint8_t{0});
    build::ByteWriter out(page);
    out.u16At(layout::kDataFreeSpace, static_cast<std::uint16_t>(layout::kDataInitialFreeSpace));
    out.u32At(layout::kDataChainStamp, stamp);
    out.u16At(layout::kDataRowCount, 0);
    return stamp;
}

// Appends a row to a page that pageTakes() accepted; returns its row number.
std::uint8_t appendRow(PageBuffer& page, std::span<const std::uint8_t> row, std::uint16_t flags) {
    const ByteReader in(page);
    std::uint16_t count = 0;
    in.u16At(layout::kDataRowCount, count);
    std::size_t lowest = layout::kPageSize;
    for (std::uint16_t i = 0; i < count; ++i) {
        std::uint16_t raw = 0;
        in.u16At(layout::kDataRowSlots + layout::kRowSlotSize * i, raw);
        lowest = std::min<std::size_t>(lowest, raw & layout::kRowSlotOffsetMask);
    }
    return build::appendDataRow(page, lowest, row, flags);
}

}  // namespace jet
