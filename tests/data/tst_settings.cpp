/*
 * Tests TSettings, the typed wrapper over the single settings row, against a real test database.
 * Each test builds a Fixture that sets up the dataset the way the data module does, and it reads
 * stored values back with direct SQL so the wrapper's own cache cannot hide what was written.
 * Data-driven tests name a getter or setter by string in each data row and look up the lambda in a
 * static table, so rows of different value types share one column layout. Setters must leave the
 * dataset in edit mode with nothing stored until post. The window rules are tested as static
 * functions without a database.
 */
#include "data/settings.h"
#include "platform/Dataset.h"
#include "support/TestDatabase.h"

#include <QHash>
#include <QTest>
#include <functional>
#include <memory>
#include <stdexcept>

// The typed view of the settings row: defaults of empty columns, values that
// come through, setters that write through the dataset, and the rules of the
// settings window (inventory-number example, lending-limit combination).
class TestSettings : public QObject
{
    Q_OBJECT

    using Getter = std::function<QVariant(const TSettings&)>;
    using Setter = std::function<void(TSettings&)>;

    // The shared settings dataset as the data module creates it.
    struct Fixture
    {
        // Members are built in declaration order: the environment first, then the database, then
        // the dataset that uses its connection, then the wrapper over the dataset. They are
        // destroyed in the reverse order, so no member outlives what it uses.
        TestEnvironment env;
        TestDatabase db;
        Dataset qry{&db.conn(), nullptr, QStringLiteral("qrySettings")};
        TSettings settings{&qry};

        Fixture()
        {
            // setUpdateTable names the table that post writes to. The SQL selects every column, so
            // any column a getter reads is available.
            qry.setSQL(QStringLiteral("select * from settings"));
            qry.setUpdateTable(QStringLiteral("SETTINGS"));
        }
        // The stored value as text, "<null>" for null.
        QString stored(const QString& column)
        {
            // The cast to varchar lets numbers, dates and text all compare as one string, and
            // coalesce turns null into "<null>" so a null stays distinct from an empty string. The
            // query has no where clause, so the scalar is the value in the single row.
            return db.conn()
                .scalar(QStringLiteral("select coalesce(cast(%1 as varchar(8000)), '<null>') from settings")
                            .arg(column))
                .toString();
        }
    };

    // The table is built once, on the first call, as a function-local static. Each lambda wraps
    // its result in QVariant. Some lambdas bind a fixed argument: reminder number 2, fbName index
    // 8, and report key "rep_Receipt".
    static const QHash<QString, Getter>& getters()
    {
        static const QHash<QString, Getter> g{
            {"historyStart", [](const TSettings& s) { return QVariant(s.historyStart()); }},
            {"countryCode", [](const TSettings& s) { return QVariant(s.countryCode()); }},
            {"invAppPort", [](const TSettings& s) { return QVariant(s.invAppPort()); }},
            {"showTips", [](const TSettings& s) { return QVariant(s.showTips()); }},
            {"invAuto", [](const TSettings& s) { return QVariant(s.invAuto()); }},
            {"invResetYear", [](const TSettings& s) { return QVariant(s.invResetYear()); }},
            {"readPromotion", [](const TSettings& s) { return QVariant(s.readPromotion()); }},
            {"maxBooks", [](const TSettings& s) { return QVariant(s.maxBooks()); }},
            {"reminder2", [](const TSettings& s) { return QVariant(s.reminder(2)); }},
            {"resTime", [](const TSettings& s) { return QVariant(s.resTime()); }},
            {"replacementFeeCents", [](const TSettings& s) { return QVariant(s.replacementFee().cents()); }},
            {"schoolBookReturnDate", [](const TSettings& s) { return QVariant(s.schoolBookReturnDate()); }},
            {"repReceipt", [](const TSettings& s) { return QVariant(s.repReceipt()); }},
            {"reportSetting", [](const TSettings& s) { return QVariant(s.reportSetting("rep_Receipt")); }},
            {"libraryType", [](const TSettings& s) { return QVariant(s.libraryType()); }},
            {"bookLabelType", [](const TSettings& s) { return QVariant(s.bookLabelType()); }},
            {"invAddYear", [](const TSettings& s) { return QVariant(s.invAddYear()); }},
            {"collationClause", [](const TSettings& s) { return QVariant(s.collationClause()); }},
            {"fbName8", [](const TSettings& s) { return QVariant(s.fbName(8)); }},
            {"simplePassword", [](const TSettings& s) { return QVariant(s.simplePassword()); }},
            {"backupDir", [](const TSettings& s) { return QVariant(s.backupDir()); }},
            {"databaseVersion", [](const TSettings& s) { return QVariant(s.databaseVersion()); }},
        };
        return g;
    }

    static const QHash<QString, Setter>& setters()
    {
        // Keys match the setter column of the data rows. "receipt, any case" passes the lower-case
        // key "rep_receipt", and the row expects it to reach REP_RECEIPT.
        static const QHash<QString, Setter> s{
            {"invAppPort 20030", [](TSettings& t) { t.setInvAppPort(20030); }},
            {"no password", [](TSettings& t) { t.setSimplePassword(QString()); }},
            {"password digest",
             [](TSettings& t) { t.setSimplePassword("5f933566e6a228758725650790720349"); }},
            {"year before number", [](TSettings& t) { t.setInvAddYear(TSettings::YearBeforeNumber); }},
            {"simple labels", [](TSettings& t) { t.setBookLabelType(TSettings::SimpleLabels); }},
            {"public library", [](TSettings& t) { t.setLibraryType(TSettings::PublicLibrary); }},
            {"no tips", [](TSettings& t) { t.setShowTips(false); }},
            {"reminder 3", [](TSettings& t) { t.setReminder(3, 9); }},
            {"free text 5", [](TSettings& t) { t.setFtName(5, QStringLiteral("Standort")); }},
            {"receipt, any case", [](TSettings& t) { t.setReportSetting("rep_receipt", "Quittung.fr3"); }},
            {"return date", [](TSettings& t) { t.setSchoolBookReturnDate(QDate(2025, 7, 15)); }},
            {"fee", [](TSettings& t) { t.setReplacementFee(Money::fromCents(375)); }},
            {"history", [](TSettings& t) { t.setHistoryStart(45); }},
            {"mail text", [](TSettings& t) { t.setResMailText(QStringLiteral("%s,\r\nabholbereit: %s")); }},
        };
        return s;
    }

private Q_SLOTS:
    void readsColumnsWithDefaults_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("getter");
        QTest::addColumn<QVariant>("expected");
        // An invalid QVariant is bound as SQL NULL. The rows show that for HISTORYSTART and
        // INVAPPPORT both 0 and null fall back to the default (30 and 20010), while a real value
        // comes through.
        const QVariant null;
        auto row = [](const char* name, const QString& column, const QVariant& value, const QString& getter,
                      const QVariant& expected) {
            QTest::newRow(name) << column << value << getter << expected;
        };
        row("HISTORYSTART 0", "HISTORYSTART", 0, "historyStart", 30);
        row("HISTORYSTART null", "HISTORYSTART", null, "historyStart", 30);
        row("HISTORYSTART 14", "HISTORYSTART", 14, "historyStart", 14);
        row("COUNTRYCODE empty", "COUNTRYCODE", "", "countryCode", "DE");
        row("COUNTRYCODE null", "COUNTRYCODE", null, "countryCode", "DE");
        // A country code of blanks alone counts as empty and also gives DE.
        row("COUNTRYCODE blanks", "COUNTRYCODE", "  ", "countryCode", "DE");
        row("COUNTRYCODE AT", "COUNTRYCODE", "AT", "countryCode", "AT");
        row("INVAPPPORT 0", "INVAPPPORT", 0, "invAppPort", 20010);
        row("INVAPPPORT null", "INVAPPPORT", null, "invAppPort", 20010);
        row("INVAPPPORT 20020", "INVAPPPORT", 20020, "invAppPort", 20020);
        row("SHOWTIPS null", "SHOWTIPS", null, "showTips", false);
        row("SHOWTIPS 1", "SHOWTIPS", 1, "showTips", true);
        row("INV_AUTO null", "INV_AUTO", null, "invAuto", false);
        row("INV_AUTO 1", "INV_AUTO", 1, "invAuto", true);
        row("INV_RESETYEAR null", "INV_RESETYEAR", null, "invResetYear", false);
        row("READPROMOTION null", "READPROMOTION", null, "readPromotion", 0);
        row("READPROMOTION 1", "READPROMOTION", 1, "readPromotion", 1);
        row("MAXBOOKS null", "MAXBOOKS", null, "maxBooks", 0);
        row("MAXBOOKS 7", "MAXBOOKS", 7, "maxBooks", 7);
        row("REMINDER2 null", "REMINDER2", null, "reminder2", 0);
        row("REMINDER2 4", "REMINDER2", 4, "reminder2", 4);
        row("RES_TIME 10", "RES_TIME", 10, "resTime", 10);
        row("REPLACEMENTFEE null", "REPLACEMENTFEE", null, "replacementFeeCents", qint64(0));
        // The fee is read exactly into cents: "1234567.89" becomes 123456789, with no
        // floating-point rounding.
        row("REPLACEMENTFEE exact", "REPLACEMENTFEE", "1234567.89", "replacementFeeCents", qint64(123456789));
        row("SCHOOLBOOKRETURNDATE null", "SCHOOLBOOKRETURNDATE", null, "schoolBookReturnDate", QDate());
        row("SCHOOLBOOKRETURNDATE set", "SCHOOLBOOKRETURNDATE", QDate(2024, 7, 15), "schoolBookReturnDate",
            QDate(2024, 7, 15));
        row("REP_RECEIPT null", "REP_RECEIPT", null, "repReceipt", "");
        row("REP_RECEIPT set", "REP_RECEIPT", "Beleg.fr3", "repReceipt", "Beleg.fr3");
        row("REP_RECEIPT by key", "REP_RECEIPT", "Beleg.fr3", "reportSetting", "Beleg.fr3");
        row("LIBRARYTYPE null", "LIBRARYTYPE", null, "libraryType", int(TSettings::SchoolLibrary));
        // Enum columns are stored as text digits and read back as the enum value cast to int.
        row("LIBRARYTYPE 1", "LIBRARYTYPE", "1", "libraryType", int(TSettings::PublicLibrary));
        row("BOOKLABEL_TYPE null", "BOOKLABEL_TYPE", null, "bookLabelType", int(TSettings::SimpleLabels));
        row("BOOKLABEL_TYPE 1", "BOOKLABEL_TYPE", "1", "bookLabelType", int(TSettings::BookDataLabels));
        row("INV_ADDYEAR 2", "INV_ADDYEAR", "2", "invAddYear", int(TSettings::YearBeforeNumber));
        row("USECOLLATION empty", "USECOLLATION", "", "collationClause", "");
        // A non-empty collation name gets "COLLATE " put in front of it, and an empty one yields
        // an empty clause.
        row("USECOLLATION set", "USECOLLATION", "UNICODE_CI_AI", "collationClause", "COLLATE UNICODE_CI_AI");
        row("FB8NAME", "FB8NAME", "Signiert", "fbName8", "Signiert");
        row("SIMPLEPASSWORD null", "SIMPLEPASSWORD", null, "simplePassword", "");
        // The backup directory is trimmed of surrounding blanks.
        row("BACKUPDIR trimmed", "BACKUPDIR", " /srv/backup ", "backupDir", "/srv/backup");
        row("DATABASE_VERSION", "DATABASE_VERSION", "1.234", "databaseVersion", 1.234);
    }
    void readsColumnsWithDefaults()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(QString, getter);
        QFETCH(QVariant, expected);
        Fixture f;
        // The value goes straight into the table before the wrapper's first read, so the getter
        // sees exactly this stored value.
        f.db.conn().execute(QStringLiteral("update settings set %1 = :V").arg(column), {{"V", value}});
        QVERIFY(getters().contains(getter));
        const QVariant got = getters().value(getter)(f.settings);
        // Comparing as text first gives a readable failure. Comparing the QVariants then also
        // catches a type mismatch, such as an int 30 against the string "30".
        QCOMPARE(got.toString(), expected.toString());
        QCOMPARE(got, expected);
    }

    void settersWriteThroughTheDataset_data()
    {
        QTest::addColumn<QString>("setter");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("initial"); // stored first when valid
        QTest::addColumn<QString>("stored");
        // An invalid initial value means no update is made, so the column keeps what the test
        // database was seeded with.
        const QVariant seeded;
        const QVariant digest(QStringLiteral("5f933566e6a228758725650790720349"));
        auto row = [](const char* name, const QString& setter, const QString& column, const QVariant& initial,
                      const QString& stored) {
            QTest::newRow(name) << setter << column << initial << stored;
        };
        row("INVAPPPORT", "invAppPort 20030", "INVAPPPORT", seeded, "20030");
        // Setting an empty password stores NULL, not an empty string, even over an existing value.
        row("empty password is null", "no password", "SIMPLEPASSWORD", digest, "<null>");
        row("password digest", "password digest", "SIMPLEPASSWORD", seeded, digest.toString());
        // Enum setters store text digits, for example YearBeforeNumber as "2" over a stored "0".
        row("INV_ADDYEAR as text", "year before number", "INV_ADDYEAR", "0", "2");
        row("BOOKLABEL_TYPE as text", "simple labels", "BOOKLABEL_TYPE", "1", "0");
        row("LIBRARYTYPE as text", "public library", "LIBRARYTYPE", "0", "1");
        row("SHOWTIPS flag", "no tips", "SHOWTIPS", 1, "0");
        row("REMINDER3", "reminder 3", "REMINDER3", 6, "9");
        row("FT5NAME", "free text 5", "FT5NAME", seeded, "Standort");
        row("REP_RECEIPT", "receipt, any case", "REP_RECEIPT", "Receipt.fr3", "Quittung.fr3");
        row("SCHOOLBOOKRETURNDATE", "return date", "SCHOOLBOOKRETURNDATE", QDate(2024, 7, 15), "2025-07-15");
        // Money::fromCents(375) is stored as "3.75", replacing "2.50".
        row("REPLACEMENTFEE", "fee", "REPLACEMENTFEE", "2.50", "3.75");
        row("HISTORYSTART", "history", "HISTORYSTART", 30, "45");
        row("RES_MAILTEXT", "mail text", "RES_MAILTEXT", seeded, "%s,\r\nabholbereit: %s");
    }
    void settersWriteThroughTheDataset()
    {
        QFETCH(QString, setter);
        QFETCH(QString, column);
        QFETCH(QVariant, initial);
        QFETCH(QString, stored);
        Fixture f;
        // The column is seeded only when the row gives a valid initial value.
        if (initial.isValid())
            f.db.conn().execute(QStringLiteral("update settings set %1 = :V").arg(column), {{"V", initial}});
        // Snapshot of the stored text, to show below that the setter alone writes nothing.
        const QString before = f.stored(column);
        QVERIFY(setters().contains(setter));
        setters().value(setter)(f.settings);
        // Each setter opens an edit on the dataset.
        QVERIFY(f.settings.isEditing());
        QCOMPARE(f.stored(column), before); // nothing written before post
        // Only post writes to the table, and it ends the edit.
        QVERIFY(f.settings.post());
        QVERIFY(!f.settings.isEditing());
        QCOMPARE(f.stored(column), stored);
    }

    void cancelDropsTheEdit()
    {
        Fixture f;
        // Two setters go into the same pending edit, and cancel must drop both.
        const QString name = f.settings.libraryName();
        f.settings.setLibraryName(QStringLiteral("Stadtbücherei Nord"));
        f.settings.setMaxBooks(3);
        // A read during the edit returns the pending value, not the stored one.
        QCOMPARE(f.settings.libraryName(), QStringLiteral("Stadtbücherei Nord"));
        f.settings.cancel();
        QVERIFY(!f.settings.isEditing());
        QCOMPARE(f.settings.libraryName(), name);
        // The table never saw the new name.
        QCOMPARE(f.stored(QStringLiteral("LIBRARYNAME")), name);
    }

    void readingReopensAClosedDataset()
    {
        // The settings window closes the shared dataset; the next reader sees
        // what direct statements wrote meanwhile.
        Fixture f;
        // This read opens the dataset and caches the row.
        QCOMPARE(f.settings.historyStart(), 30);
        f.qry.close();
        f.db.conn().execute(QStringLiteral("update settings set historystart = 60"));
        // After close, the next read reopens the query and sees the row the direct statement
        // changed.
        QCOMPARE(f.settings.historyStart(), 60);
        QVERIFY(f.qry.isActive());
    }

    void ensureInvAppPort_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("writes");
        QTest::addColumn<QString>("stored");
        // Null and 0 both count as unset: ensureInvAppPort writes 20010 and returns true. A real
        // port is left alone and it returns false.
        QTest::newRow("null") << QVariant() << true << "20010";
        QTest::newRow("0") << QVariant(0) << true << "20010";
        QTest::newRow("set") << QVariant(20020) << false << "20020";
    }
    void ensureInvAppPort()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, writes);
        QFETCH(QString, stored);
        Fixture f;
        f.db.conn().execute(QStringLiteral("update settings set INVAPPPORT = :V"), {{"V", value}});
        QCOMPARE(f.settings.ensureInvAppPort(), writes);
        // It posts by itself, so no edit stays open in either case.
        QVERIFY(!f.settings.isEditing());
        QCOMPARE(f.stored(QStringLiteral("INVAPPPORT")), stored);
    }

    // fbName allows 8 but not 9, ftName rejects 0, and setReminder allows 3 but not 4.
    // Out-of-range indexes throw std::out_of_range before any edit starts, which is why isEditing
    // stays false.
    void numberedColumnsOutOfRange()
    {
        Fixture f;
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, f.settings.fbName(9));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, f.settings.ftName(0));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, f.settings.setReminder(4, 1));
        QVERIFY(!f.settings.isEditing());
    }

    void inventoryNumberPreview_data()
    {
        QTest::addColumn<bool>("invAuto");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("addYear");
        QTest::addColumn<QString>("expected");
        // The preview is the prefix, then the number 1 zero-padded to the given length. addYear 1
        // puts "-year" after the number and 2 puts "year-" before it; any other value adds no
        // year. For example prefix S, length 4 and addYear 2 give S, the year, a dash and "0001".
        QTest::newRow("no year") << true << "S" << 5 << 0 << "S00001";
        QTest::newRow("year after") << true << "S" << 5 << 1 << "S00001-2024";
        QTest::newRow("year before") << true << "S" << 5 << 2 << "S2024-00001";
        QTest::newRow("no choice") << true << "S" << 5 << -1 << "S00001";
        QTest::newRow("length 4") << true << "S" << 4 << 2 << "S2024-0001";
        QTest::newRow("length 9, no prefix") << true << "" << 9 << 0 << "000000001";
        // When automatic numbers are off, the preview is empty whatever the other inputs are.
        QTest::newRow("automatic numbers off") << false << "S" << 5 << 2 << "";
    }
    void inventoryNumberPreview()
    {
        QFETCH(bool, invAuto);
        QFETCH(QString, prefix);
        QFETCH(int, length);
        QFETCH(int, addYear);
        QFETCH(QString, expected);
        // The year is passed in, so the rows do not depend on today's date.
        QCOMPARE(TSettings::inventoryNumberPreview(invAuto, prefix, length, addYear, 2024), expected);
    }

    void nearMaxCombination_data()
    {
        QTest::addColumn<QString>("maxBooks");
        QTest::addColumn<int>("showNearMaxCount");
        QTest::addColumn<bool>("allowed");
        // Only a lending limit of 1 combined with warning at the maximum is refused. An empty
        // limit, and the other warning choices with limit 1, are allowed.
        QTest::newRow("1 and at the maximum") << "1" << int(TSettings::WarnAtMaximum) << false;
        QTest::newRow("2 and at the maximum") << "2" << int(TSettings::WarnAtMaximum) << true;
        QTest::newRow("empty and at the maximum") << "" << int(TSettings::WarnAtMaximum) << true;
        QTest::newRow("1 and above") << "1" << int(TSettings::WarnAbove) << true;
        QTest::newRow("1 and one before") << "1" << int(TSettings::WarnOneBefore) << true;
    }
    void nearMaxCombination()
    {
        QFETCH(QString, maxBooks);
        QFETCH(int, showNearMaxCount);
        QFETCH(bool, allowed);
        // maxBooks is passed as the raw text of the window field, which is why the empty case can
        // be tested.
        QCOMPARE(TSettings::isNearMaxCombinationAllowed(maxBooks, showNearMaxCount), allowed);
    }
};

// No widgets are built here, so QTEST_GUILESS_MAIN runs with a QCoreApplication.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
