#pragma once
// A saved query: named rules over a note's fields, combined with all or any, and an optional group
// of rules that one and the same task of the note must meet; with the JSON form in which the query
// files and the database views store these values.

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

struct QHQueryRule {
    // Stored by their names; a value's meaning is the executor's.
    enum class Field {
        tag,
        content,
        title,
        dateModified,
        dateCreated,
        isFavourite,
        hasTasks,
        isDailyNote,
        isTrashed,
        isArchived,
        size,
        taskDueDate,
        taskScheduledDate,
        taskPriority,
        taskCompletion,
        taskProject,
        taskContext,
    };
    enum class Operator {
        is,
        isNot,
        contains,
        doesNotContain,
        withinLastDays,
        before,
        after,
        isTrue,
        isFalse,
        isOverdue,
        isToday,
        isThisWeek,
        isNextWeek,
        beforeDaysFromToday,
        greaterThan,
        lessThan,
        isUnder,
        notUnder,
        isNone,
    };

    Field field = Field::tag;
    Operator op = Operator::is;
    QString value;

    // Every field in declaration order: the order in which the rule editor offers them.
    static const QList<Field> &allFields();
    static QString rawValue(Field field);
    static std::optional<Field> fieldFromRawValue(QStringView raw);
    static QString rawValue(Operator op);
    static std::optional<Operator> operatorFromRawValue(QStringView raw);
    // The text rule editors show: "is", "is not", … "is none".
    static QString label(Operator op);
    // The six task fields, taskDueDate through taskContext.
    static bool isTaskScoped(Field field);
    // isTrue, isFalse, isOverdue, isToday, isThisWeek, isNextWeek and isNone.
    static bool takesNoValue(Operator op);

    // Still incomplete: a field that needs a value, an operator that does not stand without one,
    // and nothing but tabs and spaces in the value (a line break counts as something).
    bool isBlank() const;
    // The days the value stands for: a whole decimal number after trimming tabs and spaces,
    // 0 for a negative one and 7 for anything else.
    qint64 dayCount() const;

    friend bool operator==(const QHQueryRule &, const QHQueryRule &) = default;

    // A beforeDaysFromToday rule is stored as "before" with "+" and its day count, the form that
    // older readers understand; reading turns that form back.
    QJsonObject toJson() const;
    static std::optional<QHQueryRule> fromJson(const QJsonValue &value);
};

size_t qHash(const QHQueryRule &rule, size_t seed = 0);

// The rules one task must meet together.
struct QHTaskRuleGroup {
    QList<QHQueryRule> rules;

    bool isEmpty() const { return rules.isEmpty(); }
    friend bool operator==(const QHTaskRuleGroup &, const QHTaskRuleGroup &) = default;

    QJsonObject toJson() const;
    static std::optional<QHTaskRuleGroup> fromJson(const QJsonValue &value);
};

size_t qHash(const QHTaskRuleGroup &group, size_t seed = 0);

struct QHSavedQuery {
    enum class Combiner { all, any };
    static QString rawValue(Combiner combiner);
    static std::optional<Combiner> combinerFromRawValue(QStringView raw);

    QUuid id;
    QString name;
    Combiner combiner = Combiner::all;
    // The note rules, in the user's order.
    QList<QHQueryRule> rules;
    // The store lists queries by this date.
    QDateTime createdDate;
    std::optional<QString> symbolName;
    // A tint key of the icon palette.
    std::optional<QString> tintColorName;
    std::optional<bool> isBuiltIn;
    std::optional<QHTaskRuleGroup> taskGroup;

    QHSavedQuery() = default;
    QHSavedQuery(const QUuid &id, const QString &name, Combiner combiner, const QList<QHQueryRule> &rules,
        const QDateTime &createdDate);

    // A note rule (never a task rule) asks for trashed, or archived, notes: isTrashed or
    // isArchived with isTrue. Callers choose which notes to hand the executor by these.
    bool targetsTrashedNotes() const;
    bool targetsArchivedNotes() const;

    // The id in upper case, the date as an internet date-time in UTC; absent optional members
    // are left out.
    QJsonObject toJson() const;
    // None when a required member is missing, a member has the wrong type, or a combiner, field
    // or operator is not one of the stored names. Unknown members are ignored.
    static std::optional<QHSavedQuery> fromJson(const QJsonObject &object);
};
