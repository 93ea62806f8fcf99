#include "QHCore/Index/QHBackLink.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/NoteFormat/QHNoteFileRead.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "Quillhive/Launch/AppDelegate.h"
#include "tests/support/QHCollectionTestFiles.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

// Ids the fixture states; any other id (a repair's, an adoption's) is new on every run.
QString idText(const QUuid &id)
{
    const QString text = id.toString(QUuid::WithoutBraces).toUpper();
    return text.startsWith(QStringLiteral("0B3D5E6F-")) ? text : QStringLiteral("(new)");
}

// Notes, tags, tasks and links of the active store, by the note's place in the collection.
QJsonObject indexDump(const QString &root)
{
    const auto context = QHModelContainer::shared().newContext();
    QHash<QUuid, QString> titles;
    const auto notes = context->fetch<QHNote>();
    for (const auto &note : notes)
        titles.insert(note->id(), note->title());
    QJsonObject dump;
    for (const auto &note : notes) {
        QStringList tags;
        for (const auto &tag : note->tags())
            tags.append(tag->text());
        tags.sort();
        QStringList tasks;
        for (const auto &task : note->tasks())
            tasks.append(QStringLiteral("%1 %2 %3 %4")
                             .arg(task->paragraphIndex())
                             .arg(task->isComplete() ? QStringLiteral("x") : QStringLiteral("-"))
                             .arg(task->text(), idText(task->id())));
        tasks.sort();
        QStringList links;
        for (const auto &link : note->backLinks()) {
            const auto target = link->targetNoteID();
            links.append(link->targetNoteReference() + QStringLiteral(" → ")
                + (target ? titles.value(*target, QStringLiteral("?")) : QStringLiteral("none")) + QStringLiteral(" | ")
                + link->sourceParagraph());
        }
        links.sort();
        QJsonObject properties;
        const QMap<QString, QString> values = note->userProperties();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            properties.insert(it.key(), it.value());
        dump.insert(QDir(root).relativeFilePath(note->fileURL().value_or(QString())),
            QJsonObject { { "id", idText(note->id()) }, { "title", note->title() }, { "text", note->text() },
                { "trashed", note->isTrashed() }, { "favourite", note->isFavourite() },
                { "daily", note->dailyDate() ? note->dailyDate()->toString(Qt::ISODate) : QString() },
                { "tags", QJsonArray::fromStringList(tags) }, { "tasks", QJsonArray::fromStringList(tasks) },
                { "links", QJsonArray::fromStringList(links) }, { "properties", properties } });
    }
    return dump;
}

class AppDelegateIndex : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        root = QDir(folder.path()).canonicalPath();
    }

    void writeNote(const QString &name, const QString &text)
    {
        QFile file(QDir(root).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }

    QTemporaryDir folder;
    QString root;
    AppDelegate delegate;
};

} // namespace

TEST_F(AppDelegateIndex, RebuildOfAMixedFolderMatchesItsGoldenDumpTwice)
{
    // Damaged and unclosed blocks, CR LF, a byte order mark, Latin-1 bytes, two notes with one id,
    // an upper-case extension, a daily note, a sync tool's conflict copy and a hidden folder.
    QHCollectionTest::copyTree(QHTest::fixturePath(QStringLiteral("Launch/rebuild")), root);
    QHSyncEngine engine(root);
    const QJsonObject golden
        = QJsonDocument::fromJson(QHTest::readFixture(QStringLiteral("Launch/rebuild-golden.json")).toUtf8()).object();
    for (int run = 0; run < 2; ++run) {
        const auto [indexed, skipped] = delegate.rebuildCache(engine);
        EXPECT_TRUE(skipped.isEmpty()) << skipped.join(u'\n').toStdString();
        const QJsonObject dump = indexDump(root);
        EXPECT_EQ(dump, golden) << "run " << run << "\n" << QJsonDocument(dump).toJson().toStdString();
        // Every file with a readable block is listed by the engine, so none is left to the
        // recovery pass; the Latin-1 file is no note's text and gets no row.
        EXPECT_TRUE(delegate.quarantinedNoteNames.isEmpty());
        EXPECT_FALSE(delegate.isRebuildingCache);
    }
}

TEST_F(AppDelegateIndex, WarmSeedReadsNothingUnchangedAndRefreshReadsOnlyTheEditedFile)
{
    writeNote(QStringLiteral("One.md"), QStringLiteral("One #a\n- [ ] first\n"));
    writeNote(QStringLiteral("Two.md"), QStringLiteral("Two links [[One]]\n"));
    writeNote(QStringLiteral("Three.md"), QStringLiteral("Three #b\n"));
    QHSyncEngine engine(root);
    delegate.rebuildCache(engine);
    const auto rowOf = [](const QString &title) -> std::shared_ptr<QHNote> {
        const auto context = QHModelContainer::shared().newContext();
        for (const auto &note : context->fetch<QHNote>()) {
            if (note->title() == title)
                return note;
        }
        return nullptr;
    };

    QHNoteFileRead::resetCount();
    QList<QHDocumentReference> references = delegate.seedWarmRows(engine);
    EXPECT_EQ(references.size(), 3);
    EXPECT_EQ(QHNoteFileRead::count(), 0);
    delegate.refreshIndexFromFiles(engine, references);
    EXPECT_EQ(QHNoteFileRead::count(), 0);

    // A longer text: its size tells the seed the file changed, whatever the clock's resolution.
    const QString edited = QDir(root).filePath(QStringLiteral("Three.md"));
    const QString before = QString::fromUtf8(QHTest::readFile(edited));
    writeNote(QStringLiteral("Three.md"), before + QStringLiteral("More about #c\n"));
    QHNoteFileRead::resetCount();
    references = delegate.seedWarmRows(engine);
    const qint64 seedReads = QHNoteFileRead::count();
    EXPECT_EQ(seedReads, 1);
    delegate.refreshIndexFromFiles(engine, references);
    // The refresh reads that file once more, into its row, and no other.
    EXPECT_EQ(QHNoteFileRead::count() - seedReads, 1);
    EXPECT_TRUE(rowOf(QStringLiteral("Three"))->text().contains(QStringLiteral("More about")));

    QFile::remove(QDir(root).filePath(QStringLiteral("One.md")));
    references = delegate.seedWarmRows(engine);
    EXPECT_EQ(references.size(), 2);
    delegate.refreshIndexFromFiles(engine, references);
    EXPECT_EQ(rowOf(QStringLiteral("One")), nullptr);
    // The tag only the deleted note held went with it.
    const auto context = QHModelContainer::shared().newContext();
    for (const auto &tag : context->fetch<QHTag>())
        EXPECT_NE(tag->text(), QStringLiteral("a"));
}

TEST_F(AppDelegateIndex, WarmSeedReadsNewFilesAndDropsRowsWhoseFileIsGone)
{
    writeNote(QStringLiteral("Kept.md"), QStringLiteral("kept\n"));
    writeNote(QStringLiteral("Gone.md"), QStringLiteral("gone\n"));
    QHSyncEngine engine(root);
    delegate.rebuildCache(engine);
    QFile::remove(QDir(root).filePath(QStringLiteral("Gone.md")));
    writeNote(QStringLiteral("New.md"),
        QStringLiteral("---\nid: 0B3D5E6F-1111-4A2B-9C3D-0000000000FF\n"
                       "created: 2026-01-01T00:00:00Z\n---\nnew\n"));
    QHNoteFileRead::resetCount();
    QStringList titles;
    for (const auto &reference : delegate.seedWarmRows(engine))
        titles.append(reference.title);
    titles.sort();
    EXPECT_EQ(titles, (QStringList { QStringLiteral("Kept"), QStringLiteral("New") }));
    EXPECT_EQ(QHNoteFileRead::count(), 1);
}

TEST(AppDelegateLists, LinkContextsTakeTheFirstHoldingLineTrimmedAndMatchCase)
{
    const QStringList lines { QStringLiteral("no link here"), QStringLiteral(" \tsee [[Plan]] now\t "),
        QStringLiteral("[[Plan]] again"), QStringLiteral("[[plan]] lower") };
    const auto contexts = AppDelegate::linkContexts(
        { QStringLiteral("Plan"), QStringLiteral("Missing"), QStringLiteral("PLAN") }, lines);
    ASSERT_EQ(contexts.size(), 3);
    EXPECT_EQ(contexts[0].second, std::optional<QString>(QStringLiteral("see [[Plan]] now")));
    EXPECT_EQ(contexts[1].second, std::nullopt);
    EXPECT_EQ(contexts[2].second, std::nullopt);
    EXPECT_TRUE(AppDelegate::nonEmptyStrings({ QString(), QString() }).isEmpty());
}

TEST(AppDelegateLists, NewestFirstIsStableAndPutsUnknownDatesLast)
{
    const QDateTime early = QDateTime::fromSecsSinceEpoch(1000, Qt::UTC);
    const QDateTime late = QDateTime::fromSecsSinceEpoch(2000, Qt::UTC);
    QList<AppDelegate::ScannedFile> files { { "a", "a", early }, { "b", "b", QDateTime() }, { "c", "c", late },
        { "d", "d", early } };
    AppDelegate::scannedFilesNewestFirst(files);
    QStringList order;
    for (const auto &file : files)
        order.append(std::get<0>(file));
    EXPECT_EQ(order, (QStringList { "c", "a", "d", "b" }));
}

TEST(AppDelegateLists, TheRebuildErrorSaysWhatToCheck)
{
    EXPECT_EQ(QHRebuildError::containerUnavailable().errorDescription(),
        QStringLiteral(
            "The collection folder is not available. Make sure the folder exists and that you can read it."));
}

TEST_F(AppDelegateIndex, RefreshWritesTheIdsOfNewTasksBackAndTheRowKeepsThem)
{
    writeNote(QStringLiteral("Tasks.md"),
        QStringLiteral("---\nid: 0B3D5E6F-1111-4A2B-9C3D-0000000000EE\n"
                       "created: 2026-01-01T00:00:00Z\nqh-hash: 0000000000000000\n---\nNo tasks yet\n"));
    QHSyncEngine engine(root);
    delegate.rebuildCache(engine);
    writeNote(QStringLiteral("Tasks.md"),
        QStringLiteral("---\nid: 0B3D5E6F-1111-4A2B-9C3D-0000000000EE\n"
                       "created: 2026-01-01T00:00:00Z\nqh-hash: 0000000000000000\n---\nNow one\n- [ ] call\n"));
    delegate.refreshIndexFromFiles(engine, delegate.seedWarmRows(engine));
    EXPECT_TRUE(delegate.pendingFrontmatterWrites.isEmpty());

    const QString text = QString::fromUtf8(QHTest::readFile(QDir(root).filePath(QStringLiteral("Tasks.md"))));
    EXPECT_TRUE(text.contains(QStringLiteral("qh-tasks: 1:"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("Now one\n- [ ] call\n")));
    const auto context = QHModelContainer::shared().newContext();
    const auto notes = context->fetch<QHNote>();
    ASSERT_EQ(notes.size(), 1);
    ASSERT_EQ(notes.first()->tasks().size(), 1);
    EXPECT_TRUE(text.contains(notes.first()->tasks().first()->id().toString(QUuid::WithoutBraces).toUpper()));
    // The row describes the file as the write-back left it: the next launch reads nothing.
    QHNoteFileRead::resetCount();
    delegate.refreshIndexFromFiles(engine, delegate.seedWarmRows(engine));
    EXPECT_EQ(QHNoteFileRead::count(), 0);
}

// Only the block changes: a note another program wrote with CR LF and two-space lists keeps the
// bytes of its body and its line breaks.
TEST_F(AppDelegateIndex, TheIdsOfNewTasksAreWrittenBackKeepingTheFilesLinesAndBreaks)
{
    const QString block = QStringLiteral("---\r\nid: 0B3D5E6F-1111-4A2B-9C3D-0000000000EE\r\n"
                                         "created: 2026-01-01T00:00:00Z\r\nqh-hash: 0000000000000000\r\n---\r\n");
    const QString body = QStringLiteral("- [ ] call\r\n  - Mei\r\n");
    writeNote(QStringLiteral("Tasks.md"), block + QStringLiteral("No tasks yet\r\n"));
    QHSyncEngine engine(root);
    delegate.rebuildCache(engine);
    writeNote(QStringLiteral("Tasks.md"), block + body);
    delegate.refreshIndexFromFiles(engine, delegate.seedWarmRows(engine));

    const QString text = QString::fromUtf8(QHTest::readFile(QDir(root).filePath(QStringLiteral("Tasks.md"))));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nqh-tasks: 0:"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n---\r\n") + body)) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), text.count(u'\n'));
}

namespace {

// Every row of every table of the active store, in the store's order; what each run makes afresh
// (the own ids of tags, tasks and links, a tag's date of making) left out.
QStringList storeRows()
{
    const auto context = QHModelContainer::shared().newContext();
    QStringList rows;
    for (const QStringList &table : context->query(
             QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name"))) {
        const QString name = table.value(0);
        QStringList columns;
        for (const QStringList &column : context->query(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(name)))
            columns.append(column.value(0));
        QStringList kept;
        for (const QString &column : std::as_const(columns)) {
            const bool fresh = (column == QLatin1String("id") && name != QLatin1String("notes"))
                || (column == QLatin1String("createdDate") && name == QLatin1String("tags"));
            if (!fresh)
                kept.append(u'"' + column + u'"');
        }
        for (const QStringList &row : context->query(
                 QStringLiteral("SELECT %1 FROM %2 ORDER BY 1, 2").arg(kept.join(QStringLiteral(", ")), name)))
            rows.append(name + QStringLiteral(": ") + row.join(QStringLiteral(" | ")));
    }
    return rows;
}

} // namespace

// The rebuild into a new store file and the rebuild that fills the store where it is (a store in
// memory) give the same rows, table by table: foreign notes, tasks, links, tags and properties.
TEST_F(AppDelegateIndex, ARebuildIntoANewFileHoldsTheRowsOfARebuildInPlace)
{
    QHCollectionTest::copyTree(QHTest::fixturePath(QStringLiteral("Launch/rebuild")), root);
    writeNote(QStringLiteral("Foreign.md"),
        QStringLiteral("---\ntags: [plan, home]\nstatus: draft\n---\n# Foreign\n- [ ] call [[Other]] #errand\n- [x] done\n"));
    writeNote(QStringLiteral("Other.md"), QStringLiteral("Links back to [[Foreign]] and [[Nowhere]] #plan\n"));
    QHSyncEngine engine(root);
    // The first run settles what it repairs in the files (a shared id).
    delegate.rebuildCache(engine);
    AppDelegate::RebuildOptions inPlace;
    inPlace.inPlace = true;
    delegate.rebuildCache(engine, inPlace);
    const QStringList filledInPlace = storeRows();
    delegate.rebuildCache(engine);
    const QStringList built = storeRows();
    EXPECT_GT(built.size(), 20);
    EXPECT_EQ(built.join(u'\n').toStdString(), filledInPlace.join(u'\n').toStdString());
}

// The note a warm start shows: the last opened one while it is at its place, else the newest at
// its place (the first of equals), never one in the trash or archived ("archived" as stored, in
// the trash or not).
TEST_F(AppDelegateIndex, TheLaunchNoteIsTheLastOpenedOrTheNewestAtItsPlaceAndNeverArchivedOrTrashed)
{
    struct Row {
        const char *title;
        std::optional<QString> status;
        bool trashed;
        qint64 day;
        bool onDisk;
    };
    const Row rows[] = {
        { "Archived", QStringLiteral("archived"), false, 9, true },
        { "Trashed archived", QStringLiteral("archived"), true, 9, true },
        { "Capital", QStringLiteral("Archived"), false, 3, true },
        { "Gone", std::nullopt, false, 8, false },
        { "Newest", std::nullopt, false, 7, true },
        { "Equal", std::nullopt, false, 7, true },
        { "Old", std::nullopt, false, 1, true },
    };
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    QList<QHDocumentReference> references;
    QHash<QString, QUuid> ids;
    {
        const auto context = QHModelContainer::shared().newContext();
        for (const Row &row : rows) {
            const QString url = QDir(root).filePath(QString::fromUtf8(row.title) + QStringLiteral(".md"));
            if (row.onDisk)
                writeNote(QFileInfo(url).fileName(), QStringLiteral("text\n"));
            const auto note = QHNote::create(QString::fromUtf8(row.title), QString(), false, std::nullopt);
            note->setStatus(row.status);
            note->setIsTrashed(row.trashed);
            note->setFileURL(url);
            context->insert(note);
            ids.insert(note->title(), note->id());
            references.append({ note->id(), note->title(), url, start.addDays(row.day), 5, QString(), QString() });
        }
        context->save();
    }
    // In the trash by its place, whatever its row says.
    const QString trash = QDir(root).filePath(QStringLiteral(".trash"));
    ASSERT_TRUE(QDir().mkpath(trash));
    references.append({ QUuid::createUuid(), QStringLiteral("In the trash"), trash + QStringLiteral("/In the trash.md"),
        start.addDays(10), 5, QString(), QString() });
    QFile(trash + QStringLiteral("/In the trash.md")).open(QIODevice::WriteOnly);

    const struct {
        std::optional<QString> lastOpened;
        QString chosen;
    } cases[] = {
        { std::nullopt, QStringLiteral("Newest") },
        { QStringLiteral("Old"), QStringLiteral("Old") },
        { QStringLiteral("Capital"), QStringLiteral("Capital") },
        { QStringLiteral("Archived"), QStringLiteral("Newest") },
        { QStringLiteral("Gone"), QStringLiteral("Newest") },
        { QStringLiteral("In the trash"), QStringLiteral("Newest") },
    };
    for (const auto &c : cases) {
        const std::optional<QUuid> last
            = c.lastOpened ? std::optional<QUuid>(ids.value(*c.lastOpened, QUuid::createUuid())) : std::nullopt;
        const AppDelegate::LaunchNoteChoice choice = AppDelegate::chooseLaunchNote(references, last);
        EXPECT_EQ(choice.candidates, 5) << c.lastOpened.value_or(QStringLiteral("none")).toStdString();
        ASSERT_TRUE(choice.chosen);
        EXPECT_EQ(choice.chosen->title, c.chosen) << c.lastOpened.value_or(QStringLiteral("none")).toStdString();
    }

    // The newest of all at its place, tied with another.
    QList<QHDocumentReference> present = references;
    present.removeIf([](const QHDocumentReference &r) { return r.title == QStringLiteral("Gone"); });
    EXPECT_EQ(AppDelegate::chooseLaunchNote(present, std::nullopt).chosen->title, QStringLiteral("Newest"));

    QFile::remove(QDir(root).filePath(QStringLiteral("Newest.md")));
    EXPECT_EQ(AppDelegate::chooseLaunchNote(references, std::nullopt).chosen->title, QStringLiteral("Equal"));
    for (const QString &name : { QStringLiteral("Equal"), QStringLiteral("Capital"), QStringLiteral("Old") })
        QFile::remove(QDir(root).filePath(name + QStringLiteral(".md")));
    EXPECT_FALSE(AppDelegate::chooseLaunchNote(references, std::nullopt).chosen) << "none at its place";
    EXPECT_FALSE(AppDelegate::chooseLaunchNote({}, std::nullopt).chosen);
}

// What the refresh makes of rows and references that do not pair one to one: two rows of one id
// become the later one, read again, a reference given twice counts in its newer form, a row no reference
// names goes, a matching row takes the digest it lacked, a row whose digest differs is read again,
// and a file of another kind is left out.
TEST_F(AppDelegateIndex, RefreshPairsRowsAndReferencesByIdKeepingOneOfEach)
{
    for (const char *name : { "Doubled", "Twice", "Digest", "Changed", "Kept" })
        writeNote(QString::fromUtf8(name) + QStringLiteral(".md"), QString::fromUtf8(name) + QStringLiteral(" text\n"));
    QHSyncEngine engine(root);
    delegate.rebuildCache(engine);
    const auto rowsOf = [](const QString &title) {
        QList<std::shared_ptr<QHNote>> found;
        const auto context = QHModelContainer::shared().newContext();
        for (const auto &note : context->fetch<QHNote>()) {
            if (note->title() == title)
                found.append(note);
        }
        return found;
    };
    QList<QHDocumentReference> references = delegate.seedWarmRows(engine);
    ASSERT_EQ(references.size(), 5);
    const auto referenceOf = [&](const QString &title) -> QHDocumentReference & {
        return *std::find_if(
            references.begin(), references.end(), [&](const QHDocumentReference &r) { return r.title == title; });
    };
    const QUuid doubled = referenceOf(QStringLiteral("Doubled")).id;
    {
        const auto context = QHModelContainer::shared().newContext();
        // A second row of the note, of a later date; and the digests of two rows changed.
        const auto copy = QHNote::create(QStringLiteral("Doubled"), QStringLiteral("stale"), false, std::nullopt);
        copy->setId(doubled);
        copy->setFileURL(referenceOf(QStringLiteral("Doubled")).fileURL);
        copy->setModifiedDate(referenceOf(QStringLiteral("Doubled")).modifiedDate.addDays(1));
        context->insert(copy);
        for (const auto &note : context->fetch<QHNote>()) {
            if (note->title() == QStringLiteral("Digest"))
                note->setFileDigest(std::nullopt);
            if (note->title() == QStringLiteral("Changed"))
                note->setFileDigest(QStringLiteral("not the file's"));
        }
        context->save();
    }
    referenceOf(QStringLiteral("Digest")).contentDigest = QStringLiteral("the file's digest");
    referenceOf(QStringLiteral("Changed")).contentDigest = QStringLiteral("the file's digest");
    // The note given a second time, newer: that one counts.
    QHDocumentReference newer = referenceOf(QStringLiteral("Twice"));
    newer.modifiedDate = newer.modifiedDate.addSecs(60);
    references.append(newer);
    // A row whose file no reference names, and a reference to a file that is no note.
    references.removeIf([](const QHDocumentReference &r) { return r.title == QStringLiteral("Kept"); });
    QHDocumentReference text = referenceOf(QStringLiteral("Doubled"));
    text.id = QUuid::createUuid();
    text.fileURL = QDir(root).filePath(QStringLiteral("Notes.txt"));
    references.append(text);

    delegate.refreshIndexFromFiles(engine, references);
    // Digests are adopted on the pool.
    QThreadPool::globalInstance()->waitForDone();

    // The later row is kept and filled from its file again.
    const auto doubledRows = rowsOf(QStringLiteral("Doubled"));
    ASSERT_EQ(doubledRows.size(), 1);
    EXPECT_EQ(doubledRows.first()->text(), QStringLiteral("Doubled text\n"));
    const auto context = QHModelContainer::shared().newContext();
    const auto twice = context->fetch<QHNote>({ QHPredicate::equal(QStringLiteral("id"), newer.id), {}, {} });
    ASSERT_EQ(twice.size(), 1);
    EXPECT_EQ(twice.first()->modifiedDate(), newer.modifiedDate);
    EXPECT_TRUE(rowsOf(QStringLiteral("Kept")).isEmpty());
    ASSERT_EQ(rowsOf(QStringLiteral("Digest")).size(), 1);
    EXPECT_EQ(rowsOf(QStringLiteral("Digest")).first()->fileDigest(), QStringLiteral("the file's digest"));
    ASSERT_EQ(rowsOf(QStringLiteral("Changed")).size(), 1);
    EXPECT_NE(rowsOf(QStringLiteral("Changed")).first()->fileDigest(), QStringLiteral("not the file's"));
    EXPECT_EQ(context->fetchCount<QHNote>(), 4);
    for (const auto &note : context->fetch<QHNote>())
        EXPECT_FALSE(note->fileURL().value_or(QString()).endsWith(QStringLiteral(".txt")));
}
