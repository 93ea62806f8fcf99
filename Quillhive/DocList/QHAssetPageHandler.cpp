/*
 * Answers requests of the asset scheme, either with an HTML page held in memory or by passing them
 * to the attachment handler. A caller installs the handler on a new profile, puts a page into the
 * pages table under a name and loads the address pageURL gives. When the engine asks for that
 * address, pageName reads the name back and requestStarted replies with the stored bytes. Pictures
 * inside the page, rewritten to the same scheme by rewriteImageSources, arrive as separate
 * requests and go to the attachments.
 */
#include "Quillhive/DocList/QHAssetPageHandler.h"

#include "Quillhive/Widgets/QHWebChannelScript.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>

QHAssetPageHandler::QHAssetPageHandler(
    const QString &queryItem, QHAttachmentSchemeHandler *attachments, QObject *parent)
    : QWebEngineUrlSchemeHandler(parent)
    , m_queryItem(queryItem)
    , m_attachments(attachments)
{
    // The attachment handler is deleted with this object, so one instance must not be given to two
    // page handlers.
    m_attachments->setParent(this);
}

QUrl QHAssetPageHandler::pageURL(const QString &name) const
{
    return QUrl(QStringLiteral("quillhive-asset:///?") + m_queryItem + u'=' + name);
}

std::optional<QString> QHAssetPageHandler::pageName(const QUrl &url) const
{
    if (url.scheme() != QLatin1StringView(QHAttachmentSchemeHandler::scheme) || url.path() != u"/"
        || !url.host().isEmpty())
        return std::nullopt;
    const QString name = QUrlQuery(url).queryItemValue(m_queryItem);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

void QHAssetPageHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    const auto name = pageName(job->requestUrl());
    if (!name) {
        m_attachments->requestStarted(job);
        return;
    }
    const auto page = pages.constFind(*name);
    // A page address with an unknown name fails here and is not tried as an attachment.
    if (page == pages.constEnd()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The engine reads the buffer after this function has returned. As a child of the job it lives
    // long enough and is deleted with it.
    auto *buffer = new QBuffer(job);
    buffer->setData(*page);
    buffer->open(QIODevice::ReadOnly);
    job->reply(QByteArrayLiteral("text/html"), buffer);
}

QString QHAssetPageHandler::rewriteImageSources(const QString &html)
{
    static const QRegularExpression source(
        QStringLiteral(R"re(src="(?!https?://|quillhive-asset://|data:)([^"]+)")re"));
    QString rewritten = html;
    rewritten.replace(source, QStringLiteral(R"(src="quillhive-asset:///\1")"));
    return rewritten;
}

namespace {

// The link schemes of a page are only followed through the page's navigation policy; nothing is
// ever loaded from them.
class QHRefusingSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob *job) override { job->fail(QWebEngineUrlRequestJob::RequestDenied); }
};

} // namespace

QHAssetPageHandler *QHAssetPageHandler::installOnNewProfile(
    const QString &queryItem, QHAttachmentSchemeHandler *attachments, QObject *profileParent)
{
    // Off the record: nothing a page loads is written to disk.
    auto *profile = new QWebEngineProfile(profileParent);
    QWebEngineSettings *settings = profile->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    // The profile does not take ownership of installed handlers, so both handlers get it as their
    // parent and live as long as it does.
    auto *handler = new QHAssetPageHandler(queryItem, attachments, profile);
    profile->installUrlSchemeHandler(QHAttachmentSchemeHandler::scheme, handler);
    auto *refusing = new QHRefusingSchemeHandler(profile);
    for (const QByteArray &scheme : { QByteArrayLiteral("quillhive"), QByteArrayLiteral("quillhive-blocked") })
        profile->installUrlSchemeHandler(scheme, refusing);
    QHWebChannelScript::install(profile);
    return handler;
}
