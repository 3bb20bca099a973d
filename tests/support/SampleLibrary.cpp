/*
 * Fills an empty library database with a fixed sample whose dates are relative to today. It writes
 * the library settings with a generated logo, then authors, publishers and readers through
 * SeedRows. Next it inserts media 1..media one by one, with loan state derived from the id, and
 * finally a year of returned loans into protocol. Because every date is an offset from the run
 * date, overdue and due media keep their state whenever the tests run. Two generators are set at
 * the end.
 */
#include "support/SampleLibrary.h"

#include "platform/Connection.h"
#include "support/SeedRows.h"

#include <QBuffer>
#include <QDate>
#include <QImage>
#include <QPainter>

namespace {

// Draws a solid picture with a white bold letter centred at half the height in pixels and returns
// it encoded as PNG in memory.
QByteArray png(const QColor& colour, const QString& letter, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QPainter p(&image);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(height / 2);
    f.setBold(true);
    p.setFont(f);
    p.drawText(image.rect(), Qt::AlignCenter, letter);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QVariant day(int offset)
{
    return QDate::currentDate().addDays(offset);
}

// Indexed by id - 1 in seed, so it needs at least media entries; it has exactly 30.
const char* const titles[] = {"Die unendliche Geschichte",
                              "Momo",
                              "Jim Knopf und Lukas der Lokomotivführer",
                              "Das kleine Gespenst",
                              "Die kleine Hexe",
                              "Räuber Hotzenplotz",
                              "Emil und die Detektive",
                              "Das doppelte Lottchen",
                              "Pünktchen und Anton",
                              "Tintenherz",
                              "Drachenreiter",
                              "Herr der Diebe",
                              "Krabat",
                              "Der Grüffelo",
                              "Die Schule der magischen Tiere",
                              "Rico, Oskar und die Tieferschatten",
                              "Das Sams",
                              "Mathematik Klasse 3",
                              "Deutschbuch 4",
                              "Sachunterricht 3/4",
                              "Englisch Grundschule 4",
                              "Tschick",
                              "Wir Kinder aus Bullerbü",
                              "Pippi Langstrumpf",
                              "Ronja Räubertochter",
                              "Die Brüder Löwenherz",
                              "Michel aus Lönneberga",
                              "Karlsson vom Dach",
                              "Das fliegende Klassenzimmer",
                              "Ein sehr langer Titel über die Geschichte der Schulbüchereien in "
                              "Baden-Württemberg von den Anfängen bis heute"};

} // namespace

namespace SampleLibrary {

void seed(Connection& c)
{
    // Updates the single settings row with id 1 and passes the logo PNG as a parameter.
    c.execute("update settings set libraryname = 'Bücherei der Grundschule Am Rosenhügel', street = "
              "'Schulstraße 4', "
              "zip = '79100', city = 'Freiburg', phone = '0761 123456', email = 'buecherei@rosenhuegel.de', "
              "logo = :LOGO, replacementfee = 2.50 where id = 1",
              {{"LOGO", png(QColor("#2e7d32"), "B", 160, 160)}});
    // Author 6 has an empty first name and is the author of every school book.
    SeedRows{"authors",
             {"ID", "LASTNAME", "FIRSTNAME"},
             {{1, "Ende", "Michael"},
              {2, "Preußler", "Otfried"},
              {3, "Kästner", "Erich"},
              {4, "Funke", "Cornelia"},
              {5, "Lindgren", "Astrid"},
              {6, "Schulbuchverlag", ""}}}
        .insertInto(c);
    SeedRows{
        "publishers", {"ID", "NAME", "CITY"}, {{1, "Thienemann", "Stuttgart"}, {2, "Oetinger", "Hamburg"}}}
        .insertInto(c);
    const QVariant none;
    // Reader 5 has no class and no student number and is inactive; only reader 1 has a photo.
    SeedRows{"readers",
             {"ID", "BARCODE", "LASTNAME", "FIRSTNAME", "SALUTATION", "CLASS_PREFIX", "CLASS", "CLASS_SUFFIX",
              "STREET", "ZIP", "CITY", "STUDENT_NUMBER", "B_CHECKED", "ACTIVE", "PICTURE"},
             {{1, "2000002000013", "Müller", "Jürgen", "Herrn", "", 3, "a", "Lindenweg 3", "79100",
               "Freiburg", "S-17", 1, 1, png(QColor("#1565c0"), "JM", 220, 280)},
              {2, "2000002000020", "Öztürk", "Ayşe", "Frau", "", 3, "a", "Am Bächle 12", "79102", "Freiburg",
               "S-18", 1, 1, none},
              {3, "2000002000037", "Weiß", "Zoë", "Frau", "", 4, "b", "Güterstraße 8", "79104", "Freiburg",
               "S-21", 0, 1, none},
              {4, "2000002000044", "Schäfer", "Lukas", "Herrn", "", 4, "b", "Hauptstraße 1", "79100",
               "Freiburg", "S-22", 1, 1, none},
              {5, "2000002000051", "Groß", "Björn", "Herrn", "", none, "", "Rathausplatz 2", "79098",
               "Freiburg", none, 0, 0, none}}}
        .insertInto(c);

    // Media 1..30: 1-6 lent (3, 4 and 6 overdue), 18-21 school books (18-20
    // lent to class 3a/4b), 7 and 8 damaged (free yes/no field 1), 25-30
    // waiting for their label.
    for (int id = 1; id <= media; ++id) {
        const bool school = id >= 18 && id <= 21;
        // Ids 1-6 cycle through readers 1-4 (1, 2, 3, 4, 1, 2), and school ids 18, 19 and 20 go to
        // readers 1, 2 and 3. All other media stay on the shelf.
        const QVariant reader = id <= 6                ? QVariant(1 + (id - 1) % 4)
                                : (school && id <= 20) ? QVariant(id - 17)
                                                       : none;
        // The due date is relative to today and the loan began 28 days earlier; id 4, for example,
        // was lent 68 days ago and fell due 40 days ago.
        const int due = id == 3 ? -12 : id == 4 ? -40 : id == 6 ? -3 : 14;
        // Non-school media get authors 1-5 by id % 5. Prices are null for every fifth id and 9.95
        // + id otherwise, so id 3 costs 12.95. The ISBN tail is id * 7919 mod 10^7 padded to seven
        // digits, so id 2 gives 0015838. The barcode comes from the database function applied to
        // the id.
        c.execute(
            "insert into books (id, title, authorid, publisherid, barcode, inventoryno, isbn, subject, "
            "rlabel, "
            "mediatype, price, isschoolbook, readerid, date_out, date_back, freeboolean1, print_label, "
            "createdate) values (:ID, :TITLE, :AUTHOR, :PUBLISHER, f_book_barcode(:ID), :INV, :ISBN, "
            ":SUBJECT, "
            ":RLABEL, :TYPE, :PRICE, :SCHOOL, :READER, :OUT, :BACK, :DAMAGED, :LABEL, :CREATED)",
            {{"ID", id},
             {"TITLE", QString::fromUtf8(titles[id - 1])},
             {"AUTHOR", school ? 6 : 1 + id % 5},
             {"PUBLISHER", 1 + id % 2},
             {"INV", QString("2026-%1").arg(id, 4, 10, QChar('0'))},
             {"ISBN", QString("978312%1").arg(id * 7919 % 10000000, 7, 10, QChar('0'))},
             {"SUBJECT", school ? (id % 2 ? "Mathematik" : "Deutsch") : (id % 3 ? "Deutsch" : "Sachkunde")},
             {"RLABEL", id % 4 ? QVariant() : QVariant("KÄS")},
             {"TYPE", id % 7 == 0 ? 2 : 1},
             {"PRICE", id % 5 == 0 ? QVariant() : QVariant(9.95 + id)},
             {"SCHOOL", school ? 1 : 0},
             {"READER", reader},
             {"OUT", reader.isNull() ? none : day(due - 28)},
             {"BACK", reader.isNull() ? none : day(due)},
             {"DAMAGED", id == 7 || id == 8 ? 1 : 0},
             {"LABEL", id >= 25 ? 1 : 0},
             {"CREATED", day(-400 + id)}});
    }
    // Media 7 and 8 are damaged while lent to readers 2 and 3.
    c.execute("update books set readerid = id - 5, date_out = :OUT, date_back = :BACK where id in (7, 8)",
              {{"OUT", day(-10)}, {"BACK", day(18)}});
    // A year of loans: every medium lent once a month for its first months.
    int protocolId = 1;
    // Months 0, 3, 6 and 9 lend every medium, months 1, 4, 7 and 10 every second one, and the rest
    // every third one. That makes 55 loans per three months and 220 in all.
    for (int month = 0; month < 12; ++month) {
        for (int id = 1; id <= media; id += 1 + month % 3) {
            // The loan date goes back month months and then id % 20 days; id 25 in month 2 was
            // lent two months and five days ago. The reader 1 + id % readers can be the inactive
            // reader 5.
            const QDate out = QDate::currentDate().addMonths(-month).addDays(-id % 20);
            c.execute("insert into protocol (id, bookid, readerid, date_out, date_back_expected, date_back, "
                      "status) "
                      "values (:ID, :BOOK, :READER, :OUT, :DUE, :BACK, 2)",
                      {{"ID", protocolId++},
                       {"BOOK", id},
                       {"READER", 1 + id % readers},
                       {"OUT", out},
                       {"DUE", out.addDays(28)},
                       {"BACK", out.addDays(7 + id % 21)}});
        }
    }
    // After the loop, protocolId is already the next unused id (221), and the generator is set one
    // above it.
    c.setGenerator("PROTOCOL_GEN", protocolId + 1);
    c.setGenerator("BARCODE_GEN", 100);
}

} // namespace SampleLibrary
