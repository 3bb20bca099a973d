/*
 * Tamlo SQL: the rows a new library database starts with. Run by isql-fb
 * after schema.sql.
 */

SET SQL DIALECT 3;

/* ------------------------------------------------------------------ */
/* User groups. New readers land in group 1; the takeover of the       */
/* previous generation maps its groups onto these ids (1..4).           */
/* ------------------------------------------------------------------ */

INSERT INTO GROUPS (ID, MANDANT, GROUPNAME, DESCRIPTION, R_READ, R_WRITE, R_RENTAL, R_EDIT, R_ADMIN,
                    R_SUPERADMIN, AD_GROUP, CREATEDATE, CREATEUSER, UPDATEDATE, UPDATEUSER)
  VALUES (1, 1, 'Schüler', 'Leser ohne Zugang zum Programm (Standard für neue Leser)',
          1, 0, 0, 0, 0, 0, NULL, CURRENT_DATE, 0, CURRENT_DATE, 0);
INSERT INTO GROUPS (ID, MANDANT, GROUPNAME, DESCRIPTION, R_READ, R_WRITE, R_RENTAL, R_EDIT, R_ADMIN,
                    R_SUPERADMIN, AD_GROUP, CREATEDATE, CREATEUSER, UPDATEDATE, UPDATEUSER)
  VALUES (2, 1, 'Lehrer', 'Lehrkräfte: Daten lesen, ausleihen und zurücknehmen',
          1, 0, 1, 0, 0, 0, NULL, CURRENT_DATE, 0, CURRENT_DATE, 0);
INSERT INTO GROUPS (ID, MANDANT, GROUPNAME, DESCRIPTION, R_READ, R_WRITE, R_RENTAL, R_EDIT, R_ADMIN,
                    R_SUPERADMIN, AD_GROUP, CREATEDATE, CREATEUSER, UPDATEDATE, UPDATEUSER)
  VALUES (3, 1, 'SUPERADMIN', 'Administratoren: alle Rechte einschließlich Benutzerverwaltung',
          1, 1, 1, 1, 1, 1, NULL, CURRENT_DATE, 0, CURRENT_DATE, 0);
INSERT INTO GROUPS (ID, MANDANT, GROUPNAME, DESCRIPTION, R_READ, R_WRITE, R_RENTAL, R_EDIT, R_ADMIN,
                    R_SUPERADMIN, AD_GROUP, CREATEDATE, CREATEUSER, UPDATEDATE, UPDATEUSER)
  VALUES (4, 1, 'Bibliothekar', 'Büchereiteam: Ausleihe, Medien und Leser pflegen, Einstellungen',
          1, 1, 1, 1, 1, 0, NULL, CURRENT_DATE, 0, CURRENT_DATE, 0);

/* ------------------------------------------------------------------ */
/* Media types. COLOR is a Windows colour value ($00BBGGRR).           */
/* ------------------------------------------------------------------ */

INSERT INTO MEDIATYPES (ID, MANDANT, KEYNAME, DESCRIPTION, MAXPERIOD, EXTENDPERIOD, COUNTED, COLOR,
                        LOOKUPSTRINGS, ISDEFAULT, FEE1, FEE2, FEE3, CREATEDATE, CREATEUSER, UPDATEDATE, UPDATEUSER)
  VALUES (1, 1, 'Buch', 'Buch', 28, 14, 1, 12615680,
          'Book;Taschenbuch;Gebunden;Hardcover;Paperback;Softcover;Sachbuch;Roman', 1,
          1.00, 2.50, 5.00, CURRENT_DATE, 0, CURRENT_DATE, 0);
INSERT INTO MEDIATYPES (ID, MANDANT, KEYNAME, DESCRIPTION, MAXPERIOD, EXTENDPERIOD, COUNTED, COLOR,
                        LOOKUPSTRINGS, ISDEFAULT, FEE1, FEE2, FEE3, CREATEDATE, CREATEUSER, UPDATEDATE, UPDATEUSER)
  VALUES (2, 1, 'CD', 'CD / Hörbuch', 14, 7, 1, 4227072,
          'Audio CD;Audio-CD;Hörbuch;Hörspiel;Musik;Audio', 0,
          0.50, 1.50, 3.00, CURRENT_DATE, 0, CURRENT_DATE, 0);
INSERT INTO MEDIATYPES (ID, MANDANT, KEYNAME, DESCRIPTION, MAXPERIOD, EXTENDPERIOD, COUNTED, COLOR,
                        LOOKUPSTRINGS, ISDEFAULT, FEE1, FEE2, FEE3, CREATEDATE, CREATEUSER, UPDATEDATE, UPDATEUSER)
  VALUES (3, 1, 'DVD', 'DVD / Film', 7, 7, 1, 255,
          'Blu-ray;BluRay;Video;Film', 0,
          1.00, 2.00, 4.00, CURRENT_DATE, 0, CURRENT_DATE, 0);
INSERT INTO MEDIATYPES (ID, MANDANT, KEYNAME, DESCRIPTION, MAXPERIOD, EXTENDPERIOD, COUNTED, COLOR,
                        LOOKUPSTRINGS, ISDEFAULT, FEE1, FEE2, FEE3, CREATEDATE, CREATEUSER, UPDATEDATE, UPDATEUSER)
  VALUES (4, 1, 'Zeitschrift', 'Zeitschrift', 14, 7, 1, 65535,
          'Magazin;Heft;Zeitung;Periodikum;Journal', 0,
          0.50, 1.00, 2.00, CURRENT_DATE, 0, CURRENT_DATE, 0);
INSERT INTO MEDIATYPES (ID, MANDANT, KEYNAME, DESCRIPTION, MAXPERIOD, EXTENDPERIOD, COUNTED, COLOR,
                        LOOKUPSTRINGS, ISDEFAULT, FEE1, FEE2, FEE3, CREATEDATE, CREATEUSER, UPDATEDATE, UPDATEUSER)
  VALUES (5, 1, 'Spiel', 'Spiel', 21, 7, 1, 32768,
          'Brettspiel;Gesellschaftsspiel;Puzzle;Game', 0,
          1.00, 2.50, 5.00, CURRENT_DATE, 0, CURRENT_DATE, 0);

/* ------------------------------------------------------------------ */
/* The settings row. School dates: the school year around the day the  */
/* database is made (1 August to 31 July), school books back on 15 July. */
/* ------------------------------------------------------------------ */

INSERT INTO SETTINGS (
    ID, MANDANT, CREATEDATE, CREATEUSER, UPDATEDATE, UPDATEUSER,
    LIBRARYNAME, ZIP, CITY, STREET, POSTCODE, PHONE, EMAIL, LOGO,
    IDCARD_PICTURE, LIBRARYTYPE, COUNTRYCODE, MAXCLASS,
    SCHOOLPERIODSTART, SCHOOLPERIODEND, SCHOOLBOOKRETURNDATE,
    REPLACEMENTFEE, MAXBOOKS, SHOW_NEARMAXCOUNT, HISTORYSTART, READPROMOTION, SHOWTIPS, SKIN,
    ITEMDATASERVICE, INV_AUTO, INV_PREFIX, INV_LENGHT, INV_ADDYEAR, INV_RESETYEAR, INV_YEAR,
    BOOKLABEL_TYPE, REMINDER1, REMINDER2, REMINDER3,
    FT1NAME, FT2NAME, FT3NAME, FT4NAME, FT5NAME,
    FB1NAME, FB2NAME, FB3NAME, FB4NAME, FB5NAME, FB6NAME, FB7NAME, FB8NAME,
    REP_PATH, REP_SIMPLELABEL, REP_MEDIALABEL, REP_MEDIALABEL_MULTI, REP_LEND, REP_RECEIPT,
    REP_INV_LIST, REP_INV_COUNTLIST, REP_READERS, REP_IDCARDS, REP_STATISTICS, REP_REMINDER,
    REP_REPLACEMENT, REP_SCHOOLBOOKS_SINGLE, REP_SCHOOLBOOKS_CLASS,
    SIMPLEPASSWORD, RES_TIME, RES_MAILHANDLING, RES_MAILTEXT,
    BACKUPDIR, BACKUPDIR_SHARE, BACKUPDIR_LOCAL, USECOLLATION,
    PROXYNAME, PROXYPORT, PROXYUSER, PROXYPASSWORD, INVAPPPORT,
    DATABASE_VERSION, PROGRAM_VERSION, BARCODE_AUTO, BARCODE_START, DB_OS)
  VALUES (
    1, 1, CURRENT_DATE, 0, CURRENT_DATE, 0,
    'Schulbücherei', '', '', '', NULL, '', '', NULL,
    '0', '0', 'DE', 10,
    CAST((EXTRACT(YEAR FROM CURRENT_DATE) - IIF(EXTRACT(MONTH FROM CURRENT_DATE) < 8, 1, 0)) || '-08-01' AS DATE),
    CAST((EXTRACT(YEAR FROM CURRENT_DATE) + IIF(EXTRACT(MONTH FROM CURRENT_DATE) < 8, 0, 1)) || '-07-31' AS DATE),
    CAST((EXTRACT(YEAR FROM CURRENT_DATE) + IIF(EXTRACT(MONTH FROM CURRENT_DATE) < 8, 0, 1)) || '-07-15' AS DATE),
    2.50, 5, 0, 30, 1, 1, 1,
    0, 1, '', 5, '0', 0, EXTRACT(YEAR FROM CURRENT_DATE),
    '1', 2, 4, 6,
    'Freitext 1', 'Freitext 2', 'Freitext 3', 'Freitext 4', 'Freitext 5',
    'Frei J/N 1', 'Frei J/N 2', 'Frei J/N 3', 'Frei J/N 4', 'Frei J/N 5', 'Frei J/N 6', 'Frei J/N 7',
    'Frei J/N 8',
    '', 'SimpleLabel.fr3', 'MediaLabel.fr3', 'MediaLabel_Multi.fr3', 'Lend.fr3', 'Receipt.fr3',
    'Inv_List.fr3', 'Inv_Count.fr3', 'Readers.fr3', 'IDCards.fr3', 'Stats.fr3', 'Reminder.fr3',
    'Replacement.fr3', 'SB_Reader.fr3', 'SB_Class.fr3',
    NULL, 7, 0,
    -- salutation, title, date held until, library name
    '%s,' || ASCII_CHAR(13) || ASCII_CHAR(10) || ASCII_CHAR(13) || ASCII_CHAR(10) ||
    'das von Ihnen reservierte Medium %s ist nun verfügbar und kann bis zum %s abgeholt werden.' ||
    ASCII_CHAR(13) || ASCII_CHAR(10) || ASCII_CHAR(13) || ASCII_CHAR(10) ||
    'Mit freundlichen Grüßen' || ASCII_CHAR(13) || ASCII_CHAR(10) || '%s',
    '', '', '', '',
    '', 0, '', '', 20010,
    1.005, NULL, 1, 0, 'LINUX');

/* ------------------------------------------------------------------ */
/* Field catalogue of the CSV import. Type letters: S text, N number,   */
/* D date, M memo, P price, K media type. The duplicate checks look for */
/* the German names Barcode, Lesernummer, PLZ, Ort, Strasse,            */
/* Inventarnummer, ISBN, Buch-Nummer and Leser-Nummer; German names are */
/* unique within one import kind.                                       */
/* ------------------------------------------------------------------ */

INSERT INTO FIELDNAMES VALUES ('READERS', 'BARCODE', 'S', 1, 'Barcode', 'Barcode');
INSERT INTO FIELDNAMES VALUES ('READERS', 'LASTNAME', 'S', 2, 'Nachname', 'Last name');
INSERT INTO FIELDNAMES VALUES ('READERS', 'FIRSTNAME', 'S', 3, 'Vorname', 'First name');
INSERT INTO FIELDNAMES VALUES ('READERS', 'SALUTATION', 'S', 4, 'Anrede', 'Salutation');
INSERT INTO FIELDNAMES VALUES ('READERS', 'SEX', 'S', 5, 'Geschlecht', 'Sex');
INSERT INTO FIELDNAMES VALUES ('READERS', 'BIRTHDATE', 'D', 6, 'Geburtsdatum', 'Birth date');
INSERT INTO FIELDNAMES VALUES ('READERS', 'CLASS_PREFIX', 'S', 7, 'Klasse-Prefix', 'Class prefix');
INSERT INTO FIELDNAMES VALUES ('READERS', 'CLASS', 'N', 8, 'Klasse', 'Class');
INSERT INTO FIELDNAMES VALUES ('READERS', 'CLASS_SUFFIX', 'S', 9, 'Klasse-Suffix', 'Class suffix');
INSERT INTO FIELDNAMES VALUES ('READERS', 'STUDENT_NUMBER', 'S', 10, 'Lesernummer', 'Student_Number');
INSERT INTO FIELDNAMES VALUES ('READERS', 'ZIP', 'S', 11, 'PLZ', 'ZIP');
INSERT INTO FIELDNAMES VALUES ('READERS', 'CITY', 'S', 12, 'Ort', 'City');
INSERT INTO FIELDNAMES VALUES ('READERS', 'STREET', 'S', 13, 'Strasse', 'Street');
INSERT INTO FIELDNAMES VALUES ('READERS', 'POSTCODE', 'S', 14, 'Postcode', 'Postcode');
INSERT INTO FIELDNAMES VALUES ('READERS', 'PHONE', 'S', 15, 'Telefon', 'Phone');
INSERT INTO FIELDNAMES VALUES ('READERS', 'MOBILEPHONE', 'S', 16, 'Mobiltelefon', 'Mobile phone');
INSERT INTO FIELDNAMES VALUES ('READERS', 'EMAIL', 'S', 17, 'EMail', 'E-mail');
INSERT INTO FIELDNAMES VALUES ('READERS', 'INFO', 'M', 18, 'Bemerkungen', 'Notes');
INSERT INTO FIELDNAMES VALUES ('READERS', 'B_MAXTITLES', 'N', 19, 'individuelle Anzahl Medien (1/0)', 'Own maximum (1/0)');
INSERT INTO FIELDNAMES VALUES ('READERS', 'MAXTITLES', 'N', 20, 'max. Anzahl Medien', 'Maximum media');
INSERT INTO FIELDNAMES VALUES ('READERS', 'ANNUAL_FEE', 'P', 21, 'Jahresgebühr', 'Annual fee');
INSERT INTO FIELDNAMES VALUES ('READERS', 'LAST_PAYMENT', 'D', 22, 'letzte Zahlung', 'Last payment');
INSERT INTO FIELDNAMES VALUES ('READERS', 'ACTIVE', 'N', 23, 'aktiv (1/0)', 'Active (1/0)');

INSERT INTO FIELDNAMES VALUES ('BOOKS', 'BARCODE', 'S', 1, 'Barcode', 'Barcode');
INSERT INTO FIELDNAMES VALUES ('BOOKS', 'TITLE', 'S', 2, 'Titel', 'Title');
INSERT INTO FIELDNAMES VALUES ('BOOKS', 'SUBTITLE', 'S', 3, 'Untertitel', 'Subtitle');
INSERT INTO FIELDNAMES VALUES ('BOOKS', 'SUBTITLE2', 'S', 4, 'Untertitel 2', 'Subtitle 2');
INSERT INTO FIELDNAMES VALUES ('AUTHORS', 'LASTNAME', 'S', 5, 'Autor Nachname', 'Author last name');
INSERT INTO FIELDNAMES VALUES ('AUTHORS', 'FIRSTNAME', 'S', 6, 'Autor Vorname', 'Author first name');
INSERT INTO FIELDNAMES VALUES ('PUBLISHERS', 'NAME', 'S', 7, 'Verlag', 'Publisher');
INSERT INTO FIELDNAMES VALUES ('PUBLISHERS', 'CITY', 'S', 8, 'Verlagsort', 'Publisher city');
INSERT INTO FIELDNAMES VALUES ('BOOKS', 'ISBN', 'S', 9, 'ISBN', 'ISBN');
INSERT INTO FIELDNAMES VALUES ('BOOKS', 'ISBN_SHORT', 'S', 10, 'ISBN ohne Trennzeichen', 'ISBN without separators');
INSERT INTO FIELDNAMES VALUES ('BOOKS', 'INVENTORYNO', 'S', 11, 'Inventarnummer', 'InventoryNo');
INSERT INTO FIELDNAMES VALUES ('BOOKS', 'EDITION', 'S', 12, 'Auflage', 'Edition');
INSERT INTO FIELDNAMES VALUES ('BOOKS', 'PUBLISHINGDATE', 'D', 13, 'Erscheinungsdatum', 'Publishing date');
INSERT INTO FIELDNAMES VALUES ('BOOKS', 'MEDIATYPE', 'K', 14, 'Medientyp', 'Media type');
INSERT INTO FIELDNAMES VALUES ('BOOKS', 'KEYWORDS', 'S', 15, 'Stichworte', 'Keywords');
INSERT INTO FIELDNAMES VALUES ('BOOKS', 'SUBJECT', 'S', 16, 'Schulfach', 'Subject');
INSERT INTO FIELDNAMES VALUES ('BOOKS', 'READERSAGE', 'S', 17, 'Lesealter', 'Reading age');
INSERT INTO FIELDNAMES VALUES ('BOOKS', 'RLABEL', 'S', 18, 'Rückenlabel', 'Spine label');
INSERT INTO FIELDNAMES VALUES ('BOOKS', 'PRICE', 'P', 19, 'Preis', 'Price');
INSERT INTO FIELDNAMES VALUES ('BOOKS', 'REVIEW', 'M', 20, 'Beschreibung', 'Description');
INSERT INTO FIELDNAMES VALUES ('BOOKS', 'HYPERLINK', 'S', 21, 'Link', 'Link');
INSERT INTO FIELDNAMES VALUES ('BOOKS', 'ISSCHOOLBOOK', 'N', 22, 'Lehrmittel (1/0)', 'Teaching material (1/0)');
INSERT INTO FIELDNAMES VALUES ('BOOKS', 'SB_USECLASS', 'N', 23, 'Klasse verwenden (1/0)', 'Use grade range (1/0)');
INSERT INTO FIELDNAMES VALUES ('BOOKS', 'SB_CLASS_FROM', 'N', 24, 'Klasse von', 'Grade from');
INSERT INTO FIELDNAMES VALUES ('BOOKS', 'SB_CLASS_TO', 'N', 25, 'Klasse bis', 'Grade to');
INSERT INTO FIELDNAMES VALUES ('BOOKS', 'FREETEXT1', 'S', 26, 'Freitext 1', 'Free text 1');
INSERT INTO FIELDNAMES VALUES ('BOOKS', 'FREETEXT2', 'S', 27, 'Freitext 2', 'Free text 2');
INSERT INTO FIELDNAMES VALUES ('BOOKS', 'FREETEXT3', 'S', 28, 'Freitext 3', 'Free text 3');
INSERT INTO FIELDNAMES VALUES ('BOOKS', 'FREETEXT4', 'S', 29, 'Freitext 4', 'Free text 4');
INSERT INTO FIELDNAMES VALUES ('BOOKS', 'FREETEXT5', 'S', 30, 'Freitext 5', 'Free text 5');
INSERT INTO FIELDNAMES VALUES ('BOOKS', 'FREEBOOLEAN1', 'N', 31, 'Frei J/N 1', 'Free flag 1');
INSERT INTO FIELDNAMES VALUES ('BOOKS', 'FREEBOOLEAN2', 'N', 32, 'Frei J/N 2', 'Free flag 2');
INSERT INTO FIELDNAMES VALUES ('BOOKS', 'FREEBOOLEAN3', 'N', 33, 'Frei J/N 3', 'Free flag 3');
INSERT INTO FIELDNAMES VALUES ('BOOKS', 'FREEBOOLEAN4', 'N', 34, 'Frei J/N 4', 'Free flag 4');
INSERT INTO FIELDNAMES VALUES ('BOOKS', 'FREEBOOLEAN5', 'N', 35, 'Frei J/N 5', 'Free flag 5');
INSERT INTO FIELDNAMES VALUES ('BOOKS', 'FREEBOOLEAN6', 'N', 36, 'Frei J/N 6', 'Free flag 6');
INSERT INTO FIELDNAMES VALUES ('BOOKS', 'FREEBOOLEAN7', 'N', 37, 'Frei J/N 7', 'Free flag 7');
INSERT INTO FIELDNAMES VALUES ('BOOKS', 'FREEBOOLEAN8', 'N', 38, 'Frei J/N 8', 'Free flag 8');
INSERT INTO FIELDNAMES VALUES ('BOOKS', 'DELISTED', 'D', 39, 'ausgelistet am', 'Delisted on');
INSERT INTO FIELDNAMES VALUES ('BOOKS', 'CREATEDATE', 'D', 40, 'Aufnahmedatum', 'Date added');

INSERT INTO FIELDNAMES VALUES ('PROTOCOL', 'BOOKID', 'N', 1, 'Buch-Nummer', 'Book-No');
INSERT INTO FIELDNAMES VALUES ('PROTOCOL', 'READERID', 'N', 2, 'Leser-Nummer', 'Reader-No');
INSERT INTO FIELDNAMES VALUES ('PROTOCOL', 'DATE_OUT', 'D', 3, 'Ausleihdatum', 'Date out');
INSERT INTO FIELDNAMES VALUES ('PROTOCOL', 'DATE_BACK_EXPECTED', 'D', 4, 'Rückgabe bis', 'Due date');
INSERT INTO FIELDNAMES VALUES ('PROTOCOL', 'DATE_BACK', 'D', 5, 'Rückgabedatum', 'Date returned');
INSERT INTO FIELDNAMES VALUES ('PROTOCOL', 'STATUS', 'N', 6, 'Status (1 Ausleihe, 2 Rückgabe)', 'Status (1 out, 2 back)');

COMMIT;

/* The tips come from Update_or_insert_tips.sql, which the build runs before
   this file and the program runs on existing databases. */

/* Sequences past the ids seeded above. */
EXECUTE PROCEDURE P_SYNC_GENERATORS;

COMMIT;
