/*
 * Checks that whiteboards follow renames of notes, attachments and boards, that attachments are
 * counted across a folder of boards, and that a folder watcher reports changes. Rename tests build
 * boards in memory with card and board, then either compare the rewritten document directly or
 * write files, start the renames and wait for QHWhiteboardIO before reading back with onDisk. Scan
 * results are passed on to the attachment uses and to the merged counts. The watcher offers
 * nothing to wait on, so its test runs the event loop until a report count is reached or the time
 * is up.
 */
#include "QHCore/Whiteboards/QHWhiteboardReferences.h"

#include "QHCore/Drawings/QHAttachmentUses.h"
#include "QHCore/NoteFormat/QHFileDates.h"
#include "QHCore/Whiteboards/QHWhiteboardIO.h"
#include "QHCore/Whiteboards/QHWhiteboardStore.h"
#include "QHCore/Whiteboards/QHWhiteboardWatcher.h"
#include "tests/support/QHTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Exactly one of text and file is set, and valueOf depends on that. Every type other than "text"
// goes to file.
QHCanvasNode card(const QString &id, const QString &type, const QString &value)
{
    QHCanvasNode node;
    node.id = id;
    node.type = type;
    if (type == "text")
        node.text = value;
    else
        node.file = value;
    return node;
}

QHCanvasDocument board(const QList<QHCanvasNode> &nodes)
{
    QHCanvasDocument document;
    document.nodes = nodes;
    return document;
}

// The id must be on the board, as the node is used without a check. A node with neither text nor
// file gives an empty string.
QString valueOf(const QHCanvasDocument &document, const QString &id)
{
    const QHCanvasNode *node = document.node(id);
    return node->text ? *node->text : node->file.value_or(QString());
}

QHCanvasDocument onDisk(const QString &path)
{
    return QHCanvasDocument::decode(QHTest::readFile(path));
}

} // namespace

TEST(QHWhiteboardReferences, RenamesRewriteCardsAndLinks)
{
    // Near misses sit beside the real references: [[Planning]] only starts like Plan, A.png
    // differs from a.png in case, and the web address merely ends in the same name. The note card
    // says plan.md in lower case and still has to follow a rename of "Plan".
    const QHCanvasDocument plan = board({
        card("note", "file", "plan.md"),
        card("links", "text", "See [[plan]], [[Plan|the plan]], [[Plan#Goals]] and [[Planning]]."),
        card("asset", "file", "quillhive-asset:///attachments/a.png"),
        card("dotted", "file", "./attachments/a.png"),
        card("other case", "file", "A.png"),
        card("web", "file", "https://example.com/a.png"),
        card("board", "file", "Plan.canvas"),
        card("board links", "text", "[[Plan.canvas]] [[plan.CANVAS|it]] [[Plan]]"),
    });
    // Each map lists just the cards that matter for its rename. The last argument of
    // followingBoard decides about the bare [[Plan]]: with false it stays, with true it becomes
    // [[Roadmap]] along with the links that name the file.
    const struct {
        QHCanvasDocument result;
        QMap<QString, QString> expected;
    } cases[] = {
        { QHWhiteboardReferences::followingNote(plan, "Plan", "Roadmap"),
            { { "note", "Roadmap.md" },
                { "links", "See [[Roadmap]], [[Roadmap|the plan]], [[Roadmap#Goals]] and [[Planning]]." },
                { "board", "Plan.canvas" }, { "board links", "[[Plan.canvas]] [[plan.CANVAS|it]] [[Roadmap]]" } } },
        { QHWhiteboardReferences::followingAttachment(plan, "a.png", "b.png"),
            { { "asset", "quillhive-asset:///attachments/b.png" }, { "dotted", "./attachments/b.png" },
                { "other case", "A.png" }, { "web", "https://example.com/a.png" }, { "links", valueOf(plan, "links") } } },
        { QHWhiteboardReferences::followingBoard(plan, "Plan.canvas", "Roadmap.canvas", false),
            { { "board", "Roadmap.canvas" }, { "board links", "[[Roadmap.canvas]] [[Roadmap.canvas|it]] [[Plan]]" },
                { "note", "plan.md" } } },
        { QHWhiteboardReferences::followingBoard(plan, "Plan.canvas", "Roadmap.canvas", true),
            { { "board links", "[[Roadmap.canvas]] [[Roadmap.canvas|it]] [[Roadmap]]" },
                { "links", "See [[Roadmap]], [[Roadmap|the plan]], [[Roadmap#Goals]] and [[Planning]]." } } },
    };
    for (const auto &[result, expected] : cases)
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            EXPECT_EQ(valueOf(result, it.key()), it.value()) << it.key().toStdString();
}

TEST(QHWhiteboardReferences, RenamesRunOnTheBoardThreadAndLeaveOtherBoardsAlone)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    // Enough boards that two rewrites running side by side would meet on one of them.
    constexpr int usingBoards = 80;
    // Each board holds one reference for each of the three renames, so every rename has to rewrite
    // all 80 files, and a rewrite based on stale contents would undo another one.
    for (int i = 0; i < usingBoards; ++i)
        QHTest::writeFile(folder + QString("/Uses %1.canvas").arg(i),
            board({ card("note", "file", "Plan.md"), card("picture", "file", "./attachments/a.png"),
                      card("board", "text", "[[Plan.canvas]] and [[Plan]]") })
                .encoded());
    // With a time far in the past, even a rewrite with identical bytes would show up as a new
    // modification time.
    const QDateTime old = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    const QByteArray untouched = board({ card("x", "text", "nothing to see") }).encoded();
    QHTest::writeFile(folder + "/Untouched.canvas", untouched, old);
    // This is not valid JSON but does contain the link text. The file has to keep its bytes
    // although a plain text search would find a match.
    QHTest::writeFile(folder + "/Damaged.canvas", "{ [[Plan]]", old);
    QHTest::writeFile(folder + "/Plan.md", "# Plan\n");
    const std::optional<QHFileTime> untouchedTime = qhContentModificationTime(folder + "/Untouched.canvas");

    // Two renames called at once: both land.
    QHWhiteboardReferences::noteRenamed("Plan", "Roadmap", folder);
    QHWhiteboardReferences::attachmentRenamed("a.png", "b.png", folder);
    // A board rename while the note is there leaves the bare link to the note.
    QHWhiteboardReferences::boardRenamed("Plan.canvas", "Big Plan.canvas", folder);
    // The renames are only requested above. Reading the boards before the queue is empty could
    // show some of the three changes and not the others.
    QHWhiteboardIO::shared().waitUntilDone();
    for (int i = 0; i < usingBoards; ++i) {
        const QHCanvasDocument uses = onDisk(folder + QString("/Uses %1.canvas").arg(i));
        EXPECT_EQ(valueOf(uses, "note"), "Roadmap.md") << i;
        EXPECT_EQ(valueOf(uses, "picture"), "./attachments/b.png") << i;
        // The note rename turns [[Plan]] into [[Roadmap]] and leaves [[Plan.canvas]], which the
        // board rename then turns into [[Big Plan.canvas]].
        EXPECT_EQ(valueOf(uses, "board"), "[[Big Plan.canvas]] and [[Roadmap]]") << i;
    }
    EXPECT_EQ(QHTest::readFile(folder + "/Untouched.canvas"), untouched);
    EXPECT_EQ(qhContentModificationTime(folder + "/Untouched.canvas"), untouchedTime);
    EXPECT_EQ(QHTest::readFile(folder + "/Damaged.canvas"), "{ [[Plan]]");
}

TEST(QHWhiteboardReferences, ScanCountsAttachmentsOncePerBoard)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    QHTest::writeFile(folder + "/A.canvas",
        board({ card("1", "file", "quillhive-asset:///attachments/photo.png"), card("2", "file", "./attachments/photo.png"),
                  card("3", "file", "https://example.com/x.png"), card("4", "file", "Other.canvas"),
                  card("5", "file", "Note.md") })
            .encoded());
    // This card names the same file as card 1 of board B but also carries a note id. Board B still
    // adds just one.
    auto note = card("6", "file", "photo.png");
    note.qhNote = "5E1F0000-0000-4000-8000-000000000001";
    QHTest::writeFile(folder + "/B.canvas", board({ card("1", "file", "photo.png"), note }).encoded());
    const QHWhiteboardReferences::Scan scan = QHWhiteboardReferences::scanBoards(folder);
    // Board A names the picture in two spellings and adds one, board B adds one: 2 in total.
    EXPECT_EQ(scan.counts.value("photo.png"), 2);
    EXPECT_EQ(scan.counts.value("https://example.com/x.png"), 1);
    EXPECT_FALSE(scan.counts.contains("Other.canvas"));
    // Note cards and board cards are no attachments.
    EXPECT_FALSE(scan.counts.contains("Note.md"));
    EXPECT_EQ(scan.unreadBoards, 0);
    ASSERT_EQ(scan.boards.value("photo.png").size(), 2);
    EXPECT_EQ(scan.boards.value("photo.png").first().name, "A");

    // The attachment browser's uses read the scan.
    EXPECT_EQ(QHAttachmentUses::of("photo.png", {}, scan).boards.size(), 2);

    // A file that can't be decoded is tallied in unreadBoards and does not stop the scan of the
    // others.
    QHTest::writeFile(folder + "/C.canvas", "not a board");
    const QHWhiteboardReferences::Scan unread = QHWhiteboardReferences::scanBoards(folder);
    EXPECT_EQ(unread.unreadBoards, 1);
    const QMap<QString, int> counts
        = QHWhiteboardReferences::addingBoards(unread, { { "photo.png", 1 }, { "big.pdf", 3 } }, { "photo.png", "unused.png", "big.pdf" });
    // One use passed in plus two boards gives 3; the unread board adds nothing here. It counts
    // only for a name without other uses, so unused.png gets 1 and big.pdf stays at 3.
    EXPECT_EQ(counts.value("photo.png"), 3);
    EXPECT_EQ(counts.value("unused.png"), 1);
    EXPECT_EQ(counts.value("big.pdf"), 3);
    EXPECT_FALSE(QHWhiteboardReferences::addingBoards(scan, {}, { "unused.png" }).contains("unused.png"));
}

namespace {

// Runs the event loop until the condition holds or the time is up.
bool waitFor(const std::function<bool()> &condition, int milliseconds = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, so a condition that came true in the last round of events still counts.
    return condition();
}

} // namespace

TEST(QHWhiteboardWatcher, ReportsAtStartAndAfterBoardChangesOfItsFolder)
{
    QTemporaryDir dir;
    int reports = 0;
    QHWhiteboardWatcher watcher([&reports] { ++reports; });
    watcher.start(dir.path());
    // Starting again on the same folder must not bring a second opening report, as the counts
    // below assume one.
    watcher.start(dir.path());
    // Once at the start, even without a board.
    ASSERT_TRUE(waitFor([&] { return reports == 1; }));
    QHTest::writeFile(dir.path() + "/Plan.canvas", "{}");
    ASSERT_TRUE(waitFor([&] { return reports == 2; }));
    // Notes and boards in folders below are no boards of this folder.
    QHTest::writeFile(dir.path() + "/Note.md", "# Note\n");
    QHTest::writeFile(dir.path() + "/Deeper/Inner.canvas", "{}");
    // The condition never holds, so this simply runs events for 1.5 seconds and gives an unwanted
    // report time to arrive.
    waitFor([] { return false; }, 1500);
    EXPECT_EQ(reports, 2);
    QFile::remove(dir.path() + "/Plan.canvas");
    ASSERT_TRUE(waitFor([&] { return reports == 3; }));
    watcher.stop();
    QHTest::writeFile(dir.path() + "/Later.canvas", "{}");
    waitFor([] { return false; }, 1500);
    EXPECT_EQ(reports, 3);
    EXPECT_FALSE(watcher.isRunning());
}
