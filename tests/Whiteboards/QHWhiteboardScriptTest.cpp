// A seeded script of random gestures, keys, bar actions and typed texts over a real board: undoing
// every step gives back the board as loaded, redoing them the board as left, and the board as
// left reads back as it was written.

#include "QHCore/Whiteboards/QHWhiteboardController.h"

#include "QHPlatform/QHUndoManager.h"

#include "tests/support/QHTestSupport.h"

#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

struct Delegate : QHWhiteboardControllerDelegate {
    void whiteboardDocumentDidChange(QHWhiteboardController &) override { }
    // As the window does: the text view's text goes to the controller.
    void whiteboardEndTextEdit(QHWhiteboardController &controller) override
    {
        controller.endEditing(controller.editingLiveText().value_or(QStringLiteral("closed")));
    }
};

} // namespace

TEST(QHWhiteboardController, ARandomScriptUndoesToTheLoadedBoardAndRedoesToTheLast)
{
    QFile file(QHTest::fixturePath(QStringLiteral("Canvas/cards.canvas")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QHCanvasDocument loaded = QHCanvasDocument::decode(file.readAll());

    QHUndoManager undo;
    undo.setGroupsByEvent(false);
    Delegate delegate;
    QHWhiteboardController controller;
    controller.undoManager = &undo;
    controller.delegate = &delegate;
    controller.replaceDocument(loaded, false);
    controller.setViewSize(QSizeF(1440, 900));

    // Every committed board in order: each is one undo step away from the one before.
    QList<QHCanvasDocument> states = { loaded };
    QRandomGenerator random(144);
    const auto point = [&random] { return QPointF(random.bounded(1440), random.bounded(900)); };
    const QStringList keys = { "delete", "escape", "return", "left", "right", "up", "down", "]", "[", "v", "t", "r", "o",
        "p", "f", "l", "x", "!" };
    const QStringList commandKeys = { "a", "d", "g" };
    const QStringList texts = { "", "  ", "Typed", "www.example.com", "Two\nlines" };
    using A = QHWhiteboardAction;
    const QList<A> extra = { A::withColor("3"), A::withColor(std::nullopt), A::withShape(QHCanvasShape::star),
        A::withTextSize(16), A::withTextSize(28), A::arrowAtStart(true), A::arrowAtEnd(false) };
    for (int step = 0; step < 300; ++step) {
        const QHWhiteboardModifiers modifiers = random.bounded(4) == 0 ? QHWhiteboardModifier::shift
            : random.bounded(6) == 0                                  ? QHWhiteboardModifier::option
                                                                      : QHWhiteboardModifiers();
        switch (random.bounded(7)) {
        case 0:
        case 1: {
            const QPointF from = point();
            controller.pointerDown(from, modifiers, 1 + int(random.bounded(2)));
            const QPointF to = from + QPointF(random.bounded(200) - 100, random.bounded(200) - 100);
            for (int move = 1; move <= 3; ++move)
                controller.pointerMoved(from + (to - from) * move / 3);
            if (random.bounded(8) == 0)
                controller.handleKey(QStringLiteral("escape"), {});
            controller.pointerUp(to);
            break;
        }
        case 2:
            controller.handleKey(keys.at(int(random.bounded(keys.size()))), modifiers);
            break;
        case 3:
            controller.handleKey(commandKeys.at(int(random.bounded(commandKeys.size()))), QHWhiteboardModifier::command);
            break;
        case 4: {
            const QList<A> offered = controller.selectionInfo().actions;
            if (!offered.isEmpty())
                controller.perform(offered.at(int(random.bounded(offered.size()))));
            break;
        }
        case 5:
            controller.perform(extra.at(int(random.bounded(extra.size()))));
            break;
        default:
            if (!controller.selectedNodes().isEmpty())
                controller.beginTextEditing(*controller.selectedNodes().cbegin());
            break;
        }
        if (controller.isEditingText()) {
            controller.editingTextChanged(texts.at(int(random.bounded(texts.size()))));
            controller.endEditing(controller.editingLiveText().value_or(QString()));
        }
        ASSERT_FALSE(controller.gesture()) << "step " << step << " left a gesture running";
        if (controller.committed() != states.last())
            states.append(controller.committed());
    }
    // What a last press left uncommitted (copies an Alt-press made in place) is the next edit's.
    controller.commit(QStringLiteral("Last"));
    const QHCanvasDocument last = controller.document();
    EXPECT_NE(last, loaded) << "the script changed the board";
    // Positions are written rounded, so the file reads back as a board that writes the same bytes.
    const QByteArray written = last.encoded();
    EXPECT_EQ(QHCanvasDocument::decode(written).encoded(), written) << "the board as left reads back as written";

    if (controller.committed() != states.last())
        states.append(controller.committed());
    ASSERT_GT(states.size(), 30);
    for (qsizetype index = states.size() - 2; index >= 0; --index) {
        ASSERT_TRUE(undo.canUndo()) << "state " << index << " has no step back to it";
        undo.undo();
        ASSERT_EQ(controller.document(), states[index]) << "undo " << states.size() - 1 - index << " gave another board";
    }
    EXPECT_FALSE(undo.canUndo()) << "undoing every step gives the board as loaded, and no more";
    for (qsizetype index = 1; index < states.size(); ++index) {
        undo.redo();
        ASSERT_EQ(controller.document(), states[index]) << "redo " << index << " gave another board";
    }
    EXPECT_EQ(controller.document(), last) << "redoing them gives the board as left";
}
