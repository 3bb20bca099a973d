#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

class Connection;

// What the version dialog of a template shows: how the key is stored now and
// which versions of its file lie in the template folder.
namespace TemplateVersion {

struct State
{
    QString status;   // "Verwendungsstatus: " + the row's type
    QString location; // "Ablageort: Datenbank" or "Ablageort: Datei   folder/file"
};

// The key's row in reports (by InternalName, any case); file is the path the
// settings name for the key, shown when the file is in use.
State describe(Connection& conn, const QString& key, const QString& file);

// The file and its earlier versions beside it ("_BAK", "_BAK1") that exist.
QStringList versions(const QString& file);

} // namespace TemplateVersion
