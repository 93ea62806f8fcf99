/*
 * Reads colour texts, keeps a light and a dark set of card colours, and paints task squares with
 * such a set. The sets are built from text tables by makeColours, which sends each entry through
 * qhCanvasColorFromText. drawTaskBox does not choose between light and dark: the caller passes the
 * set in.
 */
#include "QHCore/Rendering/QHCanvasCardRenderer.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>

namespace {

QColor fromTable(const char *text)
{
    // An unreadable table entry shows as mid grey instead of an invalid colour.
    const QColor colour = qhCanvasColorFromText(QString::fromLatin1(text));
    return colour.isValid() ? colour : QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1.0f);
}

QHCanvasPreviewColors makeColours(const std::array<const char *, 14> &texts)
{
    QHCanvasPreviewColors c;
    // Entry i of a table lands in field i, so this list and both tables must keep one order. The
    // loop runs by the table's length, so a new colour needs a place here, in the array size and
    // in both tables.
    QColor *fields[] = { &c.text, &c.heading, &c.muted, &c.faint, &c.link, &c.codeFill, &c.codeBorder, &c.tableBorder,
        &c.tableHeader, &c.tagFill, &c.tagText, &c.markFill, &c.checkInk, &c.amber };
    for (size_t i = 0; i < texts.size(); ++i)
        *fields[i] = fromTable(texts[i]);
    return c;
}

QPen roundPen(const QColor &colour, qreal width, Qt::PenCapStyle cap = Qt::RoundCap)
{
    QPen pen(colour, width);
    pen.setCapStyle(cap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

} // namespace

QColor qhCanvasColorFromText(const QString &text)
{
    if (text.startsWith(u'#')) {
        const QStringView digits = QStringView(text).mid(1);
        // Exactly six digits: the short form "#abc" and forms with alpha give an invalid colour.
        if (digits.size() != 6)
            return {};
        bool ok = false;
        const uint value = digits.toUInt(&ok, 16);
        if (!ok)
            return {};
        // "#2563eb" splits into 0x25 = 37, 0x63 = 99 and 0xeb = 235, each divided by 255.
        return QColor::fromRgbF(
            ((value >> 16) & 0xff) / 255.0f, ((value >> 8) & 0xff) / 255.0f, (value & 0xff) / 255.0f, 1.0f);
    }
    if (text.startsWith(u"rgba(") && text.endsWith(u')')) {
        // Cuts the five characters of "rgba(" and the closing parenthesis, six in all.
        const QString inner = text.mid(5, text.size() - 6);
        QList<double> numbers;
        for (const QString &piece : inner.split(u',', Qt::SkipEmptyParts)) {
            QString trimmed = piece;
            while (!trimmed.isEmpty() && (trimmed.front() == u' ' || trimmed.front() == u'\t'))
                trimmed.remove(0, 1);
            while (!trimmed.isEmpty() && (trimmed.back() == u' ' || trimmed.back() == u'\t'))
                trimmed.chop(1);
            bool ok = false;
            const double number = trimmed.toDouble(&ok);
            if (ok)
                numbers.append(number);
        }
        // A piece that is no number was not appended, so "rgba(1,2,x,0.5)" arrives here with three
        // numbers and is refused.
        if (numbers.size() != 4)
            return {};
        return QColor::fromRgbF(float(numbers[0] / 255), float(numbers[1] / 255), float(numbers[2] / 255),
            float(std::clamp(numbers[3], 0.0, 1.0)));
    }
    return {};
}

const QHCanvasPreviewColors &QHCanvasPreviewColors::light()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid; C++ makes this first initialisation safe between threads.
    static const QHCanvasPreviewColors colours
        = makeColours({ "#1a1a2e", "#0f0f23", "#6b7280", "#e5e7eb", "#2563eb", "#f8f9fc", "#e5e7eb", "#d1d5db",
            "#f3f4f6", "#eff6ff", "#1d4ed8", "rgba(250,204,21,0.35)", "#ffffff", "#d97706" });
    return colours;
}

const QHCanvasPreviewColors &QHCanvasPreviewColors::dark()
{
    static const QHCanvasPreviewColors colours = makeColours({ "#d4d4d8", "#e4e4e7", "#a1a1aa", "rgba(255,255,255,0.1)",
        "#60a5fa", "rgba(255,255,255,0.06)", "rgba(255,255,255,0.1)", "rgba(255,255,255,0.12)",
        "rgba(255,255,255,0.06)", "rgba(96,165,250,0.15)", "#93bbfc", "rgba(250,204,21,0.25)", "#1a1a2e", "#fbbf24" });
    return colours;
}

void QHCanvasCardRenderer::drawTaskBox(
    const QRectF &rect, QHCanvasTaskState state, const QHCanvasPreviewColors &colors, bool quiet, QPainter &painter)
{
    const qreal w = rect.width();
    const qreal h = rect.height();
    // All measures follow the width: at 28 wide, u is 2, the corner radius 6 and the normal
    // outline 3.
    const qreal u = w / 14;
    // The inset is half of the thickest outline, 1.5 u, so the stroke stays within rect.
    const QRectF box = rect.adjusted(0.75 * u, 0.75 * u, -0.75 * u, -0.75 * u);
    QPainterPath boxPath;
    boxPath.addRoundedRect(box, 3 * u, 3 * u);
    QPainterPath check;
    check.moveTo(rect.left() + 0.26 * w, rect.center().y() + 0.2 * u);
    check.lineTo(rect.left() + 0.44 * w, rect.bottom() - 0.28 * h);
    check.lineTo(rect.right() - 0.24 * w, rect.top() + 0.28 * h);
    const QLineF dash(rect.left() + 3.5 * u, rect.center().y(), rect.right() - 3.5 * u, rect.center().y());

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // This branch returns early and therefore needs its own restore to match the save above.
    if (quiet) {
        painter.setPen(QPen(colors.muted, 1.2 * u));
        painter.drawPath(boxPath);
        painter.setPen(roundPen(colors.muted, 1.5 * u));
        switch (state) {
        case QHCanvasTaskState::done:
            painter.drawPath(check);
            break;
        case QHCanvasTaskState::inProgress:
            // The dot is filled only; the round pen set before the switch would make it larger.
            painter.setPen(Qt::NoPen);
            painter.setBrush(colors.muted);
            painter.drawEllipse(QRectF(rect.center().x() - 2 * u, rect.center().y() - 2 * u, 4 * u, 4 * u));
            break;
        case QHCanvasTaskState::cancelled:
            painter.drawLine(dash);
            break;
        case QHCanvasTaskState::open:
            break;
        }
        painter.restore();
        return;
    }
    switch (state) {
    case QHCanvasTaskState::open:
        painter.setPen(QPen(colors.muted, 1.5 * u));
        painter.drawPath(boxPath);
        break;
    case QHCanvasTaskState::done:
        painter.fillPath(boxPath, colors.link);
        painter.setPen(roundPen(colors.checkInk, 1.7 * u));
        painter.drawPath(check);
        break;
    case QHCanvasTaskState::inProgress:
        // The clip rounds the corners of the half fill. It is undone before the outline is drawn,
        // because half of that stroke lies outside boxPath and would be cut away.
        painter.save();
        painter.setClipPath(boxPath, Qt::IntersectClip);
        painter.fillRect(QRectF(rect.left(), rect.top(), w / 2, h), colors.amber);
        painter.restore();
        painter.setPen(QPen(colors.amber, 1.5 * u));
        painter.drawPath(boxPath);
        break;
    case QHCanvasTaskState::cancelled:
        painter.fillPath(boxPath, colors.muted);
        painter.setPen(roundPen(colors.checkInk, 1.7 * u));
        painter.drawLine(dash);
        break;
    }
    painter.restore();
}
