#pragma once
// What the layout keeps of one laid-out paragraph, shared by the layout's source files.

#include "Quillhive/EditorLayout/macOSLayoutManager.h"

#include <QTextLayout>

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

// The alpha of the desktop's tertiary label colour, which dims what focus mode leaves aside.
inline qreal qhTertiaryLabelAlpha()
{
    return 0.3;
}
