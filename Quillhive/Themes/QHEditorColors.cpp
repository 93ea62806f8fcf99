/*
 * Answers each colour request from a pair of fixed values, one for light and one for dark
 * backgrounds. The choice is made anew at each call from the theme's current background, so
 * callers get the right colour after a theme change only if they ask again. The lane and flag
 * lookups map an enum value or a name onto the same functions.
 */
#include "Quillhive/Themes/QHEditorColors.h"

#include "Quillhive/Themes/QHTheme.h"

#include <QHash>

namespace QHEditorColors {

namespace {

// Filled by position below, so the order of the fields must match the order of the values.
struct Table {
    QColor secondaryLabel;
    QColor tertiaryLabel;
    QColor accent;
    QColor gray;
    QColor yellow;
    QColor orange;
    QColor red;
    QColor blue;
};

const Table &table()
{
    // Both tables are built once, on first use; only the choice between them is repeated.
    static const Table light { QColor(0, 0, 0, 128), QColor(0, 0, 0, 66), QColor(0, 122, 255), QColor(142, 142, 147),
        QColor(255, 204, 0), QColor(255, 149, 0), QColor(255, 59, 48), QColor(0, 122, 255) };
    static const Table dark { QColor(255, 255, 255, 140), QColor(255, 255, 255, 64), QColor(10, 132, 255),
        QColor(152, 152, 157), QColor(255, 214, 10), QColor(255, 159, 10), QColor(255, 69, 58), QColor(10, 132, 255) };
    return darkBackground() ? dark : light;
}

} // namespace

bool darkBackground()
{
    // This is HSL lightness, the mean of the largest and smallest channel: a grey of 30 gives
    // about 0.12 and counts as dark.
    return QHTheme::shared().backgroundText().lightnessF() < 0.5;
}

QColor secondaryLabel()
{
    return table().secondaryLabel;
}
QColor tertiaryLabel()
{
    return table().tertiaryLabel;
}
QColor accent()
{
    return table().accent;
}
QColor systemGray()
{
    return table().gray;
}
QColor systemYellow()
{
    return table().yellow;
}
QColor systemOrange()
{
    return table().orange;
}
QColor systemRed()
{
    return table().red;
}
QColor systemBlue()
{
    return table().blue;
}

namespace {

QColor pick(QColor light, QColor dark)
{
    return darkBackground() ? dark : light;
}

} // namespace

QColor systemGreen()
{
    return pick(QColor(52, 199, 89), QColor(48, 209, 88));
}
QColor systemPurple()
{
    return pick(QColor(175, 82, 222), QColor(191, 90, 242));
}
QColor systemPink()
{
    return pick(QColor(255, 45, 85), QColor(255, 55, 95));
}
QColor systemTeal()
{
    return pick(QColor(48, 176, 199), QColor(64, 200, 224));
}
QColor systemBrown()
{
    return pick(QColor(162, 132, 94), QColor(172, 142, 104));
}
QColor systemIndigo()
{
    return pick(QColor(88, 86, 214), QColor(94, 92, 230));
}

QColor systemCyan()
{
    return pick(QColor(50, 173, 230), QColor(100, 210, 255));
}
QColor systemMint()
{
    return pick(QColor(0, 199, 190), QColor(99, 230, 226));
}

QColor laneColor(QHBikeLaneColor colour)
{
    switch (colour) {
    case QHBikeLaneColor::red:
        return systemRed();
    case QHBikeLaneColor::orange:
        return systemOrange();
    case QHBikeLaneColor::yellow:
        return systemYellow();
    case QHBikeLaneColor::green:
        return systemGreen();
    case QHBikeLaneColor::blue:
        return systemBlue();
    case QHBikeLaneColor::purple:
        return systemPurple();
    case QHBikeLaneColor::teal:
        return systemTeal();
    case QHBikeLaneColor::pink:
        return systemPink();
    case QHBikeLaneColor::indigo:
        return systemIndigo();
    case QHBikeLaneColor::brown:
        return systemBrown();
    case QHBikeLaneColor::cyan:
        return systemCyan();
    case QHBikeLaneColor::mint:
        return systemMint();
    case QHBikeLaneColor::tertiaryLabel:
        return tertiaryLabel();
    // Shares the return after the switch with values outside the enum. With no default label, a
    // compiler can warn about a lane colour that has no case.
    case QHBikeLaneColor::gray:
        break;
    }
    return systemGray();
}

QColor bikeFlagColor(const QString &named)
{
    // The map holds functions, not colours. Stored colours would stay frozen at the background in
    // use when the map was first built.
    static const QHash<QString, QColor (*)()> flags {
        { QStringLiteral("orange"), systemOrange },
        { QStringLiteral("red"), systemRed },
        { QStringLiteral("purple"), systemPurple },
        { QStringLiteral("blue"), systemBlue },
        { QStringLiteral("yellow"), systemYellow },
        { QStringLiteral("green"), systemGreen },
        { QStringLiteral("gray"), systemGray },
    };
    const auto colour = flags.constFind(named);
    return colour == flags.cend() ? secondaryLabel() : (*colour)();
}

QColor withAlpha(QColor colour, qreal alpha)
{
    // Replaces the alpha the colour had and does not multiply it: a half-transparent label colour
    // at 0.5 stays at about half. The caller's colour is untouched, as this is a copy.
    colour.setAlphaF(float(alpha));
    return colour;
}

} // namespace QHEditorColors
