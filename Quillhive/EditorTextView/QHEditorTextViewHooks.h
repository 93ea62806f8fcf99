#pragma once
// What the editor's text view asks of the code that draws pictures in place of their Markdown
// (the pointer's presses on them, their previews and their menus' actions), of the table sheet
// and of external documents. The view holds each handler optionally and does not own it; without
// a picture handler nothing under the pointer is a picture, and the press goes on to the text.

#include "QHPlatform/QHRange.h"

#include <QRect>
#include <QString>
#include <QUrl>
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

// The sheet in which a Markdown table is edited.
class QHEditorTableHandler {
public:
    virtual ~QHEditorTableHandler() = default;

    // Opens the table sheet on the table of the row's tableID.
    virtual void beginEditing(const QUuid &tableID) { Q_UNUSED(tableID) }
    // Ends an edit under way in the sheet, writing it into the text when commit is true.
    virtual void endEditing(bool commit) { Q_UNUSED(commit) }
    // The theme changed: an open sheet takes its colours again.
    virtual void applyTheme() {}
};

// Documents opened from an external folder: the rows of an outline and the folder's other files.
class QHEditorExternalDocuments {
public:
    virtual ~QHEditorExternalDocuments() = default;

    // Shows the attributes of the outline's row beside anchor (viewport coordinates).
    virtual void showRowAttributesPopover(const QUuid &rowID, const QRect &anchor)
    {
        Q_UNUSED(rowID)
        Q_UNUSED(anchor)
    }
    // A link clicked in an external document: true when it was handled as a link of that
    // document (another file of its folder, a row of an outline).
    virtual bool openLinkInExternalDocument(const QUrl &url)
    {
        Q_UNUSED(url)
        return false;
    }
};
