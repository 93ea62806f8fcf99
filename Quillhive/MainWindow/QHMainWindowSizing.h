#pragma once
// Keeps the main window and its panes workable: a divider dragged so far that the editor would
// be narrower than 400 px widens the window instead; after a resize made by the program, a window
// that sticks out of its screen's free area is pulled back onto it, narrowing the note list and
// then the sidebar when it is wider than that area; the window's content never gets wider than
// that area; and the gallery may take the width the other panes leave. Main thread only.

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <optional>

class QHRootSplitViewController;
class QTimer;

class QHMainWindowSizing : public QObject {
    Q_OBJECT

public:
    static constexpr int smallestDraggedEditorWidth = 400;
    static constexpr int galleryEditorReserve = 500;
    static constexpr int galleryAllowance = 8;
    static constexpr int smallestGalleryWidth = 300;
    static constexpr double galleryTolerance = 0.5;
    static constexpr int clampDelayMilliseconds = 150;

    explicit QHMainWindowSizing(QHRootSplitViewController *root);

    // The free area of the window's screen (its available geometry); none on a platform without
    // real screens. Tests give their own.
    using ScreenArea = std::function<std::optional<QRect>()>;
    void setScreenArea(ScreenArea area) { m_screenArea = std::move(area); }
    std::optional<QRect> screenArea() const;

    // A divider proposed at position (in split view coordinates): the window grows when the
    // editor would be narrower than 400 px. Divider 0 lies after the sidebar, 1 after the list.
    void constrainSplitPosition(int position, int divider);
    // Widens the window by extra, moving it left as far as the free area needs.
    void growWindow(int extra);
    // A resize of the window: the clamp follows 0.15 s later unless a mouse button is held.
    void windowDidResize();
    void clampWindowToScreen();
    void windowDidChangeScreen();
    void updateWindowWidthCap();
    std::optional<int> windowWidthCap() const { return m_windowWidthCap; }
    // What the gallery pane may take: the window less the side panes and the editor's reserve.
    double galleryMaxWidth() const;
    // The same from the widths of the window and the open side panes (0 when closed).
    static double galleryMaxWidth(double window, double sidebar, double inspector);
    void refreshGalleryMaxWidth();
    bool isClampPending() const;

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *window() const;
    void setFrame(const QRect &frame);
    // Takes up to excess from the pane's width down to its minimum; what is left to take.
    int narrowPane(int pane, int excess);

    QHRootSplitViewController *m_root;
    ScreenArea m_screenArea;
    QTimer *m_pendingClamp = nullptr;
    std::optional<int> m_windowWidthCap;
    bool m_isRefreshingGalleryMax = false;
    QPointer<QWidget> m_watchedWindow;
};
