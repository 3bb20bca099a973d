/*
 * Drives the readers window TfrmReaders as a user would, on a database that seedLibrary fills anew
 * for each test through TestDataModule. Each test builds its own Fixture and sets session rights
 * or window flags before open, so the window applies them when it is shown; then it types, clicks
 * or triggers actions. Dialog answers, input texts and file choices are queued in advance and the
 * shown messages are collected, so allAnswersUsed confirms that an expected question was really
 * asked. Stored results are read straight from the database with the Fixture's SQL helpers, and
 * list contents through the data module's shared readers dataset.
 */
#include "data/dmTamlo.h"
#include "data/login.h"
#include "platform/Clock.h"
#include "platform/Dataset.h"
#include "platform/RegistryStore.h"
#include "platform/uiDataBinder.h"
#include "readers/frmReaders.h"
#include "readers/readerrecords.h"
#include "support/SeedRows.h"
#include "support/TestDataModule.h"
#include "support/WidgetLookup.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

// Lets Dialogs::Button be held in a QVariant, which the QTest data columns of that type and of
// QList<Dialogs::Button> need.
Q_DECLARE_METATYPE(Dialogs::Button)

namespace {

// Messages are compared as whole strings, so these texts must match the window's character for
// character, line breaks included.
const QString kEmptyRecord = QStringLiteral("Ein leerer Datensatz kann nicht gespeichert werden.\n\rBitte "
                                            "füllen Sie mindestens das Feld Name / Titel aus.");
const QString kPasswordMismatch =
    QStringLiteral("Passwort und Kontrolleingabe stimmen nicht überein. Bitte geben Sie beides erneut ein.");
const QString kDuplicateUser = QStringLiteral("Der gewählte Benutzername ist bereits für einen anderen "
                                              "Anwender belegt.\n\rBitte wählen Sie einen anderen "
                                              "Benutzernamen.");

// A small school library. Anna (2) has an overdue loan and two returned
// ones, Marie (6) a loan not yet due, Jonas (5) has left the school.
void seedLibrary(Connection& c)
{
    // A null QVariant inserts SQL NULL: reader 1 has no student number, and readers 3 to 6 have no
    // login name.
    const QVariant none;
    SeedRows{"readers",
             {"ID", "BARCODE", "LASTNAME", "FIRSTNAME", "STUDENT_NUMBER", "USERNAME", "USERGROUP", "SEX",
              "ACTIVE", "CLASS", "CLASS_SUFFIX"},
             {
                 {1, "2000002000013", "Berger", "Sabine", none, "sberger", 4, "W", 1, 5, "a"},
                 {2, "2000002000020", "Müller", "Anna", "12", "anna", 2, "W", 1, 5, "a"},
                 {3, "2000002000037", "Özdemir", "Can", "9", none, 1, "M", 1, 5, "a"},
                 {4, "2000002000044", "Schmidt", "Lukas", "100", none, 1, "X", 1, 5, "a"},
                 {5, "2000002000051", "Weber", "Jonas", "7", none, 1, "M", 0, 5, "a"},
                 {6, "2000002000068", "Fischer", "Marie", "3", none, 1, "W", 1, 5, "a"},
             }}
        .insertInto(c);
    // Only reader 1 gets a stored password, kept as the digest from passwordDigest.
    c.execute("update readers set password = :P where id = 1", {{"P", passwordDigest("Bücherei")}});
    // A book's READERID marks it as lent now: book 1 to reader 2 and book 4 to reader 6, while
    // books 2 and 3 are on the shelf.
    c.execute("insert into books (ID, TITLE, MEDIATYPE, READERID) values (1, 'Die kleine Hexe', 1, 2)");
    c.execute("insert into books (ID, TITLE, MEDIATYPE) values (2, 'Der Räuber Hotzenplotz', 1)");
    c.execute("insert into books (ID, TITLE, MEDIATYPE) values (3, 'Emil und die Detektive', 1)");
    c.execute("insert into books (ID, TITLE, MEDIATYPE, READERID) values (4, 'Momo', 1, 6)");
    // open and overdue; returned in time; returned late; open, not yet due
    c.execute("insert into protocol (ID, BOOKID, READERID, DATE_OUT, DATE_BACK_EXPECTED, DATE_BACK, STATUS) "
              "values (1, 1, 2, current_date - 20, current_date - 2, null, 1)");
    // Returned two days before its due day, so in time.
    c.execute("insert into protocol (ID, BOOKID, READERID, DATE_OUT, DATE_BACK_EXPECTED, DATE_BACK, STATUS) "
              "values (2, 3, 2, current_date - 60, current_date - 30, current_date - 32, 2)");
    // Returned five days after its due day, so late.
    c.execute("insert into protocol (ID, BOOKID, READERID, DATE_OUT, DATE_BACK_EXPECTED, DATE_BACK, STATUS) "
              "values (3, 2, 2, current_date - 90, current_date - 70, current_date - 65, 2)");
    c.execute("insert into protocol (ID, BOOKID, READERID, DATE_OUT, DATE_BACK_EXPECTED, DATE_BACK, STATUS) "
              "values (4, 4, 6, current_date - 1, current_date + 10, null, 1)");
    // The generators are set above every seeded ID, so values drawn from them cannot repeat IDs 1
    // to 6.
    for (const char* gen : {"READERS_GEN", "BOOKS_GEN", "PROTOCOL_GEN"})
        c.setGenerator(gen, 100);
}

// The readers window on the library, shown offscreen.
struct Fixture
{
    // m is declared before w, so the window is destroyed first, while the data module it was built
    // on still exists.
    TestDataModule m{seedLibrary};
    std::unique_ptr<TfrmReaders> w;

    // The window is built but not shown, so tests can set session rights or the insert and edit
    // flags before open.
    Fixture() { w = std::make_unique<TfrmReaders>(*m.dm); }

    bool open()
    {
        w->show();
        w->activateWindow();
        // False if the window never became active; the key clicks in the tests rely on it being
        // active.
        return QTest::qWaitForWindowActive(w.get());
    }
    template <class T> T* child(const char* name) const { return ::child<T>(w.get(), QLatin1String(name)); }
    QLineEdit* edit(const char* name) const { return child<QLineEdit>(name); }
    QPushButton* button(const char* name) const { return child<QPushButton>(name); }
    QToolButton* nav(const char* name) const { return child<QToolButton>(name); }
    Dataset* readers() const { return m.dm->qryReaders; }
    // Moves the shared readers dataset to that ID; false when the reader is not in the current
    // list.
    bool select(int id) const { return readers()->locate(QStringLiteral("ID"), id); }
    QVariant column(int id, const char* field)
    {
        // Reads one column of the stored row, bypassing the window; the field name is spliced into
        // the SQL, so only fixed column names belong here.
        return m.scalar(QStringLiteral("select %1 from readers where id = :ID").arg(QLatin1String(field)),
                        {{"ID", id}});
    }
    int count(const QString& where = QStringLiteral("1=1"))
    {
        // where is spliced in as SQL; the default 1=1 counts every reader, active or not, which is
        // 6 in the seed.
        return m.scalar(QStringLiteral("select count(*) from readers where ") + where).toInt();
    }
    QList<int> listedIds() const
    {
        QList<int> ids;
        Dataset* ds = readers();
        // fetchAll first, so rows not yet fetched are included; the IDs come out in list order.
        ds->fetchAll();
        for (int row = 0; row < ds->fetchedCount(); ++row)
            ids << ds->valueAt(row, ds->fieldIndex(QStringLiteral("ID"))).toInt();
        return ids;
    }
    // Row of the reader in list order, or -1 when it is not listed.
    int rowOf(int id) const { return listedIds().indexOf(id); }
    void choose(QComboBox* combo, const QString& text) const
    {
        const int i = combo->findText(text);
        QVERIFY2(i >= 0, qPrintable(text));
        combo->setCurrentIndex(i);
        // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice;
        // the window reacts to activated, so the test emits it by hand.
        Q_EMIT combo->activated(i);
    }
};

// A PNG picture of exactly size bytes (trailing bytes after its end are
// ignored by readers), or a file that is no picture.
QString writePicture(const QTemporaryDir& dir, const QString& name, qint64 size)
{
    // Draws a 160 by 200 image, encodes it as PNG in memory and pads it with zero bytes to exactly
    // size; qFatal ends the run if the encoded image alone is already larger.
    QImage image(160, 200, QImage::Format_RGB32);
    auto* rng = QRandomGenerator::global();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(120 + rng->bounded(40), 90 + x % 60, 60 + y % 80));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    if (bytes.size() > size) qFatal("picture too large for the test: %lld", qint64(bytes.size()));
    bytes.append(QByteArray(size - bytes.size(), '\0'));
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != size) qFatal("cannot write %s", qPrintable(path));
    return path;
}

} // namespace

// The readers window TfrmReaders on a real database, driven like a librarian.
class TestReaders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // ------------------------------------------------------------ new readers

    void newReaderGetsBarcodeAndGroupOne()
    {
        // btnNew starts an insert with a fresh barcode and the default group, the one stored as
        // usergroup 1.
        Fixture f;
        QVERIFY(f.open());
        QTest::mouseClick(f.button("btnNew"), Qt::LeftButton);
        QCOMPARE(f.readers()->state(), Dataset::Insert);
        // the next code after the highest one in use
        QCOMPARE(f.edit("edBarcode")->text(), QStringLiteral("2000002000075"));
        QCOMPARE(f.child<QComboBox>("cbUserGroup")->currentText(), QStringLiteral("Schüler"));
        QCOMPARE(QApplication::focusWidget(), f.edit("edLastname"));
        QTest::keyClicks(f.edit("edLastname"), "Neumann");
        QTest::keyClicks(f.edit("edFirstname"), "Lea");
        QTest::keyClicks(f.edit("edClass"), "6");
        QTest::mouseClick(f.button("btnSaveAndClose"), Qt::LeftButton);
        // Save and close stores the reader, sets saved and hides the window.
        QVERIFY(f.w->saved);
        QVERIFY(!f.w->isVisible());
        QCOMPARE(f.m.messages(), QStringList());
        // A new reader is stored as active without anyone ticking it.
        QCOMPARE(f.count("lastname = 'Neumann' and firstname = 'Lea' and barcode = '2000002000075' and "
                         "usergroup = 1 and class = 6 and active = 1"),
                 1);
    }

    void emptyReaderIsRefused()
    {
        Fixture f;
        QVERIFY(f.open());
        const int before = f.count();
        QTest::mouseClick(f.button("btnNew"), Qt::LeftButton);
        QTest::keyClicks(f.edit("edCity"), "Lindenau"); // no name at all
        QTest::mouseClick(f.button("btnSaveAndClose"), Qt::LeftButton);
        // Without a name the save is refused with that message, and the window stays open in
        // Insert with the typed city kept.
        QCOMPARE(f.m.messages(), QStringList{kEmptyRecord});
        QVERIFY(f.w->isVisible());
        QVERIFY(!f.w->saved);
        QCOMPARE(f.readers()->state(), Dataset::Insert);
        // Cancel drops the insert, so the count is unchanged.
        QTest::mouseClick(f.button("btnCancel"), Qt::LeftButton);
        QVERIFY(!f.w->isVisible());
        QCOMPARE(f.count(), before);
    }

    // Esc (or the title bar) while a reader is being typed asks before the
    // typing is dropped; "Abbrechen" drops it as it says; a new reader nobody
    // typed into goes without a question.
    void closingWhileTypingAsks_data()
    {
        QTest::addColumn<int>("reader"); // 0: a new one
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("answer"); // -1: no question
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("stored"); // the typed name is in the database
        QTest::newRow("neu, Esc, Ja") << 0 << "Neumann"
                                      << "esc" << int(Dialogs::Button::Yes) << true << true;
        QTest::newRow("neu, Esc, Nein") << 0 << "Neumann"
                                        << "esc" << int(Dialogs::Button::No) << true << false;
        QTest::newRow("neu, Esc, Abbrechen") << 0 << "Neumann"
                                             << "esc" << int(Dialogs::Button::Cancel) << false << false;
        QTest::newRow("neu, Fenster schließen, Nein") << 0 << "Neumann"
                                                      << "close" << int(Dialogs::Button::No) << true << false;
        // The Cancel button drops the typing without asking, hence no answer.
        QTest::newRow("neu, Abbrechen-Knopf") << 0 << "Neumann"
                                              << "btnCancel" << -1 << true << false;
        // With nothing typed into a new reader, Esc closes without a question.
        QTest::newRow("neu, nichts getippt") << 0 << ""
                                             << "esc" << -1 << true << false;
        // Reader 3 has a stored last name; Yes writes the typed one over it.
        QTest::newRow("geändert, Esc, Ja") << 3 << "Yilmaz"
                                           << "esc" << int(Dialogs::Button::Yes) << true << true;
        QTest::newRow("geändert, Esc, Abbrechen") << 3 << "Yilmaz"
                                                  << "esc" << int(Dialogs::Button::Cancel) << false << false;
    }

    void closingWhileTypingAsks()
    {
        QFETCH(int, reader);
        QFETCH(QString, typed);
        QFETCH(QString, how);
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(bool, stored);
        Fixture f;
        QVERIFY(f.open());
        const int before = f.count();
        if (reader == 0) {
            QTest::mouseClick(f.button("btnNew"), Qt::LeftButton);
        } else {
            QVERIFY(f.select(reader));
        }
        QLineEdit* lastname = f.edit("edLastname");
        if (!typed.isEmpty()) {
            lastname->setFocus();
            lastname->selectAll();
            // selectAll first, so the typed text replaces the old last name instead of being
            // appended to it.
            QTest::keyClicks(lastname, typed);
        }
        // A queued answer is taken by the save-on-close question; allAnswersUsed below fails if
        // that question never came, and a row of -1 expects none.
        if (answer >= 0) f.m.env.dialogs().queueAnswer(Dialogs::Button(answer));
        // Esc goes to the focused widget, as a real key press would.
        if (how == QLatin1String("esc"))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else if (how == QLatin1String("close"))
            f.w->close();
        else
            QTest::mouseClick(f.button("btnCancel"), Qt::LeftButton);

        QCOMPARE(f.m.messages(),
                 answer >= 0 ? QStringList{DataBinder::saveOnCloseQuestion()} : QStringList());
        QVERIFY(f.m.env.dialogs().allAnswersUsed());
        QCOMPARE(f.w->isVisible(), !closed);
        // The typed name is in the database exactly when the row says it was stored.
        if (!typed.isEmpty()) QCOMPARE(f.count(QStringLiteral("lastname = '%1'").arg(typed)), stored ? 1 : 0);
        // Only a saved new reader changes the count.
        QCOMPARE(f.count(), before + (reader == 0 && stored ? 1 : 0));
        if (reader != 0 && !stored)
            QCOMPARE(f.column(reader, "LASTNAME").toString(), QStringLiteral("Özdemir"));
        if (!closed) QCOMPARE(lastname->text(), typed); // nothing typed is lost
        // The dataset is still editing exactly when the window stayed open.
        QCOMPARE(f.readers()->isEditing(), !closed);
    }

    // Called by the lending window: one reader only, the list commands off.
    void lendingWindowModes_data()
    {
        QTest::addColumn<bool>("insertMode");
        QTest::newRow("insert") << true;
        QTest::newRow("edit") << false;
    }
    void lendingWindowModes()
    {
        QFETCH(bool, insertMode);
        Fixture f;
        QVERIFY(f.select(6));
        // saved is preset so the check after open shows that opening clears it.
        f.w->saved = true; // left from an earlier opening
        // The mode flag is set before open, which applies it when showing the window.
        if (insertMode)
            f.w->insert = true;
        else
            f.w->edit = true;
        QVERIFY(f.open());
        QVERIFY(!f.w->saved);
        auto* pages = f.child<QTabWidget>("PageControl1");
        QCOMPARE(pages->currentIndex(), 0);
        // The list tab is disabled and the details page is shown.
        QVERIFY(!pages->isTabEnabled(1));
        for (const char* name : {"btnNew", "btnSaveAndNew"})
            QVERIFY2(!f.button(name)->isEnabled(), name);
        for (const char* name : {"nbNext", "nbInsert", "nbDelete"})
            QVERIFY2(!f.nav(name)->isEnabled(), name);
        QVERIFY(!f.edit("edFilter")->isEnabled());
        // Insert mode begins a new record; edit mode stays on the selected reader 6.
        QCOMPARE(f.readers()->state(), insertMode ? Dataset::Insert : Dataset::Browse);
        if (!insertMode) QCOMPARE(f.edit("edLastname")->text(), QStringLiteral("Fischer"));
        // Page Down must not leave the reader either.
        QTest::keyClick(f.w.get(), Qt::Key_PageDown);
        QCOMPARE(f.readers()->state(), insertMode ? Dataset::Insert : Dataset::Browse);
        if (!insertMode) QCOMPARE(f.readers()->value("ID").toInt(), 6);

        f.edit("edLastname")->selectAll();
        QTest::keyClicks(f.edit("edLastname"), "Kaya");
        QTest::mouseClick(f.button("btnSaveAndClose"), Qt::LeftButton);
        QVERIFY(f.w->saved);
        QCOMPARE(f.w->edLastname->text(), QStringLiteral("Kaya"));
        QCOMPARE(f.count("lastname = 'Kaya'"), 1);
        // In insert mode the typed name went to a new reader, so reader 6's own last name is still
        // stored once; in edit mode it was overwritten.
        QCOMPARE(f.count("lastname = 'Fischer'"), insertMode ? 1 : 0);

        // Opened again from the main window, the whole list is back.
        QVERIFY(f.open());
        QVERIFY(pages->isTabEnabled(1));
        QVERIFY(f.button("btnNew")->isEnabled());
        QVERIFY(f.edit("edFilter")->isEnabled());
    }

    // ------------------------------------------------------------ bad input

    void badInputIsNotSaved_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("fee with letters") << QByteArray("edFee") << "12,5x"
                                          << "\"12,5x\" ist kein gültiger Betrag.\nBitte geben Sie einen "
                                             "Betrag wie 12,50 ein.";
        QTest::newRow("31 February")
            << QByteArray("edBirthdate") << "31.02.2024"
            << "\"31.02.2024\" ist kein gültiges Datum.\nBitte geben Sie das Datum als "
               "TT.MM.JJJJ ein, z. B. 28.02.2024.";
        QTest::newRow("class with letters")
            << QByteArray("edClass") << "5b"
            << "\"5b\" ist keine gültige Zahl.\nBitte geben Sie eine ganze Zahl "
               "ein.";
    }
    void badInputIsNotSaved()
    {
        QFETCH(QByteArray, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        Fixture f;
        QVERIFY(f.open());
        QVERIFY(f.select(3));
        QTest::keyClicks(f.edit("edCity"), "Lindenau");
        QLineEdit* edit = f.edit(field.constData());
        edit->setFocus();
        edit->clear();
        // toLatin1 suffices, as the rows hold only Latin-1 characters.
        QTest::keyClicks(edit, text.toLatin1().constData());
        f.w->btnSaveAndCloseClick(); // as a shortcut would, without leaving the field
        // The message names the refused text and the save does not go on.
        QCOMPARE(f.m.messages(), QStringList{message});
        QVERIFY(!f.w->saved);
        QCOMPARE(edit->text(), text); // nothing typed is lost
        // nothing of the reader was written, not even the valid city
        QVERIFY(f.column(3, "CITY").isNull());
    }

    void feeStepsByTenCents()
    {
        Fixture f;
        QVERIFY(f.open());
        QVERIFY(f.select(3));
        QLineEdit* fee = f.edit("edFee");
        fee->setFocus();
        QTest::keyClicks(fee, "12,35");
        // Each Up adds 0.10: 12,35 becomes 12,45 and then 12,55, and the Down button below takes
        // it back to 12,45.
        QTest::keyClick(fee, Qt::Key_Up);
        QTest::keyClick(fee, Qt::Key_Up);
        QCOMPARE(fee->text(), QStringLiteral("12,55"));
        QTest::mouseClick(f.child<QToolButton>("btnFeeDown"), Qt::LeftButton);
        // A short day.month form with a two-digit year is accepted and stored as a full date.
        QTest::keyClicks(f.edit("edLastPayment"), "1.9.24");
        QTest::mouseClick(f.button("btnSaveAndClose"), Qt::LeftButton);
        QVERIFY(f.w->saved);
        // The fee is compared in whole cents, so 12,45 must come back as 1245 without any decimal
        // rounding in the check.
        QCOMPARE(f.m.scalar("select cast(annual_fee * 100 as integer) from readers where id = 3").toInt(),
                 1245);
        QCOMPARE(f.column(3, "LAST_PAYMENT").toDate(), QDate(2024, 9, 1));
    }

    // ------------------------------------------------------------ login fields

    void passwordIsStoredAsDigestOnly_data()
    {
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<bool>("confirmOk");
        QTest::addColumn<bool>("leaveField");
        QTest::addColumn<bool>("stored");
        // confirmOk false means the confirmation dialog was cancelled; leaveField sends Return in
        // the password field before saving.
        QTest::newRow("confirmed on leaving") << "Lesen123" << true << true << true;
        QTest::newRow("confirmed when saving") << "Lesen123" << true << false << true;
        QTest::newRow("mismatched on leaving") << "Lesen124" << true << true << false;
        QTest::newRow("mismatched when saving") << "Lesen124" << true << false << false;
        QTest::newRow("confirmation cancelled") << "Lesen123" << false << true << false;
    }
    void passwordIsStoredAsDigestOnly()
    {
        QFETCH(QString, confirmation);
        QFETCH(bool, confirmOk);
        QFETCH(bool, leaveField);
        QFETCH(bool, stored);
        Fixture f;
        // Reader 2 starts with the digest of another password, so a refused change shows as that
        // digest staying.
        const QString old = passwordDigest(QStringLiteral("Alt"));
        f.m.conn().execute("update readers set password = :P where id = 2", {{"P", old}});
        QVERIFY(f.open());
        QVERIFY(f.select(2));
        // Page 2 holds the login fields.
        f.child<QTabWidget>("PageControl1")->setCurrentIndex(2);
        QLineEdit* password = f.edit("edPassword");
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        password->setFocus();
        password->selectAll();
        QTest::keyClicks(password, "Lesen123");
        // Typing marks the password as changed; the confirmation is then asked either on Return or
        // during the save.
        QVERIFY(f.w->pwChange);
        // The next input dialog is answered with this text, confirmed with OK or cancelled.
        f.m.dialogs().queueInput(confirmation, confirmOk);
        if (leaveField) QTest::keyClick(password, Qt::Key_Return);
        f.w->btnSaveAndCloseClick();
        QVERIFY(f.m.dialogs().allAnswersUsed());
        // The change flag is cleared whichever way the confirmation went.
        QVERIFY(!f.w->pwChange);

        const QString digest = passwordDigest(QStringLiteral("Lesen123"));
        // Only this 32-character digest may be written, never the typed text.
        QCOMPARE(digest.size(), 32);
        QCOMPARE(f.column(2, "PASSWORD").toString(), stored ? digest : old);
        // Every row that stores nothing, the cancelled confirmation included, expects the mismatch
        // message.
        QCOMPARE(f.m.messages(), stored ? QStringList() : QStringList{kPasswordMismatch});
        // Saving goes on only after a confirmation or when the field was left.
        QCOMPARE(f.w->saved, stored || leaveField);
        // The clear password never reaches the database.
        QCOMPARE(f.count("password = 'Lesen123'"), 0);
    }

    void loginFieldsFollowRights_data()
    {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<int>("reader");
        QTest::addColumn<bool>("loginEnabled");
        QTest::newRow("own record, no admin") << false << 2 << true;
        QTest::newRow("other reader, no admin") << false << 6 << false;
        QTest::newRow("other reader, admin") << true << 6 << true;
    }
    void loginFieldsFollowRights()
    {
        QFETCH(bool, admin);
        QFETCH(int, reader);
        QFETCH(bool, loginEnabled);
        Fixture f;
        // Anna (2) is logged in.
        f.m.dm->session.userId = 2;
        // The group box depends on admin alone, while the login fields are open for the logged-in
        // reader's own record or for an admin.
        f.m.dm->session.adminRecht = admin;
        f.m.dm->session.superAdminRecht = false;
        QVERIFY(f.open());
        QVERIFY(f.select(reader));
        QCOMPARE(f.edit("edUsername")->isEnabled(), loginEnabled);
        QCOMPARE(f.edit("edPassword")->isEnabled(), loginEnabled);
        QCOMPARE(f.child<QComboBox>("cbUserGroup")->isEnabled(), admin);
        // Where the login fields are disabled there is nothing to type.
        if (!loginEnabled) return;
        f.child<QTabWidget>("PageControl1")->setCurrentIndex(2);
        QLineEdit* user = f.edit("edUsername");
        user->setFocus();
        user->selectAll();
        QTest::keyClicks(user, "neuername");
        QTest::mouseClick(f.button("btnSaveAndClose"), Qt::LeftButton);
        // The changed login name is stored with the save.
        QCOMPARE(f.column(reader, "USERNAME").toString(), QStringLiteral("neuername"));
    }

    void duplicateUserNameIsRemoved()
    {
        Fixture f;
        QVERIFY(f.open());
        QVERIFY(f.select(6));
        f.child<QTabWidget>("PageControl1")->setCurrentIndex(2);
        QLineEdit* user = f.edit("edUsername");
        user->setFocus();
        QTest::keyClicks(user, "ANNA"); // Anna's name in other letters
        // Return leaves the field, which checks the name against every other reader regardless of
        // case.
        QTest::keyClick(user, Qt::Key_Return);
        QCOMPARE(f.m.messages(), QStringList{kDuplicateUser});
        // The taken name is cleared and focus stays in the field, so another can be typed right
        // away.
        QCOMPARE(user->text(), QString());
        QCOMPARE(QApplication::focusWidget(), user);
        // The reader is still saved, without a login name.
        QTest::keyClicks(f.edit("edCity"), "Lindenau");
        QTest::mouseClick(f.button("btnSaveAndClose"), Qt::LeftButton);
        QVERIFY(f.w->saved);
        // An empty login name is stored as NULL.
        QVERIFY(f.column(6, "USERNAME").isNull());
        QCOMPARE(f.column(6, "CITY").toString(), QStringLiteral("Lindenau"));
    }

    void superAdminGroupNeedsSuperAdmin_data()
    {
        QTest::addColumn<bool>("superAdmin");
        QTest::newRow("administrator") << false;
        QTest::newRow("super-administrator") << true;
    }
    void superAdminGroupNeedsSuperAdmin()
    {
        QFETCH(bool, superAdmin);
        Fixture f;
        // Reader 1 is logged in as an administrator; only the super-administrator right varies.
        f.m.dm->session.userId = 1;
        f.m.dm->session.adminRecht = true;
        f.m.dm->session.superAdminRecht = superAdmin;
        QVERIFY(f.open());
        QVERIFY(f.select(6));
        auto* groups = f.child<QComboBox>("cbUserGroup");
        // Choosing another group first sets what a refused SUPERADMIN choice falls back to.
        f.choose(groups, QStringLiteral("Lehrer"));
        f.choose(groups, QStringLiteral("SUPERADMIN"));
        if (superAdmin) {
            QCOMPARE(f.m.messages(), QStringList());
            QCOMPARE(groups->currentText(), QStringLiteral("SUPERADMIN"));
        } else {
            QCOMPARE(f.m.messages(), QStringList{ReaderRecords::superAdminRefusedMessage()});
            // back to the group chosen before, not the stored one
            QCOMPARE(groups->currentText(), QStringLiteral("Lehrer"));
        }
        QTest::mouseClick(f.button("btnSaveAndClose"), Qt::LeftButton);
        // Stored numbers as this check shows: Lehrer is 2 and SUPERADMIN is 3.
        QCOMPARE(f.column(6, "USERGROUP").toInt(), superAdmin ? 3 : 2);
    }

    // ------------------------------------------------------------ list

    void sortByReaderNumber_data()
    {
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QList<int>>("ids");
        // Reader 5 is inactive and not listed; descending reverses the whole list, so the reader
        // without a number comes last.
        QTest::newRow("ascending") << false << QList<int>{1, 6, 3, 2, 4};
        QTest::newRow("descending") << true << QList<int>{4, 2, 3, 6, 1};
    }
    void sortByReaderNumber()
    {
        QFETCH(bool, descending);
        QFETCH(QList<int>, ids);
        Fixture f;
        QVERIFY(f.open());
        if (descending) QTest::mouseClick(f.child<QCheckBox>("cbDescending"), Qt::LeftButton);
        f.choose(f.child<QComboBox>("cbSortOrder"), QStringLiteral("Lesernummer"));
        // 3, 9, 12, 100 by value; no number (Sabine) first
        QCOMPARE(f.listedIds(), ids);
        f.w->close();
        // The choice comes back with the next window.
        TfrmReaders again(*f.m.dm);
        // The new window reads the choice back when it is built, before it is shown.
        QCOMPARE(again.findChild<QComboBox*>("cbSortOrder")->currentText(), QStringLiteral("Lesernummer"));
    }

    void searchFindsByNameBarcodeAndLogin_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("ids");
        // A fragment from inside a last name, with an umlaut, matches.
        QTest::newRow("name part") << "üll" << QList<int>{2};
        QTest::newRow("barcode") << "2000002000037" << QList<int>{3};
        QTest::newRow("login name") << "sberg" << QList<int>{1};
        // Reader 5's last name matches, but inactive readers stay out of the search.
        QTest::newRow("removed reader not found") << "weber" << QList<int>{};
    }
    void searchFindsByNameBarcodeAndLogin()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, ids);
        Fixture f;
        QVERIFY(f.open());
        f.edit("edFilter")->setText(text);
        QCOMPARE(f.listedIds(), ids);
        f.edit("edFilter")->clear();
        // An empty filter lists all five active readers again.
        QCOMPARE(f.listedIds().size(), 5);
    }

    void showInactiveReaders_data()
    {
        QTest::addColumn<QString>("search");
        QTest::newRow("whole list") << "";
        // The text matches reader 5, so the checkbox must also work on a filtered list.
        QTest::newRow("with a search text") << "we";
    }
    void showInactiveReaders()
    {
        QFETCH(QString, search);
        Fixture f;
        QVERIFY(f.open());
        f.edit("edFilter")->setText(search);
        QVERIFY(!f.listedIds().contains(5));
        auto* inactive = f.child<QCheckBox>("cbShowInactive");
        QTest::mouseClick(inactive, Qt::LeftButton);
        QVERIFY(f.listedIds().contains(5));
        QTest::mouseClick(inactive, Qt::LeftButton);
        QVERIFY(!f.listedIds().contains(5));
        // Closed, the window leaves the shared list with the active readers only.
        QTest::mouseClick(inactive, Qt::LeftButton);
        f.w->close();
        // listedIds reads the data module's dataset, which outlives the window, so closing must
        // reset the filter there.
        QCOMPARE(f.listedIds().size(), 5);
        QVERIFY(!f.listedIds().contains(5));
    }

    // ------------------------------------------------------------ deleting

    void deleteWithCtrlDelete_data()
    {
        QTest::addColumn<int>("reader");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("deleted");
        // Reader 2 still has book 1, so the delete question is followed by a refusal.
        QTest::newRow("reader with loans")
            << 2
            << QStringList{"Datensatz löschen?",
                           "Der Leser Anna Müller kann nicht gelöscht werden, da er noch ausgeliehene Medien "
                           "zugeordnet hat!"}
            << false;
        QTest::newRow("reader without loans") << 4 << QStringList{"Datensatz löschen?"} << true;
    }
    void deleteWithCtrlDelete()
    {
        QFETCH(int, reader);
        QFETCH(QStringList, messages);
        QFETCH(bool, deleted);
        Fixture f;
        QVERIFY(f.open());
        QVERIFY(f.select(reader));
        // Yes answers the delete question; the refusal is a plain message that needs no answer.
        f.m.dialogs().queueAnswer(Dialogs::Button::Yes);
        QTest::keyClick(f.w.get(), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(f.m.messages(), messages);
        QCOMPARE(f.count(QStringLiteral("id = %1").arg(reader)), deleted ? 0 : 1);
        QCOMPARE(f.listedIds().contains(reader), !deleted);
    }

    void bulkDeleteCountsRefusals_data()
    {
        QTest::addColumn<Dialogs::Button>("answer");
        QTest::newRow("yes") << Dialogs::Button::Yes;
        QTest::newRow("no") << Dialogs::Button::No;
    }
    void bulkDeleteCountsRefusals()
    {
        QFETCH(Dialogs::Button, answer);
        Fixture f;
        QVERIFY(f.open());
        // Page 1 holds the reader table.
        f.child<QTabWidget>("PageControl1")->setCurrentIndex(1);
        auto* grid = f.child<QTableView>("dbgReaders");
        auto* marked = f.child<QLabel>("lblMarked");
        grid->setFocus();
        // Can and Lukas have no loans, Anna has one.
        for (int id : {3, 2, 4}) {
            // rowOf maps the ID to its list row, as the table order follows the sort setting.
            grid->setCurrentIndex(grid->model()->index(f.rowOf(id), 0));
            // Return toggles the mark of the current row.
            QTest::keyClick(grid, Qt::Key_Return);
            if (id == 3) QCOMPARE(marked->text(), QString()); // one row alone is no count
        }
        // Three marks show their count.
        QCOMPARE(marked->text(), QStringLiteral("markiert: 3"));
        f.m.dialogs().queueAnswer(answer);
        f.child<QAction>("mnDeleteMarked")->trigger();
        if (answer == Dialogs::Button::No) {
            QCOMPARE(f.m.messages(), (QStringList{ReaderRecords::bulkDeleteQuestion(),
                                                  ReaderRecords::bulkDeleteCancelled()}));
            // No deletes nothing: the question, then the cancel notice, and all six readers are
            // kept.
            QCOMPARE(f.count(), 6);
            return;
        }
        QCOMPARE(f.m.messages(),
                 (QStringList{
                     ReaderRecords::bulkDeleteQuestion(),
                     "Der Leser Anna Müller kann nicht gelöscht werden, da er noch ausgeliehene Medien "
                     "zugeordnet hat!",
                     "Änderungen ausgeführt\r\nEs wurden 2 Datensätze gelöscht.\n\rEs wurden 1 Leser nicht "
                     "gelöscht, da sie noch Medien ausgeliehen haben."}));
        // Of the three marked, readers 3 and 4 are deleted and reader 2 stays, so 6 readers become
        // 4 and the marks are cleared.
        QCOMPARE(f.count("id in (2, 3, 4)"), 1);
        QCOMPARE(f.count(), 4);
        QCOMPARE(marked->text(), QString());
        QList<int> left = f.listedIds();
        // Sorted, because the list order follows the sort setting rather than the ID.
        std::sort(left.begin(), left.end());
        QCOMPARE(left, (QList<int>{1, 2, 6}));
    }

    void markingWithKeys()
    {
        Fixture f;
        QVERIFY(f.open());
        f.child<QTabWidget>("PageControl1")->setCurrentIndex(1);
        auto* grid = f.child<QTableView>("dbgReaders");
        TfrmReaders& w = *f.w;
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 0));
        QTest::keyClick(grid, Qt::Key_Down); // moving alone marks nothing
        QCOMPARE(w.tableModel()->markedCount(), 0);
        // The dataset follows the grid's current row.
        QCOMPARE(f.readers()->currentRow(), 1);
        // Shift+Down twice marks the start row and the two below it, list rows 1 to 3.
        QTest::keyClick(grid, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(grid, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(w.tableModel()->markedIds(), f.listedIds().mid(1, 3));
        QCOMPARE(f.child<QLabel>("lblMarked")->text(), QStringLiteral("markiert: 3"));
        QTest::keyClick(grid, Qt::Key_Return); // Enter takes the mark away again
        QCOMPARE(w.tableModel()->markedCount(), 2);
        // A new search starts without marks; with none, nothing is deleted.
        f.edit("edFilter")->setText("a");
        QCOMPARE(w.tableModel()->markedCount(), 0);
        f.child<QAction>("mnDeleteMarked")->trigger();
        // With nothing marked, the delete asks no question and only reports that it was cancelled.
        QCOMPARE(f.m.messages(), QStringList{ReaderRecords::bulkDeleteCancelled()});
        QCOMPARE(f.count(), 6);
    }

    void tableCellsFollowWriteRight_data()
    {
        QTest::addColumn<bool>("write");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("city") << true << "CITY"
                              << "Lindenau"
                              << "Lindenau" << QStringList();
        // A day.month.year entry is stored as a date and read back here in ISO form.
        QTest::newRow("birth date") << true << "BIRTHDATE"
                                    << "17.4.2013"
                                    << "2013-04-17" << QStringList();
        // An impossible date is refused with the date message and nothing is written.
        QTest::newRow("31 February")
            << true << "BIRTHDATE"
            << "31.02.2013"
            << ""
            << QStringList{
                   "\"31.02.2013\" ist kein gültiges Datum.\nBitte geben Sie das Datum als TT.MM.JJJJ "
                   "ein, z. B. 28.02.2024."};
        // Without the write right the cell is not editable and setData refuses without a message.
        QTest::newRow("no write right") << false << "CITY"
                                        << "Lindenau"
                                        << "" << QStringList();
    }
    void tableCellsFollowWriteRight()
    {
        QFETCH(bool, write);
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(QString, stored);
        QFETCH(QStringList, messages);
        Fixture f;
        f.m.dm->session.schreibrecht = write;
        QVERIFY(f.open());
        ReadersTableModel* model = f.w->tableModel();
        // columnOf maps the database column name to the model column.
        const QModelIndex cell = model->index(f.rowOf(3), model->columnOf(column));
        QVERIFY(cell.isValid());
        QCOMPARE(bool(model->flags(cell) & Qt::ItemIsEditable), write);
        // setData returns true only when the value was stored.
        QCOMPARE(model->setData(cell, text), !stored.isEmpty());
        QCOMPARE(f.m.messages(), messages);
        const QVariant v = f.column(3, column.toLatin1().constData());
        QCOMPARE(v.isNull() ? QString() : v.toString(), stored);
        // An accepted cell edit is posted at once, so the dataset is back in Browse.
        QCOMPARE(f.readers()->state(), Dataset::Browse);
    }

    // ------------------------------------------------------------ loans

    void loanListsAndColours()
    {
        Fixture f;
        QVERIFY(f.open());
        QVERIFY(f.select(2));
        Dataset* out = f.w->loansOut();
        Dataset* back = f.w->loansBack();
        // Reader 2 has one open loan and two returned ones.
        QCOMPARE(out->recordCount(), 1);
        QCOMPARE(back->recordCount(), 2);
        auto* outGrid = f.child<QTableView>("dbgBooksOut");
        auto* backGrid = f.child<QTableView>("dbgBooksBack");
        // Column 2 holds the due date, headed Termin.
        QCOMPARE(outGrid->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Termin"));
        // overdue: only "Termin" is light red
        QCOMPARE(outGrid->model()->index(0, 2).data(Qt::BackgroundRole).value<QColor>(),
                 QColor(0xFF, 0x88, 0x88));
        // The other columns of the overdue row have no background.
        QVERIFY(!outGrid->model()->index(0, 0).data(Qt::BackgroundRole).isValid());
        // newest first: back in time (green), then late (yellow)
        QCOMPARE(backGrid->model()->index(0, 0).data().toString(), QStringLiteral("Emil und die Detektive"));
        QCOMPARE(backGrid->model()->index(0, 2).data(Qt::BackgroundRole).value<QColor>(),
                 QColor(0xC4, 0xFF, 0x88));
        QCOMPARE(backGrid->model()->index(1, 2).data(Qt::BackgroundRole).value<QColor>(),
                 QColor(0xFC, 0xFF, 0x88));
        // Again only the date column is coloured.
        QVERIFY(!backGrid->model()->index(0, 1).data(Qt::BackgroundRole).isValid());

        // Another reader: the lists follow. Marie's loan is not due yet.
        QVERIFY(f.select(6));
        QCOMPARE(out->recordCount(), 1);
        // Reader 6 has no returned loans.
        QCOMPARE(back->recordCount(), 0);
        QCOMPARE(outGrid->model()->index(0, 0).data().toString(), QStringLiteral("Momo"));
        // A due day still ahead gets no colour.
        QVERIFY(!outGrid->model()->index(0, 2).data(Qt::BackgroundRole).isValid());
    }

    void extendLoan()
    {
        Fixture f;
        QVERIFY(f.open());
        QVERIFY(f.select(6));
        const QDate due = f.m.scalar("select date_back_expected from protocol where id = 4").toDate();
        // F_EXTENSION_DAYS gives the extension for loan 4; rdb$database is Firebird's one-row
        // system table, so exactly one value comes back.
        const int days = f.m.scalar("select F_EXTENSION_DAYS(4) from rdb$database").toInt();
        QVERIFY(days > 0);
        auto* extend = f.child<QAction>("mnExtend");
        // The action extends the open loan of the selected reader 6, its only one.
        extend->trigger();
        const QDate newDue = due.addDays(days);
        QCOMPARE(f.m.scalar("select date_back_expected from protocol where id = 4").toDate(), newDue);
        // the list shows the new date
        QCOMPARE(f.child<QTableView>("dbgBooksOut")->model()->index(0, 2).data().toString(),
                 newDue.toString("dd.MM.yyyy"));
        // Extending asks nothing.
        QCOMPARE(f.m.messages(), QStringList());
    }

    void openAndReturnUseTheHooks()
    {
        Fixture f;
        QList<int> shown, returned;
        QVERIFY(f.open());
        QVERIFY(f.select(2));
        // Without the windows' hooks both entries are off.
        QVERIFY(!f.child<QAction>("mnOpen")->isEnabled());
        QVERIFY(!f.child<QAction>("mnReturn")->isEnabled());
        QVERIFY(f.child<QAction>("mnExtend")->isEnabled());
        // showMedium receives the book ID of the double-clicked loan.
        f.w->showMedium = [&](int id) { shown << id; };
        f.w->returnMedium = [&](int id) {
            returned << id;
            // This hook closes the open protocol row as a return would and reports success by
            // returning true.
            f.m.conn().execute(
                "update protocol set date_back = current_date, status = 2 where bookid = :B and "
                "date_back is null",
                {{"B", id}});
            return true;
        };
        auto* grid = f.child<QTableView>("dbgBooksOut");
        const QPoint cell = grid->visualRect(grid->model()->index(0, 0)).center();
        // The first click makes the row current; the double click then calls showMedium.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
        QCOMPARE(shown, QList<int>{1});
        // Moving to another reader and back updates the actions, now that the hooks are set.
        QVERIFY(f.select(6));
        QVERIFY(f.select(2));
        QVERIFY(f.child<QAction>("mnReturn")->isEnabled());
        // The return action passes book 1, the open loan's book, to the hook.
        f.child<QAction>("mnReturn")->trigger();
        QCOMPARE(returned, QList<int>{1});
        // both lists are read again
        QCOMPARE(f.w->loansOut()->recordCount(), 0);
        // The returned loan moves from the open list to the returned one: 0 and 3.
        QCOMPARE(f.w->loansBack()->recordCount(), 3);
    }

    // ------------------------------------------------------------ details

    void sexButtons_data()
    {
        QTest::addColumn<int>("reader");
        QTest::addColumn<bool>("m");
        QTest::addColumn<bool>("w");
        QTest::newRow("M") << 3 << true << false;
        QTest::newRow("W") << 2 << false << true;
        // Reader 4's value X checks neither button.
        QTest::newRow("other value") << 4 << false << false;
    }
    void sexButtons()
    {
        QFETCH(int, reader);
        QFETCH(bool, m);
        QFETCH(bool, w);
        Fixture f;
        QVERIFY(f.open());
        QVERIFY(f.select(reader));
        QCOMPARE(f.child<QRadioButton>("rbM")->isChecked(), m);
        QCOMPARE(f.child<QRadioButton>("rbW")->isChecked(), w);
        QTest::mouseClick(f.child<QRadioButton>("rbW"), Qt::LeftButton);
        QTest::mouseClick(f.button("btnSaveAndClose"), Qt::LeftButton);
        // Clicking W stores W, whatever the reader had before.
        QCOMPARE(f.column(reader, "SEX").toString(), QStringLiteral("W"));
    }

    void newBarcodeFromThePopup_data()
    {
        QTest::addColumn<int>("reader");
        QTest::addColumn<QList<Dialogs::Button>>("answers");
        QTest::addColumn<QString>("barcode");
        // Reader 3 has a barcode, so replacing it asks first; No keeps the seeded one.
        QTest::newRow("replace: yes") << 3 << QList<Dialogs::Button>{Dialogs::Button::Yes} << "2000002000075";
        QTest::newRow("replace: no") << 3 << QList<Dialogs::Button>{Dialogs::Button::No} << "2000002000037";
        // Reader 4's barcode is cleared below, so a new one is filled in without a question.
        QTest::newRow("empty field: no question") << 4 << QList<Dialogs::Button>{} << "2000002000075";
    }
    void newBarcodeFromThePopup()
    {
        QFETCH(int, reader);
        QFETCH(QList<Dialogs::Button>, answers);
        QFETCH(QString, barcode);
        Fixture f;
        // Clears reader 4's barcode before the window reads the data.
        f.m.conn().execute("update readers set barcode = null where id = 4");
        QVERIFY(f.open());
        QVERIFY(f.select(reader));
        for (Dialogs::Button b : answers)
            f.m.dialogs().queueAnswer(b);
        auto* action = f.child<QAction>("mnNewBarcode");
        QCOMPARE(action->text(), QStringLiteral("&Neuen Barcode erzeugen"));
        action->trigger();
        QVERIFY(f.m.dialogs().allAnswersUsed());
        QCOMPARE(f.edit("edBarcode")->text(), barcode);
        QTest::mouseClick(f.button("btnSaveAndClose"), Qt::LeftButton);
        QCOMPARE(f.column(reader, "BARCODE").toString(), barcode);
    }

    void photoSizeQuestion_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QList<Dialogs::Button>>("answers");
        QTest::addColumn<bool>("stored");
        // 250000 bytes is the largest file taken without asking; one byte more asks first.
        QTest::newRow("250000 bytes, no question") << qint64(250000) << QList<Dialogs::Button>{} << true;
        QTest::newRow("250001 bytes, yes")
            << qint64(250001) << QList<Dialogs::Button>{Dialogs::Button::Yes} << true;
        QTest::newRow("250001 bytes, no")
            << qint64(250001) << QList<Dialogs::Button>{Dialogs::Button::No} << false;
    }
    void photoSizeQuestion()
    {
        QFETCH(qint64, size);
        QFETCH(QList<Dialogs::Button>, answers);
        QFETCH(bool, stored);
        QTemporaryDir dir;
        // The file is exactly size bytes: a PNG followed by zero padding.
        const QString file = writePicture(dir, QStringLiteral("foto.png"), size);
        QCOMPARE(QFileInfo(file).size(), size);
        Fixture f;
        QVERIFY(f.open());
        QVERIFY(f.select(3));
        auto* btn = f.button("btnPicture");
        QCOMPARE(btn->text(), QStringLiteral("Bild einfügen"));
        // The file dialog returns this file; the size question, if any, takes the queued answer.
        f.m.dialogs().queueFile(file);
        for (Dialogs::Button b : answers)
            f.m.dialogs().queueAnswer(b);
        QTest::mouseClick(btn, Qt::LeftButton);
        QVERIFY(f.m.dialogs().allAnswersUsed());
        QCOMPARE(f.m.messages(),
                 answers.isEmpty() ? QStringList() : QStringList{ReaderRecords::pictureSizeQuestion()});
        // Once a picture is held, the button offers to remove it.
        QCOMPARE(btn->text(), stored ? QStringLiteral("Bild entfernen") : QStringLiteral("Bild einfügen"));
        QTest::mouseClick(f.button("btnSaveAndClose"), Qt::LeftButton);
        const QByteArray picture = f.column(3, "PICTURE").toByteArray();
        if (!stored) {
            // Refused: nothing is stored after the save.
            QVERIFY(picture.isEmpty());
            return;
        }
        // kept as a bitmap, whatever the file was
        QVERIFY(picture.startsWith("BM"));
        // The stored bitmap still decodes to the 160 by 200 image.
        QCOMPARE(QImage::fromData(picture).size(), QSize(160, 200));
    }

    void photoRemovedAndNotAPicture()
    {
        QTemporaryDir dir;
        // 200000 bytes stays below the size question.
        const QString picture = writePicture(dir, QStringLiteral("foto.png"), 200000);
        // A text file with a .png name shows that the content, not the extension, decides.
        const QString text = dir.filePath(QStringLiteral("brief.png"));
        {
            QFile t(text);
            QVERIFY(t.open(QIODevice::WriteOnly));
            t.write("Liebe Eltern, die Bücherei ist am Freitag geschlossen.\n");
        }
        Fixture f;
        QVERIFY(f.open());
        QVERIFY(f.select(3));
        auto* btn = f.button("btnPicture");
        f.m.dialogs().queueFile(picture);
        QTest::mouseClick(btn, Qt::LeftButton);
        // nbPost saves the picture.
        QTest::mouseClick(f.child<QToolButton>("nbPost"), Qt::LeftButton);
        QVERIFY(!f.column(3, "PICTURE").isNull());

        // A file that is no picture changes nothing.
        f.m.dialogs().queueFile(text);
        QTest::mouseClick(btn, Qt::LeftButton); // "Bild entfernen": removes and saves
        QVERIFY(f.column(3, "PICTURE").isNull());
        QCOMPARE(btn->text(), QStringLiteral("Bild einfügen"));
        // Now the button inserts, takes the text file and refuses it with a message, leaving the
        // dataset in Browse.
        QTest::mouseClick(btn, Qt::LeftButton);
        QCOMPARE(f.m.messages(), QStringList{ReaderRecords::notAPictureMessage(text)});
        QCOMPARE(f.readers()->state(), Dataset::Browse);
        QVERIFY(f.column(3, "PICTURE").isNull());
    }

    // ------------------------------------------------------------ rights and keys

    void rightsOnActivation_data()
    {
        QTest::addColumn<bool>("write");
        QTest::addColumn<bool>("change");
        QTest::newRow("all") << true << true;
        QTest::newRow("no write right") << false << true;
        // Without the create and delete right, the navigator's insert, delete, post and cancel go
        // off while editing stays possible.
        QTest::newRow("no create/delete right") << true << false;
    }
    void rightsOnActivation()
    {
        QFETCH(bool, write);
        QFETCH(bool, change);
        Fixture f;
        f.m.dm->session.schreibrecht = write;
        f.m.dm->session.aendernRecht = change;
        QVERIFY(f.open());
        QVERIFY(f.select(4));
        for (const char* name : {"edLastname", "edBarcode", "edFee", "edBirthdate"}) {
            QCOMPARE(f.edit(name)->isEnabled(), write);
            QCOMPARE(f.edit(name)->font().bold(), !write); // read-only texts in bold
        }
        QCOMPARE(f.child<QCheckBox>("cbChecked")->isEnabled(), write);
        QCOMPARE(f.button("btnPicture")->isEnabled(), write);
        QCOMPARE(f.button("btnSaveAndClose")->isEnabled(), write);
        QCOMPARE(f.w->tableModel()->isEditable(), write);
        for (const char* name : {"nbInsert", "nbDelete", "nbPost", "nbCancel"})
            QCOMPARE(f.nav(name)->isEnabled(), change);
        // Moving between readers stays possible in every case.
        QVERIFY(f.nav("nbNext")->isEnabled());
        // Ctrl+Delete follows the navigator: no question, nothing deleted.
        if (!change) {
            QTest::keyClick(f.w.get(), Qt::Key_Delete, Qt::ControlModifier);
            // Ctrl+Insert is ignored too, so no insert starts.
            QTest::keyClick(f.w.get(), Qt::Key_Insert, Qt::ControlModifier);
            QCOMPARE(f.m.messages(), QStringList());
            QCOMPARE(f.count(), 6);
            QCOMPARE(f.readers()->state(), Dataset::Browse);
        }
    }

    void pageKeysMoveThroughReaders()
    {
        Fixture f;
        QVERIFY(f.open());
        const QList<int> ids = f.listedIds();
        // Starts at the first listed reader so each move can be compared with list positions.
        f.readers()->first();
        QTest::keyClick(f.w.get(), Qt::Key_PageDown);
        QCOMPARE(f.readers()->value("ID").toInt(), ids.at(1));
        // Ctrl+PageDown jumps to the last reader and Ctrl+PageUp to the first; PageUp goes back
        // one.
        QTest::keyClick(f.w.get(), Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(f.readers()->value("ID").toInt(), ids.last());
        // The details page follows the dataset.
        QCOMPARE(f.edit("edLastname")->text(), f.readers()->text("LASTNAME"));
        QTest::keyClick(f.w.get(), Qt::Key_PageUp);
        QCOMPARE(f.readers()->value("ID").toInt(), ids.at(ids.size() - 2));
        QTest::keyClick(f.w.get(), Qt::Key_PageUp, Qt::ControlModifier);
        QCOMPARE(f.readers()->value("ID").toInt(), ids.first());
        // A change is saved when moving on.
        f.edit("edCity")->setFocus();
        QTest::keyClicks(f.edit("edCity"), "Lindenau");
        QTest::keyClick(f.w.get(), Qt::Key_PageDown);
        QCOMPARE(f.column(ids.first(), "CITY").toString(), QStringLiteral("Lindenau"));
        // Ctrl+Insert: a new reader on the details page.
        QTest::keyClick(f.w.get(), Qt::Key_Insert, Qt::ControlModifier);
        QCOMPARE(f.readers()->state(), Dataset::Insert);
        // Focus lands in the last name field, as with btnNew.
        QCOMPARE(QApplication::focusWidget(), f.edit("edLastname"));
    }

    // The page, the table's columns and the sort order come back; the
    // factory layout of the table stays at hand.
    void layoutIsKept()
    {
        Fixture f;
        QVERIFY(f.open());
        auto* grid = f.child<QTableView>("dbgReaders");
        // designed is the width the first window shows.
        const int designed = grid->columnWidth(0);
        f.child<QTabWidget>("PageControl1")->setCurrentIndex(1);
        grid->setColumnWidth(0, designed + 100);
        // Closing stores the page and the column widths.
        f.w->close();

        TfrmReaders again(*f.m.dm);
        again.show();
        // Exposed is enough here, as no keys are sent.
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        auto* grid2 = again.findChild<QTableView*>("dbgReaders");
        QCOMPARE(again.findChild<QTabWidget*>("PageControl1")->currentIndex(), 1);
        QCOMPARE(grid2->columnWidth(0), designed + 100);
        again.findChild<QAction*>("mnResetLayout")->trigger();
        // Resetting brings back the designed width.
        QCOMPARE(grid2->columnWidth(0), designed);
    }

    // ------------------------------------------------------------ plain rules

    void colourRules()
    {
        auto name = [](const std::optional<QColor>& c) { return c ? c->name() : QStringLiteral("none"); };
        // A fixed moment serves as now, so the rules are checked without the clock.
        const QDateTime now(QDate(2024, 3, 5), QTime(9, 30));
        // A due day before the day of now is overdue, light red.
        QCOMPARE(name(ReaderRecords::dueDateColour(QDate(2024, 3, 4), now)), QStringLiteral("#ff8888"));
        // A due day still ahead is uncoloured, as is a missing one.
        QCOMPARE(name(ReaderRecords::dueDateColour(QDate(2024, 3, 6), now)), QStringLiteral("none"));
        QCOMPARE(name(ReaderRecords::dueDateColour(QVariant(), now)), QStringLiteral("none"));
        // A return on the due day itself counts as in time, green; a day later is yellow.
        QCOMPARE(name(ReaderRecords::returnDateColour(QDate(2024, 3, 4), QDate(2024, 3, 4))),
                 QStringLiteral("#c4ff88"));
        QCOMPARE(name(ReaderRecords::returnDateColour(QDate(2024, 3, 4), QDate(2024, 3, 5))),
                 QStringLiteral("#fcff88"));
        // Without a due day there is no return colour.
        QCOMPARE(name(ReaderRecords::returnDateColour(QVariant(), QDate(2024, 3, 5))),
                 QStringLiteral("none"));
    }
};

QTEST_MAIN(TestReaders)
#include "tst_readers.moc"
