// The board window's notes pane offscreen: the search lists boards above notes, a double click
// puts the row on the board at the centre of the view, a row's drag carries one board name or
// one upper-case note id, and the canvas takes those drags where the board may take them.

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/NoteFiles/QHNoteDrag.h"
#include "QHCore/Whiteboards/QHWhiteboardController.h"
#include "QHCore/Whiteboards/QHWhiteboardIO.h"
#include "QHCore/Whiteboards/QHWhiteboardSession.h"
#include "QHPlatform/QHUndoManager.h"
#include "Quillhive/Whiteboards/QHWhiteboardCanvasView.h"
#include "Quillhive/Whiteboards/QHWhiteboardNotesPane.h"
#include "Quillhive/Whiteboards/QHWhiteboardSelectionBar.h"
#include "Quillhive/Whiteboards/QHWhiteboardViewController.h"
#include "Quillhive/Whiteboards/QHWhiteboardWindowController.h"
#include "tests/WhiteboardWindow/QHWhiteboardWindowTesting.h"
#include "tests/support/QHTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The press that begins a double click, then the double click.
void doubleClick(QListView *list, const QPoint &point)
{
    // Mouse events go to the viewport because an item view receives them there, and the points
    // callers pass come from visualRect, which uses the viewport's coordinates.
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, point);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, point);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, point);
}

// The notes of a collection, answered in a later turn as the index answers.
class Notes final : public QHWhiteboardNoteSource {
public:
    // Tests fill this directly. Both requests below read it at the moment of the call, so a later
    // change does not reach an answer already queued.
    QList<QHWhiteboardNoteRow> rows;
    // Matches cards to rows by note id and keys the answer by the card's node id, so two cards of
    // one note get an entry each. A card whose note is not among the rows gets no entry.
    void resolve(const QList<QHWhiteboardNoteRef> &cards, QObject *context, std::function<void(Answer)> done) override
    {
        Answer answer;
        for (const QHWhiteboardNoteRef &card : cards)
            for (const QHWhiteboardNoteRow &row : rows)
                if (card.noteID == row.id)
                    answer.insert(card.nodeID,
                        { QHCanvasNoteContent::parse(row.id, row.title, "Body", {}, std::nullopt, 0, 0, 0), row.title + ".md" });
        // The answer is captured by value because the local is gone when the queued call runs. Qt
        // drops the call if the context object is destroyed first, so a closed board is not called
        // back.
        QMetaObject::invokeMethod(context, [answer, done] { done(answer); }, Qt::QueuedConnection);
    }
    void allNotes(QObject *context, std::function<void(QList<QHWhiteboardNoteRow>)> done) override
    {
        QMetaObject::invokeMethod(context, [rows = rows, done] { done(rows); }, Qt::QueuedConnection);
    }
};

// Ideas.canvas open in a board view over a folder that also holds Plan, Plan B and Broken.
struct Pane {
    QTemporaryDir dir;
    // Shared with the controller, so a test can still reach the rows after the controller has been
    // moved into the session.
    std::shared_ptr<Notes> notes = std::make_shared<Notes>();
    std::unique_ptr<QHWhiteboardSession> session;
    // Declared before the view, which is given its address, so that it outlives the view.
    QHUndoManager undo;
    std::unique_ptr<QHWhiteboardViewController> view;
    // Kept apart from the other notes' random ids because tests compare it with what a card or a
    // drag carries.
    QUuid planning = QUuid::createUuid();

    // Builds from the inside out: files, note source, controller, session, then the view over the
    // opened session. The two flags are set before the session opens, so the view is built on a
    // board already read-only or scratch.
    explicit Pane(bool readOnly = false, bool sample = false)
    {
        const QDir source(QHTest::fixturePath(QStringLiteral("Whiteboards/collection")));
        // Tests work on copies in the temporary folder, so whatever the board writes leaves the
        // fixtures as they were.
        for (const QString &name : source.entryList(QDir::Files))
            QFile::copy(source.filePath(name), dir.filePath(name));
        QFile::copy(source.filePath("Plan.canvas"), dir.filePath("Plan B.canvas"));
        // The titles exercise the search for "plan": one starts with it, one lacks it, and one has
        // it in capitals after another word.
        notes->rows = { { planning, "Planning", 250 }, { QUuid::createUuid(), "Groceries", 12 },
            { QUuid::createUuid(), "The PLAN", 1 } };
        auto controller = std::make_unique<QHWhiteboardController>();
        // Set before the controller is moved into the session, since the local pointer is null
        // afterwards.
        controller->noteSource = notes;
        session = std::make_unique<QHWhiteboardSession>(QHWhiteboardFile::at(dir.filePath("Ideas.canvas")), std::move(controller));
        session->controller().isReadOnly = readOnly;
        session->controller().isScratch = sample;
        session->open();
        settle();
        view = std::make_unique<QHWhiteboardViewController>(*session, QHWhiteboardViewController::Host {}, &undo);
        view->resize(1200, 800);
        view->show();
        settle();
    }
    ~Pane()
    {
        // The view goes first because it was built on a reference to the session. The settle after
        // closing lets queued work run while the session and the folder still exist.
        view.reset();
        session->close();
        settle();
    }
    QHWhiteboardController &controller() { return session->controller(); }
    QHWhiteboardNotesPane &pane() { return *view->notesPane(); }
    QStringList rows()
    {
        // Reads the model rather than the painted list, one string per row in model order: title,
        // a dot, then the detail, such as "Planning · 250 words".
        QStringList titles;
        const auto &model = pane().model();
        for (int row = 0; row < model.rowCount(); ++row)
            titles.append(model.index(row).data().toString() + " · " + model.index(row).data(QHWhiteboardNotesModel::detailRole).toString());
        return titles;
    }
    QStringList noteCards()
    {
        QStringList cards;
        for (const QHCanvasNode &node : controller().document().nodes)
            if (node.isNoteCard())
                cards.append(node.id);
        return cards;
    }
    // A drag carrying the data entering the canvas and dropped at the point; answers whether the
    // canvas took the drop.
    bool drop(QMimeData &data, const QPointF &point)
    {
        QHWhiteboardCanvasView *canvas = view->canvas();
        // The drop is sent even when the enter event was refused, which a real drag would not do.
        // A refused drag therefore tests the drop handler too, and the result is true when both
        // events were accepted.
        QDragEnterEvent enter(point.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &enter);
        QDropEvent dropped(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &dropped);
        return enter.isAccepted() && dropped.isAccepted();
    }
};

} // namespace

TEST(WhiteboardNotesPane, TheSearchListsTheBoardsItMatchesAboveTheNotes)
{
    Pane pane;
    // Six rows are three boards and three notes. The notes arrive through a queued call, so the
    // count has to be waited for.
    ASSERT_TRUE(settleUntil([&pane] { return pane.pane().model().rowCount() == 6; })) << pane.rows().join(" | ").toStdString();
    EXPECT_EQ(pane.pane().width(), 220);
    EXPECT_EQ(pane.pane().searchField()->placeholderText(), "Search");
    EXPECT_EQ(pane.rows(),
        QStringList({ "Broken · Whiteboard", "Plan · Whiteboard", "Plan B · Whiteboard", "Planning · 250 words",
            "Groceries · 12 words", "The PLAN · 1 words" }))
        << "this board is not offered";

    // The spaces around the word are ignored, as is letter case, and the match may lie anywhere in
    // the title: "The PLAN" stays while "Broken" and "Groceries" go.
    pane.pane().searchField()->setText(" plan\t");
    EXPECT_EQ(pane.rows(),
        QStringList({ "Plan · Whiteboard", "Plan B · Whiteboard", "Planning · 250 words", "The PLAN · 1 words" }));
    // A board made elsewhere in the folder shows up, under the search still typed.
    QFile::copy(pane.dir.filePath("Plan.canvas"), pane.dir.filePath("Planets.canvas"));
    // The four rows that match become five once the new board is listed, and it sorts after "Plan
    // B" among the boards.
    pane.session->refreshBoards();
    ASSERT_TRUE(settleUntil([&pane] { return pane.rows().size() == 5; })) << pane.rows().join(" | ").toStdString();
    EXPECT_EQ(pane.rows().at(1), "Plan B · Whiteboard");
    EXPECT_EQ(pane.rows().at(2), "Planets · Whiteboard");
    // Without a search there are four boards and three notes, seven rows, so the first note sits
    // at index 4.
    pane.pane().searchField()->clear();
    EXPECT_EQ(pane.rows().size(), 7);
    EXPECT_EQ(pane.rows().at(4), "Planning · 250 words") << "boards first";

    // The toggle at the top left hides and shows the pane.
    ASSERT_TRUE(pane.view->notesToggle()->isVisible());
    pane.view->notesToggle()->click();
    EXPECT_FALSE(pane.pane().isVisible());
    pane.view->notesToggle()->click();
    EXPECT_TRUE(pane.pane().isVisible());
}

TEST(WhiteboardNotesPane, ADoubleClickPutsTheRowOnTheBoardAtTheCentreOfTheView)
{
    Pane pane;
    ASSERT_TRUE(settleUntil([&pane] { return pane.pane().model().rowCount() == 6; }));
    QListView *list = pane.pane().list();
    // The view's centre in board coordinates, taken before anything is added so that both cards
    // are measured against the same point.
    const QPointF centre = pane.controller().toBoard(QRectF(pane.view->canvas()->rect()).center());

    // Rows 0 to 2 are the boards Broken, Plan and Plan B, so the first note is row 3. The title
    // check guards against a change in that order.
    const QModelIndex note = pane.pane().model().index(3);
    ASSERT_EQ(note.data().toString(), "Planning");
    doubleClick(list, list->visualRect(note).center());
    ASSERT_TRUE(settleUntil([&pane] { return pane.noteCards().size() == 1; }));
    const QHCanvasNode *card = pane.controller().document().node(pane.noteCards().first());
    // QUuid writes lower-case letters, so the expected id is raised to upper case, the form the
    // card stores.
    EXPECT_EQ(card->qhNote, pane.planning.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(card->file, "Planning.md");
    // A node's x and y are its top left corner. With the centre at (600, 400) the card would start
    // at (450, 340).
    EXPECT_DOUBLE_EQ(card->x, centre.x() - 150);
    EXPECT_DOUBLE_EQ(card->y, centre.y() - 60);
    EXPECT_EQ(pane.undo.undoActionName(), "Add Note");

    const QModelIndex board = pane.pane().model().index(1);
    doubleClick(list, list->visualRect(board).center());
    // Read without waiting, unlike the note card: the board's card is in the document, as its last
    // node, by the time the double click returns.
    const QHCanvasNode &added = pane.controller().document().nodes.last();
    EXPECT_EQ(added.file, "Plan.canvas");
    EXPECT_EQ(added.frame().center(), centre);
    EXPECT_EQ(pane.undo.undoActionName(), "Add Whiteboard");

    // Below the last row there is nothing to add.
    const qsizetype before = pane.controller().document().nodes.size();
    doubleClick(list, QPoint(20, list->viewport()->height() - 4));
    // A note's card can arrive in a later turn, so counting straight after the double click could
    // miss one that was on its way.
    settle();
    EXPECT_EQ(pane.controller().document().nodes.size(), before);
}

TEST(WhiteboardNotesPane, ARowsDragCarriesOneNameOrOneUpperCaseIdAndTheCanvasTakesItWhereItMay)
{
    Pane pane;
    ASSERT_TRUE(settleUntil([&pane] { return pane.pane().model().rowCount() == 6; }));
    auto &model = pane.pane().model();
    // mimeData hands over a new object that the caller owns, hence the unique pointer. Its data is
    // used again for the drops below.
    std::unique_ptr<QMimeData> note(model.mimeData({ model.index(3) }));
    ASSERT_TRUE(note);
    const QJsonObject json = QJsonDocument::fromJson(note->data(QHNoteDrag::mimeType)).object();
    const QString upper = pane.planning.toString(QUuid::WithoutBraces).toUpper();
    EXPECT_EQ(json.value("noteIDs").toArray(), QJsonArray { upper });
    // The fallbacks here and on the next line differ from the expected values, so a missing key
    // fails the test instead of passing as an empty path or false.
    EXPECT_EQ(json.value("sourceTagPath").toString("x"), "");
    EXPECT_EQ(json.value("isTagPrefix").toBool(true), false);
    std::unique_ptr<QMimeData> board(model.mimeData({ model.index(1) }));
    // A board travels as its plain file name under a type of its own, without JSON around it.
    EXPECT_EQ(board->data(QHWhiteboardNotesModel::boardDragType), "Plan.canvas");
    EXPECT_FALSE(board->hasFormat(QHNoteDrag::mimeType));

    // Dropped on the canvas: the note where the pointer is, the board beside it.
    const QPointF at(500, 300);
    ASSERT_TRUE(pane.drop(*note, at));
    // The accepted drop comes before the card: the canvas answers at once, and the note card
    // appears in a later turn.
    ASSERT_TRUE(settleUntil([&pane] { return pane.noteCards().size() == 1; }));
    const QPointF point = pane.controller().toBoard(at);
    EXPECT_DOUBLE_EQ(pane.controller().document().node(pane.noteCards().first())->y, point.y() - 60);
    ASSERT_TRUE(pane.drop(*board, at));
    EXPECT_EQ(pane.controller().document().nodes.last().file, "Plan.canvas");

    // This board dragged onto itself, ids none of which reads, and a note drag that also carries
    // an address (never taken as a link) answer as the table says.
    QMimeData self;
    self.setData(QHWhiteboardNotesModel::boardDragType, "Ideas.canvas");
    EXPECT_FALSE(pane.drop(self, at));
    QMimeData malformed;
    // This is well-formed JSON whose one id is no UUID, while the next case fails already at the
    // JSON.
    malformed.setData(QHNoteDrag::mimeType, R"({"noteIDs":["not an id"]})");
    EXPECT_FALSE(pane.drop(malformed, at));
    QMimeData notJSON;
    notJSON.setData(QHNoteDrag::mimeType, "noteIDs");
    EXPECT_FALSE(pane.drop(notJSON, at));
    // Counted after the three refused drops, so the comparison after settling catches a card that
    // would arrive late.
    const qsizetype before = pane.controller().document().nodes.size();
    settle();
    EXPECT_EQ(pane.controller().document().nodes.size(), before);

    for (const bool sample : { false, true }) {
        // The first round makes a read-only board that is no sample, the second a sample board
        // that is not read-only, so each reason to refuse is tested alone.
        Pane refusing(!sample, sample);
        QMimeData noteDrag;
        noteDrag.setData(QHNoteDrag::mimeType, note->data(QHNoteDrag::mimeType));
        noteDrag.setUrls({ QUrl("https://example.com") });
        EXPECT_FALSE(refusing.drop(noteDrag, at)) << (sample ? "sample" : "read-only");
        settle();
        EXPECT_TRUE(refusing.noteCards().isEmpty());
        // A read-only board keeps its pane and toggle although it takes no drops; a sample board
        // shows neither.
        EXPECT_EQ(refusing.view->notesPane()->isVisible(), !sample) << "a sample board has no notes pane";
        EXPECT_EQ(refusing.view->notesToggle()->isVisible(), !sample);
    }
}

// In a real board window the selection bar offers Turn into Note for a text card; the note is
// written into the collection and the card becomes its note card in the board file.
TEST(WhiteboardNotesPane, TurnIntoNoteFromTheBarWritesTheNoteAndItsCardIntoTheBoardFile)
{
    QTemporaryDir dir;
    const QDir source(QHTest::fixturePath(QStringLiteral("Whiteboards/collection")));
    for (const QString &name : source.entryList(QDir::Files))
        QFile::copy(source.filePath(name), dir.filePath(name));
    // This setting is static and outlasts the test, so it is set before the window opens and
    // cleared at the end, after the window has closed.
    QHCollectionPath::setOverrideDocumentsDirectory(dir.path());
    QHWhiteboardWindowController *window = QHWhiteboardWindowController::open(QHWhiteboardFile::at(dir.filePath("Plan.canvas")));
    settle();
    window->resize(1200, 800);
    window->QWidget::show();
    settle();
    QHWhiteboardController &controller = window->session().controller();
    // Copied by value, because the node is changed when the card turns into a note and its old
    // place is compared afterwards.
    const QRectF before = controller.document().node("b")->frame();
    controller.select({ "b" });
    settle(2);
    QToolButton *turn = nullptr;
    // Buttons are told apart by their text, and the visibility check skips one the bar holds but
    // does not show for this selection.
    for (QToolButton *button : window->boardView()->selectionBar()->findChildren<QToolButton *>())
        if (button->text() == "Turn into a note" && button->isVisible())
            turn = button;
    ASSERT_TRUE(turn) << "the bar offers Turn into Note for a text card";
    turn->click();
    // The node keeps its id "b" through the change, so it can be polled by that id until it has
    // become a note card.
    ASSERT_TRUE(settleUntil([&controller] { return controller.document().node("b")->isNoteCard(); }));
    EXPECT_TRUE(QFile::exists(dir.filePath("Pan and zoom.md")));
    const QHCanvasNode *card = controller.document().node("b");
    EXPECT_EQ(card->file, "Pan and zoom.md");
    EXPECT_EQ(card->x, before.x());
    EXPECT_EQ(card->width, before.width());
    EXPECT_EQ(window->undoManager()->undoActionName(), "Turn into Note");
    const QByteArray id = card->qhNote.value_or(QString()).toUtf8();
    // An empty id would make the wait below pass at once, since a byte array contains the empty
    // one.
    ASSERT_FALSE(id.isEmpty());
    // The board file is written some time after the card changes, so it is opened and read afresh
    // on each try.
    ASSERT_TRUE(settleUntil([&dir, id] {
        QFile file(dir.filePath("Plan.canvas"));
        return file.open(QIODevice::ReadOnly) && file.readAll().contains(id);
    })) << "the board file holds the new note's id";

    window->close();
    settle();
    QHCollectionPath::setOverrideDocumentsDirectory(std::nullopt);
}

TEST(WhiteboardNotesPane, TheNotesAreAskedForAgainWhenTheWindowComesToTheFront)
{
    QTemporaryDir dir;
    const QDir source(QHTest::fixturePath(QStringLiteral("Whiteboards/collection")));
    for (const QString &name : source.entryList(QDir::Files))
        QFile::copy(source.filePath(name), dir.filePath(name));
    QHCollectionPath::setOverrideDocumentsDirectory(dir.path());
    QHWhiteboardWindowController *window = QHWhiteboardWindowController::open(QHWhiteboardFile::at(dir.filePath("Plan.canvas")));
    settle();
    window->resize(1200, 800);
    window->QWidget::show();
    settle();
    // The collection is still being read: no notes yet.
    auto notes = std::make_shared<Notes>();
    window->session().controller().noteSource = notes;
    QHWhiteboardNotesModel &model = window->boardView()->notesPane()->model();
    // Emptying the list after the source is swapped means the one note expected below has to come
    // from a new request to that source.
    model.setNotes({});
    notes->rows = { { QUuid::createUuid(), "Planning", 250 } };

    QWidget other;
    // A second window has to take the activation first: activating a window that is already active
    // changes nothing and would ask for no notes.
    other.show();
    QApplication::setActiveWindow(&other);
    settle(2);
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(settleUntil([&model] { return model.notes().size() == 1; }))
        << "the window in front lists the notes the collection has now";

    window->close();
    settle();
    QHCollectionPath::setOverrideDocumentsDirectory(std::nullopt);
}
