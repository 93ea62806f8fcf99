// The hooks through which an open note takes part in the task edits of its file: its unsaved
// typing is saved before the edit reads the file, a save that does not end makes the edit give up
// after about a second, and a status change goes into its editor without the edit writing the file.

#include "QHDocumentTestSupport.h"
#include "macOSDocumentModelTestSupport.h"

#include "QHCore/NoteFormat/QHNoteWriteReport.h"
#include "QHCore/TaskEdits/QHTaskFileSurgeon.h"
#include "QHPlatform/QHFileCoordinator.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Documents/QHTaskFileEditor.h"
#include "tests/support/QHHeldFile.h"

#include <QElapsedTimer>

#include <atomic>
#include <thread>

using namespace QHDocumentTest;

namespace {

const QUuid callAnn = QUuid::fromString(QStringLiteral("1A000001-0000-4000-8000-000000000001"));

// A note of the task edits' fixtures open in a document of the controller, the hooks installed.
struct OpenTaskNote {
    OpenTaskNote()
    {
        path = collection.path(QStringLiteral("tracked.md"));
        QHTest::writeFile(path, QHTest::readFile(QHTest::fixturePath(QStringLiteral("TaskEdits/tracked.md"))));
        document = open(path);
        controller.addDocument(document.get());
        QHTaskFileEditor::installHooks();
    }
    ~OpenTaskNote()
    {
        QHEventWait::until([&] { return !document->isSavingInProgress(); }, 5000);
        controller.removeDocument(document.get());
        QHTaskFileSurgeon::setPrepareForWrite(nullptr);
        QHTaskFileSurgeon::setApplyStatusToOpenNote(nullptr);
    }

    // Sets the status through the core's edit path; the completion's answer and reason.
    std::pair<bool, std::optional<QString>> setStatus(int status)
    {
        std::optional<bool> written;
        QHTaskFileSurgeon::setStatus(path, callAnn, -1, status, [&](bool w) { written = w; });
        EXPECT_TRUE(QHEventWait::until([&] { return written.has_value(); }, 10000));
        return { written.value_or(false), QHTaskFileSurgeon::lastFailureReason() };
    }

    QHTestCollection collection;
    QHDocumentController controller;
    QString path;
    std::unique_ptr<QHDocument> document;
};

} // namespace

TEST(QHTaskFileEditor, UnsavedTypingIsSavedBeforeTheEditReadsTheFile)
{
    OpenTaskNote note;
    edit(*note.document, note.document->documentText + QStringLiteral("Typed just now\n"));
    ASSERT_TRUE(note.document->hasUnautosavedChanges());

    EXPECT_EQ(note.setStatus(2), std::make_pair(true, std::optional<QString>()));
    const QString file = QString::fromUtf8(QHTest::readFile(note.path));
    EXPECT_TRUE(file.contains(QStringLiteral("\nTyped just now\n")));
    EXPECT_TRUE(file.contains(QStringLiteral("\n- [x] Call Ann done:")));
}

TEST(QHTaskFileEditor, ADocumentThatStaysInItsSaveMakesTheEditGiveUpAfterAboutASecond)
{
    OpenTaskNote note;
    const QByteArray before = QHTest::readFile(note.path);
    // A save elsewhere that cannot finish while its file is held: the document reports saving at
    // every check.
    const QString elsewhere = note.collection.path(QStringLiteral("copy.md"));
    HeldFile held(elsewhere);
    note.document->saveDocumentTo(elsewhere);
    ASSERT_TRUE(note.document->isSavingInProgress());

    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(note.setStatus(2), std::make_pair(false, std::optional(QHNoteWriteReport::notWrittenReason)));
    EXPECT_GE(clock.elapsed(), 950);
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_EQ(QHTest::readFile(note.path), before);

    // Once the save ends within the checks, the edit goes on.
    ASSERT_TRUE(note.document->isSavingInProgress());
    const QObject scope;
    QTimer::singleShot(300, &scope, [&] { held.release(); });
    EXPECT_EQ(note.setStatus(2), std::make_pair(true, std::optional<QString>()));
}

TEST(QHTaskFileEditor, AStatusChangeOfAnOpenNoteGoesIntoItsEditor)
{
    OpenTaskNote note;
    HeadlessView view(note.document->undoManager());
    auto model = std::make_shared<macOSDocumentModel>();
    model->registerTextView(&view);
    model->attachToDocument(note.document.get());
    note.document->editorModel = model;
    const QByteArray before = QHTest::readFile(note.path);

    {
        // The file held: a write of the edit's own would keep the answer from coming.
        HeldFile held(note.path);
        EXPECT_EQ(note.setStatus(2), std::make_pair(true, std::optional<QString>()));
        EXPECT_EQ(QHTest::readFile(note.path), before);
        EXPECT_TRUE(model->storage().string().contains(QStringLiteral("- [x] Call Ann done:")));
        EXPECT_TRUE(note.document->isDocumentEdited());
    }

    model->unregisterTextView(&view);
    model->detachFromDocument();
    note.document->editorModel.reset();
}
