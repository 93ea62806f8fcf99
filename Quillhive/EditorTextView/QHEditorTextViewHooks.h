#pragma once
// What the editor's text view asks of the code that draws pictures and neat tables in place of
// their Markdown: the pointer's presses on them, their previews and their menus' actions. The
// view holds each handler optionally and does not own it; without one, nothing under the pointer
// is a picture or a table, and the press goes on to the text.

#include "QHPlatform/QHRange.h"

#include <QPointF>
#include <QString>
#include <QUuid>

#include <optional>

class QHPopover;
class QMouseEvent;

// Pictures drawn in the text and the Markdown of images.
class QHEditorPictureHandler {
public:
    virtual ~QHEditorPictureHandler() = default;

    // A double click (event's click count 2) on a picture drawn in place: the drawing editor for a
    // drawing, else the quick preview. True when a picture lay under the press.
    virtual bool handleDoubleClickOnPicture(QMouseEvent *event)
    {
        Q_UNUSED(event)
        return false;
    }
    // Presses on image Markdown and on the pictures of linked documents, tried in this order after
    // the row affordances, in read-only notes too. True when used.
    virtual bool handleImageMarkupClick(QMouseEvent *event)
    {
        Q_UNUSED(event)
        return false;
    }
    virtual bool handleDocumentLinkImageClick(QMouseEvent *event)
    {
        Q_UNUSED(event)
        return false;
    }

    // Whether the picture of reference is on screen already in the row holding the character.
    virtual bool isDrawnInline(const QString &reference, qsizetype characterIndex)
    {
        Q_UNUSED(reference)
        Q_UNUSED(characterIndex)
        return false;
    }
    // A popover showing the picture, for the pointer resting on its Markdown; null when the
    // picture cannot be loaded. The caller owns it.
    virtual QHPopover *makeImagePreviewPopover(const QString &reference)
    {
        Q_UNUSED(reference)
        return nullptr;
    }

    // The actions of the image menu: the reference as the menu resolved it (a web address, a file
    // path or the reference as written).
    virtual void editImageAtIndex(qsizetype characterIndex) { Q_UNUSED(characterIndex) }
    virtual void openAttachment(const QString &reference) { Q_UNUSED(reference) }
    virtual void quickLookAttachment(const QString &reference) { Q_UNUSED(reference) }
    virtual void revealPackage(const QString &packagePath) { Q_UNUSED(packagePath) }
};

// Markdown tables drawn as grids.
class QHEditorTableHandler {
public:
    enum class Edge { above, below };

    virtual ~QHEditorTableHandler() = default;

    // The characters of the rows of the table drawn as a grid under the point (view coordinates);
    // none where no grid is drawn.
    virtual std::optional<QHRange> neatTableRange(QPointF viewPoint)
    {
        Q_UNUSED(viewPoint)
        return std::nullopt;
    }
    // The room above a table that opens the note, or below one that ends it, under the point.
    virtual std::optional<Edge> neatTableEdge(QPointF viewPoint)
    {
        Q_UNUSED(viewPoint)
        return std::nullopt;
    }
    virtual void makeRoomAroundNeatTable(Edge edge) { Q_UNUSED(edge) }
    // The selection that stands for the whole table of tableRange in text.
    virtual QHRange wholeTableSelection(QHRange tableRange, const QString &text)
    {
        Q_UNUSED(text)
        return tableRange;
    }
    // Opens the table sheet on the table of the row's tableID.
    virtual void beginEditing(const QUuid &tableID) { Q_UNUSED(tableID) }
    // The clipboard forms of a table's Markdown; empty when not offered.
    virtual QString html(const QString &markdown)
    {
        Q_UNUSED(markdown)
        return {};
    }
    virtual QString tabSeparated(const QString &markdown)
    {
        Q_UNUSED(markdown)
        return {};
    }
};
