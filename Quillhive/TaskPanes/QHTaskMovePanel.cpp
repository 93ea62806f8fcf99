/*
 * Asks where a task should go, then moves it there. The panel starts with a list of notes, goes on
 * to the places in the chosen note or to naming a new one, and ends by handing back one Choice or
 * nothing. Lists are read through qhOffMain(), and m_generation lets a result that arrives too
 * late be dropped. After the panel has closed, perform() makes the new note if one was named,
 * moves the task and registers an undo, which in turn registers its redo. registerShower() ties
 * panel and move together for the task lists.
 */
#include "QHTaskMovePanel.h"

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/NoteFiles/QHNoteFileService.h"
#include "QHCore/NoteFormat/QHNoteFilename.h"
#include "QHCore/NoteFormat/QHNoteWriteReport.h"
#include "QHCore/TaskEdits/QHTaskFileSurgeon.h"
#include "QHCore/TaskEdits/QHTaskMoveChoices.h"
#include "QHPlatform/QHOffMain.h"
#include "QHPlatform/QHUndoManager.h"
#include "QHPlatform/QHUnicode.h"
#include "Quillhive/MainWindow/QHTaskListsView.h"
#include "Quillhive/Themes/QHEditorColors.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

using Surgeon = QHTaskFileSurgeon;

// What setRows() stores on each item for RowDelegate to draw from: the row's kind as an int, the
// symbol's name, its left inset in pixels, and whether the text is set in medium weight.
enum Role { kindRole = Qt::UserRole + 1, symbolRole, insetRole, mediumRole };

const QString moveActionName = QStringLiteral("Move to Note");

// For a new note the title is the name it would get, which may be empty; the row then shows just
// the words with an ellipsis.
QString rowLabel(const QHTaskMovePanel::Row &row)
{
    using Kind = QHTaskMovePanel::Row::Kind;
    if (row.kind == Kind::newNote)
        return row.title.isEmpty() ? QStringLiteral("New Note\u2026")
                                   : QStringLiteral("New Note \u201C") + row.title + QStringLiteral("\u201D\u2026");
    return row.title;
}

// A heading row, a note, the new note or a place, with its symbol inset by the heading's level.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // A heading skips the base class's painting, so it gets no selection background, which
        // fits its not being selectable.
        const bool group = index.data(kindRole).toInt() == int(QHTaskMovePanel::Row::Kind::group);
        if (!group) {
            QStyleOptionViewItem background = option;
            initStyleOption(&background, index);
            background.text.clear();
            background.icon = QIcon();
            QStyledItemDelegate::paint(painter, background, index);
        }
        // The pen and font set below must not leak into the next row, hence the save() and
        // restore() pair.
        painter->save();
        QRect rest = option.rect;
        QFont font = option.font;
        const bool selected = option.state & QStyle::State_Selected;
        if (group) {
            font.setPixelSize(11);
            font.setWeight(QFont::DemiBold);
            painter->setPen(QHEditorColors::secondaryLabel());
            rest.setLeft(rest.left() + 4);
        } else {
            const QRect box(rest.left() + index.data(insetRole).toInt(), rest.center().y() - 8, 16, 16);
            // The symbol is asked for at the device's pixel ratio so that it stays sharp on dense
            // screens. When there is none its box stays empty, and the text still starts where it
            // does in other rows.
            const QPixmap mask = QHSymbolImage::templateImage(
                index.data(symbolRole).toString(), 16, painter->device()->devicePixelRatioF());
            if (!mask.isNull())
                painter->drawPixmap(box, QHSymbolImage::tinted(mask, QHEditorColors::secondaryLabel()));
            // right() of a QRect is its last pixel inside, so 1 is added before the gap of 6. With
            // the row at 0 and an inset of 4 the box covers 4 to 19 and the text starts at 26.
            rest.setLeft(box.right() + 1 + 6);
            font.setPixelSize(13);
            if (index.data(mediumRole).toBool())
                font.setWeight(QFont::Medium);
            painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        }
        // Must come before the text is elided, because the elision uses the width that is left.
        rest.setRight(rest.right() - 4);
        painter->setFont(font);
        painter->drawText(rest, Qt::AlignVCenter,
            painter->fontMetrics().elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, rest.width()));
        painter->restore();
    }

    // Headings are lower than the other rows, so the view has to keep uniform item sizes off.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool group = index.data(kindRole).toInt() == int(QHTaskMovePanel::Row::Kind::group);
        return { option.rect.width(), group ? 24 : 26 };
    }
};

// Lets a reason written as the end of a sentence stand alone: "the new note could not be made."
// gets a capital T.
QString capitalised(const QString &text)
{
    return text.isEmpty() ? text : text.left(1).toUpper() + text.mid(1);
}

using NoteMade = std::function<void(const std::optional<QHTaskMovePanel::Note> &note)>;

// Undo of a move: registers its redo at once, then moves the task back onto its former line.
void registerUndo(QPointer<QHUndoManager> undoManager, QPointer<QWidget> window, const QString &source,
    const QUuid &taskID, const QString &destination, const QHTaskMovePlace &place, const QString &words,
    qint64 formerBodyLine);

// After an undo or redo that failed, the remaining steps for this window no longer fit what is in
// the notes, so all of them are dropped once the failure is shown.
void failAndForget(QPointer<QHUndoManager> undoManager, QPointer<QWidget> window, const QString &words)
{
    QHTaskMovePanel::showMoveFailure(words, Surgeon::lastFailureReason(), window);
    if (undoManager)
        undoManager->removeAllActions(window.data());
}

// Calls registerUndo() and is called by it, which is why that one is declared further up. The
// manager is used unchecked here, so callers test it first.
void registerRedo(QPointer<QHUndoManager> undoManager, QPointer<QWidget> window, const QString &source,
    const QUuid &taskID, const QString &destination, const QHTaskMovePlace &place, const QString &words)
{
    undoManager->beginUndoGrouping(moveActionName);
    // The block copies all it needs, and its weak pointers turn null if the window or the manager
    // goes away before it runs.
    undoManager->registerUndo(window.data(), [=] {
        // Passes -1 where the first move passes the row's paragraphIndex: that index belonged to
        // the list as it was then, so the task is named by its ID alone.
        Surgeon::moveTask(
            source, taskID, -1, destination, place, [=](const std::optional<Surgeon::MoveResult> &result) {
                if (!result) {
                    failAndForget(undoManager, window, words);
                    return;
                }
                // The next undo is registered only once the move has worked, because it needs the
                // line the task left this time, which may differ from the first.
                if (undoManager)
                    registerUndo(
                        undoManager, window, source, taskID, destination, place, words, result->formerBodyLine);
            });
    });
    undoManager->endUndoGrouping();
}

void registerUndo(QPointer<QHUndoManager> undoManager, QPointer<QWidget> window, const QString &source,
    const QUuid &taskID, const QString &destination, const QHTaskMovePlace &place, const QString &words,
    qint64 formerBodyLine)
{
    undoManager->beginUndoGrouping(moveActionName);
    undoManager->registerUndo(window.data(), [=] {
        if (undoManager)
            registerRedo(undoManager, window, source, taskID, destination, place, words);
        Surgeon::moveTask(destination, taskID, -1, source, QHTaskMovePlace::bodyLine(formerBodyLine),
            [=](const std::optional<Surgeon::MoveResult> &result) {
                if (!result)
                    failAndForget(undoManager, window, words);
            });
    });
    undoManager->endUndoGrouping();
}

} // namespace

QHTaskMovePanel::QHTaskMovePanel(const Subject &subject, OnChoose onChoose, QWidget *window)
    : QDialog(window, Qt::Dialog | Qt::FramelessWindowHint)
    , m_subject(subject)
    , m_onChoose(std::move(onChoose))
{
    // The panel deletes itself once closed, so a caller must not keep a bare pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(subject.isNewTask ? QStringLiteral("Where the New Task Goes") : moveActionName);
    resize(440, 470);
    // The widgets must exist before showNotes(), which sets their texts and starts the first read.
    buildContent();
    showNotes();
}

QHTaskMovePanel::~QHTaskMovePanel() = default;

// Call once after construction. It centres the panel over its parent, 28 pixels below the top: a
// parent at 100 and 1000 wide puts a 440 wide panel at 100 + 280 = 380.
void QHTaskMovePanel::begin()
{
    if (QWidget *window = parentWidget()) {
        const QRect frame = window->geometry();
        move(frame.left() + (frame.width() - width()) / 2, frame.top() + 28);
    }
    open();
    // showNotes() asked for the focus while the panel was still hidden, so it is asked for again
    // now that it is open.
    if (m_step == Step::notes)
        searchField->setFocus();
}

void QHTaskMovePanel::buildContent()
{
    headline = new QLabel(this);
    QFont font = headline->font();
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    headline->setFont(font);
    // The headline contains the task's words; ignoring its width hint keeps a long task from
    // widening the panel.
    headline->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    searchField = new QLineEdit(this);
    searchField->setPlaceholderText(QStringLiteral("Search notes"));
    searchField->setAccessibleName(QStringLiteral("Search notes"));
    searchField->setClearButtonEnabled(true);
    // The filter sees the keys before the field does, so the arrows can move through the list
    // while the user goes on typing.
    searchField->installEventFilter(this);
    // textChanged also fires when code changes the text, so the step is checked to keep a search
    // from overwriting the rows of a later step.
    connect(searchField, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_step == Step::notes)
            reloadNotes(text);
    });

    nameField = new QLineEdit(this);
    nameField->setPlaceholderText(QStringLiteral("The new note's name"));
    nameField->setAccessibleName(QStringLiteral("The new note's name"));
    nameField->installEventFilter(this);

    nameHint = new QLabel(m_subject.isNewTask
            ? QStringLiteral("The note is made when you add the task, and the task goes at its end.")
            : QStringLiteral("The task goes at the end of the new note."),
        this);
    nameHint->setWordWrap(true);
    QFont hintFont = nameHint->font();
    hintFont.setPixelSize(12);
    nameHint->setFont(hintFont);
    nameHint->setStyleSheet(QStringLiteral("color: %1;").arg(QHEditorColors::secondaryLabel().name(QColor::HexArgb)));

    m_model = new QStandardItemModel(this);
    tableView = new QListView(this);
    tableView->setModel(m_model);
    // setItemDelegate() does not take ownership; the view is given as parent so that the delegate
    // is deleted with it.
    tableView->setItemDelegate(new RowDelegate(tableView));
    tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    tableView->setUniformItemSizes(false);
    tableView->setAccessibleName(QStringLiteral("Notes"));
    tableView->installEventFilter(this);
    // A double click on a heading would otherwise act on whichever row is still selected.
    connect(tableView, &QListView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.flags() & Qt::ItemIsSelectable)
            goClicked();
    });

    backButton = new QPushButton(QStringLiteral("Back"), this);
    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    goButton = new QPushButton(QStringLiteral("Next"), this);
    // Leaves goButton as the one default button; an auto-default button takes over that role while
    // it has the focus.
    for (QPushButton *button : { backButton, cancelButton })
        button->setAutoDefault(false);
    goButton->setDefault(true);
    goButton->setMinimumWidth(90);
    cancelButton->setMinimumWidth(80);
    connect(backButton, &QPushButton::clicked, this, &QHTaskMovePanel::backClicked);
    connect(cancelButton, &QPushButton::clicked, this, &QHTaskMovePanel::cancelClicked);
    connect(goButton, &QPushButton::clicked, this, &QHTaskMovePanel::goClicked);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);
    layout->addWidget(headline);
    layout->addWidget(searchField);
    layout->addWidget(nameField);
    layout->addWidget(nameHint);
    layout->addWidget(tableView, 1);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(backButton);
    buttons->addStretch(1);
    buttons->addWidget(cancelButton);
    buttons->addWidget(goButton);
    layout->addSpacing(4);
    layout->addLayout(buttons);
}

// Blank words yield a plain phrase without quotation marks, so the headline never shows an empty
// pair.
QString QHTaskMovePanel::quotedWords() const
{
    const QString words = QHUnicode::trimmedWhitespaceAndNewlines(m_subject.words);
    return words.isEmpty() ? QStringLiteral("the new task")
                           : QStringLiteral("\u201C") + words + QStringLiteral("\u201D");
}

// Both the first step and where Back leads. The search field is not cleared on the way, so the
// user returns to the same search.
void QHTaskMovePanel::showNotes()
{
    m_step = Step::notes;
    headline->setText(m_subject.isNewTask ? QStringLiteral("Put ") + quotedWords() + QStringLiteral(" in\u2026")
                                          : QStringLiteral("Move ") + quotedWords() + QStringLiteral(" to\u2026"));
    searchField->show();
    nameField->hide();
    nameHint->hide();
    backButton->hide();
    tableView->show();
    goButton->setText(QStringLiteral("Next"));
    tableView->setAccessibleName(QStringLiteral("Notes"));
    reloadNotes(searchField->text());
    searchField->setFocus();
}

// Starts a read for the query and returns at once, leaving the old rows on show until the result
// comes. The worker gets copies of all it needs and opens its own model context, so it does not
// touch the panel.
void QHTaskMovePanel::reloadNotes(const QString &query)
{
    struct Read {
        QList<QHTaskMoveChoices::Group> groups;
        QSet<QUuid> archived;
    };
    // Each read takes a new number, and only the latest may set rows. If the read for "a" ends
    // after the one for "ab", its number is out of date and its rows are dropped.
    const quint64 generation = ++m_generation;
    ++m_loading;
    const std::shared_ptr<QHModelStore> store = QHModelContainer::shared().container();
    const Subject subject = m_subject;
    const std::optional<QUuid> collectionID = QHCollectionStore::shared().activeCollectionID();
    // Empty until a first read has come back. From then on the archived notes are passed along
    // instead of being looked up again for each keystroke.
    const std::optional<QSet<QUuid>> archived = m_archived;
    qhOffMain(
        this,
        [store, subject, collectionID, archived, query] {
            Read read;
            if (!store)
                return read;
            QHModelContext context(store);
            read.archived = archived ? *archived : QHTaskMoveChoices::archivedNoteIDs(context);
            read.groups = QHTaskMoveChoices::groups(
                query, subject.fromNoteID, subject.project, collectionID, read.archived, context);
            return read;
        },
        [this, generation](const Read &read) {
            // Counted down before the generation test, since m_loading counts reads under way,
            // including those whose result is dropped.
            --m_loading;
            // Kept even from an outdated read, because the archived notes do not depend on the
            // query.
            if (!m_archived)
                m_archived = read.archived;
            if (generation != m_generation)
                return;
            QList<Row> rows;
            for (const QHTaskMoveChoices::Group &group : read.groups) {
                // The new-note group becomes a single row without a heading. Another group becomes
                // its heading followed by its notes, so three notes make four rows.
                if (group.kind == QHTaskMoveChoices::Group::Kind::newNote) {
                    rows.append({ Row::Kind::newNote, group.title, {}, {}, 0 });
                    continue;
                }
                rows.append({ Row::Kind::group, group.title, {}, {}, 0 });
                for (const QHTaskMoveChoices::Note &note : group.notes)
                    rows.append({ Row::Kind::note, note.title, { note.id, note.title, note.url }, {}, 0 });
            }
            setRows(rows);
        });
}

// Shows the end of the note at once and adds the headings when they have been read, so the user
// can go on without waiting.
void QHTaskMovePanel::showPlaces(const Note &note)
{
    m_step = Step::places;
    // Place rows carry an empty note, so goClicked() takes the destination from here.
    m_placesNote = note;
    headline->setText(QStringLiteral("Where in \u201C") + note.title + QStringLiteral("\u201D?"));
    searchField->hide();
    nameField->hide();
    nameHint->hide();
    tableView->show();
    backButton->show();
    goButton->setText(m_subject.isNewTask ? QStringLiteral("Choose") : QStringLiteral("Move"));
    tableView->setAccessibleName(QStringLiteral("Where in the note"));
    const Row end { Row::Kind::place, QStringLiteral("At the end of the note"), {}, QHTaskMovePlace::end(), 0 };
    setRows({ end });
    tableView->setFocus();

    // The headings of the note's indexed text; a note that cannot be read has none.
    const quint64 generation = ++m_generation;
    ++m_loading;
    const std::shared_ptr<QHModelStore> store = QHModelContainer::shared().container();
    qhOffMain(
        this,
        [store, end, id = note.id] {
            // Stays empty when there is no store, no such note or a failed fetch. The result is
            // then the end row alone, which still allows the move.
            QString body;
            if (store) {
                try {
                    QHModelContext context(store);
                    QHFetchDescriptor<QHNote> descriptor;
                    descriptor.predicate = QHPredicate::equal(QStringLiteral("id"), id);
                    descriptor.fetchLimit = 1;
                    const auto found = context.fetch(descriptor);
                    if (!found.isEmpty())
                        body = found.first()->text();
                } catch (const std::exception &) {
                }
            }
            QList<Row> rows { end };
            // The heading's level goes into the row only to set its inset; where the task lands
            // comes from heading.place().
            for (const QHTaskMove::Heading &heading : QHTaskMove::headingsInBody(body))
                rows.append({ Row::Kind::place, heading.title, {}, heading.place(), heading.level });
            return rows;
        },
        [this, generation](const QList<Row> &rows) {
            --m_loading;
            if (generation == m_generation)
                setRows(rows);
        });
}

void QHTaskMovePanel::showNaming(const QString &name)
{
    // This step starts no read of its own, so it has to raise the number itself. Otherwise a
    // pending read could still replace the rows.
    ++m_generation;
    m_step = Step::naming;
    headline->setText(m_subject.isNewTask ? QStringLiteral("Put ") + quotedWords() + QStringLiteral(" in a new note")
                                          : QStringLiteral("Move ") + quotedWords() + QStringLiteral(" to a new note"));
    searchField->hide();
    tableView->hide();
    nameField->show();
    nameHint->show();
    backButton->show();
    goButton->setText(m_subject.isNewTask ? QStringLiteral("Choose") : QStringLiteral("Create and Move"));
    nameField->setText(name);
    nameField->setFocus();
}

// m_rows and the model are rebuilt together because a row number is used as an index into both;
// changing one alone would make a click act on the wrong row.
void QHTaskMovePanel::setRows(const QList<Row> &rows)
{
    m_rows = rows;
    m_model->clear();
    for (const Row &row : rows) {
        auto *item = new QStandardItem(rowLabel(row));
        item->setData(int(row.kind), kindRole);
        switch (row.kind) {
        case Row::Kind::group:
            // Enabled but not selectable, so the heading is not greyed out and cannot be picked.
            item->setFlags(Qt::ItemIsEnabled);
            break;
        case Row::Kind::note:
            item->setData(QStringLiteral("doc.text"), symbolRole);
            item->setData(4, insetRole);
            break;
        case Row::Kind::newNote:
            item->setData(QStringLiteral("plus.circle"), symbolRole);
            item->setData(4, insetRole);
            break;
        case Row::Kind::place: {
            const bool atEnd = row.place.kind == QHTaskMovePlace::Kind::end;
            item->setData(atEnd ? QStringLiteral("arrow.down.to.line") : QStringLiteral("number"), symbolRole);
            // Each heading level below the first adds 16 pixels: level 1 gives 4 and level 3 gives
            // 36. The end row has level 0, which max() keeps at 4 as well.
            item->setData(4 + 16 * std::max(row.level - 1, 0), insetRole);
            item->setData(atEnd, mediumRole);
            break;
        }
        }
        if (row.kind != Row::Kind::group)
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_model->appendRow(item);
    }
    // With a row selected from the start, Return works without touching the arrows or the mouse.
    selectFirstSelectableRow();
}

QStringList QHTaskMovePanel::rowLabels() const
{
    QStringList labels;
    for (const Row &row : m_rows)
        labels.append(
            row.kind == Row::Kind::group ? QStringLiteral("[") + row.title + QStringLiteral("]") : rowLabel(row));
    return labels;
}

int QHTaskMovePanel::selectedRow() const
{
    const QModelIndexList selected = tableView->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void QHTaskMovePanel::select(int row)
{
    const QModelIndex index = m_model->index(row, 0);
    tableView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    tableView->scrollTo(index);
}

// Skips leading headings. Without any selectable row nothing is selected, and selectedRow()
// returns -1.
void QHTaskMovePanel::selectFirstSelectableRow()
{
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].kind != Row::Kind::group) {
            select(row);
            return;
        }
    }
}

// Steps over headings and stops at the ends without wrapping. With heading, note, note, heading,
// note, moving down from row 2 lands on row 4, and from there it stays. When nothing is selected,
// down looks from the top and up does nothing.
void QHTaskMovePanel::moveSelection(int direction)
{
    const int selected = selectedRow();
    if (selected < 0 && direction < 0)
        return;
    for (int row = selected < 0 ? 0 : selected + direction; row >= 0 && row < m_rows.size(); row += direction) {
        if (m_rows[row].kind != Row::Kind::group) {
            select(row);
            return;
        }
    }
}

// The one way forward for button, Return and double click. What it does depends on the step and
// the selected row; with nothing fitting it beeps and the panel stays.
void QHTaskMovePanel::goClicked()
{
    if (m_step == Step::naming) {
        const QString name = QHUnicode::trimmedWhitespaceAndNewlines(nameField->text());
        // A blank name or one that counts as untitled is refused, and the user stays in the field
        // to change it.
        if (name.isEmpty() || QHNoteFilename::isUntitledDisplayName(name)) {
            QApplication::beep();
            return;
        }
        choose(Choice::newNote(name));
        return;
    }
    const int selected = selectedRow();
    const Row row = selected >= 0 && selected < m_rows.size() ? m_rows[selected] : Row {};
    if (m_step == Step::notes && row.kind == Row::Kind::note)
        showPlaces(row.note);
    else if (m_step == Step::notes && row.kind == Row::Kind::newNote && selected >= 0)
        showNaming(row.title);
    else if (m_step == Step::places && row.kind == Row::Kind::place && selected >= 0)
        choose(Choice::inNote(m_placesNote, row.place));
    else
        QApplication::beep();
}

void QHTaskMovePanel::backClicked()
{
    showNotes();
}

// Emptying the callback first makes sure that nothing can be chosen after a cancel, and the raised
// number drops any read still running.
void QHTaskMovePanel::cancelClicked()
{
    m_onChoose = {};
    ++m_generation;
    done(Rejected);
}

// QDialog comes here for its own Escape and close requests, so they drop the callback too. done()
// does not call reject(), so there is no loop.
void QHTaskMovePanel::reject()
{
    cancelClicked();
}

// Taking the callback out of the member means a second call finds it empty and hands back nothing.
// The panel is closed before the callback runs, so an alert the callback shows does not compete
// with it; after done() only locals are used.
void QHTaskMovePanel::choose(const Choice &choice)
{
    const OnChoose onChoose = std::exchange(m_onChoose, {});
    ++m_generation;
    done(Accepted);
    if (onChoose)
        onChoose(choice);
}

bool QHTaskMovePanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || (watched != searchField && watched != nameField && watched != tableView))
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        // On the notes step the list handles its own arrows. On the places step they go through
        // moveSelection(), as they do from the text fields.
        if (watched == tableView && m_step != Step::places)
            break;
        moveSelection(key->key() == Qt::Key_Up ? -1 : 1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Returning true uses up the key, so the default button does not act on the same Return a
        // second time.
        goClicked();
        return true;
    case Qt::Key_Escape:
        // Escape leaves the naming step for the list of notes; in the other steps it closes the
        // panel.
        if (m_step == Step::naming)
            showNotes();
        else
            cancelClicked();
        return true;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

// Falls back to the general "not written" reason when none is given, so the alert always has an
// explanation under its title.
void QHTaskMovePanel::showMoveFailure(const QString &words, const std::optional<QString> &reason, QWidget *window)
{
    auto *box = new QMessageBox;
    box->setIcon(QMessageBox::Warning);
    box->setText(QStringLiteral("Couldn\u2019t move \u201C") + words + QStringLiteral("\u201D"));
    box->setInformativeText(capitalised(reason.value_or(QHNoteWriteReport::notWrittenReason)));
    QHAlert::present(box, window);
}

// Calls done with the new note, or with none if creating it threw. The application is the context
// rather than a panel, which is closed by this time, so the result still arrives.
void QHTaskMovePanel::makeNote(const QString &name, std::function<void(const std::optional<Note> &note)> done)
{
    const QString root = QHCollectionPath::activeDocumentsDirectory();
    qhOffMain(
        qApp,
        [name, root]() -> std::optional<Note> {
            // The ID is made here and given to createNote(), so the Note handed back carries it
            // without waiting for the index.
            const QUuid id = QUuid::createUuid();
            try {
                const QString url = QHNoteFileService::createNote(
                    name, QStringLiteral("# ") + name + u'\n', root, std::nullopt, {}, false, id, true, false);
                // The title is read from the file that was made, as its name may differ from the
                // one asked for. completeBaseName() removes only the last suffix: "Plan 1.2.md"
                // gives "Plan 1.2".
                return Note { id, QFileInfo(url).completeBaseName(), url };
            } catch (const std::exception &) {
                return std::nullopt;
            }
        },
        std::move(done));
}

// Both kinds of choice end in the same move lambda: an existing note goes straight to it, a new
// one is made first.
void QHTaskMovePanel::perform(
    const Choice &choice, const QHTaskListItem &item, QWidget *window, QHUndoManager *undoManager)
{
    // The work goes on after this returns, and the window or the undo manager may be gone by then,
    // so both are held weakly.
    QPointer<QWidget> shownOn(window);
    QPointer<QHUndoManager> undo(undoManager);
    const auto move = [shownOn, undo, item](const Note &destination, const QHTaskMovePlace &place) {
        Surgeon::moveTask(item.noteID, item.id, item.paragraphIndex, destination.url, place,
            [shownOn, undo, item, destination, place](const std::optional<Surgeon::MoveResult> &result) {
                if (!result) {
                    showMoveFailure(item.words(), Surgeon::lastFailureReason(), shownOn);
                    return;
                }
                // Only a move that worked is remembered, so failed attempts leave no trace among
                // the destinations.
                QHTaskMove::remember(destination.id, QHCollectionStore::shared().activeCollectionID());
                // The undo is built from the result, which knows the file the task really left and
                // its line there. Without an undo manager the move stands but cannot be undone
                // here.
                if (undo)
                    registerUndo(undo, shownOn, result->source, item.id, destination.url, place, item.words(),
                        result->formerBodyLine);
            });
    };
    if (choice.kind == Choice::Kind::note) {
        move(choice.note, choice.place);
        return;
    }
    // The task is not touched until the note exists, so if making it fails the task stays where it
    // was. A new note offers no headings to choose from, hence the end.
    makeNote(choice.name, [shownOn, item, move](const std::optional<Note> &made) {
        if (!made) {
            showMoveFailure(item.words(), QStringLiteral("the new note could not be made."), shownOn);
            return;
        }
        move(*made, QHTaskMovePlace::end());
    });
}

// Has to run once before a task list can open this panel. It hands QHTaskWindows a function, so
// that side needs no knowledge of this class.
void QHTaskMovePanel::registerShower()
{
    QHTaskWindows::setShowTaskMovePanel([](const QHTaskListItem &item, QWidget *window, QHUndoManager *undoManager) {
        if (!window)
            return;
        // The closing false marks an existing task, which gives the panel its "Move" wording.
        const Subject subject { item.words(), item.noteID, item.project, false };
        QPointer<QWidget> shownOn(window);
        QPointer<QHUndoManager> undo(undoManager);
        auto *panel = new QHTaskMovePanel(
            subject,
            [item, shownOn, undo](const Choice &choice) {
                // perform() needs a window for its alerts, so a choice made after the window has
                // gone does nothing.
                if (shownOn)
                    perform(choice, item, shownOn, undo);
            },
            window);
        panel->begin();
    });
}
