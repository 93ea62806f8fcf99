#include "QHProjectDetailPaneViewController.h"

#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Projects/QHProjectStore.h"
#include "QHCore/Properties/QHProjectDisplay.h"
#include "QHCore/TaskEdits/QHTaskFileSurgeon.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHOffMain.h"
#include "Quillhive/TaskWidgets/QHTaskCardStyle.h"
#include "Quillhive/Themes/QHTheme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QLoggingCategory>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

Q_LOGGING_CATEGORY(qhProjectPaneLog, "com.quillhive.ProjectManager")

using namespace QHProjectReferences;

namespace {

QFont sized(const QWidget *widget, int points, QFont::Weight weight = QFont::Normal)
{
    QFont font = widget->font();
    font.setPointSize(points);
    font.setWeight(weight);
    return font;
}

// Paints each row by its kind; rows are never selected.
class RowDelegate : public QStyledItemDelegate {
public:
    RowDelegate(const QHProjectDetailPaneViewController *pane, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_pane(pane)
    {
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto &items = m_pane->items();
        const int height = index.row() < items.size() ? QHProjectDetailPaneViewController::rowHeight(items[index.row()]) : 30;
        return { option.rect.width(), height };
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto &items = m_pane->items();
        if (index.row() >= items.size())
            return;
        const QHTheme &theme = QHTheme::shared();
        const QRect rect = option.rect;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QHCalendar calendar = QHCalendar::current();
        const QString locale = QLocale().name();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        std::visit(
            [&](const auto &row) {
                using T = std::decay_t<decltype(row)>;
                if constexpr (std::is_same_v<T, NoteRef>) {
                    const QString date = noteDate(row.modified, now, calendar, locale);
                    painter->setFont(sized(m_pane, 11));
                    painter->setPen(theme.lightText());
                    const QRect dateRect = rect.adjusted(0, 0, -16, 0);
                    painter->drawText(dateRect, Qt::AlignRight | Qt::AlignVCenter, date);
                    const int dateWidth = painter->fontMetrics().horizontalAdvance(date) + 24;
                    painter->setFont(sized(m_pane, 13, QFont::DemiBold));
                    painter->setPen(theme.headingText());
                    const QRect titleRect = rect.adjusted(20, 0, -16 - dateWidth, 0);
                    painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                        painter->fontMetrics().elidedText(row.title, Qt::ElideRight, titleRect.width()));
                } else if constexpr (std::is_same_v<T, TaskRef>) {
                    const bool finished = row.statusRaw == 2 || row.statusRaw == 3;
                    const QRectF circle(rect.left() + 26, rect.center().y() - 8, 16, 16);
                    const QColor circleColour = row.statusRaw == 3 ? theme.lightText()
                        : row.statusRaw == 2                      ? theme.taskCircleDone()
                                                                  : theme.taskCircleActive();
                    painter->setPen(QPen(circleColour, 1.5));
                    painter->setBrush(Qt::NoBrush);
                    painter->drawEllipse(circle);
                    if (row.statusRaw == 2) {
                        painter->setBrush(circleColour);
                        painter->drawEllipse(circle);
                    } else if (row.statusRaw == 1) {
                        painter->setBrush(circleColour);
                        painter->drawPie(circle, 90 * 16, 180 * 16);
                    } else if (row.statusRaw == 3) {
                        painter->drawLine(circle.topLeft() + QPointF(4, 4), circle.bottomRight() - QPointF(4, 4));
                        painter->drawLine(circle.topRight() + QPointF(-4, 4), circle.bottomLeft() + QPointF(4, -4));
                    }
                    int right = rect.right() - 16;
                    if (const auto due = dueWords(row, now, calendar, locale)) {
                        const bool strong = due->tone == DueWords::Tone::overdue;
                        painter->setFont(sized(m_pane, 11, strong ? QFont::DemiBold : QFont::Normal));
                        painter->setPen(due->tone == DueWords::Tone::overdue ? QColor(Qt::red)
                                : due->tone == DueWords::Tone::later         ? QColor(Qt::blue)
                                                                             : QColor(0xC8, 0x9B, 0x00));
                        const int width = painter->fontMetrics().horizontalAdvance(due->text);
                        painter->drawText(QRect(right - width, rect.top(), width, rect.height()), Qt::AlignVCenter, due->text);
                        right -= width + 8;
                    }
                    if (const QString word = priorityWord(row.priority); !word.isEmpty()) {
                        painter->setFont(sized(m_pane, 10, QFont::Bold));
                        painter->setPen(QHTaskCardStyle::priorityColor(row.priority, false).value_or(theme.bodyText()));
                        const int width = painter->fontMetrics().horizontalAdvance(word);
                        painter->drawText(QRect(right - width, rect.top(), width, rect.height()), Qt::AlignVCenter, word);
                        right -= width + 10;
                    }
                    painter->setFont(sized(m_pane, 13));
                    painter->setPen(finished ? theme.lightText() : theme.bodyText());
                    const QRect textRect(int(circle.right()) + 6, rect.top(), right - int(circle.right()) - 6, rect.height());
                    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                        painter->fontMetrics().elidedText(row.shownText(), Qt::ElideRight, textRect.width()));
                } else if constexpr (std::is_same_v<T, CommentRef>) {
                    painter->setFont(sized(m_pane, 11));
                    painter->setPen(theme.lightText());
                    const QRect textRect = rect.adjusted(50, 0, -16, 0);
                    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                        painter->fontMetrics().elidedText(row.text, Qt::ElideRight, textRect.width()));
                } else {
                    painter->setFont(sized(m_pane, 12));
                    painter->setPen(theme.lightText());
                    painter->drawText(rect, Qt::AlignCenter, row.text);
                }
            },
            items[index.row()]);
        painter->restore();
    }

private:
    const QHProjectDetailPaneViewController *m_pane;
};

// The direct sub-projects among the registered names below the project.
QStringList directSubProjects(const QString &name, const QStringList &descendants)
{
    QStringList direct;
    for (const QString &descendant : descendants)
        if (!descendant.mid(name.size() + 1).contains(u'/'))
            direct.append(descendant);
    return direct;
}

} // namespace

QHProjectDetailPaneViewController::QHProjectDetailPaneViewController(QWidget *parent)
    : QWidget(parent)
    , m_empty(new QLabel(QStringLiteral("Select a project to see its notes and tasks")))
    , m_header(new QWidget)
    , m_title(new QLabel)
    , m_subtitle(new QLabel)
    , m_subtree(new QCheckBox(QStringLiteral("Include sub-projects")))
    , m_banner(new QLabel)
    , m_chipsScroll(new QScrollArea)
    , m_chips(new QWidget)
    , m_chipsLayout(new QHBoxLayout(m_chips))
    , m_rows(new QListView)
    , m_model(new QStandardItemModel(this))
    , m_bottomBar(new QWidget)
    , m_strip(new QPushButton(QStringLiteral("Strip project everywhere…")))
{
    setMinimumWidth(360);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setFont(sized(this, 13));
    m_title->setFont(sized(this, 22, QFont::DemiBold));
    m_subtitle->setFont(sized(this, 12));
    m_subtree->setFont(sized(this, 11));
    m_subtree->setChecked(true);
    m_banner->setWordWrap(true);
    m_banner->setFont(sized(this, 11));
    m_banner->setContentsMargins(10, 8, 10, 8);
    connect(m_subtree, &QCheckBox::toggled, this, [this](bool on) {
        m_includeSubtree = on;
        showProject(m_row);
    });

    auto *headerLayout = new QVBoxLayout(m_header);
    headerLayout->setContentsMargins(20, 18, 16, 8);
    headerLayout->setSpacing(4);
    headerLayout->addWidget(m_title);
    auto *subtitleRow = new QHBoxLayout;
    subtitleRow->addWidget(m_subtitle, 1);
    subtitleRow->addWidget(m_subtree);
    headerLayout->addLayout(subtitleRow);
    headerLayout->addSpacing(6);
    headerLayout->addWidget(m_banner);

    m_chipsLayout->setContentsMargins(20, 0, 16, 0);
    m_chipsLayout->setSpacing(6);
    m_chipsLayout->addStretch(1);
    m_chipsScroll->setWidget(m_chips);
    m_chipsScroll->setWidgetResizable(true);
    m_chipsScroll->setFrameShape(QFrame::NoFrame);
    m_chipsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipsScroll->setFixedHeight(34);

    m_rows->setModel(m_model);
    m_rows->setItemDelegate(new RowDelegate(this, m_rows));
    m_rows->setSelectionMode(QAbstractItemView::NoSelection);
    m_rows->setFrameShape(QFrame::NoFrame);
    m_rows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rows->setSpacing(1);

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
    showProject(std::nullopt);
}

int QHProjectDetailPaneViewController::rowHeight(const Item &item)
{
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
    setAutoFillBackground(true);
    m_empty->setStyleSheet(QStringLiteral("color: %1").arg(theme.lightText().name()));
    m_title->setStyleSheet(QStringLiteral("color: %1").arg(theme.headingText().name()));
    m_subtitle->setStyleSheet(QStringLiteral("color: %1").arg(theme.lightText().name()));
    m_banner->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 8px 10px")
                                .arg(theme.bodyText().name(), theme.bannerInfoBackground().name(QColor::HexArgb)));
    m_bottomBar->setStyleSheet(QStringLiteral("border-top: 1px solid %1").arg(theme.tableSeparator().name(QColor::HexArgb)));
    m_rows->viewport()->update();
}

void QHProjectDetailPaneViewController::showProject(const std::optional<QHProjectTree::Row> &row)
{
    m_row = row;
    ++m_generation;
    if (!row) {
        m_empty->show();
        m_header->hide();
        m_rows->hide();
        m_chipsScroll->hide();
        m_bottomBar->hide();
        rebuildChips({});
        m_groups.clear();
        m_items.clear();
        m_populating = false;
        refresh();
        return;
    }
    m_empty->hide();
    m_header->show();
    m_rows->show();
    m_title->setText(row->name);
    populate();
}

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
            gathered.descendants = QHProjectStore::shared().registeredNamesUnder(name);
            if (!gathered.descendants.isEmpty())
                gathered.counts = QHProjectStore::shared().referenceCounts();
            const auto context = QHModelContainer::shared().newContext();
            gathered.groups = collectGroups(*context, name,
                includeSubtree && !gathered.descendants.isEmpty(), QHProjectTerms::current());
            return gathered;
        },
        [this, generation, name](Gathered gathered) {
            if (generation != m_generation)
                return;
            m_hasDescendants = !gathered.descendants.isEmpty();
            m_subtree->setVisible(m_hasDescendants);
            {
                const QSignalBlocker quiet(m_subtree);
                m_subtree->setChecked(m_includeSubtree);
            }
            QStringList chips;
            QList<int> chipCounts;
            for (const QString &sub : directSubProjects(name, gathered.descendants)) {
                chips.append(sub);
                chipCounts.append(gathered.counts.value(sub).total());
            }
            rebuildChips({});
            if (!chips.isEmpty()) {
                m_chipsScroll->show();
                for (qsizetype i = 0; i < chips.size(); ++i) {
                    auto *chip = new QToolButton;
                    chip->setText(QHProjectDisplay::leaf(chips[i]) + QStringLiteral("  ") + QString::number(chipCounts[i]));
                    chip->setToolTip(chips[i]);
                    chip->setObjectName(chips[i]);
                    chip->setFont(sized(this, 11));
                    connect(chip, &QToolButton::clicked, this, [this, sub = chips[i]] {
                        if (onDrillToProject)
                            onDrillToProject(sub);
                    });
                    m_chipsLayout->insertWidget(m_chipsLayout->count() - 1, chip);
                }
            }
            groupsGathered(generation, std::move(gathered.groups));
        });
}

void QHProjectDetailPaneViewController::groupsGathered(int generation, QList<NoteGroup> groups)
{
    m_groups = std::move(groups);
    int tasks = 0;
    for (const NoteGroup &group : std::as_const(m_groups))
        tasks += int(group.tasks.size());
    qCDebug(qhProjectPaneLog, "project pane: %s, %lld notes, %d tasks", qUtf8Printable(m_row->name),
        qlonglong(m_groups.size()), tasks);
    refresh();
    m_rows->scrollToTop();
    // The comments of every note with tasks, one file after another, arrive in one refresh.
    auto files = std::make_shared<QList<std::pair<QUuid, QString>>>();
    for (const NoteGroup &group : std::as_const(m_groups))
        if (!group.tasks.isEmpty() && group.note.fileURL)
            files->append({ group.note.id, *group.note.fileURL });
    auto next = std::make_shared<std::function<void(qsizetype)>>();
    QPointer<QHProjectDetailPaneViewController> self = this;
    *next = [self, generation, files, next](qsizetype at) {
        if (!self || generation != self->m_generation)
            return;
        if (at >= files->size()) {
            self->m_populating = false;
            self->refresh();
            emit self->populated();
            *next = nullptr;
            return;
        }
        QHTaskFileSurgeon::commentMap(files->at(at).second, [self, generation, files, next, at](const QHash<QUuid, QStringList> &comments) {
            if (!self || generation != self->m_generation)
                return;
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

void QHProjectDetailPaneViewController::refresh()
{
    m_items = QHProjectReferences::items(m_row.has_value(), m_groups, std::nullopt);
    m_model->clear();
    for (qsizetype i = 0; i < m_items.size(); ++i)
        m_model->appendRow(new QStandardItem);
    if (!m_row)
        return;
    m_subtitle->setText(subtitle(m_groups, m_row->isArchived, QDateTime::currentDateTimeUtc(), QHCalendar::current()));
    m_banner->setVisible(m_row->isArchived);
    m_banner->setText(QStringLiteral("This project is archived. Tasks and notes still reference it; unarchive to make "
                                     "it appear in pickers again, or strip everywhere to delete it completely."));
    m_bottomBar->setVisible(!m_row->isArchived && !m_groups.isEmpty());
}

void QHProjectDetailPaneViewController::rebuildChips(const QStringList &names)
{
    for (QToolButton *chip : m_chips->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
        delete chip;
    if (names.isEmpty())
        m_chipsScroll->hide();
}
