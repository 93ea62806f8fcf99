/*
 * Lists the notes that hold one property, grouped by value, and previews the selected one with its
 * properties open to editing. show() takes in the definition and its uses, rebuilds the tree from
 * m_groups and reselects the previewed note; a selection in the tree leads to preview(), which
 * loads text from the open document or, failing that, from the index row. Edits in the properties
 * block arrive as delegate calls, pass through changePreviewedNote() to the front matter router,
 * and end in a redraw of the block from what the note then holds. m_pendingProperty bridges the
 * time in which an added row is shown but not yet stored. m_reloading mutes the tree's signals
 * while its rows are rebuilt.
 */
#include "QHPropertyNotesPane.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/NoteFormat/QHFileAvailability.h"
#include "QHCore/NoteFormat/QHNoteWriteReport.h"
#include "QHCore/Properties/QHMultiSelectValue.h"
#include "QHCore/PropertyStores/QHPropertySchemaStore.h"
#include "QHCore/Rewrites/QHPropertyWriteQueue.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHCore/Properties/QHPropertyValueText.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Documents/QHDocumentServices.h"
#include "Quillhive/Documents/QHFrontMatterRouter.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/EditorLayout/macOSMarkupRenderer.h"
#include "Quillhive/PropertiesBlock/QHPropertiesBlockView.h"
#include "Quillhive/PropertyManager/QHPropertyManagerViewController.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Themes/QHEditorColors.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "Quillhive/Widgets/QHAlertSheet.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextFrame>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>

using QHPropertyRewriter::NoteGroup;
using QHPropertyRewriter::NoteUse;

namespace {

// Item data: the group's index, and for a note row its index inside the group.
constexpr int groupRole = Qt::UserRole + 1;
// Top-level rows carry groupRole alone; code that reads noteRole must first check that the row has
// a parent.
constexpr int noteRole = Qt::UserRole + 2;

// One opener shared by every pane, made on first use and returned by reference so that
// setNoteOpening() can replace it. Until it is set it is empty, and openPreviewed() tests for
// that.
QHPropertyNotesPane::NoteOpening &noteOpening()
{
    static QHPropertyNotesPane::NoteOpening open;
    return open;
}

// Null when there is no controller or the note is not open. Callers ask here first, because an
// open document can hold edits that the index row does not have yet.
QHDocument *openDocument(const QUuid &noteID)
{
    if (QHDocumentController *controller = QHDocumentController::shared())
        for (QHBaseDocument *open : controller->documents())
            if (auto *document = qobject_cast<QHDocument *>(open); document && document->noteID == noteID)
                return document;
    return nullptr;
}

// A failed fetch answers null just as an unknown note does, so callers show empty text or
// properties in both cases.
std::shared_ptr<QHNote> indexRow(const QUuid &noteID)
{
    try {
        QHFetchDescriptor<QHNote> descriptor;
        descriptor.predicate = QHPredicate::equal(QStringLiteral("id"), noteID);
        descriptor.fetchLimit = 1;
        const QList<std::shared_ptr<QHNote>> notes = QHModelContainer::shared().newContext()->fetch(descriptor);
        return notes.isEmpty() ? nullptr : notes.first();
    } catch (const QHModelError &) {
        return nullptr;
    }
}

QString notesCount(qsizetype n)
{
    return QString::number(n) + (n == 1 ? QStringLiteral(" note") : QStringLiteral(" notes"));
}

// Groups that stand for one option, and the plain withValue group, fall through to the normal text
// colour.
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

// Handles both the main Return key and the keypad's Enter. Without a handler the key goes on to
// the tree view's own treatment.
void QHPropertyNotesOutlineView::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && onReturn) {
        onReturn();
        return;
    }
    QTreeView::keyPressEvent(event);
}

// With both flags false the answer is false. In the Archive, an archived note stays in the list
// that is shown, since that list can hold it.
bool QHPropertyNotesPane::opensInAllNotes(const NoteUse &use, bool viewingTrash, bool viewingArchived)
{
    return viewingTrash || (viewingArchived && !use.isArchived);
}

void QHPropertyNotesPane::setNoteOpening(NoteOpening open)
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
    , m_previewText(new QHPropertyNotePreviewTextView)
    , m_block(new QHPropertiesBlockView)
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
    // The model has to be set before the selection model is connected further down: setModel()
    // gives the view a new selection model, and a connection to the earlier one would hear
    // nothing.
    m_outline->setModel(m_model);
    m_outline->setAlternatingRowColors(true);
    m_outline->setSelectionMode(QAbstractItemView::SingleSelection);
    m_outline->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_outline->setIndentation(10);
    m_outline->setUniformRowHeights(true);
    // activated() folds and unfolds groups on a double-click; with the view's own handling on as
    // well, the two would cancel out.
    m_outline->setExpandsOnDoubleClick(false);
    m_outline->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_outline->setFrameShape(QFrame::NoFrame);
    m_model->setHorizontalHeaderLabels({ QStringLiteral("Note"), QStringLiteral("Value"), QStringLiteral("Modified") });
    m_outline->header()->resizeSection(0, 170);
    m_outline->header()->resizeSection(1, 100);
    m_outline->header()->resizeSection(2, 80);
    m_outline->onReturn = [this] { openPreviewed(visiblePresentation()); };
    connect(m_outline, &QTreeView::doubleClicked, this, &QHPropertyNotesPane::activated);
    // Top-level rows are appended in the order of m_groups, so a row number is also a group index.
    // Folds are remembered by kind, not by row, and so survive a reload that moves the groups.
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
    // Shares the grid cell with the list, so the text lies over the empty tree and takes no room
    // of its own.
    listLayout->addWidget(m_listEmptyLabel, 0, 0, Qt::AlignCenter);
    m_listEmptyLabel->setText(QStringLiteral("Select a property to see its notes"));

    // The preview: the note's title and Open, its properties block above its text, or the hint.
    auto *previewArea = new QWidget;
    auto *previewLayout = new QGridLayout(previewArea);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->setSpacing(0);
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(12, 6, 8, 6);
    titleRow->setSpacing(8);
    QFont titleFont = m_previewTitle->font();
    titleFont.setPointSizeF(12);
    titleFont.setWeight(QFont::DemiBold);
    m_previewTitle->setFont(titleFont);
    // Keeps a title that contains markup, such as <b>, from being drawn as rich text.
    m_previewTitle->setTextFormat(Qt::PlainText);
    // The title's own width is ignored, so a long title is clipped instead of forcing the pane
    // wider.
    m_previewTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titleRow->addWidget(m_previewTitle, 1);
    titleRow->addWidget(m_openButton);
    previewLayout->addLayout(titleRow, 0, 0);
    previewLayout->addWidget(m_previewText, 1, 0);
    // Spans the title row and the text row. preview() shows either this hint or the other widgets,
    // not both.
    previewLayout->addWidget(m_previewEmptyLabel, 0, 0, 2, 1, Qt::AlignCenter);
    previewLayout->setRowStretch(1, 1);
    m_previewEmptyLabel->setText(QStringLiteral("Select a note to preview it"));
    connect(m_openButton, &QPushButton::clicked, this, [this] { openPreviewed(visiblePresentation()); });
    // The callback is stored in the text view, so it holds a guarded pointer and does nothing once
    // the pane is gone.
    const QPointer<QHPropertyNotesPane> self(this);
    m_previewText->onDoubleClick = [self](int index) {
        if (self)
            self->previewDoubleClicked(index);
    };
    // The block keeps a pointer to this pane, which the destructor must clear.
    m_block->setDelegate(this);
    m_previewText->setTopAccessoryView(m_block);
    appearanceChanged();
    QHNotificationCenter &center = QHNotificationCenter::defaultCenter();
    for (const QString &name : { qhThemeChanged, qhEditorSettingsChanged })
        center.addObserver(name, this, QHNotificationCenter::Delivery::mainThread, [this](const auto &) { appearanceChanged(); });

    m_split->addWidget(listArea);
    m_split->addWidget(previewArea);
    // A drag cannot fold either half away, so the minimum heights below hold. They match the 90
    // and 160 in applyListHeight() and should change together with them.
    m_split->setChildrenCollapsible(false);
    m_split->setHandleWidth(1);
    m_split->setStretchFactor(0, 0);
    m_split->setStretchFactor(1, 1);
    listArea->setMinimumHeight(90);
    previewArea->setMinimumHeight(160);
    // The handle's position is the height of the list above it. Nothing is stored before
    // applyListHeight() has run, so a move during the first layout cannot replace the user's
    // height.
    connect(m_split, &QSplitter::splitterMoved, this, [this](int position) {
        if (m_listHeightApplied && position >= 89)
            QHUserDefaults::standard().setDouble(listHeightKey, position);
    });
    layout->addWidget(m_split, 1);
    preview(std::nullopt);
}

// Runs at each showing, not just the first, so the stored height is applied again. The timer is
// bound to this pane and does not fire if the pane is destroyed first.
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
    // With a height of 600 and nothing stored, 0.4 gives 240, the limit is 440, and the list gets
    // 240 with 359 left under the 1-point handle. With a height of 200 the limit is 40, so the
    // list's minimum of 90 wins over the preview's 160.
    const int list = std::max(90, std::min(height - 160, int(wanted)));
    m_split->setSizes({ list, std::max(0, height - list - m_split->handleWidth()) });
    m_listHeightApplied = true;
}

void QHPropertyNotesPane::show(const std::optional<QHPropertyDefinition> &definition,
    const QList<NoteUse> &uses, bool fetched)
{
    const auto idOf = [](const std::optional<QHPropertyDefinition> &d) { return d ? std::optional(d->id) : std::nullopt; };
    // Only a change of property drops the folds and the preview. The same property shown again
    // with fresh uses keeps both, which lets the list refresh under the user.
    if (idOf(definition) != idOf(m_definition)) {
        m_collapsed.clear();
        preview(std::nullopt);
    }
    // Set before the reload, which reads the type from it to format values and check them.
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
    // Counts uses that have a value, not rows in the tree, so a note listed in several groups
    // counts once. Zero leaves the label blank.
    const qsizetype counted = std::count_if(uses.begin(), uses.end(), [](const NoteUse &use) { return use.hasValue(); });
    m_countLabel->setText(counted ? QString::number(counted) : QString());
    m_listEmptyLabel->setText(QStringLiteral("No note has this property"));
    // An empty list that has not been fetched yet shows no message, so notes still loading are not
    // reported as absent.
    m_listEmptyLabel->setVisible(uses.isEmpty() && fetched);
    reloadOutlineKeepingSelection();
}

void QHPropertyNotesPane::reloadOutlineKeepingSelection()
{
    std::optional<Kind> selectedKind;
    const QModelIndexList selected = m_outline->selectionModel()->selectedRows();
    if (!selected.isEmpty() && selected.first().parent().isValid())
        selectedKind = m_groups.value(selected.first().parent().row()).kind;

    // Removing rows clears the selection and expanding them raises signals; the flag keeps the
    // handlers from reading these as the user's actions.
    m_reloading = true;
    // Removes the rows instead of calling clear(), which would also drop the header labels.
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
        // Group rows cannot be selected, so a selection stands for a note.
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
            // In a single-select option group the title already names the value, so the cell stays
            // blank. Other groups can mix values and show each one; multi-select values are parsed
            // and joined with commas.
            if (!(single && optionGroup))
                value = multi ? QHMultiSelectValue::parse(use.value).join(QStringLiteral(", ")) : use.value;
            auto *valueItem = new QStandardItem(value);
            auto *modified = new QStandardItem(use.modified.isValid() ? locale.toString(use.modified.toLocalTime(), QStringLiteral("d MMM yy")) : QString());
            modified->setForeground(secondary);
            if (dim) {
                note->setForeground(secondary);
                valueItem->setForeground(secondary);
            }
            // A note in the Trash gets the restore hint in all three cells and is not checked
            // against the property's rules.
            if (use.isTrashed) {
                for (QStandardItem *item : { note, valueItem, modified })
                    item->setToolTip(QStringLiteral("In the Trash: restore it to open it"));
            } else if (m_definition) {
                if (const std::optional<QString> issue = QHPropertyValueText::issue(use.value, *m_definition, locale)) {
                    note->setToolTip(m_definition->name + QStringLiteral(": ") + *issue);
                    // A colour as decoration is drawn by the view as a small swatch before the
                    // title.
                    note->setData(QHTheme::shared().color(QHColorRole::admonitionWarning), Qt::DecorationRole);
                }
            }
            for (QStandardItem *item : { note, valueItem, modified }) {
                item->setData(g, groupRole);
                item->setData(n, noteRole);
            }
            // Notes hang under the first column's item, so parents and expansion have to be looked
            // up through column 0.
            title->appendRow({ note, valueItem, modified });
        }
        m_model->appendRow({ title, count, empty });
    }
    // Expanding needs valid indexes, so it waits until all the groups are in the model.
    for (int g = 0; g < m_groups.size(); ++g) {
        if (!m_collapsed.contains(m_groups[g].kind))
            m_outline->expand(m_model->index(g, 0));
    }
    m_reloading = false;

    if (!m_previewed)
        return;
    // A note may stand in more than one group. The first place found is kept as a fallback, and a
    // place in the group of selectedKind replaces it and ends the search.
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
    // Comes after m_reloading is cleared, on purpose: selectionChanged() then calls preview() with
    // the fresh use, which updates title and block but leaves text and scroll position alone. If
    // the note is no longer listed, nothing is selected and the preview stays.
    if (chosen)
        m_outline->selectionModel()->select(*chosen, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void QHPropertyNotesPane::selectionChanged()
{
    if (m_reloading)
        return;
    const QModelIndexList selected = m_outline->selectionModel()->selectedRows();
    // Losing the selection does not empty the preview; it keeps the last note until another is
    // chosen or the property changes.
    if (selected.isEmpty() || !selected.first().parent().isValid())
        return;
    const int g = selected.first().data(groupRole).toInt();
    const int n = selected.first().data(noteRole).toInt();
    if (g < m_groups.size() && n < m_groups[g].notes.size())
        preview(m_groups[g].notes[n]);
}

void QHPropertyNotesPane::activated(const QModelIndex &index)
{
    // The double-click may fall in any column, while expansion belongs to column 0. For a note
    // row, the first press has already selected and previewed it, so the previewed note is the one
    // to open.
    const QModelIndex first = index.siblingAtColumn(0);
    if (!first.parent().isValid()) {
        m_outline->setExpanded(first, !m_outline->isExpanded(first));
        return;
    }
    openPreviewed(visiblePresentation());
}


// ---- The preview's text view ----

QHPropertyNotePreviewTextView::QHPropertyNotePreviewTextView(QWidget *parent)
    : QTextEdit(parent)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoFillBackground(true);
    // The insets come from the root frame's margins instead. The top margin is zero because
    // fitTopAccessory() makes the room above the text with the viewport's margins.
    document()->setDocumentMargin(0);
    QTextFrameFormat frame = document()->rootFrame()->frameFormat();
    frame.setLeftMargin(sideInset);
    frame.setRightMargin(sideInset);
    frame.setTopMargin(0);
    frame.setBottomMargin(topInset);
    document()->rootFrame()->setFrameFormat(frame);
}

void QHPropertyNotePreviewTextView::setTopAccessoryView(QWidget *view)
{
    // A replaced accessory is detached, not deleted; whoever supplied it must then delete it.
    if (m_accessory && m_accessory != view)
        m_accessory->setParent(nullptr);
    m_accessory = view;
    if (view && view->parentWidget() != this)
        view->setParent(this);
    fitTopAccessory();
}

void QHPropertyNotePreviewTextView::fitTopAccessory()
{
    int room = topInset;
    if (m_accessory && !m_accessory->isHidden()) {
        // The accessory lies 6 points wider than the text column on each side.
        const int width = std::max(0, this->width() - 2 * sideInset - verticalScrollBar()->sizeHint().width()) + 12;
        // A widget without a height for its width answers -1, which is taken as 0 below. A height
        // of 40 makes the room 12 + 40 + 12 = 64.
        const int height = m_accessory->heightForWidth(width);
        m_accessory->setGeometry(sideInset - 6, topInset, width, std::max(0, height));
        room = topInset + std::max(0, height) + topAccessoryGap;
    }
    // Changing the margins resizes the viewport, which comes back here through resizeEvent().
    // Storing the new room first and stopping when it is unchanged ends that loop.
    if (room == m_accessoryHeight)
        return;
    m_accessoryHeight = room;
    setViewportMargins(0, room, 0, 0);
}

void QHPropertyNotePreviewTextView::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    fitTopAccessory();
}

void QHPropertyNotePreviewTextView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!onDoubleClick) {
        QTextEdit::mouseDoubleClickEvent(event);
        return;
    }
    // The event and cursorForPosition() both use viewport coordinates, so the room above the text
    // needs no correction.
    onDoubleClick(cursorForPosition(event->position().toPoint()).position());
}

// ---- The preview ----

QHPropertyNotesPane::~QHPropertyNotesPane()
{
    // The child widgets are deleted by the QWidget base, after the delegate part of this object
    // has been destroyed, so the block must not call back from then on.
    m_block->setDelegate(nullptr);
}

std::pair<QString, bool> QHPropertyNotesPane::limitedText(const QString &text)
{
    // A user-perceived character takes at least one UTF-16 unit, so a text within the limit in
    // units is within it in characters, and the slow walk is spared.
    if (text.size() <= previewLimit)
        return { text, false };
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    qsizetype counted = 0;
    qsizetype end = text.size();
    while (characters.toNextBoundary() >= 0) {
        if (++counted == previewLimit) {
            end = characters.position();
            break;
        }
    }
    // A text of many units can still have few enough characters; it comes back whole, also when
    // the limit falls exactly on its end.
    if (counted < previewLimit || end >= text.size())
        return { text, false };
    QString kept = text.left(end);
    // Were the limit 4, "ab\ncd" would be kept as "ab\nc" and cut back to "ab". A text with no
    // line feed in the kept part stays cut in mid-line.
    if (const qsizetype lineFeed = kept.lastIndexOf(u'\n'); lineFeed >= 0)
        kept.truncate(lineFeed);
    return { kept, true };
}

void QHPropertyNotesPane::preview(const std::optional<NoteUse> &use)
{
    m_previewEmptyLabel->setVisible(!use);
    m_previewTitle->setVisible(bool(use));
    m_openButton->setVisible(bool(use));
    m_previewText->setVisible(bool(use));
    if (!use) {
        m_previewed.reset();
        m_pendingProperty.reset();
        m_previewTitle->clear();
        m_openButton->setEnabled(false);
        return;
    }
    // Must be worked out before m_previewed is replaced. It decides whether the text is loaded
    // again and whether a pending row survives.
    const bool sameNote = m_previewed && m_previewed->id == use->id;
    m_previewed = use;
    m_previewTitle->setText(use->title
        + (use->isTrashed ? QStringLiteral(" (Trash)") : use->isArchived ? QStringLiteral(" (Archived)") : QString()));
    m_openButton->setEnabled(!use->isTrashed);
    m_openButton->setToolTip(use->isTrashed
            ? QStringLiteral("In the Trash: restore it to open it")
            : QStringLiteral("Open the note in the main window, at the place shown here (or double-click a line)"));
    if (!sameNote) {
        m_pendingProperty.reset();
        loadPreviewText(use->id);
        m_previewText->verticalScrollBar()->setValue(0);
    }
    refreshPropertiesBlock();
}

void QHPropertyNotesPane::loadPreviewText(const QUuid &noteID)
{
    QString text;
    if (QHDocument *document = openDocument(noteID)) {
        std::optional<QString> live;
        // The editor's text comes first because it includes typing that documentText may lack.
        // With no open document and no index row the preview is empty.
        if (auto *model = dynamic_cast<macOSDocumentModel *>(document->editorModel.get()); model && model->core())
            live = model->core()->fullDocumentText();
        text = live ? *live : document->documentText;
    } else if (const std::shared_ptr<QHNote> note = indexRow(noteID)) {
        text = note->text();
    }
    const auto [kept, cut] = limitedText(text);
    // presentation() uses a line number counted in the rendered text as an index into these source
    // lines, so the two must keep the same line breaks.
    m_previewedLines = kept.split(u'\n');
    QFont font = QHEditorSettings::shared().bodyFont();
    // Two points below the editor's size but not under 11: 16 becomes 14, and 12 becomes 11.
    font.setPointSizeF(std::max<qreal>(11, font.pointSizeF() - 2));
    const QHMutableAttributedString rendered = macOSMarkupRenderer().renderText(kept, font);
    // Taken before the trailer is inserted, so that positions inside the trailer lie past the
    // recorded length and lead to no line.
    m_previewedRendered = rendered.string();
    m_previewedTextLength = m_previewedRendered.size();
    QTextDocument *document = m_previewText->document();
    // clear() resets the root frame, so its margins are saved and put back, or the text would lose
    // its insets.
    QTextFrameFormat frame = document->rootFrame()->frameFormat();
    document->clear();
    document->rootFrame()->setFrameFormat(frame);
    QTextCursor cursor(document);
    macOSMarkupRenderer::insert(cursor, rendered);
    if (cut) {
        QTextCharFormat format;
        QFont small = QApplication::font();
        small.setPointSizeF(11);
        format.setFont(small);
        format.setForeground(QHEditorColors::secondaryLabel());
        cursor.insertText(trailer, format);
    }
}

std::pair<QMap<QString, QString>, QMap<QString, QHFileFrontMatter::PreservedProperty>>
QHPropertyNotesPane::currentProperties(const NoteUse &use) const
{
    if (QHDocument *document = openDocument(use.id))
        return { document->userProperties, document->preservedProperties };
    // The index row supplies no preserved properties, so that map is filled only for an open
    // document.
    if (const std::shared_ptr<QHNote> note = indexRow(use.id))
        return { note->userProperties(), {} };
    return {};
}

void QHPropertyNotesPane::refreshPropertiesBlock()
{
    if (!m_previewed)
        return;
    auto [values, preserved] = currentProperties(*m_previewed);
    // Overlays the added row until the note itself holds the key; from then on the note's own
    // value is shown. A row without a committed value appears empty.
    if (m_pendingProperty && m_pendingProperty->noteID == m_previewed->id && !values.contains(m_pendingProperty->key))
        values.insert(m_pendingProperty->key, m_pendingProperty->value.value_or(QString()));
    const bool locked = m_previewed->isTrashed || m_previewed->isArchived
        || !QHCollectionStore::shared().isActiveCollectionWritable();
    // The fold state is read from the block and handed back, so a refresh does not unfold it.
    m_block->update(QHPropertiesBlockModel::fromFrontMatter(QHPropertySchemaStore::shared().loadAll(), values, preserved, locked),
        m_block->isCollapsed(), m_previewed->id);
    // Other rows can mean another height, and the text has to move with it.
    m_previewText->fitTopAccessory();
}

void QHPropertyNotesPane::propertiesChanged(const QUuid &noteID)
{
    if (m_previewed && m_previewed->id == noteID)
        refreshPropertiesBlock();
}

void QHPropertyNotesPane::reloadPreviewKeepingScroll()
{
    if (!m_previewed)
        return;
    const int at = m_previewText->verticalScrollBar()->value();
    loadPreviewText(m_previewed->id);
    refreshPropertiesBlock();
    // Restored last, since loading the text and resizing the block both affect the scroll range. A
    // value past the new end is clamped by the scroll bar.
    m_previewText->verticalScrollBar()->setValue(at);
}

void QHPropertyNotesPane::appearanceChanged()
{
    m_block->rebuild();
    QPalette palette = m_previewText->palette();
    const QColor background = QHTheme::shared().color(QHColorRole::backgroundText);
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Window, background);
    m_previewText->setPalette(palette);
    // Font and colours are baked into the rendered text, so a new theme or setting needs it
    // rendered again.
    if (m_previewed)
        loadPreviewText(m_previewed->id);
    m_previewText->fitTopAccessory();
}

std::optional<NotePresentation> QHPropertyNotesPane::presentation(qsizetype characterIndex) const
{
    if (characterIndex < 0 || characterIndex > m_previewedTextLength)
        return std::nullopt;
    const qsizetype line = QStringView(m_previewedRendered).left(characterIndex).count(u'\n');
    if (line >= m_previewedLines.size())
        return std::nullopt;
    const QString hint = m_previewedLines[line].trimmed();
    return NotePresentation::paragraph(std::nullopt, hint.isEmpty() ? std::nullopt : std::optional(hint), line);
}

NotePresentation QHPropertyNotesPane::visiblePresentation() const
{
    if (m_previewText->verticalScrollBar()->value() <= 0)
        return NotePresentation::top();
    // Probes a point just inside the text column, near the top of the viewport. If it meets the
    // trailer, the place falls back to the note's top.
    const int index = m_previewText->cursorForPosition(QPoint(QHPropertyNotePreviewTextView::sideInset + 4, 6)).position();
    return presentation(index).value_or(NotePresentation::top());
}

void QHPropertyNotesPane::previewDoubleClicked(int index)
{
    // A double-click on the trailer has no place and is ignored without a beep.
    if (const std::optional<NotePresentation> place = presentation(index))
        openPreviewed(*place);
}

void QHPropertyNotesPane::openPreviewed(const NotePresentation &presentation)
{
    if (!m_previewed || m_previewed->isTrashed || !noteOpening()) {
        QApplication::beep();
        return;
    }
    // An answer is the reason the note could not be opened now; no answer means there is nothing
    // to tell.
    if (const std::optional<QString> message = noteOpening()(*m_previewed, presentation))
        showMessage(*message);
}

void QHPropertyNotesPane::showMessage(const QString &message)
{
    qhBeginAlertSheet(QHAlert { message, {}, QHAlert::Style::informational, { QStringLiteral("OK") } }, this);
}

// ---- Edits in the block ----

void QHPropertyNotesPane::propertiesBlockDidSetValue(QHPropertiesBlock *, const QString &value, const QString &key)
{
    if (m_pendingProperty && m_pendingProperty->key == key) {
        // An added row left empty writes nothing.
        if (!m_pendingProperty->value && value.isEmpty())
            return;
        // Remembered as well as written, so a refresh keeps showing the row while the note does
        // not hold the value yet. Matching by key alone is enough, because preview() drops the
        // pending row when the note changes.
        m_pendingProperty->value = value;
    }
    changePreviewedNote(false, [key, value](QMap<QString, QString> &properties) { properties.insert(key, value); });
}

void QHPropertyNotesPane::propertiesBlockDidRemoveKey(QHPropertiesBlock *, const QString &key)
{
    bool force = false;
    if (m_pendingProperty && m_pendingProperty->key == key) {
        const bool held = bool(m_pendingProperty->value);
        m_pendingProperty.reset();
        // A row that never got a value was never written, so dropping it and redrawing is all it
        // takes.
        if (!held) {
            refreshPropertiesBlock();
            return;
        }
        // The value has been sent, but currentProperties() may not show it yet. Unforced, the
        // removal would then look like no change and be skipped.
        force = true;
    }
    changePreviewedNote(force, [key](QMap<QString, QString> &properties) { properties.remove(key); });
}

void QHPropertyNotesPane::propertiesBlockDidAddKey(QHPropertiesBlock *, const QString &key, const QString &value)
{
    // An empty new property is held back as a row on screen; the note is not touched until a value
    // is committed.
    if (value.isEmpty() && m_previewed) {
        m_pendingProperty = PendingProperty { m_previewed->id, key, std::nullopt };
        refreshPropertiesBlock();
        return;
    }
    changePreviewedNote(false, [key, value](QMap<QString, QString> &properties) { properties.insert(key, value); });
}

// Nothing to store: the block holds its own fold state, and refreshPropertiesBlock() reads it from
// there.
void QHPropertyNotesPane::propertiesBlockDidSetCollapsed(QHPropertiesBlock *, bool) { }

void QHPropertyNotesPane::propertiesBlockDidChangeHeight(QHPropertiesBlock *)
{
    m_previewText->fitTopAccessory();
}

// The pane already sits in the window asked for, so that window is just brought to the front.
void QHPropertyNotesPane::propertiesBlockWantsPropertyManager(QHPropertiesBlock *)
{
    window()->raise();
    window()->activateWindow();
}

void QHPropertyNotesPane::propertiesBlockDidFinishEditing(QHPropertiesBlock *) { }

void QHPropertyNotesPane::propertiesBlockDidCloseAddList(QHPropertiesBlock *, bool) { }

// Editing of an added row has ended, so the row stops being pending. With no value it vanishes;
// with one that was cleared again the key is removed from the note; any other value was already
// sent when it was set.
void QHPropertyNotesPane::propertiesBlockDidEndEditingKey(QHPropertiesBlock *, const QString &key)
{
    if (!m_pendingProperty || m_pendingProperty->key != key)
        return;
    // Copied first, because the reset destroys it.
    const std::optional<QString> value = m_pendingProperty->value;
    m_pendingProperty.reset();
    if (!value)
        refreshPropertiesBlock();
    else if (value->isEmpty())
        changePreviewedNote(true, [key](QMap<QString, QString> &properties) { properties.remove(key); });
}

void QHPropertyNotesPane::changePreviewedNote(bool force, const Edit &edit)
{
    // A refused edit still redraws the block, which puts back the note's stored values over what
    // was typed. canChangeNotes() comes last, so it is asked only when there is a note that could
    // be changed.
    if (!m_previewed || m_previewed->isTrashed || !canChangeNotes()) {
        refreshPropertiesBlock();
        return;
    }
    // A copy, since the user may have moved to another note by the time the outcome arrives.
    const NoteUse use = *m_previewed;
    const QMap<QString, QString> present = currentProperties(use).first;
    QMap<QString, QString> changed = present;
    edit(changed);
    // The edit is tried on a copy just for this test, and one that changes nothing is not written.
    // The router receives the edit itself, not the changed map.
    if (!force && changed == present)
        return;
    // The outcome may arrive after the pane or its window has closed, so both are held by guarded
    // pointers.
    const QPointer<QHPropertyNotesPane> self(this);
    const QPointer<QWidget> window(this->window());
    QHFrontMatterRouter::editNoteProperties(use.id, use.url, use.title, window.data(), edit,
        [self, window, use](QHFrontMatterRouter::PropertyEditOutcome outcome) {
            using Outcome = QHFrontMatterRouter::PropertyEditOutcome;
            if (!self)
                return;
            switch (outcome) {
            case Outcome::openDocument:
                self->refreshPropertiesBlock();
                return;
            // Reported to the user as a failed change, then handled like any other failure.
            case Outcome::noFile: {
                QHNoteWriteReport report(QStringLiteral("change"));
                report.fail(use.id, use.title, QStringLiteral("it has no file."));
                if (const auto &show = QHDocumentServices::shared().showReport)
                    show(report, window.data());
                self->previewWriteFinished(false, use);
                return;
            }
            case Outcome::written:
            case Outcome::failed:
                self->previewWriteFinished(outcome == Outcome::written, use);
                return;
            }
        });
}

void QHPropertyNotesPane::previewWriteFinished(bool succeeded, const NoteUse &use)
{
    // After a failure the pending row would show a value the note does not have, so it is dropped,
    // but only if it belongs to the note that was written. After a success it stays until its
    // editing ends or another note is previewed.
    if (!succeeded && m_pendingProperty && m_pendingProperty->noteID == use.id)
        m_pendingProperty.reset();
    refreshPropertiesBlock();
}
