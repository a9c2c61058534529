// The row writer's long values: where a memo or OLE value's rows go, and freeing them when the
// row no longer names them.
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

const LongValueColumnMaps* RowWriter::longValueMaps(std::uint16_t columnNumber) const {
    for (const LongValueColumnMaps& entry : m_table.longValueColumns)
        if (entry.columnNumber == columnNumber) return &entry;
    return nullptr;
}

std::string RowWriter::longValueWhere(std::uint16_t columnNumber) const {
    for (const ColumnDefinition& column : m_table.columns)
        if (column.number == columnNumber)
            return "long values of column " + quote(column.name) + ", " + where();
    return where();
}

// A value's first row goes where its stamp can be told: as one plain row on a page that never
// was reset (stamp 0, the descriptor's 0 matching it, as Access writes such values), else as a
// chain, whose descriptor carries the first page's stamp. Longer values are chains anyway.
Result<build::LongValueDescriptor> RowWriter::storeLongValue(
    const ColumnDefinition& column, std::span<const std::uint8_t> payload) {
    const LongValueColumnMaps* maps = longValueMaps(column.number);
    if (maps == nullptr)
        return corrupt("column " + quote(column.name) + " of " + where() +
                       " has no long-value pages listed in the table definition");
    if (payload.size() <= layout::kLongValueMaxSingleRow) {
        auto choice = pageFor(payload.size() + layout::kLongValueChunkPointer, maps);
        JET_TRY(choice);
        if (choice->stamp == 0) {
            auto pointer = appendTo(choice->page, payload, 0);
            JET_TRY(pointer);
            return build::singleRowDescriptor(payload.size(), rawPointer(*pointer));
        }
        auto pointer = appendTo(choice->page, build::chainRow(0, payload), 0);
        JET_TRY(pointer);
        return build::chainDescriptor(payload.size(), rawPointer(*pointer), choice->stamp);
    }
    std::uint32_t firstStamp = 0;
    auto descriptor = build::storeLongValueRows(
        payload, [&](std::span<const std::uint8_t> row) -> Result<std::uint32_t> {
            auto choice = pageFor(row.size(), maps);
            JET_TRY(choice);
            auto pointer = appendTo(choice->page, row, 0);
            JET_TRY(pointer);
            firstStamp = choice->stamp;  // the last row placed is the chain's first
            return rawPointer(*pointer);
        });
    JET_TRY(descriptor);
    build::ByteWriter(*descriptor).u32At(layout::kLongValueStamp, firstStamp);
    return descriptor;
}

Status RowWriter::freeLongValue(const ColumnDefinition& column,
                                std::span<const std::uint8_t> field) {
    const LongValueColumnMaps* maps = longValueMaps(column.number);
    if (maps == nullptr || field.empty()) return {};
    const std::string mapWhere = longValueWhere(column.number);
    // A damaged value (or owned map), or one whose rows are not all on this column's pages,
    // stays where it is: freeing rows another value may still use would lose that value. A
    // failed read fails the write, which then changes nothing.
    auto rows = longValueRows(*m_transaction, field, mapWhere);
    if (!rows.ok() && rows.status().code() != StatusCode::corrupt) return rows.status();
    if (!rows.ok() || rows->empty()) return {};
    auto owned = readUsageMapPages(*m_transaction, maps->ownedPages, mapWhere);
    if (!owned.ok() && owned.status().code() != StatusCode::corrupt) return owned.status();
    if (!owned.ok()) return {};
    std::vector<std::uint32_t> pages;
    for (const std::uint32_t raw : *rows) {
        const std::uint32_t page = raw >> 8;
        if (!std::binary_search(owned->begin(), owned->end(), page)) return {};
        pages.push_back(page);
    }
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    // Flags go only where every later slot of the page is deleted too (see pageTakes): a value
    // with a row before another value's live row stays as it is, as every value did before.
    std::vector<std::uint32_t> own(rows->begin(), rows->end());
    std::sort(own.begin(), own.end());
    for (const std::uint32_t page : pages) {
        PageBuffer buffer{};
        JET_TRY(m_transaction->readPage(page, buffer));
        const ByteReader in(buffer);
        std::uint16_t count = 0;
        in.u16At(layout::kDataRowCount, count);
        const auto first = std::lower_bound(own.begin(), own.end(), page << 8);
        if (first == own.end() || (*first >> 8) != page) continue;
        for (std::uint32_t j = (*first & 0xFF) + 1; j < count && j < layout::kMaxRowsPerPage; ++j) {
            std::uint16_t raw = 0;
            in.u16At(layout::kDataRowSlots + layout::kRowSlotSize * j, raw);
            const bool deleted = (raw & layout::kRowSlotDeleted) == layout::kRowSlotDeleted;
            if (!deleted && !std::binary_search(own.begin(), own.end(), (page << 8) | j)) return {};
        }
    }
    for (const std::uint32_t raw : *rows) JET_TRY(markDeleted(RowPointer::fromRaw(raw)));
    for (const std::uint32_t page : pages) {
        PageBuffer buffer{};
        JET_TRY(m_transaction->readPage(page, buffer));
        if (allRowsFreed(buffer))
            JET_TRY(setUsageMapBit(*m_transaction, maps->freeSpace, page, true, MapSense::members,
                                   mapWhere));
    }
    return {};
}

Result<std::size_t> RowWriter::storeLongValues(std::vector<build::EncodedCell>& cells) {
    const std::size_t size = build::placeLongValues(m_table.columns, cells, m_shape);
    if (size > layout::kMaxRowSize)
        return Status(StatusCode::invalidArgument, "the record needs " + std::to_string(size) +
                                                       " bytes; a Jet row holds at most " +
                                                       std::to_string(layout::kMaxRowSize) + " (" +
                                                       where() + ")");
    for (std::size_t i = 0; i < cells.size(); ++i) {
        build::EncodedCell& cell = cells[i];
        if (!m_table.columns[i].isLongValue() || !cell.present || cell.asStored) continue;
        if (cell.inlineLongValue) {
            cell.descriptor = build::inlineLongValueDescriptor(cell.bytes.size());
            continue;
        }
        auto descriptor = storeLongValue(m_table.columns[i], cell.bytes);
        JET_TRY(descriptor);
        cell.descriptor = *descriptor;
    }
    return size;
}

}  // namespace jet
