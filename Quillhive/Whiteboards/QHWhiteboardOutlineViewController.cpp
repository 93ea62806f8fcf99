/*
 * Shows a note's headings as rows and turns hovers, clicks and fold presses into calls on the
 * board's controller. reloadRows() builds one view per outline row and gives it its index, which
 * comes back through the row's callbacks and is checked against m_rows before use. Two delayed
 * jobs drive the preview: m_hoverWork starts the first one and m_leaveWork ends it, while
 * m_hoverRow and m_isPreviewing record where the pointer is and whether a preview is on. Folding,
 * and closing the popover, first stop these jobs and end the preview. The controller is asked for
 * anew at each use and may be null.
 */
#include "Quillhive/Whiteboards/QHWhiteboardOutlineViewController.h"

#include "QHCore/Whiteboards/QHWhiteboardController.h"
#include "Quillhive/EditorLayout/macOSMarkupRenderer.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHPopover.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Both the size of the fold button and the indent that each heading level adds.
constexpr int chevronWidth = 16;
constexpr int chevronGap = 2;
constexpr int leastTitleGap = 4;
constexpr int taskRightInset = 10;
constexpr int leastTaskWidth = 30;
// The row stack's insets above and below the rows.
constexpr int listTopInset = 4;
constexpr int listBottomInset = 6;

// Level 1 starts at 6, level 2 at 22 and level 3 at 38. A level below 1 is held at 6 instead of
// moving left.
int chevronLeft(int level)
{
    return 6 + chevronWidth * std::max(level - 1, 0);
}

// A fixed-width font gives each digit the same width, so right-aligned counts line up from row to
// row.
QFont taskFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(10);
    return font;
}

} // namespace

QHWhiteboardOutlineRowView::QHWhiteboardOutlineRowView(
    const QHWhiteboardOutlineRow &row, const QColor &titleColor, QWidget *parent)
    : QWidget(parent)
    , m_row(row)
    , m_titleColor(titleColor)
{
    setFixedHeight(rowHeight);
    // Without tracking, Qt sends move events only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    const QHTheme &theme = QHTheme::shared();
    m_foldButton = new QToolButton(this);
    m_foldButton->setAutoRaise(true);
    m_foldButton->setFocusPolicy(Qt::NoFocus);
    m_foldButton->setArrowType(row.isFolded ? Qt::RightArrow : Qt::DownArrow);
    m_foldButton->setAccessibleName(row.isFolded ? QStringLiteral("Expand") : QStringLiteral("Collapse"));
    m_foldButton->setToolTip(m_foldButton->accessibleName());
    QPalette palette = m_foldButton->palette();
    palette.setColor(QPalette::ButtonText, theme.lightText());
    m_foldButton->setPalette(palette);
    m_foldButton->setGeometry(chevronLeft(row.level), (rowHeight - chevronWidth) / 2, chevronWidth, chevronWidth);
    // A row without children hides the button but keeps its space, because the title's left edge
    // depends on the level alone. Headings of one level therefore line up.
    m_foldButton->setVisible(row.hasChildren);
}

// Level 1 is 13 points and the rest 12; levels 1 and 2 are demi-bold. titleRect() and paintEvent()
// must both use this font, or the hover area would not match the drawn title.
QFont QHWhiteboardOutlineRowView::titleFont() const
{
    QFont font = this->font();
    font.setPointSizeF(m_row.level == 1 ? 13 : 12);
    font.setWeight(m_row.level < 3 ? QFont::DemiBold : QFont::Normal);
    return font;
}

QString QHWhiteboardOutlineRowView::taskText() const
{
    // The empty text tells paintEvent() to draw no count.
    if (m_row.taskCount < 1)
        return {};
    return QString::number(m_row.doneTaskCount) + QLatin1Char('/') + QString::number(m_row.taskCount);
}

// At least 30 wide even when there is no count, so titles stop at the same edge with or without
// tasks. In a row 300 wide the right edge is 290 and the left 260, unless the count needs more.
QRectF QHWhiteboardOutlineRowView::taskRect() const
{
    const QFontMetricsF metrics(taskFont());
    const qreal wide = std::max<qreal>(leastTaskWidth, metrics.horizontalAdvance(taskText()));
    const qreal right = width() - taskRightInset;
    return QRectF(right - wide, (rowHeight - metrics.height()) / 2, wide, metrics.height());
}

// Covers just the title's text, so the blank space after a short title doesn't count as hovering.
// At level 2 the text starts at 40. In a row 300 wide with a 30 wide count, 216 is left: a title
// of 90 keeps 90, and one of 400 is cut to 216.
QRectF QHWhiteboardOutlineRowView::titleRect() const
{
    const QFontMetricsF metrics(titleFont());
    const qreal left = chevronLeft(m_row.level) + chevronWidth + chevronGap;
    // A deep level in a narrow row could leave less than nothing, so the room stops at zero.
    const qreal room = std::max<qreal>(0, taskRect().left() - leastTitleGap - left);
    const qreal wide = std::min(metrics.horizontalAdvance(m_row.text), room);
    return QRectF(left, (rowHeight - metrics.height()) / 2, wide, metrics.height());
}

void QHWhiteboardOutlineRowView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QHTheme &theme = QHTheme::shared();
    if (m_row.isCurrent) {
        QColor tint = theme.bodyText();
        tint.setAlphaF(0.1f);
        painter.fillRect(rect(), tint);
    }
    const QRectF title = titleRect();
    const QFont font = titleFont();
    painter.setFont(font);
    painter.setPen(m_titleColor);
    // The title is elided against all the room there is, not the width of titleRect(), which has
    // already been narrowed to the text.
    const qreal left = chevronLeft(m_row.level) + chevronWidth + chevronGap;
    const qreal room = std::max<qreal>(0, taskRect().left() - leastTitleGap - left);
    const QString shown = QFontMetricsF(font).elidedText(m_row.text, Qt::ElideRight, room);
    painter.drawText(QRectF(left, title.top(), room, title.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    if (const QString tasks = taskText(); !tasks.isEmpty()) {
        painter.setFont(taskFont());
        painter.setPen(theme.lightText());
        painter.drawText(taskRect(), Qt::AlignRight | Qt::AlignVCenter, tasks);
    }
}

void QHWhiteboardOutlineRowView::mouseMoveEvent(QMouseEvent *event)
{
    // Over the chevron or the task count the pointer has left the title.
    if (onHover)
        onHover(titleRect().contains(event->position()));
    QWidget::mouseMoveEvent(event);
}

void QHWhiteboardOutlineRowView::leaveEvent(QEvent *event)
{
    // No more move events arrive once the pointer is outside the row, so the end of the hover has
    // to be reported here.
    if (onHover)
        onHover(false);
    QWidget::leaveEvent(event);
}

void QHWhiteboardOutlineRowView::mousePressEvent(QMouseEvent *event)
{
    // The click usually leads to reloadRows(), which replaces this very row. It stays alive until
    // control returns to the event loop, but nothing more is done with it here. Skipping the base
    // class keeps the press from going on to the parent.
    if (event->button() == Qt::LeftButton && onClick) {
        onClick();
        return;
    }
    QWidget::mousePressEvent(event);
}

QHWhiteboardOutlineViewController::QHWhiteboardOutlineViewController(
    std::function<QHWhiteboardController *()> controller, const QString &node, std::function<void()> onOpenNote,
    QWidget *parent)
    : QWidget(parent)
    , m_controller(std::move(controller))
    , m_node(node)
    , m_onOpenNote(std::move(onOpenNote))
{
    setObjectName(QStringLiteral("noteOutline"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 8, 0, 0);
    root->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(12, 0, 12, 0);
    header->setSpacing(10);
    m_foldAll = makeHeaderButton(QStringLiteral("Fold All"));
    m_openAll = makeHeaderButton(QStringLiteral("Open All"));
    m_openNote = makeHeaderButton(QStringLiteral("Open Note"));
    connect(m_foldAll, &QPushButton::clicked, this, [this] { foldAllClicked(); });
    connect(m_openAll, &QPushButton::clicked, this, [this] { openAllClicked(); });
    connect(m_openNote, &QPushButton::clicked, this, [this] { openNoteClicked(); });
    header->addWidget(m_foldAll);
    header->addWidget(m_openAll);
    header->addStretch(1);
    header->addWidget(m_openNote);
    root->addLayout(header);
    root->addSpacing(7);

    auto *line = new QWidget(this);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette linePalette = line->palette();
    linePalette.setColor(QPalette::Window, QHTheme::shared().tableSeparator());
    line->setPalette(linePalette);
    root->addWidget(line);

    // Made without a parent because setWidget() below hands it to the scroll area, which then owns
    // it.
    m_rowStack = new QWidget;
    m_rowStack->setAutoFillBackground(false);
    m_rowLayout = new QVBoxLayout(m_rowStack);
    m_rowLayout->setContentsMargins(0, listTopInset, 0, listBottomInset);
    m_rowLayout->setSpacing(0);
    // The stretch stays last and holds the rows at the top when they don't fill the list. Rows are
    // inserted ahead of it by index.
    m_rowLayout->addStretch(1);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setWidget(m_rowStack);
    // The height of 100 only serves until reloadRows() sets the real one.
    m_scroll->setFixedHeight(100);
    root->addWidget(m_scroll);
    setFixedSize(popoverWidth, 100 + headerHeight);

    // Comes last because it needs the row layout and the scroll area to exist.
    reloadRows();
}

QPushButton *QHWhiteboardOutlineViewController::makeHeaderButton(const QString &title)
{
    auto *button = new QPushButton(title, this);
    button->setFlat(true);
    button->setFixedHeight(24);
    QFont font = button->font();
    font.setPointSizeF(12);
    button->setFont(font);
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, QHTheme::shared().accentText());
    button->setPalette(palette);
    button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return button;
}

// Follows the layout's order, which is the order of the rows. The stretch has no widget, so the
// cast gives null and it is passed over. The result is a separate list, so reloadRows() can take
// rows out of the layout while going through it.
QList<QHWhiteboardOutlineRowView *> QHWhiteboardOutlineViewController::rowViews() const
{
    QList<QHWhiteboardOutlineRowView *> views;
    for (int i = 0; i < m_rowLayout->count(); ++i)
        if (auto *view = qobject_cast<QHWhiteboardOutlineRowView *>(m_rowLayout->itemAt(i)->widget()))
            views.append(view);
    return views;
}

QSize QHWhiteboardOutlineViewController::sizeHint() const
{
    return QSize(popoverWidth, listHeight() + headerHeight);
}

// The 4 above and 6 below add 10 to the rows' own height, so an empty outline is 10 high. Beyond
// largestListHeight the list stops growing and scrolls.
int QHWhiteboardOutlineViewController::listHeight() const
{
    return std::min(
        QHWhiteboardOutlineRowView::rowHeight * int(m_rows.size()) + listTopInset + listBottomInset, largestListHeight);
}

void QHWhiteboardOutlineViewController::reloadRows()
{
    // A row may be reloaded from its own press or chevron: the old ones go once that returns.
    for (QHWhiteboardOutlineRowView *old : rowViews()) {
        // Removed from the layout at once so that the new rows' indexes count from zero, and
        // hidden because the deletion itself comes later.
        m_rowLayout->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    QHWhiteboardController *controller = m_controller();
    // Replaced before any new view is made, so each index captured below refers to this list.
    // Without a controller the outline is empty.
    m_rows = controller ? controller->outlineRows(m_node) : QList<QHWhiteboardOutlineRow>();
    const QPointer<QHWhiteboardOutlineViewController> self(this);
    const macOSMarkupRenderer renderer;
    for (int i = 0; i < m_rows.size(); ++i) {
        auto *view = new QHWhiteboardOutlineRowView(m_rows[i], renderer.headingColor(m_rows[i].level), m_rowStack);
        view->onClick = [self, i] {
            if (self)
                self->rowClicked(i);
        };
        view->onHover = [self, i](bool inside) {
            if (self)
                self->rowHoverChanged(i, inside);
        };
        // With this as the context object, Qt drops the connection when the outline is destroyed,
        // so no QPointer is needed as it is for the plain callbacks above.
        connect(view->foldButton(), &QToolButton::clicked, this, [this, i] {
            // Alt is the desktop's Option: the whole branch.
            foldClicked(i, QGuiApplication::keyboardModifiers().testFlag(Qt::AltModifier));
        });
        m_rowLayout->insertWidget(i, view);
    }
    const int height = listHeight();
    m_scroll->setFixedHeight(height);
    setFixedSize(popoverWidth, height + headerHeight);
    // A popover already on screen has to be told to follow the new fixed size.
    if (auto *popover = qobject_cast<QHPopover *>(window()); popover && popover->isVisible())
        popover->adjustSize();
}

void QHWhiteboardOutlineViewController::rowHoverChanged(int index, bool inside)
{
    if (inside) {
        // Reaching any title calls off a pending end of the preview, which is what lets the
        // pointer cross the gap between two titles.
        m_leaveWork.cancel();
        // A row reports each mouse move, so repeats for the same title must leave the running
        // delay alone or it would start over with every movement.
        if (m_hoverRow == index)
            return;
        m_hoverRow = index;
        m_hoverWork.cancel();
        // Sliding from title to title keeps previewing without a pause.
        if (m_isPreviewing) {
            previewRow(index);
            return;
        }
        const QPointer<QHWhiteboardOutlineViewController> self(this);
        m_hoverWork.start(scheduler, hoverDelayMS, [self, index] {
            if (self)
                self->previewRow(index);
        });
        return;
    }
    // Only the row now hovered may end the hover. If the pointer goes from row 2 to row 3 and row
    // 3 reports first, m_hoverRow is already 3 and the late report from row 2 is ignored.
    if (m_hoverRow != index)
        return;
    m_hoverRow.reset();
    // Leaving before the delay is over means that no preview starts at all.
    m_hoverWork.cancel();
    if (!m_isPreviewing)
        return;
    const QPointer<QHWhiteboardOutlineViewController> self(this);
    // The preview outlives the title by leaveDelayMS, time in which another title can take it
    // over.
    m_leaveWork.start(scheduler, leaveDelayMS, [self] {
        if (self)
            self->endRowPreview();
    });
}

// Can be called from a delayed job, so the index and controller are checked here and not only when
// the job is set up. The flag is set after those checks, so it is never on for a preview that
// wasn't asked for.
void QHWhiteboardOutlineViewController::previewRow(int index)
{
    QHWhiteboardController *controller = m_controller();
    if (index < 0 || index >= m_rows.size() || !controller)
        return;
    m_isPreviewing = true;
    controller->previewSection(m_node, m_rows[index].heading);
}

// Does nothing unless a preview is on, so callers needn't check first. The flag is cleared even
// when the controller is gone.
void QHWhiteboardOutlineViewController::endRowPreview()
{
    if (!m_isPreviewing)
        return;
    m_isPreviewing = false;
    if (QHWhiteboardController *controller = m_controller())
        controller->endPreview(m_node);
}

// Forgets the pointer and stops both jobs but leaves m_isPreviewing as it is. A caller that also
// wants the preview gone must see to that itself.
void QHWhiteboardOutlineViewController::resetHover()
{
    m_hoverRow.reset();
    m_hoverWork.cancel();
    m_leaveWork.cancel();
}

void QHWhiteboardOutlineViewController::rowClicked(int index)
{
    QHWhiteboardController *controller = m_controller();
    if (index < 0 || index >= m_rows.size() || !controller)
        return;
    resetHover();
    // The flag is dropped without calling endPreview(), because going to the section takes the
    // preview's place. A later endRowPreview() then does nothing and can't undo the move.
    m_isPreviewing = false;
    controller->goToSection(m_node, m_rows[index].heading);
    // Reads the rows again, since the current one may have changed with the move.
    reloadRows();
}

void QHWhiteboardOutlineViewController::foldClicked(int index, bool completely)
{
    QHWhiteboardController *controller = m_controller();
    // A row may carry no heading. It can be previewed and clicked, but there is nothing to fold.
    if (index < 0 || index >= m_rows.size() || !m_rows[index].heading || !controller)
        return;
    // A copy, so the heading stays valid whatever happens to m_rows during the calls that follow.
    const QString heading = *m_rows[index].heading;
    resetHover();
    // Folding first ends this outline's preview, so the card shows its new folds as stored.
    endRowPreview();
    controller->toggleFold(m_node, heading, completely);
    reloadRows();
}

void QHWhiteboardOutlineViewController::foldAllClicked()
{
    setAllFolded(true);
}

void QHWhiteboardOutlineViewController::openAllClicked()
{
    setAllFolded(false);
}

void QHWhiteboardOutlineViewController::setAllFolded(bool folded)
{
    QHWhiteboardController *controller = m_controller();
    if (!controller)
        return;
    resetHover();
    // The same order as for a single fold: the preview ends before the folds change, and the rows
    // are read again after.
    endRowPreview();
    controller->setAllFolded(folded, m_node);
    reloadRows();
}

void QHWhiteboardOutlineViewController::openNoteClicked()
{
    if (m_onOpenNote)
        m_onOpenNote();
}

// Both steps are needed: the first stops a waiting job from starting a preview after the popover
// has gone, the second ends one that is already showing.
void QHWhiteboardOutlineViewController::popoverWillClose()
{
    resetHover();
    endRowPreview();
}
