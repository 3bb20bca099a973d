/*
 * Builds the texts of a template's version dialog from the key's row in reports and lists which
 * versions of its file exist on disk.
 */
#include "reports/templateversion.h"

#include "platform/Connection.h"

#include <QFileInfo>

namespace TemplateVersion {

State describe(Connection& conn, const QString& key, const QString& file)
{
    const ResultSet rows = conn.select(QStringLiteral("select type, report from reports "
                                                      "where upper(internalname)=upper(:reportname)"),
                                       {{QStringLiteral("reportname"), key}});
    State state;
    const QString type = rows.size() == 1 ? rows.value(0, 0).toString() : QString();
    state.status = QStringLiteral("Verwendungsstatus: ") + type;
    // The stored copy counts only for a single matching row of type DB (any case) whose report
    // column holds data; otherwise the file path is shown.
    const bool stored = rows.size() == 1 && type.compare(QLatin1String("DB"), Qt::CaseInsensitive) == 0 &&
                        !rows.value(0, 1).isNull();
    if (stored) {
        state.location = QStringLiteral("Ablageort: Datenbank");
    } else {
        const QFileInfo info(file);
        state.location =
            QStringLiteral("Ablageort: Datei   ") + info.path() + QLatin1Char('/') + info.fileName();
    }
    return state;
}

QStringList versions(const QString& file)
{
    QStringList found;
    // Order: the file itself, then _BAK, then _BAK1.
    for (const QString& suffix : {QString(), QStringLiteral("_BAK"), QStringLiteral("_BAK1")}) {
        if (QFileInfo::exists(file + suffix)) found << file + suffix;
    }
    return found;
}

} // namespace TemplateVersion
