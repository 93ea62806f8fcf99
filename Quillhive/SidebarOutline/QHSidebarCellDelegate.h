#pragma once
// Paints the sidebar's rows: a section header's capitals, or a row's icon, title, count and the
// add button of the three group rows, in the selected or the normal look.

#include <QStyledItemDelegate>

class QHContainerOutlineViewController;

class QHSidebarCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit QHSidebarCellDelegate(QHContainerOutlineViewController &controller, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // 24 for a section header, 28 for every other row.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The title's font size of the external rows: "externalFilenameFontSize" from 9 to 18, else 11.5.
    static double externalFilenameFontSize();

private:
    QHContainerOutlineViewController &m_controller;
};
