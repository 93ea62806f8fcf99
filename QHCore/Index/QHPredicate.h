#pragma once
// A typed filter over one entity's fields for a fetch: comparisons, null tests, membership and
// containment, combined with and, or and not. It becomes SQL with every value bound as a
// parameter; field names are checked against the entity's description.

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>

class QHModelRow;
struct QHEntityDescription;

class QHPredicate {
public:
    enum class Op {
        all,
        equal,
        notEqual,
        less,
        lessOrEqual,
        greater,
        greaterOrEqual,
        isNull,
        notNull,
        in,
        contains,
        relatedTo,
        andOp,
        orOp,
        notOp
    };

    // No filter.
    QHPredicate();

    static QHPredicate equal(const QString &field, const QVariant &value);
    static QHPredicate notEqual(const QString &field, const QVariant &value);
    static QHPredicate less(const QString &field, const QVariant &value);
    static QHPredicate lessOrEqual(const QString &field, const QVariant &value);
    static QHPredicate greater(const QString &field, const QVariant &value);
    static QHPredicate greaterOrEqual(const QString &field, const QVariant &value);
    static QHPredicate isNull(const QString &field);
    static QHPredicate notNull(const QString &field);
    static QHPredicate in(const QString &field, const QVariantList &values);
    // Case-sensitive substring test of a text field.
    static QHPredicate contains(const QString &field, const QString &text);
    // The to-one relationship names this row (none: has no related row).
    static QHPredicate relatedTo(const QString &field, const std::shared_ptr<QHModelRow> &row);

    QHPredicate operator&&(const QHPredicate &other) const;
    QHPredicate operator||(const QHPredicate &other) const;
    QHPredicate operator!() const;

    // SQL for a WHERE clause, appending the values to bind in order.
    QString sql(const QHEntityDescription &entity, QVariantList &bindings) const;

private:
    Op m_op = Op::all;
    QString m_field;
    QVariant m_value;
    QVariantList m_values;
    std::shared_ptr<QHModelRow> m_row;
    std::shared_ptr<const QHPredicate> m_left;
    std::shared_ptr<const QHPredicate> m_right;
};

struct QHSortDescriptor {
    QString field;
    bool ascending = true;
};

template <class T> struct QHFetchDescriptor {
    QHPredicate predicate;
    QList<QHSortDescriptor> sortBy;
    std::optional<qint64> fetchLimit;
};
