#pragma once
// One outline row on the Bike Board, painted whole by one widget: its status circle (a button for
// a task), up to three lines of its words, its flag, up to two rows of chips and its outline and
// ancestors. A click selects the row, a double-click opens it, a click on a task's circle steps
// its status, and a press that moves 4 points drags the row to a lane or a day. Main thread only.

#include "QHCore/BikeBoardRules/QHBikeBoardRules.h"

#include <QPoint>
#include <QWidget>

#include <functional>
#include <optional>

class QHBikeCardView : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal inset = 8;
    static constexpr qreal circleSide = 16;
    static constexpr int chipHeight = 16;
    static constexpr int chipRowsAtMost = 2;
    static constexpr int chipRowWidth = 264;

    explicit QHBikeCardView(QHBikeTaskEntry entry, QWidget *parent = nullptr);

    const QHBikeTaskEntry &entry() const { return m_entry; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // The chips in order; they are flowed into rows as wide as the card allows.
    void setChips(const QList<QHBikeBoard::Chip> &chips);
    const QList<QHBikeBoard::Chip> &chips() const { return m_chips; }
    const QHBikeBoard::ChipRows &chipRows() const { return m_rows; }
    // A chip's whole width: its words in the chip font and 4 points either side, at most 256.
    static int chipWidth(const QString &text);
    static const QFont &chipFont();
    // "+N" in the chip font.
    static int overflowWidth(int remaining);

    std::function<void()> onOpen;
    std::function<void()> onSelect;
    std::function<void()> onStatusCircle;
    qreal dragThreshold = 4;

    // Where the circle is drawn; a click there on a task steps its status.
    QRectF circleRect() const;
    // The words of the card's first line, as shown.
    QString words() const { return m_words; }
    // The footer: the outline's name, then its ancestors.
    QString footer() const { return m_footer; }

    // Cards are as wide as their lane (or the list) and as tall as that width needs: the size is
    // fixed once, so that layouts never shape a card's words to try widths.
    void setCardWidth(int width);
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    qreal wordsWidth(int width) const;
    qreal wordsHeight(int width) const;
    void beginDrag();

    QHBikeTaskEntry m_entry;
    QString m_words;
    QString m_footer;
    bool m_selected = false;
    QList<QHBikeBoard::Chip> m_chips;
    QHBikeBoard::ChipRows m_rows;
    // The armed press: where it was, while it may still become a drag.
    std::optional<QPoint> m_pressAt;
    // The words' height at the width last asked for: layouts ask many times over.
    mutable std::optional<std::pair<int, qreal>> m_wordsHeight;
    bool m_pressOnCircle = false;
};
