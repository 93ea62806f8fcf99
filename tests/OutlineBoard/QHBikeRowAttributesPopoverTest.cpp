// The row attributes popover over a row kept in the test: what each line shows for the row's
// attributes, and what each control writes, driven as a user drives them.

#include "Quillhive/OutlineBoard/QHBikeRowAttributesPopover.h"

#include "QHCore/Bike/QHBikeDueDate.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using Attributes = QHBikeRowAttributesPopover::Attributes;
using Content = QHBikeRowAttributesPopover::Content;

// Every call draws a fresh random id, so two properties of the same name would still be distinct.
// The name is read as Latin-1. Options stay empty for the types whose choices do not come from a
// list.
QHPropertyDefinition property(const char *name, QHPropertyType type, const QStringList &options = {})
{
    QHPropertyDefinition d;
    d.id = QUuid::createUuid();
    d.name = QString::fromLatin1(name);
    d.type = type;
    d.options = options;
    return d;
}

// A row the popover reads and writes, with every write kept.
struct Row {
    // Read again through the getter given to the popover, so a test can replace this list and call
    // refresh() to have the new values shown.
    Attributes attributes;
    // In order of writing. An empty optional stands for the removal of the attribute, while an
    // empty string is a value like any other; the tests tell the two apart.
    QList<std::pair<QString, std::optional<QString>>> writes;
    // The lower-case "stage" makes the sort order visible: compared by character code it would
    // follow "Stars", without regard to case it comes before it.
    QList<QHPropertyDefinition> schema { property("Stars", QHPropertyType::rating),
        property("Billable", QHPropertyType::checkbox), property("stage", QHPropertyType::singleSelect, { "a", "b" }),
        property("Notes", QHPropertyType::text) };

    // The callbacks hold a pointer to this row, so the row must outlive the popover and must not
    // be moved. The tests declare the row first, which destroys the popover before it.
    std::unique_ptr<QHBikeRowAttributesPopover> popover(bool isTaskRow = false)
    {
        return std::make_unique<QHBikeRowAttributesPopover>(
            isTaskRow, [this] { return attributes; },
            [this](const QString &name, const std::optional<QString> &value) {
                writes.append({ name, value });
                // Removing before appending keeps one pair per name and moves a rewritten
                // attribute to the end: with status and colour in the list, writing status leaves
                // colour, status. Without a value only the removal happens.
                attributes.removeIf([&](const auto &pair) { return pair.first == name; });
                if (value)
                    attributes.append({ name, *value });
            },
            [](const QString &) {
                // The same two suggestions for any attribute name.
                return QStringList { QStringLiteral("one"), QStringLiteral("two") };
            },
            schema);
    }
};

// Lists the disabled items too, in the order of the box.
QStringList items(const QComboBox *box)
{
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list.append(box->itemText(i));
    return list;
}

void choose(QComboBox *box, int index)
{
    // Setting the index in code does not emit activated(), which Qt keeps for a user's choice, so
    // it is emitted by hand. The index goes first so that a slot reading the box finds the new
    // choice.
    box->setCurrentIndex(index);
    emit box->activated(index);
}

template <typename Widget> QList<Widget *> linesOf(QWidget *stack)
{
    // findChildren() searches the whole subtree. Only widgets exactly two levels below the stack
    // are kept, a control inside a line inside the stack, so parts nested deeper within a control
    // do not count as lines.
    QList<Widget *> found;
    for (Widget *widget : stack->findChildren<Widget *>())
        if (widget->parentWidget() && widget->parentWidget()->parentWidget() == stack)
            found.append(widget);
    return found;
}

QString today(int plus = 0)
{
    // Noon exists on every day, whereas midnight can be skipped where the clocks change.
    return QHBikeDueDate::attributeValue(QDateTime(QDate::currentDate().addDays(plus), QTime(12, 0)));
}

TEST(RowAttributesPopover, ARowWithoutAttributesShowsNoneAndOffersEveryProperty)
{
    Row row;
    auto popover = row.popover();
    Content *content = popover->content();
    for (QComboBox *box :
        { content->priorityPopup(), content->estimatePopup(), content->flaggedPopup(), content->statusPopup() })
        EXPECT_EQ(box->currentText(), QStringLiteral("None"));
    EXPECT_EQ(items(content->priorityPopup()), QStringList({ "None", "Low", "Medium", "High" }));
    // isHidden() tells whether the widget itself was hidden. isVisible() would also need the
    // window on screen, and this test does not show the popover.
    EXPECT_FALSE(content->dueSetButton()->isHidden());
    EXPECT_TRUE(content->duePicker()->isHidden());
    EXPECT_TRUE(content->dueClearButton()->isHidden());
    EXPECT_FALSE(content->dueCalendarButton()->isHidden());
    EXPECT_TRUE(content->customStack()->isHidden());
    // Text properties cannot live in a pop-up; the rest come sorted without regard to case.
    QStringList offered;
    for (QAction *item : content->addPropertyButton()->menu()->actions())
        offered.append(item->text() + u':' + QString::number(item->menu()->actions().size()));
    // The number after each name is the size of its submenu: two for the checkbox, two for the
    // options a and b, five for the rating. "Notes" is missing as a text property.
    EXPECT_EQ(offered, QStringList({ "Billable:2", "stage:2", "Stars:5" }));
    EXPECT_FALSE(content->addPropertyButton()->isHidden());
    // The flag items carry the flag, "None" does not.
    EXPECT_TRUE(content->flaggedPopup()->itemIcon(0).isNull());
    EXPECT_FALSE(content->flaggedPopup()->itemIcon(2).isNull());
}

TEST(RowAttributesPopover, AValueOutsideTheChoicesIsShownAndNeverWritten)
{
    Row row;
    // One value that is no known status, and one attribute that is present but empty.
    row.attributes = { { "data-status", "waiting" }, { "data-flagged", "" } };
    auto popover = row.popover();
    Content *content = popover->content();
    QComboBox *status = content->statusPopup();
    EXPECT_EQ(items(status), QStringList({ "None", "Todo", "Started", "Canceled", "Done", "waiting" }));
    EXPECT_EQ(status->currentText(), QStringLiteral("waiting"));
    // Present but empty is not the same as absent: it reads as a dash, not as "None".
    EXPECT_EQ(content->flaggedPopup()->currentText(), QStringLiteral("—"));
    // Index 5 is the extra item "waiting". Choosing the value the row already has must leave it
    // alone.
    choose(status, 5);
    EXPECT_TRUE(row.writes.isEmpty());
    // Index 2 is "Started", written in lower case. Index 0, chosen next, is "None" and removes the
    // attribute instead of writing an empty string. The box is asked for again in between, after
    // the first write.
    choose(status, 2);
    choose(content->statusPopup(), 0);
    EXPECT_EQ(row.writes,
        (QList<std::pair<QString, std::optional<QString>>> {
            { "data-status", "started" }, { "data-status", std::nullopt } }));

    // A task row has no status line and shows its status nowhere.
    Row task;
    task.attributes = { { "data-status", "waiting" } };
    auto taskPopover = task.popover(true);
    EXPECT_TRUE(taskPopover->content()->statusPopup()->isHidden());
    EXPECT_TRUE(taskPopover->content()->customStack()->isHidden());
}

TEST(RowAttributesPopover, SetsTheDueDateInlineAndFromTheCalendar)
{
    Row row;
    auto popover = row.popover();
    Content *content = popover->content();
    // With no date yet, the button writes today's and gives its place to the picker.
    content->dueSetButton()->click();
    EXPECT_EQ(row.attributes, Attributes({ { "data-due", today() } }));
    EXPECT_TRUE(content->dueSetButton()->isHidden());
    EXPECT_FALSE(content->duePicker()->isHidden());
    // The inline picker writes on every change.
    content->duePicker()->setDate(QDate::currentDate().addDays(3));
    EXPECT_EQ(row.writes.last().second, today(3));

    content->dueCalendarButton()->click();
    QHPopover *calendar = content->calendarPopover();
    // Fatal, because the lines below use the pointer.
    ASSERT_TRUE(calendar);
    // Picking a day writes it at once, moves the inline picker along and leaves the calendar open.
    calendar->findChild<QCalendarWidget *>()->setSelectedDate(QDate::currentDate().addDays(10));
    EXPECT_EQ(row.writes.last().second, today(10));
    EXPECT_EQ(content->duePicker()->date(), QDate::currentDate().addDays(10));
    EXPECT_TRUE(content->calendarPopover());
    // The shortcut counts from today, not from the selected day: with today plus 10 selected the
    // result is today plus 7, not plus 17. Unlike picking a day it also closes the calendar.
    calendar->findChild<QPushButton *>(QStringLiteral("+1 Week"))->click();
    EXPECT_EQ(row.attributes, Attributes({ { "data-due", today(7) } }));
    // Holds whether the closed calendar is already gone or merely hidden.
    EXPECT_FALSE(content->calendarPopover() && content->calendarPopover()->isVisible());

    content->dueClearButton()->click();
    EXPECT_TRUE(row.attributes.isEmpty());

    // A due value that names no day keeps its value; the picker shows today.
    row.attributes = { { "data-due", "soon" } };
    // The list was changed behind the popover's back, so it has to be told to read it again.
    content->refresh();
    EXPECT_TRUE(content->dueSetButton()->isHidden());
    EXPECT_EQ(content->duePicker()->date(), QDate::currentDate());
}

TEST(RowAttributesPopover, ShowsPropertiesWithTheirLabelsAndAValueOutsideThemDisabled)
{
    Row row;
    // A rating beyond the five stars, a checkbox value, and a select property whose value is
    // empty.
    row.attributes = { { "data-qh-stars", "7" }, { "data-qh-billable", "true" }, { "data-qh-stage", "" } };
    auto popover = row.popover();
    Content *content = popover->content();
    QList<QComboBox *> lines = linesOf<QComboBox>(content->propertyStack());
    // Two lines for three attributes, since the empty stage gets none. They follow the sorted
    // names, Billable before Stars, not the order of the schema.
    ASSERT_EQ(lines.size(), 2);
    QComboBox *billable = lines[0];
    QComboBox *stars = lines[1];
    EXPECT_EQ(billable->currentText(), QStringLiteral("Yes"));
    // The 7 matches no star label, so it stands in front as plain text and moves the stars down by
    // one: index 3 is three stars and writes "3".
    EXPECT_EQ(items(stars), QStringList({ "7", "★", "★★", "★★★", "★★★★", "★★★★★" }));
    EXPECT_EQ(stars->currentIndex(), 0);
    EXPECT_FALSE(qobject_cast<QStandardItemModel *>(stars->model())->item(0)->isEnabled());
    // An empty value is no line: the property is offered again, and no custom line shows it.
    ASSERT_EQ(content->addPropertyButton()->menu()->actions().size(), 1);
    EXPECT_EQ(content->addPropertyButton()->menu()->actions()[0]->text(), QStringLiteral("stage"));
    EXPECT_TRUE(content->customStack()->isHidden());

    choose(stars, 3);
    EXPECT_EQ(row.writes.last(), (std::pair<QString, std::optional<QString>> { "data-qh-stars", "3" }));
    // The first property on offer is stage, and the second entry of its submenu is "b".
    content->addPropertyButton()->menu()->actions()[0]->menu()->actions()[1]->trigger();
    EXPECT_EQ(row.writes.last(), (std::pair<QString, std::optional<QString>> { "data-qh-stage", "b" }));
    // Stage now has a value too, and Notes is not offered as a text property, so nothing is left
    // to add.
    EXPECT_TRUE(content->addPropertyButton()->isHidden());
}

TEST(RowAttributesPopover, AddsCustomAttributesAndRefusesOurOwnPrefix)
{
    Row row;
    auto popover = row.popover();
    Content *content = popover->content();
    QSignalSpy beeps(content, &Content::beeped);
    QLineEdit *name = content->addNameField();
    QLineEdit *value = content->addValueField();

    // The keys arrive one by one. The first seven pass, then the last hyphen would complete the
    // prefix, which is matched without regard to case, so it is refused with a beep.
    QTest::keyClicks(name, QStringLiteral("data-QH-"));
    EXPECT_EQ(name->text(), QStringLiteral("data-QH"));
    EXPECT_EQ(beeps.count(), 1);
    name->clear();
    // A capitalised data prefix passes the guard; the add refuses it.
    QTest::keyClicks(name, QStringLiteral("Data-qh-x"));
    QTest::keyClicks(value, QStringLiteral("v"));
    QTest::keyClick(value, Qt::Key_Return);
    // The second beep comes from the add, and nothing was written.
    EXPECT_EQ(beeps.count(), 2);
    EXPECT_TRUE(row.writes.isEmpty());

    name->setText(QStringLiteral("Due!"));
    value->clear();
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_TRUE(row.writes.isEmpty());
    QTest::keyClick(value, Qt::Key_Return); // an empty value adds nothing
    EXPECT_TRUE(row.writes.isEmpty());
    // The name is lowered, loses its space and exclamation mark and gains the data prefix, giving
    // "data-nextstep". The value keeps its spaces.
    name->setText(QStringLiteral("Next Step!"));
    QTest::keyClicks(value, QStringLiteral(" call "));
    QTest::keyClick(value, Qt::Key_Return);
    EXPECT_EQ(row.attributes, Attributes({ { "data-nextstep", " call " } }));
    EXPECT_TRUE(name->text().isEmpty() && value->text().isEmpty());
    EXPECT_FALSE(content->customStack()->isHidden());
    // Still two: adding with an empty value was passed over without a beep.
    EXPECT_EQ(beeps.count(), 2);

    EXPECT_EQ(Content::normalizedAttributeName(QStringLiteral("Due")), QStringLiteral("data-due"));
    // Letters outside ASCII, digits, the underscore and the hyphen are kept. A name of which
    // nothing is left, like the next one, gives no result.
    EXPECT_EQ(Content::normalizedAttributeName(QStringLiteral("Ünïcode_ok-1")), QStringLiteral("data-ünïcode_ok-1"));
    EXPECT_FALSE(Content::normalizedAttributeName(QStringLiteral("?!")));
}

TEST(RowAttributesPopover, EditsOtherAttributesInTheirOwnLines)
{
    Row row;
    row.attributes = { { "data-log-status", "done" }, { "data-color", "blue" } };
    auto popover = row.popover();
    Content *content = popover->content();
    const QList<QComboBox *> lines = linesOf<QComboBox>(content->customStack());
    ASSERT_EQ(lines.size(), 2);
    // An attribute whose name marks it as a log status gets the fixed statuses, without "None":
    // removal is left to the line's button.
    EXPECT_EQ(items(lines[0]), QStringList({ "Todo", "Started", "Canceled", "Done" }));
    EXPECT_EQ(lines[0]->currentText(), QStringLiteral("Done"));
    EXPECT_TRUE(lines[1]->isEditable());
    EXPECT_EQ(items(lines[1]), QStringList({ "one", "two" }));
    EXPECT_EQ(lines[1]->currentText(), QStringLiteral("blue"));
    // Emptying the text and pressing Return stores an empty string and keeps the attribute.
    lines[1]->setEditText(QString());
    QTest::keyClick(lines[1]->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(row.writes.last(), (std::pair<QString, std::optional<QString>> { "data-color", QString() }));
    // Colour was already last when it was rewritten, so the order has not changed yet. This write
    // puts the status behind it.
    choose(lines[0], 1);
    EXPECT_EQ(row.writes.last(), (std::pair<QString, std::optional<QString>> { "data-log-status", "started" }));
    // Each write goes to the end of this row's list: the status line is now the last.
    linesOf<QPushButton>(content->customStack()).constLast()->click();
    EXPECT_EQ(row.writes.last(), (std::pair<QString, std::optional<QString>> { "data-log-status", std::nullopt }));
}

} // namespace
