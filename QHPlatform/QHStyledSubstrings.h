#pragma once
// The styled substrings of many neighbouring ranges of one styled text (the lines of a note),
// each as attributedSubstring(range).toAttributedString() gives it, read in one walk over the
// text's runs instead of one lookup per range.

#include "QHAttributedString.h"
#include "QHMutableAttributedString.h"
#include "QHRange.h"

#include <QList>

namespace QHStyledSubstrings {

// ranges in text order, not overlapping, each within the text.
QList<QHAttributedString> read(const QHMutableAttributedString &text, const QList<QHRange> &ranges);

} // namespace QHStyledSubstrings
