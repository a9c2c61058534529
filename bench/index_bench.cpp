// Adding records to a table with a primary key and two more indexes (an AutoNumber key, a text
// index and a number index), the work of the titles grid's "new record" on a collection made in
// Access, through our engine and through SQLite with the same table and indexes, in the same run
// on the same disk:
//  - BM_Load_*: the table filled to N records in one write (one transaction);
//  - BM_AddRecord_*: one record added to the table holding N, each its own write (our rollback
//    journal with file and folder flushed; SQLite's default rollback journal, synchronous=FULL).
// The Jet table comes from bench/fixtures/indexed_table.mdb (written by Jackcess, empty); the
// keys are random, so entries land all over each index and pages split throughout.
//
// Argument: N, the records in the table.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "jet/database.h"
#include "jet/value.h"

namespace {

// The folder is made once, on the first call, by mkdtemp filling in the XXXXXX. If mkdtemp fails
// the path is empty, and `scratch() / name` becomes just name, relative to the current directory.
const std::filesystem::path& scratch() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::current_path() / "index-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) return std::filesystem::path();
        return std::filesystem::path(pattern);
    }();
    return folder;
}

struct Record {
    std::u16string title;
    std::int64_t number = 0;
    std::u16string note;
};

// The title is 10 to 39 characters from 27 (letters and space), so random() % 30 == 5 gives 15.
// The number falls in 0..999999. Equal seeds give equal record sequences, so both engines receive
// the same data.
Record record(std::mt19937& random) {
    static constexpr std::u16string_view kLetters = u"abcdefghijklmnopqrstuvwxyz ";
    Record r;
    const std::size_t length = 10 + random() % 30;
    for (std::size_t i = 0; i < length; ++i) r.title += kLetters[random() % kLetters.size()];
    r.number = static_cast<std::int64_t>(random() % 1000000);
    r.note = u"note " + r.title;
    return r;
}

std::vector<jet::Value> jetRow(const Record& r) {
    // The AutoNumber column is passed as Null, just as the SQLite insert leaves id out.
    return {jet::Null{}, jet::Value(r.title), jet::Value(r.number), jet::Value(r.note)};
}

// Stale copies and their "-journal" file are removed first: copy_file with default options fails
// if the target exists, and a leftover journal would sit beside the fresh copy.
std::filesystem::path jetFile(const std::string& name) {
    const auto path = scratch() / name;
    std::filesystem::remove(path);
    std::filesystem::remove(path.string() + "-journal");
    std::filesystem::copy_file(
        std::filesystem::path(KELVORA_SOURCE_DIR) / "bench/fixtures/indexed_table.mdb", path);
    return path;
}

sqlite3* sqliteFile(const std::string& name) {
    const auto path = scratch() / name;
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return nullptr;
    sqlite3_exec(db,
                 "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;"
                 "CREATE TABLE items (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT, num "
                 "INTEGER, note TEXT);"
                 "CREATE INDEX title ON items (title); CREATE INDEX num ON items (num);",
                 nullptr, nullptr, nullptr);
    return db;
}

// The texts are bound with their lengths in bytes. The result is true only for SQLITE_DONE, and
// the statement is always reset so the next call can reuse it.
bool sqliteInsert(sqlite3* db, sqlite3_stmt* insert, const Record& r) {
    sqlite3_bind_text16(insert, 1, r.title.data(), static_cast<int>(r.title.size() * 2),
                        SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert, 2, r.number);
    sqlite3_bind_text16(insert, 3, r.note.data(), static_cast<int>(r.note.size() * 2),
                        SQLITE_TRANSIENT);
    const bool ok = sqlite3_step(insert) == SQLITE_DONE;
    sqlite3_reset(insert);
    (void)db;
    return ok;
}

// Fills the Jet table with `count` records in one write.
jet::Status loadJet(jet::Database& database, std::size_t count, std::mt19937& random) {
    std::vector<std::vector<jet::Value>> rows;
    rows.reserve(count);
    // All rows are built first and go in through one insertRows call, so the load is a single
    // write.
    for (std::size_t i = 0; i < count; ++i) rows.push_back(jetRow(record(random)));
    auto added = database.insertRows(u"items", rows);
    return added.ok() ? jet::Status() : added.status();
}

bool loadSqlite(sqlite3* db, std::size_t count, std::mt19937& random) {
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO items (title, num, note) VALUES (?, ?, ?)", -1, &insert,
                       nullptr);
    // BEGIN and COMMIT make the load one transaction, like loadJet. The loop stops at the first
    // failed insert, but the rows before it are still committed.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    bool ok = true;
    for (std::size_t i = 0; i < count && ok; ++i) ok = sqliteInsert(db, insert, record(random));
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(insert);
    return ok;
}

void BM_Load_Kelvora(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        // Copying the fixture and opening it are left out of the time. The fixed seed 1 makes
        // every iteration, and both engines, load identical records.
        state.PauseTiming();
        const auto path = jetFile("load.mdb");
        auto database = jet::Database::open(path, jet::Database::Mode::readWrite);
        if (!database.ok()) return state.SkipWithError(database.status().message().c_str());
        std::mt19937 random(1);
        state.ResumeTiming();
        const jet::Status status = loadJet(**database, count, random);
        if (!status.ok()) return state.SkipWithError(status.message().c_str());
        // The file size is read untimed. The counter is overwritten each iteration, so it reports
        // the last one.
        state.PauseTiming();
        state.counters["file_mb"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
        state.ResumeTiming();
    }
    // kIsIterationInvariantRate multiplies count by the iterations and divides by the time: 100000
    // records in 2 s reports 50000 per second.
    state.counters["records_per_s"] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Load_SQLite(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3* db = sqliteFile("load.sqlite");
        if (db == nullptr) return state.SkipWithError("cannot create the SQLite file");
        std::mt19937 random(1);
        state.ResumeTiming();
        if (!loadSqlite(db, count, random)) return state.SkipWithError(sqlite3_errmsg(db));
        state.PauseTiming();
        // Closing the connection and reading the size stay outside the timed part.
        sqlite3_close(db);
        state.counters["file_mb"] =
            static_cast<double>(std::filesystem::file_size(scratch() / "load.sqlite")) / 1e6;
        state.ResumeTiming();
    }
    state.counters["records_per_s"] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_AddRecord_Kelvora(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    // Everything before the loop, including the load of count records, is untimed.
    const auto path = jetFile("add.mdb");
    auto database = jet::Database::open(path, jet::Database::Mode::readWrite);
    if (!database.ok()) return state.SkipWithError(database.status().message().c_str());
    // The same generator runs on into the loop, so the added records continue the sequence after
    // the loaded ones.
    std::mt19937 random(2);
    if (const jet::Status loaded = loadJet(**database, count, random); !loaded.ok())
        return state.SkipWithError(loaded.message().c_str());
    for (auto _ : state) {
        auto added = (*database)->insertRow(u"items", jetRow(record(random)));
        if (!added.ok()) return state.SkipWithError(added.status().message().c_str());
    }
    state.counters["file_mb"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}

void BM_AddRecord_SQLite(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    sqlite3* db = sqliteFile("add.sqlite");
    if (db == nullptr) return state.SkipWithError("cannot create the SQLite file");
    std::mt19937 random(2);
    if (!loadSqlite(db, count, random)) return state.SkipWithError(sqlite3_errmsg(db));
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO items (title, num, note) VALUES (?, ?, ?)", -1, &insert,
                       nullptr);
    // No BEGIN here, so each insert commits as its own transaction with synchronous=FULL.
    for (auto _ : state)
        if (!sqliteInsert(db, insert, record(random)))
            return state.SkipWithError(sqlite3_errmsg(db));
    sqlite3_finalize(insert);
    sqlite3_close(db);
    state.counters["file_mb"] =
        static_cast<double>(std::filesystem::file_size(scratch() / "add.sqlite")) / 1e6;
}

BENCHMARK(BM_Load_Kelvora)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Load_SQLite)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
// 200 single adds, each on a table already holding 100000 records.
BENCHMARK(BM_AddRecord_Kelvora)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_AddRecord_SQLite)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The scratch folder and every file made in it are removed once all benchmarks have run.
    std::filesystem::remove_all(scratch());
    return 0;
}
