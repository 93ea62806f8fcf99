/*
 * Shows a searchable list of choices and reports what the user takes through callbacks. Typing
 * makes reload() rebuild m_entries, an ordered mix of item indices, an optional free-text entry
 * and an optional clear entry, and turn it into rows for the painted list; layOut() then fits the
 * widget to them. Row i of the list is entry i, so hover, clicks and the arrow keys all speak in
 * the same index. Mouse clicks and Return both end in take(). The child widgets exist only after
 * load(), which the first show runs.
 */
#include "QHPropertyPickerController.h"

#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

// Sized in pixels because the row heights and offsets around the text are fixed pixel values too.
QFont systemFont(int pixels)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixels);
    return font;
}

// Strips only spaces and tabs at the two ends, so a line break or other whitespace stays; "  a b"
// becomes "a b", and text of blanks alone becomes empty, which reload() treats as no query.
QString trimmedSpacesAndTabs(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(start, end - start);
}

} // namespace

// ---- List ----

QHPickerListView::QHPickerListView(QWidget *parent)
    : QWidget(parent)
    , style(QHPropertiesBlockStyle::current())
{
    // Without tracking, move events arrive only while a button is held, and hovering would not
    // move the highlight.
    setMouseTracking(true);
}

// Gives no row above the first or below the last. With rows 28 high, y 60 falls in row 2; the
// division needs a row height other than zero.
std::optional<int> QHPickerListView::rowAt(const QPointF &point) const
{
    if (point.y() < 0)
        return std::nullopt;
    const int index = int(std::floor(point.y() / rowHeight));
    if (index >= rows.size())
        return std::nullopt;
    return index;
}

// Joins what the row shows by colour and marks into one phrase: a checked row "Due" with detail
// "Date" reads "Due, Date, chosen". The index must be a valid row.
QString QHPickerListView::accessibleLabel(int index) const
{
    const Row &row = rows.at(index);
    QString label = row.title;
    if (row.detail)
        label += QStringLiteral(", ") + *row.detail;
    if (row.isChecked)
        label += QStringLiteral(", chosen");
    return label;
}

void QHPickerListView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont titleFont = systemFont(13);
    const QFontMetricsF metrics(titleFont);
    const QColor body = QHPropertiesBlockColors::bodyText();
    const QColor light = QHPropertiesBlockColors::lightText();
    for (int i = 0; i < rows.size(); ++i) {
        const QRectF r(0, i * rowHeight, width(), rowHeight);
        // Rows outside the exposed area are skipped, which keeps scrolling a long list cheap.
        if (!r.intersects(event->rect()))
            continue;
        const Row &row = rows[i];
        if (highlighted == i) {
            QPainterPath path;
            path.addRoundedRect(r.adjusted(0, 1, 0, -1), 5, 5);
            painter.fillPath(path, QHPropertiesBlockColors::faded(body, 0.08));
        }
        qreal x = r.left() + 8;
        const QColor color = row.isMuted ? light : body;
        const qreal titleHeight = metrics.height();
        // A row with a detail puts its title 6 below the top to leave room for the second line; a
        // chip or a lone title is centred, and a chip's detail is not drawn.
        const qreal centre = !row.detail || row.asChip ? r.center().y() : r.top() + 6 + titleHeight / 2;
        if (row.symbol) {
            const QPixmap mask = QHSymbolImage::templateImage(*row.symbol, 12, devicePixelRatioF());
            // The title moves right only when the symbol was found, so a missing image leaves no
            // gap.
            if (!mask.isNull()) {
                painter.drawPixmap(QPointF(x, centre - 6), QHSymbolImage::tinted(mask, light));
                x += 22;
            }
        }
        // The 30 kept free on the right holds the checkmark: 12 wide, 12 from the edge, with 6
        // between it and a plain title. It is reserved in unchecked rows too, so a title is cut at
        // the same place when the check changes.
        const qreal available = r.right() - x - 30;
        if (row.asChip) {
            const qreal chip = std::min(metrics.horizontalAdvance(row.title), available);
            QPainterPath path;
            // The chip starts 2 left of x and is 14 wider than its text, which is drawn 5 right of
            // x, leaving 7 on either side.
            path.addRoundedRect(QRectF(x - 2, centre - (titleHeight + 4) / 2, chip + 14, titleHeight + 4), 5, 5);
            painter.fillPath(path, QHPropertiesBlockColors::faded(body, 0.07));
            QPen outline(QHPropertiesBlockColors::faded(body, 0.16), 0.5);
            if (row.isMuted)
                outline.setDashPattern({ 6, 4 });
            painter.strokePath(path, outline);
            x += 5;
        }
        painter.setFont(titleFont);
        painter.setPen(color);
        painter.drawText(QRectF(x, centre - titleHeight / 2, available, titleHeight),
            Qt::AlignLeft | Qt::TextSingleLine, metrics.elidedText(row.title, Qt::ElideRight, available));
        if (row.detail && !row.asChip) {
            const QFont detailFont = systemFont(11);
            const qreal y = centre + titleHeight / 2 + 1;
            painter.setFont(detailFont);
            painter.setPen(light);
            painter.drawText(QRectF(x, y, available, std::max(r.bottom() - y - 3, 0.0)),
                Qt::AlignLeft | Qt::TextSingleLine,
                QFontMetricsF(detailFont).elidedText(*row.detail, Qt::ElideRight, available));
        }
        if (row.isChecked) {
            const QPixmap mask = QHSymbolImage::templateImage(QStringLiteral("checkmark"), 12, devicePixelRatioF());
            if (!mask.isNull())
                painter.drawPixmap(QPointF(r.right() - 12 - 12, centre - 6),
                    QHSymbolImage::tinted(mask, QHPropertiesBlockColors::accentText()));
        }
    }
}

void QHPickerListView::mouseMoveEvent(QMouseEvent *event)
{
    if (const std::optional<int> index = rowAt(event->position()); index && onHover)
        onHover(*index);
}

void QHPickerListView::mousePressEvent(QMouseEvent *event)
{
    if (const std::optional<int> index = rowAt(event->position()); index && onClick)
        onClick(*index);
}

// ---- Controller ----

QHPropertyPickerController::QHPropertyPickerController(QList<Item> items, bool allowsMultiple, QString placeholder,
    QString emptyMessage, std::optional<QString> footerTitle, QHPropertiesBlockStyle style, QWidget *parent)
    : QWidget(parent)
    , m_items(std::move(items))
    , m_allowsMultiple(allowsMultiple)
    , m_placeholder(std::move(placeholder))
    , m_emptyMessage(std::move(emptyMessage))
    , m_footerTitle(std::move(footerTitle))
    , m_style(std::move(style))
{
}

// Looks at all items rather than the filtered ones, so the width and row height stay the same
// while the user types. One item with a detail is enough to make every row tall.
bool QHPropertyPickerController::hasDetails() const
{
    return std::any_of(m_items.begin(), m_items.end(), [](const Item &item) { return item.detail.has_value(); });
}

void QHPropertyPickerController::load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    resize(hasDetails() ? 340 : 270, 200);
    m_searchField = new QLineEdit(this);
    m_searchField->setPlaceholderText(m_placeholder);
    m_searchField->setFont(systemFont(13));
    m_searchField->setFrame(false);
    // The field keeps the keyboard focus throughout; the filter takes the keys that drive the list
    // before the field sees them.
    m_searchField->installEventFilter(this);
    connect(m_searchField, &QLineEdit::textChanged, this, [this] {
        // A new query changes what each index means, so the highlight returns to the top entry,
        // the one Return would take.
        m_highlighted = 0;
        reload();
    });
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    // layOut() gives the list its full height itself, since the list has no size of its own for
    // the scroll area to use.
    m_scroll->setWidgetResizable(false);
    m_list = new QHPickerListView;
    m_list->setAutoFillBackground(false);
    // The scroll area takes ownership of the list, which is why it is made without a parent.
    m_scroll->setWidget(m_list);
    m_list->onHover = [this](int index) {
        if (index < 0 || index >= m_entries.size())
            return;
        m_highlighted = index;
        m_list->highlighted = index;
        m_list->update();
        scrollToHighlight();
    };
    m_list->onClick = [this](int index) { take(index); };
    m_emptyLabel = new QLabel(m_emptyMessage, this);
    m_emptyLabel->setWordWrap(true);
    m_emptyLabel->setFont(systemFont(12));
    QPalette palette = m_emptyLabel->palette();
    palette.setColor(QPalette::WindowText, QHPropertiesBlockColors::lightText());
    m_emptyLabel->setPalette(palette);
    if (m_footerTitle) {
        m_footer = new QPushButton(*m_footerTitle, this);
        m_footer->setFlat(true);
        m_footer->setFont(systemFont(12));
        m_footer->setStyleSheet(QStringLiteral("text-align: left"));
        const QPixmap gear = QHSymbolImage::templateImage(QStringLiteral("gearshape"), 12, devicePixelRatioF());
        if (!gear.isNull())
            m_footer->setIcon(QIcon(QHSymbolImage::tinted(gear, QHPropertiesBlockColors::lightText())));
        connect(m_footer, &QPushButton::clicked, this, [this] {
            if (onFooter)
                onFooter();
        });
    }
    // Must come last: reload() and the layout it runs use the field, the list, the label and the
    // footer made above.
    reload();
}

void QHPropertyPickerController::showEvent(QShowEvent *event)
{
    // Runs first because the focus call below needs the search field.
    load();
    QWidget::showEvent(event);
    m_searchField->setFocus(Qt::PopupFocusReason);
}

QStringList QHPropertyPickerController::entryTitles() const
{
    QStringList titles;
    // Before load() there is no list, and the result is empty.
    if (m_list)
        for (const QHPickerListView::Row &row : m_list->rows)
            titles.append(row.title);
    return titles;
}

void QHPropertyPickerController::reload()
{
    const QString query = trimmedSpacesAndTabs(m_searchField->text());
    m_entries.clear();
    for (int i = 0; i < m_items.size(); ++i)
        if (query.isEmpty() || m_items[i].title.contains(query, Qt::CaseInsensitive))
            m_entries.append(i);
    // Free text is offered only when no item has that very title, ignoring case. With an item
    // "Done", typing "done" offers just the item, while "do" puts the free-text entry first, ahead
    // of "Done", where the highlight starts.
    if (freeTextLabel && !query.isEmpty() && std::none_of(m_items.begin(), m_items.end(), [&](const Item &item) {
            return item.title.compare(query, Qt::CaseInsensitive) == 0;
        }))
        m_entries.prepend(FreeText { query });
    // Clearing is offered only while nothing is typed, and as the last entry, so it is not the
    // default unless it stands alone.
    if (clearTitle && query.isEmpty())
        m_entries.append(Clear {});
    // Keeps the highlight inside a shorter list: 5 with three entries left becomes 2, and an empty
    // list gives 0, which take() and moveHighlight() reject by their own range checks.
    m_highlighted = std::min<int>(m_highlighted, std::max<int>(int(m_entries.size()) - 1, 0));

    QList<QHPickerListView::Row> rows;
    // Rows are appended in entry order, one for each; take() relies on the shared index.
    for (const Entry &entry : std::as_const(m_entries)) {
        QHPickerListView::Row row;
        if (const int *index = std::get_if<int>(&entry)) {
            const Item &item = m_items[*index];
            row = { item.title, item.symbol, item.asChip, item.isChecked, item.isMuted, item.detail };
        } else if (const FreeText *free = std::get_if<FreeText>(&entry)) {
            row.title = freeTextLabel ? freeTextLabel(free->text) : free->text;
            row.symbol = QStringLiteral("plus");
        } else {
            row.title = clearTitle.value_or(QStringLiteral("Clear"));
            row.symbol = QStringLiteral("xmark");
            row.isMuted = true;
        }
        rows.append(row);
    }
    m_list->rows = rows;
    m_list->style = m_style;
    m_list->rowHeight = hasDetails() ? 56 : 28;
    m_list->highlighted = m_entries.isEmpty() ? std::nullopt : std::optional<int>(m_highlighted);
    m_list->update();
    layOut();
}

void QHPropertyPickerController::layOut()
{
    const int w = hasDetails() ? 340 : 270;
    const int visible = hasDetails() ? 6 : 8;
    // Three plain entries with a footer give 40 + 84 + 30 + 8 = 162; no entries and no footer give
    // 40 + 40 + 8 = 88, the 40 being the empty message. With twenty plain entries the scroll area
    // stops at eight rows, 224, while the list inside is 560 high.
    const int rowHeight = int(m_list->rowHeight);
    const int n = int(m_entries.size());
    const int l = rowHeight * std::min(visible, n);
    const int e = n == 0 ? 40 : 0;
    const int f = m_footerTitle ? 30 : 0;
    const int t = 40 + l + e + f + 8;
    m_preferred = QSize(w, t);
    resize(m_preferred);
    m_searchField->setGeometry(10, 8, w - 20, 26);
    m_scroll->setGeometry(8, 40, w - 16, l);
    m_scroll->setVisible(l > 0);
    m_list->resize(m_scroll->viewport()->width(), rowHeight * n);
    m_emptyLabel->setVisible(n == 0);
    m_emptyLabel->setGeometry(12, 40 + l, w - 24, e);
    if (m_footer)
        m_footer->setGeometry(8, t - 8 - 24, w - 16, 24);
    m_list->update();
    scrollToHighlight();
}

void QHPropertyPickerController::scrollToHighlight()
{
    if (m_highlighted < 0 || m_highlighted >= m_entries.size())
        return;
    const int rowHeight = int(m_list->rowHeight);
    // Aims at the row's middle with half a row as margin, so the whole row comes into view: row 2
    // at height 28 gives y 70 and the span 56 to 84.
    m_scroll->ensureVisible(0, m_highlighted * rowHeight + rowHeight / 2, 0, rowHeight / 2);
}

// Moves only to an existing entry and ignores any other target; the highlight does not wrap round.
void QHPropertyPickerController::moveHighlight(int target)
{
    if (m_entries.isEmpty() || target < 0 || target >= m_entries.size())
        return;
    m_highlighted = target;
    m_list->highlighted = target;
    m_list->update();
    scrollToHighlight();
}

void QHPropertyPickerController::take(int index)
{
    if (index < 0 || index >= m_entries.size())
        return;
    // A copy, because the callbacks or reload() may rebuild m_entries while the entry is still in
    // use.
    const Entry entry = m_entries[index];
    if (const int *at = std::get_if<int>(&entry)) {
        if (m_allowsMultiple) {
            // The check flips before the callback, so onPick receives the new state. The reload
            // then redraws the check and keeps the query and the highlight, letting the user go on
            // picking. A single choice is passed on with its check unchanged and without a reload.
            m_items[*at].isChecked = !m_items[*at].isChecked;
            const Item changed = m_items[*at];
            if (onPick)
                onPick(changed);
            reload();
        } else if (onPick) {
            onPick(m_items[*at]);
        }
    } else if (const FreeText *free = std::get_if<FreeText>(&entry)) {
        if (onFreeText)
            onFreeText(free->text);
    } else if (onClear) {
        onClear();
    }
}

// Returning true keeps a key from the text field; other keys fall through and edit the query as
// usual.
bool QHPropertyPickerController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_searchField && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const int n = int(m_entries.size());
        if (key == Qt::Key_Down) {
            // With no entries the target becomes -1, which moveHighlight() ignores; on the last
            // entry it stays put.
            moveHighlight(std::min(m_highlighted + 1, n - 1));
            return true;
        }
        if (key == Qt::Key_Up) {
            moveHighlight(std::max(m_highlighted - 1, 0));
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            take(m_highlighted);
            return true;
        }
        // Consumed even when no cancel callback is set.
        if (key == Qt::Key_Escape) {
            if (onCancel)
                onCancel();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
