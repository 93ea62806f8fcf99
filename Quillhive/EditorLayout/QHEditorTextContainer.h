#pragma once
// The editor's text container: the width the note's lines are laid out in, with a 48-point
// margin on each side of every line. The left margin holds the fold gutter, the right one what
// trails a line (drag handles, badges).

#include <QRectF>
#include <QSizeF>

class QHEditorTextContainer {
public:
    static constexpr qreal sideMargin = 48;

    QHEditorTextContainer() = default;
    explicit QHEditorTextContainer(QSizeF size)
        : m_size(size)
    {
    }

    QSizeF size() const { return m_size; }
    void setSize(QSizeF size) { m_size = size; }
    // Room kept free at both ends of each line inside the margins (none by default).
    qreal lineFragmentPadding() const { return m_lineFragmentPadding; }
    void setLineFragmentPadding(qreal padding) { m_lineFragmentPadding = padding; }

    // The rect a line may take for the proposed one (the container's full width at the line's
    // height): moved 48 points right and 96 points narrower. remaining, when given, is set to the
    // null rect: lines never flow around shapes here.
    QRectF lineFragmentRect(const QRectF &proposed, QRectF *remaining = nullptr) const
    {
        if (remaining)
            *remaining = QRectF();
        return { proposed.x() + sideMargin, proposed.y(), proposed.width() - 2 * sideMargin, proposed.height() };
    }

private:
    QSizeF m_size;
    qreal m_lineFragmentPadding = 0;
};
