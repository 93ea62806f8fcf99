#pragma once
// The popover in which the editor changes the attributes of one row of an open outline: the
// outliner's priority, due date, estimate, flag and (for rows that are not tasks) status, the
// collection's properties that live on rows, and every other attribute, with a line to add one.
// It keeps no copy of the row: it reads the attributes through one function each time it
// refreshes and changes one attribute at a time through another; the opener applies, records for
// undo and redraws. Main thread only.

#include "QHCore/Properties/QHPropertyDefinition.h"
#include "Quillhive/Widgets/QHPopover.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

class QHBikeRowAttributesPopover : public QHPopover {
    Q_OBJECT
public:
    using Attributes = QList<std::pair<QString, QString>>;
    using ReadAttributes = std::function<Attributes()>;
    // No value removes the attribute; any value, the empty one too, sets it.
    using WriteAttribute = std::function<void(const QString &name, const std::optional<QString> &value)>;
    using KnownValues = std::function<QStringList(const QString &name)>;

    class Content;

    // The properties offered are the schema's that can live on rows, read now.
    QHBikeRowAttributesPopover(
        bool isTaskRow, ReadAttributes read, WriteAttribute write, KnownValues knownValues, QWidget *parent = nullptr);
    QHBikeRowAttributesPopover(bool isTaskRow, ReadAttributes read, WriteAttribute write, KnownValues knownValues,
        const QList<QHPropertyDefinition> &schema, QWidget *parent = nullptr);

    Content *content() const;
};

class QHBikeRowAttributesPopover::Content : public QWidget {
    Q_OBJECT
public:
    Content(bool isTaskRow, ReadAttributes read, WriteAttribute write, KnownValues knownValues,
        const QList<QHPropertyDefinition> &schema, QWidget *parent = nullptr);

    // As wide as the content, as tall up to 520 points; a taller content scrolls.
    QSize sizeHint() const override;
    // Reads the attributes again and brings every control up to date.
    void refresh();
    // The lower-cased letters, marks, digits, "_" and "-" of a typed name, with "data-" in front;
    // none when nothing is left.
    static std::optional<QString> normalizedAttributeName(const QString &typed);

    // The controls, for the tests that drive them as a user would.
    QComboBox *priorityPopup() const { return m_priority; }
    QComboBox *estimatePopup() const { return m_estimate; }
    QComboBox *flaggedPopup() const { return m_flagged; }
    QComboBox *statusPopup() const { return m_status; }
    QDateEdit *duePicker() const { return m_duePicker; }
    QPushButton *dueSetButton() const { return m_dueSet; }
    QPushButton *dueCalendarButton() const { return m_dueCalendar; }
    QPushButton *dueClearButton() const { return m_dueClear; }
    QHPopover *calendarPopover() const { return m_calendarPopover; }
    QWidget *customStack() const { return m_customStack; }
    QWidget *propertyStack() const { return m_propertyStack; }
    QToolButton *addPropertyButton() const { return m_addProperty; }
    QLineEdit *addNameField() const { return m_addName; }
    QLineEdit *addValueField() const { return m_addValue; }
    const QList<QHPropertyDefinition> &propertyDefinitions() const { return m_definitions; }

signals:
    // A refusal: the reserved prefix typed or added.
    void beeped();

private:
    QComboBox *makeFixedPopup(const QString &attribute);
    void fillChoicePopup(QComboBox *popup, const QString &name, const Attributes &attributes);
    QWidget *makeCustomRow(const QString &name, const QString &value);
    void rebuildPropertyLines(const Attributes &attributes);
    QWidget *makePropertyLine(const QHPropertyDefinition &definition, const QString &attribute, const QString &value);
    void rebuildAddPropertyMenu(const QSet<QUuid> &shown);
    QList<std::pair<QString, QString>> propertyOptions(const QHPropertyDefinition &definition) const;

    void enumPopupChanged(QComboBox *sender, int index);
    void dueSetTapped();
    void dueDateChanged();
    void dueCleared();
    void dueCalendarTapped();
    void quickDueTapped(int days);
    void calendarDateChanged(QDate date);
    void propertyValueChanged(QComboBox *sender);
    void propertyLineRemoved(QWidget *sender);
    void addPropertyValue(const QVariant &represented);
    void customChoiceChanged(QComboBox *sender, int index);
    void customValueCommitted(QComboBox *sender);
    void removeTapped(QWidget *sender);
    void addCustomAttribute();
    void nameFieldChanged();
    void beep();
    void writeDue(const QDate &day);

    ReadAttributes m_read;
    WriteAttribute m_write;
    KnownValues m_knownValues;
    bool m_isTaskRow = false;
    QComboBox *m_status = nullptr;
    QComboBox *m_estimate = nullptr;
    QComboBox *m_flagged = nullptr;
    QComboBox *m_priority = nullptr;
    QDateEdit *m_duePicker = nullptr;
    QPushButton *m_dueSet = nullptr;
    QPushButton *m_dueCalendar = nullptr;
    QPushButton *m_dueClear = nullptr;
    QPointer<QHPopover> m_calendarPopover;
    QWidget *m_customStack = nullptr;
    QVBoxLayout *m_customLayout = nullptr;
    QLineEdit *m_addName = nullptr;
    QLineEdit *m_addValue = nullptr;
    QList<QHPropertyDefinition> m_definitions;
    QWidget *m_propertyStack = nullptr;
    QVBoxLayout *m_propertyLayout = nullptr;
    QToolButton *m_addProperty = nullptr;
    QWidget *m_scrollContent = nullptr;
    // Set while refresh() moves the controls, whose own signals then write nothing.
    bool m_refreshing = false;
};
