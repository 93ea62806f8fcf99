/*
 * Checks that a project registry merges the names found on indexed tasks with names added by hand.
 * The tasks are saved to the shared container first, since the registry is built without being
 * given a context. An observer counts the announcements that the additions cause.
 */
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/Queries/QHTaskProjectRegistry.h"
#include "QHPlatform/QHNotificationCenter.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

TEST(QHTaskProjectRegistry, KnowsTheIndexedTasksProjectsAndTheNamesAddedOnceEach)
{
    {
        const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
        auto note = QHNote::create("n");
        context->insert(note);
        const char *const projects[] = { "work/web", "home", "Home", "", nullptr, "work/web" };
        for (const char *project : projects) {
            auto task = QHTask::create(QUuid::createUuid(), "t", 0);
            if (project)
                task->setProject(QString::fromUtf8(project));
            task->setNote(note);
            context->insert(task);
        }
        context->save();
    }
    int announced = 0;
    QObject observer;
    QHNotificationCenter::defaultCenter().addObserver(qhProjectsChanged, &observer,
        QHNotificationCenter::Delivery::mainThread, [&announced](const auto &) { ++announced; });

    QHTaskProjectRegistry registry;
    // Names that differ only in case merge into one, here "Home", and empty or unset projects give
    // no name.
    EXPECT_EQ(registry.allKnownNames(), (QStringList { "Home", "work/web" }));
    registry.add(QStringLiteral("work/ops"), QHProjectEntry::Origin::manual);
    registry.add(QStringLiteral("WORK/OPS"), QHProjectEntry::Origin::manual);
    registry.add(QStringLiteral("Work/Web"), QHProjectEntry::Origin::manual);
    // Lets queued main-thread deliveries run before the count is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(registry.allKnownNames(), (QStringList { "Home", "work/web", "work/ops" }));
    // "work/ops" and "Work/Web" announce once each. The second was indexed but not yet added, and
    // the list keeps its indexed spelling.
    EXPECT_EQ(announced, 2) << "a name already added in another case is not added again";
}
