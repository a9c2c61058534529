// Opening files that are not Jet 4 databases we can read: each is made by patching page 0 of a
// real file in memory, and each must be refused with a message that names the file and why.

#include <gtest/gtest.h>

#include <functional>

#include "format/layout.h"
#include "jet/database.h"
#include "test_files.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace layout = jet::layout;

// Suffix joined onto every notJet4 message below, so each of those expected texts ends with it
// exactly.
constexpr const char* kOnlyJet4 = "; only Access 2000-2003 (Jet 4) files can be opened";

struct HeaderCase {
    const char* name;
    std::function<void(Bytes&)> patch;
    jet::StatusCode code;
    std::string message;  // exact
};

// Copies exactly kHeaderMagicSize characters, with no terminator, over the signature on page 0;
// the string passed must hold at least that many characters.
void writeMagic(Bytes& bytes, const char* magic) {
    for (std::size_t i = 0; i < layout::kHeaderMagicSize; ++i)
        bytes[layout::kHeaderMagic + i] = magic[i];
}

// Built once on first call and kept for the program's life, because ValuesIn reads the vector when
// the suite is instantiated.
const std::vector<HeaderCase>& headerCases() {
    static const std::vector<HeaderCase> cases = {
        {"jet3_version_byte", [](Bytes& b) { b[layout::kHeaderVersion] = 0; },
         jet::StatusCode::notJet4,
         "\"sample.mdb\" is an Access 97 (Jet 3) database" + std::string(kOnlyJet4)},
        {"ace_2007_version_byte", [](Bytes& b) { b[layout::kHeaderVersion] = 2; },
         jet::StatusCode::notJet4,
         "\"sample.mdb\" is an Access 2007 (ACE) database" + std::string(kOnlyJet4)},
        {"ace_2016_version_byte", [](Bytes& b) { b[layout::kHeaderVersion] = 5; },
         jet::StatusCode::notJet4,
         "\"sample.mdb\" is an Access 2016 (ACE) database" + std::string(kOnlyJet4)},
        {"unknown_future_version", [](Bytes& b) { b[layout::kHeaderVersion] = 0x42; },
         jet::StatusCode::notJet4,
         "\"sample.mdb\" is a newer Access (ACE, version 66) database" + std::string(kOnlyJet4)},
        {"msisam_works_file", [](Bytes& b) { writeMagic(b, "MSISAM Database"); },
         jet::StatusCode::notJet4,
         "\"sample.mdb\" is a Microsoft Works (MSISAM) database" + std::string(kOnlyJet4)},
        {"other_magic", [](Bytes& b) { writeMagic(b, "SQLite format 3"); },
         jet::StatusCode::notJet4,
         "\"sample.mdb\" is not an Access database (no Jet signature on page 0)" +
             std::string(kOnlyJet4)},
        {"page0_not_header_type", [](Bytes& b) { b[0] = layout::kPageData; },
         jet::StatusCode::notJet4,
         "\"sample.mdb\" is not an Access database (no Jet signature on page 0)" +
             std::string(kOnlyJet4)},
        {"empty_file", [](Bytes& b) { b.clear(); }, jet::StatusCode::notJet4,
         "\"sample.mdb\" is empty, not an Access database" + std::string(kOnlyJet4)},
        {"shorter_than_a_page", [](Bytes& b) { b.resize(1000); }, jet::StatusCode::notJet4,
         "\"sample.mdb\" is too short to be an Access database (1000 bytes, less than one page)" +
             std::string(kOnlyJet4)},
        // The masked fields are stored XORed, so flipping a stored bit flips the read value.
        {"database_key_set", [](Bytes& b) { b[layout::kHeaderDatabaseKey] ^= 0x01; },
         jet::StatusCode::unsupported,
         "\"sample.mdb\" is encrypted (database key set); encrypted databases cannot be opened"},
        {"password_set", [](Bytes& b) { b[layout::kHeaderPassword] ^= 'x'; },
         jet::StatusCode::unsupported,
         "\"sample.mdb\" is protected by a database password; password-protected databases cannot "
         "be opened"},
        {"password_only_in_its_last_byte",
         [](Bytes& b) { b[layout::kHeaderPassword + 39] ^= 0x01; }, jet::StatusCode::unsupported,
         "\"sample.mdb\" is protected by a database password; password-protected databases cannot "
         "be opened"},
        {"header_page_only", [](Bytes& b) { b.resize(layout::kPageSize); },
         jet::StatusCode::corrupt,
         "cannot read the catalogue of \"sample.mdb\": table definition page 2 is past the end (1 "
         "pages, "
         "table MSysObjects, TDEF page 2)"},
    };
    // Version byte 0x42 must be reported in decimal as "version 66"; the emptied and 1000-byte
    // files are refused on length before any header byte is read; flipping only the byte 39 past
    // the password field's start must still count as a password, so the check spans at least 40
    // bytes; a file cut to its header page passes every header check and fails only when the
    // catalogue's definition page 2 lies past the single page.
    return cases;
}

class HeaderTest : public ::testing::TestWithParam<HeaderCase> {};

// Every case starts from a fresh read of the same real file, patches it, and opens it under the
// name "sample.mdb" that each expected message quotes.
TEST_P(HeaderTest, RefusesWithReason) {
    Bytes bytes = kelvora::test::readFileBytes(kelvora::test::testdataFile("delTestV2000.mdb"));
    // Stops before patching if the test data is missing, since most patches index into the bytes
    // directly.
    ASSERT_FALSE(bytes.empty());
    GetParam().patch(bytes);
    // The bytes are moved in, so the case's patch must be applied before this call.
    auto database = jet::Database::openBytes(std::move(bytes), "sample.mdb");
    ASSERT_FALSE(database.ok());
    EXPECT_EQ(database.status().code(), GetParam().code);
    EXPECT_EQ(database.status().message(), GetParam().message);
}

// The suffix of each generated test is the case's name, e.g.
// Patched/HeaderTest.RefusesWithReason/empty_file.
INSTANTIATE_TEST_SUITE_P(Patched, HeaderTest, ::testing::ValuesIn(headerCases()),
                         [](const auto& test) { return std::string(test.param.name); });

// The table count of the untouched file is the baseline; the same file with 100 extra 0xAB bytes
// must open and list the same number of tables.
TEST(HeaderTest, AcceptsEveryUnprotectedRealFileAndAPartialLastPage) {
    for (const auto& file : kelvora::test::realFiles()) {
        if (file.filename() == "V2000_with-password.mdb") continue;
        SCOPED_TRACE(file.string());
        Bytes bytes = kelvora::test::readFileBytes(file);
        const std::size_t tables = jet::Database::openBytes(bytes).value()->tableNames().size();
        // Bytes past the last whole page are ignored.
        bytes.resize(bytes.size() + 100, 0xAB);
        auto database = jet::Database::openBytes(std::move(bytes));
        ASSERT_TRUE(database.ok()) << database.status().message();
        EXPECT_EQ((*database)->tableNames().size(), tables);
    }
}

// A missing path must give notFound with the exact message; a folder gives ioError, and only its
// quoted name is required in the message.
TEST(HeaderTest, OpenNamesAMissingFileOrAFolder) {
    auto missing = jet::Database::open("/nonexistent/kelvora.mdb", jet::Database::Mode::readOnly);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.status().code(), jet::StatusCode::notFound);
    EXPECT_EQ(missing.status().message(), "cannot open \"/nonexistent/kelvora.mdb\": no such file");

    const std::string folderName = kelvora::test::testdataDir().string();
    auto folder = jet::Database::open(folderName, jet::Database::Mode::readOnly);
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.status().code(), jet::StatusCode::ioError);
    EXPECT_NE(folder.status().message().find("\"" + folderName + "\""), std::string::npos)
        << folder.status().message();
}

// Writing is tried on a temporary copy so the test data is never changed; overwrite_existing keeps
// a copy left by an earlier run from failing copy_file.
TEST(HeaderTest, OpensForWritingOnlyWhenTheFileAllowsIt) {
    const auto file = kelvora::test::testdataFile("delTestV2000.mdb");
    const auto copy = std::filesystem::temp_directory_path() / "kelvora-header-test.mdb";
    std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
    auto writable = jet::Database::open(copy, jet::Database::Mode::readWrite);
    EXPECT_TRUE(writable.ok()) << writable.status().message();
    std::filesystem::remove(copy);

    // A folder cannot be opened for writing (not even by root, unlike a read-only file).
    const std::string folder = kelvora::test::testdataDir().string();
    auto refused = jet::Database::open(folder, jet::Database::Mode::readWrite);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.status().code(), jet::StatusCode::ioError);
    // Only the prefix is fixed; the reason after the colon is left to the platform.
    EXPECT_TRUE(
        refused.status().message().starts_with("cannot open \"" + folder + "\" for writing: "))
        << refused.status().message();
}

}  // namespace
