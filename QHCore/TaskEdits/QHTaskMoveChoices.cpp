/*
 * Gathers candidate notes from the index and passes them, group by group, through one filter. Each
 * source turns what it finds into plain notes: the tags of a project, the remembered destinations,
 * or the title index. The entry point runs the sources in display order and shares one set of
 * taken ids between them, so a note stays in the earliest group that picks it. A fetch that throws
 * is caught where it is made and leaves that source empty, so the other groups still appear.
 */
#include "QHTaskMoveChoices.h"

#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Links/QHTitleIndex.h"
#include "QHCore/Properties/QHProjectTerms.h"
#include "QHCore/TaskEdits/QHTaskLineText.h"
#include "QHCore/TaskEdits/QHTaskMove.h"

#include <QHash>

#include <algorithm>

namespace QHTaskMoveChoices {

namespace {

const QString archivedStatus = QStringLiteral("archived");

using Rows = QList<std::shared_ptr<QHNote>>;

// A row that may be offered from the project and recent lists.
bool offerable(const QHNote &note)
{
    return !note.isTrashedOrArchived() && !note.dailyDate() && note.fileURL();
}

// The row must have a file, which offerable checks first, because the URL is dereferenced here.
Note noteOf(const QHNote &row)
{
    return { row.id(), row.title(), *row.fileURL() };
}

// Appends the group of the candidates not yet taken nor archived, at most `limit` (0: no limit).
void addGroup(QList<Group> &groups, const QString &title, const QList<Note> &candidates, int limit, QSet<QUuid> &taken,
    const QSet<QUuid> &archived)
{
    QList<Note> picked;
    for (const Note &note : candidates) {
        // The limit counts notes picked, not candidates read: with a limit of 6 and only the first
        // two candidates taken, the third to the eighth are picked.
        if (limit > 0 && picked.size() >= limit)
            break;
        if (taken.contains(note.id) || archived.contains(note.id))
            continue;
        picked.append(note);
        // Also drops a later candidate with the same id in this list. Notes cut off by the limit
        // are not marked, so a later group may still show them.
        taken.insert(note.id);
    }
    if (!picked.isEmpty())
        groups.append(Group::notesGroup(title, picked));
}

QList<Note> projectNotes(const QString &project, QHModelContext &context)
{
    const QString key = (project.startsWith(u'#') ? project.mid(1) : project).toLower();
    const QHProjectTermsSnapshot terms = QHProjectTerms::shared().snapshot();
    QList<std::shared_ptr<QHTag>> tags;
    try {
        tags = context.fetch<QHTag>({});
    } catch (const std::exception &) {
    }
    Rows rows;
    for (const auto &tag : std::as_const(tags)) {
        const std::optional<QString> name = terms.projectName(tag->text());
        if (!name)
            continue;
        const QString lowered = name->toLower();
        // Nested projects count too: the key "work" matches "work" and "work/site" but not
        // "workshop", because the slash is part of the prefix.
        if (lowered != key && !lowered.startsWith(key + u'/'))
            continue;
        for (const auto &note : tag->notes()) {
            if (offerable(*note))
                rows.append(note);
        }
    }
    std::stable_sort(
        rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a->modifiedDate() > b->modifiedDate(); });
    QList<Note> notes;
    QSet<QUuid> seen;
    for (const auto &row : std::as_const(rows)) {
        // A note carrying two matching tags is in the rows twice; its first place in the sorted
        // order is kept.
        if (!seen.contains(row->id())) {
            seen.insert(row->id());
            notes.append(noteOf(*row));
        }
    }
    return notes;
}

QList<Note> recentNotes(const std::optional<QUuid> &collectionID, QHModelContext &context)
{
    const QList<QUuid> recent = QHTaskMove::recentDestinations(collectionID);
    if (recent.isEmpty())
        return {};
    QVariantList ids;
    for (const QUuid &id : recent)
        ids.append(id);
    QHash<QUuid, std::shared_ptr<QHNote>> byID;
    try {
        for (const auto &row : context.fetch<QHNote>({ QHPredicate::in(QStringLiteral("id"), ids), {}, {} })) {
            if (!byID.contains(row->id()))
                byID.insert(row->id(), row);
        }
    } catch (const std::exception &) {
    }
    QList<Note> notes;
    // Walks the remembered ids rather than the fetched rows, so the most recent destination stays
    // first. An id without a row yields a null pointer and is skipped.
    for (const QUuid &id : recent) {
        const std::shared_ptr<QHNote> row = byID.value(id);
        if (row && offerable(*row))
            notes.append(noteOf(*row));
    }
    return notes;
}

// The title index's notes for the text (never daily notes).
QList<Note> titledNotes(const QString &text, const std::optional<QUuid> &fromNoteID, QHModelContext &context)
{
    QList<QHLinkSuggestion> suggestions;
    try {
        suggestions = QHTitleIndex::linkSuggestions(text, fromNoteID, listLimit, true, context);
    } catch (const std::exception &) {
        return {};
    }
    QList<Note> notes;
    for (const QHLinkSuggestion &suggestion : std::as_const(suggestions)) {
        if (suggestion.fileURL)
            notes.append({ suggestion.id, suggestion.title, *suggestion.fileURL });
    }
    return notes;
}

} // namespace

// Needed above all for the title index's suggestions, which do not pass through offerable as the
// project and recent rows do.
QSet<QUuid> archivedNoteIDs(QHModelContext &context)
{
    QSet<QUuid> ids;
    try {
        for (const auto &row :
            context.fetch<QHNote>({ QHPredicate::equal(QStringLiteral("status"), archivedStatus), {}, {} }))
            ids.insert(row->id());
    } catch (const std::exception &) {
    }
    return ids;
}

QList<Group> groups(const QString &query, const std::optional<QUuid> &fromNoteID, const std::optional<QString> &project,
    const std::optional<QUuid> &collectionID, const QSet<QUuid> &archived, QHModelContext &context)
{
    QList<Group> result;
    QSet<QUuid> taken;
    // Counting the source note as taken from the start keeps it out of every group.
    if (fromNoteID)
        taken.insert(*fromNoteID);
    const QString search = QHTaskLineText::trimmedSpacesAndTabs(query).toString();
    if (!search.isEmpty()) {
        addGroup(result, QStringLiteral("Notes"), titledNotes(search, fromNoteID, context), 0, taken, archived);
        result.append(Group::newNote(search));
        return result;
    }
    if (project && !project->isEmpty())
        addGroup(result, QStringLiteral("In its project, ") + *project, projectNotes(*project, context), projectLimit,
            taken, archived);
    addGroup(result, QStringLiteral("Recent"), recentNotes(collectionID, context), 0, taken, archived);
    result.append(Group::newNote(QString()));
    // Comes last, so it holds only what the groups above left: if 10 of the 50 notes asked for are
    // already taken, 40 are shown.
    addGroup(result, QStringLiteral("All notes"), titledNotes(QString(), fromNoteID, context), 0, taken, archived);
    return result;
}

} // namespace QHTaskMoveChoices
