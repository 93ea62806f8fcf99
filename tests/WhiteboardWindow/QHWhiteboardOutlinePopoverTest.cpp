// A note card's outline popover offscreen: its sizes, the rows it paints, hover previews on a
// clock of the test's own, clicks and chevrons, folding during a preview and closing.

#include "QHCore/Whiteboards/QHWhiteboardController.h"
#include "QHPlatform/QHUndoManager.h"
#include "Quillhive/Whiteboards/QHWhiteboardOutlineViewController.h"
#include "tests/support/QHFakeScheduler.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// These tests drive an outline view of one note card by sending pointer events straight to its
// rows and moving a fake clock by hand. Hover, click and fold actions travel from a row through
// the view to the controller, and the results are read back from the section preview, the stored
// card and the rows. Rows are addressed by index, with the note's title at 0 and its headings
// after it. A fold can replace the row views, so they are fetched again by index instead of being
// kept.
const QString card = QStringLiteral("n");

struct Delegate : QHWhiteboardControllerDelegate {
    void whiteboardDocumentDidChange(QHWhiteboardController &) override { }
};

// A board with one note card of the body, and its outline on a test clock.
struct Outline {
    // Members are destroyed in reverse order: the view goes first, while the controller, clock and
    // counter its callbacks use still exist, and the controller goes before the undo manager and
    // delegate it points to. Keep this order when adding members.
    QHUndoManager undo;
    Delegate delegate;
    QHWhiteboardController controller;
    QHTest::FakeScheduler clock;
    int openedNotes = 0;
    std::unique_ptr<QHWhiteboardOutlineViewController> view;

    // The node is stored under card whatever nodeID says, so passing another id gives a view whose
    // card isn't in the document.
    explicit Outline(const QString &body, const QString &nodeID = card)
    {
        controller.undoManager = &undo;
        controller.delegate = &delegate;
        QHCanvasNode node;
        node.id = card;
        node.type = QStringLiteral("file");
        node.file = QStringLiteral("Plan.md");
        node.width = 300;
        node.height = 400;
        QHCanvasDocument document;
        document.nodes.append(node);
        controller.replaceDocument(document, false);
        // Plan.md is not created here; the headings come from the body parsed in memory and filed
        // under the card's id.
        controller.setNoteInfo({ { card,
            { QHCanvasNoteContent::parse(QUuid::createUuid(), QStringLiteral("Plan"), body, {}, std::nullopt, 0, 0, 0),
                QStringLiteral("Plan.md") } } });
        // Both callbacks capture this, so an Outline has to stay where it was constructed.
        view = std::make_unique<QHWhiteboardOutlineViewController>(
            [this] { return &controller; }, nodeID, [this] { ++openedNotes; });
        // The clock is swapped in before any pointer event is sent, so the hover delays run on the
        // test's time and no test has to sleep.
        view->scheduler = clock.scheduler();
        view->show();
    }
    // An index past the end gives null, which move() would dereference, so check the row count
    // first where it is in doubt.
    QHWhiteboardOutlineRowView *row(int index) const { return view->rowViews().value(index); }
    // The pointer moved to a point of a row.
    void move(int index, const QPointF &point)
    {
        QHWhiteboardOutlineRowView *target = row(index);
        QMouseEvent event(
            QEvent::MouseMove, point, target->mapToGlobal(point), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        // sendEvent delivers before it returns, so a test can read the preview on its next line.
        QApplication::sendEvent(target, &event);
    }
    void overTitle(int index) { move(index, row(index)->titleRect().center()); }
    // A preview of the note's top has no heading and reads as "(top)", which keeps it apart from
    // no preview at all, nullopt.
    std::optional<QString> previewed() const
    {
        const auto &preview = controller.sectionPreview();
        return preview ? std::optional(preview->heading.value_or(QStringLiteral("(top)"))) : std::nullopt;
    }
};

// The count includes the title row, so the loop writes one heading fewer: headings(3) gives H1 and
// H2, which with the title make 3 rows.
QString headings(int count)
{
    QString body;
    for (int i = 1; i < count; ++i)
        body += QStringLiteral("# H%1\ntext\n").arg(i);
    return body;
}

} // namespace

TEST(WhiteboardOutlinePopover, TheListGrowsWithItsRowsAndScrollsFromEighteen)
{
    // The heights follow 24 a row plus 10: 3 rows give 82 and 17 give 418. Eighteen would need
    // 442, which is over the limit of 440, so the list stops there and scrolls. The popover adds
    // 40 for its header, so 3 rows make it 122 high.
    const struct {
        int rows;
        int list;
        bool scrolls;
    } cases[] = { { 3, 82, false }, { 17, 418, false }, { 18, 440, true }, { 30, 440, true } };
    for (const auto &c : cases) {
        Outline outline(headings(c.rows));
        ASSERT_EQ(outline.view->rows().size(), c.rows);
        EXPECT_EQ(outline.view->listHeight(), c.list) << c.rows;
        EXPECT_EQ(outline.view->scrollArea()->height(), c.list) << c.rows;
        EXPECT_EQ(outline.view->size(), QSize(300, c.list + 40)) << c.rows;
        EXPECT_EQ(outline.view->sizeHint(), QSize(300, c.list + 40)) << c.rows;
        // Pending layout work runs first, so that the scroll bar's range matches the final sizes.
        QApplication::processEvents();
        EXPECT_EQ(outline.view->scrollArea()->verticalScrollBar()->maximum() > 0, c.scrolls) << c.rows;
    }
    // A card that is no note card lists nothing: the header over an empty list 10 high.
    Outline none(headings(3), QStringLiteral("missing"));
    EXPECT_TRUE(none.view->rows().isEmpty());
    EXPECT_EQ(none.view->size(), QSize(300, 50));
}

TEST(WhiteboardOutlinePopover, RowsShowTheirChevronLookAndTaskCount)
{
    // Unfolded, this body gives five rows; folding A hides A1 and leaves four. Three of A's seven
    // tasks are ticked (2, 3 and 5), hence 3/7, which shows although A is folded. B3 skips a level
    // but still counts as a subsection of B, so B gets a chevron.
    Outline outline("# A\n- [ ] 1\n- [x] 2\n- [x] 3\n- [ ] 4\n- [x] 5\n- [ ] 6\n- [ ] 7\n## A1\nx\n# B\n### B3\n");
    // The fold is made on the controller and not through the view, so the rows are reloaded by
    // hand before they are read.
    outline.controller.toggleFold(card, QStringLiteral("A"), false);
    outline.view->reloadRows();
    const QList<QHWhiteboardOutlineRowView *> rows = outline.view->rowViews();
    ASSERT_EQ(rows.size(), 4); // Plan, A (folded), B, B3
    QHWhiteboardOutlineRowView *title = rows[0];
    // isVisibleTo asks whether the button would show if its row did, so the answer doesn't depend
    // on the window being on screen.
    EXPECT_FALSE(title->foldButton()->isVisibleTo(title)) << "the title row has no chevron";
    EXPECT_EQ(title->taskText(), QString());
    EXPECT_EQ(title->titleFont().pointSizeF(), 13);
    EXPECT_EQ(title->titleFont().weight(), QFont::DemiBold);
    EXPECT_TRUE(title->row().isCurrent);

    QHWhiteboardOutlineRowView *a = rows[1];
    EXPECT_TRUE(a->foldButton()->isVisibleTo(a));
    EXPECT_EQ(a->foldButton()->accessibleName(), QStringLiteral("Expand"));
    EXPECT_EQ(a->foldButton()->arrowType(), Qt::RightArrow);
    EXPECT_EQ(a->taskText(), QStringLiteral("3/7"));
    EXPECT_EQ(rows[2]->foldButton()->accessibleName(), QStringLiteral("Collapse"));
    EXPECT_EQ(rows[2]->foldButton()->arrowType(), Qt::DownArrow);
    EXPECT_EQ(rows[2]->taskText(), QString()) << "a section without tasks shows no count";
    EXPECT_FALSE(rows[3]->foldButton()->isVisibleTo(rows[3])) << "a heading without subsections has no chevron";
    EXPECT_EQ(rows[3]->titleFont().pointSizeF(), 12);
    EXPECT_EQ(rows[3]->titleFont().weight(), QFont::Normal);
    EXPECT_GT(rows[3]->titleRect().left(), rows[2]->titleRect().left()) << "deeper headings are indented";
    EXPECT_LE(a->titleRect().right() + 4, a->taskRect().left());

    // The chevron opens the fold; the row view is replaced, so the list is read again.
    QTest::mouseClick(a->foldButton(), Qt::LeftButton);
    EXPECT_TRUE(outline.controller.document().node(card)->qhFolded.isEmpty());
    EXPECT_EQ(outline.view->rows().size(), 5);
}

TEST(WhiteboardOutlinePopover, HoverPreviewsAfterHalfASecondAndEndsAQuarterAfterLeaving)
{
    Outline outline("# A\na\n## A1\nb\n# B\nc\n");
    outline.overTitle(1);
    outline.clock.advance(499);
    EXPECT_EQ(outline.previewed(), std::nullopt) << "a short hover previews nothing";
    // Moving again over the same title must not restart the delay: 499 + 1 reaches 500, while a
    // restart would leave 499 still to wait.
    outline.overTitle(1);
    outline.clock.advance(1);
    EXPECT_EQ(outline.previewed(), QStringLiteral("A"));
    EXPECT_EQ(outline.controller.bandHeading(card), QStringLiteral("A"));

    // Straight to another title: the preview follows at once; to the title row: the top.
    outline.overTitle(3);
    EXPECT_EQ(outline.previewed(), QStringLiteral("B"));
    outline.overTitle(0);
    EXPECT_EQ(outline.previewed(), QStringLiteral("(top)"));

    // Over the chevron's place the pointer has left the title.
    outline.move(0, QPointF(8, 12));
    // One millisecond short of the 250 allowed after leaving, the preview has to be there still.
    outline.clock.advance(249);
    EXPECT_TRUE(outline.previewed());
    // Coming back in time keeps it.
    outline.overTitle(2);
    // Far more than 250 passes, so a leave timer that was still running would have ended the
    // preview by now.
    outline.clock.advance(1000);
    EXPECT_EQ(outline.previewed(), QStringLiteral("A1"));
    // This point lies past the title's right end, so leaving is tried on that side as well, this
    // time for the full 250.
    outline.move(2, QPointF(outline.row(2)->width() - 12, 12));
    outline.clock.advance(250);
    EXPECT_EQ(outline.previewed(), std::nullopt);
    EXPECT_FALSE(outline.view->isPreviewing());

    // Leaving the row altogether counts as leaving its title.
    outline.overTitle(1);
    // The last preview has ended, so this hover waits the full 500 again instead of following at
    // once.
    outline.clock.advance(500);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(outline.row(1), &leave);
    outline.clock.advance(250);
    EXPECT_EQ(outline.previewed(), std::nullopt);
}

TEST(WhiteboardOutlinePopover, ClicksStickFoldingEndsThePreviewAndClosingPutsTheCardBack)
{
    Outline outline("# A\na\n## A1\nb\n# B\nc\n");
    outline.overTitle(3);
    outline.clock.advance(500);
    ASSERT_EQ(outline.previewed(), QStringLiteral("B"));
    // The click turns the preview into a stored choice: the section goes into the card's subpath
    // as an undoable step, and the preview ends without waiting for the leave delay.
    QTest::mouseClick(outline.row(3), Qt::LeftButton, {}, outline.row(3)->titleRect().center().toPoint());
    EXPECT_EQ(outline.controller.document().node(card)->subpath, QStringLiteral("#B"));
    EXPECT_EQ(outline.undo.undoActionName(), QStringLiteral("Go to Section"));
    EXPECT_FALSE(outline.view->isPreviewing());
    EXPECT_EQ(outline.previewed(), std::nullopt);
    EXPECT_TRUE(outline.view->rows().at(3).isCurrent);
    EXPECT_FALSE(outline.view->rows().at(0).isCurrent);
    outline.clock.advance(1000);
    EXPECT_EQ(outline.previewed(), std::nullopt) << "no leave timer is left behind";

    // Folding during a preview ends it first, then folds.
    outline.overTitle(2);
    outline.clock.advance(500);
    ASSERT_TRUE(outline.view->isPreviewing());
    outline.view->foldAllButton()->click();
    EXPECT_FALSE(outline.view->isPreviewing());
    EXPECT_EQ(outline.previewed(), std::nullopt);
    // Fold All also records A1 and B, which have no subsections. Only A1 disappears from the list,
    // leaving Plan, A and B.
    EXPECT_EQ(outline.controller.document().node(card)->qhFolded, QStringList({ "A", "A1", "B" }));
    EXPECT_EQ(outline.view->rows().size(), 3);
    outline.view->openAllButton()->click();
    EXPECT_EQ(outline.undo.undoActionName(), QStringLiteral("Open All"));
    EXPECT_EQ(outline.view->rows().size(), 4);

    // Closing during a preview puts the card back as stored.
    outline.overTitle(1);
    outline.clock.advance(500);
    ASSERT_EQ(outline.previewed(), QStringLiteral("A"));
    outline.view->popoverWillClose();
    EXPECT_EQ(outline.previewed(), std::nullopt);
    // The subpath is still the one stored by the earlier click, so previewing A never wrote to the
    // card.
    EXPECT_EQ(outline.controller.document().node(card)->subpath, QStringLiteral("#B"));
    // With nothing pending, no timer can fire into the view after it has closed.
    EXPECT_EQ(outline.clock.pendingCount(), 0);

    outline.view->openNoteButton()->click();
    EXPECT_EQ(outline.openedNotes, 1);
}
