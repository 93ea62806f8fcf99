/*
 * Checks the popover that edits a list of options and ticks which of them are defaults. Ticks are
 * derived from a default text when the popover is made, follow their options through renaming and
 * removal, and are turned back into text when Done is pressed. The result leaves only through the
 * onSave callback, which the Shown helper records. Tests that need clicks, focus or cell editors
 * use Shown; the others call the popover's methods directly without showing it.
 */
#include "Quillhive/Templates/QHTemplateOptionsPopover.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct Result {
    QStringList options;
    QString defaultValue;
    // Tells a Done that handed back empty values apart from no Done at all.
    int calls = 0;
};

// A shown popover whose Done is recorded.
struct Shown {
    QWidget window;
    // Owned by the window through Qt's parent relation, so it is not deleted here.
    QHTemplateOptionsPopover *popover;
    Result result;

    Shown(const QStringList &options, const QString &defaultValue, bool multiple)
        : popover(new QHTemplateOptionsPopover(options, defaultValue, multiple, &window))
    {
        window.resize(400, 400);
        window.show();
        popover->onSave = [this](const QStringList &options, const QString &defaultValue) {
            // The old count is read before the new Result replaces it, so repeated calls add up.
            result = { options, defaultValue, result.calls + 1 };
        };
        popover->showRelativeTo(QRect(0, 0, 10, 10), &window, Qt::BottomEdge);
    }

    // The check box sits inside a container widget in column 0. Null means the row has no such
    // cell.
    QCheckBox *box(int row) const
    {
        QWidget *cell = popover->tableView()->cellWidget(row, 0);
        return cell ? cell->findChild<QCheckBox *>() : nullptr;
    }
};

} // namespace

TEST(QHTemplateOptionsPopover, TicksComeFromTheDefaultText)
{
    // Single choice compares the whole text: "A" and " a " do not match "a", and of two equal
    // options only the first is ticked. Multiple choice splits at commas, trims the parts and
    // skips empty ones, so " a ,, \tb " ticks rows 0 and 1. "x, y" becomes "x" and "y", which
    // ticks the option "x" in row 1 but not "x, y" in row 0. In the last case a composed and a
    // decomposed é count as equal.
    const struct {
        QStringList options;
        QString defaultValue;
        bool multiple;
        QList<int> ticks;
    } cases[] = {
        { { "a", "b" }, "", false, {} },
        { { "a", "b" }, "", true, {} },
        { { "same", "same" }, "same", false, { 0 } },
        { { "a", "b" }, "c", false, {} },
        { { "a", "b" }, "A", false, {} },
        { { "a", "b" }, " a ", false, {} },
        { { "a", "b" }, " a ,, \tb ", true, { 0, 1 } },
        { { "x, y", "x" }, "x, y", true, { 1 } },
        { { "caf\u00e9" }, "cafe\u0301", false, { 0 } },
    };
    for (const auto &c : cases) {
        QHTemplateOptionsPopover popover(c.options, c.defaultValue, c.multiple);
        EXPECT_EQ(popover.defaultRows(), c.ticks) << c.defaultValue.toStdString();
    }
}

TEST(QHTemplateOptionsPopover, DoneHandsBackOptionsAndTicksInRowOrder)
{
    Shown multiple({ "x", "y", "z", "p, q" }, "", true);
    EXPECT_EQ(multiple.popover->helpLabel()->text(), "Check one or more to set as defaults.");
    // Ticked in the order 2, 0, 3, while the text handed back follows the rows: "x, z, p, q".
    multiple.box(2)->click();
    multiple.box(0)->click();
    multiple.box(3)->click();
    multiple.popover->doneButton()->click();
    EXPECT_EQ(multiple.result.calls, 1);
    EXPECT_EQ(multiple.result.options, QStringList({ "x", "y", "z", "p, q" }));
    EXPECT_EQ(multiple.result.defaultValue, "x, z, p, q");
    EXPECT_FALSE(multiple.popover->isVisible());

    // Single choice: a second tick replaces the first, and clicking the tick again clears it.
    Shown single({ "a", "b" }, "a", false);
    single.box(1)->click();
    EXPECT_FALSE(single.box(0)->isChecked());
    EXPECT_EQ(single.popover->defaultRows(), QList<int>({ 1 }));
    // Unlike radio buttons, single choice may end with nothing ticked.
    single.box(1)->click();
    EXPECT_TRUE(single.popover->defaultRows().isEmpty());
    single.popover->doneClicked();
    EXPECT_EQ(single.result.defaultValue, "");

    // A default matching no option is not handed back; untouched names come back untrimmed.
    Shown stale({ " a " }, "gone", false);
    stale.popover->doneClicked();
    EXPECT_EQ(stale.result.options, QStringList({ " a " }));
    EXPECT_EQ(stale.result.defaultValue, "");
}

TEST(QHTemplateOptionsPopover, ReturnCommitsTheTrimmedNameAndAppendsARow)
{
    Shown shown({ "a" }, "a", false);
    QTableWidget *table = shown.popover->tableView();
    // Column 1 holds the name. Opening its editor creates the line edit that is looked up next.
    table->edit(table->model()->index(0, 1));
    auto *field = table->findChild<QLineEdit *>();
    ASSERT_TRUE(field);
    field->setText("  renamed  ");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(shown.popover->options(), QStringList({ "renamed", "" }));
    EXPECT_EQ(table->selectionModel()->selectedRows().value(0).row(), 1);
    // A blank option cannot be a default, so its box stays disabled.
    EXPECT_FALSE(shown.box(1)->isEnabled());
    EXPECT_TRUE(shown.popover->removeButton()->isEnabled());
    // Lets pending events run, so that the editor of the new row is open before it is searched
    // for.
    QCoreApplication::processEvents();
    // The new row is being edited; Return there appends another.
    QLineEdit *next = nullptr;
    // The editor of the first row may still exist as a hidden child of the table, so only a
    // visible one counts.
    for (QLineEdit *candidate : table->findChildren<QLineEdit *>()) {
        if (candidate->isVisible())
            next = candidate;
    }
    ASSERT_TRUE(next);
    QTest::keyClick(next, Qt::Key_Return);
    EXPECT_EQ(shown.popover->options(), QStringList({ "renamed", "", "" }));

    shown.popover->doneClicked();
    // Blank rows are handed back too, and the tick followed "a" to its new name.
    EXPECT_EQ(shown.result.options, QStringList({ "renamed", "", "" }));
    EXPECT_EQ(shown.result.defaultValue, "renamed");
}

TEST(QHTemplateOptionsPopover, RenamingToBlanksDropsTheTick)
{
    QHTemplateOptionsPopover popover({ "a", "b" }, "a, b", true);
    // The name is trimmed to nothing, and a blank option loses its tick. "b" keeps its own in row
    // 1.
    popover.commitOption(0, "   ");
    EXPECT_EQ(popover.options(), QStringList({ "", "b" }));
    EXPECT_EQ(popover.defaultRows(), QList<int>({ 1 }));
    // The rows run from 0 to 1, so both of these calls are out of range and must change nothing.
    popover.commitOption(5, "ignored");
    popover.defaultToggled(7, true);
    EXPECT_EQ(popover.defaultRows(), QList<int>({ 1 }));
}

TEST(QHTemplateOptionsPopover, RemovingKeepsTicksOnTheirOptions)
{
    Shown shown({ "a", "b", "c", "d" }, "c, d", true);
    QTableWidget *table = shown.popover->tableView();
    EXPECT_FALSE(shown.popover->removeButton()->isEnabled());
    // Without a selected row this does nothing, even when called past the disabled button.
    shown.popover->removeOption();
    EXPECT_EQ(shown.popover->options().size(), 4);

    table->selectRow(0);
    shown.popover->removeButton()->click();
    EXPECT_EQ(shown.popover->options(), QStringList({ "b", "c", "d" }));
    // "c" and "d" were ticked in rows 2 and 3, and both move up by one when "a" goes.
    EXPECT_EQ(shown.popover->defaultRows(), QList<int>({ 1, 2 }));
    EXPECT_EQ(table->selectionModel()->selectedRows().value(0).row(), 0);

    table->selectRow(1);
    shown.popover->removeOption();
    EXPECT_EQ(shown.popover->options(), QStringList({ "b", "d" }));
    // Row 1 was "c", whose tick disappears with it. "d" moves from row 2 to row 1 and stays
    // ticked.
    EXPECT_EQ(shown.popover->defaultRows(), QList<int>({ 1 }));

    // Removing the last row selects the new last row; removing the only one leaves none.
    table->selectRow(1);
    shown.popover->removeOption();
    EXPECT_EQ(table->selectionModel()->selectedRows().value(0).row(), 0);
    shown.popover->removeOption();
    EXPECT_TRUE(shown.popover->options().isEmpty());
    EXPECT_FALSE(table->selectionModel()->hasSelection());
    EXPECT_FALSE(shown.popover->removeButton()->isEnabled());
}

TEST(QHTemplateOptionsPopover, ClosingWithoutDoneHandsNothingBack)
{
    Shown shown({ "a" }, "", false);
    shown.box(0)->click();
    shown.popover->close();
    // The tick made before closing is discarded, because only Done calls onSave.
    EXPECT_EQ(shown.result.calls, 0);
}
