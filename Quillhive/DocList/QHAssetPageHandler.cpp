#include "Quillhive/DocList/QHAssetPageHandler.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QWebEngineUrlRequestJob>

QHAssetPageHandler::QHAssetPageHandler(
    const QString &queryItem, QHAttachmentSchemeHandler *attachments, QObject *parent)
    : QWebEngineUrlSchemeHandler(parent)
    , m_queryItem(queryItem)
    , m_attachments(attachments)
{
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
    if (page == pages.constEnd()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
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
