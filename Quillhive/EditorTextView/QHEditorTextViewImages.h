#pragma once
// What the editor's text view does with pictures and attachment references: draws them under
// their paragraphs (through the layout's picture hooks), finds the image Markdown at a character,
// shows a picture next to its Markdown when pictures are not drawn inline, previews attachments,
// opens them, copies their address, and edits a reference's attributes in a popover, renaming the
// attachment file and rewriting every note's references to it. It is the view's picture handler:
// the view's presses, hover previews and image menu come here. Main thread only.

#include "QHCore/Rendering/QHInlineImage.h"
#include "Quillhive/EditorTextView/QHEditorTextViewHooks.h"
#include "Quillhive/InlineImages/QHImageAttributesPopover.h"

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>

class QHEditorTextView;
class QHInlinePictures;
class QHPopover;

class QHEditorTextViewImages : public QObject, public QHEditorPictureHandler {
    Q_OBJECT
public:
    struct Found {
        QHInlineImageParser::Match match;
        qsizetype paragraphStart = 0;
    };
    // How an outline shows a reference of the row at a paragraph start: none outside outlines.
    using BikeModeProvider
        = std::function<std::optional<QHBikeAttachmentMode>(const QString &reference, qsizetype paragraphStart)>;
    using BikeModeSetter
        = std::function<void(QHBikeAttachmentMode mode, const QString &reference, qsizetype paragraphStart)>;
    // Shows a message with its informative text; a window-modal box by default.
    using AlertPresenter = std::function<void(const QString &message, const QString &informativeText)>;

    explicit QHEditorTextViewImages(QHEditorTextView &view);

    QHInlinePictures &pictures() const { return *m_pictures; }

    // The image Markdown of the index's paragraph that holds the index, the position just after
    // it included.
    std::optional<Found> inlineImage(qsizetype index) const;
    // A press on the Markdown of an image while pictures are not drawn inline: shows the picture
    // next to it. Whether the press was used (the caret stays put then).
    bool handleImageMarkupClick(QPointF viewPoint);
    // A press on a document link's Markdown while pictures are not drawn inline: previews it.
    bool handleDocumentLinkImageClick(QPointF viewPoint);
    // The drawn picture under a point of the view, with its frame in the view.
    std::optional<std::pair<QHInlineImage, QRectF>> pictureAt(QPointF viewPoint) const;

    void fetchImagePreview(const QUrl &url, qsizetype index);
    void showImagePopover(const QImage &image, qsizetype index);
    void closeImagePopover();
    QHPopover *imagePopover() const { return m_imagePopover; }

    // Previews the file or page the reference resolves to; the open preview shows the new one.
    void showQuickLook(const QString &reference);
    std::optional<QUrl> quickLookURL() const;
    // The shared preview while it shows this editor's file.
    QDialog *quickLookDialog() const;
    // Web pages open in the browser; files in the preview.
    void copyAttachmentAddress(const QString &reference) const;
    void revealPackage(const QString &packagePath) override;

    // Opens the drawing a reference names in the drawing editor; false leaves it to the preview.
    using DrawingOpener = std::function<bool(const QString &reference)>;
    void setDrawingOpener(DrawingOpener opener) { m_drawingOpener = std::move(opener); }

    // ---- The view's picture handler ----
    // A double click on a drawn picture opens a drawing in the drawing editor and previews any
    // other picture.
    bool handleDoubleClickOnPicture(QMouseEvent *event) override;
    bool handleImageMarkupClick(QMouseEvent *event) override;
    bool handleDocumentLinkImageClick(QMouseEvent *event) override;
    bool isDrawnInline(const QString &reference, qsizetype characterIndex) override;
    // Web pictures from the inline image store (360 points wide), files read at that size.
    QHPopover *makeImagePreviewPopover(const QString &reference) override;
    void editImageAtIndex(qsizetype characterIndex) override { editImage(characterIndex); }
    void openAttachment(const QString &reference) override;
    void quickLookAttachment(const QString &reference) override { showQuickLook(reference); }

    // Opens the attributes popover for the image Markdown at the index.
    void editImage(qsizetype index);
    QHImageAttributesPopover *attributesPopover() const { return m_attributes; }
    // A file of the collection's attachments folder, by canonical path: only such a file is
    // renamed from the popover.
    static bool canRename(const QString &reference);
    // Writes the result into the note: renames the file when its name changed, rewrites the
    // Markdown and every note's references, and lets the picture load again.
    void applyImageAttributes(
        const QHImageAttributesForm::Result &result, const QHInlineImageParser::Match &match, qsizetype paragraphStart);
    // The Markdown of the reference with the result's values.
    static QString markdown(
        const QHImageAttributesForm::Result &result, const QHInlineImage &original, const QString &newReference);

    void setBikeModeHooks(BikeModeProvider provider, BikeModeSetter setter);
    void setAlertPresenter(AlertPresenter presenter) { m_alert = std::move(presenter); }

private:
    // Layout coordinates of a point of the view, and back.
    QPointF toLayout(QPointF viewPoint) const;
    QRectF toView(const QRectF &layoutRect) const;
    std::optional<qsizetype> clickedCharacter(QPointF viewPoint) const;
    // The pressed character and the image Markdown at it, while pictures are not drawn inline.
    std::optional<std::pair<qsizetype, Found>> markupUnder(QPointF viewPoint) const;
    QRectF glyphRect(QHRange range) const;
    void showAlert(const QString &message, const QString &informativeText);
    // A transient popover showing the picture at most 400 by 300 points; none for an empty one.
    QHPopover *picturePopover(const QImage &image);
    // Fetches a web picture and shows it on the main thread while this object lives.
    void fetchPicture(const QUrl &url, std::function<void(const QImage &)> show);

    QHEditorTextView &m_view;
    QHInlinePictures *m_pictures = nullptr;
    DrawingOpener m_drawingOpener;
    QPointer<QHPopover> m_imagePopover;
    QMetaObject::Connection m_imageScrollObserver;
    std::optional<QUrl> m_quickLookURL;
    QPointer<QHImageAttributesPopover> m_attributes;
    BikeModeProvider m_bikeMode;
    BikeModeSetter m_setBikeMode;
    AlertPresenter m_alert;
};
