// Every real file, truncated at each page boundary and with every page overwritten in places
// by 00, FF and random bytes: opening, listing and reading every table must end in rows or a
// clear error, never a crash or a hang (this runs under AddressSanitizer in the asan preset).
// Then damage that must not pass for fewer rows: wiped pages a table's map lists, a wiped
// catalogue page, a forwarding pointer to a record of its own (read and written through), a
// table definition of more columns than Jet allows, and writes beside damage (from the write
// fuzzer's findings).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <regex>

#include "build_test_support.h"
#include "database_impl.h"
#include "format/data_page.h"
#include "format/fingerprint.h"
#include "format/layout.h"
#include "jet/builder.h"
#include "jet/database.h"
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

// A damaged file fails as damage (or as a file of another kind, when the header is what was
// hit), and the message says where: the file, or the page, table, query or column.
void expectDamageReported(jet::StatusCode code, const std::string& message) {
    EXPECT_TRUE(code == jet::StatusCode::corrupt || code == jet::StatusCode::notJet4 ||
                code == jet::StatusCode::unsupported)
        << "code " << static_cast<int>(code) << ": " << message;
    static const std::regex kPlace(R"(damaged\.mdb|page \d+|table |query |column )");
    EXPECT_TRUE(std::regex_search(message, kPlace)) << message;
}

// Opens and reads everything; a failure must say what and where.
void openAndReadAll(Bytes bytes) {
    auto database = kelvora::test::openBytesIgnoringPassword(std::move(bytes), "damaged.mdb");
    if (!database.ok()) {
        expectDamageReported(database.status().code(), database.status().message());
        return;
    }
    const auto outcome = kelvora::test::readEverything(**database);
    if (outcome.failures > 0) expectDamageReported(outcome.firstCode, outcome.firstError);
}

class DamageSweepTest : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(DamageSweepTest, TruncatedAtEveryPage) {
    const Bytes original = kelvora::test::readFileBytes(GetParam());
    ASSERT_FALSE(original.empty());
    for (std::size_t pages = 0; pages * layout::kPageSize < original.size(); ++pages) {
        SCOPED_TRACE("pages kept: " + std::to_string(pages));
        openAndReadAll(Bytes(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(
                                                                      pages * layout::kPageSize)));
        // Cut inside the page as well: the partial page is ignored.
        openAndReadAll(Bytes(
            original.begin(),
            original.begin() + static_cast<std::ptrdiff_t>(pages * layout::kPageSize + 1000)));
    }
}

// Offsets worth damaging on a page of each kind: the fields the reader trusts most.
std::vector<std::size_t> offsetsFor(std::uint8_t pageType, const Bytes& page) {
    switch (pageType) {
        case layout::kPageHeader:
            return {0x00, layout::kHeaderVersion, layout::kHeaderDatabaseKey,
                    layout::kHeaderPassword, layout::kHeaderCreationDate};
        case layout::kPageData: {
            // The slot table, and the first row (a table row, map row or LVAL chunk).
            const std::size_t firstRow =
                (page[layout::kDataRowSlots] | (page[layout::kDataRowSlots + 1] << 8)) &
                layout::kRowSlotOffsetMask;
            return {layout::kDataOwner,
                    layout::kDataRowCount,
                    layout::kDataRowSlots,
                    firstRow,
                    std::min<std::size_t>(firstRow + 4, layout::kPageSize - 16),
                    layout::kPageSize - 16};
        }
        case layout::kPageTableDefinition:
            return {layout::kTdefNextPage,
                    layout::kTdefMaxColumns,
                    layout::kTdefColumnCount,
                    layout::kTdefRealIndexCount,
                    layout::kTdefOwnedPagesMap,
                    layout::kTdefBody,
                    0x70,
                    0x100};
        case layout::kPageUsageBitmap:
            return {0x00, layout::kUsageBitmapPageData};
        default:
            return {0x00};  // index pages and others: the reader only looks at the type
    }
}

TEST_P(DamageSweepTest, EveryPageOverwrittenInPlaces) {
    const Bytes original = kelvora::test::readFileBytes(GetParam());
    ASSERT_FALSE(original.empty());
    std::mt19937 random(20240611);
    // Two bytes of 00 or FF (a count or offset at its extremes), or sixteen random bytes.
    struct Damage {
        std::size_t width;
        int pattern;  // 0: 00, 1: FF, 2: random
    };
    static constexpr Damage kDamages[] = {{2, 0}, {2, 1}, {16, 2}};
    const std::size_t pageCount = original.size() / layout::kPageSize;
    for (std::size_t page = 0; page < pageCount; ++page) {
        const std::size_t base = page * layout::kPageSize;
        const Bytes pageBytes(
            original.begin() + static_cast<std::ptrdiff_t>(base),
            original.begin() + static_cast<std::ptrdiff_t>(base + layout::kPageSize));
        for (std::size_t offset : offsetsFor(pageBytes[0], pageBytes)) {
            for (const Damage& damage : kDamages) {
                SCOPED_TRACE("page " + std::to_string(page) + " offset " + std::to_string(offset) +
                             " width " + std::to_string(damage.width) + " pattern " +
                             std::to_string(damage.pattern));
                Bytes bytes = original;
                for (std::size_t i = base + offset;
                     i < base + offset + damage.width && i < base + layout::kPageSize; ++i)
                    bytes[i] = damage.pattern == 0   ? 0x00
                               : damage.pattern == 1 ? 0xFF
                                                     : static_cast<std::uint8_t>(random());
                openAndReadAll(std::move(bytes));
                if (HasFailure()) return;
            }
        }
    }
}

std::string fileTestName(const ::testing::TestParamInfo<std::filesystem::path>& info) {
    std::string name;
    for (char c : info.param.stem().string())
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(RealFiles, DamageSweepTest,
                         ::testing::ValuesIn(kelvora::test::realFiles()), fileTestName);

}  // namespace

namespace {

// ---- Damage that must be reported, not read as fewer rows ----

std::size_t pageStart(std::uint32_t page) {
    return std::size_t{page} * layout::kPageSize;
}

// Two topic-like tables with short and long (LVAL) memos, and a saved query.
Bytes buildTwoTables() {
    jet::DatabaseDescription spec;
    for (const std::u16string name : {u"ejaz", u"elm"}) {
        jet::TableDescription table;
        table.name = name;
        table.columns = {{u"kholase", jet::ColumnType::text, 255, true},
                         {u"pasokh", jet::ColumnType::memo, 0, true}};
        for (int i = 0; i < 6; ++i)
            table.rows.push_back({jet::Value(name + u" " + std::u16string(1, u'a' + i)),
                                  jet::Value(std::u16string(i % 2 ? 3000 : 20, u'پ'))});
        spec.tables.push_back(std::move(table));
    }
    spec.queries.push_back({u"Qejaz", u"ejaz"});
    kelvora::test::ScratchFolder folder;
    const auto path = folder.file("two.mdb");
    const jet::Status built = jet::createDatabase(path, spec);
    EXPECT_TRUE(built.ok()) << built.message();
    return kelvora::test::readFileBytes(path);
}

// Every table and saved query of `bytes` as text: its rows, or "error: <message>".
std::map<std::string, std::string> readAllTables(const Bytes& bytes) {
    std::map<std::string, std::string> out;
    auto database = kelvora::test::openBytesIgnoringPassword(bytes, "damaged.mdb");
    if (!database.ok()) return {{"<open>", "error: " + database.status().message()}};
    const auto describe = [](const jet::Result<jet::ResultSet>& rows) {
        if (!rows.ok()) return "error: " + rows.status().message();
        std::string text;
        for (std::size_t r = 0; r < rows->rowCount(); ++r) {
            for (std::size_t c = 0; c < rows->columns().size(); ++c) {
                auto value = rows->value(r, c);
                text += (value.ok() ? jet::toDisplayText(*value)
                                    : "error: " + value.status().message()) +
                        "|";
            }
            text += "\n";
        }
        return text;
    };
    const jet::Catalogue& catalogue = (*database)->catalogue();
    for (const auto& table : catalogue.userTables())
        out[jet::toUtf8(table.name)] = describe(jet::sql::openByName(**database, table.name));
    for (const auto& query : catalogue.queries())
        out[jet::toUtf8(query.name)] = describe(jet::sql::openByName(**database, query.name));
    for (const auto& table : catalogue.systemTables())
        out[jet::toUtf8(table.name)] = describe((*database)->readTable(table));
    return out;
}

struct TablePages {
    std::uint32_t tdef = 0;
    jet::RowPointer ownedMap;
    std::vector<std::uint32_t> pages;  // listed in its owned map
};

TablePages tablePages(const Bytes& bytes, std::u16string_view name) {
    auto database = kelvora::test::openBytesIgnoringPassword(bytes);
    const jet::CatalogEntry* entry = (*database)->catalogue().findUserTable(name);
    if (entry == nullptr) entry = (*database)->catalogue().findSystemTable(name);
    EXPECT_NE(entry, nullptr);
    auto table = (*database)->tableDefinition(*entry);
    auto pages = jet::readUsageMapPages((*database)->source(), table->ownedPages, "test");
    EXPECT_TRUE(pages.ok());
    return {table->tdefPage, table->ownedPages, *pages};
}

// The first listed page that holds the table's rows.
std::uint32_t firstDataPage(const Bytes& bytes, std::u16string_view name) {
    const TablePages table = tablePages(bytes, name);
    for (std::uint32_t page : table.pages)
        if (bytes[pageStart(page)] == layout::kPageData &&
            getU32(bytes, pageStart(page) + layout::kDataOwner) == table.tdef)
            return page;
    ADD_FAILURE() << "no data page";
    return 0;
}

std::size_t rowAt(const Bytes& bytes, std::uint32_t page, std::uint16_t row) {
    return pageStart(page) + (getU16(bytes, pageStart(page) + layout::kDataRowSlots + 2 * row) &
                              layout::kRowSlotOffsetMask);
}

// Lists `page` in the inline usage map whose row `map` names.
void addToMap(Bytes& bytes, jet::RowPointer map, std::uint32_t page) {
    const std::size_t row = rowAt(bytes, map.pageNumber, map.rowIndex);
    ASSERT_EQ(bytes[row], layout::kUsageMapInline);
    const std::uint32_t first = getU32(bytes, row + layout::kUsageMapInlineStart);
    ASSERT_GE(page, first);
    const std::size_t bit = page - first;
    bytes.at(row + layout::kUsageMapInlineBitmap + bit / 8) |=
        static_cast<std::uint8_t>(1 << (bit % 8));
}

void fillPage(Bytes& bytes, std::uint32_t page, const std::function<std::uint8_t()>& next) {
    for (std::size_t i = 0; i < layout::kPageSize; ++i) bytes[pageStart(page) + i] = next();
}

struct ListedPageCase {
    const char* name;
    std::function<void(Bytes&)> patch;
    std::string error;  // part of ejaz's error; empty: ejaz reads exactly as before
};

const std::vector<ListedPageCase>& listedPageCases() {
    static const std::vector<ListedPageCase> cases = {
        {"data_page_wiped_to_zeros",
         [](Bytes& b) { fillPage(b, firstDataPage(b, u"ejaz"), [] { return 0x00; }); },
         ", listed as a page of table ejaz, is damaged: its header 0x0 0x0 is no page Jet writes"},
        {"data_page_wiped_to_ff",
         [](Bytes& b) { fillPage(b, firstDataPage(b, u"ejaz"), [] { return 0xFF; }); },
         ", listed as a page of table ejaz, is damaged: its header 0xff 0xff"},
        {"data_page_overwritten_with_garbage",
         [](Bytes& b) {
             std::mt19937 random(7);
             fillPage(b, firstDataPage(b, u"ejaz"), [&] { return random() & 0xFF; });
         },
         ", listed as a page of table ejaz, is damaged"},
        {"page_of_no_kind", [](Bytes& b) { b[pageStart(firstDataPage(b, u"ejaz"))] = 0x07; },
         ", listed as a page of table ejaz, is damaged: its type 0x7 is no page kind"},
        {"data_page_of_no_table",
         [](Bytes& b) {
             const std::uint32_t page = firstDataPage(b, u"ejaz");
             putU32(b, pageStart(page) + layout::kDataOwner, page);
         },
         "which holds no table definition"},
        // What Jet leaves when a page changes hands: the old owner's map still lists it.
        {"lists_a_data_page_of_another_table",
         [](Bytes& b) { addToMap(b, tablePages(b, u"ejaz").ownedMap, firstDataPage(b, u"elm")); },
         ""},
        {"lists_a_long_value_page",
         [](Bytes& b) {
             std::uint32_t lval = 0;
             for (std::uint32_t page = 1; lval == 0; ++page)
                 if (std::equal(layout::kLongValueOwner.begin(), layout::kLongValueOwner.end(),
                                b.begin() + pageStart(page) + layout::kDataOwner))
                     lval = page;
             addToMap(b, tablePages(b, u"ejaz").ownedMap, lval);
         },
         ""},
        {"lists_a_table_definition",
         [](Bytes& b) { addToMap(b, tablePages(b, u"ejaz").ownedMap, tablePages(b, u"elm").tdef); },
         ""},
        {"lists_the_usage_map_rows",
         [](Bytes& b) {
             const jet::RowPointer map = tablePages(b, u"ejaz").ownedMap;
             addToMap(b, map, map.pageNumber);
         },
         ""},
        {"lists_a_released_page",
         [](Bytes& b) {
             const auto page = static_cast<std::uint32_t>(b.size() / layout::kPageSize);
             b.resize(b.size() + layout::kPageSize, 0);
             b[pageStart(page)] = layout::kPageReleasedData;
             b[pageStart(page) + 1] = layout::kPageMarker;
             addToMap(b, tablePages(b, u"ejaz").ownedMap, page);
         },
         ""},
    };
    return cases;
}

void PrintTo(const ListedPageCase& c, std::ostream* out) {
    *out << c.name;
}

class ListedPageTest : public ::testing::TestWithParam<ListedPageCase> {};

TEST_P(ListedPageTest, DamageFailsTheReadAndReusedPagesAreSkipped) {
    const Bytes original = buildTwoTables();
    const auto before = readAllTables(original);
    ASSERT_EQ(before.at("ejaz").rfind("error", 0), std::string::npos) << before.at("ejaz");
    Bytes bytes = original;
    GetParam().patch(bytes);
    ASSERT_NE(bytes, original);
    auto after = readAllTables(bytes);
    if (GetParam().error.empty()) {
        EXPECT_EQ(after, before);
        return;
    }
    // The table and the query over it fail, naming the page; nothing else changes.
    for (const char* name : {"ejaz", "Qejaz"}) {
        EXPECT_NE(after.at(name).find("page "), std::string::npos) << after.at(name);
        EXPECT_NE(after.at(name).find(GetParam().error), std::string::npos) << after.at(name);
        after[name] = before.at(name);
    }
    EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(Cases, ListedPageTest, ::testing::ValuesIn(listedPageCases()),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(CatalogueDamage, AWipedCatalogueDataPageFailsTheOpen) {
    const Bytes original = buildTwoTables();
    const std::uint32_t page = firstDataPage(original, u"MSysObjects");
    for (const std::uint8_t fill : {0x00, 0xFF}) {
        Bytes bytes = original;
        fillPage(bytes, page, [&] { return fill; });
        auto database = jet::Database::openBytes(bytes, "damaged.mdb");
        ASSERT_FALSE(database.ok()) << "opened a catalogue without its tables";
        EXPECT_EQ(database.status().code(), jet::StatusCode::corrupt);
        EXPECT_NE(database.status().message().find("page " + std::to_string(page) +
                                                   ", listed as a page of table MSysObjects"),
                  std::string::npos)
            << database.status().message();
    }
}

// A check by name reads the catalogue and the table definition, never the rows: over a wiped
// data page it passes where the open fails, and for a name that is not there it fails as the
// open does.
TEST(CheckByName, ReadsNoRowsAndRefusesAsTheOpenDoes) {
    Bytes bytes = buildTwoTables();
    fillPage(bytes, firstDataPage(bytes, u"ejaz"), [] { return 0x00; });
    auto database = jet::Database::openBytes(bytes, "damaged.mdb");
    ASSERT_TRUE(database.ok()) << database.status().message();
    for (const char16_t* name : {u"ejaz", u"Qejaz"}) {
        EXPECT_EQ((*database)->openByName(name).status().code(), jet::StatusCode::corrupt);
        auto checked = (*database)->checkByName(name);
        ASSERT_TRUE(checked.ok()) << checked.status().message();
        EXPECT_TRUE(*checked) << "a plain table or query needs no rows to be checked";
    }
    const auto opened = (*database)->openByName(u"Qnothing");
    const auto checked = (*database)->checkByName(u"Qnothing");
    ASSERT_FALSE(opened.ok());
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.status().code(), opened.status().code());
    EXPECT_EQ(checked.status().message(), opened.status().message());
}

TEST(TableDefinitionDamage, MoreColumnsThanJetAllowsIsDamage) {
    jet::DatabaseDescription spec;
    jet::TableDescription wide;
    wide.name = u"wide";
    for (int i = 0; i < static_cast<int>(layout::kMaxColumns); ++i)
        wide.columns.push_back(
            {u"c" + jet::fromUtf8(std::to_string(i)), jet::ColumnType::text, 10, true});
    wide.rows.push_back(
        std::vector<jet::Value>(wide.columns.size(), jet::Value(std::u16string(u"x"))));
    spec.tables.push_back(std::move(wide));
    kelvora::test::ScratchFolder folder;
    ASSERT_TRUE(jet::createDatabase(folder.file("wide.mdb"), spec).ok());
    Bytes bytes = kelvora::test::readFileBytes(folder.file("wide.mdb"));
    EXPECT_EQ(readAllTables(bytes).at("wide").rfind("error", 0), std::string::npos);

    // One more column than Jet allows; the definition's bytes run on far enough to hold it.
    const std::uint32_t tdef = tablePages(bytes, u"wide").tdef;
    putU16(bytes, pageStart(tdef) + layout::kTdefColumnCount, layout::kMaxColumns + 1);
    EXPECT_NE(readAllTables(bytes).at("wide").find(
                  "table definition lists 256 columns, more than the 255 Jet allows"),
              std::string::npos);
}

// A moved row's slot pointing at an ordinary record instead of a moved row's hidden bytes.
TEST(ForwardingDamage, APointerToARecordOfItsOwnIsDamageToReadAndToWrite) {
    kelvora::test::ScratchFolder folder;
    const auto path = folder.file("forward.mdb");
    Bytes bytes = buildTwoTables();
    const std::uint32_t page = firstDataPage(bytes, u"ejaz");
    const std::size_t slot0 = pageStart(page) + layout::kDataRowSlots;
    putU16(bytes, slot0, getU16(bytes, slot0) | layout::kRowSlotMoved);
    putU32(bytes, rowAt(bytes, page, 0), (page << 8) | 1);
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    const std::string expected =
        "moved row points at a record of its own, not at a moved row's "
        "bytes (page " +
        std::to_string(page) + " row 1, moved row at page " + std::to_string(page) + " row 0";
    // Row 1's version: what a reader that followed the pointer would have handed the writer.
    const std::size_t row1 = rowAt(bytes, page, 1);
    const std::uint64_t version = jet::fingerprint64(
        std::span<const std::uint8_t>(bytes.data() + row1, rowAt(bytes, page, 0) - row1));

    auto database = jet::Database::open(path, jet::Database::Mode::readWrite);
    ASSERT_TRUE(database.ok()) << database.status().message();
    const jet::RowLocation moved{page, 0};
    auto scan = (*database)->openByName(u"ejaz");
    auto one = (*database)->readRow(u"ejaz", moved);
    const jet::Status update = (*database)->updateRow(
        u"ejaz", moved, version, {{1, jet::Value(std::u16string(u"changed"))}});
    const jet::Status remove = (*database)->deleteRow(u"ejaz", moved, version);
    for (const jet::Status& status : {scan.status(), one.status(), update, remove}) {
        EXPECT_EQ(status.code(), jet::StatusCode::corrupt);
        EXPECT_NE(status.message().find(expected), std::string::npos) << status.message();
    }
    database->reset();
    EXPECT_EQ(kelvora::test::readFileBytes(path), bytes) << "a refused write changed the file";
    // The other table still reads.
    EXPECT_EQ(readAllTables(bytes).at("elm"), readAllTables(buildTwoTables()).at("elm"));
}

// Found by the write fuzzer: the long-value page a new memo goes to has a slot past the page's
// end. A row appended there would end where that slot says and never read back.
TEST(WriteBesideDamage, ANewMemoSkipsALongValuePageWhoseSlotsAreDamaged) {
    kelvora::test::ScratchFolder folder;
    const auto path = folder.file("lval.mdb");
    const auto save = [&](const Bytes& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    };
    const jet::Value memo(std::u16string(200, u'ب'));  // one long-value row of 400 bytes
    const auto insert = [&](const char16_t* title) {
        auto database = jet::Database::open(path, jet::Database::Mode::readWrite);
        EXPECT_TRUE(database.ok()) << database.status().message();
        return (*database)->insertRow(u"ejaz", {jet::Value(std::u16string(title)), memo});
    };
    save(buildTwoTables());
    ASSERT_TRUE(insert(u"first").ok());  // starts a long-value page with room to spare

    // Its last slot now says the row lies past the page's end.
    Bytes bytes = kelvora::test::readFileBytes(path);
    std::uint32_t page = 0;
    {
        auto database = kelvora::test::openBytesIgnoringPassword(bytes);
        auto table = (*database)->tableDefinition(*(*database)->catalogue().findUserTable(u"ejaz"));
        ASSERT_TRUE(table.ok());
        ASSERT_FALSE(table->longValueColumns.empty());
        auto pages = jet::readUsageMapPages((*database)->source(),
                                            table->longValueColumns.back().freeSpace, "test");
        ASSERT_TRUE(pages.ok() && !pages->empty());
        page = pages->back();
    }
    const std::uint16_t count = getU16(bytes, pageStart(page) + layout::kDataRowCount);
    ASSERT_GT(count, 0);
    ASSERT_GT(getU16(bytes, pageStart(page) + layout::kDataFreeSpace), 1000) << "no room";
    putU16(bytes, pageStart(page) + layout::kDataRowSlots + 2 * (count - 1),
           layout::kRowSlotDeleted | 0x1FC6);
    save(bytes);
    const auto before = readAllTables(bytes);

    auto added = insert(u"second");
    ASSERT_TRUE(added.ok()) << added.status().message();
    auto reader = jet::Database::open(path, jet::Database::Mode::readOnly);
    ASSERT_TRUE(reader.ok());
    auto row = (*reader)->readRow(u"ejaz", *added);
    ASSERT_TRUE(row.ok()) << row.status().message();
    auto value = row->value(0, 1);
    ASSERT_TRUE(value.ok()) << value.status().message();
    EXPECT_EQ(*value, memo);
    EXPECT_EQ(readAllTables(kelvora::test::readFileBytes(path)).at("elm"), before.at("elm"));
}

}  // namespace
