// The catalogue, header and saved queries of files made by jet::createDatabase, as mdbtools,
// mdb-reader and the engine's reader see them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "build_oracles.h"
#include "build_test_support.h"
#include "format/header_mask.h"
#include "jet/builder.h"
#include "jet/database.h"
#include "jet_file_inspector.h"

namespace {

using namespace jet;
using kelvora::test::JetFileInspector;
using kelvora::test::ScratchFolder;

// Tables in the order createDatabase is given them, which every reader is expected to list
// unchanged.
const std::vector<std::string> kTables = {"kolliyat", "ejaz",    "elm",     "payambaran",
                                          "vahy",     "mohamad", "pkelvora"};

// The shape of the program's content file: seven tables of a title and three memos, each with
// its SELECT * query.
DatabaseDescription contentSpec(std::size_t rowsPerTable) {
    // Row i of every table holds a numbered title, question and answer, with pavaraghi null on
    // even i: contentSpec(3) gives rows 1 to 3, and only row 2 has a footnote. Each table's query
    // is its name after a Q, reading that table.
    DatabaseDescription spec;
    for (const std::string& name : kTables) {
        TableDescription table;
        table.name = fromUtf8(name);
        table.columns = {{u"kholase", ColumnType::text, 255, true},
                         {u"porsesh", ColumnType::memo},
                         {u"pasokh", ColumnType::memo},
                         {u"pavaraghi", ColumnType::memo}};
        for (std::size_t i = 0; i < rowsPerTable; ++i) {
            const std::u16string n = fromUtf8(std::to_string(i + 1));
            table.rows.push_back({u"پرسش " + n, u"متن پرسش " + n, u"پاسخ " + n,
                                  i % 2 == 0 ? Value(Null{}) : Value(u"پاورقی " + n)});
        }
        spec.tables.push_back(std::move(table));
        spec.queries.push_back({fromUtf8("Q" + name), fromUtf8(name)});
    }
    return spec;
}

// Finds the column by header name; a missing column is recorded as a failure and yields an empty
// string, so the test goes on.
std::string field(const kelvora::test::OracleTable& table, const kelvora::test::CsvRow& row,
                  const std::string& column) {
    for (std::size_t c = 0; c < table.header.size(); ++c)
        if (table.header[c] == column) return row.at(c);
    ADD_FAILURE() << "no column " << column;
    return {};
}

class BuilderCatalogue : public ::testing::Test {
protected:
    // One content file with three rows per table, built once and read by every test of the suite.
    static void SetUpTestSuite() {
        s_folder = new ScratchFolder;
        const Status status = createDatabase(file(), contentSpec(3));
        ASSERT_TRUE(status.ok()) << status.message();
    }
    static void TearDownTestSuite() {
        delete s_folder;
        s_folder = nullptr;
    }
    // The same path on each call, inside the suite's scratch folder.
    static std::filesystem::path file() { return s_folder->file("content.mdb"); }
    static ScratchFolder* s_folder;
};
ScratchFolder* BuilderCatalogue::s_folder = nullptr;

TEST_F(BuilderCatalogue, EveryReaderListsTheTablesInOrder) {
    // Stops the test unless mdbExportMissing reports nothing.
    ASSERT_EQ(kelvora::test::mdbExportMissing(), "");  // mdbtools
    EXPECT_EQ(kelvora::test::mdbToolsTableNames(file()), kTables);
    // The mdb-reader script runs under node with stderr merged into stdout, so a failing run shows
    // its error among the compared lines.
    const auto listed = kelvora::test::outputLines(kelvora::test::runCommand(
        "node " + kelvora::test::shellQuote(kelvora::test::mdbReaderScript().string()) + " " +
        kelvora::test::shellQuote(file().string()) + " 2>&1"));
    // mdbReaderMissing is appended to a failure, to tell an absent tool apart from wrong output.
    EXPECT_EQ(listed, kTables) << kelvora::test::mdbReaderMissing();
    auto database = Database::open(file(), Database::Mode::readOnly);
    ASSERT_TRUE(database.ok()) << database.status().message();
    std::vector<std::string> own;
    for (const auto& name : (*database)->tableNames()) own.push_back(toUtf8(name));
    EXPECT_EQ(own, kTables);
}

TEST_F(BuilderCatalogue, SavedQueriesAreListedAndSelectTheirTable) {
    ASSERT_EQ(kelvora::test::mdbExportMissing(), "");  // mdbtools
    std::vector<std::string> expected;
    for (const std::string& table : kTables) expected.push_back("Q" + table);
    EXPECT_EQ(kelvora::test::mdbToolsQueryNames(file()), expected);
    for (const std::string& table : kTables) {
        SCOPED_TRACE(table);
        // mdbtools must show each query's SQL reading from its own table, bracketed.
        EXPECT_NE(kelvora::test::mdbToolsQuerySql(file(), "Q" + table).find("FROM [" + table + "]"),
                  std::string::npos);
    }

    auto database = Database::open(file(), Database::Mode::readOnly);
    ASSERT_TRUE(database.ok()) << database.status().message();
    std::vector<std::string> own;
    for (const QueryInfo& query : (*database)->queries()) {
        own.push_back(toUtf8(query.name));
        // The high four flag bits must be zero for each query, which the message ties to a select
        // query.
        EXPECT_EQ(query.flags & 0xF0, 0u) << toUtf8(query.name) << " is a select query";
    }
    EXPECT_EQ(own, expected);
    auto viaQuery = (*database)->openByName(u"Qejaz");
    ASSERT_TRUE(viaQuery.ok()) << viaQuery.status().message();
    // Three rows, since the suite's file was built with contentSpec(3).
    EXPECT_EQ(viaQuery->rowCount(), 3u);
}

TEST_F(BuilderCatalogue, CatalogueRowsFollowTheEngine) {
    const auto objects = kelvora::test::mdbReaderRows(file(), "MSysObjects");
    ASSERT_TRUE(objects.ok) << objects.error;
    const JetFileInspector inspect(file());
    // The engine's own objects come first, as in a file Jet itself made: the same ids, names,
    // types, parents and flags, in the same order.
    const auto jetMade =
        kelvora::test::mdbReaderRows(kelvora::test::testdataFile("adox_jet4.mdb"), "MSysObjects");
    ASSERT_TRUE(jetMade.ok) << jetMade.error;
    std::vector<std::vector<std::string>> engineRows;
    // Copies rows of the Jet-made file until the first object whose parent matches the one the
    // user tables carry below and whose name lacks the MSys prefix.
    for (const auto& row : jetMade.rows) {
        if (field(jetMade, row, "ParentId") == "251658241" &&
            !field(jetMade, row, "Name").starts_with("MSys"))
            break;  // the first object of the file's own
        engineRows.push_back({field(jetMade, row, "Id"), field(jetMade, row, "Name"),
                              field(jetMade, row, "Type"), field(jetMade, row, "ParentId"),
                              field(jetMade, row, "Flags")});
    }
    ASSERT_EQ(engineRows.size(), 8u) << "containers, MSysDb and the four system tables";
    // After the engine's eight rows come one row for each table and one for its query: 8 + 2 × 7 =
    // 22.
    ASSERT_EQ(objects.rows.size(), engineRows.size() + 2 * kTables.size());
    for (std::size_t i = 0; i < engineRows.size(); ++i) {
        const auto& row = objects.rows[i];
        EXPECT_EQ(
            (std::vector<std::string>{field(objects, row, "Id"), field(objects, row, "Name"),
                                      field(objects, row, "Type"), field(objects, row, "ParentId"),
                                      field(objects, row, "Flags")}),
            engineRows[i]);
    }

    // User tables: Id = TDEF page; saved queries: Id with the high bit set; all under Tables.
    std::vector<std::string> queryIds;
    for (std::size_t i = engineRows.size(); i < objects.rows.size(); ++i) {
        const auto& row = objects.rows[i];
        const std::string name = field(objects, row, "Name");
        SCOPED_TRACE(name);
        EXPECT_EQ(field(objects, row, "ParentId"), "251658241");
        EXPECT_EQ(field(objects, row, "Flags"), "0");
        const long long id = std::stoll(field(objects, row, "Id"));
        // All names in kTables begin in lower case, so a leading Q marks a query.
        if (name[0] == 'Q') {
            EXPECT_EQ(field(objects, row, "Type"), "5");
            EXPECT_LT(id, 0) << "high bit set";
            queryIds.push_back(field(objects, row, "Id"));
        } else {
            EXPECT_EQ(field(objects, row, "Type"), "1");
            // A table's Id must be its TDEF page as the inspector finds it, and that page must
            // have type 0x02.
            EXPECT_EQ(static_cast<std::uint32_t>(id), *inspect.tablePage(fromUtf8(name)));
            EXPECT_EQ(inspect.pageType(static_cast<std::uint32_t>(id)), 0x02);
        }
    }
    ASSERT_EQ(queryIds.size(), kTables.size());

    const auto queries = kelvora::test::mdbReaderRows(file(), "MSysQueries");
    ASSERT_TRUE(queries.ok) << queries.error;
    // Five rows for each query, in query order, so row 5q + r is row r of query q.
    ASSERT_EQ(queries.rows.size(), 5 * kTables.size());
    const std::string null = kelvora::test::kCsvNull;
    for (std::size_t q = 0; q < kTables.size(); ++q) {
        SCOPED_TRACE(kTables[q]);
        // Attribute, Flag, Name1 and Order of the five rows; only the Attribute 5 row names the
        // table read.
        const std::vector<std::vector<std::string>> expected = {
            {"0", "0", null, "00000001"},   {"1", "1", null, "00000002"},
            {"3", "1", null, "00000003"},   {"5", "0", kTables[q], "00000004"},
            {"255", "0", null, "00000005"},
        };
        for (std::size_t r = 0; r < expected.size(); ++r) {
            const auto& row = queries.rows[5 * q + r];
            EXPECT_EQ(field(queries, row, "ObjectId"), queryIds[q]);
            EXPECT_EQ((std::vector<std::string>{
                          field(queries, row, "Attribute"), field(queries, row, "Flag"),
                          field(queries, row, "Name1"), field(queries, row, "Order")}),
                      expected[r]);
        }
    }

    // Two access entries for every table and query.
    const auto aces = kelvora::test::mdbReaderRows(file(), "MSysACEs");
    ASSERT_TRUE(aces.ok) << aces.error;
    // Counted across all of MSysACEs, so a missing or doubled entry for any table or query fails.
    for (std::size_t i = engineRows.size(); i < objects.rows.size(); ++i) {
        const std::string id = field(objects, objects.rows[i], "Id");
        std::size_t count = 0;
        for (const auto& row : aces.rows) count += field(aces, row, "ObjectId") == id;
        EXPECT_EQ(count, 2u) << field(objects, objects.rows[i], "Name");
    }
}

TEST_F(BuilderCatalogue, SchemaShowsTheColumns) {
    ASSERT_EQ(kelvora::test::mdbExportMissing(), "");  // mdbtools
    int status = -1;
    const std::string schema = kelvora::test::mdbToolsSchema(file(), &status);
    // mdbtools must exit with 0 as well as print the schema; the schema text is shown with a
    // failure.
    EXPECT_EQ(status, 0) << schema;
    for (const std::string& table : kTables)
        EXPECT_NE(schema.find("CREATE TABLE [" + table + "]"), std::string::npos) << table;
    // Matches mdbtools' exact spacing, tabs included; the first 800 characters of the schema are
    // shown on failure.
    EXPECT_NE(schema.find("[kholase]\t\t\tText (255)"), std::string::npos) << schema.substr(0, 800);
    EXPECT_NE(schema.find("[pavaraghi]\t\t\tMemo/Hyperlink"), std::string::npos)
        << schema.substr(0, 800);
}

TEST_F(BuilderCatalogue, HeaderAndGlobalMapHoldTheEngineDefaults) {
    const JetFileInspector inspect(file());
    std::vector<std::uint8_t> header = inspect.bytes(0, JetFileInspector::kPage);
    // The stored header is masked, so fields are read only after the mask is applied to this copy.
    jet::applyHeaderMask(header.data());
    using kelvora::test::getU16;
    using kelvora::test::getU32;
    EXPECT_EQ(header[0x00], 0x00);
    EXPECT_EQ(std::string(header.begin() + 4, header.begin() + 19), "Standard Jet DB");
    EXPECT_EQ(header[0x14], 0x01) << "Jet 4";
    EXPECT_EQ(getU32(header, 0x20), 2u);
    EXPECT_EQ(getU32(header, 0x2C), 5u);
    EXPECT_EQ(getU16(header, 0x3C), 1252) << "code page";
    EXPECT_EQ(getU32(header, 0x3E), 0u) << "not encrypted";
    EXPECT_EQ(getU16(header, 0x6E), 1033) << "General sort order";
    EXPECT_EQ(header[0x71], 0) << "sort-order version";
    double created = 0;
    std::memcpy(&created, header.data() + 0x72, sizeof created);
    EXPECT_EQ(created, DatabaseDescription{}.creationDate);
    // The whole-day part of the creation date, truncated toward zero and taken as 32 bits.
    const auto days = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::trunc(created)));
    // The ten 32-bit words from 0x42 must each equal days, so each XORs to zero, which the message
    // calls an empty password.
    for (std::size_t i = 0; i < 40; i += 4)
        EXPECT_EQ(getU32(header, 0x42 + i) ^ days, 0u) << "empty password at byte " << i;
    EXPECT_EQ(getU32(header, 0x98), 0x654u);
    EXPECT_EQ(std::string(header.begin() + 0x9C, header.begin() + 0x9F), "4.0");
    // 256 two-byte commit slots from 0xE00, each 00 then 01.
    for (std::size_t slot = 0; slot < 256; ++slot) {
        ASSERT_EQ(header[0xE00 + 2 * slot], 0x00) << "commit slot " << slot;
        ASSERT_EQ(header[0xE01 + 2 * slot], 0x01) << "commit slot " << slot;
    }

    // Page 1, row 0: set bits are free pages; every page the file has is in use.
    const auto global = inspect.rowAt(1u << 8);
    // rowAt and mapPages take page << 8 | row, so 1u << 8 is page 1, row 0.
    const auto freePages = inspect.mapPages(1u << 8);
    ASSERT_FALSE(freePages.empty());
    // The first free page is the one just past the file's end, so pages 0 to pageCount - 1 are all
    // in use.
    EXPECT_EQ(freePages.front(), inspect.pageCount());
    // Every bit after the row's first five bytes counts a page: a 133-byte row gives (133 - 5) × 8
    // = 1024 pages, of which a 20-page file leaves 1004 free.
    EXPECT_EQ(freePages.size(), (global.size - 5) * 8 - inspect.pageCount());
    EXPECT_EQ(inspect.rowAt((1u << 8) | 1).size, 69u);

    auto database = Database::open(file(), Database::Mode::readOnly);
    EXPECT_TRUE(database.ok()) << "own reader accepts the header: " << database.status().message();
}

TEST(BuilderCatalogueFixtures, SmallVariantsReadEverywhere) {
    ASSERT_EQ(kelvora::test::mdbExportMissing(), "");  // mdbtools
    struct Variant {
        const char* name;
        DatabaseDescription spec;
        std::vector<std::string> tables;
        std::vector<std::string> queries;
    };
    // Each variant starts from one row per table and changes a single thing.
    DatabaseDescription missingTable = contentSpec(1);
    // Index 2 is elm; its query stays, so Qelm is listed with no table behind it.
    missingTable.tables.erase(missingTable.tables.begin() + 2);  // elm
    DatabaseDescription missingQuery = contentSpec(1);
    missingQuery.queries.pop_back();
    DatabaseDescription extraColumn = contentSpec(1);
    extraColumn.tables[0].columns.push_back({u"tarikh", ColumnType::dateTime});
    // contentSpec(1) gives one row, so row 0 is the table's only row, and it gets the date for the
    // new column.
    extraColumn.tables[0].rows[0].push_back(DateTime{45000});
    // The empty description must still make a file whose catalogue lists no tables and no queries.
    const Variant variants[] = {
        {"nothing but the catalogue", DatabaseDescription{}, {}, {}},
        {"a table missing; its query kept, pointing at nothing",
         missingTable,
         {"kolliyat", "ejaz", "payambaran", "vahy", "mohamad", "pkelvora"},
         {"Qkolliyat", "Qejaz", "Qelm", "Qpayambaran", "Qvahy", "Qmohamad", "Qpkelvora"}},
        {"a query missing",
         missingQuery,
         kTables,
         {"Qkolliyat", "Qejaz", "Qelm", "Qpayambaran", "Qvahy", "Qmohamad"}},
        {"an extra column",
         extraColumn,
         kTables,
         {"Qkolliyat", "Qejaz", "Qelm", "Qpayambaran", "Qvahy", "Qmohamad", "Qpkelvora"}},
    };
    for (const Variant& variant : variants) {
        SCOPED_TRACE(variant.name);
        // A fresh folder for each variant.
        ScratchFolder folder;
        const auto file = folder.file("variant.mdb");
        const Status status = createDatabase(file, variant.spec);
        ASSERT_TRUE(status.ok()) << status.message();
        EXPECT_EQ(kelvora::test::mdbToolsTableNames(file), variant.tables);
        EXPECT_EQ(kelvora::test::mdbToolsQueryNames(file), variant.queries);
        // The first table carries the variations; one is enough to read back in full.
        for (const TableDescription& table : variant.spec.tables) {
            // Leaves the loop after the first table; the empty variant has no tables and checks
            // none.
            if (&table != &variant.spec.tables.front()) break;
            std::vector<std::string> columns;
            for (const ColumnDescription& column : table.columns)
                columns.push_back(toUtf8(column.name));
            // expectTableEverywhere compares this table's columns and rows with the description it
            // was built from.
            kelvora::test::expectTableEverywhere(file, toUtf8(table.name), columns, table.rows);
        }
        // Each structural problem the inspector finds is its own failure, so one run reports them
        // all.
        for (const std::string& problem : JetFileInspector(file).structureProblems())
            ADD_FAILURE() << problem;
    }
}

}  // namespace
