#pragma once
// The window-modal sheet in which a note template is made or changed: its name, description, icon,
// category, the title and body templates a new note is filled from, and its parameters. It works on a copy and
// writes no files: Save hands the finished copy to onSave, Cancel calls onCancel, and the owner
// saves it and closes the sheet.

#include "QHCore/Collections/QHNoteTemplate.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>

class QHIconPickerPopover;
class QHTemplateOptionsPopover;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTableWidget;
class QTableWidgetItem;
class QToolButton;

class QHTemplateEditorSheet : public QDialog {
    Q_OBJECT
public:
    // Without a template the sheet makes a new one.
    explicit QHTemplateEditorSheet(const std::optional<QHTemplate> &noteTemplate, QWidget *parent = nullptr);

    std::function<void(const QHTemplate &)> onSave;
    std::function<void()> onCancel;

    const QHTemplate &workingTemplate() const { return m_template; }
    bool isNewTemplate() const { return m_isNewTemplate; }
    QLineEdit *nameField() const { return m_name; }
    QLineEdit *descriptionField() const { return m_description; }
    QLineEdit *categoryField() const { return m_category; }
    QLineEdit *titleTemplateField() const { return m_titleTemplate; }
    QPlainTextEdit *bodyEditor() const { return m_body; }
    QPushButton *saveButton() const { return m_save; }
    QToolButton *iconButton() const { return m_iconButton; }
    // The symbol chosen as the icon; none for the default icon.
    const std::optional<QString> &selectedIconSymbol() const { return m_selectedIcon; }
    // The table's controls are its editors: cellWidget gives a row's Type popup, Options button
    // or "Auto-tag" checkbox and Required checkbox, each carrying its row in the "row" property.
    QTableWidget *parameterTable() const { return m_parameters; }
    // Everything above the bottom bar, scrolled when the sheet is shorter than its rows.
    QScrollArea *formScrollArea() const { return m_form; }
    // The popovers last opened from the sheet, while they exist.
    QHIconPickerPopover *iconPickerPopover() const;
    QHTemplateOptionsPopover *optionsPopover() const;

    // The parameter types offered, in order.
    static const QList<QHPropertyType> &offeredTypes();
    // A variable name as stored: lower case, every character but a-z, 0-9 and "_" made "_".
    static QString variableName(const QString &text);

    void iconButtonClicked();
    // Appends param<n> labelled "Parameter <n>" and selects it.
    void addParameter();
    void removeParameter();
    void paramTypeChanged(int row, QHPropertyType type);
    void editOptionsClicked(int row);
    void autoTagToggled(int row, bool on);
    void paramRequiredChanged(int row, bool on);
    QPushButton *cancelButton() const { return m_cancel; }

    // Copies the fields into the working copy and hands it on; a blank name is refused with a beep.
    void saveClicked();
    void cancelClicked();

    // Escape, Ctrl+. and the window's close button cancel; only the owner closes the sheet.
    void reject() override;

private:
    class ParameterDelegate;
    void refreshIconButtonImage();
    void reloadParameters();
    void commitCellEdit(QTableWidgetItem *item);
    // Commits the cell being edited, if any.
    void endEditing();

    QHTemplate m_template;
    std::optional<QString> m_selectedIcon;
    QToolButton *m_iconButton = nullptr;
    QTableWidget *m_parameters = nullptr;
    QScrollArea *m_form = nullptr;
    bool m_reloading = false;
    QPointer<QHIconPickerPopover> m_iconPicker;
    QPointer<QHTemplateOptionsPopover> m_optionsPopover;
    bool m_isNewTemplate = false;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_description = nullptr;
    QLineEdit *m_category = nullptr;
    QLineEdit *m_titleTemplate = nullptr;
    QPlainTextEdit *m_body = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
};
