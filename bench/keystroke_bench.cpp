// One keystroke in the filter box: from the change of Edit1 to the views showing the new
// current record (the rebuild, the count, the title text, memos and grid bound to it, and the
// repaint), on generated collections of 1,000, 10,000 and 100,000 records per topic.
//
// Arguments: records per topic, then the share of titles the text matches (0: one in a
// thousand, 1: two thirds). The peer beside it is the same filter as a query in SQLite over the
// same rows, every matching title fetched and nothing drawn. The largest collection, 200,000
// records of one topic, takes 1.9 GB of the 2 GB a Jet file may hold.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <memory>

#include "bench_data.h"
#include "browser/Unit1.h"
#include "controls/edit.h"
#include "controls/error_box.h"
#include "controls/fonts.h"

namespace {

using collection::TitleShare;

struct Window {
    QTemporaryDir folder;
    std::unique_ptr<browser::Tmain> main;
};

// The windows built so far, one per collection size. They go before the application object
// does (see main).
std::map<std::uint32_t, std::unique_ptr<Window>>& windows() {
    static std::map<std::uint32_t, std::unique_ptr<Window>> built;
    return built;
}

// One browsing window per collection size, built once: the file is opened as start-up does.
browser::Tmain& windowFor(std::uint32_t recordsPerTopic) {
    auto& slot = windows()[recordsPerTopic];
    if (!slot) {
        slot = std::make_unique<Window>();
        const auto& file = bench::benchFile(recordsPerTopic);
        std::filesystem::create_symlink(std::filesystem::absolute(file.mdb),
                                        slot->folder.filePath("kelvora.mdb").toStdString());
        const QString previous = QDir::currentPath();
        QDir::setCurrent(slot->folder.path());
        // The largest collection holds one topic only: the other opens fail, quietly here.
        controls::setErrorBoxHandler([](const QString&, const QString&) {});
        slot->main = std::make_unique<browser::Tmain>();
        controls::setErrorBoxHandler({});
        QDir::setCurrent(previous);
        slot->main->show();
        QApplication::processEvents();
    }
    return *slot->main;
}

void BM_FilterKeystroke(benchmark::State& state) {
    browser::Tmain& main = windowFor(static_cast<std::uint32_t>(state.range(0)));
    const TitleShare share = state.range(1) == 0 ? TitleShare::perMille : TitleShare::twoThirds;
    // Two texts that select the same titles, so every change is a real rebuild.
    const QString marker = QString::fromStdU16String(collection::titleMarker(share));
    const QString texts[] = {marker, marker.left(marker.size() - 1)};
    int next = 0;
    // The first filter after the file was opened reads the table and folds its titles.
    main.Edit1->setText(texts[1]);
    QApplication::processEvents();
    for (auto _ : state) {
        main.Edit1->setText(texts[next]);
        next = 1 - next;
        QApplication::processEvents();  // the repaint of the views
    }
}

void BM_FilterQuery_SQLite(benchmark::State& state) {
    const auto& file = bench::benchFile(static_cast<std::uint32_t>(state.range(0)));
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.sqlite.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return state.SkipWithError("cannot open the SQLite file");
    const TitleShare share = state.range(1) == 0 ? TitleShare::perMille : TitleShare::twoThirds;
    const QString marker = QString::fromStdU16String(collection::titleMarker(share));
    const std::string texts[] = {("%" + marker + "%").toStdString(),
                                 ("%" + marker.left(marker.size() - 1) + "%").toStdString()};
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM kolliyat WHERE kholase LIKE ?", -1, &query, nullptr);
    // One run first: the file's pages are then in the system's cache, as the engine's are.
    sqlite3_bind_text(query, 1, texts[1].c_str(), -1, SQLITE_STATIC);
    while (sqlite3_step(query) == SQLITE_ROW) {
    }
    sqlite3_reset(query);
    int next = 0;
    for (auto _ : state) {
        sqlite3_bind_text(query, 1, texts[next].c_str(), -1, SQLITE_STATIC);
        next = 1 - next;
        while (sqlite3_step(query) == SQLITE_ROW)
            benchmark::DoNotOptimize(sqlite3_column_text16(query, 0));
        sqlite3_reset(query);
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
}

void arguments(benchmark::internal::Benchmark* bench) {
    for (std::int64_t records : {1000, 10000, 100000, 200000})
        for (std::int64_t share : {0, 1}) bench->Args({records, share});
    bench->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_FilterKeystroke)->Apply(arguments);
BENCHMARK(BM_FilterQuery_SQLite)->Apply(arguments);

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Morvandel"));
    controls::installFontSubstitutes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    windows().clear();
    return 0;
}
