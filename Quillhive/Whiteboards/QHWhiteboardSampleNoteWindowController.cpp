/*
 * Shows a sample note in a read-only window and keeps the open windows findable by note id. show()
 * looks the id up in a shared registry, and builds, registers and places a window when it finds
 * none. The constructor lays out the banner and the text; applyTheme() then colours them and
 * renders the note, and runs again on a theme change. Closing takes the window out of the registry
 * before Qt deletes it.
 */
#include "Quillhive/Whiteboards/QHWhiteboardSampleNoteWindowController.h"

#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/EditorLayout/macOSMarkupRenderer.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QScreen>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextFrame>
#include <QVBoxLayout>

namespace {

// The open windows by note id. The registry does not own them: a window is deleted on close, so
// closeEvent() and the destructor have to take its pointer out.
QHash<QUuid, QHWhiteboardSampleNoteWindowController *> &registry()
{
    static QHash<QUuid, QHWhiteboardSampleNoteWindowController *> windows;
    return windows;
}

void setBackground(QWidget *widget, const QColor &colour)
{
    // Both roles get the colour because a plain widget fills itself with Window and a text edit's
    // viewport with Base.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Base, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

QHWhiteboardSampleNoteWindowController *QHWhiteboardSampleNoteWindowController::windowFor(const QUuid &noteID)
{
    return registry().value(noteID);
}

QList<QHWhiteboardSampleNoteWindowController *> QHWhiteboardSampleNoteWindowController::openWindows()
{
    return registry().values();
}

QHWhiteboardSampleNoteWindowController *QHWhiteboardSampleNoteWindowController::show(
    const QHWhiteboardSamples::Note &note)
{
    // A window found here keeps the note it was made with; the one passed in then serves for its
    // id alone.
    QHWhiteboardSampleNoteWindowController *window = windowFor(note.id);
    if (!window) {
        window = new QHWhiteboardSampleNoteWindowController(note);
        registry().insert(note.id, window);
        // Placed before it is shown, while the window the note was opened from is still the active
        // one that place() measures from.
        window->place();
    }
    // Qualified, because the static show(note) hides QWidget's own show().
    window->QWidget::show();
    window->raise();
    window->activateWindow();
    return window;
}

QHWhiteboardSampleNoteWindowController::QHWhiteboardSampleNoteWindowController(const QHWhiteboardSamples::Note &note)
    : QWidget(nullptr, Qt::Window)
    , m_note(note)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("sampleNoteWindow"));
    setWindowTitle(note.title);
    setMinimumSize(360, 300);
    resize(contentWidth, contentHeight);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_banner = new QWidget(this);
    m_banner->setObjectName(QStringLiteral("sampleBanner"));
    auto *row = new QHBoxLayout(m_banner);
    row->setContentsMargins(14, 9, 14, 9);
    row->setSpacing(8);
    m_bannerIcon = new QLabel(m_banner);
    m_bannerIcon->setFixedWidth(16);
    row->addWidget(m_bannerIcon, 0, Qt::AlignVCenter);
    m_bannerLabel = new QLabel(bannerText, m_banner);
    m_bannerLabel->setWordWrap(true);
    QFont small = m_bannerLabel->font();
    small.setPixelSize(12);
    m_bannerLabel->setFont(small);
    row->addWidget(m_bannerLabel, 1);
    column->addWidget(m_banner);

    m_textView = new QTextEdit(this);
    m_textView->setObjectName(QStringLiteral("sampleNoteText"));
    m_textView->setReadOnly(true);
    m_textView->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_textView->setFrameShape(QFrame::NoFrame);
    m_textView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textView->setLineWrapMode(QTextEdit::WidgetWidth);
    column->addWidget(m_textView, 1);

    applyTheme();
    // The handler captures this, so the destructor has to remove the observer.
    m_themeObserver = QHNotificationCenter::defaultCenter().addObserver(qhThemeChanged, this,
        QHNotificationCenter::Delivery::mainThread, [this](const QHNotification &) { applyTheme(); });
}

QHWhiteboardSampleNoteWindowController::~QHWhiteboardSampleNoteWindowController()
{
    QHNotificationCenter::defaultCenter().removeObserver(m_themeObserver);
    // closeEvent() may have removed the entry already, and a new window for the same note may have
    // been registered since; the comparison leaves that one in place.
    if (registry().value(m_note.id) == this)
        registry().remove(m_note.id);
}

void QHWhiteboardSampleNoteWindowController::applyTheme()
{
    const QHTheme &theme = QHTheme::shared();
    setBackground(this, theme.backgroundText());
    setBackground(m_textView, theme.backgroundText());
    setBackground(m_textView->viewport(), theme.backgroundText());
    setBackground(m_banner, theme.bannerAccentBackground());
    QPalette labelPalette = m_bannerLabel->palette();
    labelPalette.setColor(QPalette::WindowText, theme.bodyText());
    m_bannerLabel->setPalette(labelPalette);
    m_bannerIcon->setPixmap(QHSymbolImage::tinted(
        QHSymbolImage::templateImage(QStringLiteral("rectangle.connected.to.line.below"), 16, devicePixelRatioF()),
        theme.lightText()));

    const QFont font = QHEditorSettings::shared().bodyFont();
    m_textView->setFont(font);
    QTextDocument *document = m_textView->document();
    // Clearing also drops the root frame's format, so the insets are set again on each run. The
    // document margin goes first, because setting it overwrites the root frame's margins.
    document->clear();
    document->setDocumentMargin(0);
    QTextFrameFormat inset = document->rootFrame()->frameFormat();
    inset.setLeftMargin(24);
    inset.setRightMargin(24);
    inset.setTopMargin(20);
    inset.setBottomMargin(20);
    document->rootFrame()->setFrameFormat(inset);
    QTextCursor cursor(document);
    macOSMarkupRenderer::insert(cursor, macOSMarkupRenderer().renderText(m_note.body, font));
    // Inserting leaves the text to be read from its top; a theme change scrolls back there too.
    m_textView->moveCursor(QTextCursor::Start);
}

void QHWhiteboardSampleNoteWindowController::place()
{
    const QWidget *active = QApplication::activeWindow();
    if (active && active != this) {
        // The board the note was opened from, as a rule: the note sits 40 points in from its
        // top-left corner, kept on the screen.
        QPoint topLeft = active->frameGeometry().topLeft() + QPoint(40, 40);
        if (const QScreen *screen = active->screen()) {
            const QRect visible = screen->availableGeometry();
            // With a screen area from 0 to 1919, a window 560 wide may start at 1359 at most, so a
            // wished x of 1540 becomes 1359. The inner max keeps the upper bound from falling
            // below the lower one when the window is larger than the screen, which std::clamp does
            // not allow.
            topLeft.setX(std::clamp(topLeft.x(), visible.left(), std::max(visible.left(), visible.right() - width())));
            topLeft.setY(std::clamp(topLeft.y(), visible.top(), std::max(visible.top(), visible.bottom() - height())));
        }
        move(topLeft);
        return;
    }
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

// The entry goes at once, while the deletion comes after this handler, so a show() in between
// makes a new window instead of raising the closing one.
void QHWhiteboardSampleNoteWindowController::closeEvent(QCloseEvent *event)
{
    // Nothing to save: the note cannot be changed.
    if (registry().value(m_note.id) == this)
        registry().remove(m_note.id);
    QWidget::closeEvent(event);
}
