// Statements, the catalogue and saved queries on a small database made by our builder
// (reader_fixture.h), with saved-query variants made by patching its MSysObjects and
// MSysQueries rows in memory.

#include <gtest/gtest.h>

#include <functional>

#include "database_impl.h"
#include "format/layout.h"
#include "jet/database.h"
#include "read/row_codec.h"
#include "read/table_scan.h"
#include "read_all.h"
#include "reader_fixture.h"
#include "sqlite_oracle.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace layout = jet::layout;

// Runs the database's statement executor, catalogue lookups and saved-query handling against byte
// images made by the builder, and checks each result against expected rows or an exact error code
// and message. openFixture turns an image into an open database, and helpers such as numbers and
// titles reduce a ResultSet to one column for comparison. Saved-query refusals are set up by
// scanning a system table with fieldOffset to find a field's file offset and overwriting those
// bytes before the image is opened. A final suite builds seeded random rows into both our file and
// an SQLite oracle and requires identical output for every condition and ordering shape.
std::unique_ptr<jet::Database> openFixture(Bytes bytes) {
    auto database = jet::Database::openBytes(std::move(bytes), "fixture.mdb");
    EXPECT_TRUE(database.ok()) << database.status().message();
    // A failed open is reported with EXPECT, not ASSERT, because ASSERT cannot be used in a
    // function that returns a value; callers then ASSERT_NE against nullptr to stop the test.
    return database.ok() ? std::move(*database) : nullptr;
}

std::unique_ptr<jet::Database> openFixture() {
    // The shared image is taken by const reference and copied into the by-value overload, so no
    // test changes the bytes other tests open.
    const Bytes& bytes = kelvora::test::readerFixtureBytes();
    // An empty image means the builder failed, and reporting that here names the real cause
    // instead of leaving only an open error.
    EXPECT_FALSE(bytes.empty()) << "the builder could not write the fixture";
    return openFixture(bytes);
}

// The `shomare` column of each row, in order.
std::vector<std::int64_t> numbers(const jet::ResultSet& rows) {
    std::vector<std::int64_t> out;
    // The name is given in upper case while the column is stored as shomare, so this relies on
    // columnIndex matching names without regard to case.
    const int column = rows.columnIndex(u"SHOMARE");
    for (std::size_t r = 0; r < rows.rowCount(); ++r) {
        auto value = rows.value(r, static_cast<std::size_t>(column));
        // A cell that fails to read becomes -1, which no expected list holds, so the comparison
        // fails and shows the whole list; std::get throws if the cell is not an int64, such as a
        // null.
        out.push_back(value.ok() ? std::get<std::int64_t>(*value) : -1);
    }
    return out;
}

// One row of the statement table: the statement text, and either the shomare values in result
// order or, when code is not ok, the status code and message it must fail with.
struct StatementCase {
    const char* name;
    const char16_t* statement;
    std::vector<std::int64_t> rows;  // shomare of the rows expected, when it succeeds
    // Defaults to ok so that success cases can leave out both error fields.
    jet::StatusCode code = jet::StatusCode::ok;
    std::string message;  // exact, when it fails (a prefix for syntax errors)
};

class StatementTest : public ::testing::TestWithParam<StatementCase> {};

// Each case opens its own database from the shared image, so no case depends on another having
// run.
TEST_P(StatementTest, GivesTheRowsOrTheError) {
    auto database = openFixture();
    ASSERT_NE(database, nullptr);
    auto rows = database->execute(GetParam().statement);
    // Success and failure are split on the expected code; on success only the shomare order is
    // compared, which also checks ORDER BY and TOP.
    if (GetParam().code == jet::StatusCode::ok) {
        ASSERT_TRUE(rows.ok()) << rows.status().message();
        EXPECT_EQ(numbers(*rows), GetParam().rows);
        return;
    }
    ASSERT_FALSE(rows.ok());
    EXPECT_EQ(rows.status().code(), GetParam().code);
    // starts_with lets a syntax-error case give only the leading text, while the other cases give
    // the full message, which passes as a prefix of itself.
    EXPECT_TRUE(rows.status().message().starts_with(GetParam().message)) << rows.status().message();
}

// Kolliyat holds five rows numbered 1 to 5: row 3 has a null kholase, row 4 has empty kholase and
// a null porsesh, and row 1 holds the long memo. Names appear in mixed case to exercise case-free
// lookup. TOP 50 PERCENT of five rows is 2.5, rounded up to three. The syntax error is at position
// 8 because positions count from 1 and the column name after "select " starts at the eighth
// character.
INSTANTIATE_TEST_SUITE_P(
    Fixture, StatementTest,
    ::testing::Values(
        StatementCase{"whole_table_in_stored_order", u"SELECT * FROM Kolliyat", {1, 2, 3, 4, 5}},
        StatementCase{
            "persian_substring", u"select * from kolliyat where kholase like '%دنیا%'", {1}},
        StatementCase{"arabic_kaf_and_yeh_match_persian_pattern",
                      u"select * from kolliyat where kholase like 'کتاب علی'",
                      {2}},
        StatementCase{
            "latin_case_ignored", u"select * from kolliyat where KHOLASE like 'book%'", {5}},
        StatementCase{"percent_matches_empty_text_but_never_null",
                      u"select * from kolliyat where kholase like '%'",
                      {1, 2, 4, 5}},
        StatementCase{"empty_pattern_matches_only_empty_text",
                      u"select * from kolliyat where kholase like ''",
                      {4}},
        StatementCase{"memo_filter_reads_the_long_value",
                      u"select * from kolliyat where porsesh like '%پایان'",
                      {1}},
        StatementCase{"null_memo_never_matches",
                      u"select * from kolliyat where porsesh like '%'",
                      {1, 2, 3, 5}},
        StatementCase{"brackets_and_semicolon",
                      u"SELECT * FROM [Kolliyat] WHERE [kholase] LIKE '%ONE,%';",
                      {5}},
        StatementCase{
            "saved_query_as_source", u"select * from QKOLLIYAT where kholase like 'سلام%'", {1}},
        StatementCase{"number_comparison", u"SELECT * FROM kolliyat WHERE shomare > 2", {3, 4, 5}},
        StatementCase{
            "and_or_not_with_parentheses",
            u"select * from kolliyat where shomare >= 2 and not (shomare = 3 or shomare = 5)",
            {2, 4}},
        StatementCase{"in_list", u"select * from kolliyat where shomare in (5, 1, 9)", {1, 5}},
        StatementCase{"not_in_a_list_holding_null_is_never_true",
                      u"select * from kolliyat where shomare not in (1, null)",
                      {}},
        StatementCase{
            "between", u"select * from kolliyat where shomare between 2 and 4", {2, 3, 4}},
        StatementCase{"is_null", u"select * from kolliyat where kholase is null", {3}},
        StatementCase{
            "memo_is_not_null", u"select * from kolliyat where porsesh is not null", {1, 2, 3, 5}},
        StatementCase{"null_is_neither_equal_nor_unequal",
                      u"select * from kolliyat where kholase = 'x' or not kholase = 'x'",
                      {1, 2, 4, 5}},
        StatementCase{"text_equality_folds_as_like_does",
                      u"select * from kolliyat where kholase = 'کتاب علی'",
                      {2}},
        StatementCase{"not_like_leaves_nulls_out",
                      u"select * from kolliyat where kholase not like '%a%'",
                      {1, 2, 4, 5}},
        StatementCase{"like_on_a_memo_inside_or",
                      u"select * from kolliyat where kholase like '%ONE%' or porsesh like 'پ%'",
                      {2, 5}},
        StatementCase{
            "qualified_column", u"select * from kolliyat where Kolliyat.shomare = 2", {2}},
        // Null first; empty text; Latin; then the Persian alphabet, where س comes before ک.
        StatementCase{"order_by_text", u"select * from kolliyat order by kholase", {3, 4, 5, 1, 2}},
        StatementCase{"order_by_text_descending",
                      u"select * from kolliyat order by kholase desc",
                      {2, 1, 5, 4, 3}},
        // The long memo starts with ب, which comes before پ.
        StatementCase{"order_by_memo", u"select * from kolliyat order by porsesh", {4, 5, 3, 1, 2}},
        StatementCase{"where_then_order_then_top",
                      u"select top 2 * from kolliyat where shomare <> 5 order by shomare desc",
                      {4, 3}},
        StatementCase{"top_percent_rounds_up", u"select top 50 percent * from kolliyat", {1, 2, 3}},
        StatementCase{"top_beyond_the_rows", u"select top 9 * from kolliyat", {1, 2, 3, 4, 5}},
        StatementCase{
            "distinct_over_distinct_rows", u"select distinct * from kolliyat", {1, 2, 3, 4, 5}},
        StatementCase{"text_against_a_number",
                      u"select * from kolliyat where kholase = 1",
                      {},
                      jet::StatusCode::invalidArgument,
                      "Data type mismatch in criteria expression."},
        StatementCase{"text_column_as_a_condition",
                      u"select * from kolliyat where kholase",
                      {},
                      jet::StatusCode::invalidArgument,
                      "Data type mismatch in criteria expression."},
        StatementCase{"unknown_column_in_order_by",
                      u"select * from kolliyat order by nope",
                      {},
                      jet::StatusCode::notFound,
                      "no column named \"nope\" in \"Kolliyat\""},
        StatementCase{"column_of_another_table",
                      u"select * from kolliyat where elm.shomare = 1",
                      {},
                      jet::StatusCode::notFound,
                      "no column named \"elm.shomare\" in \"Kolliyat\""},
        StatementCase{"like_on_a_number_inside_a_condition",
                      u"select * from kolliyat where shomare = 1 or shomare like '1'",
                      {},
                      jet::StatusCode::unsupported,
                      "LIKE needs a text or memo column; \"shomare\" is long"},
        StatementCase{"unknown_source",
                      u"select * from nope",
                      {},
                      jet::StatusCode::notFound,
                      "no table or query named \"nope\""},
        StatementCase{"unknown_column",
                      u"select * from kolliyat where nope like 'a'",
                      {},
                      jet::StatusCode::notFound,
                      "no column named \"nope\" in \"Kolliyat\""},
        StatementCase{"like_on_a_number_column",
                      u"select * from kolliyat where shomare like '1'",
                      {},
                      jet::StatusCode::unsupported,
                      "LIKE needs a text or memo column; \"shomare\" is long"},
        StatementCase{"syntax_error",
                      u"select kholase from kolliyat",
                      {},
                      jet::StatusCode::syntaxError,
                      "syntax error at position 8"}),
    [](const auto& test) { return std::string(test.param.name); });

// openByName returns a ResultSet whose columns and cells are indexed by position; column 1 of this
// table is porsesh and column 0 is kholase.
TEST(SnapshotTest, MemoIsReadWholeOnDemandAndCellsAreBoundsChecked) {
    auto database = openFixture();
    ASSERT_NE(database, nullptr);
    auto rows = database->openByName(u"kolliyat");
    ASSERT_TRUE(rows.ok()) << rows.status().message();
    ASSERT_EQ(rows->columns().size(), 3u);
    EXPECT_EQ(rows->columns()[1].name, u"porsesh");
    EXPECT_EQ(rows->columns()[1].typeCode, layout::kTypeMemo);
    // The expected text is kLongMemoRepeat copies of one letter followed by a fixed suffix, so a
    // read that stopped at the inline part of the long value would not compare equal.
    auto memo = rows->value(0, 1);
    ASSERT_TRUE(memo.ok()) << memo.status().message();
    EXPECT_EQ(std::get<std::u16string>(*memo),
              std::u16string(kelvora::test::kLongMemoRepeat, u'ب') + u"پایان");
    EXPECT_EQ(std::get<std::u16string>(rows->value(3, 0).value()), u"")
        << "empty text stays apart from null";
    // Row 2 column 0 is the null kholase and row 3 column 1 the null porsesh; isNull tells them
    // apart from the empty text checked just above.
    EXPECT_TRUE(jet::isNull(rows->value(2, 0).value()));
    EXPECT_TRUE(jet::isNull(rows->value(3, 1).value()));

    // A copy shares the snapshot; rows keep their original slots.
    const jet::ResultSet copy = *rows;
    // The copy reports the same row count and slot locations as the original, which shows that it
    // refers to the same snapshot rows.
    EXPECT_EQ(copy.rowCount(), 5u);
    EXPECT_EQ(copy.location(4), rows->location(4));
    // Different rows have different locations, so the equality above cannot pass merely because
    // every location is the same.
    EXPECT_NE(rows->location(0), rows->location(1));

    // One past the last row (there are five) and one past the last column (there are three) both
    // give a notFound status.
    EXPECT_EQ(rows->value(5, 0).status().code(), jet::StatusCode::notFound);
    EXPECT_EQ(rows->value(0, 3).status().code(), jet::StatusCode::notFound);
}

TEST(TableDefinitionTest, DefinitionSpanningSeveralPagesIsReadWhole) {
    // 120 columns need about 5 KB of descriptors and names: more than one TDEF page.
    jet::DatabaseDescription spec;
    jet::TableDescription wide;
    // The shared fixture has no table this wide, so a one-table database is built on disk through
    // createDatabase and read back as bytes.
    wide.name = u"wide";
    std::vector<jet::Value> row;
    for (int i = 0; i < 120; ++i) {
        wide.columns.push_back(
            {u"column_number_" + jet::fromUtf8(std::to_string(i)), jet::ColumnType::text, 10});
        row.push_back(jet::Value(jet::fromUtf8("v" + std::to_string(i))));
    }
    wide.rows = {row};
    spec.tables = {wide};
    const auto path = std::filesystem::temp_directory_path() /
                      ("kelvora-wide-" + std::to_string(::getpid()) + ".mdb");
    const jet::Status built = jet::createDatabase(path, spec);
    ASSERT_TRUE(built.ok()) << built.message();
    const Bytes bytes = kelvora::test::readFileBytes(path);
    // The image is held in memory from here on, so the temporary file can be removed at once.
    std::filesystem::remove(path);

    auto database = openFixture(bytes);
    ASSERT_NE(database, nullptr);
    const jet::CatalogEntry* entry = database->impl().catalogue().findUserTable(u"wide");
    ASSERT_NE(entry, nullptr);
    // The TDEF page number times the page size is the page's file offset; adding kTdefNextPage
    // addresses the link to a continuation page, which is zero when the definition fits one page.
    const std::size_t next = entry->tdefPage() * layout::kPageSize + layout::kTdefNextPage;
    // Guards the test's premise: if the definition fitted one page, reading all 120 columns below
    // would prove nothing about joining pages.
    ASSERT_NE(kelvora::test::getU32(bytes, next), 0u) << "the fixture's definition fits one page";

    auto rows = database->openByName(u"wide");
    ASSERT_TRUE(rows.ok()) << rows.status().message();
    ASSERT_EQ(rows->columns().size(), 120u);
    // Column 119 and its cell can only come out right if the descriptors on the later page were
    // joined to those on the first.
    EXPECT_EQ(rows->columns()[119].name, u"column_number_119");
    ASSERT_EQ(rows->rowCount(), 1u);
    EXPECT_EQ(std::get<std::u16string>(rows->value(0, 119).value()), u"v119");
}

TEST(CatalogueTest, ListsUserTablesAndQueriesAndFindsThemIgnoringCase) {
    auto database = openFixture();
    ASSERT_NE(database, nullptr);
    // tableNames gives user tables only; Ёлка starts with a Cyrillic letter, so the lookups below
    // need case folding beyond ASCII.
    EXPECT_EQ(database->tableNames(), (std::vector<std::u16string>{u"Kolliyat", u"Ёлка"}));
    ASSERT_EQ(database->queries().size(), 1u);
    EXPECT_EQ(database->queries()[0].name, u"Qkolliyat");
    EXPECT_EQ(database->queries()[0].kindName, "select");

    struct Lookup {
        const char16_t* name;
        std::size_t rows;
    };
    // Each name differs in case from the stored one, and a saved query is opened through the same
    // openByName call as a table.
    for (const Lookup& lookup :
         {Lookup{u"KOLLIYAT", 5}, Lookup{u"ёЛКА", 1}, Lookup{u"qKOLLIYAT", 5}}) {
        SCOPED_TRACE(jet::toUtf8(lookup.name));
        auto rows = database->openByName(lookup.name);
        ASSERT_TRUE(rows.ok()) << rows.status().message();
        EXPECT_EQ(rows->rowCount(), lookup.rows);
    }
    // Column names too: Latin-1 and Cyrillic letters fold.
    auto rows = database->execute(u"select * from ёлка where äSTHETIK like 'ЕЛЬ'");
    ASSERT_TRUE(rows.ok()) << rows.status().message();
    // One row matches, so both the Latin-1 column name and the Cyrillic pattern were folded.
    EXPECT_EQ(rows->rowCount(), 1u);

    // System tables exist but are not offered.
    EXPECT_NE(database->impl().catalogue().findSystemTable(u"msysobjects"), nullptr);
    // openByName refuses a system table with notFound, the same code as an unknown name, although
    // the catalogue above still finds it.
    auto system = database->openByName(u"MSysObjects");
    EXPECT_EQ(system.status().code(), jet::StatusCode::notFound);
}

// The file offset of a fixed-width field: column `column` of the first row of system table
// `table` for which `pick` returns true.
std::size_t fieldOffset(
    const Bytes& bytes, std::u16string_view table, std::u16string_view column,
    const std::function<bool(const jet::RowView&, const jet::TableDefinition&)>& pick) {
    // The named table and column are taken to exist: each lookup result is used without a check.
    auto database = kelvora::test::openBytesIgnoringPassword(bytes);
    const jet::CatalogEntry* entry = (*database)->catalogue().findSystemTable(table);
    auto definition = (*database)->tableDefinition(*entry);
    const jet::ColumnDefinition* target = definition->findColumn(column);
    // Zero stands for not found, which the EXPECT at the end reports.
    std::size_t found = 0;
    const jet::Status scanned = jet::scanRows(
        (*database)->source(), *definition,
        [&](jet::RowLocation location, std::span<const std::uint8_t> row) {
            const jet::RowWhere where{&definition->name, location.pageNumber, location.rowIndex};
            auto view = jet::RowView::open(row, *definition, where);
            // Once a match is recorded, later rows are passed over, so the first row that pick
            // accepts wins.
            if (found != 0 || !pick(*view, *definition)) return jet::Status();
            // The slot array starts at kDataRowSlots with two bytes per row; for example, row 3 on
            // page 10 reads the two bytes at 10 * kPageSize + kDataRowSlots + 6.
            const std::size_t slot = location.pageNumber * layout::kPageSize +
                                     layout::kDataRowSlots + 2 * location.rowIndex;
            // The slot value carries flag bits as well as the offset, so it is masked with
            // kRowSlotOffsetMask to give the row's start within its page.
            const std::size_t rowStart =
                location.pageNumber * layout::kPageSize +
                (kelvora::test::getU16(bytes, slot) & layout::kRowSlotOffsetMask);
            // The field's place in the row is its data pointer minus the row's first byte; added
            // to the row's file offset, it gives the byte in the image that the caller overwrites.
            found = rowStart + static_cast<std::size_t>(view->field(*target, where)->bytes.data() -
                                                        row.data());
            return jet::Status();
        });
    EXPECT_TRUE(scanned.ok()) << scanned.message();
    EXPECT_NE(found, 0u);
    return found;
}

jet::Value fieldValue(const jet::RowView& row, const jet::TableDefinition& table,
                      std::u16string_view column) {
    const jet::ColumnDefinition* definition = table.findColumn(column);
    // An empty location is passed because the decoded value is only compared by the pick
    // callbacks, never reported.
    return jet::decodeField(*definition, *row.field(*definition, {}), {}).value();
}

// The Flags field of the query's MSysObjects row.
std::size_t queryFlags(const Bytes& bytes) {
    // Picks the MSysObjects row whose Name is Qkolliyat, the one saved query that the catalogue
    // test shows the fixture holds.
    return fieldOffset(bytes, u"MSysObjects", u"Flags",
                       [](const jet::RowView& row, const jet::TableDefinition& table) {
                           return fieldValue(row, table, u"Name") ==
                                  jet::Value(std::u16string(u"Qkolliyat"));
                       });
}

// A field of the query's MSysQueries row with attribute `attribute`.
std::size_t queryRowField(const Bytes& bytes, std::uint8_t attribute, std::u16string_view column) {
    // The query's MSysQueries rows are told apart by Attribute; with a single saved query,
    // matching on the attribute alone finds its row.
    return fieldOffset(bytes, u"MSysQueries", column,
                       [&](const jet::RowView& row, const jet::TableDefinition& table) {
                           return fieldValue(row, table, u"Attribute") ==
                                  jet::Value(std::int64_t{attribute});
                       });
}

// One saved-query variant: patch overwrites bytes of the image, and code, message and kind are
// what running and listing the query must then report.
struct QueryCase {
    const char* name;
    std::function<void(Bytes&)> patch;
    jet::StatusCode code;
    std::string message;
    // Most variants keep the query's type, so only the setQueryKind cases give another kind.
    std::string kind = "select";
};

// Appended to each refusal of an unsupported query shape; the missing-parameter and syntax-error
// messages do not carry it.
const std::string kOnly =
    "; only select queries over one table without parameters, joins, GROUP BY or HAVING can be run";

void setAttribute(Bytes& bytes, std::uint8_t from, std::uint8_t to) {
    // Overwrites the one-byte Attribute of the row that had `from`, so that row now reads as `to`;
    // for example, the options row becomes a parameter row.
    bytes.at(queryRowField(bytes, from, u"Attribute")) = to;
}

void setQueryKind(Bytes& bytes, std::uint32_t kind) {
    // Overwrites the 32-bit Flags of the query's MSysObjects row, which decides the kind that
    // queries() reports.
    kelvora::test::putU32(bytes, queryFlags(bytes), kind);
}

const std::vector<QueryCase>& queryCases() {
    // A function-local static builds the vector once, and ValuesIn takes it by reference when the
    // suite is registered.
    static const std::vector<QueryCase> cases = {
        {"parameter",
         [](Bytes& b) { setAttribute(b, layout::kQueryAttrOptions, layout::kQueryAttrParameter); },
         jet::StatusCode::missingParameter, "No value given for one or more required parameters."},
        {"empty_where_clause",
         [](Bytes& b) { setAttribute(b, layout::kQueryAttrOptions, layout::kQueryAttrWhere); },
         jet::StatusCode::syntaxError,
         "the WHERE clause of query \"Qkolliyat\": syntax error at position 1: expected a column, "
         "a value or ("},
        {"empty_order_by",
         [](Bytes& b) { setAttribute(b, layout::kQueryAttrOptions, layout::kQueryAttrOrderBy); },
         jet::StatusCode::syntaxError,
         "the ORDER BY clause of query \"Qkolliyat\": syntax error at position 1: expected column "
         "name"},
        {"group_by",
         [](Bytes& b) { setAttribute(b, layout::kQueryAttrOptions, layout::kQueryAttrGroupBy); },
         jet::StatusCode::unsupported,
         "query \"Qkolliyat\" is a select query with GROUP BY" + kOnly},
        {"join",
         [](Bytes& b) { setAttribute(b, layout::kQueryAttrOptions, layout::kQueryAttrJoin); },
         jet::StatusCode::unsupported, "query \"Qkolliyat\" is a select query with a join" + kOnly},
        {"no_table",
         [](Bytes& b) { setAttribute(b, layout::kQueryAttrTable, layout::kQueryAttrStart); },
         jet::StatusCode::unsupported,
         "query \"Qkolliyat\" is a select query without a table" + kOnly},
        {"top_without_a_count",
         [](Bytes& b) {
             // The options row's Flag becomes all fields plus TOP while no TOP value is stored in
             // the query's rows, so the message quotes an empty TOP.
             kelvora::test::putU16(b, queryRowField(b, layout::kQueryAttrOptions, u"Flag"),
                                   layout::kQueryOptionAllFields | layout::kQueryOptionTop);
         },
         jet::StatusCode::unsupported,
         "query \"Qkolliyat\" is a select query with TOP \"\"" + kOnly},
        {"crosstab", [](Bytes& b) { setQueryKind(b, layout::kQueryFlagsCrosstab); },
         jet::StatusCode::unsupported, "query \"Qkolliyat\" is a crosstab query" + kOnly,
         "crosstab"},
        {"update", [](Bytes& b) { setQueryKind(b, layout::kQueryFlagsUpdate); },
         jet::StatusCode::unsupported, "query \"Qkolliyat\" is an update query" + kOnly, "update"},
        {"append", [](Bytes& b) { setQueryKind(b, layout::kQueryFlagsAppend); },
         jet::StatusCode::unsupported, "query \"Qkolliyat\" is an append query" + kOnly, "append"},
        {"union", [](Bytes& b) { setQueryKind(b, layout::kQueryFlagsUnion); },
         jet::StatusCode::unsupported, "query \"Qkolliyat\" is a union query" + kOnly, "union"},
        {"data_definition", [](Bytes& b) { setQueryKind(b, layout::kQueryFlagsDataDefinition); },
         jet::StatusCode::unsupported, "query \"Qkolliyat\" is a data definition query" + kOnly,
         "data definition"},
    };
    return cases;
}

class SavedQueryTest : public ::testing::TestWithParam<QueryCase> {};

TEST_P(SavedQueryTest, RefusesWhatItCannotRunNamingTheQuery) {
    // Each case patches its own copy of the shared image, so cases never see one another's
    // changes.
    Bytes bytes = kelvora::test::readerFixtureBytes();
    ASSERT_FALSE(bytes.empty());
    GetParam().patch(bytes);
    auto database = openFixture(std::move(bytes));
    ASSERT_NE(database, nullptr);
    ASSERT_EQ(database->queries().size(), 1u);
    // A refused query is still listed, with the kind read from the possibly patched flags.
    EXPECT_EQ(database->queries()[0].kindName, GetParam().kind);
    // Both a bare read and one with its own WHERE must fail the same way, so the refusal comes
    // from the query whatever the statement adds.
    for (const char16_t* statement :
         {u"select * from qkolliyat", u"select * from qkolliyat where kholase like '%'"}) {
        auto rows = database->execute(statement);
        ASSERT_FALSE(rows.ok());
        EXPECT_EQ(rows.status().code(), GetParam().code);
        EXPECT_EQ(rows.status().message(), GetParam().message);
    }
    // Checking the query by name, as start-up does, refuses it in the same words.
    auto checked = database->checkByName(u"qkolliyat");
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.status().code(), GetParam().code);
    EXPECT_EQ(checked.status().message(), GetParam().message);
}

// Test names come from QueryCase::name, which gtest requires to hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(PatchedFixture, SavedQueryTest, ::testing::ValuesIn(queryCases()),
                         [](const auto& test) { return std::string(test.param.name); });

// A database written by our builder from `spec`, as bytes.
Bytes buildBytes(const jet::DatabaseDescription& spec, const std::string& tag) {
    // The tag and process id keep temporary names apart between suites and between processes.
    const auto path = std::filesystem::temp_directory_path() /
                      ("kelvora-" + tag + "-" + std::to_string(::getpid()) + ".mdb");
    const jet::Status built = jet::createDatabase(path, spec);
    EXPECT_TRUE(built.ok()) << built.message();
    // A failed build yields an empty image after its failure has been reported, so callers still
    // get a value to pass on.
    Bytes bytes = built.ok() ? kelvora::test::readFileBytes(path) : Bytes{};
    std::filesystem::remove(path);
    return bytes;
}

// The `kholase` column of each row, in order (null as "<null>").
std::vector<std::u16string> titles(const jet::ResultSet& rows) {
    std::vector<std::u16string> out;
    const int column = rows.columnIndex(u"kholase");
    for (std::size_t r = 0; r < rows.rowCount(); ++r) {
        auto value = rows.value(r, static_cast<std::size_t>(column));
        // Errors and nulls become marker strings so that they show in the compared list; no stored
        // title is spelled <null>, so a marker cannot be mistaken for text.
        out.push_back(!value.ok()           ? u"<error>"
                      : jet::isNull(*value) ? u"<null>"
                                            : std::get<std::u16string>(*value));
    }
    return out;
}

// Builds ejaz with thirteen rows in several scripts and names with repeated rows, plus six saved
// queries, then checks each query alone and with a statement's clauses applied on top of it.
TEST(SavedQueryClauses, RunAsStoredAndBeneathTheStatement) {
    jet::DatabaseDescription spec;
    jet::TableDescription ejaz;
    ejaz.name = u"ejaz";
    ejaz.columns = {{u"kholase", jet::ColumnType::text, 100},
                    {u"porsesh", jet::ColumnType::memo},
                    {u"shomare", jet::ColumnType::longInteger}};
    // Every row shares the same porsesh text, so only kholase and shomare tell rows apart.
    const auto row = [](std::optional<std::u16string> title, std::int64_t number) {
        return std::vector<jet::Value>{title ? jet::Value(*title) : jet::Value(jet::Null{}),
                                       jet::Value(std::u16string(u"پرسش")), jet::Value(number)};
    };
    ejaz.rows = {row(u"گل", 1),   row(u"كتاب", 2),  row(u"apple", 3),  row(std::nullopt, 4),
                 row(u"آب", 5),   row(u"Zebra", 6), row(u"10", 7),     row(u"پرسش", 8),
                 row(u"۲ دو", 9), row(u"بهار", 10), row(u"APPLE", 11), row(u"co-op", 12),
                 row(u"coop", 13)};
    jet::TableDescription names;  // whole rows repeat here
    names.name = u"names";
    names.columns = {{u"kholase", jet::ColumnType::text, 20}};
    // <null> in this list becomes a real null; of the seven rows, Ali and ALI differ only in case,
    // and علی and علي only in their last letter.
    for (const char16_t* name : {u"Ali", u"ALI", u"علی", u"<null>", u"علي", u"<null>", u"b"})
        names.rows.push_back({name == std::u16string_view(u"<null>")
                                  ? jet::Value(jet::Null{})
                                  : jet::Value(std::u16string(name))});
    spec.tables = {ejaz, names};
    using Key = jet::QueryDescription::OrderKey;
    // Each entry gives name, source table, stored WHERE, ORDER BY keys with a descending flag,
    // then DISTINCT and a TOP count; Qbroken and Qmissing are stored faulty to check the errors
    // they give when opened.
    spec.queries = {
        {u"Qejaz", u"ejaz", u"", {Key{u"kholase", false}}},
        {u"Qnewest", u"ejaz", u"", {Key{u"[ejaz].[shomare]", true}}, false, 3},
        {u"Qsome", u"ejaz", u"shomare BETWEEN 2 AND 5 OR kholase IS NULL OR kholase = \"zebra\""},
        {u"Qtitles", u"ejaz", u"kholase Like \"%p%\"", {Key{u"kholase", true}}, true},
        {u"Qbroken", u"ejaz", u"shomare >"},
        {u"Qmissing", u"ejaz", u"", {Key{u"nope", false}}},
    };
    auto database = openFixture(buildBytes(spec, "clauses"));
    ASSERT_NE(database, nullptr);

    // Digits by value, Latin ignoring case (ties keep the table's order) and hyphens, then the
    // Persian alphabet: آ ب پ ک گ, with the Arabic kaf of كتاب taken for ک.
    const std::vector<std::u16string> sorted = {u"<null>", u"10",    u"۲ دو",  u"apple", u"APPLE",
                                                u"coop",   u"co-op", u"Zebra", u"آب",    u"بهار",
                                                u"پرسش",   u"كتاب",  u"گل"};
    // Opening the query by name applies its stored ORDER BY kholase ascending, the order the
    // sorted list spells out.
    auto all = database->openByName(u"qejaz");
    ASSERT_TRUE(all.ok()) << all.status().message();
    EXPECT_EQ(titles(*all), sorted);

    struct Case {
        const char* name;
        const char16_t* statement;
        std::vector<std::u16string> titles;
    };
    // Qnewest sorts by shomare descending and keeps three rows, numbers 13, 12 and 11; filtering
    // those by shomare < 13 and sorting ascending leaves 11 (APPLE) and 12 (co-op), which shows
    // TOP ran before the WHERE.
    const Case cases[] = {
        {"the title filter keeps the query's order",
         u"SELECT * FROM Qejaz where kholase like '%a%'\r\n",
         {u"apple", u"APPLE", u"Zebra"}},
        {"the statement's ORDER BY wins",
         u"SELECT * FROM Qejaz where kholase like '%a%' order by shomare desc",
         {u"APPLE", u"Zebra", u"apple"}},
        {"TOP 3 by number, descending", u"SELECT * FROM Qnewest", {u"coop", u"co-op", u"APPLE"}},
        {"the query's TOP comes before the statement's WHERE",
         u"SELECT * FROM Qnewest where shomare < 13 order by shomare",
         {u"APPLE", u"co-op"}},
        {"a stored WHERE with double-quoted text",
         u"SELECT * FROM Qsome",
         {u"كتاب", u"apple", u"<null>", u"آب", u"Zebra"}},
        {"DISTINCT keeps the first of the rows that are equal",
         u"SELECT DISTINCT * FROM names",
         {u"Ali", u"علی", u"<null>", u"b"}},
        {"TOP takes every row that ties with the last",
         u"SELECT TOP 3 * FROM names ORDER BY kholase",
         {u"<null>", u"<null>", u"Ali", u"ALI"}},
        {"ORDER BY, then DISTINCT, then TOP",
         u"SELECT DISTINCT TOP 2 * FROM names ORDER BY kholase DESC",
         {u"علی", u"b"}},
    };
    // In names, Ali and ALI compare equal, as do the two spellings of علی and the two nulls, so
    // DISTINCT leaves four rows, and TOP 3 ascending gives four because ALI ties with Ali.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rows = database->execute(c.statement);
        ASSERT_TRUE(rows.ok()) << rows.status().message();
        EXPECT_EQ(titles(*rows), c.titles);
    }

    // DISTINCT compares every shown column; the rows differ in shomare, so both stay.
    auto distinct = database->execute(u"SELECT * FROM Qtitles");
    ASSERT_TRUE(distinct.ok()) << distinct.status().message();
    EXPECT_EQ(titles(*distinct),
              (std::vector<std::u16string>{u"co-op", u"coop", u"apple", u"APPLE"}));

    // Qbroken's WHERE, shomare >, is nine characters long, so the missing operand is reported at
    // position 10, one past its end, with the query named.
    auto broken = database->openByName(u"Qbroken");
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.status().message(),
              "the WHERE clause of query \"Qbroken\": syntax error at position 10: expected a "
              "column, a value or (");
    // The unknown ORDER BY column is reported against the query's name, not the table it reads.
    auto missing = database->openByName(u"Qmissing");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.status().message(), "no column named \"nope\" in \"Qmissing\"");
}

// The same rows in our file and in SQLite, the same statements on both. The data keeps to what
// both order alike under SQLite's NOCASE: ASCII letters, digits, spaces, and Persian letters
// whose alphabetical order is their code point order (ب س م ر ن); no hyphens or apostrophes.
class SqliteAgreement : public ::testing::Test {
protected:
    // Generates the data once per suite and puts each row both into the description for our
    // builder and into the oracle, so the two stores hold the same rows in the same order.
    static void SetUpTestSuite() {
        std::uint32_t seed = 12345;
        const auto next = [&seed](std::uint32_t bound) {
            // A linear congruential step: the fixed seed gives the same sixty rows on every run,
            // so a mismatch can be reproduced, and the shift drops the low bits, which vary least.
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) % bound;
        };
        const auto word = [&](std::initializer_list<const char16_t*> letters, std::uint32_t nulls,
                              std::uint32_t maxLength) -> jet::Value {
            // nulls is a percentage, so 10 makes about one value in ten null; the length is drawn
            // from 0 to maxLength inclusive, so empty text occurs too.
            if (next(100) < nulls) return jet::Null{};
            std::u16string out;
            for (std::uint32_t i = next(maxLength + 1); i > 0; --i)
                out += *(letters.begin() + next(static_cast<std::uint32_t>(letters.size())));
            return out;
        };
        jet::DatabaseDescription spec;
        jet::TableDescription t;
        t.name = u"t";
        t.columns = {{u"id", jet::ColumnType::longInteger},
                     {u"title", jet::ColumnType::text, 50},
                     {u"body", jet::ColumnType::memo},
                     {u"n", jet::ColumnType::longInteger}};
        jet::TableDescription u;  // rows repeat, also in another case
        u.name = u"u";
        u.columns = {{u"title", jet::ColumnType::text, 50}, {u"n", jet::ColumnType::longInteger}};
        s_oracle = std::make_unique<kelvora::test::SqliteOracle>();
        s_oracle->exec(
            "CREATE TABLE t (id INTEGER, title TEXT COLLATE NOCASE, body TEXT COLLATE NOCASE, n "
            "INTEGER); CREATE TABLE u (title TEXT COLLATE NOCASE, n INTEGER)");
        for (std::int64_t id = 1; id <= 60; ++id) {
            jet::Value n = jet::Null{};
            // About 15 in 100 values of n stay null; the rest fall in -2 to 4, since next(7) gives
            // 0 to 6.
            if (next(100) >= 15) n = std::int64_t{next(7)} - 2;
            std::vector<jet::Value> row = {
                id, word({u"a", u"A", u"B", u"c", u" ", u"1", u"2", u"ب", u"س", u"م"}, 10, 3),
                word({u"x", u"Y", u"ر", u"ن", u" "}, 15, 4), n};
            t.rows.push_back(row);
            s_oracle->insert("t", row);
            jet::Value m = jet::Null{};
            // u's n runs from 0 to 2 with about a fifth null, and its titles are at most two
            // letters from four, so whole rows, and rows differing only in case, repeat often.
            if (next(100) >= 20) m = std::int64_t{next(3)};
            std::vector<jet::Value> repeated = {word({u"a", u"A", u"b", u"ب"}, 15, 2), m};
            u.rows.push_back(repeated);
            s_oracle->insert("u", repeated);
        }
        spec.tables = {t, u};
        // The image stays in memory for the test to open, and the oracle lives until
        // TearDownTestSuite.
        s_bytes = buildBytes(spec, "sqlite-agreement");
    }
    static void TearDownTestSuite() { s_oracle.reset(); }

    // The rows of `statement` as our engine gives them, shown as SQLite shows them.
    static std::vector<std::vector<std::string>> ours(jet::Database& database,
                                                      const std::string& statement,
                                                      std::string& error) {
        // A failed statement leaves an empty result and its message in `error`, so the caller
        // asserts on the message and shows it.
        std::vector<std::vector<std::string>> out;
        auto rows = database.execute(jet::fromUtf8(statement));
        if (!rows.ok()) {
            error = rows.status().message();
            return out;
        }
        for (std::size_t r = 0; r < rows->rowCount(); ++r) {
            std::vector<std::string> row;
            for (std::size_t c = 0; c < rows->columns().size(); ++c) {
                auto value = rows->value(r, c);
                // Each cell becomes text, with <null> and <error> markers, so rows compare as
                // lists of strings against the oracle's.
                row.push_back(!value.ok()           ? "<error>"
                              : jet::isNull(*value) ? "<null>"
                                                    : jet::toDisplayText(*value));
            }
            out.push_back(std::move(row));
        }
        return out;
    }

    // Static so that the data is built once and shared by every test in the suite.
    static std::unique_ptr<kelvora::test::SqliteOracle> s_oracle;
    static Bytes s_bytes;
};

std::unique_ptr<kelvora::test::SqliteOracle> SqliteAgreement::s_oracle;
Bytes SqliteAgreement::s_bytes;

// Each condition runs with every shape below, and those not naming body also run as DISTINCT over
// u; the empty condition adds no WHERE.
const char* const kOracleConditions[] = {
    "",
    "n > 1",
    "n <= 0",
    "n <> 2",
    "n = -1",
    "n IN (1, 3, 5)",
    "n NOT IN (0, 2)",
    "n NOT IN (0, NULL)",
    "n IS NULL",
    "n IS NOT NULL",
    "n BETWEEN 0 AND 2",
    "n NOT BETWEEN 0 AND 2",
    "title = 'ab'",
    "title > 'b'",
    "title < 'ب'",
    "title >= '1'",
    "title <> 'A'",
    "title IN ('a', 'B c', 'س')",
    "title IS NULL",
    "title LIKE '%a%'",
    "title LIKE 'b_'",
    "title NOT LIKE '%ب%'",
    "title LIKE '%'",
    "n > 0 AND title LIKE '%a%'",
    "NOT (n = 1 OR title = 'a')",
    "NOT n > 0",
    "(n > 0 OR n IS NULL) AND NOT title LIKE '%1%'",
    "n < 1 OR title > 'c' AND n IS NOT NULL",
    "body LIKE '%y%'",
    "body NOT LIKE 'x%'",
    "body IS NULL",
    "n > 2 OR body IS NULL",
    "title = body",
    "title < body",
    "body >= 'ر'",
};

TEST_F(SqliteAgreement, StatementsGiveTheRowsSqliteGives) {
    ASSERT_EQ(s_oracle->error(), "");
    auto database = openFixture(s_bytes);
    ASSERT_NE(database, nullptr);
    struct Shape {
        const char* orderBy;  // ends with a unique key, so that SQLite's order is defined
        std::uint32_t top;    // 0: none
    };
    // TOP N is sent to SQLite as LIMIT N; unordered shapes rely on both stores returning rows in
    // the order they were inserted.
    const Shape shapes[] = {{"", 0},
                            {"", 4},
                            {" ORDER BY title, id", 0},
                            {" ORDER BY title DESC, id", 5},
                            {" ORDER BY n DESC, title, id", 0},
                            {" ORDER BY body, id DESC", 3}};
    // With 35 conditions at six shapes each, and the 28 without body run twice over u, the count
    // comes to 266.
    std::size_t compared = 0;
    for (const char* condition : kOracleConditions) {
        const std::string where = *condition ? std::string(" WHERE ") + condition : "";
        for (const Shape& shape : shapes) {
            const std::string top = shape.top ? " TOP " + std::to_string(shape.top) : "";
            const std::string limit = shape.top ? " LIMIT " + std::to_string(shape.top) : "";
            // For example, condition n > 1 with the shape ORDER BY title DESC, id and TOP 5 gives
            // SELECT TOP 5 * FROM t WHERE n > 1 ORDER BY title DESC, id here, and the same without
            // TOP but ending in LIMIT 5 for SQLite.
            const std::string statement = "SELECT" + top + " * FROM t" + where + shape.orderBy;
            SCOPED_TRACE(statement);
            std::string error;
            const auto mine = ours(*database, statement, error);
            ASSERT_EQ(error, "");
            const auto expected =
                s_oracle->query("SELECT * FROM t" + where + shape.orderBy + limit);
            ASSERT_EQ(s_oracle->error(), "");
            EXPECT_EQ(mine, expected);
            ++compared;
        }
        // Table u has no body column, so conditions that name it are not run there.
        if (std::string(condition).find("body") != std::string::npos) continue;
        // DISTINCT over rows that repeat: titles that differ in case only are one; SQLite and
        // we both keep the first, so the rows agree as shown.
        for (const char* orderBy : {" ORDER BY title, n", " ORDER BY n DESC, title DESC"}) {
            // No TOP is used over u, so the same statement text runs on both engines.
            const std::string statement = std::string("SELECT DISTINCT * FROM u") + where + orderBy;
            SCOPED_TRACE(statement);
            std::string error;
            const auto mine = ours(*database, statement, error);
            ASSERT_EQ(error, "");
            EXPECT_EQ(mine, s_oracle->query(statement));
            ++compared;
        }
    }
    EXPECT_EQ(s_oracle->error(), "");
    RecordProperty("statements", static_cast<int>(compared));
}

}  // namespace
