/*
 * Walks the data pages of one table and hands each live row to a visitor, then builds snapshots
 * from the rows collected. scanPages reads each listed page into one reused buffer, and
 * holdsTableRows decides whether the page is read, skipped or reported as damage. visitSlot then
 * skips deleted and hidden slots and resolves a moved row through followMovedRow, one hop only. A
 * whole scan also fills a ScanTally that checkTally compares with the definition at the end.
 * visitRowAt takes the same path for a single slot but keeps no tally, and treats a vanished
 * record as notFound rather than as damage.
 */
#include "read/table_scan.h"

#include <algorithm>

#include "format/data_page.h"
#include "format/layout.h"
#include "format/text_codec.h"
#include "read/long_value.h"
#include "read/result_set_data.h"
#include "read/row_codec.h"
#include "read/table_rows.h"
#include "read/usage_map.h"

namespace jet {

namespace {

std::string tableWhere(const TableDefinition& table) {
    return "table " + toUtf8(table.name);
}

}  // namespace

// Reads the first four bytes of the moved row as a raw RowPointer and checks, step by step, that
// it leads to a hidden, live, unmoved slot on a data page of this same table. The target's bytes
// come from pageBuffer when the target is on the same page, otherwise from targetBuffer, which
// this call overwrites.
Result<MovedRowTarget> followMovedRow(const PageSource& source, const TableDefinition& table,
                                      const DataPage& page, const PageBuffer& pageBuffer,
                                      PageBuffer& targetBuffer, std::uint16_t rowIndex,
                                      std::span<const std::uint8_t> pointerRow,
                                      const std::string& where) {
    const std::uint32_t pageNumber = page.pageNumber();
    std::uint32_t raw = 0;
    if (!ByteReader(pointerRow).u32At(0, raw))
        return corrupt("moved row of " + std::to_string(pointerRow.size()) +
                       " bytes has no pointer (page " + std::to_string(pageNumber) + ", row " +
                       std::to_string(rowIndex) + ", " + where + ")");
    const RowPointer target = RowPointer::fromRaw(raw);
    const std::string movedWhere = "moved row at page " + std::to_string(pageNumber) + " row " +
                                   std::to_string(rowIndex) + ", " + where;
    // Page 0 is never a data page, and a page number at or past pageCount would read outside the
    // file.
    if (target.pageNumber == 0 || target.pageNumber >= source.pageCount())
        return corrupt("moved row points at page " + std::to_string(target.pageNumber) +
                       " outside the file (" + std::to_string(source.pageCount()) + " pages, " +
                       movedWhere + ")");
    // A target on the pointer's own page reuses the page already read instead of reading it a
    // second time.
    const PageBuffer* targetPage = &pageBuffer;
    if (target.pageNumber != pageNumber) {
        JET_TRY(source.readPage(target.pageNumber, targetBuffer));
        targetPage = &targetBuffer;
    }
    auto holder = DataPage::open(*targetPage, target.pageNumber, movedWhere);
    JET_TRY(holder);
    // Owner is compared with the TDEF page number, so a pointer into another table's pages is
    // rejected even though that page is well formed.
    if (holder->owner() != table.tdefPage)
        return corrupt("moved row points at page " + std::to_string(target.pageNumber) +
                       ", which belongs to another table (" + movedWhere + ")");
    if (target.rowIndex >= holder->rowCount())
        return corrupt("moved row points at row " + std::to_string(target.rowIndex) + " of page " +
                       std::to_string(target.pageNumber) + ", which has " +
                       std::to_string(holder->rowCount()) + " rows (" + movedWhere + ")");
    const RowSlot targetSlot = holder->slot(target.rowIndex);
    // One hop only: a target that is deleted or itself moved is damage, not a chain. The bytes
    // of a moved row always sit in a slot flagged as such; a pointer to a record of its own
    // would show that record twice and let a write through the pointer change it.
    if (targetSlot.deleted || targetSlot.moved || !targetSlot.hidden)
        return corrupt(std::string("moved row points at a ") +
                       (targetSlot.deleted ? "deleted row"
                        : targetSlot.moved ? "moved row"
                                           : "record of its own, not at a moved row's bytes") +
                       " (page " + std::to_string(target.pageNumber) + " row " +
                       std::to_string(target.rowIndex) + ", " + movedWhere + ")");
    auto targetRow = holder->row(target.rowIndex, movedWhere);
    JET_TRY(targetRow);
    return MovedRowTarget{target, *targetRow};
}

namespace {

// What a whole scan saw of a table's structure, to be checked against its definition at the
// end: live rows found, the hidden slots (a moved row's bytes) and where moved rows lead.
// Moved rows are rare, so the sets stay small.
struct ScanTally {
    // Counts every visited live row once, including a moved row, which is counted at its pointer
    // slot and not at its target.
    std::uint64_t rows = 0;
    // Filled in page order as the scan meets hidden slots; only `reached` is sorted later.
    std::vector<std::uint32_t> hidden;   // page << 8 | row
    std::vector<std::uint32_t> reached;  // the same, for each moved row's target
};

// Packs a slot into one key, for example page 5 row 3 gives 5 << 8 | 3 = 1283; checkTally unpacks
// it with & 0xFF and >> 8.
std::uint32_t slotKey(std::uint32_t pageNumber, std::uint16_t rowIndex) {
    return (pageNumber << 8) | rowIndex;
}

// Visits the live row in slot `rowIndex` of `page` (read into `buffer`): deleted slots and
// hidden targets are skipped (`visited` false), a moved row is read at its target.
Status visitSlot(const PageSource& source, const TableDefinition& table, const DataPage& page,
                 const PageBuffer& buffer, PageBuffer& targetBuffer, std::uint16_t rowIndex,
                 const std::string& where, const RowVisitor& visit, bool& visited,
                 ScanTally* tally = nullptr) {
    // Reset first, so every early return below, including a deleted or hidden slot, reports that
    // no row was visited.
    visited = false;
    const RowSlot slot = page.slot(rowIndex);
    if (slot.deleted) return {};
    // A hidden slot holds a moved row's bytes and is reached only through its pointer; it is
    // recorded here so checkTally can prove that some pointer leads to it.
    if (slot.hidden) {
        if (tally != nullptr) tally->hidden.push_back(slotKey(page.pageNumber(), rowIndex));
        return {};
    }
    auto row = page.row(rowIndex, where);
    JET_TRY(row);
    // RowLocation stores the slot index in one byte.
    const RowLocation location{page.pageNumber(), static_cast<std::uint8_t>(rowIndex)};
    visited = true;
    if (tally != nullptr) ++tally->rows;
    // For a moved row the visitor still gets the pointer slot's location, but the bytes of the
    // target.
    if (!slot.moved) return visit(location, *row);
    auto target = followMovedRow(source, table, page, buffer, targetBuffer, rowIndex, *row, where);
    JET_TRY(target);
    if (tally != nullptr)
        tally->reached.push_back(slotKey(target->pointer.pageNumber, target->pointer.rowIndex));
    return visit(location, target->bytes);
}

// A whole scan must find the rows the definition counts, and every hidden slot must be the
// target of a moved row: otherwise pages, their map or a slot were damaged, and rows would
// silently go missing.
Status checkTally(ScanTally& tally, const TableDefinition& table, const std::string& where) {
    // Sorting `reached` lets each hidden key be found by binary search; an unmatched hidden slot
    // means a row would be lost without any error.
    std::sort(tally.reached.begin(), tally.reached.end());
    for (const std::uint32_t key : tally.hidden)
        if (!std::binary_search(tally.reached.begin(), tally.reached.end(), key))
            return corrupt("row " + std::to_string(key & 0xFF) + " of page " +
                           std::to_string(key >> 8) +
                           " is flagged as the bytes of a moved row, but no moved row leads to "
                           "it: its slot is damaged (" +
                           where + ")");
    // The stored row count must match exactly, so a whole scan fails rather than returning fewer
    // or more rows than the definition records.
    if (tally.rows != table.rowCount)
        return corrupt("the definition of " + where + " (page " + std::to_string(table.tdefPage) +
                       ") counts " + std::to_string(table.rowCount) + " rows, but its pages hold " +
                       std::to_string(tally.rows) +
                       ": its data pages or the map that lists them are damaged");
    return {};
}

}  // namespace

Result<bool> holdsTableRows(const PageSource& source, const TableDefinition& table,
                            std::uint32_t pageNumber, const PageBuffer& page,
                            const std::string& where) {
    // Wraps each reason with the page number and the table that listed the page, so every damage
    // message names both.
    const auto damaged = [&](const std::string& what) -> Status {
        return corrupt("page " + std::to_string(pageNumber) + ", listed as a page of " + where +
                       ", is damaged: " + what);
    };
    // Byte 1 of every page Jet writes is the marker; anything else is treated as damage, never
    // skipped.
    if (page[1] != layout::kPageMarker)
        return damaged("its header " + hexOffset(page[0]) + " " + hexOffset(page[1]) +
                       " is no page Jet writes");
    // Other known page kinds return false and are skipped; an unknown kind is damage.
    switch (page[0]) {
        case layout::kPageData:
            break;
        case layout::kPageTableDefinition:
        case layout::kPageIndexNode:
        case layout::kPageIndexLeaf:
        case layout::kPageUsageBitmap:
        case layout::kPageReleasedTableDefinition:
        case layout::kPageReleasedData:
            return false;
        default:
            return damaged("its type " + hexOffset(page[0]) + " is no page kind");
    }
    std::uint32_t owner = 0;
    ByteReader(page).u32At(layout::kDataOwner, owner);
    // A data page owned by this TDEF is the only case that returns true.
    if (owner == table.tdefPage) return true;
    // Long values, usage-map rows, the global map on page 1.
    if (std::equal(layout::kLongValueOwner.begin(), layout::kLongValueOwner.end(),
                   page.begin() + layout::kDataOwner) ||
        owner == layout::kUsageMapRowsOwner ||
        (pageNumber == layout::kGlobalUsageMapPage && owner == layout::kGlobalUsageMapPageOwner))
        return false;
    // A data page another table took over: its owner is a table definition.
    if (owner != 0 && owner < source.pageCount()) {
        // An owner that is itself a valid TDEF page (type, marker and magic) means another table
        // took the page over, so it is skipped rather than reported.
        PageBuffer ownerPage{};
        JET_TRY(source.readPage(owner, ownerPage));
        std::uint32_t magic = 0;
        ByteReader(ownerPage).u32At(layout::kTdefConstant, magic);
        if (ownerPage[0] == layout::kPageTableDefinition && ownerPage[1] == layout::kPageMarker &&
            magic == layout::kTdefMagic)
            return false;
    }
    // An owner of 0, one past the file, or one that is no TDEF leaves the page unexplained, so it
    // is reported as damage.
    return damaged("a data page of page " + std::to_string(owner) +
                   ", which holds no table definition");
}

// One buffer serves every page and one targetBuffer serves every moved row; the visitor is called
// for each row before the next page is read.
Status scanPages(const PageSource& source, const TableDefinition& table,
                 const std::vector<std::uint32_t>& pages, const RowVisitor& visit) {
    const std::string where = tableWhere(table);
    PageBuffer buffer{};
    PageBuffer targetBuffer{};
    ScanTally tally;
    for (const std::uint32_t pageNumber : pages) {
        JET_TRY(source.readPage(pageNumber, buffer));
        auto ours = holdsTableRows(source, table, pageNumber, buffer, where);
        JET_TRY(ours);
        // Pages that belong to other uses add neither rows nor hidden slots to the tally.
        if (!*ours) continue;
        auto page = DataPage::open(buffer, pageNumber, where);
        JET_TRY(page);
        for (std::uint16_t rowIndex = 0; rowIndex < page->rowCount(); ++rowIndex) {
            bool visited = false;
            JET_TRY(visitSlot(source, table, *page, buffer, targetBuffer, rowIndex, where, visit,
                              visited, &tally));
        }
    }
    // The tally is checked only after every page has been visited, so any error in the middle of
    // the scan ends it without this check.
    return checkTally(tally, table, where);
}

// Takes the page list from the table's owned-pages usage map and scans it in that order.
Status scanRows(const PageSource& source, const TableDefinition& table, const RowVisitor& visit) {
    auto pages = readUsageMapPages(source, table.ownedPages, tableWhere(table));
    JET_TRY(pages);
    return scanPages(source, table, *pages, visit);
}

// A single-record read used after writes: the record may be gone because its page was reused, its
// slot index is past the page's count, or the slot is deleted or hidden. Each of these returns
// notFound, while a damaged page still returns corrupt. No tally is kept, so the row count is not
// checked.
Status visitRowAt(const PageSource& source, const TableDefinition& table, RowLocation location,
                  const RowVisitor& visit) {
    const std::string where = tableWhere(table);
    const std::string place = "page " + std::to_string(location.pageNumber) + " row " +
                              std::to_string(location.rowIndex) + ", " + where;
    const Status gone(StatusCode::notFound, "the record at " + place + " no longer exists");
    if (location.pageNumber == 0 || location.pageNumber >= source.pageCount()) return gone;
    PageBuffer buffer{};
    PageBuffer targetBuffer{};
    JET_TRY(source.readPage(location.pageNumber, buffer));
    // A page given to another use no longer holds the record; a wiped one is damage.
    auto ours = holdsTableRows(source, table, location.pageNumber, buffer, where);
    JET_TRY(ours);
    if (!*ours) return gone;
    auto page = DataPage::open(buffer, location.pageNumber, where);
    JET_TRY(page);
    if (location.rowIndex >= page->rowCount()) return gone;
    bool visited = false;
    JET_TRY(visitSlot(source, table, *page, buffer, targetBuffer, location.rowIndex, where, visit,
                      visited));
    // visited stays false only when visitSlot found the slot deleted or hidden.
    return visited ? Status() : gone;
}

// Asks for every column in definition order, by index, with its stored name.
SnapshotRequest allColumns(const TableDefinition& table) {
    SnapshotRequest request;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        request.columns.push_back(i);
        request.names.push_back(table.columns[i].name);
    }
    return request;
}

// With a filter column, collects the indexes of rows whose value, decoded as text, passes
// request.filter. Without one, picks stays empty, the optional holding no vector. Rows are kept
// either way and handed to makeSnapshot together with the request's columns and names.
Result<ResultSet> takeSnapshot(std::shared_ptr<PageSource> source,
                               std::shared_ptr<const TableRows> rows,
                               const SnapshotRequest& request) {
    std::optional<std::vector<std::uint32_t>> picks;
    if (request.filterColumn) {
        const ColumnDefinition& column = rows->table.columns.at(*request.filterColumn);
        picks.emplace();
        std::u16string text;  // the filter column's value, reused across rows
        for (std::size_t i = 0; i < rows->size(); ++i) {
            auto field = rows->field(i, *request.filterColumn);
            JET_TRY(field);
            // Null values are never passed to the filter, so a null row is never picked.
            if (field->null) continue;
            text.clear();
            // A memo's field holds a descriptor, so its text is read from the file through
            // readLongValue; other column types decode their stored bytes directly.
            if (column.type == layout::kTypeMemo) {
                if (field->bytes.empty()) continue;  // a memo with no descriptor is null
                auto value =
                    readLongValue(*source, field->bytes,
                                  "column " + toUtf8(column.name) + ", " + rows->where(i).text());
                JET_TRY(value);
                decodeTextInto(*value, text);
            } else {
                decodeTextInto(field->bytes, text);
            }
            if (request.filter(text)) picks->push_back(static_cast<std::uint32_t>(i));
        }
    }
    return ResultSet(makeSnapshot(std::move(source), std::move(rows), request.columns,
                                  request.names, std::move(picks)));
}

// With request.only set, only the one record at that location is read (notFound if it is gone);
// otherwise the whole table is read.
Result<ResultSet> takeSnapshot(std::shared_ptr<PageSource> source, const TableDefinition& table,
                               const SnapshotRequest& request) {
    auto rows =
        request.only ? readRowAt(*source, table, *request.only) : readTableRows(*source, table);
    JET_TRY(rows);
    return takeSnapshot(std::move(source), std::move(*rows), request);
}

}  // namespace jet
