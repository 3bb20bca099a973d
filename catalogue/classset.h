#pragma once

#include <QString>

class Connection;

// A class set of a school book without widgets: the label method, the checks
// of the first code, the code shown for control, the creation through
// P_CREATE_CLASS_SET and the texts of the class-set window.
namespace ClassSet {

enum class LabelMethod
{
    Simple,  // already stuck labels: the librarian scans the first one
    BookData // new codes whose labels are printed at once
};
// settings.BOOKLABEL_TYPE: 1 book-data labels, anything else simple labels.
LabelMethod labelMethod(int bookLabelType);

// The library's own media code ("2000001" + running number + check digit).
bool hasSystemBarcode(const QString& code);
// A code a class set can start from: 13 digits beginning with "20".
bool isValidStartCode(const QString& code);
// Positions 8 to 12: the running number.
int runningNumber(const QString& code);
// "2000001" + the running number of the last copy with five digits + "X"
// (the check digit is not computed); empty unless code is a system code and
// count is above 1.
QString controlCode(const QString& code, int count);
// No medium but the template uses a code of the range the start code and the
// count span.
bool rangeFree(Connection& conn, const QString& startCode, int count, int templateId);

// P_CREATE_CLASS_SET: count - 1 copies of the template (the template is the
// first medium of the set); start is the running number of the first copy,
// 0 for new codes into this workstation's PRINTCODES. Returns the last code.
QString create(Connection& conn, int templateId, int start, int count, int userId);
// The smallest code this workstation is about to print.
QString firstPrintCode(Connection& conn);

// --- texts ---
QString resultMessage(int count, const QString& firstCode, const QString& lastCode, LabelMethod method);
QString invalidStartCode();
QString rangeTaken();
QString templateWithoutLabel();
QString incompleteTemplate();
QString bookDataCaption();
QString simpleCaption();
QString controlCaption();
QString helpText(int n); // 1..3

} // namespace ClassSet
