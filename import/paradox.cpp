/*
 * Opens a Paradox table through pxlib and turns each record into a Row of QVariants, with the same
 * name index shared by all Rows of one open. open() reads the field list, works out where each
 * field starts in a raw record, and opens the memo file beside the table. row() converts pxlib's
 * values with convert() and frees pxlib's buffers. For memo fields that pxlib leaves empty,
 * readLongMemos() then reads the raw record and fetches the text from the memo file itself. The
 * static helpers apply the old program's rules for whole numbers, flags, dates and colours, for
 * values read either way.
 */
#include "import/paradox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
// pxlib's header declares C functions without saying so.
extern "C" {
#include <paradox.h>
}

namespace {

// pxlib counts days from 1 January of the year 1; Qt's Julian day of that
// date is 1721425 (the offset pxlib's own date formatting adds).
constexpr qint64 kPxDayOffset = 1721425;

// The upper half of CP1252 where it differs from Latin-1; the five unused
// positions stay as they are.
constexpr char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Receives the address of Doc::error that open() passes to PX_new3, and keeps only the first
// non-warning message, so a later follow-up error cannot replace the cause.
void collectError(pxdoc_t* p, int type, const char* msg, void* data)
{
    // Warnings (e.g. about the header) do not make a table unreadable.
    if (type == PX_Warning || !data) return;
    auto* error = static_cast<QString*>(data);
    if (error->isEmpty()) *error = QString::fromLocal8Bit(msg).trimmed();
}

// Alpha fields are padded with zero bytes.
QByteArray untilZero(const char* data, int len)
{
    // Stops at the first zero byte. For example, "Abc\0\0" with len 5 gives "Abc", and a field
    // holding only zeros gives an empty array.
    if (!data || len <= 0) return {};
    int n = 0;
    while (n < len && data[n] != '\0')
        ++n;
    return QByteArray(data, n);
}

// A text made only of padding becomes a null QVariant, not an empty string, so Row::value()
// reports it as empty.
QVariant textValue(const pxval_t& v)
{
    const QByteArray bytes = untilZero(v.value.str.val, v.value.str.len);
    if (bytes.isEmpty()) return {};
    return ParadoxTable::fromCp1252(bytes);
}

// Maps pxlib's value union to the QVariant types listed in the header; the field type must already
// be set on v, because row() copies it from the field list first.
QVariant convert(const pxval_t& v)
{
    if (v.isnull) return {};
    switch (v.type) {
    case pxfAlpha:
    case pxfMemoBLOb:
    case pxfFmtMemoBLOb:
        return textValue(v);
    case pxfDate: {
        // An empty date field may come as 0 rather than as null.
        const QDate d = QDate::fromJulianDay(qint64(v.value.lval) + kPxDayOffset);
        return v.value.lval > 0 && d.isValid() ? QVariant(d) : QVariant();
    }
    case pxfShort:
    case pxfLong:
    case pxfAutoInc:
        return int(v.value.lval);
    case pxfLogical:
        return v.value.lval != 0;
    case pxfNumber:
    case pxfCurrency:
        return v.value.dval;
    case pxfBCD: {
        bool ok = false;
        const double d = untilZero(v.value.str.val, v.value.str.len).toDouble(&ok);
        return ok ? QVariant(d) : QVariant();
    }
    case pxfTime:
        // Time fields hold milliseconds since midnight in lval.
        return QTime::fromMSecsSinceStartOfDay(int(v.value.lval));
    case pxfTimestamp: {
        // A time stamp is milliseconds counted from the same day zero as dates. The whole days
        // pick the date and the remainder the time of day, so 86400000 * 3 + 5000 is day 3 at
        // 00:00:05.
        const qint64 ms = qint64(v.value.dval);
        const QDate day = QDate::fromJulianDay(ms / 86400000 + kPxDayOffset);
        return QDateTime(day, QTime::fromMSecsSinceStartOfDay(int(ms % 86400000)));
    }
    default:
        // Any other type, such as bytes or graphics, is passed on as raw bytes; with no buffer it
        // is null.
        if (!v.value.str.val || v.value.str.len <= 0) return {};
        return QByteArray(v.value.str.val, v.value.str.len);
    }
}

// Tells row() which values carry a string buffer that pxlib allocated and row() must free; the
// listed types keep their value in lval or dval instead.
bool holdsString(int type)
{
    switch (type) {
    case pxfShort:
    case pxfLong:
    case pxfAutoInc:
    case pxfDate:
    case pxfTime:
    case pxfLogical:
    case pxfNumber:
    case pxfCurrency:
    case pxfTimestamp:
        return false;
    default:
        return true;
    }
}

bool isMemo(int type)
{
    return type == pxfMemoBLOb || type == pxfFmtMemoBLOb || type == pxfBLOb;
}

// Reads an unsigned number stored lowest byte first: the bytes 0x34 0x12 with bytes = 2 give
// 0x1234.
quint32 littleEndian(const uchar* p, int bytes)
{
    quint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// What did not fit of a memo into the record, from the memo file:
// the record keeps a pointer (file offset with a slot number in its lowest
// byte, length, modification number) behind the text it holds. A slot 0xFF
// is a block of its own (9 header bytes before the data); any other slot is
// one of 64 entries of a shared block (offset and size in 16-byte units).
// pxlib's own memo-file code crashes on files it wrote itself, so it is read
// here.
QByteArray readMemoFile(QFile& mb, const uchar* pointer)
{
    // The pointer's first 4 bytes hold the offset with the slot, and the next 4 hold the length.
    // For example, where = 0x00001203 gives block 0x1200 and slot 3.
    const quint32 where = littleEndian(pointer, 4);
    const quint32 length = littleEndian(pointer + 4, 4);
    const quint32 block = where & 0xFFFFFF00u;
    const quint32 slot = where & 0xFFu;
    if (length == 0 || block == 0 || !mb.isOpen()) return {};
    if (slot == 0xFF) {
        if (!mb.seek(block + 9)) return {};
        return mb.read(length);
    }
    // Slot entries are 5 bytes each, starting 12 bytes into the block. Slot 3 is therefore read at
    // block + 27, and its first byte times 16 is where the text starts within the block.
    if (slot > 63 || !mb.seek(block + 12 + slot * 5)) return {};
    const QByteArray entry = mb.read(5);
    if (entry.size() < 5) return {};
    const auto* e = reinterpret_cast<const uchar*>(entry.constData());
    if (!mb.seek(block + quint32(e[0]) * 16)) return {};
    return mb.read(length);
}

// The Delphi colour names of the old program ($00BBGGRR).
QVariant namedColour(const QString& name)
{
    // Looked up in lower case, so "clRed" and "CLRED" both match; a name not in the table gives
    // null.
    static const QHash<QString, int> colours{
        {"clblack", 0x000000},      {"clmaroon", 0x000080},  {"clgreen", 0x008000},
        {"clolive", 0x008080},      {"clnavy", 0x800000},    {"clpurple", 0x800080},
        {"clteal", 0x808000},       {"clgray", 0x808080},    {"clsilver", 0xC0C0C0},
        {"clred", 0x0000FF},        {"cllime", 0x00FF00},    {"clyellow", 0x00FFFF},
        {"clblue", 0xFF0000},       {"clfuchsia", 0xFF00FF}, {"claqua", 0xFFFF00},
        {"clwhite", 0xFFFFFF},      {"clskyblue", 0xF0CAA6}, {"clcream", 0xF0FBFF},
        {"clmoneygreen", 0xC0DCC0}, {"clmedgray", 0xA4A0A0}};
    const auto it = colours.constFind(name.toLower());
    return it == colours.cend() ? QVariant() : QVariant(*it);
}

} // namespace

// Owned only by its ParadoxTable, which creates it in open() and deletes it in close().
struct ParadoxTable::Doc
{
    pxdoc_t* px = nullptr;
    QString error;        // what pxlib's error handler reported
    QFile memo;           // the .mb file beside the table, when there is one
    QVector<int> offsets; // where each field starts in a raw record
};

QVariant ParadoxTable::Row::value(const QString& field) const
{
    // A default-constructed Row has no index, so every lookup on it is null. An index past the
    // stored values also gives null through QVector::value().
    if (!m_index) return {};
    const int i = m_index->value(field.toLower(), -1);
    return i < 0 ? QVariant() : m_values.value(i);
}

bool ParadoxTable::Row::has(const QString& field) const
{
    return m_index && m_index->contains(field.toLower());
}

QVariant ParadoxTable::Row::nonEmpty(const QString& field) const
{
    const QVariant v = value(field);
    // Any value whose text form is empty counts as empty, not only null values.
    return v.toString().isEmpty() ? QVariant() : v;
}

QVariant ParadoxTable::Row::integer(const QString& field) const
{
    return integerValue(value(field));
}

int ParadoxTable::Row::flag(const QString& field) const
{
    return flagValue(value(field));
}

QVariant ParadoxTable::Row::date(const QString& field) const
{
    return dateValue(value(field));
}

QVariant ParadoxTable::integerValue(const QVariant& value)
{
    if (value.isNull()) return {};
    bool ok = false;
    // Text is tried first; a value that is not a whole number falls back to a double and is
    // rounded, so "7.6" gives 8 and "abc" gives null.
    const int i = value.toString().trimmed().toInt(&ok);
    if (ok) return i;
    const double d = value.toDouble(&ok);
    return ok ? QVariant(qRound(d)) : QVariant();
}

int ParadoxTable::flagValue(const QVariant& value)
{
    // A logical field gives its bool. A text counts as true only when, trimmed, it is "T" in
    // either case: "t " gives 1, and "Y" or "1" give 0.
    if (value.typeId() == QMetaType::Bool) return value.toBool() ? 1 : 0;
    return value.toString().trimmed().compare(QLatin1String("T"), Qt::CaseInsensitive) == 0 ? 1 : 0;
}

QVariant ParadoxTable::dateValue(const QVariant& value)
{
    QDate d;
    if (value.typeId() == QMetaType::QDateTime)
        d = value.toDateTime().date();
    else if (value.typeId() == QMetaType::QDate)
        d = value.toDate();
    else if (!value.isNull())
        d = QDate::fromString(value.toString().trimmed(), QStringLiteral("dd.MM.yyyy"));
    // The old program's empty date was day 0 of its calendar.
    if (!d.isValid() || d == QDate(1899, 12, 30)) return {};
    return d;
}

QVariant ParadoxTable::colourValue(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return {};
    bool ok = false;
    if (t.startsWith(QLatin1Char('$'))) {
        // "$0000FF" is read as hexadecimal after the dollar sign, giving 255; text that is not
        // hexadecimal gives null.
        const qint64 v = t.mid(1).toLongLong(&ok, 16);
        return ok ? QVariant(int(v)) : QVariant();
    }
    const int v = t.toInt(&ok);
    // A decimal number is taken as it stands; otherwise the text is tried as a colour name.
    return ok ? QVariant(v) : namedColour(t);
}

ParadoxTable::ParadoxTable() = default;

ParadoxTable::~ParadoxTable()
{
    close();
}

QString ParadoxTable::findFile(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists()) return {};
    // Folders match too, and the first name that matches case-insensitively wins.
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
    return {};
}

QString ParadoxTable::fromCp1252(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Only 0x80–0x9F need the table; every other byte has the same code point in CP1252 and
        // Latin-1.
        out.append(b >= 0x80 && b < 0xA0 ? QChar(kCp1252High[b - 0x80]) : QChar(b));
    }
    return out;
}

bool ParadoxTable::open(const QString& path)
{
    // Any table already open is closed first, so one object can be reopened; Rows read before keep
    // their own copy of the shared index.
    close();
    m_error.clear();
    if (!QFileInfo(path).isFile()) {
        m_error = QStringLiteral("Die Tabelle %1 wurde nicht gefunden.").arg(QDir::toNativeSeparators(path));
        return false;
    }
    // pxlib is booted once per process, on the first open that finds a file.
    static const bool booted = [] {
        PX_boot();
        return true;
    }();
    Q_UNUSED(booted);
    auto doc = std::make_unique<Doc>();
    // doc lives on the heap, so the address of doc->error handed to the error handler stays valid
    // for as long as the document is open.
    doc->px = PX_new3(collectError, nullptr, nullptr, nullptr, &doc->error);
    if (!doc->px || PX_open_file(doc->px, QFile::encodeName(path).constData()) < 0) {
        m_error = QStringLiteral("Die Tabelle %1 kann nicht gelesen werden: %2")
                      .arg(QDir::toNativeSeparators(path), doc->error);
        if (doc->px) PX_delete(doc->px);
        return false;
    }
    // Memo texts longer than the record holds live in the .mb file beside it.
    const QFileInfo info(path);
    const QString memo = findFile(info.absolutePath(), info.completeBaseName() + QStringLiteral(".mb"));
    if (!memo.isEmpty()) {
        doc->memo.setFileName(memo);
        // If the memo file cannot be opened, it stays closed and readMemoFile() then returns
        // nothing, so long memos stay null instead of failing the open.
        doc->memo.open(QIODevice::ReadOnly);
    }

    m_index = std::make_shared<QHash<QString, int>>();
    const int count = PX_get_num_fields(doc->px);
    const pxfield_t* fields = PX_get_fields(doc->px);
    for (int i = 0; fields && i < count; ++i) {
        Field f;
        f.name = fromCp1252(QByteArray(fields[i].px_fname));
        f.type = fields[i].px_ftype;
        f.length = fields[i].px_flen;
        m_fields.append(f);
        m_index->insert(f.name.toLower(), i);
        // Each field starts where the previous one ends: lengths 4, 20 and 10 give offsets 0, 4
        // and 24.
        doc->offsets.append(i == 0 ? 0 : doc->offsets.last() + m_fields.at(i - 1).length);
    }
    // From here the table owns Doc, and close() frees it.
    m_doc = doc.release();
    return true;
}

bool ParadoxTable::openIn(const QString& folder, const QString& table)
{
    const QString file = table + QStringLiteral(".db");
    const QString path = findFile(folder, file);
    // With no matching file, the plain path is still opened, so the error names the file that was
    // expected.
    return open(path.isEmpty() ? QDir(folder).filePath(file) : path);
}

void ParadoxTable::close()
{
    if (m_doc) {
        PX_close(m_doc->px);
        PX_delete(m_doc->px);
        delete m_doc;
        m_doc = nullptr;
    }
    m_fields.clear();
    m_index.reset();
}

int ParadoxTable::fieldIndex(const QString& name) const
{
    return m_index ? m_index->value(name.toLower(), -1) : -1;
}

int ParadoxTable::rowCount() const
{
    return m_doc ? PX_get_num_records(m_doc->px) : 0;
}

ParadoxTable::Row ParadoxTable::row(int recno)
{
    if (!m_doc) return {};
    pxdoc_t* px = m_doc->px;
    // pxlib allocates the value array, each value and each string buffer; all three are freed
    // below with pxlib's own free function.
    pxval_t** values = PX_retrieve_record(px, recno);
    if (!values) return {};
    QVector<QVariant> out(m_fields.size());
    for (int i = 0; i < m_fields.size(); ++i) {
        pxval_t* v = values[i];
        if (!v) continue;
        // Sets the type from the field list before convert() and holdsString() read it.
        v->type = m_fields.at(i).type;
        out[i] = convert(*v);
        if (holdsString(v->type) && v->value.str.val) px->free(px, v->value.str.val);
        px->free(px, v);
    }
    px->free(px, values);
    // Runs after pxlib's values are freed; it reads the raw record separately.
    readLongMemos(recno, out);
    return Row(m_index, out);
}

void ParadoxTable::readLongMemos(int recno, QVector<QVariant>& values)
{
    QByteArray raw;
    for (int i = 0; i < m_fields.size(); ++i) {
        const Field& f = m_fields.at(i);
        // Only memo fields that came back null and are longer than the 10-byte pointer at their
        // end can have text in the memo file.
        if (!isMemo(f.type) || !values.at(i).isNull() || f.length <= 10) continue;
        // The raw record is read at most once per row, and only when a memo field needs it.
        if (raw.isEmpty()) {
            raw.resize(PX_get_recordsize(m_doc->px));
            if (!PX_get_record(m_doc->px, recno, raw.data())) return;
        }
        // The memo pointer is the last 10 bytes of the field's part of the raw record.
        const int at = m_doc->offsets.value(i) + f.length - 10;
        if (at + 10 > raw.size()) continue;
        const QByteArray data =
            readMemoFile(m_doc->memo, reinterpret_cast<const uchar*>(raw.constData()) + at);
        if (data.isEmpty()) continue;
        // Binary blobs stay as bytes; memo texts are cut at a zero byte and converted from CP1252.
        if (f.type == pxfBLOb)
            values[i] = data;
        else
            values[i] = fromCp1252(untilZero(data.constData(), int(data.size())));
    }
}

QVector<ParadoxTable::Row> ParadoxTable::readAll()
{
    QVector<Row> rows;
    const int n = rowCount();
    rows.reserve(n);
    // A record that cannot be read still takes its place as an empty Row, so the positions match
    // the record numbers.
    for (int i = 0; i < n; ++i)
        rows.append(row(i));
    return rows;
}

QVector<ParadoxTable::Row> readParadoxTable(const QString& folder, const QString& table)
{
    ParadoxTable t;
    // Failure to open is reported by throwing, so callers get either all rows or the error
    // message.
    if (!t.openIn(folder, table)) throw ParadoxError{t.errorString()};
    return t.readAll();
}
