/*
 * Tests the MediaLists helpers on a fresh database per case: the SQL behind the author and
 * publisher drop-downs, the reader-name lookup and the list of subjects in use. column() pulls one
 * column of a result set as text, so that a whole list compares in one step.
 */
#include "catalogue/medialists.h"
#include "support/TestDatabase.h"

#include <QtTest>

// The lists behind the media window's drop-downs and name labels, on a
// fresh database.
namespace {

// Each row's value at index c, converted to text, in result order.
QStringList column(const ResultSet& r, int c)
{
    QStringList l;
    for (const Row& row : r.rows)
        l << row.value(c).toString();
    return l;
}

} // namespace

class TestMediaLists : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void authorsAndPublishersByName()
    {
        TestEnvironment env;
        TestDatabase db;
        Connection& c = db.conn();
        c.execute("insert into authors (ID, LASTNAME, FIRSTNAME) values (1, 'Lindgren', 'Astrid')");
        c.execute("insert into authors (ID, LASTNAME, FIRSTNAME) values (2, 'Funke', null)");
        c.execute("insert into authors (ID, LASTNAME, FIRSTNAME) values (3, null, 'Homer')");
        c.execute("insert into authors (ID, LASTNAME, FIRSTNAME) values (4, 'Funke', 'Cornelia')");
        c.execute("insert into publishers (ID, NAME) values (1, 'Oetinger')");
        c.execute("insert into publishers (ID, NAME) values (2, 'Dressler')");
        // Column 1 holds "LASTNAME,FIRSTNAME", and the rows are ordered by that text, so ",Homer"
        // comes first. Row 3 is Lindgren with ID 1, which shows that each ID travels with its
        // sorted name.
        const ResultSet authors = c.select(MediaLists::authorListSql());
        // a missing part reads as empty, and sorts first
        QCOMPARE(column(authors, 1), (QStringList{",Homer", "Funke,", "Funke,Cornelia", "Lindgren,Astrid"}));
        QCOMPARE(authors.value(3, QStringLiteral("ID")).toInt(), 1);
        const ResultSet publishers = c.select(MediaLists::publisherListSql());
        QCOMPARE(column(publishers, 1), (QStringList{"Dressler", "Oetinger"}));
        // Dressler sorts before Oetinger, so ID 2 comes first.
        QCOMPARE(publishers.value(0, QStringLiteral("ID")).toInt(), 2);
    }

    void readerName_data()
    {
        QTest::addColumn<int>("readerId");
        QTest::addColumn<QString>("name");
        // A missing first name leaves a trailing comma, while ID 0 and ID 99, which matches no
        // reader, both give empty text.
        QTest::newRow("full name") << 1 << "Müller,Anna";
        QTest::newRow("no first name") << 2 << "Schulz,";
        QTest::newRow("no reader") << 0 << "";
        QTest::newRow("reader deleted meanwhile") << 99 << "";
    }
    void readerName()
    {
        QFETCH(int, readerId);
        QFETCH(QString, name);
        TestEnvironment env;
        TestDatabase db;
        db.conn().execute("insert into readers (ID, LASTNAME, FIRSTNAME) values (1, 'Müller', 'Anna')");
        db.conn().execute("insert into readers (ID, LASTNAME) values (2, 'Schulz')");
        QCOMPARE(MediaLists::readerName(db.conn(), readerId), name);
    }

    // Each subject once; media without one add none.
    void subjectsInUse()
    {
        TestEnvironment env;
        TestDatabase db;
        QCOMPARE(MediaLists::subjects(db.conn()), QStringList());
        int id = 1;
        // The list holds a duplicate, an empty text and a null. The expected result has neither
        // the empty text nor the null, and only one Mathe. The result is sorted because the order
        // is not part of the rule.
        const char* const typed[] = {"Mathe", "Deutsch", "Mathe", "", nullptr, "Englisch"};
        for (const char* subject : typed)
            db.conn().execute(
                "insert into books (ID, TITLE, SUBJECT) values (:I, 'Band', :S)",
                {{"I", id++}, {"S", subject ? QVariant(QString::fromUtf8(subject)) : QVariant()}});
        QStringList subjects = MediaLists::subjects(db.conn());
        subjects.sort();
        QCOMPARE(subjects, (QStringList{"Deutsch", "Englisch", "Mathe"}));
    }
};

QTEST_MAIN(TestMediaLists)
#include "tst_medialists.moc"
