// Persian as the input language of the program's own windows, on a real X server whose layouts
// the test sets: the Persian group while one of them has the focus, the user's group back when
// another program's window takes it and when the program ends.
#include <memory>

#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QWidget>

// After Qt: the X headers define macros that Qt's headers also use as names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include "shell/keyboard_layout.h"

namespace {

// Another program on the same display: its own connection and one window that can take the
// focus. Queries go through it too, so that they see the server's state, not Qt's.
class OtherProgram {
public:
    OtherProgram() : m_display(XOpenDisplay(nullptr)) {
        if (m_display == nullptr) return;
        m_window =
            XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 100, 100, 0, 0, 0);
        XMapWindow(m_display, m_window);
        XSync(m_display, False);
    }
    ~OtherProgram() {
        if (m_display == nullptr) return;
        XDestroyWindow(m_display, m_window);
        XCloseDisplay(m_display);
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    bool ok() const { return m_display != nullptr; }
    void takeFocus() { focus(m_window); }
    // Hands the focus to a window of ours, as the desktop does when the user clicks into it.
    void focus(Window window) {
        XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
        XSync(m_display, False);
    }
    int group() {
        XkbStateRec state{};
        XkbGetState(m_display, XkbUseCoreKbd, &state);
        return state.locked_group;
    }
    void lockGroup(int group) {
        XkbLockGroup(m_display, XkbUseCoreKbd, static_cast<unsigned>(group));
        XSync(m_display, False);
    }

private:
    Display* m_display = nullptr;
    Window m_window = 0;
};

void setLayouts(const QString& layouts) {
    QCOMPARE(QProcess::execute("setxkbmap", {"-layout", layouts}), 0);
}

}  // namespace

class KeyboardLayoutTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void persianWhileTheProgramHasTheFocus_data();
    void persianWhileTheProgramHasTheFocus();

private:
    // The program's window, one for every row: the focus leaves it between rows.
    QWidget m_window;
};

void KeyboardLayoutTest::persianWhileTheProgramHasTheFocus_data() {
    QTest::addColumn<QString>("layouts");
    QTest::addColumn<int>("userGroup");     // locked before the program starts
    QTest::addColumn<int>("persianGroup");  // -1: none configured
    QTest::newRow("Persian second, user on the first") << "us,ir" << 0 << 1;
    QTest::newRow("Persian first, user on the second") << "ir,us" << 1 << 0;
    QTest::newRow("Persian third, user on the second") << "us,de,ir" << 1 << 2;
    QTest::newRow("user already on Persian") << "us,ir" << 1 << 1;
    QTest::newRow("no Persian layout: nothing, silently") << "us,de" << 1 << -1;
}

void KeyboardLayoutTest::persianWhileTheProgramHasTheFocus() {
    QFETCH(QString, layouts);
    QFETCH(int, userGroup);
    QFETCH(int, persianGroup);
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    OtherProgram other;
    QVERIFY(other.ok());
    setLayouts(layouts);
    other.lockGroup(userGroup);
    other.takeFocus();
    QTRY_COMPARE(QGuiApplication::applicationState(), Qt::ApplicationInactive);

    QWidget& window = m_window;
    auto keyboard = std::make_unique<shell::PersianKeyboard>();
    QCOMPARE(keyboard->isAvailable(), persianGroup >= 0);
    QTest::qWait(50);
    QCOMPARE(other.group(), userGroup);  // nothing changes before a window has the focus

    const int whileFocused = persianGroup >= 0 ? persianGroup : userGroup;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    other.focus(static_cast<Window>(window.winId()));
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_COMPARE(other.group(), whileFocused);
    // Another program's window takes the focus: its keyboard is the user's again.
    other.takeFocus();
    QTRY_COMPARE(other.group(), userGroup);
    other.focus(static_cast<Window>(window.winId()));
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_COMPARE(other.group(), whileFocused);
    // The program ends while its window has the focus.
    keyboard.reset();
    QCOMPARE(other.group(), userGroup);
}

QTEST_MAIN(KeyboardLayoutTest)
#include "keyboard_layout_test.moc"
