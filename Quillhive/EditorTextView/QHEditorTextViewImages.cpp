/*
 * Turns points of the view into layout positions, characters and image Markdown, and acts on the
 * reference found there. References are resolved to a URL first: local files are read or previewed
 * directly, while web pictures are fetched and shown later, if this object still exists. Editing
 * carries the match and its paragraph start into a popover, and the result is written only if the
 * same Markdown still stands there. The object keeps at most one picture popover and one
 * attributes popover, closing the old one before it opens another.
 */
#include "Quillhive/EditorTextView/QHEditorTextViewImages.h"

#include "QHCore/Attachments/QHAttachmentTypes.h"
#include "QHCore/NoteFormat/QHFileAvailability.h"
#include "QHCore/Rendering/QHRemoteImageFetch.h"
#include "QHPlatform/QHFileManager.h"
#include "Quillhive/Documents/QHAttachmentManager.h"
#include "Quillhive/Documents/QHAttachmentThumbnailer.h"
#include "Quillhive/EditorLayout/macOSLayoutManager.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/InlineImages/QHInlineImageStore.h"
#include "Quillhive/InlineImages/QHInlinePictures.h"
#include "Quillhive/Widgets/QHImagePreview.h"
#include "Quillhive/Widgets/QHPopover.h"
#include "Quillhive/Widgets/QHQuickLookPanel.h"

#include <QBuffer>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Applies the orientation stored in the file, so a photo taken sideways comes out upright. Data
// that cannot be decoded gives a null image, which the callers test for.
QImage readPicture(QIODevice *device)
{
    QImageReader reader(device);
    reader.setAutoTransform(true);
    return reader.read();
}

} // namespace

// The view is the parent and so owns this object, which in turn is the parent of m_pictures.
// Registering as the picture handler is what brings the view's presses and hover previews here.
QHEditorTextViewImages::QHEditorTextViewImages(QHEditorTextView &view)
    : QObject(&view)
    , m_view(view)
{
    m_pictures = new QHInlinePictures(view.layoutManager(), this);
    view.setPictureHandler(this);
}

// Both hooks are optional. editImage() asks the provider for the mode the popover starts with, and
// applyImageAttributes() hands a chosen mode to the setter.
void QHEditorTextViewImages::setBikeModeHooks(BikeModeProvider provider, BikeModeSetter setter)
{
    m_bikeMode = std::move(provider);
    m_setBikeMode = std::move(setter);
}

// ---- Geometry ----

QPointF QHEditorTextViewImages::toLayout(QPointF viewPoint) const
{
    // The offset is the place of the text container in the view after scrolling. With a view
    // origin of 10, a scroll value of 200 and a layout origin of 0 it is -190, so a point at y 50
    // lies at 240 in the layout.
    const QPointF offset = m_view.textContainerOrigin() - QPointF(0, m_view.verticalScrollBar()->value());
    return viewPoint - offset + m_view.layoutManager().textContainerOrigin();
}

QRectF QHEditorTextViewImages::toView(const QRectF &layoutRect) const
{
    // The exact inverse of toLayout(): with the same numbers, a rectangle at 240 in the layout
    // returns to 50 in the view. A change to one must be made in the other.
    const QPointF offset = m_view.textContainerOrigin() - QPointF(0, m_view.verticalScrollBar()->value());
    return layoutRect.translated(offset - m_view.layoutManager().textContainerOrigin());
}

std::optional<qsizetype> QHEditorTextViewImages::clickedCharacter(QPointF viewPoint) const
{
    const QHTextStorage *storage = m_view.textStorage();
    if (!storage)
        return std::nullopt;
    const qsizetype index = m_view.layoutManager().characterIndexForPoint(toLayout(viewPoint));
    // An index equal to the length stands after the last character and counts as no character, so
    // an empty text never gives a hit.
    if (index < 0 || index >= storage->length())
        return std::nullopt;
    return index;
}

QRectF QHEditorTextViewImages::glyphRect(QHRange range) const
{
    QRectF united;
    for (const QRectF &rect : m_view.layoutManager().rectsForCharacterRange(range))
        united = united.isNull() ? rect : united.united(rect);
    // A range without any rectangle falls back to the caret at its start, so that a popover still
    // has a place to point at.
    if (united.isNull())
        united = m_view.layoutManager().caretRect(range.location);
    return toView(united);
}

std::optional<QHEditorTextViewImages::Found> QHEditorTextViewImages::inlineImage(qsizetype index) const
{
    const QHTextStorage *storage = m_view.textStorage();
    if (!storage || index < 0 || index >= storage->length())
        return std::nullopt;
    const QString text = m_view.string();
    const QHRange line = QHEditorTextView::textLineOf(text, index);
    // Only the index's line is parsed, so the matches are relative to its start. With the line at
    // 100 and a match at 4 of length 12, indexes 104 to 116 are accepted, 116 being the position
    // just after the Markdown.
    const qsizetype offset = index - line.location;
    for (const QHInlineImageParser::Match &match :
        QHInlineImageParser::parseAll(text.mid(line.location, line.length))) {
        if ((offset >= match.range.location && offset < match.range.end()) || match.range.end() == offset)
            return Found { match, line.location };
    }
    return std::nullopt;
}

std::optional<std::pair<QHInlineImage, QRectF>> QHEditorTextViewImages::pictureAt(QPointF viewPoint) const
{
    if (const auto hit = m_pictures->inlineImage(toLayout(viewPoint)))
        return std::pair { hit->image, toView(hit->frame) };
    return std::nullopt;
}

// ---- Clicks on Markdown while pictures are not drawn ----

std::optional<std::pair<qsizetype, QHEditorTextViewImages::Found>> QHEditorTextViewImages::markupUnder(
    QPointF viewPoint) const
{
    // While pictures are drawn inline there is no result, which makes both Markdown click handlers
    // below decline the press.
    if (m_view.layoutManager().inlineImagesEnabled())
        return std::nullopt;
    const std::optional<qsizetype> c = clickedCharacter(viewPoint);
    if (!c)
        return std::nullopt;
    const std::optional<Found> found = inlineImage(*c);
    if (!found)
        return std::nullopt;
    return std::pair { *c, *found };
}

// A false return leaves the press to the caller. With a paragraph at 100 and Markdown ending at
// offset 16, a press on character 116 is declined here although inlineImage() accepts it.
bool QHEditorTextViewImages::handleImageMarkupClick(QPointF viewPoint)
{
    const auto under = markupUnder(viewPoint);
    // Only a press on the Markdown itself, not just after it.
    if (!under || under->first - under->second.paragraphStart >= under->second.match.range.end())
        return false;
    const std::optional<qsizetype> c = under->first;
    const std::optional<Found> found = under->second;
    const QString reference = found->match.image.reference;
    // A web reference uses up the press even before a picture exists; the fetch shows it later, or
    // nothing appears if the fetch or the decoding fails.
    if (QHRemoteImageFetch::isRemote(reference)) {
        const QUrl url(reference, QUrl::StrictMode);
        if (url.isValid())
            fetchImagePreview(url, *c);
        return true;
    }
    const std::optional<QUrl> url = QHAttachmentManager::shared().resolveURL(reference);
    if (!url || !url->isLocalFile())
        return false;
    // Asked before the file is opened, because the read below happens during the press. A file
    // that is not available now leaves the press unused.
    if (!QHFileAvailability::isSafeToReadNow(url->toLocalFile()))
        return false;
    QFile file(url->toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QImage image = readPicture(&file);
    if (image.isNull())
        return false;
    showImagePopover(image, *c);
    return true;
}

bool QHEditorTextViewImages::handleDocumentLinkImageClick(QPointF viewPoint)
{
    const auto under = markupUnder(viewPoint);
    const std::optional<Found> found = under ? std::optional<Found>(under->second) : std::nullopt;
    if (!found || !found->match.image.isDocumentLink)
        return false;
    // Tested here so that a link that resolves to nothing returns false; showQuickLook() would
    // only return silently and the press would be lost.
    if (!QHAttachmentManager::shared().resolveURL(found->match.image.reference))
        return false;
    showQuickLook(found->match.image.reference);
    return true;
}

// A failed fetch or undecodable data ends without calling show, so callers get no word of a
// failure.
void QHEditorTextViewImages::fetchPicture(const QUrl &url, std::function<void(const QImage &)> show)
{
    const QPointer<QHEditorTextViewImages> self(this);
    QHRemoteImageFetch::data(url.toString(), [self, show = std::move(show)](std::optional<QByteArray> bytes) {
        if (!bytes)
            return;
        QBuffer buffer;
        buffer.setData(*bytes);
        buffer.open(QIODevice::ReadOnly);
        const QImage image = readPicture(&buffer);
        if (image.isNull())
            return;
        // Only the display is queued to this object's thread; the decoding has already happened in
        // the fetch's callback. The pointer is tested again when the queued call runs, since the
        // object may be gone by then.
        QMetaObject::invokeMethod(
            self.data(),
            [self, image, show] {
                if (self)
                    show(image);
            },
            Qt::QueuedConnection);
    });
}

void QHEditorTextViewImages::fetchImagePreview(const QUrl &url, qsizetype index)
{
    // Capturing this is allowed because fetchPicture() calls the function only while the object
    // still exists.
    fetchPicture(url, [this, index](const QImage &image) { showImagePopover(image, index); });
}

QHPopover *QHEditorTextViewImages::picturePopover(const QImage &image)
{
    // Measured in points, so an image with a device pixel ratio of 2 counts for half its pixels.
    // Returning on an empty size also keeps the divisions below away from zero.
    const QSizeF size = image.deviceIndependentSize();
    if (size.isEmpty())
        return nullptr;
    // At most 400 by 300 points, never enlarged.
    const qreal s = std::min({ 1.0, 300 / size.height(), 400 / size.width() });
    // For 1600 by 900 the factors are 1, 0.333 and 0.25; the smallest wins and gives 400 by 225.
    // The popover becomes 416 by 241, with a margin of 8 on each side.
    const QSize shown = (size * s).toSize();
    auto *content = new QWidget;
    content->setFixedSize(shown + QSize(16, 16));
    auto *picture = new QLabel(content);
    picture->setGeometry(8, 8, shown.width(), shown.height());
    picture->setScaledContents(true);
    picture->setPixmap(QPixmap::fromImage(image));
    auto *popover = new QHPopover(&m_view);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setBehavior(QHPopover::Behavior::transient);
    popover->setContentWidget(content);
    popover->setContentSize(shown + QSize(16, 16));
    return popover;
}

void QHEditorTextViewImages::showImagePopover(const QImage &image, qsizetype index)
{
    // Closes the earlier popover and drops its scroll connection first; otherwise the assignments
    // below would lose track of both.
    closeImagePopover();
    if (!m_view.textStorage())
        return;
    QHPopover *popover = picturePopover(image);
    if (!popover)
        return;
    popover->showRelativeTo(glyphRect({ index, 1 }).toAlignedRect(), m_view.viewport(), Qt::TopEdge);
    m_imagePopover = popover;
    // Scrolling closes it.
    m_imageScrollObserver
        = connect(m_view.verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { closeImagePopover(); });
}

// Can be called with nothing open. If the popover has closed by itself, the scroll connection
// remains until the next scroll or the next picture, and either of them ends it here.
void QHEditorTextViewImages::closeImagePopover()
{
    if (m_imagePopover)
        m_imagePopover->close();
    m_imagePopover = nullptr;
    if (m_imageScrollObserver)
        disconnect(m_imageScrollObserver);
    m_imageScrollObserver = {};
}

// ---- Preview, open, copy, reveal ----

QDialog *QHEditorTextViewImages::quickLookDialog() const
{
    // The panel is shared between windows, so it is handed out only when quickLookURL() confirms
    // that this editor has something in it.
    return quickLookURL() ? QHQuickLookPanel::existing() : nullptr;
}

std::optional<QUrl> QHEditorTextViewImages::quickLookURL() const
{
    // The preview is shared: it may show another window's file by now, or have closed.
    if (!m_quickLookURL)
        return std::nullopt;
    const QHQuickLookPanel *panel = QHQuickLookPanel::existing();
    if (m_quickLookURL->isLocalFile() && (!panel || panel->url() != m_quickLookURL))
        return std::nullopt;
    return m_quickLookURL;
}

void QHEditorTextViewImages::showQuickLook(const QString &reference)
{
    const std::optional<QUrl> url = QHAttachmentManager::shared().resolveURL(reference);
    if (!url)
        return;
    // Recorded before the fetch starts, because the callback compares against it. If page A is
    // asked for and then page B, the late picture of A no longer matches and is dropped.
    m_quickLookURL = *url;
    QHQuickLookPanel &panel = QHQuickLookPanel::shared();
    if (url->isLocalFile()) {
        panel.showFile(url->toLocalFile());
        return;
    }
    const QUrl shown = *url;
    fetchPicture(shown, [this, shown](const QImage &image) {
        // A newer preview was asked for meanwhile.
        if (m_quickLookURL == shown)
            QHQuickLookPanel::shared().showPicture(shown, image, shown.fileName());
    });
}

void QHEditorTextViewImages::openAttachment(const QString &reference)
{
    const std::optional<QUrl> url = QHAttachmentManager::shared().resolveURL(reference);
    if (!url)
        return;
    if (url->isLocalFile())
        showQuickLook(reference);
    else
        QDesktopServices::openUrl(*url);
}

void QHEditorTextViewImages::copyAttachmentAddress(const QString &reference) const
{
    QGuiApplication::clipboard()->clear();
    QGuiApplication::clipboard()->setText(reference);
}

void QHEditorTextViewImages::revealPackage(const QString &packagePath)
{
    QHFileManager::showItems({ packagePath });
}

// ---- The attributes popover ----

bool QHEditorTextViewImages::canRename(const QString &reference)
{
    if (QHRemoteImageFetch::isRemote(reference))
        return false;
    QHAttachmentManager &manager = QHAttachmentManager::shared();
    const std::optional<QUrl> url = manager.resolveURL(reference);
    if (!url || !url->isLocalFile())
        return false;
    // The file the rename would move is the folder's entry of the reference's last component: it
    // must be the very file the reference points to.
    const QString resolved = QFileInfo(url->toLocalFile()).canonicalFilePath();
    // Only the last component counts here. For "sub/a.png" the entry is a.png directly in the
    // attachments folder; if the reference resolves to a file inside sub, the two paths differ and
    // renaming is refused.
    const QString entry
        = QFileInfo(QDir(manager.attachmentsDirectory()).filePath(reference.section(u'/', -1))).canonicalFilePath();
    // canonicalFilePath() is empty for a file that does not exist. Without the first test, two
    // missing files would compare as equal.
    return !resolved.isEmpty() && resolved == entry;
}

// Collects all that the popover needs, then captures the match and the paragraph start by value.
// The popover stays open while the note can change, so applyImageAttributes() checks both again
// before it writes.
void QHEditorTextViewImages::editImage(qsizetype index)
{
    if (!m_view.textStorage())
        return;
    const std::optional<Found> found = inlineImage(index);
    if (!found)
        return;
    const QHInlineImageParser::Match match = found->match;
    const qsizetype start = found->paragraphStart;
    const QRectF anchor = glyphRect({ start + match.range.location, match.range.length });
    const QString text = m_view.string();
    const QHRange line = QHEditorTextView::textLineOf(text, start);
    const bool standalone = QHInlineImageParser::parse(text.mid(line.location, line.length)).has_value();
    const std::optional<QHBikeAttachmentMode> mode
        = m_bikeMode ? m_bikeMode(match.image.reference, start) : std::nullopt;
    // One attributes popover at a time; the old one deletes itself on closing.
    if (m_attributes)
        m_attributes->close();
    const QPointer<QHEditorTextViewImages> self(this);
    auto *popover = new QHImageAttributesPopover(
        match.image, standalone, canRename(match.image.reference), mode,
        [self, match, start](const QHImageAttributesForm::Result &result) {
            if (self)
                self->applyImageAttributes(result, match, start);
        },
        &m_view);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    m_attributes = popover;
    popover->showRelativeTo(anchor.toAlignedRect(), m_view.viewport(), Qt::BottomEdge);
    popover->form()->initialFocus()->setFocus();
}

// Builds one of two forms. A document link carries its size or hiding in a fragment after the
// reference, an image carries them in the alt text. In both, a height without a width is ignored.
QString QHEditorTextViewImages::markdown(
    const QHImageAttributesForm::Result &result, const QHInlineImage &original, const QString &newReference)
{
    // Cuts off the fraction and does not round: 299.9 is written as 299.
    const auto whole = [](qreal value) { return QString::number(qint64(value)); };
    // Width 300 and height 200 give [label](a.pdf#300x200). Hiding replaces the size, so a hidden
    // link is written with #hide alone.
    if (original.isDocumentLink) {
        QString fragment;
        if (!result.showInEditor)
            fragment = QStringLiteral("#hide");
        else if (result.width)
            fragment = u'#' + whole(*result.width) + (result.height ? u'x' + whole(*result.height) : QString());
        // An empty label would leave nothing to read in the brackets, so the file name stands in:
        // "files/a.pdf" gives "a.pdf".
        const QString label = result.alt.isEmpty() ? newReference.section(u'/', -1) : result.alt;
        return u'[' + label + QStringLiteral("](") + newReference + fragment + u')';
    }
    QString alt = result.alt;
    // Here size and hiding can stand together: alt "Cat", width 300, height 200 and hidden give
    // ![Cat | 300 x 200 | hide](reference).
    if (result.width) {
        alt += QStringLiteral(" | ") + whole(*result.width);
        if (result.height)
            alt += QStringLiteral(" x ") + whole(*result.height);
    }
    if (!result.showInEditor)
        alt += QStringLiteral(" | hide");
    return QStringLiteral("![") + alt + QStringLiteral("](") + newReference + u')';
}

// The order matters: check the Markdown, set the mode, rename the file, rewrite this note, then
// update the other references. A rename that fails returns before any Markdown is touched, so no
// reference names a file that does not exist.
void QHEditorTextViewImages::applyImageAttributes(
    const QHImageAttributesForm::Result &result, const QHInlineImageParser::Match &match, qsizetype paragraphStart)
{
    const QHTextStorage *storage = m_view.textStorage();
    if (!storage)
        return;
    // The note may have changed under the popover: unless the same Markdown still stands where it
    // was, nothing is renamed and nothing written.
    const QString text = m_view.string();
    const QHRange range { paragraphStart + match.range.location, match.range.length };
    if (paragraphStart < 0 || range.end() > text.size())
        return;
    // The stored start must still begin a line. If text was inserted before it, the offset now
    // falls elsewhere and the edit is dropped.
    const QHRange line = QHEditorTextView::textLineOf(text, paragraphStart);
    if (line.location != paragraphStart)
        return;
    // The whole match is compared, not just the reference, so Markdown that was edited meanwhile
    // is left as it is.
    const QList<QHInlineImageParser::Match> current
        = QHInlineImageParser::parseAll(text.mid(line.location, line.length));
    if (!current.contains(match))
        return;

    const QString reference = match.image.reference;
    // Runs while the old reference and the paragraph start still describe the note; the rename and
    // the replacement below may change the reference.
    if (result.bikeMode && m_setBikeMode)
        m_setBikeMode(*result.bikeMode, reference, paragraphStart);

    // The form supplies only the stem and the extension is kept. For "pics/photo.png" and the stem
    // "cover", the old name is photo.png and the new one cover.png.
    const QString oldName = reference.section(u'/', -1);
    const QString extension = QFileInfo(oldName).suffix();
    const QString newName = extension.isEmpty() ? result.filenameStem : result.filenameStem + u'.' + extension;
    QString newReference = reference;
    bool renamed = false;
    // Where renaming is not possible, such as for a web picture, the stem from the form is ignored
    // and the reference stays the same.
    if (canRename(reference)) {
        if (newName != oldName) {
            const QString title = tr("Couldn't rename the image");
            try {
                if (!QHAttachmentManager::shared().renameAttachment(oldName, newName)) {
                    showAlert(title,
                        tr("An attachment called \"%1\" already exists. Nothing has been changed.").arg(newName));
                    return;
                }
            } catch (const QHError &error) {
                showAlert(title, error.errorDescription() + tr(" Nothing has been changed."));
                return;
            }
            renamed = true;
        }
        // Only the last component is replaced, so "pics/photo.png" becomes "pics/cover.png". With
        // an unchanged name this rebuilds the same reference.
        const qsizetype slash = reference.lastIndexOf(u'/');
        newReference = slash >= 0 ? reference.left(slash) + u'/' + newName : newName;
    }

    // The range was checked against the text as it is now, so this replacement comes before
    // updateReferences(), which works by file name and not by position.
    m_view.guardedReplace(range, markdown(result, match.image, newReference));
    if (renamed)
        QHAttachmentManager::shared().updateReferences(oldName, newName);
    QHInlineImageStore &store = QHInlineImageStore::shared();
    // Both references are forgotten, the old one and the new one, so that neither keeps an earlier
    // result in the store. The layout is invalidated only afterwards, so that it asks a store
    // already cleared.
    store.forget(reference);
    store.forget(newReference);
    m_view.layoutManager().invalidateParagraphs({});
}

// A presenter set from outside replaces the box completely. The box is opened without waiting for
// an answer, so the caller goes on at once and the box deletes itself when closed.
void QHEditorTextViewImages::showAlert(const QString &message, const QString &informativeText)
{
    if (m_alert) {
        m_alert(message, informativeText);
        return;
    }
    auto *box = new QMessageBox(QMessageBox::Warning, message, message, QMessageBox::Ok, m_view.window());
    box->setInformativeText(informativeText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

// ---- The view's picture handler ----

bool QHEditorTextViewImages::handleDoubleClickOnPicture(QMouseEvent *event)
{
    const auto hit = pictureAt(event->position());
    if (!hit)
        return false;
    // The opener decides first. If there is none, or it returns false, the picture goes to the
    // preview; either way the double click is used up.
    if (m_drawingOpener && m_drawingOpener(hit->first.reference))
        return true;
    showQuickLook(hit->first.reference);
    return true;
}

bool QHEditorTextViewImages::handleImageMarkupClick(QMouseEvent *event)
{
    return handleImageMarkupClick(event->position());
}

bool QHEditorTextViewImages::handleDocumentLinkImageClick(QMouseEvent *event)
{
    return handleDocumentLinkImageClick(event->position());
}

// Decides whether a hover preview is superfluous. Being listed for the paragraph is not enough: a
// picture that failed to load or whose file is known to be missing counts as not drawn, so the
// hover preview may still be tried.
bool QHEditorTextViewImages::isDrawnInline(const QString &reference, qsizetype characterIndex)
{
    const auto source = m_view.layoutManager().dataSource();
    if (!m_view.layoutManager().inlineImagesEnabled() || !source)
        return false;
    const std::optional<qsizetype> paragraph = source->paragraphIndex({ characterIndex, 0 });
    if (!paragraph)
        return false;
    const QList<QHInlineImage> images = m_pictures->visibleInlineImages(*paragraph);
    return std::any_of(images.cbegin(), images.cend(), [&](const QHInlineImage &image) {
        return image.reference == reference && !QHInlineImageStore::shared().hasFailed(reference)
            && !QHInlineImageStore::attachmentPresence().isKnownMissing(reference);
    });
}

// A web picture comes only from what the store returns now; nothing is fetched here. If there is
// no entry or the reference does not resolve, image and size stay empty and makePopover() receives
// them like that.
QHPopover *QHEditorTextViewImages::makeImagePreviewPopover(const QString &reference)
{
    QImage image;
    QSizeF natural;
    if (QHRemoteImageFetch::isRemote(reference)) {
        QHInlineImage web;
        web.reference = reference;
        QHInlineImageStore &store = QHInlineImageStore::shared();
        if (const auto entry = store.image(web, QHImagePreview::side)) {
            image = entry->image;
            // The picture's own size is preferred; the display size stands in while the store does
            // not know it.
            natural = store.intrinsicSize(reference).value_or(entry->displaySize);
        }
    } else if (const std::optional<QUrl> url = QHAttachmentManager::shared().resolveURL(reference)) {
        const QString path = url->toLocalFile();
        image = QHAttachmentThumbnailer::picture(path, QHImagePreview::side, QHAttachmentThumbnailer::screenScale());
        // The image above is read at preview size, so the natural size has to be taken from the
        // file separately.
        natural = QSizeF(QHAttachmentThumbnailer::pictureSize(path).value_or(QSize()));
    }
    return QHImagePreview::makePopover(image, natural, &m_view);
}
