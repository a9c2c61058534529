// What jet::createDatabase refuses, with messages that name the table, row and column, and the
// promise that a failed build leaves whatever was at the target untouched.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "build_test_support.h"
#include "jet/builder.h"
#include "test_files.h"

namespace {

using namespace jet;
using kelvora::test::ScratchFolder;

// Tests what createDatabase refuses and what it leaves on disk. Each broken description must fail
// with invalidArgument and a message naming the table, row and column, with the target folder left
// empty. A memo in a nearly full row must move out of the row instead of failing. A build that
// fails late must leave an existing file byte-for-byte unchanged and remove its temporary file,
// and a missing folder must give ioError. validSpec builds the valid one-table, one-query
// description that every error case starts from and then breaks in one place.
DatabaseDescription validSpec() {
    TableDescription table;
    table.name = u"ejaz";
    table.columns = {{u"kholase", ColumnType::text, 10, true},
                     {u"porsesh", ColumnType::memo},
                     {u"shomare", ColumnType::longInteger},
                     {u"taeed", ColumnType::boolean},
                     {u"tarikh", ColumnType::dateTime}};
    table.rows = {
        {std::u16string(u"a"), std::u16string(u"b"), std::int64_t{1}, true, DateTime{45000}},
        {std::u16string(u"c"), Null{}, std::int64_t{2}, false, Null{}}};
    DatabaseDescription spec;
    spec.tables = {table};
    spec.queries = {{u"Qejaz", u"ejaz"}};
    return spec;
}

// One refusal scenario: breakIt mutates a fresh copy of validSpec, and every string in
// messageParts must appear somewhere in the status message.
struct ErrorCase {
    const char* name;
    std::function<void(DatabaseDescription&)> breakIt;
    std::vector<std::string> messageParts;
};

TEST(BuilderErrors, InvalidSpecsAreRefusedWithWhereAndWhy) {
    const std::vector<ErrorCase> cases = {
        {"empty table name",
         [](DatabaseDescription& s) { s.tables[0].name.clear(); },
         {"table", "empty name"}},
        {"65-character name",
         [](DatabaseDescription& s) { s.tables[0].name = std::u16string(65, u'n'); },
         {"64"}},
        {"dot in a name",
         [](DatabaseDescription& s) { s.tables[0].name = u"a.b"; },
         {"'a.b'", "'.'"}},
        {"exclamation mark in a name",
         [](DatabaseDescription& s) { s.tables[0].name = u"a!b"; },
         {"'!'"}},
        {"backquote in a name", [](DatabaseDescription& s) { s.tables[0].name = u"a`b"; }, {"'`'"}},
        {"bracket in a column name",
         [](DatabaseDescription& s) { s.tables[0].columns[1].name = u"p[1]"; },
         {"column 2 of table 'ejaz'", "'['"}},
        {"leading space",
         [](DatabaseDescription& s) { s.tables[0].name = u" ejaz"; },
         {"starts with a space"}},
        {"control character",
         [](DatabaseDescription& s) { s.tables[0].name = u"ej\taz"; },
         {"control character"}},
        {"two tables differing only in case",
         [](DatabaseDescription& s) {
             // The copy keeps every column and row, so the only fault is the upper-case name; the
             // expected "already" message means names are compared without regard to case.
             s.tables.push_back(s.tables[0]);
             s.tables[1].name = u"EJAZ";
         },
         {"'EJAZ'", "already"}},
        {"a query named like a table",
         [](DatabaseDescription& s) { s.queries[0].name = u"Ejaz"; },
         {"query 'Ejaz'", "already"}},
        {"a system table's name",
         [](DatabaseDescription& s) { s.tables[0].name = u"msysobjects"; },
         {"system table"}},
        {"two columns of one name",
         [](DatabaseDescription& s) { s.tables[0].columns[1].name = u"KHOLASE"; },
         {"two columns named 'KHOLASE'"}},
        {"no columns",
         [](DatabaseDescription& s) {
             // Rows are cleared too, so five-value rows against zero columns cannot be reported as
             // a separate fault.
             s.tables[0].columns.clear();
             s.tables[0].rows.clear();
         },
         {"no columns"}},
        {"text length 0",
         [](DatabaseDescription& s) { s.tables[0].columns[0].textLength = 0; },
         {"'kholase'", "1..255"}},
        {"text length 256",
         [](DatabaseDescription& s) { s.tables[0].columns[0].textLength = 256; },
         {"256"}},
        {"decimal columns are not written",
         [](DatabaseDescription& s) { s.tables[0].columns[2].type = ColumnType::decimal; },
         {"'shomare'", "cannot be written"}},
        {"text longer than its column",
         [](DatabaseDescription& s) { s.tables[0].rows[1][0] = std::u16string(11, u'x'); },
         {"table 'ejaz', row 2, column 'kholase'", "11 characters", "10"}},
        {"a number in a text column",
         [](DatabaseDescription& s) { s.tables[0].rows[0][0] = std::int64_t{5}; },
         {"row 1, column 'kholase'", "text", "an integer"}},
        {"text in a long column",
         [](DatabaseDescription& s) { s.tables[0].rows[1][2] = std::u16string(u"2"); },
         {"row 2, column 'shomare'", "long"}},
        {"a long out of range",
         [](DatabaseDescription& s) { s.tables[0].rows[0][2] = std::int64_t{1} << 31; },
         {"column 'shomare'", "2147483648", "outside"}},
        {"a null Yes/No value",
         [](DatabaseDescription& s) { s.tables[0].rows[1][3] = Null{}; },
         {"row 2, column 'taeed'", "cannot be null"}},
        {"a row with a value missing",
         [](DatabaseDescription& s) { s.tables[0].rows[1].pop_back(); },
         {"table 'ejaz', row 2", "4 values for 5 columns"}},
        {"a date that is not a number",
         [](DatabaseDescription& s) { s.tables[0].rows[0][4] = DateTime{std::nan("")}; },
         {"column 'tarikh'", "finite"}},
        {"a creation date that is not a date",
         [](DatabaseDescription& s) { s.creationDate = 1e12; },
         {"creation date"}},
        {"a row over 4060 bytes",
         [](DatabaseDescription& s) {
             // Nine text columns of 255 Persian letters hold 2 UTF-16 bytes per letter and are not
             // compressible, so 9 × 510 = 4590 bytes, over the 4060 limit the message must name.
             TableDescription wide;
             wide.name = u"wide";
             std::vector<Value> row;
             for (int i = 0; i < 9; ++i) {
                 wide.columns.push_back(
                     {fromUtf8("c" + std::to_string(i)), ColumnType::text, 255, false});
                 row.push_back(std::u16string(255, u'ف'));
             }
             wide.rows = {row};
             s.tables.push_back(wide);
         },
         {"table 'wide', row 1", "4060"}},
    };
    // Each case gets its own spec and its own folder, so one case's mutation or leftover files
    // cannot affect the next.
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        DatabaseDescription spec = validSpec();
        c.breakIt(spec);
        ScratchFolder folder;
        // The target lies inside the scratch folder, so the emptiness check below also covers any
        // temporary file made beside it.
        const Status status = createDatabase(folder.file("bad.mdb"), spec);
        ASSERT_FALSE(status.ok());
        // Every description fault must map to invalidArgument, unlike the I/O failure tested
        // further down.
        EXPECT_EQ(status.code(), StatusCode::invalidArgument);
        for (const std::string& part : c.messageParts)
            EXPECT_NE(status.message().find(part), std::string::npos)
                << status.message() << " lacks " << part;
        // The folder must contain nothing at all, not even a partial or temporary file.
        EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << "a failed build left files behind";
    }
}

TEST(BuilderErrors, MemosMoveOutOfAFullRowInsteadOfFailing) {
    // Eight 255-character Persian titles leave no room for a 60-byte inline memo.
    TableDescription table;
    // The seven full titles take 7 × 510 = 3570 bytes and the 200-letter one 400 more, so the text
    // alone uses 3970 bytes of the row.
    table.name = u"full";
    std::vector<Value> row;
    for (int i = 0; i < 7; ++i) {
        table.columns.push_back({fromUtf8("t" + std::to_string(i)), ColumnType::text, 255, false});
        row.push_back(std::u16string(255, u'ق'));
    }
    table.columns.push_back({u"t7", ColumnType::text, 255, false});
    row.push_back(std::u16string(200, u'ق'));
    // The memo holds 30 Persian letters, 60 bytes, which with its descriptor does not fit the room
    // the titles leave.
    table.columns.push_back({u"note", ColumnType::memo});
    row.push_back(std::u16string(30, u'ن'));
    table.rows = {row};
    DatabaseDescription spec;
    spec.tables = {table};
    ScratchFolder folder;
    const Status status = createDatabase(folder.file("full.mdb"), spec);
    // The build must succeed, which means the memo was moved out of the row instead of the row
    // being refused.
    ASSERT_TRUE(status.ok()) << status.message();
    std::vector<std::string> columns;
    for (const ColumnDescription& column : table.columns) columns.push_back(toUtf8(column.name));
    // Reading back through the shared helper shows the moved memo still returns its full 30
    // letters.
    kelvora::test::expectTableEverywhere(folder.file("full.mdb"), "full", columns, table.rows);
}

// Builds a valid file first and records its bytes, then attempts a failing build at the same path.
TEST(BuilderErrors, AFailedBuildLeavesTheOldFileInPlace) {
    ScratchFolder folder;
    const auto target = folder.file("content.mdb");
    ASSERT_TRUE(createDatabase(target, validSpec()).ok());
    const auto before = kelvora::test::readFileBytes(target);

    DatabaseDescription failing = validSpec();
    std::size_t produced = 0;
    // Listed rows are cleared so that every row comes from the source callback.
    failing.tables[0].rows.clear();
    // Thousands of good rows are written before the bad one: the build fails late.
    failing.tables[0].source = [&](std::vector<Value>& row) {
        ++produced;
        row = {std::u16string(u"t"), std::u16string(200, u'x'), std::int64_t(produced), true,
               Null{}};
        // The text replaces the integer in column 3, 'shomare', and since produced counts from 1
        // the message must say row 5000.
        if (produced == 5000) row[2] = std::u16string(u"not a number");
        return true;
    };
    const Status status = createDatabase(target, failing);
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.message().find("row 5000, column 'shomare'"), std::string::npos)
        << status.message();
    // The earlier file must be byte-identical to before the failed build.
    EXPECT_EQ(kelvora::test::readFileBytes(target), before);
    // Counts directory entries; exactly one, the original file, means the temporary file from the
    // failed build was deleted.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path()))
        ++entries;
    EXPECT_EQ(entries, 1u) << "the temporary file was removed";

    // A folder that does not exist: an I/O error, nothing created.
    const Status missing = createDatabase(folder.file("no/such/folder/x.mdb"), validSpec());
    EXPECT_EQ(missing.code(), StatusCode::ioError);
    EXPECT_NE(missing.message().find("no/such/folder"), std::string::npos) << missing.message();
}

}  // namespace
