/*
 * Edits a list of toolbar item identifiers shown as rows of text. The list widget is the only
 * store: the constructor fills it, the buttons change it through addItem, removeCurrent and
 * moveCurrent, and items() reads it back in row order. No toolbar is changed here, so whoever
 * opens the dialog has to read items() after it is accepted.
 */
#include "Quillhive/MainWindow/QHToolbarCustomizeDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

QHToolbarCustomizeDialog::QHToolbarCustomizeDialog(const QStringList &items, const QStringList &allowed, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Customize Toolbar"));
    auto *layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->addItems(items);
    layout->addWidget(m_list);

    auto *row = new QHBoxLayout;
    m_allowed = new QComboBox(this);
    QStringList choices = allowed;
    // The allowed items may name one twice, as QHToolbarIdentifiers::allowedList() does with the
    // spaces; the box offers each once.
    choices.removeDuplicates();
    m_allowed->addItems(choices);
    auto *add = new QPushButton(QStringLiteral("Add"), this);
    auto *remove = new QPushButton(QStringLiteral("Remove"), this);
    auto *up = new QPushButton(QStringLiteral("Move Up"), this);
    auto *down = new QPushButton(QStringLiteral("Move Down"), this);
    row->addWidget(m_allowed, 1);
    row->addWidget(add);
    row->addWidget(remove);
    row->addWidget(up);
    row->addWidget(down);
    layout->addLayout(row);
    connect(add, &QPushButton::clicked, this, [this] { addItem(m_allowed->currentText()); });
    connect(remove, &QPushButton::clicked, this, &QHToolbarCustomizeDialog::removeCurrent);
    connect(up, &QPushButton::clicked, this, [this] { moveCurrent(-1); });
    connect(down, &QPushButton::clicked, this, [this] { moveCurrent(1); });

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QStringList QHToolbarCustomizeDialog::items() const
{
    QStringList result;
    for (int row = 0; row < m_list->count(); ++row)
        result.append(m_list->item(row)->text());
    return result;
}

void QHToolbarCustomizeDialog::addItem(const QString &identifier)
{
    // The box's text is empty when it has no choices.
    if (identifier.isEmpty())
        return;
    // Goes in below the chosen row, or at the end when none is chosen: with row 1 chosen, the new
    // row is 2. It then becomes the chosen row, so several additions stay in the order they were
    // made.
    const int row = m_list->currentRow() >= 0 ? m_list->currentRow() + 1 : m_list->count();
    m_list->insertItem(row, identifier);
    m_list->setCurrentRow(row);
}

void QHToolbarCustomizeDialog::removeCurrent()
{
    // takeItem gives up ownership, so the row is deleted here. With no chosen row it returns null,
    // and the delete does nothing.
    delete m_list->takeItem(m_list->currentRow());
}

void QHToolbarCustomizeDialog::moveCurrent(int delta)
{
    const int row = m_list->currentRow();
    const int target = row + delta;
    if (row < 0 || target < 0 || target >= m_list->count())
        return;
    // The row is taken out before the insertion, so the target counts in the shortened list:
    // moving B down in A B C leaves A C, and inserting at 2 gives A C B.
    m_list->insertItem(target, m_list->takeItem(row));
    // Chosen again, so that further clicks keep moving the same item.
    m_list->setCurrentRow(target);
}
