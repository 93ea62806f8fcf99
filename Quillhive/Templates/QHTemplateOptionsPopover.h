#pragma once
// A popover for the option list of one template parameter: options are added, renamed and
// removed, and ticked as the default (one at most in single choice, any number in multiple
// choice). It works on its own copy; only Done hands the options and the default text back.

#include "Quillhive/Widgets/QHPopover.h"

#include <QList>
#include <QSet>
#include <QStringList>

#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

class QHTemplateOptionsPopover : public QHPopover {
    Q_OBJECT
public:
    // The ticks come from the default text: in single choice the first option equal to the whole
    // text; in multiple choice the first option equal to each comma-separated piece, trimmed of
    // spaces and tabs. Names matching no option are dropped.
    QHTemplateOptionsPopover(const QStringList &options, const QString &defaultValue, bool allowsMultiple,
        QWidget *parent = nullptr);

    // Told once, on Done, with every row in order and the default text built from the ticks.
    std::function<void(const QStringList &options, const QString &defaultValue)> onSave;

    const QStringList &options() const { return m_options; }
    QList<int> defaultRows() const;
    QTableWidget *tableView() const { return m_table; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *removeButton() const { return m_remove; }
    QPushButton *doneButton() const { return m_done; }
    QLabel *helpLabel() const { return m_help; }

    // Ends any edit, appends an empty row, selects it and starts editing it on the next turn.
    void addOption();
    // Ends any edit and removes the selected row; ticks stay on their options.
    void removeOption();
    // A row's checkbox after it flipped.
    void defaultToggled(int row, bool on);
    void doneClicked();
    // The text of an option field when its edit ends: stored trimmed; an empty name loses its tick.
    void commitOption(int row, const QString &text);
    // Commits the edit in progress, if any.
    void endEditing();

private:
    void reload();
    void updateCheckbox(int row);
    QString defaultText() const;

    QStringList m_options;
    QSet<int> m_defaultIndices;
    bool m_allowsMultiple;
    bool m_reloading = false;
    QTableWidget *m_table = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_remove = nullptr;
    QPushButton *m_done = nullptr;
    QLabel *m_help = nullptr;
    class OptionDelegate;
    OptionDelegate *m_delegate = nullptr;
};
