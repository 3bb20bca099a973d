// Reservations met while lending and returning.
#include "data/reservations.h"

#include "data/dmTamlo.h"
#include "data/settings.h"
#include "platform/Clock.h"
#include "platform/Connection.h"
#include "platform/Dialogs.h"
#include "platform/Mail.h"
#include "platform/Text.h"

namespace {

// Formats as two-digit day, two-digit month and four-digit year joined by dots, the form every
// message and mail here uses; an invalid date gives an empty string, so missing reservation dates
// leave gaps in the text.
QString shortDate(const QDate& d)
{
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

// An empty end date counts as long past (as a null date did before), an empty
// start date as begun.
bool runOut(const QDate& until, const QDate& today)
{
    // The comparison is strict: a reservation whose end date is today still runs, and it has run
    // out only from the following day.
    return !until.isValid() || until < today;
}

bool notBegun(const QDate& from, const QDate& today)
{
    // Only a valid start date after today delays the reservation; a start date of today already
    // counts as begun.
    return from.isValid() && from > today;
}

} // namespace

namespace Reservations {

// Decides in two steps: first whether a loan ends the reservation (clear), then, unless the
// reservation has not begun, has run out or belongs to the served reader, whether it blocks the
// loan or holds the returned medium. Traced: a loan to the reserver gives clear only; a loan to
// another reader while it runs gives refuseLoan; a return while it runs for another reader gives
// putAside; a return after it ran out gives an all-false decision, so nothing is written.
Decision decide(LoanDirection direction, const Reservation& reservation, int servedReaderId,
                const QDate& today, int holdDays)
{
    Decision d;
    // A reader id below 1 means no reservation: the default Decision with every flag false goes
    // back, and apply writes nothing.
    if (reservation.readerId < 1) return d;
    // The check against 1 keeps a served id of 0 or below from ever counting as the reserver.
    const bool servingReserver = servedReaderId >= 1 && servedReaderId == reservation.readerId;
    const bool over = runOut(reservation.until, today);
    // clear is set only on loans, so a return after the end date leaves the old columns in place;
    // the next loan of the medium clears them.
    if (direction == LoanDirection::Out && (over || servingReserver)) d.clear = true;
    // clear is set before this early return, so a loan to the reserver or after the end both
    // clears the reservation and goes ahead. A reservation not yet begun lets any loan through
    // without clearing it.
    if (notBegun(reservation.from, today) || over || servingReserver) return d;
    // The reservation runs for another reader.
    if (direction == LoanDirection::Out) {
        d.refuseLoan = true;
    } else {
        d.putAside = true;
        // With holdDays 14 the medium is held until fourteen days after today, counted from the
        // return and not from the old end date; holdDays 0 gives today.
        d.heldUntil = today.addDays(holdDays);
    }
    return d;
}

// Both dates come from the same today, so with days 7 the reservation runs from today to seven
// days later; the pairs are in the order write numbers as V0 to V3.
Columns madeToday(int readerId, const QDate& today, int days)
{
    return {{QStringLiteral("RESERVED_FROM"), today},
            {QStringLiteral("RESERVED_UNTIL"), today.addDays(days)},
            {QStringLiteral("RESERVED_READERID"), readerId},
            {QStringLiteral("RESERVED_MAILSENT"), today}};
}

// Null QVariants make write set all four columns to NULL, including RESERVED_MAILSENT, which the
// clearing in apply keeps.
Columns removed()
{
    return {{QStringLiteral("RESERVED_FROM"), QVariant()},
            {QStringLiteral("RESERVED_UNTIL"), QVariant()},
            {QStringLiteral("RESERVED_READERID"), QVariant()},
            {QStringLiteral("RESERVED_MAILSENT"), QVariant()}};
}

// Builds a single update statement with one named parameter per column, numbered by position: for
// the four pairs of madeToday the text reads RESERVED_FROM = :V0 up to RESERVED_MAILSENT = :V3,
// then the where clause on :ID.
void write(Connection& connection, int bookId, const Columns& columns)
{
    // The column names are this file's own; the values go as parameters.
    QStringList sets;
    SqlParams params{{QStringLiteral("ID"), bookId}};
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // Placeholders are named by index, so they stay distinct even if the same column appears
        // twice in columns.
        const QString name = QStringLiteral("V%1").arg(i);
        sets << columns[i].first + QStringLiteral(" = :") + name;
        params.insert(name, columns[i].second);
    }
    connection.execute(QStringLiteral("update books set ") + sets.join(QStringLiteral(", ")) +
                           QStringLiteral(" where id = :ID"),
                       params);
}

// decide never sets clear and putAside together (clear only on loans, putAside only on returns),
// so the else-if picks one write, or none for refuseLoan or an all-false decision.
void apply(Connection& connection, int bookId, const Decision& decision)
{
    if (decision.clear) {
        write(connection, bookId,
              {{QStringLiteral("RESERVED_READERID"), QVariant()},
               {QStringLiteral("RESERVED_FROM"), QVariant()},
               {QStringLiteral("RESERVED_UNTIL"), QVariant()}});
    } else if (decision.putAside) {
        // Only the end date moves; reader and start date stay, so the reservation keeps running
        // for the same reader until heldUntil.
        write(connection, bookId, {{QStringLiteral("RESERVED_UNTIL"), decision.heldUntil}});
    }
}

} // namespace Reservations

namespace {

// The reserving reader's names, mail address and salutation, read once per HandleReservation for
// the dialogs and the mail.
struct Reserver
{
    QString firstName, lastName, email, salutation;
    // Joins first and last name with one space; with both empty the result is a single space.
    QString fullName() const { return firstName + QLatin1Char(' ') + lastName; }
};

// Values are taken from the first row by column name, so the order of the select list does not
// matter; the mail address is trimmed so one made only of spaces counts as missing in
// notifyReserver.
Reserver readReserver(Connection& connection, int readerId)
{
    const ResultSet r = connection.select(
        QStringLiteral("select lastname, firstname, email, Salutation from readers where id = :ID"),
        {{QStringLiteral("ID"), readerId}});
    return {r.value(0, QStringLiteral("FIRSTNAME")).toString(),
            r.value(0, QStringLiteral("LASTNAME")).toString(),
            r.value(0, QStringLiteral("EMAIL")).toString().trimmed(),
            r.value(0, QStringLiteral("SALUTATION")).toString()};
}

// The mail that tells the reserving reader the medium is back, sent the way
// the settings choose. The routes report their own failures; the reservation
// moves on regardless.
void notifyReserver(Connection& connection, const TSettings& settings, int bookId, const Reserver& reader,
                    const QDate& heldUntil)
{
    const int mailHandling = settings.resMailHandling();
    // Settings at or below NoMail send nothing and show nothing, not even the missing-address
    // message.
    if (mailHandling <= TSettings::NoMail) return;
    // Without an address the librarian is asked to tell the reader in person, and no mail route is
    // tried.
    if (reader.email.isEmpty()) {
        Dialogs::instance().showMessage(
            QStringLiteral(
                "Der reservierende Leser hate keine eingetragene EMail-Adresse.\n\rBitte benachrichtigen "
                "Sie %1, dass die Rückgabe erfolgt ist.")
                .arg(reader.fullName()));
        return;
    }
    // The title is read only after the address check, that is only when a mail is built.
    const QString title = connection
                              .scalar(QStringLiteral("select TITLE from books where id = :ID"),
                                      {{QStringLiteral("ID"), bookId}})
                              .toString();
    TMailMessage mail;
    mail.Subject = QStringLiteral("Reserviertes Buch jetzt verfügbar");
    // The stored mail text receives salutation, title, the hold end date and the library name, in
    // this order.
    mail.Body = Text::fillPlaceholders(
        settings.resMailText(), {reader.salutation, title, shortDate(heldUntil), settings.libraryName()});
    mail.FromName = settings.libraryName();
    mail.FromAddress = settings.email();
    mail.ToName = reader.fullName();
    mail.ToAddress = reader.email;
    mail.ShowDialog = true;
    // A mailHandling value above the known choices reaches default and sends nothing, although the
    // mail was already built.
    switch (mailHandling) {
    case TSettings::MailForeground:
        SendMailLink(mail);
        break;
    case TSettings::MailBackgroundWithCopy:
        // Only this route asks for a copy to the sender.
        mail.CopyToSender = true;
        SendMailMapi(mail);
        break;
    case TSettings::MailBackgroundNoCopy:
        SendMailMapi(mail);
        break;
    default:
        break;
    }
}

} // namespace

// Returns false only when the loan is refused; every other case, a put-aside return included,
// returns true after writing what decide chose. Reserved_id, R_from and R_until are the medium's
// stored reservation, ReaderID the reader at the desk.
bool Tdmtamlo_sql::HandleReservation(LoanDirection L_Type, int bookID, int ReaderID, int Reserved_id,
                                     const QDate& R_from, const QDate& R_until)
{
    // Current values: another workstation may have changed the settings.
    if (!qrySettings->isActive())
        qrySettings->open();
    else if (!qrySettings->isEditing())
        qrySettings->refresh();
    // The refresh above is skipped while the settings row is being edited, so an unsaved edit
    // there is kept; resTime, mail handling and mail text come from this dataset.
    const TSettings settings(qrySettings);

    // resTime serves as the hold period for a return.
    const Reservations::Decision d = Reservations::decide(L_Type, {Reserved_id, R_from, R_until}, ReaderID,
                                                          Clock::today(), settings.resTime());
    // Neither refusal nor hold: no reader lookup and no dialog, only the clearing write when
    // decide set clear.
    if (!d.refuseLoan && !d.putAside) {
        Reservations::apply(*ZConnection1, bookID, d);
        return true;
    }

    // The reader is read only for the two cases that show a name.
    const Reserver reader = readReserver(*ZConnection1, Reserved_id);
    if (d.refuseLoan) {
        Dialogs::instance().showMessage(
            QStringLiteral(
                "Dieses Medium ist noch reserviert für den Leser %1 %2 von %3 bis %4. Eine Ausleihe ist "
                "nicht möglich.\n\rUm das Buch zu verleihen muss zunächst der Buchdatensatz geöffnet und "
                "die Reservierung entfernt werden.")
                .arg(reader.firstName, reader.lastName, shortDate(R_from), shortDate(R_until)));
        // Nothing is written on refusal, so the reservation stays and the caller must stop the
        // loan.
        return false;
    }

    // Back while the reservation runs: put aside, notify, move the end on.
    Dialogs::instance().showMessage(
        QStringLiteral(
            "Dieses Medium ist reserviert für %1 bis zum %2. Bitte zur Seite legen.\n\rDie Reservierung "
            "wird ab dem heutigen Tag um %3 Tage bis zum %4 verlängert.")
            .arg(reader.fullName(), shortDate(R_until), QString::number(settings.resTime()),
                 shortDate(d.heldUntil)));
    // The message, the mail and the write done by apply all use d.heldUntil, so the librarian, the
    // reader and the row see the same end date.
    notifyReserver(*ZConnection1, settings, bookID, reader, d.heldUntil);
    Reservations::apply(*ZConnection1, bookID, d);
    return true;
}
