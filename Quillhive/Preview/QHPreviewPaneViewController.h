#pragma once
// The rendered preview of one note in a web page: the page composed from the note's Markdown, a
// history of the notes opened through links in it, live following of the editor's text (only the
// body is rebuilt, off the main thread, and swapped in by script), task boxes, scroll places
// shared with the editor, printing, and the navigation policy that keeps the page on the note.
// The page runs only our own scripts (a content security policy with their hashes), loads only
// files of the collection through the asset scheme, and talks back only through checked script
// messages. The owner (the editor, the preview window) installs the closures. Main thread only.

#include "QHCore/Bind/QHBindNoteRole.h"
#include "QHCore/Bind/QHBindSpec.h"
#include "QHCore/Lexer/Paragraph.h"
#include "QHCore/Rendering/QHBindMermaidRenderer.h"
#include "QHCore/Rendering/QHMarkdownToHTML.h"
#include "QHCore/Rendering/QHPreviewCSS.h"
#include "QHCore/Rendering/QHPreviewPlace.h"
#include "Quillhive/DocList/QHAttachmentSchemeHandler.h"
#include "Quillhive/Editor/QHEditorPreviewFeeds.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

class QHAssetPageHandler;
class QHPreviewWebView;
class QAction;
class QComboBox;
class QFileDialog;
class QMenu;
class QToolBar;
class QToolButton;
class QTimer;
class QWebChannel;
class QWebEnginePage;
class QWebEngineProfile;
class QPrinter;
class QWebEngineView;

class QHPreviewPaneViewController : public QWidget {
    Q_OBJECT

public:
    using LiveText = QHPreviewLiveText;

    struct PreviewPage {
        std::optional<QUuid> noteID;
        QString title;
        QString markdownText;
        QList<QUuid> taskIDs;
        QList<Paragraph> paragraphs;
        std::optional<QString> sourceExternalExtension;
        std::optional<QString> bikedPackageURL;
        // The note file of a page opened through a link; none for the editor's page.
        std::optional<QString> fileURL;
        // Pages read from a file: task id to the paragraph index stored with it.
        QHash<QUuid, qsizetype> taskFallback;
        std::optional<QList<Paragraph>> displayRows;
    };

    // Text of a note read for a page of the history.
    struct PageText {
        QString markdown;
        QList<QUuid> taskIDs;
        QHash<QUuid, qsizetype> taskFallback;
    };

    struct LiveBody {
        QString base64;
        bool hasDiagram = false;
        std::optional<QString> diagramScript;
    };

    enum class PdfAction { none, exportPDF, print };

    static constexpr int liveUpdateDelayMS = 400;
    static constexpr int tasksChangedDelayMS = 300;
    static constexpr int diagramWaitTries = 25;
    // Up to this many link titles of a page are looked up one by one, more together.
    static constexpr int linkBatchThreshold = 25;

    // Attachments come from the folder the source gives; by default the active collection's.
    explicit QHPreviewPaneViewController(
        QHAttachmentSchemeHandler::FolderSource attachmentsFolder = {}, QWidget *parent = nullptr);
    ~QHPreviewPaneViewController() override;

    QWebEngineView *webView() const;
    QWebEnginePage *page() const;

    // ---- What the owner installs ----
    std::function<void(const QString &)> titleDidChange;
    std::function<void(const QUuid &)> taskCycleHandler;
    std::function<void(const QUuid &)> linkOpener;
    std::function<QString()> propertiesProvider;
    std::function<void(const QHPreviewPlace &)> pageScrollHandler;
    std::function<void()> dockedDetachHandler;
    std::function<void()> dockedHideHandler;
    std::function<void(bool)> dockedSwipeHandler;
    std::optional<QHPreviewPlace> scrollAnchor;
    bool scrollAnchorIsOneShot = false;
    QList<PreviewPage> previewHistory;
    qsizetype previewHistoryIndex = 0;

    // ---- Content options of exports (never change the page) ----
    bool contentIncludeComments = true;
    bool contentIncludeTags = true;
    QHMarkdownToHTML::TaskExportMode contentTaskMode = QHMarkdownToHTML::TaskExportMode::keepAll;
    void applySharingDefaults();
    // The popover of the three options, beside the rectangle of the view.
    void showContentOptions(const QRect &rect, QWidget *view, Qt::Edge edge);
    // At the Content button while it shows in a window, else at the top middle of the page.
    void showContentOptionsFromMenu();
    // Where the docked context menu last opened.
    void showContentOptionsAtMenuPoint();
    QPoint contextMenuPoint;
    static const QString contentOptionsTip;

    // ---- Zoom ----
    static constexpr double minimumZoom = 0.5;
    static constexpr double maximumZoom = 3.0;
    static constexpr double zoomStep = 0.25;
    double previewZoom() const { return m_previewZoom; }
    void zoomPreviewIn();
    void zoomPreviewOut();
    void zoomPreviewActualSize();
    // The font-size commands zoom, one step per press of a key however long it is held.
    void increaseFontSize();
    void decreaseFontSize();
    // The page, the stored setting and the zoom menu's label follow the zoom.
    void applyZoom();
    // "Zoom: 125%".
    static QString zoomLabel(double zoom);
    // Whether the key event being handled repeats a held key; a test may answer for it.
    static std::function<bool()> &currentKeyIsRepeat();

    // ---- Themes ----
    // Stores the look for every preview and tells them all; every call writes and tells.
    static void selectPreviewTheme(const QString &id);
    static inline const QString previewThemeDidChange = QStringLiteral("com.quillhive.previewThemeDidChange");

    // ---- Menus and toolbar items ----
    enum class ToolbarItemKind { exportItem = 0, exportWithSharing = 1, content = 2, zoom = 3, theme = 4 };
    static inline const QString zoomMenuID = QStringLiteral("qh.previewZoomMenu");
    static inline const QString themeMenuID = QStringLiteral("qh.previewThemeMenu");
    // The preview window's toolbar, in order; "flexibleSpace" stands for the stretch.
    static const QStringList &toolbarItemIdentifiers();
    // An item of the preview window's toolbar; null for an identifier it does not know.
    QAction *toolbarItem(const QString &identifier, QToolBar *toolbar);
    // Content, Zoom, Theme and Export items for any toolbar, under its identifier.
    QAction *makeToolbarItem(ToolbarItemKind kind, const QString &identifier, QWidget *toolbar);
    QMenu *makeZoomMenu(QWidget *parent);
    QMenu *makeThemeMenu(QWidget *parent);
    // Every export in order, each item aimed at this pane; the sharing flag adds Print, Email and
    // Copy HTML.
    QMenu *makeExportMenu(bool withSharing, QWidget *parent);
    // The items of a zoom or theme menu made current before it opens.
    void menuNeedsUpdate(QMenu *menu);
    // Whether the pane's command is enabled for the page shown; may retitle the item.
    bool validateCommand(const QString &action, QAction *item) const;
    void updateHistoryButtons();
    QPointer<QAction> backToolbarItem;
    QPointer<QAction> forwardToolbarItem;
    QPointer<QToolButton> contentButton;
    QPointer<QAction> zoomLabelMenuItem;
    QPointer<QMenu> themeMenu;

    // ---- Exports ----
    QString exportBaseName() const;
    void exportMarkdown();
    void exportForBlog();
    void exportBlogMarkdown(const QString &title, const QStringList &tags);
    // "Export failed" with the reason, as a sheet on the pane's window.
    void showExportFailure(const QString &reason);
    // One page with its pictures embedded; a folder with the page beside "assets"; rich text.
    void exportHTML();
    void exportHTMLFolder();
    void exportRTF();
    // A TextBundle of the page's Markdown with its attachments in "assets"; built beside the
    // chosen place and swapped in whole, so a failure keeps what stood there.
    void exportTextBundle();
    void exportTextBundle(const QString &path);
    // A plain Bike outline of the page's rows, after a warning when the note has pictures it
    // cannot carry; a Bike package carries them.
    void exportBike();
    void exportBikePackage();
    void presentBikeSavePanel(const QList<Paragraph> &paragraphs, const std::optional<QUuid> &noteID);
    void presentBikePackageSavePanel(const QList<Paragraph> &paragraphs, const std::optional<QUuid> &noteID);
    // Throws a QHError when the package cannot be written; names the files that did not travel.
    void exportBikePackage(const QString &path, const QList<Paragraph> &paragraphs, const std::optional<QUuid> &noteID);
    // One for each picture the lexer finds in the rows' texts.
    static qsizetype pictureCount(const QList<Paragraph> &paragraphs);
    // The page's rows; made from its Markdown when the page came without them.
    QList<Paragraph> exportParagraphs() const;

    // ---- Sharing ----
    // A new message in the desktop's mail program: the page as text, its pictures made smaller,
    // its diagrams as PNG and its attachments attached.
    void emailNote();
    // The page's HTML, pictures embedded, on the clipboard as HTML and as plain text.
    void copyHTML();
    // Renders diagram sources to pictures at a scale, the longer edge at most maxEdge pixels; done
    // gets the renders that succeeded. Registered by the diagram renderer; without one, diagrams
    // travel as their code in the body.
    using DiagramRenders = QHash<QString, QHBindMermaidRenderer::Rendered>;
    using DiagramRenderer = std::function<void(const QStringList &sources, int scale, std::optional<int> maxEdge,
        std::function<void(const DiagramRenders &renders)> done)>;
    static DiagramRenderer &diagramRenderer();
    // The diagrams of the notes to bind, at scale 4; done gets them at once, without starting the
    // renderer, when the notes have none.
    void renderDiagrams(const QList<QHBindNoteInput> &inputs, std::function<void(const DiagramRenders &renders)> done);
    // The page of an export: the sharing variant of the shown page.
    QString sharingPageHTML(
        std::optional<QHMarkdownToHTML::SharingOptions::AttachmentHandling> handling = std::nullopt);
    // The page's local pictures as data addresses (read off the main thread, at most four files
    // at once, under the progress sheet); pictures that cannot be read are taken out.
    // The page comes back as UTF-8.
    void embeddingLocalPictures(const QString &html, qsizetype limit, std::function<void(const QByteArray &page)> done);
    // The file a picture source of the page stands for: the outline package's asset, else the
    // collection's attachment.
    std::optional<QString> pictureFile(const QString &source) const;
    // The attachment files the page's Markdown links to, pictures and drawing sidecars left out.
    QStringList linkedAttachmentFiles() const;
    // The small sheet over the pane's window while an export prepares its files; one at a time.
    void showExportProgress(const QString &text);
    void endExportProgress();
    QWidget *exportProgressSheet() const { return m_exportSpinnerWindow; }
    // Asks where to save: the proposed name, the name filter and suffix; done gets the chosen
    // path, or none when the user cancelled. Tests answer in place of the file dialog.
    struct SaveRequest {
        QString proposedName;
        QString nameFilter;
        QString suffix;
    };
    using SavePanel = std::function<void(
        QWidget *window, const SaveRequest &request, std::function<void(const std::optional<QString> &path)> done)>;
    static SavePanel &savePanel();
    // Asks for the post title and tags text of a blog export; none when cancelled.
    struct BlogAnswer {
        QString title;
        QString tags;
    };
    using BlogPrompt = std::function<void(
        QWidget *window, const QString &title, std::function<void(const std::optional<BlogAnswer> &answer)> done)>;
    static BlogPrompt &blogPrompt();

    // ---- Bound exports: the page as a one-note manuscript ----
    // PDF, Word and EPUB in a style the save panel asks for, written by the manuscript engine's
    // writers; a format without a registered writer is disabled.
    void exportPDF();
    void exportDOCX();
    void exportEPUB();
    void exportBoundPDF(const QString &path, const QString &styleID);
    void exportBoundDOCX(const QString &path, const QString &styleID);
    void exportBoundEPUB(const QString &path, const QString &styleID);
    // The "Style:" row of their save panels: a label and a pop-up of the manuscript themes, the
    // first selected.
    struct StyleAccessory {
        QWidget *view = nullptr;
        QComboBox *popup = nullptr;
    };
    static StyleAccessory makeStyleAccessory(QWidget *parent);
    // The theme at the pop-up's index; "manuscript" outside the list.
    static QString styleID(int index);
    // Asks where to save with the style row; done gets the chosen path (none when cancelled) and
    // the pop-up's index. Tests answer in place of the file dialog.
    using StyledSavePanel = std::function<void(QWidget *window, const SaveRequest &request,
        std::function<void(const std::optional<QString> &path, int styleIndex)> done)>;
    static StyledSavePanel &styledSavePanel();
    void presentStyledExportPanel(const QString &suffix, const QString &typeName,
        std::function<void(const QString &path, const QString &styleID)> chosen);
    // The one-note manuscript style: no title page, contents, running heads or chapter numbers,
    // the filters from the content options, the theme of the style.
    QHBindSpec singleNoteBindSpec(const QString &styleID) const;
    // The shown page as the one note to bind: outline assets made absolute, bound as a book when
    // its headings use role keywords, else plain.
    QList<QHBindNoteInput> singleNoteBindInput() const;
    // The active collection's folder, whose attachments the writers read; none without one.
    static std::optional<QString> collectionRoot();

    // ---- Remote pictures ----
    // Explains a click on a web picture that was not loaded; offers the settings once something
    // can open them.
    void showRemotePictureNotice();
    static std::function<void()> &openSettings();

    // ---- Task boxes of linked notes ----
    // Sets a task of a note file to a status; done tells whether it was written and, when not,
    // the reason to show (none: nothing to tell, only a beep).
    using FileTaskStatus = std::function<void(const QString &filePath, const QUuid &taskID, qint64 fallbackIndex,
        int status, std::function<void(bool written, const std::optional<QString> &reason)> done)>;
    static FileTaskStatus &fileTaskStatus();

    // ---- Pages ----
    void load(const PreviewPage &page);
    void goBack();
    void goForward();
    bool canGoBack() const { return previewHistoryIndex > 0; }
    bool canGoForward() const { return previewHistoryIndex < previewHistory.size() - 1; }
    void openNoteLink(const QUrl &url);
    // The id of "quillhive://…?id=<UUID>".
    static std::optional<QUuid> noteID(const QUrl &fromLink);
    // The note's text for a page: the open editor's text when one shows it, else the file, else
    // the fallback.
    static PageText pageText(const std::optional<QString> &fileURL, const QString &fallback);
    // The hook the open editors answer for a note file: its unsaved body and task ids.
    using OpenNoteSnapshot = std::function<std::optional<PageText>(const QString &fileURL)>;
    static OpenNoteSnapshot &openNoteSnapshot();
    std::optional<QString> resolveAttachmentPath(const QString &reference) const;

    void setZenMode(bool on);
    bool zenMode() const { return m_zenMode; }
    QString currentTitle() const { return m_currentTitle; }
    QString currentMarkdownText() const { return m_currentMarkdownText; }
    QString currentHTMLString() const { return m_currentHTMLString; }
    std::optional<QUuid> currentNoteID() const { return m_currentNoteID; }
    bool pageIsLoaded() const { return m_pageIsLoaded; }
    QString previewThemeID() const { return m_previewThemeID; }

    // ---- The page document ----
    // The whole page of a note in a variant; the display variant also records whether the page
    // carries the diagram script.
    QString pageHTML(const QString &title, const QString &markdown, const QList<QUuid> &taskIDs,
        const QList<Paragraph> &paragraphs, const std::optional<QHash<int, QUuid>> &taskIDsByLine,
        QHPreviewCSS::Variant variant, const QString &propertiesHTML,
        std::optional<QHMarkdownToHTML::SharingOptions::AttachmentHandling> attachmentHandling = std::nullopt);
    QHMarkdownToHTML::SharingOptions exportSharingOptions() const;
    static const QString &livePageScript();
    static bool isBikeSource(const std::optional<QString> &extension);
    // Attachment links of page markup pointed at the asset scheme.
    static QString rewriteAttachmentLinks(const QString &html);
    // Answers a note id for a [[title]] of the Markdown (looked up without case).
    static std::function<std::optional<QString>(const QString &)> linkResolver(const QString &forMarkdown);

    // ---- Following the editor ----
    void startLiveUpdates(QObject *textView, std::function<std::optional<LiveText>()> provider);
    void stopLiveUpdates();
    bool followsLiveText() const { return bool(m_liveTextProvider); }
    void refreshLiveBody();
    void refreshLiveText() { refreshLiveBody(); }
    void refreshHistoryPage();
    void refreshProperties();
    void scrollToAnchor();
    void rebuildScrollIndex();
    using Resolver = std::function<std::optional<QString>(const QString &)>;
    // A body build off the main thread: captured values only.
    struct BuildInput {
        Resolver resolver;
        QList<Paragraph> rows;
        QString propertiesHTML;
        bool blockRemotePictures = false;
        bool bikeSource = false;
        bool needsDiagramScript = true;
        bool isDark = false;
    };
    static LiveBody buildLiveBody(const BuildInput &input);
    static QString liveBodyHTML(const QString &markdown, const QList<QUuid> &taskIDs,
        const QHash<int, QUuid> &taskIDsByLine, bool blockRemotePictures, bool bikeSource, const Resolver &resolver);
    int liveBodyBuilds() const { return m_liveBodyBuilds; }

    // ---- Script messages (checked by the channel objects) ----
    void handlePageScroll(const QVariantMap &report);
    void handleSwipe(bool toTheRight);
    void handleTaskAction(const QUuid &taskID);
    void cycleTaskInFile(const QUuid &taskID);
    // The status (0 to 3) of the n-th task line of Markdown, fenced code left out.
    static std::optional<int> taskStatus(qsizetype at, const QString &markdown);
    QList<QUuid> paragraphIDs() const { return m_paragraphIDs; }
    QHash<QUuid, qsizetype> paragraphIndexByID() const { return m_paragraphIndexByID; }

    // ---- Docked use ----
    void configureDocked(std::function<void()> onDetach, std::function<void()> onHide);
    void enableSwipeNavigation(std::function<void(bool)> handler);
    // The docked context menu: the page's own items without reload, then Detach and Hide.
    void extendContextMenu(QMenu *menu);
    static const QString &swipeScript();

    // ---- Printing ----
    // Lays the page out for paper in the hidden page and hands it to the print dialog: a PDF
    // file gets the page's PDF with its text, a printer pictures of its pages.
    void printPage();
    // Asks for the printer and its settings; false when the user cancels.
    using PrintDialog = std::function<bool(QPrinter &printer, QWidget *parent)>;
    static PrintDialog &printDialog();
    // The same page written to a PDF file; done tells whether it was written.
    void printToPdf(const QString &filePath, std::function<void(bool)> done);

    // Stops following, the timers and the observers; the preview window's close.
    void tearDown();

    // Where links to web pages and attachment files are opened; the desktop's default handler
    // unless replaced.
    using ExternalOpener = std::function<void(const QUrl &)>;
    static ExternalOpener &externalOpener();
    // The system beep.
    static std::function<void()> &beep();

signals:
    void pageLoaded();
    void liveBodyApplied();

private:
    friend class QHPreviewWebPage;
    bool acceptNavigation(const QUrl &url, bool isLinkClick);
    void pageDidFinishLoading(QWebEnginePage *page, bool ok);
    void runScript(const QString &script, const QString &errorPrefix = {});
    void applyLiveBody(const LiveBody &body, int generation);
    void ensureDiagramScript(bool hasDiagram, const std::optional<QString> &script);
    void registerMessageHandler(const QString &name);
    void loadDocument(QWebEnginePage *page, const QString &html, QString &pageName);
    void waitForDiagrams(int triesLeft, std::function<void()> then);
    void printPdfPage(std::function<void()> whenLaidOut);
    void registerCommands();
    void saveText(const QString &text, const QString &suffix);
    void writeExport(const QByteArray &data, const QString &path);
    // "Markdown (*.md)" from the desktop's type of the extension, else the fallback name.
    static QString exportNameFilter(const QString &suffix, const QString &fallbackName);
    // The save panel with the export's proposed name; chosen runs while the pane still exists.
    void askWhereToSave(const QString &suffix, const QString &typeName, std::function<void(const QString &path)> chosen);
    void showNoMailProgram();
    void composeEmail(const QString &mailProgram);
    // Asks where, embeds the pictures of the shown page and writes it, encoded when asked.
    void exportEmbeddedPage(
        const QString &suffix, const QString &typeName, std::function<QByteArray(const QByteArray &page)> encode);
    void themeDidChange();
    enum class BoundFormat { pdf, docx, epub };
    void presentBoundExport(BoundFormat format);
    void exportBound(BoundFormat format, const QString &path, const QString &styleID);
    // A save dialog with the request's name, filter and suffix, modal to the window, deleted on close.
    static QFileDialog *makeSaveDialog(QWidget *window, const SaveRequest &request);

    QWebEngineProfile *m_profile = nullptr;
    QHAssetPageHandler *m_pageHandler = nullptr;
    QHPreviewWebView *m_webView = nullptr;
    QWebEnginePage *m_pdfPage = nullptr;
    QWebChannel *m_channel = nullptr;
    QString m_pageName;
    QString m_pdfPageName;
    int m_pageSerial = 0;
    PdfAction m_pendingPdfAction = PdfAction::none;
    std::function<void()> m_pdfLaidOut;

    bool m_zenMode = false;
    QString m_currentTitle;
    QString m_currentMarkdownText;
    QString m_currentHTMLString;
    QList<QUuid> m_currentTaskIDs;
    QList<Paragraph> m_currentParagraphs;
    std::optional<QList<Paragraph>> m_currentDisplayRows;
    std::optional<QUuid> m_currentNoteID;
    std::optional<QString> m_sourceExternalExtension;
    std::optional<QString> m_bikedPackageURL;
    QString m_previewThemeID;
    double m_previewZoom = 1.0;
    QPointer<QWidget> m_exportSpinnerWindow;

    QMetaObject::Connection m_liveTextObserver;
    QTimer *m_liveUpdateTimer = nullptr;
    QPointer<QObject> m_observedTextView;
    std::function<std::optional<LiveText>()> m_liveTextProvider;
    QString m_shownPropertiesHTML;
    bool m_pageIsLoaded = false;
    bool m_isBuildingLiveBody = false;
    bool m_liveBodyNeedsRebuild = false;
    int m_liveBodyGeneration = 0;
    int m_liveBodyBuilds = 0;
    bool m_pageHasDiagramScript = false;
    QTimer *m_tasksChangedTimer = nullptr;
    QList<QMetaObject::Connection> m_observers;

    QList<QUuid> m_paragraphIDs;
    QHash<QUuid, qsizetype> m_paragraphIndexByID;
    bool m_scrollIndexIsStale = true;
};
