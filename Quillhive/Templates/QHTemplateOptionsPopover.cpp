/*
 * Keeps the option names in m_options and the ticked rows in m_defaultIndices; the table is only a
 * view of these two. Typed text comes in when the delegate commits its field: the table item
 * changes, and that change leads to commitOption. Data goes out again through reload, with
 * m_reloading raised so that the table's own writes are not taken for typing. Adding, removing,
 * ticking and Done end the open edit first, so that they work on the text as typed.
 */
#include "Quillhive/Templates/QHTemplateOptionsPopover.h"

#include "QHCore/TaskEdits/QHTaskLineText.h"

#include "Quillhive/Themes/QHEditorColors.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

// The option fields: borderless, "Option name" as placeholder; Return commits and appends a row.
class QHTemplateOptionsPopover::OptionDelegate : public QStyledItemDelegate {
public:
    explicit OptionDelegate(QHTemplateOptionsPopover *owner)
        : QStyledItemDelegate(owner)
        , m_owner(owner)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        auto *field = qobject_cast<QLineEdit *>(QStyledItemDelegate::createEditor(parent, option, index));
        if (field) {
            field->setFrame(false);
            field->setPlaceholderText(QStringLiteral("Option name"));
        }
        m_editor = field;
        return field;
    }

    // Commits and closes the open field, if any.
    void endEditing()
    {
        // The commit runs the slots connected to it, which may delete the field, so the pointer is
        // tested again before the close.
        if (QPointer<QWidget> editor = m_editor.data()) {
            emit commitData(editor);
            if (editor)
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // addOption ends the edit itself, which commits the typed text before the new row is
            // appended. Returning true keeps the base class from handling the same key press a
            // second time.
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && object == m_editor) {
                m_owner->addOption();
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    QHTemplateOptionsPopover *m_owner;
    // Mutable because createEditor is const. The view owns the field and deletes it after the
    // edit, which turns this pointer null, so a finished edit makes endEditing do nothing.
    mutable QPointer<QWidget> m_editor;
};

QHTemplateOptionsPopover::QHTemplateOptionsPopover(
    const QStringList &options, const QString &defaultValue, bool allowsMultiple, QWidget *parent)
    : QHPopover(parent)
    , m_options(options)
    , m_allowsMultiple(allowsMultiple)
{
    setBehavior(Behavior::semitransient);
    if (allowsMultiple) {
        // With the options Red, Green, Blue and the default "Blue, Red, Pink", the set holds three
        // names and rows 0 and 2 get ticked. A name given twice counts once.
        QSet<QString> wanted;
        for (const QString &piece : defaultValue.split(u',', Qt::SkipEmptyParts)) {
            // Spaces and tabs are trimmed; line breaks stay.
            const QString name = QHTaskLineText::trimmedSpacesAndTabs(piece).toString();
            // Both sides are compared in composed form, so an accented letter matches whether it
            // is stored as one character or as a letter with a combining mark. Case still counts.
            if (!name.isEmpty())
                wanted.insert(name.normalized(QString::NormalizationForm_C));
        }
        for (const QString &name : wanted) {
            for (int row = 0; row < m_options.size(); ++row) {
                // Stopping at the first match leaves a later row of the same name unticked.
                if (m_options[row].normalized(QString::NormalizationForm_C) == name) {
                    m_defaultIndices.insert(row);
                    break;
                }
            }
        }
    } else if (!defaultValue.isEmpty()) {
        // The text is neither split nor trimmed here: "Red, Blue" ticks only an option with
        // exactly that name.
        const QString wanted = defaultValue.normalized(QString::NormalizationForm_C);
        for (int row = 0; row < m_options.size(); ++row) {
            if (m_options[row].normalized(QString::NormalizationForm_C) == wanted) {
                m_defaultIndices.insert(row);
                break;
            }
        }
    }

    auto *content = new QWidget;
    content->setFixedSize(300, 300);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(12, 10, 12, 12);
    layout->setSpacing(0);
    auto *title = new QLabel(QStringLiteral("Options"), content);
    QFont titleFont = title->font();
    titleFont.setPointSize(12);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    QPalette secondary = title->palette();
    secondary.setColor(QPalette::WindowText, QHEditorColors::secondaryLabel());
    title->setPalette(secondary);
    layout->addWidget(title);
    layout->addSpacing(2);
    m_help = new QLabel(allowsMultiple ? QStringLiteral("Check one or more to set as defaults.")
                                       : QStringLiteral("Tick one option to set as the default. Click again to clear."),
        content);
    QFont helpFont = m_help->font();
    helpFont.setPointSize(11);
    m_help->setFont(helpFont);
    m_help->setWordWrap(true);
    m_help->setPalette(secondary);
    layout->addWidget(m_help);
    layout->addSpacing(6);

    // Column 0 holds the checkbox as a cell widget, column 1 the name as an item.
    m_table = new QTableWidget(0, 2, content);
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(22);
    m_table->setAlternatingRowColors(true);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setShowGrid(false);
    m_table->setFocusPolicy(Qt::StrongFocus);
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
        | QAbstractItemView::SelectedClicked);
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    m_table->setColumnWidth(0, 24);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // The table does not take ownership of a delegate; the popover does, as its parent.
    m_delegate = new OptionDelegate(this);
    m_table->setItemDelegateForColumn(1, m_delegate);
    layout->addWidget(m_table, 1);
    layout->addSpacing(8);

    auto *bar = new QHBoxLayout;
    bar->setSpacing(4);
    m_add = new QPushButton(content);
    m_add->setIcon(QHSymbolImage::icon(QStringLiteral("plus")));
    m_add->setAccessibleName(QStringLiteral("Add"));
    m_add->setFixedSize(26, 22);
    // In a dialog an auto-default button can answer Return, a key that belongs to the option
    // fields here.
    m_add->setAutoDefault(false);
    m_remove = new QPushButton(content);
    m_remove->setIcon(QHSymbolImage::icon(QStringLiteral("minus")));
    m_remove->setAccessibleName(QStringLiteral("Remove"));
    m_remove->setFixedSize(26, 22);
    m_remove->setAutoDefault(false);
    m_done = new QPushButton(QStringLiteral("Done"), content);
    m_done->setAutoDefault(false);
    bar->addWidget(m_add);
    bar->addWidget(m_remove);
    bar->addStretch();
    bar->addWidget(m_done);
    layout->addLayout(bar);

    connect(m_add, &QPushButton::clicked, this, &QHTemplateOptionsPopover::addOption);
    connect(m_remove, &QPushButton::clicked, this, &QHTemplateOptionsPopover::removeOption);
    connect(m_done, &QPushButton::clicked, this, &QHTemplateOptionsPopover::doneClicked);
    // The signal fires for changes made by code as well as by typing, hence the flag.
    connect(m_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (!m_reloading && item->column() == 1)
            commitOption(item->row(), item->text());
    });
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        [this] { m_remove->setEnabled(m_table->selectionModel()->hasSelection()); });
    setContentWidget(content);
    // Needs the table, the delegate and the connections above in place.
    reload();
    m_remove->setEnabled(false);
}

QList<int> QHTemplateOptionsPopover::defaultRows() const
{
    // A set has no order, so the rows are sorted to follow the option list.
    QList<int> rows(m_defaultIndices.cbegin(), m_defaultIndices.cend());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void QHTemplateOptionsPopover::reload()
{
    m_reloading = true;
    // Shrinking drops rows from the end, whichever option was removed. The loop then rewrites the
    // text and tick of each row that is left, so items and checkboxes belong to a position and not
    // to an option.
    m_table->setRowCount(int(m_options.size()));
    for (int row = 0; row < m_options.size(); ++row) {
        auto *item = m_table->item(row, 1);
        // Rows that were just added have no item yet.
        if (!item) {
            item = new QTableWidgetItem;
            m_table->setItem(row, 1, item);
        }
        item->setText(m_options[row]);
        updateCheckbox(row);
    }
    m_reloading = false;
}

void QHTemplateOptionsPopover::updateCheckbox(int row)
{
    auto *cell = m_table->cellWidget(row, 0);
    // The checkbox sits inside a plain widget whose layout centres it, so it has to be looked up
    // as a child. A row without one gets it on first use.
    QCheckBox *box = cell ? cell->findChild<QCheckBox *>() : nullptr;
    if (!box) {
        cell = new QWidget;
        auto *centre = new QHBoxLayout(cell);
        centre->setContentsMargins(0, 0, 0, 0);
        box = new QCheckBox(cell);
        centre->addWidget(box, 0, Qt::AlignCenter);
        m_table->setCellWidget(row, 0, cell);
        // The row is read from the property at the time of the click, not captured. The clicked
        // signal does not fire for setChecked, so updating a box below never comes back as a
        // toggle.
        connect(box, &QCheckBox::clicked, this, [this, box](bool on) { defaultToggled(box->property("row").toInt(), on); });
    }
    box->setProperty("row", row);
    // An option without a name cannot be ticked.
    box->setEnabled(!m_options[row].trimmed().isEmpty());
    box->setChecked(m_defaultIndices.contains(row));
}

void QHTemplateOptionsPopover::endEditing()
{
    m_delegate->endEditing();
}

void QHTemplateOptionsPopover::addOption()
{
    endEditing();
    m_options.append(QString());
    reload();
    const int row = int(m_options.size()) - 1;
    m_table->selectRow(row);
    m_table->scrollToBottom();
    QPointer<QTableWidget> table = m_table;
    // Editing starts once control is back in the event loop, since this call may come from inside
    // the key press of the field being closed. The row may be gone by then, so it is checked
    // again.
    QTimer::singleShot(0, m_table, [table, row] {
        if (table && row < table->rowCount())
            table->edit(table->model()->index(row, 1));
    });
    m_remove->setEnabled(m_table->selectionModel()->hasSelection());
}

void QHTemplateOptionsPopover::commitOption(int row, const QString &text)
{
    if (row < 0 || row >= m_options.size())
        return;
    // Stored first, because the tick and the checkbox below depend on the trimmed text.
    m_options[row] = text.trimmed();
    if (m_options[row].isEmpty())
        m_defaultIndices.remove(row);
    m_reloading = true;
    // Typing " Red " stores "Red", and the cell is then corrected to match. The flag stops that
    // correction from calling this method again.
    if (m_table->item(row, 1) && m_table->item(row, 1)->text() != m_options[row])
        m_table->item(row, 1)->setText(m_options[row]);
    m_reloading = false;
    updateCheckbox(row);
}

void QHTemplateOptionsPopover::removeOption()
{
    endEditing();
    const QModelIndexList selected = m_table->selectionModel()->selectedRows();
    // Without a selection nothing is removed, though an open edit has been committed by now.
    if (selected.isEmpty())
        return;
    const int removed = selected.first().row();
    if (removed >= m_options.size())
        return;
    m_options.removeAt(removed);
    // Rows below the removed one move up by one, and their ticks with them. With ticks on 0, 2 and
    // 3, removing row 2 leaves 0 and 2: the tick on 2 goes, and 3 becomes 2.
    QSet<int> moved;
    for (int row : std::as_const(m_defaultIndices)) {
        if (row < removed)
            moved.insert(row);
        else if (row > removed)
            moved.insert(row - 1);
    }
    m_defaultIndices = moved;
    reload();
    m_table->clearSelection();
    // The row that moved into the gap is selected, or the new last row if the end was removed:
    // taking row 2 of three gives min(2, 1) = 1. An emptied list gives -1 and no selection.
    const int next = std::min(removed, int(m_options.size()) - 1);
    if (next >= 0)
        m_table->selectRow(next);
    m_remove->setEnabled(m_table->selectionModel()->hasSelection());
}

void QHTemplateOptionsPopover::defaultToggled(int row, bool on)
{
    if (row < 0 || row >= m_options.size())
        return;
    endEditing();
    // In multiple choice the clicked box already shows its new state and no other row changes, so
    // the table needs no refresh.
    if (m_allowsMultiple) {
        if (on)
            m_defaultIndices.insert(row);
        else
            m_defaultIndices.remove(row);
        return;
    }
    // In single choice a new tick replaces the old one, and reload clears the other box on screen.
    // Unticking leaves the set empty.
    m_defaultIndices.clear();
    if (on)
        m_defaultIndices.insert(row);
    reload();
}

QString QHTemplateOptionsPopover::defaultText() const
{
    QStringList names;
    for (int row : defaultRows()) {
        if (row < m_options.size())
            names.append(m_options[row]);
    }
    // Gives an empty string when nothing is ticked.
    if (!m_allowsMultiple)
        return names.value(0);
    // Ticks on rows 2 and 0 of Red, Green, Blue give "Red, Blue": list order, not the order of
    // ticking.
    return names.join(QStringLiteral(", "));
}

void QHTemplateOptionsPopover::doneClicked()
{
    endEditing();
    // The callback may delete this popover, so close is called only if it still exists.
    QPointer<QHTemplateOptionsPopover> self(this);
    if (onSave)
        onSave(m_options, defaultText());
    if (self)
        close();
}
