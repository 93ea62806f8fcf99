/*
 * Checks the row that edits one query rule by working its popups and value field and comparing
 * currentRule() with the expected rule. State gets in by two routes: configure() loads a stored
 * rule, while choose() and type() act as the user would. The round-trip test expects no onChanged
 * call from the first route, and other tests count the calls from the second. Where a popup or
 * picker lists projects, tags or contexts, the test creates a QHActiveIndex before the row, since
 * those choices come from the active index and the project registry.
 */
#include "Quillhive/DatabaseViews/QHFilterTagPickerPanel.h"
#include "Quillhive/Sidebar/RuleRowView.h"
#include "tests/Sidebar/QHSidebarTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Field = QHQueryRule::Field;
using Operator = QHQueryRule::Operator;

// A value that the field and operator keep as they are.
QString valueFor(Field field, Operator op)
{
    // Tested before the field, because isNone on taskProject would otherwise get "work/client"
    // while the row reports an empty value for it.
    if (QHQueryRule::takesNoValue(op))
        return {};
    switch (field) {
    case Field::dateModified:
    case Field::dateCreated:
    case Field::taskDueDate:
    case Field::taskScheduledDate:
        // These two operators count days; the other date operators that reach this line compare
        // with an ISO date.
        return op == Operator::withinLastDays || op == Operator::beforeDaysFromToday ? "3" : "2024-03-05";
    case Field::isFavourite:
    case Field::hasTasks:
    case Field::isDailyNote:
    case Field::isTrashed:
    case Field::isArchived:
    case Field::taskCompletion:
        // A null QString compares equal to the empty one, so the rule still matches what the row
        // returns.
        return {};
    case Field::taskPriority:
        return "2";
    case Field::taskProject:
        // Has to be among the names the round-trip test registers, because a project is picked
        // from a popup of known names.
        return "work/client";
    case Field::taskContext:
        // Already in lower case, because the row lowers contexts and "Office" would not come back
        // unchanged.
        return "office";
    default:
        return "work";
    }
}

// Qt emits activated only for a choice made by the user, so setCurrentIndex() alone would not
// reach a handler connected to it. The signal is therefore emitted by hand after the index is set.
void choose(QComboBox *popup, int index)
{
    popup->setCurrentIndex(index);
    emit popup->activated(index);
}

// Sends one key press per character, straight to the field and synchronously. The key code is 0
// because a line edit inserts the event's text. Unlike setText(), this counts as editing by the
// user, and typing "wo" gives two changes.
void type(QLineEdit *field, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
}

QStringList items(QComboBox *popup)
{
    QStringList titles;
    for (int i = 0; i < popup->count(); ++i)
        titles.append(popup->itemText(i));
    return titles;
}

} // namespace

TEST(RuleRowView, NewRowsStartOnTheirFirstField)
{
    RuleRowView note(false);
    EXPECT_EQ(note.fieldPopup()->currentText(), "Tag");
    EXPECT_EQ(note.operatorPopup()->currentText(), "is");
    EXPECT_EQ(note.valueField()->placeholderText(), "tag path");
    EXPECT_FALSE(note.valueField()->isHidden());
    EXPECT_TRUE(note.tagPopup()->isHidden());
    EXPECT_EQ(note.removeButton()->text(), QString::fromUtf8("\u00D7"));
    EXPECT_EQ(note.fieldPopup()->count(), 17);

    RuleRowView task(true);
    // A task row offers just these six fields, and their order fixes the indexes passed to
    // choose() in the later tests: 2 is priority, 4 project and 5 context.
    EXPECT_EQ(items(task.fieldPopup()),
        (QStringList { "Task Due Date", "Task Scheduled Date", "Task Priority", "Task Completion", "Task Project",
            "Task Context" }));
    EXPECT_EQ(task.operatorPopup()->currentText(), "is overdue");
    // "is overdue" needs no value, so both the field and the popup are hidden.
    EXPECT_TRUE(task.valueField()->isHidden());
    EXPECT_TRUE(task.tagPopup()->isHidden());
    EXPECT_EQ(task.currentRule(), (QHQueryRule { Field::taskDueDate, Operator::isOverdue, "" }));
}

TEST(RuleRowView, EveryFieldAndOperatorComesBackAsConfigured)
{
    QHActiveIndex index;
    index.projects->names = { "home", "work", "work/client" };
    for (bool taskRow : { false, true }) {
        for (Field field : QHQueryRule::allFields()) {
            // A task row has no entry for a field outside the task scope, so such a rule could not
            // be shown in it.
            if (taskRow && !QHQueryRule::isTaskScoped(field))
                continue;
            for (Operator op : RuleRowView::operators(field)) {
                const QHQueryRule rule { field, op, valueFor(field, op) };
                RuleRowView row(taskRow);
                int changes = 0;
                // Set before configure(), so that a change reported while the rule is being loaded
                // would be counted. Loading a rule is not an edit and must leave the count at 0.
                row.onChanged = [&] { ++changes; };
                row.configure(rule);
                // Names the failing combination, since the same expectations run for many pairs of
                // field and operator.
                const std::string label
                    = (QHQueryRule::rawValue(field) + " " + QHQueryRule::rawValue(op)).toStdString();
                EXPECT_EQ(row.currentRule(), rule) << label;
                EXPECT_EQ(row.fieldPopup()->currentText(), RuleRowView::title(field)) << label;
                EXPECT_EQ(row.operatorPopup()->currentText(), RuleRowView::title(op)) << label;
                EXPECT_EQ(changes, 0) << label;
            }
        }
    }
}

TEST(RuleRowView, PriorityAndProjectMenus)
{
    QHActiveIndex index;
    RuleRowView row(true);
    int changes = 0;
    row.onChanged = [&] { ++changes; };
    choose(row.fieldPopup(), 2);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(items(row.tagPopup()), (QStringList { "High", "Medium", "Low" }));
    EXPECT_EQ(row.tagPopup()->currentText(), "High");
    EXPECT_TRUE(row.valueField()->isHidden());
    EXPECT_FALSE(row.tagPopup()->isHidden());
    // The popup shows words but the rule stores digits: High is "3" and Low is "1", so the popup's
    // index is not the value.
    EXPECT_EQ(row.currentRule(), (QHQueryRule { Field::taskPriority, Operator::is, "3" }));

    row.configure({ Field::taskPriority, Operator::isNot, "1" });
    EXPECT_EQ(row.tagPopup()->currentText(), "Low");
    EXPECT_EQ(row.currentRule(), (QHQueryRule { Field::taskPriority, Operator::isNot, "1" }));
    // Switching between is and is not starts again from High.
    choose(row.operatorPopup(), 0);
    EXPECT_EQ(row.currentRule(), (QHQueryRule { Field::taskPriority, Operator::is, "3" }));

    RuleRowView none(true);
    none.configure({ Field::taskProject, Operator::is, "" });
    // The placeholder is only a label. The rule keeps an empty value and never takes "(no
    // projects)" as a project name.
    EXPECT_EQ(items(none.tagPopup()), QStringList { "(no projects)" });
    EXPECT_EQ(none.currentRule(), (QHQueryRule { Field::taskProject, Operator::is, "" }));

    // The names change before the next row is built, so its project popup finds them.
    index.projects->names = { "home", "work/client/acme" };
    RuleRowView projects(true);
    choose(projects.fieldPopup(), 4);
    EXPECT_EQ(items(projects.tagPopup()), (QStringList { "home", "work/client/acme" }));
    // This role holds the depth of the path: "work/client/acme" has two levels above its last
    // component, so 2.
    EXPECT_EQ(projects.tagPopup()->itemData(1, Qt::UserRole + 1).toInt(), 2);
    EXPECT_EQ(projects.currentRule(), (QHQueryRule { Field::taskProject, Operator::is, "home" }));
    choose(projects.tagPopup(), 1);
    EXPECT_EQ(projects.currentRule(), (QHQueryRule { Field::taskProject, Operator::is, "work/client/acme" }));
    // Operator 6 is isNone for a project. It hides the popup and drops the chosen path from the
    // rule.
    choose(projects.operatorPopup(), 6);
    EXPECT_TRUE(projects.tagPopup()->isHidden());
    EXPECT_EQ(projects.currentRule(), (QHQueryRule { Field::taskProject, Operator::isNone, "" }));
}

TEST(RuleRowView, ContextsComeFromTheMenuOrTheFieldInLowerCase)
{
    QHActiveIndex index;
    // Two tasks use "office" and one uses "home", which gives the counts 2 and 1 in the menu. The
    // menu is sorted by name, not by count.
    index.addNote("n", {},
        { { std::nullopt, { "office", "home" }, std::nullopt }, { std::nullopt, { "office" }, std::nullopt } });
    RuleRowView row(true);
    choose(row.fieldPopup(), 5);
    EXPECT_EQ(row.valueField()->placeholderText(), "context");
    EXPECT_FALSE(row.valueField()->isHidden());
    EXPECT_EQ(items(row.tagPopup()), (QStringList { QString::fromUtf8("Pick…"), "home  (1)", "office  (2)" }));
    // Index 0 is the "Pick…" entry, so 2 is "office". The choice is copied into the field without
    // its count.
    choose(row.tagPopup(), 2);
    EXPECT_EQ(row.valueField()->text(), "office");
    // The popup returns to "Pick…" through the event loop, not within the choice itself, so the
    // test has to let events run before looking.
    QHActiveIndex::waitFor([&] { return row.tagPopup()->currentIndex() == 0; });
    EXPECT_EQ(row.tagPopup()->currentText(), QString::fromUtf8("Pick…"));
    // Spaces and the tab are trimmed and the text is lowered when the rule is read: "  Errands\t"
    // becomes "errands".
    row.valueField()->setText("  Errands\t");
    EXPECT_EQ(row.currentRule(), (QHQueryRule { Field::taskContext, Operator::is, "errands" }));

    // A second index moves the container to another new collection, one without tasks, so the menu
    // has only its placeholder.
    QHActiveIndex empty;
    RuleRowView fresh(true);
    choose(fresh.fieldPopup(), 5);
    EXPECT_EQ(items(fresh.tagPopup()), QStringList { "(no contexts yet)" });
}

TEST(RuleRowView, ValuesAreTrimmedAndDayCountsDefaultToSeven)
{
    struct Case {
        Field field;
        Operator op;
        QString typed;
        // No value here means that currentRule() returns no rule, as for a blank date on
        // dateModified or taskScheduledDate. An empty string means a rule whose value is empty, as
        // for a blank tag or a blank "before" on taskDueDate. Both have to be told apart, because
        // the outcome for a blank date depends on the field.
        std::optional<QString> value;
    };
    for (const Case &c : {
             Case { Field::content, Operator::contains, " \tword\t ", QString("word") },
             Case { Field::dateModified, Operator::before, "", std::nullopt },
             Case { Field::dateCreated, Operator::withinLastDays, "  ", QString("7") },
             Case { Field::taskDueDate, Operator::withinLastDays, "", QString("7") },
             Case { Field::taskDueDate, Operator::beforeDaysFromToday, "", QString("7") },
             Case { Field::taskDueDate, Operator::before, "", QString("") },
             Case { Field::taskScheduledDate, Operator::is, "", std::nullopt },
             Case { Field::taskScheduledDate, Operator::isNone, "x", QString("") },
             Case { Field::isFavourite, Operator::isTrue, "x", QString("") },
             Case { Field::tag, Operator::is, "", QString("") },
         }) {
        RuleRowView row(false);
        row.configure({ c.field, c.op, {} });
        // Set after configure(), so it replaces whatever that put into the field. For isNone and
        // isTrue the field still takes the "x", but the rule ignores it.
        row.valueField()->setText(c.typed);
        const auto rule = row.currentRule();
        const std::string label = (QHQueryRule::rawValue(c.field) + " " + QHQueryRule::rawValue(c.op)).toStdString();
        // A mismatch ends the test here, so the comparison below runs only when both sides have a
        // value.
        ASSERT_EQ(rule.has_value(), c.value.has_value()) << label;
        if (rule) {
            EXPECT_EQ(rule->value, *c.value) << label;
        }
    }
    RuleRowView date(false);
    date.configure({ Field::dateModified, Operator::withinLastDays, {} });
    EXPECT_EQ(date.valueField()->placeholderText(), "days");
    // Going from a day count to a date operator changes what the field asks for, from "days" to a
    // date pattern.
    choose(date.operatorPopup(), 1);
    EXPECT_EQ(date.valueField()->placeholderText(), "YYYY-MM-DD");
}

TEST(RuleRowView, TypingATagPathOpensThePickerUnderTheField)
{
    QHActiveIndex index;
    index.addNote("a", { "work/client/acme", "home" });
    index.addNote("b", { "workshop" });
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *row = new RuleRowView(false);
    layout->addWidget(row);
    window.resize(500, 60);
    // The picker is placed from the field's size and global position, so the row needs a window
    // that is laid out and shown.
    window.show();
    int changes = 0;
    row->onChanged = [&] { ++changes; };

    type(row->valueField(), "wo");
    QHFilterTagPickerPanel *panel = row->tagPickerPanel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    // One change for each typed character.
    EXPECT_EQ(changes, 2);
    // The operator is still "is", so only paths that notes carry are offered. "work" also starts
    // with "wo" but no note has it as a tag of its own, and "home" does not match.
    EXPECT_EQ(panel->filteredPaths(), (QStringList { "work/client/acme", "workshop" }));
    const QPoint fieldBottom = row->valueField()->mapToGlobal(QPoint(0, row->valueField()->height()));
    EXPECT_EQ(panel->geometry().topLeft(), fieldBottom + QPoint(0, 2));
    // As wide as the field, but never narrower than 280.
    EXPECT_EQ(panel->width(), std::max(280, row->valueField()->width()));

    // Row 1 is "workshop". The click replaces the typed "wo", closes the panel and counts as a
    // single change, the third.
    panel->rowClicked(panel->tableView()->model()->index(1, 0));
    EXPECT_EQ(row->valueField()->text(), "workshop");
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(changes, 3);

    // Under a path, every level of every tag is a choice, once.
    choose(row->operatorPopup(), 2);
    // The choices depend on the operator, so changing it drops the open picker and the next typing
    // brings a new one.
    EXPECT_FALSE(row->tagPickerPanel());
    row->valueField()->clear();
    type(row->valueField(), "w");
    ASSERT_TRUE(row->tagPickerPanel());
    // An empty filter shows the whole list. "work" and "work/client" appear in it although no note
    // has them, as they are the levels above "work/client/acme".
    row->tagPickerPanel()->applyFilter("");
    EXPECT_EQ(row->tagPickerPanel()->filteredPaths(),
        (QStringList { "home", "work", "work/client", "work/client/acme", "workshop" }));
}
