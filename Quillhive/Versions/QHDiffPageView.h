#pragma once
// A web view for the comparison pages of notes: its own off-the-record profile, so nothing a page
// does is kept; scripts on but no windows, plugins or access from the page to files or the
// network; no navigation but the view's own loads; no context menu. Pages too large to be handed
// over inline are written to a file in a folder of its own and loaded from there.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebEngineView>

#include <memory>

class QTemporaryDir;
class QWebChannel;
class QWebEnginePage;
class QWebEngineProfile;

class QHDiffPageView : public QWebEngineView {
    Q_OBJECT
public:
    explicit QHDiffPageView(QWidget *parent = nullptr);
    ~QHDiffPageView() override;

    // Pages up to this many bytes are handed to the engine inline; it refuses inline pages much
    // larger.
    static constexpr qsizetype largestInlinePage = 1024 * 1024;

    // Page scripts reach the channel's objects; each of the handler names becomes
    // `window.webkit.messageHandlers.<name>` in every page loaded afterwards.
    void setChannel(QWebChannel *channel, const QStringList &handlerNames);
    // Loads the page, the message handlers defined first thing in its head.
    void loadPage(const QString &html);

    // A page made ready for the engine: inline, or written to a file of the view's folder. Made
    // on any thread, so that a large page costs the main thread nothing but the hand-over.
    struct Prepared {
        QString html;
        QUrl file;
        bool failed = false;
    };
    // The folder large pages are written to; empty when it could not be made.
    QString pageFolder();
    static Prepared prepare(const QString &html, const QStringList &handlerNames, const QString &pageFolder);
    QStringList handlerNames() const { return m_handlerNames; }
    void show(const Prepared &prepared);
    // The HTML last loaded, as handed to the engine.
    QString loadedPage() const { return m_loadedPage; }

private:
    QWebEngineProfile *m_profile = nullptr;
    QWebEnginePage *m_page = nullptr;
    QStringList m_handlerNames;
    QString m_loadedPage;
    std::unique_ptr<QTemporaryDir> m_pageFolder;
    QUrl m_pageFile;
};
