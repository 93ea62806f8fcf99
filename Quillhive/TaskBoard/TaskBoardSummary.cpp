/*
 * Turns the columns and the settings that shaped them into one line of text. line() gathers the
 * parts in a fixed order and joins them with the separator; the count and the grouping are there
 * each time, the other parts when they have something to tell. Sets are sorted before they are
 * listed, since a QSet has no fixed order and the same filters could otherwise read differently
 * from call to call.
 */
#include "TaskBoardSummary.h"

#include "QHCore/Properties/QHProjectTerms.h"
#include "QHPlatform/QHListText.h"

#include <algorithm>

namespace TaskBoardSummary {

QString statusName(qint64 status)
{
    static const QString names[] { QStringLiteral("Not Started"), QStringLiteral("In Progress"), QStringLiteral("Done"),
        QStringLiteral("Cancelled") };
    // Both bounds are tested before the array is read; -1 or 4 gives an empty name, which line()
    // leaves out.
    return status >= 0 && status < 4 ? names[status] : QString();
}

namespace {

// Plain code unit order, not the user's language. An empty string sorts first, so the "no project"
// and "(no context)" entries lead their lists.
QStringList sortedPlain(const QSet<QString> &values)
{
    QStringList sorted(values.begin(), values.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

QString countPart(
    const QList<BoardColumn> &columns, const TaskBoardFilters &filters, const QHProjectTermsSnapshot &terms)
{
    qsizetype n = 0;
    qsizetype p = 0;
    for (const BoardColumn &column : columns) {
        n += column.tasks.size();
        p += std::count_if(column.tasks.cbegin(), column.tasks.cend(),
            [](const TaskCard &card) { return card.project && !card.project->isEmpty(); });
    }
    QString part = QString::number(n) + QStringLiteral(" task") + (n == 1 ? QString() : QStringLiteral("s"));
    // A project filter already says where the cards live, so the names replace the split below.
    if (!filters.projects.isEmpty()) {
        QStringList names;
        for (const QString &name : sortedPlain(filters.projects))
            names.append(name.isEmpty() ? QStringLiteral("no ") + terms.singular : name);
        return part + QStringLiteral(" in ") + names.join(QStringLiteral(", "));
    }
    // With 5 cards of which 3 have a project, this reads "5 tasks", then 3 in projects and 2 in
    // none.
    if (p >= 1 && n - p >= 1)
        return part + QStringLiteral(" — %1 in %2, %3 in none").arg(p).arg(terms.plural).arg(n - p);
    if (p == 0 && n >= 1)
        return part + QStringLiteral(", none in ") + terms.plural;
    return part + QStringLiteral(", all in ") + terms.plural;
}

} // namespace

QString line(const QList<BoardColumn> &columns, TaskBoardColumns::Hidden hidden, const TaskBoardFilters &filters,
    TaskBoardGrouping grouping, TaskBoardSort sort)
{
    // Read once, so that one line never mixes old and new project words.
    const QHProjectTermsSnapshot terms = QHProjectTerms::current();
    QStringList parts { countPart(columns, filters, terms), QStringLiteral("grouped by ") + title(grouping) };
    QList<qint64> statuses(filters.statuses.begin(), filters.statuses.end());
    std::sort(statuses.begin(), statuses.end());
    QStringList names;
    for (const qint64 status : std::as_const(statuses)) {
        if (const QString name = statusName(status); !name.isEmpty())
            names.append(name);
    }
    if (!names.isEmpty())
        parts.append(QHListText::joined(names) + QStringLiteral(" only"));
    if (filters.tagPath && !filters.tagPath->isEmpty())
        parts.append(QStringLiteral("tag #") + *filters.tagPath);
    if (!filters.contexts.isEmpty()) {
        QStringList contexts;
        for (const QString &context : sortedPlain(filters.contexts))
            contexts.append(context.isEmpty() ? QStringLiteral("(no context)") : u'@' + context);
        parts.append(QStringLiteral("context ") + contexts.join(u' '));
    }
    if (!filters.text.isEmpty())
        parts.append(QStringLiteral("matching \u201C") + filters.text + QStringLiteral("\u201D"));
    // The due-date sort goes unmentioned.
    if (sort != TaskBoardSort::byDueDate)
        parts.append(QStringLiteral("sorted by ") + title(sort));
    if (hidden.undated > 0)
        parts.append(QString::number(hidden.undated) + QStringLiteral(" undated not shown"));
    if (hidden.done > 0)
        parts.append(QString::number(hidden.done) + QStringLiteral(" done not shown"));
    // The cap is named when at least one column exceeds it; the count at the front still includes
    // the cards past the cap.
    if (std::any_of(columns.cbegin(), columns.cend(),
            [](const BoardColumn &column) { return column.tasks.size() > TaskBoardColumns::cardsShown; }))
        parts.append(QStringLiteral("first %1 of each column shown").arg(TaskBoardColumns::cardsShown));
    return parts.join(separator);
}

} // namespace TaskBoardSummary
