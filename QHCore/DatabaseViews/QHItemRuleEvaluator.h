#pragma once
// Whether an item satisfies the filter rules of a view over items. A rule names a field by its
// key, which resolves first through the view's own fields (so computed fields are found only when
// a column shows them); a rule whose field resolves to nothing filters nothing out. Number fields
// compare by value, date fields by calendar day against today, text and choice fields without
// regard to case. Pure functions of their arguments and the moment given.

#include "QHCore/DatabaseViews/QHItemField.h"
#include "QHCore/Queries/QHSavedQuery.h"

#include <QHash>

#include <vector>

namespace QHItemRuleEvaluator {

using Resolving = QHash<QString, QHItemField>;

bool matches(const QHItem &item, const QHItemRule &rule, const QList<QHPropertyDefinition> &properties,
    const Resolving &resolving, const QHItemMoment &moment = QHItemMoment::current());
// An empty list holds; any stops at the first rule that holds, all at the first that does not.
bool matches(const QHItem &item, const QList<QHItemRule> &rules, QHSavedQuery::Combiner combiner,
    const QList<QHPropertyDefinition> &properties, const Resolving &resolving,
    const QHItemMoment &moment = QHItemMoment::current());

// Rules made ready once for many items: fields resolved, shapes looked up, operands folded.
class QHItemRuleSet {
public:
    QHItemRuleSet(const QList<QHItemRule> &rules, QHSavedQuery::Combiner combiner,
        const QList<QHPropertyDefinition> &properties, const Resolving &resolving, QHItemMoment moment);
    ~QHItemRuleSet();
    QHItemRuleSet(const QHItemRuleSet &) = delete;
    QHItemRuleSet &operator=(const QHItemRuleSet &) = delete;

    bool matches(const QHItem &item) const;

    struct Rule;

private:
    std::vector<Rule> m_rules;
    QHSavedQuery::Combiner m_combiner;
    QHItemMoment m_moment;
};

// An optional "+" or "-" and ASCII digits, nothing else, within 64 bits.
std::optional<qint64> decimalInteger(QStringView text);
// The calendar day of a "yyyy-MM-dd" text in the local zone; none for any other text.
std::optional<QDate> localDay(const QString &text);
// Lower-cased and composed: the form in which texts are compared without regard to case.
QString folded(const QString &text);

} // namespace QHItemRuleEvaluator
