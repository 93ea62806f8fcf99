// Grabs the screen of the X display it runs on until a region of it shows red (the colour of a late
// task), and keeps the last picture as a PNG. The region is the left strip, where the sidebar is,
// unless one is given in screen pixels.
//   qh-red-on-screen <picture.png> [seconds] [left top width height] [--none] [--unlike <earlier.png>]
// --none waits instead until the region shows no red; --unlike also waits until the region differs
// from the same region of an earlier picture.
// Exits 0 once the region shows what is asked, 1 when it never does, 2 on wrong use or without a screen.

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QTextStream>
#include <QThread>

namespace {

// The sidebar alone: the note list (whose first rows may show a red banner or badge) starts beyond it.
constexpr int stripWidth = 240;
constexpr int enoughPixels = 5;

int redPixels(const QImage &image, const QRect &region)
{
    int red = 0;
    const QRect inside = region.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 120 && c.blue() < 120)
                ++red;
        }
    }
    return red;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments();
    QTextStream err(stderr);
    const bool none = args.removeAll(QStringLiteral("--none")) > 0;
    QImage earlier;
    if (const qsizetype unlike = args.indexOf(QStringLiteral("--unlike")); unlike > 0) {
        if (unlike + 1 >= args.size() || !earlier.load(args[unlike + 1])) {
            err << "--unlike needs a picture that can be read\n";
            return 2;
        }
        args.remove(unlike, 2);
    }
    if (args.size() != 2 && args.size() != 3 && args.size() != 7) {
        err << "usage: qh-red-on-screen <picture.png> [seconds] [left top width height] [--none] [--unlike <earlier.png>]\n";
        return 2;
    }
    const int seconds = args.size() > 2 ? args[2].toInt() : 60;
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) {
        err << "no screen\n";
        return 2;
    }
    const QRect region = args.size() == 7
        ? QRect(args[3].toInt(), args[4].toInt(), args[5].toInt(), args[6].toInt())
        : QRect(0, 0, stripWidth, screen->geometry().height());
    const QImage earlierRegion = earlier.isNull() ? QImage() : earlier.copy(region).convertToFormat(QImage::Format_RGB32);

    QDeadlineTimer deadline(seconds * 1000);
    QImage picture;
    int red = 0;
    bool changed = earlier.isNull();
    bool shows = false;
    do {
        QCoreApplication::processEvents();
        picture = screen->grabWindow(0).toImage();
        red = redPixels(picture, region);
        if (!earlier.isNull())
            changed = picture.copy(region).convertToFormat(QImage::Format_RGB32) != earlierRegion;
        shows = changed && (none ? red == 0 : red >= enoughPixels);
        if (shows)
            break;
        QThread::msleep(250);
    } while (!deadline.hasExpired());
    if (!picture.isNull())
        picture.save(args[1]);
    err << red << " red pixels in " << region.width() << "x" << region.height() << " at " << region.left() << ","
        << region.top() << (earlier.isNull() ? "" : changed ? ", changed" : ", unchanged") << "; kept in " << args[1]
        << "\n";
    return shows ? 0 : 1;
}
