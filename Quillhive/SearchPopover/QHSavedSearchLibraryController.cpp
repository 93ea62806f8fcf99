/*
 * A list of saved searches from which the user loads, renames or deletes one, or saves the current
 * search. The controller owns the entries and the table model reads them by reference, so reload()
 * is the one place that replaces them and tells the view. Mouse, keyboard and context menu all
 * lead to pickRow(), renameSelected() or deleteSelected(), which ask takeActedSearch() which entry
 * is meant. Changes go to the shared store first and the list is then read back from it. Picking
 * hands the search to the callback and closes the popover.
 */
#include "QHSavedSearchLibraryController.h"

#include "QHCore/Search/QHSavedSearchStore.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHUnicode.h"
#include "Quillhive/Themes/QHEditorColors.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "Quillhive/Widgets/QHPopover.h"
#include "Quillhive/Widgets/QHTextPrompt.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOptionMenuItem>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

QFont systemFont(int pointSize, QFont::Weight weight = QFont::Normal)
{
    QFont font = QApplication::font();
    font.setPointSize(pointSize);
    font.setWeight(weight);
    return font;
}

// The second line of a row. A regex is marked by a prefix, so the pattern a+b shows as "regex
// a+b" when saved as a regex and as "a+b" otherwise.
QString detailText(const QHSavedSearch &search)
{
    return search.kind == QHSavedSearch::Kind::regex ? QStringLiteral("regex  ") + search.pattern : search.pattern;
}

// A flat, read-only view of the controller's entries: the name as display and accessible text, the
// pattern line under UserRole for the delegate.
class SavedSearchModel : public QAbstractListModel {
public:
    SavedSearchModel(const QList<QHSavedSearch> &entries, QObject *parent)
        : QAbstractListModel(parent)
        , m_entries(entries)
    {
    }
    // A valid parent means a row is asked for its children, and rows of a flat list have none.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_entries.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (index.row() < 0 || index.row() >= m_entries.size())
            return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return m_entries.at(index.row()).name;
        if (role == Qt::UserRole)
            return detailText(m_entries.at(index.row()));
        return {};
    }
    // Changes no data itself; it makes attached views discard what they know and read m_entries
    // again.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    // A reference, not a copy: the controller must outlive the model, and it has to call reset()
    // whenever it replaces the list.
    const QList<QHSavedSearch> &m_entries;
};

// The name above its pattern; both as plain text.
class SavedSearchDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The height agrees with the fixed section size set on the vertical header, which is what the
    // table uses for its rows; change both together.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return { 320, 40 }; }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        // With the text removed, the style draws just the background and the selection; the two
        // lines are painted over that below.
        base.text.clear();
        base.widget->style()->drawControl(QStyle::CE_ItemViewItem, &base, painter, base.widget);
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette &palette = option.palette;
        // In a row 320 wide and 40 high at the origin this leaves x from 12, width 300, and y from
        // 3 to 36.
        const QRect rect = option.rect.adjusted(12, 3, -8, -3);
        const QFont nameFont = systemFont(13, QFont::Medium);
        QFont detailFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        detailFont.setPointSize(11);
        const int nameHeight = QFontMetrics(nameFont).height();
        // The painter is shared with the other rows, so its font and pen are restored at the end.
        painter->save();
        painter->setFont(nameFont);
        painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        const QRect nameRect(rect.left(), rect.top(), rect.width(), nameHeight);
        painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            QFontMetrics(nameFont).elidedText(index.data().toString(), Qt::ElideRight, rect.width()));
        painter->setFont(detailFont);
        painter->setPen(selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::PlaceholderText));
        // Fills what the name leaves. With the text area from y 3 to 36 and a name 16 high, the
        // name ends at 18, the detail starts at 20 and its height is 36 - 18 - 1 = 17, so it ends
        // at 36 as well.
        const QRect detailRect(rect.left(), nameRect.bottom() + 2, rect.width(), rect.bottom() - nameRect.bottom() - 1);
        // Elided in the middle, so that both the start and the end of a long pattern stay
        // readable; the name loses its end instead.
        painter->drawText(detailRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
            QFontMetrics(detailFont).elidedText(index.data(Qt::UserRole).toString(), Qt::ElideMiddle, rect.width()));
        painter->restore();
    }
};

// Draws the menu's destructive item in red.
class DestructiveItemStyle : public QProxyStyle {
public:
    explicit DestructiveItemStyle(QString destructive)
        : m_destructive(std::move(destructive))
    {
    }
    // Recognises the item by its text, as a style option does not carry the action. The other menu
    // items and controls go to the base style unchanged.
    void drawControl(
        ControlElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const override
    {
        if (element == CE_MenuItem) {
            if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
                item && item->text == m_destructive) {
                // The option is const, so a copy is recoloured. Three palette roles are set
                // because styles differ in which one they use for menu text.
                QStyleOptionMenuItem red = *item;
                red.palette.setColor(QPalette::ButtonText, QHEditorColors::systemRed());
                red.palette.setColor(QPalette::WindowText, QHEditorColors::systemRed());
                red.palette.setColor(QPalette::Text, QHEditorColors::systemRed());
                QProxyStyle::drawControl(element, &red, painter, widget);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

private:
    QString m_destructive;
};

// Shared by the menu action and the style that looks for it; if the two texts differed, the item
// would lose its red colour. The confirmation button uses it too.
const QString deleteTitle = QStringLiteral("Delete");

} // namespace

// Return and keypad Enter trigger the action and go no further. Without an action set they reach
// the table like other keys.
void QHEnterFiringTableView::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && action) {
        action();
        return;
    }
    QTableView::keyPressEvent(event);
}

// Builds the widgets only. The entries are loaded when the widget is first shown, so the table
// starts out empty.
QHSavedSearchLibraryController::QHSavedSearchLibraryController(const QString &currentPattern,
    QHSavedSearch::Kind currentKind, bool canSaveCurrent, std::function<void(const QHSavedSearch &)> onPick,
    QWidget *parent)
    : QWidget(parent)
    , m_currentPattern(currentPattern)
    , m_currentKind(currentKind)
    , m_canSaveCurrent(canSaveCurrent)
    , m_onPick(std::move(onPick))
{
    resize(320, 360);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 12, 0, 10);
    root->setSpacing(10);
    auto *title = new QLabel(QStringLiteral("Saved Searches"));
    title->setFont(systemFont(13, QFont::DemiBold));
    title->setContentsMargins(14, 0, 14, 0);
    root->addWidget(title);
    m_saveCurrentButton = new QPushButton(QStringLiteral("Save Current Search…"));
    // When saving is not possible the button stays hidden, and refreshSaveButton() leaves it
    // alone.
    m_saveCurrentButton->setVisible(m_canSaveCurrent);
    connect(m_saveCurrentButton, &QPushButton::clicked, this, [this] { saveCurrentClicked(); });
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(14, 0, 14, 0);
    buttonRow->addWidget(m_saveCurrentButton);
    root->addLayout(buttonRow);

    // Receives m_entries by reference, so the model follows the member without being handed a new
    // list.
    m_model = new SavedSearchModel(m_entries, this);
    m_tableView = new QHEnterFiringTableView;
    m_tableView->setModel(m_model);
    m_tableView->setItemDelegate(new SavedSearchDelegate(m_tableView));
    m_tableView->horizontalHeader()->hide();
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    m_tableView->verticalHeader()->hide();
    m_tableView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_tableView->verticalHeader()->setDefaultSectionSize(40);
    m_tableView->setShowGrid(false);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->viewport()->setAutoFillBackground(false);
    m_tableView->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tableView->setAccessibleName(QStringLiteral("Saved searches"));
    m_tableView->action = [this] {
        // A context menu closed without a choice leaves its row in m_clickedRow. Clearing it makes
        // the keyboard act on the selected row and not on that one.
        m_clickedRow = -1;
        pickRow();
    };
    connect(m_tableView, &QTableView::clicked, this, [this](const QModelIndex &index) {
        // A single click is enough to load a search; the row is stored first because pickRow()
        // takes no argument.
        m_clickedRow = index.row();
        pickRow();
    });
    connect(m_tableView, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const QModelIndex index = m_tableView->indexAt(at);
        // The menu acts on the row under the pointer, whatever is selected. Over empty space the
        // value is -1 and the actions fall back to the selection.
        m_clickedRow = index.isValid() ? index.row() : -1;
        QMenu *menu = makeContextMenu();
        // The position is relative to the viewport, so it is mapped from there. exec() returns
        // after the chosen action has run, and the menu can then be discarded.
        menu->exec(m_tableView->viewport()->mapToGlobal(at));
        menu->deleteLater();
    });
    root->addWidget(m_tableView, 1);

    // A child of the table, shown over it while there are no entries; reload() switches it on and
    // off.
    m_emptyLabel = new QLabel(QStringLiteral("No saved searches yet.\nUse Save Current Search above."), m_tableView);
    m_emptyLabel->setTextFormat(Qt::PlainText);
    m_emptyLabel->setFont(systemFont(12));
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setWordWrap(true);
    QPalette tertiary = m_emptyLabel->palette();
    QColor colour = tertiary.color(QPalette::PlaceholderText);
    // Makes the hint fainter than placeholder text: an alpha of 0.5 becomes 0.35.
    colour.setAlphaF(colour.alphaF() * 0.7f);
    tertiary.setColor(QPalette::WindowText, colour);
    m_emptyLabel->setPalette(tertiary);
    // A layout on the table itself keeps the label centred when the table is resized.
    auto *overlay = new QVBoxLayout(m_tableView);
    overlay->setContentsMargins(24, 0, 24, 0);
    overlay->addWidget(m_emptyLabel, 0, Qt::AlignCenter);
}

QHSavedSearchLibraryController::~QHSavedSearchLibraryController() = default;

// Builds a new menu for each request; the caller disposes of it. The actions carry no row: the
// methods they call get it from takeActedSearch(), so m_clickedRow must be set before the menu
// opens.
QMenu *QHSavedSearchLibraryController::makeContextMenu()
{
    auto *menu = new QMenu(this);
    auto *style = new DestructiveItemStyle(deleteTitle);
    // QWidget::setStyle() does not take ownership, so the menu is made the parent and the style is
    // deleted with it.
    style->setParent(menu);
    menu->setStyle(style);
    menu->addAction(QStringLiteral("Load Into Search Field"), this, [this] { pickRow(); });
    menu->addAction(QStringLiteral("Rename…"), this, [this] { renameSelected(); });
    menu->addSeparator();
    menu->addAction(deleteTitle, this, [this] { deleteSelected(); });
    return menu;
}

// The set-up runs on the first show alone; later shows keep the list and the selection as they
// are.
void QHSavedSearchLibraryController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_appeared)
        return;
    m_appeared = true;
    reload();
    m_tableView->setFocus(Qt::OtherFocusReason);
    // Selects the entry that matches the current search, or else the first, so that Return works
    // without touching the mouse.
    if (const std::optional<int> row = indexOfCurrentPattern()) {
        m_tableView->selectRow(*row);
        m_tableView->scrollTo(m_model->index(*row, 0));
    } else if (!m_entries.isEmpty()) {
        m_tableView->selectRow(0);
    }
}

// The model must be reset after m_entries is replaced, as it reads that very list. A reset also
// clears the table's selection, so after saving, renaming or deleting no row is selected.
void QHSavedSearchLibraryController::reload()
{
    static_cast<SavedSearchModel *>(m_model)->reset();
    m_entries = QHSavedSearchStore::shared().loadAll();
    static_cast<SavedSearchModel *>(m_model)->reset();
    m_emptyLabel->setVisible(m_entries.isEmpty());
    refreshSaveButton();
}

std::optional<int> QHSavedSearchLibraryController::indexOfCurrentPattern() const
{
    const QString current = QHUnicode::trimmedWhitespace(m_currentPattern);
    if (current.isEmpty())
        return std::nullopt;
    for (int row = 0; row < m_entries.size(); ++row) {
        const QHSavedSearch &search = m_entries.at(row);
        if (search.kind == m_currentKind && QHUnicode::trimmedWhitespace(search.pattern) == current)
            return row;
    }
    return std::nullopt;
}

// A search already in the list cannot be saved again: the button is relabelled and disabled.
// reload() calls this, so deleting that entry makes it available again.
void QHSavedSearchLibraryController::refreshSaveButton()
{
    if (!m_canSaveCurrent)
        return;
    const bool saved = indexOfCurrentPattern().has_value();
    m_saveCurrentButton->setText(saved ? QStringLiteral("Already Saved") : QStringLiteral("Save Current Search…"));
    m_saveCurrentButton->setEnabled(!saved);
}

void QHSavedSearchLibraryController::saveCurrentClicked()
{
    const QHSavedSearch::Options options { true, false, false };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // A throwaway entry without a name, built to check the pattern before the user is asked to
    // think of one. It is not stored.
    const QHSavedSearch trial { QUuid::createUuid(), QString(), m_currentPattern, options, m_currentKind, now, now };
    if (!trial.isValid()) {
        QHAlert { QStringLiteral("Invalid regex"), QStringLiteral("The current pattern doesn't compile, so it can't be saved."),
            QHAlert::Style::warning, {} }
            .runModal();
        return;
    }
    QHTextPrompt prompt;
    prompt.alert = { QStringLiteral("Name this search"), QStringLiteral("Pick a short name you'll remember."),
        QHAlert::Style::informational, { QStringLiteral("Save"), QStringLiteral("Cancel") } };
    prompt.placeholder = QStringLiteral("e.g. URLs in notes");
    prompt.fieldSize = { 250, 24 };
    // The result is the index of the button, so 0 is Save, the first in the list; anything else
    // ends without saving.
    if (prompt.run() != 0)
        return;
    const QString name = QHUnicode::trimmedWhitespace(prompt.text);
    // A name of nothing but white space counts as changing one's mind.
    if (name.isEmpty())
        return;
    // Taken again because the prompt may have been open for a while; creation and modification
    // time start out equal.
    const QDateTime made = QDateTime::currentDateTimeUtc();
    const QHSavedSearch search { QUuid::createUuid(), name, m_currentPattern, options, m_currentKind, made, made };
    try {
        QHSavedSearchStore::shared().save(search);
    } catch (const QHError &error) {
        QHAlert { QStringLiteral("Couldn’t save"), error.errorDescription(), QHAlert::Style::warning, {} }.runModal();
        // Nothing was stored, so the list is still right and needs no reload.
        return;
    }
    reload();
}

// Decides which entry an action is about: the clicked row if there is one, otherwise the selected
// row. With row 0 selected and a right click on row 2, the result is row 2. It returns a copy,
// which stays valid when reload() replaces the list.
std::optional<QHSavedSearch> QHSavedSearchLibraryController::takeActedSearch()
{
    int row = m_clickedRow;
    // Used up on reading, so a later action does not reuse an old click.
    m_clickedRow = -1;
    if (row < 0) {
        const QModelIndexList selected = m_tableView->selectionModel()->selectedRows();
        row = selected.isEmpty() ? -1 : selected.first().row();
    }
    // Covers both the absence of a selection and a row beyond the end of the list.
    if (row < 0 || row >= m_entries.size())
        return std::nullopt;
    return m_entries.at(row);
}

// Closes the popover if there is one, otherwise the window that contains the widget. If the widget
// is itself the top-level window, nothing happens.
void QHSavedSearchLibraryController::close()
{
    if (hostingPopover)
        hostingPopover->close();
    else if (window() != this)
        window()->close();
}

void QHSavedSearchLibraryController::pickRow()
{
    const std::optional<QHSavedSearch> picked = takeActedSearch();
    if (!picked)
        return;
    // The callback is the caller's code and may destroy this controller; close() is called only if
    // it still exists.
    const QPointer<QHSavedSearchLibraryController> self(this);
    if (m_onPick)
        m_onPick(*picked);
    if (self)
        close();
}

void QHSavedSearchLibraryController::renameSelected()
{
    std::optional<QHSavedSearch> acted = takeActedSearch();
    if (!acted)
        return;
    // Works on a copy with the same ID; apart from the name and the modification date, the saved
    // entry keeps its values.
    QHSavedSearch search = *acted;
    QHTextPrompt prompt;
    prompt.alert = { QStringLiteral("Rename Saved Search"), QString(), QHAlert::Style::informational,
        { QStringLiteral("Save"), QStringLiteral("Cancel") } };
    prompt.text = search.name;
    prompt.fieldSize = { 250, 24 };
    if (prompt.run() != 0)
        return;
    const QString name = QHUnicode::trimmedWhitespace(prompt.text);
    if (name.isEmpty())
        return;
    search.name = name;
    search.modifiedDate = QDateTime::currentDateTimeUtc();
    try {
        QHSavedSearchStore::shared().save(search);
    } catch (const QHError &error) {
        QHAlert { QStringLiteral("Couldn’t save"), error.errorDescription(), QHAlert::Style::warning, {} }.runModal();
    }
    // Runs after a failed save too, so the list shows what the store really holds.
    reload();
}

void QHSavedSearchLibraryController::deleteSelected()
{
    const std::optional<QHSavedSearch> acted = takeActedSearch();
    if (!acted)
        return;
    const QHSavedSearch search = *acted;
    const int answer = QHAlert { QStringLiteral("Delete “") + search.name + QStringLiteral("”?"),
        QStringLiteral("The saved search will be removed. The notes themselves are not touched."), QHAlert::Style::warning,
        { deleteTitle, QStringLiteral("Cancel") } }
                           .runModal();
    // Delete is button 0; any other answer leaves the entry alone.
    if (answer != 0)
        return;
    try {
        // Removed by ID and not by row, so the position in the list does not matter once the
        // question has been answered.
        QHSavedSearchStore::shared().remove(search.id);
    } catch (const QHError &error) {
        QHAlert { QStringLiteral("Couldn’t delete"), error.errorDescription(), QHAlert::Style::warning, {} }.runModal();
    }
    reload();
}
