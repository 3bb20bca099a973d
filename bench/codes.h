#pragma once

#include <QString>

// Check digits of the codes the benchmark library carries. The data module's
// BerechnePruefziffer computes the same EAN-13 digit; the bench keeps its own
// so that it does not depend on which data-module units are linked.
namespace BenchCodes {

// EAN-13 check digit of a 12-digit body: odd positions weigh 1, even ones 3.
int ean13CheckDigit(const QString& body12);
// The body followed by its check digit.
QString ean13(const QString& body12);
bool isValidEan13(const QString& code);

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
