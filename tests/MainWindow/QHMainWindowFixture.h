/*
 * Building the fixture makes its own collection the active one, points the shared model container
 * at it and then shows a main window. A test adds notes as a file plus an index row, opens them
 * through the root split view and polls the event loop until the editor has caught up. Menu
 * actions go through the command router, starting from the window. The task lists double keeps its
 * state in plain fields and counts calls, so a test can compare the numbers before and after a
 * step.
 */
#pragma once
// A main window shown offscreen over a small collection of notes written for the test, and a
// stand-in for the task lists that records what the window asks of it.

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "Quillhive/MainWindow/QHEditorControllerPane.h"
#include "Quillhive/MainWindow/QHRootSplitViewController.h"
#include "Quillhive/MainWindow/QHTaskListsView.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/NoteFiles/QHNoteServiceTestSupport.h"

#include <memory>

struct QHMainWindowFixture {
    QHMainWindowFixture()
    {
        // Both switches come before the window is built, so it starts on the test's collection and
        // not on one left by an earlier test.
        QHCollectionStore::shared().setActive(collection.record.id);
        QHModelContainer::shared().switchToCollection(collection.record.id);
        window = std::make_unique<QHDocumentWindowController>(
            nullptr, nullptr, [] { return std::shared_ptr<QHModelStore>(); });
        window->show();
        QHEventWait::wait(50);
    }

    QHRootSplitViewController &root() const { return *window->rootSplitView(); }
    // Valid only while the root's editor pane is a QHEditorControllerPane, because the result of
    // the cast is dereferenced directly.
    QHEditorViewController &editor() const
    {
        return *qobject_cast<QHEditorControllerPane *>(root().editorVC())->editorVC();
    }
    QHEditorTextView &textView() const { return *root().editorVC()->textView(); }
    QUuid writeNote(const QString &name, const QString &body)
    {
        // One id goes into both the note's text and its index row, which ties the file and the row
        // to the same note.
        const QUuid id = QUuid::createUuid();
        collection.write(name, QHTestCollection::note(id, body));
        collection.addRow(id, name);
        return id;
    }
    // Opens the note as the note list or a focused open would, and waits until it shows and its
    // first paint has put back its stored place, so that a caret set next is not overwritten.
    bool open(const QUuid &id, bool takeFocus)
    {
        root().openNoteWithID(id, takeFocus);
        // The two waits run in turn, 5 seconds for the note and then 10 for its presentation, so a
        // failing open can take about 15 seconds. If the note never shows, the second wait is
        // skipped.
        return shows(id)
            && QHEventWait::until(
                [&] {
                    const auto model = editor().documentModel();
                    return model && !model->presentationPending();
                },
                10000);
    }
    bool shows(const QUuid &id) const
    {
        return QHEventWait::until([&] { return root().editorNoteID() == id; }, 5000);
    }
    bool enabled(const QString &action) const
    {
        QAction item;
        QHCommandRouter::setAction(&item, action);
        return QHCommandRouter::validate(&item, window.get());
    }
    bool send(const QString &action) const { return QHCommandRouter::sendAction(action, window.get()); }

    // Members are destroyed in reverse order, so the window goes first, while the controller and
    // the collection still exist. Keep the window last.
    QHTestCollection collection;
    QHDocumentController controller;
    std::unique_ptr<QHDocumentWindowController> window;
};

class QHTestTaskListsView : public QHTaskListsView {
public:
    QHTestTaskListsView()
    {
        setFocusPolicy(Qt::StrongFocus);
        QHCommandRouter::registerHandlers(this,
            { { QStringLiteral("undo:"), { [this](QAction *) { ++undos; }, {} } },
                { QStringLiteral("performTextFinderAction:"), { [this](QAction *) { ++finds; }, {} } } });
    }
    State currentState() const override { return state; }
    // The restored state is what currentState() returns from then on.
    void restore(const State &restored) override
    {
        state = restored;
        ++restores;
    }
    void focusList() override { setFocus(Qt::OtherFocusReason); }
    Tab currentTab() const override { return state.tab; }
    bool isTaskPaneShown() const override { return taskPaneShown; }
    void setTaskPaneShown(bool shown) override { taskPaneShown = shown; }
    void applyTaskPaneShown() override { }
    void showSelectionInPane() override { }
    void commitDraft() override { ++drafts; }
    void finishHeldStatusChanges() override { ++finishes; }

    State state;
    bool taskPaneShown = false;
    int restores = 0;
    int drafts = 0;
    int finishes = 0;
    int undos = 0;
    int finds = 0;
};
