/*
 * Shows a note's markdown as a web page with one row banded, and reports a click on the page as
 * the id of a paragraph. show() renders the text through qhOffMain, loadPage() stores the finished
 * document with the page handler and loads it, and pageFinished() then lets revealBand() scroll to
 * the row. Calling show() again with the same markdown reuses the page and moves the band.
 * m_pageMarkdown names the text that is wanted now, and a rendering of any other text is dropped.
 * The row numbers in the page serve as indexes into m_pageRowIDs, so the two must stay in step.
 */
#include "QHOutlinePeekViewController.h"

#include "QHCore/Rendering/QHHTMLSanitizer.h"
#include "QHCore/Rendering/QHMarkdownToHTML.h"
#include "QHCore/Rendering/QHPageMessages.h"
#include "QHCore/Rendering/QHPagePolicy.h"
#include "QHCore/Rendering/QHPreviewCSS.h"
#include "QHCore/Rendering/QHPreviewTheme.h"
#include "QHPlatform/QHOffMain.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/DocList/QHAssetPageHandler.h"
#include "Quillhive/DocList/QHAttachmentSchemeHandler.h"
#include "Quillhive/Preview/QHPreviewScriptMessages.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Settings/QHMacThemeName.h"
#include "Quillhive/Themes/QHTheme.h"

#include <QGridLayout>
#include <QProgressBar>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <cmath>

namespace {

const QString pageItem = QStringLiteral("peek");

// The page's own script: where a click lands among the row markers, and the band.
const char *const bandScript = R"JS(
(function() {
  function lineAt(x, y, target) {
    var caret = document.caretRangeFromPoint ? document.caretRangeFromPoint(x, y) : null;
    var markers = document.querySelectorAll('[data-qh-line]');
    var line = 0;
    for (var i = 0; i < markers.length; i++) {
      var marker = markers[i];
      var before;
      if (caret) {
        var range = document.createRange();
        range.selectNode(marker);
        before = range.compareBoundaryPoints(Range.START_TO_START, caret) <= 0;
      } else {
        before = !!target && ((target.contains && target.contains(marker))
          || (marker.compareDocumentPosition(target) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0);
      }
      if (!before) break;
      var value = parseInt(marker.getAttribute('data-qh-line'), 10);
      if (!isNaN(value)) line = value;
    }
    return line;
  }
  document.addEventListener('click', function(event) {
    event.preventDefault();
    event.stopPropagation();
    var handlers = window.webkit && window.webkit.messageHandlers;
    if (handlers && handlers.qhPreviewLine)
      handlers.qhPreviewLine.postMessage(lineAt(event.clientX, event.clientY, event.target));
  }, true);
  function band(line) {
    document.querySelectorAll('.qh-line-band').forEach(function(element) {
      element.classList.remove('qh-line-band');
    });
    var marker = document.querySelector('[data-qh-line="' + line + '"]');
    if (!marker) return null;
    var banded = marker.closest('li, p, h1, h2, h3, h4, h5, h6') || marker.parentElement;
    if (!banded) return null;
    banded.classList.add('qh-line-band');
    return banded;
  }
  window.qhRevealLine = function(line) {
    var banded = band(line);
    if (!banded) return;
    var top = banded.getBoundingClientRect().top + window.scrollY - 16;
    window.scrollTo(0, Math.max(0, top));
  };
})();
)JS";

// The same string is hashed for the page's policy and written into the page, so it must be
// identical in both uses or the browser refuses the scripts. The shim comes before the click
// script, which posts to qhPreviewLine; lineMessageName has to be that same name.
const QString &pageScripts()
{
    static const QString scripts = QStringLiteral("<style>.qh-line-band { background-color: rgba(255, 214, 0, 0.35); "
                                                  "border-radius: 4px; }</style>\n")
        + QHPageMessages::shimScript({ QHOutlinePeekViewController::lineMessageName }) + QStringLiteral("\n<script>")
        + QString::fromUtf8(bandScript) + QStringLiteral("</script>");
    return scripts;
}

} // namespace

// ---- Page and messages ----

QHOutlinePeekWebPage::QHOutlinePeekWebPage(QWebEngineProfile *profile, QHOutlinePeekViewController *card)
    : QWebEnginePage(profile, card)
    , m_card(card)
{
}

// The decision lies with the card; with no card left, every request is refused.
bool QHOutlinePeekWebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    return m_card && m_card->acceptNavigation(url, type == NavigationTypeLinkClicked, isMainFrame);
}

QHOutlinePeekLineHandler::QHOutlinePeekLineHandler(QHOutlinePeekViewController *card)
    : QObject(card)
    , m_card(card)
{
}

// Drops the fraction toward zero, so 3.7 gives 3 and -2.5 gives -2. The clamp comes before the
// cast because converting a double outside the range of int is undefined. A message that is not a
// number gives no line.
std::optional<int> QHOutlinePeekLineHandler::line(const QVariant &message)
{
    if (!QHPreviewScriptMessages::isNumber(message))
        return std::nullopt;
    return int(std::clamp(std::trunc(message.toDouble()), double(std::numeric_limits<int>::min()),
        double(std::numeric_limits<int>::max())));
}

void QHOutlinePeekLineHandler::postMessage(const QVariant &message)
{
    if (const std::optional<int> clicked = line(message); clicked && m_card)
        m_card->rowClicked(*clicked);
}

// ---- The controller ----

QHOutlinePeekViewController::QHOutlinePeekViewController(QWidget *parent)
    : QHOutlinePeekContent(parent)
{
    setObjectName(QStringLiteral("QHOutlinePeekViewController"));
    resize(preferredWidth, preferredHeight);

    m_pageHandler = QHAssetPageHandler::installOnNewProfile(pageItem, new QHAttachmentSchemeHandler(), this);
    // The handler is a child of the profile it was installed on, which is how the new profile is
    // reached.
    m_profile = qobject_cast<QWebEngineProfile *>(m_pageHandler->parent());

    m_webView = new QWebEngineView(this);
    m_webView->setObjectName(QStringLiteral("QHOutlinePeekWebView"));
    // The card is the parent, not the view, so the view does not delete the page and the
    // destructor has to.
    auto *page = new QHOutlinePeekWebPage(m_profile, this);
    m_webView->setPage(page);
    m_channel = new QWebChannel(this);
    m_channel->registerObject(lineMessageName, new QHOutlinePeekLineHandler(this));
    page->setWebChannel(m_channel);
    // The channel and this connection are in place before the first load below, so no load goes by
    // without them.
    connect(page, &QWebEnginePage::loadFinished, this, &QHOutlinePeekViewController::pageFinished);
    // A view that is shown before it has a page maps a stray window of its own.
    m_webView->setUrl(QUrl(QStringLiteral("about:blank")));

    m_spinner = new QProgressBar(this);
    m_spinner->setObjectName(QStringLiteral("QHOutlinePeekSpinner"));
    // An empty range makes the bar a busy indicator without a percentage.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedWidth(80);
    m_spinner->hide();

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_webView, 0, 0);
    // Shares the view's cell, so it lies centred over the page instead of taking room from it.
    layout->addWidget(m_spinner, 0, 0, Qt::AlignCenter);
}

QHOutlinePeekViewController::~QHOutlinePeekViewController()
{
    // The page goes before the profile it was made with.
    QWebEnginePage *page = m_webView->page();
    // Deleting the view leaves the page alive, because the card is its parent; the pointer was
    // fetched first since the view is gone by then.
    delete m_webView;
    delete page;
}

// Makes this class the one the outline creates for its peek; the factory has to be set before the
// outline first asks for its content.
void QHOutlinePeekViewController::registerWithOutline()
{
    QHOutlinePeekContent::setFactory([](QWidget *parent) { return new QHOutlinePeekViewController(parent); });
}

// Static and free of widget state, because show() runs it through qhOffMain. The sanitizer comes
// last, so it sees the complete rendered markup.
QString QHOutlinePeekViewController::bodyHTML(const QString &markdown)
{
    const QString body = QHMarkdownToHTML::htmlBody(markdown, QHMarkdownToHTML::SharingOptions::preview(), {}, {}, false, true);
    // The allow list reads the parsed body once more and puts the scheme before relative picture
    // sources of elements only, never before text in code that merely reads so.
    return QHHTMLSanitizer::sanitize(body, QStringLiteral("quillhive-asset:///"));
}

QString QHOutlinePeekViewController::pageDocument(
    const QString &body, const QString &background, bool isDark, const std::optional<QString> &themeSheet)
{
    // A theme's own sheet replaces the generated one entirely; the background then goes unused,
    // while isDark still sets the class of the html element.
    const QString sheet = themeSheet ? *themeSheet : QHPreviewCSS::generate(QHPreviewCSS::Variant::display, { background, isDark });
    QStringList pictures { QStringLiteral("quillhive-asset:"), QStringLiteral("data:") };
    // Web pictures are allowed by the policy only while the setting is on; otherwise the list
    // holds just the app's own scheme and data URLs.
    if (QHEditorSettings::shared().showExternalImages())
        pictures.append(QStringLiteral("https:"));
    const QString policy = QHPagePolicy::policy(QHPagePolicy::scriptHashes(pageScripts()), pictures);
    // The policy element stands before the styles and scripts because a policy in a meta element
    // does not govern what precedes it. The width and padding rules follow the sheet so that they
    // override it. The scripts may sit in the head, since they look up the row markers when called
    // and not while loading.
    return QStringLiteral("<!DOCTYPE html>\n<html class=\"") + (isDark ? QStringLiteral("dark") : QStringLiteral("light"))
        + QStringLiteral("\">\n<head>\n<meta charset=\"utf-8\">\n") + QHPagePolicy::metaElement(policy)
        + QStringLiteral("\n<style>\n") + sheet
        + QStringLiteral("\nhtml, body { width: 100%; overflow-x: hidden; }\n"
                         "body { max-width: none !important; margin: 0 !important; padding: 16px 18px !important; }\n"
                         "pre, .table-wrapper, table { max-width: 100%; overflow-x: auto; }\n</style>\n")
        + pageScripts() + QStringLiteral("\n</head>\n<body class=\"qh-display\">\n<div id=\"qh-content\">\n") + body
        + QStringLiteral("\n</div>\n</body>\n</html>\n");
}

// rowIDs lists the paragraphs in the order of the page's row numbers, and focus is the one to
// band. The ids are replaced even when the page is reused, so clicks are answered with the newest
// list.
void QHOutlinePeekViewController::show(const QString &markdown, const QList<QUuid> &rowIDs, const QUuid &focus)
{
    m_pageRowIDs = rowIDs;
    const qsizetype focused = rowIDs.indexOf(focus);
    // With focus third in the list the band line is 2; an id that is not in the list gives no
    // band.
    m_bandLine = focused >= 0 ? std::optional<int>(int(focused)) : std::nullopt;
    // For a page still being made, storing the band line is enough, because pageFinished() reveals
    // whichever line is set by then.
    if (m_pageMarkdown == markdown) {
        if (m_pageHasLoaded)
            revealBand();
        return;
    }
    // Set before the work is handed over, since the completion compares its own text with this
    // one.
    m_pageMarkdown = markdown;
    m_pageHasLoaded = false;
    m_spinner->show();

    const QHTheme &theme = QHTheme::shared();
    // Theme and settings are read here and passed on as copies, so the rendering job needs nothing
    // but the markdown.
    const QString background = hexString(theme.backgroundText());
    const bool isDark = QHMacThemeNames::isDark(theme.name());
    const QString themeID
        = QHUserDefaults::standard().stringForKey(QHPreviewTheme::settingsKey).value_or(QHPreviewTheme::defaultID);
    std::optional<QString> themeSheet;
    // An unknown theme id leaves the sheet empty, and pageDocument() generates one instead.
    if (const std::optional<QHPreviewTheme> named = QHPreviewTheme::theme(themeID))
        themeSheet = named->css();
    const bool blockWebPictures = !QHEditorSettings::shared().showExternalImages();
    qhOffMain(
        this, [markdown] { return bodyHTML(markdown); },
        [this, markdown, background, isDark, themeSheet, blockWebPictures](const QString &rendered) {
            // A page replaced or forgotten meanwhile is not shown.
            if (m_pageMarkdown != markdown)
                return;
            // Done on the rendered body, in addition to the policy, which leaves out https under
            // the same setting.
            const QString body = blockWebPictures ? QHMarkdownToHTML::blockWebImages(rendered) : rendered;
            loadPage(pageDocument(body, background, isDark, themeSheet));
        });
}

void QHOutlinePeekViewController::loadPage(const QString &html)
{
    // Keeps just the newest page in the handler. The rising number gives each load its own URL, by
    // which pageFinished() and acceptNavigation() tell it from an earlier one.
    m_pageHandler->pages.clear();
    const QString name = QString::number(++m_pageNumber);
    m_pageHandler->pages.insert(name, html.toUtf8());
    // Must be set before load(), because acceptNavigation() compares the request with it.
    m_loadingURL = m_pageHandler->pageURL(name);
    ++m_pageLoads;
    m_webView->page()->load(m_loadingURL);
}

bool QHOutlinePeekViewController::acceptNavigation(const QUrl &url, bool isLinkClick, bool isMainFrame)
{
    // Lets through the main frame's load of the page just set, and about:blank as long as no page
    // has been loaded. Link clicks are refused even when they point to that same URL, as are
    // requests of subframes.
    const bool own = isMainFrame && !isLinkClick
        && (url == m_loadingURL || (m_loadingURL.isEmpty() && url == QUrl(QStringLiteral("about:blank"))));
    if (!own)
        ++m_refusedNavigations;
    return own;
}

// True from show() on, through the rendering and the load, until the page is marked as loaded.
bool QHOutlinePeekViewController::isLoading() const
{
    return m_pageMarkdown && !m_pageHasLoaded;
}

void QHOutlinePeekViewController::pageFinished(bool ok)
{
    // Passes over the end of the blank first page, and of a load that is no longer the current
    // one.
    if (m_loadingURL.isEmpty() || m_webView->page()->url() != m_loadingURL)
        return;
    m_spinner->hide();
    // The spinner goes in either case, but a failed page is not marked as loaded and runs no band
    // script.
    if (!ok)
        return;
    m_pageHasLoaded = true;
    revealBand();
}

// With the text forgotten, the next show() renders again even for the same markdown, and a
// rendering still under way is dropped when it arrives.
void QHOutlinePeekViewController::resetPage()
{
    m_pageMarkdown.reset();
    m_pageHasLoaded = false;
}

void QHOutlinePeekViewController::revealBand()
{
    if (!m_bandLine)
        return;
    // The test in front makes the call do nothing on a page without the function. The script moves
    // the band to the block around the marker and scrolls to 16 pixels above it, but not below
    // zero: a block at 500 scrolls to 484, one at 10 to 0.
    m_webView->page()->runJavaScript(
        QStringLiteral("window.qhRevealLine && window.qhRevealLine(") + QString::number(*m_bandLine) + u')');
}

// The line is that of the last marker at or before the click, or 0 when the click lies before the
// first marker, so such a click counts for the first row.
void QHOutlinePeekViewController::rowClicked(int line)
{
    if (m_pageRowIDs.isEmpty() || !onRowClicked)
        return;
    // Keeps a number from the page inside the list: with five rows, 7 gives index 4 and -1 gives
    // 0.
    const qsizetype index = std::clamp<qsizetype>(line, 0, m_pageRowIDs.size() - 1);
    onRowClicked(m_pageRowIDs.at(index));
}

// Passes the pointer's arrival to the owner's callback, if one is set, after the base class has
// handled the event; leaveEvent() reports the opposite.
void QHOutlinePeekViewController::enterEvent(QEnterEvent *event)
{
    QHOutlinePeekContent::enterEvent(event);
    if (onPointerInside)
        onPointerInside(true);
}

void QHOutlinePeekViewController::leaveEvent(QEvent *event)
{
    QHOutlinePeekContent::leaveEvent(event);
    if (onPointerInside)
        onPointerInside(false);
}
