// Reading rows: slot flags, deleted and added columns, every value type of the real files, long
// values in each storage form, and damaged rows, pages, maps and chains (made by patching real
// files in memory), each of which must end in a clear error.

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "database_impl.h"
#include "format/data_page.h"
#include "format/layout.h"
#include "read/long_value.h"
#include "read/row_codec.h"
#include "read/table_scan.h"
#include "read/usage_map.h"
#include "read_all.h"
#include "test_files.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace layout = jet::layout;
using kelvora::test::getU16;
using kelvora::test::getU32;
using kelvora::test::putU16;
using kelvora::test::putU32;

// Loads a whole test file into memory, so a case can patch bytes before anything opens them.
Bytes fileBytes(const std::string& name) {
    return kelvora::test::readFileBytes(kelvora::test::testdataFile(name));
}

// Takes the bytes by value, so a caller that still needs its buffer passes a copy, as readRows
// does. A failed open is recorded as a non-fatal failure and yields null, so callers assert on
// null before going on.
std::unique_ptr<jet::DatabaseImpl> openImpl(Bytes bytes) {
    auto database = kelvora::test::openBytesIgnoringPassword(std::move(bytes));
    EXPECT_TRUE(database.ok()) << database.status().message();
    return database.ok() ? std::move(*database) : nullptr;
}

// Looks among the user tables first, then the system tables, which the long value cases read
// (MSysObjects, MSysNameMap). On a miss it records a failure and returns a static default entry,
// so the caller still gets a valid reference.
const jet::CatalogEntry& tableEntry(const jet::DatabaseImpl& database, std::u16string_view name) {
    const jet::CatalogEntry* entry = database.catalogue().findUserTable(name);
    if (entry == nullptr) entry = database.catalogue().findSystemTable(name);
    EXPECT_NE(entry, nullptr) << jet::toUtf8(name);
    static const jet::CatalogEntry kNone;
    return entry ? *entry : kNone;
}

// The rows as display text, "<null>" for null.
std::vector<std::vector<std::string>> displayRows(const jet::ResultSet& rows) {
    std::vector<std::vector<std::string>> out;
    for (std::size_t r = 0; r < rows.rowCount(); ++r) {
        std::vector<std::string> row;
        for (std::size_t c = 0; c < rows.columns().size(); ++c) {
            auto value = rows.value(r, c);
            // A cell that fails to read becomes "error: " plus its message instead of stopping the
            // loop, so the failure shows up in the row comparison.
            row.push_back(!value.ok()           ? "error: " + value.status().message()
                          : jet::isNull(*value) ? "<null>"
                                                : jet::toDisplayText(*value));
        }
        out.push_back(std::move(row));
    }
    return out;
}

// Works on a fresh database opened from a copy of the bytes. It returns an empty table when the
// open or the read fails, after recording that failure.
std::vector<std::vector<std::string>> readRows(const Bytes& bytes, std::u16string_view table) {
    auto database = openImpl(bytes);
    if (!database) return {};
    auto rows = database->readTable(tableEntry(*database, table));
    EXPECT_TRUE(rows.ok()) << rows.status().message();
    return rows.ok() ? displayRows(*rows) : std::vector<std::vector<std::string>>{};
}

std::size_t pageStart(std::uint32_t page) {
    // Widened to size_t before the multiply, so a large page number does not wrap in 32 bits.
    return std::size_t{page} * layout::kPageSize;
}
std::size_t slotAt(std::uint32_t page, std::uint16_t row) {
    // The slot table starts at kDataRowSlots, with two bytes per row, so row 2's slot is four
    // bytes past row 0's.
    return pageStart(page) + layout::kDataRowSlots + 2 * row;
}
std::size_t rowAt(const Bytes& bytes, std::uint32_t page, std::uint16_t row) {
    // Masks the flag bits off the slot and adds the page start. For example, a slot of 0x0FD0 with
    // no flags on page 29 gives pageStart(29) + 0xFD0.
    return pageStart(page) + (getU16(bytes, slotAt(page, row)) & layout::kRowSlotOffsetMask);
}

// Fixture facts of delColTestV2000.mdb, table Table1, checked by FixtureLayout below.
constexpr std::uint32_t kDelColTdef = 24;
constexpr std::uint32_t kDelColDataPage = 29;
constexpr std::uint32_t kDelColOwnedMapPage = 25;

// The damage cases below patch these pages by number. A changed fixture therefore fails here
// first, and not as a puzzling error in a patched case. The owned-pages map is row 0 of page 25
// and lists only page 29.
TEST(RowsTest, FixtureLayoutIsWhatTheCasesAssume) {
    auto database = openImpl(fileBytes("delColTestV2000.mdb"));
    ASSERT_NE(database, nullptr);
    auto table = database->tableDefinition(tableEntry(*database, u"Table1"));
    ASSERT_TRUE(table.ok());
    EXPECT_EQ(table->tdefPage, kDelColTdef);
    EXPECT_EQ(table->ownedPages, (jet::RowPointer{kDelColOwnedMapPage, 0}));
    auto pages = jet::readUsageMapPages(database->source(), table->ownedPages, "test");
    ASSERT_TRUE(pages.ok());
    EXPECT_EQ(*pages, std::vector<std::uint32_t>{kDelColDataPage});
}

TEST(RowsTest, DeletedRowIsSkipped) {
    // The reported locations keep the slot numbers, so the second row read is slot 2 of page 31,
    // not 1, because the deleted slot is skipped but still counts.
    const Bytes bytes = fileBytes("delTestV2000.mdb");
    // Page 31 holds three slots, the middle one deleted (both flag bits).
    ASSERT_EQ(getU16(bytes, slotAt(31, 1)) & layout::kRowSlotDeleted, layout::kRowSlotDeleted);
    auto database = openImpl(bytes);
    ASSERT_NE(database, nullptr);
    auto rows = database->readTable(tableEntry(*database, u"Table"));
    ASSERT_TRUE(rows.ok()) << rows.status().message();
    EXPECT_EQ(displayRows(*rows), (std::vector<std::vector<std::string>>{{"z", "y"}, {"v", "u"}}));
    EXPECT_EQ(rows->location(0), (jet::RowLocation{31, 0}));
    EXPECT_EQ(rows->location(1), (jet::RowLocation{31, 2}));
}

TEST(RowsTest, DeletedColumnsLeaveGapsInColumnNumbers) {
    auto database = openImpl(fileBytes("delColTestV2000.mdb"));
    ASSERT_NE(database, nullptr);
    auto table = database->tableDefinition(tableEntry(*database, u"Table1"));
    ASSERT_TRUE(table.ok());
    // maxColumns counts the deleted numbers too. Six numbers were given out, but only four columns
    // remain, numbered 0, 2, 3 and 5.
    EXPECT_EQ(table->maxColumns, 6);
    std::vector<std::uint16_t> numbers;
    for (const auto& column : table->columns) numbers.push_back(column.number);
    EXPECT_EQ(numbers, (std::vector<std::uint16_t>{0, 2, 3, 5}));
    // The indexed flag is looked up by position in the columns list. Position 2 is the column
    // numbered 3.
    EXPECT_TRUE(table->columns[0].indexed);
    EXPECT_FALSE(table->columns[2].indexed);
    EXPECT_EQ(readRows(fileBytes("delColTestV2000.mdb"), u"Table1"),
              (std::vector<std::vector<std::string>>{{"0", "2", "foo", "foo2"},
                                                     {"3", "5", "bar", "bar2"}}));
}

TEST(RowsTest, RowWithFewerColumnsReadsLaterColumnsAsNull) {
    // The row's first two bytes hold its column count. Setting row 0's count to 3 leaves columns 0
    // and 2 readable, while the columns numbered 3 and 5 read as null. Row 1 is untouched.
    Bytes bytes = fileBytes("delColTestV2000.mdb");
    // As if the row had been written before columns 3.. were added: the null mask keeps its
    // size (one byte for 3 or 6 columns).
    putU16(bytes, rowAt(bytes, kDelColDataPage, 0), 3);
    EXPECT_EQ(readRows(bytes, u"Table1"),
              (std::vector<std::vector<std::string>>{{"0", "2", "<null>", "<null>"},
                                                     {"3", "5", "bar", "bar2"}}));
}

TEST(RowsTest, DecimalsAndAnInlineMemo) {
    auto database = openImpl(fileBytes("fixedNumericTestV2000.mdb"));
    ASSERT_NE(database, nullptr);
    auto rows = database->readTable(tableEntry(*database, u"test"));
    ASSERT_TRUE(rows.ok()) << rows.status().message();
    EXPECT_EQ(
        displayRows(*rows),
        (std::vector<std::vector<std::string>>{{"some data", "1", "0", "0", "4", "-1", "1"}}));
    auto memo = rows->value(0, 0);
    ASSERT_TRUE(memo.ok());
    EXPECT_EQ(std::get<std::u16string>(*memo), u"some data");
    // Column 5 displays as -1. The sign is a separate flag, and the magnitude's lowest 32-bit word
    // holds 1.
    const auto negativeValue = rows->value(0, 5);
    ASSERT_TRUE(negativeValue.ok());
    const auto* negative = std::get_if<jet::Decimal>(&*negativeValue);
    ASSERT_NE(negative, nullptr);
    EXPECT_TRUE(negative->negative);
    EXPECT_EQ(negative->magnitude, (std::array<std::uint32_t, 4>{1, 0, 0, 0}));
}

// The storage forms a column's long values use, with each value read in full.
struct LongValueCase {
    // Becomes the suffix of the test name through the instantiation's name generator.
    const char* name;
    const char* table;
    const char16_t* column;
    // The set of descriptor kinds the column's non-null values use, gathered over every row and
    // compared as a set, so each expected kind must appear at least once.
    std::set<jet::LongValueDescriptor::Kind> kinds;
};

class LongValueTest : public ::testing::TestWithParam<LongValueCase> {};

TEST_P(LongValueTest, EveryFormIsReadToItsFullLength) {
    auto database = openImpl(fileBytes("V2000_with-password.mdb"));
    ASSERT_NE(database, nullptr);
    const auto& entry = tableEntry(*database, jet::fromUtf8(GetParam().table));
    auto table = database->tableDefinition(entry);
    ASSERT_TRUE(table.ok());
    const jet::ColumnDefinition* column = table->findColumn(GetParam().column);
    ASSERT_NE(column, nullptr);
    std::set<jet::LongValueDescriptor::Kind> kinds;
    std::vector<std::size_t> lengths;
    // The first pass reads each row raw. It parses the field's long value descriptor and reads the
    // value in full, checking its size against the length the descriptor claims. The lengths are
    // kept in scan order for the second pass.
    const jet::Status status = jet::scanRows(
        database->source(), *table,
        [&](jet::RowLocation location, std::span<const std::uint8_t> bytes) {
            const jet::RowWhere where{&table->name, location.pageNumber, location.rowIndex};
            auto row = jet::RowView::open(bytes, *table, where);
            JET_TRY(row);
            auto field = row->field(*column, where);
            JET_TRY(field);
            // Null fields are skipped here. The second pass keeps only values that hold bytes, so
            // both lists should line up row for row.
            if (field->null) return jet::Status();
            auto descriptor = jet::LongValueDescriptor::parse(field->bytes, "test");
            JET_TRY(descriptor);
            kinds.insert(descriptor->kind);
            auto value = jet::readLongValue(database->source(), field->bytes, "test");
            JET_TRY(value);
            EXPECT_EQ(value->size(), descriptor->length);
            lengths.push_back(value->size());
            return jet::Status();
        });
    ASSERT_TRUE(status.ok()) << status.message();
    EXPECT_EQ(kinds, GetParam().kinds);

    // The snapshot reads the same values on demand.
    auto rows = database->readTable(entry);
    ASSERT_TRUE(rows.ok());
    const int index = rows->columnIndex(GetParam().column);
    std::vector<std::size_t> snapshotLengths;
    for (std::size_t r = 0; r < rows->rowCount(); ++r) {
        auto value = rows->value(r, static_cast<std::size_t>(index));
        ASSERT_TRUE(value.ok()) << value.status().message();
        if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&*value))
            snapshotLengths.push_back(bytes->size());
    }
    EXPECT_EQ(snapshotLengths, lengths);
}

using Kind = jet::LongValueDescriptor::Kind;
// LvProp of MSysObjects is expected to hold both inline and single-row values, and NameMap of
// MSysNameMap only chained ones.
INSTANTIATE_TEST_SUITE_P(
    V2000SystemTables, LongValueTest,
    ::testing::Values(LongValueCase{"inline_and_single_row",
                                    "MSysObjects",
                                    u"LvProp",
                                    {Kind::inlineData, Kind::singleRow}},
                      LongValueCase{"chained_rows", "MSysNameMap", u"NameMap", {Kind::chain}}),
    [](const auto& test) { return std::string(test.param.name); });

// Moves row `rowIndex` of `page` into a new slot at the bottom of the same page, marks the new
// slot hidden and leaves a forwarding pointer in the original slot, as a writer does when an
// updated row no longer fits.
void moveRowWithinPage(Bytes& bytes, std::uint32_t page, std::uint16_t rowIndex) {
    // Byte offset of the page, used as the base for the page's slot offsets.
    const std::size_t base = pageStart(page);
    // The slot count before the move, which is also the index the new hidden slot gets.
    const std::uint16_t count = getU16(bytes, base + layout::kDataRowCount);
    const std::size_t start = rowAt(bytes, page, rowIndex);
    // Rows are laid out downward from the page end. Row 0 ends at the page end, and each later row
    // ends where the row of the slot before it starts.
    const std::size_t end =
        rowIndex == 0 ? base + layout::kPageSize : rowAt(bytes, page, rowIndex - 1);
    // The last slot's row is the lowest in the page, so the copy goes just below it.
    const std::size_t lowest = rowAt(bytes, page, count - 1);
    const std::size_t newStart = lowest - (end - start);
    // The copy must stay above the slot table once that table has count + 1 slots.
    ASSERT_GE(newStart, base + layout::kDataRowSlots + 2 * (count + 1));
    // The destination ends at `lowest`, which is at or below `start`, so the two ranges do not
    // overlap.
    std::copy(bytes.begin() + start, bytes.begin() + end, bytes.begin() + newStart);
    // The new slot takes index `count` and is flagged hidden, so a scan does not read it as a row
    // of its own.
    putU16(bytes, slotAt(page, count),
           static_cast<std::uint16_t>((newStart - base) | layout::kRowSlotHidden));
    putU16(bytes, base + layout::kDataRowCount, count + 1);
    // The first four bytes of the old row become a pointer, with the page in the upper 24 bits and
    // the row index in the low 8. Page 29 with count 2 gives (29 << 8) | 2 = 0x1D02.
    putU32(bytes, start, (page << 8) | count);
    // Only the moved flag is added. The slot's offset stays, so it still leads to the pointer just
    // written.
    putU16(bytes, slotAt(page, rowIndex),
           getU16(bytes, slotAt(page, rowIndex)) | layout::kRowSlotMoved);
}

TEST(RowsTest, MovedRowIsReadOnceThroughItsPointer) {
    Bytes bytes = fileBytes("delColTestV2000.mdb");
    // Read before patching, so the comparison below shows that the move changed neither values nor
    // order.
    const auto before = readRows(bytes, u"Table1");
    moveRowWithinPage(bytes, kDelColDataPage, 0);
    // The original slot now holds only the pointer; the bytes live in hidden slot 2.
    ASSERT_NE(getU32(bytes, rowAt(bytes, kDelColDataPage, 0)), 0u);
    auto database = openImpl(bytes);
    ASSERT_NE(database, nullptr);
    auto rows = database->readTable(tableEntry(*database, u"Table1"));
    ASSERT_TRUE(rows.ok()) << rows.status().message();
    EXPECT_EQ(displayRows(*rows), before);
    // The row is reported at its original slot, not at hidden slot 2, where its bytes now are.
    EXPECT_EQ(rows->location(0), (jet::RowLocation{kDelColDataPage, 0}))
        << "the original slot, not the target";
}

// A damaged file and the error reading it must end in.
struct DamageCase {
    const char* name;
    const char* file;
    // Applied to the in-memory bytes before the file is opened.
    std::function<void(Bytes&)> patch;
    // Matched as a substring, so a case may give only the stable start of a message.
    std::string error;  // part of the first error's message
};

// The file offset of the first `kind` descriptor of `column` in `table` (any table).
std::size_t findDescriptor(const Bytes& bytes, std::u16string_view tableName,
                           std::u16string_view columnName, Kind kind) {
    // Opens its own database on a copy and scans the table for the first non-null field whose
    // descriptor parses as `kind`. Later rows are ignored once one is found.
    auto database = openImpl(bytes);
    auto table = database->tableDefinition(tableEntry(*database, tableName));
    const jet::ColumnDefinition* column = table->findColumn(columnName);
    std::size_t found = 0;
    const jet::Status scanned = jet::scanRows(
        database->source(), *table,
        [&](jet::RowLocation location, std::span<const std::uint8_t> row) {
            const jet::RowWhere where{&table->name, location.pageNumber, location.rowIndex};
            auto field = jet::RowView::open(row, *table, where)->field(*column, where);
            if (found != 0 || field->null) return jet::Status();
            if (jet::LongValueDescriptor::parse(field->bytes, "")->kind != kind)
                return jet::Status();
            // The file offset is the row's offset from its slot plus the field's distance into the
            // row bytes. Zero means nothing was found, which the EXPECT below reports.
            found = rowAt(bytes, location.pageNumber, location.rowIndex) +
                    static_cast<std::size_t>(field->bytes.data() - row.data());
            return jet::Status();
        });
    EXPECT_TRUE(scanned.ok()) << scanned.message();
    EXPECT_NE(found, 0u);
    return found;
}

// The file offset of the table definition page of `tableName`.
std::size_t tdefAt(const Bytes& bytes, std::u16string_view tableName) {
    auto database = openImpl(bytes);
    // The table's catalogue entry gives its definition page, which pageStart turns into a byte
    // offset.
    return pageStart(tableEntry(*database, tableName).tdefPage());
}

// The file offset of the `index`th column descriptor (in stored order) of a one-page definition.
std::size_t columnDescriptorAt(const Bytes& bytes, std::u16string_view tableName,
                               std::size_t index) {
    // Column descriptors follow the definition body and one statistics block per real index. The
    // offset is therefore body + index count × block size + index × descriptor size, which holds
    // only while the definition fits on one page.
    const std::size_t tdef = tdefAt(bytes, tableName);
    return tdef + layout::kTdefBody +
           getU32(bytes, tdef + layout::kTdefRealIndexCount) * layout::kRealIndexStatsSize +
           index * layout::kColumnDescriptorSize;
}

const std::vector<DamageCase>& damageCases() {
    // A function-local static keeps the cases alive for the whole run, since ValuesIn copies from
    // it when the suite is instantiated.
    static const std::vector<DamageCase> cases = {
        {"slot_inside_slot_table", "delColTestV2000.mdb",
         [](Bytes& b) { putU16(b, slotAt(kDelColDataPage, 0), 0x0005); },
         "row offset 0x5 outside the row area (page 29, row 0, table Table1)"},
        {"slots_out_of_order", "delColTestV2000.mdb",
         [](Bytes& b) { putU16(b, slotAt(kDelColDataPage, 1), 0x0FD0); },
         "row offset 0xfd0 past the end of the row before it at 0xfcf (page 29, row 1, table "
         "Table1)"},
        {"row_shorter_than_header", "delColTestV2000.mdb",
         [](Bytes& b) { putU16(b, slotAt(kDelColDataPage, 1), 0x0FCE); },
         "row of 1 bytes is shorter than its header (page 29, row 1, table Table1)"},
        {"variable_offset_out_of_range", "delColTestV2000.mdb",
         // Row 0 is 49 bytes: null mask at 48, variable count at 46, offset of column 0 at 44.
         [](Bytes& b) { putU16(b, rowAt(b, kDelColDataPage, 0) + 44, 0x0FFF); },
         "variable column offset 0xfff of column 0 out of range"},
        {"too_many_variable_columns", "delColTestV2000.mdb",
         [](Bytes& b) { putU16(b, rowAt(b, kDelColDataPage, 0) + 46, 0x4000); },
         "row claims 16384 variable columns, more than its 49 bytes hold"},
        {"too_many_rows_on_page", "delColTestV2000.mdb",
         [](Bytes& b) { putU16(b, pageStart(kDelColDataPage) + layout::kDataRowCount, 300); },
         "data page 29 claims 300 rows, more than a page can hold"},
        {"moved_row_to_missing_page", "delColTestV2000.mdb",
         [](Bytes& b) {
             // Adds the moved flag to slot 0 and keeps its offset, so the row's first four bytes
             // are now read as a pointer.
             putU16(b, slotAt(kDelColDataPage, 0),
                    getU16(b, slotAt(kDelColDataPage, 0)) | layout::kRowSlotMoved);
             // 0xFFFFFF00 splits into page 0xFFFFFF = 16777215 and row 0, and that page is far
             // past the file's 31 pages.
             putU32(b, rowAt(b, kDelColDataPage, 0), 0xFFFFFF00);
         },
         "moved row points at page 16777215 outside the file (31 pages"},
        {"moved_row_to_deleted_row", "delColTestV2000.mdb",
         [](Bytes& b) {
             putU16(b, slotAt(kDelColDataPage, 0),
                    getU16(b, slotAt(kDelColDataPage, 0)) | layout::kRowSlotMoved);
             // Row 0 now points at row 1 of the same page.
             putU32(b, rowAt(b, kDelColDataPage, 0), (kDelColDataPage << 8) | 1);
             // The deleted flag is then set on that target row.
             putU16(b, slotAt(kDelColDataPage, 1),
                    getU16(b, slotAt(kDelColDataPage, 1)) | layout::kRowSlotDeleted);
         },
         "moved row points at a deleted row (page 29 row 1"},
        {"moved_row_to_moved_row", "delColTestV2000.mdb",
         [](Bytes& b) {
             // Row 0 points at row 1 and row 1 at row 0 (1 - row). The first hop from row 0
             // therefore lands on a row that is itself moved.
             for (std::uint16_t row : {0, 1}) {
                 putU16(b, slotAt(kDelColDataPage, row),
                        getU16(b, slotAt(kDelColDataPage, row)) | layout::kRowSlotMoved);
                 putU32(b, rowAt(b, kDelColDataPage, row), (kDelColDataPage << 8) | (1 - row));
             }
         },
         "moved row points at a moved row (page 29 row 1"},
        {"usage_map_names_page_0", "delColTestV2000.mdb",
         [](Bytes& b) {
             // The owned map of Table1 is row 0 of page 25.
             const std::size_t map = rowAt(b, kDelColOwnedMapPage, 0);
             // With the map's start page set to 0, bit 0 of its bitmap would name page 0.
             putU32(b, map + layout::kUsageMapInlineStart, 0);
             // Setting bit 0 makes that page 0 claim explicit, whatever the old first bit was.
             b[map + layout::kUsageMapInlineBitmap] |= 1;
         },
         "usage map names page 0, outside the file's pages 1..30 (usage map of table Table1)"},
        {"usage_map_past_the_end", "delColTestV2000.mdb",
         [](Bytes& b) {
             // The map still has the bit for its data page set. With the start moved to
             // 0x00FFFF00, that bit now names a page far past page 30.
             putU32(b, rowAt(b, kDelColOwnedMapPage, 0) + layout::kUsageMapInlineStart, 0x00FFFF00);
         },
         "outside the file's pages 1..30 (usage map of table Table1)"},
        {"usage_map_of_unknown_kind", "delColTestV2000.mdb",
         [](Bytes& b) { b[rowAt(b, kDelColOwnedMapPage, 0)] = 7; },
         "usage map row of unknown kind 0x7 (page 25, usage map of table Table1)"},
        {"reference_map_to_a_data_page", "delColTestV2000.mdb",
         [](Bytes& b) {
             const std::size_t map = rowAt(b, kDelColOwnedMapPage, 0);
             // The kind byte now says reference, so the four bytes after it are read as the number
             // of a bitmap page.
             b[map] = layout::kUsageMapReference;
             // That number is page 29, a data page of the table.
             putU32(b, map + 1, kDelColDataPage);
         },
         "reference usage map points at page 29, which is not a usage bitmap page"},
        {"tdef_chain_loops", "delColTestV2000.mdb",
         [](Bytes& b) { putU32(b, pageStart(kDelColTdef) + layout::kTdefNextPage, kDelColTdef); },
         "table definition chain loops back to page 24 (table Table1, TDEF page 24)"},
        {"tdef_column_count_absurd", "delColTestV2000.mdb",
         [](Bytes& b) { putU16(b, pageStart(kDelColTdef) + layout::kTdefColumnCount, 0xFFFF); },
         "table definition ends inside its column descriptors (table Table1, TDEF page 24)"},
        {"tdef_index_count_absurd", "delColTestV2000.mdb",
         [](Bytes& b) {
             // The index count multiplied by the statistics block size runs far past the
             // definition's bytes.
             putU32(b, pageStart(kDelColTdef) + layout::kTdefRealIndexCount, 0x7FFFFFFF);
         },
         "table definition ends inside its index statistics (table Table1, TDEF page 24)"},
        {"catalogue_tdef_not_a_tdef", "delColTestV2000.mdb",
         [](Bytes& b) { b[pageStart(layout::kMSysObjectsTdefPage)] = layout::kPageData; },
         "page 2 is not a table definition page (type 0x1, table MSysObjects, TDEF page 2)"},
        {"long_value_chain_loops", "V2000_with-password.mdb",
         [](Bytes& b) {
             // The MSysNameMap value has kind chain; its first row is page 27 row 0, as the
             // expected message names.
             const std::size_t at = findDescriptor(b, u"MSysNameMap", u"NameMap", Kind::chain);
             // Long enough that the loop is met before the length is reached.
             putU32(b, at, getU32(b, at) + 5000);
             // The descriptor's pointer names the chain's first row, with the page in the upper 24
             // bits and the row in the low 8.
             const std::uint32_t first = getU32(b, at + layout::kLongValuePointer);
             // That first row's next pointer (its leading four bytes) now names itself, so the
             // chain returns to its start.
             putU32(b, rowAt(b, first >> 8, first & 0xFF), first);
         },
         "long value chain loops back to page 27 row 0"},
        {"long_value_chain_shorter_than_length", "V2000_with-password.mdb",
         [](Bytes& b) {
             const std::size_t at = findDescriptor(b, u"MSysNameMap", u"NameMap", Kind::chain);
             // Only the length grows. The real chain holds 194 bytes, so it ends short of the 5194
             // claimed.
             putU32(b, at, getU32(b, at) + 5000);
         },
         "long value chain ends after 194 of 5194 bytes (column NameMap, page 28, row 0, table "
         "MSysNameMap)"},
        {"long_value_chain_longer_than_length", "V2000_with-password.mdb",
         [](Bytes& b) {
             // The first row holds the whole value; give it a next row all the same.
             const std::size_t at = findDescriptor(b, u"MSysNameMap", u"NameMap", Kind::chain);
             const std::uint32_t first = getU32(b, at + layout::kLongValuePointer);
             // The length stays at 194, which the first row already holds. Its next pointer naming
             // itself makes the chain run on past that length.
             putU32(b, rowAt(b, first >> 8, first & 0xFF), first);
         },
         "long value chain runs on past its length of 194 bytes (page 27"},
        {"single_row_value_longer_than_its_row", "V2000_with-password.mdb",
         [](Bytes& b) {
             const std::size_t at = findDescriptor(b, u"MSysObjects", u"LvProp", Kind::singleRow);
             // The length word carries the kind bits as well, so the single-row flag is kept and
             // the length becomes 4000, more than the row holds.
             putU32(b, at, layout::kLongValueSingleRow | 4000);
         },
         "long value claims 4000 bytes but its row"},
        {"single_row_value_shorter_than_its_row", "V2000_with-password.mdb",
         [](Bytes& b) {
             // As when the row's slot points into the page's free space: the row reads longer.
             const std::size_t at = findDescriptor(b, u"MSysObjects", u"LvProp", Kind::singleRow);
             // Subtracting 1 from the whole word lowers only the length, since the length is not
             // zero. The row is now one byte longer than claimed.
             putU32(b, at, getU32(b, at) - 1);
         },
         "long value claims"},
        {"hidden_slot_no_pointer_reaches", "delColTestV2000.mdb",
         [](Bytes& b) {
             // The row keeps its bytes, but now claims to be the target of a moved row, and no
             // slot points at it.
             putU16(b, slotAt(kDelColDataPage, 1),
                    getU16(b, slotAt(kDelColDataPage, 1)) | layout::kRowSlotHidden);
         },
         "row 1 of page 29 is flagged as the bytes of a moved row, but no moved row leads to it"},
        {"row_count_unlike_the_pages", "delColTestV2000.mdb",
         [](Bytes& b) { putU32(b, tdefAt(b, u"Table1") + layout::kTdefRowCount, 3); },
         "table Table1 (page "},
        {"unknown_column_type", "delColTestV2000.mdb",
         [](Bytes& b) { b[columnDescriptorAt(b, u"Table1", 2) + layout::kColumnType] = 0xF5; },
         "has type 0xf5, which is no Jet 4 type"},
        // A field whose stored size its column's type does not allow.
        {"text_value_under_a_long_column", "delColTestV2000.mdb",
         [](Bytes& b) {
             // Column descriptor 2 in stored order is the text column "data". As a long column it
             // would need a fixed size, but row 0 stores 5 bytes.
             b[columnDescriptorAt(b, u"Table1", 2) + layout::kColumnType] = layout::kTypeLong;
         },
         "value of 5 bytes does not fit column data (long, page 29, row 0, table Table1)"},
        {"text_value_under_a_memo_column", "delColTestV2000.mdb",
         [](Bytes& b) {
             // The same 5 text bytes under a memo type are too few to form a long value
             // descriptor.
             b[columnDescriptorAt(b, u"Table1", 2) + layout::kColumnType] = layout::kTypeMemo;
         },
         "bytes in column data (page 29, row 0, table Table1)"},
        {"fixed_value_past_the_fixed_area", "delColTestV2000.mdb",
         [](Bytes& b) {
             // Only the first fixed column in stored order is changed; the break stops after it.
             for (std::size_t i = 0; i < 4; ++i) {
                 const std::size_t at = columnDescriptorAt(b, u"Table1", i);
                 if ((b[at + layout::kColumnFlags] & layout::kColumnFlagFixed) != 0) {
                     // Moves that column's fixed offset to 0x40, so its value would lie past the
                     // end of the row's fixed area.
                     putU16(b, at + layout::kColumnFixedOffset, 0x40);
                     break;
                 }
             }
         },
         "at 0x42 runs past the fixed area"},
        {"memo_flagged_fixed_size", "fixedNumericTestV2000.mdb",
         [](Bytes& b) {
             // Column 0 of `test` is the memo holding "some data"; the flag claims it has a fixed
             // size.
             b[columnDescriptorAt(b, u"test", 0) + layout::kColumnFlags] |=
                 layout::kColumnFlagFixed;
         },
         "memo column flagged as fixed-size"},
        {"variable_column_index_damaged", "delColTestV2000.mdb",
         [](Bytes& b) {
             for (std::size_t i = 0; i < 4; ++i) {
                 const std::size_t at = columnDescriptorAt(b, u"Table1", i);
                 // XOR with 0x80 moves each variable column's index by 128 in its low byte. The
                 // index then lies past the variable columns the row stores.
                 if ((b[at + layout::kColumnFlags] & layout::kColumnFlagFixed) == 0)
                     b[at + layout::kColumnVariableIndex] ^= 0x80;
             }
         },
         "among the variable columns, past the"},
        {"long_value_on_a_table_page", "V2000_with-password.mdb",
         [](Bytes& b) {
             const std::size_t at = findDescriptor(b, u"MSysObjects", u"LvProp", Kind::singleRow);
             // 17 << 8 names row 0 of page 17, a page that is not a long-value page.
             putU32(b, at + layout::kLongValuePointer, 17u << 8);
         },
         "long value points at page 17, which is not a long-value page"},
        {"long_value_length_beyond_the_file", "V2000_with-password.mdb",
         [](Bytes& b) {
             const std::size_t at = findDescriptor(b, u"MSysNameMap", u"NameMap", Kind::chain);
             // The length becomes the largest the mask allows, 1073741823 bytes, as the message
             // shows, far more than the file holds.
             putU32(b, at, layout::kLongValueLengthMask);
         },
         "long value claims 1073741823 bytes, more than the file holds"},
        {"inline_value_longer_than_its_field", "fixedNumericTestV2000.mdb",
         [](Bytes& b) {
             const std::size_t at = findDescriptor(b, u"test", u"col1", Kind::inlineData);
             // Keeps the inline kind but claims 200 bytes, while the field holds only 11, as the
             // message shows.
             putU32(b, at, layout::kLongValueInline | 200);
         },
         "inline long value claims 200 bytes but holds 11"},
    };
    return cases;
}

class DamagedFileTest : public ::testing::TestWithParam<DamageCase> {};

// Damage may show when the file opens or only when it is read. Both paths must fail, and the first
// error must contain the case's text.
TEST_P(DamagedFileTest, EndsInAClearError) {
    Bytes bytes = fileBytes(GetParam().file);
    GetParam().patch(bytes);
    // Opened from the patched bytes, with the fixture's name passed along with them.
    auto database = kelvora::test::openBytesIgnoringPassword(std::move(bytes), GetParam().file);
    std::string error;
    if (!database.ok()) {
        // A failed open must report corrupt, not some other code, for every case.
        EXPECT_EQ(database.status().code(), jet::StatusCode::corrupt);
        error = database.status().message();
    } else {
        // Reads every table and value, counting failures and keeping the first error's message.
        const auto outcome = kelvora::test::readEverything(**database);
        ASSERT_GT(outcome.failures, 0u) << "the damage went unnoticed";
        error = outcome.firstError;
    }
    EXPECT_NE(error.find(GetParam().error), std::string::npos) << "error: " << error;
}

// Each case's test is named after its name field.
INSTANTIATE_TEST_SUITE_P(Patched, DamagedFileTest, ::testing::ValuesIn(damageCases()),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
