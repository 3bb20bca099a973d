#pragma once

#include "reports/printdata.h"

class Connection;

// The receipt of the lending window: a reader with school books gets the
// school-book loan form, every other reader the receipt.
namespace Receipts {

int schoolbookCount(Connection& conn, int readerId);
// The settings column naming the template.
QString templateKey(int schoolbooks);
// Select.ReaderID for the template, which reads the reader's data itself.
PrintData::Variables variables(int readerId);

} // namespace Receipts

// The single book-data label of the media window, printed on the receipt
// printer.
namespace SingleLabel {

// The answer when the library prints simple labels.
QString refusal();
// PRINTCODES holds exactly this medium's barcode, and the medium no longer
// waits for a label.
void prepare(Connection& conn, int bookId, const QString& barcode);

} // namespace SingleLabel
