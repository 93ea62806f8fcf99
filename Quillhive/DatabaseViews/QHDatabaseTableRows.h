#pragma once
// The rows of a database table: group headers, notes (by id alone), group footers with the
// aggregates of a view's aggregate columns, and items; how a run's groups become rows, and the
// info line above them. Pure functions over plain values; the aggregates are worked out where the
// groups were, off the main thread.

#include "QHCore/DatabaseViews/QHItemView.h"
#include "QHCore/DatabaseViews/QHItemViewExecutor.h"
#include "Quillhive/DatabaseViews/QHDatabaseViewExecutor.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>
#include <variant>

struct TableItem {
    struct Group {
        QString key;
        qsizetype count = 0;
    };
    struct Note {
        QUuid id;
    };
    struct Footer {
        qsizetype count = 0;
        // By the UPPER-CASE id of the table column.
        QMap<QString, QString> values;
    };
    std::variant<Group, Note, Footer, QHItem> value;

    const Group *group() const { return std::get_if<Group>(&value); }
    const Note *note() const { return std::get_if<Note>(&value); }
    const Footer *footer() const { return std::get_if<Footer>(&value); }
    const QHItem *item() const { return std::get_if<QHItem>(&value); }
    // Note and item rows; headers and footers are not selectable.
    bool isDataRow() const { return note() || item(); }
};

struct NotesRows {
    struct Group {
        QString key;
        QList<QUuid> noteIDs;
        std::optional<QMap<QString, QString>> footer;
    };
    QList<Group> groups;
    qsizetype totalCount = 0;
};

namespace QHDatabaseTableRows {

// The groups as rows of ids with their footers, the aggregates over each group's notes.
NotesRows notesRows(const QHDatabaseView &view, const QList<QHDatabaseGroup> &groups,
    const QHQueryExecutor::Moment &moment = QHQueryExecutor::Moment::current());
// One aggregate over the values ("0" for a sum of none, "—" for an average, minimum or maximum of
// none).
QString aggregateText(QHComputedExpression::AggregateOp op, const QList<double> &values);
QList<TableItem> tableItems(const NotesRows &rows);

// The title of a group of items by the field it groups by.
QString itemGroupTitle(const std::optional<QHItemField> &field, const QHItemGroup &group);
// The rows of an item view's result; a collapsed group keeps its header.
QList<TableItem> itemRows(const QHItemView &view, const QHItemViewResult &result, const QSet<QString> &collapsed);

// "12 notes", "1 note".
QString notesInfo(qsizetype count);
// "12 rows in 3 outlines"; without rows the sentence for attached folders or for none.
QString itemsInfo(const QList<QHItem> &items, bool foldersAttached);

// "1" High, "2" Medium, "3" Low, anything else as it is.
QString priorityLabel(const QString &stored);
// Each word's first letter upper case, the rest lower case.
QString capitalisedWords(const QString &text);

} // namespace QHDatabaseTableRows
