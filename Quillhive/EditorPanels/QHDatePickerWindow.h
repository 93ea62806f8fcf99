#pragma once
// The date picker: a small floating month calendar under the caret, with an optional caption above
// it and a "Today" button below it, limited to a latest day when one is given. It never takes the
// focus: its owner forwards Return, Escape and the arrow keys, which move the chosen day by a day
// or a week. A click on a day, Return or "Today" hands the day to the delegate and closes it.

#include "Quillhive/EditorTextView/QHEditorPanels.h"
#include "Quillhive/Widgets/QHPanelParentTracker.h"

#include <QFrame>

#include <functional>
#include <memory>

class QCalendarWidget;
class QLabel;
class QPushButton;

class QHDatePickerWindow : public QFrame, public QHDatePickerPanel {
    Q_OBJECT
public:
    static inline constexpr int minimumWidth = 240;
    static inline constexpr int minimumHeight = 200;

    QHDatePickerWindow();
    ~QHDatePickerWindow() override;

    bool isVisible() const override { return QFrame::isVisible(); }
    void detach() override;
    void orderOut() override { hide(); }
    bool handleKeyDown(QKeyEvent *event) override;
    void show(const std::optional<QDate> &latest, const QString &caption, const QRect &anchorRect,
        QWidget *parentWindow) override;
    void dismiss() override;

    // Moves the chosen day by days, held at the latest day; tells no one.
    void moveBy(int days);
    QDate value() const;
    // The day the calendar offers today; tests set it.
    void setToday(std::function<QDate()> today) { m_today = std::move(today); }

    QCalendarWidget *calendar() const { return m_calendar; }
    QPushButton *todayButton() const { return m_todayButton; }
    QLabel *captionLabel() const { return m_caption; }
    QHPanelParentTracker *parentTracker() const { return m_tracker.get(); }

private:
    void commit();
    void fitContent();

    QLabel *m_caption = nullptr;
    QCalendarWidget *m_calendar = nullptr;
    QPushButton *m_todayButton = nullptr;
    std::unique_ptr<QHPanelParentTracker> m_tracker;
    std::function<QDate()> m_today;
    QDate m_unlimited;
};
