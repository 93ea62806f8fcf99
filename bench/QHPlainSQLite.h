#pragma once
// The benchmarks' yardstick for reading the index: plain SQLite stepping a statement and touching
// every column of every row, with nothing of ours in between.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QFile>
#include <QString>
#include <QtGlobal>

#include <span>

// Steps the statement to its end, reading each column; the number of rows.
inline qint64 readAllRows(sqlite3_stmt *statement)
{
    qint64 rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            if (sqlite3_column_type(statement, column) == SQLITE_TEXT)
                benchmark::DoNotOptimize(sqlite3_column_text(statement, column));
            else
                benchmark::DoNotOptimize(sqlite3_column_int64(statement, column));
        }
        ++rows;
    }
    return rows;
}

// Each statement run to its end on the store at path, opened read-only; the number of rows of all.
inline qint64 readAllRows(const QString &path, std::span<const char *const> queries)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    qint64 rows = 0;
    for (const char *sql : queries) {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        rows += readAllRows(statement);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}
