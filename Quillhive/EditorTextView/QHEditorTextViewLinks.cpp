// Clicks on links in the text: footnotes jump inside the note, links to notes go to the editor
// delegate, web and mail addresses to the desktop; anything else does nothing.

#include "Quillhive/EditorTextView/QHEditorTextView.h"

#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/EditorTextView/QHBacklinkAttribute.h"

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/Lexer/QHLineSeparators.h"
#include "QHCore/Rendering/QHInlineKeys.h"

#include <QDesktopServices>
#include <QPointer>

namespace {

QString footnoteLabel(const QUrl &url)
{
    QString path = url.path(QUrl::FullyDecoded);
    if (path.startsWith(u'/'))
        path.remove(0, 1);
    return path;
}

} // namespace

// Call once per view: a second call would connect the timers again and run hoverFadeStep() twice
// for each tick.
void QHEditorTextView::setUpPointer()
{
    m_backlinkHoverTimer.setSingleShot(true);
    connect(&m_backlinkHoverTimer, &QTimer::timeout, this, [this] {
        // The action is taken out of the member before it runs, so it can set a new m_hoverAction
        // without that being cleared afterwards.
        if (const std::function<void()> action = std::exchange(m_hoverAction, nullptr))
            action();
    });
    connect(&m_hoverFadeTimer, &QTimer::timeout, this, &QHEditorTextView::hoverFadeStep);
}

// An index outside the text answers false, so callers can pass a click's index unchecked.
bool QHEditorTextView::hasBacklink(qsizetype at) const
{
    const QHTextStorage *storage = textStorage();
    return storage && at >= 0 && at < storage->length()
        && storage->attribute(QHInlineKeys::qhBacklink(), at).isValid();
}

// The order of the tests decides who handles a click: external documents, then the app's own
// scheme, then the desktop. A link value that isn't a QUrl passes every test and ends without
// effect.
void QHEditorTextView::clickedOnLink(const QVariant &link, qsizetype index)
{
    const bool isURL = link.metaType() == QMetaType::fromType<QUrl>();
    const QUrl url = isURL ? link.toUrl() : QUrl();
    // Asked before any scheme is looked at, so an external document can claim web addresses too;
    // true means the click is used up.
    if (isURL && m_externalDocuments && m_externalDocuments->openLinkInExternalDocument(url))
        return;
    const std::shared_ptr<macOSDocumentModel> model = documentModel();
    const QHDocument *document = model ? model->currentDocument() : nullptr;
    // A relative link of an external document that names no file: nothing to open.
    if (isURL && document && (document->isExternalBike || document->isExternalPlain)) {
        const QString relative = url.toString();
        if (QHLinkText::isRelativeLink(relative) && !QHLinkText::isValidURL(relative))
            return;
    }
    if (isURL && url.scheme() == QStringLiteral("quillhive")) {
        const QString host = url.host();
        if (host == QStringLiteral("footnote") || host == QStringLiteral("footnoteref")) {
            const QString label = footnoteLabel(url);
            if (label.isEmpty() || !textStorage())
                return;
            // "footnote" with label "1" looks for the definition "[^1]:", while "footnoteref" goes
            // back to the mark "[^1]". The second search has to skip labels because "[^1]:" also
            // starts with "[^1]".
            if (host == QStringLiteral("footnote"))
                jumpToFootnote(QStringLiteral("[^") + label + QStringLiteral("]:"), false);
            else
                jumpToFootnote(QStringLiteral("[^") + label + u']', true);
            return;
        }
        const bool onTitleLink = hasBacklink(index);
        const std::optional<QHDeepLinkTarget> target = QHDeepLinkTarget::fromUrl(url);
        // A wiki link to a heading of this note names no note: it reads as no link of the scheme.
        const bool titleLinkTarget = target
            && (target->kind == QHDeepLinkTarget::Kind::title || target->kind == QHDeepLinkTarget::Kind::unreadable);
        // On a character with a backlink attribute, a title or unreadable target is not taken from
        // the URL: for host "open" the attribute decides through openTitleLink(). Other targets,
        // such as one that names a note by id, go on to the delegate below.
        if (!target || (titleLinkTarget && onTitleLink)) {
            if (host == QStringLiteral("open"))
                openTitleLink(index);
            else
                QDesktopServices::openUrl(url);
            return;
        }
        if (m_editorDelegate)
            m_editorDelegate->openNoteTarget(*target, url);
        return;
    }
    // The desktop opens web and mail addresses only: other schemes (files, programs) do nothing.
    if (isURL
        && (url.scheme() == QStringLiteral("http") || url.scheme() == QStringLiteral("https")
            || url.scheme() == QStringLiteral("mailto")))
        QDesktopServices::openUrl(url);
}

void QHEditorTextView::openTitleLink(qsizetype index)
{
    const QHTextStorage *storage = textStorage();
    if (!storage || index < 0 || index >= storage->length())
        return;
    const QVariant value = storage->attribute(QHInlineKeys::qhBacklink(), index);
    std::optional<QHBlTarget> target = QHBacklinkAttribute::checkedTarget(value);
    // An address in the attribute takes precedence and replaces whatever checkedTarget() returned.
    if (const std::optional<QHBacklinkAttribute::Address> link = QHBacklinkAttribute::address(value))
        target = QHBacklinkAttribute::target(*link, link->title);
    if (!target)
        return;
    if (m_editorDelegate)
        m_editorDelegate->openLinkTarget(*target);
}

// Tries the text as displayed first. Only when that fails does it search the folded sections, and
// it opens the first one that contains the text, leaving the others folded.
void QHEditorTextView::jumpToFootnote(const QString &text, bool skippingLabels)
{
    if (!textStorage() || revealFirstOccurrence(text, skippingLabels))
        return;
    QHDocumentCore *core = this->core();
    if (!core)
        return;
    const QList<Paragraph> paragraphs = core->paragraphs().toList();
    for (qsizetype row = 0; row < paragraphs.size(); ++row) {
        if (!paragraphs.at(row).childrenAreFolded)
            continue;
        for (const FoldedSection &section : core->foldedSections()) {
            if (section.id != paragraphs.at(row).id)
                continue;
            // The paragraphs are joined without separators. That is enough here, since the result
            // only answers whether the text occurs and no position in it is used.
            QString hidden;
            for (const Paragraph &paragraph : section.paragraphs())
                hidden += paragraph.text.value_or(QString());
            // Leaves only the inner loop, so the search goes on with the next folded row.
            if (!firstOccurrence(hidden, text, skippingLabels))
                break;
            core->unfold(row);
            m_layout->invalidateAll();
            updateScrollBars();
            viewport()->update();
            // The second search is queued so that it runs from the event loop, after this call has
            // finished unfolding and invalidating the layout. The text is captured by value
            // because the caller's string may be gone by then.
            QMetaObject::invokeMethod(
                this,
                [view = QPointer<QHEditorTextView>(this), text, skippingLabels] {
                    if (view)
                        view->revealFirstOccurrence(text, skippingLabels);
                },
                Qt::QueuedConnection);
            return;
        }
    }
}
