/*
 * Tests the extended search of the media list: lists of ExtSearchRow go through
 * buildExtSearchCondition with the media column set, and each resulting where-condition is checked
 * both as exact text and by the IDs it selects from six seeded books. idsWhere runs a condition
 * through SharedSql::booksList, while mediaListIds runs it through the data module's filter, as
 * the media window does. The dialog tests drive TfrmExtSearch by keyboard and mouse and read its
 * preview, error label, result and condition. One TestDataModule is created in initTestCase and
 * shared by all tests, so it must exist before any test uses lib.
 */
#include "catalogue/extsearch.h"
#include "catalogue/fExtSearch.h"
#include "data/datasets.h"
#include "data/filters.h"
#include "platform/Dataset.h"
#include "platform/DbError.h"
#include "support/TestDataModule.h"
#include "support/WidgetLookup.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

using Op = ExtSearchOp;
using Joiner = ExtSearchRow::Joiner;
using Rows = QList<ExtSearchRow>;

namespace {

// A small school library. Subject: null on 3, blank on 6; price: null on 3.
const char* const kBooks[] = {
    "insert into books (ID, TITLE, SUBJECT, PRICE, PUBLISHINGDATE, MEDIATYPE, ISSCHOOLBOOK, DATE_OUT, "
    "FREETEXT1) values (1, 'Die Räuber', 'Deutsch', 12.50, '2001-05-10', 1, 1, '2024-03-01', null)",
    "insert into books (ID, TITLE, SUBJECT, PRICE, PUBLISHINGDATE, MEDIATYPE, ISSCHOOLBOOK, DATE_OUT, "
    "FREETEXT1) values (2, 'Ärger im Schloss', 'Deutsch', 8.00, '2015-01-31', 1, 0, null, null)",
    "insert into books (ID, TITLE, SUBJECT, PRICE, PUBLISHINGDATE, MEDIATYPE, ISSCHOOLBOOK, DATE_OUT, "
    "FREETEXT1) values (3, 'O''Briens Reise', null, null, null, 2, 0, '2024-03-31', '100% Spaß')",
    "insert into books (ID, TITLE, SUBJECT, PRICE, PUBLISHINGDATE, MEDIATYPE, ISSCHOOLBOOK, DATE_OUT, "
    "FREETEXT1) values (4, 'Mathematik 5a', 'Mathematik', 19.90, '2020-08-01', 1, 1, '2024-04-01', null)",
    "insert into books (ID, TITLE, SUBJECT, PRICE, PUBLISHINGDATE, MEDIATYPE, ISSCHOOLBOOK, DATE_OUT, "
    "FREETEXT1, DELISTED) values (5, 'Großer Weltatlas', 'Erdkunde', 29.95, null, 1, 0, null, '100 Spaß', "
    "'2023-07-01')",
    "insert into books (ID, TITLE, SUBJECT, PRICE, PUBLISHINGDATE, MEDIATYPE, ISSCHOOLBOOK, DATE_OUT, "
    "FREETEXT1) values (6, 'Harry Potter und der Stein der Weisen', '', 9.50, '1998-07-01', 1, 0, null, "
    "null)",
};

// Passed to TestDataModule as its seeding callback. Runs each insert in order, so the six rows
// exist before any test queries them.
void seedBooks(Connection& conn)
{
    // The literals hold umlauts and ß, so they are read as UTF-8; otherwise titles such as 'Die
    // Räuber' would be stored differently and the umlaut searches would miss them.
    for (const char* sql : kBooks)
        conn.execute(QString::fromUtf8(sql));
}

// Builds one condition row. The brace order joiner, field, op, value, value2 must match
// ExtSearchRow's members. value2 is filled only for Between, and the joiner defaults to "und".
ExtSearchRow row(const char* field, Op op, const QString& value = {}, const QString& value2 = {},
                 Joiner joiner = Joiner::And)
{
    return {joiner, QLatin1String(field), op, value, value2};
}

// A single-value row joined by "oder". On the first row that joiner has no effect, as "joiner of
// the first row is ignored" checks.
ExtSearchRow orRow(const char* field, Op op, const QString& value = {})
{
    return row(field, op, value, {}, Joiner::Or);
}

// Types text that may hold umlauts (keyClicks aborts on them in this Qt).
void typeText(QWidget* w, const QString& text)
{
    // Each character goes as its own key event with Key_unknown and the character as its text. The
    // line edit then inserts the text without needing a key code for ä.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::KeyAction::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Picks an item by its visible caption. A missing caption ends the whole run with qFatal, so no
// later step acts on the wrong item.
void chooseItem(QComboBox* combo, const QString& text)
{
    const int index = combo->findText(text);
    if (index < 0) qFatal("no item %s", qPrintable(text));
    combo->setCurrentIndex(index);
}

// The rows of the condition table: the text columns, ...
void addTextConditions()
{
    // Contains wraps the value in % and applies upper() to both sides, so case does not matter:
    // "RÄU" matches 'Die Räuber' (1).
    QTest::newRow("contains, any case, umlaut")
        << Rows{row("TITLE", Op::Contains, "RÄU")} << "upper(TITLE) like upper('%RÄU%')" << QList<int>{1};
    QTest::newRow("umlaut at the start in lower case")
        << Rows{row("TITLE", Op::Contains, "ärger")} << "upper(TITLE) like upper('%ärger%')" << QList<int>{2};
    QTest::newRow("sharp s") << Rows{row("TITLE", Op::Contains, "groß")}
                             << "upper(TITLE) like upper('%groß%')" << QList<int>{5};
    QTest::newRow("begins with") << Rows{row("TITLE", Op::BeginsWith, "die ")}
                                 << "upper(TITLE) like upper('die%')" << QList<int>{1};
    // A quote in the value is doubled inside the literal: o'brien becomes 'o''brien', which
    // matches 'O''Briens Reise' (3).
    QTest::newRow("quote in a value") << Rows{row("TITLE", Op::Contains, "o'brien")}
                                      << "upper(TITLE) like upper('%o''brien%')" << QList<int>{3};
    // The quote is doubled here as well, so the whole input stays one literal. It matches no title
    // and yields an empty list rather than every row.
    QTest::newRow("quote cannot end the literal")
        << Rows{row("TITLE", Op::Contains, "x') or (1=1")} << "upper(TITLE) like upper('%x'') or (1=1%')"
        << QList<int>{};
    // The percent sign is escaped with a backslash and an escape clause is appended. "100%" then
    // matches '100% Spaß' (3) but not '100 Spaß' (5).
    QTest::newRow("percent matches itself")
        << Rows{row("FREETEXT1", Op::Contains, "100%")}
        << "upper(FREETEXT1) like upper('%100\\%%') escape '\\'" << QList<int>{3};
    QTest::newRow("text equal ignores case") << Rows{row("SUBJECT", Op::Equal, "deutsch")}
                                             << "upper(SUBJECT) = upper('deutsch')" << QList<int>{1, 2};
    // NotEqual adds "is null", so medium 3 (null subject) is kept. Medium 6 is kept too, because
    // '' differs from 'DEUTSCH'.
    QTest::newRow("text unequal takes the empty ones")
        << Rows{row("SUBJECT", Op::NotEqual, "Deutsch")}
        << "(SUBJECT is null or upper(SUBJECT) <> upper('Deutsch'))" << QList<int>{3, 4, 5, 6};
    // The list is split on ';', each item is trimmed and empty items are dropped: " mathematik ;
    // ;Erdkunde" gives two values.
    QTest::newRow("text list") << Rows{row("SUBJECT", Op::InList, " mathematik ; ;Erdkunde")}
                               << "upper(SUBJECT) in (upper('mathematik'), upper('Erdkunde'))"
                               << QList<int>{4, 5};
    // For text, empty means null or blank, which selects medium 3 (null) and medium 6 ('').
    QTest::newRow("text empty: null or blank")
        << Rows{row("SUBJECT", Op::IsEmpty)} << "(SUBJECT is null or SUBJECT = '')" << QList<int>{3, 6};
    // Only "<> ''" is written here. A null subject makes that comparison not true, so medium 3 is
    // still excluded.
    QTest::newRow("text not empty") << Rows{row("SUBJECT", Op::IsNotEmpty)} << "SUBJECT <> ''"
                                    << QList<int>{1, 2, 4, 5};
    QTest::newRow("media type by name") << Rows{row("MEDIATYPENAME", Op::Equal, "cd")}
                                        << "upper(MEDIATYPENAME) = upper('cd')" << QList<int>{3};
}

// ... the number and date columns, ...
void addNumberAndDateConditions()
{
    // Numbers go in unquoted, and the null price of medium 3 never satisfies a comparison.
    QTest::newRow("number greater") << Rows{row("PRICE", Op::Greater, "10")} << "PRICE > 10"
                                    << QList<int>{1, 4, 5};
    // A decimal comma becomes a point: "9,5" gives 9.5, which matches 8.00 (2) and 9.50 (6).
    QTest::newRow("decimal comma") << Rows{row("PRICE", Op::LessEqual, "9,5")} << "PRICE <= 9.5"
                                   << QList<int>{2, 6};
    // Leading zeros are dropped and the decimals are kept: "012.50" gives 12.50.
    QTest::newRow("decimal point, leading zeros")
        << Rows{row("PRICE", Op::Equal, "012.50")} << "PRICE = 12.50" << QList<int>{1};
    // As with text, NotEqual on a number also takes the null rows, so medium 3 is in the result.
    QTest::newRow("number unequal takes the empty ones")
        << Rows{row("PRICE", Op::NotEqual, "8")} << "(PRICE is null or PRICE <> 8)"
        << QList<int>{1, 3, 4, 5, 6};
    // Each list item is converted on its own: "8; 29,95" becomes (8, 29.95).
    QTest::newRow("number list") << Rows{row("PRICE", Op::InList, "8; 29,95")} << "PRICE in (8, 29.95)"
                                 << QList<int>{2, 5};
    // For a number column, empty is only "is null"; there is no blank comparison.
    QTest::newRow("number null") << Rows{row("PRICE", Op::IsEmpty)} << "PRICE is null" << QList<int>{3};
    // Between includes both bounds: 8..12.5 takes 8.00, 9.50 and 12.50.
    QTest::newRow("number between") << Rows{row("PRICE", Op::Between, "8", "12,5")}
                                    << "PRICE between 8 and 12.5" << QList<int>{1, 2, 6};

    // TT.MM.JJJJ becomes an ISO literal. Both bounds are included, so 2024-03-01 (1) and
    // 2024-03-31 (3) match but 2024-04-01 (4) does not.
    QTest::newRow("dates between, bounds included")
        << Rows{row("DATE_OUT", Op::Between, "01.03.2024", "31.03.2024")}
        << "DATE_OUT between '2024-03-01' and '2024-03-31'" << QList<int>{1, 3};
    // Bounds given in reverse are swapped, and one-digit days and months are padded: "1.3.2024"
    // becomes '2024-03-01'.
    QTest::newRow("dates between, given the wrong way round")
        << Rows{row("DATE_OUT", Op::Between, "31.3.2024", "1.3.2024")}
        << "DATE_OUT between '2024-03-01' and '2024-03-31'" << QList<int>{1, 3};
    // Media with a null date (3 and 5) never satisfy "<".
    QTest::newRow("date before") << Rows{row("PUBLISHINGDATE", Op::Less, "01.01.2015")}
                                 << "PUBLISHINGDATE < '2015-01-01'" << QList<int>{1, 6};
    QTest::newRow("date list") << Rows{row("PUBLISHINGDATE", Op::InList, "10.05.2001; 1.8.2020")}
                               << "PUBLISHINGDATE in ('2001-05-10', '2020-08-01')" << QList<int>{1, 4};
    // For a date, not empty is only "is not null"; only medium 5 is delisted.
    QTest::newRow("date set") << Rows{row("DELISTED", Op::IsNotEmpty)} << "DELISTED is not null"
                              << QList<int>{5};
}

// ... and rows joined by "und" and "oder".
void addJoinedConditions()
{
    // When every row is joined by "und", no brackets are added.
    QTest::newRow("and only: no brackets")
        << Rows{row("ISSCHOOLBOOK", Op::Equal, "1"), row("PRICE", Op::Greater, "15")}
        << "ISSCHOOLBOOK = 1 and PRICE > 15" << QList<int>{4};
    // "und" binds tighter than "oder". The run of and-joined rows before the "oder" is bracketed,
    // so medium 2 (Deutsch, 8.00) and medium 5 (atlas) match.
    QTest::newRow("and before or")
        << Rows{row("SUBJECT", Op::Equal, "Deutsch"), row("PRICE", Op::Less, "10"),
                orRow("TITLE", Op::Contains, "atlas")}
        << "(upper(SUBJECT) = upper('Deutsch') and PRICE < 10) or upper(TITLE) like upper('%atlas%')"
        << QList<int>{2, 5};
    // The and-group after the "oder" is bracketed. The text empty test keeps its own inner
    // brackets inside that group.
    QTest::newRow("or then and") << Rows{row("TITLE", Op::Contains, "atlas"), orRow("SUBJECT", Op::IsEmpty),
                                         row("PRICE", Op::IsNotEmpty)}
                                 << "upper(TITLE) like upper('%atlas%') or ((SUBJECT is null or SUBJECT "
                                    "= '') and PRICE is not null)"
                                 << QList<int>{5, 6};
    // An "oder" on the only row is dropped, leaving just the comparison.
    QTest::newRow("joiner of the first row is ignored")
        << Rows{orRow("PRICE", Op::Greater, "20")} << "PRICE > 20" << QList<int>{5};
}

} // namespace

// The extended search of the media window: conditions -> where-condition ->
// the media they select.
class TestExtSearch : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDataModule> lib;

    // Wraps the condition in the media list query, ordered by ID, and returns the IDs in that
    // order so they can be compared with the expected lists.
    QList<int> idsWhere(const QString& condition)
    {
        const QString sql = SharedSql::booksList(condition, QStringLiteral("ID"));
        ResultSet rows;
        try {
            rows = lib->conn().select(sql);
        } catch (const DbError&) {
            // Prints the failing SQL and then rethrows. The DbError still fails the test, and the
            // statement is shown next to it.
            qWarning().noquote() << sql; // the engine's message follows from the test runner
            throw;
        }
        QList<int> ids;
        for (int i = 0; i < rows.size(); ++i)
            ids << rows.value(i, "ID").toInt();
        return ids;
    }

    // The media list as the media window filters it.
    QList<int> mediaListIds(const QString& condition)
    {
        // Sorting by ID is set before filtering, so the order matches the expected lists.
        // SetzeFilter applies the condition with the BookExtSearch kind to qryBooks.
        lib->dm->fSortOrderBooks = QStringLiteral("ID");
        lib->dm->SetzeFilter(lib->dm->qryBooks, FilterKind::BookExtSearch, condition);
        QList<int> ids;
        // Reads the current row only if the query is not empty, then continues for as long as
        // next() reports another row.
        for (bool more = !lib->dm->qryBooks->isEmpty(); more; more = lib->dm->qryBooks->next())
            ids << lib->dm->qryBooks->toInt(QStringLiteral("ID"));
        return ids;
    }

    std::unique_ptr<TfrmExtSearch> shownDialog()
    {
        // The dialog is shown, activated and awaited, so focus checks and key clicks reach it. If
        // it never becomes active, the run stops.
        auto dialog = std::make_unique<TfrmExtSearch>();
        dialog->show();
        dialog->activateWindow();
        if (!QTest::qWaitForWindowActive(dialog.get())) qFatal("dialog not shown");
        return dialog;
    }

private Q_SLOTS:
    // The module is seeded once for all tests; the tests only read the books.
    void initTestCase() { lib = std::make_unique<TestDataModule>(seedBooks); }
    // Runs before each test and clears the module's dialogs list, so state from earlier tests does
    // not carry over.
    void init() { lib->dialogs().clear(); }
    void cleanupTestCase() { lib.reset(); }

    // --- conditions and the media they select ---

    void condition_data()
    {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QList<int>>("ids");
        addTextConditions();
        addNumberAndDateConditions();
        addJoinedConditions();
    }
    void condition()
    {
        QFETCH(Rows, rows);
        QFETCH(QString, condition);
        QFETCH(QList<int>, ids);
        // The condition must build without error, match the expected text exactly, and then select
        // exactly the expected IDs from the seeded books.
        const ExtSearchResult result = buildExtSearchCondition(rows, mediaExtSearchColumns());
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(result.condition, condition);
        QCOMPARE(idsWhere(result.condition), ids);
    }

    void noRowsNoCondition()
    {
        // With no rows the build succeeds with an empty condition, which means no filter.
        const ExtSearchResult result = buildExtSearchCondition({}, mediaExtSearchColumns());
        QVERIFY(result.ok());
        QVERIFY(result.condition.isEmpty());
    }

    // Every column offered exists in the media list with a type its literals fit.
    void everyColumnWorksInTheMediaList()
    {
        // For every offered column and every comparison its type allows, a value that fits the
        // type is used: a date, "1", or "ä" for text. The built condition must run against the
        // database without error.
        for (const ExtSearchColumn& c : mediaExtSearchColumns()) {
            const QString value = c.type == ExtSearchColumn::Type::Date     ? QStringLiteral("01.01.2020")
                                  : c.type == ExtSearchColumn::Type::Number ? QStringLiteral("1")
                                                                            : QStringLiteral("ä");
            for (Op op : extSearchOperators(c.type)) {
                // The same value serves as both bounds, so Between also gets two values.
                const ExtSearchResult r = buildExtSearchCondition({{Joiner::And, c.field, op, value, value}},
                                                                  mediaExtSearchColumns());
                QVERIFY2(r.ok(), qPrintable(r.error));
                try {
                    idsWhere(r.condition);
                } catch (const DbError& e) {
                    QFAIL(qPrintable(r.condition + QStringLiteral(": ") + e.message()));
                }
            }
        }
    }

    // errorRow counts from zero while the message counts from one ("Zeile 2" goes with 1).
    // missingValue is true only when a value is absent, not when it is wrong.
    void invalidInput_data()
    {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("errorRow");
        QTest::addColumn<bool>("missingValue");

        QTest::newRow("word as number") << Rows{row("PRICE", Op::Greater, "zehn")}
                                        << "Zeile 1 (Preis): „zehn“ ist keine gültige Zahl." << 0 << false;
        // A value with both "." and "," is refused instead of being read as a thousands separator.
        QTest::newRow("two decimal separators")
            << Rows{row("PRICE", Op::Equal, "1.234,50")}
            << "Zeile 1 (Preis): „1.234,50“ ist keine gültige Zahl." << 0 << false;
        // A 19-digit number is refused as a number, so it never reaches the SQL.
        QTest::newRow("number too long for a literal")
            << Rows{row("ANTOLIN_ID", Op::Equal, "1234567890123456789")}
            << "Zeile 1 (Antolin-ID): „1234567890123456789“ ist keine gültige Zahl." << 0 << false;
        // An impossible day is refused. The error names row 2 and its caption, not the first row.
        QTest::newRow("no such day") << Rows{row("TITLE", Op::Contains, "a"),
                                             row("DATE_OUT", Op::Equal, "31.02.2024")}
                                     << "Zeile 2 (letzte Ausleihe): „31.02.2024“ ist kein gültiges Datum "
                                        "(TT.MM.JJJJ)."
                                     << 1 << false;
        // Only TT.MM.JJJJ is accepted; ISO input and two-digit years are refused.
        QTest::newRow("date not as TT.MM.JJJJ")
            << Rows{row("PUBLISHINGDATE", Op::Less, "2024-03-01")}
            << "Zeile 1 (Erscheinungsdatum): „2024-03-01“ ist kein gültiges Datum (TT.MM.JJJJ)." << 0
            << false;
        QTest::newRow("two-digit year") << Rows{row("PUBLISHINGDATE", Op::Less, "1.3.24")}
                                        << "Zeile 1 (Erscheinungsdatum): „1.3.24“ ist kein gültiges Datum "
                                           "(TT.MM.JJJJ)."
                                        << 0 << false;
        // One bad item makes the whole list fail, and the message quotes only that item.
        QTest::newRow("bad date in a list")
            << Rows{row("DATE_BACK", Op::InList, "01.03.2024; 1.13.2024")}
            << "Zeile 1 (letzte Rückgabe): „1.13.2024“ ist kein gültiges Datum (TT.MM.JJJJ)." << 0 << false;
        QTest::newRow("bad upper bound") << Rows{row("PRICE", Op::Between, "1", "x")}
                                         << "Zeile 1 (Preis): „x“ ist keine gültige Zahl." << 0 << false;
        // A value of only blanks counts as no value and sets missingValue.
        QTest::newRow("no value") << Rows{row("TITLE", Op::Contains, "  ")}
                                  << "Zeile 1 (Titel): Bitte geben Sie einen Wert ein." << 0 << true;
        QTest::newRow("one bound only")
            << Rows{row("TITLE", Op::Contains, "a"), row("PRICE", Op::Between, "5")}
            << "Zeile 2 (Preis): Bitte geben Sie für „zwischen“ beide Werte ein." << 1 << true;
        // A list made only of separators has no values after trimming, so it counts as missing.
        QTest::newRow("empty list")
            << Rows{row("SUBJECT", Op::InList, " ; ")}
            << "Zeile 1 (Schulfach): Bitte geben Sie die Werte der Liste durch Semikolon "
               "getrennt ein."
            << 0 << true;
        // A column outside the offered set is refused. The message names the raw field because
        // there is no caption for it.
        QTest::newRow("column not offered")
            << Rows{row("PASSWORD", Op::Equal, "x")}
            << "Zeile 1: Die Spalte „PASSWORD“ gibt es in der Medienliste nicht." << 0 << false;
        // Each column type has its own set of comparisons, and text has no "zwischen".
        QTest::newRow("comparison not for text")
            << Rows{row("TITLE", Op::Between, "a", "b")}
            << "Zeile 1 (Titel): Dieser Vergleich passt nicht zu der Spalte." << 0 << false;
    }
    void invalidInput()
    {
        QFETCH(Rows, rows);
        QFETCH(QString, error);
        QFETCH(int, errorRow);
        QFETCH(bool, missingValue);
        const ExtSearchResult result = buildExtSearchCondition(rows, mediaExtSearchColumns());
        QCOMPARE(result.error, error);
        QCOMPARE(result.errorRow, errorRow);
        QCOMPARE(result.missingValue, missingValue);
        // Any error leaves the condition empty, so no partial filter can be used.
        QVERIFY(result.condition.isEmpty());
    }

    // --- the dialog ---

    // Two rows built by keyboard; Enter in the last value confirms, and the
    // media window's filter selects the media.
    void buildByKeyboardAndFilterTheList()
    {
        auto dialog = shownDialog();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Erweiterte Suche"));
        // The dialog starts with one row, focus on its column, and the defaults Titel and enthält.
        auto* cbColumn1 = child<QComboBox>(dialog.get(), "cbColumn1");
        QCOMPARE(QApplication::focusWidget(), cbColumn1);
        QCOMPARE(cbColumn1->currentText(), QStringLiteral("Titel"));
        QCOMPARE(child<QComboBox>(dialog.get(), "cbOperator1")->currentText(), QStringLiteral("enthält"));
        auto* edValue1 = child<QLineEdit>(dialog.get(), "edValue1");
        // Two tabs move from the column over the comparison to the value.
        QTest::keyClick(cbColumn1, Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), edValue1);
        typeText(edValue1, QStringLiteral("räuber"));

        // Alt+B adds a row. QTRY waits until cbColumn2 exists, and the new row's column takes the
        // focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_B, Qt::AltModifier); // "&Bedingung hinzufügen"
        QTRY_VERIFY(dialog->findChild<QComboBox*>(QStringLiteral("cbColumn2")));
        auto* cbColumn2 = child<QComboBox>(dialog.get(), "cbColumn2");
        QCOMPARE(QApplication::focusWidget(), cbColumn2);
        chooseItem(child<QComboBox>(dialog.get(), "cbJoiner2"), "oder");
        chooseItem(cbColumn2, "Preis");
        auto* cbOperator2 = child<QComboBox>(dialog.get(), "cbOperator2");
        // Changing to a number column makes "=" the default comparison.
        QCOMPARE(cbOperator2->currentText(), QStringLiteral("="));
        chooseItem(cbOperator2, "≥");
        auto* edValue2 = child<QLineEdit>(dialog.get(), "edValue2");
        QTest::keyClicks(edValue2, "29,95");

        // The preview follows every edit. There are no brackets because no and-group comes before
        // the "oder".
        const QString expected = QStringLiteral("upper(TITLE) like upper('%räuber%') or PRICE >= 29.95");
        QCOMPARE(child<QPlainTextEdit>(dialog.get(), "edPreview")->toPlainText(), expected);
        QVERIFY(child<QLabel>(dialog.get(), "lblError")->text().isEmpty());

        // Enter in the last value accepts the dialog, just as OK does.
        QTest::keyClick(edValue2, Qt::Key_Return);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->condition(), expected);
        // The media window's filter selects Die Räuber (1) and the atlas at 29.95 (5).
        QCOMPARE(mediaListIds(dialog->condition()), (QList<int>{1, 5}));
        QVERIFY(lib->messages().isEmpty());
    }

    // OK with a value that is no number: the message, no condition, the
    // dialog stays open with the cursor in the value.
    void invalidValueRefusedWithMessage()
    {
        auto dialog = shownDialog();
        chooseItem(child<QComboBox>(dialog.get(), "cbColumn1"), "Preis");
        auto* edValue1 = child<QLineEdit>(dialog.get(), "edValue1");
        QTest::keyClicks(edValue1, "zehn");
        auto* lblError = child<QLabel>(dialog.get(), "lblError");
        const QString message = QStringLiteral("Zeile 1 (Preis): „zehn“ ist keine gültige Zahl.");
        // The error label updates while typing, and the preview stays empty while the row is
        // invalid.
        QCOMPARE(lblError->text(), message);
        QVERIFY(child<QPlainTextEdit>(dialog.get(), "edPreview")->toPlainText().isEmpty());

        child<QPushButton>(dialog.get(), "btnOK")->setFocus();
        QTest::mouseClick(child<QPushButton>(dialog.get(), "btnOK"), Qt::LeftButton);
        // OK with an invalid row shows the same text as a message, keeps the dialog open and puts
        // the cursor back in the faulty value.
        QCOMPARE(lib->messages(), QStringList{message});
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->condition().isEmpty());
        QCOMPARE(QApplication::focusWidget(), edValue1);

        edValue1->clear();
        QTest::keyClicks(edValue1, "20");
        // The error clears as soon as the value is valid again.
        QVERIFY(lblError->text().isEmpty());
        QTest::mouseClick(child<QPushButton>(dialog.get(), "btnOK"), Qt::LeftButton);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(dialog->condition(), QStringLiteral("PRICE = 20"));
    }

    // The value editors follow the comparison: none, one, or two for "zwischen".
    void valueEditorsFollowTheComparison()
    {
        auto dialog = shownDialog();
        chooseItem(child<QComboBox>(dialog.get(), "cbColumn1"), "letzte Ausleihe");
        auto* cbOperator1 = child<QComboBox>(dialog.get(), "cbOperator1");
        auto* edValue1 = child<QLineEdit>(dialog.get(), "edValue1");
        auto* edValueTo1 = child<QLineEdit>(dialog.get(), "edValueTo1");
        // A date column hints at its format. The second editor stays hidden except for "zwischen".
        QCOMPARE(edValue1->placeholderText(), QStringLiteral("TT.MM.JJJJ"));
        QVERIFY(edValue1->isVisible());
        QVERIFY(!edValueTo1->isVisible());

        chooseItem(cbOperator1, "zwischen");
        QVERIFY(edValueTo1->isVisible());
        QTest::keyClicks(edValue1, "1.3.2024");
        auto* lblError = child<QLabel>(dialog.get(), "lblError");
        // While one bound is missing the label names the missing value. OK then moves the cursor
        // to the empty upper bound.
        QCOMPARE(lblError->text(), QStringLiteral("Zeile 1 (letzte Ausleihe): Bitte geben Sie für „zwischen“ "
                                                  "beide Werte ein."));
        // OK with the upper bound missing puts the cursor there
        QTest::mouseClick(child<QPushButton>(dialog.get(), "btnOK"), Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        QCOMPARE(QApplication::focusWidget(), edValueTo1);
        QTest::keyClicks(edValueTo1, "31.03.2024");
        // Once both bounds are typed the condition exists, with "1.3.2024" padded to '2024-03-01'.
        QCOMPARE(dialog->condition(), QStringLiteral("DATE_OUT between '2024-03-01' and '2024-03-31'"));

        // "ist leer" hides both editors, and for a date column it becomes "is null".
        chooseItem(cbOperator1, "ist leer");
        QVERIFY(!edValue1->isVisible());
        QVERIFY(!edValueTo1->isVisible());
        QCOMPARE(dialog->condition(), QStringLiteral("DATE_OUT is null"));

        // a text column offers its own comparisons; one that does not fit becomes the first
        chooseItem(cbOperator1, "zwischen");
        chooseItem(child<QComboBox>(dialog.get(), "cbColumn1"), "Preis");
        // Switching to another column type keeps the comparison if that type offers it, as the
        // number column Preis does.
        QCOMPARE(cbOperator1->currentText(), QStringLiteral("zwischen"));
        chooseItem(child<QComboBox>(dialog.get(), "cbColumn1"), "Schulfach");
        // The text column Schulfach has no "zwischen", so its first comparison, "enthält", takes
        // over, and rows() reports Contains.
        QCOMPARE(cbOperator1->currentText(), QStringLiteral("enthält"));
        QVERIFY(cbOperator1->findText(QStringLiteral("zwischen")) < 0);
        QCOMPARE(dialog->rows().first().op, Op::Contains);
    }

    // Removing a row renumbers the rest; "Alle löschen" leaves no condition,
    // which OK accepts (the caller removes its filter).
    void removeRowsAndClearAll()
    {
        auto dialog = shownDialog();
        // The row with an unknown column is skipped, so four rows given become three. The PRICE
        // row is now the third and keeps its "oder".
        dialog->setRows({row("TITLE", Op::Contains, "a"), orRow("SUBJECT", Op::IsEmpty),
                         orRow("PRICE", Op::Greater, "20"), orRow("NO_SUCH_COLUMN", Op::Equal, "1")});
        QCOMPARE(dialog->rows().size(), 3);
        QCOMPARE(child<QLineEdit>(dialog.get(), "edValue1")->text(), QStringLiteral("a"));
        QCOMPARE(child<QComboBox>(dialog.get(), "cbJoiner3")->currentText(), QStringLiteral("oder"));

        // Removing row 2 renumbers the rest: PRICE moves into cbColumn2, there is no longer a
        // cbColumn3, and the focus goes to the new row 2.
        QTest::mouseClick(child<QPushButton>(dialog.get(), "btnRemove2"), Qt::LeftButton);
        QCOMPARE(dialog->rows(), (Rows{row("TITLE", Op::Contains, "a"), orRow("PRICE", Op::Greater, "20")}));
        QCOMPARE(child<QComboBox>(dialog.get(), "cbColumn2")->currentText(), QStringLiteral("Preis"));
        QVERIFY(!dialog->findChild<QComboBox*>(QStringLiteral("cbColumn3")));
        QCOMPARE(QApplication::focusWidget(), child<QComboBox>(dialog.get(), "cbColumn2"));
        QCOMPARE(child<QPlainTextEdit>(dialog.get(), "edPreview")->toPlainText(),
                 QStringLiteral("upper(TITLE) like upper('%a%') or PRICE > 20"));

        // Alt+L removes every row. OK then accepts the empty condition without a message.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::AltModifier); // "Alle &löschen"
        QTRY_VERIFY(dialog->rows().isEmpty());
        QVERIFY(!dialog->findChild<QComboBox*>(QStringLiteral("cbColumn1")));
        QVERIFY(child<QPlainTextEdit>(dialog.get(), "edPreview")->toPlainText().isEmpty());
        QTest::mouseClick(child<QPushButton>(dialog.get(), "btnOK"), Qt::LeftButton);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QVERIFY(dialog->condition().isEmpty());
        QVERIFY(lib->messages().isEmpty());
    }

    // Columns the caller names (its own captions for the free texts).
    void callerColumns()
    {
        auto dialog = shownDialog();
        // setColumns replaces the offered columns, so the list holds exactly these two and the
        // first becomes the default.
        dialog->setColumns(
            {{QStringLiteral("FREETEXT1"), QStringLiteral("Standort"), ExtSearchColumn::Type::Text},
             {QStringLiteral("PRICE"), QStringLiteral("Preis"), ExtSearchColumn::Type::Number}});
        auto* cbColumn1 = child<QComboBox>(dialog.get(), "cbColumn1");
        QCOMPARE(cbColumn1->count(), 2);
        QCOMPARE(cbColumn1->currentText(), QStringLiteral("Standort"));
        QTest::keyClicks(child<QLineEdit>(dialog.get(), "edValue1"), "100%");
        // The percent typed in the caller's column is escaped, so only '100% Spaß' (3) matches,
        // not '100 Spaß' (5).
        QCOMPARE(mediaListIds(dialog->condition()), QList<int>{3});
    }

    void escapeCancels()
    {
        auto dialog = shownDialog();
        QTest::keyClicks(child<QLineEdit>(dialog.get(), "edValue1"), "abc");
        // Escape rejects the dialog even with unconfirmed input, and no message is shown.
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QVERIFY(lib->messages().isEmpty());
    }
};

QTEST_MAIN(TestExtSearch)
#include "tst_extsearch.moc"
