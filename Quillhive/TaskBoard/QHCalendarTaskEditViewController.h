#pragma once
// The task editor shown in a popover beside a task: its words, status, priority, scheduled date
// with its repeat, due date, project and comments. Every change is written to the note at once
// (the comments when the popover closes); a failed write closes the popover and shows the report
// on the presenter's window. The task lists, the board and the other task views open it through
// QHTaskWindows::showTaskEditor. Main thread only.

#include "Quillhive/TaskBoard/TaskCard.h"
#include "Quillhive/TaskWidgets/QHProjectPickerPanel.h"

#include "QHCore/NoteFormat/QHFileAvailability.h"
#include "QHCore/Tasks/QHTaskRepeat.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QHPopover;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

class QHCalendarTaskEditViewController : public QWidget, public QHProjectPickerDelegate {
    Q_OBJECT

public:
    explicit QHCalendarTaskEditViewController(const TaskCard &card, QWidget *parent = nullptr);
    ~QHCalendarTaskEditViewController() override;

    // Set by the presenter.
    std::function<void(const TaskCard &card)> onOpenNote;
    QPointer<QHPopover> hostPopover;
    QPointer<QWidget> reportWindow;

    const TaskCard &card() const { return m_card; }
    const std::optional<QHTaskRepeat> &repeatRule() const { return m_repeatRule; }
    // Shows the editor for the task lists and the other views from now on.
    static void registerShower();
    // The editor of the task in a transient popover beside the rectangle of the view (in its
    // coordinates), on the edge; failures are reported on the view's window and "Open Note at
    // Task" calls openNote. The popover deletes itself once closed.
    static QHPopover *present(
        const QHTaskListItem &item, const QRect &rect, QWidget *view, Qt::Edge edge, std::function<void()> openNote);
    // The one project picker every edit popover shares.
    static QHProjectPickerPanel &projectPicker();

    // ---- The controls' actions ----
    void statusChanged();
    void priorityChanged();
    void dueToggled();
    void dueDateChanged();
    void scheduledToggled();
    void scheduledDateChanged();
    // The Repeat menu, built afresh under the repeat button; the caller pops it up.
    QMenu *repeatMenu();
    void repeatClicked();
    void repeatChosen(QAction *item);
    void customRepeat();
    void applyRepeat(const std::optional<QHTaskRepeat> &rule);
    void projectButtonClicked();
    void openNoteClicked();
    void doneClicked();
    // The words field's editing ended.
    void wordsEditingFinished();
    // The comments as the editor holds them are written when they changed.
    void commitComments();
    // Tab in the comments: the lines the selection touches go one level deeper.
    void nestCommentLines();
    void insertDateClicked();
    void commentDatePicked(const QDate &date);

    void projectPickerDidChoose(const QHProjectPickerChoice &choice) override;
    void projectPickerDidDismiss() override { }

    QPlainTextEdit *textField = nullptr;
    QComboBox *statusPopup = nullptr;
    QComboBox *priorityPopup = nullptr;
    QCheckBox *scheduledCheckbox = nullptr;
    QDateEdit *scheduledPicker = nullptr;
    QToolButton *repeatButton = nullptr;
    QLabel *repeatLabel = nullptr;
    QCheckBox *dueCheckbox = nullptr;
    QDateEdit *duePicker = nullptr;
    QPushButton *projectButton = nullptr;
    QToolButton *insertDateButton = nullptr;
    QPlainTextEdit *commentsTextView = nullptr;
    QPushButton *openNoteButton = nullptr;
    QPushButton *doneButton = nullptr;
    QPointer<QHPopover> repeatPopover;
    QPointer<QHPopover> datePopover;
    const std::optional<QStringList> &lastCommittedComments() const { return m_lastCommittedComments; }

    // The texts the comments editor shows when it cannot load them.
    static QString commentsUnreadableText(const std::optional<QHFileAvailability::DownloadWait> &wait);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void build();
    void loadComments();
    void updateScheduledLimit();
    void refreshRepeatCaption();
    QString projectTitle() const;
    void followDueDate(const std::optional<QDateTime> &due);
    void syncWords(const std::function<QString(const QString &)> &transform);
    void writeDue();
    void writeScheduled();
    // The day shown by the picker while its box is on.
    std::optional<QDateTime> activeDue() const;
    std::optional<QDateTime> activeScheduled() const;
    QDateTime repeatAnchor() const;
    void fitContent();

    TaskCard m_card;
    std::optional<QHTaskRepeat> m_repeatRule;
    std::optional<QStringList> m_lastCommittedComments;
    bool m_datePickerArmed = false;
    QVBoxLayout *m_contentStack = nullptr;
};
