/*
 * Holds the widget-free logic for creating a class set: which label method the setting selects,
 * the checks on a scanned start code, the control code shown to the librarian, a database check
 * that a code range is unused, the call of P_CREATE_CLASS_SET, and the German texts of the window.
 * The code checks are plain string tests on 13-character codes. rangeFree, create and
 * firstPrintCode talk to the database through Connection; firstPrintCode reads back the first code
 * queued for this workplace. The text functions only return fixed or formatted strings.
 */
#include "catalogue/classset.h"

#include "platform/Connection.h"

namespace ClassSet {

namespace {

// The first seven characters of a system code; runningNumber and controlCode rely on it being
// exactly seven long, so the running number starts at index 7.
const QString kSystemPrefix = QStringLiteral("2000001");

// Returns true for an empty string, so callers pair it with a length check; QChar::isDigit accepts
// any Unicode decimal digit, not only ASCII ones.
bool allDigits(const QString& s)
{
    for (const QChar c : s)
        if (!c.isDigit()) return false;
    return true;
}

} // namespace

LabelMethod labelMethod(int bookLabelType)
{
    // Only the value 1 selects book-data labels; every other value gives Simple.
    return bookLabelType == 1 ? LabelMethod::BookData : LabelMethod::Simple;
}

bool hasSystemBarcode(const QString& code)
{
    return code.startsWith(kSystemPrefix);
}

bool isValidStartCode(const QString& code)
{
    // The check digit is not verified: "2012345678901" passes, while "2112345678901" or any
    // 12-character code fails.
    return code.size() == 13 && code.startsWith(QLatin1String("20")) && allDigits(code);
}

int runningNumber(const QString& code)
{
    // Index 7 with length 5 takes characters 8 to 12, between the prefix and the check digit;
    // non-digits make toInt return 0.
    return code.mid(7, 5).toInt();
}

QString controlCode(const QString& code, int count)
{
    // A count of 1 or less has no later copy, so nothing is shown.
    if (code.size() != 13 || !hasSystemBarcode(code) || count <= 1 || !allDigits(code)) return {};
    // Example: code "2000001000421" and count 30 give running number 42 and last copy 42 + 29 =
    // 71, so the result is "200000100071X".
    return kSystemPrefix +
           QStringLiteral("%1").arg(runningNumber(code) + count - 1, 5, 10, QLatin1Char('0')) +
           QStringLiteral("X");
}

bool rangeFree(Connection& conn, const QString& startCode, int count, int templateId)
{
    // The first twelve characters leave out the check digit, so codes in the range are compared
    // without it.
    const QString first = startCode.left(12);
    // Example: start "2000001000421" and count 30 give first "200000100042" and last
    // "200000100071"; a count of 0 or less is treated as 1, so the range is only the start code.
    const QString last =
        QStringLiteral("%1").arg(first.toLongLong() + qMax(count, 1) - 1, 12, 10, QLatin1Char('0'));
    // Both bounds have twelve digits, so comparing them as strings orders them like numbers; the
    // template is excluded because it may already carry the start code.
    const QVariant taken = conn.scalar(QStringLiteral("select COUNT(*) as bcCount from books where "
                                                      "barcode like '20%' and left(barcode,12) >= :FIRST "
                                                      "AND left(barcode,12) <= :LAST AND ID <> :ID"),
                                       {{QStringLiteral("FIRST"), first},
                                        {QStringLiteral("LAST"), last},
                                        {QStringLiteral("ID"), templateId}});
    return taken.toInt() == 0;
}

QString create(Connection& conn, int templateId, int start, int count, int userId)
{
    // The template counts as the first medium, so the procedure is asked for count - 1 copies,
    // never fewer than zero.
    const QVariantMap out = conn.callProcedure(QStringLiteral("P_CREATE_CLASS_SET"),
                                               {{QStringLiteral("P_START"), start},
                                                {QStringLiteral("P_COUNT"), qMax(count - 1, 0)},
                                                {QStringLiteral("P_ID"), templateId},
                                                {QStringLiteral("P_USER"), userId}});
    // A missing output value gives an empty string.
    return out.value(QStringLiteral("R_LASTBARCODE")).toString();
}

QString firstPrintCode(Connection& conn)
{
    // IS NOT DISTINCT FROM also matches when both the stored workplace and the session's
    // TAMLO_WORKPLACE value are null, which a plain = would not.
    return conn
        .scalar(QStringLiteral("select min(barcode) as barcode from printcodes where workplace is not "
                               "distinct from rdb$get_context('USER_SESSION', 'TAMLO_WORKPLACE')"))
        .toString();
}

QString resultMessage(int count, const QString& firstCode, const QString& lastCode, LabelMethod method)
{
    // The first arg fills %1; the two-argument arg then fills the lowest remaining markers, %2
    // with the first code and %3 with the last; lines end in "\n\r".
    QString text = QStringLiteral("Der angeforderte Klassensatz wurde mit folgenden Daten erstellt:\n\r"
                                  "Anzahl Medien: %1\n\rerster Barcode: %2\n\rletzter Barcode:   %3\n\r\n\r")
                       .arg(count)
                       .arg(firstCode, lastCode);
    // Only the book-data method prints labels right after creation, so only then does the message
    // announce printing.
    if (method == LabelMethod::BookData)
        text += QStringLiteral("Es werden nun die benötigten Etiketten gedruckt");
    return text;
}

QString invalidStartCode()
{
    return QStringLiteral("Der eingegebene Barcode ist ung ltig.\n\rEs können nur Barcodes des Typs EAN13 "
                          "verwendet werden die mit 20 beginnen.");
}

QString rangeTaken()
{
    return QStringLiteral(
        "Der eingegebene Barcode kann nicht als Startwert verwendet werden, da\n\rbereits mit "
        "20 beginnende Barcodes aus dem Nummernbereich verwendet werden,\n\rder sich aus diesem "
        "Startwert und der Anzahl ergibt.");
}

QString templateWithoutLabel()
{
    return QStringLiteral(
        "Das zur Erstellung des Klassensatzes als Vorlage verwendeten Buch\n\rhat noch keinen "
        "eingescannten Barcodeaufkleber.\n\rBitte bringen Sie einen Aufkleber an und scannen "
        "diesen nun ein.");
}

QString incompleteTemplate()
{
    return QStringLiteral("Ein Klassensatz kann nur aus einem Lehrmittel erstellt werden, bei dem Medientyp, "
                          "Schulfach und (bei \"Klasse verwenden\") beide Klassenstufen ausgefüllt sind.\n\r"
                          "Bitte ergänzen Sie die rot markierten Felder.");
}

QString bookDataCaption()
{
    return QStringLiteral("Etikettenverfahren \"Mediendaten\", Startbarcode wird automatisch berechnet");
}

QString simpleCaption()
{
    return QStringLiteral("Scannen Sie hier den ersten aufgeklebten Barcode als \"Startwert\" ein");
}

QString controlCaption()
{
    return QStringLiteral(
        "<-- berechneter letzter Barcode (zur Kontrolle). Kontrollziffer nur als X dargestellt");
}

QString helpText(int n)
{
    // Any n other than 1 or 2, not only 3, returns the third text.
    switch (n) {
    case 1:
        return QStringLiteral(
            "Ein Klassensatz besteht aus vielen gleichen Exemplaren eines Lehrmittels. Erfassen Sie zuerst "
            "ein "
            "Exemplar vollständig (Medientyp, Schulfach, Klassenstufen) als Vorlage; alle weiteren Exemplare "
            "werden mit den Daten der Vorlage angelegt und erhalten je einen eigenen Barcode.");
    case 2:
        return QStringLiteral(
            "1) Massenduck: Sie arbeiten mit einfachen Etiketten, die vorab über Datei -> Drucken -> "
            "Buchaufkleber gedruckt wurden. Kleben Sie die Etiketten in fortlaufender Reihenfolge auf die "
            "Exemplare, scannen Sie das erste Etikett als Startwert ein und geben Sie die Anzahl der Medien "
            "im "
            "Satz an. Die Vorlage erhält den Startwert, die Kopien die folgenden Nummern.");
    default:
        return QStringLiteral(
            "2) Einzeldruck: Sie arbeiten mit Buchdaten-Etiketten. Die Barcodes werden automatisch vergeben; "
            "nach dem Erstellen werden die Etiketten der neuen Exemplare sofort gedruckt. Kleben Sie sie in "
            "der gedruckten Reihenfolge auf die Exemplare.");
    }
}

} // namespace ClassSet
