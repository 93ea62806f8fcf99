// The editor pane over real notes of a temporary collection, offscreen.

#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/Launch/QHNoteActions.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHPredicate.h"
#include "QHPlatform/QHFileVersions.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentTypes.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/EditorTextView/QHEditorFindBar.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "Quillhive/Widgets/QHLinkHelperPopover.h"
#include "tests/Editor/QHEditorTestNotes.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/NoteFiles/QHNoteServiceTestSupport.h"
#include "tests/support/QHLogRecorder.h"
#include "tests/support/QHTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Runs five passes of the event loop, so that work queued by a handler in one pass can still run
// in a later one. It never waits for time to go by: a timer that is not yet due stays pending, and
// the tests that depend on one use QTest::qWait or QHEventWait instead.
void drain()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Fixture that each test builds on its stack: a temporary collection, the documents opened from it
// and a shown editor. Members are destroyed in reverse order of declaration, so the editor goes
// first, then the documents, and the collection they came from last. Keep that order when adding a
// member.
struct EditorPane {
    // The members already exist when this body runs, so the collection has its id by the time it
    // is made active and the model container is switched to it. The fixed 640 by 480 size matters
    // to the tests that scroll or read pixels, and the closing drain lets the show and layout
    // events run before a test begins.
    EditorPane()
    {
        // The banners' buttons run the real note commands, as the application registers them.
        QHEditorViewController::setNoteCommands({ [](const QList<QUuid> &ids, QWidget *) { return QHNoteActions::restore(ids); },
            [](const QList<QUuid> &ids, QWidget *) { return QHNoteActions::permanentlyDelete(ids); },
            [](const QList<QUuid> &ids, QWidget *) { return QHNoteActions::setArchived(false, ids); } });
        // The active collection and the model container are shared by the whole process, so each
        // new pane points both at its own collection.
        QHCollectionStore::shared().setActive(collection.record.id);
        QHModelContainer::shared().switchToCollection(collection.record.id);
        editor.resize(640, 480);
        editor.show();
        drain();
    }
    // Unhooks things while every member is still alive: first the editor lets go of its document,
    // then each editor model lets go of the document it belongs to. A document whose editorModel
    // is empty or of another type gives a null cast and is skipped.
    ~EditorPane()
    {
        editor.detach();
        for (auto &document : documents)
            if (auto model = std::dynamic_pointer_cast<macOSDocumentModel>(document->editorModel))
                model->detachFromDocument();
    }

    // A note file of the collection with its index row, read by a document.
    QHDocument *open(const QString &name, const QString &body, const QString &extraFrontMatter = {})
    {
        // The caller gets a plain pointer and must not delete it. The vector holds its documents
        // through unique_ptr, so opening further notes may move the pointers inside it but not the
        // documents themselves, and earlier results stay usable.
        return openTestNote(collection, documents, name, body, extraFrontMatter);
    }

    bool rowExists(const QUuid &id) const
    {
        // Asks the index of the pane's collection, not the disk, so a test that cares about the
        // file has to check that separately.
        return collection.context()->fetchCount<QHNote>(QHPredicate::equal(QStringLiteral("id"), id)) > 0;
    }

    QHTestCollection collection;
    std::vector<std::unique_ptr<QHDocument>> documents;
    QHEditorViewController editor;
};

QString text(QHEditorViewController &editor)
{
    return editor.textView()->string();
}

} // namespace

// Follows a note from the empty state to an edit, then attaches the same document a second time.
// The typed words are the witness there: they would be missing if the second attach had loaded the
// note's original text again.
TEST(Editor, AttachedNoteIsShownAndEditable)
{
    EditorPane pane;
    QHDocument *document = pane.open(QStringLiteral("Groceries.md"), QStringLiteral("Milk\nEggs\n"));
    // Puts the empty state up first, so that the later check for a null emptyStateView shows that
    // attaching removed it.
    pane.editor.showEmptyState(QStringLiteral("Start typing to create a note"));
    pane.editor.attachDocument(document, NotePresentation::top());
    drain();
    EXPECT_EQ(pane.editor.currentDocument(), document);
    EXPECT_TRUE(text(pane.editor).contains(QStringLiteral("Milk\nEggs")));
    EXPECT_EQ(pane.editor.emptyStateView(), nullptr);
    EXPECT_TRUE(pane.editor.textView()->isEditable());
    EXPECT_EQ(pane.editor.bannerTopInset(), 0);

    // The place is looked up in the shown text instead of being counted in the body. Adding 4
    // steps over "Milk", and the length of 0 makes this a caret, so the insert replaces nothing
    // and gives "Milk and butter".
    pane.editor.textView()->setSelectedRange({ text(pane.editor).indexOf(QStringLiteral("Milk")) + 4, 0 });
    pane.editor.textView()->insertText(QStringLiteral(" and butter"));
    EXPECT_TRUE(text(pane.editor).contains(QStringLiteral("Milk and butter\n")));

    // Attaching the shown document again keeps its model and text, and still applies the
    // presentation.
    const auto model = pane.editor.documentModel();
    // Asks for caret 2 because the edit left the caret elsewhere; ending at { 2, 0 } shows the
    // presentation was applied although the document did not change.
    pane.editor.attachDocument(document, NotePresentation::cursor(2));
    drain();
    EXPECT_EQ(pane.editor.documentModel(), model);
    EXPECT_TRUE(text(pane.editor).contains(QStringLiteral("Milk and butter\n")));
    EXPECT_EQ(pane.editor.textView()->selectedRange(), (QHRange { 2, 0 }));
}

// Leaving is done by attaching a second note. The file and the index row are checked apart, since
// they must go together or stay together.
TEST(Editor, LeavingAnUntouchedNewNoteRemovesItsFileAndRow)
{
    // One row of the table: the note's name, body and extra front matter, two flags set on the
    // document, and whether the note must be gone after leaving it.
    struct Case {
        const char *name;
        const char *body;
        const char *frontMatter;
        bool locked;
        bool daily;
        bool removed;
    };
    // The first three rows count as untouched: no text, tags alone, or an empty checkbox. Each
    // later row differs from the first in one respect that is enough to keep the note: a word, a
    // front matter key, a locked name, a daily date, or a name other than Untitled.
    const Case cases[] = {
        { "Untitled.md", "", "", false, false, true },
        { "Untitled.md", "#inbox #later", "", false, false, true },
        { "Untitled.md", "- [ ] ", "", false, false, true },
        { "Untitled.md", "word", "", false, false, false },
        { "Untitled.md", "", "mood: calm\n", false, false, false },
        { "Untitled.md", "", "", true, false, false },
        { "Untitled.md", "", "", false, true, false },
        { "Shopping.md", "", "", false, false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.body) + " / " + c.frontMatter + " / " + c.name);
        // A fresh pane and collection per row, so the repeated name Untitled.md cannot meet a note
        // left by the row before.
        EditorPane pane;
        QHDocument *document = pane.open(QString::fromUtf8(c.name), QString::fromUtf8(c.body), QString::fromUtf8(c.frontMatter));
        // Set for every row, so the table says nothing about notes that lack this flag.
        document->isNewNoteCreatedHere = true;
        document->nameLocked = c.locked;
        if (c.daily)
            document->dailyDate = QDateTime::currentDateTime();
        // Path and id are copied before the note is left. The path serves as the fallback below
        // when the document no longer has a file URL, and the id is what the row is looked up by.
        const QString path = *document->fileURL();
        const QUuid id = *document->noteID;
        QHDocument *other = pane.open(QStringLiteral("Other.md"), QStringLiteral("Other"));
        pane.editor.attachDocument(document, NotePresentation::top());
        drain();
        pane.editor.attachDocument(other, NotePresentation::top());
        drain();
        // A kept untitled note may have been named after its text on leaving.
        EXPECT_EQ(!QFileInfo::exists(document->fileURL().value_or(path)), c.removed);
        EXPECT_EQ(!pane.rowExists(id), c.removed);
        EXPECT_EQ(pane.editor.currentDocument(), other);
        EXPECT_TRUE(text(pane.editor).contains(QStringLiteral("Other")));
    }
}

// Runs the presentations one after another on a single long note. Each step sets the caret or
// scroll bar it depends on, because the step before has moved them.
TEST(Editor, PresentationsPlaceCaretAndScroll)
{
    EditorPane pane;
    QString body;
    // 200 lines are far more than a 480 pixel high pane can show. Without something to scroll, the
    // scroll checks would pass for no reason, which is why the test stops if the bar's maximum is
    // 0.
    for (int i = 0; i < 200; ++i)
        body += QStringLiteral("Line %1 with apple\n").arg(i);
    QHDocument *document = pane.open(QStringLiteral("Long.md"), body);
    pane.editor.attachDocument(document, NotePresentation::top());
    drain();
    QScrollBar *bar = pane.editor.textView()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);

    // Past the end: scrolled to the bottom, the selection cut at the end.
    QHEditorPosition far;
    // A selection from 5 to 1,000,005 and a scroll offset of a thousand million both lie beyond
    // the note. They must be cut to the text's size and the bar's maximum, not refused.
    far.cursorLocation = 5;
    far.cursorLength = 1'000'000;
    far.scrollY = 1e9;
    pane.editor.applyPresentation(NotePresentation::preserve(far));
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(pane.editor.textView()->selectedRange().end(), text(pane.editor).size());

    // No position and the setting off: caret at 0, nothing scrolled.
    QHEditorSettings &settings = QHEditorSettings::shared();
    // The settings object is shared with the other tests, so the old value is kept here and put
    // back once this step is done. The checks in between are EXPECT, which carry on after a
    // failure and so still reach that line.
    const bool before = settings.gotoLastEditedPosition();
    settings.setGotoLastEditedPosition(false);
    // A remembered caret other than 0, so that ending at 0 shows the setting kept it from being
    // used.
    document->cursorIndex = 300;
    bar->setValue(0);
    pane.editor.applyPresentation(NotePresentation::restoreLastPosition());
    EXPECT_EQ(pane.editor.textView()->selectedRange(), (QHRange { 0, 0 }));
    EXPECT_EQ(bar->value(), 0);
    settings.setGotoLastEditedPosition(before);

    // A bad pattern changes nothing.
    pane.editor.textView()->setSelectedRange({ 3, 0 });
    // The second argument makes the text a regular expression, and the open bracket makes it an
    // invalid one. The caret was put at 3 so that a jump to the top would be noticed too.
    pane.editor.applyPresentation(NotePresentation::textMatch(QStringLiteral("(unclosed"), true));
    drain();
    EXPECT_EQ(pane.editor.textView()->selectedRange(), (QHRange { 3, 0 }));

    // A text match selects the first occurrence; Find Next continues with the same text.
    pane.editor.applyPresentation(NotePresentation::textMatch(QStringLiteral("APPLE"), false));
    drain();
    const QHRange first = pane.editor.textView()->selectedRange();
    // The search for "APPLE" lands on the lower-case word, so case is ignored when the text is not
    // a pattern. The range is 5 long, the length of the word.
    EXPECT_EQ(first, (QHRange { text(pane.editor).indexOf(QStringLiteral("apple")), 5 }));
    const std::optional<QHRange> next = pane.editor.textView()->findBar()->findNext();
    ASSERT_TRUE(next);
    // The expected place is searched from the end of the first match, so finding the same word
    // again would fail.
    EXPECT_EQ(next->location, text(pane.editor).indexOf(QStringLiteral("apple"), first.end()));
}

// The task id is freshly made, so no task in the note can have it and the scroll must give up.
TEST(Editor, MissingTaskLogsOneFailureAfterThreeAttempts)
{
    EditorPane pane;
    QHDocument *document = pane.open(QStringLiteral("Tasks.md"), QStringLiteral("- [ ] one\n- [ ] two\n"));
    // The recorder has to exist before the attach, or messages logged during it would be lost.
    QHLogRecorder log({ QStringLiteral("com.quillhive.sync") });
    pane.editor.attachDocument(document, NotePresentation::task(QUuid::createUuid()));
    // A real wait rather than drain, because the attempts are spread over time and the failure is
    // only logged after the last one.
    QTest::qWait(450);
    int failures = 0;
    for (const QString &message : log.messages())
        failures += message.contains(QStringLiteral("SCROLL-TO-TASK FAILED"));
    EXPECT_EQ(failures, 1);
}

TEST(Editor, ReadOnlyCollectionShowsBannerAboveFirstLine)
{
    EditorPane pane;
    // The mode is set before the note is opened and attached, so the attach already meets a
    // read-only collection.
    pane.collection.setMode(QHCollectionMode::readOnly);
    QHDocument *document = pane.open(QStringLiteral("Locked.md"), QStringLiteral("First line of the note\nSecond\n"));
    pane.editor.attachDocument(document, NotePresentation::top());
    drain();
    ASSERT_NE(pane.editor.readOnlyBanner(), nullptr);
    EXPECT_EQ(pane.editor.readOnlyBanner()->findChild<QLabel *>(QStringLiteral("bannerLabel"))->text(),
        QStringLiteral("This collection is read-only"));
    EXPECT_EQ(pane.editor.bannerTopInset(), 40);
    EXPECT_FALSE(pane.editor.textView()->isEditable());
    EXPECT_GE(pane.editor.textView()->viewport()->geometry().top(), 36);

    // The first line is drawn below the banner.
    const QImage image = pane.editor.grab().toImage();
    // Takes the background colour from near the bottom, where a note of two lines has no text. The
    // loops then look for any other colour in rows 44 to 79, just under the 40 pixel inset, and in
    // the left half from column 20. At one image pixel per widget pixel the sample is at (320,
    // 460) and the columns run from 20 to 319.
    const QRgb ground = image.pixel(image.width() / 2, image.height() - 20);
    bool marked = false;
    for (int y = 44; y < 80 && !marked; ++y)
        for (int x = 20; x < image.width() / 2 && !marked; ++x)
            marked = image.pixel(x, y) != ground;
    EXPECT_TRUE(marked);

    // Leaving it for an outside state resets the inset.
    pane.collection.setMode(QHCollectionMode::quillhive);
    QHDocument *other = pane.open(QStringLiteral("Open.md"), QStringLiteral("Free"));
    pane.editor.attachDocument(other, NotePresentation::top());
    drain();
    EXPECT_EQ(pane.editor.readOnlyBanner(), nullptr);
    EXPECT_EQ(pane.editor.bannerTopInset(), 0);
    EXPECT_TRUE(pane.editor.textView()->isEditable());
}

// The two states are switched on the editor directly, and both may be on at once. The inset is
// shared: it stays at 40 while at least one banner remains and returns to 0 with the last.
TEST(Editor, TrashAndArchiveBannersKeepOrResetTheInset)
{
    EditorPane pane;
    QHDocument *document = pane.open(QStringLiteral("Old.md"), QStringLiteral("Old"));
    pane.editor.attachDocument(document, NotePresentation::top());
    drain();
    const QUuid id = *document->noteID;

    pane.editor.setShowingTrashed(true, id);
    QWidget *trash = pane.editor.trashBanner();
    ASSERT_NE(trash, nullptr);
    // Repeating the call with the same id must keep the very same widget, hence the comparison of
    // pointers.
    pane.editor.setShowingTrashed(true, id);
    EXPECT_EQ(pane.editor.trashBanner(), trash);
    pane.editor.setShowingArchived(true, id);
    EXPECT_FALSE(pane.editor.textView()->isEditable());
    // Two banners are up here, yet the inset is 40 and not 80.
    EXPECT_EQ(pane.editor.bannerTopInset(), 40);

    // Unarchiving while trashed keeps the trash banner's inset and the read-only text.
    pane.editor.setShowingArchived(false);
    EXPECT_EQ(pane.editor.archiveBanner(), nullptr);
    EXPECT_EQ(pane.editor.bannerTopInset(), 40);
    EXPECT_FALSE(pane.editor.textView()->isEditable());

    pane.editor.setShowingTrashed(false);
    EXPECT_EQ(pane.editor.trashBanner(), nullptr);
    EXPECT_EQ(pane.editor.bannerTopInset(), 0);
    EXPECT_TRUE(pane.editor.textView()->isEditable());

    // A banner without a note id: its buttons do nothing.
    pane.editor.setShowingArchived(true);
    pane.editor.unarchiveNote();
    EXPECT_NE(pane.editor.archiveBanner(), nullptr);
}

// Covers what the pane shows when no note is attached, and that attaching one clears the download
// preview.
TEST(Editor, EmptyStateAndDownloadPlaceholder)
{
    EditorPane pane;
    int first = 0;
    int second = 0;
    pane.editor.showEmptyState(QStringLiteral("Click here or here"), [&] { ++first; });
    // Replaces the first empty state along with its action: one label is left, and the click
    // counts for second only.
    pane.editor.showEmptyState(QStringLiteral("No notes. Click here for a new note."), [&] { ++second; });
    EXPECT_EQ(pane.editor.findChildren<QLabel *>(QStringLiteral("emptyState")).size(), 1);
    QTest::mouseClick(pane.editor.emptyStateView(), Qt::LeftButton);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);

    // Only the last "here" becomes the link, so the first stays plain text in front of the tag.
    // Text without that word gets no link, but is still escaped, as "<b>" shows.
    const QString html = QHEditorViewController::emptyStateHTML(QStringLiteral("Click here or here"));
    EXPECT_TRUE(html.startsWith(QStringLiteral("Click here or <a ")));
    EXPECT_EQ(QHEditorViewController::emptyStateHTML(QStringLiteral("Nothing <b>")), QStringLiteral("Nothing &lt;b&gt;"));

    pane.editor.showDatalessPreview(QStringLiteral("/tmp/a.md"), QString());
    EXPECT_EQ(pane.editor.datalessPreviewFileURL(), QStringLiteral("/tmp/a.md"));
    EXPECT_NE(pane.editor.findChild<QLabel *>(QStringLiteral("downloadMessage")), nullptr);
    // With known text the preview shows that text under a read-only banner, whereas the empty
    // string before it led to a download message. The labels are collected in a list because more
    // than one may carry this object name.
    pane.editor.showDatalessPreview(QStringLiteral("/tmp/b.md"), QStringLiteral("Known text"));
    QStringList labels;
    for (QLabel *label : pane.editor.findChildren<QLabel *>(QStringLiteral("bannerLabel")))
        labels << label->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Downloading — read-only until it arrives")));
    QHDocument *document = pane.open(QStringLiteral("Arrived.md"), QStringLiteral("Arrived"));
    pane.editor.attachDocument(document, NotePresentation::top());
    EXPECT_FALSE(pane.editor.datalessPreviewFileURL());
}

// The second flash comes 100 ms after the first, while that one may still be up. Searching the
// children, not just asking editorFlash(), also catches an old flash that was left behind.
TEST(Editor, FlashToastAndBannerColour)
{
    EditorPane pane;
    pane.editor.showEditorFlash(QStringLiteral("Unfold this section first"));
    QTest::qWait(100);
    pane.editor.showEditorFlash(QStringLiteral("Headings cannot be indented"));
    QTest::qWait(400);
    const auto flashes = pane.editor.findChildren<QWidget *>(QStringLiteral("editorFlash"));
    ASSERT_EQ(flashes.size(), 1);
    EXPECT_EQ(flashes.first(), pane.editor.editorFlash());
    EXPECT_EQ(flashes.first()->findChild<QLabel *>(QStringLiteral("pillLabel"))->text(),
        QStringLiteral("Headings cannot be indented"));

    // Looks the toast up anew on each call, so it does not matter whether the editor reuses the
    // widget or makes another.
    const auto toastText = [&] { return pane.editor.syncToast()->findChild<QLabel *>(QStringLiteral("pillLabel"))->text(); };
    pane.editor.showSyncToast();
    EXPECT_EQ(toastText(), QStringLiteral("Updated externally"));
    pane.editor.showSyncToast(QStringLiteral("Laptop"));
    EXPECT_EQ(toastText(), QStringLiteral("Updated from Laptop"));
    // A message given outright wins over the text built from the device name.
    pane.editor.showSyncToast(QStringLiteral("Laptop"), QStringLiteral("Merged"));
    EXPECT_EQ(toastText(), QStringLiteral("Merged"));

    const QColor background = QHTheme::shared().backgroundText().toRgb();
    // The tint's own alpha of 10 plays no part: the result is 30% tint over 70% text background,
    // and opaque. On a white background, pure red would give red 1.0 and green 0.7. The tolerance
    // of 0.01 leaves room for rounding to 8 bits.
    const QColor mixed = QHEditorViewController::bannerBackground(QColor(255, 0, 0, 10));
    EXPECT_NEAR(mixed.redF(), 0.3 + 0.7 * background.redF(), 0.01);
    EXPECT_NEAR(mixed.greenF(), 0.7 * background.greenF(), 0.01);
    EXPECT_EQ(mixed.alpha(), 255);
}

TEST(Editor, TrashedNotePageAndOutsideFileLabel)
{
    EditorPane pane;
    QHDocument *document = pane.open(QStringLiteral("Shown.md"), QStringLiteral("Shown"));
    pane.editor.attachDocument(document, NotePresentation::top());
    drain();
    const QUuid id = QUuid::createUuid();
    // The page takes just an id and a text, so an id without a row will do. The tags in the text
    // must come through as typed characters.
    pane.editor.showTrashedNotePage(id, QStringLiteral("Gone but <b>kept</b>"));
    ASSERT_NE(pane.editor.trashedNotePage(), nullptr);
    EXPECT_EQ(pane.editor.trashedNotePage()->findChild<QLabel *>(QStringLiteral("trashedNoteText"))->text(),
        QStringLiteral("Gone but <b>kept</b>"));
    EXPECT_TRUE(pane.editor.isShowingTrashedNote());
    EXPECT_NE(pane.editor.trashBanner(), nullptr);
    EXPECT_FALSE(pane.editor.textView()->isEditable());

    // Attaching a note takes the page and its banner away.
    pane.editor.attachDocument(document, NotePresentation::top());
    EXPECT_EQ(pane.editor.trashedNotePage(), nullptr);
    EXPECT_EQ(pane.editor.trashBanner(), nullptr);
    EXPECT_TRUE(pane.editor.textView()->isEditable());

    QHDocument outside;
    EXPECT_EQ(QHEditorViewController::externalStatusLabel(outside), QStringLiteral("External"));
}

TEST(Editor, WritingToolsLeaveCodeAndTablesAlone)
{
    EditorPane pane;
    QHDocument *document = pane.open(QStringLiteral("Code.md"), QStringLiteral("Intro\n```\nlet x = 1\n```\nOutro\n"));
    pane.editor.attachDocument(document, NotePresentation::top());
    drain();
    const QString shown = text(pane.editor);
    const qsizetype code = shown.indexOf(QStringLiteral("let x"));
    // An enclosing range that ends inside the code line keeps only its part of it.
    const QList<QHRange> ranges = pane.editor.writingToolsIgnoredRanges({ 0, code + 3 });
    ASSERT_FALSE(ranges.isEmpty());
    EXPECT_EQ(ranges.last().end(), code + 3);
    // Nothing before the opening fence may be ignored, so "Intro" stays open to the tools.
    for (const QHRange &range : ranges)
        EXPECT_GE(range.location, shown.indexOf(QStringLiteral("```")));
}

TEST(Editor, ThemeChangeRecoloursThePaneAndRebuildsTheTrashedPage)
{
    EditorPane pane;
    QHDocument *document = pane.open(QStringLiteral("Shown.md"), QStringLiteral("Shown"));
    pane.editor.attachDocument(document, NotePresentation::top());
    drain();
    pane.editor.showTrashedNotePage(QUuid::createUuid(), QStringLiteral("Gone"));
    // Used for the null check only. The theme change may replace the page, so the editor is asked
    // for it again afterwards instead of following this pointer.
    const QWidget *before = pane.editor.trashedNotePage();
    ASSERT_NE(before, nullptr);

    QHTheme::shared().setTheme(QHMacThemeName::dark);
    drain();
    EXPECT_EQ(pane.editor.palette().color(QPalette::Window), QHTheme::shared().backgroundText());
    ASSERT_NE(pane.editor.trashedNotePage(), nullptr);
    EXPECT_EQ(pane.editor.trashedNotePage()->findChild<QLabel *>(QStringLiteral("trashedNoteText"))->text(),
        QStringLiteral("Gone"));
    // The theme is shared by the process, so this switch also keeps dark from carrying over into
    // later tests.
    QHTheme::shared().setTheme(QHMacThemeName::light);
    drain();
    EXPECT_EQ(pane.editor.palette().color(QPalette::Window), QHTheme::shared().backgroundText());
}

TEST(Editor, BottomOverscrollLetsTheViewScrollPastTheEndByThatMuchOnly)
{
    EditorPane pane;
    QString body;
    for (int i = 0; i < 200; ++i)
        body += QStringLiteral("Line %1\n").arg(i);
    QHDocument *document = pane.open(QStringLiteral("Long.md"), body);
    pane.editor.attachDocument(document, NotePresentation::top());
    drain();
    QScrollBar *bar = pane.editor.textView()->verticalScrollBar();
    const int end = bar->maximum();
    ASSERT_GT(end, 0);
    pane.editor.textView()->setBottomOverscroll(120);
    EXPECT_EQ(bar->maximum(), end + 120);
    // The scroll bar cuts a value to its maximum, so asking for 500 past the end stops at 120.
    bar->setValue(end + 500);
    EXPECT_EQ(bar->value(), end + 120);
    pane.editor.textView()->setBottomOverscroll(0);
    EXPECT_EQ(bar->maximum(), end);
}

// The same command is run from two places, and the signal must come only from the second. Both
// must remove the row.
TEST(Editor, APermanentDeleteFromTheTrashedPageTellsTheListToMoveOn)
{
    EditorPane pane;
    // Answers every alert with 0 at once, so no dialog waits for a click. The presenter is shared,
    // which is why the test clears it at the end.
    QHAlert::setPresenter([](const QHAlert &) { return 0; });
    int movedOn = 0;
    QObject::connect(&pane.editor, &QHEditorViewController::deletedFromTrashedNotePage, [&] { ++movedOn; });

    // From an opened document in the trash: the editor empties, the list keeps its selection.
    QHDocument *opened = pane.open(QStringLiteral("Opened.md"), QStringLiteral("Opened"));
    // Copied first, because the row is looked up after the note has been deleted.
    const QUuid openedID = *opened->noteID;
    pane.editor.attachDocument(opened, NotePresentation::top());
    pane.editor.setShowingTrashed(true, openedID);
    drain();
    pane.editor.permanentlyDeleteTrashedNote();
    EXPECT_FALSE(pane.rowExists(openedID));
    EXPECT_EQ(movedOn, 0);

    // From the trashed-note page: the list is told to select its first note.
    QHDocument *paged = pane.open(QStringLiteral("Paged.md"), QStringLiteral("Paged"));
    const QUuid pagedID = *paged->noteID;
    // This note is never attached; the page knows it by its id alone.
    pane.editor.showTrashedNotePage(pagedID, QStringLiteral("Paged"));
    pane.editor.permanentlyDeleteTrashedNote();
    EXPECT_FALSE(pane.rowExists(pagedID));
    EXPECT_EQ(movedOn, 1);
    EXPECT_EQ(pane.editor.trashedNotePage(), nullptr);
    QHAlert::setPresenter({});
}

TEST(Editor, CtrlKOpensTheLinkPopoverAndSavingWritesTheLink)
{
    EditorPane pane;
    QHDocument *document = pane.open(QStringLiteral("Links.md"), QStringLiteral("Read this"));
    pane.editor.attachDocument(document, NotePresentation::top());
    drain();
    QHEditorTextView *view = pane.editor.textView();
    const qsizetype start = view->string().indexOf(QStringLiteral("this"));
    // Selects the four letters of "this", which the popover then offers as the link's title.
    view->setSelectedRange({ start, 4 });
    QTest::keyClick(view, Qt::Key_K, Qt::ControlModifier);
    drain();
    QHLinkHelperPopover *popover = nullptr;
    // The popover is a window of its own, so it is searched for among the application's top-level
    // widgets. Hidden ones are passed over, as they may be left from earlier use.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *candidate = qobject_cast<QHLinkHelperPopover *>(widget); candidate && candidate->isVisible())
            popover = candidate;
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->titleField()->text(), QStringLiteral("this"));
    popover->urlField()->setText(QStringLiteral("example.com"));
    popover->saveTapped();
    drain();
    EXPECT_TRUE(view->string().contains(QStringLiteral("[this](https://example.com)"))) << qPrintable(view->string());
}

// Rebuilds the state after a restart with an unsettled conflict: the file holds one text and a
// stored version the other. The stored typing is shown until a button decides.
TEST(Editor, AHeldConflictShowsItsBannerWhoseButtonsSettleIt)
{
    EditorPane pane;
    QHDocument::registerVersionStore();
    QHDocument *document = pane.open(QStringLiteral("Held.md"), QStringLiteral("From the file\n"));
    pane.editor.attachDocument(document, NotePresentation::top());
    drain();
    EXPECT_EQ(pane.editor.conflictBanner(), nullptr);

    // The side a hold kept of the user's typing when the application last ran.
    ASSERT_TRUE(QHFileVersions::addLocalConflictVersion(*document->fileURL(), QStringLiteral("Unsaved"), "Typed here\n"));
    document->restoreHeldConflict();
    // The banner may come up only after the call has returned, so this waits for it, for at most
    // five seconds.
    ASSERT_TRUE(QHEventWait::until([&] { return pane.editor.conflictBanner() != nullptr; }, 5000));
    EXPECT_EQ(text(pane.editor), QStringLiteral("Typed here\n"));
    EXPECT_EQ(pane.editor.bannerTopInset(), 40);
    for (const char *name : { "conflictKeepMine", "conflictKeepTheirs", "conflictCompare" })
        EXPECT_NE(pane.editor.conflictBanner()->findChild<QPushButton *>(QString::fromLatin1(name)), nullptr) << name;

    // Keeping theirs brings the file's text back and ends the hold. The stored version must be
    // settled as well, or the same conflict could be restored again later.
    QTest::mouseClick(pane.editor.conflictBanner()->findChild<QPushButton *>(QStringLiteral("conflictKeepTheirs")),
        Qt::LeftButton);
    drain();
    EXPECT_EQ(pane.editor.conflictBanner(), nullptr);
    EXPECT_EQ(pane.editor.bannerTopInset(), 0);
    EXPECT_FALSE(document->holdsConflict());
    EXPECT_EQ(text(pane.editor), QStringLiteral("From the file\n"));
    EXPECT_TRUE(QHFileVersions::unresolvedConflictVersions(*document->fileURL()).isEmpty());
    // The locator is set for the whole process, so it is cleared before other tests run.
    QHFileVersions::setLocator({});
}
