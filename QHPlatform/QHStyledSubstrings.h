#pragma once
// The styled substrings of many neighbouring ranges of one styled text (the lines of a note),
// each as attributedSubstring(range).toAttributedString() gives it, read in one walk over the
// text's runs instead of one lookup per range.

#include "QHAttributedString.h"
#include "QHMutableAttributedString.h"
#include "QHRange.h"

#include <QList>

namespace QHStyledSubstrings {

// Each range within the text; ranges in text order are read in one walk.
QList<QHAttributedString> read(const QHMutableAttributedString &text, const QList<QHRange> &ranges);

} // namespace QHStyledSubstrings
