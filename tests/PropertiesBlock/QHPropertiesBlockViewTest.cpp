// The block over models handed in directly: its height at a width, the name column, rows kept or
// replaced by signature, models held back while a row is typed in, the add list and Tab.

#include "Quillhive/PropertiesBlock/QHPropertiesBlockView.h"

#include "Quillhive/PropertiesBlock/QHPropertyPickerController.h"
#include "Quillhive/PropertiesBlock/QHPropertyRowView.h"
#include "Quillhive/PropertiesBlock/QHPropertyValueEditors.h"
#include "Quillhive/Widgets/QHPopover.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/PropertiesBlock/QHPropertiesBlockTestSupport.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Type = QHPropertyType;

// The delegate is declared before the view and therefore outlives it: members are destroyed in
// reverse order.
struct Block {
    Block()
    {
        view.setDelegate(&delegate);
        view.resize(600, 300);
        // A child's isVisible() is true only while its parents are shown, so the visibility checks
        // need the block on screen.
        view.show();
    }
    QHRecordingBlockDelegate delegate;
    QHPropertiesBlockView view;
};

// Shared by the tests and their successive updates, so a property keeps its id from one model to
// the next.
const QHPropertyDefinition status
    = blockDefinition(QStringLiteral("Status"), Type::singleSelect, { QStringLiteral("Todo"), QStringLiteral("Done") });
const QHPropertyDefinition summary = blockDefinition(QStringLiteral("Summary"), Type::text);
const QHPropertyDefinition score = blockDefinition(QStringLiteral("Score"), Type::number);
const QHPropertyDefinition done = blockDefinition(QStringLiteral("Done"), Type::checkbox);

} // namespace

TEST(BlockView, HeightsFollowRowsFoldAndLockAndTheHeaderCountsWhenFolded)
{
    Block b;
    const qreal row = QHPropertiesBlockStyle::current().rowHeight;
    struct Case {
        const char *name;
        QMap<QString, QString> values;
        bool locked;
        bool collapsed;
        qreal height;
        QString title;
    };
    const QMap<QString, QString> three { { QStringLiteral("Status"), QStringLiteral("Todo") },
        { QStringLiteral("Summary"), QStringLiteral("x") }, { QStringLiteral("Score"), QStringLiteral("3") } };
    // The header takes row + 2, each property row and the add row take one row here, and 10 comes
    // last. With a rowHeight of 24.5 the empty block is 24.5 + 2 + 24.5 + 10 = 61 high, and the
    // folded one 36.5, rounded up to 37. A locked block has no add row.
    const Case cases[] = {
        { "empty", {}, false, false, std::ceil(row + 2 + row + 10), QStringLiteral("Properties") },
        { "folded", three, false, true, std::ceil(row + 2 + 10), QStringLiteral("Properties · 3") },
        { "locked", {}, true, false, std::ceil(row + 2 + 10), QStringLiteral("Properties") },
        { "locked rows", { { QStringLiteral("Summary"), QStringLiteral("x") } }, true, false,
            std::ceil(row + 2 + row + 10), QStringLiteral("Properties") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // One view goes through all the cases, so each also checks that the fold or lock of the
        // case before is undone.
        b.view.update(blockModel({ status, summary, score }, c.values, c.locked), c.collapsed);
        EXPECT_EQ(b.view.heightForWidth(600), int(c.height));
        EXPECT_EQ(b.view.header()->title(), c.title);
        EXPECT_EQ(b.view.addRow()->isVisible(), !c.locked && !c.collapsed);
        // Folding hides the row views and does not remove them, so they can be checked in both
        // states.
        for (QHPropertyRowView *rowView : b.view.rowViews())
            EXPECT_EQ(rowView->isVisible(), !c.collapsed);
    }
}

TEST(BlockView, TheNameColumnIsAtLeast140AndAtMostWhatNamesNeedOrAThirdOfTheWidth)
{
    struct Case {
        qreal widest;
        qreal content;
        qreal column;
    };
    // A name 150 wide gets 44 more and makes 194. One of 300 is held to 204 in 600, which is 34%
    // of the content. In a content of 300 a third is only 100, so the minimum of 140 wins; in 1000
    // the column stops at 240 although a third would be more.
    const Case cases[] = { { 60, 600, 140 }, { 150, 600, 194 }, { 300, 600, 204 }, { 300, 300, 140 }, { 60, 300, 140 },
        { 300, 1000, 240 } };
    for (const Case &c : cases)
        EXPECT_EQ(QHPropertiesBlockView::nameColumnWidth(12, c.widest, c.content), c.column)
            << c.widest << " in " << c.content;
}

TEST(BlockView, ChipsWrapAtTheWidthAndTheRowGrowsToTheLastChip)
{
    QHPropertyChipsView chips;
    chips.values = { QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma") };
    const QFontMetricsF metrics(chips.style.font);
    const auto width = [&](const QString &text) { return std::ceil(metrics.horizontalAdvance(text)) + 14; };
    // Exactly alpha, a gap of 4 and beta. The first two chips fit with nothing to spare, so gamma
    // has to wrap.
    const qreal two = width(QStringLiteral("alpha")) + 4 + width(QStringLiteral("beta"));
    const QList<QRectF> rects = chips.chipRects(two);
    ASSERT_EQ(rects.size(), 3);
    EXPECT_EQ(rects[1].y(), 0);
    EXPECT_EQ(rects[2].x(), 0);
    // A chip is lineHeight + 4 high and 4 separates the lines, which puts the second line at
    // lineHeight + 8.
    EXPECT_EQ(rects[2].y(), chips.style.lineHeight + 8);
    EXPECT_EQ(chips.heightForWidthF(two), rects[2].bottom());
    // One chip wider than the view is cut to it and stands alone.
    chips.values = { QStringLiteral("a very long option name that cannot fit") };
    EXPECT_EQ(chips.chipRects(50), QList<QRectF> { QRectF(0, 0, 50, chips.style.lineHeight + 4) });

    // In the block, a row whose chips take two lines is as high as its last chip + 8.
    const QHPropertyDefinition tags = blockDefinition(QStringLiteral("Tags"), Type::multiSelect);
    Block b;
    b.view.resize(400, 300);
    QStringList many;
    for (int i = 0; i < 12; ++i)
        many << QStringLiteral("option%1").arg(i);
    // The value of a multi-select property is one string, its options joined by a comma and a
    // space; the row splits it into chips.
    b.view.update(blockModel({ tags }, { { QStringLiteral("Tags"), many.join(QStringLiteral(", ")) } }), false);
    QHPropertyRowView *row = b.view.rowView(QStringLiteral("Tags"));
    ASSERT_TRUE(row && row->chips);
    const qreal s = row->style.pointSize();
    const qreal c = 400 - 12;
    // The width the row leaves to its chips, worked out by hand. 400 − 12 is 388, of which the
    // name column takes at most 388 − 120 = 268; then pointSize + 6 and another 4 go. With a
    // column of 140 and a point size of 13, 225 remain.
    const qreal a = c - std::min(row->nameColumn, std::max(c - 120, 80.0)) - (s + 6) - 4;
    const QList<QRectF> lines = row->chips->chipRects(a);
    // Makes sure the chips did wrap; on a single line the heights below would say nothing about
    // growing.
    ASSERT_GT(lines.last().y(), 0);
    EXPECT_EQ(row->heightForRowWidth(400), lines.last().bottom() + 8);
    const qreal r = row->style.rowHeight;
    // The same sum as for plain rows, header, rows, add row and 10, with the taller row in the
    // middle.
    EXPECT_EQ(b.view.heightForWidthF(400), std::ceil(r + 2 + lines.last().bottom() + 8 + r + 10));
}

TEST(BlockView, AnEqualSignatureKeepsTheRowViewAndAChangedOneReplacesItInPlace)
{
    Block b;
    b.view.update(blockModel({ status, summary },
                      { { QStringLiteral("Status"), QStringLiteral("Todo") },
                          { QStringLiteral("Summary"), QStringLiteral("a") } }),
        false);
    QHPropertyRowView *statusRow = b.view.rowView(QStringLiteral("Status"));
    QHPropertyRowView *summaryRow = b.view.rowView(QStringLiteral("Summary"));
    // A running count of views made, so it also notices a view that was made and replaced at once.
    const int made = b.view.rowViewsMade();
    // Only values differ here. They are not part of the signature, so the rows stay and take the
    // new values.
    b.view.update(blockModel({ status, summary },
                      { { QStringLiteral("Status"), QStringLiteral("Done") },
                          { QStringLiteral("Summary"), QStringLiteral("b") } }),
        false);
    EXPECT_EQ(b.view.rowViewsMade(), made);
    EXPECT_EQ(b.view.rowView(QStringLiteral("Status")), statusRow);
    EXPECT_EQ(statusRow->chips->values, QStringList { QStringLiteral("Done") });

    // A copy with the same id, name and options: isRequired alone is enough to change the
    // signature.
    QHPropertyDefinition required = status;
    required.isRequired = true;
    b.view.update(blockModel({ required, summary },
                      { { QStringLiteral("Status"), QStringLiteral("Done") },
                          { QStringLiteral("Summary"), QStringLiteral("b") } }),
        false);
    EXPECT_EQ(b.view.rowViewsMade(), made + 1);
    ASSERT_EQ(b.view.rowViews().size(), 2);
    // From here on statusRow is only compared, not followed, as the block no longer lists that
    // view.
    EXPECT_NE(b.view.rowViews()[0], statusRow);
    EXPECT_EQ(b.view.rowViews()[0]->key, QStringLiteral("Status"));
    EXPECT_EQ(b.view.rowViews()[1], summaryRow);
}

TEST(BlockView, AModelArrivingWhileTypingIsParkedAndAppliedOnReturn)
{
    Block b;
    // Score is defined but has no value, so the block starts with one row.
    b.view.update(blockModel({ summary, score }, { { QStringLiteral("Summary"), QStringLiteral("a") } }), false);
    QHPropertyRowView *row = b.view.rowView(QStringLiteral("Summary"));
    row->activate();
    // Models are held back only during typing; without it the checks below would test the ordinary
    // path.
    ASSERT_TRUE(row->isTyping);
    const int heights = b.delegate.heightChanges;
    b.view.update(blockModel({ summary, score }, { { QStringLiteral("Summary"), QStringLiteral("b") } }), true);
    b.view.update(
        blockModel({ summary, score },
            { { QStringLiteral("Summary"), QStringLiteral("c") }, { QStringLiteral("Score"), QStringLiteral("1") } }),
        true);
    EXPECT_TRUE(b.view.pendingModel().has_value());
    // Applying the parked model would add the Score row, so a single row and an unchanged height
    // count show that nothing was laid out yet.
    EXPECT_EQ(b.view.rowViews().size(), 1);
    EXPECT_EQ(b.delegate.heightChanges, heights);
    // Return ends the typing, and the parked model is applied before the key press is done; no
    // wait is needed.
    QTest::keyClick(row->field, Qt::Key_Return);
    EXPECT_FALSE(b.view.pendingModel().has_value());
    // The second model replaced the first, and its collapsed flag was not kept.
    ASSERT_EQ(b.view.rowViews().size(), 2);
    EXPECT_EQ(b.view.rowView(QStringLiteral("Summary"))->value, QStringLiteral("c"));
    EXPECT_FALSE(b.view.isCollapsed());
    // The text was not changed, so leaving the field sends no commit, only the wish to return to
    // the text.
    EXPECT_EQ(b.delegate.log, QStringList { QStringLiteral("text focus") });
}

TEST(BlockView, AValueTypedForANoteThatIsNoLongerShownIsDropped)
{
    Block b;
    const QUuid a = QUuid::createUuid();
    const QUuid other = QUuid::createUuid();
    // The last argument says which note the model belongs to; a different id in a later update
    // means another note is shown.
    b.view.update(blockModel({ summary }, { { QStringLiteral("Summary"), QStringLiteral("from A") } }), false, a);
    QHPropertyRowView *row = b.view.rowView(QStringLiteral("Summary"));
    row->activate();
    QTest::keyClicks(row->field, QStringLiteral(" typed"));
    // The next note is attached while the field still has the text.
    b.view.update(blockModel({ summary }, { { QStringLiteral("Summary"), QStringLiteral("from B") } }), false, other);
    // The late end of typing: the moment when text meant for the first note could go out under the
    // second.
    row->resignField();
    QHEventWait::wait(10);
    // QStringList::contains matches whole entries, so the log is joined to find a commit with any
    // value.
    EXPECT_FALSE(b.delegate.log.join(u'|').contains(QStringLiteral("commit")));
    EXPECT_EQ(b.view.shownNoteID(), other);
    EXPECT_EQ(b.view.rowView(QStringLiteral("Summary"))->value, QStringLiteral("from B"));
    // Within one note a change goes out as usual.
    QHPropertyRowView *shown = b.view.rowView(QStringLiteral("Summary"));
    shown->activate();
    // End clears a selection and puts the cursor last, so "!" is added to the text and does not
    // replace it.
    QTest::keyClick(shown->field, Qt::Key_End);
    QTest::keyClicks(shown->field, QStringLiteral("!"));
    QTest::keyClick(shown->field, Qt::Key_Return);
    EXPECT_TRUE(b.delegate.log.contains(QStringLiteral("commit Summary=from B!")));
}

TEST(BlockView, TheAddListSaysWhyItIsEmptyAndAddingSendsTheStartingValue)
{
    Block b;
    // No definitions at all; further down every definition is already on the note. The list is
    // empty both times but gives different reasons.
    b.view.update(blockModel({}, {}), false);
    b.view.showAddList();
    auto *picker = dynamic_cast<QHPropertyPickerController *>(b.view.popover()->contentWidget());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->emptyLabel()->text(), QStringLiteral("No properties yet. Make them in the Property Manager."));
    // Until a property manager registers, no footer offers it.
    EXPECT_FALSE(picker->footer());
    b.view.popover()->close();
    QHEventWait::wait(10);
    // The 0 says that the list closed without a choice.
    EXPECT_EQ(b.delegate.log.last(), QStringLiteral("add list closed 0"));

    // "false" is a value like any other, so an unticked checkbox counts as present and is not
    // offered again.
    b.view.update(blockModel({ done }, { { QStringLiteral("Done"), QStringLiteral("false") } }), false);
    b.view.showAddList();
    // Looked up again after each showAddList, since the earlier popover has been closed.
    picker = dynamic_cast<QHPropertyPickerController *>(b.view.popover()->contentWidget());
    EXPECT_EQ(picker->emptyLabel()->text(), QStringLiteral("This note has every property."));
    b.view.popover()->close();

    // Cleared so that the last comparison covers the whole log of this one choice.
    b.delegate.log.clear();
    // Set before the list opens, because the footer depends on its answer.
    b.view.offersPropertyManager = [] { return true; };
    b.view.update(blockModel({ done, summary }, {}), false);
    b.view.showAddList();
    picker = dynamic_cast<QHPropertyPickerController *>(b.view.popover()->contentWidget());
    ASSERT_TRUE(picker->footer());
    EXPECT_EQ(picker->footer()->text(), QStringLiteral("New properties: Property Manager…"));
    EXPECT_EQ(picker->entryTitles(), (QStringList { QStringLiteral("Done"), QStringLiteral("Summary") }));
    picker->take(0);
    QHEventWait::wait(10);
    // The close is reported before the addition. A checkbox starts as "false", not as an empty
    // value.
    EXPECT_EQ(b.delegate.log, (QStringList { QStringLiteral("add list closed 1"), QStringLiteral("add Done=false") }));
}

TEST(BlockView, TabMovesAlongEditableRowsAndLeavesAtEitherEnd)
{
    Block b;
    // "zzz" has a value but no definition: it gets a row, but one that cannot be edited.
    QHPropertiesBlockModel model = blockModel({ summary, score },
        { { QStringLiteral("Summary"), QStringLiteral("a") }, { QStringLiteral("Score"), QStringLiteral("1") },
            { QStringLiteral("zzz"), QStringLiteral("not defined") } });
    b.view.update(model, false);
    QHPropertyRowView *first = b.view.rowView(QStringLiteral("Summary"));
    QHPropertyRowView *second = b.view.rowView(QStringLiteral("Score"));
    ASSERT_TRUE(b.view.rowView(QStringLiteral("zzz")));
    first->activate();
    QTest::keyClick(first->field, Qt::Key_Tab);
    EXPECT_FALSE(first->isTyping);
    EXPECT_TRUE(second->isTyping);
    // The undefined row after it takes no focus: Tab leaves the block.
    QTest::keyClick(second->field, Qt::Key_Tab);
    // The whole log is compared: moving from row to row reports nothing, and unchanged values send
    // no commit. Only leaving the block is told to the delegate.
    EXPECT_EQ(b.delegate.log, QStringList { QStringLiteral("text focus") });
    first->activate();
    // Qt delivers Shift+Tab as Key_Backtab. From the first row it leaves the block as well, adding
    // a second entry.
    QTest::keyClick(first->field, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(b.delegate.log.size(), 2);
}

TEST(BlockView, FoldingSwapsTheChevronKeepsRowsAndClosesARowsPicker)
{
    Block b;
    b.view.update(blockModel({ status }, { { QStringLiteral("Status"), QStringLiteral("Todo") } }), false);
    QHPropertyRowView *row = b.view.rowView(QStringLiteral("Status"));
    EXPECT_EQ(b.view.header()->chevron(), QStringLiteral("chevron.down"));
    // A single-select row opens its option picker here, where a text row would start typing.
    row->activate();
    ASSERT_TRUE(b.view.hasOpenPicker());
    b.view.toggleCollapsed();
    EXPECT_FALSE(b.view.hasOpenPicker());
    EXPECT_EQ(b.view.header()->chevron(), QStringLiteral("chevron.right"));
    // The same view as before folding, so unfolding needs no new one.
    EXPECT_EQ(b.view.rowView(QStringLiteral("Status")), row);
    EXPECT_TRUE(b.delegate.log.contains(QStringLiteral("collapsed 1")));
    // The picker closes at once, but the end of editing is reported only from the event loop. Code
    // that folds the block cannot count on that message having arrived when toggleCollapsed
    // returns.
    EXPECT_FALSE(b.delegate.log.contains(QStringLiteral("ended Status")));
    QHEventWait::wait(10);
    EXPECT_TRUE(b.delegate.log.contains(QStringLiteral("ended Status")));
}

TEST(BlockView, ScreenReadersHearTheHeaderAsAButtonAndTheStarsAsASlider)
{
    Block b;
    const QHPropertyDefinition stars = blockDefinition(QStringLiteral("Stars"), Type::rating);
    // Handed in folded, so that the header's spoken name includes the count and the state.
    b.view.update(
        blockModel({ stars, status },
            { { QStringLiteral("Stars"), QStringLiteral("3") }, { QStringLiteral("Status"), QStringLiteral("Todo") } }),
        true);
    // Qt keeps the interfaces it returns here, so the test does not delete them.
    QAccessibleInterface *header = QAccessible::queryAccessibleInterface(b.view.header());
    ASSERT_TRUE(header);
    EXPECT_EQ(header->role(), QAccessible::Button);
    EXPECT_EQ(header->text(QAccessible::Name), QStringLiteral("Properties, 2, folded"));
    // Presses the header through the accessibility interface, the way a screen reader does, and so
    // unfolds the block.
    header->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(b.view.isCollapsed());

    QAccessibleInterface *slider
        = QAccessible::queryAccessibleInterface(b.view.rowView(QStringLiteral("Stars"))->stars);
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->role(), QAccessible::Slider);
    EXPECT_EQ(slider->text(QAccessible::Name), QStringLiteral("Rating"));
    EXPECT_EQ(slider->text(QAccessible::Value), QStringLiteral("3 of 5"));
    // A single-select value is drawn by the chips view too; its spoken name is the chosen option.
    QAccessibleInterface *chips
        = QAccessible::queryAccessibleInterface(b.view.rowView(QStringLiteral("Status"))->chips);
    ASSERT_TRUE(chips);
    EXPECT_EQ(chips->role(), QAccessible::Button);
    EXPECT_EQ(chips->text(QAccessible::Name), QStringLiteral("Todo"));
}
