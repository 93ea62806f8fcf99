#pragma once
// The fixed colours of card content on boards, one light and one dark set; the editor's task
// boxes and rules use them too, so a task looks the same on a card and in a note.

#include <QColor>
#include <QString>

struct QHCanvasPreviewColors {
    QColor text;
    QColor heading;
    QColor muted;
    QColor faint;
    QColor link;
    QColor codeFill;
    QColor codeBorder;
    QColor tableBorder;
    QColor tableHeader;
    QColor tagFill;
    QColor tagText;
    QColor markFill;
    QColor checkInk;
    QColor amber;

    static const QHCanvasPreviewColors &light();
    static const QHCanvasPreviewColors &dark();

    friend bool operator==(const QHCanvasPreviewColors &, const QHCanvasPreviewColors &) = default;
};

// "#rrggbb" (six hexadecimal digits) or "rgba(r, g, b, a)" with r, g, b on 0...255 and a on
// 0...1; an invalid colour for anything else.
QColor qhCanvasColorFromText(const QString &text);
