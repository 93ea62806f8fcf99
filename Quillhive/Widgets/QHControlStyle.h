#pragma once
// The desktop's stand-ins for the system fonts and label colours that small panels ask for by
// size and role: "system font 12 of medium weight", "secondary label colour".

#include <QColor>
#include <QFont>
#include <QPalette>

class QWidget;

namespace QHControlStyle {

// The widget's own font at another point size and weight.
QFont systemFont(const QWidget *widget, int pointSize, QFont::Weight weight = QFont::Normal);
// Text that steps back behind the main text: the palette's placeholder colour.
QColor secondaryLabelColor(const QPalette &palette);
// Gives a label the font and the secondary colour.
void makeSecondaryLabel(QWidget *label, int pointSize, QFont::Weight weight);

} // namespace QHControlStyle
