#pragma once
// The item view a database view over items carries: which items it lists, its columns, its sort
// and grouping by field key, its rules and how it is shown. Views are not stored on their own:
// each run of a view over items projects one from the database view. Plain values with a JSON
// form of their own.

#include "QHCore/DatabaseViews/QHDatabaseView.h"
#include "QHCore/DatabaseViews/QHItemField.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

enum class QHItemPresentation { table, board, list };

struct QHItemColumn {
    QUuid id;
    QHItemField field;
    std::optional<double> width;

    friend bool operator==(const QHItemColumn &, const QHItemColumn &) = default;

    // "width" only when there is one.
    QJsonObject toJson() const;
    static QHItemColumn fromJson(const QJsonValue &json);
};

size_t qHash(const QHItemColumn &column, size_t seed = 0);

struct QHItemView {
    QUuid id;
    QString name;
    QDateTime createdDate;
    QHItemSource source = QHItemSource::noteTasks;
    QList<QHItemColumn> columns;
    // A field key; none keeps the items in their given order.
    std::optional<QString> sortKey;
    bool sortAscending = true;
    std::optional<QString> groupKey;
    QList<QHItemRule> filterRules;
    QHSavedQuery::Combiner filterCombiner = QHSavedQuery::Combiner::all;
    QHItemPresentation presentation = QHItemPresentation::table;

    // Row, status, due, priority, outline and row path; made once, the same ids for the run.
    static const QList<QHItemColumn> &defaultBikeColumns();

    // The field of the first column with the key, else the field the key names (never a computed
    // one); none for no key.
    std::optional<QHItemField> field(const std::optional<QString> &key) const;
    // The text after "item:", or none.
    static std::optional<QString> itemFieldKey(const std::optional<QString> &columnKey);
    // The item view of a database view: its item columns, its "item:" sort and group keys, its
    // item rules (none, all), listing note tasks when it names no source.
    static QHItemView projecting(const QHDatabaseView &view);

    QJsonObject toJson() const;
    // Throws QHJsonCodingError; only "sortKey" and "groupKey" may be missing.
    static QHItemView fromJson(const QJsonValue &json);
};

namespace QHItemPresentations {
QString rawValue(QHItemPresentation presentation);
std::optional<QHItemPresentation> fromRawValue(QStringView raw);
} // namespace QHItemPresentations
