/*
 * Turns a gallery request into card rows. The note list's own fetch decides which notes appear and
 * in what order, as ids; the notes are then loaded in batches, put back in that order, tested, and
 * flattened into plain rows. Free words already narrow the id list, while a pattern or the search
 * qualifiers are checked on each loaded note. The tag icons are read before the rows, so a caller
 * still gets them when a bad pattern or a store error leaves the rows empty.
 */
#include "Quillhive/Gallery/QHGalleryFetch.h"

#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/Search/QHParsedSearchQuery.h"
#include "QHPlatform/QHDateFormatter.h"
#include "QHPlatform/QHRegex.h"
#include "Quillhive/DocList/QHDocListFetch.h"

#include <QLocale>

#include <algorithm>

namespace QHGalleryFetch {

namespace {

constexpr qsizetype batchSize = 200;
// A pattern gets this long per note and field before it counts as not matching.
constexpr int regexTimeLimitMS = 200;

// The date on the card follows the sort key, so the reader sees the value the cards are ordered
// by. Sorts other than creation and due date show the modified date.
QHGalleryRow makeRow(const QHNote &note, QHDocSortOrder sort, const QHDateFormatter &dates)
{
    QHGalleryRow row;
    row.id = note.id();
    row.title = note.title().isEmpty() ? QStringLiteral("Untitled") : note.title();
    if (sort == QHDocSortOrder::creationDate || sort == QHDocSortOrder::creationDateOldest) {
        row.dateString = dates.format(note.creationDate());
    } else if (sort == QHDocSortOrder::dueDate) {
        const std::optional<QDateTime> due = earliestOpenDueDate(note);
        row.dateString = due ? dates.format(*due) : QStringLiteral("No due date");
    } else {
        row.dateString = dates.format(note.modifiedDate());
    }
    row.activeTaskCount = note.activeTaskCount();
    row.doneTaskCount = note.doneTaskCount();
    row.overdueTaskCount = note.liveOverdueTaskCount();
    for (const auto &tag : note.tags())
        row.tagNames.append(tag->text());
    // Sorting keeps the tag order on a card independent of the order in which the relation yields
    // the tags.
    std::sort(row.tagNames.begin(), row.tagNames.end());
    row.isFavourite = note.isFavourite();
    row.contentHash = note.contentHash();
    row.fileURL = note.fileURL();
    row.text = note.text().left(QHGallery::textPreviewLimit);
    return row;
}

QHash<QString, QHGalleryTagIcon> tagIconsOf(QHModelContext &context)
{
    QHash<QString, QHGalleryTagIcon> icons;
    try {
        for (const auto &tag : context.fetch(QHFetchDescriptor<QHTag> {}))
            icons.insert(tag->text(), { tag->symbolName(), tag->tintColorName() });
    } catch (const std::exception &) {
        // Icons are optional: a failed read gives an empty map, never a half-filled one, and the
        // rows are still fetched.
        icons.clear();
    }
    return icons;
}

} // namespace

// Completed tasks and tasks without a date are passed over, so a note with only those gives
// nullopt and its card says "No due date".
std::optional<QDateTime> earliestOpenDueDate(const QHNote &note)
{
    std::optional<QDateTime> earliest;
    for (const auto &task : note.tasks()) {
        if (task->isComplete() || !task->dateDue())
            continue;
        if (!earliest || *task->dateDue() < *earliest)
            earliest = task->dateDue();
    }
    return earliest;
}

Result fetchRows(const QHGalleryFetchParams &params, const std::shared_ptr<QHModelStore> &store, const QDateTime &now)
{
    Result result;
    if (!store)
        return result;
    // At most one of these two is filled: the pattern in regex mode, the parsed query otherwise.
    // In regex mode the list fetch gets no search text, so the pattern sees every note of the
    // filter.
    std::optional<QHRegex> pattern;
    QHParsedSearchQuery parsed;
    QHDocListFetchParams listParams { params.filter, params.sort, {}, params.dailyNotesNewestFirst };
    if (!params.searchQuery.isEmpty()) {
        if (params.regexMode) {
            pattern.emplace(params.searchQuery, QHRegex::CaseInsensitive);
            pattern->setTimeLimit(regexTimeLimitMS);
        } else {
            parsed = QHParsedSearchQuery::parse(params.searchQuery);
            // The free words narrow the list in the note list's own fetch: folded containment in
            // title or text, the words bound as one value.
            listParams.searchQuery = parsed.textQuery;
        }
    }
    try {
        QHModelContext context(store);
        result.tagIcons = tagIconsOf(context);
        if (pattern && !pattern->isValid())
            return result;
        const QList<QUuid> ids = QHDocListFetch::fetchRows(listParams, store, {}, now).ids;
        const QList<QHSearchTagRule> rules
            = parsed.hasQualifiers() ? parsed.tagRules(context) : QList<QHSearchTagRule> {};
        const QHDateFormatter dates = QHDateFormatter::withStyles(
            QHDateFormatter::Style::medium, QHDateFormatter::Style::none, QLocale().name());
        result.rows.reserve(ids.size());
        // 450 ids load as 200, 200 and 50, since mid() cuts the last batch short.
        for (qsizetype start = 0; start < ids.size(); start += batchSize) {
            const QList<QUuid> batch = ids.mid(start, batchSize);
            QVariantList values;
            for (const QUuid &id : batch)
                values.append(QVariant::fromValue(id));
            const QList<std::shared_ptr<QHNote>> notes = QHNote::onePerNote(
                context.fetch(QHFetchDescriptor<QHNote> { QHPredicate::in(QStringLiteral("id"), values), {}, {} }));
            // makeRow reads the tasks and tags of each note, so both relations are loaded for the
            // whole batch up front.
            context.prefetch(notes, QStringLiteral("tasks"));
            context.prefetch(notes, QStringLiteral("tags"));
            // An "in" query promises no order, so the notes are looked up by id while the loop
            // below walks the ids in list order.
            QHash<QUuid, std::shared_ptr<QHNote>> byID;
            for (const auto &note : notes)
                byID.insert(note->id(), note);
            for (const QUuid &id : batch) {
                const std::shared_ptr<QHNote> note = byID.value(id);
                // The list fetch and this one are separate reads, so a listed note can be gone by
                // now; it is skipped.
                if (!note)
                    continue;
                if (pattern && !pattern->matchesAnywhere(note->title()) && !pattern->matchesAnywhere(note->text()))
                    continue;
                if (parsed.hasQualifiers() && !parsed.qualifiersMatch(*note, rules))
                    continue;
                result.rows.append(makeRow(*note, params.sort, dates));
            }
            // Only this batch's notes are held at a time.
            context.letGoOfSavedRows();
        }
    } catch (const std::exception &error) {
        // Rows built before the error are dropped too: the caller gets the full list or none of
        // it, not a list cut off at some batch.
        qWarning("gallery fetch failed: %s", error.what());
        result.rows.clear();
    }
    return result;
}

} // namespace QHGalleryFetch
