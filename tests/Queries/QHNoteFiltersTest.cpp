#include "QHCore/Days/QHCalendar.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/Queries/QHNoteFilters.h"
#include "tests/support/QHTestDates.h"

#include <gtest/gtest.h>

TEST(QHNoteFilters, OverdueFromFivePmOfTheDueDay)
{
    for (const char *zone : { qhFarEastZone, qhFarWestZone }) {
        QHScopedTimeZone scope(zone);
        const QHCalendar calendar = QHCalendar::current();
        auto task = QHTask::create(QUuid::createUuid(), "t", 0);
        // A due date late in the day still turns overdue at 17:00.
        task->setDateDue(*calendar.moment(QDate(2024, 3, 5), QTime(20, 0)));
        const QDateTime before = *calendar.moment(QDate(2024, 3, 5), QTime(16, 59, 59));
        const QDateTime cutoff = *calendar.moment(QDate(2024, 3, 5), QTime(17, 0));
        struct Case {
            qint64 status;
            bool overdueAtCutoff;
        };
        for (const Case c :
            { Case { 0, true }, Case { 1, true }, Case { 2, false }, Case { 3, false }, Case { 7, false } }) {
            task->setStatusRaw(c.status);
            EXPECT_FALSE(QHNoteFilters::isOverdue(*task, before)) << zone;
            EXPECT_EQ(QHNoteFilters::isOverdue(*task, cutoff), c.overdueAtCutoff) << zone << " status " << c.status;
        }
        task->setStatusRaw(0);
        task->setDateDue(std::nullopt);
        EXPECT_FALSE(QHNoteFilters::isOverdue(*task, cutoff.addYears(1)));
    }
}
