/*
 * Builds a form from a template's parameters, reads the controls back as strings and hands them to
 * a callback. buildView stores the control of each parameter in m_fieldMap under the parameter's
 * name, and focusing and collecting find it there. Create collects the values and checks the
 * required ones; it then either shows an alert and leaves the form open, or closes the window and
 * calls onConfirm. The widget class makeControl picks for a type must match the cast collectValues
 * uses for that type.
 */
#include "Quillhive/TemplateForm/QHTemplateParameterFormViewController.h"

#include "QHCore/Days/QHDateOnly.h"
#include "QHCore/Properties/QHProjectRegistry.h"
#include "QHPlatform/QHOffMain.h"
#include "QHPlatform/QHUnicode.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "Quillhive/Widgets/QHAlertSheet.h"
#include "Quillhive/Widgets/QHMultiSelectButton.h"
#include "Quillhive/Widgets/QHPopover.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

QHTemplateParameterFormViewController::QHTemplateParameterFormViewController(QHTemplate noteTemplate, QWidget *parent)
    : QWidget(parent)
    , m_template(std::move(noteTemplate))
{
    resize(480, 360);
    setWindowTitle(title());
    buildView();
}

QString QHTemplateParameterFormViewController::title() const
{
    return QStringLiteral("Create from \u201c%1\u201d").arg(m_template.name);
}

void QHTemplateParameterFormViewController::buildView()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 0);
    layout->setSpacing(0);
    auto *name = new QLabel(m_template.name, this);
    // Plain text shows a name containing markup such as <b> literally; the description and the
    // labels get the same treatment.
    name->setTextFormat(Qt::PlainText);
    QFont titleFont = name->font();
    // Scales the platform's own label size instead of fixing one: 13 points become 15, 12 become
    // about 13.8.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 15.0 / 13.0);
    titleFont.setWeight(QFont::DemiBold);
    name->setFont(titleFont);
    layout->addWidget(name);
    layout->addSpacing(4);
    // A description of only white space counts as none and gives way to the general prompt.
    const QString description = m_template.description ? QHUnicode::trimmedWhitespaceAndNewlines(*m_template.description) : QString();
    auto *about = new QLabel(description.isEmpty() ? QStringLiteral("Fill in template parameters:") : description, this);
    about->setTextFormat(Qt::PlainText);
    about->setWordWrap(true);
    about->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(about);
    layout->addSpacing(14);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The rows follow the width of the scroll area, which is why no horizontal scroll bar is
    // needed.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *form = new QWidget(scroll);
    auto *rows = new QVBoxLayout(form);
    rows->setContentsMargins(0, 8, 0, 8);
    rows->setSpacing(0);
    for (qsizetype index = 0; index < m_template.parameters.size(); ++index) {
        const QHTemplateParameter &parameter = m_template.parameters.at(index);
        if (index > 0)
            rows->addSpacing(14);
        auto *label = new QLabel(parameter.label + (parameter.required ? QStringLiteral(" *") : QString()), form);
        label->setTextFormat(Qt::PlainText);
        label->setForegroundRole(QPalette::PlaceholderText);
        rows->addWidget(label);
        rows->addSpacing(4);
        QWidget *control = makeControl(parameter);
        // makeControl returns a widget without a parent; from here on the form owns it and deletes
        // it.
        control->setParent(form);
        control->setMaximumWidth(440);
        rows->addWidget(control);
        label->setBuddy(control);
        m_fieldMap.insert(parameter.name, control);
    }
    // Takes up the spare height, so that a few rows stay together at the top.
    rows->addStretch(1);
    scroll->setWidget(form);
    // The stretch factor gives the scroll area all remaining height, so long forms scroll while
    // the buttons stay visible below.
    layout->addWidget(scroll, 1);
    layout->addSpacing(12);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(0, 8, 0, 8);
    bar->addStretch(1);
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_createButton = new QPushButton(QStringLiteral("Create"), this);
    // In a dialog, Return triggers Create. Cancel has autoDefault switched off so that it does not
    // become the default button when it gets the focus.
    m_createButton->setDefault(true);
    m_createButton->setAutoDefault(true);
    m_cancelButton->setAutoDefault(false);
    bar->addWidget(m_cancelButton);
    bar->addSpacing(8);
    bar->addWidget(m_createButton);
    layout->addLayout(bar);
    connect(m_createButton, &QPushButton::clicked, this, &QHTemplateParameterFormViewController::createClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &QHTemplateParameterFormViewController::cancelClicked);
}

// Creates the control for the parameter's type with its default filled in; types without a case of
// their own get a plain text field. The caller must give the result a parent.
QWidget *QHTemplateParameterFormViewController::makeControl(const QHTemplateParameter &parameter)
{
    switch (parameter.type) {
    case QHPropertyType::date: {
        // Date controls start at the present day or minute; the parameter's default value is not
        // read for them.
        auto *picker = new QDateEdit(QDate::currentDate());
        picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        return picker;
    }
    case QHPropertyType::dateTime: {
        auto *picker = new QDateTimeEdit(QDateTime::currentDateTime());
        picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
        return picker;
    }
    case QHPropertyType::checkbox: {
        auto *box = new QCheckBox;
        // Only the exact text "true" ticks the box, the same text collectValues writes for a
        // ticked one.
        box->setChecked(parameter.defaultValue == QLatin1String("true"));
        return box;
    }
    case QHPropertyType::singleSelect: {
        auto *popUp = new QComboBox;
        popUp->addItems(parameter.options);
        // indexOf gives -1 for a default that is not among the options, and the first option is
        // then selected and counts as the answer. Without options nothing is selected and the
        // collected value is empty.
        const int chosen = int(parameter.options.indexOf(parameter.defaultValue));
        popUp->setCurrentIndex(chosen >= 0 ? chosen : 0);
        popUp->setFixedHeight(24);
        return popUp;
    }
    case QHPropertyType::multiSelect: {
        QSet<QString> selected;
        // Parts are trimmed and kept only if they are options: "a, b,x" with the options a and b
        // selects a and b. The set also merges duplicates.
        for (const QString &part : parameter.defaultValue.split(u',')) {
            const QString value = QHUnicode::trimmedWhitespace(part);
            if (!value.isEmpty() && parameter.options.contains(value))
                selected.insert(value);
        }
        auto *button = new QHMultiSelectButton(parameter.options, selected, {});
        button->setFixedHeight(24);
        return button;
    }
    case QHPropertyType::project: {
        auto *combo = new QComboBox;
        combo->setEditable(true);
        // Return in the edit field must not add the typed text to the list of known names.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->lineEdit()->setPlaceholderText(parameter.label);
        combo->setEditText(parameter.defaultValue);
        combo->setFixedHeight(24);
        // The known names read the index: off the main thread, filled in when they arrive.
        qhOffMain(
            combo, [] { return QHProjectRegistry::registered()->allKnownNames(); },
            [combo](const QStringList &names) {
                // Adding items to an empty combo box selects the first and overwrites the edit
                // text. Saving and restoring the text keeps the default, or whatever was typed
                // while the names were loading.
                const QString text = combo->currentText();
                combo->addItems(names);
                combo->setEditText(text);
            });
        return combo;
    }
    default: {
        auto *field = new QLineEdit;
        field->setText(parameter.defaultValue);
        field->setPlaceholderText(parameter.label);
        field->setFixedHeight(24);
        return field;
    }
    }
}

void QHTemplateParameterFormViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The constructor could title only this widget; once it is shown inside another window, that
    // window gets the title too.
    if (window() && window() != this)
        window()->setWindowTitle(title());
    // Only the first showing sets the focus, so a later one does not move it away from the field
    // in use.
    if (m_focused)
        return;
    m_focused = true;
    // The first parameter's control takes the focus.
    if (!m_template.parameters.isEmpty()) {
        if (QWidget *first = m_fieldMap.value(m_template.parameters.first().name))
            first->setFocus(Qt::OtherFocusReason);
    }
}

// Gives each parameter that has a control an entry, empty if need be. Every value is a string,
// whatever the type.
QMap<QString, QString> QHTemplateParameterFormViewController::collectValues() const
{
    QMap<QString, QString> values;
    for (const QHTemplateParameter &parameter : m_template.parameters) {
        QWidget *control = m_fieldMap.value(parameter.name);
        if (!control)
            continue;
        switch (parameter.type) {
        case QHPropertyType::date:
            // The value is formatted by QHDateOnly, not taken from the displayed text, so changing
            // the display format leaves it unaffected.
            if (auto *picker = qobject_cast<QDateEdit *>(control))
                values.insert(parameter.name, QHDateOnly::local().string(picker->dateTime()));
            break;
        case QHPropertyType::dateTime:
            if (auto *picker = qobject_cast<QDateTimeEdit *>(control))
                values.insert(parameter.name, QHDateOnly::localMinute().string(picker->dateTime()));
            break;
        case QHPropertyType::checkbox: {
            auto *box = qobject_cast<QCheckBox *>(control);
            // An unticked box gives "false" and not an empty text, which is why missingLabels
            // needs its own test for checkboxes.
            values.insert(parameter.name, box && box->isChecked() ? QStringLiteral("true") : QStringLiteral("false"));
            break;
        }
        case QHPropertyType::multiSelect: {
            auto *button = qobject_cast<QHMultiSelectButton *>(control);
            values.insert(parameter.name, button ? button->joinedSelection() : QString());
            break;
        }
        default:
            // Serves text fields, single selects and projects. An editable combo box can hold
            // typed text with no current index, so its text is taken regardless; a fixed one
            // without a selection gives an empty value.
            if (auto *field = qobject_cast<QLineEdit *>(control))
                values.insert(parameter.name, field->text());
            else if (auto *combo = qobject_cast<QComboBox *>(control))
                values.insert(parameter.name, combo->currentIndex() < 0 && !combo->isEditable() ? QString() : combo->currentText());
            else
                values.insert(parameter.name, QString());
        }
    }
    return values;
}

QStringList QHTemplateParameterFormViewController::missingLabels(const QMap<QString, QString> &values) const
{
    QStringList missing;
    for (const QHTemplateParameter &parameter : m_template.parameters) {
        // Date controls hold a date at all times, so they cannot be left empty.
        if (!parameter.required || parameter.type == QHPropertyType::date || parameter.type == QHPropertyType::dateTime)
            continue;
        const QString value = values.value(parameter.name);
        // A required checkbox has to be ticked, so "false" counts as missing. For the other types
        // a text of only white space does.
        const bool absent = parameter.type == QHPropertyType::checkbox ? value != QLatin1String("true")
                                                                         : QHUnicode::trimmedWhitespaceAndNewlines(value).isEmpty();
        if (absent)
            missing.append(parameter.label);
    }
    return missing;
}

QString QHTemplateParameterFormViewController::missingText(const QStringList &labels)
{
    // One label gets a sentence of its own, several get a bulleted list. The caller passes at
    // least one.
    if (labels.size() == 1)
        return QStringLiteral("\"%1\" is required. Please fill it in before creating the note.").arg(labels.first());
    QStringList lines;
    for (const QString &label : labels)
        lines.append(QStringLiteral("  \u2022 ") + label);
    return QStringLiteral("The following required fields are empty:\n\n") + lines.join(u'\n');
}

void QHTemplateParameterFormViewController::createClicked()
{
    // An edit in progress is committed as the focus leaves it.
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    const QMap<QString, QString> values = collectValues();
    const QStringList missing = missingLabels(values);
    if (!missing.isEmpty()) {
        QHAlert alert;
        alert.style = QHAlert::Style::warning;
        alert.messageText = QStringLiteral("Missing Required Fields");
        alert.informativeText = missingText(missing);
        alert.buttons = { QStringLiteral("OK") };
        // The answer to the sheet comes through a callback, and the form may be gone by then; the
        // guarded pointer turns null in that case.
        const QPointer<QHTemplateParameterFormViewController> self(this);
        const QString first = missing.first();
        qhBeginAlertSheet(alert, this, [self, first](int) {
            if (!self)
                return;
            // The missing fields are known by label but the controls by parameter name, so the
            // search goes back through the parameters to focus the first missing one.
            for (const QHTemplateParameter &parameter : self->m_template.parameters) {
                if (parameter.label == first) {
                    if (QWidget *control = self->m_fieldMap.value(parameter.name))
                        control->setFocus(Qt::OtherFocusReason);
                    return;
                }
            }
        });
        return;
    }
    // Closing the window may delete this form, so the callback is copied first and the values are
    // already local. No member may be touched after dismiss.
    const auto confirm = onConfirm;
    dismiss(true);
    if (confirm)
        confirm(values);
}

void QHTemplateParameterFormViewController::cancelClicked()
{
    // Copied before closing for the same reason as in createClicked.
    const auto cancel = onCancel;
    dismiss(false);
    if (cancel)
        cancel();
}

void QHTemplateParameterFormViewController::dismiss(bool accepted)
{
    // Inside a dialog the outcome becomes its result code, so code waiting on the dialog can tell
    // Create from Cancel. Any other window is just closed, and only the callbacks carry the
    // difference.
    if (auto *dialog = qobject_cast<QDialog *>(window())) {
        if (accepted)
            dialog->accept();
        else
            dialog->reject();
    } else {
        window()->close();
    }
}
