#pragma once
// The inspector: the pane at the right of the main window describing the editor's note in one of
// five tabs (Outline, Note Graph, Words, Tasks, References), chosen with the segments at its top.
// Under them a badge names the subtree the editor is hoisted on. The inspector owns the tab
// controllers, makes each on its first selection and keeps it, and shows one at a time. Outline
// and Tasks are its own; the other three are registered by the folders that build them, and their
// segments stay disabled until they are. The close button shows while the window's toolbar is
// hidden and asks the owner to close the pane. The chosen tab is not stored. Main thread only.

#include "Quillhive/Inspector/QHInspectorTab.h"

#include <QHash>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QToolButton;
class QVBoxLayout;

class QHInspectorViewController : public QWidget {
    Q_OBJECT

public:
    // Makes a tab's controller; the inspector owns what it returns. A graph tab's controller is
    // a QHInspectorGraphTab.
    using TabFactory = std::function<QHInspectorTabController *()>;
    static void registerTab(QHInspectorTab tab, TabFactory factory);
    static void unregisterTab(QHInspectorTab tab);
    static bool isTabAvailable(QHInspectorTab tab);

    explicit QHInspectorViewController(QWidget *parent = nullptr);
    ~QHInspectorViewController() override;

    // The editor whose note is described; held weakly.
    void setEditor(QHEditorViewController *editor);
    QHEditorViewController *editor() const;

    // Brings the tabs, the badge and the shown tab up to date with the editor's note. Owners call
    // it after the editor was given another note and when they open the pane.
    void refreshCurrentTab();
    // Shows a tab. Choosing the tab already shown does nothing but rebuild the graph; force
    // installs it again.
    void selectTab(QHInspectorTab tab, bool force = false);
    // A closed pane's tab follows nothing; opened again, it starts over with the editor's note.
    void setPaneOpen(bool open);
    bool isPaneOpen() const { return m_paneOpen; }
    // The segment at index, through the visible tabs.
    void segmentChanged(int index);
    // The note the graph follows; kept until the graph exists.
    void setCurrentNote(const QUuid &noteID);

    QHInspectorTab currentTab() const { return m_currentTab; }
    QList<QHInspectorTab> visibleTabs() const { return m_visibleTabs; }
    // The tabs of the editor's note: three for a note of an outside file, five otherwise.
    QList<QHInspectorTab> tabsForCurrentDocument() const;
    QHInspectorTabController *tabController(QHInspectorTab tab) const { return m_tabs.value(int(tab)); }
    QHInspectorTabController *shownController() const;
    std::optional<QUuid> pendingNoteID() const { return m_pendingNoteID; }

    QList<QAbstractButton *> segments() const;
    QToolButton *closeButton() const { return m_closeButton; }
    QLabel *hoistBadge() const { return m_hoistBadge; }
    QWidget *contentView() const { return m_content; }
    // The badge's title for the hoist root's text: the text without its leading marks, or "subtree".
    static QString hoistTitle(const QString &rootText);
    void updateHoistBadge();
    void updateCloseButtonVisibility();

signals:
    // The close button was clicked: the owner closes the pane.
    void closeRequested();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyVisibleTabs(const QList<QHInspectorTab> &tabs);
    void updateSegment(int index, QHInspectorTab tab);
    void detachShownController();
    void embed(QHInspectorTabController *controller);
    QHInspectorTabController *controllerFor(QHInspectorTab tab);
    QHInspectorGraphTab *graph() const;
    void watchWindow();
    void applyTheme();

    QPointer<QWidget> m_editor;
    QHInspectorTab m_currentTab = QHInspectorTab::outline;
    QList<QHInspectorTab> m_visibleTabs;
    std::optional<QUuid> m_pendingNoteID;
    QHash<int, QHInspectorTabController *> m_tabs;
    QButtonGroup *m_segmentGroup = nullptr;
    QWidget *m_segmentedControl = nullptr;
    QToolButton *m_closeButton = nullptr;
    QLabel *m_hoistBadge = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QPointer<QWidget> m_watchedWindow;
    bool m_paneOpen = true;
    // The enabled segments last written to the trace.
    QStringList m_tracedSegments;
};
