#pragma once
// The inspector's Outline tab: the headings of the editor's note, with the hoisted root row and
// folded list rows, each with its fold button and the count of the tasks below it. The row of the
// section holding the caret stays selected; a click reveals the row's paragraph in the editor,
// unfolding what hides it, and the fold button folds or unfolds the row. Typing rebuilds the list
// 0.3 s after the last character edit. Resting the pointer half a second on a heading's title
// opens the peek of the note beside the row, focused on that heading; while it is open other
// headings move its focus, the pointer heading toward it keeps it open, and leaving both the list
// and the peek closes it half a second later. Main thread only.

#include "QHCore/DocumentModel/QHParagraphList.h"
#include "Quillhive/Inspector/QHInspectorTab.h"

#include <QMetaObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <memory>

class QHOutlinePeekContent;
class QHPanelParentTracker;
class QHPopover;
class QLabel;
class QListWidget;
class QTimer;

struct QHOutlineItem {
    QUuid paragraphID;
    qsizetype paragraphIndex = 0;
    int level = 1;
    QString text;
    bool isHeading = false;
    bool hasChildren = false;
    bool isFolded = false;
    int taskCount = 0;
    int doneTaskCount = 0;
    bool isHoistRoot = false;
};

class QHOutlineViewController : public QHInspectorTabController {
    Q_OBJECT

public:
    static constexpr int refreshDelayMilliseconds = 300;
    static constexpr int hoverDelayMilliseconds = 500;
    static constexpr int peekCloseDelayMilliseconds = 500;
    static constexpr int peekSettleDelayMilliseconds = 350;
    static constexpr int peekWidth = 460;

    explicit QHOutlineViewController(QWidget *parent = nullptr);
    ~QHOutlineViewController() override;

    // The rows of the paragraphs: headings, the hoist root and folded rows outside code and tables.
    static QList<QHOutlineItem> buildItems(
        const QHParagraphList &paragraphs, const QString &storageText, const std::optional<QUuid> &hoistRoot);
    // The row of the section holding the caret: the last row starting at or before it, else 0.
    static int rowForCaret(const QList<QHOutlineItem> &items, const QHParagraphList &paragraphs, qsizetype caret);

    void startObserving() override;
    void stopObserving() override;
    void refresh() override;

    const QList<QHOutlineItem> &items() const { return m_items; }
    QListWidget *tableView() const { return m_table; }
    QLabel *emptyLabel() const { return m_emptyLabel; }
    bool refreshPending() const;

    // The peek's height for the content height of the tab's window (none: no window).
    static int peekHeight(std::optional<int> windowContentHeight);
    // Whether the pointer, moving from previous to now (screen coordinates), heads toward the
    // peek's frame: now lies in the triangle of previous and the frame's near edge.
    static bool isHeadingToward(QPoint previous, QPoint now, QRect peekFrame);

    // The peek's content, made and wired on first use; none when no page is registered.
    QHOutlinePeekContent *peekController();
    QHPopover *peekPopover() const { return m_peekPopover; }
    std::optional<QUuid> peekHeadingID() const { return m_peekHeadingID; }
    std::optional<QUuid> hoverHeadingID() const { return m_hoverHeadingID; }
    bool rowIsPeeked(int row) const;
    QTimer *hoverTimer() const { return m_hoverTimer; }
    QTimer *peekCloseTimer() const { return m_peekCloseTimer; }
    QTimer *peekSettleTimer() const { return m_peekSettleTimer; }

    // The pointer over the list, at a point of its viewport, and entering and leaving it.
    void mouseMovedTo(QPoint viewportPoint);
    void pointerEntered();
    void pointerExited();
    // Opens the peek on the row, or moves the open one to it.
    void openPeek(int row);
    void closePeek();

    void rowClicked(int row);
    // completely: the row and every folded row under it.
    void foldToggled(int row, bool completely);
    void followCaret();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyTheme();
    QWidget *makeCell(int row) const;
    int rowAt(QPoint viewportPoint) const;
    bool isOnTitle(int row, QPoint viewportPoint) const;
    void cancelHover();
    void schedulePeekClose();
    void peekCloseCheck();
    void peekSettleCheck();
    void evaluatePeekRow(int row);
    void peekRowClicked(const QUuid &paragraphID);
    void popoverDidClose();
    // Forgets the open peek and unmarks its row; false when none was open.
    bool forgetPeek();
    bool pointerIsInsidePeek() const;
    void applyPeekedRows();

    QListWidget *m_table = nullptr;
    QLabel *m_emptyLabel = nullptr;
    QTimer *m_refreshTimer = nullptr;
    QList<QHOutlineItem> m_items;
    QMetaObject::Connection m_textObserver;
    QMetaObject::Connection m_selectionObserver;
    QMetaObject::Connection m_hoistObserver;

    struct PeekPage {
        QString markdown;
        QList<QUuid> rowIDs;
    };
    QPointer<QHOutlinePeekContent> m_peekController;
    QHPopover *m_peekPopover = nullptr;
    std::unique_ptr<QHPanelParentTracker> m_peekTracker;
    std::optional<QUuid> m_peekHeadingID;
    std::optional<PeekPage> m_peekPage;
    std::optional<QUuid> m_hoverHeadingID;
    QTimer *m_hoverTimer = nullptr;
    QTimer *m_peekCloseTimer = nullptr;
    QTimer *m_peekSettleTimer = nullptr;
    std::optional<QPoint> m_lastPeekPointer;
};
