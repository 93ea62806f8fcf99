// The pointer over the editor's text, as real mouse events on an outline note: the row targets
// that take a press before the text, hover and its previews, link clicks and the context menus.

#include "QHEditorTextViewTestSupport.h"

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Rendering/QHHiddenMarkdown.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/EditorLayout/macOSLayoutManager.h"
#include "Quillhive/EditorTextView/QHBacklinkPreviewViewController.h"
#include "Quillhive/Widgets/QHPopover.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

using namespace QHEditorTextViewTest;

namespace {

// QDesktopServices calls a handler through a slot found by its name, so this has to be a QObject
// with Q_OBJECT and a public slot. That is also why the .moc file is included at the end.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Addresses in the order they were opened. The tests compare the whole list, so a second,
    // unwanted open fails as well as a missing one.
    QList<QUrl> urls;
public slots:
    void handle(const QUrl &url) { urls.append(url); }
};

// An OpenEditor filled with the outline fixture, laid out and painted, with helpers that turn rows
// and characters into viewport points. Rows are counted from 0 in the core's paragraph list.
struct OutlineEditor : OpenEditor {
    // The comma expression writes the Markdown default first and then yields the text, all before
    // OpenEditor's constructor runs, so the editor is built with the wanted setting already in
    // place. Without a text the outline fixture is used.
    explicit OutlineEditor(bool showMarkdown = true, const std::optional<QString> &text = std::nullopt)
        : OpenEditor((QHUserDefaults::standard().setBool(QHHiddenMarkdown::showMarkdownKey(), showMarkdown),
            text.value_or(QHTest::readFixture(QStringLiteral("EditorTextView/outline.md")))))
    {
        view.layoutManager().setDataSource(model);
        view.setSelectedRange({ 0, 0 });
        // repaint() paints a shown widget before it returns, where update() would wait for the
        // event loop. Tests can therefore ask for drawn rects such as the hoist arrows right after
        // construction.
        view.viewport()->repaint();
    }

    QHDocumentCore &core() { return *model->core(); }
    // The index counts the paragraphs the core holds at the moment of the call. Folding or
    // hoisting changes that list, so a start read earlier may no longer belong to the same row.
    qsizetype rowStart(qsizetype row) { return core().paragraphs().at(row).range.location; }
    // The viewport point at the middle of the character.
    QPoint pointAt(qsizetype index)
    {
        // With no rect the expectation records the failure and value(0) gives an empty rect, so
        // the test goes on with a meaningless point instead of crashing on an empty list.
        const QList<QRectF> rects = view.editorLayout().rectsForRange({ index, 1 });
        EXPECT_FALSE(rects.isEmpty()) << "no rect for character " << index;
        // Layout rects are in the text container's coordinates. Adding the container's origin
        // gives document coordinates, and taking away the scroll value gives the viewport's: a
        // centre at y 500 with origin 10 and scroll 200 is clicked at 310.
        return (rects.value(0).center() + view.textContainerOrigin() - QPointF(0, view.verticalScrollBar()->value()))
            .toPoint();
    }
    // The first occurrence in the current text counts, and the offset is added to its index. The
    // text must be present, since a failed search would give -1 and the offset would then lead to
    // an unrelated character.
    QPoint pointAt(const QString &text, qsizetype offset = 0) { return pointAt(this->text().indexOf(text) + offset); }
    void click(QPoint point, Qt::KeyboardModifiers modifiers = {})
    {
        // A press and a release at the same point, sent to the viewport because that is the widget
        // that receives a scroll area's mouse events.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers, point);
        drainEvents();
    }
};

// Separators become "-", so comparing the list checks the grouping and order of a menu along with
// its items.
QStringList titles(QMenu *menu)
{
    QStringList result;
    for (QAction *action : menu->actions())
        result.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return result;
}

} // namespace

// Each click is measured against a twin editor with the same text, on which the core's toggleFold
// is called directly. The test thus needs no folded text written out by hand.
TEST(QHEditorTextViewPointer, TriangleClicksFoldAndUnfoldAsTheCoreDoes)
{
    struct Case {
        const char *name;
        qsizetype row;
        // True when the target is the row's leading tab character itself; false when it lies at
        // the left edge of the text container, beside a row without a tab.
        bool onLeadingTab;
    };
    for (const Case c : { Case { "heading", 3, false }, Case { "indented task", 5, true } }) {
        OutlineEditor editor;
        OutlineEditor twin;
        const qsizetype start = editor.rowStart(c.row);
        // For the heading only the height of this point is used, so the row's second character
        // serves as well as any other on the line. For the indented row character 0, the tab, is
        // the target itself.
        const QPoint line = editor.pointAt(start + (c.onLeadingTab ? 0 : 1));
        // Three pixels in from the container's left edge, at the height of the row: with the
        // origin at x 20 the click lands at x 23.
        const QPoint triangle
            = c.onLeadingTab ? line : QPoint(int(editor.view.textContainerOrigin().x()) + 3, line.y());
        // Read before the click, while both editors still hold the same text, so that the range
        // also fits the twin. The same copy serves for the second toggle.
        const QHRange row = editor.core().paragraphs().at(c.row).range;

        editor.click(triangle);
        twin.core().toggleFold(row);
        EXPECT_EQ(editor.text(), twin.text()) << c.name;
        // Equality with the twin would also hold if neither of them had folded, so the text must
        // differ from the fixture too.
        EXPECT_NE(editor.text(), QHTest::readFixture(QStringLiteral("EditorTextView/outline.md"))) << c.name;
        EXPECT_EQ(editor.undo().undoActionName(), twin.undo().undoActionName()) << c.name;
        EXPECT_EQ(editor.view.selectedRange(), twin.view.selectedRange()) << c.name << ": the click moves no caret";

        // The same point is clicked again without a new measurement: the triangle has to stay in
        // place when its row folds.
        editor.click(triangle);
        twin.core().toggleFold(row);
        EXPECT_EQ(editor.text(), QHTest::readFixture(QStringLiteral("EditorTextView/outline.md"))) << c.name;
    }
}

TEST(QHEditorTextViewPointer, ClicksBesideEveryTargetPlaceTheCaret)
{
    OutlineEditor editor;
    const QString before = editor.text();
    // The first visible character of an indented row is not its triangle; "-" is not the task box.
    const qsizetype dash = editor.rowStart(5) + 1;
    editor.click(editor.pointAt(dash));
    EXPECT_EQ(editor.text(), before);
    EXPECT_EQ(editor.view.selectedRange().length, 0);
    // A click in the middle of a character may put the caret before or after it. For a dash at 40
    // both 40 and 41 are right, so a distance of one is accepted.
    EXPECT_LE(qAbs(editor.view.selectedRange().location - dash), 1);

    const qsizetype plain = before.indexOf(QStringLiteral("for more"));
    editor.click(editor.pointAt(plain + 1));
    EXPECT_EQ(editor.text(), before);
    EXPECT_LE(qAbs(editor.view.selectedRange().location - (plain + 1)), 1);
}

TEST(QHEditorTextViewPointer, TaskBoxClicksCycleTheTaskAsTheCoreDoes)
{
    // With Markdown shown the box is made of characters in the text; with it hidden the box is a
    // drawn circle. The two need different ways to find the point to click.
    for (const bool showMarkdown : { true, false }) {
        OutlineEditor editor(showMarkdown);
        OutlineEditor twin(showMarkdown);
        const qsizetype start = editor.rowStart(4);
        QPoint box;
        if (showMarkdown) {
            // In a row that begins "- [ ]", the offsets 0 to 3 are dash, space, bracket and the
            // state between the brackets, so start + 3 is the inside of the box.
            box = editor.pointAt(start + 3);
        } else {
            // The marker's range tells which character the circle is drawn for. Both lookups
            // return optionals, and the assertions end the test before an empty one is
            // dereferenced.
            const std::optional<QHRange> marker = editor.view.hiddenTaskMarkerRange(start);
            ASSERT_TRUE(marker);
            const std::optional<QRectF> circle = editor.view.layoutManager().taskCircleRect(marker->location);
            ASSERT_TRUE(circle);
            // Two points left of the drawn box still hits it.
            box = QPointF(circle->left() - 2, circle->center().y()).toPoint();
        }
        editor.click(box);
        // The twin must report that it changed something; otherwise the comparison below would say
        // nothing about cycling.
        ASSERT_TRUE(twin.core().cycleTaskCheckbox(start + 3));
        EXPECT_EQ(editor.text(), twin.text()) << "markdown shown: " << showMarkdown;
        EXPECT_NE(editor.text(), QHTest::readFixture(QStringLiteral("EditorTextView/outline.md")));
    }
}

TEST(QHEditorTextViewPointer, HoistArrowHoistsItsRowAndTheRootsArrowUnhoists)
{
    OutlineEditor editor;
    const QHash<qsizetype, QRectF> arrows = editor.view.layoutManager().hoistArrowRects();
    // Asserted before the click because value(3) on a missing key gives an empty rect, and the
    // click would land in the viewport's corner.
    ASSERT_TRUE(arrows.contains(3)) << "the heading with rows under it shows its arrow";
    editor.click(arrows.value(3).center().toPoint());
    ASSERT_TRUE(editor.core().isHoisted());
    // While hoisted, the core's paragraph list starts at the hoisted row, so what was row 3 is now
    // row 0 and carries the root's ID.
    EXPECT_EQ(editor.core().hoistedRootID(), editor.core().paragraphs().at(0).id);
    EXPECT_TRUE(editor.text().startsWith(QStringLiteral("## Tasks"))) << editor.text().toStdString();

    // The arrow rects have to be fetched again after painting the hoisted outline, because the
    // rows have new indexes and positions: the arrow clicked above was under key 3, the root's is
    // under key 0.
    editor.view.viewport()->repaint();
    const QHash<qsizetype, QRectF> hoisted = editor.view.layoutManager().hoistArrowRects();
    ASSERT_TRUE(hoisted.contains(0));
    editor.click(hoisted.value(0).center().toPoint());
    EXPECT_FALSE(editor.core().isHoisted());
    EXPECT_EQ(editor.text(), QHTest::readFixture(QStringLiteral("EditorTextView/outline.md")));
}

TEST(QHEditorTextViewPointer, HandlePressStartsARowDragOnlyWhereTheHandleShows)
{
    OutlineEditor editor;
    QHUserDefaults::standard().setBool(QStringLiteral("paragraphDragButtons"), true);
    // The layout manager takes the preference over in this call, so it must come after the value
    // is set.
    editor.view.layoutManager().readDrawingDefaults();
    // Twenty pixels left of the text's right edge, where the row's handle takes the press: a
    // viewport 400 wide with a right inset of 16 gives x 364.
    const int x = editor.view.viewport()->width() - int(editor.view.textContainerInset().right()) - 20;
    const QPoint onRow4(x, editor.pointAt(editor.rowStart(4)).y());
    QTest::mousePress(editor.view.viewport(), Qt::LeftButton, {}, onRow4);
    // Checked between press and release, as the release ends the drag.
    EXPECT_TRUE(editor.view.rowDragState().isDraggingParagraph);
    EXPECT_EQ(editor.view.rowDragState().draggedParagraphIndex, 4);
    QTest::mouseRelease(editor.view.viewport(), Qt::LeftButton, {}, onRow4);
    EXPECT_FALSE(editor.view.rowDragState().isDraggingParagraph);

    // In zen mode only the hovered row shows its handle.
    editor.view.layoutManager().setZenMode(true);
    // Clears the hovered row, so that zen mode has no row whose handle would show. The very press
    // that started a drag above must now start none.
    editor.view.resetParagraphHover();
    QTest::mousePress(editor.view.viewport(), Qt::LeftButton, {}, onRow4);
    EXPECT_FALSE(editor.view.rowDragState().isDraggingParagraph);
    // Pairs the press with its release so that no button stays down when the editor is torn down.
    QTest::mouseRelease(editor.view.viewport(), Qt::LeftButton, {}, onRow4);
}

TEST(QHEditorTextViewPointer, PressWithoutANoteAsksForANewNote)
{
    QHEditorTextView view;
    RecordingControl control;
    view.setViewControl(&control);
    view.resize(300, 200);
    view.show();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(50, 50));
    // Exactly one request, with an empty string as its argument. A click that asked twice would
    // fail.
    EXPECT_EQ(control.createdNotes, QStringList { QString() });
}

TEST(QHEditorTextViewPointer, HoverFadesTheHandleInFromNoRowOnly)
{
    OutlineEditor editor;
    macOSLayoutManager &manager = editor.view.layoutManager();
    manager.setZenMode(true);
    // sendEvent() delivers at once and does not take ownership, so this one stack event can be
    // sent again at the end of the test.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(editor.view.viewport(), &leave);
    // The fade runs only when the pointer comes from no row at all, so the test has to start from
    // that state.
    ASSERT_EQ(manager.hoveredParagraphIndex(), std::nullopt);
    QTest::mouseMove(editor.view.viewport(), editor.pointAt(editor.rowStart(4) + 8));
    EXPECT_EQ(manager.hoveredParagraphIndex(), std::optional<qsizetype>(4));
    // The first sample is taken straight after the move, before the event loop has run again, to
    // catch the fade at its start.
    QList<qreal> samples { manager.hoverFadeProgress() };
    // Samples every 5 ms until the fade is complete. The limit of 1000 samples ends the loop after
    // at least about five seconds if it never completes.
    while (samples.last() < 1 && samples.size() < 1000) {
        QTest::qWait(5);
        samples.append(manager.hoverFadeProgress());
    }
    EXPECT_EQ(samples.first(), 0.0);
    EXPECT_EQ(samples.last(), 1.0);
    // A jump from 0 to 1 would satisfy the first and last checks, so one value in between is
    // required. Samples such as 0, 0.3, 0.7, 1 pass, while 0, 1 does not.
    EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](qreal p) { return p > 0 && p < 1; }));
    EXPECT_TRUE(std::is_sorted(samples.begin(), samples.end()));

    // The next row shows at full strength at once; leaving hides.
    QTest::mouseMove(editor.view.viewport(), editor.pointAt(editor.rowStart(5) + 8));
    EXPECT_EQ(manager.hoveredParagraphIndex(), std::optional<qsizetype>(5));
    // No waiting here: the pointer came from row 4, so row 5 must be at full strength as soon as
    // the move has been handled.
    EXPECT_EQ(manager.hoverFadeProgress(), 1.0);
    QCoreApplication::sendEvent(editor.view.viewport(), &leave);
    EXPECT_EQ(manager.hoveredParagraphIndex(), std::nullopt);

    // With handles on every row there is no fade; a covered editor does no hover work.
    manager.setZenMode(false);
    QHUserDefaults::standard().setBool(QStringLiteral("paragraphDragButtons"), true);
    manager.readDrawingDefaults();
    QTest::mouseMove(editor.view.viewport(), editor.pointAt(editor.rowStart(4) + 8));
    EXPECT_EQ(manager.hoverFadeProgress(), 1.0);
    editor.view.setCovered(true);
    QTest::mouseMove(editor.view.viewport(), editor.pointAt(editor.rowStart(6) + 8));
    // The pointer is over row 6, but the hovered row stays at 4, the last one set before the
    // editor was covered.
    EXPECT_EQ(manager.hoveredParagraphIndex(), std::optional<qsizetype>(4));
}

TEST(QHEditorTextViewPointer, RestingOnANoteLinkPreviewsItAndMovingOffClosesIt)
{
    OutlineEditor editor;
    {
        // The note is written and saved through a context of its own, which is gone before the
        // pointer moves. The title must match the fixture's [[Plan]] link.
        const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
        auto note = QHNote::create(QStringLiteral("Plan"));
        // The first line has 22 characters with its line break, so the note holds 5022. That is
        // more than the 4096 a preview may show, which makes the size check below meaningful.
        note->setText(QStringLiteral("The plan begins here.\n") + QString(5000, u'x'));
        context->insert(note);
        context->save();
    }
    QTest::mouseMove(editor.view.viewport(), editor.pointAt(QStringLiteral("Plan]]"), 1));
    // The preview opens some time after the pointer comes to rest, so the test waits for it while
    // events are processed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.view.hoverPreview(); }));
    QHPopover *popover = editor.view.hoverPreview();
    EXPECT_EQ(popover->contentSize(), QSize(360, 260));
    auto *preview = qobject_cast<QHBacklinkPreviewViewController *>(popover->contentWidget());
    ASSERT_TRUE(preview);
    // The popover can be there before its text is, hence a second wait for the content.
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview->previewTextView()->toPlainText().startsWith(QStringLiteral("The plan begins here.")); }));
    EXPECT_LE(preview->previewTextView()->toPlainText().size(), 4096);

    // Moving within the link keeps the preview; plain text closes it.
    QTest::mouseMove(editor.view.viewport(), editor.pointAt(QStringLiteral("Plan]]"), 2));
    // Comparing pointers shows that the same popover stayed open, not that it was closed and an
    // equal one opened.
    EXPECT_EQ(editor.view.hoverPreview(), popover);
    QTest::mouseMove(editor.view.viewport(), editor.pointAt(QStringLiteral("for more"), 1));
    // Read without waiting: moving off the link has to close the preview while the move is
    // handled.
    EXPECT_EQ(editor.view.hoverPreview(), nullptr);

    // A link to a note that does not exist still gets a preview, whose text says so.
    QTest::mouseMove(editor.view.viewport(), editor.pointAt(QStringLiteral("Missing"), 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.view.hoverPreview(); }));
    auto *missing = qobject_cast<QHBacklinkPreviewViewController *>(editor.view.hoverPreview()->contentWidget());
    ASSERT_TRUE(missing);
    ASSERT_TRUE(QTest::qWaitFor([&] { return (missing->previewTextView()->toPlainText()) == (QStringLiteral("Note \"Missing\" not found")); }));

    // A press cancels the preview.
    editor.click(editor.pointAt(QStringLiteral("for more"), 1));
    EXPECT_EQ(editor.view.hoverPreview(), nullptr);
}

TEST(QHEditorTextViewPointer, PointerShowsAHandOverLinksAndTheCaretKeepsToItsLine)
{
    OutlineEditor editor;
    QTest::mouseMove(editor.view.viewport(), editor.pointAt(QStringLiteral("site"), 1));
    EXPECT_EQ(editor.view.viewport()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(editor.view.viewport(), editor.pointAt(QStringLiteral("for more"), 1));
    EXPECT_EQ(editor.view.viewport()->cursor().shape(), Qt::IBeamCursor);

    // A caret asked taller than the used part of its line is drawn at the used height.
    const qsizetype heading = editor.rowStart(3) + 3;
    editor.view.setSelectedRange({ heading, 0 });
    const qreal used = editor.view.layoutManager().lineFragment(heading).usedRect.height();
    const QRectF tall(10, 20, 2, used + 30);
    // Only the height is cut; left, top and width stay. If the used height is 24, a caret of 54
    // becomes 24, while the one of 23 on the next line is left alone.
    EXPECT_EQ(editor.view.insertionPointRect(tall), QRectF(10, 20, 2, used));
    EXPECT_EQ(editor.view.insertionPointRect(QRectF(10, 20, 2, used - 1)), QRectF(10, 20, 2, used - 1));
}

TEST(QHEditorTextViewPointer, PreviewFontIsFivePointsSmallerButNeverBelowNine)
{
    // 12 less 5 is 7, which is raised to 9. 20 gives 15, and 8 would give 3, so it becomes 9 and
    // the preview's font is then larger than the editor's.
    EXPECT_EQ(QHBacklinkPreviewViewController::previewFontSize(12), 9);
    EXPECT_EQ(QHBacklinkPreviewViewController::previewFontSize(20), 15);
    EXPECT_EQ(QHBacklinkPreviewViewController::previewFontSize(8), 9);
}

TEST(QHEditorTextViewPointer, FootnoteReferenceSelectsItsDefinitionUnfoldingFirst)
{
    for (const bool folded : { false, true }) {
        OutlineEditor editor;
        if (folded)
            editor.core().toggleFold(editor.core().paragraphs().at(7).range);
        // Makes sure that folding row 7 really takes the definition out of the text; if it did
        // not, the second pass would repeat the first.
        ASSERT_EQ(editor.text().contains(QStringLiteral("[^2]:")), !folded);
        // "[^2]" is also the start of the definition "[^2]:", so this relies on the reference
        // coming first in the note. Offset 2 is the digit.
        editor.click(editor.pointAt(QStringLiteral("[^2]"), 2));
        // The definition's place is searched for anew on each poll, since unfolding puts it back
        // into the text. The expected selection is the five characters of "[^2]:".
        ASSERT_TRUE(QTest::qWaitFor([&] { return (editor.view.selectedRange()) == ((QHRange { editor.text().indexOf(QStringLiteral("[^2]:")), 5 })); }));
    }
}

TEST(QHEditorTextViewPointer, LinkClicksGoToTheDelegateTheDesktopOrNowhere)
{
    OutlineEditor editor;
    UrlRecorder web;
    UrlRecorder files;
    // While a handler is set for a scheme, QDesktopServices passes its addresses to the recorder
    // and opens no browser or file.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &web, "handle");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &files, "handle");

    // The model checks the note's links in the background; the click follows what the text holds.
    const qsizetype missing = editor.text().indexOf(QStringLiteral("Missing"));
    const auto stored = [&] { return editor.view.textStorage()->attribute(QStringLiteral("qhBacklink"), missing); };
    QVariant storedTarget;
    // The result is kept and not asserted, because the background check may or may not finish
    // within three seconds. Both outcomes are covered below.
    const bool checked = QTest::qWaitFor(
        [&] {
            storedTarget = stored();
            return storedTarget.metaType() == QMetaType::fromType<QHBlTarget>();
        },
        3000);
    editor.click(editor.pointAt(missing + 2));
    ASSERT_EQ(editor.delegate.linkTargets.size(), 1);
    EXPECT_EQ(editor.delegate.linkTargets.first().targetNoteTitle, QStringLiteral("Missing"));
    // Unverified, the link's address gives the state unknown; once the model checked the link, its
    // stored target goes as it is.
    if (checked)
        EXPECT_EQ(editor.delegate.linkTargets.first(), storedTarget.value<QHBlTarget>());
    else
        EXPECT_EQ(editor.delegate.linkTargets.first().state, QHBacklinkState::unknown());
    // No note has this title, so the target carries no ID whether or not the check has finished.
    EXPECT_FALSE(editor.delegate.linkTargets.first().targetNoteID);

    editor.click(editor.pointAt(QStringLiteral("site"), 1));
    EXPECT_EQ(web.urls, QList<QUrl> { QUrl(QStringLiteral("https://example.com/page")) });
    editor.view.clickedOnLink(QUrl(QStringLiteral("file:///tmp/quillhive-link.txt")), 0);
    // A file address in a note is not handed to the desktop, even when clicked.
    EXPECT_TRUE(files.urls.isEmpty());

    // An application link to a note where no [[title]] link lies goes to the delegate as it is.
    const QUuid id = QUuid::createUuid();
    const QUrl note(QStringLiteral("quillhive://open?id=") + id.toString(QUuid::WithoutBraces));
    // The index is that of plain words, so no [[title]] link at that place can supply the target
    // and the address alone decides.
    editor.view.clickedOnLink(note, editor.text().indexOf(QStringLiteral("for more")));
    ASSERT_EQ(editor.delegate.noteTargets.size(), 1);
    EXPECT_EQ(editor.delegate.noteTargets.first(), QHDeepLinkTarget::note(id));
    EXPECT_EQ(editor.delegate.noteURLs.first(), note);

    // A footnote link without a label does nothing.
    const QHRange before = editor.view.selectedRange();
    editor.view.clickedOnLink(QUrl(QStringLiteral("quillhive://footnote/")), 0);
    EXPECT_EQ(editor.view.selectedRange(), before);
    // The recorders are locals, so the schemes must be released before they go out of scope, or
    // later opens would be sent to destroyed objects.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

// The shown words of an aliased link name the note before "#" and the heading after it.
TEST(QHEditorTextViewPointer, AClickOnAnAliasedLinkNamesItsNoteAndHeading)
{
    OutlineEditor editor(true, QStringLiteral("See [[Plan#Goals|the goals]] and [[Missing|later]].\n"));
    editor.click(editor.pointAt(QStringLiteral("the goals"), 4));
    editor.click(editor.pointAt(QStringLiteral("later"), 2));
    // One target for each click, in click order. "Plan#Goals" is split at "#" into the title
    // "Plan" and the heading "Goals"; "Missing" has no "#", so its heading is empty.
    ASSERT_EQ(editor.delegate.linkTargets.size(), 2);
    EXPECT_EQ(editor.delegate.linkTargets[0].targetNoteTitle, QStringLiteral("Plan"));
    EXPECT_EQ(editor.delegate.linkTargets[0].heading, QStringLiteral("Goals"));
    EXPECT_EQ(editor.delegate.linkTargets[1].targetNoteTitle, QStringLiteral("Missing"));
    EXPECT_TRUE(editor.delegate.linkTargets[1].heading.isEmpty());
    // "Plan#Goals|" is the link's syntax, like its brackets: a click there follows nothing.
    editor.click(editor.pointAt(QStringLiteral("Goals|"), 1));
    EXPECT_EQ(editor.delegate.linkTargets.size(), 2);
}

TEST(QHEditorTextViewPointer, RightClickOnAGridSelectsTheTableAndOffersItsCommands)
{
    // Set before the editor is made, because the table is shown as a grid only while Markdown is
    // hidden. OpenEditor is used directly here, so the layout and painting steps of OutlineEditor
    // are repeated by hand.
    QHUserDefaults::standard().setBool(QHHiddenMarkdown::showMarkdownKey(), false);
    OpenEditor editor(QStringLiteral("Intro\n\n| a | b |\n| - | - |\n| 1 | 2 |\n\nAfter\n"));
    editor.view.layoutManager().setDataSource(editor.model);
    editor.view.setSelectedRange({ 0, 0 });
    editor.view.viewport()->repaint();
    const qsizetype start = editor.text().indexOf(QStringLiteral("| 1"));
    // The line's own rect is used instead of a character's, as the aim is to hit the grid and not
    // a certain letter.
    const QRectF row = editor.view.layoutManager().lineFragment(start).rect;
    const QPoint onGrid = (row.center() - QPointF(0, editor.view.verticalScrollBar()->value())).toPoint();

    // The caller owns the menu that menuForEvent() returns, so each one is held in a unique_ptr.
    std::unique_ptr<QMenu> table(editor.view.menuForEvent(onGrid, {}));
    EXPECT_EQ(titles(table.get()), (QStringList { "Edit Table…", "Copy Table", "-", "Delete Table" }));
    const qsizetype tableStart = editor.text().indexOf(QStringLiteral("| a"));
    EXPECT_EQ(editor.view.selectedRange().location, tableStart) << "the whole table is selected";
    // The 3 is the length of "2 |", so the selection must reach at least the last bar of the last
    // row. A line break after it may be included.
    EXPECT_GE(editor.view.selectedRange().end(), editor.text().indexOf(QStringLiteral("2 |")) + 3);
    table->actions().at(1)->trigger();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("| a | b |")));

    // A control-click is no table's; a trashed note's table can only be copied.
    EXPECT_EQ(titles(std::unique_ptr<QMenu>(editor.view.menuForEvent(onGrid, Qt::ControlModifier)).get()).first(),
        QStringLiteral("Cut"));
    editor.control.trashed = true;
    EXPECT_EQ(titles(std::unique_ptr<QMenu>(editor.view.menuForEvent(onGrid, {})).get()), QStringList { "Copy Table" });
    editor.control.trashed = false;

    // Action 3 is Delete Table, since the separator counts as action 2. A new menu is made because
    // the note was marked as trashed in between.
    std::unique_ptr<QMenu>(editor.view.menuForEvent(onGrid, {}))->actions().at(3)->trigger();
    EXPECT_FALSE(editor.text().contains(QStringLiteral("| a"))) << editor.text().toStdString();
}

TEST(QHEditorTextViewPointer, RightClicksGiveTheMenuOfWhatLiesUnderThePointer)
{
    const QString uuid = QStringLiteral("0d5c3f7e-8a4b-4c2d-9e1f-2a3b4c5d6e7f");
    QHUserDefaults::standard().setBool(QHHiddenMarkdown::showMarkdownKey(), true);
    OpenEditor editor(QStringLiteral("Plain words\n![pic](https://example.com/p.png)\n![gone](missing-picture.png)\n"
                                     "See [[Plan & Co]] and [[")
        + uuid + QStringLiteral("]]\n"));
    editor.view.setSelectedRange({ 0, 0 });
    // Like OutlineEditor's pointAt() but without the scroll value, so it holds for a view that is
    // not scrolled, as with this short note.
    const auto point = [&](const QString &text, qsizetype offset) {
        const QRectF rect
            = editor.view.editorLayout().rectsForRange({ editor.text().indexOf(text) + offset, 1 }).value(0);
        return (rect.center() + editor.view.textContainerOrigin()).toPoint();
    };
    const auto menuAt = [&](const QString &text, qsizetype offset, Qt::KeyboardModifiers modifiers = {}) {
        return std::unique_ptr<QMenu>(editor.view.menuForEvent(point(text, offset), modifiers));
    };
    // Object names of the items the view would enable now. Each item carries its command as its
    // object name and the argument in its data, and both are passed to the validation.
    const auto enabled = [&](QMenu *menu) {
        QStringList result;
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator() && editor.view.validateMenuItem(action->objectName(), action->data()))
                result.append(action->objectName());
        }
        return result;
    };

    std::unique_ptr<QMenu> image = menuAt(QStringLiteral("example.com/p"), 2);
    EXPECT_EQ(titles(image.get()),
        (QStringList {
            "Edit Markdown Link…", "-", "Open in Browser", "Copy Image Address", "-", "Cut", "Copy", "Paste" }));
    // Index 2 is Open in Browser, after the Markdown item and the separator. The address travels
    // in the action's data.
    EXPECT_EQ(image->actions().at(2)->data().toString(), QStringLiteral("https://example.com/p.png"));

    // A picture whose file is missing: the text's own menu with the Markdown item on top.
    EXPECT_EQ(titles(menuAt(QStringLiteral("missing-picture"), 2).get()),
        (QStringList { "Edit Markdown Link…", "-", "Cut", "Copy", "Paste" }));

    // Selection is emptied again after the earlier right clicks, because Cut and Copy depend on it
    // in the check below.
    editor.view.setSelectedRange({ 0, 0 });
    std::unique_ptr<QMenu> plain = menuAt(QStringLiteral("Plain"), 2);
    EXPECT_EQ(titles(plain.get()), (QStringList { "Cut", "Copy", "Paste", "-", "Show Version History" }));
    // Paste is offered only if there is something to paste, so the clipboard gets a text first.
    QGuiApplication::clipboard()->setText(QStringLiteral("x"));
    EXPECT_EQ(enabled(plain.get()), (QStringList { "paste:", "showVersionHistory:" })) << "nothing selected to cut";

    std::unique_ptr<QMenu> link = menuAt(QStringLiteral("Plan &"), 1);
    // Qt reads a single "&" in an action's text as the mark of a shortcut letter, so the one in
    // the title is doubled to be shown.
    EXPECT_EQ(titles(link.get()), (QStringList { "Open “Plan && Co”", "Copy Link", "-", "Remove Backlink" }));
    EXPECT_EQ(link->title(), QStringLiteral("Backlink"));
    link->actions().at(0)->trigger();
    ASSERT_EQ(editor.delegate.linkTargets.size(), 1);
    EXPECT_EQ(editor.delegate.linkTargets.first().targetNoteTitle, QStringLiteral("Plan & Co"));
    // Running the command uses up the backlink that the menu had stored.
    EXPECT_FALSE(editor.view.contextMenuBacklink());

    // The link's identity comes with its check, which runs off the main thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return [&] {
        menuAt(uuid, 3);
        return editor.view.contextMenuBacklink() && editor.view.contextMenuBacklink()->target.targetNoteID;
    }(); }));
    std::unique_ptr<QMenu> byID = menuAt(uuid, 3);
    // With no note behind the ID there is no title to show, so the item names the ID itself.
    EXPECT_EQ(titles(byID.get()).first(), QStringLiteral("Open “") + uuid + QStringLiteral("”"));
    byID->actions().at(1)->trigger();
    // A link known by its ID is copied as a uuid address with the ID in upper case, not as a title
    // address.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("quillhive://open?uuid=") + uuid.toUpper());

    // Only the brackets go and the words stay: "[[Plan & Co]]" becomes "Plan & Co".
    menuAt(QStringLiteral("Plan &"), 1)->actions().at(3)->trigger();
    EXPECT_TRUE(editor.text().contains(QStringLiteral("See Plan & Co and"))) << editor.text().toStdString();
}

TEST(QHEditorTextViewPointer, CopyLinkOfATitleEncodesItAndRemoveBacklinkChecksItsRange)
{
    QHUserDefaults::standard().setBool(QHHiddenMarkdown::showMarkdownKey(), true);
    OpenEditor editor(QStringLiteral("See [[Two words]] here"));
    // In "See [[Two words]] here" the brackets are characters 4 and 5 and the title starts at 6,
    // so 7 is the "w" of "Two", well inside the link.
    const QRectF rect = editor.view.editorLayout().rectsForRange({ 7, 1 }).value(0);
    const QPoint at = (rect.center() + editor.view.textContainerOrigin()).toPoint();
    std::unique_ptr<QMenu>(editor.view.menuForEvent(at, {}))->actions().at(1)->trigger();
    const QString copied = QGuiApplication::clipboard()->text();
    // The space in the title must be encoded as %20. Only the start is compared, so further
    // parameters may follow.
    EXPECT_TRUE(copied.startsWith(QStringLiteral("quillhive://open?title=Two%20words"))) << copied.toStdString();

    // The text got shorter than the link's range: nothing is removed and the link stays stored.
    std::unique_ptr<QMenu> menu(editor.view.menuForEvent(at, {}));
    // The menu was made while the link covered 13 characters from 4 on. Deleting everything after
    // "See " leaves a text of 4, so that range now reaches past the end.
    editor.view.setSelectedRange({ 4, editor.text().size() - 4 });
    QTest::keyClick(&editor.view, Qt::Key_Backspace);
    const QString shortened = editor.text();
    menu->actions().at(3)->trigger();
    EXPECT_EQ(editor.text(), shortened);
    // A successful command clears the stored backlink, as the test above shows for opening; here
    // it must remain because nothing was done.
    EXPECT_TRUE(editor.view.contextMenuBacklink());
}

namespace {

// Stands for the owner of an external folder: it records each call and answers link requests with
// a value the test can change.
struct RecordingExternalDocuments : QHEditorExternalDocuments {
    void showRowAttributesPopover(const QUuid &rowID, const QRect &anchor) override
    {
        rows.append(rowID);
        anchors.append(anchor);
    }
    bool openLinkInExternalDocument(const QUrl &url) override
    {
        links.append(url);
        return handles;
    }
    QList<QUuid> rows;
    QList<QRect> anchors;
    QList<QUrl> links;
    // True means the folder took the link, false that it refused it and the view has to decide
    // what happens next.
    bool handles = true;
};

} // namespace

TEST(QHEditorTextViewPointer, ExternalOutlinesOfferRowAttributesAndRouteTheirLinks)
{
    OutlineEditor editor;
    RecordingExternalDocuments external;
    editor.view.setExternalDocuments(&external);
    // The view looks at this flag when a menu is built or validated, so it can be switched while
    // the editor is open, as the end of the test does.
    editor.document->isExternalBike = true;

    std::unique_ptr<QMenu> menu(editor.view.menuForEvent(editor.pointAt(editor.rowStart(4) + 8), {}));
    EXPECT_EQ(titles(menu.get()), (QStringList { "Row Attributes…", "-", "Cut", "Copy", "Paste" }))
        << "no version history outside the collection";
    menu->actions().at(0)->trigger();
    // The popover is asked for by the row's ID, not its index, and for the row under the pointer,
    // although the caret is at the start of the note.
    EXPECT_EQ(external.rows, QList<QUuid> { editor.core().paragraphs().at(4).id });
    EXPECT_TRUE(editor.view.validateMenuItem(QStringLiteral("showBikeRowAttributes:")));

    // The external folder's links go to the folder first; a relative link it refuses that is no
    // address opens nothing.
    UrlRecorder web;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &web, "handle");
    // The folder accepts this one, so an address that would otherwise open in the browser must not
    // reach the recorder.
    editor.view.clickedOnLink(QUrl(QStringLiteral("https://example.com/")), 0);
    external.handles = false;
    editor.view.clickedOnLink(QUrl(QStringLiteral("other.md")), 0);
    // Both links were offered to the folder, the refused one too. "other.md" has no scheme, so
    // after the refusal there is nothing to open.
    EXPECT_EQ(external.links.size(), 2);
    EXPECT_TRUE(web.urls.isEmpty());
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));

    editor.document->isExternalBike = false;
    EXPECT_FALSE(editor.view.validateMenuItem(QStringLiteral("showBikeRowAttributes:")));
}

#include "QHEditorTextViewPointerTest.moc"
