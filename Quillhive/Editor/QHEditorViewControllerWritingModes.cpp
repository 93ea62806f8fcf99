// The editor's writing aids: typewriter scrolling and focus dimming (through its focus mode
// controller), zen mode, the show-Markdown switch with the caret kept out of hidden syntax,
// spelling, parts-of-speech colouring with its pill, the status bar's visibility rule and the
// Focus menu's commands.

#include "QHEditorViewController.h"

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/Rendering/QHHiddenMarkdown.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUndoManager.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/Themes/QHEditorColors.h"
#include "Quillhive/Editor/QHEditorStatusBar.h"
#include "Quillhive/Editor/QHFocusModeController.h"
#include "Quillhive/Editor/QHPartsOfSpeechController.h"
#include "Quillhive/EditorLayout/macOSLayoutManager.h"
#include "Quillhive/EditorLayout/macOSMarkupRenderer.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/Settings/QHEditorSettings.h"

#include <QAction>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QTimer>

#include <cmath>

namespace {

// The stored switch that toggleSpelling flips and writes back.
const QString spellingEnabledKey = QStringLiteral("spellingEnabled");
// updateFocusMenuTitle compares menu titles with both spellings, so a menu that already carries
// the dot is still found and can lose it again. A change to one title has to be made in the other
// as well.
const QString focusMenuTitle = QStringLiteral("Focus");
const QString focusMenuMarkedTitle = QStringLiteral("\u25CF Focus");

// The pill over the text that says colouring is on; a click anywhere on it turns colouring off.
class PartsOfSpeechPill : public QWidget {
public:
    PartsOfSpeechPill(QWidget *parent, std::function<void()> clicked)
        : QWidget(parent)
        , m_clicked(std::move(clicked))
    {
        // The style sheet below selects by this object name, so the border and background stay on
        // the pill and do not spread to the two labels inside it.
        setObjectName(QStringLiteral("partsOfSpeechPill"));
        // A plain QWidget subclass does not paint a style sheet background without this attribute.
        setAttribute(Qt::WA_StyledBackground, true);
        const QColor orange = QHEditorColors::withAlpha(QHEditorColors::systemOrange(), 0.15);
        const QColor grey = QHEditorColors::withAlpha(QHEditorColors::systemGray(), 0.4);
        setStyleSheet(
            QStringLiteral("#partsOfSpeechPill { background: %1; border: 1px solid %2; border-radius: 13px; }")
                .arg(orange.name(QColor::HexArgb), grey.name(QColor::HexArgb)));
        // Twice the 13 px corner radius, which makes the ends round. placePartsOfSpeechPill sets
        // the same 26, so the two numbers and the radius belong together.
        setFixedHeight(26);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 0, 12, 0);
        row->setSpacing(4);
        auto *close = new QLabel(QStringLiteral("\u00D7"), this);
        QFont closeFont = close->font();
        closeFont.setPointSizeF(13);
        closeFont.setWeight(QFont::Medium);
        close->setFont(closeFont);
        auto *title = new QLabel(QStringLiteral("Parts of Speech"), this);
        QFont titleFont = title->font();
        titleFont.setPointSizeF(11);
        titleFont.setWeight(QFont::Medium);
        title->setFont(titleFont);
        QPalette palette = title->palette();
        palette.setColor(QPalette::WindowText, QHEditorColors::secondaryLabel());
        title->setPalette(palette);
        // The palette was copied into the title by the call above, so reusing the variable for the
        // cross leaves the title's colour as it is.
        palette.setColor(QPalette::WindowText, QHEditorColors::tertiaryLabel());
        close->setPalette(palette);
        row->addWidget(close);
        row->addWidget(title);
        setCursor(Qt::PointingHandCursor);
        adjustSize();
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Only a release inside the pill counts, so pressing and then dragging off it cancels the
        // click.
        if (rect().contains(event->position().toPoint()) && m_clicked)
            m_clicked();
    }

private:
    std::function<void()> m_clicked;
};

qreal opacityOf(QWidget *widget)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    return effect ? effect->opacity() : 1;
}

void fade(QWidget *widget, qreal to, std::function<void()> done = {})
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        effect->setOpacity(0);
        widget->setGraphicsEffect(effect);
    }
    // No start value is set, so the animation sets out from whatever opacity the effect has when
    // it starts. It belongs to the widget and deletes itself when it stops.
    auto *animation = new QPropertyAnimation(effect, "opacity", widget);
    animation->setDuration(200);
    animation->setEndValue(to);
    // The widget is the connection's context, so the callback is dropped if the widget is
    // destroyed before the animation ends.
    if (done)
        QObject::connect(animation, &QPropertyAnimation::finished, widget, std::move(done));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

// ---- Set-up ----

void QHEditorViewController::installWritingAids()
{
    // The parts-of-speech controller is built first because the focus controller is handed a plain
    // pointer to it below. Each controller loads its settings before its onStateChange is set, so
    // loading cannot reach these callbacks.
    m_posController = std::make_unique<QHPartsOfSpeechController>(m_textView);
    m_posController->loadFromSettings();
    // The callbacks and deferred blocks hold this guarded pointer and return early once the editor
    // has been destroyed.
    QPointer<QHEditorViewController> self(this);
    m_posController->onStateChange = [self] {
        if (!self)
            return;
        // Colouring the whole text took the dimming away: only the focused paragraphs keep colours.
        if (self->m_focusController && self->m_focusController->isDimming()) {
            // Here and wherever focus is rebuilt in this class, the remembered range is cleared
            // before refreshFocus, so the refresh does not start from a range that belongs to the
            // earlier styling.
            self->m_focusController->setFocusedRange(std::nullopt);
            self->m_focusController->refreshFocus();
        }
        self->refreshPartsOfSpeechPill();
        self->updateFocusMenuTitle();
    };
    m_focusController = std::make_unique<QHFocusModeController>(m_textView);
    m_focusController->setPartsOfSpeech(m_posController.get());
    m_focusController->loadFromSettings();
    m_focusController->onStateChange = [self] {
        if (!self)
            return;
        self->m_statusBar->updateFocusLabel(self->m_focusController.get());
        self->updateFocusMenuTitle();
    };
    // Since the settings were loaded before the callbacks existed, the pill, the status bar label
    // and the menu title are brought into line once by hand, on the next turn of the event loop.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->refreshPartsOfSpeechPill();
        self->m_statusBar->updateFocusLabel(self->m_focusController.get());
        self->updateFocusMenuTitle();
    });

    // A note being attached: nothing recentres or dims until it is shown.
    connect(this, &QHEditorViewController::noteWillAttach, this, [this] { m_focusController->setSuppressed(true); });
    // The order matters: the status bar is settled and the text coloured while focus is still
    // suppressed, and the suppression is lifted one event loop turn later. Dimming is then rebuilt
    // on top of the finished colours.
    connect(this, &QHEditorViewController::notePresented, this, [this] {
        refreshStatusBarForExternalFile();
        m_posController->colourAll();
        QPointer<QHEditorViewController> self(this);
        QTimer::singleShot(0, this, [self] {
            if (!self)
                return;
            self->m_focusController->setSuppressed(false);
            self->m_statusBar->updateFocusLabel(self->m_focusController.get());
            if (self->m_focusController->isDimming()) {
                self->m_focusController->setFocusedRange(std::nullopt);
                self->m_focusController->refreshFocus();
            }
        });
    });
    // Selection changes that arrive while a note is being attached are skipped. The deferred block
    // above makes up for them with one full refresh after it lifts the suppression.
    connect(m_textView, &QHEditorTextView::selectionChanged, this, [this] {
        if (m_focusController->isDimming() && !m_focusController->isSuppressed())
            m_focusController->refreshFocus();
    });
    // Delivery on the main thread is required because showMarkdownChanged repaints widgets, which
    // Qt allows only there.
    QHNotificationCenter::defaultCenter().addObserver(QHHiddenMarkdown::showMarkdownChangedNotification(), this,
        QHNotificationCenter::Delivery::mainThread, [this](const QHNotification &) { showMarkdownChanged(); });
    registerWritingCommands();
}

// Each command name is paired with an action and, where the menu item shows state, an updater that
// sets its tick or text. The updaters capture plain pointers to both controllers, so
// installWritingAids calls this last, when both exist, and neither may be replaced while the
// handlers are registered.
void QHEditorViewController::registerWritingCommands()
{
    using Handler = QHCommandRouter::Handler;
    // Wraps a state reader as an updater. The state is read each time the updater runs, not when
    // the handlers are registered, so the tick follows the current value.
    const auto checked = [](std::function<bool()> state) {
        return [state](QAction *item) {
            item->setCheckable(true);
            item->setChecked(state());
            return true;
        };
    };
    QHFocusModeController *focus = m_focusController.get();
    QHPartsOfSpeechController *pos = m_posController.get();
    using Mode = QHFocusModeController::FocusMode;
    QHCommandRouter::Handlers handlers {
        { QStringLiteral("toggleTypewriterScrolling:"),
            Handler { [this](QAction *) { toggleTypewriterScrolling(); },
                checked([focus] { return focus->typewriterEnabled(); }) } },
        { QStringLiteral("setTypewriterPosition:"),
            Handler { [this](QAction *item) {
                         // The position travels in the menu item's data; without an item there is
                         // nothing to set.
                         if (item)
                             setTypewriterPosition(item->data().toDouble());
                     },
                {} } },
        { QStringLiteral("setFocusParagraph:"), Handler { [this](QAction *) { setFocusParagraph(); }, checked([focus] {
                                                             return focus->focusMode() == Mode::paragraph;
                                                         }) } },
        { QStringLiteral("setFocusSentence:"), Handler { [this](QAction *) { setFocusSentence(); }, checked([focus] {
                                                            return focus->focusMode() == Mode::sentence;
                                                        }) } },
        { QStringLiteral("toggleZenMode:"),
            Handler { [this](QAction *) { toggleZenMode(); }, checked([focus] { return focus->zenMode(); }) } },
        { QStringLiteral("toggleShowMarkdown:"), Handler { [this](QAction *) { toggleShowMarkdown(); }, checked([] {
                                                              // The tick is the inverse of isOn, because isOn
                                                              // means that Markdown syntax is being hidden.
                                                              return !QHHiddenMarkdown::isOn();
                                                          }) } },
        { QStringLiteral("toggleSpelling:"), Handler { [this](QAction *) { toggleSpelling(); }, checked([this] {
                                                          return m_textView->isContinuousSpellCheckingEnabled();
                                                      }) } },
        { QStringLiteral("togglePartsOfSpeechEnabled:"),
            Handler {
                [this](QAction *) { togglePartsOfSpeechEnabled(); }, checked([pos] { return pos->isEnabled(); }) } },
        { QStringLiteral("togglePartOfSpeech:"),
            Handler { [this](QAction *item) { togglePartOfSpeech(item ? QHCommandRouter::tag(item) : -1); },
                [pos](QAction *item) {
                    // A menu tag that maps to no part of speech leaves the item unticked, and
                    // togglePartOfSpeech ignores such a tag too.
                    const std::optional<QHPartsOfSpeechController::Tag> tag
                        = QHPartsOfSpeechController::tagForMenuTag(QHCommandRouter::tag(item));
                    item->setCheckable(true);
                    item->setChecked(tag && pos->selectedTags().contains(*tag));
                    return true;
                } } },
        { QStringLiteral("clearPartsOfSpeech:"), Handler { [this](QAction *) { clearPartsOfSpeech(); }, {} } },
        { QStringLiteral("toggleStatusBar:"),
            Handler { [](QAction *) {
                         // Only the setting is written here. applyStatusBarVisibility is the
                         // method that turns it into a shown or hidden bar, and it holds back
                         // during zen mode.
                         QHEditorSettings::shared().setStatusBarVisible(!QHEditorSettings::shared().statusBarVisible());
                     },
                [](QAction *item) {
                    // This item tells its state through its wording instead of a tick.
                    item->setText(QHEditorSettings::shared().statusBarVisible() ? QStringLiteral("Hide Status Bar")
                                                                                : QStringLiteral("Show Status Bar"));
                    return true;
                } } },
    };
    QHCommandRouter::registerHandlers(this, handlers);
}

QHEditorFocusMode *QHEditorViewController::focusController() const
{
    return m_focusController.get();
}

// With a range only its paragraphs are recoloured; without one the whole text is. Colouring has to
// come before the focus refresh, because fresh colours replace the dimming.
void QHEditorViewController::refreshWritingAids(std::optional<QHRange> range)
{
    if (m_posController && m_posController->isActive()) {
        if (range)
            m_posController->colourParagraphs(*range);
        else
            m_posController->colourAll();
    }
    if (m_focusController && m_focusController->isDimming()) {
        m_focusController->setFocusedRange(std::nullopt);
        m_focusController->refreshFocus();
    }
}

// ---- Typewriter and focus ----

void QHEditorViewController::toggleTypewriterScrolling()
{
    m_focusController->setTypewriterEnabled(!m_focusController->typewriterEnabled());
}

void QHEditorViewController::setTypewriterPosition(double value)
{
    // The value is rounded to a whole step, so 2.4 becomes 2 and 2.5 becomes 3. If that step is
    // already stored, nothing is written and the text does not move.
    const qint64 step = qint64(std::round(value));
    QHEditorSettings &settings = QHEditorSettings::shared();
    if (step == settings.typewriterPositionStep())
        return;
    // The step is stored before recentring, since recentreCaretLine takes no position of its own.
    settings.setTypewriterPositionStep(step);
    if (m_focusController->typewriterEnabled())
        m_focusController->recentreCaretLine();
}

void QHEditorViewController::setFocusParagraph()
{
    using Mode = QHFocusModeController::FocusMode;
    // Choosing the mode that is already on turns focus off; choosing it while sentence focus is on
    // switches straight over, so the two modes exclude each other.
    m_focusController->setFocusMode(m_focusController->focusMode() == Mode::paragraph ? Mode::off : Mode::paragraph);
}

void QHEditorViewController::setFocusSentence()
{
    using Mode = QHFocusModeController::FocusMode;
    m_focusController->setFocusMode(m_focusController->focusMode() == Mode::sentence ? Mode::off : Mode::sentence);
}

// ---- Zen mode ----

void QHEditorViewController::toggleZenMode()
{
    // The controller holds the zen state, and applyZenMode carries it to the layout, renderer and
    // status bar. The controller is switched first because the status bar rule in
    // applyStatusBarVisibility asks it.
    const bool on = !m_focusController->zenMode();
    m_focusController->setZenMode(on);
    // Run by hand so that the focus label and the menu title are refreshed before the layout
    // changes.
    if (m_focusController->onStateChange)
        m_focusController->onStateChange();
    applyZenMode(on);
}

// Expects the controller to have been switched already, as toggleZenMode and showEvent do; it does
// not change the controller itself.
void QHEditorViewController::applyZenMode(bool on)
{
    m_textView->layoutManager().setZenMode(on);
    // Restyling goes through every paragraph, so it is done only when the renderer is not yet in
    // the wanted state.
    if (m_documentModel && m_documentModel->renderer().zenMode() != on) {
        m_documentModel->renderer().setZenMode(on);
        m_documentModel->restyleAllParagraphs();
    }
    emit zenModeChanged(on);
    applyZenStatusBar(on);
    // The properties block leaves the text in zen mode and comes back afterwards.
    refreshPropertiesBlock();
    m_textView->viewport()->update();
}

bool QHEditorViewController::isShowingExternalFile() const
{
    const QHDocument *document = currentDocument();
    return document && (document->isExternalBike || document->isExternalPlain);
}

void QHEditorViewController::applyZenStatusBar(bool on)
{
    // Minimal mode applies only in zen mode, and only if the writer has not asked to keep the
    // toolbar there.
    m_statusBar->setMinimalMode(on && !QHEditorSettings::shared().showToolbarInZen());
    if (on) {
        // The flag records that zen mode is what holds the bar open. With the bar setting off and
        // an ordinary note, entering shows the bar and leaving hides it again; with an external
        // file open, leaving keeps it. Without the flag, leaving does not touch the visibility.
        m_statusBarForcedForZen = true;
        setStatusBarVisible(true, true);
    } else if (m_statusBarForcedForZen) {
        m_statusBarForcedForZen = false;
        m_statusBar->setMinimalMode(false);
        setStatusBarVisible(isShowingExternalFile() || QHEditorSettings::shared().statusBarVisible(), true);
    }
}

void QHEditorViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_didApplyPreferredZen)
        return;
    // The preference is applied at the first show only. If the writer leaves zen mode, hiding and
    // showing the window again does not bring it back.
    m_didApplyPreferredZen = true;
    const bool prefer = QHEditorSettings::shared().preferZenMode();
    m_lastAppliedZenPreference = prefer;
    // If the controller is already in zen mode nothing is applied here.
    if (prefer && !m_focusController->zenMode()) {
        m_focusController->setZenMode(true);
        if (m_focusController->onStateChange)
            m_focusController->onStateChange();
        applyZenMode(true);
    }
}

// ---- Status bar ----

void QHEditorViewController::setStatusBarVisible(bool visible, bool animated)
{
    // A request for the state the bar is already in returns early, so the overlays are laid out
    // only on a real change. The test uses isHidden because isVisible is also false while the
    // window itself is not on screen.
    Q_UNUSED(animated)
    if (visible == !m_statusBar->isHidden())
        return;
    m_statusBar->setVisible(visible);
    layoutOverlays();
}

void QHEditorViewController::applyStatusBarVisibility()
{
    // Zen mode decides the bar's visibility while it lasts, so a changed setting waits until
    // applyZenStatusBar reads it on the way out.
    if (m_focusController && m_focusController->zenMode())
        return;
    setStatusBarVisible(QHEditorSettings::shared().statusBarVisible() || m_statusBarForcedForExternal, false);
}

void QHEditorViewController::refreshStatusBarForExternalFile()
{
    // An external file shows the bar even when the setting is off, and the flag remembers that it
    // was forced. Setting off, external file opened: bar shown, flag set; ordinary note opened
    // next: flag cleared, bar hidden. With the setting on nothing is forced, so nothing has to be
    // undone.
    const bool setting = QHEditorSettings::shared().statusBarVisible();
    if (isShowingExternalFile()) {
        if (!setting) {
            setStatusBarVisible(true, false);
            m_statusBarForcedForExternal = true;
        }
    } else if (m_statusBarForcedForExternal) {
        m_statusBarForcedForExternal = false;
        // The current setting is used, so a bar that was switched on in the meantime stays
        // visible.
        setStatusBarVisible(setting, false);
    }
}

// ---- Show Markdown ----

void QHEditorViewController::toggleShowMarkdown()
{
    // isOn means hiding, so passing it as the new showing state flips the switch: hidden (true)
    // becomes shown (true). The editor itself is updated through the notification that leads to
    // showMarkdownChanged.
    QHHiddenMarkdown::setShowsMarkdown(QHHiddenMarkdown::isOn());
}

void QHEditorViewController::showMarkdownChanged()
{
    // The view learns the new mode first, and the reveals made under the old mode are dropped
    // before the text is restyled. Only then is the reveal around the caret worked out again,
    // followed by the dimming, which restyling would otherwise overwrite.
    m_textView->updateHiddenMarkdown();
    macOSLayoutManager &manager = m_textView->layoutManager();
    const QHRange none = QHNotFoundRange;
    if (manager.revealedMarkdown() != none) {
        // The old range is copied before it is cleared, because its glyphs still have to be
        // invalidated afterwards.
        const QHRange old = manager.revealedMarkdown();
        manager.setRevealedMarkdown(none);
        manager.invalidateGlyphs(old);
    }
    // A table reveal that the layout manager is holding is left in place.
    if (manager.revealedTable() != none && !manager.holdsTableReveal()) {
        const QHRange old = manager.revealedTable();
        manager.setRevealedTable(none);
        manager.invalidateGlyphs(old);
    }
    if (m_documentModel)
        m_documentModel->restyleAllParagraphs();
    // Glyphs of the whole text are discarded, since hidden or shown syntax can sit anywhere in it.
    if (QHTextStorage *storage = m_textView->textStorage())
        manager.invalidateGlyphs({ 0, storage->length() });
    // The reveal was cleared above, so it is computed afresh for the present caret position.
    updateMarkdownReveal(RevealReason::caretChanged);
    if (m_focusController->isDimming()) {
        m_focusController->setFocusedRange(std::nullopt);
        m_focusController->refreshFocus();
    }
    m_textView->viewport()->update();
}

// Adjusts a proposed selection so that neither end rests inside the hidden box of a task line. The
// previous selection and the last arrow step tell which way an end was moving and so which side of
// the box it goes to. If there is no text storage, or Markdown is not hidden, the proposal passes
// unchanged.
QHRange QHEditorViewController::filterSelection(QHRange from, QHRange proposed) const
{
    const QHTextStorage *storage = m_textView->textStorage();
    if (!storage || !m_textView->layoutManager().hidesMarkdown())
        return proposed;
    const qsizetype length = storage->length();
    // The hidden box of a task line covering index.
    const auto marker = [storage, length](qsizetype index) -> std::optional<QHRange> {
        if (index < 0 || index >= length)
            return std::nullopt;
        // The attribute lookup fills in the range over which the marker runs, and that range is
        // the box. Positions outside the text have none.
        QHRange effective;
        if (!storage->attribute(QHHiddenMarkdown::taskMarkerKey(), index, &effective).isValid())
            return std::nullopt;
        return effective;
    };
    // With a box from 4 to 10, a caret at 4 stays there, while one at 5 to 9 moves to 10.
    const auto caretRule = [&marker](qsizetype index) {
        const std::optional<QHRange> box = marker(index);
        return box && box->location != index ? box->end() : index;
    };
    if (proposed.length == 0)
        return { caretRule(proposed.location), 0 };
    // When undo or redo would select exactly one whole box, the result is a caret just after it,
    // not a selection of characters that cannot be seen.
    const QHUndoManager *undo = m_textView->undoManager();
    if (undo && (undo->isUndoing() || undo->isRedoing())) {
        if (const std::optional<QHRange> box = marker(proposed.location); box && *box == proposed)
            return { proposed.end(), 0 };
    }
    // With a box from 4 to 10 and a selection from 10 to 15, extending left proposes 9 to 15; the
    // end has not moved, so the start jumps to 4 and takes in the whole box. A start that was at 4
    // jumps to 10 instead, which skips the box.
    qsizetype start = proposed.location;
    if (const std::optional<QHRange> box = marker(start); box && box->location != start) {
        const bool endMoved = from.end() != proposed.end();
        if ((from.location == box->end() && endMoved) || from.location == box->location)
            start = box->end();
        else
            start = box->location;
    }
    qsizetype end = proposed.end();
    // The end is exclusive, so the character before it is tested, and an end that already sits at
    // the box's end is fine. For a box from 4 to 10, a step left from 10 lands on 4 and a step
    // right from 10 gives 11, capped at the text length. Other moves into the box extend to 10.
    if (const std::optional<QHRange> box = marker(end - 1); box && end != box->end()) {
        const std::optional<QHEditorTextView::SelectionStep> step = m_textView->selectionStep();
        if (from.end() == box->end() && step == QHEditorTextView::SelectionStep::right)
            end = std::min(from.end() + 1, length);
        else if (from.end() == box->end() && step == QHEditorTextView::SelectionStep::left)
            end = box->location;
        else
            end = box->end();
    }
    // The two adjustments can meet. With a box from 4 to 10, a caret at 4 and a proposal of 7 to
    // 8, both ends move to 10, so a caret at 10 is returned instead of an empty or negative range.
    if (end <= start)
        return { start, 0 };
    return { start, end - start };
}

// ---- Spelling ----

void QHEditorViewController::toggleSpelling()
{
    QHUserDefaults &defaults = QHUserDefaults::standard();
    // The new state comes from the stored value, and is then given to both the defaults and the
    // view.
    const bool on = !defaults.boolForKey(spellingEnabledKey);
    defaults.setBool(spellingEnabledKey, on);
    m_textView->setContinuousSpellCheckingEnabled(on);
}

// ---- Parts of speech ----

void QHEditorViewController::togglePartsOfSpeechEnabled()
{
    m_posController->setEnabled(!m_posController->isEnabled());
    updateFocusMenuTitle();
}

void QHEditorViewController::togglePartOfSpeech(int menuTag)
{
    const std::optional<QHPartsOfSpeechController::Tag> tag = QHPartsOfSpeechController::tagForMenuTag(menuTag);
    // Tags without a matching part of speech are dropped, including the -1 sent when there is no
    // menu item.
    if (!tag)
        return;
    m_posController->toggleTag(*tag);
    updateFocusMenuTitle();
}

void QHEditorViewController::clearPartsOfSpeech()
{
    m_posController->clearTags();
    updateFocusMenuTitle();
}

void QHEditorViewController::posIndicatorPillClicked()
{
    // Turns the switch off without calling clearTags, which is a separate command.
    m_posController->setEnabled(false);
}

void QHEditorViewController::refreshPartsOfSpeechPill()
{
    // Keeps at most one pill, made when colouring becomes active and removed when it stops.
    // Repeated calls while it is active reuse the existing one.
    if (m_posController->isActive()) {
        if (!m_posIndicatorPill) {
            QPointer<QHEditorViewController> self(this);
            m_posIndicatorPill = new PartsOfSpeechPill(m_textView, [self] {
                if (self)
                    self->posIndicatorPillClicked();
            });
            // Placed before it is shown, so it does not appear first in the parent's corner.
            placePartsOfSpeechPill();
            m_posIndicatorPill->show();
        }
        if (opacityOf(m_posIndicatorPill) < 1)
            fade(m_posIndicatorPill, 1);
        return;
    }
    if (!m_posIndicatorPill)
        return;
    QPointer<QHEditorViewController> self(this);
    fade(m_posIndicatorPill, 0, [self] {
        // Colouring may have been switched on again during the 200 ms of the animation; the pill
        // is then still needed and is kept.
        if (!self || !self->m_posIndicatorPill || self->m_posController->isActive())
            return;
        // Deletion is deferred because this runs from a signal of an animation that the pill owns.
        // Clearing the pointer lets the next activation build a new pill.
        self->m_posIndicatorPill->deleteLater();
        self->m_posIndicatorPill = nullptr;
    });
}

void QHEditorViewController::placePartsOfSpeechPill()
{
    if (!m_posIndicatorPill)
        return;
    m_posIndicatorPill->adjustSize();
    const QSize size = m_posIndicatorPill->sizeHint();
    // Keeps 16 px from the right edge and 8 px from the top: in a view 600 wide, a pill 120 wide
    // starts at x = 464. The position depends on the view's width, so it has to be set again when
    // that changes.
    m_posIndicatorPill->setGeometry(m_textView->width() - 16 - size.width(), 8, size.width(), 26);
}

void QHEditorViewController::updateFocusMenuTitle()
{
    // The menu bar is looked up from the top-level window at each call; without a window or a bar
    // there is nothing to mark.
    QMenuBar *bar = window() ? window()->findChild<QMenuBar *>() : nullptr;
    if (!bar)
        return;
    // Zen mode and spelling do not count towards the dot.
    const bool aidOn
        = m_posController->isActive() || m_focusController->typewriterEnabled() || m_focusController->isDimming();
    for (QAction *item : bar->actions()) {
        if (item->menu() && (item->text() == focusMenuTitle || item->text() == focusMenuMarkedTitle)) {
            item->setText(aidOn ? focusMenuMarkedTitle : focusMenuTitle);
            return;
        }
    }
}
