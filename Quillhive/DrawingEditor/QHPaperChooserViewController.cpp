/*
 * Shows the paper's choices and keeps them in step with one value, m_paper. A click handler copies
 * m_paper, changes one field and passes the copy to choose, which stores it, redraws the panel
 * through refresh and then calls onChange. refresh derives the pictures, checks and texts from
 * m_paper and the palette, so it also serves when the palette changes. Clearing the page is
 * different: it alters nothing here and is handed to onClear.
 */
#include "Quillhive/DrawingEditor/QHPaperChooserViewController.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace {

QFont sized(QFont font, int size, bool bold = false)
{
    font.setPixelSize(size);
    font.setBold(bold);
    return font;
}

} // namespace

QHPaperChooserViewController::QHPaperChooserViewController(const QHDrawingPaper &paper, bool canClear, QWidget *parent)
    : QWidget(parent)
    , m_paper(paper)
    , m_canClear(canClear)
{
    setObjectName(QStringLiteral("paperChooser"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);

    auto *title = new QLabel(QStringLiteral("Paper"), this);
    title->setFont(sized(font(), 13, true));
    column->addWidget(title);

    auto *styles = new QHBoxLayout;
    styles->setSpacing(8);
    // The index caught by each button's handler is looked up again in allStyles() by styleClicked,
    // so both depend on that list keeping its order. The colours below work the same way.
    const QList<QHDrawingPaper::Style> allStyles = QHDrawingPaper::allStyles();
    for (qsizetype i = 0; i < allStyles.size(); ++i) {
        auto *button = new QToolButton(this);
        button->setObjectName(QStringLiteral("style-") + QHDrawingPaper::rawValue(allStyles.at(i)));
        button->setText(QHDrawingPaper::title(allStyles.at(i)));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setIconSize(QSize(96, 64));
        button->setFont(sized(font(), 11));
        button->setAccessibleName(QHDrawingPaper::title(allStyles.at(i)));
        connect(button, &QToolButton::clicked, this, [this, i] { styleClicked(int(i)); });
        m_styleButtons.append({ allStyles.at(i), button });
        styles->addWidget(button, 0, Qt::AlignTop);
    }
    column->addLayout(styles);

    auto *colourRow = new QHBoxLayout;
    colourRow->setSpacing(10);
    auto *swatches = new QHBoxLayout;
    swatches->setSpacing(2);
    const QList<QHDrawingPaper::Colour> allColours = QHDrawingPaper::allColours();
    for (qsizetype i = 0; i < allColours.size(); ++i) {
        auto *button = new QToolButton(this);
        button->setObjectName(QStringLiteral("colour-") + QHDrawingPaper::rawValue(allColours.at(i)));
        button->setAutoRaise(true);
        button->setIconSize(QSize(30, 30));
        button->setAccessibleName(QHDrawingPaper::title(allColours.at(i)));
        connect(button, &QToolButton::clicked, this, [this, i] { colourClicked(int(i)); });
        m_colourButtons.append({ allColours.at(i), button });
        swatches->addWidget(button);
    }
    colourRow->addLayout(swatches);
    m_colourName = new QLabel(this);
    m_colourName->setFont(sized(font(), 12));
    m_colourName->setForegroundRole(QPalette::PlaceholderText);
    colourRow->addWidget(m_colourName);
    colourRow->addStretch(1);
    column->addLayout(colourRow);

    m_marginBox = new QCheckBox(QStringLiteral("Margin line"), this);
    m_marginBox->setFont(sized(font(), 12));
    // clicked is sent for the user's clicks and not for setChecked, so refresh can set both boxes
    // without coming back into choose.
    connect(m_marginBox, &QCheckBox::clicked, this, [this](bool on) { marginClicked(on); });
    column->addWidget(m_marginBox);
    m_lightBox = new QCheckBox(QStringLiteral("Keep light in dark themes"), this);
    m_lightBox->setFont(sized(font(), 12));
    connect(m_lightBox, &QCheckBox::clicked, this, [this](bool on) { lightClicked(on); });
    column->addWidget(m_lightBox);

    auto *hint = new QLabel(QStringLiteral("New drawings start on this paper."), this);
    hint->setFont(sized(font(), 11));
    hint->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(hint);

    m_clearButton
        = new QPushButton(QIcon::fromTheme(QStringLiteral("edit-delete")), QStringLiteral("Clear Page"), this);
    m_clearButton->setObjectName(QStringLiteral("clearPage"));
    // Set once from the constructor's argument; refresh does not look at it again, so the panel
    // does not follow ink that comes or goes while it is open.
    m_clearButton->setEnabled(m_canClear);
    connect(m_clearButton, &QPushButton::clicked, this, [this] { clearClicked(); });
    column->addWidget(m_clearButton, 0, Qt::AlignLeft);

    // The pictures and the colour's name are set before the size is taken, since sizeHint depends
    // on them.
    refresh();
    resize(sizeHint());
}

// A window colour under half lightness counts as a dark theme, and paper that stays light
// overrides it. With a window lightness of 0.2 the pictures are dark, but light once staysLight is
// on.
bool QHPaperChooserViewController::picturesAreDark() const
{
    return palette().color(QPalette::Window).lightnessF() < 0.5 && !m_paper.staysLight;
}

// refresh sets fonts and style sheets on child widgets, and m_refreshing keeps a palette change
// that arrives meanwhile from starting it again inside itself.
void QHPaperChooserViewController::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !m_refreshing)
        refresh();
}

void QHPaperChooserViewController::refresh()
{
    m_refreshing = true;
    const bool dark = picturesAreDark();
    m_lightBox->setChecked(m_paper.staysLight);
    m_marginBox->setChecked(m_paper.hasMargin);
    // Plain paper turns the box off but leaves hasMargin as it is, so going back to another style
    // brings the earlier choice back.
    m_marginBox->setEnabled(m_paper.style != QHDrawingPaper::Style::plain);
    // The constructor's refresh can run before the window has a native handle; the pictures are
    // then made at scale 2.
    const qreal scale = window()->windowHandle() ? window()->windowHandle()->devicePixelRatio() : 2;
    const QColor accent = palette().color(QPalette::Highlight);
    const QColor separator = palette().color(QPalette::Mid);

    for (const auto &[style, button] : std::as_const(m_styleButtons)) {
        QHDrawingPaper sample = m_paper;
        sample.style = style;
        // The dark flag has already taken staysLight into account, so the sample drops it and
        // leaves light or dark to that flag.
        sample.staysLight = false;
        // The pixmap has device pixels but is painted in 96 by 64 units: at scale 2 it holds 192
        // by 128 pixels.
        QPixmap picture(QSize(96, 64) * scale);
        picture.setDevicePixelRatio(scale);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        const QImage thumbnail = sample.thumbnail(96, scale, dark);
        if (!thumbnail.isNull())
            painter.drawImage(QRectF(0, 0, 96, 64), thumbnail);
        painter.setPen(QPen(separator, 1));
        // The half-unit offset puts the one-unit line on whole units: its left edge covers 0 to 1
        // and its right edge 95 to 96, just inside the picture.
        painter.drawRect(QRectF(0.5, 0.5, 95, 63));
        // Painting has to end before the pixmap is copied into the icon.
        painter.end();
        button->setIcon(QIcon(picture));
        const bool chosen = style == m_paper.style;
        QFont font = button->font();
        font.setWeight(chosen ? QFont::DemiBold : QFont::Normal);
        button->setFont(font);
        button->setStyleSheet(chosen
                ? QStringLiteral("QToolButton { color: %1; border: 2px solid %1; border-radius: 8px; }")
                      .arg(accent.name())
                : QStringLiteral("QToolButton { border: 0px; border-radius: 8px; }"));
        button->setAccessibleDescription(chosen ? QStringLiteral("Chosen") : QString());
    }

    for (const auto &[colour, button] : std::as_const(m_colourButtons)) {
        QPixmap picture(QSize(30, 30) * scale);
        picture.setDevicePixelRatio(scale);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(separator, 1));
        painter.setBrush(QHDrawingPaper::swatch(colour).color());
        painter.drawEllipse(QRectF(5, 5, 20, 20));
        const bool chosen = colour == m_paper.colour;
        if (chosen) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(accent, 2.5));
            // With a pen of 2.5 the ring reaches from 0.25 to 29.75, so it stays inside the
            // 30-unit picture and clear of the swatch, which spans 5 to 25.
            painter.drawEllipse(QRectF(1.5, 1.5, 27, 27));
        }
        painter.end();
        button->setIcon(QIcon(picture));
        button->setAccessibleDescription(chosen ? QStringLiteral("Chosen") : QString());
    }
    m_colourName->setText(QHDrawingPaper::title(m_paper.colour));
    m_refreshing = false;
}

void QHPaperChooserViewController::choose(const QHDrawingPaper &paper)
{
    // What is chosen already changes nothing.
    if (paper == m_paper)
        return;
    // m_paper is stored first because refresh reads it, and onChange comes last, when the panel
    // already shows the new choice.
    m_paper = paper;
    refresh();
    if (onChange)
        onChange(m_paper);
}

void QHPaperChooserViewController::styleClicked(int index)
{
    const QList<QHDrawingPaper::Style> all = QHDrawingPaper::allStyles();
    QHDrawingPaper paper = m_paper;
    // An index outside the list falls back to the present style, and choose then finds nothing
    // changed and reports nothing.
    paper.style = all.value(index, m_paper.style);
    choose(paper);
}

void QHPaperChooserViewController::colourClicked(int index)
{
    const QList<QHDrawingPaper::Colour> all = QHDrawingPaper::allColours();
    QHDrawingPaper paper = m_paper;
    paper.colour = all.value(index, m_paper.colour);
    choose(paper);
}

void QHPaperChooserViewController::marginClicked(bool on)
{
    QHDrawingPaper paper = m_paper;
    paper.hasMargin = on;
    choose(paper);
}

void QHPaperChooserViewController::lightClicked(bool on)
{
    QHDrawingPaper paper = m_paper;
    paper.staysLight = on;
    choose(paper);
}

void QHPaperChooserViewController::clearClicked()
{
    if (onClear)
        onClear();
}
