// Next occurrences checked against RFC 5545 recurrence rules computed outside this code
// (tests/fixtures/Tasks/next-occurrences.tsv, whose notes say where the task rules differ on purpose).

#include "QHCore/Tasks/QHTaskRepeat.h"

#include "tests/support/QHTestDates.h"
#include "tests/support/QHTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Fields stand in the order of the fixture's columns, because readRows fills the struct by
// position. Swapping two of the same type here would still compile and would mix up the values.
struct Row {
    QString rule;
    QDate scheduled;
    std::optional<QDate> due;
    QDate closed;
    QDate nextScheduled;
    std::optional<QDate> nextDue;
    QString rrule;
};

// A dash means the task has no such day. Other text that is no ISO date gives an optional holding
// an invalid QDate, not nullopt.
std::optional<QDate> optionalDay(const QString &text)
{
    if (text == u"-")
        return std::nullopt;
    return QDate::fromString(text, Qt::ISODate);
}

QList<Row> readRows()
{
    QList<Row> rows;
    const QStringList lines = QHTest::readFixture(QStringLiteral("Tasks/next-occurrences.tsv")).split(u'\n');
    for (const QString &line : lines) {
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(QStringLiteral("rule\t")))
            continue;
        const QStringList f = line.split(u'\t');
        // The eighth column is counted but not kept. A malformed row fails the test, yet reading
        // goes on, so one run reports them all.
        if (f.size() != 8) {
            ADD_FAILURE() << "malformed row: " << line.toStdString();
            continue;
        }
        rows.append({ f[0], QDate::fromString(f[1], Qt::ISODate), optionalDay(f[2]),
            QDate::fromString(f[3], Qt::ISODate), QDate::fromString(f[4], Qt::ISODate), optionalDay(f[5]), f[6] });
    }
    return rows;
}

} // namespace

TEST(TaskRepeatRfc, NextOccurrencesMatchTheRecurrenceRules)
{
    const QList<Row> rows = readRows();
    // Without a floor on the row count, an empty or cut-down fixture would let the loops below
    // pass with nothing compared.
    ASSERT_GE(rows.size(), 300);
    for (const char *zone : { "UTC", qhFarEastZone, qhFarWestZone }) {
        const QHCalendar calendar { QTimeZone(zone) };
        for (const Row &row : rows) {
            QString line = QStringLiteral("- [x] Task scheduled:") + row.scheduled.toString(Qt::ISODate);
            if (row.due)
                line += QStringLiteral(" due:") + row.due->toString(Qt::ISODate);
            line += QStringLiteral(" repeat:") + row.rule;
            SCOPED_TRACE(std::string(zone) + " | " + line.toStdString() + " | closed "
                + row.closed.toString(Qt::ISODate).toStdString() + " | " + row.rrule.toStdString());

            // The task is closed at 20:00 in the calendar's own zone and the results turn back
            // into days through the same calendar, so a day counted in another zone would show.
            const auto next = QHTaskRepeat::nextClosing(line, *calendar.moment(row.closed, QTime(20, 0)), calendar);
            ASSERT_TRUE(next.has_value());
            EXPECT_EQ(calendar.day(next->planned), row.nextScheduled);
            // Comparing optionals also catches a due day that appears or disappears.
            EXPECT_EQ(next->due ? std::optional<QDate>(calendar.day(*next->due)) : std::nullopt, row.nextDue);
            EXPECT_TRUE(
                next->nextLine.contains(QStringLiteral("scheduled:") + row.nextScheduled.toString(Qt::ISODate)));
        }
    }
}
