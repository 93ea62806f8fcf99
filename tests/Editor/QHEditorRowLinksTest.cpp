// Links to outline rows in the editor over real outlines of a registered outside folder: the row
// link copied from the caret's row (an id made and saved for a row without one), a click on a
// link to a row of another outline, to a row that is gone, to another file of the folder and to
// an outline of a folder the file list is not showing.

#include "Quillhive/Editor/QHEditorViewController.h"

#include "QHCore/Bike/QHBikeLink.h"
#include "QHCore/Bike/QHBikeMarkdown.h"
#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/NoteFiles/QHBikeOutlineIndex.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/DocList/QHExternalFileListViewController.h"
#include "Quillhive/DocList/QHExternalOutlineIndexInfo.h"
#include "Quillhive/Documents/QHBikeOutlineFiles.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/Editor/QHExternalLinkOpener.h"
#include "Quillhive/EditorTextView/QHEditorPanels.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/Sidebar/QHExternalFoldersStore.h"
#include "tests/Documents/QHDocumentTestSupport.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/support/QHOutlineFolderFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

class RowLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        QHBikeOutlineFiles::registerAll();
        QHOutlineFolderFixture::make(folder);
        QHExternalFoldersStore &store = QHExternalFoldersStore::shared();
        first = store.addFolder(folder.root, QStringLiteral("Outlines"))->id;
        second = store.addFolder(folder.outside, QStringLiteral("Outside"))->id;
        QHExternalOutlineIndexInfo::registerShared();
        QHEditorPanelMakers::installed().outlineRootID
            = [](const QString &path) { return QHBikeOutlineIndex::shared().rootID(path); };
        // The file list asks for the folder it shows; every registered one is scanned.
        QHExternalOutlineInfo::registered()->refresh({ folder.root });
        // The 20 seconds are only a ceiling; the wait ends as soon as the scan does. If it runs
        // out, the fatal failure in SetUp makes gtest skip the test body, but TearDown still runs.
        ASSERT_TRUE(QHEventWait::until([] { return !QHBikeOutlineIndex::shared().isScanning(); }, 20000));
        // The tests read posted right after a click without turning the event loop, which relies
        // on delivery on the posting thread.
        requests = QHNotificationCenter::defaultCenter().addObserver(
            QHExternalFileListViewController::openExternalFileRequestedNotification(), nullptr,
            QHNotificationCenter::Delivery::postingThread, [this](const QHNotification &n) { posted.append(n.userInfo); });
        editor.resize(640, 480);
        editor.show();
    }
    void TearDown() override
    {
        QHNotificationCenter::defaultCenter().removeObserver(requests);
        editor.detach();
        // The models are detached while their documents still exist, and only after the editor has
        // dropped the last one shown.
        for (auto &document : documents)
            if (auto model = std::dynamic_pointer_cast<macOSDocumentModel>(document->editorModel))
                model->detachFromDocument();
        QHExternalFoldersStore::shared().removeFolder(first);
        QHExternalFoldersStore::shared().removeFolder(second);
        QHExternalOutlineInfo::setRegistered(nullptr);
        QHEditorPanelMakers::installed().outlineRootID = nullptr;
        QHOutlineFiles::install(nullptr);
        QHBikeMarkdown::setReader(nullptr);
    }

    // Opens a file by its path under the first folder and attaches it. Earlier documents stay in
    // the list, and since it holds them by pointer, a returned document stays valid when the list
    // grows.
    QHDocument *show(const QString &relative, const NotePresentation &presentation = NotePresentation::top())
    {
        documents.push_back(QHDocumentTest::open(folder.root + u'/' + relative));
        QHDocument *document = documents.back().get();
        EXPECT_TRUE(document->isExternalBike || document->isExternalPlain) << relative.toStdString();
        editor.attachDocument(document, presentation);
        QHEventWait::wait(50);
        return document;
    }
    void caretOnLine(qsizetype line)
    {
        const QString text = editor.textView()->string();
        qsizetype at = 0;
        for (qsizetype i = 0; i < line; ++i)
            at = text.indexOf(u'\n', at) + 1;
        editor.textView()->setSelectedRange({ at, 0 });
    }
    // Calls the view's link handler directly, so the link need not occur in the shown text.
    void click(const QString &link) { editor.textView()->clickedOnLink(QVariant::fromValue(QUrl(link)), 0); }
    QString clipboard() const { return QApplication::clipboard()->text(); }

    QHOutlineFolderFixture::Folder folder;
    QUuid first;
    QUuid second;
    QList<QVariantMap> posted;
    QMetaObject::Connection requests;
    std::vector<std::unique_ptr<QHDocument>> documents;
    // Declared after the documents and so destroyed before them, as it may still refer to one.
    QHEditorViewController editor;
};

} // namespace

TEST_F(RowLinks, ARowWithoutAnIdGetsOneThatTheSaveKeeps)
{
    // The row goes into the file without an id before the document reads it, so the id found later
    // can only come from the copy command.
    const QString path = folder.root + QStringLiteral("/more.bike");
    QHTest::writeFile(path, QHTest::readFile(path).replace("</ul>", "<li><p>A new row</p></li>\n</ul>"));
    QHDocument *document = show(QStringLiteral("more.bike"));
    ASSERT_FALSE(document->isDocumentEdited());

    // The number of newlines is also the 0-based index of the last line, which is where the new
    // row stands.
    caretOnLine(editor.textView()->string().count(u'\n'));
    editor.copyBikeRowLink();
    // The label is the row's text. Group 1 catches the generated id, 21 characters from the
    // URL-safe alphabet, which is then looked for in the saved file.
    static const QRegularExpression link(QStringLiteral(R"re(^\[A new row\]\(bike://moreRoot/#([A-Za-z0-9_-]{21})\)$)re"));
    const QRegularExpressionMatch copied = link.match(clipboard());
    ASSERT_TRUE(copied.hasMatch()) << clipboard().toStdString();
    // Giving the row an id changes the outline, so copying a link leaves unsaved work behind.
    EXPECT_TRUE(document->isDocumentEdited());

    ASSERT_EQ(QHDocumentTest::autosave(*document), nullptr);
    EXPECT_TRUE(QHTest::readFile(folder.root + QStringLiteral("/more.bike")).contains(copied.captured(1).toUtf8()));
    // Emptying the clipboard shows that the second copy really writes. It must give the same link,
    // and without a new edit, because the row now has its id.
    QApplication::clipboard()->clear();
    editor.copyBikeRowLink();
    EXPECT_EQ(clipboard(), copied.captured(0));
    EXPECT_FALSE(document->isDocumentEdited());

    // The outline as a whole, labelled by its file name.
    editor.copyNoteLink();
    EXPECT_EQ(clipboard(), QStringLiteral("[more](bike://moreRoot/)"));
}

TEST_F(RowLinks, ALinkToARowOfAnotherOutlineOpensItThere)
{
    show(QStringLiteral("more.bike"));
    click(QStringLiteral("bike://tasksRoot/#t7"));
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].value(QStringLiteral("url")).toString(), folder.root + QStringLiteral("/tasks.bike"));
    EXPECT_EQ(posted[0].value(QStringLiteral("bikeRowID")).toString(), QStringLiteral("t7"));

    // The window opens the outline at the row the request names.
    show(QStringLiteral("tasks.bike"), *QHExternalLinkOpener::bikeRowPresentation(posted[0]));
    const QString text = editor.textView()->string();
    // The caret must stand at the start of the row's line. The text is compared by its end because
    // the list marker and indent come before "[/]".
    const qsizetype at = editor.textView()->selectedRange().location;
    EXPECT_TRUE(at == 0 || text.at(at - 1) == u'\n');
    EXPECT_TRUE(text.mid(at, text.indexOf(u'\n', at) - at).endsWith(QStringLiteral("[/] Order chairs"))) << text.mid(at).toStdString();

    // An outline of a folder the list is not showing resolves too.
    click(QStringLiteral("bike://farRoot/"));
    ASSERT_EQ(posted.size(), 2);
    EXPECT_EQ(posted[1].value(QStringLiteral("url")).toString(), QHBikeTaskScanner::standardisedPath(folder.outside + QStringLiteral("/far.bike")));
    // A link that stops after the slash names the whole outline, so the request carries no row
    // key.
    EXPECT_FALSE(posted[1].contains(QStringLiteral("bikeRowID")));
}

TEST_F(RowLinks, ARowThatIsGoneSaysSoAndAFileOfTheFolderOpens)
{
    show(QStringLiteral("tasks.bike"));
    // The root id is known but the row is not, so the click leads to a message and not to a
    // request.
    click(QStringLiteral("bike://tasksRoot/#gone"));
    QMessageBox *box = nullptr;
    // Looks through all widgets for a box that is visible, which passes over one that is closed
    // but not yet deleted.
    ASSERT_TRUE(QHEventWait::until([&] {
        for (QWidget *widget : QApplication::allWidgets())
            if (auto *found = qobject_cast<QMessageBox *>(widget); found && found->isVisible())
                box = found;
        return box != nullptr;
    }, 5000));
    EXPECT_EQ(box->text(), QStringLiteral("Problem Opening Link"));
    EXPECT_EQ(box->informativeText(), QHBikeLink::missingRowMessage(QStringLiteral("tasks")));
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->buttons().first()->text(), QStringLiteral("Close"));
    box->buttons().first()->click();
    EXPECT_TRUE(posted.isEmpty());

    // A link without a scheme is taken relative to the folder of the shown outline, here the root.
    click(QStringLiteral("notes/b.md"));
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].value(QStringLiteral("url")).toString(), folder.root + QStringLiteral("/notes/b.md"));
    // Out of the folder, or to an outline no folder holds: nothing.
    click(QStringLiteral("../stray.md"));
    click(QStringLiteral("bike://hiddenRoot/"));
    // Still the one request for b.md, so neither of the last two clicks posted anything.
    EXPECT_EQ(posted.size(), 1);
}
