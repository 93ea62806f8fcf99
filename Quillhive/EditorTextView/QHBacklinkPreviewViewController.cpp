/*
 * Builds a read-only text view with a loading line, then fills it once from the note store. The
 * constructor queues loadPreview, which asks findNoteText for the text and renders it with the
 * view's font, so the font must be set before the load runs. A note is looked for by id first and
 * by title second, and a trashed one never counts.
 */
#include "Quillhive/EditorTextView/QHBacklinkPreviewViewController.h"

#include "Quillhive/EditorLayout/macOSMarkupRenderer.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Themes/QHTheme.h"

#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Links/QHTitleIndex.h"

#include <QPointer>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// The note of id unless it is in the trash.
std::shared_ptr<QHNote> untrashedNote(QHModelContext &context, const QUuid &id)
{
    QHFetchDescriptor<QHNote> descriptor;
    descriptor.predicate
        = QHPredicate::equal(QStringLiteral("id"), id) && QHPredicate::equal(QStringLiteral("isTrashed"), false);
    descriptor.fetchLimit = 1;
    const QList<std::shared_ptr<QHNote>> notes = context.fetch(descriptor);
    return notes.isEmpty() ? nullptr : notes.first();
}

QColor blended(const QColor &colour, const QColor &towards, qreal fraction)
{
    // An invalid colour would otherwise be mixed as black. For a channel of 1.0 towards 0.5 at
    // 0.06 the result is 0.97; alpha is kept.
    if (!colour.isValid())
        return colour;
    const auto mix = [fraction](qreal a, qreal b) { return a + (b - a) * fraction; };
    return QColor::fromRgbF(float(mix(colour.redF(), towards.redF())), float(mix(colour.greenF(), towards.greenF())),
        float(mix(colour.blueF(), towards.blueF())), colour.alphaF());
}

} // namespace

QHBacklinkPreviewViewController::QHBacklinkPreviewViewController(
    const std::optional<QUuid> &noteID, const QString &noteTitle, QWidget *parent)
    : QWidget(parent)
    , m_noteID(noteID)
    , m_noteTitle(noteTitle)
{
    resize(width, height);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_textView = new QTextEdit(this);
    m_textView->setReadOnly(true);
    m_textView->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_textView->setFrameShape(QFrame::NoFrame);
    m_textView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textView->document()->setDocumentMargin(10);
    QPalette palette = m_textView->palette();
    palette.setColor(QPalette::Base, blended(QHTheme::shared().backgroundText(), Qt::gray, 0.06));
    m_textView->setPalette(palette);
    layout->addWidget(m_textView);

    QFont font = QHEditorSettings::shared().bodyFont();
    font.setPointSizeF(previewFontSize(font.pointSizeF()));
    m_textView->setFont(font);
    m_textView->setPlainText(QStringLiteral("Loading…"));
    // Queued, so the constructor returns before the store is read and the loading line can show;
    // it needs a running event loop.
    QMetaObject::invokeMethod(
        this,
        [self = QPointer<QHBacklinkPreviewViewController>(this)] {
            if (self)
                self->loadPreview();
        },
        Qt::QueuedConnection);
}

qreal QHBacklinkPreviewViewController::previewFontSize(qreal bodyFontSize)
{
    // A body size of 16 gives 11; 12 would give 7 and is held at 9.
    return std::max<qreal>(9, bodyFontSize - 5);
}

std::optional<QString> QHBacklinkPreviewViewController::findNoteText() const
{
    std::shared_ptr<QHNote> note;
    try {
        const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
        if (m_noteID)
            note = untrashedNote(*context, *m_noteID);
        // Also reached when the id's note is gone or trashed, so a link with a stale id can still
        // resolve by title.
        if (!note) {
            const QHLinkTitleMatches matches = QHTitleIndex::linkMatches(m_noteTitle, *context);
            // Matches with an extension count only when there is no exact one.
            const QList<std::shared_ptr<QHNote>> &found = matches.exact.isEmpty() ? matches.withExtension : matches.exact;
            if (!found.isEmpty())
                note = untrashedNote(*context, found.first()->id());
        }
    } catch (const QHModelError &) {
        // A store error ends up as the same not-found line as a missing note.
        return std::nullopt;
    }
    if (!note)
        return std::nullopt;
    return note->text().left(maximumCharacters);
}

void QHBacklinkPreviewViewController::loadPreview()
{
    const std::optional<QString> text = findNoteText();
    if (!text) {
        m_textView->setPlainText(QStringLiteral("Note \"") + m_noteTitle + QStringLiteral("\" not found"));
        return;
    }
    const QHMutableAttributedString rendered = macOSMarkupRenderer().renderText(*text, m_textView->font());
    QTextDocument *document = m_textView->document();
    // Without this the note would be added to the loading line.
    document->clear();
    QTextCursor cursor(document);
    macOSMarkupRenderer::insert(cursor, rendered);
    // Puts the view back at the top, wherever the insertion left it.
    m_textView->moveCursor(QTextCursor::Start);
}
