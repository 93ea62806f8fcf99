/*
 * Builds in-memory indexes from folders of note files and compares the resulting rows with what
 * the files contain. QHFileIndex::noteFiles decides by name and place which files are notes, build
 * reads them into a store, and a QHModelContext over that store fetches the notes, tags, tasks and
 * links. The last two tests go one level down to QHNoteRowFill, where parse works on a file alone
 * and apply or syncProperties moves the result into a row. Facts worked out by the parse must
 * never outlive the body they belong to.
 */
#include "QHCore/Index/QHBackLink.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/NoteFiles/QHFileIndex.h"
#include "QHCore/NoteFiles/QHNoteRowFill.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"

#include "tests/support/QHHostileFolder.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString fixtureCollection()
{
    return QHTest::fixturePath(QStringLiteral("NoteFiles/collection"));
}

// Keeps one note per title: if two notes share a title, the one fetched later replaces the
// earlier, so the number of keys can be smaller than the number of notes.
QMap<QString, std::shared_ptr<QHNote>> notesByTitle(QHModelContext &context)
{
    QMap<QString, std::shared_ptr<QHNote>> out;
    for (const auto &note : context.fetch<QHNote>())
        out.insert(note->title(), note);
    return out;
}

// What the index holds of each note of a collection, by the note's place in it.
QJsonObject indexDump(const QString &root, QHModelContext &context)
{
    QJsonObject notes;
    for (const auto &note : context.fetch<QHNote>()) {
        QStringList tags;
        for (const auto &tag : note->tags())
            tags.append(tag->text());
        // Sorted because the order of a note's tags is not part of what is compared, while a JSON
        // array compares by position.
        tags.sort();
        QJsonObject properties;
        const QMap<QString, QString> values = note->userProperties();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            properties.insert(it.key(), it.value());
        // The path is taken relative to the root so that the golden file holds wherever the
        // fixtures lie, and the id is written in upper case without braces to match its text.
        notes.insert(QDir(root).relativeFilePath(note->fileURL().value_or(QString())),
            QJsonObject { { "id", note->id().toString(QUuid::WithoutBraces).toUpper() }, { "title", note->title() },
                { "tags", QJsonArray::fromStringList(tags) }, { "properties", properties }, { "text", note->text() } });
    }
    return notes;
}

} // namespace

TEST(QHFileIndex, AVaultThatOtherApplicationsWroteIsIndexedWhole)
{
    // Blocks without our id and date, lists in both forms, quoted titles, nested folders, CR LF,
    // a note without a block and one whose block never closes; only the file that is not UTF-8
    // stays out.
    const QString root = QHTest::fixturePath(QStringLiteral("NoteFiles/vault"));
    QHModelContext context(QHFileIndex::build(root));
    const QJsonObject golden
        = QJsonDocument::fromJson(QHTest::readFixture(QStringLiteral("NoteFiles/vault-golden.json")).toUtf8()).object();
    // JSON objects compare by key, so the order in which notes are fetched does not matter. The
    // whole dump is printed on failure, ready to be compared with the golden file.
    const QJsonObject dump = indexDump(root, context);
    EXPECT_EQ(dump, golden) << QJsonDocument(dump).toJson().toStdString();
}

TEST(QHFileIndex, FixtureCollectionCounts)
{
    const auto store = QHFileIndex::build(fixtureCollection());
    ASSERT_TRUE(store);
    QHModelContext context(store);
    const auto notes = notesByTitle(context);
    EXPECT_EQ(notes.keys(),
        (QStringList { QStringLiteral("20240105"), QStringLiteral("Alpha"), QStringLiteral("Damaged"),
            QStringLiteral("Old"), QStringLiteral("Plain"), QStringLiteral("Plan"), QStringLiteral("Roadmap"),
            QStringLiteral("Weekly"), QStringLiteral("meeting notes") }));
    EXPECT_EQ(context.fetchCount<QHTask>(), 6);
    QStringList tags;
    for (const auto &tag : context.fetch<QHTag>())
        tags << tag->text();
    tags.sort();
    // A nested tag is a row with its full text: "work/roadmap" stands beside "work" and is not
    // split.
    EXPECT_EQ(tags,
        (QStringList { QStringLiteral("broken"), QStringLiteral("copy"), QStringLiteral("home"), QStringLiteral("old"),
            QStringLiteral("work"), QStringLiteral("work/roadmap") }));
    EXPECT_EQ(context.fetchCount<QHBackLink>(), 4);

    // Old.md lies in .trash, whereas Plan.md is at the top of the collection.
    EXPECT_TRUE(notes[QStringLiteral("Old")]->isTrashed());
    EXPECT_FALSE(notes[QStringLiteral("Plan")]->isTrashed());
    EXPECT_TRUE(notes[QStringLiteral("Plan")]->isFavourite());
    EXPECT_EQ(notes[QStringLiteral("meeting notes")]->status(), QStringLiteral("archived"));
    EXPECT_FALSE(notes[QStringLiteral("Plan")]->status());
    EXPECT_TRUE(notes[QStringLiteral("20240105")]->dailyDate());
    EXPECT_EQ(notes[QStringLiteral("Plain")]->text().left(6), QStringLiteral("A note"));
    EXPECT_EQ(notes[QStringLiteral("Alpha")]->id(),
        QUuid::fromString(QStringLiteral("55555555-5555-4555-8555-555555555555")));
    // One tag row shared by every note that carries it.
    const auto work
        = context.fetch<QHTag>({ QHPredicate::equal(QStringLiteral("text"), QStringLiteral("work")), {}, {} });
    // Asserted rather than expected, since the next line reads the first element.
    ASSERT_EQ(work.size(), 1);
    EXPECT_EQ(work[0]->notes().size(), 3);
}

TEST(QHFileIndex, LinksResolveByTitleIgnoringCase)
{
    const auto store = QHFileIndex::build(fixtureCollection());
    QHModelContext context(store);
    const auto notes = notesByTitle(context);
    QMap<QString, std::shared_ptr<QHBackLink>> links;
    for (const auto &link : notes[QStringLiteral("Plan")]->backLinks())
        links.insert(link->targetNoteReference(), link);
    ASSERT_EQ(links.size(), 2);
    // The link row keeps the reference as it was typed, "Meeting Notes", while the id is that of
    // the note titled "meeting notes".
    EXPECT_EQ(links[QStringLiteral("Meeting Notes")]->targetNoteID(), notes[QStringLiteral("meeting notes")]->id());
    EXPECT_EQ(links[QStringLiteral("Meeting Notes")]->sourceParagraph(),
        QStringLiteral("See [[Meeting Notes]] and [[Nowhere]]."));
    // Both links of this note stand in the same paragraph, which is stored whole with its index
    // counted from zero.
    EXPECT_EQ(links[QStringLiteral("Meeting Notes")]->sourceParagraphIndex(), 0);
    // A link to a title that no note has still gets a row, only without a target id.
    EXPECT_FALSE(links[QStringLiteral("Nowhere")]->targetNoteID());
    const auto roadmap = notes[QStringLiteral("Roadmap")]->backLinks();
    ASSERT_EQ(roadmap.size(), 1);
    EXPECT_EQ(roadmap[0]->targetNoteID(), notes[QStringLiteral("Plan")]->id());
}

TEST(QHFileIndex, NoteWithoutFrontMatterKeepsItsIdAcrossBuilds)
{
    QHModelContext first(QHFileIndex::build(fixtureCollection()));
    QHModelContext second(QHFileIndex::build(fixtureCollection()));
    // Two separate stores must agree on the id. With no id in the file it has to come from
    // something that stays the same between builds; pathID takes the collection and the file path,
    // and different paths give different ids.
    EXPECT_EQ(notesByTitle(first)[QStringLiteral("Plain")]->id(), notesByTitle(second)[QStringLiteral("Plain")]->id());
    EXPECT_NE(QHFileFrontMatter::pathID(QStringLiteral("/c"), QStringLiteral("/c/a.md")),
        QHFileFrontMatter::pathID(QStringLiteral("/c"), QStringLiteral("/c/b.md")));
}

TEST(QHFileIndex, EmptyOrMissingFolderGivesAnEmptyStore)
{
    QTemporaryDir empty;
    // A missing folder is treated like an empty one: the caller gets a usable store without notes,
    // not a null pointer.
    for (const QString &folder : { empty.path(), QDir(empty.path()).filePath(QStringLiteral("missing")) }) {
        const auto store = QHFileIndex::build(folder);
        ASSERT_TRUE(store);
        QHModelContext context(store);
        EXPECT_EQ(context.fetchCount<QHNote>(), 0);
    }
}

TEST(QHFileIndex, NoteFilesSkipsPackagesHiddenFoldersAndOtherExtensions)
{
    QStringList names;
    for (const QString &path : QHFileIndex::noteFiles(fixtureCollection()))
        names << QDir(fixtureCollection()).relativeFilePath(path);
    names.sort();
    // The .daily, .templates and .trash folders are listed even though their names start with a
    // dot. The extension is matched without regard to case, which is why Roadmap.MD is among them.
    EXPECT_EQ(names,
        (QStringList { QStringLiteral(".daily/20240105.md"), QStringLiteral(".templates/Weekly.md"),
            QStringLiteral(".trash/Old.md"), QStringLiteral("Alpha.md"), QStringLiteral("Archive/Beta.md"),
            QStringLiteral("Damaged.md"), QStringLiteral("Plain.md"), QStringLiteral("Plan.md"),
            QStringLiteral("Projects/Roadmap.MD"), QStringLiteral("meeting notes.md") }));
}

// Pipes, sockets, links out of the collection, link loops and files that are no text: the
// listing and the build never block on them, never read outside the collection, and say in the
// log what they left out and why.
TEST(QHFileIndex, HostileFolderListsItsNotesOnlyAndLogsWhatItLeavesOut)
{
    QHTest::HostileFolder folder;
    ASSERT_TRUE(folder.ready);
    // State of the outside file before anything is listed, to be compared at the end. The pipe
    // guard, the log and the notices are likewise set up before the first call, since they can
    // only record what happens while they exist.
    const QHTest::FileState outside = QHTest::fileState(folder.outsideNote);
    const QHTest::PipeGuard guard(folder.pipes);
    const QHTest::LoggedLines log;
    const QHTest::NotTextNotices notices;
    const QHTest::FileState latin1 = QHTest::fileState(folder.latin1Note);

    QStringList listed = QHFileIndex::noteFiles(folder.root);
    listed.sort();
    QStringList expected = folder.notes;
    // The listing goes by name and kind of file, not by content, so these two are still in it. The
    // build reads them, finds no text and leaves them out, so the index below holds folder.notes
    // alone.
    expected << folder.root + QStringLiteral("/Latin1.md") << folder.root + QStringLiteral("/Binary.md");
    expected.sort();
    EXPECT_EQ(listed, expected);

    const auto store = QHFileIndex::build(folder.root);
    ASSERT_TRUE(store);
    QHModelContext context(store);
    QStringList indexed;
    for (const auto &note : context.fetch<QHNote>())
        indexed.append(note->fileURL().value_or(QString()));
    indexed.sort();
    EXPECT_EQ(indexed, folder.notes);

    // Opening a pipe for reading blocks until someone opens it for writing, so a single attempt
    // could hang the whole build.
    EXPECT_EQ(guard.openedForReading(), QStringList());
    EXPECT_EQ(QHTest::fileState(folder.outsideNote), outside);
    for (auto it = folder.leftOut.cbegin(); it != folder.leftOut.cend(); ++it) {
        // Once by the listing of each of the two calls, or once by the build's reading.
        const qsizetype lines = log.countMentioning({ it.key(), it.value() });
        EXPECT_GE(lines, 1) << qPrintable(it.key()) << "\n" << qPrintable(log.lines().join(u'\n'));
        EXPECT_LE(lines, 2) << qPrintable(it.key());
    }
    // The names that are not text are told once by each of the two listings, by their folder.
    EXPECT_EQ(notices.folders(), (QList<QStringList> { { folder.root }, { folder.root } }));
    // Leaving a file out must not touch it, and no new note may appear in the folder in its place.
    EXPECT_EQ(QHTest::fileState(folder.latin1Note), latin1);
    EXPECT_FALSE(QFileInfo::exists(folder.root + QStringLiteral("/Untitled.md")));
}

// The folded text and text start worked out with the parse are the row's only while the row is
// given the body they came from; a body the caller put in its place is folded afresh.
TEST(QHNoteRowFill, DerivedTextColumnsFollowTheBodyTheRowIsGiven)
{
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("Dessert.md"));
    QHTest::writeFile(path, QByteArrayLiteral("Crème BRÛLÉE and Ĳ\n"));
    const auto store = QHModelStore::inMemory();
    QHModelContext context(store);
    // Stands in for the tag lookup and finds no tag; the bodies used here contain none.
    const auto noTags = [](const QString &) { return std::shared_ptr<QHTag>(); };

    QHNoteFileParse parsed = QHNoteRowFill::parse(path, QUuid::createUuid(), folder.path());
    const auto note = QHNote::create();
    QHNoteRowFill::apply(context, note, parsed, {}, noTags, {});
    EXPECT_EQ(note->text(), QStringLiteral("Crème BRÛLÉE and Ĳ\n"));
    // Folding drops case and accents and spells Ĳ as two letters, so the folded text can be longer
    // than the body: 20 characters here against 19. A position in one is therefore not a position
    // in the other.
    EXPECT_EQ(note->searchText(), QStringLiteral("creme brulee and ij\n"));
    // The body is short enough to be its own text start.
    EXPECT_EQ(note->textStart(), note->text());

    const QString other = QStringLiteral("Ñame ") + QString(500, u'x');
    // Only the body is replaced; the folded text and text start in parsed still belong to the
    // file. Had apply taken them over unchecked, a search would find "creme" in a note that no
    // longer contains it.
    parsed.note.body = other;
    QHNoteRowFill::apply(context, note, parsed, {}, noTags, {});
    EXPECT_EQ(note->text(), other);
    EXPECT_EQ(note->searchText(), QStringLiteral("name ") + QString(500, u'x'));
    // left() gives the whole string when it is shorter than the limit, so the comparison holds for
    // short and long bodies alike.
    EXPECT_EQ(note->textStart(), other.left(QHNote::textStartLength));
}

// A row synced with what the parse worked out on another thread ends as one synced from the body
// alone, and reports the same changes.
TEST(QHNoteRowFill, ParsedBodyFactsSyncARowAsTheBodyAloneDoes)
{
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("Mixed.md"));
    const QDateTime modified = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    // Three kinds of body: one with a front matter block, a tag, an image and both an open and a
    // done task; a long one without a block; and an empty file.
    for (const QByteArray &text :
        { QByteArrayLiteral(
              "---\ntitle: Mixed\nfavourite: true\n---\n\nCrème #food\n- [ ] buy ![a](a.png)\n- [x] done\n"),
            QByteArrayLiteral("Plain words, no block, ") + QByteArray(600, 'x'), QByteArray() }) {
        QHTest::writeFile(path, text);
        const QHNoteFileParse parsed = QHNoteRowFill::parse(path, QUuid::createUuid(), folder.path());
        const auto plain = QHNote::create();
        const auto withFacts = QHNote::create();
        // Both rows start from the same text, which none of the three files contains, so each sync
        // has a real change to report, even for the empty file.
        for (const auto &note : { plain, withFacts })
            note->setText(QStringLiteral("Before"));
        // This call is given only the body and the folder, so the row has to work out the tasks,
        // images and folded text by itself. It is the yardstick for the call below.
        const QHNoteSyncChanges expected = plain->syncProperties(
            path, QStringLiteral("Mixed"), modified, parsed.note.frontMatter, parsed.note.body, folder.path());
        // Same arguments, but with the parse's results in place of the folder. The values in
        // braces are matched by position, so their order has to follow the type they fill.
        const QHNoteSyncChanges changes = withFacts->syncProperties(path, QStringLiteral("Mixed"), modified,
            parsed.note.frontMatter, parsed.note.body,
            { parsed.extracted, parsed.wordCount, parsed.bodyBytes, parsed.searchText, parsed.textStart });
        EXPECT_EQ(changes.anyChanged, expected.anyChanged) << text.constData();
        EXPECT_EQ(changes.statusBecameArchived, expected.statusBecameArchived);
        // Read by field name from both rows, so the stored values are compared and not only the
        // change flags. A column filled from the parsed facts belongs in this list.
        for (const char *field : { "text", "searchText", "textStart", "lineCount", "size", "activeTaskCount",
                 "doneTaskCount", "hasActiveTasks", "imageAttachments", "isFavourite" })
            EXPECT_EQ(withFacts->value(QString::fromLatin1(field)), plain->value(QString::fromLatin1(field)))
                << field << " of " << text.constData();
    }
}
