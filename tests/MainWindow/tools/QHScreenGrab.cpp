// Grabs the screen of the X display it runs on until something other than a blank screen shows,
// and keeps the last picture as a PNG.
//   qh-screen-grab <picture.png> [seconds] [left top width height]
// Exits 0 once the screen shows a window with some detail and has settled, 1 when it stays blank for the whole
// time, 2 on wrong use or without a screen. With a region, only it is looked at, and some detail is
// enough: a few colours, however much of it the background takes.

#include <QGuiApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace {

struct Look {
    double dominantShare = 1;
    qsizetype colours = 0;
};

// The share of the most frequent colour, and how many colours there are, over a sample grid.
Look look(const QImage &image)
{
    QHash<QRgb, qsizetype> counts;
    qsizetype samples = 0;
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) {
            ++counts[image.pixel(x, y) & 0xffffff];
            ++samples;
        }
    }
    qsizetype most = 0;
    for (const qsizetype count : std::as_const(counts))
        most = std::max(most, count);
    return { samples ? double(most) / double(samples) : 1.0, counts.size() };
}

// A blank screen is one colour, or nearly so; a window brings panes, text and lines.
bool showsAWindow(const Look &seen)
{
    return seen.dominantShare < 0.9 && seen.colours >= 16;
}

bool showsDetail(const Look &seen)
{
    return seen.colours >= 8;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    if (args.size() < 2 || (args.size() > 3 && args.size() != 7)) {
        err << "usage: qh-screen-grab <picture.png> [seconds] [left top width height]\n";
        return 2;
    }
    const QString output = args[1];
    const int seconds = args.size() > 2 ? args[2].toInt() : 60;
    const std::optional<QRect> region = args.size() == 7
        ? std::optional<QRect>(QRect(args[3].toInt(), args[4].toInt(), args[5].toInt(), args[6].toInt()))
        : std::nullopt;
    const auto shows = [&region](const Look &seen) { return region ? showsDetail(seen) : showsAWindow(seen); };
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) {
        err << "no screen\n";
        return 2;
    }
    // The window is kept once it shows and has stopped changing for a second: the note list has
    // loaded and the first note is open.
    QDeadlineTimer deadline(seconds * 1000);
    QImage picture;
    QImage before;
    Look seen;
    int unchanged = 0;
    do {
        QCoreApplication::processEvents();
        picture = screen->grabWindow(0).toImage();
        if (region)
            picture = picture.copy(*region);
        seen = look(picture);
        unchanged = (shows(seen) && picture == before) ? unchanged + 1 : 0;
        if (unchanged >= 4)
            break;
        before = picture;
        QThread::msleep(250);
    } while (!deadline.hasExpired());
    if (!picture.isNull())
        picture.save(output);
    err << "screen " << picture.width() << "x" << picture.height() << ", most frequent colour "
        << int(seen.dominantShare * 100) << "% of it, " << seen.colours << " colours; kept in " << output << "\n";
    return shows(seen) ? 0 : 1;
}
