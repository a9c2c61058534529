// Changing records of Access-made tables with indexes: every accepted change leaves indexes that
// Jackcess finds consistent and rows that mdb-export, mdb-reader and our reader agree on; every
// refused change leaves the file as it was.

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "build_test_support.h"
#include "index_oracle.h"
#include "pager/database_file.h"
#include "pager/page_source.h"
#include "read/catalogue.h"
#include "read/index_definition.h"
#include "read/usage_map.h"
#include "write/index_tree.h"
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

// Opens the file read-only and throws on failure; the exception ends the test, which gtest reports
// as a failure.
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
    // Declared before file, which is initialised from it; members are initialised in declaration
    // order, so this order must stay.
    ScratchFolder folder;
    std::filesystem::path file = folder.file("data.mdb");
    std::string table;
    std::vector<std::string> columns;
    // Taken before any change, so check reports only problems a change introduced.
    std::vector<std::string> knownProblems;  // what the checker says of the file Access left
    // Whether mdb-export and mdb-reader are compared too (the helpers that print their values
    // know text, numbers and modern dates only).
    bool otherReaders = true;

    // An empty fixture name leaves the file uncreated, for a test that makes it itself and then
    // calls open.
    AccessScene(const std::string& fixture, std::string tableName) : table(std::move(tableName)) {
        if (!fixture.empty()) open(kIndexFixtures / fixture);
    }
    void open(const std::filesystem::path& from) {
        if (from != file) std::filesystem::copy_file(from, file);
        columns = columnNames(file, table);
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
        if (otherReaders) {
            expectRowsEverywhere(file, table, columns, expected);
        } else {
            std::vector<Row> got = rows();
            std::vector<Row> want = expected;
            // Compares with our own reader only, sorting both lists by the first column; std::get
            // needs that column to be a 64-bit integer in every row, as in the types table.
            const auto order = [](const Row& a, const Row& b) {
                return std::get<std::int64_t>(a[0]) < std::get<std::int64_t>(b[0]);
            };
            std::sort(got.begin(), got.end(), order);
            std::sort(want.begin(), want.end(), order);
            EXPECT_TRUE(got == want) << "own reader";
        }
        EXPECT_INDEXES_CLEAN(file);
    }
};

// Removes every row whose first value equals first, not just one.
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

// Each table goes through insert, key change and deletion of a new row, then deletion of a row
// Access wrote, with a full check after each step.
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
        // The expected rows start as our own reader's view of the untouched copy.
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

        // The identifier is read back after the update because a change to column 0 replaces it;
        // in the compIndexTestV2000 case 99999 becomes -5.
        const Value now = expected.back()[0];
        const Status removed = editor.remove(now);
        ASSERT_TRUE(removed.ok()) << removed.message();
        expected = without(expected, now);
        scene.check("delete", expected);

        // The rows Access wrote can go too.
        const Value first = expected.front()[0];
        ASSERT_TRUE(editor.remove(first).ok());
        // The reduced list is passed straight to check; the loop then moves to the next case, so
        // expected is not updated.
        scene.check("delete an Access row", without(expected, first));
    }
}

}  // namespace

namespace {

// Random inserts, key changes and deletions against a model, growing the table until its indexes
// split into several levels and shrinking it until pages empty and the tree folds back; snapshots
// along the way all go to Jackcess.
struct RandomRun {
    // makeRow receives a serial that grows with each call, for rows that must stay unique.
    std::string fixture;
    std::string table;
    std::size_t operations;
    std::function<Row(std::mt19937&, std::int64_t serial)> makeRow;
    std::vector<std::size_t> keyColumns;  // columns an update may change
};

// Every page of each index's tree is in the index's own usage map and not among the file's free
// pages (Access would give a free page to something else).
void expectIndexPagesAccountedFor(const std::filesystem::path& file, const std::string& table) {
    auto source = jet::DatabaseFile::open(file, false, jet::systemFileIo());
    ASSERT_TRUE(source) << source.status().message();
    auto catalogue = jet::Catalogue::read(**source);
    ASSERT_TRUE(catalogue) << catalogue.status().message();
    const jet::CatalogEntry* entry = catalogue->findUserTable(jet::fromUtf8(table));
    ASSERT_NE(entry, nullptr);
    auto definition = jet::TableDefinition::read(**source, entry->tdefPage(), entry->name);
    ASSERT_TRUE(definition) << definition.status().message();
    auto indexes = jet::readTableIndexes(**source, *definition);
    ASSERT_TRUE(indexes) << indexes.status().message();
    const std::vector<std::uint32_t> free = pagesMarkedFree(JetFileInspector(file));
    for (const jet::TableIndex& index : *indexes) {
        jet::IndexTree tree(**source, index, entry->tdefPage(), table);
        auto pages = tree.pages();
        ASSERT_TRUE(pages) << pages.status().message();
        auto owned = jet::readUsageMapPages(**source, index.ownedPages, table);
        ASSERT_TRUE(owned) << owned.status().message();
        for (std::uint32_t page : *pages) {
            EXPECT_TRUE(std::binary_search(owned->begin(), owned->end(), page))
                << "index " << index.displayName() << ": page " << page << " not in its map";
            EXPECT_EQ(std::count(free.begin(), free.end(), page), 0)
                << "index " << index.displayName() << ": page " << page << " is marked free";
        }
    }
}

// The level of each index's root page (0: the root is a leaf).
std::vector<int> rootLevels(const std::filesystem::path& file, const std::string& table) {
    auto source = jet::DatabaseFile::open(file, false, jet::systemFileIo());
    if (!source) throw std::runtime_error(source.status().message());
    auto catalogue = jet::Catalogue::read(**source);
    if (!catalogue) throw std::runtime_error(catalogue.status().message());
    const jet::CatalogEntry* entry = catalogue->findUserTable(jet::fromUtf8(table));
    if (entry == nullptr) throw std::runtime_error("no table " + table);
    auto definition = jet::TableDefinition::read(**source, entry->tdefPage(), entry->name);
    if (!definition) throw std::runtime_error(definition.status().message());
    auto indexes = jet::readTableIndexes(**source, *definition);
    if (!indexes) throw std::runtime_error(indexes.status().message());
    std::vector<int> levels;
    for (const jet::TableIndex& index : *indexes) {
        jet::PageBuffer page{};
        if (!(*source)->readPage(index.rootPage, page).ok()) throw std::runtime_error("root");
        // The byte at offset 0x1A of each root page is taken as the tree level.
        levels.push_back(page[0x1A]);
    }
    return levels;
}

// Both length bounds are inclusive, as uniform_int_distribution's are.
std::u16string randomText(std::mt19937& random, std::size_t minLength, std::size_t maxLength) {
    // Many characters of two sort bytes, or a sort byte and an accent, make long keys.
    static const std::u16string pool = u"abcXYZ019 '-.ßÆæÞþ^_`{|}~éÉüÜçøÅñ";
    std::uniform_int_distribution<std::size_t> length(minLength, maxLength);
    std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
    std::u16string out;
    for (std::size_t n = length(random); n > 0; --n) out += pool[pick(random)];
    return out;
}

// Runs random changes against an in-memory model of the table, checking row counts, root levels
// and page ownership at snapshots, and finally gives the whole file and every snapshot to the
// oracles.
void runRandom(const RandomRun& run) {
    SCOPED_TRACE(run.fixture + " " + run.table);
    AccessScene scene(run.fixture, run.table);
    ScratchFolder snapshots;
    std::vector<std::filesystem::path> taken;
    // A fixed seed makes every run produce the same sequence of changes.
    std::mt19937 random(20261213);
    std::vector<Row> model = scene.rows();
    Editor editor = scene.editor();
    std::int64_t serial = 0;
    std::size_t accepted = 0;
    int deepest = 0;
    for (std::size_t op = 0; op < run.operations; ++op) {
        // Grow through the first 60% of the run, then shrink.
        const bool growing = op < run.operations * 6 / 10;
        const int roll = std::uniform_int_distribution<int>(0, 99)(random);
        // While growing, a roll below 85 inserts, 85 to 96 updates and 97 to 99 deletes; while
        // shrinking, below 2 inserts, 2 to 6 updates and 7 to 99 deletes.
        const int insertShare = growing ? 85 : 2;
        const int updateShare = growing ? 12 : 5;
        // An empty model always inserts, since update and delete need a row to pick.
        if (model.empty() || roll < insertShare) {
            Row row = run.makeRow(random, ++serial);
            auto added = editor.insert(row);
            ASSERT_TRUE(added.ok()) << "op " << op << ": " << added.status().message();
            model.push_back(row);
        } else if (roll < insertShare + updateShare) {
            const std::size_t which =
                std::uniform_int_distribution<std::size_t>(0, model.size() - 1)(random);
            // The new key values come from a freshly made row, so they carry a new serial and stay
            // unique.
            const Row fresh = run.makeRow(random, ++serial);
            std::vector<std::pair<std::size_t, Value>> changes;
            for (std::size_t column : run.keyColumns) changes.emplace_back(column, fresh[column]);
            // The row is found by its old first value; the model is changed only after the editor
            // accepts, including column 0 when it is among the key columns.
            const Status changed = editor.update(model[which][0], changes);
            ASSERT_TRUE(changed.ok()) << "op " << op << ": " << changed.message();
            for (const auto& [column, value] : changes) model[which][column] = value;
        } else {
            const std::size_t which =
                std::uniform_int_distribution<std::size_t>(0, model.size() - 1)(random);
            const Status removed = editor.remove(model[which][0]);
            ASSERT_TRUE(removed.ok()) << "op " << op << ": " << removed.message();
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(which));
        }
        // Every op that reaches here was asserted to succeed, so accepted counts all changes made.
        ++accepted;
        // With 2400 operations the step is 150: snapshots at ops 0, 150 up to 2250, plus the last
        // op, 17 in all.
        if (op % (run.operations / 16) == 0 || op + 1 == run.operations) {
            taken.push_back(snapshots.file("step" + std::to_string(op) + ".mdb"));
            std::filesystem::copy_file(scene.file, taken.back());
            ASSERT_EQ(scene.rows().size(), model.size()) << "op " << op;
            for (int level : rootLevels(scene.file, run.table)) deepest = std::max(deepest, level);
            expectIndexPagesAccountedFor(scene.file, run.table);
        }
    }
    // A root level of 2 means three levels of pages.
    EXPECT_GE(deepest, 2) << "the run never grew an index to three levels";
    // Down to two records: emptied pages leave, the tree folds back.
    while (model.size() > 2) {
        ASSERT_TRUE(editor.remove(model.back()[0]).ok());
        model.pop_back();
        ++accepted;
    }
    // After shrinking, every root must be at level 0 or 1.
    for (int level : rootLevels(scene.file, run.table))
        EXPECT_LE(level, 1) << "emptied pages left the tree as deep as at its largest";
    expectIndexPagesAccountedFor(scene.file, run.table);
    taken.push_back(snapshots.file("last.mdb"));
    std::filesystem::copy_file(scene.file, taken.back());
    scene.check("after " + std::to_string(accepted) + " changes", model);
    // All snapshots, with the last one added, are checked in a single call.
    EXPECT_INDEXES_CLEAN(taken);
}

// Two thousand four hundred operations, each update changing both columns.
TEST(IndexedWrite, RandomChangesAgainstAModelKeepIndexesConsistent) {
    // Text keys up to 50 characters under a unique primary key, and a text index that ignores
    // nulls and holds many equal keys.
    runRandom({"testIndexPropertiesV2000.mdb",
               "TableIgnoreNulls1",
               2400,
               [](std::mt19937& random, std::int64_t serial) {
                   // Null is one of the five choices so the index that ignores nulls sees rows it
                   // leaves out.
                   static const std::vector<Value> data = {Null{}, text(u"alpha"), text(u"Beta"),
                                                           text(u"gamma d'or"), text(u"Ölçü-x")};
                   // Unique whatever the case of the rest.
                   std::u16string key = jet::fromUtf8(std::to_string(serial));
                   // Pads the serial to six digits after "k", e.g. serial 42 gives "k000042"; min
                   // keeps the pad count from going below zero once the serial has more than six
                   // digits.
                   key =
                       u"k" + std::u16string(6 - std::min<std::size_t>(6, key.size()), u'0') + key;
                   std::u16string tail = randomText(random, 20, 43);
                   // Random order of keys: the serial goes last.
                   Row row = {text(tail + key), data[random() % data.size()]};
                   return row;
               },
               {0, 1}});
}

}  // namespace

namespace {

// Inserts a row with a value in every indexed type, changes every key but the GUID in column 8,
// then deletes it and record 1.
TEST(IndexedWrite, KeysOfEveryTypeFollowTheirRows) {
    AccessScene scene("", "types");
    const std::string made = makeIndexedTypesFile(scene.file);
    ASSERT_TRUE(made.empty()) << made;
    scene.open(scene.file);
    // Only our own reader is compared, because the other readers' helpers do not print every type
    // this table holds.
    scene.otherReaders = false;
    Editor editor = scene.editor();
    std::vector<Row> expected = scene.rows();
    std::int64_t highest = 0;
    for (const Row& row : expected) highest = std::max(highest, std::get<std::int64_t>(row[0]));
    jet::Guid guid;
    // Bytes 0, 17, 34 up to 255, so every byte of the GUID differs.
    for (std::size_t i = 0; i < 16; ++i) guid.bytes[i] = static_cast<std::uint8_t>(i * 17);
    jet::Decimal decimal;
    decimal.negative = true;
    // A negative value with 123456 in its lowest word and scale 2.
    decimal.magnitude = {123456, 0, 0, 0};
    decimal.scale = 2;
    const Row added = {Null{},
                       number(200),
                       number(-300),
                       Value(jet::Currency{-12345}),
                       Value(1.5f),
                       Value(-2.25),
                       Value(jet::DateTime{45000.25}),
                       Value(true),
                       Value(guid),
                       Value(decimal),
                       text(u"Añadido - it's")};
    ASSERT_TRUE(editor.insert(added).ok());
    expected.push_back(added);
    // The AutoNumber column, given as Null, must be filled with one more than the highest number
    // already present.
    expected.back()[0] = number(highest + 1);
    scene.check("insert", expected);
    jet::Decimal positive = decimal;
    positive.negative = false;
    const std::vector<std::pair<std::size_t, Value>> changes = {
        {1, number(0)},    {2, number(32767)},   {3, Value(jet::Currency{0})},
        {4, Value(-0.5f)}, {5, Value(1e300)},    {6, Value(jet::DateTime{-1000.5})},
        {7, Value(false)}, {9, Value(positive)}, {10, text(u"zzz")}};
    ASSERT_TRUE(editor.update(number(highest + 1), changes).ok());
    for (const auto& [column, value] : changes) expected.back()[column] = value;
    scene.check("every key changed", expected);
    ASSERT_TRUE(editor.remove(number(highest + 1)).ok());
    ASSERT_TRUE(editor.remove(number(1)).ok());
    expected.pop_back();
    expected.erase(expected.begin());
    scene.check("deleted", expected);
}

// Each refused change must give invalidArgument, name the index or column, say nothing was
// changed, and leave the file byte for byte as it was before the first refusal.
TEST(IndexedWrite, RefusedChangesNameTheIndexAndLeaveTheFileAsItWas) {
    AccessScene scene("testIndexPropertiesV2000.mdb", "TableUnique1_temp");
    Editor editor = scene.editor();
    const auto before = readFileBytes(scene.file);
    struct Refusal {
        std::string what;
        std::function<Status()> change;
        std::string named;
    };
    const std::vector<Refusal> refusals = {
        // Text keys ignore case, as Access's do: "ROW0" is the key of "row0".
        {"duplicate primary key",
         [&] {
             // "ROW0" matches the existing "row0", because text keys ignore case.
             return editor.insert({text(u"ROW0"), text(u"other")}).status();
         },
         "\"PrimaryKey\""},
        {"null in a required key",
         [&] {
             return editor.insert({Null{}, text(u"x")}).status();
         },
         "requires a value in column \"row\""},
        {"duplicate in a unique index",
         [&] {
             return editor.insert({text(u"row20"), text(u"Stuff")}).status();
         },
         "\"DataIndex\""},
        {"key changed to another record's",
         [&] {
             // Changing row2's second column to a value another record already holds must be
             // refused by the unique index.
             return editor.update(text(u"row2"), {{1, text(u"some")}});
         },
         "\"DataIndex\""},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        const Status status = refusal.change();
        EXPECT_EQ(status.code(), StatusCode::invalidArgument) << status.message();
        EXPECT_NE(status.message().find(refusal.named), std::string::npos) << status.message();
        EXPECT_NE(status.message().find("nothing was changed"), std::string::npos);
        EXPECT_EQ(readFileBytes(scene.file), before) << "a refused change wrote to the file";
    }
    // A unique index that does not ignore nulls still takes any number of them.
    std::vector<Row> expected = scene.rows();
    ASSERT_TRUE(editor.insert({text(u"row20"), Null{}}).ok());
    expected.push_back({text(u"row20"), Null{}});
    scene.check("another null in a unique index", expected);
}

TEST(IndexedWrite, TextKeysWithCharactersOfUnknownPlaceAreRefused) {
    AccessScene scene("testUnicodeCompV2003.mdb", "Table");
    Editor editor = scene.editor();
    const auto before = readFileBytes(scene.file);
    // The first character of the text, U+06A9, lies outside the supported range, so the insert is
    // refused and names it.
    auto added = editor.insert({Null{}, text(u"کتاب")});
    EXPECT_EQ(added.status().code(), StatusCode::unsupported);
    EXPECT_NE(added.status().message().find("U+06A9"), std::string::npos)
        << added.status().message();
    // Nor can the index entry of a record whose key holds such characters be found to be moved.
    const std::vector<Row> rows = scene.rows();
    const auto cyrillic = std::find_if(rows.begin(), rows.end(), [](const Row& r) {
        return r[1] == Value(std::u16string(u"Мир"));
    });
    ASSERT_NE(cyrillic, rows.end());
    // The record holding "Мир" cannot be removed, because its index entry cannot be found without
    // encoding that text.
    EXPECT_EQ(editor.remove((*cyrillic)[0]).code(), StatusCode::unsupported);
    EXPECT_EQ(readFileBytes(scene.file), before);
}

// A new record gets the highest number plus one; after it is deleted, the next insert gets the
// number after that, not the freed one.
TEST(IndexedWrite, AutoNumberNeverHandsOutAValueTwice) {
    AccessScene scene("testUnicodeCompV2003.mdb", "Table");
    Editor editor = scene.editor();
    std::vector<Row> expected = scene.rows();
    std::int64_t highest = 0;
    for (const Row& row : expected) highest = std::max(highest, std::get<std::int64_t>(row[0]));
    ASSERT_TRUE(editor.insert({Null{}, text(u"first new")}).ok());
    expected.push_back({number(highest + 1), text(u"first new")});
    scene.check("numbered after the highest", expected);
    ASSERT_TRUE(editor.remove(number(highest + 1)).ok());
    expected.pop_back();
    ASSERT_TRUE(editor.insert({Null{}, text(u"second new")}).ok());
    expected.push_back({number(highest + 2), text(u"second new")});
    scene.check("a deleted number is not used again", expected);
}

}  // namespace
