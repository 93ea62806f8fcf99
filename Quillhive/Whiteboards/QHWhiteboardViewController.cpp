/*
 * Shows one whiteboard as a canvas with a bar of controls and keeps both in step with a controller
 * that holds the document, the tool and the view. The controller reports changes through delegate
 * calls, which compare its state with snapshots of what was last shown and start a layout pass
 * only when something differs. A pass reuses unchanged card layouts, computes the others off the
 * main thread, and hands the result to the scene and the controller together. Passes are numbered,
 * so a late result is dropped. The view must be torn down before its scene goes, because the
 * controller and session hold callbacks into it.
 */
#include "Quillhive/Whiteboards/QHWhiteboardViewController.h"

#include "QHCore/CanvasCards/QHCanvasCardRendering.h"
#include "QHCore/Whiteboards/QHWhiteboardLinkPreviews.h"
#include "QHCore/Whiteboards/QHWhiteboardPictures.h"
#include "QHCore/Whiteboards/QHWhiteboardScene.h"
#include "QHCore/Whiteboards/QHWhiteboardScratchDrops.h"
#include "QHPlatform/QHOffMain.h"
#include "QHPlatform/QHUndoManager.h"
#include "Quillhive/Whiteboards/QHWhiteboardCanvasView.h"
#include "Quillhive/Whiteboards/QHWhiteboardTagStyles.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Cards drawn before the window shows the board; the rest follow in the background.
constexpr int drawnAtOnce = 24;

// One button of the tool row. The title also yields the button's object name, so "Select" becomes
// "tool-select", and changing a title changes that name too.
struct ToolRow {
    QHWhiteboardViewController::Tool tool;
    const char *title;
    const char *tooltip;
};

// The order here is the order of the buttons in the bar. tool() also searches this table, so a
// tool without a row can't be reported by it.
const ToolRow toolRows[] = {
    { QHWhiteboardViewController::Tool::select, "Select", "Select (V)" },
    { QHWhiteboardViewController::Tool::hand, "Hand", "Hand (H)" },
    { QHWhiteboardViewController::Tool::text, "Text", "Text box (T)" },
    { QHWhiteboardViewController::Tool::arrow, "Arrow", "Arrow (Shift-L)" },
    { QHWhiteboardViewController::Tool::line, "Line", "Line (L)" },
    { QHWhiteboardViewController::Tool::rectangle, "Rectangle", "Rectangle (R)" },
    { QHWhiteboardViewController::Tool::ellipse, "Ellipse", "Ellipse (O)" },
    { QHWhiteboardViewController::Tool::triangle, "Triangle", "Triangle (P)" },
    { QHWhiteboardViewController::Tool::frame, "Frame", "Frame (F)" },
};

// Gives an empty optional for an id without a note, so that a note appearing or disappearing
// compares as a change in layoutCards, just as edited note information does.
std::optional<QHWhiteboardNoteInfo> noteOf(const QHash<QString, QHWhiteboardNoteInfo> &notes, const QString &id)
{
    const auto found = notes.constFind(id);
    return found == notes.cend() ? std::nullopt : std::optional(*found);
}

// Translates a button's tool into the controller's own value. Rectangle, ellipse and triangle
// become shape tools that differ only in their shape. tool() runs this mapping backwards by
// comparing results, so two rows must not map to equal values.
QHWhiteboardTool controllerTool(QHWhiteboardViewController::Tool tool)
{
    using Tool = QHWhiteboardViewController::Tool;
    using Kind = QHWhiteboardTool::Kind;
    switch (tool) {
    case Tool::select:
        return QHWhiteboardTool::of(Kind::select);
    case Tool::hand:
        return QHWhiteboardTool::of(Kind::hand);
    case Tool::text:
        return QHWhiteboardTool::of(Kind::text);
    case Tool::arrow:
        return QHWhiteboardTool::of(Kind::arrow);
    case Tool::line:
        return QHWhiteboardTool::of(Kind::line);
    case Tool::rectangle:
        return QHWhiteboardTool::shapeTool(QHCanvasShape::rectangle);
    case Tool::ellipse:
        return QHWhiteboardTool::shapeTool(QHCanvasShape::ellipse);
    case Tool::triangle:
        return QHWhiteboardTool::shapeTool(QHCanvasShape::triangle);
    case Tool::frame:
        return QHWhiteboardTool::of(Kind::frame);
    }
    return {};
}

// A text card whose height follows its text.
bool isAutoHeight(const QHCanvasNode &node)
{
    return node.type == QLatin1String("text") && !node.qhShape && !node.taskList();
}

// What a card's layout depends on of its node: everything but where it stands and, for a card
// whose height follows its text, that height.
QHCanvasNode placedAtOrigin(QHCanvasNode node)
{
    // A card dragged from (10, 10) to (300, 40) gives the same node here, so its layout is reused
    // and only its place changes.
    node.x = 0;
    node.y = 0;
    // showLayouts writes the measured height back into the document. If that height stayed in the
    // comparison, the write itself would make the card look changed and cause another layout.
    if (isAutoHeight(node))
        node.height = 0;
    return node;
}

QToolButton *textButton(const QString &title, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(title);
    button->setAutoRaise(true);
    return button;
}

} // namespace

QHWhiteboardViewController::QHWhiteboardViewController(QHWhiteboardSession &session, Host host, QHUndoManager *undo, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_controller(session.controller())
    , m_host(std::move(host))
    , m_scene(std::make_unique<QHWhiteboardScene>())
{
    // The controller keeps plain pointers to this view and its scene. tearDown takes them back,
    // and must do so before either is destroyed.
    m_controller.delegate = this;
    m_controller.undoManager = undo;
    m_controller.scene = m_scene.get();
    connectAttachments();
    m_canvas = new QHWhiteboardCanvasView(m_controller, *m_scene, this);
    m_canvas->onDropFiles = [this](const QStringList &paths, const QPointF &point) { addDroppedFiles(paths, point); };
    m_canvas->onPastePicture = [this](const QByteArray &png, const QPointF &point) { addPastedPicture(png, point); };
    m_canvas->handleKey = [this](QKeyEvent *event) { return handleKey(event); };
    m_controller.extendCardLayout = [this](const QString &id, double reach) { extendCardLayout(id, reach); };

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // buildTopBar adds its bar to this widget's layout, so the column has to be installed first.
    buildTopBar();
    auto *stack = new QGridLayout;
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(m_canvas, 0, 0);
    m_stateLabel = new QLabel(this);
    m_stateLabel->setObjectName(QStringLiteral("stateMessage"));
    m_stateLabel->setAlignment(Qt::AlignCenter);
    m_stateLabel->setWordWrap(true);
    // The label shares the grid cell of the canvas and lies over it. Letting the mouse through
    // keeps the board usable beneath the message, including the double-click that the empty-board
    // message suggests.
    m_stateLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    stack->addWidget(m_stateLabel, 0, 0, Qt::AlignCenter);
    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    body->addWidget(buildNotesPane());
    body->addLayout(stack, 1);
    column->addLayout(body, 1);

    buildSelectionBar();

    // The state passed in isn't needed, since stateMessage asks the session itself. A new state
    // can come with a different document, so the cards are checked as well as the controls.
    m_session.onStateChange = [this](QHWhiteboardSession::State) {
        layoutCards();
        refreshChrome();
    };
    applyTheme();
    m_scene->setView(m_controller.scale(), m_controller.offset());
    // All controls must exist by now: with no card to lay out, layoutCards goes straight to
    // showLayouts, which refreshes the controls before it returns.
    layoutCards();
    refreshChrome();
    loadNotes();
}

QHWhiteboardViewController::~QHWhiteboardViewController()
{
    // tearDown may already have been called by the owner; a second call returns at once.
    tearDown();
}

// Builds the controls once and connects them. Their enabled and checked states, the zoom figure
// and the hint are left to refreshChrome, which needs the members set here.
void QHWhiteboardViewController::buildTopBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("topBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(2);

    m_backButton = textButton(QStringLiteral("‹"), bar);
    m_backButton->setObjectName(QStringLiteral("backButton"));
    m_backButton->setToolTip(QStringLiteral("Back (Ctrl+[)"));
    connect(m_backButton, &QToolButton::clicked, this, [this] {
        // The host's callbacks are optional. refreshChrome disables the button when the matching
        // canGoBack callback is absent or says no.
        if (m_host.goBack)
            m_host.goBack();
    });
    m_forwardButton = textButton(QStringLiteral("›"), bar);
    m_forwardButton->setObjectName(QStringLiteral("forwardButton"));
    m_forwardButton->setToolTip(QStringLiteral("Forward (Ctrl+])"));
    connect(m_forwardButton, &QToolButton::clicked, this, [this] {
        if (m_host.goForward)
            m_host.goForward();
    });
    row->addWidget(makeNotesToggle(bar));
    row->addWidget(m_backButton);
    row->addWidget(m_forwardButton);
    row->addSpacing(12);

    m_tools = new QButtonGroup(this);
    m_tools->setExclusive(true);
    for (const ToolRow &entry : toolRows) {
        QToolButton *button = textButton(QString::fromUtf8(entry.title), bar);
        button->setCheckable(true);
        button->setToolTip(QString::fromUtf8(entry.tooltip));
        button->setObjectName(QStringLiteral("tool-") + QString::fromUtf8(entry.title).toLower());
        // The enum value serves as the button's id: idClicked turns it back into a Tool, and
        // refreshChrome finds the button by it.
        m_tools->addButton(button, int(entry.tool));
        // Puts the button for further shapes between Triangle and Frame, next to the shapes that
        // have buttons of their own.
        if (entry.tool == Tool::frame)
            row->addWidget(makeMoreShapesButton(bar));
        row->addWidget(button);
    }
    // After a tool is chosen, keys go to the board, not the button.
    connect(m_tools, &QButtonGroup::idClicked, this, [this](int id) {
        setTool(Tool(id));
        m_canvas->setFocus(Qt::OtherFocusReason);
    });

    m_drawButton = textButton(QStringLiteral("Draw"), bar);
    m_drawButton->setObjectName(QStringLiteral("drawButton"));
    m_drawButton->setToolTip(QStringLiteral("Draw on a page and put the drawing on the board"));
    connect(m_drawButton, &QToolButton::clicked, this, [this] { drawClicked(); });
    row->addSpacing(12);
    row->addWidget(m_drawButton);
    m_pictureButton = new QPushButton(QStringLiteral("Picture"), bar);
    m_pictureButton->setObjectName(QStringLiteral("pictureButton"));
    m_pictureButton->setFlat(true);
    m_pictureButton->setToolTip(QStringLiteral("Add a picture or PDF"));
    connect(m_pictureButton, &QPushButton::clicked, this, [this] { addPictureClicked(); });
    row->addSpacing(12);
    row->addWidget(m_pictureButton);
    connectTaskLists(bar);

    m_hintLabel = new QLabel(bar);
    m_hintLabel->setObjectName(QStringLiteral("hint"));
    row->addSpacing(12);
    row->addWidget(m_hintLabel, 1);
    if (m_session.isSample())
        addSampleLabel(bar, row);

    QToolButton *zoomOut = textButton(QStringLiteral("\u2212"), bar);
    zoomOut->setObjectName(QStringLiteral("zoomOut"));
    connect(zoomOut, &QToolButton::clicked, this, [this] { m_controller.zoomOut(); });
    m_zoomButton = new QPushButton(QStringLiteral("100%"), bar);
    m_zoomButton->setObjectName(QStringLiteral("zoomButton"));
    m_zoomButton->setFlat(true);
    connect(m_zoomButton, &QPushButton::clicked, this, [this] { m_controller.zoomToActualSize(); });
    QToolButton *zoomIn = textButton(QStringLiteral("+"), bar);
    zoomIn->setObjectName(QStringLiteral("zoomIn"));
    connect(zoomIn, &QToolButton::clicked, this, [this] { m_controller.zoomIn(); });
    QToolButton *fit = textButton(QStringLiteral("Fit"), bar);
    fit->setObjectName(QStringLiteral("fitBoard"));
    connect(fit, &QToolButton::clicked, this, [this] { m_controller.fit(true); });
    m_framesButton = new QPushButton(QStringLiteral("Frames"), bar);
    m_framesButton->setObjectName(QStringLiteral("framesButton"));
    m_framesButton->setFlat(true);
    m_framesButton->setToolTip(QStringLiteral("Go to a frame"));
    connectMenus();
    for (QWidget *widget : std::initializer_list<QWidget *> { zoomOut, m_zoomButton, zoomIn, fit, m_framesButton })
        row->addWidget(widget);

    // The cast relies on the constructor having installed a QVBoxLayout. The bar is added before
    // the body, which places it at the top.
    static_cast<QVBoxLayout *>(layout())->addWidget(bar);
}

// The single rule for which tools may be used. setTool enforces it and refreshChrome shows it on
// the buttons, so the two can't disagree.
bool QHWhiteboardViewController::toolIsEnabled(Tool tool) const
{
    // A read-only board is only looked around.
    return !m_controller.isReadOnly || tool == Tool::select || tool == Tool::hand;
}

// Finds the row whose mapped value equals the controller's tool. Select is also the answer for a
// tool without a row, so a caller that must tell the two apart has to compare again, as
// refreshChrome does.
QHWhiteboardViewController::Tool QHWhiteboardViewController::tool() const
{
    for (const ToolRow &entry : toolRows)
        if (controllerTool(entry.tool) == m_controller.tool())
            return entry.tool;
    return Tool::select;
}

void QHWhiteboardViewController::setTool(Tool tool)
{
    // A tool that isn't allowed is ignored and the current one stays. This also covers callers
    // other than the buttons, such as takeOver.
    if (!toolIsEnabled(tool))
        return;
    m_controller.setTool(controllerTool(tool));
    refreshChrome();
}

// Returns true only when the event maps to a board key and the controller handles it. An empty key
// ends the test before the controller is asked.
bool QHWhiteboardViewController::handleKey(QKeyEvent *event)
{
    const QString key = QHWhiteboardCanvasView::boardKey(event);
    return !key.isEmpty() && m_controller.handleKey(key, QHWhiteboardCanvasView::boardModifiers(event->modifiers()));
}

QString QHWhiteboardViewController::zoomTitle() const
{
    // Rounds to the nearest whole percent: a scale of 0.666 gives 66.6 and shows as 67%. The scale
    // comes from the scene, which whiteboardStateDidChange brings up to date before it refreshes
    // the controls.
    return QString::number(std::lround(m_scene->scale() * 100)) + QLatin1Char('%');
}

QString QHWhiteboardViewController::hint() const
{
    if (m_controller.isReadOnly)
        return {};
    return m_controller.tool().hint();
}

QString QHWhiteboardViewController::stateMessage() const
{
    // A sample's message comes before the session's state. Even an empty one counts as an answer,
    // and then the label is hidden.
    if (const std::optional<QString> sample = sampleStateMessage())
        return *sample;
    switch (m_session.state()) {
    case QHWhiteboardSession::State::waitingForDownload:
        return QStringLiteral("This whiteboard is downloading from the cloud. It will open here as soon as it arrives.");
    case QHWhiteboardSession::State::ready:
        // The invitation is held back while the user is interacting, so it doesn't lie over
        // something being drawn on a still empty board.
        if (m_controller.document().nodes.isEmpty() && !m_controller.isInteracting())
            return QStringLiteral("Drag notes here from the list, or double-click for a text box.");
        return {};
    case QHWhiteboardSession::State::damaged:
        return QStringLiteral("This file can't be read as a whiteboard. Quillhive hasn't changed it.");
    case QHWhiteboardSession::State::missing:
        return QStringLiteral("This whiteboard was deleted or moved on another device.");
    case QHWhiteboardSession::State::loading:
        return {};
    }
    return {};
}

// Sets every control from the current state of the controller, session and host instead of
// tracking single changes. It can therefore be called at any time after construction and as often
// as needed.
void QHWhiteboardViewController::refreshChrome()
{
    // Since tool() falls back to Select, its answer is mapped forward again and compared with the
    // controller's tool. A mismatch means the fallback was used, and Select must not be shown as
    // checked.
    const Tool current = tool();
    // A shape of "More shapes" has no button of its own: then no button is checked.
    const bool hasButton = controllerTool(current) == m_controller.tool();
    // An exclusive button group refuses to uncheck its checked button, so exclusivity is lifted
    // while the states are set. setChecked doesn't emit idClicked, so this doesn't lead back into
    // setTool.
    m_tools->setExclusive(false);
    for (const ToolRow &entry : toolRows) {
        QAbstractButton *button = m_tools->button(int(entry.tool));
        button->setEnabled(toolIsEnabled(entry.tool));
        button->setChecked(hasButton && entry.tool == current);
    }
    m_tools->setExclusive(true);
    m_canvas->panTool = current == Tool::hand;
    m_zoomButton->setText(zoomTitle());
    m_hintLabel->setText(hint());
    const QString message = stateMessage();
    m_stateLabel->setText(message);
    m_stateLabel->setVisible(!message.isEmpty());
    m_drawButton->setEnabled(canDraw());
    m_pictureButton->setEnabled(!m_controller.isReadOnly);
    if (m_taskListButton)
        m_taskListButton->setEnabled(!m_controller.isReadOnly);
    // A missing callback counts as nowhere to go.
    m_backButton->setEnabled(m_host.canGoBack && m_host.canGoBack());
    m_forwardButton->setEnabled(m_host.canGoForward && m_host.canGoForward());
    m_moreShapesButton->setEnabled(!m_controller.isReadOnly);
    refreshSelectionBar();
    m_canvas->updateEditorFrame();
}

void QHWhiteboardViewController::whiteboardDocumentDidChange(QHWhiteboardController &)
{
    m_session.documentDidChange();
}

void QHWhiteboardViewController::whiteboardOpenAttachment(QHWhiteboardController &, const QString &file)
{
    openAttachment(file);
}

// Called for view changes as well as document changes, so it does as little as it can: the view is
// set only if it moved, cards are laid out only if a snapshot differs, and the controls are
// refreshed every time.
void QHWhiteboardViewController::whiteboardStateDidChange(QHWhiteboardController &)
{
    // The controller can still report while the view is being dismantled; nothing may be drawn or
    // laid out from then on.
    if (m_tornDown)
        return;
    if (m_scene->scale() != m_controller.scale() || m_scene->offset() != m_controller.offset())
        m_scene->setView(m_controller.scale(), m_controller.offset());
    // A task-list card's rows, or the holds over them, changed.
    if (m_hasShown && shownTaskLists() != m_shownTaskLists)
        layoutCards();
    // layoutCards records all these values as it starts. If the task-list check above has just run
    // it, they compare equal here and no second pass begins. Zooming or scrolling alone changes
    // none of them.
    if (!m_hasShown || m_controller.document() != m_shownDocument || m_controller.noteInfo() != m_shownNoteInfo
        || m_controller.editing() != m_shownEditing || m_controller.editingLiveText() != m_shownLiveText
        || m_controller.knownBoards() != m_shownKnownBoards
        || m_controller.sectionMarksVersion() != m_shownSectionMarks)
        layoutCards();
    refreshChrome();
}

void QHWhiteboardViewController::whiteboardOpenBoard(QHWhiteboardController &, const QString &file)
{
    if (m_host.openBoard)
        m_host.openBoard(file);
}

void QHWhiteboardViewController::whiteboardOpenWebLink(QHWhiteboardController &, const QUrl &url)
{
    openWebLink(url);
}

// Gathers what decides whether a card's finished layout can be reused. Anything new that affects
// how a card is drawn belongs in this key or in the comparisons in layoutCards; otherwise the card
// keeps its old look.
QHWhiteboardViewController::LayoutKey QHWhiteboardViewController::layoutKey(const QHCanvasNode &node) const
{
    // A previewed card is laid out from the previewed section, with its highlighted heading.
    LayoutKey key { placedAtOrigin(m_controller.laidOutNode(node)), false, m_controller.boardIsMissing(node),
                    m_controller.bandHeading(node.id) };
    // The text in the editor replaces the node's text in the key. Each change while typing
    // therefore gives a different key and a new layout, whether or not the document holds that
    // text yet.
    if (m_controller.editing() && m_controller.editing()->node == node.id) {
        key.editing = true;
        if (m_controller.editingLiveText())
            key.node.text = *m_controller.editingLiveText();
    }
    return key;
}

// Sorts the cards into those whose layout still holds and those due for a new one, lays out the
// latter in the background, and ends in showLayouts with both sets. Everything the background work
// reads is collected here first.
void QHWhiteboardViewController::layoutCards()
{
    const QHCanvasDocument &document = m_controller.document();
    // These snapshots are what whiteboardStateDidChange compares against. They are taken at the
    // start, so a change that arrives while the pass is running is noticed and starts another.
    m_shownDocument = document;
    m_shownEditing = m_controller.editing();
    m_shownTaskLists = shownTaskLists();
    m_shownLiveText = m_controller.editingLiveText();
    m_shownSectionMarks = m_controller.sectionMarksVersion();
    m_hasShown = true;
    const QHash<QString, QHWhiteboardNoteInfo> &notes = m_controller.noteInfo();
    m_shownNoteInfo = notes;
    m_shownKnownBoards = m_controller.knownBoards();
    // If pass 4 is still working when pass 5 starts, the counter is 5 by the time pass 4 returns,
    // and its result is thrown away.
    const quint64 generation = ++m_layoutGeneration;
    // Only cards whose node changed other than by moving are laid out again.
    QList<QHCanvasNode> due;
    QHash<QString, LayoutKey> dueKeys;
    QSet<QString> edited;
    QHash<QString, QString> bands;
    QHash<QString, QHCanvasCardLayout> kept;
    for (const QHCanvasNode &node : document.nodes) {
        // Groups get no card layout; they reach the scene only as part of the document.
        if (node.type == QLatin1String("group"))
            continue;
        const LayoutKey key = layoutKey(node);
        const auto laidOut = m_laidOutNodes.constFind(node.id);
        // A layout is reused only if the key, the note and the task list all match what it was
        // made from and the layout itself is still held.
        if (laidOut != m_laidOutNodes.cend() && *laidOut == key && m_layouts.contains(node.id)
            && m_laidOutNotes.value(node.id) == noteOf(notes, node.id)
            && m_laidOutTaskLists.value(node.id) == taskListOf(m_shownTaskLists, node.id)) {
            kept.insert(node.id, m_layouts.value(node.id));
            continue;
        }
        // The key's node has lost its position and perhaps its height, so the renderer gets the
        // full node. Only the text is taken from the key, because that may be the text being
        // typed.
        QHCanvasNode shown = m_controller.laidOutNode(node);
        shown.text = key.node.text;
        due.append(shown);
        dueKeys.insert(node.id, key);
        if (key.band)
            bands.insert(node.id, *key.band);
        if (key.editing)
            edited.insert(node.id);
    }
    QHCanvasCardInputs inputs;
    inputs.palette = m_scene->palette();
    inputs.tagStyle = QHWhiteboardTagStyles::provider(notes);
    inputs.pictures = m_pictures;
    // Asked here: the first ask of an address starts its loading.
    QHash<QString, QHLinkPreview> previews;
    for (const QHCanvasNode &node : due)
        if (node.type == QLatin1String("link") && node.url)
            if (const auto preview = QHWhiteboardLinkPreviews::shared().preview(*node.url))
                previews.insert(node.id, *preview);
    const QHWhiteboardController *controller = &m_controller;
    // Asked before the work leaves this thread, so that the background function reads a captured
    // set and doesn't touch the controller.
    QSet<QString> missingBoards;
    for (const QHCanvasNode &node : due)
        if (controller->boardIsMissing(node))
            missingBoards.insert(node.id);
    // After a mere move, for example, every layout is reused and can be shown at once. The counter
    // has already gone up, so an older pass still running can't overwrite this result.
    if (due.isEmpty()) {
        showLayouts(kept, {});
        return;
    }
    QHash<QString, qreal> reaches;
    for (const QHCanvasNode &node : due)
        reaches.insert(node.id, layoutReach(node.id));
    // The view may be destroyed before the result arrives. The guarded pointer then reads as null
    // and the result is dropped.
    QPointer<QHWhiteboardViewController> self(this);
    qhOffMain(
        this,
        [due, inputs, missingBoards, notes, previews, edited, reaches, bands, taskLists = m_shownTaskLists] {
            QHash<QString, QHCanvasCardLayout> fresh;
            for (const QHCanvasNode &node : due) {
                QHCanvasCardInputs own = inputs;
                own.boardIsMissing = missingBoards.contains(node.id);
                own.reach = reaches.value(node.id);
                // The band, note, preview and task list are set only for cards that have one; for
                // the others the shared inputs stay as they were.
                if (const auto band = bands.constFind(node.id); band != bands.cend())
                    own.band = *band;
                if (const auto note = notes.constFind(node.id); note != notes.cend())
                    own.note = note->content;
                if (const auto preview = previews.constFind(node.id); preview != previews.cend())
                    own.linkPreview = *preview;
                if (const auto list = taskLists.constFind(node.id); list != taskLists.cend())
                    own.taskList = *list;
                QHCanvasCardLayout layout = QHCanvasCardRenderer::layout(node, own);
                if (edited.contains(node.id)) {
                    // The inline editor draws the text over an empty card as high as the text.
                    QHCanvasNode empty = node;
                    empty.text = QString();
                    QHCanvasCardInputs plain;
                    plain.palette = inputs.palette;
                    QHCanvasCardLayout blank = QHCanvasCardRenderer::layout(empty, plain);
                    // The blank card takes the height measured with the live text, so it grows and
                    // shrinks as the user types.
                    blank.size.setHeight(layout.size.height());
                    layout = blank;
                }
                fresh.insert(node.id, layout);
            }
            return fresh;
        },
        [self, generation, kept, dueKeys, notes, taskLists = m_shownTaskLists](
            const QHash<QString, QHCanvasCardLayout> &fresh) {
            // A pass started later has the newer board.
            if (!self || self->m_tornDown || generation != self->m_layoutGeneration)
                return;
            QHash<QString, QHCanvasCardLayout> all = kept;
            self->takeCurrentLayouts(all);
            QSet<QString> laidOut;
            // Fresh layouts go in last and so replace whatever is held under the same id.
            for (auto it = fresh.cbegin(); it != fresh.cend(); ++it) {
                all.insert(it.key(), it.value());
                laidOut.insert(it.key());
            }
            // The records are written only when a pass is accepted. The cards of a dropped pass
            // thus stay due and are picked up by the next one. They hold the inputs the pass
            // started with, not the present ones.
            for (auto key = dueKeys.cbegin(); key != dueKeys.cend(); ++key) {
                self->m_laidOutNodes.insert(key.key(), key.value());
                self->m_laidOutNotes.insert(key.key(), noteOf(notes, key.key()));
                self->m_laidOutTaskLists.insert(key.key(), taskListOf(taskLists, key.key()));
            }
            self->showLayouts(all, laidOut);
        });
}

// Makes the given set the current one and passes it on. Heights are settled first, because the
// scene is given the snapshot that they are written into.
void QHWhiteboardViewController::showLayouts(const QHash<QString, QHCanvasCardLayout> &all, const QSet<QString> &laidOut)
{
    m_lastLaidOut = int(laidOut.size());
    m_layouts = all;
    startAtCardOffsets(m_layouts);
    // The heights of text cards that follow their text go into the board, uncommitted: the
    // connectors meet the card where it is drawn, and the next save keeps the height.
    QHCanvasDocument &document = m_controller.document();
    for (qsizetype index = 0; index < document.nodes.size(); ++index) {
        QHCanvasNode &node = document.nodes[index];
        const auto layout = all.constFind(node.id);
        if (layout != all.cend() && isAutoHeight(node) && node.height != layout->size.height()
            && index < m_shownDocument.nodes.size()) {
            // The height goes into both the document and the snapshot. If a card stored at 60
            // measures 84, both become 84; changing the document alone would look like an edit and
            // start another pass. The shared index relies on both lists having the same order.
            node.height = layout->size.height();
            m_shownDocument.nodes[index].height = node.height;
        }
    }
    // Forgets cards that are no longer shown, so the records don't grow with every deletion. erase
    // returns the next position, which keeps the loop valid.
    for (auto it = m_laidOutNodes.begin(); it != m_laidOutNodes.end();)
        it = all.contains(it.key()) ? std::next(it) : m_laidOutNodes.erase(it);
    for (auto it = m_laidOutNotes.begin(); it != m_laidOutNotes.end();)
        it = all.contains(it.key()) ? std::next(it) : m_laidOutNotes.erase(it);
    // Set on every card each time, reused ones included, because this flag isn't part of the key
    // and can change without a new layout.
    for (auto layout = m_layouts.begin(); layout != m_layouts.end(); ++layout)
        layout->showsOpenArrows = m_controller.openArrowCards().contains(layout.key());
    for (auto it = m_laidOutTaskLists.begin(); it != m_laidOutTaskLists.end();)
        it = all.contains(it.key()) ? std::next(it) : m_laidOutTaskLists.erase(it);
    m_scene->apply(m_shownDocument, m_layouts, std::nullopt, drawnAtOnce);
    // The controller gets the same layouts as the scene, so what it works with matches what is
    // drawn.
    m_controller.setLayouts(m_layouts);
    refreshChrome();
}

// Opens only web and mail addresses in the system's default application. Any other scheme, such as
// file, or an invalid address beeps and returns false.
bool QHWhiteboardViewController::openWebLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto")))
        return QDesktopServices::openUrl(url);
    QApplication::beep();
    return false;
}

// Carries the tool over from another view. It passes through setTool, so a read-only board keeps
// its own tool if the other's isn't allowed here.
void QHWhiteboardViewController::takeOver(const QHWhiteboardViewController &other)
{
    setTool(other.tool());
    takeOverNotes(other);
}

void QHWhiteboardViewController::tearDown()
{
    if (m_tornDown)
        return;
    // Editing ends first, while the delegate is still connected and the flag is clear, so a change
    // made by closing the editor still reaches the session.
    m_canvas->endEditing();
    if (m_outlinePopover)
        m_outlinePopover->close();
    // From here on, state changes and layout passes that finish late return without touching the
    // view.
    m_tornDown = true;
    m_pictures->close();
    m_scratchDrops->discard();
    // The session may outlive this view until its last write is done: it calls here no more.
    m_session.onStateChange = nullptr;
    m_session.onBoardsChanged = nullptr;
    m_controller.naturalNoteHeight = nullptr;
    // Another view may have taken over the controller by now. Its delegate and layout callback
    // must stay, so they are cleared only if they are still this view's own.
    if (m_controller.delegate == this) {
        m_controller.delegate = nullptr;
        m_controller.extendCardLayout = nullptr;
    }
    // The scene is owned by this view and goes with it, so the controller must not keep the
    // pointer. A scene set by another view is left alone.
    if (m_controller.scene == m_scene.get())
        m_controller.scene = nullptr;
}
