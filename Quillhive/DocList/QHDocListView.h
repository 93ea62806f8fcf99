#pragma once
// The note list's pane: one list view whose delegate paints every row from its display record
// (no widget per row): title, date, preview, task ring, favourite pin, the open note's bar and up
// to three picture thumbnails, at the note-list text size. Rows with pictures are taller; heights
// come from the records, never from a laid-out widget.

#include "Quillhive/DocList/QHDocListModel.h"

#include <QListView>
#include <QStyledItemDelegate>

class QHDocListDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The fonts and base row height for the current note-list text size; whether the size differs
    // from the one last used (then rows must be laid out again).
    static bool refreshMetrics();
    struct Metrics {
        QFont title;
        QFont subtitle;
        QFont date;
        int baseRowHeight = 56;
    };
    static const Metrics &metrics();
    // The extra height of a row with pictures.
    static constexpr int thumbnailRowExtra = 68;
    // Row height of a record: the base height, plus room for the thumbnails when it has pictures.
    static int rowHeight(const QHNoteCellData &cell);

    // Forgets every thumbnail (an attachment got a new name).
    static void clearThumbnailCache();
    // The cached thumbnail of an attachment reference; null when not loaded yet.
    static QImage cachedThumbnail(const QString &reference);

    // The ring of open, done and overdue task counts, centred in the rectangle.
    static void paintTaskRing(
        QPainter *painter, const QRectF &rect, qint64 active, qint64 done, qint64 overdue, bool emphasized);
    // The parts of a row, in the row's coordinates (for painting and tests).
    struct Layout {
        QRect activeBar, ring, title, date, pin, subtitle;
        QRect thumbnails[3];
    };
    static Layout layout(const QRect &row, const QHNoteCellData &cell);

private:
    void requestThumbnail(const QString &reference, QWidget *view) const;
};

// The task ring as a view of its own, for rows made of widgets (the external file rows).
class QHTaskCircleView : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

    qint64 activeCount() const { return m_active; }
    qint64 doneCount() const { return m_done; }
    qint64 overdueCount() const { return m_overdue; }
    bool isEmphasized() const { return m_emphasized; }
    // Each change repaints the ring.
    void setActiveCount(qint64 count);
    void setDoneCount(qint64 count);
    void setOverdueCount(qint64 count);
    void setEmphasized(bool emphasized);

    QSize sizeHint() const override { return { 28, 28 }; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qint64 m_active = 0;
    qint64 m_done = 0;
    qint64 m_overdue = 0;
    bool m_emphasized = false;
};

class QHDocListView : public QListView {
    Q_OBJECT

public:
    explicit QHDocListView(QWidget *parent = nullptr);

    // After the first completed load an empty list says so.
    void setHasLoaded(bool loaded);
    // The note open in the editor; its row shows the active bar.
    void setActiveNoteID(const std::optional<QUuid> &id);
    std::optional<QUuid> activeNoteID() const { return m_activeNoteID; }
    // While set, clicks and keys select nothing.
    void setSelectionBlocked(bool blocked) { m_selectionBlocked = blocked; }

    static QString emptyText() { return QStringLiteral("Nothing here.\nSelect another path"); }

protected:
    void paintEvent(QPaintEvent *event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(
        const QModelIndex &index, const QEvent *event = nullptr) const override;

private:
    bool m_hasLoaded = false;
    bool m_selectionBlocked = false;
    std::optional<QUuid> m_activeNoteID;
};
