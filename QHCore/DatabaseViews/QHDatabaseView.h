#pragma once
// A saved database view: a named table over the notes of a collection, or over items, with its
// filters, its columns in display order, and the columns it sorts and groups by (named through
// their sort keys). Plain values with value equality, the two default column sets, the removal of
// rules still being typed, the renaming of a property wherever a view names it, and the JSON form
// of one view file.

#include "QHCore/DatabaseViews/QHItemField.h"
#include "QHCore/Properties/QHComputedExpression.h"
#include "QHCore/Queries/QHSavedQuery.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>
#include <variant>

class QHDatabaseColumn {
public:
    enum class BuiltInColumn {
        title,
        dateModified,
        dateCreated,
        tags,
        activeTaskCount,
        doneTaskCount,
        overdueTaskCount,
        wordCount,
        size,
        isFavourite,
    };
    static const QList<BuiltInColumn> &allBuiltInColumns();
    static QString rawValue(BuiltInColumn column);
    static std::optional<BuiltInColumn> builtInFromRawValue(QStringView raw);

    struct UserProperty {
        QString name;
        // Canonically equivalent spellings of a name are one name.
        friend bool operator==(const UserProperty &a, const UserProperty &b);
    };
    using Kind = std::variant<BuiltInColumn, UserProperty, QHComputedColumn, QHItemField>;

    QUuid id;
    Kind kind;
    std::optional<double> width;

    // The fixed label, the property name as stored, the computed column's label, the item field's.
    QString headerLabel() const;
    // "built:<raw value>", "prop:<name>", "comp:<UPPER-CASE id of the computed column itself>",
    // "item:<item field key>".
    QString sortKey() const;

    friend bool operator==(const QHDatabaseColumn &, const QHDatabaseColumn &) = default;

    // Throws QHJsonCodingError when a width or a number of a formula is not finite.
    QJsonObject toJson() const;
    static QHDatabaseColumn fromJson(const QJsonValue &json);
};

size_t qHash(const QHDatabaseColumn &column, size_t seed = 0);

struct QHPropertyFilterRule {
    enum class Operator {
        is,
        isNot,
        contains,
        doesNotContain,
        isEmpty,
        isNotEmpty,
        greaterThan,
        lessThan,
    };
    static const QList<Operator> &allOperators();
    static QString rawValue(Operator op);
    static std::optional<Operator> operatorFromRawValue(QStringView raw);

    QString propertyName;
    Operator op = Operator::is;
    QString value;

    // Still being typed: nothing but spaces and tabs in the value of an operator that needs one
    // (contains, doesNotContain, greaterThan, lessThan). A line break is something.
    bool isBlank() const;

    friend bool operator==(const QHPropertyFilterRule &, const QHPropertyFilterRule &) = default;

    QJsonObject toJson() const;
    static QHPropertyFilterRule fromJson(const QJsonValue &json);
};

size_t qHash(const QHPropertyFilterRule &rule, size_t seed = 0);

// Views are told apart by their id; they have no equality of their own.
struct QHDatabaseView {
    QUuid id;
    QString name;
    QDateTime createdDate;
    QHSavedQuery::Combiner filterCombiner = QHSavedQuery::Combiner::all;
    QList<QHQueryRule> filterRules;
    QList<QHPropertyFilterRule> propertyFilterRules;
    // Absent: the rows are notes.
    std::optional<QHItemSource> source;
    std::optional<QList<QHItemRule>> itemFilterRules;
    std::optional<QHSavedQuery::Combiner> itemFilterCombiner;
    std::optional<QHTaskRuleGroup> taskGroup;
    QList<QHDatabaseColumn> columns;
    // Sort keys of columns; a key that matches no column names nothing.
    std::optional<QString> sortColumn;
    bool sortAscending = true;
    std::optional<QString> groupByColumn;

    // Made once per process on first use, so their column ids are alike within one run.
    static const QList<QHDatabaseColumn> &defaultColumns();
    static const QList<QHDatabaseColumn> &defaultBikeColumns();

    // The view without its blank note, property and task rules; a task group left without rules
    // goes too.
    QHDatabaseView withoutBlankRules() const;

    // Whether a column, a property or item filter, or the sort or group key names the property.
    bool usesProperty(const QString &name) const;
    // The view naming to wherever it named from; of the columns then naming to, only the first
    // property column and the first item property column stay. None when from equals to or the
    // view does not use from.
    std::optional<QHDatabaseView> renamingProperty(const QString &from, const QString &to) const;

    // Dates in whole seconds with "Z"; absent optionals left out. Throws QHJsonCodingError when a
    // number is not finite.
    QJsonObject toJson() const;
    // Throws QHJsonCodingError: a missing required member, a tagged value without exactly one case
    // member, a raw value outside its list or a date that does not read.
    static QHDatabaseView fromJson(const QJsonValue &json);
    // The file's bytes: pretty-printed, members in name order. Throws as toJson() does.
    QByteArray encoded() const;
    // None for bytes that are no view.
    static std::optional<QHDatabaseView> decoded(const QByteArray &bytes);
};
