/*
 * Turns a table's TDEF page chain into the list of its physical indexes, each carrying the names
 * of the logical indexes that use it. readChain joins the chain into one byte run.
 * readTableIndexes then walks that run in the order the definition stores it: per-index
 * statistics, column descriptors and names (all skipped), physical index descriptors, logical
 * descriptors, then the logical names. Key columns are mapped to positions in
 * TableDefinition::columns, and logical indexes are attached to physical ones by physical index
 * number.
 */
#include "read/index_definition.h"

#include <set>

#include "format/byte_reader.h"
#include "format/layout.h"
#include "format/text_codec.h"
#include "jet/value.h"

namespace jet {

namespace {

// The second of the three words each physical index has at the start of the body: the number
// of distinct keys it holds.
constexpr std::size_t kRealIndexDistinctKeys = 4;
// Offsets within one logical index descriptor: the number of the physical index it uses, and its
// type byte.
constexpr std::size_t kLogicalIndexRealAt = 8;
constexpr std::size_t kLogicalIndexTypeAt = 23;
constexpr std::uint8_t kLogicalPrimaryKey = 0x01;
constexpr std::uint8_t kAscending = 0x01;

std::string describe(const TableDefinition& table) {
    return "table \"" + toUtf8(table.name) + "\", TDEF page " + std::to_string(table.tdefPage);
}

// Follows next-page fields from `first` until one reads 0. The first page is kept whole and later
// pages lose their header, so offsets into the result match those of the first page. A page met
// twice, or one past the end of the file, makes the chain corrupt, which also stops a chain that
// loops.
Result<std::vector<std::uint8_t>> readChain(const PageSource& source, std::uint32_t first,
                                            const TableDefinition& table) {
    std::vector<std::uint8_t> out;
    std::set<std::uint32_t> seen;
    std::uint32_t page = first;
    while (page != 0) {
        if (!seen.insert(page).second || page >= source.pageCount())
            return corrupt("the definition chain of " + describe(table) + " is broken");
        PageBuffer buffer{};
        JET_TRY(source.readPage(page, buffer));
        const std::size_t from = out.empty() ? 0 : layout::kTdefPageHeaderSize;
        out.insert(out.end(), buffer.begin() + static_cast<std::ptrdiff_t>(from), buffer.end());
        ByteReader(buffer).u32At(layout::kTdefNextPage, page);
    }
    return out;
}

}  // namespace

std::string TableIndex::displayName() const {
    if (names.empty()) return "index " + std::to_string(number);
    return "\"" + toUtf8(names.front()) + "\"";
}

Result<std::vector<TableIndex>> readTableIndexes(const PageSource& source,
                                                 const TableDefinition& table) {
    std::vector<TableIndex> indexes;
    if (table.indexes.empty()) return indexes;
    auto bytes = readChain(source, table.tdefPage, table);
    JET_TRY(bytes);
    ByteReader in(*bytes);
    std::uint16_t columnCount = 0;
    std::uint32_t logicalCount = 0;
    std::uint32_t realCount = 0;
    in.u16At(layout::kTdefColumnCount, columnCount);
    in.u32At(layout::kTdefLogicalIndexCount, logicalCount);
    in.u32At(layout::kTdefRealIndexCount, realCount);
    const auto runsPast = [&] {
        return corrupt("the index descriptors of " + describe(table) + " run past its definition");
    };
    if (realCount > 1000 || logicalCount > 1000) return runsPast();
    // The body opens with one statistics block per physical index, then the column descriptors,
    // then each column's name as a 16-bit length and its bytes; all of these are skipped.
    if (!in.seek(layout::kTdefBody + layout::kRealIndexStatsSize * realCount)) return runsPast();
    if (!in.skip(std::size_t{columnCount} * layout::kColumnDescriptorSize)) return runsPast();
    for (std::uint16_t i = 0; i < columnCount; ++i) {
        std::uint16_t length = 0;
        if (!in.readU16(length) || !in.skip(length)) return runsPast();
    }
    indexes.resize(realCount);
    for (std::uint32_t i = 0; i < realCount; ++i) {
        TableIndex& index = indexes[i];
        index.number = i;
        // For index 2 this is kTdefBody + 2 × kRealIndexStatsSize + 4, which falls inside that
        // index's statistics block.
        index.distinctKeysOffset =
            layout::kTdefBody + layout::kRealIndexStatsSize * i + kRealIndexDistinctKeys;
        std::span<const std::uint8_t> raw;
        if (!in.readBytes(layout::kRealIndexDescriptorSize, raw)) return runsPast();
        const ByteReader d(raw);
        // Unused slots are skipped, so keys holds only the used slots, in slot order.
        for (std::size_t k = 0; k < layout::kRealIndexColumnSlots; ++k) {
            std::uint16_t number = 0;
            std::uint8_t order = 0;
            d.u16At(layout::kRealIndexColumns + 3 * k, number);
            d.u8At(layout::kRealIndexColumns + 3 * k + 2, order);
            if (number == layout::kRealIndexUnusedColumn) continue;
            // There is no break on a match, so with duplicate column numbers the last match wins;
            // columns.size() stays as the not-found marker.
            std::size_t position = table.columns.size();
            for (std::size_t c = 0; c < table.columns.size(); ++c)
                if (table.columns[c].number == number) position = c;
            if (position == table.columns.size())
                return corrupt("index " + std::to_string(i) + " of " + describe(table) +
                               " names column number " + std::to_string(number) +
                               ", which the table does not have");
            index.keys.push_back({position, order == kAscending});
        }
        std::uint32_t map = 0;
        d.u32At(layout::kRealIndexUsageMap, map);
        index.ownedPages = RowPointer::fromRaw(map);
        d.u32At(layout::kRealIndexRootPage, index.rootPage);
        d.u8At(layout::kRealIndexFlags, index.flags);
    }
    struct Logical {
        std::uint32_t real = 0;
        std::uint8_t type = 0;
    };
    std::vector<Logical> logical(logicalCount);
    // All logical descriptors come before all the names, so they are read first and matched to the
    // names in the same order.
    for (Logical& entry : logical) {
        std::span<const std::uint8_t> raw;
        if (!in.readBytes(layout::kLogicalIndexDescriptorSize, raw)) return runsPast();
        ByteReader(raw).u32At(kLogicalIndexRealAt, entry.real);
        ByteReader(raw).u8At(kLogicalIndexTypeAt, entry.type);
    }
    for (const Logical& entry : logical) {
        std::uint16_t length = 0;
        std::span<const std::uint8_t> name;
        if (!in.readU16(length) || !in.readBytes(length, name)) return runsPast();
        // The name is read before this test so that the reader moves on to the next name even when
        // an out-of-range entry is dropped.
        if (entry.real >= realCount) continue;
        TableIndex& index = indexes[entry.real];
        // Putting the primary key's name first is what makes displayName show it.
        if (entry.type == kLogicalPrimaryKey) {
            index.primaryKey = true;
            index.names.insert(index.names.begin(), decodeText(name));
        } else {
            index.names.push_back(decodeText(name));
        }
    }
    return indexes;
}

}  // namespace jet
