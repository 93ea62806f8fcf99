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
#include <QShortcut>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

enum Column { nameColumn, labelColumn, typeColumn, optionsColumn, defaultColumn, requiredColumn };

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

bool usesOptions(QHPropertyType type)
{
    return type == QHPropertyType::singleSelect || type == QHPropertyType::multiSelect;
}

// A cell widget holding one control, centred or at the leading edge.
QWidget *holder(QWidget *control, Qt::Alignment alignment)
{
    auto *cell = new QWidget;
    auto *layout = new QHBoxLayout(cell);
    layout->setContentsMargins(2, 0, 2, 0);
    control->setParent(cell);
    layout->addWidget(control, alignment == Qt::AlignCenter ? 0 : 1, alignment);
    return cell;
}

} // namespace

QHTemplateEditorSheet::QHTemplateEditorSheet(const std::optional<QHTemplate> &noteTemplate, QWidget *parent)
    : QDialog(parent)
    , m_template(noteTemplate ? *noteTemplate : newTemplate())
    , m_isNewTemplate(!noteTemplate)
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(m_isNewTemplate ? QStringLiteral("New Template") : QStringLiteral("Edit Template"));
    setMinimumSize(720, 720);
    resize(760, 760);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 0);
    layout->setSpacing(4);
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
    m_parameters->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
        | QAbstractItemView::SelectedClicked | QAbstractItemView::AnyKeyPressed);
    connect(m_parameters, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (!m_reloading)
            commitCellEdit(item);
    });
    layout->addWidget(m_parameters, 1);
    layout->addSpacing(12);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(8);
    bar->addStretch();
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setAutoDefault(false);
    m_save = new QPushButton(QStringLiteral("Save"), this);
    m_save->setDefault(true);
    bar->addWidget(m_cancel);
    bar->addWidget(m_save);
    auto *barWidget = new QWidget(this);
    barWidget->setFixedHeight(44);
    barWidget->setLayout(bar);
    layout->addWidget(barWidget);
    connect(m_save, &QPushButton::clicked, this, &QHTemplateEditorSheet::saveClicked);
    connect(m_cancel, &QPushButton::clicked, this, &QHTemplateEditorSheet::cancelClicked);
    connect(m_iconButton, &QToolButton::clicked, this, &QHTemplateEditorSheet::iconButtonClicked);
    auto *cancel = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period), this);
    connect(cancel, &QShortcut::activated, this, &QHTemplateEditorSheet::cancelClicked);

    m_name->setText(m_template.name);
    m_description->setText(m_template.description.value_or(QString()));
    m_selectedIcon = m_template.icon;
    m_iconButton->setIcon(QHSymbolImage::icon(QStringLiteral("photo.badge.plus")));
    refreshIconButtonImage();
    m_category->setText(m_template.category.value_or(QString()));
    m_titleTemplate->setText(m_template.titleTemplate);
    m_body->setPlainText(m_template.bodyTemplate);
    reloadParameters();
}

const QList<QHPropertyType> &QHTemplateEditorSheet::offeredTypes()
{
    static const QList<QHPropertyType> types { QHPropertyType::text, QHPropertyType::number, QHPropertyType::date,
        QHPropertyType::dateTime, QHPropertyType::checkbox, QHPropertyType::singleSelect, QHPropertyType::multiSelect,
        QHPropertyType::url, QHPropertyType::project };
    return types;
}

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

void QHTemplateEditorSheet::refreshIconButtonImage()
{
    const QString symbol = m_selectedIcon.value_or(QStringLiteral("photo.badge.plus"));
    // A name the icon map lacks keeps the image as it was.
    const QIcon image = QHSymbolImage::icon(symbol);
    if (!image.isNull())
        m_iconButton->setIcon(image);
}

void QHTemplateEditorSheet::iconButtonClicked()
{
    if (m_iconPicker)
        m_iconPicker->close();
    m_iconPicker = new QHIconPickerPopover(m_selectedIcon, std::nullopt, this);
    m_iconPicker->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QHTemplateEditorSheet> self(this);
    m_iconPicker->onSelection = [self](const std::optional<QString> &symbol, const std::optional<QString> &) {
        if (!self)
            return;
        self->m_selectedIcon = symbol;
        self->refreshIconButtonImage();
    };
    m_iconPicker->showRelativeTo(m_iconButton->rect(), m_iconButton, Qt::BottomEdge);
}

void QHTemplateEditorSheet::reloadParameters()
{
    m_reloading = true;
    const QList<QHTemplateParameter> &parameters = m_template.parameters;
    m_parameters->clearContents();
    m_parameters->setRowCount(int(parameters.size()));
    for (int row = 0; row < parameters.size(); ++row) {
        const QHTemplateParameter &parameter = parameters[row];
        m_parameters->setItem(row, nameColumn, new QTableWidgetItem(parameter.name));
        m_parameters->setItem(row, labelColumn, new QTableWidgetItem(parameter.label));

        auto *type = new QComboBox;
        type->setFrame(false);
        for (QHPropertyType offered : offeredTypes())
            type->addItem(QHPropertyTypes::displayName(offered), int(offered));
        type->setCurrentIndex(std::max<qsizetype>(0, offeredTypes().indexOf(parameter.type)));
        connect(type, &QComboBox::activated, this, [this, row, type](int index) {
            if (index >= 0)
                paramTypeChanged(row, QHPropertyType(type->itemData(index).toInt()));
        });
        m_parameters->setCellWidget(row, typeColumn, holder(type, Qt::AlignLeft | Qt::AlignVCenter));

        auto *blank = new QTableWidgetItem;
        blank->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_parameters->setItem(row, optionsColumn, blank);
        if (usesOptions(parameter.type)) {
            auto *button = new QPushButton(QStringLiteral("Edit (%1)…").arg(parameter.options.size()));
            QFont small = button->font();
            small.setPointSize(11);
            button->setFont(small);
            button->setAutoDefault(false);
            connect(button, &QPushButton::clicked, this, [this, row] { editOptionsClicked(row); });
            m_parameters->setCellWidget(row, optionsColumn, holder(button, Qt::AlignLeft | Qt::AlignVCenter));
        } else if (parameter.type == QHPropertyType::project) {
            auto *autoTag = new QCheckBox(QStringLiteral("Auto-tag"));
            QFont small = autoTag->font();
            small.setPointSize(11);
            autoTag->setFont(small);
            autoTag->setChecked(parameter.autoTagNote);
            autoTag->setToolTip(QStringLiteral("Append #projects/<name> to the note body when this template is used."));
            connect(autoTag, &QCheckBox::toggled, this, [this, row](bool on) {
                if (row < m_template.parameters.size())
                    m_template.parameters[row].autoTagNote = on;
            });
            m_parameters->setCellWidget(row, optionsColumn, holder(autoTag, Qt::AlignLeft | Qt::AlignVCenter));
        } else {
            blank->setText(QStringLiteral("—"));
            blank->setTextAlignment(Qt::AlignCenter);
            blank->setForeground(QHEditorColors::tertiaryLabel());
        }

        auto *defaultItem = new QTableWidgetItem(parameter.defaultValue);
        if (usesOptions(parameter.type)) {
            defaultItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            if (parameter.defaultValue.isEmpty()) {
                defaultItem->setText(QStringLiteral("—"));
                defaultItem->setForeground(QHEditorColors::tertiaryLabel());
            }
        }
        m_parameters->setItem(row, defaultColumn, defaultItem);

        auto *required = new QCheckBox;
        required->setChecked(parameter.required);
        connect(required, &QCheckBox::toggled, this, [this, row](bool on) {
            if (row < m_template.parameters.size())
                m_template.parameters[row].required = on;
        });
        m_parameters->setCellWidget(row, requiredColumn, holder(required, Qt::AlignCenter));
        auto *requiredItem = new QTableWidgetItem;
        requiredItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_parameters->setItem(row, requiredColumn, requiredItem);
        auto *typeItem = new QTableWidgetItem;
        typeItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_parameters->setItem(row, typeColumn, typeItem);
    }
    m_reloading = false;
}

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
        if (!usesOptions(parameter.type))
            parameter.defaultValue = trimmed;
        break;
    default:
        break;
    }
}

void QHTemplateEditorSheet::endEditing()
{
    // Moving the current cell commits an open editor.
    bool editing = false;
    for (const QLineEdit *editor : m_parameters->viewport()->findChildren<QLineEdit *>())
        editing = editing || editor->isVisible();
    if (editing) {
        const QModelIndex current = m_parameters->currentIndex();
        m_parameters->setCurrentIndex(QModelIndex());
        m_parameters->setCurrentIndex(current);
    }
}

void QHTemplateEditorSheet::addParameter()
{
    endEditing();
    const qsizetype number = m_template.parameters.size() + 1;
    QHTemplateParameter parameter;
    parameter.id = QUuid::createUuid();
    parameter.name = QStringLiteral("param%1").arg(number);
    parameter.label = QStringLiteral("Parameter %1").arg(number);
    m_template.parameters.append(parameter);
    reloadParameters();
    const int row = int(m_template.parameters.size()) - 1;
    m_parameters->selectRow(row);
    m_parameters->scrollToItem(m_parameters->item(row, nameColumn));
}

void QHTemplateEditorSheet::removeParameter()
{
    endEditing();
    const QModelIndexList selected = m_parameters->selectionModel()->selectedRows();
    if (selected.isEmpty() || selected.first().row() >= m_template.parameters.size())
        return;
    m_template.parameters.removeAt(selected.first().row());
    reloadParameters();
}

void QHTemplateEditorSheet::paramTypeChanged(int row, QHPropertyType type)
{
    if (row < 0 || row >= m_template.parameters.size())
        return;
    m_template.parameters[row].type = type;
    reloadParameters();
}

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
        if (!self || row >= self->m_template.parameters.size())
            return;
        self->m_template.parameters[row].options = options;
        self->m_template.parameters[row].defaultValue = defaultValue;
        self->reloadParameters();
    };
    QWidget *anchor = m_parameters->cellWidget(row, optionsColumn);
    if (anchor)
        m_optionsPopover->showRelativeTo(anchor->rect(), anchor, Qt::BottomEdge);
    else
        m_optionsPopover->showRelativeTo(m_parameters->rect(), m_parameters, Qt::BottomEdge);
}

void QHTemplateEditorSheet::saveClicked()
{
    endEditing();
    m_template.name = m_name->text().trimmed();
    const QString description = m_description->text();
    m_template.description = description.isEmpty() ? std::nullopt : std::optional<QString>(description);
    m_template.icon = m_selectedIcon;
    const QString category = m_category->text();
    m_template.category = category.isEmpty() ? std::nullopt : std::optional<QString>(category.trimmed());
    m_template.titleTemplate = m_titleTemplate->text();
    m_template.bodyTemplate = m_body->toPlainText();
    m_template.modifiedDate = QDateTime::currentDateTimeUtc();
    if (m_template.name.isEmpty()) {
        m_name->setFocus();
        QApplication::beep();
        return;
    }
    if (onSave)
        onSave(QHTemplate(m_template));
}

void QHTemplateEditorSheet::cancelClicked()
{
    if (onCancel)
        onCancel();
}

void QHTemplateEditorSheet::reject()
{
    cancelClicked();
}
