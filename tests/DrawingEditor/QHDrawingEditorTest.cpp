// The drawing editor offscreen: strokes dragged with QtTest's mouse and tablet events on its
// canvas, undo steps on a clock the test moves, how it finishes and what it then writes into a
// real attachments folder, opening stored drawings and their failures, the paper chooser and page,
// and handwriting read back by the real text recogniser.

#include "QHCore/Attachments/QHDrawingAttachment.h"
#include "QHCore/Drawings/QHDrawingFiles.h"
#include "QHCore/Drawings/QHDrawingPaper.h"
#include "QHCore/Drawings/QHHandwritingReader.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Documents/QHAttachmentManager.h"
#include "Quillhive/DrawingEditor/QHDrawingCanvasView.h"
#include "Quillhive/DrawingEditor/QHPaperChooserViewController.h"
#include "Quillhive/DrawingEditor/QHPaperDrawingViewController.h"
#include "Quillhive/DrawingEditor/QHPaperPageView.h"
#include "Quillhive/Drawings/QHTesseractRecogniser.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "Quillhive/Widgets/QHPopover.h"
#include "tests/support/QHTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

#include <sys/stat.h>

// Fails the test (QtTest's own wait macros report only to QtTest) when the condition does not
// come true in time.
#define WAIT_UNTIL(condition, ms) ASSERT_TRUE(QTest::qWaitFor([&] { return bool(condition); }, ms)) << #condition

namespace {

// Time in milliseconds as the editor sees it. It moves only when a test calls advance, so the
// grouping of undo steps does not depend on how fast the machine runs.
qint64 clockNow = 0;

void advance(qint64 ms)
{
    clockNow += ms;
}

using Editor = QHPaperDrawingViewController;
using Finish = QHPaperDrawingViewController::Finish;

// The attachments folder of the notes folder (in the test's home), empty while it lives; the ink
// warning counts as seen and every alert is recorded and answered with its first button.
struct Collection {
    // Each entry is the alert's title and its explanation joined by " / ", the form the tests
    // compare with.
    QStringList alerts;
    Collection()
    {
        // A run that stopped early may have left files behind, and several tests compare the whole
        // folder listing.
        QDir(attachments()).removeRecursively();
        QDir().mkpath(attachments());
        QHInkWarning::markShown(QHUserDefaults::standard());
        QHAlert::setPresenter([this](const QHAlert &alert) {
            alerts.append(alert.messageText + QStringLiteral(" / ") + alert.informativeText);
            // The value is the index of the button pressed, so 0 picks the first.
            return 0;
        });
        // The lambda reads the variable at each call, so setting the start time after it still
        // counts. Each new Collection puts the clock back to 100000.
        Editor::setClockForTesting([] { return clockNow; });
        clockNow = 100000;
    }
    ~Collection()
    {
        // The presenter holds a pointer to this object and must be gone before the object is.
        QHAlert::setPresenter({});
        Editor::setClockForTesting({});
        QDir(attachments()).removeRecursively();
    }
    QString attachments() const { return QHAttachmentManager::shared().attachmentsDirectory(); }
    QString path(const QString &name) const { return QDir(attachments()).filePath(name); }
    QStringList files() const { return QDir(attachments()).entryList(QDir::Files, QDir::Name); }
};

// A straight stroke of two points, 4 units wide and at full pressure, so its bounds and the places
// it crosses are easy to work out by hand.
QHInkDrawing::Stroke line(QPointF from, QPointF to)
{
    QHInkDrawing::Stroke stroke;
    stroke.width = 4;
    stroke.points = { { from.x(), from.y(), 1 }, { to.x(), to.y(), 1 } };
    return stroke;
}

// Every page made here is 1200 by 800, and the sample points and expected frames in the tests are
// worked out from that size.
QHInkDrawing page(QList<QHInkDrawing::Stroke> strokes = {})
{
    QHInkDrawing drawing;
    drawing.page = QRectF(0, 0, 1200, 800);
    drawing.strokes = strokes;
    return drawing;
}

// Drags the mouse over the canvas through points given in page coordinates.
void drag(QHDrawingCanvasView *canvas, const QList<QPointF> &points, bool release = true)
{
    // Mouse events carry whole pixels, so a point can come back from the canvas slightly off the
    // one given. Tests that drag therefore count strokes and do not compare their coordinates.
    const auto at = [canvas](QPointF p) { return canvas->toView(p).toPoint(); };
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, at(points.first()));
    for (qsizetype i = 1; i < points.size(); ++i)
        QTest::mouseMove(canvas, at(points.at(i)));
    // Without the release the stroke stays in flight, which is how a test reaches Done in the
    // middle of a stroke.
    if (release)
        QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, at(points.last()));
}

// An editor shown on its own, fitted and clicked into, so changes that are not strokes count.
std::unique_ptr<Editor> shownEditor(const std::optional<QHInkDrawing> &existing = std::nullopt,
    const std::optional<QHDrawingPaper> &paper = std::nullopt)
{
    auto editor = std::make_unique<Editor>(existing, paper, true);
    editor->resize(1000, 760);
    editor->show();
    // The resize and show events are handled before the page is fitted, so that the fit works with
    // the canvas at its shown size.
    QCoreApplication::processEvents();
    editor->fitPage(false);
    editor->setRecordsChanges(true);
    return editor;
}

// A stored drawing of the collection: its picture on the paper and its stroke file.
void storeDrawing(Collection &collection, const QString &name, const QHInkDrawing &drawing, const QHDrawingPaper &paper)
{
    // The pair is the picture first and the strokes second. Both files are needed to open a
    // drawing again, and the second name is derived from the first: Plan.png goes with
    // Plan.paperkit.
    const auto [png, ink] = Editor::encodeDrawing(drawing, paper);
    QHTest::writeFile(collection.path(name), png);
    QHTest::writeFile(collection.path(QHDrawingAttachment::paperKitName(name)), ink);
}

// The sheet is a top-level widget known by its object name. Hidden ones are passed over, so null
// means that no sheet is on screen, even if one is still waiting to be deleted.
QWidget *visibleSheet()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->objectName() == QLatin1String("drawingSheet"))
            return widget;
    return nullptr;
}

// Null while no sheet shows, so the call can serve directly as a condition to wait for.
Editor *sheetEditor()
{
    QWidget *sheet = visibleSheet();
    return sheet ? sheet->findChild<Editor *>() : nullptr;
}

} // namespace

// ---- Change tracking and undo ----

TEST(DrawingEditorUndo, StrokesAreStepsUndoneToTheOpenedDrawingAndRedone)
{
    // One opened stroke and three drawn ones make four. Three undos must lead back to exactly the
    // opened drawing and no further, and three redos must bring all four strokes back.
    Collection collection;
    const QHInkDrawing opened = page({ line({ 100, 100 }, { 200, 100 }) });
    auto editor = shownEditor(opened, QHDrawingPaper::plainWhite());
    for (int i = 0; i < 3; ++i) {
        // Two seconds between strokes keep each one well outside the half second in which changes
        // can be joined.
        advance(2000);
        drag(editor->canvas(),
            { QPointF(100, 200 + 100 * i), QPointF(300, 220 + 100 * i), QPointF(400, 200 + 100 * i) });
    }
    ASSERT_EQ(editor->canvas()->markup().strokes.size(), 4);
    EXPECT_EQ(editor->canvasUndo().undoActionName(), QStringLiteral("Drawing"));
    for (int i = 0; i < 3; ++i)
        editor->canvasUndo().undo();
    EXPECT_EQ(editor->canvas()->markup(), *editor->existing());
    EXPECT_FALSE(editor->canvasUndo().canUndo());
    for (int i = 0; i < 3; ++i)
        editor->canvasUndo().redo();
    EXPECT_EQ(editor->canvas()->markup().strokes.size(), 4);
}

// The drawn stroke and the appended one make two. After 300 ms they share a step, so one undo
// leaves 0 strokes; after 600 ms the second has a step of its own, so one undo leaves the 1 drawn
// stroke.
TEST(DrawingEditorUndo, AChangeThatIsNoStrokeJoinsTheStrokeBeforeOnlyWithinHalfASecond)
{
    const struct {
        qint64 after;
        qsizetype strokesAfterOneUndo;
    } cases[] = { { 300, 0 }, { 600, 1 } };
    for (const auto &test : cases) {
        // A fresh collection for each case also puts the clock back to its start.
        Collection collection;
        auto editor = shownEditor();
        advance(2000);
        drag(editor->canvas(), { QPointF(100, 100), QPointF(300, 120) });
        advance(test.after);
        // The canvas changes the drawing on its own (a lasso move, say).
        QHInkDrawing moved = editor->canvas()->markup();
        moved.strokes.append(line({ 500, 500 }, { 600, 600 }));
        editor->canvas()->setMarkup(moved);
        // The signal is sent by hand in the canvas's place, since the test and not the canvas made
        // this change.
        emit editor->canvas()->didChangeMarkup();
        editor->canvasUndo().undo();
        EXPECT_EQ(editor->canvas()->markup().strokes.size(), test.strokesAfterOneUndo) << test.after;
    }
}

TEST(DrawingEditorUndo, ClearPageIsOneStepThatFitsThePage)
{
    Collection collection;
    auto editor = shownEditor(
        page({ line({ 10, 10 }, { 90, 90 }), line({ 100, 10 }, { 190, 90 }) }), QHDrawingPaper::plainWhite());
    // Zooming in first makes the visible frame narrower than the fitted one, so the wider frame
    // after clearing shows that the page was fitted again.
    editor->zoomKey(u'=');
    editor->zoomKey(u'=');
    const QRectF zoomed = editor->canvas()->visibleFrame();
    editor->clearPage();
    EXPECT_TRUE(editor->canvas()->markup().strokes.isEmpty());
    // Clearing takes the strokes away but leaves the page its size.
    EXPECT_EQ(editor->canvas()->markup().page, QRectF(0, 0, 1200, 800));
    EXPECT_GT(editor->canvas()->visibleFrame().width(), zoomed.width());
    EXPECT_EQ(editor->canvasUndo().undoActionName(), QStringLiteral("Clear Page"));
    editor->canvasUndo().undo();
    EXPECT_EQ(editor->canvas()->markup(), *editor->existing());
    // Nothing is left to undo after one step, which also shows that the two zooms made no steps of
    // their own.
    EXPECT_FALSE(editor->canvasUndo().canUndo());
    editor->canvasUndo().redo();
    EXPECT_TRUE(editor->canvas()->markup().strokes.isEmpty());
}

// The same keys mean different things by focus. In the name field they take back the six typed
// letters at once and leave the stroke alone; on the canvas they remove the stroke, and with Shift
// they bring it back.
TEST(DrawingEditorUndo, CtrlZInTheNameFieldUndoesTheTypingNotTheDrawing)
{
    Collection collection;
    auto editor = shownEditor();
    advance(2000);
    drag(editor->canvas(), { QPointF(100, 100), QPointF(300, 120) });
    editor->nameField()->setFocus();
    QTest::keyClicks(editor->nameField(), QStringLiteral("Sketch"));
    QTest::keyClick(editor->nameField(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor->nameField()->text(), QString());
    EXPECT_EQ(editor->canvas()->markup().strokes.size(), 1);
    editor->canvas()->setFocus();
    QTest::keyClick(editor->canvas(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(editor->canvas()->markup().strokes.isEmpty());
    QTest::keyClick(editor->canvas(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(editor->canvas()->markup().strokes.size(), 1);
}

TEST(DrawingEditorUndo, ATabletsPressureWidensTheStrokeAndIsKept)
{
    Collection collection;
    auto editor = shownEditor();
    QHDrawingCanvasView *canvas = editor->canvas();
    // The tablet event is built by hand so that it carries a chosen pressure. The position is
    // given both in the canvas and on the screen, as the constructor asks, and sendEvent delivers
    // it before returning, so no wait is needed.
    const auto send = [canvas](QEvent::Type type, QPointF p, qreal pressure) {
        const QPointF view = canvas->toView(p);
        QTabletEvent event(type, QPointingDevice::primaryPointingDevice(), view, canvas->mapToGlobal(view), pressure, 0,
            0, 0, 0, 0, Qt::NoModifier, Qt::LeftButton, Qt::LeftButton);
        QApplication::sendEvent(canvas, &event);
    };
    send(QEvent::TabletPress, { 100, 100 }, 0.2);
    EXPECT_TRUE(editor->strokeInFlight());
    send(QEvent::TabletMove, { 200, 100 }, 0.9);
    // The release repeats the place and pressure of the move before it. It must add no third
    // point: the stroke ends with the two points from the press and the move.
    send(QEvent::TabletRelease, { 200, 100 }, 0.9);
    ASSERT_EQ(canvas->markup().strokes.size(), 1);
    const QHInkDrawing::Stroke &stroke = canvas->markup().strokes.first();
    ASSERT_EQ(stroke.points.size(), 2);
    EXPECT_DOUBLE_EQ(stroke.points.at(0).pressure, 0.2);
    EXPECT_NEAR(stroke.points.at(1).pressure, 0.9, 1e-6);
    EXPECT_FALSE(editor->strokeInFlight());
}

// ---- Finishing ----

TEST(DrawingEditorFinish, DoneDuringAStrokeWaitsForItAtMostASecond)
{
    // With true the button is released and the stroke ends by itself; with false it is held for
    // good, and the editor must finish without the release. Both ways the one stroke has to be in
    // the result.
    for (const bool letGo : { true, false }) {
        Collection collection;
        auto editor = shownEditor();
        std::optional<Finish> finished;
        editor->onFinish = [&](const Finish &finish) { finished = finish; };
        drag(editor->canvas(), { QPointF(100, 100), QPointF(300, 150) }, false);
        editor->doneClicked();
        // Between the click and the end of the stroke the editor is busy and its Done button is
        // off, so a second click cannot start another finish, and the callback has not run yet.
        EXPECT_TRUE(editor->isBusy);
        EXPECT_FALSE(editor->doneButton()->isEnabled());
        EXPECT_FALSE(finished);
        if (letGo)
            QTest::mouseRelease(
                editor->canvas(), Qt::LeftButton, Qt::NoModifier, editor->canvas()->toView({ 300, 150 }).toPoint());
        // The limit allows for the full second of waiting and half a second more for a slow
        // machine.
        WAIT_UNTIL(finished.has_value(), 1500);
        EXPECT_EQ(finished->kind, Finish::Kind::save) << letGo;
        EXPECT_EQ(finished->markup.strokes.size(), 1) << letGo;
        EXPECT_FALSE(editor->isBusy);
    }
}

// Three outcomes are told apart: cancel for a new drawing that ends up empty, keep for an opened
// one equal to what was opened, and save for a difference in strokes or paper. What counts is the
// end state, not whether anything was done on the way.
TEST(DrawingEditorFinish, TheFinishSaysWhetherThereIsAnythingToWrite)
{
    Collection collection;
    const QHInkDrawing opened = page({ line({ 100, 100 }, { 200, 100 }) });
    const struct {
        const char *what;
        bool opened;
        std::function<void(Editor &)> change;
        Finish::Kind expected;
    } cases[] = {
        { "a new drawing with nothing on it", false, [](Editor &) {}, Finish::Kind::cancel },
        { "a new drawing erased again", false,
            [](Editor &editor) {
                drag(editor.canvas(), { QPointF(100, 100), QPointF(300, 150) });
                editor.canvas()->setTool(QHDrawingCanvasView::Tool::eraser);
                // The stroke runs from (100, 100) to (300, 150), so at x 200 it is at y 125. The
                // eraser goes down right on it.
                drag(editor.canvas(), { QPointF(200, 125), QPointF(210, 130) });
            },
            Finish::Kind::cancel },
        { "an opened drawing as it was", true, [](Editor &) {}, Finish::Kind::keep },
        { "an opened drawing changed and undone", true,
            [](Editor &editor) {
                advance(2000);
                drag(editor.canvas(), { QPointF(400, 400), QPointF(500, 450) });
                // The undo restores the opened strokes, so the drawing compares equal although it
                // was edited in between.
                editor.canvasUndo().undo();
            },
            Finish::Kind::keep },
        { "an opened drawing on another paper", true,
            [](Editor &editor) { editor.paperChanged({ QHDrawingPaper::Style::wideLines }); }, Finish::Kind::save },
    };
    for (const auto &test : cases) {
        auto editor = shownEditor(test.opened ? std::optional(opened) : std::nullopt,
            test.opened ? std::optional(QHDrawingPaper::plainWhite()) : std::nullopt);
        std::optional<Finish> finished;
        editor->onFinish = [&](const Finish &finish) { finished = finish; };
        test.change(*editor);
        // Return on the canvas finishes the drawing. No stroke is in flight, so the callback has
        // run by the time the key click returns and the next line need not wait.
        QTest::keyClick(editor->canvas(), Qt::Key_Return);
        ASSERT_TRUE(finished) << test.what;
        EXPECT_EQ(finished->kind, test.expected) << test.what;
    }
}

TEST(DrawingEditorFinish, ANewDrawingIsStoredWithItsPaperAndStrokesAndReopensEqual)
{
    Collection collection;
    QMainWindow window;
    window.resize(1200, 900);
    window.show();
    // Stays empty until the drawing is stored and the callback brings the file name, the given
    // name and the texts.
    std::optional<std::tuple<QString, std::optional<QString>, QStringList>> inserted;
    Editor::newDrawing(&window, [&](const QString &file, const std::optional<QString> &name, const QStringList &texts) {
        inserted = { file, name, texts };
    });
    WAIT_UNTIL(sheetEditor(), 5000);
    Editor *editor = sheetEditor();
    // Style and colour both differ from plain white, and the two flags have opposite values, so a
    // paper that was not stored, or was read back with the flags swapped, would not compare equal.
    const QHDrawingPaper ruled { QHDrawingPaper::Style::narrowLines, QHDrawingPaper::Colour::cream, false, true };
    editor->paperChanged(ruled);
    drag(editor->canvas(), { QPointF(100, 100), QPointF(300, 150), QPointF(320, 300) });
    editor->textForNote = { QStringLiteral("Read words") };
    // The spaces at the ends must go and the one inside must become an underscore in the file name
    // only: the note gets "Garden plan" while the file is Garden_plan.png.
    editor->nameField()->setText(QStringLiteral("  Garden plan "));
    editor->doneClicked();
    WAIT_UNTIL(inserted.has_value(), 5000);
    EXPECT_EQ(std::get<0>(*inserted), QStringLiteral("Garden_plan.png"));
    EXPECT_EQ(std::get<1>(*inserted), QStringLiteral("Garden plan"));
    EXPECT_EQ(std::get<2>(*inserted), QStringList { QStringLiteral("Read words") });
    // The listing is sorted by name, which puts .paperkit before .png. Comparing the whole list
    // also shows that no temporary file was left.
    EXPECT_EQ(collection.files(),
        (QStringList { QStringLiteral("Garden_plan.paperkit"), QStringLiteral("Garden_plan.png") }));
    WAIT_UNTIL(!visibleSheet(), 5000);
    EXPECT_TRUE(Editor::openEditors().isEmpty());

    const QByteArray png = QHTest::readFile(collection.path(QStringLiteral("Garden_plan.png")));
    // This is the keyword under which a PNG file carries XMP metadata in a text chunk.
    EXPECT_TRUE(png.contains("XML:com.adobe.xmp"));
    EXPECT_EQ(QHDrawingPaper::read(png), ruled);
    const std::optional<QHInkDrawing> ink
        = QHInkDrawing::read(QHTest::readFile(collection.path(QStringLiteral("Garden_plan.paperkit"))));
    ASSERT_TRUE(ink);
    ASSERT_EQ(ink->strokes.size(), 1);
    const auto [reopened, paper] = Editor::readDrawing(collection.path(QStringLiteral("Garden_plan.png")));
    // The reopened drawing is compared with the stroke file and not with the dragged points, which
    // were rounded to pixels on their way in.
    EXPECT_EQ(reopened, *ink);
    EXPECT_EQ(paper, ruled);
}

TEST(DrawingEditorFinish, AnEmptyNewDrawingStoresNothingAndInsertsNothing)
{
    Collection collection;
    QMainWindow window;
    window.resize(900, 700);
    window.show();
    bool inserted = false;
    Editor::newDrawing(
        &window, [&](const QString &, const std::optional<QString> &, const QStringList &) { inserted = true; });
    WAIT_UNTIL(sheetEditor(), 5000);
    // Texts meant for the note go nowhere when the drawing is empty, because there is no file to
    // insert with them.
    sheetEditor()->textForNote = { QStringLiteral("dropped") };
    sheetEditor()->doneClicked();
    WAIT_UNTIL(!visibleSheet(), 5000);
    // Gives a late callback the chance to run before the flag is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(inserted);
    EXPECT_TRUE(collection.files().isEmpty());
}

// Opens the same drawing twice. The first visit changes nothing; the second tries a taken name,
// then a free one, in the same sheet.
TEST(DrawingEditorFinish, AnOpenedDrawingIsRewrittenOnlyWhenChangedAndRenamedOnlyToAFreeName)
{
    Collection collection;
    const QHInkDrawing stored = page({ line({ 100, 100 }, { 200, 100 }) });
    storeDrawing(collection, QStringLiteral("Plan.png"), stored, QHDrawingPaper::plainWhite());
    // A second drawing whose only purpose is to hold the name that the rename will ask for.
    storeDrawing(collection, QStringLiteral("Other.png"), stored, QHDrawingPaper::plainWhite());
    // The exact bytes are kept, so even a rewrite with the same picture could show up as a
    // difference.
    const QByteArray before = QHTest::readFile(collection.path(QStringLiteral("Plan.png")));
    QMainWindow window;
    window.resize(900, 700);
    window.show();
    int saves = 0;
    QList<QPair<QString, QStringList>> added;
    const auto open = [&] {
        Editor::openDrawing(
            QStringLiteral("Plan.png"), &window, [&] { ++saves; },
            [&](const QString &file, const QStringList &texts) {
                added.append({ file, texts });
            });
        // The drawing is read after the call has returned, so the flag is set at once and the
        // sheet appears later.
        EXPECT_TRUE(Editor::isOpening());
        // A wait that fails leaves only this lambda and not the test, which is why the test checks
        // the editor again after each call.
        WAIT_UNTIL(sheetEditor(), 5000);
        EXPECT_FALSE(Editor::isOpening());
    };

    // Unchanged: nothing is written, and the texts still reach the note.
    open();
    Editor *editor = sheetEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->nameField()->text(), QStringLiteral("Plan"));
    EXPECT_TRUE(editor->offersAddToNote);
    editor->textForNote = { QStringLiteral("HELLO") };
    editor->doneClicked();
    WAIT_UNTIL(!visibleSheet(), 5000);
    EXPECT_EQ(saves, 0);
    // The texts come with the name of the unchanged file, although the save callback was not
    // called.
    EXPECT_EQ(
        added, (QList<QPair<QString, QStringList>> { { QStringLiteral("Plan.png"), { QStringLiteral("HELLO") } } }));
    EXPECT_EQ(QHTest::readFile(collection.path(QStringLiteral("Plan.png"))), before);

    // A taken name is refused before anything is written.
    open();
    editor = sheetEditor();
    ASSERT_TRUE(editor);
    editor->nameField()->setText(QStringLiteral("Other"));
    editor->paperChanged({ QHDrawingPaper::Style::mediumLines });
    editor->doneClicked();
    // Asking for value(0) gives an empty string when there was no alert, so the check fails
    // cleanly where an index would stop the program.
    EXPECT_EQ(collection.alerts.value(0),
        QStringLiteral("Name Already Used / A drawing called Other already exists. Choose another name."));
    // The sheet stays open for another name, and the paper change made above has not reached the
    // file.
    EXPECT_TRUE(visibleSheet());
    EXPECT_EQ(QHTest::readFile(collection.path(QStringLiteral("Plan.png"))), before);

    // A paper change alone rewrites it, and a free name moves it with its strokes.
    editor->nameField()->setText(QStringLiteral("Ruled plan"));
    editor->doneClicked();
    WAIT_UNTIL(!visibleSheet(), 5000);
    // The count covers both visits: none for the unchanged one and none for the refused name, so
    // only the last Done adds to it.
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(collection.files().contains(QStringLiteral("Ruled_plan.png")));
    EXPECT_TRUE(collection.files().contains(QStringLiteral("Ruled_plan.paperkit")));
    // Both files move to the new name. A picture left under the old one would stay in the folder
    // as a second drawing.
    EXPECT_FALSE(collection.files().contains(QStringLiteral("Plan.png")));
    EXPECT_EQ(QHDrawingPaper::readFile(collection.path(QStringLiteral("Ruled_plan.png")))->style,
        QHDrawingPaper::Style::mediumLines);
}

TEST(DrawingEditorFinish, AFailedSaveKeepsTheEditorOpenWithItsButtons)
{
    Collection collection;
    QMainWindow window;
    window.resize(900, 700);
    window.show();
    Editor::newDrawing(&window, [](const QString &, const std::optional<QString> &, const QStringList &) {});
    WAIT_UNTIL(sheetEditor(), 5000);
    Editor *editor = sheetEditor();
    drag(editor->canvas(), { QPointF(100, 100), QPointF(300, 150) });
    // A file stands where the attachments folder should be.
    QDir(collection.attachments()).removeRecursively();
    // With a plain file at this path, nothing can be created below it, whatever rights the test
    // runs with. Taking write permission away would not stop a test run as root.
    QHTest::writeFile(collection.attachments(), "not a folder");
    editor->doneClicked();
    WAIT_UNTIL(!collection.alerts.isEmpty(), 5000);
    // Collection clears its path as a folder, which does nothing to a plain file, so the file has
    // to go here or later tests could not make their folder.
    QFile::remove(collection.attachments());
    EXPECT_TRUE(collection.alerts.first().startsWith(QStringLiteral("Couldn't Save the Drawing / ")));
    // After the failure the editor must be usable again: no longer busy, Done enabled and the
    // sheet still up with the stroke on it.
    EXPECT_FALSE(editor->isBusy);
    EXPECT_TRUE(editor->doneButton()->isEnabled());
    EXPECT_TRUE(visibleSheet());
    editor->cancelClicked();
}

// ---- Opening and presenting ----

TEST(DrawingEditorOpening, DrawingsThatCannotBeEditedSayWhyAndNeverHoldTheNextOneBack)
{
    Collection collection;
    const QHInkDrawing stored = page({ line({ 100, 100 }, { 200, 100 }) });
    const QByteArray png = Editor::encodeDrawing(stored, QHDrawingPaper::plainWhite()).first;
    // The picture alone, without a stroke file beside it.
    QHTest::writeFile(collection.path(QStringLiteral("alone.png")), png);
    QHTest::writeFile(collection.path(QStringLiteral("folder.png")), png);
    // A folder stands where the stroke file should be, so the name exists but cannot be read as a
    // file.
    QDir(collection.attachments()).mkdir(QStringLiteral("folder.paperkit"));
    QHTest::writeFile(collection.path(QStringLiteral("pipe.png")), png);
    // Opening a pipe for reading normally blocks until something writes to it, and here nothing
    // does. A reader that simply opened the path would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(collection.path(QStringLiteral("pipe.paperkit"))).constData(), 0600), 0);
    QHTest::writeFile(collection.path(QStringLiteral("foreign.png")), png);
    QHTest::writeFile(
        collection.path(QStringLiteral("foreign.paperkit")), QByteArray("\x89PKD another program's markup"));
    storeDrawing(collection, QStringLiteral("ours.png"), stored, QHDrawingPaper::plainWhite());

    QMainWindow window;
    window.resize(900, 700);
    window.show();
    // A null alert means that none may appear. Only the drawing with another program's markup
    // calls the preview callback; the others explain themselves in an alert.
    const struct {
        const char *name;
        const char *alert;
        bool previews;
    } cases[] = {
        { "alone.png", "Couldn't Open the Drawing / Its original isn't in this collection.", false },
        { "folder.png", "Couldn't Open the Drawing / Its original couldn't be read.", false },
        { "pipe.png", "Couldn't Open the Drawing / Its original couldn't be read.", false },
        { "foreign.png", nullptr, true },
    };
    for (const auto &test : cases) {
        collection.alerts.clear();
        bool previewed = false;
        Editor::openDrawing(QString::fromUtf8(test.name), &window, {}, {}, [&] { previewed = true; });
        // The flag has to clear after each failure, since the next drawing could not open
        // otherwise. The limit turns a read stuck on the pipe into a failed test.
        WAIT_UNTIL(!Editor::isOpening(), 3000);
        QCoreApplication::processEvents();
        EXPECT_EQ(collection.alerts.value(0), test.alert ? QString::fromUtf8(test.alert) : QString()) << test.name;
        EXPECT_EQ(previewed, test.previews) << test.name;
        EXPECT_FALSE(visibleSheet()) << test.name;
    }
    // Whatever failed before, the next drawing opens.
    Editor::openDrawing(QStringLiteral("ours.png"), &window, {}, {});
    // This drawing is opened after all four failures in the same window, so a state left over from
    // one of them would show here.
    WAIT_UNTIL(sheetEditor(), 5000);
    EXPECT_EQ(sheetEditor()->canvas()->markup().strokes, stored.strokes);
    sheetEditor()->cancelClicked();
    WAIT_UNTIL(!visibleSheet(), 5000);
}

TEST(DrawingEditorOpening, AReadThatOutlivesItsWindowClearsTheOpeningFlag)
{
    Collection collection;
    storeDrawing(
        collection, QStringLiteral("ours.png"), page({ line({ 1, 1 }, { 50, 50 }) }), QHDrawingPaper::plainWhite());
    auto window = std::make_unique<QMainWindow>();
    window->show();
    Editor::openDrawing(QStringLiteral("ours.png"), window.get(), {}, {});
    ASSERT_TRUE(Editor::isOpening());
    // No events are handled between the start of the read and this line, so the result can only be
    // delivered once the window is gone.
    window.reset();
    WAIT_UNTIL(!Editor::isOpening(), 5000);
    EXPECT_FALSE(visibleSheet());
}

TEST(DrawingEditorOpening, TheInkWarningComesOnceAndOnlyContinueGoesOn)
{
    Collection collection;
    // Collection marked the warning as seen; this takes the mark away again for this test.
    QHUserDefaults::standard().removeObject(QHInkWarning::shownKey);
    QMainWindow window;
    window.resize(900, 700);
    window.show();
    // Index 1 is the second button, which declines. The test sets it to 0 later to go on.
    int answer = 1;
    // Takes the place of the collection's presenter and records the title alone, so the entries
    // here have no " / " part.
    QHAlert::setPresenter([&](const QHAlert &alert) {
        collection.alerts.append(alert.messageText);
        return answer;
    });
    const auto start = [&] {
        Editor::newDrawing(&window, [](const QString &, const std::optional<QString> &, const QStringList &) {});
    };
    start();
    QCoreApplication::processEvents();
    EXPECT_EQ(collection.alerts, QStringList { QHInkWarning::title() });
    EXPECT_FALSE(visibleSheet());
    // Declining does not count as having seen the warning, so the next attempt asks again.
    EXPECT_TRUE(QHInkWarning::isNeeded(QHUserDefaults::standard()));
    answer = 0;
    start();
    WAIT_UNTIL(sheetEditor(), 5000);
    sheetEditor()->cancelClicked();
    WAIT_UNTIL(!visibleSheet(), 5000);
    start();
    WAIT_UNTIL(sheetEditor(), 5000);
    // Three starts give two alerts: one declined, one accepted and none for the third.
    EXPECT_EQ(collection.alerts.size(), 2);
    sheetEditor()->cancelClicked();
}

TEST(DrawingEditorOpening, TheSheetTakesTheWindowLessAMarginNeverBelowItsLeast)
{
    Collection collection;
    // The margin is 48 across and 24 down: 1400 by 900 gives 1352 by 876. For 600 by 500 that
    // would be 552 by 476, below the least of 720 by 560, so the sheet opens larger than its
    // window.
    const struct {
        QSize window;
        QSize sheet;
    } cases[] = { { { 600, 500 }, { 720, 560 } }, { { 1400, 900 }, { 1352, 876 } } };
    for (const auto &test : cases) {
        QMainWindow window;
        window.resize(test.window);
        window.show();
        Editor::newDrawing(&window, [](const QString &, const std::optional<QString> &, const QStringList &) {});
        WAIT_UNTIL(visibleSheet(), 5000);
        EXPECT_EQ(visibleSheet()->size(), test.sheet);
        // The size it opens with and the size it may be shrunk to are separate limits.
        EXPECT_EQ(visibleSheet()->minimumSize(), QSize(640, 480));
        // A second request while the sheet shows does nothing.
        Editor::newDrawing(&window, [](const QString &, const std::optional<QString> &, const QStringList &) {});
        EXPECT_EQ(Editor::openEditors().size(), 1);
        // Escape cancels the sheet, and the wait after it keeps this sheet from being taken for
        // the next case's.
        QTest::keyClick(sheetEditor()->canvas(), Qt::Key_Escape);
        WAIT_UNTIL(!visibleSheet(), 5000);
    }
}

// ---- Paper ----

TEST(DrawingEditorPaper, TheChooserReportsOnlyChangesAndDrawsLightPicturesOnlyWhenAsked)
{
    Collection collection;
    QPalette dark = QApplication::style()->standardPalette();
    // A dark window colour is set by hand, so the result does not depend on the theme of the
    // desktop.
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    QHPaperChooserViewController chooser({ QHDrawingPaper::Style::plain }, false);
    chooser.setPalette(dark);
    QList<QHDrawingPaper> changes;
    chooser.onChange = [&](const QHDrawingPaper &paper) { changes.append(paper); };
    EXPECT_FALSE(chooser.clearButton()->isEnabled());
    // Plain paper has no lines to set a margin against, so the box is off, yet it keeps its tick
    // and the margin is there as soon as a lined style is chosen.
    EXPECT_FALSE(chooser.marginBox()->isEnabled());
    EXPECT_TRUE(chooser.marginBox()->isChecked());
    EXPECT_TRUE(chooser.picturesAreDark());

    // These are the style and colour already in force, and choosing them again must not be
    // reported.
    chooser.styleButtons().at(0).second->click();
    chooser.colourButtons().at(0).second->click();
    EXPECT_TRUE(changes.isEmpty());
    chooser.styleButtons().at(2).second->click();
    EXPECT_TRUE(chooser.marginBox()->isEnabled());
    chooser.lightBox()->click();
    EXPECT_FALSE(chooser.picturesAreDark());
    chooser.colourButtons().at(1).second->click();
    EXPECT_EQ(chooser.colourName()->text(), QStringLiteral("Cream"));
    // One change each for the medium lines, the light box and the cream colour. The last report
    // carries all three together, so every report holds the whole paper and not just the part that
    // changed.
    ASSERT_EQ(changes.size(), 3);
    EXPECT_EQ(changes.last(),
        (QHDrawingPaper { QHDrawingPaper::Style::mediumLines, QHDrawingPaper::Colour::cream, true, true }));
    chooser.lightBox()->click();
    EXPECT_TRUE(chooser.picturesAreDark());
}

TEST(DrawingEditorPaper, ThePaperButtonOpensTheChooserAndItsChoiceBecomesTheDefault)
{
    Collection collection;
    auto editor = shownEditor();
    editor->paperButton()->click();
    WAIT_UNTIL(editor->paperChooser(), 5000);
    // The page is still empty, so there is nothing to clear.
    EXPECT_FALSE(editor->paperChooser()->clearButton()->isEnabled());
    editor->paperChooser()->styleButtons().at(3).second->click();
    EXPECT_EQ(editor->paperPage()->paper().style, QHDrawingPaper::Style::wideLines);
    EXPECT_EQ(QHDrawingPaper::defaultPaper(QHUserDefaults::standard()).style, QHDrawingPaper::Style::wideLines);
    editor->paperButton()->click();
    // The popover may be hidden or already deleted when it closes, and either will do.
    WAIT_UNTIL(!editor->paperPopover() || !editor->paperPopover()->isVisible(), 5000);
    // A second editor opened without a paper of its own has to take the new default.
    auto next = shownEditor();
    EXPECT_EQ(next->drawingPaper().style, QHDrawingPaper::Style::wideLines);
    // The default lies in the user defaults, which Collection does not reset, so it is put back
    // for the tests that follow.
    QHDrawingPaper::setDefaultPaper(QHDrawingPaper::plainWhite(), QHUserDefaults::standard());
}

TEST(DrawingEditorPaper, ThePageHidesWithoutASizeAndRedrawsForADarkWindowUnlessKeptLight)
{
    QHPaperPageView view;
    view.resize(300, 200);
    EXPECT_FALSE(view.isPageShown());
    view.setPage(QRectF(0, 0, 1200, 800));
    EXPECT_TRUE(view.isPageShown());
    // Setting the same page again, or the paper the view already has, must cost no redraw, so the
    // count is taken before both.
    const int drawn = view.redraws();
    view.setPage(QRectF(0, 0, 1200, 800));
    view.setPaper(QHDrawingPaper::plainWhite());
    EXPECT_EQ(view.redraws(), drawn);

    // The middle of a 300 by 200 view, well inside the page whatever margin is left around it.
    const auto centre = [&view] { return view.grab().toImage().pixelColor(150, 100); };
    EXPECT_EQ(centre(), QColor(Qt::white));
    QPalette dark = view.palette();
    dark.setColor(QPalette::Window, QColor(20, 20, 20));
    view.setPalette(dark);
    EXPECT_GT(view.redraws(), drawn);
    // White paper is drawn black in a dark window, and the palette change alone has to bring that
    // about.
    EXPECT_EQ(centre(), QColor(Qt::black));

    // The editor pins a light palette on a paper that stays light.
    Collection collection;
    auto editor = shownEditor(
        std::nullopt, QHDrawingPaper { QHDrawingPaper::Style::plain, QHDrawingPaper::Colour::white, true, true });
    editor->setPalette(dark);
    EXPECT_FALSE(editor->paperPage()->isDark());
    // Going back to a paper without the pin shows the dark page at once, so the dark palette set
    // earlier was held back and not lost.
    editor->paperChanged(QHDrawingPaper::plainWhite());
    EXPECT_TRUE(editor->paperPage()->isDark());

    // Black ink on the dark page shows light, as the stored picture shows in a dark theme.
    auto inked = shownEditor(page({ line({ 100, 400 }, { 1100, 400 }) }), QHDrawingPaper::plainWhite());
    inked->setPalette(dark);
    const QImage shot = inked->canvas()->grab().toImage();
    // The stroke runs along y 400 from x 100 to 1100, so (600, 400) is in the middle of the ink
    // and must be light. The next point lies 100 units above it on bare paper and must be dark.
    EXPECT_GT(qGray(shot.pixel(inked->canvas()->toView({ 600, 400 }).toPoint())), 200);
    EXPECT_LT(qGray(shot.pixel(inked->canvas()->toView({ 600, 300 }).toPoint())), 50);
}

TEST(DrawingEditorKeys, ZoomKeysScaleTheVisibleFrameAndCtrlZeroFitsThePage)
{
    Collection collection;
    auto editor = shownEditor();
    const QRectF fitted = editor->canvas()->visibleFrame();
    // The fitted view shows the 1200 by 800 page with 24 units on every side, hence 1248 by 848.
    // One unit less on each edge allows for rounding.
    EXPECT_TRUE(fitted.contains(QRectF(-24, -24, 1248, 848).adjusted(1, 1, -1, -1)));
    QTest::keyClick(editor->canvas(), Qt::Key_Equal, Qt::ControlModifier);
    QTest::keyClick(editor->canvas(), Qt::Key_Equal, Qt::ControlModifier);
    // Each press zooms by 1.25 and two make 1.5625, so a frame 1250 wide would shrink to 800.
    EXPECT_NEAR(editor->canvas()->visibleFrame().width(), fitted.width() / 1.5625, 1);
    QTest::keyClick(editor->canvas(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_NEAR(editor->canvas()->visibleFrame().width(), fitted.width(), 1);
    std::optional<Finish> finished;
    editor->onFinish = [&](const Finish &finish) { finished = finish; };
    // With Shift held the shortcut must not finish the drawing; only plain Ctrl+W does.
    QTest::keyClick(editor->canvas(), Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(finished);
    QTest::keyClick(editor->canvas(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(finished);
    finished.reset();
    editor->nameField()->setFocus();
    // Return in the name field ends the naming and hands the focus to the canvas. If it finished
    // the drawing as it does there, confirming a name would close the editor.
    QTest::keyClick(editor->nameField(), Qt::Key_Return);
    EXPECT_FALSE(finished);
    EXPECT_TRUE(editor->canvas()->hasFocus());
}

// ---- Handwriting to text ----

TEST(DrawingEditorHandwriting, AnEmptyPageHasNothingToRead)
{
    Collection collection;
    auto editor = shownEditor();
    editor->convertButton()->click();
    // The refusal comes at once in an alert, and no reading is started that would have to be
    // ended.
    EXPECT_EQ(collection.alerts,
        QStringList { QStringLiteral("Nothing to Read / Write something first, or select the writing to read.") });
    EXPECT_FALSE(editor->isReading);
}

TEST(DrawingEditorHandwriting, AddToDrawingPutsTheBoxUnderTheWritingAsOneStep)
{
    Collection collection;
    const QHInkDrawing writing = page({ line({ 100, 100 }, { 400, 160 }) });
    auto editor = shownEditor(writing, QHDrawingPaper::plainWhite());
    // The place of the text box is measured from these bounds, so the test takes them from the
    // drawing and does not assume how the stroke's width enters into them.
    const QRectF frame = writing.bounds();
    editor->reviewText(QStringLiteral("HELLO"), frame);
    ASSERT_TRUE(editor->reviewSheet());
    // An editor shown on its own offers no note to add to, so the button is missing altogether and
    // not merely disabled.
    EXPECT_TRUE(editor->reviewSheet()->findChild<QPushButton *>(QStringLiteral("addToNote")) == nullptr);
    editor->reviewSheet()->findChild<QPlainTextEdit *>()->setPlainText(QStringLiteral("  HELLO there \n"));
    editor->reviewSheet()->findChild<QPushButton *>(QStringLiteral("addToDrawing"))->click();
    ASSERT_EQ(editor->canvas()->markup().textBoxes.size(), 1);
    const QHInkDrawing::TextBox box = editor->canvas()->markup().textBoxes.first();
    EXPECT_EQ(box.text, QStringLiteral("HELLO there"));
    // The box starts 12 units below the writing and lines up with its left edge, so it does not
    // cover the strokes it was read from.
    EXPECT_DOUBLE_EQ(box.frame.top(), frame.bottom() + 12);
    EXPECT_DOUBLE_EQ(box.frame.left(), frame.left());
    EXPECT_EQ(editor->canvasUndo().undoActionName(), QStringLiteral("Convert to Text"));
    editor->canvasUndo().undo();
    EXPECT_EQ(editor->canvas()->markup(), writing);
    editor->canvasUndo().redo();
    EXPECT_EQ(editor->canvas()->markup().textBoxes.size(), 1);

    editor->offersAddToNote = true;
    // Each review adds to the texts, so two rounds must give both lines in the order they were
    // accepted.
    for (int i = 0; i < 2; ++i) {
        editor->reviewText(QStringLiteral("Line %1").arg(i), frame);
        editor->reviewSheet()->findChild<QPushButton *>(QStringLiteral("addToNote"))->click();
    }
    EXPECT_EQ(editor->textForNote, (QStringList { QStringLiteral("Line 0"), QStringLiteral("Line 1") }));
}

TEST(DrawingEditorHandwriting, HandwrittenHelloReadsAsHello)
{
    // The language data is installed apart from the library, so a machine without it skips this
    // test and does not fail.
    if (!QHTesseractRecogniser().supportedLanguages().contains(QStringLiteral("en")))
        GTEST_SKIP() << "Tesseract's English data is not installed";
    Collection collection;
    QHTesseractRecogniser::registerShared();
    auto editor = shownEditor();
    // Thicker lines make the letters look more like print to the recogniser.
    editor->canvas()->setLineWidth(8);
    // Block capitals, 120 units high, each letter a few strokes.
    const double top = 200, bottom = 320, mid = 260;
    const QList<QList<QPointF>> strokes {
        { { 100, top }, { 100, bottom } }, { { 170, top }, { 170, bottom } }, { { 100, mid }, { 170, mid } }, // H
        { { 210, top }, { 210, bottom } }, { { 210, top }, { 270, top } }, { { 210, mid }, { 260, mid } },
        { { 210, bottom }, { 270, bottom } }, // E
        { { 310, top }, { 310, bottom }, { 370, bottom } }, // L
        { { 410, top }, { 410, bottom }, { 470, bottom } }, // L
    };
    for (const QList<QPointF> &stroke : strokes) {
        QList<QPointF> dense;
        // Every segment becomes 11 points, 12 units apart on an upright of 120. A corner is the
        // end of one segment and the start of the next and so appears twice, which does no harm to
        // the shape.
        for (qsizetype i = 1; i < stroke.size(); ++i)
            for (int step = 0; step <= 10; ++step)
                dense.append(stroke.at(i - 1) + (stroke.at(i) - stroke.at(i - 1)) * step / 10.0);
        drag(editor->canvas(), dense);
    }
    QList<QPointF> circle;
    // Steps of 9 degrees, so 40 of them close the ring. It is centred on (540, 260) with radii 40
    // and 60 and spans y 200 to 320, the same height as the other letters.
    for (int step = 0; step <= 40; ++step)
        circle.append(QPointF(540 + 40 * std::cos(step * M_PI / 20), mid + 60 * std::sin(step * M_PI / 20)));
    drag(editor->canvas(), circle); // O
    editor->convertButton()->click();
    // Reading goes on after the click has returned. Meanwhile the button shows its progress and is
    // off, so a second reading cannot start.
    EXPECT_EQ(editor->convertButton()->text(), QStringLiteral("Reading…"));
    EXPECT_FALSE(editor->convertButton()->isEnabled());
    WAIT_UNTIL(!editor->isReading, 20000);
    EXPECT_EQ(editor->convertButton()->text(), QStringLiteral("Convert to Text"));
    // If nothing was read there is no review sheet, and the recorded alerts are printed to say
    // why.
    ASSERT_TRUE(editor->reviewSheet()) << collection.alerts.join(u'\n').toStdString();
    const QString read = editor->reviewSheet()->findChild<QPlainTextEdit *>()->toPlainText().trimmed();
    // Only the letters matter, so case is ignored.
    EXPECT_EQ(read.toUpper(), QStringLiteral("HELLO"));
    editor->reviewSheet()->findChild<QPushButton *>(QStringLiteral("cancelReview"))->click();
    // Cancelling the review must leave the drawing without a text box.
    EXPECT_TRUE(editor->canvas()->markup().textBoxes.isEmpty());
    // The recogniser is shared by the whole program, so it is taken out again for the tests that
    // follow.
    QHHandwritingReader::setRecogniser(nullptr);
}
