#pragma once
// The main window toolbar as a list of item identifiers: the fixed lists of identifiers, the
// layout saved in the user defaults under the toolbar's identifier, the edits the window makes to
// it, and the two migrations that move an older saved layout forward. Views follow the list
// through the itemInserted and itemRemoved signals. Main thread only.

#include <QObject>
#include <QStringList>

#include <functional>

class QHUserDefaults;

namespace QHToolbarIdentifiers {
inline const QString toolbar = QStringLiteral("QuillhiveMainToolbar11");
// Items the toolbar draws itself.
inline const QString space = QStringLiteral("space");
inline const QString flexibleSpace = QStringLiteral("flexibleSpace");
inline const QString sidebarTrackingSeparator = QStringLiteral("sidebarTrackingSeparator");

inline const QString toggleSidebar = QStringLiteral("qhToggleSidebar");
inline const QString toggleDocList = QStringLiteral("qhToggleDocList");
inline const QString toggleGallery = QStringLiteral("qhToggleGallery");
inline const QString newNote = QStringLiteral("qhNewNote");
inline const QString newTask = QStringLiteral("qhNewTask");
inline const QString bold = QStringLiteral("qhBold");
inline const QString italic = QStringLiteral("qhItalic");
inline const QString strikethrough = QStringLiteral("qhStrikethrough");
inline const QString navigateBack = QStringLiteral("qhNavigateBack");
inline const QString navigateForward = QStringLiteral("qhNavigateForward");
inline const QString code = QStringLiteral("qhCode");
inline const QString search = QStringLiteral("qhSearch");
inline const QString syncStatus = QStringLiteral("qhSyncStatus");
inline const QString sortOrder = QStringLiteral("qhSortOrder");
inline const QString preview = QStringLiteral("qhPreview");
inline const QString theme = QStringLiteral("qhTheme");
inline const QString conflicts = QStringLiteral("qhConflicts");
inline const QString toggleInspector = QStringLiteral("qhToggleInspector");
inline const QString documentTitle = QStringLiteral("qhDocumentTitle");
inline const QString docListTrackingSeparator = QStringLiteral("qhDocListTrackingSeparator");
inline const QString inspectorTrackingSeparator = QStringLiteral("qhInspectorTrackingSeparator9");
inline const QString previewTrackingSeparator = QStringLiteral("qhPreviewTrackingSeparator");
inline const QString previewTheme = QStringLiteral("qhPreviewTheme");
inline const QString previewZoom = QStringLiteral("qhPreviewZoom");
inline const QString previewContent = QStringLiteral("qhPreviewContent");
inline const QString previewExport = QStringLiteral("qhPreviewExport");
inline const QString previewDetach = QStringLiteral("qhPreviewDetach");

const QStringList &defaultList();
const QStringList &allowedList();
const QStringList &previewList();
// Items hidden while the window shows the task lists.
const QStringList &hiddenInTaskMode();
} // namespace QHToolbarIdentifiers

class QHToolbarModel : public QObject {
    Q_OBJECT
public:
    static inline const QString newTaskAddedKey = QStringLiteral("QHToolbarNewTaskAdded");
    static inline const QString docListSeparatorTakenKey = QStringLiteral("QHToolbarDocListSeparatorTakenForTasks");

    // Loads the layout saved under the identifier, or the default list when none is saved.
    QHToolbarModel(const QString &identifier, QHUserDefaults &defaults, QObject *parent = nullptr);
    // The same for a toolbar of its own default list.
    QHToolbarModel(const QString &identifier, const QStringList &defaultItems, QHUserDefaults &defaults,
        QObject *parent = nullptr);

    QString identifier() const { return m_identifier; }
    const QStringList &items() const { return m_items; }
    qsizetype count() const { return m_items.size(); }
    bool contains(const QString &item) const { return m_items.contains(item); }
    qsizetype indexOf(const QString &item) const { return m_items.indexOf(item); }

    // Each edit saves the layout.
    void insertItem(const QString &item, qsizetype index);
    void removeItem(qsizetype index);
    void setItems(const QStringList &items);

    // Present wanted and absent: inserted before the first anchor present, in anchor order, else
    // at the end. Absent wanted and present: the first such item is removed.
    void setItem(const QString &item, bool present, const QStringList &anchors);

    // Puts New Task into a layout saved before it existed, once per user.
    void addNewTaskItemIfNeeded();
    // Puts back the List tracking separator that task mode took out.
    void restoreDocListSeparatorIfNeeded();
    // Task mode: takes the List tracking separator out and remembers that it did.
    void takeDocListSeparatorForTasks();

    // The preview items, in order before the Inspector tracking separator, or none of them. Only
    // the items that can be made (canMake) are inserted.
    void setPreviewItemsShown(bool shown, const std::function<bool(const QString &)> &canMake);

signals:
    void itemInserted(qsizetype index, const QString &item);
    void itemRemoved(qsizetype index, const QString &item);

private:
    void save();

    QString m_identifier;
    QHUserDefaults &m_defaults;
    QStringList m_items;
};
