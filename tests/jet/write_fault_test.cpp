// Crash safety and locking: every write is cut at every one of its disk calls (failed, stopped
// dead as a killed process would stop, or by a power cut that loses or tears what was not yet
// flushed) and the file must come back as it was before the write or as it is after it, never in
// between; recovery is cut and fails in its turn; a journal is applied only to its own file; a
// real writing process is killed in every phase of its writes; readers in another process never
// see a record half-written.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "faulty_file_io.h"
#include "index_oracle.h"
#include "lock_holder.h"
#include "pager/database_file.h"
#include "pager/journal.h"
#include "write_test_support.h"

namespace {

using namespace jet;
using namespace kelvora::test;

Row titled(std::u16string title) {
    return record(std::move(title), Null{}, Null{});
}

DatabaseDescription baseSpec() {
    DatabaseDescription spec;
    spec.tables.push_back(collectionTable(
        u"ejaz", {record(u"نخست", persian(10), persian(500)),
                  record(u"دوم", persian(40, 3), persian(3000, 5), std::u16string())}));
    std::vector<Row> full;
    for (std::size_t i = 0; i < 7; ++i) full.push_back(titled(persian(255, i)));
    full.push_back(titled(u"کوتاه"));
    spec.tables.push_back(collectionTable(u"por", full));
    return spec;
}

std::vector<Row> tableRows(const std::string& name) {
    for (const TableDescription& table : baseSpec().tables)
        if (toUtf8(table.name) == name) return table.rows;
    return {};
}

Status writeTo(Database& database, const std::string& table, const Value& title,
               const std::function<Status(Database&, RowLocation, std::uint64_t)>& write) {
    auto rows = database.openByName(fromUtf8(table));
    if (!rows.ok()) return rows.status();
    const std::size_t i = Editor::find(*rows, title);
    return write(database, rows->location(i), rows->rowVersion(i));
}

struct FaultCase {
    const char* name;
    std::string table;
    std::function<Status(Database&)> write;
    std::vector<Row> after;  // the table once the write is done; before: as built
    // An Access-made file to write to instead of the built one (compared byte for byte only).
    std::string fixture = {};
};

std::filesystem::path indexFixture(const std::string& name) {
    return std::filesystem::path(KELVORA_SOURCE_DIR) / "tests/fixtures/access-indexes" / name;
}

// Writes to tables with indexes: entries move on several index pages within the one write.
std::vector<FaultCase> indexFaultCases() {
    std::vector<FaultCase> cases;
    cases.push_back({"indexed_insert_into_four_indexes",
                     "Table1",
                     [](Database& db) {
                         return db
                             .change(
                                 u"INSERT INTO Table1 (id, otherfk1, otherfk2, data, otherfk3) "
                                 u"VALUES (9, 2, 13, 'nine', 1)")
                             .status();
                     },
                     {},
                     "indexTestV2000.mdb"});
    cases.push_back(
        {"indexed_update_of_five_keys",
         "TableIgnoreNulls1",
         [](Database& db) {
             return db.change(u"UPDATE TableIgnoreNulls1 SET data = 'más' WHERE row < 'row5'")
                 .status();
         },
         {},
         "testIndexPropertiesV2000.mdb"});
    cases.push_back(
        {"indexed_delete_of_three_rows",
         "TableIgnoreNulls1",
         [](Database& db) {
             return db.change(u"DELETE FROM TableIgnoreNulls1 WHERE row > 'row6'").status();
         },
         {},
         "testIndexPropertiesV2000.mdb"});
    return cases;
}

std::vector<FaultCase> faultCases();

// Every case, for the tests that compare whole files.
std::vector<FaultCase> allFaultCases() {
    std::vector<FaultCase> cases = faultCases();
    for (FaultCase& c : indexFaultCases()) cases.push_back(std::move(c));
    return cases;
}

std::vector<FaultCase> faultCases() {
    std::vector<FaultCase> cases;
    {
        std::vector<Row> after = tableRows("ejaz");
        after[0][2] = Value(persian(3000, 7));
        cases.push_back(
            {"memo_update_on_new_long_value_pages", "ejaz",
             [](Database& db) {
                 return writeTo(
                     db, "ejaz", kFirst, [](Database& d, RowLocation at, std::uint64_t v) {
                         return d.updateRow(u"ejaz", at, v, {{2, Value(persian(3000, 7))}});
                     });
             },
             after});
    }
    {
        std::vector<Row> after = tableRows("por");
        const Row added = record(persian(255, 20), persian(3), persian(6000, 2));
        after.push_back(added);
        cases.push_back({"insert_on_a_new_data_page_and_new_memo_pages", "por",
                         [added](Database& db) { return db.insertRow(u"por", added).status(); },
                         after});
    }
    {
        std::vector<Row> after = tableRows("ejaz");
        after.erase(after.begin() + 1);
        cases.push_back({"delete", "ejaz",
                         [](Database& db) {
                             return writeTo(db, "ejaz", kSecond,
                                            [](Database& d, RowLocation at, std::uint64_t v) {
                                                return d.deleteRow(u"ejaz", at, v);
                                            });
                         },
                         after});
    }
    {
        std::vector<Row> after = tableRows("por");
        after.back()[0] = Value(persian(255, 9));
        cases.push_back(
            {"update_that_moves_the_row", "por",
             [](Database& db) {
                 return writeTo(
                     db, "por", kShort, [](Database& d, RowLocation at, std::uint64_t v) {
                         return d.updateRow(u"por", at, v, {{0, Value(persian(255, 9))}});
                     });
             },
             after});
    }
    return cases;
}

bool sameRows(std::vector<Row> got, const std::vector<Row>& expected) {
    if (got.size() != expected.size()) return false;
    for (const Row& row : expected) {
        const auto it = std::find(got.begin(), got.end(), row);
        if (it == got.end()) return false;
        got.erase(it);
    }
    return true;
}

enum class State { before, after, neither };

// Opens the file with the real I/O (which rolls back a journal left behind), then checks that
// our reader, mdb-export and the byte-level checks agree, and says which state the table is in.
State recoveredState(const std::filesystem::path& file, const std::string& table,
                     const std::vector<Row>& before, const std::vector<Row>& after) {
    {
        auto database = Database::open(file, Database::Mode::readWrite);
        EXPECT_TRUE(database.ok()) << database.status().message();
        if (!database.ok()) return State::neither;
    }
    EXPECT_FALSE(std::filesystem::exists(file.string() + "-journal"))
        << "the journal is gone after an open";
    for (const std::string& problem : JetFileInspector(file).structureProblems())
        ADD_FAILURE() << problem;
    const std::vector<Row> rows = ownRows(file, table, collectionColumns());
    const State state = sameRows(rows, before)  ? State::before
                        : sameRows(rows, after) ? State::after
                                                : State::neither;
    EXPECT_NE(state, State::neither) << "the table is neither as before nor as after the write";
    const OracleTable exported = mdbExportRows(file, table);
    EXPECT_TRUE(exported.ok) << exported.error;
    if (exported.ok) {
        EXPECT_TRUE(oracleRowSet(exported, collectionColumns()) ==
                    expectedRowSet(state == State::after ? after : before, &mdbExportText))
            << "mdb-export disagrees";
    }
    return state;
}

// gtest names the case instead of dumping its bytes.
void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.name;
}

// The changing call after which a write stands even if the power goes: the flush that makes the
// journal's invalidation durable (1-based; 0 when there is none).
int commitPoint(const std::vector<PowerLossFileIo::Call>& calls) {
    int commit = 0;
    for (std::size_t i = 0; i < calls.size(); ++i)
        if (calls[i].kind == PowerLossFileIo::Call::Kind::sync &&
            calls[i].path.ends_with("-journal"))
            commit = static_cast<int>(i) + 1;
    return commit;
}

class CutWrite : public ::testing::TestWithParam<FaultCase> {};

TEST_P(CutWrite, EveryCutLeavesTheOldOrTheNewRecord) {
    const FaultCase& c = GetParam();
    ScratchFolder folder;
    const auto base = folder.file("base.mdb");
    ASSERT_TRUE(createDatabase(base, baseSpec()).ok());
    const auto file = folder.file("data.mdb");
    const std::vector<Row> before = tableRows(c.table);

    int calls = 0;
    int commit = 0;
    {
        std::filesystem::copy_file(base, file);
        // It counts the calls FaultyFileIo counts, and says what each was.
        auto io = std::make_shared<PowerLossFileIo>(0);
        auto database = Database::open(file, Database::Mode::readWrite, io);
        ASSERT_TRUE(database.ok()) << database.status().message();
        const Status status = c.write(**database);
        ASSERT_TRUE(status.ok()) << status.message();
        calls = static_cast<int>(io->calls().size());
        commit = commitPoint(io->calls());
        EXPECT_EQ(recoveredState(file, c.table, before, c.after), State::after);
    }
    ASSERT_GT(calls, 5) << "journal, pages, flushes";
    ASSERT_GT(commit, 0);
    RecordProperty("disk_calls", calls);

    int rolledBack = 0;
    for (const auto fault : {FaultyFileIo::Fault::fail, FaultyFileIo::Fault::crash}) {
        for (int n = 1; n <= calls; ++n) {
            const std::string name =
                std::string(fault == FaultyFileIo::Fault::fail ? "fail" : "crash") +
                " at disk call " + std::to_string(n) + " of " + std::to_string(calls);
            SCOPED_TRACE(name);
            std::filesystem::remove(file);  // not overwritten in place: see writeFileBytes
            std::filesystem::copy_file(base, file);
            std::filesystem::remove(file.string() + "-journal");
            auto io = std::make_shared<FaultyFileIo>(fault, n);
            auto database = Database::open(file, Database::Mode::readWrite, io);
            ASSERT_TRUE(database.ok()) << database.status().message();
            const Status status = c.write(**database);
            EXPECT_TRUE(io->fired());
            if (fault == FaultyFileIo::Fault::crash) {
                database->reset();  // the "process" is gone; its descriptor and lock with it
                const State state = recoveredState(file, c.table, before, c.after);
                if (n > commit) {
                    EXPECT_EQ(state, State::after) << "cut after the commit point";
                }
                if (state == State::before) ++rolledBack;
                continue;
            }
            // A failure is reported as one, and leaves the file as it was; success means done.
            const State state = recoveredState(file, c.table, before, c.after);
            EXPECT_EQ(state, status.ok() ? State::after : State::before) << status.message();
            if (status.ok()) continue;
            ++rolledBack;
            EXPECT_EQ(status.code(), StatusCode::ioError) << status.message();
            // The same Database can try again once the disk behaves.
            const Status retry = c.write(**database);
            EXPECT_TRUE(retry.ok()) << retry.message();
            database->reset();
            EXPECT_TRUE(sameRows(ownRows(file, c.table, collectionColumns()), c.after))
                << "after the retry";
        }
    }
    EXPECT_GT(rolledBack, calls) << "most cuts come before the write is done";
}

INSTANTIATE_TEST_SUITE_P(Cases, CutWrite, ::testing::ValuesIn(faultCases()),
                         [](const auto& test) { return std::string(test.param.name); });

// Refuses to open anything for writing, like a file on read-only media.
class ReadOnlyMedia final : public FileIo {
public:
    // `removeError`: what removing a file reports; ENOENT stands for another reader that
    // removed it first.
    explicit ReadOnlyMedia(int removeError = EROFS) : m_removeError(removeError) {}
    int open(const std::filesystem::path& path, int flags, int mode, int& descriptor) override {
        if ((flags & O_ACCMODE) != O_RDONLY) return EROFS;
        return m_real->open(path, flags, mode, descriptor);
    }
    int close(int d) override { return m_real->close(d); }
    int read(int d, void* b, std::size_t s, std::uint64_t o, std::size_t& n) override {
        return m_real->read(d, b, s, o, n);
    }
    int write(int, const void*, std::size_t, std::uint64_t) override { return EROFS; }
    int sync(int d) override { return m_real->sync(d); }
    int truncate(int, std::uint64_t) override { return EROFS; }
    int size(int d, std::uint64_t& s) override { return m_real->size(d, s); }
    int status(int d, FileStatus& s) override { return m_real->status(d, s); }
    int remove(const std::filesystem::path&) override { return m_removeError; }
    int exists(const std::filesystem::path& p) override { return m_real->exists(p); }
    int syncFolder(const std::filesystem::path&) override { return 0; }
    int lock(int d, Lock k, std::uint64_t o, std::uint64_t l, bool w) override {
        return m_real->lock(d, k, o, l, w);
    }

private:
    int m_removeError;
    std::shared_ptr<FileIo> m_real = systemFileIo();
};

TEST(HotJournal, ReadOnlyOpenRollsBackWhenItMayWriteAndRefusesWhenItMayNot) {
    ScratchFolder folder;
    const auto file = folder.file("data.mdb");
    ASSERT_TRUE(createDatabase(file, baseSpec()).ok());
    const std::vector<Row> before = tableRows("ejaz");
    const auto original = readFileBytes(file);
    // Crash after the journal is on disk (calls 1-4: create, write, flush, flush the folder) and
    // the first database page has been written (call 5), in the middle of the second.
    auto leaveHotJournal = [&] {
        auto io = std::make_shared<FaultyFileIo>(FaultyFileIo::Fault::crash, 6);
        auto database = Database::open(file, Database::Mode::readWrite, io);
        ASSERT_TRUE(database.ok());
        const FaultCase c = faultCases()[0];
        (void)c.write(**database);  // cut short: its status says nothing
        ASSERT_TRUE(io->crashed());
        ASSERT_TRUE(std::filesystem::exists(file.string() + "-journal"));
        ASSERT_NE(readFileBytes(file), original) << "the crash left a half-written file";
    };

    leaveHotJournal();
    auto refused =
        Database::open(file, Database::Mode::readOnly, std::make_shared<ReadOnlyMedia>());
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.status().code(), StatusCode::ioError);
    EXPECT_NE(refused.status().message().find("cut short"), std::string::npos)
        << refused.status().message();
    EXPECT_NE(refused.status().message().find("-journal"), std::string::npos)
        << refused.status().message();

    auto reader = Database::open(file, Database::Mode::readOnly);
    ASSERT_TRUE(reader.ok()) << reader.status().message();
    EXPECT_EQ(readFileBytes(file), original) << "rolled back by the read-only open";
    EXPECT_FALSE(std::filesystem::exists(file.string() + "-journal"));
    reader->reset();

    // A reader already open when a writer dies rolls back before its next snapshot.
    auto early = Database::open(file, Database::Mode::readOnly);
    ASSERT_TRUE(early.ok());
    leaveHotJournal();
    auto rows = (*early)->openByName(u"ejaz");
    ASSERT_TRUE(rows.ok()) << rows.status().message();
    EXPECT_EQ(readFileBytes(file), original);
    EXPECT_EQ(rows->rowCount(), before.size());
}

TEST(HotJournal, TornJournalIsIgnoredAndRemoved) {
    ScratchFolder folder;
    const auto file = folder.file("data.mdb");
    ASSERT_TRUE(createDatabase(file, baseSpec()).ok());
    const auto original = readFileBytes(file);
    // Crash inside the journal write (call 2: the open is 1): half a journal, database untouched.
    auto io = std::make_shared<FaultyFileIo>(FaultyFileIo::Fault::crash, 2);
    {
        auto database = Database::open(file, Database::Mode::readWrite, io);
        ASSERT_TRUE(database.ok());
        (void)faultCases()[0].write(**database);
    }
    ASSERT_TRUE(std::filesystem::exists(file.string() + "-journal"));
    ASSERT_GT(std::filesystem::file_size(file.string() + "-journal"), 0u);
    auto database = Database::open(file, Database::Mode::readWrite);
    ASSERT_TRUE(database.ok()) << database.status().message();
    EXPECT_EQ(readFileBytes(file), original);
    EXPECT_FALSE(std::filesystem::exists(file.string() + "-journal"));
}

// ---- power loss and faults anywhere: the file is compared byte for byte with the file before
// the write and with the file a clean write leaves.

// readFileBytes, at a speed the sanitizer build can afford in these loops.
std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path) {
    return PowerLossFileIo::readAll(path.string());
}

std::filesystem::path journalOf(const std::filesystem::path& file) {
    return std::filesystem::path(std::filesystem::weakly_canonical(file).string() + "-journal");
}

// Replaces the file by a new one rather than truncating it: ext4 flushes a file that was
// truncated and rewritten when it is closed, which would make these loops wait on the disk.
void writeFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::remove(path);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A database file and its journal as they lie on disk, to be put back for the next try.
struct DiskState {
    std::vector<std::uint8_t> file;
    std::optional<std::vector<std::uint8_t>> journal;

    static DiskState take(const std::filesystem::path& file) {
        DiskState state{fileBytes(file), std::nullopt};
        if (std::filesystem::exists(journalOf(file))) state.journal = fileBytes(journalOf(file));
        return state;
    }
    void restore(const std::filesystem::path& path) const {
        writeFileBytes(path, file);
        std::filesystem::remove(journalOf(path));
        if (journal) writeFileBytes(journalOf(path), *journal);
    }
};

enum class Outcome { before, after, refused, torn };

const char* outcomeName(Outcome outcome) {
    switch (outcome) {
        case Outcome::before:
            return "old";
        case Outcome::after:
            return "new";
        case Outcome::refused:
            return "refused";
        case Outcome::torn:
            return "torn";
    }
    return "?";
}

// Opens the file as the next run of the program would (read-write; real calls, less the
// flushes, which only cost time here), and says whether it now holds, byte for byte, the file
// before the write or after it.
Outcome settle(const std::filesystem::path& file, const std::vector<std::uint8_t>& before,
               const std::vector<std::uint8_t>& after) {
    {
        auto database =
            Database::open(file, Database::Mode::readWrite,
                           std::make_shared<FaultyFileIo>(FaultyFileIo::Fault::none, 0));
        if (!database.ok()) return Outcome::refused;
    }
    const std::vector<std::uint8_t> bytes = fileBytes(file);
    if (bytes == before) return Outcome::before;
    if (bytes == after) return Outcome::after;
    return Outcome::torn;
}

struct Tally {
    std::map<Outcome, int> counts;
    void add(Outcome outcome) { ++counts[outcome]; }
    std::string text() const {
        std::string out;
        for (const auto& [outcome, count] : counts)
            out += std::string(out.empty() ? "" : ", ") + outcomeName(outcome) + " " +
                   std::to_string(count);
        return out;
    }
};

class DiskCases : public ::testing::TestWithParam<FaultCase> {
protected:
    void SetUp() override {
        base = folder.file("base.mdb");
        file = folder.file("data.mdb");
        if (GetParam().fixture.empty())
            ASSERT_TRUE(createDatabase(base, baseSpec()).ok());
        else
            std::filesystem::copy_file(indexFixture(GetParam().fixture), base);
        before = fileBytes(base);
        fresh();
        auto database = Database::open(file, Database::Mode::readWrite);
        ASSERT_TRUE(database.ok());
        ASSERT_TRUE(GetParam().write(**database).ok());
        database->reset();
        after = fileBytes(file);
        ASSERT_NE(after, before);
    }
    void fresh() {
        std::filesystem::remove(file);  // not overwritten in place: see writeFileBytes
        std::filesystem::copy_file(base, file);
        std::filesystem::remove(journalOf(file));
    }
    Status writeThrough(std::shared_ptr<FileIo> io) {
        auto database = Database::open(file, Database::Mode::readWrite, std::move(io));
        if (!database.ok()) return database.status();
        return GetParam().write(**database);
    }

    ScratchFolder folder;
    std::filesystem::path base;
    std::filesystem::path file;
    std::vector<std::uint8_t> before;
    std::vector<std::uint8_t> after;
};

class PowerLoss : public DiskCases {};

// Every changing call of the write is in turn the last before the power goes; the disk comes back
// with only what was flushed, with everything, with the folder changes but none of the unflushed
// data, and in sampled states in between (unflushed writes kept or lost sector by sector). The next
// open must find the old or the new file, and the new one whenever the cut came after the commit
// point. For two of the states per cut (every change kept, and a sampled one), the recovery itself
// is cut at each of its changing calls, with its own power loss (nothing unflushed kept, only
// folder changes kept, a sampled state); the open after that must end where an uninterrupted
// recovery ends.
TEST_P(PowerLoss, EveryStateTheDiskMayComeBackInOpensOldOrNew) {
    constexpr unsigned kStatesPerCut = 6;
    fresh();
    auto clean = std::make_shared<PowerLossFileIo>(0);
    ASSERT_TRUE(writeThrough(clean).ok());
    ASSERT_EQ(fileBytes(file), after);
    const auto& calls = clean->calls();
    const int commit = commitPoint(calls);
    ASSERT_GT(commit, 0);

    Tally first;
    Tally second;
    int cuts = 0;
    for (int n = 1; n <= static_cast<int>(calls.size()); ++n) {
        for (unsigned k = 0; k < kStatesPerCut; ++k) {
            SCOPED_TRACE("power lost at changing call " + std::to_string(n) + " of " +
                         std::to_string(calls.size()) + ", disk state " + std::to_string(k));
            fresh();
            auto io = std::make_shared<PowerLossFileIo>(n);
            (void)writeThrough(io);
            ASSERT_TRUE(io->cut());
            io->powerLoss(k < 3 ? k : 100 * static_cast<unsigned>(n) + k);
            const DiskState lost = DiskState::take(file);

            // The recovery, uninterrupted.
            auto recovery = std::make_shared<PowerLossFileIo>(0);
            const Outcome expected = [&] {
                auto database = Database::open(file, Database::Mode::readWrite, recovery);
                if (!database.ok()) return Outcome::refused;
                database->reset();
                return settle(file, before, after);
            }();
            first.add(expected);
            EXPECT_TRUE(expected == Outcome::before || expected == Outcome::after)
                << outcomeName(expected);
            if (n > commit) {
                EXPECT_EQ(expected, Outcome::after) << "cut after the commit point";
            }
            if (k != 1 && k != 3) continue;
            // The recovery, cut in its turn.
            const int recoveryCalls = static_cast<int>(recovery->calls().size());
            for (int m = 1; m <= recoveryCalls; ++m) {
                for (unsigned k2 : {0u, 2u, 7u}) {
                    SCOPED_TRACE("and again at recovery call " + std::to_string(m) + ", state " +
                                 std::to_string(k2));
                    lost.restore(file);
                    auto again = std::make_shared<PowerLossFileIo>(m);
                    (void)Database::open(file, Database::Mode::readWrite, again);
                    ASSERT_TRUE(again->cut());
                    again->powerLoss(k2 < 3 ? k2 : k2 + 1000 * static_cast<unsigned>(m));
                    const Outcome outcome = settle(file, before, after);
                    second.add(outcome);
                    EXPECT_EQ(outcome, expected) << outcomeName(outcome);
                }
            }
        }
        ++cuts;
    }
    RecordProperty("cut_points", cuts);
    RecordProperty("power_loss_states", first.text());
    RecordProperty("second_crash_states", second.text());
    std::cout << GetParam().name << ": " << cuts
              << " cut points; power-loss states: " << first.text()
              << "; second crash in recovery: " << second.text() << "\n";
    EXPECT_GT(first.counts[Outcome::before], 0);
    EXPECT_GT(first.counts[Outcome::after], 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, PowerLoss, ::testing::ValuesIn(allFaultCases()),
                         [](const auto& test) { return std::string(test.param.name); });

class Faults : public DiskCases {};

// Every call the open and the write make (reads, sizes, locks and looks included) fails in turn:
// a failure is reported and leaves the old file, success means the new one.
TEST_P(Faults, AnyCallThatFailsLeavesTheOldFileOrReportsSuccess) {
    fresh();
    auto counting = std::make_shared<FaultyFileIo>(FaultyFileIo::Fault::failAny, std::set<int>{});
    ASSERT_TRUE(writeThrough(counting).ok());
    const int calls = counting->calls();
    Tally tally;
    for (int n = 1; n <= calls; ++n) {
        SCOPED_TRACE("call " + std::to_string(n) + " of " + std::to_string(calls) + " fails");
        fresh();
        auto io = std::make_shared<FaultyFileIo>(FaultyFileIo::Fault::failAny, n);
        const Status status = writeThrough(io);
        ASSERT_TRUE(io->fired());
        const Outcome outcome = settle(file, before, after);
        tally.add(outcome);
        EXPECT_EQ(outcome, status.ok() ? Outcome::after : Outcome::before)
            << outcomeName(outcome) << ": " << status.message();
    }
    std::cout << GetParam().name << ": " << calls << " failing calls: " << tally.text() << "\n";
}

// Two changing calls fail, the second while the first failure is being put right: the message
// must say truly where the file stands.
TEST_P(Faults, ASecondFailureDuringTheRollbackLosesNothing) {
    fresh();
    auto counting = std::make_shared<FaultyFileIo>(FaultyFileIo::Fault::none, 0);
    ASSERT_TRUE(writeThrough(counting).ok());
    const int calls = counting->calls();
    Tally tally;
    int undoneLater = 0;
    for (int n = 1; n <= calls; ++n) {
        for (int m = n + 1; m <= calls + 8; ++m) {
            SCOPED_TRACE("changing calls " + std::to_string(n) + " and " + std::to_string(m) +
                         " fail");
            fresh();
            auto io =
                std::make_shared<FaultyFileIo>(FaultyFileIo::Fault::fail, std::set<int>{n, m});
            const Status status = writeThrough(io);
            const std::string& message = status.message();
            const bool eitherWay = message.find("may still undo") != std::string::npos;
            if (message.find("will be undone") != std::string::npos) {
                ++undoneLater;
                ASSERT_TRUE(std::filesystem::exists(journalOf(file)));
                EXPECT_TRUE(JournalImage::decode(fileBytes(journalOf(file))).has_value())
                    << "the journal that is to undo the change is valid";
            }
            const Outcome outcome = settle(file, before, after);
            tally.add(outcome);
            if (eitherWay)
                EXPECT_NE(outcome, Outcome::torn) << message;
            else
                EXPECT_EQ(outcome, status.ok() ? Outcome::after : Outcome::before)
                    << outcomeName(outcome) << ": " << message;
        }
    }
    std::cout << GetParam().name << ": double faults: " << tally.text() << "; " << undoneLater
              << " left for the next open\n";
    EXPECT_GT(undoneLater, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, Faults, ::testing::ValuesIn(allFaultCases()),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- whose journal

// Kills a write of the first record's answer at its `call`-th changing call (FaultyFileIo's
// count: 1 creates the journal, 2 writes it, 3 and 4 flush it and its folder, 5 on write the
// database). The default, 6, leaves a valid journal and a half-written file.
void crashMidWrite(const std::filesystem::path& file, int call = 6) {
    auto io = std::make_shared<FaultyFileIo>(FaultyFileIo::Fault::crash, call);
    auto database = Database::open(file, Database::Mode::readWrite, io);
    ASSERT_TRUE(database.ok()) << database.status().message();
    (void)faultCases()[0].write(**database);
    ASSERT_TRUE(io->crashed());
    ASSERT_TRUE(std::filesystem::exists(journalOf(file)));
}

DatabaseDescription otherSpec() {
    DatabaseDescription spec;
    spec.tables.push_back(collectionTable(
        u"ejaz", {record(u"دیگر", persian(12, 4), persian(700, 9)),
                  record(u"سوم", persian(30, 2), persian(2000, 8), std::u16string())}));
    return spec;
}

struct ForeignCase {
    const char* name;
    // Leaves a hot journal beside `file` that was not written for the bytes now there.
    std::function<void(const std::filesystem::path& base, const std::filesystem::path& file)>
        arrange;
    bool applies;  // false: refused; true: the journal fits (nothing to undo) and goes
};

TEST(ForeignJournal, IsNeverAppliedAndTheMessageSaysWhatToDo) {
    const std::vector<ForeignCase> cases = {
        {"backup restored over a file whose write was cut short",
         [](const auto& base, const auto& file) {
             (void)Editor(file, u"ejaz").remove(kSecond);  // the file moves on from the backup
             crashMidWrite(file);
             std::filesystem::copy_file(base, file,
                                        std::filesystem::copy_options::overwrite_existing);
         },
         false},
        {"journal copied beside another database",
         [](const auto&, const auto& file) {
             const auto elsewhere = file.parent_path() / "elsewhere.mdb";
             std::filesystem::copy_file(file, elsewhere);
             crashMidWrite(elsewhere);
             ASSERT_TRUE(createDatabase(file, otherSpec()).ok());
             std::filesystem::rename(journalOf(elsewhere), journalOf(file));
         },
         false},
        {"file grown past the end the change would give it",
         [](const auto&, const auto& file) {
             crashMidWrite(file);
             std::vector<std::uint8_t> bytes = fileBytes(file);
             bytes.resize(bytes.size() + 64 * 4096, 0);
             writeFileBytes(file, bytes);
         },
         false},
        {"fresh copy as the file was before the change",
         [](const auto& base, const auto& file) {
             crashMidWrite(file);
             std::filesystem::copy_file(base, file,
                                        std::filesystem::copy_options::overwrite_existing);
         },
         true},
    };
    for (const ForeignCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const auto base = folder.file("base.mdb");
        const auto file = folder.file("data.mdb");
        ASSERT_TRUE(createDatabase(base, baseSpec()).ok());
        std::filesystem::copy_file(base, file);
        c.arrange(base, file);
        ASSERT_TRUE(std::filesystem::exists(journalOf(file)));
        const DiskState found = DiskState::take(file);

        for (const auto mode : {Database::Mode::readWrite, Database::Mode::readOnly}) {
            auto database = Database::open(file, mode);
            if (c.applies) {
                ASSERT_TRUE(database.ok()) << database.status().message();
                EXPECT_EQ(fileBytes(file), found.file);
                break;
            }
            ASSERT_FALSE(database.ok());
            const std::string& message = database.status().message();
            EXPECT_EQ(database.status().code(), StatusCode::ioError);
            for (const std::string& part :
                 {journalOf(file).string(), file.string(), std::string("was not written for"),
                  std::string("neither file was changed"), std::string("move")})
                EXPECT_NE(message.find(part), std::string::npos) << part << " in: " << message;
            EXPECT_EQ(fileBytes(file), found.file) << "the file is left as it was";
            EXPECT_EQ(fileBytes(journalOf(file)), *found.journal) << "and so is the journal";
            if (mode == Database::Mode::readWrite)
                std::cout << c.name << ":\n  " << message << "\n";
        }
        if (c.applies) {
            EXPECT_FALSE(std::filesystem::exists(journalOf(file)));
            continue;
        }
        // Doing what the message says opens the file as it is.
        std::filesystem::rename(journalOf(file), folder.file("set-aside"));
        auto database = Database::open(file, Database::Mode::readWrite);
        ASSERT_TRUE(database.ok()) << database.status().message();
        EXPECT_EQ(fileBytes(file), found.file);
    }
}

// A journal damaged after it was written, beside the file its write left half-written: it
// cannot put the file back, and opening the file as it is would show the half-written pages.
TEST(DamagedJournal, BesideAHalfWrittenFileIsReportedAndBothAreLeftAlone) {
    ScratchFolder folder;
    const auto file = folder.file("data.mdb");
    ASSERT_TRUE(createDatabase(file, baseSpec()).ok());
    crashMidWrite(file);
    std::vector<std::uint8_t> journal = fileBytes(journalOf(file));
    journal[kJournalHeaderSize + 100] ^= 0x01;
    writeFileBytes(journalOf(file), journal);
    const DiskState found = DiskState::take(file);
    for (const auto mode : {Database::Mode::readWrite, Database::Mode::readOnly}) {
        auto database = Database::open(file, mode);
        ASSERT_FALSE(database.ok());
        EXPECT_EQ(database.status().code(), StatusCode::ioError);
        const std::string& message = database.status().message();
        for (const std::string& part :
             {journalOf(file).string(), std::string("is damaged"), std::string("cut short"),
              std::string("neither file was changed"), std::string("backup"), std::string("move")})
            EXPECT_NE(message.find(part), std::string::npos) << part << " in: " << message;
        EXPECT_EQ(fileBytes(file), found.file);
        EXPECT_EQ(fileBytes(journalOf(file)), *found.journal);
    }
    // Doing what the message says opens the file as it is.
    std::filesystem::rename(journalOf(file), folder.file("set-aside"));
    EXPECT_TRUE(Database::open(file, Database::Mode::readOnly).ok());
}

TEST(LeftoverJournal, WithNothingToUndoNeverBlocksAnOpenNotEvenOnReadOnlyMedia) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& file)> leave;
    };
    const std::vector<Case> cases = {
        {"empty", [](const auto& file) { writeFileBytes(journalOf(file), {}); }},
        {"written and flushed, no page changed yet",
         [](const auto& file) { crashMidWrite(file, 4); }},
        {"invalidated",
         [](const auto& file) {
             crashMidWrite(file, 4);
             std::vector<std::uint8_t> journal = fileBytes(journalOf(file));
             std::fill_n(journal.begin(), kJournalMagicSize, 0);
             writeFileBytes(journalOf(file), journal);
         }},
        {"torn while it was written",
         [](const auto& file) {
             crashMidWrite(file, 4);
             std::vector<std::uint8_t> journal = fileBytes(journalOf(file));
             journal.resize(journal.size() / 2);
             writeFileBytes(journalOf(file), journal);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const auto file = folder.file("data.mdb");
        ASSERT_TRUE(createDatabase(file, baseSpec()).ok());
        const auto original = fileBytes(file);
        c.leave(file);
        ASSERT_TRUE(std::filesystem::exists(journalOf(file)));
        {
            auto reader =
                Database::open(file, Database::Mode::readOnly, std::make_shared<ReadOnlyMedia>());
            ASSERT_TRUE(reader.ok()) << reader.status().message();
            auto rows = (*reader)->openByName(u"ejaz");
            ASSERT_TRUE(rows.ok()) << rows.status().message();
            EXPECT_EQ(rows->rowCount(), tableRows("ejaz").size());
            // Said once, however often the reads met it, with the journal and why it stays.
            const std::vector<std::string> notices = (*reader)->notices();
            ASSERT_EQ(notices.size(), 1u);
            EXPECT_NE(notices[0].find(journalOf(file).string()), std::string::npos) << notices[0];
            EXPECT_NE(notices[0].find("nothing to undo"), std::string::npos) << notices[0];
            EXPECT_NE(notices[0].find(std::strerror(EROFS)), std::string::npos) << notices[0];
        }
        EXPECT_EQ(fileBytes(file), original);
        ASSERT_TRUE(std::filesystem::exists(journalOf(file))) << "read-only media keep it";
        // Another reader, holding the shared lock too, removed it first: nothing to tell.
        {
            auto second = Database::open(file, Database::Mode::readOnly,
                                         std::make_shared<ReadOnlyMedia>(ENOENT));
            ASSERT_TRUE(second.ok()) << second.status().message();
            ASSERT_TRUE((*second)->openByName(u"ejaz").ok());
            EXPECT_TRUE((*second)->notices().empty());
        }
        // A read-only open where the folder can be written clears it away, and says nothing.
        auto clearing = Database::open(file, Database::Mode::readOnly);
        ASSERT_TRUE(clearing.ok());
        EXPECT_TRUE((*clearing)->notices().empty());
        clearing->reset();
        EXPECT_FALSE(std::filesystem::exists(journalOf(file)));
        EXPECT_EQ(fileBytes(file), original);
        // A writer writes.
        Editor editor(file, u"ejaz");
        EXPECT_FALSE(std::filesystem::exists(journalOf(file)));
        const Status status = editor.update(kFirst, {{1, Value(persian(20, 3))}});
        EXPECT_TRUE(status.ok()) << status.message();
    }
}

TEST(JournalFile, TakesTheDatabasePermissionsAndIsNeverALink) {
    ScratchFolder folder;
    const auto file = folder.file("data.mdb");
    ASSERT_TRUE(createDatabase(file, baseSpec()).ok());
    const auto original = fileBytes(file);
    // The umask would take the group's write bit; the journal keeps it all the same.
    std::filesystem::permissions(file, std::filesystem::perms(0660));
    const mode_t oldMask = ::umask(022);
    crashMidWrite(file, 5);
    ::umask(oldMask);
    EXPECT_EQ(std::filesystem::status(journalOf(file)).permissions(), std::filesystem::perms(0660));
    ASSERT_TRUE(Database::open(file, Database::Mode::readWrite).ok());
    ASSERT_EQ(fileBytes(file), original);

    // A link planted where the journal goes is neither followed nor removed, and a write
    // refuses to start rather than write through it.
    const auto victim = folder.file("victim");
    writeFileBytes(victim, {1, 2, 3});
    std::filesystem::create_symlink(victim, journalOf(file));
    Editor editor(file, u"ejaz");
    const Status status = editor.update(kFirst, {{1, Value(persian(20, 3))}});
    EXPECT_EQ(status.code(), StatusCode::ioError) << status.message();
    EXPECT_NE(status.message().find("-journal"), std::string::npos) << status.message();
    EXPECT_EQ(fileBytes(victim), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_TRUE(std::filesystem::is_symlink(journalOf(file)));
    EXPECT_EQ(fileBytes(file), original);
}

TEST(JournalName, IsTheSameThroughEveryPathToTheFile) {
    ScratchFolder folder;
    const auto real = folder.file("data.mdb");
    ASSERT_TRUE(createDatabase(real, baseSpec()).ok());
    const auto original = fileBytes(real);
    std::filesystem::create_symlink(real, folder.file("link.mdb"));
    std::filesystem::create_directory_symlink(folder.path(), folder.file("folder-link"));
    const std::vector<std::filesystem::path> paths = {real, folder.file("link.mdb"),
                                                      folder.file("folder-link") / "data.mdb",
                                                      folder.file("folder-link") / "link.mdb"};
    for (const auto& writer : paths) {
        for (const auto& reader : paths) {
            SCOPED_TRACE("written through " + writer.string() + ", opened through " +
                         reader.string());
            crashMidWrite(writer);
            EXPECT_TRUE(std::filesystem::exists(real.string() + "-journal"));
            auto database = Database::open(reader, Database::Mode::readOnly);
            ASSERT_TRUE(database.ok()) << database.status().message();
            EXPECT_EQ(fileBytes(real), original) << "rolled back";
            EXPECT_FALSE(std::filesystem::exists(real.string() + "-journal"));
        }
    }
    // A second name the engine cannot see from the first (a hard link) would hide a journal: a
    // file with one is not written.
    std::filesystem::create_hard_link(real, folder.file("hard.mdb"));
    Editor editor(real, u"ejaz");
    const Status status = editor.update(kFirst, {{1, Value(persian(20, 3))}});
    EXPECT_EQ(status.code(), StatusCode::readOnly) << status.message();
    EXPECT_NE(status.message().find("hard link"), std::string::npos) << status.message();
    EXPECT_EQ(fileBytes(real), original);
    EXPECT_FALSE(std::filesystem::exists(real.string() + "-journal"));
}

TEST(NewFile, LeavesNoJournalOfTheFileItReplaces) {
    ScratchFolder folder;
    const auto file = folder.file("data.mdb");
    ASSERT_TRUE(createDatabase(file, baseSpec()).ok());
    crashMidWrite(file);
    ASSERT_TRUE(createDatabase(file, otherSpec()).ok());
    EXPECT_FALSE(std::filesystem::exists(journalOf(file)));
    const auto built = fileBytes(file);
    auto database = Database::open(file, Database::Mode::readWrite);
    ASSERT_TRUE(database.ok()) << database.status().message();
    EXPECT_EQ(fileBytes(file), built);
    EXPECT_TRUE(sameRows(ownRows(file, "ejaz", collectionColumns()), otherSpec().tables[0].rows));
}

// A hot journal's recovery meets a failing call at each of its calls in turn (reads, sizes,
// locks and looks included): the open says so or succeeds, and either way the file ends up as it
// was before the cut write, never half restored.
TEST(HotJournal, RecoveryThatMeetsAFailureLeavesTheJournalToFinishTheJob) {
    ScratchFolder folder;
    const auto file = folder.file("data.mdb");
    ASSERT_TRUE(createDatabase(file, baseSpec()).ok());
    const auto original = fileBytes(file);
    crashMidWrite(file);
    const DiskState hot = DiskState::take(file);
    auto counting = std::make_shared<FaultyFileIo>(FaultyFileIo::Fault::failAny, std::set<int>{});
    ASSERT_TRUE(Database::open(file, Database::Mode::readWrite, counting).ok());
    ASSERT_EQ(fileBytes(file), original);
    const int calls = counting->calls();
    int refused = 0;
    for (int n = 1; n <= calls; ++n) {
        SCOPED_TRACE("recovery call " + std::to_string(n) + " of " + std::to_string(calls) +
                     " fails");
        hot.restore(file);
        auto io = std::make_shared<FaultyFileIo>(FaultyFileIo::Fault::failAny, n);
        auto database = Database::open(file, Database::Mode::readWrite, io);
        ASSERT_TRUE(io->fired());
        if (database.ok()) {
            EXPECT_EQ(fileBytes(file), original);
        } else {
            ++refused;
            EXPECT_EQ(database.status().code(), StatusCode::ioError) << database.status().message();
        }
        if (database.ok()) database->reset();  // closes the file before it is settled
        EXPECT_EQ(settle(file, original, {}), Outcome::before);
    }
    EXPECT_GT(refused, 0);
}

// ---- real processes

// The values a writer cycles through: titles of different lengths (the record moves) with a
// matching answer of each storage kind. A reader checks every record against this list.
std::vector<Row> cycle() {
    std::vector<Row> rows;
    const std::size_t titles[] = {3, 120, 255, 40};
    const std::size_t answers[] = {20, 900, 2500, 0};
    for (std::size_t i = 0; i < 4; ++i)
        rows.push_back(record(persian(titles[i], 50 + i), persian(5, i), persian(answers[i], i)));
    return rows;
}

// Loops forever (or `rounds` times) rewriting the first record of "ejaz" with the cycle's
// values, then adding and deleting a record, every disk call through `io`. Runs in a child
// process; never returns.
[[noreturn]] void writerProcess(const std::filesystem::path& file, int rounds,
                                std::shared_ptr<FileIo> io = systemFileIo()) {
    auto database = Database::open(file, Database::Mode::readWrite, std::move(io));
    if (!database.ok()) _exit(2);
    const std::vector<Row> values = cycle();
    for (int i = 0; rounds < 0 || i < rounds; ++i) {
        auto rows = (*database)->openByName(u"ejaz");
        if (!rows.ok()) _exit(3);
        const Row& value = values[static_cast<std::size_t>(i) % values.size()];
        const Status status = (*database)->updateRow(
            u"ejaz", rows->location(0), rows->rowVersion(0), {{0, value[0]}, {2, value[2]}});
        if (!status.ok()) _exit(4);
        auto added = (*database)->insertRow(u"ejaz", record(u"گذرا", persian(30), persian(700, i)));
        if (!added.ok()) _exit(5);
        auto again = (*database)->openByName(u"ejaz");
        if (!again.ok()) _exit(6);
        for (std::size_t r = 0; r < again->rowCount(); ++r)
            if (again->location(r) == *added &&
                !(*database)->deleteRow(u"ejaz", *added, again->rowVersion(r)).ok())
                _exit(7);
    }
    _exit(0);
}

// Every record of "ejaz" is one the writer wrote, whole: a known title with its own answer. A
// memo the writer replaced after the snapshot was taken may be refused (its storage may be
// in use by a newer value), never read as another record's or another version's text.
// A writer that takes the lock again at once after each write can keep the reader out past its
// busy timeout: that read is refused as busy, which shows nothing half-written either.
void expectWholeRecords(Database& database, const std::string& when) {
    auto rows = database.openByName(u"ejaz");
    if (!rows.ok() && rows.status().code() == StatusCode::busy) return;
    ASSERT_TRUE(rows.ok()) << when << ": " << rows.status().message();
    std::vector<Row> allowed = cycle();
    for (const Row& row : tableRows("ejaz")) allowed.push_back(row);
    std::size_t written = 0;
    for (std::size_t r = 0; r < rows->rowCount(); ++r) {
        Row row;
        bool replaced = false;
        for (std::size_t c = 0; c < 4; ++c) {
            auto value = rows->value(r, c);
            if (!value.ok() && value.status().code() == StatusCode::busy) return;
            if (!value.ok() && value.status().code() == StatusCode::conflict) {
                replaced = true;
                break;
            }
            ASSERT_TRUE(value.ok()) << when << ": " << value.status().message();
            row.push_back(*value);
        }
        if (replaced) {
            const Value title = *rows->value(r, 0);
            if (title != Value(std::u16string(u"گذرا"))) ++written;
            continue;
        }
        if (row[0] == Value(std::u16string(u"گذرا"))) continue;  // added and deleted by the writer
        bool known = false;
        for (const Row& candidate : allowed)
            if (candidate[0] == row[0] && candidate[2] == row[2]) known = true;
        EXPECT_TRUE(known) << when << ": record " << r << " is not one the writer wrote";
        ++written;
    }
    EXPECT_EQ(written, tableRows("ejaz").size()) << when;
}

// Where a writer process is in its write, kept in memory shared with the test so that it can be
// read after the writer is killed.
enum Phase { kBetweenWrites, kWritingJournal, kWritingPages, kClosingJournal, kPhases };
const char* const kPhaseNames[kPhases] = {"between writes", "writing the journal",
                                          "writing the database", "closing the journal"};

struct WriterTrace {
    std::atomic<int> phase{kBetweenWrites};
    std::atomic<int> entered[kPhases]{};  // times each phase was entered
};

// Passes every call on, keeps `trace` up to date, and kills its own process with SIGKILL just
// before its `killAt`-th changing call (0: never).
class TracingFileIo final : public FileIo {
public:
    TracingFileIo(WriterTrace* trace, int killAt) : m_trace(trace), m_killAt(killAt) {}

    int open(const std::filesystem::path& path, int flags, int mode, int& descriptor) override {
        const bool creates = (flags & O_CREAT) != 0;
        if (creates) changing();
        const int error = m_real->open(path, flags, mode, descriptor);
        if (error == 0 && path.string().ends_with("-journal")) m_journal = descriptor;
        if (error == 0 && creates) enter(kWritingJournal);
        return error;
    }
    int close(int d) override {
        if (d == m_journal) m_journal = -1;
        return m_real->close(d);
    }
    int read(int d, void* b, std::size_t s, std::uint64_t o, std::size_t& n) override {
        return m_real->read(d, b, s, o, n);
    }
    int write(int d, const void* b, std::size_t s, std::uint64_t o) override {
        changing();
        if (d == m_journal && m_trace->phase == kWritingPages) enter(kClosingJournal);
        return m_real->write(d, b, s, o);
    }
    int sync(int d) override {
        changing();
        return m_real->sync(d);
    }
    int truncate(int d, std::uint64_t s) override {
        changing();
        return m_real->truncate(d, s);
    }
    int size(int d, std::uint64_t& s) override { return m_real->size(d, s); }
    int status(int d, FileStatus& s) override { return m_real->status(d, s); }
    int remove(const std::filesystem::path& p) override {
        changing();
        const int error = m_real->remove(p);
        if (p.string().ends_with("-journal")) enter(kBetweenWrites);
        return error;
    }
    int exists(const std::filesystem::path& p) override { return m_real->exists(p); }
    int syncFolder(const std::filesystem::path& f) override {
        changing();
        const int error = m_real->syncFolder(f);
        if (m_trace->phase == kWritingJournal) enter(kWritingPages);
        return error;
    }
    int lock(int d, Lock k, std::uint64_t o, std::uint64_t l, bool w) override {
        return m_real->lock(d, k, o, l, w);
    }

private:
    void changing() {
        if (++m_calls == m_killAt) ::raise(SIGKILL);
    }
    void enter(Phase phase) {
        m_trace->phase = phase;
        ++m_trace->entered[phase];
    }

    std::shared_ptr<FileIo> m_real = systemFileIo();
    WriterTrace* m_trace;
    int m_killAt;
    int m_calls = 0;
    int m_journal = -1;
};

// Kills a writer process again and again, each time from outside as soon as it enters a chosen
// phase of a write or from inside just before a chosen disk call, and counts the phases the kills
// landed in. After each kill the file opens whole: every record is one the writer wrote, the
// bytes are consistent and mdb-export agrees.
TEST(Processes, KilledWriterLeavesAFileThatOpensWhole) {
    ScratchFolder folder;
    const auto file = folder.file("data.mdb");
    ASSERT_TRUE(createDatabase(file, baseSpec()).ok());
    auto* trace = static_cast<WriterTrace*>(::mmap(
        nullptr, sizeof(WriterTrace), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(trace, MAP_FAILED);
    struct Kill {
        int selfAt;      // the writer's own changing call to die at; 0: killed from outside
        Phase phase;     // from outside: once the writer enters this phase ...
        int occurrence;  // ... for this time
    };
    std::vector<Kill> kills;
    for (int call = 1; call <= 40; call += 3) kills.push_back({call, kBetweenWrites, 0});
    for (const Phase phase : {kWritingJournal, kWritingPages, kClosingJournal, kBetweenWrites})
        for (int occurrence = 1; occurrence <= 3; ++occurrence)
            kills.push_back({0, phase, occurrence});

    int landed[2][kPhases] = {};
    for (const Kill& kill : kills) {
        SCOPED_TRACE(kill.selfAt > 0
                         ? "killed itself at call " + std::to_string(kill.selfAt)
                         : "killed on entering " + std::string(kPhaseNames[kill.phase]) +
                               " for the " + std::to_string(kill.occurrence) + ". time");
        new (trace) WriterTrace();
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            writerProcess(file, -1, std::make_shared<TracingFileIo>(trace, kill.selfAt));
        if (kill.selfAt == 0) {
            int status = 0;
            while (trace->entered[kill.phase] < kill.occurrence &&
                   ::waitpid(child, &status, WNOHANG) == 0)
                std::this_thread::yield();
            ::kill(child, SIGKILL);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status))
            << "the writer stopped by itself with status " << WEXITSTATUS(status);
        ++landed[kill.selfAt > 0 ? 0 : 1][trace->phase.load()];
        auto database = Database::open(file, Database::Mode::readWrite);
        ASSERT_TRUE(database.ok()) << database.status().message();
        EXPECT_FALSE(std::filesystem::exists(file.string() + "-journal"));
        expectWholeRecords(**database, "after the kill");
        database->reset();
        for (const std::string& problem : JetFileInspector(file).structureProblems())
            ADD_FAILURE() << problem;
        const OracleTable exported = mdbExportRows(file, "ejaz");
        ASSERT_TRUE(exported.ok) << exported.error;
        EXPECT_EQ(exported.rows.size(), ownRows(file, "ejaz", collectionColumns()).size());
    }
    ::munmap(trace, sizeof(WriterTrace));
    std::string report;
    for (int phase = 0; phase < kPhases; ++phase)
        report += std::string(phase == 0 ? "" : ", ") + kPhaseNames[phase] + " " +
                  std::to_string(landed[0][phase]) + " + " + std::to_string(landed[1][phase]);
    std::cout << "kills landed (by the writer itself + from outside): " << report << "\n";
    RecordProperty("kills_by_phase", report);
    // The writer's own kills are placed; they must reach every phase of a write.
    for (int phase = 0; phase < kPhases; ++phase)
        EXPECT_GT(landed[0][phase], 0) << "no kill landed " << kPhaseNames[phase];
}

// Writes into Table1 of an Access-made file whose indexes cover every column but one: adds a
// record, numbered from `firstId` on, changes an indexed column of it and deletes every other
// one, round after round.
[[noreturn]] void indexedWriterProcess(const std::filesystem::path& file, std::int64_t firstId,
                                       std::shared_ptr<FileIo> io) {
    auto database = Database::open(file, Database::Mode::readWrite, std::move(io));
    if (!database.ok()) _exit(2);
    for (std::int64_t i = 0;; ++i) {
        auto added = (*database)->insertRow(
            u"Table1", {Value(firstId + i), Value(i % 3), Value(std::int64_t{12}),
                        Value(std::u16string(u"نوشته ") + persian(8, static_cast<std::size_t>(i))),
                        Value(std::int64_t{1})});
        if (!added.ok()) _exit(3);
        auto row = (*database)->readRow(u"Table1", *added);
        if (!row.ok()) _exit(4);
        if (!(*database)
                 ->updateRow(u"Table1", *added, row->rowVersion(0), {{1, Value((i + 1) % 3)}})
                 .ok())
            _exit(5);
        if (i % 2 == 0) continue;
        row = (*database)->readRow(u"Table1", *added);
        if (!row.ok() || !(*database)->deleteRow(u"Table1", *added, row->rowVersion(0)).ok())
            _exit(6);
    }
}

// The same kills into writes on a table with indexes: after each, the file opens and reads, the
// journal is gone, and Jackcess finds every index of every file the kills left consistent with
// its rows.
TEST(Processes, KilledWriterLeavesIndexesConsistent) {
    ScratchFolder folder;
    const auto file = folder.file("data.mdb");
    std::filesystem::copy_file(std::filesystem::path(KELVORA_SOURCE_DIR) /
                                   "tests/fixtures/access-indexes/indexTestV2000.mdb",
                               file);
    const std::vector<std::string> accessLeft = JetFileInspector(file).structureProblems();
    auto* trace = static_cast<WriterTrace*>(::mmap(
        nullptr, sizeof(WriterTrace), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(trace, MAP_FAILED);
    std::vector<std::filesystem::path> left;
    int landed[kPhases] = {};
    for (int selfAt = 1; selfAt <= 120; selfAt += 7) {
        SCOPED_TRACE("killed itself at call " + std::to_string(selfAt));
        new (trace) WriterTrace();
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            indexedWriterProcess(file, 1000 * selfAt,
                                 std::make_shared<TracingFileIo>(trace, selfAt));
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status))
            << "the writer stopped by itself with status " << WEXITSTATUS(status);
        ++landed[trace->phase.load()];
        auto database = Database::open(file, Database::Mode::readWrite);
        ASSERT_TRUE(database.ok()) << database.status().message();
        EXPECT_FALSE(std::filesystem::exists(file.string() + "-journal"));
        auto rows = (*database)->openByName(u"Table1");
        ASSERT_TRUE(rows.ok()) << rows.status().message();
        database->reset();
        for (const std::string& problem : JetFileInspector(file).structureProblems())
            if (std::find(accessLeft.begin(), accessLeft.end(), problem) == accessLeft.end())
                ADD_FAILURE() << problem;
        left.push_back(folder.file("after-kill-" + std::to_string(selfAt) + ".mdb"));
        std::filesystem::copy_file(file, left.back());
    }
    ::munmap(trace, sizeof(WriterTrace));
    for (int phase = 0; phase < kPhases; ++phase)
        EXPECT_GT(landed[phase], 0) << "no kill landed " << kPhaseNames[phase];
    EXPECT_INDEXES_CLEAN(left);
}

TEST(Processes, ReaderInAnotherProcessNeverSeesAHalfWrittenRecord) {
    ScratchFolder folder;
    const auto file = folder.file("data.mdb");
    ASSERT_TRUE(createDatabase(file, baseSpec()).ok());
    auto reader = Database::open(file, Database::Mode::readOnly);
    ASSERT_TRUE(reader.ok());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) writerProcess(file, 60);
    int reads = 0;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        expectWholeRecords(**reader, "read " + std::to_string(reads));
        ++reads;
        if (::testing::Test::HasFailure()) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            break;
        }
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer status " << status;
    EXPECT_GT(reads, 0);
    expectWholeRecords(**reader, "after the writer finished");
}

// Another process holds the file's lock (as another copy of the program in the middle of a
// save would): each operation waits for the busy timeout, then fails with busy, changing
// nothing; once the lock is gone the same call goes through.
TEST(Processes, ALockHeldByAnotherProcessMakesOperationsBusyThenTheyGoThrough) {
    ScratchFolder folder;
    const auto file = folder.file("data.mdb");
    ASSERT_TRUE(createDatabase(file, baseSpec()).ok());
    auto opened = Database::open(file, Database::Mode::readWrite, std::chrono::milliseconds(50));
    ASSERT_TRUE(opened.ok()) << opened.status().message();
    Database& database = **opened;
    auto rows = database.openByName(u"ejaz");
    ASSERT_TRUE(rows.ok());
    const std::size_t first = Editor::find(*rows, kFirst);

    static_assert(kEngineLockOffset == kDatabaseLockOffset);
    OtherProcessLock other(file);
    ASSERT_TRUE(other.held()) << "the other process took the lock";
    const auto before = fileBytes(file);

    const Status update =
        database.updateRow(u"ejaz", rows->location(first), rows->rowVersion(first),
                           {{2, Value(std::u16string(u"پاسخ تازه"))}});
    EXPECT_EQ(update.code(), StatusCode::busy) << update.message();
    EXPECT_NE(update.message().find("is busy"), std::string::npos) << update.message();
    EXPECT_NE(update.message().find(file.string()), std::string::npos) << update.message();
    EXPECT_EQ(database.openByName(u"ejaz").status().code(), StatusCode::busy);
    const auto second =
        Database::open(file, Database::Mode::readOnly, std::chrono::milliseconds(0));
    EXPECT_EQ(second.status().code(), StatusCode::busy) << "a second open does not hang either";
    EXPECT_EQ(fileBytes(file), before);

    ASSERT_TRUE(other.release());

    const Status again = database.updateRow(u"ejaz", rows->location(first), rows->rowVersion(first),
                                            {{2, Value(std::u16string(u"پاسخ تازه"))}});
    EXPECT_TRUE(again.ok()) << again.message();
    auto reread = database.openByName(u"ejaz");
    ASSERT_TRUE(reread.ok());
    EXPECT_EQ(*reread->value(Editor::find(*reread, kFirst), 2),
              Value(std::u16string(u"پاسخ تازه")));
}

}  // namespace
