#pragma once

#include <QApplication>
#include <exception>

// QApplication whose notify() catches what escapes an event handler: the
// error is written to Error.log, shown through Dialogs, and the program goes on.
class TamloApplication : public QApplication
{
    Q_OBJECT
public:
    TamloApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
    // Handles an exception that escaped (also used by tests).
    static void handleException(std::exception_ptr error, QObject* receiver);
};
