#pragma once
// The note graph with its texts: the whole active collection (with the filter bar, in the
// "Collection Graph" window) or a note and the notes linked with it (in the inspector). It asks
// for a snapshot off the main thread, drops what a newer build or another collection made stale,
// shows the empty and capped texts, follows changed link rows and opens a clicked note in the
// main window. Main thread only.

#include "QHCore/Graph/QHGraphSnapshot.h"
#include "Quillhive/GraphView/QHGraphFilterBar.h"
#include "Quillhive/GraphView/QHGraphView.h"

#include <QMetaObject>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QHModelStore;
class QLabel;

enum class GraphScope { local, global };

// How a clicked note reaches the main window, which the application registers: the window it
// opens in (none while there is no main window) and the opening itself, restoring the note's last
// position.
struct QHGraphNoteOpening {
    std::function<QWidget *()> mainWindow;
    std::function<void(QWidget *window, const QUuid &noteID)> openNote;
};

class QHGraphViewController : public QWidget, public QHGraphViewDelegate, public QHGraphFilterBarDelegate {
    Q_OBJECT

public:
    static constexpr qint64 globalCap = 2000;
    // The active collection's store; a build whose store is no longer the active one is dropped.
    using StoreSource = std::function<std::shared_ptr<QHModelStore>()>;
    // Runs off the main thread.
    using SnapshotBuilder = std::function<QHGraphSnapshot(const std::shared_ptr<QHModelStore> &store,
        GraphScope scope, const std::optional<QString> &tag, const std::optional<QUuid> &noteID)>;

    explicit QHGraphViewController(QWidget *parent = nullptr);
    ~QHGraphViewController() override;

    void setStoreSource(StoreSource source) { m_storeSource = std::move(source); }
    void setSnapshotBuilder(SnapshotBuilder builder) { m_builder = std::move(builder); }
    // Reads the index through the core's graph builder.
    static void setNoteOpening(QHGraphNoteOpening opening);
    static QHGraphSnapshot buildFromIndex(const std::shared_ptr<QHModelStore> &store, GraphScope scope,
        const std::optional<QString> &tag, const std::optional<QUuid> &noteID);

    void setScope(GraphScope scope);
    GraphScope scope() const { return m_scope; }
    void setCurrentNote(const std::optional<QUuid> &id);
    std::optional<QUuid> currentNoteID() const { return m_currentNoteID; }
    void rebuildGraph();
    void showSnapshot(const QHGraphSnapshot &snapshot, bool isGlobal);

    QHGraphView *graphView() const { return m_graphView; }
    QHGraphFilterBar *filterBar() const { return m_filterBar; }
    QLabel *emptyLabel() const { return m_emptyLabel; }
    QLabel *noticeLabel() const { return m_noticeLabel; }
    // The notice's whole text; the label shows it cut at its tail.
    QString noticeText() const { return m_noticeText; }
    qint64 buildGeneration() const { return m_buildGeneration; }
    std::optional<QString> graphTag() const { return m_graphTag; }
    bool lastBuildWasCapped() const { return m_lastBuildWasCapped; }

    void graphViewDidClickNode(const QUuid &id) override;
    void graphFilterBarDidChangeSearch(QHGraphFilterBar *bar, const QString &text) override;
    void graphFilterBarDidToggleOrphans(QHGraphFilterBar *bar, bool show) override;
    void graphFilterBarDidSelectTag(QHGraphFilterBar *bar, const std::optional<QString> &tag) override;
    void graphFilterBarDidReset(QHGraphFilterBar *bar) override;

signals:
    // A snapshot was shown (not when a stale one was dropped).
    void snapshotShown();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void installFilterBar();
    void removeFilterBar();
    void layoutChildren();
    void showEmpty(const QString &text);
    void linkRowsChanged(const QVariantMap &userInfo);

    QHGraphView *m_graphView;
    QHGraphFilterBar *m_filterBar = nullptr;
    QLabel *m_emptyLabel;
    QLabel *m_noticeLabel;
    QString m_noticeText;
    std::optional<QUuid> m_currentNoteID;
    QMetaObject::Connection m_linkRowsObserver;
    qint64 m_buildGeneration = 0;
    std::optional<QString> m_graphTag;
    bool m_lastBuildWasCapped = false;
    GraphScope m_scope = GraphScope::local;
    StoreSource m_storeSource;
    SnapshotBuilder m_builder;
};
