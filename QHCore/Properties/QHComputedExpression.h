#pragma once
// A small formula as plain data: the computed column of a database view, and the formula of a
// derived property. Its operands, operators and units, their display names and case lists, value
// equality and hashing, and its JSON form: a tagged case is an object with exactly one member
// named by the case, holding an object of the case's values. Working out a value is the database
// table's business.

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>
#include <variant>

class QHComputedExpression {
public:
    enum class BuiltInField {
        wordCount,
        activeTaskCount,
        doneTaskCount,
        overdueTaskCount,
        totalTaskCount,
        daysSinceModified,
        daysUntilDue,
        taskCompletionPercent,
    };
    enum class BuiltInDateField {
        dateModified,
        dateCreated,
    };
    enum class DateUnit {
        minutes,
        hours,
        days,
        weeks,
    };
    enum class ComparisonOp {
        equal,
        notEqual,
        greaterThan,
        lessThan,
        greaterOrEqual,
        lessOrEqual,
    };
    enum class AggregateOp {
        sum,
        average,
        min,
        max,
        count,
    };
    enum class TaskFilter {
        active,
        completed,
        overdue,
        all,
    };
    enum class MathOp {
        add,
        subtract,
        multiply,
        divide,
    };

    // A number taken from the note or written into the formula.
    struct Operand {
        struct Property {
            QString name;
            friend bool operator==(const Property &, const Property &) = default;
        };
        struct Constant {
            double value = 0;
            friend bool operator==(const Constant &, const Constant &) = default;
        };
        std::variant<BuiltInField, Property, Constant> value;

        static Operand builtInField(BuiltInField field) { return { field }; }
        static Operand property(const QString &name) { return { Property { name } }; }
        static Operand constant(double value) { return { Constant { value } }; }
        friend bool operator==(const Operand &, const Operand &) = default;
    };

    // A date taken from the note or the clock.
    struct DateOperand {
        struct Property {
            QString name;
            friend bool operator==(const Property &, const Property &) = default;
        };
        struct Now {
            friend bool operator==(const Now &, const Now &) = default;
        };
        std::variant<BuiltInDateField, Property, Now> value;

        static DateOperand builtInDate(BuiltInDateField field) { return { field }; }
        static DateOperand property(const QString &name) { return { Property { name } }; }
        static DateOperand now() { return { Now {} }; }
        // The field's name, the property's name as stored, or "Now".
        QString displayName() const;
        friend bool operator==(const DateOperand &, const DateOperand &) = default;
    };

    struct DaysUntilDue {
        friend bool operator==(const DaysUntilDue &, const DaysUntilDue &) = default;
    };
    struct DaysSinceModified {
        friend bool operator==(const DaysSinceModified &, const DaysSinceModified &) = default;
    };
    struct TotalTaskCount {
        friend bool operator==(const TotalTaskCount &, const TotalTaskCount &) = default;
    };
    struct TaskCompletionPercent {
        friend bool operator==(const TaskCompletionPercent &, const TaskCompletionPercent &) = default;
    };
    // The property read as a number, then combined with the fixed operand (the property on the left).
    struct PropertyMath {
        QString propertyName;
        MathOp operation = MathOp::add;
        double operand = 0;
        friend bool operator==(const PropertyMath &, const PropertyMath &) = default;
    };
    struct Comparison {
        Operand lhs;
        ComparisonOp op = ComparisonOp::equal;
        Operand rhs;
        friend bool operator==(const Comparison &, const Comparison &) = default;
    };
    struct FieldMath {
        Operand lhs;
        MathOp op = MathOp::add;
        Operand rhs;
        friend bool operator==(const FieldMath &, const FieldMath &) = default;
    };
    // Over the notes of a group; a single note has no value.
    struct Aggregate {
        AggregateOp op = AggregateOp::sum;
        Operand source;
        friend bool operator==(const Aggregate &, const Aggregate &) = default;
    };
    struct TaskList {
        TaskFilter filter = TaskFilter::all;
        friend bool operator==(const TaskList &, const TaskList &) = default;
    };
    struct DateDifference {
        DateOperand from;
        DateOperand to;
        DateUnit unit = DateUnit::days;
        friend bool operator==(const DateDifference &, const DateDifference &) = default;
    };
    struct DateOffset {
        DateOperand base;
        double amount = 0;
        DateUnit unit = DateUnit::days;
        friend bool operator==(const DateOffset &, const DateOffset &) = default;
    };

    using Case = std::variant<DaysUntilDue, DaysSinceModified, TotalTaskCount, TaskCompletionPercent, PropertyMath,
        Comparison, FieldMath, Aggregate, TaskList, DateDifference, DateOffset>;

    QHComputedExpression() = default;
    template <typename C>
        requires std::is_constructible_v<Case, C>
    QHComputedExpression(C value) // NOLINT: every case is a formula
        : m_case(std::move(value))
    {
    }

    const Case &value() const { return m_case; }
    // Names the kind of formula only, not its operands.
    QString displayName() const;

    // A copy with every property name equal to from (whole, case-sensitive, canonically
    // equivalent spellings alike) set to to; operators, units, numbers and built-in operands kept.
    QHComputedExpression renamingProperty(const QString &from, const QString &to) const;
    // Whether some place of the formula names the property.
    bool usesProperty(const QString &name) const;

    // Throws QHJsonCodingError (invalidValue) when a number of the formula is not finite.
    QJsonObject toJson() const;
    // Throws QHJsonCodingError: an object without exactly one case member is a type mismatch
    // ("Invalid number of keys found, expected one."), a missing value a missing key, an unknown
    // raw value corrupted data.
    static QHComputedExpression fromJson(const QJsonValue &json);

    static QJsonObject toJson(const Operand &operand);
    static Operand operandFromJson(const QJsonValue &json);
    static QJsonObject toJson(const DateOperand &operand);
    static DateOperand dateOperandFromJson(const QJsonValue &json);

    friend bool operator==(const QHComputedExpression &, const QHComputedExpression &) = default;

private:
    Case m_case;
};

// Raw values (equal to the case names), display names and case lists of the formula's enumerations.
namespace QHComputed {

template <typename E> const QList<E> &allCases();
template <typename E> QString rawValue(E value);
// Exact and case-sensitive.
template <typename E> std::optional<E> fromRawValue(const QString &text);
template <typename E> QString displayName(E value);

} // namespace QHComputed

// A database view's computed column: its own id, the title the user gave it, its formula.
struct QHComputedColumn {
    QUuid id;
    QString label;
    QHComputedExpression expression;

    // Throws as the formula's writing does.
    QJsonObject toJson() const;
    // Throws QHJsonCodingError; all three members are required.
    static QHComputedColumn fromJson(const QJsonValue &json);
    friend bool operator==(const QHComputedColumn &, const QHComputedColumn &) = default;
};

size_t qHash(const QHComputedExpression::Operand &operand, size_t seed = 0);
size_t qHash(const QHComputedExpression::DateOperand &operand, size_t seed = 0);
size_t qHash(const QHComputedExpression &expression, size_t seed = 0);
size_t qHash(const QHComputedColumn &column, size_t seed = 0);
