/*
 * Runs the whiteboard store against real files in temporary folders and judges naming, listing,
 * loading, saving and trashing by what is left on disk. Boards that ask for a taken name get the
 * next free number. Saving is followed through the life of one file: written afresh, left alone,
 * merged with another program's change, and refused once the file no longer parses. Those steps
 * share the path, the base document and the bytes last written, so each depends on the ones before
 * it.
 */
#include "QHCore/Whiteboards/QHWhiteboardStore.h"

#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Keeps the order of the listing, so comparing the result with a literal list checks the sorting
// too.
QStringList names(const QList<QHWhiteboardFile> &boards)
{
    QStringList list;
    for (const QHWhiteboardFile &board : boards)
        list.append(board.name);
    return list;
}

QHCanvasNode textNode(const QString &id, const QString &text)
{
    QHCanvasNode node;
    node.id = id;
    node.text = text;
    return node;
}

} // namespace

TEST(QHWhiteboardStore, SanitisedNames)
{
    // Colons, slashes and question marks are dropped with nothing in their place, so "plan/draft?
    // now" becomes "plandraft  now" with its double space kept. A line break turns into a space,
    // leading dots go while inner ones stay, and a name with nothing left falls back to the
    // default.
    const std::pair<QString, QString> cases[] = {
        { "", "Untitled Whiteboard" },
        { " :/? \t", "Untitled Whiteboard" },
        { "Q3: plan/draft?  now", "Q3 plandraft  now" },
        { "  Two\nlines  ", "Two lines" },
        { "..hidden", "hidden" },
        { ". .", "Untitled Whiteboard" },
        { "v1.2 (final)", "v1.2 (final)" },
    };
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(QHWhiteboardStore::sanitised(input), expected) << input.toStdString();
    // Each é takes two bytes in UTF-8, so the limit must be counted in bytes, not characters. The
    // suffix " 99999.canvas" takes 13 of the 255, which leaves 242 bytes or 121 characters; the
    // lower bound of 100 catches a cut that is far too short.
    const QString longName = QHWhiteboardStore::sanitised(QString(300, QChar(0x00E9)));
    EXPECT_LE((longName + " 99999.canvas").toUtf8().size(), 255);
    EXPECT_GT(longName.size(), 100);
}

TEST(QHWhiteboardStore, ListingCreatingAndNaming)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    for (const char *name : { "Plan 10.canvas", "Plan 9.canvas", "apple.canvas", "Banana.canvas", "PLAN.CANVAS",
             "Plan.canvas.bak", ".Hidden.canvas", ".Notes.md.icloud", ".Cloud.canvas.icloud", "Note.md" })
        QHTest::writeFile(folder + "/" + name, "{}");
    // A board present both as a file and as its placeholder must be listed once.
    QHTest::writeFile(folder + "/Both.canvas", "{}");
    QHTest::writeFile(folder + "/.Both.canvas.icloud", "");
    // Sorting ignores case and compares digits as numbers, hence 9 before 10. "Cloud" exists only
    // as a placeholder and is still listed, under its name without the dot and the ".icloud"
    // ending.
    EXPECT_EQ(names(QHWhiteboardStore::list(folder)), QStringList({ "apple", "Banana", "Both", "Cloud", "PLAN", "Plan 9", "Plan 10" }));
    EXPECT_TRUE(QHWhiteboardStore::list(folder + "/absent").isEmpty());

    // Neither "new" nor "boards" exists yet; the first create has to make both.
    const QString boards = folder + "/new/boards";
    EXPECT_EQ(QFileInfo(QHWhiteboardStore::create("Plan", boards)).fileName(), "Plan.canvas");
    EXPECT_EQ(QFileInfo(QHWhiteboardStore::create("Plan", boards)).fileName(), "Plan 2.canvas");
    EXPECT_EQ(QFileInfo(QHWhiteboardStore::create("Plan", boards)).fileName(), "Plan 3.canvas");
    EXPECT_EQ(QHTest::readFile(boards + "/Plan.canvas"), QHCanvasDocument().encoded());
    EXPECT_EQ(QFileInfo(QHWhiteboardStore::create("", boards)).fileName(), "Untitled Whiteboard.canvas");
    // A placeholder alone takes the name.
    QHTest::writeFile(boards + "/.Idea.canvas.icloud", "");
    EXPECT_EQ(QFileInfo(QHWhiteboardStore::uniqueURL("Idea", boards)).fileName(), "Idea 2.canvas");
    EXPECT_EQ(QHWhiteboardStore::load(boards + "/Idea.canvas").which, QHWhiteboardStore::LoadResult::Case::notDownloaded);

    // Renaming to its own name or a taken one gives the next free number.
    EXPECT_EQ(QFileInfo(QHWhiteboardStore::rename(boards + "/Plan.canvas", "Plan")).fileName(), "Plan 4.canvas");
    // The number is added to the whole requested name: "Plan 2" is taken, so the result is "Plan 2
    // 2", not "Plan 3".
    EXPECT_EQ(QFileInfo(QHWhiteboardStore::rename(boards + "/Plan 4.canvas", "Plan 2")).fileName(), "Plan 2 2.canvas");
    EXPECT_FALSE(QFileInfo::exists(boards + "/Plan 4.canvas"));

    QHTest::writeFile(folder + "/Plans/Q3.canvas", "{}");
    // Main.canvas is never written; its path only says which folder to look in. The link's own
    // folder "Other" doesn't exist either, and the board is still found by its last part, beside
    // Main.
    const auto found = QHWhiteboardStore::board("Other/Q3", folder + "/Plans/Main.canvas");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, "Q3");
    EXPECT_EQ(found->id(), "Q3.canvas");
    // A link must spell the extension in lower case, although file names are accepted as boards in
    // any case.
    EXPECT_FALSE(QHWhiteboardStore::board("Q3.Canvas", folder + "/Plans/Main.canvas"));
}

TEST(QHWhiteboardStore, LoadCases)
{
    QTemporaryDir dir;
    using Case = QHWhiteboardStore::LoadResult::Case;
    EXPECT_EQ(QHWhiteboardStore::load(dir.path() + "/None.canvas").which, Case::missing);
    QHTest::writeFile(dir.path() + "/Bad.canvas", "{\"nodes\": [");
    EXPECT_EQ(QHWhiteboardStore::load(dir.path() + "/Bad.canvas").which, Case::damaged);
    // Well-formed JSON is not enough: a board's top level has to be an object.
    QHTest::writeFile(dir.path() + "/Array.canvas", "[]");
    EXPECT_EQ(QHWhiteboardStore::load(dir.path() + "/Array.canvas").which, Case::damaged);
    const QByteArray bytes = "{\"nodes\":[{\"id\":\"a\"}]}";
    QHTest::writeFile(dir.path() + "/Good.canvas", bytes);
    const auto loaded = QHWhiteboardStore::load(dir.path() + "/Good.canvas");
    EXPECT_EQ(loaded.which, Case::loaded);
    // The bytes come back exactly as read, not encoded again, so a later save can compare them
    // with the file.
    EXPECT_EQ(loaded.bytes, bytes);
    EXPECT_EQ(loaded.document.nodes.size(), 1);
}

TEST(QHWhiteboardStore, SavesMergeAndNeverReplaceADamagedBoard)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/Board.canvas";
    using Result = QHWhiteboardStore::SaveResult::Case;

    // No file: written afresh.
    QHCanvasDocument base;
    base.nodes = { textNode("a", "one"), textNode("b", "two") };
    // An empty base and no last bytes stand for a board that has not been saved before.
    auto result = QHWhiteboardStore::save(base, {}, std::nullopt, path, dir.path());
    ASSERT_EQ(result.which, Result::written);
    EXPECT_EQ(QHTest::readFile(path), base.encoded());
    const QByteArray lastBytes = result.bytes;

    // Saving what the file holds leaves it, date and all.
    const QDateTime modified = QFileInfo(path).lastModified();
    // Lets the clock move on, so that a needless rewrite would show up as a later date.
    QThread::msleep(20);
    EXPECT_EQ(QHWhiteboardStore::save(base, base, lastBytes, path, dir.path()).which, Result::unchanged);
    EXPECT_EQ(QFileInfo(path).lastModified(), modified);

    // Another program rewrites the board while we edit: both changes survive.
    QHCanvasDocument theirs = base;
    theirs.nodes[1].text = "theirs";
    QProcess writer;
    // With sh -c, the first argument after the command becomes $0, so the path needs no quoting
    // inside the script.
    writer.start("/bin/sh", { "-c", "cat > \"$0\"", path });
    ASSERT_TRUE(writer.waitForStarted());
    writer.write(theirs.encoded());
    // Gives cat its end of input; without it the process would go on reading and not finish.
    writer.closeWriteChannel();
    ASSERT_TRUE(writer.waitForFinished());
    QHCanvasDocument mine = base;
    mine.nodes[0].text = "mine";
    // The file no longer matches lastBytes, which sends the save into a merge against base: node
    // "a" changed only here and node "b" only on disk, so neither change overrides the other.
    result = QHWhiteboardStore::save(mine, base, lastBytes, path, dir.path());
    ASSERT_EQ(result.which, Result::written);
    const QHCanvasDocument onDisk = QHCanvasDocument::decode(QHTest::readFile(path));
    EXPECT_EQ(onDisk.nodes[0].text, "mine");
    EXPECT_EQ(onDisk.nodes[1].text, "theirs");
    // The caller gets the merged document back, not the one it passed in.
    EXPECT_EQ(onDisk, result.document);

    // The same bytes we last wrote: mine as it stands, without a merge.
    EXPECT_EQ(QHWhiteboardStore::resolveSave(base, mine, result.bytes, path).document, base);

    // A board that no longer reads keeps its bytes.
    QHTest::writeFile(path, "{\"nodes\": [ damaged");
    EXPECT_EQ(QHWhiteboardStore::save(mine, base, result.bytes, path, dir.path()).which, Result::damaged);
    EXPECT_EQ(QHTest::readFile(path), "{\"nodes\": [ damaged");

    // Never outside the collection.
    QTemporaryDir elsewhere;
    EXPECT_ANY_THROW(QHWhiteboardStore::save(mine, base, std::nullopt, elsewhere.path() + "/Out.canvas", dir.path()));
    EXPECT_FALSE(QFileInfo::exists(elsewhere.path() + "/Out.canvas"));
}

TEST(QHWhiteboardStore, TrashAndBoardTest)
{
    QTemporaryDir dir;
    // Only the path's ending is judged; neither path has to exist.
    EXPECT_TRUE(QHWhiteboardStore::isBoard("a/PLAN.Canvas"));
    EXPECT_FALSE(QHWhiteboardStore::isBoard("a/Plan.canvas.bak"));
    const QString path = QHWhiteboardStore::create("Gone", dir.path());
    QHWhiteboardStore::moveToTrash(path);
    EXPECT_FALSE(QFileInfo::exists(path));
}
