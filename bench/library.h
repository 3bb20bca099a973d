#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

// The benchmark library: a German school library of realistic size, made in
// memory from word lists with a fixed seed (the same seed gives the same
// library), then written into a copy of the empty database (builder.h).
namespace Bench {

// The word of the title-search figures. Exactly expectedSearchHits(media)
// media carry it in their title; no other field that the quick search looks
// at contains it.
QString searchWord();
int expectedSearchHits(int media);

// What the settings row is set to and what the loans obey.
constexpr int kMaxClass = 10;       // settings.MAXCLASS: grades 5..10, above that a pupil has left
constexpr int kMaxBooks = 5;        // settings.MAXBOOKS: open loans per reader, school books not counted
constexpr int kReservationDays = 7; // settings.RES_TIME

struct LibrarySize
{
    int media = 100000;
    int readers = 5000;
    int loans = 200000;
    quint64 seed = 1;
};

struct MediaTypeInfo
{
    int id = 0;
    QString key;
    int maxPeriod = 14;
    int extendPeriod = 7;
};

// The seeded media types the library uses, by role.
struct MediaTypes
{
    MediaTypeInfo book, cd, dvd, magazine, game;
};

// 1 August to 31 July; school books come back on 15 July (as the seed rows).
struct SchoolYear
{
    QDate start;
    QDate end;
    QDate bookReturn;
};
SchoolYear schoolYearOf(QDate day);

struct Publisher
{
    int id = 0;
    QString name, zip, city, street, phone, email;
    QString isbnPrefix; // publisher part of the ISBN after "978-3-"
    int nextTitle = 0;  // next title number within that prefix
};

struct Author
{
    int id = 0;
    QString lastname, firstname;
};

struct Reader
{
    int id = 0;
    QString barcode, lastname, firstname, salutation, sex;
    QDate birthdate;
    int grade = 0; // readers.CLASS; pupils who left count on past kMaxClass
    QString suffix;
    QString studentNumber, zip, city, street, phone, email, username;
    int group = 1;
    bool active = true;
    QDate joined;
    QDate left; // invalid while the reader is still here

    bool isPupil() const { return grade > 0; }
    bool activeOn(QDate day) const { return joined <= day && (!left.isValid() || day <= left); }
};

struct Medium
{
    int id = 0;
    int work = 0; // copies of one title share it
    int authorId = 0;
    int publisherId = 0;
    QVector<int> coAuthors;
    QString title, subtitle, inventoryNo, barcode, isbn, isbnShort, edition, keywords, subject, readersAge,
        rlabel, review;
    QDate publishingDate;
    int mediatype = 0;
    qint64 priceCents = 0;
    bool schoolbook = false;
    bool sbUseClass = false;
    int sbFrom = 0, sbTo = 0;
    QDate created;
    int createUser = 0;
    QDate delisted;
    // The open loan (books.READERID, DATE_OUT, DATE_BACK).
    int readerId = 0;
    QDate dateOut, dateBack;
    int reservedReaderId = 0;
    QDate reservedFrom, reservedUntil, reservedMailSent;
};

struct Loan
{
    int id = 0;
    int bookId = 0;
    int readerId = 0;
    QDate out, expected;
    QDate back; // invalid while open
    int user = 0;
};

struct Library
{
    LibrarySize size;
    QDate today;
    SchoolYear schoolYear;
    QVector<Publisher> publishers;  // id = index + 1
    QVector<Author> authors;        // id = index + 1
    QVector<Reader> readers;        // id = index + 1
    QVector<Medium> media;          // id = index + 1
    QVector<Loan> loans;            // id = index + 1, in the order of DATE_OUT
    int lastMediaRunningNumber = 0; // highest 2000001nnnnn code given
    int searchHits = 0;
    int openLoans = 0;
    int coAuthorLinks = 0;
};

// Everything in memory; throws std::invalid_argument for sizes it cannot make
// (fewer than 1,000 media or 50 readers, more readers than readers.ID holds).
Library generateLibrary(const LibrarySize& size, const MediaTypes& types, QDate today);

} // namespace Bench
