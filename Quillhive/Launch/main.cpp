// Quillhive: notes kept as plain Markdown files.

#include "QHCore/DatabaseViews/QHDatabaseViewStore.h"
#include "QHCore/Export/QHMailAttachments.h"
#include "QHCore/Rendering/QHBindMermaidRenderer.h"
#include "QHCore/Import/QHImportEngineServices.h"
#include "QHCore/NoteFiles/QHBikeOutlineIndex.h"
#include "QHCore/NoteFormat/QHFileAvailability.h"
#include "QHCore/PropertyStores/QHPropertySchemaStore.h"
#include "QHCore/Queries/QHTagIconStore.h"
#include "QHCore/Projects/QHProjectStore.h"
#include "QHCore/Projects/QHProjectTermsFile.h"
#include "QHCore/Search/QHSpotlightIndexer.h"
#include "QHCore/TaskLists/QHTaskListsModel.h"
#include "QHCore/Whiteboards/QHWhiteboardReferences.h"
#include "Quillhive/AttachmentBrowser/QHAttachmentBrowserWindowController.h"
#include "QHCore/Whiteboards/QHWhiteboardStore.h"
#include "QHCore/Whiteboards/QHWhiteboardSamples.h"
#include "Quillhive/BikeBoard/QHBikeBoardWindowController.h"
#include "Quillhive/Bind/QHWebEngineHtmlRenderer.h"
#include "Quillhive/MainWindow/QHDatabaseTableLinks.h"
#include "Quillhive/MainWindow/QHMainMenu.h"
#include "Quillhive/Preview/QHEditorPreviewController.h"
#include "Quillhive/Preview/QHEditorPreviewSplitViewController.h"
#include "Quillhive/Preview/QHNotePreviewWindowController.h"
#include "Quillhive/Preview/QHPreviewPaneViewController.h"
#include "Quillhive/SettingsWindow/QHGeneralSettingsPane.h"
#include "Quillhive/SettingsWindow/BikeSettingsView.h"
#include "Quillhive/SettingsWindow/ExportSettingsView.h"
#include "Quillhive/SettingsWindow/ProjectSettingsView.h"
#include "Quillhive/SettingsWindow/QHPreferencesWindowController.h"
#include "Quillhive/SettingsWindow/ThemeSettingsView.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/DatabaseViews/QHBikeItemSource.h"
#include "Quillhive/DatabaseViews/QHNativeDatabaseViewController.h"
#include "Quillhive/DatabaseViews/QHNativeDatabaseWindowController.h"
#include "Quillhive/DocList/QHAttachmentSchemeHandler.h"
#include "Quillhive/DocList/QHDocListCommands.h"
#include "Quillhive/DocList/QHExternalOutlineIndexInfo.h"
#include "Quillhive/DocList/QHDocListViewController.h"
#include "Quillhive/DocList/QHExternalFileListViewController.h"
#include "Quillhive/Drawings/QHTesseractRecogniser.h"
#include "Quillhive/DrawingEditor/QHPaperDrawingViewController.h"
#include "Quillhive/Documents/QHAttachmentManager.h"
#include "Quillhive/Documents/QHBikeOutlineFiles.h"
#include "Quillhive/Documents/QHDocumentServices.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/EditorTextView/QHBikedPackageFiles.h"
#include "Quillhive/EditorPanels/QHBacklinkHelperWindow.h"
#include "Quillhive/EditorPanels/QHDatePickerWindow.h"
#include "Quillhive/EditorPanels/QHTagHelperWindow.h"
#include "Quillhive/EditorTextView/QHCommandPaletteWindow.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/EditorWindow/QHEditorOnlyWindowController.h"
#include "Quillhive/EditorWindow/QHEditorOnlyWindowRegistration.h"
#include "Quillhive/Gallery/QHGalleryViewController.h"
#include "Quillhive/GraphView/QHGraphInspectorTab.h"
#include "Quillhive/GraphView/QHGraphViewController.h"
#include "Quillhive/GraphView/QHVaultGraphWindowController.h"
#include "Quillhive/InspectorTabs/QHOutlinePeekViewController.h"
#include "Quillhive/InspectorTabs/QHReferencesViewController.h"
#include "Quillhive/InspectorTabs/QHWordsViewController.h"
#include "Quillhive/Launch/AppDelegate.h"
#include "Quillhive/Launch/QHBindSheetLaunch.h"
#include "Quillhive/Launch/QHBuildInfo.h"
#include "Quillhive/Launch/QHCrashHandler.h"
#include "Quillhive/Launch/QHCrashReporter.h"
#include "Quillhive/Launch/QHMainWindowAccess.h"
#include "Quillhive/Launch/QHNoteActions.h"
#include "Quillhive/Launch/QHProjectWordsRewriting.h"
#include "Quillhive/Launch/QHQuitSignals.h"
#include "Quillhive/Launch/QHUpdateManager.h"
#include "Quillhive/MainWindow/QHApplicationCommands.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "Quillhive/MainWindow/QHMainToolbar.h"
#include "Quillhive/MainWindow/QHMainWindowImport.h"
#include "Quillhive/MainWindow/QHRootSplitViewController.h"
#include "Quillhive/MainWindow/QHTaskListsView.h"
#include "Quillhive/OutlineBoard/QHBikeRowAttributesOpener.h"
#include "Quillhive/PropertiesBlock/QHPropertiesBlockView.h"
#include "Quillhive/PropertyRewrites/QHPropertyRewriteOutlines.h"
#include "Quillhive/SearchPopover/QHSearchPopoverController.h"
#include "Quillhive/Sidebar/QHExternalFoldersStore.h"
#include "Quillhive/SidebarOutline/QHSidebarSources.h"
#include "Quillhive/Whiteboards/QHWhiteboardViewController.h"
#include "Quillhive/Whiteboards/QHWhiteboardWindowController.h"
#include "Quillhive/SidebarOutline/QHSidebarTagActions.h"
#include "Quillhive/TableEditor/QHTableOverlayController.h"
#include "Quillhive/ProjectManager/QHProjectManagerWindowController.h"
#include "Quillhive/PropertyManager/QHPropertyManagerWindowController.h"
#include "Quillhive/PropertyManager/QHPropertyNotesPane.h"
#include "Quillhive/TaskBoard/QHTaskBoardWindowController.h"
#include "Quillhive/TaskBoard/QHTaskBoardViewController.h"
#include "Quillhive/Templates/QHTemplateManagerViewController.h"
#include "Quillhive/Versions/QHDiffViewerWindowController.h"
#include "Quillhive/Versions/QHVersionBrowserWindowController.h"
#include "Quillhive/Versions/QHVersionHistory.h"
#include "QHPlatform/QHOffMain.h"
#include "QHPlatform/QHDisplayCheck.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <cstdio>

#include <unistd.h>

namespace {

// The sidebar's update pill follows the application's update manager, its Tasks row the task
// lists' Today count, its database views the view store and the Notes Database window.
class QHApplicationSidebarSources final : public QHSidebarSources {
public:
    QList<QHSidebarDatabaseView> databaseViews() override
    {
        QList<QHSidebarDatabaseView> views;
        for (const QHDatabaseView &view : QHDatabaseViewStore::shared().loadAll())
            views.append({ view.id, view.name });
        return views;
    }
    void showDatabaseView(const std::optional<QUuid> &id) override
    {
        std::optional<QHDatabaseView> view;
        if (id)
            view = QHDatabaseViewStore::shared().load(*id);
        QHNativeDatabaseWindowController::show(view, false);
    }
    void promptNewDatabaseView(QWidget *window) override
    {
        if (!window)
            return;
        QHNativeDatabaseWindowController::promptNewView(
            window, [](const QHDatabaseView &view) { QHNativeDatabaseWindowController::show(view, true); });
    }
    std::optional<bool> isShowingDatabaseView(const QUuid &id) override
    {
        return QHNativeDatabaseWindowController::isShowing(id);
    }
    std::optional<QHSidebarTodayTasks> todayTasks() override
    {
        const QHTaskListsModel &model = QHTaskListsModel::shared();
        if (!model.hasLoaded())
            return std::nullopt;
        const QHTaskLists::TodayCount today = model.todayCount();
        return QHSidebarTodayTasks { today.count, today.overdue };
    }
    bool updateIsAvailable() override
    {
        const QHUpdateManager *manager = QHUpdateManager::current();
        return manager && manager->updateIsAvailable();
    }
    void checkForUpdates(QObject *sender) override
    {
        if (QHUpdateManager *manager = QHUpdateManager::current())
            manager->checkForUpdates(sender);
    }
    // The collection's boards open in their own windows; new, renamed and deleted ones go through
    // the board windows' prompts.
    QList<QHSidebarWhiteboardFile> whiteboards(const QString &folder) override
    {
        QList<QHSidebarWhiteboardFile> files;
        for (const QHWhiteboardFile &file : QHWhiteboardStore::list(folder))
            files.append({ file.path(), file.name });
        return files;
    }
    // The sample boards come with the application; the settings window's switch hides them.
    bool sampleWhiteboardsShown() override { return QHWhiteboardSamples::isShown(); }
    QStringList sampleWhiteboardNames() override { return QHWhiteboardSamples::names(); }
    std::optional<QHSidebarWhiteboardFile> sampleWhiteboard(const QString &name) override
    {
        const std::optional<QHWhiteboardFile> file = QHWhiteboardSamples::file(name);
        return file ? std::optional<QHSidebarWhiteboardFile>({ file->path(), file->name }) : std::nullopt;
    }
    void openWhiteboard(const QHSidebarWhiteboardFile &file) override
    {
        QHWhiteboardWindowController::open(boardFile(file));
    }
    void promptNewWhiteboard(QWidget *window) override { QHWhiteboardWindowController::promptForNewWhiteboard(window); }
    void renameWhiteboard(const QHSidebarWhiteboardFile &file, QWidget *window) override
    {
        QHWhiteboardWindowController::renameWhiteboard(boardFile(file), window);
    }
    void deleteWhiteboard(const QHSidebarWhiteboardFile &file, QWidget *window) override
    {
        QHWhiteboardWindowController::deleteWhiteboard(boardFile(file), window);
    }
    static QHWhiteboardFile boardFile(const QHSidebarWhiteboardFile &file)
    {
        return { QUrl::fromLocalFile(file.url), file.name };
    }
    bool canSwitchCollections() override { return AppDelegate::instance() != nullptr; }
    void switchCollection(const QHCollectionRecord &record) override
    {
        if (AppDelegate *delegate = AppDelegate::instance())
            delegate->switchCollection(record);
    }
};

// Notes dropped on Archived or Trash in the sidebar go through the note commands.
class QHApplicationNoteDrops final : public QHSidebarNoteDropHandler {
public:
    void archive(const QList<QUuid> &noteIDs, QWidget *window) override
    {
        QHNoteActions::showReport(QHNoteActions::setArchived(true, noteIDs), window);
    }
    void trash(const QList<QUuid> &noteIDs, QWidget *window) override
    {
        QHNoteActions::showReport(QHNoteActions::trash(noteIDs), window);
    }
};

// "Open in New Window" shows the note in a stand-alone editor window.
class QHStandAloneNoteWindows final : public QHNoteWindowOpener {
public:
    void open(const QUuid &noteID, const QString &fileURL) override
    {
        QHEditorOnlyWindowController::open(noteID, fileURL);
    }
};

// How the panes reach the services of folders they must not include: the note list trashes
// through the note commands, shows outside folders through the file list, and the sidebar and
// the editor ask the registries.
void registerApplicationServices()
{
    // Bind Manuscript: the menu command and the tag rows' item show the sheet.
    registerBindSheet();
    // Code colours, diagrams and PDF printing of the core run in the web engine.
    QHWebEngineHtmlRenderer::registerShared();
    // A note sent by e-mail or bound as PDF, Word or EPUB has its diagrams drawn by the same engine.
    QHPreviewPaneViewController::diagramRenderer()
        = [](const QStringList &sources, int scale, std::optional<int> maxEdge,
              std::function<void(const QHPreviewPaneViewController::DiagramRenders &)> done) {
              qhOffMain(
                  qApp, [sources, scale, maxEdge] { return QHBindMermaidRenderer::renderAll(sources, scale, maxEdge); },
                  std::move(done));
          };
    // New from Template and Manage Templates: the picker and the manager.
    QHTemplateManagerViewController::registerWithMainWindow();
    // Saves, trashing and rebuilds keep the collection's search index in step.
    QHSearchServices::install(&QHSpotlightIndexer::shared());
    // Search All Notes: a new controller for every showing of the popover.
    QHMainToolbar::setSearchPopoverMaker([](const QString &query) -> QWidget * {
        auto *controller = new QHSearchPopoverController;
        if (!query.isEmpty())
            controller->initialQuery = query;
        return controller;
    });
    // Show Version History and the damaged note's alert open the version browser.
    QHVersionHistory::setOpener(
        [](const QHVersionHistoryRequest &request) { QHVersionBrowserWindowController::show(request); });
    // Each note command shows its report on the window it was asked from.
    const auto reported = [](auto command) {
        return [command](const QList<QUuid> &noteIDs, QWidget *window) {
            const QHNoteWriteReport report = command(noteIDs);
            QHNoteActions::showReport(report, window);
            return report;
        };
    };
    // Notes moved to the trash or deleted for good close their stand-alone windows.
    const auto closingWindows = [](QHNoteWriteReport (*command)(const QList<QUuid> &)) {
        return [command](const QList<QUuid> &noteIDs) {
            const QHNoteWriteReport report = command(noteIDs);
            const QList<QUuid> &done = report.succeeded();
            QHEditorOnlyWindowController::closeWindows(QSet<QUuid>(done.begin(), done.end()));
            return report;
        };
    };
    QHDocListViewController::setDefaultTrasher(reported(closingWindows(&QHNoteActions::trash)));
    // The middle pane's gallery of note cards.
    QHDocListContainerViewController::setGalleryFactory(
        [](QWidget *parent) -> QHNoteGalleryPane * { return new QHGalleryViewController(parent); });
    QHDocListContainerViewController::setExternalListFactory(
        [](QWidget *parent) -> QHExternalFileListPane * { return new QHExternalFileListViewController(parent); });
    // Relative links of an outside file open only inside a registered folder, with the feature on.
    macOSDocumentModel::setExternalFolderCheck([](const QString &filePath) {
        return QHExternalFoldersStore::isFeatureEnabled()
            && QHExternalFoldersStore::shared().folderAndRelativePath(filePath).has_value();
    });
    // Markdown tables are edited in the table sheet.
    QHTableOverlayController::install();
    // The editor's banners restore, delete and unarchive through the note commands.
    QHEditorViewController::setNoteCommands(
        { reported(&QHNoteActions::restore), reported(closingWindows(&QHNoteActions::permanentlyDelete)),
            reported([](const QList<QUuid> &noteIDs) { return QHNoteActions::setArchived(false, noteIDs); }) });
    // The note list's commands change notes through the note commands too.
    QHDocListCommands::NoteServices listServices;
    listServices.copyLinks = &QHNoteActions::copyLinks;
    listServices.canOpenInNewWindow = &QHNoteActions::canOpenInNewWindow;
    listServices.openInNewWindow = &QHNoteActions::openInNewWindow;
    listServices.toggleFavourite = &QHNoteActions::toggleFavourite;
    listServices.setFavourite = &QHNoteActions::setFavourite;
    listServices.setArchived = &QHNoteActions::setArchived;
    listServices.toggleBook = &QHNoteActions::toggleBook;
    listServices.restore = &QHNoteActions::restore;
    listServices.trash = closingWindows(&QHNoteActions::trash);
    listServices.permanentlyDelete = closingWindows(&QHNoteActions::permanentlyDelete);
    listServices.emptyTrash = &QHNoteActions::emptyTrash;
    listServices.setManuscriptRole = &QHGalleryViewController::setManuscriptRole;
    listServices.showReport = &QHNoteActions::showReport;
    QHDocListCommands::setNoteServices(std::move(listServices));
    QHSidebarSources::setRegistered(std::make_shared<QHApplicationSidebarSources>());
    QHSidebarNoteDropHandler::setRegistered(std::make_shared<QHApplicationNoteDrops>());
    // Outlines open and save, searches read their text, and pictures dropped into a package go to
    // its assets.
    QHBikeOutlineFiles::registerAll();
    // File ▸ Import Files… and Import from Bear… import through the core's importers.
    QHImportEngineServices::registerShared();
    QHBikedPackageAssets::setShared(&QHBikedPackageFiles::instance());
    // The file list shows outline task counts and pictures from the outline index, and links to
    // outlines and their rows name outlines by the root ids it keeps.
    QHExternalOutlineIndexInfo::registerShared();
    // Database views over outline rows read the outlines of the external folders, with the
    // attribute renames still queued made first.
    QHBikeItemSource::setSharedFolders({ [] {
                                            QStringList roots;
                                            if (!QHExternalFoldersStore::isFeatureEnabled())
                                                return roots;
                                            auto &store = QHExternalFoldersStore::shared();
                                            for (const QHExternalFolder &folder : store.folders()) {
                                                if (const auto root = store.resolvedURL(folder))
                                                    roots.append(*root);
                                            }
                                            return roots;
                                        },
        [] { QHPropertyRewriteOutlines::applyPending(); } });
    QHNativeDatabaseViewController::setFoldersAttached([] {
        return QHExternalFoldersStore::isFeatureEnabled() && !QHExternalFoldersStore::shared().folders().isEmpty();
    });
    QHEditorPanelMakers::installed().outlineRootID
        = [](const QString &path) { return QHBikeOutlineIndex::shared().rootID(path); };
    // Format ▸ "Row Attributes…" and the palette open an outline row's attributes popover.
    QHEditorPanelMakers::installed().showBikeRowAttributes = [](QWidget *view, qsizetype at) {
        if (auto *text = qobject_cast<QHEditorTextView *>(view))
            QHBikeRowAttributesOpener::showAt(*text, at);
    };
    // The editor's "/" opens the command palette.
    QHEditorPanelMakers::installed().commandPalette = [] { return std::make_unique<QHCommandPaletteWindow>(); };
    // Its "#" opens the tag helper over the collection's tag paths.
    QHEditorPanelMakers::installed().tagHelper = [] { return std::make_unique<QHTagHelperWindow>(); };
    QHTagPathCatalog::shared().refreshOnCollectionChanges();
    // Its "[[" opens the link helper (so do the table editor's cells) and its "@" the date picker.
    QHEditorPanelMakers::installed().backlinkHelper = [] { return std::make_unique<QHBacklinkHelperWindow>(); };
    QHEditorPanelMakers::installed().datePicker = [] { return std::make_unique<QHDatePickerWindow>(); };
    // Its commands open the project and context pickers.
    QHEditorPanelMakers::installed().projectPicker = [] { return std::make_unique<QHProjectPickerPanel>(); };
    QHEditorPanelMakers::installed().contextPicker = [] { return std::make_unique<QHContextPickerPanel>(); };
    // The collection's project list and its project words are kept in its files.
    QHProjectRegistry::setRegistered(QHProjectStore::sharedPointer());
    QHProjectTerms::shared().setSource(std::make_shared<QHProjectTermsFile>());
    // Tag rows take their icons from the collection's icon file.
    QHTagIconSource::setRegistered(QHTagIconStore::sharedPointer());
    // Handwriting in drawings is read with Tesseract.
    QHTesseractRecogniser::registerShared();
    // The multi-select names and every property view read the collection's schema file.
    QHPropertySchemaSource::setRegistered(QHPropertySchemaStore::sharedPointer());
    // A note's properties show as an editable block above its text.
    QHPropertiesBlock::setServices(QHPropertiesBlockView::services());
    // Reports of notes that could not be changed show one alert on the window.
    QHDocumentServices::shared().showReport = &QHNoteActions::showReport;
    // Boards follow renamed notes and attachments, on the board I/O thread.
    QHDocumentServices::shared().whiteboardNoteRenamed = &QHWhiteboardReferences::noteRenamed;
    QHAttachmentManager::setBoardReferenceRewriter(&QHWhiteboardReferences::attachmentRenamed);
    // A board's note cards open their notes in windows of their own, and links in cards their
    // notes by title.
    QHWhiteboardWindowController::noteOpener() = [](const QUuid &note) { QHNoteActions::openInNewWindow(note); };
    QHWhiteboardWindowController::linkOpener() = [](const QString &target) {
        if (AppDelegate *app = AppDelegate::instance())
            app->openNoteByTitle(target);
    };
    // A task row on a board opens its note at the task, and a task-list card's foot shows its
    // tab in the main window's task mode.
    QHWhiteboardViewController::taskOpener() = [](const QHTaskListItem &task, QWidget *window) {
        QHTaskBoardViewController::openNoteAtTask(task.noteID, task.id, task.paragraphIndex, window, false);
    };
    QHWhiteboardViewController::tasksViewOpener() = [](QHTaskLists::Tab tab, const std::optional<QString> &) {
        const QList<QHDocumentWindowController *> windows = QHDocumentWindowController::mainWindows();
        if (windows.isEmpty() || !windows.first()->rootSplitView())
            return;
        QHDocumentWindowController *main = windows.first();
        QHTaskListsView::State state;
        state.tab = tab;
        main->rootSplitView()->showTasks(state);
        main->show();
        main->raise();
        main->activateWindow();
    };
    // File ▸ Export Note lists the front preview's exports.
    QHMainMenu::setExportMenuFiller(&QHEditorPreviewController::fillExportNoteMenu);
    // A conflict a note's document finds opens in the diff viewer beside its window.
    QHDocumentServices::shared().showConflict
        = [](const QHConflictManager::PendingConflict &conflict, QWidget *window) {
              QHDiffViewerWindowController::showConflict(conflict, window);
          };
    // The settings window's Updates rows work the updater the launch makes.
    QHGeneralSettingsPane::updates() = QHGeneralSettingsPane::Updates {
        [] { return QHUpdateManager::shared().updater().automaticallyChecksForUpdates(); },
        [](bool on) { QHUpdateManager::shared().updater().setAutomaticallyChecksForUpdates(on); },
        [] { QHUpdateManager::shared().checkForUpdates(nullptr); },
    };
    // The preview's notice about web pictures offers the settings window.
    QHPreviewPaneViewController::openSettings() = [] { QHPreferencesWindowController::show(); };
    // The settings window's Appearance, Projects, Bike and Export tabs.
    ThemeSettingsView::registerPane();
    ProjectSettingsView::registerPane(qhProjectWordsRewriter());
    BikeSettingsView::registerPane();
    ExportSettingsView::registerPane();
    // Notes and outside files in windows of their own.
    QHNoteWindowOpener::setRegistered(std::make_shared<QHStandAloneNoteWindows>());
    QHEditorOnlyWindowRegistration::registerOpener();
    // The task lists' button and View ▸ Task Board open the board's window.
    QHTaskWindows::setShowTaskBoard([] { QHTaskBoardWindowController::show(); });
    // The inspector's Note Graph tab; a note clicked in a graph opens in the first main window.
    QHGraphInspectorTab::registerWithInspector();
    // Its Words and References tabs, and the peek of a heading's section from its Outline tab.
    QHWordsViewController::registerWithInspector();
    QHReferencesViewController::registerWithInspector();
    QHOutlinePeekViewController::registerWithOutline();
    // The properties block's footer and View ▸ Manage Global Properties… open the one manager;
    // a note it lists opens in the first main window at the place its preview shows, leaving the
    // Trash, or the Archive for a note that is not archived; without a main window, as a link would.
    QHEditorViewController::setPropertyManager([] { QHPropertyManagerWindowController::show(); });
    // The editor's picture button opens the attachment browser to insert a file.
    QHAttachmentBrowserWindowController::registerWithApplication();
    // Draw, and a double click on a drawing in a note or the attachment browser, open the drawing editor.
    QHPaperDrawingViewController::registerWithApplication();
    QHPropertyNotesPane::setNoteOpening(
        [](const QHPropertyRewriter::NoteUse &use, const NotePresentation &presentation) -> std::optional<QString> {
            if (const std::shared_ptr<QHMainWindowAccess> access = QHMainWindowAccess::registered()) {
                for (QWidget *window : access->mainWindows()) {
                    if (auto *root = qobject_cast<QHRootSplitViewController *>(access->splitView(window))) {
                        window->raise();
                        window->activateWindow();
                        const QPointer<QHRootSplitViewController> shown(root);
                        QTimer::singleShot(0, root, [shown, use, presentation] {
                            if (!shown)
                                return;
                            if (QHPropertyNotesPane::opensInAllNotes(
                                    use, shown->isViewingTrash(), shown->isViewingArchived()))
                                shown->selectAllNotes();
                            shown->openNoteWithID(use.id, false, presentation);
                        });
                        return std::nullopt;
                    }
                }
            }
            if (use.url && !QHFileAvailability::isSafeToReadNow(*use.url)) {
                QHFileAvailability::startDownloading(*use.url);
                return QStringLiteral("This note is still downloading from the cloud. Try again once it has downloaded.");
            }
            if (AppDelegate *app = AppDelegate::instance())
                app->openNote(use.id, true);
            return std::nullopt;
        });
    QHGraphViewController::setNoteOpening({
        [] {
            const std::shared_ptr<QHMainWindowAccess> access = QHMainWindowAccess::registered();
            if (access) {
                for (QWidget *window : access->mainWindows()) {
                    if (access->splitView(window))
                        return window;
                }
            }
            return static_cast<QWidget *>(nullptr);
        },
        [](QWidget *window, const QUuid &noteID) {
            const std::shared_ptr<QHMainWindowAccess> access = QHMainWindowAccess::registered();
            if (auto *root = access ? qobject_cast<QHRootSplitViewController *>(access->splitView(window)) : nullptr)
                root->openNoteWithID(noteID, false, NotePresentation::restoreLastPosition());
        },
    });
}

// The menu commands of the launch's own services, answered by the application's commands.
void registerLaunchCommands(QHApplicationCommands &commands, AppDelegate &delegate)
{
    QHApplicationCommands::setBuildNumber(QHBuildInfo::build());
    delegate.registerCollectionCommands(&commands);
    // Text files the stray-file notice offers go through the first main window's import.
    delegate.importForeignTextFiles = [](const QStringList &paths) {
        for (QHDocumentWindowController *window : QHDocumentWindowController::mainWindows()) {
            if (QHRootSplitViewController *root = window->rootSplitView()) {
                QHMainWindowImport::importTextFiles(root, paths);
                return;
            }
        }
    };
    QHBikeBoardWindowController::registerCommands(&commands);
    QHCommandRouter::registerHandlers(&commands,
        {
            { QStringLiteral("checkForUpdates:"),
                { [](QAction *item) {
                     if (QHUpdateManager *manager = QHUpdateManager::current())
                         manager->checkForUpdates(item);
                 },
                    [](QAction *item) {
                        const QHUpdateManager *manager = QHUpdateManager::current();
                        item->setText(manager && manager->updateIsAvailable() ? QStringLiteral("Update Available…")
                                                                              : QStringLiteral("Check for Updates…"));
                        return true;
                    } } },
            { QStringLiteral("showTaskBoard:"),
                { [](QAction *) { QHTaskWindows::showTaskBoard(); },
                    [](QAction *) { return QHTaskWindows::canShowTaskBoard(); } } },
            { QStringLiteral("showNativeDatabaseView:"),
                { [](QAction *) { QHNativeDatabaseWindowController::show(); }, {} } },
            { QStringLiteral("showProjectManager:"),
                { [](QAction *) { QHProjectManagerWindowController::show(); }, {} } },
            { QStringLiteral("showPropertyManager:"),
                { [](QAction *) { QHPropertyManagerWindowController::show(); }, {} } },
            { QStringLiteral("showVaultGraph:"), { [](QAction *) { QHVaultGraphWindowController::show(); }, {} } },
            { QStringLiteral("showAttachmentBrowser:"),
                { [](QAction *) { QHAttachmentBrowserWindowController::shared().showBrowser(); }, {} } },
            { QStringLiteral("newWhiteboard:"),
                { [](QAction *) { QHWhiteboardWindowController::promptForNewWhiteboard(QApplication::activeWindow()); },
                    {} } },
            { QStringLiteral("openCollectionAction:"),
                { [&delegate](QAction *) {
                     QTimer::singleShot(0, &delegate, [&delegate] { delegate.openCollectionAction(); });
                 },
                    {} } },
        });
}

} // namespace

int main(int argc, char **argv)
{
    // Where no window can open (a session without a display), say so rather than abort.
    if (const std::optional<QString> missing = qhMissingDisplay(QStringLiteral("Quillhive"))) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(*missing));
        return 1;
    }
    // Web pages can only use the scheme when it is known before the application object exists.
    QHAttachmentSchemeHandler::registerScheme();
    // The web engine's sandbox refuses to start for root and its pages would end the program:
    // run as root, the pages (our own, under their content security policy) go without it.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillhive"));
    QApplication::setOrganizationName(QStringLiteral("Quillhive"));
    QApplication::setApplicationVersion(QStringLiteral(QH_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("quillhive"));
    QHQuitSignals::install();
    // The one delegate of the run, alive until the event loop returns.
    AppDelegate delegate;
    registerApplicationServices();
    // The last responder of every menu command.
    QHApplicationCommands applicationCommands;
    registerLaunchCommands(applicationCommands, delegate);
    // Links the editor hands over reach the application's link router.
    QHEditorViewController::setDeepLinkRouter([&delegate](const QUrl &link) { delegate.route(link); });
    // The Notes Database window's tables open notes in the main window and preview rows.
    QHDatabaseTableLinks::install();
    delegate.applicationWillFinishLaunching();
    // Mail programs have read the files of earlier messages by now.
    QThreadPool::globalInstance()->start(
        [] { QHMailAttachments::removeOldFolders(QDateTime::currentDateTimeUtc().addDays(-1)); });
    // The rest of the start-up runs in the first turn of the event loop. A crash from there on
    // leaves a report; what fails before the loop runs (no platform, a library that will not
    // load) is a start that did not happen, which the next start does not offer as a crash.
    QTimer::singleShot(0, &delegate, [&delegate] {
        QHCrashHandler::install(QHCrashReporter::crashesDirectory());
        delegate.applicationDidFinishLaunching();
    });
    const int status = app.exec();
    // A later copy that handed over ends without the last moment: the running copy owns the flag
    // and the collection.
    if (!delegate.terminatingAsDuplicate)
        delegate.applicationWillTerminate();
    return status;
}
