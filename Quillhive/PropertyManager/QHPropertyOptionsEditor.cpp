/*
 * Turns edits of a property's option rows into a plan, then applies it to the schema and, when the
 * plan touches them, to the notes. Cell edits, additions and removals change the row model and set
 * its dirty flag; commitOptionChanges reads the rows back with the pending removals and chooses
 * between doing nothing, a plain schema save and a rewrite run. Once a commit has a plan, it ends
 * by reloading the rows for the same property. Removing an option may first count notes off the
 * main thread and then ask, so the row, property and option are checked again when the count or
 * the answer arrives.
 */
#include "QHPropertyOptionsEditor.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/NoteFiles/QHNoteFileService.h"
#include "QHCore/PropertyStores/QHPropertyRewriterIndex.h"
#include "QHCore/PropertyStores/QHPropertySchemaStore.h"
#include "QHCore/Rewrites/QHPropertyWriteQueue.h"
#include "QHCore/TaskEdits/QHTaskLineText.h"
#include "QHPlatform/QHOffMain.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/PropertyManager/QHPropertyManagerRewrites.h"
#include "Quillhive/PropertyManager/QHPropertyManagerViewController.h"
#include "Quillhive/Themes/QHEditorColors.h"
#include "Quillhive/Widgets/QHAlertSheet.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString trimmed(const QString &text)
{
    return QHTaskLineText::trimmedSpacesAndTabs(text).toString();
}

// Every keystroke in a New Value cell reaches its row, so a commit never misses a value being typed.
class NewValueDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The cells hold strings, for which the default factory makes a line edit. An editor of
        // another kind gets no per-keystroke commit.
        if (auto *field = qobject_cast<QLineEdit *>(editor)) {
            // createEditor is const, but the delegate is both the receiver of the connection and
            // the emitter of the non-const commitData signal.
            auto *self = const_cast<NewValueDelegate *>(this);
            // textEdited fires for the user's typing but not for setText, so the view writing a
            // model value back into the field does not set off another commit.
            connect(field, &QLineEdit::textEdited, self, [self, field] { emit self->commitData(field); });
        }
        return editor;
    }
};

} // namespace

// ---- The rows ----

void QHPropertyOptionsModel::setRows(QList<Row> rows)
{
    // A reset makes the view drop its selection, current cell and open editor. The dirty flag is
    // left alone here, unlike in append and removeRowAt.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void QHPropertyOptionsModel::append(Row row)
{
    // The range is read before the row goes in: with three rows it is 3 to 3, the place the new
    // row will take.
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size()));
    m_rows.append(std::move(row));
    endInsertRows();
    isDirty = true;
}

void QHPropertyOptionsModel::removeRowAt(int row)
{
    // beginRemoveRows needs a row that exists, so one out of range is ignored and leaves the model
    // unmarked.
    if (row < 0 || row >= m_rows.size())
        return;
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
    isDirty = true;
}

int QHPropertyOptionsModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent asks for the children of a cell, and a flat table has none.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int QHPropertyOptionsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant QHPropertyOptionsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return section == currentColumn ? QStringLiteral("Current") : QStringLiteral("New Value");
    return {};
}

QVariant QHPropertyOptionsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows[index.row()];
    const bool current = index.column() == currentColumn;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return current ? row.original.value_or(QString()) : row.newValue;
    case Qt::ForegroundRole:
        if (current)
            return row.original ? QHEditorColors::secondaryLabel() : QHEditorColors::tertiaryLabel();
        if (row.original && row.newValue != *row.original)
            return QHEditorColors::systemOrange();
        break;
    }
    return {};
}

Qt::ItemFlags QHPropertyOptionsModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Current stays read-only even while editing is allowed, because the original is what ties a
    // row to the option as stored.
    if (index.column() == newColumn && m_editable)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool QHPropertyOptionsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || index.column() != newColumn || index.row() < 0 || index.row() >= m_rows.size())
        return false;
    const QString text = trimmed(value.toString());
    // An unchanged value counts as success but emits nothing, which matters while typing. After
    // “In” the user types a space: the trimmed text is still “In”, so no dataChanged makes the
    // view rewrite the open field, and the space stays there for “In progress”.
    if (text == m_rows[index.row()].newValue)
        return true;
    m_rows[index.row()].newValue = text;
    isDirty = true;
    emit dataChanged(index, index);
    return true;
}

// ---- The editor ----

QHPropertyOptionsEditor::QHPropertyOptionsEditor(QHPropertyManagerViewController &manager, QWidget *parent)
    : QWidget(parent)
    , m_manager(manager)
    , m_model(new QHPropertyOptionsModel(this))
    , m_table(new QTableView)
    , m_addButton(new QToolButton)
    , m_removeButton(new QToolButton)
{
    m_table->setModel(m_model);
    // The view does not take ownership of a column delegate, so the table is made its parent to
    // have it deleted along with the table.
    m_table->setItemDelegateForColumn(QHPropertyOptionsModel::newColumn, new NewValueDelegate(m_table));
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(
        QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(20);
    m_table->setShowGrid(false);
    m_table->setMinimumWidth(200);
    m_table->setFixedHeight(120);
    QHeaderView *header = m_table->horizontalHeader();
    header->setMinimumSectionSize(60);
    header->resizeSection(QHPropertyOptionsModel::currentColumn, 120);
    header->setStretchLastSection(true);

    for (auto [button, text, name] : { std::tuple { m_addButton, QStringLiteral("+"), QStringLiteral("Add Option") },
             std::tuple { m_removeButton, QStringLiteral("−"), QStringLiteral("Remove Option") } }) {
        button->setText(text);
        // The button text is a bare sign, so the accessible name and the tooltip say what the
        // button does.
        button->setAccessibleName(name);
        button->setToolTip(name);
        button->setAutoRaise(true);
    }
    connect(m_addButton, &QToolButton::clicked, this, &QHPropertyOptionsEditor::addOptionClicked);
    connect(m_removeButton, &QToolButton::clicked, this, &QHPropertyOptionsEditor::removeOptionClicked);
    QLabel *caption = qhPropertyManagerSecondaryLabel(QStringLiteral("Changes apply immediately"), 10);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    buttons->addWidget(m_addButton);
    buttons->addWidget(m_removeButton);
    buttons->addStretch(1);
    buttons->addWidget(caption);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The table, buttons and caption were made without a parent; putting them in this widget's
    // layouts hands them to the editor, which then deletes them.
    layout->addWidget(m_table);
    layout->addLayout(buttons);
}

void QHPropertyOptionsEditor::showOptions(const QHPropertyDefinition &definition)
{
    // The ID has to be set first, since reloadOptionRows ignores options of any property but the
    // current one.
    m_propertyID = definition.id;
    reloadOptionRows(definition.options, definition.id);
    // The reload keeps the dirty flag as it was, so edits left from the property shown before
    // would otherwise still count as pending.
    m_model->isDirty = false;
}

void QHPropertyOptionsEditor::reloadOptionRows(const QStringList &options, const QUuid &propertyID)
{
    // A commit can finish after the pane has moved on to another property; its options must not
    // replace the rows now shown.
    if (m_propertyID != propertyID)
        return;
    QList<QHPropertyOptionsModel::Row> rows;
    // Both columns start out equal, which is what marks a row as unchanged.
    for (const QString &option : options)
        rows.append({ option, option });
    // The flag is put back after the rows are replaced, so a reload neither marks nor drops
    // pending edits. A caller that wants it cleared does so itself.
    const bool dirty = m_model->isDirty;
    m_model->setRows(std::move(rows));
    m_model->isDirty = dirty;
}

void QHPropertyOptionsEditor::setEditable(bool editable)
{
    // Remembered as well as applied, because the count in removeOptionClicked disables the Remove
    // button for a while and needs this value to restore it.
    m_editable = editable;
    m_model->setEditable(editable);
    m_addButton->setEnabled(editable);
    m_removeButton->setEnabled(editable);
}

void QHPropertyOptionsEditor::endEditing()
{
    // The field being edited ends first: its own end-of-editing handler runs (a value, the name,
    // the description), then the rows are read.
    QWidget *window = m_manager.window();
    // The window's own focus widget is asked, which is known even while the window is not the
    // active one. Focus outside the manager is left where it is.
    if (QWidget *focused = window ? window->focusWidget() : nullptr; focused && m_manager.isAncestorOf(focused))
        focused->clearFocus();
    // The open cell editor need not be the widget handled above, so it is ended on its own. With
    // no current cell there is no widget and nothing happens.
    if (QWidget *editor = m_table->indexWidget(m_table->currentIndex()))
        editor->clearFocus();
}

bool QHPropertyOptionsEditor::commitOptionChanges()
{
    // Ending an edit below runs other handlers, and one of them may ask for a commit again. The
    // inner call gives up and leaves the work to the outer one.
    if (m_isCommitting)
        return false;
    m_isCommitting = true;
    // The guard lowers the flag on every way out, exceptions included; a flag left up would block
    // all later commits.
    const auto done = qScopeGuard([this] { m_isCommitting = false; });
    // Drops edits and removals together. A removal records an option but no property, so one left
    // behind would enter the plan of whichever property is committed next.
    const auto drop = [this] {
        m_model->isDirty = false;
        m_pendingRemovals.clear();
        return false;
    };
    if (m_propertyID && QHBuiltInProperties::isBuiltIn(*m_propertyID))
        return drop();
    endEditing();
    // A removal still gets past this check, since removeRowAt has set the flag before the commit
    // starts.
    if (!m_model->isDirty)
        return false;
    if (!m_propertyID)
        return drop();
    // The definition is read afresh from the store, so saving replaces the options and keeps the
    // name and type as they are stored now. A failed load leaves this empty and is treated like a
    // property that is gone.
    std::optional<QHPropertyDefinition> stored;
    try {
        for (const QHPropertyDefinition &definition : QHPropertySchemaStore::shared().loadAll())
            if (definition.id == *m_propertyID) {
                stored = definition;
                break;
            }
    } catch (const QHError &) {
    }
    // Edits of a property that has gone never reach another.
    if (!stored)
        return drop();
    // The flag and the removals are taken before anything is saved or shown, so each removal
    // enters one plan only, even if that plan then fails.
    m_model->isDirty = false;
    const QList<QHPropertyRewriter::OptionRemoval> removals = std::exchange(m_pendingRemovals, {});
    QList<QHPropertyRewriter::OptionRow> rows;
    for (const QHPropertyOptionsModel::Row &row : m_model->rows())
        rows.append({ row.original, row.newValue });
    const QHPropertyRewriter::OptionPlan plan = QHPropertyRewriter::optionPlan(rows, removals);
    // This is the case when a value was changed and then typed back. The rows are still reloaded,
    // so an added row that contributed no option disappears.
    if (plan.options == stored->options && !plan.changesNotes()) {
        reloadOptionRows(stored->options, stored->id);
        return false;
    }
    // The stored definition stays untouched beside the copy, as the failure paths and the run's
    // Cancel need the old list.
    QHPropertyDefinition changed = *stored;
    changed.options = plan.options;
    // Only a plan that changes notes needs a writable collection; a change to the list alone goes
    // on to the schema save.
    if (plan.changesNotes() && !QHCollectionStore::shared().isActiveCollectionWritable()) {
        m_manager.showErrorAlert(QHNoteFileError(QHNoteFileError::Case::collectionReadOnly));
        reloadOptionRows(stored->options, stored->id);
        return false;
    }
    // The flag is up just for the duration of the update, so code reacting to the schema change
    // can tell this save from one made elsewhere through isSelfSaving.
    const auto save = [this, changed] {
        m_isSelfSaving = true;
        const auto saved = qScopeGuard([this] { m_isSelfSaving = false; });
        QHPropertySchemaStore::shared().update(changed);
    };
    if (!plan.changesNotes()) {
        try {
            save();
        } catch (const QHError &error) {
            // The old rows return before the alert, so the table already shows the stored list
            // while the error is read.
            reloadOptionRows(stored->options, stored->id);
            m_manager.showErrorAlert(error);
            return false;
        }
        m_manager.refreshDefinitionsQuietly();
        reloadOptionRows(plan.options, stored->id);
        return false;
    }
    // The run saves the list once its journal is open; its Cancel puts the old list back.
    auto saved = std::make_shared<bool>(false);
    // The first callback writes the new list and the second writes the old one back. The second
    // captures only values and calls a static method, so it does not depend on this editor.
    QHPropertyManagerRewrites::runOptionChange(
        m_manager, changed,
        QHPropertyRewriter::ChangeOptions {
            changed.name, changed.type == QHPropertyType::multiSelect, plan.renames, plan.cleared },
        [save, saved] {
            // The order matters: if the save throws, the flag stays false, the old rows come back
            // and the commit returns false.
            save();
            *saved = true;
        },
        [options = stored->options, id = stored->id] { setOptions(options, id); });
    reloadOptionRows(*saved ? plan.options : stored->options, stored->id);
    return *saved;
}

void QHPropertyOptionsEditor::setOptions(const QStringList &options, const QUuid &propertyID)
{
    auto &store = QHPropertySchemaStore::shared();
    // Each definition is taken by value, so the match can be altered and saved with its other
    // fields as stored.
    for (QHPropertyDefinition definition : store.loadAll())
        if (definition.id == propertyID) {
            definition.options = options;
            store.update(definition);
            return;
        }
    throw QHPropertySchemaError(QHPropertySchemaError::Case::notFound, {}, propertyID);
}

void QHPropertyOptionsEditor::addOptionClicked()
{
    if (!m_manager.selectedDefinition())
        return;
    // Earlier edits are committed before the new row exists, because a commit reloads the rows and
    // would take the blank one with it.
    commitOptionChanges();
    m_model->append({ std::nullopt, QString() });
    const int row = m_model->rowCount() - 1;
    QPointer<QHPropertyOptionsEditor> self(this);
    // Editing opens on the next turn of the event loop, after the click has been dealt with. The
    // rows may have been reloaded by then: row 3 no longer exists if only three rows are left.
    QTimer::singleShot(0, this, [self, row] {
        if (!self || row >= self->m_model->rowCount())
            return;
        const QModelIndex index = self->m_model->index(row, QHPropertyOptionsModel::newColumn);
        self->m_table->selectRow(row);
        self->m_table->setCurrentIndex(index);
        self->m_table->edit(index);
    });
}

// For a row whose removal needs nothing from the notes. No pending removal is recorded, so the
// plan gets no move or clear for it.
void QHPropertyOptionsEditor::removeLocally(int row)
{
    m_model->removeRowAt(row);
    commitOptionChanges();
}

void QHPropertyOptionsEditor::removeOptionClicked()
{
    const QModelIndexList selected = m_table->selectionModel()->selectedRows();
    const std::optional<QHPropertyDefinition> definition = m_manager.selectedDefinition();
    // No removal starts while the write queue is busy.
    if (selected.isEmpty() || !definition || QHPropertyWriteQueue::shared().isBusy())
        return;
    const int row = selected.first().row();
    if (row >= m_model->rowCount())
        return;
    endEditing();
    const QList<QHPropertyOptionsModel::Row> &rows = m_model->rows();
    const std::optional<QString> original = rows[row].original;
    // The same option can be stored twice. Removing one of two “A” rows leaves the other, so notes
    // holding “A” keep a listed option and no question is needed.
    const bool shared = original
        && std::count_if(rows.cbegin(), rows.cend(), [&](const auto &other) { return other.original == original; }) > 1;
    if (!original || shared) {
        removeLocally(row);
        return;
    }
    // Copied, because the rows can change while the count runs.
    const QString option = *original;
    const bool isMultiSelect = definition->type == QHPropertyType::multiSelect;
    // Open notes count from memory, unsaved edits included; the index counts the others.
    QSet<QUuid> open;
    int openCount = 0;
    if (QHDocumentController *controller = QHDocumentController::shared())
        for (QHBaseDocument *document : controller->documents())
            if (auto *note = qobject_cast<QHDocument *>(document); note && note->noteID) {
                // The ID goes in whether or not the note holds the option. The index could
                // otherwise count a note a second time, or count a value already taken out in
                // memory.
                open.insert(*note->noteID);
                if (QHPropertyRewriter::holds(option, definition->name, isMultiSelect, note->userProperties))
                    ++openCount;
            }
    // Keeps a second removal from starting through this button until the count is back.
    m_removeButton->setEnabled(false);
    // The background part captures values only and makes a model context of its own; the widget is
    // touched again in the part that receives the count.
    qhOffMain(
        this,
        [option, name = definition->name, isMultiSelect, open] {
            const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
            return QHPropertyRewriter::notesHolding(option, name, isMultiSelect, open, *context);
        },
        [this, option, row, openCount, definition = *definition](int indexed) {
            // Editing may have been switched off, or the queue become busy, during the count, so
            // the button is not simply enabled again.
            m_removeButton->setEnabled(m_editable && !QHPropertyWriteQueue::shared().isBusy());
            // The row number alone proves nothing after the wait: it may now belong to another
            // property or another option.
            if (m_propertyID != definition.id || row >= m_model->rowCount() || m_model->rows()[row].original != option)
                return;
            // The two counts never overlap: 3 notes from the index and 2 open ones make 5. A total
            // of zero removes the row without asking.
            const int total = indexed + openCount;
            if (total == 0)
                removeLocally(row);
            else
                confirmOptionRemoval(option, total, row, definition);
        });
}

// The button order is a contract with confirmOptionRemoval, which reads the answer by position:
// with options remaining, 0 moves, 1 clears and 2 cancels; with none, 0 clears and 1 cancels.
QHAlert QHPropertyOptionsEditor::removalAlert(
    const QString &option, int count, bool isMultiSelect, const QStringList &remaining)
{
    const QString counted
        = count == 1 ? QStringLiteral("1 note has") : QString::number(count) + QStringLiteral(" notes have");
    const QString pronoun = count == 1 ? QStringLiteral("it") : QStringLiteral("them");
    const QString closing = isMultiSelect ? QStringLiteral(" Each note keeps its other options.") : QString();
    QHAlert alert;
    alert.style = QHAlert::Style::warning;
    alert.messageText = QStringLiteral("Delete the option “") + option + QStringLiteral("”?");
    if (!remaining.isEmpty()) {
        alert.informativeText = counted + QStringLiteral(" “") + option + QStringLiteral("”. Move ") + pronoun
            + QStringLiteral(" to the option below, or clear the value.") + closing;
        alert.buttons = { QStringLiteral("Move to Option"), QStringLiteral("Clear Value"), QStringLiteral("Cancel") };
    } else {
        alert.informativeText = counted + QStringLiteral(" “") + option
            + QStringLiteral("”, and there is no other option to move ") + pronoun
            + QStringLiteral(" to. Deleting it clears the value.") + closing;
        alert.buttons = { QStringLiteral("Clear Value"), QStringLiteral("Cancel") };
    }
    return alert;
}

void QHPropertyOptionsEditor::confirmOptionRemoval(
    const QString &option, int count, int row, const QHPropertyDefinition &definition)
{
    if (!m_manager.window())
        return;
    QList<QHPropertyRewriter::OptionRow> rest;
    for (int other = 0; other < m_model->rowCount(); ++other)
        if (other != row)
            rest.append({ m_model->rows()[other].original, m_model->rows()[other].newValue });
    const QStringList remaining = QHPropertyRewriter::optionPlan(rest, {}).options;
    const QHAlert alert = removalAlert(option, count, definition.type == QHPropertyType::multiSelect, remaining);
    QPointer<QHPropertyOptionsEditor> self(this);
    qhBeginAlertSheet(
        alert, &m_manager, remaining, [self, option, row, remaining, id = definition.id](int answer, int popUpIndex) {
            if (!self)
                return;
            // The outer optional says whether to go ahead and the inner one where to: outer empty
            // means Cancel, an empty inner value means clear, and “Done” inside means move to
            // “Done”.
            std::optional<std::optional<QString>> moveTo;
            if (!remaining.isEmpty() && answer == 0)
                moveTo = popUpIndex >= 0 && popUpIndex < remaining.size() ? std::optional(remaining[popUpIndex])
                                                                          : std::nullopt;
            else if ((!remaining.isEmpty() && answer == 1) || (remaining.isEmpty() && answer == 0))
                moveTo = std::optional<QString>();
            // The table may have changed while the sheet was open, so the answer counts only if
            // the row still holds the option that was asked about.
            if (!moveTo || self->m_propertyID != id || row >= self->m_model->rowCount()
                || self->m_model->rows()[row].original != option)
                return;
            self->applyOptionRemoval(row, option, *moveTo);
        });
}

void QHPropertyOptionsEditor::applyOptionRemoval(int row, const QString &option, const std::optional<QString> &moveTo)
{
    // Removing the row sets the dirty flag and the record tells the plan what notes should do;
    // both must be in place before the commit, which returns early without the flag.
    m_model->removeRowAt(row);
    m_pendingRemovals.append({ option, moveTo });
    commitOptionChanges();
}
