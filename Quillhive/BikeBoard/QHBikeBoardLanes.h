#pragma once
// The lanes of the Bike Board: the drop target behind a whole column, which takes a card or a
// calendar chip dragged from this process only and hands its row to the board, and the dashed
// placeholder of a column without cards. Main thread only.

#include "QHCore/BikeBoardRules/QHBikeBoardRules.h"

#include <QColor>
#include <QWidget>

#include <functional>

class QMimeData;

namespace QHBikeBoardDrops {
// The payload of a drag this process started with a card or chip; none for any other drag (a
// drag from another program carries no source) or a text that does not decode.
std::optional<QHBikeBoard::CardDragPayload> payload(const QMimeData *data, const QObject *source);
// What the drag of a row carries; none for a row without an id.
QMimeData *mimeData(const QHBikeTaskEntry &row);
// Starts the drag of a row from a card or chip, its picture the source's grab; nothing for a row
// without an id.
void startDrag(QWidget *from, const QHBikeTaskEntry &row);
} // namespace QHBikeBoardDrops

class QHBikeColumnDropView : public QWidget {
    Q_OBJECT
public:
    static constexpr int laneWidth = 280;

    explicit QHBikeColumnDropView(const QColor &accent, QWidget *parent = nullptr);

    std::function<void(const QHBikeBoard::CardDragPayload &)> onDropCard;
    // Called for a drop that is refused: not a drag of this process, or no payload.
    std::function<void()> onRefused;
    QColor accent() const { return m_accent; }
    bool isHighlighted() const { return m_highlighted; }
    // A drop of the data from the drag's source: handed on, or refused.
    bool takeDrop(const QMimeData *data, const QObject *source);

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void setHighlighted(bool highlighted);

    QColor m_accent;
    bool m_highlighted = false;
};

class QHBikeEmptyLaneView : public QWidget {
    Q_OBJECT
public:
    static constexpr int laneHeight = 54;
    explicit QHBikeEmptyLaneView(const QColor &accent, QWidget *parent = nullptr);
    QSize sizeHint() const override { return { QHBikeColumnDropView::laneWidth, laneHeight }; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_accent;
};
