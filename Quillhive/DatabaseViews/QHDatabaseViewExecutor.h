#pragma once
// Works a database view over notes into its rows: the view's note rules and task group (through
// the saved-query executor), its property rules, its sort and its grouping. Pure functions over
// plain values, safe on any thread; the property schema is read once per run, by the caller.

#include "QHCore/DatabaseViews/QHDatabaseView.h"
#include "QHCore/Queries/QHQueryExecutor.h"
#include "Quillhive/DatabaseViews/QHViewNote.h"

#include <QList>
#include <QSet>
#include <QString>

struct QHDatabaseGroup {
    // The header of the group; empty when the view has no grouping.
    QString key;
    QList<QHViewNote> notes;
};

// What one run reads besides the view and the notes.
struct QHDatabaseViewContext {
    // Lower-cased names of the schema's multi-select properties.
    QSet<QString> multiSelectNames;
    // Lower-cased names of the schema's number and rating properties.
    QSet<QString> numberNames;
    QHQueryExecutor::Moment moment = QHQueryExecutor::Moment::current();

    // The schema as it is now, the present instant and the user's calendar.
    static QHDatabaseViewContext current();
};

namespace QHDatabaseViewExecutor {

QList<QHDatabaseGroup> execute(
    const QHDatabaseView &view, QList<QHViewNote> notes, const QHDatabaseViewContext &context);
qsizetype noteCount(const QList<QHDatabaseGroup> &groups);

bool matches(
    const QHPropertyFilterRule &rule, const QMap<QString, QString> &properties, const QSet<QString> &multiSelectNames);
// -1, 0 or 1 in ascending order. A number or rating property compares its values that read as
// numbers by value; for it, and for a computed column, the empty text comes first, then the
// numbers, then every other text.
int compare(const QHViewNote &a, const QHViewNote &b, const QString &columnKey, const QHDatabaseView &view,
    const QHDatabaseViewContext &context);
QString groupKey(
    const QHViewNote &note, const QString &columnKey, const QHDatabaseView &view, const QHDatabaseViewContext &context);
// The notes, already sorted, in groups ordered as the key's column orders them.
QList<QHDatabaseGroup> group(const QList<QHViewNote> &notes, const QString &columnKey, const QHDatabaseView &view,
    const QHDatabaseViewContext &context);

// The label of a size in bytes: "1. < 1 KB" through "5. > 1 MB".
QString sizeBucket(qint64 bytes);
// The label of a word count: "1. < 100 words" through "4. 10,000 words or more".
QString wordCountBucket(qint64 words);

} // namespace QHDatabaseViewExecutor
