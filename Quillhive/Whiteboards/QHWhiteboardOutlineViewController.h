#pragma once
// The outline of a note card in a popover beside it: "Fold All", "Open All" and "Open Note" over
// one painted row per visible heading. Hovering a row's title shows that section on the card for
// a while, a click moves the card to it for good, a chevron folds it. Everything goes through the
// board's controller, and the rows are read again after each change.

#include "QHCore/Whiteboards/QHWhiteboardOutlineRow.h"
#include "QHPlatform/QHDelayedCall.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QHWhiteboardController;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// One row: the current row's tint, the title and the task count painted, the chevron a button.
class QHWhiteboardOutlineRowView : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowHeight = 24;

    // The title in its heading level's colour.
    QHWhiteboardOutlineRowView(const QHWhiteboardOutlineRow &row, const QColor &titleColor, QWidget *parent = nullptr);

    const QHWhiteboardOutlineRow &row() const { return m_row; }
    QToolButton *foldButton() const { return m_foldButton; }
    // Where the title is drawn; the pointer over it previews the section.
    QRectF titleRect() const;
    QRectF taskRect() const;
    QString taskText() const;
    QFont titleFont() const;

    // A press outside the chevron.
    std::function<void()> onClick;
    // Whether the pointer is over the title.
    std::function<void(bool inside)> onHover;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QHWhiteboardOutlineRow m_row;
    QToolButton *m_foldButton = nullptr;
    QColor m_titleColor;
};

class QHWhiteboardOutlineViewController : public QWidget {
    Q_OBJECT
public:
    static constexpr int popoverWidth = 300;
    static constexpr int largestListHeight = 440;
    // Header buttons, the gap and the line above the list.
    static constexpr int headerHeight = 40;
    static constexpr int hoverDelayMS = 500;
    static constexpr int leaveDelayMS = 250;

    // The controller is asked for each time; none once the board is gone.
    QHWhiteboardOutlineViewController(std::function<QHWhiteboardController *()> controller, const QString &node,
        std::function<void()> onOpenNote, QWidget *parent = nullptr);

    const QString &node() const { return m_node; }
    const QList<QHWhiteboardOutlineRow> &rows() const { return m_rows; }
    QList<QHWhiteboardOutlineRowView *> rowViews() const;
    bool isPreviewing() const { return m_isPreviewing; }
    std::optional<int> hoverRow() const { return m_hoverRow; }
    int listHeight() const;
    QScrollArea *scrollArea() const { return m_scroll; }
    QPushButton *foldAllButton() const { return m_foldAll; }
    QPushButton *openAllButton() const { return m_openAll; }
    QPushButton *openNoteButton() const { return m_openNote; }
    // Where the hover delays run; a QTimer unless a test hands in its own clock.
    QHScheduler scheduler;

    // 300 wide, the list (24 a row and 10, at most 440) and the header.
    QSize sizeHint() const override;
    void reloadRows();
    void rowHoverChanged(int index, bool inside);
    void rowClicked(int index);
    // With `completely` the row's whole branch.
    void foldClicked(int index, bool completely);
    void foldAllClicked();
    void openAllClicked();
    void openNoteClicked();
    // Its popover closes: the card goes back to what it stores.
    void popoverWillClose();

private:
    void previewRow(int index);
    void endRowPreview();
    void resetHover();
    void setAllFolded(bool folded);
    QPushButton *makeHeaderButton(const QString &title);

    std::function<QHWhiteboardController *()> m_controller;
    QString m_node;
    std::function<void()> m_onOpenNote;
    QWidget *m_rowStack = nullptr;
    QVBoxLayout *m_rowLayout = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPushButton *m_foldAll = nullptr;
    QPushButton *m_openAll = nullptr;
    QPushButton *m_openNote = nullptr;
    QList<QHWhiteboardOutlineRow> m_rows;
    bool m_isPreviewing = false;
    std::optional<int> m_hoverRow;
    QHDelayedCall m_hoverWork;
    QHDelayedCall m_leaveWork;
};
