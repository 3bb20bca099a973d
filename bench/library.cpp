/*
 * Builds a whole school library from a seed: publishers, authors, readers, titles with their
 * copies, a loan history and reservations, all drawn from one deterministic random stream, so the
 * same size, media types and day always give the same library. Generator::run fixes the order of
 * the steps, and it matters: ISBNs need the publishers, the works need publishers and authors,
 * media are numbered from the works sorted by acquisition, loans need readers, media and the
 * weekday index, and reservations need the open loans. Weighted pickers over falling weights let a
 * few publishers, authors, readers and titles take most of the draws. A known number of titles get
 * the search word, so the search figures know their hit count in advance.
 */
#include "bench/library.h"

#include "bench/codes.h"
#include "bench/words.h"

#include <QCollator>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Bench {

QString searchWord()
{
    // checkWordLists keeps this word out of every word list, and chooseHits puts it, as "Drache"
    // or a longer word containing it, into exactly expectedSearchHits titles.
    return QStringLiteral("Drache");
}

int expectedSearchHits(int media)
{
    // One hit title per 100 media, by integer division: 1000 media give 10, 1999 give 19.
    return media / 100;
}

SchoolYear schoolYearOf(QDate day)
{
    // A school year starts on August 1, so a day from January to July belongs to the year that
    // began the previous August: a day in March of year Y gives August 1 of Y-1, July 31 of Y and
    // July 15 of Y.
    const int startYear = day.month() < 8 ? day.year() - 1 : day.year();
    return {QDate(startYear, 8, 1), QDate(startYear + 1, 7, 31), QDate(startYear + 1, 7, 15)};
}

namespace {

using Words::Noun;

// splitmix64: small, fast and the same on every platform (the standard
// distributions are not), so a seed always gives the same library.
class Rng
{
public:
    // The seed is the whole state, so two generators with the same seed give the same sequence.
    explicit Rng(quint64 seed) : m_state(seed) {}
    quint64 next()
    {
        quint64 z = (m_state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Values 0..n-1 by remainder; for n ≤ 1 it returns 0 without drawing, so the stream does not
    // advance.
    int below(int n) { return n <= 1 ? 0 : int(next() % quint64(n)); }
    // Both ends inclusive: between(3, 8) is 3 + below(6), one of 3..8.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); } // inclusive
    // The top 53 bits of a draw scaled into [0, 1); the result is never 1, so chance(1.0) is
    // always true and chance(0.0) never.
    double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    bool chance(double p) { return unit() < p; }
    double gauss()
    {
        // Box–Muller: a standard normal value; u1 is kept at least 1e-12 so that log(0) is never
        // taken.
        const double u1 = std::max(unit(), 1e-12), u2 = unit();
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * u2);
    }
    // Every element equally likely, one draw per pick.
    template <class C> const auto& pick(const C& c) { return c[below(int(c.size()))]; }

private:
    quint64 m_state;
};

// Draws indices by weight (cumulative sums and a binary search).
class WeightedPicker
{
public:
    // Negative weights count as zero; weights {1, 0, 3} give the sums {1, 1, 4}.
    explicit WeightedPicker(const QVector<double>& weights)
    {
        m_cum.reserve(weights.size());
        double sum = 0;
        for (double w : weights) {
            sum += std::max(w, 0.0);
            m_cum.append(sum);
        }
    }
    double total() const { return m_cum.isEmpty() ? 0 : m_cum.last(); }
    int pick(Rng& rng) const
    {
        // x lies in [0, total) and upper_bound finds the first sum above it: with {1, 1, 4}, x =
        // 0.5 gives 0 and x = 2.7 gives 2, and index 1, whose sum equals the one before, is never
        // chosen. With all weights zero, x is 0, no sum exceeds it and the last index is returned,
        // which is why the loan loops check total() first.
        const double x = rng.unit() * total();
        const auto it = std::upper_bound(m_cum.begin(), m_cum.end(), x);
        return int(std::min<qsizetype>(it - m_cum.begin(), m_cum.size() - 1));
    }

private:
    QVector<double> m_cum;
};

QVector<double> zipfWeights(int n, double s)
{
    // Weight 1 / (i + 1)^s, so index 0 weighs most: s = 1 gives 1, 1/2, 1/3, and a larger s makes
    // the first entries draw even more.
    QVector<double> w(n);
    for (int i = 0; i < n; ++i)
        w[i] = 1.0 / std::pow(double(i + 1), s);
    return w;
}

// The weekdays of a period: loans are made and returned on school days.
class Weekdays
{
public:
    // m_firstIndexFrom holds one entry per calendar day from `from` on: the number of weekdays
    // before that day, which is the index of the first weekday on or after it. A period starting
    // on a Saturday gives Sat 0, Sun 0, Mon 0, Tue 1.
    Weekdays(QDate from, QDate to)
    {
        m_firstJd = from.toJulianDay();
        for (QDate d = from; d <= to; d = d.addDays(1)) {
            m_firstIndexFrom.append(int(m_days.size()));
            if (d.dayOfWeek() <= 5) m_days.append(d);
        }
    }
    int size() const { return int(m_days.size()); }
    QDate at(int i) const { return m_days[i]; }
    // Index of the first weekday on or after day (size() when none).
    int firstOnOrAfter(QDate day) const
    {
        // A day before the period maps to the first weekday, a day after it to size();
        // lastOnOrBefore builds on this with the next day minus one.
        const qint64 off = day.toJulianDay() - m_firstJd;
        if (off < 0) return 0;
        if (off >= m_firstIndexFrom.size()) return size();
        return m_firstIndexFrom[int(off)];
    }
    // Index of the last weekday on or before day (-1 when none).
    int lastOnOrBefore(QDate day) const { return firstOnOrAfter(day.addDays(1)) - 1; }

private:
    qint64 m_firstJd = 0;
    QVector<QDate> m_days;
    QVector<int> m_firstIndexFrom;
};

QString capitalized(const QString& s)
{
    // Upper-cases only the first character, so a phrase that starts with an article gets a capital
    // article.
    return s.isEmpty() ? s : s.at(0).toUpper() + s.mid(1);
}

QString nomDef(const Noun& n, const QString& adj)
{
    // Article from the gender letter ('m', 'f', anything else neuter), adjective stem with "e",
    // then the nominative of the noun.
    const char* art = n.gender == 'm' ? "der" : n.gender == 'f' ? "die" : "das";
    return QString::fromLatin1(art) + ' ' + adj + QStringLiteral("e ") + n.nom;
}

QString genDef(const Noun& n, const QString& adj)
{
    // Genitive: "der" for feminine, "des" otherwise, the adjective with "en" and the noun's
    // genitive form.
    return QString::fromLatin1(n.gender == 'f' ? "der" : "des") + ' ' + adj + QStringLiteral("en ") + n.gen;
}

QString datDef(const Noun& n, const QString& adj)
{
    // Dative: "der" for feminine, "dem" otherwise, the adjective with "en" and the noun's dative
    // form.
    return QString::fromLatin1(n.gender == 'f' ? "der" : "dem") + ' ' + adj + QStringLiteral("en ") + n.dat;
}

QString accDef(const Noun& n, const QString& adj)
{
    // Masculine nouns get "den", the adjective with "en" and the noun's dat field; the other
    // genders use the nominative phrase.
    if (n.gender == 'm') return QStringLiteral("den ") + adj + QStringLiteral("en ") + n.dat;
    return nomDef(n, adj);
}

QString nomIndef(const Noun& n, const QString& adj)
{
    // After "ein"/"eine" the adjective carries the gender: "er" masculine, "e" feminine, "es"
    // neuter.
    if (n.gender == 'm') return QStringLiteral("ein ") + adj + QStringLiteral("er ") + n.nom;
    if (n.gender == 'f') return QStringLiteral("eine ") + adj + QStringLiteral("e ") + n.nom;
    return QStringLiteral("ein ") + adj + QStringLiteral("es ") + n.nom;
}

// The kind decides title pattern, genre, media type, price range, whether a barcode comes from the
// product and the popularity used for loans.
enum class Kind
{
    Story,
    Youth,
    Picture,
    NonFiction,
    Series,
    HarryPotter,
    Schoolbook,
    Magazine,
    Audio,
    Film,
    Game
};

// One title with its copies; the copies become media rows.
struct Work
{
    Kind kind = Kind::Story;
    int copies = 1;
    // Set by chooseHits only; each copy of a hit work counts in Library::searchHits.
    bool hit = false;
    QString title, subtitle, edition, keywords, subject, readersAge, genre, review;
    int authorId = 0, publisherId = 0;
    QVector<int> coAuthors;
    QString isbn, isbnShort;
    QString ean; // product code used as barcode (films, games, magazines)
    // Only takes effect for works with a single copy; makeMedia gives copies of larger works
    // system barcodes.
    bool isbnAsBarcode = false;
    QDate published, created, delisted;
    int mediatype = 0;
    qint64 priceCents = 0;
    // Set for school books that cover one grade; sbFrom..sbTo is the grade range whose pupils can
    // borrow them.
    bool sbUseClass = false;
    int sbFrom = 0, sbTo = 0;
    // Multiplies the loan weight of each copy: films 2, Harry Potter volumes 8, series 3,
    // magazines 0.3.
    double popularity = 1.0;
};

class Generator
{
public:
    // m_days spans the weekdays from three years before today up to yesterday; it is built from
    // m_windowStart, which is declared, and so initialised, before it.
    Generator(const LibrarySize& size, const MediaTypes& types, QDate today)
        : m_size(size), m_types(types), m_rng(size.seed), m_today(today), m_windowStart(today.addYears(-3)),
          m_days(m_windowStart, today.addDays(-1))
    {
        m_lib.size = size;
        m_lib.today = today;
        m_lib.schoolYear = schoolYearOf(today);
    }

    Library run()
    {
        // Throws before any row is made when a word list contains the search word.
        checkWordLists();
        makePublishers();
        makeAuthors();
        makeReaders();
        makeWorks();
        makeMedia();
        makeLoans();
        makeReservations();
        return std::move(m_lib);
    }

private:
    // ------------------------------------------------------------ helpers

    QDate randomDate(QDate from, QDate to)
    {
        // An empty or reversed range gives `from` without a draw; otherwise both ends can be
        // drawn.
        if (to <= from) return from;
        return from.addDays(m_rng.between(0, int(from.daysTo(to))));
    }

    // Staff readers are the first ones appended in makeReaders, so ids 1..m_staff are staff.
    int staffId() { return m_rng.between(1, m_staff); }

    QString adj() { return m_rng.pick(Words::adjectiveStems()); }
    const Noun& anyNoun() { return m_rng.pick(Words::nouns()); }
    QString childName()
    {
        return m_rng.chance(0.5) ? m_rng.pick(Words::girlNames()) : m_rng.pick(Words::boyNames());
    }

    qint64 price(int loEuro, int hiEuro)
    {
        static const int endings[] = {95, 99, 90, 0, 50};
        // Cents: 12 euros with the ending 95 gives 1295.
        return qint64(m_rng.between(loEuro, hiEuro)) * 100 + endings[m_rng.below(5)];
    }

    void checkWordLists()
    {
        // The hit count of the search figures is only known when no list
        // brings the search word in by chance.
        const QString word = searchWord();
        // Throws logic_error, which generateLibrary passes on; nouns are checked in all four
        // forms.
        auto check = [&](const QStringList& l) {
            for (const QString& s : l)
                if (s.contains(word, Qt::CaseInsensitive))
                    throw std::logic_error(("word list contains the search word: " + s).toStdString());
        };
        for (const QStringList* l : {&Words::adjectiveStems(),
                                     &Words::places(),
                                     &Words::storyPhrases(),
                                     &Words::placeHeads(),
                                     &Words::genitiveHeads(),
                                     &Words::pictureBookPhrases(),
                                     &Words::topics(),
                                     &Words::nonFictionPatterns(),
                                     &Words::youthTitles(),
                                     &Words::horseNames(),
                                     &Words::seriesNames(),
                                     &Words::harryPotterTitles(),
                                     &Words::keywords(),
                                     &Words::schoolSubjects(),
                                     &Words::magazineNames(),
                                     &Words::storySubtitles(),
                                     &Words::youthSubtitles(),
                                     &Words::pictureBookSubtitles(),
                                     &Words::girlNames(),
                                     &Words::boyNames(),
                                     &Words::adultFirstNames(true),
                                     &Words::adultFirstNames(false),
                                     &Words::lastNames(),
                                     &Words::publisherWords(),
                                     &Words::publisherCities()})
            check(*l);
        for (const QVector<Noun>* v : {&Words::nouns(), &Words::animals()})
            for (const Noun& n : *v)
                check({n.nom, n.gen, n.dat, n.plural});
    }

    // ------------------------------------------------------------ publishers

    void makePublishers()
    {
        // One publisher per 166 media, kept within 12..20000: 10000 media give 60, 1000 give 6 and
        // so 12.
        const int count = std::clamp(m_size.media / 166, 12, 20000);
        QSet<QString> names;
        const QStringList& last = Words::lastNames();
        const QStringList& wordsList = Words::publisherWords();
        int twoDigit = 4, threeDigit = 200, fourDigit = 7000, fiveDigit = 85000;
        for (int i = 0; i < count; ++i) {
            Publisher p;
            p.id = i + 1;
            QString name;
            // Draws until the name is new; after 20 attempts a ninth pattern with the attempt
            // number can come up, whose names differ from attempt to attempt.
            for (int attempt = 0; name.isEmpty() || names.contains(name); ++attempt) {
                const QString a = m_rng.pick(last), b = m_rng.pick(last), w = m_rng.pick(wordsList);
                switch (m_rng.below(attempt > 20 ? 9 : 8)) {
                case 0:
                    name = a + QStringLiteral(" Verlag");
                    break;
                case 1:
                    name = QStringLiteral("Verlag ") + a + QStringLiteral(" & ") + b;
                    break;
                case 2:
                    name = a + QStringLiteral(" & Söhne");
                    break;
                case 3:
                    name = QStringLiteral("Edition ") + w;
                    break;
                case 4:
                    name = w + QStringLiteral(" Verlag");
                    break;
                case 5:
                    name = w + QStringLiteral("-Bücher");
                    break;
                case 6:
                    name = QStringLiteral("Verlagshaus ") + m_rng.pick(Words::publisherCities());
                    break;
                case 7:
                    name = QStringLiteral("Kinderbuchverlag ") + a;
                    break;
                default:
                    name = a + QStringLiteral(" Verlag ") + QString::number(attempt);
                    break;
                }
            }
            names.insert(name);
            p.name = name;
            p.city = m_rng.pick(Words::publisherCities());
            p.zip = QStringLiteral("%1").arg(m_rng.between(10000, 99999));
            p.street = m_rng.pick(Words::streets()) + ' ' + QString::number(m_rng.between(1, 120));
            p.phone = QStringLiteral("0%1 %2").arg(m_rng.between(30, 999)).arg(m_rng.between(100000, 999999));
            // The ASCII-folded name without hyphens, cut to 24 characters.
            p.email = QStringLiteral("info@") + Words::asciiFold(name).remove(QChar('-')).left(24) +
                      QStringLiteral(".example.org");
            // The big publishers (low ids: they are drawn most) get short
            // prefixes and so room for many titles, as the ISBN agency does.
            if (twoDigit <= 19)
                p.isbnPrefix = QStringLiteral("%1").arg(twoDigit++, 2, 10, QChar('0'));
            else if (threeDigit <= 699)
                p.isbnPrefix = QString::number(threeDigit++);
            else if (fourDigit <= 8499)
                p.isbnPrefix = QString::number(fourDigit++);
            else
                p.isbnPrefix = QString::number(fiveDigit++);
            // Prefixes are handed out in id order: 16 two-digit (04..19), then 500 three-digit
            // (200..699), 1500 four-digit (7000..8499), then five-digit from 85000, so a longer
            // prefix leaves fewer digits for titles.
            m_lib.publishers.append(p);
        }
        // A few publishers make the school books.
        for (int i = 0; i < 4 && i < count; ++i) {
            // count is at least 12, so the four school publishers are always ids 4, 6, 8 and 10;
            // only their names change, their ISBN prefixes stay.
            Publisher& p = m_lib.publishers[3 + i * 2 < count ? 3 + i * 2 : i];
            p.name = m_rng.pick(last) + QStringLiteral(" Schulbuchverlag");
            if (names.contains(p.name)) p.name += QStringLiteral(" ") + m_rng.pick(Words::publisherCities());
            names.insert(p.name);
            m_schoolPublishers.append(p.id);
        }
        // They print nothing else.
        QVector<double> w = zipfWeights(count, 1.05);
        // Weight 0 keeps pickPublisher from ever returning a school publisher; makeSchoolbooks
        // picks them directly.
        for (int id : m_schoolPublishers)
            w[id - 1] = 0;
        // pickPublisher dereferences this picker, so nothing may draw a publisher before
        // makePublishers has run.
        m_publisherPicker = std::make_unique<WeightedPicker>(w);
    }

    int pickPublisher() { return m_publisherPicker->pick(m_rng) + 1; }

    QString newIsbn(int publisherId)
    {
        // Each ISBN body is 9783, the prefix and 8 minus the prefix length title digits: a
        // two-digit prefix leaves 6 digits, room for 1000000 titles; a five-digit prefix leaves
        // room for 1000.
        Publisher* p = &m_lib.publishers[publisherId - 1];
        const int titleDigits = 8 - int(p->isbnPrefix.size());
        int capacity = 1;
        for (int i = 0; i < titleDigits; ++i)
            capacity *= 10;
        if (p->nextTitle >= capacity)
            p = &m_lib.publishers[0]; // a small publisher with too many titles: the biggest prints it
        const int titleNo = p->nextTitle++;
        // Recomputed from p, which may now be publisher 1 with a different prefix, so the body
        // stays 12 digits long.
        const int digits = 8 - int(p->isbnPrefix.size());
        const QString body = QStringLiteral("9783") + p->isbnPrefix +
                             QStringLiteral("%1").arg(titleNo, digits, 10, QChar('0'));
        return BenchCodes::ean13(body);
    }

    QString newProductEan(const QString& prefix)
    {
        // Pads the prefix with random digits to 12, passes it to ean13 and draws again while the
        // code is already in m_usedEans, which also holds the magazine codes.
        for (;;) {
            QString body = prefix;
            while (body.size() < 12)
                body += QChar('0' + m_rng.below(10));
            const QString code = BenchCodes::ean13(body);
            if (!m_usedEans.contains(code)) {
                m_usedEans.insert(code);
                return code;
            }
        }
    }

    // ------------------------------------------------------------ authors

    void makeAuthors()
    {
        // 8 % of the media, at least 20: 10000 media give 800 authors.
        const int count = std::max(20, m_size.media * 8 / 100);
        QSet<QString> seen;
        m_lib.authors.append({1, QStringLiteral("Rowling"), QStringLiteral("Joanne K.")});
        seen.insert(QStringLiteral("Rowling|Joanne K."));
        while (m_lib.authors.size() < count) {
            const bool female = m_rng.chance(0.55);
            QString first = m_rng.pick(Words::adultFirstNames(female));
            // 8 % of the authors get a second initial from the other gender's first names.
            if (m_rng.chance(0.08))
                first += ' ' + QString(m_rng.pick(Words::adultFirstNames(!female)).at(0)) + '.';
            const QString last = m_rng.pick(Words::lastNames());
            // Half the time a repeated name is drawn again; otherwise it becomes a double surname,
            // which is skipped when both parts are equal or that name is taken too.
            if (seen.contains(last + '|' + first)) {
                // Double names keep the pool large enough for every size.
                if (m_rng.chance(0.5)) continue;
                const QString second = m_rng.pick(Words::lastNames());
                if (second == last || seen.contains(last + '-' + second + '|' + first)) continue;
                seen.insert(last + '-' + second + '|' + first);
                m_lib.authors.append({int(m_lib.authors.size()) + 1, last + '-' + second, first});
                continue;
            }
            seen.insert(last + '|' + first);
            m_lib.authors.append({int(m_lib.authors.size()) + 1, last, first});
        }
        // Author 1 (Rowling) is only drawn by her series.
        QVector<double> w = zipfWeights(count, 0.85);
        // Weight 0 keeps pickAuthor from returning author 1; makeSeries assigns her directly.
        w[0] = 0;
        m_authorPicker = std::make_unique<WeightedPicker>(w);
    }

    int pickAuthor() { return m_authorPicker->pick(m_rng) + 1; }

    // ------------------------------------------------------------ readers

    void makeReaders()
    {
        // Six staff, 4 % teachers (at least 2), 12 % former pupils, the rest pupils: 1000 readers
        // give 40 teachers, 120 former and 834 pupils; the minimum of 50 gives 2, 6 and 36.
        const int total = m_size.readers;
        const int syYear = m_lib.schoolYear.start.year();
        m_staff = 6;
        const int teachers = std::max(2, total * 4 / 100);
        const int former = total * 12 / 100;
        const int pupils = total - m_staff - teachers - former;
        const QVector<Words::Town>& towns = Words::towns();
        QVector<Reader> staff, adults, children;

        auto address = [&](Reader& r) {
            const Words::Town& t = m_rng.pick(towns);
            r.zip = t.zip;
            r.city = t.city;
            r.street = m_rng.pick(Words::streets()) + ' ' + QString::number(m_rng.between(1, 140));
            if (m_rng.chance(0.1)) r.street += QChar('a' + m_rng.below(3));
            if (m_rng.chance(0.5))
                r.phone = t.phonePrefix + ' ' + QString::number(m_rng.between(10000, 999999));
        };
        auto adult = [&](Reader& r) {
            const bool female = m_rng.chance(0.7);
            r.firstname = m_rng.pick(Words::adultFirstNames(female));
            r.lastname = m_rng.pick(Words::lastNames());
            r.sex = female ? QStringLiteral("W") : QStringLiteral("M");
            r.salutation =
                (female ? QStringLiteral("Sehr geehrte Frau ") : QStringLiteral("Sehr geehrter Herr ")) +
                r.lastname;
            r.birthdate = randomDate(m_today.addYears(-64), m_today.addYears(-26));
            r.email = Words::asciiFold(r.firstname).left(1) + '.' + Words::asciiFold(r.lastname) +
                      QStringLiteral("@schule.example.org");
            address(r);
        };

        for (int i = 0; i < m_staff; ++i) {
            Reader r;
            adult(r);
            // Group 3 for the first staff reader, 4 for the others; teachers get group 2 below.
            r.group = i == 0 ? 3 : 4;
            r.username = i == 0   ? QStringLiteral("admin")
                         : i == 1 ? QStringLiteral("bibliothek")
                                  : Words::asciiFold(r.firstname).left(1) + Words::asciiFold(r.lastname);
            // Login names are unique among active readers.
            for (const Reader& other : staff)
                if (other.username == r.username) r.username += QString::number(i);
            r.joined = randomDate(m_today.addYears(-10), m_today.addYears(-5));
            staff.append(r);
        }
        for (int i = 0; i < teachers; ++i) {
            Reader r;
            adult(r);
            r.group = 2;
            r.joined = randomDate(m_today.addYears(-20), m_today.addDays(-30));
            adults.append(r);
        }
        // Pupils: grades 5..kMaxClass in classes a..f; those who left count
        // on above kMaxClass (as the school-year change leaves them).
        const int classesPerGrade = 6;
        const int grades = kMaxClass - 4;
        // Pupils are spread in turn over all grade and class pairs, so class sizes differ by at
        // most one; former pupils cycle through the three grades above kMaxClass, inactive.
        for (int i = 0; i < pupils + former; ++i) {
            Reader r;
            if (i < pupils) {
                const int c = i % (grades * classesPerGrade);
                r.grade = 5 + c / classesPerGrade;
                r.suffix = QString(QChar('a' + c % classesPerGrade));
            } else {
                r.grade = kMaxClass + 1 + (i - pupils) % 3;
                r.suffix = QString(QChar('a' + m_rng.below(classesPerGrade)));
                r.active = false;
                // Left at the end of the school year in which they were in
                // the last grade.
                r.left = QDate(syYear - (r.grade - kMaxClass) + 1, 7, 31);
            }
            // Grade 5 entered this school year, grade 7 two years before; joined falls within
            // August 1..26 of the entry year and the birthday within the twelve months from August
            // 1 eleven years before entry.
            const int entryYear = syYear - (r.grade - 5);
            r.joined = QDate(entryYear, 8, 1).addDays(m_rng.between(0, 25));
            const bool girl = m_rng.chance(0.5);
            r.firstname = m_rng.pick(girl ? Words::girlNames() : Words::boyNames());
            r.lastname = m_rng.pick(Words::lastNames());
            r.sex = girl ? QStringLiteral("W") : QStringLiteral("M");
            r.salutation = (girl ? QStringLiteral("Liebe ") : QStringLiteral("Lieber ")) + r.firstname;
            r.birthdate = QDate(entryYear - 11, 8, 1).addDays(m_rng.between(0, 364));
            address(r);
            if (m_rng.chance(0.45))
                r.email = QStringLiteral("familie.") + Words::asciiFold(r.lastname) +
                          QStringLiteral("@example.org");
            children.append(r);
        }
        // Pupils come in with the yearly import of the new grade 5: by entry
        // year, class and name.
        QCollator german{QLocale(QLocale::German, QLocale::Germany)};
        // Earliest entry first (highest grade), then class, then last and first name in German
        // order; the stable sort keeps the result fixed for the same input.
        std::stable_sort(children.begin(), children.end(), [&german](const Reader& a, const Reader& b) {
            if (a.grade != b.grade) return a.grade > b.grade;
            if (a.suffix != b.suffix) return a.suffix < b.suffix;
            if (const int c = german.compare(a.lastname, b.lastname)) return c < 0;
            return german.compare(a.firstname, b.firstname) < 0;
        });
        QHash<int, int> perYear;
        for (Reader& r : children) {
            // Student numbers count up per entry year in this order: the third pupil of entry year
            // Y gets Y0003.
            const int entryYear = r.joined.year();
            r.studentNumber =
                QStringLiteral("%1%2").arg(entryYear).arg(++perYear[entryYear], 4, 10, QChar('0'));
        }
        // Ids follow the order staff, teachers, pupils and former pupils, so staffId can rely on
        // ids 1..6; the barcode is made from the id.
        for (const QVector<Reader>* part : {&staff, &adults, &children})
            for (const Reader& r : *part) {
                Reader copy = r;
                copy.id = int(m_lib.readers.size()) + 1;
                copy.barcode = BenchCodes::readerBarcode(copy.id);
                m_lib.readers.append(copy);
            }

        // Who borrows how much: younger pupils most, some pupils a lot.
        QVector<double> w;
        for (const Reader& r : m_lib.readers) {
            // Base weight 0.3 for staff, 0.5 for teachers and, for pupils, 1.6 falling by 0.15 per
            // grade above 5 (grade 9 gives 1.0), with grades above kMaxClass counted as kMaxClass;
            // a log-normal factor exp(0.8 · gauss) then spreads readers of the same base.
            double base = 0.3;
            if (r.group == 2)
                base = 0.5;
            else if (r.isPupil()) {
                const int gradeNow = std::min(r.grade, kMaxClass);
                base = 1.6 - 0.15 * (gradeNow - 5);
            }
            w.append(base * std::exp(0.8 * m_rng.gauss()));
        }
        m_readerPicker = std::make_unique<WeightedPicker>(w);
    }

    // ------------------------------------------------------------ works

    QString storyTitle()
    {
        // Twelve patterns, each equally likely; the default case is the twelfth.
        switch (m_rng.below(12)) {
        case 0:
            return childName() + QStringLiteral(" und ") + nomDef(anyNoun(), adj());
        case 1:
            return m_rng.pick(Words::genitiveHeads()) + ' ' + genDef(anyNoun(), adj());
        case 2:
            return capitalized(nomDef(anyNoun(), adj()));
        case 3:
            return QStringLiteral("Die Suche nach ") + datDef(anyNoun(), adj());
        case 4:
            return childName() + ' ' + m_rng.pick(Words::places());
        case 5:
            return m_rng.pick(Words::placeHeads()) + ' ' + m_rng.pick(Words::places());
        case 6:
            return QStringLiteral("Wie ") + childName() + ' ' + m_rng.pick(Words::storyPhrases());
        case 7:
            return QStringLiteral("Die ") + adj() + QStringLiteral("en ") + anyNoun().plural;
        case 8:
            return capitalized(nomIndef(anyNoun(), adj())) + QStringLiteral(" für ") + childName();
        case 9:
            return QStringLiteral("Wer stahl ") + accDef(anyNoun(), adj()) + '?';
        case 10:
            return QStringLiteral("Ein Pony namens ") + m_rng.pick(Words::horseNames());
        default:
            return m_rng.pick(Words::genitiveHeads()) + ' ' + genDef(anyNoun(), adj()) + ' ' +
                   m_rng.pick(Words::places());
        }
    }

    QString hitTitle()
    {
        // Every pattern contains "Drache" case-insensitively, as part of "Drachen", "Drachenei" or
        // "Drachenreiter" too, so a substring search finds every hit title.
        static const QStringList names = {QStringLiteral("Funkel"),  QString::fromUtf8("Flämmchen"),
                                          QStringLiteral("Zottel"),  QStringLiteral("Pips"),
                                          QStringLiteral("Glimmer"), QString::fromUtf8("Rüdiger")};
        switch (m_rng.below(8)) {
        case 0:
            return QStringLiteral("Der kleine Drache ") + m_rng.pick(names);
        case 1:
            return childName() + QStringLiteral(" und der Drache");
        case 2:
            return QStringLiteral("Die Rückkehr des Drachen");
        case 3:
            return QStringLiteral("Das Geheimnis des ") + adj() + QStringLiteral("en Drachen");
        case 4:
            return QStringLiteral("Der Drache ") + m_rng.pick(Words::places());
        case 5:
            return QStringLiteral("Die Drachenreiter ") + m_rng.pick(Words::places());
        case 6:
            return QStringLiteral("Das Drachenei");
        default:
            return QStringLiteral("Wie ") + childName() + QStringLiteral(" den Drachen zähmte");
        }
    }

    QString pictureBookTitle()
    {
        const Noun& a = m_rng.pick(Words::animals());
        const char* art = a.gender == 'm' ? "Der" : a.gender == 'f' ? "Die" : "Das";
        // One in five picture books pairs a child's name with the small animal; the rest are the
        // article, "kleine", the animal and a phrase.
        if (m_rng.chance(0.2))
            return childName() + QStringLiteral(" und ") + nomDef(a, QStringLiteral("klein"));
        return QString::fromLatin1(art) + QStringLiteral(" kleine ") + a.nom + ' ' +
               m_rng.pick(Words::pictureBookPhrases());
    }

    QString nonFictionTitle()
    {
        const QString topic = m_rng.pick(Words::topics());
        QString pattern = m_rng.pick(Words::nonFictionPatterns());
        const bool hasArticle = topic.startsWith(QLatin1String("Das ")) ||
                                topic.startsWith(QLatin1String("Der ")) ||
                                topic.startsWith(QLatin1String("Die "));
        // A topic with its own article does not follow "Alles über", so the title is then the
        // topic alone.
        if (hasArticle && pattern.startsWith(QLatin1String("Alles über"))) pattern = QStringLiteral("%1");
        return pattern.arg(topic);
    }

    QString review(const QString& name)
    {
        const int n = m_rng.between(1, 3);
        QStringList parts;
        for (int i = 0; i < n; ++i) {
            const QString s = m_rng.pick(Words::reviewSentences());
            // Sentences with "%1" get the name filled in; others are taken as they are.
            parts << (s.contains(QLatin1String("%1")) ? s.arg(name) : s);
        }
        return parts.join(' ');
    }

    void fillCommon(Work& w)
    {
        // Acquisition: most of the stock is older than the loan history.
        if (w.kind == Kind::Magazine) {
            // Magazines were acquired within five years up to a week ago, other works 80 % before
            // the loan window (up to 15 years before it) and 20 % within it; makeMagazines sets
            // magazine dates again afterwards.
            w.created = randomDate(m_today.addYears(-5), m_today.addDays(-7));
        } else if (m_rng.chance(0.8)) {
            w.created = randomDate(m_windowStart.addYears(-15), m_windowStart.addDays(-1));
        } else {
            w.created = randomDate(m_windowStart, m_today.addDays(-1));
        }
        // The publishing date never lies after acquisition: a preset date that would is drawn
        // again, 70 % within three years before acquisition, else within 25.
        if (w.published.isNull() || w.published > w.created)
            w.published = randomDate(w.created.addYears(m_rng.chance(0.7) ? -3 : -25), w.created);
        // 1 % of ordinary works are delisted, between a year after acquisition and yesterday, only
        // when that year ends more than 30 days before today.
        if (w.kind != Kind::Schoolbook && w.kind != Kind::Magazine && m_rng.chance(0.01)) {
            const QDate from = w.created.addYears(1);
            if (from < m_today.addDays(-30)) w.delisted = randomDate(from, m_today.addDays(-1));
        }
        if (m_rng.chance(0.5) && w.kind != Kind::Magazine && w.kind != Kind::Game)
            w.edition = QStringLiteral("%1. Auflage").arg(m_rng.between(1, 12));
        if (m_rng.chance(0.35) && w.kind != Kind::Schoolbook && w.kind != Kind::Magazine) {
            QStringList k;
            const int n = m_rng.between(1, 3);
            while (k.size() < n) {
                const QString word = m_rng.pick(Words::keywords());
                if (!k.contains(word)) k << word;
            }
            // One to three distinct keywords joined by ", ".
            w.keywords = k.join(QStringLiteral(", "));
        }
        if (m_rng.chance(0.15) && (w.kind == Kind::Story || w.kind == Kind::Youth || w.kind == Kind::Series ||
                                   w.kind == Kind::Audio || w.kind == Kind::Film || w.kind == Kind::Picture))
            w.review = review(childName());
        static const QStringList ages = {QStringLiteral("ab 6"),  QStringLiteral("ab 8"),
                                         QStringLiteral("ab 10"), QStringLiteral("ab 12"),
                                         QStringLiteral("8-10"),  QStringLiteral("10-12")};
        switch (w.kind) {
        case Kind::Picture:
            w.readersAge = QStringLiteral("ab 4");
            break;
        case Kind::Youth:
            w.readersAge = m_rng.chance(0.5) ? QStringLiteral("ab 14") : QStringLiteral("ab 12");
            break;
        case Kind::Story:
        case Kind::Series:
        case Kind::Audio:
            if (m_rng.chance(0.7)) w.readersAge = m_rng.pick(ages);
            break;
        default:
            break;
        }
    }

    void addWork(Work w)
    {
        // fillCommon runs before the work is stored; makeMagazines calls it itself so that it can
        // change the acquisition date afterwards.
        fillCommon(w);
        m_works.append(std::move(w));
    }

    int copiesOfOrdinaryTitle()
    {
        const double u = m_rng.unit();
        // 78 % of titles have one copy, 14 % two, 6 % three and 2 % four or five.
        return u < 0.78 ? 1 : u < 0.92 ? 2 : u < 0.98 ? 3 : m_rng.between(4, 5);
    }

    void makeWorks()
    {
        const int n = m_size.media;
        // Shares of all media: 1.5 % school books, 1.5 % magazines, 7 % audio, 4 % films, 2 %
        // games, the rest books. 10000 media give 150, 150, 700, 400 and 200, and 8400 books: 2100
        // non-fiction, 1260 youth, 1008 picture, 840 series and 3192 stories.
        const int schoolbookCopies = n * 15 / 1000;
        const int magazineCopies = n * 15 / 1000;
        const int audioCopies = n * 7 / 100;
        const int filmCopies = n * 4 / 100;
        const int gameCopies = n * 2 / 100;
        const int bookCopies = n - schoolbookCopies - magazineCopies - audioCopies - filmCopies - gameCopies;
        const int nonFictionCopies = bookCopies * 25 / 100;
        const int youthCopies = bookCopies * 15 / 100;
        const int pictureCopies = bookCopies * 12 / 100;
        const int seriesCopies = bookCopies * 10 / 100;
        const int storyCopies = bookCopies - nonFictionCopies - youthCopies - pictureCopies - seriesCopies;

        // The order of these steps fixes the random stream and the ISBN counters, so changing it
        // changes every library generated afterwards.
        makeSchoolbooks(schoolbookCopies);
        makeSeries(seriesCopies);
        makeMagazines(magazineCopies);
        auto fill = [&](Kind kind, int copies) {
            int made = 0;
            while (made < copies) {
                Work w;
                w.kind = kind;
                // Films, games and audio have one copy (88 %) or two; the last work of a kind
                // takes only what is left, so the copies add up to the share exactly.
                w.copies =
                    std::min(copies - made, kind == Kind::Film || kind == Kind::Game || kind == Kind::Audio
                                                ? (m_rng.chance(0.88) ? 1 : 2)
                                                : copiesOfOrdinaryTitle());
                made += w.copies;
                makeOrdinary(w);
                addWork(std::move(w));
            }
        };
        fill(Kind::Story, storyCopies);
        fill(Kind::Youth, youthCopies);
        fill(Kind::Picture, pictureCopies);
        fill(Kind::NonFiction, nonFictionCopies);
        fill(Kind::Audio, audioCopies);
        fill(Kind::Film, filmCopies);
        fill(Kind::Game, gameCopies);

        // Runs once all works exist, so hits can fall on any single-copy story, picture book or
        // audio title.
        chooseHits();
    }

    void makeOrdinary(Work& w)
    {
        // The publisher is drawn first, so every ISBN below belongs to it, or to publisher 1 when
        // its range is full.
        w.publisherId = pickPublisher();
        switch (w.kind) {
        case Kind::Story:
            w.title = storyTitle();
            w.genre =
                m_rng.pick(QStringList{QStringLiteral("Fan"), QStringLiteral("Abe"), QStringLiteral("Kri"),
                                       QStringLiteral("Tie"), QStringLiteral("Fre")});
            break;
        case Kind::Youth:
            w.title = m_rng.chance(0.6) ? m_rng.pick(Words::youthTitles()) : storyTitle();
            w.genre = QStringLiteral("Jug");
            break;
        case Kind::Picture:
            w.title = pictureBookTitle();
            w.genre = QStringLiteral("Bil");
            break;
        case Kind::NonFiction:
            w.title = nonFictionTitle();
            w.genre = QStringLiteral("Sach");
            if (m_rng.chance(0.3)) w.subject = m_rng.pick(Words::schoolSubjects());
            break;
        case Kind::Audio:
            w.title = storyTitle();
            w.genre = QStringLiteral("CD");
            w.subtitle = m_rng.chance(0.7) ? QStringLiteral("Hörbuch, %1 CDs").arg(m_rng.between(1, 6))
                                           : QStringLiteral("Hörspiel");
            break;
        case Kind::Film:
            if (m_rng.chance(0.6)) {
                w.title = storyTitle();
                w.subtitle = QStringLiteral("Spielfilm");
            } else {
                w.title = m_rng.pick(Words::topics()) + QStringLiteral(" – Die Dokumentation");
                w.subtitle = QStringLiteral("Dokumentation, %1 Min.").arg(m_rng.between(25, 95));
            }
            w.genre = QStringLiteral("DVD");
            break;
        case Kind::Game: {
            static const QStringList topicsOfGames = {
                QStringLiteral("Tier"),      QStringLiteral("Ritter"),     QStringLiteral("Piraten"),
                QStringLiteral("Weltraum"),  QStringLiteral("Fußball"),    QStringLiteral("Wald"),
                QStringLiteral("Bauernhof"), QStringLiteral("Geschichte"), QStringLiteral("Erdkunde"),
                QStringLiteral("Märchen")};
            switch (m_rng.below(4)) {
            case 0:
                w.title = QStringLiteral("Das große ") + m_rng.pick(topicsOfGames) + QStringLiteral("-Quiz");
                break;
            case 1:
                w.title = QStringLiteral("Memo der ") + anyNoun().plural;
                break;
            case 2:
                w.title = QStringLiteral("Wettlauf ") + m_rng.pick(Words::places());
                break;
            default:
                w.title = QStringLiteral("Die Jagd nach ") + datDef(anyNoun(), adj());
                break;
            }
            w.subtitle = QStringLiteral("Gesellschaftsspiel für 2–%1 Spieler ab %2 Jahren")
                             .arg(m_rng.between(4, 6))
                             .arg(m_rng.pick(QVector<int>{5, 6, 8, 10}));
            w.genre = QStringLiteral("Sp");
            break;
        }
        default:
            break;
        }
        if (w.subtitle.isEmpty() && m_rng.chance(0.25)) {
            if (w.kind == Kind::Story)
                w.subtitle = m_rng.pick(Words::storySubtitles());
            else if (w.kind == Kind::Youth)
                w.subtitle = m_rng.pick(Words::youthSubtitles());
            else if (w.kind == Kind::Picture)
                w.subtitle = m_rng.pick(Words::pictureBookSubtitles());
        }
        if (w.kind == Kind::NonFiction && m_rng.chance(0.3))
            w.subtitle = QStringLiteral("Sachbuch für Kinder ab %1").arg(m_rng.pick(QVector<int>{6, 8, 10}));

        // Films have an author 30 % of the time, games 50 %, all other kinds always.
        const bool hasAuthor = w.kind == Kind::Film   ? m_rng.chance(0.3)
                               : w.kind == Kind::Game ? m_rng.chance(0.5)
                                                      : true;
        if (hasAuthor) w.authorId = pickAuthor();
        if (w.kind == Kind::NonFiction && m_rng.chance(0.15)) w.coAuthors.append(pickAuthor());

        switch (w.kind) {
        case Kind::Film:
            w.mediatype = m_types.dvd.id;
            w.priceCents = price(7, 19);
            // 90 % of single-copy films and games carry a product code of their own, which
            // makeMedia uses as their barcode.
            if (w.copies == 1 && m_rng.chance(0.9)) w.ean = newProductEan(QStringLiteral("40"));
            break;
        case Kind::Game:
            w.mediatype = m_types.game.id;
            w.priceCents = price(14, 39);
            if (w.copies == 1 && m_rng.chance(0.9)) w.ean = newProductEan(QStringLiteral("4"));
            break;
        case Kind::Audio:
            w.mediatype = m_types.cd.id;
            w.priceCents = price(9, 19);
            if (m_rng.chance(0.7)) {
                w.isbn = newIsbn(w.publisherId);
                w.isbnAsBarcode = w.copies == 1 && m_rng.chance(0.5);
            }
            break;
        default:
            w.mediatype = m_types.book.id;
            w.priceCents = w.kind == Kind::NonFiction ? price(9, 29)
                           : w.kind == Kind::Picture  ? price(12, 16)
                                                      : price(6, 24);
            if (m_rng.chance(0.9)) {
                w.isbn = newIsbn(w.publisherId);
                // Small libraries often take the ISBN as the code of a single copy.
                w.isbnAsBarcode = w.copies == 1 && m_rng.chance(0.1);
            }
            break;
        }
        // The 10-digit ISBN is derived from the 13-digit one.
        if (!w.isbn.isEmpty()) w.isbnShort = BenchCodes::isbn13To10(w.isbn);
        // Non-fiction and any kind not listed get 0.6; series, Harry Potter and magazines set
        // their own values.
        w.popularity = w.kind == Kind::Film      ? 2.0
                       : w.kind == Kind::Picture ? 1.5
                       : w.kind == Kind::Story   ? 1.5
                       : w.kind == Kind::Youth   ? 1.2
                       : w.kind == Kind::Audio   ? 1.0
                       : w.kind == Kind::Game    ? 1.0
                                                 : 0.6;
    }

    void makeSchoolbooks(int copies)
    {
        static const QStringList patterns = {
            QStringLiteral("%1 %2 – Schülerbuch"), QStringLiteral("%1 heute %2"),
            QStringLiteral("Arbeitsheft %1 %2"), QStringLiteral("%1 entdecken %2")};
        QSet<QString> used;
        int made = 0;
        while (made < copies) {
            Work w;
            w.kind = Kind::Schoolbook;
            // A class set of 20 to 32 copies per title; the last one takes only what is left of
            // the share.
            w.copies = std::min(copies - made, m_rng.between(20, 32));
            made += w.copies;
            const QString subject = m_rng.pick(Words::schoolSubjects());
            const int grade = m_rng.between(5, kMaxClass);
            // Only grades below kMaxClass can cover two grades, one time in four.
            const bool twoGrades = grade < kMaxClass && m_rng.chance(0.25);
            QString gradeText =
                twoGrades ? QStringLiteral("%1/%2").arg(grade).arg(grade + 1) : QString::number(grade);
            QString title = m_rng.pick(patterns).arg(subject, gradeText);
            // A title made twice gets " (Neubearbeitung)".
            if (used.contains(title)) title += QStringLiteral(" (Neubearbeitung)");
            used.insert(title);
            w.title = title;
            w.subject = subject;
            w.genre = QStringLiteral("LM");
            w.sbFrom = grade;
            w.sbTo = twoGrades ? grade + 1 : grade;
            // One grade: due at the return date of the school year; two
            // grades lent year by year as well.
            w.sbUseClass = !twoGrades;
            // One of the school publishers, equally likely; publishers drawn by weight only when
            // there are none.
            w.publisherId = m_schoolPublishers.isEmpty() ? pickPublisher() : m_rng.pick(m_schoolPublishers);
            w.authorId = pickAuthor();
            if (m_rng.chance(0.7)) {
                w.coAuthors.append(pickAuthor());
                if (m_rng.chance(0.5)) w.coAuthors.append(pickAuthor());
            }
            w.mediatype = m_types.book.id;
            w.priceCents = price(18, 32);
            w.isbn = newIsbn(w.publisherId);
            w.isbnShort = BenchCodes::isbn13To10(w.isbn);
            addWork(std::move(w));
        }
    }

    void makeSeries(int copies)
    {
        int made = 0;
        // Harry Potter first: every volume several times.
        const QStringList& hp = Words::harryPotterTitles();
        // One work per volume with 3 to 8 copies, author 1 and publisher 1; published from 1998
        // on, a year per volume, which fillCommon keeps unless it lies after acquisition.
        for (int v = 0; v < hp.size() && made < copies; ++v) {
            Work w;
            w.kind = Kind::HarryPotter;
            w.copies = std::min(copies - made, m_rng.between(3, 8));
            made += w.copies;
            w.title = hp[v];
            w.subtitle = QStringLiteral("Band %1").arg(v + 1);
            w.authorId = 1;
            w.publisherId = 1;
            w.genre = QStringLiteral("Fan");
            w.readersAge = QStringLiteral("ab 10");
            w.mediatype = m_types.book.id;
            w.priceCents = price(12, 28);
            w.isbn = newIsbn(w.publisherId);
            w.isbnShort = BenchCodes::isbn13To10(w.isbn);
            w.popularity = 8.0;
            w.published = QDate(1998 + v, 7, 1).addDays(m_rng.between(0, 150));
            addWork(std::move(w));
        }
        // The listed series, then made-up ones ("Die frechen Füchse").
        const QStringList& names = Words::seriesNames();
        QSet<QString> usedNames;
        int s = 0;
        while (made < copies) {
            // The listed series names first, then made-up names drawn until one is unused; each
            // series has 5 to 40 volumes by the same author and publisher.
            QString name = s < names.size() ? names[s] : QString();
            ++s;
            while (name.isEmpty() || usedNames.contains(name))
                name = QStringLiteral("Die ") + adj() + QStringLiteral("en ") + anyNoun().plural;
            usedNames.insert(name);
            const int author = pickAuthor();
            const int publisher = pickPublisher();
            const int volumes = m_rng.between(5, 40);
            for (int v = 1; v <= volumes && made < copies; ++v) {
                Work w;
                w.kind = Kind::Series;
                w.copies = std::min(copies - made, m_rng.between(1, 3));
                made += w.copies;
                w.title = name + QStringLiteral(" – ") + storyTitle();
                w.subtitle = QStringLiteral("Band %1").arg(v);
                w.authorId = author;
                w.publisherId = publisher;
                w.genre = QStringLiteral("Ser");
                w.mediatype = m_types.book.id;
                w.priceCents = price(8, 14);
                w.isbn = newIsbn(w.publisherId);
                w.isbnShort = BenchCodes::isbn13To10(w.isbn);
                w.popularity = 3.0;
                addWork(std::move(w));
            }
        }
    }

    void makeMagazines(int copies)
    {
        const QStringList& names = Words::magazineNames();
        QVector<QString> issn;
        for (int i = 0; i < names.size(); ++i)
            issn.append(QStringLiteral("%1").arg(m_rng.between(1000000, 9999999)));
        // Monthly issues, newest first, spread over the magazines.
        int made = 0;
        // back counts issues across the magazines: with three magazines, back 0..2 are last
        // month's issues and 3..5 the month before.
        for (int back = 0; made < copies; ++back) {
            const QDate month = QDate(m_today.year(), m_today.month(), 1).addMonths(-1 - back / names.size());
            const int m = back % int(names.size());
            Work w;
            w.kind = Kind::Magazine;
            w.copies = 1;
            ++made;
            w.title = names[m] + QStringLiteral(" %1/%2").arg(month.month()).arg(month.year());
            w.subtitle = QStringLiteral("Heft %1/%2").arg(month.month()).arg(month.year());
            w.genre = QStringLiteral("Zs");
            w.publisherId = pickPublisher();
            w.mediatype = m_types.magazine.id;
            w.priceCents = price(3, 5);
            w.published = month;
            // ISSN-based code: 977, seven ISSN digits, two digits for the issue.
            const int variant = (month.year() % 8) * 12 + month.month();
            const QString code = BenchCodes::ean13(QStringLiteral("977") + issn[m] +
                                                   QStringLiteral("%1").arg(variant, 2, 10, QChar('0')));
            if (!m_usedEans.contains(code)) {
                m_usedEans.insert(code);
                w.ean = code;
            }
            w.popularity = 0.3;
            fillCommon(w);
            // Issues arrive in their month.
            w.created = std::min(month.addDays(m_rng.between(0, 10)), m_today.addDays(-1));
            m_works.append(std::move(w));
        }
    }

    void chooseHits()
    {
        // Exactly the known number of titles get the search word: single
        // copies of stories, picture books and audio books.
        const int target = expectedSearchHits(m_size.media);
        // Only single-copy stories, picture books and audio titles qualify, so each hit title is
        // exactly one medium.
        QVector<int> candidates;
        for (int i = 0; i < m_works.size(); ++i) {
            const Work& w = m_works[i];
            if (w.copies == 1 && (w.kind == Kind::Story || w.kind == Kind::Picture || w.kind == Kind::Audio))
                candidates.append(i);
        }
        // Throws invalid_argument, which generateLibrary passes on.
        if (candidates.size() < target) throw std::invalid_argument("too few media for the search figures");
        for (int i = 0; i < target; ++i) {
            // A partial Fisher–Yates shuffle: each step swaps a random later candidate into place,
            // so the target number of distinct works are chosen.
            const int j = i + m_rng.below(int(candidates.size()) - i);
            std::swap(candidates[i], candidates[j]);
            Work& w = m_works[candidates[i]];
            w.hit = true;
            w.title = hitTitle();
            if (w.kind != Kind::Audio) w.genre = QStringLiteral("Fan");
        }
    }

    // ------------------------------------------------------------ media

    void makeMedia()
    {
        // Media rows in the order they were catalogued: ids, inventory
        // numbers and the system's codes count up with the acquisition.
        QVector<int> order(m_works.size());
        for (int i = 0; i < order.size(); ++i)
            order[i] = i;
        // Works sorted by acquisition date; the stable sort keeps works acquired on the same day
        // in the order they were made.
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return m_works[a].created < m_works[b].created; });
        int running = 0;
        for (int wi : order) {
            const Work& w = m_works[wi];
            const Author* author = w.authorId > 0 ? &m_lib.authors[w.authorId - 1] : nullptr;
            QString authorPart;
            // The first three letters of the upper-cased last name: "Weber" gives "WEB", and a
            // double name still gives only three letters.
            if (author)
                for (QChar c : author->lastname.toUpper())
                    if (c.isLetter() && authorPart.size() < 3) authorPart += c;
            // One staff member catalogued all copies of a work.
            const int createUser = staffId();
            for (int c = 0; c < w.copies; ++c) {
                Medium m;
                m.id = int(m_lib.media.size()) + 1;
                m.work = wi;
                m.authorId = w.authorId;
                m.publisherId = w.publisherId;
                m.coAuthors = w.coAuthors;
                m.title = w.title;
                m.subtitle = w.subtitle;
                // Zero-padded to five digits: id 42 gives "00042".
                m.inventoryNo = QStringLiteral("%1").arg(m.id, 5, 10, QChar('0'));
                // A single copy takes its product code, or its ISBN when flagged; every other copy
                // gets a system barcode, and the running number increases only for those.
                if (!w.ean.isEmpty() && w.copies == 1)
                    m.barcode = w.ean;
                else if (w.isbnAsBarcode && w.copies == 1)
                    m.barcode = w.isbn;
                else
                    m.barcode = BenchCodes::mediaBarcode(++running);
                m.isbn = w.isbn;
                m.isbnShort = w.isbnShort;
                m.edition = w.edition;
                m.keywords = w.keywords;
                m.subject = w.subject;
                m.readersAge = w.readersAge;
                // Genre and author letters, e.g. "Fan WEB"; works without an author keep the genre
                // alone.
                m.rlabel = authorPart.isEmpty() ? w.genre : w.genre + ' ' + authorPart;
                m.review = w.review;
                m.publishingDate = w.published;
                m.mediatype = w.mediatype;
                m.priceCents = w.priceCents;
                m.schoolbook = w.kind == Kind::Schoolbook;
                m.sbUseClass = w.sbUseClass;
                m.sbFrom = w.sbFrom;
                m.sbTo = w.sbTo;
                m.created = w.created;
                m.createUser = createUser;
                m.delisted = w.delisted;
                m_lib.media.append(m);
                // Counts copies of hit works, which all have one copy, so it equals the number
                // chosen in chooseHits.
                if (w.hit) ++m_lib.searchHits;
                m_lib.coAuthorLinks += int(w.coAuthors.size());
            }
        }
        // The last system barcode number handed out.
        m_lib.lastMediaRunningNumber = running;
    }

    // ------------------------------------------------------------ loans

    int periodOf(const Medium& m) const
    {
        for (const MediaTypeInfo* t :
             {&m_types.book, &m_types.cd, &m_types.dvd, &m_types.magazine, &m_types.game})
            if (t->id == m.mediatype) return t->maxPeriod > 0 ? t->maxPeriod : 14;
        return 14;
    }

    int extendOf(const Medium& m) const
    {
        for (const MediaTypeInfo* t :
             {&m_types.book, &m_types.cd, &m_types.dvd, &m_types.magazine, &m_types.game})
            if (t->id == m.mediatype) return t->extendPeriod > 0 ? t->extendPeriod : periodOf(m);
        return periodOf(m);
    }

    // A reader who is here from out to back (and, for an open loan, may take
    // one more medium).
    int pickReader(QDate out, QDate back, bool open)
    {
        // The reader must be active on both days; an open loan also needs a reader marked active
        // with fewer than kMaxBooks open loans.
        auto fits = [&](const Reader& r) {
            if (!r.activeOn(out) || !r.activeOn(back)) return false;
            return !open || (r.active && m_openPerReader.value(r.id) < kMaxBooks);
        };
        // 200 tries by weight, then a full pass from a random start; 0 when nobody fits, which
        // callers skip.
        for (int attempt = 0; attempt < 200; ++attempt) {
            const Reader& r = m_lib.readers[m_readerPicker->pick(m_rng)];
            if (fits(r)) return r.id;
        }
        const int n = int(m_lib.readers.size());
        const int start = m_rng.below(n);
        for (int i = 0; i < n; ++i) {
            const Reader& r = m_lib.readers[(start + i) % n];
            if (fits(r)) return r.id;
        }
        return 0;
    }

    void addLoan(int bookIndex, int reader, QDate out, QDate expected, QDate back)
    {
        Loan l;
        l.bookId = m_lib.media[bookIndex].id;
        l.readerId = reader;
        l.out = out;
        l.expected = expected;
        l.back = back;
        l.user = staffId();
        m_lib.loans.append(l);
        // An invalid return date makes the loan open: the medium is marked as out with its due
        // date, and openLoans counts it.
        if (!back.isValid()) {
            Medium& m = m_lib.media[bookIndex];
            m.readerId = reader;
            m.dateOut = out;
            m.dateBack = expected;
            ++m_lib.openLoans;
        }
    }

    void makeLoans()
    {
        const int total = m_size.loans;
        // 1.5 % of all loans stay open: 100000 loans give 1500; school book loans may take up to a
        // tenth.
        const int openTarget = total * 15 / 1000;
        makeSchoolbookLoans(total / 10);
        const int schoolbookLoans = int(m_lib.loans.size());
        // Open school book loans of the current year already count toward the open target, so
        // regular open loans fill only the rest, never below zero.
        const int regularOpen = std::max(0, std::min(openTarget - m_lib.openLoans, total - schoolbookLoans));
        const int regularReturned = std::max(0, total - schoolbookLoans - regularOpen);

        // Media other than school books, with the weekdays they can be lent on.
        const int n = int(m_lib.media.size());
        QVector<int> first(n, 0), last(n, -1);
        QVector<double> weight(n, 0.0);
        for (int i = 0; i < n; ++i) {
            const Medium& m = m_lib.media[i];
            if (m.schoolbook) continue;
            // first and last are weekday indices of the days the medium can be lent: from
            // acquisition or the window start to the day before delisting or yesterday.
            first[i] = m_days.firstOnOrAfter(std::max(m.created, m_windowStart));
            last[i] =
                m_days.lastOnOrBefore(m.delisted.isValid() ? m.delisted.addDays(-1) : m_today.addDays(-1));
            const int span = last[i] - first[i] + 1;
            // Media with fewer than 10 such weekdays keep weight 0 and are never lent.
            if (span < 10) continue;
            // Popularity of the work, a log-normal factor and the share of the window the medium
            // was on the shelf.
            weight[i] =
                m_works[m.work].popularity * std::exp(0.9 * m_rng.gauss()) * span / double(m_days.size());
        }

        // The open loans first: each takes the end of its medium's history.
        QVector<QDate> openOut(n);
        {
            QVector<double> w = weight;
            for (int i = 0; i < n; ++i) {
                const Medium& m = m_lib.media[i];
                // Open loans go only to media not delisted and acquired more than 100 days ago.
                if (m.delisted.isValid() || m.created > m_today.addDays(-100)) w[i] = 0;
            }
            WeightedPicker picker(w);
            int made = 0;
            for (int attempt = 0; made < regularOpen && attempt < regularOpen * 50 && picker.total() > 0;
                 ++attempt) {
                const int i = picker.pick(m_rng);
                // A medium gets at most one open loan.
                if (openOut[i].isValid() || w[i] <= 0) continue;
                const Medium& m = m_lib.media[i];
                const int period = periodOf(m);
                const bool overdue = m_rng.chance(0.2);
                // One open loan in five is overdue, out for its period plus 1..50 days; the others
                // went out within the period. The day is then moved back to a weekday, to the
                // window's first one when it lies before the window.
                QDate out = overdue ? m_today.addDays(-period - m_rng.between(1, 50))
                                    : m_today.addDays(-m_rng.between(0, period - 1));
                out = m_days.at(std::max(0, m_days.lastOnOrBefore(out)));
                QDate due = out.addDays(period);
                if (!overdue && m_rng.chance(0.1)) due = due.addDays(extendOf(m));
                const int reader = pickReader(out, m_today, true);
                if (reader == 0) continue;
                ++m_openPerReader[reader];
                openOut[i] = out;
                addLoan(i, reader, out, due, QDate());
                ++made;
                // The history before the open loan ends two weekdays earlier.
                last[i] = std::min(last[i], m_days.lastOnOrBefore(out) - 2);
            }
        }

        // Returned loans by popularity; even the most wanted medium spends
        // some days on the shelf between two loans.
        QVector<int> count(n, 0), capacity(n, 0);
        QVector<double> w = weight;
        for (int i = 0; i < n; ++i) {
            // Weekdays each loan needs: the period in weekdays (integer division) times 0.6, plus
            // 3, at least 8: a 14-day period gives 10, 6 and 9; a 28-day period gives 20, 12 and
            // 15.
            const int perLoan = std::max(8, int(periodOf(m_lib.media[i]) * 5 / 7 * 0.6) + 3);
            capacity[i] = std::max(0, (last[i] - first[i] + 1) / perLoan);
            if (capacity[i] == 0) w[i] = 0;
        }
        WeightedPicker picker(w);
        int placed = 0;
        // Attempts are capped at 20 per loan wanted, so fewer loans are placed when the media are
        // full.
        for (int attempt = 0;
             placed < regularReturned && picker.total() > 0 && attempt < regularReturned * 20; ++attempt) {
            const int i = picker.pick(m_rng);
            if (count[i] >= capacity[i]) continue;
            ++count[i];
            ++placed;
        }

        // Each medium's loans one after the other in equal slots of its history.
        for (int i = 0; i < n; ++i) {
            const int k = count[i];
            if (k == 0) continue;
            const Medium& m = m_lib.media[i];
            const int period = periodOf(m);
            // A medium never gets more loans than its capacity, so each slot has at least 8
            // weekdays and slot - 1 - dur is never negative.
            const int slot = (last[i] - first[i] + 1) / k;
            for (int j = 0; j < k; ++j) {
                const int s = first[i] + j * slot;
                const bool late = m_rng.chance(0.15);
                const int days = late ? period + m_rng.between(1, 40) : m_rng.between(1, period);
                // Calendar days become weekdays and are kept within 1..slot-1, so the return stays
                // inside the slot: a late loan of 14 + 10 days gives 17 weekdays.
                const int dur = std::clamp(int(std::lround(days * 5.0 / 7.0)), 1, slot - 1);
                const int start = s + m_rng.between(0, slot - 1 - dur);
                const QDate out = m_days.at(start), back = m_days.at(start + dur);
                QDate due = out.addDays(period);
                // 40 % of late loans and 5 % of all were extended, which moves the due date.
                if ((late && m_rng.chance(0.4)) || m_rng.chance(0.05)) due = due.addDays(extendOf(m));
                const int reader = pickReader(out, back, false);
                // A loan without a fitting reader is dropped, so the total can fall short of the
                // size asked for.
                if (reader == 0) continue;
                addLoan(i, reader, out, due, back);
            }
        }

        // The protocol grows with the days: ids in the order of the loans.
        std::stable_sort(m_lib.loans.begin(), m_lib.loans.end(), [](const Loan& a, const Loan& b) {
            if (a.out != b.out) return a.out < b.out;
            return a.bookId < b.bookId;
        });
        for (int i = 0; i < m_lib.loans.size(); ++i)
            m_lib.loans[i].id = i + 1;
    }

    void makeSchoolbookLoans(int limit)
    {
        // Class sets go out in the first weeks of a school year and come back
        // before its return date; the current year's are still out.
        const int currentYear = m_lib.schoolYear.start.year();
        // Key grade · 10000 + year: grade 7 in year Y is 70000 + Y; a pupil counts in every year
        // of the last four in which their grade then lay within 5..kMaxClass.
        QHash<int, QVector<int>> pupilsByGradeAndYear; // grade * 10000 + year -> reader ids
        for (const Reader& r : m_lib.readers) {
            if (!r.isPupil()) continue;
            for (int y = currentYear - 3; y <= currentYear; ++y) {
                const int g = r.grade - (currentYear - y);
                if (g >= 5 && g <= kMaxClass) pupilsByGradeAndYear[g * 10000 + y].append(r.id);
            }
        }
        QVector<int> indices;
        for (int i = 0; i < m_lib.media.size(); ++i)
            if (m_lib.media[i].schoolbook) indices.append(i);

        for (int y = currentYear - 3; y <= currentYear; ++y) {
            // Lending starts 7 to 20 days after August 1 of the school year; years starting before
            // the window or not before today are skipped.
            const QDate lendFrom = QDate(y, 8, 1).addDays(m_rng.between(7, 20));
            if (lendFrom < m_windowStart || lendFrom >= m_today) continue;
            const QDate returnDate(y + 1, 7, 15);
            const bool current = y == currentYear;
            // Key work · 100000 + reader, so a pupil gets at most one copy of a work per school
            // year.
            QSet<qint64> given; // work * 100000 + reader: one copy per pupil
            for (int i : indices) {
                // Stops all school book lending once the limit is reached, so earlier years fill
                // first.
                if (int(m_lib.loans.size()) >= limit) return;
                const Medium& m = m_lib.media[i];
                QDate out = lendFrom.addDays(m_rng.between(0, 14));
                out = m_days.at(std::clamp(m_days.firstOnOrAfter(out), 0, m_days.size() - 1));
                // 55 % of the copies go out in the current year, 60 % in earlier years.
                if (out < m.created || out >= m_today || !m_rng.chance(current ? 0.55 : 0.6)) continue;
                QVector<int> pool;
                for (int g = m.sbFrom; g <= m.sbTo; ++g)
                    pool += pupilsByGradeAndYear.value(g * 10000 + y);
                if (pool.isEmpty()) continue;
                QDate back;
                if (!current) {
                    // Earlier years come back between June 15 and July 14 (95 %) or late up to
                    // July 31, moved back to a weekday; a return not before today or not after
                    // lending is skipped. Current-year loans keep no return date and stay open.
                    back = m_rng.chance(0.95) ? randomDate(QDate(y + 1, 6, 15), QDate(y + 1, 7, 14))
                                              : randomDate(QDate(y + 1, 7, 15), QDate(y + 1, 7, 31));
                    back = m_days.at(std::clamp(m_days.lastOnOrBefore(back), 0, m_days.size() - 1));
                    if (back >= m_today || back <= out) continue;
                }
                int reader = 0;
                // At most 30 tries among the pupils of the covered grades.
                for (int attempt = 0; attempt < 30 && reader == 0; ++attempt) {
                    const int id = m_rng.pick(pool);
                    const Reader& r = m_lib.readers[id - 1];
                    if (!given.contains(qint64(m.work) * 100000 + id) && r.activeOn(out) &&
                        (current ? r.active : r.activeOn(back)))
                        reader = id;
                }
                if (reader == 0) continue;
                given.insert(qint64(m.work) * 100000 + reader);
                // Due on July 15 of the next year, the end of the school year's lending.
                addLoan(i, reader, out, returnDate, back);
            }
        }
    }

    void makeReservations()
    {
        // Some media out on loan are wanted by somebody else.
        for (Medium& m : m_lib.media) {
            // 5 % of media out on loan, school books left out.
            if (m.readerId == 0 || m.schoolbook || !m_rng.chance(0.05)) continue;
            int reader = 0;
            for (int attempt = 0; attempt < 50 && reader == 0; ++attempt) {
                const Reader& r = m_lib.readers[m_readerPicker->pick(m_rng)];
                if (r.active && r.id != m.readerId && r.activeOn(m_today)) reader = r.id;
            }
            if (reader == 0) continue;
            m.reservedReaderId = reader;
            // Reserved from the later of the lending day and a day up to 14 days ago, until the
            // later of due date and today plus kReservationDays; the mail is dated on the first
            // day.
            m.reservedFrom = std::max(m.dateOut, m_today.addDays(-m_rng.between(0, 14)));
            m.reservedUntil = std::max(m.dateBack, m_today).addDays(kReservationDays);
            m.reservedMailSent = m.reservedFrom;
        }
    }

    LibrarySize m_size;
    MediaTypes m_types;
    Rng m_rng;
    QDate m_today, m_windowStart;
    Weekdays m_days;
    Library m_lib;
    int m_staff = 6;
    QVector<int> m_schoolPublishers;
    QVector<Work> m_works;
    QSet<QString> m_usedEans;
    QHash<int, int> m_openPerReader;
    // Each picker is made by its make step; the pick helpers dereference them, so they must not
    // run before makePublishers, makeAuthors or makeReaders.
    std::unique_ptr<WeightedPicker> m_publisherPicker, m_authorPicker, m_readerPicker;
};

} // namespace

Library generateLibrary(const LibrarySize& size, const MediaTypes& types, QDate today)
{
    // Sizes out of range throw invalid_argument before anything is generated; the generator lives
    // only for this call.
    if (size.media < 1000) throw std::invalid_argument("at least 1000 media");
    if (size.readers < 50) throw std::invalid_argument("at least 50 readers");
    if (size.readers > 32000) throw std::invalid_argument("at most 32000 readers (readers.ID is a SMALLINT)");
    if (size.loans < 0) throw std::invalid_argument("no negative number of loans");
    return Generator(size, types, today).run();
}

} // namespace Bench
