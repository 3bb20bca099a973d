/*
 * Tests the check-digit routine and the data module's two barcode generators, each against a fresh
 * database. Media codes come from the BARCODE_GEN sequence, which CreateBookBarcode advances by
 * one per call. Reader codes are found by taking the largest numeric code among all readers and
 * counting on from it; the result is written into the current row of qryReaders. Messages the
 * module shows are collected by TestEnvironment's dialogs and compared word for word.
 */
#include "data/dmTamlo.h"
#include "support/TestDatabase.h"

#include <QTest>
#include <memory>
#include <stdexcept>

// Check digits, media codes from BARCODE_GEN and reader-card codes counted on
// from the stored ones.
class TestBarcodes : public QObject
{
    Q_OBJECT

    // A fresh database, prepared through db.conn() before open() hands it to
    // a data module.
    struct Fixture
    {
        // Members are built in declaration order and torn down in reverse, so the data module goes
        // first and env last.
        TestEnvironment env;
        TestDatabase db;
        std::unique_ptr<Tdmtamlo_sql> dm;

        // ACTIVE defaults to 1; a 0 marks a reader who has left, whose code still counts.
        void addReader(const QString& lastname, const QVariant& barcode, int active = 1)
        {
            db.conn().execute(
                QStringLiteral("insert into readers (LASTNAME, BARCODE, ACTIVE) values (:L, :B, :A)"),
                {{"L", lastname}, {"B", barcode}, {"A", active}});
        }
        // The test's own connection is closed before the module opens the same file, and the
        // profile reader is replaced so that the module opens exactly this embedded file.
        void open()
        {
            db.conn().close();
            dm = std::make_unique<Tdmtamlo_sql>();
            const QString file = db.path();
            dm->readServerData = [file](TDBServerData& d) {
                d.Servertype = QStringLiteral("embedded");
                d.DBName = file;
                return true;
            };
            // Tests check fTermination afterwards to see that opening did not stop.
            dm->DataModuleCreate();
        }
    };

    // The warning text, filled in with the counter value the module has just reached.
    static QString counterWarning(const QString& value)
    {
        return QStringLiteral("Der Zähler für Barcodes hat den Wert ") + value +
               QStringLiteral(
                   " erreicht. Der größte mögliche Wert ist 99999.\n\rBitte setzen Sie sich rechtzeitig "
                   "mit Orvik in Verbindung, bevor der Zähler den Wert von 99999 erreicht.");
    }

    static QString notOnlyDigitsMessage()
    {
        return QStringLiteral(
            "Ihre Daten enthalten Barcodes, die nicht nur Ziffern enthalten.\n\rZur automatischen "
            "Barcode-Erzeugung "
            "dürfen Ihre Barcodes nur aus Ziffern bestehen.\n\rWenn Sie ein Barcode-Format verwenden, das "
            "auch "
            "Buchtaben enthält, müssen Sie den Barcode manuell eintippen oder einscannen.\n\rWenn Sie "
            "Tamlo-Standard-Codes verwenden, prüfen Sie ihre Daten. Es wurde dann mindesten ein ungültiger "
            "Code "
            "eingetippt.");
    }

private Q_SLOTS:
    void checkDigit_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        // The expected digits follow the alternating 1 and 3 weighting over twelve digits: for
        // 200000100001 the sum is 2 + 1 + 3 × 1 = 6, so the check digit is 10 − 6 = 4.
        QTest::newRow("first media code") << "200000100001"
                                          << "2000001000014";
        QTest::newRow("first reader code") << "200000200001"
                                           << "2000002000013";
        QTest::newRow("an EAN of the trade") << "400638133393"
                                             << "4006381333931";
        // Here 2 + 2 + 3 × 2 = 10, so the digit is 0, not 10.
        QTest::newRow("sum divisible by 10") << "200000200002"
                                             << "2000002000020";
        // Trailing blanks are trimmed, while a leading blank is refused in the rows below.
        QTest::newRow("surrounding blanks dropped") << "200000100001  "
                                                    << "2000001000014";
        // A six-digit running number: the digit is computed over the first
        // twelve and appended to all thirteen.
        QTest::newRow("thirteen-character body") << "2000001100000"
                                                 << "20000011000004";
    }
    void checkDigit()
    {
        QFETCH(QString, code);
        QFETCH(QString, expected);
        QCOMPARE(Tdmtamlo_sql::BerechnePruefziffer(code), expected);
    }

    void checkDigitRefusesNonDigits_data()
    {
        QTest::addColumn<QString>("code");
        // Every row must raise std::invalid_argument, including eleven characters, the empty
        // string and a digit from a non-ASCII script.
        QTest::newRow("letter at the end") << "20000010000A";
        QTest::newRow("letter in front") << "X00000100001";
        QTest::newRow("blank inside") << "2000 0100001";
        QTest::newRow("leading blank") << " 200000100001";
        QTest::newRow("sign") << "-20000100001";
        QTest::newRow("eleven characters") << "20000010000";
        QTest::newRow("empty") << "";
        QTest::newRow("digit of another script") << QStringLiteral("٢00000100001");
    }
    void checkDigitRefusesNonDigits()
    {
        QFETCH(QString, code);
        try {
            Tdmtamlo_sql::BerechnePruefziffer(code);
            QFAIL("no conversion error");
        } catch (const std::invalid_argument& e) {
            // Only the error text is checked, so any message containing this phrase passes.
            QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("ist kein gültiger Integerwert")),
                     e.what());
        }
    }

    void mediaCode_data()
    {
        QTest::addColumn<int>("counter");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("messages");
        // The generator is advanced before use: counter 0 gives number 1, padded to five digits
        // after 2000001, which yields 200000100001 plus check digit 4. Counter 41 likewise gives
        // 00042.
        QTest::newRow("sequence at 0") << 0 << "2000001000014" << QStringList{};
        QTest::newRow("sequence at 41") << 41 << "2000001000427" << QStringList{};
        // 89999 yields 90000 without a warning; the warning begins once the new value passes
        // 90000.
        QTest::newRow("90000 is still quiet") << 89999 << "2000001900000" << QStringList{};
        QTest::newRow("warning from 90001")
            << 90000 << "2000001900017" << QStringList{counterWarning("90001")};
        QTest::newRow("sequence at 95000")
            << 95000 << "2000001950012" << QStringList{counterWarning("95001")};
        // 100000 no longer fits in five digits, so the body grows to thirteen characters and the
        // code to fourteen.
        QTest::newRow("beyond 99999") << 99999 << "20000011000004" << QStringList{counterWarning("100000")};
    }
    void mediaCode()
    {
        QFETCH(int, counter);
        QFETCH(QString, expected);
        QFETCH(QStringList, messages);
        Fixture f;
        // Set on the test connection before open, so the module reads this value.
        f.db.conn().setGenerator(QStringLiteral("BARCODE_GEN"), counter);
        f.open();
        QVERIFY(!f.dm->fTermination);
        QCOMPARE(f.dm->CreateBookBarcode(), expected);
        QCOMPARE(f.env.dialogs().messages(), messages);
        // Each call advances BARCODE_GEN by exactly one.
        QCOMPARE(f.dm->ZConnection1->generatorValue(QStringLiteral("BARCODE_GEN")), qint64(counter) + 1);
    }

    void readerCode_data()
    {
        QTest::addColumn<QStringList>("codes");         // other active readers
        QTest::addColumn<QStringList>("inactiveCodes"); // readers who have left
        QTest::addColumn<QString>("expected");
        // With no usable codes, the first reader code 2000002000013 is returned.
        QTest::newRow("no codes yet") << QStringList{} << QStringList{} << "2000002000013";
        // The last digit of the largest code is dropped, the rest is raised by one, and a new
        // check digit is appended: 200000200001 + 1 gives 200000200002 with check digit 0.
        QTest::newRow("after the first") << QStringList{"2000002000013"} << QStringList{} << "2000002000020";
        QTest::newRow("after two") << QStringList{"2000002000013", "2000002000020"} << QStringList{}
                                   << "2000002000037";
        QTest::newRow("letters only") << QStringList{"ABC", "LESER-X"} << QStringList{} << "2000002000013";
        QTest::newRow("empty text") << QStringList{""} << QStringList{} << "2000002000013";
        // These short numbers are smaller than the first reader code, so the first reader code
        // still comes out.
        QTest::newRow("short numeric codes") << QStringList{"12", "4711"} << QStringList{} << "2000002000013";
        // As text "999" would be the largest code.
        QTest::newRow("largest by number")
            << QStringList{"999", "2000002000020"} << QStringList{} << "2000002000037";
        QTest::newRow("codes with letters ignored")
            << QStringList{"2000002000020", "A200000200009"} << QStringList{} << "2000002000037";
        QTest::newRow("readers who left count")
            << QStringList{"2000002000013"} << QStringList{"2000002000044"} << "2000002000051";
        // Codes are compared by value without checking the prefix, so a trade EAN above the reader
        // range is counted on: 400638133393 + 1 gives 400638133394 with check digit 8.
        QTest::newRow("a trade EAN is the largest")
            << QStringList{"2000002000013", "4006381333931"} << QStringList{} << "4006381333948";
    }
    void readerCode()
    {
        QFETCH(QStringList, codes);
        QFETCH(QStringList, inactiveCodes);
        QFETCH(QString, expected);
        Fixture f;
        for (const QString& code : codes)
            f.addReader(QStringLiteral("Anders"), code);
        for (const QString& code : inactiveCodes)
            f.addReader(QStringLiteral("Weggezogen"), code, 0);
        // The new reader without a barcode is the row that receives the generated code.
        f.addReader(QStringLiteral("Neu"), QVariant());
        f.open();
        QVERIFY(!f.dm->fTermination);
        Dataset& readers = *f.dm->qryReaders;
        QVERIFY(readers.locate(QStringLiteral("LASTNAME"), QStringLiteral("Neu")));

        QCOMPARE(f.dm->CreateBarcode(), expected);
        // CreateBarcode puts a browsing row into Edit and writes the code, leaving the post to the
        // caller.
        QCOMPARE(readers.state(), Dataset::Edit);
        QCOMPARE(readers.text(QStringLiteral("BARCODE")), expected);
        QVERIFY2(f.env.dialogs().messages().isEmpty(), qPrintable(f.env.dialogs().messages().join('|')));

        // Posting writes the generated code to the database, which is checked through the module's
        // own connection.
        QVERIFY(readers.post());
        QCOMPARE(
            f.dm->ZConnection1->scalar(QStringLiteral("select barcode from readers where lastname = 'Neu'"))
                .toString(),
            expected);
    }

    void readerCodeInAnEditedRow()
    {
        // A row already in edit stays in edit and keeps its other changes.
        Fixture f;
        f.addReader(QStringLiteral("Neu"), QStringLiteral("2000002000013"));
        f.open();
        Dataset& readers = *f.dm->qryReaders;
        QVERIFY(readers.locate(QStringLiteral("LASTNAME"), QStringLiteral("Neu")));
        readers.edit();
        readers.setValue(QStringLiteral("FIRSTNAME"), QStringLiteral("Erika"));
        f.dm->CreateBarcode();
        QCOMPARE(readers.state(), Dataset::Edit);
        QCOMPARE(readers.text(QStringLiteral("FIRSTNAME")), QStringLiteral("Erika"));
        QCOMPARE(readers.text(QStringLiteral("BARCODE")), QStringLiteral("2000002000020"));
    }

    void readerCodeTooLongForBigint()
    {
        // Wider barcode columns are allowed; a digit string beyond 64 bits
        // makes the cast fail.
        Fixture f;
        // Widening the column lets a twenty-digit string be stored; the test connection is
        // reopened before the inserts.
        f.db.conn().execute(QStringLiteral("alter table readers alter column barcode type varchar(30)"));
        f.db.reopen();
        f.addReader(QStringLiteral("Riesig"), QStringLiteral("99999999999999999999"));
        f.addReader(QStringLiteral("Neu"), QStringLiteral("2000002000013"));
        f.open();
        QVERIFY(!f.dm->fTermination);
        Dataset& readers = *f.dm->qryReaders;
        QVERIFY(readers.locate(QStringLiteral("LASTNAME"), QStringLiteral("Neu")));

        // Counting on from the oversized value fails: the module shows the message it uses for
        // non-digit codes, returns an empty string, and leaves the row in Browse with its barcode
        // unchanged.
        const QString made = f.dm->CreateBarcode();
        QCOMPARE(f.env.dialogs().messages(), QStringList{notOnlyDigitsMessage()});
        QCOMPARE(made, QString());
        QCOMPARE(readers.state(), Dataset::Browse);
        QCOMPARE(readers.text(QStringLiteral("BARCODE")), QStringLiteral("2000002000013"));
    }
};

QTEST_GUILESS_MAIN(TestBarcodes)
#include "tst_barcodes.moc"
