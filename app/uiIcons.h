#pragma once

#include <QIcon>
#include <QString>

// The pictures of the main window's large buttons, drawn so they stay sharp
// in every scale mode.
namespace Icons {
enum class Kind
{
    Media,
    Authors,
    Lend,
    Readers,
    Publishers,
    Return,
    Logo
};
QIcon icon(Kind kind);
QPixmap pixmap(Kind kind, int size);
} // namespace Icons
