/*
 * Turns a list of notes into the filtered, sorted and grouped result of a database view. The
 * execute function applies the saved-query rules first, then the property rules, then the sort,
 * and groups last, so the notes in each group keep the sorted order. A column key is parsed once
 * per run into a Key, which the Sorter uses to work out comparable values and the Labeller to work
 * out group labels. Both take the sets of property names and the moment from the context, so one
 * run judges its notes by the same clock and the same types.
 */
#include "Quillhive/DatabaseViews/QHDatabaseViewExecutor.h"

#include "QHCore/Index/QHNote.h"
#include "QHCore/Properties/QHMultiSelectValue.h"
#include "QHCore/Properties/QHPropertySchemaSource.h"
#include "QHCore/Properties/QHPropertyValueText.h"
#include "QHPlatform/QHDateFormatter.h"
#include "QHPlatform/QHDateTemplate.h"
#include "QHPlatform/QHUnicode.h"
#include "QHPlatform/QHUuidText.h"
#include "Quillhive/DatabaseViews/QHComputedColumnValue.h"

#include <QCollator>
#include <QHash>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <numeric>

namespace QHDatabaseViewExecutor {

namespace {

using Builtin = QHDatabaseColumn::BuiltInColumn;
using Operator = QHPropertyFilterRule::Operator;

// These texts are both shown and compared: sortGroups finds the groups to put last by them, so
// label and order must share the constants.
const QString kEmpty = QStringLiteral("(empty)");
const QString kNoTags = QStringLiteral("(no tags)");
const QString kUnknown = QStringLiteral("(unknown)");

// A column key read by its prefix.
struct Key {
    // The last kind covers an unknown prefix, an unknown built-in name and a computed column that
    // the view does not have. Such a key sorts nothing and labels each note as unknown.
    enum class Kind { builtIn, property, computed, none };
    Kind kind = Kind::none;
    Builtin builtIn = Builtin::title;
    QString name;
    // Points into the columns of the view that was parsed, so that view must outlive the key and
    // its columns must not change meanwhile.
    const QHComputedColumn *computed = nullptr;
};

// Splits a key at its fixed prefix: "prop:Status" becomes a property named "Status". The offsets 6
// and 5 below are the lengths of the prefixes and must change with them.
Key parseKey(const QString &columnKey, const QHDatabaseView &view)
{
    Key key;
    if (columnKey.startsWith(QLatin1StringView("built:"))) {
        if (const auto column = QHDatabaseColumn::builtInFromRawValue(QStringView(columnKey).mid(6))) {
            key.kind = Key::Kind::builtIn;
            key.builtIn = *column;
        }
    } else if (columnKey.startsWith(QLatin1StringView("prop:"))) {
        key.kind = Key::Kind::property;
        key.name = columnKey.mid(5);
    } else if (columnKey.startsWith(QLatin1StringView("comp:"))) {
        const QStringView rest = QStringView(columnKey).mid(5);
        for (const QHDatabaseColumn &column : view.columns) {
            const auto *computed = std::get_if<QHComputedColumn>(&column.kind);
            // The comparison is by exact text, so the id in the key must be written in the
            // canonical form, letter case included.
            if (computed && QHUuidText::canonical(computed->id) == rest) {
                key.kind = Key::Kind::computed;
                key.computed = computed;
                break;
            }
        }
    }
    return key;
}

bool isMultiSelect(const QString &name, const QHDatabaseViewContext &context)
{
    // The set is searched by lower-case name. The test for an empty set spares the lowering for
    // each note when there are no such properties.
    return !context.multiSelectNames.isEmpty() && context.multiSelectNames.contains(name.toLower());
}

QString propertyText(const QHViewNote &note, const QString &name, const QHDatabaseViewContext &context)
{
    // A missing property reads as the empty string, so from here on it is the same as one stored
    // empty.
    const QString stored = note.userProperties.value(name);
    if (isMultiSelect(name, context))
        return QHMultiSelectValue::parse(stored).join(QStringLiteral(", "));
    return stored;
}

QString sortedTags(const QHViewNote &note)
{
    // Sorting a copy makes the text independent of the order of the tags: notes tagged b, a and a,
    // b both give "a, b" and so share one group.
    QStringList tags = note.tags;
    std::sort(tags.begin(), tags.end());
    return tags.join(QStringLiteral(", "));
}

QString computedText(const QHViewNote &note, const QHComputedColumn &column, const QHDatabaseView &view,
    const QHDatabaseViewContext &context)
{
    return QHComputedColumnValue::displayValue(column.expression, note, view.taskGroup, context.moment);
}

// The collators of one run, made once.
struct Collators {
    QCollator ignoringCase;
    QCollator respectingCase;
    Collators()
    {
        ignoringCase.setCaseSensitivity(Qt::CaseInsensitive);
        respectingCase.setCaseSensitivity(Qt::CaseSensitive);
    }
};

// What a note sorts by under one key, worked out once per note.
struct SortValue {
    // For texts that may be numbers: 0 the empty text, 1 a number, 2 any other text.
    int tier = 2;
    // Which field counts depends on the sort kind and the tier; the others keep their defaults and
    // are not compared.
    qint64 integer = 0;
    double number = 0;
    std::optional<QCollatorSortKey> text;
};

enum class SortKind { integer, text, numberOrText, none };

// Holds references to the view and the context, so it must not outlive them. The kind is fixed on
// construction, and value and compare both follow it, so only values from the same sorter may be
// compared.
struct Sorter {
    const QHDatabaseView &view;
    const QHDatabaseViewContext &context;
    Key key;
    Collators collators;
    SortKind kind = SortKind::none;

    Sorter(const QHDatabaseView &v, const QHDatabaseViewContext &c, const QString &columnKey)
        : view(v)
        , context(c)
        , key(parseKey(columnKey, v))
    {
        switch (key.kind) {
        case Key::Kind::builtIn:
            kind = key.builtIn == Builtin::title || key.builtIn == Builtin::tags ? SortKind::text : SortKind::integer;
            break;
        case Key::Kind::property:
            // Only properties listed as numeric sort by number. In any other property "10" is
            // plain text, whatever it looks like.
            kind = context.numberNames.contains(key.name.toLower()) ? SortKind::numberOrText : SortKind::text;
            break;
        case Key::Kind::computed:
            kind = SortKind::numberOrText;
            break;
        case Key::Kind::none:
            break;
        }
    }

    SortValue textValue(const QString &text, const QCollator &collator) const
    {
        SortValue value;
        // The sort key does the costly collation work once per note. Keys are comparable only when
        // they come from the same collator settings, which holds because one column uses one
        // collator.
        value.text = collator.sortKey(text);
        return value;
    }

    // Puts a text into one of three tiers, so that mixed values still have one order: ascending,
    // the empty text comes first, then 2, then 10, then "n/a".
    SortValue numberOrTextValue(const QString &text) const
    {
        SortValue value;
        if (text.isEmpty()) {
            value.tier = 0;
        } else if (const std::optional<double> number = QHPropertyValueText::plainNumber(text);
                   number && !std::isnan(*number)) {
            // A value that is not a number in the floating-point sense is kept out of this tier
            // and sorted as text. It is neither less nor greater than anything, which would break
            // the consistent order the sort relies on.
            value.tier = 1;
            value.number = *number;
        } else {
            value.text = collators.respectingCase.sortKey(text);
        }
        return value;
    }

    SortValue value(const QHViewNote &note) const
    {
        SortValue value;
        switch (key.kind) {
        case Key::Kind::builtIn:
            switch (key.builtIn) {
            case Builtin::title:
                return textValue(note.title, collators.ignoringCase);
            case Builtin::tags:
                return textValue(sortedTags(note), collators.respectingCase);
            case Builtin::dateModified:
                value.integer = note.modifiedDate.toMSecsSinceEpoch();
                break;
            case Builtin::dateCreated:
                value.integer = note.creationDate.toMSecsSinceEpoch();
                break;
            case Builtin::wordCount:
                value.integer = note.lineCount;
                break;
            case Builtin::size:
                value.integer = note.size;
                break;
            case Builtin::activeTaskCount:
                value.integer = note.activeTaskCount;
                break;
            case Builtin::doneTaskCount:
                value.integer = note.doneTaskCount;
                break;
            case Builtin::overdueTaskCount:
                // Measured against the moment of the run, not the clock, so that all notes are
                // judged at the same instant.
                value.integer = note.liveOverdueTaskCount(context.moment.now);
                break;
            case Builtin::isFavourite:
                value.integer = note.isFavourite ? 1 : 0;
                break;
            }
            return value;
        case Key::Kind::property: {
            const QString text = propertyText(note, key.name, context);
            return kind == SortKind::numberOrText ? numberOrTextValue(text) : textValue(text, collators.respectingCase);
        }
        case Key::Kind::computed:
            return numberOrTextValue(computedText(note, *key.computed, view, context));
        case Key::Kind::none:
            break;
        }
        return value;
    }

    // Gives -1, 0 or 1 for ascending order; the caller applies the direction. The texts are read
    // without a check, so both values must come from the value method of this sorter.
    int compare(const SortValue &a, const SortValue &b) const
    {
        switch (kind) {
        case SortKind::integer:
            return a.integer < b.integer ? -1 : (a.integer > b.integer ? 1 : 0);
        case SortKind::text:
            return std::clamp(a.text->compare(*b.text), -1, 1);
        case SortKind::numberOrText:
            // Different tiers decide at once, so below this point both values are in the same tier
            // and one test of the first is enough.
            if (a.tier != b.tier)
                return a.tier < b.tier ? -1 : 1;
            if (a.tier == 0)
                return 0;
            if (a.tier == 1)
                return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
            return std::clamp(a.text->compare(*b.text), -1, 1);
        case SortKind::none:
            break;
        }
        return 0;
    }
};

// Groups titles by their first visible character in upper case, so "apple" and "Apple" both fall
// under "A".
QString titleGroup(const QString &title)
{
    if (title.isEmpty())
        return QStringLiteral("#");
    // A grapheme can span several code units, such as a letter with a combining accent or an
    // emoji. Cutting after one unit would split it.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, title);
    // If no boundary is found the result is not positive, and the first code unit is taken
    // instead.
    const qsizetype end = finder.toNextBoundary();
    return title.left(end > 0 ? end : 1).toUpper();
}

// The labels of one run, with the date formatter made once and each calendar day written once.
struct Labeller {
    const QHDatabaseView &view;
    const QHDatabaseViewContext &context;
    Key key;
    std::optional<QHDateFormatter> formatter;
    QHash<QDate, QString> days;

    Labeller(const QHDatabaseView &v, const QHDatabaseViewContext &c, const QString &columnKey)
        : view(v)
        , context(c)
        , key(parseKey(columnKey, v))
    {
    }

    QString dayLabel(const QDateTime &date)
    {
        // The cache key and the formatter use the same calendar and time zone. If they differed, a
        // cached label could name another day than the note's own.
        const QDate day = context.moment.calendar.day(date);
        const auto found = days.constFind(day);
        if (found != days.cend())
            return *found;
        // Made on the first date that needs it, so columns without dates never pay for it.
        if (!formatter)
            formatter.emplace(QHDateFormatter::withStyles(QHDateFormatter::Style::medium, QHDateFormatter::Style::none,
                QHDateTemplate::currentLocaleName(), context.moment.calendar.timeZone()));
        const QString label = formatter->format(date);
        days.insert(day, label);
        return label;
    }

    QString label(const QHViewNote &note)
    {
        switch (key.kind) {
        case Key::Kind::builtIn:
            switch (key.builtIn) {
            case Builtin::title:
                return titleGroup(note.title);
            case Builtin::dateModified:
                return dayLabel(note.modifiedDate);
            case Builtin::dateCreated:
                return dayLabel(note.creationDate);
            case Builtin::tags: {
                const QString tags = sortedTags(note);
                // Several tags make one joined label, so a note lands in one group and not in one
                // for each tag.
                return tags.isEmpty() ? kNoTags : tags;
            }
            case Builtin::isFavourite:
                return note.isFavourite ? QStringLiteral("Favourite") : QStringLiteral("Not Favourite");
            case Builtin::activeTaskCount:
                // Counts become a yes or no label, so notes with 1 and with 20 active tasks share
                // a group.
                return note.activeTaskCount >= 1 ? QStringLiteral("Has Active Tasks")
                                                 : QStringLiteral("No Active Tasks");
            case Builtin::doneTaskCount:
                return note.doneTaskCount >= 1 ? QStringLiteral("Has Completed Tasks")
                                               : QStringLiteral("No Completed Tasks");
            case Builtin::overdueTaskCount:
                return note.hasLiveOverdueTasks(context.moment.now) ? QStringLiteral("Has Overdue Tasks")
                                                                    : QStringLiteral("No Overdue Tasks");
            case Builtin::size:
                return sizeBucket(note.size);
            case Builtin::wordCount:
                return wordCountBucket(note.lineCount);
            }
            return kUnknown;
        case Key::Kind::property: {
            const QString text = propertyText(note, key.name, context);
            return text.isEmpty() ? kEmpty : text;
        }
        case Key::Kind::computed:
            // An empty result is passed on as it is; only properties and tags get a placeholder.
            return computedText(note, *key.computed, view, context);
        case Key::Kind::none:
            break;
        }
        return kUnknown;
    }
};

// The group first in order for a built-in count or flag column, if any.
std::optional<QString> leadingGroup(const Key &key)
{
    // The texts below must match those in Labeller::label letter for letter. sortGroups finds the
    // group by its text, and a label changed in one place only would lose its place in front.
    if (key.kind != Key::Kind::builtIn)
        return std::nullopt;
    switch (key.builtIn) {
    case Builtin::isFavourite:
        return QStringLiteral("Favourite");
    case Builtin::activeTaskCount:
        return QStringLiteral("Has Active Tasks");
    case Builtin::doneTaskCount:
        return QStringLiteral("Has Completed Tasks");
    case Builtin::overdueTaskCount:
        return QStringLiteral("Has Overdue Tasks");
    default:
        return std::nullopt;
    }
}

// Orders the groups in one of three ways: a yes group moves to the front, text groups are
// collated, and the rest stay as they came.
void sortGroups(QList<QHDatabaseGroup> &groups, const Key &key)
{
    if (const std::optional<QString> first = leadingGroup(key)) {
        // The partition is stable, and if no group carries the leading label nothing moves.
        std::stable_partition(
            groups.begin(), groups.end(), [&](const QHDatabaseGroup &group) { return group.key == *first; });
        return;
    }
    // Property, tag and title groups go on to be sorted by label. Dates, size and word count
    // ranges, computed columns and unknown keys return early and keep the order in which their
    // labels first came up, which follows the order of the notes.
    std::optional<QString> last;
    if (key.kind == Key::Kind::property)
        last = kEmpty;
    else if (key.kind == Key::Kind::builtIn && key.builtIn == Builtin::tags)
        last = kNoTags;
    else if (!(key.kind == Key::Kind::builtIn && key.builtIn == Builtin::title))
        return;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QList<QCollatorSortKey> keys;
    keys.reserve(groups.size());
    for (const QHDatabaseGroup &group : std::as_const(groups))
        keys.append(collator.sortKey(group.key));
    // Positions are sorted instead of groups, so the labels' sort keys stay in step by index and
    // each group with its notes is moved just once at the end.
    QList<qsizetype> order(groups.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const bool aLast = last && groups.at(a).key == *last;
        const bool bLast = last && groups.at(b).key == *last;
        // When only one of the two is the placeholder group, the other goes first: "Zeta" before
        // "(empty)", which its bracket might otherwise place ahead of the letters.
        if (aLast != bLast)
            return bLast;
        return keys.at(a).compare(keys.at(b)) < 0;
    });
    QList<QHDatabaseGroup> sorted;
    sorted.reserve(groups.size());
    for (qsizetype index : std::as_const(order))
        sorted.append(std::move(groups[index]));
    // The moved-from groups are replaced as a whole, since each position occurs once in the order
    // and nothing in the old list is needed again.
    groups = std::move(sorted);
}

bool numberRule(const QString &value, const QString &operand, Operator op)
{
    const std::optional<double> lhs = QHPropertyValueText::plainNumber(value);
    const std::optional<double> rhs = QHPropertyValueText::plainNumber(operand);
    // If either side is not a number, both greater than and less than fail; they are not opposites
    // of each other. Equal numbers fail both as well.
    if (!lhs || !rhs)
        return false;
    return op == Operator::greaterThan ? *lhs > *rhs : *lhs < *rhs;
}

} // namespace

// Upper bounds are exclusive and count in steps of 1024: 1023 bytes fall in the first range, 1024
// in the second, 10240 in the third. The leading digit makes the labels sort by size even as plain
// text.
QString sizeBucket(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("1. < 1 KB");
    if (bytes < 10240)
        return QStringLiteral("2. 1 \u2013 10 KB");
    if (bytes < 102400)
        return QStringLiteral("3. 10 \u2013 100 KB");
    if (bytes < 1048576)
        return QStringLiteral("4. 100 KB \u2013 1 MB");
    return QStringLiteral("5. > 1 MB");
}

// The bounds work as for sizes: 99 is in the first range, 100 and 999 in the second, 1000 in the
// third and 10000 in the last.
QString wordCountBucket(qint64 words)
{
    if (words < 100)
        return QStringLiteral("1. < 100 words");
    if (words < 1000)
        return QStringLiteral("2. 100 \u2013 999 words");
    if (words < 10000)
        return QStringLiteral("3. 1,000 \u2013 9,999 words");
    return QStringLiteral("4. 10,000 words or more");
}

// Tests one rule against a note's properties. A multi-select value is compared option by option,
// any other as one text, both without regard to case. The set of names must be in lower case, or
// such a property would be treated as plain text.
bool matches(
    const QHPropertyFilterRule &rule, const QMap<QString, QString> &properties, const QSet<QString> &multiSelectNames)
{
    // A property the note lacks gives the empty string, so it passes the test for empty.
    const QString value = properties.value(rule.propertyName);
    if (multiSelectNames.contains(rule.propertyName.toLower())) {
        const QStringList options = QHMultiSelectValue::parse(value);
        // The operand is trimmed only for multi-select properties; the plain comparisons further
        // down use it as it was entered.
        const QString target = QHUnicode::trimmedWhitespace(rule.value).toLower();
        // Equality asks for exactly one option. A note with red and blue does not pass "is red"
        // but does pass "contains red", and it passes "is not red" too.
        const bool single = options.size() == 1 && options.first().toLower() == target;
        const bool some = std::any_of(
            options.cbegin(), options.cend(), [&](const QString &option) { return option.toLower() == target; });
        switch (rule.op) {
        case Operator::is:
            return single;
        case Operator::isNot:
            return !single;
        case Operator::contains:
            return some;
        case Operator::doesNotContain:
            return !some;
        case Operator::isEmpty:
            return options.isEmpty();
        case Operator::isNotEmpty:
            return !options.isEmpty();
        case Operator::greaterThan:
        case Operator::lessThan:
            // A list of options has no order, so greater than and less than never hold.
            return false;
        }
        return false;
    }
    switch (rule.op) {
    case Operator::is:
        return value.toLower() == rule.value.toLower();
    case Operator::isNot:
        return value.toLower() != rule.value.toLower();
    case Operator::contains:
        // Every string contains the empty string, so an empty operand is ruled out here; the
        // negated case below stays the exact opposite and holds for it.
        return !rule.value.isEmpty() && value.contains(rule.value, Qt::CaseInsensitive);
    case Operator::doesNotContain:
        return rule.value.isEmpty() || !value.contains(rule.value, Qt::CaseInsensitive);
    case Operator::isEmpty:
        return value.isEmpty();
    case Operator::isNotEmpty:
        return !value.isEmpty();
    case Operator::greaterThan:
    case Operator::lessThan:
        return numberRule(value, rule.value, rule.op);
    }
    return false;
}

// Compares one pair in ascending order, without the view's direction. It builds a whole sorter for
// each call, which is why execute keeps its own for the full list.
int compare(const QHViewNote &a, const QHViewNote &b, const QString &columnKey, const QHDatabaseView &view,
    const QHDatabaseViewContext &context)
{
    const Sorter sorter(view, context, columnKey);
    if (sorter.kind == SortKind::none)
        return 0;
    return sorter.compare(sorter.value(a), sorter.value(b));
}

// Gives the same label as group does, but makes a new labeller each time, so days and formatter
// are not shared between calls.
QString groupKey(
    const QHViewNote &note, const QString &columnKey, const QHDatabaseView &view, const QHDatabaseViewContext &context)
{
    Labeller labeller(view, context, columnKey);
    return labeller.label(note);
}

QList<QHDatabaseGroup> group(const QList<QHViewNote> &notes, const QString &columnKey, const QHDatabaseView &view,
    const QHDatabaseViewContext &context)
{
    Labeller labeller(view, context, columnKey);
    QList<QHDatabaseGroup> groups;
    // Maps a label to its index in the list of groups, so each note finds its group without a
    // search through them.
    QHash<QString, qsizetype> positions;
    for (const QHViewNote &note : notes) {
        const QString label = labeller.label(note);
        const auto found = positions.constFind(label);
        if (found != positions.cend()) {
            groups[*found].notes.append(note);
        } else {
            // Must come before the append: the size is then still the index the new group is about
            // to get.
            positions.insert(label, groups.size());
            groups.append({ label, { note } });
        }
    }
    // The stored positions no longer hold after this, so it has to wait until all notes are
    // placed.
    sortGroups(groups, labeller.key);
    return groups;
}

// The notes are taken by value, so they can be removed and moved here without touching the
// caller's list.
QList<QHDatabaseGroup> execute(
    const QHDatabaseView &original, QList<QHViewNote> notes, const QHDatabaseViewContext &context)
{
    // This copy is the view used from here on. Parsed keys may point into its columns, and it
    // lives until the function returns.
    const QHDatabaseView view = original.withoutBlankRules();
    const bool hasTaskGroup = view.taskGroup && !view.taskGroup->isEmpty();
    if (!view.filterRules.isEmpty() || hasTaskGroup) {
        QHSavedQuery query(
            QUuid::createUuid(), QString(), view.filterCombiner, view.filterRules, QDateTime::currentDateTimeUtc());
        query.taskGroup = view.taskGroup;
        // A note without an index row cannot be tested and is dropped, but only when there are
        // such rules or a task group.
        notes.removeIf([&](const QHViewNote &note) {
            return !note.row || !QHQueryExecutor::matches(*note.row, query, context.moment);
        });
    }
    // The combiner works within each set of rules, and a note must get through both sets, even
    // when the combiner is any. The test for an empty list matters: with any, no rule would hold
    // and every note would be removed.
    if (!view.propertyFilterRules.isEmpty()) {
        const bool all = view.filterCombiner == QHSavedQuery::Combiner::all;
        notes.removeIf([&](const QHViewNote &note) {
            const auto holds = [&](const QHPropertyFilterRule &rule) {
                return matches(rule, note.userProperties, context.multiSelectNames);
            };
            const auto &rules = view.propertyFilterRules;
            return all ? !std::all_of(rules.cbegin(), rules.cend(), holds)
                       : !std::any_of(rules.cbegin(), rules.cend(), holds);
        });
    }
    if (view.sortColumn) {
        const Sorter sorter(view, context, *view.sortColumn);
        // An unknown sort column leaves the notes in the order they came.
        if (sorter.kind != SortKind::none) {
            // Worked out once per note, because the sort looks at each note many times and
            // computed columns and collation are costly.
            QList<SortValue> values;
            values.reserve(notes.size());
            for (const QHViewNote &note : std::as_const(notes))
                values.append(sorter.value(note));
            QList<qsizetype> order(notes.size());
            std::iota(order.begin(), order.end(), 0);
            const bool ascending = view.sortAscending;
            // Descending turns the comparison round instead of reversing the result, so notes that
            // compare equal keep their incoming order in both directions.
            std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
                const int result = sorter.compare(values.at(a), values.at(b));
                return ascending ? result < 0 : result > 0;
            });
            QList<QHViewNote> sorted;
            sorted.reserve(notes.size());
            for (qsizetype index : std::as_const(order))
                sorted.append(std::move(notes[index]));
            notes = std::move(sorted);
        }
    }
    if (view.groupByColumn)
        return group(notes, *view.groupByColumn, view, context);
    // Without grouping there is one group with an empty key, even for no notes at all, whereas
    // grouping an empty list gives no groups.
    return { QHDatabaseGroup { QString(), notes } };
}

// A note is in one group only, so the sum for a result of execute is the number of notes that
// passed the filters.
qsizetype noteCount(const QList<QHDatabaseGroup> &groups)
{
    qsizetype count = 0;
    for (const QHDatabaseGroup &group : groups)
        count += group.notes.size();
    return count;
}

} // namespace QHDatabaseViewExecutor

QHDatabaseViewContext QHDatabaseViewContext::current()
{
    QHDatabaseViewContext context;
    // Read once here, so the notes of a run are not each checked against the property definitions.
    context.multiSelectNames = QHMultiSelectValue::multiSelectPropertyNames();
    for (const QHPropertyDefinition &definition : QHPropertySchemaSource::registered()->loadAll()) {
        // Ratings count as numbers, so they sort by value. Names are stored in lower case because
        // the sorter looks them up that way.
        if (definition.type == QHPropertyType::number || definition.type == QHPropertyType::rating)
            context.numberNames.insert(definition.name.toLower());
    }
    // Fixes the time for everything done with this context, so filters, overdue counts and day
    // labels agree even if midnight passes during the run.
    context.moment = QHQueryExecutor::Moment::current();
    return context;
}
