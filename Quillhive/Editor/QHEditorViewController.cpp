/*
 * Runs the editor pane: it binds one document model at a time to the text view, brings the caret
 * to the place a note is opened at, and lays banners, pages and short-lived pills over the text.
 * attachDocument closes what belonged to the previous note, swaps the model in and queues the
 * presentation until that model is ready; detach goes back to an empty model. The trashed and
 * archived flags, together with the active collection, decide whether text can be edited, so they
 * are set before applyEditability runs. Much of the scrolling and highlighting is posted to the
 * next turn of the event loop behind guarded pointers.
 */
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/Editor/QHExternalLinkOpener.h"

#include "Quillhive/Themes/QHEditorColors.h"
#include "Quillhive/Editor/QHEditorStatusBar.h"
#include "Quillhive/Editor/QHEditorPaneTextView.h"
#include "Quillhive/Editor/QHFocusModeController.h"
#include "Quillhive/Editor/QHPartsOfSpeechController.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/Lexer/QHHeadingWords.h"
#include "QHCore/Rendering/QHHiddenMarkdown.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHPredicate.h"
#include "QHCore/NoteFiles/QHNoteFileService.h"
#include "QHCore/NoteFormat/QHUntouchedNote.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/EditorLayout/macOSLayoutManager.h"
#include "Quillhive/EditorTextView/QHEditorFindBar.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/InlineImages/QHInlineImageStore.h"
#include "QHCore/Index/QHIndexClear.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "QHCore/NoteFormat/QHNoteWriteReport.h"
#include "QHPlatform/QHTextAttributes.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QLoggingCategory>
#include <QPropertyAnimation>
#include <QRegularExpression>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(qhEditorLog, "com.quillhive.sync")

namespace {

// scrollToTask looks at most three times, at attempts 0, 1 and 2, so a task that is slow to appear
// has about 200 ms before the search gives up or takes its last resort.
constexpr int taskRetryMilliseconds = 100;
// Raises the placeholder above the exact middle: in a pane 600 high a label 20 high gets its top
// at 290 - 20 = 270.
constexpr int emptyStateLift = 20;

// One set for the whole process, shared by all the controllers and built on first use, so commands
// can be registered before any editor exists.
QHEditorViewController::NoteCommands &registeredNoteCommands()
{
    static QHEditorViewController::NoteCommands commands;
    return commands;
}

// The command's report on the one note; a command nobody registered succeeds for no note.
QHNoteWriteReport runNoteCommand(
    const QHEditorViewController::NoteCommand &command, const QUuid &noteID, QWidget *window)
{
    // Callers go on only if the report lists the note as succeeded, so a missing command leaves
    // banner and flags as they are.
    if (!command)
        return QHNoteWriteReport(QStringLiteral("change the note"));
    return command({ noteID }, window);
}

// The label of a strip banner in its colours.
QLabel *bannerLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSizeF(12);
    font.setWeight(QFont::Medium);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QHEditorColors::secondaryLabel());
    label->setPalette(palette);
    return label;
}

// A note's text shown read-only, in the body font, selectable: the download preview and the
// trashed-note page.
QLabel *makeReadOnlyNoteText(QWidget *parent, const QString &objectName, const QString &body)
{
    auto *text = new QLabel(parent);
    text->setObjectName(objectName);
    // With its default format a QLabel guesses whether a string is rich text; plain text shows
    // tags in a note as they were typed.
    text->setTextFormat(Qt::PlainText);
    text->setText(body);
    text->setFont(QHEditorSettings::shared().bodyFont());
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setContentsMargins(24, 20, 24, 20);
    return text;
}

} // namespace

QHEditorViewController::QHEditorViewController(QWidget *parent)
    : QWidget(parent)
    , m_textView(new QHEditorPaneTextView(this))
    , m_documentModel(std::make_shared<macOSDocumentModel>())
    , m_externalLinks(std::make_unique<QHExternalLinkOpener>(*this))
{
    m_textView->setEditorDelegate(this);
    m_textView->setViewControl(this);
    m_textView->setExternalDocuments(m_externalLinks.get());
    m_textView->setDocumentModel(m_documentModel);
    m_textView->layoutManager().setDataSource(m_documentModel);
    connect(m_textView, &QHEditorTextView::selectionChanged, this, &QHEditorViewController::selectionDidChange);
    // The order matters for the layout: the status bar is installed before layoutOverlays, which
    // takes the bar's height off the text view.
    applyTheme();
    installStatusBar();
    layoutOverlays();
    registerCommands();
    installWritingAids();
    registerEditorObservers();
    tableHandler();
}

QHEditorViewController::~QHEditorViewController()
{
    // The mark is taken off while the text view and its layout manager still exist.
    clearTaskHighlight();
    // The text view is a child widget, so QWidget's destructor deletes it after this class's own
    // members are gone. Until then it must not keep this object as delegate or view control.
    m_textView->setEditorDelegate(nullptr);
    m_textView->setViewControl(nullptr);
    m_textView->setDocumentModel(nullptr);
}

QHDocument *QHEditorViewController::currentDocument() const
{
    return m_documentModel ? m_documentModel->currentDocument() : nullptr;
}

// ---- Attaching ----

void QHEditorViewController::attachDocument(
    QHDocument *document, const NotePresentation &presentation, bool makeFirstResponder)
{
    // A null document changes nothing here; emptying the pane is the work of detach.
    if (!document)
        return;
    // Leaving the previous note.
    if (currentDocument() != document) {
        // Table editing ends while the old model is still bound, so that what was typed goes into
        // the note it belongs to.
        m_textView->dismissHelperPanels();
        if (QHEditorTableHandler *tables = tableHandler())
            tables->endEditing(true);
    }
    emit noteWillAttach();
    removeDatalessPreview();
    dismissTrashedNotePage();
    removeTrashBanner();
    // Attaching the note already shown keeps the find bar open; only a change of note hides it.
    if (QHEditorFindBar *bar = m_textView->findBar(); bar && bar->isVisible() && currentDocument() != document)
        bar->hide();
    if (currentDocument() != document) {
        leaveNoteNaming();
        resetNamingForNewNote();
    }
    // Judges the note that is still bound, so it has to run before m_documentModel is replaced
    // further down.
    discardUntouchedNewNote();
    if (makeFirstResponder)
        m_textView->setFocus();

    // Binding the new document.
    auto model = std::dynamic_pointer_cast<macOSDocumentModel>(document->editorModel);
    // A document that already carries a model of this type keeps it; otherwise it gets a fresh
    // one.
    if (!model)
        model = std::make_shared<macOSDocumentModel>();
    // Asks whether the model already holds the document, not whether this pane was showing it: a
    // note can come back with its model still attached.
    const bool sameDocument = model->currentDocument() == document;
    if (!sameDocument) {
        QPointer<QHEditorViewController> self(this);
        std::weak_ptr<macOSDocumentModel> weakModel = model;
        // The closure tells the model which offset the presentation is headed for, or 0 when there
        // is none or when pane or model is gone. It holds the model weakly because it is handed to
        // that same model, and a strong reference could keep the model alive through itself.
        model->attachToDocument(document, [self, weakModel, presentation]() -> qsizetype {
            auto strong = weakModel.lock();
            if (!self || !strong)
                return 0;
            return presentation.estimatedAnchor(self->makeAnchorContext(*strong)).value_or(0);
        });
    }
    m_documentModel = model;
    m_textView->setDocumentModel(model);
    m_textView->layoutManager().setDataSource(model);
    m_textView->resetParagraphHover();
    // Pictures whose files changed while the note was closed load again.
    QHInlineImageStore::shared().revalidateLoadedImages();
    m_textView->setSelectedRange({ 0, 0 });
    m_textView->updateHiddenMarkdown();
    // A model that was already attached is not attached again, so the repaint is asked for here.
    if (sameDocument)
        m_textView->invalidateWholeDisplay();

    // Presentation.
    {
        QPointer<QHEditorViewController> self(this);
        const NotePresentation request = presentation;
        // The request is copied because the caller's reference need not outlive this call, while
        // the step may run much later. whenModelReady drops the step if another model has taken
        // over by then.
        whenModelReady([self, request] {
            if (!self)
                return;
            self->applyPresentation(request);
            emit self->notePresented();
        });
    }

    // Per-note accessories.
    QVariantMap typing = m_textView->typingAttributes();
    // Only the font is replaced; the other typing attributes carry over.
    typing.insert(QStringLiteral("font"), QHEditorSettings::shared().bodyFont());
    m_textView->setTypingAttributes(typing);
    removeEmptyState();
    removeNamingBanner();
    removeArchiveBanner();
    removeReadOnlyBanner();
    // The flags are assigned directly, so attaching emits no trashOrArchiveStateChanged. They drop
    // after the banners because the remove methods read them to decide whether the top inset must
    // stay.
    m_isShowingArchivedNote = false;
    m_isShowingTrashedNote = false;
    const bool external = document->isExternalBike || document->isExternalPlain;
    // External documents stay editable even when the active collection is read-only.
    const bool readOnly = !external && activeCollectionIsReadOnly();
    m_textView->setEditable(!readOnly);
    if (readOnly)
        showReadOnlyBanner();
    showNamingBannerIfNeeded();
    followHeldConflict(document);
    // Posted so that an alert cannot open in the middle of attaching.
    QTimer::singleShot(0, this, [self = QPointer<QHEditorViewController>(this)] {
        if (self)
            self->showRecoveryAlertIfNeeded();
    });
}

void QHEditorViewController::whenModelReady(std::function<void()> step)
{
    if (!m_documentModel)
        return;
    // A note left before its first paint ends its own load later: what was asked for it must not
    // land on the note shown by then.
    QPointer<QHEditorViewController> self(this);
    const std::weak_ptr<macOSDocumentModel> model = m_documentModel;
    m_documentModel->whenPresentationReady([self, model, step = std::move(step)] {
        // An expired model is tested for on its own: its lock() gives null, which would equal a
        // null m_documentModel and let the step run.
        if (self && !model.expired() && self->m_documentModel == model.lock())
            step();
    });
}

// Leaves the pane editable on an empty model. With an empty message no placeholder is shown.
void QHEditorViewController::detach(const QString &emptyMessage)
{
    // An open table sheet is written into the note it edits while that note is still shown, so
    // that the note's save on leaving takes it along.
    if (currentDocument()) {
        if (QHEditorTableHandler *tables = tableHandler())
            tables->endEditing(true);
        m_documentModel->countPendingTextChanges();
    }
    leaveNoteNaming();
    resetNamingForNewNote();
    removeDatalessPreview();
    removeTrashBanner();
    removeArchiveBanner();
    removeNamingBanner();
    removeReadOnlyBanner();
    followHeldConflict(nullptr);
    m_isShowingArchivedNote = false;
    m_isShowingTrashedNote = false;
    discardUntouchedNewNote();
    // Skipped when no document is bound, for instance because discardUntouchedNewNote has just put
    // a placeholder model in place.
    if (m_documentModel && m_documentModel->currentDocument()) {
        // The text view lets go first, since the next assignment may drop the last reference to
        // the old model.
        m_textView->setDocumentModel(nullptr);
        m_documentModel = std::make_shared<macOSDocumentModel>();
        m_textView->setDocumentModel(m_documentModel);
        m_textView->layoutManager().setDataSource(m_documentModel);
    }
    m_textView->setEditable(true);
    // Nothing of the note stays: its properties block goes and the bar counts no words.
    refreshPropertiesBlock();
    refreshStatusBarForDocument();
    if (!emptyMessage.isEmpty())
        showEmptyState(emptyMessage);
}

// Removes a new note that was left without being used. The facts are gathered here, with the text
// taken from the view, and QHUntouchedNote alone decides; any other note is left as it is.
void QHEditorViewController::discardUntouchedNewNote()
{
    QHDocument *document = currentDocument();
    if (!document)
        return;
    QHUntouchedNote::Facts facts;
    facts.createdHere = document->isNewNoteCreatedHere;
    facts.nameLocked = document->nameLocked;
    facts.isDailyNote = document->dailyDate.has_value();
    facts.hasUserProperties = !document->userProperties.isEmpty();
    facts.displayName = document->displayName();
    facts.text = m_textView->string();
    if (!QHUntouchedNote::isDiscardable(facts))
        return;

    // The model lets go of the document without writing it back: the note is going away.
    const std::optional<QString> fileURL = document->fileURL();
    const std::optional<QUuid> noteID = document->noteID;
    m_textView->setDocumentModel(nullptr);
    auto placeholder = std::make_shared<macOSDocumentModel>();
    // Keeps the old model alive after the member has been replaced, so that it can still be
    // detached from its document below.
    auto leaving = m_documentModel;
    m_documentModel = placeholder;
    m_textView->setDocumentModel(placeholder);
    m_textView->layoutManager().setDataSource(placeholder);
    // The document closes first: a save it had queued lands before the file goes, never after.
    leaving->detachFromDocument();
    document->editorModel.reset();
    // Without a file or an ID there is nothing to delete or look up, so unbinding the document was
    // all there was to do.
    if (!fileURL || !noteID)
        return;
    document->close();
    try {
        QHNoteFileService::deleteNotePermanently(*fileURL);
    } catch (const QHError &) {
        // Nothing to keep: a file that could not be removed is found again by the index.
    }
    // File and index row are removed in separate try blocks: a file that cannot be deleted does
    // not stop the row from going, and the notification is posted in either case.
    try {
        auto context = QHModelContainer::shared().newContext();
        const auto found
            = context->fetch<QHNote>({ QHPredicate::equal(QStringLiteral("id"), *noteID), {}, {} });
        if (!found.isEmpty()) {
            context->remove(found.first());
            context->save();
        }
    } catch (const QHError &) {
    }
    QHNotificationCenter::defaultCenter().post(qhCacheRebuilt);
}

void QHEditorViewController::setNoteCommands(NoteCommands commands)
{
    registeredNoteCommands() = std::move(commands);
}

const QHEditorViewController::NoteCommands &QHEditorViewController::noteCommands()
{
    return registeredNoteCommands();
}

QString QHEditorViewController::externalStatusLabel(const QHDocument &document)
{
    // "/a/List.TXT" gives "External · .txt". Only the part after the last dot counts, and a
    // document without a file or suffix is plain "External".
    const std::optional<QString> url = document.fileURL();
    const QString extension = url ? QFileInfo(*url).suffix().toLower() : QString();
    if (extension.isEmpty())
        return QStringLiteral("External");
    return QStringLiteral("External \u00B7 .") + extension;
}

// ---- Presentation ----

QHAnchorContext QHEditorViewController::makeAnchorContext(macOSDocumentModel &model)
{
    // Collects what a presentation needs to turn a target into a text offset. Length and text are
    // taken now, while the lookups read the rows at the moment they are called.
    QHAnchorContext context;
    context.textLength = model.storage().length();
    context.fullText = model.storage().string();
    if (QHDocument *document = model.currentDocument())
        context.frontMatterCursorIndex = qsizetype(document->cursorIndex);
    context.restoreGateEnabled = QHEditorSettings::shared().gotoLastEditedPosition();
    // The rows are read only when a lookup asks for them: most presentations ask for none, and
    // the rows of a long note may still be on their way.
    const std::weak_ptr<macOSDocumentModel> weak = model.shared_from_this();
    // Returns the start of the first matching row in document order. The model is locked anew on
    // each call, so a context that outlives its model finds nothing instead of reaching into freed
    // memory.
    const auto firstRow = [weak](const std::function<bool(const Paragraph &)> &test) -> std::optional<qsizetype> {
        const std::shared_ptr<macOSDocumentModel> strong = weak.lock();
        QHDocumentCore *core = strong ? strong->core() : nullptr;
        if (!core)
            return std::nullopt;
        for (const Paragraph &paragraph : core->paragraphs()) {
            if (test(paragraph))
                return paragraph.range.location;
        }
        return std::nullopt;
    };
    const auto offsetOfRow = [firstRow](const QUuid &id) {
        return firstRow([&](const Paragraph &paragraph) { return paragraph.id == id; });
    };
    // Tasks and paragraphs share one lookup because both are found by the ID of their row.
    context.offsetForTaskID = offsetOfRow;
    context.offsetForParagraphID = offsetOfRow;
    context.offsetForParagraphText = [firstRow](const QString &hint) -> std::optional<qsizetype> {
        const QString wanted = hint.trimmed();
        // An empty hint is turned away because every row starts with the empty string, so the
        // prefix search below would take the first one.
        if (wanted.isEmpty())
            return std::nullopt;
        // Exact matches are sought through the whole note before prefixes are tried, so the hint
        // "Plan" finds a row "Plan" even if "Planning" stands above it.
        if (const std::optional<qsizetype> exact = firstRow(
                [&](const Paragraph &paragraph) { return paragraph.text.value_or(QString()).trimmed() == wanted; }))
            return exact;
        return firstRow([&](const Paragraph &paragraph) {
            return paragraph.text.value_or(QString()).trimmed().startsWith(wanted);
        });
    };
    context.offsetForParagraphIndex = [weak](const qsizetype &index) -> std::optional<qsizetype> {
        const std::shared_ptr<macOSDocumentModel> strong = weak.lock();
        QHDocumentCore *core = strong ? strong->core() : nullptr;
        if (!core || index < 0 || index >= core->paragraphs().size())
            return std::nullopt;
        return core->paragraphs().at(index).range.location;
    };
    // This lookup never finds an offset, whatever ID it is given.
    context.offsetForBikeRowID = [](const QString &) -> std::optional<qsizetype> { return std::nullopt; };
    // The first heading with these words, in any letter case, outside code.
    context.offsetForHeading
        = [firstRow, text = *context.fullText](const QString &heading) -> std::optional<qsizetype> {
        const QString wanted = heading.trimmed();
        if (wanted.isEmpty())
            return std::nullopt;
        return firstRow([&](const Paragraph &paragraph) {
            if (!paragraph.type.isHeading() || paragraph.inCodeBlock)
                return false;
            // A row without text of its own is cut out of the text captured when the context was
            // made. That copy is only right for rows that have not moved since, so contexts are
            // built just before they are used.
            const QString line
                = paragraph.text ? *paragraph.text : text.mid(paragraph.range.location, paragraph.range.length);
            return qhHeadingWords(line).compare(wanted, Qt::CaseInsensitive) == 0;
        });
    };
    return context;
}

qsizetype QHEditorViewController::textLength() const
{
    return m_textView->string().size();
}

// Takes any numbers and selects what fits: in a text of 100 characters {95, 20} becomes {95, 5},
// and {130, 4} becomes the empty range {100, 0}.
void QHEditorViewController::selectClamped(qsizetype location, qsizetype length)
{
    const qsizetype total = textLength();
    const qsizetype at = std::clamp<qsizetype>(location, 0, total);
    m_textView->setSelectedRange({ at, std::clamp<qsizetype>(length, 0, total - at) });
}

// Plain positions are applied at once. Targets that must be searched for go through the reveal
// methods, which open folds where needed and post the final scroll for later.
void QHEditorViewController::applyPresentation(const NotePresentation &presentation)
{
    std::visit(
        [this](const auto &value) {
            using Case = std::decay_t<decltype(value)>;
            QScrollBar *bar = m_textView->verticalScrollBar();
            if constexpr (std::is_same_v<Case, NotePresentation::Top>) {
                m_textView->setSelectedRange({ 0, 0 });
                bar->setValue(0);
            } else if constexpr (std::is_same_v<Case, NotePresentation::Cursor>) {
                selectClamped(value.at, 0);
                m_textView->scrollRangeToVisible(m_textView->selectedRange());
            } else if constexpr (std::is_same_v<Case, NotePresentation::Preserve>) {
                restorePosition(value.position);
            } else if constexpr (std::is_same_v<Case, NotePresentation::RestoreLastPosition>) {
                // A position handed in with the request wins over the cursor index stored in the
                // document.
                if (value.position) {
                    restorePosition(*value.position);
                    flashRestoredLine(value.position->cursorLocation);
                    return;
                }
                QHDocument *document = currentDocument();
                // A stored index of 0 counts as no position. The min covers an index beyond the
                // present end of the text.
                if (QHEditorSettings::shared().gotoLastEditedPosition() && document && document->cursorIndex > 0) {
                    const qsizetype at = std::min<qsizetype>(document->cursorIndex, textLength());
                    m_textView->setSelectedRange({ at, 0 });
                    m_textView->scrollRangeToVisible({ at, 0 });
                    flashRestoredLine(at);
                } else {
                    m_textView->setSelectedRange({ 0, 0 });
                }
            } else if constexpr (std::is_same_v<Case, NotePresentation::Task>) {
                // Counting starts at attempt 0; scrollToTask raises it on each retry.
                scrollToTask(value.id, value.fallbackParagraphIndex, 0);
            } else if constexpr (std::is_same_v<Case, NotePresentation::BikeRow>) {
                revealBikeRow(value.id, value.textHint);
            } else if constexpr (std::is_same_v<Case, NotePresentation::Paragraph>) {
                revealParagraph(value.id, value.textHint, value.fallbackIndex);
            } else if constexpr (std::is_same_v<Case, NotePresentation::TextMatch>) {
                revealTextMatch(value.text, value.usesPattern());
            } else if constexpr (std::is_same_v<Case, NotePresentation::Heading>) {
                revealAnchor(NotePresentation::heading(value.text));
            }
        },
        presentation.value());
}

void QHEditorViewController::restorePosition(const QHEditorPosition &position)
{
    selectClamped(position.cursorLocation, position.cursorLength);
    // The scroll bars are set after the selection, so the saved scroll position has the last word.
    // The vertical value is held to the bar's present maximum because the note may have become
    // shorter.
    QScrollBar *bar = m_textView->verticalScrollBar();
    bar->setValue(int(std::clamp<double>(position.scrollY, 0, bar->maximum())));
    m_textView->horizontalScrollBar()->setValue(int(position.scrollX));
}

// Tints the line for a moment when a position is restored. It does nothing at the very start of a
// note, with the setting off, or while the text view has the keyboard focus.
void QHEditorViewController::flashRestoredLine(qsizetype location)
{
    if (location <= 0 || !QHEditorSettings::shared().flashRestoredPosition() || m_textView->isFirstResponder())
        return;
    const qsizetype length = textLength();
    // A caret behind the last character is moved onto it: in a text of 50 characters location 50
    // becomes 49. An empty text gives 0 and an empty line, which ends the method below.
    const qsizetype at = std::clamp<qsizetype>(location, 0, std::max<qsizetype>(length - 1, 0));
    const QHRange line = QHEditorTextView::textLineOf(m_textView->string(), at);
    if (line.length <= 0)
        return;
    markRange(line, QHEditorColors::withAlpha(QHEditorColors::systemYellow(), 0.18), 1200);
}

// Colours a range for a limited time. There is one mark at a time: the previous one and its timer
// go first, so an old timeout cannot take off the new colour. The colour is a temporary attribute
// of the layout manager and leaves the note's text alone.
void QHEditorViewController::markRange(QHRange range, const QColor &colour, int milliseconds)
{
    clearTaskHighlight();
    QHTemporaryAttributes &marks = m_textView->layoutManager().temporaryAttributes();
    const qsizetype end = std::min(range.end(), marks.length());
    // An empty range, such as the one landOnAnchor passes on, gets no colour.
    if (end > range.location) {
        marks.addAttribute(QHTextAttributes::backgroundColor(), colour, { range.location, end - range.location });
        m_textView->layoutManager().invalidateDisplay({ range.location, end - range.location });
        m_textView->viewport()->update();
    }
    m_taskHighlightRange = range;
    m_taskHighlightTimer = new QTimer(this);
    m_taskHighlightTimer->setSingleShot(true);
    connect(m_taskHighlightTimer, &QTimer::timeout, this, &QHEditorViewController::clearTaskHighlight);
    m_taskHighlightTimer->start(milliseconds);
}

void QHEditorViewController::clearTaskHighlight()
{
    // Also runs as the slot of this very timer, hence deleteLater: deleting a timer from inside
    // its own signal would be unsafe.
    if (m_taskHighlightTimer) {
        m_taskHighlightTimer->stop();
        m_taskHighlightTimer->deleteLater();
        m_taskHighlightTimer = nullptr;
    }
    if (!m_taskHighlightRange)
        return;
    const QHRange range = *m_taskHighlightRange;
    // Cleared whether or not the colour can be removed, so that a second call has nothing left to
    // do.
    m_taskHighlightRange.reset();
    QHTemporaryAttributes &marks = m_textView->layoutManager().temporaryAttributes();
    // The text may have changed since the mark was made; a range that now ends beyond the
    // attributes is not touched.
    if (range.end() <= marks.length() && range.length > 0) {
        marks.removeAttribute(QHTextAttributes::backgroundColor(), range);
        m_textView->layoutManager().invalidateDisplay(range);
        m_textView->viewport()->update();
    }
}

// Callers have often just unfolded rows, so the scroll waits for the next turn of the event loop.
// The range is not kept up to date meanwhile, which is why revealAndHighlightRange checks it
// against the text again.
void QHEditorViewController::revealAndHighlightRangeLater(QHRange range)
{
    QPointer<QHEditorViewController> self(this);
    QTimer::singleShot(0, this, [self, range] {
        if (self)
            self->revealAndHighlightRange(range);
    });
}

void QHEditorViewController::revealAndHighlightRange(QHRange range)
{
    const qsizetype length = textLength();
    // A start beyond the text is logged and dropped. A start exactly at the end passes and gives
    // an empty range.
    if (length < range.location) {
        qCCritical(qhEditorLog, "SCROLL-TO-TASK reveal ABORTED — range {%lld,%lld} beyond storage length %lld",
            qint64(range.location), qint64(range.length), qint64(length));
        return;
    }
    // With 100 characters in the text {90, 20} is cut to {90, 10}.
    const QHRange shown { range.location, std::min(range.length, length - range.location) };
    m_textView->scrollRangeToVisible(shown);
    // Only the caret moves to the start; the range itself is shown by the flash and the colour,
    // not by a selection.
    m_textView->setSelectedRange({ range.location, 0 });
    if (QHEditorFindBar *bar = m_textView->findBar())
        bar->flash(shown);
    markRange(shown, QHEditorColors::withAlpha(QHEditorColors::systemYellow(), 0.3), 2500);
    if (m_textView->window())
        m_textView->setFocus();
}

// Looks for a task by ID, then by the fallback paragraph index, and tries again after a short wait
// because the rows may not be loaded yet. Each pass starts from the current rows; only the attempt
// number is carried on.
void QHEditorViewController::scrollToTask(const QUuid &taskID, std::optional<qsizetype> fallback, int attempt)
{
    QHDocumentCore *core = m_documentModel ? m_documentModel->core() : nullptr;
    QList<TaskDisplayInfo> tasks;
    if (core) {
        // revealRow is asked first, since a row it finds needs nothing more opened. If it finds
        // none, hoisting and folds are undone for the whole note before the tasks are collected.
        if (!core->revealRow(taskID)) {
            if (core->isHoisted())
                core->unhoistAll();
            core->unfoldAll();
        }
        tasks = core->collectTaskInfo();
        for (const TaskDisplayInfo &task : tasks) {
            if (task.id == taskID) {
                revealAndHighlightRangeLater(task.range);
                return;
            }
        }
    }
    const QString uuid = taskID.toString(QUuid::WithoutBraces).toUpper();
    QPointer<QHEditorViewController> self(this);
    const auto retry = [self, taskID, fallback, attempt] {
        if (self)
            self->scrollToTask(taskID, fallback, attempt + 1);
    };
    // With only an ID to go by, attempts 0 and 1 each set up another try and attempt 2 logs the
    // failure.
    if (!fallback) {
        if (attempt <= 1)
            QTimer::singleShot(taskRetryMilliseconds, this, retry);
        else
            qCCritical(qhEditorLog, "SCROLL-TO-TASK FAILED — UUID %s not found, no fallback", qPrintable(uuid));
        return;
    }
    // The fallback is tried on every pass, before any wait: a task at the given index is taken at
    // once even though its ID did not match.
    for (const TaskDisplayInfo &task : tasks) {
        if (task.paragraphIndex == *fallback) {
            qCCritical(qhEditorLog, "SCROLL-TO-TASK immediate fallback to paragraph index %lld — UUID %s not in loaded tasks",
                qint64(*fallback), qPrintable(uuid));
            revealAndHighlightRangeLater(task.range);
            return;
        }
    }
    if (attempt < 2) {
        QTimer::singleShot(taskRetryMilliseconds, this, retry);
        return;
    }
    // Reached at attempt 2, when neither ID nor index was among the tasks; the index gets one last
    // look with everything unfolded.
    qCCritical(qhEditorLog, "SCROLL-TO-TASK exhausted retries — trying paragraph index %lld for UUID %s",
        qint64(*fallback), qPrintable(uuid));
    scrollToTaskAtParagraphIndex(*fallback);
}

// Undoes hoisting and folds whatever the state, then compares indices. Only tasks are compared, so
// an index that belongs to another kind of row does nothing.
void QHEditorViewController::scrollToTaskAtParagraphIndex(qsizetype index)
{
    QHDocumentCore *core = m_documentModel ? m_documentModel->core() : nullptr;
    if (!core)
        return;
    if (core->isHoisted())
        core->unhoistAll();
    core->unfoldAll();
    for (const TaskDisplayInfo &task : core->collectTaskInfo()) {
        if (task.paragraphIndex == index) {
            revealAndHighlightRangeLater(task.range);
            return;
        }
    }
}

void QHEditorViewController::revealParagraph(
    const std::optional<QUuid> &id, const std::optional<QString> &textHint, std::optional<qsizetype> fallbackIndex)
{
    if (!m_documentModel)
        return;
    QHDocumentCore *core = m_documentModel->core();
    // If the ID finds its row, revealRow has already opened the way to it and other folds stay
    // closed. Otherwise revealAnchor opens everything, since the text hint or the index may point
    // into a folded part.
    const bool found = core && id && core->revealRow(*id).has_value();
    if (found) {
        landOnAnchor(NotePresentation::paragraph(id, textHint, fallbackIndex));
        return;
    }
    revealAnchor(NotePresentation::paragraph(id, textHint, fallbackIndex));
}

// Unfolds the whole note before landing and so changes what the user had folded; revealParagraph
// avoids it when it can.
void QHEditorViewController::revealAnchor(const NotePresentation &presentation)
{
    if (!m_documentModel)
        return;
    if (QHDocumentCore *core = m_documentModel->core()) {
        if (core->isHoisted())
            core->unhoistAll();
        core->unfoldAll();
    }
    landOnAnchor(presentation);
}

void QHEditorViewController::landOnAnchor(const NotePresentation &presentation)
{
    // The context is made here, after the unfolding, because opening rows can move the offsets of
    // those below. Without an anchor the view stays where it is.
    const std::optional<qsizetype> anchor = presentation.estimatedAnchor(makeAnchorContext(*m_documentModel));
    if (!anchor)
        return;
    QPointer<QHEditorViewController> self(this);
    const qsizetype at = *anchor;
    QTimer::singleShot(0, this, [self, at] {
        if (self)
            self->revealAndHighlightRange({ at, 0 });
    });
}

// Finds the first match of a plain text or a pattern, both regardless of letter case, and selects
// it. An empty query or an invalid pattern ends quietly without moving the caret.
void QHEditorViewController::revealTextMatch(const QString &query, bool isPattern)
{
    if (query.isEmpty())
        return;
    QHDocumentCore::TextSearch matcher;
    if (isPattern) {
        const QRegularExpression pattern(query, QRegularExpression::CaseInsensitiveOption);
        if (!pattern.isValid())
            return;
        // A matcher returns a range relative to the text it was given, or QHNotFoundRange;
        // firstMatchRange turns that into a place in the whole note.
        matcher = [pattern](const QString &text) -> QHRange {
            const QRegularExpressionMatch match = pattern.match(text);
            if (!match.hasMatch())
                return QHNotFoundRange;
            return { match.capturedStart(), match.capturedLength() };
        };
    } else {
        matcher = [query](const QString &text) -> QHRange {
            const qsizetype at = text.indexOf(query, 0, Qt::CaseInsensitive);
            return at < 0 ? QHNotFoundRange : QHRange { at, query.size() };
        };
    }
    // Revealing the row happens inside this call, so the selection is posted for the next turn of
    // the event loop.
    const std::optional<QHRange> found = firstMatchRange(matcher);
    if (!found)
        return;
    QPointer<QHEditorViewController> self(this);
    const QHRange range = *found;
    QTimer::singleShot(0, this, [self, range, query] {
        if (self)
            self->selectFoundMatch(range, query);
    });
}

std::optional<QHRange> QHEditorViewController::firstMatchRange(const std::function<QHRange(const QString &)> &matcher)
{
    QHDocumentCore *core = m_documentModel ? m_documentModel->core() : nullptr;
    if (!core)
        return std::nullopt;
    const std::optional<QHDocumentCore::SearchMatch> match = core->firstSearchMatch(matcher);
    if (!match)
        return std::nullopt;
    // The match names its row by ID, not by index, and the index is taken from revealRow, after
    // the row has been brought into view.
    const std::optional<qsizetype> row = core->revealRow(match->rowID);
    if (!row || *row < 0 || *row >= core->paragraphs().size())
        return std::nullopt;
    // The offset counts from the row's start: a row at 120 with a match at offset 5 and length 4
    // gives {125, 4}. A result reaching past the text is rejected, since it could not be selected.
    const QHRange range { core->paragraphs().at(*row).range.location + match->offset, match->length };
    if (range.end() > textLength())
        return std::nullopt;
    return range;
}

void QHEditorViewController::selectFoundMatch(QHRange range, const QString &query)
{
    m_textView->setSelectedRange(range);
    m_textView->scrollRangeToVisible(range);
    if (QHEditorFindBar *bar = m_textView->findBar()) {
        bar->flash(range);
        // The find string the find bar's Find Next and Find Previous continue with.
        bar->findField()->setText(query);
    }
}

// Positions are kept per note ID, one for each note, and a later save replaces the earlier one. A
// document without an ID is not remembered.
void QHEditorViewController::saveCursorPosition()
{
    QHDocument *document = currentDocument();
    if (document && document->noteID)
        m_savedCursorPositions.insert(*document->noteID, m_textView->selectedRange());
}

void QHEditorViewController::restoreSavedCursorPosition()
{
    QHDocument *document = currentDocument();
    if (!document || !document->noteID || !m_savedCursorPositions.contains(*document->noteID))
        return;
    const QHRange saved = m_savedCursorPositions.value(*document->noteID);
    // The note may have become shorter since the position was saved, so it goes through
    // selectClamped and the scroll uses the range that was really selected.
    selectClamped(saved.location, saved.length);
    m_textView->scrollRangeToVisible(m_textView->selectedRange());
}

// ---- Empty state, banners and placeholders ----

QString QHEditorViewController::emptyStateHTML(const QString &message)
{
    // Turns the last "here" of the message into a link: "Click here." keeps "Click " and "." as
    // escaped text around it. Everything else is escaped because the label shows rich text, and a
    // message without the word is escaped whole.
    const qsizetype here = message.lastIndexOf(QStringLiteral("here"));
    if (here < 0)
        return message.toHtmlEscaped();
    return message.left(here).toHtmlEscaped() + QStringLiteral("<a href=\"#\" style=\"color:%1; text-decoration:underline\">here</a>")
                                                      .arg(QHEditorColors::accent().name())
        + message.mid(here + 4).toHtmlEscaped();
}

void QHEditorViewController::showEmptyState(const QString &message, std::function<void()> onClick)
{
    // Must come before the new action is stored, because removeEmptyState clears
    // m_emptyStateClickAction.
    removeEmptyState();
    m_textView->setTopAccessoryView(nullptr);
    m_emptyStateClickAction = std::move(onClick);
    auto *label = new QLabel(this);
    QFont font = label->font();
    font.setPointSizeF(15);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QHEditorColors::tertiaryLabel());
    label->setPalette(palette);
    // Only a message with an action is shown as rich text and watched for clicks. Without one the
    // message is set as plain text, so it needs no escaping.
    if (m_emptyStateClickAction) {
        label->setTextFormat(Qt::RichText);
        label->setText(emptyStateHTML(message));
        label->setCursor(Qt::PointingHandCursor);
        label->installEventFilter(this);
    } else {
        label->setTextFormat(Qt::PlainText);
        label->setText(message);
    }
    label->setObjectName(QStringLiteral("emptyState"));
    m_emptyState = label;
    label->show();
    label->raise();
    layoutOverlays();
}

void QHEditorViewController::emptyStatePlaceholderClicked()
{
    if (m_emptyStateClickAction) {
        // The action may itself show or remove a placeholder, which resets the member; the copy
        // keeps the running function alive.
        const auto action = m_emptyStateClickAction;
        action();
    }
}

bool QHEditorViewController::eventFilter(QObject *watched, QEvent *event)
{
    // The whole label acts as the click area, not just the linked word. Returning true keeps the
    // release from QLabel's own link handling.
    if (watched == m_emptyState && event->type() == QEvent::MouseButtonRelease) {
        emptyStatePlaceholderClicked();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void QHEditorViewController::removeEmptyState()
{
    // The guarded pointer turns null by itself once the widget is deleted, which is what later
    // checks of it rely on. The banner methods below work the same way.
    if (m_emptyState)
        delete m_emptyState.data();
    m_emptyStateClickAction = nullptr;
}

void QHEditorViewController::applyBannerInset()
{
    // The inset is rounded to whole pixels and compared first, so an unchanged margin sets off no
    // new layout.
    const int wanted = int(std::lround(m_bannerTopInset));
    // The cast holds because the constructor creates the text view as a QHEditorPaneTextView.
    auto *view = static_cast<QHEditorPaneTextView *>(m_textView);
    if (std::abs(view->topMargin() - wanted) <= 0)
        return;
    view->setTopMargin(wanted);
}

// With no active collection the answer is false, so notes can be edited.
bool QHEditorViewController::activeCollectionIsReadOnly()
{
    const std::optional<QHCollectionRecord> active = QHCollectionStore::shared().activeCollection();
    return active && active->mode == QHCollectionMode::readOnly;
}

QColor QHEditorViewController::bannerBackground(const QColor &blending)
{
    const QColor background = QHTheme::shared().backgroundText().toRgb();
    const QColor given = blending.toRgb();
    if (!background.isValid() || !given.isValid())
        return QHTheme::shared().backgroundText();
    // Takes three tenths of the given colour and seven tenths of the text background: a channel of
    // 1.0 over 0.5 gives 0.3 + 0.35 = 0.65. The alpha of the given colour plays no part and the
    // result is opaque, so text beneath a banner does not show through.
    const auto mix = [](float a, float b) { return 0.3f * a + 0.7f * b; };
    return QColor::fromRgbF(mix(given.redF(), background.redF()), mix(given.greenF(), background.greenF()),
        mix(given.blueF(), background.blueF()), 1.0f);
}

QWidget *QHEditorViewController::makeStripBanner(
    const QString &symbol, const QString &description, const QString &text, const QColor &background)
{
    auto *banner = new QWidget(this);
    banner->setAutoFillBackground(true);
    QPalette palette = banner->palette();
    palette.setColor(QPalette::Window, background);
    banner->setPalette(palette);
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(6);
    auto *icon = new QLabel(banner);
    icon->setFixedSize(16, 16);
    icon->setPixmap(QHSymbolImage::tinted(
        QHSymbolImage::templateImage(symbol, 16, devicePixelRatioF()), QHEditorColors::secondaryLabel()));
    icon->setAccessibleName(description);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    auto *label = bannerLabel(text, banner);
    label->setObjectName(QStringLiteral("bannerLabel"));
    row->addWidget(label, 0, Qt::AlignVCenter);
    // The stretch holds icon and text at the left; whatever a caller adds to the row afterwards
    // lands at the right end.
    row->addStretch(1);
    return banner;
}

// Lays the banner over the top of the pane and moves the text down by the inset, which is passed
// apart from the banner's height. The layout runs last because the sync toast is placed from the
// same inset.
void QHEditorViewController::placeBanner(QWidget *banner, int height, qreal inset)
{
    banner->setFixedHeight(height);
    banner->setGeometry(0, 0, width(), height);
    banner->show();
    banner->raise();
    m_bannerTopInset = inset;
    applyBannerInset();
    layoutOverlays();
}

// Called after a banner is gone; keep is true while another one may still need the room. A removed
// read-only or naming banner yields to the trash and archive flags, an archive banner to the trash
// flag, and a trash banner always gives the room back.
void QHEditorViewController::resetBannerInsetUnlessKept(bool keep)
{
    if (keep)
        return;
    m_bannerTopInset = 0;
    applyBannerInset();
}

void QHEditorViewController::showReadOnlyBanner()
{
    // A banner already up is kept, so repeated calls do not stack strips.
    if (m_readOnlyBanner)
        return;
    m_readOnlyBanner = makeStripBanner(QStringLiteral("lock.fill"), QStringLiteral("Read Only"),
        QStringLiteral("This collection is read-only"), bannerBackground(QHEditorColors::withAlpha(QHEditorColors::systemGray(), 0.15)));
    placeBanner(m_readOnlyBanner, stripBannerHeight, stripBannerInset);
}

void QHEditorViewController::removeReadOnlyBanner()
{
    if (!m_readOnlyBanner)
        return;
    delete m_readOnlyBanner.data();
    resetBannerInsetUnlessKept(m_isShowingTrashedNote || m_isShowingArchivedNote);
}

void QHEditorViewController::removeNamingBanner()
{
    // Timer and edit flag are reset even when no banner is up, so no naming state is carried over
    // to the next note.
    if (m_namingSuggestionTimer)
        m_namingSuggestionTimer->stop();
    m_userEditedNamingField = false;
    if (!m_namingBanner)
        return;
    delete m_namingBanner.data();
    m_namingTextField = nullptr;
    resetBannerInsetUnlessKept(m_isShowingTrashedNote || m_isShowingArchivedNote);
}

void QHEditorViewController::removeArchiveBanner()
{
    if (!m_archiveBanner)
        return;
    delete m_archiveBanner.data();
    resetBannerInsetUnlessKept(m_isShowingTrashedNote);
}

void QHEditorViewController::removeTrashBanner()
{
    if (!m_trashBanner)
        return;
    delete m_trashBanner.data();
    resetBannerInsetUnlessKept(false);
}

// Covers the pane while the note's file is still on its way. Text known so far is shown read-only;
// without any, a centred message takes its place.
void QHEditorViewController::showDatalessPreview(const QString &fileURL, const QString &previewText)
{
    removeDatalessPreview();
    m_datalessPreviewFileURL = fileURL;
    auto *container = new QWidget(this);
    container->setObjectName(QStringLiteral("downloadPlaceholder"));
    container->setAutoFillBackground(true);
    QPalette palette = container->palette();
    palette.setColor(QPalette::Window, QHTheme::shared().backgroundText());
    container->setPalette(palette);
    auto *column = new QVBoxLayout(container);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const bool hasText = !previewText.isEmpty();
    QWidget *strip = makeStripBanner(QStringLiteral("icloud.and.arrow.down"), QStringLiteral("Downloading"),
        hasText ? QStringLiteral("Downloading — read-only until it arrives") : QStringLiteral("Downloading…"),
        bannerBackground(QHEditorColors::withAlpha(QHEditorColors::systemGray(), 0.15)));
    // makeStripBanner makes the strip a child of the pane, so it is moved into the container and
    // goes away with it. As it does not pass through placeBanner, the text view's top inset stays
    // as it was.
    strip->setParent(container);
    strip->setFixedHeight(stripBannerHeight);
    column->addWidget(strip);
    if (hasText) {
        column->addWidget(makeReadOnlyNoteText(container, QStringLiteral("downloadPreviewText"), previewText), 1);
    } else {
        auto *message = new QLabel(QStringLiteral("This note hasn’t downloaded yet.\nIt will appear here as soon as it arrives."), container);
        message->setObjectName(QStringLiteral("downloadMessage"));
        message->setAlignment(Qt::AlignCenter);
        message->setWordWrap(true);
        message->setMaximumWidth(360);
        QPalette secondary = message->palette();
        secondary.setColor(QPalette::WindowText, QHEditorColors::secondaryLabel());
        message->setPalette(secondary);
        column->addStretch(1);
        column->addWidget(message, 0, Qt::AlignHCenter);
        column->addStretch(1);
    }
    m_datalessPreview = container;
    container->show();
    container->raise();
    layoutOverlays();
}

void QHEditorViewController::removeDatalessPreview()
{
    if (m_datalessPreview)
        delete m_datalessPreview.data();
    // Cleared even when no preview is up, so the URL never outlasts the widget.
    m_datalessPreviewFileURL.reset();
}

// ---- Trash and archive ----

void QHEditorViewController::applyEditability()
{
    // Works the state out afresh from both flags and the active collection, so callers set their
    // flag first and call this afterwards.
    m_textView->setEditable(!m_isShowingTrashedNote && !m_isShowingArchivedNote && !activeCollectionIsReadOnly());
}

void QHEditorViewController::setShowingTrashed(bool trashed, const std::optional<QUuid> &noteID)
{
    // The signal is sent only when the state really changes, while editability and banner are
    // brought up to date on every call.
    const bool changed = trashed != m_isShowingTrashedNote;
    m_isShowingTrashedNote = trashed;
    applyEditability();
    if (changed)
        emit trashOrArchiveStateChanged();
    if (!trashed) {
        removeTrashBanner();
        return;
    }
    // The naming banner takes the same strip at the top of the pane, so it makes way.
    removeNamingBanner();
    if (m_trashBanner)
        return;
    m_trashBanner = makeStripBanner(QStringLiteral("trash"), QStringLiteral("Trash"),
        QStringLiteral("This note is in the Trash"), bannerBackground(QHTheme::shared().bannerWarningBackground()));
    m_trashBanner->setObjectName(QStringLiteral("trashBanner"));
    // The ID travels with the banner as text; bannerNoteID reads it back when one of the buttons
    // is pressed.
    m_trashBanner->setProperty("noteID", noteID ? noteID->toString(QUuid::WithoutBraces) : QString());
    // The cast relies on makeStripBanner giving each strip a QHBoxLayout.
    auto *row = static_cast<QHBoxLayout *>(m_trashBanner->layout());
    auto *restore = new QPushButton(QStringLiteral("Restore"), m_trashBanner);
    auto *erase = new QPushButton(QStringLiteral("Delete Permanently"), m_trashBanner);
    row->addWidget(restore, 0, Qt::AlignVCenter);
    // The row already puts 6 between its widgets, so adding 2 makes the gap between the buttons 8.
    row->addSpacing(8 - row->spacing());
    row->addWidget(erase, 0, Qt::AlignVCenter);
    connect(restore, &QPushButton::clicked, this, &QHEditorViewController::restoreTrashedNote);
    connect(erase, &QPushButton::clicked, this, &QHEditorViewController::permanentlyDeleteTrashedNote);
    placeBanner(m_trashBanner, stripBannerHeight, stripBannerInset);
}

void QHEditorViewController::setShowingArchived(bool archived, const std::optional<QUuid> &noteID)
{
    // Follows the same course as setShowingTrashed, with a flag and a banner of its own; the two
    // flags do not reset each other.
    const bool changed = archived != m_isShowingArchivedNote;
    m_isShowingArchivedNote = archived;
    applyEditability();
    if (changed)
        emit trashOrArchiveStateChanged();
    if (!archived) {
        removeArchiveBanner();
        return;
    }
    removeNamingBanner();
    if (m_archiveBanner)
        return;
    m_archiveBanner = makeStripBanner(QStringLiteral("archivebox"), QStringLiteral("Archived"),
        QStringLiteral("This note is archived"), bannerBackground(QHEditorColors::withAlpha(QHEditorColors::systemGray(), 0.15)));
    m_archiveBanner->setObjectName(QStringLiteral("archiveBanner"));
    m_archiveBanner->setProperty("noteID", noteID ? noteID->toString(QUuid::WithoutBraces) : QString());
    auto *unarchive = new QPushButton(QStringLiteral("Unarchive"), m_archiveBanner);
    static_cast<QHBoxLayout *>(m_archiveBanner->layout())->addWidget(unarchive, 0, Qt::AlignVCenter);
    connect(unarchive, &QPushButton::clicked, this, &QHEditorViewController::unarchiveNote);
    placeBanner(m_archiveBanner, stripBannerHeight, stripBannerInset);
}

std::optional<QUuid> QHEditorViewController::bannerNoteID(const QWidget *banner)
{
    if (!banner)
        return std::nullopt;
    const QUuid id = QUuid::fromString(banner->property("noteID").toString());
    // A property without a valid UUID parses to a null ID, which is reported as no ID, and the
    // button handlers then stop.
    if (id.isNull())
        return std::nullopt;
    return id;
}

// Null means either that no row has this ID or that the index could not be read; callers treat
// both alike.
std::shared_ptr<QHNote> QHEditorViewController::fetchNoteRow(const QUuid &id)
{
    try {
        auto context = QHModelContainer::shared().newContext();
        const auto found = context->fetch<QHNote>({ QHPredicate::equal(QStringLiteral("id"), id), {}, {} });
        return found.isEmpty() ? nullptr : found.first();
    } catch (const QHError &) {
        return nullptr;
    }
}

void QHEditorViewController::restoreTrashedNote()
{
    const std::optional<QUuid> id = bannerNoteID(m_trashBanner);
    if (!id)
        return;
    const std::shared_ptr<QHNote> row = fetchNoteRow(*id);
    if (!row)
        return;
    // The file is looked for before the command runs, so a note whose file is gone ends in an
    // explanation and its banner stays up.
    const QString file = row->fileURL().value_or(QString());
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        if (window()) {
            QHAlert alert { QStringLiteral("Cannot Restore"),
                QStringLiteral("This note has been permanently deleted on another device and can no longer be restored."),
                QHAlert::Style::informational, { QStringLiteral("OK") } };
            alert.runModal();
        }
        return;
    }
    const QHNoteWriteReport report = runNoteCommand(noteCommands().restore, *id, window());
    // Only a report that names this note as succeeded changes the pane; after a failure the note
    // still shows as trashed.
    if (!report.succeeded().contains(*id))
        return;
    // Compared before dismissTrashedNotePage, which resets the page's note ID.
    const bool fromTrashPage = m_trashedNotePageNoteID == id;
    dismissTrashedNotePage();
    // dismissTrashedNotePage returns early when no page is up, as when the note is shown in the
    // editor itself, so flag, editability and banner are dealt with here as well.
    m_isShowingTrashedNote = false;
    applyEditability();
    removeTrashBanner();
    QHNotificationCenter::defaultCenter().post(QStringLiteral("com.quillhive.tagsChanged"));
    QHNotificationCenter::defaultCenter().post(QStringLiteral("qhNoteRestoredFromBanner"), nullptr,
        { { QStringLiteral("noteID"), QVariant::fromValue(*id) }, { QStringLiteral("fromTrashPage"), fromTrashPage } });
}

void QHEditorViewController::permanentlyDeleteTrashedNote()
{
    const std::optional<QUuid> id = bannerNoteID(m_trashBanner);
    if (!id || !window())
        return;
    if (!confirmPermanentDelete())
        return;
    const QHNoteWriteReport report = runNoteCommand(noteCommands().permanentlyDelete, *id, window());
    if (!report.succeeded().contains(*id))
        return;
    // Read now for the signal at the end, since dismissing the page clears the ID it is compared
    // with.
    const bool fromTrashPage = m_trashedNotePageNoteID == id;
    dismissTrashedNotePage();
    m_isShowingTrashedNote = false;
    applyEditability();
    removeTrashBanner();
    // The note is gone from disk, so the pane goes back to an empty model, without a message,
    // before others are notified.
    detach();
    QHNotificationCenter::defaultCenter().post(QStringLiteral("com.quillhive.tagsChanged"));
    // Deleted from the trashed-note page: the list moves on to its first note.
    if (fromTrashPage)
        emit deletedFromTrashedNotePage();
}

bool QHEditorViewController::confirmPermanentDelete()
{
    const QHAlert alert { QStringLiteral("Permanently delete this note?"),
        QStringLiteral("This action cannot be undone. The note and its backing file will be removed from disk."),
        QHAlert::Style::critical, { QStringLiteral("Delete"), QStringLiteral("Cancel") } };
    // The result is compared with 0, the place of "Delete" in the button list; any other answer
    // leaves the note alone.
    return alert.runModal() == 0;
}

void QHEditorViewController::unarchiveNote()
{
    const std::optional<QUuid> id = bannerNoteID(m_archiveBanner);
    // The note must still have a row in the index; unlike restoring from the Trash, its file is
    // not checked here.
    if (!id || !fetchNoteRow(*id))
        return;
    const QHNoteWriteReport report = runNoteCommand(noteCommands().unarchive, *id, window());
    if (!report.succeeded().contains(*id))
        return;
    m_isShowingArchivedNote = false;
    applyEditability();
    removeArchiveBanner();
}

// ---- Flash and toast ----

QWidget *QHEditorViewController::makePill(
    QWidget *parent, const QString &symbol, const QString &description, const QColor &tint, const QColor &background, const QString &text)
{
    auto *pill = new QFrame(parent);
    pill->setObjectName(QStringLiteral("pill"));
    pill->setStyleSheet(QStringLiteral("QFrame#pill { background-color: %1; border-radius: 6px; }").arg(background.name(QColor::HexArgb)));
    pill->setFixedHeight(28);
    auto *row = new QHBoxLayout(pill);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(6);
    auto *icon = new QLabel(pill);
    icon->setFixedSize(14, 14);
    icon->setPixmap(QHSymbolImage::tinted(QHSymbolImage::templateImage(symbol, 14, devicePixelRatioF()), tint));
    icon->setAccessibleName(description);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    auto *label = new QLabel(text, pill);
    label->setObjectName(QStringLiteral("pillLabel"));
    QFont font = label->font();
    font.setPointSizeF(11);
    font.setWeight(QFont::Medium);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QHEditorColors::secondaryLabel());
    label->setPalette(palette);
    row->addWidget(label, 0, Qt::AlignVCenter);
    // The pill starts fully transparent, and this effect is what fade animates later. Without it a
    // pill would neither fade in nor out.
    auto *opacity = new QGraphicsOpacityEffect(pill);
    opacity->setOpacity(0);
    pill->setGraphicsEffect(opacity);
    pill->adjustSize();
    return pill;
}

namespace {

void fade(QWidget *view, qreal to, int milliseconds, std::function<void()> done = {})
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(view->graphicsEffect());
    // A view without an opacity effect cannot fade, so the closing step runs at once; otherwise a
    // view waiting to be deleted would stay.
    if (!effect) {
        if (done)
            done();
        return;
    }
    // No start value is set, so the fade begins at the current opacity: a pill dismissed halfway
    // through its fade-in goes down from there.
    auto *animation = new QPropertyAnimation(effect, "opacity", view);
    animation->setDuration(milliseconds);
    animation->setEndValue(to);
    // The view is the connection's context object, so the step is not called once the view has
    // been destroyed.
    if (done)
        QObject::connect(animation, &QPropertyAnimation::finished, view, std::move(done));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

void QHEditorViewController::showTimedOverlay(
    TimedOverlay QHEditorViewController::*overlay, QWidget *pill, int fadeInMilliseconds, int shownMilliseconds)
{
    // The pointer to member lets the flash and the toast share this code, each with its own slot.
    // Slot and timer are overwritten here, so the caller dismisses the previous pill first.
    TimedOverlay &shown = this->*overlay;
    shown.view = pill;
    pill->show();
    pill->raise();
    layoutOverlays();
    fade(pill, 1, fadeInMilliseconds);
    shown.dismissTimer = new QTimer(this);
    shown.dismissTimer->setSingleShot(true);
    connect(shown.dismissTimer, &QTimer::timeout, this, [this, overlay] { dismissTimedOverlay(overlay); });
    // The timer starts together with the fade-in, so a flash with 200 and 1500 is fully opaque for
    // about 1300 ms before it begins to fade out.
    shown.dismissTimer->start(shownMilliseconds);
}

void QHEditorViewController::dismissTimedOverlay(TimedOverlay QHEditorViewController::*overlay)
{
    TimedOverlay &shown = this->*overlay;
    // The timer goes first, whether it has just fired or the pill is dismissed early, so it cannot
    // fire later for a newer pill in the same slot.
    if (shown.dismissTimer) {
        shown.dismissTimer->stop();
        shown.dismissTimer->deleteLater();
        shown.dismissTimer = nullptr;
    }
    QPointer<QWidget> view = shown.view;
    if (!view)
        return;
    QPointer<QHEditorViewController> self(this);
    fade(view, 0, shown.fadeOutMilliseconds, [self, view, overlay] {
        if (!view)
            return;
        // A new pill may have taken the slot while this one was fading. The slot is emptied only
        // if it still holds this view, so the newer pill stays known to the layout.
        if (self && (self.data()->*overlay).view == view)
            (self.data()->*overlay).view = nullptr;
        view->deleteLater();
    });
}

void QHEditorViewController::showEditorFlash(const QString &message)
{
    dismissEditorFlash();
    QWidget *flash = makePill(this, QStringLiteral("exclamationmark.triangle"), QString(), QHEditorColors::systemOrange(),
        QHEditorColors::withAlpha(QHEditorColors::systemOrange(), 0.15), message);
    flash->setObjectName(QStringLiteral("editorFlash"));
    showTimedOverlay(&QHEditorViewController::m_editorFlash, flash, 200, 1500);
}

void QHEditorViewController::dismissEditorFlash()
{
    dismissTimedOverlay(&QHEditorViewController::m_editorFlash);
}

void QHEditorViewController::showSyncToast(const QString &deviceName, const QString &message)
{
    dismissSyncToast();
    // A given message wins over the device name: with the name "Desk" and no message the toast
    // reads "Updated from Desk", and with neither it falls back to a general text.
    const QString text = !message.isEmpty() ? message
        : !deviceName.isEmpty()             ? QStringLiteral("Updated from ") + deviceName
                                            : QStringLiteral("Updated externally");
    QWidget *toast = makePill(this, QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("Synced"),
        QHEditorColors::accent(), QHTheme::shared().bannerAccentBackground(), text);
    toast->setObjectName(QStringLiteral("syncToast"));
    showTimedOverlay(&QHEditorViewController::m_syncToast, toast, 250, 3000);
}

void QHEditorViewController::dismissSyncToast()
{
    dismissTimedOverlay(&QHEditorViewController::m_syncToast);
}

// Banner colours are mixed with the theme's background when a banner is made, so a theme change
// has to mix them again. The sources must match those used where each banner is created; banners
// not up are skipped.
void QHEditorViewController::refreshBannerColors()
{
    const auto recolour = [](QWidget *banner, const QColor &colour) {
        if (!banner)
            return;
        QPalette palette = banner->palette();
        palette.setColor(QPalette::Window, colour);
        banner->setPalette(palette);
    };
    const QColor gray = bannerBackground(QHEditorColors::withAlpha(QHEditorColors::systemGray(), 0.15));
    recolour(m_trashBanner, bannerBackground(QHTheme::shared().bannerWarningBackground()));
    recolour(m_conflictBanner, bannerBackground(QHTheme::shared().bannerWarningBackground()));
    recolour(m_archiveBanner, gray);
    recolour(m_readOnlyBanner, gray);
    recolour(m_namingBanner, bannerBackground(QHTheme::shared().bannerAccentBackground()));
}

void QHEditorViewController::applyTheme()
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QHTheme::shared().backgroundText());
    setPalette(palette);
    setAutoFillBackground(true);
    refreshBannerColors();
    // The constructor applies the theme before it installs the status bar, hence the check.
    if (m_statusBar)
        m_statusBar->applyTheme();
    if (m_trashedNotePage && m_trashedNotePageNoteID && m_trashedNotePageBody)
        showTrashedNotePage(*m_trashedNotePageNoteID, *m_trashedNotePageBody);
}

// ---- What the text view tells its delegate ----

void QHEditorViewController::openLink(const QString &target)
{
    emit openLinkRequested(target);
}

void QHEditorViewController::openNote(const QString &id)
{
    emit openNoteRequested(id);
}

void QHEditorViewController::createNote(const QString &typedText)
{
    emit createAndOpenNoteRequested(typedText);
}

// ---- Layout ----

void QHEditorViewController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutOverlays();
}

void QHEditorViewController::layoutOverlays()
{
    // isHidden is asked instead of isVisible because a bar in a window not yet shown is not
    // visible but still needs its room.
    const int barSpace = m_statusBar && !m_statusBar->isHidden() ? m_statusBar->height() : 0;
    m_textView->setGeometry(rect().adjusted(0, 0, 0, -barSpace));
    if (barSpace > 0)
        m_statusBar->setGeometry(0, height() - barSpace, width(), barSpace);
    // Banners span the full width and keep the height they were given. They share the same place,
    // so the one raised last is on top.
    for (QWidget *banner : { m_readOnlyBanner.data(), m_trashBanner.data(), m_archiveBanner.data(), m_namingBanner.data(),
             m_conflictBanner.data() }) {
        if (banner)
            banner->setGeometry(0, 0, width(), banner->height());
    }
    // The trashed-note page and the download preview fill the whole pane, the status bar's area
    // included.
    if (m_trashedNotePage)
        m_trashedNotePage->setGeometry(rect());
    if (m_datalessPreview)
        m_datalessPreview->setGeometry(rect());
    if (m_emptyState) {
        m_emptyState->adjustSize();
        const QSize size = m_emptyState->sizeHint();
        m_emptyState->setGeometry(
            (width() - size.width()) / 2, (height() - size.height()) / 2 - emptyStateLift, size.width(), size.height());
    }
    // Sits in the lower right corner, 12 from both edges: in a pane of 800 by 600 a flash 200 wide
    // is placed at 588, 560.
    if (QWidget *flash = m_editorFlash.view) {
        flash->adjustSize();
        const QSize size = flash->sizeHint();
        flash->setGeometry(width() - 12 - size.width(), height() - 12 - 28, size.width(), 28);
    }
    placePartsOfSpeechPill();
    if (QWidget *toast = m_syncToast.view) {
        toast->adjustSize();
        const QSize size = toast->sizeHint();
        // Centred and 8 below the banner inset, so the toast does not cover a banner; with an
        // inset of 30 its top is at 38.
        toast->setGeometry((width() - size.width()) / 2, int(m_bannerTopInset) + 8, size.width(), 28);
    }
}

// ---- Text view services ----

void QHEditorViewController::updateRevealedMarkdown(bool editorFocused)
{
    updateMarkdownReveal(editorFocused ? RevealReason::focusGained : RevealReason::focusLost);
}

void QHEditorViewController::settleSelectionAfterEdit()
{
    // An edit is treated like a caret move, so nothing is revealed unless the text view has the
    // focus.
    updateMarkdownReveal(RevealReason::caretChanged);
}

// Keeps at most one range of hidden Markdown revealed, the one QHHiddenMarkdown finds at the
// selection, and hides it again when the focus leaves.
void QHEditorViewController::updateMarkdownReveal(RevealReason reason)
{
    macOSLayoutManager &manager = m_textView->layoutManager();
    // During a reload nothing is touched; selectionDidChange posts refreshCaretParagraph to catch
    // up afterwards.
    if (!manager.hidesMarkdown() || (m_documentModel && m_documentModel->isReloading()))
        return;
    // A gained focus is taken from the reason itself, while a caret move counts only if the text
    // view is first responder. A lost focus never follows.
    const bool follow = reason == RevealReason::focusGained
        || (reason == RevealReason::caretChanged && m_textView->isFirstResponder());
    const QHRange old = manager.revealedMarkdown();
    if (!follow) {
        if (old != QHNotFoundRange) {
            manager.setRevealedMarkdown(QHNotFoundRange);
            manager.invalidateDisplay(old);
            m_textView->viewport()->update();
        }
        return;
    }
    QHTextStorage *storage = m_textView->textStorage();
    if (!storage)
        return;
    const QString text = storage->string();
    const QHRange selection = m_textView->selectedRange();
    const qsizetype caret = std::min(selection.location, text.size());
    const QHRange paragraph = QHEditorTextView::textLineOf(text, caret);
    QHRange wanted = QHNotFoundRange;
    // A selection that runs past the line it starts in reveals nothing, so wanted stays
    // QHNotFoundRange.
    if (paragraph.end() >= selection.end()) {
        if (const std::optional<QHRange> range = QHHiddenMarkdown::revealRange(selection, storage->attributedString(), paragraph))
            wanted = *range;
    }
    // Ends here for the frequent caret moves that change nothing, without a repaint.
    if (wanted == old)
        return;
    manager.setRevealedMarkdown(wanted);
    // Both ranges need a new display: the old one to hide its marks again, the new one to show
    // them.
    if (old != QHNotFoundRange)
        manager.invalidateDisplay(old);
    if (wanted != QHNotFoundRange)
        manager.invalidateDisplay(wanted);
    m_textView->viewport()->update();
}

void QHEditorViewController::jumpToRow(const QUuid &id)
{
    QHDocumentCore *core = m_documentModel ? m_documentModel->core() : nullptr;
    if (!core)
        return;
    // Opens what hides the row and gives its index, which is checked against the present rows
    // before the range is read.
    const std::optional<qsizetype> index = core->revealRow(id);
    if (!index || *index < 0 || *index >= core->paragraphs().size())
        return;
    revealAndHighlightRangeLater(core->paragraphs().at(*index).range);
}

// ---- Selection changes ----

void QHEditorViewController::scheduleOnce(bool &flag, std::function<void()> work)
{
    // Several requests in one turn of the event loop become one run. The flag must be a member of
    // this controller: its address is kept, and it is written to later only if the controller is
    // still alive.
    if (flag)
        return;
    flag = true;
    QPointer<QHEditorViewController> self(this);
    bool *pending = &flag;
    QTimer::singleShot(0, this, [self, pending, work = std::move(work)] {
        if (!self)
            return;
        *pending = false;
        // The flag is lowered before this call, so the work may schedule itself again.
        work();
    });
}

void QHEditorViewController::selectionDidChange()
{
    updateMarkdownReveal(RevealReason::caretChanged);
    // During a reload the caret's attributes are left alone and one refresh is posted, however
    // often the selection changes meanwhile.
    if (m_documentModel && m_documentModel->isReloading()) {
        scheduleOnce(m_caretParagraphRefreshPending, [this] { refreshCaretParagraph(); });
    } else {
        m_textView->refreshTypingAttributesForCaret();
        const QHRange selection = m_textView->selectedRange();
        QHTextStorage *storage = m_textView->textStorage();
        const qsizetype length = storage ? storage->length() : 0;
        QHDocumentCore *core = m_documentModel ? m_documentModel->core() : nullptr;
        // Selecting the whole text leaves folds closed; any other selection may open the fold it
        // falls into. In an empty note the caret itself counts as the whole text.
        if (core && !(selection.location == 0 && selection.length == length))
            core->unfoldIfNeeded(selection);
    }
}

void QHEditorViewController::refreshCaretParagraph()
{
    // If the reload is still going when the posted refresh runs, it gives up and does not schedule
    // itself again.
    if (m_documentModel && m_documentModel->isReloading())
        return;
    updateMarkdownReveal(RevealReason::caretChanged);
    m_textView->refreshTypingAttributesForCaret();
}

bool QHEditorViewController::isCommentParagraph(const Paragraph &paragraph, const QString &text)
{
    if (paragraph.inComment || paragraph.type == ParagraphType::htmlCommentOpen()
        || paragraph.type == ParagraphType::htmlCommentClose())
        return true;
    // Rows and text are passed in separately, so a row that ends beyond this text is answered with
    // false.
    if (paragraph.range.end() > text.size())
        return false;
    const QString line = text.mid(paragraph.range.location, paragraph.range.length).trimmed();
    // The opening mark has 4 characters and the closing mark 3, so a whole comment needs at least
    // 7. Without the size test "<!-->" would pass, because its dashes serve both ends.
    return line.size() > 6 && line.startsWith(QStringLiteral("<!--")) && line.endsWith(QStringLiteral("-->"));
}

// Lists the parts of the enclosing range that lie in code or tables, in document order. Each is
// cut to that range: for {10, 20} a code row at {5, 10} gives {10, 5}, and rows that only touch it
// are left out.
QList<QHRange> QHEditorViewController::writingToolsIgnoredRanges(QHRange enclosing) const
{
    QList<QHRange> ranges;
    QHDocumentCore *core = m_documentModel ? m_documentModel->core() : nullptr;
    if (!core)
        return ranges;
    for (const Paragraph &paragraph : core->paragraphs()) {
        const qsizetype start = std::max(paragraph.range.location, enclosing.location);
        const qsizetype end = std::min(paragraph.range.end(), enclosing.end());
        if (end <= start)
            continue;
        if (paragraph.inCodeBlock || paragraph.type == ParagraphType::codeBlockFence() || paragraph.inTable)
            ranges.append({ start, end - start });
    }
    return ranges;
}

// ---- The trashed-note page ----

void QHEditorViewController::showTrashedNotePage(const QUuid &noteID, const QString &body)
{
    // Asked before the old page is deleted, since its focus goes with it.
    const bool focusWasOnPage = m_trashedNotePage && m_trashedNotePage->isAncestorOf(QApplication::focusWidget());
    removeDatalessPreview();
    dismissTrashedNotePage();
    // Lowered, with the banner removed, so that setShowingTrashed below sees a change, emits its
    // signal and builds a banner that carries this note's ID.
    m_isShowingTrashedNote = false;
    applyEditability();
    removeTrashBanner();

    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("trashedNotePage"));
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, QHTheme::shared().backgroundText());
    page->setPalette(palette);
    auto *column = new QVBoxLayout(page);
    // The top margin leaves room for the trash banner, which lies over the page.
    column->setContentsMargins(0, int(stripBannerInset), 0, 0);
    QLabel *text = makeReadOnlyNoteText(page, QStringLiteral("trashedNoteText"), body);
    column->addWidget(text, 1);
    m_trashedNotePage = page;
    m_trashedNotePageNoteID = noteID;
    m_trashedNotePageBody = body;
    page->show();
    layoutOverlays();
    // Comes after the page is shown, because placing the banner raises it above the page; the
    // other way round the page would cover the Restore and Delete buttons.
    setShowingTrashed(true, noteID);
    // The editor is now covered, so keyboard focus that was there or on the previous page moves to
    // the new text; focus elsewhere in the window is left alone.
    if (focusWasOnPage || m_textView->hasFocus())
        text->setFocus();
}

// Without a page nothing happens, not even to the flag or banner, so callers that must leave the
// trashed state for certain reset those themselves.
void QHEditorViewController::dismissTrashedNotePage()
{
    if (!m_trashedNotePage)
        return;
    delete m_trashedNotePage.data();
    m_trashedNotePageNoteID.reset();
    m_trashedNotePageBody.reset();
    m_isShowingTrashedNote = false;
    applyEditability();
    removeTrashBanner();
    // Runs after the page and its state are gone, so the properties block is refreshed for the
    // editor that shows again.
    refreshPropertiesBlock();
}
