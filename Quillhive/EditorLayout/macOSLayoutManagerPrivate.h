#pragma once
// What the layout keeps of one laid-out paragraph, shared by the layout's source files.

#include "Quillhive/EditorLayout/macOSLayoutManager.h"

#include <QTextLayout>

#include <Qt>

#include <vector>

struct macOSLayoutManager::LaidParagraph {
    // A stretch of visible characters: display positions [display, display + length) stand for
    // the paragraph's characters [storage, storage + length) (offsets from the paragraph start).
    struct Segment {
        qsizetype display = 0;
        qsizetype storage = 0;
        qsizetype length = 0;
    };
    struct Line {
        // Container coordinates relative to the paragraph's top.
        qreal y = 0;
        qreal height = 0;
        qreal usedHeight = 0;
        qreal usedRight = 0;
        bool collapsed = false;
    };

    QString display;
    std::vector<Segment> segments;
    QTextLayout layout;
    std::vector<Line> lines;
    // Characters without the line feed.
    qsizetype contentLength = 0;
    qreal height = 0;
};

// The label colours of the editor, one set per theme lightness: secondary marks (the task comment
// symbol), and the alpha of tertiary labels, which dims what focus mode leaves aside.
struct QHLabelColours {
    QColor secondary;
    qreal tertiaryAlpha = 0.3;
};
inline QHLabelColours qhLabelColours(bool dark)
{
    if (dark)
        return { QColor::fromRgbF(1, 1, 1, 0.55f), 0.25 };
    return { QColor::fromRgbF(0, 0, 0, 0.5f), 0.26 };
}

// Room laid out beyond what is shown, above and below, so a short scroll finds it ready.
constexpr qreal kLayoutMargin = 256;

// The character format of a run of styled text: font, colours and strikethrough.
QTextCharFormat qhLayoutTextFormat(const QVariantMap &attributes);
// Draws a neat table's cell text wrapped into rect, clipped to it.
void qhDrawNeatTableCell(QPainter &painter, const QHMutableAttributedString &cell, const QFont &font,
    const QRectF &rect, Qt::Alignment align);
