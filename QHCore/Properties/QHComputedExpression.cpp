/*
 * Writes computed columns and their expressions to JSON, reads them back, renames properties
 * inside them and hashes them. An expression is a variant, and the position of its alternative
 * picks its case name from a table, so variant, tables and switch branches must keep one order.
 * Enum values are stored by raw text and shown by display text, both from Names. Reading goes from
 * the column down to the operands and their members; the first bad value throws QHJsonCodingError,
 * so no half-read result comes back.
 */
#include "QHComputedExpression.h"

#include "QHPlatform/QHJsonText.h"
#include "QHPlatform/QHOverloaded.h"
#include "QHPlatform/QHUnicode.h"
#include "QHPlatform/QHUuidText.h"

#include <QHashFunctions>
#include <QJsonValue>

#include <array>
#include <cmath>

using Expr = QHComputedExpression;

namespace {

// Left undefined, so an enum without a table of its own does not compile. In each table the
// position is the enum's numeric value: entries must follow the enumerators, counted from 0. The
// first text goes into JSON, so changing it makes stored formulas unreadable; the second is only
// for display.
template <typename E> struct Names;

template <> struct Names<Expr::BuiltInField> {
    static constexpr std::array<std::pair<const char16_t *, const char16_t *>, 8> entries { {
        { u"wordCount", u"Words" },
        { u"activeTaskCount", u"Active Tasks" },
        { u"doneTaskCount", u"Done Tasks" },
        { u"overdueTaskCount", u"Overdue Tasks" },
        { u"totalTaskCount", u"Total Tasks" },
        { u"daysSinceModified", u"Days Since Modified" },
        { u"daysUntilDue", u"Days Until Due" },
        { u"taskCompletionPercent", u"Task Completion %" },
    } };
};
template <> struct Names<Expr::BuiltInDateField> {
    static constexpr std::array<std::pair<const char16_t *, const char16_t *>, 2> entries { {
        { u"dateModified", u"Date Modified" },
        { u"dateCreated", u"Date Created" },
    } };
};
template <> struct Names<Expr::DateUnit> {
    static constexpr std::array<std::pair<const char16_t *, const char16_t *>, 4> entries { {
        { u"minutes", u"Minutes" },
        { u"hours", u"Hours" },
        { u"days", u"Days" },
        { u"weeks", u"Weeks" },
    } };
};
template <> struct Names<Expr::ComparisonOp> {
    static constexpr std::array<std::pair<const char16_t *, const char16_t *>, 6> entries { {
        { u"equal", u"=" },
        { u"notEqual", u"\u2260" },
        { u"greaterThan", u">" },
        { u"lessThan", u"<" },
        { u"greaterOrEqual", u"\u2265" },
        { u"lessOrEqual", u"\u2264" },
    } };
};
template <> struct Names<Expr::AggregateOp> {
    static constexpr std::array<std::pair<const char16_t *, const char16_t *>, 5> entries { {
        { u"sum", u"Sum" },
        { u"average", u"Average" },
        { u"min", u"Min" },
        { u"max", u"Max" },
        { u"count", u"Count" },
    } };
};
template <> struct Names<Expr::TaskFilter> {
    static constexpr std::array<std::pair<const char16_t *, const char16_t *>, 4> entries { {
        { u"active", u"Active" },
        { u"completed", u"Completed" },
        { u"overdue", u"Overdue" },
        { u"all", u"All" },
    } };
};
// The signs are display text only: a subtraction is stored as "subtract", not as U+2212.
template <> struct Names<Expr::MathOp> {
    static constexpr std::array<std::pair<const char16_t *, const char16_t *>, 4> entries { {
        { u"add", u"+" },
        { u"subtract", u"\u2212" },
        { u"multiply", u"\u00d7" },
        { u"divide", u"\u00f7" },
    } };
};

// The case names of the tagged variants, in the order of their alternatives.
constexpr std::array<const char16_t *, 11> kExpressionCases { u"daysUntilDue", u"daysSinceModified",
    u"totalTaskCount", u"taskCompletionPercent", u"propertyMath", u"comparison", u"fieldMath", u"aggregate",
    u"taskList", u"dateDifference", u"dateOffset" };
// Indexed like kExpressionCases, so a new case goes into both at the same position: index 4 is
// "propertyMath" there and "Property Math" here.
constexpr std::array<const char16_t *, 11> kExpressionDisplayNames { u"Days Until Due", u"Days Since Modified",
    u"Total Task Count", u"Task Completion %", u"Property Math", u"Comparison", u"Field Math", u"Aggregate",
    u"Task List", u"Date Difference", u"Date Offset" };
// The operand writers index these two tables by number and the readers switch on the same numbers,
// so moving an entry means changing both sides.
constexpr std::array<const char16_t *, 3> kOperandCases { u"builtInField", u"property", u"constant" };
constexpr std::array<const char16_t *, 3> kDateOperandCases { u"builtInDate", u"property", u"now" };

// Being noreturn, it lets member and rawMember go on after a failed check without a return value
// of their own.
[[noreturn]] void fail(QHJsonCodingError::Case errorCase, const QString &description)
{
    throw QHJsonCodingError(errorCase, description);
}

// The one case member of a tagged object and its payload object.
QJsonObject (*const tagged)(QStringView, const QJsonObject &) = QHJsonTagged::object;

// Gives the case as a position in the given table, for the callers' switch statements. There,
// default stands for the last entry, so an entry appended to a table needs a branch of its own or
// it is read as the old last case.
template <size_t N>
std::pair<size_t, QJsonObject> taggedCase(const QJsonValue &json, const std::array<const char16_t *, N> &cases)
{
    const auto [index, payload] = QHJsonTagged::caseOf(json, cases);
    return { size_t(index), payload };
}

// Tells an absent key from a wrong value: a key that is absent is missingKey, while one that holds
// null is present and fails as typeMismatch.
QJsonValue member(const QJsonObject &payload, const char *key, QJsonValue::Type type)
{
    const QJsonValue value = payload.value(QLatin1StringView(key));
    if (value.isUndefined())
        fail(QHJsonCodingError::Case::missingKey, QStringLiteral("No value for the key \"%1\".").arg(key));
    if (value.type() != type)
        fail(QHJsonCodingError::Case::typeMismatch, QStringLiteral("The key \"%1\" holds the wrong type.").arg(key));
    return value;
}

QString stringMember(const QJsonObject &payload, const char *key)
{
    return member(payload, key, QJsonValue::String).toString();
}

// Whole numbers pass too, since QJsonValue reports every number as Double.
double numberMember(const QJsonObject &payload, const char *key)
{
    return member(payload, key, QJsonValue::Double).toDouble();
}

// Three ways to fail: no key, a value that is no string, and a string outside the enum's table.
// For a MathOp, "add" is read, while "plus" or the display text "+" is corruptedData.
template <typename E> E rawMember(const QJsonObject &payload, const char *key)
{
    const QString text = stringMember(payload, key);
    const std::optional<E> value = QHComputed::fromRawValue<E>(text);
    if (!value)
        fail(QHJsonCodingError::Case::corruptedData,
            QStringLiteral("\"%1\" is not a value the key \"%2\" can hold.").arg(text, QLatin1StringView(key)));
    return *value;
}

// JSON has no form for infinity or NaN, so writing stops here instead of storing something
// numberMember could not read back as a number.
QJsonValue finiteNumber(double value)
{
    if (!std::isfinite(value))
        fail(QHJsonCodingError::Case::invalidValue, QStringLiteral("A number of the formula is not finite."));
    return value;
}

// Names that differ as stored still match when their canonical forms are equal. The plain
// comparison comes first and spares the conversion in the common case.
bool sameName(const QString &a, const QString &b)
{
    return a == b || QHUnicode::canonical(a) == QHUnicode::canonical(b);
}

// Works on its own copy and touches only a property operand; a built-in field or a constant comes
// back unchanged, so callers can assign the result without checking the kind first.
Expr::Operand renamed(Expr::Operand operand, const QString &from, const QString &to)
{
    if (auto *property = std::get_if<Expr::Operand::Property>(&operand.value);
        property && sameName(property->name, from))
        property->name = to;
    return operand;
}

Expr::DateOperand renamed(Expr::DateOperand operand, const QString &from, const QString &to)
{
    if (auto *property = std::get_if<Expr::DateOperand::Property>(&operand.value);
        property && sameName(property->name, from))
        property->name = to;
    return operand;
}

size_t hashNumber(double value, size_t seed)
{
    // 0.0 and -0.0 are equal, so they hash alike.
    return qHash(value == 0 ? 0.0 : value, seed);
}

} // namespace

template <typename E> const QList<E> &QHComputed::allCases()
{
    // Filled on first use, which C++ makes thread-safe for a local static, and kept until the
    // program ends, so the returned reference stays valid.
    static const QList<E> cases = [] {
        QList<E> list;
        for (size_t i = 0; i < Names<E>::entries.size(); ++i)
            list.append(static_cast<E>(i));
        return list;
    }();
    return cases;
}

// A value beyond the table makes at() throw std::out_of_range instead of reading past the end.
template <typename E> QString QHComputed::rawValue(E value)
{
    return QString::fromUtf16(Names<E>::entries.at(static_cast<size_t>(value)).first);
}

// Matches the raw text exactly, letter case included, and never the display text.
template <typename E> std::optional<E> QHComputed::fromRawValue(const QString &text)
{
    for (size_t i = 0; i < Names<E>::entries.size(); ++i)
        if (text == QStringView(Names<E>::entries[i].first))
            return static_cast<E>(i);
    return std::nullopt;
}

template <typename E> QString QHComputed::displayName(E value)
{
    return QString::fromUtf16(Names<E>::entries.at(static_cast<size_t>(value)).second);
}

// The template bodies are in this source file, so other sources can link only against the enums
// instantiated here. A new enum needs a Names table and a line below.
#define QH_COMPUTED_ENUM(E)                                                                                            \
    template const QList<E> &QHComputed::allCases<E>();                                                                \
    template QString QHComputed::rawValue<E>(E);                                                                       \
    template std::optional<E> QHComputed::fromRawValue<E>(const QString &);                                            \
    template QString QHComputed::displayName<E>(E);
QH_COMPUTED_ENUM(Expr::BuiltInField)
QH_COMPUTED_ENUM(Expr::BuiltInDateField)
QH_COMPUTED_ENUM(Expr::DateUnit)
QH_COMPUTED_ENUM(Expr::ComparisonOp)
QH_COMPUTED_ENUM(Expr::AggregateOp)
QH_COMPUTED_ENUM(Expr::TaskFilter)
QH_COMPUTED_ENUM(Expr::MathOp)
#undef QH_COMPUTED_ENUM

QString Expr::DateOperand::displayName() const
{
    // A property shows under its own name, so one called "Now" reads just like the built-in now.
    return std::visit(QHOverloaded {
                          [](BuiltInDateField field) { return QHComputed::displayName(field); },
                          [](const Property &property) { return property.name; },
                          [](Now) { return QStringLiteral("Now"); },
                      },
        value);
}

QString Expr::displayName() const
{
    return QString::fromUtf16(kExpressionDisplayNames.at(m_case.index()));
}

// Changes a copy and returns it, with each place that names the property renamed: in a comparison
// of "Price" with "Price", both sides. The last handler takes the cases that name no property. It
// would also take a new case that does, without a compile error, so such a case needs its own
// handler here; usesProperty depends on it too.
QHComputedExpression Expr::renamingProperty(const QString &from, const QString &to) const
{
    Case next = m_case;
    std::visit(QHOverloaded {
                   [&](PropertyMath &math) {
                       // This case holds the name as a plain string, not as an operand, so it is
                       // compared here directly.
                       if (sameName(math.propertyName, from))
                           math.propertyName = to;
                   },
                   [&](Comparison &comparison) {
                       comparison.lhs = renamed(comparison.lhs, from, to);
                       comparison.rhs = renamed(comparison.rhs, from, to);
                   },
                   [&](FieldMath &math) {
                       math.lhs = renamed(math.lhs, from, to);
                       math.rhs = renamed(math.rhs, from, to);
                   },
                   [&](Aggregate &aggregate) { aggregate.source = renamed(aggregate.source, from, to); },
                   [&](DateDifference &difference) {
                       difference.from = renamed(difference.from, from, to);
                       difference.to = renamed(difference.to, from, to);
                   },
                   [&](DateOffset &offset) { offset.base = renamed(offset.base, from, to); },
                   [](auto &) {},
               },
        next);
    return QHComputedExpression(std::move(next));
}

// Renames the property to a different name, its own plus the control character U+001F, and sees
// whether the expression changed. That way it follows renamingProperty's idea of where a property
// can stand and which spellings match. For "Price" in a comparison the copy holds "Price" plus
// U+001F, differs from this one, and the answer is true.
bool Expr::usesProperty(const QString &name) const
{
    return !(renamingProperty(name, name + QChar(0x1F)) == *this);
}

// Fields and constants keep their value under "_0", a property under "name". operandFromJson reads
// these same keys, so they change together. Throws when a constant is not finite.
QJsonObject Expr::toJson(const Operand &operand)
{
    return std::visit(
        QHOverloaded {
            [](BuiltInField field) {
                return tagged(kOperandCases[0], { { QStringLiteral("_0"), QHComputed::rawValue(field) } });
            },
            [](const Operand::Property &property) {
                return tagged(kOperandCases[1], { { QStringLiteral("name"), property.name } });
            },
            [](const Operand::Constant &constant) {
                return tagged(kOperandCases[2], { { QStringLiteral("_0"), finiteNumber(constant.value) } });
            },
        },
        operand.value);
}

// Position 2, the constant, is the default branch, so that every path returns.
Expr::Operand Expr::operandFromJson(const QJsonValue &json)
{
    const auto [index, payload] = taggedCase(json, kOperandCases);
    switch (index) {
    case 0:
        return Operand::builtInField(rawMember<BuiltInField>(payload, "_0"));
    case 1:
        return Operand::property(stringMember(payload, "name"));
    default:
        return Operand::constant(numberMember(payload, "_0"));
    }
}

// Now has nothing to store and gets an empty payload; its case name alone carries the meaning.
QJsonObject Expr::toJson(const DateOperand &operand)
{
    return std::visit(QHOverloaded {
                          [](BuiltInDateField field) {
                              return tagged(
                                  kDateOperandCases[0], { { QStringLiteral("_0"), QHComputed::rawValue(field) } });
                          },
                          [](const DateOperand::Property &property) {
                              return tagged(kDateOperandCases[1], { { QStringLiteral("name"), property.name } });
                          },
                          [](DateOperand::Now) { return tagged(kDateOperandCases[2], {}); },
                      },
        operand.value);
}

Expr::DateOperand Expr::dateOperandFromJson(const QJsonValue &json)
{
    const auto [index, payload] = taggedCase(json, kDateOperandCases);
    switch (index) {
    case 0:
        return DateOperand::builtInDate(rawMember<BuiltInDateField>(payload, "_0"));
    case 1:
        return DateOperand::property(stringMember(payload, "name"));
    // The payload of now is not looked at, so extra members in it do no harm.
    default:
        return DateOperand::now();
    }
}

QJsonObject Expr::toJson() const
{
    // The case name comes from the alternative's position, but the payload below from its type. If
    // table and variant went out of step, a payload would be stored under another case's name.
    const char16_t *name = kExpressionCases.at(m_case.index());
    // Turns an enum value of any kind into its stored text, so divide is written as "divide" and
    // not as its sign.
    const auto raw = [](auto value) { return QJsonValue(QHComputed::rawValue(value)); };
    // The keys written here are the ones fromJson asks for. The last handler gives the four cases
    // without data an empty payload; a new case with data would land there as well and lose it,
    // unless it gets a handler. A number that is not finite throws, and nothing is returned.
    const QJsonObject payload = std::visit(
        QHOverloaded {
            [&](const PropertyMath &math) {
                return QJsonObject { { QStringLiteral("propertyName"), math.propertyName },
                    { QStringLiteral("operation"), raw(math.operation) },
                    { QStringLiteral("operand"), finiteNumber(math.operand) } };
            },
            [&](const Comparison &comparison) {
                return QJsonObject { { QStringLiteral("lhs"), toJson(comparison.lhs) },
                    { QStringLiteral("op"), raw(comparison.op) }, { QStringLiteral("rhs"), toJson(comparison.rhs) } };
            },
            [&](const FieldMath &math) {
                return QJsonObject { { QStringLiteral("lhs"), toJson(math.lhs) },
                    { QStringLiteral("op"), raw(math.op) }, { QStringLiteral("rhs"), toJson(math.rhs) } };
            },
            [&](const Aggregate &aggregate) {
                return QJsonObject { { QStringLiteral("op"), raw(aggregate.op) },
                    { QStringLiteral("source"), toJson(aggregate.source) } };
            },
            [&](const TaskList &list) { return QJsonObject { { QStringLiteral("filter"), raw(list.filter) } }; },
            [&](const DateDifference &difference) {
                return QJsonObject { { QStringLiteral("from"), toJson(difference.from) },
                    { QStringLiteral("to"), toJson(difference.to) }, { QStringLiteral("unit"), raw(difference.unit) } };
            },
            [&](const DateOffset &offset) {
                return QJsonObject { { QStringLiteral("base"), toJson(offset.base) },
                    { QStringLiteral("amount"), finiteNumber(offset.amount) },
                    { QStringLiteral("unit"), raw(offset.unit) } };
            },
            [](const auto &) { return QJsonObject(); },
        },
        m_case);
    return tagged(name, payload);
}

// The branch numbers are positions in kExpressionCases. Cases 0 to 3 carry no data and ignore
// their payload. In the others the braces make C++ read the members from left to right, so when
// several are bad the leftmost one is reported: for property math, "propertyName" before
// "operation" before "operand".
QHComputedExpression Expr::fromJson(const QJsonValue &json)
{
    const auto [index, payload] = taggedCase(json, kExpressionCases);
    switch (index) {
    case 0:
        return DaysUntilDue {};
    case 1:
        return DaysSinceModified {};
    case 2:
        return TotalTaskCount {};
    case 3:
        return TaskCompletionPercent {};
    case 4:
        return PropertyMath { stringMember(payload, "propertyName"), rawMember<MathOp>(payload, "operation"),
            numberMember(payload, "operand") };
    case 5:
        // member checks that "lhs" is present and an object before the operand reader sees it, so
        // a missing side is reported by its key. The other cases with operands do the same.
        return Comparison { operandFromJson(member(payload, "lhs", QJsonValue::Object)),
            rawMember<ComparisonOp>(payload, "op"), operandFromJson(member(payload, "rhs", QJsonValue::Object)) };
    case 6:
        return FieldMath { operandFromJson(member(payload, "lhs", QJsonValue::Object)),
            rawMember<MathOp>(payload, "op"), operandFromJson(member(payload, "rhs", QJsonValue::Object)) };
    case 7:
        return Aggregate {
            rawMember<AggregateOp>(payload, "op"), operandFromJson(member(payload, "source", QJsonValue::Object))
        };
    case 8:
        return TaskList { rawMember<TaskFilter>(payload, "filter") };
    case 9:
        return DateDifference { dateOperandFromJson(member(payload, "from", QJsonValue::Object)),
            dateOperandFromJson(member(payload, "to", QJsonValue::Object)), rawMember<DateUnit>(payload, "unit") };
    // Position 10, the date offset. As default it also gives the function a return on every path.
    default:
        return DateOffset { dateOperandFromJson(member(payload, "base", QJsonValue::Object)),
            numberMember(payload, "amount"), rawMember<DateUnit>(payload, "unit") };
    }
}

QJsonObject QHComputedColumn::toJson() const
{
    return { { QStringLiteral("id"), QHUuidText::canonical(id) }, { QStringLiteral("label"), label },
        { QStringLiteral("expression"), expression.toJson() } };
}

QHComputedColumn QHComputedColumn::fromJson(const QJsonValue &json)
{
    // Checked first because toObject turns anything else into an empty object, which would then be
    // reported as a missing "id" instead of a wrong type.
    if (!json.isObject())
        fail(QHJsonCodingError::Case::typeMismatch, QStringLiteral("Expected an object."));
    const QJsonObject object = json.toObject();
    const QString idText = stringMember(object, "id");
    // An id that is text but cannot be parsed is corruptedData; an absent one has already failed
    // in stringMember as missingKey.
    const std::optional<QUuid> id = QHUuidText::parse(idText);
    if (!id)
        fail(QHJsonCodingError::Case::corruptedData, QStringLiteral("\"%1\" is not an id.").arg(idText));
    const QString label = stringMember(object, "label");
    return { *id, label, QHComputedExpression::fromJson(member(object, "expression", QJsonValue::Object)) };
}

// The alternative's position goes into the seed first, so a field with number 0 and a constant 0
// start from different seeds. Constants go through hashNumber, which keeps 0.0 and -0.0 alike.
size_t qHash(const QHComputedExpression::Operand &operand, size_t seed)
{
    seed = qHash(operand.value.index(), seed);
    return std::visit(QHOverloaded {
                          [&](Expr::BuiltInField field) { return qHash(static_cast<int>(field), seed); },
                          [&](const Expr::Operand::Property &property) { return qHash(property.name, seed); },
                          [&](const Expr::Operand::Constant &constant) { return hashNumber(constant.value, seed); },
                      },
        operand.value);
}

size_t qHash(const QHComputedExpression::DateOperand &operand, size_t seed)
{
    seed = qHash(operand.value.index(), seed);
    return std::visit(QHOverloaded {
                          [&](Expr::BuiltInDateField field) { return qHash(static_cast<int>(field), seed); },
                          [&](const Expr::DateOperand::Property &property) { return qHash(property.name, seed); },
                          [&](Expr::DateOperand::Now) { return seed; },
                      },
        operand.value);
}

// Mixes in the case's position, then its data, with operands going through their own qHash above.
// Numbers are hashed last, by hashNumber, with the hash of the other members as its seed, so the
// rule for 0.0 and -0.0 holds here too.
size_t qHash(const QHComputedExpression &expression, size_t seed)
{
    seed = qHash(expression.value().index(), seed);
    // Turns enum values into int, so that they are hashed as plain numbers.
    const auto e = [](auto value) { return static_cast<int>(value); };
    return std::visit(QHOverloaded {
                          [&](const Expr::PropertyMath &math) {
                              return hashNumber(math.operand, qHashMulti(seed, math.propertyName, e(math.operation)));
                          },
                          [&](const Expr::Comparison &c) { return qHashMulti(seed, c.lhs, e(c.op), c.rhs); },
                          [&](const Expr::FieldMath &m) { return qHashMulti(seed, m.lhs, e(m.op), m.rhs); },
                          [&](const Expr::Aggregate &a) { return qHashMulti(seed, e(a.op), a.source); },
                          [&](const Expr::TaskList &list) { return qHash(e(list.filter), seed); },
                          [&](const Expr::DateDifference &d) { return qHashMulti(seed, d.from, d.to, e(d.unit)); },
                          [&](const Expr::DateOffset &o) {
                              return hashNumber(o.amount, qHashMulti(seed, o.base, e(o.unit)));
                          },
                          [&](const auto &) { return seed; },
                      },
        expression.value());
}

// Id, label and expression all count, so changing any of them in a column used as a hash key would
// make it impossible to find reliably.
size_t qHash(const QHComputedColumn &column, size_t seed)
{
    return qHashMulti(seed, column.id, column.label, column.expression);
}
