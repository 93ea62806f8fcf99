// The option picker and the date picker on their own: their sizes, what the filter lists, the
// keys, and what each reports.

#include "Quillhive/PropertiesBlock/QHPropertyCalendarController.h"
#include "Quillhive/PropertiesBlock/QHPropertyPickerController.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

namespace {

using Item = QHPropertyPickerController::Item;

// The title doubles as the id, so tests can check a picked item by its text.
QList<Item> items(const QStringList &titles)
{
    QList<Item> list;
    for (const QString &title : titles)
        list.append(Item { title, title, std::nullopt, true, false, false, std::nullopt });
    return list;
}

std::unique_ptr<QHPropertyPickerController> picker(
    QList<Item> choices, std::optional<QString> footer = std::nullopt, bool multiple = false)
{
    // "Nothing" is the text of the empty label. Without a footer argument none is passed on.
    auto made = std::make_unique<QHPropertyPickerController>(std::move(choices), multiple, QStringLiteral("Set"),
        QStringLiteral("Nothing"), std::move(footer), QHPropertiesBlockStyle::current());
    return made;
}

} // namespace

TEST(Pickers, ThePickerSizesItselfByRowsDetailsAndFooter)
{
    auto three = picker(items({ "Todo", "Doing", "Done" }));
    three->load();
    // 40 + 3 rows of 28 + 8 = 132.
    EXPECT_EQ(three->preferredContentSize(), QSize(270, 132));

    auto empty = picker(items({ "Todo", "Doing", "Done" }), QStringLiteral("Edit options in the Property Manager…"));
    empty->load();
    // Setting the filter is enough to change the preferred size; load() is not called again.
    empty->searchField()->setText(QStringLiteral("zzz"));
    EXPECT_EQ(empty->preferredContentSize(), QSize(270, 118));
    // The picker is never shown, so isVisible() would be false regardless; isHidden() tells the
    // label's own state.
    EXPECT_FALSE(empty->emptyLabel()->isHidden());
    EXPECT_EQ(empty->emptyLabel()->text(), QStringLiteral("Nothing"));

    QStringList twenty;
    for (int i = 0; i < 20; ++i)
        twenty << QStringLiteral("Item %1").arg(i);
    QList<Item> detailed = items(twenty);
    // One item with a detail changes the whole picker: it becomes 340 wide and every row 56 high.
    detailed[4].detail = QStringLiteral("What it is for");
    auto wide = picker(detailed);
    wide->load();
    // Twenty rows of 56 would need 1120; the list stops at 336, which is six of them, and scrolls.
    EXPECT_EQ(wide->preferredContentSize(), QSize(340, 40 + 336 + 8));
    EXPECT_EQ(wide->list()->rowHeight, 56);
}

TEST(Pickers, TheFilterListsMatchesFreeTextAndClearInTheirPlaces)
{
    auto p = picker(items({ "Project", "Approved", "High", "Low" }));
    p->freeTextLabel = [](const QString &text) { return QStringLiteral("Use “%1”").arg(text); };
    p->clearTitle = QStringLiteral("Clear");
    p->load();
    EXPECT_EQ(p->entryTitles(), (QStringList { "Project", "Approved", "High", "Low", "Clear" }));
    struct Case {
        QString filter;
        QStringList titles;
    };
    // Matching ignores case and looks inside words, so "pro" also finds Approved. Free text comes
    // first unless the filter equals a title, as "high" does. Blanks count as no filter, and only
    // then is Clear listed.
    const Case cases[] = {
        { QStringLiteral("pro"), { "Use “pro”", "Project", "Approved" } },
        { QStringLiteral("high"), { "High" } },
        { QStringLiteral("Hig"), { "Use “Hig”", "High" } },
        { QStringLiteral("  "), { "Project", "Approved", "High", "Low", "Clear" } },
    };
    for (const Case &c : cases) {
        p->searchField()->setText(c.filter);
        EXPECT_EQ(p->entryTitles(), c.titles) << c.filter.toStdString();
        // Each new filter puts the highlight back on the first entry, whatever it is.
        EXPECT_EQ(p->highlighted(), 0);
    }
    QString freeText;
    p->onFreeText = [&](const QString &text) { freeText = text; };
    p->searchField()->setText(QStringLiteral("Hig"));
    // The highlighted first entry is the free text, so Return reports what was typed, not the
    // label around it.
    QTest::keyClick(p->searchField(), Qt::Key_Return);
    EXPECT_EQ(freeText, QStringLiteral("Hig"));
}

TEST(Pickers, ThePickersKeysMoveWithinTheListTakeAndCancel)
{
    auto p = picker(items({ "a", "b" }));
    p->load();
    QStringList picked;
    int cancels = 0;
    p->onPick = [&](const Item &item) { picked << item.id; };
    p->onCancel = [&] { ++cancels; };
    QTest::keyClick(p->searchField(), Qt::Key_Up);
    EXPECT_EQ(p->highlighted(), 0);
    QTest::keyClick(p->searchField(), Qt::Key_Down);
    // The second Down has nowhere to go: the highlight stops at the last entry and does not wrap.
    QTest::keyClick(p->searchField(), Qt::Key_Down);
    EXPECT_EQ(p->highlighted(), 1);
    QTest::keyClick(p->searchField(), Qt::Key_Return);
    EXPECT_EQ(picked, QStringList { "b" });
    p->searchField()->setText(QStringLiteral("nothing"));
    // Nothing matches and no free text is offered, so Return picks nothing and the count stays at
    // 1.
    QTest::keyClick(p->searchField(), Qt::Key_Return);
    EXPECT_EQ(picked.size(), 1);
    QTest::keyClick(p->searchField(), Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);

    QList<Item> chosen = items({ "x", "y" });
    chosen[1].isChecked = true;
    auto multiple = picker(chosen, std::nullopt, true);
    multiple->load();
    std::optional<Item> last;
    multiple->onPick = [&](const Item &item) { last = item; };
    multiple->searchField()->setText(QStringLiteral("y"));
    QTest::keyClick(multiple->searchField(), Qt::Key_Return);
    ASSERT_TRUE(last);
    // The item was checked before Return; it is reported with its new state, not the old one. The
    // filter stays, so more can be picked.
    EXPECT_FALSE(last->isChecked);
    EXPECT_EQ(multiple->searchField()->text(), QStringLiteral("y"));
    EXPECT_EQ(multiple->list()->accessibleLabel(0), QStringLiteral("y"));
}

TEST(Pickers, TheCalendarFitsItsButtonsAndReportsEachAction)
{
    // The buttons need 20 more than their own width, with a minimum of 200: 150 + 20 falls short
    // of it, 250 + 20 does not.
    EXPECT_EQ(QHPropertyCalendarController::contentWidth(150), 200);
    EXPECT_EQ(QHPropertyCalendarController::contentWidth(250), 270);

    QHPropertyCalendarController day(std::nullopt, false);
    int reports = 0;
    day.onChange = [&](std::optional<QDateTime>) { ++reports; };
    day.load();
    EXPECT_FALSE(day.timeEdit());
    EXPECT_EQ(day.todayButton()->text(), QStringLiteral("Today"));
    // Without a date the calendar opens on today, but that is no choice and is not reported.
    EXPECT_EQ(day.calendar()->selectedDate(), QDate::currentDate());
    EXPECT_EQ(reports, 0);
    const int w = day.preferredContentSize().width();
    // Two buttons share the width less 20 at the sides and 8 between them: 121 each at a width of
    // 270.
    EXPECT_EQ(day.todayButton()->width(), (w - 20 - 8) / 2);

    QHPropertyCalendarController required(QDateTime(QDate(2024, 5, 6), QTime(14, 30)), true);
    // Set before load(), which lays out the buttons; without Clear, Today or Now takes the full
    // width less 20.
    required.allowsClear = false;
    std::vector<std::optional<QDateTime>> seen;
    required.onChange = [&](std::optional<QDateTime> date) { seen.push_back(date); };
    required.load();
    ASSERT_TRUE(required.timeEdit());
    EXPECT_EQ(required.todayButton()->text(), QStringLiteral("Now"));
    EXPECT_FALSE(required.clearButton());
    EXPECT_EQ(required.todayButton()->width(), required.preferredContentSize().width() - 20);
    EXPECT_EQ(required.date(), QDateTime(QDate(2024, 5, 6), QTime(14, 30)));

    QHPropertyCalendarController clearable(std::nullopt, false);
    // Writes to the same vector as the picker above, so the size of 1 below also shows that the
    // other reported nothing when it loaded.
    clearable.onChange = [&](std::optional<QDateTime> date) { seen.push_back(date); };
    clearable.load();
    clearable.clearButton()->click();
    ASSERT_EQ(seen.size(), 1u);
    // Clearing is reported as an empty optional, not as an invalid date.
    EXPECT_FALSE(seen[0].has_value());
}
