#include "Quillhive/DocList/QHGallerySnapshotRenderer.h"

#include "Quillhive/DocList/QHAssetPageHandler.h"

#include "QHCore/Rendering/QHMarkdownToHTML.h"
#include "QHCore/Rendering/QHPreviewCSS.h"
#include "Quillhive/Documents/QHAttachmentThumbnailer.h"
#include "Quillhive/Settings/QHMacThemeName.h"
#include "Quillhive/Themes/QHTheme.h"

#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineView>

#include <cmath>

namespace {

// What a card page may load: its own styles, and pictures from the attachments, data or the web.
const QString cardContentPolicy
    = QStringLiteral("default-src 'none'; img-src quillhive-asset: data: http: https:; style-src 'unsafe-inline'");
// How often a rendered page is grabbed until two pictures in a row agree, and for how long.
constexpr int grabIntervalMS = 50;
constexpr int minimumGrabs = 3;
// A page that looks like what the view showed before is taken once this many grabs agree on it.
constexpr int unchangedGrabs = 10;
constexpr int maximumGrabs = 40;

// The card a page address names; empty for any other address.
QString cardName(const QUrl &url)
{
    return QUrlQuery(url).queryItemValue(QStringLiteral("card"));
}

} // namespace

QString QHGallerySnapshotRenderer::CacheKey::text() const
{
    return noteID.toString(QUuid::WithoutBraces).toUpper() + u'-' + contentHash + u'-'
        + (isDark ? QStringLiteral("true") : QStringLiteral("false")) + u'-' + QString::number(scalePercent);
}

QHGallerySnapshotRenderer::QHGallerySnapshotRenderer(QObject *parent)
    : QHGallerySnapshotRenderer(QHAttachmentSchemeHandler::FolderSource(), parent)
{
}

QHGallerySnapshotRenderer::QHGallerySnapshotRenderer(
    QHAttachmentSchemeHandler::FolderSource attachmentsFolder, QObject *parent)
    : QObject(parent)
    , imageCache(cacheCountLimit)
    , m_attachmentsFolder(std::move(attachmentsFolder))
{
}

QHGallerySnapshotRenderer::~QHGallerySnapshotRenderer()
{
    // The pages go before their profile.
    for (RenderSlot &slot : renderSlots)
        delete slot.webView;
    renderSlots.clear();
    delete m_profile;
}

bool QHGallerySnapshotRenderer::currentIsDark()
{
    return QHMacThemeNames::isDark(QHTheme::shared().name());
}

int QHGallerySnapshotRenderer::scalePercent() const
{
    // std::round takes halves away from zero.
    return static_cast<int>(std::round(pageZoom * 100));
}

QHGallerySnapshotRenderer::CacheKey QHGallerySnapshotRenderer::cacheKey(
    const QUuid &noteID, const QString &contentHash) const
{
    return { noteID, contentHash, currentIsDark(), scalePercent() };
}

QString QHGallerySnapshotRenderer::rewriteImageSources(const QString &body)
{
    return QHAssetPageHandler::rewriteImageSources(body);
}

QString QHGallerySnapshotRenderer::cardPage(const QString &markdownText)
{
    QHMarkdownToHTML::SharingOptions options;
    options.stripTags = false;
    options.flattenBacklinks = false;
    options.backlinkClickable = false;
    options.stripComments = false;
    options.attachmentsMayBeAnyType = false;
    options.taskMode = QHMarkdownToHTML::TaskExportMode::keepAll;
    options.attachmentHandling = QHMarkdownToHTML::SharingOptions::AttachmentHandling::strip;
    const QString body = rewriteImageSources(QHMarkdownToHTML::htmlBody(markdownText, options, {}, {}, false, true));

    QHPreviewColors colors;
    colors.background = hexString(QHTheme::shared().backgroundText());
    colors.isDark = currentIsDark();
    const QString css = QHPreviewCSS::generate(QHPreviewCSS::Variant::galleryCard, colors);

    return QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n")
        + QStringLiteral("<meta http-equiv=\"Content-Security-Policy\" content=\"") + cardContentPolicy
        + QStringLiteral("\">\n<style>\n") + css + QStringLiteral("\n</style>\n</head>\n<body>\n") + body
        + QStringLiteral("\n</body>\n</html>");
}

void QHGallerySnapshotRenderer::snapshot(
    const QUuid &noteID, const QString &contentHash, const QString &markdownText, Completion completion)
{
    if (const QImage *cached = imageCache.object(cacheKey(noteID, contentHash).text())) {
        if (completion)
            completion(*cached);
        return;
    }
    const auto same
        = [&](const RenderRequest &request) { return request.noteID == noteID && request.contentHash == contentHash; };
    if (std::any_of(pendingRequests.cbegin(), pendingRequests.cend(), same))
        return;
    for (const RenderSlot &slot : renderSlots) {
        if (slot.isRendering && slot.currentRequest && same(*slot.currentRequest))
            return;
    }
    pendingRequests.append({ noteID, contentHash, markdownText, std::move(completion) });
    serveQueue();
}

void QHGallerySnapshotRenderer::cancelAll()
{
    pendingRequests.clear();
    for (RenderSlot &slot : renderSlots) {
        if (!slot.isRendering)
            continue;
        slot.webView->stop();
        slot.currentRequest.reset();
        if (auto *handler = m_pageHandler)
            handler->pages.remove(cardName(slot.pageURL));
        slot.pageURL = QUrl();
        slot.isRendering = false;
    }
}

void QHGallerySnapshotRenderer::serveQueue()
{
    if (!m_profile) {
        // Off the record: nothing a card loads is written to disk.
        m_profile = new QWebEngineProfile();
        auto *attachments = m_attachmentsFolder ? new QHAttachmentSchemeHandler(m_attachmentsFolder)
                                                : new QHAttachmentSchemeHandler();
        // Cards show drawings as the note list and the editor do.
        attachments->drawingsShownDark = &QHAttachmentThumbnailer::drawingsShownDark;
        m_pageHandler = new QHAssetPageHandler(QStringLiteral("card"), attachments, m_profile);
        m_profile->installUrlSchemeHandler(QHAttachmentSchemeHandler::scheme, m_pageHandler);
        QWebEngineSettings *settings = m_profile->settings();
        settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    }
    while (static_cast<int>(renderSlots.size()) < slotCount) {
        auto *view = new QWebEngineView();
        auto *page = new QWebEnginePage(m_profile, view);
        view->setPage(page);
        page->setBackgroundColor(Qt::transparent);
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->resize(qRound(snapshotWidth), snapshotHeight);
        // A page that starts gives its view the child it draws through the GPU, and Qt 6.4 makes
        // a shown view's window anew for it and maps that window, never-on-screen or not: four
        // blank windows at the screen's corner over the main window, holding stale pixels and
        // taking its clicks. Started first, the page finds the view with no window yet, and the
        // one that show() makes is right for the child and stays unmapped.
        page->setUrl(QUrl(QStringLiteral("about:blank")));
        view->show();
        QPointer<QWebEngineView> guarded(view);
        connect(page, &QWebEnginePage::loadingChanged, this, [this, guarded](const QWebEngineLoadingInfo &info) {
            if (guarded)
                loadingChanged(guarded, info);
        });
        renderSlots.push_back({ view, std::nullopt, false, QUrl() });
    }
    while (!pendingRequests.isEmpty()) {
        const auto idle
            = std::find_if(renderSlots.begin(), renderSlots.end(), [](const RenderSlot &s) { return !s.isRendering; });
        if (idle == renderSlots.end())
            return;
        RenderSlot &slot = *idle;
        slot.currentRequest = pendingRequests.takeFirst();
        slot.isRendering = true;
        slot.webView->resize(qRound(snapshotWidth), snapshotHeight);
        slot.webView->setZoomFactor(pageZoom);
        const QString name = QString::number(++m_pageSerial);
        m_pageHandler->pages.insert(name, cardPage(slot.currentRequest->markdownText).toUtf8());
        slot.pageURL = m_pageHandler->pageURL(name);
        slot.webView->load(slot.pageURL);
        // A load that never reports back (stopped before it began, or a page process that
        // stalled) is given up after a while, so neither the slot nor its card waits for good.
        QTimer::singleShot(loadTimeoutMS, this,
            [this, guarded = QPointer<QWebEngineView>(slot.webView), url = slot.pageURL] {
                if (guarded)
                    finishSlot(guarded, url, QImage());
            });
    }
}

QHGallerySnapshotRenderer::RenderSlot *QHGallerySnapshotRenderer::slotFor(QWebEngineView *view)
{
    for (RenderSlot &slot : renderSlots) {
        if (slot.webView == view)
            return &slot;
    }
    return nullptr;
}

void QHGallerySnapshotRenderer::loadingChanged(QWebEngineView *view, const QWebEngineLoadingInfo &info)
{
    RenderSlot *slot = slotFor(view);
    // A load this slot no longer waits for (stopped by a cancel) is not its current one.
    if (!slot || !slot->isRendering || cardName(info.url()) != cardName(slot->pageURL))
        return;
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        return;
    case QWebEngineLoadingInfo::LoadSucceededStatus: {
        // The finished load is drawn a little later: the picture is taken once it stops changing.
        Settling settling;
        settling.previous = view->grab(QRect(0, 0, qRound(snapshotWidth), snapshotHeight)).toImage();
        QTimer::singleShot(
            grabIntervalMS, this, [this, guarded = QPointer<QWebEngineView>(view), url = slot->pageURL, settling] {
                if (guarded)
                    takeSnapshot(guarded, url, settling);
            });
        return;
    }
    case QWebEngineLoadingInfo::LoadStoppedStatus:
    case QWebEngineLoadingInfo::LoadFailedStatus:
        finishSlot(view, slot->pageURL, QImage());
        return;
    }
}

void QHGallerySnapshotRenderer::takeSnapshot(QWebEngineView *view, const QUrl &pageURL, Settling settling)
{
    RenderSlot *slot = slotFor(view);
    if (!slot || !slot->isRendering || slot->pageURL != pageURL)
        return;
    const QImage picture = view->grab(QRect(0, 0, qRound(snapshotWidth), snapshotHeight)).toImage();
    if (picture.isNull()) {
        finishSlot(view, pageURL, QImage());
        return;
    }
    ++settling.grabs;
    settling.agreeing = picture == settling.previous ? settling.agreeing + 1 : 0;
    settling.changed = settling.changed || picture != settling.previous;
    settling.previous = picture;
    const bool settled = settling.grabs >= minimumGrabs && settling.agreeing >= 1
        && (settling.changed || settling.agreeing >= unchangedGrabs);
    if (settled || settling.grabs >= maximumGrabs) {
        finishSlot(view, pageURL, picture);
        return;
    }
    QTimer::singleShot(grabIntervalMS, this, [this, guarded = QPointer<QWebEngineView>(view), pageURL, settling] {
        if (guarded)
            takeSnapshot(guarded, pageURL, settling);
    });
}

void QHGallerySnapshotRenderer::finishSlot(QWebEngineView *view, const QUrl &pageURL, const QImage &picture)
{
    RenderSlot *slot = slotFor(view);
    if (!slot || slot->pageURL != pageURL)
        return;
    m_pageHandler->pages.remove(cardName(pageURL));
    slot->pageURL = QUrl();
    if (!slot->currentRequest) {
        slot->isRendering = false;
        return;
    }
    RenderRequest request = std::move(*slot->currentRequest);
    slot->currentRequest.reset();
    slot->isRendering = false;
    // A page that failed to load or to draw, as on a busy machine, is tried again a little later
    // (twice at most), so its card is not left blank until the list is scrolled.
    if (picture.isNull() && request.failures < 2) {
        ++request.failures;
        QTimer::singleShot(250, this, [this, request = std::move(request)]() mutable {
            pendingRequests.append(std::move(request));
            serveQueue();
        });
        serveQueue();
        return;
    }
    if (!picture.isNull())
        imageCache.insert(cacheKey(request.noteID, request.contentHash).text(), new QImage(picture));
    if (request.completion)
        request.completion(picture);
    serveQueue();
}
