/*
 * Sets two front matters side by side, either as a list of changes or as one merged result. Both
 * operations handle the title first and then walk one joined, ordered key list in which a key of
 * both sides appears once with both values. Texts that differ only in normalisation form count as
 * equal throughout, and mine's spelling is the one passed on.
 */
#include "QHCore/Diff/QHPropertyDiff.h"

#include "QHPlatform/QHUnicode.h"

#include <algorithm>
#include <map>
#include <string>

namespace {

const QString titleKey = QStringLiteral("title");

bool sameText(const QString &a, const QString &b)
{
    // Identical strings are settled by the plain comparison, which spares them two normalisations.
    return a == b || QHUnicode::canonical(a) == QHUnicode::canonical(b);
}

// One property key as both sides hold it; keys that are canonically equivalent are one key.
struct KeyEntry {
    QString key;
    // An unset value means that the side lacks the key, which is not the same as a key with an
    // empty value.
    std::optional<QString> mine;
    std::optional<QString> theirs;
};

// Ordered by code points of the canonical form, so "Zeta" comes before "alpha" and characters
// beyond U+FFFF sort after every character below it.
std::vector<KeyEntry> keysInOrder(const QMap<QString, QString> &mine, const QMap<QString, QString> &theirs)
{
    // QString keys would compare by UTF-16 unit and put U+1F600, whose first unit is D83D, before
    // U+FF01; whole code points keep them in the right order.
    std::map<std::u32string, KeyEntry> entries;
    for (auto it = mine.begin(); it != mine.end(); ++it) {
        KeyEntry &entry = entries[QHUnicode::toScalars(QHUnicode::canonical(it.key()))];
        entry.key = it.key();
        entry.mine = it.value();
    }
    for (auto it = theirs.begin(); it != theirs.end(); ++it) {
        KeyEntry &entry = entries[QHUnicode::toScalars(QHUnicode::canonical(it.key()))];
        // This relies on mine's pass having run first: where mine already has the key, its
        // spelling stays.
        if (!entry.mine)
            entry.key = it.key();
        entry.theirs = it.value();
    }
    std::vector<KeyEntry> ordered;
    ordered.reserve(entries.size());
    for (auto &[scalars, entry] : entries)
        ordered.push_back(std::move(entry));
    return ordered;
}

} // namespace

QHPropertyDiff::Comparison QHPropertyDiff::diff(const QHFileFrontMatter &mine, const QHFileFrontMatter &theirs)
{
    Comparison result;
    // A missing title and an empty one are treated alike, so nothing against "Plan" is an
    // addition, and two blank titles leave no entry at all.
    const QString a = mine.title.value_or(QString());
    const QString b = theirs.title.value_or(QString());
    if (sameText(a, b)) {
        if (!a.isEmpty())
            result.changes.append(PropertyChange::unchanged(titleKey, a));
    } else if (a.isEmpty()) {
        result.changes.append(PropertyChange::added(titleKey, b));
    } else if (b.isEmpty()) {
        result.changes.append(PropertyChange::removed(titleKey, a));
    } else {
        result.changes.append(PropertyChange::modified(titleKey, a, b));
    }

    for (const KeyEntry &entry : keysInOrder(mine.userProperties, theirs.userProperties)) {
        // Presence decides here, not content: unlike the title, a property with an empty value
        // that only one side has is still listed as added or removed.
        if (entry.mine && entry.theirs) {
            result.changes.append(sameText(*entry.mine, *entry.theirs)
                    ? PropertyChange::unchanged(entry.key, *entry.mine)
                    : PropertyChange::modified(entry.key, *entry.mine, *entry.theirs));
        } else if (entry.mine) {
            result.changes.append(PropertyChange::removed(entry.key, *entry.mine));
        } else {
            result.changes.append(PropertyChange::added(entry.key, *entry.theirs));
        }
    }

    // Unchanged entries are in the list but in none of the counts, so a list full of them still
    // sums up as identical.
    int added = 0, removed = 0, modified = 0;
    for (const PropertyChange &change : result.changes) {
        added += change.kind == PropertyChange::Kind::added;
        removed += change.kind == PropertyChange::Kind::removed;
        modified += change.kind == PropertyChange::Kind::modified;
    }
    result.summary = PropertyDiffSummary(added, removed, modified);
    return result;
}

QHPropertyDiff::PropertyMergeResult QHPropertyDiff::mergeProperties(
    const QHFileFrontMatter &mine, const QHFileFrontMatter &theirs)
{
    PropertyMergeResult result;
    // Theirs' title is taken as it is, so the merged title may remain unset.
    if (!mine.title || mine.title->isEmpty()) {
        result.title = theirs.title;
    } else {
        result.title = mine.title;
        // A conflict needs two non-blank titles; a blank one simply gives way to the other.
        if (theirs.title && !theirs.title->isEmpty() && !sameText(*mine.title, *theirs.title))
            result.conflicts.append({ titleKey, *mine.title, *theirs.title });
    }

    for (const KeyEntry &entry : keysInOrder(mine.userProperties, theirs.userProperties)) {
        if (entry.mine && entry.theirs && !sameText(*entry.mine, *entry.theirs))
            result.conflicts.append({ entry.key, *entry.mine, *entry.theirs });
        // The result is the union of both sides, so a property that one side lacks is kept. At
        // least one value is set in every entry, which the fallback to theirs relies on. With
        // "draft" in mine and "done" in theirs, the conflict is listed and "draft" is stored.
        result.properties.insert(entry.key, entry.mine ? *entry.mine : *entry.theirs);
    }
    return result;
}
