#pragma once
// A small floating panel that picks the project of a task, one level of the project tree at a
// time: "/" or Return drills into a project with sub-projects, Escape goes back up, typing narrows
// the level, Return chooses, and "New Project…" registers a new one. It never takes the focus: its
// opener forwards key presses to handleKey. It never changes a task itself; its delegate writes
// the choice. A click elsewhere in the application, the application going inactive and its
// parent window's events close it.

#include "Quillhive/TaskWidgets/QHPickerPanel.h"

#include <QSet>
#include <QString>
#include <QStringList>

class QKeyEvent;

struct QHProjectPickerChoice {
    enum class Kind { allProjects, noProject, project };
    Kind kind = Kind::noProject;
    // The full path of a project choice.
    QString path;

    static QHProjectPickerChoice allProjects() { return { Kind::allProjects, {} }; }
    static QHProjectPickerChoice noProject() { return { Kind::noProject, {} }; }
    static QHProjectPickerChoice project(const QString &path) { return { Kind::project, path }; }
    friend bool operator==(const QHProjectPickerChoice &, const QHProjectPickerChoice &) = default;
};

class QHProjectPickerDelegate {
public:
    virtual ~QHProjectPickerDelegate() = default;
    // Before the panel closes.
    virtual void projectPickerDidChoose(const QHProjectPickerChoice &choice) = 0;
    // Every closing, after a choice too.
    virtual void projectPickerDidDismiss() = 0;
};

class QHProjectPickerPanel : public QHPickerPanel {
    Q_OBJECT

public:
    // One row.
    struct PickerItem {
        enum class Kind { existing, newProject, allProjects, noProject, up, thisProject };
        Kind kind = Kind::existing;
        QString path;
        bool hasChildren = false;
        friend bool operator==(const PickerItem &, const PickerItem &) = default;
    };

    QHProjectPickerPanel();

    // Set by the opener before show.
    QHProjectPickerDelegate *pickerDelegate = nullptr;
    bool showsNewProjectOption = true;
    bool showsAllProjectsOption = false;
    bool showsNoProjectOption = false;

    // Below the anchor (global coordinates), tied to the parent's window. The known projects are
    // read off the main thread and fill the rows when they come; the level stays where the last
    // opening left it, the filter starts empty.
    void show(const QRect &anchor, QWidget *parent);
    // Whether the panel used the key; false at once while it is hidden.
    bool handleKey(QKeyEvent *event);
    void dismiss();

    const QList<PickerItem> &filteredItems() const { return m_filteredItems; }
    QString drillPrefix() const { return m_drillPrefix; }
    QString filterText() const { return m_filterText; }
    QString filterLabelText() const;
    // The rows' titles and details as shown.
    QStringList rowTitles() const;
    QStringList rowDetails() const;
    // Whether the names asked for by the latest show have come.
    bool hasLoaded() const { return m_loaded; }

protected:
    // Waits while the panel's own prompt runs.
    void closeFromOutside() override;

private:
    void loadPaths(const QStringList &names);
    void reloadItems();
    void updateFilterLabel();
    void selectFirstProject();
    void activateSelectedRow();
    void chooseTyped();
    void drillInto(const QString &path);
    void moveUp();
    void promptForNewProject();
    void choose(const QHProjectPickerChoice &choice);

    QStringList m_leafProjects;
    QStringList m_allPaths;
    QSet<QString> m_childIndicator;
    QString m_drillPrefix;
    QList<PickerItem> m_filteredItems;
    QString m_filterText;
    bool m_prompting = false;
    bool m_loaded = false;
    quint64 m_generation = 0;
};
