// An open plain note that is given its front matter by another part of the application (the
// index build adopting it) is reloaded at once, and the window follows the id its file now states.

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHPredicate.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "Quillhive/DocList/QHDocListViewController.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "Quillhive/MainWindow/QHRootSplitViewController.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/NoteFiles/QHNoteServiceTestSupport.h"
#include "tests/support/QHTestSupport.h"

#include <gtest/gtest.h>

TEST(QHNoteIDFollow, AnOpenPlainNoteGivenItsIdElsewhereIsFollowedByTheEditorAndTheList)
{
    QHTestCollection collection;
    QHDocumentController documents;
    QHCollectionStore::shared().setActive(collection.record.id);
    QHModelContainer::shared().switchToCollection(collection.record.id);
    // The row of a plain file, as the first phase of a first start makes it from the file's name.
    const QUuid placeholder = QUuid::createUuid();
    collection.write(QStringLiteral("Plain.md"), "# Plain\n\nwords\n");
    collection.addRow(placeholder, QStringLiteral("Plain.md"));

    QHDocumentWindowController window;
    window.show();
    QHRootSplitViewController &root = *window.rootSplitView();
    root.openNote(collection.path(QStringLiteral("Plain.md")), true);
    ASSERT_TRUE(QHEventWait::until([&] { return root.editorNoteID() == placeholder; }, 5000));

    // The build writes the note's own id into the file and gives the row that id.
    const QUuid own = QUuid::createUuid();
    QHFileWrite::atomically(QHTestCollection::note(own, QStringLiteral("# Plain\n\nwords\n")),
        collection.path(QStringLiteral("Plain.md")));
    {
        auto context = collection.context();
        const auto rows = context->fetch<QHNote>({ QHPredicate::equal(QStringLiteral("id"), placeholder), {}, {} });
        ASSERT_EQ(rows.size(), 1);
        rows.first()->setId(own);
        context->save();
    }
    root.docListVC()->reload(false);

    ASSERT_TRUE(QHEventWait::until([&] { return root.editorNoteID() == own; }, 5000));
    QHDocument *document = root.attachedDocument();
    ASSERT_TRUE(document && document->editorModel);
    const auto model = std::dynamic_pointer_cast<macOSDocumentModel>(document->editorModel);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->noteID(), own);
    EXPECT_TRUE(QHEventWait::until([&] { return root.docListVC()->targetNoteIDs() == QList<QUuid> { own }; }, 5000));
    EXPECT_FALSE(document->isDocumentEdited());
}
