/*
 * Builds the pane for one project and fills it in two passes. showProject() starts a population;
 * populate() reads names, counts and note groups off the main thread, and groupsGathered() puts
 * them in m_groups, shows the rows, then reads the task comments from the note files and refreshes
 * once more. m_groups is the source for the rows, the header and the calendar cards; m_items is
 * only derived from it, by rebuildItems(). m_generation ties a result to the request it belongs
 * to, so each step that returns later must compare it before touching the pane. While
 * m_inlineEditing is above zero, refreshAfterEdit() only notes that a refresh is due.
 */
#include "QHProjectDetailPaneViewController.h"

#include "QHProjectDetailPaneRows.h"

#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Projects/QHProjectStore.h"
#include "QHCore/Properties/QHProjectDisplay.h"
#include "QHCore/TaskEdits/QHTaskFileSurgeon.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHOffMain.h"
#include "Quillhive/TaskViews/QHTaskCalendarView.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

Q_LOGGING_CATEGORY(qhProjectPaneLog, "com.quillhive.ProjectManager")

using namespace QHProjectReferences;

namespace {

// Starts from the widget's own font, so the family is kept and only size and weight differ.
QFont sized(const QWidget *widget, int points, QFont::Weight weight = QFont::Normal)
{
    QFont font = widget->font();
    font.setPointSize(points);
    font.setWeight(weight);
    return font;
}

// The direct sub-projects among the registered names below the project.
QStringList directSubProjects(const QString &name, const QStringList &descendants)
{
    QStringList direct;
    // Each name must start with the project's name and a slash. For "Work", "Work/Site" leaves
    // "Site" and is kept, while "Work/Site/Copy" leaves "Site/Copy", still has a slash and is
    // dropped.
    for (const QString &descendant : descendants)
        if (!descendant.mid(name.size() + 1).contains(u'/'))
            direct.append(descendant);
    return direct;
}

bool anyTask(const QList<NoteGroup> &groups)
{
    return std::any_of(groups.cbegin(), groups.cend(), [](const NoteGroup &group) { return !group.tasks.isEmpty(); });
}

} // namespace

// The widgets start without a parent and get one when a layout, the scroll area or the view takes
// them in. Initialisation follows the order of the members in the class, so m_chips must stay
// declared before m_chipsLayout. The model keeps a pointer to m_items rather than a copy.
QHProjectDetailPaneViewController::QHProjectDetailPaneViewController(QWidget *parent)
    : QWidget(parent)
    , m_writes(std::make_shared<WriteQueue>())
    , m_empty(new QLabel(QStringLiteral("Select a project to see its notes and tasks")))
    , m_header(new QWidget)
    , m_title(new QLabel)
    , m_subtitle(new QLabel)
    , m_subtree(new QCheckBox(QStringLiteral("Include sub-projects")))
    , m_calendarToggle(new QToolButton)
    , m_banner(new QLabel)
    , m_chipsScroll(new QScrollArea)
    , m_chips(new QWidget)
    , m_chipsLayout(new QHBoxLayout(m_chips))
    , m_rows(new QHProjectDetailPaneRows::View)
    , m_model(new QHProjectDetailPaneRows::Model(&m_items, this))
    , m_bottomBar(new QWidget)
    , m_strip(new QPushButton(QStringLiteral("Strip project everywhere…")))
{
    setMinimumWidth(360);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setFont(sized(this, 13));
    m_title->setFont(sized(this, 22, QFont::DemiBold));
    m_title->setTextFormat(Qt::PlainText);
    m_subtitle->setFont(sized(this, 12));
    m_subtree->setFont(sized(this, 11));
    // Set before the signal is connected, so it starts no population; it must agree with the
    // initial value of m_includeSubtree.
    m_subtree->setChecked(true);
    m_banner->setWordWrap(true);
    m_banner->setFont(sized(this, 11));
    m_banner->setContentsMargins(10, 8, 10, 8);
    connect(m_subtree, &QCheckBox::toggled, this, [this](bool on) {
        m_includeSubtree = on;
        showProject(m_row);
    });
    m_calendarToggle->setAutoRaise(true);
    m_calendarToggle->setAccessibleName(QStringLiteral("Calendar"));
    m_calendarToggle->setToolTip(QStringLiteral("Show task calendar"));
    m_calendarToggle->setIconSize(QSize(16, 16));
    m_calendarToggle->hide();
    connect(m_calendarToggle, &QToolButton::clicked, this, [this] { toggleCalendar(); });

    auto *headerLayout = new QVBoxLayout(m_header);
    headerLayout->setContentsMargins(20, 18, 16, 8);
    headerLayout->setSpacing(4);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(m_title, 1);
    titleRow->addWidget(m_calendarToggle);
    headerLayout->addLayout(titleRow);
    auto *subtitleRow = new QHBoxLayout;
    subtitleRow->addWidget(m_subtitle, 1);
    subtitleRow->addWidget(m_subtree);
    headerLayout->addLayout(subtitleRow);
    headerLayout->addSpacing(6);
    headerLayout->addWidget(m_banner);

    m_chipsLayout->setContentsMargins(20, 0, 16, 0);
    m_chipsLayout->setSpacing(6);
    // This stretch keeps the chips to the left and must stay the last entry: rebuildChips()
    // inserts in front of it.
    m_chipsLayout->addStretch(1);
    m_chipsScroll->setWidget(m_chips);
    m_chipsScroll->setWidgetResizable(true);
    m_chipsScroll->setFrameShape(QFrame::NoFrame);
    m_chipsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipsScroll->setFixedHeight(34);

    m_rows->setModel(m_model);
    // setItemDelegate() does not take ownership, so the view is also made the delegate's parent.
    m_rows->setItemDelegate(new QHProjectDetailPaneRows::Delegate(this, m_rows));
    m_rows->setSelectionMode(QAbstractItemView::NoSelection);
    m_rows->setFrameShape(QFrame::NoFrame);
    // Qt's own clicks and keys open no editor; a call to the view's edit() still does for an
    // editable row.
    m_rows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rows->setSpacing(1);
    m_rows->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_rows, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // Below the last row indexAt() gives an invalid index, row -1, for which the menu is empty
        // and not shown. exec() blocks until the menu closes, and the pointer then frees it.
        const std::unique_ptr<QMenu> menu(rowMenu(m_rows->indexAt(at).row()));
        if (!menu->isEmpty())
            menu->exec(m_rows->viewport()->mapToGlobal(at));
    });

    auto *bottomLayout = new QHBoxLayout(m_bottomBar);
    bottomLayout->setContentsMargins(20, 0, 16, 0);
    bottomLayout->addWidget(m_strip);
    bottomLayout->addStretch(1);
    m_bottomBar->setFixedHeight(48);
    QPalette red = m_strip->palette();
    red.setColor(QPalette::ButtonText, Qt::red);
    m_strip->setPalette(red);
    connect(m_strip, &QPushButton::clicked, this, [this] {
        if (m_row && onStripEverywhere)
            onStripEverywhere(m_row->name);
    });

    // The message, the row list and the calendar each have stretch 1. Hidden widgets take no room,
    // so whichever is visible fills the pane.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_empty, 1);
    layout->addWidget(m_header);
    layout->addSpacing(2);
    layout->addWidget(m_chipsScroll);
    layout->addSpacing(4);
    layout->addWidget(m_rows, 1);
    layout->addWidget(m_bottomBar);
    applyTheme();
    QHNotificationCenter::defaultCenter().addObserver(qhThemeChanged, this,
        QHNotificationCenter::Delivery::mainThread, [this](const auto &) { applyTheme(); });
    // Brings the pane into its empty state through the same path as a later deselection.
    showProject(std::nullopt);
}

QHProjectDetailPaneViewController::~QHProjectDetailPaneViewController() = default;

int QHProjectDetailPaneViewController::rowHeight(const Item &item)
{
    // The kind is taken from the position of the alternative held, so reordering the alternatives
    // of Item would give rows the wrong heights.
    switch (item.index()) {
    case 0:
        return 40;
    case 1:
        return 30;
    case 2:
        return 24;
    default:
        return 34;
    }
}

void QHProjectDetailPaneViewController::applyTheme()
{
    const QHTheme &theme = QHTheme::shared();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme.backgroundText());
    palette.setColor(QPalette::Base, theme.backgroundText());
    setPalette(palette);
    // A plain child widget does not fill its background by itself; without this the Window colour
    // would have no effect.
    setAutoFillBackground(true);
    m_empty->setStyleSheet(QStringLiteral("color: %1").arg(theme.lightText().name()));
    m_title->setStyleSheet(QStringLiteral("color: %1").arg(theme.headingText().name()));
    m_subtitle->setStyleSheet(QStringLiteral("color: %1").arg(theme.lightText().name()));
    // HexArgb keeps the alpha of the background colour, which a plain name() would drop.
    m_banner->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 8px 10px")
                                .arg(theme.bodyText().name(), theme.bannerInfoBackground().name(QColor::HexArgb)));
    m_bottomBar->setStyleSheet(QStringLiteral("border-top: 1px solid %1").arg(theme.tableSeparator().name(QColor::HexArgb)));
    // The delegate paints the rows, so they need a repaint to pick up new colours. The call after
    // it tints the calendar icon anew.
    m_rows->viewport()->update();
    applyCalendarMode();
}

void QHProjectDetailPaneViewController::showProject(const std::optional<QHProjectTree::Row> &row)
{
    // The same project again while an edit is open: the edit's end repopulates.
    if (row && m_row && row->name == m_row->name && m_inlineEditing > 0) {
        // The new row is kept even now, since its archived state may differ under the same name.
        m_row = row;
        m_pendingRefresh = true;
        return;
    }
    m_row = row;
    // Raised for an empty selection too; otherwise a read still running could fill the pane after
    // the project was deselected.
    ++m_generation;
    m_draftTaskID.reset();
    if (!row) {
        m_empty->show();
        m_header->hide();
        m_rows->hide();
        m_chipsScroll->hide();
        m_bottomBar->hide();
        if (m_calendar)
            m_calendar->deleteLater();
        // deleteLater() leaves the object alive until the event loop runs, so the pointer is
        // cleared by hand to keep later code from using the old calendar.
        m_calendar = nullptr;
        rebuildChips({}, {});
        m_groups.clear();
        // The result of a population that was under way will be dropped before it reaches the code
        // that clears this flag.
        m_populating = false;
        rebuildItems();
        return;
    }
    m_empty->hide();
    m_header->show();
    m_rows->show();
    m_title->setText(row->name);
    populate();
}

// Needs a project in m_row. The name and the sub-project choice are copied first, so the
// background step reads no member of the pane.
void QHProjectDetailPaneViewController::populate()
{
    const int generation = m_generation;
    const QString name = m_row->name;
    const bool includeSubtree = m_includeSubtree;
    m_populating = true;
    struct Gathered {
        QStringList descendants;
        QHash<QString, QHProjectReferenceCounts> counts;
        QList<NoteGroup> groups;
    };
    qhOffMain(
        this,
        [name, includeSubtree] {
            Gathered gathered;
            // The reference counts serve only the chips, so they are not read for a project
            // without descendants. Nor does the sub-project choice matter then.
            gathered.descendants = QHProjectStore::shared().registeredNamesUnder(name);
            if (!gathered.descendants.isEmpty())
                gathered.counts = QHProjectStore::shared().referenceCounts();
            const auto context = QHModelContainer::shared().newContext();
            gathered.groups = collectGroups(*context, name,
                includeSubtree && !gathered.descendants.isEmpty(), QHProjectTerms::current());
            return gathered;
        },
        [this, generation, name](Gathered gathered) {
            // Another project, or the same one again, was asked for in the meantime; that request
            // brings its own result.
            if (generation != m_generation)
                return;
            m_hasDescendants = !gathered.descendants.isEmpty();
            m_subtree->setVisible(m_hasDescendants);
            {
                // A change of the box made here must not count as a click: toggled would call
                // showProject() and start another population.
                const QSignalBlocker quiet(m_subtree);
                m_subtree->setChecked(m_includeSubtree);
            }
            QStringList chips;
            QList<int> counts;
            // The two lists run in parallel: counts[i] belongs to chips[i]. A sub-project without
            // an entry gets the total of default counts.
            for (const QString &sub : directSubProjects(name, gathered.descendants)) {
                chips.append(sub);
                counts.append(gathered.counts.value(sub).total());
            }
            rebuildChips(chips, counts);
            groupsGathered(generation, std::move(gathered.groups));
        });
}

// Shows the notes and tasks at once, without waiting for the files. m_populating stays true until
// the comments have been read as well.
void QHProjectDetailPaneViewController::groupsGathered(int generation, QList<NoteGroup> groups)
{
    m_groups = std::move(groups);
    int tasks = 0;
    for (const NoteGroup &group : std::as_const(m_groups))
        tasks += int(group.tasks.size());
    qCDebug(qhProjectPaneLog, "project pane: %s, %lld notes, %d tasks", qUtf8Printable(m_row->name),
        qlonglong(m_groups.size()), tasks);
    rebuildItems();
    updateHeader();
    if (m_calendar)
        m_calendar->setTasks(calendarCards());
    applyCalendarMode();
    m_rows->scrollToTop();
    // The comments of every note with tasks, one file after another, arrive in one refresh.
    auto files = std::make_shared<QList<std::pair<QUuid, QString>>>();
    // Only notes with both tasks and a file are read. Of three notes with tasks, one without a
    // file, two entries result: steps 0 and 1 each read a file, and step 2 finishes.
    for (const NoteGroup &group : std::as_const(m_groups))
        if (!group.tasks.isEmpty() && group.note.fileURL)
            files->append({ group.note.id, *group.note.fileURL });
    // The function holds a shared pointer to itself so that it outlives this call while a file is
    // being read. After the last file it is emptied, which breaks that cycle.
    auto next = std::make_shared<std::function<void(qsizetype)>>();
    QPointer<QHProjectDetailPaneViewController> self = this;
    *next = [self, generation, files, next](qsizetype at) {
        // The pane may have been destroyed or have begun a newer population since the previous
        // step.
        if (!self || generation != self->m_generation)
            return;
        if (at >= files->size()) {
            // Cleared before the signal, so a receiver of populated() already finds isPopulating()
            // false.
            self->m_populating = false;
            self->refreshAfterEdit();
            emit self->populated();
            *next = nullptr;
            return;
        }
        QHTaskFileSurgeon::commentMap(files->at(at).second, [self, generation, files, next, at](const QHash<QUuid, QStringList> &comments) {
            if (!self || generation != self->m_generation)
                return;
            // The group is looked up by note id rather than by a stored position, because m_groups
            // may have changed during the read. If the note is gone, nothing is assigned and the
            // chain goes on. Tasks missing from the map keep the comments they have.
            for (NoteGroup &group : self->m_groups) {
                if (group.note.id != files->at(at).first)
                    continue;
                for (TaskRef &task : group.tasks)
                    if (comments.contains(task.id))
                        task.comments = comments.value(task.id);
                break;
            }
            if (*next)
                (*next)(at + 1);
        });
    };
    (*next)(0);
}

void QHProjectDetailPaneViewController::rebuildItems()
{
    // The list is replaced inside the model's reset because the model reads m_items directly;
    // assigning it elsewhere would change rows behind the view's back.
    m_model->reset([this] { m_items = QHProjectReferences::items(m_row.has_value(), m_groups, m_draftTaskID); });
}

void QHProjectDetailPaneViewController::refreshAfterEdit()
{
    // Resetting the model closes the view's open editor, and the text being typed would be lost.
    if (m_inlineEditing > 0) {
        m_pendingRefresh = true;
        return;
    }
    rebuildItems();
    updateHeader();
    if (m_calendar)
        m_calendar->setTasks(calendarCards());
    // Comes last because the groups may have lost their last task, in which case the pane must
    // fall back from the calendar to the list.
    applyCalendarMode();
}

void QHProjectDetailPaneViewController::updateHeader()
{
    if (!m_row)
        return;
    m_title->setText(m_row->name);
    // The summary depends on the current time and calendar as well as on the groups, so it is
    // worked out anew at each call.
    m_subtitle->setText(subtitle(m_groups, m_row->isArchived, QDateTime::currentDateTimeUtc(), QHCalendar::current()));
    m_calendarToggle->setVisible(anyTask(m_groups));
    m_banner->setVisible(m_row->isArchived);
    m_banner->setText(QStringLiteral("This project is archived. Tasks and notes still reference it; unarchive to make "
                                     "it appear in pickers again, or strip everywhere to delete it completely."));
    // Stripping is offered only while the project is not archived and at least one note group is
    // held.
    m_bottomBar->setVisible(!m_row->isArchived && !m_groups.isEmpty());
}

void QHProjectDetailPaneViewController::rebuildChips(const QStringList &names, const QList<int> &counts)
{
    // findChildren() returns a list of its own, so deleting while looping is fine, and a deleted
    // chip also leaves the layout. The deletion is immediate, so this must not run from within a
    // chip's own click handler.
    for (QToolButton *chip : m_chips->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
        delete chip;
    m_chipsScroll->setVisible(!names.isEmpty());
    for (qsizetype i = 0; i < names.size(); ++i) {
        auto *chip = new QToolButton;
        // A count missing from the shorter list reads as 0. The text carries only the leaf name,
        // so the tooltip gives the full one.
        chip->setText(QHProjectDisplay::leaf(names[i]) + QStringLiteral("  ") + QString::number(counts.value(i)));
        chip->setToolTip(names[i]);
        chip->setObjectName(names[i]);
        chip->setFont(sized(this, 11));
        // The name is captured by value because the list it comes from is gone by the time of a
        // click.
        connect(chip, &QToolButton::clicked, this, [this, sub = names[i]] {
            if (onDrillToProject)
                onDrillToProject(sub);
            // The manager shows it by selecting it; a pane of its own shows it here.
            if (m_row && m_row->name == sub)
                return;
            // Only the name and the archived state are filled in; the other fields keep their
            // defaults. A name that is not registered counts as not archived.
            QHProjectTree::Row row;
            row.name = sub;
            const QHProjectMap registered = QHProjectStore::shared().loadAll();
            row.isArchived = registered.contains(sub) && registered.value(sub).isArchived;
            showProject(row);
        });
        // The stretch is the last entry: with no chip the count is 1 and the first goes to index
        // 0; with two chips it is 3 and the next goes to index 2. The chips thus keep the order of
        // the names.
        m_chipsLayout->insertWidget(m_chipsLayout->count() - 1, chip);
    }
}

// ---- Calendar ----

TaskCard QHProjectDetailPaneViewController::card(const TaskRef &task)
{
    // The task's comments are not carried over, so whatever takes a card sees the task without
    // them.
    TaskCard card;
    card.taskID = task.id;
    card.noteID = task.noteID;
    card.noteTitle = task.noteTitle;
    card.text = task.text;
    card.statusRaw = task.statusRaw;
    card.priority = task.priority;
    card.dateDue = task.due;
    card.project = task.project;
    card.paragraphIndex = task.paragraphIndex;
    card.projectIsInherited = task.projectIsInherited;
    return card;
}

QList<TaskCard> QHProjectDetailPaneViewController::calendarCards() const
{
    QList<TaskCard> cards;
    for (const NoteGroup &group : m_groups)
        for (const TaskRef &task : group.tasks)
            cards.append(card(task));
    return cards;
}

void QHProjectDetailPaneViewController::toggleCalendar()
{
    // The switch may not last: applyCalendarMode() turns it off again when the groups hold no
    // task.
    m_calendarMode = !m_calendarMode;
    applyCalendarMode();
}

// Brings the widgets in line with m_calendarMode and can be called repeatedly. The calendar is
// created on first use and afterwards only hidden, so returning to it reuses the same view;
// showProject() drops it when no project is selected.
void QHProjectDetailPaneViewController::applyCalendarMode()
{
    const QHTheme &theme = QHTheme::shared();
    // Without tasks updateHeader() hides the toggle, so a calendar left open would offer no way
    // back to the list.
    if (!anyTask(m_groups))
        m_calendarMode = false;
    if (m_calendarMode && m_row) {
        m_rows->hide();
        if (!m_calendar) {
            QPointer<QHProjectDetailPaneViewController> self = this;
            // The pane acts only on the first callback, which opens the task; the second does
            // nothing and the third answers false. The guarded pointer covers a call arriving
            // after the pane is gone.
            m_calendar = new QHTaskCalendarView(
                calendarCards(),
                [self](const TaskCard &card) {
                    if (self)
                        self->openTaskInMainWindow(card.noteID, card.taskID, card.paragraphIndex);
                },
                [](const QList<QUuid> &, const QDateTime &) {}, [](const QUuid &) { return false; });
            // The cast relies on the constructor having given the pane a QVBoxLayout. The calendar
            // goes directly after the list, with the same stretch, and so takes over its space.
            auto *layout = static_cast<QVBoxLayout *>(this->layout());
            layout->insertWidget(layout->indexOf(m_rows) + 1, m_calendar, 1);
        }
        m_calendar->show();
        m_calendarToggle->setToolTip(QStringLiteral("Show task list"));
        m_calendarToggle->setIcon(QHSymbolImage::icon(QStringLiteral("calendar"), theme.accentText()));
        return;
    }
    // Without a project the list stays hidden, since the message takes its place.
    m_rows->setVisible(m_row.has_value());
    if (m_calendar)
        m_calendar->hide();
    m_calendarToggle->setToolTip(QStringLiteral("Show task calendar"));
    m_calendarToggle->setIcon(QHSymbolImage::icon(QStringLiteral("calendar"), theme.bodyText()));
}
