/*
 * Shows a note's properties as a foldable header, one row view per property and an add row, and
 * reports edits to a delegate instead of writing them itself. New content goes through update() to
 * apply(), which reuses rows that still fit and lays the block out again; while a row is being
 * typed in, the content waits in m_pendingModel. Two note ids, the shown one and the latest one,
 * keep an edit from landing in the wrong note. Pickers and calendars share one popover, and
 * several steps wait one turn of the event loop so that typing can end and rows can be replaced
 * first.
 */
#include "QHPropertiesBlockView.h"

#include "QHCore/PropertyStores/QHPropertySchemaStore.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/PropertiesBlock/QHPropertiesBlockAccessibility.h"
#include "Quillhive/PropertiesBlock/QHPropertyCalendarController.h"
#include "Quillhive/PropertiesBlock/QHPropertyPickerController.h"
#include "Quillhive/PropertiesBlock/QHPropertyRowView.h"
#include "Quillhive/PropertiesBlock/QHPropertyValueEditors.h"
#include "Quillhive/Settings/QHMacThemeName.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHPopover.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Rounded up to a whole pixel, so a box of this width does not cut off the last letter.
qreal textWidth(const QFont &font, const QString &text)
{
    return std::ceil(QFontMetricsF(font).horizontalAdvance(text));
}

QHPropertiesBlockModel emptyModel()
{
    return { {}, {}, {}, true };
}

// Reads the schemas anew on each call, so a changed definition shows with the next content.
QHPropertiesBlockModel modelFor(const QHPropertiesBlockContent &content)
{
    return QHPropertiesBlockModel::fromFrontMatter(
        QHPropertySchemaStore::shared().loadAll(), content.userProperties, content.preserved, content.isLocked);
}

} // namespace

// ---- Header ----

QHPropertiesHeaderView::QHPropertiesHeaderView(QWidget *parent)
    : QWidget(parent)
    , m_style(QHPropertiesBlockStyle::current())
{
    // Without tracking, Qt sends moves only while a button is held, and the hover fill would not
    // follow the pointer.
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("Properties"));
}

// This overload hides QWidget::update(), which is why repaints in this class name the base class.
void QHPropertiesHeaderView::update(qsizetype count, bool collapsed, const QHPropertiesBlockStyle &style)
{
    m_style = style;
    m_collapsed = collapsed;
    // The count appears while folded, when the rows that would show it are hidden.
    m_title = collapsed ? QStringLiteral("Properties · %1").arg(count) : QStringLiteral("Properties");
    setAccessibleName(collapsed ? QStringLiteral("Properties, %1, folded").arg(count) : QStringLiteral("Properties"));
    QWidget::update();
}

// Right edge of the title: for a size of 14 and a title 70 wide it is 14 + 16 + 72 = 102. The
// hover area reaches 6 further, to 108.
qreal QHPropertiesHeaderView::labelRight() const
{
    const qreal s = m_style.pointSize();
    return s + 16 + std::min<qreal>(width(), textWidth(m_style.font, m_title) + 2);
}

// Only the part around the title reacts to the mouse, though the widget spans the whole width.
QRectF QHPropertiesHeaderView::hoverArea() const
{
    return { 0, 0, labelRight() + 6, qreal(height()) };
}

void QHPropertiesHeaderView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = m_style.pointSize();
    const qreal h = height();
    const QColor light = QHPropertiesBlockColors::lightText();
    if (isHovered) {
        QPainterPath path;
        path.addRoundedRect(QRectF(0, 3, labelRight() + 6, h - 6), 6, 6);
        painter.fillPath(path, QHPropertiesBlockColors::faded(QHPropertiesBlockColors::bodyText(), 0.05));
    }
    const qreal side = 0.75 * s;
    const QPixmap image = QHPropertiesBlockColors::symbol(chevron(), side, light, devicePixelRatioF());
    // Centres the symbol in a slot of s + 4 that starts at 6: with s = 16 the side is 12, so it is
    // drawn at 6 + (20 - 12) / 2 = 10.
    if (!image.isNull())
        painter.drawPixmap(QPointF(6 + (s + 4 - side) / 2, (h - side) / 2), image);
    painter.setFont(m_style.font);
    painter.setPen(light);
    painter.drawText(
        QRectF(s + 16, 0, labelRight() - s - 16, h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_title);
}

void QHPropertiesHeaderView::mousePressEvent(QMouseEvent *event)
{
    if (!hoverArea().contains(event->position())) {
        // An ignored press goes on to the parent widget, as if the empty part of the header were
        // not there.
        event->ignore();
        return;
    }
    if (onToggle)
        onToggle();
}

void QHPropertiesHeaderView::mouseMoveEvent(QMouseEvent *event)
{
    const bool inside = hoverArea().contains(event->position());
    // Repaints when the pointer crosses the edge, not on every move.
    if (inside != isHovered) {
        isHovered = inside;
        QWidget::update();
    }
    if (!inside)
        event->ignore();
}

void QHPropertiesHeaderView::leaveEvent(QEvent *)
{
    if (isHovered) {
        isHovered = false;
        QWidget::update();
    }
}

// ---- Add row ----

QHPropertiesAddRowView::QHPropertiesAddRowView(QWidget *parent)
    : QWidget(parent)
    , m_style(QHPropertiesBlockStyle::current())
{
    setAccessibleName(QStringLiteral("Add property"));
}

void QHPropertiesAddRowView::update(const QHPropertiesBlockStyle &style)
{
    m_style = style;
    QWidget::update();
}

void QHPropertiesAddRowView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = m_style.pointSize();
    const qreal h = height();
    const QColor light = QHPropertiesBlockColors::lightText();
    const QString label = QStringLiteral("Add property");
    // The text box and the hover fill both come from this edge; showAddList() repeats the s + 18
    // and the text width to place its popover.
    const qreal labelRight = s + 18 + textWidth(m_style.font, label) + 2;
    if (isHovered) {
        QPainterPath path;
        path.addRoundedRect(QRectF(0, 2, labelRight + 8, h - 4), 6, 6);
        painter.fillPath(path, QHPropertiesBlockColors::faded(QHPropertiesBlockColors::bodyText(), 0.05));
    }
    const qreal side = 0.9 * s;
    const QPixmap image = QHPropertiesBlockColors::symbol(QStringLiteral("plus"), side, light, devicePixelRatioF());
    if (!image.isNull())
        painter.drawPixmap(QPointF(6 + (s + 4 - side) / 2, (h - side) / 2), image);
    painter.setFont(m_style.font);
    painter.setPen(light);
    painter.drawText(
        QRectF(s + 18, 0, labelRight - s - 18, h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
}

void QHPropertiesAddRowView::mousePressEvent(QMouseEvent *)
{
    if (onClick)
        onClick();
}

void QHPropertiesAddRowView::enterEvent(QEnterEvent *)
{
    isHovered = true;
    QWidget::update();
}

void QHPropertiesAddRowView::leaveEvent(QEvent *)
{
    isHovered = false;
    QWidget::update();
}

// ---- Block ----

QHPropertiesBlock::Services QHPropertiesBlockView::services()
{
    return { [] {
                auto *block = new QHPropertiesBlockView;
                block->offersPropertyManager = &QHEditorViewController::hasPropertyManager;
                return block;
            },
        [](const QHPropertiesBlockContent &content) { return modelFor(content).rows().size(); } };
}

// The block starts unfolded with no rows and the add row hidden; the first layout decides whether
// the add row shows.
QHPropertiesBlockView::QHPropertiesBlockView(QWidget *parent)
    : QHPropertiesBlock(parent)
    , m_model(emptyModel())
    , m_style(QHPropertiesBlockStyle::current())
{
    QHPropertiesBlockAccessibility::install();
    setAccessibleName(QStringLiteral("Properties"));
    setCursor(Qt::ArrowCursor);
    m_header = new QHPropertiesHeaderView(this);
    m_addRow = new QHPropertiesAddRowView(this);
    // The callbacks hold a guarded pointer, so one that is called after the block has gone does
    // nothing.
    const QPointer<QHPropertiesBlockView> self(this);
    m_header->onToggle = [self] {
        if (self)
            self->toggleCollapsed();
    };
    m_addRow->onClick = [self] {
        if (self)
            self->showAddList();
    };
    m_header->update(0, false, m_style);
    m_addRow->update(m_style);
    m_addRow->hide();
    // The popover closes when the application stops being active. Closing one popover and opening
    // the next can report the application inactive for a moment: only a lasting change counts.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive || !m_popover)
            return;
        // The state is read again after the grace time, so a short loss of activity leaves the
        // popover open.
        QTimer::singleShot(inactiveGraceMS, this, [this] {
            if (QGuiApplication::applicationState() != Qt::ApplicationActive)
                closePopover();
        });
    });
}

QHPropertiesBlockView::~QHPropertiesBlockView()
{
    // The connections are cut first, so a late closed signal cannot call into a block that is
    // being destroyed.
    if (m_popover) {
        m_popover->disconnect(this);
        m_popover->deleteLater();
    }
}

bool QHPropertiesBlockView::anyRowTyping() const
{
    return std::any_of(
        m_rowViews.begin(), m_rowViews.end(), [](const QHPropertyRowView *row) { return row->isTyping; });
}

void QHPropertiesBlockView::endTypingInRows()
{
    for (QHPropertyRowView *row : std::as_const(m_rowViews))
        if (row->isTyping)
            row->resignField();
}

// The latest id is recorded even if the content has to wait, so changeIsForShownNote() can tell
// that the rows belong to another note.
void QHPropertiesBlockView::update(const QHPropertiesBlockContent &content, bool collapsed)
{
    m_latestNoteID = content.noteID;
    update(modelFor(content), collapsed, content.noteID);
}

void QHPropertiesBlockView::update(const QHPropertiesBlockModel &model, bool collapsed, const QUuid &noteID)
{
    m_latestNoteID = noteID;
    if (anyRowTyping()) {
        // Applying now could replace the row under the cursor and lose the typing. A newer model
        // simply takes the place of one already waiting.
        m_pendingModel = model;
        return;
    }
    m_noteID = noteID;
    apply(model, collapsed);
}

// Takes the model by value because callers pass *m_pendingModel, which the first line clears; a
// reference would be left pointing at nothing.
void QHPropertiesBlockView::apply(QHPropertiesBlockModel model, bool collapsed)
{
    m_pendingModel.reset();
    m_noteID = m_latestNoteID;
    m_model = std::move(model);
    m_collapsed = collapsed;
    // The old rows by key. Those reused are taken out, so what is left at the end is no longer
    // wanted. Going from A and B to A and C, with A's signature unchanged, keeps A, makes C and
    // discards B.
    QMap<QString, QHPropertyRowView *> current;
    for (QHPropertyRowView *row : std::as_const(m_rowViews))
        current.insert(row->key, row);
    QList<QHPropertyRowView *> rows;
    for (const QHPropertiesBlockModel::Row &row : m_model.rows()) {
        const QString value = m_model.values.value(row.key);
        QHPropertyRowView *view = current.value(row.key);
        // The same key with another signature needs a new view; the old one stays in the map and
        // is discarded below.
        if (view && view->signature == row.signature()) {
            view->update(value, m_model.isLocked, m_style);
            current.remove(row.key);
        } else {
            view = new QHPropertyRowView(row, value, m_model.isLocked, m_style, this);
            ++m_rowViewsMade;
            wire(view);
            view->show();
        }
        rows.append(view);
    }
    for (QHPropertyRowView *gone : std::as_const(current)) {
        gone->hide();
        // Deleted later, not at once, because apply() can run from a callback of the very row that
        // is going.
        gone->deleteLater();
    }
    m_rowViews = rows;
    m_header->update(m_rowViews.size(), m_collapsed, m_style);
    m_addRow->update(m_style);
    layOut();
    // Told last, when the rows and their layout are final, so the delegate can ask for the new
    // height.
    if (delegate())
        delegate()->propertiesBlockDidChangeHeight(this);
}

// For a changed font or theme. With the row list emptied, apply() finds nothing to reuse and makes
// every row with the fresh style.
void QHPropertiesBlockView::rebuild()
{
    m_style = QHPropertiesBlockStyle::current();
    for (QHPropertyRowView *row : std::as_const(m_rowViews)) {
        row->hide();
        row->deleteLater();
    }
    m_rowViews.clear();
    apply(m_model, m_collapsed);
    QWidget::update();
}

// Asked before a change is passed on. If rows of note A are still shown when note B is the latest,
// the answer is no and A's value is not reported as B's; the waiting content is shown as well,
// unless a row is still typing.
bool QHPropertiesBlockView::changeIsForShownNote()
{
    if (m_latestNoteID == m_noteID)
        return true;
    if (m_pendingModel && !anyRowTyping())
        apply(*m_pendingModel, m_collapsed);
    return false;
}

// Connects a new row to the block. The lambdas copy the key and hold a guarded pointer, so they
// depend on neither the row nor the block still being there.
void QHPropertiesBlockView::wire(QHPropertyRowView *row)
{
    const QPointer<QHPropertiesBlockView> self(this);
    const QString key = row->key;
    row->onCommit = [self, key](const QString &value) {
        // changeIsForShownNote() may apply waiting content and so reach the delegate, hence the
        // block is asked for its delegate only afterwards.
        if (self && self->changeIsForShownNote() && self->delegate())
            self->delegate()->propertiesBlockDidSetValue(self, value, key);
    };
    row->onRemove = [self, key] {
        if (self && self->changeIsForShownNote() && self->delegate())
            self->delegate()->propertiesBlockDidRemoveKey(self, key);
    };
    row->onFinishTyping = [self] {
        if (!self)
            return;
        // The waiting content goes in before the delegate hears that editing is over, so it then
        // finds the block up to date.
        if (self->m_pendingModel)
            self->apply(*self->m_pendingModel, self->m_collapsed);
        if (self && self->delegate())
            self->delegate()->propertiesBlockDidFinishEditing(self);
    };
    row->onTab = [self, key](bool backwards) {
        if (self)
            self->tabFrom(key, backwards);
    };
    // The controller is handed over with the call; with the block gone nobody else would take it,
    // so it is deleted here.
    row->onPresent = [self, key](QWidget *controller, QWidget *anchor, const QRect &rect) {
        if (self)
            self->present(controller, anchor, rect, key);
        else
            delete controller;
    };
    row->onEditorClosed = [self, key] {
        // Left for the next turn so that the editor's own closing code has returned before apply()
        // may discard its row.
        QTimer::singleShot(0, self, [self, key] {
            if (!self)
                return;
            if (!self->anyRowTyping() && self->m_pendingModel)
                self->apply(*self->m_pendingModel, self->m_collapsed);
            // Checked again because apply() calls the delegate, which might have removed the
            // block.
            if (self && self->delegate())
                self->delegate()->propertiesBlockDidEndEditingKey(self, key);
        });
    };
    row->onClosePopover = [self] {
        if (self)
            self->closePopover();
    };
    row->onOpenManager = [self] {
        if (!self)
            return;
        // Closed first, so the popover is not left open over the property manager.
        self->closePopover();
        if (self->delegate())
            self->delegate()->propertiesBlockWantsPropertyManager(self);
    };
    row->offersPropertyManager
        = [self] { return self && self->offersPropertyManager && self->offersPropertyManager(); };
}

bool QHPropertiesBlockView::hasRows() const
{
    return !m_rowViews.isEmpty();
}

QHPropertyRowView *QHPropertiesBlockView::rowView(const QString &key) const
{
    for (QHPropertyRowView *row : m_rowViews)
        if (row->key == key)
            return row;
    return nullptr;
}

// ---- Sizes ----

qreal QHPropertiesBlockView::nameColumnWidth(qreal fontSize, qreal widestName, qreal contentWidth)
{
    const qreal needed = std::ceil(fontSize + 32 + widestName);
    const qreal cap = std::min<qreal>(std::round(0.34 * contentWidth), 240);
    return std::min(std::max<qreal>(140, cap), std::max<qreal>(140, needed));
}

// Gives all rows one column width so their values line up. Though const, it changes the rows:
// measuring a height sets the column for the width asked about, and rows whose column is unchanged
// are left alone.
void QHPropertiesBlockView::layoutNameColumn(qreal contentWidth) const
{
    if (m_rowViews.isEmpty())
        return;
    qreal widest = 0;
    for (const QHPropertyRowView *row : m_rowViews)
        widest = std::max(widest, textWidth(row->style.font, row->key));
    const qreal column = nameColumnWidth(m_style.pointSize(), widest, contentWidth);
    for (QHPropertyRowView *row : m_rowViews) {
        if (row->nameColumn != column) {
            row->nameColumn = column;
            row->layOut();
        }
    }
}

// Must add up the same parts as layOut(): header and gap, then, if unfolded, the rows and, if
// unlocked, the add row. A difference would cut off the last row or leave a hole.
qreal QHPropertiesBlockView::heightForWidthF(qreal width) const
{
    const qreal r = m_style.rowHeight;
    qreal height = r + headerGap;
    if (!m_collapsed) {
        // The column comes first, because the room it leaves for a value decides how high its row
        // is. The 12 is the margin of 6 on either side.
        layoutNameColumn(width - 12);
        for (const QHPropertyRowView *row : m_rowViews)
            height += row->heightForRowWidth(width);
        if (!m_model.isLocked)
            height += r;
    }
    return std::ceil(height + bottomPadding);
}

int QHPropertiesBlockView::heightForWidth(int width) const
{
    return int(heightForWidthF(width));
}

void QHPropertiesBlockView::layOut()
{
    const qreal r = m_style.rowHeight;
    m_header->setGeometry(0, 0, width(), int(r));
    layoutNameColumn(width() - 12);
    qreal y = r + headerGap;
    for (QHPropertyRowView *row : std::as_const(m_rowViews)) {
        if (m_collapsed) {
            row->hide();
            continue;
        }
        row->show();
        const qreal h = row->heightForRowWidth(width());
        // The running y stays unrounded, so rounding one row to pixels does not shift all those
        // below it.
        row->setGeometry(QRectF(0, y, width(), h).toRect());
        y += h;
    }
    const bool addVisible = !m_collapsed && !m_model.isLocked;
    m_addRow->setVisible(addVisible);
    if (addVisible)
        m_addRow->setGeometry(QRectF(0, y, width(), r).toRect());
    QWidget::update();
}

void QHPropertiesBlockView::resizeEvent(QResizeEvent *)
{
    layOut();
}

void QHPropertiesBlockView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A hairline on the bottom pixel row, inset by 6 on both sides.
    painter.fillRect(QRectF(6, height() - 1, width() - 12, 1),
        QHPropertiesBlockColors::faded(QHPropertiesBlockColors::lightText(), 0.35));
}

// ---- Folding ----

void QHPropertiesBlockView::toggleCollapsed()
{
    // Closed before folding, since the row or button it points at may be about to hide.
    closePopover();
    m_collapsed = !m_collapsed;
    m_header->update(m_rowViews.size(), m_collapsed, m_style);
    // The delegate hears of the new fold state before the layout and of the height after it, so
    // the height it then reads is the final one.
    if (delegate())
        delegate()->propertiesBlockDidSetCollapsed(this, m_collapsed);
    layOut();
    if (delegate())
        delegate()->propertiesBlockDidChangeHeight(this);
}

// ---- Popovers ----

bool QHPropertiesBlockView::hasOpenPicker() const
{
    return m_popover && m_popover->isVisible();
}

void QHPropertiesBlockView::closePicker()
{
    closePopover();
}

void QHPropertiesBlockView::closePopover()
{
    if (m_popover)
        m_popover->close();
}

// Puts a controller into a new popover at the anchor. A key marks an editor of that property,
// whose end is reported on closing; the add list passes none. The work sits in a lambda because it
// may have to wait a turn.
void QHPropertiesBlockView::present(
    QWidget *controller, QWidget *anchor, const QRect &rect, const std::optional<QString> &key)
{
    const QPointer<QHPropertiesBlockView> self(this);
    const QPointer<QWidget> anchorView(anchor);
    const QPointer<QWidget> content(controller);
    const auto show = [self, anchorView, content, rect, key] {
        if (!self || !content)
            return;
        // During the wait the anchor's row may have been discarded or hidden. The controller then
        // has no popover to go into and is deleted.
        if (!anchorView || !anchorView->isVisible()) {
            delete content;
            return;
        }
        self->closePopover();
        auto *popover = new QHPopover(self);
        // Kept per popover, so the right key is reported even if another popover has taken its
        // place by then.
        if (key)
            self->m_popoverKeys.insert(popover, *key);
        // Closes on a click elsewhere; the block closes it when the application stays inactive.
        popover->setBehavior(QHPopover::Behavior::semitransient);
        const bool dark = QHMacThemeNames::isDark(QHTheme::shared().name());
        QPalette palette = QHTheme::shared().applicationPalette();
        palette.setColor(QPalette::Window, dark ? QColor(0x2a, 0x2a, 0x2c) : QColor(0xf6, 0xf6, 0xf6));
        palette.setColor(QPalette::WindowText, dark ? QColor(0xee, 0xee, 0xee) : QColor(0x22, 0x22, 0x22));
        popover->setPalette(palette);
        if (auto *picker = dynamic_cast<QHPropertyPickerController *>(content.data())) {
            // Loaded before its preferred size is asked for, so that the size can reflect the
            // items.
            picker->load();
            const QPointer<QHPopover> weak(popover);
            picker->onCancel = [weak] {
                if (weak)
                    weak->close();
            };
            popover->setContentSize(picker->preferredContentSize());
        } else if (auto *calendar = dynamic_cast<QHPropertyCalendarController *>(content.data())) {
            calendar->load();
            popover->setContentSize(calendar->preferredContentSize());
        }
        popover->setContentWidget(content);
        QHPopover *raw = popover;
        // Connected before deleteLater, so popoverClosed() runs while the popover still exists; Qt
        // calls the slots in the order they were connected.
        QObject::connect(popover, &QHPopover::closed, self, [self, raw] {
            if (self)
                self->popoverClosed(raw);
        });
        QObject::connect(popover, &QHPopover::closed, popover, &QObject::deleteLater);
        self->m_popover = popover;
        // A null rectangle means the whole anchor.
        popover->showRelativeTo(rect.isNull() ? anchorView->rect() : rect, anchorView, Qt::BottomEdge);
    };
    if (key && anyRowTyping()) {
        // Ending the typing may commit a value and bring new rows, so the popover waits until that
        // has happened.
        endTypingInRows();
        QTimer::singleShot(0, this, show);
    } else {
        show();
    }
}

// Does the bookkeeping for one closed popover: its key first, then the shared pointer.
void QHPropertiesBlockView::popoverClosed(QHPopover *popover)
{
    if (const auto found = m_popoverKeys.find(popover); found != m_popoverKeys.end()) {
        const QString key = found.value();
        m_popoverKeys.erase(found);
        const QPointer<QHPropertiesBlockView> self(this);
        // A turn later, so the delegate does not act on the block while the popover is still in
        // its closing signal.
        QTimer::singleShot(0, this, [self, key] {
            if (self && self->delegate())
                self->delegate()->propertiesBlockDidEndEditingKey(self, key);
        });
    }
    // A popover that closes after a newer one has opened must not clear the pointer to the newer
    // one.
    if (popover == m_popover) {
        m_popover = nullptr;
        if (m_addListOpen) {
            m_addListOpen = false;
            if (delegate())
                delegate()->propertiesBlockDidCloseAddList(this, m_addListChoseSomething);
        }
    }
}

// ---- Adding ----

void QHPropertiesBlockView::showAddList()
{
    if (m_model.isLocked)
        return;
    if (anyRowTyping()) {
        // Typing is ended first and the list is asked for again next turn, so that it is built
        // from the model with that edit in it.
        endTypingInRows();
        const QPointer<QHPropertiesBlockView> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->showAddList();
        });
        return;
    }
    // Unfolding first brings the add row into view; present() would drop the list if its anchor
    // were hidden.
    if (m_collapsed)
        toggleCollapsed();
    layOut();
    QList<QHPropertyPickerController::Item> items;
    for (const QHPropertyDefinition &definition : m_model.addable()) {
        QHPropertyPickerController::Item item;
        item.id = definition.name;
        item.title = definition.name;
        item.symbol = QHPropertyTypes::blockSymbol(definition.type);
        item.detail = definition.purpose();
        items.append(item);
    }
    const bool manager = offersPropertyManager && offersPropertyManager();
    // The empty text tells the two cases apart: no property is defined at all, or the note already
    // has them all. The footer appears only when a manager is on offer.
    auto *picker = new QHPropertyPickerController(items, false, QStringLiteral("Add a property"),
        m_model.definitions.isEmpty() ? QStringLiteral("No properties yet. Make them in the Property Manager.")
                                      : QStringLiteral("This note has every property."),
        manager ? std::optional<QString>(QStringLiteral("New properties: Property Manager…")) : std::nullopt, m_style);
    const QPointer<QHPropertiesBlockView> self(this);
    picker->onPick = [self](const QHPropertyPickerController::Item &item) {
        if (self)
            self->pickAddable(item.id);
    };
    picker->onFooter = [self] {
        if (!self)
            return;
        self->closePopover();
        if (self->delegate())
            self->delegate()->propertiesBlockWantsPropertyManager(self);
    };
    m_addListOpen = true;
    m_addListChoseSomething = false;
    const qreal s = m_style.pointSize();
    // The rectangle of the painted words, so the popover points at the label and not at the middle
    // of the wide row. At size 14 it starts at 32.
    const QRect label(
        int(s + 18), 0, int(textWidth(m_style.font, QStringLiteral("Add property")) + 2), m_addRow->height());
    present(picker, m_addRow, label, std::nullopt);
}

void QHPropertiesBlockView::pickAddable(const QString &id)
{
    const auto found = std::find_if(m_model.definitions.begin(), m_model.definitions.end(),
        [&](const QHPropertyDefinition &definition) { return definition.name == id; });
    // The definition may have gone since the list was built; then nothing is added.
    if (found == m_model.definitions.end())
        return;
    // A copy, because closing the popover and calling the delegate can replace m_model and leave
    // the iterator dangling.
    const QHPropertyDefinition definition = *found;
    // Set before the popover closes, since popoverClosed() reads it to report whether the list
    // ended with a choice.
    m_addListChoseSomething = true;
    closePopover();
    if (!changeIsForShownNote())
        return;
    if (delegate())
        delegate()->propertiesBlockDidAddKey(
            this, definition.name, QHPropertiesBlockModel::startingValue(definition.type));
    // These two get their starting value and no editor is opened for them.
    if (definition.type == QHPropertyType::rating || definition.type == QHPropertyType::checkbox)
        return;
    const QPointer<QHPropertiesBlockView> self(this);
    const QString key = definition.name;
    // The new row comes with the content that follows the delegate's change, so it is looked for a
    // turn later; focusRow() does nothing if it is not there.
    QTimer::singleShot(0, this, [self, key] {
        if (self)
            self->focusRow(key);
    });
}

void QHPropertiesBlockView::focusRow(const QString &key)
{
    QHPropertyRowView *row = m_collapsed ? nullptr : rowView(key);
    if (!row)
        return;
    // The row may be new, so it gets its place before an editor opens on it.
    layOut();
    if (row->canEdit())
        row->activate();
}

void QHPropertiesBlockView::tabFrom(const QString &key, bool backwards)
{
    // Tab steps through unlocked rows that have a definition and passes over the others.
    QList<QHPropertyRowView *> candidates;
    for (QHPropertyRowView *row : std::as_const(m_rowViews))
        if (row->row.definition() && !row->locked)
            candidates.append(row);
    const qsizetype at = std::find_if(candidates.begin(), candidates.end(), [&](const QHPropertyRowView *row) {
        return row->key == key;
    }) - candidates.begin();
    if (at == candidates.size())
        return;
    const qsizetype target = backwards ? at - 1 : at + 1;
    // Past either end there is no wrapping round: from the third of three rows, forwards gives 3,
    // which is out of range, so editing is reported as finished.
    if (target < 0 || target >= candidates.size()) {
        if (delegate())
            delegate()->propertiesBlockDidFinishEditing(this);
        return;
    }
    candidates[target]->activate();
}
