// The graph view offscreen: what its dots, rings and links look like in a grab, which labels a
// painting draws, and what the pointer does through QtTest's mouse events.

#include "Quillhive/GraphView/QHGraphView.h"
#include "Quillhive/GraphView/QHLinkStroke.h"
#include "Quillhive/Themes/QHTheme.h"

#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace {

GraphNode node(const QString &title, qint64 degree, const QStringList &tags = {}, bool isCurrent = false)
{
    return GraphNode(QUuid::createUuid(), title, isCurrent, 0, -1, degree, tags);
}

// The view with the nodes at those positions, laid out as a finished layout is; the layout the
// graph started off the main thread is made stale.
void place(QHGraphView &view, const QList<GraphNode> &nodes, const QList<QHGraphPoint> &positions,
    const QList<GraphEdge> &edges = {})
{
    view.setGraph(nodes, edges);
    view.bumpLayoutGeneration();
    view.applyLayout(positions, view.layoutGeneration());
}

QImage grab(QHGraphView &view)
{
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    view.paintGraph(painter);
    return image;
}

// How far a pixel has gone from the background towards the colour, 0 to 1, on the channel where
// the two differ most.
double coverage(QRgb pixel, QColor background, QColor colour)
{
    const int channels[3][3] = { { qRed(pixel), background.red(), colour.red() },
        { qGreen(pixel), background.green(), colour.green() }, { qBlue(pixel), background.blue(), colour.blue() } };
    int best = 0;
    for (int c = 1; c < 3; ++c) {
        if (std::abs(channels[c][2] - channels[c][1]) > std::abs(channels[best][2] - channels[best][1]))
            best = c;
    }
    const int span = channels[best][2] - channels[best][1];
    return span == 0 ? 0 : double(channels[best][0] - channels[best][1]) / span;
}

struct RecordingDelegate : QHGraphViewDelegate {
    QList<QUuid> clicked;
    void graphViewDidClickNode(const QUuid &id) override { clicked.append(id); }
};

void sendMouse(QWidget &widget, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, widget.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
        buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

void sendWheel(QWidget &widget, QPointF at, QPoint angleDelta, Qt::KeyboardModifiers modifiers)
{
    QWheelEvent event(at, widget.mapToGlobal(at), QPoint(), angleDelta, Qt::NoButton, modifiers, Qt::NoScrollPhase,
        false);
    QApplication::sendEvent(&widget, &event);
}

class GraphViewTest : public ::testing::Test {
protected:
    QHGraphView view;
    void SetUp() override
    {
        view.resize(200, 200);
        view.show();
    }
};

} // namespace

// One dot alone fits at scale 2 (a span of 100 units in 200 points), which is its fit scale: a
// degree-7 dot has base radius 7.4 and shows at half of it.
TEST_F(GraphViewTest, DotOfDegreeSevenShowsItsHalfRadiusAtTheFitScale)
{
    GraphNode hub = node(QStringLiteral("Hub"), 7);
    place(view, { hub }, { { 0, 0 } });
    ASSERT_DOUBLE_EQ(view.scale(), 2.0);
    ASSERT_DOUBLE_EQ(view.fitScale(), 2.0);
    const QImage image = grab(view);
    const QHTheme &theme = QHTheme::shared();
    double area = 0;
    for (int y = 80; y < 120; ++y) {
        for (int x = 80; x < 120; ++x)
            area += coverage(image.pixel(x, y), theme.containerBackground(), theme.heading1Color());
    }
    EXPECT_NEAR(std::sqrt(area / M_PI), 3.7, 0.15);
}

// The fill's alpha: an orphan's light colour at 0.6, a dimmed node's colour at 0.15 while the ring
// of the current note keeps its own 0.6.
TEST_F(GraphViewTest, OrphansAndDimmedDotsAreTranslucentButRingsAreNot)
{
    const QHTheme &theme = QHTheme::shared();
    place(view, { node(QStringLiteral("Alone"), 0) }, { { 0, 0 } });
    EXPECT_NEAR(coverage(grab(view).pixel(100, 100), theme.containerBackground(), theme.lightText()), 0.6, 0.03);

    place(view, { node(QStringLiteral("Here"), 7, { QStringLiteral("home") }, true) }, { { 0, 0 } });
    view.setFilteredTagName(QStringLiteral("work"));
    const QImage dimmed = grab(view);
    EXPECT_NEAR(coverage(dimmed.pixel(100, 100), theme.containerBackground(), theme.accentText()), 0.15, 0.03);
    // The ring of the current note: 2 points out from the fill's 3.7, 3 points wide.
    EXPECT_NEAR(coverage(dimmed.pixel(105, 100), theme.containerBackground(), theme.accentText()), 0.6, 0.05);

    view.setShowOrphans(false);
    place(view, { node(QStringLiteral("Alone"), 0) }, { { 0, 0 } });
    EXPECT_EQ(grab(view).pixel(100, 100), theme.containerBackground().rgba());
}

TEST_F(GraphViewTest, LinksAreLeftOutAtScalesOfAtMostFifteenHundredths)
{
    view.resize(400, 200);
    place(view, { node(QStringLiteral("A"), 1), node(QStringLiteral("B"), 1) }, { { -1000, 0 }, { 1000, 0 } },
        { { QUuid(), QUuid() } });
    // The edge above names no node: nothing is drawn for it.
    EXPECT_TRUE(view.edgeIndices().isEmpty());
    QList<GraphNode> nodes = view.nodes();
    place(view, nodes, { { -1000, 0 }, { 1000, 0 } }, { { nodes[0].id, nodes[1].id } });
    ASSERT_EQ(view.edgeIndices().size(), 1);
    const QRgb background = QHTheme::shared().containerBackground().rgba();
    const auto inked = [&](double scale) {
        view.setScale(scale);
        view.setTranslation({ 0, 0 });
        const QImage image = grab(view);
        int count = 0;
        for (int y = 95; y < 105; ++y)
            count += image.pixel(200, y) != background;
        return count;
    };
    EXPECT_EQ(inked(0.15), 0);
    EXPECT_GT(inked(0.16), 0);
}

TEST_F(GraphViewTest, LaterNodeOfOneIdTakesItsEdges)
{
    GraphNode first = node(QStringLiteral("First"), 1);
    GraphNode twin = first;
    twin.title = QStringLiteral("Twin");
    GraphNode other = node(QStringLiteral("Other"), 1);
    view.setGraph({ first, other, twin }, { { other.id, first.id } });
    ASSERT_EQ(view.edgeIndices().size(), 1);
    EXPECT_EQ(view.edgeIndices()[0], std::make_pair(qsizetype(1), qsizetype(2)));
}

TEST_F(GraphViewTest, LayoutOfAReplacedGraphIsNotApplied)
{
    place(view, { node(QStringLiteral("A"), 0) }, { { 0, 0 } });
    view.setGraph({ node(QStringLiteral("B"), 0), node(QStringLiteral("C"), 0) }, {});
    const qint64 stale = view.layoutGeneration() - 1;
    view.applyLayout({ { 1, 1 }, { 2, 2 } }, stale);
    EXPECT_TRUE(view.positions().isEmpty());
    EXPECT_TRUE(view.isSpinning());
    // The layout that runs off the main thread lands.
    QSignalSpy applied(&view, &QHGraphView::layoutApplied);
    ASSERT_TRUE(applied.wait(10000));
    EXPECT_EQ(view.positions().size(), 2);
    EXPECT_FALSE(view.isSpinning());
}

// A view without a size (a tab not yet shown) keeps its scale rather than fitting to 0, hits
// nothing at infinity, and fits once it has a size.
TEST_F(GraphViewTest, ViewWithoutSizeKeepsItsScaleAndFitsOnceSized)
{
    view.resize(0, 0);
    place(view, { node(QStringLiteral("A"), 1) }, { { 0, 0 } });
    EXPECT_DOUBLE_EQ(view.scale(), 1.0);
    EXPECT_TRUE(std::isfinite(view.graphPoint({ 0, 0 }).x));
    view.resize(300, 200);
    EXPECT_DOUBLE_EQ(view.scale(), 2.0);
    EXPECT_EQ(view.nodeIndex({ 150, 100 }, QHGraphView::hitRadius), 0);
}

TEST_F(GraphViewTest, SearchFindsTitlesInAnyCaseAndAnEmptyOneClearsWithoutMoving)
{
    place(view, { node(QStringLiteral("Alpha"), 1), node(QStringLiteral("BETA"), 1), node(QStringLiteral("gamma"), 1) },
        { { 0, 0 }, { 50, 0 }, { 100, 0 } });
    view.applySearch(QStringLiteral("beta"));
    EXPECT_EQ(view.searchResultIndices(), QSet<qsizetype>({ 1 }));
    EXPECT_DOUBLE_EQ(view.scale(), 1.5);
    EXPECT_EQ(view.translation(), QPointF(-50, 0));
    view.applySearch(QStringLiteral("GAM"));
    EXPECT_EQ(view.searchResultIndices(), QSet<qsizetype>({ 2 }));
    view.applySearch(QString());
    EXPECT_TRUE(view.searchResultIndices().isEmpty());
    EXPECT_EQ(view.translation(), QPointF(-100, 0));
}

// ---- Labels ----

TEST(GraphViewLabels, TitlesOfTwentySixCharactersAreCut)
{
    const QString decomposedE = QStringLiteral("e\u0301");
    const struct {
        QString title;
        QString label;
    } cases[] = {
        { QString(25, u'a'), QString(25, u'a') },
        { QString(26, u'a'), QString(23, u'a') + QChar(0x2026) },
        // Characters as the user sees them: an accent on its letter is one.
        { decomposedE.repeated(25), decomposedE.repeated(25) },
        { decomposedE.repeated(26), decomposedE.repeated(23) + QChar(0x2026) },
    };
    for (const auto &c : cases)
        EXPECT_EQ(QHGraphView::labelTitle(c.title), c.label) << qPrintable(c.title);
}

TEST_F(GraphViewTest, LabelsAppearOnlyAboveOneAndAHalfTimesTheFit)
{
    place(view, { node(QStringLiteral("Hub"), 5), node(QStringLiteral("Leaf"), 1) }, { { 0, 0 }, { 0, 40 } });
    const double fit = view.fitScale();
    view.setScale(1.5 * fit);
    grab(view);
    EXPECT_TRUE(view.drawnLabels().isEmpty());
    view.setScale(1.51 * fit);
    grab(view);
    EXPECT_EQ(view.drawnLabels(), QList<qsizetype>({ 0 }));
    // A search hit of degree 1 gets its label at twice the fit, first.
    view.setScale(2 * fit);
    view.setSearchResultIndices({ 1 });
    grab(view);
    EXPECT_EQ(view.drawnLabels(), QList<qsizetype>({ 1, 0 }));
    // Nodes without the highlighted tag get none, search hits included.
    view.setFilteredTagName(QStringLiteral("work"));
    grab(view);
    EXPECT_TRUE(view.drawnLabels().isEmpty());
}

TEST_F(GraphViewTest, TwoDotsAtOneSpotGetOneLabel)
{
    place(view, { node(QStringLiteral("Low"), 5), node(QStringLiteral("High"), 6) }, { { 0, 0 }, { 0, 0 } });
    view.setScale(2 * view.fitScale());
    grab(view);
    EXPECT_EQ(view.drawnLabels(), QList<qsizetype>({ 1 }));
}

TEST_F(GraphViewTest, AtMostOneHundredFiftyLabelsAreDrawn)
{
    view.resize(1000, 1000);
    QList<GraphNode> nodes;
    QList<QHGraphPoint> positions;
    for (int row = 0; row < 30; ++row) {
        for (int column = 0; column < 30; ++column) {
            nodes.append(node(QStringLiteral("N%1").arg(nodes.size()), 5));
            positions.append({ float(column * 100), float(row * 100) });
        }
    }
    place(view, nodes, positions);
    view.setScale(1.6 * view.fitScale());
    grab(view);
    EXPECT_EQ(view.drawnLabels().size(), QHGraphView::maximumLabels);
}

// ---- Pointer ----

TEST_F(GraphViewTest, PressAndReleaseOnANodeReportsItOnce)
{
    RecordingDelegate delegate;
    view.setGraphDelegate(&delegate);
    GraphNode a = node(QStringLiteral("A"), 1);
    place(view, { a }, { { 0, 0 } });
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(105, 100));
    EXPECT_EQ(delegate.clicked, QList<QUuid>({ a.id }));
    // Empty space reports nothing.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(delegate.clicked.size(), 1);
    view.setGraphDelegate(nullptr);
}

TEST_F(GraphViewTest, HitRadiusIsTwentyPointsAtAnyZoom)
{
    place(view, { node(QStringLiteral("A"), 1) }, { { 0, 0 } });
    for (const double scale : { 0.05, 1.0, 8.0 }) {
        view.setScale(scale);
        view.setTranslation({ 0, 0 });
        EXPECT_EQ(view.nodeIndex({ 119.5, 100 }, QHGraphView::hitRadius), 0) << scale;
        EXPECT_FALSE(view.nodeIndex({ 120.5, 100 }, QHGraphView::hitRadius)) << scale;
    }
    // A hidden orphan cannot be hit.
    place(view, { node(QStringLiteral("Alone"), 0) }, { { 0, 0 } });
    view.setShowOrphans(false);
    EXPECT_FALSE(view.nodeIndex({ 100, 100 }, QHGraphView::hitRadius));
}

TEST_F(GraphViewTest, DragPinsTheNodeAndReheatsOnlyAtRest)
{
    RecordingDelegate delegate;
    view.setGraphDelegate(&delegate);
    QList<GraphNode> nodes = { node(QStringLiteral("A"), 1), node(QStringLiteral("B"), 1) };
    place(view, nodes, { { -20, 0 }, { 20, 0 } }, { { nodes[0].id, nodes[1].id } });
    const QPointF a = view.viewPoint({ -20, 0 });
    const float reheated = 0.1f * std::sqrt(2.0f * 10000);

    sendMouse(view, QEvent::MouseButtonPress, a, Qt::LeftButton);
    sendMouse(view, QEvent::MouseMove, a + QPointF(0, 30), Qt::LeftButton);
    EXPECT_TRUE(view.nodes()[0].isPinned);
    EXPECT_TRUE(view.isSimulating());
    EXPECT_FLOAT_EQ(view.stepper().temperature(), reheated);
    // While it runs, a drag does not warm it again.
    view.stepper().step();
    const float cooled = view.stepper().temperature();
    sendMouse(view, QEvent::MouseMove, a + QPointF(0, 40), Qt::LeftButton);
    EXPECT_FLOAT_EQ(view.stepper().temperature(), cooled);
    sendMouse(view, QEvent::MouseButtonRelease, a + QPointF(0, 40), Qt::NoButton);
    EXPECT_TRUE(delegate.clicked.isEmpty());

    // Once at rest, the next drag reheats it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.isSimulating(); }, 5000));
    const QPointF pinned = view.viewPoint(view.positions()[0]);
    sendMouse(view, QEvent::MouseButtonPress, pinned, Qt::LeftButton);
    sendMouse(view, QEvent::MouseMove, pinned + QPointF(5, 0), Qt::LeftButton);
    EXPECT_FLOAT_EQ(view.stepper().temperature(), reheated);
    EXPECT_TRUE(view.isSimulating());
    sendMouse(view, QEvent::MouseButtonRelease, pinned + QPointF(5, 0), Qt::NoButton);
    view.setGraphDelegate(nullptr);
}

TEST_F(GraphViewTest, DraggingEmptySpaceChangesNothing)
{
    place(view, { node(QStringLiteral("A"), 1) }, { { 0, 0 } });
    const QPointF translation = view.translation();
    sendMouse(view, QEvent::MouseButtonPress, { 10, 10 }, Qt::LeftButton);
    sendMouse(view, QEvent::MouseMove, { 60, 60 }, Qt::LeftButton);
    sendMouse(view, QEvent::MouseButtonRelease, { 60, 60 }, Qt::NoButton);
    EXPECT_EQ(view.translation(), translation);
    EXPECT_FALSE(view.isSimulating());
}

TEST_F(GraphViewTest, WheelPansOrZoomsWithinItsRangeAndEndsAutoFit)
{
    place(view, { node(QStringLiteral("A"), 1) }, { { 0, 0 } });
    ASSERT_TRUE(view.isAutoFitting());
    // 120 eighths of a degree are 15 points: one point of wheel moves the graph one point.
    sendWheel(view, { 100, 100 }, { 0, 120 }, Qt::NoModifier);
    EXPECT_FALSE(view.isAutoFitting());
    EXPECT_DOUBLE_EQ(view.translation().y(), 15 / view.scale());

    const struct {
        Qt::KeyboardModifiers modifiers;
        QPoint delta;
        double scale;
    } zooms[] = {
        { Qt::ControlModifier, { 0, -800 }, QHGraphView::minimumScale },
        { Qt::ControlModifier, { 0, 80000 }, QHGraphView::maximumScale },
        // Alt may come as a horizontal wheel.
        { Qt::AltModifier, { -800, 0 }, QHGraphView::minimumScale },
    };
    for (const auto &zoom : zooms) {
        view.setScale(1);
        sendWheel(view, { 100, 100 }, zoom.delta, zoom.modifiers);
        EXPECT_DOUBLE_EQ(view.scale(), zoom.scale);
    }
    // The graph point under the pointer stays under it.
    view.setScale(1);
    view.setTranslation({ 0, 0 });
    const QHGraphPoint under = view.graphPoint({ 150, 60 });
    sendWheel(view, { 150, 60 }, { 0, 160 }, Qt::ControlModifier);
    EXPECT_NEAR(view.graphPoint({ 150, 60 }).x, under.x, 1e-3);
    EXPECT_NEAR(view.graphPoint({ 150, 60 }).y, under.y, 1e-3);
}

TEST_F(GraphViewTest, DoubleClickOnEmptySpaceFits)
{
    place(view, { node(QStringLiteral("A"), 1), node(QStringLiteral("B"), 1) }, { { -50, 0 }, { 50, 0 } });
    const double fit = view.scale();
    view.setScale(5);
    QTest::mouseDClick(&view, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(view.isFitAnimating());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.isFitAnimating(); }, 3000));
    EXPECT_NEAR(view.scale(), fit, 1e-9);
}

TEST_F(GraphViewTest, TooltipNamesTheConnectionsAndFlipsAboveNearTheBottom)
{
    view.resize(500, 200);
    place(view, { node(QStringLiteral("<img src=x> Title"), 1) }, { { 0, 0 } });
    view.showTooltip(0, { 50, 40 });
    QLabel *tooltip = view.tooltipLabel();
    EXPECT_TRUE(tooltip->isVisible());
    EXPECT_EQ(tooltip->text(), QStringLiteral("<img src=x> Title (1 connections)"));
    EXPECT_EQ(tooltip->textFormat(), Qt::PlainText);
    EXPECT_EQ(tooltip->pos(), QPoint(60, 55));
    view.showTooltip(0, { 50, 190 });
    EXPECT_EQ(tooltip->y(), 190 - 10 - tooltip->height());
    EXPECT_LE(tooltip->geometry().right(), view.width() - 5);
}

TEST_F(GraphViewTest, HoverWaitsBeforeTheTooltipAndLeavingHidesIt)
{
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    place(view, { node(QStringLiteral("Hovered"), 2) }, { { 0, 0 } });
    sendMouse(view, QEvent::MouseMove, { 102, 101 }, Qt::NoButton);
    EXPECT_EQ(view.hoveredNodeIndex(), 0);
    EXPECT_FALSE(view.tooltipLabel()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.tooltipLabel()->isVisible(); }, 2000));
    EXPECT_EQ(view.tooltipLabel()->text(), QStringLiteral("Hovered (2 connections)"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&view, &leave);
    EXPECT_FALSE(view.hoveredNodeIndex());
    EXPECT_FALSE(view.tooltipLabel()->isVisible());
}

// Links are drawn straight into a layer: every column a line crosses gets its whole coverage
// (width times alpha), split between the two rows nearest the line, and nothing outside the
// band of rows a thread was given.
TEST(GraphViewLinkStroke, ColumnsCarryTheLinesCoverageAndBandsStayApart)
{
    const struct {
        QPointF from, to;
        double width;
    } cases[] = {
        { { 10.5, 20.5 }, { 90.5, 20.5 }, 1.0 },
        { { 10.5, 20.5 }, { 90.5, 60.0 }, 1.0 },
        { { 10.5, 80.0 }, { 90.5, 20.25 }, 0.5 },
        // Far outside on both sides: clipped, not walked pixel by pixel.
        { { -1e7, 50.5 }, { 1e7, 50.5 }, 1.0 },
    };
    for (const auto &c : cases) {
        QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QHLinkStroke(image, Qt::white, c.width).line(c.from, c.to);
        for (int x = 20; x < 80; ++x) {
            int alpha = 0;
            for (int y = 0; y < 100; ++y)
                alpha += qAlpha(image.pixel(x, y));
            EXPECT_NEAR(alpha, 255 * c.width, 4) << x;
        }
    }
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QHLinkStroke(image, Qt::white, 1, 0, 50).line({ 50.5, 0 }, { 50.5, 100 });
    EXPECT_EQ(qAlpha(image.pixel(50, 49)), 255);
    EXPECT_EQ(qAlpha(image.pixel(50, 50)), 0);
}
