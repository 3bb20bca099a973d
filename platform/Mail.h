#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// The parameter list shared by the four sending routes.
struct TMailMessage
{
    QString Subject;
    QString Body; // lines separated by "\n\r" (other line breaks are taken too)
    QString FromName;
    QString FromAddress; // also the copy address
    QString ToName;
    QString ToAddress;
    QString AttachPath1; // empty = none
    QString AttachName1;
    QString AttachPath2;
    QString AttachName2;
    bool ShowDialog = false;   // the mail program shows its compose window
    bool CopyToSender = false; // copy to FromAddress and confirm the sending
};

// The four routes. None raises an error to its caller: each reports its own
// failures in a message box and then stops or falls back.
//   SendMailMapi        the mail program through xdg-email (cc, two attachments);
//                       no mail program: notice, then SendMailSmtp
//   SendMailSimpleMapi  the same without copy, first attachment only; any
//                       failure: SendMailSmtp
//   SendMailSmtp        the installation's SMTP relay through libcurl; any
//                       failure: its message, then SendMailLink
//   SendMailLink        a "mailto:" link opened with the shell
void SendMailMapi(const TMailMessage& m);
void SendMailSimpleMapi(const TMailMessage& m);
void SendMailSmtp(const TMailMessage& m);
void SendMailLink(const TMailMessage& m);

namespace Mail {

// The SMTP relay and the maker's support addresses are configuration of the
// installation: machine-scope values under RegistryStore::baseKey():
// SmtpServer, SmtpPort (25), SmtpUser, SmtpPassword, SmtpSender (envelope
// sender; empty = FromAddress), SmtpTls (1 = TLS required, the default; 0 =
// TLS when the server offers it, for a local relay), SmtpTimeout (seconds,
// 30), SupportName ("Orvik Support"), SupportAddress ("support@orvik.de").
struct SmtpSettings
{
    QString server;
    int port = 25;
    QString user;
    QString password;
    QString sender;
    bool tlsRequired = true;
    int timeoutSeconds = 30;
};
SmtpSettings smtpSettings();
QString supportName();
QString supportAddress();

// Results of the mail-program route, named as the Simple MAPI call had them.
enum MapiResult
{
    MapiSuccess = 0,
    MapiUserAbort = 1, // also: no mail program
    MapiFailure = 2,
    MapiLoginFailure = 3,
    MapiInsufficientMemory = 5,
    MapiTooManyFiles = 9,
    MapiTooManyRecipients = 10,
    MapiAttachmentNotFound = 11,
    MapiAttachmentOpenFailure = 12,
    MapiUnknownRecipient = 14,
    MapiBadRecipType = 15,
    MapiTextTooLarge = 18,
    MapiAmbiguousRecipient = 21
};
// The error box of a result; empty for success, 1 and unknown results.
QString mapiErrorText(int result);
// xdg-email's exit status as a result: 3 (a required tool is missing) is
// "no mail program", 2 and 5 are the attachment errors, the rest failures.
int resultOfXdgEmail(int exitCode);
// The arguments handed to xdg-email.
QStringList xdgEmailArguments(const TMailMessage& m, bool withCopy, int maxAttachments);

// "Email wurde an %s gesendet." for the recipient (ShowDialog) and the
// sender (CopyToSender); empty when CopyToSender is not set (no box then).
QString confirmationText(const TMailMessage& m);
// The notice before the background sending when no mail program was found.
QString noMailProgramNotice(const TMailMessage& m);

// Any line break ("\n\r", "\r\n", "\n", "\r") as CR LF.
QString crlfLines(const QString& text);
// "mailto:" + address + "?Subject=" + subject + "&Body=" + body, subject and
// body percent-encoded (a line break becomes %0D%0A), so that "&" or "?" in
// them cannot end the field.
QString mailtoLink(const TMailMessage& m);
// The message as the SMTP route delivers it (headers, UTF-8 text, the
// attachments as a multipart message).
QByteArray smtpMessage(const TMailMessage& m, const QDateTime& date, const QString& envelopeSender = {});

} // namespace Mail
