/*
 * Runs the drawing editor: header and palette above the canvas, paper, undo, zoom, handwriting to
 * text, and the report through onFinish of cancel, keep or save. The canvas holds the drawing;
 * this class keeps the last state it saw and, when the canvas tells of a change, turns the
 * difference into an undo step. Replacements made by the editor itself go through setMarkup, which
 * keeps them out of that tracking, and register steps of their own. isBusy holds off the buttons
 * and undo while a finish is pending. Late callbacks hold a QPointer, since the editor can be gone
 * when they run.
 */
#include "Quillhive/DrawingEditor/QHPaperDrawingViewController.h"

#include "QHCore/Drawings/QHDrawingRenderer.h"
#include "QHCore/Drawings/QHHandwritingReader.h"
#include "QHPlatform/QHOffMain.h"
#include "QHPlatform/QHUnicode.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/DrawingEditor/QHDrawingCanvasView.h"
#include "Quillhive/DrawingEditor/QHDrawingToolbar.h"
#include "Quillhive/DrawingEditor/QHPaperChooserViewController.h"
#include "Quillhive/DrawingEditor/QHPaperPageView.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "Quillhive/Widgets/QHAlertSheet.h"
#include "Quillhive/Widgets/QHPopover.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(qhDrawingEditorLog, "com.quillhive.DrawingEditor")

namespace {

// Stands for "no such moment yet". A quarter of the smallest value leaves room for subtraction:
// now minus this is about 2.3e18, longer than the windows below, while the smallest value itself
// would overflow a qint64.
constexpr qint64 distantPast = std::numeric_limits<qint64>::min() / 4;
// A change that is not a stroke this soon after the editor set the drawing is the canvas's own.
constexpr qint64 settleWindow = 300;
// Changes that are not strokes join the step before within these windows.
constexpr qint64 mergeAfterStroke = 500;
constexpr qint64 mergeAfterChange = 1000;
// This is more than the menu's wording: recordChange compares it with the name of the latest undo
// step, so that changes join a drawing step and not a "Clear Page" or "Convert to Text" one.
const QString drawingAction = QStringLiteral("Drawing");

QHPaperDrawingViewController::Clock &testingClock()
{
    static QHPaperDrawingViewController::Clock clock;
    return clock;
}

// The finite check has to be there because comparisons with NaN are false, so a rectangle of NaN
// would otherwise pass as one with an area.
bool isNullOrEmpty(const QRectF &rect)
{
    return !QHDrawingPaper::isFinite(rect) || rect.width() <= 0 || rect.height() <= 0;
}

QPushButton *headerButton(const QString &title, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setObjectName(name);
    // The editor answers Return and Escape itself; no button of a dialog around it is a default.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

QHPaperDrawingViewController::QHPaperDrawingViewController(const std::optional<QHInkDrawing> &existing,
    const std::optional<QHDrawingPaper> &paper, bool showsName, QWidget *parent)
    : QWidget(parent)
    , m_existing(existing)
    , m_lastSet(distantPast)
    , m_lastChange(distantPast)
{
    setObjectName(QStringLiteral("drawingEditor"));
    if (m_existing) {
        // A drawing that records no page gets one that holds all of it.
        if (!m_existing->page) {
            // The page starts at the default size and grows to take in the ink. Ink that begins at
            // x = -50 moves the page's left edge to -50; ink within the default page leaves it
            // unchanged. The page goes into m_existing itself, so finish compares the canvas with
            // a drawing that has the same page and does not take the added page for an edit.
            QRectF page(0, 0, pageWidth, pageHeight);
            if (!isNullOrEmpty(m_existing->bounds()))
                page = page.united(m_existing->bounds());
            m_existing->page = page;
        }
        m_drawingPaper = paper.value_or(QHDrawingPaper::plainWhite());
        // Set for an existing drawing and left empty for a new one; finish needs it to tell
        // whether the paper was changed.
        m_openedPaper = m_drawingPaper;
    } else {
        // A new drawing without a given paper takes the stored default, which paperChanged writes.
        m_drawingPaper = paper.value_or(QHDrawingPaper::defaultPaper(QHUserDefaults::standard()));
    }
    buildView(showsName);
}

// Covers an editor destroyed while still shown, when hideEvent has not taken the filter off the
// application.
QHPaperDrawingViewController::~QHPaperDrawingViewController()
{
    if (m_watchingClicks)
        qApp->removeEventFilter(this);
}

// Milliseconds since the first call, from a clock meant for intervals, so the merge windows do not
// depend on the time of day. A testing clock takes its place while one is set, and an empty one
// brings the real clock back.
qint64 QHPaperDrawingViewController::now()
{
    if (testingClock())
        return testingClock()();
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

void QHPaperDrawingViewController::setClockForTesting(Clock clock)
{
    testingClock() = std::move(clock);
}

void QHPaperDrawingViewController::buildView(bool showsName)
{
    m_canvasUndo.setLevelsOfUndo(100);
    // With grouping by event off, a step needs an explicit group, which registerStep opens and
    // closes around each registration.
    m_canvasUndo.setGroupsByEvent(false);

    m_canvas = new QHDrawingCanvasView(this);
    QHInkDrawing start;
    if (m_existing)
        start = *m_existing;
    else
        start.page = QRectF(0, 0, pageWidth, pageHeight);
    m_canvas->setMarkup(start);
    m_canvas->pageView()->setPaper(m_drawingPaper);
    // Read back from the canvas and not copied from start, so the first change is compared with
    // what the canvas really holds.
    m_shownMarkup = m_canvas->markup();
    connect(m_canvas, &QHDrawingCanvasView::didBeginDrawing, this, &QHPaperDrawingViewController::didBeginDrawing);
    connect(m_canvas, &QHDrawingCanvasView::didChangeMarkup, this, &QHPaperDrawingViewController::didChangeMarkup);
    // The palette reads its first checks from the canvas, so the canvas has to exist by now.
    m_tools = new QHDrawingToolbar(*m_canvas, this);

    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("drawingHeader"));
    // The fixed height is the sum of the two rows below, 44 for the buttons and 52 for the
    // palette; a change to one of them needs a change here.
    m_header->setFixedHeight(96);
    m_header->setAutoFillBackground(true);
    auto *headerColumn = new QVBoxLayout(m_header);
    headerColumn->setContentsMargins(12, 0, 12, 0);
    headerColumn->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    m_cancelButton = headerButton(QStringLiteral("Cancel"), QStringLiteral("cancelButton"), m_header);
    m_paperButton = headerButton(QStringLiteral("Paper"), QStringLiteral("paperButton"), m_header);
    m_paperButton->setToolTip(
        QStringLiteral("Choose the paper: plain or lined, with or without a margin line, and its colour"));
    m_convertButton = headerButton(QStringLiteral("Convert to Text"), QStringLiteral("convertButton"), m_header);
    m_doneButton = headerButton(QStringLiteral("Done"), QStringLiteral("doneButton"), m_header);
    QWidget *titleView = nullptr;
    // Just one of m_nameField and m_titleLabel is made, and the other keeps its earlier value; the
    // methods that read the name field test it first.
    if (showsName) {
        m_nameField = new QLineEdit(m_header);
        m_nameField->setObjectName(QStringLiteral("nameField"));
        m_nameField->setPlaceholderText(QStringLiteral("Name this drawing"));
        m_nameField->setFixedWidth(280);
        titleView = m_nameField;
    } else {
        m_titleLabel = new QLabel(m_existing ? QStringLiteral("Drawing") : QStringLiteral("New Drawing"), m_header);
        m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
        QFont font = m_titleLabel->font();
        font.setPixelSize(13);
        font.setWeight(QFont::DemiBold);
        m_titleLabel->setFont(font);
        titleView = m_titleLabel;
    }
    top->addWidget(m_cancelButton);
    top->addWidget(m_paperButton);
    top->addStretch(1);
    top->addWidget(titleView);
    top->addStretch(1);
    top->addWidget(m_convertButton);
    top->addWidget(m_doneButton);
    auto *topRow = new QWidget(m_header);
    topRow->setFixedHeight(44);
    topRow->setLayout(top);
    top->setContentsMargins(0, 0, 0, 0);
    headerColumn->addWidget(topRow);
    auto *toolRow = new QHBoxLayout;
    toolRow->setContentsMargins(0, 0, 0, 0);
    toolRow->addStretch(1);
    m_tools->setFixedHeight(52);
    toolRow->addWidget(m_tools);
    toolRow->addStretch(1);
    headerColumn->addLayout(toolRow);

    m_separator = new QFrame(this);
    m_separator->setFrameShape(QFrame::HLine);
    m_separator->setFrameShadow(QFrame::Sunken);
    m_separator->setFixedHeight(1);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_separator);
    column->addWidget(m_canvas, 1);

    connect(m_cancelButton, &QPushButton::clicked, this, &QHPaperDrawingViewController::cancelClicked);
    connect(m_doneButton, &QPushButton::clicked, this, &QHPaperDrawingViewController::doneClicked);
    connect(m_convertButton, &QPushButton::clicked, this, &QHPaperDrawingViewController::convertClicked);
    connect(m_paperButton, &QPushButton::clicked, this, &QHPaperDrawingViewController::paperClicked);
    applyPaperAppearance();
    updateButtons();
    registerUndoCommands();
}

void QHPaperDrawingViewController::registerUndoCommands()
{
    // The Edit menu's Undo and Redo act on the editor's own steps, or on the name field's typing
    // while it has the focus.
    const auto command = [this](bool redo) -> QHCommandRouter::Handler {
        // Gives the focused line edit if it lies inside the editor, otherwise null. It is asked
        // anew at each use, since the focus can move between showing the menu and choosing from
        // it.
        const auto typing = [this]() -> QLineEdit * {
            auto *focused = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            return focused && isAncestorOf(focused) ? focused : nullptr;
        };
        const QString verb = redo ? QStringLiteral("Redo") : QStringLiteral("Undo");
        return { [this, redo, typing](QAction *) {
                    // Typing comes first. For the editor's own steps, a stroke under way or a
                    // pending finish makes the command do nothing, because replacing the drawing
                    // then would collide with either of them.
                    if (QLineEdit *field = typing())
                        redo ? field->redo() : field->undo();
                    else if (!m_strokeInFlight && !isBusy && (redo ? m_canvasUndo.canRedo() : m_canvasUndo.canUndo()))
                        redo ? m_canvasUndo.redo() : m_canvasUndo.undo();
                },
            [this, redo, typing, verb](QAction *item) {
                QLineEdit *field = typing();
                const QString name = field ? QStringLiteral("Typing")
                                           : (redo ? m_canvasUndo.redoActionName() : m_canvasUndo.undoActionName());
                // The item can be absent, in which case the enabled state is still worked out. A
                // step named "Drawing" gives "Undo Drawing"; without a name the bare verb stays.
                if (item)
                    item->setText(name.isEmpty() ? verb : verb + u' ' + name);
                if (field)
                    return redo ? field->isRedoAvailable() : field->isUndoAvailable();
                return redo ? m_canvasUndo.canRedo() : m_canvasUndo.canUndo();
            } };
    };
    QHCommandRouter::registerHandlers(
        this, { { QStringLiteral("undo:"), command(false) }, { QStringLiteral("redo:"), command(true) } });
}

QHPaperPageView *QHPaperDrawingViewController::paperPage() const
{
    return m_canvas->pageView();
}

// Null while no popover exists, and also when the popover's content is of another type.
QHPaperChooserViewController *QHPaperDrawingViewController::paperChooser() const
{
    return m_paperPopover ? qobject_cast<QHPaperChooserViewController *>(m_paperPopover->contentWidget()) : nullptr;
}

void QHPaperDrawingViewController::setInitialName(const std::optional<QString> &name)
{
    if (m_nameField)
        m_nameField->setText(name.value_or(QString()));
}

// Reading handwriting blocks only another conversion; drawing, paper, Cancel and Done stay open
// meanwhile.
void QHPaperDrawingViewController::updateButtons()
{
    m_cancelButton->setEnabled(!isBusy);
    m_doneButton->setEnabled(!isBusy);
    m_paperButton->setEnabled(!isBusy);
    m_convertButton->setEnabled(!isBusy && !isReading);
}

// A missing name field and a name of nothing but white space both give no value, so a caller never
// gets an empty name.
std::optional<QString> QHPaperDrawingViewController::trimmedName() const
{
    if (!m_nameField)
        return std::nullopt;
    const QString trimmed = QHUnicode::trimmedWhitespaceAndNewlines(m_nameField->text());
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QWidget *QHPaperDrawingViewController::canvasResponder() const
{
    return m_canvas;
}

void QHPaperDrawingViewController::focusCanvasNow()
{
    if (window())
        m_canvas->setFocus(Qt::OtherFocusReason);
}

bool QHPaperDrawingViewController::hasInk() const
{
    return !isNullOrEmpty(m_canvas->markup().bounds());
}

QRectF QHPaperDrawingViewController::pageRect() const
{
    return m_canvas->page();
}

// Shows the whole page with a margin, at the smaller of the two ratios so that both directions
// fit. A 620 by 630 canvas and a grown page of 1240 by 840 give 0.5 and 0.75, so the scale is 0.5.
// The flag is not used.
void QHPaperDrawingViewController::fitPage(bool)
{
    const QRectF grown = pageRect().adjusted(-pageMargin, -pageMargin, pageMargin, pageMargin);
    if (m_canvas->width() <= 0 || m_canvas->height() <= 0)
        return;
    const double fit = std::min(m_canvas->width() / grown.width(), m_canvas->height() / grown.height());
    // The range is widened where needed to include the fitting scale: a fit of 0.5 gives 0.5 to 4,
    // a fit of 5 gives 1 to 5. It is set before the frame, because the canvas keeps its scale
    // within the range in force.
    m_canvas->setZoomRange(std::min(fit, 1.0), std::max(fit, 4.0));
    m_canvas->setVisibleFrame(grown);
}

bool QHPaperDrawingViewController::zoomKey(QChar key)
{
    double factor = 0;
    if (key == u'=' || key == u'+')
        factor = 1.25;
    else if (key == u'-' || key == QChar(0x2212))
        factor = 0.8;
    else if (key == u'0') {
        fitPage(true);
        return true;
    } else
        return false;
    const QRectF frame = m_canvas->visibleFrame();
    // Dividing the visible frame by the factor zooms about its centre. With 1.25 a frame of 1000
    // by 800 becomes 800 by 640, and 0.8 then brings it back to 1000 by 800, as long as the zoom
    // range allows both.
    const QSizeF size = frame.size() / factor;
    m_canvas->setVisibleFrame(QRectF(frame.center() - QPointF(size.width() / 2, size.height() / 2), size));
    return true;
}

void QHPaperDrawingViewController::applyPaperAppearance()
{
    // A default QPalette carries no settings of its own, so assigning it lets the widgets inherit
    // again; this is how a pinned palette is taken off when staysLight is switched off.
    const QPalette pinned = m_drawingPaper.staysLight ? QApplication::style()->standardPalette() : QPalette();
    for (QWidget *widget : { static_cast<QWidget *>(m_canvas), static_cast<QWidget *>(m_tools),
             static_cast<QWidget *>(m_canvas->pageView()) })
        widget->setPalette(pinned);
}

// ---- Keys ----

bool QHPaperDrawingViewController::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // The editor's own keys come before the menu bar's shortcuts of the window behind it.
        auto *key = static_cast<QKeyEvent *>(event);
        // Shift is dropped because many keyboards need it to type a plus and because it turns
        // Ctrl+Z into redo; the keypad flag is dropped so that the keypad's plus, minus and 0
        // count too.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
        if (mods == Qt::ControlModifier) {
            switch (key->key()) {
            case Qt::Key_Equal:
            case Qt::Key_Plus:
            case Qt::Key_Minus:
            case Qt::Key_0:
            case Qt::Key_W:
            case Qt::Key_Z:
                // Accepting a ShortcutOverride makes Qt send the key as an ordinary key press,
                // which keyPressEvent handles, in place of triggering a shortcut.
                event->accept();
                return true;
            default:
                break;
            }
        }
    }
    return QWidget::event(event);
}

void QHPaperDrawingViewController::keyPressEvent(QKeyEvent *event)
{
    // Shift stays in mods here, unlike in event, because it chooses between undo and redo and
    // because Escape and Return count only without it.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool shift = mods & Qt::ShiftModifier;
    if ((mods & ~Qt::ShiftModifier) == Qt::ControlModifier) {
        switch (event->key()) {
        case Qt::Key_Equal:
            zoomKey(u'=');
            return;
        case Qt::Key_Plus:
            zoomKey(u'+');
            return;
        case Qt::Key_Minus:
            zoomKey(u'-');
            return;
        case Qt::Key_0:
            zoomKey(u'0');
            return;
        case Qt::Key_W:
            if (!shift) {
                closeKey();
                return;
            }
            break;
        case Qt::Key_Z:
            // undoKey gives false when a text field has the focus; the key then goes on to
            // QWidget's own handling.
            if (undoKey(shift))
                return;
            break;
        default:
            break;
        }
    }
    if (mods == Qt::NoModifier && event->key() == Qt::Key_Escape) {
        cancelClicked();
        return;
    }
    if (mods == Qt::NoModifier && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // Return in the name field ends the naming and moves to the canvas; it takes a second
        // Return to finish the editor.
        if (m_nameField && m_nameField->hasFocus())
            focusCanvasNow();
        else
            doneClicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

void QHPaperDrawingViewController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The fit waits for the next turn of the event loop, when the layout has given the canvas its
    // new size. Several resizes in a row queue several calls, but m_fittedSize lets just the first
    // one with a new size fit the page, so a zoom the user chose is not undone without cause.
    QTimer::singleShot(0, this, [this] {
        const QSize size = m_canvas->size();
        if (size.width() > 0 && size.height() > 0 && size != m_fittedSize) {
            m_fittedSize = size;
            fitPage(false);
        }
    });
}

void QHPaperDrawingViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_watchingClicks) {
        // The filter sits on the application because clicks go to the child widgets and not to the
        // editor. It is installed just while the editor is shown, and the flag keeps showEvent and
        // hideEvent in balance.
        qApp->installEventFilter(this);
        m_watchingClicks = true;
    }
    // Focus is not taken from a field the user is in.
    QWidget *focus = QApplication::focusWidget();
    // The canvas takes the focus when nothing has it, when it lies in another window, or when the
    // window itself holds it.
    if (!focus || focus->window() != window() || focus == window())
        focusCanvasNow();
}

void QHPaperDrawingViewController::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_watchingClicks) {
        qApp->removeEventFilter(this);
        m_watchingClicks = false;
    }
}

bool QHPaperDrawingViewController::eventFilter(QObject *watched, QEvent *event)
{
    // From the user's first click in the window, changes that are not strokes count.
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == window())
        m_recordsChanges = true;
    // The filter watches and does not consume, so the click still reaches its widget.
    return QWidget::eventFilter(watched, event);
}

// ---- Change tracking and undo ----

void QHPaperDrawingViewController::didBeginDrawing()
{
    // The first flag says that a stroke is still held and delays undo and Done; the second lasts
    // until recordChange reads it and marks the next change as a stroke's.
    m_strokeInFlight = true;
    m_strokeSinceChange = true;
}

void QHPaperDrawingViewController::didChangeMarkup()
{
    m_strokeInFlight = false;
    // The change is recorded before a waiting Done goes on, and m_doneIsWaiting is cleared so that
    // the timer in doneClicked does not finish a second time.
    recordChange();
    if (m_doneIsWaiting) {
        m_doneIsWaiting = false;
        isBusy = false;
        updateButtons();
        finish();
    }
}

// Makes an undo step from a change on the canvas, or joins it to the step before. m_shownMarkup
// moves on in every case, even for a change that is then ignored, so the next step goes back to
// the state just before its own change and not to an older one.
void QHPaperDrawingViewController::recordChange()
{
    const std::optional<QHInkDrawing> previous = m_shownMarkup;
    const QHInkDrawing current = m_canvas->markup();
    m_shownMarkup = current;
    const bool fromStroke = m_strokeSinceChange;
    m_strokeSinceChange = false;
    if (m_isSettingMarkup)
        return;
    const qint64 at = now();
    // A stroke always passes. Another change needs an earlier click in the window and more than
    // 300 ms since setMarkup: after a set at 5000, one at 5300 is ignored and one at 5301 counts.
    if (!fromStroke && !(m_recordsChanges && at - m_lastSet > settleWindow))
        return;
    if (!previous || *previous == current)
        return;
    const qint64 window = m_lastChangeWasStroke ? mergeAfterStroke : mergeAfterChange;
    // Joining registers nothing, so undo goes back to before the earlier change. After a stroke at
    // 10000, a change at 10400 joins it and moves the window on; one at 10950 is 550 ms later,
    // past the 500, and starts a step. A change at 11800 joins that one, since after a non-stroke
    // the window is 1000 ms.
    if (!fromStroke && at - m_lastChange < window && m_canvasUndo.canUndo()
        && m_canvasUndo.undoActionName() == drawingAction) {
        m_lastChange = at;
        return;
    }
    m_lastChange = at;
    m_lastChangeWasStroke = fromStroke;
    const QHInkDrawing back = *previous;
    registerStep(drawingAction, [back](QHPaperDrawingViewController &editor) { editor.restore(back); });
}

// Registers one undo step as a group of its own. The step receives the editor as an argument,
// checked through the QPointer, so callers need not capture this.
void QHPaperDrawingViewController::registerStep(
    const QString &actionName, std::function<void(QHPaperDrawingViewController &)> step)
{
    const QPointer<QHPaperDrawingViewController> self(this);
    m_canvasUndo.beginUndoGrouping(actionName);
    m_canvasUndo.registerUndo(this, [self, step = std::move(step)] {
        if (self)
            step(*self);
    });
    m_canvasUndo.endUndoGrouping();
}

// Replaces the drawing without leaving a change for recordChange to register; callers register
// their own step. The flag covers signals sent during the call, and m_lastSet covers those that
// follow within the settle window. Resetting m_lastChange keeps the next change from joining a
// step made before the replacement. The visible frame is taken beforehand and put back unless the
// page is to be fitted.
void QHPaperDrawingViewController::setMarkup(const QHInkDrawing &markup, bool fitsPage)
{
    const QRectF visible = m_canvas->visibleFrame();
    m_isSettingMarkup = true;
    m_canvas->setMarkup(markup);
    m_isSettingMarkup = false;
    m_shownMarkup = m_canvas->markup();
    m_lastSet = now();
    m_lastChange = distantPast;
    if (fitsPage)
        fitPage(false);
    else
        m_canvas->setVisibleFrame(visible);
}

void QHPaperDrawingViewController::restore(const QHInkDrawing &markup)
{
    // The present state has to be caught before setMarkup replaces it, because the opposite step
    // returns to it.
    const QHInkDrawing current = m_canvas->markup();
    setMarkup(markup, false);
    registerStep(drawingAction, [current](QHPaperDrawingViewController &editor) { editor.restore(current); });
}

// Shows one drawing and registers the step back to the other. The step calls this method again
// with the two exchanged, so undo and redo can alternate for as long as needed, with the same name
// and the same fitting.
void QHPaperDrawingViewController::swapMarkup(
    const QHInkDrawing &to, const QHInkDrawing &from, const QString &actionName, bool fitsPage)
{
    setMarkup(to, fitsPage);
    registerStep(actionName, [to, from, actionName, fitsPage](QHPaperDrawingViewController &editor) {
        editor.swapMarkup(from, to, actionName, fitsPage);
    });
}

void QHPaperDrawingViewController::clearPage()
{
    const QHInkDrawing current = m_canvas->markup();
    QHInkDrawing empty;
    // Only the page is carried over, so text boxes go with the strokes while the sheet keeps its
    // size.
    empty.page = current.page;
    setMarkup(empty, true);
    const QString name = QStringLiteral("Clear Page");
    registerStep(name, [current, empty, name](QHPaperDrawingViewController &editor) {
        editor.swapMarkup(current, empty, name, true);
    });
}

// Returns true when the key is used up, which includes a stroke under way, a pending finish and an
// empty undo stack, where it beeps; false leaves the key to a text field.
bool QHPaperDrawingViewController::undoKey(bool redo)
{
    // The name field undoes its own typing.
    if (qobject_cast<QLineEdit *>(QApplication::focusWidget()) && QApplication::focusWidget()->window() == window())
        return false;
    if (m_strokeInFlight || isBusy)
        return true;
    if (redo ? m_canvasUndo.canRedo() : m_canvasUndo.canUndo()) {
        if (redo)
            m_canvasUndo.redo();
        else
            m_canvasUndo.undo();
    } else {
        QApplication::beep();
    }
    return true;
}

// ---- Paper ----

void QHPaperDrawingViewController::paperClicked()
{
    if (isBusy)
        return;
    if (m_paperPopover && m_paperPopover->isVisible()) {
        m_paperPopover->close();
        return;
    }
    // Clearing is offered according to the ink at the moment of opening. A new chooser is made
    // each time, so it starts from the current paper.
    auto *chooser = new QHPaperChooserViewController(m_drawingPaper, hasInk());
    const QPointer<QHPaperDrawingViewController> self(this);
    chooser->onChange = [self](const QHDrawingPaper &paper) {
        if (self)
            self->paperChanged(paper);
    };
    chooser->onClear = [self] {
        if (!self)
            return;
        self->clearPage();
        // clearPage comes first; the popover is then closed, and its closed signal gives the focus
        // back to the canvas.
        if (self->m_paperPopover)
            self->m_paperPopover->close();
    };
    if (m_paperPopover)
        m_paperPopover->deleteLater();
    auto *popover = new QHPopover(this);
    popover->setBehavior(QHPopover::Behavior::transient);
    popover->setPalette(palette());
    popover->setContentWidget(chooser);
    popover->setContentSize(chooser->sizeHint());
    connect(popover, &QHPopover::closed, this, &QHPaperDrawingViewController::focusCanvasNow);
    m_paperPopover = popover;
    popover->showRelativeTo(m_paperButton->rect(), m_paperButton, Qt::BottomEdge);
}

// The new paper shows at once and also becomes the default for new drawings. It registers no undo
// step, and a later Cancel does not put the default back.
void QHPaperDrawingViewController::paperChanged(const QHDrawingPaper &paper)
{
    m_drawingPaper = paper;
    m_canvas->pageView()->setPaper(paper);
    QHDrawingPaper::setDefaultPaper(paper, QHUserDefaults::standard());
    applyPaperAppearance();
}

// ---- Finishing ----

void QHPaperDrawingViewController::cancelClicked()
{
    if (isBusy)
        return;
    if (onFinish)
        onFinish({ Finish::Kind::cancel, {} });
}

void QHPaperDrawingViewController::doneClicked()
{
    if (isBusy)
        return;
    if (!m_strokeInFlight) {
        finish();
        return;
    }
    // The pointer still holds a stroke, so Done waits for up to strokeWait. If the stroke ends in
    // time, didChangeMarkup finishes the editor and the timer finds nothing left to do.
    isBusy = true;
    updateButtons();
    m_doneIsWaiting = true;
    const QPointer<QHPaperDrawingViewController> self(this);
    QTimer::singleShot(strokeWait, this, [self] {
        if (!self || !self->m_doneIsWaiting)
            return;
        // The pointer still holds the stroke: it ends here, and its change finishes the editor.
        self->m_canvas->finishStroke();
        // finishStroke can run didChangeMarkup before it returns, and onFinish may destroy the
        // editor, so both conditions are tested again. The lines below serve a stroke that ended
        // without a change.
        if (!self || !self->m_doneIsWaiting)
            return;
        self->m_doneIsWaiting = false;
        self->isBusy = false;
        self->updateButtons();
        self->finish();
    });
}

// Ctrl+W acts as Done and not as Cancel, so closing by key does not throw the drawing away.
bool QHPaperDrawingViewController::closeKey()
{
    doneClicked();
    return true;
}

void QHPaperDrawingViewController::finish()
{
    if (!onFinish)
        return;
    const QHInkDrawing markup = m_canvas->markup();
    // Keep needs an unchanged drawing and unchanged paper. Strokes as before on a new paper are
    // saved, since the paper is part of the picture.
    if (m_existing && markup == *m_existing && m_openedPaper && m_drawingPaper == *m_openedPaper) {
        onFinish({ Finish::Kind::keep, {} });
        return;
    }
    // This comes after the keep test, so an empty drawing opened and left alone is reported as
    // kept; one without ink that is new or was changed ends as a cancel.
    if (isNullOrEmpty(markup.bounds())) {
        onFinish({ Finish::Kind::cancel, {} });
        return;
    }
    onFinish({ Finish::Kind::save, markup });
}

// The pair holds the PNG first and the ink second, the reverse of the order in which they are
// made. Both are QByteArray, so the compiler does not notice if a caller exchanges them.
std::pair<QByteArray, QByteArray> QHPaperDrawingViewController::encodeDrawing(
    const QHInkDrawing &markup, const QHDrawingPaper &paper)
{
    const QByteArray ink = markup.write();
    const QByteArray png = QHDrawingRenderer::pngData(
        markup.bounds(), markup.page, paper, [&markup](QPainter &painter) { markup.paint(painter); });
    return { png, ink };
}

void QHPaperDrawingViewController::showAlert(const QString &title, const QString &message)
{
    showAlert(this, title, message);
}

void QHPaperDrawingViewController::showAlert(QWidget *view, const QString &title, const QString &reason)
{
    if (!view || !view->window()->isVisible())
        return;
    QHAlert alert;
    alert.messageText = title;
    // A reason such as "disk is full" is shown as "Disk is full"; the test for empty text is
    // needed because there is no first character to change.
    alert.informativeText = reason;
    if (!alert.informativeText.isEmpty())
        alert.informativeText[0] = alert.informativeText.at(0).toUpper();
    alert.style = QHAlert::Style::warning;
    qhBeginAlertSheet(alert, view);
}

void QHPaperDrawingViewController::showSaveAlert(const QString &description)
{
    // Ends the busy state before the alert, so the user returns to a working editor with the
    // drawing still in it and can press Done again.
    isBusy = false;
    updateButtons();
    showAlert(QStringLiteral("Couldn't Save the Drawing"), description);
}

// ---- Handwriting to text ----

void QHPaperDrawingViewController::convertToText()
{
    if (isBusy || isReading)
        return;
    const QHInkDrawing selection = m_canvas->selectedMarkup();
    // A selection whose bounds have no area is set aside, and the whole drawing is read instead.
    const bool fromSelection = m_canvas->hasSelection() && !isNullOrEmpty(selection.bounds());
    const QHInkDrawing chosen = fromSelection ? selection : m_canvas->markup();
    const QRectF writing = chosen.bounds();
    if (isNullOrEmpty(writing)) {
        showNotice(
            QStringLiteral("Nothing to Read"), QStringLiteral("Write something first, or select the writing to read."));
        return;
    }
    isReading = true;
    m_convertButton->setEnabled(false);
    m_convertButton->setText(QStringLiteral("Reading…"));
    readHandwriting(chosen, fromSelection, writing);
}

// Reads the words away from the main thread and takes up the result in the second callback. The
// work gets its own copy of the drawing, so the user can go on drawing while it runs, and the
// result belongs to the drawing as it was at the click.
void QHPaperDrawingViewController::readHandwriting(
    const QHInkDrawing &markup, bool fromSelection, const QRectF &writingFrame)
{
    const QPointer<QHPaperDrawingViewController> self(this);
    qhOffMain(
        this,
        [markup] {
            return QHHandwritingReader::words(markup.strokes.size(), [markup]() -> std::optional<QImage> {
                try {
                    // The strokes are painted on plain white without a page, whatever paper is
                    // chosen, so lines and paper colour do not get in the way of reading.
                    return QHDrawingRenderer::image(markup.bounds(), std::nullopt, QHDrawingPaper::plainWhite(),
                        [&markup](QPainter &painter) { markup.paint(painter); });
                } catch (const QHDrawingRenderer::Failure &) {
                    // A picture that cannot be made counts as no picture, so the exception does
                    // not leave the worker.
                    return std::nullopt;
                }
            });
        },
        [self, fromSelection, writingFrame](const std::optional<QHHandwritingReader::Words> &words) {
            if (!self)
                return;
            self->isReading = false;
            // Done may have been pressed while the reading ran, so the button comes back only if
            // the editor is not busy.
            self->m_convertButton->setEnabled(!self->isBusy);
            self->m_convertButton->setText(QStringLiteral("Convert to Text"));
            if (words) {
                self->reviewText(words->text, writingFrame);
                return;
            }
            self->showNotice(QStringLiteral("No Handwriting Found"),
                fromSelection ? QStringLiteral("No words were recognised in the selection.")
                              : QStringLiteral("No words were recognised in the drawing."));
        });
}

void QHPaperDrawingViewController::showNotice(const QString &title, const QString &message)
{
    if (!window() || !window()->isVisible())
        return;
    QHAlert alert;
    alert.messageText = title;
    alert.informativeText = message;
    const QPointer<QHPaperDrawingViewController> self(this);
    qhBeginAlertSheet(alert, this, [self](int) {
        if (self)
            self->focusCanvasNow();
    });
}

void QHPaperDrawingViewController::reviewText(const QString &text, const QRectF &writingFrame)
{
    if (!window() || !window()->isVisible())
        return;
    auto *review = new QDialog(window());
    review->setObjectName(QStringLiteral("convertReview"));
    review->setWindowTitle(QStringLiteral("Convert to Text"));
    review->setWindowModality(Qt::WindowModal);
    // The dialog deletes itself when closed. open() below returns at once, so the answer arrives
    // through the clicked handler and not as a return value.
    review->setAttribute(Qt::WA_DeleteOnClose);
    auto *column = new QVBoxLayout(review);
    auto *title = new QLabel(QStringLiteral("Convert to Text"), review);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    auto *explanation = new QLabel(QStringLiteral("Check the words, and change them if they're not right.")
            + (offersAddToNote ? QStringLiteral(" Add to Note puts them under the drawing when you press Done. Add to "
                                                "Drawing puts them in a text box under the writing.")
                               : QStringLiteral(" Add to Drawing puts them in a text box under the writing.")),
        review);
    explanation->setWordWrap(true);
    explanation->setTextFormat(Qt::PlainText);
    column->addWidget(explanation);
    auto *field = new QPlainTextEdit(review);
    field->setObjectName(QStringLiteral("reviewText"));
    field->setPlainText(text);
    field->setFixedSize(380, 96);
    QFont font = field->font();
    font.setPointSizeF(font.pointSizeF() + 1);
    field->setFont(font);
    column->addWidget(field);
    auto *buttons = new QDialogButtonBox(review);
    QPushButton *toNote = nullptr;
    if (offersAddToNote) {
        toNote = buttons->addButton(QStringLiteral("Add to Note"), QDialogButtonBox::AcceptRole);
        toNote->setObjectName(QStringLiteral("addToNote"));
    }
    QPushButton *toDrawing = buttons->addButton(QStringLiteral("Add to Drawing"), QDialogButtonBox::AcceptRole);
    toDrawing->setObjectName(QStringLiteral("addToDrawing"));
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelReview"));
    column->addWidget(buttons);
    const QPointer<QHPaperDrawingViewController> self(this);
    connect(buttons, &QDialogButtonBox::clicked, review,
        [self, review, field, toNote, toDrawing, writingFrame](QAbstractButton *chosen) {
            // The text is taken before the dialog closes, and the present wording counts, not the
            // words first recognised.
            const QString answer = QHUnicode::trimmedWhitespaceAndNewlines(field->toPlainText());
            review->close();
            if (!self)
                return;
            self->focusCanvasNow();
            if (answer.isEmpty())
                return;
            // toNote is null when adding to the note is not offered, and a clicked button is not
            // null, so the comparison is simply false then. Cancel matches neither branch and
            // changes nothing.
            if (chosen == toNote)
                self->textForNote.append(answer);
            else if (chosen == toDrawing)
                self->addTextBox(answer, writingFrame);
        });
    m_review = review;
    review->open();
    field->setFocus();
}

// Puts the reviewed words into the drawing as a text box placed from the frame of the writing, in
// one undo step. The ink itself stays.
void QHPaperDrawingViewController::addTextBox(const QString &text, const QRectF &writingFrame)
{
    const QHInkDrawing before = m_canvas->markup();
    const QRectF page = pageRect();
    const int lines = int(text.split(u'\n').size());
    const double size = QHHandwritingReader::fontSize(writingFrame.height(), lines);
    const QFontMetricsF metrics(QHInkDrawing::textBoxFont(size));
    // The text wraps at nine tenths of the page's width, and the huge height leaves the number of
    // lines free.
    const QRectF measured = metrics.boundingRect(
        QRectF(0, 0, 0.9 * page.width(), std::numeric_limits<int>::max() / 2.0), Qt::TextWordWrap, text);
    // Rounding up keeps a fraction from being cut off, and the extra 24 and 16 leave room around
    // the text: 199.3 by 37.5 becomes 224 by 54.
    const QSizeF boxSize(std::ceil(measured.width()) + 24, std::ceil(measured.height()) + 16);
    QHInkDrawing after = before;
    after.textBoxes.append(
        { text, QHHandwritingReader::textBoxFrame(boxSize, writingFrame, page, 12), size, 0xff000000 });
    setMarkup(after, false);
    const QString name = QStringLiteral("Convert to Text");
    // The step takes the drawing without the box as its target and the one with it as the way
    // back, and it keeps the visible frame both times.
    registerStep(name,
        [before, after, name](QHPaperDrawingViewController &editor) { editor.swapMarkup(before, after, name, false); });
}
