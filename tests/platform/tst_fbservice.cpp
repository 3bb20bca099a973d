/*
 * Tests FbService, the wrapper around the service manager, for backup, restore with and without
 * replace, validation, repair and sweep. These run on the embedded engine and, when a test server
 * is configured, on that server. initTestCase builds one small library database in a directory
 * that lasts for the whole run, and each test works on its own copy in a temporary directory,
 * because creating a database is slow. The tests check the rows and blobs that come back, the
 * output lines gathered through collect, the DbError codes and texts of failures, the file modes,
 * and that a failed restore leaves no file behind. restoreNeverWaitsForInput starts this same
 * binary again to run restoreInChild in a process without a terminal.
 */
#include "platform/Connection.h"
#include "platform/FbService.h"
#include "support/TestDatabase.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <ibase.h>
#include <sys/stat.h>
#include <unistd.h>

// Backup, restore, validation and repair through the service manager, on the
// embedded engine and on the test server.
class TestFbService : public QObject
{
    Q_OBJECT

    const QString m_title = QStringLiteral("Die Schöne und das Ungeheuer – „Märchen“");

    // 33 characters with umlauts and ß, repeated 400 times, give a 13200-character text blob whose
    // exact return is checked after each restore.
    static QString notes() { return QStringLiteral("Grüße aus Köln, Weißdornstraße 7\n").repeated(400); }

    // 70000 bytes computed from the index by a fixed formula, so every call returns the same bytes
    // and a restored blob can be compared byte for byte. Its size is also the lower bound the
    // tests check a backup file against.
    static QByteArray cover()
    {
        QByteArray b(70000, '\0');
        for (int i = 0; i < b.size(); ++i)
            b[i] = char(i * 13 + i / 251);
        return b;
    }

    // Only the database path is set, which these tests treat as the embedded engine; the lock
    // timeout is kept short.
    static ConnectParams embedded(const QString& path)
    {
        ConnectParams p;
        p.database = path;
        p.lockTimeout = 2;
        return p;
    }

    // Holds the library for the whole run; QTemporaryDir removes it when the test object is
    // destroyed.
    QTemporaryDir m_templates;
    QString m_library; // three books: umlauts in a title, a text and a binary blob

    // Inserts IDs from through to, inclusive, all with the same title, notes and cover, so any row
    // can be checked against the same values.
    void addBooks(Connection& conn, int from, int to)
    {
        for (int id = from; id <= to; ++id)
            conn.execute(QStringLiteral("insert into BOOKS values (:ID, :TITLE, :NOTES, :COVER)"),
                         {{"ID", id}, {"TITLE", m_title}, {"NOTES", notes()}, {"COVER", cover()}});
    }

    // A copy of the library (creating a database takes the engine a while).
    bool copyLibrary(const QString& path)
    {
        // QFile::copy does not overwrite an existing file, so an earlier copy is removed first.
        QFile::remove(path);
        // The copy is made readable and writable by its owner alone, which gives the later mode
        // checks a known starting point.
        return QFile::copy(m_library, path) &&
               QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    // Three rows is the library as initTestCase built it; only row 1 is read back in full.
    void checkLibrary(const ConnectParams& p, int rows = 3)
    {
        Connection conn;
        conn.open(p);
        QCOMPARE(conn.scalar(QStringLiteral("select count(*) from BOOKS")).toInt(), rows);
        const ResultSet r = conn.select(QStringLiteral("select TITLE, NOTES, COVER from BOOKS where ID = 1"));
        QCOMPARE(r.value(0, "TITLE").toString(), m_title);
        QCOMPARE(r.value(0, "NOTES").toString(), notes());
        QCOMPARE(r.value(0, "COVER").toByteArray(), cover());
    }

    static FbService::LineCallback collect(QStringList& into)
    {
        // The lambda holds a reference to into, so the list must outlive every service call that
        // uses the callback.
        return [&into](const QString& line) { into << line; };
    }

    static QByteArray checksum(const QString& path)
    {
        QFile f(path);
        // An unreadable file gives an empty checksum, which differs from any real SHA-256 result.
        if (!f.open(QIODevice::ReadOnly)) return {};
        QCryptographicHash h(QCryptographicHash::Sha256);
        h.addData(&f);
        return h.result();
    }

    static int modeOf(const QString& path)
    {
        struct stat st;
        // Keeps only the permission bits, including setuid, setgid and sticky, so modes such as
        // 0600 and 0640 compare directly; -1 means stat failed.
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    }

    static QStringList filesIn(const QString& dir)
    {
        // Hidden files count too, and the list is sorted by name, so a before-and-after comparison
        // catches any file left over.
        return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // A backup of the library with 40 books, then cut as a row asks.
    enum class Damage
    {
        None,
        Truncated,
        Random,
        Empty
    };

    // Copies the library to a scratch database and adds rows 4 to 40, so the backup holds 40
    // books. It backs that up with default service parameters, deletes the scratch database, and
    // then damages the backup file as asked.
    void makeBackup(const QString& dir, const QString& fbk, Damage damage)
    {
        const QString db = dir + QStringLiteral("/quelle.fdb");
        QVERIFY(copyLibrary(db));
        {
            Connection conn;
            conn.open(embedded(db));
            addBooks(conn, 4, 40);
        }
        FbService(ServiceParams{}).backup(db, fbk);
        // Only the backup file remains, so a later restore cannot fall back on the source.
        QVERIFY(QFile::remove(db));
        QFile f(fbk);
        switch (damage) {
        case Damage::None:
            break;
        case Damage::Truncated:
            // resize works on the closed file by name; halving it keeps the beginning and drops
            // the rest, which the data rows expect to fail with a read error.
            QVERIFY(f.resize(f.size() / 2));
            break;
        case Damage::Random: {
            // Replaces the backup with 200000 pseudo-random bytes; the fixed seed makes the file
            // the same on every run.
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QByteArray bytes(200000, '\0');
            QRandomGenerator gen(4711);
            for (char& c : bytes)
                c = char(gen.generate());
            f.write(bytes);
            break;
        }
        case Damage::Empty:
            // A zero-length file, which the data rows expect to fail like random bytes, with a
            // missing backup description.
            QVERIFY(f.resize(0));
            break;
        }
    }

    // A plain enum, so its values fit into the int columns of the data rows.
    enum Op
    {
        Backup,
        Restore,
        RestoreReplace,
        Validate,
        Repair,
        Sweep
    };

private Q_SLOTS:
    void initTestCase()
    {
        // The library is created once here and copied by each test that needs it.
        m_library = m_templates.filePath(QStringLiteral("library.fdb"));
        Connection conn;
        conn.createDatabase(embedded(m_library));
        // NOTES is a text blob and COVER a binary blob, so both kinds of blob go through backup
        // and restore.
        conn.executeScript(
            QStringLiteral("create table BOOKS (ID integer not null primary key, TITLE varchar(200), "
                           "NOTES blob sub_type text, COVER blob sub_type binary);"));
        addBooks(conn, 1, 3);
    }

    void backupAndRestoreKeepEveryRow()
    {
        QTemporaryDir tmp;
        // The folder name has a space and an umlaut, so paths containing both go through the
        // service manager.
        const QString dir = tmp.path() + QStringLiteral("/Bücherei Süd");
        QVERIFY(QDir().mkpath(dir));
        const QString source = dir + QStringLiteral("/Bestand.fdb");
        const QString fbk = dir + QStringLiteral("/20240315_TAMLO_SQL.FBK");
        const QString restored = dir + QStringLiteral("/Wiederhergestellt.fdb");
        QVERIFY(copyLibrary(source));

        // Our own connection stays attached while the backup runs.
        Connection attached;
        attached.open(embedded(source));

        // One service object serves both backups and the restore.
        FbService svc{ServiceParams{}};
        int idle = 0;
        // Counts the idle hook calls; the check below requires at least one call per output line.
        svc.setIdleHook([&idle] { ++idle; });
        QStringList lines;
        svc.backup(source, fbk, collect(lines));
        // Larger than one cover, so the backup really carries the blob data.
        QVERIFY(QFileInfo(fbk).size() > cover().size());
        QVERIFY2(lines.size() > 10, qPrintable(lines.join('\n')));
        // The output must mention the source path, which works only if the path reached the engine
        // and came back in the same encoding.
        QVERIFY2(!lines.filter(source).isEmpty(), qPrintable(lines.join('\n'))); // UTF-8 path both ways
        QVERIFY(idle >= lines.size());
        // The attached connection is still usable after the backup and still sees all three rows.
        QCOMPARE(attached.scalar(QStringLiteral("select count(*) from BOOKS")).toInt(), 3);

        // A second backup into the same file replaces it.
        attached.execute(QStringLiteral("delete from BOOKS where ID = 3"));
        svc.backup(source, fbk);

        QStringList restoreLines;
        // Without replace, into a file that does not exist yet.
        svc.restore(fbk, restored, false, collect(restoreLines));
        QVERIFY2(!restoreLines.filter(dir).isEmpty(), qPrintable(restoreLines.join('\n')));
        // Two rows, so the restore used the second backup, taken after row 3 was deleted.
        checkLibrary(embedded(restored), 2);
    }

    void restoreReplacesExistingDatabase()
    {
        QTemporaryDir tmp;
        const QString source = tmp.filePath(QStringLiteral("source.fdb"));
        const QString target = tmp.filePath(QStringLiteral("target.fdb"));
        const QString fbk = tmp.filePath(QStringLiteral("source.fbk"));
        QVERIFY(copyLibrary(source));
        {
            Connection other;
            // A different database already sits at the target, with a table the library does not
            // have.
            other.createDatabase(embedded(target));
            other.executeScript(QStringLiteral("create table OLDSTUFF (ID integer);"));
        }
        FbService svc{ServiceParams{}};
        svc.backup(source, fbk);
        // Replace set to true lets the restore overwrite the existing target.
        svc.restore(fbk, target, true);

        checkLibrary(embedded(target));
        Connection conn;
        conn.open(embedded(target));
        // OLDSTUFF is gone from the system tables, so the old database was replaced, not merged.
        QCOMPARE(conn.scalar(QStringLiteral(
                                 "select count(*) from rdb$relations where rdb$relation_name = 'OLDSTUFF'"))
                     .toInt(),
                 0);
    }

    // What runs beside an attached Connection of this process, and what the
    // engine refuses (the caller closes its connection for those).
    void servicesBesideAnAttachedConnection_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<qlonglong>("refusedWith"); // 0 = runs
        // Zero means the service must run while the connection is attached.
        QTest::newRow("backup") << int(Backup) << 0LL;
        QTest::newRow("online validation") << int(Validate) << 0LL;
        QTest::newRow("sweep") << int(Sweep) << 0LL;
        // Restore with replace and repair need the database to themselves; these rows expect the
        // engine to refuse them with these codes.
        QTest::newRow("restore with replace") << int(RestoreReplace) << qlonglong(isc_obj_in_use);
        QTest::newRow("repair") << int(Repair) << qlonglong(isc_cant_validate);
    }

    void servicesBesideAnAttachedConnection()
    {
        QFETCH(int, op);
        QFETCH(qlonglong, refusedWith);
        QTemporaryDir tmp;
        const QString db = tmp.filePath(QStringLiteral("db.fdb"));
        const QString fbk = tmp.filePath(QStringLiteral("db.fbk"));
        QVERIFY(copyLibrary(db));
        FbService svc{ServiceParams{}};
        // The backup is made before the connection attaches, so the restore row has a file to
        // restore from.
        svc.backup(db, fbk);

        Connection attached;
        attached.open(embedded(db));
        try {
            switch (op) {
            case Backup:
                svc.backup(db, tmp.filePath(QStringLiteral("again.fbk")));
                break;
            case Validate:
                svc.validate(db);
                break;
            case Sweep:
                svc.sweep(db);
                break;
            case RestoreReplace:
                svc.restore(fbk, db, true);
                break;
            case Repair:
                svc.repair(db);
                break;
            }
            // Reached only when no DbError was thrown; the row must then have expected none.
            QVERIFY2(refusedWith == 0, "the engine ran a service that needs the database to itself");
        } catch (const DbError& e) {
            QVERIFY2(refusedWith != 0, qPrintable(e.message()));
            // A refusal must carry the expected code, not just any DbError.
            QVERIFY2(e.hasCode(long(refusedWith)), qPrintable(e.message()));
        }
        // Whatever happened, the attached connection still sees every row.
        QCOMPARE(attached.scalar(QStringLiteral("select count(*) from BOOKS")).toInt(), 3);
    }

    void healthyDatabaseHasNothingToReport()
    {
        QTemporaryDir tmp;
        const QString db = tmp.filePath(QStringLiteral("db.fdb"));
        QVERIFY(copyLibrary(db));
        FbService svc{ServiceParams{}};

        QStringList repairLines;
        // A repair of a sound database passes nothing to the callback.
        svc.repair(db, collect(repairLines));
        QVERIFY2(repairLines.isEmpty(), qPrintable(repairLines.join('\n')));

        QStringList validateLines;
        svc.validate(db, collect(validateLines));
        // Validation of a healthy database does write lines: they must name the table and must not
        // contain "error" in any letter case.
        QVERIFY(!validateLines.filter(QStringLiteral("BOOKS")).isEmpty()); // it did look at the table
        QVERIFY2(validateLines.filter(QStringLiteral("error"), Qt::CaseInsensitive).isEmpty(),
                 qPrintable(validateLines.join('\n')));
        checkLibrary(embedded(db));
    }

    void damagedRecordIsReportedAndMended()
    {
        QTemporaryDir tmp;
        const QString db = tmp.filePath(QStringLiteral("db.fdb"));
        qint64 pageSize = 0;
        qint64 pointerPage = 0;
        {
            Connection conn;
            conn.createDatabase(embedded(db));
            conn.executeScript(
                QStringLiteral("create table SHELF (ID integer not null primary key, NAME varchar(40));"));
            // 50 rows, so one damaged record leaves 49 behind.
            for (int i = 1; i <= 50; ++i)
                conn.execute(QStringLiteral("insert into SHELF values (:ID, 'Regal')"), {{"ID", i}});
            // The page size is taken from the monitoring table; it turns page numbers into file
            // offsets.
            pageSize = conn.scalar(QStringLiteral("select mon$page_size from mon$database")).toLongLong();
            // Page type 4 with sequence 0 selects the table's first pointer page from rdb$pages.
            pointerPage =
                conn.scalar(QStringLiteral("select p.rdb$page_number from rdb$pages p join rdb$relations r "
                                           "on r.rdb$relation_id = p.rdb$relation_id "
                                           "where r.rdb$relation_name = 'SHELF' and p.rdb$page_type = 4 "
                                           "and p.rdb$page_sequence = 0"))
                    .toLongLong();
        }
        // Overwrite the first record of the table's first data page (ODS 12:
        // the pointer page lists data pages from byte 32, a data page its
        // records as offset/length pairs from byte 24).
        {
            // f is closed when it leaves this block, before any service opens the database.
            QFile f(db);
            QVERIFY(f.open(QIODevice::ReadWrite));
            quint32 dataPage = 0;
            // For example, with a page size of 8192 and pointer page 10 the read starts at byte
            // 10*8192+32 = 81952 and takes the first data page number listed there.
            QVERIFY(f.seek(pointerPage * pageSize + 32));
            // The four bytes are read straight into the integer, in the host's byte order.
            QCOMPARE(f.read(reinterpret_cast<char*>(&dataPage), 4), 4);
            quint16 slot[2] = {0, 0};
            QVERIFY(f.seek(qint64(dataPage) * pageSize + 24));
            // slot[0] is the record's offset inside the data page and slot[1] its length.
            QCOMPARE(f.read(reinterpret_cast<char*>(slot), 4), 4);
            // The record must lie wholly within the page, so the overwrite below cannot reach into
            // the next page.
            QVERIFY(slot[0] > 0 && slot[1] > 0 && slot[0] + slot[1] <= pageSize);
            QVERIFY(f.seek(qint64(dataPage) * pageSize + slot[0]));
            // Overwrites only the record's bytes with one fixed byte value; the rest of the page
            // stays as it was.
            f.write(QByteArray(slot[1], char(0xA5)));
        }
        FbService svc{ServiceParams{}};

        QStringList validateLines;
        svc.validate(db, collect(validateLines));
        // Validation only reports, and its output must contain "ERRORS found".
        QVERIFY2(!validateLines.filter(QStringLiteral("ERRORS found")).isEmpty(),
                 qPrintable(validateLines.join('\n')));

        // The summary of what was found is the repair's protocol, not an error.
        // (Firebird 3 now and then leaves out the count lines that follow it.)
        QStringList repairLines;
        svc.repair(db, collect(repairLines));
        QVERIFY2(!repairLines.isEmpty(), "the repair reported nothing");
        QCOMPARE(repairLines.first(), QStringLiteral("Summary of validation errors"));
        // A repair output with no count lines also passes, since the loop then runs zero times.
        for (const QString& line : repairLines.mid(1))
            QVERIFY2(line.startsWith(QStringLiteral("Number of ")), qPrintable(line));

        // Mended: the damaged record is skipped, the rest backs up and restores.
        const QString fbk = tmp.filePath(QStringLiteral("mended.fbk"));
        const QString restored = tmp.filePath(QStringLiteral("mended.fdb"));
        svc.backup(db, fbk);
        svc.restore(fbk, restored, false);
        Connection conn;
        conn.open(embedded(restored));
        // 50 rows minus the one damaged record.
        QCOMPARE(conn.scalar(QStringLiteral("select count(*) from SHELF")).toInt(), 49);
    }

    void failuresCarryTheEngineText_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("file");
        QTest::addColumn<qlonglong>("code");
        QTest::addColumn<QString>("text");
        // In every row "Bestand.fdb" is a library of 3 books, "Bestand.fbk" its
        // backup, "kaputt.fbk" a file that is no backup.
        QTest::newRow("backup of a missing database")
            << int(Backup) << "Fehlt.fdb"
            << "x.fbk" << qlonglong(DbError::IoError) << "Fehlt.fdb";
        // The backup file cannot be opened in a folder that does not exist; the message names the
        // file path.
        QTest::newRow("backup into a missing folder")
            << int(Backup) << "Bestand.fdb"
            << "gibt es nicht/x.fbk" << qlonglong(isc_gbak_open_bkup_error) << "gibt es nicht/x.fbk";
        QTest::newRow("replacing restore from a missing file")
            << int(RestoreReplace) << "Bestand.fdb"
            << "Fehlt.fbk" << qlonglong(isc_gbak_open_bkup_error) << "Fehlt.fbk";
        // kaputt.fbk holds 20000 'x' bytes, which the restore rejects for lacking the backup
        // description record.
        QTest::newRow("restore from a file that is no backup")
            << int(Restore) << "Neu.fdb"
            << "kaputt.fbk" << qlonglong(isc_gbak_missing_bkup_desc) << "expected backup description record";
        // Without replace, restoring over an existing database fails with isc_gbak_db_exists and
        // names that database.
        QTest::newRow("restore over an existing database without replace")
            << int(Restore) << "Bestand.fdb"
            << "Bestand.fbk" << qlonglong(isc_gbak_db_exists) << "Bestand.fdb";
        // The file column is empty because validation takes no backup file.
        QTest::newRow("validation of a missing database") << int(Validate) << "Fehlt.fdb"
                                                          << "" << qlonglong(DbError::IoError) << "Fehlt.fdb";
    }

    void failuresCarryTheEngineText()
    {
        QFETCH(int, op);
        QFETCH(QString, database);
        QFETCH(QString, file);
        QFETCH(qlonglong, code);
        QFETCH(QString, text);
        QTemporaryDir tmp;
        const QString library = tmp.filePath(QStringLiteral("Bestand.fdb"));
        QVERIFY(copyLibrary(library));
        FbService svc{ServiceParams{}};
        // The backup and the junk file are made for every row, whichever of them the row uses.
        svc.backup(library, tmp.filePath(QStringLiteral("Bestand.fbk")));
        QFile junk(tmp.filePath(QStringLiteral("kaputt.fbk")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(20000, 'x'));
        junk.close();

        const QString db = tmp.filePath(database);
        const QString fbk = tmp.filePath(file);
        try {
            switch (op) {
            case Backup:
                svc.backup(db, fbk);
                break;
            case Restore:
                svc.restore(fbk, db, false);
                break;
            case RestoreReplace:
                svc.restore(fbk, db, true);
                break;
            case Validate:
                svc.validate(db);
                break;
            }
            // A row whose call returns normally fails here.
            QFAIL("no DbError");
        } catch (const DbError& e) {
            QVERIFY2(e.hasCode(long(code)), qPrintable(e.message()));
            QVERIFY2(e.message().contains(text), qPrintable(e.message()));
        }
        // None of these failures touched the library.
        checkLibrary(embedded(library));
    }

    // A backup that is cut off, random bytes or empty never replaces the
    // library, nor leaves a database (or any other file) behind.
    void badBackupLeavesTheLibraryAlone_data()
    {
        QTest::addColumn<int>("damage");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<qlonglong>("code");
        // Pairs each damage kind with its expected code. Each kind gives two rows, one restoring
        // over the library with replace and one into a new file, so six rows in all.
        const struct
        {
            const char* name;
            Damage damage;
            long code;
        } kinds[] = {{"truncated", Damage::Truncated, isc_gbak_read_error},
                     {"random bytes", Damage::Random, isc_gbak_missing_bkup_desc},
                     {"empty file", Damage::Empty, isc_gbak_missing_bkup_desc}};
        for (const auto& k : kinds) {
            QTest::addRow("%s over the library", k.name) << int(k.damage) << true << qlonglong(k.code);
            QTest::addRow("%s into a new file", k.name) << int(k.damage) << false << qlonglong(k.code);
        }
    }

    void badBackupLeavesTheLibraryAlone()
    {
        QFETCH(int, damage);
        QFETCH(bool, replace);
        QFETCH(qlonglong, code);
        QTemporaryDir tmp;
        const QString library = tmp.filePath(QStringLiteral("Bestand.fdb"));
        const QString fbk = tmp.filePath(QStringLiteral("Sicherung.fbk"));
        // Builds the damaged backup first, then a fresh library beside it, since makeBackup
        // deletes its own source database.
        makeBackup(tmp.path(), fbk, Damage(damage));
        QVERIFY(copyLibrary(library));
        const QString target = replace ? library : tmp.filePath(QStringLiteral("Neu.fdb"));
        // The checksum and the file list are taken before the restore, so any change to the
        // library's bytes and any new or missing file shows up.
        const QByteArray before = checksum(library);
        const QStringList files = filesIn(tmp.path());

        QStringList lines;
        try {
            // lines only gives the restore a callback; its content is not checked.
            FbService(ServiceParams{}).restore(fbk, target, replace, collect(lines));
            QFAIL("a damaged backup was restored");
        } catch (const DbError& e) {
            QVERIFY2(e.hasCode(long(code)), qPrintable(e.message()));
            // The message must begin with a German sentence that names both the backup and the
            // target and says the database is unchanged.
            QVERIFY2(
                e.message().startsWith(QStringLiteral("Die Wiederherstellung aus \"%1\" ist fehlgeschlagen. "
                                                      "Die Datenbank \"%2\" ist unverändert.")
                                           .arg(fbk, target)),
                qPrintable(e.message()));
        }
        QCOMPARE(checksum(library), before);
        // A new file here would mean the failed restore left a partial database or a temporary
        // file behind.
        QCOMPARE(filesIn(tmp.path()), files);
        checkLibrary(embedded(library));
    }

    void goodBackupReplacesTheLibrary()
    {
        QTemporaryDir tmp;
        const QString library = tmp.filePath(QStringLiteral("Bestand.fdb"));
        const QString fbk = tmp.filePath(QStringLiteral("Sicherung.fbk"));
        makeBackup(tmp.path(), fbk, Damage::None);
        QVERIFY(copyLibrary(library));
        // A mode other than the 0600 that copyLibrary sets, so the check at the end proves the
        // restore keeps the replaced file's mode.
        QVERIFY(::chmod(QFile::encodeName(library).constData(), 0640) == 0);
        const QStringList files = filesIn(tmp.path());

        QStringList lines;
        FbService(ServiceParams{}).restore(fbk, library, true, collect(lines));
        // The restore output must report restored records.
        QVERIFY2(!lines.filter(QStringLiteral("records restored")).isEmpty(), qPrintable(lines.join('\n')));
        // The 40 rows of the backup replace the 3 of the library.
        checkLibrary(embedded(library), 40);
        QCOMPARE(filesIn(tmp.path()), files); // nothing left beside it
        QCOMPARE(modeOf(library), 0640);
    }

    // gbak used to ask the terminal, else its standard input, for the next
    // volume of a backup that breaks off ("Press return to reopen that
    // file"), and wait there for good. Run in a process of its own session
    // (no terminal) whose standard input stays open and silent.
    void restoreNeverWaitsForInput()
    {
        QTemporaryDir tmp;
        const QString fbk = tmp.filePath(QStringLiteral("halb.fbk"));
        makeBackup(tmp.path(), fbk, Damage::Truncated);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TAMLO_TEST_RESTORE_FBK"), fbk);
        env.insert(QStringLiteral("TAMLO_TEST_RESTORE_DB"), tmp.filePath(QStringLiteral("neu.fdb")));
        child.setProcessEnvironment(env);
        // setsid puts the child into a new session with no controlling terminal, so a prompt
        // cannot reach a terminal and could only read the standard input pipe.
        child.setChildProcessModifier([] { ::setsid(); });
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Passing the function name makes the child run restoreInChild alone; its environment
        // carries the two paths.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("restoreInChild")});
        QVERIFY(child.waitForStarted());
        // The pipe to its standard input stays open and nobody writes to it.
        const bool ended = child.waitForFinished(60000);
        if (!ended) {
            child.kill();
            // Waits for the killed child so that it has ended before the test goes on.
            child.waitForFinished();
        }
        QVERIFY2(ended, "the restore waits for input");
        const QByteArray out = child.readAllStandardOutput();
        QVERIFY2(child.exitCode() == 0, out.constData());
        // The child's own test result must be a pass, not just a zero exit code.
        QVERIFY2(out.contains("PASS   : TestFbService::restoreInChild()"), out.constData());
        // The failed restore left no database behind.
        QVERIFY(!QFile::exists(tmp.filePath(QStringLiteral("neu.fdb"))));
    }

    // The child of restoreNeverWaitsForInput.
    void restoreInChild()
    {
        const QString fbk = qEnvironmentVariable("TAMLO_TEST_RESTORE_FBK");
        // In a normal run the variables are unset and the function skips itself.
        if (fbk.isEmpty()) QSKIP("run by restoreNeverWaitsForInput");
        // The cut-off backup must end in a DbError rather than in a wait.
        QVERIFY_THROWS_EXCEPTION(
            DbError,
            FbService(ServiceParams{}).restore(fbk, qEnvironmentVariable("TAMLO_TEST_RESTORE_DB"), false));
    }

    void backupIsForTheOwnerOnly_data()
    {
        QTest::addColumn<int>("before"); // -1: no file yet
        QTest::newRow("new file") << -1;
        // An earlier backup file readable by everyone.
        QTest::newRow("older backup open to all") << 0644;
    }

    void backupIsForTheOwnerOnly()
    {
        QFETCH(int, before);
        QTemporaryDir tmp;
        const QString db = tmp.filePath(QStringLiteral("db.fdb"));
        const QString fbk = tmp.filePath(QStringLiteral("db.fbk"));
        QVERIFY(copyLibrary(db));
        if (before >= 0) {
            QFile f(fbk);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(100000, 'x'));
            f.close();
            QVERIFY(::chmod(QFile::encodeName(fbk).constData(), mode_t(before)) == 0);
        }
        // With umask 022 a newly created file would get 0644, so a 0600 result shows that the
        // backup sets the mode itself; the old mask is put back right after.
        const mode_t oldMask = ::umask(022);
        FbService(ServiceParams{}).backup(db, fbk);
        ::umask(oldMask);
        // Whether the file was new or existed with 0644, the backup ends up as 0600.
        QCOMPARE(modeOf(fbk), 0600);
        // Still a complete backup.
        FbService(ServiceParams{}).restore(fbk, tmp.filePath(QStringLiteral("zurueck.fdb")), false);
        checkLibrary(embedded(tmp.filePath(QStringLiteral("zurueck.fdb"))));
    }

    void serverBackupAndRestore()
    {
        // Skipped unless a test server is configured.
        if (!TestServer::available()) QSKIP("no test server (TAMLO_TEST_FB_PORT)");
        const QString dir = qEnvironmentVariable("TAMLO_TEST_FB_DIR");
        // The server's database folder must be given too, since every path below lies in it.
        QVERIFY(!dir.isEmpty());
        // The process ID in every file name keeps runs that share the server folder apart.
        const QString tag = QString::number(QCoreApplication::applicationPid());
        ConnectParams source = TestServer::aliasParams();
        source.database = dir + QStringLiteral("/fbservice_%1.fdb").arg(tag);
        // The backup name has a space and an umlaut, which have to pass through to the server.
        const QString fbk = dir + QStringLiteral("/fbservice_%1 Sicherung ä.fbk").arg(tag);
        ConnectParams restored = source;
        restored.database = dir + QStringLiteral("/fbservice_%1_restored.fdb").arg(tag);
        // The copy is made through the local file system, so the server folder must also be
        // reachable from this process.
        QVERIFY(copyLibrary(source.database));

        // Service parameters are derived from the connection parameters, with an explicit user and
        // password.
        FbService svc(ServiceParams::fromConnection(source, source.user, source.password));
        // serverVersion contacts the server, and its text must name Firebird.
        QVERIFY2(svc.serverVersion().contains(QStringLiteral("Firebird")), qPrintable(svc.serverVersion()));
        QStringList lines;
        svc.backup(source.database, fbk, collect(lines));
        QVERIFY(!lines.isEmpty());
        QVERIFY(QFileInfo(fbk).size() > cover().size()); // the server wrote it into its own folder
        // Replace set to true; the same lines list gathers the output of both calls.
        svc.restore(fbk, restored.database, true, collect(lines));
        checkLibrary(restored);

        // Half a backup leaves the restored library as it is, and no
        // database beside it.
        const QString half = dir + QStringLiteral("/fbservice_%1_halb.fbk").arg(tag);
        // The half backup is a copy, so fbk stays complete for the later checks.
        QVERIFY(QFile::copy(fbk, half));
        QVERIFY(QFile(half).resize(QFileInfo(half).size() / 2));
        const QStringList files = filesIn(dir);
        // Restoring from half a backup over the restored library must fail.
        QVERIFY_THROWS_EXCEPTION(DbError, svc.restore(half, restored.database, true));
        checkLibrary(restored);
        QCOMPARE(filesIn(dir), files);
        // Backups are expected to be 0600, but this is checked only when this process owns the
        // file; a server running under another user creates it under its own account.
        QVERIFY(modeOf(fbk) == 0600 || QFileInfo(fbk).ownerId() != ::geteuid());
        QFile::remove(half);

        // Clean errors for the caller's choice of account.
        ServiceParams wrong = ServiceParams::fromConnection(source, source.user, QStringLiteral("falsch"));
        try {
            FbService(wrong).backup(source.database, fbk);
            QFAIL("a wrong password was accepted");
        } catch (const DbError& e) {
            QVERIFY2(e.hasCode(DbError::LoginFailed), qPrintable(e.message()));
        }
        ServiceParams closed = ServiceParams::fromConnection(source, source.user, source.password);
        // The test expects nothing to listen on port 1, so contacting the server must throw a
        // DbError.
        closed.port = 1;
        QVERIFY_THROWS_EXCEPTION(DbError, FbService(closed).serverVersion());

        // Removes the files this test created in the shared server folder.
        QFile::remove(source.database);
        QFile::remove(restored.database);
        QFile::remove(fbk);
    }
};

// QTEST_GUILESS_MAIN creates a QCoreApplication and runs every test function unless one is named
// on the command line, which restoreNeverWaitsForInput relies on for its child.
QTEST_GUILESS_MAIN(TestFbService)
#include "tst_fbservice.moc"
