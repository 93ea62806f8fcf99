#include "QHDiffPageView.h"

#include "QHCore/Rendering/QHPageMessages.h"
#include "Quillhive/Widgets/QHWebChannelScript.h"

#include <QSaveFile>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace {

// The page shows what it was given and goes nowhere: its own loads are the only navigations it
// may make (the HTML itself, or the one file a large page is written to), and it opens no windows.
class ComparisonPage : public QWebEnginePage {
public:
    ComparisonPage(QWebEngineProfile *profile, const QUrl *pageFile, QObject *parent)
        : QWebEnginePage(profile, parent)
        , m_pageFile(pageFile)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (!isMainFrame || type == NavigationTypeLinkClicked || type == NavigationTypeFormSubmitted
            || type == NavigationTypeRedirect)
            return false;
        return url.scheme() == u"data" || (!m_pageFile->isEmpty() && url == *m_pageFile);
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &) override { }

private:
    const QUrl *m_pageFile;
};

} // namespace

QHDiffPageView::QHDiffPageView(QWidget *parent)
    : QWebEngineView(parent)
{
    // Off the record: nothing the page does is kept.
    m_profile = new QWebEngineProfile(this);
    QWebEngineSettings *settings = m_profile->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    QHWebChannelScript::install(m_profile);
    m_page = new ComparisonPage(m_profile, &m_pageFile, this);
    setPage(m_page);
    setContextMenuPolicy(Qt::NoContextMenu);
}

QHDiffPageView::~QHDiffPageView()
{
    // The page goes before its profile.
    delete m_page;
    m_page = nullptr;
}

void QHDiffPageView::setChannel(QWebChannel *channel, const QStringList &handlerNames)
{
    m_handlerNames = handlerNames;
    m_page->setWebChannel(channel);
}

void QHDiffPageView::loadPage(const QString &html)
{
    QString page = html;
    if (!m_handlerNames.isEmpty()) {
        // The message handlers are defined first thing in the head, before the page's own script.
        const qsizetype head = page.indexOf(QLatin1String("<head>"));
        const QString shim = QHPageMessages::shimScript(m_handlerNames);
        if (head >= 0)
            page.insert(head + 6, QLatin1Char('\n') + shim);
        else
            page.prepend(shim);
    }
    m_loadedPage = page;
    const QByteArray bytes = page.toUtf8();
    if (bytes.size() <= largestInlinePage) {
        m_pageFile.clear();
        setHtml(page);
        return;
    }
    // A page too large to be handed over inline is read from a file in a folder of our own.
    if (!m_pageFolder)
        m_pageFolder = std::make_unique<QTemporaryDir>();
    const QString path = m_pageFolder->filePath(QStringLiteral("comparison.html"));
    QSaveFile file(path);
    if (!m_pageFolder->isValid() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()
        || !file.commit()) {
        m_pageFile.clear();
        setHtml(QStringLiteral("<p>The comparison is too large to show.</p>"));
        return;
    }
    m_pageFile = QUrl::fromLocalFile(path);
    load(m_pageFile);
}
