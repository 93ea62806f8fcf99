// The project manager's rename, delete, strip and archive commands: their texts, and the real
// sheets on a shown window over a collection folder, through to the notes and the project list.

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Projects/QHProjectStore.h"
#include "QHCore/Rewrites/QHPropertyWriteQueue.h"
#include "Quillhive/ProjectManager/QHProjectCommandTexts.h"
#include "Quillhive/ProjectManager/QHProjectManagerViewController.h"
#include "Quillhive/ProjectManager/QHProjectRewriter.h"
#include "tests/NoteFiles/QHNoteServiceTestSupport.h"
#include "tests/support/QHCollectionTestFiles.h"
#include "tests/support/QHTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

namespace Texts = QHProjectCommandTexts;
using QHProjectFileRewrite::Result;

// The three status counts default to 0 and are not made to add up to tasks, so counts(1, 1) has
// one task but no status for a text to mention.
QHProjectReferenceCounts counts(int notes, int tasks, int open = 0, int done = 0, int cancelled = 0)
{
    QHProjectReferenceCounts made;
    made.notes = notes;
    made.tasks = tasks;
    made.openTasks = open;
    made.doneTasks = done;
    made.cancelledTasks = cancelled;
    return made;
}

// Numbers from 1, so files(7) ends with Note 7. The reports show just the file name without folder
// and suffix, as in "Note 1".
QStringList files(int count)
{
    QStringList made;
    for (int i = 1; i <= count; ++i)
        made.append(QStringLiteral("/c/Note %1.md").arg(i));
    return made;
}

TEST(ProjectCommandTexts, RenameConfirmationAndReport)
{
    // Outer white space, the tab included, is cut off, and the space inside becomes a hyphen,
    // because a space would end the tag in a note's text.
    EXPECT_EQ(Texts::cleanedName(QStringLiteral(" \tHome Office ")), QStringLiteral("Home-Office"));
    const QString two = Texts::renameInformative("work", false, { "work/a", "work/b" }, counts(1, 1));
    EXPECT_TRUE(two.startsWith("Renames the project everywhere — body tags (#projects/…)")) << two.toStdString();
    EXPECT_TRUE(two.contains("\n\nAlso renames 2 sub-projects (work/a, work/b) — their paths follow the new name."));
    EXPECT_TRUE(two.contains("\n\n1 note and 1 task will be updated."));
    // Four sub-projects are named at most. The fifth turns into an ellipsis, and the next check
    // shows that exactly four are listed without one.
    EXPECT_TRUE(Texts::renameInformative("w", false, { "w/1", "w/2", "w/3", "w/4", "w/5" }, counts(0, 0))
                    .contains("(w/1, w/2, w/3, w/4, …)"));
    EXPECT_TRUE(Texts::renameInformative("w", false, { "w/1", "w/2", "w/3", "w/4" }, counts(0, 0))
                    .contains("(w/1, w/2, w/3, w/4)"));
    EXPECT_TRUE(Texts::renameInformative("w", false, {}, counts(0, 0)).contains("0 notes and 0 tasks will be updated."));
    EXPECT_TRUE(Texts::renameInformative("w", true, {}, counts(0, 0)).startsWith("\"w\" is archived. Renaming will"));

    // Each number picks its own singular or plural: one note and one body tag stand next to zero
    // task replacements in the same sentence.
    Result one;
    one.filesModified = 1;
    one.bodyTagHits = 1;
    EXPECT_EQ(Texts::renameReportMessage("work", "job"), QStringLiteral("Renamed work → job"));
    EXPECT_EQ(Texts::renameReport(one), QStringLiteral("1 note updated (1 body tag, 0 task project meta replaced)."));
    // Seven skipped files show the limit of this list, which is five names and then an ellipsis,
    // one more than for sub-projects. The failed template comes before the skipped files, and the
    // advice to run the rename again closes the text.
    Result skipped;
    skipped.skippedFiles = files(7);
    skipped.failedTemplates = { "Weekly" };
    EXPECT_EQ(Texts::renameReport(skipped),
        QStringLiteral("0 notes updated (0 body tags, 0 task project meta replaced). 1 template could not be saved: "
                       "Weekly.\n\n⚠ 7 files skipped (still saving): Note 1, Note 2, Note 3, Note 4, Note 5, …\nRun "
                       "the rename again to catch them."));
}

TEST(ProjectCommandTexts, DeleteStripAndArchiveTexts)
{
    // A status with a count of 0 is left out of the brackets, so no cancelled tasks are mentioned
    // here.
    EXPECT_EQ(Texts::referenceSummary(counts(3, 2, 1, 1), "this project"),
        QStringLiteral("3 notes and 2 tasks belong to this project (1 open, 1 done), daily notes included."));
    // With one note and no task the task part disappears and the verb turns singular: "1 note
    // belongs".
    EXPECT_EQ(Texts::stripInformative("Acme", counts(1, 0)),
        QStringLiteral("1 note belongs to this project, daily notes included. Stripping removes the #projects/Acme tag "
                       "and every project:Acme label. Nothing else changes. To keep that record, Archive the project "
                       "instead. This cannot be undone except by re-tagging each one by hand."));
    // Seven names pass the limit of five, so a/6 and a/7 fall under the ellipsis while the title
    // still gives the full number.
    const QStringList seven { "a/1", "a/2", "a/3", "a/4", "a/5", "a/6", "a/7" };
    EXPECT_EQ(Texts::subtreeDeleteMessage("a", 7), QStringLiteral("Delete \"a\" and 7 sub-projects?"));
    // Zero notes and zero tasks select the wording about the registry alone.
    EXPECT_EQ(Texts::subtreeDeleteInformative(seven, counts(0, 0)),
        QStringLiteral("Includes a/1, a/2, a/3, a/4, a/5, …. Nothing references any of them, so only the registry "
                       "entries are removed — no file edits."));
    // Two tasks, one of them done, select the other wording, which warns about the lost record and
    // points to Archive.
    EXPECT_TRUE(Texts::subtreeDeleteInformative({ "a/1" }, counts(0, 2, 0, 1))
                    .contains("will no longer show these projects. To keep that record, Archive it instead."));
    EXPECT_TRUE(Texts::registryDeleteInformative(true).startsWith("This is an archived project"));
    EXPECT_TRUE(Texts::registryDeleteInformative(false).startsWith("Removes the project from the registry."));

    Result removed;
    removed.filesModified = 2;
    removed.bodyTagHits = 1;
    removed.taskMetaHits = 3;
    // The second argument decides whether a run without failures says so. With true the sentence
    // about 0 files is added, with false the text ends after the counts.
    EXPECT_EQ(Texts::removalReport(removed, true),
        QStringLiteral("Removed from 2 notes (1 tag occurrence, 3 task metadata occurrences). 0 files could not be "
                       "modified."));
    EXPECT_EQ(Texts::removalReport(removed, false),
        QStringLiteral("Removed from 2 notes (1 tag occurrence, 3 task metadata occurrences)."));
    // Once a file has failed the sentence turns singular for one file and names it without its
    // folder.
    removed.skippedFiles = { "/c/A.md" };
    EXPECT_TRUE(Texts::removalReport(removed, true).endsWith(" 1 file could not be modified: A.md"));

    EXPECT_EQ(Texts::archiveMessage(Texts::archiveVerb(false), "w", 2), QStringLiteral("Archive \"w\" and 2 sub-projects?"));
    EXPECT_EQ(Texts::archiveVerb(true), QStringLiteral("Unarchive"));
}

// Events have to be processed here, because the sheets, reloads and rewrites under test finish
// through the event loop. The condition is asked again after the loop, so a success in the last
// round still counts. It therefore runs at least twice on success, and a condition that also acts,
// such as one calling revealProject, must bear being repeated.
template <typename Done> bool waitUntil(Done done, int ms = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Each test gets its own copy of the fixture collection and a manager that has finished loading
// it. The tests then drive the manager's commands and answer its message boxes through nextBox and
// click.
class ProjectCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The files must be in place before the collection becomes active and the manager reads
        // it. The project store is shared by the whole process, so what it cached for an earlier
        // test's folder is dropped as well.
        QHCollectionTest::copyTree(QHTest::fixturePath(QStringLiteral("Projects/collection")), collection.folder.path());
        QHCollectionStore::shared().setActive(collection.record.id);
        QHProjectStore::shared().invalidateCache();
        // One note the index knows names Workshop, so that its delete is a strip.
        auto context = QHModelContainer::shared().newContext();
        // The row has to name the file that was copied, since the strip later edits Workshop.md
        // itself and the test reads it back.
        auto note = QHNote::create(QStringLiteral("Workshop"));
        note->setId(QUuid::createUuid());
        note->setFileURL(collection.path(QStringLiteral("Workshop.md")));
        context->insert(note);
        auto tag = QHTag::create(QStringLiteral("projects/Workshop"));
        context->insert(tag);
        note->addTag(tag);
        context->save();

        // Created only after the index has been saved, so that its first reload already sees the
        // Workshop note.
        manager = new QHProjectManagerViewController;
        manager->resize(1100, 700);
        manager->show();
        manager->reload();
        // A fatal failure here skips the test body, so no test starts on a half-loaded list.
        // TearDown still runs.
        ASSERT_TRUE(waitUntil([&] { return !manager->isReloading(); }));
    }
    void TearDown() override
    {
        // A test that stops at a failed assertion can leave its box open. deleteLater only queues
        // the deletion; a box owned by the manager goes with it just below, and Qt then drops the
        // queued event.
        for (QWidget *box : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox *>(box))
                box->deleteLater();
        delete manager;
        QHProjectStore::shared().invalidateCache();
    }

    // Waits for a visible box with exactly this text. The visibility matters because a box already
    // answered may still be a child of the manager. Gives nullptr after 20 seconds, which callers
    // check before they use the box.
    QMessageBox *nextBox(const QString &message)
    {
        QMessageBox *found = nullptr;
        waitUntil([&] {
            for (QMessageBox *box : manager->findChildren<QMessageBox *>())
                if (box->isVisible() && box->text() == message)
                    found = box;
            return found != nullptr;
        }, 20000);
        return found;
    }
    // The label is compared with the button's whole text, so a mnemonic ampersand would keep it
    // from matching.
    static void click(QMessageBox *box, const QString &label)
    {
        for (QAbstractButton *button : box->buttons())
            if (button->text() == label) {
                // Returns at once, as the click can close the box and its buttons should not be
                // walked any further.
                button->click();
                return;
            }
        // This failure is not fatal: the test goes on, and its next wait shows what did not
        // happen.
        ADD_FAILURE() << "no button " << label.toStdString();
    }
    QToolButton *button(const QString &name)
    {
        for (QToolButton *found : manager->findChildren<QToolButton *>())
            if (found->text() == name)
                return found;
        return nullptr;
    }

    // The manager is deleted in TearDown, before the members are destroyed, so the collection's
    // folder outlives it.
    QHTestCollection collection;
    QHProjectManagerViewController *manager = nullptr;
};

TEST_F(ProjectCommands, RenameAsksForTheNameThenRewritesTheNotesAndTheList)
{
    // The project work has the sub-project work/a, which the rename has to take along.
    manager->revealProject(QStringLiteral("work"));
    ASSERT_TRUE(manager->selectedNode());
    EXPECT_TRUE(button("Rename")->isEnabled());
    manager->renameSelected();
    QMessageBox *ask = nextBox(QStringLiteral("Rename Project"));
    ASSERT_TRUE(ask);
    EXPECT_TRUE(ask->informativeText().contains("Also renames 1 sub-project (work/a)")) << ask->informativeText().toStdString();
    auto *field = ask->findChild<QLineEdit *>(QStringLiteral("qh-rename-field"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), QStringLiteral("work"));
    // The old name is preselected as a whole, so typing replaces it.
    EXPECT_EQ(field->selectedText(), QStringLiteral("work"));
    // The spaces around the name must not reach the notes; the report further down is titled with
    // the bare "job".
    field->setText(QStringLiteral(" job "));
    click(ask, QStringLiteral("Rename"));
    // No event has been processed since the click, so the pass is marked as running within the
    // click itself. The disabled button keeps a second rename from starting over files still being
    // rewritten.
    EXPECT_TRUE(QHProjectRewriter::isBusy());
    EXPECT_FALSE(button("Rename")->isEnabled()) << "one pass at a time";

    QMessageBox *report = nextBox(QStringLiteral("Renamed work → job"));
    ASSERT_TRUE(report);
    // The figures come from the fixture collection and change with its files. Only the start is
    // compared, so further sentences may follow.
    EXPECT_TRUE(report->informativeText().startsWith("4 notes updated (4 body tags, 5 task project meta replaced). 1 "
                                                     "template updated."))
        << report->informativeText().toStdString();
    click(report, QStringLiteral("OK"));
    // Capitals sort before small letters, hence Workshop first. The sub-project has moved along
    // from work/a to job/a.
    EXPECT_EQ(QHProjectStore::shared().loadAll().keys(), QStringList({ "Workshop", "job", "job/a" }));
    // A daily note in a dot folder is rewritten like the others, here inside a task of the
    // sub-project.
    EXPECT_TRUE(collection.bytes(QStringLiteral(".daily/2025-01-02.md")).contains("project:job/a"));
    // The new row may appear only after a reload, so it is revealed again in every round until
    // Rename is enabled. The wait also covers the property write queue, so the test does not end
    // while notes are still being written.
    ASSERT_TRUE(waitUntil([&] {
        manager->revealProject(QStringLiteral("job"));
        return !QHPropertyWriteQueue::shared().isBusy() && button("Rename")->isEnabled();
    }));
}

TEST_F(ProjectCommands, ANameTakenOrOneThatEndsATagIsRefusedBeforeAnyFile)
{
    const QByteArray before = collection.bytes(QStringLiteral("Work Plan.md"));
    // Calls the rename directly with a typed name, without the sheet that asks for one. WORKSHOP
    // collides with Workshop although the case differs.
    manager->performRename(QStringLiteral("work"), QStringLiteral("WORKSHOP"), true);
    QMessageBox *exists = nextBox(QStringLiteral("Project Exists"));
    ASSERT_TRUE(exists);
    EXPECT_EQ(exists->informativeText(),
        QStringLiteral("A project named \"WORKSHOP\" already exists. Pick a different name."));
    click(exists, QStringLiteral("OK"));
    // The exclamation mark would end the tag in a note's text, leaving only part of the name in
    // it.
    manager->performRename(QStringLiteral("work"), QStringLiteral("Work-Stuff!"), true);
    QMessageBox *invalid = nextBox(QHProjectTextRewrite::invalidNameMessage);
    ASSERT_TRUE(invalid);
    click(invalid, QStringLiteral("OK"));
    // Neither refusal may have started a pass, so the note's bytes and the registry are still
    // those from before.
    EXPECT_FALSE(QHProjectRewriter::isBusy());
    EXPECT_EQ(collection.bytes(QStringLiteral("Work Plan.md")), before);
    EXPECT_EQ(QHProjectStore::shared().loadAll().keys(), QStringList({ "Workshop", "work", "work/a" }));
}

TEST_F(ProjectCommands, DeleteChoosesSubtreeStripOrTheEntryAlone)
{
    // First of three paths: a project with sub-projects asks about the whole subtree. Cancel
    // leaves it alone, and the test goes on with other projects.
    manager->revealProject(QStringLiteral("work"));
    manager->deleteSelected();
    QMessageBox *subtree = nextBox(QStringLiteral("Delete \"work\" and 1 sub-project?"));
    ASSERT_TRUE(subtree);
    click(subtree, QStringLiteral("Cancel"));

    // Second path: Workshop has no sub-project, but a note uses it, so the question is about
    // stripping the notes.
    manager->revealProject(QStringLiteral("Workshop"));
    manager->deleteSelected();
    QMessageBox *strip = nextBox(QStringLiteral("Strip \"Workshop\" from every note?"));
    ASSERT_TRUE(strip);
    EXPECT_TRUE(strip->informativeText().contains(" to this project, daily notes included. Stripping removes the "
                                                  "#projects/Workshop tag"))
        << strip->informativeText().toStdString();
    click(strip, QStringLiteral("Strip"));
    QMessageBox *report = nextBox(QStringLiteral("Stripped \"Workshop\""));
    ASSERT_TRUE(report);
    // The closing sentence about 0 files shows that every file could be written. The number of
    // notes is left open here.
    EXPECT_TRUE(report->informativeText().endsWith(" 0 files could not be modified.")) << report->informativeText().toStdString();
    click(report, QStringLiteral("OK"));
    EXPECT_FALSE(collection.bytes(QStringLiteral("Workshop.md")).contains("#projects/Workshop"));
    EXPECT_FALSE(QHProjectStore::shared().loadAll().contains(QStringLiteral("Workshop")));

    // Third path: Spare exists in the registry alone, with no note and no sub-project, so only its
    // entry is to be deleted.
    QHProjectStore::shared().add(QStringLiteral("Spare"), QHProjectEntry::Origin::manual);
    // The list learns of the new entry through the event loop, so the row is sought again until it
    // can be selected.
    ASSERT_TRUE(waitUntil([&] {
        manager->revealProject(QStringLiteral("Spare"));
        return manager->selectedNode() != nullptr;
    }));
    manager->deleteSelected();
    QMessageBox *entry = nextBox(QStringLiteral("Delete \"Spare\"?"));
    ASSERT_TRUE(entry);
    click(entry, QStringLiteral("Delete"));
    // Read straight after the click, so the entry has to be gone by the time the click returns.
    EXPECT_FALSE(QHProjectStore::shared().loadAll().contains(QStringLiteral("Spare")));
}

TEST_F(ProjectCommands, ArchiveFlipsTheSubtreeWithoutTouchingANote)
{
    // Archiving changes only the registry; these bytes are compared again after the sheet has been
    // answered.
    const QByteArray before = collection.bytes(QStringLiteral("Work Plan.md"));
    manager->revealProject(QStringLiteral("work"));
    manager->toggleArchive();
    QMessageBox *ask = nextBox(QStringLiteral("Archive \"work\" and 1 sub-project?"));
    ASSERT_TRUE(ask);
    click(ask, QStringLiteral("Archive"));
    // Loaded without waiting, because the flags are set within the click. The sub-project must
    // carry its own flag, not just its parent.
    const QHProjectMap registry = QHProjectStore::shared().loadAll();
    EXPECT_TRUE(registry.value(QStringLiteral("work")).isArchived);
    EXPECT_TRUE(registry.value(QStringLiteral("work/a")).isArchived);
    EXPECT_EQ(collection.bytes(QStringLiteral("Work Plan.md")), before);

    manager->revealProject(QStringLiteral("Workshop"));
    // Workshop stands alone, so the command acts without a question and the registry shows it on
    // the next line.
    manager->toggleArchive();
    EXPECT_TRUE(QHProjectStore::shared().loadAll().value(QStringLiteral("Workshop")).isArchived) << "no sheet for one";
}

} // namespace
