#pragma once
// Changes of note properties across a whole collection: the description of one change and the
// rule that turns a note's property map into its changed map, the plans the property manager
// makes before it starts one (option lists, merges), and which notes hold which property, grouped
// for showing, and the flag by which a running rewrite is cancelled. The rules are pure functions
// callable from any thread; the reads of the index are in QHPropertyRewriterIndex.h.

#include "QHCore/Properties/QHPropertyDefinition.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>
#include <variant>

namespace QHPropertyRewriter {

// Which value wins when both properties of a merge hold a single value.
enum class MergeKeep { target, source };
QString rawValue(MergeKeep keep);
std::optional<MergeKeep> mergeKeepFromRawValue(const QString &text);

struct RenameProperty {
    QString from;
    QString to;
    friend bool operator==(const RenameProperty &, const RenameProperty &) = default;
};
struct RemoveProperty {
    QString name;
    friend bool operator==(const RemoveProperty &, const RemoveProperty &) = default;
};
struct ChangeOptions {
    QString property;
    bool isMultiSelect = false;
    QMap<QString, QString> renames;
    QSet<QString> cleared;
    friend bool operator==(const ChangeOptions &, const ChangeOptions &) = default;
};
struct MergeProperty {
    QString from;
    QString into;
    MergeKeep keep = MergeKeep::target;
    bool isMultiSelect = false;
    friend bool operator==(const MergeProperty &, const MergeProperty &) = default;
};
using Change = std::variant<RenameProperty, RemoveProperty, ChangeOptions, MergeProperty>;

// The first text of the change: from, the removed key, the property, from.
QString propertyName(const Change &change);
// The keys the change can touch, in order.
QStringList keys(const Change &change);
// As the log lines write it.
QString description(const Change &change);

using Properties = QMap<QString, QString>;

// Keys are matched exactly (case-sensitive, untrimmed).
Properties apply(const Change &change, const Properties &properties);
bool touches(const Change &change, const Properties &properties);
// Whether clearing the option would change the map.
bool holds(const QString &option, const QString &property, bool isMultiSelect, const Properties &properties);

// One value with option renames and removals applied; none when it stays as written.
std::optional<QString> optionChangedValue(
    const QString &value, bool isMultiSelect, const QMap<QString, QString> &renames, const QSet<QString> &cleared);
// A moved value merged into a target value; outline attribute merges use the same rule.
QString mergedValue(const QString &moved, const std::optional<QString> &target, MergeKeep keep, bool isMultiSelect);

struct OptionRow {
    // Absent for a row added in this edit.
    std::optional<QString> original;
    QString value;
    friend bool operator==(const OptionRow &, const OptionRow &) = default;
};
struct OptionRemoval {
    QString option;
    std::optional<QString> moveTo;
    friend bool operator==(const OptionRemoval &, const OptionRemoval &) = default;
};
struct OptionPlan {
    QStringList options;
    QMap<QString, QString> renames;
    QSet<QString> cleared;
    bool changesNotes() const { return !renames.isEmpty() || !cleared.isEmpty(); }
    friend bool operator==(const OptionPlan &, const OptionPlan &) = default;
};
OptionPlan optionPlan(const QList<OptionRow> &rows, const QList<OptionRemoval> &removals);

// One note's use of one front-matter key.
struct NoteUse {
    QUuid id;
    QString title;
    // As written.
    QString value;
    QDateTime modified;
    std::optional<QString> url;
    bool isTrashed = false;
    bool isArchived = false;
    // The value, trimmed of spaces and tabs, is not empty.
    bool hasValue() const;
    friend bool operator==(const NoteUse &, const NoteUse &) = default;
};
using NotesByProperty = QHash<QString, QList<NoteUse>>;

struct MergePlan {
    struct Conflict {
        QUuid id;
        QString title;
        QString movedValue;
        QString targetValue;
        friend bool operator==(const Conflict &, const Conflict &) = default;
    };
    int notes = 0;
    int notesWithBoth = 0;
    QList<Conflict> conflicts;
    QStringList valuesNotOptions;
    friend bool operator==(const MergePlan &, const MergePlan &) = default;
};
// A source definition of none stands for a key notes use without a definition.
bool canMerge(const std::optional<QHPropertyDefinition> &source, const QStringList &values,
    const QHPropertyDefinition &target);
MergePlan mergePlan(const QString &moving, const QHPropertyDefinition &target, const NotesByProperty &notesByProperty);

struct NoteGroup {
    struct Option {
        QString text;
        friend bool operator==(const Option &, const Option &) = default;
    };
    struct Ticked {
        bool ticked = false;
        friend bool operator==(const Ticked &, const Ticked &) = default;
    };
    enum class Plain { notInList, otherValues, withValue, noValue, breaksRules };
    using Kind = std::variant<Option, Ticked, Plain>;

    Kind kind;
    QList<NoteUse> notes;
    QString title() const;
    static QString title(const Kind &kind);
    friend bool operator==(const NoteGroup &, const NoteGroup &) = default;
};
size_t qHash(const NoteGroup::Kind &kind, size_t seed = 0);

// By title in localized standard order (numbers by value), equal titles by the id's text.
void sortByTitle(QList<NoteUse> &uses);

// The uses of one property in titled groups: "Breaks the rules" first when any note breaks them,
// then by option, ticked or not, or with a value, then "No value".
QList<NoteGroup> noteGroups(const QList<NoteUse> &uses, const QHPropertyDefinition &definition, const QLocale &locale);
// None for a note in the Trash.
std::optional<QString> ruleIssue(const NoteUse &use, const QHPropertyDefinition &definition, const QLocale &locale);

// Shared between whoever cancels and a running rewrite, on any thread.
class Cancellation {
public:
    void cancel()
    {
        QMutexLocker locker(&m_lock);
        m_cancelled = true;
    }
    bool isCancelled() const
    {
        QMutexLocker locker(&m_lock);
        return m_cancelled;
    }

private:
    mutable QMutex m_lock;
    bool m_cancelled = false;
};

} // namespace QHPropertyRewriter
