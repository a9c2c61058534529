// The title filter the program runs on every keystroke, and opening the collection: our engine
// side by side with the same rows in SQLite and the same file through mdbtools' SQL library.
//
// Arguments of each benchmark: records per topic, then the share of titles the filter matches
// (0: one in a thousand, 1: two thirds).
#include <benchmark/benchmark.h>
#include <mdbsql.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "bench_data.h"
#include "jet/database.h"
#include "jet/value.h"
#include "statement_timing.h"

namespace {

using collection::TitleShare;

TitleShare shareOf(std::int64_t argument) {
    return argument == 0 ? TitleShare::perMille : TitleShare::twoThirds;
}

std::u16string filterStatement(TitleShare share) {
    return u"SELECT * FROM kolliyat where kholase like '%" + collection::titleMarker(share) +
           u"%'\r\n";
}

void BM_TitleFilter_Kelvora(benchmark::State& state) {
    const auto& file = bench::benchFile(static_cast<std::uint32_t>(state.range(0)));
    auto database = jet::Database::open(file.mdb, jet::Database::Mode::readOnly);
    if (!database.ok()) return state.SkipWithError(database.status().message().c_str());
    const std::u16string statement = filterStatement(shareOf(state.range(1)));
    // The first filter after the file was opened (or changed) reads the table and folds its
    // titles; BM_TitleFilterAfterChange_Kelvora measures that one. This one measures the next.
    bench::timeStatement(state, **database, statement);
}

// The filter as the first statement on the file: opening it, reading the table's rows and
// folding their titles, as after another program (or a save) changed the file.
void BM_TitleFilterAfterChange_Kelvora(benchmark::State& state) {
    const auto& file = bench::benchFile(static_cast<std::uint32_t>(state.range(0)));
    const std::u16string statement = filterStatement(shareOf(state.range(1)));
    bench::timeFirstStatement(state, file.mdb, statement);
}

// The first filter after the program saved an answer: the save goes through the same Database,
// which carries the rows and folded titles it keeps over the write. A copy of the collection is
// written to. The reader's next keystroke comes later than the clock tick in which the file's
// times were stamped (see "Kept rows" in docs/architecture.md); the wait is not timed.
void BM_TitleFilterAfterOwnSave_Kelvora(benchmark::State& state) {
    const auto& file = bench::benchFile(static_cast<std::uint32_t>(state.range(0)));
    const auto copy =
        file.mdb.parent_path() / ("own-save-" + std::to_string(state.range(0)) + ".mdb");
    std::filesystem::copy_file(file.mdb, copy, std::filesystem::copy_options::overwrite_existing);
    auto database = jet::Database::open(copy, jet::Database::Mode::readWrite);
    if (!database.ok()) return state.SkipWithError(database.status().message().c_str());
    const std::u16string statement = filterStatement(TitleShare::perMille);
    auto first = (*database)->execute(statement);
    if (!first.ok() || first->rowCount() == 0) return state.SkipWithError("no title to start from");
    const jet::RowLocation saved = first->location(0);
    std::size_t rows = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto current = (*database)->readRow(u"kolliyat", saved);
        if (!current.ok()) return state.SkipWithError(current.status().message().c_str());
        const std::u16string answer =
            u"پاسخ ویراسته " + std::u16string(static_cast<std::size_t>(1000 + ++round % 7), u'ی');
        const jet::Status save = (*database)->updateRow(u"kolliyat", saved, current->rowVersion(0),
                                                        {{2, jet::Value(answer)}});
        if (!save.ok()) return state.SkipWithError(save.message().c_str());
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        state.ResumeTiming();
        auto result = (*database)->execute(statement);
        if (!result.ok()) return state.SkipWithError(result.status().message().c_str());
        rows = result->rowCount();
        benchmark::DoNotOptimize(rows);
    }
    database->reset();
    std::filesystem::remove(copy);
    bench::reportRows(state, rows);
}

void BM_TitleFilter_SQLite(benchmark::State& state) {
    const auto& file = bench::benchFile(static_cast<std::uint32_t>(state.range(0)));
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.sqlite.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return state.SkipWithError("cannot open the SQLite file");
    const std::string pattern =
        "%" + jet::toUtf8(collection::titleMarker(shareOf(state.range(1)))) + "%";
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM kolliyat WHERE kholase LIKE ?", -1, &query, nullptr);
    std::size_t rows = 0;
    // One run first, as for the engine: the file's pages are then in the system's cache for both.
    sqlite3_bind_text(query, 1, pattern.c_str(), -1, SQLITE_STATIC);
    while (sqlite3_step(query) == SQLITE_ROW) {
    }
    sqlite3_reset(query);
    for (auto _ : state) {
        // Like the engine's snapshot: every matching row fetched, its title read.
        sqlite3_bind_text(query, 1, pattern.c_str(), -1, SQLITE_STATIC);
        rows = 0;
        while (sqlite3_step(query) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text16(query, 0));
            ++rows;
        }
        sqlite3_reset(query);
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
    bench::reportRows(state, rows);
}

void BM_TitleFilter_Mdbtools(benchmark::State& state) {
    const auto& file = bench::benchFile(static_cast<std::uint32_t>(state.range(0)));
    MdbSQL* sql = mdb_sql_init();
    if (mdb_sql_open(sql, const_cast<char*>(file.mdb.c_str())) == nullptr)
        return state.SkipWithError("mdbtools cannot open the file");
    const std::string query = "SELECT * FROM kolliyat WHERE kholase LIKE '%" +
                              jet::toUtf8(collection::titleMarker(shareOf(state.range(1)))) + "%'";
    std::size_t rows = 0;
    for (auto _ : state) {
        mdb_sql_run_query(sql, query.c_str());
        if (mdb_sql_has_error(sql)) return state.SkipWithError(mdb_sql_last_error(sql));
        rows = 0;
        while (mdb_fetch_row(sql->cur_table)) ++rows;
        mdb_sql_reset(sql);
    }
    mdb_sql_exit(sql);
    bench::reportRows(state, rows);
}

void BM_OpenCollection_Kelvora(benchmark::State& state) {
    // Opening the file, then the master record set and the record set of each of the seven
    // sources, as start-up does.
    const auto& file = bench::benchFile(static_cast<std::uint32_t>(state.range(0)));
    const std::u16string tables[] = {u"kolliyat", u"ejaz",    u"elm",     u"payambaran",
                                     u"vahy",     u"mohamad", u"pkelvora"};
    for (auto _ : state) {
        auto database = jet::Database::open(file.mdb, jet::Database::Mode::readOnly);
        if (!database.ok()) return state.SkipWithError(database.status().message().c_str());
        for (const auto& table : tables) {
            auto master = (*database)->openByName(u"Q" + table);
            auto rows = (*database)->execute(u"SELECT *\r\nFROM " + table + u";\r\n");
            benchmark::DoNotOptimize(master.ok());
            benchmark::DoNotOptimize(rows.ok());
        }
    }
}

void filterArguments(benchmark::internal::Benchmark* bench) {
    for (std::int64_t records : {1000, 10000, 100000, 200000})
        for (std::int64_t share : {0, 1}) bench->Args({records, share});
    bench->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_TitleFilter_Kelvora)->Apply(filterArguments);
BENCHMARK(BM_TitleFilterAfterChange_Kelvora)->Apply(filterArguments);
BENCHMARK(BM_TitleFilterAfterOwnSave_Kelvora)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TitleFilter_SQLite)->Apply(filterArguments);
BENCHMARK(BM_TitleFilter_Mdbtools)->Apply(filterArguments);
BENCHMARK(BM_OpenCollection_Kelvora)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
