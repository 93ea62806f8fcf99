/*
 * Draws the icon grid, turns clicks and keys into a symbol and a tint key, and renders stored
 * icons. A click on a cell runs from the grid's selected signal through symbolSelected to
 * onSelection, which the popover passes on to its own callback; a click on a swatch takes the same
 * way through tintTapped. The content widget holds the current symbol, tint and page, while the
 * grid holds just the page's symbols, a colour and a marked index. Filling the grid clears its
 * mark, so reloadGrid has to be followed by syncSelection. Swatch pictures and the first mark
 * appear with showEvent, not with construction.
 */
#include "QHIconPickerPopover.h"

#include "Quillhive/Widgets/QHControlStyle.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

// The corner radius and symbol size of a badge, as parts of its side.
constexpr qreal kBadgeRadius = 0.24;
constexpr qreal kSymbolScale = 0.58;
// Logical pixels. refreshTintSwatches draws its disc and ring with fixed numbers fitted to a side
// of 18, so a new side needs new numbers there too.
constexpr int kSwatch = 18;
constexpr int kSwatchGap = 5;

// One cell: a rounded 36-point square, marked with the accent colour while selected, and the symbol
// at 16 points in the middle of the 28-point area inside it, in the tint or the text colour.
void paintCell(QPainter &painter, const QRect &cell, const QString &symbol, const std::optional<QColor> &tint,
    bool selected, const QPalette &palette, qreal devicePixelRatio)
{
    // The mark is painted before the symbol is looked up, so a selected cell whose symbol has no
    // picture still shows as selected.
    if (selected) {
        QColor accent = palette.color(QPalette::Highlight);
        accent.setAlphaF(0.25);
        QPainterPath path;
        path.addRoundedRect(cell, 6, 6);
        painter.fillPath(path, accent);
    }
    const QPixmap mask = QHSymbolImage::templateImage(symbol, 16, devicePixelRatio);
    if (mask.isNull())
        return;
    const QPixmap image = QHSymbolImage::tinted(mask, tint.value_or(palette.color(QPalette::WindowText)));
    const QRectF area = QRectF(cell).adjusted(4, 4, -4, -4);
    // Centring needs the size in logical pixels, since the pixmap's own width counts device
    // pixels. A symbol of 16 by 16 in the cell at (0, 0) has its centre at (18, 18) and is drawn
    // from (10, 10).
    const QSizeF size = image.deviceIndependentSize();
    painter.drawPixmap(QPointF(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2), image);
}

} // namespace

QHIconGridView::QHIconGridView(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

// Cells run left to right, then down, with a step of 36 + 2 = 38. Index 8 lies in column 1 of row
// 1, so its cell starts at (38, 38). Painting and hit testing both use this, which keeps clicks in
// line with the picture.
QRect QHIconGridView::cellRect(int index) const
{
    const int step = QHIconPickerContentViewController::cellSize + QHIconPickerContentViewController::interitem;
    const int columns = QHIconPickerContentViewController::columns;
    return QRect((index % columns) * step, (index / columns) * step, QHIconPickerContentViewController::cellSize,
        QHIconPickerContentViewController::cellSize);
}

// An index outside the symbols clears the mark. No signal is emitted here, so syncSelection can
// set the mark without reporting a pick to the caller.
void QHIconGridView::setSelectedIndex(int index)
{
    m_selected = index >= 0 && index < m_symbols.size() ? index : -1;
    update();
}

void QHIconGridView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < m_symbols.size(); ++i)
        paintCell(painter, cellRect(i), m_symbols[i], m_tint, i == m_selected, palette(), devicePixelRatioF());
}

// Each cell is tested in turn, so a press in the 2-pixel gap between cells or in the empty rest of
// the last row matches none and does nothing. The button that was pressed makes no difference.
void QHIconGridView::mousePressEvent(QMouseEvent *event)
{
    for (int i = 0; i < m_symbols.size(); ++i) {
        if (!cellRect(i).contains(event->position().toPoint()))
            continue;
        // Choosing the chosen cell again changes nothing and reports nothing.
        if (i != m_selected) {
            // The mark is set before the signal, so a receiver that asks for selectedIndex already
            // gets the new cell.
            setSelectedIndex(i);
            emit selected(i);
        }
        return;
    }
}

QHIconPickerContentViewController::QHIconPickerContentViewController(
    const std::optional<QString> &currentSymbol, const std::optional<QString> &currentTint, QWidget *parent)
    : QWidget(parent)
    , m_currentSymbol(currentSymbol)
    , m_currentTint(currentTint)
    , m_categories(QHIconPalette::categories())
{
    // Without a symbol, or with one that no category holds, the page stays 0 and syncSelection
    // later marks no cell.
    if (currentSymbol) {
        const auto found = std::find_if(m_categories.begin(), m_categories.end(),
            [&](const QHIconPalette::IconCategory &category) { return category.symbols.contains(*currentSymbol); });
        if (found != m_categories.end())
            m_currentPage = int(found - m_categories.begin());
    }

    // Every page is as tall as the tallest category.
    int rows = 1;
    // Rounding up counts a partly filled row: 15 symbols in 7 columns give (15 + 6) / 7 = 3 rows
    // and a grid 3 * 36 + 2 * 2 = 112 high. Without categories the single row from above remains.
    // One height for all pages keeps the controls in place while paging.
    if (!m_categories.isEmpty()) {
        rows = 0;
        for (const auto &category : std::as_const(m_categories))
            rows = std::max(rows, int((category.symbols.size() + columns - 1) / columns));
    }
    const int gridHeight = rows * cellSize + (rows - 1) * interitem;
    // 7 * 36 + 6 * 2 + 2 * 12 = 288. The pager's fixed positions rely on this: the right button at
    // 248 with a width of 28 ends at 276, which is the right padding edge. Other columns, cell
    // sizes or paddings mean new pager numbers.
    const int width = columns * cellSize + (columns - 1) * interitem + 2 * padding;
    // The 120 below the grid hold the pager, the swatches and the buttons; the 12 are the margin
    // above the grid.
    const int height = 120 + gridHeight + 12;
    setFixedSize(width, height);
    // Frames below are laid out from the bottom edge, as the picker's design gives them.
    const auto fromBottom = [height](int x, int y, int w, int h) { return QRect(x, height - y - h, w, h); };

    m_collectionView = new QHIconGridView(this);
    m_collectionView->setGeometry(fromBottom(padding, 120, width - 2 * padding, gridHeight));
    connect(m_collectionView, &QHIconGridView::selected, this, &QHIconPickerContentViewController::symbolSelected);

    const auto pagerButton = [&](const QString &symbol, const QString &description, int x) {
        auto *button = new QToolButton(this);
        button->setAutoRaise(true);
        button->setGeometry(fromBottom(x, 88, 28, 20));
        button->setAccessibleDescription(description);
        button->setToolTip(description);
        const qreal ratio = devicePixelRatioF();
        button->setIcon(QIcon(QHSymbolImage::tinted(
            QHSymbolImage::templateImage(symbol, 12, ratio), QHControlStyle::secondaryLabelColor(palette()))));
        button->setIconSize(QSize(12, 12));
        return button;
    };
    connect(pagerButton(QStringLiteral("chevron.left"), tr("Previous group"), 12), &QToolButton::clicked, this,
        &QHIconPickerContentViewController::prevPage);
    connect(pagerButton(QStringLiteral("chevron.right"), tr("Next group"), 248), &QToolButton::clicked, this,
        &QHIconPickerContentViewController::nextPage);

    m_pagerLabel = new QLabel(this);
    m_pagerLabel->setGeometry(fromBottom(40, 90, 208, 16));
    m_pagerLabel->setAlignment(Qt::AlignCenter);
    QHControlStyle::makeSecondaryLabel(m_pagerLabel, 11, QFont::Medium);

    const QList<QHIconPalette::TintColor> &tints = QHIconPalette::tintColors();
    const int count = int(tints.size());
    // Centres the whole row of swatches. Ten of them would take 18 * 10 + 5 * 9 = 225, leaving a
    // start at (288 - 225) / 2 = 31.5; each position is rounded only after its offset is added, so
    // the rounding does not add up along the row.
    const qreal x0 = (width - (kSwatch * count + kSwatchGap * (count - 1))) / 2.0;
    for (int i = 0; i < count; ++i) {
        auto *swatch = new QToolButton(this);
        swatch->setAutoRaise(true);
        swatch->setGeometry(fromBottom(qRound(x0 + (kSwatch + kSwatchGap) * i), 56, kSwatch, kSwatch));
        swatch->setIconSize(QSize(kSwatch, kSwatch));
        swatch->setToolTip(tints[i].label);
        swatch->setAccessibleName(tints[i].label);
        // The button's place in m_tintButtons equals the tint's index in tintColors(). tintTapped
        // and refreshTintSwatches both depend on that shared order.
        connect(swatch, &QToolButton::clicked, this, [this, i] { tintTapped(i); });
        m_tintButtons.append(swatch);
    }

    m_resetButton = new QPushButton(tr("Reset to Default"), this);
    m_resetButton->setFlat(true);
    m_resetButton->setFont(QHControlStyle::systemFont(this, 11));
    // An auto-default button takes Return as a click while it has the focus, which here would
    // reset the icon.
    m_resetButton->setAutoDefault(false);
    // The width comes from the size hint, so the text and the font have to be set before this
    // line.
    m_resetButton->setGeometry(fromBottom(12, 12, m_resetButton->sizeHint().width(), 30));
    connect(m_resetButton, &QPushButton::clicked, this, &QHIconPickerContentViewController::resetTapped);

    m_doneButton = new QPushButton(tr("Done"), this);
    m_doneButton->setDefault(true);
    const int doneWidth = std::max(m_doneButton->sizeHint().width(), 64);
    m_doneButton->setGeometry(fromBottom(width - padding - doneWidth, 12, doneWidth, 30));
    connect(m_doneButton, &QPushButton::clicked, this, &QHIconPickerContentViewController::doneTapped);

    // goToPage returns early for the page already shown, so the first category's name has to be
    // set here.
    if (!m_categories.isEmpty())
        m_pagerLabel->setText(m_categories[m_currentPage].name);
    reloadGrid();
}

// Covers destruction while still shown: a hide during the base class's destructor no longer
// reaches this class's hideEvent, so the filter would not be taken off there.
QHIconPickerContentViewController::~QHIconPickerContentViewController()
{
    if (m_keyMonitor)
        qApp->removeEventFilter(this);
}

// Fills the grid from the current page and tint. setSymbols drops the mark, so goToPage and
// tintTapped call syncSelection afterwards; the constructor leaves that to showEvent.
void QHIconPickerContentViewController::reloadGrid()
{
    ++m_reloads;
    m_collectionView->setSymbols(m_categories.isEmpty() ? QStringList() : m_categories[m_currentPage].symbols);
    m_collectionView->setTint(QHIconPickerPopover::tintColor(m_currentTint));
}

void QHIconPickerContentViewController::goToPage(int page)
{
    // The outer max wins when there are no categories: min(page, -1) is -1, which becomes 0,
    // equals the current page and returns before m_categories is indexed. With five categories,
    // page 7 becomes 4 and page -1 becomes 0, so the pager stops at both ends and does not wrap
    // round.
    page = std::max(0, std::min(page, int(m_categories.size()) - 1));
    if (page == m_currentPage)
        return;
    m_currentPage = page;
    m_pagerLabel->setText(m_categories[page].name);
    reloadGrid();
    syncSelection();
}

// The grid has already moved its mark when this runs, so only the stored symbol changes. The tint
// is reported along with it, because the callback takes the complete pair.
void QHIconPickerContentViewController::symbolSelected(int index)
{
    const QStringList &symbols = m_categories[m_currentPage].symbols;
    if (index < 0 || index >= symbols.size())
        return;
    m_currentSymbol = symbols[index];
    if (onSelection)
        onSelection(m_currentSymbol, m_currentTint);
}

// Marks the current symbol on the page shown. indexOf gives -1 when another page holds it, which
// clears the mark while m_currentSymbol keeps its value, so paging back shows it again.
void QHIconPickerContentViewController::syncSelection()
{
    const int index = m_currentSymbol && !m_categories.isEmpty()
        ? int(m_categories[m_currentPage].symbols.indexOf(*m_currentSymbol))
        : -1;
    m_collectionView->setSelectedIndex(index);
}

void QHIconPickerContentViewController::tintTapped(int index)
{
    const QList<QHIconPalette::TintColor> &tints = QHIconPalette::tintColors();
    if (index < 0 || index >= tints.size())
        return;
    const QString key = tints[index].key;
    // The "default" key is kept and reported as no tint, so the callback does not receive that key
    // from a click here.
    m_currentTint = key == QStringLiteral("default") ? std::nullopt : std::optional(key);
    refreshTintSwatches();
    // The grid has to be refilled to take the new colour, which also drops its mark; syncSelection
    // puts it back.
    reloadGrid();
    syncSelection();
    if (onSelection)
        onSelection(m_currentSymbol, m_currentTint);
}

// Paints each swatch anew as a disc, with a white ring on the chosen one. It runs at every show
// and after every tint click, as the ring depends on m_currentTint and the picture on the device
// pixel ratio.
void QHIconPickerContentViewController::refreshTintSwatches()
{
    const QList<QHIconPalette::TintColor> &tints = QHIconPalette::tintColors();
    const qreal ratio = devicePixelRatioF();
    for (int i = 0; i < m_tintButtons.size() && i < tints.size(); ++i) {
        const QString &key = tints[i].key;
        // Keys without a colour in tintColor, "default" among them, show the secondary label
        // colour.
        const QColor color
            = QHIconPickerPopover::tintColor(key).value_or(QHControlStyle::secondaryLabelColor(palette()));
        // The "Default" swatch stands for no tint; a stored "default" key matches no swatch.
        const bool marked = key == QStringLiteral("default") ? !m_currentTint : m_currentTint == key;
        // Rounded up so that a fractional ratio does not cut the edge: 18 * 1.25 = 22.5 gives 23
        // device pixels. With the ratio set on the pixmap, the drawing below can use logical
        // pixels.
        QPixmap image(qCeil(kSwatch * ratio), qCeil(kSwatch * ratio));
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QRectF(1, 1, 16, 16));
        if (marked) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(Qt::white, 2));
            // The 2-wide pen straddles the circle's edge, so the ring reaches from 2 to 4 and
            // leaves one pixel of the disc's colour, which starts at 1, outside it.
            painter.drawEllipse(QRectF(3, 3, 12, 12));
        }
        // Painting has to end before the icon takes its copy of the pixmap.
        painter.end();
        m_tintButtons[i]->setIcon(QIcon(image));
        m_tintButtons[i]->setProperty("marked", marked);
    }
}

// Reports no symbol and no tint first and then finishes, so the caller has the reset before the
// popover closes.
void QHIconPickerContentViewController::resetTapped()
{
    if (onSelection)
        onSelection(std::nullopt, std::nullopt);
    if (onDone)
        onDone();
}

void QHIconPickerContentViewController::doneTapped()
{
    if (onDone)
        onDone();
}

void QHIconPickerContentViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refreshTintSwatches();
    syncSelection();
    // The flag pairs each installation with one removal, even if a show event comes twice without
    // a hide between them.
    if (!m_keyMonitor) {
        m_keyMonitor = true;
        qApp->installEventFilter(this);
    }
}

void QHIconPickerContentViewController::hideEvent(QHideEvent *event)
{
    if (m_keyMonitor) {
        m_keyMonitor = false;
        qApp->removeEventFilter(this);
    }
    QWidget::hideEvent(event);
}

// Installed on the application, this sees events of all its widgets before they do, so arrow keys
// work whichever child of the picker has the focus. The checks let through what belongs to other
// windows or to receivers that are not widgets. An arrow key is consumed even on the first or last
// page, where goToPage changes nothing, and modifier keys are not looked at.
bool QHIconPickerContentViewController::eventFilter(QObject *watched, QEvent *event)
{
    // Left and right page through the categories while the picker's window has the keyboard;
    // every other key goes on to its receiver.
    auto *receiver = qobject_cast<QWidget *>(watched);
    if (event->type() != QEvent::KeyPress || !receiver || receiver->window() != window()
        || window() != QApplication::activeWindow())
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Left) {
        goToPage(m_currentPage - 1);
        return true;
    }
    if (key == Qt::Key_Right) {
        goToPage(m_currentPage + 1);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Reached when the focused child leaves the key unhandled, as the grid does. Clicking the button
// takes the same path as the mouse, through doneTapped to onDone.
void QHIconPickerContentViewController::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_doneButton->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

QHIconPickerPopover::QHIconPickerPopover(
    const std::optional<QString> &currentSymbol, const std::optional<QString> &currentTint, QWidget *parent)
    : QHPopover(parent)
    , m_contentVC(new QHIconPickerContentViewController(currentSymbol, currentTint))
{
    setContentWidget(m_contentVC);
    setBehavior(Behavior::transient);
    // The callbacks are stored in the content widget, so they hold a guarded pointer and do
    // nothing once the popover is gone. The popover's onSelection is read at each pick, so a
    // caller can set it after construction.
    QPointer<QHIconPickerPopover> popover(this);
    m_contentVC->onSelection = [popover](const std::optional<QString> &symbol, const std::optional<QString> &tint) {
        if (popover && popover->onSelection)
            popover->onSelection(symbol, tint);
    };
    m_contentVC->onDone = [popover] {
        if (popover)
            popover->close();
    };
}

// A tint key added to the palette needs its colour here as well. Without one it counts as no tint:
// the swatch turns to the secondary label colour and the grid to the text colour.
std::optional<QColor> QHIconPickerPopover::tintColor(const std::optional<QString> &key)
{
    // The system colours of the palette, pinned to fixed sRGB values; yellow is darker than the
    // system's, so that it reads on light backgrounds.
    static const QHash<QString, QColor> colors {
        { QStringLiteral("red"), QColor(255, 59, 48) },
        { QStringLiteral("orange"), QColor(255, 149, 0) },
        { QStringLiteral("yellow"), QColor::fromRgbF(0.75f, 0.6f, 0.0f) },
        { QStringLiteral("green"), QColor(52, 199, 89) },
        { QStringLiteral("mint"), QColor(0, 199, 190) },
        { QStringLiteral("blue"), QColor(0, 122, 255) },
        { QStringLiteral("purple"), QColor(175, 82, 222) },
        { QStringLiteral("pink"), QColor(255, 45, 85) },
        { QStringLiteral("brown"), QColor(162, 132, 94) },
    };
    if (!key)
        return std::nullopt;
    const auto found = colors.constFind(*key);
    if (found == colors.cend())
        return std::nullopt;
    return *found;
}

QHIconImage QHIconPickerPopover::iconImage(const QString &symbol, const std::optional<QColor> &tint, qreal size)
{
    // The application's ratio is the highest among its screens. Without an application object the
    // ratio is 1.
    return iconImage(symbol, tint, size, qApp ? qApp->devicePixelRatio() : 1.0);
}

QHIconImage QHIconPickerPopover::iconImage(
    const QString &symbol, const std::optional<QColor> &tint, qreal size, qreal devicePixelRatio)
{
    const qreal pointSize = kSymbolScale * size;
    const QPixmap symbolMask = QHSymbolImage::templateImage(symbol, pointSize, devicePixelRatio);
    // Checked before the tint, so the question mark comes back untinted. If even that has no
    // picture, the result is a null pixmap not marked as a template.
    if (symbolMask.isNull()) {
        const QPixmap fallback
            = QHSymbolImage::templateImage(QStringLiteral("questionmark"), pointSize, devicePixelRatio);
        return { fallback, !fallback.isNull() };
    }
    if (!tint)
        return { symbolMask, true };

    // At least one pixel, because a painter cannot draw on an empty pixmap. A side of 20 at a
    // ratio of 1.5 gives 30.
    const int pixels = std::max(1, int(std::ceil(size * devicePixelRatio)));
    QPixmap badge(pixels, pixels);
    badge.setDevicePixelRatio(devicePixelRatio);
    badge.fill(Qt::transparent);
    QPainter painter(&badge);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor background = *tint;
    // Scales the tint's own opacity instead of replacing it: a tint at 0.5 gives a background at
    // 0.2.
    background.setAlphaF(0.4f * tint->alphaF());
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, size, size), kBadgeRadius * size, kBadgeRadius * size);
    painter.fillPath(shape, background);
    // The symbol goes exactly into the middle, also where that is between pixels.
    const qreal inset = (size - pointSize) / 2;
    // The symbol's image is requested at the size of the whole badge with the symbol's place
    // inside it, hence the origin (0, 0). For a side of 20 the symbol measures 11.6 and its inset
    // is (20 - 11.6) / 2 = 4.2.
    painter.drawImage(QPointF(0, 0),
        QHSymbolImage::drawn(
            symbol, QSizeF(size, size), QRectF(inset, inset, pointSize, pointSize), *tint, devicePixelRatio));
    painter.end();
    // Not a template: the badge carries its own colours, and a view that tinted it as a mask would
    // lose them.
    return { badge, false };
}
