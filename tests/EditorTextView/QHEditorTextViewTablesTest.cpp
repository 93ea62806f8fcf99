// Neat tables in the text view, with real events: a click in a cell selects the table, keys past a
// table at the edge of the note make room for the caret, a wide table scrolls sideways under the
// wheel while vertical wheels scroll the note, and copying a table gives the spreadsheet forms.

#include "QHEditorTextViewTestSupport.h"

#include "QHCore/Rendering/QHHiddenMarkdown.h"
#include "QHCore/Rendering/QHTableClipboard.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/EditorLayout/macOSLayoutManager.h"

#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

using namespace QHEditorTextViewTest;

namespace {

// Long unbroken words in four cells, to match the four header columns, make the table wider than
// the view so that it has to scroll.
const QString kWideRow
    = QStringLiteral("| Supercalifragilisticexpialidocious | Pneumonoultramicroscopicsilicovolcanoconiosis | "
                     "Antidisestablishmentarianism | Floccinaucinihilipilification |\n");

// An open note with Markdown hidden, its layout asking the note's model.
struct TableEditor : OpenEditor {
    // Turns Markdown display off before the base is built, then connects the layout to the model
    // and lays out a region taller than these notes need. Tests can then ask for the rectangle of
    // a line far down without scrolling there first, and draining the events settles what the
    // setup has queued.
    explicit TableEditor(const QString &text)
        : OpenEditor((QHUserDefaults::standard().setBool(QHHiddenMarkdown::showMarkdownKey(), false), text))
    {
        view.updateHiddenMarkdown();
        view.layoutManager().setDataSource(model);
        view.layoutManager().ensureLayout(QRectF(0, 0, 2000, 100000));
        drainEvents();
    }

    macOSLayoutManager &layout() { return view.layoutManager(); }
    // The middle of the line holding the character, as a point of the viewport.
    QPointF viewportPointAt(qsizetype index, qreal x = 120)
    {
        const QRectF line = layout().lineFragment(index).rect;
        // Line rectangles include the layout's own container origin. It is taken off and replaced
        // by the view's origin, less the scrolled distance, which gives the point where the line
        // is seen now.
        const QPointF offset = view.textContainerOrigin() - QPointF(0, view.verticalScrollBar()->value());
        return QPointF(x, line.center().y()) - layout().textContainerOrigin() + offset;
    }
    void wheel(QPointF at, QPoint pixels, Qt::ScrollPhase phase = Qt::NoScrollPhase)
    {
        // Both deltas are filled in, the angle being four times the pixels: 30 pixels give 120,
        // one ordinary wheel notch. sendEvent delivers directly, so the tests can read the outcome
        // in the next line.
        QWheelEvent event(
            at, view.viewport()->mapToGlobal(at), pixels, pixels * 4, Qt::NoButton, Qt::NoModifier, phase, false);
        QCoreApplication::sendEvent(view.viewport(), &event);
    }
};

} // namespace

TEST(QHEditorTextViewTables, AClickInACellSelectsTheWholeTable)
{
    const QString text = QStringLiteral("intro\n\n| a | b |\n| - | - |\n| 1 | 2 |\n\nafter");
    TableEditor editor(text);
    const qsizetype cell = text.indexOf(QStringLiteral("| 1"));
    // Makes sure the table is really drawn as a neat table; otherwise the click would land in
    // plain text and the checks below would mean nothing.
    ASSERT_TRUE(editor.layout().hiddenNeatTableRange(cell));
    QTest::mouseClick(editor.view.viewport(), Qt::LeftButton, {}, editor.viewportPointAt(cell).toPoint());
    // From the first bar to just behind "2 |", which is 3 characters long. Here that is location 7
    // and length 29, without the line break after the table.
    const QHRange whole { text.indexOf(u'|'), text.indexOf(QStringLiteral("2 |")) + 3 - text.indexOf(u'|') };
    EXPECT_EQ(editor.view.selectedRange(), whole);
    EXPECT_EQ(editor.view.selectedNeatTableRange(), whole);
    // The layout draws the selection of the table itself.
    EXPECT_EQ(editor.layout().selectedNeatTable(), whole);

    // From the selected table, Up puts the caret at the end of the line before it.
    QTest::keyClick(&editor.view, Qt::Key_Up);
    // Location 6 is the empty line between "intro" and the table.
    EXPECT_EQ(editor.view.selectedRange(), (QHRange { whole.location - 1, 0 }));
    EXPECT_FALSE(editor.layout().selectedNeatTable());
}

TEST(QHEditorTextViewTables, KeysPastATableAtTheEdgeOfTheNoteMakeRoom)
{
    const QString text = QStringLiteral("| a | b |\n| - | - |\n| 1 | 2 |");
    TableEditor editor(text);
    editor.view.setSelectedRange({ 0, text.size() });
    QTest::keyClick(&editor.view, Qt::Key_Up);
    // There is no line above the table, so Up inserts a line break in front of it and puts the
    // caret there.
    EXPECT_EQ(editor.text(), u'\n' + text);
    EXPECT_EQ(editor.view.selectedRange(), (QHRange { 0, 0 }));

    // The table begins at 1 now, after the break that Up has inserted.
    editor.view.setSelectedRange({ 1, text.size() });
    QTest::keyClick(&editor.view, Qt::Key_Down);
    // Downwards two breaks are added, so an empty line separates the table from the caret at the
    // new end.
    EXPECT_EQ(editor.text(), u'\n' + text + QStringLiteral("\n\n"));
    EXPECT_EQ(editor.view.selectedRange(), (QHRange { editor.text().size(), 0 }));

    // A selected table at the end of the note is deleted with the line break before it.
    const QString last = QStringLiteral("before\n") + text;
    TableEditor ending(last);
    // "before" and its line break take 7 characters, so the table starts at 7.
    ending.view.setSelectedRange({ 7, text.size() });
    QTest::keyClick(&ending.view, Qt::Key_Backspace);
    EXPECT_EQ(ending.text(), QStringLiteral("before"));

    // A caret moved into a table selects it.
    editor.view.setSelectedRange({ 0, 0 });
    // The first editor still holds the table between its added breaks, so Down from the empty
    // first line enters it at 1.
    QTest::keyClick(&editor.view, Qt::Key_Down);
    EXPECT_EQ(editor.view.selectedRange(), (QHRange { 1, text.size() }));
}

TEST(QHEditorTextViewTables, TheWheelScrollsAWideTableSidewaysAndTheNoteDownwards)
{
    // The 80 lines below the table make the note taller than the view, which the vertical wheel at
    // the end needs.
    QString text = QStringLiteral("| One | Two | Three | Four |\n| - | - | - | - |\n") + kWideRow;
    for (int i = 0; i < 80; ++i)
        text += QStringLiteral("Line %1 below the table\n").arg(i);
    TableEditor editor(text);
    const qsizetype cell = text.indexOf(QStringLiteral("| Super"));
    const std::optional<QList<QHNeatTableLayout::Row>> rows = editor.layout().neatTableRows(cell);
    ASSERT_TRUE(rows);
    const QHNeatTableLayout layout
        = *editor.layout().neatTableLayout(*rows, editor.layout().lineFragment(cell).rect.width());
    ASSERT_TRUE(layout.scrolls);
    // The furthest offset is the part of the table that does not fit, rounded up to a whole point
    // so that the last column can be reached completely.
    const qreal furthest = std::ceil(layout.tableWidth() - layout.available);
    // Offsets are kept under the id of the table's first row, whichever row the pointer is over.
    const QUuid id = rows->first().id;
    const QPointF over = editor.viewportPointAt(cell);

    int engaged = 0;
    QObject context;
    QHNotificationCenter::defaultCenter().addObserver(QStringLiteral("com.quillhive.editorEngaged"), &context,
        QHNotificationCenter::Delivery::postingThread, [&](const QHNotification &) { ++engaged; });

    // Content moving right at offset 0 is not the table's: it cannot move that way.
    editor.wheel(over, QPoint(30, 0));
    // A table that has not been scrolled may have no entry yet; the default of 0 covers that case.
    EXPECT_EQ(editor.layout().neatTableOffsets().value(id, 0), 0);
    editor.wheel(over, QPoint(-30, 0));
    EXPECT_EQ(editor.layout().neatTableOffsets().value(id), 30);
    // 200 steps of 30 ask for 6000 points, far more than is hidden, so the offset must stop at the
    // furthest value.
    for (int i = 0; i < 200; ++i)
        editor.wheel(over, QPoint(-30, 0));
    EXPECT_EQ(editor.layout().neatTableOffsets().value(id), furthest);
    // Scrolling the table sideways does not count as engaging with the editor; only the vertical
    // wheel below does.
    EXPECT_EQ(engaged, 0);
    // Moves back from the end by 10 straight away: the surplus of the earlier steps is dropped,
    // not stored up.
    editor.wheel(over, QPoint(10, 0));
    EXPECT_EQ(editor.layout().neatTableOffsets().value(id), furthest - 10);

    // A vertical wheel over the table scrolls the note and engages the editor.
    const int before = editor.view.verticalScrollBar()->value();
    editor.wheel(over, QPoint(0, -60));
    EXPECT_GT(editor.view.verticalScrollBar()->value(), before);
    EXPECT_EQ(engaged, 1);
    EXPECT_EQ(editor.layout().neatTableOffsets().value(id), furthest - 10);
}

TEST(QHEditorTextViewTables, CopyingASelectedTablePutsFourForms)
{
    // The cells hold bold text, a link, a note link and a literal tab, the last being the
    // character that separates columns in one of the copied forms.
    const QString table = QStringLiteral(
        "| Name | Link |\n| :-- | --: |\n| **bold** | [text](https://example.com) |\n| a\tb | [[Note]] |");
    const QString text = QStringLiteral("before\n\n") + table + QStringLiteral("\n\nafter");
    TableEditor editor(text);
    const QHRange whole { text.indexOf(table), table.size() };
    editor.view.setSelectedRange(whole);
    ASSERT_EQ(editor.view.selectedNeatTableRange(), whole);
    ASSERT_TRUE(editor.view.doCommandBySelector(QStringLiteral("copy:")));
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime);
    EXPECT_EQ(mime->text(), table);
    EXPECT_EQ(QString::fromUtf8(mime->data(QStringLiteral("application/x-com.quillhive.markdown"))), table);
    EXPECT_EQ(mime->html(), QHTableClipboard::html(table));
    // The equality above would also hold if both sides were empty, so this confirms that there is
    // real table markup.
    EXPECT_TRUE(mime->html().contains(QStringLiteral("<table")));
    // The tab-separated text opens column by column.
    QList<QStringList> grid;
    for (const QString &line : QString::fromUtf8(mime->data(QStringLiteral("text/tab-separated-values"))).split(u'\n'))
        grid.append(line.split(u'\t'));
    // The alignment row is left out and the marks are stripped from the cells. The tab in "a\tb"
    // turns into a space, as it would otherwise open a third column.
    EXPECT_EQ(grid,
        (QList<QStringList> { { QStringLiteral("Name"), QStringLiteral("Link") },
            { QStringLiteral("bold"), QStringLiteral("text") }, { QStringLiteral("a b"), QStringLiteral("Note") } }));
}

TEST(QHEditorTextViewTables, AHorizontalSwipeOverTextIsReportedOnceItTravelsFortyPoints)
{
    TableEditor editor(QStringLiteral("Just some words of text\nand another line\n"));
    QList<bool> swipes;
    QObject context;
    QHNotificationCenter::defaultCenter().addObserver(QStringLiteral("qhTrackpadSwipe"), &context,
        QHNotificationCenter::Delivery::postingThread,
        [&](const QHNotification &n) { swipes.append(n.userInfo.value(QStringLiteral("leftToRight")).toBool()); });
    const QPointF over = editor.viewportPointAt(3);
    // One gesture: the begin event carries the first step, the loop the other steps - 1, and the
    // end event adds no distance.
    const auto swipe = [&](int step, int steps) {
        editor.wheel(over, QPoint(step, 0), Qt::ScrollBegin);
        for (int i = 1; i < steps; ++i)
            editor.wheel(over, QPoint(step, 0), Qt::ScrollUpdate);
        editor.wheel(over, QPoint(0, 0), Qt::ScrollEnd);
    };
    // 13 × 3 = 39, one point short of what is needed.
    swipe(13, 3);
    EXPECT_TRUE(swipes.isEmpty()) << "39 points";
    // The first step of 41 is already enough and two more follow, yet the gesture is reported only
    // once. Negative steps give leftToRight as false.
    swipe(-41, 3);
    EXPECT_EQ(swipes, QList<bool> { false });
    // 21 × 2 = 42 passes the mark on the second step, this time to the right.
    swipe(21, 2);
    EXPECT_EQ(swipes, (QList<bool> { false, true }));
}

TEST(QHEditorTextViewTables, AClickBesideATableAtTheEdgeOfTheNoteMakesRoom)
{
    const QString text = QStringLiteral("| a | b |\n| - | - |\n| 1 | 2 |");
    TableEditor editor(text);
    const QRectF first = editor.layout().lineFragment(0).rect;
    // From the middle of the first line up by half its height less 2, which is 2 pixels below its
    // top edge.
    const QPointF above = editor.viewportPointAt(0) - QPointF(0, first.height() / 2 - 2);
    QTest::mouseClick(editor.view.viewport(), Qt::LeftButton, {}, above.toPoint());
    EXPECT_EQ(editor.text(), u'\n' + text);
    EXPECT_EQ(editor.view.selectedRange(), (QHRange { 0, 0 }));

    // Measured again, because the break inserted above has pushed the table down by a line. The
    // click goes 10 pixels below the bottom of the last line, and the note grows just as it does
    // with the Down key.
    const QRectF last = editor.layout().lineFragment(editor.text().size() - 1).rect;
    const QPointF below = editor.viewportPointAt(editor.text().size() - 1) + QPointF(0, last.height() / 2 + 10);
    QTest::mouseClick(editor.view.viewport(), Qt::LeftButton, {}, below.toPoint());
    EXPECT_EQ(editor.text(), u'\n' + text + QStringLiteral("\n\n"));
    EXPECT_EQ(editor.view.selectedRange(), (QHRange { editor.text().size(), 0 }));
}
