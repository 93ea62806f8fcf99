#pragma once
// The column on the left of a board window: the collection's other boards, then its notes with
// their word counts, narrowed by the "Search" field. A row is dragged onto the canvas or double
// clicked to put it on the board.

#include "QHCore/Whiteboards/QHWhiteboardFile.h"
#include "QHCore/Whiteboards/QHWhiteboardNoteSource.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>
#include <variant>

class QLineEdit;
class QListView;

// The rows: the boards that pass the search, then the notes that do, each list in its own order.
class QHWhiteboardNotesModel : public QAbstractListModel {
    Q_OBJECT
public:
    static inline const QString boardDragType = QStringLiteral("application/x-com.quillhive.whiteboard-drag");
    enum Role { detailRole = Qt::UserRole + 1, isBoardRole };
    using Row = std::variant<QHWhiteboardFile, QHWhiteboardNoteRow>;

    using QAbstractListModel::QAbstractListModel;

    void setBoards(const QList<QHWhiteboardFile> &boards);
    void setNotes(const QList<QHWhiteboardNoteRow> &notes);
    const QList<QHWhiteboardNoteRow> &notes() const { return m_notes; }
    // Spaces and tabs around the query do not count; an empty query keeps every row.
    void setQuery(const QString &query);
    // Whether a name contains the query, in any case.
    static bool passes(const QString &name, const QString &query);

    const Row *row(int index) const;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    // A board row carries its file name, a note row the note drag's JSON with its one id.
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

private:
    void refilter();

    QList<QHWhiteboardFile> m_boards;
    QList<QHWhiteboardNoteRow> m_notes;
    QString m_query;
    QList<Row> m_rows;
};

// Paints a row: the title, and "Whiteboard" or the word count under it.
class QHWhiteboardNoteRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int rowHeight = 40;
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class QHWhiteboardNotesPane : public QWidget {
    Q_OBJECT
public:
    static constexpr int paneWidth = 220;

    explicit QHWhiteboardNotesPane(QWidget *parent = nullptr);

    QHWhiteboardNotesModel &model() { return *m_model; }
    QLineEdit *searchField() const { return m_search; }
    QListView *list() const { return m_list; }
    // A row double clicked.
    std::function<void(const QHWhiteboardNotesModel::Row &row)> onRowActivated;

private:
    QHWhiteboardNotesModel *m_model = nullptr;
    QLineEdit *m_search = nullptr;
    QListView *m_list = nullptr;
};
