#pragma once
// The search popover's content: one field that searches the notes of the active collection and,
// where outside folders are registered, their files; the qualifier pills, the scope, the count
// line, the result table and the key hints. One controller lives for one showing of the popover.
// Searches run off the main thread and come back only while their generation, their store and
// their text are still current.

#include "QHSearchNoteScans.h"
#include "QHSearchSnippets.h"

#include "QHCore/Search/QHSavedSearch.h"
#include "QHCore/Search/QHSearchTagRule.h"
#include "Quillhive/EditorTextView/QHEditorPanels.h"
#include "Quillhive/Sidebar/QHExternalFilesSearchRunner.h"
#include "Quillhive/Widgets/QHPopover.h"

#include <QHash>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QHModelStore;
class QHSearchResultModel;
class QHSpotlightIndexer;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QTableView;
class QToolButton;
class QVBoxLayout;

class QHSearchPopoverController : public QWidget, public QHTagHelperDelegate {
    Q_OBJECT
public:
    enum class SearchScope { notes, external, both };

    // One note as the table shows it.
    struct SearchResult {
        QUuid id;
        // Never empty: "Untitled" stands in.
        QString title;
        QStringList tags;
        std::optional<QHSearchStyledText> context;
    };
    // One matching file of an outside folder.
    struct ExternalResult {
        QString url;
        QString title;
        QString folderName;
        QString relativeDir;
        QString ext;
        qsizetype matchCount = 0;
        std::optional<QHSearchStyledText> context;
    };
    struct Header {
        QString title;
    };
    using Row = std::variant<Header, SearchResult, ExternalResult>;

    static inline constexpr int debounceMS = 600;
    static inline constexpr qint64 recentNotesLimit = 100;
    static inline constexpr qint64 indexSearchLimit = 101;

    explicit QHSearchPopoverController(QWidget *parent = nullptr);
    ~QHSearchPopoverController() override;

    // Set by the owner before the first showing.
    QPointer<QHPopover> popover;
    QPointer<QWidget> sourceWindow;
    std::optional<QString> initialQuery;

    // The preferred content size for a window: none gives 420 × 380.
    static QSize preferredContentSize(const QWidget *window);
    // The same from the window's frame, whether it is in full screen, and its screen's available
    // size (none: no screen).
    static QSize contentSizeFor(
        const std::optional<QSize> &windowFrame, bool fullScreen, const std::optional<QSize> &availableScreen);
    // The rows of the lists for the scope (notes when outside files are not available).
    static QList<Row> buildRows(
        SearchScope scope, const QList<SearchResult> &notes, const QList<ExternalResult> &externals);
    // The count line.
    struct CountState {
        SearchScope scope = SearchScope::notes;
        bool queryIsEmpty = true;
        qsizetype notes = 0;
        qsizetype files = 0;
        bool truncated = false;
        std::optional<qint64> browseTotal;
    };
    static QString countText(const CountState &state);
    void updatePreferredContentSize();
    // The preferred content size for the window the popover belongs to, which places it.
    QSize sizeHint() const override;

    // After an edit of the field by the user: newlines become spaces, the pills follow, and the
    // search runs after a pause.
    void searchTextEdited(const QString &text);
    // Replaces the field's text without that handling, puts the caret and refreshes the pills.
    void setSearchText(const QString &text, qsizetype caret);
    void scheduleSearch();
    void performSearch();
    void rebuildRows();
    void updateCountLabel();
    static QString notesCountText(qsizetype count, const QString &suffix);
    void openSelectedRow();
    void refreshPillTitles();

    // A background note scan: its work on a context of its own, with the cancel flag.
    using NoteScan = std::function<QHNoteScanResult(QHModelContext &, QHSearchNoteScans::Cancelled)>;
    void startNoteSearch(NoteScan scan);

    // Stand-ins for tests: when the pause ends (start a one-shot of ms, return its cancel); the
    // store the scans read (the active collection's by default); the search index.
    using Scheduler = std::function<std::function<void()>(int ms, std::function<void()> fire)>;
    void setScheduler(Scheduler scheduler) { m_scheduler = std::move(scheduler); }
    using ContainerProvider = std::function<std::shared_ptr<QHModelStore>()>;
    void setContainerProvider(ContainerProvider provider) { m_containerProvider = std::move(provider); }
    void setIndexer(const QHSpotlightIndexer *indexer) { m_indexer = indexer; }

    QLineEdit *searchField() const { return m_searchField; }
    QTableView *tableView() const { return m_tableView; }
    QLabel *countLabel() const { return m_countLabel; }
    QAbstractButton *pillButton(const QString &pill) const { return m_pillButtons.value(pill); }
    const QList<Row> &rows() const { return m_rows; }
    SearchScope scope() const { return m_scope; }
    quint64 searchGeneration() const { return m_searchGeneration; }
    bool noteSearchRunning() const { return m_noteCancel != nullptr; }
    std::optional<qint64> browseTotalCount() const { return m_browseTotalCount; }
    QString currentTextQuery() const { return m_currentTextQuery; }

    // Whether the pill is drawn active.
    bool pillIsActive(const QString &pill) const;

    // ---- Keys and tag completion ----
    // The "tag:" word at the caret; none in pattern mode, with the outside scope chosen, or with
    // a selection.
    std::optional<QHSearchTagToken> currentTagToken() const;
    // Opens, filters or closes the tag panel to suit the caret.
    void syncTagHelper();
    // Made on first use; the controller is its delegate.
    QHTagHelperPanel *tagHelper();
    bool tagHelperIsOpen() const { return m_tagHelperIsOpen; }
    void tagHelperDidComplete(const QString &path) override;
    void tagHelperDidCommit(const QString &path) override;
    void tagHelperDidDismiss() override;
    // Return, Enter, Down, Up and Escape in the field; whether the key was used.
    bool handleFieldKey(QKeyEvent *event);
    enum class RowStep { down, up };
    // The row Down or Up selects from the selected one (-1: none), stepping over headers; none
    // when nothing is left that way. Up from row 0 stays.
    static std::optional<int> selectableRow(const QList<Row> &rows, int selected, RowStep step);

    // ---- The controls' actions ----
    void scopeChanged(int segment);
    void folderFilterChanged(int index);
    void regexToggleClicked();
    void regexHelpClicked();
    void tryRegexExampleClicked();
    void openRegexGuideClicked();
    void libraryButtonClicked();
    void showSavedSearchLibrary(const QString &pattern, QHSavedSearch::Kind kind);
    void applySavedSearch(const QHSavedSearch &search);

    bool regexMode() const { return m_regexMode; }
    QToolButton *regexToggle() const { return m_regexToggle; }
    QToolButton *regexHelpButton() const { return m_regexHelpButton; }
    QToolButton *libraryButton() const { return m_libraryButton; }
    QAbstractButton *scopeButton(SearchScope scope) const;
    QComboBox *folderFilter() const { return m_folderFilter; }
    QHPopover *currentHelpPopover() const { return m_currentHelpPopover; }
    QHPopover *currentLibraryPopover() const { return m_currentLibraryPopover; }

signals:
    // After the rows were rebuilt from a published result.
    void rowsPublished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildView();
    void viewDidAppear();
    void viewWillDisappear();
    void refreshExternalScope();
    void rebuildFolderMenu();
    std::optional<QUuid> folderIDForCurrentDocument() const;
    void updatePlaceholder();
    void updateFolderFilterVisibility();
    void updatePillsVisibility();
    void setScope(SearchScope scope);

    void searchNotes(const QString &query);
    void showRecentNotes();
    void runRegexSearch(const QString &pattern);
    void runQuerySearch(const QHParsedSearchQuery &query);
    void spotlightSearchFinished(const QList<QHSpotlightIndexer::SearchResult> &results, quint64 generation,
        const QHParsedSearchQuery &query);
    void publishNoteHits(const QHNoteScanResult &result, quint64 generation, const std::shared_ptr<QHModelStore> &store);
    void searchExternal(const QString &query);
    void searchExternalFiles(const QHExternalFilesSearchRunner::Result &result, quint64 generation);
    void tagPillClicked();
    void togglePillClicked(const QString &pill);
    void openNoteResult(const SearchResult &result);
    void openExternalResult(const ExternalResult &result);
    void cancelNoteSearch();
    void setCountColour(const QColor &colour);
    std::shared_ptr<QHModelStore> currentContainer() const;
    bool textStillCurrent() const;
    void closePopover();
    QWidget *resolvedSourceWindow() const;
    void dismissTagHelper();
    void selectRow(int row);
    void tintRegexToggle();

    QLineEdit *m_searchField = nullptr;
    QToolButton *m_regexToggle = nullptr;
    QToolButton *m_regexHelpButton = nullptr;
    QToolButton *m_libraryButton = nullptr;
    QTableView *m_tableView = nullptr;
    QHSearchResultModel *m_model = nullptr;
    QLabel *m_countLabel = nullptr;
    QLabel *m_hintsLabel = nullptr;
    QWidget *m_scopeControl = nullptr;
    QButtonGroup *m_scopeButtons = nullptr;
    QComboBox *m_folderFilter = nullptr;
    QWidget *m_pillsRow = nullptr;
    QHash<QString, QAbstractButton *> m_pillButtons;

    QList<Row> m_rows;
    QList<SearchResult> m_noteResults;
    QList<ExternalResult> m_externalResults;
    SearchScope m_scope = SearchScope::notes;
    bool m_externalScopeAvailable = false;
    std::optional<QUuid> m_selectedExternalFolderID;
    QString m_currentQuery;
    QString m_currentTextQuery;
    std::function<void()> m_cancelDebounce;
    bool m_regexMode = false;
    quint64 m_searchGeneration = 0;
    std::shared_ptr<std::atomic<bool>> m_noteCancel;
    bool m_noteResultsTruncated = false;
    std::optional<qint64> m_browseTotalCount;
    bool m_appeared = false;

    std::unique_ptr<QHTagHelperPanel> m_tagHelper;
    bool m_tagHelperIsOpen = false;
    std::optional<QHPopover::Behavior> m_behaviorBeforeTagHelper;
    QPointer<QHPopover> m_currentHelpPopover;
    QPointer<QHPopover> m_currentLibraryPopover;

    Scheduler m_scheduler;
    ContainerProvider m_containerProvider;
    const QHSpotlightIndexer *m_indexer = nullptr;
};
