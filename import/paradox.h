#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>

// Reads the Paradox tables of the previous program generation through pxlib.
// Values come as QVariant per field: alpha and memo fields as QString
// (converted from the code page CP1252), dates as QDate, time stamps as
// QDateTime, times as QTime, short/long/autoinc as int, logical as bool,
// number/currency/BCD as double, binary fields as QByteArray; an empty field
// is a null QVariant.
class ParadoxTable
{
public:
    struct Field
    {
        QString name;
        int type = 0; // pxlib's field type (pxfAlpha, pxfDate, ...)
        int length = 0;
    };

    // One record; values are looked up by field name, case-insensitively.
    class Row
    {
    public:
        Row() = default;
        Row(std::shared_ptr<const QHash<QString, int>> index, QVector<QVariant> values)
            : m_index(std::move(index)), m_values(std::move(values))
        {
        }
        // Null when the field is empty or the table has no such field.
        QVariant value(const QString& field) const;
        QString text(const QString& field) const { return value(field).toString(); }
        bool has(const QString& field) const;
        // The value as the new tables take it: an empty text is null.
        QVariant nonEmpty(const QString& field) const;
        // A whole number (null when empty or not a number).
        QVariant integer(const QString& field) const;
        // The old boolean: "T" (or a true logical field) is 1, anything else 0.
        int flag(const QString& field) const;
        // A date; empty and the zero date 30.12.1899 are null.
        QVariant date(const QString& field) const;
        const QVector<QVariant>& values() const { return m_values; }

    private:
        std::shared_ptr<const QHash<QString, int>> m_index;
        QVector<QVariant> m_values;
    };

    ParadoxTable();
    ~ParadoxTable();
    ParadoxTable(const ParadoxTable&) = delete;
    ParadoxTable& operator=(const ParadoxTable&) = delete;

    // The file or folder "name" in folder, its name compared
    // case-insensitively (AUTOR.DB, autor.db); empty when there is none.
    static QString findFile(const QString& folder, const QString& name);

    // Opens the table file; a memo file beside it (same name, ".mb") holds
    // the long memo texts. False with errorString() when it cannot be read.
    bool open(const QString& path);
    // Opens "<table>.db" in folder (name case-insensitive).
    bool openIn(const QString& folder, const QString& table);
    void close();
    bool isOpen() const { return m_doc != nullptr; }
    const QString& errorString() const { return m_error; }

    const QVector<Field>& fields() const { return m_fields; }
    int fieldIndex(const QString& name) const; // -1 when unknown
    int rowCount() const;
    // Record recno (0 .. rowCount()-1); an empty row when it cannot be read.
    Row row(int recno);
    // All records in file order.
    QVector<Row> readAll();

    // The CP1252 bytes of an old text as Unicode.
    static QString fromCp1252(const QByteArray& bytes);
    // The conversions of Row for values read elsewhere.
    static QVariant integerValue(const QVariant& value);
    static int flagValue(const QVariant& value);
    static QVariant dateValue(const QVariant& value);
    // The colour value ($00BBGGRR) of an old colour text: "$hex", a colour
    // name ("clRed") or a number; null when empty or unknown.
    static QVariant colourValue(const QString& text);

private:
    void readLongMemos(int recno, QVector<QVariant>& values);
    struct Doc;
    Doc* m_doc = nullptr;
    QString m_error;
    QVector<Field> m_fields;
    std::shared_ptr<QHash<QString, int>> m_index;
};

// The tables of the old data folder, all rows of one, read at once. The
// message of a table that cannot be read is thrown as ParadoxError.
struct ParadoxError
{
    QString message;
};
QVector<ParadoxTable::Row> readParadoxTable(const QString& folder, const QString& table);
