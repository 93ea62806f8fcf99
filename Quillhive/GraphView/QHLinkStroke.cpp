/*
 * Blends thin lines into an image by walking each one along its longer axis and sharing every
 * step's coverage between two neighbouring pixels. A line is first clipped to a box slightly
 * larger than the stroke's rows, then turned so that one loop serves all directions, and plot()
 * drops whatever falls outside. drawLines() splits the image into separate bands of rows and runs
 * one stroke per band, which lets them write to the same image without locks.
 */
#include "QHLinkStroke.h"

#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cmath>

namespace {

// Liang–Barsky: the part of the segment inside [x0, x1] × [y0, y1]; false when none is.
bool clip(QPointF &a, QPointF &b, double x0, double y0, double x1, double y1)
{
    // The part kept runs from t0 to t1 along the segment. From x = -10 to 30 with x0 = 0, the left
    // edge gives t = -10 / -40 = 0.25, so the start moves to x = 0.
    double t0 = 0, t1 = 1;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[4] = { -dx, dx, -dy, dy };
    const double q[4] = { a.x() - x0, x1 - a.x(), a.y() - y0, y1 - a.y() };
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this edge: it is either wholly outside it or not limited by
        // it, and there is nothing to divide by.
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        // A negative p means the segment is coming in across this edge, which can only raise t0. A
        // positive one means it is leaving, which can only lower t1.
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    const QPointF start = a;
    a = start + QPointF(dx, dy) * t0;
    b = start + QPointF(dx, dy) * t1;
    return true;
}

// Each byte of a premultiplied pixel times a / 255, two channels at a time.
inline quint32 byteMul(quint32 x, quint32 a)
{
    // The two channels sit 16 bits apart, so a product of at most 255 × 255 cannot run into its
    // neighbour. The next line divides by 255 with rounding: 255 × 128 = 32640 gives 32895 >> 8 =
    // 128.
    quint32 t = (x & 0xff00ff) * a;
    t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return x | t;
}

} // namespace

QHLinkStroke::QHLinkStroke(QImage &image, const QColor &color, double width, int firstRow, int lastRow)
    : m_bits(image.bits())
    , m_stride(image.bytesPerLine())
    , m_width(image.width())
    , m_firstRow(std::max(0, firstRow))
    , m_lastRow(lastRow < 0 ? image.height() : std::min(lastRow, image.height()))
    , m_color(qPremultiply(color.rgba()))
    , m_weight(quint32(std::clamp(width, 0.0, 1.0) * 255 + 0.5))
{
}

void QHLinkStroke::plot(int x, int y, quint32 coverage)
{
    // Cast to unsigned, a negative x becomes a huge number, so one comparison checks both sides.
    if (uint(x) >= uint(m_width) || y < m_firstRow || y >= m_lastRow || coverage == 0)
        return;
    quint32 *pixel = reinterpret_cast<quint32 *>(m_bits + y * m_stride) + x;
    // Premultiplied channels never exceed their alpha, and the old pixel is scaled by what that
    // alpha leaves of 255, so the sum below cannot carry from one channel into the next.
    const quint32 source = byteMul(m_color, coverage);
    *pixel = source + byteMul(*pixel, 255 - qAlpha(source));
}

void QHLinkStroke::line(QPointF from, QPointF to)
{
    // Infinities and NaN must stop here, since rounding them to an integer further down has no
    // defined result.
    if (!std::isfinite(from.x()) || !std::isfinite(from.y()) || !std::isfinite(to.x()) || !std::isfinite(to.y()))
        return;
    // The extra pixel on each side keeps the faded ends of a clipped line off the visible rows and
    // lets a line just outside still shade the edge.
    if (!clip(from, to, -1, m_firstRow - 1, m_width + 1, m_lastRow + 1))
        return;
    // Pixel centres sit at half coordinates.
    double x0 = from.x() - 0.5, y0 = from.y() - 0.5, x1 = to.x() - 0.5, y1 = to.y() - 0.5;
    // Walking the longer axis keeps the gradient between -1 and 1, so the line has no gaps.
    const bool steep = std::abs(y1 - y0) > std::abs(x1 - x0);
    if (steep) {
        std::swap(x0, y0);
        std::swap(x1, y1);
    }
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const double dx = x1 - x0;
    const double gradient = dx < 1e-9 ? 0 : (y1 - y0) / dx;
    const int first = int(std::lround(x0));
    const int last = int(std::lround(x1));
    // The row in 16.16 fixed point; the fraction's top byte is the share of the row below.
    qint64 y = std::llround((y0 + gradient * (first - x0)) * 65536);
    const qint64 step = std::llround(gradient * 65536);
    // At row 10.25 with full weight, below is 64, lower is 64 and upper is 191. Upper is what
    // remains after lower, so the two always add up to the weight.
    const auto put = [&](int x, qint64 at, quint32 reach) {
        const int row = int(at >> 16);
        const quint32 below = quint32((at >> 8) & 0xff);
        const quint32 weight = (m_weight * reach) >> 8;
        const quint32 lower = (below * weight + 128) >> 8;
        const quint32 upper = weight - lower;
        if (steep) {
            plot(row, x, upper);
            plot(row + 1, x, lower);
        } else {
            plot(x, row, upper);
            plot(x, row + 1, lower);
        }
    };
    // The ends cover only the part of their pixel the segment reaches.
    const auto reachOf = [](double share) { return quint32(std::clamp(share, 0.0, 1.0) * 256); };
    // Both ends fall in one pixel, so the length along the axis is the coverage. A segment of no
    // length draws nothing.
    if (first == last) {
        put(first, y, reachOf(x1 - x0));
        return;
    }
    // Pixel 2 spans 1.5 to 2.5, so a line starting at 2.2 covers about 0.3 of it.
    put(first, y, reachOf(first + 0.5 - x0));
    y += step;
    for (int x = first + 1; x < last; ++x, y += step)
        put(x, y, 256);
    put(last, y, reachOf(x1 - (last - 0.5)));
}

void QHLinkStroke::drawLines(QImage &image, const QColor &color, double width, const QList<QLineF> &lines)
{
    // Bands of 64 rows or more, one per thread at most: few lines are not worth the hand-over.
    const int threads = lines.size() < 500 ? 1 : std::max(1, QThreadPool::globalInstance()->maxThreadCount());
    // Rounding up keeps the bands from outnumbering the threads: 1000 rows on 8 threads make 8
    // bands of 125, while 300 rows make 5 bands of at most 64.
    const int bandHeight = std::max(64, (image.height() + threads - 1) / threads);
    QList<int> bands;
    for (int row = 0; row < image.height(); row += bandHeight)
        bands.append(row);
    // Each band goes through the whole list and clips away what it does not touch. Lines are thus
    // blended in list order within every band.
    const auto draw = [&](int firstRow) {
        QHLinkStroke stroke(image, color, width, firstRow, firstRow + bandHeight);
        for (const QLineF &l : lines)
            stroke.line(l.p1(), l.p2());
    };
    if (bands.size() == 1)
        draw(bands.front());
    else
        QtConcurrent::blockingMap(bands, draw);
}
