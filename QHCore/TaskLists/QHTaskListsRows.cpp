/*
 * Flattens nested sections into the rows a task list shows and remembers which sections are
 * folded. rows() expects each section to be followed directly by its deeper sub-sections; it
 * filters the tasks, adds counts up the tree, then writes the rows, leaving out what lies under a
 * folded header. Folds keeps sets of section ids per tab that record only departures from how each
 * section starts, and a separate set for finding that is not saved.
 */
#include "QHTaskLists.h"

#include "QHPlatform/QHUserDefaults.h"

#include <QJsonArray>
#include <QJsonObject>

using QHTaskLists::Section;

QHTaskLists::Rows QHTaskLists::rows(const QList<Section> &sections,
    const std::function<bool(const Section &)> &isFolded, const std::function<bool(const QHTaskListItem &)> &matches,
    const QSet<QString> &expanded)
{
    QList<QList<QHTaskListItem>> filtered;
    filtered.reserve(sections.size());
    for (const Section &section : sections) {
        if (!matches) {
            filtered.append(section.items);
            continue;
        }
        QList<QHTaskListItem> kept;
        for (const QHTaskListItem &item : section.items) {
            if (matches(item))
                kept.append(item);
        }
        filtered.append(std::move(kept));
    }

    // Each section's count takes in its sub-sections: every section still open on the stack is
    // an ancestor of the one at hand.
    QList<int> subtree(sections.size());
    QList<qsizetype> open;
    for (qsizetype i = 0; i < sections.size(); ++i) {
        subtree[i] = int(filtered.at(i).size());
        // Closes sections that cannot contain this one. Depths 0, 1, 1 with 2, 3 and 4 tasks give
        // counts of 9, 3 and 4.
        while (!open.isEmpty() && sections.at(open.last()).depth >= sections.at(i).depth)
            open.removeLast();
        for (qsizetype ancestor : std::as_const(open))
            subtree[ancestor] += int(filtered.at(i).size());
        open.append(i);
    }

    Rows result;
    std::optional<int> skipDepth;
    for (qsizetype i = 0; i < sections.size(); ++i) {
        const Section &section = sections.at(i);
        // Added before anything is skipped, so tasks under folded headers are in the total too.
        result.taskCount += int(filtered.at(i).size());
        if (skipDepth) {
            // The first section at the skipped depth or above ends the skip and is then judged by
            // itself.
            if (section.depth > *skipDepth)
                continue;
            skipDepth.reset();
        }
        // With a filter, a section whose whole subtree has no match loses its header; without one,
        // an empty section keeps it.
        if (matches && subtree.at(i) == 0) {
            skipDepth = section.depth;
            continue;
        }
        const bool folded = isFolded(section);
        result.rows.append(HeaderRow { section, folded, subtree.at(i) });
        if (folded) {
            skipDepth = section.depth;
            continue;
        }
        const QList<QHTaskListItem> &tasks = filtered.at(i);
        const bool limited = section.limitsTasks && !expanded.contains(section.id);
        const qsizetype shown = limited ? std::min<qsizetype>(tasks.size(), firstTasksShown) : tasks.size();
        for (qsizetype t = 0; t < shown; ++t)
            result.rows.append(TaskRow { tasks.at(t), section.isDimmed });
        if (shown < tasks.size())
            result.rows.append(MoreRow { section.id, int(tasks.size() - firstTasksShown) });
    }
    return result;
}

namespace {

using Map = QHTaskLists::Folds::Map;

// The whole map, or an empty one when any entry is not an array of texts.
Map loadMap(const QHUserDefaults &defaults, const QString &key)
{
    const std::optional<QJsonValue> stored = defaults.object(key);
    if (!stored || !stored->isObject())
        return {};
    Map map;
    const QJsonObject object = stored->toObject();
    for (auto entry = object.begin(); entry != object.end(); ++entry) {
        if (!entry.value().isArray())
            return {};
        QSet<QString> ids;
        for (const QJsonValue &id : entry.value().toArray()) {
            if (!id.isString())
                return {};
            ids.insert(id.toString());
        }
        map.insert(entry.key(), ids);
    }
    return map;
}

QJsonObject stored(const Map &map)
{
    QJsonObject object;
    for (auto entry = map.begin(); entry != map.end(); ++entry) {
        QJsonArray ids;
        for (const QString &id : entry.value())
            ids.append(id);
        object.insert(entry.key(), ids);
    }
    return object;
}

void flip(QSet<QString> &ids, const QString &id)
{
    if (!ids.remove(id))
        ids.insert(id);
}

// A missing key equals an empty set, because value() gives an empty set for it; flipping a section
// twice leaves such a set behind. Both directions are needed, as covers() looks only at the keys
// of its first map.
bool sameMaps(const Map &a, const Map &b)
{
    const auto covers = [](const Map &x, const Map &y) {
        for (auto entry = x.begin(); entry != x.end(); ++entry) {
            if (entry.value() != y.value(entry.key()))
                return false;
        }
        return true;
    };
    return covers(a, b) && covers(b, a);
}

} // namespace

QHTaskLists::Folds::Folds(Map foldedSections, Map openedSections)
    : folded(std::move(foldedSections))
    , opened(std::move(openedSections))
{
}

QHTaskLists::Folds QHTaskLists::Folds::load(const QHUserDefaults &defaults)
{
    return Folds(loadMap(defaults, foldedKey), loadMap(defaults, openedKey));
}

void QHTaskLists::Folds::save(QHUserDefaults &defaults) const
{
    defaults.setObject(foldedKey, stored(folded));
    defaults.setObject(openedKey, stored(opened));
}

bool QHTaskLists::Folds::isFolded(const Section &section, Tab tab, bool finding) const
{
    const QString key = rawValue(tab);
    // While finding, a section is open until folded here, even one that otherwise starts folded.
    if (finding)
        return whileFinding.value(key).contains(section.id);
    if (section.startsFolded)
        return !opened.value(key).contains(section.id);
    return folded.value(key).contains(section.id);
}

void QHTaskLists::Folds::toggle(const Section &section, Tab tab, bool finding, const QList<Section> &sections)
{
    const QString key = rawValue(tab);
    if (finding) {
        flip(whileFinding[key], section.id);
        return;
    }
    // The set to flip depends on how the section starts, matching isFolded(); an id in the other
    // set would have no effect.
    flip(section.startsFolded ? opened[key] : folded[key], section.id);
    QSet<QString> present;
    // Ids no longer listed are dropped from this tab's two sets, so these do not pile up. The list
    // passed must therefore be complete, or the folds of sections left out of it are forgotten.
    for (const Section &each : sections)
        present.insert(each.id);
    for (Map *map : { &folded, &opened }) {
        if (auto entry = map->find(key); entry != map->end())
            entry->intersect(present);
    }
}

void QHTaskLists::Folds::setAll(bool fold, Tab tab, bool finding, const QList<Section> &sections)
{
    const QString key = rawValue(tab);
    if (finding) {
        QSet<QString> ids;
        if (fold) {
            for (const Section &section : sections)
                ids.insert(section.id);
        }
        whileFinding[key] = ids;
        return;
    }
    QSet<QString> ids;
    for (const Section &section : sections) {
        // Only sections that do not start in the wanted state need an entry. Folding all, with A
        // starting open and B starting folded, stores A in folded and empties opened, which leaves
        // B folded as well.
        if (section.startsFolded != fold)
            ids.insert(section.id);
    }
    // Folding all: the sections that start open are folded; opening all: those that start folded
    // are opened.
    folded[key] = fold ? ids : QSet<QString>();
    opened[key] = fold ? QSet<QString>() : ids;
}

bool QHTaskLists::Folds::allFolded(const QList<Section> &sections, Tab tab, bool finding) const
{
    // An empty list counts as all folded.
    for (const Section &section : sections) {
        if (!isFolded(section, tab, finding))
            return false;
    }
    return true;
}

// Takes in the folds made while finding, so two unequal values may still save the same data.
bool QHTaskLists::Folds::operator==(const Folds &other) const
{
    return sameMaps(folded, other.folded) && sameMaps(opened, other.opened)
        && sameMaps(whileFinding, other.whileFinding);
}
