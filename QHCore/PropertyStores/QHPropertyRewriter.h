#pragma once
// Changes of note properties across a whole collection: the description of one change and the
// rule that turns a note's property map into its changed map, the plans the property manager
// makes before it starts one (option lists, merges), and which notes hold which property, grouped
// for showing. The rules are pure functions callable from any thread; notesByProperty and
// notesHolding read the index through the context they are given, on the caller's thread.

#include "QHCore/Properties/QHPropertyDefinition.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>
#include <variant>

class QHModelContext;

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

// For every key used in the collection, the notes that hold it, each list by title in localized
// standard order (ties by id text). Notes open in an editor count with their in-memory map. Reads
// only the columns it needs; a failed read counts as an empty collection.
NotesByProperty notesByProperty(const QHash<QUuid, Properties> &openNotes, QHModelContext &context);
// The uses of one property in titled groups: "Breaks the rules" first when any note breaks them,
// then by option, ticked or not, or with a value, then "No value".
QList<NoteGroup> noteGroups(const QList<NoteUse> &uses, const QHPropertyDefinition &definition, const QLocale &locale);
// None for a note in the Trash.
std::optional<QString> ruleIssue(const NoteUse &use, const QHPropertyDefinition &definition, const QLocale &locale);
// The notes, not skipped, whose value holds the option; 0 when the index cannot be read.
int notesHolding(const QString &option, const QString &property, bool isMultiSelect, const QSet<QUuid> &skipping,
    QHModelContext &context);

} // namespace QHPropertyRewriter
