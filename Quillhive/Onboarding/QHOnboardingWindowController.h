#pragma once
// The welcome pages: a window that shows one page of the onboarding manifest at a time in a web
// view, with Back, Next ("Get Started" on the last page) and the page number. Pages come from the
// manifest fetcher for this platform and version, else five built-in pages. A page is our HTML:
// its Markdown through the note HTML path and allow list, its pictures and video only from https:
// (or data:) addresses under a content security policy that runs only our own script; links open
// in the browser and nothing else navigates. Closing the window in any way marks the onboarding
// as seen. Main thread only.

#include "QHCore/Collections/QHOnboardingManifest.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QHUserDefaults;
class QLabel;
class QPushButton;
class QWebEngineProfile;
class QWebEngineView;

class QHOnboardingWindowController : public QWidget {
    Q_OBJECT
public:
    static QString hasSeenOnboardingKey() { return QStringLiteral("hasSeenOnboarding"); }
    static QString windowTitleText() { return QStringLiteral("Welcome to Quillhive"); }

    // At launch (floating: above the other windows, without taking the focus) or from Help (a
    // normal window, made active). With a window open, only its level changes and it comes to
    // the front.
    static void show(bool floating);
    static QHOnboardingWindowController *current();
    // Opens a link of a page; the desktop's browser unless a test puts its own.
    static std::function<void(const QUrl &)> &linkOpener();

    // The pages shown for the manifest on this platform and version; the built-in pages when none.
    static QList<QHOnboardingPage> choosePages(
        const QHOnboardingManifest &manifest, const std::optional<QString> &appVersion);
    static QList<QHOnboardingPage> builtInPages();
    // A media address joined to the base as the manifest means it; none unless it is https: or
    // a data: picture or video, the only addresses a page loads.
    static std::optional<QString> mediaURL(const QString &address, const std::optional<QString> &baseURL);
    // The whole document of a page; `nonce` marks the one script the page may run.
    static QString pageHTML(
        const QHOnboardingPage &page, const std::optional<QString> &baseURL, bool dark, const QString &nonce);

    // Without `fetch`, the pages come from the application's manifest fetcher.
    explicit QHOnboardingWindowController(QHUserDefaults &defaults, bool fetch = true, QWidget *parent = nullptr);
    ~QHOnboardingWindowController() override;

    // Shows the pages from the first one on.
    void setPages(const QList<QHOnboardingPage> &pages, const std::optional<QString> &baseURL);
    void showPage(qsizetype index);
    void goBack();
    void goNext();
    // Marks the onboarding as seen and closes the window.
    void finish();

    qsizetype currentPage() const { return m_currentPage; }
    const QList<QHOnboardingPage> &pages() const { return m_pages; }
    QWebEngineView *webView() const { return m_webView; }
    QPushButton *backButton() const { return m_backButton; }
    QPushButton *nextButton() const { return m_nextButton; }
    QLabel *pageIndicator() const { return m_pageIndicator; }
    bool isDark() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void markSeen();
    void render();

    QHUserDefaults &m_defaults;
    QWebEngineProfile *m_profile;
    QWebEngineView *m_webView;
    QPushButton *m_backButton;
    QPushButton *m_nextButton;
    QLabel *m_pageIndicator;
    qsizetype m_currentPage = 0;
    QList<QHOnboardingPage> m_pages;
    std::optional<QString> m_baseURL;
};
