#pragma once
// How the lines of one paragraph are laid out: indents of the first and the following lines, tab
// stops, line and paragraph spacing, how lines break. A plain value kept in attribute runs under
// the paragraph-style key; equal values let neighbouring runs merge.

#include <QList>
#include <QMetaType>
#include <QtGlobal>

struct QHTextTab {
    enum class Alignment : quint8 { left, center, right, natural };

    Alignment alignment = Alignment::left;
    qreal location = 0;

    friend bool operator==(const QHTextTab &, const QHTextTab &) = default;
};

struct QHParagraphStyle {
    enum class LineBreakMode : quint8 { byWordWrapping, byCharWrapping, byClipping };

    // The first line starts this far from the leading edge; the following lines at headIndent.
    qreal firstLineHeadIndent = 0;
    qreal headIndent = 0;
    QList<QHTextTab> tabStops;
    // Extra room between the lines of the paragraph, and after its last line.
    qreal lineSpacing = 0;
    qreal paragraphSpacing = 0;
    LineBreakMode lineBreakMode = LineBreakMode::byWordWrapping;

    friend bool operator==(const QHParagraphStyle &, const QHParagraphStyle &) = default;
};

Q_DECLARE_METATYPE(QHTextTab)
Q_DECLARE_METATYPE(QHParagraphStyle)
