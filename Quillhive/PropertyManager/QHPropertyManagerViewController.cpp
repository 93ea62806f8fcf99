/*
 * Runs a three-pane manager of a collection's properties: a sortable list, a pane that edits one
 * property or shows the tidy-up cards, and the notes that use it. Definitions come from the schema
 * store into m_definitions, whose order must match the table's rows, since a row number is used as
 * its index. A background fetch fills m_notesByProperty, from which the counts and the findings
 * are worked out and the panes updated. Edits are saved to the store and the list is then read
 * again. m_isTidyingUp decides whether the middle and right panes follow the selected property or
 * the selected finding.
 */
#include "QHPropertyManagerViewController.h"

#include "QHCore/Rewrites/QHPropertyWriteQueue.h"
#include "Quillhive/PropertyManager/QHPropertyManagerRewrites.h"
#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHIndexClear.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/NoteFiles/QHNoteFileService.h"
#include "QHCore/Properties/QHPropertyValueText.h"
#include "QHCore/PropertyStores/QHPropertySchemaStore.h"
#include "QHPlatform/QHNameOrder.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHOffMain.h"
#include "QHPlatform/QHRandomUuid.h"
#include "QHPlatform/QHUnicode.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/PropertyManager/QHLengthLimit.h"
#include "Quillhive/PropertyManager/QHPropertyCreatePopover.h"
#include "Quillhive/PropertyManager/QHPropertyNotesPane.h"
#include "Quillhive/PropertyManager/QHPropertyOptionsEditor.h"
#include "Quillhive/Themes/QHEditorColors.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "Quillhive/Widgets/QHPopover.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

Q_LOGGING_CATEGORY(propertyManagerLog, "com.quillhive.PropertyManager")

namespace {

// Both minimums are set on the panes and used again in applySavedPaneWidths() and
// paneDividerMoved(), so the splitter and the stored widths keep to the same limits.
constexpr int leftMinimum = 260;
constexpr int paneMinimum = 250;
constexpr int detailDescriptionLimit = QHPropertyDefinition::descriptionLimit;

// Held in a function's static, so it is built at first use and shared by all managers of the
// process.
QHPropertyManagerViewController::PropertyActions &registeredActions()
{
    static QHPropertyManagerViewController::PropertyActions registered;
    return registered;
}

// In the order of the model's columns: clickColumn() turns a column into a key and
// showSortIndicator() a key into a column. The keys are also what the user defaults store, so a
// renamed key makes an old stored sort fall back to names.
const QStringList &sortKeys()
{
    static const QStringList keys { QStringLiteral("name"), QStringLiteral("type"), QStringLiteral("notes"),
        QStringLiteral("created") };
    return keys;
}

QFrame *separator()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setMinimumWidth(100);
    return line;
}

// The name cell: the name, then a dot for values that break the rules and one for values that
// aren't options.
class NameDotsDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Cells without dots are drawn as usual. Otherwise the text is drawn in a narrower rectangle,
    // so a long name is cut short before the dots, and the strip left on the right gets its
    // background and the dots separately.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool rule = index.data(QHPropertyListModel::ruleDotRole).toBool();
        const bool tidy = index.data(QHPropertyListModel::tidyDotRole).toBool();
        const int dots = int(rule) + int(tidy);
        if (dots == 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        constexpr int side = 6;
        constexpr int gap = 3;
        // One dot takes 4 + 6 + 4 = 14 pixels, two take 4 + 12 + 3 + 4 = 23.
        const int room = 4 + dots * side + (dots - 1) * gap + 4;
        QStyleOptionViewItem text = option;
        text.rect.setRight(option.rect.right() - room);
        QStyledItemDelegate::paint(painter, text, index);
        // The background under the dots, as the row's other cells have it.
        QStyleOptionViewItem rest = option;
        rest.rect.setLeft(text.rect.right() + 1);
        // Without text and the display flag only the item's panel is drawn, so the name doesn't
        // appear a second time in the strip.
        rest.text.clear();
        rest.features &= ~QStyleOptionViewItem::HasDisplay;
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &rest, painter, widget);

        const int textWidth = option.fontMetrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()) + 8;
        // The dots follow the name, or sit at the start of the strip when the name fills the cell.
        // In a cell from 0 to 139 with two dots the text ends at 116: a name 40 wide puts the
        // first dot at 52, one 200 wide at 120, and the second dot then ends at 135.
        int x = std::min(option.rect.left() + textWidth, text.rect.right()) + 4;
        const int y = option.rect.center().y() - side / 2;
        const bool selected = option.state & QStyle::State_Selected;
        const QColor onSelection = option.palette.color(QPalette::HighlightedText);
        // The view uses the same painter for the cells that follow, so the pen, brush and
        // antialiasing are put back afterwards.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        if (rule) {
            // On a selected row both dots take the colour of the highlighted text, so they stand
            // out from the highlight.
            painter->setBrush(selected ? onSelection : QHTheme::shared().color(QHColorRole::admonitionWarning));
            painter->drawEllipse(QRectF(x, y, side, side));
            x += side + gap;
        }
        if (tidy) {
            painter->setBrush(selected ? onSelection : QHEditorColors::systemPurple());
            painter->drawEllipse(QRectF(x, y, side, side));
        }
        painter->restore();
    }
};

// For the log: 300, 330 and 500 give "300.0 / 330.0 / 500.0".
QString widthsText(const QList<int> &sizes)
{
    QStringList parts;
    for (int size : sizes)
        parts.append(QString::number(double(size), 'f', 1));
    return parts.join(QStringLiteral(" / "));
}

} // namespace

// The label has no parent yet; the layout it is added to gives it one. The colour is read once,
// when the label is made.
QLabel *qhPropertyManagerSecondaryLabel(const QString &text, qreal pointSize)
{
    auto *label = new QLabel(text);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QHEditorColors::secondaryLabel());
    label->setPalette(palette);
    QFont font = label->font();
    font.setPointSizeF(pointSize);
    label->setFont(font);
    return label;
}

// The title is put in capitals only here, so code that later sets the text of the label handed out
// through titleLabel must pass capitals itself, as updateDetailPane() does. titleLabel may be
// null.
QWidget *qhPropertyManagerPaneHeader(const QString &title, const QList<QWidget *> &accessories, QLabel **titleLabel)
{
    auto *header = new QWidget;
    header->setFixedHeight(32);
    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(12, 0, 8, 0);
    layout->setSpacing(6);
    QLabel *label = qhPropertyManagerSecondaryLabel(title.toUpper(), 12);
    QFont font = label->font();
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    label->setFont(font);
    layout->addWidget(label);
    layout->addStretch(1);
    for (QWidget *accessory : accessories)
        layout->addWidget(accessory);
    if (titleLabel)
        *titleLabel = label;
    return header;
}

// ---- The list's model ----

void QHPropertyListModel::setDefinitions(const QList<QHPropertyDefinition> &definitions)
{
    // A reset clears the table's selection, so callers remember the selected property first and
    // select its row again afterwards.
    beginResetModel();
    m_definitions = definitions;
    endResetModel();
}

void QHPropertyListModel::marksChanged()
{
    // An empty list has no valid last index to name in the signal. Only the name column is
    // announced, since dots and tooltips appear nowhere else.
    if (!m_definitions.isEmpty())
        emit dataChanged(index(0, nameColumn), index(int(m_definitions.size()) - 1, nameColumn));
}

void QHPropertyListModel::countsChanged()
{
    if (!m_definitions.isEmpty())
        emit dataChanged(index(0, notesColumn), index(int(m_definitions.size()) - 1, notesColumn));
}

int QHPropertyListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is itself a row and has no children.
    return parent.isValid() ? 0 : int(m_definitions.size());
}

int QHPropertyListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

QVariant QHPropertyListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole) {
        static const QStringList titles { QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Notes"),
            QStringLiteral("Created") };
        return titles.value(section);
    }
    if (role == Qt::TextAlignmentRole && section == notesColumn)
        return int(Qt::AlignCenter);
    return {};
}

QVariant QHPropertyListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_definitions.size())
        return {};
    const QHPropertyDefinition &definition = m_definitions[index.row()];
    // The counts belong to the controller and are read through a pointer. A property missing from
    // them, as before the first fetch, shows 0.
    const int count = m_counts ? m_counts->value(definition.id, 0) : 0;
    const bool builtIn = QHBuiltInProperties::isBuiltIn(definition.id);
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case nameColumn:
            return definition.name;
        case typeColumn:
            return QHPropertyTypes::displayName(definition.type);
        case notesColumn:
            return QString::number(count);
        case createdColumn:
            return builtIn ? QStringLiteral("Built in")
                           : QLocale::system().toString(definition.createdDate.toLocalTime(), QStringLiteral("d MMM yyyy"));
        }
        break;
    case Qt::ForegroundRole:
        if (index.column() == typeColumn || index.column() == createdColumn)
            return QHEditorColors::secondaryLabel();
        if (index.column() == notesColumn && count == 0)
            return QHEditorColors::tertiaryLabel();
        break;
    case Qt::TextAlignmentRole:
        return int(index.column() == notesColumn ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
    case Qt::ToolTipRole:
        // The tooltip holds the purpose, then the broken rules, then the values that aren't
        // options, one to a line. With none of these it falls through to an empty value and no
        // tooltip shows.
        if (index.column() == nameColumn) {
            QStringList lines;
            if (definition.purpose())
                lines.append(*definition.purpose());
            if (m_marks) {
                const Marks marks = m_marks->value(definition.name);
                lines += marks.rules;
                lines += marks.tidy;
            }
            if (!lines.isEmpty())
                return lines.join(u'\n');
        }
        break;
    case ruleDotRole:
        // Marks are looked up by name while counts go by ID, because refreshFindings() gathers
        // them under the property's name. The delegate reads this role and the next to decide on
        // its dots.
        return index.column() == nameColumn && m_marks && !m_marks->value(definition.name).rules.isEmpty();
    case tidyDotRole:
        return index.column() == nameColumn && m_marks && !m_marks->value(definition.name).tidy.isEmpty();
    }
    return {};
}

// ---- The controller ----

void QHPropertyManagerViewController::setPropertyActions(PropertyActions registered)
{
    registeredActions() = std::move(registered);
}

const QHPropertyManagerViewController::PropertyActions &QHPropertyManagerViewController::propertyActions()
{
    return registeredActions();
}

QHPropertyManagerViewController::QHPropertyManagerViewController(QWidget *parent)
    : QWidget(parent)
    , m_split(new QSplitter(Qt::Horizontal))
    , m_notesPane(new QHPropertyNotesPane)
{
    // The actions are shared, so only the first manager has to register them. The list's context
    // menu relies on them.
    if (!registeredActions().rename)
        QHPropertyManagerRewrites::install();
    m_split->setHandleWidth(1);
    m_split->setChildrenCollapsible(false);
    // The panes are built before the observers below are added and before updateDetailPane(),
    // because these use widgets made here, such as m_options, m_tidyUpRow and m_tidyUpView. The
    // splitter becomes the parent of all three panes.
    m_split->addWidget(buildListPane());
    m_split->addWidget(buildDetailPane());
    m_split->addWidget(m_notesPane);
    // The notes pane gives or takes the room the window gains or loses.
    m_split->setStretchFactor(0, 0);
    m_split->setStretchFactor(1, 0);
    m_split->setStretchFactor(2, 1);
    connect(m_split, &QSplitter::splitterMoved, this, &QHPropertyManagerViewController::paneDividerMoved);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_split);

    QHNotificationCenter &center = QHNotificationCenter::defaultCenter();
    const auto main = QHNotificationCenter::Delivery::mainThread;
    // The option commit brings the manager up to date itself.
    center.addObserver(qhPropertySchemaChanged, this, main, [this](const auto &) {
        if (!m_options->isSelfSaving())
            reload();
    });
    center.addObserver(qhCacheRebuilt, this, main, [this](const auto &) { reload(); });
    // A switch to a collection whose store needs no rebuild posts nothing else.
    center.addObserver(qhCollectionDidSwitch, this, main, [this](const auto &) { reload(); });
    center.addObserver(QHDocument::propertyChangedInDatabaseViewNotification, this, main,
        [this](const QHNotification &notification) {
            // A burst of changes leads to one delayed fetch of the counts, while the pane hears of
            // the changed note at once. Without a valid QUuid in the notification only the counts
            // follow.
            scheduleNotesRefresh();
            if (const QVariant id = notification.userInfo.value(QStringLiteral("noteID")); id.metaType() == QMetaType::fromType<QUuid>())
                m_notesPane->propertiesChanged(id.value<QUuid>());
        });
    // Asked by the notes pane. A read-only collection refuses, and the user is told why here, so
    // the pane needs no alert of its own.
    m_notesPane->canChangeNotes = [this] {
        if (QHCollectionStore::shared().isActiveCollectionWritable())
            return true;
        showErrorAlert(QHNoteFileError(QHNoteFileError::Case::collectionReadOnly));
        return false;
    };
    // The cards' buttons that change notes wait while the queue works.
    center.addObserver(QHPropertyWriteQueue::changedNotification, this, main, [this](const auto &) {
        if (m_isTidyingUp)
            m_tidyUpView->show(m_findings, m_selectedFindingID, m_notesFetched, !QHPropertyWriteQueue::shared().isBusy());
    });
    // Fires for the whole application, with null when it loses the focus, so other windows and
    // null are left out.
    connect(qApp, &QApplication::focusWindowChanged, this, [this](QWindow *window) {
        if (!window || this->window()->windowHandle() != window)
            return;
        m_notesPane->reloadPreviewKeepingScroll();
        // Coming back after one second only reloads the preview; after ten the counts are fetched
        // again too. The timer isn't valid until a first fetch has been requested, so the focus
        // alone doesn't start one before that.
        if (m_notesRequestedAt.isValid() && m_notesRequestedAt.elapsed() > 3000)
            refreshUsageCounts();
    });
    updateDetailPane();
}

// The observers go with the controller, their context.
QHPropertyManagerViewController::~QHPropertyManagerViewController() = default;

QWidget *QHPropertyManagerViewController::buildListPane()
{
    auto *pane = new QWidget;
    pane->setMinimumWidth(leftMinimum);
    m_addButton = new QToolButton;
    m_addButton->setText(QStringLiteral("+"));
    m_addButton->setAccessibleName(QStringLiteral("Add Property"));
    m_addButton->setToolTip(QStringLiteral("Add Property"));
    m_addButton->setAutoRaise(true);
    connect(m_addButton, &QToolButton::clicked, this, [this] { showCreateProperty(std::nullopt, m_addButton); });
    m_countLabel = qhPropertyManagerSecondaryLabel();

    m_model = new QHPropertyListModel(this);
    // The model gets the addresses of the controller's maps, not copies. They may be refilled in
    // place, but the view only learns of it through countsChanged() or marksChanged().
    m_model->setCounts(&m_usageCounts);
    m_model->setMarks(&m_findingMarks);
    m_table = new QTableView;
    m_table->setModel(m_model);
    m_table->setItemDelegateForColumn(QHPropertyListModel::nameColumn, new NameDotsDelegate(m_table));
    m_table->setAlternatingRowColors(true);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setShowGrid(false);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(22);
    QHeaderView *header = m_table->horizontalHeader();
    header->setSectionsClickable(true);
    header->setMinimumSectionSize(35);
    // In column order. The name's width is overridden below, as that column stretches over the
    // room the others leave.
    const int widths[] = { 140, 90, 45, 80 };
    for (int column = 0; column < QHPropertyListModel::columnCount_; ++column)
        header->resizeSection(column, widths[column]);
    header->setSectionResizeMode(QHPropertyListModel::nameColumn, QHeaderView::Stretch);
    connect(header, &QHeaderView::sectionClicked, this, &QHPropertyManagerViewController::clickColumn);
    // Must come after setModel(), which creates the selection model. Setting another model later
    // would create a new one, without this connection.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &QHPropertyManagerViewController::selectionChanged);
    connect(m_table, &QTableView::doubleClicked, this, [this] {
        if (selectedDefinition())
            m_nameField->setFocus();
    });
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_table, &QWidget::customContextMenuRequested, this, [this](const QPoint &point) {
        const int row = m_table->indexAt(point).row();
        // A click below the last row gives -1, and no menu opens.
        if (row < 0 || row >= m_definitions.size())
            return;
        auto *menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // Filled only as it opens, from the definitions of that moment; fillContextMenu()
        // therefore checks the row again.
        connect(menu, &QMenu::aboutToShow, this, [this, menu, row] { fillContextMenu(menu, row); });
        menu->popup(m_table->viewport()->mapToGlobal(point));
    });
    // Read before any definitions are loaded, so the first reload() already sorts by it.
    m_sort = storedSort();
    showSortIndicator();

    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(qhPropertyManagerPaneHeader(QStringLiteral("Properties"), { m_countLabel, m_addButton }));
    m_tidyUpRow = new QHTidyUpRowView([this] { tidyUpClicked(); });
    auto *tidyRow = new QHBoxLayout;
    tidyRow->setContentsMargins(10, 2, 10, 4);
    tidyRow->addWidget(m_tidyUpRow);
    layout->addLayout(tidyRow);
    layout->addWidget(m_table, 1);
    return pane;
}

// The detail, the empty label and the tidy-up cards share one grid cell. updateDetailPane() keeps
// exactly one of them visible, so a new view in that cell needs handling there as well.
QWidget *QHPropertyManagerViewController::buildDetailPane()
{
    auto *pane = new QWidget;
    pane->setMinimumWidth(paneMinimum);
    auto *layout = new QGridLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(qhPropertyManagerPaneHeader(QStringLiteral("Definition"), {}, &m_middleHeaderLabel), 0, 0);

    auto *stackHolder = new QWidget;
    auto *stack = new QVBoxLayout(stackHolder);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(8);
    m_nameField = new QLineEdit;
    QFont nameFont = m_nameField->font();
    nameFont.setPointSizeF(16);
    nameFont.setWeight(QFont::DemiBold);
    m_nameField->setFont(nameFont);
    m_nameField->setPlaceholderText(QStringLiteral("Property name"));
    m_nameField->setMinimumWidth(200);
    connect(m_nameField, &QLineEdit::editingFinished, this, [this] { QHPropertyManagerRewrites::commitRename(*this); });
    // textEdited comes only from typing. updateDetailPane() fills the field with setText(), which
    // therefore raises no warning.
    connect(m_nameField, &QLineEdit::textEdited, this,
        [this](const QString &typed) { QHPropertyManagerRewrites::updateRenameWarning(*this, typed); });
    m_renameWarningLabel = new QLabel;
    m_renameWarningLabel->setWordWrap(true);
    m_renameWarningLabel->setTextFormat(Qt::PlainText);
    {
        QFont font = m_renameWarningLabel->font();
        font.setPointSizeF(11);
        m_renameWarningLabel->setFont(font);
        QPalette palette = m_renameWarningLabel->palette();
        palette.setColor(QPalette::WindowText, QHEditorColors::systemOrange());
        m_renameWarningLabel->setPalette(palette);
    }
    m_renameWarningLabel->hide();
    m_descriptionField = new QPlainTextEdit;
    m_descriptionField->setPlaceholderText(QStringLiteral("What is this property for? A line or two."));
    m_descriptionField->setToolTip(QStringLiteral("Up to ") + QString::number(detailDescriptionLimit)
        + QStringLiteral(" characters. Shown where a property is picked, so the right one is chosen"));
    m_descriptionField->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_descriptionField->setTabChangesFocus(true);
    m_descriptionField->setFixedHeight(2 * m_descriptionField->fontMetrics().lineSpacing() + 12);
    QHLengthLimit::install(m_descriptionField, detailDescriptionLimit);
    // A QPlainTextEdit has no editingFinished signal, so eventFilter() saves the description when
    // the field loses the focus.
    m_descriptionField->installEventFilter(this);
    m_typeLabel = qhPropertyManagerSecondaryLabel();
    m_usageLabel = qhPropertyManagerSecondaryLabel();
    m_createdLabel = qhPropertyManagerSecondaryLabel();
    m_builtInBadge
        = qhPropertyManagerSecondaryLabel(QStringLiteral("Built-in property — cannot be renamed or deleted"), 11);
    m_builtInBadge->hide();
    for (QWidget *view : { static_cast<QWidget *>(m_nameField), static_cast<QWidget *>(m_renameWarningLabel),
             static_cast<QWidget *>(m_descriptionField), static_cast<QWidget *>(m_typeLabel),
             static_cast<QWidget *>(m_usageLabel), static_cast<QWidget *>(m_createdLabel),
             static_cast<QWidget *>(m_builtInBadge) })
        stack->addWidget(view);

    m_optionsEditor = new QWidget;
    auto *options = new QVBoxLayout(m_optionsEditor);
    options->setContentsMargins(0, 0, 0, 0);
    options->addWidget(separator());
    QLabel *optionsHeader = qhPropertyManagerSecondaryLabel(QStringLiteral("Options"), 11);
    QFont bold = optionsHeader->font();
    bold.setBold(true);
    optionsHeader->setFont(bold);
    options->addWidget(optionsHeader);
    m_options = new QHPropertyOptionsEditor(*this);
    options->addWidget(m_options);
    stack->addWidget(m_optionsEditor);

    stack->addWidget(separator());
    QLabel *validationHeader = qhPropertyManagerSecondaryLabel(QStringLiteral("Validation"), 11);
    validationHeader->setFont(bold);
    stack->addWidget(validationHeader);
    m_requiredCheckbox = new QCheckBox(QStringLiteral("Required"));
    // clicked comes only from the user, unlike toggled, so setChecked() in updateDetailPane()
    // doesn't save the definition again.
    connect(m_requiredCheckbox, &QCheckBox::clicked, this, &QHPropertyManagerViewController::requiredChanged);
    stack->addWidget(m_requiredCheckbox);
    // Builds one labelled field, stores it in the member passed by reference and returns the row,
    // so the row can be hidden for types it doesn't suit. The tag tells validationFieldChanged()
    // which limit was edited: 1 the least value, 2 the greatest, 3 the length.
    const auto validationRow = [&](const QString &title, QLineEdit *&field, int tag) {
        auto *row = new QWidget;
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(8);
        rowLayout->addWidget(qhPropertyManagerSecondaryLabel(title));
        field = new QLineEdit;
        field->setFixedWidth(80);
        rowLayout->addWidget(field);
        rowLayout->addStretch();
        connect(field, &QLineEdit::editingFinished, this, [this, tag] { validationFieldChanged(tag); });
        stack->addWidget(row);
        return row;
    };
    m_minValueRow = validationRow(QStringLiteral("Min Value:"), m_minValueField, 1);
    m_maxValueRow = validationRow(QStringLiteral("Max Value:"), m_maxValueField, 2);
    m_maxLengthRow = validationRow(QStringLiteral("Max Length:"), m_maxLengthField, 3);
    stack->addStretch(1);

    m_detailScroll = new QScrollArea;
    m_detailScroll->setWidgetResizable(true);
    m_detailScroll->setFrameShape(QFrame::NoFrame);
    m_detailScroll->setWidget(stackHolder);
    layout->addWidget(m_detailScroll, 1, 0);
    m_emptyDetailLabel = new QLabel(QStringLiteral("Select a property to view its details"));
    m_emptyDetailLabel->setAlignment(Qt::AlignCenter);
    QPalette palette = m_emptyDetailLabel->palette();
    palette.setColor(QPalette::WindowText, QHEditorColors::tertiaryLabel());
    m_emptyDetailLabel->setPalette(palette);
    layout->addWidget(m_emptyDetailLabel, 1, 0, Qt::AlignCenter);
    m_tidyUpView = new QHPropertyTidyUpView;
    m_tidyUpView->hide();
    // The callbacks are stored in the view, so they check that the controller still exists before
    // calling it.
    const QPointer<QHPropertyManagerViewController> self(this);
    m_tidyUpView->onSelect = [self](const Finding &finding) {
        if (self)
            self->selectFinding(finding);
    };
    m_tidyUpView->onAction = [self](const Finding &finding, const QHPropertyTidyUpView::Action &action, QWidget *sender) {
        if (self)
            self->performTidyUpAction(action, finding, sender);
    };
    layout->addWidget(m_tidyUpView, 1, 0);
    layout->setRowStretch(1, 1);
    return pane;
}

bool QHPropertyManagerViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_descriptionField && event->type() == QEvent::FocusOut)
        commitDescription();
    // The event is only observed, not consumed: the editor still gets its FocusOut.
    return QWidget::eventFilter(watched, event);
}

bool QHPropertyManagerViewController::isWindowVisible() const
{
    return window() && window()->isVisible();
}

// ---- Schema and counts ----

const QList<QHPropertyDefinition> &QHPropertyManagerViewController::definitions() const
{
    return m_definitions;
}

// The table's row is the index into m_definitions, so both must be in the same order. The bounds
// check covers a list that has become shorter than the table.
std::optional<QHPropertyDefinition> QHPropertyManagerViewController::selectedDefinition() const
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    if (rows.isEmpty() || rows.first().row() >= m_definitions.size())
        return std::nullopt;
    return m_definitions[rows.first().row()];
}

// Goes by the ID the detail pane last showed, not by the table's row. While the selection moves
// the two differ, until updateDetailPane() has run for the new row.
std::optional<QHPropertyDefinition> QHPropertyManagerViewController::shownDefinition() const
{
    for (const QHPropertyDefinition &definition : m_definitions)
        if (definition.id == m_lastSelectedDefinitionID)
            return definition;
    return std::nullopt;
}

// Brings everything up to date with the schema: list, findings and detail at once, the counts when
// the fetch started here arrives. Until then a sort by notes uses the old counts; usageFetched()
// sorts again.
void QHPropertyManagerViewController::reload()
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    const int rememberedRow = rows.isEmpty() ? -1 : rows.first().row();
    // Must be read before m_definitions is replaced, as it looks up the table's row in that list.
    const std::optional<QHPropertyDefinition> selected = selectedDefinition();
    m_definitions = sortedDefinitions(QHPropertySchemaStore::shared().loadAll());
    refreshUsageCounts();
    {
        // With signals on, selecting the row would run selectionChanged(), which commits the
        // option edits. The detail is updated once at the end instead.
        const QSignalBlocker quiet(m_table->selectionModel());
        m_model->setDefinitions(m_definitions);
        // Tidying up, no row is selected.
        if (!m_isTidyingUp && !(selected && selectRowOf(selected->id, false)) && rememberedRow >= 0
            && rememberedRow < m_definitions.size())
            m_table->selectRow(rememberedRow);
    }
    m_countLabel->setText(QString::number(m_definitions.size()));
    refreshFindings();
    updateDetailPane();
}

// What the open notes hold in memory, by note ID, for the lookup to take into account beside the
// index. Documents that aren't notes or have no ID yet are left out.
QHash<QUuid, QHPropertyRewriter::Properties> QHPropertyManagerViewController::openNotesProperties()
{
    QHash<QUuid, QHPropertyRewriter::Properties> open;
    if (QHDocumentController *controller = QHDocumentController::shared()) {
        for (QHBaseDocument *document : controller->documents()) {
            if (auto *note = qobject_cast<QHDocument *>(document); note && note->noteID)
                open.insert(*note->noteID, note->userProperties);
        }
    }
    return open;
}

void QHPropertyManagerViewController::refreshUsageCounts()
{
    // A hidden manager fetches nothing; m_notesFetched and the old counts stay as they were.
    if (!isWindowVisible())
        return;
    // Numbers the requests. If 1 and 2 are both under way, the result of 1 finds the number at 2
    // and is dropped, whichever comes back first.
    const int generation = ++m_usageGeneration;
    m_notesRequestedAt.start();
    // The capture is evaluated here, so the open documents are read on the calling thread and the
    // job gets only a copy. The job makes its own context for the index, and the last function
    // takes the result back to the controller.
    qhOffMain(
        this,
        [open = openNotesProperties()] {
            const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
            return QHPropertyRewriter::notesByProperty(open, *context);
        },
        [this, generation](QHPropertyRewriter::NotesByProperty notes) { usageFetched(generation, std::move(notes)); });
}

void QHPropertyManagerViewController::usageFetched(int generation, QHPropertyRewriter::NotesByProperty notes)
{
    // A newer fetch is under way: its counts will come.
    if (generation != m_usageGeneration)
        return;
    m_notesByProperty = std::move(notes);
    m_notesFetched = true;
    m_usageCounts.clear();
    for (const QHPropertyDefinition &definition : std::as_const(m_definitions)) {
        const QList<QHPropertyRewriter::NoteUse> uses = m_notesByProperty.value(definition.name);
        // Notes may carry the property without a value. They stay in the list of uses but don't
        // count, so this number can be smaller than the list.
        m_usageCounts.insert(definition.id, int(std::count_if(uses.begin(), uses.end(),
                                                [](const QHPropertyRewriter::NoteUse &use) { return use.hasValue(); })));
    }
    // Sorted by notes, new counts can change the order, so the rows are set again. Otherwise
    // repainting the one column is enough.
    if (m_sort && m_sort->key == u"notes")
        resortKeepingSelection();
    else
        m_model->countsChanged();
    if (const std::optional<QHPropertyDefinition> selected = selectedDefinition())
        m_usageLabel->setText(usageText(m_usageCounts.value(selected->id)));
    refreshFindings();
    updateNotesPane();
    // Comes last, when the counts, the findings and the notes pane already show the new state.
    emit usageApplied(generation);
}

// Not counted yet gives "In no notes", 0 gives "In 0 notes", 1 gives "In 1 note".
QString QHPropertyManagerViewController::usageText(std::optional<int> count)
{
    if (!count)
        return QStringLiteral("In no notes");
    return QStringLiteral("In ") + QString::number(*count) + (*count == 1 ? QStringLiteral(" note") : QStringLiteral(" notes"));
}

void QHPropertyManagerViewController::showErrorAlert(const QHError &error)
{
    showErrorAlert(error.errorDescription());
}

void QHPropertyManagerViewController::showErrorAlert(const QString &message)
{
    // Shown as a sheet when the window is visible and has no visible message box of its own.
    // Otherwise the alert runs modally, so a second error isn't stacked on the first sheet and one
    // without a window is still seen.
    QWidget *shown = isWindowVisible() ? window() : nullptr;
    const bool hasAlert = shown && std::any_of(shown->children().cbegin(), shown->children().cend(), [](QObject *child) {
        auto *box = qobject_cast<QMessageBox *>(child);
        return box && box->isVisible();
    });
    if (shown && !hasAlert) {
        auto *box = new QMessageBox(QMessageBox::Warning, QString(), message, QMessageBox::Ok);
        QHAlert::present(box, this);
        return;
    }
    QHAlert { message, {}, QHAlert::Style::warning, {} }.runModal();
}

// ---- The list's order ----

std::optional<QHPropertyManagerViewController::Sort> QHPropertyManagerViewController::storedSort()
{
    // The stored form is a key and a direction, such as ["notes", false] for the most used first.
    // Any other shape counts as no sort, which leaves the store's order. The key itself isn't
    // checked here.
    const std::optional<QJsonValue> stored = QHUserDefaults::standard().object(sortKey);
    if (!stored || !stored->isArray())
        return std::nullopt;
    const QJsonArray array = stored->toArray();
    if (array.size() != 2 || !array[0].isString() || !array[1].isBool())
        return std::nullopt;
    return Sort { array[0].toString(), array[1].toBool() };
}

void QHPropertyManagerViewController::showSortIndicator()
{
    QHeaderView *header = m_table->horizontalHeader();
    header->setSortIndicatorShown(bool(m_sort));
    if (m_sort) {
        const qsizetype column = sortKeys().indexOf(m_sort->key);
        // An unknown key gives -1 and is shown at the name column, which agrees with
        // sortedDefinitions(), where it also sorts by name.
        header->setSortIndicator(int(std::max<qsizetype>(column, 0)),
            m_sort->ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    } else {
        header->setSortIndicator(-1, Qt::AscendingOrder);
    }
}

void QHPropertyManagerViewController::clickColumn(int column)
{
    if (column < 0 || column >= sortKeys().size())
        return;
    const QString &key = sortKeys()[column];
    // Names and types go up first, counts and dates down; a second click turns the order.
    const bool firstAscending = column == QHPropertyListModel::nameColumn || column == QHPropertyListModel::typeColumn;
    // The first click on Notes sorts downward, the second upward; a click on Name after that
    // starts upward again, since the key has changed.
    const bool ascending = m_sort && m_sort->key == key ? !m_sort->ascending : firstAscending;
    m_sort = Sort { key, ascending };
    QHUserDefaults::standard().setObject(sortKey, QJsonArray { key, ascending });
    showSortIndicator();
    resortKeepingSelection();
}

// Takes the list by value and returns it sorted, leaving m_definitions alone; the caller assigns
// the result. Without a sort the order stays as given.
QList<QHPropertyDefinition> QHPropertyManagerViewController::sortedDefinitions(QList<QHPropertyDefinition> list) const
{
    if (!m_sort)
        return list;
    const QCollator order = QHNameOrder::localizedStandard();
    const QString key = m_sort->key;
    const bool ascending = m_sort->ascending;
    const auto compare = [&](const QHPropertyDefinition &a, const QHPropertyDefinition &b) {
        if (key == u"type")
            return order.compare(QHPropertyTypes::displayName(a.type), QHPropertyTypes::displayName(b.type));
        // Reads the counts of the last fetch, so the order is only as fresh as m_usageCounts. A
        // property without a count sorts as 0.
        if (key == u"notes") {
            const int ca = m_usageCounts.value(a.id, 0);
            const int cb = m_usageCounts.value(b.id, 0);
            return ca < cb ? -1 : ca > cb ? 1 : 0;
        }
        if (key == u"created")
            return a.createdDate < b.createdDate ? -1 : a.createdDate > b.createdDate ? 1 : 0;
        return order.compare(a.name, b.name);
    };
    // Equal elements must compare false both ways, which the strict comparisons ensure. Sorted by
    // notes downward, A with 2, B with 2 and C with 5 come out as C, A, B.
    std::stable_sort(list.begin(), list.end(), [&](const QHPropertyDefinition &a, const QHPropertyDefinition &b) {
        const int c = compare(a, b);
        if (c != 0)
            return ascending ? c < 0 : c > 0;
        // Equal ones by name, upward whatever the direction.
        return order.compare(a.name, b.name) < 0;
    });
    return list;
}

void QHPropertyManagerViewController::resortKeepingSelection()
{
    // Taken before the sort: afterwards the same row number may stand for another property.
    const std::optional<QHPropertyDefinition> selected = selectedDefinition();
    m_definitions = sortedDefinitions(m_definitions);
    // The property stays the same and only its row changes, so the detail pane isn't told and an
    // edit under way there isn't disturbed.
    const QSignalBlocker quiet(m_table->selectionModel());
    m_model->setDefinitions(m_definitions);
    if (selected)
        selectRowOf(selected->id, true);
}

// Returns false and leaves the selection alone when the ID isn't in the list. Selecting runs
// selectionChanged() unless the caller has blocked the selection model's signals.
bool QHPropertyManagerViewController::selectRowOf(const QUuid &id, bool scroll)
{
    for (int row = 0; row < m_definitions.size(); ++row) {
        if (m_definitions[row].id == id) {
            m_table->selectRow(row);
            if (scroll)
                m_table->scrollTo(m_model->index(row, 0));
            return true;
        }
    }
    return false;
}

// Signals stay on here, so the detail and notes panes follow, and a tidy-up under way ends.
void QHPropertyManagerViewController::selectDefinition(const QUuid &id)
{
    if (selectRowOf(id, true))
        m_table->setFocus();
}

void QHPropertyManagerViewController::fillContextMenu(QMenu *menu, int row)
{
    // Cleared first, so filling the same menu again doesn't double its entries.
    menu->clear();
    if (row < 0 || row >= m_definitions.size())
        return;
    // A copy, which the actions capture: a reload while the menu is open can move the rows without
    // changing which property is acted on.
    const QHPropertyDefinition definition = m_definitions[row];
    if (QHBuiltInProperties::isBuiltIn(definition.id)) {
        menu->addAction(QStringLiteral("Built-in property"))->setEnabled(false);
        return;
    }
    const QPointer<QHPropertyManagerViewController> self(this);
    const auto item = [&](const QString &title,
                          const std::function<void(QHPropertyManagerViewController &, const QHPropertyDefinition &)> &action) {
        QAction *added = menu->addAction(title);
        added->setData(row);
        // An action that isn't registered still shows, but greyed out and without a connection.
        added->setEnabled(bool(action));
        if (action)
            connect(added, &QAction::triggered, this, [self, action, definition] {
                if (self)
                    action(*self, definition);
            });
    };
    item(QStringLiteral("Rename…"), registeredActions().rename);
    item(QStringLiteral("Merge into…"), registeredActions().merge);
    menu->addSeparator();
    const int count = m_usageCounts.value(definition.id, 0);
    QString title = QStringLiteral("Delete \"") + definition.name + u'"';
    // Three notes give Delete "Status" (3 notes)…, while none give Delete "Status"… without a
    // number.
    if (count >= 1)
        title += QStringLiteral(" (") + QString::number(count) + (count == 1 ? QStringLiteral(" note)") : QStringLiteral(" notes)"));
    item(title + u'…', registeredActions().remove);
}

// ---- The detail ----

void QHPropertyManagerViewController::selectionChanged()
{
    const std::optional<QHPropertyDefinition> selected = selectedDefinition();
    // clearSelection() in tidyUpClicked() also arrives here, without a row, and must not end the
    // mode it belongs to.
    if (m_isTidyingUp) {
        // Only a property's row ends tidying up.
        if (!selected)
            return;
        m_isTidyingUp = false;
        // Forgetting the last property lets the check below pass when the user picks the very one
        // shown before tidying up; otherwise the cards would stay on screen.
        m_lastSelectedDefinitionID.reset();
    }
    // The same property again: filling the pane anew would overwrite what is being typed.
    if (selected && m_lastSelectedDefinitionID == selected->id)
        return;
    // Has to come before updateDetailPane(), which loads the newly selected property into the
    // options editor.
    commitOptionChanges();
    updateDetailPane();
}

// Fills the middle pane from the current state and then the notes pane, in one of three forms: the
// tidy-up cards, the empty label, or the selected property. It can be called at any time after the
// panes are built, and it replaces unsaved text in the fields.
void QHPropertyManagerViewController::updateDetailPane()
{
    m_addButton->setEnabled(true);
    if (m_tidyUpRow->isSelected != m_isTidyingUp) {
        m_tidyUpRow->isSelected = m_isTidyingUp;
        m_tidyUpRow->updateColors();
    }
    m_middleHeaderLabel->setText(m_isTidyingUp ? QStringLiteral("TIDY UP") : QStringLiteral("DEFINITION"));
    m_tidyUpView->setVisible(m_isTidyingUp);
    if (m_isTidyingUp) {
        m_detailScroll->hide();
        m_emptyDetailLabel->hide();
        m_tidyUpView->show(m_findings, m_selectedFindingID, m_notesFetched, !QHPropertyWriteQueue::shared().isBusy());
        updateNotesPane();
        return;
    }
    const std::optional<QHPropertyDefinition> selected = selectedDefinition();
    m_detailScroll->setVisible(bool(selected));
    m_emptyDetailLabel->setVisible(!selected);
    if (!selected) {
        updateNotesPane();
        return;
    }
    const QHPropertyDefinition &definition = *selected;
    // From here on shownDefinition() means this property, and selectionChanged() ignores a
    // repeated selection of it.
    m_lastSelectedDefinitionID = definition.id;
    const bool builtIn = QHBuiltInProperties::isBuiltIn(definition.id);
    m_nameField->setText(definition.name);
    {
        // Filling the field isn't an edit, so nothing listening to the editor's signals should
        // take it for one.
        const QSignalBlocker quiet(m_descriptionField);
        m_descriptionField->setPlainText(definition.description.value_or(QString()));
    }
    m_descriptionField->setPlaceholderText(
        builtIn ? QStringLiteral("No description") : QStringLiteral("What is this property for? A line or two."));
    m_typeLabel->setText(QStringLiteral("Type: ") + QHPropertyTypes::displayName(definition.type));
    // Looked up with constFind() to tell a property not counted yet from one counted as 0;
    // usageText() words them differently.
    const auto count = m_usageCounts.constFind(definition.id);
    m_usageLabel->setText(usageText(count == m_usageCounts.cend() ? std::nullopt : std::optional(*count)));
    m_createdLabel->setText(builtIn ? QStringLiteral("Built into Quillhive")
                                    : QStringLiteral("Created ")
            + QLocale::system().toString(definition.createdDate.toLocalTime().date(), QLocale::ShortFormat));
    m_builtInBadge->setVisible(builtIn);
    const bool selects = definition.type == QHPropertyType::singleSelect || definition.type == QHPropertyType::multiSelect;
    m_optionsEditor->setVisible(selects);
    if (selects)
        m_options->showOptions(definition);
    m_requiredCheckbox->setChecked(definition.isRequired);
    const bool number = definition.type == QHPropertyType::number;
    m_minValueRow->setVisible(number);
    m_maxValueRow->setVisible(number);
    const auto numberText = [](const std::optional<double> &value) {
        // Seventeen significant digits tell any two doubles apart, so no precision is lost before
        // displayNumber() formats the value for the user's locale.
        return value ? QHPropertyValueText::displayNumber(QString::number(*value, 'g', 17), QLocale::system()) : QString();
    };
    if (number) {
        m_minValueField->setText(numberText(definition.minValue));
        m_maxValueField->setText(numberText(definition.maxValue));
    }
    // Only these types offer a length limit. The field isn't filled for the others, so it may
    // still hold an earlier property's text while hidden.
    const bool lengths = definition.type == QHPropertyType::text || definition.type == QHPropertyType::url
        || definition.type == QHPropertyType::email || definition.type == QHPropertyType::phone;
    m_maxLengthRow->setVisible(lengths);
    if (lengths)
        m_maxLengthField->setText(definition.maxLength ? QString::number(*definition.maxLength) : QString());
    updateNotesPane();
    const bool editable = !builtIn;
    m_descriptionField->setReadOnly(!editable);
    // The name changes every note that holds it: not while another such change runs.
    m_nameField->setReadOnly(!editable || QHPropertyWriteQueue::shared().isBusy());
    m_requiredCheckbox->setEnabled(editable);
    // Renamed and removed options are carried through the notes as well, so the editor locks under
    // the same condition as the name.
    m_options->setEditable(editable && !QHPropertyWriteQueue::shared().isBusy());
    // The limits only change the definition, no note, so a busy write queue doesn't lock them.
    for (QLineEdit *field : { m_minValueField, m_maxValueField, m_maxLengthField })
        field->setReadOnly(!editable);
}

bool QHPropertyManagerViewController::commitOptionChanges()
{
    return m_options->commitOptionChanges();
}

// Replaces only m_definitions; table and panes keep showing the old list. Row numbers are sure to
// match it again only after reload() or reloadKeepingSelection() has passed the list to the model.
void QHPropertyManagerViewController::refreshDefinitionsQuietly()
{
    m_definitions = sortedDefinitions(QHPropertySchemaStore::shared().loadAll());
}

// A lighter reload() for an edit of one definition: it fetches no counts, works out no findings,
// and selects no neighbour when the property is gone.
void QHPropertyManagerViewController::reloadKeepingSelection()
{
    const std::optional<QHPropertyDefinition> selected = selectedDefinition();
    m_definitions = sortedDefinitions(QHPropertySchemaStore::shared().loadAll());
    {
        const QSignalBlocker quiet(m_table->selectionModel());
        m_model->setDefinitions(m_definitions);
        if (selected)
            selectRowOf(selected->id, false);
    }
    updateDetailPane();
}

void QHPropertyManagerViewController::saveDefinition(QHPropertyDefinition definition)
{
    try {
        QHPropertySchemaStore::shared().update(definition);
    } catch (const QHError &error) {
        // Said, then the pane shows what the schema holds.
        showErrorAlert(error);
    }
    // Runs after a success too: the saved values are read back and the row is sorted into its
    // place, which a change can move.
    reloadKeepingSelection();
}

void QHPropertyManagerViewController::requiredChanged(bool on)
{
    std::optional<QHPropertyDefinition> definition = selectedDefinition();
    if (!definition)
        return;
    definition->isRequired = on;
    saveDefinition(*definition);
}

// Saves one of the three limits when its field's editing ends. That also happens when the field is
// merely left, so an unchanged value must not lead to a save.
void QHPropertyManagerViewController::validationFieldChanged(int tag)
{
    std::optional<QHPropertyDefinition> definition = selectedDefinition();
    if (!definition)
        return;
    // Three outcomes: an empty field removes the limit, a number in the user's locale sets it, and
    // any other text keeps the current one.
    const auto number = [](const QLineEdit *field, const std::optional<double> &current) -> std::optional<double> {
        const QString text = QHUnicode::trimmedWhitespaceAndNewlines(field->text());
        if (text.isEmpty())
            return std::nullopt;
        const std::optional<double> read = QHPropertyValueText::parseNumber(text, QLocale::system());
        return read ? read : current;
    };
    switch (tag) {
    case 1:
        definition->minValue = number(m_minValueField, definition->minValue);
        break;
    case 2:
        definition->maxValue = number(m_maxValueField, definition->maxValue);
        break;
    case 3: {
        // Only an empty field removes the limit; a text that is no whole number keeps it.
        const QString text = QHUnicode::trimmedWhitespaceAndNewlines(m_maxLengthField->text());
        if (text.isEmpty()) {
            definition->maxLength = std::nullopt;
        } else {
            QString digits = text;
            if (digits.startsWith(u'+') || digits.startsWith(u'-'))
                digits.remove(0, 1);
            bool ok = !digits.isEmpty()
                && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
            // Converts the text with its sign. "+20" gives 20 and "12.5" fails the digit check
            // above, while a number too large for 64 bits clears ok here and so also keeps the old
            // limit.
            const qint64 value = ok ? text.toLongLong(&ok) : 0;
            if (ok)
                definition->maxLength = value;
        }
        break;
    }
    default:
        return;
    }
    // Nothing to save, but the field may hold text that was refused, such as "abc"; reloading puts
    // the stored value back into it.
    if (*definition == selectedDefinition()) {
        reloadKeepingSelection();
        return;
    }
    saveDefinition(*definition);
}

// Called when the field loses the focus and when the window closes. It returns early without a
// selected property, for built-in ones and for unchanged text.
void QHPropertyManagerViewController::commitDescription()
{
    std::optional<QHPropertyDefinition> definition = selectedDefinition();
    if (!definition || QHBuiltInProperties::isBuiltIn(definition->id))
        return;
    const QString text = QHUnicode::trimmedWhitespaceAndNewlines(m_descriptionField->toPlainText());
    const std::optional<QString> purpose = definition->purpose();
    // Compared before the collection is checked for writing, so just leaving the field in a
    // read-only collection brings no alert.
    if ((!text.isEmpty() && purpose == text) || (text.isEmpty() && !purpose))
        return;
    const auto showStored = [this](const std::optional<QHPropertyDefinition> &shown) {
        const QSignalBlocker quiet(m_descriptionField);
        m_descriptionField->setPlainText(shown ? shown->description.value_or(QString()) : QString());
    };
    if (!QHCollectionStore::shared().isActiveCollectionWritable()) {
        showStored(definition);
        showErrorAlert(QHNoteFileError(QHNoteFileError::Case::collectionReadOnly));
        return;
    }
    // An empty text is stored as no description, not as an empty one.
    definition->description = text.isEmpty() ? std::nullopt : std::optional(text);
    try {
        QHPropertySchemaStore::shared().update(*definition);
    } catch (const QHError &error) {
        // definition already carries the new text, so the selected one is looked up again:
        // m_definitions hasn't been reloaded and still has the old description.
        showStored(selectedDefinition());
        // After the end of editing, on the next turn.
        const QString message = error.errorDescription();
        QTimer::singleShot(0, this, [this, message] { showErrorAlert(message); });
        return;
    }
    reloadKeepingSelection();
}

// ---- Create ----

QMap<QString, int> QHPropertyManagerViewController::leftoverNameCounts() const
{
    QSet<QString> names;
    for (const QHPropertyDefinition &definition : m_definitions)
        names.insert(definition.name);
    QMap<QString, int> leftovers;
    for (auto it = m_notesByProperty.cbegin(); it != m_notesByProperty.cend(); ++it) {
        if (!names.contains(it.key()))
            leftovers.insert(it.key(), int(it->size()));
    }
    return leftovers;
}

// Gives for example "Text, in 3 notes · Where the note came from". Only the usage part is
// lowercased, and one closing full stop of the purpose is dropped.
QString QHPropertyManagerViewController::definitionSummary(const QHPropertyDefinition &definition) const
{
    const auto count = m_usageCounts.constFind(definition.id);
    QString summary = QHPropertyTypes::displayName(definition.type) + QStringLiteral(", ")
        + usageText(count == m_usageCounts.cend() ? std::nullopt : std::optional(*count)).toLower();
    if (std::optional<QString> purpose = definition.purpose()) {
        if (purpose->endsWith(u'.'))
            purpose->chop(1);
        summary += QStringLiteral(" · ") + *purpose;
    }
    return summary;
}

// Opens the popover that either picks an existing property or creates one, with the name filled in
// when a tidy-up card asked for it. It works on the definitions and leftover names of the moment
// it opens.
void QHPropertyManagerViewController::showCreateProperty(const std::optional<QString> &initialName, QWidget *anchor)
{
    auto *popover = new QHPopover(window());
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setBehavior(QHPopover::Behavior::semitransient);
    // The callbacks live in the popover's content, so both pointers are checked on use. The
    // popover is closed before the controller acts, so an error alert doesn't appear beneath it.
    const QPointer<QHPropertyManagerViewController> self(this);
    const QPointer<QHPopover> shown(popover);
    auto *content = new QHPropertyCreateVC(m_definitions, leftoverNameCounts(), initialName,
        [self](const QHPropertyDefinition &definition) {
            return self ? self->definitionSummary(definition) : QHPropertyTypes::displayName(definition.type);
        },
        [self, shown](const QHPropertyDefinition &definition) {
            if (shown)
                shown->close();
            if (self)
                self->selectDefinition(definition.id);
        },
        [self, shown](const QString &name, QHPropertyType type, const std::optional<QString> &description) {
            if (shown)
                shown->close();
            if (self)
                self->createProperty(name, type, description);
        });
    popover->setContentWidget(content);
    connect(popover, &QHPopover::closed, popover, &QObject::deleteLater);
    popover->showRelativeTo(anchor->rect(), anchor, Qt::BottomEdge);
    content->focusName();
}

void QHPropertyManagerViewController::createProperty(
    const QString &name, QHPropertyType type, const std::optional<QString> &description)
{
    QHPropertyDefinition definition;
    definition.id = QHRandomUuid::make();
    definition.name = name;
    definition.type = type;
    definition.createdDate = QDateTime::currentDateTimeUtc();
    definition.description = description;
    // When the store refuses the property, the error is shown and the list stays as it was.
    try {
        QHPropertySchemaStore::shared().add(definition);
    } catch (const QHError &error) {
        showErrorAlert(error);
        return;
    }
    reload();
    // The new property has a row only after reload(). Signals are on, so its definition opens in
    // the detail pane, also when the popover was opened from a tidy-up card.
    selectRowOf(definition.id, true);
}

// ---- The notes pane ----

void QHPropertyManagerViewController::updateNotesPane()
{
    // With the cards showing, no row is selected, so the notes come from the selected finding
    // instead.
    if (m_isTidyingUp) {
        updateNotesPaneForFinding();
        return;
    }
    const std::optional<QHPropertyDefinition> definition = selectedDefinition();
    // The uses are found by name, because that is how notes refer to a property. A property no
    // note uses gives an empty list, which m_notesFetched lets the pane tell from one not loaded
    // yet.
    m_notesPane->show(definition, definition ? m_notesByProperty.value(definition->name) : QList<QHPropertyRewriter::NoteUse>(),
        m_notesFetched);
}

void QHPropertyManagerViewController::scheduleNotesRefresh()
{
    // Gathers a burst into one fetch: changes at 0, 100 and 250 ms lead to a single refresh at 300
    // ms. Changes seen while the window is hidden schedule nothing.
    if (m_notesRefreshScheduled || !isWindowVisible())
        return;
    m_notesRefreshScheduled = true;
    QTimer::singleShot(300, this, [this] {
        m_notesRefreshScheduled = false;
        refreshUsageCounts();
    });
}

// ---- The window ----

void QHPropertyManagerViewController::applySavedPaneWidths()
{
    // The flag keeps a resize caused by setSizes() below from starting this again.
    if (m_split->count() != 3 || m_isApplyingPaneWidths)
        return;
    QList<double> saved;
    if (const std::optional<QJsonValue> stored = QHUserDefaults::standard().object(paneWidthsKey);
        stored && stored->isArray()) {
        for (const QJsonValue &value : stored->toArray()) {
            // One entry that isn't a number discards them all, and the widths fall back to 300 and
            // 330.
            if (!value.isDouble()) {
                saved.clear();
                break;
            }
            saved.append(value.toDouble());
        }
    }
    const int d = m_split->handleWidth();
    const int width = m_split->width();
    // What the left and middle panes may share, keeping 100 for the notes pane. At a width of 1000
    // with handles of 1 that is 898: saved widths of 500 and 600 become 500 and 398, and the notes
    // pane gets 100.
    const int room = width - 2 * d - 100;
    int left = saved.isEmpty() ? 300 : int(saved[0]);
    // The left pane gives way first, so the middle one keeps its minimum. At a width of 500 the
    // room is 398, which leaves 148 for the left pane; it then gets its minimum of 260, the middle
    // one 250, and the notes pane nothing.
    left = room - paneMinimum < leftMinimum ? leftMinimum : std::max(leftMinimum, std::min(left, room - paneMinimum));
    int middle = saved.size() >= 2 ? int(saved[1]) : 330;
    middle = std::max(paneMinimum, std::min(middle, room - left));
    const QList<int> sizes = m_split->sizes();
    // The sizes are whole numbers, so this means equal. It spares a new layout at each step of a
    // window resize.
    if (std::abs(sizes[0] - left) < 1 && std::abs(sizes[1] - middle) < 1)
        return;
    m_isApplyingPaneWidths = true;
    m_split->setSizes({ left, middle, std::max(0, width - 2 * d - left - middle) });
    m_isApplyingPaneWidths = false;
}

void QHPropertyManagerViewController::paneDividerMoved(int, int index)
{
    // Until the saved widths have been applied, a move would store the splitter's initial sizes
    // over them.
    if (!m_paneWidthsApplied || m_isApplyingPaneWidths)
        return;
    QList<int> sizes = m_split->sizes();
    // A drag leaves the notes pane at least as wide as the others' minimum.
    if (index == 2 && sizes[2] < paneMinimum) {
        // The middle pane gives up what the notes pane lacks. With a width of 1000, handles of 1
        // and sizes 300, 500 and 198, the lack is 52, so the middle goes to 448 and the notes pane
        // to 250. A middle pane already at its minimum gives nothing.
        const int excess = paneMinimum - sizes[2];
        sizes[1] = std::max(paneMinimum, sizes[1] - excess);
        sizes[2] = m_split->width() - 2 * m_split->handleWidth() - sizes[0] - sizes[1];
        m_isApplyingPaneWidths = true;
        m_split->setSizes(sizes);
        m_isApplyingPaneWidths = false;
    } else if (index == 1 && sizes[2] < 100) {
        return;
    }
    // Only the first two widths are stored, since the notes pane takes the rest. Widths more than
    // a pixel below the minimums, as in a very narrow window, aren't kept as the user's choice.
    if (sizes[0] >= leftMinimum - 1 && sizes[1] >= paneMinimum - 1)
        QHUserDefaults::standard().setObject(paneWidthsKey, QJsonArray { sizes[0], sizes[1] });
}

void QHPropertyManagerViewController::hideEvent(QHideEvent *event)
{
    m_isDisappearing = true;
    QWidget::hideEvent(event);
}

void QHPropertyManagerViewController::showEvent(QShowEvent *event)
{
    m_isDisappearing = false;
    QWidget::showEvent(event);
    // Once the window has its size.
    QTimer::singleShot(0, this, [this] {
        const QList<int> before = m_split->sizes();
        applySavedPaneWidths();
        // From here on a resize applies the saved widths again and a moved divider stores new
        // ones.
        m_paneWidthsApplied = true;
        const std::optional<QJsonValue> stored = QHUserDefaults::standard().object(paneWidthsKey);
        // A QJsonDocument takes only an object or an array, so the value is wrapped in one. From
        // {"v":[300,330]} the first five characters and the last one are cut, which leaves
        // [300,330] for the log.
        const QString saved = stored ? QString::fromUtf8(QJsonDocument(QJsonObject { { QStringLiteral("v"), *stored } })
                                                             .toJson(QJsonDocument::Compact))
                                           .mid(5)
                                           .chopped(1)
                                     : QStringLiteral("nil");
        qCInfo(propertyManagerLog).noquote()
            << QStringLiteral("Manager opened: window %1 wide, saved %2, panes %3 → %4")
                   .arg(window() ? window()->width() : 0)
                   .arg(saved, widthsText(before), widthsText(m_split->sizes()));
    });
}

void QHPropertyManagerViewController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The left and middle panes keep their widths; the notes pane takes the difference.
    if (m_paneWidthsApplied)
        applySavedPaneWidths();
}

// The description is otherwise saved when its field loses the focus and the options when the
// selection changes, and closing the window need not cause either.
void QHPropertyManagerViewController::windowWillClose()
{
    commitDescription();
    commitOptionChanges();
}
