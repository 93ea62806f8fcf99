/*
 * Edits a view's columns as a private list of entries that are on or off. The constructor builds
 * the list from the view's columns and the offered fields, then draws it with reloadTable. Ticking
 * changes an entry in place; moving and adding change the list and redraw the table, so a row
 * number is also a list index. apply turns the entries that are on into new columns with their
 * remembered widths and calls m_onApply before it closes the popover.
 */
#include "Quillhive/DatabaseViews/QHItemColumnsViewController.h"

#include "Quillhive/DatabaseViews/QHEditorMenus.h"
#include "Quillhive/DatabaseViews/QHNativeDatabaseWindowController.h"
#include "Quillhive/Widgets/QHControlStyle.h"
#include "Quillhive/Widgets/QHPopover.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Built on first use and shared by every chooser in the process. The reference lets the setter
// replace it; while it is empty, addComputed runs the dialog itself.
QHItemColumnsViewController::ComputedPresenter &computedPresenter()
{
    static QHItemColumnsViewController::ComputedPresenter presenter;
    return presenter;
}

// The label colour for an entry that is on, the secondary one for one that is off.
QColor entryColour(const QPalette &palette, bool on)
{
    return on ? palette.color(QPalette::WindowText) : QHControlStyle::secondaryLabelColor(palette);
}

} // namespace

void QHItemColumnsViewController::setComputedPresenter(ComputedPresenter presenter)
{
    computedPresenter() = std::move(presenter);
}

// The entry order is the column order that apply will produce: the view's item columns, then the
// other offered fields, turned off. With columns B, A and offered fields A, B, C the list starts
// as B on, A on, C off, before the pinned field goes to the front.
QHItemColumnsViewController::QHItemColumnsViewController(const QHDatabaseView &view,
    const QList<QHItemFieldGroup> &groups, const QList<QHPropertyDefinition> &properties,
    std::function<void(const QList<QHDatabaseColumn> &)> onApply, QWidget *parent)
    : QWidget(parent)
    , m_properties(properties)
    , m_onApply(std::move(onApply))
{
    setObjectName(QStringLiteral("itemColumnsChooser"));
    QList<QHItemField> offered;
    for (const QHItemFieldGroup &group : groups)
        offered.append(group.fields);
    for (const QHItemField &field : std::as_const(offered)) {
        if (field.shape(properties).kind == QHItemFieldShape::Kind::date)
            m_dateFields.append(field);
    }
    QList<QHItemField> current;
    for (const QHDatabaseColumn &column : view.columns) {
        const auto *field = std::get_if<QHItemField>(&column.kind);
        if (!field)
            continue;
        current.append(*field);
        // Widths are kept by field key, not by column id, because apply gives its columns new ids.
        if (column.width)
            m_widths.insert(field->key(), *column.width);
    }
    for (const QHItemField &field : std::as_const(current))
        m_entries.append({ field, true });
    for (const QHItemField &field : std::as_const(offered)) {
        if (!current.contains(field))
            m_entries.append({ field, false });
    }
    // The pinned field may be among the columns, among the unticked fields or absent. Moving it
    // keeps the order of the others: B, Row, C becomes Row, B, C. It is turned on because it may
    // have come from the unticked fields.
    const auto pinned = std::ranges::find_if(m_entries, [](const Entry &e) { return e.field == pinnedField(); });
    if (pinned != m_entries.end()) {
        const qsizetype at = pinned - m_entries.begin();
        m_entries.move(at, 0);
        m_entries.first().isOn = true;
    } else {
        m_entries.prepend({ pinnedField(), true });
    }

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(10);
    auto *title = new QLabel(QStringLiteral("Columns"), this);
    title->setFont(QHControlStyle::systemFont(this, 15, QFont::DemiBold));
    stack->addWidget(title);
    auto *note = new QLabel(QStringLiteral("Row is pinned and stays put while the rest scroll. Drag headers in the "
                                           "table to reorder the others."),
        this);
    note->setWordWrap(true);
    QHControlStyle::makeSecondaryLabel(note, 11, QFont::Normal);
    stack->addWidget(note);

    m_table = new QTableWidget(0, 2, this);
    m_table->setObjectName(QStringLiteral("columnsTable"));
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(22);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setShowGrid(false);
    m_table->setColumnWidth(0, 24);
    m_table->setColumnWidth(1, 260);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_table->setFixedSize(300, 280);
    stack->addWidget(m_table);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    const auto button = [this, buttons](const QString &text) { return QHEditorMenus::addButton(this, buttons, text); };
    connect(button(QStringLiteral("Move Up")), &QPushButton::clicked, this, &QHItemColumnsViewController::moveColumnUp);
    connect(button(QStringLiteral("Move Down")), &QPushButton::clicked, this,
        &QHItemColumnsViewController::moveColumnDown);
    m_newComputed = button(QStringLiteral("New Computed…"));
    // With no date field, both ends could only be the current moment.
    m_newComputed->setEnabled(!m_dateFields.isEmpty());
    connect(m_newComputed, &QPushButton::clicked, this, &QHItemColumnsViewController::addComputed);
    buttons->addStretch(1);
    QPushButton *applyButton = button(QStringLiteral("Apply"));
    applyButton->setDefault(true);
    connect(applyButton, &QPushButton::clicked, this, &QHItemColumnsViewController::apply);
    stack->addLayout(buttons);
    QHEditorMenus::runOnReturn(this, [this] { apply(); });
    reloadTable();
}

// Rebuilds the rows from m_entries. Clearing the contents also drops the selection, so a caller
// that wants a row selected has to select it afterwards, as moveColumn and addComputed do.
void QHItemColumnsViewController::reloadTable()
{
    m_table->clearContents();
    m_table->setRowCount(int(m_entries.size()));
    for (int row = 0; row < m_entries.size(); ++row) {
        const Entry &entry = m_entries.at(row);
        const bool pinned = entry.field == pinnedField();
        auto *holder = new QWidget;
        auto *centred = new QHBoxLayout(holder);
        centred->setContentsMargins(0, 0, 0, 0);
        centred->setAlignment(Qt::AlignCenter);
        auto *box = new QCheckBox(holder);
        box->setChecked(entry.isOn || pinned);
        box->setEnabled(!pinned);
        // The number stays right for the life of the box, because a move or an insertion rebuilds
        // the rows with new boxes.
        box->setProperty("tag", row);
        // clicked comes from the user and not from setChecked, so filling the table doesn't call
        // toggle.
        connect(box, &QCheckBox::clicked, this, [this, box](bool on) {
            const int tag = box->property("tag").toInt();
            toggle(tag, on);
            // Only the label's colour changes: the selection stays for Move Up and Down.
            if (QTableWidgetItem *label = m_table->item(tag, 1))
                label->setForeground(entryColour(palette(), on));
        });
        centred->addWidget(box);
        m_table->setCellWidget(row, 0, holder);
        auto *item = new QTableWidgetItem(entry.field.headerLabel());
        QFont font = QHControlStyle::systemFont(this, 12, pinned ? QFont::DemiBold : QFont::Normal);
        item->setFont(font);
        item->setForeground(entryColour(palette(), entry.isOn));
        m_table->setItem(row, 1, item);
    }
}

// Changes the list and leaves the table alone; the click handler recolours the label. Numbers
// outside the list are ignored. Turning the pinned row off here doesn't affect the result, since
// apply puts that field in regardless.
void QHItemColumnsViewController::toggle(int row, bool on)
{
    if (row < 0 || row >= m_entries.size())
        return;
    m_entries[row].isOn = on;
}

void QHItemColumnsViewController::moveColumnUp()
{
    moveColumn(-1);
}

void QHItemColumnsViewController::moveColumnDown()
{
    moveColumn(1);
}

// step is -1 or 1, so a move swaps two neighbours. Nothing happens without a selection, past
// either end, or when one of the two is pinned: in Row, A, B, moving A up would aim at row 0 and
// is refused, which keeps Row first.
void QHItemColumnsViewController::moveColumn(int step)
{
    const QModelIndexList selected = m_table->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    const int row = selected.first().row();
    const int target = row + step;
    if (row < 0 || row >= m_entries.size() || target < 0 || target >= m_entries.size())
        return;
    if (m_entries.at(row).field == pinnedField() || m_entries.at(target).field == pinnedField())
        return;
    m_entries.swapItemsAt(row, target);
    reloadTable();
    // Lets repeated clicks carry the same column further.
    m_table->selectRow(target);
}

void QHItemColumnsViewController::addComputed()
{
    QList<QHItemDateOperand> operands;
    // The pop-ups are filled in this order, so a pop-up's index is also an index into operands.
    // The current moment comes last.
    for (const QHItemField &field : std::as_const(m_dateFields))
        operands.append(QHItemDateOperand::field(field.key()));
    operands.append(QHItemDateOperand::now());
    // Without a presenter the dialog waits for the user, so a visible window is required; with
    // one, a hidden window will do.
    if (!window() || (!window()->isVisible() && !computedPresenter()))
        return;

    // The dialog lives on the stack and owns the controls made below, so name and popups can still
    // be read after it has closed, until this method returns.
    QDialog dialog(window());
    dialog.setWindowTitle(QStringLiteral("New Computed Column"));
    dialog.setWindowModality(Qt::WindowModal);
    auto *layout = new QVBoxLayout(&dialog);
    auto *message = new QLabel(QStringLiteral("<b>New Computed Column</b>"), &dialog);
    auto *informative = new QLabel(QStringLiteral("Count the days from one date to another. A count goes negative "
                                                  "when the second date is earlier."),
        &dialog);
    informative->setWordWrap(true);
    layout->addWidget(message);
    layout->addWidget(informative);
    auto *accessory = new QWidget(&dialog);
    accessory->setFixedWidth(280);
    auto *fields = new QVBoxLayout(accessory);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(6);
    auto *name = new QLineEdit(accessory);
    name->setObjectName(QStringLiteral("nameField"));
    name->setPlaceholderText(QStringLiteral("Column name"));
    name->setFixedSize(280, 24);
    fields->addWidget(name);
    QComboBox *popups[2] = {};
    const QStringList labels { QStringLiteral("From"), QStringLiteral("To") };
    for (int i = 0; i < 2; ++i) {
        auto *label = new QLabel(labels.at(i), accessory);
        QHControlStyle::makeSecondaryLabel(label, 11, QFont::Normal);
        fields->addWidget(label);
        popups[i] = new QComboBox(accessory);
        popups[i]->setObjectName(i == 0 ? QStringLiteral("fromPopup") : QStringLiteral("toPopup"));
        popups[i]->setFixedSize(280, 25);
        for (const QHItemDateOperand &operand : std::as_const(operands))
            popups[i]->addItem(operand.displayName());
        fields->addWidget(popups[i]);
    }
    popups[0]->setCurrentIndex(0);
    // With one date field the second operand is the current moment; with two or more it is the
    // next date field. A lone operand serves both ends.
    popups[1]->setCurrentIndex(operands.size() > 1 ? 1 : int(operands.size()) - 1);
    layout->addWidget(accessory);
    auto *buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("Create"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    name->setFocus();
    const bool create = computedPresenter() ? computedPresenter()(dialog) : dialog.exec() == QDialog::Accepted;
    if (!create)
        return;
    // A combo box without a current item gives -1, so both numbers are checked before they index
    // operands.
    const int fromIndex = popups[0]->currentIndex();
    const int toIndex = popups[1]->currentIndex();
    if (fromIndex < 0 || toIndex < 0 || fromIndex >= operands.size() || toIndex >= operands.size())
        return;
    const QHItemDateOperand from = operands.at(fromIndex);
    const QHItemDateOperand to = operands.at(toIndex);
    // A blank name is replaced by one made from the operands: for two shown as Start and End,
    // "Days Start → End".
    QString label = QHNativeDatabaseWindowController::trimmedName(name->text());
    if (label.isEmpty())
        label = QStringLiteral("Days ") + from.displayName() + QStringLiteral(" → ") + to.displayName();
    const QHItemComputed computed { QUuid::createUuid(), label, QHItemComputedExpression::daysBetween(from, to) };
    // The new column goes right after the last entry that is on. For Row on, A off, B on, C off,
    // at ends as 3, between B and C.
    qsizetype at = 0;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).isOn)
            at = i + 1;
    }
    m_entries.insert(at, { QHItemField(QHItemField::Case { computed }), true });
    reloadTable();
    m_table->selectRow(int(at));
}

// The pinned field is put in first and skipped in the loop, so it leads and appears once, whatever
// its entry holds.
void QHItemColumnsViewController::apply()
{
    QList<QHItemField> fields { pinnedField() };
    for (const Entry &entry : std::as_const(m_entries)) {
        if (entry.isOn && entry.field != pinnedField())
            fields.append(entry.field);
    }
    // Unchanged fields get new columns with new ids too. A field with no remembered width gets
    // nullopt rather than zero.
    QList<QHDatabaseColumn> columns;
    for (const QHItemField &field : std::as_const(fields)) {
        const auto width = m_widths.constFind(field.key());
        columns.append(QHDatabaseColumn { QUuid::createUuid(), field,
            width == m_widths.cend() ? std::nullopt : std::optional(*width) });
    }
    if (m_onApply)
        m_onApply(columns);
    if (popover)
        popover->close();
}
