#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM (logout, shutdown, kill) and SIGINT (Ctrl+C in a terminal) reach the
// program as a Qt signal on the main thread: the handler only writes the
// signal's number into a socket pair (nothing else is safe inside a handler),
// a notifier reads it in the event loop. After the first signal the default
// handlers are back, so that a second one ends a program that hangs.
class TermSignals : public QObject
{
    Q_OBJECT
public:
    explicit TermSignals(QObject* parent = nullptr);
    ~TermSignals() override;

    // False when the socket pair could not be set up.
    bool isInstalled() const { return m_notifier != nullptr; }
    // Puts the handlers in place (again: a library that installs its own
    // replaces ours).
    void install();

Q_SIGNALS:
    void received(int signalNumber);

private:
    void readSignal();
    QSocketNotifier* m_notifier = nullptr;
};
