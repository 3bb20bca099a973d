/*
 * Tamlo SQL: the tips of the tips window. Run by the program after the
 * update scripts; replaces the tips by id, so it can run any number of
 * times. The build runs it for the empty database too.
 */

UPDATE OR INSERT INTO TIPS (ID, TEXT, DISPLAYED) VALUES (1,
  '<h3>Ausleihe mit dem Scanner</h3><p>Scannen Sie zuerst den Leserausweis und danach nacheinander alle Medien. Jedes gescannte Medium wird sofort gebucht &ndash; Sie m&uuml;ssen nichts best&auml;tigen.</p>',
  1) MATCHING (ID);
UPDATE OR INSERT INTO TIPS (ID, TEXT, DISPLAYED) VALUES (2,
  '<h3>Leserausweis im R&uuml;ckgabe-Modus</h3><p>Wird im R&uuml;ckgabe-Modus ein Leserausweis gescannt, wechselt das Fenster von selbst zur Ausleihe f&uuml;r diesen Leser.</p>',
  1) MATCHING (ID);
UPDATE OR INSERT INTO TIPS (ID, TEXT, DISPLAYED) VALUES (3,
  '<h3>Suchen ohne Barcode</h3><p>Im Medienfeld der Ausleihe k&ouml;nnen Sie statt des Barcodes auch die Inventarnummer, die ISBN oder einen Teil des Titels eingeben. Bei mehreren Treffern w&auml;hlen Sie das Medium aus einer Liste.</p>',
  1) MATCHING (ID);
UPDATE OR INSERT INTO TIPS (ID, TEXT, DISPLAYED) VALUES (4,
  '<h3>Leihfrist verl&auml;ngern</h3><p>Klicken Sie in der Ausleihliste mit der rechten Maustaste auf eine Ausleihe und w&auml;hlen Sie <b>Verl&auml;ngern</b>. Mit <b>individuelles Datum</b> legen Sie einen beliebigen R&uuml;ckgabetermin fest.</p>',
  1) MATCHING (ID);
UPDATE OR INSERT INTO TIPS (ID, TEXT, DISPLAYED) VALUES (5,
  '<h3>Farben in der Ausleihliste</h3><p>Rot: &uuml;berf&auml;llig und noch nicht zur&uuml;ck. Gelb: versp&auml;tet zur&uuml;ckgegeben. Gr&uuml;n: rechtzeitig zur&uuml;ckgegeben.</p>',
  1) MATCHING (ID);
UPDATE OR INSERT INTO TIPS (ID, TEXT, DISPLAYED) VALUES (6,
  '<h3>Leihfristen und Mahngeb&uuml;hren</h3><p>Die Leihfrist, die Verl&auml;ngerung und die Geb&uuml;hren der drei Mahnstufen stellen Sie je Medientyp unter <b>Datei &rarr; Einstellungen &rarr; Medienerfassung</b> ein. Ab welcher Woche eine Mahnstufe gilt, legen Sie dort ebenfalls fest.</p>',
  1) MATCHING (ID);
UPDATE OR INSERT INTO TIPS (ID, TEXT, DISPLAYED) VALUES (7,
  '<h3>Schulb&uuml;cher f&uuml;r mehrere Jahre</h3><p>Markieren Sie ein Buch als <b>Lehrmittel</b> und geben Sie die Klassenstufen an, f&uuml;r die es gedacht ist. Es wird dann bis zum Schulbuch-R&uuml;ckgabetermin des Schuljahres verliehen, in dem der Sch&uuml;ler die letzte dieser Klassenstufen beendet.</p>',
  1) MATCHING (ID);
UPDATE OR INSERT INTO TIPS (ID, TEXT, DISPLAYED) VALUES (8,
  '<h3>Klassens&auml;tze</h3><p>Erfassen Sie ein Schulbuch einmal vollst&auml;ndig und erstellen Sie dann im Medienfenster mit <b>Klassensatz erstellen</b> beliebig viele Exemplare mit fortlaufenden Barcodes.</p>',
  1) MATCHING (ID);
UPDATE OR INSERT INTO TIPS (ID, TEXT, DISPLAYED) VALUES (9,
  '<h3>Buchdaten aus dem Internet</h3><p>Geben Sie beim Erfassen nur die ISBN ein und starten Sie den <b>Internet-Datenabruf</b>: Titel, Autor, Verlag und Titelbild werden &uuml;bernommen.</p>',
  1) MATCHING (ID);
UPDATE OR INSERT INTO TIPS (ID, TEXT, DISPLAYED) VALUES (10,
  '<h3>Schuljahreswechsel</h3><p>Setzen Sie vor dem Schuljahreswechsel Sch&uuml;ler, die nicht versetzt werden, um eine Klasse zur&uuml;ck. Der Wechsel versetzt alle anderen Sch&uuml;ler und nimmt die Abg&auml;nger aus der Liste der aktiven Leser.</p>',
  1) MATCHING (ID);
UPDATE OR INSERT INTO TIPS (ID, TEXT, DISPLAYED) VALUES (11,
  '<h3>T&auml;gliche Datensicherung</h3><p>Beim Beenden legt das Programm eine Sicherung f&uuml;r jeden Wochentag an. Kopieren Sie trotzdem regelm&auml;&szlig;ig eine Sicherung auf ein anderes Laufwerk, z.B. einen USB-Stick.</p>',
  1) MATCHING (ID);
UPDATE OR INSERT INTO TIPS (ID, TEXT, DISPLAYED) VALUES (12,
  '<h3>Inventur mit dem Smartphone</h3><p>Mit der Inventur-App scannen Sie die Medien direkt am Regal. Die Verbindungsdaten zeigt das Inventurfenster als QR-Code an.</p>',
  1) MATCHING (ID);
UPDATE OR INSERT INTO TIPS (ID, TEXT, DISPLAYED) VALUES (13,
  '<h3>Protokoll und Medien abgleichen</h3><p>Stimmt die Anzeige eines Mediums nicht mit der Ausleihliste &uuml;berein, f&uuml;hren Sie <b>Extras &rarr; Protokoll / Buch Abgleich</b> aus. Die Korrekturen werden in einer Protokolldatei aufgelistet.</p>',
  1) MATCHING (ID);

COMMIT;
