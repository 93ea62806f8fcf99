/*
 * Carries a board row through a Qt drag and draws the lanes it can land in. startDrag packs the
 * row's id, status and file into the drag; a column lights up when such data enters it, decodes it
 * again on the drop and hands it to its callback. The widgets write to no outline themselves: what
 * a drop does is up to whoever sets onDropCard and onRefused.
 */
#include "QHBikeBoardLanes.h"

#include "Quillhive/Themes/QHEditorColors.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

std::optional<QHBikeBoard::CardDragPayload> QHBikeBoardDrops::payload(const QMimeData *data, const QObject *source)
{
    // Only drags begun in this process name a source: a drop from another program could name
    // any file to write into.
    if (!source || !data || !data->hasFormat(QHBikeBoard::cardMimeType))
        return std::nullopt;
    return QHBikeBoard::CardDragPayload::decode(QString::fromUtf8(data->data(QHBikeBoard::cardMimeType)));
}

QMimeData *QHBikeBoardDrops::mimeData(const QHBikeTaskEntry &row)
{
    // The payload names its row by id, so without one a drop could not say which row to change.
    if (!row.bikeRowID)
        return nullptr;
    const QHBikeBoard::CardDragPayload payload { *row.bikeRowID, row.status, row.fileURL };
    auto *data = new QMimeData;
    data->setData(QHBikeBoard::cardMimeType, payload.text().toUtf8());
    return data;
}

void QHBikeBoardDrops::startDrag(QWidget *from, const QHBikeTaskEntry &row)
{
    QMimeData *data = mimeData(row);
    if (!data)
        return;
    // The drag takes ownership of the mime data, and exec returns only when the drag has ended.
    auto *drag = new QDrag(from);
    drag->setMimeData(data);
    drag->setPixmap(from->grab());
    drag->exec(Qt::MoveAction);
}

QHBikeColumnDropView::QHBikeColumnDropView(const QColor &accent, QWidget *parent)
    : QWidget(parent)
    , m_accent(accent)
{
    setAcceptDrops(true);
    setFixedWidth(laneWidth);
}

void QHBikeColumnDropView::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

void QHBikeColumnDropView::paintEvent(QPaintEvent *)
{
    if (!m_highlighted)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_accent, 2));
    painter.setBrush(QHEditorColors::withAlpha(m_accent, 0.06));
    // The pen is centred on its path, so the inset of 1 keeps the 2-pixel stroke inside the
    // widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
}

void QHBikeColumnDropView::dragEnterEvent(QDragEnterEvent *event)
{
    // Only the format is tested here, so a column can light up for data that takeDrop then
    // refuses.
    if (!event->mimeData()->hasFormat(QHBikeBoard::cardMimeType)) {
        event->ignore();
        return;
    }
    setHighlighted(true);
    event->acceptProposedAction();
}

void QHBikeColumnDropView::dragLeaveEvent(QDragLeaveEvent *event)
{
    setHighlighted(false);
    QWidget::dragLeaveEvent(event);
}

void QHBikeColumnDropView::dropEvent(QDropEvent *event)
{
    if (takeDrop(event->mimeData(), event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

bool QHBikeColumnDropView::takeDrop(const QMimeData *data, const QObject *source)
{
    // Qt sends no leave event when a drag ends in a drop, so the highlight is cleared here for
    // both outcomes.
    setHighlighted(false);
    const std::optional<QHBikeBoard::CardDragPayload> payload = QHBikeBoardDrops::payload(data, source);
    if (!payload) {
        if (onRefused)
            onRefused();
        return false;
    }
    if (onDropCard)
        onDropCard(*payload);
    return true;
}

QHBikeEmptyLaneView::QHBikeEmptyLaneView(const QColor &accent, QWidget *parent)
    : QWidget(parent)
    , m_accent(accent)
{
    setFixedHeight(laneHeight);
}

void QHBikeEmptyLaneView::paintEvent(QPaintEvent *)
{
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (box.width() <= 0 || box.height() <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(QHEditorColors::withAlpha(m_accent, 0.45), 1);
    // Dash lengths count in pen widths: with a pen of 1, 4 pixels drawn and 3 left out.
    pen.setDashPattern({ 4, 3 });
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box, 8, 8);
}
