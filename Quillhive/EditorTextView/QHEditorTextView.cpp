/*
 * Shows a document's text in a scroll area and turns mouse, focus and drag events into selections
 * and edits. The storage reports each edit to processEditing, which tells the layout first, then
 * moves the selection, queues spelling and informs accessibility. Geometry comes from m_layout,
 * either the view's own layout or one given to setEditorLayout, and is shifted by insets,
 * accessory height and scroll position before it meets the viewport. Selection changes go through
 * setSelectedRange, apart from those an edit or a new model causes. Changes made by dropping text
 * or inserting a block pass their guards before the storage is touched.
 */
#include "QHEditorTextView.h"

#include "QHEditorFindBar.h"
#include "QHEditorSpelling.h"
#include "QHEditorTextViewAccessible.h"
#include "QHEditorTextViewPanels.h"
#include "QHEditorTextViewImages.h"
#include "QHLayoutManagerViewLayout.h"

#include "QHEditorKeyBindings.h"

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/Rendering/QHHiddenMarkdown.h"
#include "QHCore/StructuralEdits/QHBlockInsertion.h"
#include "QHPlatform/QHTextAttributes.h"
#include "QHPlatform/QHMainThread.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHTypingUndo.h"
#include "QHPlatform/QHUndoManager.h"
#include "QHPlatform/QHUnicode.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Documents/QHBikeChitSettings.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/Settings/QHDocumentWidth.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Themes/QHTheme.h"

#include <QAccessible>
#include <QDrag>
#include <QMimeData>
#include <QApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>

namespace {

const QString spellingEnabledKey = QStringLiteral("spellingEnabled");
constexpr qreal accessoryGap = 12;

} // namespace

QString QHEditorTextView::spellingStateKey()
{
    // Marks under this key live in the temporary attributes kept beside the storage, so marking a
    // word does not change the document's text or its own attributes.
    return QStringLiteral("NSSpellingState");
}

QHEditorTextView::QHEditorTextView(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    QHEditorTextViewAccessible::installFactory();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setMouseTracking(true);
    setUpPointer();
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // The editor's own layout, until another one is given.
    m_layoutManager = std::make_unique<macOSLayoutManager>();
    m_layoutManager->setDefaultFont(QHEditorSettings::shared().bodyFont());
    // The layout asks for the selection and the focus through these callbacks when it needs them,
    // so no copy in the layout can fall behind the view.
    m_layoutManager->setSelectedRangeProvider([this] { return m_selection; });
    m_layoutManager->setFocusTest([this] { return hasFocus() && isActiveWindow(); });
    connect(m_layoutManager.get(), &macOSLayoutManager::needsDisplay, this, [this](const QRectF &rect) {
        viewport()->update(rect.translated(0, -verticalScrollBar()->value()).toAlignedRect());
    });
    connect(m_layoutManager.get(), &macOSLayoutManager::layoutChanged, this, [this] { updateScrollBars(); });
    m_images = new QHEditorTextViewImages(*this);
    m_ownLayout = std::make_unique<QHLayoutManagerViewLayout>(*m_layoutManager);
    // A plain pointer to whichever layout is in use. It starts at the view's own, which
    // m_ownLayout keeps alive so that setEditorLayout(nullptr) can return to it.
    m_layout = m_ownLayout.get();
    m_typingAttributes.insert(QHTextAttributes::font(), QHEditorSettings::shared().bodyFont());

    // 1. Spelling: on unless the user turned it off.
    QHUserDefaults &defaults = QHUserDefaults::standard();
    // Stores the default on the first run, so that the read below finds true and a later choice by
    // the user is left alone.
    if (!defaults.hasStoredValue(spellingEnabledKey))
        defaults.setBool(spellingEnabledKey, true);
    // The checker has to exist before the next call, which passes the flag on to it. There is no
    // storage yet, so nothing is queued until a model is set.
    m_spelling = std::make_unique<QHEditorSpelling>(*this);
    setContinuousSpellCheckingEnabled(defaults.boolForKey(spellingEnabledKey));
    // 3. Colours, 4. the inset.
    applyTheme();
    updateInsetForDocumentWidth();
    // 6. Observers.
    QHNotificationCenter::defaultCenter().addObserver(qhThemeChanged, this, QHNotificationCenter::Delivery::mainThread,
        [this](const QHNotification &) { themeChanged(); });
    QHNotificationCenter::defaultCenter().addObserver(QHHiddenMarkdown::showMarkdownChangedNotification(), this,
        QHNotificationCenter::Delivery::mainThread, [this](const QHNotification &) { updateHiddenMarkdown(); });
    QHNotificationCenter::defaultCenter().addObserver(qhEditorSettingsChanged, this,
        QHNotificationCenter::Delivery::mainThread, [this](const QHNotification &) { editorSettingsChanged(); });
    // An outline's chits follow the hidden badges and the property schema.
    connect(&QHBikeChitSettings::shared(), &QHBikeChitSettings::changed, this, [this] {
        const std::shared_ptr<macOSDocumentModel> model = documentModel();
        const QHTextStorage *storage = textStorage();
        // Chits belong to outlines, so other documents are spared a new layout of their whole
        // text.
        if (!model || !model->currentDocument() || !model->currentDocument()->isExternalBike || !storage)
            return;
        m_layoutManager->invalidateLayout({ 0, storage->length() });
        viewport()->update();
    });

    m_reRenderDebounce.setSingleShot(true);
    // Each further settings change within 150 ms restarts the wait, so dragging a slider through
    // many values ends in one restyling of the document.
    m_reRenderDebounce.setInterval(150);
    connect(&m_reRenderDebounce, &QTimer::timeout, this, [this] {
        if (std::shared_ptr<macOSDocumentModel> model = documentModel())
            model->restyleAllParagraphs();
    });
    m_autoscrollTimer.setInterval(50);
    connect(&m_autoscrollTimer, &QTimer::timeout, this, &QHEditorTextView::autoscroll);
    const int blink = QGuiApplication::styleHints()->cursorFlashTime();
    // The flash time covers one full cycle, so each phase lasts half of it: 1000 ms gives 500 ms
    // shown and 500 ms hidden. With blinking turned off the interval stays 0, which the other
    // methods test before starting the timer, and the caret stays solid.
    if (blink > 0) {
        m_caretBlink.setInterval(blink / 2);
        connect(&m_caretBlink, &QTimer::timeout, this, [this] {
            m_caretVisible = !m_caretVisible;
            // The caret is drawn two pixels wide, so the area redrawn is a little larger than its
            // layout rectangle.
            viewport()->update(caretRectInView(m_selection.location).toAlignedRect().adjusted(-2, -2, 2, 2));
        });
    }
    m_findBar = new QHEditorFindBar(*this);
    m_findBar->hide();
}

QHEditorTextView::~QHEditorTextView()
{
    // The checker refers back to this view and owns a timer that calls into it, so it goes while
    // the view is still whole.
    m_spelling.reset();
    // m_registeredWith is a plain pointer to the model; the weak m_model tells whether that model
    // still exists. Testing it first keeps a view that outlives its model from calling into freed
    // memory.
    if (m_registeredWith && !m_model.expired())
        m_registeredWith->unregisterTextView(this);
    // The typing undo was built on the storage, so it is dropped before the view detaches from it.
    m_typingUndo.reset();
    // A storage that went first has already let go of its layouts.
    if (textStorage())
        attachStorage(nullptr);
}

// ---- Attachment ----

void QHEditorTextView::setDocumentModel(const std::shared_ptr<macOSDocumentModel> &model)
{
    // Leaves the old model before m_model is replaced, since m_model is what tells whether the
    // plain pointer may still be used.
    if (m_registeredWith && !m_model.expired())
        m_registeredWith->unregisterTextView(this);
    m_registeredWith = nullptr;
    // It refers to the old storage; typingUndo() builds a new one on demand.
    m_typingUndo.reset();
    m_model = model;
    // Set directly rather than through setSelectedRange, which would clamp against the old storage
    // and announce a selection in a text about to be replaced.
    m_selection = { 0, 0 };
    m_anchor = 0;
    m_deleteEmptiedStorage = nullptr;
    attachStorage(model ? &model->storage() : nullptr);
    updateHiddenMarkdown();
    if (model) {
        model->registerTextView(this);
        m_registeredWith = model.get();
        const qsizetype length = model->storage().length();
        // The remembered caret may lie beyond the end of a text that has become shorter, so it is
        // brought inside: 500 in a text of 120 characters becomes 120.
        const qsizetype caret = std::clamp<qsizetype>(model->lastKnownCursorLocation(), 0, length);
        setSelectedRange({ caret, 0 });
    }
    // Attaching a storage threw away the temporary attributes and the marks in them, so the whole
    // text is queued for checking again.
    if (m_spelling)
        m_spelling->textReset();
    QAccessibleEvent reset(this, QAccessible::TextUpdated);
    QHEditorTextViewAccessible::send(reset);
}

void QHEditorTextView::attachStorage(QHTextStorage *storage)
{
    // The view is itself one of the storage's layouts. It leaves the old storage first, so that
    // edits made there no longer arrive here.
    if (QHTextStorage *old = QHTextStorageLayout::textStorage())
        old->removeLayout(this);
    QHTextStorageLayout::temporaryAttributes() = QHTemporaryAttributes();
    // The layout hears of each edit before the view, which asks it for geometry right away.
    m_layout->attach(storage);
    if (storage) {
        storage->addLayout(this);
        // The attributes are sized to the text they cover. All earlier marks are gone, and the
        // callers that attach a storage have them checked anew.
        QHTextStorageLayout::temporaryAttributes() = QHTemporaryAttributes(storage->length());
    }
    // The copy that processEditing compares with the new text to tell which characters an edit
    // replaced.
    m_accessibleText = storage ? storage->string() : QString();
    updateScrollBars();
    viewport()->update();
}

void QHEditorTextView::updateHiddenMarkdown()
{
    const std::shared_ptr<macOSDocumentModel> model = documentModel();
    const QHDocument *document = model ? model->currentDocument() : nullptr;
    m_layout->setHidesMarkdown(
        QHHiddenMarkdown::hides(document && (document->isExternalPlain || document->isExternalBike)));
    updateScrollBars();
    viewport()->update();
}

QHDocumentCore *QHEditorTextView::core() const
{
    const std::shared_ptr<macOSDocumentModel> model = documentModel();
    return model ? model->core() : nullptr;
}

QHRange QHEditorTextView::textLineOf(const QString &text, qsizetype index)
{
    // An index at a line break belongs to the line that the break ends, and the range leaves the
    // break out. In "ab\ncd" index 2 gives location 0 and length 2, and index 3 gives location 3
    // and length 2.
    index = std::clamp<qsizetype>(index, 0, text.size());
    const qsizetype start = index > 0 ? text.lastIndexOf(u'\n', index - 1) + 1 : 0;
    qsizetype end = text.indexOf(u'\n', index);
    if (end < 0)
        end = text.size();
    return { start, end - start };
}

QString QHEditorTextView::string() const
{
    const QHTextStorage *storage = textStorage();
    return storage ? storage->string() : QString();
}

void QHEditorTextView::setEditorLayout(QHEditorViewLayout *layout)
{
    // A null layout means the view's own one. The layout given is not owned here, so it must
    // outlive its use by the view.
    QHEditorViewLayout *next = layout ? layout : m_ownLayout.get();
    if (next == m_layout)
        return;
    QHTextStorage *storage = textStorage();
    // The old layout lets go of the storage before the new one is attached, so that two layouts do
    // not follow the same edits for this view.
    m_layout->attach(nullptr);
    m_layout = next;
    attachStorage(storage);
    // The new layout has not shown a selection yet, so the earlier one is given as empty. The
    // answer tells paintEvent whether it still has to paint the selection itself.
    m_layoutShowsSelection = m_layout->showSelection({ 0, 0 }, m_selection, QHTheme::shared().selectionColor());
    if (m_spelling)
        m_spelling->textReset();
    updateHiddenMarkdown();
    // Runs the resize steps without an event, which gives the new layout the insets and width that
    // so far only the old one knew.
    resizeEvent(nullptr);
}

void QHEditorTextView::setUndoManager(QHUndoManager *manager)
{
    m_undoManager = manager;
    m_typingUndo.reset();
}

QHUndoManager *QHEditorTextView::undoManager() const
{
    // A manager set explicitly wins over the document's own. With neither the result is null, and
    // callers go on without undo.
    if (m_undoManager)
        return m_undoManager;
    const std::shared_ptr<macOSDocumentModel> model = documentModel();
    QHDocument *document = model ? model->currentDocument() : nullptr;
    return document ? document->undoManager() : nullptr;
}

QHTypingUndo *QHEditorTextView::typingUndo()
{
    QHUndoManager *manager = undoManager();
    QHTextStorage *storage = textStorage();
    if (!manager || !storage)
        return nullptr;
    // The typing undo is bound to one manager. When undoManager() starts to answer another, for
    // instance because the model now shows a different document, a new one is made for it.
    if (!m_typingUndo || m_typingUndoManager != manager) {
        m_typingUndo = std::make_unique<QHTypingUndo>(*storage, *manager);
        // Undo needs the selection in both directions: it reads it to remember where the user was
        // and sets it to bring the user back there.
        m_typingUndo->setSelectionAccess(
            [this] { return m_selection; }, [this](QHRange range) { setSelectedRange(range); });
        m_typingUndoManager = manager;
    }
    return m_typingUndo.get();
}

bool QHEditorTextView::allowsUndo() const
{
    return undoManager() != nullptr;
}

void QHEditorTextView::breakUndoCoalescing()
{
    if (m_typingUndo)
        m_typingUndo->breakUndoCoalescing();
}

bool QHEditorTextView::isFirstResponder() const
{
    return hasFocus();
}

QHEditorCapabilities QHEditorTextView::editorCapabilities() const
{
    const std::shared_ptr<macOSDocumentModel> model = documentModel();
    const QHDocument *document = model ? model->currentDocument() : nullptr;
    // Tested before the plain case, so a document with both flags set gets the outline's
    // capabilities.
    if (document && document->isExternalBike) {
        const QHEditorCapabilities outline = QHEditorCapabilities::forKind(QHDocumentKind::externalBike);
        // Files and pictures dropped or pasted into a package are kept in its assets.
        return document->isBikedPackage ? outline.allowingAttachments() : outline;
    }
    if (document && document->isExternalPlain)
        return QHEditorCapabilities::forKind(QHDocumentKind::externalMarkdown);
    return QHEditorCapabilities::all();
}

// ---- The storage's edits ----

void QHEditorTextView::processEditing(
    QHTextStorage &storage, QHTextStorage::EditedMask mask, QHRange editedRange, qsizetype changeInLength)
{
    const bool characters = mask.testFlag(QHTextStorage::editedCharacters);
    // The layout must know the new text before anything below asks for geometry. It is told of
    // attribute edits too, while the block below is for changed characters.
    m_layout->textChanged(editedRange, changeInLength, characters);
    if (characters) {
        // The selection follows the edit: positions after it move with the text, positions inside
        // it go to its end.
        const qsizetype oldEnd = editedRange.end() - changeInLength;
        auto follow = [&](qsizetype position) {
            if (position >= oldEnd)
                return position + changeInLength;
            // After a deletion of 4 characters at 5, a position at 7 has lost its text and becomes
            // 5, the end of the edited range, while one at 12 was handled above and becomes 8.
            if (position > editedRange.location)
                return std::min(position, editedRange.end());
            return position;
        };
        const qsizetype start = follow(m_selection.location);
        const qsizetype end = std::max(start, follow(m_selection.end()));
        // The anchor follows as well, so that a later Shift-click still extends from the same
        // character.
        m_anchor = std::clamp<qsizetype>(follow(m_anchor), 0, storage.length());
        const QHRange selectionBefore = m_selection;
        m_selection = qhRangeWithin(
            { std::min(start, storage.length()), std::min(end, storage.length()) - std::min(start, storage.length()) },
            storage.length());
        // The caret moved with the text: told as any other move, once the edit is over.
        if (m_selection != selectionBefore && !std::exchange(m_selectionMovedByEdit, true)) {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (std::exchange(m_selectionMovedByEdit, false))
                        emit selectionChanged();
                },
                Qt::QueuedConnection);
        }
        if (m_spelling)
            m_spelling->textChanged(editedRange);
        emit textChanged();
        // The round's range also covers the attributes restyled around the edit: the characters
        // that changed are what differs between the text before and after inside it.
        const QString now = storage.string();
        qsizetype from = editedRange.location;
        // The old end is cut to the length of the remembered text, so the comparison below cannot
        // read past it.
        qsizetype before = std::min(editedRange.end() - changeInLength, m_accessibleText.size());
        qsizetype after = editedRange.end();
        // Equal characters are taken off the front, then off the back. For "cat" to "cart" with
        // the whole word reported, from stops at 2 and the shared "t" is removed at the end,
        // leaving nothing removed and "r" inserted at 2.
        while (from < before && from < after && m_accessibleText.at(from) == now.at(from))
            ++from;
        while (before > from && after > from && m_accessibleText.at(before - 1) == now.at(after - 1)) {
            --before;
            --after;
        }
        const QString removedText = m_accessibleText.mid(from, before - from);
        const QString insertedText = now.mid(from, after - from);
        m_accessibleText = now;
        // Accessibility has separate events for removing, inserting and replacing. If both texts
        // are empty the characters are the same as before and nothing is sent.
        if (!removedText.isEmpty() && insertedText.isEmpty()) {
            QAccessibleTextRemoveEvent removed(this, int(from), removedText);
            QHEditorTextViewAccessible::send(removed);
        } else if (removedText.isEmpty() && !insertedText.isEmpty()) {
            QAccessibleTextInsertEvent inserted(this, int(from), insertedText);
            QHEditorTextViewAccessible::send(inserted);
        } else if (!removedText.isEmpty()) {
            QAccessibleTextUpdateEvent updated(this, int(from), removedText, insertedText);
            QHEditorTextViewAccessible::send(updated);
        }
    }
    updateScrollBars();
    viewport()->update();
}

// ---- Setup, theme and settings ----

void QHEditorTextView::applyTheme()
{
    const QHTheme &theme = QHTheme::shared();
    // Starts from the viewport's present palette, so colours that the theme does not set here keep
    // their values.
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Base, theme.backgroundText());
    palette.setColor(QPalette::Window, theme.backgroundText());
    palette.setColor(QPalette::Highlight, theme.selectionColor());
    palette.setColor(QPalette::Text, theme.bodyText());
    viewport()->setPalette(palette);
    viewport()->setAutoFillBackground(true);
}

void QHEditorTextView::themeChanged()
{
    applyTheme();
    viewport()->update();
}

void QHEditorTextView::editorSettingsChanged()
{
    updateInsetForDocumentWidth();
    m_layoutManager->setDefaultFont(QHEditorSettings::shared().bodyFont());
    // Text typed from now on uses the new font at once; existing text follows when the debounce
    // timer restyles it.
    m_typingAttributes.insert(QHTextAttributes::font(), QHEditorSettings::shared().bodyFont());
    m_reRenderDebounce.start();
}

void QHEditorTextView::updateInsetForDocumentWidth()
{
    const qreal width = viewport()->width();
    // Before its first layout the viewport may have no width to reckon an inset from; a later
    // resize comes back here.
    if (width <= 0)
        return;
    const QHEditorSettings &settings = QHEditorSettings::shared();
    const qreal horizontal = QHDocumentWidths::horizontalInset(settings.documentWidth(), settings.bodyFont(), width);
    const QMarginsF inset(horizontal, 16, horizontal, 16);
    // An unchanged inset ends the work, so a new viewport width alone would not reach the layout.
    // resizeEvent therefore spoils m_inset before it calls.
    if (inset == m_inset)
        return;
    m_inset = inset;
    m_layout->setContainerInsets({ horizontal, 16 });
    // The text gets what both insets leave: 800 wide with 50 at each side gives 700. The floor of
    // 1 keeps the width positive in a very narrow window.
    m_layout->setWidth(std::max<qreal>(width - 2 * horizontal, 1));
    updateScrollBars();
    viewport()->update();
}

void QHEditorTextView::setContinuousSpellCheckingEnabled(bool enabled)
{
    // Kept here as well because paintEvent tests it before drawing marks, while the checker uses
    // its own flag to decide whether to look for them.
    m_spellChecking = enabled;
    if (m_spelling)
        m_spelling->setEnabled(enabled);
}

// ---- The accessory above the text ----

void QHEditorTextView::setTopAccessoryView(QWidget *view)
{
    // The former accessory is taken out of the viewport but not deleted. Without a parent it is no
    // longer destroyed along with this view.
    if (m_topAccessory && m_topAccessory != view)
        m_topAccessory->setParent(nullptr);
    m_topAccessory = view;
    if (view && view->parentWidget() != viewport())
        view->setParent(viewport());
    if (view)
        view->show();
    layoutTopAccessory();
}

void QHEditorTextView::layoutTopAccessory()
{
    qreal room = 0;
    if (m_topAccessory && !m_topAccessory->isHidden()) {
        const qreal x = m_inset.left();
        const qreal containerWidth = viewport()->width() - 2 * x;
        // With an inset of 50 in a viewport 800 wide, the text has 700, the accessory gets 604 +
        // 12 = 616, and it starts at 92.
        const qreal width = std::max<qreal>(containerWidth - 96, 0) + 12;
        // A widget whose height does not depend on its width answers -1, which counts as 0 here.
        const int height = std::max(m_topAccessory->heightForWidth(int(width)), 0);
        m_topAccessory->setGeometry(
            QRectF(x + 42, m_inset.top() - verticalScrollBar()->value(), width, height).toRect());
        room = height + accessoryGap;
    }
    // qFuzzyCompare is of no use when a value is 0, and the height is 0 without an accessory.
    // Adding 1 to both sides avoids that.
    if (qFuzzyCompare(room + 1, m_topAccessoryHeight + 1))
        return;
    m_topAccessoryHeight = room;
    m_layout->setTopAccessoryHeight(room);
    // Changing the scroll range can show or hide the bar and so resize the viewport, which leads
    // back here through resizeEvent. The flag stops the inner call from starting another round.
    if (!m_isFittingTopAccessory) {
        m_isFittingTopAccessory = true;
        updateScrollBars();
        m_isFittingTopAccessory = false;
    }
    viewport()->update();
}

QPointF QHEditorTextView::textContainerOrigin() const
{
    // Where the text begins in the scrolled content, without the scroll position; contentOffset
    // takes that off to get viewport coordinates.
    return { m_inset.left(), m_inset.top() + m_topAccessoryHeight };
}

// ---- Geometry ----

QPointF QHEditorTextView::contentOffset() const
{
    // With a top inset of 16, no accessory and a scroll position of 100 the offset is -84: a line
    // at 200 in the layout is drawn at 116.
    return textContainerOrigin() - QPointF(0, verticalScrollBar()->value());
}

QRectF QHEditorTextView::caretRectInView(qsizetype index) const
{
    return m_layout->caretRect(index).translated(contentOffset());
}

qsizetype QHEditorTextView::indexAtViewPoint(QPointF point) const
{
    const qsizetype index = m_layout->hitTest(point - contentOffset());
    const QHTextStorage *storage = textStorage();
    // Callers use the result as a position in the text, so it is held between 0 and the length,
    // and is 0 without a storage.
    return std::clamp<qsizetype>(index, 0, storage ? storage->length() : 0);
}

void QHEditorTextView::updateScrollBars()
{
    const int page = viewport()->height();
    qreal total = m_inset.top() + m_topAccessoryHeight + m_layout->documentHeight() + m_inset.bottom();
    // Room kept below the text after a fold near the end.
    if (m_foldInsetShown > 0)
        total = std::max<qreal>(total, page) + m_foldInsetShown;
    verticalScrollBar()->setPageStep(page);
    verticalScrollBar()->setSingleStep(20);
    // The range is what does not fit on the page, rounded up so that the last line is not cut,
    // plus the overscroll. A total of 1000.4 on a page of 600 gives 401, and an overscroll of 200
    // makes it 601.
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(total)) - page) + int(std::ceil(m_bottomOverscroll)));
}

void QHEditorTextView::setBottomOverscroll(qreal points)
{
    m_bottomOverscroll = std::max<qreal>(0, points);
    updateScrollBars();
}

void QHEditorTextView::resizeEvent(QResizeEvent *event)
{
    if (event)
        QAbstractScrollArea::resizeEvent(event);
    // No reckoned inset equals this one, so the next call goes through and hands the new width to
    // the layout even if the margins come out the same.
    m_inset = QMarginsF(-1, -1, -1, -1);
    updateInsetForDocumentWidth();
    if (m_topAccessory)
        layoutTopAccessory();
    updateScrollBars();
    if (m_findBar && m_findBar->isVisible())
        m_findBar->place();
}

void QHEditorTextView::scrollContentsBy(int, int)
{
    // The accessory is a child widget of the viewport and is not painted with the text, so it has
    // to be moved by hand to scroll along.
    if (m_topAccessory)
        m_topAccessory->move(m_topAccessory->x(), int(m_inset.top()) - verticalScrollBar()->value());
    viewport()->update();
    // The text moves under a pointer that may stand still, and no mouse event would then tell what
    // lies beneath it now.
    refreshHoverAtMouseLocation();
}

void QHEditorTextView::ensureCaretVisible()
{
    scrollToShow(m_selection.location);
}

void QHEditorTextView::scrollRangeToVisible(QHRange range)
{
    QHEditorFocusMode *focus = m_viewControl ? m_viewControl->focusController() : nullptr;
    // In typewriter mode the focus controller decides the position. Scrolling to the range as well
    // would move the view twice.
    if (focus && focus->typewriterEnabled() && !focus->isSuppressed()) {
        focus->scrollToTypewriterPosition();
        return;
    }
    scrollToShow(range.location);
}

void QHEditorTextView::scrollToShow(qsizetype location)
{
    QScrollBar *bar = verticalScrollBar();
    // In content coordinates, the same scale as the bar's value, so the two can be compared
    // directly.
    const auto caret = [&] { return m_layout->caretRect(location).translated(textContainerOrigin()); };
    // Where the view goes to show rect, if it must move.
    const auto place = [&](const QRectF &rect) -> std::optional<int> {
        if (rect.top() < bar->value())
            return int(rect.top() - m_inset.top());
        // Below the page the view moves just far enough to show the line with the bottom inset: a
        // line ending at 1020 on a page of 600 with an inset of 16 gives 436. A line already in
        // view gives no target and the view stays put.
        if (rect.bottom() > bar->value() + viewport()->height())
            return int(std::ceil(rect.bottom() + m_inset.bottom() - viewport()->height()));
        return std::nullopt;
    };
    // Lines not yet shown have reckoned heights: the ones that will show are laid out before the
    // place is settled, as lines above the caret taking their real heights move it.
    QRectF rect = caret();
    // Laying out the target area can move the caret and with it the target. The loop ends as soon
    // as the caret holds still, and after three passes at the latest.
    for (int pass = 0; pass < 3; ++pass) {
        const std::optional<int> target = place(rect);
        if (!target)
            return;
        // The target is a scroll position; taking off the container's origin turns it into the
        // layout's own coordinates.
        m_layout->ensureLayout(
            QRectF(0, *target - textContainerOrigin().y(), viewport()->width(), viewport()->height()));
        const QRectF moved = caret();
        if (moved == rect)
            break;
        rect = moved;
    }
    // The range is renewed first, because the bar would cut a new value down to a maximum reckoned
    // from the old heights.
    updateScrollBars();
    if (const std::optional<int> target = place(rect))
        bar->setValue(*target);
}

void QHEditorTextView::keepCaretAtTypewriterPosition()
{
    QHEditorFocusMode *focus = m_viewControl ? m_viewControl->focusController() : nullptr;
    if (focus && focus->typewriterEnabled() && !focus->isSuppressed())
        focus->scrollToTypewriterPosition();
}

// ---- Selection ----

void QHEditorTextView::setSelectedRange(QHRange range)
{
    // Upstream is the default; the mouse handlers that place a caret ask for downstream.
    setSelectedRange(range, Affinity::upstream);
}

void QHEditorTextView::setSelectedRange(QHRange range, Affinity affinity)
{
    const qsizetype length = textStorage() ? textStorage()->length() : 0;
    // The location is settled first, as the room left for the length depends on it. In a text of
    // 10 characters, location 8 and length 5 become 8 and 2.
    range.location = std::clamp<qsizetype>(range.location, 0, length);
    range.length = std::clamp<qsizetype>(range.length, 0, length - range.location);
    // The selection an undo or redo restores passes the delegate's filter as the user's do.
    if (const QHUndoManager *undo = undoManager(); m_viewControl && undo && (undo->isUndoing() || undo->isRedoing()))
        range = m_viewControl->filterSelection(m_selection, range);
    const bool changed = range != m_selection;
    // The task box tail belongs to one caret position and lasts as long as the selection is an
    // empty one exactly there.
    if (m_taskBoxTail && range != QHRange { m_taskBoxTail->caret, 0 })
        m_taskBoxTail.reset();
    // Called before m_selection is replaced, as the layout is given both the old and the new
    // range.
    if (changed)
        m_layoutShowsSelection = m_layout->showSelection(m_selection, range, QHTheme::shared().selectionColor());
    m_selection = range;
    m_layoutManager->setSelectedNeatTable(selectedNeatTableRange());
    // Each plain selection anchors at its start. selectFromDrag puts its own anchor back after the
    // call.
    m_anchor = range.location;
    m_affinity = affinity;
    // Makes the caret visible and restarts its cycle, so it does not vanish while the user moves
    // it.
    m_caretVisible = true;
    if (hasFocus() && m_caretBlink.interval() > 0)
        m_caretBlink.start();
    if (changed) {
        viewport()->update();
        QAccessibleTextCursorEvent cursor(this, int(range.end()));
        QHEditorTextViewAccessible::send(cursor);
        QAccessibleTextSelectionEvent selection(this, int(range.location), int(range.end()));
        QHEditorTextViewAccessible::send(selection);
        // An edit may have a posted signal waiting. The one below covers it, and clearing the flag
        // keeps listeners from hearing of the same move twice.
        m_selectionMovedByEdit = false;
        emit selectionChanged();
    }
    // The input method places its candidate window by the caret and reads the text around it, so
    // it is told even when the range is the same.
    if (QInputMethod *method = QGuiApplication::inputMethod(); method && hasFocus())
        method->update(Qt::ImCursorRectangle | Qt::ImCursorPosition | Qt::ImAnchorPosition | Qt::ImSurroundingText);
}

// ---- Drawing ----

void QHEditorTextView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QRect dirty = event->rect();
    const QRectF visible = viewport()->rect();
    const QPointF offset = contentOffset();
    painter.fillRect(dirty, QHTheme::shared().backgroundText());
    // An outline's rows draw their chits, which are also where a click opens the row's attributes.
    const std::shared_ptr<macOSDocumentModel> shown = documentModel();
    // Set at each paint because the model may have changed its current document since the last
    // one.
    m_layoutManager->setDrawsBikeGlyphs(shown && shown->currentDocument() && shown->currentDocument()->isExternalBike);

    painter.save();
    // From here to the restore, the painter works in layout coordinates, and the dirty rectangle
    // is shifted the other way to match.
    painter.translate(offset);
    const QRectF layoutDirty = QRectF(dirty).translated(-offset);
    // The selection under the text.
    if (m_selection.length > 0 && !m_layoutShowsSelection) {
        for (const QRectF &rect : m_layout->rectsForRange(m_selection)) {
            if (rect.intersects(layoutDirty))
                painter.fillRect(rect, QHTheme::shared().selectionColor());
        }
    }
    painter.setPen(QHTheme::shared().bodyText());
    m_layout->draw(&painter, layoutDirty);
    // Spelling marks.
    if (m_spellChecking && textStorage() && !m_layoutShowsSpelling) {
        QPen wavy(QColor(220, 40, 40));
        wavy.setWidthF(1.2);
        wavy.setStyle(Qt::DotLine);
        painter.setPen(wavy);
        // Only the marks of the characters in view: measuring others would lay out their lines.
        const qsizetype first = m_layout->hitTest(layoutDirty.topLeft());
        const qsizetype last = std::max(first, m_layout->hitTest(layoutDirty.bottomRight()));
        // The end is one past the last character hit, so that character's mark is included, but
        // not beyond the end of the text.
        const QHRange shown
            = qhRangeWithin({ first, std::min(last + 1, textStorage()->length()) - first }, textStorage()->length());
        QHTextStorageLayout::temporaryAttributes().enumerateAttribute(
            spellingStateKey(), shown, [&](const QVariant &value, QHRange range, bool &) {
                if (!value.isValid() || value.toInt() == 0)
                    return;
                for (const QRectF &rect : m_layout->rectsForRange(range)) {
                    if (rect.intersects(layoutDirty))
                        painter.drawLine(
                            QPointF(rect.left(), rect.bottom() - 1), QPointF(rect.right(), rect.bottom() - 1));
                }
            });
    }
    // The composition, over the text at the caret.
    const QRectF caret = m_layout->caretRect(m_selection.location);
    // The text being composed is not in the storage yet. It is drawn on a background box that
    // hides the text behind it, underlined, and takes the place of the caret.
    if (!m_preedit.isEmpty()) {
        const QFontMetricsF metrics(QHEditorSettings::shared().bodyFont());
        const QRectF box(caret.left(), caret.top(), metrics.horizontalAdvance(m_preedit) + 2, caret.height());
        painter.fillRect(box, QHTheme::shared().backgroundText());
        painter.setFont(QHEditorSettings::shared().bodyFont());
        painter.setPen(QHTheme::shared().bodyText());
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, m_preedit);
        painter.drawLine(box.bottomLeft() - QPointF(0, 1), box.bottomRight() - QPointF(0, 1));
    } else if (m_selection.length == 0 && hasFocus() && m_caretVisible) {
        const QRectF drawn = insertionPointRect(caret);
        painter.fillRect(QRectF(drawn.left(), drawn.top(), 2, drawn.height()), QHTheme::shared().accentText());
    }
    painter.restore();

    // After a partial redraw, one full redraw keeps the row affordances in step.
    const QHTextStorage *storage = textStorage();
    // The full redraw asked for here is as high as the viewport and so fails this test, which ends
    // the cycle. The pending flag lets several partial redraws share one request.
    if (dirty.height() < visible.height() - 1 && !m_gutterRefreshPending && storage && storage->length() > 0) {
        m_gutterRefreshPending = true;
        const QRect rect = visible.toRect();
        QMetaObject::invokeMethod(
            this,
            [view = QPointer<QHEditorTextView>(this), rect] {
                if (view)
                    view->finishGutterRefresh(rect);
            },
            Qt::QueuedConnection);
    }
    // The row affordances may draw anywhere in the view.
    painter.setClipRect(viewport()->rect());
    // The painter is back in viewport coordinates after the restore, so the layout gets the offset
    // as an argument for the row affordances.
    const QPointF origin = offset;
    m_layout->drawFoldGutter(&painter, origin, visible);
    m_layout->drawHoistArrows(&painter, origin, visible);
    m_layout->drawDragHandles(&painter, origin, visible);
    const std::shared_ptr<macOSDocumentModel> model = documentModel();
    if (model && model->currentDocument() && model->currentDocument()->isExternalBike)
        m_layout->drawBikeGlyphs(&painter, origin, visible);
}

void QHEditorTextView::finishGutterRefresh(const QRect &rect)
{
    // Cleared before the update, so that a later partial redraw can ask for a full one again.
    m_gutterRefreshPending = false;
    viewport()->update(rect);
}

void QHEditorTextView::invalidateWholeDisplay()
{
    m_layout->invalidateAll();
    updateScrollBars();
    viewport()->update();
}

void QHEditorTextView::removeSpellingMarks(QHRange range)
{
    const QHTextStorage *storage = textStorage();
    if (!storage)
        return;
    // The range may come from before a deletion, so its start and its length are fitted to the
    // present text before the attributes are touched.
    range = qhRangeWithin({ std::min(range.location, storage->length()), range.length }, storage->length());
    QHTextStorageLayout::temporaryAttributes().removeAttribute(spellingStateKey(), range);
    // The answer tells whether the layout draws the marks itself; paintEvent then leaves them out.
    m_layoutShowsSpelling = m_layout->showSpellingMark(range, false);
    viewport()->update();
}

void QHEditorTextView::refreshDecorations(std::optional<QHRange> range)
{
    if (m_viewControl)
        m_viewControl->refreshWritingAids(range);
    viewport()->update();
}

void QHEditorTextView::setFocusSuppressed(bool suppressed)
{
    m_focusSuppressed = suppressed;
    // The flag is kept even without a focus controller; where there is one, it gets the same
    // value.
    if (QHEditorFocusMode *focus = m_viewControl ? m_viewControl->focusController() : nullptr)
        focus->setSuppressed(suppressed);
}

// ---- Focus ----

void QHEditorTextView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    if (m_viewControl) {
        if (QHEditorFocusMode *focus = m_viewControl->focusController(); focus && focus->isDimming())
            focus->refreshFocus();
        // The focus decides whether markdown is revealed: it is asked for here and withdrawn in
        // focusOutEvent.
        m_viewControl->updateRevealedMarkdown(true);
    }
    if (m_caretBlink.interval() > 0)
        m_caretBlink.start();
    viewport()->update();
}

void QHEditorTextView::focusOutEvent(QFocusEvent *event)
{
    if (m_viewControl) {
        if (QHEditorFocusMode *focus = m_viewControl->focusController(); focus && focus->isDimming())
            focus->clearFocus();
        // Opening a hover preview can take the focus away. The revealed markdown is left as it is
        // then, so the text does not shift beneath the preview.
        if (!m_isOpeningHoverPreview)
            m_viewControl->updateRevealedMarkdown(false);
    }
    m_caretBlink.stop();
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

bool QHEditorTextView::focusNextPrevChild(bool)
{
    // Tab and Shift-Tab are the editor's indent and outdent.
    return false;
}

bool QHEditorTextView::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // The editor's own keys win over application shortcuts while it has the focus.
        auto *key = static_cast<QKeyEvent *>(event);
        // Accepting the override makes Qt deliver the key to this view as an ordinary press. A
        // plain "a" carries text without Ctrl and is accepted; a Ctrl combination is accepted if
        // the key bindings know it, and otherwise remains an application shortcut.
        if (QHEditorKeyBindings::selector(key->keyCombination())
            || (!key->text().isEmpty() && !(key->modifiers() & Qt::ControlModifier))) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

// ---- Mouse ----

void QHEditorTextView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    m_pressedLinkIndex.reset();
    // Handles in the view such as row controls may claim the press, in which case neither the
    // focus nor the selection changes here.
    if (dispatchMouseDown(event))
        return;
    setFocus(Qt::MouseFocusReason);
    const qsizetype index = indexAtViewPoint(event->position());
    // The link is noted, not followed: a drag drops it again, and mouseReleaseEvent follows what
    // is left. With Shift held the press extends the selection, so no link is noted.
    if (const std::optional<qsizetype> character = clickedCharacter(event->position());
        character && !(event->modifiers() & Qt::ShiftModifier)
        && textStorage()->attribute(QHTextAttributes::link(), *character).isValid())
        m_pressedLinkIndex = character;
    m_goalX.reset();
    // A third click soon after a double click selects the whole line.
    if (m_clickCount == 2 && m_clickTimer.isValid() && m_clickTimer.elapsed() < QApplication::doubleClickInterval()) {
        const QString text = string();
        const QHRange line = textLineOf(text, index);
        setSelectedRange({ line.location, std::min(line.end() + 1, text.size()) - line.location });
        m_clickCount = 3;
        m_dragSelecting = false;
        return;
    }
    m_clickCount = 1;
    m_lastMousePosition = event->position().toPoint();
    // A press inside the selection may start dragging the selected text.
    if (!(event->modifiers() & Qt::ShiftModifier) && m_selection.length > 0 && m_selection.location < index
        && index < m_selection.end()) {
        m_textDragStart = event->position().toPoint();
        return;
    }
    if (event->modifiers() & Qt::ShiftModifier) {
        selectFromDrag(index);
    } else {
        setSelectedRange(
            m_viewControl ? m_viewControl->filterSelection(m_selection, { index, 0 }) : QHRange { index, 0 },
            Affinity::downstream);
    }
    m_dragSelecting = true;
}

void QHEditorTextView::startTextDrag()
{
    // Cleared first, because exec runs its own event loop and a mouse move arriving there must not
    // start a second drag.
    m_textDragStart.reset();
    const QHRange dragged = m_selection;
    auto *mime = new QMimeData;
    mime->setText(textStorage()->substring(dragged));
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    // dragMoveEvent moves the selection to the drop point while the drag runs, so the range the
    // text came from is kept separately. dropEvent also uses it to recognise a move within this
    // view.
    m_draggedRange = dragged;
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    m_draggedRange.reset();
}

void QHEditorTextView::dragEnterEvent(QDragEnterEvent *event)
{
    if (acceptsFileDrag(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    // Text only: files and pictures dropped on the editor are attachments, not text.
    if (event->mimeData()->hasText() && !event->mimeData()->hasUrls() && m_editable && textStorage())
        event->acceptProposedAction();
}

void QHEditorTextView::dragMoveEvent(QDragMoveEvent *event)
{
    if (acceptsFileDrag(event->mimeData())) {
        // Files are taken as a copy whatever action was proposed, so the source is not asked to
        // remove them.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    if (!event->mimeData()->hasText() || event->mimeData()->hasUrls())
        return;
    // An empty selection under the pointer shows where the text would land.
    setSelectedRange({ indexAtViewPoint(event->position()), 0 });
    event->acceptProposedAction();
}

void QHEditorTextView::dropEvent(QDropEvent *event)
{
    // Files and pictures are handled first; what remains is treated as plain text.
    if (dropFiles(event))
        return;
    const QString text = event->mimeData()->text();
    QHTextStorage *storage = textStorage();
    if (text.isEmpty() || !storage || !m_editable)
        return;
    qsizetype at = indexAtViewPoint(event->position());
    const bool moving = event->source() == this && m_draggedRange && event->dropAction() == Qt::MoveAction;
    if (moving && m_draggedRange->location <= at && at <= m_draggedRange->end()) {
        // Dropped onto itself: nothing moves.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    QHUndoManager *undo = undoManager();
    breakUndoCoalescing();
    // Removing the text at the old place and inserting it at the new one form a single undo step.
    if (undo)
        undo->beginUndoGrouping(moving ? QStringLiteral("Move") : QStringLiteral("Drop"));
    beginUserAction();
    if (moving) {
        const QHRange from = *m_draggedRange;
        setSelectedRange(from);
        // Taking the text out shifts what follows. In "abcdef", moving "bc" to 5 leaves "adef" and
        // a target of 3, which gives "adebcf". A target before the old place stays as it is.
        if (guardedReplace(from, QString()) && at > from.location)
            at -= from.length;
        // The original goes here: the drag session must not delete it a second time.
        event->setDropAction(Qt::CopyAction);
    }
    // The storage has changed since the pointer's position was turned into an index, so the index
    // is checked against the present length.
    at = std::clamp<qsizetype>(at, 0, storage->length());
    if (guardedReplace({ at, 0 }, text))
        setSelectedRange({ at, text.size() });
    endUserAction();
    if (undo)
        undo->endUndoGrouping();
    breakUndoCoalescing();
    event->accept();
}

void QHEditorTextView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressedLinkIndex.reset();
    if (dispatchMouseDown(event))
        return;
    const qsizetype index = indexAtViewPoint(event->position());
    const QString text = string();
    const QHRange line = textLineOf(text, index);
    // Word bounds are looked for within the one line, so the index goes in relative to the line's
    // start and the result is moved back by the same amount.
    QHRange word = QHUnicode::wordRangeAt(text.mid(line.location, line.length), index - line.location);
    word.location += line.location;
    setSelectedRange(word);
    // Arms the third click: mousePressEvent takes the next press within the double-click interval
    // as one on the whole line.
    m_clickCount = 2;
    m_clickTimer.start();
    m_dragSelecting = false;
}

void QHEditorTextView::selectFromDrag(qsizetype index)
{
    const qsizetype anchor = m_anchor;
    const QHRange range { std::min(anchor, index), std::abs(index - anchor) };
    setSelectedRange(range);
    // setSelectedRange has just moved the anchor to the start of the range. With the anchor at 10,
    // a drag back to 4 selects 4 to 10; without this line, a drag on to 12 would select 4 to 12
    // instead of 10 to 12.
    m_anchor = anchor;
}

void QHEditorTextView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_rowDrag.isDraggingParagraph) {
        continueRowDrag(event->position());
        return;
    }
    if (event->buttons() == Qt::NoButton) {
        hoverStep(event->position());
        return;
    }
    // A small tremble of the hand still counts as a click on the link; from the system's drag
    // distance on, the press is a drag.
    if (m_pressedLinkIndex && (event->position().toPoint() - m_lastMousePosition).manhattanLength()
            >= QApplication::startDragDistance())
        m_pressedLinkIndex.reset();
    if (m_textDragStart) {
        if ((event->position().toPoint() - *m_textDragStart).manhattanLength() >= QApplication::startDragDistance())
            startTextDrag();
        // While a press inside the selection is undecided, moves must not alter the selection that
        // may be about to be dragged.
        return;
    }
    if (!m_dragSelecting)
        return;
    m_lastMousePosition = event->position().toPoint();
    selectFromDrag(indexAtViewPoint(event->position()));
    const bool outside = m_lastMousePosition.y() < 0 || m_lastMousePosition.y() > viewport()->height();
    // The timer goes on scrolling while the pointer rests outside, where no further move events
    // come.
    if (outside && !m_autoscrollTimer.isActive())
        m_autoscrollTimer.start();
    else if (!outside)
        m_autoscrollTimer.stop();
}

void QHEditorTextView::autoscroll()
{
    if (!m_dragSelecting) {
        m_autoscrollTimer.stop();
        return;
    }
    QScrollBar *bar = verticalScrollBar();
    const int y = m_lastMousePosition.y();
    // The further out the pointer, the bigger the step, with at least 20 per tick: 5 above the top
    // scrolls by 20, 60 above by 60. Below the bottom the distance past the edge counts in the
    // same way.
    if (y < 0)
        bar->setValue(bar->value() + std::min(-20, y));
    else if (y > viewport()->height())
        bar->setValue(bar->value() + std::max(20, y - viewport()->height()));
    // The text has moved beneath a resting pointer, so the index is worked out anew and the
    // selection grows with the scrolling.
    selectFromDrag(indexAtViewPoint(m_lastMousePosition));
}

void QHEditorTextView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_rowDrag.isDraggingParagraph) {
        finishRowDrag();
        return;
    }
    // A press inside the selection that never dragged places the caret.
    if (m_textDragStart) {
        m_textDragStart.reset();
        setSelectedRange({ indexAtViewPoint(event->position()), 0 }, Affinity::downstream);
    }
    m_dragSelecting = false;
    m_autoscrollTimer.stop();
    m_rowDrag = RowDragState();
    // A press on a link that did not drag follows it.
    if (const std::optional<qsizetype> link = std::exchange(m_pressedLinkIndex, std::nullopt);
        link && textStorage() && *link < textStorage()->length())
        clickedOnLink(textStorage()->attribute(QHTextAttributes::link(), *link), *link);
}

// ---- Block insertion ----

std::optional<QHEditorTextView::InsertedBlock> QHEditorTextView::insertBlock(const QString &block)
{
    QHTextStorage *storage = textStorage();
    QHDocumentCore *core = this->core();
    if (!storage || !core)
        return std::nullopt;
    const QList<Paragraph> paragraphs = core->paragraphs().toList();
    const QHBlockInsertion::Placement placement
        = QHBlockInsertion::placement(block, m_selection.location, storage->string(), paragraphs);
    // Where the block would land in folded text there is no place to insert it; the user is told
    // why and the text stays as it was.
    if (std::holds_alternative<QHBlockInsertion::Refusal>(placement)) {
        notice(QStringLiteral("Unfold this section first"));
        beep();
        return std::nullopt;
    }
    const auto &insert = std::get<QHBlockInsertion::Insert>(placement);
    // Each of the three gates can still turn the insertion down, and up to the replacement below
    // the characters are untouched. baseShouldChangeText comes last, directly before the edit, and
    // didChangeText closes the change afterwards.
    if (caretDeleteRemovesHoistRoot(insert.range, insert.text))
        return std::nullopt;
    if (!unfoldBeforeReplacing(insert.range, insert.text))
        return std::nullopt;
    if (!baseShouldChangeText(insert.range, insert.text))
        return std::nullopt;
    storage->replaceCharacters(insert.range, insert.text);
    didChangeText();
    // Answers the text as the placement shaped it, at the place where it went in, so a caller can
    // find the block in the storage.
    return InsertedBlock { insert.range.location, insert.text };
}

void QHEditorTextView::beep()
{
    QApplication::beep();
    emit beeped();
}

void QHEditorTextView::notice(const QString &message)
{
    // Without a delegate the message is dropped; insertBlock also beeps, so a refusal is still
    // noticed.
    if (m_editorDelegate)
        m_editorDelegate->flashNotice(message);
}
