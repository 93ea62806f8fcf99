/*
 * Supplies the display titles of the recency and tag matching options.
 */
#include "QHNoteListOptions.h"

QString QHNoteRecencyFilter::title(Case value)
{
    switch (value) {
    case Case::any:
        return QStringLiteral("Any time");
    case Case::today:
        return QStringLiteral("Today");
    case Case::last7Days:
        return QStringLiteral("Last 7 days");
    case Case::last30Days:
        return QStringLiteral("Last 30 days");
    }
    // Reached only by a value outside the cases above, which then reads as no time limit.
    return QStringLiteral("Any time");
}

QString QHTagMatchMode::title(Case value)
{
    return value == Case::subtree ? QStringLiteral("Tag and all sub-tags") : QStringLiteral("Exact tag only");
}
