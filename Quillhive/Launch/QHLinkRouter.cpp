/*
 * Decides which of the supplied actions a link leads to and calls it; opening and switching are
 * left to those actions. In route() the hosts "new" and "daily" are settled first, and other links
 * are parsed into a target. Targets with an id go straight to openLinkedNote, while a title may
 * first need a switch of collection. collectionHolding() looks for a note outside the active
 * collection, and replay() works off what was parked.
 */
#include "QHLinkRouter.h"

#include "QHCore/NoteFiles/QHDeepLink.h"
#include "QHPlatform/QHUuidText.h"

#include <QUrlQuery>

std::optional<QUuid> QHLinkRouter::requestedCollection(const QUrl &link)
{
    const auto items = QUrlQuery(link).queryItems(QUrl::FullyDecoded);
    for (const auto &[key, value] : items) {
        // The first "collection" item decides: if its value does not parse, later ones are not
        // tried.
        if (key == u"collection")
            return QHUuidText::parse(value);
    }
    return std::nullopt;
}

QString QHLinkRouter::switchMessage(const QString &kind)
{
    return kind.left(1).toUpper() + kind.mid(1) + QStringLiteral(" in Another Collection");
}

QString QHLinkRouter::switchInformativeText(const QString &kind, const QString &collectionName)
{
    return QStringLiteral("This ") + kind + QStringLiteral(" is in \u201c") + collectionName
        + QStringLiteral("\u201d. Switch to it? Open documents will be saved and closed.");
}

// Only createNote and openDailyNote are tested before use. The other actions are called directly,
// and an empty std::function throws, so the caller must set them.
void QHLinkRouter::route(const QUrl &link, const Actions &actions)
{
    if (!link.isValid() || link.host().isEmpty())
        return;
    const QString host = link.host();
    if (host == u"new") {
        if (actions.createNote)
            actions.createNote();
        return;
    }
    if (host == u"daily") {
        if (actions.openDailyNote)
            actions.openDailyNote();
        return;
    }
    const std::optional<QHDeepLinkTarget> target = QHDeepLinkTarget::fromUrl(link);
    if (!target)
        return;
    const std::optional<QUuid> collection = requestedCollection(link);
    switch (target->kind) {
    case QHDeepLinkTarget::Kind::note:
        actions.openLinkedNote(target->id, std::nullopt, collection);
        return;
    case QHDeepLinkTarget::Kind::task:
        // In a task target, id is the task's and noteID is the note's.
        actions.openLinkedNote(target->noteID, target->id, collection);
        return;
    case QHDeepLinkTarget::Kind::unreadable:
        actions.showNotFound();
        return;
    case QHDeepLinkTarget::Kind::title:
        break;
    }

    const QString title = target->title;
    std::optional<QHCollectionRecord> other;
    // With no active collection the two differ as well, so the lookup still runs. A requested id
    // that is not registered leaves other empty, and the title is then looked up in the active
    // collection.
    if (collection && collection != actions.activeCollectionID()) {
        for (const QHCollectionRecord &record : actions.collections()) {
            if (record.id == *collection) {
                other = record;
                break;
            }
        }
    }
    if (!other) {
        actions.openNoteByTitle(title);
        return;
    }
    // The question is asked only while documents are open; declining it drops the link.
    if (actions.hasOpenDocuments()
        && !actions.confirmSwitch(
            switchMessage(QStringLiteral("note")), switchInformativeText(QStringLiteral("note"), other->name)))
        return;
    // Copied out of actions, because the continuation may run after route() has returned and the
    // reference is gone.
    const auto openByTitle = actions.openNoteByTitle;
    actions.switchCollection(*other, [openByTitle, title] { openByTitle(title); });
}

std::optional<QHCollectionRecord> QHLinkRouter::collectionHolding(const std::optional<QUuid> &requested,
    const QList<QHCollectionRecord> &collections, const std::optional<QUuid> &activeID,
    const std::function<bool(const QUuid &collectionID)> &holdsNote)
{
    QList<QHCollectionRecord> candidates;
    for (const QHCollectionRecord &record : collections) {
        if (!activeID || record.id != *activeID)
            candidates.append(record);
    }
    if (requested) {
        for (qsizetype i = 1; i < candidates.size(); ++i) {
            if (candidates[i].id == *requested) {
                candidates.swapItemsAt(0, i);
                break;
            }
        }
    }
    for (const QHCollectionRecord &record : candidates) {
        // Collections are asked one at a time, and none after the first that holds the note.
        if (holdsNote(record.id))
            return record;
    }
    return std::nullopt;
}

void QHLinkRouter::replay(Parked &parked, const Replay &replay)
{
    // Each slot is emptied before its action runs, so a link parked by that action is not wiped
    // out afterwards.
    if (const std::optional<QUuid> noteID = std::exchange(parked.noteID, std::nullopt)) {
        const std::optional<QUuid> taskID = std::exchange(parked.taskID, std::nullopt);
        if (taskID)
            replay.openTask(*noteID, *taskID);
        else
            replay.openNote(*noteID);
    }
    if (std::exchange(parked.daily, false))
        replay.openDailyNote();
    if (std::exchange(parked.newNote, false))
        replay.createNote();
}
