#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// Word lists the benchmark library is made from. None of them contains the
// search word (see library.h): the titles that do are made on purpose, so
// that the search figures have a known hit count.
namespace Words {

struct Noun
{
    QString nom; // "Schlüssel"
    QString gen; // "Schlüssels"
    QString dat; // "Schlüssel" ("Bären" for weak nouns)
    QString plural;
    char gender; // 'm', 'f', 'n'
};

const QVector<Noun>& nouns();
// Adjective stems that take the endings -e, -en, -er, -es ("geheimnisvoll").
const QStringList& adjectiveStems();
// Places as they follow a noun: "im Zauberwald", "auf der Burg Falkenstein".
const QStringList& places();
// "das Fliegen lernte" (after "Wie Paul ...").
const QStringList& storyPhrases();
// Heads of "<head> <place>": "Abenteuer", "Gefahr".
const QStringList& placeHeads();
// Heads of "<head> <genitive>": "Das Geheimnis", "Der Fluch".
const QStringList& genitiveHeads();
// Animals of picture books with their gender: "Eule" 'f'.
const QVector<Noun>& animals();
// "sucht einen Freund" (after "Die kleine Eule ...").
const QStringList& pictureBookPhrases();
// Topics of non-fiction: "Vulkane", "Das alte Ägypten".
const QStringList& topics();
const QStringList& nonFictionPatterns(); // "Wissen kompakt: %1"
const QStringList& youthTitles();        // complete titles of youth novels
const QStringList& horseNames();
const QStringList& seriesNames();
const QStringList& harryPotterTitles();
const QStringList& keywords();
const QStringList& schoolSubjects();
const QStringList& magazineNames();
// Subtitles by kind of book.
const QStringList& storySubtitles();
const QStringList& youthSubtitles();
const QStringList& pictureBookSubtitles();
const QStringList& reviewSentences(); // "%1" is a first name

const QStringList& girlNames();
const QStringList& boyNames();
const QStringList& adultFirstNames(bool female);
const QStringList& lastNames();
const QStringList& streets();

struct Town
{
    QString zip;
    QString city;
    QString phonePrefix;
};
const QVector<Town>& towns();
const QStringList& publisherCities();
const QStringList& publisherWords(); // "Sonnenblume", "Kompass" for "Edition <word>"

// "Müller" -> "mueller": mail addresses and login names.
QString asciiFold(const QString& text);

} // namespace Words
