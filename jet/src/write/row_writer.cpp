/*
 * Inserts, updates and deletes records of one table inside a Transaction. open() reads the table
 * definition, optionally checks every row, and works out the row shape that encoding needs. A
 * change runs in a fixed order: locate the stored row and compare its fingerprint with the
 * caller's version; encode the cells; store long values; lay out the row image; place or rewrite
 * it. The table's indexes are then kept in step and the TDEF row count and AutoNumber are updated.
 * Any failure returns before the later steps run.
 */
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
#include "write/table_indexes.h"
#include "write/usage_map_editor.h"

namespace jet {

namespace {

Guid randomGuid() {
    // Seeded once per process; each 64-bit draw fills eight bytes, lowest byte first.
    static std::mt19937_64 generator{std::random_device{}()};
    Guid guid;
    for (std::size_t i = 0; i < guid.bytes.size(); i += 8) {
        const std::uint64_t bits = generator();
        for (std::size_t k = 0; k < 8; ++k)
            guid.bytes[i + k] = static_cast<std::uint8_t>(bits >> (8 * k));
    }
    guid.bytes[7] = static_cast<std::uint8_t>((guid.bytes[7] & 0x0F) | 0x40);  // version 4
    guid.bytes[8] = static_cast<std::uint8_t>((guid.bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return guid;
}

// Moves the table's index entries for a row going from `before` to `after`.
Status keepIndexes(Transaction& transaction, const TableDefinition& table,
                   TableIndexes::Memory& memory,
                   const std::optional<TableIndexes::StoredRow>& before,
                   const std::optional<TableIndexes::StoredRow>& after) {
    // A table without indexes needs no index pages opened. `before` absent means an insert, and
    // `after` absent means a removal.
    if (table.indexes.empty()) return {};
    auto indexes = TableIndexes::open(transaction, table, &memory);
    JET_TRY(indexes);
    return indexes->change(before, after);
}

bool isAutoNumber(const ColumnDefinition& column) {
    // Only Long columns carry AutoNumbers here. Auto GUID columns are filled separately in
    // insert().
    return column.type == layout::kTypeLong && (column.flags & layout::kColumnFlagAutoNumber) != 0;
}

}  // namespace

RowWriter::RowWriter(Transaction& transaction, TableDefinition table)
    : m_transaction(&transaction), m_table(std::move(table)) {}

// `pagesChecked` lets a caller that already scanned this table's rows skip the full scan.
Result<RowWriter> RowWriter::open(Transaction& transaction, std::uint32_t tdefPage,
                                  std::u16string tableName, bool pagesChecked) {
    auto table = TableDefinition::read(transaction, tdefPage, std::move(tableName));
    JET_TRY(table);
    // Nothing goes into a table whose pages do not check out as a read checks them (its row
    // count, its moved rows): a write would build on the damage.
    if (!pagesChecked)
        JET_TRY(scanRows(transaction, *table,
                         [](RowLocation, std::span<const std::uint8_t>) { return Status(); }));
    RowWriter writer(transaction, std::move(*table));
    const TableDefinition& t = writer.m_table;
    // The shape starts from the counts the definition declares and grows to cover every column
    // actually listed. For example, maxColumns 3 with a column numbered 4 gives 5 columns.
    // Booleans add nothing to the fixed area, since their value is the cell's presence bit (see
    // update()).
    std::size_t columnCount = t.maxColumns;
    std::size_t variableCount = t.variableColumnCount;
    std::size_t fixedArea = 0;
    for (const ColumnDefinition& column : t.columns) {
        columnCount = std::max<std::size_t>(columnCount, std::size_t{column.number} + 1);
        if (!column.isFixed())
            variableCount =
                std::max<std::size_t>(variableCount, std::size_t{column.variableIndex} + 1);
        else if (column.type != layout::kTypeBoolean)
            fixedArea = std::max<std::size_t>(fixedArea,
                                              std::size_t{column.fixedOffset} + column.fixedSize());
    }
    // Rows this table's definition asks for could never fit a page.
    if (columnCount > layout::kMaxColumns + 1 || variableCount > layout::kMaxColumns + 1 ||
        fixedArea > layout::kMaxRowSize)
        return corrupt("table definition of " + quote(t.name) +
                       " describes rows that cannot fit a page (" + std::to_string(columnCount) +
                       " columns, " + std::to_string(variableCount) + " variable, fixed area " +
                       std::to_string(fixedArea) + " bytes; TDEF page " + std::to_string(tdefPage) +
                       ")");
    // Used by storeLongValues() and encodeRowImage() for every row this writer lays out.
    writer.m_shape = {columnCount, variableCount, fixedArea};
    return writer;
}

std::string RowWriter::where() const {
    return "table " + quote(m_table.name);
}

// Gives the bytes of the record named by `row` together with `holder`, the slot where those bytes
// really lie. Page 0, a page past the end, a non-data page, another table's page, a row index past
// the page's count and a hidden slot all give notFound.
Result<RowWriter::StoredRow> RowWriter::locate(RowLocation row) const {
    const std::string place = "page " + std::to_string(row.pageNumber) + " row " +
                              std::to_string(row.rowIndex) + ", " + where();
    const Status none{StatusCode::notFound, "there is no record at " + place};
    if (row.pageNumber == 0 || row.pageNumber >= m_transaction->pageCount()) return none;
    PageBuffer buffer{};
    JET_TRY(m_transaction->readPage(row.pageNumber, buffer));
    if (buffer[0] != layout::kPageData) return none;
    auto page = DataPage::open(buffer, row.pageNumber, where());
    JET_TRY(page);
    if (page->owner() != m_table.tdefPage || row.rowIndex >= page->rowCount()) return none;
    const RowSlot slot = page->slot(row.rowIndex);
    // A deleted slot gets conflict rather than notFound, because the location was valid when the
    // caller read it.
    if (slot.deleted)
        return Status(
            StatusCode::conflict,
            "the record was deleted by another program since it was read; nothing was changed (" +
                place + ")");
    // Hidden slots hold a moved record's bytes and are reached only through the record's own slot.
    if (slot.hidden) return none;
    auto bytes = page->row(row.rowIndex, where());
    JET_TRY(bytes);
    StoredRow stored;
    stored.holder = {row.pageNumber, row.rowIndex};
    // An unmoved record's holder is its own slot.
    if (!slot.moved) {
        stored.bytes.assign(bytes->begin(), bytes->end());
        return stored;
    }
    PageBuffer targetBuffer{};
    auto target = followMovedRow(*m_transaction, m_table, *page, buffer, targetBuffer, row.rowIndex,
                                 *bytes, where());
    JET_TRY(target);
    stored.holder = target->pointer;
    stored.moved = true;
    stored.bytes.assign(target->bytes.begin(), target->bytes.end());
    return stored;
}

Status RowWriter::checkVersion(const StoredRow& stored, RowLocation row,
                               std::uint64_t expected) const {
    // The version is the fingerprint of the stored bytes, padding included, so any change to those
    // bytes by another writer fails the check.
    if (fingerprint64(stored.bytes) == expected) return {};
    return {StatusCode::conflict,
            "the record was changed by another program since it was read; read it again and repeat "
            "the change (nothing was changed; page " +
                std::to_string(row.pageNumber) + " row " + std::to_string(row.rowIndex) + ", " +
                where() + ")"};
}

namespace {

// How many decimal digits the decimal's 96- or 128-bit magnitude has (0 for zero).
std::size_t decimalDigits(const Decimal& decimal) {
    // The four 32-bit words are taken most significant first (word 3 down to 0) into one 128-bit
    // value. For example, a magnitude of 12345 gives 5 digits, and zero gives 0 digits, so zero
    // fits any precision.
    unsigned __int128 magnitude = 0;
    for (std::size_t word = 4; word-- > 0;) magnitude = (magnitude << 32) | decimal.magnitude[word];
    std::size_t digits = 0;
    for (; magnitude != 0; magnitude /= 10) ++digits;
    return digits;
}

}  // namespace

Status RowWriter::encodeChange(std::size_t columnIndex, const Value& value,
                               build::EncodedCell& cell) const {
    const ColumnDefinition& column = m_table.columns[columnIndex];
    const auto fail = [&](const std::string& problem) -> Status {
        return {StatusCode::invalidArgument,
                where() + ", column " + quote(column.name) + ": " + problem};
    };
    if (column.type == layout::kTypeDecimal) {
        cell = {};
        if (isNull(value)) return {};
        const auto* decimal = std::get_if<Decimal>(&value);
        if (decimal == nullptr) return fail("expected a decimal value");
        // The scale must match exactly; no value is rescaled to fit the column.
        if (decimal->scale != column.scale)
            return fail("a decimal of scale " + std::to_string(decimal->scale) +
                        " for a column of scale " + std::to_string(column.scale));
        // The precision counts every digit, those after the point included; Jet keeps 28 at
        // most, whatever a column says.
        const std::size_t digits = decimalDigits(*decimal);
        // For example, a column of precision 30 is held to 28, and a 29-digit value fails with the
        // message naming Jet's limit rather than the column.
        const std::size_t precision =
            std::min<std::size_t>(column.precision, layout::kDecimalMaxPrecision);
        if (digits > precision)
            return fail(
                "a decimal of " + std::to_string(digits) + " digits does not fit " +
                (column.precision > layout::kDecimalMaxPrecision
                     ? "Jet's limit of " + std::to_string(precision) + " digits"
                     : "the column's precision of " + std::to_string(precision) + " digits"));
        cell.present = true;
        // Seventeen bytes: a sign byte (0x80 for negative), then the magnitude from word 3 down to
        // word 0, each word low byte first.
        cell.bytes.push_back(decimal->negative ? 0x80 : 0x00);
        for (std::size_t word = 4; word-- > 0;)
            for (std::size_t k = 0; k < 4; ++k)
                cell.bytes.push_back(
                    static_cast<std::uint8_t>(decimal->magnitude[word] >> (8 * k)));
        return {};
    }
    if (auto problem = build::encodeColumnValue(column, value, cell)) return fail(*problem);
    // Only present, fixed-width, non-Boolean values need their width filled.
    if (!column.isFixed() || !cell.present || column.type == layout::kTypeBoolean) return {};
    // Fixed-length text and binary fill their whole width: text plain and padded with
    // spaces, binary with zeros.
    const std::size_t width = column.fixedSize();
    if (column.type == layout::kTypeText) {
        // The text is padded with spaces to width/2 characters and encoded again. For example, a
        // width of 20 takes up to 10 characters, and 12 fail.
        std::u16string text = std::get<std::u16string>(value);
        if (text.size() * 2 > width) return fail("the text is longer than the column");
        text.resize(width / 2, u' ');
        cell.bytes = encodeText(text, false);
    }
    // Values of other fixed types are padded with zero bytes up to the column width.
    if (cell.bytes.size() > width) return fail("the value is longer than the column");
    cell.bytes.resize(width, 0);
    return {};
}

// Only the sign of `rowCountChange` matters: the count moves by one. The TDEF keeps the last
// AutoNumber handed out, which is the last one in `autoNumbers`.
Status RowWriter::adjustTableDefinition(int rowCountChange,
                                        const std::vector<std::uint32_t>* autoNumbers) {
    auto page = m_transaction->page(m_table.tdefPage);
    JET_TRY(page);
    const ByteReader in(**page);
    build::ByteWriter out(**page);
    std::uint32_t rows = 0;
    in.u32At(layout::kTdefRowCount, rows);
    // A count already at zero is stale (Jet leaves such counts after a crash): keep it there.
    if (rowCountChange > 0) ++rows;
    if (rowCountChange < 0 && rows > 0) --rows;
    out.u32At(layout::kTdefRowCount, rows);
    if (autoNumbers != nullptr && !autoNumbers->empty())
        out.u32At(layout::kTdefAutoNumber, autoNumbers->back());
    return {};
}

// The row is placed before its index entries are added, because those entries need its row
// pointer. The TDEF is updated last.
Result<RowLocation> RowWriter::insert(const std::vector<Value>& values) {
    const std::size_t count = m_table.columns.size();
    if (values.size() != count)
        return Status(StatusCode::invalidArgument, where() + " has " + std::to_string(count) +
                                                       " columns; the new record has " +
                                                       std::to_string(values.size()) + " values");
    PageBuffer tdef{};
    JET_TRY(m_transaction->readPage(m_table.tdefPage, tdef));
    std::uint32_t lastAutoNumber = 0;
    std::uint32_t increment = 0;
    ByteReader(tdef).u32At(layout::kTdefAutoNumber, lastAutoNumber);
    ByteReader(tdef).u32At(layout::kTdefAutoNumberIncrement, increment);
    if (increment == 0) increment = 1;  // Jackcess-made files store a lone 1 byte, others 0

    std::vector<std::uint32_t> autoNumbers;
    std::vector<build::EncodedCell> cells(count);
    for (std::size_t i = 0; i < count; ++i) {
        const ColumnDefinition& column = m_table.columns[i];
        Value value = values[i];
        if (isAutoNumber(column)) {
            if (!isNull(value))
                return Status(
                    StatusCode::invalidArgument,
                    where() + ", column " + quote(column.name) +
                        ": an AutoNumber column is numbered by the database; give it Null");
            // For example, a last number of 41 with increment 1 gives 42, and a second AutoNumber
            // column in the same row gets 43.
            lastAutoNumber += increment;
            autoNumbers.push_back(lastAutoNumber);
            // The value is stored as its signed 32-bit reading, so numbers past 2147483647 come
            // out negative.
            value = std::int64_t{static_cast<std::int32_t>(lastAutoNumber)};
        } else if (column.type == layout::kTypeGuid &&
                   (column.flags & layout::kColumnFlagAutoGuid) != 0 && isNull(value)) {
            value = randomGuid();
        }
        JET_TRY(encodeChange(i, value, cells[i]));
    }
    auto size = storeLongValues(cells);
    JET_TRY(size);
    std::vector<std::uint8_t> image;
    // The image must be exactly the size storeLongValues() computed. Any other size means the
    // definition's layout does not agree with itself.
    if (!build::encodeRowImage(m_table.columns, cells, m_shape, image) || image.size() != *size)
        return corrupt("cannot lay out a record of " + where() + " from its table definition");
    // Flags 0 give a visible slot, and nullptr makes pageFor() use the table's own maps.
    auto placed = placeRow(image, 0, nullptr);
    JET_TRY(placed);
    JET_TRY(keepIndexes(*m_transaction, m_table, *m_indexMemory, std::nullopt,
                        TableIndexes::StoredRow{image, *placed}));
    JET_TRY(adjustTableDefinition(+1, &autoNumbers));
    return RowLocation{placed->pageNumber, placed->rowIndex};
}

Status RowWriter::update(RowLocation row, std::uint64_t expectedVersion,
                         const std::vector<std::pair<std::size_t, Value>>& changes) {
    // Every change is checked before anything is read or written. Index entries are rewritten only
    // when an indexed column is among the changes.
    bool keyChanges = false;
    for (const auto& [index, value] : changes) {
        if (index >= m_table.columns.size())
            return {StatusCode::invalidArgument,
                    "column " + std::to_string(index) + " does not exist (" + where() + " has " +
                        std::to_string(m_table.columns.size()) + " columns)"};
        const ColumnDefinition& column = m_table.columns[index];
        if (column.indexed) keyChanges = true;
        if (isAutoNumber(column))
            return {StatusCode::invalidArgument, where() + ", column " + quote(column.name) +
                                                     ": an AutoNumber column cannot be changed"};
    }
    auto stored = locate(row);
    JET_TRY(stored);
    JET_TRY(checkVersion(*stored, row, expectedVersion));

    const RowWhere rowWhere{&m_table.name, stored->holder.pageNumber, stored->holder.rowIndex};
    // Every current field is copied in as stored bytes. storeLongValues() skips cells still marked
    // asStored, so unchanged long values keep their descriptors.
    auto view = RowView::open(stored->bytes, m_table, rowWhere);
    JET_TRY(view);
    std::vector<build::EncodedCell> cells(m_table.columns.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        auto field = view->field(m_table.columns[i], rowWhere);
        JET_TRY(field);
        build::EncodedCell& cell = cells[i];
        cell.asStored = true;
        cell.present =
            m_table.columns[i].type == layout::kTypeBoolean ? field->boolValue : !field->null;
        if (cell.present) cell.bytes.assign(field->bytes.begin(), field->bytes.end());
    }
    // The long values this change replaces: their rows are freed once the new ones are stored
    // (so that the new values never take the rows of the values they replace).
    std::vector<std::pair<std::size_t, std::vector<std::uint8_t>>> replaced;
    // Captured before encodeChange() overwrites the cells. A long value that is being changed to
    // Null is freed too.
    for (const auto& [index, value] : changes)
        if (m_table.columns[index].isLongValue() && cells[index].present && cells[index].asStored)
            replaced.emplace_back(index, cells[index].bytes);
    for (const auto& [index, value] : changes) JET_TRY(encodeChange(index, value, cells[index]));
    auto size = storeLongValues(cells);
    JET_TRY(size);
    // Freed only after the new values are stored, so that the new rows cannot land on the old
    // ones.
    for (const auto& [index, field] : replaced)
        JET_TRY(freeLongValue(m_table.columns[index], field));

    std::vector<std::uint8_t> image;
    // The length of the bytes as they are now stored; for a moved record this is the length at its
    // hidden target.
    const std::size_t slotLength = stored->bytes.size();
    const RowPointer slot{row.pageNumber, row.rowIndex};
    if (*size <= slotLength) {
        // Fits where the bytes are now: rewrite them there, padded to the slot's length.
        if (!build::encodeRowImage(m_table.columns, cells, m_shape, image, slotLength) ||
            image.size() != slotLength)
            return corrupt("cannot lay out a record of " + where() + " from its table definition");
        // Index entries keep naming the record's own slot, not the holder.
        if (keyChanges)
            JET_TRY(keepIndexes(*m_transaction, m_table, *m_indexMemory,
                                TableIndexes::StoredRow{stored->bytes, slot},
                                TableIndexes::StoredRow{image, slot}));
        // Written at the holder, which for a moved record is its hidden target, so that the
        // record's own slot keeps pointing there.
        auto page = m_transaction->page(stored->holder.pageNumber);
        JET_TRY(page);
        auto holder = DataPage::open(**page, stored->holder.pageNumber, where());
        JET_TRY(holder);
        auto bytes = holder->row(stored->holder.rowIndex, where());
        JET_TRY(bytes);
        // The row's offset within the page, taken from the span that DataPage returns into the
        // same buffer.
        const std::size_t start = static_cast<std::size_t>(bytes->data() - (*page)->data());
        std::memcpy((*page)->data() + start, image.data(), image.size());
        return {};
    }

    // Too long for its slot: the bytes move to a hidden slot and the record's own slot (the one
    // indexes and result sets name) points at them. A record that had moved before points at
    // the newest place, and its earlier target is marked deleted: mdbtools and mdb-reader read
    // hidden slots as rows of their own, so a stale one left hidden would show up there twice.
    if (!build::encodeRowImage(m_table.columns, cells, m_shape, image) || image.size() != *size)
        return corrupt("cannot lay out a record of " + where() + " from its table definition");
    // The slot stays the record's identity, so index entries keep naming `slot` even though the
    // bytes move.
    if (keyChanges)
        JET_TRY(keepIndexes(*m_transaction, m_table, *m_indexMemory,
                            TableIndexes::StoredRow{stored->bytes, slot},
                            TableIndexes::StoredRow{image, slot}));
    auto target = placeRow(image, layout::kRowSlotHidden, nullptr);
    JET_TRY(target);
    if (stored->moved) JET_TRY(markDeleted(stored->holder));
    auto page = m_transaction->page(row.pageNumber);
    JET_TRY(page);
    auto original = DataPage::open(**page, row.pageNumber, where());
    JET_TRY(original);
    auto bytes = original->row(row.rowIndex, where());
    JET_TRY(bytes);
    // The record's own slot must be long enough to hold a raw row pointer.
    if (bytes->size() < layout::kRowPointerSize)
        return {StatusCode::unsupported,
                "the record at page " + std::to_string(row.pageNumber) + " row " +
                    std::to_string(row.rowIndex) + " of " + where() +
                    " is too short to point at its new place (nothing was changed)"};
    const std::size_t start = static_cast<std::size_t>(bytes->data() - (*page)->data());
    build::ByteWriter out(**page);
    // The old bytes are zeroed and replaced by the raw pointer. For example, target page 300 row 2
    // is written as 300 << 8 | 2 = 76802.
    std::memset((*page)->data() + start, 0, bytes->size());
    out.u32At(start, rawPointer(*target));
    const std::size_t slotOffset = layout::kDataRowSlots + layout::kRowSlotSize * row.rowIndex;
    std::uint16_t raw = 0;
    ByteReader(**page).u16At(slotOffset, raw);
    // Only the offset bits are kept. Any earlier flags on the slot are dropped and the moved flag
    // is set.
    raw = static_cast<std::uint16_t>((raw & layout::kRowSlotOffsetMask) | layout::kRowSlotMoved);
    out.u16At(slotOffset, raw);
    return {};
}

// Index entries go first, then the record's own slot and any hidden target are marked deleted,
// then its long values are freed, then the row count drops. The long values are read from the
// bytes located earlier, which are still held in memory.
Status RowWriter::remove(RowLocation row, std::uint64_t expectedVersion) {
    auto stored = locate(row);
    JET_TRY(stored);
    JET_TRY(checkVersion(*stored, row, expectedVersion));
    JET_TRY(keepIndexes(*m_transaction, m_table, *m_indexMemory,
                        TableIndexes::StoredRow{stored->bytes, {row.pageNumber, row.rowIndex}},
                        std::nullopt));
    // The record's own slot, and the hidden bytes of a moved record, which other readers would
    // otherwise still list.
    JET_TRY(markDeleted({row.pageNumber, row.rowIndex}));
    if (stored->moved) JET_TRY(markDeleted(stored->holder));
    const RowWhere rowWhere{&m_table.name, stored->holder.pageNumber, stored->holder.rowIndex};
    auto view = RowView::open(stored->bytes, m_table, rowWhere);
    JET_TRY(view);
    for (const ColumnDefinition& column : m_table.columns) {
        if (!column.isLongValue()) continue;
        auto field = view->field(column, rowWhere);
        JET_TRY(field);
        // Null long values have no rows to free. freeLongValue() itself leaves alone any value
        // whose rows are not all on the column's own pages.
        if (!field->null) JET_TRY(freeLongValue(column, field->bytes));
    }
    return adjustTableDefinition(-1, nullptr);
}

// Only the deleted bit is added; the slot's offset and other flags and the row bytes stay as they
// are.
Status RowWriter::markDeleted(RowPointer slot) {
    auto page = m_transaction->page(slot.pageNumber);
    JET_TRY(page);
    const std::size_t slotOffset = layout::kDataRowSlots + layout::kRowSlotSize * slot.rowIndex;
    std::uint16_t raw = 0;
    ByteReader(**page).u16At(slotOffset, raw);
    build::ByteWriter(**page).u16At(slotOffset,
                                    static_cast<std::uint16_t>(raw | layout::kRowSlotDeleted));
    return {};
}

}  // namespace jet
