// What the editor does when something changes elsewhere: the theme or the settings, a rename of
// the note or of an attachment, a reload or a merge of the note's file from outside.

#include "QHEditorViewController.h"

#include "QHCore/DocumentModel/QHLineEdit.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Documents/QHAttachmentManager.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/Editor/QHFocusModeController.h"
#include "Quillhive/EditorLayout/macOSLayoutManager.h"
#include "Quillhive/EditorLayout/macOSMarkupRenderer.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/InlineImages/QHInlineImageStore.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Themes/QHTheme.h"

// Keeps an open editor in step with changes made elsewhere. registerEditorObservers ties six
// notifications to handlers, each delivered on the main thread, and the handlers then update the
// text view, the properties block, the table handler and the document model. The reload and merge
// handlers act only when the notification's object is this editor's document, while the others act
// on whatever note is open. The properties block, the table handler and the document model can
// each be missing, so they are tested before use.
void QHEditorViewController::registerEditorObservers()
{
    QHNotificationCenter &center = QHNotificationCenter::defaultCenter();
    using Delivery = QHNotificationCenter::Delivery;
    center.addObserver(QHDocument::noteRenamedNotification, this, Delivery::mainThread,
        [this](const QHNotification &) { handleNoteRenamed(); });
    center.addObserver(qhEditorSettingsChanged, this, Delivery::mainThread,
        [this](const QHNotification &) { editorSettingsChanged(); });
    center.addObserver(QHDocument::didReloadExternallyNotification, this, Delivery::mainThread,
        [this](const QHNotification &notification) { handleDocumentReloadedExternally(notification); });
    center.addObserver(QHDocument::hoistDisruptedByMergeNotification, this, Delivery::mainThread,
        [this](const QHNotification &notification) { handleHoistDisruptedByMerge(notification); });
    center.addObserver(QHAttachmentManager::attachmentRenamedNotification, this, Delivery::mainThread,
        [this](const QHNotification &notification) { attachmentWasRenamed(notification); });
    center.addObserver(qhThemeChanged, this, Delivery::mainThread, [this](const QHNotification &) { themeChanged(); });
}

void QHEditorViewController::handleNoteRenamed()
{
    // The notification's object is not looked at, so the rename of another note gets here as well;
    // this editor's own state decides, and the banner stays as long as the open note is untitled.
    if (m_namingBanner && !isUntitledNote())
        removeNamingBanner();
}

void QHEditorViewController::editorSettingsChanged()
{
    // Table editing is ended first, before the block is rebuilt and the text is laid out around
    // it.
    if (QHEditorTableHandler *tables = tableHandler())
        tables->endEditing(true);
    if (m_propertiesBlock)
        m_propertiesBlock->rebuild();
    // The rebuilt block may need another height, so the space above the text is worked out again.
    m_textView->layoutTopAccessory();
    // Zen mode follows a changed preference; otherwise the bar follows the setting.
    const bool prefer = QHEditorSettings::shared().preferZenMode();
    // Comparing with the last applied preference lets a zen mode switched by other means survive
    // an unrelated setting. With the preference false and zen mode turned on since, a new
    // notification finds false equal to false and leaves zen mode on.
    if (m_lastAppliedZenPreference != prefer) {
        m_lastAppliedZenPreference = prefer;
        // When the controller is already in the wanted mode there is nothing to switch, and
        // control falls through to the status bar and renderer steps below.
        if (m_focusController->zenMode() != prefer) {
            m_focusController->setZenMode(prefer);
            if (m_focusController->onStateChange)
                m_focusController->onStateChange();
            applyZenMode(prefer);
            return;
        }
    }
    if (!m_focusController->zenMode()) {
        applyStatusBarVisibility();
        return;
    }
    // The renderer has a zen flag of its own. It is brought into line with the controller here,
    // and the paragraphs are restyled only when that flag really changes.
    if (m_documentModel && !m_documentModel->renderer().zenMode()) {
        m_documentModel->renderer().setZenMode(true);
        m_documentModel->restyleAllParagraphs();
    }
    applyZenStatusBar(true);
    m_textView->viewport()->update();
}

void QHEditorViewController::handleDocumentReloadedExternally(const QHNotification &notification)
{
    QHDocument *document = currentDocument();
    if (!document || notification.object != document)
        return;
    // A notification without a device name gives an empty string, not an early return, so the
    // toast still shows.
    showSyncToast(qhUserInfoString(notification.userInfo, QStringLiteral("deviceName")).value_or(QString()));
    // The reload may have brought other properties in the front matter, so the block is filled
    // again from the document.
    refreshPropertiesBlock();
}

void QHEditorViewController::handleHoistDisruptedByMerge(const QHNotification &notification)
{
    QHDocument *document = currentDocument();
    if (!document || notification.object != document)
        return;
    const QVariant restoredValue = notification.userInfo.value(QStringLiteral("hoistRestored"));
    // Only a real bool counts as restored. A missing entry, or the text "true", is read as false
    // and reported as an exited hoist.
    const bool restored = restoredValue.typeId() == QMetaType::Bool && restoredValue.toBool();
    const QString device = qhUserInfoString(notification.userInfo, QStringLiteral("deviceName")).value_or(QString());
    // With the device "Studio" and a restored hoist the message reads "Updated from Studio — note
    // re-hoisted"; with no device and no restored hoist it reads "Updated externally — exited
    // hoist".
    const QString head
        = device.isEmpty() ? QStringLiteral("Updated externally") : QStringLiteral("Updated from ") + device;
    const QString message = head + QStringLiteral(" \u2014 ")
        + (restored ? QStringLiteral("note re-hoisted") : QStringLiteral("exited hoist"));
    showSyncToast(device, message);
}

// Points the links in the open text at the new name, line by line from the end, and then clears
// both names from the image store. A missing name, two equal names, no text storage or an outside
// file ends it before the store is touched.
void QHEditorViewController::attachmentWasRenamed(const QHNotification &notification)
{
    const std::optional<QString> oldName = qhUserInfoString(notification.userInfo, QStringLiteral("oldName"));
    const std::optional<QString> newName = qhUserInfoString(notification.userInfo, QStringLiteral("newName"));
    if (!oldName || !newName || *oldName == *newName)
        return;
    QHTextStorage *storage = m_textView->textStorage();
    if (!storage)
        return;
    // Outside files do not keep their attachments in the collection: their links stay as written.
    if (!currentDocument() || isShowingExternalFile())
        return;
    // The whole text is read once; the line starts and ranges below are offsets into this copy,
    // not into the storage as it changes.
    const QString text = storage->string();
    QList<qsizetype> starts;
    // Collects where each line starts: "ab\ncd\n" gives 0 and 3. The loop stops at the end of the
    // text, so a final newline adds no empty line.
    for (qsizetype start = 0; start < text.size();) {
        starts.append(start);
        const qsizetype newline = text.indexOf(u'\n', start);
        if (newline < 0)
            break;
        start = newline + 1;
    }
    // The brackets are part of the search text, so renaming "a.png" changes "(a.png)" and
    // "(.attachments/a.png)" but not "(data.png)".
    const QString plain = QLatin1Char('(') + *oldName + QLatin1Char(')');
    const QString inFolder = QStringLiteral("(.attachments/") + *oldName + QLatin1Char(')');
    for (auto start = starts.crbegin(); start != starts.crend(); ++start) {
        // Walking backwards, nothing before this line has moved since the text was read.
        const QHRange paragraph = QHEditorTextView::paragraphRangeOf(text, { *start, 0 });
        const QString old = text.mid(paragraph.location, paragraph.length);
        if (!old.contains(*oldName))
            continue;
        QString rewritten = old;
        rewritten.replace(plain, QLatin1Char('(') + *newName + QLatin1Char(')'));
        rewritten.replace(inFolder, QStringLiteral("(.attachments/") + *newName + QLatin1Char(')'));
        // A line can hold the old name outside a link, or inside a longer name; it passes the
        // quick test above and is left alone here.
        if (rewritten == old)
            continue;
        const std::optional<QHLineEdit::Replacement> change = QHLineEdit::minimalReplacement(old, rewritten);
        if (!change)
            continue;
        // The change's range counts from the start of its line, so the line's own offset is added:
        // a change at 5 in a line that starts at 40 is made at 45.
        m_textView->guardedReplace(
            { paragraph.location + change->range.location, change->range.length }, change->replacement);
    }
    QHInlineImageStore &images = QHInlineImageStore::shared();
    // This runs even when no link was changed, since an image may have been held under either
    // name.
    images.forget(*oldName);
    images.forget(*newName);
    images.invalidate(*oldName);
}

void QHEditorViewController::themeChanged()
{
    // The controller's own look comes first, then the tables and the block, and last the
    // paragraphs, which are restyled through the document model.
    applyTheme();
    if (QHEditorTableHandler *tables = tableHandler())
        tables->applyTheme();
    if (m_propertiesBlock)
        m_propertiesBlock->rebuild();
    if (m_documentModel)
        m_documentModel->restyleAllParagraphs();
}
