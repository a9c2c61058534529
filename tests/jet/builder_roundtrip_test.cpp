// Files made by jet::createDatabase, read back by mdbtools, mdb-reader and the engine's reader;
// the storage choices (inline / LVAL row / chain, compressed text) checked in the bytes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build_test_support.h"
#include "compose/file_builder.h"
#include "jet/builder.h"
#include "jet_file_inspector.h"

namespace {

using namespace jet;
using kelvora::test::JetFileInspector;
using kelvora::test::ScratchFolder;

// Builds databases with build::createDatabase and checks them in two ways. expectTableEverywhere
// compares the rows every reader returns with the spec, and JetFileInspector reads the raw bytes
// to confirm where memo and text values were stored. The tests cover every value kind including
// nulls, memo storage at each size threshold, text compression set by the column flag, 3000 rows
// under both usage-map forms, a table definition spanning pages, and byte equality between
// streamed and listed rows. repeat, names, buildOrFail and expectSoundStructure are the helpers
// these tests share.
std::u16string repeat(std::u16string_view unit, std::size_t count) {
    std::u16string out;
    out.reserve(unit.size() * count);
    for (std::size_t i = 0; i < count; ++i) out += unit;
    return out;
}

// Column names in UTF-8, in spec order, matching the column list expectTableEverywhere compares
// against.
std::vector<std::string> names(const TableSpec& table) {
    std::vector<std::string> out;
    for (const ColumnSpec& column : table.columns) out.push_back(toUtf8(column.name));
    return out;
}

// Because ASSERT_TRUE only returns from this helper, a failed build marks the test failed, but the
// calling test body keeps running.
void buildOrFail(const std::filesystem::path& file, const DatabaseSpec& spec,
                 const build::BuildOptions& options = {}) {
    const Status status = build::createDatabase(file, spec, options);
    ASSERT_TRUE(status.ok()) << status.message();
}

// Each problem the inspector reports becomes its own non-fatal failure, so all of them are listed
// at once.
void expectSoundStructure(const std::filesystem::path& file) {
    for (const std::string& problem : JetFileInspector(file).structureProblems())
        ADD_FAILURE() << problem;
}

// ---- every value kind, nulls included

TEST(BuilderRoundTrip, EveryValueKindReadsBackInEveryReader) {
    TableSpec table;
    table.name = u"kinds";
    table.columns = {{u"flag", ColumnType::boolean},     {u"tiny", ColumnType::byte},
                     {u"small", ColumnType::integer},    {u"whole", ColumnType::longInteger},
                     {u"money", ColumnType::currency},   {u"ratio", ColumnType::single},
                     {u"real", ColumnType::doubleFloat}, {u"moment", ColumnType::dateTime},
                     {u"id", ColumnType::guid},          {u"raw", ColumnType::binary},
                     {u"title", ColumnType::text, 40},   {u"body", ColumnType::memo}};
    const Guid guid{{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D,
                     0x0E, 0x0F, 0xF0}};
    // Four rows: lower limits, upper limits, ordinary values and all nulls; the Yes/No column
    // holds false in the last row because it cannot be null.
    table.rows = {
        // lower limits
        {false, std::int64_t{0}, std::int64_t{-32768}, std::int64_t{-2147483648LL}, Currency{-5},
         -2.25f, -0.5, DateTime{0.0}, guid, std::vector<std::uint8_t>{0x01}, std::u16string(u"a"),
         std::u16string(u"b")},
        // upper limits
        {true, std::int64_t{255}, std::int64_t{32767}, std::int64_t{2147483647}, Currency{12345},
         1.5f, 1e300, DateTime{73050.5}, guid, std::vector<std::uint8_t>(510, 0xAB),
         repeat(u"z", 40), repeat(u"y", 64)},
        // ordinary values, Persian text
        {true, std::int64_t{7}, std::int64_t{-1}, std::int64_t{123456}, Currency{10000}, 0.25f,
         3.25, DateTime{45000.75}, guid, std::vector<std::uint8_t>{0xDE, 0xAD},
         std::u16string(u"پرسش ۱۲"), std::u16string(u"پاسخ کوتاه")},
        // every nullable column null (a Yes/No column cannot be)
        {false, Null{}, Null{}, Null{}, Null{}, Null{}, Null{}, Null{}, Null{}, Null{}, Null{},
         Null{}},
    };
    DatabaseSpec spec;
    spec.tables = {table};
    ScratchFolder folder;
    const auto file = folder.file("kinds.mdb");
    buildOrFail(file, spec);
    kelvora::test::expectTableEverywhere(file, "kinds", names(table), table.rows);
    expectSoundStructure(file);
}

// ---- memo storage kinds at each threshold

struct MemoCase {
    // Label printed by SCOPED_TRACE when this case fails.
    const char* name;
    Value value;
    std::uint32_t kind;                            // descriptor bits 30-31; ignored for null
    // Compared with the descriptor's length only when it is nonzero or the kind is not inline; see
    // the check in the loop below.
    std::size_t storedLength;                      // bytes as stored
    enum Form { plain, compressed, either } form;  // stored form starts with FF FE or not
};

// Masks the top two bits without shifting them, so the result compares directly with kInline,
// kSingle and kChain; for example 0x80000040 gives 0x80000000, inline, while the low 30 bits give
// a length of 64.
std::uint32_t kindOf(std::uint32_t lengthAndKind) {
    return lengthAndKind & 0xC0000000u;
}

TEST(BuilderRoundTrip, MemoStorageFollowsPayloadSize) {
    // Kinds as they appear in the masked descriptor word: inline payload in the row, a single LVAL
    // row, or a chain of LVAL rows (both kind bits clear).
    constexpr std::uint32_t kInline = 0x80000000u, kSingle = 0x40000000u, kChain = 0;
    // The expectations encode the thresholds: inline up to 64 stored bytes, one LVAL row up to
    // 3816, a chain beyond that. Compressed storage costs two marker bytes plus one per Latin
    // letter, so "abc" takes 5 bytes and 3815 Latin letters would take 3817, too many for one row,
    // so they stay plain at 7630 bytes.
    const std::vector<MemoCase> cases = {
        {"null memo has no descriptor", Null{}, 0, 0, MemoCase::plain},
        {"empty memo is a zero-length inline descriptor", std::u16string(), kInline, 0,
         MemoCase::plain},
        {"one Latin letter stays plain: compressing would add a byte", std::u16string(u"a"),
         kInline, 2, MemoCase::plain},
        {"two Latin letters stay plain: no saving either", std::u16string(u"ab"), kInline, 4,
         MemoCase::plain},
        {"three Latin letters compress", std::u16string(u"abc"), kInline, 5, MemoCase::compressed},
        {"32 Persian letters (64 bytes) stay inline", repeat(u"س", 32), kInline, 64,
         MemoCase::plain},
        {"33 Persian letters (66 bytes) take an LVAL row", repeat(u"س", 33), kSingle, 66,
         MemoCase::plain},
        {"62 Latin letters compress to 64 bytes, inline", repeat(u"q", 62), kInline, 64,
         MemoCase::compressed},
        {"63 Latin letters compress to 65 bytes, an LVAL row", repeat(u"q", 63), kSingle, 65,
         MemoCase::compressed},
        {"1908 Persian letters (3816 bytes) are the largest single row", repeat(u"ش", 1908),
         kSingle, 3816, MemoCase::plain},
        {"1909 Persian letters (3818 bytes) become a chain", repeat(u"ش", 1909), kChain, 3818,
         MemoCase::plain},
        {"3814 Latin letters compress to 3816 bytes, one row", repeat(u"w", 3814), kSingle, 3816,
         MemoCase::compressed},
        {"3815 Latin letters would compress past 3816: a plain chain", repeat(u"w", 3815), kChain,
         7630, MemoCase::plain},
        {"mixed Latin and Persian, short: inline",
         std::u16string(u"Jet 4 و متن فارسی with digits 2024"), kInline, 0, MemoCase::either},
        {"a 1 MB chain over many pages", repeat(u"کلمه ", 100000), kChain, 1000000,
         MemoCase::plain},
    };
    TableSpec table;
    table.name = u"memos";
    table.columns = {{u"n", ColumnType::longInteger}, {u"body", ColumnType::memo}};
    // Row i+1 carries case i, so the loop below can index rows and cases by the same position.
    for (std::size_t i = 0; i < cases.size(); ++i)
        table.rows.push_back({std::int64_t(i + 1), cases[i].value});
    DatabaseSpec spec;
    spec.tables = {table};
    ScratchFolder folder;
    const auto file = folder.file("memos.mdb");
    buildOrFail(file, spec);

    kelvora::test::expectTableEverywhere(file, "memos", names(table), table.rows);
    expectSoundStructure(file);

    const JetFileInspector inspect(file);
    // Locates the table's definition page; the assertion stops the test if the table is not found.
    const auto page = inspect.tablePage(u"memos");
    ASSERT_TRUE(page.has_value());
    const auto tdef = inspect.tdef(*page);
    const auto rows = inspect.tableRows(*page);
    ASSERT_EQ(rows.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const MemoCase& c = cases[i];
        SCOPED_TRACE(c.name);
        // Raw bytes of the body cell in row i; for a memo these start with the 12-byte descriptor.
        const auto cell = inspect.cell(tdef, rows[i], *tdef.column(u"body"));
        // A null memo must have no cell at all, not an empty descriptor.
        if (isNull(c.value)) {
            EXPECT_FALSE(cell.has_value());
            continue;
        }
        ASSERT_TRUE(cell.has_value());
        // The descriptor holds the length-and-kind word at offset 0, a row pointer at 4 and a word
        // at 8 that must be zero.
        ASSERT_GE(cell->size(), 12u);
        const std::uint32_t word = kelvora::test::getU32(*cell, 0);
        EXPECT_EQ(kindOf(word), c.kind);
        // The low 30 bits are the stored payload length.
        const std::size_t length = word & 0x3FFFFFFFu;
        // An expected length of 0 with the inline kind is not checked, as in the mixed-script case
        // whose compressed size the test does not fix.
        if (c.storedLength != 0 || c.kind != kInline) {
            EXPECT_EQ(length, c.storedLength);
        }
        EXPECT_EQ(kelvora::test::getU32(*cell, 8), 0u) << "chain stamp";
        std::vector<std::uint8_t> start;
        // Inline payload follows the descriptor directly in the cell, so the cell is exactly 12 +
        // length bytes.
        if (kindOf(word) == kInline) {
            EXPECT_EQ(cell->size(), 12 + length);
            start.assign(cell->begin() + 12, cell->end());
        } else {
            // Otherwise offset 4 addresses an LVAL row; the page holding it must carry the value
            // the test names as the LVAL owner.
            const auto lval = inspect.rowAt(kelvora::test::getU32(*cell, 4));
            EXPECT_EQ(inspect.u32(lval.page * JetFileInspector::kPage + 4), 0x4C41564Cu)
                << "LVAL owner";
            // A single row holds the whole payload, so its size equals length.
            if (kindOf(word) == kSingle) {
                EXPECT_EQ(lval.size, length);
            } else {
                // Each chain row begins with a 4-byte link, and the first is filled to at most
                // 4072 payload bytes: 3818 bytes give a 3822-byte row, and the 1 MB memo gives
                // 4076.
                EXPECT_EQ(lval.size, 4 + std::min<std::size_t>(length, 4072))
                    << "chunks are filled in order";
            }
            // Skips a chain row's 4-byte link to reach the payload, then takes its first two bytes
            // to test for the compressed marker.
            start = inspect.bytes(lval.start + (kindOf(word) == kChain ? 4 : 0), 2);
        }
        // Compressed payloads start with FF FE; payloads under two bytes cannot be tested, and
        // mixed-script cases accept either form.
        if (length >= 2 && c.form != MemoCase::either) {
            EXPECT_EQ(start[0] == 0xFF && start[1] == 0xFE, c.form == MemoCase::compressed);
        }
    }
}

// ---- text: compressed where it pays, plain otherwise

TEST(BuilderRoundTrip, TextIsCompressedOnlyWhereAllowedAndShorter) {
    struct TextCase {
        const char* name;
        std::u16string text;
        bool compressedInCompressibleColumn;
    };
    const std::vector<TextCase> cases = {
        {"Latin compresses", u"Hello, world", true},
        {"ASCII digits compress", u"0123456789", true},
        {"Persian stays plain", u"سلام بر شما", false},
        {"Persian digits stay plain", u"۱۲۳۴", false},
        {"mostly Latin with a Persian word compresses", u"The word کتاب means book in Persian",
         true},
        {"mostly Persian with a Latin letter stays plain", u"این متن فارسی است A", false},
        {"255 Latin letters", repeat(u"L", 255), true},
        {"255 Persian letters", repeat(u"پ", 255), false},
    };
    TableSpec table;
    table.name = u"texts";
    // The same text goes into a compressible and a non-compressible column, so each case checks
    // both columns.
    table.columns = {{u"packed", ColumnType::text, 255, true},
                     {u"plain", ColumnType::text, 255, false}};
    for (const TextCase& c : cases) table.rows.push_back({c.text, c.text});
    DatabaseSpec spec;
    spec.tables = {table};
    ScratchFolder folder;
    const auto file = folder.file("texts.mdb");
    buildOrFail(file, spec);
    kelvora::test::expectTableEverywhere(file, "texts", names(table), table.rows);

    const JetFileInspector inspect(file);
    const auto tdef = inspect.tdef(*inspect.tablePage(u"texts"));
    // The compressible flag from the spec must appear as extended flag 0x01 in the stored column
    // definition.
    EXPECT_EQ(tdef.column(u"packed")->extendedFlags, 0x01);
    EXPECT_EQ(tdef.column(u"plain")->extendedFlags, 0x00);
    const auto rows = inspect.tableRows(tdef.pages.front());
    ASSERT_EQ(rows.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto packed = *inspect.cell(tdef, rows[i], *tdef.column(u"packed"));
        const auto plain = *inspect.cell(tdef, rows[i], *tdef.column(u"plain"));
        // In the compressible column the FF FE marker appears exactly when the case expects
        // compression to pay.
        EXPECT_EQ(packed.size() >= 2 && packed[0] == 0xFF && packed[1] == 0xFE,
                  cases[i].compressedInCompressibleColumn);
        // Compression is kept only when it is no longer than plain UTF-16, so the packed cell
        // never exceeds two bytes per character.
        EXPECT_LE(packed.size(), 2 * cases[i].text.size());
        // The non-compressible column always stores plain UTF-16, exactly two bytes per character.
        EXPECT_EQ(plain.size(), 2 * cases[i].text.size());
    }
}

// ---- table sizes: empty, several pages, and usage maps in both forms

DatabaseSpec manyRowsSpec(std::size_t rowCount) {
    TableSpec table;
    table.name = u"many";
    table.columns = {{u"n", ColumnType::longInteger},
                     {u"kholase", ColumnType::text, 255, true},
                     {u"pasokh", ColumnType::memo}};
    // Every third row, starting with row 1, gets a memo of 100 Persian letters plus its number,
    // well past the 64-byte inline limit, so LVAL rows are needed; the other rows' memos are null.
    for (std::size_t i = 0; i < rowCount; ++i) {
        const std::u16string number = fromUtf8(std::to_string(i + 1));
        table.rows.push_back({std::int64_t(i + 1), u"عنوان " + number,
                              i % 3 == 0 ? Value(repeat(u"پاسخ ", 20) + number) : Value(Null{})});
    }
    // A second table with no rows checks that an empty table reads back as empty.
    TableSpec empty;
    empty.name = u"empty";
    empty.columns = {{u"kholase", ColumnType::text, 255, true}, {u"porsesh", ColumnType::memo}};
    DatabaseSpec spec;
    spec.tables = {table, empty};
    return spec;
}

TEST(BuilderRoundTrip, ThreeThousandRowsSpanSeveralPagesAndMapEntries) {
    struct MapCase {
        const char* name;
        std::size_t maxInlineBitmap;
        bool referenceMaps;
    };
    // A zero inline-bitmap limit forces every usage map into reference form with bitmap pages; the
    // default limit keeps them inline.
    const MapCase cases[] = {
        {"inline usage maps", build::kMaxInlineBitmapSize, false},
        {"reference usage maps with bitmap pages", 0, true},
    };
    const DatabaseSpec spec = manyRowsSpec(3000);
    for (const MapCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const auto file = folder.file("many.mdb");
        // BuildOptions is given only its first member, the largest inline bitmap size.
        buildOrFail(file, spec, {c.maxInlineBitmap});
        kelvora::test::expectTableEverywhere(file, "many", names(spec.tables[0]),
                                             spec.tables[0].rows);
        kelvora::test::expectTableEverywhere(file, "empty", names(spec.tables[1]), {});
        expectSoundStructure(file);

        const JetFileInspector inspect(file);
        const auto tdef = inspect.tdef(*inspect.tablePage(u"many"));
        EXPECT_EQ(tdef.rowCount, 3000u);
        // 3000 rows must occupy more than ten data pages in the table's owned map.
        EXPECT_GT(inspect.mapPages(tdef.ownedMap).size(), 10u)
            << "rows spread over several data pages";
        EXPECT_EQ(inspect.isReferenceMap(tdef.ownedMap), c.referenceMaps);
        // The free-space map must list one page only.
        EXPECT_EQ(inspect.mapPages(tdef.freeSpaceMap).size(), 1u)
            << "only the tail page takes new rows";
        ASSERT_EQ(tdef.longValueMaps.size(), 1u);
        // The memos over 64 bytes must have produced at least one LVAL page in the long-value map.
        EXPECT_FALSE(inspect.mapPages(tdef.longValueMaps[0].owned).empty());
    }
}

// ---- a table definition longer than one page

TEST(BuilderRoundTrip, WideTableDefinitionSpansSeveralPages) {
    TableSpec table;
    table.name = u"wide";
    std::vector<Value> row;
    // Two hundred names padded with x to 64 characters each make the definition too large for one
    // page; even columns are long integers, odd columns 4-character text holding the index, at
    // most "199".
    for (int i = 0; i < 200; ++i) {
        std::u16string name = fromUtf8("column_" + std::to_string(i) + "_");
        name += repeat(u"x", 64 - name.size());
        table.columns.push_back({name, i % 2 == 0 ? ColumnType::longInteger : ColumnType::text, 4});
        row.push_back(i % 2 == 0 ? Value(std::int64_t(i)) : Value(fromUtf8(std::to_string(i))));
    }
    table.rows = {row};
    DatabaseSpec spec;
    spec.tables = {table};
    ScratchFolder folder;
    const auto file = folder.file("wide.mdb");
    buildOrFail(file, spec);
    const JetFileInspector inspect(file);
    const auto tdef = inspect.tdef(*inspect.tablePage(u"wide"));
    // The definition must span at least seven pages, and the last of the 200 columns must keep its
    // full name.
    EXPECT_GE(tdef.pages.size(), 7u);
    EXPECT_EQ(tdef.columns.size(), 200u);
    EXPECT_EQ(tdef.columns.back().name, table.columns.back().name);
    kelvora::test::expectTableEverywhere(file, "wide", names(table), table.rows);
    expectSoundStructure(file);
}

// ---- rows streamed from a source

TEST(BuilderRoundTrip, RowsFromASourceMatchRowsGivenInFull) {
    DatabaseSpec listed = manyRowsSpec(600);
    DatabaseSpec streamed = listed;
    std::size_t next = 0;
    const auto rows = listed.tables[0].rows;
    streamed.tables[0].rows.clear();
    // The source replays the listed rows in order and returns false after the last one to end the
    // table.
    streamed.tables[0].source = [&](std::vector<Value>& row) {
        if (next == rows.size()) return false;
        row = rows[next++];
        return true;
    };
    ScratchFolder folder;
    buildOrFail(folder.file("listed.mdb"), listed);
    buildOrFail(folder.file("streamed.mdb"), streamed);
    // Both files must be byte-identical, so rows from a source and rows given in full are written
    // the same way.
    EXPECT_EQ(kelvora::test::readFileBytes(folder.file("listed.mdb")),
              kelvora::test::readFileBytes(folder.file("streamed.mdb")));
}

}  // namespace
