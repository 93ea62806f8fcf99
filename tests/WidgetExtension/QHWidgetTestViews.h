#pragma once
// What the widget tests share: a paint device that keeps every text drawn on it with its colour
// and place, snapshots made to order on a fixed clock, and clicks sent to a view with the links
// they open caught by a handler of the "quillhive" scheme.

#include "WidgetExtension/QHWidgetData.h"
#include "WidgetExtension/QHWidgetView.h"

#include <QColor>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QList>
#include <QMouseEvent>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPointF>
#include <QString>
#include <QUrl>

#include <optional>

struct QHDrawnText {
    QString text;
    QColor colour;
    QPointF at;
};

// The texts of one painting, in the order they were drawn.
struct QHDrawnTexts {
    QList<QHDrawnText> texts;
    QStringList strings() const
    {
        QStringList all;
        for (const QHDrawnText &drawn : texts)
            all.append(drawn.text);
        return all;
    }
    std::optional<QHDrawnText> find(const QString &text) const
    {
        for (const QHDrawnText &drawn : texts) {
            if (drawn.text == text)
                return drawn;
        }
        return std::nullopt;
    }
};

class QHTextRecorder : public QPaintDevice {
public:
    QHTextRecorder(QSize size)
        : m_size(size)
    {
    }
    ~QHTextRecorder() override = default;
    QPaintEngine *paintEngine() const override { return &m_engine; }
    const QList<QHDrawnText> &texts() const { return m_engine.texts; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        Engine()
            : QPaintEngine(QPaintEngine::AllFeatures)
        {
        }
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override { }
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { }
        // The shapes are not kept: the default forms of these call each other.
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override { }
        void drawPolygon(const QPoint *, int, PolygonDrawMode) override { }
        void drawPath(const QPainterPath &) override { }
        void drawRects(const QRectF *, int) override { }
        void drawEllipse(const QRectF &) override { }
        void drawLines(const QLineF *, int) override { }
        void drawTextItem(const QPointF &at, const QTextItem &item) override
        {
            texts.append({ item.text(), painter()->pen().color(), painter()->transform().map(at) });
        }
        Type type() const override { return QPaintEngine::User; }
        QList<QHDrawnText> texts;
    };
    QSize m_size;
    mutable Engine m_engine;
};

// Every link opened while it lives, in order.
class QHOpenedLinks : public QObject {
    Q_OBJECT

public:
    QHOpenedLinks() { QDesktopServices::setUrlHandler(QStringLiteral("quillhive"), this, "open"); }
    ~QHOpenedLinks() override { QDesktopServices::unsetUrlHandler(QStringLiteral("quillhive")); }
    QList<QUrl> links;

public slots:
    void open(const QUrl &link) { links.append(link); }
};

// A left click at the point: a press and a release.
inline void clickAt(QWidget &view, const QPoint &point)
{
    const QPointF local(point);
    const QPointF global = view.mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &release);
}

// The texts the view draws as it stands.
inline QHDrawnTexts drawnBy(QHWidgetView &view)
{
    QHTextRecorder recorder(view.size());
    view.paintInto(recorder);
    return { recorder.texts() };
}

// Notes named "Note 1" to "Note <count>", each with a subtitle, changed a minute apart before the moment.
inline QList<WidgetNote> numberedNotes(int count, const QDateTime &before)
{
    QList<WidgetNote> notes;
    for (int i = 1; i <= count; ++i) {
        notes.append({ QUuid::createUuid(), QStringLiteral("Note %1").arg(i), QStringLiteral("Subtitle %1").arg(i),
            before.addSecs(-60 * i), 0, 0, 0 });
    }
    return notes;
}

inline WidgetTask dueTask(const QString &text, const QDateTime &due, bool isOverdue = false)
{
    return { QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("Note of ") + text, text, due, 0, isOverdue };
}
