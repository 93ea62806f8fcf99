// Moving a row attribute across a folder of outlines when one property is merged into another:
// which files are rewritten, what each row records, putting it back, files not downloaded and
// caught up later, and the queue of renames that wait for them.

#include "QHCore/NoteFiles/QHBikeAttributeRename.h"
#include "QHCore/NoteFiles/QHBikeOpenOutlines.h"
#include "QHCore/NoteFiles/QHBikePendingRenames.h"
#include "QHCore/NoteFiles/QHBikeTaskScanner.h"
#include "QHCore/Outlines/QHBikeDocument.h"
#include "QHPlatform/QHUserDefaults.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace QHBikeAttributeRename;

// With the target kept, a row that has both attributes stays with its customer value: client
// "Acme" and customer "Globex" give "Globex". Where only the old attribute exists, its value moves
// over.
const Rename clientIntoCustomer { QStringLiteral("data-qh-client"), QStringLiteral("data-qh-customer"),
    QHPropertyRewriter::MergeKeep::target, false };

// Each test works on its own copy of the fixture outlines, which goes away with the temporary
// folder, so rewriting doesn't touch the fixtures.
struct Folder {
    // Has to be declared before root, whose initialiser reads its path.
    QTemporaryDir temp;
    QString root = temp.path() + QStringLiteral("/Outlines");
    Folder()
    {
        const QString fixtures = QHTest::fixturePath(QStringLiteral("OutlineRenames"));
        QDirIterator it(fixtures, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString from = it.next();
            // The relative path is kept, so an outline that is a folder, such as package.biked,
            // arrives with the files inside it.
            QHTest::writeFile(root + u'/' + QDir(fixtures).relativeFilePath(from), QHTest::readFile(from));
        }
    }
    QString path(const char *name) const { return root + u'/' + QString::fromLatin1(name); }
};

// Not on this machine until the test says it arrived.
struct Availability {
    // Looked up by standardised path, so a path put in here must already be in that form.
    QSet<QString> away;
    QStringList requested;
    QStringList recorded;
    // Each call as (done, total), in order, so a test can check the whole sequence.
    QList<std::pair<qsizetype, qsizetype>> progress;
    // The hooks hold a pointer to this object, so it has to outlive the call they are passed to.
    Hooks hooks()
    {
        Hooks h;
        h.isDownloaded
            = [this](const QString &path) { return !away.contains(QHBikeTaskScanner::standardisedPath(path)); };
        h.requestDownload = [this](const QString &path) { requested.append(path); };
        h.progress = [this](qsizetype done, qsizetype total) { progress.append({ done, total }); };
        // Collects one path for each replacement about to happen, so an empty list after a run
        // means that nothing was rewritten.
        h.recordBeforeReplacing = [this](const QString &path, const QByteArray &, const QByteArray &) { recorded.append(path); };
        return h;
    }
};

// Goes through the task scanner to see the row as a reader would. The map is empty both for a row
// that isn't found and for one without attributes, so a check that an attribute is gone says
// nothing about the row's existence.
QMap<QString, QString> attributesOf(const QString &file, const QString &rowID)
{
    // For a package the text is in a file inside it, so callers can pass the package itself.
    const QString text = textPath(file);
    for (const QHBikeTaskEntry &entry : QHBikeTaskScanner::tasks(QHTest::readFile(text), file)) {
        if (entry.bikeRowID == rowID)
            return entry.attributes;
    }
    return {};
}

// The outline as our writer puts it, which is what a rewrite and its put back leave.
QByteArray asWritten(const QByteArray &data)
{
    QHBikeDocument::Loaded loaded = QHBikeDocument::load(data, false);
    QList<Paragraph> paragraphs = QHBikeDocument::typedParagraphs(loaded.markdown);
    // Ties what was kept from the original file to the new paragraphs; it has to come before
    // serialising, which takes both.
    loaded.roundTrip.bind(paragraphs);
    return QHBikeDocument::serialize(paragraphs, loaded.roundTrip);
}

// Checks with an outside XML parser, so that our own reader and writer can't agree on something
// malformed. Where xmllint isn't installed the check is skipped without failing.
void expectWellFormed(const QString &file)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty())
        return;
    QProcess lint;
    lint.start(QStringLiteral("xmllint"), { QStringLiteral("--noout"), QStringLiteral("--nonet"), file });
    // Also fails when the program doesn't start. An ASSERT in a helper leaves only the helper, so
    // the calling test goes on.
    ASSERT_TRUE(lint.waitForFinished(20000));
    EXPECT_EQ(lint.exitCode(), 0) << file.toStdString() << lint.readAllStandardError().toStdString();
}

TEST(BikeAttributeRename, RewritesOnlyTheOutlinesThatCarryTheOldAttribute)
{
    Folder folder;
    Availability availability;
    availability.away.insert(folder.path("remote.bike"));
    const QByteArray neither = QHTest::readFile(folder.path("neither.bike"));
    const QByteArray open = QHTest::readFile(folder.path("open.bike"));
    // Equal bytes alone would not rule out a rewrite with the same contents; the unchanged time
    // adds to that evidence.
    const QDateTime neitherChanged = QFileInfo(folder.path("neither.bike")).lastModified();
    // Only its address is used, as the identity of an open document.
    int document = 0;
    QHBikeOpenOutlines::shared().setPath(&document, folder.path("open.bike"));

    const Outcome outcome = rewriteOutlines(clientIntoCustomer, { folder.root }, {}, {}, nullptr, availability.hooks());
    // The registry is shared by the whole process. Left in place, the entry would outlast the
    // local variable whose address it holds.
    QHBikeOpenOutlines::shared().remove(&document);

    QMap<QString, QList<Row>> written;
    // Keyed by file name, so the comparison doesn't depend on the order in which the folder was
    // scanned.
    for (const WrittenOutline &outline : outcome.written)
        written.insert(QFileInfo(outline.url).fileName(), outline.rows);
    // The open outline is absent from the list, and the package is reported under its own name
    // rather than that of the text inside it.
    EXPECT_EQ(written.keys(), QStringList({ "both.bike", "old-only.bike", "package.biked" }));
    // Sorted by row id before comparing. A record holds the row id, the old attribute's value, the
    // target's value before, if it had one, and the value written: b2 had "Acme" and "Globex" and
    // was left with "Globex". The empty value of b4 is moved and recorded like any other.
    QList<Row> both = written.value(QStringLiteral("both.bike"));
    std::sort(both.begin(), both.end(), [](const Row &a, const Row &b) { return a.rowID < b.rowID; });
    // The row without an id has its attribute moved but no record.
    EXPECT_EQ(both,
        QList<Row>({ { "b1", "Acme", std::nullopt, "Acme" }, { "b2", "Acme", QStringLiteral("Globex"), "Globex" },
            { "b4", "", std::nullopt, "" } }));
    EXPECT_EQ(outcome.notDownloaded, QStringList({ folder.path("remote.bike") }));
    // An outline that isn't here is reported and its download is asked for in the same run.
    EXPECT_EQ(availability.requested, QStringList({ folder.path("remote.bike") }));
    EXPECT_TRUE(outcome.caughtUp.isEmpty());
    EXPECT_TRUE(outcome.failures.isEmpty());
    EXPECT_FALSE(outcome.wasCancelled);
    // The rewrite list held the three and the one not downloaded; the others were read by the scan only.
    EXPECT_EQ(availability.progress,
        (QList<std::pair<qsizetype, qsizetype>>({ { 0, 4 }, { 1, 4 }, { 2, 4 }, { 3, 4 }, { 4, 4 } })));
    // One call for each outline written, and none for the open or the remote one.
    EXPECT_EQ(availability.recorded.size(), 3);
    EXPECT_FALSE(availability.recorded.contains(folder.path("neither.bike")));
    EXPECT_EQ(QHTest::readFile(folder.path("neither.bike")), neither);
    EXPECT_EQ(QFileInfo(folder.path("neither.bike")).lastModified(), neitherChanged);
    // An outline open in an editor is left alone on disk.
    EXPECT_EQ(QHTest::readFile(folder.path("open.bike")), open);

    // Compares the whole map, so it also shows that the old attribute is gone.
    EXPECT_EQ(
        attributesOf(folder.path("both.bike"), "b1"), (QMap<QString, QString> { { "data-qh-customer", "Acme" } }));
    EXPECT_EQ(attributesOf(folder.path("both.bike"), "b2").value("data-qh-customer"), QStringLiteral("Globex"));
    EXPECT_FALSE(attributesOf(folder.path("old-only.bike"), "o2").contains("data-qh-client"));
    EXPECT_EQ(attributesOf(folder.path("package.biked"), "p1").value("data-qh-customer"), QStringLiteral("Wayne"));
    for (const char *name : { "both.bike", "old-only.bike", "package.biked/text.bike" })
        expectWellFormed(folder.path(name));
}

// Putting back compares each row with the value the rename wrote, and leaves it alone when it has
// changed since.
TEST(BikeAttributeRename, PutsBackEveryRowButOneEditedInBetween)
{
    Folder folder;
    Availability availability;
    const QByteArray oldOnly = QHTest::readFile(folder.path("old-only.bike"));
    const Outcome outcome = rewriteOutlines(clientIntoCustomer, { folder.root }, {}, {}, nullptr, availability.hooks());
    // Nothing is away or open here: the remote and the open outline are rewritten too.
    ASSERT_EQ(outcome.written.size(), 5);
    const QString both = folder.path("both.bike");
    // Changes b1 from the written "Acme" to "Edited", as a user might between the rename and its
    // undoing.
    QHTest::writeFile(both,
        QHBikeDocument::settingRowAttribute(QStringLiteral("data-qh-customer"), QStringLiteral("Edited"),
            QStringLiteral("b1"), QHTest::readFile(both)));

    // The skipped row is not a failure, so the list stays empty.
    EXPECT_TRUE(putBack(outcome.written, clientIntoCustomer, availability.hooks()).isEmpty());
    // Compared with the fixture as our writer puts it, not with its raw bytes, because a rewrite
    // may change the layout. As std::string a mismatch prints as text.
    EXPECT_EQ(QHTest::readFile(folder.path("old-only.bike")).toStdString(), asWritten(oldOnly).toStdString());
    EXPECT_EQ(attributesOf(both, "b1"), (QMap<QString, QString> { { "data-qh-customer", "Edited" } }));
    // Both values return, because the record kept the target's earlier value beside the old one.
    EXPECT_EQ(attributesOf(both, "b2"),
        (QMap<QString, QString> { { "data-qh-client", "Acme" }, { "data-qh-customer", "Globex" } }));
    // The empty client value comes back as an attribute that is present, and the customer
    // attribute goes since the row had none before.
    EXPECT_EQ(attributesOf(both, "b4"), (QMap<QString, QString> { { "data-qh-client", "" } }));
    expectWellFormed(both);

    // Nothing left to put back writes nothing and reports nothing; a file gone away is reported.
    availability.recorded.clear();
    // Run with the same records again: the rows no longer hold what the rename wrote, so there is
    // nothing to do.
    EXPECT_TRUE(putBack(outcome.written, clientIntoCustomer, availability.hooks()).isEmpty());
    EXPECT_TRUE(availability.recorded.isEmpty());
    availability.away.insert(folder.path("old-only.bike"));
    // Only the outline that is away is listed; the others still pass without a report.
    EXPECT_EQ(putBack(outcome.written, clientIntoCustomer, availability.hooks()),
        QList<Failure>({ { folder.path("old-only.bike"), QStringLiteral("It isn't downloaded.") } }));
}

TEST(BikeAttributeRename, CatchesUpAnOutlineOnceItArrives)
{
    Folder folder;
    Availability availability;
    const QString remote = folder.path("remote.bike");
    availability.away.insert(remote);
    // Nothing can be read yet, so the result is a kind of its own and not a failure, and the
    // rename can stay queued.
    EXPECT_EQ(catchUp(remote, { clientIntoCustomer }, availability.hooks()).kind, CatchUp::Kind::notDownloaded);
    availability.away.clear();
    // Queued twice: both are made, the second finds nothing left.
    EXPECT_EQ(
        catchUp(remote, { clientIntoCustomer, clientIntoCustomer }, availability.hooks()).kind, CatchUp::Kind::written);
    EXPECT_EQ(attributesOf(remote, "r1"), (QMap<QString, QString> { { "data-qh-customer", "Hooli" } }));
    // The old attribute is gone after the first pass, so catching up again is harmless and reports
    // no write.
    EXPECT_EQ(catchUp(remote, { clientIntoCustomer }, availability.hooks()).kind, CatchUp::Kind::unchanged);
    expectWellFormed(remote);

    // Cut off in the middle of a tag, so that loading it fails.
    QHTest::writeFile(folder.path("broken.bike"), "<html><body><ul id=\"x\"><li");
    // The failure comes back in the result with a reason, so one damaged outline need not stop a
    // caller that goes through several.
    const CatchUp broken = catchUp(folder.path("broken.bike"), { clientIntoCustomer }, availability.hooks());
    EXPECT_EQ(broken.kind, CatchUp::Kind::failed);
    EXPECT_FALSE(broken.reason.isEmpty());
}

TEST(BikeAttributeRename, AppliesQueuedRenamesInTheSamePass)
{
    Folder folder;
    Availability availability;
    // Moves another pair of attributes than the main rename, so the two can be told apart in the
    // results.
    const Rename dueIntoDeadline { QStringLiteral("data-due"), QStringLiteral("data-qh-deadline"),
        QHPropertyRewriter::MergeKeep::source, false };
    const QHash<QString, QList<Rename>> waiting { { folder.path("neither.bike"), { dueIntoDeadline } },
        { folder.path("open.bike"), { dueIntoDeadline } }, { folder.path("gone.bike"), { dueIntoDeadline } } };
    // The third argument names outlines to leave out of the run. The open outline is listed both
    // there and among the waiting ones, and being left out wins.
    const Outcome outcome = rewriteOutlines(clientIntoCustomer, { folder.root },
        { folder.path("open.bike"), folder.path("remote.bike") }, waiting, nullptr, availability.hooks());
    const auto neither = std::find_if(outcome.written.cbegin(), outcome.written.cend(),
        [&](const WrittenOutline &o) { return o.url == folder.path("neither.bike"); });
    ASSERT_NE(neither, outcome.written.cend());
    // The outline is written for the queued rename alone, and the row records cover only the main
    // one, so putting the main rename back has nothing to undo here.
    EXPECT_TRUE(neither->rows.isEmpty());
    // Names the outlines whose queued renames were made, so the one that was left out doesn't
    // appear.
    EXPECT_EQ(outcome.caughtUp, QStringList({ folder.path("neither.bike") }));
    EXPECT_TRUE(outcome.notDownloaded.isEmpty());
    EXPECT_EQ(attributesOf(folder.path("neither.bike"), "n1").value("data-qh-deadline"), QStringLiteral("2025-01-01"));
    // The main rename passed it by as well: the old attribute is still there.
    EXPECT_TRUE(attributesOf(folder.path("open.bike"), "e1").contains("data-qh-client"));
}

TEST(BikeAttributeRename, ACancelledRunScansNothing)
{
    Folder folder;
    Availability availability;
    QHPropertyRewriter::Cancellation cancellation;
    // Cancelled before the run starts, so the result doesn't depend on timing.
    cancellation.cancel();
    const Outcome outcome
        = rewriteOutlines(clientIntoCustomer, { folder.root }, {}, {}, &cancellation, availability.hooks());
    EXPECT_TRUE(outcome.wasCancelled);
    EXPECT_TRUE(outcome.written.isEmpty() && outcome.notDownloaded.isEmpty() && outcome.caughtUp.isEmpty());
    // Progress is still reported once, as nothing done out of nothing.
    EXPECT_EQ(availability.progress, (QList<std::pair<qsizetype, qsizetype>>({ { 0, 0 } })));
}

TEST(BikeAttributeRename, MakesARenameOnlyOfAMergeOfTwoAttributeNames)
{
    using namespace QHPropertyRewriter;
    // The property names become attribute names in lower case behind "data-qh-", and the kept side
    // and the multi-select flag are carried over.
    EXPECT_EQ(Rename::forChange(MergeProperty { "Client", "Customer", MergeKeep::source, true }),
        (Rename { "data-qh-client", "data-qh-customer", MergeKeep::source, true }));
    // Three changes that give no rename: two spellings that differ only in case and a hyphen, a
    // source name that starts with a digit, and a renaming that is not a merge.
    EXPECT_FALSE(Rename::forChange(MergeProperty { "Due Date", "due-date", MergeKeep::target, false }));
    EXPECT_FALSE(Rename::forChange(MergeProperty { "2024 Goals", "Goals", MergeKeep::target, false }));
    EXPECT_FALSE(Rename::forChange(RenameProperty { "Client", "Customer" }));
    const Rename multi { "a", "b", MergeKeep::target, true };
    // For a multi-select the two lists are joined, the kept side first and without repeats: "b, c"
    // stays in front, and of "a, b" only "a" is added.
    EXPECT_EQ(multi.merged(QStringLiteral("a, b"), QStringLiteral("b, c")), QStringLiteral("b, c, a"));
    // Without a value on the target side the old one is taken over as it is.
    EXPECT_EQ(multi.merged(QStringLiteral("x"), std::nullopt), QStringLiteral("x"));
    EXPECT_EQ(clientIntoCustomer.merged(QStringLiteral(" "), QStringLiteral("kept")), QStringLiteral("kept"));

    QHPropertyDefinition client;
    client.name = QStringLiteral("Client");
    // A rename is held back while a property called "Client" is defined, since its attribute is
    // then in use again; without that definition it passes.
    EXPECT_TRUE(usable({ clientIntoCustomer }, { client }).isEmpty());
    EXPECT_EQ(usable({ clientIntoCustomer }, {}), QList<Rename>({ clientIntoCustomer }));
}

TEST(BikePendingRenames, QueuesPerStandardisedPathAndRemovesTheKeyWhenEmpty)
{
    QTemporaryDir temp;
    // The settings live in a file in the temporary folder, so the user's own are not touched.
    QHUserDefaults defaults(temp.filePath(QStringLiteral("settings.json")));
    const QString key = QHBikePendingRenames::defaultsKey;
    {
        // This queue is gone by the end of the block, so what is read below can only come from the
        // settings.
        QHBikePendingRenames queue(defaults);
        EXPECT_TRUE(queue.isEmpty());
        // Both spellings come down to /o/x.bike, so the rename is queued twice under one path;
        // equal renames are not merged.
        queue.add(clientIntoCustomer, { QStringLiteral("/o/./x.bike"), QStringLiteral("/o/y/../x.bike") });
        EXPECT_EQ(queue.all().value(QStringLiteral("/o/x.bike")).size(), 2);
        // A path that isn't queued is ignored and the others stay.
        queue.clear({ QStringLiteral("/o/other.bike") });
    }
    QHBikePendingRenames reloaded(defaults);
    EXPECT_EQ(reloaded.all(),
        (QHash<QString, QList<Rename>> { { "/o/x.bike", { clientIntoCustomer, clientIntoCustomer } } }));
    reloaded.clear({ QStringLiteral("/o/x.bike") });
    // Clearing the last path removes the key itself instead of storing an empty list.
    EXPECT_FALSE(defaults.hasStoredValue(key));

    // A rename without one of its keys makes the whole stored queue unreadable, and leaves it stored.
    const QJsonValue damaged = QJsonDocument::fromJson(
        R"([{"path":"/a.bike","renames":[{"old":"data-qh-a","new":"data-qh-b","keep":"target","isMultiSelect":false}]},
            {"path":"/b.bike","renames":[{"old":"data-qh-a","new":"data-qh-b","keep":"target"}]}])")
                                   .array();
    defaults.setObject(key, damaged);
    // The entry for /a.bike is complete and is still not offered, because the queue is read as a
    // whole or not at all.
    EXPECT_TRUE(QHBikePendingRenames(defaults).isEmpty());
    // Reading must not write an empty queue over the stored value, or the renames in it would be
    // lost.
    EXPECT_EQ(defaults.object(key), damaged);
}

} // namespace
