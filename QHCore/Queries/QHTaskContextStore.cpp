/*
 * Derives the contexts from the tasks on each call and keeps no cache: counts walks the tasks, and
 * allKnownContexts takes the keys of its result. normalised and nearMatches work on text alone,
 * without the index.
 */
#include "QHTaskContextStore.h"

#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHTask.h"
#include "QHPlatform/QHUnicode.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// Levenshtein distance over Unicode scalars, by one row of the table at a time.
qsizetype editDistance(const std::u32string &a, const std::u32string &b)
{
    // At the start row[j] is the cost of making the first j scalars of b from an empty text, which
    // is j insertions.
    std::vector<qsizetype> row(b.size() + 1);
    std::iota(row.begin(), row.end(), 0);
    for (size_t i = 1; i <= a.size(); ++i) {
        // Keeps the previous row's value at j - 1, which the loop has already overwritten by the
        // time it is needed. "home" against "hone" ends at 1, for one replacement.
        qsizetype diagonal = row[0];
        row[0] = qsizetype(i);
        for (size_t j = 1; j <= b.size(); ++j) {
            const qsizetype above = row[j];
            row[j] = std::min({ above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1) });
            diagonal = above;
        }
    }
    return row[b.size()];
}

} // namespace

namespace QHTaskContextStore {

QMap<QString, qint64> counts(QHModelContext &context)
{
    QMap<QString, qint64> result;
    QList<std::shared_ptr<QHTask>> tasks;
    try {
        tasks = context.fetch<QHTask>();
    } catch (const QHModelError &) {
        return result;
    }
    for (const auto &task : std::as_const(tasks)) {
        for (const QString &entry : task->contexts()) {
            if (!entry.isEmpty())
                ++result[entry];
        }
    }
    return result;
}

QMap<QString, qint64> counts()
{
    // The temporary context lives until the end of the full expression, so it outlasts the whole
    // count.
    return counts(*QHModelContainer::shared().newContext());
}

QStringList allKnownContexts(QHModelContext &context)
{
    // A map's keys come in QString order, which is the order of their UTF-16 code units.
    return counts(context).keys();
}

QStringList allKnownContexts()
{
    return allKnownContexts(*QHModelContainer::shared().newContext());
}

QString normalised(const QString &typed)
{
    // Trimming runs first, so blanks at the ends do not become underscores. Inner ones are
    // replaced one for one: two spaces give "__".
    QString name = QHUnicode::trimmedWhitespaceAndNewlines(typed);
    name.replace(u' ', u'_');
    name.replace(u'\t', u'_');
    return name.toLower();
}

QStringList nearMatches(const QString &context, const QStringList &known, int maxDistance)
{
    const QString lowered = context.toLower();
    // Short contexts are left out because a few edits would turn them into almost any other short
    // one: with a distance of 2, "ab" matches every two-letter context.
    if (QHUnicode::graphemeCount(lowered) < 3)
        return {};
    const std::u32string scalars = QHUnicode::toScalars(lowered);
    QStringList matches;
    for (const QString &candidate : known) {
        if (candidate != lowered && editDistance(scalars, QHUnicode::toScalars(candidate)) <= maxDistance)
            matches.append(candidate);
    }
    return matches;
}

} // namespace QHTaskContextStore
