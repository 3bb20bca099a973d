/*
 * Tests how the data module's start-up handles files that are no healthy database, what a missing
 * version column does, and how the program ends on a signal. The helpers read and write whole
 * files and compare them page by page by Firebird's layout, so a test can damage chosen pages and
 * then show that start-up wrote to no data page. Each start-up test gives the data module an
 * embedded profile through useProfile before DataModuleCreate, then checks fTermination, fSelectDB
 * and the messages the test environment's dialogs collected. The signal test runs the built
 * program as its own process and watches it through /proc.
 */
#include "app/uiEnding.h"
#include "data/dmTamlo.h"
#include "platform/Dataset.h"
#include "platform/Paths.h"
#include "platform/uiDataBinder.h"
#include "support/TestDataModule.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <csignal>

namespace {

// The profile of an embedded database on the given file, handed to the data module in place of a
// stored profile.
TDBServerData embedded(const QString& file)
{
    TDBServerData d;
    d.Servertype = QStringLiteral("embedded");
    d.DBName = file;
    d.ServerOS = QStringLiteral("LINUX");
    return d;
}

// Replaces the data module's profile reader with one that always succeeds; data is captured by
// value, so the lambda stays valid after the caller's profile is gone. It has to be set before
// DataModuleCreate, which reads the profile.
void useProfile(Tdmtamlo_sql& dm, const TDBServerData& data)
{
    dm.readServerData = [data](TDBServerData& out) {
        out = data;
        return true;
    };
}

// An empty array both when the file cannot be opened and when it holds zero bytes.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only when the file opened and every byte was written; Truncate makes a shorter array
// replace a longer file in full.
bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Firebird's page layout: the page size at offset 16 of the header page,
// the page type in each page's first byte, a data page's relation at 20.
constexpr char kHeaderPage = 1, kTransactionPage = 3, kDataPage = 5;

// The two bytes at offset 16 read as little-endian; nothing checks the length, so the array must
// hold at least 18 bytes.
int pageSize(const QByteArray& file)
{
    return qFromLittleEndian<quint16>(file.constData() + 16);
}

// Pages that differ, leaving out the header and transaction-inventory pages:
// the engine writes those on every attachment, even one that only reads.
QList<int> changedPages(const QByteArray& before, const QByteArray& after)
{
    QList<int> changed;
    const int size = pageSize(before);
    // A changed length is reported as -1 before any page number, so the comparison with an empty
    // list fails on it.
    if (before.size() != after.size()) changed << -1;
    // Only whole pages present in both arrays are compared: with 8192-byte pages and a 20000-byte
    // file, pages 0 and 1 are checked and the last 3616 bytes are not.
    for (int page = 0; page < qMin(before.size(), after.size()) / size; ++page) {
        // The type is taken from the page as it was before, so a page is skipped only if it was a
        // header or transaction page in the first array.
        const char type = before.at(page * size);
        if (type == kHeaderPage || type == kTransactionPage) continue;
        if (before.mid(page * size, size) != after.mid(page * size, size)) changed << page;
    }
    return changed;
}

const QString kUpdateAnnounced = QStringLiteral("Das Update der Datenbank wird nun durchgeführt.");

} // namespace

// Start-up on files that are no healthy database, and the ending on a signal.
class TestStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Random bytes over a few pages: those of the settings table (start-up
    // reads them first; the file attaches, the version cannot be read), or
    // some in the middle (the engine reads them while attaching). Neither is
    // an older schema: no update runs against the file.
    void damagedDatabaseIsRefusedWithoutUpdate_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("settings pages") << "settings";
        QTest::newRow("pages in the middle") << "middle";
    }
    void damagedDatabaseIsRefusedWithoutUpdate()
    {
        QFETCH(QString, where);
        TestEnvironment env;
        TestDatabase db;
        // The relation id of SETTINGS is read while the database is open, because it is what
        // identifies that table's data pages in the raw file.
        const int settingsRelation =
            db.conn()
                .scalar(QStringLiteral(
                    "select RDB$RELATION_ID from RDB$RELATIONS where RDB$RELATION_NAME = 'SETTINGS'"))
                .toInt();
        // Closed before the raw bytes are read and rewritten, so the test's own attachment is not
        // on the file when start-up attaches.
        db.conn().close();
        QByteArray bytes = readAll(db.path());
        const int size = pageSize(bytes);
        const int pages = bytes.size() / size;
        QList<int> damaged;
        if (where == "settings") {
            // Every data page whose relation field at offset 20 holds the SETTINGS id; the check
            // below makes sure at least one is found, or the case would damage nothing.
            for (int page = 0; page < pages; ++page)
                if (bytes.at(page * size) == kDataPage &&
                    qFromLittleEndian<quint16>(bytes.constData() + page * size + 20) == settingsRelation)
                    damaged << page;
            QVERIFY(!damaged.isEmpty());
        } else {
            // Three pages in a row from the middle: with 200 pages these are 100, 101 and 102.
            damaged << pages / 2 << pages / 2 + 1 << pages / 2 + 2;
        }
        // A fixed seed gives the same damaged bytes on every run, so a failure can be repeated.
        QRandomGenerator random(4711);
        for (int page : std::as_const(damaged))
            for (int i = 0; i < size; ++i)
                bytes[page * size + i] = char(random.bounded(256));
        QVERIFY(writeAll(db.path(), bytes));

        {
            // The data module lives in this block so it is destroyed before the file is read back
            // below.
            Tdmtamlo_sql dm;
            useProfile(dm, embedded(db.path()));
            dm.DataModuleCreate();
            QVERIFY(dm.fTermination);
            QCOMPARE(dm.fSelectDB, 1); // the connection-parameters window follows
            const QStringList shown = env.dialogs().messages();
            // Exactly one box: a second one, such as the update announcement, fails here.
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown[0].startsWith(QStringLiteral("Die Datenbank „%1“ ist beschädigt").arg(db.path())),
                     qPrintable(shown[0]));
            QVERIFY(shown[0].contains(QStringLiteral("reparieren")));
            QVERIFY(!shown[0].contains(kUpdateAnnounced));
            // The engine's own text stands below.
            const QString engine = shown[0].section(QStringLiteral("Meldung der Datenbank:\n\r"), 1);
            // More than ten characters after the marker, so a message without the engine's text
            // fails.
            QVERIFY2(engine.size() > 10, qPrintable(shown[0]));
            QVERIFY(!dm.ZConnection1->isOpen());
        }
        // Compared with the damaged bytes: start-up may rewrite header and transaction pages, but
        // any other changed page would show that something wrote to the file.
        QCOMPARE(changedPages(bytes, readAll(db.path())), QList<int>{});
    }

    // The one failed version read that does mean an older schema: the column
    // does not exist yet. The update still runs there.
    void missingVersionColumnStillRunsTheUpdate()
    {
        TestEnvironment env;
        TestDatabase db;
        // Without the column the version read fails in the one way start-up takes for an older
        // schema.
        db.conn().execute(QStringLiteral("alter table settings drop DATABASE_VERSION"));
        db.conn().close();
        // A program folder with version info and update scripts; TAMLO_PROGRAM_DIR points start-up
        // at it.
        QTemporaryDir prog;
        auto write = [&](const QString& name, const QByteArray& text) {
            QFile f(prog.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        };
        write(QStringLiteral("VersInfo.txt"), "3.5\n");
        // The first script adds the column back and sets it to 3.5, which the last check reads
        // back to prove the script ran.
        write(QStringLiteral("SQL_UPDATE.SQL"), "alter table settings add DATABASE_VERSION DECIMAL(6,3);\n"
                                                "update settings set DATABASE_VERSION = 3.5;\n");
        write(QStringLiteral("SQL_UPDATE2.SQL"), "-- nothing\n");
        const QByteArray oldProg = qgetenv("TAMLO_PROGRAM_DIR");
        qputenv("TAMLO_PROGRAM_DIR", QFile::encodeName(prog.path()));
        Tdmtamlo_sql dm;
        useProfile(dm, embedded(db.path()));
        dm.DataModuleCreate();
        // The old value is put back after start-up; if the variable was unset, it stays set but
        // empty.
        qputenv("TAMLO_PROGRAM_DIR", oldProg);

        // On failure the joined messages show why start-up ended.
        QVERIFY2(!dm.fTermination, qPrintable(env.dialogs().messages().join('|')));
        const QStringList shown = env.dialogs().messages();
        QCOMPARE(shown.size(), 1);
        // A database without the column is shown with version 0.00.
        QVERIFY2(shown[0].contains(QStringLiteral("Ihre Datenbankversion:      0.00")), qPrintable(shown[0]));
        // The only box ends with the announcement; no error box comes before it.
        QVERIFY(shown[0].endsWith(kUpdateAnnounced));
        QCOMPARE(dm.ZConnection1->scalar(QStringLiteral("select DATABASE_VERSION from settings")).toDouble(),
                 3.5);
    }

    // Files that cannot even be attached: the message says what is wrong with
    // the file (not "not found"), with the engine's text below it.
    void unreadableFileSaysWhatIsWrong_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("start");
        QTest::newRow("zero bytes") << "empty"
                                    << QStringLiteral("Die Datenbank-Datei „%1“ ist leer (0 Byte)");
        QTest::newRow("first pages only")
            << "head" << QStringLiteral("Die Datenbank-Datei „%1“ ist unvollständig");
        QTest::newRow("random bytes")
            << "random" << QStringLiteral("Die Datei „%1“ ist keine Datenbank-Datei von Tamlo SQL");
    }
    void unreadableFileSaysWhatIsWrong()
    {
        QFETCH(QString, kind);
        QFETCH(QString, start);
        TestEnvironment env;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Tamlo_SQL.FDB"));
        const QByteArray empty = readAll(Paths::emptyDatabase());
        QByteArray bytes;
        // "head" keeps the first six pages of the empty database; "empty" leaves bytes empty and
        // writes a zero-byte file.
        if (kind == "head") bytes = empty.left(6 * pageSize(empty));
        if (kind == "random") {
            QRandomGenerator random(815);
            // 200000 random bytes from a fixed seed.
            bytes.resize(200000);
            for (char& c : bytes)
                c = char(random.bounded(256));
        }
        QVERIFY(writeAll(path, bytes));

        Tdmtamlo_sql dm;
        useProfile(dm, embedded(path));
        dm.DataModuleCreate();
        QVERIFY(dm.fTermination);
        QCOMPARE(dm.fSelectDB, 1);
        const QStringList shown = env.dialogs().messages();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].startsWith(start.arg(path)), qPrintable(shown[0]));
        // The file exists, so the text for a file not found must not be used.
        QVERIFY(!shown[0].contains(QStringLiteral("nicht im Standardordner gefunden")));
        const QString engine = shown[0].section(QStringLiteral("Meldung der Datenbank:\n\r"), 1);
        QVERIFY2(engine.size() > 10, qPrintable(shown[0]));
        // Byte for byte unchanged: start-up writes nothing to a file it cannot attach.
        QCOMPARE(readAll(path), bytes);
    }

    // On a signal nobody answers: edits that validate are posted, the others
    // cancelled, without a question.
    void pendingEditsArePostedOrCancelled()
    {
        TestDataModule m([](Connection& c) {
            c.execute(
                QStringLiteral("insert into authors (LASTNAME, FIRSTNAME) values ('Kästner', 'Erich')"));
            c.execute(QStringLiteral("insert into publishers (NAME) values ('Dressler')"));
        });
        Tdmtamlo_sql& dm = *m.dm;
        // Reopened so the query reads the current rows, the seeded author among them.
        dm.qryAuthors->close();
        dm.qryAuthors->open();
        QVERIFY(dm.qryAuthors->locate(QStringLiteral("LASTNAME"), QStringLiteral("Kästner")));
        dm.qryAuthors->edit();
        // A valid change left in edit: it must be posted.
        dm.qryAuthors->setValue(QStringLiteral("FIRSTNAME"), QStringLiteral("Emil"));

        // A record rule that refuses the record.
        auto* refusing = new Dataset(dm.ZConnection1, &dm, QStringLiteral("qryRefusing"));
        refusing->setSQL(QStringLiteral("select * from publishers"));
        refusing->setUpdateTable(QStringLiteral("PUBLISHERS"));
        // Posting always fails here, so the pending edit can only be cancelled.
        refusing->beforePost = [](Dataset&) { throw AbortOperation(); };
        refusing->open();
        refusing->first();
        refusing->edit();
        refusing->setValue(QStringLiteral("NAME"), QStringLiteral("Oetinger"));

        // A date control that holds no date: the record is dropped as a whole.
        QWidget window;
        // This dataset belongs to a window, not to the data module, yet the test expects it among
        // the cancelled ones.
        auto* readers = new Dataset(dm.ZConnection1, &window, QStringLiteral("qryWindowReaders"));
        readers->setSQL(QStringLiteral("select * from readers"));
        readers->setUpdateTable(QStringLiteral("READERS"));
        readers->setSequence(QStringLiteral("READERS_GEN"));
        readers->open();
        auto* binder = new DataBinder(readers, &window);
        auto* lastName = new QLineEdit(&window);
        auto* birthday = new QLineEdit(&window);
        binder->bindText(lastName, QStringLiteral("LASTNAME"));
        binder->bindDate(birthday, QStringLiteral("BIRTHDATE"));
        window.show();
        readers->insert();
        lastName->setText(QStringLiteral("Tischbein"));
        // February has no 31st, so the bound date field cannot take this text and the inserted
        // record has to go.
        birthday->setText(QStringLiteral("31.02.2015"));

        const Ending::PendingEdits done = Ending::finishPendingEdits(dm);
        QCOMPARE(done.posted, QStringList{QStringLiteral("qryAuthors")});
        // Compared as sets, as the order of the cancelled names is not fixed.
        QCOMPARE(QSet<QString>(done.cancelled.begin(), done.cancelled.end()),
                 (QSet<QString>{QStringLiteral("qryRefusing"), QStringLiteral("qryWindowReaders")}));
        for (Dataset* ds : {dm.qryAuthors, refusing, readers})
            QVERIFY2(!ds->isEditing(), qPrintable(ds->objectName()));
        QCOMPARE(
            m.scalar(QStringLiteral("select FIRSTNAME from authors where LASTNAME = 'Kästner'")).toString(),
            QStringLiteral("Emil"));
        // The refused change did not reach the database.
        QCOMPARE(m.scalar(QStringLiteral("select count(*) from publishers where NAME = 'Oetinger'")).toInt(),
                 0);
        // The inserted reader with the bad date was not stored.
        QCOMPARE(
            m.scalar(QStringLiteral("select count(*) from readers where LASTNAME = 'Tischbein'")).toInt(), 0);
        // No box waited for an answer.
        QVERIFY(m.dialogs().unexpected().isEmpty());
    }

    // The real program, on a temporary embedded database, ends in order on
    // SIGTERM (logout, shutdown) and SIGINT (Ctrl+C): exit status 0, and the
    // database is closed (another process can open the embedded file).
    void signalEndsTheProgram_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void signalEndsTheProgram()
    {
        QFETCH(int, signalNumber);
        const QString program =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../tamlo_sql"));
        // Fails rather than skips when the program is not built.
        QVERIFY2(QFile::exists(program), qPrintable(program + " is not built"));
        QTemporaryDir root;
        QDir(root.path()).mkpath(QStringLiteral("config"));
        QDir(root.path()).mkpath(QStringLiteral("data"));
        // Configuration, data and temporary files all go to folders under the temporary root, so
        // the program starts on its own database there.
        QDir(root.path()).mkpath(QStringLiteral("temp"));
        Connection::prepareEnvironment(); // the same engine lock folder for both processes
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // offscreen, so no display is needed.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("TAMLO_CONFIG_DIR"), root.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("TAMLO_DATA_DIR"), root.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("TAMLO_TEMP_DIR"), root.filePath(QStringLiteral("temp")));
        const QString database = root.filePath(QStringLiteral("data/Tamlo_SQL.FDB"));

        QProcess tamlo;
        tamlo.setProcessEnvironment(environment);
        tamlo.setProcessChannelMode(QProcess::ForwardedChannels);
        tamlo.start(program, {});
        QVERIFY(tamlo.waitForStarted());
        // The process id is used both for /proc and for sending the signal.
        const qint64 pid = tamlo.processId();
        // Up means: the database file is open and the program waits in its
        // event loop (asleep for a while).
        auto holdsDatabase = [&] {
            // Looks through the process's open file descriptors for a link to the database file.
            const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
            for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
                if (fd.symLinkTarget() == database) return true;
            return false;
        };
        auto asleep = [&] {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly)) return false;
            const QByteArray line = stat.readAll();
            // The state field follows the closing parenthesis of the command name; lastIndexOf
            // keeps a name containing ')' from shifting it, and "S" means an interruptible sleep.
            return line.mid(line.lastIndexOf(')') + 2, 1) == "S";
        };
        QTRY_VERIFY_WITH_TIMEOUT(holdsDatabase(), 60000);
        int quiet = 0;
        // Counts checks in a row that find the process asleep; any check that finds it running
        // resets the count, so ten in a row are needed.
        QTRY_VERIFY_WITH_TIMEOUT((quiet = asleep() ? quiet + 1 : 0) >= 10, 60000);

        // Sent with kill directly, since QProcess only offers SIGTERM and SIGKILL and SIGINT is
        // needed as well.
        QCOMPARE(::kill(pid_t(pid), signalNumber), 0);
        const bool ended = tamlo.waitForFinished(20000);
        // A process that did not end is killed so it does not outlive the test; the failure is
        // reported after that.
        if (!ended) {
            tamlo.kill();
            tamlo.waitForFinished();
        }
        QVERIFY2(ended, "the program did not end on the signal");
        QCOMPARE(tamlo.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tamlo.exitCode(), 0);

        ConnectParams params;
        params.database = database;
        // A new connection in the test process opens the embedded file and finds the single
        // settings row.
        Connection again;
        again.open(params);
        QCOMPARE(again.scalar(QStringLiteral("select count(*) from settings")).toInt(), 1);
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
