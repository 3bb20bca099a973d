#pragma once

#include <QList>
#include <QString>
#include <functional>

// Returning and deleting the rows marked in the media table: the walk from
// the last marked row to the first, the counting and the texts. The return
// and the deletion themselves are the caller's (the lending window's return,
// the dataset's delete with its record rules).
namespace MarkedRows {

struct Count
{
    int done = 0;
    int skipped = 0;
    int visited() const { return done + skipped; }
};

// Visits the IDs from the last to the first. A row that is not eligible (not
// lent for a return, lent for a deletion) is skipped; act returns false, or
// throws, when it did not do its work, and the row counts as skipped.
// onError hears what a throwing row said.
Count walk(const QList<int>& ids, const std::function<bool(int id)>& eligible,
           const std::function<bool(int id)>& act, const std::function<void(const QString&)>& onError = {});

QString returnQuestion();
QString deleteQuestion();
// Nothing was visited.
QString cancelledMessage();
QString returnReport(const Count& c);
QString deleteReport(const Count& c);

} // namespace MarkedRows
