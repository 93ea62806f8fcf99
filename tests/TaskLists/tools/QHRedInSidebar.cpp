// Grabs the screen of the X display it runs on until the left strip, where the sidebar is, shows
// red (the colour of a late Tasks count), and keeps the last picture as a PNG.
//   qh-red-in-sidebar <picture.png> [seconds]
// Exits 0 once red shows, 1 when it never does, 2 on wrong use or without a screen.

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTextStream>
#include <QThread>

namespace {

constexpr int stripWidth = 320;
constexpr int enoughPixels = 5;

int redPixels(const QImage &image)
{
    int red = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < std::min(stripWidth, image.width()); ++x) {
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
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    if (args.size() < 2) {
        err << "usage: qh-red-in-sidebar <picture.png> [seconds]\n";
        return 2;
    }
    const int seconds = args.size() > 2 ? args[2].toInt() : 60;
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) {
        err << "no screen\n";
        return 2;
    }
    QDeadlineTimer deadline(seconds * 1000);
    QImage picture;
    int red = 0;
    do {
        QCoreApplication::processEvents();
        picture = screen->grabWindow(0).toImage();
        red = redPixels(picture);
        if (red >= enoughPixels)
            break;
        QThread::msleep(250);
    } while (!deadline.hasExpired());
    if (!picture.isNull())
        picture.save(args[1]);
    err << red << " red pixels in the left " << stripWidth << " pixels; kept in " << args[1] << "\n";
    return red >= enoughPixels ? 0 : 1;
}
