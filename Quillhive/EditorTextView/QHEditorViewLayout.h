#pragma once
// What the editor's text view asks of the layout that places and draws its text: geometry in
// layout coordinates (the text's top left is 0, 0), hit testing, the visual lines, drawing of the
// text and of the row affordances over it, and the edits of the storage it must follow.

#include "QHPlatform/QHRange.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

class QHTextStorage;
class QPainter;

class QHEditorViewLayout {
public:
    virtual ~QHEditorViewLayout() = default;

    // The storage to lay out; null lets go of it. The storage outlives the attachment.
    virtual void attach(QHTextStorage *storage) = 0;
    // The storage changed: range now holds range.length + changeInLength characters.
    virtual void textChanged(QHRange range, qsizetype changeInLength, bool characters) = 0;
    virtual void invalidateAll() = 0;

    // The width lines wrap at.
    virtual void setWidth(qreal width) = 0;
    // Where the text stands in the view, for layouts that keep view coordinates of their own.
    virtual void setContainerInsets(QSizeF insets) { Q_UNUSED(insets) }
    virtual void setTopAccessoryHeight(qreal height) { Q_UNUSED(height) }
    virtual qreal documentHeight() = 0;
    // The caret's rectangle before the character at index (at the end of the text after the last).
    virtual QRectF caretRect(qsizetype index) = 0;
    // Lays out the lines that meet rect, so that they and the text's height stop being reckoned.
    virtual void ensureLayout(const QRectF &rect) { Q_UNUSED(rect) }
    // The rectangles covering the characters of range, one per visual line.
    virtual QList<QRectF> rectsForRange(QHRange range) = 0;
    // The caret position nearest to the point.
    virtual qsizetype hitTest(QPointF point) = 0;
    // The characters of the visual line holding index, its line break included.
    virtual QHRange lineRange(qsizetype index) = 0;

    // Draws the text lying in rect (in layout coordinates, painter already translated).
    virtual void draw(QPainter *painter, const QRectF &rect) = 0;
    // Layouts that draw the selection and spelling marks with the text (over block backgrounds)
    // take them here and answer true; otherwise the view draws them itself.
    virtual bool showSelection(QHRange previous, QHRange selection, const QColor &color)
    {
        Q_UNUSED(previous)
        Q_UNUSED(selection)
        Q_UNUSED(color)
        return false;
    }
    virtual bool showSpellingMark(QHRange range, bool marked)
    {
        Q_UNUSED(range)
        Q_UNUSED(marked)
        return false;
    }

    // Whether Markdown syntax is hidden, and the neat table drawn at a location.
    virtual bool hidesMarkdown() const = 0;
    virtual void setHidesMarkdown(bool hides) { Q_UNUSED(hides) }
    virtual std::optional<QHRange> hiddenNeatTableRange(qsizetype location) const
    {
        Q_UNUSED(location)
        return std::nullopt;
    }

    // The row affordances, drawn over the whole view after the text, in this order.
    virtual void drawFoldGutter(QPainter *painter, QPointF origin, const QRectF &visibleRect)
    {
        Q_UNUSED(painter)
        Q_UNUSED(origin)
        Q_UNUSED(visibleRect)
    }
    virtual void drawHoistArrows(QPainter *painter, QPointF origin, const QRectF &visibleRect)
    {
        Q_UNUSED(painter)
        Q_UNUSED(origin)
        Q_UNUSED(visibleRect)
    }
    virtual void drawDragHandles(QPainter *painter, QPointF origin, const QRectF &visibleRect)
    {
        Q_UNUSED(painter)
        Q_UNUSED(origin)
        Q_UNUSED(visibleRect)
    }
    virtual void drawBikeGlyphs(QPainter *painter, QPointF origin, const QRectF &visibleRect)
    {
        Q_UNUSED(painter)
        Q_UNUSED(origin)
        Q_UNUSED(visibleRect)
    }
};
