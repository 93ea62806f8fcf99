/*
 * Paints row numbers beside a table view it doesn't own, taking their positions from that view.
 * setTableView ties the view's scroll, resize and row signals to follow, which counts the request
 * and schedules a paint; paintEvent then reads rows, heights and offsets afresh, so no geometry is
 * stored here.
 */
#include "QHRowNumberGutter.h"

#include "Quillhive/Themes/QHTheme.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

QHRowNumberGutter::QHRowNumberGutter(QWidget *parent)
    : QWidget(parent)
{
    setFixedWidth(gutterWidth);
}

void QHRowNumberGutter::follow()
{
    ++m_repaints;
    update();
}

void QHRowNumberGutter::setTableView(QTableView *tableView)
{
    // Connections to the earlier view and its model go first, or they would keep triggering
    // repaints. The model is looked up once here, so the view needs its model before this call for
    // the row signals to be followed.
    for (const QMetaObject::Connection &connection : m_connections)
        disconnect(connection);
    m_connections.clear();
    m_tableView = tableView;
    if (tableView) {
        m_connections.append(connect(tableView->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { follow(); }));
        m_connections.append(connect(tableView->verticalHeader(), &QHeaderView::sectionResized, this, [this] { follow(); }));
        m_connections.append(connect(tableView->verticalHeader(), &QHeaderView::sectionCountChanged, this, [this] { follow(); }));
        if (QAbstractItemModel *model = tableView->model()) {
            m_connections.append(connect(model, &QAbstractItemModel::modelReset, this, [this] { follow(); }));
            m_connections.append(connect(model, &QAbstractItemModel::rowsInserted, this, [this] { follow(); }));
            m_connections.append(connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { follow(); }));
            m_connections.append(connect(model, &QAbstractItemModel::rowsMoved, this, [this] { follow(); }));
        }
    }
    follow();
}

void QHRowNumberGutter::paintEvent(QPaintEvent *)
{
    const QHTheme &theme = QHTheme::shared();
    QPainter painter(this);
    painter.fillRect(rect(), theme.tableEditorHeaderBackground());
    if (!m_tableView || !m_tableView->model())
        return;
    painter.setPen(QPen(theme.tableEditorGridLine(), 1));
    painter.drawLine(QPointF(width() - 0.5, 0), QPointF(width() - 0.5, height()));
    const int rows = m_tableView->model()->rowCount();
    QWidget *viewport = m_tableView->viewport();
    if (rows == 0 || viewport->height() <= 0)
        return;
    const int first = m_tableView->rowAt(0);
    if (first < 0)
        return;
    int last = m_tableView->rowAt(viewport->height() - 1);
    // rowAt gives -1 when the rows end above the viewport's bottom, so numbering runs to the last
    // row.
    if (last < 0)
        last = rows - 1;
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(10);
    painter.setFont(font);
    painter.setPen(theme.lightText());
    // Rows are numbered where the grid shows them: below its header, moved with its scrolling.
    const int top = mapFromGlobal(viewport->mapToGlobal(QPoint(0, 0))).y();
    // A first row scrolled half out has a negative viewport position; the clip keeps its number
    // from spilling into the strip beside the column headers.
    painter.setClipRect(QRect(0, top, width(), height() - top));
    for (int row = first; row <= last; ++row) {
        const QRect band(0, top + m_tableView->rowViewportPosition(row), width(), m_tableView->rowHeight(row));
        painter.drawText(band, Qt::AlignCenter, QString::number(row + 1));
    }
}
