#pragma once
// The task pane beside the task lists: the selected task's words, status, dates, priority,
// project, comment lines and its place in its note with a few lines around it, or edits for
// several tasks at once, or a hint when none is selected. Edits of one task collect in a draft
// under an "Unsaved changes" bar and are written when the pane commits: on Save, on Return in the
// words, when another task is shown, when the pane is hidden or its window closes, and before the
// application quits. Edits of several tasks are written at once, with one report of the notes
// that could not be changed. Main thread only.

#include "QHCore/TaskEdits/QHTaskDraft.h"
#include "QHCore/TaskLists/QHTaskListItem.h"
#include "QHCore/TaskLists/QHTaskLists.h"
#include "Quillhive/TaskWidgets/QHProjectPickerPanel.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QHPopover;
class QHTaskPaneTextView;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;

class QHTaskPaneViewController : public QWidget, public QHProjectPickerDelegate {
    Q_OBJECT

public:
    static constexpr int minimumLineWidth = 251;
    static constexpr int draftBarHeight = 44;

    explicit QHTaskPaneViewController(QWidget *parent = nullptr);
    ~QHTaskPaneViewController() override;

    // Every pane alive, for the quit to commit them all.
    static QList<QHTaskPaneViewController *> openPanes();
    // The one project picker of all panes, made on first use.
    static QHProjectPickerPanel &projectPicker();

    std::function<void(const QHTaskListItem &)> onOpenNote;
    std::function<void()> onDone;
    std::function<void(const QHTaskListItem &)> onDelete;
    std::function<void(const QHTaskListItem &)> onMove;

    // Shows no task, one or several; the edits of the task shown so far are written first when
    // another one is shown.
    void show(const QList<QHTaskListItem> &items);
    // Starts writing the draft of the one task shown and empties it; returns at once.
    void commitDraft();
    // Drops the draft and shows the task's stored values again.
    void discardDraft();

    const QList<QHTaskListItem> &items() const { return m_items; }
    const QHTaskDraft &draft() const { return m_draft; }
    const std::optional<QStringList> &committedComments() const { return m_committedComments; }
    const std::optional<QHTaskLists::Context> &lastContext() const { return m_lastContext; }
    int lineWidth() const { return m_lineWidth; }

    // ---- The parts, for the window's checks ----
    QLabel *emptyLabel() const { return m_emptyLabel; }
    QWidget *singleView() const { return m_single; }
    QWidget *severalView() const { return m_several; }
    QHTaskPaneTextView *wordsView() const { return m_wordsView; }
    QHTaskPaneTextView *commentsView() const { return m_commentsView; }
    QComboBox *statusPopup() const { return m_statusPopup; }
    QComboBox *priorityPopup() const { return m_priorityPopup; }
    QCheckBox *plannedCheckbox() const { return m_plannedCheckbox; }
    QDateEdit *plannedPicker() const { return m_plannedPicker; }
    QCheckBox *dueCheckbox() const { return m_dueCheckbox; }
    QDateEdit *duePicker() const { return m_duePicker; }
    QToolButton *repeatButton() const { return m_repeatButton; }
    QLabel *repeatLabel() const { return m_repeatLabel; }
    QPushButton *projectButton() const { return m_projectButton; }
    QPushButton *stampButton() const { return m_stampButton; }
    QLabel *commentsNote() const { return m_commentsNote; }
    QLabel *placeLabel() const { return m_placeLabel; }
    QLabel *contextText() const { return m_contextText; }
    QPushButton *openButton() const { return m_openButton; }
    QPushButton *moveButton() const { return m_moveButton; }
    QPushButton *deleteButton() const { return m_deleteButton; }
    QWidget *draftBar() const { return m_draftBar; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *saveButton() const { return m_saveButton; }
    QLabel *countLabel() const { return m_countLabel; }
    QLabel *namesLabel() const { return m_namesLabel; }
    QComboBox *batchStatus() const { return m_batchStatus; }
    QComboBox *batchPriority() const { return m_batchPriority; }
    QToolButton *batchPlanned() const { return m_batchPlanned; }
    QToolButton *batchDue() const { return m_batchDue; }

    // ---- What the controls do ----
    void statusChanged();
    void priorityChanged();
    void plannedToggled();
    void plannedPicked();
    void dueToggled();
    void duePicked();
    void applyPlanned(const std::optional<QDateTime> &date);
    // The Repeat menu below the repeat button, and the custom editor in a popover.
    void repeatClicked();
    void customRepeat();
    // A rule for a task without a scheduled day gives it one: the due day, else today.
    void applyRepeat(const std::optional<QHTaskRepeat> &rule);
    // What the repeat controls stand for: the draft's change, else the task's rule; none once the
    // draft removes the scheduled day or unless one task is shown.
    std::optional<QHTaskRepeat> effectiveRepeatRule() const;
    // The day repeat choices count from: the due day, else the scheduled day, else today.
    QDateTime repeatAnchor() const;
    void applyDue(const std::optional<QDateTime> &date);
    // Opens the project picker below the project button; the button forwards its keys to it.
    void projectClicked();
    void projectPickerDidChoose(const QHProjectPickerChoice &choice) override;
    void projectPickerDidDismiss() override { }
    void stampNow();
    void stampDay(QDate day, bool editing, qsizetype cursor);
    // The pull-downs of several tasks: "Today", "Tomorrow", "Next Week" or "Clear".
    enum class BatchDate { today, tomorrow, nextWeek, clear };
    void batchStatusChanged();
    void batchPriorityChanged();
    void batchPlannedChosen(BatchDate choice);
    void batchDueChosen(BatchDate choice);

    // The comment lines of a comment text: none for an empty text, trailing blank lines dropped.
    static QStringList commentLines(const QString &text);
    // The same day in the current calendar; two absent dates are the same, one absent is not.
    static bool isSameDay(const std::optional<QDateTime> &a, const std::optional<QDateTime> &b);
    // "No Project", or the path with " (from the note)" after an inherited one.
    static QString projectTitle(const std::optional<QString> &project, bool inherited);
    // The context lines as rich text: the heading and "…", then the lines with the task's line
    // stressed.
    static QString contextHTML(const QHTaskLists::Context &context);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void applyTheme();
    void updateDraftBar();
    void fillFields(const QHTaskListItem &item, bool sameTask);
    // The controls show the draft's values where it has them.
    void showDraftValues();
    void showSeveral(const QList<QHTaskListItem> &items);
    void updatePlannedLimit();
    void refreshRepeatControls();
    void loadContext(const QHTaskListItem &item, bool keepingShown);
    void loadComments(const QHTaskListItem &item);
    void wordsEdited();
    void commentsEdited();
    void returnInWords();
    void escape();
    void clearFocusFromTextViews();
    void updateLineWidth();
    bool isSingle() const { return m_items.size() == 1; }
    void insertStamp(const QString &stamp, bool editing, qsizetype cursor);
    using BatchOperation = std::function<void(const QHTaskListItem &, std::function<void(bool)>)>;
    void runBatch(const QList<QHTaskListItem> &targets, BatchOperation operation);
    void showReport(const QHNoteWriteReport &report);

    QList<QHTaskListItem> m_items;
    QHTaskDraft m_draft;
    QString m_shownWords;
    int m_contextToken = 0;
    std::optional<QHTaskLists::Context> m_lastContext;
    std::optional<QStringList> m_committedComments;
    int m_commentsToken = 0;
    int m_lineWidth = minimumLineWidth;
    bool m_lineWidthApplied = false;
    // Widgets whose width follows the line width, with their offsets.
    QList<QPair<QPointer<QWidget>, int>> m_lineWidthWidgets;
    QList<QPair<QPointer<QWidget>, int>> m_lineWidthMaximums;

    QScrollArea *m_scrollArea = nullptr;
    QWidget *m_separator = nullptr;
    QLabel *m_emptyLabel = nullptr;
    QList<QLabel *> m_secondaryLabels;
    QWidget *m_single = nullptr;
    QHTaskPaneTextView *m_wordsView = nullptr;
    QComboBox *m_statusPopup = nullptr;
    QCheckBox *m_plannedCheckbox = nullptr;
    QDateEdit *m_plannedPicker = nullptr;
    QToolButton *m_repeatButton = nullptr;
    QLabel *m_repeatLabel = nullptr;
    QPointer<QHPopover> m_repeatPopover;
    QGridLayout *m_fieldsGrid = nullptr;
    QCheckBox *m_dueCheckbox = nullptr;
    QDateEdit *m_duePicker = nullptr;
    QComboBox *m_priorityPopup = nullptr;
    QPushButton *m_projectButton = nullptr;
    QLabel *m_commentsHeading = nullptr;
    QPushButton *m_stampButton = nullptr;
    QHTaskPaneTextView *m_commentsView = nullptr;
    QLabel *m_commentsNote = nullptr;
    QLabel *m_placeLabel = nullptr;
    QLabel *m_contextText = nullptr;
    QPushButton *m_openButton = nullptr;
    QPushButton *m_moveButton = nullptr;
    QPushButton *m_deleteButton = nullptr;
    QWidget *m_draftBar = nullptr;
    QLabel *m_draftLabel = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_saveButton = nullptr;
    QWidget *m_several = nullptr;
    QLabel *m_countLabel = nullptr;
    QLabel *m_namesLabel = nullptr;
    QComboBox *m_batchStatus = nullptr;
    QComboBox *m_batchPriority = nullptr;
    QToolButton *m_batchPlanned = nullptr;
    QToolButton *m_batchDue = nullptr;
    // While the controls are filled by code, their signals change nothing.
    bool m_filling = false;
};
