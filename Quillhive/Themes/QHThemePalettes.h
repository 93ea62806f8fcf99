#pragma once
// The built-in palette of each theme: fixed sRGB colours, so nothing changes when the desktop
// switches between light and dark; only applying another palette changes the colours.

#include "Quillhive/Themes/QHColorRole.h"
#include "Quillhive/Settings/QHMacThemeName.h"

#include <QColor>

#include <array>
#include <optional>

struct QHThemePalette {
    // None where the palette leaves the role as it was (the task circles of "Dynamic").
    std::array<std::optional<QColor>, QHColorRoles::count> colors;

    const std::optional<QColor> &operator[](QHColorRole role) const { return colors[static_cast<int>(role)]; }
};

namespace QHThemePalettes {

const QHThemePalette &palette(QHMacThemeName theme);

} // namespace QHThemePalettes
