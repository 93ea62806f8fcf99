#pragma once
// The sheet of paper behind a drawing's strokes: the page filled with the paper's colour, its
// ruled lines and margin, scaled to the view's width with the page's top left at the view's top
// left. Light or dark follows the view's palette, so an editor that keeps a paper light pins a
// light palette on it. It never takes a click. Main thread only.

#include "QHCore/Drawings/QHDrawingPaper.h"

#include <QRectF>
#include <QWidget>

class QHPaperPageView : public QWidget {
    Q_OBJECT
public:
    explicit QHPaperPageView(QWidget *parent = nullptr);

    const QHDrawingPaper &paper() const { return m_paper; }
    // An equal paper or page changes nothing.
    void setPaper(const QHDrawingPaper &paper);
    QRectF page() const { return m_page; }
    void setPage(const QRectF &page);

    // Whether the palette the view paints with is a dark one.
    bool isDark() const;
    // Whether the page shows at all: the view and the page both have a width.
    bool isPageShown() const { return width() > 0 && m_page.width() > 0; }
    // How often the sheet was drawn anew since the view was made.
    int redraws() const { return m_redraws; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void redraw();

    QHDrawingPaper m_paper = QHDrawingPaper::plainWhite();
    QRectF m_page;
    int m_redraws = 0;
};
