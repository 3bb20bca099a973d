#pragma once

#include "platform/Connection.h"

#include <QString>

// What the reader search dialog looks for; empty fields are left out.
struct ReaderSearchCriteria
{
    QString barcode;   // exact
    QString lastName;  // part of the name, any case
    QString firstName; // part of the first name, any case
    QString email;     // whole address, any case
};

struct ReaderSearchQuery
{
    QString sql;
    SqlParams params;
};

// The reader search: one condition per filled field joined by AND, "1=1"
// (every reader, active or not) when nothing is filled. The texts are bound
// as parameters, and %, _ in a name match themselves.
ReaderSearchQuery buildReaderSearch(const ReaderSearchCriteria& criteria);

// The five lines the search dialog shows for a reader (empty values when
// nothing was found), separated by "\n\r".
QString readerInfoText(const QString& barcode, const QString& lastName, const QString& firstName,
                       const QString& zip, const QString& city, const QString& street, const QString& email);
