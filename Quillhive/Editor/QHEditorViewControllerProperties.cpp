// The properties block above the note's text: when it shows, collapses, is forced open or goes,
// and how its edits reach the note's front matter. A property added without a value is held as
// pending and shown as a row, and written only once it has a value.

#include "QHEditorViewController.h"

#include "QHPlatform/QHError.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHFrontMatterRouter.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/Editor/QHEditorStatusBar.h"
#include "Quillhive/Editor/QHFocusModeController.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QAction>
#include <QApplication>
#include <QScrollBar>
#include <QTimer>

namespace {

// Shows the note's properties above its text and carries edits made there into the front matter.
// Most events end in refreshPropertiesBlock, which works out from the current note whether the
// block shows and with which rows. Calls from the block that set, add or remove a property first
// check that it still shows the current note, then change the pending property or go on to
// writeNoteProperty. The block counts as shown only while it is the text view's top accessory,
// because a hidden one is kept for reuse. The function held here is shared by all editors.
std::function<void()> &propertyManager()
{
    static std::function<void()> show;
    return show;
}

// Either flag is enough. Such a file gets no block, and both property commands answer it with a
// beep.
bool isOutsideFile(const QHDocument &document)
{
    return document.isExternalBike || document.isExternalPlain;
}

} // namespace

void QHEditorViewController::setPropertyManager(std::function<void()> show)
{
    // There is one slot for the whole application, so a later call replaces the earlier function,
    // and an empty function takes the manager away again.
    propertyManager() = std::move(show);
}

bool QHEditorViewController::hasPropertyManager()
{
    return bool(propertyManager());
}

// Registers the two property commands and connects the events that call for a refresh: another
// note, a change of its trash or archive state, a changed schema, or an edit made in a database
// view.
void QHEditorViewController::installPropertiesBlock()
{
    const auto validate = [this](QAction *item) { return validateMenuItem(item); };
    QHCommandRouter::registerHandlers(this,
        {
            { QStringLiteral("toggleNoteProperties:"), { [this](QAction *) { toggleNoteProperties(); }, validate } },
            { QStringLiteral("addPropertyFromPalette:"),
                { [this](QAction *) { addPropertyFromPalette(); }, validate } },
        });
    // A newly attached note starts without a forced block; its own block follows once it shows.
    connect(this, &QHEditorViewController::noteWillAttach, this, [this] { m_propertiesBlockForcedOpen = false; });
    connect(this, &QHEditorViewController::notePresented, this, &QHEditorViewController::refreshPropertiesBlock);
    connect(this, &QHEditorViewController::trashOrArchiveStateChanged, this,
        &QHEditorViewController::refreshPropertiesBlock);
    auto &center = QHNotificationCenter::defaultCenter();
    // The refresh waits for the next turn of the event loop, so the code that posted the change
    // finishes first. With this controller as the timer's context, the call is dropped if the
    // controller is gone by then.
    center.addObserver(QHPropertiesBlock::schemaChangedNotification, this, QHNotificationCenter::Delivery::mainThread,
        [this](
            const QHNotification &) { QTimer::singleShot(0, this, &QHEditorViewController::refreshPropertiesBlock); });
    center.addObserver(QHDocument::propertyChangedInDatabaseViewNotification, this,
        QHNotificationCenter::Delivery::mainThread, [this](const QHNotification &notification) {
            // A change that this editor posted itself is not taken in a second time.
            if (notification.object == this)
                return;
            const QVariant noteID = notification.userInfo.value(QStringLiteral("noteID"));
            const QHDocument *document = currentDocument();
            // A missing entry gives an invalid variant, which does not convert, so it is ignored
            // just like a null id or a note that has no id.
            if (!noteID.canConvert<QUuid>() || noteID.value<QUuid>().isNull() || !document || !document->noteID)
                return;
            if (noteID.value<QUuid>() == *document->noteID)
                refreshPropertiesBlock();
        });
}

// ---- State ----

bool QHEditorViewController::isPropertiesBlockOpen() const
{
    // The pointer alone says little, since a removed block stays alive; it must also be the
    // accessory in place and unfolded.
    return m_propertiesBlock && m_textView->topAccessoryView() == m_propertiesBlock
        && !m_propertiesBlock->isCollapsed();
}

bool QHEditorViewController::propertiesAvailable() const
{
    const QHDocument *document = currentDocument();
    if (!QHPropertiesBlock::isAvailable() || !document || isOutsideFile(*document))
        return false;
    if (m_focusController && m_focusController->zenMode())
        return false;
    // A block already on show keeps the command available in a trashed, archived or read-only
    // note, so it can still be folded there. A block not on show cannot be opened in such a note.
    const bool shown = m_propertiesBlock && m_textView->topAccessoryView() == m_propertiesBlock;
    return shown || (!m_isShowingTrashedNote && !m_isShowingArchivedNote && !activeCollectionIsReadOnly());
}

// Works on its own copy of the values, so the pending row is seen by the block while the
// document's properties stay as they are.
QMap<QString, QString> QHEditorViewController::userPropertiesIncludingPending(
    QMap<QString, QString> values, const QUuid &noteID)
{
    if (!m_pendingProperty)
        return values;
    // A pending property belongs to one note. Once another note asks, it is dropped, so it can
    // neither show up nor be written there.
    if (m_pendingProperty->noteID != noteID) {
        m_pendingProperty.reset();
        return values;
    }
    // A value the note already has wins over the pending one. A pending "status" with no value yet
    // is added as "status" with an empty string, which gives the block a row to edit.
    if (!values.contains(m_pendingProperty->key))
        values.insert(m_pendingProperty->key, m_pendingProperty->value.value_or(QString()));
    return values;
}

// ---- Showing and hiding ----

void QHEditorViewController::windowWillGo()
{
    // Set before the block is deleted, so that a refresh arriving late, from a notification or the
    // timer, returns at once and does not build a new block.
    m_windowGoing = true;
    m_pendingProperty.reset();
    delete m_propertiesBlock;
}

// Decides afresh from the current note each time, so it can be called after any change. Whether
// the block is shown or removed, the status bar button and the preview are told at the end.
void QHEditorViewController::refreshPropertiesBlock()
{
    if (m_windowGoing)
        return;
    const QHDocument *document = currentDocument();
    // Never for an outside file, a note without an id, or in zen mode.
    const bool canShow = QHPropertiesBlock::isAvailable() && document && document->noteID && !isOutsideFile(*document)
        && !(m_focusController && m_focusController->zenMode());
    if (!canShow) {
        // With no block there is no row in which the pending property could get its value, so it
        // is given up.
        m_pendingProperty.reset();
        removePropertiesBlock();
    } else {
        const QHPropertiesBlockContent content {
            userPropertiesIncludingPending(document->userProperties, *document->noteID), document->preservedProperties,
            m_isShowingTrashedNote || m_isShowingArchivedNote || activeCollectionIsReadOnly(), *document->noteID
        };
        // A note without rows shows no block unless a command forced it open. The pending property
        // is already part of the content counted here.
        if (QHPropertiesBlock::services().rowCount(content) == 0 && !m_propertiesBlockForcedOpen) {
            removePropertiesBlock();
        } else {
            // The block is made when first needed and then reused for later notes, so the delegate
            // is set just once.
            if (!m_propertiesBlock) {
                m_propertiesBlock = QHPropertiesBlock::services().makeBlock();
                m_propertiesBlock->setDelegate(this);
            }
            m_propertiesBlock->update(content, QHPropertiesBlock::isFolded(*document->noteID));
            // A block already in place only needs a new layout; installing it again is left to the
            // case where it was taken off.
            if (m_textView->topAccessoryView() == m_propertiesBlock)
                m_textView->layoutTopAccessory();
            else
                m_textView->setTopAccessoryView(m_propertiesBlock);
        }
    }
    updateStatusBarPropertiesButton();
    emit previewPropertiesChanged();
}

void QHEditorViewController::removePropertiesBlock()
{
    if (!m_textView->topAccessoryView())
        return;
    // An open picker is closed while its block is still in place, so it does not outlast the row
    // it belongs to.
    if (m_propertiesBlock && m_propertiesBlock->hasOpenPicker())
        m_propertiesBlock->closePicker();
    m_textView->setTopAccessoryView(nullptr);
    // The block is kept for the next note; the controller holds it meanwhile.
    if (m_propertiesBlock) {
        m_propertiesBlock->setParent(this);
        m_propertiesBlock->hide();
    }
}

void QHEditorViewController::updateStatusBarPropertiesButton()
{
    m_statusBar->setPropertiesActive(isPropertiesBlockOpen());
}

void QHEditorViewController::scrollToPropertiesBlock()
{
    // A negative position means the top of the block has scrolled out above the view: at -120 the
    // text scrolls back to 0, while at 0 or more it stays where it is.
    if (m_propertiesBlock && m_propertiesBlock->y() < 0)
        m_textView->verticalScrollBar()->setValue(0);
}

// A block with rows is folded or unfolded, one without rows is taken away, and a missing one is
// forced open.
void QHEditorViewController::toggleNoteProperties()
{
    if (!propertiesAvailable()) {
        QApplication::beep();
        return;
    }
    if (m_propertiesBlock && m_textView->topAccessoryView() == m_propertiesBlock) {
        if (m_propertiesBlock->hasRows()) {
            m_propertiesBlock->toggleCollapsed();
            if (!m_propertiesBlock->isCollapsed())
                scrollToPropertiesBlock();
            return;
        }
        if (m_propertiesBlock->hasOpenPicker())
            m_propertiesBlock->closePicker();
        // A block without rows stays only because of this flag, so the flag must be cleared before
        // the refresh, which would otherwise keep the block.
        m_propertiesBlockForcedOpen = false;
        refreshPropertiesBlock();
        return;
    }
    // Set before the refresh, which would otherwise hide the block of a note that has no
    // properties yet.
    m_propertiesBlockForcedOpen = true;
    refreshPropertiesBlock();
    // The refresh can still refuse, for instance for a note without an id, so the block is tested
    // again before it is used.
    if (m_propertiesBlock && m_textView->topAccessoryView() == m_propertiesBlock)
        scrollToPropertiesBlock();
}

void QHEditorViewController::addPropertyFromPalette()
{
    const QHDocument *document = currentDocument();
    // Stricter than the toggle: a trashed, archived or read-only note is refused even while its
    // block is on show, because adding a property means writing to the note.
    if (!QHPropertiesBlock::isAvailable() || !document || isOutsideFile(*document) || m_isShowingTrashedNote
        || m_isShowingArchivedNote || activeCollectionIsReadOnly()) {
        QApplication::beep();
        return;
    }
    m_propertiesBlockForcedOpen = true;
    refreshPropertiesBlock();
    if (m_propertiesBlock && m_textView->topAccessoryView() == m_propertiesBlock) {
        scrollToPropertiesBlock();
        m_propertiesBlock->showAddList();
    }
}

// ---- What the block tells ----

bool QHEditorViewController::propertiesBlockShowsCurrentNote(const QHPropertiesBlock *block)
{
    // A block that names no note is accepted, as there is nothing to compare. Otherwise its id
    // must equal that of the current note, or the caller drops the edit and the block is
    // refreshed.
    const QUuid shown = block->shownNoteID();
    const QHDocument *document = currentDocument();
    if (shown.isNull() || (document && document->noteID && *document->noteID == shown))
        return true;
    // A field left after the next note was attached: its value belongs to the note before.
    refreshPropertiesBlock();
    return false;
}

void QHEditorViewController::propertiesBlockDidSetValue(
    QHPropertiesBlock *block, const QString &value, const QString &key)
{
    if (!propertiesBlockShowsCurrentNote(block))
        return;
    if (m_pendingProperty && m_pendingProperty->key == key) {
        // Leaving the field of a new property empty writes nothing. Once a value has been given,
        // an empty one counts as an edit: "draft" and then "" are both passed on to be written,
        // and the empty value is dealt with when editing of the key ends.
        if (!m_pendingProperty->value && value.isEmpty())
            return;
        m_pendingProperty->value = value;
    }
    writeNoteProperty(key, value, false);
}

void QHEditorViewController::propertiesBlockDidRemoveKey(QHPropertiesBlock *block, const QString &key)
{
    if (!propertiesBlockShowsCurrentNote(block))
        return;
    bool force = false;
    if (m_pendingProperty && m_pendingProperty->key == key) {
        // The pending value is set just before it is handed on for writing, so having none means
        // the file was never asked to hold this key and dropping the row is enough.
        const bool written = m_pendingProperty->value.has_value();
        m_pendingProperty.reset();
        if (!written) {
            refreshPropertiesBlock();
            return;
        }
        // The document's own properties may not show the key yet, and the comparison in
        // writeNoteProperty would then find nothing to remove; forcing skips that comparison.
        force = true;
    }
    writeNoteProperty(key, std::nullopt, force);
}

void QHEditorViewController::propertiesBlockDidAddKey(
    QHPropertiesBlock *block, const QString &key, const QString &value)
{
    if (!propertiesBlockShowsCurrentNote(block))
        return;
    // The new key brings a row of its own, so the block no longer needs to be forced open.
    m_propertiesBlockForcedOpen = false;
    const QHDocument *document = currentDocument();
    if (value.isEmpty() && document && document->noteID) {
        // Held in memory only, with no value, until the user gives one; the refresh then shows it
        // as an empty row.
        m_pendingProperty = PendingProperty { *document->noteID, key, std::nullopt };
        refreshPropertiesBlock();
        return;
    }
    writeNoteProperty(key, value, false);
}

void QHEditorViewController::propertiesBlockDidSetCollapsed(QHPropertiesBlock *block, bool collapsed)
{
    // Folding a block that has no rows would leave nothing useful on show, so it is treated as
    // closing the block.
    if (collapsed && !block->hasRows()) {
        m_propertiesBlockForcedOpen = false;
        refreshPropertiesBlock();
        return;
    }
    updateStatusBarPropertiesButton();
    const QHDocument *document = currentDocument();
    if (document && document->noteID) {
        // The folded state is stored under the note's id, and refreshPropertiesBlock reads it back
        // when the note is shown again.
        QHPropertiesBlock::setFolded(collapsed, *document->noteID);
        emit previewPropertiesChanged();
    }
}

void QHEditorViewController::propertiesBlockDidChangeHeight(QHPropertiesBlock *block)
{
    if (m_textView->topAccessoryView() == block)
        m_textView->layoutTopAccessory();
}

void QHEditorViewController::propertiesBlockWantsPropertyManager(QHPropertiesBlock *)
{
    if (propertyManager())
        propertyManager()();
}

void QHEditorViewController::propertiesBlockDidFinishEditing(QHPropertiesBlock *)
{
    m_textView->setFocus();
}

void QHEditorViewController::propertiesBlockDidCloseAddList(QHPropertiesBlock *, bool chosen)
{
    // A block forced open just to offer the list goes away when nothing was picked. After a choice
    // it stays, since the added key has its own handling.
    if (chosen || !m_propertiesBlockForcedOpen)
        return;
    m_propertiesBlockForcedOpen = false;
    refreshPropertiesBlock();
}

void QHEditorViewController::propertiesBlockDidEndEditingKey(QHPropertiesBlock *, const QString &key)
{
    if (!m_pendingProperty || m_pendingProperty->key != key)
        return;
    // The pending property is taken out before anything else runs, so a refresh cannot bring its
    // row back. No value just refreshes, an empty value is removed from the file, and a value such
    // as "draft" needs nothing more because it has already been passed on.
    const std::optional<QString> value = std::exchange(m_pendingProperty, std::nullopt)->value;
    // An empty value that had been written is taken out again; one never written just goes.
    if (value && value->isEmpty())
        writeNoteProperty(key, std::nullopt, true);
    else if (!value)
        refreshPropertiesBlock();
}

// ---- Writing ----

void QHEditorViewController::writeNoteProperty(const QString &key, const std::optional<QString> &value, bool force)
{
    QHDocument *document = currentDocument();
    // Without an id or a file there is nowhere to write, so the block goes back to what the
    // document holds.
    if (!document || !document->noteID || !document->fileURL()) {
        refreshPropertiesBlock();
        return;
    }
    // A locked note keeps its values; the block shows them again.
    if (m_isShowingTrashedNote || m_isShowingArchivedNote || activeCollectionIsReadOnly()) {
        refreshPropertiesBlock();
        return;
    }
    // The closure copies the key and the value because it is applied twice: to a copy of the
    // properties, to see whether anything changes, and to the front matter the router hands over.
    // It touches one key and leaves the others alone.
    const auto edit = [key, value](QMap<QString, QString> &properties) {
        if (value)
            properties.insert(key, *value);
        else
            properties.remove(key);
    };
    QMap<QString, QString> changed = document->userProperties;
    edit(changed);
    // Typing "draft" where "draft" already stands writes nothing. Force skips this test for
    // removals that must reach the file regardless.
    if (!force && changed == document->userProperties)
        return;
    const QString fileURL = *document->fileURL();
    try {
        QHFrontMatterRouter::route(
            *document->noteID, fileURL, false, [fileURL, edit](const QHFileFrontMatter &frontMatter) {
                // The edit is applied to the front matter passed in by the router, not to the
                // properties copied above, so other keys in it are kept.
                return QHFrontMatterRouter::withPropertiesEdited(
                    QHFrontMatterRouter::withNoteFlags(frontMatter, fileURL, std::nullopt, std::nullopt), edit);
            });
    } catch (const std::exception &error) {
        // The value typed is not kept: the user is told why, and the block shows what the file holds.
        m_pendingProperty.reset();
        // The application's own errors carry a description meant for the user; for others the
        // plain exception text is shown.
        const auto *described = dynamic_cast<const QHError *>(&error);
        QHAlert alert;
        alert.style = QHAlert::Style::warning;
        alert.messageText = QStringLiteral("Couldn't Change the Property “%1”").arg(key);
        alert.informativeText = described ? described->errorDescription() : QString::fromUtf8(error.what());
        alert.runModal();
        refreshPropertiesBlock();
    }
}
