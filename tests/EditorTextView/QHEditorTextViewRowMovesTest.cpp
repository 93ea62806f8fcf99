/*
 * Drives an open editor through moving, folding and dragging rows, and checks the text, selection,
 * undo stack, log and animation layers after each. RowEditor prepares the settings and the note,
 * and offers lookups that turn a line of text into a row index, a caret or a point on the
 * viewport. DragEditor adds the drag handles and starts a press on one. The tests act through view
 * commands or mouse events, read the text at once, and then wait for the layers, because the text
 * changes first and the pictures only catch up with it. The settings and the lists of active
 * layers are shared by all editors, so the fixture sets the first and clears the second.
 */
#include "QHEditorTextViewTestSupport.h"
#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/Rendering/QHHiddenMarkdown.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/EditorLayout/macOSLayoutManager.h"
#include "Quillhive/EditorTextView/QHAnimationLayer.h"
#include "tests/support/QHLogRecorder.h"

#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace QHEditorTextViewTest;

namespace {

const QString kAnimationKey = QStringLiteral("FoldAnimationEnabled");

struct RowEditor : OpenEditor {
    // The comma expressions write both settings before the OpenEditor base is built; in the
    // constructor body they would come too late for anything the base reads while it is being set
    // up. Both values are written each time, so a test does not inherit the animation choice of
    // the one before it.
    explicit RowEditor(const QString &text, bool animations = true)
        : OpenEditor((QHUserDefaults::standard().setBool(QHHiddenMarkdown::showMarkdownKey(), true),
            QHUserDefaults::standard().setBool(kAnimationKey, animations), text))
    {
        view.layoutManager().setDataSource(model);
        view.setSelectedRange({ 0, 0 });
        // Paints once with the data source and caret in place, so that the commands under test
        // start from a view that has already been drawn.
        view.viewport()->repaint();
    }
    // Runs before the base destructor, so the layers go while the view they lie on still exists.
    // The active lists are not tied to one editor, and leftovers would be counted by the next
    // test.
    ~RowEditor() { QHAnimationLayers::removeAllAnimationLayers(); }

    QHDocumentCore &core() { return *model->core(); }
    // Walks the paragraphs in order and answers the first whose text starts with the line, so "#
    // B" does not match "## B". When nothing matches it records a failure and answers -1; the
    // callers here use the result directly as an index, so the line has to be in the note.
    qsizetype rowOf(const QString &line)
    {
        for (qsizetype i = 0; i < core().paragraphs().size(); ++i) {
            const QHRange range = core().paragraphs().at(i).range;
            if (text().mid(range.location, range.length).startsWith(line))
                return i;
        }
        ADD_FAILURE() << "no row " << line.toStdString();
        return -1;
    }
    void caretOn(const QString &line, qsizetype offset = 0)
    {
        // Takes the first occurrence anywhere in the text, not just at the start of a row, so the
        // string must be unique up to that point. In "# A\nintro\n# B\n" the line "# B" gives
        // location 10.
        view.setSelectedRange({ text().indexOf(line) + offset, 0 });
    }
    qsizetype layerCount() { return view.viewport()->findChildren<QHAnimationLayer *>().size(); }
    // Waits until every animation layer is gone.
    bool waitForLayersToGo()
    {
        // Gives up after 300 rounds of 10 ms, about three seconds, well above the longest slide of
        // 0.55 s. qWait runs the event loop, without which the animations would not advance.
        for (int i = 0; i < 300 && layerCount() > 0; ++i)
            QTest::qWait(10);
        // The widgets and the active lists are tracked separately, so both must be empty: a layer
        // still listed after its widget has gone counts as a failure.
        return layerCount() == 0 && QHAnimationLayers::activeRowMoveLayers().isEmpty()
            && QHAnimationLayers::activeFoldLayers().isEmpty();
    }
    QPoint handlePoint(qsizetype row)
    {
        // Aims 20 pixels inside the right text inset, at the middle of the row's height. The
        // character rectangle does not follow scrolling, so the scroll value is taken off to get a
        // viewport point.
        const int x = view.viewport()->width() - int(view.textContainerInset().right()) - 20;
        const QRectF rect = view.characterRect(core().paragraphs().at(row).range);
        return QPoint(x, int(rect.center().y() - view.verticalScrollBar()->value()));
    }
};

QString outline()
{
    return QHTest::readFixture(QStringLiteral("EditorTextView/outline.md"));
}

// The outline with every row's drag handle shown.
struct DragEditor : RowEditor {
    // The handle setting is written first by the same comma trick as in RowEditor; the layout
    // reads its drawing settings again in the body, once the view exists.
    DragEditor()
        : RowEditor((QHUserDefaults::standard().setBool(QStringLiteral("paragraphDragButtons"), true), outline()))
    {
        view.layoutManager().readDrawingDefaults();
    }
    // Presses the handle of the "## Tasks" row; answers where.
    QPoint pressTasksHandle()
    {
        // The point is the vertical middle of the heading row. The tests give their small moves
        // relative to it, so the distance travelled is exactly the offset they add.
        const QPoint press = handlePoint(rowOf(QStringLiteral("## Tasks")));
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, press);
        return press;
    }
};

} // namespace

TEST(QHEditorTextViewRowMoves, SlideDurationGrowsWithDistanceWithinItsBounds)
{
    const struct {
        qreal distance;
        // The duration is flat up to 100 and from 600 on, and linear between. Halfway, 350 gives
        // 0.18 + 0.37 × 250 / 500 = 0.365.
        double seconds;
    } cases[] = { { 0, 0.18 }, { 100, 0.18 }, { 350, 0.365 }, { 600, 0.55 }, { 2000, 0.55 } };
    for (const auto &c : cases)
        EXPECT_NEAR(QHAnimationLayers::slideDuration(c.distance), c.seconds, 1e-9) << c.distance;
}

TEST(QHEditorTextViewRowMoves, MoveRowDownMovesTheSectionAnimatedAndUndoesAsOneStep)
{
    RowEditor editor(outline());
    const QString before = editor.text();
    editor.caretOn(QStringLiteral("## Tasks"));
    QHLogRecorder log({ QStringLiteral("com.quillhive.RowMove") });
    // Read before the command, because the log line names the selection as it was when the move
    // was asked for, not where the caret ends up.
    const qsizetype caret = editor.view.selectedRange().location;

    ASSERT_TRUE(editor.view.doCommandBySelector(QStringLiteral("moveRowDown:")));
    const QString after = editor.text();
    // A move only reorders rows, so the length must stay the same; a line break lost or doubled at
    // either end of the section would show up here.
    EXPECT_EQ(after.size(), before.size());
    // The heading must land below the last footnote line of what it passes, and its own nested
    // rows must still come after it. Together the two checks show that whole sections changed
    // places.
    EXPECT_LT(after.indexOf(QStringLiteral("[^2]: The second note.")), after.indexOf(QStringLiteral("## Tasks")));
    EXPECT_LT(after.indexOf(QStringLiteral("## Tasks")), after.indexOf(QStringLiteral("Grandchild task")));
    EXPECT_EQ(editor.undo().undoActionName(), QStringLiteral("Move"));
    EXPECT_EQ(editor.delegate.textChanges > 0, true);
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_EQ(log.messages().first(), QStringLiteral("Move Row down rule note selection {%1, 0} → moved").arg(caret));

    // The pictures cover the text while they slide, and all go when they arrive.
    EXPECT_EQ(QHAnimationLayers::activeRowMoveLayers().size(), 3);
    // A lower bound, since this counts animation layers of any kind under the viewport while the
    // list before it holds row moves only.
    EXPECT_GE(editor.layerCount(), 3);
    EXPECT_TRUE(editor.waitForLayersToGo());

    // Undo replays the move through the core's hook, animated too.
    editor.undo().undo();
    // Compared before waiting: the text is already restored while the layers are still sliding
    // over it.
    EXPECT_EQ(editor.text(), before);
    EXPECT_FALSE(QHAnimationLayers::activeRowMoveLayers().isEmpty());
    EXPECT_TRUE(editor.waitForLayersToGo());
}

TEST(QHEditorTextViewRowMoves, WithAnimationsOffNoLayerIsMade)
{
    RowEditor editor(outline(), false);
    editor.caretOn(QStringLiteral("## Tasks"));
    editor.view.moveRowDown();
    EXPECT_LT(editor.text().indexOf(QStringLiteral("## Notes")), editor.text().indexOf(QStringLiteral("## Tasks")));
    // Checked without waiting, since layers would be there as soon as the command returns, as the
    // animated tests show.
    EXPECT_EQ(editor.layerCount(), 0);
    EXPECT_TRUE(QHAnimationLayers::activeRowMoveLayers().isEmpty());
    // The move has changed where the heading lies, so the caret is set again before the fold.
    editor.caretOn(QStringLiteral("## Tasks"));
    editor.view.performFoldCommand(QHEditorTextView::FoldCommand::fold);
    EXPECT_EQ(editor.layerCount(), 0);
}

TEST(QHEditorTextViewRowMoves, RefusedAndUnchangedMovesLeaveTheTextAndNoPictures)
{
    RowEditor editor(outline());
    const QString before = editor.text();
    QSignalSpy beeps(&editor.view, &QHEditorTextView::beeped);
    QHLogRecorder log({ QStringLiteral("com.quillhive.RowMove") });

    // The first row cannot go further up: silent.
    editor.caretOn(QStringLiteral("# Plan"));
    editor.view.moveRowUp();
    EXPECT_EQ(editor.text(), before);
    // Being at the edge already is no error: the move is logged as unchanged but gives neither a
    // beep nor a notice, unlike the refusal further down.
    EXPECT_EQ(beeps.count(), 0);
    EXPECT_TRUE(editor.delegate.notices.isEmpty());
    EXPECT_EQ(editor.layerCount(), 0);
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_TRUE(log.messages().first().endsWith(QStringLiteral("→ unchanged")));

    // Rows moved under one of their own rows: a beep and the core's sentence.
    editor.caretOn(QStringLiteral("## Tasks"));
    // The target is named by its paragraph id. Child task belongs to the rows being moved, which
    // is what makes the move impossible.
    const QUuid child = editor.core().paragraphs().at(editor.rowOf(QStringLiteral("\t- [ ] Child task"))).id;
    editor.view.moveRowsToTarget(child, QHMoveToMode::move);
    EXPECT_EQ(editor.text(), before);
    // The spy has been counting since the start, so one beep in total also confirms that the first
    // attempt was silent.
    EXPECT_EQ(beeps.count(), 1);
    EXPECT_EQ(editor.delegate.notices, QStringList { QStringLiteral("Rows can't move inside themselves.") });
    EXPECT_TRUE(log.messages().last().startsWith(QStringLiteral("Move To move rule note selection {")));
    EXPECT_EQ(editor.layerCount(), 0);
}

TEST(QHEditorTextViewRowMoves, ASecondMoveCancelsTheFirstAnimation)
{
    RowEditor editor(QStringLiteral("a\nb\nc\nd\n"));
    editor.caretOn(QStringLiteral("a"));
    editor.view.moveRowDown();
    // Holds QPointers, which turn null when their layer is destroyed, so the old layers can be
    // asked about after the second move.
    const QHAnimationLayerList first = QHAnimationLayers::activeRowMoveLayers();
    ASSERT_FALSE(first.isEmpty());
    // The caret is not set again: it has to travel with the row "a". Had it stayed at location 0,
    // this would move "b" back down and give a, b, c, d.
    editor.view.moveRowDown();
    EXPECT_EQ(editor.text(), QStringLiteral("b\nc\na\nd\n"));
    // No event loop is run by the test before this check, so the first layers must be destroyed
    // within the second move itself.
    for (const QPointer<QHAnimationLayer> &layer : first)
        EXPECT_TRUE(layer.isNull());
    EXPECT_TRUE(editor.waitForLayersToGo());
}

TEST(QHEditorTextViewFolds, FoldRangesFollowTheRowKind)
{
    RowEditor editor(QStringLiteral("## A\n### a\n- x\n# B\n- l\n\t- m\n\n- n\n```\ncode\n```\nafter\n"));
    const auto hidden = [&](const QString &row) {
        const std::optional<QHRange> range = editor.view.foldRange(editor.rowOf(row));
        return range ? editor.text().mid(range->location, range->length) : QStringLiteral("<none>");
    };
    // A heading hides rows up to the next heading of the same or a higher level: "### a" is
    // inside, "# B" ends it.
    EXPECT_EQ(hidden(QStringLiteral("## A")), QStringLiteral("### a\n- x\n"));
    // A list row hides the deeper rows after it and also the blank line behind them, and stops at
    // "- n" on its own level.
    EXPECT_EQ(hidden(QStringLiteral("- l")), QStringLiteral("\t- m\n\n"));
    EXPECT_EQ(hidden(QStringLiteral("# B")), QStringLiteral("- l\n\t- m\n\n- n\n```\ncode\n```\nafter\n"));
    // What follows is a code block and not a deeper row, so there is nothing to fold and the range
    // is empty.
    EXPECT_EQ(hidden(QStringLiteral("- n")), QStringLiteral("<none>"));
}

TEST(QHEditorTextViewFolds, FoldCommandAnimatesKeepsTheCaretOnTheRowAndUndoReplays)
{
    RowEditor editor(outline());
    const QString before = editor.text();
    // A caret in rows the fold hides ends at the end of the folded row's text.
    editor.caretOn(QStringLiteral("Grandchild task"), 3);
    // The caret's own row has nothing below it, so the fold applies to its parent, Child task.
    ASSERT_TRUE(editor.view.performFoldCommand(QHEditorTextView::FoldCommand::fold));
    EXPECT_FALSE(editor.text().contains(QStringLiteral("Grandchild task")));
    // "Child task" is 10 characters long, so this is the end of its text. The search is
    // case-sensitive and does not stop at "Grandchild task".
    const qsizetype childEnd = editor.text().indexOf(QStringLiteral("Child task")) + 10;
    EXPECT_EQ(editor.view.selectedRange(), (QHRange { childEnd, 0 }));
    EXPECT_EQ(QHAnimationLayers::activeFoldLayers().size(), 2);
    EXPECT_TRUE(editor.waitForLayersToGo());

    // Undo unfolds through the core's replay hook, animated.
    editor.undo().undo();
    EXPECT_EQ(editor.text(), before);
    EXPECT_EQ(QHAnimationLayers::activeFoldLayers().size(), 2);
    EXPECT_TRUE(editor.waitForLayersToGo());

    // A selection starting on the row is cut at the end of its text; unfolding is refused on an
    // unfolded row.
    const qsizetype tasks = editor.text().indexOf(QStringLiteral("## Tasks"));
    editor.view.setSelectedRange({ tasks, 20 });
    EXPECT_FALSE(editor.view.performFoldCommand(QHEditorTextView::FoldCommand::unfold));
    ASSERT_TRUE(editor.view.performFoldCommand(QHEditorTextView::FoldCommand::fold));
    // The selection of 20 characters reached into rows now hidden; "## Tasks" is 8 characters
    // long, so 8 remain.
    EXPECT_EQ(editor.view.selectedRange(), (QHRange { tasks, 8 }));
    EXPECT_TRUE(editor.waitForLayersToGo());
    ASSERT_TRUE(editor.view.performFoldCommand(QHEditorTextView::FoldCommand::unfold));
    EXPECT_EQ(editor.text(), before);
}

TEST(QHEditorTextViewFolds, CompleteFoldsNeverAnimate)
{
    RowEditor editor(outline());
    editor.caretOn(QStringLiteral("## Tasks"));
    // Animations are switched on in this editor, so it is the complete form of the command that
    // goes without layers, not the setting.
    ASSERT_TRUE(editor.view.performFoldCommand(QHEditorTextView::FoldCommand::foldCompletely));
    EXPECT_FALSE(editor.text().contains(QStringLiteral("Child task")));
    EXPECT_EQ(editor.layerCount(), 0);
    ASSERT_TRUE(editor.view.performFoldCommand(QHEditorTextView::FoldCommand::unfoldCompletely));
    EXPECT_TRUE(editor.text().contains(QStringLiteral("Grandchild task")));
    EXPECT_EQ(editor.layerCount(), 0);
}

TEST(QHEditorTextViewFolds, AFoldNearTheEndStaysPutThenEasesToTheNewEnd)
{
    QString text = QStringLiteral("# A\nintro\n# B\n");
    for (int i = 0; i < 80; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    RowEditor editor(text);
    QScrollBar *bar = editor.view.verticalScrollBar();
    bar->setValue(bar->maximum());
    const int bottom = bar->value();
    // The note has to be taller than the viewport, otherwise there would be no scroll position for
    // the fold to keep.
    ASSERT_GT(bottom, 0);
    editor.caretOn(QStringLiteral("# B"));
    ASSERT_TRUE(editor.view.performFoldCommand(QHEditorTextView::FoldCommand::fold));
    // Folding 80 lines shortens the note far above this position. The pending inset keeps enough
    // room at the end for the scroll bar to hold its value; without it the value would be cut to
    // the new maximum at once.
    EXPECT_EQ(bar->value(), bottom);
    EXPECT_GT(editor.view.pendingFoldInset(), 0);
    for (int i = 0; i < 300 && editor.view.pendingFoldInset() > 0; ++i)
        QTest::qWait(10);
    EXPECT_EQ(editor.view.pendingFoldInset(), 0);
    EXPECT_LT(bar->value(), bottom);
    // Once the inset has run down to zero, the view must rest exactly at the end of the shortened
    // note.
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST(QHEditorTextViewRowDrag, AShortPressMovesNothingAndLeavesNoViews)
{
    DragEditor editor;
    const QString before = editor.text();
    const QPoint press = editor.pressTasksHandle();
    // The press alone already starts the drag state; picking up the rows waits until the pointer
    // has moved far enough, and 2 pixels are too few.
    ASSERT_TRUE(editor.view.rowDragState().isDraggingParagraph);
    QTest::mouseMove(editor.view.viewport(), press + QPoint(0, 2));
    EXPECT_FALSE(editor.view.rowDragState().dragDidExceedThreshold);
    EXPECT_EQ(editor.view.viewport()->findChild<QWidget *>(QStringLiteral("rowDragSnapshot")), nullptr);
    QTest::mouseRelease(editor.view.viewport(), Qt::LeftButton, {}, press + QPoint(0, 2));
    EXPECT_EQ(editor.text(), before);
    EXPECT_FALSE(editor.view.rowDragState().isDraggingParagraph);
}

TEST(QHEditorTextViewRowDrag, DraggingASectionCollapsesItShowsTheBarAndDropsAsOneUndoStep)
{
    DragEditor editor;
    const QString before = editor.text();
    QHLogRecorder log({ QStringLiteral("com.quillhive.RowMove") });
    const QPoint press = editor.pressTasksHandle();
    // 6 pixels are past the threshold, so the rows are picked up here.
    QTest::mouseMove(editor.view.viewport(), press + QPoint(0, 6));
    ASSERT_TRUE(editor.view.rowDragState().dragDidExceedThreshold);
    ASSERT_TRUE(editor.view.rowDragState().rowDrag);
    EXPECT_EQ(editor.view.rowDragState().rowDrag->lineCount, 4);
    auto *count = editor.view.viewport()->findChild<QLabel *>(QStringLiteral("rowDragCount"));
    ASSERT_NE(count, nullptr);
    // The section has 4 lines, and the label counts those that come along with the pressed one: 4
    // - 1 = 3.
    EXPECT_EQ(count->text(), QStringLiteral("+3"));
    EXPECT_TRUE(editor.view.layoutManager().dragCollapsedRange().has_value());

    // Over the last row's lower half the rows would land at the end of the note.
    const qsizetype last = editor.core().paragraphs().size() - 1;
    // Measured after the drag has begun, because collapsing the dragged rows changes the layout.
    // The point 2 pixels above the bottom edge is still in the row, in its lower half.
    const QRectF lastRect = editor.view.characterRect(editor.core().paragraphs().at(last).range);
    const QPoint end(press.x(), int(lastRect.bottom() - 2 - editor.view.verticalScrollBar()->value()));
    QTest::mouseMove(editor.view.viewport(), end);
    auto *bar = editor.view.viewport()->findChild<QWidget *>(QStringLiteral("rowDropIndicator"));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    // A location of 0 or more is a place to drop; -1 stands for none.
    EXPECT_GE(editor.view.rowDragState().currentDropLocation, 0);
    QTest::mouseRelease(editor.view.viewport(), Qt::LeftButton, {}, end);

    EXPECT_FALSE(editor.view.layoutManager().dragCollapsedRange().has_value());
    EXPECT_EQ(editor.view.viewport()->findChild<QWidget *>(QStringLiteral("rowDropIndicator")), nullptr);
    EXPECT_LT(editor.text().indexOf(QStringLiteral("## Notes")), editor.text().indexOf(QStringLiteral("## Tasks")));
    // The whole drag, with its press and moves, logs a single line, written for the drop. Its
    // count of 4 includes the heading.
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_EQ(log.messages().first(), QStringLiteral("Drag drop rule note lines 4 → moved"));
    editor.undo().undo();
    EXPECT_EQ(editor.text(), before);
}

TEST(QHEditorTextViewRowDrag, OverTheDraggedRowsTheBarHidesAndAReleaseCancels)
{
    DragEditor editor;
    const QString before = editor.text();
    const QPoint press = editor.pressTasksHandle();
    QTest::mouseMove(editor.view.viewport(), press + QPoint(0, 5));
    ASSERT_TRUE(editor.view.rowDragState().rowDrag);
    // After 5 pixels the drag has begun, but the pointer is still over the dragged rows, where a
    // drop would change nothing. The bar already exists then and is only hidden, so releasing here
    // leaves the text alone.
    EXPECT_EQ(editor.view.rowDragState().currentDropLocation, -1);
    auto *bar = editor.view.viewport()->findChild<QWidget *>(QStringLiteral("rowDropIndicator"));
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible());
    QTest::mouseRelease(editor.view.viewport(), Qt::LeftButton, {}, press + QPoint(0, 5));
    EXPECT_EQ(editor.text(), before);
    EXPECT_EQ(editor.view.viewport()->findChild<QWidget *>(QStringLiteral("rowDragSnapshot")), nullptr);
}
