/*
 * Shows two texts of a note as a comparison page in a web view and carries out what the user
 * decides about them. A static maker fills in texts and differences, then presents the window,
 * which builds toolbar and page from that state. Toolbar buttons and messages posted by the page
 * call the same action methods; these load another page, as merging does, or end the viewer. Merge
 * state and view mode are shared by the page loaders, so they must be set before a page is loaded.
 */
#include "QHDiffViewerWindowController.h"

#include "Quillhive/Versions/QHDiffPageView.h"

#include "QHCore/Diff/QHDiffCSS.h"
#include "QHCore/Sync/QHConflictResolver.h"
#include "QHPlatform/QHFileVersions.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Settings/QHMacThemeName.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QJsonObject>
#include <QJsonValue>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QWebChannel>

#include <cmath>

namespace {

const QString flexibleSpace = QStringLiteral("NSToolbarFlexibleSpaceItem");

// The viewers on show, not owned: present adds one, and the close event, finish and the destructor
// take it out, which does nothing when it is already gone. A viewer deletes itself on close, so a
// pointer left here would dangle.
QList<QHDiffViewerWindowController *> &registry()
{
    static QList<QHDiffViewerWindowController *> viewers;
    return viewers;
}

bool themeIsDark()
{
    return QHMacThemeNames::isDark(QHTheme::shared().name());
}

// A whole number that fits an int; page numbers arrive as doubles.
std::optional<int> wholeNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double: {
        // The range is checked before the cast, because converting a double beyond the range of
        // int is undefined. 3.0 gives 3, while 2.5, -1 and 2e9 give none.
        const double number = value.toDouble();
        if (!std::isfinite(number) || number != std::floor(number) || number < 0 || number > 1e9)
            return std::nullopt;
        return int(number);
    }
    default:
        return std::nullopt;
    }
}

// The message as a map with string keys; none for any other shape.
std::optional<QVariantMap> messageBody(const QVariant &message)
{
    switch (message.typeId()) {
    case QMetaType::QVariantMap:
        return message.toMap();
    case QMetaType::QJsonObject:
        return message.toJsonObject().toVariantMap();
    case QMetaType::QJsonValue:
        if (message.toJsonValue().isObject())
            return message.toJsonValue().toObject().toVariantMap();
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

std::optional<QString> stringField(const QVariantMap &body, const QString &key)
{
    // The type is tested because QVariant would turn a number into text: a choice of 5 counts as
    // missing, not as "5".
    const auto found = body.constFind(key);
    if (found == body.constEnd() || found->typeId() != QMetaType::QString)
        return std::nullopt;
    return found->toString();
}

// The ampersand goes first, or the ones added for the brackets would be escaped again: "<" must
// end as "&lt;", not "&amp;lt;". Quotes are left alone, which suits text between tags but not an
// attribute value.
QString escapedHTMLTitle(QString title)
{
    return title.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'>', QStringLiteral("&gt;"));
}

// Marks the picked option on the merge page and reports it to handleScriptMessage, which keeps the
// choices. The element ids, radio names and action words must match those of the generated body
// and of the handler. The preview is set as textContent, so note text is not read as HTML. Keep
// the script ASCII: loadMergePage decodes it as Latin-1.
const char *const mergeScript = R"JS(
function postToHost(message) {
  if (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.diffAction) {
    window.webkit.messageHandlers.diffAction.postMessage(message);
  }
}
function selectConflictOption(conflictIndex, choice) {
  var block = document.getElementById('conflict-' + conflictIndex);
  if (block) {
    var options = block.querySelectorAll('.merge-conflict-option');
    for (var i = 0; i < options.length; i++) options[i].classList.remove('selected');
    var radios = block.querySelectorAll('input[type="radio"]');
    for (var j = 0; j < radios.length; j++) {
      if (radios[j].value === choice) {
        radios[j].checked = true;
        var chosen = radios[j].closest('.merge-conflict-option');
        if (chosen) chosen.classList.add('selected');
      }
    }
  }
  postToHost({ action: 'conflictChoice', index: conflictIndex, choice: choice });
}
function selectPropertyChoice(key, choice) {
  var radios = document.getElementsByName('prop-' + key);
  for (var i = 0; i < radios.length; i++) {
    var option = radios[i].closest('.merge-conflict-option');
    if (option) option.classList.remove('selected');
    if (radios[i].value === choice) {
      radios[i].checked = true;
      if (option) option.classList.add('selected');
    }
  }
  postToHost({ action: 'propertyChoice', key: key, choice: choice });
}
function updateResultPreview(text) {
  var preview = document.getElementById('merge-result-preview');
  if (preview) preview.textContent = text;
}
)JS";

struct ToolbarItem {
    const char *identifier;
    const char *label;
    const char *symbol;
};

// A button needs a row here, an entry in the action map of makeToolbarItem and a place in
// currentToolbarIdentifiers, all under the same identifier. The toggle's label and symbol are
// empty because styleToggleItem sets them from the view mode.
const ToolbarItem toolbarItems[] = {
    { "diffKeepMine", "Keep Mine", "arrow.left.circle" },
    { "diffKeepTheirs", "Keep Theirs", "arrow.right.circle" },
    { "diffMerge", "Merge", "arrow.triangle.merge" },
    { "diffAcceptMerge", "Accept Merge", "checkmark.circle.fill" },
    { "diffCancelMerge", "Cancel Merge", "xmark.circle" },
    { "diffToggleView", "", "" },
    { "diffDismiss", "Dismiss", "xmark.circle" },
    { "diffRestore", "Restore This Version", "arrow.uturn.backward.circle" },
};


} // namespace

// ---- Channel object ----

QHDiffViewerScriptMessageHandler::QHDiffViewerScriptMessageHandler(QHDiffViewerWindowController *owner)
    : QObject(owner)
    , m_owner(owner)
{
}

// Called by page script through the web channel. The message goes on unchecked, as
// handleScriptMessage tests its shape. The delay matters because an action may close the viewer
// that owns this object.
void QHDiffViewerScriptMessageHandler::postMessage(const QVariant &message)
{
    // The effect follows once the page's call has returned.
    QTimer::singleShot(0, this, [owner = m_owner, message] {
        if (owner)
            owner->handleScriptMessage(message);
    });
}

// ---- Making and showing ----

QHDiffViewerWindowController::QHDiffViewerWindowController()
    : QMainWindow(nullptr)
{
    // The makers return a plain pointer that the caller must not delete; it is invalid once the
    // window has closed and been deleted.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Diff Viewer"));
    setMinimumSize(600, 400);
    resize(900, 700);

    m_webView = new QHDiffPageView(this);
    m_channel = new QWebChannel(this);
    // One name serves both the channel object and the page's message handler. It is set before
    // present loads the first page, since the handlers are written into a page as it is loaded.
    m_channel->registerObject(handlerName, new QHDiffViewerScriptMessageHandler(this));
    m_webView->setChannel(m_channel, { handlerName });
    setCentralWidget(m_webView);

    m_toolbar = new QToolBar(QStringLiteral("DiffViewerToolbar"), this);
    m_toolbar->setObjectName(QStringLiteral("DiffViewerToolbar"));
    m_toolbar->setMovable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    addToolBar(Qt::TopToolBarArea, m_toolbar);
}

QHDiffViewerWindowController::~QHDiffViewerWindowController()
{
    registry().removeAll(this);
}

QList<QHDiffViewerWindowController *> QHDiffViewerWindowController::openViewers()
{
    // A copy of the list, so a caller can close viewers while walking it.
    return registry();
}

// The differences come ready-made with the conflict, so nothing is compared here. The fields are
// filled before present, which builds the toolbar from the mode and the page from the rest.
QHDiffViewerWindowController *QHDiffViewerWindowController::showConflict(
    const QHConflictManager::PendingConflict &conflict, QWidget *parentWindow)
{
    auto *viewer = new QHDiffViewerWindowController();
    viewer->mode = QHDiffViewerMode::forConflict(conflict);
    viewer->noteTitle = conflict.noteTitle;
    viewer->myText = conflict.myText;
    viewer->theirText = conflict.theirText;
    viewer->myFrontMatter = conflict.myFrontMatter;
    viewer->theirFrontMatter = conflict.theirFrontMatter;
    viewer->diffLines = conflict.diffLines;
    viewer->diffSummary = conflict.diffSummary;
    viewer->propertyChanges = conflict.propertyChanges;
    viewer->propertySummary = conflict.propertySummary;
    viewer->mineInfo = { std::nullopt, std::nullopt, QStringLiteral("Mine (this computer)") };
    viewer->theirsInfo
        = { conflict.theirDevice, conflict.theirModDate, conflict.theirDevice.value_or(QStringLiteral("Theirs")) };
    viewer->present(parentWindow);
    return viewer;
}

QHDiffViewerWindowController *QHDiffViewerWindowController::showNoteComparison(const QString &title,
    const QString &myText, const std::optional<QHFileFrontMatter> &myFrontMatter, const QString &myLabel,
    const QString &theirText, const std::optional<QHFileFrontMatter> &theirFrontMatter, const QString &theirLabel,
    QWidget *parentWindow)
{
    auto *viewer = new QHDiffViewerWindowController();
    viewer->mode = QHDiffViewerMode::noteComparison();
    viewer->noteTitle = title;
    viewer->myText = myText;
    viewer->theirText = theirText;
    viewer->myFrontMatter = myFrontMatter;
    viewer->theirFrontMatter = theirFrontMatter;
    const QHLineDiff::Comparison lines = QHLineDiff::diff(myText, theirText);
    viewer->diffLines = lines.lines;
    viewer->diffSummary = lines.summary;
    // Properties are compared when both sides have front matter; otherwise the changes and their
    // summary keep their initial values.
    if (myFrontMatter && theirFrontMatter) {
        const QHPropertyDiff::Comparison properties = QHPropertyDiff::diff(*myFrontMatter, *theirFrontMatter);
        viewer->propertyChanges = properties.changes;
        viewer->propertySummary = properties.summary;
    }
    viewer->mineInfo = { std::nullopt, std::nullopt, myLabel };
    viewer->theirsInfo = { std::nullopt, std::nullopt, theirLabel };
    viewer->present(parentWindow);
    return viewer;
}

// With a parent, the saved frame is ignored and the viewer keeps the constructor's size, moved 40
// pixels right of and below the parent's frame: a parent at 100, 200 puts it at 140, 240. Without
// one, the last saved frame is restored if there is one.
void QHDiffViewerWindowController::present(QWidget *parentWindow)
{
    registry().append(this);
    rebuildToolbar();
    loadDiffPage();
    if (!parentWindow) {
        if (const std::optional<QByteArray> frame = QHUserDefaults::standard().dataForKey(frameKey))
            restoreGeometry(*frame);
    }
    show();
    if (parentWindow) {
        const QRect parent = parentWindow->window()->frameGeometry();
        move(parent.left() + 40, parent.top() + 40);
    }
}

void QHDiffViewerWindowController::closeEvent(QCloseEvent *event)
{
    // Saved for a viewer with a parent too, so the next one opened without a parent takes over its
    // frame.
    QHUserDefaults::standard().setData(frameKey, saveGeometry());
    registry().removeAll(this);
    QMainWindow::closeEvent(event);
}

void QHDiffViewerWindowController::finish()
{
    // Leaves the registry first, so openViewers no longer lists the viewer while the close is
    // under way. The close saves the frame and leads to deletion, so the actions call finish last.
    registry().removeAll(this);
    close();
}

// ---- Pages ----

QWebEngineView *QHDiffViewerWindowController::webView() const
{
    return m_webView;
}

QString QHDiffViewerWindowController::loadedPage() const
{
    return m_webView->loadedPage();
}

void QHDiffViewerWindowController::loadPage(const QString &html)
{
    m_webView->loadPage(html);
}

// Builds the page from the current fields, so the differences and the view mode must be up to date
// first. A preview text adds the merged result; loadDiffPage passes none.
void QHDiffViewerWindowController::loadComparison(const std::optional<QString> &mergePreviewText)
{
    // Remembered so that appearanceDidChange can tell whether the page on show already fits the
    // theme.
    isDark = themeIsDark();
    setWindowTitle(noteTitle.isEmpty() ? QStringLiteral("Diff Viewer") : QStringLiteral("Changes in ") + noteTitle);
    m_showingMergePage = false;
    loadPage(QHDiffHTML::generate(noteTitle, diffLines, diffSummary, propertyChanges, propertySummary, mineInfo,
        theirsInfo, isDark, mode.kind == QHDiffViewerMode::Kind::conflict, mergePreviewText, currentViewMode));
}

void QHDiffViewerWindowController::loadDiffPage()
{
    loadComparison(std::nullopt);
}

void QHDiffViewerWindowController::loadMergePage()
{
    if (!mergeResult)
        return;
    isDark = themeIsDark();
    // The choices made so far go in, so a reload for a theme change keeps what the user has
    // settled.
    const QString body = QHDiffHTML::generateMergePreview(mergeResult->chunks, mergeConflictChoices,
        propertyMergeResult ? propertyMergeResult->conflicts : QList<QHPropertyDiff::Conflict> {}, mergePropertyChoices,
        isDark);
    const QString title = escapedHTMLTitle(noteTitle);
    // The same policy as the comparison page: only the page's own inline script and style.
    const QString policy = QHDiffHTML::contentSecurityPolicy();
    const QString page = QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"UTF-8\">\n"
                                        "<meta http-equiv=\"Content-Security-Policy\" content=\"")
        + policy
        + QStringLiteral("\">\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">\n"
                         "<title>Merge \u2014 ")
        + title + QStringLiteral("</title>\n<style>\n") + QHDiffCSS::generate(isDark)
        + QStringLiteral("</style>\n</head>\n<body>\n<div class=\"diff-header\"><h1>Merge: ") + title
        + QStringLiteral("</h1><div class=\"diff-meta\">Resolve each conflict below, then click Accept "
                         "Merge</div></div>\n")
        + body + QStringLiteral("\n<script>") + QLatin1String(mergeScript)
        + QStringLiteral("</script>\n</body>\n</html>\n");
    // Kept apart from isMerging, which is also true while a merge without conflicts shows the
    // comparison page.
    m_showingMergePage = true;
    loadPage(page);
}

QString QHDiffViewerWindowController::escapedForScript(const QString &text)
{
    // Backslashes come first, or those added for quotes and line breaks would be doubled. Carriage
    // returns are dropped, so a Windows line break ends as a single \n. The result fits a
    // single-quoted script string, the form refreshResultPreview writes: it's becomes it\'s.
    QString out = text;
    out.replace(u'\\', QStringLiteral("\\\\"));
    out.replace(u'\'', QStringLiteral("\\'"));
    out.replace(u'\n', QStringLiteral("\\n"));
    out.remove(u'\r');
    // These end a script string too.
    out.replace(QChar(0x2028), QStringLiteral("\\u2028"));
    out.replace(QChar(0x2029), QStringLiteral("\\u2029"));
    return out;
}

void QHDiffViewerWindowController::runScript(const QString &script)
{
    // Runs asynchronously and drops the script's result, so code after this call cannot count on
    // its effect.
    if (m_webView && m_webView->page())
        m_webView->page()->runJavaScript(script);
}

void QHDiffViewerWindowController::refreshResultPreview()
{
    // Without a merge there is no text to build. Otherwise the whole merged text is sent to the
    // loaded page, which swaps its preview without a reload.
    if (!mergeResult)
        return;
    runScript(QStringLiteral("updateResultPreview('") + escapedForScript(mergeResult->buildText(mergeConflictChoices))
        + QStringLiteral("')"));
}

void QHDiffViewerWindowController::appearanceDidChange()
{
    if (themeIsDark() == isDark)
        return;
    // Three pages can be on show: the plain comparison, the merge page with its conflicts, or the
    // result of a merge that had none, which is rebuilt without choices.
    if (!isMerging)
        loadDiffPage();
    else if (m_showingMergePage)
        loadMergePage();
    else if (mergeResult)
        loadComparison(mergeResult->buildText({}));
}

void QHDiffViewerWindowController::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ThemeChange) {
        // The check waits until the event has been dealt with. Several events in a row cost one
        // reload, as the first check stores the new theme in isDark and the later ones find no
        // change.
        QPointer<QHDiffViewerWindowController> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->appearanceDidChange();
        });
    }
}

// ---- Toolbar ----

QStringList QHDiffViewerWindowController::currentToolbarIdentifiers() const
{
    // Merging overrides the mode: its two buttons replace the others until it is accepted or
    // cancelled, so rebuildToolbar must run whenever isMerging changes.
    if (isMerging)
        return { QStringLiteral("diffAcceptMerge"), QStringLiteral("diffCancelMerge"), flexibleSpace };
    switch (mode.kind) {
    case QHDiffViewerMode::Kind::conflict:
        return { QStringLiteral("diffKeepMine"), QStringLiteral("diffKeepTheirs"), QStringLiteral("diffMerge"),
            flexibleSpace, QStringLiteral("diffToggleView"), flexibleSpace, QStringLiteral("diffDismiss") };
    case QHDiffViewerMode::Kind::versionComparison:
        return { QStringLiteral("diffRestore"), flexibleSpace, QStringLiteral("diffToggleView") };
    case QHDiffViewerMode::Kind::noteComparison:
        break;
    }
    return { flexibleSpace, QStringLiteral("diffToggleView") };
}

QStringList QHDiffViewerWindowController::allowedToolbarIdentifiers()
{
    return { QStringLiteral("diffKeepMine"), QStringLiteral("diffKeepTheirs"), QStringLiteral("diffMerge"),
        QStringLiteral("diffAcceptMerge"), QStringLiteral("diffCancelMerge"), QStringLiteral("diffToggleView"),
        QStringLiteral("diffDismiss"), QStringLiteral("diffRestore"), flexibleSpace };
}

void QHDiffViewerWindowController::styleToggleItem(QAction *item) const
{
    // The button names the view a click leads to, not the one on show: in "unified" it reads "Side
    // by Side".
    const bool unified = currentViewMode == u"unified";
    const QString label = unified ? QStringLiteral("Side by Side") : QStringLiteral("Unified");
    item->setText(label);
    item->setToolTip(label);
    item->setIcon(QHSymbolImage::icon(unified ? QStringLiteral("rectangle.split.2x1") : QStringLiteral("rectangle")));
}

QAction *QHDiffViewerWindowController::makeToolbarItem(const QString &identifier)
{
    const auto *found = std::find_if(std::begin(toolbarItems), std::end(toolbarItems),
        [&](const ToolbarItem &item) { return identifier == QLatin1String(item.identifier); });
    // An unknown identifier gives null, which rebuildToolbar skips.
    if (found == std::end(toolbarItems))
        return nullptr;
    auto *item = new QAction(m_toolbar);
    item->setObjectName(identifier);
    if (identifier == u"diffToggleView") {
        styleToggleItem(item);
    } else {
        const QString label = QString::fromUtf8(found->label);
        item->setText(label);
        item->setToolTip(label);
        item->setIcon(QHSymbolImage::icon(QString::fromUtf8(found->symbol)));
    }
    const QHash<QString, void (QHDiffViewerWindowController::*)()> actions {
        { QStringLiteral("diffKeepMine"), &QHDiffViewerWindowController::keepMine },
        { QStringLiteral("diffKeepTheirs"), &QHDiffViewerWindowController::keepTheirs },
        { QStringLiteral("diffMerge"), &QHDiffViewerWindowController::performMerge },
        { QStringLiteral("diffAcceptMerge"), &QHDiffViewerWindowController::acceptMerge },
        { QStringLiteral("diffCancelMerge"), &QHDiffViewerWindowController::cancelMerge },
        { QStringLiteral("diffToggleView"), &QHDiffViewerWindowController::toggleViewMode },
        { QStringLiteral("diffDismiss"), &QHDiffViewerWindowController::dismissConflict },
        { QStringLiteral("diffRestore"), &QHDiffViewerWindowController::restoreVersion },
    };
    connect(item, &QAction::triggered, this, actions.value(identifier));
    return item;
}

void QHDiffViewerWindowController::rebuildToolbar()
{
    m_toolbar->clear();
    for (const QString &identifier : currentToolbarIdentifiers()) {
        if (identifier == flexibleSpace) {
            auto *spacer = new QWidget(m_toolbar);
            // The spacer takes up the free width; with two of them, as in a conflict, the toggle
            // stands apart from the buttons on both sides.
            spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            m_toolbar->addWidget(spacer);
        } else if (QAction *item = makeToolbarItem(identifier)) {
            m_toolbar->addAction(item);
        }
    }
}

// ---- Actions ----

void QHDiffViewerWindowController::keepMine()
{
    // Their side contributes nothing here, unlike acceptMerge, which joins the task dates of their
    // front matter into the result.
    resolve(myText, myFrontMatter);
}

void QHDiffViewerWindowController::keepTheirs()
{
    resolve(theirText, theirFrontMatter);
}

void QHDiffViewerWindowController::toggleViewMode()
{
    // Any value but "unified" turns into "unified", so the field ends as one of the two known
    // modes.
    currentViewMode = currentViewMode == u"unified" ? QStringLiteral("sidebyside") : QStringLiteral("unified");
    loadDiffPage();
    // Restyled in place: the set of buttons does not depend on the view mode.
    for (QAction *item : m_toolbar->actions()) {
        if (item->objectName() == u"diffToggleView")
            styleToggleItem(item);
    }
}

// Ends a conflict in a fixed order: settle the file's stored versions, announce the text, tell the
// conflict manager, then close. The viewer writes no note itself; the text reaches whoever listens
// for the notification, or the revert callback of a version comparison.
void QHDiffViewerWindowController::resolve(const QString &text, const std::optional<QHFileFrontMatter> &frontMatter)
{
    switch (mode.kind) {
    case QHDiffViewerMode::Kind::conflict: {
        const QHConflictManager::PendingConflict &conflict = *mode.conflict;
        const QList<QHFileVersion> versions = QHFileVersions::unresolvedConflictVersions(conflict.fileURL);
        if (!versions.isEmpty()) {
            for (const QHFileVersion &version : versions)
                QHFileVersions::setResolved(version);
            QHConflictResolver::removeConflictVersionsOnly(conflict.fileURL);
        }
        // The front matter key is left out when there is none, so a receiver has to test for it.
        QVariantMap info { { QStringLiteral("fileURL"), conflict.fileURL }, { QStringLiteral("resolvedText"), text } };
        if (frontMatter)
            info.insert(QStringLiteral("resolvedFrontMatter"), QVariant::fromValue(*frontMatter));
        QHNotificationCenter::defaultCenter().post(QHDocument::conflictResolvedNotification, nullptr, info);
        QHConflictManager::shared().resolve(conflict.id);
        finish();
        return;
    }
    case QHDiffViewerMode::Kind::versionComparison:
        // Needs front matter as well as the callback; lacking either, the window closes and
        // nothing is reverted.
        if (frontMatter && mode.onRevert)
            mode.onRevert(text, *frontMatter);
        finish();
        return;
    case QHDiffViewerMode::Kind::noteComparison:
        // Two separate notes have no common text to settle on, so the window stays open.
        return;
    }
}

void QHDiffViewerWindowController::dismissConflict()
{
    // The conflict is snoozed, not resolved: no text is announced, and the file's versions are not
    // touched here.
    if (mode.kind == QHDiffViewerMode::Kind::conflict)
        QHConflictManager::shared().snooze(mode.conflict->id);
    finish();
}

void QHDiffViewerWindowController::restoreVersion()
{
    // Their side is the version to go back to, so its text and front matter go to the callback.
    // The window closes even when there is nothing to call.
    if (mode.kind == QHDiffViewerMode::Kind::versionComparison && theirFrontMatter && mode.onRevert)
        mode.onRevert(theirText, *theirFrontMatter);
    finish();
}

// ---- Page messages ----

void QHDiffViewerWindowController::handleScriptMessage(const QVariant &message)
{
    // A message of another shape, without an action or with an unknown one is ignored.
    const std::optional<QVariantMap> body = messageBody(message);
    if (!body)
        return;
    const std::optional<QString> action = stringField(*body, QStringLiteral("action"));
    if (!action)
        return;
    if (*action == u"keepMine") {
        keepMine();
    } else if (*action == u"keepTheirs") {
        keepTheirs();
    } else if (*action == u"merge") {
        performMerge();
    } else if (*action == u"dismiss") {
        dismissConflict();
    } else if (*action == u"toggleView") {
        const std::optional<QString> viewMode = stringField(*body, QStringLiteral("mode"));
        // Other values are dropped, so the page cannot set a mode the viewer does not know.
        // Nothing is reloaded here; the next comparison page uses the mode.
        if (viewMode && (*viewMode == u"unified" || *viewMode == u"sidebyside"))
            currentViewMode = *viewMode;
    } else if (*action == u"conflictChoice") {
        const std::optional<int> index = wholeNumber(body->value(QStringLiteral("index")));
        const std::optional<QString> choice = stringField(*body, QStringLiteral("choice"));
        if (!index || !choice)
            return;
        // A second choice for the same conflict replaces the first. acceptMerge builds its text
        // from this same map, so the preview shows what will be accepted, but for a last line
        // break that acceptMerge may add.
        mergeConflictChoices.insert(*index, *choice);
        refreshResultPreview();
    } else if (*action == u"propertyChoice") {
        const std::optional<QString> key = stringField(*body, QStringLiteral("key"));
        const std::optional<QString> choice = stringField(*body, QStringLiteral("choice"));
        // The preview needs no refresh, as it is built from the line choices alone. acceptMerge
        // takes their value for "theirs" and mine for anything else, a missing choice included.
        if (key && choice)
            mergePropertyChoices.insert(*key, *choice);
    }
}
