/*
 * Draws a list row for an external file: its name with an optional badge and task ring, a line of
 * folder and date below, and up to three thumbnails under that. Painting and badge lookup both
 * read the Row from the index and run it through the same layout step, so the drawn badge and the
 * reported rectangle agree. Thumbnails come from a cache shared by all delegates. A miss leaves
 * the picture's place empty and starts a request; the finished image is cached first and announced
 * by a signal afterwards, so a repaint can find it.
 */
#include "QHExternalFileCellDelegate.h"

#include "QHCore/Bike/QHBikeContainer.h"
#include "QHPlatform/QHPath.h"
#include "QHPlatform/QHRelativeDateFormatter.h"
#include "Quillhive/DocList/QHDocListView.h"
#include "Quillhive/Documents/QHAttachmentThumbnailer.h"
#include "Quillhive/Themes/QHTheme.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QSet>

namespace {

constexpr int margin = 6;
constexpr int spacing = 6;
constexpr int lineSpacing = 2;
constexpr int ringSize = 22;
constexpr int thumbnailSpacing = 4;
constexpr int maxThumbnails = 3;

// Keeps the view's font family but fixes the size. Measuring and painting must both take their
// fonts from these helpers, or the elided texts would no longer fit their rectangles.
QFont nameFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    return font;
}

QFont badgeFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(9);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont detailFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(11);
    return font;
}

// The label colours a row's secondary texts and plain badges use: the text colour, faded.
QColor secondaryLabel(const QPalette &palette, bool selected)
{
    QColor color = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    color.setAlphaF(selected ? 0.8f : 0.5f);
    return color;
}

QColor quaternaryLabel(const QPalette &palette)
{
    QColor color = palette.color(QPalette::Text);
    color.setAlphaF(0.1f);
    return color;
}

// Counts with nothing active or done give no ring, even when they are present. A true result also
// means that row.counts is set, which paint relies on.
bool hasRing(const QHExternalFileCellDelegate::Row &row)
{
    return row.counts && row.counts->active + row.counts->done > 0;
}

// An index that holds no Row under UserRole gives a default-constructed one.
QHExternalFileCellDelegate::Row rowOf(const QModelIndex &index)
{
    return index.data(Qt::UserRole).value<QHExternalFileCellDelegate::Row>();
}

} // namespace

// The badge and ring rectangles stay null when the row has none, and paint tests the ring's to
// decide whether to draw it.
struct QHExternalFileCellDelegate::Layout {
    QRect name;
    QString elidedName;
    QRect badge;
    QRect ring;
    QRect detail;
    QString elidedDetail;
    QList<QRect> thumbnails;
};

std::optional<QString> QHExternalFileCellDelegate::badgeSource(const QString &ext)
{
    if (ext == u"md")
        return std::nullopt;
    return ext;
}

QString QHExternalFileCellDelegate::badgeText(const QString &source)
{
    // The spaces are measured with the text, so they form the badge's side padding: "pdf" becomes
    // " PDF ".
    return u' ' + source.toUpper() + u' ';
}

// "Work/Plans/a.pdf" gives "Work/Plans", the dot and the date. A path without a slash, or with its
// only slash in front, has an empty folder and shows the date alone.
QString QHExternalFileCellDelegate::detailText(
    const QString &relativePath, const QDateTime &modified, const QDateTime &now)
{
    const qsizetype slash = relativePath.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QString() : relativePath.left(slash);
    const QString date = QHRelativeDateFormatter::abbreviated(modified, now);
    return folder.isEmpty() ? date : folder + QStringLiteral("  \u00B7  ") + date;
}

QHExternalFileCellDelegate::BadgeColors QHExternalFileCellDelegate::badgeColors(
    bool isPackageBadge, bool selected, const QPalette &palette)
{
    // On the highlight both kinds of badge share the text colour, so only the stronger background
    // sets a package badge apart.
    if (selected) {
        const QColor text = palette.color(QPalette::HighlightedText);
        QColor background = text;
        background.setAlphaF(isPackageBadge ? 0.34f : 0.16f);
        return { text, background };
    }
    if (isPackageBadge) {
        const QColor text = QHTheme::shared().accentText();
        QColor background = text;
        background.setAlphaF(0.16f);
        return { text, background };
    }
    return { secondaryLabel(palette, false), quaternaryLabel(palette) };
}

QHExternalFileCellDelegate::Layout QHExternalFileCellDelegate::layout(
    const QStyleOptionViewItem &option, const Row &row) const
{
    Layout result;
    const QRect area = option.rect.adjusted(margin, 0, -margin, 0);
    const QFontMetrics nameMetrics(nameFont(option.font));
    const QFontMetrics badgeMetrics(badgeFont());
    const QFontMetrics detailMetrics(detailFont(option.font));
    const bool ring = hasRing(row);
    const int pictures = std::min<int>(row.imageURLs.size(), maxThumbnails);

    // The ring can be taller than the name, so the taller one sets the line's height and each part
    // is centred in it: a name 16 high beside the 22 ring starts 3 pixels down.
    const int topHeight = std::max(nameMetrics.height(), ring ? ringSize : 0);
    int columnHeight = topHeight + lineSpacing + detailMetrics.height();
    if (pictures > 0)
        columnHeight += lineSpacing + thumbnailSize;
    int y = area.top() + (area.height() - columnHeight) / 2;

    // Badge and ring take their space before the name is elided. In an area 288 wide, a badge of
    // 30 and a ring leave 288 - 36 - 28 = 224 for the name.
    const int badgeWidth = row.badge ? badgeMetrics.horizontalAdvance(badgeText(*row.badge)) : 0;
    int available = area.width();
    if (row.badge)
        available -= badgeWidth + spacing;
    if (ring)
        available -= ringSize + spacing;
    // The name gives way first.
    result.elidedName = nameMetrics.elidedText(row.name, Qt::ElideMiddle, std::max(available, 0));
    // The clamp matters in very narrow rows, where even the ellipsis can be wider than the space
    // left.
    const int nameWidth = std::min(nameMetrics.horizontalAdvance(result.elidedName), std::max(available, 0));
    result.name = QRect(area.left(), y + (topHeight - nameMetrics.height()) / 2, nameWidth, nameMetrics.height());
    // QRect::right() is left + width - 1, hence the added 1: a name at 6 with width 100 ends at
    // 105, and the next part starts at 112.
    int x = result.name.right() + 1 + spacing;
    if (row.badge) {
        result.badge = QRect(x, y + (topHeight - badgeMetrics.height()) / 2, badgeWidth, badgeMetrics.height());
        x = result.badge.right() + 1 + spacing;
    }
    if (ring)
        result.ring = QRect(x, y + (topHeight - ringSize) / 2, ringSize, ringSize);
    y += topHeight + lineSpacing;

    result.elidedDetail = detailMetrics.elidedText(row.detail, Qt::ElideMiddle, area.width());
    result.detail = QRect(area.left(), y, area.width(), detailMetrics.height());
    y += detailMetrics.height() + lineSpacing;
    for (int i = 0; i < pictures; ++i)
        result.thumbnails.append(
            QRect(area.left() + i * (thumbnailSize + thumbnailSpacing), y, thumbnailSize, thumbnailSize));
    return result;
}

QRect QHExternalFileCellDelegate::badgeRect(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return layout(option, rowOf(index)).badge;
}

void QHExternalFileCellDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Row row = rowOf(index);
    const Layout parts = layout(option, row);
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (selected)
        painter->fillRect(option.rect, option.palette.color(QPalette::Highlight));

    painter->setFont(nameFont(option.font));
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(parts.name, Qt::AlignLeft | Qt::AlignVCenter, parts.elidedName);

    if (row.badge) {
        // The lookup is tested before it is dereferenced, because an extension need not belong to
        // a container.
        const bool isPackageBadge
            = QHBikeContainers::of(*row.badge) && QHBikeContainers::isPackage(*QHBikeContainers::of(*row.badge));
        const BadgeColors colors = badgeColors(isPackageBadge, selected, option.palette);
        QPainterPath shape;
        shape.addRoundedRect(parts.badge, 3, 3);
        painter->fillPath(shape, colors.background);
        painter->setFont(badgeFont());
        painter->setPen(colors.text);
        painter->drawText(parts.badge, Qt::AlignCenter, badgeText(*row.badge));
    }

    if (!parts.ring.isEmpty()) {
        QHNoteCellData counts;
        counts.activeTaskCount = row.counts->active;
        counts.doneTaskCount = row.counts->done;
        counts.overdueTaskCount = row.counts->overdue;
        QHDocListDelegate::paintTaskRing(painter, QRectF(parts.ring).adjusted(1, 1, -1, -1), counts, option.palette);
    }

    painter->setFont(detailFont(option.font));
    painter->setPen(secondaryLabel(option.palette, selected));
    painter->drawText(parts.detail, Qt::AlignLeft | Qt::AlignVCenter, parts.elidedDetail);

    for (qsizetype i = 0; i < parts.thumbnails.size(); ++i) {
        // The layout makes at most one rectangle per image, so i stays within imageURLs.
        const QString key = QHPath::standardized(row.imageURLs.at(i));
        const auto cached = thumbnailCache().constFind(key);
        if (cached == thumbnailCache().cend()) {
            requestThumbnail(key);
            continue;
        }
        QPainterPath clip;
        clip.addRoundedRect(parts.thumbnails.at(i), 3, 3);
        // The inner save confines the clip to this picture. It comes after the cache miss's
        // continue, which keeps saves and restores paired.
        painter->save();
        painter->setClipPath(clip);
        const QSizeF logical = cached->deviceIndependentSize();
        // The whole picture is fitted and centred: one twice as wide as high fills the square's
        // width and half its height.
        QSizeF fitted = logical.scaled(QSizeF(parts.thumbnails.at(i).size()), Qt::KeepAspectRatio);
        const QRectF target(
            QPointF(parts.thumbnails.at(i).center()) - QPointF(fitted.width(), fitted.height()) / 2, fitted);
        painter->drawImage(target, *cached);
        painter->restore();
    }
    painter->restore();
}

QSize QHExternalFileCellDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Row row = rowOf(index);
    // The height depends only on whether there are pictures, not on how many, since they share one
    // line.
    return QSize(option.rect.width(), row.imageURLs.isEmpty() ? rowHeight : rowHeightWithPictures);
}

// There is no lock, so every use must stay on one thread.
QHash<QString, QImage> &QHExternalFileCellDelegate::thumbnailCache()
{
    static QHash<QString, QImage> cache;
    return cache;
}

void QHExternalFileCellDelegate::requestThumbnail(const QString &key) const
{
    // One request per picture at a time; a picture that makes no thumbnail is asked for again at
    // a later paint.
    static QSet<QString> pending;
    if (pending.contains(key))
        return;
    // Marked before the request starts, so a callback that ran at once would still find the key to
    // remove.
    pending.insert(key);
    QHAttachmentThumbnailer::thumbnail(
        key, thumbnailSize, [key, self = QPointer<const QHExternalFileCellDelegate>(this)](const QImage &image) {
            // Removed ahead of the null test; otherwise a failed picture would stay pending and
            // block later requests.
            pending.remove(key);
            if (image.isNull())
                return;
            thumbnailCache().insert(key, image);
            // The image is cached even if this delegate is gone by now; only the signal needs it.
            // The cast is there because painting, and so this method, is const while the signal is
            // not.
            if (self)
                emit const_cast<QHExternalFileCellDelegate *>(self.data())->thumbnailArrived();
        });
}
