/*
 * Reads and writes the library's settings through a dataset holding the settings row. Every getter
 * goes through raw, which opens the dataset and moves to its first row when it is inactive, then
 * converts the named column by one rule: toInt, toString, a 0/1 flag, a text code or a default for
 * empty values. Setters go through set, which enters edit mode once; changes stay in the dataset
 * until post saves them or cancel drops them. Static helpers apply the default and layout rules to
 * loose values, and the proxy password lives in the machine-scope RegistryStore instead of the
 * row.
 */
#include "data/settings.h"

#include "platform/Dataset.h"
#include "platform/RegistryStore.h"

#include <stdexcept>

namespace {

// The column name is built before the range check so the error names it: ftColumn(6) throws
// std::out_of_range mentioning FT6NAME, while ftColumn(5) gives FT5NAME.
QString numbered(const char* pattern, int n, int last)
{
    const QString column = QString::fromLatin1(pattern).arg(n);
    if (n < 1 || n > last)
        throw std::out_of_range(QStringLiteral("Die Spalte %1 gibt es nicht.").arg(column).toStdString());
    return column;
}

// Column families and their last numbers: FT up to 5, FB up to 8 and reminder stages up to 3, each
// starting at 1.
QString ftColumn(int n)
{
    return numbered("FT%1NAME", n, 5);
}
QString fbColumn(int n)
{
    return numbered("FB%1NAME", n, 8);
}
QString reminderColumn(int stage)
{
    return numbered("REMINDER%1", stage, 3);
}

} // namespace

// Only keeps the dataset pointer; nothing is opened until the first read or write, and the dataset
// must outlive this object.
TSettings::TSettings(Dataset* qrySettings) : m_ds(qrySettings) {}

// ---------------------------------------------------------------- plumbing

void TSettings::ensureOpen() const
{
    // An active dataset is left on its current row; only an inactive one is opened and moved to
    // the first row.
    if (!m_ds->isActive()) {
        m_ds->open();
        m_ds->first();
    }
}

QVariant TSettings::raw(const QString& column) const
{
    ensureOpen();
    return m_ds->value(column);
}

int TSettings::intValue(const QString& column) const
{
    // A null or non-numeric value converts to 0.
    return raw(column).toInt();
}

QString TSettings::textValue(const QString& column) const
{
    return raw(column).toString();
}

// Flags are 0 or 1; null counts as 0.
bool TSettings::flag(const QString& column) const
{
    // Only exactly 1 is true; 2 or -1 also read as false.
    return intValue(column) == 1;
}

// Choices stored as text ("0", "1", "2"); empty or anything else reads as 0.
int TSettings::codeValue(const QString& column) const
{
    bool ok = false;
    // Surrounding spaces are ignored, so " 2 " reads as 2.
    const int v = textValue(column).trimmed().toInt(&ok);
    return ok ? v : 0;
}

void TSettings::set(const QString& column, const QVariant& value)
{
    ensureOpen();
    // Edit mode is entered only once, so several setters collect their values in one edit that a
    // single post saves.
    if (!m_ds->isEditing()) m_ds->edit();
    m_ds->setValue(column, value);
}

bool TSettings::post()
{
    // Returns the dataset's answer, so a failed save shows as false.
    return m_ds->post();
}

void TSettings::cancel()
{
    // Drops every value set since edit began, but not the proxy password, which is written
    // elsewhere at once.
    m_ds->cancel();
}

bool TSettings::isEditing() const
{
    return m_ds->isEditing();
}

// ---------------------------------------------------------------- rules

int TSettings::historyStartOrDefault(const QVariant& value)
{
    // Only 0, which null and non-numeric values also become, falls back to kDefaultHistoryStart;
    // negative values are kept.
    const int days = value.toInt();
    return days == 0 ? kDefaultHistoryStart : days;
}

QString TSettings::countryCodeOrDefault(const QVariant& value)
{
    const QString code = value.toString().trimmed();
    // Spaces alone count as empty, so the country code falls back to DE.
    return code.isEmpty() ? QStringLiteral("DE") : code;
}

int TSettings::invAppPortOrDefault(const QVariant& value)
{
    const int port = value.toInt();
    // Same rule for the port: 0, null or non-numeric gives kDefaultInvAppPort.
    return port == 0 ? kDefaultInvAppPort : port;
}

QString TSettings::collationClause(const QString& useCollation)
{
    const QString name = useCollation.trimmed();
    // With "UNICODE" the result is "COLLATE UNICODE"; an empty or blank name gives an empty string
    // and no clause.
    return name.isEmpty() ? QString() : QStringLiteral("COLLATE ") + name;
}

QString TSettings::inventoryNumber(const QString& prefix, int length, int addYear, int year, qint64 number)
{
    // Zero-padded to length but never cut: prefix B, length 5 and number 42 give B00042, while
    // number 1234567 stays whole.
    const QString running = QString::number(number).rightJustified(length, QLatin1Char('0'));
    switch (addYear) {
    case YearAfterNumber:
        // YearAfterNumber puts a hyphen and the year after the running number, YearBeforeNumber
        // puts year and hyphen before it; any other code gives no year.
        return prefix + running + QLatin1Char('-') + QString::number(year);
    case YearBeforeNumber:
        return prefix + QString::number(year) + QLatin1Char('-') + running;
    default:
        return prefix + running;
    }
}

QString TSettings::inventoryNumberPreview(bool invAuto, const QString& prefix, int length, int addYear,
                                          int year)
{
    // Shows how number 1 would look with the given layout; empty when numbers are not assigned
    // automatically.
    return invAuto ? inventoryNumber(prefix, length, addYear, year, 1) : QString();
}

bool TSettings::isNearMaxCombinationAllowed(const QString& maxBooksText, int showNearMaxCount)
{
    const QString text = maxBooksText.trimmed();
    bool ok = false;
    const int maxBooks = text.toInt(&ok);
    // The only refused combination is a maximum of exactly 1 book with the warning at the maximum;
    // " 1 " trims to 1 and is refused, while text that is no number, such as empty, allows any
    // choice.
    return !(ok && maxBooks == 1 && showNearMaxCount == WarnAtMaximum);
}

bool TSettings::ensureInvAppPort()
{
    // Reads the raw column, not invAppPort(), which would turn 0 into the default and hide the
    // missing port. Returns false without writing when a port is set, otherwise the result of the
    // post.
    if (intValue(QStringLiteral("INVAPPPORT")) != 0) return false;
    setInvAppPort(kDefaultInvAppPort);
    return post();
}

// ---------------------------------------------------------------- getters

int TSettings::id() const
{
    return intValue(QStringLiteral("ID"));
}
int TSettings::mandant() const
{
    return intValue(QStringLiteral("MANDANT"));
}
QDate TSettings::createDate() const
{
    return raw(QStringLiteral("CREATEDATE")).toDate();
}
int TSettings::createUser() const
{
    return intValue(QStringLiteral("CREATEUSER"));
}
QDate TSettings::updateDate() const
{
    return raw(QStringLiteral("UPDATEDATE")).toDate();
}
int TSettings::updateUser() const
{
    return intValue(QStringLiteral("UPDATEUSER"));
}

QString TSettings::libraryName() const
{
    return textValue(QStringLiteral("LIBRARYNAME"));
}
QString TSettings::zip() const
{
    return textValue(QStringLiteral("ZIP"));
}
QString TSettings::city() const
{
    return textValue(QStringLiteral("CITY"));
}
QString TSettings::street() const
{
    return textValue(QStringLiteral("STREET"));
}
QString TSettings::postcode() const
{
    return textValue(QStringLiteral("POSTCODE"));
}
QString TSettings::phone() const
{
    return textValue(QStringLiteral("PHONE"));
}
QString TSettings::email() const
{
    return textValue(QStringLiteral("EMAIL"));
}
QByteArray TSettings::logo() const
{
    return raw(QStringLiteral("LOGO")).toByteArray();
}
// Stored as text, so it is read as a code; the setter writes QString::number to match.
int TSettings::idcardPicture() const
{
    return codeValue(QStringLiteral("IDCARD_PICTURE"));
}
int TSettings::libraryType() const
{
    return codeValue(QStringLiteral("LIBRARYTYPE"));
}
QString TSettings::countryCode() const
{
    return countryCodeOrDefault(raw(QStringLiteral("COUNTRYCODE")));
}

int TSettings::maxClass() const
{
    return intValue(QStringLiteral("MAXCLASS"));
}
QDate TSettings::schoolPeriodStart() const
{
    return raw(QStringLiteral("SCHOOLPERIODSTART")).toDate();
}
QDate TSettings::schoolPeriodEnd() const
{
    return raw(QStringLiteral("SCHOOLPERIODEND")).toDate();
}
QDate TSettings::schoolBookReturnDate() const
{
    return raw(QStringLiteral("SCHOOLBOOKRETURNDATE")).toDate();
}

Money TSettings::replacementFee() const
{
    const QVariant v = raw(QStringLiteral("REPLACEMENTFEE"));
    // Null gives a default Money; a stored Money is taken as it is, and any other value is
    // converted from double, e.g. 2.5 through Money::fromDouble.
    if (v.isNull()) return Money();
    if (v.userType() == qMetaTypeId<Money>()) return v.value<Money>();
    return Money::fromDouble(v.toDouble());
}

int TSettings::maxBooks() const
{
    return intValue(QStringLiteral("MAXBOOKS"));
}
int TSettings::showNearMaxCount() const
{
    return intValue(QStringLiteral("SHOW_NEARMAXCOUNT"));
}
int TSettings::historyStart() const
{
    return historyStartOrDefault(raw(QStringLiteral("HISTORYSTART")));
}
int TSettings::readPromotion() const
{
    return intValue(QStringLiteral("READPROMOTION"));
}
bool TSettings::showTips() const
{
    return flag(QStringLiteral("SHOWTIPS"));
}
int TSettings::skin() const
{
    return intValue(QStringLiteral("SKIN"));
}
int TSettings::itemDataService() const
{
    return intValue(QStringLiteral("ITEMDATASERVICE"));
}
int TSettings::reminder(int stage) const
{
    // A stage outside 1 to 3 throws before the dataset is touched.
    return intValue(reminderColumn(stage));
}

bool TSettings::invAuto() const
{
    return flag(QStringLiteral("INV_AUTO"));
}
QString TSettings::invPrefix() const
{
    return textValue(QStringLiteral("INV_PREFIX"));
}
int TSettings::invLenght() const
{
    return intValue(QStringLiteral("INV_LENGHT"));
}
int TSettings::invAddYear() const
{
    // A text code whose value picks the year placement in inventoryNumber.
    return codeValue(QStringLiteral("INV_ADDYEAR"));
}
bool TSettings::invResetYear() const
{
    return flag(QStringLiteral("INV_RESETYEAR"));
}
int TSettings::invYear() const
{
    return intValue(QStringLiteral("INV_YEAR"));
}
int TSettings::bookLabelType() const
{
    return codeValue(QStringLiteral("BOOKLABEL_TYPE"));
}

QString TSettings::ftName(int n) const
{
    return textValue(ftColumn(n));
}
QString TSettings::fbName(int n) const
{
    return textValue(fbColumn(n));
}

QString TSettings::repPath() const
{
    return textValue(QStringLiteral("REP_PATH"));
}
QString TSettings::reportSetting(const QString& column) const
{
    // Reads any column by the name given, without checking it; the names from reportColumns are
    // meant for it.
    return textValue(column);
}
QString TSettings::repSimpleLabel() const
{
    return textValue(QStringLiteral("REP_SIMPLELABEL"));
}
QString TSettings::repMediaLabel() const
{
    return textValue(QStringLiteral("REP_MEDIALABEL"));
}
QString TSettings::repMediaLabelMulti() const
{
    return textValue(QStringLiteral("REP_MEDIALABEL_MULTI"));
}
QString TSettings::repLend() const
{
    return textValue(QStringLiteral("REP_LEND"));
}
QString TSettings::repReceipt() const
{
    return textValue(QStringLiteral("REP_RECEIPT"));
}
QString TSettings::repInvList() const
{
    return textValue(QStringLiteral("REP_INV_LIST"));
}
QString TSettings::repInvCountList() const
{
    return textValue(QStringLiteral("REP_INV_COUNTLIST"));
}
QString TSettings::repReaders() const
{
    return textValue(QStringLiteral("REP_READERS"));
}
QString TSettings::repIdCards() const
{
    return textValue(QStringLiteral("REP_IDCARDS"));
}
QString TSettings::repStatistics() const
{
    return textValue(QStringLiteral("REP_STATISTICS"));
}
QString TSettings::repReminder() const
{
    return textValue(QStringLiteral("REP_REMINDER"));
}
QString TSettings::repReplacement() const
{
    return textValue(QStringLiteral("REP_REPLACEMENT"));
}
QString TSettings::repSchoolbooksSingle() const
{
    return textValue(QStringLiteral("REP_SCHOOLBOOKS_SINGLE"));
}
QString TSettings::repSchoolbooksClass() const
{
    return textValue(QStringLiteral("REP_SCHOOLBOOKS_CLASS"));
}

QStringList TSettings::reportColumns()
{
    // Fourteen report columns, each usable with reportSetting and setReportSetting.
    return {QStringLiteral("REP_SimpleLabel"),
            QStringLiteral("REP_MediaLabel"),
            QStringLiteral("REP_MediaLabel_Multi"),
            QStringLiteral("REP_Lend"),
            QStringLiteral("REP_Receipt"),
            QStringLiteral("REP_Inv_List"),
            QStringLiteral("REP_INV_COUNTLIST"),
            QStringLiteral("REP_Readers"),
            QStringLiteral("REP_IDCards"),
            QStringLiteral("REP_Statistics"),
            QStringLiteral("REP_Reminder"),
            QStringLiteral("REP_Replacement"),
            QStringLiteral("REP_Schoolbooks_single"),
            QStringLiteral("REP_Schoolbooks_Class")};
}

QString TSettings::simplePassword() const
{
    return textValue(QStringLiteral("SIMPLEPASSWORD"));
}
int TSettings::resTime() const
{
    return intValue(QStringLiteral("RES_TIME"));
}
int TSettings::resMailHandling() const
{
    return intValue(QStringLiteral("RES_MAILHANDLING"));
}
QString TSettings::resMailText() const
{
    return textValue(QStringLiteral("RES_MAILTEXT"));
}
QString TSettings::backupDir() const
{
    // The three backup folders are trimmed on reading, not on writing.
    return textValue(QStringLiteral("BACKUPDIR")).trimmed();
}
QString TSettings::backupDirShare() const
{
    return textValue(QStringLiteral("BACKUPDIR_SHARE")).trimmed();
}
QString TSettings::backupDirLocal() const
{
    return textValue(QStringLiteral("BACKUPDIR_LOCAL")).trimmed();
}
QString TSettings::useCollation() const
{
    // Trimmed, so a blank stored value makes collationClause give no clause.
    return textValue(QStringLiteral("USECOLLATION")).trimmed();
}
QString TSettings::collationClause() const
{
    return collationClause(useCollation());
}
QString TSettings::proxyName() const
{
    return textValue(QStringLiteral("PROXYNAME"));
}
int TSettings::proxyPort() const
{
    return intValue(QStringLiteral("PROXYPORT"));
}
QString TSettings::proxyUser() const
{
    return textValue(QStringLiteral("PROXYUSER"));
}
QString TSettings::proxyPassword() const
{
    // Reads the machine store, not the dataset, so a value stored through setProxyPassword shows
    // at once without a post.
    return storedProxyPassword();
}

// A secret: kept in the machine settings (readable only by the library's
// group), never in the database, where every reader of the settings row
// could see it.
QString TSettings::storedProxyPassword()
{
    return RegistryStore(RegistryStore::Scope::Machine)
        .readString(proxyPasswordKey(), QStringLiteral("ProxyPassword"));
}

bool TSettings::storeProxyPassword(const QString& password)
{
    RegistryStore machine(RegistryStore::Scope::Machine);
    // An unchanged password returns true without writing or syncing.
    if (machine.readString(proxyPasswordKey(), QStringLiteral("ProxyPassword")) == password) return true;
    // An empty password deletes the stored value instead of keeping an empty string.
    const bool ok = password.isEmpty()
                        ? machine.deleteValue(proxyPasswordKey(), QStringLiteral("ProxyPassword"))
                        : machine.writeString(proxyPasswordKey(), QStringLiteral("ProxyPassword"), password);
    // Success needs both the write or delete and the sync.
    return ok && machine.sync();
}
int TSettings::invAppPort() const
{
    return invAppPortOrDefault(raw(QStringLiteral("INVAPPPORT")));
}
double TSettings::databaseVersion() const
{
    // Null or non-numeric reads as 0.
    return raw(QStringLiteral("DATABASE_VERSION")).toDouble();
}

// ---------------------------------------------------------------- setters

void TSettings::setLibraryName(const QString& v)
{
    set(QStringLiteral("LIBRARYNAME"), v);
}
void TSettings::setZip(const QString& v)
{
    set(QStringLiteral("ZIP"), v);
}
void TSettings::setCity(const QString& v)
{
    set(QStringLiteral("CITY"), v);
}
void TSettings::setStreet(const QString& v)
{
    set(QStringLiteral("STREET"), v);
}
void TSettings::setPhone(const QString& v)
{
    set(QStringLiteral("PHONE"), v);
}
void TSettings::setEmail(const QString& v)
{
    set(QStringLiteral("EMAIL"), v);
}
void TSettings::setLogo(const QByteArray& bitmap)
{
    set(QStringLiteral("LOGO"), bitmap);
}
// Written as text to match codeValue; LIBRARYTYPE, INV_ADDYEAR and BOOKLABEL_TYPE are written the
// same way.
void TSettings::setIdcardPicture(int v)
{
    set(QStringLiteral("IDCARD_PICTURE"), QString::number(v));
}
void TSettings::setLibraryType(int v)
{
    set(QStringLiteral("LIBRARYTYPE"), QString::number(v));
}
void TSettings::setMaxClass(int v)
{
    set(QStringLiteral("MAXCLASS"), v);
}
void TSettings::setSchoolPeriodStart(const QDate& v)
{
    set(QStringLiteral("SCHOOLPERIODSTART"), v);
}
void TSettings::setSchoolPeriodEnd(const QDate& v)
{
    set(QStringLiteral("SCHOOLPERIODEND"), v);
}
void TSettings::setSchoolBookReturnDate(const QDate& v)
{
    set(QStringLiteral("SCHOOLBOOKRETURNDATE"), v);
}
// Stored as a Money variant, which replacementFee takes back without conversion.
void TSettings::setReplacementFee(Money v)
{
    set(QStringLiteral("REPLACEMENTFEE"), QVariant::fromValue(v));
}
void TSettings::setMaxBooks(int v)
{
    set(QStringLiteral("MAXBOOKS"), v);
}
void TSettings::setShowNearMaxCount(int v)
{
    set(QStringLiteral("SHOW_NEARMAXCOUNT"), v);
}
void TSettings::setHistoryStart(int days)
{
    set(QStringLiteral("HISTORYSTART"), days);
}
void TSettings::setReadPromotion(int v)
{
    set(QStringLiteral("READPROMOTION"), v);
}
// Written as 1 or 0 so flag reads it back.
void TSettings::setShowTips(bool v)
{
    set(QStringLiteral("SHOWTIPS"), v ? 1 : 0);
}
void TSettings::setSkin(int v)
{
    set(QStringLiteral("SKIN"), v);
}
void TSettings::setItemDataService(int v)
{
    set(QStringLiteral("ITEMDATASERVICE"), v);
}
// The column name is built before set, so a stage outside 1 to 3 throws without putting the
// dataset into edit mode.
void TSettings::setReminder(int stage, int week)
{
    set(reminderColumn(stage), week);
}
void TSettings::setInvAuto(bool v)
{
    set(QStringLiteral("INV_AUTO"), v ? 1 : 0);
}
void TSettings::setInvPrefix(const QString& v)
{
    set(QStringLiteral("INV_PREFIX"), v);
}
void TSettings::setInvLenght(int v)
{
    set(QStringLiteral("INV_LENGHT"), v);
}
void TSettings::setInvAddYear(int v)
{
    set(QStringLiteral("INV_ADDYEAR"), QString::number(v));
}
void TSettings::setInvResetYear(bool v)
{
    set(QStringLiteral("INV_RESETYEAR"), v ? 1 : 0);
}
void TSettings::setInvYear(int v)
{
    set(QStringLiteral("INV_YEAR"), v);
}
void TSettings::setBookLabelType(int v)
{
    set(QStringLiteral("BOOKLABEL_TYPE"), QString::number(v));
}
// Same order: an n outside the range throws before any edit.
void TSettings::setFtName(int n, const QString& v)
{
    set(ftColumn(n), v);
}
void TSettings::setFbName(int n, const QString& v)
{
    set(fbColumn(n), v);
}
void TSettings::setRepPath(const QString& v)
{
    set(QStringLiteral("REP_PATH"), v);
}
void TSettings::setReportSetting(const QString& column, const QString& file)
{
    set(column, file);
}

// An empty digest is stored as NULL rather than an empty string.
void TSettings::setSimplePassword(const QString& digest)
{
    set(QStringLiteral("SIMPLEPASSWORD"), digest.isEmpty() ? QVariant() : QVariant(digest));
}

// These days are the hold period HandleReservation passes to decide for a return.
void TSettings::setResTime(int days)
{
    set(QStringLiteral("RES_TIME"), days);
}
void TSettings::setResMailHandling(int v)
{
    set(QStringLiteral("RES_MAILHANDLING"), v);
}
void TSettings::setResMailText(const QString& v)
{
    set(QStringLiteral("RES_MAILTEXT"), v);
}
void TSettings::setBackupDir(const QString& v)
{
    set(QStringLiteral("BACKUPDIR"), v);
}
void TSettings::setBackupDirShare(const QString& v)
{
    set(QStringLiteral("BACKUPDIR_SHARE"), v);
}
void TSettings::setBackupDirLocal(const QString& v)
{
    set(QStringLiteral("BACKUPDIR_LOCAL"), v);
}
void TSettings::setUseCollation(const QString& v)
{
    set(QStringLiteral("USECOLLATION"), v);
}
void TSettings::setProxyName(const QString& v)
{
    set(QStringLiteral("PROXYNAME"), v);
}
void TSettings::setProxyPort(int v)
{
    set(QStringLiteral("PROXYPORT"), v);
}
void TSettings::setProxyUser(const QString& v)
{
    set(QStringLiteral("PROXYUSER"), v);
}
// Writes at once to the machine store, past the dataset: post and cancel have no effect on it, and
// the result is the store's.
bool TSettings::setProxyPassword(const QString& v)
{
    return storeProxyPassword(v);
}
// ensureInvAppPort calls this and then posts.
void TSettings::setInvAppPort(int v)
{
    set(QStringLiteral("INVAPPPORT"), v);
}
