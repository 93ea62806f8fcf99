// The fields of items: keys and values, shapes and offered values, outline rows made into items,
// the computed fields with their presets and day counts, and the catalogue offered to editors.

#include "QHCore/DatabaseViews/QHBikeItemAdapter.h"
#include "QHCore/DatabaseViews/QHItemField.h"
#include "QHCore/DatabaseViews/QHItemView.h"
#include "QHCore/Days/QHCalendar.h"
#include "tests/support/QHTestDates.h"

#include "QHPlatform/QHJsonText.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

using B = QHItemField::BuiltIn;
using Kind = QHItemFieldShape::Kind;

QHItemField builtIn(B field)
{
    return QHItemField(QHItemField::Case { field });
}

// The id and creation date are left at their defaults, since these tests find definitions by name
// and by their order in the list.
QHPropertyDefinition definition(const QString &name, QHPropertyType type, const QStringList &options = {})
{
    QHPropertyDefinition d;
    d.name = name;
    d.type = type;
    d.options = options;
    return d;
}

// Every row made here has the row id r1 and no label, so rows differ by their file, and the source
// name comes from that file until a test sets outlineLabel.
QHItem outlineRow(const QString &fileURL, const QStringList &context = {})
{
    QHItem item;
    item.source = QHItem::Source::bikeRow(fileURL, QStringLiteral("r1"));
    item.context = context;
    return item;
}

// Noon of a local day.
QHItemMoment onDay(int year, int month, int day, int hour = 12)
{
    // The result of moment is dereferenced unchecked, so callers must pass a real date and an hour
    // from 0 to 23. The calendar goes along with the moment because days are counted in its zone.
    const QHCalendar calendar = QHCalendar::current();
    return { *calendar.moment(QDate(year, month, day), QTime(hour, 0)), calendar };
}

// Without a rowID the adapter can identify the row just by its file and line, which gives it
// another kind of id and makes it not actionable.
QHBikeTaskEntry entry(const QString &file, const std::optional<QString> &rowID, qsizetype line,
    const QMap<QString, QString> &attributes = {}, const QStringList &ancestors = {})
{
    QHBikeTaskEntry e;
    e.fileURL = file;
    e.bikeRowID = rowID;
    e.text = QStringLiteral("Row");
    e.lineIndex = line;
    e.attributes = attributes;
    e.ancestorPath = ancestors;
    return e;
}

} // namespace

TEST(QHItemField, KeysReadBackAndStrangeKeysNameNothing)
{
    EXPECT_EQ(QHItemField::fromKey("built:due"), builtIn(B::due));
    // Names after the prefix are matched exactly, so a capital letter, a missing name or an
    // unknown one gives no field, and so does a key without a prefix.
    for (const char *key : { "built:Due", "built:", "built:dueDate", "computed:40000000-0000-4000-8000-000000000001",
             "Prop:x", "due", "" })
        EXPECT_FALSE(QHItemField::fromKey(key)) << key;
    // Everything after "prop:" is the property's name, even when it is empty or holds another
    // colon: "prop:a:b" is the property "a:b".
    EXPECT_EQ(QHItemField::fromKey("prop:"), QHItemField::property(""));
    EXPECT_EQ(QHItemField::fromKey("prop:a:b"), QHItemField::property("a:b"));
    EXPECT_EQ(QHItemField::fromKey("attr:data-x"), QHItemField::attribute("data-x"));
    // The round trip over all built-ins catches a field whose key is written one way and read
    // another, which would lose it from saved views.
    for (B field : QHItemField::allBuiltIns())
        EXPECT_EQ(QHItemField::fromKey(builtIn(field).key()), builtIn(field));
    const QHItemComputed depth { QUuid::createUuid(), "Depth", QHItemComputedExpression::depth() };
    EXPECT_FALSE(QHItemField::fromKey(QHItemField(QHItemField::Case { depth }).key()))
        << "computed fields are found through a view's columns only";
    // One "data-" is dropped for the label, so a name that repeats the prefix keeps the second
    // one.
    EXPECT_EQ(QHItemField::attribute("data-data-x").headerLabel(), "data-x");
}

TEST(QHItemField, ValuesOfItems)
{
    QHItem task;
    // Text and status are both set but empty, to show that the two fields treat an empty string
    // differently.
    task.text = "";
    task.status = "";
    task.source = QHItem::Source::noteTask(QUuid::createUuid(), QUuid::createUuid());
    EXPECT_EQ(builtIn(B::text).value(task), QString("")) << "an empty text stays a text";
    EXPECT_FALSE(builtIn(B::status).value(task)) << "an empty status is no value";
    EXPECT_FALSE(builtIn(B::context).value(task));
    EXPECT_FALSE(builtIn(B::source).value(task)) << "a note task without context has no outline";
    task.context = { "Plans", "Week" };
    // The context is joined with arrows into one text, while the source of a note task is the
    // first element of its context.
    EXPECT_EQ(builtIn(B::context).value(task), QString("Plans \u25B8 Week"));
    EXPECT_EQ(builtIn(B::source).value(task), QString("Plans"));
    // A false isTask is a value of its own, "No", and not a missing one.
    EXPECT_EQ(builtIn(B::isTask).value(task), QString("No"));

    QHItem row = outlineRow("/x/Home.bike");
    // With no label set, the outline's name is its file name without folder and extension:
    // /x/Home.bike gives "Home".
    EXPECT_EQ(builtIn(B::source).value(row), QString("Home"));
    row.outlineLabel = "";
    EXPECT_EQ(builtIn(B::source).value(row), QString("")) << "a label, even empty, wins";
    EXPECT_EQ(builtIn(B::isLogEntry).value(row), QString("No"));
    // "data-logger" starts with "data-log" but not with "data-log-", so it must not mark a log
    // entry; "data-log-date" below does.
    row.attributes = { { "data-logger", "x" } };
    EXPECT_EQ(builtIn(B::isLogEntry).value(row), QString("No")) << "the prefix ends with its second hyphen";
    row.attributes = { { "data-log-date", "2025-03-01" } };
    EXPECT_EQ(builtIn(B::isLogEntry).value(row), QString("Yes"));
    row.properties = { { "Owner", "" } };
    // An empty property is still a value, unlike an empty status, and property names are matched
    // with their case.
    EXPECT_EQ(QHItemField::property("Owner").value(row), QString(""));
    EXPECT_FALSE(QHItemField::property("owner").value(row));
}

TEST(QHItemField, ShapesChoicesAndTheTextsStoredAndShown)
{
    // Phase is defined twice with different types, and its options are not in alphabetical order,
    // so the test shows both which definition is used and that the options keep their order.
    const QList<QHPropertyDefinition> schema { definition("Size", QHPropertyType::number),
        definition("Done", QHPropertyType::checkbox), definition("Phase", QHPropertyType::singleSelect, { "b", "a" }),
        definition("Phase", QHPropertyType::number), definition("Start", QHPropertyType::dateTime) };
    EXPECT_EQ(QHItemField::property("Size").shape(schema).kind, Kind::number);
    EXPECT_EQ(QHItemField::property("Start").shape(schema).kind, Kind::date);
    EXPECT_EQ(QHItemField::property("Phase").shape(schema),
        (QHItemFieldShape { Kind::choice, { QHItemChoice("b"), QHItemChoice("a") } }))
        << "the first definition of a name decides";
    EXPECT_EQ(QHItemField::property("Gone").shape(schema).kind, Kind::text);
    EXPECT_TRUE(QHItemField::property("Gone").choices(schema).isEmpty());
    // An attribute is plain text whatever its name suggests; no type is read from "data-due".
    EXPECT_EQ(QHItemField::attribute("data-due").shape(schema).kind, Kind::text);
    // A choice can hold a stored value and a different title: "orange" is stored, "Orange" is
    // shown.
    EXPECT_EQ(builtIn(B::flagged).shape(schema).choices.first(), QHItemChoice("orange", "Orange"));

    const QHItemField priority = builtIn(B::priority);
    // storedValue turns a title into its value without regard to case, so "Low" and "low" both
    // give "3"; inputValue goes the other way. A text that matches no choice passes through
    // unchanged, as "High" does below, being a title and not a value.
    EXPECT_EQ(priority.storedValue("Low", schema), "3");
    EXPECT_EQ(priority.storedValue("low", schema), "3");
    EXPECT_EQ(priority.inputValue("3", schema), "Low");
    EXPECT_EQ(priority.inputValue("High", schema), "High") << "no choice has that value";
    EXPECT_EQ(QHItemField::property("Done").inputValue("true", schema), "Yes");
    // A number property has no choices to look in, so even "Low" comes back as it went in.
    EXPECT_EQ(QHItemField::property("Size").storedValue("Low", schema), "Low");
    // The choices for a source are the outline names handed in by the caller, in the caller's
    // order; without them there is nothing to offer.
    EXPECT_EQ(builtIn(B::source).choices(schema, { "Work", "Home" }),
        (QList<QHItemChoice> { QHItemChoice("Work"), QHItemChoice("Home") }));
    EXPECT_TRUE(builtIn(B::source).choices(schema).isEmpty());

    using Op = QHItemRuleOperator;
    // Both fields are dates, but the first operator offered differs: a due date can be overdue,
    // while a done date starts with today.
    EXPECT_EQ(builtIn(B::due).operators(schema).first(), Op::isOverdue);
    EXPECT_EQ(builtIn(B::doneDate).operators(schema).first(), Op::isToday);
    EXPECT_EQ(
        builtIn(B::status).operators(schema), (QList<Op> { Op::equals, Op::notEquals, Op::isEmpty, Op::isNotEmpty }));
    EXPECT_EQ(QHItemRule::label(Op::notContains), "does not contain");
    // A unary operator needs no value beside it. Next week is fixed by today's date, but
    // withinNextDays needs a number of days.
    EXPECT_TRUE(QHItemRule::isUnary(Op::isNextWeek));
    EXPECT_FALSE(QHItemRule::isUnary(Op::withinNextDays));
}

TEST(QHBikeItemAdapter, IdsDoneDatesPropertiesAndLabelsUnderNestedRoots)
{
    // "Phase" and "phase" both belong to the attribute data-qh-phase, so they compete for one
    // value; the result stands under the later name alone.
    const QList<QHPropertyDefinition> schema { definition("Phase", QHPropertyType::singleSelect),
        definition("phase", QHPropertyType::text), definition("12", QHPropertyType::text) };
    // The first two entries test ids, done dates and properties; the other four differ in their
    // place relative to the roots and test the outline labels.
    const QList<QHBikeTaskEntry> entries {
        entry("/x/a.bike", "r7", 3, { { "data-qh-phase", "two" }, { "data-qh-done", "2025-03-02" } },
            { "**Top**", "Mid" }),
        entry("/x/a.bike", std::nullopt, 12, { { "data-qh-phase", "" }, { "data-qh-done", "" } }),
        entry("/A/B/C/x.bike", "r1", 0),
        entry("/A/BC/y.bike", "r1", 0),
        entry("/A/top.bike", "r1", 0),
        entry("/elsewhere/z.biked", "r1", 0),
    };
    // The old done date is set on a copy, on the entry whose data-qh-done is empty, so that the
    // fallback is what supplies the date.
    QList<QHBikeTaskEntry> withLegacy = entries;
    withLegacy[1].legacyDoneDate = "2025-01-01";
    // The roots are nested, and one ends with a slash while the other does not; both forms must
    // work.
    const QList<QHItem> items = QHBikeItemAdapter::items(withLegacy, schema, { "/A/", "/A/B" });
    // An assertion that ends the test here keeps the indexing below within the list.
    ASSERT_EQ(items.size(), entries.size());
    // The id joins the file with the row id when there is one, otherwise with the line index under
    // another prefix: "line:/x/a.bike#12". A row known by its line alone is not actionable.
    EXPECT_EQ(items[0].id, "bike:/x/a.bike#r7");
    EXPECT_TRUE(items[0].source.isActionable());
    EXPECT_EQ(items[0].doneDate, QString("2025-03-02"));
    EXPECT_EQ(items[0].properties, (QMap<QString, QString> { { "phase", "two" } })) << "the later definition wins";
    // The marks of bold text are removed from the ancestors' names, so "**Top**" becomes "Top".
    EXPECT_EQ(items[0].context, (QStringList { "Top", "Mid" }));
    EXPECT_EQ(items[1].id, "line:/x/a.bike#12");
    EXPECT_FALSE(items[1].source.isActionable());
    EXPECT_EQ(items[1].doneDate, QString("2025-01-01")) << "an empty done date falls back to the old one";
    // An empty data-qh- attribute sets no property, though the attribute itself stays readable.
    EXPECT_TRUE(items[1].properties.isEmpty());
    EXPECT_EQ(items[1].attributes.value("data-qh-phase", "absent"), "") << "kept among the attributes";
    // /A/B/C/x.bike lies under both roots. Measured from /A/B its folder is C, which gives "C /
    // x". A root must match whole folder names, or /A/B would also take /A/BC/y.bike.
    EXPECT_EQ(items[2].outlineLabel, QString("C / x")) << "the longest root decides";
    EXPECT_EQ(items[3].outlineLabel, QString("BC / y")) << "/A/B does not claim /A/BC";
    // A file directly in a root has no folder to name, and one outside both roots gets its bare
    // name too.
    EXPECT_EQ(items[4].outlineLabel, QString("top"));
    EXPECT_EQ(items[5].outlineLabel, QString("z"));
    EXPECT_EQ(items[0].lineIndex, 3);
    EXPECT_EQ(QHBikeItemAdapter::items(entries, {}, {}).at(2).outlineLabel, QString("x"));
    EXPECT_TRUE(QHBikeItemAdapter::items(entries, {}, {}).at(0).properties.isEmpty());
    EXPECT_TRUE(QHBikeItemAdapter::items({}, schema, {}).isEmpty());

    // Equality and hash must not depend on the order in which properties were added, since equal
    // items need equal hashes to work as keys. The line index does count towards equality.
    QHItem reordered = items[0];
    reordered.properties = { { "b", "2" }, { "a", "1" } };
    QHItem copy = reordered;
    copy.properties.clear();
    copy.properties.insert("a", "1");
    copy.properties.insert("b", "2");
    EXPECT_EQ(copy, reordered);
    EXPECT_EQ(qHash(copy), qHash(reordered));
    copy.lineIndex = 4;
    EXPECT_NE(copy, reordered);
}

TEST(QHItemComputed, PresetsDayCountsAndDepth)
{
    const QHItemField start = QHItemField::property("Start");
    // These three presets are used by position further down: 0 counts to the due date, 1 from the
    // done date, and 2 is the depth.
    const QList<QHItemComputed> none = QHItemComputed::presets({});
    ASSERT_EQ(none.size(), 3);
    EXPECT_EQ(none[0].label, "Days Until Due");
    EXPECT_EQ(none[1].label, "Days Since Completed");
    EXPECT_EQ(none[2].label, "Depth");
    // Due and done date are covered by the standard presets and the repeated Start counts once, so
    // the four fields add a single preset: 3 + 1 = 4.
    const QList<QHItemComputed> more = QHItemComputed::presets({ builtIn(B::due), start, builtIn(B::doneDate), start });
    ASSERT_EQ(more.size(), 4);
    EXPECT_EQ(more[3].label, "Days Since Start");
    EXPECT_NE(QHItemComputed::presets({})[0].id, none[0].id) << "new ids on every call";

    QHItem item;
    // The depth is the number of context elements: three here, and zero for an item without
    // context.
    item.context = { "a", "b", "c" };
    EXPECT_EQ(QHItemComputedEvaluator::evaluate(none[2], item, {}), QString("3"));
    EXPECT_EQ(QHItemComputedEvaluator::evaluate(none[2], QHItem {}, {}), QString("0"));
    // Days are counted between calendar days, not in spans of 24 hours: from 11 March to 14 March
    // is 3 both at midnight and at 23:00, and from 16 March at 01:00 it is -2. A time after "T" or
    // a space is ignored, and any text that is not an ISO date gives no value.
    const struct {
        const char *due;
        QHItemMoment on;
        std::optional<QString> days;
    } cases[] = {
        { "2025-03-14", onDay(2025, 3, 11, 0), "3" },
        { "2025-03-14", onDay(2025, 3, 11, 23), "3" },
        { "2025-03-14", onDay(2025, 3, 14), "0" },
        { "2025-03-14", onDay(2025, 3, 16, 1), "-2" },
        { "2025-03-14T09:30", onDay(2025, 3, 11), "3" },
        { "2025-03-14 09:30", onDay(2025, 3, 11), "3" },
        { "14.03.2025", onDay(2025, 3, 11), std::nullopt },
        { "soon", onDay(2025, 3, 11), std::nullopt },
        { "", onDay(2025, 3, 11), std::nullopt },
    };
    for (const auto &c : cases) {
        item.due = QString::fromLatin1(c.due);
        EXPECT_EQ(QHItemComputedEvaluator::evaluate(none[0], item, {}, c.on), c.days) << c.due;
    }
    // From 18:00 on the 10th to noon on the 11th is 18 hours, yet it counts as 1 because the day
    // has changed.
    item.doneDate = "2025-03-10T18:00";
    EXPECT_EQ(QHItemComputedEvaluator::evaluate(none[1], item, {}, onDay(2025, 3, 11)), QString("1"));
    item.doneDate.reset();
    EXPECT_FALSE(QHItemComputedEvaluator::evaluate(none[1], item, {}, onDay(2025, 3, 11)));
    // An operand whose key names no field makes the whole expression valueless, and its display
    // name falls back to the key, so an editor still has something to show.
    const QHItemComputed unknown { QUuid::createUuid(), "X",
        QHItemComputedExpression::daysBetween(QHItemDateOperand::field("built:nothing"), QHItemDateOperand::now()) };
    EXPECT_FALSE(QHItemComputedEvaluator::evaluate(unknown, item, {}));
    EXPECT_EQ(unknown.expression.from.displayName(), "built:nothing");
    // The count runs from today to the due date, which is why future dates come out positive and
    // past ones negative.
    EXPECT_EQ(none[0].expression.from.displayName(), "Today");
    EXPECT_EQ(none[0].expression.to.displayName(), "Due");

    const QHItemComputed back = QHItemComputed::fromJson(more[3].toJson());
    EXPECT_EQ(back, more[3]);
    // QJsonObject is copied by value, so each nested object is taken out, changed and put back
    // into its parent, from the innermost outwards; without that the change would be lost.
    QJsonObject both = none[0].toJson();
    QJsonObject expression = both["expression"].toObject();
    QJsonObject days = expression["daysBetween"].toObject();
    QJsonObject from = days["from"].toObject();
    from.insert("field", QJsonObject { { "key", "built:due" } });
    days["from"] = from;
    expression["daysBetween"] = days;
    both["expression"] = expression;
    // An operand is either now or a field. The preset's "from" already holds now, so the added
    // field makes it ambiguous, and reading must fail rather than pick one.
    EXPECT_THROW(QHItemComputed::fromJson(both), QHJsonCodingError) << "both now and field";
}

TEST(QHItemFieldCatalogue, GroupsWithAndWithoutItemsAndOutlineNames)
{
    // With no items and no schema, the group of found attributes is left out altogether instead of
    // being shown empty, and the done date remains the one field under "Quillhive".
    const QList<QHItemFieldGroup> bare = QHItemField::availableGroups({}, {});
    ASSERT_EQ(bare.size(), 4);
    EXPECT_EQ(bare[0].title, "The row");
    EXPECT_EQ(bare[1].title, "Bike");
    EXPECT_EQ(bare[2].title, "Quillhive");
    EXPECT_EQ(bare[2].fields, (QList<QHItemField> { builtIn(B::doneDate) }));
    EXPECT_EQ(bare[3].title, "Computed");
    ASSERT_EQ(bare[3].fields.size(), 3);

    // The schema is out of alphabetical order and mixes types. Rating and checkbox are offered,
    // sorted by name, although neither item holds Approved; the text and number properties are
    // not.
    const QList<QHPropertyDefinition> schema { definition("Stars", QHPropertyType::rating),
        definition("Note", QHPropertyType::text), definition("Count", QHPropertyType::number),
        definition("Approved", QHPropertyType::checkbox) };
    QHItem a = outlineRow("/o/Work.bike");
    // Attributes that should not appear among the found ones are mixed in: data-estimate, and the
    // two with the data-qh- prefix.
    a.attributes = { { "data-created", "1" }, { "data-estimate", "1h" }, { "data-qh-stars", "3" }, { "data-zeta", "" },
        { "data-qh-done", "x" } };
    // This file differs from the first one by case alone, and data-created occurs in both rows but
    // must be listed once.
    QHItem b = outlineRow("/o/work.bike");
    b.attributes = { { "data-created", "2" }, { "data-Alpha", "" } };
    const QList<QHItemFieldGroup> groups = QHItemField::availableGroups({ a, b }, schema);
    ASSERT_EQ(groups.size(), 5);
    EXPECT_EQ(groups[2].fields,
        (QList<QHItemField> {
            builtIn(B::doneDate), QHItemField::property("Approved"), QHItemField::property("Stars") }));
    EXPECT_EQ(groups[3].title, "Found in your outlines");
    EXPECT_EQ(groups[3].fields,
        (QList<QHItemField> { QHItemField::attribute("data-Alpha"), QHItemField::attribute("data-created"),
            QHItemField::attribute("data-zeta") }));
    const auto labels = [](const QHItemFieldGroup &group) {
        QStringList list;
        for (const QHItemField &field : group.fields)
            list.append(field.headerLabel());
        return list;
    };
    // Computed fields get new ids with each call, so the two groups are compared by their labels;
    // the keys are expected to differ.
    EXPECT_EQ(labels(groups[4]), labels(bare[3]));
    EXPECT_NE(groups[4].fields[0].key(), bare[3].fields[0].key());

    QHItem task;
    task.source = QHItem::Source::noteTask(QUuid::createUuid(), QUuid::createUuid());
    task.context = { "Note" };
    // Plan 10 is passed before Plan 2 to show that numbers within names are ordered by size, not
    // digit by digit.
    QHItem ten = outlineRow("/o/Plan 10.bike");
    QHItem two = outlineRow("/o/Plan 2.bike");
    QHItem labelled = outlineRow("/o/Home.bike");
    labelled.outlineLabel = "Errands";
    // The label "Errands" replaces the file name Home, the row passed twice is listed once, names
    // that differ in case stay apart, and the note task adds nothing because it belongs to no
    // outline.
    EXPECT_EQ(QHItemField::outlineNames({ ten, a, two, b, a, labelled, task }),
        (QStringList { "Errands", "Plan 2", "Plan 10", "Work", "work" }));
    EXPECT_TRUE(QHItemField::outlineNames({ task }).isEmpty());
}
