// Notes and boards dragged onto the canvas from a notes pane (or any note list of the
// application): note ids become note cards at the drop point, a board's file name a board card.
// A drag carrying notes is never taken as files, even when it carries addresses as well.

#include "Quillhive/Whiteboards/QHWhiteboardCanvasView.h"

#include "QHCore/NoteFiles/QHNoteDrag.h"
#include "Quillhive/Whiteboards/QHWhiteboardNotesPane.h"

#include <QMimeData>

bool QHWhiteboardCanvasView::carriesNotesOrBoard(const QMimeData *data)
{
    if (!data)
        return false;
    return data->hasFormat(QHNoteDrag::mimeType)
        || (data->hasFormat(QHWhiteboardNotesModel::boardDragType) && !data->hasUrls());
}

std::optional<QString> QHWhiteboardCanvasView::draggedBoardName(const QMimeData *data) const
{
    const QString name = QString::fromUtf8(data->data(QHWhiteboardNotesModel::boardDragType));
    if (name.isEmpty() || (thisBoardFile && thisBoardFile() == name))
        return std::nullopt;
    return name;
}

bool QHWhiteboardCanvasView::takesNotesOrBoard(const QMimeData *data) const
{
    // Sample boards take nothing of the collection.
    if (!data || m_controller.isReadOnly || m_controller.isScratch)
        return false;
    return data->hasFormat(QHNoteDrag::mimeType) || draggedBoardName(data).has_value();
}

bool QHWhiteboardCanvasView::dropNotesOrBoard(const QMimeData *data, const QPointF &point)
{
    if (!takesNotesOrBoard(data))
        return false;
    if (!data->hasFormat(QHNoteDrag::mimeType)) {
        setFocus(Qt::OtherFocusReason);
        return m_controller.addBoard(*draggedBoardName(data), point).has_value();
    }
    const std::optional<QList<QUuid>> ids = QHNoteDrag::decodeNoteIDs(data->data(QHNoteDrag::mimeType));
    if (!ids)
        return false;
    setFocus(Qt::OtherFocusReason);
    m_controller.addNotes(*ids, point);
    return !ids->isEmpty();
}
