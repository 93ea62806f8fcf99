#pragma once
// The search popover's result table: a model over the controller's rows (headers are group rows
// that cannot be selected) and the delegate that paints a result's title, its coloured tag pills
// and its context through QTextLayout, never as markup.

#include "QHSearchPopoverController.h"

#include <QAbstractListModel>
#include <QColor>
#include <QStyledItemDelegate>

class QHSearchResultModel : public QAbstractListModel {
    Q_OBJECT
public:
    using Row = QHSearchPopoverController::Row;
    // Which kind a row is, under Qt::UserRole.
    enum Kind { header, note, external };
    static inline constexpr int kindRole = Qt::UserRole;
    // True for a header row.
    static inline constexpr int groupRole = Qt::UserRole + 1;

    explicit QHSearchResultModel(QObject *parent = nullptr);
    void setRows(const QList<Row> *rows);
    void reload();
    const Row *row(int index) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    const QList<Row> *m_rows = nullptr;
};

class QHSearchResultDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit QHSearchResultDelegate(QHSearchResultModel *model, QObject *parent = nullptr);

    static inline constexpr int pillHeight = 22;
    static inline constexpr int pillGap = 6;
    static inline constexpr int contextCap = 200;

    // Seven opaque colours; a tag name (letter case counts) always picks the same one.
    static const QList<QColor> &tagPalette();
    static QColor tagColor(const QString &tag);
    static QString pillText(const QString &tag) { return QStringLiteral("#") + tag; }
    static QFont pillFont();
    static int pillWidth(const QString &tag);
    // The pills side by side with their gaps; 0 for none.
    static int pillsWidth(const QStringList &tags);
    static QFont titleFont();
    static QFont headerFont();
    static QString headerText(const QString &title) { return title.toUpper(); }

    // The height of the text laid out in the width.
    static qreal contextHeight(const QHSearchStyledText &context, qreal width);
    // 30 outside the rows, 24 for a header, 36 without context, else the context's height
    // (rounded up, at most 200) plus 38.
    static int rowHeight(const QHSearchResultModel::Row *row, int tableWidth);
    static int heightForContext(qreal contextHeight);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QHSearchResultModel *m_model;
};
