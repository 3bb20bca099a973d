// Two workstations on one database print labels at the same time: each
// printout shows the codes its own workstation queued, never the other's.
#include "data/dmTamlo.h"
#include "platform/Connection.h"
#include "platform/Paths.h"
#include "platform/report/ReportTemplate.h"
#include "reports/printdata.h"
#include "reports/receipts.h"
#include "support/TestDataModule.h"

#include <QtTest>

namespace {

void seed(Connection& c)
{
    c.execute("insert into books (ID, TITLE, BARCODE) values (1, 'Momo', '2000001000038')");
    c.execute("insert into books (ID, TITLE, BARCODE) values (2, 'Tintenherz', '2000001000021')");
    c.setGenerator("BOOKS_GEN", 100);
    c.setGenerator("BARCODE_GEN", 500);
}

// What a standard label template reads on this workstation's attachment.
QStringList printed(Connection& conn, const QString& file, const QString& dataset)
{
    const auto t = report::Template::load(Paths::programDir() + QStringLiteral("/templates/") + file);
    if (!t) qFatal("template %s does not load", qPrintable(file));
    for (const report::DatasetDef& d : t->datasets()) {
        if (d.name != dataset) continue;
        const ResultSet rs = conn.select(d.sql);
        QStringList codes;
        for (int i = 0; i < rs.size(); ++i)
            codes << rs.value(i, QStringLiteral("BARCODE")).toString();
        return codes;
    }
    qFatal("no dataset %s", qPrintable(dataset));
}

// A second program on the same database file.
std::unique_ptr<Tdmtamlo_sql> secondWorkstation(const QString& path)
{
    auto dm = std::make_unique<Tdmtamlo_sql>();
    dm->readServerData = [path](TDBServerData& d) {
        d.Servertype = QStringLiteral("embedded");
        d.DBName = path;
        return true;
    };
    dm->DataModuleCreate();
    return dm;
}

} // namespace

class TestWorkstations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void labelQueuesStayApart()
    {
        TestDataModule a(seed);
        const std::unique_ptr<Tdmtamlo_sql> b = secondWorkstation(a.db.path());
        QVERIFY(!b->fTermination);
        Connection& ca = *a.dm->ZConnection1;
        Connection& cb = *b->ZConnection1;

        // A queues a sheet of new codes; B prints the single label of a medium meanwhile
        PrintData::createBarcodeLabels(ca, 1, 1);
        SingleLabel::prepare(cb, 2, QStringLiteral("2000001000021"));
        const QStringList sheet = printed(ca, QStringLiteral("SimpleLabel.fr3"), QStringLiteral("Codes"));
        QCOMPARE(sheet.size(), 40);
        QCOMPARE(sheet.first(), ca.scalar("select F_BOOK_BARCODE(501) from rdb$database").toString());
        QVERIFY(!sheet.contains(QStringLiteral("2000001000021")));
        QCOMPARE(printed(cb, QStringLiteral("MediaLabel.fr3"), QStringLiteral("Medien")),
                 QStringList{QStringLiteral("2000001000021")});

        // B's next sheet replaces only B's queue; A's stays for its printer
        PrintData::createBarcodeLabels(cb, 1, 1);
        QCOMPARE(printed(ca, QStringLiteral("SimpleLabel.fr3"), QStringLiteral("Codes")), sheet);
        const QStringList other = printed(cb, QStringLiteral("SimpleLabel.fr3"), QStringLiteral("Codes"));
        QCOMPARE(other.size(), 40);
        QCOMPARE(other.first(), ca.scalar("select F_BOOK_BARCODE(541) from rdb$database").toString());

        // a workstation that reopens its database keeps its name and its queue
        a.dm->CloseDB();
        a.dm->OpenDB();
        QCOMPARE(printed(*a.dm->ZConnection1, QStringLiteral("SimpleLabel.fr3"), QStringLiteral("Codes")),
                 sheet);
    }
};

QTEST_MAIN(TestWorkstations)
#include "tst_workstations.moc"
