/*
 * Works out the block's type sizes from the editor's body font and supplies its colours and tinted
 * symbols. Colours are asked of the theme on each call, while symbols are kept in a cache whose
 * key includes the colour, so a new theme never gets an old tint.
 */
#include "QHPropertiesBlockStyle.h"

#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

// A font set in points has no pixel size (Qt reports -1), so the size it resolves to is used
// instead.
qreal sizeOf(const QFont &font)
{
    if (font.pixelSize() > 0)
        return font.pixelSize();
    return QFontInfo(font).pixelSize();
}

} // namespace

// A body of 16 gives 14.08, so 14; 13 gives 11.44, rounded to 11 and raised to 12; 22 gives 19.36,
// rounded to 19 and lowered to 18.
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
    // Set after the fallback, so the system font gets the block's size too.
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

// Replaces the colour's own alpha; it does not multiply the two.
QColor QHPropertiesBlockColors::faded(const QColor &color, qreal alpha)
{
    QColor faded = color;
    faded.setAlphaF(float(alpha));
    return faded;
}

QPixmap QHPropertiesBlockColors::symbol(const QString &name, qreal side, const QColor &color, qreal devicePixelRatio)
{
    // Shared by all blocks; QPixmap ties it to the GUI thread.
    static QHash<QString, QPixmap> drawn;
    const QString key = QStringLiteral("%1|%2|%3|%4").arg(name).arg(side).arg(color.rgba()).arg(devicePixelRatio);
    if (const auto found = drawn.constFind(key); found != drawn.constEnd())
        return *found;
    const QPixmap mask = QHSymbolImage::templateImage(name, side, devicePixelRatio);
    // A missing icon is stored as a null pixmap, so its name is not looked up on every paint.
    const QPixmap tinted = mask.isNull() ? QPixmap() : QHSymbolImage::tinted(mask, color);
    // A theme or font change brings new keys; the few kept stay small.
    if (drawn.size() > 512)
        drawn.clear();
    drawn.insert(key, tinted);
    return tinted;
}
