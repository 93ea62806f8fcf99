/*
 * Paints the paper under a drawing's strokes. Changes of paper, page or palette all go through
 * redraw, which counts them and schedules a repaint; paintEvent then fills the page and strokes
 * the ruling over it.
 */
#include "Quillhive/DrawingEditor/QHPaperPageView.h"

#include <QEvent>
#include <QPainter>

QHPaperPageView::QHPaperPageView(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void QHPaperPageView::setPaper(const QHDrawingPaper &paper)
{
    if (paper == m_paper)
        return;
    m_paper = paper;
    redraw();
}

void QHPaperPageView::setPage(const QRectF &page)
{
    if (page == m_page)
        return;
    m_page = page;
    redraw();
}

bool QHPaperPageView::isDark() const
{
    return palette().color(QPalette::Window).lightnessF() < 0.5;
}

void QHPaperPageView::redraw()
{
    ++m_redraws;
    update();
}

void QHPaperPageView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        redraw();
}

void QHPaperPageView::paintEvent(QPaintEvent *)
{
    if (!isPageShown() || !QHDrawingPaper::isFinite(m_page))
        return;
    const qreal s = width() / m_page.width();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Scaling comes first so that the translation is in page units. For a page 800 wide starting
    // at x = 100 in a view 400 wide, s is 0.5 and page x = 300 lands at (300 - 100) * 0.5 = 100.
    painter.scale(s, s);
    painter.translate(-m_page.topLeft());
    const QHDrawingPaper::Ink ink = m_paper.ink(isDark());
    if (!m_page.isEmpty())
        painter.fillRect(m_page, ink.paper.color());
    for (const QHDrawingPaper::Path &group : m_paper.paths(m_page, QHDrawingPaper::lineWidth)) {
        QPen pen(ink.colour(group.kind).color(), group.width);
        pen.setCapStyle(Qt::FlatCap);
        painter.strokePath(group.path, pen);
    }
}
