/*
 * Orders two notes of one list by the rank strings that each note keeps in a map under list keys.
 * compare() gets both ranks from lookupRank(), which turns the context into one or more keys and,
 * for a tag, climbs through its parents. The modified date counts only when neither note has a
 * rank.
 */
#include "QHRankComparator.h"

#include "QHCore/Index/QHNote.h"
#include "QHCore/NoteFormat/QHRank.h"

namespace {

// Keys are matched exactly, so another letter case or added braces would miss the ranks already
// stored.
QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

QString QHRankComparator::Context::key() const
{
    switch (kind) {
    case Kind::tag:
        return tagPath;
    case Kind::savedQuery:
        return QStringLiteral("__query_") + uuidText(id);
    case Kind::databaseView:
        return QStringLiteral("__dbview_") + uuidText(id);
    case Kind::allNotes:
        return QStringLiteral("__all");
    case Kind::untagged:
        return QStringLiteral("__untagged");
    }
    return {};
}

std::optional<QString> QHRankComparator::parentTagPath(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return std::nullopt;
    return path.left(slash);
}

std::optional<QString> QHRankComparator::lookupRank(const QHNote &note, const Context &context)
{
    const QMap<QString, QString> ranks = note.tagRanks();
    if (ranks.isEmpty())
        return std::nullopt;
    const auto stored = [&](const QString &key) -> std::optional<QString> {
        const auto found = ranks.constFind(key);
        return found == ranks.cend() ? std::nullopt : std::optional<QString>(*found);
    };
    const QString all = QStringLiteral("__all");
    switch (context.kind) {
    // For "work/a/b" the keys tried are "work/a/b", "work/a", "work" and at last "__all"; the
    // nearest one wins.
    case Context::Kind::tag: {
        // A rank under a tag serves every tag below it that has none of its own.
        for (std::optional<QString> path = context.tagPath; path; path = parentTagPath(*path)) {
            if (const auto rank = stored(*path))
                return rank;
        }
        return stored(all);
    }
    case Context::Kind::allNotes:
        return stored(all);
    // These lists look up their own key alone, with no fall back on "__all".
    default:
        return stored(context.key());
    }
}

int QHRankComparator::compare(const QHNote &a, const QHNote &b, const Context &context)
{
    const auto rankA = lookupRank(a, context);
    const auto rankB = lookupRank(b, context);
    if (rankA && rankB)
        return QHRank::compare(*rankA, *rankB);
    if (rankA)
        return -1;
    if (rankB)
        return 1;
    const QDateTime dateA = a.modifiedDate();
    const QDateTime dateB = b.modifiedDate();
    if (dateA == dateB)
        return 0;
    return dateA > dateB ? -1 : 1;
}
