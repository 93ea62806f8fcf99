// Stamps of a day or a moment in a task's comments: the texts in pinned locales and zones, and
// where the stamp and the caret go while the comments are edited or not.

#include "QHCore/Tasks/QHTaskCommentStamp.h"

#include <gtest/gtest.h>

namespace Stamp = QHTaskCommentStamp;

TEST(TaskCommentStamp, TextsFollowTheLocaleAndTheZone)
{
    // 23:30 in London is half past midnight of the next day in Berlin.
    const QDateTime moment(QDate(2025, 3, 14), QTime(23, 30), QTimeZone::utc());
    struct Case {
        const char *locale;
        const char *zone;
        bool withTime;
        QString expected;
    };
    // The American time has a narrow no-break space before PM, and an ordinary space would not
    // match. The Berlin rows show Saturday the 15th with or without the time, so the zone decides
    // the date as well.
    const QList<Case> cases = {
        { "en_US", "UTC", false, QStringLiteral("Fri, Mar 14, 2025") },
        { "en_US", "UTC", true, QStringLiteral("Fri, Mar 14, 2025, 11:30\u202FPM") },
        { "en_GB", "Europe/Berlin", true, QStringLiteral("Sat, 15 Mar 2025, 00:30") },
        { "de_DE", "Europe/Berlin", false, QStringLiteral("Sa., 15. März 2025") },
        { "de_DE", "UTC", true, QStringLiteral("Fr., 14. März 2025, 23:30") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.zone + (c.withTime ? " with time" : ""));
        EXPECT_EQ(Stamp::text(moment, c.withTime, QString::fromLatin1(c.locale), QTimeZone(c.zone)), c.expected);
    }
}

TEST(TaskCommentStamp, TheStampGoesAfterTheIndentationOrOnANewLastLine)
{
    const QString stamp = QStringLiteral("Fri 14");
    struct Case {
        const char *name;
        QString comment;
        // An offset into the comment, which may lie outside it. It counts only while editing;
        // otherwise the stamp goes to the end, wherever the cursor is.
        qsizetype cursor;
        bool editing;
        QString result;
        qsizetype caret;
    };
    // The stamp and its space add 7 characters. In the first case the text of the line starts at
    // 8, so a caret at 12 moves to 19; a caret at 7, still among the tabs, stays. 99 is cut to the
    // length 7 and ends at 14. When not editing, "one" gets a line break first, 3 + 1 + 7 = 11; a
    // comment that is empty or ends with a break gets no other.
    const QList<Case> cases = {
        { "caret inside an indented line", QStringLiteral("first\n\t\tsecond line"), 12, true,
            QStringLiteral("first\n\t\tFri 14 second line"), 19 },
        { "caret in the leading tabs stays", QStringLiteral("first\n\t\tsecond"), 7, true,
            QStringLiteral("first\n\t\tFri 14 second"), 7 },
        { "caret at the first character of the text", QStringLiteral("  note"), 2, true,
            QStringLiteral("  Fri 14 note"), 9 },
        { "caret beyond the end is the end", QStringLiteral("one\ntwo"), 99, true, QStringLiteral("one\nFri 14 two"),
            14 },
        { "caret before the start is the start", QStringLiteral("one"), -3, true, QStringLiteral("Fri 14 one"), 7 },
        { "not editing: a new line at the end", QStringLiteral("one"), 0, false, QStringLiteral("one\nFri 14 "), 11 },
        { "not editing: the comment ends with a line break", QStringLiteral("one\n"), 1, false,
            QStringLiteral("one\nFri 14 "), 11 },
        { "not editing: an empty comment", QString(), 0, false, QStringLiteral("Fri 14 "), 7 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The insertion is worked out for this very comment, so it has to be applied to the same
        // text. Its cursor is already the caret's place in the result and needs no further shift.
        const Stamp::Insertion insertion = Stamp::insertion(stamp, c.comment, c.cursor, c.editing);
        EXPECT_EQ(Stamp::applying(insertion, c.comment), c.result);
        EXPECT_EQ(insertion.cursor, c.caret);
    }
}
