// What assistive technology learns of our own controls: the role and name of each, whether it
// can be pressed, and that a press does what the pointer does. The whole program over the real
// accessibility bus, with the announcement of a new caption, is tests/shell/accessibility_test.py.
#include <QAccessible>
#include <QTest>

#include "controls/accessibility.h"
#include "controls/db_text.h"
#include "controls/hot_spot.h"
#include "controls/label.h"
#include "controls/panel.h"
#include "controls/picture.h"

namespace {

// Each kind picks one setup in build; the five label kinds share one constructor and caption and
// differ only in the flags build sets from the kind, so each row differs from the clicked label by
// one property.
enum class Kind {
    clickedLabel,
    idleLabel,
    webLinkLabel,
    renamedLabel,
    coveredLabel,
    dataTitle,
    hotSpot,
    webLinkHotSpot,
    hiddenHotSpot,
    picture,
    panel,
    window
};

// Builds the control of `kind` in `window` (or the window itself) and counts in `heard` what
// its owner would hear from the pointer: a label's click, a hot spot's left-button press.
QWidget* build(Kind kind, QWidget& window, int& heard) {
    // Every clicked signal of the label adds one to heard; the idle label skips this connection,
    // so it has no click handler and the data expects it read as static text with no press action.
    const auto countClicks = [&heard](controls::Label* label) {
        QObject::connect(label, &controls::Label::clicked, [&heard] { ++heard; });
    };
    // Only left-button presses are counted, so a press action that behaves like a left click shows
    // up in heard, while a right or middle press would leave it unchanged.
    const auto countPresses = [&heard](controls::HotSpot* spot) {
        QObject::connect(spot, &controls::HotSpot::pressed, [&heard](Qt::MouseButton button) {
            if (button == Qt::LeftButton) ++heard;
        });
    };
    switch (kind) {
        case Kind::clickedLabel:
        case Kind::idleLabel:
        case Kind::webLinkLabel:
        case Kind::renamedLabel:
        case Kind::coveredLabel: {
            auto* label = new controls::Label(&window);
            label->place(QRect(10, 10, 80, 18));
            label->setText(QStringLiteral("معرفي کتاب"));
            // All label kinds but the idle one get a click handler, which is why the renamed,
            // linked and covered labels are still expected to be pressable.
            if (kind != Kind::idleLabel) countClicks(label);
            label->setWebLink(kind == Kind::webLinkLabel);
            if (kind == Kind::renamedLabel) label->setAccessibleName(QStringLiteral("ورود"));
            // The panel is made after the label, so it stacks above it and covers its whole box
            // (0,0 to 100,100 against 10,10 to 90,28); the label still offers press, but the press
            // must reach nothing, giving 0 presses.
            if (kind == Kind::coveredLabel)
                (new controls::Panel(&window))->setGeometry(0, 0, 100, 100);
            return label;
        }
        case Kind::dataTitle: {
            auto* title = new controls::DBText(&window);
            title->setProperty("value", QStringLiteral("معجزه چيست؟"));
            return title;
        }
        case Kind::hotSpot:
        case Kind::webLinkHotSpot:
        // The hidden hot spot keeps its press handler connected and differs only in visibility, so
        // its 0 presses come from it not being shown, not from missing wiring.
        case Kind::hiddenHotSpot: {
            auto* spot = new controls::HotSpot(&window);
            spot->setGeometry(10, 10, 17, 17);
            spot->setAccessibleName(QStringLiteral("بستن"));
            spot->setWebLink(kind == Kind::webLinkHotSpot);
            spot->setVisible(kind != Kind::hiddenHotSpot);
            countPresses(spot);
            return spot;
        }
        case Kind::picture: {
            auto* picture = new controls::Picture(&window);
            picture->setAccessibleName(QStringLiteral("مرکز نور"));
            return picture;
        }
        case Kind::panel: {
            auto* panel = new controls::Panel(&window);
            panel->setAccessibleName(QStringLiteral("جستجوي پيشرفته"));
            return panel;
        }
        // The window kind returns the top-level widget itself, so its own interface is the one
        // queried and its title is the name read.
        case Kind::window:
            window.setWindowTitle(QStringLiteral("Morvandel"));
            return &window;
    }
    // Reached only for a value outside the enumerators; every listed kind returns inside the
    // switch.
    return nullptr;
}

}  // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Accessibility is installed once before any row runs, since every row queries interfaces for
    // the project's controls.
    void initTestCase() { controls::installAccessibility(); }
    void controlsSayWhatTheyAreAndPressLikeThePointer_data();
    void controlsSayWhatTheyAreAndPressLikeThePointer();
};

void AccessibilityTest::controlsSayWhatTheyAreAndPressLikeThePointer_data() {
    // pressable says whether the press action is offered; presses is how many owner notifications
    // one press must cause, which stays 0 where the control is hidden or covered even though press
    // is offered.
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("pressable");
    QTest::addColumn<int>("presses");
    const QString caption = QStringLiteral("معرفي کتاب");
    QTest::newRow("a label with a click handler is a button read by its caption")
        << Kind::clickedLabel << QAccessible::Button << caption << true << 1;
    QTest::newRow("a label nothing clicks is static text")
        << Kind::idleLabel << QAccessible::StaticText << caption << false << 0;
    QTest::newRow("a label that opens a web address is a link")
        << Kind::webLinkLabel << QAccessible::Link << caption << true << 1;
    QTest::newRow("an accessible name wins over the caption")
        << Kind::renamedLabel << QAccessible::Button << QStringLiteral("ورود") << true << 1;
    QTest::newRow("a data-bound title reads the field's value")
        << Kind::dataTitle << QAccessible::StaticText << QStringLiteral("معجزه چيست؟") << false
        << 0;
    QTest::newRow("a hot spot is a button named by what it does")
        << Kind::hotSpot << QAccessible::Button << QStringLiteral("بستن") << true << 1;
    QTest::newRow("a hot spot over a web address is a link")
        << Kind::webLinkHotSpot << QAccessible::Link << QStringLiteral("بستن") << true << 1;
    // Hidden and covered controls keep their role, name and press action; only the count of what
    // the owner hears drops to 0.
    QTest::newRow("a hidden hot spot presses nothing")
        << Kind::hiddenHotSpot << QAccessible::Button << QStringLiteral("بستن") << true << 0;
    QTest::newRow("a covered label presses nothing")
        << Kind::coveredLabel << QAccessible::Button << caption << true << 0;
    QTest::newRow("a picture is a graphic")
        << Kind::picture << QAccessible::Graphic << QStringLiteral("مرکز نور") << false << 0;
    QTest::newRow("a panel is a pane")
        << Kind::panel << QAccessible::Pane << QStringLiteral("جستجوي پيشرفته") << false << 0;
    QTest::newRow("a plain widget window is a window read by its title")
        << Kind::window << QAccessible::Window << QStringLiteral("Morvandel") << false << 0;
}

void AccessibilityTest::controlsSayWhatTheyAreAndPressLikeThePointer() {
    QFETCH(Kind, kind);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);
    QFETCH(bool, pressable);
    QFETCH(int, presses);
    QWidget window;
    window.resize(200, 100);
    int heard = 0;
    // The window is shown and exposed before the interface is queried, so visibility and stacking
    // are real when the press runs.
    QWidget* control = build(kind, window, heard);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    QVERIFY(face != nullptr);
    QCOMPARE(face->role(), role);
    QCOMPARE(face->text(QAccessible::Name), name);
    // Being readable adds no focus stop.
    QVERIFY(!face->state().focusable);

    // Every control must give an action interface, even one with nothing to press; its list of
    // actions must then be empty.
    QAccessibleActionInterface* actions = face->actionInterface();
    QVERIFY(actions != nullptr);
    const QStringList expected =
        pressable ? QStringList{QAccessibleActionInterface::pressAction()} : QStringList{};
    QCOMPARE(actions->actionNames(), expected);
    // Press does what a click does, once, where a click could reach.
    actions->doAction(QAccessibleActionInterface::pressAction());
    // One press action is sent, so equality with presses means the press acted exactly once, or
    // not at all where no click could reach.
    QCOMPARE(heard, presses);
}

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
