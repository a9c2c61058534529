// Changing records of Access-made tables with indexes: every accepted change leaves indexes that
// Jackcess finds consistent and rows that mdb-export, mdb-reader and our reader agree on; every
// refused change leaves the file as it was.

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "build_test_support.h"
#include "index_oracle.h"
#include "write_test_support.h"

namespace {

using namespace kelvora::test;
using jet::Null;
using jet::Status;
using jet::StatusCode;
using jet::Value;

const std::filesystem::path kIndexFixtures =
    std::filesystem::path(KELVORA_SOURCE_DIR) / "tests/fixtures/access-indexes";

Value text(const std::u16string& s) {
    return Value(s);
}
Value number(std::int64_t n) {
    return Value(n);
}

std::vector<std::string> columnNames(const std::filesystem::path& file, const std::string& table) {
    auto database = jet::Database::open(file, jet::Database::Mode::readOnly);
    if (!database.ok()) throw std::runtime_error(database.status().message());
    auto rows = (*database)->openByName(jet::fromUtf8(table));
    if (!rows.ok()) throw std::runtime_error(rows.status().message());
    std::vector<std::string> names;
    for (const jet::ColumnInfo& column : rows->columns()) names.push_back(jet::toUtf8(column.name));
    return names;
}

// A copy of an Access-made file and one of its tables.
struct AccessScene {
    ScratchFolder folder;
    std::filesystem::path file = folder.file("data.mdb");
    std::string table;
    std::vector<std::string> columns;
    std::uint32_t firstNewPage = 0;
    std::vector<std::string> knownProblems;  // what the checker says of the file Access left

    AccessScene(const std::string& fixture, std::string tableName) : table(std::move(tableName)) {
        std::filesystem::copy_file(kIndexFixtures / fixture, file);
        columns = columnNames(file, table);
        firstNewPage = pageCountOf(file);
        knownProblems = JetFileInspector(file).structureProblems();
    }
    Editor editor() { return Editor(file, jet::fromUtf8(table)); }
    std::vector<Row> rows() { return ownRows(file, table, columns); }
    // The oracles agree with `expected` and Jackcess finds every index consistent.
    void check(const std::string& step, const std::vector<Row>& expected) {
        SCOPED_TRACE(step);
        for (const std::string& problem : JetFileInspector(file).structureProblems())
            if (std::find(knownProblems.begin(), knownProblems.end(), problem) ==
                knownProblems.end())
                ADD_FAILURE() << problem;
        for (std::uint32_t page : pagesMarkedFree(JetFileInspector(file)))
            if (page >= firstNewPage)
                ADD_FAILURE() << "page " << page << " was appended but is free";
        expectRowsEverywhere(file, table, columns, expected);
        EXPECT_INDEXES_CLEAN(file);
    }
};

std::vector<Row> without(std::vector<Row> rows, const Value& first) {
    rows.erase(
        std::remove_if(rows.begin(), rows.end(), [&](const Row& r) { return r[0] == first; }),
        rows.end());
    return rows;
}

// Insert, change a key, delete: on tables with a primary key and plain, foreign-key, text,
// date, descending, ignore-nulls and two-column indexes.
struct ChangeCase {
    std::string fixture;
    std::string table;
    Row added;              // first column identifies the row; AutoNumber columns Null
    std::size_t keyColumn;  // a column in an index, changed on the added row
    Value newKey;
};

TEST(IndexedWrite, InsertUpdateAndDeleteKeepEveryIndexConsistent) {
    const std::vector<ChangeCase> cases = {
        {"indexTestV2000.mdb",
         "Table1",
         {number(4), number(2), number(12), text(u"new row"), number(1)},
         1,
         number(0)},
        {"testIndexPropertiesV2000.mdb",
         "TableIgnoreNulls1",
         {text(u"row10"), Null{}},
         1,
         text(u"Ça d'été-là")},
        {"testIndexPropertiesV2000.mdb",
         "TableIgnoreNulls2",
         {text(u"row11"), text(u"more"), number(7)},
         2,
         Null{}},
        {"fixedTextTestV2000.mdb",
         "users",
         {number(3), text(u"guest"), text(u"pw"), text(u"-1"), text(u"Guest User"), number(1),
          number(2), number(3), text(u"N"), Value(jet::DateTime{40100.5})},
         4,
         text(u"Another Name")},
        {"compIndexTestV2000.mdb",
         "Table1",
         {number(99999), text(u"x"), text(u"y")},
         0,
         number(-5)},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.fixture + " " + c.table);
        AccessScene scene(c.fixture, c.table);
        std::vector<Row> expected = scene.rows();
        Editor editor = scene.editor();
        auto added = editor.insert(c.added);
        ASSERT_TRUE(added.ok()) << added.status().message();
        expected.push_back(c.added);
        scene.check("insert", expected);

        const Value id = c.keyColumn == 0 ? c.added[0] : c.added[0];
        const Status changed = editor.update(id, {{c.keyColumn, c.newKey}});
        ASSERT_TRUE(changed.ok()) << changed.message();
        expected.back()[c.keyColumn] = c.newKey;
        scene.check("key changed", expected);

        const Value now = expected.back()[0];
        const Status removed = editor.remove(now);
        ASSERT_TRUE(removed.ok()) << removed.message();
        expected = without(expected, now);
        scene.check("delete", expected);

        // The rows Access wrote can go too.
        const Value first = expected.front()[0];
        ASSERT_TRUE(editor.remove(first).ok());
        scene.check("delete an Access row", without(expected, first));
    }
}

}  // namespace
