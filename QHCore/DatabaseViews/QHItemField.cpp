/*
 * Describes the fields a view over items can show and filter by: how a field gets its text from an
 * item, which kind of value it holds, and which choices and operators follow from that kind. A
 * field is one of four cases, and most methods branch on the case. The kind found by shape()
 * drives choices() and operators(), and the choices in turn translate between labels and stored
 * values. Keys identify fields in rules and operands, while the JSON form carries a whole field.
 * Tables at the top tie enum values to stored names by position.
 */
#include "QHItemField.h"

#include "QHCore/Bike/QHBikeAttributeName.h"
#include "QHCore/Bike/QHBikeAttributeValues.h"
#include "QHCore/DatabaseViews/QHViewJson.h"
#include "QHPlatform/QHJsonText.h"
#include "QHPlatform/QHOverloaded.h"
#include "QHPlatform/QHUuidText.h"

#include <QHashFunctions>

#include <array>

namespace {

// The raw text goes into keys and view files, the label into column headers; changing a raw text
// would leave existing files naming an unknown field.
struct BuiltInName {
    QHItemField::BuiltIn field;
    const char16_t *raw;
    const char16_t *label;
};

// rawValue() and headerLabel() use the enum value as an index, so each row must stand at its
// enumerator's position. allBuiltIns() also takes its order from here.
constexpr std::array<BuiltInName, 11> kBuiltIns { {
    { QHItemField::BuiltIn::text, u"text", u"Row" },
    { QHItemField::BuiltIn::status, u"status", u"Status" },
    { QHItemField::BuiltIn::due, u"due", u"Due" },
    { QHItemField::BuiltIn::priority, u"priority", u"Priority" },
    { QHItemField::BuiltIn::estimate, u"estimate", u"Estimate" },
    { QHItemField::BuiltIn::flagged, u"flagged", u"Flag" },
    { QHItemField::BuiltIn::doneDate, u"doneDate", u"Completed" },
    { QHItemField::BuiltIn::context, u"context", u"Row Path" },
    { QHItemField::BuiltIn::source, u"source", u"Outline" },
    { QHItemField::BuiltIn::isTask, u"isTask", u"Task" },
    { QHItemField::BuiltIn::isLogEntry, u"isLogEntry", u"Log Entry" },
} };

// The positions are the case numbers in QHItemField::fromJson(), with "computed" handled by its
// default branch. toJson() spells the same names itself, so a change has to be made in both
// places.
constexpr std::array<const char16_t *, 4> kFieldCases { u"builtIn", u"property", u"attribute", u"computed" };

// The position is the operator's enum value: rawValue() indexes by it, and reading casts the
// position back. Inserting a name in the middle shifts every later operator unless the enum
// changes alike.
constexpr std::array<const char16_t *, 17> kOperators { u"is", u"isNot", u"contains", u"notContains", u"isEmpty",
    u"isNotEmpty", u"before", u"after", u"on", u"isOverdue", u"isToday", u"isThisWeek", u"isNextWeek",
    u"withinNextDays", u"withinLastDays", u"greaterThan", u"lessThan" };

// Runs parallel to kOperators; the same position must mean the same operator in both.
constexpr std::array<const char16_t *, 17> kOperatorLabels { u"is", u"is not", u"contains", u"does not contain",
    u"is empty", u"is not empty", u"is before", u"is after", u"is on", u"is overdue", u"is today", u"is this week",
    u"is next week", u"is within the next", u"is within the last", u"is greater than", u"is less than" };

using Shape = QHItemFieldShape;
using Op = QHItemRuleOperator;

Shape choiceShape(QList<QHItemChoice> choices)
{
    return { Shape::Kind::choice, std::move(choices) };
}

// The texts must match those value() gives for isTask and isLogEntry, because a chosen value is
// meant to equal the item's text.
Shape yesNo()
{
    return choiceShape({ QHItemChoice(QStringLiteral("Yes")), QHItemChoice(QStringLiteral("No")) });
}

Shape builtInShape(QHItemField::BuiltIn field)
{
    using B = QHItemField::BuiltIn;
    switch (field) {
    case B::status:
        return choiceShape({ { QStringLiteral("todo"), QStringLiteral("Todo") },
            { QStringLiteral("started"), QStringLiteral("Started") },
            { QStringLiteral("canceled"), QStringLiteral("Canceled") },
            { QStringLiteral("done"), QStringLiteral("Done") } });
    case B::due:
    case B::doneDate:
        return { Shape::Kind::date, {} };
    // Priority is stored as a digit and shown as a word: "1" is "High".
    case B::priority:
        return choiceShape({ { QStringLiteral("1"), QStringLiteral("High") },
            { QStringLiteral("2"), QStringLiteral("Medium") }, { QStringLiteral("3"), QStringLiteral("Low") } });
    case B::flagged: {
        QList<QHItemChoice> choices;
        // When the table has no entry for this attribute the field keeps the choice kind with an
        // empty list, and storedValue() then returns typed text unchanged.
        if (const auto pairs = QHBikeAttributeValues::choices(QStringLiteral("data-flagged"))) {
            for (const auto &[value, label] : *pairs)
                choices.append({ value, label });
        }
        return choiceShape(choices);
    }
    case B::isTask:
    case B::isLogEntry:
        return yesNo();
    // These have no shape of their own and take the default one after the switch. Listing them
    // instead of using a default label lets the compiler warn about a new enumerator that is not
    // handled.
    case B::text:
    case B::estimate:
    case B::context:
    case B::source:
        break;
    }
    return {};
}

Shape propertyShape(const QString &name, const QList<QHPropertyDefinition> &properties)
{
    // The first definition with exactly this name decides; a property without a definition gets
    // the default shape.
    for (const QHPropertyDefinition &definition : properties) {
        if (definition.name != name)
            continue;
        switch (definition.type) {
        case QHPropertyType::number:
        case QHPropertyType::rating:
            return { Shape::Kind::number, {} };
        case QHPropertyType::date:
        case QHPropertyType::dateTime:
            return { Shape::Kind::date, {} };
        case QHPropertyType::checkbox:
            // A checkbox property stores "true" or "false", unlike the built-in yes/no fields,
            // whose values are the words themselves.
            return choiceShape({ { QStringLiteral("true"), QStringLiteral("Yes") },
                { QStringLiteral("false"), QStringLiteral("No") } });
        case QHPropertyType::singleSelect:
        case QHPropertyType::multiSelect: {
            QList<QHItemChoice> choices;
            for (const QString &option : definition.options)
                choices.append(QHItemChoice(option));
            return choiceShape(choices);
        }
        default:
            return {};
        }
    }
    return {};
}

// Positions are the enum values of QHItemSource, used for both writing and reading.
constexpr std::array<const char16_t *, 3> kSources { u"bikeRows", u"noteTasks", u"both" };

} // namespace

const QList<QHItemField::BuiltIn> &QHItemField::allBuiltIns()
{
    // Filled on the first call and shared afterwards; initialization of a local static is
    // thread-safe.
    static const QList<BuiltIn> cases = [] {
        QList<BuiltIn> list;
        for (const BuiltInName &entry : kBuiltIns)
            list.append(entry.field);
        return list;
    }();
    return cases;
}

QString QHItemField::rawValue(BuiltIn field)
{
    return QString::fromUtf16(kBuiltIns[size_t(field)].raw);
}

std::optional<QHItemField::BuiltIn> QHItemField::builtInFromRawValue(QStringView raw)
{
    // The match is exact and case-sensitive, and an unknown text gives none, so the caller decides
    // whether that is an error.
    for (const BuiltInName &entry : kBuiltIns) {
        if (raw == QStringView(entry.raw))
            return entry.field;
    }
    return std::nullopt;
}

std::optional<QString> QHItemField::propertyName() const
{
    if (const auto *property = std::get_if<Property>(&m_case))
        return property->name;
    return std::nullopt;
}

// Undoes key() for three of the four cases: "built:due" gives the due field, "prop:Start" the
// property Start. A computed field's key holds only an id, too little to rebuild its expression,
// so it gives none. An unknown built-in name fails the remaining prefix tests and ends as none
// too. Property and attribute names are taken as they are, even when empty.
std::optional<QHItemField> QHItemField::fromKey(const QString &key)
{
    if (key.startsWith(QLatin1StringView("built:"))) {
        if (const auto field = builtInFromRawValue(QStringView(key).mid(6)))
            return QHItemField(Case { *field });
    }
    if (key.startsWith(QLatin1StringView("prop:")))
        return property(key.mid(5));
    if (key.startsWith(QLatin1StringView("attr:")))
        return attribute(key.mid(5));
    return std::nullopt;
}

// None means the item has nothing to show for the field. Empty texts are not treated alike: an
// empty status becomes none, while the item's text, its properties and its attributes come back
// empty when they are stored so.
std::optional<QString> QHItemField::value(const QHItem &item, const QHItemMoment &moment) const
{
    return std::visit(QHOverloaded {
                          [&](BuiltIn field) -> std::optional<QString> {
                              switch (field) {
                              case BuiltIn::text:
                                  return item.text;
                              case BuiltIn::status:
                                  return item.status.isEmpty() ? std::nullopt : std::optional(item.status);
                              case BuiltIn::due:
                                  return item.due;
                              case BuiltIn::priority:
                                  return item.priority;
                              case BuiltIn::estimate:
                                  return item.estimate;
                              case BuiltIn::flagged:
                                  return item.flagged;
                              case BuiltIn::doneDate:
                                  return item.doneDate;
                              case BuiltIn::context:
                                  if (item.context.isEmpty())
                                      return std::nullopt;
                                  // Outermost first, so the context "Work", "Plans" reads "Work ▸
                                  // Plans".
                                  return item.context.join(QStringLiteral(" \u25B8 "));
                              case BuiltIn::source:
                                  // An outline row shows its label or, lacking one, its file name
                                  // without the extension. A note task shows its outermost heading
                                  // instead; the check for an empty context is needed because
                                  // first() requires an element.
                                  if (item.source.asBikeRow())
                                      return item.outlineLabel ? *item.outlineLabel : item.source.outlineFileName();
                                  if (item.context.isEmpty())
                                      return std::nullopt;
                                  return item.context.first();
                              case BuiltIn::isTask:
                                  return item.isTask ? QStringLiteral("Yes") : QStringLiteral("No");
                              case BuiltIn::isLogEntry:
                                  // One attribute name with the prefix is enough; its value plays
                                  // no part.
                                  for (auto it = item.attributes.cbegin(); it != item.attributes.cend(); ++it) {
                                      if (it.key().startsWith(QHBikeAttributeName::logPrefix))
                                          return QStringLiteral("Yes");
                                  }
                                  return QStringLiteral("No");
                              }
                              // Reached only for a value outside the enumerators handled above.
                              return std::nullopt;
                          },
                          [&](const Property &p) -> std::optional<QString> {
                              // Looking up with constFind() tells a missing property from one
                              // stored with an empty value.
                              const auto found = item.properties.constFind(p.name);
                              return found == item.properties.cend() ? std::nullopt : std::optional(*found);
                          },
                          [&](const Attribute &a) -> std::optional<QString> {
                              const auto found = item.attributes.constFind(a.name);
                              return found == item.attributes.cend() ? std::nullopt : std::optional(*found);
                          },
                          [&](const Computed &c) { return QHItemComputedEvaluator::evaluate(c, item, {}, moment); },
                      },
        m_case);
}

QHItemFieldShape QHItemField::shape(const QList<QHPropertyDefinition> &properties) const
{
    return std::visit(QHOverloaded {
                          [](BuiltIn field) { return builtInShape(field); },
                          [&](const Property &p) { return propertyShape(p.name, properties); },
                          [](const Attribute &) { return Shape {}; },
                          [](const Computed &) {
                              // Evaluation gives whole numbers as text, so computed fields get the
                              // number operators.
                              return Shape { Shape::Kind::number, {} };
                          },
                      },
        m_case);
}

QList<QHItemChoice> QHItemField::choices(
    const QList<QHPropertyDefinition> &properties, const QStringList &outlines) const
{
    // Known outline names replace the field's own choices for the source field only; without them
    // the field falls back to its shape like any other.
    if (m_case == Case { BuiltIn::source } && !outlines.isEmpty()) {
        QList<QHItemChoice> choices;
        for (const QString &name : outlines)
            choices.append(QHItemChoice(name));
        return choices;
    }
    return shape(properties).choices;
}

QString QHItemField::storedValue(const QString &input, const QList<QHPropertyDefinition> &properties) const
{
    // Labels are compared without regard to case, and the first match wins: "high" for the
    // priority becomes "1". Text that is no label, such as "1" itself, is kept as typed.
    for (const QHItemChoice &choice : choices(properties)) {
        if (choice.label.compare(input, Qt::CaseInsensitive) == 0)
            return choice.value;
    }
    return input;
}

QString QHItemField::inputValue(const QString &stored, const QList<QHPropertyDefinition> &properties) const
{
    // The way back from storedValue(): "1" becomes "High". Stored values are compared exactly, and
    // one that matches no choice is shown as it is.
    for (const QHItemChoice &choice : choices(properties)) {
        if (choice.value == stored)
            return choice.label;
    }
    return stored;
}

QList<QHItemRuleOperator> QHItemField::operators(const QList<QHPropertyDefinition> &properties) const
{
    switch (shape(properties).kind) {
    case Shape::Kind::text:
        return { Op::contains, Op::notContains, Op::equals, Op::notEquals, Op::isEmpty, Op::isNotEmpty };
    case Shape::Kind::choice:
        return { Op::equals, Op::notEquals, Op::isEmpty, Op::isNotEmpty };
    case Shape::Kind::number:
        return { Op::equals, Op::notEquals, Op::greaterThan, Op::lessThan, Op::isEmpty, Op::isNotEmpty };
    // Dates leave the switch because their list depends on the field as well as on the kind.
    case Shape::Kind::date:
        break;
    }
    QList<Op> list;
    // Only the due date can be overdue; other dates, such as the completion date, start with
    // isToday.
    if (m_case == Case { BuiltIn::due })
        list.append(Op::isOverdue);
    list << Op::isToday << Op::isThisWeek << Op::isNextWeek << Op::onDate << Op::before << Op::after
         << Op::withinNextDays << Op::withinLastDays << Op::isEmpty << Op::isNotEmpty;
    return list;
}

// The prefix keeps equal names of different cases apart: "built:due" and "prop:due" are two
// fields. A computed field is keyed by its id, so changing its label leaves the key alone. Rules
// and date operands store these keys, so changing a prefix would cut them off from their fields.
QString QHItemField::key() const
{
    return std::visit(QHOverloaded {
                          [](BuiltIn field) { return QStringLiteral("built:") + rawValue(field); },
                          [](const Property &p) { return QStringLiteral("prop:") + p.name; },
                          [](const Attribute &a) { return QStringLiteral("attr:") + a.name; },
                          [](const Computed &c) { return QStringLiteral("computed:") + QHUuidText::canonical(c.id); },
                      },
        m_case);
}

QString QHItemField::headerLabel() const
{
    return std::visit(
        QHOverloaded {
            [](BuiltIn field) { return QString::fromUtf16(kBuiltIns[size_t(field)].label); },
            [](const Property &p) { return p.name; },
            [](const Attribute &a) { return a.name.startsWith(QLatin1StringView("data-")) ? a.name.mid(5) : a.name; },
            [](const Computed &c) { return c.label; },
        },
        m_case);
}

QJsonObject QHItemField::toJson() const
{
    return std::visit(QHOverloaded {
                          [](BuiltIn field) {
                              return QHJsonTagged::object(u"builtIn", { { QStringLiteral("_0"), rawValue(field) } });
                          },
                          [](const Property &p) {
                              return QHJsonTagged::object(u"property", { { QStringLiteral("name"), p.name } });
                          },
                          [](const Attribute &a) {
                              return QHJsonTagged::object(u"attribute", { { QStringLiteral("name"), a.name } });
                          },
                          [](const Computed &c) {
                              // Writes the whole computed field, not just its id, since the file
                              // is the place its expression is restored from.
                              return QHJsonTagged::object(u"computed", { { QStringLiteral("_0"), c.toJson() } });
                          },
                      },
        m_case);
}

QHItemField QHItemField::fromJson(const QJsonValue &json)
{
    using namespace QHViewJson;
    const auto [index, payload] = QHJsonTagged::caseOf(json, kFieldCases);
    switch (index) {
    case 0:
        return Case { raw(payload, QLatin1StringView("_0"), [](const QString &t) { return builtInFromRawValue(t); }) };
    case 1:
        return Case { Property { string(payload, QLatin1StringView("name")) } };
    case 2:
        return Case { Attribute { string(payload, QLatin1StringView("name")) } };
    default:
        // Reports an absent payload as a missing key before the computed field's own reader sees
        // it.
        if (!payload.contains(QLatin1StringView("_0")))
            fail(QHJsonCodingError::Case::missingKey, QStringLiteral("No value for the key \"_0\"."));
        return Case { QHItemComputed::fromJson(payload.value(QLatin1StringView("_0"))) };
    }
}

size_t qHash(const QHItemField &field, size_t seed)
{
    // A computed field's expression is left out, so two that differ only there share a hash. That
    // is allowed: equal fields still hash alike, and equality tells the others apart.
    return qHashMulti(seed, field.value().index(), field.key(), field.headerLabel());
}

const QList<QHItemRule::Operator> &QHItemRule::allOperators()
{
    static const QList<Operator> all = [] {
        QList<Operator> list;
        // Every position in the name table is cast to an operator, so the table's length decides
        // how many are offered.
        for (size_t i = 0; i < kOperators.size(); ++i)
            list.append(Operator(i));
        return list;
    }();
    return all;
}

QString QHItemRule::label(Operator op)
{
    return QString::fromUtf16(kOperatorLabels[size_t(op)]);
}

// True for operators that test the field alone. The rest, including the two "within" ones, which
// need a number of days, read the rule's value.
bool QHItemRule::isUnary(Operator op)
{
    switch (op) {
    case Op::isEmpty:
    case Op::isNotEmpty:
    case Op::isOverdue:
    case Op::isToday:
    case Op::isThisWeek:
    case Op::isNextWeek:
        return true;
    default:
        return false;
    }
}

QString QHItemRule::rawValue(Operator op)
{
    return QString::fromUtf16(kOperators[size_t(op)]);
}

std::optional<QHItemRule::Operator> QHItemRule::operatorFromRawValue(QStringView raw)
{
    for (size_t i = 0; i < kOperators.size(); ++i) {
        if (raw == QStringView(kOperators[i]))
            return Operator(i);
    }
    return std::nullopt;
}

// The operator is stored by name rather than by number, so files do not depend on the enum's
// numeric values.
QJsonObject QHItemRule::toJson() const
{
    return { { QStringLiteral("id"), QHUuidText::canonical(id) }, { QStringLiteral("fieldKey"), fieldKey },
        { QStringLiteral("op"), rawValue(op) }, { QStringLiteral("value"), value } };
}

QHItemRule QHItemRule::fromJson(const QJsonValue &json)
{
    using namespace QHViewJson;
    const QJsonObject rule = object(json);
    // The initializers follow the order of the struct's members and are evaluated left to right,
    // so with several bad members the first one listed here is reported.
    return { uuid(rule, QLatin1StringView("id")), string(rule, QLatin1StringView("fieldKey")),
        raw(rule, QLatin1StringView("op"), [](const QString &t) { return operatorFromRawValue(t); }),
        string(rule, QLatin1StringView("value")) };
}

QString QHItemSources::rawValue(QHItemSource source)
{
    return QString::fromUtf16(kSources[size_t(source)]);
}

std::optional<QHItemSource> QHItemSources::fromRawValue(QStringView raw)
{
    // Exact match by position in kSources; an unknown text gives none and is left to the caller.
    for (size_t i = 0; i < kSources.size(); ++i) {
        if (raw == QStringView(kSources[i]))
            return QHItemSource(i);
    }
    return std::nullopt;
}
