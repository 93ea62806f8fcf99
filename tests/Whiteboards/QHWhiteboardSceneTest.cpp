/*
 * Drives a whiteboard scene without a window and checks the layers it keeps for the grid,
 * connectors, frames and cards, and what it paints from them. Tests apply a document together with
 * a layout for each card, and the last number passed limits how many card pictures are drawn at
 * once. The others are made on the global thread pool and arrive through the event loop, so a test
 * has to run both before it looks. Settling hangs on a timer whose clock moves only when a test
 * advances it. The last test compares whole renders with stored pictures.
 */
#include "QHCore/Whiteboards/QHWhiteboardScene.h"

#include "QHCore/CanvasCards/QHCanvasCardRendering.h"

#include "tests/support/QHTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

// A clock the test moves by hand.
class FakeTimer : public QHSceneTimer {
public:
    // Shared by the test and the timer that the scene owns, so the test can move time and read the
    // deadline. A deadline of -1 means that nothing is pending.
    struct Clock {
        qint64 now = 0;
        qint64 deadline = -1;
        std::function<void()> fire;
        void advance(qint64 ms)
        {
            now += ms;
            if (deadline >= 0 && now >= deadline) {
                // The deadline is cleared and the callback moved out before the call, because the
                // callback may start the timer again. Clearing afterwards would wipe the new
                // deadline.
                deadline = -1;
                auto f = std::move(fire);
                f();
            }
        }
    };
    explicit FakeTimer(std::shared_ptr<Clock> clock) : m_clock(std::move(clock)) { }
    void start(int ms, std::function<void()> fire) override
    {
        // A new start replaces the pending one, so there is at most one deadline at a time.
        m_clock->deadline = m_clock->now + ms;
        m_clock->fire = std::move(fire);
    }
    void stop() override { m_clock->deadline = -1; }

private:
    std::shared_ptr<Clock> m_clock;
};

// A picture whose bitmap is only handed out once the test lets it go.
class HeldPicture : public QHCanvasPictureSource {
public:
    std::optional<QSize> size(const QString &) const override { return QSize(10, 10); }
    void want(const QString &, qreal) override { }
    // Blocks the thread that draws the card until release is called, then returns a null image.
    QImage image(const QString &, qreal, bool) const override
    {
        m_released.acquire();
        // Handing the permit straight back lets one release free all callers, including later
        // ones.
        m_released.release();
        return {};
    }
    void release() { m_released.release(); }

private:
    // Mutable because image is const but has to take and return a permit.
    mutable QSemaphore m_released;
};

QHCanvasNode card(const QString &id, qreal x, qreal y, qreal w = 100, qreal h = 60)
{
    QHCanvasNode n;
    n.id = id;
    n.type = "text";
    n.x = x;
    n.y = y;
    n.width = w;
    n.height = h;
    return n;
}

// The layout is one flat colour, so a single pixel of the finished picture tells which layout it
// was drawn from.
QHCanvasCardLayout filled(const QSizeF &size, const QColor &colour)
{
    QHCanvasCardLayout layout;
    layout.size = size;
    layout.background = colour;
    return layout;
}

// Groups get no layout, since the scene draws them as frames and not as cards.
QHash<QString, QHCanvasCardLayout> layoutsOf(const QHCanvasDocument &document, const QColor &colour = Qt::red)
{
    QHash<QString, QHCanvasCardLayout> layouts;
    for (const QHCanvasNode &node : document.nodes)
        if (node.type != QLatin1String("group"))
            layouts.insert(node.id, filled(QSizeF(node.width, node.height), colour));
    return layouts;
}

// An empty pool is not enough, because finished pictures are handed over as events. Several rounds
// are run in case handling one event posts another.
void waitForBackground()
{
    QThreadPool::globalInstance()->waitForDone();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

struct Scene {
    Scene()
    {
        scene.setTimer(std::make_unique<FakeTimer>(clock));
        scene.setScreenScale(1);
        scene.setViewSize(QSizeF(800, 600));
    }
    std::shared_ptr<FakeTimer::Clock> clock = std::make_shared<FakeTimer::Clock>();
    QHWhiteboardScene scene;
};

// Measured in the picture's own pixels, so it works at any raster scale. The layer must already
// have a picture.
QColor centre(const QHSceneLayer *layer)
{
    return layer->image.pixelColor(layer->image.width() / 2, layer->image.height() / 2);
}

} // namespace

TEST(QHWhiteboardScene, GridFollowsPanAndZoom)
{
    Scene s;
    EXPECT_EQ(s.scene.gridPitch(), 24);
    s.scene.setView(0.3, QPointF());
    // Both zooms use a step of 48 board units: 48 × 0.3 is 14.4 and 48 × 0.5 is 24. At 0.5 the
    // plain step of 24 would leave lines just 12 apart.
    EXPECT_NEAR(s.scene.gridPitch(), 14.4, 1e-9);
    s.scene.setView(0.5, QPointF());
    EXPECT_EQ(s.scene.gridPitch(), 24);
    s.scene.setView(1, QPointF(-10, 30));
    // The layer starts less than one pitch outside the view. For y, 30 leaves 6 after whole steps
    // of 24, and 6 - 24 is -18; for x, -10 is already in that range.
    EXPECT_EQ(s.scene.gridLayer().position, QPointF(-10, -18));

    int changes = 0;
    QObject::connect(&s.scene, &QHWhiteboardScene::changed, [&changes] { ++changes; });
    // Lets the view changes above settle first, so the count that follows can only come from
    // setting the same size again.
    s.clock->advance(1000);
    const int settled = changes;
    s.scene.setViewSize(QSizeF(800, 600));
    EXPECT_EQ(changes, settled);
    EXPECT_EQ(s.clock->deadline, -1);
}

TEST(QHWhiteboardScene, ConnectorsAndFrames)
{
    Scene s;
    QHCanvasDocument document;
    document.nodes = { card("a", 0, 0), card("b", 300, 0) };
    QHCanvasNode frame = card("f", -20, -40, 500, 200);
    frame.type = "group";
    frame.color = "1";
    document.nodes.prepend(frame);
    QHCanvasEdge edge;
    edge.id = "e";
    edge.fromNode = "a";
    edge.toNode = "b";
    edge.label = "next";
    document.edges = { edge };
    s.scene.apply(document, layoutsOf(document), std::nullopt, 24);

    ASSERT_TRUE(s.scene.edgeLine("e"));
    // With no ends given, the edge has an arrow at its target and none at its source.
    EXPECT_FALSE(s.scene.edgeHead("e")->path.isEmpty());
    EXPECT_TRUE(s.scene.edgeTail("e")->path.isEmpty());
    EXPECT_EQ(s.scene.edgeLine("e")->stroke, QHCanvasPalette::plain().muted);
    const auto label = s.scene.edgeLabelRect("e");
    ASSERT_TRUE(label);
    // Card a ends at x 100 and card b starts at x 300, both with their middle at y 30, so the
    // label is centred on (200, 30).
    EXPECT_NEAR(label->center().x(), 200, 1e-6);
    EXPECT_NEAR(label->center().y(), 30, 1e-6);

    const auto title = s.scene.frameLabelRect("f");
    ASSERT_TRUE(title);
    // The frame's corner is at (-20, -40); its title sits 2 to the right and 4 above.
    EXPECT_EQ(title->bottomLeft(), QPointF(-18, -44));
    EXPECT_GT(title->width(), 10);
    EXPECT_EQ(s.scene.frameLayer("f")->stroke,
        QHCanvasPalette::mix(*QHCanvasPalette::tint(QString("1")), 0.55, QHCanvasPalette::plain().line));

    s.scene.setSelectedEdge(QString("e"));
    EXPECT_EQ(s.scene.edgeLine("e")->stroke, QHCanvasPalette::plain().accent);
    EXPECT_NEAR(s.scene.edgeLine("e")->lineWidth, 2.4, 1e-9);

    document.edges[0].toEnd = "none";
    document.edges[0].fromEnd = "arrow";
    // No layouts are passed this time, as only the document has changed.
    s.scene.apply(document, std::nullopt, QSet<QString>(), 24);
    EXPECT_TRUE(s.scene.edgeHead("e")->path.isEmpty());
    EXPECT_FALSE(s.scene.edgeTail("e")->path.isEmpty());

    // An edge to a missing node draws nothing and loses what it had.
    document.edges[0].toNode = "gone";
    s.scene.apply(document, std::nullopt, QSet<QString>(), 24);
    EXPECT_FALSE(s.scene.edgeLine("e"));
    EXPECT_FALSE(s.scene.edgeLabelRect("e"));

    // A card turned into a frame moves to the frame layers.
    document.nodes[1].type = "group";
    // Index 1 is card a, because the frame was put in front of the cards.
    s.scene.apply(document, std::nullopt, QSet<QString>(), 24);
    EXPECT_FALSE(s.scene.cardLayer("a"));
    EXPECT_TRUE(s.scene.frameLayer("a"));
}

TEST(QHWhiteboardScene, NearPicturesFirstAndTheRestInTheBackground)
{
    Scene s;
    QHCanvasDocument document;
    // Six columns and five rows reach to (700, 380), so all 30 cards lie inside the 800 by 600
    // view. The limit of 24 is what leaves six of them waiting, not their distance.
    for (int i = 0; i < 30; ++i)
        document.nodes.append(card(QString::number(i), (i % 6) * 120, (i / 6) * 80));
    s.scene.apply(document, layoutsOf(document), std::nullopt, 24);
    int now = 0;
    int placeholders = 0;
    for (const QHCanvasNode &node : document.nodes) {
        const QHSceneLayer *layer = s.scene.cardLayer(node.id);
        if (!layer->image.isNull())
            ++now;
        else if (layer->background == QHCanvasPalette::plain().paper && layer->cornerRadius == 10)
            ++placeholders;
    }
    EXPECT_EQ(now, 24);
    EXPECT_EQ(placeholders, 6);
    waitForBackground();
    for (const QHCanvasNode &node : document.nodes) {
        const QHSceneLayer *layer = s.scene.cardLayer(node.id);
        EXPECT_FALSE(layer->image.isNull());
        // The paper colour belongs to the placeholder and has to go once the picture is there.
        EXPECT_FALSE(layer->background);
        EXPECT_TRUE(s.scene.hasCurrentPicture(node.id));
    }

    // A layout changed twice before its picture arrives shows only the second.
    // The first picture of card 0 is held back until the second has arrived.
    auto held = std::make_shared<HeldPicture>();
    auto first = layoutsOf(document, Qt::green);
    first["0"].pictures = held;
    first["0"].elements.append(QHCanvasCardLayout::Picture { "held.png", QRectF(0, 0, 10, 10), Qt::green });
    // A limit of 0 sends every picture to the background, where card 0 now blocks inside
    // HeldPicture.
    s.scene.apply(document, first, std::nullopt, 0);
    s.scene.apply(document, layoutsOf(document, Qt::blue), std::nullopt, 0);
    QElapsedTimer waited;
    waited.start();
    // waitForBackground would hang here, since the pool can't finish while the held picture
    // occupies a thread. Events are run by hand until the blue picture shows.
    while (centre(s.scene.cardLayer("0")) != QColor(Qt::blue) && waited.elapsed() < 5000)
        QCoreApplication::processEvents();
    // Only now can the green picture finish, so it arrives after the newer blue one and has to be
    // dropped.
    held->release();
    waitForBackground();
    EXPECT_EQ(centre(s.scene.cardLayer("0")), QColor(Qt::blue));

    // Zooming within a step keeps pictures; across one makes them stale.
    s.scene.setView(0.8, QPointF());
    s.scene.setView(0.9, QPointF());
    // The pictures were drawn at zoom 1 and still serve at 0.8 and 0.9, while 1.2 falls into
    // another step.
    EXPECT_TRUE(s.scene.hasCurrentPicture("0"));
    s.scene.setView(1.2, QPointF());
    EXPECT_FALSE(s.scene.hasCurrentPicture("0"));
}

TEST(QHWhiteboardScene, FarPicturesAreReleasedOnLargeBoardsOnly)
{
    // The two counts lie on either side of the limit: 40 cards keep every picture, 41 let far ones
    // go.
    for (const int count : { 40, 41 }) {
        Scene s;
        QHCanvasDocument document;
        for (int i = 0; i < count - 1; ++i)
            document.nodes.append(card(QString::number(i), (i % 8) * 100, (i / 8) * 100, 90, 90));
        document.nodes.append(card("far", 20000, 20000));
        const auto layouts = layoutsOf(document);
        s.scene.apply(document, layouts, std::nullopt, 24);
        // Draws this card at once although it is far outside the view, so there is a picture to
        // release.
        s.scene.updateCard("far", layouts["far"]);
        ASSERT_FALSE(s.scene.cardLayer("far")->image.isNull());
        s.scene.refreshCardRasters(24);
        EXPECT_EQ(s.scene.cardLayer("far")->image.isNull(), count == 41) << count;
        // This pan moves the card from 20000 to 200 on both axes, into the view, so its picture
        // has to come back.
        s.scene.setView(1, QPointF(-19800, -19800));
        s.scene.refreshCardRasters(24);
        EXPECT_FALSE(s.scene.cardLayer("far")->image.isNull());
    }
}

TEST(QHWhiteboardScene, PansSettleOnceAfterTheLast)
{
    Scene s;
    int settles = 0;
    QObject::connect(&s.scene, &QHWhiteboardScene::settled, [&settles] { ++settles; });
    // Uses up the settling left over from setting up the scene, so the count starts clean.
    s.clock->advance(1000);
    settles = 0;
    for (int i = 0; i < 3; ++i) {
        s.scene.setView(1, QPointF(i * 10, 0));
        s.clock->advance(50);
    }
    EXPECT_EQ(settles, 0);
    // The last pan was 50 ms ago, so this makes 119 ms, and one more reaches the delay of 120. The
    // three pans together took 150 ms without settling, which shows that each pan starts the wait
    // afresh.
    s.clock->advance(69);
    EXPECT_EQ(settles, 0);
    s.clock->advance(1);
    EXPECT_EQ(settles, 1);
    s.clock->advance(1000);
    EXPECT_EQ(settles, 1);
}

TEST(QHWhiteboardScene, OversizedCardsStillDraw)
{
    Scene s;
    s.scene.setScreenScale(2);
    QHCanvasDocument document;
    document.nodes = { card("wide", 0, 0, 9000, 200) };
    QHCanvasNode frame = card("f", 0, 300, 100, 100);
    frame.type = "group";
    frame.label = QString("A very long frame title ").repeated(60);
    document.nodes.append(frame);
    // At zoom 3 and screen scale 2 the card would need 9000 × 3 × 2 = 54000 pixels across, far
    // more than a raster may have.
    s.scene.setView(3, QPointF());
    s.scene.apply(document, layoutsOf(document), std::nullopt, 24);
    const QHSceneLayer *layer = s.scene.cardLayer("wide");
    ASSERT_FALSE(layer->image.isNull());
    EXPECT_LE(layer->image.width(), QHCanvasCardRenderer::largestRasterSide);
    // Only the picture is capped. The layer keeps the card's size, so the smaller picture is
    // stretched over it.
    EXPECT_EQ(layer->size, QSizeF(9000, 200));
    // The frame is only 100 wide, yet its title is neither cut nor wrapped to fit.
    EXPECT_GT(s.scene.frameLabelRect("f")->width(), 4000);

    QImage view(200, 100, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&view);
    s.scene.render(painter, QRectF(0, 0, 200, 100));
    painter.end();
    EXPECT_EQ(view.pixelColor(100, 50), QColor(Qt::red));
}

TEST(QHWhiteboardScene, GoldenRenderOfEveryKindOfCard)
{
    const QHCanvasDocument document = QHCanvasDocument::decode(QHTest::readFile(QHTest::fixturePath("Canvas/cards.canvas")));
    for (const bool dark : { false, true }) {
        Scene s;
        const QHCanvasPalette palette = dark ? QHCanvasPalette::plainDark() : QHCanvasPalette::plain();
        s.scene.setPalette(palette);
        s.scene.setViewSize(QSizeF(900, 700));
        s.scene.setView(0.6, QPointF(40, 60));
        QHCanvasCardInputs inputs;
        inputs.palette = palette;
        inputs.boardIsMissing = true;
        QHash<QString, QHCanvasCardLayout> layouts;
        for (const QHCanvasNode &node : document.nodes)
            if (node.type != QLatin1String("group"))
                layouts.insert(node.id, QHCanvasCardRenderer::layout(node, inputs));
        // The high limit has the pictures drawn at once, so the render below need not wait for the
        // background.
        s.scene.apply(document, layouts, std::nullopt, 1000);
        EXPECT_FALSE(s.scene.edgeLine("e5"));

        QImage view(900, 700, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&view);
        s.scene.render(painter, QRectF(0, 0, 900, 700));
        painter.end();

        const QString name = dark ? "Canvas/cards-dark.png" : "Canvas/cards-light.png";
        const QString artifacts = qEnvironmentVariable("QH_ARTIFACTS_DIR", QDir::currentPath() + "/artifacts");
        QDir().mkpath(artifacts);
        // The slash becomes a dash, giving names such as Canvas-cards-dark.png directly in the
        // artifacts folder. Saving comes before the comparison, so the picture is there when that
        // fails.
        view.save(artifacts + "/" + QString(name).replace('/', '-'));
        // Setting this variable overwrites the stored picture in the source tree with the current
        // render, so look at the render before keeping it.
        if (qEnvironmentVariableIsSet("QH_WRITE_GOLDEN"))
            view.save(QHTest::sourcePath("tests/fixtures/" + name));
        const QImage golden = QImage(QHTest::fixturePath(name)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // A picture that can't be loaded has an empty size and ends the test here, before pixels
        // are read outside its bounds.
        ASSERT_EQ(golden.size(), view.size()) << name.toStdString();
        // Text is set in whatever faces are installed: a few pixels of it may differ.
        qsizetype differing = 0;
        for (int y = 0; y < view.height(); ++y)
            for (int x = 0; x < view.width(); ++x) {
                const QColor a = view.pixelColor(x, y);
                const QColor b = golden.pixelColor(x, y);
                // A pixel differs when its worst channel is off by more than 40 of 255, which lets
                // slight changes in edge smoothing pass.
                if (std::max({ std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue()) }) > 40)
                    ++differing;
            }
        // Two percent of 900 × 700 pixels allows 12600 of them to differ.
        EXPECT_LE(double(differing) / (view.width() * view.height()), 0.02) << name.toStdString();
    }
}
