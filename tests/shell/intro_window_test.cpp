// The intro window: its chrome, the hover colours of the menu, the two panels, the hot spots,
// the links and the logos of the answering centres; and closing it with a change typed into
// the browsing window.
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "content/record_set.h"
#include "controls/db_memo.h"
#include "controls/hot_spot.h"
#include "controls/label.h"
#include "controls/panel.h"
#include "controls/picture.h"
#include "controls/speed_button.h"
#include "controls/tcolor.h"
#include "controls/window_chrome.h"
#include "file_from_outside.h"
#include "read_only_file.h"
#include "scoped_handlers.h"
#include "shell/unsaved_at_exit.h"
#include "shell/vorudi.h"
#include "window_fixture.h"

namespace {

const QColor kMaroon = controls::tColor(128);
const QColor kGreen = controls::tColor(32768);

// Receives what the program hands to the desktop's browser.
class UrlCatcher : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UrlCatcher)

public:
    UrlCatcher() {
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
    }
    ~UrlCatcher() override {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }

    QStringList opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened.append(url.toString()); }
};

template <typename T = QWidget>
T* part(const QWidget& form, const char* name) {
    T* found = form.findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr) qFatal("no component %s", name);
    return found;
}

void pointAt(QWidget* widget) {
    QTest::mouseMove(widget, widget->rect().center());
}

// The one logo shown (1-based row), 0 when none is, -1 when more than one is.
int shownLogo(const shell::TForm2& form) {
    int shown = 0;
    for (int i = 0; i < shell::kCentreCount; ++i) {
        if (!form.centreLogos[i]->isVisibleTo(form.Panel2)) continue;
        if (shown != 0) return -1;
        shown = i + 1;
    }
    return shown;
}

}  // namespace

class IntroWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void chromeIsBorderlessFixedAndCentredOnce();
    void componentsAsDefined_data();
    void componentsAsDefined();
    void hotSpotsAndPanelsLieWhereTheMenuNeedsThem();
    void centreLabelsKeepTheirRightEdge();
    void noComponentTakesTheKeyboardFocus();

    void hoverTurnsGreenAndLeaveMaroon_data();
    void hoverTurnsGreenAndLeaveMaroon();
    void panelOverAStillPointerLeavesTheLabelMaroon_data();
    void panelOverAStillPointerLeavesTheLabelMaroon();

    void panelsOpenFromTheMenuAndCloseFromTheirButton();
    void panelsMadeLaterMatchPanelsMadeAtOnce();
    void openPanelCoversWhatLiesBeneath();

    void minimiseActsOnEveryButtonAndEveryPress_data();
    void minimiseActsOnEveryButtonAndEveryPress();
    void closeEndsTheProgramOnEveryButton_data();
    void closeEndsTheProgramOnEveryButton();

    void linksOpenTheirAddresses_data();
    void linksOpenTheirAddresses();
    void linksIgnoreOtherButtonsAndOpenAgainOnEveryClick();

    void logoRule_data();
    void logoRule();

    void entryShowsTheBrowsingWindowWithoutChangingItsState_data();
    void entryShowsTheBrowsingWindowWithoutChangingItsState();

    void closingWritesWhatWasTypedOrAsks();
    void closingWritesPendingChangesAndEnds();
    void unsavedChangesGoToTheDataFolderWhenTheCollectionsCannotTakeThem();
    void unsavedChangesOnAFullDiskGoToTheDataFolder();
    void sessionEndAsksOnlyWhenAllowed();

private:
    std::unique_ptr<shell::TForm2> m_form;
};

void IntroWindowTest::initTestCase() {
    // Keeps the user's own data folder out of the tests.
    QStandardPaths::setTestModeEnabled(true);
}

void IntroWindowTest::init() {
    m_form = std::make_unique<shell::TForm2>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    // Qt drops a move to where the pointer already is; start each test from a spot that no
    // test points at, so that its first move is delivered.
    QTest::mouseMove(m_form.get(), QPoint(2, 476));
}

void IntroWindowTest::cleanup() {
    m_form.reset();
}

void IntroWindowTest::chromeIsBorderlessFixedAndCentredOnce() {
    shell::TForm2& form = *m_form;
    QVERIFY(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(form.minimumSize(), QSize(450, 479));
    QCOMPARE(form.maximumSize(), QSize(450, 479));
    QCOMPARE(form.windowTitle(), QGuiApplication::applicationDisplayName());
    QCOMPARE(form.windowRole(), QStringLiteral("Form2"));
    const QRect desktop = form.screen()->availableGeometry();
    QCOMPARE(form.pos(), controls::centredPosition(form.size(), desktop));

    // Only the first show centres: a later one keeps the window where it is.
    form.hide();
    form.move(form.pos() + QPoint(13, 7));
    const QPoint moved = form.pos();
    form.show();
    QCOMPARE(form.pos(), moved);

    QCOMPARE(controls::centredPosition({450, 479}, {0, 0, 1280, 1024}), QPoint(415, 272));
    QCOMPARE(controls::centredPosition({865, 682}, {0, 24, 1280, 1000}), QPoint(207, 183));
}

namespace {
// How a component's box follows its caption: exactly as placed; keeping the edge where its
// reading starts and growing away from it; or keeping its middle (the menu in its slots).
enum class Sizing { exact, grows, centred };
}  // namespace

void IntroWindowTest::componentsAsDefined_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("box");  // in the parent's coordinates
    QTest::addColumn<Sizing>("sizing");
    QTest::addColumn<QString>("family");  // empty: no font of its own to check
    QTest::addColumn<int>("pixels");
    QTest::addColumn<QColor>("colour");    // invalid: none to check
    QTest::addColumn<QString>("caption");  // null: none
    QTest::addColumn<Qt::CursorShape>("cursor");
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::addColumn<int>("flat");  // buttons: 1 flat, 0 raised; -1 for the rest

    const QColor none, maroon(128, 0, 0), green(0, 128, 0), navy(0, 0, 128), purple(128, 0, 128),
        red(255, 0, 0), teal(0, 128, 128);
    const Qt::CursorShape hand = Qt::PointingHandCursor, arrow = Qt::ArrowCursor;
    const Qt::LayoutDirection rtl = Qt::RightToLeft, ltr = Qt::LeftToRight;
    const QString tahoma = "Tahoma", address = "www.morvandel.example";
    const auto row = [](const char* name, const char* parent) -> QTestData& {
        return QTest::newRow(name) << QString(name) << QString(parent);
    };

    row("Image1", "Form2") << QRect(0, 0, 450, 478) << Sizing::exact << "" << 0 << none << QString()
                           << arrow << rtl << -1;
    row("Label1", "Form2") << QRect(188, 363, 81, 18) << Sizing::centred << tahoma << 15 << maroon
                           << "Zandrel kelvora" << hand << rtl << -1;
    row("Label2", "Form2") << QRect(285, 317, 75, 18) << Sizing::centred << tahoma << 15 << maroon
                           << "معرفي کتاب" << hand << rtl << -1;
    row("Label3", "Form2") << QRect(88, 317, 84, 18) << Sizing::centred << tahoma << 15 << maroon
                           << "مراکز پاسخگو" << hand << rtl << -1;
    row("Shape2", "Form2") << QRect(391, 10, 17, 17) << Sizing::exact << "" << 0 << none
                           << QString() << hand << rtl << -1;
    row("Shape3", "Form2") << QRect(416, 10, 17, 17) << Sizing::exact << "" << 0 << none
                           << QString() << hand << rtl << -1;
    row("Label4", "Form2") << QRect(179, 456, 98, 16) << Sizing::grows << tahoma << 13 << maroon
                           << address << hand << rtl << -1;
    // The version reads left to right: it keeps its left edge.
    row("Label30", "Form2") << QRect(282, 458, 30, 13) << Sizing::grows << tahoma << 11 << teal
                            << "V(1.0)" << arrow << ltr << -1;
    row("Panel1", "Form2") << QRect(77, 12, 285, 376) << Sizing::exact << "" << 0 << none
                           << QString() << arrow << rtl << -1;
    row("Panel2", "Form2") << QRect(26, 5, 408, 465) << Sizing::exact << "" << 0 << none
                           << QString() << arrow << rtl << -1;

    row("Image2", "Panel1") << QRect(1, 0, 285, 376) << Sizing::exact << "" << 0 << none
                            << QString() << arrow << rtl << -1;
    row("Label5", "Panel1") << QRect(84, 136, 121, 18) << Sizing::grows << tahoma << 15 << maroon
                            << "Zandrel قرآني kelvora" << arrow << rtl << -1;
    row("Label6", "Panel1") << QRect(43, 168, 199, 18) << Sizing::grows << tahoma << 15 << green
                            << "تهيه : مرکز پژوهشهاي کلامي آفاق" << arrow << rtl << -1;
    row("Label7", "Panel1") << QRect(50, 200, 174, 18) << Sizing::grows << tahoma << 15 << navy
                            << "محقق : مهدي کاظمي فر" << arrow << rtl << -1;
    row("Label8", "Panel1") << QRect(114, 232, 157, 18) << Sizing::grows << tahoma << 15 << purple
                            << "برنامه پيش رو به سفارش" << arrow << rtl << -1;
    row("Label9", "Panel1") << QRect(43, 264, 165, 18) << Sizing::grows << tahoma << 15 << purple
                            << "تهيه و طراحي شده است." << arrow << rtl << -1;
    row("Label10", "Panel1") << QRect(28, 232, 80, 18) << Sizing::grows << tahoma << 15 << red
                             << "Morvan" << arrow << rtl << -1;
    row("Label11", "Panel1") << QRect(215, 264, 26, 18) << Sizing::grows << tahoma << 15 << red
                             << "del" << arrow << rtl << -1;
    row("Label12", "Panel1") << QRect(91, 308, 98, 16) << Sizing::grows << tahoma << 13 << maroon
                             << address << hand << rtl << -1;
    row("SpeedButton1", "Panel1") << QRect(104, 328, 73, 30) << Sizing::exact << tahoma << 15
                                  << maroon << "خروج" << arrow << rtl << 0;

    row("Image3", "Panel2") << QRect(0, 0, 409, 464) << Sizing::exact << "" << 0 << none
                            << QString() << arrow << rtl << -1;
    row("Shape1", "Panel2") << QRect(8, 43, 393, 414) << Sizing::exact << "" << 0 << none
                            << QString() << arrow << rtl << -1;
    row("Label13", "Panel2") << QRect(118, 14, 164, 22) << Sizing::grows << "Arial" << 19 << green
                             << "» معرفي مراکز پاسخگو «" << arrow << rtl << -1;
    row("SpeedButton2", "Panel2") << QRect(15, 426, 73, 30) << Sizing::exact << tahoma << 13
                                  << maroon << "خروج" << arrow << rtl << 1;
}

void IntroWindowTest::componentsAsDefined() {
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, box);
    QFETCH(Sizing, sizing);
    QFETCH(QString, family);
    QFETCH(int, pixels);
    QFETCH(QColor, colour);
    QFETCH(QString, caption);
    QFETCH(Qt::CursorShape, cursor);
    QFETCH(Qt::LayoutDirection, direction);
    QFETCH(int, flat);
    QWidget* widget = part(*m_form, name.toLatin1().constData());
    QCOMPARE(widget->parentWidget()->objectName(), parent);

    auto* label = qobject_cast<controls::Label*>(widget);
    auto* button = qobject_cast<controls::SpeedButton*>(widget);
    const QRect actual = widget->geometry();
    switch (sizing) {
        case Sizing::exact:
            QCOMPARE(actual, box);
            break;
        case Sizing::grows:
            // The edge where the caption starts and the top stay; never smaller than placed.
            if (direction == Qt::RightToLeft)
                QCOMPARE(actual.right(), box.right());
            else
                QCOMPARE(actual.left(), box.left());
            QCOMPARE(actual.top(), box.top());
            QVERIFY(actual.width() >= box.width());
            QVERIFY(actual.height() >= box.height());
            break;
        case Sizing::centred:
            QVERIFY(qAbs(actual.center().x() - box.center().x()) <= 1);
            QCOMPARE(actual.top(), box.top());
            QVERIFY(actual.width() >= box.width());
            break;
    }
    if (label != nullptr)  // the whole caption shows
        QVERIFY(actual.width() >= label->fontMetrics().horizontalAdvance(label->text()));
    if (!family.isEmpty()) {
        QCOMPARE(widget->font().family(), family);
        QCOMPARE(widget->font().pixelSize(), pixels);
    }
    if (colour.isValid())
        QCOMPARE(label != nullptr ? label->fontColor() : button->fontColor(), colour);
    if (!caption.isNull()) QCOMPARE(label != nullptr ? label->text() : button->text(), caption);
    QCOMPARE(widget->cursor().shape(), cursor);
    QCOMPARE(widget->layoutDirection(), direction);
    if (flat >= 0) QCOMPARE(button->isFlat(), flat == 1);
}

void IntroWindowTest::hotSpotsAndPanelsLieWhereTheMenuNeedsThem() {
    shell::TForm2& form = *m_form;
    // Shape2 lies over the minimise glyph, left of Shape3 over the close glyph.
    QCOMPARE(form.Shape2->geometry(), QRect(391, 10, 17, 17));
    QCOMPARE(form.Shape3->geometry(), QRect(416, 10, 17, 17));
    QCOMPARE(form.Panel1->geometry(), QRect(77, 12, 285, 376));
    QCOMPARE(form.Panel2->geometry(), QRect(26, 5, 408, 465));
    for (const QWidget* menu :
         {static_cast<QWidget*>(form.Label1), static_cast<QWidget*>(form.Label2),
          static_cast<QWidget*>(form.Label3)}) {
        QVERIFY2(form.Panel1->geometry().contains(menu->geometry()),
                 qPrintable(menu->objectName()));
        QVERIFY2(form.Panel2->geometry().contains(menu->geometry()),
                 qPrintable(menu->objectName()));
    }
    // The book introduction leaves the hot spots and the publisher's link reachable; the
    // answering centres cover the hot spots.
    QVERIFY(!form.Panel1->geometry().intersects(form.Shape2->geometry()));
    QVERIFY(!form.Panel1->geometry().intersects(form.Shape3->geometry()));
    QVERIFY(!form.Panel1->geometry().intersects(form.Label4->geometry()));
    QVERIFY(form.Panel2->geometry().contains(form.Shape2->geometry()));
    QVERIFY(form.Panel2->geometry().contains(form.Shape3->geometry()));
}

void IntroWindowTest::centreLabelsKeepTheirRightEdge() {
    const shell::TForm2& form = *m_form;
    const auto& rows = shell::answeringCentres();
    for (int i = 0; i < shell::kCentreCount; ++i) {
        const QString row = QStringLiteral("row %1").arg(i + 1);
        const controls::Label* name = part<controls::Label>(form, rows[i].nameLabel);
        const controls::Label* link = part<controls::Label>(form, rows[i].linkLabel);
        QCOMPARE(form.centreNames[i], name);
        QCOMPARE(form.centreLinks[i], link);
        QVERIFY2(name->geometry().x() + name->width() == 382, qPrintable(row));
        QVERIFY2(link->geometry().x() + link->width() == 382, qPrintable(row));
        QCOMPARE(name->y(), rows[i].nameBox.y());
        QCOMPARE(link->y(), rows[i].linkBox.y());
        // The whole caption shows.
        QVERIFY2(link->width() >= link->fontMetrics().horizontalAdvance(link->text()),
                 qPrintable(row));
        // The logos sit in one box left of every row.
        QCOMPARE(form.centreLogos[i]->geometry(), QRect(16, 48, 153, 121));
        QVERIFY2(link->x() > 16 + 153, qPrintable(row));
    }
}

void IntroWindowTest::noComponentTakesTheKeyboardFocus() {
    for (const QWidget* child : m_form->findChildren<QWidget*>())
        QVERIFY2(child->focusPolicy() == Qt::NoFocus, qPrintable(child->objectName()));
}

void IntroWindowTest::hoverTurnsGreenAndLeaveMaroon_data() {
    QTest::addColumn<QString>("label");
    QTest::newRow("entry") << "Label1";
    QTest::newRow("book introduction") << "Label2";
    QTest::newRow("answering centres") << "Label3";
}

void IntroWindowTest::hoverTurnsGreenAndLeaveMaroon() {
    QFETCH(QString, label);
    shell::TForm2& form = *m_form;
    auto* hovered = part<controls::Label>(form, label.toLatin1().constData());
    QCOMPARE(hovered->fontColor(), kMaroon);
    pointAt(hovered);
    QCOMPARE(hovered->fontColor(), kGreen);
    // Only the label under the pointer changes.
    for (controls::Label* other : {form.Label1, form.Label2, form.Label3})
        if (other != hovered) QCOMPARE(other->fontColor(), kMaroon);
    QTest::mouseMove(&form, QPoint(20, 200));
    QCOMPARE(hovered->fontColor(), kMaroon);

    // Straight from one menu label to the next: the first is left, the second entered.
    controls::Label* next = hovered == form.Label2 ? form.Label3 : form.Label2;
    pointAt(hovered);
    pointAt(next);
    QCOMPARE(hovered->fontColor(), kMaroon);
    QCOMPARE(next->fontColor(), kGreen);
}

void IntroWindowTest::panelOverAStillPointerLeavesTheLabelMaroon_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("exit");
    QTest::newRow("book introduction") << "Label2"
                                       << "Panel1"
                                       << "SpeedButton1";
    QTest::newRow("answering centres") << "Label3"
                                       << "Panel2"
                                       << "SpeedButton2";
}

void IntroWindowTest::panelOverAStillPointerLeavesTheLabelMaroon() {
    QFETCH(QString, menu);
    QFETCH(QString, panel);
    QFETCH(QString, exit);
    shell::TForm2& form = *m_form;
    auto* label = part<controls::Label>(form, menu.toLatin1().constData());
    pointAt(label);
    QCOMPARE(label->fontColor(), kGreen);
    QTest::mouseClick(label, Qt::LeftButton, {}, label->rect().center());
    QVERIFY(part(form, panel.toLatin1().constData())->isVisible());
    QCOMPARE(label->fontColor(), kMaroon);

    QTest::mouseClick(part(form, exit.toLatin1().constData()), Qt::LeftButton);
    QVERIFY(!part(form, panel.toLatin1().constData())->isVisible());
    for (const controls::Label* each : {form.Label1, form.Label2, form.Label3})
        QCOMPARE(each->fontColor(), kMaroon);
}

void IntroWindowTest::panelsOpenFromTheMenuAndCloseFromTheirButton() {
    shell::TForm2& form = *m_form;
    QVERIFY(!form.Panel1->isVisible());
    QVERIFY(!form.Panel2->isVisible());

    QTest::mouseClick(form.Label2, Qt::LeftButton);
    QVERIFY(form.Panel1->isVisible());
    QVERIFY(!form.Panel2->isVisible());
    QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);
    QVERIFY(!form.Panel1->isVisible());

    QTest::mouseClick(form.Label3, Qt::LeftButton);
    QVERIFY(form.Panel2->isVisible());
    QVERIFY(!form.Panel1->isVisible());
    // A right click on the exit button is not a click.
    QTest::mouseClick(form.SpeedButton2, Qt::RightButton);
    QVERIFY(form.Panel2->isVisible());
    QTest::mouseClick(form.SpeedButton2, Qt::LeftButton);
    QVERIFY(!form.Panel2->isVisible());

    // The panels lie above every other component.
    const QList<QObject*>& stack = form.children();
    QVERIFY(stack.indexOf(form.Panel1) > stack.indexOf(form.Label30));
    QVERIFY(stack.indexOf(form.Panel2) > stack.indexOf(form.Label30));
}

// Start-up leaves the panels' controls until the window has painted; opening a panel makes
// them first, and they come out as those of a window built whole.
void IntroWindowTest::panelsMadeLaterMatchPanelsMadeAtOnce() {
    shell::TForm2 later(nullptr, shell::TForm2::Building::panelsLater);
    later.show();
    QVERIFY(QTest::qWaitForWindowExposed(&later));
    QVERIFY(later.Panel1->children().isEmpty());
    QVERIFY(later.Panel2->children().isEmpty());
    QCOMPARE(later.Panel2->accessibleName(), m_form->Panel2->accessibleName());

    QTest::mouseClick(later.Label3, Qt::LeftButton);
    QVERIFY(later.Panel2->isVisible());
    for (const auto& [whole, made] :
         {std::pair{m_form->Panel1, later.Panel1}, std::pair{m_form->Panel2, later.Panel2}}) {
        const QList<QWidget*> expected = whole->findChildren<QWidget*>();
        QCOMPARE(made->findChildren<QWidget*>().size(), expected.size());
        for (const QWidget* widget : expected) {
            if (widget->objectName().isEmpty()) continue;
            const auto* twin = made->findChild<QWidget*>(widget->objectName());
            QVERIFY2(twin != nullptr, qPrintable(widget->objectName()));
            QCOMPARE(twin->geometry(), widget->geometry());
            QCOMPARE(twin->isHidden(), widget->isHidden());
            QCOMPARE(twin->accessibleName(), widget->accessibleName());
            QCOMPARE(twin->accessibleDescription(), widget->accessibleDescription());
            if (const auto* label = qobject_cast<const controls::Label*>(widget))
                QCOMPARE(qobject_cast<const controls::Label*>(twin)->text(), label->text());
        }
    }
    // Made once: opening the other panel adds nothing.
    const int count = later.findChildren<QWidget*>().size();
    QTest::mouseClick(later.SpeedButton2, Qt::LeftButton);
    QTest::mouseClick(later.Label2, Qt::LeftButton);
    QVERIFY(later.Panel1->isVisible());
    QCOMPARE(later.findChildren<QWidget*>().size(), count);
}

void IntroWindowTest::openPanelCoversWhatLiesBeneath() {
    shell::TForm2& form = *m_form;
    const QPoint entry = form.Label1->geometry().center();
    const QPoint centres = form.Label3->geometry().center();
    const QPoint minimise = form.Shape2->geometry().center();
    const QPoint close = form.Shape3->geometry().center();

    QTest::mouseClick(form.Label2, Qt::LeftButton);
    // Clicks on the spots of the covered menu labels reach the panel, not the labels.
    QTest::mouseClick(&form, Qt::LeftButton, {}, centres);
    QTest::mouseClick(&form, Qt::LeftButton, {}, entry);
    QVERIFY(form.Panel1->isVisible());
    QVERIFY(!form.Panel2->isVisible());
    // The hot spots stay reachable.
    QCOMPARE(form.childAt(minimise), form.Shape2);
    QCOMPARE(form.childAt(close), form.Shape3);
    QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);

    QTest::mouseClick(form.Label3, Qt::LeftButton);
    QTest::mousePress(&form, Qt::LeftButton, {}, minimise);
    QTest::mouseRelease(&form, Qt::LeftButton, {}, minimise);
    QTest::mousePress(&form, Qt::LeftButton, {}, close);
    QTest::mouseRelease(&form, Qt::LeftButton, {}, close);
    QVERIFY(form.isVisible());
    QVERIFY(!form.isMinimized());
    QVERIFY(form.Panel2->isVisible());
}

void IntroWindowTest::minimiseActsOnEveryButtonAndEveryPress_data() {
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("left") << Qt::LeftButton;
    QTest::newRow("right") << Qt::RightButton;
    QTest::newRow("middle") << Qt::MiddleButton;
}

void IntroWindowTest::minimiseActsOnEveryButtonAndEveryPress() {
    QFETCH(Qt::MouseButton, button);
    shell::TForm2& form = *m_form;
    // The press acts; the release is not waited for.
    QTest::mousePress(form.Shape2, button);
    QVERIFY(form.isMinimized());
    QTest::mouseRelease(form.Shape2, button);

    // Once the desktop has restored the window, the next press minimises it again.
    form.showNormal();
    QVERIFY(!form.isMinimized());
    QTest::mousePress(form.Shape2, button);
    QVERIFY(form.isMinimized());
    QTest::mouseRelease(form.Shape2, button);
    QVERIFY(form.isVisible());

    // Pressing the hot spot does nothing to the browsing window or the panels.
    QVERIFY(!form.Panel1->isVisible());
    QVERIFY(!form.Panel2->isVisible());
}

void IntroWindowTest::closeEndsTheProgramOnEveryButton_data() {
    minimiseActsOnEveryButtonAndEveryPress_data();
}

void IntroWindowTest::closeEndsTheProgramOnEveryButton() {
    QFETCH(Qt::MouseButton, button);
    shell::TForm2& form = *m_form;
    // The press comes first in the event loop; if it does not end the loop, the next turn ends
    // it with another status.
    QTimer::singleShot(0, &form, [&form, button] {
        QTest::mousePress(form.Shape3, button);
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(99); });
    });
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!form.isVisible());
}

void IntroWindowTest::linksOpenTheirAddresses_data() {
    QTest::addColumn<QString>("panel");  // the menu label that opens the link's panel, if any
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("address");
    QTest::newRow("publisher's link on the window") << ""
                                                    << "Label4"
                                                    << "http://www.morvandel.example";
    QTest::newRow("publisher's link in the credits") << "Label2"
                                                     << "Label12"
                                                     << "http://www.morvandel.example";
    QTest::newRow("row 1") << "Label3"
                           << "Label23"
                           << "http://www.markaz-noor.example";
    QTest::newRow("row 2") << "Label3"
                           << "Label24"
                           << "http://www.pasokh-shobahat.example";
    QTest::newRow("row 3") << "Label3"
                           << "Label22"
                           << "http://www.khane-porsesh.example";
    QTest::newRow("row 4") << "Label3"
                           << "Label25"
                           << "http://www.kanoon-andishe.example";
    QTest::newRow("row 5: full address handed over as it is")
        << "Label3"
        << "Label26"
        << "http://www.morvandel.example/centres/";
    QTest::newRow("row 6: caption shorter than the address") << "Label3"
                                                             << "Label28"
                                                             << "http://www.hedayat-pasokh.example";
    QTest::newRow("row 7: caption shorter than the address") << "Label3"
                                                             << "Label27"
                                                             << "http://www.pasokh-qom.example";
    QTest::newRow("row 8 is the publisher's") << "Label3"
                                              << "Label29"
                                              << "http://www.morvandel.example";
}

void IntroWindowTest::linksOpenTheirAddresses() {
    QFETCH(QString, panel);
    QFETCH(QString, link);
    QFETCH(QString, address);
    shell::TForm2& form = *m_form;
    UrlCatcher catcher;
    if (!panel.isEmpty())
        QTest::mouseClick(part(form, panel.toLatin1().constData()), Qt::LeftButton);
    auto* label = part<controls::Label>(form, link.toLatin1().constData());
    QCOMPARE(label->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(label, Qt::LeftButton, {}, label->rect().center());
    QCOMPARE(catcher.opened, QStringList{address});
}

void IntroWindowTest::linksIgnoreOtherButtonsAndOpenAgainOnEveryClick() {
    shell::TForm2& form = *m_form;
    UrlCatcher catcher;
    QTest::mouseClick(form.Label4, Qt::RightButton);
    QTest::mouseClick(form.Label4, Qt::MiddleButton);
    QVERIFY(catcher.opened.isEmpty());
    // Pressing on the link and releasing elsewhere is no click either.
    QTest::mousePress(form.Label4, Qt::LeftButton);
    QTest::mouseRelease(&form, Qt::LeftButton, {}, QPoint(20, 200));
    QVERIFY(catcher.opened.isEmpty());

    QTest::mouseClick(form.Label4, Qt::LeftButton);
    QTest::mouseClick(form.Label4, Qt::LeftButton);
    QCOMPARE(catcher.opened.size(), 2);
    // The version label and the credit lines are no links.
    QTest::mouseClick(form.Label30, Qt::LeftButton);
    QTest::mouseClick(form.Label2, Qt::LeftButton);
    for (const controls::Label* credit :
         {form.Label5, form.Label6, form.Label7, form.Label8, form.Label10})
        QTest::mouseClick(const_cast<controls::Label*>(credit), Qt::LeftButton);
    QCOMPARE(catcher.opened.size(), 2);
}

void IntroWindowTest::logoRule_data() {
    // Steps: a link or name label to point at, "away" for an empty spot of the panel, "reopen"
    // to close and reopen the panel. The logo expected at the end (0: none).
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("logo");
    QTest::newRow("none on first opening") << QStringList{} << 0;
    QTest::newRow("pointing at row 3 shows its logo") << QStringList{"Label22"} << 3;
    QTest::newRow("leaving a link keeps its logo") << QStringList{"Label22", "away"} << 3;
    QTest::newRow("the next link replaces the logo") << QStringList{"Label22", "Label27"} << 7;
    QTest::newRow("back and forth follows the last link")
        << QStringList{"Label27", "Label23", "Label29", "Label24"} << 2;
    QTest::newRow("a name label changes nothing") << QStringList{"Label14", "Label21"} << 0;
    QTest::newRow("a name label keeps the last logo") << QStringList{"Label26", "Label17"} << 5;
    QTest::newRow("closing and reopening keeps the logo") << QStringList{"Label28", "reopen"} << 6;
    QTest::newRow("the heading and the frame change nothing")
        << QStringList{"Label25", "Label13", "Shape1"} << 4;
}

void IntroWindowTest::logoRule() {
    QFETCH(QStringList, steps);
    QFETCH(int, logo);
    shell::TForm2& form = *m_form;
    QTest::mouseClick(form.Label3, Qt::LeftButton);
    for (const QString& step : steps) {
        if (step == QLatin1String("away")) {
            QTest::mouseMove(form.Panel2, QPoint(100, 300));
        } else if (step == QLatin1String("reopen")) {
            QTest::mouseClick(form.SpeedButton2, Qt::LeftButton);
            QTest::mouseClick(form.Label3, Qt::LeftButton);
        } else {
            QWidget* target = part(form, step.toLatin1().constData());
            // The frame lets the pointer through; point at its outline's inner side.
            QTest::mouseMove(
                target, step == QLatin1String("Shape1") ? QPoint(2, 200) : target->rect().center());
        }
    }
    QCOMPARE(shownLogo(form), logo);
}

void IntroWindowTest::entryShowsTheBrowsingWindowWithoutChangingItsState_data() {
    QTest::addColumn<bool>("shownBefore");
    QTest::addColumn<bool>("minimised");
    QTest::newRow("hidden, normal") << false << false;
    QTest::newRow("hidden, minimised") << false << true;
    QTest::newRow("shown, minimised") << true << true;
}

void IntroWindowTest::entryShowsTheBrowsingWindowWithoutChangingItsState() {
    QFETCH(bool, shownBefore);
    QFETCH(bool, minimised);
    shell::TForm2& form = *m_form;
    QWidget main;
    main.setObjectName(QStringLiteral("main"));
    controls::applyWindowChrome(main, QSize(865, 682));
    form.setBrowsingWindow(&main);
    if (minimised) main.setWindowState(Qt::WindowMinimized);
    if (shownBefore) main.show();

    pointAt(form.Label1);
    QTest::mouseClick(form.Label1, Qt::LeftButton, {}, form.Label1->rect().center());
    QVERIFY(main.isVisible());
    QCOMPARE(main.isMinimized(), minimised);
    QVERIFY(form.isVisible());
    QVERIFY(!form.isMinimized());
    // A shown browsing window lies over the entry label: it is left. A minimised one is not
    // over it, and the pointer is still there.
    QCOMPARE(form.Label1->fontColor(), minimised ? kGreen : kMaroon);
}

namespace {

// The files that keep unsaved changes in `folder`, with their text.
QMap<QString, QString> keptChanges(const QString& folder) {
    QMap<QString, QString> kept;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({"kelvora-unsaved-*.txt"}, QDir::Files)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            kept[dir.filePath(name)] = QString::fromUtf8(file.readAll());
    }
    return kept;
}

// Where the docs say the unsaved-text file goes when the collection's folder cannot take it.
QString userDataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/kelvora");
}

// Closes the intro window from the event loop; returns the loop's status, 99 when the close did
// not end it.
int closeInTheEventLoop(QWidget& form) {
    QTimer::singleShot(0, &form, [&form] {
        form.close();
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(99); });
    });
    return QApplication::exec();
}

}  // namespace

void IntroWindowTest::closingWritesWhatWasTypedOrAsks() {
    testing_browser::BrowsingWindow fixture;
    shell::TForm2& form = *m_form;
    form.setBrowsingWindow(fixture.window.get());
    const QString folder =
        QFileInfo(QString::fromStdString(fixture.file().string())).absolutePath();
    auto* answer = fixture.find<controls::DBMemo>("Memopakolliyat");
    content::RecordSet& topic1 = fixture.recordSet(content::Source::topic1);
    QVERIFY(topic1.setValue(0, 2, QStringLiteral("typed")));
    QStringList asked;
    bool yes = false;
    const ScopedConfirmBox confirmations([&](const QString& caption, const QString& text) {
        asked << caption + "|" + text;
        return yes;
    });

    // Another program changed the record meanwhile: one box names the record, the reason and
    // the file that would keep what was typed. No keeps everything as it is.
    kelvora::test::changeAnswerElsewhere(fixture.file(), u"kolliyat", u"نخست kolliyat", u"theirs");
    QCOMPARE(closeInTheEventLoop(form), 99);
    QVERIFY(form.isVisible());
    QCOMPARE(asked.size(), 1);
    const QString& question = asked.first();
    QVERIFY2(question.startsWith(QGuiApplication::applicationDisplayName() + "|") &&
                 question.contains(u"«نخست kolliyat» in kolliyat"_qs) &&
                 question.contains("changed by another program") &&
                 question.contains("Close without saving?") &&
                 question.contains(folder + "/kelvora-unsaved-"),
             qPrintable(question));
    QVERIFY(fixture.boxes.isEmpty());
    QCOMPARE(answer->value(), QStringLiteral("typed"));
    QVERIFY(topic1.hasPendingChange());
    QVERIFY(keptChanges(folder).isEmpty());

    // Yes keeps what was typed in the file the box named, beside the collection, and ends the
    // program normally.
    yes = true;
    QCOMPARE(closeInTheEventLoop(form), 0);
    QCOMPARE(asked.size(), 2);
    const QMap<QString, QString> kept = keptChanges(folder);
    QCOMPARE(kept.size(), 1);
    QVERIFY2(asked.last().endsWith(kept.firstKey()), qPrintable(asked.last()));
    const QString text = kept.first();
    QVERIFY2(text.contains(u"«نخست kolliyat» in kolliyat"_qs) &&
                 text.contains("changed by another program") &&
                 text.contains("--- pasokh ---\ntyped\n"),
             qPrintable(text));
    QCOMPARE(kelvora::test::recordsInFile(fixture.file(), "kolliyat").at(u"نخست kolliyat"_qs).at(1),
             QStringLiteral("theirs"));
}

void IntroWindowTest::closingWritesPendingChangesAndEnds() {
    testing_browser::BrowsingWindow fixture;
    shell::TForm2& form = *m_form;
    form.setBrowsingWindow(fixture.window.get());
    content::RecordSet& topic1 = fixture.recordSet(content::Source::topic1);
    topic1.next();
    QVERIFY(topic1.setValue(1, 2, QStringLiteral("written at the end")));
    QStringList asked;
    const ScopedConfirmBox confirmations([&](const QString&, const QString& text) {
        asked << text;
        return false;
    });
    QCOMPARE(closeInTheEventLoop(form), 0);
    QVERIFY(asked.isEmpty());
    QVERIFY(fixture.boxes.isEmpty());
    QCOMPARE(kelvora::test::recordsInFile(fixture.file(), "kolliyat").at(u"دوم kolliyat"_qs).at(1),
             QStringLiteral("written at the end"));
}

// A collection folder that cannot be written (the write itself fails there too): what was
// typed goes to the user's data folder, and the box says so.
void IntroWindowTest::unsavedChangesGoToTheDataFolderWhenTheCollectionsCannotTakeThem() {
    testing_browser::BrowsingWindow fixture;
    shell::TForm2& form = *m_form;
    form.setBrowsingWindow(fixture.window.get());
    const QString folder =
        QFileInfo(QString::fromStdString(fixture.file().string())).absolutePath();
    const QString dataFolder = userDataFolder();
    QDir(dataFolder).removeRecursively();
    const kelvora::test::WritableAgain writable(folder.toStdString());
    if (!kelvora::test::makeReadOnly(folder.toStdString()) || QFileInfo(folder).isWritable())
        QSKIP("the folder cannot be made read-only here");

    content::RecordSet& topic2 = fixture.recordSet(content::Source::topic2);
    QVERIFY(topic2.setValue(0, 3, QStringLiteral("پانوشت تازه\r\nسطر دوم")));
    QStringList asked;
    const ScopedConfirmBox confirmations([&](const QString&, const QString& text) {
        asked << text;
        return true;
    });
    QCOMPARE(closeInTheEventLoop(form), 0);
    QCOMPARE(asked.size(), 1);
    QVERIFY(keptChanges(folder).isEmpty());
    const QMap<QString, QString> kept = keptChanges(dataFolder);
    QCOMPARE(kept.size(), 1);
    QVERIFY2(asked.first().contains(u"«نخست ejaz» in ejaz"_qs) &&
                 asked.first().endsWith(kept.firstKey()),
             qPrintable(asked.first()));
    QVERIFY2(kept.first().contains(u"--- pavaraghi ---\nپانوشت تازه\nسطر دوم\n"_qs),
             qPrintable(kept.first()));
    QDir(dataFolder).removeRecursively();
}

// The collection on a small file system that fills up (a tmpfs the test runner mounts and
// names in KELVORA_SMALL_DISK): the change cannot be written, nor the unsaved-text file beside
// the collection; it goes to the user's data folder, and a box says where.
void IntroWindowTest::unsavedChangesOnAFullDiskGoToTheDataFolder() {
    const QString disk = qEnvironmentVariable("KELVORA_SMALL_DISK");
    if (disk.isEmpty()) QSKIP("needs a small file system of its own (KELVORA_SMALL_DISK)");
    testing_browser::BrowsingWindow fixture;
    shell::TForm2& form = *m_form;
    form.setBrowsingWindow(fixture.window.get());
    const QString folder =
        QFileInfo(QString::fromStdString(fixture.file().string())).absolutePath();
    QVERIFY2(folder.startsWith(disk + "/"), qPrintable(folder));
    const QString dataFolder = userDataFolder();
    QDir(dataFolder).removeRecursively();

    content::RecordSet& topic1 = fixture.recordSet(content::Source::topic1);
    QVERIFY(topic1.setValue(0, 2, QStringLiteral("typed onto a full disk")));
    // Fill the file system: what is left is less than a page.
    QFile filler(disk + "/filler");
    QVERIFY(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();

    QStringList asked;
    {
        const ScopedConfirmBox confirm([&](const QString&, const QString& text) {
            asked << text;
            return true;
        });
        QCOMPARE(closeInTheEventLoop(form), 0);
    }
    QFile::remove(disk + "/filler");

    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked.first().contains("No space left on device") &&
                 asked.first().contains(folder + "/kelvora-unsaved-"),
             qPrintable(asked.first()));
    QVERIFY(keptChanges(folder).isEmpty());
    const QMap<QString, QString> kept = keptChanges(dataFolder);
    QCOMPARE(kept.size(), 1);
    QVERIFY2(kept.first().contains("--- pasokh ---\ntyped onto a full disk\n"),
             qPrintable(kept.first()));
    // One more box: the file beside the collection could not be written, and where it went.
    QCOMPARE(fixture.boxes.size(), 1);
    const QString& told = fixture.boxes.first();
    QVERIFY2(told.contains(folder + "/kelvora-unsaved-") &&
                 told.contains("No space left on device") && told.endsWith(kept.firstKey() + "."),
             qPrintable(told));
    QDir(dataFolder).removeRecursively();
}

// The end of the desktop session: what can be written is written; what cannot is put to the
// reader only when the session manager allows it (No keeps the session), and is otherwise kept
// in the unsaved-text file without a box.
void IntroWindowTest::sessionEndAsksOnlyWhenAllowed() {
    testing_browser::BrowsingWindow fixture;
    const QString folder =
        QFileInfo(QString::fromStdString(fixture.file().string())).absolutePath();
    content::RecordSet& topic1 = fixture.recordSet(content::Source::topic1);
    content::RecordSet& topic3 = fixture.recordSet(content::Source::topic3);
    QVERIFY(topic1.setValue(0, 2, QStringLiteral("typed before the logout")));
    QVERIFY(topic3.setValue(0, 2, QStringLiteral("written at the logout")));
    kelvora::test::changeAnswerElsewhere(fixture.file(), u"kolliyat", u"نخست kolliyat", u"theirs");
    QStringList asked, logged;
    const ScopedConfirmBox confirm([&](const QString&, const QString& text) {
        asked << text;
        return false;
    });
    const auto log = [&](const QString& line) { logged << line; };

    // Allowed to ask: the reader says No, the session's end is to be cancelled.
    QVERIFY(!shell::settleAtSessionEnd(
        *fixture.window, [] { return true; }, log));
    QCOMPARE(asked.size(), 1);
    QVERIFY(logged.isEmpty());
    QVERIFY(keptChanges(folder).isEmpty());
    QVERIFY(!topic3.hasPendingChange());
    QCOMPARE(kelvora::test::recordsInFile(fixture.file(), "elm").at(u"نخست elm"_qs).at(1),
             QStringLiteral("written at the logout"));

    // Not allowed: no box; the text goes to the file and the log says where.
    QList<content::UnsavedChange> left;
    QVERIFY(shell::settleAtSessionEnd(
        *fixture.window, [] { return false; }, log, &left));
    QCOMPARE(asked.size(), 1);
    QVERIFY(fixture.boxes.isEmpty());
    const QMap<QString, QString> kept = keptChanges(folder);
    QCOMPARE(kept.size(), 1);
    QVERIFY2(kept.first().contains("--- pasokh ---\ntyped before the logout\n"),
             qPrintable(kept.first()));
    QCOMPARE(logged, QStringList{"What could not be saved is kept in " + kept.firstKey()});
    QCOMPARE(left.size(), 1);

    // The word to die that follows keeps nothing twice; typing it has not seen is kept unasked.
    QCOMPARE(shell::settleAtQuitRequest(*fixture.window, left), QString());
    QCOMPARE(keptChanges(folder).size(), 1);
    const QString note = shell::settleAtQuitRequest(*fixture.window, {});
    QVERIFY2(note.startsWith("What could not be saved is kept in "), qPrintable(note));
    QCOMPARE(keptChanges(folder).size(), 2);
    QCOMPARE(asked.size(), 1);
    QVERIFY(fixture.boxes.isEmpty());
}

QTEST_MAIN(IntroWindowTest)
#include "intro_window_test.moc"
