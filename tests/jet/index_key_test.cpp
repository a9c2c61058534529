// Index keys computed from rows against the entries Access wrote: for every indexed row of every
// Access-made file, the key must equal Access's entry byte for byte.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "build_test_support.h"
#include "format/layout.h"
#include "index_oracle.h"
#include "pager/database_file.h"
#include "pager/page_source.h"
#include "read/catalogue.h"
#include "read/index_definition.h"
#include "read/index_key.h"
#include "read/row_codec.h"
#include "read/table_scan.h"
#include "test_files.h"
#include "write/index_tree.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Lowercase, two digits and a space per byte, e.g. {0x0a, 0xff} gives "0a ff "; comparing these
// strings makes a failing check print both keys byte by byte.
std::string hex(const Bytes& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
        out += ' ';
    }
    return out;
}

// The real files plus every .mdb in the index fixtures folder; directory_iterator gives no fixed
// order, so the files are not checked in a set order.
std::vector<std::filesystem::path> indexedFiles() {
    std::vector<std::filesystem::path> files = kelvora::test::realFiles();
    const auto dir = std::filesystem::path(KELVORA_SOURCE_DIR) / "tests/fixtures/access-indexes";
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".mdb") files.push_back(entry.path());
    return files;
}

// Keys compared per column type, counted once per key column of each entry, and keys that
// index_key::encode refused as unsupported.
struct Tally {
    std::map<std::uint8_t, std::size_t> comparedByType;
    std::size_t unsupported = 0;
};

// Decodes every live row of the table, then walks each index's stored entries, re-encodes the key
// of the row each entry points to, and requires the same bytes; it also requires exactly one entry
// per row the index should hold.
void checkTable(const jet::PageSource& source, const jet::CatalogEntry& entry, Tally& tally) {
    auto table = jet::TableDefinition::read(source, entry.tdefPage(), entry.name);
    ASSERT_TRUE(table) << table.status().message();
    // Tables without indexes are skipped before their index definitions are read.
    if (table->indexes.empty()) return;
    auto indexes = jet::readTableIndexes(source, *table);
    ASSERT_TRUE(indexes) << indexes.status().message();

    std::map<std::uint32_t, std::vector<jet::Value>> rows;
    const jet::Status scanned = jet::scanRows(
        source, *table, [&](jet::RowLocation at, std::span<const std::uint8_t> bytes) {
            const jet::RowWhere where{&table->name, at.pageNumber, at.rowIndex};
            auto view = jet::RowView::open(bytes, *table, where);
            JET_TRY(view);
            std::vector<jet::Value> values;
            for (const jet::ColumnDefinition& column : table->columns) {
                auto field = view->field(column, where);
                JET_TRY(field);
                auto value = jet::decodeField(column, *field, where);
                JET_TRY(value);
                values.push_back(std::move(*value));
            }
            rows[(at.pageNumber << 8) | at.rowIndex] = std::move(values);
            return jet::Status{};
        });
    ASSERT_TRUE(scanned.ok()) << scanned.message();

    for (const jet::TableIndex& index : *indexes) {
        const std::string label =
            source.name() + " " + jet::toUtf8(table->name) + " index " + index.displayName();
        jet::IndexTree tree(source, index, table->tdefPage, label);
        auto entries = tree.entries();
        ASSERT_TRUE(entries) << entries.status().message();
        // Entries must come out of the tree already in ascending byte order.
        EXPECT_TRUE(std::is_sorted(entries->begin(), entries->end())) << label;
        std::set<std::uint32_t> pointed;
        for (const Bytes& written : *entries) {
            ASSERT_GE(written.size(), 4u) << label;
            const std::uint32_t pointer =
                jet::index_page::readBigEndian(written.data() + written.size() - 4);
            EXPECT_TRUE(pointed.insert(pointer).second) << label << ": two entries for one row";
            auto row = rows.find(pointer);
            ASSERT_NE(row, rows.end()) << label << ": an entry for no live row";
            auto key = jet::index_key::encode(*table, index, row->second);
            // A refusal must be reported as unsupported, and is counted rather than failed; the
            // entry is then not compared and its types are not tallied.
            if (!key) {
                EXPECT_EQ(key.status().code(), jet::StatusCode::unsupported)
                    << key.status().message();
                ++tally.unsupported;
                continue;
            }
            EXPECT_EQ(hex(Bytes(written.begin(), written.end() - 4)), hex(*key))
                << label << ", row " << (pointer >> 8) << ":" << (pointer & 0xFF);
            // A two-column index adds one count for each of its column types.
            for (const jet::IndexKeyColumn& column : index.keys)
                ++tally.comparedByType[table->columns[column.column].type];
        }
        // Every row not left out holds an entry.
        for (const auto& [pointer, values] : rows) {
            // An index that ignores nulls holds no entry for a row only when every one of its key
            // columns is null.
            bool allNull = true;
            for (const jet::IndexKeyColumn& column : index.keys)
                allNull = allNull && jet::isNull(values[column.column]);
            if (index.ignoresNulls() && allNull) continue;
            EXPECT_TRUE(pointed.count(pointer))
                << label << ": no entry for row " << (pointer >> 8) << ":" << (pointer & 0xFF);
        }
    }
}

// Checks the user tables and then the system tables of one file, adding to the shared tally.
void checkFile(const std::filesystem::path& path, Tally& tally) {
    SCOPED_TRACE(path.filename().string());
    auto source = jet::DatabaseFile::open(path, false, jet::systemFileIo());
    ASSERT_TRUE(source) << source.status().message();
    auto catalogue = jet::Catalogue::read(**source);
    ASSERT_TRUE(catalogue) << catalogue.status().message();
    for (const auto* list : {&catalogue->userTables(), &catalogue->systemTables()})
        for (const jet::CatalogEntry& entry : *list) checkTable(**source, entry, tally);
}

// All files share one tally, so each type only needs one compared key somewhere in the whole set.
TEST(IndexKeys, EqualTheEntriesAccessWrote) {
    Tally tally;
    for (const auto& path : indexedFiles()) checkFile(path, tally);
    for (const auto& [type, count] : tally.comparedByType)
        std::printf("type %d: %zu keys compared\n", int(type), count);
    // The files hold keys of these types; each must have been compared.
    for (std::uint8_t type :
         {jet::layout::kTypeLong, jet::layout::kTypeText, jet::layout::kTypeDateTime})
        EXPECT_GT(tally.comparedByType[type], 0u) << "type " << int(type);
    // Only the Cyrillic, Greek and CJK texts of testUnicodeCompV2003 lie outside what we encode.
    EXPECT_EQ(tally.unsupported, 3u);
}

// Types the Access-made files do not index (byte, integer, currency, single, double, Yes/No,
// GUID, decimal, descending columns, a two-column unique key) in a file Jackcess wrote.
TEST(IndexKeys, EqualTheEntriesJackcessWroteForEveryOtherType) {
    // The scratch folder removes the made file when the test ends; makeIndexedTypesFile returns an
    // empty string on success and the error text otherwise.
    kelvora::test::ScratchFolder folder;
    const auto file = folder.file("types.mdb");
    const auto made = kelvora::test::makeIndexedTypesFile(file);
    ASSERT_TRUE(made.empty()) << made;
    Tally tally;
    checkFile(file, tally);
    for (std::uint8_t type :
         {jet::layout::kTypeByte, jet::layout::kTypeInteger, jet::layout::kTypeLong,
          jet::layout::kTypeCurrency, jet::layout::kTypeSingle, jet::layout::kTypeDouble,
          jet::layout::kTypeDateTime, jet::layout::kTypeBoolean, jet::layout::kTypeGuid,
          jet::layout::kTypeDecimal, jet::layout::kTypeText})
        EXPECT_GT(tally.comparedByType[type], 0u) << "type " << int(type);
    // Every key of the made file must be encodable, as its texts stay within what is supported.
    EXPECT_EQ(tally.unsupported, 0u);
}

// Builds a one-column text table and an index over column 0 in memory, so encode is tried without
// any file.
TEST(IndexKeys, TextCharactersOutsideLatin1AreRefusedByName) {
    jet::TableDefinition table;
    table.name = u"t";
    jet::ColumnDefinition column;
    column.name = u"title";
    column.type = jet::layout::kTypeText;
    table.columns.push_back(column);
    jet::TableIndex index;
    index.keys.push_back({0, true});
    auto key = jet::index_key::encode(table, index, {jet::Value(std::u16string(u"abc\u0645"))});
    ASSERT_FALSE(key);
    EXPECT_EQ(key.status().code(), jet::StatusCode::unsupported);
    // The refused character must be named by its code point in the message.
    EXPECT_NE(key.status().message().find("U+0645"), std::string::npos) << key.status().message();
    // Every character from U+0001 to U+00FF is accepted; the first one past that range, U+0100, is
    // not.
    for (char16_t c = 1; c <= 0xFF; ++c)
        EXPECT_TRUE(jet::index_key::textCharacterSupported(c)) << int(c);
    EXPECT_FALSE(jet::index_key::textCharacterSupported(u'\u0100'));
}

}  // namespace
