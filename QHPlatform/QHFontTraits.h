#pragma once
// What a font promises, measured rather than asked: font files do not always declare what their
// glyphs do (Qt reports some monospaced designs as proportional).

#include <QFont>

namespace QHFontTraits {

// True when "i", "W" and "0" advance by the same width in this font.
bool isMonospaced(const QFont &font);

} // namespace QHFontTraits
