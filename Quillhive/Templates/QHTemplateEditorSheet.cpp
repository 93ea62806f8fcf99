/*
 * Shows a dialog that edits a working copy of a template, starting from the given one or from
 * fresh defaults. Parameter edits reach that copy at once: the delegate's controls call back into
 * the sheet with their row, and text cells arrive through itemChanged. The other fields stay in
 * their widgets, or in m_selectedIcon for the icon, until Save gathers them. The parameter table
 * is rebuilt from the copy whenever its structure changes, and m_reloading keeps that rebuild from
 * being taken for user edits. Save and Cancel only call the owner's callbacks; closing the dialog
 * is left to the owner.
 */
#include "Quillhive/Templates/QHTemplateEditorSheet.h"

#include "Quillhive/Sidebar/QHIconPickerPopover.h"
#include "Quillhive/Templates/QHTemplateOptionsPopover.h"
#include "Quillhive/Themes/QHEditorColors.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The order is the table's column order, so the header labels and the widths in the constructor
// must follow it.
enum Column { nameColumn, labelColumn, typeColumn, optionsColumn, defaultColumn, requiredColumn };

// Both dates come from one clock reading, so a new template starts with equal created and modified
// times. The sheet's constructor uses this when it is given no template.
QHTemplate newTemplate()
{
    QHTemplate made;
    made.id = QUuid::createUuid();
    made.createdDate = QDateTime::currentDateTimeUtc();
    made.modifiedDate = made.createdDate;
    made.titleTemplate = QStringLiteral("{{title}}");
    made.bodyTemplate = QStringLiteral("# {{title}}\n\n{{cursor}}");
    return made;
}

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSize(12);
    font.setWeight(QFont::Medium);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QHEditorColors::secondaryLabel());
    label->setPalette(palette);
    return label;
}

QLineEdit *field(const QString &placeholder, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setPlaceholderText(placeholder);
    QFont font = edit->font();
    font.setPointSize(13);
    edit->setFont(font);
    return edit;
}

// The select types behave differently in several places that must agree: they get the options
// button, their Default cell is read-only, and commitCellEdit ignores text for that cell.
bool usesOptions(QHPropertyType type)
{
    return type == QHPropertyType::singleSelect || type == QHPropertyType::multiSelect;
}

// The property that carries a table control's row; its handlers find their parameter through it.
const char *const rowTag = "row";

// Gives -1 for a control without a usable tag. The sheet's handlers reject negative rows, so such
// a signal changes nothing.
int taggedRow(const QObject *control)
{
    bool ok = false;
    const int row = control->property(rowTag).toInt(&ok);
    return ok ? row : -1;
}

QFont sized(QFont font, int points)
{
    font.setPointSize(points);
    return font;
}

} // namespace

// The controls of the parameter table, made as the table's editors: the Type popup, the Options
// button or "Auto-tag" checkbox and the Required checkbox stay open on every row, and the text
// cells (the Default one among them) open when edited. Every control carries its row as a tag.
class QHTemplateEditorSheet::ParameterDelegate : public QStyledItemDelegate {
public:
    explicit ParameterDelegate(QHTemplateEditorSheet *sheet)
        : QStyledItemDelegate(sheet)
        , m_sheet(sheet)
    {
    }

    // These columns hold controls that stay open; they must be the same ones for which
    // reloadParameters opens persistent editors. The data and geometry overrides rely on this
    // split from the text cells.
    static bool hasControl(int column)
    {
        return column == typeColumn || column == optionsColumn || column == requiredColumn;
    }

    // Reads the parameter from the sheet's working copy, not from the model, so that copy must be
    // up to date before an editor is opened. The row check covers an index that has no parameter
    // behind it.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int row = index.row();
        const QList<QHTemplateParameter> &parameters = m_sheet->workingTemplate().parameters;
        if (row < 0 || row >= parameters.size())
            return nullptr;
        const QHTemplateParameter &parameter = parameters[row];
        QWidget *control = nullptr;
        switch (index.column()) {
        case typeColumn:
            control = typePopup(parameter, parent);
            break;
        case optionsColumn:
            control = optionsControl(parameter, parent);
            break;
        case requiredColumn: {
            auto *required = new QCheckBox(parent);
            // Set before the signal is connected, so that filling in the stored state does not
            // count as a change by the user.
            required->setChecked(parameter.required);
            QHTemplateEditorSheet *sheet = m_sheet;
            connect(required, &QCheckBox::toggled, sheet,
                [sheet, required](bool on) { sheet->paramRequiredChanged(taggedRow(required), on); });
            control = required;
            break;
        }
        default:
            // The base class makes a line edit for the text cells; its frame is dropped so that it
            // sits flush in the cell.
            control = QStyledItemDelegate::createEditor(parent, option, index);
            if (auto *field = qobject_cast<QLineEdit *>(control))
                field->setFrame(false);
            break;
        }
        // Tagged after creation, which is early enough because the handlers read the tag only when
        // their signal fires. A null control means that the cell shows its item's text.
        if (control)
            control->setProperty(rowTag, row);
        return control;
    }

    // The controls were filled by createEditor. The base version would overwrite their state with
    // the cell's own data, which does not hold the parameter's type or flags.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (!hasControl(index.column()))
            QStyledItemDelegate::setEditorData(editor, index);
    }

    // The controls change the working copy themselves; only text cells write into the table.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (!hasControl(index.column()))
            QStyledItemDelegate::setModelData(editor, model, index);
    }

    // Keys reach the open controls and, past them, the sheet (Escape cancels it); only the text
    // cells' fields take Tab, Return and Escape as edits of the table.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        // Returning false passes the event on untouched. With the base filter, a focused checkbox
        // or popup would treat Escape or Tab as the end of a cell edit.
        if (!qobject_cast<QLineEdit *>(object))
            return false;
        return QStyledItemDelegate::eventFilter(object, event);
    }

    void updateEditorGeometry(
        QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QRect cell = option.rect;
        const QSize hint = editor->sizeHint();
        // The control is never taller than its cell and is centred in it: a hint of 20 in a cell
        // 26 high leaves 6, so it starts 3 below the top.
        const int height = std::min(hint.height(), cell.height());
        const int top = cell.top() + (cell.height() - height) / 2;
        if (index.column() == requiredColumn) {
            editor->setGeometry(cell.left() + (cell.width() - hint.width()) / 2, top, hint.width(), height);
        } else if (index.column() == optionsColumn && qobject_cast<QCheckBox *>(editor)) {
            editor->setGeometry(cell.left() + 2, top, std::min(hint.width(), cell.width() - 2), height);
        } else if (index.column() == optionsColumn) {
            // The button fills the cell less 2 on each side; the lower bound keeps its width from
            // going negative in a very narrow column.
            editor->setGeometry(cell.left() + 2, top, std::max(0, cell.width() - 4), height);
        } else {
            editor->setGeometry(cell);
        }
    }

private:
    QWidget *typePopup(const QHTemplateParameter &parameter, QWidget *parent) const
    {
        auto *type = new QComboBox(parent);
        type->setFrame(false);
        // Each item carries its type as an int, so the handler reads the type from the item and
        // does not depend on its position in the list.
        for (QHPropertyType offered : offeredTypes())
            type->addItem(QHPropertyTypes::displayName(offered), int(offered));
        // A type that is not offered shows the first item and stays until another is picked.
        type->setCurrentIndex(std::max<qsizetype>(0, offeredTypes().indexOf(parameter.type)));
        QHTemplateEditorSheet *sheet = m_sheet;
        // activated is emitted only when the user picks an item, so setting the index above does
        // not trigger it. It is also emitted when the item already shown is picked, which is how a
        // type that is not offered can be replaced by the first one.
        connect(type, &QComboBox::activated, sheet, [sheet, type](int index) {
            const QVariant chosen = type->itemData(index);
            if (index >= 0 && chosen.isValid())
                sheet->paramTypeChanged(taggedRow(type), QHPropertyType(chosen.toInt()));
        });
        return type;
    }

    // Returns null for types with nothing to set here; no editor opens then, and the dash that
    // reloadParameters put in the cell stays visible.
    QWidget *optionsControl(const QHTemplateParameter &parameter, QWidget *parent) const
    {
        QHTemplateEditorSheet *sheet = m_sheet;
        if (usesOptions(parameter.type)) {
            auto *button = new QPushButton(QStringLiteral("Edit (%1)…").arg(parameter.options.size()), parent);
            button->setFont(sized(button->font(), 11));
            // Push buttons in a dialog are auto-default unless told otherwise, and a focused one
            // would take Return away from Save.
            button->setAutoDefault(false);
            connect(button, &QPushButton::clicked, sheet,
                [sheet, button] { sheet->editOptionsClicked(taggedRow(button)); });
            return button;
        }
        if (parameter.type == QHPropertyType::project) {
            auto *autoTag = new QCheckBox(QStringLiteral("Auto-tag"), parent);
            autoTag->setFont(sized(autoTag->font(), 11));
            autoTag->setChecked(parameter.autoTagNote);
            autoTag->setToolTip(QStringLiteral("Append #projects/<name> to the note body when this template is used."));
            connect(autoTag, &QCheckBox::toggled, sheet,
                [sheet, autoTag](bool on) { sheet->autoTagToggled(taggedRow(autoTag), on); });
            return autoTag;
        }
        return nullptr;
    }

    QHTemplateEditorSheet *m_sheet;
};

// Builds the widgets first and fills them from m_template at the end. reloadParameters comes last
// because it needs both the table and its delegate in place.
QHTemplateEditorSheet::QHTemplateEditorSheet(const std::optional<QHTemplate> &noteTemplate, QWidget *parent)
    : QDialog(parent)
    , m_template(noteTemplate ? *noteTemplate : newTemplate())
    , m_isNewTemplate(!noteTemplate)
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(m_isNewTemplate ? QStringLiteral("New Template") : QStringLiteral("Edit Template"));
    setMinimumSize(720, 720);
    resize(760, 760);

    // The form scrolls above the bottom bar when the sheet is shorter than its rows.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_form = new QScrollArea(this);
    m_form->setFrameShape(QFrame::NoFrame);
    m_form->setWidgetResizable(true);
    m_form->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_form->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *formContent = new QWidget(m_form);
    formContent->setAutoFillBackground(false);
    m_form->viewport()->setAutoFillBackground(false);
    m_form->setWidget(formContent);
    // The stretch gives the scroll area the spare height, while the button bar below keeps its
    // fixed height and stays in view.
    outer->addWidget(m_form, 1);
    auto *layout = new QVBoxLayout(formContent);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(4);
    // Widgets are created with the sheet as parent, but adding them to this layout moves them
    // under the scrolled content widget.
    layout->addWidget(caption(QStringLiteral("Name:"), this));
    m_name = field(QStringLiteral("Meeting Notes"), this);
    layout->addWidget(m_name);
    layout->addSpacing(8);
    layout->addWidget(caption(QStringLiteral("Description:"), this));
    m_description = field(QStringLiteral("Optional description"), this);
    layout->addWidget(m_description);
    layout->addSpacing(8);

    auto *iconRow = new QGridLayout;
    iconRow->setHorizontalSpacing(16);
    iconRow->setVerticalSpacing(4);
    iconRow->addWidget(caption(QStringLiteral("Icon:"), this), 0, 0);
    iconRow->addWidget(caption(QStringLiteral("Category:"), this), 0, 1);
    m_iconButton = new QToolButton(this);
    m_iconButton->setFixedSize(36, 36);
    m_iconButton->setIconSize(QSize(18, 18));
    m_iconButton->setToolTip(QStringLiteral("Choose icon"));
    m_iconButton->setAccessibleName(QStringLiteral("Template icon"));
    iconRow->addWidget(m_iconButton, 1, 0, Qt::AlignTop);
    m_category = field(QStringLiteral("Work (optional)"), this);
    iconRow->addWidget(m_category, 1, 1, Qt::AlignTop);
    iconRow->setColumnStretch(1, 1);
    layout->addLayout(iconRow);
    layout->addSpacing(8);

    layout->addWidget(caption(QStringLiteral("Title Template:"), this));
    m_titleTemplate = field(QStringLiteral("{{title}} — {{date:yyyy-MM-dd}}"), this);
    layout->addWidget(m_titleTemplate);
    auto *hint = new QLabel(
        QStringLiteral("Variables: {{date:yyyy-MM-dd}}, {{time:HH-mm}}, {{cursor}}, plus your parameters"), this);
    QFont hintFont = hint->font();
    hintFont.setPointSize(11);
    hint->setFont(hintFont);
    QPalette hintPalette = hint->palette();
    hintPalette.setColor(QPalette::WindowText, QHEditorColors::tertiaryLabel());
    hint->setPalette(hintPalette);
    layout->addWidget(hint);
    layout->addSpacing(8);

    layout->addWidget(caption(QStringLiteral("Body Template:"), this));
    m_body = new QPlainTextEdit(this);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSize(13);
    m_body->setFont(fixed);
    m_body->setFixedHeight(160);
    layout->addWidget(m_body);
    layout->addSpacing(8);

    auto *parameterRow = new QHBoxLayout;
    parameterRow->setSpacing(4);
    parameterRow->addWidget(caption(QStringLiteral("Parameters:"), this));
    parameterRow->addSpacing(4);
    // One entry per tool button. The tip also serves as object name and accessible name, and the
    // strings must stay Latin-1 because they are read with fromLatin1.
    const struct {
        const char *symbol;
        const char *tip;
        void (QHTemplateEditorSheet::*action)();
    } tools[] = {
        { "plus.circle", "Add Parameter", &QHTemplateEditorSheet::addParameter },
        { "minus.circle", "Remove Parameter", &QHTemplateEditorSheet::removeParameter },
    };
    for (const auto &tool : tools) {
        auto *button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(tool.tip));
        button->setIcon(QHSymbolImage::icon(QString::fromLatin1(tool.symbol)));
        button->setIconSize(QSize(14, 14));
        button->setFixedSize(20, 20);
        button->setAutoRaise(true);
        button->setToolTip(QString::fromLatin1(tool.tip));
        button->setAccessibleName(QString::fromLatin1(tool.tip));
        connect(button, &QToolButton::clicked, this, tool.action);
        parameterRow->addWidget(button);
    }
    parameterRow->addStretch();
    layout->addLayout(parameterRow);

    m_parameters = new QTableWidget(0, 6, this);
    m_parameters->setHorizontalHeaderLabels({ QStringLiteral("Variable Name"), QStringLiteral("Display Label"),
        QStringLiteral("Type"), QStringLiteral("Options"), QStringLiteral("Default"), QStringLiteral("Required") });
    // The widths add up to 610. At the minimum sheet width of 720, less 32 of margins, 688 is left
    // before scroll bars, and the last column stretches into the rest. Horizontal scrolling is
    // off, so wider columns could push Required out of reach.
    const int widths[] = { 110, 130, 100, 100, 110, 60 };
    for (int column = 0; column < 6; ++column)
        m_parameters->setColumnWidth(column, widths[column]);
    m_parameters->horizontalHeader()->setStretchLastSection(true);
    m_parameters->verticalHeader()->hide();
    m_parameters->verticalHeader()->setDefaultSectionSize(26);
    m_parameters->setAlternatingRowColors(true);
    m_parameters->setSelectionMode(QAbstractItemView::SingleSelection);
    m_parameters->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_parameters->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_parameters->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_parameters->setMinimumHeight(180);
    // Typing on a selected cell starts an edit too. Cells made without the editable flag ignore
    // all these triggers.
    m_parameters->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
        | QAbstractItemView::SelectedClicked | QAbstractItemView::AnyKeyPressed);
    // itemChanged is emitted for changes made by code as well as by the user, so the flag
    // separates the two.
    connect(m_parameters, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (!m_reloading)
            commitCellEdit(item);
    });
    m_parameters->setItemDelegate(new ParameterDelegate(this));
    layout->addWidget(m_parameters, 1);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(16, 0, 16, 0);
    bar->setSpacing(8);
    bar->addStretch();
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setAutoDefault(false);
    m_save = new QPushButton(QStringLiteral("Save"), this);
    // Return in one of the form's single-line fields presses Save; Cancel gives up auto-default
    // above so that it does not compete for the key.
    m_save->setDefault(true);
    bar->addWidget(m_cancel);
    bar->addWidget(m_save);
    auto *barWidget = new QWidget(this);
    barWidget->setFixedHeight(44);
    barWidget->setLayout(bar);
    outer->addWidget(barWidget);
    connect(m_save, &QPushButton::clicked, this, &QHTemplateEditorSheet::saveClicked);
    connect(m_cancel, &QPushButton::clicked, this, &QHTemplateEditorSheet::cancelClicked);
    connect(m_iconButton, &QToolButton::clicked, this, &QHTemplateEditorSheet::iconButtonClicked);
    // A second key for cancelling, beside Escape, which arrives through reject().
    auto *cancel = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period), this);
    connect(cancel, &QShortcut::activated, this, &QHTemplateEditorSheet::cancelClicked);

    m_name->setText(m_template.name);
    m_description->setText(m_template.description.value_or(QString()));
    m_selectedIcon = m_template.icon;
    // The placeholder goes in first because refreshIconButtonImage leaves the button alone when
    // the stored symbol has no image; without this line the button would then be blank.
    m_iconButton->setIcon(QHSymbolImage::icon(QStringLiteral("photo.badge.plus")));
    refreshIconButtonImage();
    m_category->setText(m_template.category.value_or(QString()));
    m_titleTemplate->setText(m_template.titleTemplate);
    m_body->setPlainText(m_template.bodyTemplate);
    reloadParameters();
}

// The order here is the order in the Type popup, and typePopup uses a type's position as the popup
// index. The list is static, so the returned reference stays valid.
const QList<QHPropertyType> &QHTemplateEditorSheet::offeredTypes()
{
    static const QList<QHPropertyType> types { QHPropertyType::text, QHPropertyType::number, QHPropertyType::date,
        QHPropertyType::dateTime, QHPropertyType::checkbox, QHPropertyType::singleSelect, QHPropertyType::multiSelect,
        QHPropertyType::url, QHPropertyType::project };
    return types;
}

// Characters are replaced one for one after lowercasing, so runs are not merged: " Due Date! "
// becomes "due_date_", and "Größe" becomes "gr__e". Empty input stays empty.
QString QHTemplateEditorSheet::variableName(const QString &text)
{
    static const QRegularExpression other(QStringLiteral("[^a-z0-9_]"));
    QString name = text.trimmed().toLower();
    name.replace(other, QStringLiteral("_"));
    return name;
}

QHIconPickerPopover *QHTemplateEditorSheet::iconPickerPopover() const
{
    return m_iconPicker;
}

QHTemplateOptionsPopover *QHTemplateEditorSheet::optionsPopover() const
{
    return m_optionsPopover;
}

// With no icon chosen, the placeholder symbol is shown.
void QHTemplateEditorSheet::refreshIconButtonImage()
{
    const QString symbol = m_selectedIcon.value_or(QStringLiteral("photo.badge.plus"));
    // A name the icon map lacks keeps the image as it was.
    const QIcon image = QHSymbolImage::icon(symbol);
    if (!image.isNull())
        m_iconButton->setIcon(image);
}

// A picker that is still open is closed first, so a second click replaces it. The choice goes into
// m_selectedIcon and the button only; the template receives it in saveClicked.
void QHTemplateEditorSheet::iconButtonClicked()
{
    if (m_iconPicker)
        m_iconPicker->close();
    m_iconPicker = new QHIconPickerPopover(m_selectedIcon, std::nullopt, this);
    m_iconPicker->setAttribute(Qt::WA_DeleteOnClose);
    // The callback belongs to the popover, so it checks that the sheet still exists before
    // touching it.
    QPointer<QHTemplateEditorSheet> self(this);
    m_iconPicker->onSelection = [self](const std::optional<QString> &symbol, const std::optional<QString> &) {
        if (!self)
            return;
        self->m_selectedIcon = symbol;
        self->refreshIconButtonImage();
    };
    m_iconPicker->showRelativeTo(m_iconButton->rect(), m_iconButton, Qt::BottomEdge);
}

// Rebuilds every row from the working copy, and must run after any change to the list or to a
// parameter's type. Text still being typed in an open cell is not in the copy yet, so addParameter
// and removeParameter call endEditing first.
void QHTemplateEditorSheet::reloadParameters()
{
    m_reloading = true;
    // Read before the rows are removed, since removing them clears the selection.
    const QModelIndexList selected = m_parameters->selectionModel()->selectedRows();
    const int selectedRow = selected.isEmpty() ? -1 : selected.first().row();
    const QList<QHTemplateParameter> &parameters = m_template.parameters;
    // Removing the rows closes their controls; every row is built afresh.
    m_parameters->setRowCount(0);
    m_parameters->setRowCount(int(parameters.size()));
    // Makes an item without the editable flag, so that a double click or key press does not open a
    // text field in its cell. Persistent editors can still be opened on it.
    const auto fixed = [] {
        auto *item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        return item;
    };
    for (int row = 0; row < parameters.size(); ++row) {
        const QHTemplateParameter &parameter = parameters[row];
        m_parameters->setItem(row, nameColumn, new QTableWidgetItem(parameter.name));
        m_parameters->setItem(row, labelColumn, new QTableWidgetItem(parameter.label));
        m_parameters->setItem(row, typeColumn, fixed());
        m_parameters->setItem(row, requiredColumn, fixed());

        QTableWidgetItem *options = fixed();
        // The same types for which optionsControl returns no control; the two conditions must stay
        // in step, or a dash would sit behind a control or the cell would be empty.
        if (!usesOptions(parameter.type) && parameter.type != QHPropertyType::project) {
            options->setText(QStringLiteral("—"));
            options->setTextAlignment(Qt::AlignCenter);
            options->setForeground(QHEditorColors::tertiaryLabel());
        }
        m_parameters->setItem(row, optionsColumn, options);

        // Defaults of the select types change only through the options popover.
        QTableWidgetItem *defaultItem = usesOptions(parameter.type) ? fixed() : new QTableWidgetItem;
        defaultItem->setText(parameter.defaultValue);
        // The dash is for display only. The cell is read-only and commitCellEdit skips the Default
        // of select types, so it does not end up as the stored value.
        if (usesOptions(parameter.type) && parameter.defaultValue.isEmpty()) {
            defaultItem->setText(QStringLiteral("—"));
            defaultItem->setForeground(QHEditorColors::tertiaryLabel());
        }
        m_parameters->setItem(row, defaultColumn, defaultItem);

        // Opened once the row's items exist, because the editor is opened on an item and item() is
        // null for a cell that has none.
        for (const int column : { int(typeColumn), int(optionsColumn), int(requiredColumn) })
            m_parameters->openPersistentEditor(m_parameters->item(row, column));
    }
    // The selection is kept by position. With three rows, removing row 0 selects the row that
    // moved up into its place, while removing row 2 leaves nothing selected, since 2 is no longer
    // below the new size of 2.
    if (selectedRow >= 0 && selectedRow < parameters.size())
        m_parameters->selectRow(selectedRow);
    m_reloading = false;
}

// Stores the edited text of one cell in the working copy. Table row and list index are the same
// number, which holds because each change to the list is followed by a reload.
void QHTemplateEditorSheet::commitCellEdit(QTableWidgetItem *item)
{
    const int row = item->row();
    if (row < 0 || row >= m_template.parameters.size())
        return;
    QHTemplateParameter &parameter = m_template.parameters[row];
    const QString trimmed = item->text().trimmed();
    switch (item->column()) {
    case nameColumn:
        parameter.name = variableName(trimmed);
        // The cell is rewritten to show the name actually stored, such as "due_date" for a typed
        // "Due Date". Setting the text emits itemChanged again, and the flag stops that from
        // coming back in here.
        if (item->text() != parameter.name) {
            m_reloading = true;
            item->setText(parameter.name);
            m_reloading = false;
        }
        break;
    case labelColumn:
        parameter.label = trimmed;
        break;
    case defaultColumn:
        // The Default of a select type belongs to the options popover, so cell text is not taken
        // over for it.
        if (!usesOptions(parameter.type))
            parameter.defaultValue = trimmed;
        break;
    default:
        break;
    }
}

// Brings half-typed cell text into the working copy before code reads or rebuilds it; the commit
// travels through setModelData and itemChanged to commitCellEdit.
void QHTemplateEditorSheet::endEditing()
{
    // Moving the current cell commits an open editor.
    bool editing = false;
    // Looks for line edits only, since the controls that stay open are checkboxes, buttons and
    // popups without a text field. Visibility matters because a closed editor is hidden at once
    // but deleted later.
    for (const QLineEdit *editor : m_parameters->viewport()->findChildren<QLineEdit *>())
        editing = editing || editor->isVisible();
    if (editing) {
        const QModelIndex current = m_parameters->currentIndex();
        m_parameters->setCurrentIndex(QModelIndex());
        // Puts the current cell back where it was, so the caller can go on with the same row.
        m_parameters->setCurrentIndex(current);
    }
}

// Commits the open cell first, because the reload destroys its editor and the typed text would be
// lost.
void QHTemplateEditorSheet::addParameter()
{
    endEditing();
    // Numbered by the count after adding: with two parameters present, the new one is "param3",
    // labelled "Parameter 3".
    const qsizetype number = m_template.parameters.size() + 1;
    QHTemplateParameter parameter;
    parameter.id = QUuid::createUuid();
    parameter.name = QStringLiteral("param%1").arg(number);
    parameter.label = QStringLiteral("Parameter %1").arg(number);
    m_template.parameters.append(parameter);
    reloadParameters();
    const int row = int(m_template.parameters.size()) - 1;
    // Selected after the reload, which restores the earlier selection; this replaces it with the
    // new last row and brings that into view.
    m_parameters->selectRow(row);
    m_parameters->scrollToItem(m_parameters->item(row, nameColumn));
}

// Does nothing when no row is selected. The open edit is committed before the list shrinks, while
// row numbers still match their parameters.
void QHTemplateEditorSheet::removeParameter()
{
    endEditing();
    const QModelIndexList selected = m_parameters->selectionModel()->selectedRows();
    if (selected.isEmpty() || selected.first().row() >= m_template.parameters.size())
        return;
    m_template.parameters.removeAt(selected.first().row());
    reloadParameters();
}

// Needs a full reload because the type decides what the Options cell holds and whether Default can
// be edited. The parameter's options and default value are left as they are.
void QHTemplateEditorSheet::paramTypeChanged(int row, QHPropertyType type)
{
    if (row < 0 || row >= m_template.parameters.size())
        return;
    m_template.parameters[row].type = type;
    reloadParameters();
}

// No reload is needed here or in paramRequiredChanged: the checkbox already shows the new state
// and no other cell depends on it.
void QHTemplateEditorSheet::autoTagToggled(int row, bool on)
{
    if (row >= 0 && row < m_template.parameters.size())
        m_template.parameters[row].autoTagNote = on;
}

void QHTemplateEditorSheet::paramRequiredChanged(int row, bool on)
{
    if (row >= 0 && row < m_template.parameters.size())
        m_template.parameters[row].required = on;
}

// Opens the popover on the row's current options and default. Nothing changes until it calls
// onSave, which then writes both values together.
void QHTemplateEditorSheet::editOptionsClicked(int row)
{
    if (row < 0 || row >= m_template.parameters.size())
        return;
    const QHTemplateParameter parameter = m_template.parameters[row];
    if (m_optionsPopover)
        m_optionsPopover->close();
    m_optionsPopover = new QHTemplateOptionsPopover(
        parameter.options, parameter.defaultValue, parameter.type == QHPropertyType::multiSelect, this);
    m_optionsPopover->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QHTemplateEditorSheet> self(this);
    m_optionsPopover->onSave = [self, row](const QStringList &options, const QString &defaultValue) {
        // Checked when the popover saves, not when it opens, since the sheet may be gone or the
        // list shorter by then.
        if (!self || row >= self->m_template.parameters.size())
            return;
        self->m_template.parameters[row].options = options;
        self->m_template.parameters[row].defaultValue = defaultValue;
        // Rebuilds the row so that the count on its button and the Default cell show the saved
        // values.
        self->reloadParameters();
    };
    // The popover points at the row's options button, or at the whole table when the cell has no
    // widget.
    QWidget *anchor = m_parameters->cellWidget(row, optionsColumn);
    if (anchor)
        m_optionsPopover->showRelativeTo(anchor->rect(), anchor, Qt::BottomEdge);
    else
        m_optionsPopover->showRelativeTo(m_parameters->rect(), m_parameters, Qt::BottomEdge);
}

// Copies the fields into the working copy and hands the owner a copy of it. endEditing comes first
// so that a cell still being typed in is included. The title and body templates are taken exactly
// as typed.
void QHTemplateEditorSheet::saveClicked()
{
    endEditing();
    m_template.name = m_name->text().trimmed();
    const QString description = m_description->text();
    // An empty field is stored as no value rather than as an empty string; the constructor turns
    // no value back into empty text.
    m_template.description = description.isEmpty() ? std::nullopt : std::optional<QString>(description);
    m_template.icon = m_selectedIcon;
    const QString category = m_category->text();
    m_template.category = category.isEmpty() ? std::nullopt : std::optional<QString>(category.trimmed());
    m_template.titleTemplate = m_titleTemplate->text();
    m_template.bodyTemplate = m_body->toPlainText();
    m_template.modifiedDate = QDateTime::currentDateTimeUtc();
    // A name that is empty after trimming blocks the save: onSave is not called, the name field
    // gets the focus and the sheet stays open. Values already copied do no more than wait in the
    // working copy, and the next Save overwrites them from the fields.
    if (m_template.name.isEmpty()) {
        m_name->setFocus();
        QApplication::beep();
        return;
    }
    if (onSave)
        onSave(QHTemplate(m_template));
}

// Edits made so far are not undone in the working copy; they simply are not passed to the owner.
void QHTemplateEditorSheet::cancelClicked()
{
    if (onCancel)
        onCancel();
}

// QDialog calls this for Escape and for the window's close button. The base version is not called,
// so the dialog does not hide itself and the owner decides in onCancel, as with the Cancel button.
void QHTemplateEditorSheet::reject()
{
    cancelClicked();
}
