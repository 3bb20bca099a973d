#pragma once

#include "lookup/lookupmapping.h"

#include <QImage>
#include <QString>

class Tdmtamlo_sql;
class Dataset;

// Writing the ticked fields of a lookup into the current medium.
namespace LookupTakeOver {

struct Input
{
    LookupResult result;       // fields and their boxes
    QImage picture;            // the cover shown; taken when cbPicture is ticked
    bool replaceImage = false; // "Bilder mit selber ISBN ersetzen"
    bool bulk = false;         // no messages
};

struct Outcome
{
    bool posted = false;   // the medium was saved
    QString subTitleShown; // the subtitle as the window shows it afterwards
    QString subject;       // a school book's subject (the media window shows it)
    int authorId = 0, publisherId = 0, imageId = 0;
};

// The take-over into dm.qryBooks' current row: text fields cut to what the
// columns hold, the author and the publisher found or created, the cover
// stored through P_INSERT_IMAGE, then the row posted (a failed post leaves
// the row in its state for the media window).
Outcome apply(Tdmtamlo_sql& dm, const Input& in);

// "Abbrechen": a medium without title gets the placeholder title and is
// posted, so that a new record is never lost.
void cancel(Tdmtamlo_sql& dm);

// The subtitle with the blanks around its separators removed: ", " -> ",",
// "; " -> ";", "- " -> "-", " -" -> "-".
QString compactSubTitle(QString text);
// The price text of an answer as the medium's price: "." read as decimal
// comma; without a comma the number is in cents. false when it is no number.
bool priceOf(const QString& unformatted, double& price);
// A shown price that is a plain number ("12.95", "12,95", "12").
bool shownPriceOf(const QString& shown, double& price);

} // namespace LookupTakeOver
