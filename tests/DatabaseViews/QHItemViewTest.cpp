// Item views projected from database views and read from JSON, and the executor's orders and
// groups.

#include "QHCore/DatabaseViews/QHItemViewExecutor.h"
#include "tests/support/QHTestDates.h"

#include "QHPlatform/QHJsonText.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

using B = QHItemField::BuiltIn;
using Op = QHItemRuleOperator;

QHItemField builtIn(B field)
{
    return QHItemField(QHItemField::Case { field });
}

// The id doubles as text, row id and file name, so the expected orders below can be written as
// lists of ids.
QHItem item(const QString &id)
{
    QHItem i;
    i.id = id;
    i.text = id;
    i.source = QHItem::Source::bikeRow("/o/" + id + ".bike", id);
    return i;
}

// Without a value the due date is missing, which differs from an empty string; the tests use both.
QHItem withDue(const QString &id, const std::optional<QString> &due)
{
    QHItem i = item(id);
    i.due = due;
    return i;
}

// No sort key keeps the order of the input, and no group key gives a result without groups.
QHItemView view(
    const std::optional<QString> &sortKey, bool ascending = true, const std::optional<QString> &groupKey = {})
{
    QHItemView v;
    v.id = QUuid::createUuid();
    v.sortKey = sortKey;
    v.sortAscending = ascending;
    v.groupKey = groupKey;
    return v;
}

QStringList ids(const QList<QHItem> &items)
{
    QStringList list;
    for (const QHItem &i : items)
        list.append(i.id);
    return list;
}

// A result without groups and one with an empty list of groups both give an empty list here, so a
// test that needs to tell them apart must look at groups itself.
QStringList labels(const QHItemViewResult &result)
{
    QStringList list;
    for (const QHItemGroup &group : result.groups.value_or(QList<QHItemGroup> {}))
        list.append(group.label());
    return list;
}

QHPropertyDefinition numberProperty(const QString &name)
{
    QHPropertyDefinition d;
    d.name = name;
    d.type = QHPropertyType::number;
    return d;
}

} // namespace

TEST(QHItemView, ProjectingADatabaseViewAndTheJsonForm)
{
    QHDatabaseView db;
    db.id = QUuid::createUuid();
    db.name = "Rows";
    db.createdDate = QDateTime(QDate(2025, 3, 1), QTime(8, 0), Qt::UTC);
    const QUuid itemColumn = QUuid::createUuid();
    // Note columns and item columns are mixed, with one "Owner" of each kind. The projection keeps
    // the two that hold item fields, along with their ids and widths.
    db.columns = { { QUuid::createUuid(), QHDatabaseColumn::BuiltInColumn::title, 300.0 },
        { itemColumn, builtIn(B::due), 110.0 }, { QUuid::createUuid(), QHDatabaseColumn::UserProperty { "Owner" }, {} },
        { QUuid::createUuid(), QHItemField::property("Owner"), {} } };
    // This key lacks the "item:" prefix and so names a note column, which items cannot be sorted
    // by. The group key has the prefix and loses it in the projection: "item:built:status" becomes
    // "built:status".
    db.sortColumn = "built:title";
    db.groupByColumn = "item:built:status";
    QHItemView projected = QHItemView::projecting(db);
    EXPECT_EQ(projected.source, QHItemSource::noteTasks);
    ASSERT_EQ(projected.columns.size(), 2);
    EXPECT_EQ(projected.columns[0], (QHItemColumn { itemColumn, builtIn(B::due), 110.0 }));
    EXPECT_FALSE(projected.sortKey) << "a note column sorts nothing";
    EXPECT_EQ(projected.groupKey, QString("built:status"));
    EXPECT_TRUE(projected.filterRules.isEmpty());
    EXPECT_EQ(projected.filterCombiner, QHSavedQuery::Combiner::all);
    // A bare prefix gives an empty key rather than none, and an empty key then finds no field.
    EXPECT_EQ(QHItemView::itemFieldKey(QString("item:")), QString(""));
    EXPECT_FALSE(projected.field(QString("")));
    db.source = QHItemSource::both;
    db.itemFilterCombiner = QHSavedQuery::Combiner::any;
    EXPECT_EQ(QHItemView::projecting(db).source, QHItemSource::both);
    EXPECT_EQ(QHItemView::projecting(db).filterCombiner, QHSavedQuery::Combiner::any);

    const QHItemComputed depth { QUuid::createUuid(), "Depth", QHItemComputedExpression::depth() };
    const QHItemField computed(QHItemField::Case { depth });
    // A computed field can be looked up once a column holds it; an empty view does not know the
    // same key. The second due column repeats a key with another width.
    projected.columns.append({ QUuid::createUuid(), computed, std::nullopt });
    projected.columns.append({ QUuid::createUuid(), builtIn(B::due), 50.0 });
    EXPECT_EQ(projected.field(computed.key()), computed);
    EXPECT_FALSE(QHItemView().field(computed.key()));
    EXPECT_EQ(projected.columns.at(0).width, 110.0) << "the first column of a key is the one found";

    const QJsonObject json = projected.toJson();
    // Unset optional values are left out of the JSON, here the width of the computed column and
    // the sort key, and read back as unset.
    EXPECT_FALSE(json["columns"].toArray().at(2).toObject().contains("width"));
    EXPECT_FALSE(json.contains("sortKey"));
    const QHItemView back = QHItemView::fromJson(json);
    EXPECT_EQ(back.columns, projected.columns);
    EXPECT_FALSE(back.sortKey);
    EXPECT_EQ(back.groupKey, projected.groupKey);
    // The presentation is required, so reading fails without it instead of assuming a default.
    QJsonObject withoutPresentation = json;
    withoutPresentation.remove("presentation");
    EXPECT_THROW(QHItemView::fromJson(withoutPresentation), QHJsonCodingError);
    // Two calls must give equal columns, so nothing that changes from call to call may enter their
    // comparison.
    EXPECT_EQ(QHItemView::defaultBikeColumns(), QHItemView::defaultBikeColumns());
    EXPECT_EQ(QHItemView::defaultBikeColumns().at(0).width, 340.0);
}

TEST(QHItemViewExecutor, SortOrders)
{
    // Two items share a date and the one without a date stands in the middle, so the test shows
    // both how ties are kept and where the unset go.
    const QList<QHItem> dated { withDue("a", "2025-03-14"), withDue("none", std::nullopt), withDue("b", "2025-01-02"),
        withDue("c", "2025-03-14"), withDue("d", "2025-12-01") };
    EXPECT_EQ(ids(QHItemViewExecutor::execute(view(std::nullopt), dated, {}).items), ids(dated));
    EXPECT_FALSE(QHItemViewExecutor::execute(view(std::nullopt), dated, {}).groups);
    EXPECT_EQ(ids(QHItemViewExecutor::execute(view("built:due"), dated, {}).items),
        (QStringList { "b", "a", "c", "d", "none" }));
    // Descending is not the ascending list reversed: a stays before c, and the item without a date
    // stays at the end.
    EXPECT_EQ(ids(QHItemViewExecutor::execute(view("built:due", false), dated, {}).items),
        (QStringList { "d", "a", "c", "b", "none" }))
        << "the unset stay last, equal dates keep their order";

    QList<QHItem> prioritised;
    // Priorities are ordered as numbers, so 10 follows 2. "01" and "1" are equal and keep their
    // input order in both directions. "x" is no number and comes after them, but unlike an unset
    // value it moves to the front when descending.
    for (const char *p : { "10", "2", "01", "1", "x", "-3" }) {
        QHItem i = item(QString::fromLatin1(p));
        i.priority = QString::fromLatin1(p);
        prioritised.append(i);
    }
    EXPECT_EQ(ids(QHItemViewExecutor::execute(view("built:priority"), prioritised, {}).items),
        (QStringList { "-3", "01", "1", "2", "10", "x" }));
    EXPECT_EQ(ids(QHItemViewExecutor::execute(view("built:priority", false), prioritised, {}).items),
        (QStringList { "x", "10", "2", "01", "1", "-3" }));

    QList<QHItem> sized;
    // Negative numbers and fractions tell a numeric order from a textual one; "abc" cannot be read
    // as a number and follows those that can.
    for (const char *s : { "-3", "1.5", "-10", "1.25", "abc" }) {
        QHItem i = item(QString::fromLatin1(s));
        i.properties = { { "Size", QString::fromLatin1(s) } };
        sized.append(i);
    }
    EXPECT_EQ(ids(QHItemViewExecutor::execute(view("prop:Size"), sized, { numberProperty("Size") }).items),
        (QStringList { "-10", "-3", "1.25", "1.5", "abc" }))
        << "number properties compare as numbers";
    EXPECT_NE(ids(QHItemViewExecutor::execute(view("prop:Size"), sized, {}).items),
        (QStringList { "-10", "-3", "1.25", "1.5", "abc" }))
        << "a property the schema does not call a number sorts as text";

    // The sort key of a computed field is resolved through the view's columns. This view has none,
    // so the key is ignored and the input order stays.
    QHItemView computed = view("computed:40000000-0000-4000-8000-000000000001");
    EXPECT_EQ(ids(QHItemViewExecutor::execute(computed, dated, {}).items), ids(dated)) << "no column shows it";
}

TEST(QHItemViewExecutor, GroupsAndTheirOrder)
{
    QList<QHItem> items;
    for (const char *status : { "done", "", "waiting", "todo", "canceled", "started", "blocked", "todo" }) {
        QHItem i = item(QString::fromLatin1(status) + QString::number(items.size()));
        i.status = QString::fromLatin1(status);
        items.append(i);
    }
    const QHItemViewResult byStatus = QHItemViewExecutor::execute(view(std::nullopt, true, "built:status"), items, {});
    EXPECT_EQ(labels(byStatus), (QStringList { "todo", "started", "canceled", "done", "blocked", "waiting", "Unset" }));
    EXPECT_EQ(ids(byStatus.groups->at(0).items), (QStringList { "todo3", "todo7" }));

    QList<QHItem> prioritised;
    // "04" and "4" are the same number but remain two groups, since a group is made for each text.
    // The groups are ordered by number, and 04 stands before 4 even when the input is reversed.
    for (const char *p : { "04", "10", "3", "4", "1", "9", "2" }) {
        QHItem i = item(QString::fromLatin1(p));
        i.priority = QString::fromLatin1(p);
        prioritised.append(i);
    }
    const QStringList priorityGroups { "1", "2", "3", "04", "4", "9", "10" };
    EXPECT_EQ(labels(QHItemViewExecutor::execute(view(std::nullopt, true, "built:priority"), prioritised, {})),
        priorityGroups);
    std::reverse(prioritised.begin(), prioritised.end());
    EXPECT_EQ(labels(QHItemViewExecutor::execute(view(std::nullopt, false, "built:priority"), prioritised, {})),
        priorityGroups)
        << "neither the input order nor the sort direction moves groups";

    QHItem task = item("task");
    task.isTask = true;
    // The row that is no task is passed first, so "Yes" leading shows that the order of these
    // groups is fixed.
    EXPECT_EQ(labels(QHItemViewExecutor::execute(view(std::nullopt, true, "built:isTask"), { item("row"), task }, {})),
        (QStringList { "Yes", "No" }));

    // Due dates are grouped by day, so a with a time and b without one share a group. A text that
    // is no date forms its own group, and an empty one goes to "Unset".
    const QList<QHItem> dated { withDue("a", "2025-03-14T09:30"), withDue("b", "2025-03-14"), withDue("c", "soon"),
        withDue("d", "") };
    const QHItemViewResult byDay = QHItemViewExecutor::execute(view("built:due", false, "built:due"), dated, {});
    EXPECT_EQ(labels(byDay), (QStringList { "2025-03-14", "soon", "Unset" }));
    EXPECT_EQ(ids(byDay.groups->at(0).items), (QStringList { "a", "b" }));

    QHItemView filtered = view(std::nullopt, true, "built:status");
    // The filter removes every item. The groups must then be present but empty, because a missing
    // list means that the view does not group at all.
    filtered.filterRules = { { QUuid::createUuid(), "built:text", Op::equals, "nothing matches" } };
    const QHItemViewResult empty = QHItemViewExecutor::execute(filtered, items, {});
    ASSERT_TRUE(empty.groups);
    EXPECT_TRUE(empty.groups->isEmpty());
}
