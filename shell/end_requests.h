#pragma once

#include <signal.h>

#include <array>

#include <QObject>

class QSocketNotifier;

namespace shell {

// Brings the system's requests to end the program into the event loop: SIGTERM (what a logout
// or a shutdown sends), SIGHUP (the terminal went away) and SIGINT (Ctrl+C). The signal handler
// only writes the signal's number into a socket pair; the event loop reads it and emits
// `signalled`, where anything may be done. A signal that was ignored when the object was made
// (nohup, a background job) stays ignored. The previous handling comes back when the object
// goes.
class EndRequests : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EndRequests)

public:
    static constexpr std::array<int, 3> kSignals = {SIGTERM, SIGHUP, SIGINT};

    explicit EndRequests(QObject* parent = nullptr);
    ~EndRequests() override;

    // Whether the signals are caught (a socket pair could be made).
    bool isActive() const { return m_notifier != nullptr; }

Q_SIGNALS:
    void signalled(int number);

private:
    void readSignals();

    int m_read = -1;
    QSocketNotifier* m_notifier = nullptr;
    std::array<struct sigaction, kSignals.size()> m_previous{};
    std::array<bool, kSignals.size()> m_installed{};
};

}  // namespace shell
