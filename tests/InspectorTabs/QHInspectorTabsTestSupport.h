/*
 * Builds a collection with a working index and puts an editor and one inspector tab side by side
 * in a window. An IndexedCollection has to exist first, because an EditorWindow keeps a reference
 * to it and resolves note file names through it. A test then adds its tab, opens notes and finds
 * their index rows by title, while drain lets queued events run in between. Building a collection
 * also switches the shared collection store and model container to it.
 */
#pragma once
// A copy of the tabs' fixture collection with its index built from the files as the application
// builds it, and an editor in a window that opens its notes by title, offscreen.

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentTypes.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/Launch/AppDelegate.h"
#include "tests/NoteFiles/QHNoteServiceTestSupport.h"
#include "tests/support/QHCollectionTestFiles.h"
#include "tests/support/QHTestSupport.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QSplitter>

#include <gtest/gtest.h>

namespace QHInspectorTabsTest {

// Several rounds are run because handling one event can post another. This does not wait for
// timers or for a web page to load; those need QHEventWait.
inline void drain()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

struct IndexedCollection : QHTestCollection {
    AppDelegate delegate;

    // The files are copied first because the rebuild reads them from the folder, and both shared
    // objects point at this record before it runs.
    IndexedCollection()
    {
        QHCollectionTest::copyTree(QHTest::fixturePath(QStringLiteral("InspectorTabs/collection")), folder.path());
        QHCollectionStore::shared().setActive(record.id);
        QHModelContainer::shared().switchToCollection(record.id);
        QHSyncEngine engine(folder.path());
        delegate.rebuildCache(engine);
    }

    // The comparison is exact, so "Alpha" and "alpha" are different notes. The result is null when
    // no title matches, so callers that dereference it must name a note of the fixture.
    std::shared_ptr<QHNote> row(const QString &title) const
    {
        const std::unique_ptr<QHModelContext> rows = context();
        for (const std::shared_ptr<QHNote> &note : rows->fetch<QHNote>())
            if (note->title() == title)
                return note;
        return nullptr;
    }
};

// An editor at the left of a window and a tab of the caller's at its right.
struct EditorWindow {
    explicit EditorWindow(const IndexedCollection &collection)
        : collection(collection)
    {
        splitter = new QSplitter(&window);
        editor = new QHEditorViewController(splitter);
        window.setCentralWidget(splitter);
        window.resize(1000, 700);
    }
    // The editor lets go of its document before the models are detached. The members go afterwards
    // in reverse order of declaration: the window with its child widgets first, then the
    // documents.
    ~EditorWindow()
    {
        editor->detach();
        for (auto &document : documents)
            if (auto model = std::dynamic_pointer_cast<macOSDocumentModel>(document->editorModel))
                model->detachFromDocument();
    }

    // The splitter becomes the tab's parent, so the tab is deleted with the window and the caller
    // must not delete it.
    void addTab(QWidget *tab)
    {
        splitter->addWidget(tab);
        window.show();
        drain();
    }

    // The returned pointer is owned by the documents list and stays valid until this object is
    // destroyed, even after another note is opened.
    QHDocument *open(const QString &fileName)
    {
        auto document = std::make_unique<QHDocument>();
        document->initWithContentsOfURL(collection.path(fileName), QHDocumentTypes::markdown);
        documents.push_back(std::move(document));
        editor->attachDocument(documents.back().get(), NotePresentation::top());
        drain();
        return documents.back().get();
    }

    const IndexedCollection &collection;
    std::vector<std::unique_ptr<QHDocument>> documents;
    QMainWindow window;
    QSplitter *splitter = nullptr;
    QHEditorViewController *editor = nullptr;
};

} // namespace QHInspectorTabsTest
