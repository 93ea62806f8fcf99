/*
 * Runs the shared attachment store against real files in the `.attachments` folder of a collection
 * that the fixture sets up for each test. A test plants files, calls the store, then checks both
 * the answer and what is left on disk, because many of the rules are about files that must stay as
 * they were. Refusals arrive as AttachmentError, and refusal() reduces them to their case so they
 * can be compared. The store works on whichever collection is active, while the file mover and the
 * board rewriter are static hooks, so a test that installs one has to take it out again before its
 * locals go away.
 */
#include "Quillhive/Documents/QHAttachmentManager.h"

#include "QHCore/NoteFormat/QHFileCreate.h"
#include "QHCore/NoteFormat/QHSyncError.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "tests/Documents/QHDocumentIndexSupport.h"
#include "tests/Documents/QHDocumentTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using QHDocumentTest::ActiveCollection;

// One object serves the whole run and is not rebuilt between tests. It looks up the active
// collection when it is called, which is why the same reference resolves differently once a second
// collection opens.
QHAttachmentManager &store()
{
    return QHAttachmentManager::shared();
}

// GoogleTest builds a new fixture for each test, so every test starts with its own collection and
// files from one test cannot reach the next.
struct AttachmentsFixture : ::testing::Test {
    ActiveCollection collection;

    // Only builds the path and creates nothing, so a test can put a plain file or a link there
    // before the store first looks.
    QString attachments() const { return collection.path(QStringLiteral(".attachments")); }
    QString file(const QString &name) const { return attachments() + u'/' + name; }
    // Several tests call this before any store call, so the write has to bring the folder into
    // being as well. The one-byte default is for tests that care about names and not content.
    void put(const QString &name, const QByteArray &bytes = "x") const { QHTest::writeFile(file(name), bytes); }
    // A directory of that name counts as absent, while a link to a file counts as present, because
    // QFileInfo follows links.
    bool has(const QString &name) const { return QFileInfo(file(name)).isFile(); }
    // Keeps the store's own order, so comparing with a list checks the sorting as well as the
    // membership.
    QStringList listed() const
    {
        QStringList names;
        for (const AttachmentInfo &info : store().listAttachments())
            names.append(info.filename);
        return names;
    }
};

// Gives the case of the AttachmentError that the body throws, or nullopt when it returns normally,
// so a comparison with an expected case fails if nothing was refused. Other exception types pass
// through and fail the test.
template <typename Body> std::optional<AttachmentError::Case> refusal(Body body)
{
    try {
        body();
    } catch (const AttachmentError &error) {
        return error.kind();
    }
    return std::nullopt;
}

} // namespace

TEST_F(AttachmentsFixture, ListingSkipsHiddenAndTemporaryFilesAndSortsWithoutCase)
{
    // This listing must come before the first put(), which would create the folder itself and
    // leave the next check proving nothing.
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_TRUE(QFileInfo(attachments()).isDir()) << "the gate makes the missing folder";
    put("a.png", "12345");
    put(".DS_Store");
    put("~$b.docx");
    put("C.pdf");
    put("b.paperkit");
    // Plain byte order would put "C.pdf" first, since capitals sort before small letters. The
    // stroke file is listed like any other file, even with no picture beside it.
    EXPECT_EQ(listed(), QStringList({ "a.png", "b.paperkit", "C.pdf" }));
    const auto infos = store().listAttachments();
    EXPECT_EQ(infos.first().fileSize, 5);
    EXPECT_EQ(infos.first().fileURL, file("a.png"));
    EXPECT_TRUE(infos.first().modifiedDate.isValid());
}

TEST_F(AttachmentsFixture, AClosedGateRefusesEverythingWithoutTouchingTheDisk)
{
    // A file where the folder should be: the folder cannot be made.
    QHTest::writeFile(attachments(), "not a folder");
    // A listing hides the closed gate behind an empty list and resolving answers nullopt, but the
    // calls that write throw, so lost data cannot go unnoticed.
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(refusal([] { store().saveData("x", "a.png"); }), AttachmentError::Case::directoryUnavailable);
    // No n.md was ever written, so this also shows that the folder is checked before the source is
    // looked at.
    EXPECT_EQ(
        refusal([&] { store().importFile(collection.path("n.md")); }), AttachmentError::Case::directoryUnavailable);
    EXPECT_EQ(store().resolveURL("a.png"), std::nullopt);
    // The store must not clear away whatever blocks the folder's path in order to make room for
    // it.
    EXPECT_EQ(QHTest::readFile(attachments()), "not a folder");
}

TEST_F(AttachmentsFixture, AnAttachmentsFolderLinkedOutOfTheCollectionIsRefused)
{
    QTemporaryDir elsewhere;
    QHTest::writeFile(elsewhere.filePath("secret.png"), "secret");
    // The link has to exist before the first store call, because the store would otherwise make a
    // real folder under that name and the link could not be created.
    ASSERT_TRUE(QFile::link(elsewhere.path(), attachments()));
    EXPECT_EQ(store().resolveURL("secret.png"), std::nullopt);
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(refusal([] { store().saveData("x", "a.png"); }), AttachmentError::Case::directoryUnavailable);
    // Looks at the far end of the link, where a write that followed it would have landed.
    EXPECT_FALSE(QFileInfo::exists(elsewhere.filePath("a.png")));
}

TEST_F(AttachmentsFixture, ImportRefusalsComeInOrderWithTheirMessages)
{
    QTemporaryDir outside;
    // Makes a source file of an exact length outside the collection, so the size limit can be
    // tested to the byte.
    const auto source = [&](const QString &name, qint64 size) {
        const QString path = outside.filePath(name);
        QHTest::writeFile(path, QByteArray(size, 'a'));
        return path;
    };
    // A directory with a document's extension stands in for a package.
    QDir(outside.path()).mkdir("Bundle.pages");
    try {
        store().importFile(outside.filePath("Bundle.pages"));
        // Reached only when the import returns, so a refusal that fails to come cannot pass
        // unnoticed. The same pattern is used wherever the message or payload is checked too.
        FAIL();
    } catch (const AttachmentError &error) {
        EXPECT_EQ(error.kind(), AttachmentError::Case::isPackage);
        EXPECT_TRUE(error.errorDescription().startsWith("\"Bundle.pages\" is a package")) << error.what();
    }
    EXPECT_EQ(refusal([&] { store().importFile(source("~$report.docx", 1)); }), AttachmentError::Case::temporaryFile);
    try {
        store().importFile(source("notes.xyz", 1));
        FAIL();
    } catch (const AttachmentError &error) {
        EXPECT_EQ(error.errorDescription(), "Can't attach a .xyz file.");
    }
    EXPECT_EQ(refusal([&] { store().importFile(source("noextension", 1)); }), AttachmentError::Case::unsupportedFormat);
    try {
        // One byte over the limit. The import of exactly 10,000,000 bytes further down succeeds,
        // so the limit itself is still allowed.
        store().importFile(source("big.png", 10'000'001));
        FAIL();
    } catch (const AttachmentError &error) {
        EXPECT_EQ(error.errorDescription(), "File too large (10 MB, max 10 MB).");
    }
    // Sizes are shown in decimal megabytes and cut, not rounded: 25,600,000 bytes give 25 and not
    // 26. That is also why a file one byte too large reads "10 MB, max 10 MB".
    EXPECT_EQ(AttachmentError::fileTooLarge(25'600'000).errorDescription(), "File too large (25 MB, max 10 MB).");
    EXPECT_EQ(store().importFile(source("limit.png", 10'000'000)), "limit.png");
    // The extension is matched without regard to case, but the stored name keeps its capitals.
    EXPECT_EQ(store().importFile(source("Photo.JPG", 3)), "Photo.JPG");
    EXPECT_EQ(QHTest::readFile(file("Photo.JPG")), "aaa");
    // Just the two accepted files are there, so none of the refused imports left a partial copy
    // behind.
    EXPECT_EQ(listed(), QStringList({ "limit.png", "Photo.JPG" }));
}

TEST_F(AttachmentsFixture, ATakenNameGetsARandomPrefixEachTime)
{
    QTemporaryDir outside;
    const QString source = outside.filePath("my photo.png");
    QHTest::writeFile(source, "one");
    // The space becomes an underscore before the name is tested for being free, so later clashes
    // are with "my_photo.png".
    EXPECT_EQ(store().importFile(source), "my_photo.png");
    const QString second = store().importFile(source);
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}_my_photo\\.png$").match(second).hasMatch()) << second.toStdString();
    // Saving bytes follows the same naming path as importing a file. The prefix is drawn anew, so
    // the third name differs from the second.
    const QString third = store().saveData("two", "my photo.png");
    EXPECT_NE(third, second);
    EXPECT_TRUE(third.endsWith("_my_photo.png"));
    // The first file keeps its bytes: a clash leads to a new name and never to an overwrite.
    EXPECT_EQ(QHTest::readFile(file("my_photo.png")), "one");
    EXPECT_EQ(QHTest::readFile(file(third)), "two");
}

TEST_F(AttachmentsFixture, SavedNamesStayInsideTheFolder)
{
    // Separators are dropped, not treated as path steps: "../escape.png" loses its slash and
    // becomes the harmless-looking but ordinary file name "..escape.png".
    EXPECT_EQ(store().saveData("a", "../escape.png"), "..escape.png");
    EXPECT_EQ(store().saveData("b", "a/b.png"), "ab.png");
    // Dropping separators changes nothing here, and the name would still mean the parent folder,
    // so it is refused outright.
    EXPECT_EQ(refusal([] { store().saveData("c", ".."); }), AttachmentError::Case::invalidName);
    EXPECT_EQ(
        refusal([] { store().saveData(QByteArray(10'000'001, 'x'), "big.png"); }), AttachmentError::Case::fileTooLarge);
    // This is where the first name would have landed if its "../" had been followed.
    EXPECT_FALSE(QFileInfo::exists(collection.path("escape.png")));
    EXPECT_TRUE(has("..escape.png"));
}

TEST_F(AttachmentsFixture, ReferencesResolveOnlyInsideTheCollection)
{
    put("x.png");
    collection.write("inside.png", "in");
    QTemporaryDir outside;
    QHTest::writeFile(outside.filePath("secret.png"), "secret");
    // The link has an acceptable name inside the folder but points outside, so a check of the name
    // alone would let it through.
    ASSERT_TRUE(QFile::link(outside.filePath("secret.png"), file("link.png")));
    QHTest::writeFile(collection.path("n.md"), "note");
    // The store answers with canonical paths, and the temporary folder may itself lie behind a
    // link, so the expected URL has to be made canonical too.
    const QString canonicalX = QFileInfo(file("x.png")).canonicalFilePath();

    // A web address comes back unchanged, without a file having to exist.
    EXPECT_EQ(store().resolveURL("https://example.com/a.png"), QUrl("https://example.com/a.png"));
    EXPECT_EQ(store().resolveURL("x.png"), QUrl::fromLocalFile(canonicalX));
    EXPECT_EQ(store().resolveURL(".attachments/x.png"), QUrl::fromLocalFile(canonicalX));
    EXPECT_EQ(store().resolveURL("quillhive-asset:///.attachments/x.png"), QUrl::fromLocalFile(canonicalX));
    // An absolute path may point anywhere in the collection, not just into the attachments folder.
    EXPECT_EQ(store().resolveURL(collection.path("inside.png")),
        QUrl::fromLocalFile(QFileInfo(collection.path("inside.png")).canonicalFilePath()));
    // Most of these fail for where they lead, not for being absent: n.md and both secret.png and
    // its link exist. "../n.md" is refused although the file lies in the collection, because a
    // relative reference may not climb out of the attachments folder.
    for (const QString &reference : { QString("missing.png"), QString("../x"), QString("a/b"), QString(".."),
             QString("."), QString("../n.md"), QString(".attachments/../n.md"), QString("link.png"),
             outside.filePath("secret.png"), collection.path("nothing.png"), QString("/etc/passwd"), QString() })
        EXPECT_EQ(store().resolveURL(reference), std::nullopt) << reference.toStdString();

    // The static resolve takes its folder from this context instead of the active collection, and
    // has to hold to the same limits.
    const QHAttachmentManager::ResolveContext pinned { attachments() };
    EXPECT_EQ(QHAttachmentManager::resolve("x.png", pinned), QUrl::fromLocalFile(canonicalX));
    EXPECT_EQ(QHAttachmentManager::resolve("link.png", pinned), std::nullopt);
    EXPECT_EQ(QHAttachmentManager::resolve(outside.filePath("secret.png"), pinned), std::nullopt);
    EXPECT_EQ(QHAttachmentManager::resolve("../n.md", pinned), std::nullopt);
}

TEST_F(AttachmentsFixture, ABoardKeepsTheFolderItOpenedWith)
{
    put("x.png");
    const auto pictures = store().makeWhiteboardPictures();
    EXPECT_EQ(pictures.presenceRetryIntervals, QList<double>({ 2, 4, 8, 10 }));
    // Constructing a second collection makes it the active one. The store now looks in a folder
    // without x.png, while the pictures object made earlier still resolves against the first.
    ActiveCollection other;
    EXPECT_EQ(store().resolveURL("x.png"), std::nullopt);
    EXPECT_EQ(pictures.resolve("x.png"), QUrl::fromLocalFile(QFileInfo(file("x.png")).canonicalFilePath()));
}

TEST_F(AttachmentsFixture, RenameCases)
{
    put("plain.pdf");
    put("sketch.png");
    put("sketch.paperkit");
    put("other.png");
    put("taken.paperkit");

    // False means that nothing was renamed, for an unchanged name or a clash. Bad names and a
    // missing source throw instead.
    EXPECT_FALSE(store().renameAttachment("plain.pdf", "plain.pdf"));
    try {
        store().renameAttachment("gone.png", "new.png");
        FAIL();
    } catch (const AttachmentError &error) {
        EXPECT_EQ(error.errorDescription(), "Image not found: gone.png");
    }
    EXPECT_FALSE(store().renameAttachment("plain.pdf", "other.png"));
    // plan.jpg is free, so it is the changed extension that stops this rename.
    EXPECT_FALSE(store().renameAttachment("sketch.png", "plan.jpg"));
    // taken.png is free, but the stroke file would have to move onto the existing taken.paperkit.
    // The whole rename is declined before anything moves, as the next check shows.
    EXPECT_FALSE(store().renameAttachment("sketch.png", "taken.png"));
    EXPECT_TRUE(has("sketch.png") && has("sketch.paperkit"));

    // Each bad name is tried as the target and as the source, since either one could lead out of
    // the folder.
    for (const QString &bad : { QString("../x.png"), QString("a/b.png"), QString(".."), QString() }) {
        EXPECT_EQ(refusal([&] { store().renameAttachment("plain.pdf", bad); }), AttachmentError::Case::invalidName)
            << bad.toStdString();
        EXPECT_EQ(refusal([&] { store().renameAttachment(bad, "y.pdf"); }), AttachmentError::Case::invalidName)
            << bad.toStdString();
    }
    EXPECT_TRUE(has("plain.pdf"));

    EXPECT_TRUE(store().renameAttachment("sketch.png", "plan.png"));
    EXPECT_TRUE(has("plan.png") && has("plan.paperkit"));
    EXPECT_FALSE(has("sketch.png") || has("sketch.paperkit"));
    // A change of case alone must work. On a file system that ignores case, the new name already
    // seems to exist, yet it is the same file and not a clash.
    EXPECT_TRUE(store().renameAttachment("plain.pdf", "Plain.pdf"));
    EXPECT_TRUE(has("Plain.pdf"));
}

TEST_F(AttachmentsFixture, AFailedSidecarMoveRollsTheDrawingBack)
{
    put("d.png", "picture");
    put("d.drawing", "pencil");
    put("d.paperkit", "paper");
    int moves = 0;
    // Counts the moves and passes the others on to the real one. Testing for exactly 3 lets later
    // moves succeed, so a rollback that goes through the same hook is able to finish.
    QHAttachmentManager::setFileMoverForTesting([&](const QString &from, const QString &to) {
        // The third move (the second sidecar) fails.
        if (++moves == 3)
            throw QHSystemError(QStringLiteral("POSIX"), 5, QStringLiteral("Input/output error"));
        QHFileCreate::moveWithoutReplacing(from, to);
    });
    // EXPECT_THROW lets the test carry on after a failure, so the hook below is still removed. The
    // error of the failed move is what reaches the caller.
    EXPECT_THROW(store().renameAttachment("d.png", "e.png"), QHSystemError);
    // The hook refers to the local counter and would outlive it if it stayed installed.
    QHAttachmentManager::setFileMoverForTesting(std::nullopt);
    // The three contents differ, so these checks also catch a file put back under another one's
    // name.
    EXPECT_EQ(QHTest::readFile(file("d.png")), "picture");
    EXPECT_EQ(QHTest::readFile(file("d.drawing")), "pencil");
    EXPECT_EQ(QHTest::readFile(file("d.paperkit")), "paper");
    EXPECT_FALSE(has("e.png") || has("e.drawing") || has("e.paperkit"));
}

TEST_F(AttachmentsFixture, AReadOnlyCollectionKeepsItsAttachmentsAndNotes)
{
    put("old.png");
    collection.write("n.md", "![x](old.png)\n");
    collection.setMode(QHCollectionMode::readOnly);
    EXPECT_EQ(
        refusal([] { store().renameAttachment("old.png", "new.png"); }), AttachmentError::Case::collectionReadOnly);
    EXPECT_EQ(refusal([] { store().deleteAttachment("old.png"); }), AttachmentError::Case::collectionReadOnly);
    // Unlike renaming and deleting, this call does not throw in a read-only collection. It returns
    // quietly and leaves the note alone.
    store().updateReferences("old.png", "new.png");
    EXPECT_TRUE(has("old.png"));
    EXPECT_EQ(collection.bytes("n.md"), "![x](old.png)\n");
}

TEST_F(AttachmentsFixture, ARenameIsCarriedIntoClosedNotesTheIndexAndBoards)
{
    // updateReferences only carries names over and moves no file, so the picture is already in
    // place under its new name.
    put("new.png");
    // Holds both hits and near misses. A target counts when the parentheses hold exactly the name,
    // with or without `.attachments/`, so even the bare "(old.png)" changes, while the one with a
    // title and the one under img/ stay.
    const QByteArray closedBefore = "![x](old.png) and [y](.attachments/old.png)\n"
                                    "![t](old.png \"title\") [z](img/old.png) (old.png)\n";
    collection.write("closed.md", closedBefore);
    collection.write("open.md", "![x](old.png)\n");
    collection.write("other.txt", "![x](old.png)\n");
    collection.write("sub/deep.md", "![x](old.png)\n");
    const QUuid twice = QUuid::createUuid();
    const QUuid none = QUuid::createUuid();
    {
        // The block ends the context after saving, so the store starts from rows that are already
        // stored.
        auto context = QHModelContainer::shared().newContext();
        auto a = QHNote::create("a");
        a->setId(twice);
        // The name appears twice so that replacing just the first occurrence would be caught.
        a->setImageAttachments({ "old.png", "keep.png", "old.png" });
        auto b = QHNote::create("b");
        b->setId(none);
        // Both names contain "old.png" without being equal to it, so a substring replacement would
        // damage them.
        b->setImageAttachments({ "xold.png", "old.png.bak" });
        context->insert(a);
        context->insert(b);
        context->save();
    }
    QHDocumentController controller;
    auto open = QHDocumentTest::open(collection.path("open.md"));
    // Registering the document is what sets open.md apart from closed.md: its file is left alone
    // while it is open.
    controller.addDocument(open.get());

    QStringList boards;
    QHAttachmentManager::setBoardReferenceRewriter(
        [&](const QString &from, const QString &to, const QString &folder) { boards << from << to << folder; });
    QVariantMap posted;
    QObject observer;
    // Delivery on the posting thread matters because no event loop runs before the checks below.
    QHNotificationCenter::defaultCenter().addObserver(QHAttachmentManager::attachmentRenamedNotification, &observer,
        QHNotificationCenter::Delivery::postingThread,
        [&](const QHNotification &notification) { posted = notification.userInfo; });

    store().updateReferences("old.png", "new.png");
    QHAttachmentManager::setBoardReferenceRewriter({});
    // The controller was given a raw pointer, and the document is declared later and so destroyed
    // first.
    controller.removeDocument(open.get());

    EXPECT_EQ(collection.bytes("closed.md"),
        "![x](new.png) and [y](.attachments/new.png)\n![t](old.png \"title\") [z](img/old.png) (new.png)\n");
    EXPECT_EQ(collection.bytes("open.md"), "![x](old.png)\n");
    EXPECT_EQ(collection.bytes("other.txt"), "![x](old.png)\n");
    EXPECT_EQ(collection.bytes("sub/deep.md"), "![x](old.png)\n");
    EXPECT_EQ(collection.row(twice)->imageAttachments(), QStringList({ "new.png", "keep.png", "new.png" }));
    EXPECT_EQ(collection.row(none)->imageAttachments(), QStringList({ "xold.png", "old.png.bak" }));
    // The rewriter receives the collection's folder, not the attachments folder inside it.
    EXPECT_EQ(boards, QStringList({ "old.png", "new.png", collection.folder.path() }));
    EXPECT_EQ(posted.value("oldName").toString(), "old.png");
    EXPECT_EQ(posted.value("newName").toString(), "new.png");

    // The observer is still registered, so a map that stays empty shows that identical names post
    // nothing.
    posted.clear();
    store().updateReferences("same.png", "same.png");
    EXPECT_TRUE(posted.isEmpty());
}

TEST_F(AttachmentsFixture, ANoteLinkedFromOutsideIsNotRewritten)
{
    QTemporaryDir outside;
    QHTest::writeFile(outside.filePath("elsewhere.md"), "![x](old.png)\n");
    // By name and place this is a top-level note, but writing to it would change a file outside
    // the collection.
    ASSERT_TRUE(QFile::link(outside.filePath("elsewhere.md"), collection.path("linked.md")));
    store().updateReferences("old.png", "new.png");
    EXPECT_EQ(QHTest::readFile(outside.filePath("elsewhere.md")), "![x](old.png)\n");
}

TEST_F(AttachmentsFixture, NoteFilesForTheRewriteAreTheTopLevelMarkdownFiles)
{
    collection.write("a.md", "");
    collection.write("B.MD", "");
    collection.write(".hidden.md", "");
    collection.write("c.txt", "");
    collection.write("sub/d.md", "");
    // The extension is matched without case, and hidden files and subfolders are skipped. "B.MD"
    // comes before "a.md", so this order respects case, unlike the attachment listing.
    EXPECT_EQ(
        store().noteFilesForReferenceRewrite(), QStringList({ collection.path("B.MD"), collection.path("a.md") }));
}

TEST_F(AttachmentsFixture, DeletingADrawingTakesItsSidecars)
{
    put("sketch.png");
    put("sketch.paperkit");
    put("sketch.drawing");
    put("photo.png");
    put("photo.jpg");
    put("photo.paperkit.png");
    store().deleteAttachment("sketch.png");
    EXPECT_FALSE(has("sketch.png") || has("sketch.paperkit") || has("sketch.drawing"));
    // photo.png shares the stem but is a picture in its own right, not a sidecar, so it must
    // survive.
    store().deleteAttachment("photo.jpg");
    EXPECT_TRUE(has("photo.png"));
    EXPECT_FALSE(has("photo.jpg"));
    // A second delete is reported as an error instead of passing as already done.
    EXPECT_EQ(refusal([] { store().deleteAttachment("photo.jpg"); }), AttachmentError::Case::fileNotFound);
    EXPECT_EQ(refusal([] { store().deleteAttachment("../closed.md"); }), AttachmentError::Case::invalidName);
}

TEST_F(AttachmentsFixture, SavingADrawing)
{
    // The capital extension shows that PNG is recognised in either case and that the picture's
    // name is kept as given.
    put("Sketch.PNG", "old picture");
    put("Sketch.drawing", "pencil");
    QString updated;
    QObject observer;
    QHNotificationCenter::defaultCenter().addObserver(QHDrawingAttachment::drawingUpdatedNotification, &observer,
        QHNotificationCenter::Delivery::postingThread,
        [&](const QHNotification &notification) { updated = notification.userInfo.value("filename").toString(); });
    store().saveDrawing("picture", "strokes", "Sketch.PNG");
    EXPECT_EQ(QHTest::readFile(file("Sketch.PNG")), "picture");
    EXPECT_EQ(QHTest::readFile(file("Sketch.paperkit")), "strokes");
    // The new strokes replace the older .drawing file, which would otherwise remain beside the
    // picture as a second, outdated source of ink.
    EXPECT_FALSE(has("Sketch.drawing"));
    EXPECT_EQ(updated, "Sketch.PNG");
    EXPECT_EQ(store().liveInk("Sketch.PNG"), QHDrawingAttachment::Ink::paperKit);

    try {
        store().saveDrawing("p", "s", "photo.jpg");
        FAIL();
    } catch (const AttachmentError &error) {
        EXPECT_EQ(error.kind(), AttachmentError::Case::unsupportedFormat);
        EXPECT_EQ(error.payload(), "jpg");
    }
    EXPECT_EQ(refusal([] { store().saveDrawing("p", "s", "../x.png"); }), AttachmentError::Case::invalidName);
}

TEST_F(AttachmentsFixture, AFailedPictureWritePutsTheSidecarBack)
{
    put("d.paperkit", "old strokes");
    // Something other than a file under the picture's name: its write fails.
    QDir(attachments()).mkdir("d.png");
    // The old strokes survive a failed picture write, so the picture and its sidecar never end up
    // from different versions.
    EXPECT_ANY_THROW(store().saveDrawing("picture", "new strokes", "d.png"));
    EXPECT_EQ(QHTest::readFile(file("d.paperkit")), "old strokes");

    QDir(attachments()).mkdir("e.png");
    EXPECT_ANY_THROW(store().saveDrawing("picture", "new strokes", "e.png"));
    // With no earlier sidecar to restore, undoing the save means leaving none behind.
    EXPECT_FALSE(QFileInfo::exists(file("e.paperkit")));
}

TEST_F(AttachmentsFixture, ADrawingThroughALinkOutOfTheFolderIsRefused)
{
    QTemporaryDir outside;
    QHTest::writeFile(outside.filePath("target.png"), "keep");
    // Nothing has created the folder yet, and a link cannot be made in a missing one.
    QDir().mkpath(attachments());
    ASSERT_TRUE(QFile::link(outside.filePath("target.png"), file("d.png")));
    // The name itself is valid, so this is not an AttachmentError: the refusal concerns where the
    // link leads.
    EXPECT_THROW(store().saveDrawing("picture", "strokes", "d.png"), QHSyncError);
    EXPECT_EQ(QHTest::readFile(outside.filePath("target.png")), "keep");
}

TEST_F(AttachmentsFixture, SavingANewDrawing)
{
    // A name of nothing but white space falls back to "attachment", whereas nullopt in the next
    // save asks for a generated name.
    EXPECT_EQ(store().saveNewDrawing("p", "s", QString(" \t ")), "attachment.png");
    EXPECT_TRUE(has("attachment.paperkit"));
    const QString generated = store().saveNewDrawing("p", "s", std::nullopt);
    EXPECT_TRUE(QHDrawingAttachment::hasGeneratedName(generated)) << generated.toStdString();
    const QString prefixed = store().saveNewDrawing("p2", "s2", QString("attachment"));
    EXPECT_TRUE(prefixed.endsWith("_attachment.png")) << prefixed.toStdString();
    // The sidecar takes its name from the final, prefixed picture name. Using the requested name
    // would have overwritten the first drawing's strokes.
    EXPECT_EQ(QHTest::readFile(file(QHDrawingAttachment::paperKitName(prefixed))), "s2");
    EXPECT_EQ(QHTest::readFile(file("attachment.paperkit")), "s");
}

TEST(QHAttachmentManager, InvalidCharacters)
{
    // Each kind is named once, so the two parentheses give a single entry. A name with nothing to
    // report gives nullopt, not an empty string.
    EXPECT_EQ(QHAttachmentManager::invalidCharacters("a b:(c).png"), "spaces, colons, parentheses");
    EXPECT_EQ(QHAttachmentManager::invalidCharacters("a\tb/c\\d"), "tabs, slashes, backslashes");
    EXPECT_EQ(QHAttachmentManager::invalidCharacters("plain-name_1.png"), std::nullopt);
}
