#include "catalogue/coauthors.h"
#include "platform/DbError.h"
#include "support/TestDatabase.h"

#include <QtTest>

// The co-authors of media on a fresh database.
namespace {

struct Shelf
{
    TestEnvironment env;
    TestDatabase db;

    Shelf()
    {
        Connection& c = db.conn();
        c.execute("insert into authors (ID, LASTNAME, FIRSTNAME) values (1, 'Lindgren', 'Astrid')");
        c.execute("insert into authors (ID, LASTNAME, FIRSTNAME) values (2, 'Funke', 'Cornelia')");
        c.execute("insert into authors (ID, LASTNAME, FIRSTNAME) values (3, 'Ende', 'Michael')");
        c.execute("insert into books (ID, TITLE, AUTHORID) values (1, 'Die Brüder Löwenherz', 1)");
        c.execute("insert into books (ID, TITLE, AUTHORID) values (2, 'Momo', 3)");
    }
    Connection& conn() { return db.conn(); }
    // The co-authors of a medium as the page lists them: "Lastname, Firstname".
    QStringList listed(int bookId)
    {
        QStringList names;
        for (const Row& r : conn().select(CoAuthors::listSql(), {{"ID", bookId}}).rows)
            names << r.value(1).toString() + QStringLiteral(", ") + r.value(2).toString();
        return names;
    }
    int linkOf(int bookId, int authorId)
    {
        return conn()
            .scalar("select ID from R_BO_AU where MASTERID = :B and SLAVEID = :A",
                    {{"B", bookId}, {"A", authorId}})
            .toInt();
    }
};

} // namespace

class TestCoAuthors : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each medium lists its own co-authors, by name; removing one link leaves
    // the others and the author.
    void addedListedAndRemoved()
    {
        Shelf s;
        CoAuthors::add(s.conn(), 1, 3);
        CoAuthors::add(s.conn(), 1, 2);
        CoAuthors::add(s.conn(), 2, 2);
        QCOMPARE(s.listed(1), (QStringList{"Ende, Michael", "Funke, Cornelia"}));
        QCOMPARE(s.listed(2), QStringList{"Funke, Cornelia"});
        // the list's first column is the link, which removing takes
        const ResultSet r = s.conn().select(CoAuthors::listSql(), {{"ID", 1}});
        QCOMPARE(r.value(0, 0).toInt(), s.linkOf(1, 3));

        CoAuthors::remove(s.conn(), s.linkOf(1, 3));
        QCOMPARE(s.listed(1), QStringList{"Funke, Cornelia"});
        QCOMPARE(s.listed(2), QStringList{"Funke, Cornelia"});
        QCOMPARE(s.conn().scalar("select count(*) from authors where ID = 3").toInt(), 1);
    }

    void aMediumWithoutCoAuthorsListsNone()
    {
        Shelf s;
        QCOMPARE(s.listed(1), QStringList());
        CoAuthors::remove(s.conn(), 99); // a link removed elsewhere already
        QCOMPARE(s.conn().scalar("select count(*) from R_BO_AU").toInt(), 0);
    }

    // A link to an author or medium that does not exist is refused by the
    // database, and nothing is stored.
    void linksOnlyWhatExists_data()
    {
        QTest::addColumn<int>("bookId");
        QTest::addColumn<int>("authorId");
        QTest::newRow("author deleted meanwhile") << 1 << 99;
        QTest::newRow("medium deleted meanwhile") << 99 << 2;
    }
    void linksOnlyWhatExists()
    {
        QFETCH(int, bookId);
        QFETCH(int, authorId);
        Shelf s;
        bool refused = false;
        try {
            CoAuthors::add(s.conn(), bookId, authorId);
        } catch (const DbError&) {
            refused = true;
        }
        QVERIFY(refused);
        QCOMPARE(s.conn().scalar("select count(*) from R_BO_AU").toInt(), 0);
    }

    void removeQuestionNamesTheAuthor()
    {
        QCOMPARE(CoAuthors::removeQuestion(QStringLiteral("Ende"), QStringLiteral("Michael")),
                 QStringLiteral("Sind Sie sicher, dass Sie den Autor Ende, Michael aus der Liste entfernen "
                                "möchten?"));
    }
};

QTEST_MAIN(TestCoAuthors)
#include "tst_coauthors.moc"
