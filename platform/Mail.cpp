/*
 * Sends a message by one of three routes, each falling back on the next: the desktop mail program
 * run through xdg-email, an SMTP relay driven by libcurl with settings from the machine-wide
 * store, and finally a mailto link handed to the shell. xdg-email results are mapped onto Mapi
 * result codes. MapiUserAbort, which means no mail program, sends SendMailMapi to SMTP with a copy
 * to the sender, while SendMailSimpleMapi goes to SMTP on any failure. SendMailSmtp logs each
 * attempt, and on failure it shows the error and opens the link. The SMTP message text, with
 * encoded headers and base64 parts, is built here too.
 */
#include "platform/Mail.h"

#include "platform/Dialogs.h"
#include "platform/ErrorLog.h"
#include "platform/RegistryStore.h"
#include "platform/Shell.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTimeZone>
#include <QUrl>
#include <QUuid>
#include <curl/curl.h>

namespace {

// Filled by confirmationText with "Name(address)".
const QString kSent = QStringLiteral("Email wurde an %1 gesendet.");

// How long the mail program may take to hand over; a program still running
// after that shows its compose window and is left to the user.
constexpr int kMailProgramWaitMs = 10000;

QString readMachine(const QString& name, const QString& def = {})
{
    RegistryStore machine(RegistryStore::Scope::Machine);
    return machine.readString(RegistryStore::baseKey(), name, def);
}

// --- the mail-program route -------------------------------------------------

int checkAttachments(const TMailMessage& m, int maxAttachments)
{
    // The second attachment is checked only when maxAttachments > 1, and empty paths are skipped.
    // The first problem found decides the result, and a missing file is reported before an
    // unreadable one.
    QStringList paths{m.AttachPath1};
    if (maxAttachments > 1) paths << m.AttachPath2;
    for (const QString& path : paths) {
        if (path.isEmpty()) continue;
        const QFileInfo info(path);
        if (!info.exists()) return Mail::MapiAttachmentNotFound;
        if (!info.isReadable()) return Mail::MapiAttachmentOpenFailure;
    }
    return Mail::MapiSuccess;
}

// A missing xdg-email yields MapiUserAbort, which the callers take as "no mail program". While
// Shell is recording, the program is handed over and success is reported without waiting.
int runMailProgram(const QStringList& args)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (program.isEmpty()) return Mail::MapiUserAbort;
    if (Shell::isRecording()) {
        Shell::start(program, args);
        return Mail::MapiSuccess;
    }
    // Allocated on the heap because the process may outlive this call.
    auto* process = new QProcess;
    process->start(program, args);
    if (!process->waitForStarted(5000)) {
        delete process;
        return Mail::MapiUserAbort;
    }
    // A program still running after the wait deletes itself when it finishes. Its compose window
    // is then with the user, so the call counts as success.
    if (!process->waitForFinished(kMailProgramWaitMs)) {
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        return Mail::MapiSuccess;
    }
    // A crash gives MapiFailure, and a normal exit is mapped through resultOfXdgEmail.
    const int result = process->exitStatus() == QProcess::NormalExit
                           ? Mail::resultOfXdgEmail(process->exitCode())
                           : int(Mail::MapiFailure);
    delete process;
    return result;
}

void confirm(const TMailMessage& m)
{
    const QString text = Mail::confirmationText(m);
    if (!text.isEmpty()) Dialogs::instance().showMessage(text);
}

// --- the SMTP route ------------------------------------------------------------

struct Upload
{
    QByteArray data;
    qsizetype pos = 0;
};

// libcurl read callback. It copies at most size*count bytes from pos, and returning 0 ends the
// upload. Example: a 1000-byte message with 640 bytes of room gives 640, then 360, then 0.
size_t readUpload(char* buffer, size_t size, size_t count, void* user)
{
    auto* up = static_cast<Upload*>(user);
    const qsizetype room = qsizetype(size * count);
    const qsizetype n = qMin(room, up->data.size() - up->pos);
    if (n <= 0) return 0;
    memcpy(buffer, up->data.constData() + up->pos, size_t(n));
    up->pos += n;
    return size_t(n);
}

QByteArray angleAddress(const QString& address)
{
    // Only trims and wraps. Nothing inside the address is escaped.
    return '<' + address.trimmed().toUtf8() + '>';
}

// Delivers through the relay; the error's own text, empty on success. The
// password goes to libcurl only, never into a text.
QString deliver(const Mail::SmtpSettings& s, const TMailMessage& m)
{
    // The static local runs the global init once per process, before the first handle is made.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    Q_UNUSED(initialised);
    CURL* curl = curl_easy_init();
    if (!curl) return QStringLiteral("Nicht genug Speicher.");

    QString host = s.server.trimmed();
    // A bare IPv6 literal needs brackets in the URL, so "::1" becomes "[::1]". An address already
    // in brackets stays as it is.
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('['))) host = u'[' + host + u']';
    // Port 465 speaks TLS from the start (smtps). Every other port uses plain smtp, upgraded
    // according to CURLOPT_USE_SSL below.
    const bool implicitTls = s.port == 465;
    const QByteArray url = QStringLiteral("%1://%2:%3")
                               .arg(implicitTls ? QStringLiteral("smtps") : QStringLiteral("smtp"), host)
                               .arg(s.port)
                               .toUtf8();
    // The configured sender overrides the From address as the envelope sender. smtpMessage adds a
    // Sender header when the two differ.
    const QString envelope = s.sender.trimmed().isEmpty() ? m.FromAddress.trimmed() : s.sender.trimmed();
    const QByteArray mailFrom = angleAddress(envelope);
    const QByteArray user = s.user.toUtf8();
    QByteArray password = s.password.toUtf8();

    curl_slist* rcpt = nullptr;
    rcpt = curl_slist_append(rcpt, angleAddress(m.ToAddress).constData());
    // The copy to the sender is an extra envelope recipient, matching the Cc header that
    // smtpMessage writes under the same condition.
    if (m.CopyToSender && !m.FromAddress.trimmed().isEmpty())
        rcpt = curl_slist_append(rcpt, angleAddress(m.FromAddress).constData());

    Upload upload{Mail::smtpMessage(m, QDateTime::currentDateTimeUtc(), envelope), 0};
    char errbuf[CURL_ERROR_SIZE] = {0};

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // When TLS is required, CURLUSESSL_ALL makes the transfer fail without TLS. Otherwise TLS is
    // tried and plain text is accepted.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(s.tlsRequired ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    // Credentials are set only when a user is configured, so relays without login are reached
    // anonymously.
    if (!user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, mailFrom.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // The one setting, at least 1 second, bounds both the connect and the whole transfer.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(qMax(1, s.timeoutSeconds)));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(qMax(1, s.timeoutSeconds)));
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);

    const CURLcode rc = curl_easy_perform(curl);
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(curl);
    // The UTF-8 copy of the password is overwritten once the handle is cleaned up.
    password.fill('\0');
    if (rc == CURLE_OK) return {};
    // The detailed error buffer is preferred, and libcurl's generic text for the code is used when
    // it is empty.
    const QString text = QString::fromUtf8(errbuf).trimmed();
    return text.isEmpty() ? QString::fromUtf8(curl_easy_strerror(rc)) : text;
}

// --- message text ----------------------------------------------------------------

QByteArray oneLine(const QString& text)
{
    QString t = text;
    // CR and LF become spaces so that a header value cannot start a new header line.
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t.toUtf8();
}

bool isPlainAscii(const QByteArray& bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) > 126) return false;
    return true;
}

// RFC 2047 words of at most 45 bytes each, never splitting a character.
QByteArray encodedWords(const QString& text)
{
    QList<QByteArray> words;
    QByteArray chunk;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is taken as one character so that its UTF-8 bytes stay in one word. 45
        // bytes encode to 60 base64 characters, plus 12 for the markers. Example: fifty "ä" (100
        // bytes) split into words of 44, 44 and 12 bytes.
        qsizetype len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray ch = text.mid(i, len).toUtf8();
        i += len - 1;
        if (chunk.size() + ch.size() > 45) {
            words << chunk;
            chunk.clear();
        }
        chunk += ch;
    }
    if (!chunk.isEmpty()) words << chunk;
    QList<QByteArray> out;
    for (const QByteArray& w : words)
        out << "=?UTF-8?B?" + w.toBase64() + "?=";
    // Words are joined with CRLF and a space, which folds the header across lines.
    return out.join("\r\n ");
}

QByteArray headerText(const QString& text)
{
    const QByteArray raw = oneLine(text);
    // ASCII text goes out unchanged, and anything else becomes encoded words.
    return isPlainAscii(raw) ? raw : encodedWords(QString::fromUtf8(raw));
}

QByteArray mailbox(const QString& name, const QString& address)
{
    const QByteArray addr = angleAddress(QString::fromUtf8(oneLine(address)));
    const QByteArray n = oneLine(name).trimmed();
    if (n.isEmpty()) return addr;
    if (!isPlainAscii(n)) return encodedWords(QString::fromUtf8(n)) + ' ' + addr;
    QByteArray quoted = n;
    quoted.replace('\\', "\\\\");
    quoted.replace('"', "\\\"");
    return '"' + quoted + "\" " + addr;
}

QByteArray base64Lines(const QByteArray& data)
{
    // Lines of 76 characters, each ending in CRLF. Empty data gives empty output.
    const QByteArray b64 = data.toBase64();
    QByteArray out;
    for (qsizetype i = 0; i < b64.size(); i += 76)
        out += b64.mid(i, 76) + "\r\n";
    return out;
}

} // namespace

namespace Mail {

SmtpSettings smtpSettings()
{
    // A port is taken only in 1..65535, and a positive timeout only, otherwise the SmtpSettings
    // defaults stay. TLS is required unless SmtpTls reads as 0, so a missing value also means
    // required.
    RegistryStore machine(RegistryStore::Scope::Machine);
    const QString key = RegistryStore::baseKey();
    SmtpSettings s;
    s.server = machine.readString(key, QStringLiteral("SmtpServer"));
    bool ok = false;
    const int port = machine.readInteger(key, QStringLiteral("SmtpPort"), &ok);
    if (ok && port > 0 && port < 65536) s.port = port;
    s.user = machine.readString(key, QStringLiteral("SmtpUser"));
    s.password = machine.readString(key, QStringLiteral("SmtpPassword"));
    s.sender = machine.readString(key, QStringLiteral("SmtpSender"));
    const int tls = machine.readInteger(key, QStringLiteral("SmtpTls"), &ok);
    s.tlsRequired = !ok || tls != 0;
    const int timeout = machine.readInteger(key, QStringLiteral("SmtpTimeout"), &ok);
    if (ok && timeout > 0) s.timeoutSeconds = timeout;
    return s;
}

QString supportName()
{
    return readMachine(QStringLiteral("SupportName"), QStringLiteral("Orvik Support"));
}

QString supportAddress()
{
    return readMachine(QStringLiteral("SupportAddress"), QStringLiteral("support@orvik.de"));
}

QString mapiErrorText(int result)
{
    // Codes not listed here, such as MapiSuccess and MapiUserAbort, give an empty text, and the
    // callers then show no error.
    switch (result) {
    case MapiFailure:
        return QStringLiteral("Unbekannter Fehler.");
    case MapiLoginFailure:
        return QStringLiteral("Benutzerlogin (z.B. bei Outlook) fehlgeschlagen.");
    case MapiInsufficientMemory:
        return QStringLiteral("Nicht genug Speicher.");
    case MapiTooManyFiles:
        return QStringLiteral("Zu viele Dateien zum Anhängen.");
    case MapiTooManyRecipients:
        return QStringLiteral("Zu viele Empfänger angegeben.");
    case MapiAttachmentNotFound:
        return QStringLiteral("Datei zum Anhängen nicht gefunden");
    case MapiAttachmentOpenFailure:
        return QStringLiteral("Datei zum Anhängen konnte nicht geöffnet werden.");
    case MapiUnknownRecipient:
        return QStringLiteral(
            "Empfänger nicht in Adressbuch gefunden. (Nur möglich, wenn Emailadresse nicht angegeben.)");
    case MapiBadRecipType:
        return QStringLiteral("Empfängertyp nicht MAPI_TO, MAPI_CC oder MAPI_BCC.");
    case MapiTextTooLarge:
        return QStringLiteral("Text zu groß.");
    case MapiAmbiguousRecipient:
        return QStringLiteral("Empfänger nicht eindeutig. (Nur möglich, wenn Emailadresse nicht angegeben.)");
    default:
        return {};
    }
}

int resultOfXdgEmail(int exitCode)
{
    // Exit codes 0, 2, 3 and 5 have their own results, and every other code is MapiFailure. 3
    // becomes MapiUserAbort, which SendMailMapi answers with the SMTP route.
    switch (exitCode) {
    case 0:
        return MapiSuccess;
    case 2:
        return MapiAttachmentNotFound;
    case 3:
        return MapiUserAbort;
    case 5:
        return MapiAttachmentOpenFailure;
    default:
        return MapiFailure;
    }
}

QStringList xdgEmailArguments(const TMailMessage& m, bool withCopy, int maxAttachments)
{
    QStringList args{QStringLiteral("--utf8")};
    // The sender is copied only when withCopy is set and a From address exists.
    if (withCopy && !m.FromAddress.trimmed().isEmpty())
        args << QStringLiteral("--cc") << m.FromAddress.trimmed();
    args << QStringLiteral("--subject") << m.Subject;
    // Breaks are first made uniform and then reduced to LF for the command line: "a\r\nb\rc"
    // becomes "a\nb\nc".
    QString body = crlfLines(m.Body);
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    args << QStringLiteral("--body") << body;
    if (!m.AttachPath1.isEmpty()) args << QStringLiteral("--attach") << m.AttachPath1;
    if (maxAttachments > 1 && !m.AttachPath2.isEmpty()) args << QStringLiteral("--attach") << m.AttachPath2;
    // The address goes in as a mailto URI so that it cannot pass for an option.
    if (!m.ToAddress.trimmed().isEmpty())
        args << QStringLiteral("mailto:") +
                    QString::fromLatin1(QUrl::toPercentEncoding(m.ToAddress.trimmed(), "@+"));
    return args;
}

QString confirmationText(const TMailMessage& m)
{
    // With no copy to the sender nothing is confirmed. The recipient's line is added only when
    // ShowDialog is set, and the sender's line always.
    if (!m.CopyToSender) return {};
    QStringList lines;
    if (m.ShowDialog) lines << kSent.arg(m.ToName + QLatin1Char('(') + m.ToAddress + QLatin1Char(')'));
    lines << kSent.arg(m.FromName + QLatin1Char('(') + m.FromAddress + QLatin1Char(')'));
    return lines.join(QStringLiteral("\n\r"));
}

QString noMailProgramNotice(const TMailMessage& m)
{
    return QStringLiteral("Tamlo konnte das Standard-EMail-Programm nicht ermitteln.\n\rDie Mail wird im "
                          "Hintergrund gesendet und Sie erhalten eine Kopie in CC an ") +
           m.FromAddress + QLatin1Char('.');
}

QString crlfLines(const QString& text)
{
    QString out;
    out.reserve(text.size() + 16);
    // Example: "a\n\rb\r\rc" becomes "a\r\nb\r\n\r\nc". The mixed pair is one break, while two
    // equal characters are two breaks.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            // "\n\r" and "\r\n" are one break each.
            if (i + 1 < text.size() &&
                (text.at(i + 1) == QLatin1Char('\n') || text.at(i + 1) == QLatin1Char('\r')) &&
                text.at(i + 1) != c)
                ++i;
            out += QStringLiteral("\r\n");
        } else {
            out += c;
        }
    }
    return out;
}

QString mailtoLink(const TMailMessage& m)
{
    // Subject and body are normalised to CRLF before percent-encoding. No attachments can travel
    // in the link.
    return QStringLiteral("mailto:") +
           QString::fromLatin1(QUrl::toPercentEncoding(m.ToAddress.trimmed(), "@+")) +
           QStringLiteral("?Subject=") + QString::fromLatin1(QUrl::toPercentEncoding(crlfLines(m.Subject))) +
           QStringLiteral("&Body=") + QString::fromLatin1(QUrl::toPercentEncoding(crlfLines(m.Body)));
}

QByteArray smtpMessage(const TMailMessage& m, const QDateTime& date, const QString& envelopeSender)
{
    QByteArray h;
    // The C locale keeps the day and month names in English whatever the user's locale is. The
    // time is converted to UTC to match "+0000".
    h += "Date: " +
         QLocale::c().toString(date.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss")).toLatin1() +
         " +0000\r\n";
    h += "From: " + mailbox(m.FromName, m.FromAddress) + "\r\n";
    // The Sender header is written only when the envelope sender differs from From, ignoring case.
    if (!envelopeSender.isEmpty() &&
        envelopeSender.compare(m.FromAddress.trimmed(), Qt::CaseInsensitive) != 0)
        h += "Sender: " + angleAddress(QString::fromUtf8(oneLine(envelopeSender))) + "\r\n";
    h += "To: " + mailbox(m.ToName, m.ToAddress) + "\r\n";
    if (m.CopyToSender && !m.FromAddress.trimmed().isEmpty())
        h += "Cc: " + mailbox(m.FromName, m.FromAddress) + "\r\n";
    h += "Subject: " + headerText(m.Subject) + "\r\n";
    h += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@tamlo>\r\n";
    h += "MIME-Version: 1.0\r\n";
    h += "X-Priority: 1\r\nImportance: high\r\n";

    const QByteArray text = base64Lines(crlfLines(m.Body).toUtf8());
    const QByteArray textHeaders =
        "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n";
    QList<QPair<QString, QString>> files;
    if (!m.AttachPath1.isEmpty()) files.append({m.AttachPath1, m.AttachName1});
    if (!m.AttachPath2.isEmpty()) files.append({m.AttachPath2, m.AttachName2});
    // Without attachments the message is a single text part with no multipart wrapper.
    if (files.isEmpty()) return h + textHeaders + "\r\n" + text;

    // A fresh UUID per message keeps the boundary from appearing in the base64 parts.
    const QByteArray boundary = "tamlo-" + QUuid::createUuid().toString(QUuid::Id128).toLatin1();
    h += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    h += "--" + boundary + "\r\n" + textHeaders + "\r\n" + text;
    for (const auto& [path, shownName] : files) {
        QFile file(path);
        // A file that cannot be opened gives an empty part rather than an error. checkAttachments
        // guards only the mail-program route.
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        const QString name = shownName.isEmpty() ? QFileInfo(path).fileName() : shownName;
        h += "--" + boundary + "\r\n";
        h += "Content-Type: application/octet-stream\r\n";
        h += "Content-Transfer-Encoding: base64\r\n";
        // The file name goes through headerText, and double quotes become single ones so the
        // quoted parameter stays closed.
        h += "Content-Disposition: attachment; filename=\"" + headerText(name).replace('"', "'") +
             "\"\r\n\r\n";
        h += base64Lines(bytes);
    }
    h += "--" + boundary + "--\r\n";
    return h;
}

} // namespace Mail

void SendMailMapi(const TMailMessage& m)
{
    // Both attachments count here, and the copy to the sender goes as Cc when CopyToSender is set.
    // Success confirms, MapiUserAbort switches to SMTP, and any other code shows its text.
    int result = checkAttachments(m, 2);
    if (result == Mail::MapiSuccess) result = runMailProgram(Mail::xdgEmailArguments(m, m.CopyToSender, 2));
    if (result == Mail::MapiSuccess) {
        confirm(m);
        return;
    }
    if (result == Mail::MapiUserAbort) {
        // No mail program: the background sending with the copy the notice promises.
        Dialogs::instance().showMessage(Mail::noMailProgramNotice(m));
        // The copy is forced so that the notice's promise holds. ShowDialog makes the confirmation
        // name both recipients.
        TMailMessage background = m;
        background.ShowDialog = true;
        background.CopyToSender = true;
        SendMailSmtp(background);
        return;
    }
    const QString text = Mail::mapiErrorText(result);
    if (!text.isEmpty()) Dialogs::instance().error(text);
}

void SendMailSimpleMapi(const TMailMessage& m)
{
    // Only the first attachment and no copy go to the mail program. Any failure, including a
    // missing attachment, falls to SMTP without an error dialog.
    int result = checkAttachments(m, 1);
    if (result == Mail::MapiSuccess) result = runMailProgram(Mail::xdgEmailArguments(m, false, 1));
    if (result == Mail::MapiSuccess) {
        confirm(m);
        return;
    }
    SendMailSmtp(m);
}

void SendMailSmtp(const TMailMessage& m)
{
    // With no server configured, the error text is set without trying to deliver. Every attempt is
    // logged with server, port, recipient and outcome. On failure the error is shown and the
    // mailto link is opened as the last route.
    const Mail::SmtpSettings s = Mail::smtpSettings();
    QString error;
    if (s.server.trimmed().isEmpty())
        error = QStringLiteral("Für den Mailversand im Hintergrund ist kein SMTP-Server eingerichtet.");
    else
        error = deliver(s, m);
    ErrorLog::appendApplicationCall(QStringLiteral("SendMailSmtp ") + s.server + QLatin1Char(':') +
                                    QString::number(s.port) + QStringLiteral(" an ") + m.ToAddress +
                                    QStringLiteral(": ") + (error.isEmpty() ? QStringLiteral("OK") : error));
    if (error.isEmpty()) {
        confirm(m);
        return;
    }
    Dialogs::instance().error(error);
    SendMailLink(m);
}

void SendMailLink(const TMailMessage& m)
{
    // A link that cannot be opened is told by Shell::open itself, with the link.
    Shell::open(Mail::mailtoLink(m));
}
