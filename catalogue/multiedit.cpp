/*
 * Describes the bulk-edit fields of the media and reader pages and carries the edit out through a
 * Dataset. fields lists the offered Field records, and the caller turns ticked ones into Entry
 * values and validates them with checkEntries before handing them to run. run locates each id,
 * puts the row into edit mode, calls apply and posts it, counting changed and failed rows. When
 * class-to is among the entries and the caller agreed, each saved school book with a reader gets
 * its return date recomputed through MediaRules. The remaining functions fill the value controls
 * and supply the German dialog texts.
 */
#include "catalogue/multiedit.h"

#include "catalogue/mediarules.h"
#include "platform/Connection.h"
#include "platform/Dataset.h"
#include "platform/DbError.h"

#include <limits>

namespace MultiEdit {

namespace {

// Name and caption are read as UTF-8 so captions such as "Rückenlabel" keep their umlauts; the
// column name is Latin-1.
Field text(const char* name, const char* caption, const char* column, bool appendable = false)
{
    Field f;
    f.name = QString::fromUtf8(name);
    f.caption = QString::fromUtf8(caption);
    f.column = QString::fromLatin1(column);
    f.appendable = appendable;
    return f;
}

// Starts from a plain text field and overrides its kind; of never sets appendable, and flagText
// stays empty unless given.
Field of(Kind kind, const char* name, const char* caption, const char* column, const char* flagText = "")
{
    Field f = text(name, caption, column);
    f.kind = kind;
    f.flagText = QString::fromUtf8(flagText);
    return f;
}

// An empty text clears a number column; anything else must be a whole number
// the column (SMALLINT) holds.
std::optional<QVariant> numberValue(const QString& typed)
{
    // Example: " 12 " gives 12, and "" gives a null QVariant that clears the column. "40000" and
    // "1.5" give nullopt, one outside -32768..32767, the other failing toInt.
    const QString t = typed.trimmed();
    if (t.isEmpty()) return QVariant();
    bool ok = false;
    const int n = t.toInt(&ok);
    if (!ok || n < std::numeric_limits<qint16>::min() || n > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return QVariant(n);
}

QVariant textValue(const QString& typed)
{
    // An empty text is stored as null, never as an empty string.
    return typed.isEmpty() ? QVariant() : QVariant(typed);
}

bool isClassColumn(const QString& column)
{
    // In apply, writing either school-book class column also sets SB_USECLASS to 1.
    return column == QLatin1String("SB_CLASS_FROM") || column == QLatin1String("SB_CLASS_TO");
}

} // namespace

Table tableOf(const QString& aufrufer)
{
    // "readers" in any letter case selects Readers; every other text, empty included, gives Books.
    return aufrufer.compare(QLatin1String("Readers"), Qt::CaseInsensitive) == 0 ? Table::Readers
                                                                                : Table::Books;
}

QList<Field> fields(Table table)
{
    if (table == Table::Readers)
        return {text("ClassPrefix", "Klasse Vorspann", "CLASS_PREFIX"),
                of(Kind::Number, "Class", "Klassenstufe", "CLASS"),
                text("ClassSuffix", "Klasse Nachspann", "CLASS_SUFFIX"),
                text("Zip", "PLZ", "ZIP"),
                text("City", "Ort", "CITY"),
                of(Kind::MaxTitles, "MaxTitles", "Anzahl Medien", "MAXTITLES"),
                of(Kind::Flag, "Checked", "Markierung", "B_CHECKED", "ist markiert")};
    // Built separately so subjectList can be set; like the free texts it may be appended to.
    Field subject = text("Subject", "Schulfach", "SUBJECT", true);
    subject.subjectList = true;
    QList<Field> media{of(Kind::MediaType, "Mediatype", "Medientyp", "MEDIATYPE"),
                       of(Kind::Date, "PublishingDate", "Erschienen", "PUBLISHINGDATE"),
                       text("ReadersAge", "Lesealter", "READERSAGE"),
                       text("RLabel", "Rückenlabel", "RLABEL"),
                       of(Kind::Flag, "Schoolbook", "Schulbuch", "ISSCHOOLBOOK", "ist ein Schulbuch"),
                       of(Kind::Date, "Delisted", "Auslistung", "DELISTED"),
                       of(Kind::Number, "ClassFrom", "Klasse von", "SB_CLASS_FROM"),
                       of(Kind::Number, "ClassTo", "Klasse bis", "SB_CLASS_TO"),
                       subject,
                       text("Keywords", "Stichwörter", "KEYWORDS", true),
                       text("Title", "Titel", "TITLE", true)};
    // Names, columns and captions follow n: n = 2 gives Freetext2 on FREETEXT2 captioned "Freitext
    // 2"; all five come after Title.
    for (int n = 1; n <= 5; ++n) {
        // the fourth box has always been labelled so
        const QString caption = n == 4 ? QStringLiteral("Freetext 4") : QStringLiteral("Freitext %1").arg(n);
        Field f;
        f.name = QStringLiteral("Freetext%1").arg(n);
        f.caption = caption;
        f.column = QStringLiteral("FREETEXT%1").arg(n);
        f.appendable = true;
        media << f;
    }
    return media;
}

QString checkEntries(const QList<Entry>& entries)
{
    // Returns at the first bad entry, so one problem is reported at a time. Text, Flag and
    // MediaType entries are never refused here.
    for (const Entry& e : entries) {
        if (e.field.kind == Kind::Number || e.field.kind == Kind::MaxTitles) {
            // An empty value passes, because numberValue turns it into a null QVariant rather than
            // nullopt.
            if (!numberValue(e.value.toString()))
                return QStringLiteral(
                           "Bei \"%1\" ist \"%2\" keine gültige Zahl.\n\rBitte geben Sie eine ganze "
                           "Zahl ein oder lassen Sie das Feld leer.")
                    .arg(e.field.caption, e.value.toString());
        } else if (e.field.kind == Kind::Date && !e.value.toDate().isValid()) {
            return QStringLiteral("Bei \"%1\" ist kein gültiges Datum angegeben.").arg(e.field.caption);
        }
    }
    return {};
}

void apply(Dataset& ds, const QList<Entry>& entries)
{
    // Entries are written in list order, so a later entry on the same column overwrites an earlier
    // one.
    for (const Entry& e : entries) {
        const QString& column = e.field.column;
        switch (e.field.kind) {
        case Kind::Text:
            // Appending adds the typed text directly after the current content, with no separator:
            // "Mathe" plus "Physik" gives "MathePhysik". An empty result still becomes null.
            if (e.append)
                ds.setValue(column, textValue(ds.text(column) + e.value.toString()));
            else
                ds.setValue(column, textValue(e.value.toString()));
            break;
        case Kind::Number:
            // SB_USECLASS is set whenever a class column is written, even when the value clears
            // it.
            if (isClassColumn(column)) ds.setValue(QStringLiteral("SB_USECLASS"), 1);
            // Precondition: checkEntries accepted this entry, since the optional is dereferenced
            // here.
            ds.setValue(column, *numberValue(e.value.toString()));
            break;
        case Kind::MaxTitles: {
            const QVariant n = *numberValue(e.value.toString());
            ds.setValue(column, n);
            // B_MAXTITLES follows the value: a cleared MAXTITLES (null) sets it to 0, and any
            // number, 0 included, sets it to 1.
            ds.setValue(QStringLiteral("B_MAXTITLES"), n.isNull() ? 0 : 1);
            break;
        }
        case Kind::Date:
            // Written as given; checkEntries has already refused an invalid date.
            ds.setValue(column, e.value.toDate());
            break;
        case Kind::Flag:
            // Flags are stored as the integers 1 and 0; the media type entry carries the id chosen
            // in the drop-down.
            ds.setValue(column, e.value.toBool() ? 1 : 0);
            break;
        case Kind::MediaType:
            ds.setValue(column, e.value.toInt());
            break;
        }
    }
}

bool changesClassTo(const QList<Entry>& entries)
{
    // Only SB_CLASS_TO counts, so changing just "Klasse von" never leads to a return-date
    // recalculation.
    for (const Entry& e : entries)
        if (e.field.column == QLatin1String("SB_CLASS_TO")) return true;
    return false;
}

QString MediaType::text() const
{
    // Example: key "B" and description "Buch" give "B: Buch".
    return key + QStringLiteral(": ") + description;
}

QList<MediaType> mediaTypes(Connection& conn)
{
    const ResultSet rows =
        conn.selectReadOnly(QStringLiteral("select ID, KEYNAME, DESCRIPTION from MEDIATYPES order by ID"));
    QList<MediaType> types;
    for (int i = 0; i < rows.size(); ++i)
        types << MediaType{rows.value(i, 0).toInt(), rows.value(i, 1).toString(),
                           rows.value(i, 2).toString()};
    return types;
}

std::optional<int> mediaTypeId(Connection& conn, const QString& key, const QString& description)
{
    // coalesce lets an empty key or description match a null column; "first 1" with order by id
    // picks the lowest id when several rows share both texts.
    const QVariant id =
        conn.scalar(QStringLiteral("select first 1 id from MediaTypes where coalesce(Keyname, '') = :KEY "
                                   "AND coalesce(Description, '') = :DESCRIPTION order by id"),
                    {{QStringLiteral("KEY"), key}, {QStringLiteral("DESCRIPTION"), description}});
    // A null scalar means no type matches these texts any more.
    if (id.isNull()) return std::nullopt;
    return id.toInt();
}

QStringList subjects(Connection& conn)
{
    // Empty and null subjects are filtered in SQL, and no duplicate check is made in the client.
    const ResultSet rows = conn.selectReadOnly(
        QStringLiteral("Select distinct subject from books where subject is not null and subject <> ''"));
    QStringList list;
    for (int i = 0; i < rows.size(); ++i)
        list << rows.value(i, 0).toString();
    return list;
}

namespace {

// A lent school book's return date follows its class range as now saved.
void recomputeBackDate(Dataset& ds)
{
    // Only a school book (ISSCHOOLBOOK 1) with a READERID above 0 is recalculated.
    const int readerId = ds.value(QStringLiteral("READERID")).toInt();
    if (ds.value(QStringLiteral("ISSCHOOLBOOK")).toInt() != 1 || readerId <= 0) return;
    // Runs after the row's own post, so the class range just written is in place when the
    // procedure computes the date; the open loan is updated inside recalcReturnDate.
    const QDate backDate =
        MediaRules::recalcReturnDate(*ds.connection(), ds.value(QStringLiteral("ID")).toInt(), readerId);
    // The row is edited a second time to store DATE_BACK, and a refused post is cancelled so the
    // dataset leaves edit mode.
    ds.edit();
    ds.setValue(QStringLiteral("DATE_BACK"), backDate.isValid() ? QVariant(backDate) : QVariant());
    if (!ds.post()) ds.cancel();
}

} // namespace

Outcome run(Dataset& ds, const QList<int>& ids, const QList<Entry>& entries, bool changeBackDate,
            const std::function<void(int done)>& progress, const std::function<void(const QString&)>& onError)
{
    Outcome out;
    // Decided once for the whole walk: both the caller's consent and a change of class-to are
    // needed.
    const bool backDate = changeBackDate && changesClassTo(entries);
    int done = 0;
    for (const int id : ids) {
        try {
            // locate moves the dataset onto the row; a row gone since marking is reported and
            // counted as failed, and the walk goes on.
            if (!ds.locate(QStringLiteral("ID"), id)) {
                onError(QStringLiteral("Der Datensatz %1 ist nicht mehr vorhanden.").arg(id));
                ++out.failed;
            } else {
                ds.edit();
                apply(ds, entries);
                if (ds.post()) {
                    ++out.changed;
                    // The return date is recomputed only for rows that were saved.
                    if (backDate) recomputeBackDate(ds);
                } else {
                    // a record rule refused the row and has said why
                    ds.cancel();
                    ++out.failed;
                }
            }
        } catch (const std::exception& e) {
            // A throw from locate, edit, apply, post or the return-date step lands here; an open
            // edit is cancelled so the next id does not start inside this row's edit.
            if (ds.isEditing()) ds.cancel();
            onError(errorText(e));
            ++out.failed;
        }
        // When a callback is given, it is called after every id, failed or not, so its last value
        // equals ids.size().
        if (progress) progress(++done);
    }
    return out;
}

QString errorText(const std::exception& e)
{
    // dynamic_cast tells a DbError from other exceptions, and what() is read as UTF-8. Example: a
    // DbError with "lock conflict" gives "DbError error raised, with message : lock conflict".
    const QString kind =
        dynamic_cast<const DbError*>(&e) ? QStringLiteral("DbError") : QStringLiteral("Exception");
    return kind + QStringLiteral(" error raised, with message : ") + QString::fromUtf8(e.what());
}

QString explanation()
{
    return QStringLiteral(
        "Alle mit einem Häkchen versehenen Datenfelder werden in dem markierten Zeilen mit dem "
        "eingestellten Wert  überschrieben");
}

QString confirmQuestion()
{
    return QStringLiteral("Sind Sie sicher, dass Sie die markierten Zeilen unwiderruflich ändern möchten?");
}

QString backDateQuestion()
{
    return QStringLiteral(
        "Ihre Änderungen enthalten auch die Klassenstufe. Daher ist eine Anpassung bei bereits ausgegebenen "
        "Schulbüchern sinnvoll.\n\rSoll das Rückgabedatum für bereits ausgegebene Schulbücher mit der neuen "
        "Klassenstufe neu berechnet werden?\n\rAntworten Sie mit NEIN, werden alle Änderungen inkl. der "
        "Klassenstufe ausgeführt, das Rückgabedatum bleibt dabei aber unverändert.");
}

QString doneMessage(int changed)
{
    // The count is inserted as passed; with Outcome::changed, failed rows are not included.
    return QStringLiteral("Änderungen ausgeführt\r\nEs wurden %1 Datensätze geändert.").arg(changed);
}

QString nothingTicked()
{
    return QStringLiteral(
        "Es ist kein Datenfeld mit einem Häkchen versehen. Es wurden keine Daten geändert.");
}

QString mediaTypeMissing()
{
    return QStringLiteral("Der gewählte Medientyp ist nicht mehr vorhanden. Es wurden keine Daten geändert.");
}

} // namespace MultiEdit
