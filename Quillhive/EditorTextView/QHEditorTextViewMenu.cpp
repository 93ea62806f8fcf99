// The menu of a secondary click on the text: a neat table's, a picture's or a [[title]] link's
// menu, else the text's own menu. Each item's object name is its action's selector and its data
// the action's operand; validateMenuItem() enables the items before the menu shows.

#include "Quillhive/EditorTextView/QHEditorTextView.h"

#include "Quillhive/Commands/QHMenuText.h"
#include "Quillhive/Documents/QHAttachmentManager.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/EditorLayout/macOSLayoutManager.h"
#include "Quillhive/EditorTextView/QHBacklinkAttribute.h"
#include "Quillhive/EditorTextView/QHEditorSpelling.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/Lexer/QHWikiLink.h"
#include "QHCore/Rendering/QHNeatTableSelection.h"
#include "QHCore/Rendering/QHInlineKeys.h"
#include "QHPlatform/QHUnicode.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>

namespace {

// Holding any of these during the click makes neatTableMenu() decline, so a table can still be
// reached through the menus that follow it.
constexpr Qt::KeyboardModifiers kMenuModifiers
    = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// Decides in imageMenu() between the browser items and the file items. The comparison is
// case-sensitive.
bool isWebReference(const QString &reference)
{
    return reference.startsWith(QStringLiteral("http://")) || reference.startsWith(QStringLiteral("https://"));
}

// The target a [[title]] link's attribute names; an address without a title is named by its id.
std::optional<QHBlTarget> backlinkTarget(const QVariant &value)
{
    // The address is tried first; checkedTarget() reads the value only when it holds no address.
    if (const std::optional<QHBacklinkAttribute::Address> link = QHBacklinkAttribute::address(value))
        return QHBacklinkAttribute::target(*link, link->title.isEmpty() ? link->idText : link->title);
    return QHBacklinkAttribute::checkedTarget(value);
}

} // namespace

// Builds the menu, enables its items, and runs it. The handlers are connected while the menu is
// built, so the result of exec() isn't needed.
void QHEditorTextView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = menuForEvent(event->pos(), event->modifiers());
    if (!menu)
        return;
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator())
            action->setEnabled(validateMenuItem(action->objectName(), action->data()));
    }
    // exec() returns only once the menu has closed. The menu is a child of the view, so without
    // the delete one would pile up for each click until the view goes.
    menu->exec(event->globalPos());
    delete menu;
}

// The first builder that returns a menu wins, so the order is a ranking: table, picture, backlink,
// outline row, then plain text. A click that hits no character gets the plain editing items. The
// caller deletes the menu.
QMenu *QHEditorTextView::menuForEvent(QPoint position, Qt::KeyboardModifiers modifiers)
{
    const QHTextStorage *storage = textStorage();
    const std::optional<qsizetype> index = storage ? clickedCharacter(position) : std::nullopt;
    if (!index)
        return standardMenu();
    if (QMenu *menu = neatTableMenu(position, modifiers))
        return menu;
    // imageMenu() and backlinkMenu() use the text storage without a null check. They rely on being
    // called only with an index found here, which exists only if there is a storage.
    if (QMenu *menu = imageMenu(*index))
        return menu;
    if (QMenu *menu = backlinkMenu(*index))
        return menu;
    if (QMenu *menu = outlineRowMenu(*index))
        return menu;
    QMenu *menu = standardMenu();
    addSpellingSuggestions(menu, *index);
    const std::shared_ptr<macOSDocumentModel> model = documentModel();
    const QHDocument *document = model ? model->currentDocument() : nullptr;
    // External documents of either kind don't get the version history item.
    if (document && !document->isExternalBike && !document->isExternalPlain) {
        menu->addSeparator();
        QAction *history = menu->addAction(QStringLiteral("Show Version History"));
        history->setObjectName(QStringLiteral("showVersionHistory:"));
        connect(history, &QAction::triggered, this, [this] {
            if (m_viewControl)
                m_viewControl->showVersionHistory();
        });
    }
    return menu;
}

// Puts replacements above the menu's present items. Nothing is added when spelling is off, or when
// the word is empty, contains a digit such as "v2", or is correct.
void QHEditorTextView::addSpellingSuggestions(QMenu *menu, qsizetype index)
{
    if (!m_spelling || !m_spelling->isAvailable() || !m_spelling->isEnabled() || !textStorage())
        return;
    const QString text = textStorage()->string();
    const QHRange word = QHUnicode::wordRangeAt(text, index);
    const QString candidate = text.mid(word.location, word.length);
    if (candidate.isEmpty() || std::any_of(candidate.begin(), candidate.end(), [](QChar c) { return c.isDigit(); })
        || m_spelling->isCorrect(candidate))
        return;
    // Every insertion goes before this same action, which keeps the order: guesses "a" and "b"
    // ahead of Cut give a, b, Cut. For an empty menu value(0) is null, and insertAction() then
    // appends.
    QAction *first = menu->actions().value(0);
    // At most six guesses are shown.
    const QStringList guesses = m_spelling->suggestions(candidate).mid(0, 6);
    for (const QString &guess : guesses) {
        // Only the menu title is escaped; the handler inserts the guess as it is.
        auto *action = new QAction(QHMenuText::escaped(guess), menu);
        connect(action, &QAction::triggered, this, [this, word, candidate, guess] {
            // Only while the word is still where the menu found it.
            if (textStorage() && textStorage()->string().mid(word.location, word.length) == candidate)
                insertText(guess, word);
        });
        menu->insertAction(first, action);
    }
    if (guesses.isEmpty()) {
        auto *none = new QAction(QStringLiteral("No Guesses Found"), menu);
        none->setEnabled(false);
        menu->insertAction(first, none);
    }
    menu->insertSeparator(first);
}

// The base for several menus here: spelling guesses, row attributes and the picture's edit item
// are inserted above its items.
QMenu *QHEditorTextView::standardMenu()
{
    auto *menu = new QMenu(this);
    addTextEditingItems(menu);
    return menu;
}

void QHEditorTextView::addTextEditingItems(QMenu *menu)
{
    // Each selector is both the object name that validateMenuItem() compares and the command that
    // doCommandBySelector() runs, so a renamed one must change in all of these places.
    for (const auto &[title, selector] : { std::pair { "Cut", "cut:" }, { "Copy", "copy:" }, { "Paste", "paste:" } }) {
        QAction *action = menu->addAction(QString::fromLatin1(title));
        action->setObjectName(QString::fromLatin1(selector));
        connect(action, &QAction::triggered, this,
            [this, selector = QString::fromLatin1(selector)] { doCommandBySelector(selector); });
    }
}

// Applies only to a document marked isExternalBike; for others null lets menuForEvent() go on to
// the plain text menu.
QMenu *QHEditorTextView::outlineRowMenu(qsizetype index)
{
    const std::shared_ptr<macOSDocumentModel> model = documentModel();
    if (!model || !model->currentDocument() || !model->currentDocument()->isExternalBike)
        return nullptr;
    QMenu *menu = standardMenu();
    QAction *first = menu->actions().value(0);
    auto *attributes = new QAction(QStringLiteral("Row Attributes…"), menu);
    attributes->setObjectName(QStringLiteral("rowAttributesFromContextMenu:"));
    attributes->setData(QVariant::fromValue(index));
    // The row and its rectangle are looked up when the item is chosen, so they follow the layout
    // of that moment. A row or rectangle that can't be found cancels the action.
    connect(attributes, &QAction::triggered, this, [this, index] {
        const std::optional<QUuid> row = paragraphID(index);
        const QList<QRectF> rects = m_layout->rectsForRange({ index, 1 });
        if (!row || rects.isEmpty() || !m_externalDocuments)
            return;
        // The layout's rectangle is shifted by contentOffset() to where the text is displayed,
        // then rounded outward to whole pixels.
        m_externalDocuments->showRowAttributesPopover(*row, rects.first().translated(contentOffset()).toAlignedRect());
    });
    menu->insertAction(first, attributes);
    menu->insertSeparator(first);
    return menu;
}

// Returns null, with focus and selection untouched, unless the point lies on a table drawn as a
// grid and no modifier is held.
QMenu *QHEditorTextView::neatTableMenu(QPointF viewportPoint, Qt::KeyboardModifiers modifiers)
{
    const QHTextStorage *storage = textStorage();
    // Only the view's own layout draws grids.
    if ((modifiers & kMenuModifiers) || !storage || m_layout != m_ownLayout.get())
        return nullptr;
    const std::optional<QHRange> table = m_layoutManager->hiddenNeatTableRange(layoutManagerPoint(viewportPoint));
    if (!table)
        return nullptr;
    setFocus(Qt::OtherFocusReason);
    // Showing this menu changes the selection on purpose: the actions below are given no range and
    // work on the selected table. Dismissing the menu leaves the table selected.
    setSelectedRange(QHNeatTableSelection::whole(*table, storage->string()));
    const bool readOnly = isReadOnlyNote();
    auto *menu = new QMenu(this);
    const auto add = [this, menu](const QString &title, const QString &selector, std::function<void()> run) {
        QAction *action = menu->addAction(title);
        action->setObjectName(selector);
        connect(action, &QAction::triggered, this, std::move(run));
    };
    // In a read-only note Copy Table is the only item left.
    if (!readOnly)
        add(QStringLiteral("Edit Table…"), QStringLiteral("editSelectedNeatTable:"), [this] { editSelectedNeatTable(); });
    add(QStringLiteral("Copy Table"), QStringLiteral("copySelectedNeatTable:"), [this] { copySelectedNeatTable(); });
    if (!readOnly) {
        menu->addSeparator();
        add(QStringLiteral("Delete Table"), QStringLiteral("deleteSelectedNeatTable:"),
            [this] { deleteSelectedNeatTable(); });
    }
    return menu;
}

// Gives one of two menus. A picture whose reference resolves gets a menu of its own; one that
// doesn't gets the text menu with the edit item on top, so a broken reference can still be
// corrected.
QMenu *QHEditorTextView::imageMenu(qsizetype index)
{
    const QHTextStorage *storage = textStorage();
    const std::optional<ImageMarkup> image = imageMarkup(index);
    // Either sign is enough. A character marked as an image without readable markup has no
    // reference, so it ends up with the text menu form.
    const bool marked = storage->attribute(QHInlineKeys::qhImage(), index).isValid();
    if (!image && !marked)
        return nullptr;
    // The picture's target: the reference as written when it resolves (a web address, an existing
    // file or attachment).
    std::optional<QString> target;
    if (image && QHAttachmentManager::shared().resolveURL(image->reference))
        target = image->reference;

    // Takes the menu as a parameter because either of two menus may be filled, and returns the
    // action so that it can be moved afterwards.
    const auto add = [this](QMenu *menu, const QString &title, const QString &selector, const QVariant &operand,
                         std::function<void()> run) {
        QAction *action = menu->addAction(title);
        action->setObjectName(selector);
        action->setData(operand);
        connect(action, &QAction::triggered, this, std::move(run));
        return action;
    };
    const auto editItem = [this, index, add](QMenu *menu) {
        return add(menu, QStringLiteral("Edit Markdown Link…"), QStringLiteral("editImageAtClickedIndex:"),
            QVariant::fromValue(index), [this, index] {
                // The handler is checked when the item is chosen, not when the menu is built, so
                // it may be missing without harm to the menu.
                if (m_pictureHandler)
                    m_pictureHandler->editImageAtIndex(index);
            });
    };
    if (!target) {
        // The text's own menu, the item on top.
        QMenu *menu = standardMenu();
        QAction *first = menu->actions().value(0);
        QAction *edit = editItem(menu);
        // editItem() appends, so the action is taken out and put back in front: Cut, Copy, Paste,
        // Edit becomes Edit, separator, Cut, Copy, Paste.
        menu->removeAction(edit);
        menu->insertAction(first, edit);
        menu->insertSeparator(first);
        return menu;
    }
    auto *menu = new QMenu(this);
    editItem(menu);
    menu->addSeparator();
    const QString reference = *target;
    if (isWebReference(reference)) {
        add(menu, QStringLiteral("Open in Browser"), QStringLiteral("openClickedAttachment:"), reference, [this, reference] {
            if (m_pictureHandler)
                m_pictureHandler->openAttachment(reference);
        });
        add(menu, QStringLiteral("Copy Image Address"), QStringLiteral("copyClickedAttachmentAddress:"), reference,
            [reference] { QGuiApplication::clipboard()->setText(reference); });
    } else {
        add(menu, QStringLiteral("Quick Preview"), QStringLiteral("quickLookClickedAttachment:"), reference,
            [this, reference] {
                if (m_pictureHandler)
                    m_pictureHandler->quickLookAttachment(reference);
            });
        add(menu, QStringLiteral("Open in Default App"), QStringLiteral("openClickedAttachment:"), reference,
            [this, reference] {
                if (m_pictureHandler)
                    m_pictureHandler->openAttachment(reference);
            });
    }
    menu->addSeparator();
    addTextEditingItems(menu);
    return menu;
}

// Also records the clicked link for the three actions, which take no arguments. Without a readable
// target it returns null and leaves the earlier record alone.
QMenu *QHEditorTextView::backlinkMenu(qsizetype index)
{
    QHRange effective;
    // Besides the value, this fetches the stretch around the index that carries the attribute,
    // searched across the whole text. removeBacklink() needs that range.
    const QVariant value
        = textStorage()->attributedString().attribute(QHInlineKeys::qhBacklink(), index, &effective, { 0, textStorage()->length() });
    const std::optional<QHBlTarget> target = backlinkTarget(value);
    if (!target)
        return nullptr;
    // Kept until an action uses it or the next backlink menu overwrites it; dismissing the menu
    // doesn't clear it.
    m_contextMenuBacklink = ContextMenuBacklink { *target, effective };
    auto *menu = new QMenu(QStringLiteral("Backlink"), this);
    const auto add = [this, menu](const QString &title, const QString &selector, void (QHEditorTextView::*run)()) {
        QAction *action = menu->addAction(title);
        action->setObjectName(selector);
        connect(action, &QAction::triggered, this, run);
    };
    add(QStringLiteral("Open “") + QHMenuText::escaped(target->targetNoteTitle) + QStringLiteral("”"),
        QStringLiteral("openBacklinkNote:"), &QHEditorTextView::openBacklinkNote);
    add(QStringLiteral("Copy Link"), QStringLiteral("copyBacklinkURL:"), &QHEditorTextView::copyBacklinkURL);
    menu->addSeparator();
    add(QStringLiteral("Remove Backlink"), QStringLiteral("removeBacklink:"), &QHEditorTextView::removeBacklink);
    return menu;
}

// ---- Actions ----

void QHEditorTextView::openBacklinkNote()
{
    // Taking the record also clears it, so a second call without a new menu does nothing.
    const std::optional<ContextMenuBacklink> link = std::exchange(m_contextMenuBacklink, std::nullopt);
    if (link && m_editorDelegate)
        m_editorDelegate->openLinkTarget(link->target);
}

// Puts a link to the note on the clipboard, by id if the target has one, otherwise by title. Like
// openBacklinkNote(), it uses up the recorded link.
void QHEditorTextView::copyBacklinkURL()
{
    const std::optional<ContextMenuBacklink> link = std::exchange(m_contextMenuBacklink, std::nullopt);
    if (!link)
        return;
    QString url;
    if (link->target.targetNoteID) {
        url = QStringLiteral("quillhive://open?uuid=") + link->target.targetNoteID->toString(QUuid::WithoutBraces).toUpper();
    } else {
        // Percent-encoding also covers "&" and "=", so a title can't break the query apart: "A &
        // B" becomes "A%20%26%20B".
        url = QStringLiteral("quillhive://open?title=")
            + QString::fromUtf8(QUrl::toPercentEncoding(link->target.targetNoteTitle));
        // Only the title form names the collection, and only when one is active; the id form
        // stands by itself.
        if (const std::optional<QUuid> collection = QHCollectionStore::shared().activeCollectionID())
            url += QStringLiteral("&collection=") + collection->toString(QUuid::WithoutBraces).toUpper();
    }
    QGuiApplication::clipboard()->setText(url);
}

// Replaces the link with the text it showed. The record must come from backlinkMenu(), and it is
// cleared only when the edit goes ahead.
void QHEditorTextView::removeBacklink()
{
    const QHTextStorage *storage = textStorage();
    // A range reaching past the end means the text has become shorter since the menu recorded it,
    // so nothing is touched.
    if (!m_contextMenuBacklink || !storage || m_contextMenuBacklink->range.end() > storage->length())
        return;
    QHRange range = m_contextMenuBacklink->range;
    // The attribute covers the title; the brackets around it go with the link.
    const QString whole = storage->string();
    // Widened only when both pairs of brackets are there: in "[[Plan]]" the attribute's {2, 4}
    // becomes {0, 8}. The test for location 2 or more keeps the start from going negative.
    if (range.location >= 2 && QStringView(whole).mid(range.location - 2, 2) == u"[["
        && QStringView(whole).mid(range.end(), 2) == u"]]")
        range = { range.location - 2, range.length + 4 };
    QString text = storage->substring(range);
    // Brackets are stripped from the text itself, which also works when the attribute's own range
    // already included them and wasn't widened.
    if (text.startsWith(QStringLiteral("[[")))
        text.remove(0, 2);
    if (text.endsWith(QStringLiteral("]]")))
        text.chop(2);
    // What the link showed stays: "[[Plan|the plan]]" leaves "the plan".
    text = QHWikiLink::parse(text).shown;
    // Cleared before the edit, because the recorded range no longer fits the text once the link is
    // replaced.
    m_contextMenuBacklink.reset();
    guardedReplace(range, text);
}

// Opens the table that holds the selection's paragraph and does nothing elsewhere, in a read-only
// note, or without a table handler.
void QHEditorTextView::editTable()
{
    if (isReadOnlyNote() || !m_tableHandler)
        return;
    const std::optional<Paragraph> paragraph = paragraphAtSelection();
    if (paragraph && paragraph->inTable)
        m_tableHandler->beginEditing(paragraph->tableID);
}

// A selected neat table is tested first, so it goes through its own deletion and not the plain
// replacement. The surrounding calls group either one as a single user action.
void QHEditorTextView::deleteSelection()
{
    beginUserAction();
    if (selectedNeatTableRange())
        deleteSelectedNeatTable();
    else if (m_selection.length > 0)
        guardedReplace(m_selection, QString());
    endUserAction();
}

// ---- Validation ----

bool QHEditorTextView::validateMenuItem(const QString &selector, const QVariant &operand) const
{
    Q_UNUSED(operand)
    const std::shared_ptr<macOSDocumentModel> model = documentModel();
    const QHDocument *document = model ? model->currentDocument() : nullptr;
    if (selector == QStringLiteral("editTable:")) {
        const std::optional<Paragraph> paragraph = paragraphAtSelection();
        return paragraph && paragraph->inTable;
    }
    if (selector == QStringLiteral("showBikeRowAttributes:"))
        return document && document->isExternalBike;
    if (selector == QStringLiteral("paste:")) {
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        // A picture on the clipboard is enough without any text, provided attachments are
        // supported and the selection isn't in literal text. Inside literal text, a clipboard
        // holding only a PNG leaves Paste disabled.
        if (m_editable && editorCapabilities().attachments && !selectionIsInLiteralText() && data
            && (data->hasFormat(QStringLiteral("image/png")) || data->hasFormat(QStringLiteral("image/tiff"))))
            return true;
        return m_editable && data && data->hasText();
    }
    // The text's own validation.
    if (selector == QStringLiteral("cut:") || selector == QStringLiteral("delete:"))
        return m_editable && m_selection.length > 0;
    // Doesn't ask for m_editable, so text that can't be edited can still be copied.
    if (selector == QStringLiteral("copy:"))
        return m_selection.length > 0;
    // Selectors not named above count as enabled. An item that needs a condition has to be added
    // before this line.
    return true;
}
