/*
 * Edits usage maps inside a Transaction. setUsageMapBit checks the map row, then hands a reference
 * map to setReferenceBit and an inline one to setInlineBit, which sets the bit in place, slides or
 * grows the row, or converts the map to a reference map. New pages come from allocatePage, which
 * appends a page and then marks it used in the global free-page map by calling setUsageMapBit
 * again, so editing one map can re-lay page 1 or the edited map's own page. For that reason, row
 * spans are fetched again after any allocation. The global map's own bitmap pages are appended
 * directly, without asking that map, and replaceRowBytes re-lays a data page whenever a row
 * changes size.
 */
#include "write/usage_map_editor.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "format/byte_reader.h"
#include "format/byte_writer.h"
#include "format/layout.h"
#include "format/usage_map.h"
#include "read/usage_map.h"

namespace jet {

namespace {

// Every damage report names the map row's page and slot and the owner, so a corrupt status points
// at one exact row.
Status mapError(const std::string& what, RowPointer mapRow, const std::string& where) {
    return corrupt(what + " (usage map at page " + std::to_string(mapRow.pageNumber) + " row " +
                   std::to_string(mapRow.rowIndex) + ", " + where + ")");
}

// The map row's bytes, inside the transaction's copy of its page.
Result<std::span<std::uint8_t>> mapRowBytes(Transaction& transaction, RowPointer mapRow,
                                            const std::string& where) {
    // Page 0 and pages at or past the page count are refused as a map row's page, and reported as
    // a damaged map rather than as a read error.
    if (mapRow.pageNumber == 0 || mapRow.pageNumber >= transaction.pageCount())
        return mapError("map row on a page outside the file", mapRow, where);
    // The span returned below points into the buffer that page() hands back, so writing through it
    // edits the transaction's page.
    auto page = transaction.page(mapRow.pageNumber);
    JET_TRY(page);
    auto view = DataPage::open(**page, mapRow.pageNumber, "usage map of " + where);
    JET_TRY(view);
    auto row = view->row(mapRow.rowIndex, "usage map of " + where);
    JET_TRY(row);
    // The row view is read-only, but its offset inside the same buffer gives a writable span of
    // the same length.
    const std::size_t offset = static_cast<std::size_t>(row->data() - (*page)->data());
    return std::span<std::uint8_t>((*page)->data() + offset, row->size());
}

// Turns an inline map row of at least 69 bytes into a reference map holding `members`
// (ascending), its bitmap pages allocated at the end of the file.
Status convertToReference(Transaction& transaction, RowPointer mapRow,
                          const std::vector<std::uint32_t>& members, const std::string& where) {
    // Every member is checked before any page is allocated, so an unreachable page refuses the
    // change before the file grows.
    for (const std::uint32_t page : members)
        if (!UsageMap::reaches(page))
            return {StatusCode::unsupported, "page " + std::to_string(page) +
                                                 " is beyond the reach of a usage map (" + where +
                                                 ")"};
    UsageMap map = UsageMap::referenceOf(members);
    // Only slots whose window holds a member get a bitmap page; each comes from allocatePage,
    // which also marks it used in the global map.
    for (std::size_t slot = 0; slot < map.slotCount(); ++slot) {
        if (!map.hasWindow(slot)) continue;
        auto number = allocatePage(transaction);
        JET_TRY(number);
        map.setBitmapPageNumber(slot, *number);
        auto buffer = transaction.page(*number);
        JET_TRY(buffer);
        **buffer = map.bitmapPage(slot);
    }
    // Fetched after the allocations: they may have re-laid page 1 or this map's page.
    auto row = mapRowBytes(transaction, mapRow, where);
    JET_TRY(row);
    const std::vector<std::uint8_t> bytes = map.row();
    // The reference row is written in place over the old inline row, so it must not be longer; the
    // leftover tail is zeroed.
    if (bytes.size() > row->size()) return mapError("reference map row too short", mapRow, where);
    std::fill(std::copy(bytes.begin(), bytes.end(), row->begin()), row->end(), std::uint8_t{0});
    return {};
}

// The global map has outgrown page 1: it becomes a reference map, its bitmap pages appended
// here (these pages are marked used in it, and the global map is not asked for them: it is the
// map being built).
Status convertGlobalToReference(Transaction& transaction, RowPointer mapRow, const UsageMap& before,
                                const std::string& where) {
    const std::optional<std::size_t> slots =
        UsageMap::freePagesReferenceSlots(transaction.pageCount());
    if (!slots)
        return {StatusCode::unsupported, "the free-page map cannot cover " +
                                             std::to_string(transaction.pageCount()) + " pages (" +
                                             where + ")"};
    const std::size_t count = *slots;
    std::vector<std::uint32_t> numbers;
    for (std::size_t i = 0; i < count; ++i) {
        auto number = transaction.appendPage();
        JET_TRY(number);
        numbers.push_back(*number);
    }
    // The map is built from the old map's bits and the page count after the appends, so the new
    // bitmap pages fall inside it.
    const UsageMap map = UsageMap::freePagesReference(transaction.pageCount(), numbers, &before);
    for (std::size_t slot = 0; slot < count; ++slot) {
        auto buffer = transaction.page(numbers[slot]);
        JET_TRY(buffer);
        **buffer = map.bitmapPage(slot);
    }
    auto page = transaction.page(mapRow.pageNumber);
    JET_TRY(page);
    // The reference row may differ in size from the inline row, so the page's rows are re-laid
    // rather than overwritten in place.
    auto replaced = replaceRowBytes(**page, mapRow.pageNumber, mapRow.rowIndex, map.row(),
                                    "usage map of " + where);
    JET_TRY(replaced);
    if (!*replaced) return mapError("no room for the reference map row", mapRow, where);
    return {};
}

// `row` is the live span of the map row and `map` is its decoded form; a change of row size goes
// through replaceRowBytes or a conversion, not through `row`.
Status setInlineBit(Transaction& transaction, RowPointer mapRow, std::span<std::uint8_t> row,
                    const UsageMap& map, std::uint32_t pageNumber, bool bit, MapSense sense,
                    const std::string& where) {
    // Inside the window the bitmap keeps its size, so the re-encoded row fits the old span
    // exactly.
    if (map.covers(pageNumber)) {
        UsageMap changed = map;
        changed.set(pageNumber, bit);
        const std::vector<std::uint8_t> bytes = changed.row();
        std::copy(bytes.begin(), bytes.end(), row.begin());
        return {};
    }
    // Outside the map's window a page is not a member: nothing to clear.
    if (sense == MapSense::members && !bit) return {};
    if (sense == MapSense::freePages && pageNumber < map.start())
        return mapError("the free-page map starts after page " + std::to_string(pageNumber), mapRow,
                        where);

    std::vector<std::uint32_t> members;
    // inlineReaching returns the map moved or widened to cover the page, with the bit set, and
    // fills `members` for a possible conversion to a reference map.
    const UsageMap grown =
        map.inlineReaching(pageNumber, bit, sense, transaction.pageCount(), members);
    const std::vector<std::uint8_t> newRow = grown.row();
    // An unchanged bitmap size means the window only slid, so the row keeps its length and is
    // rewritten in place.
    if (grown.inlineBitmapSize() == map.inlineBitmapSize()) {
        std::copy(newRow.begin(), newRow.end(), row.begin());
        return {};
    }
    // A grown row past the inline limit, or one its page has no room for (replaceRowBytes returns
    // false and leaves the page unchanged), falls through to conversion.
    if (grown.inlineBitmapSize() <= layout::kUsageMapMaxInlineBitmap) {
        auto page = transaction.page(mapRow.pageNumber);
        JET_TRY(page);
        auto replaced = replaceRowBytes(**page, mapRow.pageNumber, mapRow.rowIndex, newRow,
                                        "usage map of " + where);
        JET_TRY(replaced);
        if (*replaced) return {};
    }
    // A member map becomes a reference map only in place, so its current row must already be long
    // enough to hold a reference row.
    if (sense == MapSense::members && UsageMap::holdsReferenceRow(row.size()))
        return convertToReference(transaction, mapRow, members, where);
    if (sense == MapSense::freePages) {
        JET_TRY(convertGlobalToReference(transaction, mapRow, map, where));
        // After the conversion the global map is a reference map, so the repeated call goes
        // through setReferenceBit.
        return setUsageMapBit(transaction, mapRow, pageNumber, bit, sense, where);
    }
    return {StatusCode::unsupported, "the usage map of " + where + " cannot grow to reach page " +
                                         std::to_string(pageNumber) + " (its row is too short)"};
}

Status setReferenceBit(Transaction& transaction, RowPointer mapRow, std::uint32_t pageNumber,
                       bool bit, MapSense sense, const std::string& where) {
    // Each slot covers a fixed range of pages through one bitmap page; a slot past the map's slot
    // count cannot be reached.
    const std::size_t slot = UsageMap::slotOf(pageNumber);
    auto row = mapRowBytes(transaction, mapRow, where);
    JET_TRY(row);
    UsageMap map = UsageMap::decode(*row);
    if (slot >= map.slotCount())
        return {StatusCode::unsupported, "page " + std::to_string(pageNumber) +
                                             " is beyond the reach of the usage map of " + where};
    std::uint32_t bitmapPage = map.bitmapPageNumber(slot);
    // A bitmap page number of 0 means the slot has no bitmap page yet.
    if (bitmapPage == 0) {
        if (sense == MapSense::members && !bit) return {};
        // The free-page map's own bitmap pages are appended without asking it (it is the map
        // being extended): the pages of the new range below the end of the file are used, the
        // rest free. The new page is marked used below, in whichever range it falls.
        auto number =
            sense == MapSense::freePages ? transaction.appendPage() : allocatePage(transaction);
        JET_TRY(number);
        bitmapPage = *number;
        // The page count passed here already includes the page just appended, so that page falls
        // below the end of the file.
        map.addBitmapPage(slot, bitmapPage, sense, transaction.pageCount());
        auto buffer = transaction.page(bitmapPage);
        JET_TRY(buffer);
        **buffer = map.bitmapPage(slot);
        // Fetched after the allocation: it may have re-laid this map's page.
        auto again = mapRowBytes(transaction, mapRow, where);
        JET_TRY(again);
        const std::vector<std::uint8_t> bytes = map.row();
        std::copy(bytes.begin(), bytes.end(), again->begin());
        // In the free-page sense, a new bitmap page outside this slot's range is marked used
        // through the slot that covers it, which can itself append another bitmap page.
        if (sense == MapSense::freePages && UsageMap::slotOf(bitmapPage) != slot)
            JET_TRY(setReferenceBit(transaction, mapRow, bitmapPage, false, sense, where));
    }
    // Both checks also apply to slots that already had a page, since a damaged row may name any
    // page.
    if (bitmapPage >= transaction.pageCount())
        return mapError("reference map names page " + std::to_string(bitmapPage) + " past the end",
                        mapRow, where);
    auto buffer = transaction.page(bitmapPage);
    JET_TRY(buffer);
    if (!UsageMap::isBitmapPage(**buffer))
        return mapError("reference map names page " + std::to_string(bitmapPage) +
                            ", which is not a bitmap page",
                        mapRow, where);
    UsageMap::setOnBitmapPage(**buffer, pageNumber, bit);
    return {};
}

}  // namespace

Status setUsageMapBit(Transaction& transaction, RowPointer mapRow, std::uint32_t pageNumber,
                      bool bit, MapSense sense, const std::string& where) {
    // Refused as invalidArgument, not corrupt, because the caller chose the page, and before any
    // map is read.
    if (pageNumber == 0 || pageNumber >= transaction.pageCount())
        return {StatusCode::invalidArgument, "page " + std::to_string(pageNumber) +
                                                 " is outside the file, so no usage map can list "
                                                 "it (" +
                                                 where + ")"};
    // The map is read whole first, with every check a reader makes (a start page or bits past
    // the end of the file, bitmap pages that are not bitmap pages): an edit trusts nothing a
    // read has not checked.
    if (sense == MapSense::members) JET_TRY(readUsageMapPages(transaction, mapRow, where));
    auto row = mapRowBytes(transaction, mapRow, where);
    JET_TRY(row);
    // Decoding is reached only by a row that passed these checks.
    switch (UsageMap::check(*row)) {
        case UsageMap::RowFault::none:
            break;
        case UsageMap::RowFault::empty:
            return mapError("empty map row", mapRow, where);
        case UsageMap::RowFault::shortInline:
            return mapError("inline map row of " + std::to_string(row->size()) + " bytes", mapRow,
                            where);
        case UsageMap::RowFault::unknownKind:
            return mapError("map row of unknown kind " + hexOffset((*row)[0]), mapRow, where);
    }
    const UsageMap map = UsageMap::decode(*row);
    if (map.kind() == UsageMap::Kind::reference)
        return setReferenceBit(transaction, mapRow, pageNumber, bit, sense, where);
    // The inline free-page map must start at page 0 so that every page below the end has a bit;
    // setInlineBit then only ever has to reach upward.
    if (sense == MapSense::freePages && map.start() != 0)
        return mapError(
            "the free-page map starts at page " + std::to_string(map.start()) + " instead of 0",
            mapRow, where);
    return setInlineBit(transaction, mapRow, *row, map, pageNumber, bit, sense, where);
}

// The page is appended first because setUsageMapBit refuses pages at or past the page count. With
// 40 pages, appendPage returns 40 and that page's bit is cleared, which in the free-page sense
// means used.
Result<std::uint32_t> allocatePage(Transaction& transaction) {
    auto number = transaction.appendPage();
    JET_TRY(number);
    JET_TRY(setUsageMapBit(transaction, RowPointer{layout::kGlobalUsageMapPage, 0}, *number, false,
                           MapSense::freePages, "the database (page 1)"));
    return number;
}

Result<bool> replaceRowBytes(PageBuffer& page, std::uint32_t pageNumber, std::uint16_t rowIndex,
                             std::span<const std::uint8_t> row, const std::string& where) {
    auto view = DataPage::open(page, pageNumber, where);
    JET_TRY(view);
    const std::uint16_t count = view->rowCount();
    std::vector<std::vector<std::uint8_t>> rows(count);
    std::vector<std::uint16_t> flags(count);
    std::size_t total = 0;
    const ByteReader in(page);
    // Every row is copied out before the page is rebuilt, so the replacement may be shorter or
    // longer than the old row.
    for (std::uint16_t i = 0; i < count; ++i) {
        std::uint16_t raw = 0;
        in.u16At(layout::kDataRowSlots + layout::kRowSlotSize * i, raw);
        // Only the flag bits of each slot are kept; the offset part is recomputed when the rows
        // are laid out again.
        flags[i] = raw & static_cast<std::uint16_t>(~layout::kRowSlotOffsetMask);
        if (i == rowIndex) {
            rows[i].assign(row.begin(), row.end());
        } else {
            auto bytes = view->row(i, where);
            JET_TRY(bytes);
            rows[i].assign(bytes->begin(), bytes->end());
        }
        total += rows[i].size();
    }
    const std::size_t slots = layout::kDataRowSlots + layout::kRowSlotSize * count;
    // When the rows do not fit, false returns before `page` is touched.
    if (total > layout::kPageSize - slots) return false;

    PageBuffer rebuilt{};
    // The header up to the slot table is kept; everything after it starts from zero.
    std::copy(page.begin(), page.begin() + layout::kDataRowSlots, rebuilt.begin());
    build::ByteWriter out(rebuilt);
    std::size_t end = layout::kPageSize;
    // Rows go down from the page's end in slot order: rows of 10, 20 and 30 bytes start at
    // kPageSize-10, kPageSize-30 and kPageSize-60.
    for (std::uint16_t i = 0; i < count; ++i) {
        end -= rows[i].size();
        out.bytesAt(end, rows[i]);
        out.u16At(layout::kDataRowSlots + layout::kRowSlotSize * i,
                  static_cast<std::uint16_t>(end | flags[i]));
    }
    // The free space is the gap between the end of the slot table and the lowest row.
    out.u16At(layout::kDataFreeSpace,
              static_cast<std::uint16_t>(layout::kPageSize - slots - total));
    page = rebuilt;
    return true;
}

}  // namespace jet
