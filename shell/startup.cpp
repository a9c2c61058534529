#include "shell/startup.h"

#include <cxxabi.h>
#include <dlfcn.h>

#include <cstdlib>
#include <exception>
#include <memory>

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QScreen>
#include <QSessionManager>
#include <QTimer>

#include <functional>

#include "browser/Unit1.h"
#include "controls/accessibility.h"
#include "controls/fonts.h"
#include "controls/window_chrome.h"
#include "shell/end_requests.h"
#include "shell/taskbar.h"
#include "shell/unsaved_at_exit.h"
#include "shell/vorudi.h"

namespace shell {

namespace {

QString currentExceptionTypeName() {
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (type == nullptr) return QStringLiteral("Exception");
    int status = 0;
    char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    QString name = QString::fromUtf8(status == 0 && demangled ? demangled : type->name());
    std::free(demangled);
    return name;
}

// The code location relative to the start of the module that holds it.
std::uintptr_t moduleOffset(const void* code, QString* moduleName) {
    Dl_info info{};
    if (dladdr(code, &info) != 0 && info.dli_fbase != nullptr) {
        if (info.dli_fname != nullptr)
            *moduleName = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName();
        return reinterpret_cast<std::uintptr_t>(code) -
               reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    }
    return reinterpret_cast<std::uintptr_t>(code);
}

void centreOnDesktop(QWidget& window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect desktop = screen->availableGeometry();
    window.move(desktop.center() - QPoint(window.width() / 2, window.height() / 2));
}

int reportFatal(const StartupSeams& seams, const QString& message, const void* where) {
    QString module = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const std::uintptr_t offset = moduleOffset(where, &module);
    const QString text = fatalReportText(currentExceptionTypeName(), module, offset, message);
    const QString title = QStringLiteral("Application Error");
    if (seams.fatalReport) {
        seams.fatalReport(title, text);
    } else {
        // X11 desktops add the application's display name to every window title; the report
        // carries its own title alone.
        QGuiApplication::setApplicationDisplayName(title);
        QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, nullptr);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    }
    return 1;
}

// Runs `then` once, from the event loop, after the first paint of `window` has gone out.
class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QWidget& window, std::function<void()> then)
        : m_window(window), m_then(std::move(then)) {
        m_window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &m_window && event->type() == QEvent::Paint) {
            m_window.removeEventFilter(this);
            QTimer::singleShot(0, this, [this] { m_then(); });
        }
        return false;
    }

private:
    QWidget& m_window;
    std::function<void()> m_then;
};

// Hands the application's Quit event to `onQuit` instead of Qt's own handling, which would close
// the windows one by one (and let the intro window ask the reader). The program itself never
// quits that way: the Quit event comes from the window system, on X11 when the session manager
// tells the program to die.
class QuitRequestWatch : public QObject {
public:
    explicit QuitRequestWatch(std::function<void()> onQuit) : m_onQuit(std::move(onQuit)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != QCoreApplication::instance() || event->type() != QEvent::Quit) return false;
        m_onQuit();
        return true;
    }

private:
    std::function<void()> m_onQuit;
};

}  // namespace

QString fatalReportText(const QString& typeName, const QString& moduleName, std::uintptr_t address,
                        const QString& message) {
    QString text =
        QStringLiteral("Exception %1 in module %2 at %3.\n")
            .arg(typeName, moduleName,
                 QStringLiteral("%1")
                     .arg(static_cast<qulonglong>(address & 0xFFFFFFFFu), 8, 16, QLatin1Char('0'))
                     .toUpper());
    text += message;
    if (!message.isEmpty() && !message.endsWith(QLatin1Char('.'))) text += QLatin1Char('.');
    text += QLatin1Char('\n');
    return text;
}

int runProgram(QApplication& app, const StartupSeams& seams) {
    QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
    QApplication::setApplicationDisplayName(QString::fromLatin1(kApplicationTitle));
    QApplication::setQuitOnLastWindowClosed(false);
    // Tahoma and MS Sans Serif, which the windows are laid out in, are not on Linux.
    controls::installFontSubstitutes();
    controls::installAccessibility();
    // The desktop's one entry for the program shows this icon; the entry itself is the intro
    // window's, since the browsing window keeps off the taskbar.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/icon_48.png")));
    QGuiApplication::setDesktopFileName(QStringLiteral("kelvora"));

    std::unique_ptr<TForm2> form2;
    std::unique_ptr<browser::Tmain> main;
    try {
        form2 = std::make_unique<TForm2>(nullptr, TForm2::Building::panelsLater);
        if (seams.whileBuildingBrowser) seams.whileBuildingBrowser();
        main = std::make_unique<browser::Tmain>(nullptr, browser::Tmain::Building::controlsLater);
    } catch (const std::exception& error) {
        // Nothing catches a start-up error but this last-chance handler: no window is shown.
        main.reset();
        form2.reset();
        return reportFatal(seams, QString::fromUtf8(error.what()),
                           reinterpret_cast<const void*>(&runProgram));
    }
    form2->setBrowsingWindow(main.get());
    controls::applyWindowChrome(*main,
                                QSize(browser::Tmain::kClientWidth, browser::Tmain::kClientHeight));
    keepOffTaskbar(*main);

    centreOnDesktop(*form2);
    centreOnDesktop(*main);
    if (seams.beforeEventLoop) {
        form2->finishBuilding();
        main->finishBuilding();
        seams.beforeEventLoop(*form2, *main);
    }
    if (seams.skipEventLoop) return 0;
    // The intro window's panels and the browsing window's controls are made once the intro
    // window has painted: none of them shows before the reader asks, and asking makes them
    // first in any case.
    FirstPaintWatch watch(*form2, [&] {
        try {
            form2->finishBuilding();
            main->finishBuilding();
        } catch (const std::exception& error) {
            QApplication::exit(reportFatal(seams, QString::fromUtf8(error.what()),
                                           reinterpret_cast<const void*>(&runProgram)));
        }
    });

    // An end the system asks for settles what was typed as a close does; nobody is there to
    // answer a box, so what cannot be written goes to the unsaved-text file unasked.
    EndRequests requests;
    int endingSignal = 0;
    QObject::connect(&requests, &EndRequests::signalled, &requests, [&](int number) {
        if (endingSignal != 0) return;
        endingSignal = number;
        if (const QString note = settleUnasked(*main); !note.isEmpty())
            qWarning("%s", qPrintable(note));
        // Every event loop ends, a box's included, and none starts again.
        QCoreApplication::exit(128 + number);
    });
    // The session manager asks before the session ends (the program may or may not be ended
    // after that): what was typed is written now, and what cannot be is put to the reader when
    // the session manager lets the program ask, else kept unasked.
    QList<content::UnsavedChange> leftAtSessionEnd;
    QObject::connect(
        &app, &QGuiApplication::commitDataRequest, &requests, [&](QSessionManager& manager) {
            bool asking = false;
            const bool goOn = settleAtSessionEnd(
                *main, [&] { return asking = manager.allowsInteraction(); },
                [](const QString& note) { qWarning("%s", qPrintable(note)); }, &leftAtSessionEnd);
            if (asking) manager.release();
            if (!goOn) manager.cancel();
        });
    // The session manager's last word (after a request to save that may have reached the
    // program as commitDataRequest, or, for a save of the session's state alone, not at all):
    // what was typed is written, or kept unasked, as for a signal.
    QuitRequestWatch quitRequests([&] {
        if (endingSignal != 0) return;
        if (const QString note = settleAtQuitRequest(*main, leftAtSessionEnd); !note.isEmpty())
            qWarning("%s", qPrintable(note));
        QCoreApplication::exit(0);
    });
    app.installEventFilter(&quitRequests);

    form2->show();
    // Non-zero only when making the controls left for later failed and the report was shown,
    // or when a signal ended the program.
    const int status = app.exec();
    // Nothing may settle through the browsing window once it is being taken down.
    app.removeEventFilter(&quitRequests);
    main.reset();
    form2.reset();
    return status;
}

}  // namespace shell
