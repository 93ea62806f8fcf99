/*
 * Paints the detail pane's rows, opens editors on them and turns clicks into calls on the pane.
 * Model gives the list view a window onto an item list it doesn't own, while Delegate reads the
 * pane's items directly. Painting, editor placement and hit testing of a task share taskLook and
 * taskLayout, so the three agree on where things are. An edit runs from createEditor through
 * setModelData, if the text is taken, to destroyEditor, which hands the result to the pane a turn
 * later. Edited text never passes through the model.
 */
#include "QHProjectDetailPaneRows.h"

#include "QHProjectDetailPaneViewController.h"

#include "QHCore/Days/QHCalendar.h"
#include "Quillhive/TaskWidgets/QHTaskCardStyle.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTimer>

using namespace QHProjectReferences;

namespace QHProjectDetailPaneRows {

namespace {

// The one-line editor of a task's or a comment's text, and what its edit came to.
class RowEditor : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    // A copy of the edited item, so the commit can find its target by id even if the rows were
    // rebuilt while the editor was open.
    std::variant<TaskRef, CommentRef> row;
    QString original;
    // The user changed the text at least once.
    bool typed = false;
    // Return, Tab or leaving the field: the text is taken (Escape takes nothing).
    std::optional<QString> committed;
};

QColor toneColour(DueWords::Tone tone, bool dark)
{
    using CardTone = QHTaskCardStyle::Tone;
    // Today and tomorrow share one colour and differ only in weight, which taskLook sets. There is
    // no default case, so a compiler can point out a tone that was added but not handled here.
    switch (tone) {
    case DueWords::Tone::overdue:
        return QHTaskCardStyle::toneTextColor(CardTone::red, dark);
    case DueWords::Tone::today:
    case DueWords::Tone::tomorrow:
        return QHTaskCardStyle::toneTextColor(CardTone::yellow, dark);
    case DueWords::Tone::later:
        break;
    }
    return QHTaskCardStyle::toneTextColor(CardTone::blue, dark);
}

void drawSymbol(QPainter *painter, const QString &name, const QRect &rect, const QColor &colour)
{
    // The symbol is made for the pixel density of the device being painted on, so it stays sharp
    // on high-density screens. Without a device the ratio is 1.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QPixmap mask = QHSymbolImage::templateImage(name, rect.width(), ratio);
    if (!mask.isNull())
        painter->drawPixmap(rect, QHSymbolImage::tinted(mask, colour));
}

// The left inset is the symbol's indent of 50, its width of 12 and a gap of 5, matching where
// paint draws it. A row 400 wide leaves 400 - 67 - 16 = 317 for the text. The editor uses the same
// rectangle.
QRect commentTextRect(const QRect &row) { return row.adjusted(50 + 12 + 5, 0, -16, 0); }

} // namespace

// Keeps the pointer and not a copy, so the list has to outlive the model.
Model::Model(const QList<Item> *items, QObject *parent)
    : QAbstractListModel(parent)
    , m_items(items)
{
}

// The list is flat, so an item has no children.
int Model::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_items->size()); }

QVariant Model::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items->size())
        return {};
    const Item &item = m_items->at(index.row());
    // The delegate paints from the pane's items, so this text serves accessibility and other
    // readers of the model. There is no answer for the edit role, because createEditor fills the
    // editor itself.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        return std::visit(
            [](const auto &row) -> QVariant {
                using T = std::decay_t<decltype(row)>;
                if constexpr (std::is_same_v<T, NoteRef>)
                    return row.title;
                else if constexpr (std::is_same_v<T, TaskRef>)
                    return row.shownText();
                else
                    return row.text;
            },
            item);
    }
    return {};
}

Qt::ItemFlags Model::flags(const QModelIndex &index) const
{
    // An index can be past the end if the list has shrunk.
    if (!index.isValid() || index.row() >= m_items->size())
        return Qt::NoItemFlags;
    const Item &item = m_items->at(index.row());
    const bool editable = std::holds_alternative<TaskRef>(item) || std::holds_alternative<CommentRef>(item);
    // Rows aren't selectable. Without the editable flag the view refuses to open an editor, which
    // is what keeps editRow from working on notes.
    return Qt::ItemIsEnabled | (editable ? Qt::ItemIsEditable : Qt::NoItemFlags);
}

void Model::reset(const std::function<void()> &change)
{
    // The list may change only between these two calls, so that the view drops what it knew of the
    // old rows. A reset also makes persistent indexes invalid, which the delayed clicks in
    // Delegate::editorEvent test for.
    beginResetModel();
    change();
    endResetModel();
}

void View::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Tab and Shift+Tab would normally open an editor on the neighbouring row. Dropping the hint
    // just closes this one, and the text has been taken by then.
    const bool moves = hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem;
    QListView::closeEditor(editor, moves ? QAbstractItemDelegate::NoHint : hint);
}

QString taskCountWords(int count)
{
    // 0 gives an empty string, which paint takes to mean no count at all, 1 gives "1 task" and 3
    // gives "3 tasks".
    if (count < 1)
        return {};
    return QString::number(count) + QStringLiteral(" task") + (count == 1 ? QString() : QStringLiteral("s"));
}

TaskLook taskLook(const TaskRef &task, const QDateTime &now, const QHCalendar &calendar, bool dark)
{
    const QHTheme &theme = QHTheme::shared();
    TaskLook look;
    // Status 1 and the default share a colour and differ only in the symbol. Any value not listed,
    // 0 included, gets the empty circle.
    switch (task.statusRaw) {
    case 3:
        look.symbol = QStringLiteral("xmark.circle");
        look.circle = theme.lightText();
        break;
    case 2:
        look.symbol = QStringLiteral("checkmark.circle.fill");
        look.circle = theme.taskCircleDone();
        break;
    case 1:
        look.symbol = QStringLiteral("circle.lefthalf.filled");
        look.circle = theme.taskCircleActive();
        break;
    default:
        look.symbol = QStringLiteral("circle");
        look.circle = theme.taskCircleActive();
        break;
    }
    look.text = task.statusRaw == 2 || task.statusRaw == 3 ? theme.lightText() : theme.bodyText();
    look.priority = priorityWord(task.priority);
    look.priorityColour = QHTaskCardStyle::priorityColor(task.priority, dark).value_or(theme.bodyText());
    // Without a due date the text stays empty, and taskLayout then reserves no room for it.
    if (const auto due = dueWords(task, now, calendar, QLocale().name())) {
        look.due = due->text;
        look.dueColour = toneColour(due->tone, dark);
        // The weight is part of the look because it changes the width of the words, which
        // taskLayout has to measure.
        look.dueWeight = due->tone == DueWords::Tone::overdue ? QFont::DemiBold
            : due->tone == DueWords::Tone::today              ? QFont::Medium
                                                              : QFont::Normal;
    }
    return look;
}

// Places the parts from the right edge inwards, and the text gets what is left. In a row 400 wide
// starting at 0, right begins at 399 - 16 = 383. Due words 40 wide take 42 and a gap of 8, leaving
// 333. A priority 10 wide takes 12 and a gap of 10, leaving 311. The text starts at 50 and is 261
// wide.
TaskLayout taskLayout(const QRect &row, const TaskLook &look, const QFont &base)
{
    TaskLayout layout;
    layout.circle = QRect(row.left() + 26, row.center().y() - 8, 18, 18);
    int right = row.right() - 16;
    if (!look.due.isEmpty()) {
        // Size and weight must match what paint sets for the due words, or the measured width
        // would be wrong. The same goes for the priority's font below.
        QFont font = base;
        font.setPointSize(11);
        font.setWeight(look.dueWeight);
        const int width = QFontMetrics(font).horizontalAdvance(look.due) + 2;
        layout.due = QRect(right - width, row.top(), width, row.height());
        right -= width + 8;
    }
    if (!look.priority.isEmpty()) {
        QFont font = base;
        font.setPointSize(10);
        font.setWeight(QFont::Bold);
        const int width = QFontMetrics(font).horizontalAdvance(look.priority) + 2;
        layout.priority = QRect(right - width, row.top(), width, row.height());
        right -= width + 10;
    }
    // QRect::right() is the last pixel inside, so a circle at 26 with width 18 ends at 43, and the
    // text starts at 50.
    const int left = layout.circle.right() + 7;
    // In a very narrow row the width stops at 0 instead of going negative.
    layout.text = QRect(left, row.top(), std::max(0, right - left), row.height());
    return layout;
}

Delegate::Delegate(QHProjectDetailPaneViewController *pane, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_pane(pane)
{
}

QFont Delegate::font(int points, QFont::Weight weight) const
{
    // Starts from the pane's own font, so the family follows the pane and only size and weight are
    // fixed.
    QFont font = m_pane->font();
    font.setPointSize(points);
    font.setWeight(weight);
    return font;
}

QSize Delegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto &items = m_pane->items();
    // The height depends on the kind of item. An index past the end of the pane's list gets 30.
    const int height
        = index.row() < items.size() ? QHProjectDetailPaneViewController::rowHeight(items[index.row()]) : 30;
    return { option.rect.width(), height };
}

void Delegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto &items = m_pane->items();
    // Model and pane are asked separately, so the row is checked against the list that is really
    // read.
    if (index.row() >= items.size())
        return;
    const QHTheme &theme = QHTheme::shared();
    const bool dark = QHTaskCardStyle::isDark();
    const QRect rect = option.rect;
    // Taken once, so that all date words in the row refer to the same moment.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    std::visit(
        [&](const auto &row) {
            using T = std::decay_t<decltype(row)>;
            if constexpr (std::is_same_v<T, NoteRef>) {
                // A note's contents sit 3 pixels below the row's centre, and symbol, title, count
                // and date all line up on this value.
                const int middle = rect.center().y() + 3;
                if (row.hasBodyTag)
                    drawSymbol(painter, QStringLiteral("number"), QRect(rect.left() + 12, middle - 7, 14, 14),
                        theme.lightText());
                const QString date = noteDate(row.modified, now, QHCalendar::current(), QLocale().name());
                painter->setFont(font(11));
                painter->setPen(theme.lightText());
                const QRect lower(rect.left(), middle - 10, rect.width(), 20);
                painter->drawText(lower.adjusted(0, 0, -16, 0), Qt::AlignRight | Qt::AlignVCenter, date);
                // Space is given out from the right: date, then count, then title. In a row 400
                // wide starting at 0, a date 60 wide gives 399 - 16 - 60 - 12 = 311. A count 40
                // wide takes 48, and the title, starting at 30, may be 233 wide.
                const int dateLeft = rect.right() - 16 - painter->fontMetrics().horizontalAdvance(date) - 12;
                const QString count = taskCountWords(row.taskCount);
                // Measured while the 11-point font is still set. After the switch to the title's
                // font the width would come out too large.
                const int countWidth = count.isEmpty() ? 0 : painter->fontMetrics().horizontalAdvance(count) + 8;
                painter->setFont(font(13, QFont::DemiBold));
                const int titleLeft = rect.left() + 12 + 14 + 4;
                const int titleWidth = std::max(0, dateLeft - countWidth - titleLeft);
                const QString title = painter->fontMetrics().elidedText(row.title, Qt::ElideRight, titleWidth);
                painter->setPen(theme.accentText());
                painter->drawText(QRect(titleLeft, lower.top(), titleWidth, lower.height()),
                    Qt::AlignLeft | Qt::AlignVCenter, title);
                if (!count.isEmpty()) {
                    // Here the metrics are still the title's. Measuring the shortened title puts
                    // the count right behind it: a title 100 wide gives 30 + 100 + 8 = 138.
                    const int countLeft = titleLeft + painter->fontMetrics().horizontalAdvance(title) + 8;
                    painter->setFont(font(11));
                    painter->setPen(theme.lightText());
                    painter->drawText(QRect(countLeft, lower.top(), countWidth, lower.height()),
                        Qt::AlignLeft | Qt::AlignVCenter, count);
                }
            } else if constexpr (std::is_same_v<T, TaskRef>) {
                const TaskLook look = taskLook(row, now, QHCalendar::current(), dark);
                const TaskLayout layout = taskLayout(rect, look, m_pane->font());
                drawSymbol(painter, look.symbol, layout.circle, look.circle);
                if (!look.due.isEmpty()) {
                    painter->setFont(font(11, look.dueWeight));
                    painter->setPen(look.dueColour);
                    painter->drawText(layout.due, Qt::AlignRight | Qt::AlignVCenter, look.due);
                }
                if (!look.priority.isEmpty()) {
                    painter->setFont(font(10, QFont::Bold));
                    painter->setPen(look.priorityColour);
                    painter->drawText(layout.priority, Qt::AlignRight | Qt::AlignVCenter, look.priority);
                }
                // Set before the text is shortened, because elidedText measures with the painter's
                // current font.
                painter->setFont(font(12));
                painter->setPen(look.text);
                painter->drawText(layout.text, Qt::AlignLeft | Qt::AlignVCenter,
                    painter->fontMetrics().elidedText(row.shownText(), Qt::ElideRight, layout.text.width()));
            } else if constexpr (std::is_same_v<T, CommentRef>) {
                drawSymbol(painter, QStringLiteral("text.quote"), QRect(rect.left() + 50, rect.center().y() - 6, 12, 12),
                    theme.lightText());
                const QRect textRect = commentTextRect(rect);
                painter->setFont(font(11));
                // A draft has no text of its own yet. The faint words are the same as the editor's
                // placeholder, so the row reads alike with and without the editor.
                if (row.isDraft) {
                    QColor faint = theme.lightText();
                    faint.setAlphaF(0.6f);
                    painter->setPen(faint);
                    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("New comment"));
                } else {
                    painter->setPen(theme.lightText());
                    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                        painter->fontMetrics().elidedText(row.text, Qt::ElideRight, textRect.width()));
                }
            } else {
                // Whatever is neither a note, a task nor a comment is a plain line of text. It has
                // no menu commands, can't be edited and ignores clicks.
                painter->setFont(font(12));
                painter->setPen(theme.lightText());
                const QRect textRect = rect.adjusted(12, 0, -12, 0);
                painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                    painter->fontMetrics().elidedText(row.text, Qt::ElideRight, textRect.width()));
            }
        },
        items[index.row()]);
    painter->restore();
}

QWidget *Delegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const auto &items = m_pane->items();
    if (index.row() >= items.size())
        return nullptr;
    const Item &item = items[index.row()];
    auto *editor = new RowEditor(parent);
    if (const auto *task = std::get_if<TaskRef>(&item)) {
        editor->row = *task;
        // The whole text, never only the part the row shows.
        editor->original = task->text;
        editor->setFont(font(12));
    } else if (const auto *comment = std::get_if<CommentRef>(&item)) {
        editor->row = *comment;
        editor->original = comment->text;
        editor->setFont(font(11));
        if (comment->isDraft)
            editor->setPlaceholderText(QStringLiteral("New comment"));
    } else {
        // The new editor already belongs to the view's widget, so it has to be deleted here or it
        // would linger there.
        delete editor;
        return nullptr;
    }
    editor->setFrame(false);
    QPalette palette = editor->palette();
    palette.setColor(QPalette::Base, QHTheme::shared().backgroundText());
    palette.setColor(QPalette::Text, QHTheme::shared().bodyText());
    editor->setPalette(palette);
    // Without a filled background the row's painted text would show through behind the editor.
    editor->setAutoFillBackground(true);
    editor->setText(editor->original);
    // textEdited fires for the user's changes only, so filling the field with setText doesn't
    // count as typing.
    QObject::connect(editor, &QLineEdit::textEdited, editor, [editor] { editor->typed = true; });
    // Counted only once an editor is certain to be returned. destroyEditor makes the matching
    // inlineEditEnded call, and the pane's held-back refresh depends on the two staying paired.
    m_pane->inlineEditBegan();
    return editor;
}

void Delegate::setEditorData(QWidget *, const QModelIndex &) const
{
    // The editor took its text when it was made; a reset of the rows never reaches an open edit.
}

void Delegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &) const
{
    // The text is only parked on the editor, since the model takes no edits. Escape closes the
    // editor without coming here, so committed stays empty.
    if (auto *rowEditor = dynamic_cast<RowEditor *>(editor))
        rowEditor->committed = rowEditor->text();
}

void Delegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto &items = m_pane->items();
    if (index.row() >= items.size())
        return;
    const Item &item = items[index.row()];
    QRect rect = option.rect;
    // Uses the same layout as paint, so the field lies exactly over the task's text and leaves
    // circle, priority and due words visible.
    if (const auto *task = std::get_if<TaskRef>(&item))
        rect = taskLayout(option.rect, taskLook(*task, QDateTime::currentDateTimeUtc(), QHCalendar::current(), QHTaskCardStyle::isDark()),
            m_pane->font())
                   .text;
    else
        rect = commentTextRect(option.rect);
    // At least one pixel of the row stays free above and below the field, so a 30-pixel row allows
    // at most 28.
    const int height = std::min(option.rect.height() - 2, editor->sizeHint().height());
    // Moving left by 2 and widening by 2 keeps the right edge in place: 50 with width 261 becomes
    // 48 with width 263, and both end at 311.
    editor->setGeometry(rect.left() - 2, rect.center().y() - height / 2, rect.width() + 2, height);
}

void Delegate::destroyEditor(QWidget *editor, const QModelIndex &) const
{
    auto *rowEditor = dynamic_cast<RowEditor *>(editor);
    // Deletion is put off because the view may still be using the editor. The timer below copies
    // what it needs, as the editor can be gone when it fires.
    editor->deleteLater();
    if (!rowEditor)
        return;
    // After the view has let go of the editor: the count first, then the commit.
    QTimer::singleShot(0, m_pane,
        [pane = QPointer(m_pane), row = rowEditor->row, original = rowEditor->original, typed = rowEditor->typed,
            committed = rowEditor->committed] {
            if (!pane)
                return;
            // This may rebuild the rows through a held-back refresh. The commit still finds its
            // target, because it goes by the task's id and not by a row number.
            pane->inlineEditEnded();
            if (!committed)
                return;
            // An unchanged task text isn't sent on. An existing comment always is, and
            // commitComment sorts out the unchanged ones. A draft that was typed into and emptied
            // again is sent too, which ends it.
            if (const auto *task = std::get_if<TaskRef>(&row)) {
                if (*committed != original)
                    pane->commitTaskText(task->id, *committed);
            } else if (const auto *comment = std::get_if<CommentRef>(&row)) {
                // A draft left without typing stays open.
                if (typed || !comment->isDraft)
                    pane->commitComment(*comment, *committed);
            }
        });
}

bool Delegate::editorEvent(
    QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // Rows act when the button is released. Press and double click are reported as handled, so
    // nothing else starts from them.
    if (event->type() != QEvent::MouseButtonRelease)
        return event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const auto &items = m_pane->items();
    if (index.row() >= items.size())
        return false;
    const Item &item = items[index.row()];
    const QPoint at = mouse->position().toPoint();
    // Follows the row if others are inserted or removed before the next turn, and turns invalid on
    // a model reset, so no editor opens on a wrong row.
    const QPersistentModelIndex persistent(index);
    if (const auto *task = std::get_if<TaskRef>(&item)) {
        // Only the geometry matters here and colours don't affect it, so the dark flag can simply
        // be false.
        const TaskLayout layout
            = taskLayout(option.rect, taskLook(*task, QDateTime::currentDateTimeUtc(), QHCalendar::current(), false), m_pane->font());
        // The clickable area reaches 4 pixels beyond the circle on each side, which makes 26 by 26
        // out of 18 by 18.
        if (layout.circle.adjusted(-4, -4, 4, 4).contains(at)) {
            m_pane->cycleStatus(task->id);
            return true;
        }
        // The editor opens a turn later, when the view has finished with this mouse event. A click
        // on the due words or the priority does nothing, yet still counts as handled.
        if (layout.text.contains(at))
            QTimer::singleShot(0, m_pane, [pane = QPointer(m_pane), persistent] {
                if (pane && persistent.isValid())
                    pane->editRow(persistent.row());
            });
        return true;
    }
    // The whole row of a comment opens the editor, symbol and margins included, and a draft row
    // behaves the same.
    if (std::holds_alternative<CommentRef>(item)) {
        QTimer::singleShot(0, m_pane, [pane = QPointer(m_pane), persistent] {
            if (pane && persistent.isValid())
                pane->editRow(persistent.row());
        });
        return true;
    }
    if (std::holds_alternative<NoteRef>(item)) {
        m_pane->rowClicked(index.row());
        return true;
    }
    // Only plain lines of text get this far, and their clicks are left to the view.
    return false;
}

} // namespace QHProjectDetailPaneRows
