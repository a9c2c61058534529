// The browsing window over small collection files made by our builder: every component where
// the window's definition puts it, one visible view at a time, the topic switch, the step
// buttons, the title filter with its statements and count, the cancel button, the tab order
// and the window chrome.
#include <algorithm>
#include <fstream>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "browser/Unit1.h"
#include "collection_fixture.h"
#include "content/record_set.h"
#include "content/statements.h"
#include "controls/db_grid.h"
#include "controls/db_memo.h"
#include "controls/db_text.h"
#include "controls/edit.h"
#include "controls/error_box.h"
#include "controls/fonts.h"
#include "controls/hot_spot.h"
#include "controls/label.h"
#include "controls/panel.h"
#include "controls/speed_button.h"
#include "controls/web_address.h"
#include "test_files.h"
#include "window_fixture.h"

using browser::Tmain;
using content::Source;

namespace {

// Maroon is the menu labels' resting colour and green their hover colour, as hoverColours checks.
const QColor kMaroon(128, 0, 0);
const QColor kGreen(0, 128, 0);

// The window over a small collection, with its error boxes and opened addresses captured.
using WindowFixture = testing_browser::BrowsingWindow;

// The component names of one view.
struct ViewNames {
    // The five component names of one view: title text, question, answer and footnote panes, and
    // grid.
    QString title, question, answer, footnotes, grid;
    QStringList all() const { return {title, question, answer, footnotes, grid}; }
};

// Names are built from the source's view word. Topic 1's word kolliyat gives DBTextkolliyat,
// Memopokolliyat, Memopakolliyat, Memomankolliyat and DBkolliyat; only topic 1's footnote pane
// takes "Memoman", the others "Memoma".
ViewNames viewNames(Source source) {
    const QString word = content::catalogueEntry(source).viewWord;
    return {"DBText" + word, "Memopo" + word, "Memopa" + word,
            (source == Source::topic1 ? "Memoman" : "Memoma") + word, "DB" + word};
}

// Array index equals the source index used in the data tables, so 0 to 5 are topics 1 to 6 and 6
// is the advanced search.
const std::array<Source, content::kSourceCount> kAllSources = {
    Source::topic1, Source::topic2, Source::topic3,        Source::topic4,
    Source::topic5, Source::topic6, Source::advancedSearch};

// Sends text as typed keys carrying it (QTest::keyClicks handles Latin-1 only).
void typeText(QWidget* widget, const QString& text) {
    // Each character goes as a press and a release with Qt::Key_unknown and the character as the
    // event text. The widget handles it as typed text whatever the keyboard layout, and sendEvent
    // delivers it before returning.
    for (const QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QApplication::sendEvent(widget, &release);
    }
}

// Replaces the filter box's text by typing, as after entering the box with Tab.
void filterBy(WindowFixture& fixture, const QString& text) {
    // Typing over the selection replaces the start or previous text with the first key, so each
    // character sends exactly one filter. An empty text would type nothing and leave the box
    // unchanged.
    auto* edit = fixture.find<QLineEdit>("Edit1");
    edit->selectAll();
    typeText(edit, text);
}

// Opens the advanced-search view the way its button will: the panel and the four record
// controls shown, every topic view hidden.
void showAdvancedSearchView(WindowFixture& fixture) {
    // DBzertol lives inside Panel1, so showing the panel shows it; the other four advanced
    // controls sit on the window and are shown one by one.
    fixture.find("Panel1")->show();
    const ViewNames advanced = viewNames(Source::advancedSearch);
    for (const QString& name :
         {advanced.answer, advanced.question, advanced.footnotes, advanced.title})
        fixture.find(name)->show();
    for (int topic = 1; topic <= content::kTopicCount; ++topic)
        for (const QString& name : viewNames(content::topicSource(topic)).all())
            fixture.find(name)->hide();
}

// The sources whose five controls are all shown; a view shown only in part is reported too.
QList<Source> shownViews(WindowFixture& fixture, QStringList* partlyShown) {
    // Counts the shown controls of each source. Five means the view is whole, one to four means
    // partly shown (its view word is reported), and zero means neither.
    QList<Source> shown;
    for (const Source source : kAllSources) {
        int count = 0;
        for (const QString& name : viewNames(source).all()) {
            QWidget* widget = fixture.find(name);
            // The advanced-search grid is shown and hidden with its panel.
            if (name == "DBzertol") widget = fixture.find("Panel1");
            if (!widget->isHidden()) ++count;
        }
        if (count == 5)
            shown.append(source);
        else if (count > 0)
            partlyShown->append(content::catalogueEntry(source).viewWord);
    }
    return shown;
}

// Topic 1's titles are arranged so that the first letter matches rows 1 and 2 only, giving a count
// of 2. Row 2's footnotes are null. Topic 2's two titles both contain one word, while only the
// first starts with topic 1's shared first word.
fixtures::CollectionOptions titledCollection() {
    fixtures::CollectionOptions options;
    options.records[u"kolliyat"] = {
        {u"کتاب آسماني", u"پرسش يکم", u"پاسخ يکم", u"منبع يکم"},
        {u"کتاب مقدس", u"پرسش دوم", u"پاسخ دوم", std::nullopt},
        {u"آسمان", u"پرسش سوم", u"پاسخ سوم", u"منبع سوم"},
        {u"زمين", u"پرسش چهارم", u"پاسخ چهارم", u"منبع چهارم"},
    };
    options.records[u"ejaz"] = {
        {u"کتاب و معجزه", u"", u"", std::nullopt},
        {u"معجزه", u"", u"", std::nullopt},
    };
    return options;
}

// The title filter as the collection receives it, for texts without apostrophes.
QString filterStatement(const QString& table, const QString& text) {
    // For example ("kolliyat", "ک") gives "SELECT * FROM kolliyat where kholase like '%ک%'"
    // followed by CR LF. Apostrophes are not doubled, hence the restriction to texts without them.
    return "SELECT * FROM " + table + " where kholase like '%" + text + "%'\r\n";
}

}  // namespace

class BrowserTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void windowProperties();
    void componentsAsDefined_data();
    void componentsAsDefined();
    void gridFonts();
    void stackingOrder();
    void startState();
    void exactlyOneViewAfterEveryHandler();
    void topicSwitch_data();
    void topicSwitch();
    void activeViewTestOrder_data();
    void activeViewTestOrder();
    void filterOnEveryKeystroke();
    void filterThatMatchesNothing();
    void cancelBringsBackEveryRecord();
    void switchingKeepsEachTopicsFilter();
    void stepButtonsOnTheActiveView_data();
    void stepButtonsOnTheActiveView();
    void stepButtonsOnAnEmptyResult();
    void gridPickMovesTheRecordSet();
    void failedRebuildLeavesTheViewBlank();
    void unreadableAnswerIsToldOncePerRecord();
    void controlsLaterOnlyOverACleanCollection_data();
    void controlsLaterOnlyOverACleanCollection();
    void tabOrder();
    void hotSpots();
    void hoverColours();
};

void BrowserTest::initTestCase() {
    controls::installFontSubstitutes();
}

// A default fixture; no collection options are needed for the window's own properties.
void BrowserTest::windowProperties() {
    WindowFixture fixture;
    Tmain& window = *fixture.window;
    QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(window.size(), QSize(865, 682));
    // Equal minimum and maximum sizes keep the window at 865 by 682.
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QCOMPARE(window.layoutDirection(), Qt::RightToLeft);
    QCOMPARE(window.palette().color(QPalette::Window), QColor(211, 240, 212));
    QCOMPARE(window.font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(window.font().pixelSize(), 12);
    QCOMPARE(window.objectName(), QStringLiteral("main"));
    QVERIFY(!window.isVisible());  // created hidden
    QVERIFY(fixture.boxes.isEmpty());
}

namespace {
// exact compares the whole rectangle. grows keeps right edge and top and never shrinks below the
// placed size. fits keeps right edge and top and only has to be wide enough for its caption, so
// Label9, placed 4 pixels wide with an empty caption, may differ.
enum class Sizing { exact, grows, fits };

// A grid's colour is read from column 0's header foreground role; types the code does not list
// fall back to the palette's Text colour.
QColor fontColourOf(QWidget* widget) {
    if (auto* label = qobject_cast<controls::Label*>(widget)) return label->fontColor();
    if (auto* button = qobject_cast<controls::SpeedButton*>(widget)) return button->fontColor();
    if (auto* memo = qobject_cast<controls::DBMemo*>(widget)) return memo->fontColor();
    if (auto* grid = qobject_cast<controls::DBGrid*>(widget))
        return grid->model()->headerData(0, Qt::Horizontal, Qt::ForegroundRole).value<QColor>();
    return widget->palette().color(QPalette::Text);
}

QColor backgroundOf(QWidget* widget) {
    if (auto* memo = qobject_cast<controls::DBMemo*>(widget)) return memo->backgroundColor();
    return widget->palette().color(QPalette::Base);
}

// Returns an empty string for components without a caption of these kinds.
QString captionOf(QWidget* widget) {
    if (auto* label = qobject_cast<controls::Label*>(widget)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
    return {};
}
}  // namespace

void BrowserTest::componentsAsDefined_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("box");
    QTest::addColumn<Sizing>("sizing");
    QTest::addColumn<int>("pixels");     // 0: no font of its own to check
    QTest::addColumn<QColor>("colour");  // invalid: none to check
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QString>("caption");  // null: none to check
    QTest::addColumn<Qt::CursorShape>("cursor");

    // An invalid colour or a null caption marks a column as not checked for that row.
    const QColor none;
    const QColor red(255, 0, 0), darkGreen(0, 64, 0), navy(0, 0, 128), olive(128, 128, 0);
    const QColor windowGreen(211, 240, 212), paleGreen(236, 248, 236);
    // Label9 sets no colour of its own, so it carries the application's window text colour.
    const QColor windowText = QApplication::palette().color(QPalette::WindowText);
    // Each row is named after its component, with the name as its first column.
    const auto row = [](const QString& name) -> QTestData& {
        return QTest::newRow(qPrintable(name)) << name;
    };
    const Qt::CursorShape hand = Qt::PointingHandCursor, arrow = Qt::ArrowCursor;

    // Image1 covers the whole client area and is the backdrop for everything painted.
    row("Image1") << QRect(0, 0, 865, 682) << Sizing::exact << 0 << none << none << QString()
                  << arrow;
    // Moved to topic 1's slot before the window is first shown.
    row("Image2") << QRect(658, 107, 165, 28) << Sizing::exact << 0 << none << none << QString()
                  << arrow;
    row("Label2") << QRect(539, 116, 43, 18) << Sizing::grows << 15 << darkGreen << none << "موضوع"
                  << arrow;
    row("Label1") << QRect(691, 111, 93, 18) << Sizing::grows << 15 << kMaroon << none
                  << ".: kelvora عامه :." << hand;
    row("Label3") << QRect(707, 147, 62, 18) << Sizing::grows << 15 << kMaroon << none
                  << ".: اعجاز :." << hand;
    row("Label6") << QRect(681, 179, 115, 18) << Sizing::grows << 15 << kMaroon << none
                  << ".: علم و عصمت :." << hand;
    row("Label4") << QRect(700, 213, 81, 18) << Sizing::grows << 15 << kMaroon << none
                  << ".: پيامبران  :." << hand;
    row("Label5") << QRect(713, 246, 61, 18) << Sizing::grows << 15 << kMaroon << none
                  << ".: وحي :." << hand;
    row("Label7") << QRect(670, 281, 140, 18) << Sizing::grows << 15 << kMaroon << none
                  << ".: حضرت محمد(ص) :." << hand;
    row("Edit1") << QRect(704, 376, 106, 19) << Sizing::exact << 13 << olive << paleGreen
                 << "جستجو...." << Qt::IBeamCursor;
    row("SpeedButton5") << QRect(664, 373, 35, 22) << Sizing::exact << 12 << red << none << "لغو "
                        << hand;
    row("Label8") << QRect(713, 406, 122, 13) << Sizing::grows << 11 << darkGreen << none
                  << "تعداد رکورد هاي يافت شده" << arrow;
    // Label9 starts with an empty caption and a 4-pixel width; it must only fit whatever count it
    // shows.
    row("Label9") << QRect(677, 403, 4, 14) << Sizing::fits << 12 << windowText << none << ""
                  << arrow;
    row("SpeedButton6") << QRect(763, 424, 89, 31) << Sizing::exact << 12 << kMaroon << none
                        << "جستجو در متن" << hand;
    row("SpeedButton8") << QRect(632, 424, 121, 31) << Sizing::exact << 11 << kMaroon << none
                        << "جستجوي پيشرفته" << arrow;
    row("SpeedButton2") << QRect(448, 611, 97, 28) << Sizing::exact << 12 << kMaroon << none
                        << "سوال بعدي" << hand;
    row("SpeedButton1") << QRect(346, 611, 97, 28) << Sizing::exact << 12 << kMaroon << none
                        << "سوال قبلي" << hand;
    row("SpeedButton3") << QRect(244, 611, 97, 28) << Sizing::exact << 12 << kMaroon << none
                        << "اولين سوال" << hand;
    row("SpeedButton4") << QRect(142, 611, 97, 28) << Sizing::exact << 12 << kMaroon << none
                        << "آخرين سوال" << hand;
    row("SpeedButton7") << QRect(40, 611, 97, 28) << Sizing::exact << 12 << kMaroon << none
                        << "تنظيمات" << hand;
    row("Shape1") << QRect(244, 656, 137, 25) << Sizing::exact << 0 << none << none << QString()
                  << hand;
    row("Shape2") << QRect(826, 15, 17, 17) << Sizing::exact << 0 << none << none << QString()
                  << hand;
    row("Shape3") << QRect(800, 16, 17, 17) << Sizing::exact << 0 << none << none << QString()
                  << hand;
    row("Shape4") << QRect(20, 1, 137, 128) << Sizing::exact << 0 << none << none << QString()
                  << hand;
    // 610 + 255 = 865 and 315 + 368 = 683, so the panel is flush with the window's right and
    // bottom edges.
    row("Panel1") << QRect(610, 315, 255, 368) << Sizing::exact << 0 << none << none << QString()
                  << arrow;
    // Inside Panel1, in the panel's coordinates.
    row("DBzertol") << QRect(41, 192, 189, 160) << Sizing::exact << 13 << kMaroon << none
                    << QString() << arrow;

    // The seven views share the same four boxes, since only one view shows at a time. The
    // advanced-search grid has its own row above in panel coordinates, so only topic grids are
    // added here.
    for (const Source source : kAllSources) {
        const ViewNames names = viewNames(source);
        row(names.title) << QRect(288, 120, 217, 17) << Sizing::exact << 12 << kMaroon << none
                         << QString() << arrow;
        row(names.question) << QRect(40, 152, 513, 97) << Sizing::exact << 13 << navy << windowGreen
                            << QString() << Qt::IBeamCursor;
        row(names.answer) << QRect(32, 272, 521, 201) << Sizing::exact << 13 << kMaroon
                          << windowGreen << QString() << Qt::IBeamCursor;
        row(names.footnotes) << QRect(40, 496, 513, 97) << Sizing::exact << 12 << olive
                             << windowGreen << QString() << Qt::IBeamCursor;
        if (source != Source::advancedSearch)
            row(names.grid) << QRect(656, 456, 169, 211) << Sizing::exact << 13 << kMaroon << none
                            << QString() << arrow;
    }
}

void BrowserTest::componentsAsDefined() {
    QFETCH(QString, name);
    QFETCH(QRect, box);
    QFETCH(Sizing, sizing);
    QFETCH(int, pixels);
    QFETCH(QColor, colour);
    QFETCH(QColor, background);
    QFETCH(QString, caption);
    QFETCH(Qt::CursorShape, cursor);
    WindowFixture fixture;
    QWidget* widget = fixture.find(name);
    QVERIFY(widget != nullptr);

    const QRect actual = widget->geometry();
    switch (sizing) {
        case Sizing::exact:
            QCOMPARE(actual, box);
            break;
        case Sizing::grows:
        case Sizing::fits: {
            // Right edge and top as placed; the whole caption shows in the substitute font, and
            // (growing) the label is never narrower or lower than placed.
            QCOMPARE(actual.right(), box.right());
            QCOMPARE(actual.top(), box.top());
            const QString shown = captionOf(widget);
            QVERIFY2(actual.width() >= widget->fontMetrics().horizontalAdvance(shown),
                     qPrintable(shown));
            if (sizing == Sizing::grows) {
                QVERIFY(actual.width() >= box.width());
                QVERIFY(actual.height() >= box.height());
            }
            break;
        }
    }
    if (pixels > 0) {
        QCOMPARE(widget->font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(widget->font().pixelSize(), pixels);
    }
    if (colour.isValid()) QCOMPARE(fontColourOf(widget), colour);
    if (background.isValid()) QCOMPARE(backgroundOf(widget), background);
    if (!caption.isNull()) QCOMPARE(captionOf(widget), caption);
    // Memos and grids are scroll areas whose pointer shape is set on the viewport, so that is the
    // widget whose cursor is read.
    const QWidget* pointerArea = qobject_cast<QAbstractScrollArea*>(widget)
                                     ? qobject_cast<QAbstractScrollArea*>(widget)->viewport()
                                     : widget;
    QCOMPARE(pointerArea->cursor().shape(), cursor);
}

// Every grid, the advanced search's included, shows one interactively sized column with the same
// header.
void BrowserTest::gridFonts() {
    WindowFixture fixture;
    for (const Source source : kAllSources) {
        auto* grid = fixture.find<controls::DBGrid>(viewNames(source).grid);
        QVERIFY(grid != nullptr);
        QAbstractItemModel* column = grid->model();
        QCOMPARE(column->columnCount(), 1);
        QCOMPARE(column->headerData(0, Qt::Horizontal).toString(), QStringLiteral("عنوان پرسش ها"));
        QCOMPARE(column->headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().pixelSize(),
                 12);
        QCOMPARE(grid->horizontalHeader()->font().pixelSize(), 12);
        QCOMPARE(grid->horizontalHeader()->palette().color(QPalette::ButtonText), QColor(0, 0, 0));
        // The palette's red text is overridden per cell: the model's foreground role gives the
        // application's window text colour, which is what a cell shows.
        QCOMPARE(grid->palette().color(QPalette::Text), QColor(255, 0, 0));
        QCOMPARE(grid->frameShape(), QFrame::NoFrame);
        QVERIFY(!grid->verticalHeader()->isHidden());
        // The row header stays visible but at most 16 pixels wide.
        QVERIFY(grid->verticalHeader()->width() <= 16);
        const QModelIndex cell = column->index(0, 0);
        QCOMPARE(column->data(cell, Qt::FontRole).value<QFont>().pixelSize(), 12);
        QCOMPARE(column->data(cell, Qt::ForegroundRole).value<QColor>(),
                 QApplication::palette().color(QPalette::WindowText));
        QCOMPARE(grid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    }
}

// stackingOrder relies on the window's children list running bottom first. Painted controls must
// lie above Image1, every windowed control above every painted one, and Panel1 above the filter
// box and the topic grids.
void BrowserTest::stackingOrder() {
    WindowFixture fixture;
    const QObjectList& stack = fixture.window->children();  // bottom first
    const auto level = [&](const QString& name) {
        return static_cast<int>(stack.indexOf(fixture.find(name)));
    };
    const QStringList painted = {"Image2",         "Label1",       "Label2",       "Label9",
                                 "DBTextkolliyat", "SpeedButton5", "SpeedButton8", "Shape4"};
    const QStringList windowed = {"Edit1",          "DBkolliyat",   "DBmotefar",
                                  "Memopakolliyat", "Memomazertol", "Panel1"};
    for (const QString& name : painted) QVERIFY2(level("Image1") < level(name), qPrintable(name));
    QVERIFY(level("Image2") < level("Label1"));
    for (const QString& below : painted)
        for (const QString& above : windowed)
            QVERIFY2(level(below) < level(above), qPrintable(below + " under " + above));
    for (const QString name : {"Edit1", "DBkolliyat", "DBmoghadamat", "DBmotefar"})
        QVERIFY2(level(name) < level("Panel1"), qPrintable(name));

    // With the panel open, the filter box under it is out of reach.
    fixture.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(fixture.window.get()));
    QCOMPARE(fixture.window->childAt(QPoint(750, 385)), fixture.find("Edit1"));
    showAdvancedSearchView(fixture);
    QWidget* covering = fixture.window->childAt(QPoint(750, 385));
    // The hit may be Panel1 itself or any control inside it.
    QVERIFY(covering == fixture.find("Panel1") || fixture.find("Panel1")->isAncestorOf(covering));
}

void BrowserTest::startState() {
    WindowFixture fixture;
    Tmain& window = *fixture.window;
    // Placing the start text in the filter box is not a change: nothing beyond the fourteen
    // opens is sent, the count caption stays hidden and the count empty.
    QCOMPARE(fixture.statements().size(), 14);
    // Each topic's record set was opened with "SELECT *", a line break, "FROM" and its table; the
    // form differs from both the filter and the cancel statements.
    for (const auto& entry : content::topicCatalogue())
        QCOMPARE(fixture.recordSet(entry.source).statement(),
                 "SELECT *\r\nFROM " + entry.table + ";\r\n");
    QVERIFY(fixture.find("Label8")->isHidden());
    QCOMPARE(fixture.find<controls::Label>("Label9")->text(), QString());
    QVERIFY(fixture.find("Panel1")->isHidden());
    QCOMPARE(window.activeSource(Tmain::ViewRule::withAdvancedSearch), Source::topic1);
    QCOMPARE(fixture.find<controls::DBText>("DBTextkolliyat")->text(),
             fixture.recordSet(Source::topic1).field("kholase"));

    // Showing and activating the window moves the focus into the filter box with its start text
    // selected. That sends no statement, so the count stays at fourteen.
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* edit = fixture.find<controls::Edit>("Edit1");
    QTRY_VERIFY(edit->hasFocus());
    QCOMPARE(edit->selectedText(), QStringLiteral("جستجو...."));
    QCOMPARE(fixture.statements().size(), 14);
}

// One window runs through the handlers in this order. After every step exactly one view must be
// whole, none partly shown, and the active-view lookup must name that view. Any error box fails
// the test at the end with the messages joined.
void BrowserTest::exactlyOneViewAfterEveryHandler() {
    WindowFixture fixture(titledCollection());
    Tmain& window = *fixture.window;
    const std::vector<std::pair<QString, std::function<void()>>> steps = {
        {"FormCreate", [&] { window.FormCreate(); }},
        {"Label3 click", [&] { QTest::mouseClick(fixture.find("Label3"), Qt::LeftButton); }},
        {"typing", [&] { filterBy(fixture, "ک"); }},
        {"SpeedButton2 click",
         [&] { QTest::mouseClick(fixture.find("SpeedButton2"), Qt::LeftButton); }},
        {"Label7 click", [&] { QTest::mouseClick(fixture.find("Label7"), Qt::LeftButton); }},
        {"SpeedButton5 click",
         [&] { QTest::mouseClick(fixture.find("SpeedButton5"), Qt::LeftButton); }},
        {"SpeedButton6 click",
         [&] { QTest::mouseClick(fixture.find("SpeedButton6"), Qt::LeftButton); }},
        {"SpeedButton7 click",
         [&] {
             // The modal font dialog it opens is cancelled as it appears.
             QTimer::singleShot(0, [] {
                 // QTest::mouseClick blocks inside the dialog's modal loop. A zero-delay timer
                 // queued before the click therefore fires inside that loop and closes the dialog,
                 // letting the click return.
                 if (QWidget* dialog = QApplication::activeModalWidget()) dialog->close();
             });
             QTest::mouseClick(fixture.find("SpeedButton7"), Qt::LeftButton);
         }},
        {"SpeedButton8 click",
         [&] { QTest::mouseClick(fixture.find("SpeedButton8"), Qt::LeftButton); }},
        {"Label6 click", [&] { QTest::mouseClick(fixture.find("Label6"), Qt::LeftButton); }},
        {"SpeedButton4 click",
         [&] { QTest::mouseClick(fixture.find("SpeedButton4"), Qt::LeftButton); }},
        {"Label4 click", [&] { QTest::mouseClick(fixture.find("Label4"), Qt::LeftButton); }},
        {"Label5 click", [&] { QTest::mouseClick(fixture.find("Label5"), Qt::LeftButton); }},
        {"advanced search opened", [&] { showAdvancedSearchView(fixture); }},
        {"SpeedButton3 click",
         [&] { QTest::mouseClick(fixture.find("SpeedButton3"), Qt::LeftButton); }},
        {"Label1 click", [&] { QTest::mouseClick(fixture.find("Label1"), Qt::LeftButton); }},
    };
    for (const auto& [what, step] : steps) {
        step();
        QStringList partly;
        const QList<Source> shown = shownViews(fixture, &partly);
        QVERIFY2(partly.isEmpty(), qPrintable(what + ": partly shown " + partly.join(',')));
        QVERIFY2(shown.size() == 1, qPrintable(what));
        QCOMPARE(window.activeSource(Tmain::ViewRule::withAdvancedSearch), shown.first());
    }
    QVERIFY2(fixture.boxes.isEmpty(), qPrintable(fixture.boxes.join('\n')));
}

// The menu labels are not in topic order: Label1, Label3, Label6, Label4, Label5 and Label7 are
// topics 1 to 6. markerTop is Image2's y at each topic's slot.
void BrowserTest::topicSwitch_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("topic");
    QTest::addColumn<int>("markerTop");
    QTest::newRow("Label1: topic 1, the label already active") << "Label1" << 1 << 107;
    QTest::newRow("Label3: topic 2") << "Label3" << 2 << 142;
    QTest::newRow("Label6: topic 3") << "Label6" << 3 << 176;
    QTest::newRow("Label4: topic 4") << "Label4" << 4 << 210;
    QTest::newRow("Label5: topic 5") << "Label5" << 5 << 243;
    QTest::newRow("Label7: topic 6") << "Label7" << 6 << 277;
}

// The window starts on topic 1 with a filter, a count of 2 and row 1 current. The click is made
// from the advanced-search view, so every switch also has to close that view.
void BrowserTest::topicSwitch() {
    QFETCH(QString, label);
    QFETCH(int, topic);
    QFETCH(int, markerTop);
    WindowFixture fixture(titledCollection());
    // A filter on topic 1 leaves a count and a showing caption behind.
    filterBy(fixture, "ک");
    fixture.recordSet(Source::topic1).next();
    QVERIFY(!fixture.find("Label8")->isHidden());
    QStringList statementsBefore;
    QList<int> rowsBefore;
    for (const Source source : kAllSources) {
        statementsBefore.append(fixture.recordSet(source).statement());
        rowsBefore.append(fixture.recordSet(source).currentRow());
    }
    const qsizetype sentBefore = fixture.statements().size();
    // From the advanced-search view, so that closing it is part of every switch.
    showAdvancedSearchView(fixture);

    QTest::mouseClick(fixture.find(label), Qt::LeftButton);

    // After the switch the new topic is active with its marker placed. The count caption is hidden
    // while the count and box text are kept, and the panel and advanced controls are hidden.
    QCOMPARE(fixture.window->activeSource(Tmain::ViewRule::withAdvancedSearch),
             content::topicSource(topic));
    QCOMPARE(fixture.find("Image2")->pos(), QPoint(658, markerTop));
    QVERIFY(fixture.find("Label8")->isHidden());
    QCOMPARE(fixture.find<controls::Label>("Label9")->text(), QStringLiteral("2"));
    QCOMPARE(fixture.find<QLineEdit>("Edit1")->text(), QStringLiteral("ک"));
    QVERIFY(fixture.find("Panel1")->isHidden());
    for (const QString& name : viewNames(Source::advancedSearch).all())
        if (name != "DBzertol") QVERIFY2(fixture.find(name)->isHidden(), qPrintable(name));
    // The switch touches no record set.
    QCOMPARE(fixture.statements().size(), sentBefore);
    // No statement was sent and no record set moved: the new topic shows whatever its record set
    // already held, even with the old text still in the box.
    for (qsizetype index = 0; index < static_cast<qsizetype>(kAllSources.size()); ++index) {
        QCOMPARE(fixture.recordSet(kAllSources[index]).statement(), statementsBefore[index]);
        QCOMPARE(fixture.recordSet(kAllSources[index]).currentRow(), rowsBefore[index]);
    }
    QVERIFY(fixture.boxes.isEmpty());
}

// Only answer panes are shown here. Taken together the rows fix the lookup order as topic 1, 4, 2,
// 5, 3, 6, then the advanced search when the rule allows it. For example indexes {1, 3}, topics 2
// and 4, give 3.
void BrowserTest::activeViewTestOrder_data() {
    QTest::addColumn<QList<int>>("shownAnswers");  // source indexes; 6 is the advanced search
    QTest::addColumn<bool>("withAdvancedSearch");
    QTest::addColumn<int>("expected");  // source index, -1 for none
    QTest::newRow("topic 4 is tested before topic 2") << QList<int>{1, 3} << false << 3;
    QTest::newRow("topic 2 is tested before topic 5") << QList<int>{4, 1} << false << 1;
    QTest::newRow("topic 5 is tested before topic 3") << QList<int>{2, 4} << true << 4;
    QTest::newRow("topic 3 is tested before topic 6") << QList<int>{5, 2} << false << 2;
    QTest::newRow("topic 1 comes first of all") << QList<int>{5, 3, 0, 6} << true << 0;
    QTest::newRow("the advanced search comes last") << QList<int>{6, 5} << true << 5;
    QTest::newRow("advanced search alone, when served") << QList<int>{6} << true << 6;
    QTest::newRow("advanced search alone, topics only: none") << QList<int>{6} << false << -1;
    QTest::newRow("nothing shown: none") << QList<int>{} << true << -1;
}

// Every answer pane is hidden first, then only the listed ones shown, so the lookup sees nothing
// but the listed panes.
void BrowserTest::activeViewTestOrder() {
    QFETCH(QList<int>, shownAnswers);
    QFETCH(bool, withAdvancedSearch);
    QFETCH(int, expected);
    WindowFixture fixture;
    for (const Source source : kAllSources) fixture.find(viewNames(source).answer)->hide();
    for (const int index : shownAnswers) fixture.find(viewNames(kAllSources[index]).answer)->show();
    const auto found = fixture.window->activeSource(
        withAdvancedSearch ? Tmain::ViewRule::withAdvancedSearch : Tmain::ViewRule::topicsOnly);
    // A missing result matches the -1 rows, and a found source must have the expected index.
    QCOMPARE(found.has_value(), expected >= 0);
    if (found) QCOMPARE(content::sourceIndex(*found), expected);
}

// The window is active so that typing reaches a focused box whose start text is selected.
void BrowserTest::filterOnEveryKeystroke() {
    WindowFixture fixture(titledCollection());
    Tmain& window = *fixture.window;
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* edit = fixture.find<QLineEdit>("Edit1");
    auto* count = fixture.find<controls::Label>("Label9");
    auto* grid = fixture.find<controls::DBGrid>("DBkolliyat");
    auto* title = fixture.find<controls::DBText>("DBTextkolliyat");
    QTRY_VERIFY(edit->hasFocus());

    const QString text = QStringLiteral("کتاب آ");
    // The first five prefixes, up to the shared word and its trailing blank, match the two titles
    // starting with it. The sixth character leaves only the first title, so the counts run 2, 2,
    // 2, 2, 2, 1.
    const QList<int> counts = {2, 2, 2, 2, 2, 1};
    for (int typed = 1; typed <= text.size(); ++typed) {
        const qsizetype sentBefore = fixture.statements().size();
        typeText(edit, text.mid(typed - 1, 1));
        const QString prefix = text.left(typed);
        // The first key replaces the selected start text.
        QCOMPARE(edit->text(), prefix);
        QCOMPARE(fixture.statements().size(), sentBefore + 1);
        QCOMPARE(fixture.statements().last(), filterStatement("kolliyat", prefix));
        QCOMPARE(count->text(), QString::number(counts[typed - 1]));
        QVERIFY(!fixture.find("Label8")->isHidden());
        QCOMPARE(grid->model()->rowCount(), counts[typed - 1]);
        // Each new filter puts the grid on its first row.
        QCOMPARE(grid->currentRow(), 0);
        QCOMPARE(title->text(), fixture.recordSet(Source::topic1).field("kholase"));
    }
    // Deleting back to one letter filters on every deletion; deleting the last letter sends
    // nothing, and the one-letter filter and its count stay.
    for (int left = text.size() - 1; left >= 0; --left) {
        const qsizetype sentBefore = fixture.statements().size();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), text.left(left));
        QCOMPARE(fixture.statements().size(), sentBefore + (left > 0 ? 1 : 0));
    }
    QCOMPARE(fixture.statements().last(), filterStatement("kolliyat", "ک"));
    QCOMPARE(count->text(), QStringLiteral("2"));
    QCOMPARE(grid->model()->rowCount(), 2);
    QVERIFY(!fixture.find("Label8")->isHidden());
    QVERIFY(fixture.boxes.isEmpty());
}

// No title contains this letter: the count reads 0 and the grid, the title and all three panes are
// empty.
void BrowserTest::filterThatMatchesNothing() {
    WindowFixture fixture(titledCollection());
    filterBy(fixture, "ژ");
    QCOMPARE(fixture.find<controls::Label>("Label9")->text(), QStringLiteral("0"));
    QCOMPARE(fixture.find<controls::DBGrid>("DBkolliyat")->model()->rowCount(), 0);
    QCOMPARE(fixture.find<controls::DBText>("DBTextkolliyat")->text(), QString());
    for (const QString memo : {"Memopokolliyat", "Memopakolliyat", "Memomankolliyat"})
        QCOMPARE(fixture.find<controls::DBMemo>(memo)->value(), QString());
    QVERIFY(fixture.boxes.isEmpty());
}

// Cancelling sends "SELECT * FROM", the table and a trailing blank, which differs from the start
// statement. It clears the count and hides its caption, keeps the box text, brings back all four
// rows and puts row 0 current.
void BrowserTest::cancelBringsBackEveryRecord() {
    WindowFixture fixture(titledCollection());
    auto* count = fixture.find<controls::Label>("Label9");
    filterBy(fixture, "کتاب");
    fixture.recordSet(Source::topic1).next();
    QTest::mouseClick(fixture.find("SpeedButton5"), Qt::LeftButton);
    QCOMPARE(fixture.statements().last(), QStringLiteral("SELECT * FROM kolliyat \r\n"));
    QCOMPARE(count->text(), QString());
    QVERIFY(fixture.find("Label8")->isHidden());
    QCOMPARE(fixture.find<QLineEdit>("Edit1")->text(), QStringLiteral("کتاب"));
    QCOMPARE(fixture.find<controls::DBGrid>("DBkolliyat")->model()->rowCount(), 4);
    QCOMPARE(fixture.recordSet(Source::topic1).currentRow(), 0);

    // A topic that was never filtered is rebuilt all the same: back to its first record.
    QTest::mouseClick(fixture.find("Label6"), Qt::LeftButton);
    // Moving topic 3 to its last record and writing a count by hand shows that cancelling resets
    // both even when no filter was ever applied.
    fixture.recordSet(Source::topic3).last();
    count->setText("9");
    QTest::mouseClick(fixture.find("SpeedButton5"), Qt::LeftButton);
    QCOMPARE(fixture.statements().last(), QStringLiteral("SELECT * FROM elm \r\n"));
    QCOMPARE(fixture.recordSet(Source::topic3).currentRow(), 0);
    QCOMPARE(count->text(), QString());

    // With the advanced-search view active, neither the box nor the cancel button sends.
    showAdvancedSearchView(fixture);
    const qsizetype sentBefore = fixture.statements().size();
    // A hand-written count shows whether cancelling touches it. Typing still shows the caption but
    // sends nothing in the advanced view.
    count->setText("9");
    typeText(fixture.find("Edit1"), "ب");
    QVERIFY(!fixture.find("Label8")->isHidden());
    QTest::mouseClick(fixture.find("SpeedButton5"), Qt::LeftButton);
    QCOMPARE(fixture.statements().size(), sentBefore);
    QCOMPARE(count->text(), QStringLiteral("9"));
    QVERIFY(fixture.boxes.isEmpty());
}

// Topic 1 is filtered to two records and stepped to row 1 before switching, so its filter and
// position can be checked after coming back.
void BrowserTest::switchingKeepsEachTopicsFilter() {
    WindowFixture fixture(titledCollection());
    auto* edit = fixture.find<QLineEdit>("Edit1");
    auto* count = fixture.find<controls::Label>("Label9");
    filterBy(fixture, "ک");
    QTest::mouseClick(fixture.find("SpeedButton2"), Qt::LeftButton);
    QCOMPARE(fixture.recordSet(Source::topic1).currentRow(), 1);

    QTest::mouseClick(fixture.find("Label3"), Qt::LeftButton);
    // Topic 2 shows all of its records; the box and the count stay as they were.
    QCOMPARE(fixture.recordSet(Source::topic2).statement(),
             QStringLiteral("SELECT *\r\nFROM ejaz;\r\n"));
    QCOMPARE(fixture.find<controls::DBGrid>("DBmoghadamat")->model()->rowCount(), 2);
    QCOMPARE(edit->text(), QStringLiteral("ک"));
    QCOMPARE(count->text(), QStringLiteral("2"));

    // One more letter filters topic 2 by the whole text; topic 1 keeps its own filter.
    typeText(edit, "ت");
    QCOMPARE(fixture.statements().last(), filterStatement("ejaz", "کت"));
    QCOMPARE(count->text(), QStringLiteral("1"));
    QCOMPARE(fixture.recordSet(Source::topic1).statement(), filterStatement("kolliyat", "ک"));

    // Coming back to topic 1 shows its own two-row filter at row 1. The count still reads topic
    // 2's result, and the caption is hidden by the switch.
    QTest::mouseClick(fixture.find("Label1"), Qt::LeftButton);
    QCOMPARE(fixture.find<controls::DBGrid>("DBkolliyat")->model()->rowCount(), 2);
    QCOMPARE(fixture.find<controls::DBGrid>("DBkolliyat")->currentRow(), 1);
    QCOMPARE(fixture.find<controls::DBText>("DBTextkolliyat")->text(), QStringLiteral("کتاب مقدس"));
    QCOMPARE(count->text(), QStringLiteral("1"));  // the last count, whichever topic it came from
    QVERIFY(fixture.find("Label8")->isHidden());
}

// An empty label means the advanced-search view is opened by the helper instead of a click.
void BrowserTest::stepButtonsOnTheActiveView_data() {
    QTest::addColumn<QString>("topicLabel");  // empty: the advanced-search view
    QTest::addColumn<int>("source");
    QTest::newRow("topic 1") << "Label1" << 0;
    QTest::newRow("topic 3") << "Label6" << 2;
    QTest::newRow("topic 6") << "Label7" << 5;
    QTest::newRow("advanced-search view") << "" << 6;
}

// A default fixture, where every source starts at row 0.
void BrowserTest::stepButtonsOnTheActiveView() {
    QFETCH(QString, topicLabel);
    QFETCH(int, source);
    WindowFixture fixture;
    if (topicLabel.isEmpty())
        showAdvancedSearchView(fixture);
    else
        QTest::mouseClick(fixture.find(topicLabel), Qt::LeftButton);
    const Source active = kAllSources[source];
    content::RecordSet& recordSet = fixture.recordSet(active);
    const ViewNames names = viewNames(active);

    // Three records: first is row 0, last row 2; the ends hold.
    const std::vector<std::pair<QString, int>> presses = {
        {"SpeedButton4", 2}, {"SpeedButton2", 2}, {"SpeedButton1", 1}, {"SpeedButton3", 0},
        {"SpeedButton1", 0}, {"SpeedButton2", 1}, {"SpeedButton2", 2}};
    // Pressing next at the last row or previous at the first leaves the row unchanged. The title,
    // the question and the grid's row follow the record set after every press.
    for (const auto& [button, row] : presses) {
        QTest::mouseClick(fixture.find(button), Qt::LeftButton);
        QCOMPARE(recordSet.currentRow(), row);
        QCOMPARE(fixture.find<controls::DBText>(names.title)->text(), recordSet.field("kholase"));
        QCOMPARE(fixture.find<controls::DBMemo>(names.question)->value(),
                 recordSet.field("porsesh"));
        QCOMPARE(fixture.find<controls::DBGrid>(names.grid)->currentRow(), row);
    }
    // No other record set moved.
    for (const Source other : kAllSources)
        if (other != active) QCOMPARE(fixture.recordSet(other).currentRow(), 0);
    QVERIFY(fixture.boxes.isEmpty());
}

// With the filter matching nothing, every step button leaves the record set without a current row
// (-1) and raises no error box.
void BrowserTest::stepButtonsOnAnEmptyResult() {
    WindowFixture fixture(titledCollection());
    filterBy(fixture, "ژ");
    for (const QString button : {"SpeedButton1", "SpeedButton2", "SpeedButton3", "SpeedButton4"})
        QTest::mouseClick(fixture.find(button), Qt::LeftButton);
    QCOMPARE(fixture.recordSet(Source::topic1).currentRow(), -1);
    QCOMPARE(fixture.find<controls::DBText>("DBTextkolliyat")->text(), QString());
    QVERIFY(fixture.boxes.isEmpty());
}

// The window is shown so the grid's cell rectangles are real before clicking row 1's centre.
void BrowserTest::gridPickMovesTheRecordSet() {
    WindowFixture fixture(titledCollection());
    fixture.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(fixture.window.get()));
    auto* grid = fixture.find<controls::DBGrid>("DBkolliyat");
    const QRect cell = grid->visualRect(grid->model()->index(1, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(fixture.recordSet(Source::topic1).currentRow(), 1);
    QCOMPARE(fixture.find<controls::DBText>("DBTextkolliyat")->text(), QStringLiteral("کتاب مقدس"));
    QCOMPARE(fixture.find<controls::DBMemo>("Memopakolliyat")->value(), QStringLiteral("پاسخ دوم"));
    // Its footnotes are null: an empty pane.
    QCOMPARE(fixture.find<controls::DBMemo>("Memomankolliyat")->value(), QString());
    QCOMPARE(grid->currentRow(), 1);
}

// Topic 2's table is left out, so filtering it fails.
void BrowserTest::failedRebuildLeavesTheViewBlank() {
    fixtures::CollectionOptions options = titledCollection();
    options.withoutTables.insert(u"ejaz");
    WindowFixture fixture(options);
    QCOMPARE(fixture.boxes.size(), 2);  // topic 2's record set and its saved query
    auto* count = fixture.find<controls::Label>("Label9");
    filterBy(fixture, "ک");
    QCOMPARE(count->text(), QStringLiteral("2"));

    // The filter for topic 2 is still sent and fails with a third box. The count keeps topic 1's 2
    // while the caption stays shown, and topic 2's view is empty.
    QTest::mouseClick(fixture.find("Label3"), Qt::LeftButton);
    typeText(fixture.find("Edit1"), "ت");
    QCOMPARE(fixture.boxes.size(), 3);
    QCOMPARE(fixture.statements().last(), filterStatement("ejaz", "کت"));
    QCOMPARE(count->text(), QStringLiteral("2"));
    QVERIFY(!fixture.find("Label8")->isHidden());
    QCOMPARE(fixture.find<controls::DBText>("DBTextmoghadamat")->text(), QString());
    QCOMPARE(fixture.find<controls::DBMemo>("Memopamoghadamat")->value(), QString());
    QCOMPARE(fixture.find<controls::DBGrid>("DBmoghadamat")->model()->rowCount(), 0);

    // Stepping on the unopened record set adds the fourth box, with the message shown.
    QTest::mouseClick(fixture.find("SpeedButton2"), Qt::LeftButton);
    QCOMPARE(fixture.boxes.last(),
             QStringLiteral("Qmoghadamat: Cannot perform this operation on a closed dataset."));
    // The cancel button fails the same way: the caption goes, the count stays.
    QTest::mouseClick(fixture.find("SpeedButton5"), Qt::LeftButton);
    // The cancel button's failure is the fifth box.
    QCOMPARE(fixture.boxes.size(), 5);
    QVERIFY(fixture.find("Label8")->isHidden());
    QCOMPARE(count->text(), QStringLiteral("2"));
}

namespace {
// Breaks the long-value page that holds `text` (UTF-16, stored uncompressed): it no longer
// says it is one, so the value on it cannot be read.
void breakLongValuePageOf(const std::filesystem::path& file, const std::u16string& text) {
    // The needle is the text's UTF-16 code units as raw bytes in host order, matching how the
    // helper's comment says the value is stored.
    std::vector<std::uint8_t> bytes = kelvora::test::readFileBytes(file);
    const auto* needle = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto found =
        std::search(bytes.begin(), bytes.end(), needle, needle + text.size() * sizeof(char16_t));
    QVERIFY(found != bytes.end());
    // The match offset is rounded down to a multiple of 4096. For example an offset of 9000 gives
    // the page starting at 8192.
    const std::size_t page = static_cast<std::size_t>(found - bytes.begin()) / 4096 * 4096;
    // Bytes 4 to 7 of that page must read as checked before anything is changed.
    QCOMPARE(std::string(bytes.begin() + page + 4, bytes.begin() + page + 8), std::string("LVAL"));
    // Overwriting byte 4 spoils that marker; the whole file is then written back in place of the
    // old one.
    bytes[page + 4] = 'X';
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}
}  // namespace

// An answer that cannot be read leaves its pane empty and says why, once per record, as the
// record becomes current; the record's other fields show as usual.
void BrowserTest::unreadableAnswerIsToldOncePerRecord() {
    // An answer of 1500 identical characters, 3000 bytes in UTF-16, is the value the helper looks
    // for in the file.
    const std::u16string longAnswer(1500, u'ث');
    fixtures::CollectionOptions options;
    options.records[u"kolliyat"] = {
        {u"يکم", u"پرسش يکم", u"پاسخ يکم", std::nullopt},
        {u"دوم", u"پرسش دوم", longAnswer, std::nullopt},
        {u"سوم", u"پرسش سوم", u"پاسخ سوم", std::nullopt},
    };
    // The callback receives the collection file before the window reads it. Row 1 is current at
    // start and readable, so no box appears yet.
    WindowFixture fixture(options, [&](const std::filesystem::path& file) {
        breakLongValuePageOf(file, longAnswer);
    });
    QVERIFY(fixture.boxes.isEmpty());
    auto* answer = fixture.find<controls::DBMemo>("Memopakolliyat");
    auto* question = fixture.find<controls::DBMemo>("Memopokolliyat");

    // Stepping to row 2 reads its answer for the first time and reports it once, while its
    // question still shows.
    fixture.click("SpeedButton2");
    QCOMPARE(fixture.boxes.size(), 1);
    QVERIFY2(fixture.boxes.first().contains("not a long-value page"),
             qPrintable(fixture.boxes.first()));
    QCOMPARE(answer->value(), QString());
    QCOMPARE(question->value(), QStringLiteral("پرسش دوم"));

    // Back and forth, by the buttons and by the filter that finds it again: told once.
    fixture.click("SpeedButton2");
    QCOMPARE(answer->value(), QStringLiteral("پاسخ سوم"));
    fixture.click("SpeedButton1");
    QCOMPARE(question->value(), QStringLiteral("پرسش دوم"));
    filterBy(fixture, "دوم");
    QCOMPARE(fixture.find<controls::Label>("Label9")->text(), QStringLiteral("1"));
    QCOMPARE(fixture.boxes.size(), 1);
}

// The number of boxes each kind of damage gives while the window is made.
void BrowserTest::controlsLaterOnlyOverACleanCollection_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("boxes");
    QTest::newRow("clean") << QString() << 0;
    QTest::newRow("a table missing") << QStringLiteral("table") << 2;
    QTest::newRow("a first answer unreadable") << QStringLiteral("answer") << 1;
    QTest::newRow("a field missing") << QStringLiteral("field") << 1;
}

// Start-up may leave the browsing window's controls until the intro window has appeared, but
// only where that changes nothing the reader sees: every message is told before anything
// shows, and a collection with any message is built whole at once, as before.
void BrowserTest::controlsLaterOnlyOverACleanCollection() {
    // Here the long answer is in row 1, so an unreadable answer is reported as soon as the first
    // record becomes current.
    QFETCH(QString, damage);
    QFETCH(int, boxes);
    const std::u16string longAnswer(1500, u'ث');
    fixtures::CollectionOptions options;
    options.records[u"kolliyat"] = {{u"يکم", u"پرسش يکم", longAnswer, std::nullopt},
                                    {u"دوم", u"پرسش دوم", u"پاسخ دوم", std::nullopt}};
    if (damage == "table") options.withoutTables.insert(u"ejaz");
    if (damage == "field") options.withoutFootnoteField.insert(u"vahy");
    WindowFixture fixture(
        options,
        [&](const std::filesystem::path& file) {
            if (damage == "answer") breakLongValuePageOf(file, longAnswer);
        },
        Tmain::Building::controlsLater);
    Tmain& window = *fixture.window;
    QCOMPARE(fixture.boxes.size(), boxes);
    if (damage == "field")
        QVERIFY2(fixture.boxes.first().endsWith(": Field 'pavaraghi' not found."),
                 qPrintable(fixture.boxes.first()));
    // The window defers its controls only when nothing was reported: it is built, with Edit1
    // present, exactly when there was at least one box.
    QCOMPARE(window.isBuilt(), boxes > 0);
    QCOMPARE(window.findChild<QWidget*>("Edit1") != nullptr, boxes > 0);
    // The collection is opened as the window is made, controls or not.
    if (boxes == 0) QCOMPARE(fixture.statements().size(), 14);

    // Showing the window makes the controls first; the state is the one a whole build gives.
    window.show();
    QVERIFY(window.isBuilt());
    QCOMPARE(fixture.boxes.size(), boxes);
    QCOMPARE(window.activeSource(Tmain::ViewRule::withAdvancedSearch), Source::topic1);
    QCOMPARE(fixture.find<controls::DBText>("DBTextkolliyat")->text(), QStringLiteral("يکم"));
    QCOMPARE(fixture.find<controls::DBMemo>("Memopokolliyat")->value(), QStringLiteral("پرسش يکم"));
    QCOMPARE(fixture.find<controls::DBMemo>("Memopakolliyat")->value(),
             damage == "answer" ? QString() : QString::fromStdU16String(longAnswer));
    QCOMPARE(fixture.find<controls::DBGrid>("DBkolliyat")->model()->rowCount(), 2);
    QVERIFY(fixture.find("Label8")->isHidden());
    QVERIFY(fixture.find("Panel1")->isHidden());
    QCOMPARE(window.accessibleName(), QStringLiteral("Zandrel قرآني kelvora"));
}

// Walks the focus chain from Edit1, keeping named controls of this window that take Tab and have
// no focus proxy. It stops on returning to Edit1, or after 100 names if the chain never closes.
void BrowserTest::tabOrder() {
    WindowFixture fixture;
    Tmain& window = *fixture.window;
    // The chain through every control that takes the focus by Tab, hidden or not.
    QStringList chain;
    QWidget* widget = fixture.find("Edit1");
    do {
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->window() == &window &&
            widget->focusProxy() == nullptr && !widget->objectName().isEmpty())
            chain.append(widget->objectName());
        widget = widget->nextInFocusChain();
    } while (widget != fixture.find("Edit1") && chain.size() < 100);
    // clang-format off
    const QStringList expected = {
        "Edit1",
        "DBkolliyat", "Memopokolliyat", "Memopakolliyat", "Memomankolliyat",
        "Memopomoghadamat", "Memopamoghadamat", "Memomamoghadamat", "DBmoghadamat",
        "Memopovajeb", "Memopavajeb", "Memomavajeb", "DBvajeb",
        "Memopomostahab", "Memopamostahab", "Memomamostahab", "DBmostahab",
        "Memoponamaz", "Memopanamaz", "Memomanamaz", "DBnamaz",
        "Memopomotefar", "Memopamotefar", "Memomamotefar", "DBmotefar",
        "ebarat", "DBzertol", "RadioButton1",  // in Panel1, which takes its place in the order
        "Memopozertol", "Memopazertol", "Memomazertol"};
    // clang-format on
    QCOMPARE(chain, expected);

    // Hidden controls are skipped: topic 1 leads to its grid, the other topics to their
    // question pane.
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_VERIFY(fixture.find("Edit1")->hasFocus());
    // Topic 1's view is showing, and its grid is next after Edit1 in the chain.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), fixture.find("DBkolliyat"));
    // After switching to topic 2, topic 1's controls are hidden and skipped, so Tab lands on topic
    // 2's question pane.
    QTest::mouseClick(fixture.find("Label3"), Qt::LeftButton);
    fixture.find("Edit1")->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), fixture.find("Memopomoghadamat"));
    // A pane passes Tab on instead of typing it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), fixture.find("Memopamoghadamat"));
}

// The window is shown so the hot spots receive real presses.
void BrowserTest::hotSpots() {
    WindowFixture fixture(titledCollection());
    Tmain& window = *fixture.window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mousePress(fixture.find("Shape4"), Qt::RightButton);
    QTest::mousePress(fixture.find("Shape1"), Qt::LeftButton);
    QTest::mousePress(fixture.find("Shape1"), Qt::LeftButton);
    // The right-button press on Shape4 and the two left presses on Shape1 each open the same
    // address, three entries in all.
    QCOMPARE(fixture.addresses, QStringList(3, QStringLiteral("www.morvandel.example")));

    QTest::mouseClick(fixture.find("Label5"), Qt::LeftButton);
    filterBy(fixture, "ک");
    // Shape3 minimises the window on a middle-button press as well.
    QTest::mousePress(fixture.find("Shape3"), Qt::MiddleButton);
    QVERIFY(window.isMinimized());
    window.showNormal();

    // Closing only hides; shown again, everything is as it was.
    QTest::mousePress(fixture.find("Shape2"), Qt::LeftButton);
    QVERIFY(!window.isVisible());
    window.show();
    QCOMPARE(window.activeSource(Tmain::ViewRule::withAdvancedSearch), Source::topic5);
    QCOMPARE(fixture.find("Image2")->pos(), QPoint(658, 243));
    QCOMPARE(fixture.find<QLineEdit>("Edit1")->text(), QStringLiteral("ک"));
    QCOMPARE(fixture.recordSet(Source::topic5).statement(), filterStatement("vahy", "ک"));
    QVERIFY(fixture.boxes.isEmpty());
}

// Pointer moves reach the labels through the event loop, hence the retrying comparisons.
void BrowserTest::hoverColours() {
    WindowFixture fixture;
    Tmain& window = *fixture.window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* label3 = fixture.find<controls::Label>("Label3");
    auto* label6 = fixture.find<controls::Label>("Label6");
    QCOMPARE(label3->fontColor(), kMaroon);

    QTest::mouseMove(window.windowHandle(), label3->geometry().center());
    QTRY_COMPARE(label3->fontColor(), kGreen);
    // Straight on to the next label: the first turns maroon, the second green.
    QTest::mouseMove(window.windowHandle(), label6->geometry().center());
    QTRY_COMPARE(label6->fontColor(), kGreen);
    QCOMPARE(label3->fontColor(), kMaroon);
    // A click does not reset the hover colour while the pointer is still on the label.
    QTest::mouseClick(label6, Qt::LeftButton);
    QCOMPARE(label6->fontColor(), kGreen);
    QTest::mouseMove(window.windowHandle(), QPoint(400, 400));
    QTRY_COMPARE(label6->fontColor(), kMaroon);
    // Other labels have no hover colour.
    QTest::mouseMove(window.windowHandle(), fixture.find("Label2")->geometry().center());
    // Label2 keeps its placed dark green under the pointer.
    QCOMPARE(fixture.find<controls::Label>("Label2")->fontColor(), QColor(0, 64, 0));
}

QTEST_MAIN(BrowserTest)
#include "browser_test.moc"
