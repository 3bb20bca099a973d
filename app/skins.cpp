/*
 * Keeps the list of selectable looks: five built-in skins, each made of a style name, an optional
 * palette and a style sheet, followed by every readable .qss file in the current folder. Callers
 * address skins by combo index, which is offset by one because index 0 is reserved in the combo.
 * reload rebuilds the whole list from scratch, and both the constructor and setFolder call it.
 */
#include "app/skins.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Thirteen colour strings filled by aggregate initialisation in builtIn, so the field order here
// must match the order of the values there.
struct Colors
{
    const char* window;
    const char* windowText;
    const char* base;
    const char* alternateBase;
    const char* button;
    const char* buttonText;
    const char* highlight;
    const char* highlightedText;
    const char* toolTipBase;
    const char* toolTipText;
    const char* link;
    const char* disabledText;
    const char* mid;
};

// Starts from a default QPalette and overrides the roles listed. Text reuses windowText, and the
// 3D shades derive from the button colour: lighter(130) is 130 % brightness, darker(300) a third.
QPalette paletteOf(const Colors& c)
{
    QPalette p;
    const auto set = [&p](QPalette::ColorRole role, const char* color) { p.setColor(role, QColor(color)); };
    set(QPalette::Window, c.window);
    set(QPalette::WindowText, c.windowText);
    set(QPalette::Base, c.base);
    set(QPalette::AlternateBase, c.alternateBase);
    set(QPalette::Text, c.windowText);
    set(QPalette::Button, c.button);
    set(QPalette::ButtonText, c.buttonText);
    set(QPalette::BrightText, "#ff4040");
    set(QPalette::Highlight, c.highlight);
    set(QPalette::HighlightedText, c.highlightedText);
    set(QPalette::ToolTipBase, c.toolTipBase);
    set(QPalette::ToolTipText, c.toolTipText);
    set(QPalette::Link, c.link);
    set(QPalette::LinkVisited, c.link);
    set(QPalette::PlaceholderText, c.disabledText);
    set(QPalette::Mid, c.mid);
    const QColor button(c.button);
    p.setColor(QPalette::Light, button.lighter(130));
    p.setColor(QPalette::Midlight, button.lighter(115));
    p.setColor(QPalette::Dark, button.darker(160));
    p.setColor(QPalette::Shadow, button.darker(300));
    // Disabled text in all three text roles uses disabledText, and the disabled highlight uses
    // mid.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(c.disabledText));
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(c.mid));
    return p;
}

// The large buttons of the main window carry the property tamloRole=bigButton.
QString bigButtons(const char* background, const char* border, const char* hover, const char* pressed,
                   const char* text, const char* disabledText, int borderWidth = 1)
{
    // The six-argument arg fills %1 to %6 in order, and the second arg then fills the remaining %7
    // with the border width; for example, the contrast skin's 3 yields a 3px border. On focus, the
    // border takes the text colour %5.
    return QStringLiteral("QPushButton[tamloRole=\"bigButton\"] { background: %1; border: %7px solid %2; "
                          "border-radius: 8px; color: %5; padding: 6px 12px; }\n"
                          "QPushButton[tamloRole=\"bigButton\"]:hover { background: %3; }\n"
                          "QPushButton[tamloRole=\"bigButton\"]:pressed { background: %4; }\n"
                          "QPushButton[tamloRole=\"bigButton\"]:focus { border-color: %5; }\n"
                          "QPushButton[tamloRole=\"bigButton\"]:disabled { color: %6; }\n")
        .arg(QLatin1String(background), QLatin1String(border), QLatin1String(hover), QLatin1String(pressed),
             QLatin1String(text), QLatin1String(disabledText))
        .arg(borderWidth);
}

// Without colours, hasPalette stays false and the palette is left at its default.
Skin make(const char* name, const char* style, const Colors* colors, const QString& sheet)
{
    Skin s;
    s.name = QString::fromUtf8(name);
    s.styleName = QString::fromLatin1(style);
    if (colors) {
        s.hasPalette = true;
        s.palette = paletteOf(*colors);
    }
    s.styleSheet = sheet;
    return s;
}

} // namespace

SkinManager::SkinManager() : m_folder(defaultFolder())
{
    // Fills the list at once, so names() and skinAt() are usable right after construction.
    reload();
}

QString SkinManager::defaultFolder()
{
    return Paths::commonData() + QStringLiteral("/skins");
}

void SkinManager::setFolder(const QString& folder)
{
    m_folder = folder;
    reload();
}

void SkinManager::reload()
{
    m_skins = builtIn();
    // An empty folder leaves only the built-in skins and returns before the "skin" search path is
    // changed.
    if (m_folder.isEmpty()) return;
    QDir dir(m_folder);
    // Sorted by name regardless of case, so the combo order is stable across systems.
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.qss")}, QDir::Files | QDir::Readable,
                                                  QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& fi : files) {
        Skin s = fromFile(fi.absoluteFilePath());
        // Files that cannot be opened come back with an empty name and are skipped.
        if (!s.name.isEmpty()) m_skins.append(s);
    }
    // url(skin:picture.png) in a style sheet finds pictures beside it.
    QDir::setSearchPaths(QStringLiteral("skin"), {m_folder});
}

QStringList SkinManager::names() const
{
    QStringList list;
    // Same order as m_skins, so names position k corresponds to combo index k + 1.
    for (const Skin& s : m_skins)
        list << s.name;
    return list;
}

const Skin* SkinManager::skinAt(int comboIndex) const
{
    // Valid combo indexes run from 1 to size(); for example, with only the five built-ins, index 5
    // returns "Klassisch", while 0 and 6 return null.
    if (comboIndex < 1 || comboIndex > m_skins.size()) return nullptr;
    return &m_skins[comboIndex - 1];
}

Skin SkinManager::fromFile(const QString& path)
{
    Skin s;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return s;
    // completeBaseName keeps every dot but the last: "my.dark.qss" becomes "my.dark".
    s.name = QFileInfo(path).completeBaseName();
    // File skins always use Fusion and carry no palette, so only the style sheet changes the
    // colours.
    s.styleName = QStringLiteral("Fusion");
    s.styleSheet = QString::fromUtf8(f.readAll());
    s.file = path;
    return s;
}

QList<Skin> SkinManager::builtIn()
{
    static const Colors light{"#eff0f1", "#232629", "#ffffff", "#f5f6f7", "#e3e5e7", "#232629", "#3d8ee9",
                              "#ffffff", "#ffffdc", "#000000", "#2468b5", "#9a9ea3", "#b8bcc0"};
    static const Colors dark{"#2b2d30", "#e3e3e3", "#1e1f22", "#2a2c2f", "#3b3e42", "#e3e3e3", "#2f7bd6",
                             "#ffffff", "#3b3e42", "#e3e3e3", "#6cb2ff", "#7b7e83", "#55585c"};
    static const Colors blue{"#e4edf7", "#10253f", "#ffffff", "#eef4fb", "#cfdff2", "#10253f", "#1f5fa8",
                             "#ffffff", "#fdfdf0", "#10253f", "#1f5fa8", "#8a9bb0", "#9fb6d2"};
    static const Colors contrast{"#000000", "#ffffff", "#000000", "#1a1a1a", "#000000", "#ffff00", "#00ffff",
                                 "#000000", "#000000", "#ffffff", "#00ffff", "#9a9a9a", "#ffffff"};
    // The order here is the combo order 1 to 5, and SkinManager::defaultIndex refers to it.
    // "Klassisch" has neither palette nor style sheet, and "Hoher Kontrast" draws its big buttons
    // with a 3-pixel border.
    return {
        make("Hell (Standard)", "Fusion", &light,
             bigButtons("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #e6e8ea)", "#b8bcc0",
                        "#f4f8fd", "#d6e4f5", "#232629", "#9a9ea3")),
        make("Dunkel", "Fusion", &dark,
             bigButtons("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #45484d, stop:1 #35383c)", "#5c6066",
                        "#4b5057", "#2f7bd6", "#e3e3e3", "#7b7e83") +
                 QStringLiteral(
                     "QToolTip { color: #e3e3e3; background: #3b3e42; border: 1px solid #5c6066; }\n")),
        make("Blau", "Fusion", &blue,
             bigButtons("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f5f9fe, stop:1 #c9dcf2)", "#7fa3cf",
                        "#e2eefb", "#a9c6ea", "#10253f", "#8a9bb0") +
                 QStringLiteral("QMenuBar { background: #cfdff2; }\n")),
        make("Hoher Kontrast", "Fusion", &contrast,
             bigButtons("#000000", "#ffffff", "#1f1f1f", "#003c3c", "#ffff00", "#9a9a9a", 3) +
                 QStringLiteral(
                     "QPushButton { color: #ffff00; background: #000000; border: 2px solid #ffffff; "
                     "padding: 4px 12px; }\n"
                     "QPushButton:disabled { color: #9a9a9a; border-color: #9a9a9a; }\n"
                     "QToolTip { color: #ffffff; background: #000000; border: 2px solid #ffffff; }\n"
                     "QLineEdit, QComboBox, QSpinBox, QDateEdit { border: 2px solid #ffffff; }\n"
                     "*:focus { outline: 2px solid #00ffff; }\n")),
        make("Klassisch", "Windows", nullptr, QString()),
    };
}
