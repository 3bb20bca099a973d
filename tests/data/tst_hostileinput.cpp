// Careless and hostile text in every place where a typed text is searched
// for or logged in with: it is searched for as it stands ("%" and "_" are
// characters), a text longer than a short column (a name longer than a
// reader card, a title longer than an ISBN) still finds by the longer
// columns, an over-long text simply finds nothing, and the engine never
// sees a value it refuses.
#include "catalogue/frmNewAuthor.h"
#include "catalogue/frmNewPublisher.h"
#include "catalogue/mediarules.h"
#include "circulation/frmLend.h"
#include "circulation/lending.h"
#include "circulation/protocol.h"
#include "data/dmTamlo.h"
#include "data/filters.h"
#include "data/login.h"
#include "data/osaccount.h"
#include "platform/Dataset.h"
#include "readers/readersearch.h"
#include "support/TestDataModule.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QtTest>

namespace {

// A reader whose name is longer than a reader card and whose login name is
// longer than 13 characters; a medium whose title is longer than an ISBN,
// by an author and a publisher with long names; one loan of it.
const QString kLongName = QStringLiteral("Müller-Lüdenscheidt");
const QString kLongLogin = QStringLiteral("bibliothek-vertretung");
const QString kPassword = QStringLiteral("geheim");
const QString kLongTitle = QStringLiteral("Die Abenteuer des kleinen Hobbits in Mittelerde");
const QString kAuthor = QStringLiteral("Oberkirchner-Lüdenscheidt");
const QString kPublisher = QStringLiteral("Verlag für Kinder- und Jugendliteratur");

const QString kProgrammeIsbn = QStringLiteral("9783789141633");

constexpr int kReader = 1;
constexpr int kOtherReader = 2;
constexpr int kMedium = 1;
constexpr int kLoan = 1;

void seedLibrary(Connection& conn)
{
    Transaction c = conn.beginTransaction();
    // SUPERADMIN (group 3) with a password: a login must name a known user.
    c.execute("insert into readers (ID, BARCODE, LASTNAME, FIRSTNAME, ACTIVE, USERNAME, PASSWORD, USERGROUP) "
              "values (:ID, '2000002000013', :L, 'Anna', 1, :U, :P, 3)",
              {{"ID", kReader}, {"L", kLongName}, {"U", kLongLogin}, {"P", passwordDigest(kPassword)}});
    c.execute("insert into readers (ID, BARCODE, LASTNAME, FIRSTNAME, ACTIVE, EMAIL) "
              "values (:ID, '2000002000020', 'Weber', 'Jonas', 1, 'jonas.weber@example.org')",
              {{"ID", kOtherReader}});
    c.execute("insert into authors (ID, LASTNAME, FIRSTNAME) values (1, :L, 'Maria-Theresia')",
              {{"L", kAuthor}});
    c.execute("insert into publishers (ID, NAME, CITY) values (1, :N, 'Frankfurt am Main')",
              {{"N", kPublisher}});
    c.execute("insert into books (ID, TITLE, BARCODE, ISBN, INVENTORYNO, AUTHORID, PUBLISHERID) "
              "values (:ID, :T, '2000001000017', '978-3-522-17621-9', '00001', 1, 1)",
              {{"ID", kMedium}, {"T", kLongTitle}});
    c.execute("insert into books (ID, TITLE, BARCODE) values (2, 'Momo', '2000001000024')");
    c.execute("insert into protocol (ID, BOOKID, READERID, DATE_OUT, DATE_BACK, DATE_BACK_EXPECTED, STATUS) "
              "values (:ID, :B, :R, current_date - 10, current_date - 2, current_date + 4, 2)",
              {{"ID", kLoan}, {"B", kMedium}, {"R", kOtherReader}});
    // The reading programmes' lists know the medium by its ISBN-13.
    c.execute("insert into antolin (ID, ISBN13, AUTHOR, TITLE, READCOUNT) values (7, :I, :A, :T, 3)",
              {{"I", kProgrammeIsbn}, {"A", kAuthor}, {"T", kLongTitle}});
    c.execute("insert into lepion (ID, ISBN, TITLE, READCOUNT) values (8, :I, :T, 5)",
              {{"I", kProgrammeIsbn}, {"T", kLongTitle}});
    c.commit();
}

QList<int> ids(Dataset* ds, const QString& field = QStringLiteral("ID"))
{
    QList<int> r;
    for (ds->first(); !ds->eof(); ds->next())
        r << ds->toInt(field);
    return r;
}

QList<int> ids(const ResultSet& rows)
{
    QList<int> r;
    for (int i = 0; i < rows.size(); ++i)
        r << rows.value(i, 0).toInt();
    return r;
}

// One search or login path: what it finds for a text (reader, medium,
// author, publisher or loan ids; the user's reader id for a login).
using Path = std::function<QList<int>(TestDataModule&, const QString&)>;

QList<int> lendingReader(TestDataModule& m, const QString& text)
{
    TfrmLend w(*m.dm);
    w.show();
    m.dialogs().clear();
    w.findChild<QLineEdit*>(QStringLiteral("edSearchReader"))->setText(text);
    w.edSearchReaderExit();
    return w.fReaderID > 0 ? QList<int>{w.fReaderID} : QList<int>{};
}

// What the lending window runs for the medium field: a scanned code by the
// codes first, then everything.
QList<int> lendingMedium(TestDataModule& m, const QString& text)
{
    using Lending::SearchKind;
    const Lending::SearchValues values = Lending::mediumSearchValues(QString(), false, 0, text);
    Dataset ds(m.dm->ZConnection1, nullptr, QStringLiteral("qrySearchBook"));
    ds.setReadOnly(true);
    const bool scanned = Lending::isScannedCode(values.key);
    for (const SearchKind kind : {SearchKind::Codes, SearchKind::Full}) {
        if (kind == SearchKind::Codes && !scanned) continue;
        ds.close();
        ds.setSQL(Lending::mediumSearchSql(kind));
        ds.clearParams();
        Lending::bindMediumSearch(ds, values);
        ds.open();
        if (!ds.isEmpty()) break;
    }
    return ids(&ds);
}

QList<int> readersQuickSearch(TestDataModule& m, const QString& text)
{
    m.dm->SetzeFilter(m.dm->qryReaders, FilterKind::Reader, text);
    return ids(m.dm->qryReaders);
}

QList<int> readerSearchDialog(TestDataModule& m, ReaderSearchCriteria criteria)
{
    const ReaderSearchQuery q = buildReaderSearch(criteria);
    return ids(m.conn().select(q.sql, q.params));
}

// The media list under every sort order: each must give the same media.
QList<int> mediaQuickSearch(TestDataModule& m, const QString& text)
{
    QList<int> first;
    for (int order = 0; order <= 11; ++order) {
        m.dm->setSortOrderBooks(order);
        m.dm->SetzeFilter(m.dm->qryBooks, MediaSearch{text});
        QList<int> found = ids(m.dm->qryBooks);
        std::sort(found.begin(), found.end());
        if (order == 0)
            first = found;
        else if (found != first)
            throw std::runtime_error("sort order " + std::to_string(order) + " finds other media");
    }
    return first;
}

QList<int> listSearch(TestDataModule& m, Dataset* ds, FilterKind table, const QString& text)
{
    m.dm->SetzeFilter(ds, table, text);
    return ids(ds);
}

// The duplicates a new-author or new-publisher dialog lists after the first
// field was left (the second left empty: every value contains "").
template <class Dialog> QList<int> duplicates(TestDataModule& m, const char* field, const QString& text)
{
    Dialog d(*m.dm);
    d.show();
    auto* edit = d.template findChild<QLineEdit*>(QLatin1String(field));
    edit->setText(text);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(edit, &out);
    return d.duplicates()->isActive() ? ids(d.duplicates()) : QList<int>{};
}

QList<int> protocolFilter(TestDataModule& m, const QString& text)
{
    Protocol::Filter f;
    f.text = text;
    const Protocol::Statement st = Protocol::filterStatement(f);
    return ids(m.conn().select(st.sql, st.params));
}

QList<int> loggedIn(TestDataModule& m, bool ok)
{
    return ok && m.dm->session.userId > 0 ? QList<int>{m.dm->session.userId} : QList<int>{};
}

QList<int> loginName(TestDataModule& m, const QString& text)
{
    return loggedIn(m, m.dm->getUserRights(text, kPassword, true, QString()));
}

QList<int> loginPassword(TestDataModule& m, const QString& text)
{
    return loggedIn(m, m.dm->getUserRights(kLongLogin, text, true, QString()));
}

// The account's own name recognises a reader without the login dialog.
QList<int> accountName(TestDataModule& m, const QString& text)
{
    FixedOsAccount os;
    os.user = text;
    CheckWindowsLogin(*m.dm, os);
    return m.dm->session.userId > 0 ? QList<int>{m.dm->session.userId} : QList<int>{};
}

QList<int> passwordChange(TestDataModule& m, const QString& text)
{
    return countCurrentPassword(*m.dm, text, kPassword) > 0 ? QList<int>{kReader} : QList<int>{};
}

// A login name taken by another active reader is refused (the result is
// the reader whose name it is).
QList<int> uniqueLoginName(TestDataModule& m, const QString& text)
{
    return checkUniqueUsername(*m.dm, text, kOtherReader) ? QList<int>{} : QList<int>{kReader};
}

// A medium's ISBN, barcode, title and author looked up in the reading
// programmes' lists.
QList<int> readingProgrammes(TestDataModule& m, const QString& text)
{
    const MediaRules::ProgrammeKeys keys = MediaRules::programmeKeys(text, text, text, text);
    QList<int> r;
    if (const auto hit = MediaRules::findAntolin(m.conn(), keys)) r << int(hit->id);
    if (const auto hit = MediaRules::findLepion(m.conn(), keys)) r << int(hit->id);
    MediaRules::markAntolinInStock(m.conn(), keys);
    return r;
}

QList<int> mediaTypeByName(TestDataModule& m, const QString& text)
{
    const int found = m.dm->GetTypeByName(text);
    const int fallback = m.scalar(QStringLiteral("select ID from mediatypes where ISDEFAULT = 1")).toInt();
    return found == fallback ? QList<int>{} : QList<int>{found};
}

struct PathCase
{
    const char* name;
    Path run;
    QString finds;       // a text this path must find
    QList<int> found;    // what it finds
    QStringList allowed; // messages the path may show for an unknown text
};

QList<PathCase> paths()
{
    const QString invalid = QStringLiteral("Ungültiger Benutzername oder Passwort");
    const QString taken = QStringLiteral("Der gewählte Benutzername ist bereits für einen anderen Anwender "
                                         "belegt.\n\rBitte wählen Sie einen anderen Benutzernamen.");
    return {
        {"lending reader", lendingReader, kLongName, {kReader}, {Lending::kNoReader}},
        {"lending reader by card",
         lendingReader,
         QStringLiteral("2000002000020"),
         {kOtherReader},
         {Lending::kNoReader}},
        {"lending medium", lendingMedium, kLongTitle.toLower(), {kMedium}, {}},
        {"lending medium by ISBN", lendingMedium, QStringLiteral("978-3-522-17621-9"), {kMedium}, {}},
        {"readers quick search", readersQuickSearch, kLongName, {kReader}, {}},
        {"reader search dialog: name",
         [](TestDataModule& m, const QString& t) {
             return readerSearchDialog(m, {{}, t, {}, {}});
         },
         kLongName.toUpper(),
         {kReader},
         {}},
        {"reader search dialog: first name",
         [](TestDataModule& m, const QString& t) {
             return readerSearchDialog(m, {{}, {}, t, {}});
         },
         QStringLiteral("jona"),
         {kOtherReader},
         {}},
        {"reader search dialog: card",
         [](TestDataModule& m, const QString& t) {
             return readerSearchDialog(m, {t, {}, {}, {}});
         },
         QStringLiteral("2000002000013"),
         {kReader},
         {}},
        {"reader search dialog: e-mail",
         [](TestDataModule& m, const QString& t) {
             return readerSearchDialog(m, {{}, {}, {}, t});
         },
         QStringLiteral("Jonas.Weber@example.org"),
         {kOtherReader},
         {}},
        {"media quick search", mediaQuickSearch, kLongTitle, {kMedium}, {}},
        {"media quick search by author", mediaQuickSearch, kAuthor, {kMedium}, {}},
        {"authors search",
         [](TestDataModule& m, const QString& t) {
             return listSearch(m, m.dm->qryAuthors, FilterKind::Author, t);
         },
         kAuthor,
         {1},
         {}},
        {"publishers search",
         [](TestDataModule& m, const QString& t) {
             return listSearch(m, m.dm->qryPublishers, FilterKind::Publisher, t);
         },
         kPublisher,
         {1},
         {}},
        {"new-author duplicates",
         [](TestDataModule& m, const QString& t) { return duplicates<TfrmNewAuthor>(m, "edLastname", t); },
         kAuthor,
         {1},
         {}},
        {"new-publisher duplicates",
         [](TestDataModule& m, const QString& t) { return duplicates<TfrmNewPublisher>(m, "edName", t); },
         kPublisher,
         {1},
         {}},
        {"protocol filter", protocolFilter, kLongTitle, {kLoan}, {}},
        {"login name", loginName, kLongLogin.toUpper(), {kReader}, {invalid}},
        {"login password", loginPassword, kPassword, {kReader}, {invalid}},
        {"account name", accountName, kLongLogin, {kReader}, {}},
        {"password change", passwordChange, kLongLogin, {kReader}, {}},
        {"login name taken", uniqueLoginName, kLongLogin, {kReader}, {taken}},
        {"reading programmes", readingProgrammes, kProgrammeIsbn, {7, 8}, {}},
        {"media type by name", mediaTypeByName, QStringLiteral("hörbuch"), {2}, {}},
    };
}

// Texts that find nothing anywhere in this library.
QList<std::pair<const char*, QString>> hostileTexts()
{
    return {
        {"percent", QStringLiteral("%")},
        {"underscore", QStringLiteral("_")},
        {"wildcards inside", QStringLiteral("a%b")},
        {"backslash", QStringLiteral("\\")},
        {"14 characters", QStringLiteral("Lüdenscheidt-X")},
        {"41 characters", QStringLiteral("7").repeated(41)},
        {"quotes", QStringLiteral("O'Neill \"der Große\" ''; --")},
        {"emoji", QStringLiteral("B\U0001F4DAcher")},
        {"10000 x", QStringLiteral("x").repeated(10000)},
        {"10000 umlauts", QStringLiteral("ä").repeated(10000)},
        {"5000 percent signs", QStringLiteral("%").repeated(5000)},
        {"8000 emoji", QStringLiteral("\U0001F4DA").repeated(8000)},
        {"long name and more", kLongName + QStringLiteral("e").repeated(3000)},
    };
}

} // namespace

class TestHostileInput : public QObject
{
    Q_OBJECT

    // The paths only read (and log in): one library serves every row.
    std::unique_ptr<TestDataModule> m_library;

private Q_SLOTS:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("tamlo.*=false"));
        m_library = std::make_unique<TestDataModule>(seedLibrary);
    }
    void cleanupTestCase() { m_library.reset(); }
    void init() { m_library->dialogs().clear(); }

    void everyPath_data()
    {
        QTest::addColumn<int>("path");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("expected");
        const QList<PathCase> all = paths();
        for (int p = 0; p < all.size(); ++p) {
            QTest::addRow("%s: finds", all[p].name) << p << all[p].finds << all[p].found;
            for (const auto& [name, text] : hostileTexts())
                QTest::addRow("%s: %s", all[p].name, name) << p << text << QList<int>{};
        }
    }
    void everyPath()
    {
        QFETCH(int, path);
        QFETCH(QString, text);
        QFETCH(QList<int>, expected);
        const PathCase pc = paths().at(path);
        TestDataModule& m = *m_library;
        QList<int> found;
        try {
            found = pc.run(m, text);
        } catch (const DbError& e) {
            QFAIL(qPrintable(QStringLiteral("engine error: ") + e.message()));
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
        std::sort(found.begin(), found.end());
        QCOMPARE(found, expected);
        for (const QString& message : m.messages())
            QVERIFY2(pc.allowed.contains(message), qPrintable(message));
        QVERIFY2(m.dialogs().unexpected().isEmpty(), qPrintable(m.dialogs().unexpected().join('|')));
    }
};

QTEST_MAIN(TestHostileInput)
#include "tst_hostileinput.moc"
