#pragma once
// A real index of tasks for the benchmarks that read them (the task lists, the task board): notes
// of ten tasks each, some daily notes, a few trashed or archived, tasks open, in progress and
// done, with due and scheduled days around today, priorities and project paths; and the
// yardstick of reading it, plain SQLite stepping the task reader's join.

#include "bench/QHPlainSQLite.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHStoreOpener.h"
#include "QHCore/Index/QHTask.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimeZone>

#include <map>
#include <memory>
#include <string>

namespace QHBenchTaskIndex {

constexpr int kTasksPerNote = 10;

// The reader's join, with the same columns and condition.
constexpr const char *kPlainJoin
    = "SELECT t.\"id\", n.\"id\", n.\"title\", n.\"dailyDate\", t.\"text\", t.\"statusRaw\", t.\"priority\","
      " t.\"dateDue\", t.\"dateScheduled\", t.\"dateCompleted\", t.\"project\", t.\"projectIsInherited\","
      " t.\"contexts\", t.\"detail\", t.\"headingPath\", t.\"paragraphIndex\", n.\"isFavourite\", n.\"modifiedDate\""
      " FROM tasks t JOIN notes n ON n.pk = t.\"note_pk\""
      " WHERE n.\"isTrashed\" = 0 AND n.\"status\" IS NOT 'archived'";

struct Index {
    QTemporaryDir folder;
    QString path = QDir(folder.path()).filePath("tasks.store");
    std::shared_ptr<QHModelStore> store = QHStoreOpener::open(path).store;

    explicit Index(int tasks)
    {
        QRandomGenerator random(20250315);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QHModelContext context(store);
        const QStringList projects { QString(), QString(), QStringLiteral("Work/Client A"),
            QStringLiteral("Work/Client B"), QStringLiteral("Home"), QStringLiteral("Home/Garden") };
        for (int n = 0; n * kTasksPerNote < tasks; ++n) {
            const bool daily = n % 7 == 0;
            std::optional<QDateTime> day;
            if (daily)
                day = QDateTime(now.date().addDays(-(n % 60)), QTime(0, 0), QTimeZone::utc());
            auto note = QHNote::create(daily ? QStringLiteral("Day %1").arg(n) : QStringLiteral("Note %1 plans").arg(n),
                QString(), n % 31 == 0, day);
            note->setIsTrashed(n % 97 == 0);
            if (n % 89 == 0)
                note->setStatus(QStringLiteral("archived"));
            note->setModifiedDate(now.addSecs(-qint64(random.bounded(86400 * 300))));
            context.insert(note);
            for (int t = 0; t < kTasksPerNote; ++t) {
                auto task = QHTask::create(
                    QUuid::createUuid(), QStringLiteral("Task %1 of note %2 due:2025-03-01").arg(t).arg(n), t * 2 + 1);
                const int status = int(random.bounded(10));
                task->setStatusRaw(status < 6 ? 0 : status < 7 ? 1 : status < 9 ? 2 : 3);
                task->setIsComplete(status >= 7);
                if (status >= 7)
                    task->setDateCompleted(now.addSecs(-qint64(random.bounded(86400 * 400))));
                if (random.bounded(3) == 0)
                    task->setDateDue(now.addDays(int(random.bounded(40)) - 20));
                if (random.bounded(4) == 0)
                    task->setDateScheduled(now.addDays(int(random.bounded(40)) - 15));
                task->setPriority(random.bounded(4));
                const QString project = projects.at(int(random.bounded(projects.size())));
                if (!project.isEmpty())
                    task->setProject(project);
                task->setHeadingPath({ QStringLiteral("Section %1").arg(t % 3) });
                task->setNote(note);
                context.insert(task);
            }
        }
        context.save();
    }
};

inline const Index &index(int tasks)
{
    static std::map<int, std::unique_ptr<Index>> built;
    std::unique_ptr<Index> &entry = built[tasks];
    if (!entry)
        entry = std::make_unique<Index>(tasks);
    return *entry;
}

// Milliseconds of plain SQLite stepping the join, followed by the clause given, to its end.
inline double plainJoinMS(const QString &path, const char *orderClause = "")
{
    QElapsedTimer timer;
    timer.start();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt *statement = nullptr;
    const std::string sql = std::string(kPlainJoin) + orderClause;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    benchmark::DoNotOptimize(readAllRows(statement));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace QHBenchTaskIndex
