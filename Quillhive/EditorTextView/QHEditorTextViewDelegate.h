#pragma once
// What the editor's text view tells and asks the editor view controller around it. The controller
// implements all three; each pointer the view holds is optional and not owned, and whoever sets it
// clears it before the object goes away.

#include "QHCore/Index/QHBacklinkTarget.h"
#include "QHCore/NoteFiles/QHDeepLink.h"
#include "QHPlatform/QHRange.h"

#include <QRect>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class QWidget;

// What the text view tells its editor delegate.
class QHEditorTextViewDelegate {
public:
    virtual ~QHEditorTextViewDelegate() = default;
    // After every change of the text, also the changes the view makes itself.
    virtual void editorTextDidChange() = 0;
    // A short notice over the editor.
    virtual void flashNotice(const QString &message) = 0;
    virtual void openLink(const QString &target) = 0;
    virtual void openNote(const QString &id) = 0;
    virtual void toggleFoldAtCaret() = 0;
    virtual void insertTable() = 0;
    // A [[title]] link to follow (clicked, or "Open" from its menu): the controller opens the
    // linked note, or explains in an alert why it cannot.
    virtual void openLinkTarget(const QHBlTarget &target) { Q_UNUSED(target) }
    // An application link to a note, a task or a title, clicked where no [[title]] link lies;
    // url is the link as clicked.
    virtual void openNoteTarget(const QHDeepLinkTarget &target, const QUrl &url)
    {
        Q_UNUSED(target)
        Q_UNUSED(url)
    }
};

// The focus mode of the editor view controller: dimming and typewriter scrolling.
class QHEditorFocusMode {
public:
    virtual ~QHEditorFocusMode() = default;
    // Dimming is on (paragraph or sentence).
    virtual bool isDimming() const = 0;
    virtual bool typewriterEnabled() const = 0;
    virtual bool isSuppressed() const = 0;
    // While the model folds, unfolds or hoists, recentring and selection-driven refreshes stop.
    virtual void setSuppressed(bool suppressed) { Q_UNUSED(suppressed) }
    virtual void scrollToTypewriterPosition() = 0;
    virtual void refreshFocus() = 0;
    virtual void clearFocus() = 0;
};

// What the text view asks of the editor view controller as its ordinary delegate.
class QHEditorViewControl {
public:
    virtual ~QHEditorViewControl() = default;
    virtual QHEditorFocusMode *focusController() const { return nullptr; }
    virtual bool isShowingArchivedNote() const { return false; }
    virtual bool isShowingTrashedNote() const { return false; }
    virtual void updateRevealedMarkdown(bool editorFocused) { Q_UNUSED(editorFocused) }
    virtual void settleSelectionAfterEdit() { }
    // After an edit or a restyle: the writing aids drawn over the text again (parts-of-speech
    // colouring of range's paragraphs, or of the whole text without one, then the focus dimming).
    virtual void refreshWritingAids(std::optional<QHRange> range)
    {
        Q_UNUSED(range)
        if (QHEditorFocusMode *focus = focusController(); focus && focus->isDimming())
            focus->refreshFocus();
    }
    // Text typed while no note is open (a click passes an empty text).
    virtual void createNote(const QString &typedText) { Q_UNUSED(typedText) }
    // The version history of the open note ("Show Version History" of the text's menu).
    virtual void showVersionHistory() { }
    // The selection filter: the selection a key or command proposes, as the view should take it.
    virtual QHRange filterSelection(QHRange from, QHRange proposed) const
    {
        Q_UNUSED(from)
        return proposed;
    }
};

// The language picker of a code block's opening fence.
class QHCodeLanguagePicker {
public:
    virtual ~QHCodeLanguagePicker() = default;
    // The fence identifiers of the languages whose name or identifier begins with typed.
    virtual QStringList matches(const QString &typed) const = 0;
    // A picker is shown at the moment.
    virtual bool isShowing() const = 0;
    // Shows a picker below anchor (in the view's coordinates); done receives what it hands back,
    // on a choice or on cancel.
    virtual void show(
        QWidget *view, const QRect &anchor, const QString &initialQuery, std::function<void(const QString &)> done)
        = 0;
};
