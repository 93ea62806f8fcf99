/*
 * Pins down the exact sentences made for reading tasks and notes aloud: titles cleaned of markup,
 * due days in words, and answers in a full and a shorter supporting form. The moment, the calendar
 * and mostly the locale are passed in, so the results do not depend on the clock or settings of
 * the machine. words() takes no locale, so its date test swaps the default one for a while. In the
 * task answers, overdue tasks come first and share one cap with the remaining items.
 */
#include "QHCore/Tasks/QHSpokenTask.h"

#include "tests/support/QHTestDates.h"

#include <gtest/gtest.h>

namespace {

// The order of these constants matters: the calendar is built from the zone, and the fixed moment
// further down is made by at(), which uses the zone too.
const QTimeZone berlin("Europe/Berlin");
const QHCalendar calendar(berlin);

// Takes a wall-clock time in Berlin and returns the same moment in UTC. In March 2024 before the
// change to summer time, 10:00 becomes 09:00 UTC.
QDateTime at(QDate day, QTime time = QTime(10, 0))
{
    return QDateTime(day, time, berlin).toUTC();
}

// Wednesday 13 March 2024, 10:00 in Berlin.
const QDateTime now = at(QDate(2024, 3, 13));

// Runs a test part in another default locale; the previous one comes back at the end of scope.
class ScopedLocale {
public:
    // The initialiser list runs before the body, so the previous default is saved before the new
    // one replaces it. Swapping these steps would make the destructor restore the wrong locale.
    explicit ScopedLocale(const char *name)
        : m_previous(QLocale())
    {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
    }
    ~ScopedLocale() { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};

// Makes items without a due date, for answers in which due days are not said.
QList<QHSpokenTask::Item> items(const QStringList &texts)
{
    QList<QHSpokenTask::Item> list;
    for (const QString &text : texts)
        list.append({ text, std::nullopt });
    return list;
}

} // namespace

TEST(QHSpokenTask, WordsDropMetadataMarkupAndAddresses)
{
    struct Case {
        const char *text;
        const char *words;
    };
    // Metadata is dropped, a tag loses its sign, slash and hyphens, and a link is read by its
    // shown text. An address inside a sentence becomes "link". A text made up only of an address
    // or only of metadata stays as written, so that something is left to say; only blank text
    // gives an empty result.
    const Case cases[] = {
        { "  Call the plumber due:2024-03-10  ", "Call the plumber" },
        { "Plan #work/deep-focus-mode today", "Plan work deep focus mode today" },
        { "Read [[Reading list|the list]] again", "Read the list again" },
        { "Read [[Reading list]] again", "Read Reading list again" },
        { "See https://example.com/a?b=1 for details", "See link for details" },
        { "  https://example.com/only  ", "https://example.com/only" },
        { "**Bold** and *soft* with `code`", "Bold and soft with code" },
        { "Read [the docs](https://example.com/docs)", "Read the docs" },
        { "due:2024-03-10 priority:high", "due:2024-03-10 priority:high" },
        { "Pay rent priority:high repeat:monthly", "Pay rent" },
        { " \n\t", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(QHSpokenTask::words(QString::fromUtf8(c.text)), QString::fromUtf8(c.words));
    }
}

TEST(QHSpokenTask, DateReferencesAreSaidInTheUsersLocale)
{
    {
        // The blocks keep the two locales apart, as each default is restored before the next one
        // is set. Day and month follow the locale's order, and the year is not said.
        ScopedLocale english("en_US");
        EXPECT_EQ(QHSpokenTask::words(QStringLiteral("Dentist @20240320")), QStringLiteral("Dentist March 20"));
    }
    {
        ScopedLocale german("de_DE");
        EXPECT_EQ(QHSpokenTask::words(QStringLiteral("Zahnarzt @20240320")), QStringLiteral("Zahnarzt 20. März"));
    }
    // Not a day: as written.
    EXPECT_EQ(QHSpokenTask::words(QStringLiteral("Ask @someone")), QStringLiteral("Ask @someone"));
}

TEST(QHSpokenTask, DueDaysAsPeopleSayThem)
{
    struct Case {
        QDate day;
        const char *english;
        const char *german;
    };
    // Today, tomorrow and yesterday stay English in both locales. Around Wednesday the 13th, the
    // 10th (three days back) and the 19th (six days ahead) are said as weekdays. The 20th is seven
    // days ahead, where the weekday would be the same as today's, so it gets a date. A day in
    // another calendar year also gets its year, even 5 March 2025, which is less than twelve
    // months away.
    const Case cases[] = {
        { QDate(2024, 3, 13), "today", "today" },
        { QDate(2024, 3, 14), "tomorrow", "tomorrow" },
        { QDate(2024, 3, 12), "yesterday", "yesterday" },
        { QDate(2024, 3, 16), "Saturday", "Samstag" },
        { QDate(2024, 3, 10), "Sunday", "Sonntag" },
        { QDate(2024, 3, 19), "Tuesday", "Dienstag" },
        { QDate(2024, 3, 20), "March 20", "20. März" },
        { QDate(2024, 4, 2), "April 2", "2. April" },
        { QDate(2025, 3, 5), "March 5, 2025", "5. März 2025" },
        { QDate(2023, 12, 31), "December 31, 2023", "31. Dezember 2023" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString());
        // Late in the evening counts the same day.
        EXPECT_EQ(QHSpokenTask::dueDay(at(c.day, QTime(23, 30)), now, calendar, QLocale(QStringLiteral("en_US"))),
            QString::fromUtf8(c.english));
        // Five past midnight in Berlin is 23:05 UTC on the day before, so the day has to be worked
        // out in the calendar's zone.
        EXPECT_EQ(QHSpokenTask::dueDay(at(c.day, QTime(0, 5)), now, calendar, QLocale(QStringLiteral("de_DE"))),
            QString::fromUtf8(c.german));
    }
}

// The arguments of answer() are, in order: the label, the items, whether to say their due days,
// the overdue items, the text for an empty result, the cap, the current moment, the calendar and
// the locale.
TEST(QHSpokenTask, AnswersForTasks)
{
    const QLocale english(QStringLiteral("en_US"));
    const QLocale german(QStringLiteral("de_DE"));
    const QString label = QStringLiteral("due today");

    // Three items, cap 10, due days not said: each task closed with a full stop.
    const auto three = QHSpokenTask::answer(label,
        items({ "Water the plants", "Call Anna!", "Buy milk due:2024-03-13" }), false, {}, "Nothing", 10, now,
        calendar, english);
    // Titles pass through the same cleaning as in words(), so the due date disappears. "Call
    // Anna!" keeps its own mark and gets no full stop after it.
    EXPECT_EQ(three.full, QStringLiteral("3 tasks due today: Water the plants. Call Anna! Buy milk."));
    EXPECT_EQ(three.supporting, QStringLiteral("3 tasks due today."));

    // Twelve items, cap 10: ten read out, two left.
    QStringList twelve;
    for (int i = 1; i <= 12; ++i)
        twelve.append(QStringLiteral("Task %1").arg(i));
    const auto capped = QHSpokenTask::answer(label, items(twelve), false, {}, "Nothing", 10, now, calendar, english);
    EXPECT_TRUE(capped.full.startsWith(QStringLiteral("12 tasks due today: Task 1. Task 2.")));
    EXPECT_TRUE(capped.full.endsWith(QStringLiteral("Task 10. And 2 more."))) << capped.full.toStdString();
    EXPECT_FALSE(capped.full.contains(QStringLiteral("Task 11")));

    // One overdue, one item, cap 1: the overdue task takes the room, with its due day.
    const QList<QHSpokenTask::Item> overdue { { "File taxes!", at(QDate(2024, 3, 11)) } };
    const QList<QHSpokenTask::Item> one { { "Water the plants", at(QDate(2024, 3, 13)) } };
    const auto full = QHSpokenTask::answer(label, one, true, overdue, "Nothing", 1, now, calendar, english);
    // The item that found no room is still counted, but neither named nor followed by "And 1
    // more". With a due day, the title keeps its "!" and the sentence goes on after a comma.
    EXPECT_EQ(full.full, QStringLiteral("One task overdue: File taxes!, due Monday. One task due today."));
    EXPECT_EQ(full.supporting, QStringLiteral("One task due today, 1 overdue."));
    // Cap 0 reads as 1; the due day follows the given locale.
    const auto zero = QHSpokenTask::answer(label, one, true, overdue, "Nothing", 0, now, calendar, german);
    // Only the weekday follows the locale; the sentence around it stays English.
    EXPECT_EQ(zero.full, QStringLiteral("One task overdue: File taxes!, due Montag. One task due today."));

    // Room left: items get their due day only when asked to.
    const auto said = QHSpokenTask::answer(label, one, true, overdue, "Nothing", 12, now, calendar, english);
    EXPECT_EQ(said.full,
        QStringLiteral("One task overdue: File taxes!, due Monday. One task due today: Water the plants, due today."));

    // Only overdue tasks; nothing at all.
    const auto onlyOverdue = QHSpokenTask::answer(label, {}, false, overdue, "Nothing", 10, now, calendar, english);
    // While something is overdue, the sentence for no items names the label. The text passed in
    // stands alone, in both forms, only when both lists are empty.
    EXPECT_TRUE(onlyOverdue.full.endsWith(QStringLiteral("Nothing due today."))) << onlyOverdue.full.toStdString();
    EXPECT_EQ(onlyOverdue.supporting, QStringLiteral("Nothing due today, 1 overdue."));
    const auto nothing
        = QHSpokenTask::answer(label, {}, false, {}, "You're all caught up.", 10, now, calendar, english);
    EXPECT_EQ(nothing.full, QStringLiteral("You're all caught up."));
    EXPECT_EQ(nothing.supporting, QStringLiteral("You're all caught up."));

    // More overdue than the cap: the rest counted, no room for the items.
    const QList<QHSpokenTask::Item> twoOverdue { { "A", at(QDate(2024, 3, 12)) }, { "B", at(QDate(2024, 3, 12)) } };
    const auto crowded = QHSpokenTask::answer(label, one, false, twoOverdue, "Nothing", 1, now, calendar, english);
    // "And 1 more" counts the overdue tasks beyond the cap, 2 - 1, and not the item due today.
    EXPECT_EQ(crowded.full, QStringLiteral("2 tasks overdue: A, due yesterday. And 1 more. One task due today."));
}

TEST(QHSpokenTask, AnswersForNotes)
{
    const auto none = QHSpokenTask::noteAnswer({}, QStringLiteral("garden"), 10);
    EXPECT_EQ(none.full, QStringLiteral("No notes match \"garden\"."));
    // With no match or a single one, the full sentence is short enough to serve as the supporting
    // text too.
    EXPECT_EQ(none.supporting, none.full);
    const auto one = QHSpokenTask::noteAnswer({ QStringLiteral("Garden plan") }, QStringLiteral("garden"), 10);
    EXPECT_EQ(one.full, QStringLiteral("One match: Garden plan."));
    EXPECT_EQ(one.supporting, one.full);
    const QStringList titles { QStringLiteral(" Garden plan "), QStringLiteral("Seeds?"), QStringLiteral("Tools") };
    // A cap of 0 reads as 1 here as well: one title is said and 3 - 1 = 2 are left.
    const auto capped = QHSpokenTask::noteAnswer(titles, QStringLiteral("garden"), 0);
    EXPECT_EQ(capped.full, QStringLiteral("3 notes match \"garden\": Garden plan. And 2 more."));
    // The supporting text quotes the first title with its outer spaces, while the full text trims
    // it. The two spaces after "First:" belong to the expected string.
    EXPECT_EQ(capped.supporting, QStringLiteral("3 matches for \"garden\". First:  Garden plan ."));
    const auto all = QHSpokenTask::noteAnswer(titles, QStringLiteral("garden"), 12);
    EXPECT_EQ(all.full, QStringLiteral("3 notes match \"garden\": Garden plan. Seeds? Tools."));
}
