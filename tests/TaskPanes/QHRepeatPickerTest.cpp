// The repeat picker offscreen: the Repeat menu's items and ticks for a task's rule, and the custom
// editor's rows, captions, typing, Done and Cancel.

#include "Quillhive/TaskPanes/QHRepeatChoice.h"
#include "Quillhive/TaskPanes/QHRepeatCustomViewController.h"
#include "Quillhive/Widgets/QHPopover.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/support/QHTestDates.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Custom = QHTaskRepeat::Custom;

// One menu row as the tests compare it. The tick defaults to off, so an expected row can be
// written as its title alone.
struct Item {
    QString title;
    bool ticked = false;
    friend bool operator==(const Item &, const Item &) = default;
};

// GoogleTest finds this printer by argument lookup, so it has to stay in the same namespace as
// Item. Failed list comparisons then show readable rows.
void PrintTo(const Item &item, std::ostream *out)
{
    *out << (item.ticked ? "[x] " : "") << item.title.toStdString();
}

// The time zone is declared before the calendar because members are built in that order, and the
// calendar has to be read after the zone is set. The finished list gathers what every editor made
// here reports, with nullopt standing for a cancel.
class RepeatPicker : public ::testing::Test {
protected:
    // The default locale is shared by the whole process. The expected captions, such as "Mon, 6
    // May", are in British form, and TearDown sets the C locale so later tests do not inherit this
    // one.
    void SetUp() override { QLocale::setDefault(QLocale(QStringLiteral("en_GB"))); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    QDateTime day(int year, int month, int dayOfMonth) const { return calendar.startOfDay(QDate(year, month, dayOfMonth)); }
    // Separators are kept as rows of their own, so a position in this list is also the position in
    // the menu's actions.
    static QList<Item> items(const QMenu &menu)
    {
        QList<Item> made;
        for (const QAction *action : menu.actions())
            made.append({ action->isSeparator() ? QStringLiteral("---") : action->text(), action->isChecked() });
        return made;
    }
    // A null written rule opens the editor as for a task that does not repeat, with the anchor day
    // supplying the defaults. The finish handler appends to the fixture's list, so an editor must
    // not outlive the fixture.
    std::unique_ptr<QHRepeatCustomViewController> editor(const char *written, const QDateTime &anchor,
        const std::optional<QDateTime> &planned = std::nullopt, const std::optional<QDateTime> &due = std::nullopt)
    {
        const std::optional<QHTaskRepeat> rule
            = written ? QHTaskRepeat::fromWritten(QString::fromUtf8(written)) : std::nullopt;
        auto made = std::make_unique<QHRepeatCustomViewController>(Custom(rule, anchor, calendar), planned, due);
        made->onFinish = [this](const std::optional<QHTaskRepeat> &rule) { finished.append(rule); };
        made->show();
        return made;
    }
    // Reads the tooltips because they hold the full day names, in the order of the buttons.
    static QStringList checkedDays(const QHRepeatCustomViewController &editor)
    {
        QStringList days;
        for (const QToolButton *button : editor.dayButtons) {
            if (button->isChecked())
                days.append(button->toolTip());
        }
        return days;
    }

    QHScopedTimeZone zone { "Europe/Berlin" };
    QHCalendar calendar = QHCalendar::current();
    QList<std::optional<QHTaskRepeat>> finished;
};

} // namespace

TEST_F(RepeatPicker, TheMenuTicksTheTasksRuleAndAddsItWhenNoChoiceIsIt)
{
    // 2024-05-06 was a Monday.
    const QDateTime monday = day(2024, 5, 6);
    // All but the first two titles come from the anchor: 6 May 2024 is a Monday, the 6th, and the
    // first Monday of its month.
    const QList<Item> choices { { "Every Day" }, { "Every Weekday" }, { "Every Week on Monday" },
        { "Every Month on the 6th" }, { "Every Month on the 1st Monday" }, { "Every Year on 6 May" } };
    // The ticked index counts rows of the whole menu: 0 is "No Repeat", 1 a separator, and the six
    // choices are 2 to 7. So 3 is "Every Weekday" and 4 is "Every Week on Monday". With -1 nothing
    // in the fixed part is ticked, as the extra row brings its own tick.
    const auto expected = [&](int ticked, const QList<Item> &extra) {
        QList<Item> made { { "No Repeat" }, { "---" } };
        made.append(choices);
        made.append({ "---" });
        made.append(extra);
        made.append({ "Custom\u2026" });
        if (ticked >= 0)
            made[ticked].ticked = true;
        return made;
    };
    struct Case {
        const char *written;
        QList<Item> items;
    };
    // A two-week interval matches none of the fixed choices, so the menu gains a ticked row for it
    // instead of showing the task as not repeating.
    const Case cases[] = {
        { nullptr, expected(0, {}) },
        { "weekdays", expected(3, {}) },
        { "weekly", expected(4, {}) },
        { "2weeks", expected(-1, { { "Every 2 weeks on Monday", true } }) },
    };
    for (const Case &c : cases) {
        const std::optional<QHTaskRepeat> rule
            = c.written ? QHTaskRepeat::fromWritten(QString::fromUtf8(c.written)) : std::nullopt;
        QList<std::optional<QHTaskRepeat>> chosen;
        int customs = 0;
        // The handlers refer to locals of this pass of the loop, which is enough because the menu
        // is triggered and destroyed within the same pass.
        const std::unique_ptr<QMenu> menu(QHRepeatChoice::menu(
            rule, monday, [&](QAction *item) { chosen.append(QHRepeatChoice::of(item)->rule); },
            [&](QAction *item) {
                // The custom item carries no choice, which sets it apart from "No Repeat", whose
                // choice exists but holds no rule.
                EXPECT_FALSE(QHRepeatChoice::of(item));
                ++customs;
            }));
        EXPECT_EQ(menu->menuAction()->text(), QStringLiteral("Repeat"));
        EXPECT_FALSE(menu->icon().isNull());
        EXPECT_EQ(items(*menu), c.items) << (c.written ? c.written : "no rule");

        // Every rule item hands back its rule, "No Repeat" none; "Custom…" calls the other handler.
        const QList<QAction *> actions = menu->actions();
        actions[0]->trigger();
        actions[2]->trigger();
        actions.last()->trigger();
        // Two of the three triggers reach the choice handler. The size is asserted first because
        // the next checks index into the list.
        ASSERT_EQ(chosen.size(), 2);
        EXPECT_EQ(chosen[0], std::nullopt);
        EXPECT_EQ(chosen[1], QHTaskRepeat(1, QHTaskRepeat::Unit::day));
        EXPECT_EQ(customs, 1);
        if (c.items.size() > 11) {
            actions[actions.size() - 2]->trigger();
            EXPECT_EQ(chosen.last(), rule);
        }
    }
}

TEST_F(RepeatPicker, TheEditorShowsTheRowsOfItsUnitAndCountsFromDoneOnlyForAPlainInterval)
{
    // 2024-05-06 was a Monday.
    const auto opened = editor(nullptr, day(2024, 5, 6));
    QHRepeatCustomViewController &e = *opened;
    EXPECT_EQ(e.intervalField->text(), QStringLiteral("1"));
    EXPECT_EQ(e.unitPopup->currentText(), QStringLiteral("week"));
    EXPECT_EQ(checkedDays(e), QStringList { QStringLiteral("Monday") });
    EXPECT_FALSE(e.weekRow->isHidden());
    EXPECT_TRUE(e.monthRows->isHidden());
    EXPECT_TRUE(e.yearLabel->isHidden());
    EXPECT_FALSE(e.countRows->isHidden());
    EXPECT_EQ(e.fromDateRadio->text(), QStringLiteral("The scheduled date"));
    EXPECT_EQ(e.summaryLabel->text(), QStringLiteral("Every week on Monday"));

    // No weekday left: the row shows the anchor's, and the rule stays a plain interval.
    e.dayButtons[0]->click();
    EXPECT_TRUE(e.custom().weekdays.empty());
    EXPECT_EQ(checkedDays(e), QStringList { QStringLiteral("Monday") });
    EXPECT_FALSE(e.countRows->isHidden());
    // The shown Monday counts as chosen: with Wednesday the rule is no plain interval.
    e.dayButtons[2]->click();
    EXPECT_EQ(e.custom().weekdays, (std::set<int> { 1, 3 }));
    EXPECT_EQ(checkedDays(e), (QStringList { QStringLiteral("Monday"), QStringLiteral("Wednesday") }));
    EXPECT_TRUE(e.countRows->isHidden());
    EXPECT_EQ(e.summaryLabel->text(), QStringLiteral("Every week on Monday and Wednesday"));

    e.unitPopup->setCurrentIndex(2);
    // A change of index made by code does not send the combo box's activated signal, so the test
    // calls the handler itself, as it does after the later changes of index.
    e.unitChanged();
    EXPECT_TRUE(e.weekRow->isHidden());
    EXPECT_FALSE(e.monthRows->isHidden());
    EXPECT_FALSE(e.countRows->isHidden()) << "the 6th is the anchor's own date";
    // Index 31 is the last-day entry. That is not the anchor's own date, the 6th, so the rule
    // stops being a plain interval and the counting rows go away.
    e.datePopup->setCurrentIndex(31);
    e.dateChanged();
    EXPECT_EQ(e.summaryLabel->text(), QStringLiteral("Every month on the last day"));
    EXPECT_TRUE(e.countRows->isHidden());
    EXPECT_FALSE(e.datePopup->isHidden());
    e.byWeekdayRadio->click();
    // The date popup is disabled, not hidden, so the row keeps its place while the weekday form is
    // in use.
    EXPECT_FALSE(e.datePopup->isEnabled());
    EXPECT_TRUE(e.ordinalPopup->isEnabled());
    e.ordinalPopup->setCurrentIndex(4);
    e.weekdayPopup->setCurrentIndex(4);
    // One call takes up both popups: ordinal 4 is "last" and weekday 4 is Friday.
    e.ordinalChanged();
    EXPECT_EQ(e.summaryLabel->text(), QStringLiteral("Every month on the last Friday"));

    e.unitPopup->setCurrentIndex(3);
    e.unitChanged();
    EXPECT_TRUE(e.monthRows->isHidden());
    EXPECT_FALSE(e.yearLabel->isHidden());
    // The year form offers nothing to pick here and takes its day from the anchor.
    EXPECT_EQ(e.yearLabel->text(), QStringLiteral("on 6 May"));

    // Counting from done hides the detail rows and says from which day.
    e.unitPopup->setCurrentIndex(1);
    e.unitChanged();
    // The weekdays chosen earlier, Monday and Wednesday, outlasted the changes of unit. Switching
    // Wednesday off leaves only the anchor's Monday, which is a plain interval again, so the
    // counting rows return.
    e.dayButtons[2]->click();
    ASSERT_FALSE(e.countRows->isHidden());
    e.fromDoneRadio->click();
    EXPECT_TRUE(e.weekRow->isHidden());
    EXPECT_EQ(e.summaryLabel->text(), QStringLiteral("1 week after the day it\u2019s done"));
    EXPECT_TRUE(e.nextLabel->text().startsWith(QStringLiteral("Next: "))) << e.nextLabel->text().toStdString();
    EXPECT_TRUE(e.nextLabel->text().endsWith(QStringLiteral(", if done Mon, 6 May"))) << e.nextLabel->text().toStdString();

    // With a due date the rule counts from that date, Wednesday 8 May. One week on, due becomes
    // the 15th and scheduled the 13th, so the two days between them are kept.
    const auto withDue = editor("weekly", day(2024, 5, 8), day(2024, 5, 6), day(2024, 5, 8));
    EXPECT_EQ(withDue->fromDateRadio->text(), QStringLiteral("The due date"));
    EXPECT_EQ(withDue->nextLabel->text(), QStringLiteral("Next: Mon, 13 May, due Wed, 15 May"));
}

TEST_F(RepeatPicker, TypingChangesTheRuleOnlyForAWholeNumberAndDoneClampsWhatIsTyped)
{
    const auto opened = editor(nullptr, day(2024, 5, 6));
    QHRepeatCustomViewController &e = *opened;
    e.intervalField->setFocus();
    // Selecting first makes the typed 3 replace the 1 already there instead of joining it.
    e.intervalField->selectAll();
    QTest::keyClicks(e.intervalField, QStringLiteral("3"));
    EXPECT_EQ(e.custom().interval, 3);
    EXPECT_EQ(e.unitPopup->itemText(0), QStringLiteral("days"));
    EXPECT_EQ(e.unitPopup->currentText(), QStringLiteral("weeks"));
    EXPECT_EQ(e.summaryLabel->text(), QStringLiteral("Every 3 weeks on Monday"));
    EXPECT_EQ(e.intervalField->text(), QStringLiteral("3"));

    // None of these is a whole number from 1 to 999, so the rule keeps its last good value, 3,
    // while the field may hold unfinished text.
    for (const char *typed : { "0", "1000", "ab", "1.5", "" }) {
        e.intervalField->setText(QString::fromLatin1(typed));
        e.intervalTextChanged();
        EXPECT_EQ(e.custom().interval, 3) << typed;
        EXPECT_EQ(e.summaryLabel->text(), QStringLiteral("Every 3 weeks on Monday")) << typed;
    }

    struct Case {
        const char *typed;
        int interval;
    };
    // Done looks at the field once more: 0 is raised to 1, 1000 is lowered to 999, and text that
    // is no number leaves the rule's 3. Each case needs a fresh editor so that it starts from 3
    // again.
    for (const Case c : { Case { "0", 1 }, Case { "1000", 999 }, Case { "12", 12 }, Case { "x", 3 } }) {
        const auto fresh = editor("3weeks", day(2024, 5, 6));
        fresh->intervalField->setText(QString::fromLatin1(c.typed));
        fresh->doneClicked();
        ASSERT_TRUE(finished.last());
        EXPECT_EQ(finished.last()->interval, c.interval) << c.typed;
    }

    // Return is Done, committing what is typed; Escape is Cancel.
    finished.clear();
    e.intervalField->setText(QString());
    QTest::keyClicks(e.intervalField, QStringLiteral("5"));
    QTest::keyClick(e.intervalField, Qt::Key_Return);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished[0], QHTaskRepeat::fromWritten(QStringLiteral("5weeks")));
    // The editor has already finished once and still answers, because closing is left to whoever
    // set the finish handler.
    QTest::keyClick(e.intervalField, Qt::Key_Escape);
    ASSERT_EQ(finished.size(), 2);
    EXPECT_EQ(finished[1], std::nullopt);
}

TEST_F(RepeatPicker, TheFinishingHandlerClosesThePopoverAndAppliesOnlyARule)
{
    QWidget owner;
    owner.resize(300, 200);
    owner.show();
    const auto popover = new QHPopover(&owner);
    auto *e = new QHRepeatCustomViewController(Custom(std::nullopt, day(2024, 5, 6), calendar), std::nullopt, std::nullopt);
    popover->setContentWidget(e);
    QList<QHTaskRepeat> applied;
    // The wrapper closes the popover on either outcome and passes on only a real rule, so the
    // inner handler never has to deal with a cancel.
    e->onFinish = QHRepeatCustomViewController::finishing(popover, [&](const QHTaskRepeat &rule) { applied.append(rule); });
    popover->showRelativeTo(QRect(10, 10, 20, 20), &owner, Qt::BottomEdge);
    ASSERT_TRUE(popover->isVisible());
    e->cancelClicked();
    EXPECT_FALSE(popover->isVisible());
    EXPECT_TRUE(applied.isEmpty());

    // The same editor is shown a second time, so closing the popover must not destroy its content.
    popover->showRelativeTo(QRect(10, 10, 20, 20), &owner, Qt::BottomEdge);
    e->doneClicked();
    EXPECT_FALSE(popover->isVisible());
    // An untouched editor gives a plain weekly rule. The Monday shown in its row comes from the
    // anchor and is not written into the rule.
    EXPECT_EQ(applied, QList<QHTaskRepeat> { QHTaskRepeat(1, QHTaskRepeat::Unit::week) });
}
