// The graph filter bar offscreen, typed into through QtTest on a clock the test turns: the
// debounced search, Reset, and the tag menu's order and fall-back.

#include "Quillhive/GraphView/QHGraphFilterBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// One-shot calls that fire when the test moves the time past them.
struct FakeClock {
    struct Pending {
        // The absolute time on this clock, not the delay: a call of 250 made at 250 is due at 500.
        qint64 due;
        std::function<void()> fire;
        bool cancelled = false;
    };
    qint64 now = 0;
    QList<std::shared_ptr<Pending>> pending;

    QHGraphFilterBar::OneShot oneShot()
    {
        // The returned function captures this clock by pointer, so the clock must outlive whatever
        // holds it.
        return [this](int delayMS, std::function<void()> fire) -> std::function<void()> {
            auto call = std::make_shared<Pending>(Pending { now + delayMS, std::move(fire) });
            pending.append(call);
            // Cancelling only sets a flag on the shared record, so it has no effect on a call that
            // has already fired and left the list.
            return [call] { call->cancelled = true; };
        };
    }
    void advance(qint64 ms)
    {
        now += ms;
        // The list is taken out before anything fires. A callback that schedules another call then
        // appends to the new list, not to the one being walked, and its call waits for the next
        // advance even with no delay.
        const QList<std::shared_ptr<Pending>> calls = std::exchange(pending, {});
        for (const auto &call : calls) {
            if (call->cancelled)
                continue;
            // A call fires at exactly its due time, which the 249 and 1 steps of the typing test
            // rely on.
            if (call->due <= now)
                call->fire();
            else
                pending.append(call);
        }
    }
};

struct RecordingDelegate : QHGraphFilterBarDelegate {
    QStringList searches;
    QList<std::optional<QString>> tags;
    QList<bool> orphans;
    int resets = 0;
    void graphFilterBarDidChangeSearch(QHGraphFilterBar *, const QString &text) override { searches.append(text); }
    void graphFilterBarDidToggleOrphans(QHGraphFilterBar *, bool show) override { orphans.append(show); }
    void graphFilterBarDidSelectTag(QHGraphFilterBar *, const std::optional<QString> &tag) override
    {
        tags.append(tag);
    }
    void graphFilterBarDidReset(QHGraphFilterBar *) override { ++resets; }
};

class GraphFilterBarTest : public ::testing::Test {
protected:
    // The bar is declared last and so destroyed first, while the clock and the delegate it refers
    // to still exist.
    FakeClock clock;
    RecordingDelegate delegate;
    QHGraphFilterBar bar;

    void SetUp() override
    {
        bar.setOneShot(clock.oneShot());
        bar.setDelegate(&delegate);
        bar.resize(600, QHGraphFilterBar::barHeight);
        bar.show();
    }
    // Qt emits activated for a user's choice and not for setCurrentIndex, so the signal is sent by
    // hand after the index is set.
    void choose(int index)
    {
        bar.tagPopup()->setCurrentIndex(index);
        emit bar.tagPopup()->activated(index);
    }
};

} // namespace

TEST_F(GraphFilterBarTest, QuickTypingSendsOneSearchAQuarterSecondAfterTheLastKey)
{
    // The clock stands still while the three keys arrive, so their searches fall due together. One
    // result means that each key cancelled the search before it.
    QTest::keyClicks(bar.searchField(), QStringLiteral("abc"));
    clock.advance(249);
    EXPECT_TRUE(delegate.searches.isEmpty());
    clock.advance(1);
    EXPECT_EQ(delegate.searches, QStringList({ QStringLiteral("abc") }));
    // Emptying the field sends an empty search.
    bar.searchField()->selectAll();
    QTest::keyClick(bar.searchField(), Qt::Key_Backspace);
    clock.advance(250);
    EXPECT_EQ(delegate.searches, QStringList({ QStringLiteral("abc"), QString() }));
}

TEST_F(GraphFilterBarTest, ResetDropsThePendingSearchAndRestoresTheControls)
{
    bar.setTags({ QStringLiteral("work") });
    // Tags start at index 2 of the menu, after "All Tags" at 0, so this picks "work".
    choose(2);
    bar.orphanToggle()->click();
    // The toggle starts checked, so one click reports false.
    EXPECT_EQ(delegate.orphans, QList<bool>({ false }));
    QTest::keyClicks(bar.searchField(), QStringLiteral("ab"));
    QTest::mouseClick(bar.resetButton(), Qt::LeftButton);
    // Far past the quarter second: a search that Reset had not cancelled would have been sent by
    // now.
    clock.advance(1000);
    EXPECT_TRUE(delegate.searches.isEmpty());
    EXPECT_EQ(delegate.resets, 1);
    EXPECT_TRUE(bar.searchField()->text().isEmpty());
    EXPECT_TRUE(bar.orphanToggle()->isChecked());
    EXPECT_EQ(bar.tagPopup()->currentIndex(), 0);
}

TEST_F(GraphFilterBarTest, TagsAreListedInCodePointOrder)
{
    bar.setTags({ QStringLiteral("beta"), QStringLiteral("Alpha"), QStringLiteral("alpha") });
    EXPECT_EQ(bar.tagPopup()->itemText(0), QStringLiteral("All Tags"));
    // Capitals come before small letters by code point: A is 65, a is 97 and b is 98.
    EXPECT_EQ(bar.tagTitles(), QStringList({ QStringLiteral("Alpha"), QStringLiteral("alpha"), QStringLiteral("beta") }));
    // Beyond the first plane: by code point, not by UTF-16 unit.
    bar.setTags({ QStringLiteral("\U0001F600"), QStringLiteral("\uFF21") });
    // In UTF-16 U+1F600 begins with the unit D83D, which is less than FF21, so sorting by unit
    // would put it first.
    EXPECT_EQ(bar.tagTitles(), QStringList({ QStringLiteral("\uFF21"), QStringLiteral("\U0001F600") }));
}

TEST_F(GraphFilterBarTest, ChosenTagStaysWhileItExistsAndFallsBackSilently)
{
    bar.setTags({ QStringLiteral("a"), QStringLiteral("b") });
    // With two tags, index 3 is "b"; index 0 is reported as no tag.
    choose(3);
    choose(0);
    choose(3);
    EXPECT_EQ(delegate.tags, QList<std::optional<QString>>({ QStringLiteral("b"), std::nullopt, QStringLiteral("b") }));
    bar.setTags({ QStringLiteral("0"), QStringLiteral("b") });
    EXPECT_EQ(bar.tagPopup()->currentText(), QStringLiteral("b"));
    bar.setTags({ QStringLiteral("a") });
    EXPECT_EQ(bar.tagPopup()->currentIndex(), 0);
    // Falling back to "All Tags" changes the menu without telling the delegate: the count stays at
    // the three choices made above.
    EXPECT_EQ(delegate.tags.size(), 3);
}
