/*
 * Turns a usage-map row into the list of pages it marks. readPointedRow fetches the row a
 * RowPointer names. readUsageMapPages checks the row's fault class before decoding it. An inline
 * map then lists its pages across the whole file in one call. For a reference map, each bitmap
 * page the row names is read into the same buffer, loaded into the map and its pages appended slot
 * by slot. Every failure is a corrupt status whose message ends with `where`.
 */
#include "read/usage_map.h"

#include "format/layout.h"

namespace jet {

namespace {

// Reads the page named by `pointer` into `buffer` and returns the row's bytes. The page must be
// a data page; `rowIndex` must be a slot of it.
Result<std::span<const std::uint8_t>> readPointedRow(const PageSource& source, RowPointer pointer,
                                                     PageBuffer& buffer, const std::string& where) {
    // Page 0 is refused along with pages at or past the end, before any read, so the message can
    // give the file's page count.
    if (pointer.pageNumber == 0 || pointer.pageNumber >= source.pageCount())
        return corrupt("row pointer to page " + std::to_string(pointer.pageNumber) +
                       " outside the file (" + std::to_string(source.pageCount()) + " pages, " +
                       where + ")");
    JET_TRY(source.readPage(pointer.pageNumber, buffer));
    auto page = DataPage::open(buffer, pointer.pageNumber, where);
    JET_TRY(page);
    return page->row(pointer.rowIndex, where);
}

}  // namespace

Result<std::vector<std::uint32_t>> readUsageMapPages(const PageSource& source, RowPointer pointer,
                                                     const std::string& where) {
    const std::string mapWhere = "usage map of " + where;
    PageBuffer buffer{};
    auto row = readPointedRow(source, pointer, buffer, mapWhere);
    JET_TRY(row);
    // The row is classified before decode is called, so decode only sees a row with no fault; each
    // fault gets its own message, the unknown-kind one showing the row's first byte.
    switch (UsageMap::check(*row)) {
        case UsageMap::RowFault::none:
            break;
        case UsageMap::RowFault::empty:
            return corrupt("empty usage map row (" + mapWhere + ")");
        case UsageMap::RowFault::shortInline:
            return corrupt("inline usage map row of " + std::to_string(row->size()) +
                           " bytes is too short (page " + std::to_string(pointer.pageNumber) +
                           ", " + mapWhere + ")");
        case UsageMap::RowFault::unknownKind:
            return corrupt("usage map row of unknown kind " + hexOffset((*row)[0]) + " (page " +
                           std::to_string(pointer.pageNumber) + ", " + mapWhere + ")");
    }
    UsageMap map = UsageMap::decode(*row);
    std::vector<std::uint32_t> pages;
    if (map.kind() == UsageMap::Kind::inlineMap) {
        JET_TRY(map.appendPages(0, source.pageCount(), pages, mapWhere));
        return pages;
    }
    // The row's bytes live in `buffer`, which this loop overwrites with bitmap pages; the row span
    // is not used again once decode has run.
    for (std::size_t slot = 0; slot < map.slotCount(); ++slot) {
        const std::uint32_t page = map.bitmapPageNumber(slot);
        // A zero slot names no bitmap page and adds nothing.
        if (page == 0) continue;
        if (page >= source.pageCount())
            return corrupt("reference usage map points at page " + std::to_string(page) +
                           " past the end (" + std::to_string(source.pageCount()) + " pages, " +
                           mapWhere + ")");
        JET_TRY(source.readPage(page, buffer));
        if (!UsageMap::isBitmapPage(buffer))
            return corrupt("reference usage map points at page " + std::to_string(page) +
                           ", which is not a usage bitmap page (" + mapWhere + ")");
        map.loadBitmapPage(slot, buffer);
        // Listed as it is read, so that the first fault met is the one reported.
        JET_TRY(map.appendPages(slot, source.pageCount(), pages, mapWhere));
    }
    return pages;
}

}  // namespace jet
