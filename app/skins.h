#pragma once

#include <QList>
#include <QPalette>
#include <QString>
#include <QStringList>

// A named look: a Qt style, a palette and a style sheet. The built-in looks
// come with the program; more are loaded as .qss files from a skins folder.
struct Skin
{
    QString name;
    QString styleName; // a QStyleFactory key ("Fusion", "Windows")
    bool hasPalette = false;
    QPalette palette;
    QString styleSheet;
    QString file; // the .qss file of a loaded look; empty for built-ins
};

// The list of looks the main window and the settings window offer. The list
// the user sees starts with the entry "Skins directory..." at index 0, so the
// index stored in settings.SKIN and readers.SKIN is the position in skins()
// plus one.
class SkinManager
{
public:
    SkinManager();

    // Paths::commonData() + "/skins".
    static QString defaultFolder();

    const QString& folder() const { return m_folder; }
    // Sets the folder and reloads its .qss files.
    void setFolder(const QString& folder);
    // Re-reads the folder (files may have been added meanwhile).
    void reload();

    // Built-in looks first, then the folder's looks sorted by name.
    const QList<Skin>& skins() const { return m_skins; }
    QStringList names() const;
    // The look at a combo index (1 = the first look); nullptr for 0 and
    // indexes outside the list.
    const Skin* skinAt(int comboIndex) const;
    // Combo index of the look every installation starts with.
    static int defaultIndex() { return 1; }

    static QList<Skin> builtIn();
    // A look from a .qss file: named after the file, on the Fusion style.
    static Skin fromFile(const QString& path);

private:
    QString m_folder;
    QList<Skin> m_skins;
};
