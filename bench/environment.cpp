/*
 * Sets up a bench process so that it runs apart from the user's own settings and needs no one at
 * the keyboard. prepareProcess points the configuration and data variables at folders below
 * workDir(), unless the caller already set them, then calls Connection::prepareEnvironment and
 * installs a Dialogs that only prints. Each dialog call writes one tagged line to stderr and
 * returns a declining or empty answer.
 */
#include "bench/environment.h"

#include "platform/Connection.h"
#include "platform/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

namespace Bench {

namespace {

// Built on first use and shared by every dialog print.
QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

class PrintingDialogs : public Dialogs
{
public:
    void showMessage(const QString& text) override { print(QStringLiteral("Meldung"), text); }
    Button message(const QString& text, Icon, Buttons buttons, const QString&) override
    {
        print(QStringLiteral("Meldung"), text);
        return declining(buttons);
    }
    QString inputText(const QString&, const QString& prompt, const QString& value, bool* ok, bool) override
    {
        print(QStringLiteral("Eingabe"), prompt);
        // The entry is reported as not confirmed, and the caller's value comes back unchanged.
        if (ok) *ok = false;
        return value;
    }
    QString openFileName(const QString& caption, const QString&, const QString&) override
    {
        print(QStringLiteral("Datei"), caption);
        return {};
    }
    QString saveFileName(const QString& caption, const QString&, const QString&) override
    {
        print(QStringLiteral("Datei"), caption);
        return {};
    }
    QString folderName(const QString& caption, const QString&) override
    {
        print(QStringLiteral("Ordner"), caption);
        return {};
    }
    int execModal(QWidget*) override
    {
        print(QStringLiteral("Fenster"), QStringLiteral("(nicht gezeigt)"));
        return 0;
    }

private:
    static void print(const QString& kind, const QString& text)
    {
        // Line breaks become " | " so that each dialog fills one stderr line. "\n\r" pairs are
        // replaced first, so each pair turns into one separator instead of two.
        QString oneLine = text;
        oneLine.replace(QLatin1String("\n\r"), QLatin1String(" | "))
            .replace(QChar('\n'), QLatin1String(" | "));
        err() << QStringLiteral("[%1] %2").arg(kind, oneLine) << Qt::endl;
    }
};

void setDefault(const char* name, const QString& value)
{
    // Only an unset or empty variable is filled, so a folder the caller chose is kept. The folder
    // is created before the variable names it.
    if (qEnvironmentVariableIsEmpty(name)) {
        QDir().mkpath(value);
        qputenv(name, QFile::encodeName(value));
    }
}

} // namespace

QString workDir()
{
    const QString dir = qEnvironmentVariable("TAMLO_BENCH_DIR");
    return dir.isEmpty() ? QDir::tempPath() + QStringLiteral("/tamlo_bench") : QDir::cleanPath(dir);
}

QString defaultLibrary()
{
    return workDir() + QStringLiteral("/library.fdb");
}

void prepareProcess()
{
    // Both defaults are in place before Connection::prepareEnvironment runs and before the
    // printing dialogs replace the current instance.
    setDefault("TAMLO_CONFIG_DIR", workDir() + QStringLiteral("/config"));
    setDefault("TAMLO_DATA_DIR", workDir() + QStringLiteral("/data"));
    Connection::prepareEnvironment();
    Dialogs::setInstance(std::make_unique<PrintingDialogs>());
}

} // namespace Bench
