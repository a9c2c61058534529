/*
 * Builds and caches, for each records-per-topic count, a pair of benchmark input files holding the
 * same synthetic rows: a Jet .mdb made by the engine and an .sqlite copy. benchFile looks in the
 * folder named by KELVORA_BENCH_DATA (else "bench-data") and generates each missing file once from
 * the same SyntheticOptions. It then keeps the result in a static map, so later calls with that
 * count return the same BenchFile. writeSqlite gives each table of the synthetic spec a
 * four-column text table and streams its rows through one prepared insert inside a single
 * transaction.
 */
#include "bench_data.h"

#include <sqlite3.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <stdexcept>

#include "collection_text.h"
#include "jet/builder.h"
#include "jet/value.h"

namespace bench {

namespace {

std::filesystem::path dataFolder() {
    const char* folder = std::getenv("KELVORA_BENCH_DATA");
    return folder != nullptr ? std::filesystem::path(folder) : std::filesystem::path("bench-data");
}

// Above 20000 records per topic the collection shrinks to one topic with no search table, so
// 100000 gives one topic and 20000 keeps the defaults.
collection::SyntheticOptions optionsFor(std::uint32_t recordsPerTopic) {
    collection::SyntheticOptions options;
    options.recordsPerTopic = recordsPerTopic;
    if (recordsPerTopic > 20000) {
        options.topics = 1;
        options.withSearchTable = false;
    }
    return options;
}

// SQLITE_DONE and SQLITE_ROW also count as success, so step results can pass through here; any
// other code throws with the connection's message.
void check(int code, sqlite3* db, const char* what) {
    if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

void writeSqlite(const std::filesystem::path& path, const collection::SyntheticOptions& options) {
    // Any earlier file is removed first, because CREATE TABLE fails on a table that already
    // exists.
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    check(sqlite3_open(path.c_str(), &db), db, "open");
    // With the journal and syncing off, everything between this BEGIN and the COMMIT below is one
    // transaction.
    check(sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN", nullptr,
                       nullptr, nullptr),
          db, "begin");
    const auto spec = collection::syntheticCollection(options);
    for (const auto& table : spec.tables) {
        const std::string name = jet::toUtf8(table.name);
        check(sqlite3_exec(db,
                           ("CREATE TABLE " + name +
                            " (kholase TEXT, porsesh TEXT, pasokh TEXT, pavaraghi TEXT)")
                               .c_str(),
                           nullptr, nullptr, nullptr),
              db, "create");
        sqlite3_stmt* insert = nullptr;
        check(sqlite3_prepare_v2(db, ("INSERT INTO " + name + " VALUES (?, ?, ?, ?)").c_str(), -1,
                                 &insert, nullptr),
              db, "prepare");
        std::vector<jet::Value> row;
        auto source = table.source;
        // Each call fills row with the next record and returns false once the table is exhausted.
        while (source(row)) {
            for (int i = 0; i < 4; ++i) {
                // std::get throws if a column is not a u16string. The byte length is twice the
                // code units, so 5 units bind 10 bytes. SQLITE_TRANSIENT makes SQLite copy the
                // text, because row is refilled on the next call.
                const auto& text = std::get<std::u16string>(row[static_cast<std::size_t>(i)]);
                sqlite3_bind_text16(insert, i + 1, text.data(), static_cast<int>(text.size() * 2),
                                    SQLITE_TRANSIENT);
            }
            check(sqlite3_step(insert), db, "insert");
            // The reset lets the same prepared insert be stepped for the next row.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
}

}  // namespace

const BenchFile& benchFile(std::uint32_t recordsPerTopic) {
    // std::map nodes do not move on insert, so references returned earlier stay valid for the life
    // of the program.
    static std::map<std::uint32_t, BenchFile> files;
    auto found = files.find(recordsPerTopic);
    if (found != files.end()) return found->second;

    const auto folder = dataFolder();
    std::filesystem::create_directories(folder);
    BenchFile file;
    file.recordsPerTopic = recordsPerTopic;
    file.mdb = folder / ("collection-" + std::to_string(recordsPerTopic) + ".mdb");
    file.sqlite = folder / ("collection-" + std::to_string(recordsPerTopic) + ".sqlite");
    const auto options = optionsFor(recordsPerTopic);
    // Only existence is checked: a file already in the folder is used as it is.
    if (!std::filesystem::exists(file.mdb)) {
        std::cerr << "generating " << file.mdb << " ...\n";
        const jet::Status status =
            jet::createDatabase(file.mdb, collection::syntheticCollection(options));
        if (!status.ok()) throw std::runtime_error(status.message());
    }
    if (!std::filesystem::exists(file.sqlite)) {
        std::cerr << "generating " << file.sqlite << " ...\n";
        writeSqlite(file.sqlite, options);
    }
    return files.emplace(recordsPerTopic, file).first->second;
}

}  // namespace bench
