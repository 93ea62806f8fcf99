// The application delegate's part in the system search index: the record of one note, and the
// command that fills the index again from the index rows.

#include "AppDelegate.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Collections/QHNoIndexRegion.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Queries/QHSearchPrivacy.h"
#include "QHCore/Rendering/QHCommentStripper.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Settings/QHEditorSettings.h"

#include <QDebug>

QHSearchServices::NoteIndexData AppDelegate::searchIndexData(const QHNote &note, const QString &text)
{
    const QHCollectionStore &collections = QHCollectionStore::shared();
    const std::optional<QHCollectionRecord> active = collections.activeCollection();
    QHSearchServices::NoteIndexData entry;
    entry.id = note.id();
    entry.collectionID = collections.activeCollectionID().value_or(QUuid::createUuid());
    entry.title = note.title();
    entry.fullText = QHNoIndexRegion::removingRegions(text);
    if (QHEditorSettings::shared().keepCommentsPrivate())
        entry.fullText = QHCommentStripper::stripWriterComments(entry.fullText);
    for (const auto &tag : note.tags())
        entry.tags.insert(tag->text());
    entry.activeTaskCount = note.activeTaskCount();
    entry.doneTaskCount = note.doneTaskCount();
    entry.overdueTaskCount = note.liveOverdueTaskCount();
    entry.isFavourite = note.isFavourite();
    entry.hasActiveTasks = note.hasActiveTasks();
    entry.wordCount = note.lineCount();
    entry.modifiedDate = note.modifiedDate();
    entry.createdDate = note.creationDate();
    if (active)
        entry.collectionName = active->name;
    return entry;
}

qint64 AppDelegate::reindexSearchIndex()
{
    const std::optional<QUuid> collectionID = QHCollectionStore::shared().activeCollectionID();
    if (!collectionID)
        return 0;
    QList<std::shared_ptr<QHNote>> notes;
    try {
        const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
        notes = context->fetch<QHNote>();
    } catch (const std::exception &) {
        // The index stays as it was.
        return 0;
    }
    QList<QHSearchServices::NoteIndexData> entries;
    for (const std::shared_ptr<QHNote> &note : std::as_const(notes)) {
        if (!note->isTrashed())
            entries.append(searchIndexData(*note, note->text()));
    }
    QHSearchServices::current().reindexAll(entries, *collectionID);
    qInfo().noquote() << QStringLiteral("[Search] Reindexed %1 notes").arg(entries.size());
    return entries.size();
}

void AppDelegate::observeSearchPrivacy()
{
    QHNotificationCenter &center = QHNotificationCenter::defaultCenter();
    center.addObserver(qhKeepCommentsPrivateChanged, this, QHNotificationCenter::Delivery::mainThread,
        [this](const QHNotification &) { reindexSearchIndex(); });
    center.addObserver(qhShowInSpotlightAndSiriChanged, this, QHNotificationCenter::Delivery::mainThread,
        [this](const QHNotification &) {
            if (QHEditorSettings::shared().showInSpotlightAndSiri())
                reindexSearchIndex();
            else
                QHSearchServices::current().removeAllItems();
        });
}
