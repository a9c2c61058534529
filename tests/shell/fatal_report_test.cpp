// The fatal start-up report on a real X server: the title the desktop shows is "Application
// Error" alone, OK ends the start with status 1.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

// After Qt: the X headers define macros that Qt's headers also use as names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "shell/startup.h"

namespace {

// The window's name as the desktop reads it (_NET_WM_NAME).
QString desktopTitle(QWidget& window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11->display();
    XSync(display, False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    QString title;
    if (XGetWindowProperty(display, static_cast<Window>(window.winId()),
                           XInternAtom(display, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(display, "UTF8_STRING", False), &type, &format, &count,
                           &remaining, &data) == Success &&
        data != nullptr) {
        title =
            QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(count));
        XFree(data);
    }
    return title;
}

}  // namespace

class FatalReportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reportIsTitledApplicationErrorAlone();
};

void FatalReportTest::reportIsTitledApplicationErrorAlone() {
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QString title, text;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        poll.stop();
        title = desktopTitle(*box);
        text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    poll.start(20);
    shell::StartupSeams seams;
    seams.whileBuildingBrowser = [] { throw std::runtime_error("Class not registered"); };
    QCOMPARE(shell::runProgram(*qApp, seams), 1);
    QCOMPARE(title, QStringLiteral("Application Error"));
    QVERIFY2(text.contains("Class not registered."), qPrintable(text));
}

QTEST_MAIN(FatalReportTest)
#include "fatal_report_test.moc"
