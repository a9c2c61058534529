// Start-up: the error box text, the reports while the collection opens, and the fatal path.
#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "controls/error_box.h"
#include "shell/startup.h"

// Qt Test runs each private slot as a test in declaration order, and the slot errorBoxText_data
// supplies one row per run of errorBoxText.
class StartupTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void errorBoxText_data();
    void errorBoxText();
    void fatalReportFormat();
    void missingCollectionShowsFifteenBoxesAndGoesOn();
    void fatalStartupErrorEndsWithStatusOne();
    void guardedHandlerStopsAtTheError();
    void windowsAsTheProgramShowsThem();
};

void StartupTest::errorBoxText_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");
    // The rows expect a final letter or digit to gain one full stop, while a final character that
    // sorts at or below '.' stays as the end of the text: '!' is 0x21 and ')' is 0x29, both below
    // 0x2E. '7' is 0x37, so "code 7" still gets one.
    QTest::newRow("letter gets a full stop") << "Table not found"
                                             << "Table not found.";
    QTest::newRow("full stop kept single") << "Done."
                                           << "Done.";
    QTest::newRow("below the full stop: exclamation mark") << "Stop!"
                                                           << "Stop!";
    QTest::newRow("below the full stop: closing parenthesis") << "(x)"
                                                              << "(x)";
    QTest::newRow("digit sorts after the full stop") << "code 7"
                                                     << "code 7.";
    QTest::newRow("Persian letter") << QStringLiteral("خطا") << QStringLiteral("خطا.");
    // A message with no characters gets no full stop appended.
    QTest::newRow("empty stays empty") << ""
                                       << "";
}

void StartupTest::errorBoxText() {
    QFETCH(QString, message);
    QFETCH(QString, expected);
    QCOMPARE(controls::errorBoxText(message), expected);
}

void StartupTest::fatalReportFormat() {
    // The address is printed as eight upper-case hex digits, padded with zeros, so 0x1a2b3c
    // becomes 001A2B3C. The message follows the error box rule, and each of the two lines ends in
    // "\n".
    QCOMPARE(shell::fatalReportText("EOleSysError", "kelvora", 0x1a2b3c, "Class not registered"),
             QStringLiteral("Exception EOleSysError in module kelvora at 001A2B3C.\n"
                            "Class not registered.\n"));
    QCOMPARE(shell::fatalReportText("E", "m", 0, "ends."),
             QStringLiteral("Exception E in module m at 00000000.\nends.\n"));
    // With an empty message the second line is empty, so the report ends in "\n\n".
    QCOMPARE(shell::fatalReportText("E", "m", 0, ""),
             QStringLiteral("Exception E in module m at 00000000.\n\n"));
}

void StartupTest::missingCollectionShowsFifteenBoxesAndGoesOn() {
    // Start-up runs in an empty temporary folder, so kelvora.mdb cannot be found there. The
    // earlier folder is restored once the run has finished.
    QTemporaryDir empty;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(empty.path());
    QStringList captions, texts;
    controls::setErrorBoxHandler([&](const QString& caption, const QString& text) {
        captions.append(caption);
        texts.append(text);
    });
    shell::StartupSeams seams;
    // With skipEventLoop set, runProgram returns once start-up has finished and does not block in
    // the event loop.
    seams.skipEventLoop = true;
    const int status = shell::runProgram(*qApp, seams);
    controls::setErrorBoxHandler({});
    QDir::setCurrent(previous);

    // The missing collection yields exactly 15 boxes, each captioned "Morvandel" and naming
    // kelvora.mdb, and start-up still returns status 0.
    QCOMPARE(status, 0);
    QCOMPARE(texts.size(), 15);
    for (int i = 0; i < texts.size(); ++i) {
        QCOMPARE(captions[i], QStringLiteral("Morvandel"));
        QVERIFY2(texts[i].contains("kelvora.mdb"), qPrintable(texts[i]));
    }
}

void StartupTest::fatalStartupErrorEndsWithStatusOne() {
    QString title, text;
    int boxes = 0;
    shell::StartupSeams seams;
    // The exception is thrown while the browsing window is being built. fatalReport stands in for
    // the fatal dialog and counts how often it is called.
    seams.whileBuildingBrowser = [] { throw std::runtime_error("Class not registered"); };
    seams.fatalReport = [&](const QString& t, const QString& x) {
        title = t;
        text = x;
        ++boxes;
    };
    QCOMPARE(shell::runProgram(*qApp, seams), 1);
    QCOMPARE(boxes, 1);
    QCOMPARE(title, QStringLiteral("Application Error"));
    // Only the exception type, the message and the layout are fixed. Any module name without
    // spaces and any eight upper-case hex digits are accepted as the module and the address.
    static const QRegularExpression format(
        R"(^Exception std::runtime_error in module \S+ at [0-9A-F]{8}\.\nClass not registered\.\n$)");
    QVERIFY2(format.match(text).hasMatch(), qPrintable(text));
    // No window of the program is left shown.
    for (QWidget* window : QApplication::topLevelWidgets()) QVERIFY(!window->isVisible());
}

void StartupTest::guardedHandlerStopsAtTheError() {
    QStringList texts;
    controls::setErrorBoxHandler([&](const QString&, const QString& text) { texts.append(text); });
    int reached = 0;
    // guarded catches the exception thrown after the first increment, so the second increment
    // never runs. It shows one box with the message plus a full stop and returns false.
    const bool ok = controls::guarded([&] {
        ++reached;
        throw std::runtime_error("Qkolliyat: Cannot perform this operation on a closed dataset");
        ++reached;
    });
    controls::setErrorBoxHandler({});
    QVERIFY(!ok);
    QCOMPARE(reached, 1);
    QCOMPARE(texts, QStringList{"Qkolliyat: Cannot perform this operation on a closed dataset."});
}

// The two windows as start-up leaves them for the event loop: both carry the application title,
// which is what the desktop shows of them (the taskbar entry, a window switcher); the browsing
// window is hidden, the intro window about to be shown.
void StartupTest::windowsAsTheProgramShowsThem() {
    QTemporaryDir empty;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(empty.path());
    // The collection is missing here too, so its error boxes are swallowed to let start-up go on.
    controls::setErrorBoxHandler([](const QString&, const QString&) {});
    QStringList titles, roles;
    bool browsingHidden = false;
    shell::StartupSeams seams;
    seams.skipEventLoop = true;
    // The loop records the intro window before the browsing window, which sets the order of the
    // expected lists below.
    seams.beforeEventLoop = [&](QWidget& intro, QWidget& browsing) {
        for (QWidget* window : {&intro, &browsing}) {
            titles << window->windowTitle();
            roles << window->windowRole();
        }
        browsingHidden = browsing.isHidden();
    };
    QCOMPARE(shell::runProgram(*qApp, seams), 0);
    controls::setErrorBoxHandler({});
    QDir::setCurrent(previous);
    QCOMPARE(titles, QStringList({"Morvandel", "Morvandel"}));
    QCOMPARE(roles, QStringList({"Form2", "main"}));
    QVERIFY(browsingHidden);
}

// QTEST_MAIN creates the QApplication that qApp refers to in every test.
QTEST_MAIN(StartupTest)
#include "startup_test.moc"
