#pragma once

#include <QString>

// The codes the benchmark library carries, with their check digits.
namespace BenchCodes {

// The 12-digit body followed by its EAN-13 check digit, as the data module
// computes it (Tdmtamlo_sql::BerechnePruefziffer).
QString ean13(const QString& body12);

// ISBN-10 check character ('0'..'9' or 'X') of a 9-digit body (mod 11).
QChar isbn10CheckChar(const QString& body9);
bool isValidIsbn10(const QString& code);
// "9783551551672" -> "3551551677"; empty for anything but a 978 ISBN-13.
QString isbn13To10(const QString& isbn13);

// The system's media code: "2000001", the running number with at least five
// digits, the check digit.
QString mediaBarcode(int running);
// The system's reader code: body 200000200000 plus the running number.
QString readerBarcode(int running);

} // namespace BenchCodes
