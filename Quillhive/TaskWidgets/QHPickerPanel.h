#pragma once
// What the floating pickers of the task panes share: a frameless tool window that never takes the
// focus, with a filter label above a list; its height by rows and its place below (or above) the
// anchor on its screen; its parent tracker; the closings from outside (a click elsewhere in the
// application, the application going inactive, the parent window's events); and its rows, painted
// with a symbol or a check mark, a title, a lighter suffix after it and a detail at the right edge.

#include "Quillhive/Widgets/QHPanelParentTracker.h"

#include <QColor>
#include <QFrame>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStyledItemDelegate>

#include <memory>

class QLabel;
class QListWidget;

namespace QHPickerPanelPlacement {

constexpr int rowHeight = 28;
constexpr int maximumRows = 10;

// rows × 28 + 36: the rows, the filter label and the margins.
constexpr int height(int rows)
{
    return rows * rowHeight + 36;
}
// 4 pixels below the anchor (global coordinates), above it when the screen's available area has
// no room below, held inside that area's left, right and bottom edges. The screen is the one
// holding the anchor's centre, else the primary one; with no screen the wanted place stands.
QPoint origin(const QRect &anchor, const QSize &size);

} // namespace QHPickerPanelPlacement

struct QHPickerRow {
    QString title;
    QString symbol;
    QColor color;
    QColor symbolColor;
    // Before the title in place of a symbol.
    QString check;
    QColor checkColor;
    // After the title, smaller.
    QString suffix;
    QString detail;
    QColor detailColor;

    void addTo(QListWidget &list) const;
    void updateIn(QListWidget &list, int row) const;
    static QStringList titles(const QListWidget &list);
    static QStringList details(const QListWidget &list);
    static QStringList checks(const QListWidget &list);
    static QStringList suffixes(const QListWidget &list);
};

class QHPickerRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class QHPickerPanel : public QFrame {
public:
    explicit QHPickerPanel(int width);
    ~QHPickerPanel() override;

    QHPanelParentTracker &parentTracker();
    int selectedRow() const;

protected:
    // A click elsewhere, the application going inactive or the parent window's event.
    virtual void closeFromOutside() = 0;

    // At its place for the anchor, tied to the parent and shown without taking the focus, with
    // the click-outside watch installed.
    void placeAndShow(const QRect &anchor, QWidget *parent, int height);
    // Takes away the watch, unties the panel and hides it.
    void orderOut();
    // rows held between 1 and 10; the top edge stays.
    void resizeToRows(int rows);
    void select(int row, bool scroll);
    bool eventFilter(QObject *watched, QEvent *event) override;

    QLabel *m_filterLabel = nullptr;
    QListWidget *m_list = nullptr;

private:
    void removeClickOutsideWatch();

    int m_width;
    std::unique_ptr<QHPanelParentTracker> m_parentTracker;
    bool m_watching = false;
};
