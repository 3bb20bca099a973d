/*
 * Supplies fixed German vocabulary: nouns with their case forms and gender, adjective stems, place
 * phrases, title fragments and patterns, first and last names, streets, towns and publisher words.
 * It also provides asciiFold, which reduces text to lowercase ASCII letters, digits and hyphens.
 * Each accessor builds its list in a function-local static on the first call and afterwards
 * returns a reference to that object. Since C++11 that initialisation runs once, even across
 * threads, and the reference stays valid until the program exits. The helpers list() and noun()
 * convert UTF-8 literals, so entries may hold umlauts and other non-ASCII letters. Because each
 * list's order is fixed, a given index always returns the same entry.
 */
#include "bench/words.h"

namespace Words {

namespace {
// Reserving the final size up front lets the list grow with no reallocations. Every literal is
// read as UTF-8, so a source file saved in another encoding would corrupt the umlauts.
QStringList list(std::initializer_list<const char*> items)
{
    QStringList out;
    out.reserve(int(items.size()));
    for (const char* s : items)
        out << QString::fromUtf8(s);
    return out;
}

// The arguments fill Noun in its member order: nominative, genitive, dative, plural and then the
// gender letter. Swapping two of them silently swaps those case forms.
Noun noun(const char* nom, const char* gen, const char* dat, const char* plural, char gender)
{
    return {QString::fromUtf8(nom), QString::fromUtf8(gen), QString::fromUtf8(dat), QString::fromUtf8(plural),
            gender};
}
} // namespace

// Each entry gives the singular in nominative, genitive and dative, then the plural and 'm', 'f'
// or 'n'. The feminine entries repeat the nominative as genitive and dative, as in Krone. Most
// masculine and neuter entries add -s or -es in the genitive and keep the dative unchanged, as in
// Wald and Waldes. Bär, Löwe, Riese and Pirat instead take -en in both the genitive and the
// dative.
const QVector<Noun>& nouns()
{
    static const QVector<Noun> n = {
        noun("Schlüssel", "Schlüssels", "Schlüssel", "Schlüssel", 'm'),
        noun("Krone", "Krone", "Krone", "Kronen", 'f'),
        noun("Brücke", "Brücke", "Brücke", "Brücken", 'f'),
        noun("Wald", "Waldes", "Wald", "Wälder", 'm'),
        noun("Leuchtturm", "Leuchtturms", "Leuchtturm", "Leuchttürme", 'm'),
        noun("Spiegel", "Spiegels", "Spiegel", "Spiegel", 'm'),
        noun("Insel", "Insel", "Insel", "Inseln", 'f'),
        noun("Höhle", "Höhle", "Höhle", "Höhlen", 'f'),
        noun("Mühle", "Mühle", "Mühle", "Mühlen", 'f'),
        noun("Schatz", "Schatzes", "Schatz", "Schätze", 'm'),
        noun("Karte", "Karte", "Karte", "Karten", 'f'),
        noun("Stadt", "Stadt", "Stadt", "Städte", 'f'),
        noun("Fluss", "Flusses", "Fluss", "Flüsse", 'm'),
        noun("Zauberer", "Zauberers", "Zauberer", "Zauberer", 'm'),
        noun("Prinzessin", "Prinzessin", "Prinzessin", "Prinzessinnen", 'f'),
        noun("König", "Königs", "König", "Könige", 'm'),
        noun("Bär", "Bären", "Bären", "Bären", 'm'),
        noun("Fuchs", "Fuchses", "Fuchs", "Füchse", 'm'),
        noun("Eule", "Eule", "Eule", "Eulen", 'f'),
        noun("Wolf", "Wolfes", "Wolf", "Wölfe", 'm'),
        noun("Pferd", "Pferdes", "Pferd", "Pferde", 'n'),
        noun("Schwert", "Schwertes", "Schwert", "Schwerter", 'n'),
        noun("Buch", "Buches", "Buch", "Bücher", 'n'),
        noun("Tor", "Tores", "Tor", "Tore", 'n'),
        noun("Schloss", "Schlosses", "Schloss", "Schlösser", 'n'),
        noun("Mädchen", "Mädchens", "Mädchen", "Mädchen", 'n'),
        noun("Kompass", "Kompasses", "Kompass", "Kompasse", 'm'),
        noun("Ring", "Ringes", "Ring", "Ringe", 'm'),
        noun("Feder", "Feder", "Feder", "Federn", 'f'),
        noun("Rätsel", "Rätsels", "Rätsel", "Rätsel", 'n'),
        noun("Nebel", "Nebels", "Nebel", "Nebel", 'm'),
        noun("Kätzchen", "Kätzchens", "Kätzchen", "Kätzchen", 'n'),
        noun("Löwe", "Löwen", "Löwen", "Löwen", 'm'),
        noun("Kristall", "Kristalls", "Kristall", "Kristalle", 'm'),
        noun("Uhr", "Uhr", "Uhr", "Uhren", 'f'),
        noun("Glocke", "Glocke", "Glocke", "Glocken", 'f'),
        noun("Tür", "Tür", "Tür", "Türen", 'f'),
        noun("Möwe", "Möwe", "Möwe", "Möwen", 'f'),
        noun("Flöte", "Flöte", "Flöte", "Flöten", 'f'),
        noun("Münze", "Münze", "Münze", "Münzen", 'f'),
        noun("Pfad", "Pfades", "Pfad", "Pfade", 'm'),
        noun("Tänzerin", "Tänzerin", "Tänzerin", "Tänzerinnen", 'f'),
        noun("Gärtner", "Gärtners", "Gärtner", "Gärtner", 'm'),
        noun("Ritter", "Ritters", "Ritter", "Ritter", 'm'),
        noun("Hexe", "Hexe", "Hexe", "Hexen", 'f'),
        noun("Zwerg", "Zwerges", "Zwerg", "Zwerge", 'm'),
        noun("Riese", "Riesen", "Riesen", "Riesen", 'm'),
        noun("Einhorn", "Einhorns", "Einhorn", "Einhörner", 'n'),
        noun("Räuber", "Räubers", "Räuber", "Räuber", 'm'),
        noun("Pirat", "Piraten", "Piraten", "Piraten", 'm'),
        noun("Kapitän", "Kapitäns", "Kapitän", "Kapitäne", 'm'),
        noun("Detektiv", "Detektivs", "Detektiv", "Detektive", 'm'),
        noun("Schwester", "Schwester", "Schwester", "Schwestern", 'f'),
        noun("Bruder", "Bruders", "Bruder", "Brüder", 'm'),
        noun("Großmutter", "Großmutter", "Großmutter", "Großmütter", 'f'),
        noun("Freundin", "Freundin", "Freundin", "Freundinnen", 'f'),
        noun("Stern", "Sternes", "Stern", "Sterne", 'm'),
        noun("Mond", "Mondes", "Mond", "Monde", 'm'),
        noun("Garten", "Gartens", "Garten", "Gärten", 'm'),
        noun("Turm", "Turmes", "Turm", "Türme", 'm'),
        noun("Kiste", "Kiste", "Kiste", "Kisten", 'f'),
        noun("Laterne", "Laterne", "Laterne", "Laternen", 'f'),
        noun("Geige", "Geige", "Geige", "Geigen", 'f'),
        noun("Fähre", "Fähre", "Fähre", "Fähren", 'f'),
        noun("Zug", "Zuges", "Zug", "Züge", 'm'),
        noun("Boot", "Bootes", "Boot", "Boote", 'n'),
        noun("Haus", "Hauses", "Haus", "Häuser", 'n'),
        noun("Dorf", "Dorfes", "Dorf", "Dörfer", 'n'),
        noun("Amulett", "Amuletts", "Amulett", "Amulette", 'n'),
        noun("Tagebuch", "Tagebuchs", "Tagebuch", "Tagebücher", 'n'),
        noun("Medaillon", "Medaillons", "Medaillon", "Medaillons", 'n'),
        noun("Labyrinth", "Labyrinths", "Labyrinth", "Labyrinthe", 'n'),
        noun("Gespenst", "Gespenstes", "Gespenst", "Gespenster", 'n'),
        noun("Fohlen", "Fohlens", "Fohlen", "Fohlen", 'n'),
    };
    return n;
}

// The entries are stems without endings, and some, such as "dunkl", "müd", "letzt" and "erst", are
// not full words. An inflection ending must be added before one can stand in a title. Participles
// such as "verschwunden" and "flüsternd" are stored in the same bare form.
const QStringList& adjectiveStems()
{
    static const QStringList s = list({
        "geheimnisvoll", "verschwunden", "vergessen", "gläsern",    "flüsternd",  "verzaubert", "golden",
        "silbern",       "dunkl",        "alt",       "klein",      "groß",       "mutig",      "verloren",
        "unsichtbar",    "wild",         "frech",     "schlau",     "müd",        "fröhlich",   "stürmisch",
        "nächtlich",     "eisig",        "grün",      "blau",       "rot",        "schwarz",    "weiß",
        "wunderbar",     "unheimlich",   "tapfer",    "gefährlich", "ängstlich",  "sprechend",  "fliegend",
        "letzt",         "erst",         "schlafend", "lachend",    "zerbrochen", "verboten",   "versteckt",
        "uralt",         "seltsam",      "glücklich", "traurig",    "hungrig",    "neugierig",  "bunt",
        "kühn",
    });
    return s;
}

// Each phrase already has its preposition and any article, in the case that preposition needs, so
// it is used as written with no inflection. Some phrases, such as "bei Nacht" and "im Schnee",
// name a time or condition instead of a place.
const QStringList& places()
{
    static const QStringList s = list({
        "im Zauberwald",
        "am Mühlenteich",
        "auf der Burg Falkenstein",
        "im Schloss Rabenfels",
        "unter dem Eis",
        "hinter den Bergen",
        "über den Wolken",
        "am Ende der Welt",
        "im Nebeltal",
        "auf dem Ponyhof",
        "in der Schule",
        "im Museum",
        "auf der Nordseeinsel",
        "im Zirkus",
        "am Leuchtturm",
        "im Moor",
        "in der Wüste",
        "am Nordpol",
        "im Dschungel",
        "in den Alpen",
        "auf dem Mond",
        "im Weltall",
        "im Kaufhaus",
        "in der Bibliothek",
        "auf dem Jahrmarkt",
        "im Zeltlager",
        "am Strand",
        "im Tal der Wölfe",
        "auf hoher See",
        "in der Geisterbahn",
        "im Eulenturm",
        "am Silbersee",
        "im Märchenland",
        "in der alten Mühle",
        "auf dem Bauernhof",
        "im Fußballstadion",
        "in Venedig",
        "in Paris",
        "in der Hauptstadt",
        "im Schnee",
        "bei Nacht",
        "unter Wasser",
        "im Baumhaus",
        "im Keller",
    });
    return s;
}

// The verb comes last and in the past tense, the word order of a German subordinate clause. No
// phrase includes a subject.
const QStringList& storyPhrases()
{
    static const QStringList s = list({
        "das Fliegen lernte",
        "die Welt rettete",
        "den Winter überlistete",
        "zum Mond flog",
        "den Schatz fand",
        "das Zaubern verlernte",
        "König wurde",
        "die Zeit anhielt",
        "unsichtbar wurde",
        "die Ferien rettete",
        "den Zirkus übernahm",
        "das Meer entdeckte",
        "die Sterne zählte",
        "Glück hatte",
        "Detektiv wurde",
        "die Schule auf den Kopf stellte",
        "das Rätsel löste",
        "nach Hause fand",
    });
    return s;
}

// These head words stand alone with no article, apart from "Ein Sommer". None ends in punctuation,
// so any separator before a following phrase must come from elsewhere.
const QStringList& placeHeads()
{
    static const QStringList s = list({
        "Abenteuer",
        "Gefahr",
        "Ferien",
        "Spuk",
        "Ein Sommer",
        "Nacht",
        "Alarm",
        "Verschwunden",
        "Gefangen",
        "Allein",
        "Geheimnisse",
        "Streit",
        "Chaos",
        "Rettung",
        "Flucht",
    });
    return s;
}

// Each head starts with a capital and ends in a noun that a following genitive phrase can attach
// to. "Im Reich" already contains its preposition and article.
const QStringList& genitiveHeads()
{
    static const QStringList s = list({
        "Das Geheimnis",
        "Der Fluch",
        "Die Rückkehr",
        "Das Rätsel",
        "Im Reich",
        "Die Legende",
        "Der Schatz",
        "Die Spur",
        "Das Lied",
        "Die Reise",
        "Der Schatten",
        "Die Stimme",
        "Das Erbe",
        "Die Jagd",
        "Der Fall",
        "Die Nacht",
        "Der Traum",
        "Das Versprechen",
    });
    return s;
}

// Five entries (Eule, Bär, Einhorn, Gespenst and Fuchs) also appear in nouns() with the same
// forms, so the two lists overlap. Hase and Elefant follow the weak pattern, with -en in the
// genitive and the dative.
const QVector<Noun>& animals()
{
    static const QVector<Noun> a = {
        noun("Eule", "Eule", "Eule", "Eulen", 'f'),
        noun("Bär", "Bären", "Bären", "Bären", 'm'),
        noun("Hase", "Hasen", "Hasen", "Hasen", 'm'),
        noun("Igel", "Igels", "Igel", "Igel", 'm'),
        noun("Maus", "Maus", "Maus", "Mäuse", 'f'),
        noun("Schaf", "Schafes", "Schaf", "Schafe", 'n'),
        noun("Einhorn", "Einhorns", "Einhorn", "Einhörner", 'n'),
        noun("Raupe", "Raupe", "Raupe", "Raupen", 'f'),
        noun("Pinguin", "Pinguins", "Pinguin", "Pinguine", 'm'),
        noun("Elefant", "Elefanten", "Elefanten", "Elefanten", 'm'),
        noun("Gespenst", "Gespenstes", "Gespenst", "Gespenster", 'n'),
        noun("Ente", "Ente", "Ente", "Enten", 'f'),
        noun("Schildkröte", "Schildkröte", "Schildkröte", "Schildkröten", 'f'),
        noun("Känguru", "Kängurus", "Känguru", "Kängurus", 'n'),
        noun("Fuchs", "Fuchses", "Fuchs", "Füchse", 'm'),
        noun("Wal", "Wales", "Wal", "Wale", 'm'),
    };
    return a;
}

// The phrases are in the present tense, third person singular, and have no subject. Some start
// with "und", so a preceding noun completes them.
const QStringList& pictureBookPhrases()
{
    static const QStringList s = list({
        "sucht einen Freund",
        "kann nicht schlafen",
        "hat Geburtstag",
        "lernt schwimmen",
        "geht zur Schule",
        "und der Mond",
        "will nicht baden",
        "fährt ans Meer",
        "hat Angst im Dunkeln",
        "feiert Weihnachten",
        "ist wieder da",
        "und die Farben",
        "zählt bis zehn",
        "und das große Gewitter",
    });
    return s;
}

// The topics mix singular, plural and article-led noun phrases. The entries have no article rule
// in common, so each is used as written.
const QStringList& topics()
{
    static const QStringList s = list({
        "Dinosaurier",
        "Vulkane",
        "Das Weltall",
        "Der menschliche Körper",
        "Ritterburgen",
        "Die Römer",
        "Das alte Ägypten",
        "Wale und Delfine",
        "Bienen",
        "Wetter und Klima",
        "Erneuerbare Energien",
        "Die Steinzeit",
        "Pyramiden",
        "Der Regenwald",
        "Haie",
        "Fußball",
        "Programmieren",
        "Erste Hilfe",
        "Gesunde Ernährung",
        "Das Mittelalter",
        "Die Polarwelt",
        "Vögel unserer Heimat",
        "Insekten",
        "Pilze",
        "Experimente mit Wasser",
        "Europa",
        "Die Erde",
        "Elektrizität",
        "Roboter",
        "Das Meer",
        "Berufe",
        "Zahlen und Formen",
        "Pferde und Ponys",
        "Bäume und Wälder",
        "Der Bauernhof",
        "Feuerwehr",
        "Die Wikinger",
        "Das Wattenmeer",
        "Planeten",
        "Kunst und Künstler",
        "Musikinstrumente",
        "Züge",
        "Flugzeuge",
        "Das Internet",
        "Schmetterlinge",
        "Höhlen und Bergwerke",
        "Burgen und Schlösser",
        "Die Olympischen Spiele",
        "Erfindungen",
        "Wüsten",
        "Katzen",
        "Hunde",
        "Klimawandel",
        "Mülltrennung",
        "Gesteine und Mineralien",
        "Das Gehirn",
        "Sprachen der Welt",
        "Das Jahr im Garten",
    });
    return s;
}

// Each pattern holds exactly one %1, which QString::arg fills. The first pattern is %1 alone, so a
// topic can also appear unchanged. One pattern contains an en dash, which is non-ASCII.
const QStringList& nonFictionPatterns()
{
    static const QStringList s = list({
        "%1",
        "Wissen kompakt: %1",
        "%1 für Kinder",
        "Mein großes Buch: %1",
        "Frag mal: %1",
        "Entdecke die Welt: %1",
        "Alles über %1",
        "%1 – verständlich erklärt",
        "Forscherwissen: %1",
    });
    return s;
}

// Unlike the fragment lists, these are complete titles. Some contain commas and personal names.
const QStringList& youthTitles()
{
    static const QStringList s = list({
        "Zwischen Himmel und Meer",
        "Als Lukas verschwand",
        "Sommer in Lissabon",
        "Das Jahr, in dem alles anders war",
        "Niemand hört mir zu",
        "Nur ein einziger Tag",
        "Wir sehen uns im Herbst",
        "Funkstille",
        "Herzklopfen",
        "Tausend Kilometer bis zum Meer",
        "Das Schweigen der Möwen",
        "Über die Grenze",
        "Nachtblau",
        "Die Liste der verlorenen Dinge",
        "Vier Wochen ohne Handy",
        "Rückenwind",
        "Glasklar",
        "Kopfüber",
        "Die Insel der Schweigenden",
        "Wolkenkratzerherz",
        "Windstärke zehn",
        "Ein Koffer voller Fragen",
        "Hinter der gläsernen Wand",
        "Morgen ist auch noch ein Tag",
        "Mitternachtsfalter",
        "Weiße Wölfe",
        "Die Stadt unter der Stadt",
        "Gegen den Strom",
        "Sturmzeit",
        "Auf Wiedersehen, Kindheit",
        "Brief an meinen Bruder",
        "Der Sommer der Glühwürmchen",
        "Flaschenpost",
        "Fremde Freunde",
    });
    return s;
}

const QStringList& horseNames()
{
    static const QStringList s = list({
        "Sternchen",
        "Blitz",
        "Luna",
        "Fritzi",
        "Schneeflocke",
        "Donner",
        "Merlin",
        "Goldy",
        "Wirbelwind",
        "Samira",
        "Kasimir",
        "Nelly",
    });
    return s;
}

const QStringList& seriesNames()
{
    static const QStringList s = list({
        "Die Feriendetektive",
        "Ponyhof Sonnenschein",
        "Das Baumhaus-Team",
        "Die Nachtwächter von Eulenburg",
        "Kommissar Möwe",
        "Die Sternenreiter",
        "Ritter Rüdiger",
        "Die Glücksbringer",
        "Fußball-Freunde",
        "Die Zeitreisenden",
        "Die Schatzjäger von Kürbisfeld",
        "Luna Silberfell",
        "Die Waldläufer",
        "Hexe Hilde",
        "Piratenschiff Möwenschrei",
        "Die Klassenfahrt-Bande",
        "Agentin Fräulein Schmidt",
        "Die Wunderküche",
        "Abenteuer im Museum",
        "Die Spürnasen",
        "Bücherwurm Bruno",
        "Die Inselkinder",
        "Zauberschule Eichenhain",
        "Tierarztpraxis Löwenzahn",
        "Die Weltraumkadetten",
        "Das Geisterhaus",
        "Kommando Kakerlake",
        "Die Flusspiraten",
        "Emil und Ömer",
        "Die Sturmmöwen",
    });
    return s;
}

// Seven complete titles, kept in the order given. Any index from 0 to 6 is valid.
const QStringList& harryPotterTitles()
{
    static const QStringList s = list({
        "Harry Potter und der Stein der Weisen",
        "Harry Potter und die Kammer des Schreckens",
        "Harry Potter und der Gefangene von Askaban",
        "Harry Potter und der Feuerkelch",
        "Harry Potter und der Orden des Phönix",
        "Harry Potter und der Halbblutprinz",
        "Harry Potter und die Heiligtümer des Todes",
    });
    return s;
}

// Geschichte, Fußball and Musik also appear in other lists such as schoolSubjects() and topics().
// Entries are not unique across the file's lists, only inside each list.
const QStringList& keywords()
{
    static const QStringList s = list({
        "Freundschaft", "Schule",    "Familie",     "Tiere",           "Abenteuer",  "Mut",
        "Magie",        "Fußball",   "Pferde",      "Natur",           "Geschichte", "Zauberei",
        "Ferien",       "Geheimnis", "Detektiv",    "Umwelt",          "Weltall",    "Dinosaurier",
        "Ritter",       "Piraten",   "Liebe",       "Erwachsenwerden", "Mobbing",    "Flucht",
        "Krieg",        "Technik",   "Experimente", "Märchen",         "Gruselig",   "Humor",
        "Meer",         "Winter",    "Weihnachten", "Sport",           "Musik",      "Zukunft",
    });
    return s;
}

// Each subject is stored once in this list. Geschichte and Musik also appear in keywords(), so
// text drawn from both lists can repeat a word.
const QStringList& schoolSubjects()
{
    static const QStringList s = list({
        "Deutsch",
        "Mathematik",
        "Englisch",
        "Französisch",
        "Latein",
        "Biologie",
        "Chemie",
        "Physik",
        "Erdkunde",
        "Geschichte",
        "Politik",
        "Religion",
        "Ethik",
        "Musik",
        "Kunst",
        "Informatik",
        "Spanisch",
        "Wirtschaft",
    });
    return s;
}

const QStringList& magazineNames()
{
    static const QStringList s = list({
        "Entdecker-Magazin",
        "Tierfreunde",
        "Kinderzeitung Lupe",
        "Technik heute",
        "Pferdeglück",
        "Forscherwelt",
        "Sternstunde",
        "Bücherwurm-Journal",
        "Kicker-Kids",
        "Natur erleben",
        "Weltentdecker",
        "Lesefutter",
        "Geolabor",
        "Pony-Post",
        "Experimentierkiste",
        "Kinderkurier",
        "Schülerzeitung Rabenpost",
        "Musikus",
        "Bastelspaß",
        "Zeitreise-Magazin",
        "Sprachrohr",
        "Sport für Kids",
        "Waldläufer-Heft",
        "Umweltdetektive",
        "Sternengucker",
    });
    return s;
}

// Plain subtitle labels. "Roman" and "Taschenbuchausgabe" also appear in youthSubtitles().
const QStringList& storySubtitles()
{
    static const QStringList s = list({
        "Roman",
        "Kinderroman",
        "Ein Abenteuerroman",
        "Erzählung",
        "Eine Sommergeschichte",
        "Mit Illustrationen",
        "Sonderausgabe",
        "Taschenbuchausgabe",
        "Ein Krimi für junge Leser",
        "Geschichten zum Mitraten",
    });
    return s;
}

// Four entries. Two of them are shared with storySubtitles().
const QStringList& youthSubtitles()
{
    static const QStringList s =
        list({"Roman", "Jugendroman", "Taschenbuchausgabe", "Nach einer wahren Geschichte"});
    return s;
}

// Four entries, none of them shared with the other subtitle lists.
const QStringList& pictureBookSubtitles()
{
    static const QStringList s =
        list({"Ein Bilderbuch", "Eine Geschichte zum Vorlesen", "Erstlesebuch", "Pappbilderbuch"});
    return s;
}

// Some sentences contain a %1 slot for a name and others contain none. Code that fills the slot
// must handle both kinds.
const QStringList& reviewSentences()
{
    static const QStringList s = list({
        "%1 erlebt ein Abenteuer, mit dem niemand gerechnet hat.",
        "Eine spannende Geschichte über Freundschaft und Mut.",
        "Als %1 eines Morgens eine seltsame Nachricht findet, beginnt eine aufregende Suche.",
        "Witzig, warmherzig und voller überraschender Wendungen.",
        "Ein Buch zum Vorlesen und Selberlesen, mit vielen farbigen Bildern.",
        "Die Klasse von %1 steht vor einem Rätsel, das nur gemeinsam gelöst werden kann.",
        "Empfohlen von der Jury der jungen Leserinnen und Leser.",
        "Kurze Kapitel und große Schrift machen das Lesen leicht.",
        "Mit einem Glossar und Tipps für eigene Experimente.",
        "Nach einem Umzug muss %1 sich in einer fremden Stadt zurechtfinden.",
    });
    return s;
}

// The names include letters outside German, such as ë, ş and é. asciiFold reduces these to their
// base letters, so Zoë becomes "zoe" and Ayşe becomes "ayse".
const QStringList& girlNames()
{
    static const QStringList s = list({
        "Emma",  "Mia",      "Hannah",  "Sophie", "Lena",      "Marie",    "Lea",       "Lina",  "Emilia",
        "Anna",  "Ella",     "Clara",   "Leonie", "Lotta",     "Mila",     "Johanna",   "Lara",  "Amelie",
        "Paula", "Luisa",    "Nele",    "Greta",  "Frieda",    "Ida",      "Maja",      "Zoë",   "Jördis",
        "Chloé", "Ayşe",     "Elif",    "Zeynep", "Noémie",    "Mathilda", "Charlotte", "Sarah", "Julia",
        "Malin", "Carlotta", "Antonia", "Helena", "Josephine", "Mira",
    });
    return s;
}

// The same mix of letters occurs here, as in Jérôme, which asciiFold turns into "jerome", and
// Ömer, which becomes "oemer".
const QStringList& boyNames()
{
    static const QStringList s = list({
        "Ben",    "Paul",   "Jonas",  "Finn",   "Leon",  "Lukas",    "Felix",      "Elias",   "Noah",
        "Luis",   "Max",    "Henry",  "Emil",   "Anton", "Theo",     "Jakob",      "Moritz",  "Tim",
        "Niklas", "David",  "Julian", "Ole",    "Mats",  "Jannik",   "Sören",      "Björn",   "Ömer",
        "Can",    "Mehmet", "Yusuf",  "Jérôme", "Malte", "Benedikt", "Konstantin", "Vincent", "Oskar",
        "Karl",   "Samuel", "Levi",   "Till",   "Aaron", "Fabian",
    });
    return s;
}

// Both statics are declared before the return, so the first call builds both lists whatever the
// argument. Later calls only choose one of them. Hyphenated names such as Hans-Jürgen keep their
// hyphen, and asciiFold turns them into "hans-juergen".
const QStringList& adultFirstNames(bool female)
{
    static const QStringList women = list({
        "Sabine",    "Petra",      "Claudia",    "Andrea",    "Susanne", "Birgit", "Martina",   "Katrin",
        "Anja",      "Nicole",     "Stefanie",   "Kerstin",   "Monika",  "Ursula", "Gabriele",  "Renate",
        "Jutta",     "Karin",      "Christiane", "Heike",     "Dörte",   "Bärbel", "Käthe",     "Annegret",
        "Cornelia",  "Astrid",     "Ingrid",     "Margarete", "Ilse",    "Gudrun", "Franziska", "Veronika",
        "Silke",     "Tanja",      "Miriam",     "Judith",    "Nadja",   "Ute",    "Doris",     "Elke",
        "Henriette", "Lieselotte", "Rosemarie",  "Almut",     "Hiltrud", "Ruth",
    });
    static const QStringList men = list({
        "Thomas",     "Michael",     "Andreas",  "Stefan",    "Frank",    "Jürgen",  "Uwe",      "Klaus",
        "Wolfgang",   "Peter",       "Markus",   "Christian", "Matthias", "Jörg",    "Günther",  "Rüdiger",
        "Dieter",     "Hans-Jürgen", "Bernd",    "Ralf",      "Holger",   "Torsten", "Sven",     "Dirk",
        "Karl-Heinz", "Otfried",     "Erich",    "Friedrich", "Hermann",  "Gerhard", "Heinrich", "Volker",
        "Ulrich",     "Joachim",     "Reinhard", "Manfred",   "Helmut",   "Horst",   "Björn",    "Sönke",
        "Götz",       "Lutz",        "Armin",    "Rainer",    "Detlef",   "Hartmut",
    });
    return female ? women : men;
}

// Some entries contain spaces, such as "de Vries" and "van der Berg", and some contain letters
// beyond German umlauts, such as ı, ş, ś and ć. Traced through asciiFold, "van der Berg" becomes
// "van-der-berg", "Yılmaz" becomes "yilmaz" and "Ueberschär" becomes "ueberschaer". Kuhn and Kühn
// stay distinct after folding, as "kuhn" and "kuehn".
const QStringList& lastNames()
{
    static const QStringList s = list({
        "Müller",     "Schmidt",      "Schneider", "Fischer",    "Weber",      "Meyer",        "Wagner",
        "Becker",     "Schulz",       "Hoffmann",  "Schäfer",    "Koch",       "Bauer",        "Richter",
        "Klein",      "Wolf",         "Schröder",  "Neumann",    "Schwarz",    "Zimmermann",   "Braun",
        "Krüger",     "Hofmann",      "Hartmann",  "Lange",      "Schmitt",    "Werner",       "Schmitz",
        "Krause",     "Meier",        "Lehmann",   "Schmid",     "Schulze",    "Maier",        "Köhler",
        "Herrmann",   "König",        "Walter",    "Mayer",      "Huber",      "Kaiser",       "Fuchs",
        "Peters",     "Lang",         "Scholz",    "Möller",     "Weiß",       "Jung",         "Hahn",
        "Schubert",   "Vogel",        "Friedrich", "Keller",     "Günther",    "Frank",        "Berger",
        "Winkler",    "Roth",         "Beck",      "Lorenz",     "Baumann",    "Franke",       "Albrecht",
        "Schuster",   "Simon",        "Ludwig",    "Böhm",       "Winter",     "Kraus",        "Martin",
        "Schumacher", "Krämer",       "Vogt",      "Stein",      "Jäger",      "Otto",         "Sommer",
        "Groß",       "Seidel",       "Heinrich",  "Brandt",     "Haas",       "Schreiber",    "Graf",
        "Schulte",    "Dietrich",     "Ziegler",   "Kuhn",       "Kühn",       "Pohl",         "Engel",
        "Horn",       "Busch",        "Bergmann",  "Thomas",     "Voigt",      "Sauer",        "Arnold",
        "Wolff",      "Pfeiffer",     "Gärtner",   "Brückner",   "Förster",    "Böttcher",     "Dörr",
        "Göbel",      "Hübner",       "Löffler",   "Mößner",     "Nölle",      "Pöschl",       "Rößler",
        "Schönfeld",  "Stöckl",       "Tröger",    "Ueberschär", "Wäschle",    "Zöllner",      "Öztürk",
        "Yılmaz",     "Kaya",         "Demir",     "Şahin",      "Kowalski",   "Nowak",        "Wiśniewski",
        "Popescu",    "Nguyen",       "Ivanović",  "Rossi",      "García",     "Papadopoulos", "Jansen",
        "de Vries",   "van der Berg", "Petersen",  "Hansen",     "Thiel",      "Ernst",        "Ulrich",
        "Kuhlmann",   "Beyer",        "Busse",     "Lindner",    "Marx",       "Fröhlich",     "Ebert",
        "Kühne",      "Blöcher",      "Grün",      "Straßer",    "Weißenborn", "Mühlbauer",    "Hölzl",
        "Käfer",      "Bärwald",      "Grünewald", "Sänger",     "Würz",       "Büttner",      "Flügel",
        "Lübke",      "Rühl",         "Schütz",    "Tümmler",    "Mähler",     "Fränkel",      "Hämmerle",
        "Nüßlein",    "Übel",         "Ahrens",    "Bischoff",   "Conrad",     "Dahl",         "Eckert",
        "Funke",      "Geiger",       "Haag",      "Imhof",      "Jost",       "Kern",         "Lenz",
        "Merz",       "Nagel",        "Oswald",    "Pape",       "Quast",      "Reuter",       "Seifert",
        "Thum",       "Unger",        "Vetter",    "Wendt",      "Zander",     "Adler",        "Blum",
        "Czech",      "Dittmar",      "Endres",    "Falk",       "Gebhardt",   "Hesse",        "Ilg",
        "Janßen",     "Kröger",       "Lüders",    "Mertens",    "Noack",      "Ohm",          "Prinz",
        "Raab",       "Steiner",      "Timm",
    });
    return s;
}

// Most names end in "straße" or "weg", but some start with "Am", "Im" or "Auf der". Code that
// derives anything from a street name cannot rely on a single suffix.
const QStringList& streets()
{
    static const QStringList s = list({
        "Hauptstraße",
        "Bahnhofstraße",
        "Schillerstraße",
        "Goethestraße",
        "Am Mühlbach",
        "Lindenweg",
        "Kirchgasse",
        "Rosenstraße",
        "Gartenstraße",
        "Ringstraße",
        "Schulstraße",
        "Bergstraße",
        "Waldstraße",
        "Mühlenweg",
        "Birkenallee",
        "Am Sportplatz",
        "Feldstraße",
        "Wiesenweg",
        "Brunnengasse",
        "Talstraße",
        "Königsberger Straße",
        "Friedhofstraße",
        "Am Schlossgarten",
        "Blumenstraße",
        "Eichendorffweg",
        "Mozartstraße",
        "Uhlandstraße",
        "Kastanienweg",
        "Auf der Höhe",
        "Im Grünen Winkel",
        "Lessingstraße",
        "Brückenstraße",
        "Marktplatz",
        "Fröbelstraße",
        "Heinestraße",
        "Sonnenhalde",
        "Käthe-Kollwitz-Straße",
    });
    return s;
}

// Each town is three strings in Town's member order. The first two entries share both their first
// and third strings, so neither of those fields on its own tells the towns apart.
const QVector<Town>& towns()
{
    static const QVector<Town> t = {
        {QStringLiteral("79312"), QString::fromUtf8("Lindenau"), QStringLiteral("07641")},
        {QStringLiteral("79312"), QString::fromUtf8("Lindenau-Oberdorf"), QStringLiteral("07641")},
        {QStringLiteral("79331"), QString::fromUtf8("Birkenfeld"), QStringLiteral("07642")},
        {QStringLiteral("79336"), QString::fromUtf8("Eichstetten am Bach"), QStringLiteral("07643")},
        {QStringLiteral("79341"), QString::fromUtf8("Tannheim"), QStringLiteral("07644")},
        {QStringLiteral("79348"), QString::fromUtf8("Mühlhausen"), QStringLiteral("07645")},
        {QStringLiteral("79350"), QString::fromUtf8("Königsfeld"), QStringLiteral("07646")},
        {QStringLiteral("79353"), QString::fromUtf8("Bärenthal"), QStringLiteral("07647")},
    };
    return t;
}

// Several cities are more than one word, such as "Frankfurt am Main" and "Freiburg im Breisgau". A
// city therefore cannot be split on spaces.
const QStringList& publisherCities()
{
    static const QStringList s = list({
        "Hamburg",      "München",   "Stuttgart", "Berlin",   "Köln",       "Frankfurt am Main",
        "Düsseldorf",   "Leipzig",   "Dresden",   "Hannover", "Nürnberg",   "Freiburg im Breisgau",
        "Würzburg",     "Göttingen", "Münster",   "Weinheim", "Ravensburg", "Bamberg",
        "Braunschweig", "Zürich",    "Wien",      "Salzburg", "Kiel",       "Lübeck",
    });
    return s;
}

// The publisher words are single compound nouns, so each can stand as a name or be combined with
// other words.
const QStringList& publisherWords()
{
    static const QStringList s = list({
        "Sonnenblume",  "Kompass",    "Leselust",      "Eulenspiegel",  "Regenbogen",  "Seestern",
        "Wunderland",   "Morgenrot",  "Bücherbär",     "Feder",         "Lesezeichen", "Kieselstein",
        "Löwenzahn",    "Mondschein", "Papierflieger", "Sternschnuppe", "Schatzkiste", "Kleeblatt",
        "Glühwürmchen", "Fernweh",    "Taschenlampe",  "Zaunkönig",     "Grashüpfer",  "Wolkenschloss",
        "Märchenwald",  "Fuchsbau",   "Nordlicht",     "Ahornblatt",    "Lindenblüte",
    });
    return s;
}

// The input is lowercased first, so capital umlauts such as Ä also reach the ae/oe/ue cases. ß
// stays as it is under toLower and becomes "ss". The +4 in the reserve leaves room for the extra
// characters that these expansions add.
QString asciiFold(const QString& text)
{
    QString out;
    out.reserve(text.size() + 4);
    for (QChar c : text.toLower()) {
        switch (c.unicode()) {
        case 0x00e4:
            out += QLatin1String("ae");
            break; // ä
        case 0x00f6:
            out += QLatin1String("oe");
            break; // ö
        case 0x00fc:
            out += QLatin1String("ue");
            break; // ü
        case 0x00df:
            out += QLatin1String("ss");
            break; // ß
        // Under NFD, "é" splits into "e" plus a combining accent, so only the "e" is kept. Spaces
        // and hyphens each become one hyphen, with no merging of neighbours, so "a  b" becomes
        // "a--b". Any other character, such as an apostrophe or a dot, is dropped, and an input
        // with no usable characters gives an empty result.
        default: {
            // Accents and other letters: the base letter, else dropped.
            const QString base = QString(c).normalized(QString::NormalizationForm_D);
            // A single QChar never normalises to an empty string in practice. The guard keeps
            // at(0) from being called on an empty result.
            const QChar b = base.isEmpty() ? QChar() : base.at(0);
            // Only lowercase ASCII letters and digits survive this step, which is why the dotless
            // ı, which NFD leaves unchanged, needs its own branch below to become "i".
            if ((b >= QChar('a') && b <= QChar('z')) || (b >= QChar('0') && b <= QChar('9')))
                out += b;
            else if (c == QChar('-') || c == QChar(' '))
                out += QChar('-');
            else if (c.unicode() == 0x0131) // dotless i
                out += QChar('i');
            break;
        }
        }
    }
    return out;
}

} // namespace Words
