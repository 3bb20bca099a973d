/*
 * Moves values between Qt types and the engine's message buffers. buildInput puts the values in
 * the order of the statement's "?" names. describeInput then rebuilds the declared layout so that
 * each non-null value carries its own type. Each value is written at the offset the new layout
 * gives; BLOB parameters are first stored as BLOBs in the transaction and their id is written.
 * readRow goes the other way and turns each column back into a QVariant. Dates count days from the
 * engine's epoch, and times count tenths of a millisecond.
 */
#include "platform/SqlValues.h"
#include "platform/FbStatus.h"
#include "platform/SqlSyntax.h"

#include <QHash>
#include <QTime>
#include <ibase.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Firebird;
using FbStatus::Status;

namespace SqlValues {

namespace {

// Day 0 of the engine's dates.
const QDate kFbEpoch(1858, 11, 17);

// The longest text a VARCHAR parameter takes, in bytes.
constexpr qsizetype kLongestVarchar = 32765;

// Releases the blob handle before rethrowing any exception. Empty data gives an empty BLOB.
ISC_QUAD writeBlob(IAttachment* att, ITransaction* tra, const QByteArray& data)
{
    Status st;
    ISC_QUAD id;
    IBlob* blob = att->createBlob(&st, tra, &id, 0, nullptr);
    try {
        int pos = 0;
        while (pos < data.size()) {
            // 70000 bytes go in as segments of 32000, 32000 and 6000.
            const int chunk = std::min<int>(32000, int(data.size()) - pos);
            blob->putSegment(&st, unsigned(chunk), data.constData() + pos);
            pos += chunk;
        }
        blob->close(&st);
    } catch (...) {
        blob->release();
        throw;
    }
    return id;
}

// Reads until getSegment returns anything other than OK or SEGMENT. SEGMENT means the segment was
// longer than the buffer, and the rest comes with the next call.
QByteArray readBlob(IAttachment* att, ITransaction* tra, ISC_QUAD id)
{
    Status st;
    IBlob* blob = att->openBlob(&st, tra, &id, 0, nullptr);
    QByteArray out;
    try {
        char buf[32768];
        for (;;) {
            unsigned len = 0;
            const int r = blob->getSegment(&st, sizeof buf, buf, &len);
            if (r == IStatus::RESULT_OK || r == IStatus::RESULT_SEGMENT)
                out.append(buf, int(len));
            else
                break;
        }
        blob->close(&st);
    } catch (...) {
        blob->release();
        throw;
    }
    return out;
}

// The value of each "?" in order, found by its name.
QVector<QVariant> valuesInOrder(const QStringList& names, unsigned n, const SqlParams& params)
{
    QHash<QString, QVariant> byName;
    for (auto it = params.begin(); it != params.end(); ++it)
        byName.insert(SqlSyntax::upperName(it.key()), it.value());
    QVector<QVariant> values;
    values.resize(qsizetype(n));
    for (unsigned i = 0; i < n; ++i) {
        const QString name = int(i) < names.size() ? names[int(i)] : QString();
        values[int(i)] = byName.value(name);
    }
    return values;
}

// The limit counts bytes, not characters. An empty value still gets length 1.
void setVarying(Status& st, IMetadataBuilder* b, unsigned i, qsizetype len, unsigned charSet)
{
    if (len > kLongestVarchar) throw DbError(QStringLiteral("Wert zu lang für ein Textfeld."));
    b->setType(&st, i, SQL_VARYING);
    b->setLength(&st, i, unsigned(std::max<qsizetype>(len, 1)));
    b->setCharSet(&st, i, charSet);
}

// The type of place i as the value v needs it; declared is the type the
// engine described for it.
void describeValue(Status& st, IMetadataBuilder* b, unsigned i, const QVariant& v, unsigned declared)
{
    // Money goes in as a 64-bit count of cents with scale -2.
    const int t = v.userType();
    if (t == qMetaTypeId<Money>()) {
        b->setType(&st, i, SQL_INT64);
        b->setLength(&st, i, sizeof(ISC_INT64));
        b->setScale(&st, i, -2);
        return;
    }
    switch (t) {
    // Every integer type is widened to a 64-bit integer with scale 0.
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        b->setType(&st, i, SQL_INT64);
        b->setLength(&st, i, sizeof(ISC_INT64));
        b->setScale(&st, i, 0);
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        b->setType(&st, i, SQL_DOUBLE);
        b->setLength(&st, i, sizeof(double));
        b->setScale(&st, i, 0);
        break;
    // A bool becomes BOOLEAN only where the engine declared BOOLEAN, otherwise a SMALLINT 0 or 1.
    case QMetaType::Bool:
        if (declared == SQL_BOOLEAN) {
            b->setType(&st, i, SQL_BOOLEAN);
            b->setLength(&st, i, sizeof(FB_BOOLEAN));
        } else {
            b->setType(&st, i, SQL_SHORT);
            b->setLength(&st, i, sizeof(ISC_SHORT));
            b->setScale(&st, i, 0);
        }
        break;
    case QMetaType::QDate:
        b->setType(&st, i, SQL_TYPE_DATE);
        b->setLength(&st, i, sizeof(ISC_DATE));
        break;
    case QMetaType::QTime:
        b->setType(&st, i, SQL_TYPE_TIME);
        b->setLength(&st, i, sizeof(ISC_TIME));
        break;
    case QMetaType::QDateTime:
        b->setType(&st, i, SQL_TIMESTAMP);
        b->setLength(&st, i, sizeof(ISC_TIMESTAMP));
        break;
    // Byte arrays use character set 1, and everything else goes as UTF-8 text (set 4) through
    // toString.
    case QMetaType::QByteArray:
        setVarying(st, b, i, v.toByteArray().size(), 1); // OCTETS
        break;
    default:
        setVarying(st, b, i, v.toString().toUtf8().size(), 4); // UTF8
        break;
    }
}

// The layout of the input message: each value with the type it brings, a
// null or a BLOB with the type the engine declared.
IMessageMetadata* describeInput(IMessageMetadata* declared, const QVector<QVariant>& values)
{
    Status st;
    IMetadataBuilder* b = declared->getBuilder(&st);
    try {
        for (unsigned i = 0; i < unsigned(values.size()); ++i) {
            const QVariant& v = values[int(i)];
            // Clearing bit 0, the nullable flag, leaves the bare type for the comparison with
            // SQL_BLOB.
            const unsigned type = declared->getType(&st, i) & ~1u;
            if (v.isNull() || !v.isValid()) continue; // keep the declared type, null flag set below
            if (type == SQL_BLOB) continue;           // written as a blob
            describeValue(st, b, i, v, type);
        }
        // The builder is released on both paths. The caller owns the returned layout, and
        // InMessage releases it.
        IMessageMetadata* meta = b->getMetadata(&st);
        b->release();
        return meta;
    } catch (...) {
        b->release();
        throw;
    }
}

QByteArray bytesOf(const QVariant& v)
{
    return v.userType() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
}

// Writes v at p as the given type (one the layout gave it).
void writeValue(IAttachment* att, ITransaction* tra, unsigned type, const QVariant& v, uchar* p)
{
    switch (type) {
    case SQL_BLOB: {
        ISC_QUAD id = writeBlob(att, tra, bytesOf(v));
        std::memcpy(p, &id, sizeof id);
        break;
    }
    case SQL_INT64: {
        // A Money of 12.34 writes 1234, matching the scale -2 set in describeValue.
        ISC_INT64 x = v.userType() == qMetaTypeId<Money>() ? v.value<Money>().cents() : v.toLongLong();
        std::memcpy(p, &x, sizeof x);
        break;
    }
    case SQL_DOUBLE: {
        double x = v.toDouble();
        std::memcpy(p, &x, sizeof x);
        break;
    }
    case SQL_SHORT: {
        ISC_SHORT x = ISC_SHORT(v.toBool() ? 1 : 0);
        std::memcpy(p, &x, sizeof x);
        break;
    }
    case SQL_BOOLEAN:
        *p = v.toBool() ? FB_TRUE : FB_FALSE;
        break;
    case SQL_TYPE_DATE: {
        // Days since 1858-11-17, so 1858-11-18 gives 1.
        ISC_DATE d = ISC_DATE(kFbEpoch.daysTo(v.toDate()));
        std::memcpy(p, &d, sizeof d);
        break;
    }
    case SQL_TYPE_TIME: {
        const QTime t = v.toTime();
        // The engine counts time in tenths of a millisecond, so 00:00:01 gives 10000.
        ISC_TIME x = ISC_TIME(t.msecsSinceStartOfDay()) * 10;
        std::memcpy(p, &x, sizeof x);
        break;
    }
    case SQL_TIMESTAMP: {
        // The value is turned into local time first, and that local date and time are what get
        // stored.
        const QDateTime dt = v.toDateTime().toLocalTime();
        ISC_TIMESTAMP ts;
        ts.timestamp_date = ISC_DATE(kFbEpoch.daysTo(dt.date()));
        ts.timestamp_time = ISC_TIME(dt.time().msecsSinceStartOfDay()) * 10;
        std::memcpy(p, &ts, sizeof ts);
        break;
    }
    case SQL_VARYING: {
        const QByteArray data = bytesOf(v);
        // A 2-byte length followed by the bytes. setVarying's limit keeps the length within the
        // 16-bit range.
        ISC_USHORT len = ISC_USHORT(data.size());
        std::memcpy(p, &len, sizeof len);
        std::memcpy(p + sizeof len, data.constData(), size_t(data.size()));
        break;
    }
    default:
        throw DbError(QStringLiteral("Parametertyp %1 wird nicht unterstützt.").arg(type));
    }
}

// A value of the message buffer (which need not be aligned for it).
template <class T> T load(const uchar* p)
{
    T x;
    std::memcpy(&x, p, sizeof x);
    return x;
}

// An integer column: the number, a sum of money (scale -2) or a decimal.
QVariant scaled(qint64 x, int scale, bool wide)
{
    if (scale == 0) return wide ? QVariant(qlonglong(x)) : QVariant(int(x));
    if (scale == -2) return QVariant::fromValue(Money::fromCents(x));
    return double(x) / std::pow(10.0, -scale);
}

QVariant readValue(IAttachment* att, ITransaction* tra, const ColumnInfo& c, const uchar* buf)
{
    // A non-zero null flag returns an invalid QVariant.
    if (*reinterpret_cast<const ISC_SHORT*>(buf + c.nullOffset)) return {};
    const uchar* p = buf + c.offset;
    switch (c.type) {
    case SQL_TEXT: {
        // A CHAR in OCTETS comes back as raw bytes with its padding. Text has its trailing blanks
        // removed.
        if (c.charSet == 1) return QByteArray(reinterpret_cast<const char*>(p), int(c.length));
        int len = int(c.length);
        while (len > 0 && p[len - 1] == ' ')
            --len;
        return QString::fromUtf8(reinterpret_cast<const char*>(p), len);
    }
    case SQL_VARYING: {
        const auto len = load<ISC_USHORT>(p);
        if (c.charSet == 1) return QByteArray(reinterpret_cast<const char*>(p + 2), len);
        return QString::fromUtf8(reinterpret_cast<const char*>(p + 2), len);
    }
    case SQL_SHORT:
        return scaled(load<ISC_SHORT>(p), c.scale, false);
    case SQL_LONG:
        return scaled(load<ISC_LONG>(p), c.scale, false);
    case SQL_INT64:
        return scaled(load<ISC_INT64>(p), c.scale, true);
    case SQL_FLOAT:
        return double(load<float>(p));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return load<double>(p);
    case SQL_TYPE_DATE:
        return kFbEpoch.addDays(load<ISC_DATE>(p));
    case SQL_TYPE_TIME:
        // Dividing by 10 gives milliseconds back and drops anything finer.
        return QTime::fromMSecsSinceStartOfDay(int(load<ISC_TIME>(p) / 10));
    case SQL_TIMESTAMP: {
        const auto ts = load<ISC_TIMESTAMP>(p);
        return QDateTime(kFbEpoch.addDays(ts.timestamp_date),
                         QTime::fromMSecsSinceStartOfDay(int(ts.timestamp_time / 10)));
    }
    case SQL_BOOLEAN:
        return bool(*p);
    case SQL_BLOB: {
        const QByteArray data = readBlob(att, tra, load<ISC_QUAD>(p));
        // A text BLOB (sub-type 1) is decoded as UTF-8, and any other sub-type comes back as
        // bytes.
        if (c.subType == 1) return QString::fromUtf8(data);
        return data;
    }
    case SQL_NULL:
        return {};
    default:
        return {};
    }
}

} // namespace

// With no parameters, msg keeps a null layout and an empty buffer. A null value sets the flag to
// -1 and writes nothing. A null BLOB place keeps its declared type, so writeValue writes a BLOB
// there.
void buildInput(IAttachment* att, ITransaction* tra, IMessageMetadata* declared, const QStringList& names,
                const SqlParams& params, InMessage& msg)
{
    Status st;
    const unsigned n = declared->getCount(&st);
    if (n == 0) return;
    const QVector<QVariant> values = valuesInOrder(names, n, params);
    msg.meta = describeInput(declared, values);

    // The buffer is sized from the rebuilt layout, because the types of the values can change
    // lengths and offsets.
    msg.buffer = QByteArray(int(msg.meta->getMessageLength(&st)), '\0');
    uchar* buf = reinterpret_cast<uchar*>(msg.buffer.data());
    for (unsigned i = 0; i < n; ++i) {
        const QVariant& v = values[int(i)];
        ISC_SHORT* nullFlag = reinterpret_cast<ISC_SHORT*>(buf + msg.meta->getNullOffset(&st, i));
        if (v.isNull() || !v.isValid()) {
            *nullFlag = -1;
            continue;
        }
        *nullFlag = 0;
        writeValue(att, tra, msg.meta->getType(&st, i) & ~1u, v, buf + msg.meta->getOffset(&st, i));
    }
}

Row readRow(IAttachment* att, ITransaction* tra, const Columns& cols, const uchar* buf)
{
    Row row(cols.count());
    for (int i = 0; i < cols.count(); ++i)
        row[i] = readValue(att, tra, cols.at(i), buf);
    return row;
}

} // namespace SqlValues
