#pragma once
// The contents of the small popovers that edit one property value from a cell of a database
// table: a star rating, a date (with or without a time of day) and the options of a select
// property. Each shows the property's name above its controls and reports every change at once to
// the callback it was made with; none reads or writes a note, and none closes its popover.
// Main thread only.

#include "QHCore/Properties/QHPropertyType.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QCalendarWidget;
class QCheckBox;
class QPushButton;
class QTimeEdit;
class QToolButton;
class QVBoxLayout;

class QHRatingPopoverViewController : public QWidget {
    Q_OBJECT
public:
    QHRatingPopoverViewController(QString propertyName, int current, std::function<void(int)> onChange,
        QWidget *parent = nullptr);

    const QString propertyName;
    int current() const { return m_current; }
    const QList<QToolButton *> &starButtons() const { return m_starButtons; }
    QPushButton *clearButton() const { return m_clear; }
    // Whether the star of number n (1 to 5) shows filled.
    bool starIsFilled(int n) const;

    void starClicked(int tag);
    void clearClicked();

private:
    void redrawStars();

    int m_current;
    std::function<void(int)> m_onChange;
    QList<QToolButton *> m_starButtons;
    QPushButton *m_clear = nullptr;
};

class QHDatePopoverViewController : public QWidget {
    Q_OBJECT
public:
    QHDatePopoverViewController(QString propertyName, bool includeTime, std::function<void(const QString &)> onChange,
        std::optional<QDateTime> parsed = std::nullopt, QWidget *parent = nullptr);

    const QString propertyName;
    const bool includeTime;
    QCalendarWidget *picker() const { return m_picker; }
    QTimeEdit *timeEdit() const { return m_time; }
    QPushButton *todayButton() const { return m_today; }
    QPushButton *clearButton() const { return m_clear; }
    // The picker's date (and time) as a local instant.
    QDateTime pickedDate() const;
    // "yyyy-MM-dd", or "yyyy-MM-dd'T'HH:mm" with the time, both local.
    QString text(const QDateTime &date) const;

    void pickerChanged();
    void todayClicked();
    void clearClicked();

private:
    void setPicked(const QDateTime &local);

    std::function<void(const QString &)> m_onChange;
    QCalendarWidget *m_picker = nullptr;
    QTimeEdit *m_time = nullptr;
    QPushButton *m_today = nullptr;
    QPushButton *m_clear = nullptr;
    bool m_settingPicker = false;
};

class QHSelectOptionsPopoverViewController : public QWidget {
    Q_OBJECT
public:
    QHSelectOptionsPopoverViewController(QString propertyName, QHPropertyType type, QStringList options,
        QSet<QString> selection, std::function<void(const QSet<QString> &)> onChange, QWidget *parent = nullptr);

    const QString propertyName;
    const QHPropertyType type;
    const QStringList options;
    const QSet<QString> &selection() const { return m_selection; }
    const QList<QCheckBox *> &checkBoxes() const { return m_boxes; }
    QSize sizeHint() const override;

    // The option's box was toggled to its state now.
    void optionToggled(QCheckBox *box);

private:
    QSet<QString> m_selection;
    std::function<void(const QSet<QString> &)> m_onChange;
    QList<QCheckBox *> m_boxes;
};
