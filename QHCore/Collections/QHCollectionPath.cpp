/*
 * Answers which folder notes and attachments go to, asking a process-wide override first, then the
 * collection store, then the user's documents folder. Nothing is cached, so each call reflects the
 * current state.
 */
#include "QHCollectionPath.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHPlatform/QHXdgFolders.h"

#include <QMutex>

namespace {

// Guards g_override. It is released before the store is asked, so it is never held during calls
// into the store.
QMutex g_lock;
std::optional<QString> g_override;

} // namespace

std::optional<QString> QHCollectionPath::overrideDocumentsDirectory()
{
    const QMutexLocker locker(&g_lock);
    return g_override;
}

void QHCollectionPath::setOverrideDocumentsDirectory(const std::optional<QString> &folder)
{
    const QMutexLocker locker(&g_lock);
    g_override = folder;
}

QString QHCollectionPath::activeDocumentsDirectory()
{
    if (std::optional<QString> folder = overrideDocumentsDirectory())
        return *folder;
    if (std::optional<QHCollectionRecord> active = QHCollectionStore::shared().activeCollection())
        return active->path;
    return QHXdgFolders::documentsDirectory();
}

QString QHCollectionPath::activeAttachmentsDirectory()
{
    // Only the path is built; the folder is not created here.
    return activeDocumentsDirectory() + QStringLiteral("/.attachments");
}

QString QHCollectionPath::defaultCollectionDocumentsDirectory()
{
    // A record marked as default wins even while an override is set; the override matters only
    // through the fallback below.
    for (const QHCollectionRecord &record : QHCollectionStore::shared().collections()) {
        if (record.isDefault)
            return record.path;
    }
    return activeDocumentsDirectory();
}
