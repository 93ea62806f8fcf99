#pragma once
// Style constants of the editor: how strongly zen mode dims Markdown syntax, links, addresses and
// affordances (from the user's "zenIntensity" setting), and how heading marks are shrunk and dimmed.

#include <QString>
#include <QtGlobal>

namespace QHZenStyle {

// "zenIntensity" clamped to 0...2, read at every call; 1 while the setting is absent.
int intensity();

qreal delimiterAlpha();
qreal urlAlpha();
qreal affordanceAlpha();
// The same as affordanceAlpha.
qreal linkAlpha();

inline constexpr qreal tagFillAlpha = 0.2;
// The neutral grey fill of tag chips in zen mode, for stylesheets.
QString tagFillCSS();

} // namespace QHZenStyle

namespace QHHeadingMarkerStyle {

// A heading's "#" marks and the space after them are drawn at this share of the heading font's
// size, in the heading colour at this alpha.
inline constexpr qreal sizeRatio = 0.6;
inline constexpr qreal dimAlpha = 0.4;

} // namespace QHHeadingMarkerStyle
