#pragma once

#include <QString>

class Connection;

// Re-labelling: media that already stand on the shelf are scanned one by one
// and marked for a book-data label; the labels are printed by the sheet of 21.
namespace NewLabel {

constexpr int labelsPerSheet = 21;

// What a scan showed and did.
struct Scan
{
    bool found = false;
    QString title;
    QString author; // last name
    QString publisher;
    QString spineLabel; // the medium's own, or the one written now
    bool spineWritten = false;
    // "title, author, publisher" as the window shows it
    QString describe() const;
};

// The spine label for a medium without one: the first three letters of the
// author's last name in upper case (fewer for a shorter name, none without).
QString spineFromAuthor(const QString& lastName);

// Media waiting for a book-data label.
int markedCount(Connection& conn);

// "pages + rest" for a count: 25 -> "1 + 4".
QString pagesText(int count);

// Marks the medium with this barcode for a label (and writes its spine label
// when it has none). A code of no medium changes nothing.
Scan scan(Connection& conn, const QString& barcode);

// The question before printing a count that does not fill whole sheets;
// empty when it does (or nothing is marked).
QString remainderQuestion(int count);

} // namespace NewLabel
