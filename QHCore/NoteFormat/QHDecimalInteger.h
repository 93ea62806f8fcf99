#pragma once
// Whole numbers as note files and file names write them: an optional sign, then ASCII digits,
// nothing else, within 64 bits.

#include <QStringView>

#include <optional>

namespace QHDecimalInteger {

std::optional<qint64> parse(QStringView text);

} // namespace QHDecimalInteger
