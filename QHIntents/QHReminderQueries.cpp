/*
 * Turns rows of the default collection's task index, and the known project names, into reminder
 * and list entities. A reminder lookup fills a row query, runs it on the index and maps the rows
 * in the order they come back. Suggestions and text matches of reminders ask the privacy switch
 * before they open the index. On the list side allLists gathers the base set, and the id lookup,
 * the text match and the suggestions all start from it.
 */
#include "QHReminderQueries.h"

#include "QHIntents/QHIntentError.h"
#include "QHIntents/QHIntentIndex.h"

#include "QHCore/Projects/QHProjectStore.h"
#include "QHCore/Properties/QHProjectTerms.h"
#include "QHCore/Queries/QHSearchPrivacy.h"
#include "QHPlatform/QHUnicode.h"

#include <QHash>
#include <QSet>

namespace {

// Caps suggestions and text matches alike; a lookup by ids sets no limit, since its ids already
// bound it.
constexpr int kMost = 50;

// Can throw QHIntentError when there is no collection. The list queries catch it and go on with
// what they have; the reminder queries let it through to their caller.
std::shared_ptr<QHIntentNotes> defaultIndex()
{
    return QHIntentIndex::context(QHIntentCollectionResolver::resolveDefault());
}

QList<QHSiriReminderEntity> reminders(const QList<QHTaskListItem> &items)
{
    // Taken once for the whole batch, so that all due dates of one answer are worked out in the
    // same calendar.
    const QHCalendar calendar = QHCalendar::current();
    QList<QHSiriReminderEntity> entities;
    entities.reserve(items.size());
    for (const QHTaskListItem &item : items)
        entities.append(QHSiriReminderEntity::fromItem(item, calendar));
    return entities;
}

} // namespace

std::optional<QHTaskListItem> QHSiriReminderRows::row(const QUuid &id, const QHIntentNotes &index)
{
    QHTaskRowReader::Query query;
    query.ids = QSet<QUuid> { id };
    query.limit = 1;
    const QList<QHTaskListItem> items = index.tasks(query);
    if (items.isEmpty())
        return std::nullopt;
    return items.first();
}

// ---- Reminders ----

QList<QHSiriReminderEntity> QHSiriReminderQuery::entities(const QList<QUuid> &ids)
{
    qCInfo(qhSiriLog(), "ReminderQuery: entities(for:) %lld ids", qlonglong(ids.size()));
    if (ids.isEmpty())
        return {};
    QHTaskRowReader::Query query;
    // The set drops repeats: the ids A, A, B ask for two rows, so the answer can be shorter than
    // the list and need not follow its order.
    query.ids = QSet<QUuid>(ids.cbegin(), ids.cend());
    return reminders(defaultIndex()->tasks(query));
}

QList<QHSiriReminderEntity> QHSiriReminderQuery::suggestedEntities()
{
    // Asked before the index is opened, so a user who keeps notes private gets an empty answer
    // even where no collection could be resolved.
    if (!QHSearchPrivacy::showInSpotlightAndSiri())
        return {};
    QHTaskRowReader::Query query;
    query.statuses = QList<qint64> { 0, 1 };
    query.order = QHTaskRowReader::Query::Order::dueThenPriority;
    query.limit = kMost;
    return reminders(defaultIndex()->tasks(query));
}

QString QHSiriReminderQuery::needle(const QString &text)
{
    // "  Buy Milk " becomes "buy milk". A text of one line break alone stays as it is, so it does
    // not count as empty in the match and is searched for.
    return QHUnicode::trimmedWhitespace(text.toLower());
}

QList<QHSiriReminderEntity> QHSiriReminderQuery::entities(const QString &matching)
{
    if (!QHSearchPrivacy::showInSpotlightAndSiri())
        return {};
    const QString wanted = needle(matching);
    qCInfo(qhSiriLog(), "ReminderQuery: matching %s", qUtf8Printable(wanted));
    // Opened before the test for an empty needle: without a collection even a blank text throws.
    // Moving this line below the test would turn that error into an empty answer.
    const std::shared_ptr<QHIntentNotes> index = defaultIndex();
    // No text holds an empty needle.
    if (wanted.isEmpty())
        return {};
    QHTaskRowReader::Query query;
    query.textContains = wanted;
    query.order = QHTaskRowReader::Query::Order::openFirstThenDueThenPriority;
    query.limit = kMost;
    return reminders(index->tasks(query));
}

// ---- Lists ----

QList<QHSiriReminderListEntity> QHSiriReminderListQuery::allLists()
{
    QHProjectStore &store = QHProjectStore::shared();
    QHProjectIndexUse use;
    try {
        use = defaultIndex()->projectUse(QHProjectTerms::current());
    } catch (const QHIntentError &) {
        // No collection: only the registry's names.
    }
    QList<QHSiriReminderListEntity> lists;
    for (const QString &name : QHProjectStore::knownNames(store.activeProjectNames(), store.archivedNameFolds(), use))
        lists.append(QHSiriReminderListEntity::project(name));
    // Added whatever happened above, so the answer holds at least this one list.
    lists.append(QHSiriReminderListEntity::daily());
    return lists;
}

QList<QHSiriReminderListEntity> QHSiriReminderListQuery::entities(const QStringList &ids)
{
    // Built once for the whole batch. Known ids are answered from here, and the loop below works
    // out only the ones left over.
    QHash<QString, QHSiriReminderListEntity> known;
    QHSiriReminderListEntity::mergeByID(allLists(), known);
    // Opened at the first note id that needs it and shared by the later ones.
    std::shared_ptr<QHIntentNotes> index;
    QList<QHSiriReminderListEntity> lists;
    for (const QString &id : ids) {
        if (const auto found = known.constFind(id); found != known.cend()) {
            lists.append(*found);
            continue;
        }
        const std::optional<QHSiriReminderListEntity::Target> target = QHSiriReminderListEntity::target(id);
        if (!target)
            continue;
        // A project need not be known to be answered: the id alone carries its name, so an id kept
        // from earlier still gives a list after the project has left allLists.
        if (target->kind == QHSiriReminderListEntity::Target::Kind::project) {
            lists.append(QHSiriReminderListEntity::project(target->project));
            continue;
        }
        if (target->kind != QHSiriReminderListEntity::Target::Kind::note)
            continue;
        try {
            if (!index)
                index = defaultIndex();
        } catch (const QHIntentError &) {
            // Costs only this note's list; the other ids are still answered. The pointer is still
            // null, so the next note id tries again.
            continue;
        }
        QHIntentNotes::Query query;
        query.ids = QSet<QUuid> { target->note };
        query.includeTrashed = true;
        const QList<QHIntentNoteRow> rows = index->notes(query);
        if (!rows.isEmpty())
            lists.append(QHSiriReminderListEntity::noteList(rows.first().id, rows.first().title));
    }
    return lists;
}

QList<QHSiriReminderListEntity> QHSiriReminderListQuery::matchingLists(const QString &text)
{
    // Two forms are kept: the lower-cased one compares, the trimmed one names the fallback. "
    // Garden Work " looks for "garden work" and, when no list holds that, answers a project list
    // named "Garden Work".
    const QString trimmed = QHUnicode::trimmedWhitespace(text);
    const QString wanted = trimmed.toLower();
    qCInfo(qhSiriLog(), "ListQuery: matching %s", qUtf8Printable(wanted));
    QList<QHSiriReminderListEntity> matched;
    if (wanted.isEmpty())
        return matched;
    for (const QHSiriReminderListEntity &list : allLists()) {
        // The daily list takes part like the projects, so a text found in its name keeps the
        // fallback below from being used.
        if (list.name.toLower().contains(wanted))
            matched.append(list);
    }
    if (matched.isEmpty())
        matched.append(QHSiriReminderListEntity::project(trimmed));
    return matched;
}

QList<QHSiriReminderListEntity> QHSiriReminderListQuery::suggestedEntities()
{
    return allLists();
}

// ---- The search index of lists ----

bool QHSiriReminderLists::isIndexingAvailable()
{
    return false;
}

void QHSiriReminderLists::refresh(bool)
{
    // A run ends at its first step when indexing is not available: nothing is indexed, no
    // signature is stored.
}
