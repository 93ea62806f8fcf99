#pragma once
// The system colours the editor pane, the task views and the pickers draw their banners,
// placeholders, marks and rows with: one table for a light editor background and one for a dark
// one, chosen by the theme's background.

#include "QHCore/Bike/QHBikeLaneColor.h"

#include <QColor>
#include <QString>

namespace QHEditorColors {

// Whether the theme's editor background is dark.
bool darkBackground();
QColor secondaryLabel();
QColor tertiaryLabel();
QColor accent();
QColor systemGray();
QColor systemYellow();
QColor systemOrange();
QColor systemRed();
QColor systemBlue();
QColor systemGreen();
QColor systemPurple();
QColor systemPink();
QColor systemTeal();
QColor systemBrown();
QColor systemIndigo();
QColor systemCyan();
QColor systemMint();
// The palette colour a board lane, mark or chip is named by.
QColor laneColor(QHBikeLaneColor colour);
// The system colour of an outline row's flag colour name ("orange", "red", "purple", "blue",
// "yellow", "green", "gray", matched exactly); the secondary label colour for any other name.
QColor bikeFlagColor(const QString &named);
// The colour at the alpha (0…1).
QColor withAlpha(QColor colour, qreal alpha);

} // namespace QHEditorColors
