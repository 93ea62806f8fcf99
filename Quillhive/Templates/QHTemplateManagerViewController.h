#pragma once
// The note templates of the active collection in a sheet, in one of two modes fixed at creation:
// the manager, where templates are created, edited, duplicated and deleted, and the picker, where
// "Use Template" hands the chosen one to the caller. Templates are read and written only through
// the template store, read off the main thread; a save or removal made anywhere reloads the open
// list.

#include "QHCore/Collections/QHNoteTemplate.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QHTemplateEditorSheet;
class QLabel;
class QPushButton;
class QTableView;
class QToolButton;

class QHTemplateManagerViewController : public QWidget {
    Q_OBJECT
public:
    enum class Mode { manager, picker };

    explicit QHTemplateManagerViewController(Mode mode, QWidget *parent = nullptr);
    ~QHTemplateManagerViewController() override;

    // Makes the main window's "New from Template…" and "Manage Templates…" show these sheets.
    static void registerWithMainWindow();

    // What a row shows: the trimmed description or "No description", and the template's symbol
    // when the icon map has it, else "doc.text".
    static QString shownDescription(const QHTemplate &noteTemplate);
    static QString shownSymbol(const QHTemplate &noteTemplate);

    Mode mode() const { return m_mode; }
    QString title() const;
    const QList<QHTemplate> &templates() const { return m_templates; }
    std::function<void(const QHTemplate &)> onUseTemplate;

    QTableView *tableView() const { return m_table; }
    QLabel *emptyStateLabel() const { return m_emptyState; }
    QPushButton *primaryButton() const { return m_primary; }
    QPushButton *secondaryButton() const { return m_secondary; }
    // The toolbar's buttons in order (manager mode only): new, edit, duplicate, delete.
    QList<QToolButton *> toolbarButtons() const { return m_toolbarButtons; }
    // The editor while it is open.
    QHTemplateEditorSheet *editorSheet() const;

    void newTemplate();
    void editTemplate();
    void duplicateTemplate();
    void deleteTemplate();
    void useTemplate();
    void closeSheet();
    // Reads the list again off the main thread; an answer overtaken by a later reading is dropped.
    void templatesDidChange();
    // Whether a list has arrived since the sheet was made.
    bool isLoaded() const { return m_loaded; }

signals:
    // A list read from the store is shown.
    void templatesApplied();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    std::optional<QHTemplate> selectedTemplate() const;
    int selectedRow() const;
    void openEditor(const std::optional<QHTemplate> &noteTemplate);
    void closeEditor();
    void updateEmptyState();
    void updateButtons();
    void showError(const std::exception &error);
    void templatesLoaded(QList<QHTemplate> templates);

    Mode m_mode;
    QList<QHTemplate> m_templates;
    QTableView *m_table = nullptr;
    class Model;
    Model *m_model = nullptr;
    QLabel *m_emptyState = nullptr;
    QPushButton *m_primary = nullptr;
    QPushButton *m_secondary = nullptr;
    QList<QToolButton *> m_toolbarButtons;
    QPointer<QHTemplateEditorSheet> m_editorSheet;
    bool m_appeared = false;
    bool m_loaded = false;
    quint64 m_readings = 0;
};
