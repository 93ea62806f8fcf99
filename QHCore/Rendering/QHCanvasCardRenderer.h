#pragma once
// Small painters shared by board cards and the note editor.

#include "QHCore/Rendering/QHCanvasPreviewColors.h"
#include "QHCore/Rendering/QHCanvasTaskState.h"

#include <QRectF>

class QPainter;

namespace QHCanvasCardRenderer {

// A rounded task square filling rect (unit = width / 14): open as an outline, done filled with
// a check mark, in progress half filled, cancelled filled with a bar; quiet draws outlines and
// marks only. The painter's state is restored afterwards.
void drawTaskBox(
    const QRectF &rect, QHCanvasTaskState state, const QHCanvasPreviewColors &colors, bool quiet, QPainter &painter);

} // namespace QHCanvasCardRenderer
