/*
 * Builds the palette of checkable buttons and hands each click on to the canvas as a tool, a
 * colour or a line width. The choices sit in three button groups, and a button's id in its group
 * tells what it stands for: the tool's enum value, or the index in the colour or width list. The
 * canvas holds the state; the constructor reads it once to check the matching buttons, and
 * afterwards clicks flow one way, from palette to canvas. The canvas is held by reference and must
 * outlive the palette.
 */
#include "Quillhive/DrawingEditor/QHDrawingToolbar.h"

#include "Quillhive/DrawingEditor/QHDrawingCanvasView.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

namespace {

QIcon swatchIcon(QRgb rgb)
{
    QPixmap pixmap(18, 18);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(128, 128, 128));
    painter.setBrush(QColor::fromRgba(rgb));
    painter.drawEllipse(QRectF(2, 2, 14, 14));
    return QIcon(pixmap);
}

// The line is drawn at the given pen width itself, so the icons differ as the widths do. The round
// caps add half the width at each end: at width 4 the line from 3 to 15 covers 1 to 17.
QIcon widthIcon(double width)
{
    QPixmap pixmap(18, 18);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(96, 96, 96), width, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(3, 9), QPointF(15, 9));
    return QIcon(pixmap);
}

// A QButtonGroup is exclusive by default, so checking one button unchecks the others of its group.
QToolButton *toggle(QWidget *parent, const QString &name, QButtonGroup *group, int id)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setCheckable(true);
    button->setAutoRaise(true);
    group->addButton(button, id);
    return button;
}

} // namespace

const QList<QHDrawingToolbar::InkColour> &QHDrawingToolbar::colours()
{
    static const QList<InkColour> list { { "Black", 0xff000000 }, { "Blue", 0xff1f5fd1 }, { "Red", 0xffd12a2a },
        { "Green", 0xff2e8b3a }, { "Orange", 0xffe8860c } };
    return list;
}

const QList<double> &QHDrawingToolbar::widths()
{
    static const QList<double> list { 2, 4, 8 };
    return list;
}

QHDrawingToolbar::QHDrawingToolbar(QHDrawingCanvasView &canvas, QWidget *parent)
    : QWidget(parent)
    , m_canvas(canvas)
{
    setObjectName(QStringLiteral("drawingToolbar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(2);

    auto *tools = new QButtonGroup(this);
    const struct {
        QHDrawingCanvasView::Tool tool;
        const char *title;
    } toolRows[] = { { QHDrawingCanvasView::Tool::pen, "Pen" }, { QHDrawingCanvasView::Tool::marker, "Marker" },
        { QHDrawingCanvasView::Tool::eraser, "Eraser" }, { QHDrawingCanvasView::Tool::lasso, "Lasso" } };
    for (const auto &entry : toolRows) {
        const QString title = QString::fromUtf8(entry.title);
        QToolButton *button = toggle(this, title.toLower(), tools, int(entry.tool));
        button->setText(title);
        button->setToolTip(title);
        button->setChecked(entry.tool == canvas.tool());
        row->addWidget(button);
    }
    // idClicked comes from a click and not from setChecked, so the checks set above write nothing
    // back to the canvas.
    connect(tools, &QButtonGroup::idClicked, this, [this](int id) { m_canvas.setTool(QHDrawingCanvasView::Tool(id)); });
    row->addSpacing(12);

    auto *inks = new QButtonGroup(this);
    for (qsizetype i = 0; i < colours().size(); ++i) {
        const InkColour &ink = colours().at(i);
        QToolButton *button
            = toggle(this, QStringLiteral("colour-") + QString::fromUtf8(ink.name).toLower(), inks, int(i));
        button->setIcon(swatchIcon(ink.rgb));
        button->setToolTip(QString::fromUtf8(ink.name));
        button->setAccessibleName(QString::fromUtf8(ink.name));
        button->setChecked(ink.rgb == canvas.colour());
        row->addWidget(button);
    }
    connect(inks, &QButtonGroup::idClicked, this, [this](int id) { m_canvas.setColour(colours().at(id).rgb); });
    row->addSpacing(12);

    auto *lines = new QButtonGroup(this);
    // These names run in step with widths(); a width added there needs a name here, or the loop
    // reads past the array.
    static const char *widthNames[] = { "Thin", "Medium", "Thick" };
    for (qsizetype i = 0; i < widths().size(); ++i) {
        QToolButton *button
            = toggle(this, QStringLiteral("width-") + QString::fromUtf8(widthNames[i]).toLower(), lines, int(i));
        button->setIcon(widthIcon(widths().at(i)));
        button->setToolTip(QString::fromUtf8(widthNames[i]));
        // The canvas starts at 4, which a double holds exactly, so Medium is checked. A width
        // outside the list leaves the group with none checked.
        button->setChecked(widths().at(i) == canvas.lineWidth());
        row->addWidget(button);
    }
    connect(lines, &QButtonGroup::idClicked, this, [this](int id) { m_canvas.setLineWidth(widths().at(id)); });
}
