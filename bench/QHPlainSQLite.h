#pragma once
// The benchmarks' yardstick for reading the index: plain SQLite stepping a statement and touching
// every column of every row, with nothing of ours in between.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QtGlobal>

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
