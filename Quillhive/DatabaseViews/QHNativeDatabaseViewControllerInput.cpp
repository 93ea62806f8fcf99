// Clicks, double clicks and keys in the two tables of a database view: the focus column and its
// frame, the cell editors they start, favourites, opening a note or an outline row in the main
// window, and the row preview beside the title cell.

#include "Quillhive/DatabaseViews/QHNativeDatabaseViewController.h"

#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Widgets/QHPopover.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

namespace {

using Column = QHDatabaseColumn;

// Turns clicks and keys in the two tables into focus moves, edits, favourite toggles and
// navigation. The handlers share one focus column: -1 is the title, and n stands for view column n
// + 1, which is also the main table's logical column. Clicks set it through followClick, the arrow
// keys move it between editable columns, and the editing keys combine it with the selected row.
// Notes, outline rows and previews reach the rest of the application through one set of links for
// the whole process, each tested before use because it may be unset.
QHNativeDatabaseViewController::Links &installedLinks()
{
    static QHNativeDatabaseViewController::Links links;
    return links;
}

// Asks the link anew on each call, so a window closed in the meantime is not kept here. An unset
// link counts as no window.
QWidget *firstMainWindow()
{
    return installedLinks().mainWindow ? installedLinks().mainWindow() : nullptr;
}

void bringToFront(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

// The result points into the optional passed in, so callers keep that column in a named variable
// for as long as they use the property.
const Column::UserProperty *userProperty(const std::optional<Column> &column)
{
    return column ? std::get_if<Column::UserProperty>(&column->kind) : nullptr;
}

bool isFavouriteColumn(const std::optional<Column> &column)
{
    const auto *builtIn = column ? std::get_if<Column::BuiltInColumn>(&column->kind) : nullptr;
    return builtIn && *builtIn == Column::BuiltInColumn::isFavourite;
}

} // namespace

// Replaces the whole set: a link left empty in the new one is unset afterwards.
void QHNativeDatabaseViewController::setLinks(Links links)
{
    installedLinks() = std::move(links);
}

const QHNativeDatabaseViewController::Links &QHNativeDatabaseViewController::links()
{
    return installedLinks();
}

// Handed out by reference, so assigning to it replaces the sound for every table in the process.
std::function<void()> &QHNativeDatabaseViewController::beep()
{
    static std::function<void()> sound = [] { QApplication::beep(); };
    return sound;
}

std::optional<QHDatabaseColumn> QHNativeDatabaseViewController::databaseColumn(const QTableView *table, int column) const
{
    if (!currentView || column < 0)
        return std::nullopt;
    // The title table maps to view column 0 whatever column is passed. In the main table 2 becomes
    // 3; with four view columns, 3 becomes 4 and is turned down below.
    const int viewColumn = table == m_titleTable ? 0 : column + 1;
    if (viewColumn >= currentView->columns.size())
        return std::nullopt;
    return currentView->columns.at(viewColumn);
}

std::optional<QHDatabaseColumn> QHNativeDatabaseViewController::currentDatabaseColumn() const
{
    return m_currentColumnIndex < 0 ? databaseColumn(m_titleTable, 0) : databaseColumn(m_mainTable, m_currentColumnIndex);
}

bool QHNativeDatabaseViewController::isEditable(const QHDatabaseColumn &column)
{
    if (isFavouriteColumn(column))
        return true;
    const auto *property = std::get_if<Column::UserProperty>(&column.kind);
    // A property without a definition has no type, which differs from derived, so it counts as
    // editable; double click and the edit keys then open it as text.
    return property && typeOf(property->name) != QHPropertyType::derived;
}

std::optional<int> QHNativeDatabaseViewController::selectedRow() const
{
    const QModelIndexList rows = m_selection->selectedRows();
    // A row past the end counts as no selection, which lets callers index m_items with the result
    // directly.
    if (rows.isEmpty() || rows.first().row() >= m_items.size())
        return std::nullopt;
    return rows.first().row();
}

void QHNativeDatabaseViewController::updateCellFocusOverlay()
{
    // Hidden first, so each early return below leaves no stale frame. The title column has none.
    m_focusOverlay->hide();
    const std::optional<int> row = selectedRow();
    if (m_currentColumnIndex < 0 || !row || !currentView || m_currentColumnIndex + 1 >= currentView->columns.size())
        return;
    const QRect cell = m_mainTable->visualRect(m_model->index(*row, m_currentColumnIndex + 1));
    QWidget *viewport = m_mainTable->viewport();
    if (cell.isEmpty() || !cell.intersects(viewport->rect()))
        return;
    // The frame is placed in this widget's coordinates, so the table does not clip it and it is
    // cut to the viewport here. A cell 100 wide that starts at 170 under a viewport starting at
    // 200 leaves 70 visible, and 68 after the inset.
    const QRect shown = QRect(viewport->mapTo(this, cell.topLeft()), cell.size())
                            .intersected(QRect(viewport->mapTo(this, QPoint(0, 0)), viewport->size()));
    if (shown.isEmpty())
        return;
    m_focusOverlay->setGeometry(shown.adjusted(1, 1, -1, -1));
    m_focusOverlay->raise();
    m_focusOverlay->show();
}

void QHNativeDatabaseViewController::scrollToMainColumn(int column)
{
    const int logical = column + 1;
    QHeaderView *header = m_mainTable->horizontalHeader();
    const int left = header->sectionViewportPosition(logical);
    // Scrolls only when the column is cut off at either side, and then puts its left edge first.
    // In an unscrolled viewport 300 wide, a column at 250 that is 100 wide ends at 350, so the bar
    // goes to 250. The value is a pixel position, so it relies on scrolling by pixels.
    if (left < 0 || left + header->sectionSize(logical) > m_mainTable->viewport()->width())
        m_mainTable->horizontalScrollBar()->setValue(header->sectionPosition(logical));
}

// Logical column 0 of the main table gives -1 here: the focus stays where it was and no column is
// returned.
std::optional<QHDatabaseColumn> QHNativeDatabaseViewController::followClick(QTableView *table, const QModelIndex &index)
{
    const int column = table == m_titleTable ? -1 : index.column() - 1;
    if (table == m_titleTable)
        m_currentColumnIndex = -1;
    else if (column >= 0)
        m_currentColumnIndex = column;
    updateCellFocusOverlay();
    return databaseColumn(table, table == m_titleTable ? 0 : column);
}

void QHNativeDatabaseViewController::tableSingleClick(QTableView *table, const QModelIndex &index)
{
    const int row = index.row();
    if (!table || row < 0 || row >= m_items.size())
        return;
    // Qt reports the Command key as ControlModifier on macOS; elsewhere this is Ctrl.
    const bool command = QApplication::keyboardModifiers() & Qt::ControlModifier;
    if (m_items.at(row).item()) {
        if (command) {
            // openSelectedRow works from the selection, so the clicked row has to be selected
            // first.
            selectRow(row, false);
            openSelectedRow();
        }
        return;
    }
    const QHViewNote *found = note(row);
    if (!found)
        return;
    if (command) {
        requestOpenNote(found->id);
        return;
    }
    // Copied so that nothing below depends on the looked-up note once an edit has reloaded the
    // rows.
    const QUuid noteID = found->id;
    const std::optional<Column> clicked = followClick(table, index);
    if (const Column::UserProperty *property = userProperty(clicked)) {
        const std::optional<QHPropertyType> type = typeOf(property->name);
        // These types change with a single click or a small popover. Text, numbers and dates wait
        // for a double click or a key, so a plain click can move the focus without opening an
        // editor.
        if (type == QHPropertyType::checkbox || type == QHPropertyType::singleSelect
            || type == QHPropertyType::multiSelect || type == QHPropertyType::rating)
            beginEditing(*type, property->name, noteID, table, index.column(), row);
    } else if (isFavouriteColumn(clicked)) {
        toggleFavourite(noteID);
    }
}

void QHNativeDatabaseViewController::tableDoubleClick(QTableView *table, const QModelIndex &index)
{
    const int row = index.row();
    if (!table || row < 0 || row >= m_items.size())
        return;
    if (const QHItem *item = m_items.at(row).item()) {
        if (const auto *outline = item->source.asBikeRow())
            openOutlineRow(outline->fileURL, outline->rowID, item->text);
        return;
    }
    const QHViewNote *found = note(row);
    if (!found)
        return;
    const QUuid noteID = found->id;
    const std::optional<Column> clicked = followClick(table, index);
    if (!clicked) {
        navigate(noteID);
    } else if (const Column::UserProperty *property = userProperty(clicked); property && table == m_mainTable) {
        beginEditing(typeOf(property->name).value_or(QHPropertyType::text), property->name, noteID, table,
            index.column(), row);
    } else if (isFavouriteColumn(clicked)) {
        toggleFavourite(noteID);
    } else {
        navigate(noteID);
    }
}

bool QHNativeDatabaseViewController::handleKey(QKeyEvent *event)
{
    const int key = event->key();
    const bool isReturn = key == Qt::Key_Return || key == Qt::Key_Enter;
    // The order of these tests matters. With the modifier, Return opens the row whatever column
    // has the focus; if nothing could be opened it falls through, and with a main column focused
    // it edits that cell instead.
    if (isReturn && (event->modifiers() & Qt::ControlModifier) && openSelectedRow())
        return true;
    if (key == Qt::Key_Space && m_currentColumnIndex < 0) {
        previewSelectedRow();
        return true;
    }
    if (isReturn && m_currentColumnIndex >= 0) {
        editCurrentCell();
        return true;
    }
    // When the row cannot be opened the key stays unused and goes on to the table.
    if (isReturn && m_currentColumnIndex < 0 && openSelectedRow())
        return true;
    if (key == Qt::Key_F2 || key == Qt::Key_Equal) {
        editCurrentCell();
        return true;
    }
    if (key == Qt::Key_Left) {
        moveFocusLeft();
        return true;
    }
    if (key == Qt::Key_Right) {
        moveFocusRight();
        return true;
    }
    // Escape is taken only while a preview is open, and otherwise passes on.
    if (key == Qt::Key_Escape && m_activePreviewPopover) {
        m_activePreviewPopover->close();
        m_activePreviewPopover = nullptr;
        return true;
    }
    return false;
}

void QHNativeDatabaseViewController::moveFocusLeft()
{
    const auto editableAt = [this](int column) {
        const std::optional<Column> shown = databaseColumn(m_mainTable, column);
        return shown && isEditable(*shown);
    };
    // Without an editable column further left the focus returns to the title. With editable
    // columns 1 and 4, repeated presses from 4 go to 1 and then to -1.
    int found = -1;
    for (int column = m_currentColumnIndex - 1; column >= 0; --column) {
        if (editableAt(column)) {
            found = column;
            break;
        }
    }
    m_currentColumnIndex = found;
    if (found >= 0)
        scrollToMainColumn(found);
    updateCellFocusOverlay();
}

void QHNativeDatabaseViewController::moveFocusRight()
{
    // The last main column is two less than the number of view columns: five of them give main
    // columns 0 to 3. Unlike the move left, finding nothing leaves the focus where it is.
    const int last = currentView ? int(currentView->columns.size()) - 2 : -1;
    for (int column = std::max(m_currentColumnIndex + 1, 0); column <= last; ++column) {
        const std::optional<Column> shown = databaseColumn(m_mainTable, column);
        if (shown && isEditable(*shown)) {
            m_currentColumnIndex = column;
            scrollToMainColumn(column);
            break;
        }
    }
    updateCellFocusOverlay();
}

void QHNativeDatabaseViewController::editCurrentCell()
{
    const std::optional<int> row = selectedRow();
    const QHViewNote *found = row ? note(*row) : nullptr;
    if (!found)
        return;
    const QUuid noteID = found->id;
    const std::optional<Column> focused = currentDatabaseColumn();
    if (const Column::UserProperty *property = userProperty(focused)) {
        QTableView *table = m_currentColumnIndex < 0 ? m_titleTable : m_mainTable;
        const int logical = m_currentColumnIndex < 0 ? 0 : m_currentColumnIndex + 1;
        beginEditing(typeOf(property->name).value_or(QHPropertyType::text), property->name, noteID, table,
            logical, *row);
    } else if (focused && std::holds_alternative<QHComputedColumn>(focused->kind)) {
        // Computed columns have nothing to edit, so they answer with a beep; other built-in
        // columns except the favourite do nothing.
        beep()();
    } else if (isFavouriteColumn(focused)) {
        toggleFavourite(noteID);
    }
}

// False tells handleKey that the key is still free. Group rows, rows whose note the index lacks
// and items that are not outline rows end that way.
bool QHNativeDatabaseViewController::openSelectedRow()
{
    const std::optional<int> row = selectedRow();
    if (!row)
        return false;
    const TableItem &item = m_items.at(*row);
    if (item.note()) {
        const QHViewNote *found = note(*row);
        if (!found)
            return false;
        navigate(found->id);
        return true;
    }
    if (const QHItem *entry = item.item()) {
        if (const auto *outline = entry->source.asBikeRow()) {
            openOutlineRow(outline->fileURL, outline->rowID, entry->text);
            return true;
        }
    }
    return false;
}

void QHNativeDatabaseViewController::navigate(const QUuid &noteID)
{
    if (m_activePreviewPopover)
        m_activePreviewPopover->close();
    // Cleared by hand because a widget deleted on close goes through the event loop, so the
    // guarded pointer would not empty at once.
    m_activePreviewPopover = nullptr;
    // Opening the same note twice in a row does nothing the second time. requestOpenNote neither
    // checks nor sets this id, so a modified click on a note gets through each time.
    if (m_lastNavigatedNoteID == noteID)
        return;
    m_lastNavigatedNoteID = noteID;
    const QPointer<QWidget> window = firstMainWindow();
    if (!window)
        return;
    // The list is switched before the note is requested, so the request meets a window already
    // showing All Notes.
    if (installedLinks().showAllNotes)
        installedLinks().showAllNotes(window);
    if (installedLinks().openNote)
        installedLinks().openNote(window, noteID);
    // The window comes forward after the request, which it serves as the one it names.
    QTimer::singleShot(0, window, [window] {
        if (window)
            bringToFront(window);
    });
}

// Differs from navigate in that the window comes forward first, its list is left alone, and the
// request is made even with no window, passing null.
void QHNativeDatabaseViewController::requestOpenNote(const QUuid &noteID)
{
    const QPointer<QWidget> window = firstMainWindow();
    if (window)
        bringToFront(window);
    if (installedLinks().openNote)
        installedLinks().openNote(window, noteID);
}

void QHNativeDatabaseViewController::openOutlineRow(
    const QString &fileURL, const std::optional<QString> &rowID, const QString &text)
{
    const QPointer<QWidget> window = firstMainWindow();
    if (!window) {
        beep()();
        return;
    }
    bringToFront(window);
    // The window travels along so that a receiver can tell which one is meant. Row id and text are
    // added only when there is something to say, so a receiver must expect either key to be
    // absent.
    QVariantMap info { { QStringLiteral("url"), fileURL },
        { QStringLiteral("window"), QVariant::fromValue<QObject *>(window.data()) } };
    if (rowID)
        info.insert(QStringLiteral("bikeRowID"), *rowID);
    if (!text.isEmpty())
        info.insert(QStringLiteral("bikeRowText"), text);
    // Posted once the current event is done, with its own copy of the details. Having this view as
    // context means the post is dropped if the view is destroyed first.
    QTimer::singleShot(0, this, [info] {
        QHNotificationCenter::defaultCenter().post(QStringLiteral("qhOpenExternalFileRequested"), nullptr, info);
    });
}

// Writes straight to the index row instead of taking the property-edit road. A failed save is
// logged and the rows still reload, while a failed read or an unknown note leaves them untouched.
void QHNativeDatabaseViewController::toggleFavourite(const QUuid &noteID)
{
    try {
        const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
        QHFetchDescriptor<QHNote> descriptor;
        descriptor.predicate = QHPredicate::equal(QStringLiteral("id"), noteID);
        descriptor.fetchLimit = 1;
        const QList<std::shared_ptr<QHNote>> found = context->fetch(descriptor);
        if (found.isEmpty())
            return;
        found.first()->setIsFavourite(!found.first()->isFavourite());
        try {
            context->save();
        } catch (const std::exception &error) {
            qWarning("database view: the favourite could not be stored: %s", error.what());
        }
    } catch (const std::exception &) {
        return;
    }
    reloadRows(true);
}

void QHNativeDatabaseViewController::previewSelectedRow()
{
    const std::optional<int> row = selectedRow();
    if (!row)
        return;
    const TableItem &item = m_items.at(*row);
    std::optional<QHDatabaseRowPreviewSource> source;
    if (item.note()) {
        if (const QHViewNote *found = note(*row))
            source = QHDatabaseRowPreviewSource::note(found->id);
    } else if (const QHItem *entry = item.item()) {
        // The preview finds an outline row by its line index, whereas opening it uses the row id.
        if (const auto *outline = entry->source.asBikeRow())
            source = QHDatabaseRowPreviewSource::bikeRow(outline->fileURL, entry->lineIndex);
    }
    // Tested before the old preview is closed, so a row with nothing to preview, such as a group,
    // leaves an open one in place.
    if (!source || !installedLinks().makePreview)
        return;
    if (m_activePreviewPopover)
        m_activePreviewPopover->close();
    m_activePreviewPopover = nullptr;
    if (QWidget *preview = installedLinks().makePreview(*source))
        presentPreview(preview, *row);
}

// Owns the content from here on, and deletes it when the title cell is not visible.
void QHNativeDatabaseViewController::presentPreview(QWidget *content, int row)
{
    const QRect cell = m_titleTable->visualRect(m_model->index(row, 0));
    if (cell.isEmpty()) {
        delete content;
        return;
    }
    // The popover opens at the right edge of this anchor, so the cap keeps it near the start of
    // the title in a wide pane: a cell 400 wide gives an anchor of 240.
    const QRect anchor(cell.left(), cell.top(), std::min(240, cell.width()), cell.height());
    auto *popover = new QHPopover(this);
    popover->setObjectName(QStringLiteral("rowPreviewPopover"));
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setBehavior(QHPopover::Behavior::semitransient);
    popover->setContentWidget(content);
    popover->setContentSize(QSize(520, 640));
    m_activePreviewPopover = popover;
    connect(popover, &QHPopover::closed, this, [this, popover] {
        // A newer preview may hold the pointer by the time an older one reports closing, so only
        // its own entry is cleared.
        if (m_activePreviewPopover == popover)
            m_activePreviewPopover = nullptr;
    });
    popover->showRelativeTo(anchor, m_titleTable->viewport(), Qt::RightEdge);
}

bool QHNativeDatabaseViewController::eventFilter(QObject *watched, QEvent *event)
{
    // Escape in the in-place field gives up the edit.
    if (event->type() == QEvent::KeyPress && watched == m_textField
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // Dropping marks the field as ended, so losing focus writes nothing, and the key goes no
        // further.
        dropTextField();
        return true;
    }
    if (event->type() == QEvent::KeyPress && (watched == m_titleTable || watched == m_mainTable)) {
        // An event filter runs before the table's own key handling, so a key used here never
        // reaches the table: Left and Right move the focus column instead of the table's current
        // cell. Keys typed into the text field do not come this way.
        if (handleKey(static_cast<QKeyEvent *>(event)))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}
