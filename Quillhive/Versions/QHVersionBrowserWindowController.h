#pragma once
// The version history of one note: its saved versions as a row of pills, newest first, runs of
// identical saves folded into one pill with a count, and below them the comparison of the chosen
// version with the note's current text. The toolbar restores the version into the open note or
// saves it as a new note; a pill's menu names or deletes its version. The version files are read
// and compared on the thread pool; the window only shows the results. Every call of show() opens
// a window of its own, kept alive until it closes. Main thread only.

#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHPlatform/QHFileVersions.h"
#include "Quillhive/Versions/QHVersionHistory.h"
#include "Quillhive/Versions/QHVersionList.h"

#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QHDiffPageView;
class QHBoxLayout;
class QLabel;
class QMenu;
class QScrollArea;
class QToolBar;
class QWebEngineView;

// One pill of the bar: its version's index, its text, and the accent fill it paints, full when it
// is on, faint when off. It paints its text itself, so a bar of hundreds of pills is made at once.
class QHVersionPillButton : public QWidget {
    Q_OBJECT
public:
    explicit QHVersionPillButton(int versionIndex, QWidget *parent = nullptr);

    int versionIndex() const { return m_versionIndex; }
    QString text() const { return m_text; }
    void setText(const QString &text);
    // White on the accent when on, the theme's body text when off.
    QColor textColor() const;
    bool isOn() const { return m_on; }
    void setOn(bool on);
    void updateAppearance();
    QSize sizeHint() const override;

signals:
    void clicked(QHVersionPillButton *pill);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_versionIndex;
    QString m_text;
    bool m_on = false;
};

class QHVersionBrowserWindowController : public QMainWindow {
    Q_OBJECT

public:
    // The version files the browser lists and removes; the file-version store unless a test
    // puts another in place.
    struct VersionStore {
        std::function<QList<QHFileVersion>(const QString &itemPath)> otherVersions;
        std::function<QList<QHFileVersion>(const QString &itemPath)> unresolvedConflictVersions;
        std::function<void(const QHFileVersion &version)> setResolved;
        std::function<bool(const QHFileVersion &version)> remove;
        // Removes the file's conflict versions once they are resolved.
        std::function<void(const QString &itemPath)> removeConflictVersions;
    };
    static VersionStore &versionStore();
    static VersionStore defaultVersionStore();
    // Sounded where an action has nothing to say; tests count it.
    static std::function<void()> &beep();
    // Where a copy of a version is made: the active collection's folder unless a test says.
    static std::function<QString()> &copyCollectionRoot();

    // Opens a new browser for the request and shows it.
    static QHVersionBrowserWindowController *show(const QHVersionHistoryRequest &request);
    // Every browser show() opened that has not closed or restored yet.
    static QSet<QHVersionBrowserWindowController *> openBrowsers();

    ~QHVersionBrowserWindowController() override;

    // ---- State (read by tests) ----
    QString fileURL;
    QString currentText;
    QHFileFrontMatter currentFrontMatter;
    QString noteTitle;
    std::optional<QString> externalOwner;
    QList<QHFileVersion> versions;
    QList<int> versionBadgeCounts;
    std::optional<QHFileVersion> selectedVersion;
    int selectedPillIndex = -1;
    QString currentViewMode = QStringLiteral("sidebyside");

    QHDiffPageView *webView() const { return m_webView; }
    QToolBar *toolbar() const { return m_toolbar; }
    QLabel *countLabel() const { return m_countLabel; }
    QList<QHVersionPillButton *> pills() const;
    QAction *toolbarItem(const QString &identifier) const;
    // The HTML last handed to the page.
    QString loadedPage() const;
    // Whether a list or a comparison is still being read.
    bool isLoading() const;

    // ---- The list and the pills ----
    void reloadVersions();
    QString pillLabel(int index, int badge) const;
    QString pillDateText(const QDateTime &date) const;
    QString pillToolTip(int index, int badge) const;
    void selectPill(int index);
    void selectVersion(const std::optional<QDateTime> &modified);
    void scrollPillToVisible(int index);
    // The context menu of a pill; its entries carry the pill's index.
    QMenu *makePillMenu(int index, QWidget *parent);

    // ---- Pages ----
    void showMessagePage(const QString &message, const QString &textColor);
    void showEmptyPage();
    void toggleViewMode();
    void appearanceDidChange();

    // ---- Actions ----
    void restoreVersion();
    void restoreVersionAsCopy();
    void renameVersion(int index);
    void deleteVersion(int index);

    // Leaves the open browsers and closes the window.
    void finish();

    static bool themeIsDark();

    // A version's comparison with the current text, made on the pool, and what it was made from.
    struct Comparison;
    struct ComparisonInputs;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QHVersionBrowserWindowController();
    void buildContent();
    void installToolbar();
    // Replaces the pills: a first batch at once, the rest a batch a turn, so hundreds of versions
    // never hold the main thread for long.
    void rebuildPills();
    void makeMorePills(quint64 generation);
    static constexpr int pillsPerTurn = 48;
    void renderDiff(const QHFileVersion &version);
    ComparisonInputs comparisonInputs();
    void showComparison(quint64 generation, Comparison comparison);
    void showCopySavedFeedback();
    void styleToggleItem();
    QString pageBackground() const;
    // The formatters of the pill texts, made once for the locale.
    struct DateFormats;
    const DateFormats &dateFormats() const;

    QWidget *m_versionBar = nullptr;
    QScrollArea *m_scrollArea = nullptr;
    QWidget *m_versionStack = nullptr;
    QHBoxLayout *m_stackLayout = nullptr;
    QLabel *m_countLabel = nullptr;
    QHDiffPageView *m_webView = nullptr;
    QToolBar *m_toolbar = nullptr;
    QHVersionHistoryRequest::RestoreHandler m_onRestore;
    QPointer<QAction> m_restoreAsCopyItem;
    // The selected version as read for its comparison; none until the read is back.
    std::optional<QHVersionText> m_selectedText;
    quint64 m_listGeneration = 0;
    quint64 m_diffGeneration = 0;
    bool m_listLoading = false;
    bool m_diffLoading = false;
    quint64 m_pillGeneration = 0;
    int m_pillsMade = 0;
    // Selects this date once the next list arrives, in place of the newest.
    std::optional<QDateTime> m_selectAfterReload;
    // The snapshot names of the file as the last list was made.
    QHVersionList::Names m_names;
    mutable std::shared_ptr<DateFormats> m_dateFormats;
    // The newest version's comparison, made with the list; taken when that version is shown.
    struct Prefetched;
    std::unique_ptr<Prefetched> m_prefetched;
};
