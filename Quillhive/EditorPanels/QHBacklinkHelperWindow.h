#pragma once
// The link helper: a small floating list under the caret after "[[", of the notes whose titles
// hold what is typed after it and, for a document of an outside folder, of that folder's files.
// It never takes the focus: its owner forwards Return, Escape and the arrow keys and hands it the
// typed text. The rows of each query are found off the main thread and the newest query's rows
// replace the list; the outside folder is listed once per showing, and only the newest showing's
// listing is kept.

#include "Quillhive/EditorTextView/QHEditorPanels.h"
#include "Quillhive/Widgets/QHPanelParentTracker.h"

#include "QHCore/Index/QHModelStore.h"
#include "QHCore/Links/QHTitleIndex.h"

#include <QDateTime>
#include <QFrame>
#include <QList>

#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QListWidget;

class QHBacklinkHelperWindow : public QFrame, public QHBacklinkHelperPanel {
    Q_OBJECT
public:
    static inline constexpr int maximumRows = 20;
    static inline constexpr int rowHeight = 32;
    static inline constexpr int notesOnlyWidth = 370;
    static inline constexpr int withFilesWidth = 460;

    struct Row {
        enum class Kind { note, file };
        Kind kind = Kind::note;
        QUuid id;
        QString title;
        QDateTime modified;
        QHExternalFileEntry file;
    };
    // The notes a query offers; runs on a worker thread.
    using NoteSource = std::function<QList<QHLinkSuggestion>(
        const QString &query, const std::optional<QUuid> &excluding, int limit)>;

    QHBacklinkHelperWindow();
    ~QHBacklinkHelperWindow() override;

    bool isVisible() const override { return QFrame::isVisible(); }
    void detach() override;
    void orderOut() override { hide(); }
    bool handleKeyDown(QKeyEvent *event) override;
    void show(const std::optional<QUuid> &excluding, const std::optional<ExternalContext> &externalContext,
        const QRect &anchorRect, QWidget *parentWindow) override;
    void setSearchText(const QString &text) override;
    void updateResults(const QString &query) override;
    void dismiss() override;

    // Hands the selected row, or the typed text, to the delegate and closes.
    void commitSelection();
    // The rows of a query: the matching files (in the listing's order) and then the notes, at most
    // 20 in all. Any thread.
    static QList<Row> rowsFor(
        const QString &query, const QList<QHExternalFileEntry> &files, const QList<QHLinkSuggestion> &notes);
    // The title index of the store the function gives, each query on a context of its own.
    static NoteSource notesIn(std::function<std::shared_ptr<QHModelStore>()> store);
    // Those of the active collection's store.
    static NoteSource activeCollectionNotes();
    void setNoteSource(NoteSource source) { m_noteSource = std::move(source); }

    const QList<Row> &results() const { return m_results; }
    const QList<QHExternalFileEntry> &externalFiles() const { return m_externalFiles; }
    bool hasExternalContext() const { return m_externalContext.has_value(); }
    // A query whose rows have not come back yet.
    bool isQuerying() const { return m_answeredQuery != m_queryGeneration; }
    int selectedRow() const;
    QLineEdit *searchField() const { return m_searchField; }
    QListWidget *list() const { return m_list; }
    QHPanelParentTracker *parentTracker() const { return m_tracker.get(); }

private:
    void startQuery(const QString &query);
    void showRows(QList<Row> rows);

    QLineEdit *m_searchField = nullptr;
    QListWidget *m_list = nullptr;
    std::unique_ptr<QHPanelParentTracker> m_tracker;
    NoteSource m_noteSource;
    QList<Row> m_results;
    std::optional<QUuid> m_excludedNoteID;
    std::optional<ExternalContext> m_externalContext;
    QList<QHExternalFileEntry> m_externalFiles;
    qint64 m_externalScanGeneration = 0;
    quint64 m_queryGeneration = 0;
    quint64 m_answeredQuery = 0;
    bool m_queryRunning = false;
    std::optional<QString> m_pendingQuery;
};
