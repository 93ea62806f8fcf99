// Attachments and drawings inserted into real notes: which editor takes a file chosen in the
// attachment browser, what reference it writes, and where a saved drawing and the text read from
// its handwriting land; notes that may not change get nothing.

#include "Quillhive/Editor/QHEditorViewController.h"

#include "QHCore/Index/QHModelContainer.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Documents/QHAttachmentManager.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/EditorTextView/QHBikedPackageAssets.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/Editor/QHEditorStatusBar.h"
#include "Quillhive/TableEditor/QHTableEditorSheet.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "tests/Editor/QHEditorTestNotes.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/NoteFiles/QHNoteServiceTestSupport.h"
#include "tests/support/QHTestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// A shown editor with a note of its own. The static count gives each instance the next file name,
// so two editors in the same collection show different notes.
struct NoteEditor {
    explicit NoteEditor(const QHTestCollection &collection)
    {
        editor.resize(640, 480);
        editor.show();
        document = openTestNote(
            collection, documents, QStringLiteral("Note %1.md").arg(++count), QStringLiteral("First\n\nLast\n"));
        editor.attachDocument(document, NotePresentation::top());
        QHEventWait::wait(20);
    }
    // The editor lets go of its note first, then each document's model is detached, while
    // everything is still alive. Members are destroyed in reverse order, so the editor goes before
    // the documents it showed; document only points at one of them and owns nothing.
    ~NoteEditor()
    {
        editor.detach();
        for (auto &open : documents)
            if (auto model = std::dynamic_pointer_cast<macOSDocumentModel>(open->editorModel))
                model->detachFromDocument();
    }
    QString text() { return editor.textView()->string(); }
    // Makes this the window that commands and attachments go to. The wait is limited and its
    // result isn't checked, so a window that never became active shows up as a failure in the
    // test's own checks.
    void activate()
    {
        editor.activateWindow();
        QApplication::setActiveWindow(&editor);
        QHEventWait::until([this] { return QApplication::activeWindow() == &editor; }, 500);
    }

    static inline int count = 0;
    std::vector<std::unique_ptr<QHDocument>> documents;
    QHEditorViewController editor;
    QHDocument *document = nullptr;
};

// Makes a temporary collection the active one for both the store and the index, and records
// alerts. It has to be declared before any NoteEditor, which opens its note in this collection;
// being declared first, it is also destroyed last.
struct Fixture {
    Fixture()
    {
        QHCollectionStore::shared().setActive(collection.record.id);
        QHModelContainer::shared().switchToCollection(collection.record.id);
        // Answering at once keeps an alert from waiting for a user, and the recorded titles let a
        // test tell a reported failure from a silent one.
        QHAlert::setPresenter([this](const QHAlert &alert) {
            alerts.append(alert.messageText);
            return 0;
        });
    }
    ~Fixture()
    {
        // Both hooks are static and would outlive the fixture: the presenter holds this, and a
        // drawing editor holds the locals of its test, so neither may stay set for the next test.
        QHAlert::setPresenter({});
        QHEditorViewController::setDrawingEditor({});
    }
    // Sends a file choice as a notification that names the file but no editor, so the live editors
    // themselves have to settle which one of them takes it.
    static void post(const QString &filename)
    {
        QHNotificationCenter::defaultCenter().post(QHEditorViewController::insertAttachmentNotification, nullptr,
            { { QStringLiteral("filename"), filename } });
        QHEventWait::wait(20);
    }

    QHTestCollection collection;
    QStringList alerts;
};

// Stores nothing and only makes up names: photo.png becomes asset-photo.png, and its reference
// points into assets/. That makes a package's reference easy to tell from the plain one with empty
// brackets that other notes get.
class StubPackageAssets : public QHBikedPackageAssets {
public:
    QString addAsset(const QString &file, const QString &, qint64) override
    {
        // Set by a test to play a full disk, so that the path on which adding a file throws can be
        // followed up to the alert.
        if (fail)
            throw QHSystemError(QStringLiteral("POSIX"), 28, QStringLiteral("No space left on device"));
        return QStringLiteral("asset-") + QFileInfo(file).fileName();
    }
    QString addAsset(const QByteArray &, const QString &name, const QString &, qint64) override { return name; }
    QString markdownReference(const QString &asset, const QString &originalName) const override
    {
        return QStringLiteral("![%1](assets/%2)").arg(originalName, asset);
    }
    bool fail = false;
};

} // namespace

TEST(EditorAttachments, OnlyTheFrontEditorTakesTheAttachmentAsWritten)
{
    Fixture f;
    NoteEditor back(f.collection);
    NoteEditor front(f.collection);
    front.activate();
    // The name goes into the reference as given: its spaces stay spaces and aren't
    // percent-encoded.
    f.post(QStringLiteral("my picture 1.png"));
    EXPECT_TRUE(front.text().contains(QStringLiteral("![](my picture 1.png)"))) << front.text().toStdString();
    EXPECT_FALSE(back.text().contains(QStringLiteral("![](")));
    // With the browser itself in front, the document window used last takes it.
    QWidget browser;
    browser.show();
    browser.activateWindow();
    QApplication::setActiveWindow(&browser);
    QHEventWait::until([&] { return QApplication::activeWindow() == &browser; }, 500);
    f.post(QStringLiteral("second.pdf"));
    EXPECT_TRUE(front.text().contains(QStringLiteral("![](second.pdf)"))) << front.text().toStdString();
    EXPECT_FALSE(back.text().contains(QStringLiteral("![](")));

    // A table editor sheet shown anywhere takes the file instead.
    const QString before = front.text();
    // The sheet has no parent and is never activated; being visible is enough for it to take the
    // file away from the front editor.
    QHTableEditorSheet sheet(QHTableData {}, nullptr);
    sheet.show();
    f.post(QStringLiteral("b.png"));
    // Only the note is checked here: it must be the same as before the sheet was shown, with no
    // reference to b.png.
    EXPECT_EQ(front.text(), before);
}

TEST(EditorAttachments, ANoteThatMayNotChangeGetsNothing)
{
    Fixture f;
    NoteEditor e(f.collection);
    e.activate();
    const QString before = e.text();
    f.collection.setMode(QHCollectionMode::readOnly);
    f.post(QStringLiteral("a.png"));
    EXPECT_EQ(e.text(), before);
    // The mode is set back before the note is marked as archived, so that the second refusal can
    // come only from the archived state and not from the collection.
    f.collection.setMode(QHCollectionMode::quillhive);
    e.editor.setShowingArchived(true);
    f.post(QStringLiteral("a.png"));
    EXPECT_EQ(e.text(), before);
}

TEST(EditorAttachments, APackageStoresTheFileAsItsOwnAssetOrSaysWhyNot)
{
    Fixture f;
    StubPackageAssets assets;
    QHBikedPackageAssets::setShared(&assets);
    const QString folder = QHAttachmentManager::shared().attachmentsDirectory();
    ASSERT_TRUE(QDir().mkpath(folder));
    // The file has to exist in the attachments directory, because a package copies the file itself
    // and not just its name; missing.png below shows what happens when there is none.
    QFile picture(QDir(folder).filePath(QStringLiteral("photo.png")));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.write("png");
    picture.close();

    NoteEditor e(f.collection);
    // Set after the note was attached, which is early enough because the flag is looked at when a
    // file arrives.
    e.document->isBikedPackage = true;
    e.activate();
    f.post(QStringLiteral("photo.png"));
    EXPECT_TRUE(e.text().contains(QStringLiteral("![photo.png](assets/asset-photo.png)"))) << e.text().toStdString();

    const QString before = e.text();
    // A name that resolves to nothing is only logged.
    f.post(QStringLiteral("missing.png"));
    EXPECT_EQ(e.text(), before);
    EXPECT_TRUE(f.alerts.isEmpty());
    assets.fail = true;
    f.post(QStringLiteral("photo.png"));
    // When storing fails the text stays untouched, so the note never points to an asset that isn't
    // there.
    EXPECT_EQ(e.text(), before);
    EXPECT_EQ(f.alerts, QStringList { QStringLiteral("Couldn't Add “photo.png”") });
    // The shared pointer refers to a local of this test and must not be left behind.
    QHBikedPackageAssets::setShared(nullptr);
}

TEST(EditorAttachments, ASavedDrawingLandsWithItsRecognisedLinesInTheNoteItWasStartedIn)
{
    Fixture f;
    NoteEditor e(f.collection);
    // No drawing editor is registered yet, so there would be nothing to open: the command and its
    // status bar button are both off.
    EXPECT_FALSE(e.editor.canInsertDrawing());
    EXPECT_FALSE(e.editor.statusBar()->button(QStringLiteral("draw"))->isEnabled());

    // Keeps the callback that the editor hands out, so the test decides when the drawing counts as
    // saved, even after the user has moved on.
    QHEditorViewController::DrawingInserted saved;
    int opened = 0;
    // The first function starts a new drawing; the second opens an existing one and is left empty,
    // as this test has no use for it.
    QHEditorViewController::setDrawingEditor({ [&](QWidget *window, QHEditorViewController::DrawingInserted onInsert) {
        EXPECT_EQ(window, e.editor.window());
        ++opened;
        saved = std::move(onInsert);
    },
        {} });
    ASSERT_TRUE(e.editor.canInsertDrawing());
    e.editor.textView()->setSelectedRange({ 0, 0 });
    e.editor.insertDrawing();
    ASSERT_EQ(opened, 1);
    saved(QStringLiteral("Sketch.png"), std::nullopt, { QStringLiteral("one"), QStringLiteral("two") });
    const QString text = e.text();
    const qsizetype reference = text.indexOf(QStringLiteral("![](Sketch.png)"));
    ASSERT_GE(reference, 0) << text.toStdString();
    // The lines are joined by a line break and come after the reference, although the caret was at
    // the start of the note when the drawing was begun.
    EXPECT_GT(text.indexOf(QStringLiteral("one\ntwo")), reference) << text.toStdString();

    // Recognised text for a drawing whose reference is gone goes to the caret.
    e.editor.textView()->setSelectedRange({ 0, 0 });
    e.editor.insertRecognizedText({ QStringLiteral("three") }, QStringLiteral("Gone.png"));
    // The note refers to Sketch.png only, so Gone.png has no place of its own. The caret was put
    // at 0, which brings the text in ahead of the existing reference.
    EXPECT_LT(e.text().indexOf(QStringLiteral("three")), e.text().indexOf(QStringLiteral("![](Sketch.png)")));

    // Saved after the user moved to another note: inserted nowhere.
    e.editor.insertDrawing();
    // The call above has already replaced saved with a callback that belongs to the first note;
    // only now does the editor move to another one.
    QHDocument *other = openTestNote(f.collection, e.documents, QStringLiteral("Other.md"), QStringLiteral("Other\n"));
    e.editor.attachDocument(other, NotePresentation::top());
    QHEventWait::wait(20);
    // Runs the first note's callback while Other.md is shown. The text must be exactly as it was
    // opened, so neither the reference nor its line may have gone in.
    saved(QStringLiteral("Late.png"), std::nullopt, { QStringLiteral("late") });
    EXPECT_EQ(e.text(), QStringLiteral("Other\n"));
}

TEST(EditorAttachments, DrawingIsRefusedOnNotesThatMayNotChange)
{
    Fixture f;
    // The drawing editor is registered and counts its calls, so a count of 0 means that
    // insertDrawing itself refused, and not that there was nothing to call.
    int opened = 0;
    QHEditorViewController::setDrawingEditor({ [&](QWidget *, auto) { ++opened; }, {} });
    NoteEditor e(f.collection);
    e.editor.setShowingTrashed(true);
    e.editor.insertDrawing();
    // Each state is lifted before the next one is set, so the three calls are refused for one
    // reason each: trashed, read-only, external plain text.
    e.editor.setShowingTrashed(false);
    f.collection.setMode(QHCollectionMode::readOnly);
    e.editor.insertDrawing();
    f.collection.setMode(QHCollectionMode::quillhive);
    e.document->isExternalPlain = true;
    e.editor.insertDrawing();
    EXPECT_EQ(opened, 0);
}


TEST(EditorAttachments, ADoubleClickedDrawingOpensInTheDrawingEditorAndItsLinesFollowItsReference)
{
    Fixture f;
    NoteEditor e(f.collection);
    const QString folder = QHAttachmentManager::shared().attachmentsDirectory();
    QDir().mkpath(folder);
    // Tree.png and Photo.png get the same image. Only Tree has a .paperkit file beside it, and
    // that file is what makes it a drawing that can be opened instead of a mere picture.
    QHTest::writeFile(QDir(folder).filePath(QStringLiteral("Tree.png")), QHTest::readFile(QHTest::fixturePath(QStringLiteral("Drawings/hello.png"))));
    QHTest::writeFile(QDir(folder).filePath(QStringLiteral("Tree.paperkit")), R"({"format":"quillhive-ink","version":1,"strokes":[]})");
    QHTest::writeFile(QDir(folder).filePath(QStringLiteral("Photo.png")), QHTest::readFile(QHTest::fixturePath(QStringLiteral("Drawings/hello.png"))));
    // The reference includes the folder, while the drawing editor is given and later reports plain
    // Tree.png, so finding the reference again has to work without the folder.
    e.editor.textView()->insertBlock(QStringLiteral("![](.attachments/Tree.png)"));

    QString opened;
    QHEditorViewController::DrawingTextAdded addText;
    QHEditorViewController::setDrawingEditor({ [](QWidget *, auto) {},
        [&](QWidget *window, const QString &filename, std::function<void()>, QHEditorViewController::DrawingTextAdded onAddText,
            std::function<void()>) {
            EXPECT_EQ(window, e.editor.window());
            opened = filename;
            addText = std::move(onAddText);
        } });
    // A picture without ink data is turned down by the return value, and the drawing editor isn't
    // called at all.
    EXPECT_FALSE(e.editor.openDrawingAt(QStringLiteral(".attachments/Photo.png")));
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_TRUE(e.editor.openDrawingAt(QStringLiteral(".attachments/Tree.png")));
    EXPECT_EQ(opened, QStringLiteral("Tree.png"));
    ASSERT_TRUE(addText);
    // The caret is moved ahead of the reference on purpose: text that went to the caret, as it
    // does when no reference is found, would fail the order check below.
    e.editor.textView()->setSelectedRange({ 0, 0 });
    addText(QStringLiteral("Tree.png"), { QStringLiteral("HELLO") });
    const QString text = e.text();
    EXPECT_GT(text.indexOf(QStringLiteral("HELLO")), text.indexOf(QStringLiteral("Tree.png"))) << text.toStdString();
    // The function holds references to this test's locals, which are gone before the fixture would
    // clear it.
    QHEditorViewController::setDrawingEditor({});
    QDir(folder).removeRecursively();
}
