#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <optional>

class Connection;
class QTabWidget;
class QWidget;

// Where and how large the big windows were left, per window name and user,
// in the table WINDOWS (so the layout follows the user to every workstation).

// One row of WINDOWS.
struct WindowPos
{
    int XPos = 0;
    int YPos = 0;
    int Width = 0;
    int Height = 0;
    int ActivePage = 0;
};

// --- screens (plain, so the rules are tested without monitors) ---

// The saved left edge counts as visible when it lies strictly between the
// left and right edge of at least one work area.
bool isLeftEdgeVisible(int x, const QList<QRect>& workAreas);
// Where a window saved at `saved` opens on these work areas (primary first):
// a left edge on no screen (a monitor that is gone) becomes 1; a top edge
// above or below every work area goes to the top of the first one, so the
// title bar can always be reached. The size stays as saved.
QRect placeOnScreen(const QRect& saved, const QList<QRect>& workAreas);

// --- the table ---

// The saved row of Name for the user (0 = nobody logged in, which also
// matches rows without a user). A null page reads as 1. Throws DbError.
std::optional<WindowPos> readWindowPos(Connection& conn, const QString& Name, int userId);
// Updates the user's row of Name or creates it. A failing update shows the
// database's message; a failing insert is ignored.
void writeWindowPos(Connection& conn, const QString& Name, int userId, const WindowPos& pos);

// --- through the data module (its connection and session.userId) ---

// Reads the saved layout of Name and places it on the work areas; false (and
// nothing changed) when there is none or the database cannot be read.
bool RestoreWindowPos(const QString& Name, QRect& geometry, int& ActivePage, const QList<QRect>& workAreas);
void SaveWindowPos(const QString& Name, int Left, int Top, int ActivePage, int Height, int Width);

// --- for windows (tools/uiWindowPos.cpp, in the widgets library) ---

// Applies the saved layout of name to w (on the screens' work areas) and
// turns pages to the saved page when it exists. Without a saved row nothing
// changes.
void RestoreWindowPos(QWidget* w, const QString& name, QTabWidget* pages = nullptr);
// Saves w's position and size under name with the given page.
void SaveWindowPos(QWidget* w, const QString& name, int activePage = 0);
// The work areas (screens without their panels), primary screen first.
QList<QRect> screenWorkAreas();
