// The rules every window gets with the shared datasets (defaults of new rows,
// minimum content, refused deletions, the media refresh), the ad-hoc SQL
// helpers on qryGeneric, find-or-insert of authors and publishers, the
// duplicate test of media barcodes and blob/file copying.

#include "data/dmTamlo.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"

#include <QFile>
#include <memory>

namespace {

enum class Kind
{
    Authors,
    Publishers,
    Readers,
    Books,
    Mediatypes,
    Groups,
    Settings
};

constexpr qint64 kBlobBlock = 1048576; // files are copied in blocks of 1 MiB

bool isEmptyValue(const Dataset& ds, const QString& field)
{
    const QVariant v = ds.value(field);
    return v.isNull() || v.toString().isEmpty();
}

void setIfEmpty(Dataset& ds, const QString& field, const QVariant& value)
{
    if (ds.hasField(field) && isEmptyValue(ds, field)) ds.setValue(field, value);
}

void AfterInsert(Tdmtamlo_sql& dm, Dataset& ds, Kind kind)
{
    const QDateTime now = Clock::now();
    setIfEmpty(ds, QStringLiteral("CREATEDATE"), now);
    setIfEmpty(ds, QStringLiteral("UPDATEDATE"), now);
    setIfEmpty(ds, QStringLiteral("CREATEUSER"), dm.session.userId);
    setIfEmpty(ds, QStringLiteral("UPDATEUSER"), dm.session.userId);
    if (ds.hasField(QStringLiteral("MANDANT"))) ds.setValue(QStringLiteral("MANDANT"), dm.fMandant);

    if (kind == Kind::Readers) {
        // A new reader gets a card code at once.
        if (isEmptyValue(ds, QStringLiteral("BARCODE"))) dm.CreateBarcode();
        if (ds.value(QStringLiteral("USERGROUP")).toInt() < 1) ds.setValue(QStringLiteral("USERGROUP"), 1);
        ds.setValue(QStringLiteral("B_CHECKED"), 0);
        ds.setValue(QStringLiteral("B_MAXTITLES"), 0);
        // the table makes a new reader active: the form shows it so while typing
        setIfEmpty(ds, QStringLiteral("ACTIVE"), 1);
    } else if (kind == Kind::Books) {
        ds.setValue(QStringLiteral("CHECKED"), 0);
        ds.setValue(QStringLiteral("PRINT_LABEL"), 1);
        ds.setValue(QStringLiteral("FLAGS"), 0);
        ds.setValue(QStringLiteral("ISSCHOOLBOOK"), 0);
        ds.setValue(QStringLiteral("PMARK"), 0);
        ds.setValue(QStringLiteral("ANTOLIN"), 0);
        // the type the settings name "Standardtyp bei Medienerfassung"
        if (ds.hasField(QStringLiteral("MEDIATYPE")) && isEmptyValue(ds, QStringLiteral("MEDIATYPE"))) {
            const QVariant type = dm.ZConnection1->scalarReadOnly(
                QStringLiteral("select first 1 ID from MEDIATYPES where ISDEFAULT = 1 order by ID"));
            if (!type.isNull()) ds.setValue(QStringLiteral("MEDIATYPE"), type);
        }
        // The media window (when active) switches to its details page.
        if (dm.onMediaInserted) dm.onMediaInserted();
    }
}

// The check stops the post quietly after telling the librarian: post()
// returns false and the row stays in edit, so the windows need not catch and
// show an exception themselves.
void checkMinimumContent(Dataset& ds, const QStringList& anyOf)
{
    for (const QString& field : anyOf)
        if (!isEmptyValue(ds, field)) return;
    Dialogs::instance().showMessage(
        QStringLiteral("Ein leerer Datensatz kann nicht gespeichert werden.\n\rBitte "
                       "füllen Sie mindestens das Feld Name / Titel aus."));
    throw AbortOperation{};
}

void stampUpdate(Tdmtamlo_sql& dm, Dataset& ds)
{
    ds.setValue(QStringLiteral("UPDATEDATE"), Clock::now());
    ds.setValue(QStringLiteral("UPDATEUSER"), dm.session.userId);
}

void qryAuthorsBeforePost(Tdmtamlo_sql& dm, Dataset& ds)
{
    stampUpdate(dm, ds);
    checkMinimumContent(ds, {QStringLiteral("LASTNAME"), QStringLiteral("FIRSTNAME")});
}

void qryPublishersBeforePost(Tdmtamlo_sql& dm, Dataset& ds)
{
    stampUpdate(dm, ds);
    checkMinimumContent(ds, {QStringLiteral("NAME")});
}

void qryReadersBeforePost(Tdmtamlo_sql& dm, Dataset& ds)
{
    stampUpdate(dm, ds);
    checkMinimumContent(ds, {QStringLiteral("LASTNAME"), QStringLiteral("FIRSTNAME")});
}

void qryBooksBeforePost(Tdmtamlo_sql& dm, Dataset& ds)
{
    stampUpdate(dm, ds);
    checkMinimumContent(ds, {QStringLiteral("TITLE")});
}

void qryBooksBeforeDelete(Dataset& ds)
{
    // Refused before the database is asked: the loan must be closed first.
    if (ds.value(QStringLiteral("READERID")).toInt() > 0) {
        Dialogs::instance().showMessage(QStringLiteral(
            "Das Medium kann nicht gelöscht werden, so lange es noch an einen Leser augeliehen ist"));
        throw AbortOperation{};
    }
}

void qryGroupsBeforeDelete(Dataset&)
{
    Dialogs::instance().showMessage(QStringLiteral(
        "Löschen von Benutzergruppen ist nicht erlaubt.\n\rWenn eine Benutzergruppe nicht mehr verwendet "
        "werden soll "
        "setzen Sie alle Rechte der Gruppe auf [aus]\n\rund ändern Sie dann in allen betroffenen Lesern die "
        "Verwendung dieser Gruppe."));
    throw AbortOperation{};
}

// Only a row that is still referenced gets the explanation; any other failure
// (a lock time-out, a lost connection) must reach the librarian as what it is.
Dataset::DeleteErrorAction stillReferenced(const DbError& e, const QString& message)
{
    if (!e.isForeignKeyViolation()) return Dataset::DeleteErrorAction::Fail;
    Dialogs::instance().showMessage(message);
    return Dataset::DeleteErrorAction::Abort;
}

Dataset::DeleteErrorAction qryAuthorsDeleteError(Dataset& ds, const DbError& e)
{
    return stillReferenced(
        e, QStringLiteral("Der Autor %1 kann nicht gelöscht werden, da er noch Medien zugeordnet hat!")
               .arg(ds.text(QStringLiteral("FIRSTNAME")) + QLatin1Char(' ') +
                    ds.text(QStringLiteral("LASTNAME"))));
}

Dataset::DeleteErrorAction qryPublishersDeleteError(Dataset& ds, const DbError& e)
{
    return stillReferenced(
        e,
        QStringLiteral("Der Verlag %1 kann nicht gelöscht werden, da er noch Medien zugeordnet hat!")
            .arg(ds.text(QStringLiteral("NAME")) + QStringLiteral(", ") + ds.text(QStringLiteral("CITY"))));
}

Dataset::DeleteErrorAction qryReadersDeleteError(Dataset& ds, const DbError& e)
{
    return stillReferenced(
        e, QStringLiteral(
               "Der Leser %1 kann nicht gelöscht werden, da er noch ausgeliehene Medien zugeordnet hat!")
               .arg(ds.text(QStringLiteral("FIRSTNAME")) + QLatin1Char(' ') +
                    ds.text(QStringLiteral("LASTNAME"))));
}

// The media list stays on the current medium across a refresh.
void qryBooksBeforeRefresh(Dataset& ds, QVariant& rememberedId)
{
    // Dataset::refresh has posted a row being edited or inserted already.
    rememberedId = QVariant();
    const QString message =
        QStringLiteral("Vor dem Speichern können die Daten noch nicht aufgefrischt werden.");
    if (ds.isEditing()) {
        // The new row could not be saved (the librarian was told why): it
        // stays in edit instead of being re-read away.
        Dialogs::instance().showMessage(message);
        throw AbortOperation{};
    }
    if (!ds.hasField(QStringLiteral("ID"))) {
        Dialogs::instance().showMessage(message);
        return;
    }
    rememberedId = ds.value(QStringLiteral("ID"));
}

void qryBooksAfterRefresh(Dataset& ds, const QVariant& rememberedId)
{
    if (rememberedId.isNull() || !ds.hasField(QStringLiteral("ID"))) return;
    if (ds.value(QStringLiteral("ID")) != rememberedId) ds.locate(QStringLiteral("ID"), rememberedId);
}

} // namespace

void Tdmtamlo_sql::installRecordRules()
{
    const std::pair<Dataset*, Kind> withDefaults[] = {
        {qryAuthors, Kind::Authors},   {qryPublishers, Kind::Publishers}, {qryReaders, Kind::Readers},
        {qryBooks, Kind::Books},       {qryMediatypes, Kind::Mediatypes}, {qryGroups, Kind::Groups},
        {qrySettings, Kind::Settings},
    };
    for (const auto& [ds, kind] : withDefaults)
        ds->afterInsert = [this, kind](Dataset& d) { AfterInsert(*this, d, kind); };

    qryAuthors->beforePost = [this](Dataset& d) { qryAuthorsBeforePost(*this, d); };
    qryPublishers->beforePost = [this](Dataset& d) { qryPublishersBeforePost(*this, d); };
    qryReaders->beforePost = [this](Dataset& d) { qryReadersBeforePost(*this, d); };
    qryBooks->beforePost = [this](Dataset& d) { qryBooksBeforePost(*this, d); };

    qryBooks->beforeDelete = qryBooksBeforeDelete;
    qryGroups->beforeDelete = qryGroupsBeforeDelete;

    qryAuthors->onDeleteError = qryAuthorsDeleteError;
    qryPublishers->onDeleteError = qryPublishersDeleteError;
    qryReaders->onDeleteError = qryReadersDeleteError;

    auto bookId = std::make_shared<QVariant>();
    qryBooks->beforeRefresh = [bookId](Dataset& d) { qryBooksBeforeRefresh(d, *bookId); };
    qryBooks->afterRefresh = [bookId](Dataset& d) { qryBooksAfterRefresh(d, *bookId); };

    qryMediatypes->afterScroll = [this](Dataset&) {
        if (onMediatypeScrolled) onMediatypeScrolled();
    };
}

// ---------------------------------------------------------------- ad-hoc SQL

bool Tdmtamlo_sql::SQLAusfuehren(const QString& theSQL)
{
    qryGeneric->clearParams();
    qryGeneric->setSQL(theSQL);
    bool ok = true;
    try {
        ZConnection1->execute(theSQL);
    } catch (const DbError& e) {
        // Said to the librarian, and the caller learns of it by the result.
        Dialogs::instance().error(e.germanMessage());
        ok = false;
    }
    qryGeneric->setSQL(QString());
    return ok;
}

void Tdmtamlo_sql::SQLSelect(const QString& theSQL)
{
    qryGeneric->close();
    qryGeneric->clearParams();
    qryGeneric->setSQL(theSQL);
    qryGeneric->open();
}

QString Tdmtamlo_sql::SQLSelect_Param(const QString& theSQL, const QString& fieldname)
{
    SQLSelect(theSQL);
    qryGeneric->first();
    const QVariant v = qryGeneric->value(fieldname);
    // as a German field would show it
    switch (v.userType()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    default:
        return v.toString();
    }
}

// ---------------------------------------------------------------- find or insert

namespace {
QString findOrInsert(Connection& conn, const QString& procedure, const QString& SQLWhere,
                     const QString& SQLFields, const QString& SQLValues)
{
    // Rows made by the imports carry -1 as their users.
    const QString date = quoteSqlString(Clock::today().toString(QStringLiteral("dd.MM.yyyy")));
    const QString fields = SQLFields + QStringLiteral(", Createdate, Createuser, UpdateDate, updateuser");
    const QString values =
        SQLValues + QStringLiteral(", ") + date + QStringLiteral(", -1, ") + date + QStringLiteral(", -1");
    const QVariantMap out = conn.callProcedure(procedure, {{QStringLiteral("SQL_WHERE"), SQLWhere},
                                                           {QStringLiteral("SQL_FIELDS"), fields},
                                                           {QStringLiteral("SQL_VALUES"), values}});
    const QString id = out.value(QStringLiteral("SQL_RETURN")).toString();
    return id.isEmpty() ? QStringLiteral("null") : id;
}
} // namespace

QString Tdmtamlo_sql::FindOrInsertAuthor(const QString& SQLWhere, const QString& SQLFields,
                                         const QString& SQLValues)
{
    const QString id =
        findOrInsert(*ZConnection1, QStringLiteral("P_FINDORINSERTAUTHOR"), SQLWhere, SQLFields, SQLValues);
    return id;
}

QString Tdmtamlo_sql::FindOrInsertPublisher(const QString& SQLWhere, const QString& SQLFields,
                                            const QString& SQLValues)
{
    const QString id = findOrInsert(*ZConnection1, QStringLiteral("P_FINDORINSERTPUBLISHER"), SQLWhere,
                                    SQLFields, SQLValues);
    return id;
}

// ---------------------------------------------------------------- duplicate barcodes

QString Tdmtamlo_sql::chkBookDublette(const QString& strBarcode, int iBookID)
{
    const int count =
        ZConnection1
            ->scalar(
                QStringLiteral("select count (*) as anzahl from books where barcode is not null "
                               "and barcode != '' and barcode = cast(:CODE as varchar(8000)) AND ID != :ID"),
                {{QStringLiteral("CODE"), strBarcode}, {QStringLiteral("ID"), iBookID}})
            .toInt();
    if (count == 0) return {};
    const QString labelType =
        ZConnection1->scalar(QStringLiteral("Select BookLabel_type from Settings")).toString().trimmed();
    if (labelType == QLatin1String("1")) return CreateBookBarcode(); // book-data labels: a new code
    Dialogs::instance().showMessage(
        QStringLiteral("Dieser Barcode ist bereits in %1 anderen Medien verwendet.").arg(count));
    return {};
}

// ---------------------------------------------------------------- blobs and files

// The dataset must be in edit or insert mode, as for any other value.
bool Tdmtamlo_sql::File_To_Blob(const QString& Filename, Dataset* dataset, const QString& BlobFeld)
{
    QFile file(Filename);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return false;
    QByteArray data;
    data.reserve(file.size());
    while (!file.atEnd()) {
        const QByteArray block = file.read(kBlobBlock);
        if (block.isEmpty()) return false; // a read error: nothing half-copied reaches the field
        data += block;
    }
    dataset->setValue(BlobFeld, data);
    return true;
}

bool Tdmtamlo_sql::Blob_To_File(const QString& Filename, Dataset* dataset, const QString& BlobFeld)
{
    const QVariant v = dataset->value(BlobFeld);
    if (v.isNull()) return false;
    const QByteArray data = v.toByteArray();
    QFile file(Filename);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    for (qint64 pos = 0; pos < data.size(); pos += kBlobBlock) {
        const QByteArray block = data.mid(pos, kBlobBlock);
        if (file.write(block) != block.size()) return false;
    }
    file.close();
    return file.error() == QFileDevice::NoError;
}
