// The row writer's choice of page for a new row or long-value row, and putting the row there.
#include "write/row_writer.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>

#include "format/byte_reader.h"
#include "format/byte_writer.h"
#include "format/data_page.h"
#include "format/data_page_builder.h"
#include "format/fingerprint.h"
#include "format/layout.h"
#include "format/long_value_encoding.h"
#include "format/text_codec.h"
#include "read/long_value.h"
#include "read/row_codec.h"
#include "read/table_scan.h"
#include "read/usage_map.h"
#include "write/page_slots.h"
#include "write/usage_map_editor.h"

namespace jet {

// Finds a page of the table, or of one long-value column when `longValues` is set, that can take
// `size` more bytes. The choice is returned with the page's stamp. A page that pageTakes() accepts
// keeps its stamp. A reset long-value page has a new stamp that is never 0. A newly allocated page
// has stamp 0, which is what lets storeLongValue write a single plain row there.
Result<RowWriter::PageChoice> RowWriter::pageFor(std::size_t size,
                                                 const LongValueColumnMaps* longValues) {
    const bool forLongValues = longValues != nullptr;
    // Each kind of page has its own maps and owner stamp. Table rows use the table's maps and an
    // owner built from its TDEF page, and long values use the column's maps and the long-value
    // owner.
    const RowPointer freeMap = forLongValues ? longValues->freeSpace : m_table.freeSpace;
    const RowPointer ownedMap = forLongValues ? longValues->ownedPages : m_table.ownedPages;
    const std::array<std::uint8_t, 4> owner =
        forLongValues ? layout::kLongValueOwner
                      : build::DataPageBuilder::ownerTable(m_table.tdefPage);
    const std::string mapWhere = forLongValues ? longValueWhere(longValues->columnNumber) : where();

    Transaction& transaction = *m_transaction;
    auto freePages = readUsageMapPages(transaction, freeMap, mapWhere);
    JET_TRY(freePages);
    // Read lazily, at most once per call, and only when a page with every row freed is met.
    std::optional<std::vector<std::uint32_t>> owned;
    // As Jet does, the last page with free space is tried and one that cannot take the row
    // leaves the free-space map. Long values go on down the map, where pages whose rows were all
    // freed wait to be used again.
    for (auto it = freePages->rbegin(); it != freePages->rend(); ++it) {
        const std::uint32_t candidate = *it;
        PageBuffer buffer{};
        JET_TRY(transaction.readPage(candidate, buffer));
        std::uint32_t stamp = 0;
        ByteReader(buffer).u32At(layout::kDataChainStamp, stamp);
        if (pageTakes(buffer, owner, size)) return PageChoice{candidate, stamp};
        // A page that cannot take the row but whose rows are all deleted is reused, but only if
        // the column's owned map lists it. Resetting a page some other map claims would wipe its
        // rows.
        if (forLongValues && allRowsFreed(buffer)) {
            if (!owned) {
                auto pages = readUsageMapPages(transaction, ownedMap, mapWhere);
                JET_TRY(pages);
                owned = std::move(*pages);
            }
            if (std::binary_search(owned->begin(), owned->end(), candidate)) {
                auto page = transaction.page(candidate);
                JET_TRY(page);
                return PageChoice{candidate, resetLongValuePage(**page)};
            }
        }
        // A page that cannot take this row leaves the free-space map even if smaller rows would
        // still fit.
        JET_TRY(
            setUsageMapBit(transaction, freeMap, candidate, false, MapSense::members, mapWhere));
        // For table rows only the last listed page is tried, so a call drops at most one page from
        // the map before allocating.
        if (!forLongValues) break;
    }
    // A new page is both owned and free, so the next call finds it as the last free page.
    auto pageNumber = allocatePage(transaction);
    JET_TRY(pageNumber);
    JET_TRY(setUsageMapBit(transaction, ownedMap, *pageNumber, true, MapSense::members, mapWhere));
    JET_TRY(setUsageMapBit(transaction, freeMap, *pageNumber, true, MapSense::members, mapWhere));
    auto page = transaction.page(*pageNumber);
    JET_TRY(page);
    build::initialiseDataPage(**page, owner);
    return PageChoice{*pageNumber, 0};
}

// The page must be one that pageTakes() accepted for this row's size, as pageFor() guarantees.
// appendRow() writes below the lowest existing row.
Result<RowPointer> RowWriter::appendTo(std::uint32_t pageNumber, std::span<const std::uint8_t> row,
                                       std::uint16_t slotFlags) {
    auto page = m_transaction->page(pageNumber);
    JET_TRY(page);
    const std::uint8_t rowIndex = appendRow(**page, row, slotFlags);
    return RowPointer{pageNumber, rowIndex};
}

// `slotFlags` go onto the new slot. update() passes the hidden flag for a moved record's bytes.
Result<RowPointer> RowWriter::placeRow(std::span<const std::uint8_t> row, std::uint16_t slotFlags,
                                       const LongValueColumnMaps* longValues) {
    auto choice = pageFor(row.size(), longValues);
    JET_TRY(choice);
    return appendTo(choice->page, row, slotFlags);
}

}  // namespace jet
