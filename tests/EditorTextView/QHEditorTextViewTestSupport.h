/*
 * Gives a test a working editor and a record of what the view asks of its surroundings. OpenEditor
 * writes the text to a file, reads it into a document, attaches the model, and connects the
 * recorders before the view gets the model, so calls made while the text loads are recorded too.
 * The recorders carry out none of the requests; they count or list them in public fields, and
 * their flags are answers a test sets beforehand. Teardown runs the other way: the view lets go of
 * the model, then the model of the document.
 */
#pragma once
// The editor text view over a real note: a Markdown file in a temporary folder, read by a document,
// loaded into the editor's model, shown offscreen in the view with a delegate that records what
// the view tells it.

#include "QHPlatform/QHUndoManager.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentTypes.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "tests/NoteFiles/QHNoteServiceTestSupport.h"
#include "tests/support/QHTestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace QHEditorTextViewTest {

struct RecordingDelegate : QHEditorTextViewDelegate {
    void editorTextDidChange() override { ++textChanges; }
    void flashNotice(const QString &message) override { notices.append(message); }
    void openLink(const QString &target) override { links.append(target); }
    void openNote(const QString &id) override { notes.append(id); }
    void toggleFoldAtCaret() override { ++foldToggles; }
    void insertTable() override { ++tableInserts; }
    void openLinkTarget(const QHBlTarget &target) override { linkTargets.append(target); }
    void openNoteTarget(const QHDeepLinkTarget &target, const QUrl &url) override
    {
        // Both lists grow together, so the entries at one index belong to the same call.
        noteTargets.append(target);
        noteURLs.append(url);
    }

    int textChanges = 0;
    QStringList notices;
    QStringList links;
    QStringList notes;
    int foldToggles = 0;
    int tableInserts = 0;
    QList<QHBlTarget> linkTargets;
    QList<QHDeepLinkTarget> noteTargets;
    QList<QUrl> noteURLs;
};

struct RecordingFocusMode : QHEditorFocusMode {
    bool isDimming() const override { return dimming; }
    bool typewriterEnabled() const override { return typewriter; }
    bool isSuppressed() const override { return suppressed; }
    void scrollToTypewriterPosition() override { ++typewriterScrolls; }
    void refreshFocus() override { ++refreshes; }
    void clearFocus() override { ++clears; }

    bool dimming = false;
    bool typewriter = false;
    bool suppressed = false;
    int typewriterScrolls = 0;
    int refreshes = 0;
    int clears = 0;
};

struct RecordingControl : QHEditorViewControl {
    QHEditorFocusMode *focusController() const override { return focus; }
    bool isShowingTrashedNote() const override { return trashed; }
    void updateRevealedMarkdown(bool focused) override { revealCalls.append(focused); }
    void settleSelectionAfterEdit() override { ++settles; }
    void createNote(const QString &text) override { createdNotes.append(text); }
    // Accepts each proposed selection unchanged and notes the step the view reports while the
    // filter runs, with -1 for no step. The method is const, which is why stepsSeen is mutable.
    QHRange filterSelection(QHRange from, QHRange proposed) const override
    {
        if (view)
            stepsSeen.append(view->selectionStep() ? int(*view->selectionStep()) : -1);
        Q_UNUSED(from)
        return proposed;
    }

    // Not owned. While it is null the view is told there is no focus mode; a test points it at its
    // own RecordingFocusMode.
    QHEditorFocusMode *focus = nullptr;
    bool trashed = false;
    QList<bool> revealCalls;
    int settles = 0;
    QStringList createdNotes;
    const QHEditorTextView *view = nullptr;
    mutable QList<int> stepsSeen;
};

inline void drainEvents()
{
    // Handling one event can post others, so several passes are made. Nothing here waits for a
    // timer that is not yet due.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// A note file of a registered collection with the text, opened in the editor with the caret at
// its end.
struct OpenEditor {
    explicit OpenEditor(const QString &text)
    {
        path = collection.path(QStringLiteral("Note.md"));
        QHTest::writeFile(path, text.toUtf8());
        document = std::make_unique<QHDocument>();
        document->initWithContentsOfURL(path, QHDocumentTypes::markdown);
        document->undoManager()->setGroupsByEvent(false);
        model->attachToDocument(document.get());
        view.setEditorDelegate(&delegate);
        view.setViewControl(&control);
        control.view = &view;
        view.setDocumentModel(model);
        view.resize(640, 480);
        view.show();
        view.activateWindow();
        view.setFocus();
        drainEvents();
        // Set after the events of showing and focusing have run, so they cannot move the caret
        // afterwards.
        view.setSelectedRange({ view.string().size(), 0 });
    }
    ~OpenEditor()
    {
        view.setDocumentModel(nullptr);
        model->detachFromDocument();
    }

    QString text() const { return view.string(); }
    QHUndoManager &undo() { return *document->undoManager(); }

    // Members are destroyed in reverse order: the view goes before the delegate and control it was
    // given, and the collection's folder outlasts the document.
    QHTestCollection collection;
    QString path;
    std::unique_ptr<QHDocument> document;
    std::shared_ptr<macOSDocumentModel> model = std::make_shared<macOSDocumentModel>();
    RecordingDelegate delegate;
    RecordingControl control;
    QHEditorTextView view;
};

} // namespace QHEditorTextViewTest
