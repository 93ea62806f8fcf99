#pragma once
// The Bike Board: the task and attributed rows of every outline in the external folders as cards
// in columns by status, priority, flag, due date or a single-select, checkbox or rating
// property, optionally one section per outline. It scans the folders on the pool, one scan at a
// time with requests coalesced, overlays outlines open in an editor with their unsaved rows (0.5 s
// after the last change, read on the pool too), and writes a dropped card's value into its
// outline: in the editor when the outline is open there, else by rewriting the file. Main thread.

#include "QHCore/BikeBoardRules/QHBikeBoardRules.h"

#include <QDate>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QButtonGroup;
class QHBikeCalendarPane;
class QHBikeCardView;
class QHBikeColumnDropView;
class QHBikeOutlineFilterPopover;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QToolButton;

class QHBikeBoardViewController : public QWidget {
    Q_OBJECT
public:
    using GroupBy = QHBikeBoard::GroupBy;
    using ColumnSpec = QHBikeBoard::ColumnSpec;
    using Rows = QHBikeBoard::Rows;
    // Outline bytes in, changed bytes out; throws to refuse.
    using Transform = std::function<QByteArray(const QByteArray &)>;
    enum class Presentation { board, list };

    static constexpr int liveReflectDelayMilliseconds = 500;
    static inline const QString noticeSeenKey = QStringLiteral("qhBikeBoardNoticeSeen");
    static inline const QString writeFailedTitle = QStringLiteral("Couldn't update the row");

    explicit QHBikeBoardViewController(QWidget *parent = nullptr);
    ~QHBikeBoardViewController() override;

    // ---- Scans ----
    // Scans every external folder, or marks one to follow the scan that runs.
    void rescan();
    // Takes a finished scan: rows, counts, the open editors' rows over them, then the board.
    void applyScan(const QHBikeFolderScan &scan);
    bool isScanning() const { return m_scanInFlight; }
    // The folders a scan reads, in order; by default the registered external folders.
    void setFolderSource(std::function<QStringList()> source);

    // ---- State ----
    const Rows &entries() const { return m_entries; }
    Rows visibleEntries() const;
    std::optional<QString> columnValue(const QHBikeTaskEntry &row) const;
    QList<ColumnSpec> columnSpecs() const;
    const QList<QHBikeBoard::OutlineChoice> &outlineChoices() const { return m_outlineChoices; }
    const QHBikeBoard::OutlineFilter &outlineFilter() const { return m_outlineFilter; }
    void setOutlineFilter(const QHBikeBoard::OutlineFilter &filter);
    GroupBy groupBy() const { return m_groupBy; }
    void setGroupBy(const GroupBy &groupBy);
    void setSectionByOutline(bool on);
    void setShowUnsetProperty(bool on);
    void setShowTasks(bool on);
    void setShowOtherRows(bool on);
    void setPresentation(Presentation presentation);
    // The properties offered for grouping, by name; read once until the schema changes.
    QList<QHPropertyDefinition> columnableProperties();
    // The day the due columns are read against; today unless set.
    void setToday(std::optional<QDate> today);
    QDate today() const;

    // ---- What is shown ----
    void rebuildBoard();
    QString summaryText() const;
    QString emptyStateText() const;
    bool isEmptyStateShown() const;
    QList<QHBikeCardView *> cards() const;
    QList<QHBikeColumnDropView *> columns() const;
    QHBikeColumnDropView *column(const QString &title) const;
    QHBikeCardView *card(const QString &rowID) const;
    int cardsMade() const { return m_cardsMade; }
    qsizetype hiddenCardCount() const { return m_hiddenCardCount; }

    // ---- Row edits ----
    void dropCard(const QHBikeBoard::CardDragPayload &payload, const std::optional<QString> &onColumnValue);
    // The day becomes the row's due date.
    void dropCardOnDay(const QHBikeBoard::CardDragPayload &payload, QDate day);
    void statusCircleClicked(const QHBikeTaskEntry &row);
    void writeTaskStatus(const QString &fileURL, const QString &rowID, const QString &status);
    void writeRowAttribute(
        const QString &fileURL, const QString &rowID, const QString &name, const std::optional<QString> &value);
    void rewriteOutline(const QString &fileURL, Transform transform);
    // The menu of a column of undeclared values; none when it does not apply.
    QMenu *undeclaredMenu(const QString &value);
    // [value] removes the attribute from the rows of the value; [value, declared] moves them.
    void moveUndeclaredRows(const QStringList &values);

    // ---- Open editors ----
    void scheduleLiveReflect();
    void reflectOpenEditors();
    bool isLiveReflectPending() const { return m_liveReflect.isActive(); }

    // ---- Toolbar ----
    QButtonGroup *groupControl() const { return m_groupControl; }
    QToolButton *outlineSectionToggle() const { return m_outlineSectionToggle; }
    QToolButton *unsetToggle() const { return m_unsetToggle; }
    QPushButton *refreshButton() const { return m_refreshButton; }
    QPushButton *outlineFilterButton() const { return m_outlineFilterButton; }
    QToolButton *clearFilterButton() const { return m_clearFilterButton; }
    QToolButton *rowTypeFilterButton() const { return m_rowTypeFilterButton; }
    QToolButton *calendarToggle() const { return m_calendarToggle; }
    QHBikeCalendarPane *calendarPane() const { return m_calendarPane; }
    bool isCalendarVisible() const { return m_calendarVisible; }
    // Shows or hides the calendar beside the board; the board is not rebuilt.
    void toggleCalendar();
    QLabel *summaryLabel() const { return m_summaryLabel; }
    QMenu *makePropertyMenu();
    // The outline filter's popover under its button; the last one shown, while it is open.
    void showOutlineFilter();
    QHBikeOutlineFilterPopover *outlineFilterPopover() const;
    void relayoutToolbar();

    void presentExperimentalNoticeIfNeeded();

signals:
    void beeped();
    void rebuilt();
    void scanApplied();
    // A rewrite of the outline file finished, with its error's description or none.
    void rewriteFinished(const QString &fileURL, const std::optional<QString> &error);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct EditorSnapshot;
    void beep();
    void buildToolbar();
    void syncGroupControls();
    void rebuildRowTypeMenu();
    void updateOutlineFilterButton();
    void groupChanged(int segment);
    void propertySchemaChanged();
    void applyTheme();
    QWidget *makeColumn(const ColumnSpec &column, const Rows &rows, QHBikeBoard::CardBudget &budget);
    QHBikeCardView *makeCard(const QHBikeTaskEntry &row);
    QWidget *sectionHeader(const QString &fileURL, qsizetype count);
    void buildFlatBoard(QWidget *content, const Rows &visible);
    void buildSectionedBoard(QWidget *content, const Rows &visible);
    void buildList(QWidget *content, const Rows &visible);
    void selectCard(const QHBikeTaskEntry &row);
    void feedCalendar(const Rows &visible);
    void tintCalendarToggle();
    void openCard(const QHBikeTaskEntry &row);
    void showWriteFailure(const QString &text);
    void writeFile(const QString &fileURL, Transform transform);
    QList<EditorSnapshot> editorSnapshots() const;
    static Rows rowsOf(const EditorSnapshot &snapshot);
    bool isWindowVisible() const;
    void rebuildOutlineChoices();
    void observe();

    // State
    GroupBy m_groupBy;
    bool m_sectionByOutline = false;
    Rows m_entries;
    QHBikeBoard::OutlineFilter m_outlineFilter;
    QList<QHBikeBoard::OutlineChoice> m_outlineChoices;
    std::optional<std::pair<QString, QString>> m_selectedKey;
    bool m_showTasks = true;
    bool m_showOtherRows = true;
    QStringList m_skippedDataless;
    QStringList m_failedFiles;
    qint64 m_scannedFiles = 0;
    bool m_scanInFlight = false;
    bool m_rescanQueued = false;
    Presentation m_presentation = Presentation::board;
    bool m_showUnsetProperty = false;
    std::optional<QList<QHPropertyDefinition>> m_cachedProperties;
    bool m_firstRunNoticePresented = false;
    qsizetype m_hiddenCardCount = 0;
    int m_cardsMade = 0;
    std::optional<QDate> m_today;
    std::function<QStringList()> m_folderSource;
    QTimer m_liveReflect;
    quint64 m_reflectGeneration = 0;
    // Schema and badge settings, read once per rebuild.
    QList<QHPropertyDefinition> m_rebuildProperties;
    QSet<QString> m_rebuildHidden;

    // Views
    QWidget *m_toolbar = nullptr;
    QList<QLabel *> m_headerCaptions;
    QButtonGroup *m_groupControl = nullptr;
    QWidget *m_groupControlView = nullptr;
    QToolButton *m_outlineSectionToggle = nullptr;
    QToolButton *m_unsetToggle = nullptr;
    QPushButton *m_refreshButton = nullptr;
    QPushButton *m_outlineFilterButton = nullptr;
    QToolButton *m_clearFilterButton = nullptr;
    QToolButton *m_rowTypeFilterButton = nullptr;
    QToolButton *m_calendarToggle = nullptr;
    QHBikeCalendarPane *m_calendarPane = nullptr;
    bool m_calendarVisible = false;
    QLabel *m_summaryLabel = nullptr;
    QLabel *m_emptyLabel = nullptr;
    QScrollArea *m_boardScroll = nullptr;
    QPointer<QWidget> m_content;
    QPointer<QHBikeOutlineFilterPopover> m_outlineFilterPopover;
    QString m_summaryText;
};
