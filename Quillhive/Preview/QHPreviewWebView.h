#pragma once
// The preview's web view and page: the page asks its pane about every navigation, and the view
// lets the docked pane extend its context menu.

#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>

class QHPreviewPaneViewController;
class QMenu;

class QHPreviewWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    QHPreviewWebPage(QWebEngineProfile *profile, QHPreviewPaneViewController *pane, QObject *parent = nullptr);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(
        JavaScriptConsoleMessageLevel level, const QString &message, int line, const QString &source) override;

private:
    QPointer<QHPreviewPaneViewController> m_pane;
};

class QHPreviewWebView : public QWebEngineView {
    Q_OBJECT
public:
    using QWebEngineView::QWebEngineView;

    // Runs after the page has put its own items into a context menu.
    std::function<void(QMenu *)> extendContextMenu;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
};
