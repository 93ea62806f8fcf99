// The Projects tab over a collection folder: the preview and the checks of the two words, the
// confirmation's counts, and the rewrite of every note and template through the journaled pass,
// with an open note saved first, a note whose save never ends, a read-only note and a Cancel.

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/Projects/QHProjectStore.h"
#include "QHCore/Projects/QHProjectTermsFile.h"
#include "QHCore/Rewrites/QHPropertyWriteQueue.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Launch/QHProjectWordsRewriting.h"
#include "Quillhive/PropertyRewrites/QHPropertyRewriteProgressSheet.h"
#include "Quillhive/SettingsWindow/ProjectSettingsView.h"
#include "tests/Documents/QHDocumentTestSupport.h"
#include "tests/SettingsWindow/QHSettingsPaneFixture.h"
#include "tests/support/QHCollectionTestFiles.h"
#include "tests/support/QHHeldFile.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace Texts = QHProjectWordsTexts;

// Every file below the folder, hidden ones included, by its relative path.
QMap<QString, QByteArray> snapshot(const QString &root)
{
    QMap<QString, QByteArray> files;
    // The Hidden flag is needed because daily notes, templates and the configuration live in
    // folders whose names begin with a dot.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // Relative paths as keys in a sorted map let two snapshots be compared with ==, which
        // catches added, removed and changed files alike.
        files.insert(QDir(root).relativeFilePath(file), QHCollectionTest::readBytes(file));
    }
    return files;
}

// Gives each test a fresh copy of the fixture notes in its own active collection, with the index
// container, the project words and the pane's rewriter pointed at it. Tests type words into the
// pane, confirm the dialog and compare files on disk. The shared objects outlive the test, so the
// constructor sets them and drops the project cache, and the destructor waits for running work
// before the collection goes away.
class Projects : public SettingsPane {
protected:
    Projects()
    {
        QHCollectionTest::copyTree(QHTest::fixturePath(QStringLiteral("SettingsWindow/projects")), root());
        QHCollectionStore::shared().setActive(collection.record.id);
        QHModelContainer::shared().switchToCollection(collection.record.id);
        QHProjectTerms::shared().setSource(std::make_shared<QHProjectTermsFile>());
        QHProjectStore::shared().invalidateCache();
        ProjectSettingsView::rewriter() = qhProjectWordsRewriter();
    }
    // The order matters. The write queue must be idle and each document's save finished before the
    // document leaves the controller, and all of that must happen while the members still exist.
    // The words' source is then cleared, so it does not stay behind for the next test.
    ~Projects() override
    {
        QHEventWait::until([] { return !QHPropertyWriteQueue::shared().isBusy(); }, 20000);
        for (const auto &document : documents) {
            QHEventWait::until([&] { return !document->isSavingInProgress(); }, 5000);
            controller.removeDocument(document.get());
        }
        QHProjectTerms::shared().setSource(nullptr);
    }
    QString root() const { return collection.folder.path(); }

    ProjectSettingsView *open()
    {
        ProjectSettingsView *pane = make<ProjectSettingsView>();
        pane->resize(680, 620);
        pane->show();
        return pane;
    }
    // The fixture owns the document; the returned pointer stays valid when the vector grows,
    // because the vector holds only unique pointers.
    QHDocument *openNote(const QString &relative)
    {
        documents.push_back(QHDocumentTest::open(collection.path(relative)));
        QHDocument *document = documents.back().get();
        // A minute's delay keeps autosave out of the test, so an edit reaches the disk only when
        // something else asks for a save.
        document->setAutosaveDelay(60000);
        controller.addDocument(document);
        document->startPresenting();
        return document;
    }
    // The fields are set one after the other, so for a moment the pane sees the new singular
    // beside the old plural.
    static void type(ProjectSettingsView *pane, const QString &singular, const QString &plural)
    {
        pane->singularField()->setText(singular);
        pane->pluralField()->setText(plural);
    }
    // The dialog need not be there when the click on Apply returns, so this runs events until it
    // appears. After ten seconds it returns null, which callers must check.
    static QMessageBox *confirmationOf(ProjectSettingsView *pane)
    {
        QHEventWait::until([&] { return pane->confirmation() != nullptr; }, 10000);
        return pane->confirmation();
    }
    static void press(QMessageBox *box, const QString &label)
    {
        for (QAbstractButton *button : box->buttons())
            if (button->text() == label) {
                // The click may close the box, so the loop ends here instead of touching its other
                // buttons.
                button->click();
                return;
            }
        ADD_FAILURE() << "no button " << label.toStdString();
    }
    // Words typed, applied and confirmed; the summary once the pass ended.
    QString rewrite(ProjectSettingsView *pane, const QString &singular, const QString &plural)
    {
        type(pane, singular, plural);
        pane->applyButton()->click();
        QMessageBox *box = confirmationOf(pane);
        // A function with a result cannot use ASSERT, so the missing box is recorded as a failure
        // and then handled by returning an empty summary.
        EXPECT_TRUE(box);
        if (!box)
            return {};
        press(box, QStringLiteral("Rewrite Collection"));
        // The summary is set only when the pass has ended, for a finished pass and a cancelled one
        // alike, so it serves as the end signal.
        EXPECT_TRUE(QHEventWait::until([&] { return pane->resultMessage().has_value(); }, 60000));
        return pane->resultMessage().value_or(QString());
    }
    QByteArray golden(const QString &name) const
    {
        return QHTest::readFile(QHTest::fixturePath(QStringLiteral("SettingsWindow/projects-rewritten/") + name));
    }

    QHTestCollection collection;
    QHDocumentController controller;
    // Members are destroyed in reverse order: the documents first, then the controller, and last
    // the collection whose files they use.
    std::vector<std::unique_ptr<QHDocument>> documents;
};

} // namespace

TEST(ProjectWordsTexts, PreviewConfirmationAndSummary)
{
    // Spaces and tabs at both ends go and letters become lower case.
    EXPECT_EQ(Texts::normalised(QStringLiteral(" \tTopics \t")), QStringLiteral("topics"));
    EXPECT_EQ(Texts::normalised(QStringLiteral("Top\nics ")), QStringLiteral("top\nics")) << "line breaks stay";
    // The plural word makes the tag and the singular word makes the task keyword, so one preview
    // shows both.
    EXPECT_EQ(Texts::preview(QStringLiteral("project"), QStringLiteral("projects")),
        QStringLiteral("#projects/name   project:name"));
    EXPECT_EQ(Texts::preview(QString(), QString()), QStringLiteral("#…/name   …:name"));

    // Counts are kept per project and added up for the message: one note gives "1 project tag",
    // and 2 + 1 tasks give "3 explicitly-tagged tasks".
    QHash<QString, QHProjectReferenceCounts> counts;
    counts[QStringLiteral("a")].notes = 1;
    counts[QStringLiteral("a")].explicitTasks = 2;
    counts[QStringLiteral("b")].explicitTasks = 1;
    const QString rest = QStringLiteral(" across this collection, plus any templates. (Tasks that inherit their project "
                                        "from a note tag have no keyword text and are left as-is.) Rewritten notes get "
                                        "a new modified date. Old words remain understood afterwards.");
    EXPECT_EQ(Texts::confirmationMessage(counts, true, true),
        QStringLiteral("Rewrites 1 project tag and 3 explicitly-tagged tasks") + rest);
    // With nothing counted the message falls back to a general phrase instead of naming zeros.
    EXPECT_EQ(Texts::confirmationMessage({}, false, false), QStringLiteral("Rewrites matching references") + rest);

    QHProjectFileRewrite::Result result;
    result.filesModified = 12;
    result.bodyTagHits = 9;
    result.taskMetaHits = 4;
    result.templatesModified = 2;
    EXPECT_EQ(Texts::summary(result), QStringLiteral("Done. 12 notes rewritten (9 tags, 4 task keywords). 2 templates updated."));
    // Starting from an empty result and setting each count to one tests the singular forms, and
    // that no template sentence appears when none was updated.
    result = {};
    result.filesModified = 1;
    result.bodyTagHits = 1;
    result.taskMetaHits = 1;
    result.stillSaving = { QStringLiteral("/c/Held.md") };
    result.notWritten = { { QStringLiteral("/c/Plan.md"), QHNoteWriteReport::reason(QHSystemError::fromErrno(EROFS)) },
        { QStringLiteral("/c/Full.md"), QStringLiteral("the disk is full.") } };
    // All three files are in the skipped list, yet the summary speaks of one still saving and
    // names the other two with their reasons. Its wording therefore comes from the two more
    // specific lists, not from this one.
    result.skippedFiles = { QStringLiteral("/c/Held.md"), QStringLiteral("/c/Plan.md"), QStringLiteral("/c/Full.md") };
    // Paths are cut to file names, and the reason "the disk is full." loses its own full stop
    // inside the brackets.
    EXPECT_EQ(Texts::summary(result),
        QStringLiteral("Done. 1 note rewritten (1 tag, 1 task keyword). ⚠ 1 file skipped (still saving) — apply again "
                       "to catch them. ⚠ Not written: Plan.md (read-only), Full.md (the disk is full)."));
    result = {};
    result.cancelled = true;
    EXPECT_EQ(Texts::summary(result), QStringLiteral("Cancelled — no note was rewritten."));
}

TEST_F(Projects, ThePreviewFollowsTheFieldsAndTheChecksComeBeforeAnyDialog)
{
    ProjectSettingsView *pane = open();
    EXPECT_EQ(pane->singularField()->text(), QStringLiteral("project"));
    EXPECT_EQ(pane->previewLabel()->text(), QStringLiteral("#projects/name   project:name"));
    EXPECT_FALSE(pane->applyButton()->isEnabled());

    // Apply follows the change alone: an empty singular still leaves the button enabled. The
    // preview already shows the plural trimmed and in lower case.
    type(pane, QString(), QStringLiteral(" Topics "));
    EXPECT_EQ(pane->previewLabel()->text(), QStringLiteral("#topics/name   …:name"));
    EXPECT_TRUE(pane->applyButton()->isEnabled());
    type(pane, QStringLiteral("Project"), QStringLiteral("projects"));
    EXPECT_FALSE(pane->hasChanges()) << "letter case alone is no change";
    EXPECT_FALSE(pane->applyButton()->isEnabled());

    // These differ only in case and become the same word once normalised, so the pair is refused
    // when Apply is clicked.
    type(pane, QStringLiteral("same"), QStringLiteral("Same"));
    pane->applyButton()->click();
    EXPECT_EQ(pane->validationMessage(), QStringLiteral("The singular and plural words must differ."));
    EXPECT_TRUE(showsText(pane, QStringLiteral("The singular and plural words must differ.")));
    // Runs events for 100 ms, so that a dialog opened late would be caught by the next check.
    QHEventWait::until([] { return false; }, 100);
    EXPECT_EQ(pane->confirmation(), nullptr);
    // Refused words must not reach the disk either.
    EXPECT_FALSE(QFileInfo::exists(collection.path(QStringLiteral(".config/terminology.json"))));
}

TEST_F(Projects, TheConfirmationCountsWhatEachWordChangesAndCancelKeepsEverything)
{
    {
        // The index: one note tagged with the project, two tasks naming it, one inheriting it.
        auto context = collection.context();
        auto note = QHNote::create(QStringLiteral("Home"));
        note->setId(QUuid::createUuid());
        note->setFileURL(collection.path(QStringLiteral("Home.md")));
        // The confirmation takes its numbers from the index, so the test fills the index directly
        // and needs no matching files.
        context->insert(note);
        auto tag = QHTag::create(QStringLiteral("projects/home"));
        context->insert(tag);
        note->addTag(tag);
        // Tasks 0 and 1 name the project themselves and task 2 inherits it, so two of the three
        // count as explicitly tagged.
        for (int i = 0; i < 3; ++i) {
            auto task = QHTask::create(QUuid::createUuid(), QStringLiteral("Task %1").arg(i), i);
            task->setProject(QStringLiteral("home"));
            task->setProjectIsInherited(i == 2);
            task->setNote(note);
            context->insert(task);
        }
        // Saved, and the context dropped at the end of the block, before the pane counts.
        context->save();
    }
    const auto before = snapshot(root());
    ProjectSettingsView *pane = open();
    // Only the singular changes, so the message speaks of the two tasks and leaves out the tagged
    // note.
    type(pane, QStringLiteral("topic"), QStringLiteral("projects"));
    pane->applyButton()->click();
    QMessageBox *box = confirmationOf(pane);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->text(), QStringLiteral("Change “project/projects” to “topic/projects”?"));
    EXPECT_TRUE(box->informativeText().startsWith(QStringLiteral("Rewrites 2 explicitly-tagged tasks across this")))
        << box->informativeText().toStdString();
    press(box, QStringLiteral("Cancel"));
    // The dialog closes through the event loop; waiting for it to go keeps the next Apply from
    // meeting the old one.
    QHEventWait::until([&] { return pane->confirmation() == nullptr; }, 5000);
    EXPECT_EQ(pane->singularField()->text(), QStringLiteral("topic")) << "the fields keep the edited words";
    EXPECT_TRUE(pane->applyButton()->isEnabled());

    type(pane, QStringLiteral("project"), QStringLiteral("<b>areas</b>"));
    pane->applyButton()->click();
    // The check runs within the click itself, so no wait is needed before looking for a message or
    // a dialog.
    EXPECT_EQ(pane->confirmation(), nullptr);
    EXPECT_EQ(pane->validationMessage(), QStringLiteral("“<b>areas</b>” contains characters not allowed in tags."));

    // Now only the plural changes, so the count is the one tagged note and the tasks drop out.
    type(pane, QStringLiteral("project"), QStringLiteral("areas"));
    pane->applyButton()->click();
    box = confirmationOf(pane);
    ASSERT_TRUE(box);
    // Plain text makes the dialog show typed words as they are, even if they look like markup.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_TRUE(box->informativeText().startsWith(QStringLiteral("Rewrites 1 project tag across this")));
    press(box, QStringLiteral("Cancel"));
    QHEventWait::until([&] { return pane->confirmation() == nullptr; }, 5000);
    // Neither the two cancelled dialogs nor the refused word may leave a trace in the folder, a
    // stored words file included.
    EXPECT_EQ(snapshot(root()), before);
    EXPECT_EQ(QHProjectTerms::current().singular, QStringLiteral("project"));
}

TEST_F(Projects, NewWordsRewriteEveryNoteOutsideFencesTheTemplateAndTheOpenNote)
{
    QHDocument *typing = openNote(QStringLiteral("Open.md"));
    // The edit exists only in memory. It can appear in the rewritten file only if the pass saves
    // the open note first.
    QHDocumentTest::edit(*typing, typing->documentText + QStringLiteral("\nTyped #projects/home\n"));
    const QByteArray plain = collection.bytes(QStringLiteral("Plain.md"));
    ProjectSettingsView *pane = open();

    // The capital in "Topic" is deliberate: the stored word and the rewritten text must both use
    // the lower-case form.
    EXPECT_EQ(rewrite(pane, QStringLiteral("Topic"), QStringLiteral("topics")),
        QStringLiteral("Done. 3 notes rewritten (4 tags, 2 task keywords). 1 template updated."));
    // Comparing whole files checks the places that must stay as they were as well as the
    // references that change.
    for (const QString &name : { QStringLiteral("Home.md"), QStringLiteral(".daily/2025-03-04.md"), QStringLiteral("Open.md") })
        EXPECT_EQ(collection.bytes(name), golden(name)) << name.toStdString();
    EXPECT_EQ(collection.bytes(QStringLiteral("Plain.md")), plain);
    const QByteArray chores = collection.bytes(QStringLiteral(".templates/5E770000-0000-4000-8000-00000000000A.json"));
    // The template is JSON, so its line breaks are the two characters backslash and n, which the
    // literal writes with a doubled backslash.
    EXPECT_TRUE(chores.contains("#topics/home\\n\\n- [ ] Tidy up topic:home")) << chores.toStdString();
    EXPECT_EQ(QHProjectTerms::current().singular, QStringLiteral("topic"));
    EXPECT_EQ(QHProjectTerms::current().plural, QStringLiteral("topics"));
    EXPECT_TRUE(collection.bytes(QStringLiteral(".config/terminology.json")).contains("\"topics\""));

    EXPECT_EQ(pane->singularField()->text(), QStringLiteral("topic"));
    // The fields now equal the stored words and no file was left behind, so there is nothing to
    // apply.
    EXPECT_FALSE(pane->applyButton()->isEnabled());
    EXPECT_FALSE(pane->isRewriting());
    EXPECT_TRUE(showsText(pane, *pane->resultMessage()));
    // The open note was saved before the pass and follows its file.
    EXPECT_TRUE(QHEventWait::until([&] { return typing->documentText.contains(QStringLiteral("Typed #topics/home")); }, 10000))
        << typing->documentText.toStdString();
    // The document took in the rewritten text from its file, so it must not count as a change of
    // its own waiting to be saved.
    EXPECT_FALSE(typing->isDocumentEdited());

    // The next showing clears the summary.
    pane->hide();
    pane->show();
    EXPECT_EQ(pane->resultMessage(), std::nullopt);
}

TEST_F(Projects, ANoteStillSavingAndAReadOnlyNoteAreNamedAndLeftAsTheyWere)
{
    // One reference in each note: a tag in Held.md and a task keyword in Plan.md. Either file
    // would be rewritten if nothing stood in the way.
    collection.write(QStringLiteral("Held.md"), QHTestCollection::note(QUuid::createUuid(), "Held #projects/home\n"));
    collection.write(QStringLiteral("Plan.md"), QHTestCollection::note(QUuid::createUuid(), "- [ ] Plan project:home\n"));
    const QString plan = collection.path(QStringLiteral("Plan.md"));
    const bool root = ::geteuid() == 0;
    // Root writes through file modes: an immutable file stands in for a read-only one.
    if (root && QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("+i"), plan }) != 0)
        GTEST_SKIP() << "no read-only file can be made for root here";
    // For an ordinary user, taking away the write permission is enough.
    if (!root)
        ::chmod(QFile::encodeName(plan).constData(), 0444);
    // Clears the immutable flag when the test ends, also when an ASSERT leaves early. As a local
    // it is destroyed before the fixture's collection, whose folder could not be removed with an
    // immutable file in it.
    struct Unlock {
        QString path;
        bool root;
        ~Unlock()
        {
            if (root)
                QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("-i"), path });
        }
    } unlock { plan, root };
    const QByteArray heldBefore = collection.bytes(QStringLiteral("Held.md"));
    const QByteArray planBefore = collection.bytes(QStringLiteral("Plan.md"));
    QHDocument *held = openNote(QStringLiteral("Held.md"));
    const QString elsewhere = collection.path(QStringLiteral("copy.md"));
    // Holding the target of the save keeps the document in its saving state. The target is a copy,
    // so Held.md itself is not touched by that save and can be compared byte for byte later.
    HeldFile hold(elsewhere);
    held->saveDocumentTo(elsewhere);
    // Without a save in progress the rest would test an ordinary rewrite.
    ASSERT_TRUE(held->isSavingInProgress());

    ProjectSettingsView *pane = open();
    const QString summary = rewrite(pane, QStringLiteral("topic"), QStringLiteral("topics"));
    EXPECT_TRUE(summary.startsWith(QStringLiteral("Done. 2 notes rewritten"))) << summary.toStdString();
    // Both problems are reported in one summary, the unfinished save first and the unwritten file
    // last, and neither stops the other notes from being rewritten.
    EXPECT_TRUE(summary.contains(QStringLiteral(" ⚠ 1 file skipped (still saving) — apply again to catch them.")))
        << summary.toStdString();
    EXPECT_TRUE(summary.endsWith(QStringLiteral(" ⚠ Not written: Plan.md (read-only)."))) << summary.toStdString();
    EXPECT_EQ(collection.bytes(QStringLiteral("Held.md")), heldBefore);
    EXPECT_EQ(collection.bytes(QStringLiteral("Plan.md")), planBefore);
    // The words are stored by now and equal the fields, so only the files left behind can keep the
    // button enabled.
    EXPECT_TRUE(pane->applyButton()->isEnabled()) << "applying again can catch what was left";
    // Lets the save finish, so the fixture's destructor does not wait out its five seconds for
    // this document.
    hold.release();
}

TEST_F(Projects, CancelHalfWayPutsEveryNoteBackAndKeepsTheNewWords)
{
    // This many notes keep the pass running long enough for its progress sheet to show and be
    // cancelled.
    for (int i = 0; i < 1500; ++i)
        collection.write(QStringLiteral("Many/Note %1.md").arg(i),
            QHTestCollection::note(QUuid::createUuid(), QByteArray("Part of #projects/home\n- [ ] Step project:home\n")));
    const auto before = snapshot(root());
    ProjectSettingsView *pane = open();
    type(pane, QStringLiteral("topic"), QStringLiteral("topics"));
    pane->applyButton()->click();
    QMessageBox *box = confirmationOf(pane);
    ASSERT_TRUE(box);
    press(box, QStringLiteral("Rewrite Collection"));
    // Waits for the sheet or the result, whichever comes first, so a pass that ends too quickly
    // fails at the next check at once and not after 30 seconds.
    QHEventWait::until(
        [&] { return QHPropertyRewriteProgressSheet::shownOn(pane) != nullptr || pane->resultMessage().has_value(); },
        30000);
    QHPropertyRewriteProgressSheet *sheet = QHPropertyRewriteProgressSheet::shownOn(pane);
    ASSERT_NE(sheet, nullptr) << "the pass ended before its sheet showed";
    sheet->cancelButton()->click();
    // Cancelling is not instant: notes already rewritten must be put back before the result is
    // set.
    ASSERT_TRUE(QHEventWait::until([&] { return pane->resultMessage().has_value(); }, 60000));
    EXPECT_EQ(*pane->resultMessage(), QStringLiteral("Cancelled — no note was rewritten."));
    auto after = snapshot(root());
    // The new words are stored before the notes are rewritten and stay after a cancel, so this
    // file is the one expected difference.
    after.remove(QStringLiteral(".config/terminology.json"));
    // Since the snapshot covers hidden files too, this also proves that the pass leaves no working
    // file behind in the folder.
    EXPECT_EQ(after, before);
    EXPECT_EQ(QHProjectTerms::current().plural, QStringLiteral("topics")) << "the stored words stay";
    EXPECT_TRUE(pane->applyButton()->isEnabled()) << "applying again rewrites the notes";
}
