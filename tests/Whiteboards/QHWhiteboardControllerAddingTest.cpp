// Cards put on a board from outside the pointer tools: notes in a column, board cards, the
// task-list change that records nothing when nothing changed, and text cards turned into notes,
// with the board looked at again after every wait.

#include "QHCore/Whiteboards/QHWhiteboardController.h"

#include "QHCore/CanvasCards/QHCanvasCardRendering.h"
#include "QHCore/Whiteboards/QHWhiteboardSession.h"
#include "QHPlatform/QHUndoManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Answers in a later turn of the event loop, as the index does; `hold` keeps the answer back
// until release() so that a test can change the board during the wait.
class FakeSource final : public QHWhiteboardNoteSource {
public:
    // The notes this source knows. An id that is not in here is left out of the answer.
    QHash<QUuid, QHWhiteboardNoteInfo> notes;
    bool hold = false;
    // Counts the requests, so a test can tell that the source was really asked.
    int asked = 0;

    // The answer is worked out at once from the notes known now, but delivered later. It is keyed
    // by the card's id, not the note's, and a card without a note id gets no entry.
    void resolve(const QList<QHWhiteboardNoteRef> &cards, QObject *context, std::function<void(Answer)> done) override
    {
        ++asked;
        Answer answer;
        for (const QHWhiteboardNoteRef &card : cards)
            if (card.noteID && notes.contains(*card.noteID))
                answer.insert(card.nodeID, notes.value(*card.noteID));
        // One request can wait at a time; another made while one is held replaces it. The context
        // is kept as a weak pointer, so a release after its destruction does nothing, and Qt drops
        // a queued call whose context has been destroyed.
        m_pending = [context = QPointer<QObject>(context), answer, done = std::move(done)] {
            if (context)
                QMetaObject::invokeMethod(context.data(), [answer, done] { done(answer); }, Qt::QueuedConnection);
        };
        if (!hold)
            release();
    }
    // Never calls back, so code that waits for the list of all notes would get no answer from this
    // source.
    void allNotes(QObject *, std::function<void(QList<QHWhiteboardNoteRow>)>) override { }
    void release()
    {
        // The stored call is taken out before it runs, so an answer is delivered once and a
        // further release does nothing.
        if (m_pending)
            std::exchange(m_pending, {})();
    }

private:
    std::function<void()> m_pending;
};

// Stands in for the host: it ends an edit with a prepared text and holds back the answer to a
// request for a new note until the test gives it.
struct Delegate : QHWhiteboardControllerDelegate {
    QStringList calls;
    // What the host's editor is taken to contain. While it is none, a request to end the edit is
    // ignored and the edit stays open.
    std::optional<QString> endWith;
    // The note the host makes, answered when the test says so.
    std::function<void(std::optional<std::pair<QUuid, QString>>)> creating;
    QString title;
    QString body;
    void whiteboardDocumentDidChange(QHWhiteboardController &) override { calls.append("save"); }
    // The controller cannot see the typed text itself. It asks the host to finish, and the host
    // answers by calling endEditing with the text, within the same call.
    void whiteboardEndTextEdit(QHWhiteboardController &controller) override
    {
        if (endWith)
            controller.endEditing(*endWith);
    }
    // Nothing is made here. The test plays the host by calling the kept function, with an id and
    // file name for a note that was made, or with none for a failure.
    void whiteboardCreateNote(QHWhiteboardController &, const QString &t, const QString &b,
        std::function<void(std::optional<std::pair<QUuid, QString>>)> done) override
    {
        title = t;
        body = b;
        creating = std::move(done);
    }
};

// Goes through the real parser, so card heights follow from the body's content. The file name is
// the title with .md added, which is what the cards' file field is checked against.
QHWhiteboardNoteInfo info(const QUuid &id, const QString &title, const QString &body)
{
    return { QHCanvasNoteContent::parse(id, title, body, {}, std::nullopt, 0, 0, 0), title + ".md" };
}

// The tests rely on this frame: x 10 and width 260 must survive turning into a note, while the
// height of 80 lies below a note card's least height of 90.
QHCanvasNode textCard(const QString &id, const QString &text)
{
    QHCanvasNode node;
    node.id = id;
    node.type = "text";
    node.x = 10;
    node.y = 20;
    node.width = 260;
    node.height = 80;
    node.text = text;
    return node;
}

// A board seen at scale 0.5 with the board origin 100, 40 into the view.
struct Board {
    QHUndoManager undo;
    Delegate delegate;
    // Shared with the controller, so the test can still release a held answer after the controller
    // is gone.
    std::shared_ptr<FakeSource> source = std::make_shared<FakeSource>();
    // Held by pointer so that a test can destroy the controller early. It is declared after the
    // undo manager and the delegate and is therefore destroyed before them, while the plain
    // pointers it holds still lead somewhere.
    std::unique_ptr<QHWhiteboardController> owned = std::make_unique<QHWhiteboardController>();
    // Refers to the object in owned and must not be used once that is reset.
    QHWhiteboardController &controller = *owned;

    explicit Board(const QList<QHCanvasNode> &nodes = {})
    {
        undo.setGroupsByEvent(false);
        controller.undoManager = &undo;
        controller.delegate = &delegate;
        controller.noteSource = source;
        QHCanvasDocument document;
        document.nodes = nodes;
        controller.replaceDocument(document, false);
        // A board point is the view point less the origin, divided by the scale: (400, 340) less
        // (100, 40) is (300, 300), and halving the scale doubles that to (600, 600).
        controller.setView(0.5, QPointF(100, 40), true);
        controller.setViewSize(QSizeF(1000, 800));
    }
    // Runs the event loop until the condition holds, at most 2 s.
    static bool waitFor(const std::function<bool()> &condition)
    {
        QElapsedTimer waited;
        waited.start();
        while (!condition() && waited.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Looks once more after the loop, so a condition met in the very last round still counts.
        return condition();
    }
    // None means that no answer came in time; an empty list means the controller answered but
    // added nothing.
    std::optional<QStringList> addNotes(const QList<QUuid> &ids, const QPointF &point)
    {
        std::optional<QStringList> added;
        controller.addNotes(ids, point, [&added](const QStringList &cards) { added = cards; });
        waitFor([&added] { return added.has_value(); });
        return added;
    }
};

} // namespace

// The four notes cover a short, an unknown, a very long and an empty one, so one column shows both
// height limits and that the unknown note leaves no gap.
TEST(QHWhiteboardControllerAdding, NotesFormOneColumnSixtyAboveTheDropPointFortyApart)
{
    Board board;
    const QUuid shortNote = QUuid::createUuid();
    const QUuid unknown = QUuid::createUuid();
    const QUuid longNote = QUuid::createUuid();
    const QUuid emptyNote = QUuid::createUuid();
    QString longBody;
    for (int i = 0; i < 300; ++i)
        longBody += QStringLiteral("Line %1 of a note far longer than any card.\n\n").arg(i);
    board.source->notes = { { shortNote, info(shortNote, "Plan", "# Goals\nShip it") },
        { longNote, info(longNote, "Long", longBody) }, { emptyNote, info(emptyNote, "Empty", "") } };

    // The view point (400, 340) is the board point (600, 600).
    const std::optional<QStringList> added = board.addNotes({ shortNote, unknown, longNote, emptyNote }, QPointF(400, 340));
    ASSERT_TRUE(added);
    ASSERT_EQ(added->size(), 3) << "the note the source does not know is passed over";

    // The first card starts 60 above the drop point, at 540. Every further top is worked out from
    // the card before it.
    double top = 600 - 60;
    const QList<QUuid> order { shortNote, longNote, emptyNote };
    for (qsizetype i = 0; i < added->size(); ++i) {
        const QHCanvasNode *card = board.controller.document().node(added->at(i));
        ASSERT_TRUE(card);
        EXPECT_TRUE(QRegularExpression("^[0-9a-f]{16}$").match(card->id).hasMatch()) << card->id.toStdString();
        EXPECT_EQ(card->type, "file");
        EXPECT_EQ(card->qhNote, order[i].toString(QUuid::WithoutBraces).toUpper());
        EXPECT_EQ(card->file, board.source->notes.value(order[i]).fileName);
        // The 300 wide card is centred on the drop point, which puts its left edge at 450.
        EXPECT_EQ(card->x, 600 - 150);
        EXPECT_EQ(card->width, 300);
        EXPECT_DOUBLE_EQ(card->y, top) << i;
        // The exact height depends on how the text is laid out, so only the limits are checked
        // here.
        EXPECT_GE(card->height, 90);
        EXPECT_LE(card->height, 420);
        EXPECT_TRUE(card->qhFolded.isEmpty() && !card->color && !card->text);
        // Uses the card's real height: a first card of 100, say, would end at 640 and put the next
        // one at 680.
        top = card->y + card->height + 40;
    }
    EXPECT_EQ(board.controller.document().node(added->at(1))->height, 420) << "a long note stops at 420";
    EXPECT_EQ(board.controller.document().node(added->at(2))->height, 90) << "an empty note gets at least 90";
    EXPECT_EQ(board.controller.selectedNodes(), QSet<QString>(added->cbegin(), added->cend()));
    EXPECT_FALSE(board.controller.selectedEdge());
    // The source's answer is kept under the new card's id, so the card can show its note without
    // asking again.
    EXPECT_EQ(board.controller.noteInfo().value(added->first()).content.title, "Plan");

    // One step for the whole column.
    EXPECT_EQ(board.undo.undoActionName(), "Add Note");
    // A single undo takes away all three cards and leaves the stack empty, so the column was not
    // recorded card by card.
    board.undo.undo();
    EXPECT_TRUE(board.controller.document().nodes.isEmpty());
    EXPECT_FALSE(board.undo.canUndo());
}

// Whether the board takes notes has to be asked twice, before the request and again when the
// answer arrives, because the board may change in between.
TEST(QHWhiteboardControllerAdding, NotesOnlyLandOnABoardThatStillTakesThemWhenTheSourceAnswers)
{
    const QUuid note = QUuid::createUuid();
    const struct {
        const char *name;
        // Runs before the request, for boards that refuse from the start.
        std::function<void(Board &)> before;
        // Runs after the request and before the answer is released, which is why the source holds
        // its answer in every row.
        std::function<void(Board &)> during;
        bool lands;
    } cases[] = {
        { "writable", {}, {}, true },
        { "read-only", [](Board &b) { b.controller.isReadOnly = true; }, {}, false },
        { "sample", [](Board &b) { b.controller.isScratch = true; }, {}, false },
        { "no note source", [](Board &b) { b.controller.noteSource.reset(); }, {}, false },
        { "turned read-only while asked", {}, [](Board &b) { b.controller.isReadOnly = true; }, false },
        { "a sample closing while asked", {}, [](Board &b) { b.controller.isScratch = true; }, false },
    };
    for (const auto &c : cases) {
        Board board({ textCard("kept", "Kept") });
        board.source->notes = { { note, info(note, "Plan", "Body") } };
        board.source->hold = true;
        board.controller.select({ "kept" });
        if (c.before)
            c.before(board);
        std::optional<QStringList> added;
        board.controller.addNotes({ note }, QPointF(0, 0), [&added](const QStringList &cards) { added = cards; });
        if (c.during)
            c.during(board);
        board.source->release();
        // A refusal must call back as well, with an empty list, or the caller would wait for ever.
        // This includes the row without a source, where the request never reaches the fake.
        ASSERT_TRUE(Board::waitFor([&added] { return added.has_value(); })) << c.name;
        EXPECT_EQ(added->size(), c.lands ? 1 : 0) << c.name;
        EXPECT_EQ(board.controller.document().nodes.size(), c.lands ? 2 : 1) << c.name;
        EXPECT_EQ(board.undo.canUndo(), c.lands) << c.name;
        // A refused drop leaves the earlier selection as it was, instead of clearing it.
        if (!c.lands) {
            EXPECT_EQ(board.controller.selectedNodes(), QSet<QString> { "kept" }) << c.name;
        }
    }

    // A board whose window closes while the source is asked takes nothing either.
    QTemporaryDir dir;
    auto closing = std::make_unique<QHWhiteboardController>();
    auto source = std::make_shared<FakeSource>();
    source->notes = { { note, info(note, "Plan", "Body") } };
    source->hold = true;
    closing->noteSource = source;
    // The session takes over the controller, so from here on it is reached through
    // session.controller().
    QHWhiteboardSession session(QHWhiteboardFile::at(dir.filePath("Closing.canvas")), std::move(closing));
    std::optional<QStringList> landed;
    session.controller().addNotes({ note }, QPointF(0, 0), [&landed](const QStringList &cards) { landed = cards; });
    // Closing comes between the request and the answer. The controller still exists afterwards, so
    // its callback is called, but with nothing added.
    session.close();
    source->release();
    ASSERT_TRUE(Board::waitFor([&landed] { return landed.has_value(); }));
    EXPECT_TRUE(landed->isEmpty());
    EXPECT_TRUE(session.controller().document().nodes.isEmpty());

    // Notes none of which resolves change nothing, and a controller gone meanwhile is no harm.
    Board nothing({ textCard("kept", "Kept") });
    EXPECT_EQ(nothing.addNotes({ QUuid::createUuid() }, QPointF(0, 0)), QStringList());
    EXPECT_EQ(nothing.controller.document().nodes.size(), 1);
    EXPECT_FALSE(nothing.undo.canUndo());
    Board gone;
    gone.source->notes = { { note, info(note, "Plan", "Body") } };
    gone.source->hold = true;
    bool called = false;
    gone.controller.addNotes({ note }, QPointF(0, 0), [&called](const QStringList &) { called = true; });
    // Here the controller itself is destroyed, not just closed. Its callback must then not run at
    // all, unlike on a closed board.
    gone.owned.reset();
    gone.source->release();
    // No event is expected, so there is nothing to wait for; this round gives a wrongly queued
    // answer its chance to run.
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

// The open edit is ended before the board card is added. In the other order the typed text would
// lie above the card on the undo stack, and the first undo would take back the text.
TEST(QHWhiteboardControllerAdding, BoardCardsApplyAnOpenEditFirstAndStayOffSamples)
{
    Board board({ textCard("t", "Before") });
    ASSERT_TRUE(board.controller.beginTextEditing("t"));
    // The controller asks the delegate to end the edit, and the delegate answers with this text.
    board.delegate.endWith = "After";
    const std::optional<QString> id = board.controller.addBoard("Ideas.canvas", QPointF(400, 340));
    ASSERT_TRUE(id);
    const QHCanvasNode *card = board.controller.document().node(*id);
    EXPECT_EQ(card->file, "Ideas.canvas");
    // The card is 250 by 72 and centred on the board point (600, 600), so it starts at (475, 564).
    EXPECT_EQ(card->frame(), QRectF(600 - 125, 600 - 36, 250, 72));
    EXPECT_EQ(board.controller.selectedNodes(), QSet<QString> { *id });
    EXPECT_EQ(board.controller.document().node("t")->text, "After");
    EXPECT_EQ(board.undo.undoActionName(), "Add Whiteboard");
    board.undo.undo();
    EXPECT_EQ(board.undo.undoActionName(), "Edit Text") << "the typed text is a step of its own";

    Board sample;
    sample.controller.isScratch = true;
    EXPECT_FALSE(sample.controller.addBoard("Ideas.canvas", QPointF(0, 0)));
    // Task lists are refused on a sample just as board cards are.
    EXPECT_FALSE(sample.controller.addTaskList(QHTaskLists::Tab::today, std::nullopt, QPointF(0, 0)));
    Board readOnly;
    readOnly.controller.isReadOnly = true;
    EXPECT_FALSE(readOnly.controller.addBoard("Ideas.canvas", QPointF(0, 0)));
    EXPECT_TRUE(sample.controller.document().nodes.isEmpty() && readOnly.controller.document().nodes.isEmpty());
}

TEST(QHWhiteboardControllerAdding, ATaskListChangeThatLeavesItEqualRecordsNothing)
{
    QHCanvasNode list = textCard("list", "Today");
    list.extras["qh-list"] = QHCanvasJSON::Object { { "show", "tasks" }, { "tab", "today" }, { "limit", 5.0 }, { "x", true } };
    Board board({ list });
    // The settings are read out of the raw entry. Without this check the test could pass merely
    // because the card was not taken for a task list.
    ASSERT_TRUE(board.controller.document().node("list")->taskList());
    int called = 0;
    board.controller.changeTaskList("list", [&called](QHCanvasTaskList &settings) {
        ++called;
        // The limit goes to 6 and back to the stored 5, so the settings must be compared after the
        // whole change and not at each assignment.
        settings.limit = 6;
        settings.limit = 5;
    });
    EXPECT_EQ(called, 1);
    EXPECT_FALSE(board.undo.canUndo());
    // Equal settings must not cause a save either.
    EXPECT_TRUE(board.delegate.calls.isEmpty());
    board.controller.changeTaskList("t", [&called](QHCanvasTaskList &) { ++called; });
    EXPECT_EQ(called, 1) << "no card of that id, no change asked";
}

// The title comes from the first line with text, stripped of its marks and outer spaces. The body
// is whatever follows the first line break, even if the title stood further down:
// "\n\nPlan\nsteps" loses just its empty first line, so Plan stays in the body too.
TEST(QHWhiteboardControllerAdding, ATextCardsFirstLineTitlesItsNote)
{
    const struct {
        QString text, title, body;
    } cases[] = {
        { "\n\nPlan\nsteps", "Plan", "\nPlan\nsteps" },
        { "**Ship** the [[Roadmap]]\nby June", "Ship the Roadmap", "by June" },
        { "  One line  ", "One line", "" },
        { "\n\n", "Untitled", "\n" },
    };
    for (const auto &c : cases) {
        const auto [title, body] = QHWhiteboardController::noteTextOf(c.text);
        EXPECT_EQ(title, c.title) << c.text.toStdString();
        EXPECT_EQ(body, c.body) << c.text.toStdString();
    }
}

// Two waits lie between the action and the change: the host makes the note, then the source is
// asked about it. The card may go away during either, so it has to be looked up again.
TEST(QHWhiteboardControllerAdding, TurnIntoNoteMakesTheCardItsNoteUnlessTheCardWentMeanwhile)
{
    const QUuid made = QUuid::createUuid();
    const QString upper = made.toString(QUuid::WithoutBraces).toUpper();

    Board board({ textCard("t", "Plan\nsteps"), textCard("other", "Other") });
    board.controller.select({ "t" });
    board.controller.perform(QHWhiteboardAction::of(QHWhiteboardAction::Kind::turnIntoNote));
    // Stops the test if the host was not asked, since calling an empty function would throw.
    ASSERT_TRUE(board.delegate.creating);
    EXPECT_EQ(board.delegate.title, "Plan");
    EXPECT_EQ(board.delegate.body, "steps");
    EXPECT_FALSE(board.undo.canUndo()) << "nothing changes before the note exists";
    std::exchange(board.delegate.creating, {})(std::pair(made, QStringLiteral("Plan.md")));
    // The change comes in a later turn of the event loop, when the source has answered. The new
    // undo step is the sign that it has been made.
    ASSERT_TRUE(Board::waitFor([&board] { return board.undo.canUndo(); }));
    const QHCanvasNode *card = board.controller.document().node("t");
    EXPECT_EQ(card->type, "file");
    EXPECT_FALSE(card->text);
    EXPECT_EQ(card->file, "Plan.md");
    EXPECT_EQ(card->qhNote, upper);
    EXPECT_EQ(card->x, 10);
    EXPECT_EQ(card->width, 260);
    // The text card was 80 high, so it has to grow to reach a note card's least height.
    EXPECT_GE(card->height, 90);
    EXPECT_LE(card->height, 420);
    // The source was given no notes in this test, so its answer is empty and the title must come
    // from the text the note was made of.
    EXPECT_EQ(board.controller.noteInfo().value("t").content.title, "Plan");
    EXPECT_EQ(board.controller.selectedNodes(), QSet<QString> { "t" });
    EXPECT_EQ(board.undo.undoActionName(), "Turn into Note");
    EXPECT_EQ(board.source->asked, 1) << "the index is asked for the new note";

    // The user deletes the card while the note is being made: nothing changes.
    Board deleted({ textCard("t", "Plan"), textCard("other", "Other") });
    deleted.controller.select({ "t" });
    deleted.controller.perform(QHWhiteboardAction::of(QHWhiteboardAction::Kind::turnIntoNote));
    ASSERT_TRUE(deleted.delegate.creating);
    // The card goes while the host still holds the request, so the note arrives for a card that is
    // no longer there.
    deleted.controller.deleteSelection();
    const QHCanvasDocument afterDelete = deleted.controller.document();
    std::exchange(deleted.delegate.creating, {})(std::pair(made, QStringLiteral("Plan.md")));
    // Two rounds, so that a call queued during the first one also runs before the document is
    // compared.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(deleted.controller.document(), afterDelete);
    EXPECT_EQ(deleted.undo.undoActionName(), "Delete");

    // No note made, a sample board, a shape: nothing changes.
    Board failed({ textCard("t", "Plan") });
    failed.controller.select({ "t" });
    failed.controller.perform(QHWhiteboardAction::of(QHWhiteboardAction::Kind::turnIntoNote));
    // The host reports that no note was made; the card must keep its text and stay a text card.
    std::exchange(failed.delegate.creating, {})(std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_EQ(failed.controller.document().node("t")->type, "text");
    EXPECT_FALSE(failed.undo.canUndo());
    Board sample({ textCard("t", "Plan") });
    sample.controller.isScratch = true;
    sample.controller.select({ "t" });
    sample.controller.perform(QHWhiteboardAction::of(QHWhiteboardAction::Kind::turnIntoNote));
    // A sample does not even ask the host, so no note is made that would belong to no card.
    EXPECT_FALSE(sample.delegate.creating);
    EXPECT_FALSE(sample.controller.selectionInfo().actions.contains(QHWhiteboardAction::of(QHWhiteboardAction::Kind::turnIntoNote)));
}
