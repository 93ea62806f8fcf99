/*
 * Answers the sidebar's questions about external folders from the shared folder store, and holds
 * the process's one registered source object. These are base-class defaults, so a subclass that
 * overrides none of them still lists external folders. A folder id is looked up in the store on
 * each call and no result is kept here.
 */
#include "QHSidebarSources.h"

#include "QHCore/Whiteboards/QHWhiteboardSamples.h"
#include "Quillhive/Sidebar/QHExternalFoldersStore.h"

bool QHSidebarSources::sampleWhiteboardsDefault()
{
    return QHWhiteboardSamples::isShown();
}

bool QHSidebarSources::externalFilesEnabled()
{
    return QHExternalFoldersStore::isFeatureEnabled();
}

QList<QHSidebarExternalFolder> QHSidebarSources::externalFolders()
{
    QList<QHSidebarExternalFolder> folders;
    for (const QHExternalFolder &folder : QHExternalFoldersStore::shared().folders())
        folders.append({ folder.id, folder.displayName });
    return folders;
}

std::optional<QString> QHSidebarSources::externalFolderPath(const QUuid &id)
{
    QHExternalFoldersStore &store = QHExternalFoldersStore::shared();
    const std::optional<QHExternalFolder> folder = store.folder(id);
    // An unknown id and a known folder that does not resolve both give none; knowsExternalFolder
    // tells the two apart.
    return folder ? store.resolvedURL(*folder) : std::nullopt;
}

bool QHSidebarSources::knowsExternalFolder(const QUuid &id)
{
    return QHExternalFoldersStore::shared().folder(id).has_value();
}

QList<QHSidebarExternalDir> QHSidebarSources::externalSubfolders(const QUuid &id, const QString &relativePath)
{
    QHExternalFoldersStore &store = QHExternalFoldersStore::shared();
    const std::optional<QHExternalFolder> folder = store.folder(id);
    QList<QHSidebarExternalDir> dirs;
    if (!folder)
        return dirs;
    // Files are passed over. An unknown id has already returned the same empty list as a level
    // without sub-folders.
    for (const QHExternalNode &node : store.children(*folder, relativePath))
        if (node.kind == QHExternalNode::Kind::directory)
            dirs.append({ node.relativePath, node.name });
    return dirs;
}

namespace {

std::shared_ptr<QHSidebarSources> &registeredSources()
{
    static std::shared_ptr<QHSidebarSources> sources = std::make_shared<QHSidebarSources>();
    return sources;
}

} // namespace

std::shared_ptr<QHSidebarSources> QHSidebarSources::registered()
{
    return registeredSources();
}

void QHSidebarSources::setRegistered(std::shared_ptr<QHSidebarSources> sources)
{
    // Null puts a fresh base object in place, so registered() never returns null and callers need
    // no check.
    registeredSources() = sources ? std::move(sources) : std::make_shared<QHSidebarSources>();
}
