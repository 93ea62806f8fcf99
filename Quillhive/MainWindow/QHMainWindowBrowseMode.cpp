// Browse mode: the middle pane between the note list and the gallery of note cards.

#include "QHRootSplitViewController.h"

#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/DocList/QHDocListContainerViewController.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/MainWindow/QHEditorPane.h"
#include "Quillhive/MainWindow/QHMainWindowSizing.h"
#include "Quillhive/Settings/QHEditorSettings.h"

#include <QApplication>
#include <QTimer>

// Set to true when toggleBrowseMode() enters the gallery and to false when toggleDocListPane()
// leaves it; restoreBrowseMode() reads it.
const QString QHRootSplitViewController::inlineGalleryWasLastModeKey = QStringLiteral("qhInlineGalleryWasLastMode");

namespace {

using Mode = QHDocListContainerViewController::Mode;

} // namespace

bool QHRootSplitViewController::isBrowseMode() const
{
    return m_docListContainer->currentMode() == Mode::gallery;
}

// Enters the gallery from the note list. Once the gallery is the current mode, this only hides or
// shows the middle pane; toggleDocListPane() is the way back to the list.
void QHRootSplitViewController::toggleBrowseMode()
{
    if (m_docListContainer->currentMode() == Mode::externalFiles) {
        QApplication::beep();
        return;
    }
    const bool listCollapsed = isPaneCollapsed(middlePane);
    if (isBrowseMode()) {
        setPaneCollapsed(middlePane, !listCollapsed);
        // listCollapsed was read before the toggle, so false here means the gallery has just been
        // hidden. An open sidebar is then closed with it, unless the selection is external.
        if (!listCollapsed && !isPaneCollapsed(sidebarPane) && !m_container->isExternalSelection())
            setPaneCollapsed(sidebarPane, true);
        return;
    }
    QHNoteGalleryPane *gallery = m_docListContainer->galleryVC();
    if (!gallery) {
        QApplication::beep();
        return;
    }
    if (listCollapsed)
        setPaneCollapsed(middlePane, false);
    // The gallery takes over the list's filter and sort before it is shown, so switching keeps the
    // same choice of notes.
    gallery->setSelectionDelegate(this);
    gallery->setFilter(m_docList->currentFilter());
    gallery->setSort(m_docList->currentSort());
    // The gallery has its own width limit; toggleDocListPane() puts the pane's usual maximum back.
    m_docListContainer->setMaximumWidth(int(m_sizing->galleryMaxWidth()));
    m_docListContainer->setMode(Mode::gallery, gallery, true);
    // Once the cards are laid out, the open note's card is chosen.
    QTimer::singleShot(0, gallery, [self = QPointer<QHRootSplitViewController>(this), gallery] {
        // The gallery is the timer's context, so its destruction cancels the call. This pointer
        // covers the split view going away first.
        if (!self)
            return;
        if (const std::optional<QUuid> id = self->editorNoteID())
            gallery->selectNote(*id, true);
    });
    // Hiding the gallery later does not clear this, so the gallery still counts as the last mode
    // used.
    QHUserDefaults::standard().setBool(inlineGalleryWasLastModeKey, true);
}

void QHRootSplitViewController::toggleDocListPane()
{
    if (!isBrowseMode()) {
        setPaneCollapsed(middlePane, !isPaneCollapsed(middlePane));
        return;
    }
    m_docListContainer->setMaximumWidth(paneWidths(middlePane).maximum);
    if (isPaneCollapsed(middlePane))
        setPaneCollapsed(middlePane, false);
    m_docListContainer->setMode(Mode::docList, m_docList, true);
    if (const std::optional<QUuid> id = editorNoteID())
        m_docList->selectNote(*id);
    QHUserDefaults::standard().setBool(inlineGalleryWasLastModeKey, false);
}

QString QHRootSplitViewController::browseModeTitle() const
{
    return isBrowseMode() && !isPaneCollapsed(middlePane) ? QStringLiteral("Hide Gallery")
                                                          : QStringLiteral("Show Gallery");
}

bool QHRootSplitViewController::canToggleBrowseMode() const
{
    if (m_docListContainer->currentMode() == Mode::externalFiles)
        return false;
    // A split view without a parent is its own window(), and its full-screen state is then not
    // considered.
    const QWidget *top = window();
    return !(top && top != this && top->isFullScreen());
}

QString QHRootSplitViewController::docListPaneTitle() const
{
    return isPaneCollapsed(middlePane) || isBrowseMode() ? QStringLiteral("Show Note List")
                                                         : QStringLiteral("Hide Note List");
}

void QHRootSplitViewController::restoreBrowseMode()
{
    const bool wanted = QHEditorSettings::shared().defaultToGalleryView()
        || QHUserDefaults::standard().boolForKey(inlineGalleryWasLastModeKey);
    // The mode is checked first because toggling in the gallery would collapse the pane instead of
    // opening it.
    if (wanted && !isBrowseMode())
        toggleBrowseMode();
}

void QHRootSplitViewController::noteSelected(const QUuid &noteID)
{
    // Choosing the note that is already active must not open it again.
    if (m_docList->activeNoteID() == noteID)
        return;
    std::shared_ptr<QHNote> note;
    try {
        const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
        const QList<std::shared_ptr<QHNote>> found = context->fetch(
            QHFetchDescriptor<QHNote> { QHPredicate::equal(QStringLiteral("id"), QVariant::fromValue(noteID)), {}, 1 });
        if (!found.isEmpty())
            note = found.first();
    } catch (const std::exception &) {
    }
    // When the fetch throws or finds nothing, the selection is dropped and the open note stays.
    if (note)
        openSelectedNote(note);
}
