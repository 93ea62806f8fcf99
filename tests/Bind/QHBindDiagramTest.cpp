// Diagrams drawn by the real web engine: SVG and a PNG of the wanted pixels, the longest edge
// limit, failures left out, blank and repeated sources skipped, and a label's markup kept as text.

#include "QHCore/Rendering/QHBindMermaidRenderer.h"
#include "QHCore/Rendering/QHHighlightJS.h"
#include "Quillhive/Bind/QHWebEngineHtmlRenderer.h"
#include "Quillhive/DocList/QHAttachmentSchemeHandler.h"
#include "tests/support/QHTestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// The comma expression exists only to run the registration while globals are initialised. Qt
// WebEngine accepts a custom scheme only before the application object is created, so a call from
// SetUp could come too late.
const bool schemeRegistered = (QHAttachmentSchemeHandler::registerScheme(), true);

// The real engine, counting the sources it is asked to draw.
class CountingRenderer : public QHWebEngineHtmlRenderer {
public:
    // Holds sources in the order they reach the engine, including those that then fail to draw, so
    // it shows what renderAll filtered out beforehand.
    QStringList asked;
    QList<DiagramResult> renderDiagrams(const QStringList &sources, const PixelSize &pixelSize) override
    {
        asked += sources;
        return QHWebEngineHtmlRenderer::renderDiagrams(sources, pixelSize);
    }
};

struct DiagramTest : ::testing::Test {
    std::shared_ptr<CountingRenderer> renderer = std::make_shared<CountingRenderer>();
    // Captured when the fixture is constructed, before SetUp installs the counting renderer.
    // GoogleTest calls TearDown even after a skip in SetUp, so the earlier renderer is put back
    // either way.
    std::shared_ptr<QHHtmlRenderer> previous = QHHtmlRenderer::shared();
    void SetUp() override
    {
        if (QHHighlightJS::mermaidScript().isEmpty())
            GTEST_SKIP() << "Mermaid is not part of this build";
        QHHtmlRenderer::setShared(renderer);
    }
    void TearDown() override { QHHtmlRenderer::setShared(previous); }
};

const QString flowchart = QStringLiteral("graph TD\n  A[Start] --> B{Is it?}\n  B -->|Yes| C[OK]\n  B -->|No| D[End]");
// The message carries angle brackets and an ampersand so that the test can tell whether they come
// through as text or as markup.
const QString sequence = QStringLiteral("sequenceDiagram\n  Alice->>Bob: Hello <Bob> & co\n  Bob-->>Alice: Hi");

} // namespace

TEST(BindDiagrams, PixelSizesFollowTheScaleAndTheLongestEdge)
{
    // The first case scales 2000x1500 by 3 to 6000x4500, then shrinks it to a longest edge of
    // 4000, giving 4000x3000. Scales of 0 and -2 count as 1. In the last case the height would
    // shrink to 0.02 pixels, and it is held at 1 so the picture never loses a dimension.
    const struct {
        QSize measured;
        int scale;
        std::optional<int> maxEdge;
        QSize pixels;
    } cases[] {
        { { 2000, 1500 }, 3, 4000, { 4000, 3000 } },
        { { 600, 400 }, 0, std::nullopt, { 600, 400 } },
        { { 600, 400 }, -2, std::nullopt, { 600, 400 } },
        { { 100, 50 }, 4, 400, { 400, 200 } },
        { { 100, 50 }, 4, 1000, { 400, 200 } },
        { { 5000, 1 }, 1, 100, { 100, 1 } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(QHBindMermaidRenderer::pixelSize(c.measured, c.scale, c.maxEdge), c.pixels)
            << c.measured.width() << "x" << c.measured.height() << " scale " << c.scale;
}

TEST_F(DiagramTest, FlowchartsAndSequencesBecomeSVGAndPNG)
{
    // Six sources go in: the whitespace-only one and the second flowchart should be dropped before
    // drawing, which leaves four, one of them with a syntax error.
    const auto rendered
        = QHBindMermaidRenderer::renderAll({ flowchart, QStringLiteral("  \n"), sequence, flowchart,
                                               QStringLiteral("graph TD\n  A -->"), QStringLiteral("\n") + flowchart },
            2);
    EXPECT_EQ(renderer->asked,
        QStringList({ flowchart, sequence, QStringLiteral("graph TD\n  A -->"), QStringLiteral("\n") + flowchart }))
        << "blank and repeated sources are skipped";
    EXPECT_FALSE(rendered.contains(QStringLiteral("graph TD\n  A -->"))) << "a syntax error leaves it out";
    EXPECT_TRUE(rendered.contains(QStringLiteral("\n") + flowchart)) << "its own text is its own key";
    for (const QString &source : { flowchart, sequence }) {
        ASSERT_TRUE(rendered.contains(source));
        const QHBindMermaidRenderer::Rendered &picture = rendered[source];
        EXPECT_TRUE(picture.svg.startsWith("<svg")) << picture.svg.left(80).toStdString();
        const QImage png = QImage::fromData(picture.png, "PNG");
        ASSERT_FALSE(png.isNull());
        // The natural size is kept in inches, at 96 CSS pixels to the inch. Multiplying back and
        // rounding recovers the measured size that pixelSize expects, so the PNG should be twice
        // that on both sides.
        const QSize measured(qRound(picture.widthIn * 96), qRound(picture.heightIn * 96));
        EXPECT_GT(measured.width(), 50);
        EXPECT_EQ(png.size(), QHBindMermaidRenderer::pixelSize(measured, 2, std::nullopt));
        // Something is drawn: not every pixel is white.
        bool ink = false;
        // Looking at every fourth pixel in both directions is enough to find a shape, and both
        // loops stop at the first one that is not white.
        for (int y = 0; y < png.height() && !ink; y += 4)
            for (int x = 0; x < png.width() && !ink; x += 4)
                ink = png.pixelColor(x, y) != Qt::white;
        EXPECT_TRUE(ink);
    }
    EXPECT_TRUE(rendered[sequence].svg.contains("&lt;Bob&gt; &amp; co")) << "the source reaches Mermaid as written";

    // The same flowchart is drawn at a larger scale but with a limit of 200, so the PNG must
    // shrink while the width in inches stays equal to that of the first run.
    const auto limited = QHBindMermaidRenderer::renderAll({ flowchart }, 3, 200);
    ASSERT_TRUE(limited.contains(flowchart));
    const QImage small = QImage::fromData(limited[flowchart].png, "PNG");
    EXPECT_LE(std::max(small.width(), small.height()), 200);
    EXPECT_EQ(limited[flowchart].widthIn, rendered[flowchart].widthIn) << "the natural size ignores the scale";
}

TEST_F(DiagramTest, ALabelsMarkupRunsNoScript)
{
    // Must be set before drawing. String() turns a variable that was never assigned into the text
    // "undefined", whereas a handler that ran would have left "1".
    renderer->probeExpression = QStringLiteral("String(window.__qhProbe)");
    // The diagram asks for HTML labels itself.
    const QString hostile = QStringLiteral("%%{init: {\"flowchart\": {\"htmlLabels\": true}}}%%\ngraph TD\n  "
                                           "A[\"<img src=x onerror=window.__qhProbe=1>\"] --> B[\"<b>bold</b>\"]");
    const auto rendered = QHBindMermaidRenderer::renderAll({ hostile }, 1);
    ASSERT_EQ(renderer->probeValues.size(), 1);
    EXPECT_EQ(renderer->probeValues[0], "undefined");
    // Either outcome is accepted, a drawn diagram or one left out. If it was drawn, the handler's
    // name must not appear in the SVG.
    if (rendered.contains(hostile)) {
        EXPECT_FALSE(rendered[hostile].svg.contains("onerror")) << rendered[hostile].svg.toStdString();
    }
}

TEST(BindDiagrams, WithoutAWebEngineEveryDiagramFails)
{
    // This test has no fixture, so it saves the shared renderer and puts it back itself; otherwise
    // later tests would find none.
    const auto previous = QHHtmlRenderer::shared();
    QHHtmlRenderer::setShared(nullptr);
    EXPECT_TRUE(QHBindMermaidRenderer::renderAll({ flowchart }, 4).isEmpty());
    try {
        QHBindMermaidRenderer::renderOne(flowchart, 4);
        ADD_FAILURE() << "no error";
    } catch (const QHBindMermaidRenderer::Error &error) {
        // A build without the Mermaid script may report that instead of the absent engine, so both
        // cases pass.
        EXPECT_TRUE(error.errorCase() == QHBindMermaidRenderer::Error::Case::notAvailable
            || error.errorCase() == QHBindMermaidRenderer::Error::Case::mermaidScriptMissing);
    }
    QHHtmlRenderer::setShared(previous);
}
