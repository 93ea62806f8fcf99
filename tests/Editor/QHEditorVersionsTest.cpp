// The editor's version commands over real notes of a temporary collection: the alert after a
// salvaged front matter, snapshots in the version store with their names, the comparison with
// another note, and the version history command that waits for its window.

#include "Quillhive/Editor/QHEditorViewController.h"

#include "QHCore/Index/QHModelContainer.h"
#include "QHPlatform/QHFileVersions.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/Versions/QHDiffViewerWindowController.h"
#include "Quillhive/Versions/QHSnapshotNames.h"
#include "Quillhive/Versions/QHVersionHistory.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "tests/Editor/QHEditorTestNotes.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/NoteFiles/QHNoteServiceTestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QMessageBox>

#include <gtest/gtest.h>

namespace {

using Level = QHDocument::FrontMatterRecoveryLevel;

// Drives the editor's version commands and watches them through hooks shared by the whole process:
// the alert presenter, the name prompt, the beep and the history opener are swapped for ones that
// record or answer at once. A test opens a note, attaches it, runs a command and then reads
// message boxes, the version store, the open diff viewers or the document. The order of open and
// attach matters, because the recovery alert is decided on attach from a level set before it. The
// tests with a table build a new fixture for each case, so that hooks, windows and names start
// afresh.
struct VersionsEditor {
    VersionsEditor()
    {
        QHCollectionStore::shared().setActive(collection.record.id);
        QHModelContainer::shared().switchToCollection(collection.record.id);
        QHDocument::registerVersionStore();
        // Records the title and answers at once, so an alert cannot hold up the run. The recovery
        // alert does not come this way: it is a message box under the editor's window, which
        // alert() finds.
        QHAlert::setPresenter([this](const QHAlert &alert) {
            alerts.append(alert.messageText);
            return 0;
        });
        // Copies of the current hooks, taken before either is replaced, for the destructor to put
        // back.
        savedPrompt = QHEditorViewController::snapshotNamePrompt();
        savedBeep = QHEditorViewController::versionCommandBeep();
        QHEditorViewController::versionCommandBeep() = [this] { ++beeps; };
        // Snapshot names are kept in the user defaults, which outlive a fixture, so names from an
        // earlier case would otherwise still be there.
        QHUserDefaults::standard().removeObject(QHSnapshotNames::defaultsKey);
        editor.resize(640, 480);
        editor.show();
    }
    ~VersionsEditor()
    {
        // Boxes and viewers go first, while the editor and the documents they were opened for
        // still exist. Deleting in the loop is fine because findChildren returned a list of its
        // own.
        for (QMessageBox *box : editor.window()->findChildren<QMessageBox *>())
            delete box;
        for (QHDiffViewerWindowController *viewer : QHDiffViewerWindowController::openViewers())
            delete viewer;
        editor.detach();
        for (auto &document : documents)
            if (auto model = std::dynamic_pointer_cast<macOSDocumentModel>(document->editorModel))
                model->detachFromDocument();
        // These hooks capture the fixture or locals of a test, so they must be emptied before
        // those are gone.
        QHVersionHistory::setOpener({});
        QHEditorViewController::snapshotNamePrompt() = savedPrompt;
        QHEditorViewController::versionCommandBeep() = savedBeep;
        QHFileVersions::setLocator({});
        QHAlert::setPresenter({});
    }

    // Opens without attaching, which leaves a test room to set the recovery level or add a version
    // first.
    QHDocument *open(const QString &name, const QString &body)
    {
        return openTestNote(collection, documents, name, body);
    }
    void attach(QHDocument *document)
    {
        editor.attachDocument(document, NotePresentation::top());
        QHEventWait::wait(30);
    }
    // Gives the last box under the editor's window, or null when there is none. A closed box still
    // counts until it is deleted.
    QMessageBox *alert() const
    {
        const QList<QMessageBox *> boxes = editor.window()->findChildren<QMessageBox *>();
        return boxes.isEmpty() ? nullptr : boxes.last();
    }
    static QStringList buttonTitles(const QMessageBox *box)
    {
        QStringList titles;
        for (const QAbstractButton *button : box->buttons())
            titles.append(button->text());
        return titles;
    }
    // Puts in a prompt that gives the answer without a dialog. No value means the user cancelled;
    // an empty or blank text means confirmed without a name.
    void snapshot(const std::optional<QString> &answer)
    {
        QHEditorViewController::snapshotNamePrompt() = [answer](QWidget *) { return answer; };
        editor.saveSnapshot();
    }

    QHTestCollection collection;
    std::vector<std::unique_ptr<QHDocument>> documents;
    QStringList alerts;
    int beeps = 0;
    QHEditorViewController::SnapshotNamePrompt savedPrompt;
    std::function<void()> savedBeep;
    // Declared last, so it is destroyed before the documents and the collection.
    QHEditorViewController editor;
};

} // namespace

TEST(EditorVersions, TheRecoveryAlertTellsWhatWasLostOncePerReading)
{
    const QString corrupted = QStringLiteral(
        "This note's front matter could not be read. Task identities, folded sections, and other metadata have been "
        "reset. The note text is intact but a new internal ID has been assigned.");
    // An older version changes the corrupted message twice: its last paragraph and the extra
    // history button. That button comes first in the list, which the click below depends on.
    const struct {
        Level level;
        bool olderVersion;
        QString message;
        QString informative;
        QStringList buttons;
    } cases[] = {
        { Level::partial, false, QStringLiteral("Note Content Modified Externally"),
            QStringLiteral("This note's identity was recovered, but the text appears to have been modified outside "
                           "Quillhive. Task identities and fold state have been reset as they may no longer match the "
                           "current content."),
            { QStringLiteral("OK") } },
        { Level::corrupted, false, QStringLiteral("Note Metadata Corrupted"),
            corrupted + QStringLiteral("\n\nNo previous versions are available to restore from."),
            { QStringLiteral("OK") } },
        { Level::corrupted, true, QStringLiteral("Note Metadata Corrupted"),
            corrupted
                + QStringLiteral("\n\nOlder versions of this note are available. You can restore one to recover the "
                                 "original metadata."),
            { QStringLiteral("Open Version History"), QStringLiteral("OK") } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message.toStdString() + (c.olderVersion ? " with versions" : ""));
        VersionsEditor fixture;
        QList<QString> opened;
        // Set after the fixture is built and cleared by its destructor, so the reference to opened
        // lasts no longer than the case.
        QHVersionHistory::setOpener([&](const QHVersionHistoryRequest &request) { opened.append(request.fileURL); });
        QHDocument *document = fixture.open(QStringLiteral("Damaged.md"), QStringLiteral("Body\n"));
        if (c.olderVersion) {
            // The version must exist before the attach, since the alert's text and buttons already
            // depend on it.
            ASSERT_TRUE(QHFileVersions::addSnapshot(*document->fileURL(), QString()));
        }
        // The level is set by hand, so the alert is tested apart from the reading that would
        // normally find the damage.
        document->frontMatterRecoveryLevel = c.level;
        fixture.attach(document);

        QMessageBox *box = fixture.alert();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), c.message);
        EXPECT_EQ(box->informativeText(), c.informative);
        EXPECT_EQ(VersionsEditor::buttonTitles(box), c.buttons);
        // Showing the alert uses up the level, and this is what keeps the second attach below
        // quiet.
        EXPECT_EQ(document->frontMatterRecoveryLevel, Level::none);
        // With an older version the first button opens the history and gives one request; in the
        // other cases it is OK and gives none.
        box->buttons().constFirst()->click();
        // The box has to be deleted, not just closed, or the check after the second attach would
        // find it again.
        QHEventWait::until([&] { return !fixture.alert(); }, 2000);
        EXPECT_EQ(opened.size(), c.olderVersion ? 1 : 0);

        // The same reading attached again says nothing.
        fixture.editor.detach();
        fixture.attach(document);
        EXPECT_EQ(fixture.alert(), nullptr);
    }
}

TEST(EditorVersions, ASilentRepairOrAHiddenEditorShowsNoAlert)
{
    VersionsEditor fixture;
    QHDocument *document = fixture.open(QStringLiteral("Quiet.md"), QStringLiteral("Body\n"));
    // A silent repair lost nothing the user has to know of, so the attach shows no box.
    document->frontMatterRecoveryLevel = Level::silent;
    fixture.attach(document);
    EXPECT_EQ(fixture.alert(), nullptr);

    // Without a shown window nothing happens, and the level waits for the next attach.
    fixture.editor.detach();
    fixture.editor.hide();
    document->frontMatterRecoveryLevel = Level::partial;
    fixture.attach(document);
    EXPECT_EQ(fixture.alert(), nullptr);
    // The level is used up only when the alert can be shown; a hidden editor leaves it at partial.
    EXPECT_EQ(document->frontMatterRecoveryLevel, Level::partial);
}

TEST(EditorVersions, ASnapshotKeepsTheTextAsAVersionUnderItsTrimmedName)
{
    // The three answers part the outcomes: "  Before\t" is trimmed to "Before", a blank name still
    // makes a version but stores no name, and a cancelled prompt makes no version at all.
    const struct {
        std::optional<QString> answer;
        int versions;
        std::optional<QString> name;
    } cases[] = {
        { QStringLiteral("  Before\t"), 1, QStringLiteral("Before") },
        { QStringLiteral("   "), 1, std::nullopt },
        { std::nullopt, 0, std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer.value_or(QStringLiteral("<cancel>")).toStdString());
        VersionsEditor fixture;
        QHDocument *document = fixture.open(QStringLiteral("Plan.md"), QStringLiteral("Saved\n"));
        fixture.attach(document);
        // Text typed at the end and not saved makes the document differ from its file, so the
        // version shows which of the two it was taken from.
        fixture.editor.textView()->setSelectedRange({ fixture.editor.textView()->string().size(), 0 });
        fixture.editor.textView()->insertText(QStringLiteral("unsaved"));
        const QString path = *document->fileURL();
        // Read after the typing and before the snapshot, so the comparison at the end would notice
        // if the snapshot wrote the note.
        const QByteArray onDisk = [&] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();

        fixture.snapshot(c.answer);

        const QList<QHFileVersion> versions = QHFileVersions::otherVersions(path);
        // Fatal on a mismatch, because the code below takes the first version.
        ASSERT_EQ(versions.size(), c.versions);
        const std::optional<QJsonValue> names = QHUserDefaults::standard().object(QHSnapshotNames::defaultsKey);
        if (c.versions) {
            QFile copy(versions.first().path);
            ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
            const QByteArray kept = copy.readAll();
            // The version holds the edited text, not the file's, and it is a complete note that
            // begins with its front matter block.
            EXPECT_TRUE(kept.contains("unsaved"));
            EXPECT_TRUE(kept.startsWith("---\n"));
            const QDateTime modified = *versions.first().modificationDate;
            // A name is not stored in the version itself. It is found by the note's path and the
            // version's modification date.
            EXPECT_EQ(QHSnapshotNames::shared().name(path, modified), c.name);
            if (c.name) {
                // The key joins path and date in whole seconds, so a version modified at second
                // 1700000000 is kept under the path, "::" and 1700000000. Comparing the full list
                // also shows that no other name was stored.
                EXPECT_EQ(names->toObject().keys(),
                    QStringList { path + QStringLiteral("::") + QString::number(modified.toSecsSinceEpoch()) });
            }
        }
        if (!c.name) {
            // Both forms of having no names are accepted: the key was never written, or it holds
            // an empty object.
            EXPECT_TRUE(!names || names->toObject().isEmpty());
        }
        // The note's own file is not saved by a snapshot.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), onDisk);
        EXPECT_TRUE(fixture.alerts.isEmpty());
    }
}

TEST(EditorVersions, TheSnapshotCopyNeverFollowsALinkPlantedInTheSharedTemporaryFolder)
{
    VersionsEditor fixture;
    // The system's temporary folder is shared with other runs, so a fresh UUID keeps the name from
    // meeting a file already there.
    const QString name = QStringLiteral("Plant %1.md").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    QHDocument *document = fixture.open(name, QStringLiteral("Secret text\n"));
    fixture.attach(document);
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("victim.txt"));
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("untouched");
    }
    // The link stands where a copy under the note's own name would go in the temporary folder.
    // Writing through that path would replace the text of victim.txt.
    const QString planted = QDir(QDir::tempPath()).filePath(name);
    ASSERT_TRUE(QFile::link(victim, planted));

    fixture.snapshot(QStringLiteral("Named"));

    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("untouched"));
    // The link is still a link, so the snapshot neither wrote through it nor put its own file in
    // its place.
    EXPECT_TRUE(QFileInfo(planted).isSymLink());
    // The version was made all the same, so the file was not spared merely because the command
    // gave up.
    EXPECT_EQ(QHFileVersions::otherVersions(*document->fileURL()).size(), 1);
    // Only the link's target lies in a folder that removes itself; the link has to be removed
    // here.
    QFile::remove(planted);
}

TEST(EditorVersions, CommandsWithoutANoteFileBeep)
{
    VersionsEditor fixture;
    int prompts = 0;
    // Counts the calls, to show that saveSnapshot refuses before it asks for a name.
    QHEditorViewController::snapshotNamePrompt() = [&](QWidget *) {
        ++prompts;
        return std::optional<QString>(QStringLiteral("x"));
    };
    // No document was attached, so each of the three commands has no note file and beeps once.
    fixture.editor.saveSnapshot();
    fixture.editor.showVersionHistory();
    fixture.editor.compareNotes();
    EXPECT_EQ(fixture.beeps, 3);
    EXPECT_EQ(prompts, 0);
}

TEST(EditorVersions, ComparingShowsTheOtherNotesBodyOrItsWholeTextWhenItsFrontMatterIsDamaged)
{
    // The block is opened by "---" but never closed, so it cannot be split from the body, and the
    // viewer must show the text whole.
    const QString damaged = QStringLiteral("---\ntitle: [unclosed\nNo end of the block\n");
    const QString plain = QStringLiteral("Just text\nand more\n");
    const struct {
        QString file;
        QString theirText;
        bool hasFrontMatter;
    } cases[] = {
        { damaged, damaged, false },
        { plain, plain, false },
        { QString::fromUtf8(QHTestCollection::note(QUuid::createUuid(), QStringLiteral("Theirs\n"))),
            QStringLiteral("Theirs\n"), true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        VersionsEditor fixture;
        QHDocument *document = fixture.open(QStringLiteral("A.md"), QStringLiteral("Mine\n"));
        fixture.attach(document);
        fixture.collection.write(QStringLiteral("B.md"), c.file.toUtf8());

        // Called directly with path and title, which passes over the choice of a note. The last
        // argument is the note that forms the "mine" side.
        fixture.editor.compareWithNote(fixture.collection.path(QStringLiteral("B.md")), QStringLiteral("B"), document);

        const QList<QHDiffViewerWindowController *> viewers = QHDiffViewerWindowController::openViewers();
        ASSERT_EQ(viewers.size(), 1);
        const QHDiffViewerWindowController *viewer = viewers.first();
        EXPECT_EQ(viewer->windowTitle(), QStringLiteral("Changes in A vs B"));
        EXPECT_EQ(viewer->mode.kind, QHDiffViewerMode::Kind::noteComparison);
        // This side comes from the open document, so it is the text as edited and not as last
        // saved.
        EXPECT_EQ(viewer->myText, document->documentText);
        EXPECT_EQ(viewer->theirText, c.theirText);
        EXPECT_EQ(viewer->theirFrontMatter.has_value(), c.hasFrontMatter);
        EXPECT_EQ(viewer->mineInfo.label, QStringLiteral("A"));
        EXPECT_EQ(viewer->theirsInfo.label, QStringLiteral("B"));
        // Without front matter on their side there are no properties to compare: the list stays
        // empty and the summary counts as identical, although A.md has front matter.
        if (!c.hasFrontMatter) {
            EXPECT_TRUE(viewer->propertyChanges.isEmpty());
            EXPECT_TRUE(viewer->propertySummary.identical);
        }
    }
}

TEST(EditorVersions, AnUnreadableNoteToCompareWithBeeps)
{
    VersionsEditor fixture;
    QHDocument *document = fixture.open(QStringLiteral("A.md"), QStringLiteral("Mine\n"));
    fixture.attach(document);
    // These bytes cannot be read as UTF-8: 0xff never occurs in it, and 0xc3 at the end opens a
    // two-byte character that is not finished.
    fixture.collection.write(QStringLiteral("Bad.md"), QByteArray("\xff\xfe not UTF-8 \xc3"));
    fixture.editor.compareWithNote(fixture.collection.path(QStringLiteral("Bad.md")), QStringLiteral("Bad"), document);
    fixture.editor.compareWithNote(
        fixture.collection.path(QStringLiteral("Gone.md")), QStringLiteral("Gone"), document);
    // One beep for the undecodable file and one for Gone.md, which was never written. Neither
    // opened a viewer.
    EXPECT_EQ(fixture.beeps, 2);
    EXPECT_TRUE(QHDiffViewerWindowController::openViewers().isEmpty());
}

TEST(EditorVersions, VersionHistoryIsOfferedOnlyOnceItsWindowIsThere)
{
    VersionsEditor fixture;
    QHDocument *document = fixture.open(QStringLiteral("History.md"), QStringLiteral("Body\n"));
    fixture.attach(document);
    fixture.editor.textView()->setFocus();
    QAction *history = QHCommandRouter::makeItem(
        QStringLiteral("Show Version History"), QStringLiteral("showVersionHistory:"), &fixture.editor);
    QHCommandRouter::setTarget(history, &fixture.editor);
    QAction *snapshot
        = QHCommandRouter::makeItem(QStringLiteral("Save Snapshot"), QStringLiteral("saveSnapshot:"), &fixture.editor);
    QHCommandRouter::setTarget(snapshot, &fixture.editor);
    // No opener is set yet. The snapshot command is valid for the same note and window, so it is
    // the missing history window that turns this one off.
    EXPECT_FALSE(QHCommandRouter::validate(history, fixture.editor.window()));
    EXPECT_TRUE(QHCommandRouter::validate(snapshot, fixture.editor.window()));

    std::optional<QHVersionHistoryRequest> asked;
    QHVersionHistory::setOpener([&](const QHVersionHistoryRequest &request) { asked = request; });
    // The same action becomes valid as soon as an opener is set, so validation asks for it each
    // time and the menu item need not be made again.
    ASSERT_TRUE(QHCommandRouter::validate(history, fixture.editor.window()));
    ASSERT_TRUE(QHCommandRouter::sendAction(history, fixture.editor.window()));
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->fileURL, *document->fileURL());
    EXPECT_EQ(asked->noteTitle, QStringLiteral("History"));
    // The note belongs to the collection and not to an outside folder, so the request names no
    // external owner.
    EXPECT_FALSE(asked->externalOwner);

    // A restored text becomes the note's edited text at once, and the handler says it took it.
    EXPECT_TRUE(asked->onRestore(QStringLiteral("Restored\n"), QHFileFrontMatter {}));
    EXPECT_EQ(document->documentText, QStringLiteral("Restored\n"));
    // The restored text is an unsaved edit, so the document still has to be saved for it to reach
    // the file.
    EXPECT_TRUE(document->isDocumentEdited());
}
