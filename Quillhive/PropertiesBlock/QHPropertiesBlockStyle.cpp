#include "QHPropertiesBlockStyle.h"

#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Themes/QHTheme.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace {

qreal sizeOf(const QFont &font)
{
    if (font.pixelSize() > 0)
        return font.pixelSize();
    return QFontInfo(font).pixelSize();
}

} // namespace

int QHPropertiesBlockStyle::blockFontSize(qreal bodySize)
{
    return std::clamp(int(std::round(0.88 * bodySize)), 12, 18);
}

QHPropertiesBlockStyle QHPropertiesBlockStyle::forBodyFont(const QFont &bodyFont)
{
    const int size = blockFontSize(sizeOf(bodyFont));
    QFont font = bodyFont;
    if (font.family().isEmpty())
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(size);
    QHPropertiesBlockStyle style;
    style.font = font;
    style.lineHeight = std::ceil(QFontMetricsF(font).lineSpacing());
    style.rowHeight = style.lineHeight + 12;
    return style;
}

QHPropertiesBlockStyle QHPropertiesBlockStyle::current()
{
    return forBodyFont(QHEditorSettings::shared().bodyFont());
}

qreal QHPropertiesBlockStyle::pointSize() const
{
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
}

QColor QHPropertiesBlockColors::lightText()
{
    return QHTheme::shared().lightText();
}

QColor QHPropertiesBlockColors::bodyText()
{
    return QHTheme::shared().bodyText();
}

QColor QHPropertiesBlockColors::linkText()
{
    return QHTheme::shared().linkText();
}

QColor QHPropertiesBlockColors::accentText()
{
    return QHTheme::shared().accentText();
}

QColor QHPropertiesBlockColors::warning()
{
    return QHTheme::shared().admonitionWarning();
}

QColor QHPropertiesBlockColors::faded(const QColor &color, qreal alpha)
{
    QColor faded = color;
    faded.setAlphaF(float(alpha));
    return faded;
}
