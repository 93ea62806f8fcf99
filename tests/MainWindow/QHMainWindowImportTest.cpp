// The context the main window gives an import: the collection folder of the sync engine or the
// default notes folder, the attachments folder made on the way, the index's tag rows by text, and
// the engine's note file names; and the menu's import commands waiting for the importers.

#include "Quillhive/MainWindow/QHMainWindowImport.h"

#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/NoteFiles/QHImportActivity.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "Quillhive/MainWindow/QHRootSplitViewController.h"
#include "tests/NoteFiles/QHNoteServiceTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Importers that are registered and never asked.
class IdleImporters : public QHImportServices {
public:
    // The queries below answer with empty results, and the imports return without calling their
    // completion, so an import started through this class would never report an end.
    QStringList expandDirectories(const QStringList &) const override { return {}; }
    void importFiles(const QStringList &, QHImportContext &, Completion<QHImportBatchResult>) override { }
    QList<QHBearEntry> collectBearEntries(const QString &) const override { return {}; }
    void importBear(const QList<QHBearEntry> &, bool, QHImportContext &, Completion<QHImportBatchResult>) override { }
    QList<QHObsidianEntry> collectObsidianEntries(const QString &) const override { return {}; }
    QStringList collectObsidianImages(const QString &) const override { return {}; }
    QHObsidianAttachmentPlan planObsidianAttachments(
        const QList<QHObsidianEntry> &, const QString &, const QStringList &) const override
    {
        return {};
    }
    void importObsidian(const QList<QHObsidianEntry> &, const QStringList &, const QString &, bool, QHImportContext &,
        Progress, Completion<QHImportBatchResult>) override
    {
    }
    QHCapacitiesScan scanCapacities(const QString &) const override { return {}; }
    std::optional<QString> capacitiesDailyDay(const std::optional<QString> &) const override { return {}; }
    void importCapacities(const QList<QHCapacitiesEntry> &, const QStringList &, QHDailyConflictMode,
        const QHash<QString, QString> &, const QSet<QString> &, bool, QHImportContext &, Progress,
        Completion<QHCapacitiesImportResult>) override
    {
    }
};

} // namespace

// Passing a null engine selects the default notes folder. The test then checks the folder, the
// attachments directory, the missing name provider and the tag table.
TEST(MainWindowImport, ContextWithoutSyncEngineWritesToTheDefaultFolder)
{
    QHTestCollection collection;
    QHCollectionStore::shared().setActive(collection.record.id);
    // The shared container has to serve this collection before the tags are inserted, since the
    // import context is expected to find them there.
    QHModelContainer::shared().switchToCollection(collection.record.id);
    {
        // The rows are saved, and this handle to the context goes out of scope, before the import
        // context is made.
        auto context = collection.context();
        context->insert(QHTag::create(QStringLiteral("work")));
        context->insert(QHTag::create(QStringLiteral("work")));
        context->insert(QHTag::create(QStringLiteral("home")));
        context->save();
    }
    const QHImportContext import = QHMainWindowImport::makeImportContext(nullptr);
    const QString folder = QHDocument::defaultNotesFolder();
    EXPECT_EQ(import.destinationFolder, folder);
    ASSERT_TRUE(import.attachmentsDirectory);
    EXPECT_EQ(*import.attachmentsDirectory, QDir(folder).filePath(QStringLiteral(".attachments")));
    EXPECT_TRUE(QFileInfo(*import.attachmentsDirectory).isDir());
    // Without an engine there is nothing to name note files, so the provider stays an empty
    // function.
    EXPECT_FALSE(import.documentURLProvider);
    ASSERT_TRUE(import.context);
    // Three rows were saved but two of them share the text "work", so the table keyed by text
    // holds two entries: "work" and "home".
    EXPECT_EQ(import.tagsByText.size(), 2);
    EXPECT_EQ(import.tagsByText.value(QStringLiteral("work"))->text(), QStringLiteral("work"));
}

// The engine is rooted in a temporary folder, so the notes destination and the attachments
// directory must both appear under that root instead of the default folder.
TEST(MainWindowImport, ContextOfASyncEngineNamesNoteFilesThroughIt)
{
    QTemporaryDir root;
    auto engine = std::make_shared<QHSyncEngine>(root.path());
    const QHImportContext import = QHMainWindowImport::makeImportContext(engine);
    // Comparing QDir objects compares the directories they name, so a trailing slash in one path
    // does not fail the check.
    EXPECT_EQ(QDir(import.destinationFolder), QDir(root.path()));
    EXPECT_TRUE(QFileInfo(QDir(root.path()).filePath(QStringLiteral(".attachments"))).isDir());
    ASSERT_TRUE(import.documentURLProvider);
    // The provider must give the same result as asking the engine directly with an empty second
    // argument.
    EXPECT_EQ(import.documentURLProvider(QStringLiteral("Plan")), engine->documentURL(QStringLiteral("Plan"), {}));
}

// The same menu item is validated in three states: no importers registered, importers registered,
// and an import running. It is enabled only in the second. The test needs to start with no shared
// importers, or its first check fails.
TEST(MainWindowImport, MenuCommandsWaitForImportersAndForARunningImport)
{
    QHTestCollection collection;
    QHCollectionStore::shared().setActive(collection.record.id);
    QHModelContainer::shared().switchToCollection(collection.record.id);
    QHDocumentWindowController window;
    window.show();
    auto *item
        = QHCommandRouter::makeItem(QStringLiteral("Import from Bear…"), QStringLiteral("importFromBear:"), &window);
    EXPECT_FALSE(QHCommandRouter::validate(item, &window));
    QHImportServices::setShared(std::make_shared<IdleImporters>());
    EXPECT_TRUE(QHCommandRouter::validate(item, &window));
    // The running import is only simulated: begin() marks one as active and no importer is called.
    // It must be paired with end(), because the activity outlives this test's objects.
    QHImportActivity::begin();
    EXPECT_FALSE(QHCommandRouter::validate(item, &window));
    QHImportActivity::end();
    // Removes the importers again so that later tests in the same process start without them. The
    // checks above use EXPECT, which carries on after a failure, so this line and end() are still
    // reached.
    QHImportServices::setShared({});
}
