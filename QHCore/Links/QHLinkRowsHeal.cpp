// The targets of a note's link rows repaired where they point at nothing or at a dead note.

#include "QHLinkRows.h"

#include "QHCore/Index/QHBackLink.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Links/QHTitleIndex.h"
#include "QHPlatform/QHUnicode.h"

#include <QList>

#include <algorithm>

namespace {

// A date reference row: no line, and eight digits naming the day.
bool isDateRow(const QHBackLink &row)
{
    const QString reference = row.targetNoteReference();
    return row.sourceParagraph().isEmpty() && reference.size() == 8
        && std::all_of(reference.begin(), reference.end(), [](QChar c) { return c.isDigit(); });
}

QVariantList variants(const QList<QUuid> &ids)
{
    QVariantList values;
    for (const QUuid &id : ids)
        values.append(QVariant(id));
    return values;
}

QHPredicate outOfTrash()
{
    return QHPredicate::equal(QStringLiteral("isTrashed"), false);
}

// The targets in use that name no note out of the trash; counted first, fetched only when some
// are missing.
QSet<QUuid> deadTargets(const QList<QUuid> &targets, QHModelContext &context)
{
    if (targets.isEmpty())
        return {};
    const QHPredicate live = QHPredicate::in(QStringLiteral("id"), variants(targets)) && outOfTrash();
    qint64 count = 0;
    try {
        count = context.fetchCount<QHNote>(live);
    } catch (const QHModelError &) {
        // Without a count no target is taken for dead, so only rows with no target are then
        // healed.
        return {};
    }
    // healTargets passes each id once, so a count equal to the list's size means that every target
    // is live and the fetch is spared. With 3 targets and a count of 2, the fetch removes the two
    // live ids and leaves the dead one.
    if (count >= targets.size())
        return {};
    QSet<QUuid> dead(targets.begin(), targets.end());
    try {
        for (const auto &note : context.fetch<QHNote>({ live, {}, {} }))
            dead.remove(note->id());
    } catch (const QHModelError &) {
    }
    return dead;
}

} // namespace

// Goes through the rows first to learn which targets are dead, then to choose the candidates,
// whose references are looked up once each before any row is changed. The note must not be null.
QSet<QUuid> QHLinkRows::healTargets(const std::shared_ptr<QHNote> &note, const QSet<QString> &checked,
    const QHash<QString, QUuid> &verified, QHModelContext &context, int caseFallbackLimit)
{
    QList<std::shared_ptr<QHBackLink>> rows;
    try {
        rows = note->backLinks();
    } catch (const QHModelError &) {
        return {};
    }
    QList<QUuid> targets;
    for (const std::shared_ptr<QHBackLink> &row : std::as_const(rows)) {
        if (const std::optional<QUuid> target = row->targetNoteID(); target && !targets.contains(*target))
            targets.append(*target);
    }
    const QSet<QUuid> dead = deadTargets(targets, context);

    QList<std::shared_ptr<QHBackLink>> candidates;
    for (const std::shared_ptr<QHBackLink> &row : std::as_const(rows)) {
        if (isDateRow(*row))
            continue;
        const std::optional<QUuid> target = row->targetNoteID();
        if (!target || dead.contains(*target))
            candidates.append(row);
    }
    if (candidates.isEmpty())
        return {};

    QStringList open;
    for (const std::shared_ptr<QHBackLink> &row : std::as_const(candidates)) {
        const QString reference = row->targetNoteReference();
        // A checked reference is not looked up here, whether or not the caller got an answer for
        // it; several rows with one reference share a lookup.
        if (!checked.contains(reference) && !open.contains(reference))
            open.append(reference);
    }

    // Titles are keys in canonical form: equivalent spellings are one title, case counts.
    QHash<QString, QUuid> byTitle;
    if (!open.isEmpty()) {
        QStringList unmatched;
        for (const QString &reference : std::as_const(open)) {
            const QString title = QHUnicode::canonical(reference);
            try {
                // Of the notes out of the trash titled so in any case, the last in this case.
                for (const auto &titled : QHTitleIndex::linkMatches(reference, context).exact) {
                    if (QHUnicode::canonical(titled->title()) == title)
                        byTitle.insert(title, titled->id());
                }
            } catch (const QHModelError &) {
            }
            // A lookup that fails before a match leaves the reference without an entry, so it goes
            // on to the case fallback like one with no match.
            if (!byTitle.contains(title))
                unmatched.append(reference);
        }
        // Sorting decides which references get the limited fallback: with a limit of 1, "Alpha" is
        // tried and "beta" is not. A limit of 0 turns the fallback off.
        std::sort(unmatched.begin(), unmatched.end());
        for (qsizetype i = 0; i < unmatched.size() && i < caseFallbackLimit; ++i) {
            const QString &reference = unmatched.at(i);
            const std::shared_ptr<QHNote> found = QHTitleIndex::noteWithKey(QHNote::titleKeyOf(reference), context);
            // The note found is stored under the reference's canonical form, not its own title,
            // because the loop below looks it up that way.
            if (found && !found->isTrashed())
                byTitle.insert(QHUnicode::canonical(reference), found->id());
        }
    }

    QSet<QUuid> changed;
    for (const std::shared_ptr<QHBackLink> &row : std::as_const(candidates)) {
        const QString reference = row->targetNoteReference();
        std::optional<QUuid> target;
        // An answer in verified is used even if the reference is not in checked; a reference in
        // checked alone gets no target.
        if (const auto answer = verified.constFind(reference); answer != verified.constEnd()) {
            target = *answer;
        } else if (!checked.contains(reference)) {
            if (const auto titled = byTitle.constFind(QHUnicode::canonical(reference)); titled != byTitle.constEnd())
                target = *titled;
        }
        // Without a replacement the row keeps its dead target instead of losing it.
        if (!target || target == row->targetNoteID())
            continue;
        // Both ends are reported, since the old note loses an incoming link and the new one gains
        // it.
        if (const std::optional<QUuid> old = row->targetNoteID())
            changed.insert(*old);
        changed.insert(*target);
        row->setTargetNoteID(target);
    }
    return changed;
}
