// Reservations met while lending and returning.
#include "data/dmTamlo.h"
#include "data/settings.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "tools/allgemein.h"
#include "tools/mail.h"

namespace {

QString shortDate(const QDate& d)
{
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

// An empty end date counts as long past (as a null date did before), an empty
// start date as begun.
bool runOut(const QDate& until, const QDate& today)
{
    return !until.isValid() || until < today;
}

bool notBegun(const QDate& from, const QDate& today)
{
    return from.isValid() && from > today;
}

} // namespace

bool Tdmtamlo_sql::HandleReservation(const QString& L_Type, int bookID, int ReaderID, int Reserved_id,
                                     const QDate& R_from, const QDate& R_until)
{
    // Current values: another workstation may have changed the settings.
    if (!qrySettings->isActive())
        qrySettings->open();
    else if (!qrySettings->isEditing())
        qrySettings->refresh();
    const TSettings settings(qrySettings);

    if (Reserved_id < 1) return true;

    const QDate today = Clock::today();
    const bool out = L_Type.compare(QStringLiteral("OUT"), Qt::CaseInsensitive) == 0;
    const bool servingReserver = ReaderID >= 1 && ReaderID == Reserved_id;
    bool result = true;

    if (out && (runOut(R_until, today) || servingReserver)) {
        ZConnection1->execute(QStringLiteral("Update Books set reserved_readerid=null, reserved_from=null, "
                                             "reserved_until=null\nWhere id = :ID"),
                              {{QStringLiteral("ID"), bookID}});
        result = true;
    }
    if (notBegun(R_from, today)) return result;
    if (runOut(R_until, today) || servingReserver) return result;

    // The reservation runs for another reader.
    const ResultSet reader = ZConnection1->select(
        QStringLiteral("select lastname, firstname, email, Salutation from readers where id = :ID"),
        {{QStringLiteral("ID"), Reserved_id}});
    const QString lastName = reader.value(0, QStringLiteral("LASTNAME")).toString();
    const QString firstName = reader.value(0, QStringLiteral("FIRSTNAME")).toString();
    const QString email = reader.value(0, QStringLiteral("EMAIL")).toString().trimmed();
    const QString salutation = reader.value(0, QStringLiteral("SALUTATION")).toString();
    const QString fullName = firstName + QLatin1Char(' ') + lastName;

    if (out) {
        Dialogs::instance().showMessage(
            QStringLiteral(
                "Dieses Medium ist noch reserviert für den Leser %1 %2 von %3 bis %4. Eine Ausleihe ist "
                "nicht möglich.\n\rUm das Buch zu verleihen muss zunächst der Buchdatensatz geöffnet und "
                "die Reservierung entfernt werden.")
                .arg(firstName, lastName, shortDate(R_from), shortDate(R_until)));
        return false;
    }

    // Back while the reservation runs: put aside, notify, move the end on.
    const int resTime = settings.resTime();
    const QDate heldUntil = today.addDays(resTime);
    Dialogs::instance().showMessage(
        QStringLiteral(
            "Dieses Medium ist reserviert für %1 bis zum %2. Bitte zur Seite legen.\n\rDie Reservierung "
            "wird ab dem heutigen Tag um %3 Tage bis zum %4 verlängert.")
            .arg(fullName, shortDate(R_until), QString::number(resTime), shortDate(heldUntil)));

    const int mailHandling = settings.resMailHandling();
    if (!email.isEmpty() && mailHandling > TSettings::NoMail) {
        const QString title = ZConnection1
                                  ->scalar(QStringLiteral("select TITLE from books where id = :ID"),
                                           {{QStringLiteral("ID"), bookID}})
                                  .toString();
        TMailMessage mail;
        mail.Subject = QStringLiteral("Reserviertes Buch jetzt verfügbar");
        mail.Body = Allgemein::fillPlaceholders(
            settings.resMailText(), {salutation, title, shortDate(heldUntil), settings.libraryName()});
        mail.FromName = settings.libraryName();
        mail.FromAddress = settings.email();
        mail.ToName = fullName;
        mail.ToAddress = email;
        mail.ShowDialog = true;
        // The routes report their own failures; the reservation moves on regardless.
        switch (mailHandling) {
        case TSettings::MailForeground:
            SendMailLink(mail);
            break;
        case TSettings::MailBackgroundWithCopy:
            mail.CopyToSender = true;
            SendMailMapi(mail);
            break;
        case TSettings::MailBackgroundNoCopy:
            SendMailMapi(mail);
            break;
        default:
            break;
        }
    } else if (email.isEmpty() && mailHandling > TSettings::NoMail) {
        Dialogs::instance().showMessage(
            QStringLiteral(
                "Der reservierende Leser hate keine eingetragene EMail-Adresse.\n\rBitte benachrichtigen "
                "Sie %1, dass die Rückgabe erfolgt ist.")
                .arg(fullName));
    }

    ZConnection1->execute(QStringLiteral("Update books set reserved_until = :UNTIL\nwhere id = :ID"),
                          {{QStringLiteral("UNTIL"), heldUntil}, {QStringLiteral("ID"), bookID}});
    return true;
}
