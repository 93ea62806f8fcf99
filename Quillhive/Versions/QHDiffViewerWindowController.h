#pragma once
// The window that compares two texts of a note, mine and theirs, as the core's comparison page in
// a web view, and ends a sync conflict: keep mine, keep theirs, merge the two line by line and
// property by property, or put the conflict aside. The page runs only its own inline script under
// its content security policy, never navigates, and talks back through one channel object,
// "diffAction", whose messages are checked field by field; anything else is dropped without a
// word. The viewer writes no file: a conflict it ends reaches the note's open document through
// the conflict-resolved notification. Open viewers keep themselves alive until their window
// closes. Main thread only.

#include "QHCore/Diff/QHDiffHTML.h"
#include "QHCore/Diff/QHLineDiff.h"
#include "QHCore/Diff/QHPropertyDiff.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/Sync/QHConflictManager.h"

#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QHDiffPageView;
class QToolBar;
class QWebChannel;
class QWebEngineView;

// What the viewer compares and what its actions do.
struct QHDiffViewerMode {
    enum class Kind { conflict, versionComparison, noteComparison };
    using Revert = std::function<void(const QString &text, const QHFileFrontMatter &frontMatter)>;

    Kind kind = Kind::noteComparison;
    // For a conflict.
    std::optional<QHConflictManager::PendingConflict> conflict {};
    // For a version comparison: takes the text and front matter to go back to.
    Revert onRevert {};

    static QHDiffViewerMode noteComparison() { return {}; }
    static QHDiffViewerMode forConflict(const QHConflictManager::PendingConflict &conflict)
    {
        return { Kind::conflict, conflict, {} };
    }
};

class QHDiffViewerWindowController : public QMainWindow {
    Q_OBJECT

public:
    // ---- Factories: the viewer is made only through these ----
    static QHDiffViewerWindowController *showConflict(
        const QHConflictManager::PendingConflict &conflict, QWidget *parentWindow = nullptr);
    static QHDiffViewerWindowController *showNoteComparison(const QString &title, const QString &myText,
        const std::optional<QHFileFrontMatter> &myFrontMatter, const QString &myLabel, const QString &theirText,
        const std::optional<QHFileFrontMatter> &theirFrontMatter, const QString &theirLabel,
        QWidget *parentWindow = nullptr);

    // The viewers whose windows are open.
    static QList<QHDiffViewerWindowController *> openViewers();

    ~QHDiffViewerWindowController() override;

    // ---- State ----
    QHDiffViewerMode mode;
    bool isDark = false;
    // "unified" or "sidebyside": the view the page shows first.
    QString currentViewMode = QStringLiteral("unified");
    QString noteTitle;
    QString myText;
    QString theirText;
    std::optional<QHFileFrontMatter> myFrontMatter;
    std::optional<QHFileFrontMatter> theirFrontMatter;
    QList<QHLineDiff::DiffLine> diffLines;
    QHLineDiff::DiffSummary diffSummary;
    QList<QHPropertyDiff::PropertyChange> propertyChanges;
    QHPropertyDiff::PropertyDiffSummary propertySummary;
    QHDiffHTML::VersionInfo mineInfo { std::nullopt, std::nullopt, QStringLiteral("Mine") };
    QHDiffHTML::VersionInfo theirsInfo { std::nullopt, std::nullopt, QStringLiteral("Theirs") };
    // The merge (see performMerge).
    std::optional<QHLineDiff::MergeResult> mergeResult;
    std::optional<QHPropertyDiff::PropertyMergeResult> propertyMergeResult;
    bool isMerging = false;
    QMap<int, QString> mergeConflictChoices;
    QMap<QString, QString> mergePropertyChoices;

    QWebEngineView *webView() const;
    // The HTML of the page last loaded, as handed to the web view.
    QString loadedPage() const;

    // ---- Pages ----
    // Titles the window "Changes in <title>" ("Diff Viewer" for no title) and loads the
    // comparison page in the theme's darkness.
    void loadDiffPage();
    // The merge page: a choice per conflicting passage and property, and the merged text.
    void loadMergePage();
    // Sends the merged text for the current choices to the merge page's result preview.
    void refreshResultPreview();
    // Reloads the shown page when the theme's darkness changed.
    void appearanceDidChange();

    // ---- Toolbar ----
    QStringList currentToolbarIdentifiers() const;
    static QStringList allowedToolbarIdentifiers();
    void rebuildToolbar();
    QToolBar *toolbar() const { return m_toolbar; }

    // ---- Actions ----
    void keepMine();
    void keepTheirs();
    void performMerge();
    void acceptMerge();
    void cancelMerge();
    void toggleViewMode();
    void dismissConflict();
    void restoreVersion();
    // Ends the viewer with the chosen text: in conflict mode the conflict's versions are marked
    // resolved and removed, the resolution is announced and the queue forgets the conflict; a
    // version comparison hands text and front matter to its revert callback. A note comparison
    // does nothing and stays open.
    void resolve(const QString &text, const std::optional<QHFileFrontMatter> &frontMatter);

    // A message from the page: a map with a string "action" and the further keys the action
    // needs, each of its type; any other message changes nothing.
    void handleScriptMessage(const QVariant &message);

    // The text of a single-quoted script string: backslashes doubled, quotes and line feeds
    // escaped, carriage returns dropped.
    static QString escapedForScript(const QString &text);

    static inline const QString handlerName = QStringLiteral("diffAction");
    // The settings key of the frame a viewer last closed with; a viewer without a parent
    // window opens there.
    static inline const QString frameKey = QStringLiteral("QuillhiveDiffViewer");

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QHDiffViewerWindowController();
    // Adds the viewer to the open ones, loads its page, shows it 40 points inside the parent.
    void present(QWidget *parentWindow);
    void loadPage(const QString &html);
    void loadComparison(const std::optional<QString> &mergePreviewText);
    void runScript(const QString &script);
    void finish();
    QAction *makeToolbarItem(const QString &identifier);
    void styleToggleItem(QAction *item) const;

    QHDiffPageView *m_webView = nullptr;
    QWebChannel *m_channel = nullptr;
    QToolBar *m_toolbar = nullptr;
    bool m_showingMergePage = false;
};

// The page's channel object: passes every message to its viewer, held weakly.
class QHDiffViewerScriptMessageHandler : public QObject {
    Q_OBJECT
public:
    explicit QHDiffViewerScriptMessageHandler(QHDiffViewerWindowController *owner);
    Q_INVOKABLE void postMessage(const QVariant &message);

private:
    QPointer<QHDiffViewerWindowController> m_owner;
};
