#pragma once

// Writes small Paradox tables with pxlib, as the previous program generation
// left them, so that the migration can be tested on real files.

#include <QDate>
#include <QDir>
#include <QFile>
#include <QString>
#include <QVariant>
#include <QVector>
#include <cstdlib>
#include <cstring>
// pxlib's header declares C functions without saying so.
extern "C" {
#include <paradox.h>
}

namespace ParadoxWriter {

// A field: 'A' alpha (length), 'M' memo (length of the text kept in the
// record), 'D' date, 'S' short, 'I' long, 'L' logical, 'N' number.
struct Column
{
    QString name;
    char kind = 'A';
    int length = 0;
};

inline QByteArray toCp1252(const QString& text)
{
    QByteArray out;
    for (const QChar c : text) {
        if (c.unicode() < 0x100)
            out.append(char(c.unicode()));
        else if (c == QChar(0x20AC))
            out.append(char(0x80));
        else if (c == QChar(0x201E))
            out.append(char(0x84));
        else if (c == QChar(0x201C))
            out.append(char(0x93));
        else if (c == QChar(0x2013))
            out.append(char(0x96));
        else
            out.append('?');
    }
    return out;
}

inline int pxType(char kind)
{
    switch (kind) {
    case 'M':
        return pxfMemoBLOb;
    case 'D':
        return pxfDate;
    case 'S':
        return pxfShort;
    case 'I':
        return pxfLong;
    case 'L':
        return pxfLogical;
    case 'N':
        return pxfNumber;
    default:
        return pxfAlpha;
    }
}

inline int pxLength(const Column& c)
{
    switch (c.kind) {
    case 'A':
        return c.length;
    case 'M':
        return c.length + 10;
    case 'D':
    case 'I':
        return 4;
    case 'S':
        return 2;
    case 'L':
        return 1;
    default:
        return 8;
    }
}

// Writes rows (a QVariant per column, null = empty) to path (".db"); a memo
// column gets the ".mb" file beside it. False when pxlib refuses.
inline bool write(const QString& path, const QVector<Column>& columns, const QVector<QVariantList>& rows)
{
    pxdoc_t* doc = PX_new();
    QVector<QByteArray> names;
    for (const Column& c : columns)
        names.append(c.name.toLatin1());
    auto* fields = static_cast<pxfield_t*>(doc->malloc(doc, sizeof(pxfield_t) * columns.size(), "fields"));
    bool memo = false;
    for (int i = 0; i < columns.size(); ++i) {
        fields[i].px_fname = PX_strdup(doc, names[i].constData());
        fields[i].px_ftype = char(pxType(columns[i].kind));
        fields[i].px_flen = pxLength(columns[i]);
        fields[i].px_fdc = 0;
        memo = memo || columns[i].kind == 'M';
    }
    QFile::remove(path);
    if (PX_create_file(doc, fields, int(columns.size()), QFile::encodeName(path).constData(),
                       pxfFileTypNonIndexDB) < 0) {
        PX_delete(doc);
        return false;
    }
    if (memo) {
        const QString mb = path.left(path.size() - 3) + QStringLiteral(".mb");
        QFile::remove(mb);
        PX_set_blob_file(doc, QFile::encodeName(mb).constData());
    }
    bool ok = true;
    for (const QVariantList& row : rows) {
        QVector<QByteArray> texts(columns.size());
        QVector<pxval_t> vals(columns.size());
        QVector<pxval_t*> ptrs(columns.size());
        for (int i = 0; i < columns.size(); ++i) {
            pxval_t& v = vals[i];
            std::memset(&v, 0, sizeof v);
            ptrs[i] = &v;
            const QVariant value = row.value(i);
            v.type = pxType(columns[i].kind);
            v.isnull = value.isNull() ? 1 : 0;
            if (v.isnull) continue;
            switch (columns[i].kind) {
            case 'A':
            case 'M':
                texts[i] = toCp1252(value.toString());
                v.value.str.val = texts[i].data();
                v.value.str.len = int(texts[i].size());
                break;
            case 'D':
                v.value.lval = long(value.toDate().toJulianDay() - 1721425);
                break;
            case 'L':
                v.value.lval = value.toBool() ? 1 : 0;
                break;
            case 'N':
                v.value.dval = value.toDouble();
                break;
            default:
                v.value.lval = long(value.toLongLong());
            }
        }
        ok = ok && PX_insert_record(doc, ptrs.data()) >= 0;
    }
    PX_close(doc);
    PX_delete(doc);
    return ok;
}

} // namespace ParadoxWriter
