/*
 * Drives hidden web engine pages to highlight code, draw diagrams as SVG and PNG, and print HTML
 * to PDF. The public methods block: onMainThread starts callback-driven work on the main thread
 * and returns the value which that work delivers. HiddenPage does the loading for all three jobs
 * and the polling for diagrams and pagination. DiagramRun works through its sources one by one on
 * a single page, while PrintRun makes a page per request and holds printing back until the last
 * document has its page count. Both run objects own their pages, deliver their results once and
 * then delete themselves.
 */
#include "Quillhive/Bind/QHWebEngineHtmlRenderer.h"

#include "QHCore/Rendering/QHBindMermaidRenderer.h"
#include "QHCore/Rendering/QHHighlightJS.h"
#include "QHCore/Rendering/QHPagePolicy.h"
#include "Quillhive/DocList/QHAssetPageHandler.h"
#include "Quillhive/DocList/QHAttachmentSchemeHandler.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPageLayout>
#include <QPainter>
#include <QPointer>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineView>
#include <QtPdf/QPdfDocument>

#include <atomic>
#include <future>

namespace {

Q_LOGGING_CATEGORY(htmlRenderer, "quillhive.bind.renderer")

constexpr int pollMS = 50;
// Used twice: between the end of a load and its report, and between resizing a diagram page and
// printing it.
constexpr int settleMS = 100;
// Code is handed to the page in pieces of about this many characters.
constexpr qsizetype highlightChunk = 1 << 21;

// Runs `start` on the main thread and waits for the value it passes to its callback; on the main
// thread the wait is a local event loop.
template <typename T> T onMainThread(std::function<void(std::function<void(T)>)> start)
{
    // Shared by the waiting caller and the callback, so it lasts as long as either needs it. The
    // loop pointer is guarded because the loop lives on the caller's stack; it stays null when the
    // caller waits on another thread.
    struct State {
        std::atomic_bool done { false };
        std::promise<T> promise;
        QPointer<QEventLoop> loop;
    };
    auto state = std::make_shared<State>();
    std::future<T> future = state->promise.get_future();
    // Only the first value counts: setting a promise twice throws, so the exchanged flag turns
    // later calls away. The value is stored before the loop is told to quit, so it is ready when
    // the caller reads the future.
    const auto finish = [state](T value) {
        if (state->done.exchange(true))
            return;
        state->promise.set_value(std::move(value));
        if (state->loop)
            state->loop->quit();
    };
    // Blocking on the future here would stop the very event loop that the engine's callbacks need,
    // so a nested loop runs instead. Other events are handled meanwhile, so a caller on the main
    // thread must expect re-entry.
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
        QEventLoop loop;
        state->loop = &loop;
        start(finish);
        // The work may have finished inside start(). Quitting a loop that is not yet running has
        // no effect, so exec() would then wait for a quit that has already passed.
        if (!state->done)
            loop.exec();
        return future.get();
    }
    // The caller blocks until the queued work answers. The main thread therefore has to be running
    // its event loop and must not be waiting for this caller, or neither of them moves on.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [start, finish] { start(finish); }, Qt::QueuedConnection);
    return future.get();
}

// Nothing leaves for the network unless pictures from the web are allowed, and then only pictures.
class NetworkGuard : public QWebEngineUrlRequestInterceptor {
public:
    NetworkGuard(bool allowWebPictures, QObject *parent)
        : QWebEngineUrlRequestInterceptor(parent)
        , m_allowWebPictures(allowWebPictures)
    {
    }
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        // Inline data and the attachment scheme pass at once. Anything else needs three things
        // together: web pictures allowed, an image resource, and http or https. With pictures
        // allowed, an https image goes out while an https script or style sheet is still blocked.
        const QString scheme = info.requestUrl().scheme();
        if (scheme == QLatin1StringView(QHAttachmentSchemeHandler::scheme) || scheme == u"data")
            return;
        const bool picture = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeImage;
        if (!(m_allowWebPictures && picture && (scheme == u"http" || scheme == u"https")))
            info.block(true);
    }

private:
    bool m_allowWebPictures;
};

class GuardedPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;
    // load() has to set this before it calls setUrl, because the main frame is refused any other
    // address.
    QUrl allowed;

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        // Subframes are refused even the allowed address, and neither a link nor a script can take
        // the main frame elsewhere.
        return isMainFrame && url == allowed;
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message, int, const QString &) override
    {
        qCDebug(htmlRenderer) << message.left(300);
    }
};

// One hidden page with its own off-the-record profile; made and used on the main thread.
class HiddenPage : public QObject {
public:
    HiddenPage(const std::optional<QString> &attachmentsFolder, bool allowWebPictures)
    {
        // The settings, the scheme handler and the interceptor are put on the profile before the
        // page is made from it, so they already apply to the page's first request.
        m_profile = new QWebEngineProfile(this);
        QWebEngineSettings *settings = m_profile->settings();
        settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, allowWebPictures);
        settings->setAttribute(QWebEngineSettings::PrintElementBackgrounds, true);
        const QString folder = attachmentsFolder.value_or(QString());
        auto *attachments = new QHAttachmentSchemeHandler([folder] { return folder; });
        m_handler = new QHAssetPageHandler(QStringLiteral("bind"), attachments, m_profile);
        m_profile->installUrlSchemeHandler(QHAttachmentSchemeHandler::scheme, m_handler);
        m_profile->setUrlRequestInterceptor(new NetworkGuard(allowWebPictures, m_profile));
        m_page = new GuardedPage(m_profile, this);
    }
    ~HiddenPage() override
    {
        // The view and the page go before their profile.
        delete m_view;
        // The page is also a child of this object, but QObject's own clean-up of children would
        // not promise that it goes before the profile.
        delete m_page;
    }

    // A page the engine draws, never on a screen: pagination waits for animation frames, which a
    // page without a view never gets.
    void showOffScreen(QSize size)
    {
        // The view has no parent, so the destructor has to delete it. show() is needed all the
        // same: the attribute keeps the window off the display while Qt treats the widget as
        // visible.
        m_view = new QWebEngineView;
        m_view->setPage(m_page);
        m_view->setAttribute(Qt::WA_DontShowOnScreen);
        m_view->resize(size);
        m_view->show();
    }

    QWebEnginePage *page() const { return m_page; }

    // Loads the document; `done` gets an empty text on success, else why it failed, or "timeout".
    void load(const QString &html, int timeoutMS, std::function<void(const QString &)> done)
    {
        // The document is served by the handler under a fixed name instead of being passed to
        // setHtml, so setHtml's limit of about 2 MB does not apply.
        m_handler->pages.insert(QStringLiteral("page"), html.toUtf8());
        const QUrl url = m_handler->pageURL(QStringLiteral("page"));
        m_page->allowed = url;
        // Success, failure and the timer all lead to end(), and the first to arrive wins. The flag
        // is shared because end() is copied into both connections, and a later signal must not
        // report a second result.
        auto finished = std::make_shared<bool>(false);
        auto *timer = new QTimer(this);
        timer->setSingleShot(true);
        const auto end = [this, finished, timer, done](const QString &result) {
            if (*finished)
                return;
            *finished = true;
            timer->stop();
            timer->deleteLater();
            // The page's own pieces (fonts, pictures) settle a moment after the load.
            QTimer::singleShot(settleMS, this, [done, result] { done(result); });
        };
        connect(timer, &QTimer::timeout, this, [end] { end(QStringLiteral("timeout")); });
        connect(m_page, &QWebEnginePage::loadingChanged, this, [end](const QWebEngineLoadingInfo &info) {
            if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus)
                end(QString());
            else if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
                end(info.errorString().isEmpty() ? QStringLiteral("the page did not load") : info.errorString());
        });
        // The timer starts before the navigation, so a load that never reports anything still
        // ends.
        timer->start(timeoutMS);
        m_page->setUrl(url);
    }

    // Evaluates the expression again every interval until `test` accepts its value or the
    // deadline passes (then with an invalid value).
    void poll(const QString &expression, QDeadlineTimer deadline, std::function<bool(const QVariant &)> test,
        std::function<void(const QVariant &, bool timedOut)> done)
    {
        QPointer<HiddenPage> self(this);
        // Each round waits for the previous answer, so the real interval is pollMS plus the time
        // the page takes. The value is tested before the deadline is looked at: a good answer that
        // comes late still counts, and the expression is evaluated at least once even when the
        // deadline has already passed.
        m_page->runJavaScript(expression, [self, expression, deadline, test, done](const QVariant &value) {
            if (!self)
                return;
            if (test(value)) {
                done(value, false);
                return;
            }
            if (deadline.hasExpired()) {
                done(QVariant(), true);
                return;
            }
            QTimer::singleShot(pollMS, self, [self, expression, deadline, test, done] {
                if (self)
                    self->poll(expression, deadline, test, done);
            });
        });
    }

private:
    QWebEngineProfile *m_profile = nullptr;
    QHAssetPageHandler *m_handler = nullptr;
    GuardedPage *m_page = nullptr;
    // Null unless showOffScreen() was called; the destructor may delete it either way.
    QWebEngineView *m_view = nullptr;
};

QString pageWithScripts(const QString &scripts)
{
    // The hashes are taken from the very text that goes into the body below, so any change to the
    // scripts has to be made before this call.
    const QString policy = QHPagePolicy::policy(QHPagePolicy::scriptHashes(scripts), {});
    return QStringLiteral("<!doctype html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n")
        + QHPagePolicy::metaElement(policy) + QStringLiteral("\n</head>\n<body>\n") + scripts
        + QStringLiteral("\n</body>\n</html>");
}

QString jsonText(const QJsonArray &array)
{
    // JSON escapes quotes, backslashes and line breaks, so text from a document can stand inside a
    // script as a literal without ending it early.
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QPageLayout zeroMarginLayout(QSizeF size, QPageSize::Unit unit)
{
    // ExactMatch keeps the given size instead of snapping it to a nearby standard format, and
    // Portrait leaves width and height as they are passed. Both the margins and the minimum
    // margins are zero, so the content can fill the sheet.
    return QPageLayout(QPageSize(size, unit, QString(), QPageSize::ExactMatch), QPageLayout::Portrait, QMarginsF(),
        QPageLayout::Point, QMarginsF());
}

// The first page of a PDF drawn at the pixel size on white, as PNG bytes.
QByteArray rasterised(const QByteArray &pdf, QSize pixels)
{
    // The flush puts the bytes into the file before the document opens it by name. The document is
    // declared after the file, so it is destroyed first and the file is removed only after that.
    // Any step that fails gives an empty result.
    QTemporaryFile file;
    if (!file.open() || file.write(pdf) != pdf.size() || !file.flush())
        return {};
    QPdfDocument document;
    if (document.load(file.fileName()) != QPdfDocument::Error::None || document.pageCount() < 1)
        return {};
    const QImage drawn = document.render(0, pixels);
    if (drawn.isNull())
        return {};
    // The drawn page can have a transparent background; painting it over white in a format without
    // alpha makes the PNG opaque.
    QImage image(pixels, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawImage(0, 0, drawn);
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return png;
}

// Renders the sources one after another on one loaded page.
class DiagramRun : public QObject {
public:
    DiagramRun(const QStringList &sources, QHHtmlRenderer::PixelSize pixelSize, int timeoutMS,
        std::function<void(QList<QHHtmlRenderer::DiagramResult>)> done)
        : m_sources(sources)
        , m_pixelSize(std::move(pixelSize))
        , m_timeoutMS(timeoutMS)
        , m_done(std::move(done))
        , m_page(new HiddenPage(std::nullopt, false))
    {
        // The run owns the page, so deleting the run also ends the page's timers and pending
        // polls.
        m_page->setParent(this);
    }

    // Evaluated after each diagram, its value handed to the sink.
    QString probe;
    std::function<void(const QString &)> probeSink;

    void start(const QString &html)
    {
        m_page->load(html, m_timeoutMS, [this](const QString &failure) {
            if (!failure.isEmpty()) {
                QHHtmlRenderer::DiagramResult result;
                result.error = failure;
                result.timedOut = failure == u"timeout";
                // Without the page no diagram can be drawn, so each source gets the same failure
                // and the list still holds one result per source.
                while (m_results.size() < m_sources.size())
                    m_results.append(result);
                finish();
                return;
            }
            next();
        });
    }

private:
    // A bad diagram does not stop the batch: its error takes its place in the list and the next
    // source is started.
    void fail(const QString &error, bool timedOut = false)
    {
        QHHtmlRenderer::DiagramResult result;
        result.error = error;
        result.timedOut = timedOut;
        m_results.append(result);
        next();
    }

    void next()
    {
        // The probe comes before the end check so that the last diagram is probed too. After the
        // first diagram there is one result and m_probed is 0, so the probe runs; its callback
        // raises m_probed to 1 and calls next() again, which then moves on to the second source.
        if (probeSink && m_probed < m_results.size()) {
            QPointer<DiagramRun> self(this);
            m_page->page()->runJavaScript(probe, [self](const QVariant &value) {
                if (!self)
                    return;
                self->probeSink(value.toString());
                ++self->m_probed;
                self->next();
            });
            return;
        }
        if (m_results.size() >= m_sources.size()) {
            finish();
            return;
        }
        const QString source = m_sources[m_results.size()];
        QWebEnginePage *page = m_page->page();
        // The source travels as a one-element array read back with [0], since jsonText writes
        // arrays and not bare strings. The closing true gives the evaluation a plain value,
        // whatever __qhRender returns.
        page->runJavaScript(QStringLiteral("window.__qhRender(") + jsonText({ source }) + QStringLiteral("[0]); true"));
        // The budget starts afresh for each diagram. A value that is empty or not a string means
        // the drawing is not ready yet. A text that begins with ERROR: is a failure, and mid(6)
        // drops that six-character prefix to leave the message.
        m_page->poll(
            QHBindMermaidRenderer::resultScript(), QDeadlineTimer(m_timeoutMS),
            [](const QVariant &value) { return value.typeId() == QMetaType::QString && !value.toString().isEmpty(); },
            [this](const QVariant &value, bool timedOut) {
                if (timedOut) {
                    fail(QStringLiteral("timeout"), true);
                    return;
                }
                const QString markup = value.toString();
                if (markup.startsWith(QStringLiteral("ERROR:"))) {
                    fail(markup.mid(6));
                    return;
                }
                measure(markup.toUtf8());
            });
    }

    void measure(const QByteArray &svg)
    {
        QPointer<DiagramRun> self(this);
        m_page->page()->runJavaScript(QHBindMermaidRenderer::measuringScript(), [self, svg](const QVariant &value) {
            if (!self)
                return;
            const QVariantMap box = value.toMap();
            // A side that is missing, not a number or below 1 falls back by itself, and fractions
            // are cut off: w of 640.7 with no h gives 640 by 400.
            const auto side = [&box](const char *key, int fallback) {
                bool ok = false;
                const double n = box.value(QLatin1String(key)).toDouble(&ok);
                return ok && n >= 1 ? int(n) : fallback;
            };
            self->draw(svg, QSize(side("w", 600), side("h", 400)));
        });
    }

    void draw(const QByteArray &svg, QSize measured)
    {
        QPointer<DiagramRun> self(this);
        QWebEnginePage *page = m_page->page();
        // The page is resized first and then given settleMS to lay itself out. The size used here
        // has to agree with the sheet size given to printToPdf below.
        page->runJavaScript(QHBindMermaidRenderer::resizeScript(measured.width(), measured.height()));
        // The diagram page printed at its measured size (96 CSS pixels an inch), then drawn at the
        // wanted pixels: no screen and no device pixel ratio are involved.
        QTimer::singleShot(settleMS, this, [self, svg, measured] {
            if (!self)
                return;
            // A CSS pixel is 0.75 point, so a diagram measured at 640 by 400 is printed on a sheet
            // of 480 by 300 points. The PNG's size comes from m_pixelSize alone and may differ
            // from the measured size.
            self->m_page->page()->printToPdf(
                [self, svg, measured](const QByteArray &pdf) {
                    if (!self)
                        return;
                    const QByteArray png = rasterised(pdf, self->m_pixelSize(measured));
                    if (png.isEmpty()) {
                        self->fail(QStringLiteral("could not encode snapshot as PNG"));
                        return;
                    }
                    QHHtmlRenderer::DiagramResult result;
                    result.diagram = QHHtmlRenderer::Diagram { svg, png, measured };
                    self->m_results.append(result);
                    self->next();
                },
                zeroMarginLayout(QSizeF(measured.width() * 0.75, measured.height() * 0.75), QPageSize::Point));
        });
    }

    void finish()
    {
        // The callback is moved out before it is called, so it runs only once. Deletion is
        // deferred because finish() is reached from callbacks of the page that this object owns.
        if (m_done)
            std::exchange(m_done, nullptr)(m_results);
        deleteLater();
    }

    QStringList m_sources;
    QHHtmlRenderer::PixelSize m_pixelSize;
    int m_timeoutMS;
    std::function<void(QList<QHHtmlRenderer::DiagramResult>)> m_done;
    HiddenPage *m_page;
    // Its size is also the cursor: the source being drawn is m_sources[m_results.size()]. Every
    // outcome, good or bad, must therefore append exactly one entry before next() is called.
    QList<QHHtmlRenderer::DiagramResult> m_results;
    qsizetype m_probed = 0;
};

// Documents loaded and paginated side by side, then numbered and printed.
class PrintRun : public QObject {
public:
    using PrintResult = QHHtmlRenderer::PrintResult;

    PrintRun(const QList<QHHtmlRenderer::PrintRequest> &requests, QHHtmlRenderer::BeforePrinting beforePrinting,
        int timeoutMS, std::function<void(QList<PrintResult>)> done)
        : m_requests(requests)
        , m_beforePrinting(std::move(beforePrinting))
        , m_timeoutMS(timeoutMS)
        , m_done(std::move(done))
        , m_results(requests.size())
        , m_pageCounts(requests.size(), 0)
    {
    }

    void start()
    {
        for (qsizetype i = 0; i < m_requests.size(); ++i) {
            const QHHtmlRenderer::PrintRequest &request = m_requests[i];
            auto *page = new HiddenPage(request.attachmentsFolder, request.showExternalImages);
            page->setParent(this);
            // CSS counts 96 pixels to the inch, so a sheet of 8.5 by 11 inches gets a view of 816
            // by 1056. The view has to exist before the load, since pagination depends on its
            // animation frames.
            if (request.paginate)
                page->showOffScreen(QSize(qRound(request.widthIn * 96), qRound(request.heightIn * 96)));
            m_pages.append(page);
        }
        // The pages are given their documents once the last is made, so the loads run together.
        for (qsizetype i = 0; i < m_pages.size(); ++i) {
            // Relative pictures are asked of the attachments, by the asset scheme.
            const QString html = m_requests[i].attachmentsFolder
                ? QHAssetPageHandler::rewriteImageSources(m_requests[i].html)
                : m_requests[i].html;
            m_pages[i]->load(html, m_timeoutMS, [this, i](const QString &failure) { loaded(i, failure); });
        }
    }

private:
    void loaded(qsizetype i, const QString &failure)
    {
        if (failure == u"timeout")
            return fail({ {}, PrintResult::Failure::timeout, {} });
        if (!failure.isEmpty())
            return fail({ {}, PrintResult::Failure::loadFailed, failure });
        // A document that is not paginated reports 0 pages, and beforePrinting sees that 0 at its
        // place in the counts.
        if (!m_requests[i].paginate)
            return paginated(i, 0);
        // The budget runs again with every new page: a long manuscript that keeps moving is given
        // its time, one stuck for the whole budget is not.
        auto progress = std::make_shared<std::pair<int, QDeadlineTimer>>(-1, QDeadlineTimer(m_timeoutMS));
        // This poll's own deadline never expires; the one in progress takes its place. The test
        // accepts both when the page is done and when it has stalled, so the callback reads done
        // again to tell the two apart. The page count starts at -1, so a first answer of 0 pages
        // already counts as progress. With 60000 ms, a fourth page that comes 50 seconds after the
        // third gives the document another 60 seconds.
        m_pages[i]->poll(
            QStringLiteral("JSON.stringify(window.__qhPaged || null)"), QDeadlineTimer(QDeadlineTimer::Forever),
            [progress, timeout = m_timeoutMS](const QVariant &value) {
                const QJsonObject state = QJsonDocument::fromJson(value.toString().toUtf8()).object();
                if (state.value(QStringLiteral("done")).toBool())
                    return true;
                const int pages = state.value(QStringLiteral("pages")).toInt();
                if (pages > progress->first) {
                    progress->first = pages;
                    progress->second = QDeadlineTimer(timeout);
                }
                return progress->second.hasExpired();
            },
            [this, i](const QVariant &value, bool) {
                const QJsonObject state = QJsonDocument::fromJson(value.toString().toUtf8()).object();
                if (!state.value(QStringLiteral("done")).toBool())
                    return fail({ {}, PrintResult::Failure::timeout, {} });
                if (const QString error = state.value(QStringLiteral("error")).toString(); !error.isEmpty())
                    return fail(
                        { {}, PrintResult::Failure::printFailed, QStringLiteral("pagination failed: ") + error });
                paginated(i, state.value(QStringLiteral("pages")).toInt());
            });
    }

    void paginated(qsizetype i, int pages)
    {
        if (m_failed)
            return;
        m_pageCounts[i] = pages;
        // Printing waits here for the last document, because beforePrinting gets the counts of the
        // whole batch in one call. With counts of 12 and 30 it can return a script that numbers
        // the second document from 13.
        if (++m_paginated < m_pages.size())
            return;
        const QStringList scripts = m_beforePrinting ? m_beforePrinting(m_pageCounts) : QStringList();
        for (qsizetype p = 0; p < m_pages.size(); ++p) {
            // value(p) gives an empty text past the end of the list, so beforePrinting may return
            // fewer scripts than there are documents. A script is handed to its page before that
            // page is asked to print.
            if (const QString script = scripts.value(p); !script.isEmpty())
                m_pages[p]->page()->runJavaScript(script);
            print(p);
        }
    }

    void print(qsizetype i)
    {
        QPointer<PrintRun> self(this);
        const QHHtmlRenderer::PrintRequest &request = m_requests[i];
        m_pages[i]->page()->printToPdf(
            [self, i](const QByteArray &pdf) {
                // The PDFs may arrive in any order; the index keeps each with its request and
                // m_printed tells when the last is in. Once the batch has failed, late ones are
                // dropped.
                if (!self || self->m_failed)
                    return;
                if (pdf.isEmpty())
                    return self->fail(
                        { {}, PrintResult::Failure::printFailed, QStringLiteral("Printing returned no PDF.") });
                self->m_results[i].pdf = pdf;
                if (++self->m_printed == self->m_pages.size())
                    self->finish();
            },
            zeroMarginLayout(QSizeF(request.widthIn, request.heightIn), QPageSize::Inch));
    }

    void fail(const PrintResult &failure)
    {
        if (m_failed)
            return;
        // The batch is all or nothing: the first failure replaces every result, PDFs already
        // received included. The flag turns away what the remaining pages still report.
        m_failed = true;
        for (PrintResult &result : m_results)
            result = failure;
        finish();
    }

    void finish()
    {
        if (m_done)
            std::exchange(m_done, nullptr)(m_results);
        deleteLater();
    }

    QList<QHHtmlRenderer::PrintRequest> m_requests;
    QHHtmlRenderer::BeforePrinting m_beforePrinting;
    int m_timeoutMS;
    std::function<void(QList<PrintResult>)> m_done;
    // Sized to the requests from the start, like m_pageCounts, so callbacks can fill an entry by
    // index whichever page is first.
    QList<PrintResult> m_results;
    QList<int> m_pageCounts;
    QList<HiddenPage *> m_pages;
    qsizetype m_paginated = 0;
    qsizetype m_printed = 0;
    bool m_failed = false;
};

} // namespace

void QHWebEngineHtmlRenderer::registerShared()
{
    QHHtmlRenderer::setShared(std::make_shared<QHWebEngineHtmlRenderer>());
}

QList<std::optional<QString>> QHWebEngineHtmlRenderer::highlight(const QList<CodeBlock> &blocks)
{
    // Without the library or without blocks the list is empty, and so it is when the page fails to
    // load. Callers have to check the size before they index it by block.
    const QString library = QHHighlightJS::script();
    if (library.isEmpty() || blocks.isEmpty())
        return {};
    // Pieces of the batch, each small enough for one evaluation.
    QList<QJsonArray> pieces;
    qsizetype size = 0;
    for (const CodeBlock &block : blocks) {
        // A new piece starts only once the last has passed the limit of 2097152 characters, so a
        // block is never split. Blocks of 1500000, 1000000 and 10 characters make two pieces: the
        // first two blocks together, then the third.
        if (pieces.isEmpty() || size > highlightChunk) {
            pieces.append(QJsonArray());
            size = 0;
        }
        pieces.last().append(QJsonArray { block.code, block.language });
        size += block.code.size();
    }
    const QString html = pageWithScripts(QStringLiteral("<script>") + library + QStringLiteral("</script>"));
    return onMainThread<QList<std::optional<QString>>>(
        [html, pieces, timeout = diagramTimeoutMS](std::function<void(QList<std::optional<QString>>)> done) {
            // The page has no parent, so finish() has to run on every path to delete it. The
            // deletion is deferred because the page's own callbacks lead there.
            auto *page = new HiddenPage(std::nullopt, false);
            auto results = std::make_shared<QList<std::optional<QString>>>();
            const auto finish = [page, results, done] {
                page->deleteLater();
                done(*results);
            };
            page->load(html, timeout, [page, pieces, results, finish](const QString &failure) {
                if (!failure.isEmpty()) {
                    qCWarning(htmlRenderer) << "the code page did not load:" << failure;
                    finish();
                    return;
                }
                // Each piece's answer starts the next; the chain holds itself only while it runs.
                auto step = std::make_shared<std::function<void(qsizetype)>>();
                // The function keeps only a weak pointer to itself, as a strong one would be a
                // cycle that is never freed. Between pieces the pending JavaScript callback holds
                // the strong one.
                std::weak_ptr<std::function<void(qsizetype)>> weak = step;
                *step = [page, pieces, results, finish, weak](qsizetype index) {
                    const auto self = weak.lock();
                    if (!self)
                        return;
                    if (index >= pieces.size()) {
                        finish();
                        return;
                    }
                    // The script answers with one entry per block: HTML, or null when the language
                    // is unknown or the library throws.
                    const QString script
                        = QStringLiteral("(function(blocks) { return blocks.map(function(b) { try { if "
                                         "(!hljs.getLanguage(b[1])) return null; return hljs.highlight(b[0], "
                                         "{ language: b[1], ignoreIllegals: true }).value; } catch (e) { "
                                         "return null; } }); })(")
                        + jsonText(pieces[index]) + u')';
                    page->page()->runJavaScript(
                        script, [results, self, index, count = pieces[index].size()](const QVariant &value) {
                            const QVariantList list = value.toList();
                            // The loop counts the blocks sent, not the answers received. An
                            // evaluation that yields no list still adds one null per block, so the
                            // results of later pieces stay in step with their blocks.
                            for (qsizetype i = 0; i < count; ++i) {
                                const QVariant item = list.value(i);
                                if (item.typeId() == QMetaType::QString)
                                    results->append(item.toString());
                                else
                                    results->append(std::nullopt);
                            }
                            (*self)(index + 1);
                        });
                };
                (*step)(0);
            });
        });
}

QList<QHHtmlRenderer::DiagramResult> QHWebEngineHtmlRenderer::renderDiagrams(
    const QStringList &sources, const PixelSize &pixelSize)
{
    const QString html = QHBindMermaidRenderer::page();
    if (sources.isEmpty())
        return {};
    if (html.isEmpty()) {
        DiagramResult missing;
        missing.error = QStringLiteral("bundled mermaid.min.js is missing from QHCore resources.");
        return QList<DiagramResult>(sources.size(), missing);
    }
    // The lambdas use this object, which has to outlive the call. The caller waits until the
    // results are delivered, so probeValues is complete on return.
    return onMainThread<QList<DiagramResult>>(
        [this, html, sources, pixelSize, timeout = diagramTimeoutMS](std::function<void(QList<DiagramResult>)> done) {
            auto *run = new DiagramRun(sources, pixelSize, timeout, done);
            if (!probeExpression.isEmpty()) {
                run->probe = probeExpression;
                run->probeSink = [this](const QString &value) { probeValues.append(value); };
            }
            run->start(html);
        });
}

QHHtmlRenderer::PrintResult QHWebEngineHtmlRenderer::printToPdf(const PrintRequest &request)
{
    return printAllToPdf({ request }, {}).value(0);
}

QList<QHHtmlRenderer::PrintResult> QHWebEngineHtmlRenderer::printAllToPdf(
    const QList<PrintRequest> &requests, const BeforePrinting &beforePrinting)
{
    // A PrintRun without pages would never reach finish(), and the caller would wait forever, so
    // an empty batch has to end here.
    if (requests.isEmpty())
        return {};
    return onMainThread<QList<PrintResult>>(
        [requests, beforePrinting, timeout = printTimeoutMS](std::function<void(QList<PrintResult>)> done) {
            (new PrintRun(requests, beforePrinting, timeout, std::move(done)))->start();
        });
}
