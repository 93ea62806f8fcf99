/*
 * Turns the note's paragraphs into a list of headings, folded paragraphs and the hoist root,
 * selects the row the caret falls under, and opens a peek of the note's page beside a hovered
 * heading. Text changes start a timer that ends in refresh(); hoist, theme and settings changes
 * call it directly, and a caret move only reselects. refresh() rebuilds m_items and the table
 * together, because one row number indexes both. An open peek is marked by m_peekHeadingID, which
 * forgetPeek() clears however the peek ends. The list follows the editor only after
 * startObserving().
 */
#include "QHOutlineViewController.h"

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/Lexer/QHHeadingWords.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/Inspector/QHOutlinePeekContent.h"
#include "QHCore/Rendering/QHPreviewRows.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHPanelParentTracker.h"
#include "Quillhive/Widgets/QHPopover.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Counted in UTF-16 units and applied by rowTitle() alone; headingTitle() does not use it.
constexpr int titleLimit = 60;

// A one-line title cut short with an ellipsis at whatever width the row gives it.
class TitleLabel : public QLabel {
public:
    using QLabel::QLabel;
    // With no minimum width the layout may squeeze a title below its text, so a long heading is
    // elided instead of pushing the task count out of the row.
    QSize minimumSizeHint() const override { return { 0, QLabel::minimumSizeHint().height() }; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        const QRect area = contentsRect();
        painter.drawText(
            area, Qt::AlignVCenter | Qt::AlignLeft, fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }
};

// Tries the paragraph's own text, then its attributed text, then its range in the storage. A range
// reaching past the storage, say 10 to 25 in 20 characters, gives an empty string, which the title
// functions replace with a placeholder.
QString rawText(const Paragraph &paragraph, const QString &storageText)
{
    if (paragraph.text && !paragraph.text->isEmpty())
        return *paragraph.text;
    if (paragraph.attrText && !paragraph.attrText->string().isEmpty())
        return paragraph.attrText->string();
    if (paragraph.range.end() <= storageText.size())
        return storageText.mid(paragraph.range.location, paragraph.range.length);
    return {};
}

QString headingTitle(const QString &raw)
{
    const QString title = qhHeadingWords(raw);
    return title.isEmpty() ? QStringLiteral("(empty heading)") : title;
}

QString rowTitle(const QString &raw, const QString &placeholder)
{
    // Trimming comes before the cut, so leading spaces or tabs do not use up the limit.
    const QString title = raw.trimmed().left(titleLimit);
    return title.isEmpty() ? placeholder : title;
}

// Null for a null editor or one without a model, so callers need only test the core. This
// function's hold on the model ends on return: use the pointer at once and do not store it.
QHDocumentCore *coreOf(const QHEditorViewController *editor)
{
    const std::shared_ptr<macOSDocumentModel> model = editor ? editor->documentModel() : nullptr;
    return model ? model->core() : nullptr;
}

} // namespace

QHOutlineViewController::QHOutlineViewController(QWidget *parent)
    : QHInspectorTabController(parent)
{
    setObjectName(QStringLiteral("QHOutlineViewController"));
    setAutoFillBackground(true);
    m_table = new QListWidget(this);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->viewport()->setAutoFillBackground(false);
    connect(
        m_table, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { rowClicked(m_table->row(item)); });
    m_emptyLabel = new QLabel(QStringLiteral("No headings"), this);
    QFont font = m_emptyLabel->font();
    font.setPointSizeF(13);
    m_emptyLabel->setFont(font);
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->hide();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);
    // The label floats over the list, centred.
    auto *overlay = new QVBoxLayout(m_table->viewport());
    overlay->addWidget(m_emptyLabel, 0, Qt::AlignCenter);

    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setSingleShot(true);
    m_refreshTimer->setInterval(refreshDelayMilliseconds);
    // Each start() on a running timer begins the delay again, so a burst of typing ends in one
    // rebuild.
    connect(m_refreshTimer, &QTimer::timeout, this, [this] { refresh(); });

    // The peek follows the pointer over the list.
    m_table->viewport()->setMouseTracking(true);
    // The filter sits on the viewport because a scroll area's mouse events go there, not to the
    // list widget itself.
    m_table->viewport()->installEventFilter(this);
    auto singleShot = [this](int milliseconds, void (QHOutlineViewController::*slot)()) {
        auto *timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setInterval(milliseconds);
        if (slot)
            connect(timer, &QTimer::timeout, this, slot);
        return timer;
    };
    m_hoverTimer = singleShot(hoverDelayMilliseconds, nullptr);
    connect(m_hoverTimer, &QTimer::timeout, this, [this] {
        // The id is taken out first, so the hover is spent whether or not a row still bears it;
        // without a match nothing opens.
        const std::optional<QUuid> hovered = std::exchange(m_hoverHeadingID, std::nullopt);
        for (int row = 0; hovered && row < m_items.size(); ++row) {
            if (m_items[row].paragraphID == *hovered) {
                openPeek(row);
                return;
            }
        }
    });
    m_peekCloseTimer = singleShot(peekCloseDelayMilliseconds, &QHOutlineViewController::peekCloseCheck);
    m_peekSettleTimer = singleShot(peekSettleDelayMilliseconds, &QHOutlineViewController::peekSettleCheck);
    // Scrolling the list and leaving the application close the peek.
    connect(m_table->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { closePeek(); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            closePeek();
    });

    applyTheme();
    // Cells take their colours and images when they are made, so a new theme needs refresh() as
    // well as applyTheme(). The page is reset because showing the same markdown again would only
    // move the band and keep the old look.
    for (const QString &name : { qhThemeChanged, qhEditorSettingsChanged }) {
        QHNotificationCenter::defaultCenter().addObserver(
            name, this, QHNotificationCenter::Delivery::mainThread, [this](const QHNotification &) {
                closePeek();
                if (m_peekController)
                    m_peekController->resetPage();
                applyTheme();
                refresh();
            });
    }
}

// The list, timers and popover are child objects, deleted only later by the base destructor. What
// could call back from them is taken down first, while the members are still alive, and the
// tracker goes before the popover it was given.
QHOutlineViewController::~QHOutlineViewController()
{
    stopObserving();
    m_table->viewport()->removeEventFilter(this);
    m_peekTracker.reset();
}

// One pass in note order, with the first matching case deciding the row: a heading stays a heading
// even when it is folded or the hoist root, and a folded hoist root is titled as the root at level
// 1. A paragraph that fits no case gets no row.
QList<QHOutlineItem> QHOutlineViewController::buildItems(
    const QHParagraphList &paragraphs, const QString &storageText, const std::optional<QUuid> &hoistRoot)
{
    auto inCodeOrTable = [](const Paragraph &paragraph) {
        return paragraph.type.kind == ParagraphType::Case::codeBlockFence || paragraph.inCodeBlock || paragraph.inTable
            || paragraph.type.kind == ParagraphType::Case::tableRow;
    };
    QList<QHOutlineItem> items;
    for (qsizetype index = 0; index < paragraphs.size(); ++index) {
        const Paragraph &paragraph = paragraphs[index];
        // Comes before the other tests, so a line in code or a table gets no row even if it is
        // typed as a heading, folded or the hoist root.
        if (inCodeOrTable(paragraph))
            continue;
        const bool isRoot = hoistRoot && paragraph.id == *hoistRoot;
        QHOutlineItem item;
        if (const std::optional<qint64> level = paragraph.type.headingLevel()) {
            item.level = int(*level);
            item.text = headingTitle(rawText(paragraph, storageText));
            item.isHeading = true;
        } else if (isRoot) {
            item.level = 1;
            item.text = rowTitle(rawText(paragraph, storageText), QStringLiteral("(hoisted paragraph)"));
        } else if (paragraph.childrenAreFolded) {
            // Tab levels count from 0 and outline levels from 1: a folded paragraph at tab level 2
            // becomes level 3, which makeCell() indents by 16 * 2 = 32 pixels.
            item.level = paragraph.tabLevel + 1;
            item.text = rowTitle(rawText(paragraph, storageText), QStringLiteral("(folded section)"));
        } else {
            continue;
        }
        item.paragraphID = paragraph.id;
        // The position at build time. The paragraphs can change before the delayed refresh, so it
        // must be checked against the list before use, as rowForCaret() does.
        item.paragraphIndex = index;
        item.hasChildren = paragraph.hasChildren;
        item.isFolded = paragraph.childrenAreFolded;
        item.taskCount = paragraph.childTasks;
        item.doneTaskCount = paragraph.childTasksComplete;
        item.isHoistRoot = isRoot;
        items.append(item);
    }
    return items;
}

// Gives the last row whose paragraph starts at or before the caret. With rows starting at 0, 40
// and 90, a caret at 60 gives row 1; a caret ahead of the first row gives row 0. Empty items give
// 0 too, so the caller has to rule them out.
int QHOutlineViewController::rowForCaret(
    const QList<QHOutlineItem> &items, const QHParagraphList &paragraphs, qsizetype caret)
{
    int candidate = 0;
    for (int row = 0; row < items.size(); ++row) {
        const qsizetype index = items[row].paragraphIndex;
        if (index >= 0 && index < paragraphs.size() && paragraphs[index].range.location <= caret)
            candidate = row;
    }
    return candidate;
}

// Without an editor or text view this returns before touching the earlier observers. Otherwise it
// drops them first, so calling it twice does not double the callbacks. It does not fill the list;
// that takes a refresh().
void QHOutlineViewController::startObserving()
{
    QHEditorViewController *editorVC = editor();
    if (!editorVC || !editorVC->textView())
        return;
    stopObserving();
    QHNotificationCenter &center = QHNotificationCenter::defaultCenter();
    const QPointer<QHEditorViewController> watched(editorVC);
    // Posted after character edits only, so attribute changes never rebuild the list.
    m_textObserver = center.addObserver(QStringLiteral("qhNoteTextDidChange"), this,
        QHNotificationCenter::Delivery::mainThread, [this, watched](const QHNotification &notification) {
            // The document is asked for at each notification, so the observer keeps up when the
            // same editor shows another note. Edits of other documents are ignored, and the null
            // test keeps a notification without an object from matching an editor without a
            // document.
            const std::shared_ptr<macOSDocumentModel> model = watched ? watched->documentModel() : nullptr;
            if (model && notification.object && notification.object == model->currentDocument())
                m_refreshTimer->start();
        });
    // Bound to the text view of this moment; if the editor is replaced, startObserving() has to
    // run again.
    m_selectionObserver
        = connect(editorVC->textView(), &QHEditorTextView::selectionChanged, this, [this] { followCaret(); });
    m_hoistObserver = center.addObserver(qhHoistChanged, this, QHNotificationCenter::Delivery::mainThread,
        [this](const QHNotification &) { refresh(); });
}

// Also runs before anything was observed, since startObserving() and the destructor call it
// unconditionally. Stopping the timer drops a rebuild that was still due, so the list may lag
// behind the text until the next refresh().
void QHOutlineViewController::stopObserving()
{
    QHNotificationCenter &center = QHNotificationCenter::defaultCenter();
    center.removeObserver(m_textObserver);
    center.removeObserver(m_hoistObserver);
    disconnect(m_selectionObserver);
    m_textObserver = m_hoistObserver = m_selectionObserver = {};
    m_refreshTimer->stop();
}

bool QHOutlineViewController::refreshPending() const
{
    return m_refreshTimer->isActive();
}

// The peek is closed first because its page and band belong to the old rows, and the timer is
// stopped because this rebuild covers the one it was waiting for. Without a core, text view or
// storage the list is emptied and the label shows.
void QHOutlineViewController::refresh()
{
    closePeek();
    m_refreshTimer->stop();
    QHEditorViewController *editorVC = editor();
    const QHDocumentCore *core = coreOf(editorVC);
    QHEditorTextView *textView = editorVC ? editorVC->textView() : nullptr;
    if (core && textView && textView->textStorage()) {
        m_items = buildItems(core->paragraphs(), textView->string(), core->hoistedRootID());
    } else {
        m_items.clear();
    }
    m_table->clear();
    for (int row = 0; row < m_items.size(); ++row) {
        auto *item = new QListWidgetItem(m_table);
        item->setSizeHint(QSize(0, 24));
        m_table->setItemWidget(item, makeCell(row));
    }
    m_emptyLabel->setVisible(m_items.isEmpty());
    followCaret();
}

void QHOutlineViewController::followCaret()
{
    QHEditorViewController *editorVC = editor();
    const QHDocumentCore *core = coreOf(editorVC);
    // A null editor gives a null core, so the editor can be used after this test.
    if (!core || !editorVC->textView() || m_items.isEmpty())
        return;
    const int row = rowForCaret(m_items, core->paragraphs(), editorVC->textView()->selectedRange().location);
    // Acts only on a real change: scrolling the list closes the peek, so a caret moving inside one
    // section must not scroll. Current and selected are separate states in Qt, hence both tests.
    // Setting the row from code emits no itemClicked, so rowClicked() does not run.
    if (m_table->currentRow() != row || !m_table->item(row)->isSelected()) {
        m_table->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
        m_table->scrollToItem(m_table->item(row));
    }
}

void QHOutlineViewController::rowClicked(int row)
{
    closePeek();
    if (row < 0 || row >= m_items.size() || !editor())
        return;
    editor()->revealParagraph(m_items[row].paragraphID);
}

// Reached from a cell's fold button, with completely set when Alt is held. Archived and trashed
// notes are left as they are, though the peek is closed even then.
void QHOutlineViewController::foldToggled(int row, bool completely)
{
    closePeek();
    QHEditorViewController *editorVC = editor();
    if (!editorVC || editorVC->isShowingArchivedNote() || editorVC->isShowingTrashedNote())
        return;
    if (row < 0 || row >= m_items.size() || !editorVC->textView())
        return;
    editorVC->textView()->toggleFold(m_items[row].paragraphID, completely);
    // refresh() discards the cells, and this call comes from a button inside one of them; waiting
    // for the next turn of the event loop lets the click finish first.
    QTimer::singleShot(0, this, [self = QPointer<QHOutlineViewController>(this)] {
        if (self)
            self->refresh();
    });
}

// Builds the fold button, title and task count of one row. The cell is returned without a parent;
// setItemWidget() in refresh() takes ownership of it.
QWidget *QHOutlineViewController::makeCell(int row) const
{
    const QHOutlineItem &item = m_items[row];
    const QHTheme &theme = QHTheme::shared();
    auto *cell = new QWidget;
    auto *layout = new QHBoxLayout(cell);
    layout->setContentsMargins(16 * std::max(0, item.level - 1), 0, 8, 0);
    layout->setSpacing(2);

    auto *button = new QToolButton(cell);
    button->setObjectName(QStringLiteral("QHOutlineFoldButton"));
    button->setAutoRaise(true);
    button->setFixedWidth(16);
    // Being the hoist root outranks the fold state: such a row shows the arrow, even without
    // children, on a button that cannot be clicked.
    const QString symbol = item.isHoistRoot ? QStringLiteral("arrow.up.left")
        : item.isFolded                     ? QStringLiteral("chevron.right")
                                            : QStringLiteral("chevron.down");
    const QString description = item.isHoistRoot ? QStringLiteral("Hoisted")
        : item.isFolded                          ? QStringLiteral("Expand")
                                                 : QStringLiteral("Collapse");
    const QPixmap image = QHSymbolImage::templateImage(symbol, 12, devicePixelRatioF());
    if (image.isNull())
        button->setText(item.isHoistRoot ? QStringLiteral("\u2196")
                : item.isFolded          ? QStringLiteral("\u203A")
                                         : QStringLiteral("\u2304"));
    else
        button->setIcon(QIcon(QHSymbolImage::tinted(image, item.isHoistRoot ? theme.accentText() : theme.lightText())));
    button->setAccessibleName(description);
    button->setToolTip(description);
    button->setEnabled(!item.isHoistRoot);
    button->setVisible(item.isHoistRoot || item.hasChildren);
    // The row number is captured by value and stays right because each refresh() replaces the
    // cells along with m_items. The cast is needed since this method is const while a click
    // changes the fold.
    connect(button, &QToolButton::clicked, this, [self = const_cast<QHOutlineViewController *>(this), row] {
        self->foldToggled(row, QApplication::keyboardModifiers().testFlag(Qt::AltModifier));
    });
    // A hidden button keeps its place, so titles of one level line up.
    QSizePolicy keepPlace = button->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    button->setSizePolicy(keepPlace);
    layout->addWidget(button);

    auto *title = new TitleLabel(cell);
    title->setObjectName(QStringLiteral("QHOutlineTitle"));
    QFont font = title->font();
    if (item.isHeading) {
        font.setPointSizeF(item.level == 1 ? 13 : 12);
        font.setWeight(item.level <= 2 ? QFont::DemiBold : QFont::Normal);
        setTextColor(title, theme.headingColor(item.level));
    } else {
        font.setPointSizeF(11);
        font.setItalic(true);
        setTextColor(title, theme.lightText());
    }
    title->setFont(font);
    title->setText(item.text);
    layout->addWidget(title, 1);

    auto *tasks = new QLabel(cell);
    tasks->setObjectName(QStringLiteral("QHOutlineTaskCount"));
    QFont digits = tasks->font();
    digits.setPointSizeF(10);
    tasks->setFont(digits);
    tasks->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    tasks->setMinimumWidth(30);
    setTextColor(tasks, theme.lightText());
    // Two of five tasks done reads "2/5". With no tasks the label stays empty but keeps its
    // minimum width.
    if (item.taskCount > 0)
        tasks->setText(QString::number(item.doneTaskCount) + QLatin1Char('/') + QString::number(item.taskCount));
    layout->addWidget(tasks);
    // A move over a widget that does not track the pointer goes nowhere; tracked, it passes up
    // to the list, whose viewport follows the pointer for the peek.
    cell->setMouseTracking(true);
    // Has to come after the last child is added, or that child would swallow the moves over it.
    for (QWidget *child : cell->findChildren<QWidget *>())
        child->setMouseTracking(true);
    return cell;
}

void QHOutlineViewController::applyTheme()
{
    const QHTheme &theme = QHTheme::shared();
    setBackgroundColor(this);
    setTextColor(m_emptyLabel, theme.lightText());
}

// ---- The peek ----

int QHOutlineViewController::peekHeight(std::optional<int> windowContentHeight)
{
    if (!windowContentHeight)
        return 560;
    // Leaves 80 pixels of the window free within the limits: a window 500 high gives 420, one of
    // 300 gives 320, one of 900 gives 560.
    return std::clamp(*windowContentHeight - 80, 320, 560);
}

// Tests whether the pointer moved into the triangle between its previous position and the two near
// corners of the peek. For a frame from (0,0) sized 100 by 100 and a previous point (200,50), the
// corners are (100,0) and (100,100): a move to (190,52) is inside, one to (190,60) is not.
bool QHOutlineViewController::isHeadingToward(QPoint previous, QPoint now, QRect peekFrame)
{
    if (previous == now || !peekFrame.isValid())
        return false;
    // The edge of the frame that faces the pointer.
    const double nearX = peekFrame.center().x() < previous.x() ? peekFrame.right() + 1 : peekFrame.left();
    const QPointF a = previous;
    const QPointF b(nearX, peekFrame.top());
    const QPointF c(nearX, peekFrame.bottom() + 1);
    const QPointF p = now;
    auto cross = [](QPointF o, QPointF u, QPointF v) { return (u.x() - o.x()) * (v.y() - o.y()) - (u.y() - o.y()) * (v.x() - o.x()); };
    const double d1 = cross(a, b, p);
    const double d2 = cross(b, c, p);
    const double d3 = cross(c, a, p);
    const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
    const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
    // Mixed signs mean the point is outside. Both signs are accepted because the triangle winds
    // one way for a peek on the left and the other way on the right; a zero, a point on an edge,
    // counts as inside.
    return !(negative && positive);
}

// Builds the popover and its content on the first call and keeps them. With no factory, or one
// that returns null, nothing is kept, so a later hover tries again.
QHOutlinePeekContent *QHOutlineViewController::peekController()
{
    if (m_peekController)
        return m_peekController;
    const QHOutlinePeekContent::Factory &factory = QHOutlinePeekContent::factory();
    if (!factory)
        return nullptr;
    auto *popover = new QHPopover(this);
    QHOutlinePeekContent *peek = factory(popover);
    if (!peek) {
        delete popover;
        return nullptr;
    }
    // The callbacks are stored in other objects, so they hold the controller weakly and do nothing
    // once it is gone.
    const QPointer<QHOutlineViewController> self(this);
    peek->onPointerInside = [self](bool inside) {
        if (!self)
            return;
        if (inside)
            self->m_peekCloseTimer->stop();
        else
            self->schedulePeekClose();
    };
    peek->onRowClicked = [self](const QUuid &paragraphID) {
        if (self)
            self->peekRowClicked(paragraphID);
    };
    m_peekController = peek;

    m_peekPopover = popover;
    m_peekPopover->setObjectName(QStringLiteral("QHOutlinePeekPopover"));
    m_peekPopover->setBehavior(QHPopover::Behavior::semitransient);
    // The peek never takes the keyboard from the editor.
    m_peekPopover->setAttribute(Qt::WA_ShowWithoutActivating);
    m_peekPopover->setContentWidget(peek);
    // The popover can also close without closePeek(); this signal is what clears the peek's state
    // then.
    connect(m_peekPopover, &QHPopover::closed, this, &QHOutlineViewController::popoverDidClose);
    m_peekTracker = std::make_unique<QHPanelParentTracker>(m_peekPopover, [self] {
        if (self)
            self->closePeek();
    });
    return peek;
}

bool QHOutlineViewController::rowIsPeeked(int row) const
{
    return m_peekHeadingID && row >= 0 && row < m_items.size() && m_items[row].paragraphID == *m_peekHeadingID;
}

void QHOutlineViewController::applyPeekedRows()
{
    for (int row = 0; row < m_table->count(); ++row) {
        QListWidgetItem *item = m_table->item(row);
        const bool peeked = rowIsPeeked(row);
        // The user role remembers whether the row is banded, so only rows whose state changed are
        // repainted. A new item has no value there, which reads as false.
        if (item->data(Qt::UserRole).toBool() == peeked)
            continue;
        item->setData(Qt::UserRole, peeked);
        item->setBackground(peeked ? QBrush(QColor::fromRgbF(1.0f, 0.84f, 0.0f, 0.3f)) : QBrush());
    }
}

int QHOutlineViewController::rowAt(QPoint viewportPoint) const
{
    const QListWidgetItem *item = m_table->itemAt(viewportPoint);
    return item ? m_table->row(item) : -1;
}

bool QHOutlineViewController::isOnTitle(int row, QPoint viewportPoint) const
{
    QWidget *cell = m_table->itemWidget(m_table->item(row));
    // Found by the object name makeCell() sets, and as a QLabel because TitleLabel has no
    // meta-object of its own. Changing the name there would stop hovering from opening the peek.
    const auto *title = cell ? cell->findChild<QLabel *>(QStringLiteral("QHOutlineTitle")) : nullptr;
    if (!title)
        return false;
    // The title reaches only as far as its text, not over the space that follows a short one.
    const QPoint point = title->mapFrom(m_table->viewport(), viewportPoint);
    // Text 80 wide in a label of 180 counts for 80; text 300 wide is elided and counts for 180.
    const int textWidth = std::min(title->contentsRect().width(), title->fontMetrics().horizontalAdvance(title->text()));
    return point.x() >= 0 && point.x() < textWidth && point.y() >= 0 && point.y() < title->height();
}

// The id must go with the timer: mouseMovedTo() takes a matching id to mean the delay is already
// running and would not start it again.
void QHOutlineViewController::cancelHover()
{
    m_hoverTimer->stop();
    m_hoverHeadingID.reset();
}

void QHOutlineViewController::schedulePeekClose()
{
    m_peekCloseTimer->start();
}

bool QHOutlineViewController::pointerIsInsidePeek() const
{
    return m_peekController && m_peekPopover && m_peekPopover->isVisible()
        && m_peekPopover->frameGeometry().contains(QCursor::pos());
}

// While the pointer is inside the peek this schedules itself again, so it keeps checking until the
// pointer has left. A pointer back on the list is handled elsewhere, by pointerEntered() and
// mouseMovedTo() stopping the timer.
void QHOutlineViewController::peekCloseCheck()
{
    if (pointerIsInsidePeek())
        schedulePeekClose();
    else
        closePeek();
}

// Makes up for the rows mouseMovedTo() passed over while the pointer was heading for the peek. If
// it came to rest on the list instead, the row under it now decides; outside the list nothing
// happens.
void QHOutlineViewController::peekSettleCheck()
{
    if (!m_peekHeadingID || m_table->window() == m_table)
        return;
    const QPoint point = m_table->viewport()->mapFromGlobal(QCursor::pos());
    if (m_table->viewport()->rect().contains(point))
        evaluatePeekRow(rowAt(point));
}

// For an open peek only. Another heading takes it over at once, without the hover delay; the same
// heading leaves it alone; another row or empty space closes it after the close delay.
void QHOutlineViewController::evaluatePeekRow(int row)
{
    if (row >= 0 && row < m_items.size() && m_items[row].isHeading) {
        if (m_items[row].paragraphID != m_peekHeadingID)
            openPeek(row);
        return;
    }
    schedulePeekClose();
}

// With no peek open, a heading's title must be hovered for the whole delay. With one open, the
// whole row counts, unless the pointer is on its way to the peek.
void QHOutlineViewController::mouseMovedTo(QPoint viewportPoint)
{
    const int row = rowAt(viewportPoint);
    if (!m_peekHeadingID) {
        if (row >= 0 && row < m_items.size() && m_items[row].isHeading) {
            if (!isOnTitle(row, viewportPoint)) {
                cancelHover();
                return;
            }
            // Moves within the same title leave the timer running, so the delay counts from the
            // first move onto it.
            if (m_hoverHeadingID == m_items[row].paragraphID)
                return;
            cancelHover();
            m_hoverHeadingID = m_items[row].paragraphID;
            m_hoverTimer->start();
        } else {
            closePeek();
        }
        return;
    }
    m_peekCloseTimer->stop();
    const QPoint screen = QCursor::pos();
    const QRect frame = m_peekPopover && m_peekPopover->isVisible() ? m_peekPopover->frameGeometry() : QRect();
    if (m_lastPeekPointer && isHeadingToward(*m_lastPeekPointer, screen, frame)) {
        // Restarted by each move toward the peek, so the rows crossed on the way do not switch it
        // and the check runs only once the moves pause.
        m_peekSettleTimer->start();
    } else {
        m_peekSettleTimer->stop();
        evaluatePeekRow(row);
    }
    // The move may have closed the peek.
    if (m_peekHeadingID)
        m_lastPeekPointer = screen;
}

void QHOutlineViewController::pointerEntered()
{
    m_peekCloseTimer->stop();
}

// The close is delayed, not immediate, because the pointer may be crossing to the peek, whose
// onPointerInside then stops the timer.
void QHOutlineViewController::pointerExited()
{
    cancelHover();
    if (m_peekHeadingID)
        schedulePeekClose();
}

// Opens the peek, or moves an open one to another heading. The content is obtained before any
// state is set, so a failure leaves no row marked as peeked.
void QHOutlineViewController::openPeek(int row)
{
    QHEditorViewController *editorVC = editor();
    const QHDocumentCore *core = coreOf(editorVC);
    if (!core || row < 0 || row >= m_items.size() || window() == this)
        return;
    QHOutlinePeekContent *peek = peekController();
    if (!peek)
        return;
    m_peekHeadingID = m_items[row].paragraphID;
    m_lastPeekPointer = QCursor::pos();
    // Built once per opening and reused as the peek moves between headings; forgetPeek() drops it.
    // If unfolding yields nothing, the rows currently shown are used.
    if (!m_peekPage) {
        // The page holds the rows folds hide as well, and stays as it is while the peek is open.
        const std::optional<QList<Paragraph>> unfolded = core->virtualUnfoldAll();
        QList<Paragraph> rows;
        if (unfolded && !unfolded->isEmpty()) {
            rows = *unfolded;
        } else {
            const QHParagraphList &shown = core->paragraphs();
            for (qsizetype i = 0; i < shown.size(); ++i)
                rows.append(shown[i]);
        }
        const QHPreviewRows::Page page = QHPreviewRows::page(rows);
        m_peekPage = PeekPage { page.markdown, page.rowIDs };
    }
    peek->show(m_peekPage->markdown, m_peekPage->rowIDs, *m_peekHeadingID);

    const QRect anchor = m_table->visualItemRect(m_table->item(row));
    // Sized only while hidden, so an open peek does not change height as it moves from row to row.
    if (!m_peekPopover->isVisible()) {
        QWidget *top = window();
        m_peekPopover->setContentSize(QSize(peekWidth, peekHeight(top != this ? std::optional(top->height()) : std::nullopt)));
    }
    m_peekPopover->showRelativeTo(anchor, m_table->viewport(), Qt::LeftEdge);
    m_peekTracker->attach(m_table);
    applyPeekedRows();
}

void QHOutlineViewController::closePeek()
{
    cancelHover();
    m_peekCloseTimer->stop();
    m_peekSettleTimer->stop();
    m_lastPeekPointer.reset();
    // forgetPeek() clears the heading before the popover is closed, so when the closed signal
    // reaches popoverDidClose() there is nothing left to forget. With no peek open it returns
    // false and close() is skipped, which lets callers use closePeek() freely.
    if (forgetPeek() && m_peekPopover)
        m_peekPopover->close();
}

// Returns whether a peek was open. The heading is reset before applyPeekedRows(), which then finds
// no peeked row and removes the band.
bool QHOutlineViewController::forgetPeek()
{
    if (!m_peekHeadingID)
        return false;
    m_peekHeadingID.reset();
    m_peekPage.reset();
    if (m_peekTracker)
        m_peekTracker->detach();
    applyPeekedRows();
    return true;
}

void QHOutlineViewController::popoverDidClose()
{
    m_peekCloseTimer->stop();
    forgetPeek();
}

void QHOutlineViewController::peekRowClicked(const QUuid &paragraphID)
{
    closePeek();
    QHEditorViewController *editorVC = editor();
    if (!editorVC)
        return;
    if (editorVC->isShowingArchivedNote() || editorVC->isShowingTrashedNote()) {
        // A read-only note is not unfolded to reach a row its folds hide.
        const QHDocumentCore *core = coreOf(editorVC);
        if (!core)
            return;
        const QHParagraphList &rows = core->paragraphs();
        bool shown = false;
        // Stops at the first match. A row hidden by a fold is not found, and the click then ends
        // without revealing anything.
        for (qsizetype i = 0; i < rows.size() && !shown; ++i)
            shown = rows[i].id == paragraphID;
        if (!shown)
            return;
    }
    // The click landed in the popover's window, so the editor's window is brought forward before
    // the paragraph is revealed.
    if (QWidget *top = editorVC->window()) {
        top->raise();
        top->activateWindow();
    }
    editorVC->revealParagraph(paragraphID);
}

bool QHOutlineViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_table->viewport()) {
        switch (event->type()) {
        case QEvent::MouseMove:
            mouseMovedTo(static_cast<QMouseEvent *>(event)->position().toPoint());
            break;
        case QEvent::Enter:
            pointerEntered();
            break;
        case QEvent::Leave:
            pointerExited();
            break;
        default:
            break;
        }
    }
    // The events are only watched: the base class decides the result, and no case here swallows a
    // move or leave the list needs itself.
    return QHInspectorTabController::eventFilter(watched, event);
}
