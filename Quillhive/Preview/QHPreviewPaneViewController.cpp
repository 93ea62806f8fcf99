/*
 * Shows a Markdown note as a web page in a widget and keeps that page in step with the editor. A
 * full load builds a complete HTML document, stores it under a number with the page handler and
 * points the web engine at it; later edits swap only the body, which is built on a pool thread and
 * pushed in by script. History entry 0 is the live note fed by the text provider, while entries
 * behind links are reread from their files. A shared generation counter discards builds that
 * finish too late. Task clicks, scrolls and swipes return as script messages, and printing uses a
 * second page without a view.
 */
#include "Quillhive/Preview/QHPreviewPaneViewController.h"

#include "QHCore/Attachments/QHAttachmentTypes.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHPredicate.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/PropertyStores/QHPropertiesBlockHTML.h"
#include "QHCore/Rendering/QHHighlightJS.h"
#include "QHCore/Rendering/QHPageMessages.h"
#include "QHCore/Rendering/QHPagePolicy.h"
#include "QHCore/Rendering/QHPreviewFonts.h"
#include "QHCore/Rendering/QHPreviewLineSpacing.h"
#include "QHCore/Rendering/QHPreviewRows.h"
#include "QHCore/Rendering/QHPreviewTheme.h"
#include "QHCore/Links/QHTitleIndex.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHRandomUuid.h"
#include "QHPlatform/QHRegex.h"
#include "QHCore/NoteFormat/QHNoteWriteReport.h"
#include "QHCore/TaskEdits/QHTaskFileSurgeon.h"
#include "Quillhive/Documents/QHDocumentServices.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/DocList/QHAssetPageHandler.h"
#include "Quillhive/Preview/QHPreviewNavigationPolicy.h"
#include "Quillhive/Preview/QHPreviewScriptMessages.h"
#include "Quillhive/Preview/QHPreviewWebView.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Settings/QHMacThemeName.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHWebChannelScript.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QThreadPool>
#include <QTimer>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>

#include <QJsonValue>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// livePageScript passes these names to the shim script. The swipe name is listed although its
// handler object is registered only by enableSwipeNavigation; the swipe script tests for the
// handler before it posts.
const QStringList messageNames { QHPreviewScriptMessages::taskActionName, QHPreviewScriptMessages::scrollName,
    QHPreviewScriptMessages::swipeName };

QString escapedTitle(QString title)
{
    // The ampersand has to go first. Replaced last, it would also hit the entities made here, and
    // "<" would end up as "&amp;lt;" instead of "&lt;".
    return title.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'>', QStringLiteral("&gt;"));
}

bool themeIsDark()
{
    return QHMacThemeNames::isDark(QHTheme::shared().name());
}

// The text the page's fixed script element holds: the body swap, the task boxes and their start.
const char *const liveElement = R"JS(
window.qhUpdateBody = function(base64Html) {
  var bytes = Uint8Array.from(atob(base64Html), function(c) { return c.charCodeAt(0); });
  var html = new TextDecoder('utf-8').decode(bytes);
  window.qhIgnoreScrollUntil = Date.now() + 250;
  var offset = window.scrollY;
  var content = document.getElementById('qh-content');
  if (!content) return;
  content.innerHTML = html;
  var blocks = content.querySelectorAll('pre > code[class*="language-"]');
  blocks.forEach(function(code) {
    var match = /language-([^\s]+)/.exec(code.className);
    if (!match) return;
    code.setAttribute('data-language', match[1]);
    if (match[1] === 'mermaid') code.parentElement.classList.add('mermaid-pre');
  });
  if (window.hljs) {
    blocks.forEach(function(code) {
      if (!code.classList.contains('language-mermaid')) window.hljs.highlightElement(code);
    });
  }
  blocks.forEach(function(code) {
    if (code.classList.contains('language-mermaid')) return;
    var lines = code.innerHTML.split('\n');
    if (lines.length && lines[lines.length - 1].trim() === '') lines.pop();
    var width = String(lines.length).length;
    code.innerHTML = lines.map(function(line, i) {
      var number = String(i + 1);
      while (number.length < width) number = '\u00a0' + number;
      return '<span class="line-number">' + number + '</span>  ' + line;
    }).join('\n');
  });
  if (window.qhMermaid) {
    var pres = Array.prototype.slice.call(content.querySelectorAll('pre > code.language-mermaid'));
    (async function() {
      for (var i = 0; i < pres.length; i++) {
        var code = pres[i];
        try {
          var result = await window.qhMermaid.render('qh-live-' + Date.now() + '-' + i, code.textContent);
          var div = document.createElement('div');
          div.className = 'mermaid-container';
          div.innerHTML = result.svg;
          code.parentElement.replaceWith(div);
        } catch (e) {}
      }
    })();
  }
  window.scrollTo(0, offset);
  if (window.qhAttachTaskHandlers) window.qhAttachTaskHandlers();
};
window.qhAttachTaskHandlers = function() {
  document.querySelectorAll('input[data-task-id]').forEach(function(box) {
    box.style.cursor = 'pointer';
    box.onclick = function(event) {
      event.preventDefault();
      event.stopPropagation();
      var handlers = window.webkit && window.webkit.messageHandlers;
      if (handlers && handlers.taskAction)
        handlers.taskAction.postMessage({ action: 'cycleTask', taskId: box.getAttribute('data-task-id') });
    };
  });
};
window.qhAttachTaskHandlers();
if (window.qhIgnoreScrollUntil === undefined) window.qhIgnoreScrollUntil = 0;
)JS";

// Turns wheel events into at most one swipe message per gesture. A pause of more than 150 ms
// starts a new gesture, and its first event decides whether it counts: mostly vertical movement,
// or an element under the pointer that can still scroll that way, rules it out. Deltas of -15, -15
// and -15 add up to -45, which passes 40 and posts toTheRight = true; the rest of the gesture is
// then ignored.
const char *const swipeSource = R"JS(
(function() {
  var total = 0, decided = false, done = false, last = -1e9;
  function scrollsSideways(el, dx) {
    for (; el && el.nodeType === 1; el = el.parentElement) {
      var overflow = getComputedStyle(el).overflowX;
      if ((overflow === 'auto' || overflow === 'scroll') && el.scrollWidth - el.clientWidth > 1) {
        if (dx > 0) return el.scrollLeft + el.clientWidth < el.scrollWidth - 1;
        return el.scrollLeft > 0;
      }
    }
    return false;
  }
  window.addEventListener('wheel', function(event) {
    if (event.timeStamp - last > 150) { total = 0; decided = false; done = false; }
    last = event.timeStamp;
    if (done) return;
    if (!decided) {
      decided = true;
      if (Math.abs(event.deltaX) <= Math.abs(event.deltaY) || scrollsSideways(event.target, event.deltaX)) {
        done = true;
        return;
      }
    }
    total += event.deltaX;
    if (Math.abs(total) > 40) {
      done = true;
      var handlers = window.webkit && window.webkit.messageHandlers;
      if (handlers && handlers.previewSwipe) handlers.previewSwipe.postMessage({ toTheRight: total < 0 });
    }
  }, { passive: true });
})();
)JS";

// The hashes of the script elements of a page piece, worked out once per distinct piece.
QStringList cachedScriptHashes(const QString &piece)
{
    // The whole text of the piece is the key, so a page rebuilt with unchanged scripts skips the
    // hashing. The list is returned by value and therefore outlives a later clearing of the cache.
    static QHash<QString, QStringList> cache;
    auto found = cache.constFind(piece);
    if (found != cache.constEnd())
        return *found;
    // The size is tested before the insert, so the cache holds up to 17 pieces; the next new piece
    // empties it and starts again. This bounds memory when themes or diagram use vary the text.
    if (cache.size() > 16)
        cache.clear();
    return *cache.insert(piece, QHPagePolicy::scriptHashes(piece));
}

} // namespace

// ---- Web page and view ----

QHPreviewWebPage::QHPreviewWebPage(QWebEngineProfile *profile, QHPreviewPaneViewController *pane, QObject *parent)
    : QWebEnginePage(profile, parent)
    , m_pane(pane)
{
}

// Each navigation of the page is put to the pane, whose answer decides whether the engine goes on.
// Without a pane the navigation is refused.
bool QHPreviewWebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    Q_UNUSED(isMainFrame)
    if (!m_pane)
        return false;
    return m_pane->acceptNavigation(url, type == NavigationTypeLinkClicked);
}

// The empty body drops whatever scripts write to the console. Errors the pane wants to know of
// come back through runScript and its error prefix instead.
void QHPreviewWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &) {
}

void QHPreviewWebView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    // The hook is empty until configureDocked sets it, so an undocked preview shows the engine's
    // standard menu unchanged.
    if (extendContextMenu)
        extendContextMenu(menu);
    // popup returns at once while the menu is still open, so it can't be deleted here; it frees
    // itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// ---- The pane ----

QHPreviewPaneViewController::ExternalOpener &QHPreviewPaneViewController::externalOpener()
{
    // The function is handed out by reference, so assigning to the result replaces the opener for
    // all panes in the process. beep, printDialog and fileTaskStatus work the same way.
    static ExternalOpener opener = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    return opener;
}

std::function<void()> &QHPreviewPaneViewController::beep()
{
    static std::function<void()> sound = [] { QApplication::beep(); };
    return sound;
}

QHPreviewPaneViewController::OpenNoteSnapshot &QHPreviewPaneViewController::openNoteSnapshot()
{
    // This starts out empty, and pageText tests it before calling it. Once set, it can supply a
    // note's text and task ids in place of what is on disk.
    static OpenNoteSnapshot snapshot;
    return snapshot;
}

QHPreviewPaneViewController::QHPreviewPaneViewController(
    QHAttachmentSchemeHandler::FolderSource attachmentsFolder, QWidget *parent)
    : QWidget(parent)
{
    m_previewThemeID
        = QHUserDefaults::standard().stringForKey(QStringLiteral("previewThemeID")).value_or(QStringLiteral("default"));
    // The stored value may be of another type; anything that isn't a number falls back to a zoom
    // of 1.0.
    const std::optional<QJsonValue> zoom = QHUserDefaults::standard().object(QStringLiteral("previewZoom"));
    m_previewZoom = zoom && zoom->isDouble() ? zoom->toDouble() : 1.0;
    applySharingDefaults();

    auto *attachments = attachmentsFolder ? new QHAttachmentSchemeHandler(std::move(attachmentsFolder))
                                          : new QHAttachmentSchemeHandler();
    m_pageHandler = QHAssetPageHandler::installOnNewProfile(QStringLiteral("page"), attachments, this);
    // The handler's parent is taken to be the new profile. Both the visible page and the print
    // page are created on this profile, so both can reach the documents kept in the handler.
    m_profile = qobject_cast<QWebEngineProfile *>(m_pageHandler->parent());

    m_webView = new QHPreviewWebView(this);
    auto *page = new QHPreviewWebPage(m_profile, this, m_webView);
    m_webView->setPage(page);
    m_webView->setZoomFactor(m_previewZoom);
    m_channel = new QWebChannel(this);
    // These registrations need m_channel to exist. The swipe handler is left out on purpose here
    // and added by enableSwipeNavigation.
    registerMessageHandler(QHPreviewScriptMessages::taskActionName);
    registerMessageHandler(QHPreviewScriptMessages::scrollName);
    page->setWebChannel(m_channel);
    // The page is passed along so that pageDidFinishLoading can compare it with the page the view
    // holds at that moment.
    connect(page, &QWebEnginePage::loadFinished, this, [this, page](bool ok) { pageDidFinishLoading(page, ok); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_webView);

    // Starting a running single-shot timer restarts it, so a burst of edits leads to one refresh,
    // liveUpdateDelayMS after the last of them.
    m_liveUpdateTimer = new QTimer(this);
    m_liveUpdateTimer->setSingleShot(true);
    m_liveUpdateTimer->setInterval(liveUpdateDelayMS);
    connect(m_liveUpdateTimer, &QTimer::timeout, this, &QHPreviewPaneViewController::refreshLiveBody);
    m_tasksChangedTimer = new QTimer(this);
    m_tasksChangedTimer->setSingleShot(true);
    m_tasksChangedTimer->setInterval(tasksChangedDelayMS);
    // A linked note is reread from its file, since no editor supplies its text; the first entry
    // goes through the live provider.
    connect(m_tasksChangedTimer, &QTimer::timeout, this, [this] {
        if (previewHistoryIndex != 0)
            refreshHistoryPage();
        else
            refreshLiveBody();
    });

    using D = QHNotificationCenter::Delivery;
    QHNotificationCenter &center = QHNotificationCenter::defaultCenter();
    m_observers.append(center.addObserver(QStringLiteral("com.quillhive.tasksChanged"), this, D::mainThread,
        [this](const QHNotification &) { m_tasksChangedTimer->start(); }));
    // Spacing between paragraphs follows the setting under any theme, but fonts and line height
    // belong to the default theme only, the same split that pageHTML makes. Scripts change the
    // page in place, so no reload is needed.
    m_observers.append(center.addObserver(
        QStringLiteral("QHEditorSettingsChanged"), this, D::mainThread, [this](const QHNotification &) {
            const QHEditorSettings &editor = QHEditorSettings::shared();
            runScript(QHPreviewLineSpacing::setGapScript(editor.paragraphSpacing()));
            if (m_previewThemeID == u"default") {
                runScript(QHPreviewFonts::replaceScript(editor.previewFonts().css()));
                runScript(QHPreviewLineSpacing::setLineHeightScript(
                    QHPreviewLineSpacing::lineHeightExtra(editor.lineSpacing(), editor.fontSize())));
            }
        }));
    m_observers.append(center.addObserver(
        previewThemeDidChange, this, D::mainThread, [this](const QHNotification &) { themeDidChange(); }));
    // Dark or light mode is built into the style sheet, the root class and the highlighting block,
    // so a theme change needs a full load and not just a new body.
    m_observers.append(
        center.addObserver(QStringLiteral("QHThemeChanged"), this, D::mainThread, [this](const QHNotification &) {
            if (previewHistoryIndex >= 0 && previewHistoryIndex < previewHistory.size())
                load(previewHistory[previewHistoryIndex]);
        }));
    registerCommands();
}

QHPreviewPaneViewController::~QHPreviewPaneViewController()
{
    // Timers and observers are stopped first, so that none of them calls into the pane while its
    // pages are being deleted.
    tearDown();
    // The pages go before their profile.
    delete m_webView;
    // With the pointer cleared, page() returns null and runScript becomes a no-op for anything
    // that still calls it during destruction.
    m_webView = nullptr;
    delete m_pdfPage;
    m_pdfPage = nullptr;
}

QWebEngineView *QHPreviewPaneViewController::webView() const
{
    return m_webView;
}

QWebEnginePage *QHPreviewPaneViewController::page() const
{
    return m_webView ? m_webView->page() : nullptr;
}

// Can be called again with the same name: a name already on the channel keeps its first handler
// object. The new handler has the pane as its parent.
void QHPreviewPaneViewController::registerMessageHandler(const QString &name)
{
    if (!m_channel->registeredObjects().contains(name))
        m_channel->registerObject(name, new QHPreviewScriptMessageHandler(name, this));
}

void QHPreviewPaneViewController::applySharingDefaults()
{
    // The settings say what to strip while the pane's fields say what to include, hence the
    // negations. exportSharingOptions turns them back.
    const QHMarkdownToHTML::SharingOptions options = QHEditorSettings::shared().sharingOptions();
    contentIncludeComments = !options.stripComments;
    contentIncludeTags = !options.stripTags;
    contentTaskMode = options.taskMode;
}

// Without an error prefix the script is sent and its result ignored. With a prefix it is wrapped
// in a function that returns an empty string on success or the text of the exception, which is
// then printed after the prefix. The wrapper makes top-level var declarations local, and errors
// thrown later in asynchronous code aren't caught.
void QHPreviewPaneViewController::runScript(const QString &script, const QString &errorPrefix)
{
    if (!page() || script.isEmpty())
        return;
    if (errorPrefix.isEmpty()) {
        page()->runJavaScript(script);
        return;
    }
    // Exceptions come back as no result; the page reports its own errors to the console.
    page()->runJavaScript(QStringLiteral("(function() { try { ") + script
            + QStringLiteral("\n; return ''; } catch (e) { return String(e); } })()"),
        [errorPrefix](const QVariant &result) {
            const QString error = result.toString();
            if (!error.isEmpty())
                std::fprintf(stdout, "%s\n", qPrintable(errorPrefix + error));
        });
}

// ---- Pages ----

void QHPreviewPaneViewController::load(const PreviewPage &page)
{
    // A body still being built for the previous page carries the old number, so applyLiveBody will
    // drop it instead of writing it into this page.
    ++m_liveBodyGeneration;
    m_currentTitle = page.title;
    m_currentMarkdownText = page.markdownText;
    m_currentTaskIDs = page.taskIDs;
    m_currentParagraphs = page.paragraphs;
    m_currentDisplayRows = page.displayRows;
    // The paragraph tables are rebuilt only when a scroll needs them, so a load costs nothing for
    // them.
    m_scrollIndexIsStale = true;
    m_currentNoteID = page.noteID;
    m_sourceExternalExtension = page.sourceExternalExtension;
    m_bikedPackageURL = page.bikedPackageURL;
    // This is set before the load below because the new page asks the handler for its attachments
    // while it loads.
    m_pageHandler->attachments()->packageFolder = page.bikedPackageURL;
    if (titleDidChange)
        titleDidChange(page.title);
    // The properties table belongs to the live note, so it is asked for at history index 0 only.
    // The HTML is remembered so that refreshProperties can tell whether it has changed.
    const QString properties = previewHistoryIndex == 0 && propertiesProvider ? propertiesProvider() : QString();
    m_shownPropertiesHTML = properties;
    // Display rows, when present, replace the paragraphs even if they are an empty list.
    const QList<Paragraph> &rows = page.displayRows ? *page.displayRows : page.paragraphs;
    QString html;
    // With rows, the Markdown and the task ids by line both come from QHPreviewRows, so the page's
    // own id lists are passed empty. Without rows, as for a note opened from a link, the stored
    // text is used and the ids go by position.
    if (!rows.isEmpty()) {
        const QHPreviewRows::Page built = QHPreviewRows::page(rows);
        html = pageHTML(
            page.title, built.markdown, {}, {}, built.taskIDsByLine, QHPreviewCSS::Variant::display, properties);
    } else {
        html = pageHTML(page.title, page.markdownText, page.taskIDs, page.paragraphs, std::nullopt,
            QHPreviewCSS::Variant::display, properties);
    }
    m_currentHTMLString = html;
    // Stays false until pageDidFinishLoading, so refreshProperties doesn't push a body into a
    // document that is still loading.
    m_pageIsLoaded = false;
    loadDocument(this->page(), html, m_pageName);
    updateHistoryButtons();
}

// Publishes the HTML under a fresh number and loads its URL. pageName is both input and output:
// the document it named before is removed, so each target keeps a single entry in the handler.
void QHPreviewPaneViewController::loadDocument(QWebEnginePage *target, const QString &html, QString &pageName)
{
    if (!pageName.isEmpty())
        m_pageHandler->pages.remove(pageName);
    // The visible page and the print page draw from the same counter, so their names never
    // collide.
    pageName = QString::number(++m_pageSerial);
    m_pageHandler->pages.insert(pageName, html.toUtf8());
    target->load(m_pageHandler->pageURL(pageName));
}

void QHPreviewPaneViewController::goBack()
{
    // An index equal to the number of entries is accepted, since the decrement brings it into
    // range: with 3 entries, 3 becomes 2. An index of 0 or -1 returns without a load.
    if (previewHistoryIndex < 1 || previewHistoryIndex > previewHistory.size())
        return;
    --previewHistoryIndex;
    load(previewHistory[previewHistoryIndex]);
}

void QHPreviewPaneViewController::goForward()
{
    // From -1 with a non-empty history this moves to entry 0; with an empty history 0 >= 0 holds
    // and nothing happens.
    if (previewHistoryIndex + 1 >= previewHistory.size())
        return;
    ++previewHistoryIndex;
    load(previewHistory[previewHistoryIndex]);
}

// Gives the id of a quillhive link, or nothing if the scheme differs, the id item is missing, or
// its value doesn't parse, in which case QUuid::fromString yields a null id.
std::optional<QUuid> QHPreviewPaneViewController::noteID(const QUrl &link)
{
    if (link.scheme() != u"quillhive")
        return std::nullopt;
    const QUrlQuery query(link);
    if (!query.hasQueryItem(QStringLiteral("id")))
        return std::nullopt;
    const QUuid id = QUuid::fromString(query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded));
    if (id.isNull())
        return std::nullopt;
    return id;
}

void QHPreviewPaneViewController::openNoteLink(const QUrl &url)
{
    const std::optional<QUuid> id = noteID(url);
    // A set linkOpener takes over completely: the index isn't searched and this pane's history
    // stays as it is.
    if (id && linkOpener) {
        linkOpener(*id);
        return;
    }
    if (!id) {
        beep()();
        return;
    }
    std::shared_ptr<QHNote> row;
    try {
        auto context = QHModelContainer::shared().newContext();
        // Trashed notes are filtered out, so a link to one beeps just like a link to an unknown
        // id. A failing index counts as not found too.
        const auto found = context->fetch<QHNote>(
            { QHPredicate::equal(QStringLiteral("id"), *id) && QHPredicate::equal(QStringLiteral("isTrashed"), false),
                {}, 1 });
        if (!found.isEmpty())
            row = found.first();
    } catch (const std::exception &) {
        row = nullptr;
    }
    if (!row) {
        beep()();
        return;
    }
    const PageText text = pageText(row->fileURL(), row->text());
    PreviewPage page;
    page.noteID = id;
    page.title = row->title();
    page.markdownText = text.markdown;
    page.taskIDs = text.taskIDs;
    // The file path is what later allows refreshHistoryPage to reread this entry and
    // cycleTaskInFile to change its tasks.
    page.fileURL = row->fileURL();
    page.taskFallback = text.taskFallback;
    // Following a link from the middle of the history discards what lay ahead, as a browser does.
    // With entries 0 to 3 and index 1, entries 2 and 3 are erased and the new page becomes entry
    // 2.
    if (previewHistoryIndex + 1 < previewHistory.size())
        previewHistory.erase(previewHistory.begin() + previewHistoryIndex + 1, previewHistory.end());
    previewHistory.append(page);
    previewHistoryIndex = previewHistory.size() - 1;
    load(page);
}

QHPreviewPaneViewController::PageText QHPreviewPaneViewController::pageText(
    const std::optional<QString> &fileURL, const QString &fallback)
{
    // Sources are tried in order: the snapshot, then the file on disk, then the fallback. A
    // snapshot is returned as it is, without any front matter parsing here.
    if (fileURL && openNoteSnapshot()) {
        if (std::optional<PageText> snapshot = openNoteSnapshot()(*fileURL))
            return *snapshot;
    }
    QString text = fallback;
    if (fileURL) {
        // If the file can't be opened, text keeps the fallback.
        QFile file(*fileURL);
        if (file.open(QIODevice::ReadOnly))
            text = QString::fromUtf8(file.readAll());
    }
    PageText result;
    try {
        const QHFileFrontMatter::Document document = QHFileFrontMatter::parseDocument(text);
        // The order of taskIDs carries meaning: the id at position n belongs to the nth task line
        // of the text, which is how cycleTaskInFile finds a task's mark. Sorting by paragraph
        // index brings the entries into text order, and the stable sort keeps equal indexes as
        // they were.
        QList<QHFileFrontMatter::TaskEntry> entries = document.frontMatter.taskEntries;
        std::stable_sort(entries.begin(), entries.end(),
            [](const auto &a, const auto &b) { return a.paragraphIndex < b.paragraphIndex; });
        for (const QHFileFrontMatter::TaskEntry &entry : entries) {
            result.taskIDs.append(entry.id);
            // The paragraph index is kept per id as well, because the file edit takes it as a
            // fallback position.
            result.taskFallback.insert(entry.id, entry.paragraphIndex);
        }
    } catch (const std::exception &) {
    }
    // This runs even when parsing threw, so a note with unreadable front matter is still shown,
    // only without task ids.
    result.markdown = QHMarkdownToHTML::stripFrontMatter(text);
    return result;
}

std::optional<QString> QHPreviewPaneViewController::resolveAttachmentPath(const QString &reference) const
{
    return m_pageHandler->attachments()->filePath(reference);
}

// The flag is stored even while a page is loading: pageHTML writes the class into new documents,
// and pageDidFinishLoading sets it once more.
void QHPreviewPaneViewController::setZenMode(bool on)
{
    const bool changed = on != m_zenMode;
    m_zenMode = on;
    // toggle gets an explicit true or false, which sets the class to that state instead of
    // flipping it, so running the script twice does no harm.
    if (changed)
        runScript(QStringLiteral("document.body && document.body.classList.toggle('qh-zen', ")
            + (on ? QStringLiteral("true") : QStringLiteral("false")) + u')');
}

// ---- The page document ----

bool QHPreviewPaneViewController::isBikeSource(const std::optional<QString> &extension)
{
    if (!extension)
        return false;
    // The comparison ignores case, so "HTML" counts as well as "html". pageHTML and the live build
    // use the answer to decide whether attachments may be of any type.
    const QString lower = extension->toLower();
    return lower == u"bike" || lower == u"html" || lower == u"biked" || lower == u"htmld";
}

// Options for pages that are neither displayed nor printed. Tags, comments and task mode come from
// the pane's own fields, which can differ from the settings they started from, while
// flattenBacklinks is read from the settings at each call. pageHTML may then override the
// attachment handling and sets the any-type flag by source.
QHMarkdownToHTML::SharingOptions QHPreviewPaneViewController::exportSharingOptions() const
{
    QHMarkdownToHTML::SharingOptions options;
    options.stripTags = !contentIncludeTags;
    options.flattenBacklinks = QHEditorSettings::shared().sharingOptions().flattenBacklinks;
    options.backlinkClickable = true;
    options.taskMode = contentTaskMode;
    options.stripComments = !contentIncludeComments;
    options.attachmentHandling = QHMarkdownToHTML::SharingOptions::AttachmentHandling::strip;
    options.attachmentsMayBeAnyType = false;
    return options;
}

std::function<std::optional<QString>(const QString &)> QHPreviewPaneViewController::linkResolver(
    const QString &markdown)
{
    const auto none = [](const QString &) -> std::optional<QString> { return std::nullopt; };
    // Text without "[[" can't hold a wiki link, so most of the work, including opening an index
    // context, is skipped for it.
    if (!markdown.contains(QStringLiteral("[[")))
        return none;
    const QSet<QString> targets
        = QHMarkdownToHTML::wikiLinkTargets(markdown, QHMarkdownToHTML::SharingOptions::preview());
    if (targets.isEmpty())
        return none;
    // Titles are stored in lower case and looked up the same way, so [[Project Plan]] and
    // [[project plan]] give the same note. Ids are written in upper case without braces.
    QHash<QString, QString> ids;
    try {
        auto context = QHModelContainer::shared().newContext();
        const QHash<QString, QUuid> found = QHTitleIndex::linkTargetIDs(targets, *context, linkBatchThreshold);
        for (auto it = found.constBegin(); it != found.constEnd(); ++it)
            ids.insert(it.key().toLower(), it.value().toString(QUuid::WithoutBraces).toUpper());
    } catch (const std::exception &) {
        // If the index fails, no link resolves, but the page is still built.
        ids.clear();
    }
    // The table is captured by value, so the resolver needs neither the index nor the pane and can
    // be called on the build's pool thread.
    return [ids](const QString &title) -> std::optional<QString> {
        const auto found = ids.constFind(title.toLower());
        return found == ids.constEnd() ? std::nullopt : std::optional<QString>(*found);
    };
}

// Points relative links at the attachment scheme in two passes. Attachment chips are rewritten
// whatever their file type; other links only if QHAttachmentTypes accepts the path. Links with a
// web, mailto, app or asset scheme and links within the page are left alone by the lookahead in
// both patterns.
QString QHPreviewPaneViewController::rewriteAttachmentLinks(const QString &html)
{
    static const QRegularExpression chip(QStringLiteral(
        R"re((<a class="qh-attachment[^"]*" )href="(?!https?://|quillhive://|quillhive-asset://|#|mailto:)([^"]+)")re"));
    static const QRegularExpression link(
        QStringLiteral(R"re(href="(?!https?://|quillhive://|quillhive-asset://|#|mailto:)([^"]+)")re"));
    QString result = html;
    result.replace(chip, QStringLiteral(R"(\1href="quillhive-asset:///\2")"));
    if (!result.contains(QStringLiteral("href=")))
        return result;
    QString out;
    qsizetype last = 0;
    bool replaced = false;
    for (auto it = link.globalMatch(result); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString value = m.captured(1);
        const QString path = value.left(value.indexOf(u'#') < 0 ? value.size() : value.indexOf(u'#'));
        if (!QHAttachmentTypes::isAttachable(path))
            continue;
        // last moves only when a link is replaced, so this copy also takes in links that were
        // skipped since the previous replacement.
        out += QStringView(result).mid(last, m.capturedStart() - last);
        out += QStringLiteral("href=\"quillhive-asset:///") + value + u'"';
        last = m.capturedEnd();
        replaced = true;
    }
    if (!replaced)
        return result;
    out += QStringView(result).mid(last);
    return out;
}

// Runs on the main thread for whole pages and history refreshes and on a pool thread for live
// builds. It therefore takes all it needs as arguments and must not read the pane's state or open
// the index.
QString QHPreviewPaneViewController::liveBodyHTML(const QString &markdown, const QList<QUuid> &taskIDs,
    const QHash<int, QUuid> &taskIDsByLine, bool blockRemotePictures, bool bikeSource, const Resolver &resolver)
{
    QHMarkdownToHTML::SharingOptions options;
    options.attachmentHandling = QHMarkdownToHTML::SharingOptions::AttachmentHandling::chip;
    options.attachmentsMayBeAnyType = bikeSource;
    options.backlinkResolver = resolver;
    QString body = QHMarkdownToHTML::htmlBody(markdown, options, taskIDs, taskIDsByLine, true, true);
    body = QHPreviewLineSpacing::splittingLineBreaks(body);
    // The inner call deals with picture sources first, and the outer one then looks at href
    // values. Remote pictures are blocked after both, on the rewritten markup.
    body = rewriteAttachmentLinks(QHAssetPageHandler::rewriteImageSources(body));
    if (blockRemotePictures)
        body = QHMarkdownToHTML::blockWebImages(body);
    // The page's engine has no :has(): the task list rules need the items marked.
    return QHPreviewCSS::markingTaskItems(body);
}

const QString &QHPreviewPaneViewController::livePageScript()
{
    // The text is built once and stays the same for the life of the process, so its hashes come
    // from the cache on later pages. The shim comes first, ahead of the scripts that post
    // messages. The scroll reporter is given the flag window.qhReportsScroll, which
    // pageDidFinishLoading sets if someone listens.
    static const QString script = QHPageMessages::shimScript(messageNames) + QStringLiteral("<script>")
        + QString::fromUtf8(liveElement) + QStringLiteral("</script>\n")
        + QHPreviewPlace::pageScript(QHPreviewScriptMessages::scrollName, QStringLiteral("window.qhReportsScroll"));
    return script;
}

const QString &QHPreviewPaneViewController::swipeScript()
{
    static const QString script = QString::fromUtf8(swipeSource);
    return script;
}

namespace {

// The properties table's rules, after the same rules in plain colours: the web engine of Debian 12
// knows no color-mix() and drops those declarations, which would leave no lines and no chip fills.
QString propertiesTableCSS()
{
    static const QString sheet
        = QStringLiteral("table.qh-properties tr, table.qh-properties tr:nth-child(even) { border-bottom: 1px solid "
                         "rgba(127,127,127,0.18); }\n"
                         ".qh-property-chip { background: rgba(127,127,127,0.12); }\n")
        + QHPropertiesBlockHTML::css;
    return sheet;
}

} // namespace

// Assembles the whole document for display, paper or export. Display and pdf share the live body,
// other variants use the export options; only display gets the live scripts, the properties table
// and the dark mode. It reads the pane's theme, zen state and source extension, so it belongs on
// the main thread.
QString QHPreviewPaneViewController::pageHTML(const QString &title, const QString &markdown,
    const QList<QUuid> &taskIDs, const QList<Paragraph> &paragraphs,
    const std::optional<QHash<int, QUuid>> &taskIDsByLine, QHPreviewCSS::Variant variant, const QString &propertiesHTML,
    std::optional<QHMarkdownToHTML::SharingOptions::AttachmentHandling> attachmentHandling)
{
    using Variant = QHPreviewCSS::Variant;
    const bool display = variant == Variant::display;
    const bool bike = isBikeSource(m_sourceExternalExtension);
    const QHEditorSettings &settings = QHEditorSettings::shared();

    QString body;
    // Ids already sorted by line win over ids derived from the paragraphs; load passes them when
    // it has built the text from rows.
    const QHash<int, QUuid> byLine = taskIDsByLine ? *taskIDsByLine : QHMarkdownToHTML::taskIDsByLine(paragraphs);
    if (display || variant == Variant::pdf) {
        // Paper shows what the page shows: tags, task dates and all.
        body = liveBodyHTML(markdown, taskIDs, byLine, !settings.showExternalImages(), bike, linkResolver(markdown));
    } else {
        QHMarkdownToHTML::SharingOptions options = exportSharingOptions();
        if (attachmentHandling)
            options.attachmentHandling = *attachmentHandling;
        // exportSharingOptions leaves this false, so it has to be set after that call.
        options.attachmentsMayBeAnyType = bike;
        body = QHPreviewCSS::markingTaskItems(
            QHMarkdownToHTML::htmlBody(markdown, options, taskIDs, byLine, false, true));
    }

    // Printed and exported pages are light even when the app's theme is dark.
    const bool isDark = display && themeIsDark();
    // A default theme id gives no named theme, and so does an id for which no theme is returned;
    // both end in the generated sheet below.
    const std::optional<QHPreviewTheme> named
        = m_previewThemeID == QHPreviewTheme::defaultID ? std::nullopt : QHPreviewTheme::theme(m_previewThemeID);
    QString sheet;
    QString fonts;
    // Paper uses the generated sheet even under a named theme, but takes over that theme's light
    // fonts in the branch below.
    if (named && variant != Variant::pdf) {
        sheet = named->css();
        // The fonts script of a settings change still finds its element, which stays empty.
        if (display)
            fonts = QStringLiteral("<style id=\"") + QHPreviewFonts::styleElementID + QStringLiteral("\"></style>");
    } else {
        QHPreviewColors colors;
        colors.background = hexString(QHTheme::shared().backgroundText());
        colors.isDark = isDark;
        sheet = QHPreviewCSS::generate(variant, colors);
        fonts = named
            ? QHPreviewFonts { named->light.bodyFont, named->light.headingFont, named->light.codeFont }.styleElement()
            : settings.previewFonts().styleElement();
    }

    const bool hasDiagram = QHHighlightJS::bodyHasDiagram(body);
    // Recorded for the visible page only. refreshLiveBody and ensureDiagramScript rely on it to
    // know whether the diagram script still has to be added, and a print or export in between must
    // not change it.
    if (display)
        m_pageHasDiagramScript = hasDiagram;
    const QString highlighting = QHHighlightJS::htmlBlock(isDark, display, hasDiagram);
    const QString live = display ? livePageScript() : QString();
    const QString gap = display ? QHPreviewLineSpacing::css(settings.paragraphSpacing()) : QString();
    const QString lineHeight = display && m_previewThemeID == u"default" ? QHPreviewLineSpacing::lineHeightStyleElement(
                                   QHPreviewLineSpacing::lineHeightExtra(settings.lineSpacing(), settings.fontSize()))
                                                                         : QString();
    // The policy is built from these hashes, which cover the highlighting block and the live
    // scripts. Another script element added to the document has to have its hash added here as
    // well.
    QStringList hashes = cachedScriptHashes(highlighting);
    for (const QString &hash : cachedScriptHashes(live))
        if (!hashes.contains(hash))
            hashes.append(hash);
    // An exported page is read in a browser, where the web pictures the note keeps may load.
    const QString policy = QHPagePolicy::policy(hashes,
        variant == Variant::sharing
            ? QStringList { QStringLiteral("'self'"), QStringLiteral("data:"), QStringLiteral("https:") }
            : QStringList { QStringLiteral("quillhive-asset:"), QStringLiteral("data:") });

    QString page;
    // Reserves room for the large parts plus 4096 characters for the rest, which avoids repeated
    // copying while the document grows.
    page.reserve(body.size() + sheet.size() + highlighting.size() + live.size() + 4096);
    // The properties table sits inside qh-content, whose contents qhUpdateBody replaces as a
    // whole, so a live body has to bring the table along. The live script stands after the content
    // because it attaches the task handlers as soon as it runs and needs the boxes to exist.
    page += QStringLiteral("<!DOCTYPE html>\n<html class=\"")
        + (isDark ? QStringLiteral("dark") : QStringLiteral("light"))
        + QStringLiteral("\">\n<head>\n<meta charset=\"utf-8\">\n") + QHPagePolicy::metaElement(policy)
        + QStringLiteral("\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>")
        + escapedTitle(title) + QStringLiteral("</title>\n<style>\n") + sheet + u'\n' + QHPreviewCSS::attachmentChipCSS
        + u'\n' + (display ? propertiesTableCSS() + u'\n' : QString()) + gap + QStringLiteral("\n</style>\n") + fonts
        + u'\n' + lineHeight + QStringLiteral("\n</head>\n<body class=\"")
        + (variant == Variant::pdf ? QStringLiteral("qh-pdf") : QStringLiteral("qh-display"))
        + (display && m_zenMode ? QStringLiteral(" qh-zen") : QString())
        + QStringLiteral("\">\n<div id=\"qh-content\">\n") + (display ? propertiesHTML : QString()) + body
        + QStringLiteral("\n</div>\n") + highlighting + u'\n' + live + QStringLiteral("\n</body>\n</html>");
    return page;
}

// ---- Following the editor ----

void QHPreviewPaneViewController::startLiveUpdates(QObject *textView, std::function<std::optional<LiveText>()> provider)
{
    // This must come before the assignments, for it clears the same fields and removes the
    // observer of an earlier call.
    stopLiveUpdates();
    m_observedTextView = textView;
    m_liveTextProvider = std::move(provider);
    m_liveTextObserver = QHNotificationCenter::defaultCenter().addObserver(QStringLiteral("qhNoteTextDidChange"), this,
        QHNotificationCenter::Delivery::mainThread, [this](const QHNotification &) {
            // The notification only starts the delay; the text is fetched from the provider when
            // the timer fires, so the build sees the latest state.
            if (m_observedTextView)
                m_liveUpdateTimer->start();
        });
}

void QHPreviewPaneViewController::stopLiveUpdates()
{
    m_liveUpdateTimer->stop();
    // A build that is already running can't be stopped, but its result no longer matches and is
    // dropped. m_isBuildingLiveBody stays set until applyLiveBody clears it, so two builds still
    // never overlap.
    ++m_liveBodyGeneration;
    m_liveBodyNeedsRebuild = false;
    if (m_liveTextObserver)
        QHNotificationCenter::defaultCenter().removeObserver(m_liveTextObserver);
    m_liveTextObserver = {};
    m_observedTextView = nullptr;
    // Without a provider refreshLiveBody returns early, so a timer or task change that comes later
    // does nothing.
    m_liveTextProvider = nullptr;
}

void QHPreviewPaneViewController::refreshLiveBody()
{
    if (previewHistoryIndex != 0)
        return;
    // One build runs at a time. Requests made meanwhile only set a flag, so three edits during a
    // build lead to one more build, which applyLiveBody starts.
    if (m_isBuildingLiveBody) {
        m_liveBodyNeedsRebuild = true;
        return;
    }
    if (!m_liveTextProvider)
        return;
    // The provider may return nothing; the page and the stored text then stay as they are.
    std::optional<LiveText> live = m_liveTextProvider();
    if (!live)
        return;
    const QString properties = propertiesProvider ? propertiesProvider() : QString();
    m_shownPropertiesHTML = properties;
    m_currentMarkdownText = live->markdown;
    m_currentTaskIDs = live->taskIDs;
    m_currentParagraphs = live->paragraphs;
    m_currentDisplayRows = live->displayRows;
    m_scrollIndexIsStale = true;
    // The first history entry is kept up to date as well, so coming back to it from a linked note,
    // or reloading it for a theme change, shows the edited text and not the text first loaded.
    if (!previewHistory.isEmpty()) {
        PreviewPage first;
        first.noteID = previewHistory.first().noteID;
        first.title = previewHistory.first().title;
        first.sourceExternalExtension = previewHistory.first().sourceExternalExtension;
        first.bikedPackageURL = previewHistory.first().bikedPackageURL;
        first.markdownText = live->markdown;
        first.taskIDs = live->taskIDs;
        first.paragraphs = live->paragraphs;
        first.displayRows = live->displayRows;
        previewHistory.first() = std::move(first);
    }
    BuildInput input;
    input.rows = live->displayRows ? *live->displayRows : live->paragraphs;
    input.propertiesHTML = properties;
    input.blockRemotePictures = !QHEditorSettings::shared().showExternalImages();
    input.bikeSource = isBikeSource(m_sourceExternalExtension);
    // Read here because the pool thread must not touch the pane; the script text is produced there
    // only if the page lacks it.
    input.needsDiagramScript = !m_pageHasDiagramScript;
    input.isDark = themeIsDark();
    // Captured before the build starts, so a load or stop that happens during it makes the numbers
    // differ.
    const int generation = m_liveBodyGeneration;
    m_isBuildingLiveBody = true;
    ++m_liveBodyBuilds;
    // The title lookups of [[links]] use the index, which lives on this thread: they are made
    // here and handed to the build as a finished table.
    input.resolver = linkResolver(live->markdown);
    // The pointer is only carried by the worker and tested on the main thread, where the pane is
    // destroyed, so the test and the use can't be split by a deletion.
    QPointer<QHPreviewPaneViewController> self(this);
    QThreadPool::globalInstance()->start([self, input, generation] {
        const LiveBody body = buildLiveBody(input);
        // The result is posted to the application object, which doesn't depend on the pane still
        // existing.
        QMetaObject::invokeMethod(
            qApp,
            [self, body, generation] {
                if (self)
                    self->applyLiveBody(body, generation);
            },
            Qt::QueuedConnection);
    });
}

// Works on its input alone, since it runs on a pool thread. The properties table goes in front of
// the body, as in pageHTML.
QHPreviewPaneViewController::LiveBody QHPreviewPaneViewController::buildLiveBody(const BuildInput &input)
{
    const QHPreviewRows::Page rows = QHPreviewRows::page(input.rows);
    const QString fragment = input.propertiesHTML
        + liveBodyHTML(
            rows.markdown, {}, rows.taskIDsByLine, input.blockRemotePictures, input.bikeSource, input.resolver);
    LiveBody body;
    body.hasDiagram = fragment.contains(QStringLiteral("class=\"language-mermaid\""));
    // Base64 has no quotes, backslashes or line breaks, so the fragment fits in the single-quoted
    // script string of applyLiveBody. qhUpdateBody decodes the bytes as UTF-8, which keeps
    // non-Latin text intact.
    body.base64 = QString::fromLatin1(fragment.toUtf8().toBase64());
    if (body.hasDiagram && input.needsDiagramScript)
        body.diagramScript = QHHighlightJS::mermaidLoadScript(input.isDark);
    return body;
}

void QHPreviewPaneViewController::applyLiveBody(const LiveBody &body, int generation)
{
    // Cleared before the rebuild check below; otherwise refreshLiveBody would see a build in
    // progress and merely set the flag again.
    m_isBuildingLiveBody = false;
    // A result is used only if no load or stop came in between and the live note is still the one
    // on show.
    if (generation == m_liveBodyGeneration && previewHistoryIndex == 0) {
        // The diagram script is sent before the body, because qhUpdateBody renders diagrams only
        // if window.qhMermaid is already there.
        ensureDiagramScript(body.hasDiagram, body.diagramScript);
        runScript(QStringLiteral("window.qhUpdateBody('") + body.base64 + QStringLiteral("')"),
            QStringLiteral("Live preview update error: "));
        // Scripts run in the order they were sent, so the scroll acts on the new body. The signal
        // after it means that the body was handed to the page, not that the page has finished with
        // it.
        scrollToAnchor();
        emit liveBodyApplied();
    }
    // Runs for a dropped result as well, so an edit made during that build isn't lost.
    if (m_liveBodyNeedsRebuild) {
        m_liveBodyNeedsRebuild = false;
        refreshLiveBody();
    }
}

void QHPreviewPaneViewController::ensureDiagramScript(bool hasDiagram, const std::optional<QString> &script)
{
    if (!hasDiagram || m_pageHasDiagramScript)
        return;
    // Set as soon as the script is sent, so it goes to a page once; the next display document
    // built by pageHTML sets the flag anew.
    m_pageHasDiagramScript = true;
    runScript(
        script ? *script : QHHighlightJS::mermaidLoadScript(themeIsDark()), QStringLiteral("Preview Mermaid error: "));
}

void QHPreviewPaneViewController::refreshHistoryPage()
{
    if (previewHistoryIndex < 0 || previewHistoryIndex >= previewHistory.size())
        return;
    PreviewPage &shown = previewHistory[previewHistoryIndex];
    // Only an entry with a file can be reread, so others are left as shown.
    if (!shown.fileURL)
        return;
    // The text on show serves as the fallback if the file can no longer be read.
    const PageText text = pageText(shown.fileURL, shown.markdownText);
    PreviewPage page;
    page.noteID = shown.noteID;
    page.title = shown.title;
    page.sourceExternalExtension = shown.sourceExternalExtension;
    page.fileURL = shown.fileURL;
    page.markdownText = text.markdown;
    page.taskIDs = text.taskIDs;
    page.taskFallback = text.taskFallback;
    // The new page was filled from shown and replaces it only now, once all the values it takes
    // over have been copied.
    shown = page;
    // printPdfPage prints from these fields, so they have to follow the refreshed text.
    m_currentMarkdownText = text.markdown;
    m_currentTaskIDs = text.taskIDs;
    // Unlike the live note this body is built right here on the main thread, with ids matched by
    // position and no properties table.
    const QString body = liveBodyHTML(text.markdown, text.taskIDs, {}, !QHEditorSettings::shared().showExternalImages(),
        isBikeSource(m_sourceExternalExtension), linkResolver(text.markdown));
    ensureDiagramScript(body.contains(QStringLiteral("class=\"language-mermaid\"")), std::nullopt);
    runScript(
        QStringLiteral("window.qhUpdateBody('") + QString::fromLatin1(body.toUtf8().toBase64()) + QStringLiteral("')"),
        QStringLiteral("Preview task refresh error: "));
}

void QHPreviewPaneViewController::refreshProperties()
{
    if (previewHistoryIndex != 0 || !m_pageIsLoaded || !propertiesProvider)
        return;
    // Comparing with the HTML last shown spares a rebuild when nothing changed.
    // pageDidFinishLoading calls this too, which catches a change made while the page was loading.
    if (propertiesProvider() != m_shownPropertiesHTML)
        refreshLiveBody();
}

void QHPreviewPaneViewController::rebuildScrollIndex()
{
    // The same choice of rows as in load, so that positions here match the blocks of the page.
    const QList<Paragraph> &rows = m_currentDisplayRows ? *m_currentDisplayRows : m_currentParagraphs;
    m_paragraphIDs.clear();
    m_paragraphIndexByID.clear();
    m_paragraphIDs.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        m_paragraphIDs.append(rows[i].id);
        // If an id occurs twice, the first position wins. m_paragraphIDs still lists both, because
        // page reports are looked up by position.
        if (!m_paragraphIndexByID.contains(rows[i].id))
            m_paragraphIndexByID.insert(rows[i].id, i);
    }
    m_scrollIndexIsStale = false;
}

void QHPreviewPaneViewController::scrollToAnchor()
{
    // The anchor refers to paragraphs of the live note, so linked notes aren't scrolled by it.
    if (!scrollAnchor || previewHistoryIndex != 0)
        return;
    if (m_scrollIndexIsStale)
        rebuildScrollIndex();
    // An anchor whose place can't be found among the current paragraphs gives no target, and the
    // page stays where it is.
    if (const std::optional<QHPreviewPlace::PageTarget> target = scrollAnchor->pageTarget(m_paragraphIndexByID))
        runScript(QHPreviewPlace::scrollScript(*target));
}

// ---- Script messages ----

void QHPreviewPaneViewController::handlePageScroll(const QVariantMap &report)
{
    if (!pageScrollHandler || previewHistoryIndex != 0)
        return;
    if (m_scrollIndexIsStale)
        rebuildScrollIndex();
    const std::optional<QHPreviewPlace> place = QHPreviewPlace::pagePlace(report, m_paragraphIDs);
    if (!place)
        return;
    // What the reader scrolled to becomes the anchor, so the next body swap returns to this place
    // and not to an older one. It is set before the handler is told.
    scrollAnchor = place;
    pageScrollHandler(*place);
}

void QHPreviewPaneViewController::handleSwipe(bool toTheRight)
{
    if (dockedSwipeHandler)
        dockedSwipeHandler(toTheRight);
}

void QHPreviewPaneViewController::handleTaskAction(const QUuid &taskID)
{
    // A linked note has no editor behind it, so its file is changed directly. For the live note
    // the handler makes the change and the body is refreshed at once, without waiting for the edit
    // timer.
    if (previewHistoryIndex != 0) {
        cycleTaskInFile(taskID);
        return;
    }
    if (taskCycleHandler)
        taskCycleHandler(taskID);
    refreshLiveBody();
}

// Finds the status of task line number at, counted from 0 outside code fences: 0 for a blank mark,
// 1 for "/", 2 for "x" or "X", 3 for "-". Given "- [ ] a", a fenced "- [x] b" and "- [/] c",
// position 1 is the last line and the result is 1. A position past the last task gives nothing.
std::optional<int> QHPreviewPaneViewController::taskStatus(qsizetype at, const QString &markdown)
{
    // White space is required after the closing bracket, so a line that ends right there isn't
    // counted as a task.
    static const QHRegex taskLine(QStringLiteral("^\\s*-\\s+\\[([ xX/\\-])\\]\\s"));
    bool inFence = false;
    qsizetype count = 0;
    for (const QString &line : markdown.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QStringLiteral("```")) || trimmed.startsWith(QStringLiteral("~~~"))) {
            inFence = !inFence;
            continue;
        }
        if (inFence)
            continue;
        const std::optional<QHRegex::Match> m = taskLine.firstMatch(line);
        if (!m || m->range().location != 0)
            continue;
        // The counter moves on for each task line, whether or not it is the one sought, so
        // positions stay in step with the order of taskIDs.
        if (count++ != at)
            continue;
        const QString mark = m->captured(line, 1);
        if (mark == u" ")
            return 0;
        if (mark == u"/")
            return 1;
        if (mark == u"-")
            return 3;
        return 2;
    }
    return std::nullopt;
}

void QHPreviewPaneViewController::cycleTaskInFile(const QUuid &taskID)
{
    if (previewHistoryIndex < 0 || previewHistoryIndex >= previewHistory.size())
        return;
    // Copied, because the callback below runs later, when the history may have been cut or
    // refreshed.
    const PreviewPage page = previewHistory[previewHistoryIndex];
    const qsizetype position = page.taskIDs.indexOf(taskID);
    // An id that isn't in the list has position -1 and gives no status, which ends in the beep
    // below.
    const std::optional<int> status = position < 0 ? std::nullopt : taskStatus(position, page.markdownText);
    const FileTaskStatus &setStatus = fileTaskStatus();
    if (!page.fileURL || !status || !setStatus) {
        beep()();
        return;
    }
    // Steps through the four states and wraps around: blank to "/", "/" to "x", "x" to "-", and 3
    // + 1 = 4 gives 0, blank again.
    const int next = (*status + 1) % 4;
    const qsizetype index = previewHistoryIndex;
    QPointer<QHPreviewPaneViewController> self(this);
    // The stored paragraph index goes along as a fallback, or 0 if none is known for this id.
    setStatus(*page.fileURL, taskID, page.taskFallback.value(taskID, 0), next,
        [self, index, page](bool written, const std::optional<QString> &reason) {
            if (!self)
                return;
            if (written) {
                // The reader may have moved on while the file was written, so the refresh happens
                // only if the same history position is on show.
                if (self->previewHistoryIndex == index)
                    self->refreshHistoryPage();
                return;
            }
            // A failure without a reason has nothing to report, so it just beeps; with a reason it
            // goes to the report window, if one is set up.
            if (!reason) {
                beep()();
                return;
            }
            QHNoteWriteReport report(QStringLiteral("change"));
            // The report needs an id for its entry, so a page without a note id gets a random one.
            report.fail(page.noteID.value_or(QHRandomUuid::make()), page.title, *reason);
            if (const auto &show = QHDocumentServices::shared().showReport)
                show(report, self->window());
            else
                beep()();
        });
}

QHPreviewPaneViewController::FileTaskStatus &QHPreviewPaneViewController::fileTaskStatus()
{
    static FileTaskStatus setStatus = [](const QString &filePath, const QUuid &taskID, qint64 fallbackIndex, int status,
                                          std::function<void(bool, const std::optional<QString> &)> done) {
        // The surgeon's callback says only whether the write worked; the reason is fetched just
        // when it didn't.
        QHTaskFileSurgeon::setStatus(filePath, taskID, fallbackIndex, status,
            [done](bool written) { done(written, written ? std::nullopt : QHTaskFileSurgeon::lastFailureReason()); });
    };
    return setStatus;
}

// ---- Loads and the navigation policy ----

bool QHPreviewPaneViewController::acceptNavigation(const QUrl &url, bool isLinkClick)
{
    using Decision = QHPreviewNavigationPolicy::Decision;
    // The policy also gets the address of the page on show, or an empty one if there is no page.
    // The print page asks through here as well, since it is created with the same pane.
    const Decision decision = QHPreviewNavigationPolicy::decide(url, isLinkClick, page() ? page()->url() : QUrl());
    // Actions run after the page's own call has returned.
    const auto later = [this](std::function<void()> action) { QTimer::singleShot(0, this, std::move(action)); };
    // Only allow lets the engine proceed. The other cases refuse and, where there is something to
    // do, queue it with the pane as context, so a queued action is dropped if the pane is
    // destroyed first.
    switch (decision) {
    case Decision::allow:
        return true;
    case Decision::cancel:
        return false;
    case Decision::showRemotePictureNotice:
        later([this] { showRemotePictureNotice(); });
        return false;
    case Decision::openNoteLink:
        later([this, url] { openNoteLink(url); });
        return false;
    case Decision::openAttachment:
        // A reference that doesn't resolve to a file is ignored without a beep.
        later([this, url] {
            if (const std::optional<QString> path
                = resolveAttachmentPath(QHPreviewNavigationPolicy::attachmentReference(url)))
                externalOpener()(QUrl::fromLocalFile(*path));
        });
        return false;
    case Decision::openInBrowser:
        later([url] { externalOpener()(url); });
        return false;
    }
    return false;
}

void QHPreviewPaneViewController::pageDidFinishLoading(QWebEnginePage *loaded, bool ok)
{
    // A failed load leaves m_pageIsLoaded false and doesn't emit pageLoaded.
    if (loaded != page() || !ok)
        return;
    // Must be set before refreshProperties, which returns early as long as it is false.
    m_pageIsLoaded = true;
    refreshProperties();
    // Zen mode may have changed after the document was built, and a script sent before it loaded
    // would have been lost, so the state is set again.
    runScript(QStringLiteral("document.body && document.body.classList.toggle('qh-zen', ")
        + (m_zenMode ? QStringLiteral("true") : QStringLiteral("false")) + u')');
    // Turns on the scroll reports in the page. Each new document starts without the flag, so it is
    // set after every load.
    if (pageScrollHandler)
        runScript(QStringLiteral("window.qhReportsScroll = true"));
    scrollToAnchor();
    // A one-shot anchor serves for this load alone; later body swaps then leave the scroll
    // position to the page.
    if (scrollAnchorIsOneShot) {
        scrollAnchor.reset();
        scrollAnchorIsOneShot = false;
    }
    emit pageLoaded();
}

// ---- Docked use ----

void QHPreviewPaneViewController::configureDocked(std::function<void()> onDetach, std::function<void()> onHide)
{
    dockedDetachHandler = std::move(onDetach);
    dockedHideHandler = std::move(onHide);
    QPointer<QHPreviewPaneViewController> self(this);
    // The hook belongs to the view, so it checks that the pane still exists before using it.
    m_webView->extendContextMenu = [self](QMenu *menu) {
        if (self)
            self->extendContextMenu(menu);
    };
}

void QHPreviewPaneViewController::extendContextMenu(QMenu *menu)
{
    // Reloading would bypass load and its bookkeeping, so the engine's own entry is taken out of
    // the menu.
    if (QAction *reload = page()->action(QWebEnginePage::Reload))
        menu->removeAction(reload);
    const QList<QAction *> items = menu->actions();
    if (!items.isEmpty() && !items.last()->isSeparator())
        menu->addSeparator();
    // Remembered in view coordinates while the cursor is still at the click; the content options
    // command works with the menu's point.
    if (QWidget *view = m_webView)
        contextMenuPoint = view->mapFromGlobal(QCursor::pos());
    menu->addAction(QStringLiteral("Theme"))->setMenu(makeThemeMenu(menu));
    menu->addAction(QStringLiteral("Zoom"))->setMenu(makeZoomMenu(menu));
    QMenu *exports = makeExportMenu(true, menu);
    QAction *content = QHCommandRouter::makeItem(
        QStringLiteral("Content\u2026"), QStringLiteral("showContentOptionsAtMenuPoint:"), exports);
    QHCommandRouter::setTarget(content, this);
    content->setToolTip(contentOptionsTip);
    // Taken before the inserts. Both go in front of the same old first action, so the order
    // becomes Content, separator, then the former menu; in an empty menu the null position appends
    // them.
    const QList<QAction *> first = exports->actions();
    exports->insertAction(first.isEmpty() ? nullptr : first.first(), content);
    exports->insertSeparator(first.isEmpty() ? nullptr : first.first());
    QHCommandRouter::attachMenu(exports, window());
    menu->addAction(QStringLiteral("Export"))->setMenu(exports);
    menu->addSeparator();
    QAction *detach = menu->addAction(QStringLiteral("Detach Preview"));
    detach->setToolTip(QStringLiteral("Move the Preview into its own window"));
    QPointer<QHPreviewPaneViewController> self(this);
    // The handler is looked up when the action is triggered, so a later configureDocked call takes
    // effect even for a menu already open.
    connect(detach, &QAction::triggered, this, [self] {
        if (self && self->dockedDetachHandler)
            self->dockedDetachHandler();
    });
    QAction *hide = menu->addAction(QStringLiteral("Hide Preview"));
    connect(hide, &QAction::triggered, this, [self] {
        if (self && self->dockedHideHandler)
            self->dockedHideHandler();
    });
}

void QHPreviewPaneViewController::enableSwipeNavigation(std::function<void(bool)> handler)
{
    dockedSwipeHandler = std::move(handler);
    // The object must be on the channel for the script's message to arrive, as the page finds its
    // handlers there.
    registerMessageHandler(QHPreviewScriptMessages::swipeName);
    QWebEngineScript script;
    script.setName(QStringLiteral("previewSwipe"));
    script.setSourceCode(swipeScript());
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    // The shim runs as an ordinary script of the page, so this one has to share its world to see
    // window.webkit. In an isolated world the handler test would fail and no swipe would be
    // reported.
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    // Added to the page's collection, the script runs in each document loaded from now on, but not
    // in one that is already loaded.
    page()->scripts().insert(script);
}

// ---- Printing ----

void QHPreviewPaneViewController::printPdfPage(std::function<void()> whenLaidOut)
{
    // The print page is made on first use and kept, so its signal is connected just once; the
    // members m_pendingPdfAction and m_pdfLaidOut tell that connection what the current load is
    // for.
    if (!m_pdfPage) {
        // A page without a view: printing opens no window, not even one kept off the screen.
        m_pdfPage = new QHPreviewWebPage(m_profile, this, this);
        connect(m_pdfPage, &QWebEnginePage::loadFinished, this, [this](bool ok) {
            const PdfAction action = m_pendingPdfAction;
            // Request and callback are taken out before anything else happens, so a callback runs
            // at most once and may itself start another print. After a failed load it isn't
            // called.
            m_pendingPdfAction = PdfAction::none;
            std::function<void()> then = std::exchange(m_pdfLaidOut, nullptr);
            if (!ok || action != PdfAction::print || !then)
                return;
            waitForDiagrams(diagramWaitTries, std::move(then));
        });
    }
    // The pdf variant takes the current text and ids by position, with no properties table.
    const QString html = pageHTML(m_currentTitle, m_currentMarkdownText, m_currentTaskIDs, {}, std::nullopt,
        QHPreviewCSS::Variant::pdf, QString());
    // Both are stored before the load starts, because the finished signal reads them.
    m_pendingPdfAction = PdfAction::print;
    m_pdfLaidOut = std::move(whenLaidOut);
    // The separate name keeps the visible page's document in the handler.
    loadDocument(m_pdfPage, html, m_pdfPageName);
}

// Polls until no mermaid code block is left, since a rendered diagram replaces its block, and then
// calls then. With triesLeft 3 it looks three times, about 200 ms apart, and goes on after the
// third even if some remain, so a diagram that never renders doesn't block printing.
void QHPreviewPaneViewController::waitForDiagrams(int triesLeft, std::function<void()> then)
{
    QPointer<QHPreviewPaneViewController> self(this);
    m_pdfPage->runJavaScript(QStringLiteral("(function() {\n    var pending = document.querySelectorAll('pre > "
                                            "code.language-mermaid').length;\n    return pending === 0;\n})()"),
        [self, triesLeft, then](const QVariant &ready) {
            if (!self)
                return;
            if (ready.toBool() || triesLeft <= 1) {
                then();
                return;
            }
            QTimer::singleShot(200, self, [self, triesLeft, then] {
                if (self)
                    self->waitForDiagrams(triesLeft - 1, then);
            });
        });
}

void QHPreviewPaneViewController::printToPdf(const QString &filePath, std::function<void(bool)> done)
{
    QPointer<QHPreviewPaneViewController> self(this);
    printPdfPage([self, filePath, done] {
        if (!self)
            return;
        // The connection is known only after the lambda has been made, so the lambda reaches it
        // through this heap object, which it deletes when it runs.
        QMetaObject::Connection *finished = new QMetaObject::Connection;
        *finished = connect(self->m_pdfPage, &QWebEnginePage::pdfPrintingFinished, self,
            [finished, done](const QString &, bool success) {
                // Disconnecting makes this a single answer: the print page lives on, and a later
                // print would otherwise call this done again.
                QObject::disconnect(*finished);
                delete finished;
                if (done)
                    done(success);
            });
        self->m_pdfPage->printToPdf(
            filePath, QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    });
}

QHPreviewPaneViewController::PrintDialog &QHPreviewPaneViewController::printDialog()
{
    static PrintDialog dialog = [](QPrinter &printer, QWidget *parent) {
        QPrintDialog panel(&printer, parent);
        // The dialog is modal and runs its own event loop, which is why printPage checks the pane
        // again afterwards.
        return panel.exec() == QDialog::Accepted;
    };
    return dialog;
}

void QHPreviewPaneViewController::printPage()
{
    QPointer<QHPreviewPaneViewController> self(this);
    printPdfPage([self] {
        if (!self)
            return;
        // Printing to a device goes on after this function has returned, so the printer is shared
        // with the finished handler, which keeps it alive until then.
        auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
        printer->setDocName(self->m_currentTitle);
        // 36 points are half an inch, as a point is 1/72 inch.
        printer->setPageMargins(QMarginsF(36, 36, 36, 36), QPageLayout::Point);
        // The pane may have been closed while the dialog was open, so self is tested again before
        // use.
        if (!printDialog()(*printer, self->window()) || !self)
            return;
        if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty()) {
            // A PDF file is the page's own PDF, its text kept as text.
            self->m_pdfPage->printToPdf(printer->outputFileName(), printer->pageLayout(), printer->pageRanges());
            return;
        }
        // A printer takes pictures of the pages, which the engine paints from a view; the view is
        // never shown, so it makes no window, and it goes when the printing is done.
        auto *painter = new QWebEngineView;
        // The print page keeps the pane as its parent, so deleting this temporary view doesn't
        // delete the page.
        painter->setPage(self->m_pdfPage);
        connect(
            painter, &QWebEngineView::printFinished, painter, [painter, printer](bool) { painter->deleteLater(); },
            Qt::SingleShotConnection);
        painter->print(printer.get());
    });
}

// Ends all that can call into the pane from outside. It can run again without effect, since the
// list is emptied and stopping a stopped timer does nothing.
void QHPreviewPaneViewController::tearDown()
{
    stopLiveUpdates();
    m_tasksChangedTimer->stop();
    for (const QMetaObject::Connection &observer : std::as_const(m_observers))
        QHNotificationCenter::defaultCenter().removeObserver(observer);
    m_observers.clear();
}
