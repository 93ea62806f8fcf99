// The sample boards: the switch that lists them, which files are samples, the sample notes read
// from a folder and matched to note cards by file name, the boards that ship, and a sample
// board's session, which is played with and never written.

#include "QHCore/Whiteboards/QHWhiteboardIO.h"
#include "QHCore/Whiteboards/QHWhiteboardSamples.h"
#include "QHCore/Whiteboards/QHWhiteboardSession.h"
#include "QHCore/Whiteboards/QHWhiteboardStore.h"

#include "QHPlatform/QHUserDefaults.h"
#include "tests/support/QHTestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Runs the board queue and the event loop in turn for the whole time, since finished work may post
// events and events may queue more work. It suits checks that something did not happen, where
// there is no condition to wait for.
void settle(int milliseconds = 100)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        QHWhiteboardIO::shared().waitUntilDone();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

// Returns as soon as the condition holds, and asks a last time after the deadline. The short sleep
// keeps the loop from spinning while other threads work.
template <typename Condition> bool waitUntil(Condition condition, int milliseconds = 5000)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!condition() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return condition();
}

// Keeps the order of the list, so comparing the result checks the sorting as well.
QStringList titles(const QList<QHWhiteboardSamples::Note> &notes)
{
    QStringList result;
    for (const QHWhiteboardSamples::Note &note : notes)
        result.append(note.title);
    return result;
}

// The fields are filled in the order node, note, file, while the parameters put the file before
// the note.
QHWhiteboardNoteRef card(const QString &node, const std::optional<QString> &file, const std::optional<QUuid> &note = {})
{
    return { node, note, file };
}

} // namespace

TEST(QHWhiteboardSamples, ShownUnlessFalseIsStored)
{
    QHUserDefaults &defaults = QHUserDefaults::standard();
    const struct {
        const char *name;
        // Empty means that the key is removed, which is a different case from a stored false.
        std::optional<QJsonValue> stored;
        bool shown;
    } cases[] = {
        { "nothing stored", std::nullopt, true },
        { "false", QJsonValue(false), false },
        { "true", QJsonValue(true), true },
        { "a string", QJsonValue(QStringLiteral("false")), true },
        { "a number", QJsonValue(0), true },
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        if (entry.stored)
            defaults.setObject(QHWhiteboardSamples::showKey, *entry.stored);
        else
            defaults.removeObject(QHWhiteboardSamples::showKey);
        // Only a JSON false hides the samples. The string "false" and the number 0 are other types
        // and leave them shown.
        EXPECT_EQ(QHWhiteboardSamples::isShown(), entry.shown);
    }
    // The defaults are shared by the whole process, so the key is cleared for whatever runs next.
    defaults.removeObject(QHWhiteboardSamples::showKey);
}

TEST(QHWhiteboardSamples, SampleFilesAreThoseOfTheSampleFolderHoweverTheyAreWritten)
{
    const std::optional<QString> folder = QHWhiteboardSamples::directory();
    ASSERT_TRUE(folder.has_value());
    EXPECT_TRUE(folder->endsWith("/QHCore_QHCore.bundle/SampleWhiteboards"));

    const std::optional<QHWhiteboardFile> file = QHWhiteboardSamples::file("Try a Whiteboard");
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->path(), *folder + "/Try a Whiteboard.canvas");
    EXPECT_EQ(file->name, "Try a Whiteboard");
    EXPECT_TRUE(QHWhiteboardSamples::isSample(file->url));
    // Paths are compared after their dots are resolved. In the next check "/../SampleWhiteboards"
    // leads back into the same folder, so that file counts too.
    EXPECT_TRUE(QHWhiteboardSamples::isSample(QUrl::fromLocalFile(*folder + "/./Try a Whiteboard.canvas")));
    EXPECT_TRUE(QHWhiteboardSamples::isSample(QUrl::fromLocalFile(*folder + "/../SampleWhiteboards/Anything.canvas")));

    QTemporaryDir collection;
    const QUrl ordinary = QUrl::fromLocalFile(collection.filePath("Try a Whiteboard.canvas"));
    // The name is that of a real sample, but the folder decides.
    EXPECT_FALSE(QHWhiteboardSamples::isSample(ordinary));
    // Only files directly in the sample folder count, not those in folders below it.
    EXPECT_FALSE(QHWhiteboardSamples::isSample(QUrl::fromLocalFile(*folder + "/Sub/Try a Whiteboard.canvas")));
    // A folder that names the sample folder only as the start of its name is another folder.
    EXPECT_FALSE(QHWhiteboardSamples::isSample(QUrl::fromLocalFile(*folder + "2/Try a Whiteboard.canvas")));
    // Without a sample folder nothing is a sample.
    EXPECT_FALSE(
        QHWhiteboardSamples::isSample(QUrl::fromLocalFile(*folder + "/Try a Whiteboard.canvas"), std::nullopt));
    // The second argument takes the place of the sample folder, so the file refused above is now a
    // sample. The trailing "/." shows that the folder is cleaned up as well as the file.
    EXPECT_TRUE(QHWhiteboardSamples::isSample(ordinary, collection.path() + "/."));
}

TEST(QHWhiteboardSamples, NotesAreTheMarkdownFilesOfTheFolderWithIdsFromTheirNames)
{
    QTemporaryDir folder;
    // The tags are written with zeta first and are expected back sorted. Of the three tasks two
    // are open and one is done, and one of the open ones is due long ago.
    QHTest::writeFile(folder.filePath("Welcome.md"),
        "# Welcome\nHello #zeta and #alpha here\n- [ ] open\n- [x] done\n- [ ] late due:2001-01-01\n");
    QHTest::writeFile(folder.filePath("Read Me.MD"), "Read me first.\n");
    QHTest::writeFile(folder.filePath(".hidden.md"), "hidden\n");
    QHTest::writeFile(folder.filePath("Notes.txt"), "not markdown\n");
    // The byte C3 opens a two-byte UTF-8 sequence, but 28 can't continue it. Such a file is left
    // out instead of being shown with replacement characters.
    QHTest::writeFile(folder.filePath("Broken.md"), QByteArray("bad \xC3\x28 bytes\n"));
    // A directory whose name ends in .md must not be taken for a note.
    QDir(folder.path()).mkdir("Folder.md");

    const QList<QHWhiteboardSamples::Note> notes = QHWhiteboardSamples::load(folder.path());
    // Two of the six entries remain, sorted by title. The extension matches in any case, while the
    // dot file, the text file, the broken file and the directory drop out.
    ASSERT_EQ(titles(notes), QStringList({ "Read Me", "Welcome" }));
    EXPECT_EQ(notes[0].fileName, "Read Me.MD");
    const QHWhiteboardSamples::Note &welcome = notes[1];
    EXPECT_EQ(welcome.body, QHTest::readFile(folder.filePath("Welcome.md")));
    EXPECT_EQ(welcome.content.noteID, welcome.id);
    EXPECT_EQ(welcome.content.title, "Welcome");
    ASSERT_EQ(welcome.content.tags.size(), 2);
    EXPECT_EQ(welcome.content.tags[0].name, "alpha");
    EXPECT_EQ(welcome.content.tags[1].name, "zeta");
    // The task with the past due date still counts as open, so this is 2 even though overdueTasks
    // is 0.
    EXPECT_EQ(welcome.content.activeTasks, 2);
    EXPECT_EQ(welcome.content.doneTasks, 1);
    // Whatever the text holds, a sample note has no date and nothing overdue.
    EXPECT_EQ(welcome.content.overdueTasks, 0);
    EXPECT_FALSE(welcome.content.modified.has_value());

    // The id follows the file name in any case, and reads as a name-based UUID.
    EXPECT_EQ(welcome.id, QHWhiteboardSamples::noteID("WELCOME.md"));
    // The extension is part of the name that the id is made from.
    EXPECT_NE(welcome.id, QHWhiteboardSamples::noteID("Welcome.markdown"));
    // A SHA-1 UUID is computed from its input, so the same file name gives the same id on every
    // load, which a random id would not.
    EXPECT_EQ(welcome.id.version(), QUuid::Sha1);
    EXPECT_EQ(welcome.id.variant(), QUuid::DCE);

    EXPECT_EQ(QHWhiteboardSamples::note(notes, welcome.id), welcome);
    // Looking up by file drops the folder part and ignores case, and the next check shows that the
    // extension may be missing too.
    EXPECT_EQ(QHWhiteboardSamples::note(notes, QString("Guides/welcome.md")), welcome);
    EXPECT_EQ(QHWhiteboardSamples::note(notes, QString("read me"))->fileName, "Read Me.MD");
    EXPECT_FALSE(QHWhiteboardSamples::note(notes, QString("Hidden")).has_value());
    EXPECT_FALSE(QHWhiteboardSamples::note(notes, QUuid::createUuid()).has_value());

    // No folder and a folder that does not exist both give an empty list, so callers need no
    // separate failure case.
    EXPECT_TRUE(QHWhiteboardSamples::load(std::nullopt).isEmpty());
    EXPECT_TRUE(QHWhiteboardSamples::load(folder.filePath("missing")).isEmpty());
}

TEST(QHWhiteboardSamples, CardsFindTheirNotesByTheLastPartOfTheirFileInAnyCase)
{
    QTemporaryDir folder;
    QHTest::writeFile(folder.filePath("Welcome.md"), "# Welcome\n");
    QHTest::writeFile(folder.filePath("Plan.md"), "# Plan\n");
    const QList<QHWhiteboardSamples::Note> notes = QHWhiteboardSamples::load(folder.path());
    const QUuid welcome = QHWhiteboardSamples::noteID("Welcome.md");

    // The file name alone decides. Two of these cards carry the right id but no matching file, and
    // they get no entry.
    const QHWhiteboardNoteSource::Answer answer = QHWhiteboardSamples::resolve(notes,
        {
            card("by-file", "Sub/welcome.MD"),
            card("by-id-only", std::nullopt, welcome),
            card("other", "Other.md", welcome),
            card("twice", "Welcome.md"),
            card("twice", "Plan.md"),
        });
    // The five cards leave two entries, "by-file" and "twice", because the answer is keyed by node
    // id.
    ASSERT_EQ(answer.size(), 2);
    EXPECT_EQ(answer.value("by-file").fileName, "Welcome.md");
    EXPECT_EQ(answer.value("by-file").content.noteID, welcome);
    // A later card with the same node id replaces the earlier one's entry.
    EXPECT_EQ(answer.value("twice").fileName, "Plan.md");
}

// The boards that ship: every note card shows a sample note, every board card names a sample
// board, and the sample source offers no notes of the collection.
TEST(QHWhiteboardSamples, TheShippedBoardsShowTheirNotesAndNameEachOther)
{
    const QList<QHWhiteboardSamples::Note> notes = QHWhiteboardSamples::notes();
    EXPECT_GE(notes.size(), 3);
    for (const QString &name : QHWhiteboardSamples::names()) {
        SCOPED_TRACE(name.toStdString());
        const std::optional<QHWhiteboardFile> file = QHWhiteboardSamples::file(name);
        ASSERT_TRUE(file.has_value());
        const QHWhiteboardStore::LoadResult loaded = QHWhiteboardStore::load(file->path());
        ASSERT_EQ(loaded.which, QHWhiteboardStore::LoadResult::Case::loaded);
        QList<QHWhiteboardNoteRef> cards;
        int boards = 0;
        for (const QHCanvasNode &node : loaded.document.nodes) {
            if (node.isNoteCard())
                cards.append(card(node.id, node.file));
            if (node.isBoardCard()) {
                ++boards;
                // The base name drops just the last extension, which turns a card's file into the
                // form that names() lists.
                EXPECT_TRUE(QHWhiteboardSamples::names().contains(QFileInfo(*node.file).completeBaseName()))
                    << node.file->toStdString();
            }
        }
        // Without these two checks a board that had lost its cards would pass, as there would be
        // nothing to compare.
        EXPECT_FALSE(cards.isEmpty());
        EXPECT_GT(boards, 0);
        QObject context;
        std::optional<QHWhiteboardNoteSource::Answer> answer;
        // The source is a temporary that is gone after this statement, so the answer must not need
        // it to live on. The context object does stay alive until the wait below is over.
        QHWhiteboardSampleNoteSource().resolve(
            cards, &context, [&](const QHWhiteboardNoteSource::Answer &got) { answer = got; });
        ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
        // There is one entry per node id, so equal sizes mean that each card found its note.
        EXPECT_EQ(answer->size(), cards.size());
    }

    QObject context;
    // The optional tells "no answer yet" apart from the empty list that is expected as the answer.
    std::optional<QList<QHWhiteboardNoteRow>> rows;
    QHWhiteboardSampleNoteSource().allNotes(&context, [&](const QList<QHWhiteboardNoteRow> &got) { rows = got; });
    ASSERT_TRUE(waitUntil([&] { return rows.has_value(); }));
    EXPECT_TRUE(rows->isEmpty());
}

// A sample is loaded like any board and takes edits, but no save, close, quit or rename ever
// touches its file; its view is kept under its name.
TEST(QHWhiteboardSamples, ASampleBoardsSessionTakesEditsAndNeverWritesTheFile)
{
    const std::optional<QHWhiteboardFile> file = QHWhiteboardSamples::file("Try a Whiteboard");
    ASSERT_TRUE(file.has_value());
    const QByteArray before = QHTest::readFile(file->path());
    // The time is kept along with the bytes, because saving unchanged contents would show in the
    // time alone.
    const QDateTime modified = QFileInfo(file->path()).lastModified();

    auto session = std::make_unique<QHWhiteboardSession>(*file, std::make_unique<QHWhiteboardController>());
    // With a delay of 1 ms, a save set off by the edit would fall well inside the 200 ms of
    // settling below.
    session->saveDelay = std::chrono::milliseconds(1);
    EXPECT_TRUE(session->isSample());
    EXPECT_TRUE(session->controller().isScratch);
    session->open();
    // Loading finishes later, and there are no nodes to edit before the session is ready.
    ASSERT_TRUE(waitUntil([&] { return session->state() == QHWhiteboardSession::State::ready; }));
    // The session owns the controller, so this reference must not be used after the session is
    // reset.
    QHWhiteboardController &controller = session->controller();
    ASSERT_FALSE(controller.document().nodes.isEmpty());
    controller.document().nodes.first().text = QStringLiteral("Played with");
    controller.commit("Edit Text");
    session->documentDidChange();
    settle(200);
    EXPECT_EQ(controller.document().nodes.first().text, QStringLiteral("Played with"));

    std::optional<bool> renamed;
    session->rename("Mine", [&](bool done) { renamed = done; });
    ASSERT_TRUE(waitUntil([&] { return renamed.has_value(); }));
    EXPECT_FALSE(*renamed);

    controller.setView(0.5, QPointF(10, 20), true);
    // Quitting, closing and destroying the session are each a last chance for a pending write.
    // Settling afterwards lets queued work finish before the file is compared.
    session->flushForQuit();
    session->close();
    session.reset();
    settle(100);
    EXPECT_EQ(QHTest::readFile(file->path()), before);
    EXPECT_EQ(QFileInfo(file->path()).lastModified(), modified);
    EXPECT_TRUE(QFileInfo::exists(file->path()));
    // A rename that went through after all would have left this file beside the sample.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(file->path()).dir().filePath("Mine.canvas")));

    const QJsonObject states = QHUserDefaults::standard().object(QHWhiteboardSession::viewStatesKey)->toObject();
    // The view is stored as zoom, x and y, under "sample:" and the board's name instead of the
    // file's path.
    EXPECT_EQ(states.value("sample:Try a Whiteboard").toArray(), QJsonArray({ 0.5, 10, 20 }));
    EXPECT_FALSE(states.contains(file->path()));
}
