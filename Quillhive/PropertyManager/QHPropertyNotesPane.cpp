#include "QHPropertyNotesPane.h"

#include "QHCore/Properties/QHMultiSelectValue.h"
#include "QHCore/Properties/QHPropertyValueText.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/PropertyManager/QHPropertyManagerViewController.h"
#include "Quillhive/Themes/QHEditorColors.h"
#include "Quillhive/Themes/QHTheme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>

using QHPropertyRewriter::NoteGroup;
using QHPropertyRewriter::NoteUse;

namespace {

// Item data: the group's index, and for a note row its index inside the group.
constexpr int groupRole = Qt::UserRole + 1;
constexpr int noteRole = Qt::UserRole + 2;

std::function<void(const QUuid &)> &noteOpening()
{
    static std::function<void(const QUuid &)> open;
    return open;
}

QString notesCount(qsizetype n)
{
    return QString::number(n) + (n == 1 ? QStringLiteral(" note") : QStringLiteral(" notes"));
}

QColor groupColour(const NoteGroup::Kind &kind)
{
    if (const auto *plain = std::get_if<NoteGroup::Plain>(&kind)) {
        switch (*plain) {
        case NoteGroup::Plain::notInList:
        case NoteGroup::Plain::otherValues:
            return QHEditorColors::systemPurple();
        case NoteGroup::Plain::noValue:
            return QHEditorColors::secondaryLabel();
        case NoteGroup::Plain::breaksRules:
            return QHTheme::shared().color(QHColorRole::admonitionWarning);
        case NoteGroup::Plain::withValue:
            break;
        }
    }
    return QApplication::palette().color(QPalette::Text);
}

QLabel *emptyLabel()
{
    auto *label = new QLabel;
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QHEditorColors::tertiaryLabel());
    label->setPalette(palette);
    QFont font = label->font();
    font.setPointSizeF(13);
    label->setFont(font);
    return label;
}

} // namespace

void QHPropertyNotesOutlineView::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && onReturn) {
        onReturn();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void QHPropertyNotesPane::setNoteOpening(std::function<void(const QUuid &)> open)
{
    noteOpening() = std::move(open);
}

QHPropertyNotesPane::QHPropertyNotesPane(QWidget *parent)
    : QWidget(parent)
    , m_countLabel(new QLabel)
    , m_split(new QSplitter(Qt::Vertical))
    , m_outline(new QHPropertyNotesOutlineView)
    , m_model(new QStandardItemModel(this))
    , m_listEmptyLabel(emptyLabel())
    , m_previewTitle(new QLabel)
    , m_previewEmptyLabel(emptyLabel())
    , m_openButton(new QPushButton(QStringLiteral("Open")))
{
    setMinimumWidth(100);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(qhPropertyManagerPaneHeader(QStringLiteral("In Notes"), { m_countLabel }));

    // The list, its empty text over it.
    auto *listArea = new QWidget;
    auto *listLayout = new QGridLayout(listArea);
    listLayout->setContentsMargins(0, 0, 0, 0);
    m_outline->setModel(m_model);
    m_outline->setAlternatingRowColors(true);
    m_outline->setSelectionMode(QAbstractItemView::SingleSelection);
    m_outline->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_outline->setIndentation(10);
    m_outline->setUniformRowHeights(true);
    m_outline->setExpandsOnDoubleClick(false);
    m_outline->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_outline->setFrameShape(QFrame::NoFrame);
    m_model->setHorizontalHeaderLabels({ QStringLiteral("Note"), QStringLiteral("Value"), QStringLiteral("Modified") });
    m_outline->header()->resizeSection(0, 170);
    m_outline->header()->resizeSection(1, 100);
    m_outline->header()->resizeSection(2, 80);
    m_outline->onReturn = [this] { openPreviewed(); };
    connect(m_outline, &QTreeView::doubleClicked, this, &QHPropertyNotesPane::activated);
    connect(m_outline, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
        if (!m_reloading && !index.parent().isValid() && index.row() < m_groups.size())
            m_collapsed.insert(m_groups[index.row()].kind);
    });
    connect(m_outline, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        if (!m_reloading && !index.parent().isValid() && index.row() < m_groups.size())
            m_collapsed.remove(m_groups[index.row()].kind);
    });
    connect(m_outline->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &QHPropertyNotesPane::selectionChanged);
    listLayout->addWidget(m_outline, 0, 0);
    listLayout->addWidget(m_listEmptyLabel, 0, 0, Qt::AlignCenter);
    m_listEmptyLabel->setText(QStringLiteral("Select a property to see its notes"));

    // The preview: the note's title and Open, or the hint.
    auto *previewArea = new QWidget;
    auto *previewLayout = new QVBoxLayout(previewArea);
    auto *titleRow = new QHBoxLayout;
    QFont titleFont = m_previewTitle->font();
    titleFont.setBold(true);
    m_previewTitle->setFont(titleFont);
    m_previewTitle->setTextInteractionFlags(Qt::TextSelectableByMouse);
    titleRow->addWidget(m_previewTitle, 1);
    titleRow->addWidget(m_openButton);
    previewLayout->addLayout(titleRow);
    previewLayout->addWidget(m_previewEmptyLabel, 1);
    previewLayout->addStretch();
    m_previewEmptyLabel->setText(QStringLiteral("Select a note to preview it"));
    connect(m_openButton, &QPushButton::clicked, this, &QHPropertyNotesPane::openPreviewed);

    m_split->addWidget(listArea);
    m_split->addWidget(previewArea);
    m_split->setChildrenCollapsible(false);
    m_split->setHandleWidth(1);
    m_split->setStretchFactor(0, 0);
    m_split->setStretchFactor(1, 1);
    listArea->setMinimumHeight(90);
    previewArea->setMinimumHeight(160);
    connect(m_split, &QSplitter::splitterMoved, this, [this](int position) {
        if (m_listHeightApplied && position >= 89)
            QHUserDefaults::standard().setDouble(listHeightKey, position);
    });
    layout->addWidget(m_split, 1);
    preview(std::nullopt);
}

void QHPropertyNotesPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Once the split has its height.
    QTimer::singleShot(0, this, &QHPropertyNotesPane::applyListHeight);
}

void QHPropertyNotesPane::applyListHeight()
{
    const int height = m_split->height();
    const std::optional<QJsonValue> stored = QHUserDefaults::standard().object(listHeightKey);
    const double wanted = stored && stored->isDouble() ? stored->toDouble() : 0.4 * height;
    const int list = std::max(90, std::min(height - 160, int(wanted)));
    m_split->setSizes({ list, std::max(0, height - list - m_split->handleWidth()) });
    m_listHeightApplied = true;
}

void QHPropertyNotesPane::show(const std::optional<QHPropertyDefinition> &definition,
    const QList<NoteUse> &uses, bool fetched)
{
    const auto idOf = [](const std::optional<QHPropertyDefinition> &d) { return d ? std::optional(d->id) : std::nullopt; };
    if (idOf(definition) != idOf(m_definition)) {
        m_collapsed.clear();
        preview(std::nullopt);
    }
    m_definition = definition;
    if (!definition) {
        m_groups.clear();
        m_countLabel->clear();
        m_listEmptyLabel->setText(QStringLiteral("Select a property to see its notes"));
        m_listEmptyLabel->setVisible(true);
        reloadOutlineKeepingSelection();
        return;
    }
    m_groups = uses.isEmpty() ? QList<NoteGroup>() : QHPropertyRewriter::noteGroups(uses, *definition, QLocale::system());
    const qsizetype counted = std::count_if(uses.begin(), uses.end(), [](const NoteUse &use) { return use.hasValue(); });
    m_countLabel->setText(counted ? QString::number(counted) : QString());
    m_listEmptyLabel->setText(QStringLiteral("No note has this property"));
    m_listEmptyLabel->setVisible(uses.isEmpty() && fetched);
    reloadOutlineKeepingSelection();
}

void QHPropertyNotesPane::reloadOutlineKeepingSelection()
{
    std::optional<Kind> selectedKind;
    const QModelIndexList selected = m_outline->selectionModel()->selectedRows();
    if (!selected.isEmpty() && selected.first().parent().isValid())
        selectedKind = m_groups.value(selected.first().parent().row()).kind;

    m_reloading = true;
    m_model->removeRows(0, m_model->rowCount());
    const QLocale locale = QLocale::system();
    const bool multi = m_definition && m_definition->type == QHPropertyType::multiSelect;
    const bool single = m_definition && m_definition->type == QHPropertyType::singleSelect;
    const QColor secondary = QHEditorColors::secondaryLabel();
    for (int g = 0; g < m_groups.size(); ++g) {
        const NoteGroup &group = m_groups[g];
        auto *title = new QStandardItem(group.title());
        QFont bold = title->font();
        bold.setPointSizeF(12);
        bold.setWeight(QFont::DemiBold);
        title->setFont(bold);
        title->setForeground(groupColour(group.kind));
        title->setData(g, groupRole);
        title->setSelectable(false);
        auto *count = new QStandardItem(notesCount(group.notes.size()));
        count->setForeground(secondary);
        count->setSelectable(false);
        auto *empty = new QStandardItem;
        empty->setSelectable(false);
        const bool optionGroup = std::holds_alternative<NoteGroup::Option>(group.kind);
        for (int n = 0; n < group.notes.size(); ++n) {
            const NoteUse &use = group.notes[n];
            const bool dim = use.isTrashed || use.isArchived;
            QString name = use.title;
            if (use.isTrashed)
                name += QStringLiteral(" (Trash)");
            else if (use.isArchived)
                name += QStringLiteral(" (Archived)");
            auto *note = new QStandardItem(name);
            QString value;
            if (!(single && optionGroup))
                value = multi ? QHMultiSelectValue::parse(use.value).join(QStringLiteral(", ")) : use.value;
            auto *valueItem = new QStandardItem(value);
            auto *modified = new QStandardItem(use.modified.isValid() ? locale.toString(use.modified.toLocalTime(), QStringLiteral("d MMM yy")) : QString());
            modified->setForeground(secondary);
            if (dim) {
                note->setForeground(secondary);
                valueItem->setForeground(secondary);
            }
            if (use.isTrashed) {
                for (QStandardItem *item : { note, valueItem, modified })
                    item->setToolTip(QStringLiteral("In the Trash: restore it to open it"));
            } else if (m_definition) {
                if (const std::optional<QString> issue = QHPropertyValueText::issue(use.value, *m_definition, locale)) {
                    note->setToolTip(m_definition->name + QStringLiteral(": ") + *issue);
                    note->setData(QHTheme::shared().color(QHColorRole::admonitionWarning), Qt::DecorationRole);
                }
            }
            for (QStandardItem *item : { note, valueItem, modified }) {
                item->setData(g, groupRole);
                item->setData(n, noteRole);
            }
            title->appendRow({ note, valueItem, modified });
        }
        m_model->appendRow({ title, count, empty });
    }
    for (int g = 0; g < m_groups.size(); ++g) {
        if (!m_collapsed.contains(m_groups[g].kind))
            m_outline->expand(m_model->index(g, 0));
    }
    m_reloading = false;

    if (!m_previewed)
        return;
    std::optional<QModelIndex> chosen;
    for (int g = 0; g < m_groups.size() && !(chosen && selectedKind && m_groups[chosen->parent().row()].kind == *selectedKind); ++g) {
        for (int n = 0; n < m_groups[g].notes.size(); ++n) {
            if (m_groups[g].notes[n].id != m_previewed->id)
                continue;
            const QModelIndex index = m_model->index(n, 0, m_model->index(g, 0));
            if (!chosen || (selectedKind && m_groups[g].kind == *selectedKind))
                chosen = index;
            break;
        }
    }
    if (chosen)
        m_outline->selectionModel()->select(*chosen, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void QHPropertyNotesPane::selectionChanged()
{
    if (m_reloading)
        return;
    const QModelIndexList selected = m_outline->selectionModel()->selectedRows();
    if (selected.isEmpty() || !selected.first().parent().isValid())
        return;
    const int g = selected.first().data(groupRole).toInt();
    const int n = selected.first().data(noteRole).toInt();
    if (g < m_groups.size() && n < m_groups[g].notes.size())
        preview(m_groups[g].notes[n]);
}

void QHPropertyNotesPane::activated(const QModelIndex &index)
{
    const QModelIndex first = index.siblingAtColumn(0);
    if (!first.parent().isValid()) {
        m_outline->setExpanded(first, !m_outline->isExpanded(first));
        return;
    }
    openPreviewed();
}

void QHPropertyNotesPane::preview(const std::optional<NoteUse> &use)
{
    m_previewed = use;
    m_previewEmptyLabel->setVisible(!use);
    m_previewTitle->setVisible(bool(use));
    m_openButton->setVisible(bool(use));
    if (!use) {
        m_previewTitle->clear();
        m_openButton->setEnabled(false);
        return;
    }
    m_previewTitle->setText(use->title
        + (use->isTrashed ? QStringLiteral(" (Trash)") : use->isArchived ? QStringLiteral(" (Archived)") : QString()));
    m_openButton->setEnabled(!use->isTrashed);
    m_openButton->setToolTip(use->isTrashed ? QStringLiteral("In the Trash: restore it to open it")
                                            : QStringLiteral("Open the note in the main window, at its top"));
}

void QHPropertyNotesPane::openPreviewed()
{
    if (!m_previewed || m_previewed->isTrashed || !noteOpening()) {
        QApplication::beep();
        return;
    }
    noteOpening()(m_previewed->id);
}
