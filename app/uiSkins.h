#pragma once

#include "app/skins.h"

// Applies looks and font scaling to the whole application.
namespace UiSkins {
// Style, palette and style sheet of the look; nothing happens when the same
// look is applied again (re-polishing every widget is slow).
void apply(const Skin& skin);
// Name of the look applied last; empty before the first.
QString current();
// Sets the application font to the size of the first font times factor
// (1.0 keeps the system's size).
void applyFontScale(double factor);
} // namespace UiSkins
