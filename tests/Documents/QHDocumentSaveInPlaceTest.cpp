// Saving a note in place: the refusal to bring back a file deleted behind the document's back,
// folds saved at close, and what the rest of the application learns after each save (the index
// row, the rename notice, the widget snapshot, the search entry), which outside files never touch.

#include "QHDocumentIndexSupport.h"
#include "QHDocumentTestSupport.h"

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/NoteFormat/QHFileDates.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Documents/QHDocumentError.h"
#include "Quillhive/Settings/QHEditorSettings.h"

using namespace QHDocumentTest;

namespace {

// Every notification of that name posted while it lives, with its user info.
struct Heard {
    // Registers for one notification name. The handler holds a raw pointer to this object, so a
    // Heard must stay where it was built, and the destructor removes the observer before the list
    // it fills goes away.
    explicit Heard(const QString &name)
    {
        connection = QHNotificationCenter::defaultCenter().addObserver(name, &context,
            QHNotificationCenter::Delivery::postingThread,
            [this](const QHNotification &notification) { infos.append(notification.userInfo); });
    }
    ~Heard() { QHNotificationCenter::defaultCenter().removeObserver(connection); }
    // What was posted once the queued posts have run.
    const QList<QVariantMap> &settled()
    {
        // Spins the event loop for 50 ms, which is what gives a check that nothing was posted its
        // meaning: without the wait, a queued post would arrive after the check.
        QHEventWait::wait(50);
        return infos;
    }
    QObject context;
    QMetaObject::Connection connection;
    // Grows for the whole life of the object and is not cleared by settled(), so a size check
    // counts the posts since construction, not since the last save.
    QList<QVariantMap> infos;
};

QString widgetFile()
{
    return QHTest::homeDir() + QStringLiteral("/.local/share/Quillhive/group/widget-data.json");
}

// A note file of the collection with a row in its index.
QString placeIndexedNote(const ActiveCollection &collection, const QString &name, const QUuid &id, const QString &body)
{
    // The same id goes into the file and into the row, so a save of the opened document can be
    // matched to this row. The row is added without the body, which lets a test tell later whether
    // a save filled in its text.
    collection.write(name, QHTestCollection::note(id, body));
    collection.addRow(id, name);
    return collection.path(name);
}

} // namespace

// The file is removed after opening, while the document still holds its path and unsaved text.
// Both ways of saving in place must then fail without writing, and only a save to a new path
// succeeds.
TEST(QHDocumentSaveInPlace, ANoteDeletedBehindTheDocumentsBackIsNotRecreatedButSaveAsWorks)
{
    QHTestCollection collection;
    const QString path = place(collection.folder.path(), QStringLiteral("note.md"), QStringLiteral("Plan.md"));
    const auto document = open(path);
    QFile::remove(path);
    edit(*document, QStringLiteral("# Still here\n"));

    // Both savers run on the same document, so the second pass also shows that the first refusal
    // left the document edited and the file absent.
    for (const auto &saving : { autosave, save }) {
        const std::shared_ptr<const QHError> error = saving(*document);
        // The cast gives null both when the save reported no error and when it reported one of
        // another type, so the assertion below stops the test in either case before the pointer is
        // used.
        const auto *refusal = dynamic_cast<const QHDocumentError *>(error.get());
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->domain(), QStringLiteral("QHDocument"));
        EXPECT_EQ(refusal->code(), -4);
        EXPECT_EQ(refusal->errorDescription(), QStringLiteral("“Plan.md” was deleted."));
        EXPECT_EQ(refusal->recoverySuggestion(),
            QStringLiteral("It is no longer where it was, so changes have not been saved. Use Duplicate or Save As "
                           "to keep this text."));
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_TRUE(document->isDocumentEdited());
    }

    const QString elsewhere = collection.path(QStringLiteral("Kept.md"));
    ASSERT_EQ(waitFor([&](auto done) { document->saveDocumentAs(elsewhere, std::move(done)); }), nullptr);
    // Only the end is compared because the front matter is written before the body.
    EXPECT_TRUE(QHTest::readFile(elsewhere).endsWith("# Still here\n"));
    EXPECT_FALSE(QFile::exists(path));
}

TEST(QHDocumentSaveInPlace, AFoldOnlyChangeIsSavedWhenTheDocumentCloses)
{
    QHTestCollection collection;
    const QString path = place(collection.folder.path(), QStringLiteral("note.md"));
    const auto document = open(path);
    // The folds are set directly and the text is left alone, so the dirty flag is the only sign
    // that there is something to write.
    document->foldedIndices = { 2 };
    document->foldStateDirty = true;

    // Two flags are needed because canClose answers through a callback: mayClose alone could not
    // tell a refusal from an answer that has not come yet.
    bool answered = false;
    bool mayClose = false;
    document->canClose([&](bool shouldClose) {
        answered = true;
        mayClose = shouldClose;
    });
    ASSERT_TRUE(QHEventWait::until([&] { return answered; }, 10000));
    EXPECT_TRUE(mayClose);
    // Parsed from the bytes on disk rather than read from the document, which already held the
    // folds before closing.
    EXPECT_EQ(QHFileFrontMatter::parseDocument(QString::fromUtf8(QHTest::readFile(path))).frontMatter.foldedIndices,
        QList<qint64> { 2 });
    EXPECT_FALSE(document->foldStateDirty);
}

TEST(QHDocumentSaveInPlace, TheRowFollowsEverySaveAndARenamePostsOneNotice)
{
    ActiveCollection collection;
    const QUuid id = QUuid::createUuid();
    const QString path = placeIndexedNote(collection, QStringLiteral("Plan.md"), id, QStringLiteral("# Plan\n"));
    const auto document = open(path);
    // Created after the document is opened, so whatever opening might post is not counted with the
    // saves.
    Heard renamed(QHDocument::noteRenamedNotification);

    edit(*document, QStringLiteral("# Plan\nmore\n"));
    ASSERT_EQ(save(*document), nullptr);
    // The first save changes the text but not the file name, so the title stays Plan and no notice
    // is due.
    EXPECT_TRUE(renamed.settled().isEmpty());
    auto row = collection.row(id);
    EXPECT_EQ(row->text(), QStringLiteral("# Plan\nmore\n"));
    EXPECT_EQ(row->fileDigest(), document->lastKnownContentDigest());
    EXPECT_EQ(row->modifiedDate(), qhContentModificationDate(path));

    // Renamed in a file manager between two saves.
    const QString moved = collection.path(QStringLiteral("Roadmap.md"));
    ASSERT_TRUE(QFile::rename(path, moved));
    // Hands the document its new path by hand. The notice and the row's new title and path are
    // expected only from the save that follows.
    document->setFileURL(moved);
    edit(*document, QStringLiteral("# Roadmap\n"));
    ASSERT_EQ(save(*document), nullptr);
    ASSERT_EQ(renamed.settled().size(), 1);
    EXPECT_EQ(renamed.infos[0].value(QStringLiteral("noteID")).value<QUuid>(), id);
    EXPECT_EQ(renamed.infos[0].value(QStringLiteral("newTitle")).toString(), QStringLiteral("Roadmap"));
    row = collection.row(id);
    EXPECT_EQ(row->title(), QStringLiteral("Roadmap"));
    EXPECT_EQ(row->fileURL(), moved);
    EXPECT_EQ(document->noteTitle, QStringLiteral("Roadmap"));

    edit(*document, QStringLiteral("# Roadmap\nagain\n"));
    ASSERT_EQ(save(*document), nullptr);
    // Still one in total: the list keeps the notice from the rename, and a further save under the
    // same name adds none.
    EXPECT_EQ(renamed.settled().size(), 1);
}

TEST(QHDocumentSaveInPlace, ANoteNamedByItsIdentityTakesItAsTitle)
{
    ActiveCollection collection;
    const QUuid id = QUuid::createUuid();
    // QUuid writes lowercase digits, so the stem is put in upper case to match the way note files
    // are named after their id.
    const QString stem = id.toString(QUuid::WithoutBraces).toUpper();
    const QString path = placeIndexedNote(collection, stem + QStringLiteral(".md"), id, QStringLiteral("text\n"));
    const auto document = open(path);
    EXPECT_EQ(document->displayName(), QStringLiteral("Untitled"));
    Heard renamed(QHDocument::noteRenamedNotification);

    edit(*document, QStringLiteral("more text\n"));
    ASSERT_EQ(save(*document), nullptr);
    EXPECT_EQ(collection.row(id)->title(), stem);
    // The file has not moved, yet the first save posts a notice, and it carries the stem rather
    // than the Untitled shown before.
    ASSERT_EQ(renamed.settled().size(), 1);
    EXPECT_EQ(renamed.infos[0].value(QStringLiteral("newTitle")).toString(), stem);
}

TEST(QHDocumentSaveInPlace, OutsideFilesAndOutsideCopiesTouchNoIndexWidgetOrSearch)
{
    ActiveCollection collection;
    RecordingSearch search;
    const QUuid id = QUuid::createUuid();
    const QString path = placeIndexedNote(collection, QStringLiteral("Plan.md"), id, QStringLiteral("# Plan\n"));
    QTemporaryDir outside;
    // Clears a widget file left by an earlier save, so that its absence further down speaks for
    // the two outside saves alone.
    QFile::remove(widgetFile());

    // An outside Markdown file.
    const QString plainPath = outside.filePath(QStringLiteral("readme.md"));
    QHTest::writeFile(plainPath, "# Readme\n");
    const auto plain = open(plainPath);
    ASSERT_TRUE(plain->isExternalPlain);
    edit(*plain, QStringLiteral("# Readme\nchanged\n"));
    ASSERT_EQ(save(*plain), nullptr);

    // A copy of the note outside every collection, carrying its id.
    const QString copyPath = outside.filePath(QStringLiteral("Plan copy.md"));
    // The copy keeps the front matter and therefore the id. A save that looked up its row by id
    // alone would overwrite the row of the original, which the checks below would show as a
    // changed path, title, text or tag.
    ASSERT_TRUE(QFile::copy(path, copyPath));
    const auto copy = open(copyPath);
    ASSERT_FALSE(copy->isExternalPlain);
    ASSERT_EQ(copy->noteID, id);
    edit(*copy, QStringLiteral("# The copy's own text #copied\n"));
    ASSERT_EQ(save(*copy), nullptr);

    QHEventWait::wait(50);
    const auto row = collection.row(id);
    EXPECT_EQ(row->fileURL(), path);
    EXPECT_EQ(row->title(), QStringLiteral("Plan"));
    EXPECT_TRUE(row->text().isEmpty());
    EXPECT_TRUE(collection.tagRows(QStringLiteral("copied")).isEmpty());
    EXPECT_FALSE(QFile::exists(widgetFile()));
    EXPECT_TRUE(search.indexed.isEmpty());

    // The note itself reaches all three.
    const auto note = open(path);
    edit(*note, QStringLiteral("# Plan #work\n"));
    ASSERT_EQ(save(*note), nullptr);
    EXPECT_EQ(collection.tagTexts(id), QStringList { QStringLiteral("work") });
    EXPECT_TRUE(QFile::exists(widgetFile()));
    ASSERT_EQ(search.indexed.size(), 1);
    EXPECT_EQ(search.indexed[0].collectionID, collection.record.id);
    EXPECT_EQ(search.indexed[0].tags, QSet<QString> { QStringLiteral("work") });
    // The record every index write takes: the row's favourite mark, its word count and the
    // collection's name come along.
    EXPECT_EQ(search.indexed[0].collectionName, std::optional<QString>(collection.record.name));
    // The text has three pieces between spaces, "#", "Plan" and "#work", but the expected count is
    // 2.
    EXPECT_EQ(search.indexed[0].wordCount, 2);
    {
        // The mark is set through a separate context and saved before the next edit, so the second
        // search entry can only be right if the save reads the row afresh.
        const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
        ActiveCollection::row(id, *context)->setIsFavourite(true);
        context->save();
    }
    edit(*note, QStringLiteral("# Plan #work\nagain\n"));
    ASSERT_EQ(save(*note), nullptr);
    ASSERT_EQ(search.indexed.size(), 2);
    EXPECT_TRUE(search.indexed[1].isFavourite);
}

TEST(QHDocumentSaveInPlace, TheSearchEntryLeavesOutNoIndexRegionsAndPrivateComments)
{
    ActiveCollection collection;
    RecordingSearch search;
    const QUuid id = QUuid::createUuid();
    const QString path = placeIndexedNote(collection, QStringLiteral("Diary.md"), id, QStringLiteral("x\n"));
    const QDateTime created(QDate(2020, 1, 2), QTime(9, 0), Qt::UTC);
    {
        const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
        ActiveCollection::row(id, *context)->setCreationDate(created);
        context->save();
    }
    const auto document = open(path);
    // Two open tasks, one inside the noindex region and one after it, so the expected active count
    // is 1. The private remark stands outside the region and depends on the setting alone.
    const QString text = QStringLiteral("Public words <!-- a private remark -->\n<!--qh:noindex-->\n- [ ] generated\n"
                                        "<!--/qh:noindex-->\n- [ ] Call Ann #people\n");

    for (const bool keepPrivate : { true, false }) {
        QHEditorSettings::shared().setKeepCommentsPrivate(keepPrivate);
        // Emptied on each pass, so that the size check and entry 0 refer to this pass's save. The
        // digit added to the text makes each pass a real change.
        search.indexed.clear();
        edit(*document, text + (keepPrivate ? QStringLiteral("1") : QStringLiteral("2")));
        ASSERT_EQ(save(*document), nullptr);
        ASSERT_EQ(search.indexed.size(), 1);
        const QHSearchServices::NoteIndexData &entry = search.indexed[0];
        EXPECT_EQ(entry.fullText.contains(QStringLiteral("a private remark")), !keepPrivate);
        EXPECT_TRUE(entry.fullText.contains(QStringLiteral("Public words")));
        EXPECT_FALSE(entry.fullText.contains(QStringLiteral("generated")));
        EXPECT_EQ(entry.id, id);
        EXPECT_EQ(entry.title, QStringLiteral("Diary"));
        EXPECT_EQ(entry.activeTaskCount, 1);
        EXPECT_EQ(entry.createdDate, created) << "the note's creation, not the save's";
    }
}

// With no collection active there is no task store and no search domain: a random identity would
// open a new empty store under the caches.
TEST(QHDocumentSaveInPlace, WithoutAnActiveCollectionTheRowIsKeptButNotTheTasksOrTheSearchEntry)
{
    ASSERT_FALSE(QHCollectionStore::shared().activeCollectionID());
    RecordingSearch search;
    QTemporaryDir folder;
    QHCollectionPath::setOverrideDocumentsDirectory(folder.path());
    const QUuid id = QUuid::createUuid();
    const QString path = folder.filePath(QStringLiteral("Loose.md"));
    QHTest::writeFile(path, QHTestCollection::note(id, QStringLiteral("x\n")));
    {
        auto context = QHModelContainer::shared().newContext();
        auto row = QHNote::create(QStringLiteral("Loose"));
        row->setId(id);
        row->setFileURL(path);
        context->insert(row);
        context->save();
    }
    // Taken before the document is opened, so a store created by opening or by saving would show
    // in the comparison at the end.
    const QStringList storesBefore = QDir(QHCollectionStore::cachesDirectory()).entryList({ QStringLiteral("*.store") });

    const auto document = open(path);
    edit(*document, QStringLiteral("- [ ] Task #loose\n"));
    ASSERT_EQ(save(*document), nullptr);
    // The override is global, so it is lifted before the temporary folder disappears and before
    // another test could pick it up.
    QHCollectionPath::setOverrideDocumentsDirectory(std::nullopt);

    auto context = QHModelContainer::shared().newContext();
    QHFetchDescriptor<QHNote> descriptor;
    descriptor.predicate = QHPredicate::equal(QStringLiteral("id"), id);
    const auto rows = context->fetch(descriptor);
    ASSERT_EQ(rows.size(), 1);
    // The row keeps the count and the tag itself, so both are there although no task objects hang
    // from it.
    EXPECT_EQ(rows[0]->activeTaskCount(), 1);
    EXPECT_EQ(rows[0]->tags().size(), 1);
    EXPECT_TRUE(rows[0]->tasks().isEmpty());
    EXPECT_TRUE(search.indexed.isEmpty());
    EXPECT_EQ(QDir(QHCollectionStore::cachesDirectory()).entryList({ QStringLiteral("*.store") }), storesBefore);
}

TEST(QHDocumentSaveInPlace, AnOutlinePackageSavedAsANewPackageTakesItsOtherFilesAlong)
{
    // Has to exist before the package is opened, since outlines do not open without an installed
    // format, and stays in force until the test ends.
    const OutlinesInstalled outlines;
    QTemporaryDir folder;
    const QString package = folder.filePath(QStringLiteral("Plan.biked"));
    QHTest::writeFile(package + QStringLiteral("/text.bike"), "root:r1\n- item\n");
    QHTest::writeFile(package + QStringLiteral("/picture.png"), "png");
    const auto document = open(package);
    ASSERT_TRUE(document->isBikedPackage);

    edit(*document, QStringLiteral("root:r1\n- item\n- more\n"));
    const QString copy = folder.filePath(QStringLiteral("Copy.biked"));
    ASSERT_EQ(waitFor([&](auto done) { document->saveDocumentAs(copy, std::move(done)); }), nullptr);
    // The picture is not part of the edited text, so it can only have come from the old package.
    // The text file, by contrast, must hold the edit exactly, with no front matter added.
    EXPECT_EQ(QHTest::readFile(copy + QStringLiteral("/picture.png")), "png");
    EXPECT_EQ(QHTest::readFile(copy + QStringLiteral("/text.bike")), "root:r1\n- item\n- more\n");
}
