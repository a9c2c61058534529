// The jetsql tool, run as a program: listing, CSV output (quoting, null against empty text,
// Persian text), and its exit statuses.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "build_test_support.h"
#include "index_oracle.h"
#include "oracles.h"
#include "read_only_file.h"
#include "reader_fixture.h"
#include "test_files.h"

namespace {

using kelvora::test::runCommand;
using kelvora::test::shellQuote;

// Holds one run's standard output, standard error and exit status; status starts at -1, which no
// test here expects, so a run that never sets it fails every status check.
struct ToolRun {
    std::string out;
    std::string err;
    int status = -1;
};

// `redirect`, when given, is added to the command line as it is (e.g. "> /dev/full").
ToolRun jetsql(const std::vector<std::string>& arguments, const std::string& redirect = {}) {
    // Each argument is shell-quoted on its own, so statements with spaces, quotes or Persian text
    // reach the tool as one argument each, while the redirect is appended unquoted so the shell
    // acts on it.
    std::string command = shellQuote(JETSQL_PATH);
    for (const auto& argument : arguments) command += " " + shellQuote(argument);
    if (!redirect.empty()) command += " " + redirect;
    ToolRun run;
    // Standard output comes back as the result; status and standard error are filled in through
    // the pointers.
    run.out = runCommand(command, &run.status, &run.err);
    return run;
}

class JetsqlTest : public ::testing::Test {
protected:
    // One fixture database is built for the whole suite; the process id in its name keeps
    // concurrent test processes from sharing a file.
    static void SetUpTestSuite() {
        s_fixture = std::filesystem::temp_directory_path() /
                    ("kelvora-jetsql-" + std::to_string(::getpid()) + ".mdb");
        // The build error is kept rather than asserted here, because SetUp reports it in each test
        // instead.
        s_buildError = kelvora::test::writeReaderFixture(s_fixture);
    }
    static void TearDownTestSuite() { std::filesystem::remove(s_fixture); }
    // Stops every test before it runs against a fixture that failed to build, naming the build
    // error.
    void SetUp() override { ASSERT_TRUE(s_buildError.empty()) << s_buildError; }

    static std::filesystem::path s_fixture;
    static std::string s_buildError;
};

// Out-of-class definitions of the suite's static members.
std::filesystem::path JetsqlTest::s_fixture;
std::string JetsqlTest::s_buildError;

TEST_F(JetsqlTest, PrintsARealFileAsCsv) {
    const std::string file = kelvora::test::testdataFile("delColTestV2000.mdb").string();
    // With only a file, the tool lists its objects; the lookup "table1" below still finds
    // "Table1", so table names are matched without regard to case.
    const ToolRun list = jetsql({file});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out, "table Table1\n");

    const ToolRun table = jetsql({file, "table1"});
    EXPECT_EQ(table.status, 0) << table.err;
    EXPECT_EQ(table.out, "id,id2,data,data2\n0,2,foo,foo2\n3,5,bar,bar2\n");
    EXPECT_EQ(table.err, "");
}

TEST_F(JetsqlTest, QuotesFieldsAndKeepsNullApartFromEmptyText) {
    const ToolRun list = jetsql({s_fixture.string()});
    EXPECT_EQ(list.status, 0) << list.err;
    // Tables are listed before the query, and the query line names its kind in parentheses.
    EXPECT_EQ(list.out, "table Kolliyat\ntable Ёлка\nquery Qkolliyat (select)\n");

    const ToolRun rows =
        jetsql({s_fixture.string(), "SELECT * FROM Kolliyat WHERE shomare > 1", "x"});
    // A third argument gives status 2 (usage), set apart from status 1 for errors found while
    // running.
    EXPECT_EQ(rows.status, 2) << "three arguments are a usage error";

    const ToolRun some =
        jetsql({s_fixture.string(), "select * from kolliyat where porsesh like '_%' and"});
    // The statement ends after AND, so parsing fails with status 1.
    EXPECT_EQ(some.status, 1);
    EXPECT_TRUE(some.err.starts_with("jetsql: syntax error at position")) << some.err;

    const ToolRun filtered =
        jetsql({s_fixture.string(), "select * from Qkolliyat where kholase like '%'"});
    ASSERT_EQ(filtered.status, 0) << filtered.err;
    // Row 1's memo is long: check it by its size and ends.
    const std::string longMemo = "ب";
    std::string expectedFirst = "سلام دنیا,";
    for (std::size_t i = 0; i < kelvora::test::kLongMemoRepeat; ++i) expectedFirst += longMemo;
    expectedFirst += "پایان,1\n";
    // Empty text is written as "" while null, as in row 4's porsesh, is written as nothing; a
    // field holding a comma, quote or newline is wrapped in quotes with its inner quotes doubled.
    EXPECT_EQ(filtered.out, "kholase,porsesh,shomare\n" + expectedFirst +
                                "كتاب علي,پرسش,2\n"
                                "\"\",,4\n"
                                "\"Book ONE, \"\"two\"\"\nthree\",memo,5\n");
}

TEST_F(JetsqlTest, PrintsASystemTableOnRequest) {
    // --system lifts the refusal of system tables seen in ErrorsGoToStderrWithExitStatus.
    const ToolRun run = jetsql({"--system", s_fixture.string(), "msysobjects"});
    ASSERT_EQ(run.status, 0) << run.err;
    // If the output had no newline, find gives npos and substr keeps the whole output.
    const std::string header = run.out.substr(0, run.out.find('\n'));
    EXPECT_NE(header.find("Name"), std::string::npos) << header;
    for (const char* name : {"Kolliyat", "Qkolliyat", "MSysObjects"})
        EXPECT_NE(run.out.find(name), std::string::npos) << name;
}

TEST_F(JetsqlTest, RunsConditionsOrderAndTop) {
    // Rows 1, 2, 4 and 5 appear in the query above; shomare <> 5 drops row 5, row 4's empty
    // kholase is not null and stays, descending order gives 4, 2, 1, and TOP 2 keeps 4 and 2.
    const ToolRun run = jetsql({s_fixture.string(),
                                "SELECT TOP 2 * FROM Kolliyat WHERE shomare <> 5 AND kholase IS "
                                "NOT NULL ORDER BY shomare DESC"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "kholase,porsesh,shomare\n\"\",,4\nكتاب علي,پرسش,2\n");
}

// A leftover journal with nothing to undo on media that cannot be written (a folder even root
// cannot change): the file is read, and standard error notes the journal once.
TEST_F(JetsqlTest, NotesALeftoverJournalItCannotRemove) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("kelvora-jetsql-ro-" + std::to_string(::getpid()));
    std::filesystem::create_directory(folder);
    const std::filesystem::path file = folder / "data.mdb";
    std::filesystem::copy_file(s_fixture, file);
    // The temporary stream creates an empty journal beside the copy and closes it at the end of
    // the statement.
    std::ofstream{file.string() + "-journal"};
    // If the folder cannot be made read-only, the checks are skipped but cleanup below still runs.
    const bool readOnly = kelvora::test::makeReadOnly(folder);
    {
        // Scoped so that it ends before remove_all deletes the folder.
        const kelvora::test::WritableAgain writable(folder);
        if (readOnly) {
            const ToolRun list = jetsql({file.string()});
            EXPECT_EQ(list.status, 0) << list.err;
            // Compared with the fixture's own listing, so the leftover journal must not change
            // what is read.
            EXPECT_EQ(list.out, jetsql({s_fixture.string()}).out);
            // Exactly one newline in standard error means the journal is noted once and nothing
            // else is written there.
            EXPECT_TRUE(list.err.starts_with("jetsql: note: the rollback journal \"" +
                                             file.string() + "-journal\"") &&
                        list.err.find("nothing to undo") != std::string::npos &&
                        std::count(list.err.begin(), list.err.end(), '\n') == 1)
                << list.err;
            EXPECT_TRUE(std::filesystem::exists(file.string() + "-journal"));
        }
    }
    std::filesystem::remove_all(folder);
    // The skip comes after the cleanup so a skipped run leaves no folder behind.
    if (!readOnly) GTEST_SKIP() << "chattr +i is not available to make a folder read-only";
}

TEST_F(JetsqlTest, ErrorsGoToStderrWithExitStatus) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::string err;
    };
    const std::string password = kelvora::test::testdataFile("V2000_with-password.mdb").string();
    // Expected messages are prefixes of standard error; those ending in a newline pin the whole
    // message. The plain name "msysobjects" is reported with its stored spelling "MSysObjects".
    const std::vector<Case> cases = {
        {"no arguments", {}, 2, "usage: jetsql FILE"},
        {"unknown table",
         {s_fixture.string(), "nope"},
         1,
         "jetsql: no table or query named \"nope\"\n"},
        {"system table by its plain name",
         {s_fixture.string(), "msysobjects"},
         1,
         "jetsql: \"MSysObjects\" is a system table"},
        {"system table in a statement",
         {s_fixture.string(), "SELECT * FROM MSysQueries"},
         1,
         "jetsql: \"MSysQueries\" is a system table"},
        {"--system names no system table",
         {"--system", s_fixture.string(), "Kolliyat"},
         1,
         "jetsql: no system table named \"Kolliyat\""},
        {"--system without a name", {"--system", s_fixture.string()}, 2, "usage: jetsql FILE"},
        {"missing file",
         {"/nonexistent.mdb"},
         1,
         "jetsql: cannot open \"/nonexistent.mdb\": no such file\n"},
        {"password",
         {password},
         1,
         "jetsql: \"" + password +
             "\" is protected by a database password; password-protected databases cannot be "
             "opened\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = jetsql(c.arguments);
        EXPECT_EQ(run.status, c.status);
        // No error case writes anything to standard output.
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.starts_with(c.err)) << run.err;
    }
}

TEST_F(JetsqlTest, AFailedWriteEndsWithAMessageAndStatusOne) {
    // Every write to /dev/full fails with "No space left on device", so each case must report the
    // failed write exactly once and end with status 1.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // The long memo's table is written in several chunks, the others in one at the end.
    const std::vector<std::vector<std::string>> cases = {
        {s_fixture.string()},
        {s_fixture.string(), "Kolliyat"},
        {s_fixture.string(), "SELECT * FROM Kolliyat WHERE kholase LIKE 'x%'"},
        // Ends right after a chunk was written, with nothing left for the last flush.
        {s_fixture.string(), "SELECT * FROM Kolliyat WHERE porsesh LIKE '%پایان'"},
        {"--version"},
        {"--help"},
    };
    for (const auto& arguments : cases) {
        // The last argument names the case in a failure message.
        SCOPED_TRACE(arguments.back());
        const ToolRun run = jetsql(arguments, ">/dev/full");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "jetsql: cannot write the output: No space left on device\n");
    }
}

TEST_F(JetsqlTest, OptionsAreNotTakenForFileNames) {
    const ToolRun version = jetsql({"--version"});
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_TRUE(version.out.starts_with("jetsql 1.")) << version.out;
    // The first newline being the last character means the version is exactly one line.
    EXPECT_EQ(version.out.find('\n'), version.out.size() - 1) << "one line";

    const ToolRun help = jetsql({"--help"});
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_TRUE(help.out.starts_with("usage: jetsql FILE")) << help.out;
    EXPECT_EQ(help.err, "");

    const ToolRun unknown = jetsql({"--verbose", s_fixture.string()});
    // An unknown option is a usage error (status 2), not a file name to open.
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.out, "");
    EXPECT_TRUE(unknown.err.starts_with("jetsql: unknown option --verbose\nusage:")) << unknown.err;

    // After "--" a name starting with '-' is a file again.
    const std::filesystem::path dashed = s_fixture.parent_path() / "-kelvora-dashed.mdb";
    // Overwriting lets a copy left by an earlier run be replaced instead of failing.
    std::filesystem::copy_file(s_fixture, dashed,
                               std::filesystem::copy_options::overwrite_existing);
    ToolRun list;
    // Run from the file's folder with its relative name so the argument itself begins with '-';
    // through jetsql() it would be an absolute path starting with '/'.
    list.out =
        runCommand("cd " + shellQuote(dashed.parent_path().string()) + " && " +
                       shellQuote(JETSQL_PATH) + " -- " + shellQuote(dashed.filename().string()),
                   &list.status, &list.err);
    // Removed before the checks so a failing check leaves no copy behind.
    std::filesystem::remove(dashed);
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_TRUE(list.out.starts_with("table Kolliyat\n")) << list.out;
}

}  // namespace

namespace {

TEST(JetsqlChanges, InsertUpdateAndDeleteSayHowManyRowsChanged) {
    kelvora::test::ScratchFolder folder;
    const auto file = folder.file("data.mdb");
    // The statements change the file, so they run on a copy in a scratch folder.
    std::filesystem::copy_file(std::filesystem::path(KELVORA_SOURCE_DIR) /
                                   "tests/fixtures/access-indexes/indexTestV2000.mdb",
                               file);
    struct Step {
        std::string statement;
        int status;
        std::string out;
        std::string err;  // the start of stderr
    };
    // Steps run in order on one file, each seeing earlier changes: the UPDATE counts 3 rows
    // because ids 2 and 3 plus the just-inserted 7 meet id >= 2, and in the final table the row
    // with an id below 1 is gone.
    const std::vector<Step> steps = {
        {"INSERT INTO Table1 (id, otherfk1, otherfk2, data, otherfk3) VALUES (7, 1, 11, 'it''s "
         "new', 0)",
         0, "1 row changed\n", ""},
        {"update table1 set data = 'changed', otherfk2 = 13 where id >= 2;", 0, "3 rows changed\n",
         ""},
        {"DELETE FROM [Table1] WHERE data LIKE 'baz%' AND id < 1", 0, "1 row changed\n", ""},
        {"DELETE FROM Table1 WHERE id = 100", 0, "0 rows changed\n", ""},
        {"INSERT INTO Table1 (id, data) VALUES (1, 'again')", 1, "",
         "jetsql: index \"PrimaryKey\" of table \"Table1\" already holds this key"},
        {"INSERT INTO Table1 (id) VALUES ('one')", 1, "",
         "jetsql: table \"Table1\", column \"id\""},
        {"UPDATE Table1 SET nope = 1", 1, "", "jetsql: table \"Table1\" has no column \"nope\""},
        {"UPDATE Table1 SET data = #2024-02-30#", 1, "",
         "jetsql: syntax error at position 26: expected a date"},
        {"DELETE Table1", 1, "", "jetsql: syntax error at position 8: expected FROM"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.statement);
        // Taken before each step so a failed statement can be shown to leave the file
        // byte-for-byte unchanged.
        const auto before = kelvora::test::readFileBytes(file);
        const ToolRun run = jetsql({file.string(), step.statement});
        EXPECT_EQ(run.status, step.status) << run.err;
        EXPECT_EQ(run.out, step.out);
        EXPECT_TRUE(run.err.starts_with(step.err)) << run.err;
        if (step.status != 0) {
            EXPECT_EQ(kelvora::test::readFileBytes(file), before);
        }
    }
    // Ordering by id makes the final contents comparable as one string after all steps.
    const ToolRun table = jetsql({file.string(), "SELECT * FROM Table1 ORDER BY id"});
    EXPECT_EQ(table.out,
              "id,otherfk1,otherfk2,data,otherfk3\n1,1,11,baz11,0\n2,1,13,changed,0\n"
              "3,2,13,changed,0\n7,1,13,changed,0\n");
    // After the inserts, updates and deletes, the file's indexes are checked with the index
    // oracle's macro.
    EXPECT_INDEXES_CLEAN(file);
}

}  // namespace
