#pragma once
// One widget on screen: a QWidget that paints the latest entry at its family's size, keeps the
// rectangles its links were painted in, and opens the link under a click through
// QDesktopServices ("quillhive://open", which brings Quillhive forward, outside every link).
// The clock is the view's own, so that a test can fix it.

#include "QHWidgetFamily.h"
#include "QuillhiveTimelineProvider.h"

#include <QList>
#include <QPainter>
#include <QRect>
#include <QUrl>
#include <QWidget>

#include <functional>

struct QHWidgetHit {
    QRect rect;
    QUrl link;
    // Shown when the pointer rests on it; none when empty.
    QString help = {};
};

class QHWidgetView : public QWidget {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    QHWidgetView(const QString &kind, QHWidgetFamily family, QWidget *parent = nullptr);

    QHWidgetFamily family() const { return m_family; }
    const QuillhiveEntry &entry() const { return m_entry; }
    void setEntry(const QuillhiveEntry &entry);
    // The moment the view paints for; the current time unless set.
    void setClock(Clock clock);
    QDateTime now() const;

    // The links as the view paints them now, in painting order.
    QList<QHWidgetHit> hitTargets();
    // Paints the view as it stands onto another device (a picture, a recorder) and gives its links.
    QList<QHWidgetHit> paintInto(QPaintDevice &device);
    // The link a click at the point opens.
    QUrl linkAt(const QPoint &point);

    static QUrl openLink();

signals:
    // After each paint of the window.
    void framePainted();

protected:
    // Paints the content into the rectangle inside the margins and adds the links it painted.
    virtual void paintContent(QPainter &painter, const QRect &content, QList<QHWidgetHit> &hits) = 0;

    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QRect contentRect() const;
    void paintAll(QPainter &painter, QList<QHWidgetHit> &hits);

    const QHWidgetFamily m_family;
    QuillhiveEntry m_entry;
    Clock m_clock;
    quint64 m_generation = 0;
    quint64 m_traced = 0;
    QList<QHWidgetHit> m_hits;
    QPoint m_pressed { -1, -1 };
};
