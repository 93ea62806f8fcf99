#pragma once
// How lists of names are ordered for people: by the rules of the user's language (English where the
// locale is the bare C one, whose collation is code-point order), without regard to case.

#include <QCollator>

namespace QHNameOrder {

// Locale-aware and case-insensitive.
QCollator caseInsensitive();
// The same with runs of digits compared by their value, as file managers order names ("2" before "10").
QCollator localizedStandard();

} // namespace QHNameOrder
