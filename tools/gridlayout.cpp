/*
 * Turns column layouts into "field:width:visible" text joined by "|" and parses that text back,
 * scales widths between view pixels and stored pixels, and writes or reads the text in
 * RegistryStore's user scope. Saving scales first and then formats. Reading checks the value,
 * parses it and then unscales it. The two scaling steps must stay inverse so that a layout comes
 * back unchanged.
 */
#include "tools/gridlayout.h"

#include "platform/RegistryStore.h"

#include <QUrl>
#include <cmath>

namespace {
double usableFactor(double scaleFactor)
{
    // A factor of zero or less counts as 1, so unscaling never divides by zero.
    return scaleFactor > 0 ? scaleFactor : 1.0;
}
} // namespace

QString gridLayoutToText(const GridLayout& layout)
{
    QStringList parts;
    // Percent-encoding keeps a "|" or ":" in a field name from breaking the split in
    // gridLayoutFromText.
    for (const GridColumn& c : layout)
        parts << QString::fromLatin1(QUrl::toPercentEncoding(c.field)) + QLatin1Char(':') +
                     QString::number(c.width) + QLatin1Char(':') +
                     (c.visible ? QLatin1Char('1') : QLatin1Char('0'));
    return parts.join(QLatin1Char('|'));
}

std::optional<GridLayout> gridLayoutFromText(const QString& text)
{
    if (text.trimmed().isEmpty()) return std::nullopt;
    GridLayout layout;
    for (const QString& part : text.split(QLatin1Char('|'))) {
        const QStringList fields = part.split(QLatin1Char(':'));
        // One malformed part rejects the whole text rather than yielding a partial layout.
        if (fields.size() != 3) return std::nullopt;
        bool widthOk = false;
        const int width = fields[1].toInt(&widthOk);
        if (!widthOk || width < 0 || (fields[2] != QLatin1String("0") && fields[2] != QLatin1String("1")))
            return std::nullopt;
        const QString field = QUrl::fromPercentEncoding(fields[0].toLatin1());
        if (field.isEmpty()) return std::nullopt;
        layout.append({field, width, fields[2] == QLatin1String("1")});
    }
    return layout;
}

GridLayout gridLayoutForStore(const GridLayout& layout, double scaleFactor)
{
    const double f = usableFactor(scaleFactor);
    GridLayout stored = layout;
    for (GridColumn& c : stored)
        c.width = int(std::ceil(c.width * f - 1e-9));
    return stored;
}

GridLayout gridLayoutForView(const GridLayout& layout, double scaleFactor)
{
    const double f = usableFactor(scaleFactor);
    GridLayout shown = layout;
    for (GridColumn& c : shown)
        c.width = int(c.width / f + 1e-9);
    return shown;
}

bool writeGridLayout(const QString& name, const GridLayout& layout, double scaleFactor)
{
    RegistryStore store(RegistryStore::Scope::User);
    return store.writeString(RegistryStore::baseKey(), name,
                             gridLayoutToText(gridLayoutForStore(layout, scaleFactor)));
}

std::optional<GridLayout> readGridLayout(const QString& name, double scaleFactor)
{
    const RegistryStore store(RegistryStore::Scope::User);
    if (!store.isReadable()) return std::nullopt;
    const QString text = store.readString(RegistryStore::baseKey(), name);
    if (text.size() <= 1) return std::nullopt;
    const std::optional<GridLayout> stored = gridLayoutFromText(text);
    if (!stored) return std::nullopt;
    return gridLayoutForView(*stored, scaleFactor);
}
