#pragma once
// How a row of the external file list looks: the file's name with an extension badge, a second
// line with its sub-folder and how long ago it changed, an outline's task ring and up to three
// thumbnails of its pictures. Rows are painted from their display record, no widget per row.

#include "Quillhive/DocList/QHExternalOutlineInfo.h"

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QMetaType>
#include <QStringList>
#include <QStyledItemDelegate>

#include <optional>

class QHExternalFileCellDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // What one row shows.
    struct Row {
        QString name;
        // The extension the badge names; none for Markdown's "md".
        std::optional<QString> badge;
        QString detail;
        std::optional<QHBikeTaskCount> counts;
        QStringList imageURLs;
    };
    struct BadgeColors {
        QColor text;
        QColor background;
    };

    static constexpr int rowHeight = 44;
    static constexpr int rowHeightWithPictures = 102;
    static constexpr int thumbnailSize = 52;

    using QStyledItemDelegate::QStyledItemDelegate;

    // None for "md"; the extension otherwise.
    static std::optional<QString> badgeSource(const QString &ext);
    // The source in capitals with a space on each side.
    static QString badgeText(const QString &source);
    // The sub-folder of the relative path, "  ·  " and the date relative to now; the date alone
    // for a file in the folder's root.
    static QString detailText(const QString &relativePath, const QDateTime &modified, const QDateTime &now);
    // An outline package's badge takes the theme's accent; a selected row's badge the selection's
    // text colour.
    static BadgeColors badgeColors(bool isPackageBadge, bool selected, const QPalette &palette);
    // Where the badge of the row is painted; empty when it has none.
    QRect badgeRect(const QStyleOptionViewItem &option, const QModelIndex &index) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Thumbnails made so far, by the picture's standardized path, kept for the run. Main thread.
    static QHash<QString, QImage> &thumbnailCache();

signals:
    // A thumbnail the row asked for has arrived.
    void thumbnailArrived();

private:
    struct Layout;
    Layout layout(const QStyleOptionViewItem &option, const Row &row) const;
    void requestThumbnail(const QString &key) const;
};

Q_DECLARE_METATYPE(QHExternalFileCellDelegate::Row)
