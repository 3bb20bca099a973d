/*
 * Builds a PrintJob for each printout: the template key, an SQL statement assembled line by line
 * and joined with spaces, bound parameters and report variables, or ownData when the template
 * fetches its own rows. It also supplies the questions and updates that follow a printout, locates
 * own-report files and drives the simple-label barcode counter. For that counter the caller reads
 * the value first, creates the codes, prints, and then resets the counter when nothing was
 * printed. Nothing here runs a report.
 */
#include "reports/printdata.h"

#include "data/dmTamlo.h"
#include "platform/Text.h"

#include <QFileInfo>
#include <QStringList>

namespace PrintData {

namespace {

// Joined with single spaces, so each fragment needs no leading or trailing blank of its own.
QString joined(const QStringList& lines)
{
    return lines.join(QLatin1Char(' '));
}

} // namespace

QVariant PrintJob::variable(const QString& name) const
{
    // The first pair whose name matches, ignoring case, wins, so a duplicate name later in the
    // list is never returned.
    for (const auto& v : variables)
        if (v.first.compare(name, Qt::CaseInsensitive) == 0) return v.second;
    return {};
}

QString quoted(const QString& text)
{
    // Each single quote is doubled and the whole is wrapped in quotes, so O'Brien becomes
    // 'O''Brien' and an empty text becomes ''.
    QString t = text;
    return QLatin1Char('\'') + t.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

PrintJob lendList(const LendOptions& o)
{
    PrintJob job;
    job.key = QStringLiteral("REP_LEND");
    // "where 1=1" lets every optional filter below start with AND, whether or not an earlier one
    // was added.
    QStringList sql{QStringLiteral("select * from v_lend"), QStringLiteral("where 1=1")};
    if (o.onlyOverdue) sql << QStringLiteral("AND DATE_BACK_EXPECTED < CURRENT_TIMESTAMP");
    if (o.onlyClass) {
        // The view's CLASS is upper-cased as well.
        sql << QStringLiteral("AND class = :CLASS");
        // The three parts are concatenated and then upper-cased, so prefix "5", class "a" and an
        // empty suffix bind "5A".
        job.params.insert(QStringLiteral("CLASS"), (o.prefix + o.className + o.suffix).toUpper());
    }
    if (o.media == LendOptions::OnlySchoolbooks) sql << QStringLiteral("AND IsSchoolbook =1");
    if (o.media == LendOptions::NoSchoolbooks) sql << QStringLiteral("AND IsSchoolbook =0");
    sql << QStringLiteral("order by classno, class, readername");
    job.sql = joined(sql);
    return job;
}

namespace {

// The group column, if any, comes first with a trailing comma, then the sort column. For example,
// BySubject with ByTitle gives "ORDER by SUBJECT, TITLE " followed by the collation. Only the
// author and title sorts use the collation.
QString inventoryOrder(const InventoryOptions& o, const QString& collation)
{
    QString order = QStringLiteral("ORDER by ");
    if (o.group == InventoryOptions::BySubject) order += QStringLiteral("SUBJECT,");
    if (o.group == InventoryOptions::ByMediaType) order += QStringLiteral("MTYPEKEY,");
    switch (o.sort) {
    case InventoryOptions::ByInventoryNo:
        return order + QStringLiteral(" INVENTORYNO");
    case InventoryOptions::ByBarcode:
        return order + QStringLiteral(" BOOKBARCODE");
    case InventoryOptions::ByAuthor:
        return order + QStringLiteral(" AUTHORNAME ") + collation;
    case InventoryOptions::ByTitle:
        return order + QStringLiteral(" TITLE ") + collation;
    case InventoryOptions::ByAntolinReads:
        return order + QStringLiteral(" ANTOLIN_NUMREAD DESC");
    case InventoryOptions::BySpineLabel:
        return order + QStringLiteral(" RLABEL");
    }
    // Reached only for a sort value outside the enum, which falls back to the inventory number.
    return order + QStringLiteral(" INVENTORYNO");
}

} // namespace

PrintJob inventoryList(const InventoryOptions& o, const QString& collation, const QStringList& ftNames,
                       const QStringList& fbNames)
{
    PrintJob job;
    job.key = QStringLiteral("REP_INV_LIST");
    QStringList sql{QStringLiteral("select * from v_inventory")};
    // WHERE is written only when at least one filter applies. The default delisted value InStock
    // counts as a filter, so the default options already produce "WHERE 1=1 AND delisted is
    // null".
    const bool filtered = o.onlyAntolin || o.onlySchoolbooks || o.onlyMarked || o.onlyDuplicates ||
                          o.onlyNotLent || o.delisted != InventoryOptions::AllMedia;
    if (filtered) sql << QStringLiteral("WHERE 1=1");
    if (o.onlyAntolin) sql << QStringLiteral("AND ANTOLIN=1");
    if (o.onlySchoolbooks) sql << QStringLiteral("AND isSchoolbook=1");
    if (o.delisted == InventoryOptions::InStock) sql << QStringLiteral("AND delisted is  null");
    if (o.delisted == InventoryOptions::OnlyDelisted) sql << QStringLiteral("AND delisted is not null");
    if (o.onlyMarked)
        sql << QStringLiteral("AND (Freeboolean1=1 or Freeboolean2=1 or Freeboolean3=1 or Freeboolean4=1 or "
                              "Freeboolean5=1 or Freeboolean6=1 or Freeboolean7=1 or Freeboolean8=1)");
    if (o.onlyDuplicates) sql << QStringLiteral("AND PMark=1");
    if (o.onlyNotLent) sql << QStringLiteral("AND readerid is null");
    sql << inventoryOrder(o, collation);
    job.sql = joined(sql);

    // Always five FF and eight FB variables. A caption missing from a shorter list reads as an
    // empty string, which is passed as ''.
    for (int n = 1; n <= 5; ++n)
        job.variables.append({QStringLiteral("Freefieldname.FF%1").arg(n), quoted(ftNames.value(n - 1))});
    for (int n = 1; n <= 8; ++n)
        job.variables.append({QStringLiteral("Freefieldname.FB%1").arg(n), quoted(fbNames.value(n - 1))});
    // Media-type grouping is announced as KEYNAME, although the rows are ordered by MTYPEKEY.
    const QString grouping = o.group == InventoryOptions::BySubject     ? QStringLiteral("SUBJECT")
                             : o.group == InventoryOptions::ByMediaType ? QStringLiteral("KEYNAME")
                                                                        : QStringLiteral("NONE");
    job.variables.append({QStringLiteral("Grouping.Type"), quoted(grouping)});
    // "Liste zum Ausfüllen": the same rows, with a column to tick off
    job.variables.append({QStringLiteral("Liste.Ausfuellen"), o.fillInList});
    return job;
}

PrintJob readerList(const ReaderListOptions& o, const QString& collation)
{
    PrintJob job;
    job.key = QStringLiteral("REP_Readers");
    QStringList sql{QStringLiteral("select * from v_readers")};
    // The All filter adds no WHERE clause at all.
    if (o.filter == ReaderListOptions::Active) sql << QStringLiteral("WHERE active =1");
    if (o.filter == ReaderListOptions::Deleted) sql << QStringLiteral("WHERE active =0");
    sql << (o.byClass ? QStringLiteral("ORDER BY CLASS, CLASSNAME, FULLNAME ") + collation
                      : QStringLiteral("ORDER BY FULLNAME ") + collation);
    job.sql = joined(sql);
    job.variables.append({QStringLiteral("Grouping.Type"), quoted(o.byClass ? "CLASS" : "NONE")});
    return job;
}

PrintJob idCards(const IdCardOptions& o, bool readerPicture, const QString& collation)
{
    PrintJob job;
    job.key = QStringLiteral("REP_IDCards");
    job.ownData = true;
    // Picture or logo only selects the view. The column list is the same for both.
    QStringList sql{
        QStringLiteral("select BARCODE, LASTNAME, FIRSTNAME, SALUTATION, CLASSNAME, CLASS, ZIP, "
                       "CITY, STREET, POSTCODE") +
        (readerPicture ? QStringLiteral(" from v_IDCards_picture") : QStringLiteral(" from v_IDCards_logo"))};
    sql << QStringLiteral("where 1=1");
    if (o.onlyMarked) sql << QStringLiteral("AND b_checked=1");
    // The same ORDER BY text is also handed to the template as IDCARDS.Order, so the template can
    // order its own rows the same way.
    const QString order = o.grouped ? QStringLiteral("ORDER BY CLASS, CLASSNAME, Lastname ") + collation +
                                          QStringLiteral(", Firstname ") + collation
                                    : QStringLiteral("ORDER BY Lastname ") + collation +
                                          QStringLiteral(", Firstname ") + collation;
    sql << order;
    job.sql = joined(sql);
    job.variables.append({QStringLiteral("IDCARDS.Type"), quoted(readerPicture ? "Picture" : "Logo")});
    job.variables.append({QStringLiteral("IDCARDS.Checked"), o.onlyMarked});
    job.variables.append({QStringLiteral("IDCARDS.Order"), quoted(order)});
    // A page break per group is requested only when grouping is on as well.
    job.variables.append({QStringLiteral("IDCARDS.Grouping"), o.grouped && o.pageBreak});
    job.variables.append({QStringLiteral("Label.Start"), o.labelStart});
    return job;
}

PrintJob simpleLabels(int labelStart)
{
    PrintJob job;
    job.key = QStringLiteral("REP_SIMPLELABEL");
    job.ownData = true;
    job.variables.append({QStringLiteral("Label.Start"), labelStart});
    return job;
}

PrintJob mediaLabels(int labelStart)
{
    PrintJob job;
    job.key = QStringLiteral("REP_MediaLabel_Multi");
    job.ownData = true;
    job.variables.append({QStringLiteral("Label.Start"), labelStart});
    return job;
}

PrintJob statistics(const QDate& from, const QDate& until)
{
    PrintJob job;
    job.key = QStringLiteral("REP_Statistics");
    job.ownData = true;
    const QString fmt = QStringLiteral("dd.MM.yyyy");
    // Dates are sent as quoted dd.MM.yyyy texts. An invalid QDate yields an empty string, passed
    // as ''.
    job.variables.append({QStringLiteral("Statistics.from"), quoted(from.toString(fmt))});
    job.variables.append({QStringLiteral("Statistics.until"), quoted(until.toString(fmt))});
    return job;
}

PrintJob reminders()
{
    PrintJob job;
    job.key = QStringLiteral("REP_Reminder");
    job.ownData = true;
    return job;
}

PrintJob replacement(const std::array<bool, 8>& boxes, const QString& collation)
{
    PrintJob job;
    job.key = QStringLiteral("REP_Replacement");
    QStringList sql{QStringLiteral("select * from v_replacement"), QStringLiteral("where 1=1")};
    // Ticked boxes are ANDed together. For example, boxes 0 and 2 give "AND freeboolean1=1 AND
    // freeboolean3=1". No box ticked selects every row of the view.
    for (int n = 0; n < 8; ++n)
        if (boxes[n]) sql << QStringLiteral("AND freeboolean%1=1").arg(n + 1);
    sql << QStringLiteral("order by Lastname ") + collation + QStringLiteral(", firstname ") + collation;
    job.sql = joined(sql);
    return job;
}

PrintJob schoolbooks(const QString& prefix, const QString& className, const QString& suffix,
                     const QString& collation)
{
    PrintJob job;
    job.key = QStringLiteral("REP_Schoolbooks_class");
    QStringList sql{QStringLiteral("select * from v_schoolbooks"), QStringLiteral("where 1=1")};
    // The class filter applies when any of the three parts is non-empty. Unlike lendList, the
    // value is bound without upper-casing.
    if (!prefix.isEmpty() || !className.isEmpty() || !suffix.isEmpty()) {
        sql << QStringLiteral("AND Classname = :CLASSNAME");
        job.params.insert(QStringLiteral("CLASSNAME"), prefix + className + suffix);
    }
    sql << QStringLiteral("ORDER BY Classname, readername ") + collation + QStringLiteral(", date_out");
    job.sql = joined(sql);
    return job;
}

PrintJob ownReport(const QString& internalName)
{
    PrintJob job;
    job.key = internalName;
    job.ownData = true;
    return job;
}

Variables databaseVariables(const TDBServerData& server, const QString& connectedDatabase)
{
    return {{QStringLiteral("Database.Path"), quoted(connectedDatabase)},
            {QStringLiteral("Database.HostName"), quoted(server.Hostname)},
            {QStringLiteral("Database.DBName"), quoted(server.DBName)}};
}

QString ownReportFile(const QString& templateFolder, const QString& rowFolder, const QString& fileName,
                      bool* found)
{
    // found is preset to true and cleared only when neither candidate exists. A null pointer skips
    // both writes.
    if (found) *found = true;
    const QString inTemplates = templateFolder + QLatin1Char('/') + fileName;
    if (QFileInfo::exists(inTemplates)) return inTemplates;
    QString folder = rowFolder;
    // Backslashes in the row's folder become slashes before the name is appended.
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString inRowFolder = folder + QLatin1Char('/') + fileName;
    if (QFileInfo::exists(inRowFolder)) return inRowFolder;
    if (found) *found = false;
    // When the row has no folder, the template-folder path is reported. Otherwise the row-folder
    // path is reported.
    return folder.isEmpty() ? inTemplates : inRowFolder;
}

QString ownReportsSql()
{
    return QStringLiteral("select * from Reports");
}

QString ownReportMissingText(const QString& path)
{
    return Text::fillPlaceholders(QStringLiteral("Die angegebene Berichtsvorlage %s wurde nicht gefunden."),
                                  {path});
}

QString clearReaderMarksQuestion()
{
    return QStringLiteral("Soll die Markierung nun bei allen Lesern entfernt werden?");
}

QString clearLabelMarksQuestion()
{
    return QStringLiteral("Soll die Markierung nun bei allen Büchern entfernt werden?");
}

QString delistQuestion()
{
    return QStringLiteral(
        "Sollen die Medien, für die Ersatz-Rechungen gedruckt wurden, nun ausgelistet werden?");
}

void clearReaderMarks(Connection& conn)
{
    // Clears the mark on every reader row, not only on those just printed.
    conn.execute(QStringLiteral("UPDATE Readers SET b_checked = 0"));
}

void clearLabelMarks(Connection& conn)
{
    // Clears PRINT_LABEL on every book, so all media stop waiting for a book-data label.
    conn.execute(QStringLiteral("UPDATE books SET PRINT_LABEL = 0"));
}

void delistMedia(Connection& conn, const QList<qint64>& bookIds)
{
    // One UPDATE is run per id, stamping the current date. An empty list runs nothing.
    for (qint64 id : bookIds)
        conn.execute(QStringLiteral("Update books set delisted = current_date where id = :ID"), {{"ID", id}});
}

qint64 barcodeGenValue(Connection& conn)
{
    // GEN_ID with a step of 0 reads the generator without advancing it. This is the value to
    // restore when the labels are not printed.
    return conn.scalar(QStringLiteral("SELECT GEN_ID(BARCODE_GEN,0) FROM RDB$DATABASE")).toLongLong();
}

QString counterWarning(qint64 value)
{
    // The limit is exclusive: 90000 gives no warning and 90001 does.
    if (value <= kCounterWarnAbove) return {};
    return Text::fillPlaceholders(
        QStringLiteral(
            "Der Zähler für Barcodes hat den Wert %s erreicht. Der größte mögliche Wert ist "
            "99999.\n\rBitte setzen Sie sich rechtzeitig mit Orvik in Verbindung, bevor der Zähler "
            "den Wert von 99999 erreicht."),
        {QString::number(value)});
}

void createBarcodeLabels(Connection& conn, int pages, int userId)
{
    // The procedure is asked for pages times 40 codes, for example 3 pages ask for 120.
    conn.callProcedure(QStringLiteral("P_CREATE_BARCODE_LABELS"),
                       {{"P_COUNT", pages * kLabelsPerPage}, {"P_USERID", userId}});
}

bool mustResetCounter(qint64 barcodeGenVal, bool printed)
{
    // A counter read as 0 or less is never reset, even when printing did not happen.
    return barcodeGenVal > 0 && !printed;
}

void resetBarcodeCounter(Connection& conn, qint64 barcodeGenVal)
{
    // Sets the generator back to the value read before the codes were made, so the next run issues
    // the same codes again.
    conn.setGenerator(QStringLiteral("BARCODE_gen"), barcodeGenVal);
}

bool usesBookDataLabels(Connection& conn)
{
    // The value is trimmed before the comparison, so padding is ignored. A null or any other value
    // means simple labels.
    return conn.scalar(QStringLiteral("Select BookLabel_type from Settings")).toString().trimmed() ==
           QLatin1String("1");
}

} // namespace PrintData
