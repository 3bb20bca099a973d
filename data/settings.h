#pragma once

#include "platform/Money.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

class Dataset;

// Typed view of the single settings row in the shared dataset qrySettings,
// with the defaults that hold for empty columns, so that no window parses
// columns itself. Cheap to copy; it keeps only the dataset pointer. Reading
// opens the dataset when it is closed (the settings window closes it when it
// ends). Setters put the row into edit and set the value; post() writes it
// through the dataset's update statement, cancel() drops it.
class TSettings
{
public:
    explicit TSettings(Dataset* qrySettings);

    Dataset* dataset() const { return m_ds; }

    // Values of the coded text and flag columns.
    enum LibraryType
    {
        SchoolLibrary = 0,
        PublicLibrary = 1
    };
    enum IdCardPicture
    {
        IdCardLogo = 0,
        IdCardReaderPicture = 1
    };
    enum InvAddYear
    {
        YearNone = 0,
        YearAfterNumber = 1,
        YearBeforeNumber = 2
    };
    enum BookLabelType
    {
        SimpleLabels = 0,
        BookDataLabels = 1
    };
    enum ReadPromotion
    {
        Lepion = 0,
        Antolin = 1
    };
    enum ShowNearMaxCount
    {
        WarnAbove = 0,
        WarnOneBefore = 1,
        WarnAtMaximum = 2
    };
    enum ResMailHandling
    {
        NoMail = 0,
        MailForeground = 1,
        MailBackgroundWithCopy = 2,
        MailBackgroundNoCopy = 3
    };

    static constexpr int kDefaultHistoryStart = 30;
    static constexpr int kDefaultInvAppPort = 20010;

    // --- key and audit columns ---
    int id() const;
    int mandant() const;
    QDate createDate() const;
    int createUser() const;
    QDate updateDate() const;
    int updateUser() const;

    // --- library data ---
    QString libraryName() const;
    QString zip() const;
    QString city() const;
    QString street() const;
    QString postcode() const;
    QString phone() const;
    QString email() const;
    QByteArray logo() const;
    int idcardPicture() const;   // IdCardPicture
    int libraryType() const;     // LibraryType; empty reads as a school library
    QString countryCode() const; // "DE" when empty

    // --- school data and lending ---
    int maxClass() const;
    QDate schoolPeriodStart() const; // null QDate when empty
    QDate schoolPeriodEnd() const;
    QDate schoolBookReturnDate() const;
    Money replacementFee() const;
    int maxBooks() const;
    int showNearMaxCount() const; // ShowNearMaxCount
    int historyStart() const;     // days; 0 or empty counts as 30
    int readPromotion() const;    // ReadPromotion
    bool showTips() const;
    int skin() const;
    int itemDataService() const;
    // Week of the loan from which reminder stage 1..3 applies.
    int reminder(int stage) const;

    // --- inventory numbers and labels ---
    bool invAuto() const;
    QString invPrefix() const;
    int invLenght() const;  // the column's own spelling
    int invAddYear() const; // InvAddYear
    bool invResetYear() const;
    int invYear() const;
    int bookLabelType() const; // BookLabelType

    // --- captions of the free fields: FT1NAME..FT5NAME, FB1NAME..FB8NAME ---
    QString ftName(int n) const;
    QString fbName(int n) const;

    // --- report templates ---
    QString repPath() const;
    // The template file of a report key (a REP_ column, any case).
    QString reportSetting(const QString& column) const;
    QString repSimpleLabel() const;
    QString repMediaLabel() const;
    QString repMediaLabelMulti() const;
    QString repLend() const;
    QString repReceipt() const;
    QString repInvList() const;
    QString repInvCountList() const;
    QString repReaders() const;
    QString repIdCards() const;
    QString repStatistics() const;
    QString repReminder() const;
    QString repReplacement() const;
    QString repSchoolbooksSingle() const;
    QString repSchoolbooksClass() const;
    // The REP_ columns in the order the settings window stores them.
    static QStringList reportColumns();

    // --- password, reservations, backup, collation, internet ---
    QString simplePassword() const; // MD5 digest; empty = none
    int resTime() const;
    int resMailHandling() const; // ResMailHandling
    QString resMailText() const;
    QString backupDir() const; // the three backup folders, trimmed
    QString backupDirShare() const;
    QString backupDirLocal() const;
    QString useCollation() const;
    QString collationClause() const; // "COLLATE <name>" or empty
    QString proxyName() const;
    int proxyPort() const;
    QString proxyUser() const;
    // The proxy password lives in the machine settings (a secret), not in
    // the row; the column PROXYPASSWORD stays unused.
    QString proxyPassword() const;
    static QString proxyPasswordKey() { return QStringLiteral("Software/Orvik/Tamlo/Proxy"); }
    static QString storedProxyPassword();
    // False when the machine settings cannot be written (no right).
    static bool storeProxyPassword(const QString& password);
    int invAppPort() const; // 0 or empty counts as 20010
    double databaseVersion() const;

    // --- setters (edit + setValue; post() writes) ---
    void setLibraryName(const QString& v);
    void setZip(const QString& v);
    void setCity(const QString& v);
    void setStreet(const QString& v);
    void setPhone(const QString& v);
    void setEmail(const QString& v);
    void setLogo(const QByteArray& bitmap);
    void setIdcardPicture(int v);
    void setLibraryType(int v);
    void setMaxClass(int v);
    void setSchoolPeriodStart(const QDate& v);
    void setSchoolPeriodEnd(const QDate& v);
    void setSchoolBookReturnDate(const QDate& v);
    void setReplacementFee(Money v);
    void setMaxBooks(int v);
    void setShowNearMaxCount(int v);
    void setHistoryStart(int days);
    void setReadPromotion(int v);
    void setShowTips(bool v);
    void setSkin(int v);
    void setItemDataService(int v);
    void setReminder(int stage, int week);
    void setInvAuto(bool v);
    void setInvPrefix(const QString& v);
    void setInvLenght(int v);
    void setInvAddYear(int v);
    void setInvResetYear(bool v);
    void setInvYear(int v);
    void setBookLabelType(int v);
    void setFtName(int n, const QString& v);
    void setFbName(int n, const QString& v);
    void setRepPath(const QString& v);
    void setReportSetting(const QString& column, const QString& file);
    // An empty digest removes the password (null column).
    void setSimplePassword(const QString& digest);
    void setResTime(int days);
    void setResMailHandling(int v);
    void setResMailText(const QString& v);
    void setBackupDir(const QString& v);
    void setBackupDirShare(const QString& v);
    void setBackupDirLocal(const QString& v);
    void setUseCollation(const QString& v);
    void setProxyName(const QString& v);
    void setProxyPort(int v);
    void setProxyUser(const QString& v);
    bool setProxyPassword(const QString& v); // machine settings, at once
    void setInvAppPort(int v);

    // Writes a pending edit; false when an event stopped it. DbError on
    // database errors (the row stays in edit).
    bool post();
    void cancel();
    bool isEditing() const;

    // The settings window's first activation: an empty port becomes 20010
    // and is posted at once. True when it wrote.
    bool ensureInvAppPort();

    // --- rules behind the columns ---
    static int historyStartOrDefault(const QVariant& value);
    static QString countryCodeOrDefault(const QVariant& value);
    static int invAppPortOrDefault(const QVariant& value);
    // The clause appended to text sort columns: empty for an empty name.
    static QString collationClause(const QString& useCollation);
    // Prefix, number zero-padded to length digits, the year after ("-" year)
    // or before (year "-") the number as addYear says.
    static QString inventoryNumber(const QString& prefix, int length, int addYear, int year, qint64 number);
    // The settings window's example: number 1, empty when automatic
    // numbers are off.
    static QString inventoryNumberPreview(bool invAuto, const QString& prefix, int length, int addYear,
                                          int year);
    // A maximum of 1 together with the warning "at the maximum" would warn at
    // every loan; the settings window refuses that combination.
    static bool isNearMaxCombinationAllowed(const QString& maxBooksText, int showNearMaxCount);

private:
    QVariant raw(const QString& column) const;
    int intValue(const QString& column) const;
    QString textValue(const QString& column) const;
    bool flag(const QString& column) const;
    int codeValue(const QString& column) const;
    void set(const QString& column, const QVariant& value);
    void ensureOpen() const;

    Dataset* m_ds;
};
