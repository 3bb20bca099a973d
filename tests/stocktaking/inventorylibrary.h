#pragma once

#include "platform/Connection.h"
#include "support/SeedRows.h"

#include <QString>

// The small library the stocktaking tests scan: every kind of hit once.
namespace InventoryLibrary {

inline const QString kCan = QStringLiteral("ausgeliehen an: Can Özdemir, Köln Domstraße 1");

// Readers: Anna Müller (1), Can Özdemir (2).
// 1, 2 on the shelf (2 with the zero date as lending date); 3 lent to Can
// (open loan); 4 withdrawn; 5's barcode is 6's inventory number; 7 and 8
// share a barcode; 9 lent to Anna, title over two lines; 10 has no title;
// 11 has no barcode.
inline void seedLibrary(Connection& conn)
{
    Transaction t = conn.beginTransaction();
    const QVariant none;
    SeedRows{"readers",
             {"ID", "BARCODE", "LASTNAME", "FIRSTNAME", "CITY", "STREET", "ACTIVE"},
             {{1, "2000002000013", "Müller", "Anna", "Bonn", "Am Markt 2", 1},
              {2, "2000002000020", "Özdemir", "Can", "Köln", "Domstraße 1", 1}}}
        .insertInto(t);
    SeedRows{"authors", {"ID", "LASTNAME", "FIRSTNAME"}, {{1, "Preußler", "Otfried"}, {2, "Ende", "Michael"}}}
        .insertInto(t);
    SeedRows{"books",
             {"ID", "BARCODE", "INVENTORYNO", "TITLE", "AUTHORID", "MEDIATYPE"},
             {{1, "2000001000017", "00001", "Die kleine Hexe", 1, 1},
              {2, "2000001000024", "00002", "Momo", 2, 1},
              {3, "2000001000031", "00003", "Die unendliche Geschichte", 2, 1},
              {4, "2000001000048", "00004", "Jim Knopf", 2, 1},
              {5, "2000001000055", "00005", "Krabat", 1, 1},
              {6, "2000001000062", "2000001000055", "Der Räuber Hotzenplotz", 1, 1},
              {7, "2000001000079", "00007", "Das kleine Gespenst", 1, 1},
              {8, "2000001000079", "00008", "Das kleine Gespenst", 1, 1},
              {9, "2000001000093", "00009", "Das Sams\r\nEine Woche voller Samstage", none, 1},
              {10, "2000001000109", "00010", none, none, 1},
              {11, none, "00011", "Ohne Barcode", none, 1}}}
        .insertInto(t);
    t.execute("update books set DATE_OUT = '1899-12-30' where ID = 2");
    t.execute(
        "update books set READERID = 2, DATE_OUT = '2024-05-06', DATE_BACK = current_date + 4 where ID = 3");
    t.execute("insert into protocol (ID, BOOKID, READERID, DATE_OUT, DATE_BACK_EXPECTED, STATUS) values "
              "(1, 3, 2, '2024-05-06', current_date + 4, 1)");
    t.execute("update books set READERID = 1, DATE_OUT = '2024-05-07' where ID = 9");
    t.execute("insert into protocol (ID, BOOKID, READERID, DATE_OUT, DATE_BACK_EXPECTED, STATUS) values "
              "(2, 9, 1, '2024-05-07', current_date + 5, 1)");
    t.execute("update books set DELISTED = '2023-06-30' where ID = 4");
    t.commit();
    for (const char* gen : {"READERS_GEN", "BOOKS_GEN", "PROTOCOL_GEN", "AUTHORS_GEN"})
        conn.setGenerator(gen, 100);
}

} // namespace InventoryLibrary
