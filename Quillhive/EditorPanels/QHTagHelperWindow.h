#pragma once
// The tag helper: a small floating list of the collection's tag paths and "projects/…" paths
// under the caret, narrowed by what is typed after "#" (or after "tag:" in the search popover).
// It never takes the focus: its owner forwards Return, Escape and the arrow keys and calls the
// filter as the text changes. The paths come from a catalogue that is read off the main thread:
// each showing uses the last one read and asks for a fresh one, which replaces the list when it
// arrives.

#include "Quillhive/EditorTextView/QHEditorPanels.h"
#include "Quillhive/Widgets/QHPanelParentTracker.h"

#include "QHCore/Properties/QHTagIconSource.h"

#include <QFrame>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>

class QListWidget;

// The paths the helper lists, built from the tag texts and project names.
struct QHTagPaths {
    QStringList allPaths;
    // The paths that have a path below them.
    QSet<QString> childIndicator;
    QHash<QString, QHTagIconEntry> icons;

    // Every tag with its parents, and "projects" with "projects/<name>" when there are projects,
    // sorted without regard to case.
    static QHTagPaths build(const QStringList &tagTexts, const QStringList &projectNames);
    // The first 20 paths whose lower-cased text starts with the lower-cased filter.
    QStringList filtered(const QString &filter) const;
};

class QHTagPathCatalog : public QObject {
    Q_OBJECT
public:
    struct Inputs {
        QStringList tagTexts;
        QStringList projectNames;
        QHash<QString, QHTagIconEntry> icons;
    };
    // Runs on a worker thread.
    using Source = std::function<Inputs()>;

    static QHTagPathCatalog &shared();
    // The tags of the active collection's index, its known projects and the tag icons.
    static Inputs readActiveCollection();

    std::shared_ptr<const QHTagPaths> current() const { return m_current; }
    // Reads the paths anew off the main thread; refreshed() follows when they are in.
    void refresh();
    // Refreshes after each collection switch, index rebuild and change of the tag icons or the
    // projects. Nothing is read before the first of these or the first showing: the index store
    // is opened for the active collection only once the launch has chosen it.
    void refreshOnCollectionChanges();
    void setSource(Source source) { m_source = std::move(source); }
    // For tests and benches: the paths, straight away.
    void setCurrent(std::shared_ptr<const QHTagPaths> paths);

signals:
    void refreshed();

private:
    QHTagPathCatalog();
    Source m_source;
    std::shared_ptr<const QHTagPaths> m_current;
    quint64 m_generation = 0;
};

class QHTagHelperWindow : public QFrame, public QHTagHelperPanel {
    Q_OBJECT
public:
    static inline constexpr int maximumRows = 20;

    QHTagHelperWindow();
    ~QHTagHelperWindow() override;

    bool isVisible() const override { return QFrame::isVisible(); }
    void detach() override;
    void orderOut() override { hide(); }
    bool handleKeyDown(QKeyEvent *event) override;
    void reloadPaths() override;
    void applyFilter(const QString &filter) override;
    QStringList filteredPaths() const override { return m_filtered; }
    void show(const QRect &anchorRect, QWidget *parentWindow) override;
    void dismiss() override;

    QStringList allPaths() const { return m_paths ? m_paths->allPaths : QStringList(); }
    bool hasChildren(const QString &path) const { return m_paths && m_paths->childIndicator.contains(path); }
    QString currentFilter() const { return m_filter; }
    int selectedRow() const;
    // What a click on a row and a double click do.
    void clickRow(int row);
    void doubleClickRow(int row);
    QListWidget *list() const { return m_list; }
    QHPanelParentTracker *parentTracker() const { return m_tracker.get(); }

private:
    void fillList();
    void commitSelection();
    void commit(const QString &text);

    QListWidget *m_list = nullptr;
    std::unique_ptr<QHPanelParentTracker> m_tracker;
    std::shared_ptr<const QHTagPaths> m_paths;
    QStringList m_filtered;
    QString m_filter;
};
