#pragma once
// The names of the standard attributes of styled text, as attribute runs store them, and the
// value each one holds. Every producer and reader of styled text looks them up here.

#include <QString>

namespace QHTextAttributes {

// QFont.
inline QString font()
{
    return QStringLiteral("NSFont");
}
// QColor of the glyphs.
inline QString foregroundColor()
{
    return QStringLiteral("NSColor");
}
// QColor behind the glyphs.
inline QString backgroundColor()
{
    return QStringLiteral("NSBackgroundColor");
}
// QHParagraphStyle.
inline QString paragraphStyle()
{
    return QStringLiteral("NSParagraphStyle");
}
// int: 0 none, 1 a single line.
inline QString strikethroughStyle()
{
    return QStringLiteral("NSStrikethrough");
}
// QColor of the strikethrough line.
inline QString strikethroughColor()
{
    return QStringLiteral("NSStrikethroughColor");
}
// int: 0 none, non-zero an underline (a view may draw its own kind, as spelling marks do).
inline QString underlineStyle()
{
    return QStringLiteral("NSUnderline");
}
// QColor of the underline.
inline QString underlineColor()
{
    return QStringLiteral("NSUnderlineColor");
}
// QUrl the text links to.
inline QString link()
{
    return QStringLiteral("NSLink");
}
// qreal: points the glyphs are raised above the baseline.
inline QString baselineOffset()
{
    return QStringLiteral("NSBaselineOffset");
}
// The cursor shown over the text (whatever value the view understands).
inline QString cursor()
{
    return QStringLiteral("NSCursor");
}
// QString: "disabled" keeps the text out of spell checking.
inline QString spellCheckerIdentifier()
{
    return QStringLiteral("NSSpellCheckerIdentifier");
}
inline QString spellCheckingDisabled()
{
    return QStringLiteral("disabled");
}

} // namespace QHTextAttributes
