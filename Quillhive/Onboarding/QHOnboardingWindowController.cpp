/*
 * Drives the welcome window from a list of pages and a current index. show() makes the window or
 * reuses the open one, and the constructor builds the view and, if asked, starts the fetch. Until
 * setPages() is called the list is empty, so Next and render() do nothing. After that showPage()
 * moves the index, and render() replaces the whole document, also when the colour scheme changes.
 * Finishing and closing by the title bar both pass through closeEvent(), which sets the seen flag.
 */
#include "QHOnboardingWindowController.h"

#include "QHCore/Collections/QHOnboardingFetcher.h"
#include "QHPlatform/QHAppearancePortal.h"
#include "QHPlatform/QHUserDefaults.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// The pointer clears itself when the window is destroyed, which closing brings about, so the next
// show() makes a new one.
QPointer<QHOnboardingWindowController> &openWindow()
{
    static QPointer<QHOnboardingWindowController> window;
    return window;
}

// Our own document loads; a link clicked on it opens in the browser when it is a web or mail
// address; nothing else navigates.
class OnboardingPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        // A clicked link is refused here whatever its scheme, so the welcome page stays in place;
        // a scheme outside these three does nothing at all. An empty opener is allowed and drops
        // the click.
        if (type == NavigationTypeLinkClicked) {
            const QString scheme = url.scheme();
            if (scheme == u"https" || scheme == u"http" || scheme == u"mailto") {
                if (const auto &opener = QHOnboardingWindowController::linkOpener())
                    opener(url);
            }
            return false;
        }
        // The document the window itself sets, which loads as a data: address.
        return isMainFrame && url.scheme() == u"data";
    }
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }
};

// Two random 64-bit numbers in base 36, at most 13 characters each. Only digits and lower-case
// letters occur, so the text fits the policy and the script attribute without escaping.
QString newNonce()
{
    return QString::number(QRandomGenerator::system()->generate64(), 36)
        + QString::number(QRandomGenerator::system()->generate64(), 36);
}

} // namespace

// The reference can be assigned to, and the function is looked up at each click, so a replacement
// also works for pages already open.
std::function<void(const QUrl &)> &QHOnboardingWindowController::linkOpener()
{
    static std::function<void(const QUrl &)> opener = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    return opener;
}

QHOnboardingWindowController *QHOnboardingWindowController::current()
{
    return openWindow();
}

void QHOnboardingWindowController::show(bool floating)
{
    QHOnboardingWindowController *window = openWindow();
    const bool created = !window;
    if (created) {
        window = new QHOnboardingWindowController(QHUserDefaults::standard());
        openWindow() = window;
    }
    // Read before the flag changes, since that change hides the window and the answer would be
    // lost.
    const bool wasVisible = window->isVisible();
    // A change of flags hides a shown window; it is shown again below.
    window->setWindowFlag(Qt::WindowStaysOnTopHint, floating);
    window->setAttribute(Qt::WA_ShowWithoutActivating, floating);
    // The static show(bool) hides the inherited show(), so the base class has to be named.
    window->QWidget::show();
    window->raise();
    // Only a floating window that was not on screen yet is left without the focus; one already
    // visible is made active even when floating.
    if (!floating || wasVisible)
        window->activateWindow();
}

QHOnboardingWindowController::QHOnboardingWindowController(QHUserDefaults &defaults, bool fetch, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_defaults(defaults)
    // Off the record: nothing of the pages is kept on disk.
    , m_profile(new QWebEngineProfile(this))
    , m_webView(new QWebEngineView(this))
    , m_backButton(new QPushButton(QStringLiteral("Back"), this))
    , m_nextButton(new QPushButton(QStringLiteral("Next"), this))
    , m_pageIndicator(new QLabel(this))
{
    setObjectName(QStringLiteral("QHOnboardingWindow"));
    setWindowTitle(windowTitleText());
    // The window deletes itself on closing, so an instance that will be closed must be made with
    // new.
    setAttribute(Qt::WA_DeleteOnClose, true);
    int height = 820;
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Leaves 40 pixels free on a low screen: an available height of 768 gives 728, while 1080
    // gives the full 820.
    if (screen)
        height = std::min(820, screen->availableGeometry().height() - 40);
    setFixedSize(720, height);
    if (screen)
        move(screen->availableGeometry().center() - rect().center());

    // The page belongs to the view, so deleting the view also deletes the page.
    auto *page = new OnboardingPage(m_profile, m_webView);
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    page->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    m_webView->setPage(page);
    // The view stays hidden until the first load ends. The result of the load is not looked at, so
    // a failed load shows the view too.
    m_webView->setVisible(false);
    connect(m_webView, &QWebEngineView::loadFinished, this, [this] { m_webView->setVisible(true); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_webView, 1);
    auto *bar = new QWidget(this);
    bar->setFixedHeight(48);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(16, 0, 16, 0);
    barLayout->addWidget(m_backButton);
    barLayout->addStretch(1);
    QFont indicatorFont = m_pageIndicator->font();
    indicatorFont.setPointSize(12);
    m_pageIndicator->setFont(indicatorFont);
    m_pageIndicator->setForegroundRole(QPalette::PlaceholderText);
    m_pageIndicator->setAlignment(Qt::AlignCenter);
    barLayout->addWidget(m_pageIndicator);
    barLayout->addStretch(1);
    barLayout->addWidget(m_nextButton);
    layout->addWidget(bar);

    connect(m_backButton, &QPushButton::clicked, this, &QHOnboardingWindowController::goBack);
    connect(m_nextButton, &QPushButton::clicked, this, &QHOnboardingWindowController::goNext);
    // Qt has separate keys for the main Return and the keypad's Enter.
    for (const QKeySequence &key : { QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter) }) {
        auto *shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &QHOnboardingWindowController::goNext);
    }

    // The web engine releases its profiles as the application ends: the page goes first.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (m_webView)
            delete m_webView->page();
    });
    // The timer puts the drawing off until control is back in the event loop; with the window as
    // context, it is dropped if the window goes first.
    connect(&QHAppearancePortal::shared(), &QHAppearancePortal::colorSchemeChanged, this,
        [this] { QTimer::singleShot(0, this, [this] { render(); }); });

    if (fetch) {
        QHOnboardingFetcher::Configuration configuration = QHOnboardingFetcher::applicationConfiguration();
        auto *fetcher = new QHOnboardingFetcher(configuration, this);
        auto *watcher = new QFutureWatcher<QHOnboardingManifest>(this);
        // Connected before setFuture(), so that a future that is already finished is not missed.
        // Watcher and fetcher are children of the window: if it closes early, the watcher goes
        // with it and this is not called.
        connect(watcher, &QFutureWatcher<QHOnboardingManifest>::finished, this, [this, watcher, fetcher] {
            const QHOnboardingManifest manifest = watcher->result();
            const QString version = QCoreApplication::applicationVersion();
            // With no manifest at hand at all, the built-in pages say more than the fetcher's one page.
            const QHOnboardingManifest chosen
                = manifest == QHOnboardingFetcher::fallbackManifest() ? QHOnboardingManifest() : manifest;
            // An empty version is passed as none, not as an empty text to compare with.
            setPages(choosePages(chosen, version.isEmpty() ? std::nullopt : std::optional<QString>(version)),
                chosen.baseURL);
            // This runs inside the watcher's own signal, so it must not be deleted on the spot.
            watcher->deleteLater();
            fetcher->deleteLater();
        });
        watcher->setFuture(fetcher->manifest());
    }
}

// Left to QObject, the children would go in the order they were added, and the profile was added
// before the view.
QHOnboardingWindowController::~QHOnboardingWindowController()
{
    // The page goes before its profile.
    delete m_webView;
}

bool QHOnboardingWindowController::isDark() const
{
    return QHAppearancePortal::shared().prefersDark();
}

// The base must be set before showPage(), which draws at once. An empty list draws nothing and
// leaves the view as it was.
void QHOnboardingWindowController::setPages(const QList<QHOnboardingPage> &pages, const std::optional<QString> &baseURL)
{
    m_pages = pages;
    m_baseURL = baseURL;
    showPage(0);
}

void QHOnboardingWindowController::showPage(qsizetype index)
{
    // goBack() relies on this: on the first page it asks for -1, and nothing happens.
    if (index < 0 || index >= m_pages.size())
        return;
    m_currentPage = index;
    render();
    // Of five pages, index 4 is the last and reads "5 of 5". A single page is first and last at
    // once: no Back, and "Get Started".
    const bool last = index == m_pages.size() - 1;
    m_backButton->setVisible(index > 0);
    m_nextButton->setText(last ? QStringLiteral("Get Started") : QStringLiteral("Next"));
    m_pageIndicator->setText(QStringLiteral("%1 of %2").arg(index + 1).arg(m_pages.size()));
}

void QHOnboardingWindowController::render()
{
    if (m_currentPage < 0 || m_currentPage >= m_pages.size())
        return;
    const bool dark = isDark();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, dark ? QColor(30, 30, 30) : QColor(Qt::white));
    setPalette(palette);
    setAutoFillBackground(true);
    // Gives the view the window's colour, so no other colour shows before the document paints.
    m_webView->page()->setBackgroundColor(palette.color(QPalette::Window));
    // No base address: the page's addresses were joined to the manifest's base already.
    m_webView->setHtml(pageHTML(m_pages.at(m_currentPage), m_baseURL, dark, newNonce()));
}

void QHOnboardingWindowController::goBack()
{
    showPage(m_currentPage - 1);
}

void QHOnboardingWindowController::goNext()
{
    // Without this test, an empty list would give 0 >= -1 below, and Enter pressed before the
    // pages arrive would close the window as seen.
    if (m_pages.isEmpty())
        return;
    if (m_currentPage >= m_pages.size() - 1) {
        finish();
        return;
    }
    showPage(m_currentPage + 1);
}

// closeEvent() sets the flag again, to the same value.
void QHOnboardingWindowController::finish()
{
    markSeen();
    close();
}

void QHOnboardingWindowController::markSeen()
{
    m_defaults.setBool(hasSeenOnboardingKey(), true);
}

void QHOnboardingWindowController::closeEvent(QCloseEvent *event)
{
    markSeen();
    QWidget::closeEvent(event);
}
