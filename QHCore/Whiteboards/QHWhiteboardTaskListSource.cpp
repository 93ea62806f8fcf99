/*
 * Fills a board's task-list cards from the Tasks model and does so again each time the model
 * announces a change. refresh splits the cards: those without a project take ready-made sections
 * from the model's snapshot, those with one have their tasks filtered off the main thread. Both
 * meet in deliver, which hands the controller the content of all cards at once. A generation
 * number, raised when sections are gathered and on stop, lets a late result be recognised and
 * dropped.
 */
#include "QHWhiteboardTaskListSource.h"

#include "QHCore/Whiteboards/QHWhiteboardController.h"
#include "QHCore/Whiteboards/QHWhiteboardIO.h"
#include "QHCore/Whiteboards/QHWhiteboardTaskLists.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHOffMain.h"

#include <QPointer>

QHWhiteboardTaskListSource::QHWhiteboardTaskListSource(
    QHWhiteboardController &controller, QHTaskListsModel &model, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
    , m_model(model)
{
}

QHWhiteboardTaskListSource::~QHWhiteboardTaskListSource()
{
    stop();
}

// A task belongs to its own project and to those above it, whatever the case. For the card project
// Work, work/Garden matches, but Workshop does not: its character at index 4 is s, not a slash.
// The size test comes first, so that index exists.
bool QHWhiteboardTaskListSource::belongsTo(const QString &taskProject, const QString &cardProject)
{
    if (taskProject.isEmpty())
        return false;
    if (taskProject.compare(cardProject, Qt::CaseInsensitive) == 0)
        return true;
    return taskProject.size() > cardProject.size() && taskProject.at(cardProject.size()) == u'/'
        && taskProject.startsWith(cardProject, Qt::CaseInsensitive);
}

// Works only on its arguments, which lets refresh run it on another thread. Tasks are picked once
// per project, keyed in lower case, so cards for Work and work share one pass over the items while
// each still gets sections for its own tab.
QHWhiteboardTaskListSource::CardSections QHWhiteboardTaskListSource::projectSections(
    const QHash<QString, QHCanvasTaskList> &cards, const QList<QHTaskListItem> &items, const QDateTime &now,
    const QHCalendar &calendar)
{
    QHash<QString, QList<QHTaskListItem>> tasksByProject;
    CardSections sections;
    for (auto card = cards.cbegin(); card != cards.cend(); ++card) {
        if (!card->project)
            continue;
        const QString key = card->project->toLower();
        auto tasks = tasksByProject.find(key);
        if (tasks == tasksByProject.end()) {
            QList<QHTaskListItem> picked;
            for (const QHTaskListItem &item : items) {
                if (item.project && belongsTo(*item.project, *card->project))
                    picked.append(item);
            }
            tasks = tasksByProject.insert(key, picked);
        }
        sections.insert(card.key(), QHTaskLists::sections(QHWhiteboardTaskLists::tab(*card), *tasks, now, calendar));
    }
    return sections;
}

void QHWhiteboardTaskListSource::refresh()
{
    const QHash<QString, QHCanvasTaskList> cards = m_controller.taskLists();
    if (cards.isEmpty()) {
        // The observer stays: cards may come back with an undo.
        m_controller.setTaskListContent({});
        return;
    }
    // The first refresh that finds cards starts the model and subscribes; later ones skip this
    // while m_observer is set. stop empties it, so a refresh after a stop would subscribe again.
    if (!m_observer) {
        m_model.start(true);
        QPointer<QHWhiteboardTaskListSource> self(this);
        m_observer = QHNotificationCenter::defaultCenter().addObserver(
            qhTaskListsChanged, this, QHNotificationCenter::Delivery::mainThread, [self](const QHNotification &) {
                if (self)
                    self->refresh();
            });
    }
    const std::optional<QHTaskListsModel::Snapshot> &snapshot = m_model.snapshot();
    // Until the model has its first snapshot the cards show as loading; the change notification
    // then brings refresh back here.
    if (!snapshot) {
        QHash<QString, QHWhiteboardTaskListContent> loading;
        for (auto card = cards.cbegin(); card != cards.cend(); ++card)
            loading.insert(card.key(), QHWhiteboardTaskListContent::loading(*card));
        m_controller.setTaskListContent(loading);
        return;
    }
    const qint64 generation = ++m_generation;
    CardSections sections;
    QHash<QString, QHCanvasTaskList> projectCards;
    for (auto card = cards.cbegin(); card != cards.cend(); ++card) {
        if (card->project) {
            projectCards.insert(card.key(), *card);
            continue;
        }
        // A tab the snapshot does not know gives the card an empty list of sections.
        const auto tab = snapshot->sections.find(QHWhiteboardTaskLists::tab(*card));
        sections.insert(card.key(), tab == snapshot->sections.end() ? QList<QHTaskLists::Section>() : tab->second);
    }
    // Copied, because the result may be delivered later, when the model can already hold another
    // snapshot.
    const QHash<QUuid, QHTaskLists::Marks> marks = snapshot->marks;
    const QDateTime made = snapshot->made;
    // With no project to filter, the content is delivered at once without a trip to another
    // thread.
    if (projectCards.isEmpty()) {
        deliver(cards, sections, marks, made);
        return;
    }
    QPointer<QHWhiteboardTaskListSource> self(this);
    // The items and the calendar are copied here on the main thread, so the worker never touches
    // the model. It gets the snapshot's time, not the present one, so both kinds of card agree on
    // which day is today.
    qhOffMain(
        this,
        [projectCards, items = m_model.items(), made, calendar = QHCalendar::current()] {
            return projectSections(projectCards, items, made, calendar);
        },
        [self, generation, cards, sections, marks, made](const CardSections &computed) {
            // A refresh started later, or a stop, has the newer cards.
            if (!self || generation != self->m_generation)
                return;
            // The two sets of keys cannot clash, as each card went to only one side of the split.
            CardSections all = sections;
            for (auto it = computed.cbegin(); it != computed.cend(); ++it)
                all.insert(it.key(), it.value());
            self->deliver(cards, all, marks, made);
        });
}

void QHWhiteboardTaskListSource::deliver(const QHash<QString, QHCanvasTaskList> &cards, const CardSections &sections,
    const QHash<QUuid, QHTaskLists::Marks> &marks, const QDateTime &now)
{
    // The hold sees the model's present items before the new rows reach the controller.
    m_controller.taskActions().hold().settle(m_model.items());
    QHash<QString, QHWhiteboardTaskListContent> content;
    qsizetype rows = 0;
    for (auto card = cards.cbegin(); card != cards.cend(); ++card) {
        const QHWhiteboardTaskListContent made
            = QHWhiteboardTaskListContent::make(*card, sections.value(card.key()), marks, now);
        rows += made.rows().size();
        content.insert(card.key(), made);
    }
    qCInfo(qhWhiteboardLog).noquote()
        << QStringLiteral("whiteboard.taskLists — cards=%1 rows=%2").arg(cards.size()).arg(rows);
    m_controller.setTaskListContent(content);
}

// The number is raised even when nothing was observed, so a computation still under way finds a
// different generation and delivers nothing.
void QHWhiteboardTaskListSource::stop()
{
    if (m_observer) {
        QHNotificationCenter::defaultCenter().removeObserver(m_observer);
        m_observer = {};
    }
    ++m_generation;
}
