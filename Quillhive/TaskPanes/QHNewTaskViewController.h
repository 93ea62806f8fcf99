#pragma once
// The New Task sheet: one task written without opening a note — its words, a scheduled day (Today
// and Tomorrow chips, a date, a repeat), a due day, a priority, a project and comments — and the
// note it goes into, by default the end of today's daily note, else a place in a note or a new
// note chosen with "Into…". Return adds and closes; Ctrl+Return adds and keeps the sheet open for
// the next task with the same days, priority, project and destination; a task that cannot be
// added leaves the sheet open with the reason under the comments. Main thread only.

#include "QHCore/TaskEdits/QHTaskQuickAdd.h"
#include "Quillhive/TaskWidgets/QHProjectPickerPanel.h"
#include "Quillhive/TaskPanes/QHTaskMovePanel.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <optional>

class QAction;
class QHPopover;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// The chips in rows as wide as the view, a row wrapping when the next chip does not fit.
class QHNewTaskChipsView : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 6;
    static constexpr int rowSpacing = 6;

    using QWidget::QWidget;
    void setChips(const QList<QWidget *> &chips);
    // After a chip's title changed.
    void place();
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The height the chips need in that width, placing them when asked.
    int flow(int width, bool place) const;

    QList<QWidget *> m_chips;
};

class QHNewTaskViewController : public QWidget, public QHProjectPickerDelegate {
    Q_OBJECT

public:
    // Scheduled for today from the start when asked.
    explicit QHNewTaskViewController(bool plannedToday, QWidget *parent = nullptr);
    ~QHNewTaskViewController() override;

    // Makes the main windows' New Task sheet from now on.
    static void registerMaker();
    // The sheet's project picker, kept for the life of the application.
    static QHProjectPickerPanel &projectPicker();

    // The task being written.
    QHTaskQuickAdd::Fields fields;
    // From the start of an add until its outcome was applied.
    bool adding = false;
    // None: the end of today's daily note.
    std::optional<QHTaskMovePanel::Choice> destination;

    QPlainTextEdit *wordsField = nullptr;
    QHNewTaskChipsView *chips = nullptr;
    QToolButton *todayButton = nullptr;
    QToolButton *tomorrowButton = nullptr;
    QToolButton *planButton = nullptr;
    QToolButton *dueButton = nullptr;
    QToolButton *priorityButton = nullptr;
    QToolButton *projectButton = nullptr;
    QPlainTextEdit *commentsField = nullptr;
    // Stamps the date and time now into the comments; its context menu also offers a chosen day.
    QToolButton *stampButton = nullptr;
    QToolButton *intoButton = nullptr;
    QToolButton *intoClearButton = nullptr;
    QLabel *problemLabel = nullptr;
    QPushButton *cancelButton = nullptr;
    QPushButton *addButton = nullptr;
    // The date picker or custom repeat editor shown last.
    QPointer<QHPopover> datePopover;
    // The chip menu shown last.
    QPointer<QMenu> chipMenu;
    // The destination panel shown last.
    QPointer<QHTaskMovePanel> movePanel;

    // ---- Actions ----
    void todayClicked() { toggleDay(0); }
    void tomorrowClicked() { toggleDay(1); }
    // The chips' menus, built afresh and popped up under their chip.
    void planClicked();
    void dueClicked();
    void priorityClicked();
    void repeatChosen(QAction *item);
    void customRepeat();
    void clearPlanned();
    void clearDue();
    void priorityChosen(int priority);
    void projectClicked();
    // A date picker for the scheduled day (held at the due day) or the due day.
    void chooseDay(bool planned);
    void dayPicked(const QDate &day);
    void stampNowClicked();
    // A date picker whose day is stamped where the caret stood when it was asked for.
    void stampChooseDayClicked();
    void stampDayPicked(const QDate &day);
    void intoClicked();
    void intoClearClicked();
    void cancelClicked();
    void addClicked() { add(false); }
    // Adds the task where it goes; returns at once.
    void add(bool keepOpen);

    void toggleDay(int offset);
    void applyRepeat(const std::optional<QHTaskRepeat> &rule);
    void setDue(const std::optional<QDateTime> &day);
    void refreshChips();
    void updateAddButton();
    void updateIntoButton();
    QString intoCaption() const;
    // The whole caption is the button's accessible name; its text is the caption cut to fit.
    void elideIntoCaption();

    void projectPickerDidChoose(const QHProjectPickerChoice &choice) override;
    void projectPickerDidDismiss() override { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void popUp(QMenu *menu, QToolButton *chip);
    void showDatePicker(QWidget *picker, QWidget *anchor);
    void closeDatePopover();
    // Closes the sheet's window.
    void dismiss();
    void finishAdd(const QHTaskQuickAdd::Outcome &outcome, const std::optional<QHTaskMovePanel::Choice> &destination,
        bool keepOpen);
    // Adds the text into the chosen note, making a new note first.
    static void addIntoDestination(const QHTaskMovePanel::Choice &destination, const QString &text,
        std::function<void(const QHTaskQuickAdd::Outcome &, const std::optional<QHTaskMovePanel::Choice> &)> done);
    // The stamp at the start of the caret line's text while editing, else on a new last line.
    void insertStamp(const QString &stamp, bool editing, qsizetype cursor);
    QDateTime repeatAnchor() const;
    bool isAfterDue(const QDateTime &day) const;
    // Grows or shrinks the window to the chips' rows.
    void fitWindow();

    bool m_choosingPlanned = false;
    bool m_stampAskedWhileEditing = false;
    qsizetype m_stampAskedAtCursor = 0;
    QString m_defaultCaption;
    QString m_intoCaption;
};
