#pragma once
// The colours a board is drawn with: the board palette (ground, grid dots, plain cards, light or
// dark), JSON Canvas colour values read as tints, and the blend that derives card fills and
// borders from a tint. Values only; any thread may read them.

#include "QHCore/Rendering/QHCanvasPreviewColors.h"
#include "QHCore/Tasks/QHTaskCardTone.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

struct QHCanvasPalette {
    QColor ground;
    QColor dot;
    QColor paper;
    QColor ink;
    QColor muted;
    QColor heading;
    QColor line;
    QColor accent;
    QColor tagText;
    QColor tagBackground;
    bool isDark = false;

    const QHCanvasPreviewColors &preview() const
    {
        return isDark ? QHCanvasPreviewColors::dark() : QHCanvasPreviewColors::light();
    }

    // A "#rrggbb" value or one of the presets "1" to "6"; none for anything else.
    static std::optional<QColor> tint(const std::optional<QString> &value);
    static const QStringList &presetColors();
    // fraction × color + (1 − fraction) × base per sRGB channel, opaque; alphas are ignored.
    static QColor mix(const QColor &color, qreal fraction, const QColor &base);

    static const QHCanvasPalette &plain();
    static const QHCanvasPalette &plainDark();

    friend bool operator==(const QHCanvasPalette &, const QHCanvasPalette &) = default;
};

// The text colour and fill of one task tone on a task-list card.
struct QHCanvasToneColors {
    QColor text;
    QColor fill;
    // The tone's pill colours on a light or a dark board, in sRGB.
    static QHCanvasToneColors standard(QHTaskCardText::Tone tone, bool dark);
    friend bool operator==(const QHCanvasToneColors &, const QHCanvasToneColors &) = default;
};

// How one tag pill of a note card is coloured and which icon it shows.
struct QHCanvasTagStyle {
    QColor tint;
    std::optional<QImage> icon;
};
