#pragma once

#include <QString>

// The book-data services in the order of the service chooser and of the
// settings column ITEMDATASERVICE.
enum class LookupService
{
    Amazon = 0,
    Google = 1,
    OpenLibrary = 2,
    GBV = 3,
    IsbnDB = 4,
    DNB = 5,
    Community = 6,
    Combined = 7,
    EuroBuch = 8
};

// Hosts and accounts of the book-data services. Hosts default to the public
// services; the accounts are machine settings only (key
// Software/Orvik/Tamlo/Buchabfrage), so that no key or password is ever part
// of the program. A host may carry a port ("127.0.0.1:8080"): tests point the
// services at a local server.
struct LookupConfig
{
    QString hostAmazon = QStringLiteral("webservices.amazon.de");
    QString hostGoogle = QStringLiteral("www.googleapis.com");
    QString hostOpenLibrary = QStringLiteral("openlibrary.org");
    QString hostGBV = QStringLiteral("sru.gbv.de");
    QString hostIsbnDB = QStringLiteral("api2.isbndb.com");
    QString hostDNB = QStringLiteral("services.dnb.de");
    QString hostDNBCover = QStringLiteral("portal.dnb.de");
    QString hostEuroBuch = QStringLiteral("www.eurobuch.com");
    QString hostCommunity; // the maker's server: no public default

    QString amazonAccessKeyId;
    QString amazonSecretKey;
    QString amazonAssociateTag = QStringLiteral("quillmarkboks-21");
    QString dnbAccessToken;
    QString euroBuchPartner;
    QString euroBuchPassword;
    QString googleApiKey;
    QString communityUser = QStringLiteral("TamloBookAPI");
    QString communityPassword;

    // Extra root certificates (PEM) trusted besides the system's store.
    QString caFile;

    int textTimeoutMs = 3000;
    int coverTimeoutMs = 30000;
    qint64 maxBodySize = 1000000;
    qint64 maxCoverSize = 5000000;
    int maxRedirects = 5;

    static QString registryKey() { return QStringLiteral("Software/Orvik/Tamlo/Buchabfrage"); }
    // Defaults, then the machine settings, then (hosts, certificates and
    // time-outs only) TAMLO_LOOKUP_<NAME> from the environment, e.g.
    // TAMLO_LOOKUP_HOSTGOOGLE=127.0.0.1:8080.
    static LookupConfig load();

    // Every secret value that is set: never to appear in a log.
    QStringList secrets() const;
    // The host fragments by which an answer is known to come from one of the
    // four XML services.
    QStringList xmlServiceHosts() const;
    // Whether the URL goes to the community server (it gets basic
    // authentication).
    bool isCommunityUrl(const QString& url) const;
};
