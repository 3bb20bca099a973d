/*
 * Rewrites client SQL text character by character. It strips leading comments, replaces ":name"
 * parameters with "?" and splits isql-style scripts at a terminator that SET TERM can change. Both
 * scanners go through quotedOrCommentEnd, which copies quoted text and comments whole, so a colon
 * or a terminator inside them is never acted on.
 */
#include "platform/SqlSyntax.h"
#include "platform/Connection.h"

#include <QRegularExpression>

namespace {

// Leading comments are stripped first, so "-- note\nCREATE TABLE ..." still counts. \b keeps a
// word such as "CREATED" from matching.
bool isPsqlOrDdl(const QString& rawSql)
{
    const QString sql = SqlSyntax::stripLeadingComments(rawSql);
    static const QRegularExpression re(QStringLiteral("^\\s*(EXECUTE\\s+BLOCK|CREATE|ALTER|RECREATE|DROP|"
                                                      "DECLARE|COMMENT|GRANT|REVOKE|SET\\s+GENERATOR)\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(sql).hasMatch();
}

// Where quoted text (doubled quotes inside) or a comment that starts at i
// ends; -1 when none starts there. Copied through unchanged by the callers.
int quotedOrCommentEnd(const QString& sql, int i)
{
    const int n = int(sql.size());
    const QChar c = sql[i];
    if (c == '\'' || c == '"') {
        int j = i + 1;
        while (j < n) {
            if (sql[j] == c) {
                // A doubled quote stands for one quote inside the text, so in 'it''s' the scan
                // goes on past the ''.
                if (j + 1 < n && sql[j + 1] == c) {
                    j += 2;
                    continue;
                }
                break;
            }
            ++j;
        }
        return j + 1;
    }
    if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
        const int j = sql.indexOf('\n', i);
        // A line comment ends before its newline, and the caller then copies the newline as an
        // ordinary character.
        return j < 0 ? n : j;
    }
    if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
        const int j = sql.indexOf(QStringLiteral("*/"), i + 2);
        return j < 0 ? n : j + 2;
    }
    return -1;
}

} // namespace

namespace SqlSyntax {

QString upperName(const QString& s)
{
    return s.trimmed().toUpper();
}

QString stripLeadingComments(const QString& sql)
{
    int i = 0;
    const int n = int(sql.size());
    for (;;) {
        while (i < n && sql[i].isSpace())
            ++i;
        if (i + 1 < n && sql[i] == '-' && sql[i + 1] == '-') {
            const int j = sql.indexOf('\n', i);
            i = j < 0 ? n : j + 1;
        } else if (i + 1 < n && sql[i] == '/' && sql[i + 1] == '*') {
            const int j = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = j < 0 ? n : j + 2;
        } else {
            break;
        }
    }
    return sql.mid(i);
}

} // namespace SqlSyntax

// PSQL and DDL statements come back unchanged with no names. In other statements each ":name"
// becomes "?" and its upper-cased name is added in order, e.g. "id = :id OR p = :Id" gives "id = ?
// OR p = ?" and the names ID, ID.
ParsedSql parseNamedParameters(const QString& sql)
{
    ParsedSql r;
    if (isPsqlOrDdl(sql)) {
        r.sql = sql;
        return r;
    }
    r.sql.reserve(sql.size());
    const int n = int(sql.size());
    for (int i = 0; i < n;) {
        const QChar c = sql[i];
        if (const int end = quotedOrCommentEnd(sql, i); end >= 0) {
            r.sql += sql.mid(i, end - i);
            i = end;
        } else if (c == ':' && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == '_')) {
            int j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == '_' || sql[j] == '$'))
                ++j;
            r.names << sql.mid(i + 1, j - i - 1).toUpper();
            r.sql += '?';
            i = j;
        } else {
            r.sql += c;
            ++i;
        }
    }
    return r;
}

// O'Brien becomes 'O''Brien'.
QString quoteSqlString(const QString& text)
{
    QString t = text;
    t.replace('\'', QStringLiteral("''"));
    return '\'' + t + '\'';
}

// Puts a backslash before each backslash, "%" and "_", so "50%_x" becomes "50\%\_x". It only works
// in a LIKE whose ESCAPE character is a backslash.
QString escapeLike(const QString& text)
{
    QString r;
    r.reserve(text.size() + 4);
    for (QChar c : text) {
        if (c == '\\' || c == '%' || c == '_') r += '\\';
        r += c;
    }
    return r;
}

// The terminator is ";" until a "SET TERM x" statement, which is not returned. After "SET TERM ^
// ;", the text "... BEGIN a; END^" splits only at "^" and keeps the inner ";".
QStringList SqlSyntax::splitScript(const QString& script)
{
    QStringList out;
    QString term = QStringLiteral(";");
    QString current;
    const int n = int(script.size());
    static const QRegularExpression setTerm(QStringLiteral("^\\s*SET\\s+TERM\\s+(\\S+)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    auto flush = [&](const QString& stmt) {
        const QString s = stmt.trimmed();
        // Empty pieces, such as the one between ";;", are skipped.
        if (s.isEmpty()) return;
        const auto m = setTerm.match(stripLeadingComments(s));
        if (m.hasMatch()) {
            term = m.captured(1);
            return;
        }
        out << s;
    };
    for (int i = 0; i < n;) {
        if (const int end = quotedOrCommentEnd(script, i); end >= 0) {
            current += script.mid(i, end - i);
            i = end;
        } else if (script.mid(i, term.size()) == term) {
            flush(current);
            current.clear();
            i += int(term.size());
        } else {
            current += script[i];
            ++i;
        }
    }
    // The last piece counts even without a terminator after it.
    flush(current);
    // Drop statements that are only comments.
    QStringList result;
    // A lazy match over any run of line and block comments, so a piece made only of comments is
    // dropped.
    static const QRegularExpression onlyComments(QStringLiteral("^(\\s*(--[^\\n]*|/\\*.*?\\*/))*\\s*$"),
                                                 QRegularExpression::DotMatchesEverythingOption);
    for (const QString& s : out)
        if (!onlyComments.match(s).hasMatch()) result << s;
    return result;
}
