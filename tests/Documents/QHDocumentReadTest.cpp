// Reading a file into a note document: the three kinds, the outside file's indentation, damaged
// front matters salvaged against a real index file, another application's block, and the files
// that must not open.

#include "QHDocumentTestSupport.h"

#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTask.h"
#include "QHPlatform/QHUuidText.h"
#include "Quillhive/Documents/QHDocumentError.h"

using namespace QHDocumentTest;
using Level = QHDocument::FrontMatterRecoveryLevel;

namespace {

const QUuid kDamagedID = QUuid::fromString(QStringLiteral("6C1D9E55-0A3B-4F7E-8D21-93B4C5A6E7F8"));
const QString kDamagedBody = QStringLiteral("# Trip\n\n- [ ] Book the train\n- [ ] Pack\n");

// An index row for the damaged fixture, as the index saw it: its id, its creation date, the hash
// of the body it indexed, one task and the cursor.
void indexDamagedNote(const QHTestCollection &collection, const QString &path, const QString &indexedBody)
{
    auto context = collection.context();
    auto note = QHNote::create(QStringLiteral("damaged"), indexedBody);
    note->setId(kDamagedID);
    note->setFileURL(path);
    note->setCreationDate(QDateTime(QDate(2023, 3, 4), QTime(5, 6), Qt::UTC));
    note->setContentHash(QHFileFrontMatter::computeContentHash(indexedBody));
    note->setLastCursorLocation(30);
    note->setUserProperties({ { QStringLiteral("status"), QStringLiteral("draft") } });
    context->insert(note);
    auto task = QHTask::create(
        QUuid::fromString(QStringLiteral("11111111-2222-4333-8444-555555555555")), QStringLiteral("Book the train"), 2);
    task->setNote(note);
    context->insert(task);
    context->save();
}

} // namespace

TEST(QHDocumentRead, ACollectionNoteTakesItsFrontMatter)
{
    QHTestCollection collection;
    const auto document = open(place(collection.folder.path(), QStringLiteral("note.md")));
    EXPECT_EQ(document->noteID, QUuid::fromString(QStringLiteral("3F6A2C1E-8B47-4D2A-9C11-5E0B7D9A4F20")));
    EXPECT_EQ(document->createdDate, QDateTime(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC));
    EXPECT_EQ(document->cursorIndex, 7);
    EXPECT_TRUE(document->documentText.startsWith(QStringLiteral("# Groceries\n")));
    EXPECT_EQ(document->noteTitle, QStringLiteral("note"));
    EXPECT_EQ(document->frontMatterRecoveryLevel, Level::none);
    EXPECT_FALSE(document->isExternalPlain || document->isExternalBike);
    EXPECT_EQ(document->lastKnownContentDigest(), QHFileFrontMatter::computeRawDigest(fixture("note.md")));
    EXPECT_FALSE(document->isDocumentEdited());

    const QString uuidNamed = place(
        collection.folder.path(), QStringLiteral("note.md"), QStringLiteral("3F6A2C1E-8B47-4D2A-9C11-5E0B7D9A4F20.md"));
    EXPECT_EQ(open(uuidNamed)->noteTitle, QStringLiteral("Untitled"));
}

TEST(QHDocumentRead, OutsideEveryCollectionAFileIsPlainUnlessItIsOneOfOurNotes)
{
    QTemporaryDir outside;
    // Without our keys: plain, with an identity of its own and its indentation remembered.
    const auto plain = open(place(outside.path(), QStringLiteral("two-space-lists.md")));
    EXPECT_TRUE(plain->isExternalPlain);
    EXPECT_TRUE(plain->noteID.has_value());
    EXPECT_TRUE(plain->externalLines.has_value());
    EXPECT_TRUE(plain->documentText.contains(QStringLiteral("\n\t- Shirts\n\t- Socks\n\t\t- Wool\n")));

    // With our keys and a block that parses: a note, unless opened as a file of its own.
    const QString ours = place(outside.path(), QStringLiteral("note.md"));
    EXPECT_FALSE(open(ours)->isExternalPlain);
    QHDocument::openNextAsPlainExternal = true;
    const auto forced = open(ours);
    EXPECT_TRUE(forced->isExternalPlain);
    EXPECT_FALSE(QHDocument::openNextAsPlainExternal) << "the read takes the flag";
    EXPECT_TRUE(forced->documentText.startsWith(QStringLiteral("---\n"))) << "a plain file keeps its block as text";

    // Our keys in a block that does not parse: plain, never salvaged.
    const auto damaged = open(place(outside.path(), QStringLiteral("damaged.md")));
    EXPECT_TRUE(damaged->isExternalPlain);
    EXPECT_EQ(damaged->frontMatterRecoveryLevel, Level::none);

    // Reverting keeps a plain document plain, under the same identity.
    const std::optional<QUuid> identity = plain->noteID;
    plain->revertToContentsOfURL(*plain->fileURL(), QHDocumentTypes::markdown);
    EXPECT_TRUE(plain->isExternalPlain);
    EXPECT_EQ(plain->noteID, identity);
}

// The damaged fixture has our keys and a valid id, but its created date does not read.
TEST(QHDocumentRead, ADamagedFrontMatterIsSalvagedAsFarAsTheIndexAllows)
{
    struct Case {
        const char *name;
        std::optional<QString> indexedBody; // none: the index does not know the file
        Level level;
        QList<qint64> tasks; // paragraph indices of the task entries
        QList<qint64> folds;
        qint64 cursor;
    };
    const QList<Case> cases = {
        { "index saw this very body", kDamagedBody, Level::silent, { 2 }, { 0 }, 12 },
        { "body edited since", QStringLiteral("# Trip\n"), Level::partial, {}, {}, 0 },
        { "index never saw it", std::nullopt, Level::corrupted, {}, { 0 }, 12 },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        QHTestCollection collection;
        const QString path = place(collection.folder.path(), QStringLiteral("damaged.md"));
        if (test.indexedBody)
            indexDamagedNote(collection, path, *test.indexedBody);
        const auto document = open(path);
        EXPECT_EQ(document->frontMatterRecoveryLevel, test.level);
        EXPECT_EQ(document->noteID, kDamagedID);
        EXPECT_EQ(document->documentText, kDamagedBody);
        QList<qint64> tasks;
        for (const QHFileFrontMatter::TaskEntry &entry : document->taskEntries)
            tasks.append(entry.paragraphIndex);
        EXPECT_EQ(tasks, test.tasks);
        EXPECT_EQ(document->foldedIndices, test.folds);
        EXPECT_EQ(document->cursorIndex, test.cursor);
        if (test.indexedBody) {
            EXPECT_EQ(document->createdDate, QDateTime(QDate(2023, 3, 4), QTime(5, 6), Qt::UTC));
            EXPECT_EQ(document->userProperties.value(QStringLiteral("status")), QStringLiteral("draft"))
                << "a block without properties takes the index's";
        }
        EXPECT_FALSE(document->isDocumentEdited()) << "a salvage is no edit";
        EXPECT_EQ(collection.bytes(QStringLiteral("damaged.md")), fixture("damaged.md"))
            << "the file keeps its block until the next save";
    }
}

TEST(QHDocumentRead, TextWithoutFrontMatterIsTheWholeBodyUnderTheIdOfItsPlace)
{
    QHTestCollection collection;
    const QString path = place(collection.folder.path(), QStringLiteral("no-front-matter.md"));
    const auto document = open(path);
    EXPECT_EQ(document->frontMatterRecoveryLevel, Level::none);
    EXPECT_EQ(
        document->documentText, QHFileFrontMatter::spacesToTabs(QString::fromUtf8(fixture("no-front-matter.md"))));
    EXPECT_EQ(document->noteID, QHFileFrontMatter::pathID(collection.folder.path(), path))
        << "the id the index gives a file that states none";
    EXPECT_TRUE(document->userProperties.isEmpty());
}

TEST(QHDocumentRead, AnotherApplicationsBlockIsNoDamage)
{
    QHTestCollection collection;
    const QString path = place(collection.folder.path(), QStringLiteral("foreign.md"));
    const auto document = open(path);
    EXPECT_EQ(document->frontMatterRecoveryLevel, Level::none);
    EXPECT_EQ(document->noteID, QHFileFrontMatter::pathID(collection.folder.path(), path));
    EXPECT_EQ(document->documentText, QStringLiteral("# Books to read\n\n- Dune\n- Neuromancer\n"));
    EXPECT_TRUE(document->userProperties.contains(QStringLiteral("tags")));
    EXPECT_TRUE(document->userProperties.contains(QStringLiteral("publish")));

    // The index's id for the file wins over the id of its place (a note moved here keeps its own).
    const QUuid indexed = QUuid::createUuid();
    collection.addRow(indexed, QStringLiteral("foreign.md"));
    EXPECT_EQ(open(path)->noteID, indexed);
}

// Hand-made notes and other tools write an id, even task ids, but never our body digest: such a
// block is no damage, even when the index knows the file under another body.
TEST(QHDocumentRead, ABlockWithOurIdButNoBodyDigestOpensQuietlyWithItsTaskIds)
{
    const QUuid id = QUuid::fromString(QStringLiteral("0B5E4C1A-7D3F-4A2B-9C8E-1F2A3B4C5D6E"));
    const QUuid task = QUuid::fromString(QStringLiteral("9A8B7C6D-5E4F-4321-8765-0FEDCBA98765"));
    const QString tasks = QStringLiteral("qh-tasks: 2:%1\n").arg(QHUuidText::canonical(task));
    const QString body = QStringLiteral("# Errands\n\n- [ ] Post the letter\n");
    struct Case {
        const char *name;
        QString block;
    };
    const QList<Case> cases = {
        { "id and task ids only", QStringLiteral("id: ") + QHUuidText::canonical(id) + u'\n' + tasks },
        { "with a created date",
            QStringLiteral("id: ") + QHUuidText::canonical(id) + QStringLiteral("\ncreated: 2024-02-03T04:05:06Z\n")
                + tasks },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        QHTestCollection collection;
        const QByteArray bytes = (QStringLiteral("---\n") + test.block + QStringLiteral("---\n") + body).toUtf8();
        collection.write(QStringLiteral("errands.md"), bytes);
        // The index saw another body, as after any outside edit.
        {
            auto context = collection.context();
            auto row = QHNote::create(QStringLiteral("errands"), QStringLiteral("# Errands\n"));
            row->setId(id);
            row->setFileURL(collection.path(QStringLiteral("errands.md")));
            row->setContentHash(QHFileFrontMatter::computeContentHash(QStringLiteral("# Errands\n")));
            context->insert(row);
            context->save();
        }
        const auto document = open(collection.path(QStringLiteral("errands.md")));
        EXPECT_EQ(document->frontMatterRecoveryLevel, Level::none);
        EXPECT_EQ(document->noteID, id);
        ASSERT_EQ(document->taskEntries.size(), 1);
        EXPECT_EQ(document->taskEntries.first().id, task);
        EXPECT_EQ(document->taskEntries.first().paragraphIndex, 2);
        EXPECT_EQ(document->documentText, body);
        EXPECT_FALSE(document->isDocumentEdited());
        EXPECT_EQ(collection.bytes(QStringLiteral("errands.md")), bytes);
    }
}

TEST(QHDocumentRead, FilesThatAreNoNotesDoNotOpen)
{
    QHTestCollection collection;

    // Bytes that are not UTF-8 fail with the file's name, never as an empty note.
    const QString latin1 = place(collection.folder.path(), QStringLiteral("latin1.md"));
    QHDocument document;
    try {
        document.initWithContentsOfURL(latin1, QHDocumentTypes::markdown);
        ADD_FAILURE() << "a Latin-1 note opened";
    } catch (const QHDocumentError &error) {
        EXPECT_EQ(error.code(), 261);
        EXPECT_TRUE(error.errorDescription().contains(QStringLiteral("“latin1.md”")));
        EXPECT_TRUE(error.errorDescription().contains(QStringLiteral("not UTF-8 text")));
    }
    EXPECT_EQ(collection.bytes(QStringLiteral("latin1.md")), fixture("latin1.md"));

    // Without an outline format, outlines say so.
    QHTest::writeFile(collection.path(QStringLiteral("plan.bike")), "root:r1\n- a\n");
    try {
        QHDocument outline;
        outline.initWithContentsOfURL(collection.path(QStringLiteral("plan.bike")), QHDocumentTypes::bike);
        ADD_FAILURE() << "an outline opened without an outline format";
    } catch (const QHDocumentError &error) {
        EXPECT_TRUE(error.errorDescription().contains(QStringLiteral("does not read outlines")));
    }

    // An HTML file that is no outline.
    const OutlinesInstalled outlines;
    const QString html = place(collection.folder.path(), QStringLiteral("not-an-outline.html"));
    try {
        QHDocument page;
        page.initWithContentsOfURL(html, QHDocumentTypes::html);
        ADD_FAILURE() << "an HTML page opened as an outline";
    } catch (const QHDocumentError &error) {
        EXPECT_EQ(error.domain(), QHDocumentError::cocoaDomain);
        EXPECT_EQ(error.code(), 259);
        EXPECT_EQ(
            error.errorDescription(), QStringLiteral("not-an-outline.html is an HTML file, but not a Bike outline."));
        EXPECT_EQ(error.recoverySuggestion(),
            QStringLiteral("Quillhive opens HTML files only when Bike wrote them as outlines."));
    }
}

TEST(QHDocumentRead, AnOutlineGetsANewIdentityAtEveryRead)
{
    const OutlinesInstalled outlines;
    QHTestCollection collection;
    const QString path = collection.path(QStringLiteral("plan.bike"));
    QHTest::writeFile(path, "- a\n- b\n");
    const auto first = open(path);
    EXPECT_TRUE(first->isExternalBike);
    EXPECT_FALSE(first->isBikedPackage);
    EXPECT_TRUE(first->externalRoundTrip) << "a .bike file needs no root identity";
    EXPECT_EQ(first->documentText, QStringLiteral("- a\n- b\n"));
    EXPECT_NE(open(path)->noteID, first->noteID);

    const QString package = collection.path(QStringLiteral("Plan.biked"));
    QHTest::writeFile(package + QStringLiteral("/text.bike"), "- c\n");
    const auto packaged = open(package);
    EXPECT_TRUE(packaged->isBikedPackage);
    EXPECT_EQ(packaged->documentText, QStringLiteral("- c\n"));
}
