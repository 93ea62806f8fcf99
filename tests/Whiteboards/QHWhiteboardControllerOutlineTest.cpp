// A note card's folds, outline rows, section previews and jumps through the board's controller,
// and the chevrons and control button of a laid-out card reaching them.

#include "QHCore/CanvasCards/QHCanvasCardRendering.h"
#include "QHCore/Whiteboards/QHWhiteboardController.h"
#include "QHPlatform/QHUndoManager.h"
#include "tests/support/QHFakeScheduler.h"

#include <gtest/gtest.h>

namespace {

// Drives a controller that holds one note card and checks what comes out: the folds and start
// stored on the card, the undo step's name, the number of saves and the outline rows. Board wires
// the controller to an undo manager, a recording delegate and a hand-moved clock, so a test calls
// the controller and reads the results straight away. Tests that click or scroll must call
// layOut() first, because chevrons and scroll ranges come from the layouts given to the
// controller, and again after a fold if they need the new geometry. Headings are identified by
// their text, which is why the sample note has "B" twice.
const QString card = QStringLiteral("n");

// Intro, then A (A1 with two tasks, one done; A2 with A2x holding one done task), B twice.
const char *const body = "Intro\n"
                         "# A\na\n"
                         "## A1\n- [ ] one\n- [x] two\n"
                         "## A2\n"
                         "### A2x\n- [x] three\n"
                         "# B\nb\n"
                         "# B\nagain\n";

// Records what the controller reports: a count of document changes, and the node of each outline
// request in the order they came.
struct Delegate : QHWhiteboardControllerDelegate {
    int saves = 0;
    QStringList outlines;
    void whiteboardDocumentDidChange(QHWhiteboardController &) override { ++saves; }
    void whiteboardShowOutline(QHWhiteboardController &, const QString &node, const QRectF &) override
    {
        outlines.append(node);
    }
};

// A board holding one note card whose note the controller knows.
struct Board {
    // The controller keeps plain pointers to undo and delegate. Members are destroyed in reverse
    // order, so declaring these before the controller keeps them alive for as long as it is.
    QHUndoManager undo;
    Delegate delegate;
    QHTest::FakeScheduler clock;
    QHWhiteboardController controller;

    // The subpath is the heading the card starts at, written with a leading "#"; without one the
    // card starts at the note's top. Passing known as false leaves out the note info, so the
    // controller has the card but not its headings.
    explicit Board(
        const QStringList &folded = {}, const std::optional<QString> &subpath = std::nullopt, bool known = true)
    {
        // Steps are read and undone right after a call, with no event loop turning in between, so
        // grouping by event is switched off.
        undo.setGroupsByEvent(false);
        controller.undoManager = &undo;
        controller.delegate = &delegate;
        controller.scheduler = clock.scheduler();
        QHCanvasNode node;
        node.id = card;
        node.type = QStringLiteral("file");
        node.file = QStringLiteral("Plan.md");
        node.width = 300;
        node.height = 600;
        node.qhFolded = folded;
        node.subpath = subpath;
        QHCanvasDocument document;
        document.nodes.append(node);
        controller.replaceDocument(document, false);
        controller.setView(1, QPointF(0, 0), true);
        controller.setViewSize(QSizeF(1000, 800));
        // The info is keyed by the card's node id, not by the note's file, and goes in once the
        // document holds that node.
        if (known)
            controller.setNoteInfo({ { card,
                { QHCanvasNoteContent::parse(
                      QUuid::createUuid(), QStringLiteral("Plan"), QString::fromUtf8(body), {}, std::nullopt, 0, 0, 0),
                    QStringLiteral("Plan.md") } } });
        // Whatever the setup reported is dropped, so a test counts from zero.
        delegate.saves = 0;
    }
    // Looks the card up afresh at each call, so it shows the state after the latest toggle or
    // undo. The card must be in the document, as the pointer is dereferenced unchecked.
    const QHCanvasNode &node() const { return *controller.document().node(card); }
    // The card laid out as the board view lays it out, with the controller's preview and band.
    void layOut()
    {
        // laidOutNode() is used instead of the stored node so that a running section preview
        // reaches the layout. The result is a snapshot: a later fold does not move its targets
        // until this runs again.
        QHCanvasCardInputs inputs;
        inputs.note = controller.noteInfo().value(card).content;
        inputs.band = controller.bandHeading(card);
        controller.setLayouts({ { card, QHCanvasCardRenderer::layout(controller.laidOutNode(node()), inputs) } });
    }
    // The chevron of a heading in view points.
    QPointF chevron(const QString &heading) const
    {
        // Fold targets are in the card's own coordinates. Adding the card's position and taking
        // off the scroll offset gives board points, so a body scrolled by 40 puts its chevrons 40
        // higher, and toView() does the rest. For a repeated heading such as "B" the first target
        // wins.
        const QHCanvasCardLayout layout = controller.layouts().value(card);
        for (const QHCanvasCardLayout::FoldTarget &target : layout.foldTargets)
            if (target.heading == heading)
                return controller.toView(
                    target.rect.center() + QPointF(node().x, node().y) - QPointF(0, layout.scrollOffset));
        // The failure is recorded but does not stop the test, which goes on with the point (0, 0).
        ADD_FAILURE() << "no chevron for " << heading.toStdString();
        return {};
    }
};

// Turns a row into one comparable string with its marks in a fixed order: ">" for children, "+"
// for folded, "*" for current, then done/total tasks. A folded level 2 heading with one finished
// task reads "## A2 > + 1/1".
QString rowText(const QHWhiteboardOutlineRow &row)
{
    QString text = QString(row.level, QLatin1Char('#')) + QLatin1Char(' ') + row.text;
    if (row.hasChildren)
        text += QStringLiteral(" >");
    if (row.isFolded)
        text += QStringLiteral(" +");
    if (row.isCurrent)
        text += QStringLiteral(" *");
    // Rows without tasks get no count at all, so "B" never shows "0/0".
    if (row.taskCount > 0)
        text += QStringLiteral(" %1/%2").arg(row.doneTaskCount).arg(row.taskCount);
    return text;
}

QStringList outline(const QHWhiteboardController &controller)
{
    QStringList rows;
    for (const QHWhiteboardOutlineRow &row : controller.outlineRows(card))
        rows.append(rowText(row));
    return rows;
}

} // namespace

TEST(QHWhiteboardControllerOutline, FoldsFollowTheNotesOrderAndAWholeBranchFoldsAndOpensAtOnce)
{
    // "before" and "after" are the card's stored folds, and an empty "step" means that no undo
    // step is expected. In the third case A is folded after A2 and still comes first, because the
    // list follows the note and not the order of the clicks. In the second, opening A completely
    // takes A1, A2 and A2x with it and leaves B.
    const struct {
        QStringList before;
        QString heading;
        bool completely;
        QStringList after;
        QString step;
    } cases[] = {
        { {}, "A", true, { "A", "A1", "A2", "A2x" }, "Fold" },
        { { "A", "A1", "A2", "A2x", "B" }, "A", true, { "B" }, "Unfold" },
        { { "A2" }, "A", false, { "A", "A2" }, "Fold" },
        { { "B" }, "A1", false, { "A1", "B" }, "Fold" },
        // A heading the note no longer has drops out at the next toggle.
        { { "Gone", "B" }, "A", false, { "A", "B" }, "Fold" },
        // Unknown headings fold alone, even completely.
        { {}, "Nowhere", true, {}, "" },
        { { "A2" }, "A2", true, {}, "Unfold" },
    };
    for (const auto &c : cases) {
        Board board(c.before);
        board.controller.toggleFold(card, c.heading, c.completely);
        EXPECT_EQ(board.node().qhFolded, c.after) << c.heading.toStdString();
        // With "Nowhere" the stored list stays empty, so there is nothing to undo and the checks
        // below are skipped.
        EXPECT_EQ(board.undo.canUndo(), !c.step.isEmpty()) << c.heading.toStdString();
        if (!c.step.isEmpty()) {
            EXPECT_EQ(board.undo.undoActionName(), c.step);
            EXPECT_EQ(board.delegate.saves, 1);
            board.undo.undo();
            // Undo restores the exact earlier list, including "Gone", which the toggle had
            // dropped.
            EXPECT_EQ(board.node().qhFolded, c.before);
        }
    }

    // Without the note's contents the folds keep the order they were made in.
    Board unknown({ "B" }, std::nullopt, false);
    // Without headings the controller cannot tell what lies under A, so a complete fold adds just
    // A, after B.
    unknown.controller.toggleFold(card, "A", true);
    EXPECT_EQ(unknown.node().qhFolded, QStringList({ "B", "A" }));
    unknown.controller.toggleFold(card, "B", false);
    EXPECT_EQ(unknown.node().qhFolded, QStringList({ "A" }));
    // A card that is not on the board changes nothing: the latest step is still the "Unfold" from
    // opening B.
    unknown.controller.toggleFold(QStringLiteral("missing"), "A", false);
    EXPECT_EQ(unknown.undo.undoActionName(), QStringLiteral("Unfold"));
}

TEST(QHWhiteboardControllerOutline, AStartHiddenByAFoldMovesToTheNearestVisibleHeadingBeforeIt)
{
    // Folding A2 hides A2x, and the start moves to A2. Folding A hides A2 as well, so the same
    // start has to go up to A.
    const struct {
        std::optional<QString> start;
        QString fold;
        std::optional<QString> after;
    } cases[] = {
        { "#A2x", "A2", "#A2" },
        { "#A2x", "A", "#A" },
        { "#A1", "A", "#A" },
        // A start outside the fold, or the folded heading itself, stays.
        { "#B", "A", "#B" },
        { "#A", "A", "#A" },
        { std::nullopt, "A", std::nullopt },
    };
    for (const auto &c : cases) {
        Board board({}, c.start);
        board.controller.toggleFold(card, c.fold, false);
        EXPECT_EQ(board.node().subpath, c.after) << c.start.value_or("none").toStdString();
    }
    Board all({}, QStringLiteral("#A2x"));
    // With everything folded A1 and A2 are hidden too, which leaves A as the nearest visible
    // heading before A2x.
    all.controller.setAllFolded(true, card);
    EXPECT_EQ(all.node().subpath, QStringLiteral("#A"));
    // Folds are stored by text, so the two "B" sections share a single entry.
    EXPECT_EQ(all.node().qhFolded, QStringList({ "A", "A1", "A2", "A2x", "B" }));
    all.undo.undo();
    EXPECT_EQ(all.node().subpath, QStringLiteral("#A2x")) << "the start comes back with the folds in one step";
}

TEST(QHWhiteboardControllerOutline, FoldAllAndOpenAllAreStepsButOpeningAnOpenCardAddsNone)
{
    Board board;
    board.controller.setAllFolded(false, card);
    EXPECT_FALSE(board.undo.canUndo());
    EXPECT_EQ(board.delegate.saves, 0);
    board.controller.setAllFolded(true, card);
    EXPECT_EQ(board.undo.undoActionName(), QStringLiteral("Fold All"));
    // Folding an already folded card must not save again: the three calls from the first fold on
    // give two saves, one for "Fold All" and one for "Open All".
    board.controller.setAllFolded(true, card);
    board.controller.setAllFolded(false, card);
    EXPECT_EQ(board.undo.undoActionName(), QStringLiteral("Open All"));
    EXPECT_TRUE(board.node().qhFolded.isEmpty());
    EXPECT_EQ(board.delegate.saves, 2);

    Board unknown({}, std::nullopt, false);
    unknown.controller.setAllFolded(true, card);
    EXPECT_FALSE(unknown.undo.canUndo()) << "without contents there is nothing to fold";
}

TEST(QHWhiteboardControllerOutline, AReadOnlyBoardFoldsAndGoesToSectionsOnScreenOnly)
{
    Board board;
    board.controller.isReadOnly = true;
    board.controller.toggleFold(card, "A", false);
    board.controller.goToSection(card, QStringLiteral("B"));
    EXPECT_EQ(board.node().qhFolded, QStringList({ "A" }));
    EXPECT_EQ(board.node().subpath, QStringLiteral("#B"));
    EXPECT_FALSE(board.undo.canUndo());
    EXPECT_EQ(board.delegate.saves, 0);
    // The committed state has to follow the on-screen change. Otherwise the fold and the new start
    // would look like an edit still waiting to be saved.
    EXPECT_EQ(board.controller.committed(), board.controller.document()) << "nothing is left to save";
}

TEST(QHWhiteboardControllerOutline, RowsListTheVisibleHeadingsWithTheCurrentOneMarkedOnce)
{
    Board top;
    // With no start the title row is the current one. Counts include subsections: A's 2/3 is A1's
    // 1/2 plus A2x's 1/1. The ">" does not need a subheading, since "B" has one with just a line
    // of text below it.
    EXPECT_EQ(outline(top.controller),
        QStringList({ "# Plan *", "# A > 2/3", "## A1 > 1/2", "## A2 > 1/1", "### A2x > 1/1", "# B >", "# B >" }));

    // "Gone" is not in the note and adds no row. A2 stays listed with its count while A2x, inside
    // the fold, is left out.
    Board folded({ "A2", "Gone" }, QStringLiteral("#A1"));
    EXPECT_EQ(outline(folded.controller),
        QStringList({ "# Plan", "# A > 2/3", "## A1 > * 1/2", "## A2 > + 1/1", "# B >", "# B >" }));

    // Two sections share "B": only the first of their rows is current.
    Board twins({ "A" }, QStringLiteral("#B"));
    EXPECT_EQ(outline(twins.controller), QStringList({ "# Plan", "# A > + 2/3", "# B > *", "# B >" }));

    // A start hidden under a fold marks no row.
    Board hidden({ "A" }, QStringLiteral("#A1"));
    EXPECT_EQ(outline(hidden.controller), QStringList({ "# Plan", "# A > + 2/3", "# B >", "# B >" }));

    Board unknown({}, std::nullopt, false);
    EXPECT_TRUE(unknown.controller.outlineRows(card).isEmpty());
    EXPECT_EQ(unknown.controller.noteTitle(card), std::nullopt);
    EXPECT_TRUE(top.controller.outlineRows(QStringLiteral("missing")).isEmpty());
    EXPECT_EQ(top.controller.noteTitle(card), QStringLiteral("Plan"));
}

TEST(QHWhiteboardControllerOutline, APreviewShowsTheSectionUntilItsOwnCardEndsIt)
{
    Board board({}, QStringLiteral("#A1"));
    board.controller.previewSection(card, QStringLiteral("B"));
    // The preview replaces the start in the node handed to the layout, while the document keeps
    // its own.
    EXPECT_EQ(board.controller.laidOutNode(board.node()).subpath, QStringLiteral("#B"));
    EXPECT_EQ(board.node().subpath, QStringLiteral("#A1")) << "a preview is not stored";
    EXPECT_EQ(board.controller.bandHeading(card), QStringLiteral("B"));
    board.clock.advance(5000);
    EXPECT_EQ(board.controller.bandHeading(card), QStringLiteral("B")) << "the band lasts as long as the preview";

    // Ending a preview names the card it belongs to, so a late call for another card cannot close
    // this one.
    board.controller.endPreview(QStringLiteral("other"));
    EXPECT_TRUE(board.controller.sectionPreview());
    // Previewing no section means showing the note from its top, which is different from having no
    // preview: the stored start "#A1" is still overridden and the band shows the title.
    board.controller.previewSection(card, std::nullopt);
    EXPECT_EQ(board.controller.laidOutNode(board.node()).subpath, std::nullopt);
    EXPECT_EQ(board.controller.bandHeading(card), QStringLiteral("Plan"));
    board.controller.endPreview(card);
    EXPECT_FALSE(board.controller.sectionPreview());
    EXPECT_EQ(board.controller.laidOutNode(board.node()).subpath, QStringLiteral("#A1"));
    EXPECT_EQ(board.controller.bandHeading(card), std::nullopt);

    // Folding the card ends its preview.
    board.controller.previewSection(card, QStringLiteral("A2x"));
    board.controller.toggleFold(card, QStringLiteral("B"), false);
    EXPECT_FALSE(board.controller.sectionPreview());
    EXPECT_EQ(board.undo.undoActionName(), QStringLiteral("Fold"));
    // The one save comes from the fold.
    EXPECT_EQ(board.delegate.saves, 1) << "previews themselves save nothing";
}

TEST(QHWhiteboardControllerOutline, GoingToASectionSticksScrollsToTheTopAndHighlightsItForASecond)
{
    Board board;
    // Short enough to scroll its body.
    board.controller.document().nodes[0].height = 140;
    board.layOut();
    board.controller.select({ card });
    // The point is half the card's 300 by 140 size.
    board.controller.scroll(QSizeF(0, -120), QPointF(150, 70), true);
    // If the card had not scrolled, the later check for offset 0 would prove nothing.
    ASSERT_GT(board.controller.scrollOffset(card), 0);
    board.controller.previewSection(card, QStringLiteral("B"));
    board.controller.goToSection(card, QStringLiteral("A2"));
    EXPECT_EQ(board.node().subpath, QStringLiteral("#A2"));
    EXPECT_EQ(board.undo.undoActionName(), QStringLiteral("Go to Section"));
    EXPECT_FALSE(board.controller.sectionPreview());
    EXPECT_EQ(board.controller.scrollOffset(card), 0);
    // The entry is removed, not kept with a value of 0.
    EXPECT_FALSE(board.controller.cardOffsets().contains(card));
    EXPECT_EQ(board.controller.bandHeading(card), QStringLiteral("A2"));
    // Stopping at 999 and then adding 1 pins the end of the highlight to exactly 1000.
    board.clock.advance(999);
    EXPECT_EQ(board.controller.bandHeading(card), QStringLiteral("A2"));
    board.clock.advance(1);
    EXPECT_EQ(board.controller.bandHeading(card), std::nullopt);

    // Back to the top: the title is highlighted; a new preview cancels the clearing.
    board.controller.goToSection(card, std::nullopt);
    EXPECT_EQ(board.node().subpath, std::nullopt);
    EXPECT_EQ(board.controller.bandHeading(card), QStringLiteral("Plan"));
    board.controller.previewSection(card, QStringLiteral("A"));
    // Runs well past the moment when the title's highlight would have been cleared. The band must
    // still show A, because a pending clearing would otherwise wipe the preview's band.
    board.clock.advance(2000);
    EXPECT_EQ(board.controller.bandHeading(card), QStringLiteral("A"));
}

TEST(QHWhiteboardControllerOutline, ChevronsOfALaidOutCardFoldAndTheControlAsksForTheOutline)
{
    Board board({ "A2" });
    board.layOut();
    // A folded heading's chevron always shows; Alt opens its whole branch.
    board.controller.pointerDown(board.chevron("A2"), {}, 1);
    board.controller.pointerUp(board.chevron("A2"));
    EXPECT_TRUE(board.node().qhFolded.isEmpty());
    EXPECT_EQ(board.undo.undoActionName(), QStringLiteral("Unfold"));

    // Open headings show theirs on the hovered or selected card.
    board.layOut();
    EXPECT_FALSE(board.controller.layouts().value(card).showsOpenArrows);
    board.controller.hover(board.controller.toView(QPointF(150, 500)));
    EXPECT_EQ(board.controller.openArrowCards(), QSet<QString>({ card }));
    // There is no layOut() since the hover: the controller updates the flag in the layouts it
    // already holds.
    EXPECT_TRUE(board.controller.layouts().value(card).showsOpenArrows);
    const QPointF a = board.chevron("A");
    // With the option modifier the click works on the whole branch, here folding A together with
    // A1, A2 and A2x.
    board.controller.pointerDown(a, QHWhiteboardModifier::option, 1);
    board.controller.pointerUp(a);
    EXPECT_EQ(board.node().qhFolded, QStringList({ "A", "A1", "A2", "A2x" }));
    board.controller.pointerExited();
    EXPECT_TRUE(board.controller.openArrowCards().isEmpty());

    const std::optional<QRectF> control = board.controller.cardControlRect(card);
    ASSERT_TRUE(control);
    // The control's rectangle is already in view points, so its centre is used without toView().
    board.controller.pointerDown(control->center(), {}, 1);
    board.controller.pointerUp(control->center());
    EXPECT_EQ(board.delegate.outlines, QStringList({ card }));
    // Asking for the outline also selects the card.
    EXPECT_EQ(board.controller.selectedNodes(), QSet<QString>({ card }));

    // A read-only board's tap folds too, without a step.
    Board readOnly({ "B" });
    readOnly.controller.isReadOnly = true;
    readOnly.layOut();
    readOnly.controller.pointerDown(readOnly.chevron("B"), {}, 1);
    readOnly.controller.pointerUp(readOnly.chevron("B"));
    EXPECT_TRUE(readOnly.node().qhFolded.isEmpty());
    EXPECT_FALSE(readOnly.undo.canUndo());
}
