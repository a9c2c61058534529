// The widget layer on its own, with plain Qt models: colours, fonts, hot spots, labels, flat
// buttons, the edit box's selection, and the data link with its bound controls and grid.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFocusEvent>
#include <QFontInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "controls/data_link.h"
#include "controls/db_grid.h"
#include "controls/db_memo.h"
#include "controls/db_text.h"
#include "controls/edit.h"
#include "controls/error_box.h"
#include "controls/fonts.h"
#include "controls/hot_spot.h"
#include "controls/label.h"
#include "controls/picture.h"
#include "controls/speed_button.h"
#include "controls/tcolor.h"
#include "tests/support/scoped_handlers.h"

using controls::Label;

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    // The filter is installed at construction and counts every Paint event; returning false lets
    // the widget still paint.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return false;
    }
};

// A single-colour pixmap, so the test can find it in a grab by colour alone.
QPixmap solid(const QSize& size, const QColor& colour) {
    QPixmap pixmap(size);
    pixmap.fill(colour);
    return pixmap;
}

// A model shaped like a record set: the four fields and `rows` records.
std::unique_ptr<QStandardItemModel> recordModel(int rows,
                                                const QStringList& fields = {
                                                    "kholase", "porsesh", "pasokh", "pavaraghi"}) {
    // Each cell holds the field name and the row, e.g. row 2 of pasokh reads "pasokh 2", so a test
    // can tell which row a bound control shows.
    auto model = std::make_unique<QStandardItemModel>(rows, fields.size());
    model->setHorizontalHeaderLabels(fields);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < fields.size(); ++column)
            model->setItem(row, column,
                           new QStandardItem(QStringLiteral("%1 %2").arg(fields[column]).arg(row)));
    return model;
}

// The leftmost and rightmost columns holding a pixel that `matches`, or {-1, -1}.
template <typename Match>
std::pair<int, int> columnsWhere(const QImage& image, Match matches) {
    int first = -1;
    int last = -1;
    // Scans column by column; the break leaves the inner loop at the first matching pixel so a
    // column counts once, first keeps the leftmost match and last the rightmost.
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (matches(image.pixelColor(x, y))) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

}  // namespace

class ControlsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void colourNumbersAreBlueGreenRed_data();
    void colourNumbersAreBlueGreenRed();
    void substituteFontsCarryPersian_data();
    void substituteFontsCarryPersian();
    void hotSpotActsOnEveryPressOfAnyButton_data();
    void hotSpotActsOnEveryPressOfAnyButton();
    void hotSpotChangesNoPixel();
    void labelClicksMovesAndLeaves();
    void labelSameColourDoesNotRepaint();
    void labelSizing_data();
    void labelSizing();
    void flatButtonFrameOnlyUnderPointer();
    void buttonPictureStandsFirstInReadingOrder_data();
    void buttonPictureStandsFirstInReadingOrder();
    void editSelectsAllUnlessEnteredByMouse_data();
    void editSelectsAllUnlessEnteredByMouse();
    void editSelectsAllWhenTabbedInto();
    void linkShowsCurrentRowAndFollowsTheModel();
    void linkReportsAMissingField();
    void gridPickGoesThroughItsOwner();
    void gridKeepsCurrentRowInSight();
    void typingAndRecordKeysReachTheModel();
    void memoFollowsReadingOrder();
    void memoScrollBars();
    void memoWrapsAsTheStockPane_data();
    void memoWrapsAsTheStockPane();
    void memoWrapsAsTheStockPaneAfterAnEdit_data();
    void memoWrapsAsTheStockPaneAfterAnEdit();
    void memoLaysOutAgainForANewFontOrReadingOrder();
};

void ControlsTest::initTestCase() {
    controls::installFontSubstitutes();
}

// Red sits in the low byte, green in the next and blue in the third: 32896 is 0x008080, red 128
// and green 128 with blue 0.
void ControlsTest::colourNumbersAreBlueGreenRed_data() {
    QTest::addColumn<uint>("number");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("maroon 128 is red, not blue") << 128u << QColor(128, 0, 0);
    // 8388608 is 0x800000, so only the third byte is set and the colour is blue 128.
    QTest::newRow("navy 8388608 is blue") << 8388608u << QColor(0, 0, 128);
    QTest::newRow("olive 32896 is red and green") << 32896u << QColor(128, 128, 0);
    QTest::newRow("teal 8421376 is green and blue") << 8421376u << QColor(0, 128, 128);
    QTest::newRow("dark green 16384") << 16384u << QColor(0, 64, 0);
    // 13955283 is 0xD4F0D3: red 0xD3 is 211, green 0xF0 is 240 and blue 0xD4 is 212.
    QTest::newRow("window green 13955283") << 13955283u << QColor(211, 240, 212);
    QTest::newRow("pale green 15530220") << 15530220u << QColor(236, 248, 236);
    // 0x01000080 has a bit in the fourth byte; with it ignored the number reads as 128, the same
    // maroon as the first row.
    QTest::newRow("bits above the 24 are ignored") << 0x01000080u << QColor(128, 0, 0);
}

void ControlsTest::colourNumbersAreBlueGreenRed() {
    QFETCH(uint, number);
    QFETCH(QColor, expected);
    QCOMPARE(controls::tColor(number), expected);
}

void ControlsTest::substituteFontsCarryPersian_data() {
    QTest::addColumn<QString>("family");
    QTest::newRow("Tahoma") << "Tahoma";
    QTest::newRow("MS Sans Serif") << "MS Sans Serif";
}

void ControlsTest::substituteFontsCarryPersian() {
    QFETCH(QString, family);
    // Each pixel size is checked on its own: the family actually picked must be one of the
    // substitutes for the asked family and keep the exact pixel size.
    for (const int pixels : {11, 12, 13, 15}) {
        const QFont font = controls::pixelFont(family, pixels);
        const QFontInfo info(font);
        QVERIFY2(controls::substitutesFor(family).contains(info.family()),
                 qPrintable(info.family()));
        QCOMPARE(info.pixelSize(), pixels);
        // The face that is picked first must itself have the Persian letters (peh, keheh,
        // Arabic yeh, alef with madda), so that captions do not fall apart into fallbacks.
        const QFontMetrics metrics(font);
        for (const char32_t letter : {U'\u067E', U'\u06A9', U'\u064A', U'\u0622', U'\u06CC'})
            QVERIFY2(metrics.inFontUcs4(letter), qPrintable(QString::number(letter, 16)));
    }
}

void ControlsTest::hotSpotActsOnEveryPressOfAnyButton_data() {
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("left") << Qt::LeftButton;
    QTest::newRow("right") << Qt::RightButton;
    QTest::newRow("middle") << Qt::MiddleButton;
}

void ControlsTest::hotSpotActsOnEveryPressOfAnyButton() {
    QFETCH(Qt::MouseButton, button);
    QWidget window;
    auto* spot = new controls::HotSpot(&window);
    spot->setGeometry(10, 10, 17, 17);
    QCOMPARE(spot->cursor().shape(), Qt::PointingHandCursor);
    QSignalSpy pressed(spot, &controls::HotSpot::pressed);
    // At the press, without waiting for the release.
    QTest::mousePress(spot, button, {}, QPoint(5, 5));
    // The signal carries the button that was pressed, so right and middle presses reach the owner
    // as well as left ones.
    QCOMPARE(pressed.size(), 1);
    QCOMPARE(pressed.at(0).at(0).value<Qt::MouseButton>(), button);
    QTest::mouseRelease(spot, button, {}, QPoint(5, 5));
    // The second press of a double click acts again.
    QTest::mouseDClick(spot, button, {}, QPoint(5, 5));
    // The exact count a double click yields is left open; what is fixed is that one more plain
    // press afterwards adds exactly one.
    QVERIFY2(pressed.size() >= 2, qPrintable(QString::number(pressed.size())));
    const qsizetype afterDoubleClick = pressed.size();
    QTest::mousePress(spot, button, {}, QPoint(5, 5));
    QCOMPARE(pressed.size(), afterDoubleClick + 1);
}

void ControlsTest::hotSpotChangesNoPixel() {
    QWidget window;
    window.resize(60, 60);
    auto* picture = new controls::Picture(&window);
    picture->setGeometry(0, 0, 60, 60);
    // A pattern that changes along both x and y, so any pixel the hot spot drew would make the two
    // grabs differ.
    QImage stripes(60, 60, QImage::Format_RGB32);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) stripes.setPixelColor(x, y, QColor((x * 37) % 256, y * 4, 90));
    picture->setPixmap(QPixmap::fromImage(stripes));
    auto* spot = new controls::HotSpot(&window);
    spot->setGeometry(5, 5, 40, 40);

    // Grabbing with the spot hidden and then shown: identical images mean the spot draws nothing
    // over the picture beneath it.
    spot->hide();
    const QImage without = window.grab().toImage();
    spot->show();
    const QImage with = window.grab().toImage();
    QCOMPARE(with, without);
}

void ControlsTest::labelClicksMovesAndLeaves() {
    QWidget window;
    auto* label = new Label(&window);
    label->place(QRect(10, 10, 80, 18));
    label->setText(QStringLiteral("موضوع"));
    QSignalSpy clicked(label, &Label::clicked);
    QSignalSpy moved(label, &Label::pointerMoved);
    QSignalSpy left(label, &Label::pointerLeft);

    // A press and release at the same point inside the label make one click.
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(clicked.size(), 1);
    // Released away from the label: no click. Other buttons: no click.
    QTest::mousePress(label, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(200, 5));
    QTest::mouseClick(label, Qt::RightButton, {}, QPoint(5, 5));
    QCOMPARE(clicked.size(), 1);

    // A synthetic move with no button down; pointerMoved must carry the local position, here
    // (7,7), not the global one.
    QMouseEvent move(QEvent::MouseMove, QPointF(7, 7), label->mapToGlobal(QPointF(7, 7)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(label, &move);
    QCOMPARE(moved.size(), 1);
    QCOMPARE(moved.at(0).at(0).toPoint(), QPoint(7, 7));
    // A Leave event sent directly is enough to raise pointerLeft once.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(label, &leave);
    QCOMPARE(left.size(), 1);
}

void ControlsTest::labelSameColourDoesNotRepaint() {
    QWidget window;
    auto* label = new Label(&window);
    label->place(QRect(0, 0, 80, 18));
    label->setText(QStringLiteral("اعجاز"));
    label->setFontColor(QColor(128, 0, 0));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The counter is installed only after the window is exposed, so the first painting of the
    // window is not counted.
    PaintCounter paints(label);
    // The same colour again must not schedule a repaint; processEvents flushes anything queued
    // before the count is read.
    label->setFontColor(QColor(128, 0, 0));
    QCoreApplication::processEvents();
    QCOMPARE(paints.count, 0);
    label->setFontColor(QColor(0, 128, 0));
    // QTRY_VERIFY because the repaint after a real colour change arrives later through the event
    // loop.
    QTRY_VERIFY(paints.count > 0);
    QCOMPARE(label->fontColor(), QColor(0, 128, 0));
}

void ControlsTest::labelSizing_data() {
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::addColumn<Label::AutoSize>("autoSize");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expectedWidth");  // -1: as wide as the text; -2: a blank's width
    const QString longText = QStringLiteral("تعداد رکورد هاي يافت شده در اين موضوع");
    QTest::newRow("fit: a count grows to the left")
        << Qt::RightToLeft << Label::AutoSize::fit << "12345" << -1;
    QTest::newRow("fit: empty measures as one blank")
        << Qt::RightToLeft << Label::AutoSize::fit << "" << -2;
    QTest::newRow("fit, left-to-right: grows to the right")
        << Qt::LeftToRight << Label::AutoSize::fit << "12345" << -1;
    QTest::newRow("grow: a short caption keeps its box")
        << Qt::RightToLeft << Label::AutoSize::grow << "وحي" << 60;
    QTest::newRow("grow: a long caption widens to the left")
        << Qt::RightToLeft << Label::AutoSize::grow << longText << -1;
    QTest::newRow("off: a long title is cut, the box stays")
        << Qt::RightToLeft << Label::AutoSize::off << longText << 60;
}

void ControlsTest::labelSizing() {
    QFETCH(Qt::LayoutDirection, direction);
    QFETCH(Label::AutoSize, autoSize);
    QFETCH(QString, text);
    QFETCH(int, expectedWidth);
    QWidget window;
    window.setLayoutDirection(direction);
    window.setFont(controls::pixelFont("Tahoma", 12));
    auto* label = new Label(&window);
    label->setAutoSize(autoSize);
    const QRect box(300, 403, 60, 14);
    // The label gets a one-character caption before the tested one, so the final width follows a
    // change of caption and not only the placed box.
    label->place(box);
    label->setText(QStringLiteral("7"));
    label->setText(text);

    const QFontMetrics metrics = label->fontMetrics();
    // The markers are resolved with the label's own metrics: -1 becomes the advance of the text,
    // -2 the advance of one blank.
    if (expectedWidth == -1) expectedWidth = metrics.horizontalAdvance(text);
    if (expectedWidth == -2) expectedWidth = metrics.horizontalAdvance(QLatin1Char(' '));
    QCOMPARE(label->width(), expectedWidth);
    QCOMPARE(label->y(), box.y());
    // Right-to-left keeps the box's right edge (300 + 60 - 1 = 359) fixed so the label grows
    // leftward; left-to-right keeps its x at 300.
    if (direction == Qt::RightToLeft)
        QCOMPARE(label->geometry().right(), box.right());
    else
        QCOMPARE(label->x(), box.x());
    // Height may grow to fit the font but never falls below the placed 14 pixels.
    QVERIFY(label->height() >= box.height());
}

void ControlsTest::flatButtonFrameOnlyUnderPointer() {
    QWidget window;
    window.resize(200, 80);
    QPalette colours = window.palette();
    colours.setColor(QPalette::Window, QColor(211, 240, 212));
    window.setPalette(colours);
    window.setAutoFillBackground(true);
    auto* flat = new controls::SpeedButton(&window);
    flat->setGeometry(10, 10, 97, 28);
    flat->setText(QStringLiteral("سوال بعدي"));
    auto* raised = new controls::SpeedButton(&window);
    raised->setFlat(false);
    raised->setGeometry(120, 10, 57, 22);
    raised->setText(QStringLiteral("لغو"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The pointer goes first to an empty corner, (190,70), outside both buttons, so the flat one
    // starts without the pointer over it.
    QTest::mouseMove(window.windowHandle(), QPoint(190, 70));
    QTRY_VERIFY(!flat->underMouse());
    const QColor background(211, 240, 212);
    // Samples the window's grab at a button's top-left pixel, where a flat button not under the
    // pointer shows the window's own background.
    const auto corner = [&](QWidget* button) {
        return window.grab().toImage().pixelColor(button->geometry().topLeft());
    };
    QCOMPARE(corner(flat), background);
    QVERIFY(corner(raised) != background);  // a raised button always shows its face

    // Over the flat button's centre its frame must appear, so its corner pixel no longer matches
    // the background.
    QTest::mouseMove(window.windowHandle(), flat->geometry().center());
    QTRY_VERIFY(flat->underMouse());
    QVERIFY(corner(flat) != background);

    // Moving away again must take the frame back off, so the flat look depends only on the pointer
    // being over it.
    QTest::mouseMove(window.windowHandle(), QPoint(190, 70));
    QTRY_VERIFY(!flat->underMouse());
    QCOMPARE(corner(flat), background);
}

void ControlsTest::buttonPictureStandsFirstInReadingOrder_data() {
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::newRow("right-to-left: picture right of the caption") << Qt::RightToLeft;
    QTest::newRow("left-to-right: picture left of the caption") << Qt::LeftToRight;
}

void ControlsTest::buttonPictureStandsFirstInReadingOrder() {
    QFETCH(Qt::LayoutDirection, direction);
    QWidget window;
    window.setLayoutDirection(direction);
    auto* button = new controls::SpeedButton(&window);
    button->setGeometry(0, 0, 97, 28);
    button->setFont(controls::pixelFont("Tahoma", 12));
    button->setFontColor(QColor(0, 0, 255));
    button->setText(QStringLiteral("سوال بعدي"));
    // Red picture and blue caption colour, so each can be found in the grab by its own colour
    // test.
    button->setPicture(solid(QSize(16, 16), QColor(255, 0, 0)));

    const QImage image = button->grab().toImage();
    // The thresholds are loose enough to take antialiased pixels of either; the picture must still
    // span exactly 16 columns, its own width.
    const auto [pictureLeft, pictureRight] = columnsWhere(
        image, [](const QColor& c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; });
    const auto [captionLeft, captionRight] = columnsWhere(
        image, [](const QColor& c) { return c.blue() > 150 && c.red() < 120 && c.green() < 120; });
    QVERIFY(pictureLeft >= 0 && captionLeft >= 0);
    QCOMPARE(pictureRight - pictureLeft + 1, 16);
    if (direction == Qt::RightToLeft)
        QVERIFY2(captionRight < pictureLeft,
                 qPrintable(QString("%1 %2").arg(captionRight).arg(pictureLeft)));
    else
        QVERIFY2(pictureRight < captionLeft,
                 qPrintable(QString("%1 %2").arg(pictureRight).arg(captionLeft)));
    // Picture and caption are centred together.
    const int leftMargin = std::min(pictureLeft, captionLeft);
    const int rightMargin = image.width() - 1 - std::max(pictureRight, captionRight);
    QVERIFY2(std::abs(leftMargin - rightMargin) <= 3,
             qPrintable(QString("%1 %2").arg(leftMargin).arg(rightMargin)));
}

void ControlsTest::editSelectsAllUnlessEnteredByMouse_data() {
    QTest::addColumn<Qt::FocusReason>("reason");
    QTest::addColumn<bool>("selects");
    QTest::newRow("tab") << Qt::TabFocusReason << true;
    QTest::newRow("shift+tab") << Qt::BacktabFocusReason << true;
    QTest::newRow("shortcut") << Qt::ShortcutFocusReason << true;
    QTest::newRow("given the focus by the program") << Qt::OtherFocusReason << true;
    QTest::newRow("mouse click keeps the caret where clicked") << Qt::MouseFocusReason << false;
    QTest::newRow("window activated again keeps the selection")
        << Qt::ActiveWindowFocusReason << false;
}

void ControlsTest::editSelectsAllUnlessEnteredByMouse() {
    QFETCH(Qt::FocusReason, reason);
    QFETCH(bool, selects);
    QWidget window;
    auto* edit = new controls::Edit(&window);
    edit->setText(QStringLiteral("جستجو...."));
    edit->deselect();
    // The focus event is sent directly with each reason, so only the reason decides whether the
    // whole text gets selected.
    QFocusEvent focusIn(QEvent::FocusIn, reason);
    QApplication::sendEvent(edit, &focusIn);
    QCOMPARE(edit->selectedText(), selects ? edit->text() : QString());
}

void ControlsTest::editSelectsAllWhenTabbedInto() {
    QWidget window;
    auto* before = new QLineEdit(&window);
    before->setGeometry(0, 0, 100, 20);
    auto* edit = new controls::Edit(&window);
    edit->setGeometry(0, 30, 100, 20);
    edit->setText(QStringLiteral("جستجو"));
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    before->setFocus();
    // Tab from a plain line edit gives the edit its focus with the tab reason, so all its text
    // must be selected.
    QTest::keyClick(before, Qt::Key_Tab);
    QTRY_VERIFY(edit->hasFocus());
    QCOMPARE(edit->selectedText(), edit->text());

    // Focus goes back to the line edit and the selection is cleared, so the click below is a fresh
    // entry by mouse that must select nothing.
    before->setFocus();
    edit->deselect();
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(5, 10));
    QVERIFY(edit->hasFocus());
    QVERIFY(!edit->hasSelectedText());
}

void ControlsTest::linkShowsCurrentRowAndFollowsTheModel() {
    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    // The model's first field is upper case while the mapping uses lower case, so the match has to
    // ignore case; the title then shows "KHOLASE 1".
    auto model = recordModel(3, {"KHOLASE", "porsesh", "pasokh", "pavaraghi"});
    model->setItem(2, 2, new QStandardItem(QStringLiteral("سطر يکم\r\nسطر دوم")));
    auto* title = new controls::DBText(&window);
    auto* answer = new controls::DBMemo(&window);
    auto* plain = new QLineEdit(&window);
    auto* grid = new controls::DBGrid(&window);
    grid->columnModel()->setTitle(QStringLiteral("عنوان پرسش ها"));
    // The link has no parent and lives on the stack; the bound controls belong to the window.
    controls::DataLink link(nullptr);
    link.setModel(model.get());
    link.addMapping(title, "kholase");  // field names ignore case
    link.addMapping(answer, "pasokh");
    link.addMapping(plain, "porsesh");
    link.addGrid(grid, "kholase");

    link.setCurrentRow(1);
    QCOMPARE(title->text(), QStringLiteral("KHOLASE 1"));
    QCOMPARE(answer->value(), QStringLiteral("pasokh 1"));
    QCOMPARE(plain->text(), QStringLiteral("porsesh 1"));
    QCOMPARE(grid->model()->rowCount(), 3);
    QCOMPARE(grid->currentRow(), 1);
    QCOMPARE(grid->selectionModel()->currentIndex().row(), 1);
    // The grid shows the link's current row both as its current index and as a selected row.
    QVERIFY(grid->selectionModel()->isRowSelected(1, {}));

    link.setCurrentRow(2);  // stored line breaks are CR LF
    QCOMPARE(answer->document()->blockCount(), 2);
    QCOMPARE(answer->document()->findBlockByNumber(1).text(), QStringLiteral("سطر دوم"));

    // Replacing an item in the current row updates the title with no call to the link, so the link
    // follows the model's changes by itself.
    model->setItem(2, 0, new QStandardItem(QStringLiteral("عنوان تازه")));
    QCOMPARE(title->text(), QStringLiteral("عنوان تازه"));

    // The rows go away (a record set closing): everything blank, the grid keeps its title.
    model->removeRows(0, 3);
    // Removing every row leaves no current row, -1, and the bound controls are emptied.
    QCOMPARE(link.currentRow(), -1);
    QCOMPARE(title->text(), QString());
    QCOMPARE(answer->value(), QString());
    QCOMPARE(grid->model()->rowCount(), 0);
    QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(),
             QStringLiteral("عنوان پرسش ها"));

    link.setCurrentRow(7);  // a row the model does not have
    // A row the model does not have leaves the current row at -1 instead of being taken as given.
    QCOMPARE(link.currentRow(), -1);
}

void ControlsTest::linkReportsAMissingField() {
    QStringList boxes;
    // Error boxes go to this handler instead of being shown; each text is collected for the
    // comparison below.
    const ScopedErrorBox errorBoxes(
        [&](const QString&, const QString& text) { boxes.append(text); });
    QWidget window;
    auto* question = new controls::DBMemo(&window);
    question->setObjectName("Memopokolliyat");
    auto model = recordModel(2, {"kholase", "pasokh", "pavaraghi"});
    controls::DataLink link(nullptr);
    link.setModel(model.get());
    link.setCurrentRow(0);
    // The report names the control by its object name and the missing field; the control stays
    // blank.
    link.addMapping(question, "porsesh");
    QCOMPARE(boxes, QStringList{"Memopokolliyat: Field 'porsesh' not found."});
    QCOMPARE(question->value(), QString());

    // A model without fields (a closed record set) has nothing to miss yet.
    QStandardItemModel closed;
    controls::DataLink closedLink(nullptr);
    closedLink.setModel(&closed);
    closedLink.addMapping(question, "porsesh");
    // Still one report, so the mapping made on a model without columns reported nothing.
    QCOMPARE(boxes.size(), 1);
}

void ControlsTest::gridPickGoesThroughItsOwner() {
    QWidget window;
    window.resize(300, 300);
    window.setLayoutDirection(Qt::RightToLeft);
    auto model = recordModel(5);
    auto* title = new controls::DBText(&window);
    auto* grid = new controls::DBGrid(&window);
    grid->setGeometry(10, 10, 169, 211);
    controls::DataLink link(nullptr);
    link.setModel(model.get());
    link.addMapping(title, "kholase");
    link.addGrid(grid, "kholase");
    // The spy is set up before the first move so it would catch a pick caused by setCurrentRow.
    QSignalSpy picked(&link, &controls::DataLink::rowPicked);
    link.setCurrentRow(0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(picked.isEmpty());  // moves from outside are not picks

    // The owner of the rows answers a pick by moving there.
    connect(&link, &controls::DataLink::rowPicked, &link, &controls::DataLink::setCurrentRow);
    const QRect cell = grid->visualRect(grid->model()->index(2, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    // The click is reported as a pick of row 2; only the slot connected above moves the link,
    // which is why the title and the grid follow.
    QCOMPARE(picked.size(), 1);
    QCOMPARE(picked.at(0).at(0).toInt(), 2);
    QCOMPARE(title->text(), QStringLiteral("kholase 2"));
    QCOMPARE(grid->currentRow(), 2);

    grid->setFocus();
    // The down arrow is another pick, to row 3, answered the same way through the owner.
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(picked.size(), 2);
    QCOMPARE(title->text(), QStringLiteral("kholase 3"));
}

void ControlsTest::gridKeepsCurrentRowInSight() {
    QWidget window;
    window.resize(300, 300);
    auto model = recordModel(100);
    auto* grid = new controls::DBGrid(&window);
    grid->setGeometry(10, 10, 169, 211);
    controls::DataLink link(nullptr);
    link.setModel(model.get());
    link.addGrid(grid, "kholase");
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The far end first, then the middle, then the top, so scrolling both down and up is checked;
    // the whole cell must lie inside the viewport.
    for (const int row : {99, 40, 0}) {
        link.setCurrentRow(row);
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        QVERIFY2(grid->viewport()->rect().contains(cell), qPrintable(QString::number(row)));
    }
}

void ControlsTest::typingAndRecordKeysReachTheModel() {
    // Counts the reverts that Escape asks for.
    class RevertCounting : public QStandardItemModel {
    public:
        using QStandardItemModel::QStandardItemModel;
        // Only counts the call; the model's data stays as it was.
        void revert() override { ++reverts; }
        int reverts = 0;
    };
    RevertCounting model(3, 4);
    model.setHorizontalHeaderLabels({"kholase", "porsesh", "pasokh", "pavaraghi"});
    QWidget window;
    auto* grid = new controls::DBGrid(&window);
    auto* memo = new controls::DBMemo(&window);
    auto* after = new QLineEdit(&window);
    controls::DataLink link(nullptr);
    link.setModel(&model);
    link.addGrid(grid, "kholase");
    link.addMapping(memo, "pasokh");
    link.setCurrentRow(2);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // A cell edit and a pane's typing land in the model, keystroke by keystroke; the pane
    // keeps its caret while the model echoes the text back.
    QVERIFY(grid->model()->setData(grid->model()->index(2, 0), QStringLiteral("ويرايش")));
    QCOMPARE(model.item(2, 0)->text(), QStringLiteral("ويرايش"));
    memo->setFocus();
    // "ab", then Left puts the caret between the letters and Return breaks the line there, so the
    // model stores "a\r\nb" with a CR LF break.
    QTest::keyClicks(memo, "ab");
    QTest::keyClick(memo, Qt::Key_Left);
    QTest::keyClick(memo, Qt::Key_Return);
    QCOMPARE(model.item(2, 2)->text(), QStringLiteral("a\r\nb"));
    QCOMPARE(memo->textCursor().position(), 2);

    QSignalSpy inserts(&link, &controls::DataLink::insertRequested);
    QSignalSpy deletes(&link, &controls::DataLink::deleteRequested);
    // Escape in the memo and Escape in the grid each ask the model for one revert, two in all.
    QTest::keyClick(memo, Qt::Key_Escape);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Escape);
    QCOMPARE(model.reverts, 2);
    QTest::keyClick(grid, Qt::Key_Insert);
    // Down on the last row asks for a new record just as Insert does, making two insert requests.
    QTest::keyClick(grid, Qt::Key_Down);  // on the last row
    QCOMPARE(inserts.count(), 2);

    bool confirmed = false;
    QStringList questions;
    // The confirm box is replaced by a handler that records caption and text and answers with
    // confirmed; the first Ctrl+Delete is refused, the second accepted, so one delete request in
    // all.
    const ScopedConfirmBox confirmations([&](const QString& caption, const QString& text) {
        questions << caption + ": " + text;
        return confirmed;
    });
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    confirmed = true;
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(questions, QStringList({"Confirm: Delete record?", "Confirm: Delete record?"}));
    QCOMPARE(deletes.count(), 1);

    // Tab leaves the grid without moving its current row.
    QSignalSpy picked(&link, &controls::DataLink::rowPicked);
    link.setCurrentRow(0);
    grid->setFocus();
    // Tab moves focus to the next widget in the window and must raise no pick.
    QTest::keyClick(grid, Qt::Key_Tab);
    QCOMPARE(picked.count(), 0);
    QVERIFY(!grid->hasFocus());
    Q_UNUSED(after);
}

void ControlsTest::memoFollowsReadingOrder() {
    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    window.resize(400, 200);
    auto* memo = new controls::DBMemo(&window);
    memo->setGeometry(0, 0, 300, 100);
    // A paragraph starting with Latin letters still starts at the right edge.
    memo->setValue(QStringLiteral("Latin first, then پاسخ"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The first line's natural rectangle starts beyond the middle of the viewport, so the
    // paragraph sits at the right although it starts with Latin letters.
    const QRectF line = memo->document()->firstBlock().layout()->lineAt(0).naturalTextRect();
    QVERIFY2(line.left() > memo->viewport()->width() / 2, qPrintable(QString::number(line.left())));
    QCOMPARE(memo->document()->firstBlock().textDirection(), Qt::RightToLeft);
}

void ControlsTest::memoScrollBars() {
    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    window.resize(600, 300);
    QString longText;
    for (int line = 0; line < 40; ++line)
        longText += QStringLiteral("سطر شماره %1 از پاسخ\n").arg(line);
    auto* answer = new controls::DBMemo(&window);
    answer->setGeometry(32, 10, 521, 120);
    answer->setValue(longText);
    auto* question = new controls::DBMemo(&window);
    // The question pane has its vertical bar turned off, so even the same overflowing text must
    // not show one.
    question->setVerticalScrollBarShown(false);
    question->setGeometry(32, 150, 513, 97);
    question->setValue(longText);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QVERIFY(answer->verticalScrollBar()->isVisible());
    // The bar's x inside the pane; in right-to-left it must sit in the left half.
    const int barLeft = answer->verticalScrollBar()->mapTo(answer, QPoint(0, 0)).x();
    QVERIFY2(barLeft < answer->width() / 2, qPrintable(QString::number(barLeft)));
    // Neither pane shows a horizontal bar, since long lines wrap instead.
    QVERIFY(!answer->horizontalScrollBar()->isVisible());
    QVERIFY(!question->verticalScrollBar()->isVisible());
    QVERIFY(!question->horizontalScrollBar()->isVisible());
}

// Where each line of a pane's text starts, once every paragraph is laid out.
QList<int> lineStarts(QPlainTextEdit* pane) {
    QList<int> starts;
    QTextDocument* document = pane->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // Asking for the bounding rectangle makes the document layout lay the block out first, so
        // its line count is filled in before it is read.
        document->documentLayout()->blockBoundingRect(block);
        for (int line = 0; line < block.layout()->lineCount(); ++line)
            starts << block.position() + block.layout()->lineAt(line).textStart();
    }
    return starts;
}

// Gives `pane` the answer pane's font, wrapping and scroll bar, and the reading order of
// `memo` (the stock pane does not follow it by itself).
void styleAsAnswerPane(QPlainTextEdit* pane, const controls::DBMemo* memo) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    pane->setFont(font);
    pane->setFrameShape(QFrame::NoFrame);
    pane->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Copying the memo's default text option carries its text direction and wrapping to the stock
    // pane.
    pane->document()->setDefaultTextOption(memo->document()->defaultTextOption());
}

// A right-to-left window with the answer pane on top and, below it, `stockPanes` of Qt's own
// plain-text panes styled as it and of its size. Shown; the caller waits for it to be exposed.
struct PanesOneAboveTheOther {
    QWidget window;
    controls::DBMemo* memo = nullptr;
    QList<QPlainTextEdit*> stock;

    explicit PanesOneAboveTheOther(int stockPanes) {
        window.setLayoutDirection(Qt::RightToLeft);
        // Each pane gets a slot 230 pixels high for its 201-pixel height, plus 10 to spare at the
        // bottom.
        window.resize(600, 230 * (stockPanes + 1) + 10);
        memo = new controls::DBMemo(&window);
        memo->setGeometry(32, 0, 521, 201);
        // The memo is styled by the same function, so any difference in line breaks comes from its
        // layout, not from its style.
        styleAsAnswerPane(memo, memo);
        for (int i = 1; i <= stockPanes; ++i) {
            auto* pane = new QPlainTextEdit(&window);
            styleAsAnswerPane(pane, memo);
            pane->setGeometry(32, 230 * i, 521, 201);
            stock << pane;
        }
        window.show();
    }
};

void ControlsTest::memoWrapsAsTheStockPane_data() {
    QTest::addColumn<QString>("text");
    const QString words = QStringLiteral(
        "دانسته‌هایی از پیامبران و کتاب‌های آسمانی، ");
    const QString base64 = QStringLiteral("QmFzZTY0IGlzIGEgZ3JvdXAgb2Yg+/c2ltaWxhcg").repeated(80);
    // Thirty-six characters repeated 90 times make a run of 3240 characters with no break
    // opportunity.
    const QString unbroken = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789").repeated(90);
    // Thirty repeats, a line break, then seven more make two paragraphs of different length.
    QTest::newRow("Persian paragraphs") << (words.repeated(30) + "\n" + words.repeated(7));
    QTest::newRow("a run without a break, alone") << unbroken;
    QTest::newRow("runs between words") << (words.repeated(3) + unbroken + " " + words + base64 +
                                            "\n" + words + unbroken.left(300));
    QTest::newRow("a run that ends in a short line") << (unbroken.left(1000) + " " + words);
}

// A pane breaks its lines where Qt's own plain-text pane does, long runs of text without a
// break opportunity included (which it lays out in linear time, where Qt's own takes the
// square of their length).
void ControlsTest::memoWrapsAsTheStockPane() {
    QFETCH(QString, text);
    PanesOneAboveTheOther panes(1);
    QVERIFY(QTest::qWaitForWindowExposed(&panes.window));
    controls::DBMemo* memo = panes.memo;
    QPlainTextEdit* stock = panes.stock[0];
    memo->setValue(text);
    stock->setPlainText(text);
    const QList<int> expected = lineStarts(stock);
    // More than five lines, so the text really wraps and the comparison below means something.
    QVERIFY(expected.size() > 5);
    QCOMPARE(lineStarts(memo), expected);

    // Typed into, in a run and between words: the same again.
    for (int position : {int(text.size()) / 2, 10}) {
        for (QPlainTextEdit* pane : {static_cast<QPlainTextEdit*>(memo), stock}) {
            QTextCursor cursor(pane->document());
            cursor.setPosition(position);
            pane->setTextCursor(cursor);
            // The same four keystrokes are typed at the same position into both panes, halfway
            // into the text and then near its start.
            QTest::keyClicks(pane, QStringLiteral("xyz "));
        }
        QCOMPARE(lineStarts(memo), lineStarts(stock));
    }
}

void ControlsTest::memoWrapsAsTheStockPaneAfterAnEdit_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("removed");  // characters selected from `position` and replaced
    QTest::addColumn<QString>("typed");
    // Persian letters with no break opportunity between them, joined, about 7 pixels each.
    const QString run = QStringLiteral("پاسخدانستهکتابهایآسمانی").repeated(110);
    const QString words = QStringLiteral(
        "دانسته‌هایی از پیامبران و کتاب‌های آسمانی، ");
    // Run length used for the positions below: at the start, the middle, the end, a third in, or
    // counted back from the end.
    const int end = int(run.size());
    QTest::newRow("typed at the start of a long run") << run << 0 << 0 << QStringLiteral("xyz");
    QTest::newRow("typed in its middle") << run << end / 2 << 0 << QStringLiteral("ب");
    QTest::newRow("typed at its end") << run << end << 0 << QStringLiteral("abc");
    QTest::newRow("deleted at its start") << run << 0 << 5 << QString();
    QTest::newRow("deleted in its middle") << run << end / 2 << 40 << QString();
    QTest::newRow("deleted at its end") << run << end - 30 << 30 << QString();
    // A run of 300 between words, cut to 60 letters, which fit on the line they start on; and
    // a run of 60 grown to 360.
    const QString between = words.repeated(6) + run.left(300) + " " + words.repeated(6);
    // Ten letters into the 300-letter run, just past the six repeats of words before it.
    const int inRun = int(words.size()) * 6 + 10;
    // Removing 240 of the run's 300 letters leaves the 60 that fit on their line.
    QTest::newRow("a long run cut short enough to fit") << between << inRun << 240 << QString();
    QTest::newRow("a run that fits grown long")
        << (words.repeated(6) + run.left(60) + " " + words.repeated(6)) << inRun << 0
        << run.left(300);
    QTest::newRow("a space splits a long run") << run << end / 3 << 0 << QStringLiteral(" ");
    QTest::newRow("a space that parted two runs deleted")
        << (run.left(400) + " " + run.left(400)) << 400 << 1 << QString();
    QTest::newRow("a line break splits a long run") << run << end / 2 << 0 << QStringLiteral("\n");
    QTest::newRow("paragraphs pasted over a stretch of a long run")
        << run << 100 << 900 << (words + "\n" + run.left(700) + "\n" + words);
}

// An edit in a long run of text without a break opportunity (or one that makes such a run,
// or takes it away) leaves the pane's lines broken where Qt's own pane breaks them, both the
// pane that took the same edit and one given the edited text afresh; the caret stands where
// it stands in Qt's own pane.
void ControlsTest::memoWrapsAsTheStockPaneAfterAnEdit() {
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(int, removed);
    QFETCH(QString, typed);
    PanesOneAboveTheOther panes(2);
    QVERIFY(QTest::qWaitForWindowExposed(&panes.window));
    controls::DBMemo* memo = panes.memo;
    QPlainTextEdit* stock = panes.stock[0];
    QPlainTextEdit* fresh = panes.stock[1];
    // The memo held another text of as many paragraphs before, as when the record changes.
    memo->setValue(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).left(500));
    memo->setValue(text);
    stock->setPlainText(text);
    QCOMPARE(lineStarts(memo), lineStarts(stock));

    for (QPlainTextEdit* pane : {static_cast<QPlainTextEdit*>(memo), stock}) {
        pane->setFocus();
        QTextCursor cursor(pane->document());
        cursor.setPosition(position);
        // The anchor stands at position and the caret at position plus removed, so the selection
        // covers the removed characters, or nothing when removed is 0.
        cursor.setPosition(position + removed, QTextCursor::KeepAnchor);
        pane->setTextCursor(cursor);
        // Empty typed text deletes the selection; text with a line break goes in at once, as a
        // paste; anything else is typed one key event per letter, so each letter replaces the
        // selection or follows the caret.
        if (typed.isEmpty())
            QTest::keyClick(pane, Qt::Key_Delete);
        else if (typed.contains(QLatin1Char('\n')))
            pane->insertPlainText(typed);  // pasted
        else
            for (const QChar letter : typed)
                QTest::sendKeyEvent(QTest::Click, pane, Qt::Key_unknown, QString(letter),
                                    Qt::NoModifier);
    }
    // The expected text is built independently from the row's data and must match what the memo
    // holds.
    const QString edited = text.left(position) + typed + text.mid(position + removed);
    QCOMPARE(memo->toPlainText(), edited);
    // The third pane gets the edited text from scratch, so its lines are the reference for both
    // panes that took the edit.
    fresh->setPlainText(edited);
    const QList<int> expected = lineStarts(fresh);
    QVERIFY(expected.size() > 5);
    QCOMPARE(lineStarts(stock), expected);
    QCOMPARE(lineStarts(memo), expected);
    // The caret ends right after what was typed: typing "abc" at the end of the run leaves it at
    // end + 3, a deletion leaves it at position.
    QCOMPARE(memo->textCursor().position(), position + int(typed.size()));
    QCOMPARE(memo->cursorRect(), stock->cursorRect());
    // The caret moves over the lines as in Qt's own pane, selecting on the way.
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Down, Qt::ShiftModifier},
                                         {Qt::Key_Down, Qt::ShiftModifier},
                                         {Qt::Key_End, Qt::NoModifier},
                                         {Qt::Key_Up, Qt::NoModifier},
                                         {Qt::Key_Home, Qt::ShiftModifier}}) {
        // Each key goes to both panes in turn, and after each one caret, anchor and caret
        // rectangle must match.
        QTest::keyClick(memo, key, modifiers);
        QTest::keyClick(stock, key, modifiers);
        QCOMPARE(memo->textCursor().position(), stock->textCursor().position());
        QCOMPARE(memo->textCursor().anchor(), stock->textCursor().anchor());
        QCOMPARE(memo->cursorRect(), stock->cursorRect());
    }
}

// Where each line of a pane's first paragraph starts on the screen, left edge of its text.
QList<qreal> lineLefts(QPlainTextEdit* pane) {
    QList<qreal> lefts;
    const QTextLayout* layout = pane->document()->firstBlock().layout();
    // The left edge of each line's natural rectangle; in right-to-left lines shorter than the pane
    // start further right.
    for (int line = 0; line < layout->lineCount(); ++line)
        lefts << layout->lineAt(line).naturalTextRect().left();
    return lefts;
}

// A pane keeps what it worked out for a paragraph between layouts; a new font or reading order
// is laid out from scratch, as Qt's own pane does it: lines, their places and the caret's.
void ControlsTest::memoLaysOutAgainForANewFontOrReadingOrder() {
    PanesOneAboveTheOther panes(1);
    QVERIFY(QTest::qWaitForWindowExposed(&panes.window));
    controls::DBMemo* memo = panes.memo;
    QPlainTextEdit* stock = panes.stock[0];
    const QString text = QStringLiteral("Latin words first, then پاسخ و پرسش 123 ").repeated(12) +
                         QStringLiteral("پاسخدانستهکتابهایآسمانی").repeated(30) +
                         QStringLiteral(" end ABC.");
    memo->setValue(text);
    stock->setPlainText(text);
    // Both carets are put at position 30 before comparing, so the caret rectangles are compared at
    // the same place in both panes.
    const auto expectSame = [&] {
        for (QPlainTextEdit* pane : {static_cast<QPlainTextEdit*>(memo), stock}) {
            QTextCursor cursor(pane->document());
            cursor.setPosition(30);
            pane->setTextCursor(cursor);
        }
        QCOMPARE(lineStarts(memo), lineStarts(stock));
        QCOMPARE(lineLefts(memo), lineLefts(stock));
        QCOMPARE(memo->cursorRect(), stock->cursorRect());
    };
    expectSame();
    // A failed comparison inside the lambda only leaves the lambda, so the test stops here to
    // avoid piling up later failures.
    if (QTest::currentTestFailed()) return;
    const QList<int> smallerStarts = lineStarts(memo);
    QFont larger = memo->font();
    // A 17-pixel font against the 13 set before, so lines hold fewer letters and break elsewhere.
    larger.setPixelSize(17);
    memo->setFont(larger);
    stock->setFont(larger);
    expectSame();
    if (QTest::currentTestFailed()) return;
    // Line starts must have changed, so the comparison above really checked a new layout and not
    // the old one.
    QVERIFY(lineStarts(memo) != smallerStarts);
    const QList<qreal> rightToLeftLefts = lineLefts(memo);
    const QRect rightToLeftCaret = memo->cursorRect();
    // The window's direction changes; the memo follows it by itself, while the stock pane gets the
    // memo's text option copied to it.
    panes.window.setLayoutDirection(Qt::LeftToRight);
    stock->document()->setDefaultTextOption(memo->document()->defaultTextOption());
    QCOMPARE(memo->document()->defaultTextOption().textDirection(), Qt::LeftToRight);
    expectSame();
    // Line edges and caret must move with the new reading order, so the paragraph was not left in
    // its right-to-left places.
    QVERIFY(lineLefts(memo) != rightToLeftLefts);
    QVERIFY(memo->cursorRect() != rightToLeftCaret);
}

QTEST_MAIN(ControlsTest)
#include "controls_test.moc"
