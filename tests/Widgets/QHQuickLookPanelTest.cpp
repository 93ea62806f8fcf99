// The shared quick preview: a PNG at its own size, a PDF's first page on white, any other file
// its name under an icon, and the newest file asked for winning over one still decoding.

#include "Quillhive/Widgets/QHQuickLookPanel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

bool waitFor(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 8000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return done();
}

QString writePNG(const QTemporaryDir &dir, const QString &name, QSize size, const QColor &color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    const QString path = dir.filePath(name);
    image.save(path);
    return path;
}

// A one-page A5 landscape PDF with a blue square near its top left corner.
QString writePDF(const QTemporaryDir &dir)
{
    const QString path = dir.filePath("page.pdf");
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A5));
    writer.setPageOrientation(QPageLayout::Landscape);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    const double unit = writer.resolution() / 72.0;
    painter.fillRect(QRectF(40 * unit, 40 * unit, 100 * unit, 100 * unit), Qt::blue);
    painter.end();
    return path;
}

QHQuickLookPanel &shownFile(const QString &path)
{
    QHQuickLookPanel &panel = QHQuickLookPanel::shared();
    panel.showFile(path);
    EXPECT_TRUE(waitFor([&] { return !panel.shownImage().isNull(); })) << path.toStdString();
    return panel;
}

} // namespace

TEST(QuickLookPanel, APictureShowsAtItsOwnSizeAndClosingEndsIt)
{
    QTemporaryDir dir;
    QHQuickLookPanel &panel = shownFile(writePNG(dir, "red.png", { 320, 200 }, Qt::red));
    EXPECT_EQ(&panel, &QHQuickLookPanel::shared()) << "one panel for the whole application";
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.windowTitle(), "red.png");
    EXPECT_FALSE(panel.showsIcon());
    EXPECT_EQ(panel.shownImage().size(), QSize(320, 200));
    EXPECT_EQ(panel.shownImage().pixelColor(10, 10), QColor(Qt::red));
    ASSERT_TRUE(panel.url().has_value());
    EXPECT_EQ(panel.url()->toLocalFile(), dir.filePath("red.png"));
    int ended = 0;
    const auto connection = QObject::connect(&panel, &QHQuickLookPanel::ended, [&] { ++ended; });
    panel.close();
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(panel.url().has_value());
    QObject::disconnect(connection);
}

TEST(QuickLookPanel, APDFShowsItsFirstPageOnWhite)
{
    QTemporaryDir dir;
    QHQuickLookPanel &panel = shownFile(writePDF(dir));
    EXPECT_FALSE(panel.showsIcon());
    const QImage page = panel.shownImage();
    // A5 landscape is 595 × 420 points; the longer side is decoded at the panel's size.
    EXPECT_EQ(page.width(), QHQuickLookPanel::decodedPixels);
    EXPECT_NEAR(double(page.height()) / page.width(), 420.0 / 595.0, 0.01);
    const double perPoint = page.width() / 595.0;
    EXPECT_EQ(page.pixelColor(int(90 * perPoint), int(90 * perPoint)), QColor(Qt::blue));
    EXPECT_EQ(page.pixelColor(page.width() - 5, page.height() - 5), QColor(Qt::white));
    panel.close();
}

TEST(QuickLookPanel, OtherFilesShowTheirNameUnderAnIcon)
{
    QTemporaryDir dir;
    const struct {
        QString name;
        QByteArray bytes;
    } cases[] = {
        { "notes.txt", "plain words" },
        // Named like a picture but not one, and a PDF that is not one.
        { "broken.png", "not a picture" },
        { "broken.pdf", "%PDF-1.4 cut short" },
    };
    for (const auto &c : cases) {
        QFile file(dir.filePath(c.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        QHQuickLookPanel &panel = shownFile(file.fileName());
        EXPECT_TRUE(panel.showsIcon()) << c.name.toStdString();
        EXPECT_EQ(panel.caption(), c.name);
        EXPECT_EQ(panel.windowTitle(), c.name);
    }
    QHQuickLookPanel::shared().close();
}

TEST(QuickLookPanel, TheNewestFileAskedForIsTheOneShown)
{
    QTemporaryDir dir;
    const QString first = writePNG(dir, "first.png", { 3000, 3000 }, Qt::green);
    const QString second = writePNG(dir, "second.png", { 40, 30 }, Qt::blue);
    QHQuickLookPanel &panel = QHQuickLookPanel::shared();
    panel.showFile(first);
    panel.showFile(second);
    ASSERT_TRUE(waitFor([&] { return !panel.shownImage().isNull(); }));
    // Let the first decode finish too: it must not replace the second.
    QElapsedTimer clock;
    clock.start();
    waitFor([&] { return clock.elapsed() > 400; });
    EXPECT_EQ(panel.windowTitle(), "second.png");
    EXPECT_EQ(panel.shownImage().size(), QSize(40, 30));
    panel.close();
}
