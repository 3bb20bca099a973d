/*
 * Turns SIGTERM and SIGINT into the received signal through a socket pair. onSignal writes the
 * number into one end, and the notifier on the other end wakes readSignal in the event loop. The
 * descriptors are process-wide, so only the first instance sets them up; later ones stay
 * uninstalled.
 */
#include "app/termsignals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int pipeFds[2] = {-1, -1}; // [0] written by the handler, [1] read by the notifier

void onSignal(int signalNumber)
{
    // write can change errno, and the interrupted code may still read it.
    const int savedErrno = errno;
    const char byte = char(signalNumber);
    // A full buffer only drops a repeated signal.
    [[maybe_unused]] const ssize_t written = ::write(pipeFds[0], &byte, 1);
    errno = savedErrno;
}

void setHandler(int signalNumber, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(signalNumber, &action, nullptr);
}

} // namespace

TermSignals::TermSignals(QObject* parent) : QObject(parent)
{
    if (pipeFds[0] >= 0) return; // one catcher per process
    // SOCK_CLOEXEC keeps child processes from inheriting the ends.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipeFds) != 0) {
        pipeFds[0] = pipeFds[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(pipeFds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TermSignals::readSignal);
    install();
}

void TermSignals::install()
{
    if (!m_notifier) return;
    setHandler(SIGTERM, onSignal);
    setHandler(SIGINT, onSignal);
}

TermSignals::~TermSignals()
{
    if (!m_notifier) return;
    // The defaults go back before the ends close, so a late signal cannot write to a closed
    // descriptor.
    setHandler(SIGTERM, SIG_DFL);
    setHandler(SIGINT, SIG_DFL);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    // Reset so that a later instance can set up again.
    pipeFds[0] = pipeFds[1] = -1;
}

void TermSignals::readSignal()
{
    char byte = 0;
    if (::read(pipeFds[1], &byte, 1) != 1) return;
    setHandler(SIGTERM, SIG_DFL);
    setHandler(SIGINT, SIG_DFL);
    Q_EMIT received(int(byte));
}
