#pragma once
// The "Plan for" popover of the board's "Later" column: a day from the first one after the week
// the board shows up to the last one the cards allow, "Cancel" (Escape) and "Plan" (Return).
// Main thread only.

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QDateEdit;
class QHPopover;
class QPushButton;

class QHWeekLaterPicker : public QWidget {
    Q_OBJECT
public:
    // The day shown first is the earliest; without a latest day any later day may be picked.
    QHWeekLaterPicker(QDate earliest, const std::optional<QDate> &latest, std::function<void(QDate)> onPlan,
        QWidget *parent = nullptr);

    // Set by the presenter; closed before planning.
    QPointer<QHPopover> popover;

    QDateEdit *picker() const { return m_picker; }
    QPushButton *planButton() const { return m_plan; }
    QPushButton *cancelButton() const { return m_cancel; }

    void planClicked();
    void cancelClicked();

private:
    std::function<void(QDate)> m_onPlan;
    QDateEdit *m_picker;
    QPushButton *m_cancel;
    QPushButton *m_plan;
};
