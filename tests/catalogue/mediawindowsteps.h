/*
 * Shared steps for the media window tests: seed functions that fill a fresh database with authors,
 * publishers, a reader and media, helpers that type into controls key by key and pick drop-down
 * entries as a user would, and the Catalogue fixture. Catalogue holds a TestDataModule seeded when
 * it is built and the TfrmMedia window on its data module; create or open must come before get,
 * nav and showPage, and open makes the window if needed, shows it and waits until it is active.
 */
#pragma once

#include "catalogue/frmMedia.h"
#include "data/dmTamlo.h"
#include "platform/Dataset.h"
#include "support/TestDataModule.h"
#include "support/WidgetLookup.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>
#include <functional>
#include <memory>

// The library the media window tests start from and the librarian's steps
// in the window.
namespace MediaWindowSteps {

// Authors, publishers and a pupil of a small school library.
inline void seedLibrary(Connection& c)
{
    c.execute("insert into authors (ID, LASTNAME, FIRSTNAME) values (1, 'Lindgren', 'Astrid')");
    c.execute("insert into authors (ID, LASTNAME, FIRSTNAME) values (2, 'Funke', 'Cornelia')");
    c.execute("insert into authors (ID, LASTNAME, FIRSTNAME) values (3, 'Ende', 'Michael')");
    c.execute("insert into publishers (ID, NAME, CITY) values (1, 'Oetinger', 'Hamburg')");
    c.execute("insert into publishers (ID, NAME, CITY) values (2, 'Dressler', 'Hamburg')");
    c.execute("insert into readers (ID, LASTNAME, FIRSTNAME, CLASS, CLASS_SUFFIX, ACTIVE) "
              "values (1, 'Müller', 'Anna', 5, 'a', 1)");
    // Generators at 100, so IDs drawn later lie beyond the fixed IDs inserted here.
    for (const char* gen : {"BOOKS_GEN", "AUTHORS_GEN", "PUBLISHERS_GEN", "READERS_GEN"})
        c.setGenerator(gen, 100);
}

// Four media; two carry the duplicate mark.
inline void seedShelf(Connection& c)
{
    seedLibrary(c);
    c.execute("insert into books (ID, TITLE, BARCODE, PMARK, AUTHORID) values "
              "(1, 'Momo', '2000001000038', 0, 3)");
    c.execute("insert into books (ID, TITLE, BARCODE, PMARK, AUTHORID) values "
              "(2, 'Die unendliche Geschichte', '2000001000014', 1, 3)");
    c.execute("insert into books (ID, TITLE, BARCODE, PMARK, AUTHORID) values "
              "(3, 'Tintenherz', '2000001000021', 1, 2)");
    // The fourth medium is delisted.
    c.execute("insert into books (ID, TITLE, BARCODE, PMARK, AUTHORID, DELISTED) values "
              "(4, 'Ronja Räubertochter', '2000001000045', 0, 1, '2023-06-30')");
}

// Types like a keyboard (umlauts as the key's text).
inline void typeInto(QWidget* w, const QString& text)
{
    w->setFocus(Qt::TabFocusReason);
    for (const QChar ch : text) {
        // ASCII goes through keyClick; any other character is sent as Key_unknown carrying its
        // text, as an umlaut key does.
        if (ch.unicode() < 128)
            QTest::keyClick(w, ch.toLatin1());
        else
            QTest::sendKeyEvent(QTest::KeyAction::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

inline void replaceText(QLineEdit* e, const QString& text)
{
    e->setFocus(Qt::TabFocusReason);
    // Ctrl+A and Backspace clear the field by keystrokes, so the control handles keys as for a
    // user, not a setText.
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_Backspace);
    typeInto(e, text);
}

// The librarian picks an entry of a drop-down.
inline void choose(QComboBox* combo, const QString& text)
{
    const int i = combo->findText(text);
    // qFatal ends the whole test run, not only the test, when the entry is missing.
    if (i < 0) qFatal("no entry %s", qPrintable(text));
    combo->setCurrentIndex(i);
    // setCurrentIndex does not emit activated, which stands for a user's pick, so it is emitted by
    // hand for slots that listen to it.
    Q_EMIT combo->activated(i);
}

inline QList<int> listedIds(Dataset* ds)
{
    QList<int> ids;
    const int col = ds->fieldIndex(QStringLiteral("ID"));
    // IDs in the row order of the dataset's records.
    for (int row = 0; row < ds->recordCount(); ++row)
        ids << ds->valueAt(row, col).toInt();
    return ids;
}

// A data module on a fresh database and the media window on it.
struct Catalogue
{
    TestDataModule t;
    // Empty until create or open.
    std::unique_ptr<TfrmMedia> w;

    explicit Catalogue(const std::function<void(Connection&)>& seed = seedLibrary) : t(seed) {}

    Tdmtamlo_sql& dm() { return *t.dm; }
    Dataset* books() { return t.dm->qryBooks; }
    TfrmMedia& create()
    {
        w = std::make_unique<TfrmMedia>(*t.dm);
        return *w;
    }
    TfrmMedia& open()
    {
        if (!w) create();
        w->show();
        w->activateWindow();
        // qFatal ends the run if the window never becomes active.
        if (!QTest::qWaitForWindowActive(w.get())) qFatal("the media window did not become active");
        return *w;
    }
    // Looks in w, so create or open must have run.
    template <class T> T* get(const char* name) { return child<T>(w.get(), name); }
    QToolButton* nav(const char* name) { return get<QToolButton>(name); }
    void showPage(const char* name)
    {
        auto* pages = get<QTabWidget>("pcMain");
        pages->setCurrentWidget(get<QWidget>(name));
    }
    QVariant scalar(const QString& sql) { return t.scalar(sql); }
};

} // namespace MediaWindowSteps
