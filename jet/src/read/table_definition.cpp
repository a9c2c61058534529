/*
 * Builds a TableDefinition from a table's definition pages. read() follows the TDEF page chain
 * from the table's first page and joins the pages into one buffer, dropping each continuation
 * page's header. It passes that buffer to parse(), which walks the sections in a fixed order
 * (header, index statistics, column descriptors, column names, index descriptors, logical index
 * entries, long-value column list), because each section starts where the one before ends. parse
 * then sorts columns by number and refuses duplicate numbers, unknown types, memo or OLE columns
 * flagged fixed, and clashing variable places, and finally marks the columns that real indexes
 * use. findColumn looks a column up by name afterwards.
 */
#include "read/table_definition.h"

#include <algorithm>
#include <unordered_set>

#include "format/byte_reader.h"
#include "format/layout.h"
#include "format/names.h"
#include "format/text_codec.h"
#include "jet/value.h"

namespace jet {

namespace {

std::string describe(const std::u16string& name, std::uint32_t tdefPage) {
    return "table " + toUtf8(name) + ", TDEF page " + std::to_string(tdefPage);
}

// Used for every section that the joined definition bytes end before; `what` names the section.
Status runsPast(const char* what, const std::u16string& name, std::uint32_t tdefPage) {
    return corrupt(std::string("table definition ends inside its ") + what + " (" +
                   describe(name, tdefPage) + ")");
}

// Reads `count` records of `size` bytes from `in`, refusing counts the remaining bytes cannot
// hold before anything is allocated.
bool canHold(const ByteReader& in, std::uint64_t count, std::size_t size) {
    // Division instead of count * size, so a huge count cannot overflow. With 100 bytes left and
    // records of 25 bytes, counts up to 4 pass and 5 fails.
    return count <= in.remaining() / size;
}

// The storage types Jet files use: the ones the engine decodes, and 0x0D, 0x11 (Access keeps
// its own objects in a column of 0x11), 0x12 and 0x13, whose values come back as bytes.
bool knownColumnType(std::uint8_t type) {
    return type >= layout::kTypeBoolean && type <= 0x13 && type != 0x0E;
}

}  // namespace

Result<TableDefinition> TableDefinition::read(const PageSource& source, std::uint32_t tdefPage,
                                              std::u16string name) {
    std::vector<std::uint8_t> definition;
    std::unordered_set<std::uint32_t> visited;
    PageBuffer page{};
    std::uint32_t pageNumber = tdefPage;
    // A next pointer of 0 ends the chain; a tdefPage of 0 reads nothing, and parse then fails on
    // the empty header.
    while (pageNumber != 0) {
        // A chain that comes back to a page it has seen would never end.
        if (!visited.insert(pageNumber).second)
            return corrupt("table definition chain loops back to page " +
                           std::to_string(pageNumber) + " (" + describe(name, tdefPage) + ")");
        if (pageNumber >= source.pageCount())
            return corrupt(std::string(pageNumber == tdefPage
                                           ? "table definition page "
                                           : "table definition continues on page ") +
                           std::to_string(pageNumber) + (pageNumber == tdefPage ? " is" : "") +
                           " past the end (" + std::to_string(source.pageCount()) + " pages, " +
                           describe(name, tdefPage) + ")");
        JET_TRY(source.readPage(pageNumber, page));
        // The first byte of each page in the chain must be the table-definition type.
        if (page[0] != layout::kPageTableDefinition)
            return corrupt("page " + std::to_string(pageNumber) +
                           " is not a table definition page (type " + hexOffset(page[0]) + ", " +
                           describe(name, tdefPage) + ")");
        // The first page is kept whole, so the layout's header offsets apply to the joined buffer;
        // each later page adds only what follows kTdefPageHeaderSize.
        const std::size_t from = definition.empty() ? 0 : layout::kTdefPageHeaderSize;
        definition.insert(definition.end(), page.begin() + static_cast<std::ptrdiff_t>(from),
                          page.end());
        std::uint32_t next = 0;
        // The next page number comes from every page's own header, the first page's included.
        ByteReader(page).u32At(layout::kTdefNextPage, next);
        pageNumber = next;
    }
    return parse(definition, tdefPage, std::move(name));
}

Result<TableDefinition> TableDefinition::parse(std::span<const std::uint8_t> definition,
                                               std::uint32_t tdefPage, std::u16string name) {
    TableDefinition table;
    table.name = std::move(name);
    table.tdefPage = tdefPage;
    ByteReader in(definition);

    std::uint16_t columnCount = 0;
    std::uint32_t logicalIndexCount = 0;
    std::uint32_t realIndexCount = 0;
    std::uint32_t ownedPages = 0;
    std::uint32_t freeSpace = 0;
    // All header fields must lie inside the definition, and the body must start inside it, or the
    // whole definition is refused.
    if (!in.u32At(layout::kTdefRowCount, table.rowCount) ||
        !in.u8At(layout::kTdefTableType, table.tableType) ||
        !in.u16At(layout::kTdefMaxColumns, table.maxColumns) ||
        !in.u16At(layout::kTdefVariableColumns, table.variableColumnCount) ||
        !in.u16At(layout::kTdefColumnCount, columnCount) ||
        !in.u32At(layout::kTdefLogicalIndexCount, logicalIndexCount) ||
        !in.u32At(layout::kTdefRealIndexCount, realIndexCount) ||
        !in.u32At(layout::kTdefOwnedPagesMap, ownedPages) ||
        !in.u32At(layout::kTdefFreeSpaceMap, freeSpace) || !in.seek(layout::kTdefBody))
        return runsPast("header", table.name, tdefPage);
    table.ownedPages = RowPointer::fromRaw(ownedPages);
    table.freeSpace = RowPointer::fromRaw(freeSpace);

    // The skip size cannot overflow, because canHold has just bounded the count by the bytes left.
    if (!canHold(in, realIndexCount, layout::kRealIndexStatsSize) ||
        !in.skip(realIndexCount * layout::kRealIndexStatsSize))
        return runsPast("index statistics", table.name, tdefPage);

    if (!canHold(in, columnCount, layout::kColumnDescriptorSize))
        return runsPast("column descriptors", table.name, tdefPage);
    // Jet allows 255 columns; a larger count is damage, and every row read would pay for it.
    if (columnCount > layout::kMaxColumns)
        return corrupt("table definition lists " + std::to_string(columnCount) +
                       " columns, more than the " + std::to_string(layout::kMaxColumns) +
                       " Jet allows (" + describe(table.name, tdefPage) + ")");
    // The reads in this loop are not tested, because canHold confirmed room for all columnCount
    // descriptors.
    table.columns.resize(columnCount);
    for (ColumnDefinition& column : table.columns) {
        std::span<const std::uint8_t> raw;
        in.readBytes(layout::kColumnDescriptorSize, raw);
        const ByteReader d(raw);
        d.u8At(layout::kColumnType, column.type);
        d.u16At(layout::kColumnNumber, column.number);
        d.u16At(layout::kColumnVariableIndex, column.variableIndex);
        d.u8At(layout::kColumnPrecision, column.precision);
        d.u8At(layout::kColumnScale, column.scale);
        d.u8At(layout::kColumnFlags, column.flags);
        d.u8At(layout::kColumnExtendedFlags, column.extendedFlags);
        d.u16At(layout::kColumnFixedOffset, column.fixedOffset);
        d.u16At(layout::kColumnLength, column.length);
    }
    // Names follow all descriptors, each as a 16-bit length and that many bytes, matched to
    // columns in descriptor order, before the sort below.
    for (ColumnDefinition& column : table.columns) {
        std::uint16_t length = 0;
        std::span<const std::uint8_t> bytes;
        if (!in.readU16(length) || !in.readBytes(length, bytes))
            return runsPast("column names", table.name, tdefPage);
        column.name = decodeText(bytes);
    }

    if (!canHold(in, realIndexCount, layout::kRealIndexDescriptorSize))
        return runsPast("index descriptors", table.name, tdefPage);
    // As with columns, canHold has confirmed room for every index descriptor, so the reads below
    // are not tested.
    table.indexes.resize(realIndexCount);
    for (IndexDefinition& index : table.indexes) {
        std::span<const std::uint8_t> raw;
        in.readBytes(layout::kRealIndexDescriptorSize, raw);
        const ByteReader d(raw);
        // Each real index has kRealIndexColumnSlots column slots, 3 bytes apart; slots holding
        // kRealIndexUnusedColumn are skipped, so columnNumbers lists only used slots, in slot
        // order.
        for (std::size_t k = 0; k < layout::kRealIndexColumnSlots; ++k) {
            std::uint16_t number = 0;
            d.u16At(layout::kRealIndexColumns + 3 * k, number);
            if (number != layout::kRealIndexUnusedColumn) index.columnNumbers.push_back(number);
        }
        d.u8At(layout::kRealIndexFlags, index.flags);
    }

    // Logical index descriptors are skipped whole, then each of their names is skipped by its
    // length prefix.
    if (!canHold(in, logicalIndexCount, layout::kLogicalIndexDescriptorSize) ||
        !in.skip(logicalIndexCount * layout::kLogicalIndexDescriptorSize))
        return runsPast("logical index descriptors", table.name, tdefPage);
    for (std::uint32_t i = 0; i < logicalIndexCount; ++i) {
        std::uint16_t length = 0;
        if (!in.readU16(length) || !in.skip(length))
            return runsPast("index names", table.name, tdefPage);
    }
    // The long-value column list ends with FF FF. Reading needs none of it (each descriptor
    // in a row points at its own data), so a list cut short is taken as it is.
    for (;;) {
        std::uint16_t number = 0;
        std::uint32_t owned = 0;
        std::uint32_t free = 0;
        if (!in.readU16(number) || number == layout::kLongValueColumnListEnd) break;
        // An entry cut off before its two pointers is dropped, along with anything after it.
        if (!in.readU32(owned) || !in.readU32(free)) break;
        table.longValueColumns.push_back(
            {number, RowPointer::fromRaw(owned), RowPointer::fromRaw(free)});
    }

    // Sorting happens after names are attached, because names pair with descriptors by position.
    // Equal numbers end up next to each other, so the duplicate check only compares neighbours.
    std::stable_sort(
        table.columns.begin(), table.columns.end(),
        [](const ColumnDefinition& a, const ColumnDefinition& b) { return a.number < b.number; });
    for (std::size_t i = 1; i < table.columns.size(); ++i)
        if (table.columns[i].number == table.columns[i - 1].number)
            return corrupt("two columns numbered " + std::to_string(table.columns[i].number) +
                           " (" + describe(table.name, tdefPage) + ")");
    // A type Jet does not have, or two variable columns at one place of a row's offset
    // table, is damage: reading on would show wrong values, or none, without a word.
    std::vector<bool> variableTaken(table.maxColumns, false);
    // Variable places are bounded by maxColumns, with one flag per place; a place at or past it,
    // or one taken already, is refused.
    for (const ColumnDefinition& column : table.columns) {
        if (!knownColumnType(column.type))
            return corrupt("column " + toUtf8(column.name) + " has type " + hexOffset(column.type) +
                           ", which is no Jet 4 type (" + describe(table.name, tdefPage) + ")");
        // A memo or OLE value lives in the variable area (a descriptor, maybe the value): one
        // flagged fixed-size would read, and be written, as a value of no bytes.
        if (column.isFixed() && column.isLongValue())
            return corrupt("column " + toUtf8(column.name) + " is a " +
                           columnTypeName(column.type) +
                           " column flagged as fixed-size, which no Jet 4 table has (" +
                           describe(table.name, tdefPage) + ")");
        // Fixed columns take no place in a row's offset table.
        if (column.isFixed()) continue;
        if (column.variableIndex >= variableTaken.size() || variableTaken[column.variableIndex])
            return corrupt(
                "column " + toUtf8(column.name) + " claims place " +
                std::to_string(column.variableIndex) + " among the variable columns, " +
                (column.variableIndex >= variableTaken.size()
                     ? "past the " + std::to_string(table.maxColumns) + " columns the table has had"
                     : std::string("which another column has")) +
                " (" + describe(table.name, tdefPage) + ")");
        variableTaken[column.variableIndex] = true;
    }
    // Marks each column that any real index lists; a listed number that matches no column is
    // passed over.
    for (const IndexDefinition& index : table.indexes)
        for (std::uint16_t number : index.columnNumbers)
            for (ColumnDefinition& column : table.columns)
                if (column.number == number) column.indexed = true;
    return table;
}

// Returns the first column whose name namesEqual matches, or nullptr when none does; the pointer
// stays valid only while `columns` is not resized.
const ColumnDefinition* TableDefinition::findColumn(std::u16string_view columnName) const {
    for (const ColumnDefinition& column : columns)
        if (namesEqual(column.name, columnName)) return &column;
    return nullptr;
}

}  // namespace jet
