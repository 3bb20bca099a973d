#pragma once

#include "platform/Connection.h"
#include "platform/Dataset.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

class FbService;
namespace Maintenance {
struct Account;
}
enum class LoanDirection;
enum class FilterKind;
struct MediaSearch;

// The connection parameters of one database profile.
struct TDBServerData
{
    QString Servertype; // "embedded" or "network"
    QString ProfileName;
    QString Hostname;
    QString DBName;
    QString Alias;
    QString ServerOS;
    int Port = 3050;
    bool useICS = true;
};

// The logged-in user and the rights of the user's group; every right is on
// until a login sets them (a database without user management).
struct Session
{
    int userId = 0;
    QString userName;
    bool leserecht = true;       // read
    bool schreibrecht = true;    // write
    bool ausleihrecht = true;    // lend
    bool aendernRecht = true;    // change
    bool adminRecht = true;      // administer
    bool superAdminRecht = true; // administer the administrators
};

// The data module: owns the one database connection, the shared datasets and
// the run-time state (who is logged in, which rights, which profile). Lives
// from the start of the process to its end; windows reach the database
// through it. It never includes a window header: where it must reach a window
// it calls a hook the window registered.
class Tdmtamlo_sql : public QObject
{
    Q_OBJECT
public:
    // Does not connect; DataModuleCreate() does (as the creation event did).
    explicit Tdmtamlo_sql(QObject* parent = nullptr);
    ~Tdmtamlo_sql() override;

    // Creation event: language, client, OpenDB, all rights on.
    void DataModuleCreate();
    void OpenDB();
    void CloseDB();

    // --- run-time state ---
    bool fTermination = false;
    int fSelectDB = 1;
    bool fForceTermination = false;
    int fLanguage = 1031;
    int fMandant = 1;
    // Who is logged in (getUserRights sets it).
    Session session;
    // The connection in use or being tried: the profile's name and values;
    // DBName is the file of an embedded database, the alias on a server.
    TDBServerData serverData;
    QString fCountryCode = QStringLiteral("DE");
    QString fCollation;
    int fReservationDays = 0;
    double fMinDBVersion = 0;
    double fScaleFactor = 1.25;
    QString fActiveMask;
    QString fSortOrderBooks, fSortOrderReaders, fSortOrderDirectionBooks, fSortOrderDirectionReaders;
    QDateTime fReportFileDate, fReportUpdateDate;
    QString fBackupDir;
    bool fBookInserting = false, fNeuanlage = false, Multiedit = false, FirstRun = false, updateShown = false;
    QStringList slProtokoll;
    // The wanted engine client set ("fb40"/"fb25") recorded for the next start
    // after "unsupported on-disk structure".
    QString fWantedClientSet;

    // Command-line arguments of the process (the first may be "PROFILEMANAGER").
    QStringList arguments;

    // --- the connection and shared datasets ---
    Connection* ZConnection1 = nullptr;
    Dataset* qrySettings = nullptr;
    Dataset* qryAuthors = nullptr;
    Dataset* qryPublishers = nullptr;
    Dataset* qryReaders = nullptr;
    Dataset* qryBooks = nullptr;
    Dataset* qryMediatypes = nullptr;
    Dataset* qryGroups = nullptr;
    Dataset* qryProtocol = nullptr;
    Dataset* qryAntolin = nullptr;
    Dataset* qryLepion = nullptr;
    Dataset* qryGeneric = nullptr;
    Dataset* qrySearch = nullptr;

    // --- hooks that windows and later subsystems register ---
    // Reads the profile (the profile store installs it; tests may replace it).
    std::function<bool(TDBServerData&)> readServerData;
    // Login and password of the engine administrator and of the product's
    // own account (machine-scope settings, defaults SYSDBA/masterkey, TAMLO).
    QString adminUser() const;
    QString adminPassword() const;
    QString productUser() const;
    QString productPassword() const;

    // Schema version check and update (Reindex in the maintenance part).
    void Reindex(bool force);
    // Runs one update script from the program's folder.
    bool importUpdateFile(const QString& fileName);
    // Book-barcode counter synchronisation; returns the message it showed
    // (empty when the counter was left alone). showMessage=false only returns it.
    QString SyncBarcodeCounter(bool showMessage = true);
    // Records the wanted client set ("fb40"/"fb25") for the next start.
    void CheckAndChangeDBVersion(const QString& version);

    // --- backup, restore, repair (maintenance.cpp) ---
    // True when the backup was written (and copied where asked).
    bool Backup(const QString& Zielordner, const QString& Serverordner, bool daily, bool showProtocol,
                bool reOpenDB);
    bool DailyBackup();
    bool Restore(const QString& Quellordner, const QString& BackupFilename, bool showProtocol,
                 bool forceReindex);
    bool Repair(const QString& Zielordner);
    // From now on OpenDB connects under the product account (after work that
    // needed the administrator login).
    void useProductAccount() { m_useProductAccount = true; }
    // The main window's status bar while maintenance runs (registered by it).
    std::function<void(const QString&)> showStatus;
    std::function<void()> hideStatus;

    // The connection parameters the profile leads to (step 4 of OpenDB).
    static ConnectParams connectParamsFor(const TDBServerData& data, const QString& user,
                                          const QString& password);

    // --- record rules, filters and helpers (recordrules.cpp, filters.cpp) ---
    // Binds the rules to the shared datasets (called by the constructor).
    void installRecordRules();
    // Runs a statement; a database error is shown and gives false.
    bool SQLAusfuehren(const QString& theSQL);
    void SQLSelect(const QString& theSQL);
    QString SQLSelect_Param(const QString& theSQL, const QString& fieldname);
    // The lists' searches (kinds and the media search in data/filters.h).
    void SetzeFilter(Dataset* theDataset, FilterKind theTable, const QString& theFilter);
    void SetzeFilter(Dataset* theDataset, const MediaSearch& search);
    void LoescheFilter(Dataset* theDataset, FilterKind theTable);
    void setSortOrderBooks(int SortOrder);
    void setSortOrderReaders(int SortOrder);
    QString GetMediatypeNameByID(int id);
    int GetTypeByName(const QString& strName);
    QString FindOrInsertAuthor(const QString& SQLWhere, const QString& SQLFields, const QString& SQLValues);
    QString FindOrInsertPublisher(const QString& SQLWhere, const QString& SQLFields,
                                  const QString& SQLValues);
    // A barcode used by other media: a new one (returned) with book-data
    // labels, else a message and an empty result.
    QString chkBookDublette(const QString& strBarcode, int iBookID);
    bool File_To_Blob(const QString& Filename, Dataset* dataset, const QString& BlobFeld);
    bool Blob_To_File(const QString& Filename, Dataset* dataset, const QString& BlobFeld);
    // Windows register these; the data module never includes a window header.
    std::function<void()> onMediaInserted;     // media window active: details page, barcode field
    std::function<bool()> readersShowInactive; // readers window: "show inactive readers" ticked
    std::function<void()> onMediatypeScrolled; // settings window visible: refresh its type fields

    // --- reservations (reservations.cpp) ---
    // Before a loan (Out: true = the loan may go ahead) and after a return
    // (Back) of a reserved medium; the rules are in data/reservations.h.
    bool HandleReservation(LoanDirection L_Type, int bookID, int ReaderID, int Reserved_id,
                           const QDate& R_from, const QDate& R_until);

    // --- barcodes (barcodes.cpp) ---
    static QString BerechnePruefziffer(const QString& Code);
    // The next media barcode (BARCODE_GEN).
    QString CreateBookBarcode();
    // The next reader barcode, written into the readers row; empty (after a
    // message) when existing codes are not all digits.
    QString CreateBarcode();
    // The reader code after the largest numeric one that scalar reads (the
    // connection, or the transaction of an import that writes readers).
    // Throws when codes of digits do not fit a number.
    static QString NextReaderBarcode(const std::function<QVariant(const QString&)>& scalar);
    // The reader code that follows code (the first code when it is shorter).
    static QString ReaderBarcodeAfter(const QString& code);
    // The message when the stored codes are not all digits.
    static void ShowReaderBarcodeFailure();

    // --- users and rights (login.cpp) ---
    bool getUserRights(const QString& AUserName, const QString& APassword, bool ValidatePW,
                       const QString& aGroup);
    bool ResetAdminPasswords();

Q_SIGNALS:
    void databaseOpened();
    void databaseClosed();

private:
    struct BackupPlan;
    BackupPlan planBackup(const QString& Zielordner, QString serverFolder, bool daily);
    bool runBackup(const BackupPlan& plan);
    void setStatus(const QString& text);
    void clearStatus();
    bool otherClientsAttached();
    FbService serviceFor(const Maintenance::Account& account) const;
    QString maintenanceDatabase() const;
    void reportUpdateError(const QString& text);
    void createDatasets();
    // The steps of OpenDB.
    bool readProfile(TDBServerData& data);
    bool connectTo(const TDBServerData& data, const ConnectParams& params);
    void reportConnectFailure(const DbError& e, const TDBServerData& data, const QString& database);
    void openDatasets(const ConnectParams& params);
    void takeOverProfile(TDBServerData& data, const QString& database);
    void readSettingsState();
    // True when the file is damaged and nothing more may be read from it.
    bool reportOpenFailure(const DbError& e, const QString& localFile);
    void filterReaders(Dataset* theDataset, const QString& filter);
    bool m_useProductAccount = false; // after an update script ran
    bool m_inUpdate = false;          // no second schema update from the nested OpenDB
};

// The one instance (created by the process entry or a test).
extern Tdmtamlo_sql* dmtamlo_sql;
