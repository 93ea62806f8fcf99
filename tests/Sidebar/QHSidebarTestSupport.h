/*
 * Constructing a QHActiveIndex moves the shared model container to a collection with a new random
 * id, points the collection path at a temporary folder and registers an empty project list. The
 * destructor undoes the last two, while the container stays on the collection it was given. Tests
 * build one first, fill it through addNote() and projects->names, and only then create the view
 * that reads it.
 */
#pragma once
// A fresh index made active for one test, with the collection folder its queries live in, and
// helpers to fill the index and to wait for work that comes back through the event loop.

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/Properties/QHProjectRegistry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

class QHActiveIndex {
public:
    class Projects : public QHProjectRegistry {
    public:
        // Does nothing, so names holds exactly what a test puts there.
        void ensureExists(const QSet<QString> &) override { }
        QStringList allKnownNamesIncludingArchived() override { return names; }
        QStringList names;
    };

    QHActiveIndex()
    {
        QHModelContainer::shared().switchToCollection(QUuid::createUuid());
        QHCollectionPath::setOverrideDocumentsDirectory(folder.path());
        QHProjectRegistry::setRegistered(projects);
    }
    // The body runs before the members are destroyed, so the override is gone before folder
    // removes its directory.
    ~QHActiveIndex()
    {
        QHCollectionPath::setOverrideDocumentsDirectory(std::nullopt);
        QHProjectRegistry::setRegistered(nullptr);
    }

    // A saved note with tags and tasks: each task is (project, contexts, due date, complete).
    struct Task {
        std::optional<QString> project;
        QStringList contexts;
        std::optional<QDateTime> due;
        bool complete = false;
    };
    void addNote(const QString &title, const QStringList &tags, const QList<Task> &tasks = {}, bool trashed = false)
    {
        auto context = QHModelContainer::shared().newContext();
        auto note = QHNote::create(title);
        note->setIsTrashed(trashed);
        context->insert(note);
        for (const QString &text : tags) {
            auto tag = tagRow(*context, text);
            note->addTag(tag);
        }
        QList<std::shared_ptr<QHTask>> rows;
        for (const Task &task : tasks) {
            auto row = QHTask::create(QUuid::createUuid(), "task", 0);
            row->setProject(task.project);
            row->setContexts(task.contexts);
            row->setDateDue(task.due);
            row->setIsComplete(task.complete);
            row->setStatusRaw(task.complete ? 2 : 0);
            row->setNote(note);
            context->insert(row);
            rows.append(row);
            // The note's counters are kept in step with its rows by hand: one open and one
            // complete task give 1 active, 1 done and hasActiveTasks true.
            note->setActiveTaskCount(note->activeTaskCount() + (task.complete ? 0 : 1));
            note->setDoneTaskCount(note->doneTaskCount() + (task.complete ? 1 : 0));
        }
        note->setHasActiveTasks(note->activeTaskCount() > 0);
        context->save();
    }

    // The condition is tested before the clock, so one that already holds returns true without
    // processing events. On a timeout the result is false and nothing is reported.
    static bool waitFor(const std::function<bool()> &done, int milliseconds = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > milliseconds)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    QTemporaryDir folder;
    // Shared with the registry, so a test can change names after construction.
    std::shared_ptr<Projects> projects = std::make_shared<Projects>();

private:
    std::shared_ptr<QHTag> tagRow(QHModelContext &context, const QString &text)
    {
        // Looks the text up first, so a later note with the same tag reuses the saved row.
        auto existing = context.fetch<QHTag>({ QHPredicate::equal("text", text), {}, {} });
        if (!existing.isEmpty())
            return existing.first();
        auto tag = QHTag::create(text);
        context.insert(tag);
        return tag;
    }
};
