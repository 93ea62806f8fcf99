/*
 * Builds the context an import writes through and connects the import commands to the split view.
 * registerFor creates one QHImportFlows for the split view and gives it callbacks for making a
 * context and reloading the note list. The other functions find that object again through flows,
 * so registerFor has to run first.
 */
#include "Quillhive/MainWindow/QHMainWindowImport.h"

#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Sync/QHHiddenDirReconciler.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/DocList/QHDocListViewController.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Import/QHImportFlows.h"
#include "Quillhive/MainWindow/QHRootSplitViewController.h"

#include <QDir>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(qhImportContextLog, "com.quillhive.import-context")

QHImportContext QHMainWindowImport::makeImportContext(const std::shared_ptr<QHSyncEngine> &syncEngine)
{
    QHImportContext importContext;
    QString root = syncEngine ? syncEngine->containerRootURL() : QString();
    if (root.isEmpty())
        root = QHDocument::defaultNotesFolder();
    importContext.destinationFolder = root;
    // The attachments folder is set in the context only if it exists or could be created;
    // otherwise the field keeps its default.
    const QString attachments = QDir(root).filePath(QStringLiteral(".attachments"));
    if (QHHiddenDirReconciler::ensureDirectoryExists(attachments))
        importContext.attachmentsDirectory = attachments;
    importContext.context = std::shared_ptr<QHModelContext>(QHModelContainer::shared().newContext());
    try {
        // The rows belong to the context the importers write through; of two rows with one text
        // the later wins.
        for (const std::shared_ptr<QHTag> &tag : importContext.context->fetch<QHTag>())
            importContext.tagsByText.insert(tag->text(), tag);
    } catch (const std::exception &error) {
        qCWarning(qhImportContextLog) << "Could not read the tags:" << error.what();
        // A failed read may leave part of the tags in the map, so it is emptied and the import
        // goes on without known tags.
        importContext.tagsByText.clear();
    }
    // The lambda holds a shared pointer, so the engine lives at least as long as the provider.
    // Without an engine the provider stays unset.
    if (syncEngine)
        importContext.documentURLProvider
            = [syncEngine](const QString &name) { return syncEngine->documentURL(name, {}); };
    return importContext;
}

QHImportFlows *QHMainWindowImport::flows(QHRootSplitViewController *root)
{
    return root->findChild<QHImportFlows *>(QString(), Qt::FindDirectChildrenOnly);
}

void QHMainWindowImport::registerFor(QHRootSplitViewController *root)
{
    // A second call must not create a second set of flows or register the commands again.
    if (flows(root))
        return;
    QHImportFlows::Host host;
    // The engine is asked for at each call, so an import uses the collection active at that time,
    // not the one at registration.
    host.makeImportContext
        = [root]() -> std::optional<QHImportContext> { return makeImportContext(root->syncEngine()); };
    host.reloadNoteList = [root] {
        if (root->docListVC())
            root->docListVC()->reload(false);
    };
    auto *importFlows = new QHImportFlows(root, std::move(host));
    using Kind = QHImportServices::Kind;
    // Pairs the method that runs an import with the canImport test for the same kind.
    const auto command = [importFlows](void (QHImportFlows::*run)(), Kind kind) {
        return QHCommandRouter::Handler { [importFlows, run](QAction *) { (importFlows->*run)(); },
            [importFlows, kind](QAction *) { return importFlows->canImport(kind); } };
    };
    QHCommandRouter::registerHandlers(root,
        {
            { QStringLiteral("importFiles:"), command(&QHImportFlows::importFiles, Kind::files) },
            { QStringLiteral("importFromBear:"), command(&QHImportFlows::importFromBear, Kind::bear) },
            { QStringLiteral("importFromObsidian:"), command(&QHImportFlows::importFromObsidian, Kind::obsidian) },
            { QStringLiteral("importFromCapacities:"),
                command(&QHImportFlows::importFromCapacities, Kind::capacities) },
        });
}

// Does nothing if registerFor has not run for this split view.
void QHMainWindowImport::importTextFiles(QHRootSplitViewController *root, const QStringList &urls)
{
    if (QHImportFlows *importFlows = flows(root))
        importFlows->importTextFiles(urls);
}
