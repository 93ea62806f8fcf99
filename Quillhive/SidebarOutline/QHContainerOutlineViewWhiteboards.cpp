// The sidebar's list of whiteboards: listed off the main thread, kept current by a watcher of the
// collection folder's board files, and applied only when no newer refresh began meanwhile.

#include "QHContainerOutlineViewController.h"

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Whiteboards/QHWhiteboardWatcher.h"
#include "QHPlatform/QHOffMain.h"
#include "Quillhive/Settings/QHEditorSettings.h"

#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

using Kind = SidebarItem::Kind;

void QHContainerOutlineViewController::refreshWhiteboards()
{
    const bool shown = m_sources->sampleWhiteboardsShown();
    if (shown != samplesShown) {
        samplesShown = shown;
        if (m_loaded) {
            structureFingerprint.clear();
            reloadSidebar();
            if (shown && isExpanded(SidebarItem::simple(Kind::whiteboards)))
                expand(SidebarItem::simple(Kind::sampleWhiteboards));
        }
    }
    const int generation = ++whiteboardListGeneration;
    const QString folder = QHCollectionPath::activeDocumentsDirectory();
    startWhiteboardMonitor(folder);
    const std::shared_ptr<QHSidebarSources> sources = m_sources;
    qhOffMain(
        this, [sources, folder] { return sources->whiteboards(folder); },
        [this, generation](const QList<QHSidebarWhiteboardFile> &files) { applyWhiteboardListing(files, generation); });
}

void QHContainerOutlineViewController::startWhiteboardMonitor(const QString &folder)
{
    if (whiteboardMonitor || folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    QPointer<QHContainerOutlineViewController> self(this);
    // Its first report comes with the listing the refresh already started; each later one lists
    // the folder again.
    bool started = false;
    whiteboardMonitor = std::make_unique<QHWhiteboardWatcher>([self, started]() mutable {
        if (!std::exchange(started, true))
            return;
        if (self)
            self->refreshWhiteboards();
    });
    whiteboardMonitor->start(folder);
}

void QHContainerOutlineViewController::applyWhiteboardListing(
    const QList<QHSidebarWhiteboardFile> &files, int generation)
{
    if (generation != whiteboardListGeneration)
        return;
    QList<SidebarItem> boards;
    for (const QHSidebarWhiteboardFile &file : files)
        boards.append(SidebarItem::whiteboard(file.url, file.name));
    if (boards == whiteboardItems)
        return;
    const bool hadChildren = !whiteboardItems.isEmpty() || samplesShown;
    whiteboardItems = boards;
    if (!m_loaded)
        return;
    // The group's rows changed: the reload rebuilds the outline, keeping open groups open.
    structureFingerprint.clear();
    reloadSidebar();
    if (!hadChildren && !boards.isEmpty() && !QHEditorSettings::shared().collapseLibrarySectionsOnLaunch())
        expand(SidebarItem::simple(Kind::whiteboards));
}
