#pragma once

class Connection;

// A small school library with everything a printout shows: the library's
// address and logo, authors and publishers with umlauts, readers in two
// classes (one with a photo), media on the shelf, lent, overdue, damaged,
// school books, media waiting for their label, and a year of loans.
// Media barcodes are the library's own EAN-13 codes (F_BOOK_BARCODE(id)).
namespace SampleLibrary {
void seed(Connection& conn);
// Readers 1..5, media 1..30.
constexpr int readers = 5;
constexpr int media = 30;
} // namespace SampleLibrary
