// Our rows against two independent readers (mdbtools' mdb-export and mdb-reader), for every
// table of every real file: user tables through the public API, system tables (which hold
// every long-value form) through the engine's own table reader.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "database_impl.h"
#include "format/layout.h"
#include "jet/database.h"
#include "oracles.h"
#include "pager/database_file.h"
#include "test_files.h"

namespace {

using kelvora::test::CsvRow;
using kelvora::test::kCsvNull;
using kelvora::test::OracleTable;

// The oracle a comparison is against: its quirks are applied to both sides.
enum class Reader { mdbExport, mdbReader };

// Memos longer than this come back cut from mdb-export (its bind buffer).
constexpr std::size_t kMdbExportMemoLimit = 200000;

std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return text;
}

std::string trimDecimal(std::string text) {
    if (text.find('.') == std::string::npos) return text;
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    if (text == "-0") text = "0";
    return text;
}

std::string numberText(const std::string& text, int digits) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return "not a number: " + text;
    char out[64];
    std::snprintf(out, sizeof out, "%.*g", digits, value);
    return out;
}

// A cell's text, ours or the oracle's, brought to the form the oracle can print.
std::string normalise(std::uint8_t type, const std::string& text, Reader reader) {
    if (text == kCsvNull) return kCsvNull;
    switch (type) {
        case jet::layout::kTypeBoolean:
            return (text == "1" || text == "true")    ? "1"
                   : (text == "0" || text == "false") ? "0"
                                                      : "bad boolean " + text;
        case jet::layout::kTypeCurrency:
        case jet::layout::kTypeDecimal:
            return trimDecimal(text);
        case jet::layout::kTypeSingle:
            return numberText(text, 6);
        case jet::layout::kTypeDouble:
            return numberText(text, 12);
        case jet::layout::kTypeGuid: {
            std::string plain = text;
            // mdb-export's hex mode prints a GUID as the hex of its "{...}" text, and that text
            // lacks the dash before the last group: compare the hex digits alone.
            if (reader == Reader::mdbExport && plain.starts_with("7B")) {
                std::string decoded;
                for (std::size_t i = 0; i + 1 < plain.size(); i += 2)
                    decoded += static_cast<char>(std::stoi(plain.substr(i, 2), nullptr, 16));
                plain = decoded;
            }
            std::string hex;
            for (char c : upper(plain))
                if (std::isxdigit(static_cast<unsigned char>(c))) hex += c;
            return hex;
        }
        case jet::layout::kTypeText:
            // mdb-export treats text as a C string: it ends at the first U+0000.
            if (reader == Reader::mdbExport) return text.substr(0, text.find('\0'));
            return text;
        case jet::layout::kTypeBinary:
        case jet::layout::kTypeOle: {
            // mdb-export's hex mode stops at the first 00 byte.
            std::string hex = text;
            for (std::size_t i = 0; reader == Reader::mdbExport && i + 1 < hex.size(); i += 2)
                if (hex[i] == '0' && hex[i + 1] == '0') {
                    hex.resize(i);
                    break;
                }
            return hex;
        }
        case jet::layout::kTypeMemo:
            // mdb-export cuts memos at its 200000-byte buffer: compare the start and the fact
            // that the value is long.
            if (reader == Reader::mdbExport && text.size() >= kMdbExportMemoLimit - 8)
                return text.substr(0, kMdbExportMemoLimit - 8) + "...(long)";
            return text;
        default:
            return text;
    }
}

std::vector<CsvRow> normaliseRows(const std::vector<CsvRow>& rows,
                                  const std::vector<std::uint8_t>& types,
                                  const std::vector<bool>& skip, Reader reader) {
    std::vector<CsvRow> out;
    for (const CsvRow& row : rows) {
        CsvRow normalised;
        for (std::size_t c = 0; c < row.size() && c < types.size(); ++c)
            normalised.push_back(skip[c] ? "-" : normalise(types[c], row[c], reader));
        out.push_back(std::move(normalised));
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string rowText(const CsvRow& row) {
    std::string out;
    for (const auto& cell : row)
        out += (out.empty() ? "" : " | ") + (cell == kCsvNull ? "<null>" : cell.substr(0, 80));
    return out;
}

void expectSameRows(const std::vector<CsvRow>& ours, const std::vector<CsvRow>& theirs,
                    const std::string& oracle) {
    ASSERT_EQ(ours.size(), theirs.size()) << "row count differs from " << oracle;
    for (std::size_t r = 0; r < ours.size(); ++r)
        ASSERT_EQ(ours[r], theirs[r])
            << "first differing row (sorted) against " << oracle << "\nours:   " << rowText(ours[r])
            << "\ntheirs: " << rowText(theirs[r]);
}

// Our rows of `entry` as CSV fields (null as kCsvNull), with the column types.
void readOurs(const jet::DatabaseImpl& database, const jet::CatalogEntry& entry, CsvRow& header,
              std::vector<std::uint8_t>& types, std::vector<CsvRow>& rows) {
    auto result = database.readTable(entry);
    ASSERT_TRUE(result.ok()) << result.status().message();
    for (const auto& column : result->columns()) {
        header.push_back(jet::toUtf8(column.name));
        types.push_back(column.typeCode);
    }
    for (std::size_t r = 0; r < result->rowCount(); ++r) {
        CsvRow row;
        for (std::size_t c = 0; c < types.size(); ++c) {
            auto value = result->value(r, c);
            ASSERT_TRUE(value.ok()) << value.status().message();
            row.push_back(jet::isNull(*value) ? kCsvNull : jet::toDisplayText(*value));
        }
        rows.push_back(std::move(row));
    }
}

// Compares one table with one oracle. Columns of types the oracle cannot print (unknown codes)
// are left out on both sides.
void compareTable(const jet::DatabaseImpl& database, const jet::CatalogEntry& entry,
                  const OracleTable& oracle, Reader reader, const std::string& oracleName) {
    ASSERT_TRUE(oracle.ok) << oracle.error;
    CsvRow header;
    std::vector<std::uint8_t> types;
    std::vector<CsvRow> ours;
    ASSERT_NO_FATAL_FAILURE(readOurs(database, entry, header, types, ours));
    EXPECT_EQ(header, oracle.header) << "column names and order differ from " << oracleName;
    std::vector<bool> skip;
    for (std::uint8_t type : types) skip.push_back(jet::columnTypeName(type).starts_with("type "));
    expectSameRows(normaliseRows(ours, types, skip, reader),
                   normaliseRows(oracle.rows, types, skip, reader), oracleName);
}

class OracleTest : public ::testing::TestWithParam<std::filesystem::path> {};

std::unique_ptr<jet::DatabaseImpl> openIgnoringPassword(const std::filesystem::path& file) {
    auto source = jet::DatabaseFile::open(file, false, jet::systemFileIo());
    if (!source.ok()) return nullptr;
    auto database = jet::DatabaseImpl::open(std::move(*source), {true});
    return database.ok() ? std::move(*database) : nullptr;
}

TEST_P(OracleTest, EveryTableMatchesBothOracles) {
    const auto file = GetParam();
    const std::string missing =
        kelvora::test::mdbExportMissing() + kelvora::test::mdbReaderMissing();
    ASSERT_TRUE(missing.empty()) << missing;

    auto opened = jet::Database::open(file, jet::Database::Mode::readOnly);
    const bool hasPassword = file.filename() == "V2000_with-password.mdb";
    if (hasPassword) {
        ASSERT_FALSE(opened.ok());
        EXPECT_EQ(opened.status().code(), jet::StatusCode::unsupported);
        EXPECT_EQ(opened.status().message(),
                  "\"" + file.string() +
                      "\" is protected by a database password; password-protected "
                      "databases cannot be opened");
    } else {
        ASSERT_TRUE(opened.ok()) << opened.status().message();
        std::vector<std::string> names;
        for (const auto& name : (*opened)->tableNames()) names.push_back(jet::toUtf8(name));
        EXPECT_EQ(names, kelvora::test::mdbToolsTableNames(file));
    }

    auto database = openIgnoringPassword(file);
    ASSERT_NE(database, nullptr);
    std::vector<jet::CatalogEntry> tables = database->catalogue().userTables();
    const auto& system = database->catalogue().systemTables();
    tables.insert(tables.end(), system.begin(), system.end());
    for (const jet::CatalogEntry& entry : tables) {
        const std::string name = jet::toUtf8(entry.name);
        SCOPED_TRACE("table " + name);
        compareTable(*database, entry, kelvora::test::mdbExportRows(file, name), Reader::mdbExport,
                     "mdb-export");
        auto viaReader = kelvora::test::mdbReaderRows(file, name);
        // mdb-reader 3.2.0 refuses tables with a column of type 0x11 (Access 2000's
        // MSysAccessObjects); mdb-export still covers them.
        if (!viaReader.ok && viaReader.error.find("Unsupported column type") != std::string::npos)
            continue;
        compareTable(*database, entry, viaReader, Reader::mdbReader, "mdb-reader");
    }
}

std::string fileTestName(const ::testing::TestParamInfo<std::filesystem::path>& info) {
    std::string name;
    for (char c : info.param.stem().string())
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(RealFiles, OracleTest, ::testing::ValuesIn(kelvora::test::realFiles()),
                         fileTestName);

}  // namespace
