#pragma once
// The custom repeat editor: every part of a rule (interval, unit, weekdays, day of the month,
// counting from the day the task is done), with the rule in words and its next date. Nothing is
// applied until Done, which hands back the rule; Cancel (Escape) hands back none. It writes no file.
// Main thread only.

#include "QHCore/Tasks/QHTaskRepeat.h"

#include <QDateTime>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QAbstractButton;
class QComboBox;
class QHPopover;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QToolButton;

class QHRepeatCustomViewController : public QWidget {
    Q_OBJECT

public:
    using Finish = std::function<void(const std::optional<QHTaskRepeat> &rule)>;

    // planned and due are the task's dates as entered; they word one button and the next caption.
    QHRepeatCustomViewController(const QHTaskRepeat::Custom &custom, const std::optional<QDateTime> &planned,
        const std::optional<QDateTime> &due, QWidget *parent = nullptr);

    // The handler for an editor shown in the popover: closes it, then applies a rule that came back.
    static Finish finishing(QHPopover *popover, std::function<void(const QHTaskRepeat &rule)> apply);
    // An editor in a transient popover of owner below anchor, deleted once closed; Done applies
    // its rule while owner lives, Cancel changes nothing.
    static QHPopover *showInPopover(const QHTaskRepeat::Custom &custom, const std::optional<QDateTime> &planned,
        const std::optional<QDateTime> &due, QWidget *owner, QWidget *anchor,
        std::function<void(const QHTaskRepeat &rule)> apply);

    // Called with the new rule by Done and with none by Cancel.
    Finish onFinish;

    const QHTaskRepeat::Custom &custom() const { return m_custom; }

    // ---- The controls' handlers, each followed by refresh() unless said otherwise ----
    void stepperChanged();
    // While typing: a whole number from 1 to 999 changes the interval, the unit titles and the
    // captions, and nothing else.
    void intervalTextChanged();
    void intervalEditingFinished();
    void unitChanged();
    void daysChanged();
    void monthDayChanged(QAbstractButton *sender);
    void dateChanged();
    void ordinalChanged();
    void countChanged(QAbstractButton *sender);
    void cancelClicked();
    void doneClicked();
    // Redraws every control from the rule being edited.
    void refresh();

    QLineEdit *intervalField = nullptr;
    QSpinBox *intervalStepper = nullptr;
    QComboBox *unitPopup = nullptr;
    // Seven checkable buttons, Monday first.
    std::array<QToolButton *, 7> dayButtons {};
    QRadioButton *byDateRadio = nullptr;
    QComboBox *datePopup = nullptr;
    QRadioButton *byWeekdayRadio = nullptr;
    QComboBox *ordinalPopup = nullptr;
    QComboBox *weekdayPopup = nullptr;
    QLabel *yearLabel = nullptr;
    QLabel *countLabel = nullptr;
    QRadioButton *fromDateRadio = nullptr;
    QRadioButton *fromDoneRadio = nullptr;
    QLabel *summaryLabel = nullptr;
    QLabel *nextLabel = nullptr;
    QWidget *weekRow = nullptr;
    QWidget *monthRows = nullptr;
    QWidget *countRows = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void build();
    // Swaps the unit titles between singular and plural for the interval.
    void updateUnitTitles();
    void updateCaptions();

    QHTaskRepeat::Custom m_custom;
    std::optional<QDateTime> m_planned;
    std::optional<QDateTime> m_due;
};
