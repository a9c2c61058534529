#pragma once

// What the statement benchmarks share: the rows a statement returned, shown beside its time, and
// the timed loops over a statement on an open database and as a file's first statement.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include "jet/database.h"

namespace bench {

inline void reportRows(benchmark::State& state, std::size_t rows) {
    state.counters["rows"] = static_cast<double>(rows);
}

// Runs `statement` once untimed (the first run reads the table and keeps its rows), then times
// it on every iteration.
inline void timeStatement(benchmark::State& state, jet::Database& database,
                          const std::u16string& statement) {
    if (auto warm = database.execute(statement); !warm.ok())
        return state.SkipWithError(warm.status().message().c_str());
    std::size_t rows = 0;
    for (auto _ : state) {
        auto result = database.execute(statement);
        if (!result.ok()) return state.SkipWithError(result.status().message().c_str());
        rows = result->rowCount();
        benchmark::DoNotOptimize(rows);
    }
    reportRows(state, rows);
}

// Times opening the file at `path` and running `statement` as its first statement: the table's
// rows are read (and its titles folded) on every iteration.
inline void timeFirstStatement(benchmark::State& state, const std::filesystem::path& path,
                               const std::u16string& statement) {
    std::size_t rows = 0;
    for (auto _ : state) {
        auto database = jet::Database::open(path, jet::Database::Mode::readOnly);
        if (!database.ok()) return state.SkipWithError(database.status().message().c_str());
        auto result = (*database)->execute(statement);
        if (!result.ok()) return state.SkipWithError(result.status().message().c_str());
        rows = result->rowCount();
        benchmark::DoNotOptimize(rows);
    }
    reportRows(state, rows);
}

}  // namespace bench
