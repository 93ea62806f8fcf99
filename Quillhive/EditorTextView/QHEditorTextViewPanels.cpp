// The text view's side of its helper panels: when typing opens each one, the point it is placed
// against, the stretch of text that filters it, what its picks write, and how every panel closes.

#include "QHEditorTextViewPanels.h"

#include "QHEditorTextView.h"

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHPlatform/QHPath.h"
#include "QHPlatform/QHUnicode.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QScrollBar>
#include <QUrl>

namespace {

bool isSpaceOrNewline(QChar c)
{
    return QHUnicode::isWhitespaceOrNewline(c.unicode());
}

// Compares the whole typed text, so a longer insertion that merely contains a space does not
// match. The tag helper looks through its filter separately for that reason.
bool isSpaceOrNewlineText(const QString &text)
{
    return text == QStringLiteral(" ") || text == QStringLiteral("\n");
}

// One letter, mark or digit.
bool isSingleAlphanumeric(const QString &text)
{
    // Counts scalars, not UTF-16 units, so a letter stored as a surrogate pair still counts as
    // one. A letter followed by a separate combining mark makes two and is refused.
    const std::u32string scalars = QHUnicode::toScalars(text);
    if (scalars.size() != 1)
        return false;
    const char32_t c = scalars.front();
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

// Each value is a bit of its own, so beginPanelDeletion() can return several in one number: note
// link and tag together give 5.
enum AnchoredPanel : unsigned { anchoredBacklink = 1, anchoredPalette = 2, anchoredTag = 4 };

} // namespace

// One table for the whole program, built on the first call. A maker left unset means that panel is
// never made, and the code that opens panels must cope with null.
QHEditorPanelMakers &QHEditorPanelMakers::installed()
{
    static QHEditorPanelMakers makers;
    return makers;
}

// ---- The state and its panels ----

QHEditorPanelState::QHEditorPanelState(QHEditorTextView &view)
    : m_view(view)
{
    // Single shot: each "/" that opens the palette starts one wait of 350 ms. The timeout is
    // connected in panelState(), so a state built any other way would never open the palette.
    commandPaletteShowTask.setSingleShot(true);
    commandPaletteShowTask.setInterval(350);
}

QHEditorPanelState::~QHEditorPanelState() = default;

namespace {

// The panel, made by its maker on first use with the view as its delegate.
template <typename Panel, typename Adopt>
Panel *madeOnce(std::unique_ptr<Panel> &panel, const std::function<std::unique_ptr<Panel>()> &maker, Adopt adopt)
{
    // The delegate is set once, as soon as the panel exists and before a caller can show it. With
    // no maker, or one that returns null, the result is null and the next call tries again.
    if (!panel && maker) {
        panel = maker();
        if (panel)
            adopt(*panel);
    }
    return panel.get();
}

} // namespace

// The view is the delegate, so what the user picks comes back to it through methods such as
// tagHelperDidCommit(). The other panels below follow the same pattern.
QHTagHelperPanel *QHEditorPanelState::tagHelper()
{
    return madeOnce(m_tagHelper, QHEditorPanelMakers::installed().tagHelper,
        [this](QHTagHelperPanel &panel) { panel.helperDelegate = &m_view; });
}

QHBacklinkHelperPanel *QHEditorPanelState::backlinkHelper()
{
    return madeOnce(m_backlinkHelper, QHEditorPanelMakers::installed().backlinkHelper,
        [this](QHBacklinkHelperPanel &panel) { panel.helperDelegate = &m_view; });
}

QHDatePickerPanel *QHEditorPanelState::datePicker()
{
    return madeOnce(m_datePicker, QHEditorPanelMakers::installed().datePicker,
        [this](QHDatePickerPanel &panel) { panel.pickerDelegate = &m_view; });
}

QHCommandPalettePanel *QHEditorPanelState::commandPalette()
{
    return madeOnce(m_commandPalette, QHEditorPanelMakers::installed().commandPalette,
        [this](QHCommandPalettePanel &panel) { panel.paletteDelegate = &m_view; });
}

QHProjectPickerPanel *QHEditorPanelState::projectPicker()
{
    return madeOnce(m_projectPicker, QHEditorPanelMakers::installed().projectPicker,
        [this](QHProjectPickerPanel &panel) { panel.pickerDelegate = &m_view; });
}

QHContextPickerPanel *QHEditorPanelState::contextPicker()
{
    return madeOnce(m_contextPicker, QHEditorPanelMakers::installed().contextPicker,
        [this](QHContextPickerPanel &panel) { panel.pickerDelegate = &m_view; });
}

// Builds the state on first need. Code that merely asks whether something is open tests m_panels
// instead, since a call here would create the state just to find it empty.
QHEditorPanelState &QHEditorTextView::panelState()
{
    if (!m_panels) {
        m_panels = std::make_unique<QHEditorPanelState>(*this);
        connect(&m_panels->commandPaletteShowTask, &QTimer::timeout, this, [this] { openCommandPalette(); });
    }
    return *m_panels;
}

// ---- Where panels open ----

std::optional<QRect> QHEditorTextView::panelAnchorRect() const
{
    const QHTextStorage *storage = textStorage();
    // Without a window the text has no place on the screen, so there is nothing to open a panel
    // against.
    if (!storage || !window())
        return std::nullopt;
    const qsizetype caret = std::min(m_selection.location, storage->length());
    // Prefers the character before the caret, which after typing is the trigger itself, so the
    // panel lines up with the "/" or "@". At the start of the text, or when that character has no
    // rect, the caret's own rect stands in.
    QRectF glyph;
    if (caret > 0)
        glyph = m_layout->rectsForRange({ caret - 1, 1 }).value(0);
    if (glyph.isNull())
        glyph = m_layout->caretRect(caret);
    // Narrowed to a strip 1 wide at the left edge and at least 1 high, so the anchor is never
    // empty. It is then turned into screen coordinates.
    const QRectF inView(glyph.topLeft() + contentOffset(), QSizeF(1, std::max<qreal>(glyph.height(), 1)));
    return QRect(viewport()->mapToGlobal(inView.topLeft().toPoint()), QSize(1, qRound(inView.height())));
}

QHCommandContext QHEditorTextView::paletteContext() const
{
    return isTaskParagraph(m_selection.location) ? QHCommandContext::task : QHCommandContext::general;
}

// ---- Keys ----

bool QHEditorTextView::offerKeyToPanels(QKeyEvent *event)
{
    // Returns true when a panel used the key. The two pickers come first and are asked whether or
    // not they are visible, so their handleKey() must judge that itself.
    if (!m_panels)
        return false;
    if (QHProjectPickerPanel *picker = m_panels->madeProjectPicker(); picker && picker->handleKey(event))
        return true;
    if (QHContextPickerPanel *picker = m_panels->madeContextPicker(); picker && picker->handleKey(event))
        return true;
    // When several of these are up, the earlier one gets the key first, and one that declines
    // passes it on to the next.
    QHEditorPanel *const order[] = { m_panels->madeCommandPalette(), m_panels->madeBacklinkHelper(),
        m_panels->madeDatePicker(), m_panels->madeTagHelper() };
    for (QHEditorPanel *panel : order) {
        if (panel && panel->isVisible() && panel->handleKeyDown(event))
            return true;
    }
    return false;
}

// ---- Typed triggers ----

void QHEditorTextView::runTypedTriggers(const QString &text)
{
    // Expects the text to be inserted already, with the caret right after it. A one-character
    // trigger is then at caret - 1, and the character before it at caret - 2. The four helpers are
    // checked in turn, each with its own anchor, so one keystroke may update several.
    const QHTextStorage *storage = textStorage();
    if (!storage || text.isEmpty() || selectionIsInLiteralText())
        return;
    QHEditorPanelState &state = panelState();
    const QString whole = storage->string();
    const qsizetype caret = m_selection.location;
    const qsizetype length = whole.size();
    // An index outside the text gives a null character, which spares the callers a bounds test.
    auto charAt = [&](qsizetype index) { return index >= 0 && index < length ? whole.at(index) : QChar(); };
    // Needs caret >= anchor, which the callers check first. One step before the anchor the count
    // would be -1, which mid() reads as "to the end of the text".
    auto filterFrom = [&](qsizetype anchor) { return whole.mid(anchor, caret - anchor); };

    // The note link helper.
    if (state.backlinkHelperAnchor) {
        // The anchor is the caret position right after "[[". In "see [[pro" it is 6, the caret is
        // at 9, and the filter is "pro". A "]" or a caret before the anchor ends the search.
        const qsizetype anchor = *state.backlinkHelperAnchor;
        if (text == QStringLiteral("]") || caret < anchor || caret > length) {
            closeBacklinkHelper();
        } else if (QHBacklinkHelperPanel *helper = state.madeBacklinkHelper()) {
            const QString filter = filterFrom(anchor);
            helper->setSearchText(filter);
            helper->updateResults(filter);
        }
    } else if (text == QStringLiteral("[") && caret >= 2 && charAt(caret - 2) == u'[') {
        const std::optional<QRect> rect = panelAnchorRect();
        QHBacklinkHelperPanel *helper = state.backlinkHelper();
        if (rect && helper) {
            // Set only when the helper can really be shown. An anchor without a panel would make
            // later typing act as if a search were under way.
            state.backlinkHelperAnchor = caret;
            const std::shared_ptr<macOSDocumentModel> model = documentModel();
            helper->show(model ? model->noteID() : std::nullopt, backlinkExternalContext(), *rect, window());
        }
    }

    // The date picker.
    if (state.datePickerAnchor) {
        // The picker takes no filter, so typed text other than "@" closes it.
        if (text != QStringLiteral("@"))
            closeDatePicker();
    } else if (text == QStringLiteral("@") && (caret < 2 || isSpaceOrNewline(charAt(caret - 2)))) {
        // The "@" must start the text or follow a space or newline, so one typed in the middle of
        // a word opens nothing.
        const std::optional<QRect> rect = panelAnchorRect();
        QHDatePickerPanel *picker = state.datePicker();
        if (rect && picker) {
            state.datePickerAnchor = caret;
            picker->show(std::nullopt, QString(), *rect, window());
        }
    }

    // The command palette.
    QHCommandPalettePanel *palette = state.madeCommandPalette();
    // A set anchor means one of three things: the wait is still running, the palette is up, or the
    // anchor is left over from neither and is dropped. No new trigger is looked for in the same
    // keystroke.
    if (state.commandPaletteAnchor) {
        const qsizetype anchor = *state.commandPaletteAnchor;
        const bool ends = isSpaceOrNewlineText(text) || text == QStringLiteral("/");
        if (state.commandPaletteShowTask.isActive()) {
            if (ends) {
                // The palette is not on screen yet, so stopping the timer and dropping the anchor
                // is enough. After a space or newline the "/" stays as ordinary text.
                state.commandPaletteShowTask.stop();
                state.commandPaletteAnchor.reset();
                // "//" typed quickly leaves one "/".
                if (text == QStringLiteral("/") && caret >= 1)
                    deleteCharactersDirectly({ caret - 1, 1 });
            }
        } else if (palette && palette->isVisible()) {
            if (ends) {
                // Must be set before closing: without it commandPaletteDidDismiss() would take the
                // "/" and all typed after it out of the text.
                state.commandPaletteDismissedByTyping = true;
                closeCommandPalette();
            } else if (caret < anchor || caret > length) {
                closeCommandPalette();
            } else {
                palette->updateFilter(filterFrom(anchor));
            }
        } else {
            state.commandPaletteAnchor.reset();
        }
    } else if (palette && palette->isVisible()) {
        // A palette without an anchor has no typed filter in the text, so typing closes it, unless
        // chaining mode keeps it up.
        if (!state.commandPaletteChainingMode)
            closeCommandPalette();
    } else if (text == QStringLiteral("/") && (caret <= 1 || isSpaceOrNewline(charAt(caret - 2)))) {
        QHCommandPalettePanel *made = state.commandPalette();
        // Nothing is armed when the palette has no command for this paragraph and document, and
        // the "/" is then plain text.
        if (made && made->hasCommands(paletteContext(), editorCapabilities())) {
            breakUndoCoalescing();
            // The anchor stands just after the "/", so the filter starts empty and
            // removePaletteTrigger() steps back one to take the "/" too.
            state.commandPaletteAnchor = caret;
            state.commandPaletteShowTask.start();
        }
    }

    // The tag helper.
    if (state.tagHelperAnchor) {
        const qsizetype anchor = *state.tagHelperAnchor;
        QHTagHelperPanel *helper = state.madeTagHelper();
        if (isSpaceOrNewlineText(text) || caret < anchor || caret > length || !helper) {
            closeTagHelper();
        } else {
            // The whole filter is searched, because the typed text may be longer than one
            // character and carry a space inside it.
            const QString filter = filterFrom(anchor);
            bool spaced = false;
            for (const QChar c : filter)
                spaced = spaced || isSpaceOrNewline(c);
            if (spaced) {
                closeTagHelper();
            } else {
                helper->applyFilter(filter);
                if (helper->filteredPaths().isEmpty())
                    closeTagHelper();
            }
        }
    } else if (isSingleAlphanumeric(text)) {
        // The "#" stands right before the typed character (which may be two units long).
        const qsizetype hash = caret - text.size() - 1;
        // Opens on the first letter or digit after "#", and only where the "#" starts the text or
        // follows a space. For "#a" at the start the caret is 2, the hash 0, the anchor 1 and the
        // filter "a". "x#a" and "# a" open nothing.
        if (hash >= 0 && charAt(hash) == u'#' && (hash == 0 || isSpaceOrNewline(charAt(hash - 1)))) {
            const std::optional<QRect> rect = panelAnchorRect();
            QHTagHelperPanel *helper = state.tagHelper();
            if (rect && helper) {
                const qsizetype anchor = hash + 1;
                const QString filter = filterFrom(anchor);
                helper->reloadPaths();
                helper->applyFilter(filter);
                // The filter runs before the helper is shown, so a tag that matches no path brings
                // up no empty list and leaves the anchor unset.
                if (!helper->filteredPaths().isEmpty()) {
                    state.tagHelperAnchor = anchor;
                    helper->show(*rect, window());
                    helper->applyFilter(filter);
                }
            }
        }
    }
}

// ---- Deletions while panels are up ----

unsigned QHEditorTextView::beginPanelDeletion()
{
    // First half of a pair around a deletion: it notes which helpers have an anchor, and
    // endPanelDeletion() takes that number once the caret has moved. The date picker has no bit,
    // as it has no filter to refresh.
    if (!m_panels)
        return 0;
    QHCommandPalettePanel *palette = m_panels->madeCommandPalette();
    // A deletion closes a palette that has no anchor, just as typing does, unless it is chaining.
    if (palette && palette->isVisible() && !m_panels->commandPaletteAnchor && !m_panels->commandPaletteChainingMode)
        closeCommandPalette();
    return (m_panels->backlinkHelperAnchor ? anchoredBacklink : 0u)
        | (m_panels->commandPaletteAnchor ? anchoredPalette : 0u) | (m_panels->tagHelperAnchor ? anchoredTag : 0u);
}

void QHEditorTextView::endPanelDeletion(unsigned anchored)
{
    const QHTextStorage *storage = textStorage();
    if (!m_panels || !storage)
        return;
    QHEditorPanelState &state = *m_panels;
    const qsizetype caret = m_selection.location;
    const QString whole = storage->string();
    // Needs both the bit from before and an anchor that is still set, since the deletion itself
    // may have closed the helper. With an anchor of 6, deleting back to 8 refreshes the filter,
    // while a caret at 5 means part of "[[" is gone and closes it.
    if ((anchored & anchoredBacklink) && state.backlinkHelperAnchor) {
        const qsizetype anchor = *state.backlinkHelperAnchor;
        QHBacklinkHelperPanel *helper = state.madeBacklinkHelper();
        if (caret < anchor || caret > whole.size() || !helper) {
            closeBacklinkHelper();
        } else {
            helper->setSearchText(whole.mid(anchor, caret - anchor));
            helper->updateResults(whole.mid(anchor, caret - anchor));
        }
    }
    if ((anchored & anchoredPalette) && state.commandPaletteAnchor) {
        const qsizetype anchor = *state.commandPaletteAnchor;
        QHCommandPalettePanel *palette = state.madeCommandPalette();
        // The caret now lies before the anchor, so the "/" itself was deleted. During the wait
        // there is no panel to close and the timer is simply stopped. Otherwise closing removes no
        // further text, because removePaletteTrigger() finds its end at or before its start.
        if (caret < anchor) {
            if (state.commandPaletteShowTask.isActive()) {
                state.commandPaletteShowTask.stop();
                state.commandPaletteAnchor.reset();
            } else {
                closeCommandPalette();
            }
        } else if (palette && palette->isVisible()) {
            palette->updateFilter(whole.mid(anchor, caret - anchor));
        }
    }
    // Goes on with an empty filter too: deleting the last letter after "#" leaves the helper up.
    if ((anchored & anchoredTag) && state.tagHelperAnchor) {
        const qsizetype anchor = *state.tagHelperAnchor;
        QHTagHelperPanel *helper = state.madeTagHelper();
        if (caret < anchor || caret > whole.size() || !helper)
            closeTagHelper();
        else
            helper->applyFilter(whole.mid(anchor, caret - anchor));
    }
}

// ---- The note link helper ----

std::optional<QHBacklinkHelperPanel::ExternalContext> QHEditorTextView::backlinkExternalContext() const
{
    // Gives a context only for an external document with a file URL inside one of the store's
    // folders, with the folder feature on. In the other cases the helper is shown with nullopt.
    const std::shared_ptr<macOSDocumentModel> model = documentModel();
    QHDocument *document = model ? model->currentDocument() : nullptr;
    if (!document || !(document->isExternalPlain || document->isExternalBike))
        return std::nullopt;
    if (!QHExternalFoldersStore::isFeatureEnabled() || !document->fileURL())
        return std::nullopt;
    const auto found = QHExternalFoldersStore::shared().folderAndRelativePath(*document->fileURL());
    if (!found)
        return std::nullopt;
    return QHBacklinkHelperPanel::ExternalContext { found->folder, found->relativePath };
}

// Replaces the "[[" together with the filter, which is why it starts two before the anchor. With
// anchor 6 and caret 9 the range is {4, 5}, and the caret ends right after the new text. The
// anchor is cleared first, so the helper no longer counts as open during the edit and a failed
// check leaves none behind.
void QHEditorTextView::replaceBacklinkTrigger(const QString &text)
{
    QHEditorPanelState &state = panelState();
    const QHTextStorage *storage = textStorage();
    const std::optional<qsizetype> anchor = state.backlinkHelperAnchor;
    state.backlinkHelperAnchor.reset();
    if (!anchor || !storage)
        return;
    const qsizetype start = *anchor - 2;
    const qsizetype caret = m_selection.location;
    if (start < 0 || caret < start || caret > storage->length())
        return;
    replaceCharactersDirectly({ start, caret - start }, text);
    // The storage is asked again for its length, since the replacement has just changed it.
    setSelectedRange({ std::min(start + text.size(), textStorage()->length()), 0 });
}

// A note in the app's own library is linked by title as "[[Title]]". An external document gets a
// Markdown link that carries the note's ID in upper case and without braces. Both end in a space,
// so typing can go on after the link.
void QHEditorTextView::backlinkHelperDidChooseNote(const QString &title, const QUuid &id)
{
    const std::shared_ptr<macOSDocumentModel> model = documentModel();
    const QHDocument *document = model ? model->currentDocument() : nullptr;
    const bool external = document && (document->isExternalPlain || document->isExternalBike);
    if (external) {
        replaceBacklinkTrigger(QStringLiteral("[") + title + QStringLiteral("](quillhive://open?uuid=")
            + id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(") "));
    } else {
        replaceBacklinkTrigger(QStringLiteral("[[") + title + QStringLiteral("]] "));
    }
}

void QHEditorTextView::backlinkHelperDidChooseExternalFile(const QHExternalFileEntry &entry)
{
    const std::shared_ptr<macOSDocumentModel> model = documentModel();
    const QHDocument *document = model ? model->currentDocument() : nullptr;
    if (!document || !(document->isExternalPlain || document->isExternalBike) || !document->fileURL()) {
        // replaceBacklinkTrigger() normally clears the anchor, so each early return before it has
        // to do so.
        panelState().backlinkHelperAnchor.reset();
        return;
    }
    QHExternalFoldersStore &store = QHExternalFoldersStore::shared();
    const std::optional<QHExternalFolder> folder = store.folder(entry.folderID);
    const std::optional<QString> file = folder ? store.fileURL(*folder, entry.relativePath) : std::nullopt;
    if (!file) {
        panelState().backlinkHelperAnchor.reset();
        return;
    }
    // Drops the last extension only: "plan.v2.md" is labelled "plan.v2".
    const QString label = QFileInfo(entry.name).completeBaseName();
    static const QStringList outlineExtensions { QStringLiteral("bike"), QStringLiteral("html"),
        QStringLiteral("biked"), QStringLiteral("htmld") };
    // Stays empty when the suffix is not an outline's, when no reader is installed, or when the
    // reader finds no ID. The link then points to the file instead.
    std::optional<QString> rootID;
    if (outlineExtensions.contains(QFileInfo(entry.name).suffix().toLower())
        && QHEditorPanelMakers::installed().outlineRootID)
        rootID = QHEditorPanelMakers::installed().outlineRootID(*file);
    // A root ID comes first, as a bike link. Without one, a Bike document gets the full file URL
    // and a plain document a path relative to its own folder.
    QString target;
    if (rootID)
        target = QStringLiteral("bike://") + *rootID + QStringLiteral("/");
    else if (document->isExternalBike)
        target = QUrl::fromLocalFile(*file).toString(QUrl::FullyEncoded);
    else
        target = relativeLinkPath(*document->fileURL(), *file);
    replaceBacklinkTrigger(QStringLiteral("[") + label + QStringLiteral("](") + target + QStringLiteral(") "));
}

// Unlike replaceBacklinkTrigger() this starts at the anchor and keeps the "[[" already typed. "see
// [[pro" with the text "Project" becomes "see [[Project]] ", with the caret after the space.
void QHEditorTextView::backlinkHelperDidCommitText(const QString &text)
{
    QHEditorPanelState &state = panelState();
    const QHTextStorage *storage = textStorage();
    const std::optional<qsizetype> anchor = state.backlinkHelperAnchor;
    state.backlinkHelperAnchor.reset();
    if (!anchor || !storage)
        return;
    const qsizetype caret = m_selection.location;
    if (*anchor < 0 || caret < *anchor || caret > storage->length())
        return;
    const QString written = text + QStringLiteral("]] ");
    replaceCharactersDirectly({ *anchor, caret - *anchor }, written);
    setSelectedRange({ std::min(*anchor + written.size(), textStorage()->length()), 0 });
}

void QHEditorTextView::backlinkHelperDidDismiss()
{
    panelState().backlinkHelperAnchor.reset();
}

// Drops the folders both paths share, then climbs with ".." from the base file's folder. From
// /notes/a/x.md to /notes/b/y.md one part is shared, one is climbed, and the result is
// "../b/y.md". Symlinks are resolved on both sides, so one folder reached by two routes still
// compares equal.
QString QHEditorTextView::relativeLinkPath(const QString &base, const QString &target)
{
    const QStringList from = QFileInfo(QHPath::resolvingSymlinks(base)).path().split(u'/', Qt::SkipEmptyParts);
    const QStringList to = QHPath::resolvingSymlinks(target).split(u'/', Qt::SkipEmptyParts);
    qsizetype common = 0;
    while (common < from.size() && common < to.size() && from.at(common) == to.at(common))
        ++common;
    QStringList parts;
    for (qsizetype i = common; i < from.size(); ++i)
        parts.append(QStringLiteral(".."));
    parts.append(to.mid(common));
    const QString path = parts.join(u'/');
    // The listed characters stay as they are, "/" among them, so the path keeps its parts. A space
    // becomes %20, which would otherwise break the Markdown link.
    const QByteArray encoded = QUrl::toPercentEncoding(path, "!$&'()*+,;=:@/");
    return encoded.isEmpty() && !path.isEmpty() ? path : QString::fromLatin1(encoded);
}

void QHEditorTextView::closeBacklinkHelper()
{
    QHEditorPanelState &state = panelState();
    state.backlinkHelperAnchor.reset();
    if (QHBacklinkHelperPanel *helper = state.madeBacklinkHelper()) {
        helper->detach();
        helper->orderOut();
    }
    // Called directly as well, so the clean-up happens even when no panel was ever made.
    backlinkHelperDidDismiss();
}

// ---- The tag helper ----

void QHEditorTextView::tagHelperDidComplete(const QString &path)
{
    QHEditorPanelState &state = panelState();
    const QHTextStorage *storage = textStorage();
    // Completing fills in the path but keeps the anchor, so typing can go on to narrow the tag.
    // With "#wo" and the path "work" the text becomes "#work", and the helper filters again by
    // "work". No space is added, as that would end the tag.
    if (!state.tagHelperAnchor || !storage)
        return;
    const qsizetype anchor = *state.tagHelperAnchor;
    const qsizetype caret = m_selection.location;
    if (anchor < 0 || caret < anchor || caret > storage->length()) {
        state.tagHelperAnchor.reset();
        return;
    }
    replaceCharactersDirectly({ anchor, caret - anchor }, path);
    setSelectedRange({ std::min(anchor + path.size(), textStorage()->length()), 0 });
    if (QHTagHelperPanel *helper = state.madeTagHelper())
        helper->applyFilter(path);
}

// Committing writes the path with a space after it and then closes the helper. When the caret has
// left the range after the anchor, nothing is written, but the helper still closes.
void QHEditorTextView::tagHelperDidCommit(const QString &path)
{
    QHEditorPanelState &state = panelState();
    const QHTextStorage *storage = textStorage();
    const std::optional<qsizetype> anchor = state.tagHelperAnchor;
    state.tagHelperAnchor.reset();
    const qsizetype caret = m_selection.location;
    if (anchor && storage && *anchor >= 0 && caret >= *anchor && caret <= storage->length()) {
        const QString written = path + QStringLiteral(" ");
        replaceCharactersDirectly({ *anchor, caret - *anchor }, written);
        setSelectedRange({ std::min(*anchor + written.size(), textStorage()->length()), 0 });
    }
    closeTagHelper();
}

void QHEditorTextView::tagHelperDidDismiss()
{
    panelState().tagHelperAnchor.reset();
}

void QHEditorTextView::closeTagHelper()
{
    QHEditorPanelState &state = panelState();
    state.tagHelperAnchor.reset();
    if (QHTagHelperPanel *helper = state.madeTagHelper()) {
        helper->detach();
        helper->orderOut();
    }
    tagHelperDidDismiss();
}

// ---- The date picker ----

void QHEditorTextView::showDatePicker(const std::optional<QDate> &latest, const QString &caption)
{
    // Sets no anchor, unlike the picker opened by "@", so runTypedTriggers() does not close this
    // one as typing goes on.
    const std::optional<QRect> rect = panelAnchorRect();
    QHDatePickerPanel *picker = panelState().datePicker();
    if (rect && picker)
        picker->show(latest, caption, *rect, window());
}

void QHEditorTextView::datePickerDidDismiss()
{
    QHEditorPanelState &state = panelState();
    state.datePickerAnchor.reset();
    // Back to the default key, so one chosen for a single pick does not carry over to the next.
    state.datePickerMetadataKey = QStringLiteral("due");
    state.datePickerFromCommandPalette = false;
}

void QHEditorTextView::closeDatePicker()
{
    QHEditorPanelState &state = panelState();
    state.datePickerAnchor.reset();
    if (QHDatePickerPanel *picker = state.madeDatePicker()) {
        picker->detach();
        picker->orderOut();
    }
    datePickerDidDismiss();
}

// ---- The command palette ----

void QHEditorTextView::openCommandPalette()
{
    // Runs when the wait after "/" ends. The anchor may have been dropped in the meantime, and
    // then nothing opens.
    QHEditorPanelState &state = panelState();
    state.commandPaletteShowTask.stop();
    if (!state.commandPaletteAnchor)
        return;
    const QHEditorCapabilities capabilities = editorCapabilities();
    // A task in a document with task attributes of its own gets the row attributes instead of the
    // palette. The "/" and what follows it are taken out first, so the location passed on is the
    // caret after that removal.
    if (isTaskParagraph(m_selection.location) && capabilities.nativeTaskAttributes) {
        removePaletteTrigger(*state.commandPaletteAnchor);
        state.commandPaletteAnchor.reset();
        if (QHEditorPanelMakers::installed().showBikeRowAttributes)
            QHEditorPanelMakers::installed().showBikeRowAttributes(this, m_selection.location);
        return;
    }
    const std::optional<QRect> rect = panelAnchorRect();
    QHCommandPalettePanel *palette = state.commandPalette();
    if (!rect || !palette) {
        // The palette cannot be shown, so the "/" stays in the text as an ordinary character.
        state.commandPaletteAnchor.reset();
        return;
    }
    state.commandPaletteFixedScreenRect = *rect;
    palette->show(paletteContext(), capabilities, *rect, window());
    const qsizetype anchor = *state.commandPaletteAnchor;
    const qsizetype caret = m_selection.location;
    // Letters typed during the wait already count: after "/he" with anchor 1 and caret 3 the
    // palette opens filtered by "he".
    if (caret >= anchor)
        palette->updateFilter(string().mid(anchor, caret - anchor));
}

// Leaves commandPaletteSelectionMade and commandPaletteDismissedByTyping alone, because
// commandPaletteDidDismiss(), called last, still has to read them.
void QHEditorTextView::closeCommandPalette()
{
    QHEditorPanelState &state = panelState();
    state.commandPaletteChainingMode = false;
    state.commandPaletteFixedScreenRect = QRect();
    state.commandPaletteShowTask.stop();
    if (QHCommandPalettePanel *palette = state.madeCommandPalette()) {
        palette->detach();
        palette->orderOut();
    }
    commandPaletteDidDismiss();
}

// Takes the trigger text out only when the palette closed without a pick and without being typed
// past, as on a mouse press elsewhere. The flags hold for one dismissal and must be cleared after
// the test, or the next one would keep its trigger text by mistake.
void QHEditorTextView::commandPaletteDidDismiss()
{
    QHEditorPanelState &state = panelState();
    if (!state.commandPaletteSelectionMade && !state.commandPaletteDismissedByTyping && state.commandPaletteAnchor)
        removePaletteTrigger(*state.commandPaletteAnchor);
    state.commandPaletteSelectionMade = false;
    state.commandPaletteDismissedByTyping = false;
    state.commandPaletteChainingMode = false;
    state.commandPaletteAnchor.reset();
}

// Deletes from the "/" up to the caret: anchor 5 and caret 7 give {4, 3}. A caret at or before the
// "/" makes the range empty, and the text is left alone.
void QHEditorTextView::removePaletteTrigger(qsizetype anchor)
{
    const QHTextStorage *storage = textStorage();
    if (!storage)
        return;
    const qsizetype start = anchor - 1;
    const qsizetype end = std::min(m_selection.location, storage->length());
    if (start < 0 || end <= start)
        return;
    deleteCharactersDirectly({ start, end - start });
    setSelectedRange({ std::min(start, textStorage()->length()), 0 });
}

// ---- The pickers ----

void QHEditorTextView::projectPickerDidDismiss() { }

void QHEditorTextView::contextPickerDidCancel() { }

// ---- Closing everything ----

void QHEditorTextView::dismissHelperPanels()
{
    // Tested first because the close methods go through panelState(), which would otherwise build
    // the state just to close nothing.
    if (!m_panels)
        return;
    QHEditorPanelState &state = *m_panels;
    closeCommandPalette();
    closeDatePicker();
    closeTagHelper();
    closeBacklinkHelper();
    if (QHProjectPickerPanel *picker = state.madeProjectPicker())
        picker->dismiss();
    if (QHContextPickerPanel *picker = state.madeContextPicker())
        picker->closeSilently();
}

// Does nothing unless one of the four helpers is on screen. If one is, all four are closed, which
// also clears the anchors of those not showing. The project and context pickers are left alone
// here.
void QHEditorTextView::dismissHelperPanelsForMouseDown()
{
    if (!m_panels)
        return;
    QHEditorPanelState &state = *m_panels;
    auto visible = [](const QHEditorPanel *panel) { return panel && panel->isVisible(); };
    if (!visible(state.madeTagHelper()) && !visible(state.madeBacklinkHelper()) && !visible(state.madeDatePicker())
        && !visible(state.madeCommandPalette()))
        return;
    closeBacklinkHelper();
    // Closing the palette can delete its trigger text, so the text may be shorter when the rest of
    // the press is handled.
    closeCommandPalette();
    closeDatePicker();
    closeTagHelper();
}
