/*
 * Renders a note or an outline to HTML and shows it in a web view. The constructor sets up the
 * profile, the page handler and the view, then queues load, which gathers theme and store on the
 * main thread and leaves reading and conversion to a worker. The finished HTML returns to
 * showPage, which stores it in the page handler and has the view fetch it by URL; finished then
 * hides the spinner and announces the end. Navigations are judged by linkAction and carried out by
 * Page through two replaceable functions.
 */
#include "Quillhive/Preview/QHDatabaseRowPreview.h"

#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/NoteFiles/QHDeepLink.h"
#include "QHCore/Outlines/QHBikeDocument.h"
#include "QHCore/Outlines/QHBikedPackage.h"
#include "QHCore/Rendering/QHMarkdownToHTML.h"
#include "QHCore/Rendering/QHPagePolicy.h"
#include "QHCore/Rendering/QHPreviewCSS.h"
#include "QHCore/Rendering/QHPreviewRows.h"
#include "QHPlatform/QHOffMain.h"
#include "Quillhive/DocList/QHAssetPageHandler.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/Settings/QHMacThemeName.h"
#include "Quillhive/Themes/QHTheme.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProgressBar>
#include <QStringDecoder>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <limits>

namespace {

// The key showPage stores the page under. Page builds the address it compares navigations with
// from the same key, so the two must stay equal or the first load is refused.
const QString pageName = QStringLiteral("row");

// The first characters of the text, a surrogate pair never cut in two.
QString cut(const QString &text, int limit)
{
    // The limit counts UTF-16 units, not visible characters. With a limit of 5 and a pair at
    // indexes 4 and 5, the unit at 4 is a high surrogate, so 4 units are returned.
    if (text.size() <= limit)
        return text;
    qsizetype end = limit;
    if (text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end);
}

// Strict decoding: one malformed sequence, or one broken off at the end, gives no text at all, and
// markdown then uses its fallback instead of showing replacement characters.
std::optional<QString> decoded(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder's call returns a lazy object, and the conversion runs as it becomes a QString.
    // The error flag therefore has a meaning only after this line.
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> noteFileText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // An empty file cannot be mapped, so it goes to readAll and yields an empty text, which is not
    // the same as no text: the preview shows an empty note, not the fallback.
    const qint64 size = file.size();
    // Mapped where the file allows it; read otherwise.
    if (size > 0) {
        if (uchar *mapped = file.map(0, size)) {
            // fromRawData does not copy, so the bytes are the mapping itself. Decoding has to
            // finish before unmap; the resulting string owns its characters and outlives it.
            const std::optional<QString> text
                = decoded(QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), qsizetype(size)));
            file.unmap(mapped);
            return text;
        }
    }
    return decoded(file.readAll());
}

} // namespace

// pageHTML puts these rules after the generated style sheet, so they win over rules of equal
// weight, and !important also beats more specific ones. The body fills the width of the view,
// while wide code and tables scroll within themselves.
const QString QHDatabaseRowPreviewViewController::overrideCSS = QStringLiteral(
    "html, body {\n    width: 100%;\n    overflow-x: hidden;\n}\nbody {\n    max-width: none !important;\n"
    "    margin: 0 !important;\n    padding: 16px 18px !important;\n}\npre, .table-wrapper, table {\n"
    "    max-width: 100%;\n    overflow-x: auto;\n}");

// Asks the preview about every navigation.
class QHDatabaseRowPreviewViewController::Page : public QWebEnginePage {
public:
    Page(QWebEngineProfile *profile, QHAssetPageHandler *pages, QObject *parent)
        : QWebEnginePage(profile, parent)
        , m_pages(pages)
    {
    }

protected:
    // The links are opened on the next turn of the event loop, not inside the engine's call, which
    // gets its refusal first. With the page as the timer's context, a pending opening is dropped
    // if the page is destroyed.
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool) override
    {
        const QUrl page = m_pages->pageURL(pageName);
        switch (linkAction(url, type == NavigationTypeLinkClicked, page)) {
        case LinkAction::load:
            return true;
        case LinkAction::openInBrowser:
            QTimer::singleShot(0, this, [url] { browserOpener()(url); });
            return false;
        case LinkAction::route:
            QTimer::singleShot(0, this, [url] { linkRouter()(url); });
            return false;
        case LinkAction::refuse:
            return false;
        }
        return false;
    }
    // The empty override drops console messages, which Qt would otherwise write to the log.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &) override { }

private:
    QHAssetPageHandler *m_pages;
};

// Returns a reference to a function-local static, so assigning to the result replaces the opener
// for the whole process, not for one preview. linkRouter works the same way.
std::function<void(const QUrl &)> &QHDatabaseRowPreviewViewController::browserOpener()
{
    static std::function<void(const QUrl &)> opener = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    return opener;
}

std::function<void(const QUrl &)> &QHDatabaseRowPreviewViewController::linkRouter()
{
    static std::function<void(const QUrl &)> router = [](const QUrl &url) {
        // A link that names no note or task (a daily note, a new note) goes on to the application's router.
        QHEditorViewController::openDeepLink(QHDeepLinkTarget::fromUrl(url).value_or(QHDeepLinkTarget::titled({})), url);
    };
    return router;
}

// The order of the tests matters. The page itself comes first because its own load is not a link
// click; whatever else was not clicked is refused before its scheme is looked at. A clicked https
// link gives openInBrowser, the same address reached by a redirect gives refuse, and a clicked
// file link falls through to refuse.
QHDatabaseRowPreviewViewController::LinkAction QHDatabaseRowPreviewViewController::linkAction(
    const QUrl &url, bool isLinkClick, const QUrl &pageURL)
{
    const QString scheme = url.scheme().toLower();
    // Without its fragment, an address such as page#heading equals the page's own, so jumps within
    // the text are allowed.
    QUrl withoutFragment = url;
    withoutFragment.setFragment(QString());
    // The page itself, and its own anchors.
    if (withoutFragment == pageURL)
        return LinkAction::load;
    if (!isLinkClick)
        return LinkAction::refuse;
    if (scheme == u"http" || scheme == u"https" || scheme == u"mailto")
        return LinkAction::openInBrowser;
    if (scheme == u"quillhive")
        return LinkAction::route;
    return LinkAction::refuse;
}

QHDatabaseRowPreviewViewController::QHDatabaseRowPreviewViewController(
    Source from, QHAttachmentSchemeHandler::FolderSource attachmentsFolder, QWidget *parent)
    : QWidget(parent)
    , source(std::move(from))
{
    setObjectName(QStringLiteral("rowPreview"));
    // A profile made without a storage name is off the record: it keeps its cache and cookies in
    // memory.
    m_profile = new QWebEngineProfile(this);
    QWebEngineSettings *settings = m_profile->settings();
    // No script of the page ever runs; the reveal script runs in a world of its own.
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    auto *attachments = attachmentsFolder ? new QHAttachmentSchemeHandler(std::move(attachmentsFolder))
                                          : new QHAttachmentSchemeHandler();
    // A row whose outline is a folder is a package, and the attachments handler is told where it
    // lies. For an outline in a single file packageFolder stays as it was.
    if (source.kind == Source::Kind::bikeRow && QFileInfo(source.fileURL).isDir())
        attachments->packageFolder = source.fileURL;
    m_pageHandler = new QHAssetPageHandler(QStringLiteral("page"), attachments, m_profile);
    m_profile->installUrlSchemeHandler(QHAttachmentSchemeHandler::scheme, m_pageHandler);

    m_webView = new QWebEngineView(this);
    m_webView->setObjectName(QStringLiteral("previewWebView"));
    // The view is the page's parent, so deleting the view in the destructor takes the page with
    // it.
    m_webView->setPage(new Page(m_profile, m_pageHandler, m_webView));
    m_webView->page()->setBackgroundColor(Qt::transparent);
    connect(m_webView->page(), &QWebEnginePage::loadFinished, this, &QHDatabaseRowPreviewViewController::finished);

    m_spinner = new QProgressBar(this);
    // An empty range turns the bar into a busy indicator without a percentage.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedWidth(120);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_webView, 1);
    layout->addWidget(m_spinner, 0, Qt::AlignCenter);
    resize(520, 640);
    // Runs after the constructor has returned, so a caller has time to connect to loaded.
    QTimer::singleShot(0, this, &QHDatabaseRowPreviewViewController::load);
}

// QObject deletes children in the order they were added, and the profile was added before the
// view. Left to that, the profile would go while its page still existed, which Qt WebEngine does
// not allow.
QHDatabaseRowPreviewViewController::~QHDatabaseRowPreviewViewController()
{
    // The page goes before its profile.
    delete m_webView;
    m_webView = nullptr;
}

// The limit applies to text read here from a file or an outline; the fallback is returned at its
// full length.
QString QHDatabaseRowPreviewViewController::markdown(
    const Source &source, const std::optional<QString> &fileURL, const QString &fallback)
{
    if (!fileURL)
        return fallback;
    if (source.kind == Source::Kind::bikeRow) {
        const std::optional<QByteArray> data = QHBikedPackage::documentData(*fileURL);
        if (!data)
            return fallback;
        try {
            const QString converted = QHBikeDocument::load(*data, false).markdown;
            // A line number too large for an int becomes no anchor, rather than a wrapped number
            // that points at some other row.
            const std::optional<int> line
                = source.anchorLine && *source.anchorLine <= std::numeric_limits<int>::max()
                ? std::optional(int(*source.anchorLine))
                : std::nullopt;
            return QHPreviewAnchor::inject(converted, line, characterLimit);
        } catch (const std::exception &) {
            return fallback;
        }
    }
    const std::optional<QString> text = noteFileText(*fileURL);
    return text ? cut(*text, characterLimit) : fallback;
}

QString QHDatabaseRowPreviewViewController::pageHTML(const QString &markdown, bool isDark, const QString &background)
{
    const QString body = QHAssetPageHandler::rewriteImageSources(QHMarkdownToHTML::htmlBody(
        markdown, QHMarkdownToHTML::SharingOptions::preview(), {}, {}, false, true));
    const QString css = QHPreviewCSS::generate(QHPreviewCSS::Variant::display, { background, isDark });
    // The policy gets the asset scheme and inline data as its sources, which is why the body's
    // image addresses are rewritten above. A policy in a meta element governs what follows it, so
    // the element stands ahead of the style and the body.
    const QString policy = QHPagePolicy::policy({}, { QStringLiteral("quillhive-asset:"), QStringLiteral("data:") });
    return QStringLiteral("<!doctype html><html><head>\n<meta charset=\"utf-8\">\n") + QHPagePolicy::metaElement(policy)
        + QStringLiteral("\n<style>") + css + u'\n' + overrideCSS + QStringLiteral("</style>\n</head><body>") + body
        + QStringLiteral("</body></html>");
}

void QHDatabaseRowPreviewViewController::load()
{
    const bool isDark = QHMacThemeNames::isDark(QHTheme::shared().name());
    const QString background = hexString(QHTheme::shared().backgroundText());
    const std::shared_ptr<QHModelStore> store = QHModelContainer::shared().container();
    // The worker gets copies of the source, the colours and the store pointer, and calls static
    // functions, so it does not touch the widget, which may be gone before the work ends.
    qhOffMain(
        this,
        [source = source, store, isDark, background] {
            std::optional<QString> fileURL;
            QString fallback;
            if (source.kind == Source::Kind::bikeRow) {
                fileURL = source.fileURL;
            } else if (store) {
                // If the fetch throws or finds no note, the path and the fallback stay empty and a
                // page is built from empty Markdown. The view still loads and the spinner still
                // goes away.
                try {
                    QHModelContext context(store);
                    QHFetchDescriptor<QHNote> descriptor;
                    descriptor.predicate = QHPredicate::equal(QStringLiteral("id"), source.noteID);
                    descriptor.fetchLimit = 1;
                    const QList<std::shared_ptr<QHNote>> found = context.fetch(descriptor);
                    if (!found.isEmpty()) {
                        fileURL = found.first()->fileURL();
                        fallback = found.first()->text();
                    }
                } catch (const std::exception &) {
                }
            }
            return pageHTML(markdown(source, fileURL, fallback), isDark, background);
        },
        [this](QString page) { showPage(page); });
}

void QHDatabaseRowPreviewViewController::showPage(const QString &page)
{
    m_page = page;
    // The page must be in the handler before the view asks for it. UTF-8 matches the charset
    // declared in pageHTML, and loading by URL is not bound by the 2 MB limit of setHtml.
    m_pageHandler->pages.insert(pageName, page.toUtf8());
    m_webView->load(m_pageHandler->pageURL(pageName));
}

void QHDatabaseRowPreviewViewController::finished(bool ok)
{
    m_spinner->hide();
    // Set after a failed load too: isLoaded and the loaded signal mean that loading has ended, not
    // that it succeeded.
    m_loaded = true;
    // Only outlines get an anchor in markdown, so there is nothing to reveal for a note. The
    // script runs asynchronously, and loaded may be emitted before it has finished.
    if (ok && source.kind == Source::Kind::bikeRow)
        m_webView->page()->runJavaScript(QHPreviewAnchor::revealScript(), QWebEngineScript::ApplicationWorld);
    emit loaded();
}
