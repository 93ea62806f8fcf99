#pragma once
// Fills a board's task-list cards from the one Tasks model: a card without a project shows the
// Tasks view's own sections of its tab, a card with a project the sections of that project's
// tasks (and its sub-projects'), worked out off the main thread. The model is started and
// observed only once the board holds a task-list card; every change of the model or of the
// cards computes again, and only the newest computation reaches the controller.
//
// Main thread only. The session owns the source beside the controller it fills.

#include "QHCore/Canvas/QHCanvasDocument.h"
#include "QHCore/TaskLists/QHTaskLists.h"
#include "QHCore/TaskLists/QHTaskListsModel.h"

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QString>

class QHWhiteboardController;

class QHWhiteboardTaskListSource : public QObject {
    Q_OBJECT
public:
    // The sections of each card, by node id.
    using CardSections = QHash<QString, QList<QHTaskLists::Section>>;

    explicit QHWhiteboardTaskListSource(QHWhiteboardController &controller,
        QHTaskListsModel &model = QHTaskListsModel::shared(), QObject *parent = nullptr);
    ~QHWhiteboardTaskListSource() override;

    // Computes every card's content again and hands it to the controller.
    void refresh();
    // Stops observing the model and drops every computation under way; a later refresh observes
    // again.
    void stop();

    bool isObserving() const { return static_cast<bool>(m_observer); }
    qint64 generation() const { return m_generation; }

    // The sections of cards narrowed to a project: the tasks whose project is the card's or one
    // below it ("Garden" takes "GARDEN" and "Garden/Beds", not "Gardening"), grouped as the
    // card's tab groups them. Each project's tasks are picked out once. Runs on any thread.
    static CardSections projectSections(const QHash<QString, QHCanvasTaskList> &cards,
        const QList<QHTaskListItem> &items, const QDateTime &now, const QHCalendar &calendar);
    // Whether a task's project is the card's project or lies below it, in any case.
    static bool belongsTo(const QString &taskProject, const QString &cardProject);

private:
    void deliver(const QHash<QString, QHCanvasTaskList> &cards, const CardSections &sections,
        const QHash<QUuid, QHTaskLists::Marks> &marks, const QDateTime &now);

    QHWhiteboardController &m_controller;
    QHTaskListsModel &m_model;
    QMetaObject::Connection m_observer;
    qint64 m_generation = 0;
};
