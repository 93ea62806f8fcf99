#pragma once
// The note list's rows: which notes of the index a filter selects, in which order, narrowed by a
// search text, as plain values (ids in list order and one display record per id). Runs on any
// thread; touches no view. The whole list is read straight from SQLite with the few columns a
// row needs; text previews and overdue counts are read only for the rows asked for in detail.

#include "Quillhive/DocList/QHDocListFilter.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <memory>

class QHModelStore;
class QHNote;

struct QHDocListFetchParams {
    QHDocListFilter filter = QHDocListFilter::allNotes();
    QHDocSortOrder sort = QHDocSortOrder::modifiedDate;
    QString searchQuery;
    bool dailyNotesNewestFirst = true;
};

struct QHNoteCellData {
    QUuid id;
    QString displayTitle;
    QString subtitle;
    QString dateString;
    qint64 activeTaskCount = 0;
    qint64 doneTaskCount = 0;
    qint64 overdueTaskCount = 0;
    QStringList imageAttachments;
    bool isFavourite = false;
    bool hasDetails = false;

    friend bool operator==(const QHNoteCellData &, const QHNoteCellData &) = default;
};

struct QHDocListRows {
    QList<QUuid> ids;
    QHash<QUuid, QHNoteCellData> cells;
};

// A half-open range of row indices.
struct QHRowRange {
    qsizetype begin = 0;
    qsizetype end = 0;
};

namespace QHDocListFetch {

// The rows of the parameters at the moment `now`; rows in the detail ranges carry details. Every
// store error counts as no notes.
QHDocListRows fetchRows(const QHDocListFetchParams &params, const std::shared_ptr<QHModelStore> &store,
    const QList<QHRowRange> &detailRanges = {}, const QDateTime &now = QDateTime::currentDateTime());

// Detailed rows of the ids, read in batches of 200; ids the store does not return are absent, and a
// failing batch contributes nothing.
QHash<QUuid, QHNoteCellData> fetchCellDetails(const QList<QUuid> &ids, const std::shared_ptr<QHModelStore> &store,
    QHDocSortOrder sort, const QDateTime &now = QDateTime::currentDateTime());

// The row data of a loaded note, with details.
QHNoteCellData fullCellData(const QHNote &note, QHDocSortOrder sort, const QDateTime &now);

// The title a row shows: without a trailing ".md" (any case), "Untitled" when nothing is left.
QString displayTitle(const QString &title);
// The first 80 user-perceived characters of the text, line feeds as blanks.
QString previewText(const QString &text);
// The date as the list shows it, relative to `now`.
QString dateText(const QDateTime &date, const QDateTime &now);
} // namespace QHDocListFetch
