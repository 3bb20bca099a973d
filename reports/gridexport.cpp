/*
 * Exports a grid's columns and records either as quoted, semicolon-separated text or as an .xlsx
 * workbook. Each Column gets a Kind from its dataset field through kindOf, and that kind picks the
 * cell type and number format. A RowSource hands out one value per column per record, and
 * DatasetRows reads by row index, fetching more records as it goes. writeCsv collects the whole
 * text in memory and only at the end picks Windows-1252 or UTF-8, while writeXlsx streams rows
 * into a Workbook that writes a .part file and renames it onto the target. Progress is reported
 * every kProgressStep records and at the end, a false answer returns Cancelled before anything is
 * written, and finish runs only after a successful write.
 */
#include "reports/gridexport.h"

#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/Money.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <ibase.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace GridExport {

// ---------------------------------------------------------------- columns and records

Kind kindOf(const ColumnInfo& info)
{
    // Maps Firebird's field types. For example, an SQL_INT64 with scale -2 is Currency, with scale
    // -3 it is Float, and with scale 0 it is Other, while SQL_SHORT or SQL_LONG with scale 0 is
    // Integer.
    switch (info.type) {
    case SQL_TEXT:
    case SQL_VARYING:
        return info.charSet == 1 ? Kind::Other : Kind::Text; // OCTETS are raw bytes
    case SQL_BLOB:
        return info.subType == 1 ? Kind::Text : Kind::Other;
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        if (info.scale == -2) return Kind::Currency;
        if (info.scale < 0) return Kind::Float;
        return info.type == SQL_INT64 ? Kind::Other : Kind::Integer;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return Kind::Float;
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TIMESTAMP:
        return Kind::Date;
    default:
        return Kind::Other;
    }
}

Column column(const Dataset& ds, const QString& title, const QString& field)
{
    Column c{title, field, Kind::Other};
    // An empty field name skips the lookup; the column then keeps Kind::Other, just as it does for
    // a field the dataset does not have.
    const int index = field.isEmpty() ? -1 : ds.fieldIndex(field);
    if (index >= 0) c.kind = kindOf(ds.columns()->at(index));
    return c;
}

DatasetRows::DatasetRows(Dataset& ds, const QList<Column>& columns) : m_ds(ds)
{
    // One dataset index per column, -1 where the column has no field; next yields an invalid value
    // for such a column.
    for (const Column& c : columns)
        m_fields.append(c.field.isEmpty() ? -1 : ds.fieldIndex(c.field));
    // A row typed into the grid is saved first, as moving to the first
    // record would.
    if (m_ds.isActive()) m_ds.checkBrowseMode();
}

bool DatasetRows::next(QVector<QVariant>& values)
{
    if (!m_ds.isActive()) return false;
    // m_row starts at -1, so the first call reads row 0.
    ++m_row;
    // Reaching the end of what has been fetched while the dataset is incomplete pulls up to 16384
    // more rows. For example, with 16384 fetched, row 16384 triggers the next block.
    if (m_row >= m_ds.fetchedCount() && !m_ds.isComplete()) m_ds.fetchMore(16384);
    // Still past the fetched rows after fetching means there are no more records.
    if (m_row >= m_ds.fetchedCount()) return false;
    values.resize(m_fields.size());
    for (int i = 0; i < m_fields.size(); ++i)
        values[i] = m_fields[i] < 0 ? QVariant() : m_ds.valueAt(m_row, m_fields[i]);
    return true;
}

int DatasetRows::total() const
{
    // The count is known only once every row has been fetched; until then this returns -1.
    return m_ds.isActive() && m_ds.isComplete() ? m_ds.fetchedCount() : -1;
}

void DatasetRows::finish()
{
    if (m_ds.isActive()) m_ds.last();
}

// ---------------------------------------------------------------- pieces

QString csvLine(const QStringList& texts)
{
    // Example: "a" and "b" become "a";"b";"" and an empty list becomes "". Each text is followed
    // by `";"` and the line closes with one quote.
    QString line(1, QLatin1Char('"'));
    for (const QString& t : texts) {
        line += t;
        line += QLatin1String("\";\"");
    }
    line += QLatin1Char('"');
    return line;
}

QString cellText(const QVariant& value)
{
    // An invalid value, as DatasetRows gives for a column with no field, becomes an empty text.
    return value.isValid() ? DatasetModel::displayText(value) : QString();
}

namespace {

// Windows-1252 in 0x80..0x9F; 0 where the code page leaves a byte undefined.
constexpr char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Characters below 0x80 and from 0xA0 to 0xFF are their own byte; any other character is looked up
// in the table, whose index i stands for byte 0x80 + i. The code points 0x80 to 0x9F themselves
// are not in the table, so they give -1 and do not fit.
int cp1252Byte(char16_t ch)
{
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return ch;
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == ch && ch != 0) return 0x80 + i;
    return -1;
}

bool fitsWindows1252(const QString& text)
{
    for (const QChar ch : text)
        if (ch.unicode() >= 0x80 && cp1252Byte(ch.unicode()) < 0) return false;
    return true;
}

} // namespace

// One byte per UTF-16 unit; a surrogate half never maps, so any character outside the basic plane
// makes this false. out is written only on success and may be null when only the check is wanted.
bool toWindows1252(const QString& text, QByteArray* out)
{
    QByteArray bytes;
    bytes.resize(text.size());
    char* p = bytes.data();
    for (const QChar ch : text) {
        const int b = cp1252Byte(ch.unicode());
        if (b < 0) return false;
        *p++ = char(b);
    }
    if (out) *out = bytes;
    return true;
}

// Bijective base 26: 1 is A, 26 is Z, 27 is AA. Tracing 28: (28-1)%26 = 1 prepends B, n becomes 1,
// then 0 prepends A, giving AB; 0 or less gives an empty name.
QString columnName(int column)
{
    QString name;
    for (int n = column; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + (n - 1) % 26));
    return name;
}

// These are Excel format codes applied to every cell of a column of that kind.
QString numberFormat(Kind kind)
{
    switch (kind) {
    case Kind::Text:
        return QStringLiteral("@");
    case Kind::Integer:
        return QStringLiteral("#");
    case Kind::Float:
        return QStringLiteral("#.##");
    case Kind::Currency:
        return QStringLiteral("€#,##0.00");
    case Kind::Date:
        return QStringLiteral("dd.mm.yyyy");
    case Kind::Other:
        break;
    }
    return {};
}

// Leading apostrophes are removed before the cut to 31 characters and trailing ones after it, so
// the cut cannot leave an apostrophe at the end. A name made only of apostrophes ends empty and
// falls back to "Tamlo-Export".
QString sheetName(const QString& name)
{
    QString s = name.isEmpty() ? QStringLiteral("Tamlo-Export") : name;
    for (QChar& ch : s)
        if (QStringLiteral("[]:*?/\\").contains(ch)) ch = QLatin1Char('_');
    // Excel refuses a name that begins or ends with an apostrophe.
    while (s.startsWith(QLatin1Char('\'')))
        s.remove(0, 1);
    s = s.left(31);
    while (s.endsWith(QLatin1Char('\'')))
        s.chop(1);
    return s.isEmpty() ? QStringLiteral("Tamlo-Export") : s;
}

QString extensionOf(const QString& fileName)
{
    const int slash = fileName.lastIndexOf(QLatin1Char('/'));
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    // Requiring the dot after the last slash keeps a dot in a folder name out. For example,
    // "C:/a.b/list" has no extension, while "x/list.csv" gives ".csv"; only '/' counts as a
    // separator.
    return dot > slash ? fileName.mid(dot) : QString();
}

QString withExtension(const QString& fileName, const QString& extension)
{
    // Example: "x/list.csv" with ".xlsx" gives "x/list.xlsx", and "x.d/list" gives
    // "x.d/list.xlsx".
    return fileName.left(fileName.size() - extensionOf(fileName).size()) + extension;
}

// ---------------------------------------------------------------- the text format

namespace {

bool tell(const Progress& progress, int done, int total)
{
    // Without a callback the export always goes on.
    return !progress || progress(done, total);
}

QString cannotWrite(const QString& fileName, const QString& why)
{
    return QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden:\n%2")
        .arg(QDir::toNativeSeparators(fileName), why);
}

} // namespace

Result writeCsv(const QString& fileName, const QList<Column>& columns, RowSource& rows,
                const Progress& progress)
{
    // Lines collect as UTF-8; the code page is known only after the last one.
    QByteArray text;
    bool fits = true;
    auto add = [&](const QStringList& texts) {
        const QString line = csvLine(texts);
        // fits stays false once any line has a character outside Windows-1252, and the whole file
        // then goes out as UTF-8.
        fits = fits && fitsWindows1252(line);
        text += line.toUtf8();
        text += "\r\n";
    };
    QStringList texts;
    for (const Column& c : columns)
        texts << c.title;
    add(texts);
    QVector<QVariant> values;
    int done = 0;
    while (rows.next(values)) {
        texts.clear();
        for (int i = 0; i < columns.size(); ++i)
            texts << cellText(values.value(i));
        add(texts);
        // total may be -1 while the dataset is still fetching.
        if (++done % kProgressStep == 0 && !tell(progress, done, rows.total())) return Result::Cancelled;
    }
    // The closing report passes done as the total. Cancelling here also returns before the file is
    // opened, so nothing is written.
    if (!tell(progress, done, done)) return Result::Cancelled;

    QByteArray bytes;
    // When the text fits, the UTF-8 collected so far is decoded and converted as a whole.
    if (!fits || !toWindows1252(QString::fromUtf8(text), &bytes)) bytes = "\xEF\xBB\xBF" + text;
    // Written beside the target and renamed at the end: a failed write
    // leaves neither half a file nor a damaged older one.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw WriteError(cannotWrite(fileName, file.errorString()));
    // finish runs only after the file was committed; an exception or a cancel skips it.
    rows.finish();
    return Result::Written;
}

// ---------------------------------------------------------------- the workbook

namespace {

// Excel's day number: days since 30.12.1899, counting the 29.02.1900 that
// Excel believes in; NaN before 1900.
double excelDay(const QDate& date)
{
    // Examples: 1.1.1900 is 2 days after the base, minus 1, giving 1; 28.2.1900 gives 59; 1.3.1900
    // gives 61, because Excel counts 60 for its 29.02.1900.
    if (date < QDate(1900, 1, 1)) return std::nan("");
    const qint64 days = QDate(1899, 12, 30).daysTo(date);
    return double(date < QDate(1900, 3, 1) ? days - 1 : days);
}

constexpr double kMsPerDay = 86400000.0;

// A date, time or date-and-time as Excel's serial number; NaN for the zero
// date (an empty cell) and for what Excel cannot hold.
double excelSerial(const QVariant& value)
{
    switch (value.userType()) {
    case QMetaType::QDate:
        // The zero date only counts as empty for a plain date; a date-and-time is empty only at
        // midnight of that date.
        return value.toDate() == QDate(1899, 12, 30) ? std::nan("") : excelDay(value.toDate());
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (dt.date() == QDate(1899, 12, 30) && dt.time() == QTime(0, 0)) return std::nan("");
        return excelDay(dt.date()) + dt.time().msecsSinceStartOfDay() / kMsPerDay;
    }
    case QMetaType::QTime:
        // A bare time is a fraction of a day; for example, 12:00 is 43,200,000 ms divided by
        // 86,400,000, which is 0.5.
        return value.toTime().msecsSinceStartOfDay() / kMsPerDay;
    default:
        return std::nan("");
    }
}

double number(const QVariant& value)
{
    if (value.userType() == qMetaTypeId<Money>()) return value.value<Money>().toDouble();
    return value.toDouble();
}

// Excel keeps at most this many characters in a cell.
constexpr int kMaxCellText = 32767;

class Workbook
{
public:
    Workbook(const QString& target, const QString& sheet, const QList<Column>& columns);
    void writeRow(int row, const QVector<QVariant>& values);
    // Column widths, the frozen title row; saves and renames onto the target.
    void close();

private:
    void check(lxw_error error);
    void writeCell(int row, int col, const QVariant& value);
    void setWidths();

    QString m_target, m_temp;
    QList<Column> m_columns;
    // Freed without writing anything when the export stops early.
    std::unique_ptr<lxw_workbook, void (*)(lxw_workbook*)> m_book{nullptr, &lxw_workbook_free};
    lxw_worksheet* m_sheet = nullptr;
    QVector<lxw_format*> m_formats; // per column; null for Other
    QVector<int> m_chars;           // widest text per column, for the widths
};

// Writes its own target through a .part file beside it. A stale .part is removed first, and the
// title row is written at once.
Workbook::Workbook(const QString& target, const QString& sheet, const QList<Column>& columns)
    : m_target(target), m_temp(target + QStringLiteral(".part")), m_columns(columns)
{
    QFile::remove(m_temp);
    // Rows go to a temporary file as they are written, strings inline: a
    // list of 100,000 media takes a third of the time and little memory.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    m_book.reset(workbook_new_opt(QFile::encodeName(m_temp).constData(), &options));
    if (!m_book) throw WriteError(cannotWrite(target, QStringLiteral("Arbeitsmappe nicht angelegt")));
    m_sheet = workbook_add_worksheet(m_book.get(), sheetName(sheet).toUtf8().constData());
    lxw_format* bold = workbook_add_format(m_book.get());
    format_set_bold(bold);
    // One format per kind is shared by all columns of that kind, so three Text columns use a
    // single format object.
    QHash<int, lxw_format*> byKind;
    for (int c = 0; c < columns.size(); ++c) {
        const Kind kind = columns[c].kind;
        if (kind != Kind::Other && !byKind.contains(int(kind))) {
            lxw_format* f = workbook_add_format(m_book.get());
            format_set_num_format(f, numberFormat(kind).toUtf8().constData());
            byKind.insert(int(kind), f);
        }
        m_formats.append(byKind.value(int(kind), nullptr));
        // Example: a 5-character title counts as 6 for the width.
        m_chars.append(int(columns[c].title.size() * 1.2)); // bold is wider
        check(worksheet_write_string(m_sheet, 0, lxw_col_t(c), columns[c].title.toUtf8().constData(), bold));
    }
}

void Workbook::check(lxw_error error)
{
    if (error != LXW_NO_ERROR)
        throw WriteError(cannotWrite(m_target, QString::fromUtf8(lxw_strerror(error))));
}

void Workbook::writeRow(int row, const QVector<QVariant>& values)
{
    for (int c = 0; c < m_columns.size(); ++c)
        writeCell(row, c, values.value(c));
}

void Workbook::writeCell(int row, int col, const QVariant& value)
{
    // Other columns have no format, so their cells are always left empty.
    if (value.isNull() || !m_formats[col]) return; // an empty cell; its column still has its format
    const Kind kind = m_columns[col].kind;
    int chars = 0;
    if (kind == Kind::Text) {
        // Text longer than Excel's limit is cut to 32767 characters.
        const QString text = value.toString().left(kMaxCellText);
        chars = int(text.size());
        check(worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(col), text.toUtf8().constData(),
                                     m_formats[col]));
    } else if (kind == Kind::Date) {
        const double serial = excelSerial(value);
        if (std::isnan(serial)) {
            // before 1900: Excel holds such a date only as text
            if (value.toDate() == QDate(1899, 12, 30)) return;
            const QString text = cellText(value);
            chars = int(text.size());
            check(worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(col), text.toUtf8().constData(),
                                         nullptr));
        } else {
            chars = value.userType() == QMetaType::QDateTime ? 16 : 10;
            check(worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(col), serial, m_formats[col]));
        }
    } else {
        // Currency counts 2 extra characters, as the width estimate for its formatted form.
        chars = int(cellText(value).size()) + (kind == Kind::Currency ? 2 : 0);
        check(worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(col), number(value), m_formats[col]));
    }
    m_chars[col] = std::max(m_chars[col], chars);
}

void Workbook::setWidths()
{
    // Excel's auto-fit happens in Excel; the widest text per column is the
    // nearest thing, within reason.
    for (int c = 0; c < m_columns.size(); ++c) {
        // Example: 10 characters give a width of 11.5, 2 give 4, and 100 give 80; the column's
        // format is set for the whole column at the same time.
        const double width = std::clamp(m_chars[c] + 1.5, 4.0, 80.0);
        check(worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c), width, m_formats[c]));
    }
}

void Workbook::close()
{
    setWidths();
    // The cursor starts at A2 and row 1 is frozen, so the titles stay visible while scrolling.
    worksheet_set_selection(m_sheet, 1, 0, 1, 0);
    worksheet_freeze_panes(m_sheet, 1, 0);
    // workbook_close frees the workbook, also when it fails.
    const lxw_error error = workbook_close(m_book.release());
    if (error != LXW_NO_ERROR) {
        QFile::remove(m_temp);
        throw WriteError(cannotWrite(m_target, QString::fromUtf8(lxw_strerror(error))));
    }
    // The old target is removed first because QFile::rename does not replace an existing file; the
    // .part is removed when the rename fails.
    QFile::remove(m_target);
    if (!QFile::rename(m_temp, m_target)) {
        QFile::remove(m_temp);
        throw WriteError(cannotWrite(m_target, QStringLiteral("Umbenennen fehlgeschlagen")));
    }
}

} // namespace

// The Workbook is created before the first record is read, so a target that cannot be created
// throws before any row is fetched. A cancel returns without close, and the workbook is then freed
// unwritten.
Result writeXlsx(const QString& fileName, const QString& sheet, const QList<Column>& columns, RowSource& rows,
                 const Progress& progress)
{
    Workbook book(fileName, sheet, columns);
    QVector<QVariant> values;
    int done = 0;
    while (rows.next(values)) {
        // Row 0 holds the titles, so record n goes to row n.
        book.writeRow(done + 1, values);
        if (++done % kProgressStep == 0 && !tell(progress, done, rows.total())) return Result::Cancelled;
    }
    if (!tell(progress, done, done)) return Result::Cancelled;
    book.close();
    rows.finish();
    return Result::Written;
}

} // namespace GridExport
