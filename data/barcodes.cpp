// The program's own EAN-13 codes: media codes "2000001" + running number from
// BARCODE_GEN, reader-card codes "2000002..." counted on from the largest
// numeric reader code. The counter synchronisation at start lives in OpenDB.

#include "data/dmTamlo.h"
#include "platform/Dialogs.h"

#include <stdexcept>

namespace {

const QString kReaderBase = QStringLiteral("200000200000");

// The running number from which every new media code warns that the range
// (five digits) is running out.
constexpr qint64 kBarcodeWarnAbove = 90000;

} // namespace

QString Tdmtamlo_sql::BerechnePruefziffer(const QString& Code)
{
    int sum = 0;
    for (int i = 0; i < 12; ++i) {
        const QChar c = i < Code.size() ? Code.at(i) : QChar();
        // Only ASCII digits: QChar::isDigit() would let other scripts' digits through.
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            const QString shown = c.isNull() ? QString() : QString(c);
            throw std::invalid_argument(
                QStringLiteral("'%1' ist kein gültiger Integerwert").arg(shown).toStdString());
        }
        sum += (c.unicode() - '0') * (i % 2 == 0 ? 1 : 3);
    }
    const int check = sum % 10 == 0 ? 0 : 10 - sum % 10;
    return Code.trimmed() + QString::number(check);
}

QString Tdmtamlo_sql::CreateBookBarcode()
{
    const qint64 value =
        ZConnection1->scalar(QStringLiteral("SELECT NEXT VALUE FOR BARCODE_GEN FROM RDB$DATABASE"))
            .toLongLong();
    if (value > kBarcodeWarnAbove)
        Dialogs::instance().showMessage(
            QStringLiteral(
                "Der Zähler für Barcodes hat den Wert %1 erreicht. Der größte mögliche Wert ist 99999.\n\r"
                "Bitte setzen Sie sich rechtzeitig mit Orvik in Verbindung, bevor der Zähler den Wert "
                "von 99999 erreicht.")
                .arg(value));
    // Beyond 99999 the body gets six digits and the code 14 characters.
    return BerechnePruefziffer(QStringLiteral("2000001") +
                               QStringLiteral("%1").arg(value, 5, 10, QChar('0')));
}

QString Tdmtamlo_sql::ReaderBarcodeAfter(const QString& code)
{
    // Short numeric codes (own numbering of a library) do not set the range.
    QString base = code.left(12);
    if (base.size() < 12) base = kReaderBase;
    const QString body = QStringLiteral("%1").arg(base.toLongLong() + 1, 12, 10, QChar('0'));
    return BerechnePruefziffer(body);
}

QString Tdmtamlo_sql::NextReaderBarcode(const std::function<QVariant(const QString&)>& scalar)
{
    const int count =
        scalar(QStringLiteral("select count(*) as ANZAHL from readers where barcode is not null")).toInt();
    if (count < 1) return ReaderBarcodeAfter(kReaderBase);
    // Only codes made of digits take part; one that does not fit a bigint
    // makes the cast fail.
    const QVariant maxCode =
        scalar(QStringLiteral("select max(CAST(barcode as bigint)) as maxcode from readers\n"
                              "where barcode SIMILAR TO '[0-9]+'"));
    return ReaderBarcodeAfter(maxCode.isNull() ? kReaderBase : maxCode.toString());
}

void Tdmtamlo_sql::ShowReaderBarcodeFailure()
{
    Dialogs::instance().showMessage(QStringLiteral(
        "Ihre Daten enthalten Barcodes, die nicht nur Ziffern enthalten.\n\rZur automatischen "
        "Barcode-Erzeugung "
        "dürfen Ihre Barcodes nur aus Ziffern bestehen.\n\rWenn Sie ein Barcode-Format verwenden, das "
        "auch "
        "Buchtaben enthält, müssen Sie den Barcode manuell eintippen oder einscannen.\n\rWenn Sie "
        "Tamlo-Standard-Codes verwenden, prüfen Sie ihre Daten. Es wurde dann mindesten ein ungültiger "
        "Code "
        "eingetippt."));
}

QString Tdmtamlo_sql::CreateBarcode()
{
    QString code;
    try {
        code = NextReaderBarcode([this](const QString& sql) { return ZConnection1->scalar(sql); });
    } catch (const std::exception&) {
        ShowReaderBarcodeFailure();
        return {};
    }
    if (!qryReaders->isEditing()) qryReaders->edit();
    qryReaders->setValue(QStringLiteral("BARCODE"), code);
    return code;
}
