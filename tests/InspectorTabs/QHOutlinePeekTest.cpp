// The Outline tab's peek, offscreen with Qt WebEngine: the hover delay on a heading's title, the
// page and its band, moving the focus without a second render, a click in the page moving the
// editor's caret, links that go nowhere, the body's picture sources, and the popover's size.

#include "Quillhive/InspectorTabs/QHOutlinePeekViewController.h"

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "Quillhive/DocList/QHAttachmentSchemeHandler.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/Inspector/QHOutlineViewController.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Widgets/QHPopover.h"
#include "tests/InspectorTabs/QHInspectorTabsTestSupport.h"
#include "tests/Launch/QHEventWait.h"

#include <QCursor>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

using namespace QHInspectorTabsTest;

namespace {

// This runs during static initialization, because Qt WebEngine wants custom schemes registered
// before the application object exists. The comma expression turns the call into a value that can
// initialize a constant.
const bool schemeRegistered = (QHAttachmentSchemeHandler::registerScheme(), true);

// The result of a script in the page, waited for.
QVariant evaluate(QWebEnginePage *page, const QString &script)
{
    // The script's answer arrives later through the event loop. The optional tells "no answer yet"
    // from a script that returned nothing; after five seconds without an answer the result is an
    // invalid QVariant.
    std::optional<QVariant> result;
    page->runJavaScript(script, [&](const QVariant &value) { result = value; });
    QHEventWait::until([&] { return result.has_value(); }, 5000);
    return result.value_or(QVariant());
}

// Clicks the middle of the element that holds the row marker of the line.
void clickLine(QWebEnginePage *page, int line)
{
    // The box is taken from the enclosing block, since the marker may have no size of its own. The
    // point lies at most 20 pixels from the left edge: a block 300 wide is clicked at 20, one 30
    // wide at 15. The body is the target if nothing lies at that point, as when it is outside the
    // visible page. The event bubbles, so a listener further up the page receives it too.
    evaluate(page,
        QStringLiteral("(function() { var marker = document.querySelector('[data-qh-line=\"%1\"]');"
                       "var box = (marker.closest('li, p, h1, h2, h3, h4, h5, h6') || marker.parentElement)"
                       ".getBoundingClientRect();"
                       "var x = box.left + Math.min(20, box.width / 2), y = box.top + box.height / 2;"
                       "var target = document.elementFromPoint(x, y) || document.body;"
                       "target.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, clientX: x,"
                       " clientY: y })); return true; })()")
            .arg(line));
}

// The collection is declared before the window that refers to it. The outline belongs to the
// window once it has been added as a tab, so nothing here deletes it.
struct OutlinePeek : ::testing::Test {
    IndexedCollection collection;
    EditorWindow window { collection };
    QHOutlineViewController *outline = new QHOutlineViewController;

    // The outline is given its editor before a note is opened, and refresh afterwards fills the
    // list from that note. The row lookups below depend on this order.
    OutlinePeek()
    {
        EXPECT_TRUE(schemeRegistered);
        QHOutlinePeekViewController::registerWithOutline();
        outline->setEditor(window.editor);
        window.addTab(outline);
        window.open(QStringLiteral("Target.md"));
        outline->refresh();
        drain();
    }
    // The peek is closed while its content factory is still set. The factory is static, so it is
    // cleared here to keep it from reaching the next test.
    ~OutlinePeek() override
    {
        outline->closePeek();
        QHOutlinePeekContent::setFactory({});
    }

    // The index serves both items() and the rows of the list. It is -1 when no heading has exactly
    // this text.
    int row(const QString &title) const
    {
        for (int i = 0; i < outline->items().size(); ++i)
            if (outline->items()[i].text == title)
                return i;
        return -1;
    }
    QLabel *titleLabel(int row) const
    {
        QWidget *cell = outline->tableView()->itemWidget(outline->tableView()->item(row));
        return cell ? cell->findChild<QLabel *>(QStringLiteral("QHOutlineTitle")) : nullptr;
    }
    // A point of the list's viewport over the row's title, at a fraction of the text's width.
    QPoint onTitle(int row, double along = 0.5) const
    {
        // The width measured is that of the words, not of the label, which can be wider than its
        // text. For a title 80 pixels wide, 0.5 gives x = 40.
        QLabel *title = titleLabel(row);
        const int width = title->fontMetrics().horizontalAdvance(title->text());
        return title->mapTo(outline->tableView()->viewport(), QPoint(int(width * along), title->height() / 2));
    }
    void moveTo(QPoint viewportPoint) const
    {
        // The real cursor is placed at the same point that the outline is told about, so code that
        // asks QCursor for the position gets a matching answer.
        QCursor::setPos(outline->tableView()->viewport()->mapToGlobal(viewportPoint));
        outline->mouseMovedTo(viewportPoint);
    }
    QHOutlinePeekViewController *peek() const
    {
        return qobject_cast<QHOutlinePeekViewController *>(outline->peekController());
    }
    // The order of the two waits matters: the page is asked only once a heading is shown, because
    // until then peek() can be null. The second limit is long since the web engine may have to
    // start first.
    bool openOn(int row)
    {
        moveTo(onTitle(row));
        return QHEventWait::until([&] { return outline->peekHeadingID().has_value(); }, 3000)
            && QHEventWait::until([&] { return peek()->pageHasLoaded(); }, 20000);
    }
    // The text is empty while the page has no band, so callers can poll this until the heading's
    // words appear.
    QString bandText() const
    {
        return evaluate(peek()->webView()->page(),
            QStringLiteral("(function() { var b = document.querySelector('.qh-line-band'); return b ? "
                           "b.textContent : ''; })()"))
            .toString();
    }
};

} // namespace

TEST(QHOutlinePeekSize, HeightFollowsTheWindowBetween320And560)
{
    // Each pair is the height of the window's content and the height expected for the peek. Only
    // 600 falls between the limits and gives 520, which is 80 less. The others are held at 560 or
    // 320, and having no window counts as having plenty of room.
    const QList<std::pair<std::optional<int>, int>> cases {
        { 1000, 560 }, { 600, 520 }, { 350, 320 }, { 100, 320 }, { std::nullopt, 560 } };
    for (const auto &[content, height] : cases)
        EXPECT_EQ(QHOutlineViewController::peekHeight(content), height) << content.value_or(-1);
    EXPECT_EQ(QHOutlineViewController::peekWidth, 460);
}

TEST(QHOutlinePeekSize, HeadingTowardThePeekIsTheTriangleToItsNearEdge)
{
    // A peek at the left of the pointer.
    const QRect peek(100, 100, 460, 560);
    // The near edge is the peek's right side, around x = 560, running from y = 100 to 660. The
    // triangle has its tip at the pointer's old position and this edge as its base.
    const QPoint from(700, 300);
    EXPECT_TRUE(QHOutlineViewController::isHeadingToward(from, { 650, 300 }, peek));
    // This move covers 100 of the 140 pixels to the edge. There the triangle's upper side is at
    // about y = 157, so y = 200 is inside.
    EXPECT_TRUE(QHOutlineViewController::isHeadingToward(from, { 600, 200 }, peek));
    EXPECT_FALSE(QHOutlineViewController::isHeadingToward(from, { 710, 300 }, peek)) << "moving away";
    // Only 10 of the 140 pixels are covered here, where the upper side is still at about y = 286.
    // A point at y = 100 is far above it.
    EXPECT_FALSE(QHOutlineViewController::isHeadingToward(from, { 690, 100 }, peek)) << "straight up";
    EXPECT_FALSE(QHOutlineViewController::isHeadingToward(from, from, peek)) << "not moving";
    // A peek at the right: its left edge is the near one.
    EXPECT_TRUE(QHOutlineViewController::isHeadingToward({ 50, 300 }, { 80, 310 }, QRect(200, 100, 460, 560)));
}

TEST(QHOutlinePeekPage, PictureSourcesOfElementsOnlyGoBehindTheAssetScheme)
{
    // The text holds a relative picture, the same attribute inside a code span and in plain words,
    // and two pictures whose sources already have a scheme.
    const QString body = QHOutlinePeekViewController::bodyHTML(
        QStringLiteral("![pic](pictures/a%20b.png)\n\n`<img src=\"code.png\">` and src=\"text.png\"\n\n"
                       "![web](https://example.org/w.png) <img src=\"data:image/png;base64,AAAA\">\n"));
    // The relative path is put after the scheme with an empty host, hence the three slashes. Its
    // "%20" stays as written and is not escaped a second time.
    EXPECT_TRUE(body.contains(QStringLiteral("src=\"quillhive-asset:///pictures/a%20b.png\""))) << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("src=\"https://example.org/w.png\""))) << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("src=\"data:image/png;base64,AAAA\""))) << body.toStdString();
    // Code and prose that merely mention src are words for the reader, and rewriting them would
    // change the note's visible text.
    EXPECT_FALSE(body.contains(QStringLiteral("quillhive-asset:///code.png"))) << body.toStdString();
    EXPECT_FALSE(body.contains(QStringLiteral("quillhive-asset:///text.png"))) << body.toStdString();
}

TEST(QHOutlinePeekPage, OnlyNumbersAreLines)
{
    EXPECT_EQ(QHOutlinePeekLineHandler::line(QVariant(3)), 3);
    EXPECT_EQ(QHOutlinePeekLineHandler::line(QVariant(4.7)), 4);
    // QVariant could convert this string to 3, so the answer must depend on the type held and not
    // on whether a conversion works.
    EXPECT_FALSE(QHOutlinePeekLineHandler::line(QVariant(QStringLiteral("3"))));
    EXPECT_FALSE(QHOutlinePeekLineHandler::line(QVariant(QVariantMap { { "line", 3 } })));
    // NaN has a numeric type but no integer value, and converting it to an integer is undefined in
    // C++, so it needs a check of its own.
    EXPECT_FALSE(QHOutlinePeekLineHandler::line(QVariant(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_FALSE(QHOutlinePeekLineHandler::line(QVariant()));
}

TEST_F(OutlinePeek, HalfASecondOnAHeadingsTitleOpensThePeek)
{
    const int plans = row(QStringLiteral("Plans"));
    ASSERT_GE(plans, 0) << outline->items().size();
    moveTo(onTitle(plans, 0.3));
    // The heading is noted as soon as the pointer reaches it, while the peek's own heading stays
    // empty until the timer fires.
    EXPECT_EQ(outline->hoverHeadingID(), outline->items()[plans].paragraphID);
    ASSERT_TRUE(outline->hoverTimer()->isActive());
    EXPECT_EQ(outline->hoverTimer()->interval(), 500);
    QHEventWait::wait(350);
    EXPECT_FALSE(outline->peekHeadingID()) << "opened before half a second";
    // Moving within the same title lets the delay run on.
    const int left = outline->hoverTimer()->remainingTime();
    // A restarted timer would show nearly 500 ms again, well above the remainder read just before,
    // which is at most about 150.
    moveTo(onTitle(plans, 0.6));
    EXPECT_LE(outline->hoverTimer()->remainingTime(), left);
    ASSERT_TRUE(QHEventWait::until([&] { return outline->peekHeadingID().has_value(); }, 2000));
    EXPECT_EQ(*outline->peekHeadingID(), outline->items()[plans].paragraphID);
    EXPECT_TRUE(outline->peekPopover()->isVisible());
    // This is peekWidth by the upper limit of peekHeight.
    EXPECT_EQ(outline->peekPopover()->contentSize(), QSize(460, 560));
    EXPECT_TRUE(outline->rowIsPeeked(plans));

    // Closing forgets everything.
    outline->closePeek();
    EXPECT_FALSE(outline->peekHeadingID());
    EXPECT_FALSE(outline->peekPopover()->isVisible());
    EXPECT_FALSE(outline->rowIsPeeked(plans));
}

TEST_F(OutlinePeek, ThePointerOverATitleReachesTheList)
{
    const int plans = row(QStringLiteral("Plans"));
    ASSERT_GE(plans, 0);
    QLabel *title = titleLabel(plans);
    // Real mouse events go to the label here, not through mouseMovedTo as in the other tests. The
    // label covers the list's viewport, so the hover works only if its moves are passed on.
    QTest::mouseMove(title, QPoint(4, title->height() / 2));
    QTest::mouseMove(title, QPoint(6, title->height() / 2));
    EXPECT_EQ(outline->hoverHeadingID(), outline->items()[plans].paragraphID);
    EXPECT_TRUE(outline->hoverTimer()->isActive());
}

TEST_F(OutlinePeek, RestingBesideTheTitleOrLeavingEarlyOpensNothing)
{
    const int plans = row(QStringLiteral("Plans"));
    ASSERT_GE(plans, 0);
    // Right of the short title, on the same row.
    QLabel *title = titleLabel(plans);
    const QPoint beyond = title->mapTo(outline->tableView()->viewport(),
        QPoint(title->fontMetrics().horizontalAdvance(title->text()) + 20, title->height() / 2));
    // Without this much free room the point would not be beside the title, and the check below
    // would prove nothing.
    ASSERT_LT(beyond.x(), outline->tableView()->viewport()->width() - 40) << "the title fills the row";
    moveTo(beyond);
    EXPECT_FALSE(outline->hoverTimer()->isActive());
    moveTo(onTitle(plans));
    EXPECT_TRUE(outline->hoverTimer()->isActive());
    // Off the list, and out of its window, before the half second is over.
    QCursor::setPos(window.window.mapToGlobal(QPoint(-200, -200)));
    // The cursor has already left the window when the exit is reported, so a look at its real
    // position agrees with the report.
    outline->pointerExited();
    EXPECT_FALSE(outline->hoverTimer()->isActive());
    // This is longer than the 500 ms delay, so a timer left running would have fired by now.
    QHEventWait::wait(700);
    EXPECT_FALSE(outline->peekHeadingID());
}

TEST_F(OutlinePeek, ThePageBandsTheHeadingAndAnotherHeadingMovesTheBandWithoutARender)
{
    const int plans = row(QStringLiteral("Plans"));
    const int hidden = row(QStringLiteral("Hidden"));
    ASSERT_GE(hidden, 0);
    ASSERT_TRUE(openOn(plans));
    // This is the baseline for the last check: the count must still be 1 after the band has moved.
    EXPECT_EQ(peek()->pageLoads(), 1);
    // The band is polled because it may be drawn only after the page has reported that it loaded.
    ASSERT_TRUE(QHEventWait::until([&] { return bandText().contains(QStringLiteral("Plans")); }, 5000)) << bandText().toStdString();
    // The page holds what the fold hides in the editor.
    EXPECT_TRUE(evaluate(peek()->webView()->page(), QStringLiteral("document.body.textContent"))
                    .toString()
                    .contains(QStringLiteral("Words under the folded heading")));

    // The move may count as heading toward the peek: then the row is taken once the pointer rests.
    moveTo(onTitle(hidden));
    ASSERT_TRUE(QHEventWait::until([&] { return outline->peekHeadingID() == outline->items()[hidden].paragraphID; }, 2000));
    EXPECT_TRUE(outline->rowIsPeeked(hidden));
    EXPECT_FALSE(outline->rowIsPeeked(plans));
    ASSERT_TRUE(QHEventWait::until([&] { return bandText().contains(QStringLiteral("Hidden")); }, 5000)) << bandText().toStdString();
    EXPECT_EQ(peek()->pageLoads(), 1) << "the page was rendered again";
}

TEST_F(OutlinePeek, AClickInThePageMovesTheCaretToTheClickedRow)
{
    // The peek opens on one heading and the click goes to another, so the caret must follow the
    // clicked row and not the heading the peek was opened for.
    ASSERT_TRUE(openOn(row(QStringLiteral("Target"))));
    QHDocumentCore &core = *window.editor->documentModel()->core();
    const int hidden = row(QStringLiteral("Hidden"));
    const QUuid hiddenID = outline->items()[hidden].paragraphID;
    const std::optional<qsizetype> index = core.indexForParagraphId(hiddenID);
    ASSERT_TRUE(index);
    const qsizetype expected = core.paragraphs()[*index].range.location;
    // If the caret were already there, the final check would pass without any click.
    ASSERT_NE(window.editor->textView()->selectedRange().location, expected);
    // The heading's line in the page: its place among the rows the page was made of.
    const std::optional<QList<Paragraph>> rows = core.virtualUnfoldAll();
    int line = -1;
    for (int i = 0; rows && i < rows->size(); ++i)
        if (rows->at(i).id == hiddenID)
            line = i;
    ASSERT_GE(line, 0);
    clickLine(peek()->webView()->page(), line);
    // The click closes the peek, and the caret's move is awaited separately since it may come
    // later.
    ASSERT_TRUE(QHEventWait::until([&] { return !outline->peekHeadingID(); }, 5000)) << "the click reported nothing";
    ASSERT_TRUE(QHEventWait::until(
        [&] { return window.editor->textView()->selectedRange().location == expected; }, 3000));
}

TEST_F(OutlinePeek, LinksInThePageOpenNothing)
{
    // This card stands alone, without the outline, and has no parent, so the test deletes it at
    // the end.
    auto *card = new QHOutlinePeekViewController;
    card->resize(460, 560);
    card->show();
    std::optional<QUuid> clicked;
    const QList<QUuid> ids { QUuid::createUuid(), QUuid::createUuid() };
    card->onRowClicked = [&](const QUuid &id) { clicked = id; };
    card->show(QStringLiteral("<span data-qh-line=\"0\"></span> # Title\n\n<span data-qh-line=\"1\"></span> "
                              "<a href=\"https://example.org\">a link</a> and [another](https://example.org/b)\n"),
        ids, ids[0]);
    ASSERT_TRUE(QHEventWait::until([&] { return card->pageHasLoaded(); }, 20000));
    QWebEnginePage *page = card->webView()->page();
    // The address is read after the page has loaded, so that any later change can only come from a
    // navigation.
    const QUrl own = page->url();
    evaluate(page, QStringLiteral("document.querySelectorAll('a').forEach(function(a) { a.click(); }); true"));
    QHEventWait::wait(300);
    EXPECT_EQ(page->url(), own);
    // A count of zero means the clicks were stopped inside the page, before any navigation reached
    // the check that refuses them. The script further down does reach it.
    EXPECT_EQ(card->refusedNavigations(), 0) << "a link click got as far as a navigation";
    // Both links sit in row 1, so clicking them may already have reported that row. Clearing the
    // result makes the next wait depend on its own click.
    clicked.reset();
    clickLine(page, 1);
    ASSERT_TRUE(QHEventWait::until([&] { return clicked.has_value(); }, 3000)) << "a click in the page names no row";
    EXPECT_EQ(*clicked, ids[1]);

    // A navigation the page starts itself is refused.
    evaluate(page, QStringLiteral("window.location.href = 'https://example.org/'; true"));
    ASSERT_TRUE(QHEventWait::until([&] { return card->refusedNavigations() == 1; }, 3000));
    QHEventWait::wait(200);
    EXPECT_EQ(page->url(), own);
    EXPECT_EQ(card->pageLoads(), 1);
    delete card;
}

TEST_F(OutlinePeek, AThemeChangeClosesThePeekAndTheNextOneRendersAgain)
{
    const int plans = row(QStringLiteral("Plans"));
    ASSERT_TRUE(openOn(plans));
    EXPECT_EQ(peek()->pageLoads(), 1);
    QHNotificationCenter::defaultCenter().post(QStringLiteral("QHThemeChanged"));
    drain();
    EXPECT_FALSE(outline->peekHeadingID());
    EXPECT_FALSE(outline->peekPopover()->isVisible());
    ASSERT_TRUE(openOn(plans));
    // A count of 2 shows that the loaded page was not reused. Moving between headings, by
    // contrast, leaves the count alone.
    EXPECT_EQ(peek()->pageLoads(), 2) << "the page of the old colours was shown again";
    // Leaving the application closes it too.
    ASSERT_TRUE(outline->peekHeadingID());
    // The application's signal is emitted by hand, since no real switch to another application
    // happens here. With a direct call the connected slots have run when it returns, so the peek
    // can be checked without draining events.
    ASSERT_TRUE(QMetaObject::invokeMethod(qApp, "applicationStateChanged", Qt::DirectConnection,
        Q_ARG(Qt::ApplicationState, Qt::ApplicationInactive)));
    EXPECT_FALSE(outline->peekHeadingID());
}
