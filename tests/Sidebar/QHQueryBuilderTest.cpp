/*
 * Drives the query builder as a user would, with rules set in rows, buttons clicked and keys sent,
 * over an index and query store filled by the tests. Builder wires up the popover, collects what
 * is saved, and waits for the running count before reading it. Notes and stored queries that the
 * first view needs have to be added before show, which builds the popover. The tests follow the
 * rules to the match count, the suggested name, the stored query and the questions asked before
 * changes are lost. The last test checks the phrase made for single rules, which is also what
 * suggested names are built from.
 */
#include "QHCore/Queries/QHQueryStore.h"
#include "Quillhive/Sidebar/QHQueryBuilderPopover.h"
#include "Quillhive/Sidebar/RuleRowView.h"
#include "tests/Sidebar/QHSidebarTestSupport.h"
#include "tests/support/QHTestSupport.h"

#include <QAction>
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

namespace {

using Field = QHQueryRule::Field;
using Operator = QHQueryRule::Operator;

// The builder in its popover, shown beside a window, over a fresh index and query folder.
struct Builder {
    // Declared first, so it is destroyed last, after the window and the popover it owns.
    QHActiveIndex index;
    QWidget window;
    // Stays null until show, so the helpers that use it may not be called earlier.
    QHQueryBuilderPopover *popover = nullptr;
    QList<QHSavedQuery> saved;

    void show(const std::optional<QHSavedQuery> &editing = std::nullopt)
    {
        window.resize(600, 500);
        window.show();
        popover = new QHQueryBuilderPopover(&window);
        // The query goes to both the popover and its content, and before showing, so the first
        // view already has the edited query's rows and name.
        popover->editingQuery = editing;
        popover->contentVC()->editingQuery = editing;
        popover->onSave = [this](const QHSavedQuery &query) { saved.append(query); };
        popover->showRelativeTo(QRect(0, 0, 10, 10), &window, Qt::RightEdge);
    }
    QHQueryBuilderViewController &vc() const { return *popover->contentVC(); }
    QString preview() const { return vc().previewLabel()->text(); }
    // The count shown once no count is running any more.
    QString count() const
    {
        // Counting does not finish at once, so the label can still show the text for a running
        // count. A wait that runs out marks the test as failed, and the label is returned all the
        // same.
        EXPECT_TRUE(QHActiveIndex::waitFor([this] { return !vc().isCounting(); }));
        return preview();
    }
    // Shows a rule in a row as if the user had made it.
    static void set(RuleRowView *row, const QHQueryRule &rule)
    {
        // The row takes the rule first and then reports the change, so the builder reads the new
        // rule when it reacts.
        row->configure(rule);
        row->onChanged();
    }
    // Null when no alert has been opened, which is why callers check it before use.
    QMessageBox *alert() const { return popover->findChild<QMessageBox *>(); }
    void key(int key) const
    {
        // Sent to the name field. Qt passes a key the field ignores on to its parent widgets.
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(vc().nameField(), &event);
    }
};

QHQueryRule rule(Field field, Operator op, const QString &value = {})
{
    // Without a value the rule is blank, as for operators like isTrue that need none.
    return { field, op, value };
}

} // namespace

TEST(QHQueryBuilder, ANewQueryShowsOneTagRuleAndCounts)
{
    Builder b;
    b.index.addNote("a", { "work" });
    b.index.addNote("b", { "home" });
    b.show();
    ASSERT_EQ(b.vc().ruleRows().size(), 1);
    EXPECT_EQ(b.vc().ruleRows()[0]->fieldPopup()->currentText(), "Tag");
    // Read without waiting, to catch the label while the first count is still running.
    EXPECT_EQ(b.preview(), QString::fromUtf8("Counting…"));
    EXPECT_EQ(b.vc().saveButton()->text(), "Save Query");
    EXPECT_EQ(b.vc().nameField()->placeholderText(), QString::fromUtf8("Query name…"));
    // The blank starting rule does not count as a change.
    EXPECT_FALSE(b.vc().hasUnsavedChanges());
    EXPECT_EQ(b.popover->size(), QSize(462, 452));
    // A blank tag rule: no tag is empty, so nothing matches.
    EXPECT_EQ(b.count(), "0 notes match");
}

TEST(QHQueryBuilder, TheCountFollowsTheRulesOverTheIndex)
{
    Builder b;
    const QDateTime today = QDateTime::currentDateTimeUtc();
    // The task belongs to project Home, has the context office and is not completed. The task of
    // client has project home and is completed. The note home has no tasks, and old work is in the
    // trash.
    b.index.addNote("work plan", { "work" }, { { QString("Home"), { "office" }, today, false } });
    b.index.addNote("client", { "work/client" }, { { QString("home"), {}, std::nullopt, true } });
    b.index.addNote("home", { "home" });
    b.index.addNote("old work", { "work" }, {}, true);
    b.show();
    RuleRowView *first = b.vc().ruleRows()[0];
    // Matches work itself and work/client. The note old work has the tag too but is left out,
    // because notes in the trash are not searched by default.
    Builder::set(first, rule(Field::tag, Operator::isUnder, "work"));
    EXPECT_EQ(b.count(), "2 notes match");
    b.vc().addRuleClicked();
    // A rule on the trash brings trashed notes in, and only old work meets both rules.
    Builder::set(b.vc().ruleRows()[1], rule(Field::isTrashed, Operator::isTrue));
    EXPECT_EQ(b.count(), "1 note match");
    // Switches to matching any rule, yet the count stays at 1. Asking for the trash limits the
    // search to trashed notes. If it merely added them, work plan and client would match by tag
    // and make 3.
    b.vc().combinerPopup()->setCurrentIndex(1);
    b.vc().combinerChanged();
    EXPECT_EQ(b.count(), "1 note match");
    // Now notes outside the trash are searched and each of the three meets this rule, so home
    // joins without a work tag.
    Builder::set(b.vc().ruleRows()[1], rule(Field::isTrashed, Operator::isFalse));
    EXPECT_EQ(b.count(), "3 notes match");

    // Task rules must hold for one and the same task.
    b.vc().addTaskRuleClicked();
    // The task rules are required on top of the note rules even when any note rule is enough: home
    // drops out because it has no task. The project matches without regard to case, since work
    // plan has it as Home.
    Builder::set(b.vc().taskGroupRows()[0], rule(Field::taskProject, Operator::is, "home"));
    EXPECT_EQ(b.count(), "2 notes match");
    b.vc().addTaskRuleClicked();
    // The task of client is completed, so only work plan is left.
    Builder::set(b.vc().taskGroupRows()[1], rule(Field::taskCompletion, Operator::isFalse));
    EXPECT_EQ(b.count(), "1 note match");
    EXPECT_TRUE(b.vc().hasUnsavedChanges());
}

TEST(QHQueryBuilder, SavingWithoutANameTakesTheSuggestionAndAnnouncesIt)
{
    Builder b;
    b.show();
    Builder::set(b.vc().ruleRows()[0], rule(Field::hasTasks, Operator::isTrue));
    b.vc().addRuleClicked();
    // A rule about tasks may also stand in a note row, and it is then saved among the plain rules,
    // as the checks at the end show.
    Builder::set(b.vc().ruleRows()[1], rule(Field::taskDueDate, Operator::isToday));
    // The phrases are joined by a plus sign when all rules must hold, and by the word or when any
    // is enough.
    EXPECT_EQ(b.vc().nameField()->placeholderText(), "Has Tasks + Due Today");
    b.vc().combinerPopup()->setCurrentIndex(1);
    b.vc().combinerChanged();
    EXPECT_EQ(b.vc().nameField()->placeholderText(), "Has Tasks or Due Today");
    // A name of blanks counts as no name, so the suggestion is saved in its place.
    b.vc().nameField()->setText(" \t ");

    // Created before the click, so that it is there to record the announcement.
    QHTest::PostedNames posted;
    b.vc().saveButton()->click();
    EXPECT_EQ(posted.count(qhQueriesChanged), 1);
    ASSERT_EQ(b.saved.size(), 1);
    EXPECT_EQ(b.saved[0].name, "Has Tasks or Due Today");
    EXPECT_EQ(b.saved[0].combiner, QHSavedQuery::Combiner::any);
    EXPECT_FALSE(b.popover->isVisible());
    // Read back from the store and not from the callback, to show that the query was really
    // written.
    const auto stored = QHQueryStore::shared().load(b.saved[0].id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->rules,
        (QList<QHQueryRule> { rule(Field::hasTasks, Operator::isTrue), rule(Field::taskDueDate, Operator::isToday) }));
    // Without task rows no group is stored at all, not even an empty one.
    EXPECT_FALSE(stored->taskGroup);
}

TEST(QHQueryBuilder, ARuleWithoutAValueCannotBeSaved)
{
    Builder b;
    b.show();
    // Blanks are not a value, so this rule is as empty as one with no text.
    Builder::set(b.vc().ruleRows()[0], rule(Field::content, Operator::contains, " \t"));
    QHTest::PostedNames posted;
    b.vc().saveButton()->click();
    QMessageBox *alert = b.alert();
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->text(), "Cannot Save Query");
    EXPECT_EQ(alert->informativeText(), "Add at least one rule with a value before saving.");
    // Closing the alert must lead back to the builder with nothing saved or announced.
    alert->buttons().first()->click();
    EXPECT_TRUE(b.popover->isVisible());
    EXPECT_TRUE(b.saved.isEmpty());
    EXPECT_EQ(posted.count(qhQueriesChanged), 0);
    EXPECT_TRUE(QHQueryStore::shared().loadAll().isEmpty());
}

TEST(QHQueryBuilder, RuleRowsComeAndGo)
{
    Builder b;
    b.show();
    RuleRowView *only = b.vc().ruleRows()[0];
    // Removing the only row still leaves one, since the builder keeps a row to edit when it has no
    // task rules.
    only->removeButton()->click();
    EXPECT_EQ(b.vc().ruleRows().size(), 1);

    // The first task rule takes the place of the blank note rule.
    b.vc().addTaskRuleClicked();
    EXPECT_TRUE(b.vc().ruleRows().isEmpty());
    ASSERT_EQ(b.vc().taskGroupRows().size(), 1);
    ASSERT_TRUE(b.vc().taskGroupBox());
    b.vc().addRuleClicked();
    // The new note rule goes below the task box that was already there.
    EXPECT_EQ(b.vc().arrangedRuleViews(), (QList<QWidget *> { b.vc().taskGroupBox(), b.vc().ruleRows()[0] }));
    // With a task rule present the last note rule can go, and no blank one takes its place.
    b.vc().ruleRows()[0]->removeButton()->click();
    EXPECT_TRUE(b.vc().ruleRows().isEmpty());

    // Removing the last task rule leaves one blank note rule.
    b.vc().taskGroupRows()[0]->removeButton()->click();
    EXPECT_FALSE(b.vc().taskGroupBox());
    EXPECT_EQ(b.vc().ruleRows().size(), 1);

    // A note rule with a value, or one that needs none, stays.
    Builder::set(b.vc().ruleRows()[0], rule(Field::isFavourite, Operator::isTrue));
    b.vc().addTaskRuleClicked();
    EXPECT_EQ(b.vc().ruleRows().size(), 1);
    EXPECT_EQ(b.vc().taskGroupRows().size(), 1);
}

TEST(QHQueryBuilder, AnEditedQueryKeepsItsIdentity)
{
    Builder b;
    QHSavedQuery existing(QUuid::createUuid(), "Work", QHSavedQuery::Combiner::any,
        { rule(Field::tag, Operator::is, "work") }, QDateTime(QDate(2023, 5, 1), QTime(8, 0), Qt::UTC));
    existing.taskGroup = QHTaskRuleGroup { { rule(Field::taskContext, Operator::is, "office") } };
    existing.symbolName = "briefcase";
    existing.tintColorName = "blue";
    // Stored before opening, so the last check can tell an overwrite from a second copy.
    QHQueryStore::shared().save(existing);
    b.show(existing);
    EXPECT_EQ(b.vc().ruleRows().size(), 1);
    EXPECT_EQ(b.vc().taskGroupRows().size(), 1);
    EXPECT_EQ(b.vc().nameField()->text(), "Work");
    // The placeholder of an edited query is its old name and not a suggestion made from its rules.
    EXPECT_EQ(b.vc().nameField()->placeholderText(), "Work");
    EXPECT_EQ(b.vc().saveButton()->text(), "Save");
    EXPECT_EQ(b.vc().combinerPopup()->currentIndex(), 1);
    EXPECT_FALSE(b.vc().hasUnsavedChanges());

    // This edit gives Cancel something to lose, so it asks instead of closing.
    Builder::set(b.vc().ruleRows()[0], rule(Field::tag, Operator::is, "home"));
    b.vc().cancelButton()->click();
    QMessageBox *ask = b.alert();
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->text(), "Discard Unsaved Changes?");
    EXPECT_EQ(ask->informativeText(), "You have unsaved query changes that will be lost.");
    ASSERT_EQ(ask->buttons().size(), 2);
    // The button is found by its text, so the test does not depend on the order of the buttons.
    QAbstractButton *keep = nullptr;
    for (QAbstractButton *button : ask->buttons()) {
        if (button->text() == "Keep Editing")
            keep = button;
    }
    ASSERT_TRUE(keep);
    keep->click();
    EXPECT_TRUE(b.popover->isVisible());

    // With the field empty the old name is used again, although the rule now says home.
    b.vc().nameField()->clear();
    b.vc().saveButton()->click();
    ASSERT_EQ(b.saved.size(), 1);
    const QHSavedQuery &saved = b.saved[0];
    // The identity, creation date, symbol and tint come from the edited query. The builder has to
    // carry them over, or each save would make a new query and lose its icon.
    EXPECT_EQ(saved.id, existing.id);
    EXPECT_EQ(saved.name, "Work");
    EXPECT_EQ(saved.createdDate, existing.createdDate);
    EXPECT_EQ(saved.symbolName, existing.symbolName);
    EXPECT_EQ(saved.tintColorName, existing.tintColorName);
    EXPECT_EQ(saved.rules, (QList<QHQueryRule> { rule(Field::tag, Operator::is, "home") }));
    // The same id replaces the stored query, so there is still only one.
    EXPECT_EQ(QHQueryStore::shared().loadAll().size(), 1);
}

TEST(QHQueryBuilder, TheLoadMenuOffersTheUsersOwnQueries)
{
    Builder b;
    // Neither the installed queries nor the ad hoc one may appear in the menu, so it shows a
    // single disabled entry in their place.
    QHQueryStore::shared().installDefaultQueries(true, true);
    QHSavedQuery adHoc(
        QUuid::createUuid(), "Ad Hoc Query", QHSavedQuery::Combiner::all, {}, QDateTime::currentDateTimeUtc());
    QHQueryStore::shared().save(adHoc);
    b.show();
    QMenu *menu = b.vc().loadQueryPopup()->menu();
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "No saved queries");
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    EXPECT_EQ(b.vc().loadQueryPopup()->text(), QString::fromUtf8("Load Saved Query…"));

    QHSavedQuery mine(QUuid::createUuid(), "Mine", QHSavedQuery::Combiner::all,
        { rule(Field::title, Operator::contains, "plan") }, QDateTime::currentDateTimeUtc());
    // Saved straight to the store while the builder is open, so the menu still has its old content
    // until it is read again.
    QHQueryStore::shared().save(mine);
    // New (with nothing to discard) reads the menu again and gives Return to New.
    b.vc().newButton()->click();
    EXPECT_TRUE(b.vc().newHasReturnKey());
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "Mine");

    // An unsaved change, so that loading another query has to ask first.
    Builder::set(b.vc().ruleRows()[0], rule(Field::tag, Operator::is, "x"));
    menu->actions()[0]->trigger();
    QMessageBox *ask = b.alert();
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->informativeText(), "You have unsaved changes that will be lost if you load a different query.");
    // The first button accepts the loss: the rows, name and button text below are those of the
    // loaded query.
    ask->buttons().first()->click();
    ASSERT_EQ(b.vc().ruleRows().size(), 1);
    EXPECT_EQ(b.vc().ruleRows()[0]->currentRule(), rule(Field::title, Operator::contains, "plan"));
    EXPECT_EQ(b.vc().nameField()->text(), "Mine");
    EXPECT_EQ(b.vc().saveButton()->text(), "Save");
    // Loading a query takes the Return key away from New again.
    EXPECT_FALSE(b.vc().newHasReturnKey());
    EXPECT_FALSE(b.vc().hasUnsavedChanges());
}

TEST(QHQueryBuilder, EscapeIsCancelAndReturnIsNewAfterNew)
{
    Builder b;
    b.show();
    // Before New has been used, Return neither closes the builder nor starts over.
    b.key(Qt::Key_Return);
    EXPECT_TRUE(b.popover->isVisible());
    // From here on Return acts as New, and with a changed rule it has to ask.
    b.vc().newClicked();
    Builder::set(b.vc().ruleRows()[0], rule(Field::tag, Operator::is, "x"));
    b.key(Qt::Key_Return);
    QMessageBox *ask = b.alert();
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->informativeText(), "You have unsaved changes that will be lost.");
    ask->buttons().first()->click();
    // After the answer the builder is back to one blank tag rule with nothing unsaved.
    EXPECT_EQ(b.vc().ruleRows()[0]->currentRule(), rule(Field::tag, Operator::is, ""));
    EXPECT_FALSE(b.vc().hasUnsavedChanges());
    // Nothing is left to lose, so Escape closes at once without a question.
    b.key(Qt::Key_Escape);
    EXPECT_FALSE(b.popover->isVisible());
}

TEST(QHQueryBuilder, RuleSummaries)
{
    // Fixes the default locale so that sizes are formatted in the same way on every machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // An expected phrase without a value means that the rule adds nothing to a suggested name.
    struct Case {
        QHQueryRule rule;
        std::optional<QString> phrase;
    };
    const QString open = QString::fromUtf8("\u2018"), close = QString::fromUtf8("\u2019");
    // A blank value gives no phrase where the rule needs a text, but a blank number of days reads
    // as 7. A value or operator without wording of its own falls back: priority 7 is shown as the
    // number, and a due date with the operator is gives just the field's name.
    for (const Case &c : {
             // Sizes use decimal units: 1500000 becomes 1.5 MB, and 2048 is 2.048 thousand, shown
             // as 2 KB. A text such as 2k is not a number and counts as zero. Tag paths are shown
             // with dashes in place of slashes, while project paths keep theirs.
             Case { rule(Field::content, Operator::contains, ""), std::nullopt },
             Case { rule(Field::content, Operator::doesNotContain, "x"), "Excludes " + open + "x" + close },
             Case { rule(Field::title, Operator::contains, "plan"), "Title contains " + open + "plan" + close },
             Case { rule(Field::dateModified, Operator::after, "2024-03-05"), QString("Modified after 2024-03-05") },
             Case { rule(Field::dateCreated, Operator::withinLastDays, ""), QString("Created within 7 days") },
             Case { rule(Field::isFavourite, Operator::isFalse), QString("Not Favourite") },
             Case { rule(Field::isDailyNote, Operator::isTrue), QString("Daily Notes") },
             Case { rule(Field::size, Operator::lessThan, "2048"), QString("Smaller than 2 KB") },
             Case { rule(Field::size, Operator::greaterThan, "1500000"), QString("Larger than 1.5 MB") },
             Case { rule(Field::size, Operator::greaterThan, "2k"), QString("Larger than Zero KB") },
             Case { rule(Field::taskDueDate, Operator::withinLastDays, ""), QString("Due in last 7 days") },
             Case { rule(Field::taskDueDate, Operator::beforeDaysFromToday, "3"),
                 QString("Due before 3 days from today") },
             Case { rule(Field::taskDueDate, Operator::is, "x"), QString("Task Due Date") },
             Case { rule(Field::taskScheduledDate, Operator::isNone), QString("Not Scheduled") },
             Case { rule(Field::taskScheduledDate, Operator::isNextWeek), QString("Scheduled Next Week") },
             Case { rule(Field::taskPriority, Operator::isNot, "2"), QString("Not Medium Priority") },
             Case { rule(Field::taskPriority, Operator::is, "7"), QString("7 Priority") },
             Case { rule(Field::taskCompletion, Operator::isFalse), QString("Incomplete Tasks") },
             Case { rule(Field::taskProject, Operator::isUnder, "a/b"), QString("Under a/b/") },
             Case { rule(Field::taskProject, Operator::is, ""), std::nullopt },
             Case { rule(Field::taskProject, Operator::isNone), QString("No project") },
             Case { rule(Field::taskContext, Operator::contains, "home"), QString("Context contains home") },
             Case { rule(Field::taskContext, Operator::isNot, "home"), QString("Not context: home") },
             Case { rule(Field::tag, Operator::isUnder, "a/b"), QString("Under a - b") },
             Case { rule(Field::tag, Operator::notUnder, "a"), QString("Not under a") },
             Case { rule(Field::tag, Operator::is, "work/x"), QString("work - x") },
             Case { rule(Field::tag, Operator::is, ""), std::nullopt },
         }) {
        // A failure prints the field and operator, which tell the cases apart where the phrases
        // alone would not.
        EXPECT_EQ(QHQueryBuilderViewController::ruleSummary(c.rule), c.phrase)
            << (QHQueryRule::rawValue(c.rule.field) + " " + QHQueryRule::rawValue(c.rule.op)).toStdString();
    }

    // A query without any phrase is untitled, and the name field shows its own placeholder.
    Builder b;
    b.show();
    Builder::set(b.vc().ruleRows()[0], rule(Field::content, Operator::contains, ""));
    // The fallback name is what suggestedName returns, but the field does not show it as a
    // placeholder.
    EXPECT_EQ(b.vc().suggestedName(), "Untitled Query");
    EXPECT_EQ(b.vc().nameField()->placeholderText(), QString::fromUtf8("Query name…"));
    // The default locale holds for the whole process, so it is set back for the tests that follow.
    QLocale::setDefault(QLocale::system());
}
