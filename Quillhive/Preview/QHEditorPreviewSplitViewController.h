#pragma once
// The editor column of the main window: the editor and, beside it, a collapsible rendered
// preview of its note. The shown state and the preview's share of the width are remembered; a
// drag of the divider stores the share, a resize of the window does not.

#include <QPointer>
#include <QSplitter>

#include <functional>

class QHEditorViewController;
class QHPreviewPaneViewController;

class QHEditorPreviewSplitViewController : public QSplitter {
    Q_OBJECT

public:
    static inline const QString shownKey = QStringLiteral("qhPreviewBesideEditorShown");
    static inline const QString shareKey = QStringLiteral("qhPreviewBesideEditorShare");
    static inline const QString legacyWidthKey = QStringLiteral("qhPreviewBesideEditorWidth");
    static constexpr int editorMinimumWidth = 260;
    static constexpr int previewMinimumWidth = 239;
    static constexpr double defaultShare = 0.45;

    QHEditorPreviewSplitViewController(
        QHEditorViewController *editorVC, bool remembersShownState, QWidget *parent = nullptr);

    QHEditorViewController *editorVC() const { return m_editorVC; }
    QHPreviewPaneViewController *previewPane() const;
    bool remembersShownState() const { return m_remembersShownState; }
    bool isRestoringWidth() const { return m_isRestoringWidth; }

    // The preview exists and is not collapsed.
    bool isPreviewShown() const;
    void setPreviewShown(bool shown);

    // The window's inspector, for swipes in the preview: whether it is shown, and its toggle.
    std::function<bool()> inspectorShown;
    std::function<void()> toggleInspector;
    void handlePreviewSwipe(bool toTheRight);

    void restorePreviewWidth();
    double storedPreviewShare(double availableWidth) const;

signals:
    // The preview came on screen, or was shown or hidden: whether it shows now.
    void previewShownChanged(bool shown);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void makePreviewItem();
    void recordShownState();
    void splitViewDidResizeSubviews(bool byDivider);

    QHEditorViewController *m_editorVC;
    QPointer<QHPreviewPaneViewController> m_previewPane;
    bool m_remembersShownState;
    bool m_isRestoringWidth = false;
    int m_lastSplitWidth = 0;
    bool m_lastShownState = false;
    // The preview was collapsed (what a split that is not on screen yet goes by).
    bool m_collapsed = false;
};
