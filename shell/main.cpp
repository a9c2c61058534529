#include <csignal>

#include <QApplication>

#include "shell/end_requests.h"
#include "shell/startup.h"

int main(int argc, char* argv[]) {
    // The windows are placed and drawn without frames, and the keyboard group is switched,
    // through X11: on a Wayland desktop the program runs under XWayland, and only without any X
    // server does it try Wayland. A platform asked for (QT_QPA_PLATFORM, -platform) is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb;wayland");
    // Qt's own arguments are Qt's; the program reads none of its own.
    QApplication app(argc, argv);
    const int status = shell::runProgram(app);
    // Ended by a signal once everything was settled: end by that signal, as its sender expects.
    for (const int number : shell::EndRequests::kSignals) {
        if (status != 128 + number) continue;
        std::signal(number, SIG_DFL);
        std::raise(number);
    }
    return status;
}
