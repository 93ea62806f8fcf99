#pragma once
// The form that asks for a template's parameter values before its note is made: one labelled
// control per parameter, filled with its default, and Create, which checks the required ones.

#include "QHCore/Collections/QHNoteTemplate.h"

#include <QMap>
#include <QString>
#include <QWidget>

#include <functional>

class QPushButton;

class QHTemplateParameterFormViewController : public QWidget {
    Q_OBJECT
public:
    explicit QHTemplateParameterFormViewController(QHTemplate noteTemplate, QWidget *parent = nullptr);

    // Called after the form closed.
    std::function<void(const QMap<QString, QString> &values)> onConfirm;
    std::function<void()> onCancel;

    const QHTemplate &noteTemplate() const { return m_template; }
    // "Create from “Name”".
    QString title() const;
    // The control of each parameter by its name.
    const QMap<QString, QWidget *> &fieldMap() const { return m_fieldMap; }
    QPushButton *createButton() const { return m_createButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

    // One string per parameter that has a control.
    QMap<QString, QString> collectValues() const;
    // The labels of the required parameters without a value, in template order.
    QStringList missingLabels(const QMap<QString, QString> &values) const;
    // The missing-fields alert's text.
    static QString missingText(const QStringList &labels);

    void createClicked();
    void cancelClicked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildView();
    QWidget *makeControl(const QHTemplateParameter &parameter);
    void dismiss(bool accepted);

    QHTemplate m_template;
    QMap<QString, QWidget *> m_fieldMap;
    QPushButton *m_createButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    bool m_focused = false;
};
