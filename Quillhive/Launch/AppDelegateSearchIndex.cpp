// The application delegate's part in the search index: the command that fills it again from the
// index rows, off the main thread, and the privacy switches' observers.

#include "AppDelegate.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Queries/QHSearchPrivacy.h"
#include "QHCore/Search/QHSpotlightIndexer.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHOffMain.h"
#include "Quillhive/Settings/QHEditorSettings.h"

#include <QDebug>

// Rebuilds the search entries of the active collection from its stored notes and keeps them in
// step with two privacy settings. A change of either setting arrives on the main thread and starts
// the rebuild on a worker, except that switching system search off clears the entries instead. The
// count returned is of notes handed over, and 0 also stands for no active collection or a failed
// read.
qint64 AppDelegate::reindexSearchIndex()
{
    const std::optional<QUuid> collectionID = QHCollectionStore::shared().activeCollectionID();
    if (!collectionID)
        return 0;
    QList<std::shared_ptr<QHNote>> notes;
    try {
        // This may run off the main thread, so it opens a context of its own.
        const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
        notes = context->fetch<QHNote>();
    } catch (const std::exception &) {
        // The index stays as it was.
        return 0;
    }
    QList<QHSearchServices::NoteIndexData> entries;
    for (const std::shared_ptr<QHNote> &note : std::as_const(notes)) {
        // Trashed notes are left out: five rows with two trashed give three entries and a result
        // of 3.
        if (!note->isTrashed())
            entries.append(QHSpotlightIndexer::noteIndexData(*note, note->text()));
    }
    QHSearchServices::current().reindexAll(entries, *collectionID);
    qInfo().noquote() << QStringLiteral("[Search] Reindexed %1 notes").arg(entries.size());
    return entries.size();
}

void AppDelegate::reindexSearchIndexInBackground()
{
    // The count has no use here, so the callback ignores it.
    qhOffMain(this, [this] { return reindexSearchIndex(); }, [](qint64) { });
}

void AppDelegate::observeSearchPrivacy()
{
    QHNotificationCenter &center = QHNotificationCenter::defaultCenter();
    center.addObserver(qhKeepCommentsPrivateChanged, this, QHNotificationCenter::Delivery::mainThread,
        [this](const QHNotification &) { reindexSearchIndexInBackground(); });
    center.addObserver(qhShowInSpotlightAndSiriChanged, this, QHNotificationCenter::Delivery::mainThread,
        [this](const QHNotification &) {
            // The setting is read when the notification arrives, so the branch follows its current
            // value.
            if (QHEditorSettings::shared().showInSpotlightAndSiri())
                reindexSearchIndexInBackground();
            else
                QHSearchServices::current().removeAllItems();
        });
}
