#pragma once

#include <QString>

// Which list SetzeFilter and LoescheFilter work on.
enum class FilterKind
{
    Author,
    Publisher,
    Reader,
    Book,
    BookExtSearch // a condition the user built in the extended search
};

// The quick search of the media list.
struct MediaSearch
{
    QString text;
    bool onlyMarked = false;    // "nur markierte"
    bool classOverflow = false; // the school books lent to pupils above their grade

    // What the search field holds: "#CLASSOVERFLOW#" (in any case) asks for
    // the school books lent beyond the grade instead of a text.
    static MediaSearch typed(const QString& text, bool onlyMarked);
};
