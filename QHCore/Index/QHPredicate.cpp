/*
 * Builds query conditions as small trees and turns them into SQL text with "?" placeholders. The
 * factories only record a field name and its operand, and the operators join copies of existing
 * conditions. Names and values are checked and encoded when sql() walks the tree with an entity.
 * It appends the values to a list in the order of their placeholders, so text and list must be
 * used together.
 */
#include "QHPredicate.h"

#include "QHCore/Index/QHModelRow.h"
#include "QHCore/Index/QHModelSchema.h"

namespace {

} // namespace

QHPredicate::QHPredicate() = default;

// Defines one factory per comparison. The value is kept as given, since its stored form depends on
// the field's type, known only in sql().
#define QH_COMPARISON(name, op)                                                                                        \
    QHPredicate QHPredicate::name(const QString &field, const QVariant &value)                                         \
    {                                                                                                                  \
        QHPredicate p;                                                                                                 \
        p.m_op = Op::op;                                                                                               \
        p.m_field = field;                                                                                             \
        p.m_value = value;                                                                                             \
        return p;                                                                                                      \
    }
QH_COMPARISON(equal, equal)
QH_COMPARISON(notEqual, notEqual)
QH_COMPARISON(less, less)
QH_COMPARISON(lessOrEqual, lessOrEqual)
QH_COMPARISON(greater, greater)
QH_COMPARISON(greaterOrEqual, greaterOrEqual)
#undef QH_COMPARISON

QHPredicate QHPredicate::isNull(const QString &field)
{
    QHPredicate p;
    p.m_op = Op::isNull;
    p.m_field = field;
    return p;
}

QHPredicate QHPredicate::notNull(const QString &field)
{
    QHPredicate p;
    p.m_op = Op::notNull;
    p.m_field = field;
    return p;
}

QHPredicate QHPredicate::in(const QString &field, const QVariantList &values)
{
    QHPredicate p;
    p.m_op = Op::in;
    p.m_field = field;
    p.m_values = values;
    return p;
}

QHPredicate QHPredicate::contains(const QString &field, const QString &text)
{
    QHPredicate p;
    p.m_op = Op::contains;
    p.m_field = field;
    p.m_value = text;
    return p;
}

// Holds the row itself, not its id: the id is read when sql() runs, so a row that gets one in
// between is still found. A null row asks for rows without a link.
QHPredicate QHPredicate::relatedTo(const QString &field, const std::shared_ptr<QHModelRow> &row)
{
    QHPredicate p;
    p.m_op = Op::relatedTo;
    p.m_field = field;
    p.m_row = row;
    return p;
}

// Both operands are copied, so later changes to them do not reach this condition. Being
// overloaded, "&&" always evaluates both sides.
QHPredicate QHPredicate::operator&&(const QHPredicate &other) const
{
    QHPredicate p;
    p.m_op = Op::andOp;
    p.m_left = std::make_shared<const QHPredicate>(*this);
    p.m_right = std::make_shared<const QHPredicate>(other);
    return p;
}

QHPredicate QHPredicate::operator||(const QHPredicate &other) const
{
    QHPredicate p;
    p.m_op = Op::orOp;
    p.m_left = std::make_shared<const QHPredicate>(*this);
    p.m_right = std::make_shared<const QHPredicate>(other);
    return p;
}

QHPredicate QHPredicate::operator!() const
{
    QHPredicate p;
    p.m_op = Op::notOp;
    p.m_left = std::make_shared<const QHPredicate>(*this);
    return p;
}

// Appends to the bindings and never clears them, so a caller may already have values in the list
// for earlier placeholders. For columns a and b, less(a, 10) && isNull(b) gives ("a" < ? AND "b"
// IS NULL) and one bound value.
QString QHPredicate::sql(const QHEntityDescription &entity, QVariantList &bindings) const
{
    switch (m_op) {
    case Op::all:
        return QStringLiteral("1");
    case Op::andOp:
    case Op::orOp: {
        // The left side's values are bound first: the operands of "+" are not evaluated in order,
        // and the placeholders must meet their values in the order they stand in the text.
        const QString left = m_left->sql(entity, bindings);
        const QString right = m_right->sql(entity, bindings);
        // The parentheses keep the tree's grouping: without them an OR inside an AND would be
        // split, as AND binds tighter.
        return u'(' + left + (m_op == Op::andOp ? QStringLiteral(" AND ") : QStringLiteral(" OR ")) + right + u')';
    }
    case Op::notOp:
        // SQL's three-valued logic applies: NOT ("a" = ?) is null, not true, where a is null, so
        // such rows are not matched.
        return QStringLiteral("NOT (") + m_left->sql(entity, bindings) + u')';
    default:
        break;
    }
    // The name must be one of the entity's fields: it becomes a column name, never free text.
    const int index = entity.fieldIndex(m_field);
    // The index is tested first, as -1 must not reach the list. To-many links have no column to
    // compare, and an unknown name ends the program rather than giving a wrong query.
    if (index < 0 || !entity.fields[index].isColumn())
        qFatal("QHPredicate: %s has no stored field %s", qPrintable(entity.name), qPrintable(m_field));
    const QHFieldDescription &field = entity.fields[index];
    const QString column = u'"' + field.columnName() + u'"';
    // Indexed by the numeric value of the operator, so equal to greaterOrEqual must be 1 to 6 in
    // this order.
    static const char *const operators[] = { "", " = ?", " <> ?", " < ?", " <= ?", " > ?", " >= ?" };
    switch (m_op) {
    case Op::equal:
    case Op::notEqual:
    case Op::less:
    case Op::lessOrEqual:
    case Op::greater:
    case Op::greaterOrEqual: {
        const QVariant encoded = QHModelValues::encode(field.type, m_value);
        // "= NULL" is never true in SQL, so equality with a null value has to become IS NULL, and
        // inequality IS NOT NULL. Nothing is bound then, as the text has no placeholder.
        if (!encoded.isValid())
            return column + (m_op == Op::notEqual ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" IS NULL"));
        bindings.append(encoded);
        return column + QLatin1String(operators[int(m_op)]);
    }
    case Op::isNull:
        return column + QStringLiteral(" IS NULL");
    case Op::notNull:
        return column + QStringLiteral(" IS NOT NULL");
    case Op::in: {
        // No value can match an empty list, so the condition is plainly false and binds nothing.
        if (m_values.isEmpty())
            return QStringLiteral("0");
        QStringList marks;
        for (const QVariant &value : m_values) {
            // One binding and one mark per value keep the two in step: three values give IN (?, ?,
            // ?).
            bindings.append(QHModelValues::encode(field.type, value));
            marks.append(QStringLiteral("?"));
        }
        return column + QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) + u')';
    }
    case Op::contains:
        // qh_contains() (every connection of a store has it) matches the bound text literally:
        // no pattern characters to escape.
        bindings.append(m_value.toString());
        return QStringLiteral("qh_contains(") + column + QStringLiteral(", ?)");
    case Op::relatedTo:
        // Without a row the link must be null. A row without a positive id matches nothing, as no
        // stored link can point to it yet.
        if (!m_row || m_row->persistentID() <= 0)
            return m_row ? QStringLiteral("0") : column + QStringLiteral(" IS NULL");
        bindings.append(m_row->persistentID());
        return column + QStringLiteral(" = ?");
    default:
        return QStringLiteral("1");
    }
}
