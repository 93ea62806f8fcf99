// The link rows of one saved note brought in step with its body.

#include "QHLinkRows.h"

#include "QHCore/Index/QHBackLink.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Links/QHTitleIndex.h"

#include <QList>
#include <QMap>

namespace {

// References are compared as written, letter case included; canonically equivalent forms are one.
QString referenceKey(const QString &reference)
{
    // Composed and decomposed accents give the same key, while "Plan" and "plan" stay apart.
    return reference.normalized(QString::NormalizationForm_C);
}

// The row starts with no line, index 0 and no target; for links, sync fills these in later.
std::shared_ptr<QHBackLink> newRow(
    const QString &reference, const std::shared_ptr<QHNote> &note, QHModelContext &context)
{
    std::shared_ptr<QHBackLink> row = QHBackLink::create(QString(), 0, std::nullopt, reference);
    row->setNote(note);
    context.insert(row);
    return row;
}

struct Wanted {
    QString reference;
    // How many input references share the key, and so how many rows it should have: 1, or 2 for a
    // reference in both sets.
    int count = 0;
    // The reference as the link set holds it, when it is a link.
    std::optional<QString> link;
};

} // namespace

// Works in a fixed order: count what is wanted, drop surplus rows, write lines and add missing
// rows, then resolve targets with one lookup. Rows that still match are reused rather than made
// anew, so their targets survive. The note must not be null.
QHLinkRows::Outcome QHLinkRows::sync(const std::shared_ptr<QHNote> &note, const QString &body,
    const QSet<QString> &dateRefs, const QSet<QString> &links, QHModelContext &context, bool retryUnresolved)
{
    Outcome outcome;
    bool linksChanged = false;
    bool linesChanged = false;
    const auto addTarget = [&outcome](const std::optional<QUuid> &target) {
        if (target)
            outcome.targets.insert(*target);
    };

    QMap<QString, Wanted> wanted;
    for (const QString &reference : dateRefs) {
        Wanted &entry = wanted[referenceKey(reference)];
        entry.reference = reference;
        ++entry.count;
    }
    for (const QString &reference : links) {
        Wanted &entry = wanted[referenceKey(reference)];
        // The date set's spelling stays when the reference is in both sets; link holds the link
        // set's own, which the line lookup needs.
        if (entry.reference.isEmpty())
            entry.reference = reference;
        entry.link = reference;
        ++entry.count;
    }

    QHash<QString, QList<std::shared_ptr<QHBackLink>>> existing;
    // QHash has no fixed order, so the keys are kept here in the order the rows came.
    QList<QString> order;
    for (const std::shared_ptr<QHBackLink> &row : note->backLinks()) {
        const QString key = referenceKey(row->targetNoteReference());
        if (!existing.contains(key))
            order.append(key);
        existing[key].append(row);
    }

    // Resolved rows are kept before unresolved ones; rows beyond the wanted count go.
    QHash<QString, QList<std::shared_ptr<QHBackLink>>> kept;
    for (const QString &key : std::as_const(order)) {
        QList<std::shared_ptr<QHBackLink>> rows;
        QList<std::shared_ptr<QHBackLink>> unresolved;
        for (const std::shared_ptr<QHBackLink> &row : std::as_const(existing[key]))
            (row->targetNoteID() ? rows : unresolved).append(row);
        // Surplus rows are taken from the end, so unresolved ones go first: with 1 wanted, the
        // rows unresolved, A, B become A, B, unresolved, and only A stays.
        rows.append(unresolved);
        // A key no longer wanted counts 0 and loses all its rows. Asking contains first keeps
        // operator[] from adding an entry to wanted.
        const int count = wanted.contains(key) ? wanted[key].count : 0;
        while (rows.size() > count) {
            const std::shared_ptr<QHBackLink> row = rows.takeLast();
            addTarget(row->targetNoteID());
            context.remove(row);
            linksChanged = true;
        }
        if (!rows.isEmpty())
            kept.insert(key, rows);
    }

    const QHash<QString, ContextLine> lines = contextLines(links, body);
    QList<std::shared_ptr<QHBackLink>> toResolve;
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        const Wanted &entry = it.value();
        QList<std::shared_ptr<QHBackLink>> rows = kept.value(it.key());
        if (entry.link) {
            if (rows.isEmpty()) {
                rows.append(newRow(entry.reference, note, context));
                toResolve.append(rows.first());
                linksChanged = true;
            }
            // The line goes on one row per link. A row that already has a line or a target is
            // preferred, so that when a reference also has a bare row for the date set, the line
            // does not move to that row.
            std::shared_ptr<QHBackLink> representative = rows.first();
            for (const std::shared_ptr<QHBackLink> &row : std::as_const(rows)) {
                if (!row->sourceParagraph().isEmpty() || row->targetNoteID()) {
                    representative = row;
                    break;
                }
            }
            const auto line = lines.constFind(*entry.link);
            // A link found on no line has its text emptied, while its old index stays.
            const QString text = line != lines.cend() ? line->text : QString();
            bool changed = false;
            if (representative->sourceParagraph() != text) {
                representative->setSourceParagraph(text);
                changed = true;
            }
            if (line != lines.cend() && representative->sourceParagraphIndex() != line->paragraphIndex) {
                representative->setSourceParagraphIndex(line->paragraphIndex);
                changed = true;
            }
            if (changed) {
                addTarget(representative->targetNoteID());
                linesChanged = true;
            }
            // A row made above is already in the list; contains compares pointers and keeps it
            // from being added twice.
            if (retryUnresolved && !representative->targetNoteID() && !toResolve.contains(representative))
                toResolve.append(representative);
        }
        // These rows, for dates or the second of a pair, get neither line nor target here.
        while (rows.size() < entry.count) {
            rows.append(newRow(entry.reference, note, context));
            linksChanged = true;
        }
    }

    if (!toResolve.isEmpty()) {
        QSet<QString> titles;
        for (const std::shared_ptr<QHBackLink> &row : std::as_const(toResolve))
            titles.insert(row->targetNoteReference());
        const QHash<QString, std::shared_ptr<QHNote>> found = QHTitleIndex::notes(titles, context, 40);
        for (const std::shared_ptr<QHBackLink> &row : std::as_const(toResolve)) {
            const std::shared_ptr<QHNote> target = found.value(QHNote::titleKeyOf(row->targetNoteReference()));
            const std::optional<QUuid> newTarget = target ? std::optional<QUuid>(target->id()) : std::nullopt;
            const std::optional<QUuid> oldTarget = row->targetNoteID();
            // Rows in toResolve have no target yet, so one changes only when a note was found;
            // found is read by title key, not by the reference as written.
            if (newTarget == oldTarget)
                continue;
            addTarget(oldTarget);
            addTarget(newTarget);
            row->setTargetNoteID(newTarget);
            linksChanged = true;
        }
    }

    outcome.change = linksChanged ? Change::links : linesChanged ? Change::lines : Change::none;
    return outcome;
}
