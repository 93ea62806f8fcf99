/*
 * Derives a resized font and a muted text colour from what the widget already has.
 */
#include "QHControlStyle.h"

#include <QWidget>

namespace QHControlStyle {

QFont systemFont(const QWidget *widget, int pointSize, QFont::Weight weight)
{
    QFont font = widget->font();
    font.setPointSize(pointSize);
    font.setWeight(weight);
    return font;
}

QColor secondaryLabelColor(const QPalette &palette)
{
    return palette.color(QPalette::PlaceholderText);
}

void makeSecondaryLabel(QWidget *label, int pointSize, QFont::Weight weight)
{
    label->setFont(systemFont(label, pointSize, weight));
    // A changed copy is set back, so the label's other colour roles keep their values.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, secondaryLabelColor(palette));
    label->setPalette(palette);
}

} // namespace QHControlStyle
