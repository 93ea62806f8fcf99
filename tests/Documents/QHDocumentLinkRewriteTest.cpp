// Links following a renamed note: the open notes' editors, the other notes' files (bodies only,
// front matter byte for byte), the index's link rows, and titles that look like patterns.

#include "QHDocumentFollowSupport.h"
#include "QHDocumentIndexSupport.h"
#include "QHDocumentTestSupport.h"

#include "QHCore/Index/QHBackLink.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Documents/QHDocumentServices.h"

using namespace QHDocumentTest;

namespace {

// Gives one line with every form a link can take. For "Plan" these are [[Plan]], [[plan]],
// [[Plan#x]], [[Plan|the plan]] and [[ plan #y|z]], followed by two things that must stay:
// [[Planning]], which merely begins with the title, and the bare word Plan.
QString links(const QString &title)
{
    return QStringLiteral("See [[%1]], [[%2]], [[%1#x]], [[%1|the %2]], [[ %2 #y|z]], [[%1ning]] and %1.\n")
        .arg(title, title.toLower());
}

// Blocks until the rewriting of the files is over. The rename has to be started before this call,
// since it waits for the pass that is current at that moment.
void waitForThePass()
{
    QFuture<void> pass = QHDocument::renamePass();
    pass.waitForFinished();
}

} // namespace

TEST(QHDocumentLinkRewrite, ARenameRewritesTheLinksEverywhereButLeavesEverythingElse)
{
    ActiveCollection collection;
    QHDocumentController controller;
    QStringList whiteboards;
    // The services are shared by the whole program and this callback writes to a local list, so it
    // has to be taken out again before the test ends.
    QHDocumentServices::shared().whiteboardNoteRenamed
        = [&](const QString &from, const QString &to, const QString &) { whiteboards << from + u'>' + to; };
    const QUuid plan = QUuid::createUuid(), lf = QUuid::createUuid(), crlf = QUuid::createUuid(),
                linked = QUuid::createUuid(), unlinked = QUuid::createUuid(), opened = QUuid::createUuid();
    collection.write(QStringLiteral("Plan.md"), QHTestCollection::note(plan, QStringLiteral("the plan\n")));
    collection.addRow(plan, QStringLiteral("Plan.md"));
    const QByteArray lfFront
        = QStringLiteral("---\nid: %1\nrelated: \"[[Plan]]\"\n---\n").arg(lf.toString(QUuid::WithoutBraces)).toUtf8();
    const QByteArray crlfFront = QStringLiteral("---\r\nid: %1\r\nrelated: \"[[Plan]]\"\r\n---\r\n")
                                     .arg(crlf.toString(QUuid::WithoutBraces))
                                     .toUtf8();
    // Neither this note nor CrLf.md gets an index row; they are reached because they lie at the
    // top of the folder. The quoted link in their front matter has to survive the rewrite, line
    // endings included.
    collection.write(QStringLiteral("Lf.md"), lfFront + links(QStringLiteral("Plan")).toUtf8());
    collection.write(QStringLiteral("CrLf.md"), crlfFront + links(QStringLiteral("Plan")).toUtf8());
    // Found by the folder's scan although no "[[Plan" stands in it.
    collection.write(QStringLiteral("Spaced.md"), "Only [[ \tplan #Goals|g]]\n");
    collection.write(QStringLiteral("sub/Linked.md"), QHTestCollection::note(linked, links(QStringLiteral("Plan"))));
    collection.addRow(linked, QStringLiteral("sub/Linked.md"));
    // Needs the rows of both notes to be there already. The link row made here is what leads the
    // pass into the subfolder.
    QHDocument::updateLinkRows(linked, links(QStringLiteral("Plan")));
    // The same text in the same subfolder but without a link row, so neither the scan nor the
    // index leads to it.
    const QByteArray unlinkedBytes = QHTestCollection::note(unlinked, links(QStringLiteral("Plan")));
    collection.write(QStringLiteral("sub/Unlinked.md"), unlinkedBytes);
    const QByteArray openedBytes
        = QHTestCollection::note(opened, QStringLiteral("Open [[plan|the plan]] at [[Plan#Goals]] now\n"));
    collection.write(QStringLiteral("Opened.md"), openedBytes);

    QHDocument *open = qobject_cast<QHDocument *>(
        controller.makeDocument(collection.path(QStringLiteral("Opened.md")), QHDocumentTypes::markdown));
    ASSERT_TRUE(open);
    controller.addDocument(open);
    // With an editor model set, the rewrite goes to the editor's text rather than to the file.
    auto model = std::make_shared<FakeEditorModel>(*open);
    open->editorModel = model;
    QHDocument *moved = qobject_cast<QHDocument *>(
        controller.makeDocument(collection.path(QStringLiteral("Plan.md")), QHDocumentTypes::markdown));
    controller.addDocument(moved);
    // The new path is all that sets the rename off: the titles Plan and Ideas are taken from the
    // old and the new path, as the whiteboard callback's record shows.
    moved->moveToURL(collection.path(QStringLiteral("Ideas")));
    waitForThePass();

    // Whatever follows the target stays: a heading, an alias, the spaces around the target.
    const QString rewritten = QStringLiteral(
        "See [[Ideas]], [[Ideas]], [[Ideas#x]], [[Ideas|the plan]], [[ Ideas #y|z]], [[Planning]] and Plan.\n");
    EXPECT_EQ(collection.bytes(QStringLiteral("Lf.md")), lfFront + rewritten.toUtf8());
    EXPECT_EQ(collection.bytes(QStringLiteral("CrLf.md")), crlfFront + rewritten.toUtf8());
    EXPECT_EQ(collection.bytes(QStringLiteral("Spaced.md")), QByteArray("Only [[ \tIdeas #Goals|g]]\n"));
    // Compares the end alone, as the note helper puts front matter before the body.
    EXPECT_TRUE(collection.bytes(QStringLiteral("sub/Linked.md")).endsWith(rewritten.toUtf8()));
    EXPECT_EQ(collection.bytes(QStringLiteral("sub/Unlinked.md")), unlinkedBytes) << "no row links it";

    // The open note changes in its editor, as one undo step, and its file waits for its save.
    EXPECT_EQ(model->storage.string(), QStringLiteral("Open [[Ideas|the plan]] at [[Ideas#Goals]] now\n"));
    EXPECT_EQ(collection.bytes(QStringLiteral("Opened.md")), openedBytes);
    EXPECT_TRUE(open->isDocumentEdited());
    EXPECT_EQ(model->view.breaks, 1);
    // A single undo brings back both links, and nothing is left to undo afterwards, so the two
    // replacements were registered as one step.
    open->undoManager()->undo();
    EXPECT_EQ(model->storage.string(), QStringLiteral("Open [[plan|the plan]] at [[Plan#Goals]] now\n"));
    EXPECT_FALSE(open->undoManager()->canUndo());

    // The rows still point to the same note id; what changes is the title they quote. The search
    // for the old one ignores case, because the text also linked it as "plan".
    QStringList references;
    for (const auto &row : collection.context()->fetch<QHBackLink>())
        if (row->targetNoteID() == plan)
            references << row->targetNoteReference();
    EXPECT_TRUE(references.contains(QStringLiteral("Ideas")));
    EXPECT_FALSE(references.contains(QStringLiteral("Plan"), Qt::CaseInsensitive))
        << references.join(u',').toStdString();
    EXPECT_EQ(whiteboards, QStringList { QStringLiteral("Plan>Ideas") });
    QHDocumentServices::shared().whiteboardNoteRenamed = {};
    // Each document leaves the controller before it is deleted, so the controller's list does not
    // keep a pointer to a deleted one.
    controller.removeDocument(open);
    controller.removeDocument(moved);
    delete open;
    delete moved;
}

// When the editor cannot undo the replacement, the older steps no longer fit the text, so the
// history is emptied. Both spellings are replaced, as the title is matched without regard to case.
TEST(QHDocumentLinkRewrite, AnEditorThatTakesNoUndoLosesItsHistoryInstead)
{
    QHDocument document;
    document.documentText = QStringLiteral("[[Plan]] and [[PLAN]]\n");
    auto model = std::make_shared<FakeEditorModel>(document);
    model->view.undoable = false;
    document.editorModel = model;
    // A step that does nothing, registered so that there is a history to lose.
    document.undoManager()->registerUndo(&document, [] {});
    ASSERT_TRUE(document.undoManager()->canUndo());
    EXPECT_TRUE(QHDocument::rewriteLinksInOpenDocument(
        model->storage, document, QStringLiteral("plan"), QStringLiteral("New Plan")));
    EXPECT_EQ(model->storage.string(), QStringLiteral("[[New Plan]] and [[New Plan]]\n"));
    EXPECT_FALSE(document.undoManager()->canUndo());
    // The result tells whether a link was found: true above, false for a title that no link names.
    EXPECT_FALSE(
        QHDocument::rewriteLinksInOpenDocument(model->storage, document, QStringLiteral("Gone"), QStringLiteral("x")));
}

// As a pattern, the dot in the title would also match the X of "aXb", and the open bracket would
// make it invalid. The new title holds what a pattern replacement would read as references to
// captured groups, and it must arrive in the text character for character.
TEST(QHDocumentLinkRewrite, TitlesAreSearchedLiterally)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("note.md"));
    QHTest::writeFile(path, "[[a.b*(]] [[aXb*(]] [[A.B*(]]\n");
    QHDocument::rewriteLinksInFile(path, QStringLiteral("a.b*("), QStringLiteral("$1 \\1"));
    EXPECT_EQ(QHTest::readFile(path), "[[$1 \\1]] [[aXb*(]] [[$1 \\1]]\n");

    const QByteArray untouched = "nothing here\n";
    QHTest::writeFile(path, untouched);
    const QDateTime before = QFileInfo(path).lastModified();
    // Puts some time between the two writes, so that a needless rewrite would show as a later
    // modification time.
    QHEventWait::wait(20);
    QHDocument::rewriteLinksInFile(path, QStringLiteral("a"), QStringLiteral("b"));
    EXPECT_EQ(QFileInfo(path).lastModified(), before) << "a file without the link is not written";
}

TEST(QHDocumentLinkRewrite, MarkdownFilesAndFrontMatterIDs)
{
    QTemporaryDir folder;
    for (const char *name : { "a.md", "B.MD", ".hidden.md", "c.txt" })
        QHTest::writeFile(folder.filePath(QString::fromUtf8(name)), "x");
    QDir().mkpath(folder.filePath(QStringLiteral("sub")));
    QHTest::writeFile(folder.filePath(QStringLiteral("sub/d.md")), "x");
    QStringList names;
    for (const QString &file : QHDocument::markdownFiles(folder.path()))
        names << QFileInfo(file).fileName();
    // Sorted because the order of the listing is not what is tested; capitals come first. The
    // expected names show that the extension matches in either case and that hidden files, other
    // extensions and subfolders are left out.
    names.sort();
    EXPECT_EQ(names, (QStringList { QStringLiteral("B.MD"), QStringLiteral("a.md") }));

    const QUuid id = QUuid::createUuid();
    const QString text = id.toString(QUuid::WithoutBraces);
    // The id counts only between the opening and the closing line of the front matter. It need not
    // come first, and spaces around it and CRLF endings are accepted. An id after the closing
    // line, one in a text without front matter and one that is no valid id all give no value.
    const struct {
        QString note;
        std::optional<QUuid> id;
    } cases[] = {
        { QStringLiteral("---\nid: ") + text + QStringLiteral("\n---\n"), id },
        { QStringLiteral("---\r\ntitle: x\r\nid:  ") + text + QStringLiteral(" \r\n---\r\n"), id },
        { QStringLiteral("---\ntitle: x\n---\nid: ") + text, std::nullopt },
        { QStringLiteral("id: ") + text, std::nullopt },
        { QStringLiteral("---\nid: not-an-id\n---\n"), std::nullopt },
    };
    for (const auto &c : cases)
        EXPECT_EQ(QHDocument::noteIDInFrontMatterOf(c.note), c.id) << c.note.toStdString();
}

// The linked name lies in the collection's folder, but the file behind it does not. Rewriting
// through the link would change a file outside the collection.
TEST(QHDocumentLinkRewrite, ANoteReachedThroughALinkOutsideTheCollectionIsNotWritten)
{
    ActiveCollection collection;
    QTemporaryDir outside;
    const QByteArray bytes = "See [[Plan]]\n";
    const QString target = outside.filePath(QStringLiteral("Elsewhere.md"));
    QHTest::writeFile(target, bytes);
    ASSERT_TRUE(QFile::link(target, collection.path(QStringLiteral("Linked.md"))));
    // Holds the same bytes as the outside note. That it gets rewritten proves the pass ran and
    // would have changed the other one too.
    collection.write(QStringLiteral("Inside.md"), bytes);
    // The id belongs to no row, so no link rows can lead to either note and the folder scan has to
    // find them.
    QHDocument::propagateRename(QStringLiteral("Plan"), QStringLiteral("Ideas"), QUuid::createUuid());
    waitForThePass();
    EXPECT_EQ(QHTest::readFile(target), bytes);
    EXPECT_EQ(collection.bytes(QStringLiteral("Inside.md")), QByteArray("See [[Ideas]]\n"));
}
