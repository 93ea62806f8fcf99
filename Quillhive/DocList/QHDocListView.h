#pragma once
// The note list's pane: one list view whose delegate paints every row from its display record
// (no widget per row), with the list's empty-state text once a load has completed.

#include "Quillhive/DocList/QHDocListModel.h"

#include <QListView>
#include <QStyledItemDelegate>

class QHDocListDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The ring of open, done and overdue task counts, in the rectangle.
    static void paintTaskRing(QPainter *painter, const QRectF &rect, const QHNoteCellData &cell, const QPalette &palette);
};

class QHDocListView : public QListView {
    Q_OBJECT

public:
    explicit QHDocListView(QWidget *parent = nullptr);

    // After the first completed load an empty list says so.
    void setHasLoaded(bool loaded);

    static QString emptyText() { return QStringLiteral("Nothing here.\nSelect another path"); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_hasLoaded = false;
};
