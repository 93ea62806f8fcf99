/*
 * Keeps the ordered item identifiers of a toolbar and stores them in the user defaults under the
 * toolbar's identifier. Changes go through insertItem and removeItem, which alter the list, save
 * it and then emit a signal with the index, so a listener can follow step by step. The other
 * methods build on these two to replace the list, place items beside anchors, or show and hide the
 * preview group. Two flags in the defaults remember between runs that the new task item has been
 * dealt with and that the document list separator was taken out for tasks.
 */
#include "Quillhive/MainWindow/QHToolbarModel.h"

#include "QHPlatform/QHUserDefaults.h"

#include <algorithm>

namespace QHToolbarIdentifiers {

const QStringList &defaultList()
{
    static const QStringList list { toggleSidebar, sidebarTrackingSeparator, sortOrder, search, newNote, newTask,
        docListTrackingSeparator, toggleDocList, space, toggleGallery, documentTitle, navigateBack, navigateForward,
        preview, flexibleSpace, syncStatus, conflicts, theme, toggleInspector, inspectorTrackingSeparator };
    return list;
}

const QStringList &previewList()
{
    static const QStringList list { previewTrackingSeparator, previewTheme, previewZoom, previewContent,
        previewExport, previewDetach };
    return list;
}

const QStringList &allowedList()
{
    // The spaces appear twice, since the default list already has them; code that offers these as
    // choices has to drop duplicates.
    static const QStringList list = defaultList() + QStringList { space, flexibleSpace } + previewList();
    return list;
}

const QStringList &hiddenInTaskMode()
{
    static const QStringList list { navigateBack, navigateForward, preview, sortOrder, toggleDocList,
        toggleGallery };
    return list;
}

} // namespace QHToolbarIdentifiers

namespace ids = QHToolbarIdentifiers;

QHToolbarModel::QHToolbarModel(const QString &identifier, QHUserDefaults &defaults, QObject *parent)
    : QHToolbarModel(identifier, ids::defaultList(), defaults, parent)
{
}

// A stored list wins over the defaults, even an empty one. An item added to the defaults later
// therefore does not reach a stored list by itself, which is why addNewTaskItemIfNeeded exists.
QHToolbarModel::QHToolbarModel(
    const QString &identifier, const QStringList &defaultItems, QHUserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_identifier(identifier)
    , m_defaults(defaults)
    , m_items(defaults.stringListForKey(identifier).value_or(defaultItems))
{
}

void QHToolbarModel::save() { m_defaults.setStringList(m_identifier, m_items); }

void QHToolbarModel::insertItem(const QString &item, qsizetype index)
{
    // The size itself is a valid index and appends. With five items, 9 becomes 5 and -1 becomes 0,
    // and the signal carries the corrected index.
    index = std::clamp<qsizetype>(index, 0, m_items.size());
    m_items.insert(index, item);
    save();
    emit itemInserted(index, item);
}

void QHToolbarModel::removeItem(qsizetype index)
{
    if (index < 0 || index >= m_items.size())
        return;
    // A copy is kept because the signal still names the item after it has left the list.
    const QString item = m_items.takeAt(index);
    save();
    emit itemRemoved(index, item);
}

void QHToolbarModel::setItems(const QStringList &items)
{
    // Items go and come one at a time, so listeners get a signal for each and need no separate way
    // to handle a whole new list.
    while (!m_items.isEmpty())
        removeItem(0);
    for (const QString &item : items)
        insertItem(item, m_items.size());
}

// The item goes in before the first anchor found, tried in the order of the anchors, not of the
// toolbar. With items search, theme and anchors conflicts, theme, it is inserted at 1. When no
// anchor is present it goes to the end.
void QHToolbarModel::setItem(const QString &item, bool present, const QStringList &anchors)
{
    const qsizetype index = m_items.indexOf(item);
    if (present && index < 0) {
        for (const QString &anchor : anchors) {
            if (const qsizetype at = m_items.indexOf(anchor); at >= 0) {
                insertItem(item, at);
                return;
            }
        }
        insertItem(item, m_items.size());
    } else if (!present && index >= 0) {
        // Takes out the first occurrence only.
        removeItem(index);
    }
}

namespace {

// The index right after the first anchor present, in anchor order; 0 when none is.
qsizetype indexAfterFirstOf(const QStringList &items, const QStringList &anchors)
{
    for (const QString &anchor : anchors) {
        if (const qsizetype at = items.indexOf(anchor); at >= 0)
            return at + 1;
    }
    return 0;
}

} // namespace

void QHToolbarModel::addNewTaskItemIfNeeded()
{
    // An empty list is left alone and the flag stays unset, so the item can still be added on a
    // later call.
    if (m_defaults.boolForKey(newTaskAddedKey) || m_items.isEmpty())
        return;
    // Set even when the item is already there, so that a user who removes it later does not get it
    // back.
    m_defaults.setBool(newTaskAddedKey, true);
    if (m_items.contains(ids::newTask))
        return;
    // With toggleSidebar, search, sortOrder there is no newNote, search is at 1, and the new item
    // goes in at 2.
    insertItem(ids::newTask, indexAfterFirstOf(m_items, { ids::newNote, ids::search, ids::sidebarTrackingSeparator }));
}

void QHToolbarModel::restoreDocListSeparatorIfNeeded()
{
    if (!m_defaults.boolForKey(docListSeparatorTakenKey) || m_items.isEmpty())
        return;
    // The flag is used up even if the separator is back already, so one taking leads to one
    // restoring at most.
    m_defaults.removeObject(docListSeparatorTakenKey);
    if (m_items.contains(ids::docListTrackingSeparator))
        return;
    // The separator belongs right before the list toggle; only without that toggle is it placed
    // after one of the anchors below.
    if (const qsizetype list = m_items.indexOf(ids::toggleDocList); list >= 0) {
        insertItem(ids::docListTrackingSeparator, list);
        return;
    }
    insertItem(ids::docListTrackingSeparator,
        indexAfterFirstOf(m_items, { ids::newTask, ids::newNote, ids::search, ids::sidebarTrackingSeparator }));
}

void QHToolbarModel::takeDocListSeparatorForTasks()
{
    const qsizetype index = m_items.indexOf(ids::docListTrackingSeparator);
    if (index < 0)
        return;
    // Set only when a separator was really there, so that restoring does not add one the user had
    // removed.
    m_defaults.setBool(docListSeparatorTakenKey, true);
    removeItem(index);
}

void QHToolbarModel::setPreviewItemsShown(bool shown, const std::function<bool(const QString &)> &canMake)
{
    const QStringList &preview = ids::previewList();
    if (shown) {
        // Already in place when the items that can be made stand together in order, and no other.
        QStringList wanted;
        for (const QString &item : preview) {
            // Without a canMake function each preview item counts as possible.
            if (!canMake || canMake(item))
                wanted.append(item);
        }
        // With nothing to show this is -1, so the check below fails and leftover preview items are
        // still removed.
        const qsizetype start = wanted.isEmpty() ? -1 : m_items.indexOf(wanted.first());
        const auto present = std::count_if(
            m_items.cbegin(), m_items.cend(), [&](const QString &item) { return preview.contains(item); });
        // The count catches strays and duplicates: three wanted items in a row plus one elsewhere
        // give 4, not 3, and the group is rebuilt. A match returns early and spares the listeners
        // a round of removals and insertions.
        if (start >= 0 && m_items.mid(start, wanted.size()) == wanted && present == wanted.size())
            return;
    }
    for (const QString &item : preview) {
        // Looked up again after each removal, since the indexes shift and an item may be present
        // more than once.
        for (qsizetype at = m_items.indexOf(item); at >= 0; at = m_items.indexOf(item))
            removeItem(at);
    }
    if (!shown)
        return;
    // Looked up only after the removals, which may have moved the separator.
    qsizetype index = m_items.indexOf(ids::inspectorTrackingSeparator);
    if (index < 0)
        index = m_items.size();
    for (const QString &item : preview) {
        if (canMake && !canMake(item))
            continue;
        insertItem(item, index);
        // Moving on by one keeps the items in order; a fixed index would insert them in reverse.
        ++index;
    }
}
