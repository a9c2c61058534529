// One keystroke in the filter box: from the change of Edit1 to the views showing the new
// current record (the rebuild, the count, the title text, memos and grid bound to it, and the
// repaint), on generated collections of 1,000, 10,000 and 100,000 records per topic.
//
// Arguments: records per topic, then the share of titles the text matches (0: one in a
// thousand, 1: two thirds). The peer beside it is the same filter as a query in SQLite over the
// same rows, every matching title fetched and nothing drawn. The largest collection, 200,000
// records of one topic, takes 1.9 GB of the 2 GB a Jet file may hold.
//
// One keystroke in a long answer: a pane of the answer pane's size and font holding one
// paragraph of 100,000 to 1,000,000 Persian letters, with or without spaces between words, the
// caret in its middle; each round types a letter or takes it back with Backspace, then lets the
// pane repaint. Showing such an answer is the pane given the text and repainted. The time is
// the CPU time of the whole process. The same in the browsing window, on a copy of the
// collection of 1,000 records per topic: the answer pasted into topic 1's first record, then a
// keystroke (passed on to the record as a pending change, as the program does), the save of
// the pasted answer through the engine, and the record shown again (Next, then Prior: the
// answer read back from the file and laid out).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTextCursor>

#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <memory>

#include "bench_data.h"
#include "browser/Unit1.h"
#include "controls/db_memo.h"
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
std::map<std::int64_t, std::unique_ptr<Window>>& windows() {
    static std::map<std::int64_t, std::unique_ptr<Window>> built;
    return built;
}

// One browsing window per collection size, built once: the file is opened as start-up does.
// `writable`: on a copy of the file of its own, which the window may write (kept apart from the
// read-only windows, under the size's negative).
browser::Tmain& windowFor(std::uint32_t recordsPerTopic, bool writable = false) {
    auto& slot = windows()[writable ? -std::int64_t(recordsPerTopic) : recordsPerTopic];
    if (!slot) {
        slot = std::make_unique<Window>();
        const auto& file = bench::benchFile(recordsPerTopic);
        const std::string name = slot->folder.filePath("kelvora.mdb").toStdString();
        if (writable)
            std::filesystem::copy_file(file.mdb, name);
        else
            std::filesystem::create_symlink(std::filesystem::absolute(file.mdb), name);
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

// `length` Persian letters; with `spaced`, words of 2 to 9 letters between single spaces.
QString answerText(std::int64_t length, bool spaced) {
    static const QString kLetters = QStringLiteral("ابپتثجچحخدذرزژسشصضطظعغفقکگلمنوهی");
    QString text;
    text.reserve(length);
    int word = 0;
    for (std::int64_t at = 0; at < length; ++at) {
        if (spaced && word >= 2 + at % 8) {
            text += QLatin1Char(' ');
            word = 0;
            continue;
        }
        text += kLetters.at((at * 7) % kLetters.size());
        ++word;
    }
    return text;
}

// The answer pane as the browsing window makes it, alone in a window of its own.
struct AnswerPane {
    QWidget window;
    controls::DBMemo* memo = new controls::DBMemo(&window);

    AnswerPane() {
        window.setLayoutDirection(Qt::RightToLeft);
        window.resize(browser::Tmain::kClientWidth, browser::Tmain::kClientHeight);
        memo->setGeometry(32, 272, 521, 201);
        memo->setFont(controls::pixelFont(QStringLiteral("Tahoma"), 13));
        window.show();
        QApplication::processEvents();
    }
};

void sendKey(QWidget* to, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &release);
}

void BM_AnswerKeystroke(benchmark::State& state) {
    AnswerPane pane;
    const QString text = answerText(state.range(0), state.range(1) != 0);
    pane.memo->setValue(text);
    QTextCursor caret(pane.memo->document());
    caret.setPosition(static_cast<int>(text.size() / 2));
    pane.memo->setTextCursor(caret);
    pane.memo->setFocus();
    QApplication::processEvents();
    bool typed = false;
    for (auto _ : state) {
        if (typed)
            sendKey(pane.memo, Qt::Key_Backspace, QString());
        else
            sendKey(pane.memo, Qt::Key_unknown, QStringLiteral("ب"));
        typed = !typed;
        QApplication::processEvents();  // the repaint
    }
    if (pane.memo->document()->characterCount() < text.size())
        state.SkipWithError("the keys did not reach the pane");
}

void BM_AnswerShow(benchmark::State& state) {
    AnswerPane pane;
    // Two texts, so that every round is a real change.
    const QString texts[] = {answerText(state.range(0), state.range(1) != 0),
                             answerText(state.range(0) - 1, state.range(1) != 0)};
    int next = 0;
    for (auto _ : state) {
        pane.memo->setValue(texts[next]);
        next = 1 - next;
        QApplication::processEvents();
    }
}

// Topic 1's answer pane in the writable window, holding `text` as pasted by the user (a pending
// change of the first record), the caret in the middle.
controls::DBMemo& pastedAnswer(const QString& text) {
    browser::Tmain& main = windowFor(1000, true);
    controls::DBMemo& memo = *main.Memopakolliyat;
    memo.setFocus();
    QTextCursor caret(memo.document());
    caret.select(QTextCursor::Document);
    caret.insertText(text);
    caret.setPosition(static_cast<int>(text.size() / 2));
    memo.setTextCursor(caret);
    QApplication::processEvents();
    return memo;
}

void BM_WindowAnswerKeystroke(benchmark::State& state) {
    const QString text = answerText(state.range(0), state.range(1) != 0);
    controls::DBMemo& memo = pastedAnswer(text);
    bool typed = false;
    for (auto _ : state) {
        if (typed)
            sendKey(&memo, Qt::Key_Backspace, QString());
        else
            sendKey(&memo, Qt::Key_unknown, QStringLiteral("ب"));
        typed = !typed;
        QApplication::processEvents();
    }
    if (memo.value().size() < text.size()) state.SkipWithError("the keys did not reach the pane");
    sendKey(&memo, Qt::Key_Escape, QString());  // the pending change dropped
    QApplication::processEvents();
}

void BM_WindowAnswerSave(benchmark::State& state) {
    browser::Tmain& main = windowFor(1000, true);
    const QString texts[] = {answerText(state.range(0), state.range(1) != 0),
                             answerText(state.range(0) - 1, state.range(1) != 0)};
    int next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        pastedAnswer(texts[next]);
        next = 1 - next;
        state.ResumeTiming();
        if (!main.settlePendingChanges().isEmpty())
            return state.SkipWithError("the answer was not written");
        QApplication::processEvents();
    }
}

void BM_WindowAnswerShow(benchmark::State& state) {
    browser::Tmain& main = windowFor(1000, true);
    const QString text = answerText(state.range(0), state.range(1) != 0);
    pastedAnswer(text);
    if (!main.settlePendingChanges().isEmpty())
        return state.SkipWithError("the answer was not written");
    for (auto _ : state) {
        main.SpeedButton2Click();  // Next: a short answer
        QApplication::processEvents();
        main.SpeedButton1Click();  // Prior: the long one, read back and laid out
        QApplication::processEvents();
    }
    if (main.Memopakolliyat->value() != text) state.SkipWithError("another answer was shown");
}

void answerArguments(benchmark::internal::Benchmark* bench) {
    bench->ArgNames({"chars", "spaced"});
    for (std::int64_t spaced : {0, 1})
        for (std::int64_t chars : {100000, 400000, 1000000}) bench->Args({chars, spaced});
    bench->Unit(benchmark::kMillisecond);
    bench->MeasureProcessCPUTime();
}

void arguments(benchmark::internal::Benchmark* bench) {
    for (std::int64_t records : {1000, 10000, 100000, 200000})
        for (std::int64_t share : {0, 1}) bench->Args({records, share});
    bench->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_FilterKeystroke)->Apply(arguments);
BENCHMARK(BM_FilterQuery_SQLite)->Apply(arguments);
BENCHMARK(BM_AnswerKeystroke)->Apply(answerArguments);
BENCHMARK(BM_AnswerShow)->Apply(answerArguments);
BENCHMARK(BM_WindowAnswerKeystroke)->Apply(answerArguments);
BENCHMARK(BM_WindowAnswerSave)->Apply(answerArguments);
BENCHMARK(BM_WindowAnswerShow)->Apply(answerArguments);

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
