#pragma once

#include <QString>

class Tdmtamlo_sql;

// What the about window shows, read where it lives.
namespace About {

struct Info
{
    QString release;         // "Release : "
    QString build;           // "Build :"
    QString database;        // "Datenbank :" the connection's database (alias or file)
    QString databaseVersion; // "Datenbank- Version :" with "." as decimal separator
    QString engine;          // "Firebird ODS m.n"
    QString host;            // "Host:" ("localhost" for an embedded database)
    QString port;            // "Port:"
};
// Reads the database's values; those it cannot read stay empty.
Info read(Tdmtamlo_sql& dm);

inline const QString kTitle = QStringLiteral("Tamlo 2024");
inline const QString kOpenSslNotice = QStringLiteral(
    "This product includes software developed by the OpenSSL Project for use in the OpenSSL Toolkit "
    "(http://www.openssl.org/)");
// The maker's web address (machine setting); empty: no link is shown.
QString makerAddress();

} // namespace About
