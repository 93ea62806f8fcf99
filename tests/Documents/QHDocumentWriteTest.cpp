// Writing a note document back: what the front matter carries, which lines of a file stay as they
// were, the modification date, the refusals, and the check that never writes over a change made
// elsewhere.

#include "QHDocumentTestSupport.h"

#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/NoteFiles/QHDocumentPresenter.h"
#include "QHCore/NoteFormat/QHFileDates.h"
#include "QHCore/NoteFormat/QHSyncError.h"
#include "Quillhive/Documents/QHDocumentError.h"
#include "Quillhive/Documents/QHFrontMatterRouter.h"

#include <QProcess>

using namespace QHDocumentTest;

namespace {

// Splitting keeps the empty piece after a final line break, so "a\n" gives "a" and "". Callers
// that insert before the last element rely on it. A carriage return would stay at the end of its
// line.
QStringList linesOf(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes).split(u'\n');
}

QHFileFrontMatter frontMatterOf(const QByteArray &bytes)
{
    return QHFileFrontMatter::parseDocument(QString::fromUtf8(bytes)).frontMatter;
}

// A document that counts the outside changes its presenter reports.
class WatchedDocument : public QHDocument {
public:
    // Public, so that the test can poll it while it waits for the watcher.
    int outsideChanges = 0;

protected:
    // The base class is not called, so its own handling of an outside change does not run. The
    // document keeps its text, and the following save has to find the conflict itself.
    void presentedItemDidChange() override { ++outsideChanges; }
};

} // namespace

// The first save runs before the test has put a row for the note in the index, the second after.
// That way the flags in the second file can be traced to the row.
TEST(QHDocumentWrite, ANoteIsWrittenFromItsFieldsWithTheIndexsFlags)
{
    QHTestCollection collection;
    const QString path = place(collection.folder.path(), QStringLiteral("note.md"));
    const auto document = open(path);
    edit(*document, document->documentText + QStringLiteral("- [ ] Milk\n"));
    // Set after the edit and without a change count of its own: the change already counted is
    // enough for the save to carry the folds along.
    document->foldedIndices = { 2 };
    ASSERT_EQ(save(*document), nullptr);

    const QByteArray written = collection.bytes(QStringLiteral("note.md"));
    const QHFileFrontMatter::Document reread = QHFileFrontMatter::parseDocument(QString::fromUtf8(written));
    EXPECT_EQ(reread.frontMatter.id, *document->noteID);
    EXPECT_EQ(reread.frontMatter.created, document->createdDate);
    EXPECT_EQ(reread.frontMatter.title, QStringLiteral("note"));
    EXPECT_EQ(reread.frontMatter.foldedIndices, QList<qint64> { 2 });
    EXPECT_EQ(reread.body, document->documentText);
    // The digest covers the whole file as written, front matter included, not just the body. It
    // has to match the bytes on disk, or the next save could take our own write for someone
    // else's.
    EXPECT_EQ(document->lastKnownContentDigest(), QHFileFrontMatter::computeRawDigest(written));
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_FALSE(document->isSavingInProgress());

    // The index row's flags reach the file, whatever the file said.
    auto context = collection.context();
    auto row = QHNote::create(QStringLiteral("note"));
    // The row carries both the note's identity and its path, and the context is saved before the
    // document is, so the flags are stored by the time the note is written.
    row->setId(*document->noteID);
    row->setFileURL(path);
    row->setIsFavourite(true);
    row->setStatus(QStringLiteral("archived"));
    context->insert(row);
    context->save();
    edit(*document, document->documentText + QStringLiteral("- [ ] Eggs\n"));
    ASSERT_EQ(save(*document), nullptr);
    const QHFileFrontMatter flagged = frontMatterOf(collection.bytes(QStringLiteral("note.md")));
    EXPECT_TRUE(flagged.isFavourite);
    EXPECT_TRUE(flagged.isArchived);
    // The row was not made a book, so the file must not say it is one.
    EXPECT_FALSE(flagged.isBook);
}

// Without an index row the flags the file carries stay: a save never clears them by default.
TEST(QHDocumentWrite, WithoutAnIndexRowTheFlagsOfTheReplacedFileStay)
{
    QHTestCollection collection;
    QByteArray note = fixture("note.md");
    // The two flags are put in after the cursor line of the fixture. If that exact line were
    // absent, nothing would be inserted and the favourite and book checks below would fail.
    note.replace("qh-cursor: 7\n", "qh-cursor: 7\nqh-favourite: true\nqh-book: true\n");
    QHTest::writeFile(collection.path(QStringLiteral("flags.md")), note);
    const auto document = open(collection.path(QStringLiteral("flags.md")));
    // Just the text changes. The favourite and book flags must therefore come through from the
    // file being replaced, while the archived flag, which was not put in, stays off.
    edit(*document, QStringLiteral("# Changed\n"));
    ASSERT_EQ(save(*document), nullptr);
    const QHFileFrontMatter written = frontMatterOf(collection.bytes(QStringLiteral("flags.md")));
    EXPECT_TRUE(written.isFavourite);
    EXPECT_TRUE(written.isBook);
    EXPECT_FALSE(written.isArchived);
}

TEST(QHDocumentWrite, ACursorOnlySaveKeepsTheModificationDateABodyEditMovesIt)
{
    QHTestCollection collection;
    const QString path = collection.path(QStringLiteral("note.md"));
    // A fixed date well in the past, so that a save which moves the date cannot be confused with
    // one that keeps it.
    const QDateTime old = QDateTime(QDate(2022, 1, 2), QTime(3, 4, 5), Qt::UTC);
    QHTest::writeFile(path, fixture("note.md"), old);
    const auto document = open(path);

    // The cursor is set directly and the change counted by hand, so the text stays the same. The
    // save must still write the new cursor, which the next check proves, and yet leave the old
    // date on the file.
    document->cursorIndex = 3;
    document->updateChangeCount(QHBaseDocument::ChangeType::done);
    ASSERT_EQ(save(*document), nullptr);
    EXPECT_TRUE(collection.bytes(QStringLiteral("note.md")).contains("qh-cursor: 3"));
    EXPECT_EQ(qhContentModificationDate(path), old);

    edit(*document, document->documentText + QStringLiteral("- [ ] Milk\n"));
    ASSERT_EQ(save(*document), nullptr);
    // More than a year past the old date is enough to show it moved, without depending on the
    // clock to the second.
    EXPECT_GT(*qhContentModificationDate(path), old.addYears(1));

    // A property edit not yet on disk moves it too.
    const QDateTime moved = *qhContentModificationDate(path);
    // The date is put back by hand first. Otherwise it would already be recent from the body edit,
    // and a save that left it alone would pass the check below.
    qhSetContentModificationDate(path, old);
    document->userProperties.insert(QStringLiteral("status"), QStringLiteral("done"));
    // Property edits are counted apart from the text. The save brings the saved count up to this
    // one, here 1 and 1; a difference between the two marks a property edit not yet on disk.
    ++document->userPropertyEdits;
    document->updateChangeCount(QHBaseDocument::ChangeType::done);
    ASSERT_EQ(save(*document), nullptr);
    EXPECT_GE(*qhContentModificationDate(path), moved);
    EXPECT_EQ(document->userPropertyEditsSaved, 1);

    // Once saved, the property edit no longer moves it.
    const QDateTime saved = *qhContentModificationDate(path);
    // With both counts equal and the body unchanged, this is a cursor-only save again and the date
    // must stay exactly as it was.
    document->cursorIndex = 5;
    document->updateChangeCount(QHBaseDocument::ChangeType::done);
    ASSERT_EQ(save(*document), nullptr);
    EXPECT_EQ(qhContentModificationDate(path), saved);
}

TEST(QHDocumentWrite, AReadOnlyCollectionRefusesTheSave)
{
    QHTestCollection collection;
    const QString path = place(collection.folder.path(), QStringLiteral("note.md"));
    const auto document = open(path);
    // The mode changes after the note was opened, so the refusal has to come from the save and not
    // from the opening.
    collection.setMode(QHCollectionMode::readOnly);
    edit(*document, QStringLiteral("# Changed\n"));
    // The cast gives null both when the save succeeds and when it fails with another kind of
    // error, so the assertion after it covers both before the error is read.
    const auto error = std::dynamic_pointer_cast<const QHDocumentError>(save(*document));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), QStringLiteral("QHDocument"));
    EXPECT_EQ(error->code(), -2);
    EXPECT_EQ(error->errorDescription(), QStringLiteral("This collection is read-only. Notes cannot be modified."));
    EXPECT_EQ(collection.bytes(QStringLiteral("note.md")), fixture("note.md"));
    // A refused save leaves the change pending, so the user's text is not taken for saved. The
    // saving flag must still be cleared, since the save has ended.
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_FALSE(document->isSavingInProgress());
}

TEST(QHDocumentWrite, AnotherApplicationsBlockKeepsItsLinesAndGainsOnlyOurIdAndCreated)
{
    QHTestCollection collection;
    const QString path = place(collection.folder.path(), QStringLiteral("foreign.md"));
    const auto document = open(path);
    edit(*document, document->documentText + QStringLiteral("- Foundation\n"));
    ASSERT_EQ(save(*document), nullptr);

    QStringList written = linesOf(collection.bytes(QStringLiteral("foreign.md")));
    EXPECT_EQ(written.value(1), QStringLiteral("id: ") + document->noteID->toString(QUuid::WithoutBraces).toUpper());
    EXPECT_TRUE(written.value(2).startsWith(QStringLiteral("created: ")));
    // Both added lines are taken out again, so that the rest can be compared with the fixture as a
    // whole; any reordered or reformatted line would show.
    written.remove(1, 2);
    QStringList expected = linesOf(fixture("foreign.md"));
    // The last element is the empty piece after the final line break. Inserting before it puts the
    // new item at the end of the text and keeps that line break.
    expected.insert(expected.size() - 1, QStringLiteral("- Foundation"));
    EXPECT_EQ(written, expected);

    // Read back, it is the same note.
    const auto reread = open(path);
    EXPECT_EQ(reread->noteID, document->noteID);
    EXPECT_EQ(reread->documentText, document->documentText);
}

// A property renamed across the collection while the note is open reaches its file, though the
// rename keeps the note's date and the block is another application's.
TEST(QHDocumentWrite, APropertyChangedQuietlyInAnotherApplicationsBlockIsWritten)
{
    QHTestCollection collection;
    const QString path = collection.path(QStringLiteral("note.md"));
    QHTest::writeFile(path, QByteArray("---\nstatus: Open\n---\n# Bills\n"));
    const auto document = open(path);
    // The change works on a copy, since the front matter comes in as const. The rename is a
    // removal and an insertion: "status" goes and "state" takes over its value.
    QHFrontMatterRouter::applyToOpenDocument(*document, true, [](const QHFileFrontMatter &fm) {
        QHFileFrontMatter changed = fm;
        changed.userProperties.remove(QStringLiteral("status"));
        changed.userProperties.insert(QStringLiteral("state"), QStringLiteral("Open"));
        return changed;
    });
    // The text was not edited, so the renamed property alone must be reason enough to write the
    // file.
    ASSERT_EQ(save(*document), nullptr);
    const QString written = QString::fromUtf8(collection.bytes(QStringLiteral("note.md")));
    // The line breaks on both sides make this match a whole line, not a part of a longer key or
    // value.
    EXPECT_TRUE(written.contains(QStringLiteral("\nstate: Open\n"))) << qPrintable(written);
    EXPECT_FALSE(written.contains(QStringLiteral("status:"))) << qPrintable(written);
    EXPECT_TRUE(written.endsWith(QStringLiteral("---\n# Bills\n"))) << qPrintable(written);
}

// Other programs, sync tools and version control see only the lines the user changed.
TEST(QHDocumentWrite, ANoteAnotherApplicationWroteKeepsTheBytesOfEveryLineTheUserDidNotChange)
{
    for (const QString &lineBreak : { QStringLiteral("\n"), QStringLiteral("\r\n") }) {
        SCOPED_TRACE(lineBreak == u"\n" ? "LF" : "CR LF");
        QHTestCollection collection;
        // Every %1 is replaced by the same line break, so one pattern yields the note in both
        // styles, each with a list item indented by two spaces.
        const QString original = QStringLiteral("---%1tags: [a]%1---%1- item%1  - nested%1").arg(lineBreak);
        const QString path = collection.path(QStringLiteral("note.md"));
        QHTest::writeFile(path, original.toUtf8());
        const auto document = open(path);
        // In memory the text has plain line feeds and a tab per level, whatever the file uses. The
        // save has to turn both back into the file's own style.
        ASSERT_EQ(document->documentText, QStringLiteral("- item\n\t- nested\n"));
        edit(*document, QStringLiteral("- item typed\n\t- nested\n"));
        ASSERT_EQ(save(*document), nullptr);

        const QByteArray written = collection.bytes(QStringLiteral("note.md"));
        // Splitting at the file's own line break also catches mixed endings: in the CR LF pass a
        // bare line feed would stay inside a piece and fail the comparison.
        QStringList lines = QString::fromUtf8(written).split(lineBreak);
        EXPECT_EQ(lines.value(1), QStringLiteral("id: ") + document->noteID->toString(QUuid::WithoutBraces).toUpper());
        EXPECT_TRUE(lines.value(2).startsWith(QStringLiteral("created: ")));
        lines.remove(1, 2);
        // "- item" occurs once in the original, so the replacement gives the expected file: the
        // nested line must keep its two spaces and not become a tab.
        EXPECT_EQ(
            lines.join(lineBreak), QString(original).replace(QStringLiteral("- item"), QStringLiteral("- item typed")));

        // Saved again, nothing more changes; read again, it is the same note.
        ASSERT_EQ(save(*document), nullptr);
        // The identity and creation lines must not be added a second time, nor the creation date
        // change, so the bytes are compared as a whole.
        EXPECT_EQ(collection.bytes(QStringLiteral("note.md")), written);
        const auto reread = open(path);
        EXPECT_EQ(reread->documentText, document->documentText);
        edit(*reread, reread->documentText + QStringLiteral("- more\n"));
        ASSERT_EQ(save(*reread), nullptr);
        // The new line follows the file's line break too: with CR LF the file grows by "-
        // more\r\n", although the text in memory was given a plain line feed.
        EXPECT_EQ(collection.bytes(QStringLiteral("note.md")), written + "- more" + lineBreak.toUtf8());
    }
}

// A note without front matter of ours is the other application's until the user changes it.
TEST(QHDocumentWrite, AnUnchangedForeignOrPlainNoteIsNotWritten)
{
    const auto typed = [](QHDocument &document) { edit(document, document.documentText + QStringLiteral("- c\n")); };
    // A property edit takes three steps: the value, the property edit count, and the document's
    // change count. The text is left alone.
    const auto propertySet = [](QHDocument &document) {
        document.userProperties.insert(QStringLiteral("status"), QStringLiteral("done"));
        ++document.userPropertyEdits;
        document.updateChangeCount(QHBaseDocument::ChangeType::done);
    };
    // The foreign note gets a text change and the plain one a property. The plain note has no
    // block, so one is created, and its lines must end in CR LF like the body. In both, the nested
    // item keeps its two spaces.
    const struct {
        const char *name;
        QByteArray bytes;
        std::function<void(QHDocument &)> firstChange;
        QByteArray writtenEnd;
    } cases[] = {
        { "foreign", "---\ntags: [a]\n---\n- a\n  - b\n", typed, "\n---\n- a\n  - b\n- c\n" },
        { "plain", "- a\r\n  - b\r\n", propertySet, "\r\nstatus: done\r\n---\r\n- a\r\n  - b\r\n" },
    };
    const QDateTime old = QDateTime(QDate(2022, 1, 2), QTime(3, 4, 5), Qt::UTC);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QHTestCollection collection;
        const QString path = collection.path(QStringLiteral("note.md"));
        QHTest::writeFile(path, c.bytes, old);
        const auto document = open(path);
        int saved = 0;
        // Counting the signal tells a save that wrote from one that ended without an error but had
        // nothing to write.
        QObject::connect(document.get(), &QHBaseDocument::documentSaved, [&] { ++saved; });

        // No error is reported although nothing is written: an unchanged note is no failure.
        EXPECT_EQ(save(*document), nullptr);
        // The cursor and the folds are no change of the note's.
        document->cursorIndex = 3;
        document->updateChangeCount(QHBaseDocument::ChangeType::done);
        EXPECT_EQ(autosave(*document), nullptr);
        EXPECT_EQ(collection.bytes(QStringLiteral("note.md")), c.bytes);
        EXPECT_EQ(qhContentModificationDate(path), old);
        EXPECT_EQ(saved, 0);
        // The cursor change was counted as an edit, so the skipped autosave has to clear it;
        // otherwise the note would stay marked as edited with nothing to write.
        EXPECT_FALSE(document->isDocumentEdited()) << "the file holds the note as it stands";

        c.firstChange(*document);
        ASSERT_EQ(save(*document), nullptr);
        const QByteArray written = collection.bytes(QStringLiteral("note.md"));
        EXPECT_TRUE(written.contains("id: ")) << written.constData();
        EXPECT_TRUE(written.endsWith(c.writtenEnd)) << written.constData();
        // Still counted from the start of the row: the save and the autosave before added nothing,
        // so this one signal belongs to the first real change.
        EXPECT_EQ(saved, 1);
    }
}

TEST(QHDocumentWrite, AnOutsideFileKeepsItsOwnIndentation)
{
    QTemporaryDir outside;
    const QString path = place(outside.path(), QStringLiteral("two-space-lists.md"));
    const auto document = open(path);
    // The rest of the test depends on the document being treated as a plain outside file, so it
    // stops here if it is not.
    ASSERT_TRUE(document->isExternalPlain);
    ASSERT_EQ(save(*document), nullptr);
    EXPECT_EQ(QHTest::readFile(path), fixture("two-space-lists.md")) << "saved unedited, byte for byte";

    edit(*document, document->documentText + QStringLiteral("\t- Maps\n"));
    ASSERT_EQ(save(*document), nullptr);
    // The tab typed in memory becomes the two spaces this file uses. Comparing the whole file also
    // shows that no front matter was added.
    EXPECT_EQ(QHTest::readFile(path), fixture("two-space-lists.md") + "  - Maps\n");
}

// Nothing is reported saved that was not written.
TEST(QHDocumentWrite, AnAutosaveOfAnEmptyOutsideTextWritesNothingAndStaysEdited)
{
    QTemporaryDir outside;
    const QString path = place(outside.path(), QStringLiteral("two-space-lists.md"));
    const auto document = open(path);
    // Spaces and a line break count as empty here, so a text without any visible character must
    // not replace the file by itself.
    edit(*document, QStringLiteral("  \n"));
    // The autosave finishes without an error, so its result alone does not say that anything was
    // written; the edited flags below do.
    EXPECT_EQ(autosave(*document), nullptr);
    EXPECT_EQ(QHTest::readFile(path), fixture("two-space-lists.md"));
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_TRUE(document->hasUnautosavedChanges());

    // An explicit save writes what the user left.
    EXPECT_EQ(save(*document), nullptr);
    EXPECT_EQ(QHTest::readFile(path), QByteArray("  \n"));
    EXPECT_FALSE(document->isDocumentEdited());
}

TEST(QHDocumentWrite, AnOutlineIsWrittenWithItsRoundTripOrNotAtAll)
{
    // Installed before the document is opened, because reading the outline is what gives it its
    // round trip.
    const OutlinesInstalled outlines;
    QTemporaryDir outside;
    const QString path = outside.filePath(QStringLiteral("plan.bike"));
    QHTest::writeFile(path, "- a\n");
    const auto document = open(path);
    edit(*document, QStringLiteral("- a\n- b\n"));
    ASSERT_EQ(save(*document), nullptr);
    EXPECT_EQ(QHTest::readFile(path), QByteArray("- a\n- b\n"));
    // The format counts a write on the round trip it is handed. Had the save worked on a clone and
    // dropped it, the document's own would still say 0.
    EXPECT_EQ(static_cast<FakeOutlineFiles::RoundTrip &>(*document->externalRoundTrip).writes, 1)
        << "the document keeps the round trip the write updated";

    // Without its round trip an outline is not written, and the save says so.
    document->externalRoundTrip.reset();
    edit(*document, QStringLiteral("- c\n"));
    const auto error = std::dynamic_pointer_cast<const QHDocumentError>(save(*document));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), -3);
    EXPECT_TRUE(error->errorDescription().contains(QStringLiteral("“plan.bike”")));
    // The file keeps the text of the last good save, and the refused change stays pending in the
    // document.
    EXPECT_EQ(QHTest::readFile(path), QByteArray("- a\n- b\n"));
    EXPECT_TRUE(document->isDocumentEdited());

    // A package's text is written inside it.
    const QString package = outside.filePath(QStringLiteral("Plan.biked"));
    QHTest::writeFile(package + QStringLiteral("/text.bike"), "- c\n");
    QHTest::writeFile(package + QStringLiteral("/info.json"), "{}");
    const auto packaged = open(package);
    edit(*packaged, QStringLiteral("- c\n- d\n"));
    ASSERT_EQ(save(*packaged), nullptr);
    EXPECT_EQ(QHTest::readFile(package + QStringLiteral("/text.bike")), QByteArray("- c\n- d\n"));
    // The package's other file must survive the save unchanged, whichever way the text is put in
    // place.
    EXPECT_EQ(QHTest::readFile(package + QStringLiteral("/info.json")), QByteArray("{}"));
}

// Our own saves are never taken for changes made elsewhere, and a change made elsewhere is never
// written over.
TEST(QHDocumentWrite, OwnSavesRaiseNoOutsideChangeAndAnOutsideChangeFailsTheNextSave)
{
    QHTestCollection collection;
    const QString path = place(collection.folder.path(), QStringLiteral("note.md"));
    const auto document = open<WatchedDocument>(path);
    document->startPresenting();
    // Many saves in quick succession give a late notice of one save the chance to arrive during
    // another, where it could be mistaken for an outside change.
    for (int i = 0; i < 20; ++i) {
        edit(*document, document->documentText + QStringLiteral("- line %1\n").arg(i));
        ASSERT_EQ(save(*document), nullptr) << "save " << i;
    }
    // A full wait and not a poll, because the test expects that nothing happens: late notices need
    // time to arrive before the zero means anything.
    QHEventWait::wait(1500);
    EXPECT_EQ(document->outsideChanges, 0);

    QProcess shell;
    // The byte is added by another process, so it does not pass through our own writing code. The
    // path is handed over as $0 and quoted there, so a space in it cannot split it.
    shell.start(QStringLiteral("/bin/sh"), { QStringLiteral("-c"), QStringLiteral("printf x >> \"$0\""), path });
    ASSERT_TRUE(shell.waitForFinished(5000));
    // This also gives the zero above its meaning: the watcher does report changes, so it was
    // silent because there was none to report.
    EXPECT_TRUE(QHEventWait::until([&] { return document->outsideChanges == 1; }, 5000)) << "the watcher runs";

    const QByteArray changed = collection.bytes(QStringLiteral("note.md"));
    ASSERT_TRUE(changed.endsWith("x"));
    // The document still holds the text from before the outside change, so writing it now would
    // lose the added byte. The save must fail with its own error case.
    edit(*document, document->documentText + QStringLiteral("- mine\n"));
    const auto error = std::dynamic_pointer_cast<const QHSyncError>(save(*document));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), QHSyncError::Case::changedOnDisk);
    EXPECT_EQ(collection.bytes(QStringLiteral("note.md")), changed) << "the byte stays";
    EXPECT_TRUE(document->isDocumentEdited());
    // The presenter ends up knowing the digest of the changed file, although the save was refused.
    EXPECT_EQ(document->presenter()->lastKnownContentDigest(), QHFileFrontMatter::computeRawDigest(changed));
}

TEST(QHDocumentWrite, ADeletedFileIsNotRecreated)
{
    QHTestCollection collection;
    const QString path = place(collection.folder.path(), QStringLiteral("note.md"));
    const auto document = open(path);
    // Removed after opening, so the document still has its path and text and could write the file
    // again if the save did not check.
    QFile::remove(path);
    edit(*document, QStringLiteral("# Still here\n"));
    EXPECT_TRUE(save(*document));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(document->isDocumentEdited());
}

// Save To writes a copy and leaves the document as it was; Save As moves it to the new file.
TEST(QHDocumentWrite, SaveToAndSaveAs)
{
    QHTestCollection collection;
    const QString path = place(collection.folder.path(), QStringLiteral("note.md"));
    const auto document = open(path);
    edit(*document, QStringLiteral("# Copy me\n"));

    const QString copy = collection.path(QStringLiteral("copy.md"));
    // The completion is passed on through waitFor, so an error from either call comes back just as
    // it does for a plain save.
    ASSERT_EQ(waitFor([&](auto done) { document->saveDocumentTo(copy, std::move(done)); }), nullptr);
    EXPECT_TRUE(QHTest::readFile(copy).endsWith("# Copy me\n"));
    EXPECT_EQ(document->fileURL(), path);
    EXPECT_TRUE(document->isDocumentEdited());
    // If writing the copy had replaced what the document knows of its own file, this save could be
    // refused as a change made elsewhere.
    EXPECT_EQ(save(*document), nullptr) << "the document's own file is still in step with it";

    const QString moved = collection.path(QStringLiteral("Moved.md"));
    edit(*document, QStringLiteral("# Moved\n"));
    ASSERT_EQ(waitFor([&](auto done) { document->saveDocumentAs(moved, std::move(done)); }), nullptr);
    EXPECT_EQ(document->fileURL(), moved);
    EXPECT_FALSE(document->isDocumentEdited());
    // The title follows the new file name without its suffix, so Moved.md gives "Moved".
    EXPECT_EQ(frontMatterOf(QHTest::readFile(moved)).title, QStringLiteral("Moved"));
    edit(*document, QStringLiteral("# Moved again\n"));
    // A second save after the move shows that the document now checks against the new file's
    // contents, not the old one's.
    EXPECT_EQ(save(*document), nullptr);
}
