/*
 * Works out what renaming, removing or merging a property, or editing its options, does to the
 * properties of a note, and plans and presents such changes. A Change is a variant that apply()
 * turns into a new property map, using optionChangedValue() and mergedValue() for the text;
 * touches() and holds() are defined through apply(). optionPlan() turns edited option rows into
 * renames and clearings, while canMerge() and mergePlan() judge a merge beforehand. noteGroups()
 * sorts the notes using a property into titled groups. The functions return their results and
 * write nothing to storage; sortByTitle() alone alters its argument.
 */
#include "QHPropertyRewriter.h"

#include "QHCore/Days/QHDateOnly.h"
#include "QHCore/Properties/QHMultiSelectValue.h"
#include "QHCore/Properties/QHPropertyNames.h"
#include "QHCore/Properties/QHPropertyValueText.h"
#include "QHPlatform/QHNameOrder.h"
#include "QHPlatform/QHUnicode.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace QHPropertyRewriter {

namespace {

QString trimmed(const QString &text)
{
    return QHUnicode::trimmedWhitespace(text);
}

// Joins several lambdas into one callable for std::visit, which picks the overload by the type
// held. A variant alternative without a matching lambda fails to compile, so a new kind of change
// has to be handled in each visit.
template <class... Ts> struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

// Whether a value taken from an undefined key could stand under a property of this type. Expects
// trimmed, non-empty text, as canMerge() passes it: the phone test, for one, would accept an empty
// string.
bool fits(const QString &value, QHPropertyType type)
{
    switch (type) {
    case QHPropertyType::text:
    case QHPropertyType::singleSelect:
    case QHPropertyType::multiSelect:
        return true;
    case QHPropertyType::number:
        return QHPropertyValueText::plainNumber(value).has_value();
    case QHPropertyType::date:
        return QHDateOnly::localDate(value).has_value();
    case QHPropertyType::dateTime:
        return QHPropertyValueText::parseDate(value, true).has_value();
    case QHPropertyType::checkbox: {
        const QString lower = value.toLower();
        return lower == u"true" || lower == u"false";
    }
    case QHPropertyType::url:
        return value.contains(u"://") || value.toLower().startsWith(u"www.");
    case QHPropertyType::email:
        return value.contains(u'@');
    case QHPropertyType::phone:
        // Digits of any script and other numeric characters pass, along with the usual phone
        // punctuation; a single letter is enough to refuse the value.
        return std::all_of(value.begin(), value.end(), [](QChar c) {
            return c.isDigit() || c.category() == QChar::Number_Letter || c.category() == QChar::Number_Other
                || QStringView(u" +-().").contains(c);
        });
    case QHPropertyType::rating: {
        // Only a sign and ASCII digits are let through to the conversion, which then checks the
        // range. "+3" leaves "3" and reads as 3, so it fits; "-3" passes the digit test but fails
        // the range, and "3.5" fails on the point.
        QString digits = value;
        if (digits.startsWith(u'+') || digits.startsWith(u'-'))
            digits.remove(0, 1);
        if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return false;
        bool ok = false;
        const qlonglong number = value.toLongLong(&ok);
        return ok && number >= 1 && number <= 5;
    }
    // No plain text is taken to fit these two types, so an undefined key holding any non-blank
    // value cannot be merged into them.
    case QHPropertyType::derived:
    case QHPropertyType::project:
        break;
    }
    return false;
}

// Items of a value as the option rules read them.
QStringList items(const QString &value, bool isMultiSelect)
{
    if (isMultiSelect)
        return QHMultiSelectValue::parse(value);
    // A single select's text is one item as a whole, even when it looks like a list; blank text
    // gives no items.
    const QString one = trimmed(value);
    return one.isEmpty() ? QStringList() : QStringList { one };
}

bool isEmptyValue(const QString &value, bool isMultiSelect)
{
    return isMultiSelect ? QHMultiSelectValue::parse(value).isEmpty() : trimmed(value).isEmpty();
}

} // namespace

QString rawValue(MergeKeep keep)
{
    return keep == MergeKeep::source ? QStringLiteral("source") : QStringLiteral("target");
}

std::optional<MergeKeep> mergeKeepFromRawValue(const QString &text)
{
    if (text == u"target")
        return MergeKeep::target;
    if (text == u"source")
        return MergeKeep::source;
    return std::nullopt;
}

// For a rename or a merge this is the name being given up, not the one that remains.
QString propertyName(const Change &change)
{
    return std::visit(Overloaded {
                          [](const RenameProperty &c) { return c.from; },
                          [](const RemoveProperty &c) { return c.name; },
                          [](const ChangeOptions &c) { return c.property; },
                          [](const MergeProperty &c) { return c.from; },
                      },
        change);
}

// The names a change reads or writes in a note. Rename and merge list two, the one given up first.
QStringList keys(const Change &change)
{
    return std::visit(Overloaded {
                          [](const RenameProperty &c) { return QStringList { c.from, c.to }; },
                          [](const RemoveProperty &c) { return QStringList { c.name }; },
                          [](const ChangeOptions &c) { return QStringList { c.property }; },
                          [](const MergeProperty &c) { return QStringList { c.from, c.into }; },
                      },
        change);
}

QString description(const Change &change)
{
    return std::visit(Overloaded {
                          [](const RenameProperty &c) {
                              // The several-argument form of arg() fills all places in one pass,
                              // so a property name that itself contains "%2" is not expanded
                              // again.
                              return QStringLiteral("renameProperty(from: \"%1\", to: \"%2\")").arg(c.from, c.to);
                          },
                          [](const RemoveProperty &c) { return QStringLiteral("removeProperty(\"%1\")").arg(c.name); },
                          [](const ChangeOptions &c) {
                              QStringList renames;
                              for (auto it = c.renames.cbegin(); it != c.renames.cend(); ++it)
                                  renames.append(QStringLiteral("\"%1\": \"%2\"").arg(it.key(), it.value()));
                              // A QSet has no dependable order, so the cleared options are sorted
                              // to give equal changes the same text.
                              QStringList cleared(c.cleared.cbegin(), c.cleared.cend());
                              cleared.sort();
                              return QStringLiteral("changeOptions(property: \"%1\", isMultiSelect: %2, renames: [%3], "
                                                    "cleared: [%4])")
                                  .arg(c.property, c.isMultiSelect ? QStringLiteral("true") : QStringLiteral("false"),
                                      renames.join(QStringLiteral(", ")), cleared.join(QStringLiteral(", ")));
                          },
                          [](const MergeProperty &c) {
                              return QStringLiteral("mergeProperty(from: \"%1\", into: \"%2\", keep: %3, "
                                                    "isMultiSelect: %4)")
                                  .arg(c.from, c.into, rawValue(c.keep),
                                      c.isMultiSelect ? QStringLiteral("true") : QStringLiteral("false"));
                          },
                      },
        change);
}

// Gives the new text of one value, or none when the change does not concern it, which lets apply()
// return the note's properties untouched. An empty string is a different answer: the value was
// cleared, but the key stays.
std::optional<QString> optionChangedValue(
    const QString &value, bool isMultiSelect, const QMap<QString, QString> &renames, const QSet<QString> &cleared)
{
    if (!isMultiSelect) {
        const QString one = trimmed(value);
        // Clearing is tested before renaming, here and in the list below, so an option found in
        // both is cleared.
        if (cleared.contains(one))
            return QString();
        if (const auto it = renames.constFind(one); it != renames.cend())
            return *it;
        return std::nullopt;
    }
    const QStringList parsed = QHMultiSelectValue::parse(value);
    // A list without an affected item is left exactly as written, including its spacing and any
    // repeated items; it is not rewritten just to tidy it.
    if (std::none_of(parsed.begin(), parsed.end(),
            [&](const QString &item) { return cleared.contains(item) || renames.contains(item); }))
        return std::nullopt;
    QStringList list;
    for (const QString &item : parsed) {
        if (cleared.contains(item))
            continue;
        // Each item is looked up once, by its old name, so renames do not chain: with A to B and B
        // to A, the list A, B becomes B, A. Two items that end up with the same name collapse into
        // the first. With A renamed to B and C cleared, the list A, B, C becomes just B.
        const QString next = renames.value(item, item);
        if (!list.contains(next))
            list.append(next);
    }
    return QHMultiSelectValue::serialize(list, std::optional<QString>(value));
}

// Settles what the target property holds after a merge. Blank values are dealt with before the
// keep choice, so a blank never displaces a real value: keeping the source still yields the
// target's text when the source is blank.
QString mergedValue(const QString &moved, const std::optional<QString> &target, MergeKeep keep, bool isMultiSelect)
{
    if (!target)
        return moved;
    if (isEmptyValue(moved, isMultiSelect))
        return *target;
    if (isEmptyValue(*target, isMultiSelect))
        return moved;
    // A single value cannot hold both, so the side that is not kept is lost here; mergePlan()
    // lists these cases beforehand as conflicts.
    if (!isMultiSelect)
        return keep == MergeKeep::target ? *target : moved;
    // For a multi select nothing is lost, and keep only decides whose items come first. Moving x,
    // y into y, z while keeping the target gives y, z, x.
    const QString &kept = keep == MergeKeep::target ? *target : moved;
    const QString &other = keep == MergeKeep::target ? moved : *target;
    QStringList list = QHMultiSelectValue::parse(kept);
    for (const QString &item : QHMultiSelectValue::parse(other)) {
        if (!list.contains(item))
            list.append(item);
    }
    return QHMultiSelectValue::serialize(list, std::optional<QString>(kept));
}

// Returns a changed copy and leaves the argument alone. When there is nothing to do the result
// equals the input, and touches() depends on that.
Properties apply(const Change &change, const Properties &properties)
{
    return std::visit(Overloaded {
                          [&](const RenameProperty &c) {
                              if (c.from == c.to || !properties.contains(c.from))
                                  return properties;
                              Properties changed = properties;
                              // take() removes the old key and hands over its value in one step; a
                              // value already stored under the new name is replaced.
                              changed.insert(c.to, changed.take(c.from));
                              return changed;
                          },
                          [&](const RemoveProperty &c) {
                              Properties changed = properties;
                              changed.remove(c.name);
                              return changed;
                          },
                          [&](const ChangeOptions &c) {
                              const auto it = properties.constFind(c.property);
                              if (it == properties.cend())
                                  return properties;
                              // A missing result means no item was affected; an empty one is still
                              // stored, as a cleared value.
                              const std::optional<QString> value
                                  = optionChangedValue(*it, c.isMultiSelect, c.renames, c.cleared);
                              if (!value)
                                  return properties;
                              Properties changed = properties;
                              changed.insert(c.property, *value);
                              return changed;
                          },
                          [&](const MergeProperty &c) {
                              if (c.from == c.into || !properties.contains(c.from))
                                  return properties;
                              Properties changed = properties;
                              const QString moved = changed.take(c.from);
                              // An absent target is kept apart from a blank one, since
                              // mergedValue() takes the moved text as it is when there is no
                              // target at all.
                              const std::optional<QString> target
                                  = changed.contains(c.into) ? std::optional(changed.value(c.into)) : std::nullopt;
                              changed.insert(c.into, mergedValue(moved, target, c.keep, c.isMultiSelect));
                              return changed;
                          },
                      },
        change);
}

// Carries out the change and compares, so the answer cannot drift from what apply() does. The cost
// is a full application for each note asked about.
bool touches(const Change &change, const Properties &properties)
{
    return apply(change, properties) != properties;
}

// Asks whether clearing the option would alter the note, which reuses the same trimming and list
// parsing as a real change.
bool holds(const QString &option, const QString &property, bool isMultiSelect, const Properties &properties)
{
    return touches(ChangeOptions { property, isMultiSelect, {}, { option } }, properties);
}

// Turns the edited rows and removals into the new option list, the renames and the options to
// clear. Rows are read twice: the first pass lets untouched options claim their keys, the second
// fits edited and new rows around them. Without the first pass, an edited row placed above an
// untouched option with the same key would impose its own spelling on it.
OptionPlan optionPlan(const QList<OptionRow> &rows, const QList<OptionRemoval> &removals)
{
    // An existing option whose field was left blank counts as untouched, so emptying the text does
    // not remove it; removals come in separately.
    const auto unchanged = [](const OptionRow &row) {
        if (!row.original)
            return false;
        const QString value = trimmed(row.value);
        return value.isEmpty() || value == *row.original;
    };
    // Maps a key to the spelling in force for it. The first untouched row to claim a key wins.
    QHash<QString, QString> known;
    for (const OptionRow &row : rows) {
        if (unchanged(row)) {
            const QString key = QHPropertyNames::key(*row.original);
            if (!known.contains(key))
                known.insert(key, *row.original);
        }
    }
    OptionPlan plan;
    for (const OptionRow &row : rows) {
        const QString value = trimmed(row.value);
        // A new row left blank stands for nothing and is dropped.
        if (!row.original && value.isEmpty())
            continue;
        QString name = row.original && (value.isEmpty() || value == *row.original) ? *row.original : value;
        if (!unchanged(row)) {
            const QString key = QHPropertyNames::key(name);
            if (const auto it = known.constFind(key); it != known.cend())
                name = *it;
            else
                known.insert(key, name);
        }
        if (row.original && name != *row.original)
            plan.renames.insert(*row.original, name);
        if (!plan.options.contains(name))
            plan.options.append(name);
    }
    for (const OptionRemoval &removal : removals) {
        // Needs the finished option list, so this loop has to follow the rows. Removing "Idea"
        // with "Draft" as its destination becomes the rename Idea to Draft if "Draft" is among the
        // final options; otherwise "Idea" is cleared. An option moved to itself needs neither.
        if (removal.moveTo && plan.options.contains(*removal.moveTo)) {
            if (*removal.moveTo != removal.option)
                plan.renames.insert(removal.option, *removal.moveTo);
        } else {
            plan.cleared.insert(removal.option);
        }
    }
    return plan;
}

bool NoteUse::hasValue() const
{
    return !trimmed(value).isEmpty();
}

// Whether a property, or a key no property defines, may be merged into the target. Built-in and
// derived targets are refused first, whatever the source is.
bool canMerge(
    const std::optional<QHPropertyDefinition> &source, const QStringList &values, const QHPropertyDefinition &target)
{
    if (QHBuiltInProperties::isBuiltIn(target.id) || target.type == QHPropertyType::derived)
        return false;
    // With a defined source only the types count and the values are not looked at. A single select
    // may become a multi select, since one item is a valid list, but not the other way round.
    if (source)
        return source->type == target.type
            || (source->type == QHPropertyType::singleSelect && target.type == QHPropertyType::multiSelect);
    // An undefined key has no type, so its values must each suit the target. Blank ones are
    // ignored, and a key without values passes.
    return std::all_of(values.begin(), values.end(), [&](const QString &value) {
        const QString one = trimmed(value);
        return one.isEmpty() || fits(one, target.type);
    });
}

// Previews a merge without changing anything: how many notes move, how many hold both properties,
// which values clash, and which are missing from the target's options.
MergePlan mergePlan(const QString &moving, const QHPropertyDefinition &target, const NotesByProperty &notesByProperty)
{
    const QList<NoteUse> movingNotes = notesByProperty.value(moving);
    QHash<QUuid, QString> targetValues;
    for (const NoteUse &use : notesByProperty.value(target.name)) {
        // If a note is listed twice under the target, its first value counts.
        if (!targetValues.contains(use.id))
            targetValues.insert(use.id, use.value);
    }
    const bool multi = target.type == QHPropertyType::multiSelect;
    const bool selects = multi || target.type == QHPropertyType::singleSelect;
    MergePlan plan;
    plan.notes = int(movingNotes.size());
    for (const NoteUse &use : movingNotes) {
        if (const auto it = targetValues.constFind(use.id); it != targetValues.cend()) {
            ++plan.notesWithBoth;
            const QString moved = trimmed(use.value);
            const QString kept = trimmed(*it);
            // A clash needs two non-blank values that differ after trimming, so "A " and "A" do
            // not clash. Multi selects never clash because mergedValue() joins their lists. The
            // conflict records the untrimmed texts.
            if (!multi && !moved.isEmpty() && !kept.isEmpty() && moved != kept)
                plan.conflicts.append({ use.id, use.title, use.value, *it });
        }
        if (selects) {
            for (const QString &item : items(use.value, multi)) {
                // Each unknown value is reported once, in the order it is first met.
                if (!target.options.contains(item) && !plan.valuesNotOptions.contains(item))
                    plan.valuesNotOptions.append(item);
            }
        }
    }
    return plan;
}

QString NoteGroup::title(const Kind &kind)
{
    return std::visit(Overloaded {
                          [](const Option &o) { return o.text; },
                          [](const Ticked &t) { return t.ticked ? QStringLiteral("Ticked") : QStringLiteral("Not ticked"); },
                          [](Plain p) {
                              switch (p) {
                              case Plain::notInList:
                                  return QStringLiteral("Not in the list");
                              case Plain::otherValues:
                                  return QStringLiteral("Other values");
                              case Plain::withValue:
                                  return QStringLiteral("With a value");
                              case Plain::noValue:
                                  return QStringLiteral("No value");
                              // Leaves the switch for the return below it, so the lambda returns a
                              // title on every path.
                              case Plain::breaksRules:
                                  break;
                              }
                              return QStringLiteral("Breaks the rules");
                          },
                      },
        kind);
}

QString NoteGroup::title() const
{
    return title(kind);
}

// The leading 0, 1 or 2 marks which alternative is held, so that a ticked state and a plain kind
// with the same numeric value are hashed from different input.
size_t qHash(const NoteGroup::Kind &kind, size_t seed)
{
    return std::visit(Overloaded {
                          [&](const NoteGroup::Option &o) { return ::qHashMulti(seed, 0, o.text); },
                          [&](const NoteGroup::Ticked &t) { return ::qHashMulti(seed, 1, t.ticked); },
                          [&](NoteGroup::Plain p) { return ::qHashMulti(seed, 2, int(p)); },
                      },
        kind);
}

// Sorts positions instead of the notes themselves, then builds the list in that order. Equal
// titles are ordered by the text of their IDs, so the outcome does not depend on the incoming
// order when IDs differ.
void sortByTitle(QList<NoteUse> &uses)
{
    const QCollator order = QHNameOrder::localizedStandard();
    // Each title's place worked out once rather than in every comparison.
    std::vector<std::pair<QCollatorSortKey, QString>> keys;
    keys.reserve(size_t(uses.size()));
    for (const NoteUse &use : std::as_const(uses))
        keys.emplace_back(order.sortKey(use.title), use.id.toString());
    // Positions index both keys and uses, so uses must keep its order until the sorted list is
    // built.
    std::vector<qsizetype> places(size_t(uses.size()));
    std::iota(places.begin(), places.end(), 0);
    std::stable_sort(places.begin(), places.end(), [&](qsizetype a, qsizetype b) {
        const int c = keys[size_t(a)].first.compare(keys[size_t(b)].first);
        return c != 0 ? c < 0 : keys[size_t(a)].second < keys[size_t(b)].second;
    });
    QList<NoteUse> sorted;
    sorted.reserve(uses.size());
    // Each position occurs exactly once, so no note is read after it has been moved from.
    for (qsizetype place : places)
        sorted.append(std::move(uses[place]));
    uses = std::move(sorted);
}

std::optional<QString> ruleIssue(const NoteUse &use, const QHPropertyDefinition &definition, const QLocale &locale)
{
    // A note in the trash is never reported, whatever its value, which also keeps it out of the
    // group of broken rules.
    if (use.isTrashed)
        return std::nullopt;
    return QHPropertyValueText::issue(use.value, definition, locale);
}

// Builds the groups in display order: broken rules first, then the groups of the property's type,
// and notes without a value last. Groups can overlap, so their sizes need not add up to the number
// of notes.
QList<NoteGroup> noteGroups(const QList<NoteUse> &uses, const QHPropertyDefinition &definition, const QLocale &locale)
{
    const QCollator order = QHNameOrder::localizedStandard();
    const auto byTitle = [](QList<NoteUse> list) {
        sortByTitle(list);
        return list;
    };
    QList<NoteUse> broken;
    QList<NoteUse> noValue;
    QList<NoteUse> withValue;
    for (const NoteUse &use : uses) {
        // Two independent tests: a note that breaks a rule is listed as broken and again by
        // whether it has a value. A required property left blank can thus put a note in both the
        // first and the last group.
        if (ruleIssue(use, definition, locale))
            broken.append(use);
        (use.hasValue() ? withValue : noValue).append(use);
    }
    QList<NoteGroup> groups;
    if (!broken.isEmpty())
        groups.append({ NoteGroup::Plain::breaksRules, byTitle(broken) });
    switch (definition.type) {
    case QHPropertyType::checkbox: {
        QList<NoteUse> ticked, unticked, other;
        for (const NoteUse &use : withValue) {
            // "True" and " TRUE " count as ticked. Anything other than true or false goes to the
            // other values, and the notes in these three lists keep the order they came in.
            const QString value = trimmed(use.value).toLower();
            (value == u"true" ? ticked : value == u"false" ? unticked : other).append(use);
        }
        if (!ticked.isEmpty())
            groups.append({ NoteGroup::Ticked { true }, ticked });
        if (!unticked.isEmpty())
            groups.append({ NoteGroup::Ticked { false }, unticked });
        if (!other.isEmpty())
            groups.append({ NoteGroup::Plain::otherValues, other });
        break;
    }
    case QHPropertyType::singleSelect:
    case QHPropertyType::multiSelect: {
        const bool multi = definition.type == QHPropertyType::multiSelect;
        // Each value is parsed once here and the items reused for every option below.
        QList<std::pair<NoteUse, QStringList>> itemized;
        for (const NoteUse &use : withValue) {
            QStringList list = items(use.value, multi);
            // Text can be non-blank and still parse to no items. Such a note moves to those
            // without a value, which is why that group is only sorted and added after the switch.
            if (list.isEmpty())
                noValue.append(use);
            else
                itemized.append({ use, std::move(list) });
        }
        // Every option gets a group, even an empty one, in the order of the definition. A
        // multi-select note appears under each option it holds.
        for (const QString &option : definition.options) {
            NoteGroup group { NoteGroup::Option { option }, {} };
            for (const auto &[use, list] : itemized) {
                if (list.contains(option))
                    group.notes.append(use);
            }
            groups.append(group);
        }
        NoteGroup notInList { NoteGroup::Plain::notInList, {} };
        for (const auto &[use, list] : itemized) {
            // One unknown item is enough. With the options A and B, a note holding A and X is
            // listed both under A and here.
            if (std::any_of(list.begin(), list.end(), [&](const QString &item) { return !definition.options.contains(item); }))
                notInList.notes.append(use);
        }
        if (!notInList.notes.isEmpty())
            groups.append(notInList);
        break;
    }
    // The remaining types share one group, ordered by value and then by title. The sort is stable,
    // so notes equal in both keep their incoming order.
    default:
        if (!withValue.isEmpty()) {
            std::stable_sort(withValue.begin(), withValue.end(), [&](const NoteUse &a, const NoteUse &b) {
                const int byValue = order.compare(a.value, b.value);
                return byValue != 0 ? byValue < 0 : order.compare(a.title, b.title) < 0;
            });
            groups.append({ NoteGroup::Plain::withValue, withValue });
        }
        break;
    }
    if (!noValue.isEmpty())
        groups.append({ NoteGroup::Plain::noValue, byTitle(noValue) });
    return groups;
}

} // namespace QHPropertyRewriter
