/*
 * Shows the catalogue's commands in a floating frame that never takes the keyboard focus; keys are
 * handed to it through handleKeyDown. Each change of filter rebuilds m_filtered and the list rows
 * together, and the frame is then resized to suit. Choosing a row passes a copy of its command to
 * the delegate, which does the work, and most choices then close the palette. Closing through
 * dismiss tells the delegate, whereas merely hiding the window does not.
 */
#include "QHCommandPaletteWindow.h"

#include "QHCommandCatalogue.h"

#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHPanelListKeys.h"
#include "Quillhive/Widgets/QHPanelPlacement.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Sizes in pixels. A longer list keeps the height of visibleRows rows and scrolls.
constexpr int paletteWidth = 240;
constexpr int rowHeight = 28;
constexpr int visibleRows = 8;
constexpr int symbolSide = 16;

// Holds the symbol's name on each row; applyFilter writes it, and the row painting and
// listedSymbols read it.
enum Role { symbolRole = Qt::UserRole + 1 };

// The command's symbol in the light text colour and its label, plain text; the selected row is a
// rounded accent fill inset from the row's edges.
class CommandRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return { option.rect.width(), rowHeight };
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QHTheme &theme = QHTheme::shared();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (option.state & QStyle::State_Selected) {
            // A copy of the theme's colour, so the lowered alpha stays local to this row.
            QColor fill = theme.accentText();
            fill.setAlphaF(0.22);
            QPainterPath shape;
            shape.addRoundedRect(QRectF(option.rect).adjusted(4, 2, -4, -2), 5, 5);
            painter->fillPath(shape, fill);
        }
        // For a row 232 wide starting at 0, the inset area runs from 8 to 223 and the symbol from
        // 8 to 23. QRect's right() is the last pixel inside, hence the extra 1 below: the label
        // starts at 23 + 1 + 8 = 32 and is 223 - 23 - 8 = 192 wide, ending at 223.
        const QRect rect = option.rect.adjusted(8, 0, -8, 0);
        const QRect symbol(rect.left(), rect.center().y() - symbolSide / 2, symbolSide, symbolSide);
        const QPixmap mask = QHSymbolImage::templateImage(
            index.data(symbolRole).toString(), symbolSide, painter->device()->devicePixelRatioF());
        // Without an image the symbol's place stays blank and the label keeps its position, so
        // labels line up.
        if (!mask.isNull())
            painter->drawPixmap(symbol, QHSymbolImage::tinted(mask, theme.lightText()));
        QFont font = QApplication::font();
        font.setPixelSize(13);
        painter->setFont(font);
        painter->setPen(theme.bodyText());
        const QRect label(symbol.right() + 1 + 8, rect.top(), rect.right() - symbol.right() - 8, rect.height());
        painter->drawText(label, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
            QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, label.width()));
        painter->restore();
    }
};

} // namespace

// The window flags and WA_ShowWithoutActivating leave the focus in the editor, so typing goes on
// there while the palette is open. The tracker is given dismiss as its callback, so a close it
// asks for reaches the delegate too.
QHCommandPaletteWindow::QHCommandPaletteWindow()
    : QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
    , m_tracker(std::make_unique<QHPanelParentTracker>(this, [this] { dismiss(); }))
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(this);
    // The palette's height follows its rows, not the list's own wish.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->setContentsMargins(4, 6, 4, 4);
    layout->setSpacing(4);
    m_filterLabel = new QLabel(this);
    m_filterLabel->setTextFormat(Qt::PlainText);
    m_filterLabel->setContentsMargins(6, 0, 6, 0);
    QFont labelFont = QApplication::font();
    labelFont.setPixelSize(12);
    m_filterLabel->setFont(labelFont);
    m_filterLabel->hide();
    layout->addWidget(m_filterLabel);
    m_list = new QListWidget(this);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(true);
    m_list->setItemDelegate(new CommandRowDelegate(m_list));
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_list);
    connect(m_list, &QListWidget::itemClicked, this, [this] { commitSelection(); });
    // The visibility test keeps a palette that is already hidden from reporting another close when
    // the application loses activation.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive && isVisible())
            dismiss();
    });
}

bool QHCommandPaletteWindow::hasCommands(QHCommandContext context, const QHEditorCapabilities &capabilities) const
{
    return QHCommandCatalogue::hasAvailableCommands(context, capabilities);
}

// Row n of m_list must stand for m_filtered[n], since commitSelection uses the row number as an
// index; both are therefore rebuilt here in one go. The delegate's test runs after the catalogue's
// and can only shorten the list.
void QHCommandPaletteWindow::applyFilter(const QString &filter)
{
    m_filtered = QHCommandCatalogue::listing(filter, m_context, m_capabilities);
    if (paletteDelegate) {
        m_filtered.removeIf([this](const QHCommandItem &item) { return !paletteDelegate->commandPaletteCanRun(item); });
    }
    m_filterLabel->setVisible(!filter.isEmpty());
    m_filterLabel->setText(m_filtered.isEmpty() ? filter + QStringLiteral("  ·  No matching commands") : filter);
    QPalette labelColours = m_filterLabel->palette();
    labelColours.setColor(
        QPalette::WindowText, m_filtered.isEmpty() ? QHTheme::shared().lightText() : QHTheme::shared().bodyText());
    m_filterLabel->setPalette(labelColours);
    m_list->clear();
    for (const QHCommandItem &item : m_filtered) {
        auto *row = new QListWidgetItem(item.label, m_list);
        row->setData(symbolRole, item.icon);
        row->setData(Qt::AccessibleTextRole, item.label);
        row->setSizeHint(QSize(paletteWidth - 8, rowHeight));
    }
    // The list is hidden only when a typed filter matches nothing; the label with its message then
    // remains alone.
    m_list->setVisible(filter.isEmpty() || !m_filtered.isEmpty());
    // Selecting the first row lets the user commit at once without moving the selection.
    if (!m_filtered.isEmpty())
        m_list->setCurrentRow(0);
}

// Reads m_filtered, so applyFilter must have run for the same filter. Three commands without a
// filter give 3 * 28 + 12 = 96; twenty with one give 8 * 28 + 12 + 24 = 260.
int QHCommandPaletteWindow::heightFor(const QString &filter) const
{
    const int listed = int(m_filtered.size());
    const int label = filter.isEmpty() ? 0 : 24;
    if (listed >= 2)
        return std::min(listed, visibleRows) * rowHeight + 12 + label;
    if (listed == 1)
        return 40 + label;
    return filter.isEmpty() ? 40 : 36;
}

// Context and capabilities are stored first because applyFilter reads them, and the rows must
// exist before the height can be worked out. The side chosen here is remembered for later
// resizing.
void QHCommandPaletteWindow::show(
    QHCommandContext context, const QHEditorCapabilities &capabilities, const QRect &anchorRect, QWidget *parentWindow)
{
    m_context = context;
    m_capabilities = capabilities;
    applyFilter(QString());
    const int height = heightFor(QString());
    const QHPanelPlacement::Place place = QHPanelPlacement::place(anchorRect, QSize(paletteWidth, height));
    m_showsAbove = place.above;
    setGeometry(QRect(place.origin, QSize(paletteWidth, height)));
    m_tracker->attach(parentWindow);
    // Qualified because the four-argument show hides the inherited one.
    QFrame::show();
    raise();
}

// Keeps the edge nearest the anchor still while the height changes. Above the anchor that is the
// bottom edge: with bottom 335 and a new height of 96 the top becomes 335 - 96 + 1 = 240, the 1
// being there because bottom() is the last pixel inside.
void QHCommandPaletteWindow::updateFilter(const QString &filter)
{
    applyFilter(filter);
    const int height = heightFor(filter);
    QRect frame = geometry();
    if (m_showsAbove)
        frame.setTop(frame.bottom() - height + 1);
    else
        frame.setHeight(height);
    setGeometry(frame);
}

// A hidden palette uses no key, so the caller can treat the press as ordinary input.
bool QHCommandPaletteWindow::handleKeyDown(QKeyEvent *event)
{
    return isVisible()
        && QHPanelListKeys::handle(*event, *m_list, [this] { commitSelection(); }, [this] { dismiss(); });
}

void QHCommandPaletteWindow::commitSelection()
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= m_filtered.size()) {
        dismiss();
        return;
    }
    // A copy, because the delegate may refilter the palette and so replace m_filtered while it
    // handles the choice.
    const QHCommandItem item = m_filtered.at(row);
    // The delegate may also delete the palette; the pointer then turns null and no member is
    // touched afterwards.
    QPointer<QHCommandPaletteWindow> self(this);
    if (paletteDelegate)
        paletteDelegate->commandPaletteDidSelect(item);
    if (!self)
        return;
    using Kind = QHCommandAction::Kind;
    // Setting a priority or a schedule on a task leaves the palette open so that another can
    // follow. "Priority: High" stays up, while "Due Date", which opens a picker, closes it.
    const bool staysUp = item.context == QHCommandContext::task
        && (item.action.kind == Kind::insertMetadata || item.action.kind == Kind::schedule);
    if (!staysUp)
        dismiss();
}

QHCommandPaletteWindow::~QHCommandPaletteWindow() { m_tracker->detach(); }

void QHCommandPaletteWindow::detach() { m_tracker->detach(); }

QStringList QHCommandPaletteWindow::listedSymbols() const
{
    QStringList symbols;
    for (int row = 0; row < m_list->count(); ++row)
        symbols.append(m_list->item(row)->data(symbolRole).toString());
    return symbols;
}

// The delegate is told last, when the palette is already untied and hidden, and nothing here
// touches a member after that call.
void QHCommandPaletteWindow::dismiss()
{
    detach();
    hide();
    if (paletteDelegate)
        paletteDelegate->commandPaletteDidDismiss();
}

QStringList QHCommandPaletteWindow::listedLabels() const
{
    QStringList labels;
    for (const QHCommandItem &item : m_filtered)
        labels.append(item.label);
    return labels;
}
