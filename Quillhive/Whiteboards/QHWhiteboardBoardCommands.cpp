// The board window's commands for the selection: the selection bar and its menus, the inline
// text view and the frame-name popover the controller asks for, and the board menu.

#include "Quillhive/Whiteboards/QHWhiteboardViewController.h"

#include "QHCore/Whiteboards/QHWhiteboardScene.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Whiteboards/QHFrameNamePopoverController.h"
#include "Quillhive/Whiteboards/QHWhiteboardCanvasView.h"
#include "Quillhive/Whiteboards/QHWhiteboardSelectionBar.h"
#include "Quillhive/Widgets/QHPopover.h"

#include <QMenu>
#include <QResizeEvent>
#include <QToolButton>

// The bar reports choices through callbacks, and those set here turn them into actions on the
// controller, directly or by way of a menu.
void QHWhiteboardViewController::buildSelectionBar()
{
    m_selectionBar = new QHWhiteboardSelectionBar(this);
    m_selectionBar->onAction = [this](int index) {
        // A tag outside the bar's actions does nothing.
        if (index >= 0 && index < m_selectionBar->actions().size())
            m_controller.perform(m_selectionBar->actions().at(index));
    };
    m_selectionBar->onColor = [this](const std::optional<QString> &color) {
        m_controller.perform(QHWhiteboardAction::withColor(color));
    };
    m_selectionBar->onShowShapes = [this](QToolButton *button) {
        showShapeMenu(button, [this](QHCanvasShape shape) { m_controller.perform(QHWhiteboardAction::withShape(shape)); });
    };
    m_selectionBar->onShowTextSizes = [this](QToolButton *button) { showTextSizes(button); };
    // A new theme redraws the board and rebuilds the bar in its colours.
    QHNotificationCenter::defaultCenter().addObserver(
        qhThemeChanged, this, QHNotificationCenter::Delivery::mainThread, [this](const QHNotification &) {
            // The notice can still arrive while this widget exists but its board has been torn
            // down; nothing is redrawn then.
            if (m_tornDown)
                return;
            applyTheme();
            // A theme change can leave the selection info equal, and refreshSelectionBar() would
            // then skip the rebuild and keep the old colours; clearing the remembered info forces
            // it.
            m_lastSelectionInfo.reset();
            refreshSelectionBar();
            m_selectionBar->update();
        });
}

// Rebuilds the bar only when the selection info differs from the last one shown, but places it on
// every call, so an unchanged selection still gets its bar moved to the current anchor.
void QHWhiteboardViewController::refreshSelectionBar()
{
    const QHWhiteboardSelectionInfo info = m_controller.selectionInfo();
    if (!m_lastSelectionInfo || *m_lastSelectionInfo != info) {
        m_lastSelectionInfo = info;
        // A single note or board card is taken off the board, not deleted.
        bool removes = false;
        // With no selection or several nodes the flag stays false; the lookup is checked because
        // the document may not hold the selected node.
        if (m_controller.selectedNodes().size() == 1)
            if (const QHCanvasNode *node = m_controller.document().node(*m_controller.selectedNodes().cbegin()))
                removes = node->isNoteCard() || node->isBoardCard();
        m_selectionBar->rebuild(info, removes);
    }
    placeSelectionBar();
}

void QHWhiteboardViewController::placeSelectionBar()
{
    // resizeEvent() leads here too, and may do so before the bar has been built.
    if (!m_selectionBar)
        return;
    // The anchor stays empty when nothing is selected, while text is being edited, or when the
    // controller offers no point. Otherwise mapTo() turns the canvas point into this widget's
    // coordinates.
    std::optional<QPointF> anchor;
    if (m_lastSelectionInfo && m_lastSelectionInfo->count > 0 && !m_controller.isEditingText())
        if (const std::optional<QPointF> point = m_controller.selectionBarAnchor())
            anchor = m_canvas->mapTo(this, *point);
    m_selectionBar->place(anchor, m_canvas->geometry());
}

// Returns only when the menu is done with, since exec() blocks until it closes. The callers rely
// on this: their menus live on the stack. A menuPresenter replaces exec() entirely and must not
// keep the menu past its call.
void QHWhiteboardViewController::presentMenu(QMenu &menu, QWidget *button)
{
    if (menuPresenter) {
        menuPresenter(menu, button);
        return;
    }
    // 4 points below the button, along its leading edge.
    menu.exec(button->mapToGlobal(QPoint(0, button->height() + 4)));
}

void QHWhiteboardViewController::showShapeMenu(QWidget *button, const std::function<void(QHCanvasShape)> &chosen)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("shapeMenu"));
    for (const QHCanvasShape shape : QHCanvasShapes::allCases()) {
        QAction *item = menu.addAction(QHCanvasShapes::displayName(shape));
        item->setData(QHCanvasShapes::rawValue(shape));
        // The callback is copied into the connection, while the shape travels as the item's raw
        // value; a value that names no shape is ignored.
        connect(item, &QAction::triggered, this, [item, chosen] {
            if (const std::optional<QHCanvasShape> value = QHCanvasShapes::fromRawValue(item->data().toString()))
                chosen(*value);
        });
    }
    presentMenu(menu, button);
}

void QHWhiteboardViewController::showTextSizes(QWidget *button)
{
    const std::optional<double> current = m_controller.selectionInfo().currentTextSize;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("textSizeMenu"));
    for (const double size : QHCanvasTextSize::menu(current)) {
        QAction *item = menu.addAction(QHCanvasTextSize::label(size));
        item->setData(size);
        item->setCheckable(true);
        // The comparison is exact: a current size of 20 checks only an entry of exactly 20, and
        // without a current size no entry is checked.
        item->setChecked(current && *current == size);
        connect(item, &QAction::triggered, this,
            [this, size] { m_controller.perform(QHWhiteboardAction::withTextSize(size)); });
    }
    presentMenu(menu, button);
}

void QHWhiteboardViewController::showFrameNamePopover(const QHWhiteboardFrameNaming &naming)
{
    // An earlier popover is closed first, so a new request replaces it instead of opening a second
    // one beside it.
    if (m_frameNamePopover)
        m_frameNamePopover->close();
    auto *popover = new QHPopover(this);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setBehavior(QHPopover::Behavior::transient);
    // The callbacks may run after this widget is gone, so they hold a guarded pointer. After
    // teardown the first one answers null, which makes the form accept any name and confirm()
    // merely close.
    const QPointer<QHWhiteboardViewController> self(this);
    popover->setContentWidget(new QHFrameNamePopoverController(
        naming,
        [self]() -> QHWhiteboardController * { return self && !self->m_tornDown ? &self->m_controller : nullptr; },
        [self] {
            if (self && self->m_frameNamePopover)
                self->m_frameNamePopover->close();
        }));
    // Stored before the popover is shown, because the form's onDone closes it through this member.
    m_frameNamePopover = popover;
    // toAlignedRect() rounds outward, so the label is fully covered: a left edge of 10.4 and a
    // width of 20.2 become 10 and 21.
    popover->showRelativeTo(naming.labelRect.toAlignedRect(), m_canvas, Qt::BottomEdge);
}

void QHWhiteboardViewController::whiteboardBeginTextEdit(QHWhiteboardController &, const QHWhiteboardTextEdit &edit)
{
    const QHTheme &theme = QHTheme::shared();
    m_canvas->beginEditing(edit, theme.bodyText(), theme.accentText());
    refreshChrome();
}

void QHWhiteboardViewController::whiteboardEndTextEdit(QHWhiteboardController &)
{
    m_canvas->endEditing();
}

void QHWhiteboardViewController::whiteboardNameFrame(QHWhiteboardController &, const QHWhiteboardFrameNaming &naming)
{
    showFrameNamePopover(naming);
}

void QHWhiteboardViewController::whiteboardShowBoardMenu(QHWhiteboardController &, const QPointF &point)
{
    m_canvas->showBoardMenu(point);
}

// The bar's place is computed from the canvas geometry, so it must be worked out again after a
// resize.
void QHWhiteboardViewController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeSelectionBar();
    layOutDrawingEditor();
}

// The host's callbacks are optional; when this one is unset the request is dropped silently, as it
// is for links below.
void QHWhiteboardViewController::whiteboardOpenNote(QHWhiteboardController &, const QUuid &note)
{
    if (m_host.openNote)
        m_host.openNote(note);
}

void QHWhiteboardViewController::whiteboardOpenLink(QHWhiteboardController &, const QString &target)
{
    if (m_host.openLink)
        m_host.openLink(target);
}

// The bar passed in owns the button as its parent; the member keeps a pointer so that the menu can
// open below it later.
QToolButton *QHWhiteboardViewController::makeMoreShapesButton(QWidget *bar)
{
    m_moreShapesButton = new QToolButton(bar);
    m_moreShapesButton->setObjectName(QStringLiteral("moreShapes"));
    m_moreShapesButton->setText(QStringLiteral("\u25BE"));
    m_moreShapesButton->setAccessibleName(QStringLiteral("More shapes"));
    m_moreShapesButton->setToolTip(QStringLiteral("More shapes"));
    m_moreShapesButton->setAutoRaise(true);
    connect(m_moreShapesButton, &QToolButton::clicked, this, [this] {
        showShapeMenu(m_moreShapesButton, [this](QHCanvasShape shape) {
            // Here a shape becomes the current tool, whereas the same menu opened from the
            // selection bar performs a shape action on the controller.
            m_controller.setTool(QHWhiteboardTool::shapeTool(shape));
            // Moves the keyboard focus to the canvas, so the next keys go to the board and not to
            // the button.
            m_canvas->setFocus(Qt::OtherFocusReason);
            refreshChrome();
        });
    });
    return m_moreShapesButton;
}
