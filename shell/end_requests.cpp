/*
 * Carries end-of-program signals from a signal handler into the Qt event loop through a
 * nonblocking socket pair. The handler writes each signal's number as one byte to the write end
 * kept in g_write. A QSocketNotifier on the read end calls readSignals, which drains the socket
 * and emits signalled once per byte. The destructor restores the handlers it replaced before it
 * closes the pair.
 */
#include "shell/end_requests.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <QSocketNotifier>

namespace shell {

namespace {

// The write end of the socket pair, for the signal handler; -1 while nothing listens.
volatile sig_atomic_t g_write = -1;

void onSignal(int number) {
    // errno is saved and restored because the interrupted code may be about to read it.
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(number);
    // Async-signal-safe: one write of one byte; a full socket drops it, which loses nothing
    // since a request is already waiting.
    if (g_write >= 0) (void)!::write(g_write, &byte, 1);
    errno = saved;
}

}  // namespace

EndRequests::EndRequests(QObject* parent) : QObject(parent) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0) return;
    m_read = pair[0];
    g_write = pair[1];
    m_notifier = new QSocketNotifier(m_read, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EndRequests::readSignals);

    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        struct sigaction previous {};
        if (::sigaction(kSignals[i], nullptr, &previous) != 0) continue;
        if (previous.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        if (::sigaction(kSignals[i], &action, &m_previous[i]) == 0) m_installed[i] = true;
    }
}

EndRequests::~EndRequests() {
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        if (m_installed[i]) ::sigaction(kSignals[i], &m_previous[i], nullptr);
    // Handlers are restored first, and g_write is cleared before the close, so no handler writes
    // to a closed or reused descriptor.
    if (m_notifier == nullptr) return;
    const int write = g_write;
    g_write = -1;
    ::close(write);
    delete m_notifier;
    ::close(m_read);
}

void EndRequests::readSignals() {
    unsigned char bytes[16];
    for (;;) {
        const ssize_t got = ::read(m_read, bytes, sizeof bytes);
        // Zero, or an error such as EAGAIN on the drained nonblocking socket, ends the loop.
        if (got <= 0) {
            if (got < 0 && errno == EINTR) continue;
            return;
        }
        for (ssize_t i = 0; i < got; ++i) Q_EMIT signalled(bytes[i]);
    }
}

}  // namespace shell
