#pragma once
// The gallery's cards: an item view over a list of note ids laid out by the waterfall layout and
// painted by the card painter. It keeps the selection in its selection model, moves it with the
// arrow keys along the columns, tells a click on the only selected card from a drag, and leaves
// every decision (what a selection opens, what a drop means, the menu) to its host. Main thread
// only.

#include "Quillhive/DocList/QHWaterfallLayout.h"
#include "Quillhive/Gallery/QHGalleryValues.h"

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QImage>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

// The note ids of the cards, in order, in one section.
class QHGalleryModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int noteIDRole = Qt::UserRole + 1;
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_ids.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    const QList<QUuid> &ids() const { return m_ids; }
    void setIDs(const QList<QUuid> &ids);
    // The row of the note; -1 without a card.
    int row(const QUuid &id) const { return m_rows.value(id, -1); }
    std::optional<QUuid> noteID(int row) const;

private:
    QList<QUuid> m_ids;
    QHash<QUuid, int> m_rows;
};

// What the view asks of its host.
class QHGalleryCollectionHost {
public:
    virtual ~QHGalleryCollectionHost() = default;
    virtual const GalleryNoteData *cardData(const QUuid &noteID) const = 0;
    virtual QImage cardImage(const QUuid &noteID) const = 0;
    virtual double cardScale() const = 0;
    virtual double cardHeight(const QUuid &noteID, double columnWidth) const = 0;
    // The selection changed by the user: the newly selected rows; arrowKeys when the arrow keys
    // moved it.
    virtual void selectionMadeByUser(const QList<int> &rows, bool arrowKeys, Qt::KeyboardModifiers modifiers) = 0;
    // Return, and a click on the card that was already the only selected one.
    virtual void openSelectedNote() = 0;
    virtual void openNote(int row) = 0;
    // The keys that leave the gallery with one column.
    virtual void leaveLeft() = 0;
    virtual void leaveRight() = 0;
    virtual void dragStarted() = 0;
    virtual void dragEnded() = 0;
    // A card's drag data; none gives no drag.
    virtual std::optional<QByteArray> dragData(int row) const = 0;
    // Whether a drag over the view may drop; the indicator and hint are the host's.
    virtual bool validateDrop(const QMimeData *data, bool fromThisProcess, const QPoint &viewportPoint) = 0;
    virtual bool acceptDrop(const QMimeData *data, bool fromThisProcess, const QPoint &viewportPoint) = 0;
    virtual void dropLeft() = 0;
    virtual void visibleAreaChanged() = 0;
    virtual void showContextMenu(const QPoint &viewportPoint, std::optional<int> clickedRow) = 0;
};

class QHGalleryCollectionView : public QAbstractItemView {
    Q_OBJECT
public:
    QHGalleryCollectionView(QHGalleryCollectionHost *host, QWidget *parent = nullptr);
    ~QHGalleryCollectionView() override;

    QHGalleryModel *galleryModel() const { return m_model; }
    QHWaterfallLayout &waterfall() { return m_layout; }
    const QHWaterfallLayout &waterfall() const { return m_layout; }
    // A new pass of the layout (counts, widths or heights changed).
    void invalidateLayout();
    int columnCount() const;

    // The card's frame in the content's coordinates; none without a card.
    std::optional<QRectF> contentFrame(int row) const;
    // The visible part of the content.
    QRectF visibleContentRect() const;
    // The rows whose cards meet the rectangle of the content.
    QList<int> rowsIn(const QRectF &contentRect) const;
    // The row under a point of the viewport; none for empty space.
    std::optional<int> rowAt(const QPoint &viewportPoint) const;
    // Selects exactly these rows without telling the host.
    void selectRowsQuietly(const QList<int> &rows, bool scroll);
    QList<int> selectedRows() const;
    void scrollToRow(int row, bool centred);
    // The drop marker, in the content's coordinates; none hides it.
    void setDropIndicator(const std::optional<QRectF> &frame);
    std::optional<QRectF> dropIndicator() const { return m_dropIndicator; }
    std::optional<int> rightClickedRow() const { return m_rightClickedRow; }
    void setRightClickedRow(std::optional<int> row) { m_rightClickedRow = row; }

    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &) const override { return false; }
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void updateGeometries() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    // Answers the layout's height questions through the host.
    class HeightSource;
    std::optional<int> rowInDirection(int from, Qt::Key key) const;

    QHGalleryCollectionHost *m_host;
    QHGalleryModel *m_model;
    QHWaterfallLayout m_layout;
    std::shared_ptr<HeightSource> m_heights;
    std::optional<QRectF> m_dropIndicator;
    std::optional<int> m_rightClickedRow;
    bool m_isArrowKeyDriven = false;
    bool m_quiet = false;
    std::optional<int> m_pendingAlreadySelectedClick;
    bool m_dragBeganSinceMouseDown = false;
    QPoint m_pressPoint;
    std::optional<int> m_pressRow;
    Qt::KeyboardModifiers m_selectionModifiers;
};
