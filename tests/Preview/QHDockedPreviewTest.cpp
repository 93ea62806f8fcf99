// The preview docked beside the editor and in its own window, over real notes of a temporary
// collection, its pages loaded in offscreen web views.

#include "Quillhive/Preview/QHEditorPreviewController.h"
#include "Quillhive/Preview/QHEditorPreviewSplitViewController.h"
#include "Quillhive/Preview/QHNotePreviewWindowController.h"
#include "Quillhive/Preview/QHPreviewPaneViewController.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHPredicate.h"
#include "QHCore/PropertyStores/QHPropertySchemaStore.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/DocList/QHAttachmentSchemeHandler.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentTypes.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/NoteFiles/QHNoteServiceTestSupport.h"
#include "tests/support/QHTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QPdfDocument>
#include <QPrinter>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// The comma expression runs the registration while this file's globals are initialised, and the
// variable is true whatever the call does. Qt WebEngine needs custom URL schemes registered before
// the application object exists, so doing this inside a test or fixture would be too late.
const bool schemeRegistered = (QHAttachmentSchemeHandler::registerScheme(), true);

// Handles what is already queued and returns; it waits for no timer, page load or script. Results
// that take time are awaited with QHEventWait instead.
void drain()
{
    // One pass is not enough, because handling one event can post another, as showing a window
    // leads to resizing and then to layout.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// A dock whose divider the test moves as a drag would.
class DraggableDock : public QHEditorPreviewSplitViewController {
public:
    using QHEditorPreviewSplitViewController::QHEditorPreviewSplitViewController;
    // moveSplitter is protected in QSplitter, hence the subclass. Unlike setSizes it takes the
    // route that emits splitterMoved, which a drag by mouse also takes. Handle 1 is the divider
    // between the editor and the preview, and the position counts from the dock's left edge.
    void drag(int position) { moveSplitter(position, 1); }
};

// The defaults outlive a single test, so the fixture calls this both when it is built and when it
// is destroyed. Otherwise a share or shown state left by one test would change the starting widths
// of the next.
void clearDockDefaults()
{
    for (const QString &key : { QHEditorPreviewSplitViewController::shownKey,
             QHEditorPreviewSplitViewController::shareKey, QHEditorPreviewSplitViewController::legacyWidthKey })
        QHUserDefaults::standard().removeObject(key);
}

// A picture with real pixels, so that a page which loads it reports a natural width above 0. The
// page test writes the same bytes inside and outside the collection.
QByteArray pngBytes()
{
    QImage image(8, 8, QImage::Format_RGB32);
    // A QImage made from a size alone has undefined pixels until it is filled.
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The editor of a main window with its preview dock, 1,200 px wide.
struct DockedEditor {
    DockedEditor()
    {
        // Must come before the dock is built, so that it cannot start from a stored share, width
        // or shown state.
        clearDockDefaults();
        // The collection becomes the active one in both shared objects, the store and the model
        // container, before the editor is created, so the editor starts on the temporary
        // collection.
        QHCollectionStore::shared().setActive(collection.record.id);
        QHModelContainer::shared().switchToCollection(collection.record.id);
        editor = new QHEditorViewController;
        auto *layout = new QVBoxLayout(&window);
        // Without margins the dock gets the window's full 1,200 px, which the width test counts
        // on.
        layout->setContentsMargins(0, 0, 0, 0);
        dock = new DraggableDock(editor, true, &window);
        layout->addWidget(dock);
        window.move(100, 80);
        window.resize(1200, 700);
        window.show();
        // The dock has its real size only after the show and layout events have been handled.
        drain();
    }
    ~DockedEditor()
    {
        // The preview window goes first, while the editor and the documents it previews still
        // exist. A test that opened none, or whose window the controller has dropped, gets null
        // here.
        if (QHNotePreviewWindowController *previewWindow = controller()->previewWindowController())
            delete previewWindow;
        editor->detach();
        // Each opened document's model lets go of its document before the members are destroyed.
        // The cast gives null for a document with no editor model or with one of another type, and
        // those are skipped.
        for (auto &document : documents)
            if (auto model = std::dynamic_pointer_cast<macOSDocumentModel>(document->editorModel))
                model->detachFromDocument();
        clearDockDefaults();
    }

    // Writes the note's file and its index row, reads the file back as a document, attaches that
    // to the editor and waits until the text is presented. The returned pointer does not own the
    // document; it stays valid when more notes are opened, because the vector moves the
    // unique_ptrs and not the documents.
    QHDocument *open(const QString &name, const QString &body)
    {
        // One fresh id goes to both the file and the row, so that they describe the same note. The
        // task test later finds the row through the document's noteID.
        const QUuid id = QUuid::createUuid();
        collection.write(name, QHTestCollection::note(id, body));
        collection.addRow(id, name);
        auto document = std::make_unique<QHDocument>();
        document->initWithContentsOfURL(collection.path(name), QHDocumentTypes::markdown);
        documents.push_back(std::move(document));
        QHDocument *opened = documents.back().get();
        editor->attachDocument(opened, NotePresentation::top());
        // EXPECT and not ASSERT, since ASSERT can only be used in a function that returns void.
        EXPECT_TRUE(QHEventWait::until([&] { return !editor->documentModel()->presentationPending(); }, 10000));
        drain();
        return opened;
    }

    QHEditorPreviewController *controller() const { return QHEditorPreviewController::of(editor); }
    QHPreviewPaneViewController *pane() const { return dock->previewPane(); }

    // Shows the dock and waits for its page.
    void showPreview()
    {
        // This is a toggle, so a second call would hide the dock again. It shows the dock here
        // because the constructor cleared the remembered state.
        controller()->togglePreviewBesideEditor();
        ASSERT_TRUE(pane());
        // A failing ASSERT leaves only this helper, and the calling test carries on.
        ASSERT_TRUE(waitForPage(pane()));
    }

    // Ends as soon as the pane reports its page loaded. The minute is only the upper limit for a
    // slow start of the web engine.
    static bool waitForPage(QHPreviewPaneViewController *pane)
    {
        return QHEventWait::until([pane] { return pane->pageIsLoaded(); }, 60000);
    }

    // Turns the asynchronous runJavaScript into a blocking call with a local event loop that the
    // callback ends. If no answer comes within 30 seconds the result is an invalid QVariant, which
    // reads as 0, false or an empty string. Scripts run only for their effect end in "void 0", so
    // that no page object has to be converted.
    static QVariant run(QHPreviewPaneViewController *pane, const QString &script)
    {
        QEventLoop loop;
        QVariant result;
        pane->page()->runJavaScript(script, [&](const QVariant &value) {
            result = value;
            loop.quit();
        });
        // The loop is also the timer's context object, so when the script answers early and the
        // loop is destroyed, the pending timeout goes with it.
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
        return result;
    }
    QVariant run(const QString &script) const { return run(pane(), script); }

    // Evaluates the condition again and again until it is true. A condition that throws, for
    // example because an element is not there yet, gives no value, counts as false and is tried
    // again.
    bool waitForScript(const QString &condition, int milliseconds = 30000) const
    {
        return QHEventWait::until([&] { return run(condition).toBool(); }, milliseconds);
    }

    // The order of these members matters, as they are destroyed from last to first: the window
    // with its child widgets, then the documents, then the collection.
    QHTestCollection collection;
    std::vector<std::unique_ptr<QHDocument>> documents;
    QWidget window;
    QHEditorViewController *editor = nullptr;
    DraggableDock *dock = nullptr;
};

// Makes 40 headings with 6 paragraphs each, numbered from 0, so the last paragraph is 39.5. The
// blank lines keep the paragraphs apart in Markdown. The scroll test finds sections by number, and
// the print test looks for the last paragraph.
QString longNote()
{
    QString text;
    for (int section = 0; section < 40; ++section) {
        text += QStringLiteral("# Section %1\n\n").arg(section);
        for (int line = 0; line < 6; ++line)
            text += QStringLiteral("Paragraph %1.%2 with enough words to take a line of its own.\n\n")
                        .arg(section)
                        .arg(line);
    }
    return text;
}

} // namespace

TEST(Preview, DockWidthsAndTheRememberedShare)
{
    DockedEditor docked;
    docked.open(QStringLiteral("Plain.md"), QStringLiteral("Text\n"));
    ASSERT_EQ(docked.dock->width(), 1200);
    // Every width below follows from this: 1,200 px less a 1 px divider leaves 1,199 px for the
    // two sides.
    ASSERT_EQ(docked.dock->handleWidth(), 1);

    // The menu's item, answered by the editor: 0.45 of the 1,199 px beside the divider, to the
    // nearest pixel.
    QAction *toggle = QHCommandRouter::makeItem(
        QStringLiteral("Preview Beside Editor"), QStringLiteral("togglePreviewBesideEditor:"), &docked.window);
    QAction *show
        = QHCommandRouter::makeItem(QStringLiteral("Preview"), QStringLiteral("showPreview:"), &docked.window);
    // Both items get the editor as their explicit target, so the result does not depend on where
    // the keyboard focus is.
    for (QAction *item : { toggle, show })
        QHCommandRouter::setTarget(item, docked.editor);
    EXPECT_TRUE(QHCommandRouter::validate(toggle, &docked.window));
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_TRUE(QHCommandRouter::sendAction(toggle, &docked.window));
    EXPECT_TRUE(docked.controller()->isDockedPreviewShown());
    // An item's check mark and text are refreshed by validation, not by the command itself, so the
    // item is validated again before either is read.
    QHCommandRouter::validate(toggle, &docked.window);
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(QHCommandRouter::validate(show, &docked.window));
    EXPECT_EQ(show->text(), QStringLiteral("Detach Preview"));
    // 1,199 × 0.45 is 539.55, which rounds to 540 and leaves 659 for the editor. The divider is
    // not part of the list, so the two add up to 1,199 and not to 1,200.
    EXPECT_EQ(docked.dock->sizes(), (QList<int> { 659, 540 }));
    EXPECT_TRUE(QHUserDefaults::standard().boolForKey(QHEditorPreviewSplitViewController::shownKey));
    // Showing the dock at its default width stores no share. Only the shown state is remembered,
    // which leaves room for the older width setting to count below.
    EXPECT_FALSE(QHUserDefaults::standard().object(QHEditorPreviewSplitViewController::shareKey));
    EXPECT_EQ(docked.controller()->showPreviewTitle(), QStringLiteral("Detach Preview"));

    // Only the older width setting: 600 px.
    docked.controller()->togglePreviewBesideEditor();
    EXPECT_FALSE(docked.controller()->isDockedPreviewShown());
    EXPECT_FALSE(QHUserDefaults::standard().boolForKey(QHEditorPreviewSplitViewController::shownKey));
    EXPECT_EQ(docked.controller()->showPreviewTitle(), QStringLiteral("Preview"));
    // With no share stored, this older setting decides the width. It is in pixels and not a
    // fraction, so the preview gets exactly 600.
    QHUserDefaults::standard().setDouble(QHEditorPreviewSplitViewController::legacyWidthKey, 600);
    docked.controller()->togglePreviewBesideEditor();
    EXPECT_EQ(docked.dock->sizes().value(1), 600);

    // A drag stores the share; resizing the window stores nothing.
    docked.dock->drag(799);
    // The divider's left edge is at 799 and it is 1 px wide, so 1,200 - 799 - 1 = 400 px remain
    // for the preview.
    EXPECT_EQ(docked.dock->sizes().value(1), 400);
    EXPECT_DOUBLE_EQ(
        QHUserDefaults::standard().doubleForKey(QHEditorPreviewSplitViewController::shareKey), 400.0 / 1199.0);
    // The narrower window changes the preview's width in pixels, but the stored share must still
    // be the one from the drag, about 0.334.
    docked.window.resize(1000, 700);
    drain();
    EXPECT_DOUBLE_EQ(
        QHUserDefaults::standard().doubleForKey(QHEditorPreviewSplitViewController::shareKey), 400.0 / 1199.0);

    // Dragged shut: hidden, remembered, no longer following.
    docked.dock->drag(1000);
    drain();
    EXPECT_FALSE(docked.controller()->isDockedPreviewShown());
    EXPECT_FALSE(QHUserDefaults::standard().boolForKey(QHEditorPreviewSplitViewController::shownKey));
    // Closing the dock by dragging keeps the pane object, which is why it can still be asked; it
    // has only stopped following the text.
    EXPECT_FALSE(docked.pane()->followsLiveText());
}

TEST(Preview, PageShowsTheNoteAndNothingHostile)
{
    DockedEditor docked;
    docked.collection.write(QStringLiteral(".attachments/pic.png"), pngBytes());
    QTemporaryDir outside;
    QFile outsidePicture(outside.filePath(QStringLiteral("outside.png")));
    ASSERT_TRUE(outsidePicture.open(QIODevice::WriteOnly));
    // The same bytes as the collection's picture, so a difference in loading can come only from
    // where the file lies and not from what it holds.
    outsidePicture.write(pngBytes());
    outsidePicture.close();
    // A path that climbs out of the collection's folder and into the neighbouring temporary one.
    // It works only while both folders have the same parent, which the next check confirms;
    // without that check a missing file would look the same as a refused one.
    const QString escape
        = QStringLiteral("../") + QFileInfo(outside.path()).fileName() + QStringLiteral("/outside.png");
    ASSERT_TRUE(QFile::exists(QDir(docked.collection.path(QString())).filePath(escape)));

    // The script, the error handler and the link each set qhProbe to a number of their own, 1, 2
    // or 3, so a failure shows which of them ran. The three pictures in Markdown lie outside the
    // collection, on the web and inside the collection.
    docked.open(QStringLiteral("Plan.md"),
        QStringLiteral("# Plan\n\n## Steps\n\n- first\n- second\n\n- [ ] open task\n- [x] done task\n\n"
                       "<script>window.qhProbe = 1;</script>\n\n<img src=\"x\" onerror=\"window.qhProbe = 2\">\n\n"
                       "[click](javascript:window.qhProbe=3)\n\n![](")
            + escape + QStringLiteral(")\n\n![](http://example.com/remote.png)\n\n![](.attachments/pic.png)\n"));
    docked.showPreview();

    EXPECT_EQ(docked.run("document.querySelector('#qh-content h1').textContent.trim()").toString(), "Plan");
    EXPECT_EQ(docked.run("document.querySelector('#qh-content h2').textContent.trim()").toString(), "Steps");
    // Two bullets and two tasks make four items. More are allowed, so the test does not fix how
    // the page marks up its lists.
    EXPECT_GE(docked.run("document.querySelectorAll('#qh-content li').length").toInt(), 4);
    EXPECT_EQ(docked.run("document.querySelectorAll('#qh-content input[data-task-id]').length").toInt(), 2);

    // Counted within the note's content only, because the page has functions of its own, such as
    // qhUpdateBody checked below.
    EXPECT_EQ(docked.run("document.querySelectorAll('#qh-content script').length").toInt(), 0);
    // Looks at each attribute of each element for a name that starts with "on", so any inline
    // handler counts and not just the onerror in the note.
    EXPECT_EQ(docked
                  .run("Array.prototype.filter.call(document.querySelectorAll('#qh-content *'), function(e) {"
                       " return Array.prototype.some.call(e.attributes, function(a) { return /^on/i.test(a.name); });"
                       " }).length")
                  .toInt(),
        0);
    const QUrl before = docked.pane()->page()->url();
    // The click is skipped when the link has no anchor in the page, since dropping the link
    // altogether is as good a result as making it do nothing.
    docked.run("var a = Array.prototype.find.call(document.querySelectorAll('a'), function(a) {"
               " return a.textContent === 'click'; }); if (a) a.click(); void 0;");
    // There is no event to wait for when nothing should happen, so a navigation or a script gets a
    // fixed time in which to show itself.
    QHEventWait::wait(300);
    EXPECT_EQ(docked.pane()->page()->url(), before);
    EXPECT_TRUE(docked.run("typeof window.qhProbe === 'undefined'").toBool());
    // Shows that the page's own script did run, so the missing probe does not merely mean that
    // page scripts are switched off.
    EXPECT_TRUE(docked.run("typeof window.qhUpdateBody === 'function'").toBool());

    // The collection's picture loads; the one outside it and the web one do not.
    ASSERT_TRUE(
        docked.waitForScript("Array.prototype.every.call(document.images, function(i) { return i.complete; })"));
    // "complete" is also true for a picture that failed, so the natural width tells the two apart.
    // Joining the sources of the loaded ones checks two things at once: exactly one loaded, and
    // its address was rewritten to the collection's own scheme.
    EXPECT_EQ(docked
                  .run("Array.prototype.filter.call(document.images, function(i) {"
                       " return i.naturalWidth > 0; }).map(function(i) { return i.getAttribute('src'); }).join(' ')")
                  .toString(),
        QStringLiteral("quillhive-asset:///.attachments/pic.png"));
}

TEST(Preview, FollowsTypingScrollingAndTaskClicks)
{
    DockedEditor docked;
    QHDocument *document = docked.open(QStringLiteral("Long.md"), QStringLiteral("- [ ] pack bags\n\n") + longNote());
    docked.showPreview();
    QHEditorTextView *view = docked.editor->textView();

    // Typing rebuilds the page's body, once for edits in quick succession.
    const int builds = docked.pane()->liveBodyBuilds();
    view->setSelectedRange({ view->string().indexOf(QStringLiteral("Paragraph 0.0")), 0 });
    view->insertText(QStringLiteral("Freshly "));
    // Long enough for a rebuild that did not wait to have happened already, and short enough that
    // the second edit still falls within the pane's delay.
    QHEventWait::wait(200);
    view->insertText(QStringLiteral("typed "));
    EXPECT_TRUE(
        docked.waitForScript("document.getElementById('qh-content').textContent.indexOf('Freshly typed') >= 0"));
    // Exactly one more: the single rebuild holds both insertions. Two would mean that each edit
    // rebuilt the body by itself.
    EXPECT_EQ(docked.pane()->liveBodyBuilds(), builds + 1);

    // Scrolling the editor moves the page to the editor's top place.
    const qsizetype sectionAt = view->string().indexOf(QStringLiteral("# Section 20"));
    // The scroll value is the heading's height within the text plus the place where the text
    // begins, which puts the heading at the top of the view.
    view->verticalScrollBar()->setValue(
        int(docked.controller()->places().editorY(sectionAt) + docked.controller()->places().textTop()));
    ASSERT_TRUE(docked.waitForScript("window.scrollY > 0"));
    // Walks the headings in page order and keeps overwriting the answer while a heading's top is
    // at most 40 px down, so the last one to pass is the section at the top. With Section 20 at 5
    // px and Section 21 at 400 px it answers "Section 20".
    const QString topSection
        = QStringLiteral("(function() { var hs = document.querySelectorAll('#qh-content h1'); var best = '';"
                         " for (var i = 0; i < hs.length; i++) if (hs[i].getBoundingClientRect().top <= 40) best = "
                         "hs[i].textContent.trim();"
                         " return best; })()");
    EXPECT_TRUE(docked.waitForScript(topSection + QStringLiteral(" === 'Section 20'")))
        << docked.run(topSection).toString().toStdString();

    // A page scroll long after the editor's own scroll moves the editor.
    QHEventWait::wait(400);
    // Read only after the pause, when the editor is at rest, so the later drop can be put down to
    // the page's scroll.
    const int editorBefore = view->verticalScrollBar()->value();
    // Heading 5 is Section 5. Its top in the viewport plus scrollY is its place in the page, and
    // the 4 px taken off leave it just below the upper edge.
    docked.run("window.scrollTo(0, document.querySelectorAll('#qh-content h1')[5].getBoundingClientRect().top"
               " + window.scrollY - 4); void 0;");
    // Going back from Section 20 to Section 5 is a long way, so a drop of more than 100 is asked
    // for; a small correction of the position would not pass.
    EXPECT_TRUE(QHEventWait::until([&] { return view->verticalScrollBar()->value() < editorBefore - 100; }, 10000));
    // A scroll made by the user in the page ends the following of the caret; otherwise the page
    // would be pulled back to it.
    EXPECT_FALSE(docked.controller()->dockedFollowsCaret());

    // A task box clicked in the page cycles the task in the editor and its index row.
    docked.run("document.querySelector('input[data-task-id]').click(); void 0;");
    // The task is the note's first line, so the start of the text is enough to show that the click
    // took it from open to in progress.
    EXPECT_TRUE(QHEventWait::until([&] { return view->string().startsWith(QStringLiteral("- [/] pack bags")); }, 10000))
        << view->string().left(40).toStdString();
    // Fetched from the index by the note's id, to show that the change reached the stored row and
    // not only the editor's text.
    const auto rows = docked.collection.context()->fetch<QHNote>(
        { QHPredicate::equal(QStringLiteral("id"), *document->noteID), {}, {} });
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows.first()->text().contains(QStringLiteral("- [/] pack bags")));
    EXPECT_TRUE(docked.waitForScript("document.querySelector('li.qh-task-inprogress') !== null"));
}

TEST(Preview, WindowDetachAndPrinting)
{
    DockedEditor docked;
    docked.open(QStringLiteral("Groceries.md"), QStringLiteral("# Groceries\n\n- milk\n- eggs\n\n") + longNote());
    QHEditorPreviewController *controller = docked.controller();

    // "Preview" opens a window 40 px right of and below the editor window's corner.
    EXPECT_EQ(controller->showPreviewTitle(), QStringLiteral("Preview"));
    controller->showPreview();
    QHNotePreviewWindowController *previewWindow = controller->previewWindowController();
    ASSERT_TRUE(previewWindow);
    EXPECT_EQ(previewWindow->pos(), docked.window.pos() + QPoint(40, 40));
    EXPECT_EQ(previewWindow->windowTitle(), QStringLiteral("Groceries \u2014 Preview"));
    EXPECT_EQ(controller->activePreviewPane(), previewWindow->pane());
    ASSERT_TRUE(DockedEditor::waitForPage(previewWindow->pane()));

    // Printing the active pane gives a PDF that holds the note's title.
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("print.pdf"));
    bool printed = false, finished = false;
    // Two flags, because one could not tell a failed print from one that has not answered yet:
    // "finished" ends the wait and "printed" holds the outcome.
    controller->activePreviewPane()->printToPdf(pdf, [&](bool ok) {
        printed = ok;
        finished = true;
    });
    ASSERT_TRUE(QHEventWait::until([&] { return finished; }, 60000));
    ASSERT_TRUE(printed);
    QPdfDocument reader;
    ASSERT_EQ(reader.load(pdf), QPdfDocument::Error::None);
    ASSERT_GT(reader.pageCount(), 0);
    EXPECT_TRUE(reader.getAllText(0).text().contains(QStringLiteral("Groceries")));

    // Showing the dock closes the window; detaching opens one at the editor's top place.
    controller->togglePreviewBesideEditor();
    // The controller has let go of the window, so previewWindow is not used again until it has
    // been read afresh below.
    EXPECT_FALSE(controller->previewWindowController());
    ASSERT_TRUE(DockedEditor::waitForPage(docked.pane()));
    EXPECT_EQ(controller->activePreviewPane(), docked.pane());
    QHEditorTextView *view = docked.editor->textView();
    // Half way down, so that the place handed over differs from the start of the note, where a new
    // window would open anyway.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
    drain();
    const std::optional<QHPreviewPlace> top = controller->places().topPreviewPlace();
    ASSERT_TRUE(top && top->from);
    controller->showPreview();
    EXPECT_FALSE(controller->isDockedPreviewShown());
    previewWindow = controller->previewWindowController();
    ASSERT_TRUE(previewWindow);
    // Compared before the page has loaded, because the anchor is used up by the load: it is gone
    // afterwards, and the scroll position shows that it was applied.
    EXPECT_EQ(previewWindow->pane()->scrollAnchor, top);
    EXPECT_TRUE(previewWindow->pane()->scrollAnchorIsOneShot);
    ASSERT_TRUE(DockedEditor::waitForPage(previewWindow->pane()));
    EXPECT_FALSE(previewWindow->pane()->scrollAnchor);
    EXPECT_GT(DockedEditor::run(previewWindow->pane(), "window.scrollY").toDouble(), 0);

    // A closed window stops following and is not reused.
    previewWindow->close();
    EXPECT_FALSE(previewWindow->pane()->followsLiveText());
    // Neither candidate is left: the dock was hidden by detaching, and the window has just been
    // closed.
    EXPECT_EQ(controller->activePreviewPane(), nullptr);
}

// The visible windows of the application, by their objects.
QSet<QObject *> visibleTopLevels()
{
    // Widgets and windows are both collected, since a QWindow can be on the screen without a
    // widget of its own. As the set holds the objects themselves, comparing two sets notices a
    // replaced window even when the number stays the same.
    QSet<QObject *> shown;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->isVisible())
            shown.insert(widget);
    for (QWindow *window : QGuiApplication::topLevelWindows())
        if (window->isVisible())
            shown.insert(window);
    return shown;
}

TEST(Preview, PrintingToAPdfFileKeepsThePagesTextAndLeavesNoWindow)
{
    DockedEditor docked;
    docked.open(QStringLiteral("Trip.md"),
        QStringLiteral("# Trip\n\nPack the tent for the #camping weekend.\n\n- [ ] book the ferry due:2031-05-14\n\n")
            + longNote());
    docked.controller()->showPreview();
    QHNotePreviewWindowController *previewWindow = docked.controller()->previewWindowController();
    ASSERT_TRUE(previewWindow);
    ASSERT_TRUE(DockedEditor::waitForPage(previewWindow->pane()));
    drain();
    // Taken with the preview window already open and its events handled, so a difference at the
    // end can come only from printing.
    const QSet<QObject *> windowsBefore = visibleTopLevels();

    // File > Print..., printed to a PDF file in the dialog.
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("Trip.pdf"));
    int dialogs = 0;
    const QHPreviewPaneViewController::PrintDialog realDialog = QHPreviewPaneViewController::printDialog();
    // Takes the place of the dialog and answers as a user would who picks a PDF file and accepts;
    // returning true is the acceptance. It holds references to this test's locals, so it must not
    // outlive the test.
    QHPreviewPaneViewController::printDialog() = [&](QPrinter &printer, QWidget *) {
        ++dialogs;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    QAction *print
        = QHCommandRouter::makeItem(QStringLiteral("Print…"), QStringLiteral("printPreview:"), &docked.window);
    QHCommandRouter::setTarget(print, docked.editor);
    EXPECT_TRUE(QHCommandRouter::sendAction(print, &docked.window));
    // The page laid out for paper is the pane's other page.
    std::optional<bool> written;
    // The command has returned but the result arrives through the event loop, so connecting now is
    // early enough. The optional keeps "no answer yet" apart from a reported failure.
    for (QWebEnginePage *page : previewWindow->pane()->findChildren<QWebEnginePage *>()) {
        if (page != previewWindow->pane()->page())
            QObject::connect(
                page, &QWebEnginePage::pdfPrintingFinished, page, [&](const QString &, bool ok) { written = ok; });
    }
    const bool finished = QHEventWait::until([&] { return written.has_value(); }, 60000);
    // Put back before the first ASSERT below, because a failing ASSERT returns at once and would
    // leave the shared hook pointing at locals that no longer exist.
    QHPreviewPaneViewController::printDialog() = realDialog;
    ASSERT_TRUE(finished);
    ASSERT_TRUE(*written);
    EXPECT_EQ(dialogs, 1);
    QPdfDocument reader;
    ASSERT_EQ(reader.load(pdf), QPdfDocument::Error::None);
    ASSERT_GT(reader.pageCount(), 1);

    // Its text is text, with the tags and task dates the page shows.
    QProcess pdftotext;
    // The dash makes pdftotext write to its standard output. If the program cannot be started,
    // waitForFinished returns false and the test stops with the message.
    pdftotext.start(QStringLiteral("pdftotext"), { pdf, QStringLiteral("-") });
    ASSERT_TRUE(pdftotext.waitForFinished(30000)) << "pdftotext (poppler-utils) runs";
    ASSERT_EQ(pdftotext.exitCode(), 0);
    // Line breaks and runs of spaces become single spaces, so a phrase that wraps on paper is
    // still found.
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput()).simplified();
    for (const char *shown :
        { "Pack the tent for the", "#camping", "book the ferry", "2031-05-14", "Paragraph 39.5 with enough words" })
        EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown;
    // An average over the document: the file's bytes divided by its pages must stay below 204,800.
    EXPECT_LT(QFileInfo(pdf).size() / reader.pageCount(), 200 * 1024) << "pages of text, not pictures";

    // Nothing the print made stays on the screen.
    drain();
    EXPECT_EQ(visibleTopLevels(), windowsBefore);
}

TEST(Preview, TheWindowClosesWithCloseEscapeAndThePreviewCommand)
{
    DockedEditor docked;
    docked.open(QStringLiteral("Plain.md"), QStringLiteral("# Plain\n\nText\n"));
    QHEditorPreviewController *controller = docked.controller();
    QAction *preview
        = QHCommandRouter::makeItem(QStringLiteral("Preview"), QStringLiteral("showPreview:"), &docked.window);
    QHCommandRouter::setTarget(preview, docked.editor);
    // Counts only a window that is on the screen, so a closed one that the controller still holds
    // reads as none.
    const auto shown = [&]() -> QHNotePreviewWindowController * {
        QHNotePreviewWindowController *window = controller->previewWindowController();
        return window && window->isVisible() ? window : nullptr;
    };

    const struct {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = { { "Ctrl+W", Qt::Key_W, Qt::ControlModifier }, { "Escape", Qt::Key_Escape, Qt::NoModifier } };
    for (const auto &key : keys) {
        // showPreview also closes an open window, so each round depends on the one before having
        // ended with none shown.
        controller->showPreview();
        QHNotePreviewWindowController *window = shown();
        ASSERT_TRUE(window);
        ASSERT_TRUE(DockedEditor::waitForPage(window->pane()));
        window->activateWindow();
        drain();
        // Keys go where the page takes them.
        QWebEngineView *view = window->pane()->webView();
        // The web view hands its focus to an inner widget that receives the input, so the key is
        // sent there; the view itself is used only when there is no such widget.
        QTest::keyClick(view->focusProxy() ? view->focusProxy() : view, key.key, key.modifiers);
        drain();
        EXPECT_FALSE(shown()) << key.name;
        // The pane is still read after the window has closed, so closing must hide the window and
        // not delete it on the spot.
        EXPECT_FALSE(window->pane()->followsLiveText()) << key.name << " stops the pane as a close does";
    }

    // The command that opened it closes it.
    EXPECT_TRUE(QHCommandRouter::sendAction(preview, &docked.window));
    ASSERT_TRUE(shown());
    EXPECT_TRUE(QHCommandRouter::sendAction(preview, &docked.window));
    EXPECT_FALSE(shown());
    // The windows each new one replaced go now, before their pages' profiles.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(Preview, LinksSwipesMenuAndThePlaceholder)
{
    DockedEditor docked;
    // Opened first, so that the link in the second note has a note to lead to. It stays at the
    // front of the documents, while the note on show is at the back.
    docked.open(QStringLiteral("Groceries.md"), QStringLiteral("Milk\n"));
    docked.open(QStringLiteral("Plan.md"), QStringLiteral("# Plan\n\nBuy from [[Groceries]].\n"));
    docked.showPreview();

    // A note link clicked in the docked page asks the window to open that note at the top.
    QList<QVariantMap> requests;
    // The observer goes in before the click. Its requests are collected in a list, so the test can
    // wait for the first one and then read its contents.
    QHNotificationCenter::defaultCenter().addObserver(QStringLiteral("qhOpenNoteRequested"), docked.pane(),
        QHNotificationCenter::Delivery::mainThread,
        [&](const QHNotification &notification) { requests.append(notification.userInfo); });
    const QUrl before = docked.pane()->page()->url();
    ASSERT_TRUE(docked.waitForScript("document.querySelector('a[href^=\"quillhive://\"]') !== null"));
    // Clicked as the user clicks it.
    docked.run("document.querySelector('a[href^=\"quillhive://\"]').scrollIntoView(); void 0;");
    // The middle of the link in the page's own pixels, which the zoom factor turns into widget
    // pixels: at a zoom of 1.25, a middle at x = 100 is clicked at 125.
    const QVariantList box
        = docked
              .run("(function() { var r = document.querySelector('a[href^=\"quillhive://\"]')"
                   ".getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()")
              .toList();
    ASSERT_EQ(box.size(), 2);
    const double zoom = docked.pane()->webView()->zoomFactor();
    QWidget *surface = docked.pane()->webView()->focusProxy();
    ASSERT_TRUE(surface);
    QTest::mouseClick(
        surface, Qt::LeftButton, {}, QPoint(int(box[0].toDouble() * zoom), int(box[1].toDouble() * zoom)));
    ASSERT_TRUE(QHEventWait::until([&] { return !requests.isEmpty(); }, 10000));
    EXPECT_EQ(requests.first().value(QStringLiteral("noteID")).toUuid(), *docked.documents.front()->noteID);
    EXPECT_EQ(requests.first().value(QStringLiteral("presentation")).toString(), QStringLiteral("top"));
    EXPECT_TRUE(requests.first().value(QStringLiteral("editMode")).toBool());
    // The click became a request to the app, so the page itself must not have gone anywhere.
    EXPECT_EQ(docked.pane()->page()->url(), before);

    // A sideways swipe to the right hides a shown inspector; another swipe to the right does nothing.
    bool inspectorShown = true;
    int toggles = 0;
    // The dock asks and switches the inspector through these two functions, so the test needs no
    // real inspector. The state flips as a real one would, which is what makes the second swipe
    // find it hidden.
    docked.dock->inspectorShown = [&] { return inspectorShown; };
    docked.dock->toggleInspector = [&] {
        inspectorShown = !inspectorShown;
        ++toggles;
    };
    docked.run("window.dispatchEvent(new WheelEvent('wheel', { deltaX: -30, deltaY: 0 }));"
               "window.dispatchEvent(new WheelEvent('wheel', { deltaX: -30, deltaY: 0 })); void 0;");
    ASSERT_TRUE(QHEventWait::until([&] { return toggles == 1; }, 10000));
    EXPECT_FALSE(inspectorShown);
    // A pause between the swipes, so that the next wheel events count as a new swipe and not as
    // the tail of the first.
    QHEventWait::wait(300);
    docked.run("window.dispatchEvent(new WheelEvent('wheel', { deltaX: -30, deltaY: 0 }));"
               "window.dispatchEvent(new WheelEvent('wheel', { deltaX: -30, deltaY: 0 })); void 0;");
    // Nothing should follow, so the test waits a fixed time before checking that the count is
    // still 1.
    QHEventWait::wait(500);
    EXPECT_EQ(toggles, 1);

    // The context menu: no reload, then Detach and Hide.
    QMenu menu;
    // Fills the menu with actions of the page itself, because the pane must recognise the reload
    // action among them and take it out.
    menu.addAction(docked.pane()->page()->action(QWebEnginePage::Back));
    menu.addAction(docked.pane()->page()->action(QWebEnginePage::Reload));
    docked.pane()->extendContextMenu(&menu);
    QStringList titles;
    for (QAction *action : menu.actions())
        titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    // Only the last three entries are compared, as the ones before them belong to the web engine.
    EXPECT_EQ(titles.mid(titles.size() - 3), (QStringList { "-", "Detach Preview", "Hide Preview" }));
    EXPECT_FALSE(menu.actions().contains(docked.pane()->page()->action(QWebEnginePage::Reload)));

    // A trashed note gets the placeholder page: no active preview, and detaching beeps.
    int beeps = 0;
    // The beep is a hook shared by all panes. The original is kept here and put back at the end,
    // since the replacement counts into a local variable.
    const auto savedBeep = QHPreviewPaneViewController::beep();
    QHPreviewPaneViewController::beep() = [&] { ++beeps; };
    docked.editor->setShowingTrashed(true, docked.documents.back()->noteID);
    ASSERT_TRUE(DockedEditor::waitForPage(docked.pane()));
    EXPECT_TRUE(docked.controller()->dockedPreviewShowsPlaceholder());
    EXPECT_TRUE(docked.waitForScript("document.getElementById('qh-content').textContent.indexOf("
                                     "'There is no preview for a note in the Trash or the Archive.') >= 0"));
    // The dock is still shown, but a placeholder is no preview of a note, so nothing counts as
    // active.
    EXPECT_EQ(docked.controller()->activePreviewPane(), nullptr);
    docked.controller()->showPreview();
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(docked.controller()->isDockedPreviewShown());
    EXPECT_FALSE(docked.controller()->previewWindowController());
    QHPreviewPaneViewController::beep() = savedBeep;
}

TEST(Preview, AHoistInThisNoteResetsTheWindowAndZenReachesIt)
{
    DockedEditor docked;
    docked.open(QStringLiteral("Hoist.md"), QStringLiteral("# Top\n\n## Part\n\ninside\n\n## Other\n\nelse\n"));
    QHEditorPreviewController *controller = docked.controller();
    controller->showPreview();
    QHNotePreviewWindowController *previewWindow = controller->previewWindowController();
    ASSERT_TRUE(previewWindow);
    ASSERT_TRUE(DockedEditor::waitForPage(previewWindow->pane()));
    QHPreviewPaneViewController *pane = previewWindow->pane();
    ASSERT_FALSE(pane->previewHistory.isEmpty());
    // Adds a second entry and moves the index to it, as if the reader had gone on to another page.
    // Without this the history would already have one entry and a reset could not be seen.
    pane->previewHistory.append(pane->previewHistory.first());
    pane->previewHistoryIndex = 1;

    // Another editor's hoist leaves this preview alone.
    QHDocumentCore otherCore;
    // The same notification, sent by a core that is not this editor's. The two entries must
    // survive, which shows that the sender is checked.
    QHNotificationCenter::defaultCenter().post(qhHoistChanged, &otherCore);
    drain();
    EXPECT_EQ(pane->previewHistory.size(), 2);

    QHDocumentCore *core = docked.editor->documentModel()->core();
    ASSERT_TRUE(core);
    // Hoisting takes a paragraph's index, so the heading's character position is looked up first;
    // the result is empty when no paragraph matches.
    const std::optional<qsizetype> part = core->findParagraphIndex({ docked.editor->textView()->string().indexOf(
                                                                         QStringLiteral("## Part")),
        0 });
    ASSERT_TRUE(part);
    ASSERT_TRUE(core->hoist(*part));
    drain();
    ASSERT_EQ(pane->previewHistory.size(), 1);
    EXPECT_EQ(pane->previewHistoryIndex, 0);
    // "inside" stands under the hoisted heading and "else" under the other one, so the remaining
    // entry must hold the hoisted part only.
    EXPECT_TRUE(pane->previewHistory.first().markdownText.contains(QStringLiteral("inside")));
    EXPECT_FALSE(pane->previewHistory.first().markdownText.contains(QStringLiteral("else")));

    docked.editor->toggleZenMode();
    EXPECT_TRUE(pane->zenMode());
    docked.editor->toggleZenMode();
    EXPECT_FALSE(pane->zenMode());
}

TEST(Preview, ANotesPropertiesShowAsATableAboveItsText)
{
    DockedEditor docked;
    QHPropertySchemaSource::setRegistered(QHPropertySchemaStore::sharedPointer());
    // The store keeps what it has read, so the cache is dropped to make it read this collection's
    // schema.
    QHPropertySchemaStore::shared().invalidateCache();
    const QDateTime made(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC);
    const QList<QHPropertyDefinition> schema {
        { .id = QUuid::createUuid(), .name = "Stage", .type = QHPropertyType::singleSelect, .createdDate = made },
        { .id = QUuid::createUuid(), .name = "Topics", .type = QHPropertyType::multiSelect, .createdDate = made },
        { .id = QUuid::createUuid(), .name = "Cost", .type = QHPropertyType::number, .createdDate = made },
        { .id = QUuid::createUuid(), .name = "Due", .type = QHPropertyType::date, .createdDate = made },
        { .id = QUuid::createUuid(), .name = "Done", .type = QHPropertyType::checkbox, .createdDate = made },
    };
    docked.collection.write(QStringLiteral(".properties/schema.json"), QHPropertySchemaStore::encode(schema));
    // Five definitions are written and six come back, so loadAll supplies one besides those in the
    // file.
    ASSERT_EQ(QHPropertySchemaStore::shared().loadAll().size(), 6);

    const QUuid id = QUuid::createUuid();
    // Five of the values have a definition in the schema. Mood has none, and it must still get its
    // row.
    docked.collection.write(QStringLiteral("Props.md"),
        QHTestCollection::note(id, QStringLiteral("# Props\n\nBody text.\n"),
            QStringLiteral("Stage: draft\nTopics: [home, work]\nCost: 12.5\nDue: 2024-03-05\nDone: true\n"
                           "Mood: calm\n")));
    docked.collection.addRow(id, QStringLiteral("Props.md"));
    // The steps of open() are repeated by hand because open() writes a note without properties.
    auto document = std::make_unique<QHDocument>();
    document->initWithContentsOfURL(docked.collection.path(QStringLiteral("Props.md")), QHDocumentTypes::markdown);
    docked.documents.push_back(std::move(document));
    QHTest::LoggedLines logged;
    // Switched on before the note is attached, so that the debug line about the table is recorded;
    // the rules go back to their defaults once the page has loaded.
    QLoggingCategory::setFilterRules(QStringLiteral("com.quillhive.Preview.debug=true"));
    docked.editor->attachDocument(docked.documents.back().get(), NotePresentation::top());
    ASSERT_TRUE(QHEventWait::until([&] { return !docked.editor->documentModel()->presentationPending(); }, 10000));
    docked.showPreview();
    QLoggingCategory::setFilterRules(QString());
    ASSERT_TRUE(docked.waitForScript("document.querySelector('table.qh-properties') !== null"));

    EXPECT_EQ(docked.run("document.querySelectorAll('#qh-content table.qh-properties').length").toInt(), 1);
    EXPECT_EQ(docked.run("document.querySelectorAll('table.qh-properties tr').length").toInt(), 6);
    // One chip for Stage and two for Topics: draft, home and work. The number, the date, the
    // checkbox and the undefined Mood have none.
    EXPECT_EQ(docked.run("document.querySelectorAll('table.qh-properties .qh-property-chip').length").toInt(), 3);
    // The element right after the table is the note's heading, so the table stands directly above
    // the text.
    EXPECT_EQ(docked.run("document.querySelector('table.qh-properties').nextElementSibling.textContent.trim()")
                  .toString(),
        QStringLiteral("Props"));
    EXPECT_GE(logged.countMentioning({ QStringLiteral("com.quillhive.Preview"), QStringLiteral("preview properties: 6 rows") }), 1);

    // The chips are filled and the rows ruled, in colours this web engine can draw.
    EXPECT_NE(docked.run("getComputedStyle(document.querySelector('.qh-property-chip')).backgroundColor").toString(),
        QStringLiteral("rgba(0, 0, 0, 0)"));
    EXPECT_NE(docked.run("getComputedStyle(document.querySelector('table.qh-properties tr')).borderBottomStyle")
                  .toString(),
        QStringLiteral("none"));
    const QRect chip = [&] {
        const QVariantList box = docked.run("var r = document.querySelector('.qh-property-chip').getBoundingClientRect();"
                                            " [r.left, r.top, r.width, r.height]")
                                     .toList();
        return QRect(box.value(0).toInt(), box.value(1).toInt(), box.value(2).toInt(), box.value(3).toInt());
    }();
    ASSERT_GT(chip.width(), 4);
    // A corner of the chip, inside its rounding and away from its text, is a light grey.
    const QPoint inside(chip.left() + 3, chip.top() + chip.height() / 2);
    // Equal red, green and blue make a grey, and the range from 200 to 250 leaves out a white page
    // at 255 as well as dark text.
    const auto isChipFill = [](const QColor &colour) {
        return colour.red() == colour.green() && colour.green() == colour.blue() && colour.red() >= 200
            && colour.red() <= 250;
    };
    QImage shot;
    EXPECT_TRUE(QHEventWait::until(
        [&] {
            // The picture is taken anew on each try, because the first grabs can come before the
            // page has been painted. The width is checked first, so that no pixel beyond the right
            // edge is read.
            shot = QWebEngineView::forPage(docked.pane()->page())->grab().toImage();
            return inside.x() < shot.width() && isChipFill(shot.pixelColor(inside));
        },
        10000))
        << "the grab shows " << qPrintable(shot.pixelColor(inside).name()) << " at " << inside.x() << ","
        << inside.y();

    // The schema source and the cache are shared by the whole process, so both are reset;
    // otherwise later tests would see this collection's properties.
    QHPropertySchemaSource::setRegistered(nullptr);
    QHPropertySchemaStore::shared().invalidateCache();
}
