// A merge of two properties through the run moves the row attribute in the outlines of the
// outside folders, journaled file by file: a Cancel and the recovery of an interrupted run give
// every outline its bytes back; outlines not downloaded get the rename queued and made once they
// have arrived.

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/NoteFiles/QHBikeOpenOutlines.h"
#include "QHCore/NoteFiles/QHBikePendingRenames.h"
#include "QHCore/NoteFiles/QHBikeTaskScanner.h"
#include "QHCore/PropertyStores/QHPropertySchemaStore.h"
#include "QHCore/Rewrites/QHPropertyWriteQueue.h"
#include "QHCore/Bike/QHBikeMarkdown.h"
#include "Quillhive/Documents/QHBikeOutlineFiles.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/PropertyRewrites/QHPropertyRewriteOutlines.h"
#include "Quillhive/PropertyRewrites/QHPropertyRewriteRun.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "tests/Documents/QHDocumentTestSupport.h"
#include "tests/PropertyRewrites/QHPropertyRewriteTestSupport.h"
#include "tests/Rewrites/QHRewriteTestCollection.h"

#include <gtest/gtest.h>

namespace {

using QHBikeAttributeRename::Rename;
using Files = QMap<QString, QHRewriteTestCollection::FileState>;

using QHRewriteRunTest::waitUntil;

// Reads the outline from disk on each call, so it shows what was written and not what an open
// document holds. A row that is not found gives an empty map, the same as a row without
// attributes, so an absent attribute alone does not prove that the row is there.
QMap<QString, QString> attributesOf(const QString &outline, const QString &rowID)
{
    for (const QHBikeTaskEntry &entry :
        QHBikeTaskScanner::tasks(QHTest::readFile(QHBikeAttributeRename::textPath(outline)), outline))
        if (entry.bikeRowID == rowID)
            return entry.attributes;
    return {};
}

class RewriteOutlines : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both properties must be defined before a merge: the run removes the definition of
        // Client, and a Cancel has to bring it back.
        auto &store = QHRewriteRunTest::activateWithoutProperties(collection);
        for (const char *name : { "Client", "Customer" })
            store.add(QHRewriteRunTest::definition(QString::fromLatin1(name), QHPropertyType::text));
        const QString fixtures = QHTest::fixturePath(QStringLiteral("OutlineRenames"));
        // The outlines are copied with their relative paths into the temporary folder, because the
        // tests rewrite them and the fixtures must stay as they are.
        QDirIterator it(fixtures, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString from = it.next();
            if (!from.endsWith(QStringLiteral(".md")))
                QHTest::writeFile(outline(QDir(fixtures).relativeFilePath(from)), QHTest::readFile(from));
        }
        // The list of pending renames is shared by the process, so entries left by another test
        // would otherwise show up in the checks here.
        auto &pending = QHBikePendingRenames::shared();
        pending.clear(pending.all().keys());
        // Only the path is registered as open, with this fixture as its owner; there is no
        // document behind it. The merge through the files has to leave that outline alone.
        QHBikeOpenOutlines::shared().setPath(this, outline("open.bike"));
        // Alerts are collected and answered with 0 at once, so that no dialog holds up the run.
        QHAlert::setPresenter([this](const QHAlert &alert) {
            alerts.append(alert.messageText);
            return 0;
        });
    }
    void TearDown() override
    {
        // Both registrations are shared and refer to this fixture, so they end with it.
        QHBikeOpenOutlines::shared().remove(this);
        QHAlert::setPresenter({});
    }

    QString outline(const QString &name) const { return outlines.path() + u'/' + name; }

    // Takes bytes and modification time of each file, so comparing two results also finds a file
    // rewritten with the same content. A time that cannot be read is replaced by a default one,
    // and the file stays in the list.
    Files files() const
    {
        Files found;
        QDirIterator it(outlines.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            found.insert(file, { QHTest::readFile(file), qhContentModificationTime(file).value_or(QHFileTime {}).sinceEpoch() });
        }
        return found;
    }

    // A path counts as not downloaded when it or the folder holding it is in the away set, so
    // naming a package covers the files directly in it. The set is looked up at each call:
    // emptying it later makes the outlines arrive, and the download request itself can do nothing.
    QHBikeAttributeRename::Hooks hooks()
    {
        QHBikeAttributeRename::Hooks made;
        made.isDownloaded = [this](const QString &path) {
            return !away.contains(QHBikeTaskScanner::standardisedPath(path))
                && !away.contains(QHBikeTaskScanner::standardisedPath(QFileInfo(path).path()));
        };
        made.requestDownload = [](const QString &) { };
        return made;
    }

    // Client merged into Customer, the row attributes as the bridge names them.
    Rename rename() const
    {
        // Keeping the target means that a row with both attributes keeps its Customer value. If no
        // rename can be made, the expectation fails the test and an empty rename is returned, so
        // the optional is never read while empty.
        const auto made = Rename::forChange(
            QHPropertyRewriter::MergeProperty { "Client", "Customer", QHPropertyRewriter::MergeKeep::target, false });
        EXPECT_TRUE(made);
        return made.value_or(Rename {});
    }

    // Runs the merge; `cancelAfterOutlines` presses Cancel once the outlines are written.
    bool runMerge(bool cancelAfterOutlines)
    {
        const Rename merged = rename();
        const QStringList folders { outlines.path() };
        QHPropertyRewriteRun::Request request;
        request.title = "Merge “Client” into “Customer”";
        request.change = QHRewriteTestCollection::rename("Client", "Customer");
        // Both schema callbacks share this holder, and they run after this function has set them
        // up. The first stores the definition it removes and the second adds it back; if nothing
        // was removed, the second does nothing.
        auto removed = std::make_shared<std::optional<QHPropertyDefinition>>();
        request.changeSchema = [removed] {
            auto &store = QHPropertySchemaStore::shared();
            for (const auto &d : store.loadAll())
                if (d.name == "Client") {
                    *removed = d;
                    store.remove(d.id);
                }
        };
        request.putSchemaBack = [removed] {
            if (*removed)
                QHPropertySchemaStore::shared().add(**removed);
        };
        // The step is built when the run asks for it, so it takes the pending renames as they are
        // at that moment.
        request.outlines = [this, merged, folders, cancelAfterOutlines] {
            const auto inner = QHPropertyRewriteOutlines::step(merged, folders, QHBikePendingRenames::shared().all(), hooks());
            return QHPropertyRewriteRun::OutsideStep(
                [inner, cancelAfterOutlines](QHRewriteJournal &journal, const QHPropertyRewriter::Cancellation &cancellation,
                    const QHPropertyRewriter::ProgressReporter &progress) {
                    auto outcome = inner(journal, cancellation, progress);
                    // Cancelling after the inner step has returned means that the outlines are
                    // already written and journaled, so the run has real changes to undo. The step
                    // receives the cancellation as const, hence the cast to play the press of the
                    // button.
                    if (cancelAfterOutlines)
                        const_cast<QHPropertyRewriter::Cancellation &>(cancellation).cancel();
                    return outcome;
                });
        };
        // The tests below expect true from a cancelled run and false from one that went through.
        return QHRewriteRunTest::runToTheEnd(std::move(request));
    }

    QHRewriteTestCollection collection { 20 };
    QTemporaryDir outlines;
    // Paths of the outlines that the hooks report as not downloaded.
    QSet<QString> away;
    QStringList alerts;
};

} // namespace

TEST_F(RewriteOutlines, AMergeMovesTheRowsAttributeAndQueuesOutlinesNotDownloaded)
{
    // Must be set before the run, which asks the hooks whether each outline is there.
    away.insert(outline("remote.bike"));
    const Files before = files();
    EXPECT_FALSE(runMerge(false));

    // The moved value goes where the row had none; the row's own Customer wins where it had one.
    const QMap<QString, QString> b1 = attributesOf(outline("both.bike"), "b1");
    // b1 had only the Client value, Acme, so it moves to the Customer attribute. b2 had Acme as
    // Client and Globex as Customer: Globex stays and Acme is dropped.
    EXPECT_EQ(b1.value("data-qh-customer"), "Acme");
    EXPECT_FALSE(b1.contains("data-qh-client"));
    const QMap<QString, QString> b2 = attributesOf(outline("both.bike"), "b2");
    EXPECT_EQ(b2.value("data-qh-customer"), "Globex");
    EXPECT_FALSE(b2.contains("data-qh-client"));
    EXPECT_EQ(attributesOf(outline("old-only.bike"), "o2").value("data-qh-customer"), "Acme");
    EXPECT_EQ(attributesOf(outline("package.biked"), "p1").value("data-qh-customer"), "Wayne");
    const Files after = files();
    // These stay equal in bytes and time for different reasons: the first has nothing to rename,
    // the second is registered as open and the third is away.
    for (const char *untouched : { "neither.bike", "open.bike", "remote.bike" })
        EXPECT_EQ(after.value(outline(untouched)), before.value(outline(untouched))) << untouched;
    // A finished run leaves no journal folder behind, so a later recovery finds nothing to put
    // back.
    EXPECT_TRUE(QDir(QHRewriteJournal::rewritesFolder()).isEmpty(QDir::Dirs | QDir::NoDotAndDotDot));
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(", ").toStdString();

    // The outline not downloaded waits for its rename, which is made once it has arrived.
    const auto waiting = QHBikePendingRenames::shared().all();
    // Pending renames are kept under the standardised path, so the expected path has to go through
    // the same function.
    EXPECT_EQ(waiting.keys(), QStringList { QHBikeTaskScanner::standardisedPath(outline("remote.bike")) });
    // From here on the hooks report the outline as downloaded, and applying the pending renames
    // can reach it.
    away.clear();
    QHPropertyRewriteOutlines::applyPending(hooks());
    // The rename is written through the queue, so the test waits until the list is empty and the
    // queue has finished.
    waitUntil([] { return QHBikePendingRenames::shared().isEmpty() && !QHPropertyWriteQueue::shared().isBusy(); });
    EXPECT_TRUE(QHBikePendingRenames::shared().isEmpty());
    EXPECT_NE(QHTest::readFile(outline("remote.bike")), before.value(outline("remote.bike")).bytes);
    EXPECT_FALSE(QHTest::readFile(outline("remote.bike")).contains("data-qh-client"));
}

TEST_F(RewriteOutlines, CancelGivesEveryOutlineItsBytesAndTimeBack)
{
    const Files before = files();
    EXPECT_TRUE(runMerge(true));
    // The comparison includes modification times, so writing the old bytes back is not enough: the
    // old time has to be restored too.
    EXPECT_EQ(files(), before);
    QStringList names;
    for (const auto &d : QHPropertySchemaStore::shared().loadAll())
        names.append(d.name);
    // The run had removed the definition of Client; it is in the store again because the cancelled
    // run put the schema back.
    EXPECT_TRUE(names.contains("Client")) << names.join(", ").toStdString();
    EXPECT_TRUE(QDir(QHRewriteJournal::rewritesFolder()).isEmpty(QDir::Dirs | QDir::NoDotAndDotDot));
}

TEST_F(RewriteOutlines, RecoveryPutsBackTheOutlinesOfAnInterruptedRun)
{
    const Files before = files();
    // The callback does the outline step on the journal it is given, as a run would before being
    // interrupted. What recovery puts back afterwards has to come from that journal.
    QHRewriteRunTest::interruptAndRecover(collection, [&](QHRewriteJournal &journal) {
        QHPropertyRewriter::Cancellation cancellation;
        const auto step = QHPropertyRewriteOutlines::step(rename(), { outlines.path() }, {}, hooks());
        EXPECT_TRUE(step(journal, cancellation, {}).failures.isEmpty());
        // Shows that the step did change files; without this, the last comparison would also hold
        // if nothing had been written.
        EXPECT_NE(files(), before);
    }, 4);
    EXPECT_EQ(files(), before);
}

TEST_F(RewriteOutlines, AnOpenOutlineTakesTheRenameInMemoryAndIsPutBackOpenOrClosed)
{
    QHBikeOutlineFiles::registerAll();
    // The guard also runs when an ASSERT leaves the test early. It is declared before the
    // controller and the document, so the installed readers are removed only after both are gone.
    const auto unregister = qScopeGuard([] {
        QHOutlineFiles::install(nullptr);
        QHBikeMarkdown::setReader(nullptr);
    });
    QHDocumentController controller;
    std::unique_ptr<QHDocument> document = QHDocumentTest::open(outline("both.bike"));
    ASSERT_TRUE(document->isExternalBike);
    controller.addDocument(document.get());
    // As the editor showing it binds its rows to its paragraphs.
    QList<Paragraph> paragraphs = QHBikeDocument::typedParagraphs(document->documentText);
    // Binding ties the row ids of the outline to paragraph ids. The lookup below dereferences the
    // paragraph id of a row, so it relies on this step.
    document->externalRoundTrip->bind(paragraphs);
    document->setExternalLines(paragraphs);
    const QByteArray bytes = QHTest::readFile(outline("both.bike"));
    const auto value = [&](const QString &row, const QString &name) {
        return document->externalRoundTrip->extraAttributeValue(name, *document->externalRoundTrip->paragraphID(row));
    };

    // Only the outline held by the controller is changed, which gives one entry. The path the
    // fixture registered as open has no document and is not among the changes.
    auto changes = QHPropertyRewriteOutlines::renameOpenOutlinesInMemory(rename());
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.first().url, QHBikeTaskScanner::standardisedPath(outline("both.bike")));
    // b1 and b2 moved, b4's empty value too, and the row opened without an id, which has one now.
    EXPECT_EQ(changes.first().rows.size(), 4);
    EXPECT_EQ(changes.first().fileRows.size(), 4);
    EXPECT_EQ(value("b1", "data-qh-customer"), "Acme");
    EXPECT_EQ(value("b2", "data-qh-customer"), "Globex");
    // The Client value of b2 is gone from the document now, so the returned changes are what can
    // still bring it back.
    EXPECT_EQ(value("b2", "data-qh-client"), std::nullopt);
    EXPECT_TRUE(document->isDocumentEdited());
    // The rename is in memory only; the file keeps its old bytes until the document is saved.
    EXPECT_EQ(QHTest::readFile(outline("both.bike")), bytes);

    // Renaming Customer back to Client would not do: b2 had both values and must get Acme back
    // beside Globex, while b1 must lose the Customer value it gained. The recorded changes tell
    // the rows apart.
    QHPropertyRewriteOutlines::putBackOpenOutlines(changes, rename());
    EXPECT_EQ(value("b1", "data-qh-client"), "Acme");
    EXPECT_EQ(value("b1", "data-qh-customer"), std::nullopt);
    EXPECT_EQ(value("b2", "data-qh-customer"), "Globex");
    EXPECT_EQ(value("b2", "data-qh-client"), "Acme");

    // Saved renamed, then closed: the put-back reaches its file.
    changes = QHPropertyRewriteOutlines::renameOpenOutlinesInMemory(rename());
    // A null result means that the save had no error. The renamed attributes are in the file from
    // here on.
    ASSERT_EQ(QHDocumentTest::autosave(*document), nullptr);
    EXPECT_EQ(attributesOf(outline("both.bike"), "b1").value("data-qh-customer"), "Acme");
    // Once it is removed from the controller the outline no longer counts as open, so the put-back
    // below has to write the file, through the queue and with the hooks.
    controller.removeDocument(document.get());
    QHPropertyRewriteOutlines::putBackOpenOutlines(changes, rename(), hooks());
    waitUntil([] { return !QHPropertyWriteQueue::shared().isBusy(); });
    // The file now shows the same result as the put-back in memory: b1 has its Client value and no
    // Customer value, and b2 still has Globex.
    EXPECT_EQ(attributesOf(outline("both.bike"), "b1").value("data-qh-client"), "Acme");
    EXPECT_FALSE(attributesOf(outline("both.bike"), "b1").contains("data-qh-customer"));
    EXPECT_EQ(attributesOf(outline("both.bike"), "b2").value("data-qh-customer"), "Globex");
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(", ").toStdString();
}
