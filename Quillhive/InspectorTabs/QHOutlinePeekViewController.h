#pragma once
// The section peek's page: the whole note rendered in a web view of its own, scrolled to the
// focused heading with its row under a yellow band. A click anywhere in the page names the row
// under it and follows no link; the page loads nothing but itself, the note's attachments and
// (when the setting allows) web pictures. The body is rendered on the thread pool and only the
// newest page is shown. Main thread otherwise.

#include "Quillhive/Inspector/QHOutlinePeekContent.h"

#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>

#include <optional>

class QHAssetPageHandler;
class QProgressBar;
class QWebChannel;
class QWebEngineProfile;
class QWebEngineView;
class QHOutlinePeekViewController;

// Loads only the page its controller starts; every other navigation is refused.
class QHOutlinePeekWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    QHOutlinePeekWebPage(QWebEngineProfile *profile, QHOutlinePeekViewController *card);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &) override { }

private:
    QPointer<QHOutlinePeekViewController> m_card;
};

// Receives "qhPreviewLine": a clicked line number; any other body is dropped.
class QHOutlinePeekLineHandler : public QObject {
    Q_OBJECT
public:
    explicit QHOutlinePeekLineHandler(QHOutlinePeekViewController *card);

    // The line of a message body: a finite number, taken as a whole number; none otherwise.
    static std::optional<int> line(const QVariant &message);
    Q_INVOKABLE void postMessage(const QVariant &message);

private:
    QPointer<QHOutlinePeekViewController> m_card;
};

class QHOutlinePeekViewController : public QHOutlinePeekContent {
    Q_OBJECT

public:
    static inline const QString lineMessageName = QStringLiteral("qhPreviewLine");
    static constexpr int preferredWidth = 460;
    static constexpr int preferredHeight = 560;

    explicit QHOutlinePeekViewController(QWidget *parent = nullptr);
    ~QHOutlinePeekViewController() override;

    // Makes the Outline tab's peek show this page.
    static void registerWithOutline();

    // The note's Markdown as the page's body: attachments behind the asset scheme.
    static QString bodyHTML(const QString &markdown);
    // The whole page around a body.
    static QString pageDocument(
        const QString &body, const QString &background, bool isDark, const std::optional<QString> &themeSheet);

    using QHOutlinePeekContent::show;
    void show(const QString &markdown, const QList<QUuid> &rowIDs, const QUuid &focus) override;
    void resetPage() override;
    void revealBand();
    // A clicked line, clamped to the page's rows.
    void rowClicked(int line);

    QSize sizeHint() const override { return { preferredWidth, preferredHeight }; }

    QWebEngineView *webView() const { return m_webView; }
    bool pageHasLoaded() const { return m_pageHasLoaded; }
    std::optional<int> bandLine() const { return m_bandLine; }
    // Pages given to the web view since the controller was made.
    int pageLoads() const { return m_pageLoads; }
    // Navigations the page asked for and was refused.
    int refusedNavigations() const { return m_refusedNavigations; }
    bool isLoading() const;

    // Whether the page may go to the address: only the page this controller is loading.
    bool acceptNavigation(const QUrl &url, bool isLinkClick, bool isMainFrame);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void loadPage(const QString &html);
    void pageFinished(bool ok);

    QWebEngineProfile *m_profile = nullptr;
    QHAssetPageHandler *m_pageHandler = nullptr;
    QWebChannel *m_channel = nullptr;
    QWebEngineView *m_webView = nullptr;
    QProgressBar *m_spinner = nullptr;
    std::optional<QString> m_pageMarkdown;
    QList<QUuid> m_pageRowIDs;
    bool m_pageHasLoaded = false;
    std::optional<int> m_bandLine;
    QUrl m_loadingURL;
    int m_pageNumber = 0;
    int m_pageLoads = 0;
    int m_refusedNavigations = 0;
};
