/*
 * Keeps a plain text field as tall as its wrapped text. Content changes, rewraps and resizes all
 * end in updateHeight(), which fixes the height that neededHeight() works out, while the size
 * hints report the same number to layouts. A flag raised around setText() tells text set by code
 * from the user's edits, so that edited() stands for the latter alone. The colours are kept in
 * members and turned into one style sheet, and the key handler calls the commit and cancel
 * callbacks.
 */
#include "QHTaskPaneTextView.h"

#include "Quillhive/Commands/QHCommandRouter.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace {

QString colorText(const QColor &color)
{
    return color.name(QColor::HexArgb);
}

} // namespace

QHTaskPaneTextView::QHTaskPaneTextView(const QFont &font, int minimumLines, QWidget *parent)
    : QPlainTextEdit(parent)
    , minimumLines(minimumLines)
{
    setFont(font);
    document()->setDefaultFont(font);
    // The viewport margins already give the insets. A document margin on top of them would not be
    // counted in neededHeight(), and the last line would be cut off.
    document()->setDocumentMargin(0);
    setViewportMargins(horizontalInset, verticalInset, horizontalInset, verticalInset);
    setTabChangesFocus(false);
    setUndoRedoEnabled(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    applyBorderColor();

    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        if (!m_settingText)
            emit edited();
        updateHeight();
    });
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
        [this] { updateHeight(); });

    // The Edit menu's Undo and Redo act on this field alone while it has the focus.
    const auto title = [](QAction *item, const QString &text) {
        if (item)
            item->setText(text);
    };
    QHCommandRouter::registerHandlers(this,
        { { QStringLiteral("undo:"),
              { [this](QAction *) { undo(); },
                  [this, title](QAction *item) {
                      title(item, QStringLiteral("Undo Typing"));
                      return document()->isUndoAvailable();
                  } } },
            { QStringLiteral("redo:"),
                { [this](QAction *) { redo(); },
                    [this, title](QAction *item) {
                        title(item, QStringLiteral("Redo Typing"));
                        return document()->isRedoAvailable();
                    } } } });
    updateHeight();
}

void QHTaskPaneTextView::setText(const QString &text)
{
    // setPlainText() fires contentsChanged before it returns, so the flag has to be up beforehand
    // for the constructor's handler to skip edited().
    m_settingText = true;
    // Clears the undo history as well.
    setPlainText(text);
    m_settingText = false;
    updateHeight();
}

void QHTaskPaneTextView::setBorderColor(const QColor &color)
{
    m_borderColor = color;
    applyBorderColor();
}

void QHTaskPaneTextView::setColors(const QColor &background, const QColor &text)
{
    m_background = background;
    m_textColor = text;
    applyBorderColor();
}

void QHTaskPaneTextView::applyBorderColor()
{
    const QColor border = m_borderColor.isValid() ? m_borderColor : palette().color(QPalette::Mid);
    QString sheet = QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 6px;").arg(colorText(border));
    if (m_background.isValid())
        sheet += QStringLiteral(" background: %1;").arg(colorText(m_background));
    if (m_textColor.isValid())
        sheet += QStringLiteral(" color: %1;").arg(colorText(m_textColor));
    sheet += QStringLiteral(" }");
    // Setting a style sheet restyles the widget, so an unchanged one is left alone.
    if (sheet != styleSheet())
        setStyleSheet(sheet);
}

int QHTaskPaneTextView::neededHeight() const
{
    // The plain text layout measures its document in lines.
    const qreal lines = std::max<qreal>(document()->documentLayout()->documentSize().height(), minimumLines);
    // With 3 minimum lines, a line spacing of 16 and a frame of 1, an empty field needs 3 * 16 + 2
    // * 6 + 2 * 1 = 62.
    const qreal lineHeight = QFontMetricsF(font()).lineSpacing();
    return int(std::ceil(lines * lineHeight + 2 * verticalInset)) + 2 * frameWidth();
}

QSize QHTaskPaneTextView::sizeHint() const
{
    return { QPlainTextEdit::sizeHint().width(), neededHeight() };
}

QSize QHTaskPaneTextView::minimumSizeHint() const
{
    return { QPlainTextEdit::minimumSizeHint().width(), neededHeight() };
}

void QHTaskPaneTextView::updateHeight()
{
    const int height = neededHeight();
    // Fixing the height resizes the widget and comes back here through resizeEvent(); that second
    // pass finds both numbers equal and stops. The minimum is compared as well, because a height
    // that happens to match may not be fixed yet.
    if (height != this->height() || minimumHeight() != height)
        setFixedHeight(height);
}

void QHTaskPaneTextView::keyPressEvent(QKeyEvent *event)
{
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (returnCommits) {
            if (onCommit)
                onCommit();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Escape:
        if (onCancel) {
            onCancel();
            // Accepted so that the key does not travel on to the parent widget, which may treat
            // Escape as a cancel of its own.
            event->accept();
            return;
        }
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (returnCommits && plain) {
            // The text edit keeps the focus on Tab while it is editable; the widget moves it on.
            QWidget::focusNextPrevChild(event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void QHTaskPaneTextView::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !m_borderColor.isValid())
        applyBorderColor();
}

void QHTaskPaneTextView::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    updateHeight();
}
