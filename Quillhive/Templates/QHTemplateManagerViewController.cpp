/*
 * Shows the note templates in a table and lets the user manage them or pick one. PickerDelegate
 * paints the picker's tall rows, while the manager uses the table's standard drawing; Model feeds
 * both straight from the controller's m_templates. A template change starts a reading off the main
 * thread, whose answer replaces m_templates, resets the model and restores the selected row.
 * Actions take a copy of the selected template and work through the store without touching the
 * list, which catches up through the change notification. The editor and the alerts answer later
 * through callbacks, so these hold a guarded pointer to the controller.
 */
#include "Quillhive/Templates/QHTemplateManagerViewController.h"

#include "QHCore/Collections/QHTemplateStore.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHOffMain.h"
#include "Quillhive/MainWindow/QHRootSplitViewController.h"
#include "Quillhive/TemplateForm/QHTemplateParameterFormViewController.h"
#include "Quillhive/Templates/QHTemplateEditorSheet.h"
#include "Quillhive/Themes/QHEditorColors.h"
#include "Quillhive/Widgets/QHAlertSheet.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The picker's rows: the symbol, the name and the trimmed description or "No description".
class PickerDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        // With text and icon emptied, the style draws just the row's background and selection.
        // Left in, the default text would show beneath the two lines painted below.
        background.text.clear();
        background.icon = QIcon();
        option.widget->style()->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);

        const QRect cell = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        const QColor secondary = selected ? option.palette.color(QPalette::HighlightedText) : QHEditorColors::secondaryLabel();
        // In a 56-pixel row starting at 0 the centre is 27, so the symbol covers 15 to 38.
        const QRect imageRect(cell.left() + 12, cell.center().y() - 12, 24, 24);
        // A missing symbol gives a null mask and leaves its space blank; the text does not move
        // left.
        const QPixmap mask = QHSymbolImage::templateImage(index.data(Qt::DecorationRole).toString(), 24, painter->device()->devicePixelRatioF());
        if (!mask.isNull())
            painter->drawPixmap(imageRect, QHSymbolImage::tinted(mask, secondary));

        // QRect::right() is the last pixel inside the rectangle, so adding 11 leaves a gap of 10.
        // For a cell 200 wide starting at 0, the symbol ends at 35, the text starts at 46 and its
        // width is 199 - 12 - 46 = 141. A very narrow cell is held at width 0.
        const int textLeft = imageRect.right() + 11;
        const int textWidth = std::max(0, cell.right() - 12 - textLeft);
        QFont titleFont = option.font;
        titleFont.setPointSize(13);
        titleFont.setWeight(QFont::Medium);
        const QFontMetrics titleMetrics(titleFont);
        painter->setFont(titleFont);
        painter->setPen(selected ? option.palette.color(QPalette::HighlightedText) : option.palette.color(QPalette::Text));
        const QRect titleRect(textLeft, cell.top() + 8, textWidth, titleMetrics.height());
        painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
            titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textWidth));

        QFont detailFont = option.font;
        detailFont.setPointSize(11);
        const QFontMetrics detailMetrics(detailFont);
        // False means the detail line is the "No description" placeholder, which is drawn fainter
        // unless the row is selected.
        const bool described = index.data(Qt::UserRole).toBool();
        painter->setFont(detailFont);
        painter->setPen(!described && !selected ? QHEditorColors::tertiaryLabel() : secondary);
        painter->drawText(QRect(textLeft, titleRect.bottom() + 3, textWidth, detailMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            detailMetrics.elidedText(index.data(Qt::ToolTipRole).toString(), Qt::ElideRight, textWidth));
    }

    // The 56 agrees with the row height the constructor sets on the picker's vertical header, and
    // the offsets in paint() are laid out for it, so change them together.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return { 200, 56 }; }
};

} // namespace

// The list shown: one column in the picker, name, category and description in the manager.
class QHTemplateManagerViewController::Model : public QAbstractTableModel {
public:
    // The model holds no rows of its own: it reads the owner's list and mode at each call. Whoever
    // replaces m_templates must therefore call reset() afterwards, or the view keeps the old row
    // count.
    Model(const QHTemplateManagerViewController &owner)
        : m_owner(owner)
    {
    }

    int rowCount(const QModelIndex &parent) const override
    {
        // A valid parent is a cell, and cells in a flat table have no children.
        return parent.isValid() ? 0 : int(m_owner.m_templates.size());
    }
    int columnCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : (m_owner.m_mode == Mode::picker ? 1 : 3);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const QStringList titles { QStringLiteral("Name"), QStringLiteral("Category"), QStringLiteral("Description") };
        return section >= 0 && section < titles.size() ? QVariant(titles[section]) : QVariant();
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_owner.m_templates.size())
            return {};
        const QHTemplate &noteTemplate = m_owner.m_templates[index.row()];
        // These roles are an agreement with PickerDelegate::paint(): the symbol travels as a name
        // and not as an icon, so the delegate can tint it for the selection; the tooltip text
        // doubles as the detail line; and UserRole tells a real description from the placeholder.
        if (m_owner.m_mode == Mode::picker) {
            switch (role) {
            case Qt::DisplayRole:
                return noteTemplate.name;
            case Qt::DecorationRole:
                return QHTemplateManagerViewController::shownSymbol(noteTemplate);
            case Qt::ToolTipRole:
                return QHTemplateManagerViewController::shownDescription(noteTemplate);
            case Qt::UserRole:
                return !noteTemplate.description.value_or(QString()).trimmed().isEmpty();
            default:
                return {};
            }
        }
        if (role == Qt::DisplayRole) {
            switch (index.column()) {
            case 0:
                return noteTemplate.name;
            case 1:
                return noteTemplate.category.value_or(QString());
            default:
                return noteTemplate.description.value_or(QString());
            }
        }
        // The manager has no delegate of its own, so here the decoration must be a finished icon.
        // An invalid QVariant leaves the cell without one.
        if (role == Qt::DecorationRole && index.column() == 0) {
            const QPixmap mask = QHSymbolImage::templateImage(QHTemplateManagerViewController::shownSymbol(noteTemplate), 16, qApp->devicePixelRatio());
            return mask.isNull() ? QVariant() : QVariant(QIcon(QHSymbolImage::tinted(mask, QHEditorColors::secondaryLabel())));
        }
        if (role == Qt::ForegroundRole && index.column() > 0)
            return QHEditorColors::secondaryLabel();
        return {};
    }

    // A reset makes the view ask for everything again and clears its selection without a
    // selectionChanged signal. templatesLoaded() therefore notes the row beforehand and refreshes
    // the buttons itself.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    const QHTemplateManagerViewController &m_owner;
};

// Builds the toolbar (manager only), the list area and the bottom bar from top to bottom, then
// subscribes to changes and starts the first reading. The list is still empty when the constructor
// ends its layout work, so the first selection is left to showEvent() or templatesLoaded(),
// whichever comes second.
QHTemplateManagerViewController::QHTemplateManagerViewController(Mode mode, QWidget *parent)
    : QWidget(parent)
    , m_mode(mode)
{
    resize(520, 420);
    setWindowTitle(title());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    if (mode == Mode::manager) {
        auto *toolbar = new QWidget(this);
        toolbar->setFixedHeight(36);
        auto *row = new QHBoxLayout(toolbar);
        row->setContentsMargins(8, 0, 8, 0);
        row->setSpacing(4);
        // The order here is the order of toolbarButtons(), which callers may index, so a new tool
        // changes the positions after it.
        const struct {
            const char *symbol;
            const char *tip;
            void (QHTemplateManagerViewController::*action)();
        } tools[] = {
            { "plus", "New Template", &QHTemplateManagerViewController::newTemplate },
            { "pencil", "Edit Template", &QHTemplateManagerViewController::editTemplate },
            { "doc.on.doc", "Duplicate", &QHTemplateManagerViewController::duplicateTemplate },
            { "trash", "Delete Template", &QHTemplateManagerViewController::deleteTemplate },
        };
        for (const auto &tool : tools) {
            auto *button = new QToolButton(toolbar);
            button->setIcon(QHSymbolImage::icon(QString::fromLatin1(tool.symbol)));
            button->setIconSize(QSize(14, 14));
            button->setToolTip(QString::fromLatin1(tool.tip));
            button->setAccessibleName(QString::fromLatin1(tool.tip));
            button->setAutoRaise(true);
            connect(button, &QToolButton::clicked, this, tool.action);
            row->addWidget(button);
            m_toolbarButtons.append(button);
        }
        row->addStretch();
        layout->addWidget(toolbar);
    }

    m_model = new Model(*this);
    m_table = new QTableView(this);
    // The model has to be set before the selectionChanged connection below, because setModel()
    // gives the view a new selection model.
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setShowGrid(false);
    m_table->verticalHeader()->hide();
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    if (mode == Mode::picker) {
        m_table->horizontalHeader()->hide();
        m_table->horizontalHeader()->setStretchLastSection(true);
        m_table->verticalHeader()->setDefaultSectionSize(56);
        m_table->setItemDelegate(new PickerDelegate(m_table));
    } else {
        m_table->verticalHeader()->setDefaultSectionSize(22);
        m_table->setAlternatingRowColors(true);
        // The three widths add up to 490, less than the initial 520; the stretched last column
        // takes up the rest.
        m_table->setColumnWidth(0, 200);
        m_table->setColumnWidth(1, 110);
        m_table->setColumnWidth(2, 180);
        m_table->horizontalHeader()->setStretchLastSection(true);
        m_table->setIconSize(QSize(16, 16));
    }
    // A double-click anywhere in the list, the blank area below the rows too, acts on the selection.
    m_table->viewport()->installEventFilter(this);
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { updateButtons(); });

    // The table and the empty-state label share one layout. updateEmptyState() shows one and hides
    // the other, and a hidden widget takes no room.
    auto *listArea = new QWidget(this);
    auto *stack = new QVBoxLayout(listArea);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(m_table);
    m_emptyState = new QLabel(listArea);
    m_emptyState->setAlignment(Qt::AlignCenter);
    // The text spans the list, wrapping only where a line is wider than the sheet.
    m_emptyState->setWordWrap(true);
    m_emptyState->setContentsMargins(16, 0, 16, 0);
    // Ignoring the width hint keeps a long message from forcing the sheet wider.
    m_emptyState->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont labelFont = m_emptyState->font();
    labelFont.setPointSize(13);
    m_emptyState->setFont(labelFont);
    QPalette labelPalette = m_emptyState->palette();
    labelPalette.setColor(QPalette::WindowText, QHEditorColors::secondaryLabel());
    m_emptyState->setPalette(labelPalette);
    m_emptyState->hide();
    stack->addWidget(m_emptyState, 1);
    layout->addWidget(listArea, 1);

    auto *bar = new QWidget(this);
    bar->setFixedHeight(44);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 0, 16, 0);
    barRow->setSpacing(8);
    barRow->addStretch();
    if (mode == Mode::picker) {
        // Exists in the picker alone; in the manager m_secondary stays null, and so does the
        // result of secondaryButton().
        m_secondary = new QPushButton(QStringLiteral("Cancel"), bar);
        // Escape is Cancel's key; focus on it never makes it the Return button.
        m_secondary->setAutoDefault(false);
        connect(m_secondary, &QPushButton::clicked, this, &QHTemplateManagerViewController::closeSheet);
        barRow->addWidget(m_secondary);
        m_primary = new QPushButton(QStringLiteral("Use Template"), bar);
        connect(m_primary, &QPushButton::clicked, this, &QHTemplateManagerViewController::useTemplate);
    } else {
        m_primary = new QPushButton(QStringLiteral("Done"), bar);
        connect(m_primary, &QPushButton::clicked, this, &QHTemplateManagerViewController::closeSheet);
    }
    m_primary->setDefault(true);
    m_primary->setAutoDefault(true);
    barRow->addWidget(m_primary);
    layout->addWidget(bar);
    // Ctrl+. cancels like Escape.
    auto *cancel = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period), this);
    connect(cancel, &QShortcut::activated, this, &QHTemplateManagerViewController::closeSheet);

    // Nothing has been loaded yet, so this leaves the blank table visible and, in the picker, "Use
    // Template" disabled.
    updateEmptyState();
    updateButtons();
    // Subscribing before the first reading means a change made while that reading runs starts a
    // newer one instead of being missed. Delivery is on the main thread because the handler leads
    // to widget updates.
    QHNotificationCenter::defaultCenter().addObserver(qhTemplatesChanged, this,
        QHNotificationCenter::Delivery::mainThread, [this](const QHNotification &) { templatesDidChange(); });
    templatesDidChange();
}

QHTemplateManagerViewController::~QHTemplateManagerViewController()
{
    // The editor's parent is the window, so it can outlive this widget and has to be removed here.
    // deleteLater() waits for the event loop, which lets a call still running inside the editor
    // return first.
    if (m_editorSheet)
        m_editorSheet->deleteLater();
}

QHTemplateEditorSheet *QHTemplateManagerViewController::editorSheet() const
{
    return m_editorSheet;
}

// A missing, empty or all-blank description gives the placeholder; "  Weekly  " gives "Weekly".
QString QHTemplateManagerViewController::shownDescription(const QHTemplate &noteTemplate)
{
    const QString trimmed = noteTemplate.description.value_or(QString()).trimmed();
    return trimmed.isEmpty() ? QStringLiteral("No description") : trimmed;
}

QString QHTemplateManagerViewController::shownSymbol(const QHTemplate &noteTemplate)
{
    if (noteTemplate.icon && QHSymbolImage::exists(*noteTemplate.icon))
        return *noteTemplate.icon;
    return QStringLiteral("doc.text");
}

QString QHTemplateManagerViewController::title() const
{
    return m_mode == Mode::picker ? QStringLiteral("Choose a Template") : QStringLiteral("Templates");
}

bool QHTemplateManagerViewController::eventFilter(QObject *watched, QEvent *event)
{
    // Mouse events of an item view arrive at its viewport, hence the filter there. With nothing
    // selected, both actions return without doing anything.
    if (watched == m_table->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        if (m_mode == Mode::picker)
            useTemplate();
        else
            editTemplate();
        // Handled here, so the table does not also process the double-click.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void QHTemplateManagerViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget can be shown several times; the steps below belong to the first showing, so a later
    // one does not disturb the user's selection.
    if (m_appeared)
        return;
    m_appeared = true;
    // Placed inside a dialog, the controller is not the window itself, and the title set in the
    // constructor would not reach the title bar.
    if (window() != this)
        window()->setWindowTitle(title());
    // The sheet is put around the controller after it was made: only now can the primary button
    // become the sheet's Return button. Otherwise the dialog makes the first button, "Cancel", its
    // default as it shows.
    m_primary->setDefault(true);
    // Covers a list that arrived before the sheet was shown. If it arrives afterwards,
    // templatesLoaded() selects the first row instead.
    if (!m_templates.isEmpty() && selectedRow() < 0)
        m_table->selectRow(0);
    updateButtons();
}

int QHTemplateManagerViewController::selectedRow() const
{
    // Whole rows are selected one at a time, so this holds at most one entry; -1 stands for no
    // selection.
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// Returns a copy, so the caller's template stays intact when a reload replaces m_templates.
std::optional<QHTemplate> QHTemplateManagerViewController::selectedTemplate() const
{
    const int row = selectedRow();
    if (row < 0 || row >= m_templates.size())
        return std::nullopt;
    return m_templates[row];
}

void QHTemplateManagerViewController::templatesDidChange()
{
    // The folder is read on the pool; only the answer to the latest reading is shown.
    const quint64 reading = ++m_readings;
    // The path is fetched here and copied into the job, so the work on the pool needs neither the
    // shared store object nor this controller.
    const QString folder = QHTemplateStore::shared().directory();
    QPointer<QHTemplateManagerViewController> self(this);
    qhOffMain(
        this, [folder] { return QHTemplateStore::loadAll(folder); },
        [self, reading](QList<QHTemplate> templates) {
            if (self && reading == self->m_readings)
                self->templatesLoaded(std::move(templates));
        });
}

void QHTemplateManagerViewController::templatesLoaded(QList<QHTemplate> templates)
{
    const bool first = !m_loaded;
    m_loaded = true;
    // Must be read before the reset, which clears the selection. With three rows and row 1
    // selected, deleting it selects row 1 again, now the former row 2. Had row 2 been deleted, 2 <
    // 2 fails and nothing is selected.
    const int row = selectedRow();
    m_templates = std::move(templates);
    m_model->reset();
    // The row index stays; the selection does not follow a template. The first list to arrive
    // after the sheet appeared starts on its first row.
    if (row >= 0 && row < m_templates.size())
        m_table->selectRow(row);
    else if (first && m_appeared && !m_templates.isEmpty())
        m_table->selectRow(0);
    updateEmptyState();
    updateButtons();
    // Emitted last, so listeners find the new list, selection and button state in place.
    emit templatesApplied();
}

void QHTemplateManagerViewController::updateEmptyState()
{
    // Until the first list arrives the table stands empty, without a verdict.
    const bool empty = m_loaded && m_templates.isEmpty();
    // Set on each call, so the table returns once a first template has been created.
    m_table->setVisible(!empty);
    m_emptyState->setVisible(empty);
    if (empty) {
        m_emptyState->setText(m_mode == Mode::manager
                ? QStringLiteral("No templates yet.\nClick + above to create your first template.")
                : QStringLiteral("No templates yet.\nOpen the Template Manager (File ▸ Manage Templates) to create one."));
    }
}

void QHTemplateManagerViewController::updateButtons()
{
    // In the manager the primary button is "Done", which stays enabled. The toolbar buttons stay
    // enabled too; their actions check the selection themselves.
    if (m_mode == Mode::picker)
        m_primary->setEnabled(selectedTemplate().has_value());
}

void QHTemplateManagerViewController::showError(const std::exception &error)
{
    QHAlert alert;
    alert.style = QHAlert::Style::warning;
    // A QHError brings its own description and a recovery suggestion; any other exception has just
    // its what() text, shown without a second line.
    const auto *described = dynamic_cast<const QHError *>(&error);
    alert.messageText = described ? described->errorDescription() : QString::fromLocal8Bit(error.what());
    if (described)
        alert.informativeText = described->recoverySuggestion();
    // While the editor is open the alert is attached to it, since the window beneath is blocked by
    // the modal editor.
    qhBeginAlertSheet(alert, m_editorSheet ? static_cast<QWidget *>(m_editorSheet.data()) : this);
}

void QHTemplateManagerViewController::newTemplate()
{
    openEditor(std::nullopt);
}

void QHTemplateManagerViewController::editTemplate()
{
    if (const std::optional<QHTemplate> noteTemplate = selectedTemplate())
        openEditor(noteTemplate);
}

void QHTemplateManagerViewController::openEditor(const std::optional<QHTemplate> &noteTemplate)
{
    // Allows one editor at a time. m_editorSheet is a QPointer and turns null if the sheet is
    // destroyed elsewhere, so a stale pointer cannot block the next opening.
    if (!window()->isVisible() || m_editorSheet)
        return;
    m_editorSheet = new QHTemplateEditorSheet(noteTemplate, window());
    QPointer<QHTemplateManagerViewController> self(this);
    // Saving comes first and closing second: a store that throws leads to the alert and an early
    // return, with the editor untouched. The list is not updated here; the store's change
    // notification does that.
    m_editorSheet->onSave = [self](const QHTemplate &finished) {
        if (!self)
            return;
        try {
            QHTemplateStore::shared().save(finished);
        } catch (const std::exception &error) {
            // The editor stays open with the user's work.
            self->showError(error);
            return;
        }
        self->closeEditor();
    };
    m_editorSheet->onCancel = [self] {
        if (self)
            self->closeEditor();
    };
    // open() returns at once, unlike exec(), so the outcome arrives through the two callbacks
    // above.
    m_editorSheet->open();
}

void QHTemplateManagerViewController::closeEditor()
{
    if (!m_editorSheet)
        return;
    // Keeps a plain pointer because the member is cleared first, which makes a nested
    // closeEditor() return at once and lets openEditor() work again.
    QHTemplateEditorSheet *sheet = m_editorSheet;
    m_editorSheet = nullptr;
    sheet->onSave = {};
    sheet->onCancel = {};
    // done() hides the dialog directly. reject() is overridden in the editor to mean the user's
    // cancel, and would not close it.
    sheet->done(QDialog::Rejected);
    sheet->deleteLater();
}

void QHTemplateManagerViewController::duplicateTemplate()
{
    std::optional<QHTemplate> copy = selectedTemplate();
    if (!copy)
        return;
    // A fresh id makes the copy a template in its own right. The name is not checked for
    // duplicates: "Standup" becomes "Standup Copy", and copying that gives "Standup Copy Copy".
    // The selection stays on its row when the list reloads.
    copy->id = QUuid::createUuid();
    copy->name += QStringLiteral(" Copy");
    copy->createdDate = QDateTime::currentDateTimeUtc();
    copy->modifiedDate = copy->createdDate;
    try {
        QHTemplateStore::shared().save(*copy);
    } catch (const std::exception &error) {
        showError(error);
    }
}

void QHTemplateManagerViewController::deleteTemplate()
{
    const std::optional<QHTemplate> noteTemplate = selectedTemplate();
    if (!noteTemplate || !window()->isVisible())
        return;
    QHAlert alert;
    alert.messageText = QStringLiteral("Delete Template?");
    alert.informativeText
        = QStringLiteral("Are you sure you want to delete \"%1\"? This cannot be undone.").arg(noteTemplate->name);
    alert.style = QHAlert::Style::warning;
    alert.buttons = { QStringLiteral("Delete"), QStringLiteral("Cancel") };
    QPointer<QHTemplateManagerViewController> self(this);
    // The id is captured rather than the row, because the list may reload and shift while the
    // question is on screen.
    const QUuid id = noteTemplate->id;
    qhBeginAlertSheet(alert, this, [self, id](int answer) {
        // The answer is an index into alert.buttons: 0 is "Delete", and anything else leaves the
        // template alone.
        if (answer != 0)
            return;
        try {
            QHTemplateStore::shared().remove(id);
        } catch (const std::exception &error) {
            // The removal itself does not need the controller and goes ahead if it has been
            // destroyed meanwhile; reporting an error does need it.
            if (self)
                self->showError(error);
        }
    });
}

void QHTemplateManagerViewController::useTemplate()
{
    const std::optional<QHTemplate> noteTemplate = selectedTemplate();
    if (!noteTemplate)
        return;
    // The template and the callback are both copied before closing, because closing may destroy
    // this controller. No member may be used after closeSheet(). The callback runs last, so it can
    // put up a sheet of its own once this one is dismissed.
    const std::function<void(const QHTemplate &)> use = onUseTemplate;
    closeSheet();
    if (use)
        use(*noteTemplate);
}

void QHTemplateManagerViewController::closeSheet()
{
    // A surrounding dialog ends as rejected even after "Use Template"; the choice travels through
    // onUseTemplate and not through the dialog's result. Without a dialog the window is simply
    // closed.
    if (auto *dialog = qobject_cast<QDialog *>(window()))
        dialog->reject();
    else
        window()->close();
}

void QHTemplateManagerViewController::registerWithMainWindow()
{
    QHRootSplitViewController::TemplateSheets sheets;
    // Builds the controller without a parent and returns it for the caller to place in a sheet. In
    // manager mode the use callback is dropped, as nothing there would call it.
    sheets.templateChooser = [](bool manager, QHRootSplitViewController::TemplateUse use) -> QWidget * {
        auto *controller = new QHTemplateManagerViewController(manager ? Mode::manager : Mode::picker);
        if (!manager)
            controller->onUseTemplate = std::move(use);
        return controller;
    };
    // Also returned without a parent; the form receives the confirm callback before the caller
    // gets to show it.
    sheets.parameterForm = [](const QHTemplate &noteTemplate,
                               std::function<void(const QHRootSplitViewController::TemplateValues &)> confirm) -> QWidget * {
        auto *form = new QHTemplateParameterFormViewController(noteTemplate);
        form->onConfirm = std::move(confirm);
        return form;
    };
    QHRootSplitViewController::setTemplateSheets(std::move(sheets));
}
