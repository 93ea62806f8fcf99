#pragma once
// Dates typed by hand, above all into table cells: day-first and month-first orders, two-digit
// years and mixed separators, read leniently; and whether a column holds such dates.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

class QHLooseDate {
public:
    // The start of the local day the text names. dayFirst tells the order of an ambiguous day and
    // month; without it the user's locale decides.
    static std::optional<QDateTime> parse(const QString &text, std::optional<bool> dayFirst = std::nullopt);
    // True when at least 60% of the column's non-blank cells (two at least) read as dates.
    static bool isDateColumn(const QStringList &cells);
    // The same rule for counts already made: non-blank cells, and how many of them are dates.
    static bool isDateColumn(qsizetype nonBlankCells, qsizetype dateCells);
    // Whether the user's locale writes the day before the month.
    static bool localeWritesDayFirst();
};
