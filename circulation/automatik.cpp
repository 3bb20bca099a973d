/*
 * Classifies a scanned code and builds the one-line outcomes for the lending window's scanner
 * mode. identify gets the code from scannerText and checks reader cards against the reader
 * searches. Any other code runs the medium searches in the lending window's order, each capped at
 * two rows so one query tells one match from several, and falls back to the reader search only
 * when no medium search hits. actionFor picks return or lend from the medium's holder and the
 * current reader. The Outcome builders compose the German line and the warn flag, and sound plays
 * the matching tone.
 */
#include "circulation/automatik.h"

#include "platform/Connection.h"
#include "platform/Money.h"
#include "platform/Sound.h"

namespace Automatik {

namespace {

QString shortDate(const QDate& d)
{
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

// Up to two rows of a search, as "select first 2" of the search itself.
ResultSet firstTwo(Connection& conn, const QString& searchSql, const QVariantMap& params)
{
    // Wrapping the search as a derived table lets any search statement be limited without changing
    // it; two rows are enough to tell exactly one hit from several.
    return conn.selectReadOnly(QStringLiteral("select first 2 ID from (\n%1\n) found").arg(searchSql),
                               params);
}

bool readerFound(Connection& conn, const QString& text)
{
    // Tries each reader search the text calls for, in order, and stops at the first that finds a
    // row.
    for (const Lending::SearchKind kind : Lending::readerSearchOrder(text))
        if (!firstTwo(conn, Lending::readerSearchSql(kind), Lending::readerSearchParams(text)).isEmpty())
            return true;
    return false;
}

Outcome outcome(Result result, const QString& line, bool warn = false)
{
    return {result, line, warn};
}

} // namespace

Code identify(Connection& conn, const QString& typed)
{
    Code c;
    c.text = Lending::scannerText(typed);
    // A code that is empty after scannerText stays Kind::Unknown and no query is run.
    if (c.text.isEmpty()) return c;
    if (Lending::isReaderCard(c.text)) {
        // A reader card is never searched as a medium: when no active reader matches it, the
        // result is NoReader.
        c.kind = readerFound(conn, c.text) ? Kind::Reader : Kind::NoReader;
        return c;
    }
    const Lending::SearchValues values = Lending::mediumSearchValues(QString(), false, 0, c.text);
    // The first search kind that finds anything decides; later kinds are not tried.
    for (const Lending::SearchKind kind : Lending::mediumSearchOrder(values)) {
        const ResultSet rs =
            firstTwo(conn, Lending::mediumSearchSql(kind), Lending::mediumSearchParams(values));
        if (rs.isEmpty()) continue;
        // SeveralMedia still carries the first found row's ID in bookId.
        c.kind = rs.size() == 1 ? Kind::Medium : Kind::SeveralMedia;
        c.bookId = rs.value(0, 0).toInt();
        return c;
    }
    // Neither a card nor a medium: the text may still match a reader by the reader search;
    // otherwise kind stays Unknown.
    if (readerFound(conn, c.text)) c.kind = Kind::Reader;
    return c;
}

Action actionFor(const Lending::Medium& medium, int currentReaderId)
{
    // A lent medium always comes back, whatever reader is current; a readerId of 0 or below means
    // it is on the shelf.
    if (medium.readerId > 0) return Action::Return;
    return currentReaderId > 0 ? Action::Lend : Action::NoReader;
}

QString readerName(const QString& lastname, const QString& firstname)
{
    // Either part empty gives the other alone, with no stray comma: ("Müller", "") gives "Müller".
    if (firstname.isEmpty()) return lastname;
    if (lastname.isEmpty()) return firstname;
    return lastname + QStringLiteral(", ") + firstname;
}

QString borrowerName(const QString& joined)
{
    // Splits at the first comma only: "Müller,Anna" gives "Müller, Anna", "Müller," gives
    // "Müller", and a text without a comma comes back unchanged.
    const int comma = joined.indexOf(QLatin1Char(','));
    if (comma < 0) return joined;
    return readerName(joined.left(comma), joined.mid(comma + 1));
}

Outcome readerSet(const QString& name)
{
    return outcome(Result::Reader, QStringLiteral("Leser: %1").arg(name));
}

Outcome readerNotFound(const QString& code)
{
    return outcome(Result::Unknown, QStringLiteral("Kein aktiver Leser mit diesem Ausweis: %1").arg(code),
                   true);
}

Outcome readerNotChosen(const QString& code)
{
    return outcome(Result::NotBooked, QStringLiteral("Kein Leser ausgewählt: %1").arg(code));
}

Outcome returned(const QString& title, const QString& borrower, const Lending::Booking& booking)
{
    QString line = QStringLiteral("Zurückgenommen: %1 (von %2)").arg(title, borrower);
    // A negative status means the return found no open loan, so no overdue details are added; days
    // and fee appear only when days is above zero.
    if (booking.status < 0)
        line += QStringLiteral(" – ohne Protokolleintrag");
    else if (booking.days > 0)
        line += QStringLiteral(", %1 Tage verspätet, Mahngebühr %2")
                    .arg(QString::number(booking.days), booking.fee.toString(true));
    return outcome(Result::Returned, line);
}

Outcome notReturned(const QString& title)
{
    // The reason shown is the ChangedElsewhere text; that case ignores the status passed as 0.
    return outcome(Result::NotBooked, QStringLiteral("Nicht zurückgenommen: %1 – %2")
                                          .arg(title, refusalText(Lending::Refusal::ChangedElsewhere, 0)));
}

Outcome lent(const QString& reader, const QString& title, const QDate& due)
{
    QString line = QStringLiteral("Ausgeliehen an %1: %2").arg(reader, title);
    // An invalid due date leaves the line without the " bis" part.
    if (due.isValid()) line += QStringLiteral(" bis ") + shortDate(due);
    return outcome(Result::Lent, line);
}

Outcome refused(const QString& title, Lending::Refusal why, int status)
{
    // The reservation's message comes without the warning; every other check sounds it itself.
    return outcome(Result::NotBooked,
                   QStringLiteral("Nicht ausgeliehen: %1 – %2").arg(title, refusalText(why, status)),
                   why == Lending::Refusal::Reserved);
}

Outcome noReader(const QString& title)
{
    return outcome(Result::NoReader,
                   QStringLiteral("Nicht ausgeliehen: %1 – kein Leser gewählt, bitte zuerst den Leserausweis "
                                  "scannen")
                       .arg(title),
                   true);
}

Outcome mediumNotChosen(const QString& code)
{
    return outcome(Result::NotBooked,
                   QStringLiteral("Nichts gebucht: kein Medium ausgewählt zu %1").arg(code));
}

Outcome unknown(const QString& code)
{
    return outcome(Result::Unknown, QStringLiteral("Unbekannter Code: %1").arg(code), true);
}

QString refusalText(Lending::Refusal why, int status)
{
    using Lending::Refusal;
    switch (why) {
    case Refusal::StillLent:
        return QStringLiteral("noch ausgeliehen");
    case Refusal::Delisted:
        return QStringLiteral("ausgelistet");
    case Refusal::Reserved:
        return QStringLiteral("für einen anderen Leser reserviert");
    case Refusal::Maximum:
        return QStringLiteral("maximale Anzahl Medien erreicht");
    case Refusal::GradeRange:
        return QStringLiteral("Klassenstufe passt nicht");
    case Refusal::NoGradeRange:
        return QStringLiteral("keine Klassenstufen vorgegeben");
    case Refusal::Status:
        // Only the Status case shows the status number.
        return QStringLiteral("Buchung abgelehnt (%1)").arg(status);
    case Refusal::ChangedElsewhere:
        return QStringLiteral("an einem anderen Arbeitsplatz inzwischen gebucht");
    case Refusal::None:
        break;
    }
    // None, and any value the switch does not name, gets the generic text.
    return QStringLiteral("nicht gebucht");
}

void sound(const Outcome& outcome)
{
    // Lent and Returned always play their own tone whatever warn says; the warning plays only for
    // other outcomes that ask for it.
    if (outcome.result == Result::Lent)
        Sound::loanBooked();
    else if (outcome.result == Result::Returned)
        Sound::returnBooked();
    else if (outcome.warn)
        Sound::warning();
}

QDate dueDate(Connection& conn, int protocolId)
{
    // Read only: a writing transaction would cost one more page written to disk after each loan.
    return conn
        .scalarReadOnly(QStringLiteral("select DATE_BACK_EXPECTED from protocol where ID = :ID"),
                        {{QStringLiteral("ID"), protocolId}})
        .toDate();
}

} // namespace Automatik
