/*
 * Turns an item view into JSON and back, and derives one from a database view by keeping only what
 * concerns items. A run starts in projecting, which copies the shared settings, drops columns of
 * other kinds and strips the "item:" prefix from the sort and group keys. Those bare keys are
 * later resolved by field, which looks at the view's own columns before it falls back to the key
 * itself. Encoding leaves out optional members that have no value, and decoding accepts their
 * absence.
 */
#include "QHItemView.h"

#include "QHCore/DatabaseViews/QHViewJson.h"
#include "QHPlatform/QHInternetDateTime.h"
#include "QHPlatform/QHUuidText.h"

#include <QHashFunctions>
#include <QJsonArray>

#include <array>

namespace {

// Indexed by the enum's value, so the order must match its declaration: table is 0, board 1, list
// 2. Reordering one side alone would write and read the wrong word.
constexpr std::array<const char16_t *, 3> kPresentations { u"table", u"board", u"list" };

// QJsonObject::value gives an undefined value for an absent key, so the check comes first and an
// absence is reported as a missing key, not as a malformed value.
QJsonValue required(const QJsonObject &object, QLatin1StringView key)
{
    if (!object.contains(key))
        QHViewJson::fail(QHJsonCodingError::Case::missingKey, QStringLiteral("No value for the key \"%1\".").arg(key));
    return object.value(key);
}

} // namespace

QString QHItemPresentations::rawValue(QHItemPresentation presentation)
{
    return QString::fromUtf16(kPresentations[size_t(presentation)]);
}

// The comparison is exact and regards case, so "board" is index 1 and gives the board
// presentation, while "Board" gives none.
std::optional<QHItemPresentation> QHItemPresentations::fromRawValue(QStringView raw)
{
    for (size_t i = 0; i < kPresentations.size(); ++i) {
        if (raw == QStringView(kPresentations[i]))
            return QHItemPresentation(i);
    }
    return std::nullopt;
}

QJsonObject QHItemColumn::toJson() const
{
    QJsonObject object { { QStringLiteral("id"), QHUuidText::canonical(id) },
        { QStringLiteral("field"), field.toJson() } };
    QHViewJson::insertWidth(object, width);
    return object;
}

QHItemColumn QHItemColumn::fromJson(const QJsonValue &json)
{
    using namespace QHViewJson;
    const QJsonObject object = QHViewJson::object(json);
    return { uuid(object, QLatin1StringView("id")), QHItemField::fromJson(required(object, QLatin1StringView("field"))),
        QHViewJson::width(object) };
}

size_t qHash(const QHItemColumn &column, size_t seed)
{
    // Whether there is a width is hashed before the width itself, so having none and having a
    // width of 0 feed different data into the seed. The same three members take part in the
    // defaulted equality; a member added to the struct belongs here too.
    seed = qHashMulti(seed, column.id, column.field, column.width.has_value());
    return column.width ? qHash(*column.width, seed) : seed;
}

const QList<QHItemColumn> &QHItemView::defaultBikeColumns()
{
    // The item columns of a new database view over outline rows, ids and all.
    static const QList<QHItemColumn> columns = [] {
        // Runs once, on the first call. std::get throws if a column holds another kind, so the
        // database view's default columns must all be item fields.
        QList<QHItemColumn> list;
        for (const QHDatabaseColumn &column : QHDatabaseView::defaultBikeColumns())
            list.append({ column.id, std::get<QHItemField>(column.kind), column.width });
        return list;
    }();
    return columns;
}

std::optional<QHItemField> QHItemView::field(const std::optional<QString> &key) const
{
    if (!key)
        return std::nullopt;
    // The columns are searched first because a computed field is known only through the column
    // that shows it; the key alone cannot rebuild it.
    for (const QHItemColumn &column : columns) {
        if (column.field.key() == *key)
            return column.field;
    }
    return QHItemField::fromKey(*key);
}

// "item:due" becomes "due" and a bare "item:" becomes an empty key, which is still a value. A key
// with another prefix gives none, so a view sorted by such a column keeps its items in their given
// order.
std::optional<QString> QHItemView::itemFieldKey(const std::optional<QString> &columnKey)
{
    if (!columnKey || !columnKey->startsWith(QLatin1StringView("item:")))
        return std::nullopt;
    return columnKey->mid(5);
}

QHItemView QHItemView::projecting(const QHDatabaseView &view)
{
    QHItemView items;
    items.id = view.id;
    items.name = view.name;
    items.createdDate = view.createdDate;
    items.source = view.source.value_or(QHItemSource::noteTasks);
    for (const QHDatabaseColumn &column : view.columns) {
        // The column keeps its id and width, so it can still be matched with the database view's
        // column after columns of other kinds have been left out.
        if (const auto *field = std::get_if<QHItemField>(&column.kind))
            items.columns.append({ column.id, *field, column.width });
    }
    items.sortKey = itemFieldKey(view.sortColumn);
    items.sortAscending = view.sortAscending;
    items.groupKey = itemFieldKey(view.groupByColumn);
    // A database view without item rules gets an empty list, which lets every item through
    // whichever combiner is set.
    items.filterRules = view.itemFilterRules.value_or(QList<QHItemRule> {});
    items.filterCombiner = view.itemFilterCombiner.value_or(QHSavedQuery::Combiner::all);
    items.presentation = QHItemPresentation::table;
    return items;
}

QJsonObject QHItemView::toJson() const
{
    QJsonArray columnArray;
    for (const QHItemColumn &column : columns)
        columnArray.append(column.toJson());
    QJsonArray rules;
    for (const QHItemRule &rule : filterRules)
        rules.append(rule.toJson());
    QJsonObject object { { QStringLiteral("id"), QHUuidText::canonical(id) }, { QStringLiteral("name"), name },
        { QStringLiteral("createdDate"), QHInternetDateTime::format(createdDate) },
        { QStringLiteral("source"), QHItemSources::rawValue(source) }, { QStringLiteral("columns"), columnArray },
        { QStringLiteral("sortAscending"), sortAscending }, { QStringLiteral("filterRules"), rules },
        { QStringLiteral("filterCombiner"), QHSavedQuery::rawValue(filterCombiner) },
        { QStringLiteral("presentation"), QHItemPresentations::rawValue(presentation) } };
    // Without a sort or group key the member is left out instead of being written as null;
    // fromJson reads both as optional.
    if (sortKey)
        object.insert(QStringLiteral("sortKey"), *sortKey);
    if (groupKey)
        object.insert(QStringLiteral("groupKey"), *groupKey);
    return object;
}

QHItemView QHItemView::fromJson(const QJsonValue &json)
{
    using namespace QHViewJson;
    const QJsonObject object = QHViewJson::object(json);
    // The view is filled locally and returned only at the end, so a decoding error part way
    // through never hands the caller a half-read view.
    QHItemView view;
    view.id = uuid(object, QLatin1StringView("id"));
    view.name = string(object, QLatin1StringView("name"));
    view.createdDate = date(object, QLatin1StringView("createdDate"));
    view.source
        = raw(object, QLatin1StringView("source"), [](const QString &t) { return QHItemSources::fromRawValue(t); });
    for (const QJsonValue &column : array(object, QLatin1StringView("columns")))
        view.columns.append(QHItemColumn::fromJson(column));
    view.sortKey = optionalString(object, QLatin1StringView("sortKey"));
    view.sortAscending = boolean(object, QLatin1StringView("sortAscending"));
    view.groupKey = optionalString(object, QLatin1StringView("groupKey"));
    for (const QJsonValue &rule : array(object, QLatin1StringView("filterRules")))
        view.filterRules.append(QHItemRule::fromJson(rule));
    view.filterCombiner = raw(object, QLatin1StringView("filterCombiner"),
        [](const QString &t) { return QHSavedQuery::combinerFromRawValue(t); });
    view.presentation = raw(object, QLatin1StringView("presentation"),
        [](const QString &t) { return QHItemPresentations::fromRawValue(t); });
    return view;
}
