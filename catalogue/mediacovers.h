#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVariant>
#include <optional>

class Connection;

// The cover pictures of media. A picture row of IMAGES is keyed by an ISBN or
// EAN, so that the copies of a title share it, or by a medium's ID as text
// when the medium has one of its own; books.IMAGEID says which one a medium
// shows.
namespace MediaCovers {

// --- reading and writing pictures ---

// JPEG first, then any format Qt reads; a null image when neither works.
QImage decodeCover(const QByteArray& bytes);
// Pictures are stored as JPEG; empty when the image cannot be written so.
QByteArray encodeJpeg(const QImage& image);
// IMAGEID is at least 1 and the picture row exists.
bool hasValidImage(Connection& conn, const QVariant& imageId);
// The picture of an IMAGEID: nothing when there is no such row (or the id is
// below 1), a null image when the row's bytes cannot be decoded.
std::optional<QImage> storedCover(Connection& conn, const QVariant& imageId);

// --- inserting a picture ---

// What becomes of the picture the medium shows when it gets a new one.
enum class Action
{
    None,    // nothing decided: a picture of its own, or the title's shared one
    Replace, // the shown picture gets the new image
    Add,     // the medium gets a picture of its own; the shared one stays for the others
    Cancel   // nothing is stored
};
// The librarian's answer to the "Bild einfügen" choice: "REPLACE", "ADD" or
// "CANCEL"; anything else decides nothing.
Action actionFromAnswer(const QString& answer);

// The medium's picture as it stands before a new one is inserted.
struct Situation
{
    int sharing = 0;  // media showing the current picture (0: none)
    bool own = false; // without a picture, the medium has a row of its own keyed by its ID
    // A shown picture is a matter for the librarian, who is asked when the
    // program offers the choice.
    bool asks() const { return sharing > 0; }
    // Without the choice: a picture of this medium alone is replaced, a shared
    // one stays as it is for the others.
    Action withoutChoice() const;
};
Situation situation(Connection& conn, int bookId, int imageId);

// Stores the JPEG for the medium through P_INSERT_IMAGE: shared under its ISBN
// or barcode, or (Add, or a picture of its own) under its ID, and links the
// medium to it.
void insertCover(Connection& conn, int bookId, const QString& isbn, const QString& barcode,
                 const QByteArray& jpeg, Action action, bool own);

// --- removing a picture ---

// The keys of a medium a shared picture may be stored under.
struct Keys
{
    QString isbn;
    QString barcode;
    QString isbnShort;
};
// After the medium no longer shows its picture: its own picture row goes, and
// a shared one goes with the last medium that has its key.
void deleteCover(Connection& conn, int bookId, const Keys& keys);

} // namespace MediaCovers
