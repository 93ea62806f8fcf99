#pragma once
// Byte counts as the desktop shows file sizes: decimal units (1 KB = 1,000 bytes), whole bytes and
// kilobytes, one decimal for megabytes and two above, trailing zeros dropped ("Zero KB", "1 byte",
// "512 bytes", "2 KB", "1.5 MB", "3.07 GB"), numbers in the given locale.

#include <QLocale>
#include <QString>

namespace QHByteCountFormatter {

QString fileString(qint64 bytes, const QLocale &locale = QLocale());

} // namespace QHByteCountFormatter
