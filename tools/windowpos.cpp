/*
 * Stores window layouts per name and user in the WINDOWS table and fits a restored layout onto the
 * current screens. RestoreWindowPos reads the row through readWindowPos and passes the saved
 * rectangle to placeOnScreen, which relies on isLeftEdgeVisible. SaveWindowPos hands the numbers
 * to writeWindowPos. Both use the data module's connection and session user, and do nothing
 * without them. Database errors do not leave these functions: a failed read keeps the designed
 * layout, and a failed write shows a message or stays silent.
 */
#include "tools/windowpos.h"

#include "data/dmTamlo.h"
#include "platform/Connection.h"
#include "platform/Dialogs.h"

bool isLeftEdgeVisible(int x, const QList<QRect>& workAreas)
{
    // Example: with one area at left 0 and width 1920, x = 0 and x = 1920 are off screen while 1
    // and 1919 are on; an empty list leaves every x off screen.
    for (const QRect& area : workAreas) {
        // QRect::right() is the last pixel; the edge is the pixel after it.
        if (area.left() < x && x < area.left() + area.width()) return true;
    }
    return false;
}

QRect placeOnScreen(const QRect& saved, const QList<QRect>& workAreas)
{
    QRect placed = saved;
    // 1 is the first x that passes the check on an area starting at 0; with no work areas the left
    // edge still becomes 1.
    if (!isLeftEdgeVisible(saved.left(), workAreas)) placed.moveLeft(1);
    if (!workAreas.isEmpty()) {
        bool topVisible = false;
        // The top edge is checked on its own, so it may fall on a different screen than the left
        // edge; unlike the left check, the area's own top row counts as inside.
        for (const QRect& area : workAreas)
            topVisible =
                topVisible || (area.top() <= saved.top() && saved.top() < area.top() + area.height());
        if (!topVisible) placed.moveTop(workAreas.first().top());
    }
    return placed;
}

namespace {
const QString kSelect =
    QStringLiteral("select * from WINDOWS where name = :NAME and coalesce(UpdateUser,0)=:USERID order by ID");
} // namespace

std::optional<WindowPos> readWindowPos(Connection& conn, const QString& Name, int userId)
{
    const ResultSet rows =
        conn.select(kSelect, {{QStringLiteral("NAME"), Name}, {QStringLiteral("USERID"), userId}});
    if (rows.isEmpty()) return std::nullopt;
    WindowPos pos;
    // When several rows match, only the one with the lowest ID is read.
    pos.XPos = rows.value(0, QStringLiteral("XPOS")).toInt();
    pos.YPos = rows.value(0, QStringLiteral("YPOS")).toInt();
    pos.Width = rows.value(0, QStringLiteral("WIDTH")).toInt();
    pos.Height = rows.value(0, QStringLiteral("HEIGHT")).toInt();
    bool ok = false;
    const QVariant page = rows.value(0, QStringLiteral("ACTIVEPAGE"));
    pos.ActivePage = page.isNull() ? 1 : page.toInt(&ok);
    // A page that is not a number also reads as 1.
    if (!page.isNull() && !ok) pos.ActivePage = 1;
    return pos;
}

void writeWindowPos(Connection& conn, const QString& Name, int userId, const WindowPos& pos)
{
    const SqlParams params{{QStringLiteral("NAME"), Name},
                           {QStringLiteral("USERID"), userId},
                           {QStringLiteral("XPOS"), pos.XPos},
                           {QStringLiteral("YPOS"), pos.YPos},
                           {QStringLiteral("WIDTH"), pos.Width},
                           {QStringLiteral("HEIGHT"), pos.Height},
                           {QStringLiteral("ACTIVEPAGE"), pos.ActivePage}};
    bool exists = false;
    try {
        // An error in this check returns before any write, so neither the update nor the insert
        // runs.
        exists = !conn.select(kSelect, params).isEmpty();
    } catch (const DbError& e) {
        // Closing a window must not fail over its position.
        Dialogs::instance().showMessage(e.message());
        return;
    }
    if (exists) {
        try {
            // This updates every matching row, not only the one readWindowPos returns.
            conn.execute(QStringLiteral("UPDATE Windows \n"
                                        "SET XPos=:XPOS, YPos=:YPOS\n"
                                        ", Width=:WIDTH, Height=:HEIGHT\n"
                                        ", ActivePage=:ACTIVEPAGE, UpdateUser=:USERID\n"
                                        " WHERE name =:NAME and coalesce(UpdateUser,0)=:USERID"),
                         params);
        } catch (const DbError& e) {
            Dialogs::instance().showMessage(e.message());
        }
        return;
    }
    try {
        conn.execute(
            QStringLiteral("INSERT INTO Windows (Name, XPos, YPos, Width, Height, ActivePage, UpdateUser, "
                           "CreateUser)\n"
                           "VALUES (:NAME, :XPOS, :YPOS, :WIDTH, :HEIGHT, :ACTIVEPAGE, :USERID, :USERID)"),
            params);
    } catch (const DbError&) {
        // A position that could not be stored the first time is not worth a message.
    }
}

bool RestoreWindowPos(const QString& Name, QRect& geometry, int& ActivePage, const QList<QRect>& workAreas)
{
    if (!dmtamlo_sql || !dmtamlo_sql->ZConnection1) return false;
    std::optional<WindowPos> saved;
    try {
        saved = readWindowPos(*dmtamlo_sql->ZConnection1, Name, dmtamlo_sql->session.userId);
    } catch (const DbError&) {
        // The window opens as designed.
        return false;
    }
    if (!saved) return false;
    geometry = placeOnScreen(QRect(saved->XPos, saved->YPos, saved->Width, saved->Height), workAreas);
    ActivePage = saved->ActivePage;
    return true;
}

void SaveWindowPos(const QString& Name, int Left, int Top, int ActivePage, int Height, int Width)
{
    if (!dmtamlo_sql || !dmtamlo_sql->ZConnection1) return;
    // WindowPos fills in field order (X, Y, Width, Height, page), so Width and Height swap places
    // against this function's parameters.
    writeWindowPos(*dmtamlo_sql->ZConnection1, Name, dmtamlo_sql->session.userId,
                   WindowPos{Left, Top, Width, Height, ActivePage});
}
