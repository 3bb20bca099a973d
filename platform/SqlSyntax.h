#pragma once

#include <QString>
#include <QStringList>

// The SQL text as the client handles it before the engine sees it: comments,
// quotes, scripts. Connection's own; parseNamedParameters, quoteSqlString and
// escapeLike are declared in Connection.h.
namespace SqlSyntax {

// A parameter or procedure name as the engine stores it: "p_a " -> "P_A".
QString upperName(const QString& s);

// The statement without the comments and blanks in front of it.
QString stripLeadingComments(const QString& sql);

// Statements of an isql-style script, as Connection::splitScript describes.
QStringList splitScript(const QString& script);

} // namespace SqlSyntax
