// The editor's formatting and structure commands, their menu validation and the link copies.
// Each command reads the text view's selection and makes one call on the document core or the
// text view; refusals leave the note unchanged.

#include "QHEditorViewController.h"

#include "QHCore/Bike/QHBikeLink.h"
#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/NoteFiles/QHDeepLink.h"
#include "QHCore/StructuralEdits/QHTextStyleHelper.h"
#include "QHPlatform/QHUnicode.h"
#include "QHPlatform/QHUuidText.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHOutlineFiles.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/EditorTextView/QHEditorPanels.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/Editor/QHEditorStatusBar.h"
#include "Quillhive/Editor/QHMoveToPanel.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "QHPlatform/QHNotificationCenter.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QMimeData>
#include <QScrollBar>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace {

// The paragraph of the text holding location, with its final newline.
QHRange paragraphRange(const QString &text, qsizetype location)
{
    // A location past either end is pulled back to it, so the searches below start inside the
    // text.
    location = std::clamp<qsizetype>(location, 0, text.size());
    // Location 0 needs its own case, because lastIndexOf takes -1 as the last character and would
    // search from the end. In "ab\ncd" location 3 finds the newline at 2 and gives start 3, length
    // 2; location 2, on the newline itself, gives start 0, length 3.
    const qsizetype start = location == 0 ? 0 : text.lastIndexOf(u'\n', location - 1) + 1;
    const qsizetype newline = text.indexOf(u'\n', location);
    const qsizetype end = newline < 0 ? text.size() : newline + 1;
    return { start, end - start };
}

// A short one-line label for a Markdown link.
void putOnClipboard(const QString &text, bool asURL)
{
    auto *data = new QMimeData;
    data->setText(text);
    // The text form stays alongside the URL, so the link can be pasted into plain text as well as
    // into places that accept URLs.
    if (asURL)
        data->setUrls({ QUrl(text) });
    QApplication::clipboard()->clear();
    // The clipboard takes ownership of the data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(data);
}

bool isTask(const Paragraph &paragraph)
{
    using Case = ParagraphType::Case;
    const Case kind = paragraph.type.kind;
    return kind == Case::task || kind == Case::doneTask || kind == Case::inProgressTask || kind == Case::cancelledTask;
}

} // namespace

// ---- Registration ----

void QHEditorViewController::registerCommands()
{
    using Handler = QHCommandRouter::Handler;
    // Commands built with the helper below share this one validator, which tells them apart by the
    // action's name. A new command that needs more than canChangeText must get its own case in
    // validateMenuItem.
    const auto validate = [this](QAction *item) { return validateMenuItem(item); };
    const auto command = [validate](std::function<void()> body) {
        return Handler { [body](QAction *) { body(); }, validate };
    };
    QHCommandRouter::Handlers handlers {
        { QStringLiteral("toggleBold:"), command([this] { toggleStyle(TextStyle::bold); }) },
        { QStringLiteral("toggleItalic:"), command([this] { toggleStyle(TextStyle::italic); }) },
        { QStringLiteral("toggleStrikethrough:"), command([this] { toggleStyle(TextStyle::strikethrough); }) },
        { QStringLiteral("toggleHighlight:"), command([this] { toggleStyle(TextStyle::highlight); }) },
        { QStringLiteral("toggleInlineCode:"), command([this] { toggleStyle(TextStyle::inlineCode); }) },
        { QStringLiteral("clearFormatting:"), command([this] { clearFormatting(); }) },
        { QStringLiteral("setHeadingPlain:"), command([this] { setHeadingLevel(0); }) },
        { QStringLiteral("insertCodeBlock:"), command([this] { insertCodeBlock(); }) },
        { QStringLiteral("insertCommentBlock:"),
            command([this] {
                // This body calls the text view directly, so it makes the check that the other
                // editing commands make in their own methods.
                if (canChangeText())
                    m_textView->insertCommentBlock();
            }) },
        { QStringLiteral("toggleHoist:"), command([this] { toggleHoist(); }) },
        { QStringLiteral("foldRow:"), command([this] { performRowFold(RowFoldMode::fold); }) },
        { QStringLiteral("unfoldRow:"), command([this] { performRowFold(RowFoldMode::unfold); }) },
        { QStringLiteral("foldRowCompletely:"), command([this] { performRowFold(RowFoldMode::foldCompletely); }) },
        { QStringLiteral("unfoldRowCompletely:"),
            command([this] { performRowFold(RowFoldMode::unfoldCompletely); }) },
        { QStringLiteral("copyNoteLink:"), command([this] { copyNoteLink(); }) },
        { QStringLiteral("copyTaskLink:"), command([this] { copyTaskLink(); }) },
        { QStringLiteral("copyBikeRowLink:"), command([this] { copyBikeRowLink(); }) },
        { QStringLiteral("insertGFMTable:"), command([this] { insertTable(); }) },
        // Table ▸ Edit Table…: the table at the caret, in the sheet.
        { QStringLiteral("editTable:"),
            Handler { [this](QAction *) { m_textView->editTable(); },
                [this](QAction *) {
                    // Has its own validator because the text view must also agree that its table
                    // can be edited, which validateMenuItem does not ask.
                    return isEditableNote() && tableHandler()
                        && m_textView->validateMenuItem(QStringLiteral("editTable:"), {});
                } } },
        { QStringLiteral("moveRowsTo:"), command([this] { showMoveToPanel(); }) },
        { QStringLiteral("refreshActivitySummary:"), command([this] { refreshActivitySummary(); }) },
        { QStringLiteral("insertOverdueTasks:"), command([this] { insertOverdueTasks(); }) },
    };
    // Level is captured by value, so each handler keeps its own number from 1 to 6. Level 0 is the
    // plain command registered above.
    for (int level = 1; level <= 6; ++level)
        handlers.insert(QStringLiteral("setHeading%1:").arg(level), command([this, level] { setHeadingLevel(level); }));
    QHCommandRouter::registerHandlers(this, handlers);
    installPropertiesBlock();
    installAttachments();
    registerVersionCommands();
    installLanguagePicker();
    installLinkEditor();
}

// ---- Status bar ----

void QHEditorViewController::installStatusBar()
{
    m_statusBar = new QHEditorStatusBar(this, this);
    connect(m_textView, &QHEditorTextView::selectionChanged, m_statusBar, &QHEditorStatusBar::editorSelectionDidChange);
    // Text that changes under a caret that stays (a reload, a conflict's side shown) is counted too.
    connect(m_textView, &QHEditorTextView::textChanged, m_statusBar, [this] { m_statusBar->scheduleWordCount(m_textView->string()); });
    // The bar is refreshed in full whenever a note is presented, because its capabilities and
    // external label belong to the document, not to the selection.
    connect(this, &QHEditorViewController::notePresented, this, &QHEditorViewController::refreshStatusBarForDocument);
    m_statusBar->setVisible(QHEditorSettings::shared().statusBarVisible());
}

void QHEditorViewController::refreshStatusBarForDocument()
{
    const QHDocument *document = currentDocument();
    m_statusBar->applyCapabilities(m_textView->editorCapabilities());
    // An ordinary note, or no document, sets an empty label, which clears the one left by an
    // external file shown before.
    m_statusBar->setExternalLabel(document && (document->isExternalBike || document->isExternalPlain)
            ? externalStatusLabel(*document)
            : QString());
    // Called directly, since presenting a note need not come with a selection signal.
    m_statusBar->editorSelectionDidChange();
}

// ---- Validation ----

bool QHEditorViewController::isEditableNote() const
{
    // Says only that a note is open and is neither trashed nor archived. A note in a read-only
    // collection passes too, so copying links, hoisting and folding still work there; commands
    // that change text must ask canChangeText.
    return m_documentModel && m_documentModel->currentDocument() && !m_isShowingTrashedNote
        && !m_isShowingArchivedNote;
}

bool QHEditorViewController::canChangeText() const
{
    if (!isEditableNote())
        return false;
    const QHDocument *document = m_documentModel->currentDocument();
    // An external file does not fall under the active collection's read-only state, so that state
    // is asked only for the other notes.
    const bool external = document->isExternalBike || document->isExternalPlain;
    return external || !activeCollectionIsReadOnly();
}

// The first case that matches the action decides, and actions without a case need only
// canChangeText. Menu state is not the sole guard: the editing methods check again for themselves,
// as they can be called by other routes.
bool QHEditorViewController::validateMenuItem(QAction *item) const
{
    const QString action = QHCommandRouter::action(item);
    const QHDocument *document = m_documentModel ? m_documentModel->currentDocument() : nullptr;
    if (action.isEmpty())
        return isEditableNote();
    // isEditableNote has to come first in these conditions, because it is what guarantees that
    // document is not null when its flags are read.
    if (action == QLatin1String("copyTaskLink:"))
        return isEditableNote() && !document->isExternalBike && !document->isExternalPlain && caretIsOnTask();
    if (action == QLatin1String("copyNoteLink:"))
        return isEditableNote();
    if (action == QLatin1String("copyBikeRowLink:"))
        return isEditableNote() && document->isExternalBike;
    // Both commands are offered only in a note that has a daily date, and only while its text may
    // change.
    if (action == QLatin1String("refreshActivitySummary:") || action == QLatin1String("insertOverdueTasks:"))
        return document && document->dailyDate && !m_isShowingTrashedNote && !m_isShowingArchivedNote
            && canChangeText();
    if (action == QLatin1String("insertGFMTable:"))
        return canChangeText() && m_textView->editorCapabilities().tables && hasTableSheet();
    if (action == QLatin1String("insertCommentBlock:"))
        return canChangeText() && m_textView->editorCapabilities().footnotesAndComments;
    if (action == QLatin1String("toggleNoteProperties:")) {
        // The title is set even when the command ends up disabled, so it matches the block's state
        // each time the item is validated.
        item->setText(isPropertiesBlockOpen() ? QStringLiteral("Hide Properties") : QStringLiteral("Show Properties"));
        return propertiesAvailable();
    }
    if (action == QLatin1String("addPropertyFromPalette:"))
        return propertiesAvailable() && canChangeText();
    // Hoisting and folding only change what shows.
    static const QStringList viewCommands { QStringLiteral("toggleHoist:"), QStringLiteral("foldRow:"),
        QStringLiteral("unfoldRow:"), QStringLiteral("foldRowCompletely:"), QStringLiteral("unfoldRowCompletely:") };
    if (viewCommands.contains(action))
        return isEditableNote();
    return canChangeText();
}

// ---- Styles and headings ----

void QHEditorViewController::toggleStyle(TextStyle style)
{
    QHDocumentCore *core = m_documentModel ? m_documentModel->core() : nullptr;
    // The core has to exist and the note has to be changeable; otherwise the command does nothing,
    // without a beep. The other formatting commands follow the same rule.
    if (!core || !canChangeText())
        return;
    core->toggleStyle(style, m_textView->selectedRange());
}

void QHEditorViewController::clearFormatting()
{
    QHDocumentCore *core = m_documentModel ? m_documentModel->core() : nullptr;
    if (!core || !canChangeText())
        return;
    core->clearAllFormatting(m_textView->selectedRange());
}

// Level 0 makes the paragraph plain and 1 to 6 set a heading; other values are ignored. Paragraphs
// with text are left to the core, which gets the whole selection, while an empty line gets its
// marker typed into it by the text view.
void QHEditorViewController::setHeadingLevel(int level)
{
    QHDocumentCore *core = m_documentModel ? m_documentModel->core() : nullptr;
    if (!core || !canChangeText() || level < 0 || level > 6)
        return;
    const QHRange selection = m_textView->selectedRange();
    const QString text = m_textView->string();
    QHRange paragraph = paragraphRange(text, selection.location);
    // Only the paragraph at the start of the selection is tested. Spaces alone count as empty, so
    // such a line takes the typed route below.
    if (!QHUnicode::trimmedWhitespaceAndNewlines(text.mid(paragraph.location, paragraph.length)).isEmpty()) {
        core->setHeadingLevel(level, selection);
        return;
    }
    // An empty line has no heading to remove.
    if (level == 0)
        return;
    // The final newline is left out of the replaced range, or the marker would join this line to
    // the next. Level 2 on a line of two spaces replaces just those spaces and leaves "## " with
    // the newline still after it.
    if (paragraph.length > 0 && text.at(paragraph.end() - 1) == u'\n')
        --paragraph.length;
    m_textView->setSelectedRange(paragraph);
    m_textView->insertText(QString(level, u'#') + u' ', paragraph);
}

// ---- Blocks ----

void QHEditorViewController::insertCodeBlock()
{
    if (!canChangeText())
        return;
    // With a selection, the selected text is wrapped in a fence; an empty fence is inserted only
    // at a bare caret.
    if (m_textView->selectedRange().length > 0) {
        m_textView->wrapSelectionInCodeFence();
        return;
    }
    const std::optional<QHEditorTextView::InsertedBlock> inserted
        = m_textView->insertBlock(QStringLiteral("```\n\n```"));
    if (!inserted)
        return;
    // The caret goes to the empty line inside the fence: three backticks and a newline make 4. If
    // insertBlock had to put a newline in front, one more is added, so a block placed at 10 gives
    // 14 without it and 15 with it. The minimum keeps the caret within the text.
    const qsizetype caret = inserted->location + 4 + (inserted->text.startsWith(u'\n') ? 1 : 0);
    m_textView->setSelectedRange({ std::min(caret, m_textView->string().size()), 0 });
}

// ---- Hoisting and folds ----

void QHEditorViewController::toggleHoist()
{
    QHDocumentCore *core = m_documentModel ? m_documentModel->core() : nullptr;
    if (!core || !isEditableNote()) {
        QApplication::beep();
        return;
    }
    // Only the start of the selection counts, so a selection over several rows hoists the row it
    // begins in.
    const std::optional<qsizetype> index = core->findParagraphIndex({ m_textView->selectedRange().location, 0 });
    const bool names = index && *index >= 0 && *index < core->paragraphs().size();
    // This test comes before the hoisting one: a caret on the row that is already hoisted means
    // leave, not hoist it again.
    if (core->isHoisted() && names && core->paragraphs().at(*index).id == core->hoistedRootID()) {
        core->unhoist();
        return;
    }
    // While hoisted, a caret on another row that can be hoisted goes deeper. A row that cannot be
    // hoisted falls through to the last step, which leaves the hoist if there is one and otherwise
    // beeps.
    if (names && core->isMeaningfullyHoistable(*index)) {
        if (!core->hoist(*index))
            QApplication::beep();
        return;
    }
    if (core->isHoisted())
        core->unhoist();
    else
        QApplication::beep();
}

// Unlike toggleFoldAtCaret, each mode asks for a definite state. It needs only isEditableNote,
// since folding leaves the text as it is.
void QHEditorViewController::performRowFold(RowFoldMode mode)
{
    QHDocumentCore *core = m_documentModel ? m_documentModel->core() : nullptr;
    if (!core || !isEditableNote())
        return;
    const QHRange selection = m_textView->selectedRange();
    const bool folding = mode == RowFoldMode::fold || mode == RowFoldMode::foldCompletely;
    // Folding asks the core for a row that can be folded, while unfolding takes the paragraph of
    // the selection as it stands.
    const std::optional<qsizetype> index
        = folding ? core->foldableRowIndex(selection) : core->findParagraphIndex(selection);
    if (!index || *index < 0 || *index >= core->paragraphs().size())
        return;
    // Taken as a copy, so its id and range stay valid whatever the fold calls do to the core's
    // paragraph list.
    const Paragraph row = core->paragraphs().at(*index);
    switch (mode) {
    case RowFoldMode::fold:
    // toggleFold only flips the state, so it is called just when the row differs from what was
    // asked. Folding a row that is already folded therefore does nothing instead of opening it.
    case RowFoldMode::unfold:
        // The text view's own fold toggle, which animates.
        if (row.childrenAreFolded != folding)
            m_textView->toggleFold(row.id, false);
        return;
    case RowFoldMode::foldCompletely:
        core->foldRowCompletely(row.range);
        break;
    case RowFoldMode::unfoldCompletely:
        core->unfoldRowCompletely(row.range);
        break;
    }
    // The complete modes go straight to the core, so the text view is told to redraw here; the
    // single-row modes returned earlier.
    m_textView->invalidateWholeDisplay();
}

void QHEditorViewController::toggleFoldAtCaret()
{
    QHDocumentCore *core = m_documentModel ? m_documentModel->core() : nullptr;
    if (!core)
        return;
    const QHRange selection = m_textView->selectedRange();
    const std::optional<qsizetype> index = core->findParagraphIndex(selection);
    // Read before the toggle, because afterwards the flag would show the new state. If no
    // paragraph is found this stays false and the scroll position is not restored.
    const bool wasUnfolded
        = index && *index >= 0 && *index < core->paragraphs().size() && !core->paragraphs().at(*index).childrenAreFolded;
    // Saved before the fold, since losing lines and redrawing can move the scroll bar.
    const int top = m_textView->verticalScrollBar()->value();
    core->toggleFold(selection);
    m_textView->invalidateWholeDisplay();
    // A fold keeps the visible top where it was.
    if (wasUnfolded)
        m_textView->verticalScrollBar()->setValue(top);
}

// ---- Links ----

bool QHEditorViewController::caretIsOnTask() const
{
    QHDocumentCore *core = m_documentModel ? m_documentModel->core() : nullptr;
    if (!core)
        return false;
    const std::optional<qsizetype> index = core->findParagraphIndex(m_textView->selectedRange());
    // The index is checked against the list before use; no paragraph at the caret simply means no
    // task.
    return index && *index >= 0 && *index < core->paragraphs().size() && isTask(core->paragraphs().at(*index));
}

// An external document with a file is copied as a Markdown link labelled with the file's base
// name, and other notes as a bare URL made from the note's id. Without a note id the command beeps
// and leaves the clipboard as it was.
void QHEditorViewController::copyNoteLink()
{
    const QHDocument *document = m_documentModel ? m_documentModel->currentDocument() : nullptr;
    if (document && (document->isExternalBike || document->isExternalPlain) && document->fileURL()) {
        const QString file = *document->fileURL();
        std::optional<QString> rootID;
        // The function that reads the root id may not be installed, so it is tested before the
        // call. With no root id the link falls back to the file's own URL.
        if (document->isExternalBike && QHEditorPanelMakers::installed().outlineRootID)
            rootID = QHEditorPanelMakers::installed().outlineRootID(file);
        const QString href
            = rootID ? QHBikeLink::documentHref(*rootID) : QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
        putOnClipboard(QHBikeLink::markdown(QHBikeLink::label(QFileInfo(file).completeBaseName()), href), false);
        return;
    }
    if (!document || !document->noteID) {
        QApplication::beep();
        return;
    }
    QUrl url;
    url.setScheme(QStringLiteral("quillhive"));
    url.setHost(QStringLiteral("open"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("id"), QHUuidText::canonical(*document->noteID));
    // The collection is added only when one is active; without it the link carries the note id
    // alone.
    if (const std::optional<QUuid> collection = QHCollectionStore::shared().activeCollectionID())
        query.addQueryItem(QStringLiteral("collection"), QHUuidText::canonical(*collection));
    url.setQuery(query);
    if (!url.isValid())
        return;
    putOnClipboard(url.toString(QUrl::FullyEncoded), true);
}

// Copies the most exact link it can make. No root id means a beep and nothing copied; a root id
// without a usable row gives a link to the whole outline; otherwise the link names the row.
void QHEditorViewController::copyBikeRowLink()
{
    QHDocument *document = m_documentModel ? m_documentModel->currentDocument() : nullptr;
    QHDocumentCore *core = m_documentModel ? m_documentModel->core() : nullptr;
    const std::optional<QString> file = document ? document->fileURL() : std::nullopt;
    // The conditions run from left to right, so the document is tested before its flag and the
    // file before it is dereferenced. A document that is not an outline ends up with no root id
    // and is refused below.
    const std::optional<QString> rootID = document && document->isExternalBike && file
            && QHEditorPanelMakers::installed().outlineRootID
        ? QHEditorPanelMakers::installed().outlineRootID(*file)
        : std::nullopt;
    if (!rootID || !core) {
        QApplication::beep();
        return;
    }
    const QString fileName = QHBikeLink::label(QFileInfo(*file).completeBaseName());
    const std::optional<qsizetype> index = core->findParagraphIndex(m_textView->selectedRange());
    if (!index || *index < 0 || *index >= core->paragraphs().size() || !document->externalRoundTrip) {
        putOnClipboard(QHBikeLink::markdown(fileName, QHBikeLink::documentHref(*rootID)), false);
        return;
    }
    const Paragraph &row = core->paragraphs().at(*index);
    // This can give the row an id it did not have before, so copying a link may change what has to
    // be saved.
    const std::optional<QString> rowID = document->externalRoundTrip->ensureRowID(row.id);
    if (!rowID) {
        putOnClipboard(QHBikeLink::markdown(fileName, QHBikeLink::documentHref(*rootID)), false);
        return;
    }
    // A new id is written into the outline at the next save.
    if (document->externalRoundTrip->isRowIDUnsaved(row.id))
        document->updateChangeCount(QHBaseDocument::ChangeType::done);
    // The row's own text is preferred, with the visible text of its range as the substitute. If
    // the label comes out empty, the file name is used, so that the link still has something to
    // show.
    const QString label = QHBikeLink::label(
        row.text ? *row.text : m_textView->string().mid(row.range.location, row.range.length));
    putOnClipboard(QHBikeLink::markdown(label.isEmpty() ? fileName : label, QHBikeLink::rowHref(*rootID, *rowID)), false);
}

void QHEditorViewController::copyTaskLink()
{
    QHDocumentCore *core = m_documentModel ? m_documentModel->core() : nullptr;
    const QHDocument *document = m_documentModel ? m_documentModel->currentDocument() : nullptr;
    // Refusals are silent here, unlike in the other two link commands; the menu item is already
    // disabled when the caret is not on a task.
    if (!core || !document || !document->noteID)
        return;
    const std::optional<qsizetype> index = core->findParagraphIndex(m_textView->selectedRange());
    if (!index || *index < 0 || *index >= core->paragraphs().size() || !isTask(core->paragraphs().at(*index)))
        return;
    // The builder may return nothing, and the clipboard then keeps its content.
    const std::optional<QString> link = QHDeepLinkBuilder::task(
        core->paragraphs().at(*index).id, *document->noteID, QHCollectionStore::shared().activeCollectionID());
    if (link)
        putOnClipboard(*link, true);
}

// ---- Moving rows ----

void QHEditorViewController::showMoveToPanel()
{
    QHDocumentCore *core = m_documentModel ? m_documentModel->core() : nullptr;
    if (!core || !canChangeText())
        return;
    // The selection is taken once, when the panel opens, and both callbacks use it. The rows
    // offered targets are therefore the rows that move, even if the caret changes meanwhile.
    const QHRange selection = m_textView->selectedRange();
    const QHDocument *document = m_documentModel->currentDocument();
    // The same rule goes to the search and to the move, so the targets listed are judged by the
    // rule the move will use.
    const QHRowMoveRule rule = document && document->isExternalBike ? QHRowMoveRule::bikeOutline : QHRowMoveRule::note;
    QPointer<QHEditorViewController> self(this);
    auto *panel = new QHMoveToPanel(
        [self, selection, rule](const QString &query) {
            // The core is looked up again on each query, because the panel stays open after this
            // function returns and the editor or its model may be gone. An empty list is the
            // answer then.
            QHDocumentCore *now = self && self->m_documentModel ? self->m_documentModel->core() : nullptr;
            return now ? now->moveToTargets(selection, rule, query) : QList<QHMoveTarget>();
        },
        [self, selection, rule](const QUuid &target, QHMoveToMode mode) {
            QHDocumentCore *now = self && self->m_documentModel ? self->m_documentModel->core() : nullptr;
            // Checked again at the moment of the move, since the note may have become unchangeable
            // while the panel was open.
            if (now && self->canChangeText())
                now->moveRows(selection, target, rule, mode);
        },
        window());
    // open() returns at once, so the panel cannot be deleted here; it deletes itself when closed.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->open();
}
