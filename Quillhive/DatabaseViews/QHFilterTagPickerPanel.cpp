/*
 * Shows a floating list of tag paths that never takes the keyboard focus, so typing can go on
 * elsewhere while the list narrows. applyFilter() works out m_filteredPaths from m_allPaths, and
 * reload() copies it into the table's model row by row. A click is turned back into a path by its
 * row number, so the list and the model must always change together.
 */
#include "QHFilterTagPickerPanel.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// One path per row, 6 points inside the row's edges, cut at the tail.
class PathDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->textElideMode = Qt::ElideRight;
        // Narrows the rectangle by 6 on the left and right, so the text is also cut 6 points
        // before the edge.
        option->rect.adjust(6, 0, -6, 0);
    }
};

} // namespace

QHFilterTagPickerPanel::QHFilterTagPickerPanel(const QStringList &allPaths, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint)
    , m_allPaths(allPaths)
    , m_filteredPaths(allPaths)
    , m_table(new QTableView(this))
    , m_model(new QStandardItemModel(this))
{
    // Showing the panel must not activate it; together with the window flags and the two NoFocus
    // policies, this leaves the focus where it was.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_MacAlwaysShowToolWindow);
    setFocusPolicy(Qt::NoFocus);
    resize(280, 180);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);
    m_table->setModel(m_model);
    // A view does not take ownership of its delegate, so the table is made its parent.
    m_table->setItemDelegate(new PathDelegate(m_table));
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->horizontalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(24);
    m_table->setShowGrid(false);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setWordWrap(false);
    QFont font = m_table->font();
    font.setPointSize(12);
    m_table->setFont(font);
    connect(m_table, &QTableView::clicked, this, &QHFilterTagPickerPanel::rowClicked);
    connect(m_table, &QTableView::doubleClicked, this, &QHFilterTagPickerPanel::rowClicked);
    reload();
}

// Ignores case and puts paths that start with the text before those that merely contain it, each
// part in its original order. For "wo", the paths "home/work", "work" and "Workshop" become
// "work", "Workshop", "home/work". An empty text brings back the full list.
void QHFilterTagPickerPanel::applyFilter(const QString &text)
{
    const QString query = text.toLower();
    if (query.isEmpty()) {
        m_filteredPaths = m_allPaths;
    } else {
        QStringList starting;
        QStringList containing;
        for (const QString &path : std::as_const(m_allPaths)) {
            const QString lowered = path.toLower();
            if (lowered.startsWith(query))
                starting.append(path);
            else if (lowered.contains(query))
                containing.append(path);
        }
        m_filteredPaths = starting + containing;
    }
    reload();
    // Refilling the model drops the selection, so the best match is selected afresh, after
    // reload().
    if (!m_filteredPaths.isEmpty())
        m_table->selectRow(0);
}

void QHFilterTagPickerPanel::rowClicked(const QModelIndex &clicked)
{
    // An invalid index falls back on the selected row; with no selection either, the row stays -1
    // and nothing is reported.
    int row = clicked.isValid() ? clicked.row() : -1;
    if (row < 0 && m_table->selectionModel()->hasSelection())
        row = m_table->selectionModel()->selectedRows().value(0).row();
    if (row < 0 || row >= m_filteredPaths.size() || !onSelect)
        return;
    onSelect(m_filteredPaths[row]);
}

void QHFilterTagPickerPanel::reload()
{
    // Row n of the model must be m_filteredPaths[n], as rowClicked() relies on it.
    m_model->clear();
    for (const QString &path : std::as_const(m_filteredPaths))
        m_model->appendRow(new QStandardItem(path));
}
