/*
 * Paints note rows straight from their display records and supplies the list view around them.
 * Fonts, row heights and thumbnails live in two function-local statics shared by all delegates, so
 * a change of text size or a cleared cache affects every list at once. Painting takes its
 * rectangles from one layout function, whose offsets have to agree with the row height given to
 * the view. A thumbnail that is not cached is requested during painting, and its arrival triggers
 * the next repaint. The task ring is a static painter, so the small ring widget draws the same
 * picture.
 */
#include "Quillhive/DocList/QHDocListView.h"

#include "Quillhive/Documents/QHAttachmentManager.h"
#include "Quillhive/Documents/QHAttachmentThumbnailer.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>
#include <numbers>

namespace {

// The text size stays empty until refreshMetrics first runs, so that first call never matches the
// stored size and reports a change.
struct MetricsState {
    QHDocListDelegate::Metrics metrics;
    std::optional<qint64> textSize;
};

QFont listFont(int pixelSize, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// Built at the first call and not at program start, because the system font can only be looked up
// once the application object exists.
MetricsState &metricsState()
{
    static MetricsState state { { listFont(13, QFont::Medium), listFont(12, QFont::Normal),
                                    listFont(10, QFont::Normal), 56 },
        std::nullopt };
    return state;
}

// Thumbnails by attachment reference, kept until an attachment gets a new name.
struct Thumbnails {
    // A reference stays in requested after its image has arrived or failed, so it is asked for
    // once per epoch. The epoch number lets a late result be recognised as belonging to a cache
    // that has since been cleared.
    QHash<QString, QImage> images;
    QSet<QString> requested;
    quint64 epoch = 0;
};

Thumbnails &thumbnails()
{
    static Thumbnails cache;
    return cache;
}

// Rounded up to whole pixels so that text lines stacked with integer rectangles do not cut into
// each other.
int lineHeight(const QFont &font)
{
    const QFontMetricsF metrics(font);
    return int(std::ceil(metrics.ascent() + metrics.descent() + metrics.leading()));
}

QColor withAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

} // namespace

bool QHDocListDelegate::refreshMetrics()
{
    MetricsState &state = metricsState();
    const qint64 size = QHEditorSettings::shared().docListTextSize();
    if (state.textSize == size)
        return false;
    state.textSize = size;
    // Sizes other than 1 and 2 use these smallest fonts.
    int title = 13, subtitle = 11, date = 10;
    if (size == 1) {
        title = 15, subtitle = 13, date = 11;
    } else if (size == 2) {
        title = 17, subtitle = 14, date = 12;
    }
    state.metrics.title = listFont(title, QFont::Medium);
    state.metrics.subtitle = listFont(subtitle, QFont::Normal);
    state.metrics.date = listFont(date, QFont::Normal);
    // The sum mirrors layout(): 8 above the title, 2 between title and subtitle, 15 below. With
    // line heights of 20 and 17 it gives 20 + 8 + 2 + 17 + 15 = 62; with 16 and 14 it gives 55,
    // and the minimum of 56 applies. Change these numbers together with the offsets in layout().
    state.metrics.baseRowHeight
        = std::max(56, lineHeight(state.metrics.title) + 8 + 2 + lineHeight(state.metrics.subtitle) + 15);
    return true;
}

const QHDocListDelegate::Metrics &QHDocListDelegate::metrics()
{
    return metricsState().metrics;
}

int QHDocListDelegate::rowHeight(const QHNoteCellData &cell)
{
    return metrics().baseRowHeight + (cell.imageAttachments.isEmpty() ? 0 : thumbnailRowExtra);
}

// Clearing requested as well lets the next paint ask again. Raising the epoch makes requests still
// under way drop their images, which were made before the clearing.
void QHDocListDelegate::clearThumbnailCache()
{
    Thumbnails &cache = thumbnails();
    cache.images.clear();
    cache.requested.clear();
    ++cache.epoch;
}

QImage QHDocListDelegate::cachedThumbnail(const QString &reference)
{
    return thumbnails().images.value(reference);
}

QSize QHDocListDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // Asked for every row whenever the list is laid out: read the record in place, copy nothing.
    if (const auto *model = qobject_cast<const QHDocListModel *>(index.model()))
        return { 200, metrics().baseRowHeight + (model->rowHasPictures(index.row()) ? thumbnailRowExtra : 0) };
    // Reached for a model of another class, such as a proxy; an index without a record gets the
    // plain base height.
    const QVariant cell = index.data(QHDocListModel::cellRole);
    return { 200, cell.isValid() ? rowHeight(cell.value<QHNoteCellData>()) : metrics().baseRowHeight };
}

// Computes each rectangle from the row's corner and the current fonts, from right to left on the
// title line: pin, date, then the title in what remains. Rectangles are filled in even for parts
// the record lacks, so the painter has to check the record before drawing the ring, the pin or a
// thumbnail.
QHDocListDelegate::Layout QHDocListDelegate::layout(const QRect &row, const QHNoteCellData &cell)
{
    const Metrics &m = metrics();
    Layout parts;
    const int left = row.left();
    // One past the last pixel, unlike QRect::right(), which is why right() and bottom() get a + 1
    // below.
    const int right = row.left() + row.width();
    const int top = row.top();
    parts.activeBar = QRect(left, top + 4, 5, std::max(0, row.height() - 8));
    parts.ring = QRect(left + 8, top + 14, 28, 28);
    const int titleHeight = lineHeight(m.title);
    // With open tasks the title starts behind the ring, at 8 + 28 + 4 = 40 from the left edge,
    // otherwise at 12.
    const int titleLeft = cell.activeTaskCount >= 1 ? parts.ring.right() + 1 + 4 : left + 12;
    const int centreY = top + 8 + titleHeight / 2;
    parts.pin = QRect(right - 12 - 16, centreY - 8, 16, 16);
    // Without a pin the date ends 12 from the right edge; with one it ends at 12 + 16 + 4 = 32.
    const int dateRight = cell.isFavourite ? parts.pin.left() - 4 : right - 12;
    // The date takes its own width up to 80 pixels, the rest goes to the title. The extra pixel
    // keeps a date that just fits from being elided.
    const int dateWidth = std::min(80, QFontMetrics(m.date).horizontalAdvance(cell.dateString) + 1);
    const int dateHeight = lineHeight(m.date);
    parts.date = QRect(dateRight - dateWidth, centreY - dateHeight / 2, dateWidth, dateHeight);
    // In a very narrow pane the date can reach the title's left edge, so the width is held at zero
    // instead of going negative.
    parts.title = QRect(titleLeft, top + 8, std::max(0, parts.date.left() - 8 - titleLeft), titleHeight);
    parts.subtitle = QRect(titleLeft, parts.title.bottom() + 1 + 2, std::max(0, right - 12 - titleLeft),
        lineHeight(m.subtitle));
    // The thumbnails take 4 + 64 = 68 pixels below the subtitle, which is exactly
    // thumbnailRowExtra. The space that the base height leaves under the subtitle therefore ends
    // up under the thumbnails.
    const int thumbTop = parts.subtitle.bottom() + 1 + 4;
    parts.thumbnails[0] = QRect(left + 12, thumbTop, 64, 64);
    parts.thumbnails[1] = QRect(left + row.width() / 2 - 32, thumbTop, 64, 64);
    parts.thumbnails[2] = QRect(right - 12 - 64, thumbTop, 64, 64);
    return parts;
}

void QHDocListDelegate::paintTaskRing(
    QPainter *painter, const QRectF &rect, qint64 active, qint64 done, qint64 overdue, bool emphasized)
{
    // A note without open tasks gets no ring, even when it has finished ones.
    if (active < 1 || active + done < 1)
        return;
    const QHTheme &theme = QHTheme::shared();
    const QPointF centre = rect.center();
    // A 28 × 28 rectangle gives a radius of 11, and the backing disc below reaches 4 further, to
    // 15.
    const qreal radius = std::min(rect.width(), rect.height()) / 2 - 3;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor::fromRgbF(1, 1, 1, emphasized ? 1.0f : 0.85f));
    painter->drawEllipse(centre, radius + 4, radius + 4);
    painter->setBrush(Qt::NoBrush);
    // Segments start straight down and run anticlockwise on screen, one slice per task.
    const double slice = 360.0 / double(active + done);
    // Qt counts angles anticlockwise from three o'clock, so -90 is six o'clock. With 2 open tasks,
    // 1 of them overdue, and 1 done, a slice is 120 degrees: done runs from -90 to 30, overdue to
    // 150, the other open task to 270.
    double start = -90.0;
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    const auto arc = [&](qint64 tasks, const QColor &colour) {
        if (tasks < 1)
            return;
        QPen pen(colour, 3);
        pen.setCapStyle(Qt::RoundCap);
        painter->setPen(pen);
        const double span = slice * double(tasks);
        // drawArc takes sixteenths of a degree, so a 120 degree span is passed as 1920. The
        // running start stays a double, which keeps rounding errors from adding up over the arcs.
        painter->drawArc(circle, int(std::lround(start * 16)), int(std::lround(span * 16)));
        start += span;
    };
    // Overdue tasks are counted among the open ones. The cap keeps the three arcs within one full
    // circle when the overdue count is larger than the open count.
    const qint64 shownOverdue = std::min(active, overdue);
    arc(done, theme.color(QHColorRole::taskCircleDone));
    arc(shownOverdue, theme.color(QHColorRole::taskCircleOverdue));
    arc(active - shownOverdue, theme.color(QHColorRole::taskCircleActive));

    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Three digits need the smaller font to fit inside the ring.
    font.setPixelSize(active < 100 ? 10 : 8);
    font.setWeight(shownOverdue < 1 ? QFont::Medium : QFont::Bold);
    painter->setFont(font);
    painter->setPen(shownOverdue < 1 ? QColor::fromRgbF(0.25f, 0.25f, 0.25f) : QColor::fromRgbF(0.8f, 0.1f, 0.1f));
    const QString number = QString::number(active);
    const QSizeF size = QFontMetricsF(font).size(Qt::TextSingleLine, number);
    painter->drawText(QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height()),
        Qt::AlignCenter, number);
    painter->restore();
}

void QHDocListDelegate::requestThumbnail(const QString &reference, QWidget *view) const
{
    Thumbnails &cache = thumbnails();
    if (cache.requested.contains(reference))
        return;
    // Entered before the reference is resolved, so one that has no local file is not looked up
    // again at each repaint.
    cache.requested.insert(reference);
    const std::optional<QUrl> url = QHAttachmentManager::shared().resolveURL(reference);
    if (!url || !url->isLocalFile())
        return;
    // The view may be destroyed before the image is ready, and the guarded pointer is then null.
    // The image still goes into the cache, which does not belong to the view.
    QPointer<QWidget> target(view);
    const quint64 epoch = cache.epoch;
    QHAttachmentThumbnailer::thumbnail(
        url->toLocalFile(), 64,
        [reference, target, epoch](const QImage &image) {
            Thumbnails &cache = thumbnails();
            if (image.isNull() || epoch != cache.epoch)
                return;
            cache.images.insert(reference, image);
            if (target)
                target->update();
        },
        view);
}

void QHDocListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QHNoteCellData cell = index.data(QHDocListModel::cellRole).value<QHNoteCellData>();
    const QHTheme &theme = QHTheme::shared();
    const Metrics &m = metrics();
    const Layout parts = layout(option.rect, cell);
    const bool selected = option.state & QStyle::State_Selected;
    const auto *view = qobject_cast<const QHDocListView *>(option.widget);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (selected) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(theme.color(QHColorRole::cellSelectedBackground));
        painter->drawRoundedRect(QRectF(option.rect).adjusted(2, 1, -2, -1), 6, 6);
    }
    // The last test keeps a row without a record, whose id is null, from being marked when the
    // active id is null too.
    const bool active = view && view->activeNoteID() && *view->activeNoteID() == cell.id && !cell.id.isNull();
    if (active) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(theme.color(QHColorRole::activeNoteBarColor));
        painter->drawRoundedRect(QRectF(parts.activeBar), 2.5, 2.5);
    }

    QColor title, subtitle, date;
    if (selected) {
        title = Qt::white;
        // On the selection colour the theme's text colours are set aside for white, and the pin
        // follows because it is tinted with the date colour.
        subtitle = date = withAlpha(Qt::white, 0.75);
    } else if (theme.tableBackgroundLuminance().luminance < 0.5) {
        title = Qt::white;
        subtitle = theme.color(QHColorRole::cellSubTitle);
        date = QColor::fromRgbF(0.6f, 0.6f, 0.6f);
    } else {
        title = theme.color(QHColorRole::bodyText);
        subtitle = theme.color(QHColorRole::cellSubTitle);
        date = theme.color(QHColorRole::lightText);
    }

    if (cell.activeTaskCount >= 1)
        paintTaskRing(painter, parts.ring, cell.activeTaskCount, cell.doneTaskCount, cell.overdueTaskCount, selected);
    if (cell.isFavourite) {
        // The symbol is rendered for the device's pixel ratio so that it stays sharp on
        // high-density screens.
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QPixmap mask = QHSymbolImage::templateImage(QStringLiteral("mappin.and.ellipse"), 16, dpr);
        if (!mask.isNull())
            painter->drawPixmap(parts.pin, QHSymbolImage::tinted(mask, date));
    }

    painter->setFont(m.title);
    painter->setPen(title);
    painter->drawText(parts.title, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(m.title).elidedText(cell.displayTitle, Qt::ElideRight, parts.title.width()));
    painter->setFont(m.date);
    painter->setPen(date);
    painter->drawText(parts.date, Qt::AlignRight | Qt::AlignVCenter,
        QFontMetrics(m.date).elidedText(cell.dateString, Qt::ElideRight, parts.date.width()));
    if (!cell.subtitle.isEmpty()) {
        painter->setFont(m.subtitle);
        painter->setPen(subtitle);
        painter->drawText(parts.subtitle, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(m.subtitle).elidedText(cell.subtitle, Qt::ElideRight, parts.subtitle.width()));
    }

    for (int slot = 0; slot < 3 && slot < cell.imageAttachments.size(); ++slot) {
        const QString &reference = cell.imageAttachments.at(slot);
        const QImage image = cachedThumbnail(reference);
        // The slot stays blank for now; the repaint after the image arrives fills it. Without a
        // list view there is no widget to repaint, and the image shows up at the next paint that
        // happens anyway.
        if (image.isNull()) {
            requestThumbnail(reference, view ? view->viewport() : nullptr);
            continue;
        }
        const QRect box = parts.thumbnails[slot];
        QSizeF size = image.deviceIndependentSize();
        // The whole picture is fitted into the box: one of 128 × 64 is drawn as 64 × 32. The
        // rounded clip belongs to the box, so it shows only where the picture reaches the corners.
        size.scale(box.size(), Qt::KeepAspectRatio);
        const QRectF target(box.center().x() + 0.5 - size.width() / 2, box.center().y() + 0.5 - size.height() / 2,
            size.width(), size.height());
        QPainterPath clip;
        clip.addRoundedRect(QRectF(box), 4, 4);
        painter->save();
        painter->setClipPath(clip);
        painter->drawImage(target, image);
        painter->restore();
    }
    painter->restore();
}

void QHTaskCircleView::setActiveCount(qint64 count)
{
    m_active = count;
    update();
}

void QHTaskCircleView::setDoneCount(qint64 count)
{
    m_done = count;
    update();
}

void QHTaskCircleView::setOverdueCount(qint64 count)
{
    m_overdue = count;
    update();
}

void QHTaskCircleView::setEmphasized(bool emphasized)
{
    m_emphasized = emphasized;
    update();
}

void QHTaskCircleView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QHDocListDelegate::paintTaskRing(&painter, QRectF(rect()), m_active, m_done, m_overdue, m_emphasized);
}

QHDocListView::QHDocListView(QWidget *parent)
    : QListView(parent)
{
    // A view does not own its delegate, so the delegate gets the view as its parent to be deleted
    // with it.
    setItemDelegate(new QHDocListDelegate(this));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
}

void QHDocListView::setHasLoaded(bool loaded)
{
    m_hasLoaded = loaded;
    viewport()->update();
}

void QHDocListView::setActiveNoteID(const std::optional<QUuid> &id)
{
    if (id == m_activeNoteID)
        return;
    m_activeNoteID = id;
    viewport()->update();
}

// Qt asks here what a click or key should do to the selection. Code that calls the selection model
// directly does not pass through here, so rows can still be selected by program while input is
// blocked.
QItemSelectionModel::SelectionFlags QHDocListView::selectionCommand(const QModelIndex &index, const QEvent *event) const
{
    if (m_selectionBlocked)
        return QItemSelectionModel::NoUpdate;
    return QListView::selectionCommand(index, event);
}

void QHDocListView::paintEvent(QPaintEvent *event)
{
    QListView::paintEvent(event);
    // Before the first load an empty list means nothing yet, so the text is held back until
    // setHasLoaded(true).
    if (!m_hasLoaded || (model() && model()->rowCount() > 0))
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(viewport()->rect(), Qt::AlignCenter, emptyText());
}
