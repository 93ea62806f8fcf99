#pragma once
// A read-only rendering of one row of a database table, for the popover beside the row: a note's
// Markdown, or a whole outline scrolled to the row and the row flashed. The text is read and
// rendered off the main thread and the page served in memory from the asset scheme, under a
// policy that runs no script of the page and shows pictures of the collection only; a link the
// user clicks never carries the preview away: web and mail links open in the browser, the
// application's own links go to its router, and everything else is refused. Main thread only.

#include "Quillhive/DatabaseViews/QHDatabaseRowPreviewSource.h"
#include "Quillhive/DocList/QHAttachmentSchemeHandler.h"

#include <QString>
#include <QUrl>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QHAssetPageHandler;
class QProgressBar;
class QWebEngineProfile;
class QWebEngineView;

class QHDatabaseRowPreviewViewController : public QWidget {
    Q_OBJECT
public:
    using Source = QHDatabaseRowPreviewSource;

    // Markdown read from a file or an outline is cut to this many characters.
    static constexpr int characterLimit = 200000;
    static const QString overrideCSS;

    // Without an attachments folder the active collection's serves the pictures.
    explicit QHDatabaseRowPreviewViewController(Source source,
        QHAttachmentSchemeHandler::FolderSource attachmentsFolder = {}, QWidget *parent = nullptr);
    ~QHDatabaseRowPreviewViewController() override;

    const Source source;
    QWebEngineView *webView() const { return m_webView; }
    QProgressBar *spinner() const { return m_spinner; }
    bool isLoaded() const { return m_loaded; }
    // The page as it was handed to the web view; empty before.
    const QString &page() const { return m_page; }

    // The Markdown to show: a note file's first characters, an outline converted and anchored,
    // or the fallback text when either cannot be read. Any thread.
    static QString markdown(const Source &source, const std::optional<QString> &fileURL, const QString &fallback);
    // The whole page of the Markdown.
    static QString pageHTML(const QString &markdown, bool isDark, const QString &background);

    // What a navigation asked of the preview becomes.
    enum class LinkAction { load, openInBrowser, route, refuse };
    // Only the page we serve loads; clicked web and mail links go to the browser, the
    // application's links to its router; everything else is refused.
    static LinkAction linkAction(const QUrl &url, bool isLinkClick, const QUrl &pageURL);
    // How links leave the preview; tests replace them.
    static std::function<void(const QUrl &)> &browserOpener();
    static std::function<void(const QUrl &)> &linkRouter();

signals:
    void loaded();

private:
    class Page;
    void load();
    void showPage(const QString &page);
    void finished(bool ok);

    QWebEngineProfile *m_profile = nullptr;
    QHAssetPageHandler *m_pageHandler = nullptr;
    QWebEngineView *m_webView = nullptr;
    QProgressBar *m_spinner = nullptr;
    QString m_page;
    bool m_loaded = false;
};
