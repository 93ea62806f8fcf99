/*
 * Feeds the result table from a list of rows owned elsewhere and draws each row by its kind:
 * header, note or outside file. The model holds only a pointer to that list, so the owner changes
 * the list first and then calls reload, which makes the views read it again. The delegate takes
 * rows straight from the model, not through data roles, both to measure and to paint. Measuring
 * and painting share the context layout and the same margins, so a change to one has to be matched
 * in the other.
 */
#include "QHSearchResultTable.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

namespace {

using Row = QHSearchResultModel::Row;

// The pointer leads into the row itself, so it holds only while the list is unchanged. Headers,
// and results without a context, give null.
const QHSearchStyledText *contextOf(const Row &row)
{
    if (const auto *note = std::get_if<QHSearchPopoverController::SearchResult>(&row))
        return note->context ? &*note->context : nullptr;
    if (const auto *file = std::get_if<QHSearchPopoverController::ExternalResult>(&row))
        return file->context ? &*file->context : nullptr;
    return nullptr;
}

QFont systemFont(int pointSize, QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setPointSize(pointSize);
    font.setWeight(weight);
    return font;
}

std::unique_ptr<QTextLayout> layOut(const QHSearchStyledText &context, qreal width)
{
    // Line feeds break lines; QTextLayout takes them as line separators (same length).
    QString text = context.text;
    // Format ranges count characters, so a replacement of another length would shift the styles
    // off their words.
    text.replace(u'\n', QChar::LineSeparator);
    auto layout = std::make_unique<QTextLayout>(text, systemFont(12, QFont::Normal));
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout->setTextOption(option);
    layout->setFormats(QVector<QTextLayout::FormatRange>(context.formats.begin(), context.formats.end()));
    layout->beginLayout();
    qreal y = 0;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        // The width decides where this line ends, and so where the next createLine starts; it has
        // to be set inside the loop. A table narrower than its margins would give zero or less,
        // hence the floor of 1.
        line.setLineWidth(std::max<qreal>(width, 1));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    return layout;
}

} // namespace

QHSearchResultModel::QHSearchResultModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

// Keeps the address without copying or telling the views. The list has to outlive its use here,
// and reload has to follow.
void QHSearchResultModel::setRows(const QList<Row> *rows) { m_rows = rows; }

void QHSearchResultModel::reload()
{
    // Nothing happens between the two calls because the list has already changed by now. A reset
    // also drops the views' selection and current index.
    beginResetModel();
    endResetModel();
}

const QHSearchResultModel::Row *QHSearchResultModel::row(int index) const
{
    // An invalid QModelIndex has row -1 and so ends here as null, which callers have to check.
    if (!m_rows || index < 0 || index >= m_rows->size())
        return nullptr;
    return &m_rows->at(index);
}

int QHSearchResultModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_rows ? 0 : int(m_rows->size());
}

QVariant QHSearchResultModel::data(const QModelIndex &index, int role) const
{
    const Row *r = row(index.row());
    if (!r)
        return {};
    if (role == kindRole)
        return int(r->index());
    if (role == groupRole)
        return std::holds_alternative<QHSearchPopoverController::Header>(*r);
    if (role == Qt::AccessibleTextRole || role == Qt::ToolTipRole) {
        if (const auto *h = std::get_if<QHSearchPopoverController::Header>(r))
            return role == Qt::ToolTipRole ? QVariant() : QVariant(QHSearchResultDelegate::headerText(h->title));
        if (const auto *n = std::get_if<QHSearchPopoverController::SearchResult>(r))
            return n->title;
        return std::get<QHSearchPopoverController::ExternalResult>(*r).title;
    }
    return {};
}

Qt::ItemFlags QHSearchResultModel::flags(const QModelIndex &index) const
{
    // Headers get no flags, so neither mouse nor keyboard can select them.
    const Row *r = row(index.row());
    if (!r || std::holds_alternative<QHSearchPopoverController::Header>(*r))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// Rows are looked up in this model by the view's row number, so a sorting or filtering proxy in
// between would fetch the wrong rows.
QHSearchResultDelegate::QHSearchResultDelegate(QHSearchResultModel *model, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
{
}

const QList<QColor> &QHSearchResultDelegate::tagPalette()
{
    static const QList<QColor> palette {
        QColor::fromRgbF(0.35f, 0.65f, 0.95f),
        QColor::fromRgbF(0.95f, 0.55f, 0.25f),
        QColor::fromRgbF(0.35f, 0.78f, 0.55f),
        QColor::fromRgbF(0.85f, 0.45f, 0.55f),
        QColor::fromRgbF(0.65f, 0.55f, 0.90f),
        QColor::fromRgbF(0.90f, 0.70f, 0.30f),
        QColor::fromRgbF(0.45f, 0.75f, 0.80f),
    };
    return palette;
}

QColor QHSearchResultDelegate::tagColor(const QString &tag)
{
    // A fixed seed: the same name gives the same colour in every run.
    const size_t hash = qHash(tag, size_t(0x5eed));
    // The remainder is taken unsigned, so it can't be negative: a hash of 9 with seven colours
    // gives index 2. Adding, removing or reordering colours changes the colour of existing tags.
    return tagPalette().at(int(hash % size_t(tagPalette().size())));
}

QFont QHSearchResultDelegate::pillFont() { return systemFont(12, QFont::Medium); }
QFont QHSearchResultDelegate::titleFont() { return systemFont(14, QFont::Medium); }
QFont QHSearchResultDelegate::headerFont() { return systemFont(11, QFont::DemiBold); }

int QHSearchResultDelegate::pillWidth(const QString &tag)
{
    // 8 px of padding on each side, which paint relies on when it insets the text. An advance of
    // 41.3 gives 42 + 16 = 58.
    return int(std::ceil(QFontMetricsF(pillFont()).horizontalAdvance(pillText(tag)))) + 16;
}

int QHSearchResultDelegate::pillsWidth(const QStringList &tags)
{
    int width = 0;
    for (const QString &tag : tags)
        width += pillWidth(tag);
    // Gaps lie only between pills; without the check, no tags would give minus one gap.
    return tags.isEmpty() ? 0 : width + pillGap * int(tags.size() - 1);
}

qreal QHSearchResultDelegate::contextHeight(const QHSearchStyledText &context, qreal width)
{
    return layOut(context, width)->boundingRect().height();
}

int QHSearchResultDelegate::heightForContext(qreal height)
{
    // The context starts 30 px down, has 2 px of slack and 6 px below. A height of 31.2, if under
    // the cap, gives 32 + 38 = 70.
    return std::min(int(std::ceil(height)), contextCap) + 2 + 30 + 6;
}

int QHSearchResultDelegate::rowHeight(const QHSearchResultModel::Row *row, int tableWidth)
{
    if (!row)
        return 30;
    if (std::holds_alternative<QHSearchPopoverController::Header>(*row))
        return 24;
    const QHSearchStyledText *context = contextOf(*row);
    if (!context)
        return 36;
    // The 24 is the 12 px margin on both sides; another width would wrap the text differently from
    // what is painted.
    return heightForContext(contextHeight(*context, tableWidth - 24));
}

QSize QHSearchResultDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int width = option.widget ? option.widget->width() : option.rect.width();
    return { width, rowHeight(m_model->row(index.row()), width) };
}

void QHSearchResultDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Row *row = m_model->row(index.row());
    if (!row)
        return;
    painter->save();
    const QRect rect = option.rect;
    const QPalette &palette = option.palette;
    const QColor secondary = palette.color(QPalette::PlaceholderText);
    if (const auto *header = std::get_if<QHSearchPopoverController::Header>(row)) {
        painter->setFont(headerFont());
        painter->setPen(secondary);
        painter->drawText(rect.adjusted(12, 0, -12, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            headerText(header->title));
        painter->restore();
        return;
    }
    const bool selected = option.state & QStyle::State_Selected;
    if (selected)
        painter->fillRect(rect, palette.brush(QPalette::Highlight));

    QString title;
    QStringList tags;
    if (const auto *note = std::get_if<QHSearchPopoverController::SearchResult>(row)) {
        title = note->title;
        tags = note->tags;
    } else {
        title = std::get<QHSearchPopoverController::ExternalResult>(*row).title;
    }
    const int pills = pillsWidth(tags);
    const QFontMetrics titleMetrics(titleFont());
    // The title takes what the pills leave, plus an 8 px gap if there are any. In a row 400 wide
    // from x = 0 with 100 of pills, it runs from 12 for 268 px to 280, and the pills fill 288 to
    // 388. Pills that use up the room leave it zero width.
    const QRect titleRect(rect.left() + 12, rect.top() + 6,
        std::max(0, rect.width() - 24 - pills - (pills > 0 ? 8 : 0)), titleMetrics.height());
    painter->setFont(titleFont());
    painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        titleMetrics.elidedText(title, Qt::ElideRight, titleRect.width()));

    // The pills stand at the trailing edge, centred on the title.
    int x = rect.right() - 12 - pills + 1;
    const int pillTop = titleRect.center().y() - pillHeight / 2;
    painter->setFont(pillFont());
    for (const QString &tag : tags) {
        const QColor colour = tagColor(tag);
        const int width = pillWidth(tag);
        QColor background = colour;
        background.setAlphaF(0.15f);
        QPainterPath path;
        path.addRoundedRect(QRectF(x, pillTop, width, pillHeight), 6, 6);
        painter->fillPath(path, background);
        painter->setPen(colour);
        painter->drawText(QRect(x + 8, pillTop + 3, width - 16, pillHeight - 6),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, pillText(tag));
        x += width + pillGap;
    }

    if (const QHSearchStyledText *context = contextOf(*row)) {
        const auto layout = layOut(*context, rect.width() - 24);
        // Text beyond the cap is cut off here, 6 px above the bottom of a row of capped height.
        // The clip lasts until restore, so it doesn't reach the next row.
        const QRectF clip(rect.left() + 12, rect.top() + 30, rect.width() - 24, contextCap + 2);
        painter->setClipRect(clip);
        layout->draw(painter, clip.topLeft());
    }
    painter->restore();
}
