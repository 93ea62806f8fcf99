/*
 * Drives a button that offers a list of options as check boxes in a popover and shows the ticked
 * ones as its title. The tests reach the boxes through the popover's content widget and click
 * them, then compare the title, the ordered selection and the raw set of values. A tick takes
 * effect at once and calls onSelectionChanged, with no confirming step. The popover exists only
 * after toggleOptionsPopover(), so that call has to come before any search for a box.
 */
#include "Quillhive/Themes/QHEditorColors.h"
#include "Quillhive/Widgets/QHMultiSelectButton.h"
#include "Quillhive/Widgets/QHPopover.h"

#include <QCheckBox>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

// Gives an empty list when there is no popover or no content, so an empty result alone does not
// prove that a popover without rows is open.
QList<QCheckBox *> boxes(const QHMultiSelectButton &button)
{
    if (!button.popover() || !button.popover()->contentWidget())
        return {};
    return button.popover()->contentWidget()->findChildren<QCheckBox *>();
}

// Finds a box by its label and returns the first hit, or null. With equal options the second box
// cannot be reached this way, so that test uses boxes() and an index.
QCheckBox *box(const QHMultiSelectButton &button, const QString &value)
{
    for (QCheckBox *candidate : boxes(button)) {
        if (candidate->text() == value)
            return candidate;
    }
    return nullptr;
}

// The button is a child of the window, which deletes it. The window member must stay declared
// first, because the button's initialiser passes its address as parent.
struct Window {
    QWidget window;
    QHMultiSelectButton *button;

    Window(const QStringList &options, const QSet<QString> &selected, const QSet<QString> &offList = {})
        : button(new QHMultiSelectButton(options, selected, offList, &window))
    {
        button->setGeometry(20, 20, 160, 24);
        window.resize(300, 200);
        window.show();
    }
};

} // namespace

TEST(QHMultiSelectButton, TitleFollowsTheOptionOrderAndTicksApplyAtOnce)
{
    Window w({ "a", "b", "c" }, {});
    EXPECT_EQ(w.button->text(), QString::fromUtf8("Select\u2026"));
    EXPECT_EQ(w.button->palette().color(QPalette::ButtonText), QHEditorColors::secondaryLabel());

    QList<QStringList> told;
    w.button->onSelectionChanged = [&](const QStringList &values) { told.append(values); };
    w.button->toggleOptionsPopover();
    ASSERT_EQ(boxes(*w.button).size(), 3);
    // Ticked in the order c, a, so that the title "a, c" can only come from the order of the
    // options.
    box(*w.button, "c")->click();
    EXPECT_EQ(w.button->text(), "c");
    EXPECT_NE(w.button->palette().color(QPalette::ButtonText), QHEditorColors::secondaryLabel());
    box(*w.button, "a")->click();
    EXPECT_TRUE(w.button->popover()->isVisible());
    EXPECT_EQ(w.button->text(), "a, c");
    EXPECT_EQ(w.button->joinedSelection(), "a, c");
    // Two ticks give two reports, and each carries the whole ordered selection instead of the
    // changed value alone.
    ASSERT_EQ(told.size(), 2);
    EXPECT_EQ(told.last(), QStringList({ "a", "c" }));

    box(*w.button, "a")->click();
    box(*w.button, "c")->click();
    EXPECT_EQ(w.button->text(), QString::fromUtf8("Select\u2026"));
    EXPECT_TRUE(w.button->orderedSelection().isEmpty());
}

TEST(QHMultiSelectButton, ValuesOutsideTheOptionsNeverShowAndOffListOnesAreMarked)
{
    // The arguments are the options, the selected values and the off-list values. Blue is selected
    // without being an option: it gets no box and no place in the title, yet it must survive in
    // selected() when other boxes change.
    Window w({ "red", "green" }, { "green", "blue" }, { "green" });
    EXPECT_EQ(w.button->text(), "green");
    EXPECT_EQ(w.button->orderedSelection(), QStringList({ "green" }));
    EXPECT_TRUE(w.button->selected().contains("blue"));

    w.button->toggleOptionsPopover();
    ASSERT_EQ(boxes(*w.button).size(), 2);
    EXPECT_TRUE(box(*w.button, "green")->isChecked());
    EXPECT_FALSE(box(*w.button, "red")->isChecked());
    EXPECT_EQ(box(*w.button, "blue"), nullptr);
    QStringList notes;
    for (QLabel *label : w.button->popover()->contentWidget()->findChildren<QLabel *>())
        notes.append(label->text());
    EXPECT_EQ(notes, QStringList({ "  not in list" }));
    box(*w.button, "red")->click();
    EXPECT_EQ(w.button->text(), "red, green");
    EXPECT_TRUE(w.button->selected().contains("blue"));
}

TEST(QHMultiSelectButton, TogglingClosesAndReopensWithTheCurrentChoice)
{
    Window w({ "a", "b" }, {});
    w.button->toggleOptionsPopover();
    // A QPointer, since closing may delete the popover: the check below accepts a deleted one as
    // well as a hidden one.
    QPointer<QHPopover> first = w.button->popover();
    ASSERT_TRUE(first && first->isVisible());
    box(*w.button, "b")->click();
    w.button->toggleOptionsPopover();
    EXPECT_TRUE(!first || !first->isVisible());

    w.button->toggleOptionsPopover();
    ASSERT_TRUE(w.button->popover() && w.button->popover()->isVisible());
    EXPECT_TRUE(box(*w.button, "b")->isChecked());
    EXPECT_FALSE(box(*w.button, "a")->isChecked());
}

TEST(QHMultiSelectButton, EqualOptionsShareOneValueAndNoOptionsGiveAnEmptyPopover)
{
    Window w({ "x", "x" }, {});
    w.button->toggleOptionsPopover();
    QList<QCheckBox *> both = boxes(*w.button);
    ASSERT_EQ(both.size(), 2);
    // Ticking the second box adds x and ticking the first adds nothing new, as the selection is a
    // set. Unticking one box then empties it although the other is still ticked.
    both[1]->click();
    EXPECT_EQ(w.button->selected(), QSet<QString>({ "x" }));
    both[0]->click();
    EXPECT_EQ(w.button->selected(), QSet<QString>({ "x" }));
    // Unticking either one removes the shared value.
    both[1]->click();
    EXPECT_TRUE(w.button->selected().isEmpty());
    EXPECT_EQ(w.button->text(), QString::fromUtf8("Select\u2026"));

    Window empty({}, {});
    empty.button->toggleOptionsPopover();
    // Asserted first because boxes() also returns an empty list when no popover exists.
    ASSERT_TRUE(empty.button->popover());
    EXPECT_TRUE(boxes(*empty.button).isEmpty());
    EXPECT_GE(empty.button->popover()->contentWidget()->minimumWidth(), 200);
    EXPECT_EQ(empty.button->text(), QString::fromUtf8("Select\u2026"));
}

TEST(QHMultiSelectButton, TicksInAPopoverThatOutlivesItsButtonChangeNothing)
{
    auto *holder = new QWidget;
    holder->resize(200, 100);
    holder->show();
    auto *button = new QHMultiSelectButton({ "a" }, {}, {}, holder);
    button->toggleOptionsPopover();
    QPointer<QHPopover> popover = button->popover();
    // Fetched while the button is still alive, as the popover is reached through it.
    QCheckBox *tick = popover->contentWidget()->findChild<QCheckBox *>();
    delete button;
    ASSERT_TRUE(popover);
    // The box still changes its own state, but its handler must not touch the deleted button.
    tick->click();
    EXPECT_TRUE(tick->isChecked());
    delete holder;
}
