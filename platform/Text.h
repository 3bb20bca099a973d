#pragma once

#include <QString>
#include <QStringList>

namespace Text {

// Fills the "%s" placeholders of a text (a message of the program or one a
// librarian wrote, such as the reservation mail) in one pass, in order: a
// "%s" inside a value is not seen again, missing values leave their
// placeholder empty, surplus values are left out. "%%" is a percent sign; any
// other "%" stays as it is.
QString fillPlaceholders(const QString& text, const QStringList& values);

} // namespace Text
