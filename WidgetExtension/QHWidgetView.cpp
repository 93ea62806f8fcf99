/*
 * Paints one widget entry and turns clicks and hovering into links. Window, foreign device and
 * layout-only pass share paintAll, which draws the background and lets the subclass's paintContent
 * draw the rest and list its links, so the links match the picture. paintEvent keeps that list in
 * m_hits, where linkAt and the tooltip search it from the last link to the first. A press stores
 * its point, and the release decides whether a link opens.
 */
#include "QHWidgetView.h"

#include <QDesktopServices>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPicture>
#include <QToolTip>

Q_LOGGING_CATEGORY(qhWidgetLog, "com.quillhive.widget", QtInfoMsg)

namespace {

constexpr int kMargin = 14;

QString firstTitle(const QHWidgetData &data)
{
    if (!data.recentNotes.isEmpty())
        return data.recentNotes.first().title;
    if (!data.dueSoonTasks.isEmpty())
        return data.dueSoonTasks.first().text;
    return {};
}

} // namespace

QHWidgetView::QHWidgetView(const QString &kind, QHWidgetFamily family, QWidget *parent)
    : QWidget(parent)
    , m_family(family)
    , m_entry { QDateTime::currentDateTimeUtc(), QHWidgetData::empty() }
{
    setObjectName(kind);
    setFixedSize(QHWidgetFamilies::size(family));
    // Qt no longer clears the background before a paint, so paintAll has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::ArrowCursor);
}

void QHWidgetView::setEntry(const QuillhiveEntry &entry)
{
    m_entry = entry;
    // Counts entries so that paintEvent logs once for each new one and not at every repaint. Both
    // counters start at 0, so a frame painted before the first entry is set is not logged.
    ++m_generation;
    update();
}

void QHWidgetView::setClock(Clock clock)
{
    m_clock = std::move(clock);
    update();
}

QDateTime QHWidgetView::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

QUrl QHWidgetView::openLink()
{
    return QUrl(QStringLiteral("quillhive://open"));
}

QRect QHWidgetView::contentRect() const
{
    // A medium widget of 364 × 170 leaves 336 × 142 for its content.
    return rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
}

void QHWidgetView::paintAll(QPainter &painter, QList<QHWidgetHit> &hits)
{
    // The container: the window's colour under a light wash of the text colour.
    painter.fillRect(rect(), palette().color(QPalette::Window));
    QColor wash = palette().color(QPalette::WindowText);
    wash.setAlphaF(0.05f);
    painter.fillRect(rect(), wash);
    // The restore undoes the clip and also the fonts and pens that paintContent leaves behind.
    painter.save();
    painter.setClipRect(rect());
    paintContent(painter, contentRect(), hits);
    painter.restore();
}

QList<QHWidgetHit> QHWidgetView::paintInto(QPaintDevice &device)
{
    QPainter painter(&device);
    QList<QHWidgetHit> hits;
    paintAll(painter, hits);
    return hits;
}

QList<QHWidgetHit> QHWidgetView::hitTargets()
{
    // A QPicture only records the drawing commands, so the real layout runs without a repaint and
    // without changing m_hits.
    QPicture picture;
    return paintInto(picture);
}

// An empty m_hits can also mean that the last paint had no links; the layout then runs again at
// each call.
QUrl QHWidgetView::linkAt(const QPoint &point)
{
    // The links are those of the last paint; a view not painted yet lays them out now.
    const QList<QHWidgetHit> hits = m_hits.isEmpty() ? hitTargets() : m_hits;
    // Later links lie on top (the pencil inside its header row).
    for (auto hit = hits.crbegin(); hit != hits.crend(); ++hit) {
        // While a button is held, a point may lie outside the view; it then matches no link and
        // falls through to openLink().
        if (hit->rect.contains(point) && rect().contains(point))
            return hit->link;
    }
    return openLink();
}

bool QHWidgetView::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const QPoint point = static_cast<QHelpEvent *>(event)->pos();
    const QList<QHWidgetHit> hits = m_hits.isEmpty() ? hitTargets() : m_hits;
    for (auto hit = hits.crbegin(); hit != hits.crend(); ++hit) {
        if (hit->rect.contains(point)) {
            // The topmost link decides alone: if it has no help, a link beneath it is not asked
            // for one.
            if (hit->help.isEmpty())
                break;
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), hit->help, this, hit->rect);
            return true;
        }
    }
    QToolTip::hideText();
    event->ignore();
    return true;
}

void QHWidgetView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QList<QHWidgetHit> hits;
    paintAll(painter, hits);
    m_hits = hits;
    // Ended before the signal goes out, so that no slot runs while a painter is still active on
    // the view.
    painter.end();
    if (m_traced != m_generation) {
        m_traced = m_generation;
        const QHWidgetData &data = m_entry.data;
        qCDebug(qhWidgetLog).noquote() << QStringLiteral("widget.frame — notes=%1 tasks=%2 first=%3")
                                              .arg(data.recentNotes.size())
                                              .arg(data.dueSoonTasks.size())
                                              .arg(firstTitle(data));
    }
    emit framePainted();
}

void QHWidgetView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = event->position().toPoint();
    event->accept();
}

void QHWidgetView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint released = event->position().toPoint();
    // The point (-1, -1) means that no left press is pending, so a release without one opens
    // nothing.
    if (m_pressed == QPoint(-1, -1))
        return;
    // The pressed link is looked up only now, so that both points are judged by the same layout
    // even if the view was repainted in between.
    const QUrl pressedLink = linkAt(m_pressed);
    // Cleared whether or not the link opens, so one press serves a single release.
    m_pressed = { -1, -1 };
    // A click is a press and a release on the same link.
    if (linkAt(released) == pressedLink)
        QDesktopServices::openUrl(pressedLink);
    event->accept();
}
