// The question and answer searches of the advanced search window: a LIKE '%...%' over a memo
// column of the table holding every record. Side by side, in one run:
//   Kelvora   the statement on the open collection, as the window runs it (KelvoraFirst: the
//             first one after opening the file, which reads the table's rows too)
//   SQLite    LIKE over the same rows in SQLite
//   Fts5      SQLite's full-text index with the trigram tokenizer (an index: for reference)
//   Floor     reading the pages that hold the column's values and looking for the pattern's
//             bytes in them with memmem: what touching the same text bytes costs at least
//
// Arguments: records per topic, the column (0: question, 1: answer), the pattern (see
// kPatterns). The largest size holds one topic table of 200,000 records (near 2 GB), which is
// searched in place of the whole-collection table.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <string.h>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "bench_data.h"
#include "collection_text.h"
#include "format/data_page.h"
#include "jet/database.h"
#include "jet/value.h"
#include "pager/database_file.h"
#include "pager/page_source.h"
#include "read/catalogue.h"
#include "read/long_value.h"
#include "read/table_definition.h"
#include "read/table_rows.h"
#include "statement_timing.h"

namespace {

struct Pattern {
    const char* what;
    std::u16string_view text;  // as the stored text writes it (Arabic yeh and kaf)
};

const Pattern kPatterns[] = {
    {"Persian word found nowhere", u"کامپيوتر"},
    {"Persian phrase in about 0.2% of answers", u"پيامبر وحي خداوند"},
    {"Latin word found nowhere", u"computer"},
    {"Persian word in most rows", u"است"},
};

const char* const kColumns[] = {"porsesh", "pasokh"};

std::u16string tableOf(std::int64_t records) {
    return records > 20000 ? std::u16string(collection::topicTables()[0])
                           : std::u16string(collection::kSearchTable);
}

struct Case {
    const bench::BenchFile* file;
    std::u16string table;
    std::string column;
    std::u16string pattern;
};

Case caseOf(const benchmark::State& state) {
    return {&bench::benchFile(static_cast<std::uint32_t>(state.range(0))), tableOf(state.range(0)),
            kColumns[state.range(1)], std::u16string(kPatterns[state.range(2)].text)};
}

// The search as the window runs it on the open collection: the table's rows were read by an
// earlier statement and are kept while the file is unchanged; each value is read again.
void BM_Search_Kelvora(benchmark::State& state) {
    const Case c = caseOf(state);
    const std::u16string statement = u"SELECT * FROM " + c.table + u" where " +
                                     jet::fromUtf8(c.column) + u" like '%" + c.pattern + u"%'";
    auto database = jet::Database::open(c.file->mdb, jet::Database::Mode::readOnly);
    if (!database.ok()) return state.SkipWithError(database.status().message().c_str());
    bench::timeStatement(state, **database, statement);
}

// The first search after opening the file: the table's rows are read too.
void BM_Search_KelvoraFirst(benchmark::State& state) {
    const Case c = caseOf(state);
    const std::u16string statement = u"SELECT * FROM " + c.table + u" where " +
                                     jet::fromUtf8(c.column) + u" like '%" + c.pattern + u"%'";
    bench::timeFirstStatement(state, c.file->mdb, statement);
}

std::size_t runSqlite(const std::filesystem::path& path, const std::string& sql,
                      const std::string& pattern, benchmark::State& state) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot open the SQLite file");
        return 0;
    }
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &query, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        return 0;
    }
    std::size_t rows = 0;
    for (auto _ : state) {
        sqlite3_bind_text(query, 1, pattern.c_str(), -1, SQLITE_STATIC);
        rows = 0;
        while (sqlite3_step(query) == SQLITE_ROW) ++rows;
        sqlite3_reset(query);
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
    return rows;
}

void BM_Search_SQLite(benchmark::State& state) {
    const Case c = caseOf(state);
    const std::string sql =
        "SELECT * FROM " + jet::toUtf8(c.table) + " WHERE " + c.column + " LIKE ?";
    bench::reportRows(state,
                      runSqlite(c.file->sqlite, sql, "%" + jet::toUtf8(c.pattern) + "%", state));
}

// The full-text index over the same rows, made once beside the SQLite file.
std::filesystem::path ftsFile(const Case& c) {
    std::filesystem::path path = c.file->sqlite;
    path.replace_extension(".fts.sqlite");
    if (std::filesystem::exists(path)) return path;
    std::cerr << "generating " << path << " ...\n";
    const std::filesystem::path partial = path.string() + ".partial";
    std::filesystem::remove(partial);
    sqlite3* db = nullptr;
    sqlite3_open(partial.c_str(), &db);
    const std::string table = jet::toUtf8(c.table);
    const std::string script =
        "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; ATTACH '" + c.file->sqlite.string() +
        "' AS source; CREATE VIRTUAL TABLE texts USING fts5(porsesh, pasokh, "
        "tokenize='trigram'); INSERT INTO texts(rowid, porsesh, pasokh) SELECT rowid, porsesh, "
        "pasokh FROM source." +
        table + ";";
    char* error = nullptr;
    if (sqlite3_exec(db, script.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::cerr << "cannot make the full-text index: " << error << "\n";
        sqlite3_free(error);
    }
    sqlite3_close(db);
    std::filesystem::rename(partial, path);
    return path;
}

void BM_Search_Fts5(benchmark::State& state) {
    const Case c = caseOf(state);
    const std::string sql = "SELECT * FROM texts WHERE " + c.column + " LIKE ?";
    bench::reportRows(state, runSqlite(ftsFile(c), sql, "%" + jet::toUtf8(c.pattern) + "%", state));
}

// The pages holding the column's values, in the order the rows name them, each once: the data
// page of a value stored in its row, the long-value pages of one stored apart.
std::vector<std::uint32_t> valuePages(const Case& c) {
    auto source = jet::DatabaseFile::open(c.file->mdb, false, jet::systemFileIo());
    auto catalogue = jet::Catalogue::read(**source);
    const jet::CatalogEntry* entry = catalogue->findUserTable(c.table);
    auto table = jet::TableDefinition::read(**source, entry->tdefPage(), entry->name);
    auto rows = jet::readTableRows(**source, *table);
    const std::size_t column = static_cast<std::size_t>(table->findColumn(jet::fromUtf8(c.column)) -
                                                        table->columns.data());
    std::vector<std::uint32_t> pages;
    std::vector<bool> seen((*source)->pageCount(), false);
    const auto add = [&](std::uint32_t page) {
        if (!seen[page]) pages.push_back(page);
        seen[page] = true;
    };
    for (std::size_t i = 0; i < (*rows)->size(); ++i) {
        auto field = (*rows)->field(i, column);
        if (field->null || field->bytes.empty()) continue;
        auto lvalRows = jet::longValueRows(**source, field->bytes, "bench");
        if (lvalRows->empty()) add((*rows)->locations[i].pageNumber);
        for (const std::uint32_t raw : *lvalRows) add(raw >> 8);
    }
    return pages;
}

void BM_Search_Floor(benchmark::State& state) {
    const Case c = caseOf(state);
    const std::vector<std::uint32_t> pages = valuePages(c);
    std::string needle;
    for (const char16_t unit : c.pattern) {
        needle.push_back(static_cast<char>(unit & 0xFF));
        needle.push_back(static_cast<char>(unit >> 8));
    }
    std::size_t found = 0;
    for (auto _ : state) {
        auto source = jet::DatabaseFile::open(c.file->mdb, false, jet::systemFileIo());
        if (!source.ok()) return state.SkipWithError(source.status().message().c_str());
        jet::PageBuffer page{};
        found = 0;
        for (const std::uint32_t number : pages) {
            if (!(*source)->readPage(number, page).ok()) return state.SkipWithError("read");
            if (memmem(page.data(), page.size(), needle.data(), needle.size()) != nullptr) ++found;
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["pages"] = static_cast<double>(pages.size());
    state.counters["pagesFound"] = static_cast<double>(found);
}

}  // namespace

// Each case's four measurements one after the other, so that all of them meet the system's
// cache in the same state.
int main(int argc, char** argv) {
    struct Peer {
        const char* name;
        void (*run)(benchmark::State&);
    };
    const Peer peers[] = {{"BM_Search_Floor", BM_Search_Floor},
                          {"BM_Search_Kelvora", BM_Search_Kelvora},
                          {"BM_Search_KelvoraFirst", BM_Search_KelvoraFirst},
                          {"BM_Search_SQLite", BM_Search_SQLite},
                          {"BM_Search_Fts5", BM_Search_Fts5}};
    for (std::int64_t records : {1000, 10000, 200000})
        for (std::int64_t column : {0, 1})
            for (std::int64_t pattern = 0; pattern < std::ssize(kPatterns); ++pattern)
                for (const Peer& peer : peers)
                    benchmark::RegisterBenchmark(peer.name, peer.run)
                        ->ArgNames({"records", "column", "pattern"})
                        ->Args({records, column, pattern})
                        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
