// The editors of a note's property cells: the checkbox toggle, the date, rating and select
// popovers below the cell and the in-place text field, and the write of the value they yield,
// through the one property-edit road, followed by the index row, the notice and the rows.

#include "Quillhive/DatabaseViews/QHNativeDatabaseViewController.h"

#include "QHCore/Days/QHDateOnly.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Properties/QHPropertySchemaSource.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/DatabaseViews/QHDatabaseCellEditors.h"
#include "Quillhive/DatabaseViews/QHDatabaseValuePopovers.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHFrontMatterRouter.h"
#include "Quillhive/Widgets/QHPopover.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>

namespace {

// Turns a request to edit a property cell into an editor, and the value it yields into a write.
// beginEditing picks the editor by type: a checkbox flips at once, dates, ratings and selects get
// a popover, the remaining editable types a line edit over the cell. These roads meet in
// writeProperty, which hands the change to the front matter router; on success propertyWritten
// copies it into the index row, posts a notice and reloads. Popover callbacks keep the note's id
// and a guarded pointer, not a row number, because rows can be replaced while a popover is open.
std::shared_ptr<QHNote> indexRow(QHModelContext &context, const QUuid &noteID)
{
    QHFetchDescriptor<QHNote> descriptor;
    descriptor.predicate = QHPredicate::equal(QStringLiteral("id"), noteID);
    descriptor.fetchLimit = 1;
    const QList<std::shared_ptr<QHNote>> found = context.fetch(descriptor);
    return found.isEmpty() ? nullptr : found.first();
}

// Names match without regard to case and the first match wins, so "Status" finds a definition
// called "status". The schema is loaded afresh on each call.
std::optional<QHPropertyDefinition> definition(const QString &name)
{
    for (const QHPropertyDefinition &defined : QHPropertySchemaSource::registered()->loadAll()) {
        if (defined.name.compare(name, Qt::CaseInsensitive) == 0)
            return defined;
    }
    return std::nullopt;
}

} // namespace

// A failed index read and a note without a row both give none. beginEditing takes that as no
// current value, while toggleCheckbox gives up on it.
std::optional<QMap<QString, QString>> QHNativeDatabaseViewController::storedProperties(const QUuid &noteID)
{
    try {
        const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
        if (const std::shared_ptr<QHNote> row = indexRow(*context, noteID))
            return row->userProperties();
    } catch (const std::exception &) {
    }
    return std::nullopt;
}

// The column is the model's: 0 for the title, and one more than the focus column for the main
// table. Checkbox and popover values come from the index row, not from what the cell shows.
void QHNativeDatabaseViewController::beginEditing(
    QHPropertyType type, const QString &property, const QUuid &noteID, QTableView *table, int column, int row)
{
    const QPointer<QHNativeDatabaseViewController> self(this);
    // Keeps a missing key (none) apart from a key with empty text, because selectText receives
    // this value as it is.
    const std::optional<QString> current = [&]() -> std::optional<QString> {
        const std::optional<QMap<QString, QString>> properties = storedProperties(noteID);
        if (!properties || !properties->contains(property))
            return std::nullopt;
        return properties->value(property);
    }();
    switch (type) {
    case QHPropertyType::derived:
        return;
    case QHPropertyType::checkbox:
        toggleCheckbox(property, noteID);
        return;
    case QHPropertyType::date:
    case QHPropertyType::dateTime: {
        // The older popover is closed before its pointer is overwritten below; afterwards nothing
        // here could reach it.
        if (m_activeDatePopover)
            m_activeDatePopover->close();
        const bool includeTime = type == QHPropertyType::dateTime;
        const std::optional<QDateTime> parsed
            = current && !current->isEmpty() ? QHDateOnly::propertyDate(*current, includeTime) : std::nullopt;
        auto *content = new QHDatePopoverViewController(
            property, includeTime,
            [self, noteID, property](const QString &text) {
                if (!self)
                    return;
                self->writeProperty(noteID, property, text);
                self->reloadRows(true);
            },
            parsed);
        m_activeDatePopover = presentValuePopover(content, table, column, row);
        return;
    }
    case QHPropertyType::rating: {
        if (m_activeRatingPopover)
            m_activeRatingPopover->close();
        auto *content = new QHRatingPopoverViewController(
            property, QHDatabaseCellEditors::ratingValue(current.value_or(QString())), [self, noteID, property](int rating) {
                if (!self)
                    return;
                self->writeProperty(noteID, property, QHDatabaseCellEditors::ratingText(rating));
                self->reloadRows(true);
            });
        m_activeRatingPopover = presentValuePopover(content, table, column, row);
        return;
    }
    case QHPropertyType::singleSelect:
    case QHPropertyType::multiSelect: {
        if (m_activeSelectPopover)
            m_activeSelectPopover->close();
        // The options to choose from come only from the definition, so a property without one
        // opens no popover.
        const std::optional<QHPropertyDefinition> defined = definition(property);
        if (!defined)
            return;
        const QStringList values = QHDatabaseCellEditors::selectedValues(type, current.value_or(QString()));
        // Worked out when the popover opens and captured by value, as is the current text. The
        // popover reports only the chosen set, so selectText needs both to build the new text.
        const QStringList extras = QHDatabaseCellEditors::extraValues(values, defined->options);
        const QStringList options = defined->options;
        auto *content = new QHSelectOptionsPopoverViewController(property, type, options,
            QSet<QString>(values.cbegin(), values.cend()),
            [self, noteID, property, type, options, extras, current](const QSet<QString> &chosen) {
                if (!self)
                    return;
                self->writeProperty(
                    noteID, property, QHDatabaseCellEditors::selectText(type, options, chosen, extras, current));
                self->reloadRows(true);
            });
        m_activeSelectPopover = presentValuePopover(content, table, column, row);
        return;
    }
    case QHPropertyType::text:
    case QHPropertyType::number:
    case QHPropertyType::url:
    case QHPropertyType::email:
    case QHPropertyType::phone:
    case QHPropertyType::project: {
        // Text editors start from the looked-up note of the row. The id is not passed on:
        // beginTextEditing takes it from the same row.
        const QHViewNote *found = note(row);
        beginTextEditing(row, column, property, found ? found->userProperties.value(property) : QString());
        return;
    }
    }
}

// Takes ownership of the content: it goes into the popover, or is deleted when the cell has no
// visible rectangle or there is no table. The null returned then also clears the caller's pointer.
QHPopover *QHNativeDatabaseViewController::presentValuePopover(QWidget *content, QTableView *table, int column, int row)
{
    const QRect cell = table ? table->visualRect(m_model->index(row, column)) : QRect();
    if (cell.isEmpty()) {
        delete content;
        return nullptr;
    }
    auto *popover = new QHPopover(this);
    popover->setObjectName(QStringLiteral("valuePopover"));
    // Closing deletes the popover, which in turn empties the guarded member pointing at it.
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setBehavior(QHPopover::Behavior::transient);
    popover->setContentWidget(content);
    popover->showRelativeTo(cell, table->viewport(), Qt::BottomEdge);
    return popover;
}

void QHNativeDatabaseViewController::toggleCheckbox(const QString &property, const QUuid &noteID)
{
    const std::optional<QMap<QString, QString>> properties = storedProperties(noteID);
    if (!properties)
        return;
    // A row without the key still toggles, with none as its old state; only a missing row stops
    // the toggle.
    const std::optional<QString> current
        = properties->contains(property) ? std::optional(properties->value(property)) : std::nullopt;
    writeProperty(noteID, property, QHDatabaseCellEditors::toggledCheckbox(current));
    reloadRows(true);
}

void QHNativeDatabaseViewController::beginTextEditing(int row, int column, const QString &property, const QString &value)
{
    // The field sits in the main table's viewport whichever table asked. The check comes before
    // the old field is dropped, so a cell that is not visible leaves an edit in progress alone.
    const QRect cell = m_mainTable->visualRect(m_model->index(row, column));
    if (cell.isEmpty())
        return;
    dropTextField();
    auto *field = new QLineEdit(m_mainTable->viewport());
    field->setObjectName(QStringLiteral("cellTextField"));
    QFont font = field->font();
    font.setPointSize(12);
    field->setFont(font);
    field->setFrame(true);
    field->setAutoFillBackground(true);
    field->setProperty("propertyName", property);
    // A lone dash opens as an empty field; ending that edit unchanged writes empty text, which
    // removes the key.
    field->setText(value == u"—" ? QString() : value);
    const int height = std::min(cell.height(), field->sizeHint().height());
    // Centres the field on the cell. With a cell 26 high at top 0 and a field 22 high, the centre
    // is 12 and the top 12 - 11 + 1 = 2, leaving two pixels above and below.
    field->setGeometry(cell.left() + 2, cell.center().y() - height / 2 + 1, std::max(0, cell.width() - 4), height);
    field->installEventFilter(this);
    m_textField = field;
    m_textFieldRow = row;
    const TableItem::Note *shown = m_items.at(row).note();
    // A row that is not a note leaves a null id, which textEditingEnded refuses to write.
    m_textFieldNoteID = shown ? shown->id : QUuid();
    connect(field, &QLineEdit::editingFinished, this, &QHNativeDatabaseViewController::textEditingEnded);
    field->show();
    field->selectAll();
    field->setFocus(Qt::OtherFocusReason);
}

void QHNativeDatabaseViewController::textEditingEnded()
{
    QLineEdit *field = m_textField;
    if (!field || field->property("ended").toBool())
        return;
    // QLineEdit can emit editingFinished for Return and again when focus leaves, so the mark is
    // set before the write to let only the first one through. It also tells keepOrDropTextField
    // that the field may go.
    field->setProperty("ended", true);
    const QString name = field->property("propertyName").toString();
    if (name.isEmpty() || m_textFieldNoteID.isNull())
        return;
    writeProperty(m_textFieldNoteID, name, field->text());
}

void QHNativeDatabaseViewController::keepOrDropTextField(const QList<TableItem> &rows)
{
    if (!m_textField)
        return;
    // The remembered row is looked up in the new rows. If a row inserted above puts another note
    // at that position, the field goes, along with any unwritten text.
    const TableItem::Note *shown
        = m_textFieldRow >= 0 && m_textFieldRow < rows.size() ? rows.at(m_textFieldRow).note() : nullptr;
    if (m_textField->property("ended").toBool() || !shown || shown->id != m_textFieldNoteID)
        dropTextField();
}

void QHNativeDatabaseViewController::dropTextField()
{
    if (!m_textField)
        return;
    QLineEdit *field = m_textField;
    // The member is cleared and the field marked ended before hiding, because the focus loss this
    // causes would otherwise write the text. Focus is read first for the same reason, and deletion
    // waits since the call can come from the field's own key event.
    m_textField = nullptr;
    m_textFieldRow = -1;
    const bool focused = field->hasFocus();
    field->setProperty("ended", true);
    field->hide();
    field->deleteLater();
    if (focused)
        m_mainTable->setFocus(Qt::OtherFocusReason);
}

void QHNativeDatabaseViewController::writeProperty(const QUuid &noteID, const QString &name, const QString &text)
{
    const std::optional<QString> value = text.isEmpty() ? std::nullopt : std::optional(text);
    std::optional<QString> fileURL;
    QString title;
    // If the row is missing or the index fails, the router is still called, with the id alone and
    // no file or title.
    try {
        const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
        if (const std::shared_ptr<QHNote> row = indexRow(*context, noteID)) {
            fileURL = row->fileURL();
            title = row->title();
        }
    } catch (const std::exception &) {
    }
    const QPointer<QHNativeDatabaseViewController> self(this);
    // The change touches one key of the map the router supplies, so the note's other properties
    // stay as they are.
    QHFrontMatterRouter::editNoteProperties(noteID, fileURL, title, window(),
        [name, value](QMap<QString, QString> &properties) {
            if (value)
                properties.insert(name, *value);
            else
                properties.remove(name);
        },
        [self, noteID, name, value](QHFrontMatterRouter::PropertyEditOutcome outcome) {
            using Outcome = QHFrontMatterRouter::PropertyEditOutcome;
            if (!self)
                return;
            // The index row follows only an edit that went through. Any other outcome just
            // reloads, so the table shows what the index still holds.
            if (outcome == Outcome::openDocument || outcome == Outcome::written)
                self->propertyWritten(noteID, name, value);
            else
                self->reloadRows(true);
        });
}

void QHNativeDatabaseViewController::propertyWritten(
    const QUuid &noteID, const QString &name, const std::optional<QString> &value)
{
    try {
        const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
        if (const std::shared_ptr<QHNote> row = indexRow(*context, noteID)) {
            // Starts from the properties stored now, so other keys changed since the editor opened
            // are kept.
            QMap<QString, QString> properties = row->userProperties();
            if (value)
                properties.insert(name, *value);
            else
                properties.remove(name);
            row->setUserProperties(properties);
            // A failed save is only logged: the property edit itself has succeeded by now, so the
            // notice and the reload below must still happen.
            try {
                context->save();
            } catch (const std::exception &error) {
                qWarning("database view: the index row could not be stored: %s", error.what());
            }
        }
    } catch (const std::exception &) {
    }
    QHNotificationCenter::defaultCenter().post(QHDocument::propertyChangedInDatabaseViewNotification, nullptr,
        { { QStringLiteral("noteID"), QVariant::fromValue(noteID) } });
    reloadRows(true);
}
