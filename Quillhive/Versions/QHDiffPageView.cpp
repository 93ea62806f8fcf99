#include "QHDiffPageView.h"

#include "QHCore/Rendering/QHPageMessages.h"
#include "Quillhive/Widgets/QHWebChannelScript.h"

#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <atomic>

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
    show(prepare(html, m_handlerNames, pageFolder()));
}

QString QHDiffPageView::pageFolder()
{
    if (!m_pageFolder)
        m_pageFolder = std::make_unique<QTemporaryDir>();
    return m_pageFolder->isValid() ? m_pageFolder->path() : QString();
}

QHDiffPageView::Prepared QHDiffPageView::prepare(
    const QString &html, const QStringList &handlerNames, const QString &pageFolder)
{
    Prepared prepared;
    prepared.html = html;
    if (!handlerNames.isEmpty()) {
        // The message handlers are defined first thing in the head, before the page's own script.
        const qsizetype head = prepared.html.indexOf(QLatin1String("<head>"));
        const QString shim = QHPageMessages::shimScript(handlerNames);
        if (head >= 0)
            prepared.html.insert(head + 6, QLatin1Char('\n') + shim);
        else
            prepared.html.prepend(shim);
    }
    const QByteArray bytes = prepared.html.toUtf8();
    if (bytes.size() <= largestInlinePage)
        return prepared;
    // A page too large to be handed over inline is read from a file in a folder of our own, under
    // a name of its own, so a page still being read is never written over.
    static std::atomic<quint64> serial = 0;
    const QString path = pageFolder + QStringLiteral("/comparison-") + QString::number(++serial) + QStringLiteral(".html");
    QSaveFile file(path);
    if (pageFolder.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        prepared.failed = true;
        return prepared;
    }
    prepared.file = QUrl::fromLocalFile(path);
    return prepared;
}

void QHDiffPageView::show(const Prepared &prepared)
{
    m_loadedPage = prepared.html;
    const QUrl previous = m_pageFile;
    if (prepared.failed) {
        m_pageFile.clear();
        setHtml(QStringLiteral("<p>The comparison is too large to show.</p>"));
    } else if (prepared.file.isEmpty()) {
        m_pageFile.clear();
        setHtml(prepared.html);
    } else {
        m_pageFile = prepared.file;
        load(m_pageFile);
    }
    if (!previous.isEmpty() && previous != m_pageFile)
        QFile::remove(previous.toLocalFile());
}
