/*
 * Merges boards and notes into one filtered list of rows, then draws them and makes them
 * draggable. Typing in the search field calls setQuery(), which like setBoards() and setNotes()
 * stores its input and has refilter() rebuild m_rows inside a model reset. The view's requests for
 * data, flags and drag contents all go through row(), which checks the range. The delegate reads
 * the title, detail and kind back through the model's roles, and a double click passes the row
 * itself to onRowActivated.
 */
#include "Quillhive/Whiteboards/QHWhiteboardNotesPane.h"

#include "QHCore/NoteFiles/QHNoteDrag.h"
#include "QHPlatform/QHUnicode.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPainter>
#include <QVBoxLayout>

void QHWhiteboardNotesModel::setBoards(const QList<QHWhiteboardFile> &boards)
{
    m_boards = boards;
    refilter();
}

void QHWhiteboardNotesModel::setNotes(const QList<QHWhiteboardNoteRow> &notes)
{
    m_notes = notes;
    refilter();
}

void QHWhiteboardNotesModel::setQuery(const QString &query)
{
    // Trimmed here because passes() does no trimming of its own: " plan " searches for "plan", and
    // a query of spaces alone becomes empty.
    m_query = QHUnicode::trimmedWhitespace(query);
    refilter();
}

bool QHWhiteboardNotesModel::passes(const QString &name, const QString &query)
{
    // Both sides go through the same canonical() call, so that name and query are compared in one
    // form.
    return query.isEmpty() || QHUnicode::canonical(name).contains(QHUnicode::canonical(query), Qt::CaseInsensitive);
}

void QHWhiteboardNotesModel::refilter()
{
    // m_rows may change only between the begin and end calls, or views would hold indexes to rows
    // that have moved. A reset also drops the view's selection, so each change of query clears it.
    beginResetModel();
    m_rows.clear();
    for (const QHWhiteboardFile &board : std::as_const(m_boards))
        if (passes(board.name, m_query))
            m_rows.append(board);
    for (const QHWhiteboardNoteRow &note : std::as_const(m_notes))
        if (passes(note.title, m_query))
            m_rows.append(note);
    endResetModel();
}

const QHWhiteboardNotesModel::Row *QHWhiteboardNotesModel::row(int index) const
{
    // The pointer leads into m_rows and is good only until the next refilter(). An index out of
    // range, such as the -1 of an invalid QModelIndex, gives null.
    return index >= 0 && index < m_rows.size() ? &m_rows.at(index) : nullptr;
}

int QHWhiteboardNotesModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has rows, so a valid parent reports none.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant QHWhiteboardNotesModel::data(const QModelIndex &index, int role) const
{
    const Row *entry = row(index.row());
    if (!entry)
        return {};
    // A row holds one of the two types, so exactly one of these pointers is set. That is why the
    // cases below may read note whenever board is null.
    const auto *board = std::get_if<QHWhiteboardFile>(entry);
    const auto *note = std::get_if<QHWhiteboardNoteRow>(entry);
    switch (role) {
    case Qt::DisplayRole:
        return board ? board->name : note->title;
    case detailRole:
        return board ? QStringLiteral("Whiteboard") : QString::number(note->words) + QStringLiteral(" words");
    case isBoardRole:
        return board != nullptr;
    default:
        return {};
    }
}

Qt::ItemFlags QHWhiteboardNotesModel::flags(const QModelIndex &index) const
{
    if (!row(index.row()))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList QHWhiteboardNotesModel::mimeTypes() const
{
    return { QHNoteDrag::mimeType, boardDragType };
}

QMimeData *QHWhiteboardNotesModel::mimeData(const QModelIndexList &indexes) const
{
    // One row at a time: the first one dragged.
    const Row *entry = indexes.isEmpty() ? nullptr : row(indexes.first().row());
    // With no data returned, the view starts no drag.
    if (!entry)
        return nullptr;
    // The caller takes ownership of this object.
    auto *data = new QMimeData;
    if (const auto *board = std::get_if<QHWhiteboardFile>(entry))
        data->setData(boardDragType, board->id().toUtf8());
    else
        data->setData(QHNoteDrag::mimeType, QHNoteDrag::encode({ { std::get<QHWhiteboardNoteRow>(*entry).id }, QString(), false }));
    return data;
}

void QHWhiteboardNoteRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem plain = option;
    initStyleOption(&plain, index);
    // initStyleOption() has just filled in the display text. It must be cleared after that call,
    // or the style would draw the title a second time beneath ours.
    plain.text.clear();
    // The row's highlight and focus from the style, the texts of our own.
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, widget);

    const bool selected = option.state & QStyle::State_Selected;
    const QPalette &palette = option.palette;
    QFont titleFont = option.font;
    titleFont.setPointSizeF(12.5);
    titleFont.setWeight(QFont::DemiBold);
    QFont detailFont = option.font;
    detailFont.setPointSizeF(11);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF detailMetrics(detailFont);
    const QRectF rect = QRectF(option.rect).adjusted(10, 0, -8, 0);
    // The two lines and the 1 pixel between them are centred as one block. In a row 40 high, with
    // lines of 17 and 15, the block is 33 high: the title starts 3.5 below the row's top and the
    // detail at 21.5.
    const qreal height = titleMetrics.height() + 1 + detailMetrics.height();
    const qreal top = rect.top() + (rect.height() - height) / 2;

    // The view uses one painter for its rows, so the font and pen set here must not carry over to
    // the next row.
    painter->save();
    painter->setFont(titleFont);
    painter->setPen(selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text));
    const QString title = titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, rect.width());
    painter->drawText(QRectF(rect.left(), top, rect.width(), titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, title);
    painter->setFont(detailFont);
    const bool board = index.data(QHWhiteboardNotesModel::isBoardRole).toBool();
    QColor detail = board ? palette.color(QPalette::Link) : palette.color(QPalette::PlaceholderText);
    // The highlight's text colour replaces both the link and the placeholder colour, which are
    // meant for the plain background.
    if (selected)
        detail = palette.color(QPalette::HighlightedText);
    painter->setPen(detail);
    painter->drawText(QRectF(rect.left(), top + titleMetrics.height() + 1, rect.width(), detailMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter, index.data(QHWhiteboardNotesModel::detailRole).toString());
    painter->restore();
}

QSize QHWhiteboardNoteRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), rowHeight);
}

QHWhiteboardNotesPane::QHWhiteboardNotesPane(QWidget *parent)
    : QWidget(parent)
    , m_model(new QHWhiteboardNotesModel(this))
{
    setObjectName(QStringLiteral("notesPane"));
    setFixedWidth(paneWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(8);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("notesSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search"));
    m_search->setClearButtonEnabled(true);
    m_search->setFixedWidth(200);
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(10, 0, 0, 0);
    searchRow->addWidget(m_search);
    searchRow->addStretch(1);
    column->addLayout(searchRow);
    // textChanged also fires for the clear button, so emptying the field brings back the full
    // list.
    connect(m_search, &QLineEdit::textChanged, m_model, &QHWhiteboardNotesModel::setQuery);

    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("notesList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new QHWhiteboardNoteRowDelegate(m_list));
    // Lets the view measure one row and use that size for the rest. This holds because sizeHint()
    // gives the same height for every row.
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setDragEnabled(true);
    m_list->setDragDropMode(QAbstractItemView::DragOnly);
    m_list->setDefaultDropAction(Qt::CopyAction);
    column->addWidget(m_list, 1);
    connect(m_list, &QListView::doubleClicked, this, [this](const QModelIndex &index) {
        // The callback may be unset. The row it receives lies in m_rows, so it must be copied if
        // it is needed after a call that refilters the model.
        if (const QHWhiteboardNotesModel::Row *row = m_model->row(index.row()); row && onRowActivated)
            onRowActivated(*row);
    });
}
