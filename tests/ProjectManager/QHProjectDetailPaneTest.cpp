// The project detail pane offscreen over a real index: the header, the chips of direct
// sub-projects, the rows by kind and their heights, and the strip button.

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/Projects/QHProjectStore.h"
#include "Quillhive/ProjectManager/QHProjectDetailPaneViewController.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

using namespace QHProjectReferences;

template <typename Done> bool waitUntil(Done done, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

class ProjectDetailPane : public ::testing::Test {
protected:
    void SetUp() override
    {
        QHCollectionPath::setOverrideDocumentsDirectory(root.path());
        QHProjectStore::shared().invalidateCache();
        auto context = QHModelContainer::shared().newContext();
        for (const auto &note : context->fetch<QHNote>())
            context->remove(note);
        for (const auto &tag : context->fetch<QHTag>())
            context->remove(tag);
        context->save();
    }
    void TearDown() override
    {
        QHProjectStore::shared().invalidateCache();
        QHCollectionPath::setOverrideDocumentsDirectory(std::nullopt);
    }
    void shown(QHProjectDetailPaneViewController &pane, const QString &name, bool archived = false)
    {
        QHProjectTree::Row row;
        row.name = name;
        row.isArchived = archived;
        const int before = pane.populationGeneration();
        pane.showProject(row);
        ASSERT_TRUE(waitUntil([&] { return pane.populationGeneration() > before && !pane.isPopulating(); }));
    }
    QTemporaryDir root;
};

TEST_F(ProjectDetailPane, ShowsTheProjectsNotesTasksAndSubProjects)
{
    QHProjectStore &store = QHProjectStore::shared();
    for (const char *name : { "A", "A/B", "A/B/C", "A/X" })
        store.add(QString::fromLatin1(name), QHProjectEntry::Origin::manual);
    auto context = QHModelContainer::shared().newContext();
    auto note = QHNote::create(QStringLiteral("Plan"));
    note->setId(QUuid::createUuid());
    note->setModifiedDate(QDateTime::currentDateTimeUtc());
    context->insert(note);
    auto tag = QHTag::create(QStringLiteral("projects/A"));
    context->insert(tag);
    note->addTag(tag);
    auto task = QHTask::create(QUuid::createUuid(), QStringLiteral("Call"), 2);
    task->setProject(QStringLiteral("a/b"));
    task->setPriority(3);
    task->setNote(note);
    context->insert(task);
    context->save();

    QHProjectDetailPaneViewController pane;
    pane.resize(640, 700);
    pane.show();
    EXPECT_FALSE(pane.titleLabel()->isVisible()) << "the empty state first";
    shown(pane, QStringLiteral("A"));
    EXPECT_EQ(pane.titleLabel()->text(), QStringLiteral("A"));
    EXPECT_EQ(pane.subtitleLabel()->text(), QStringLiteral("1 note · 1 task · 1 open"));
    EXPECT_TRUE(pane.subtreeToggle()->isVisible());
    QStringList chips;
    for (QToolButton *chip : pane.chipsStrip()->findChildren<QToolButton *>())
        chips.append(chip->text());
    EXPECT_EQ(chips, QStringList({ "B  1", "X  0" }));
    ASSERT_EQ(pane.items().size(), 2);
    EXPECT_EQ(QHProjectDetailPaneViewController::rowHeight(pane.items()[0]), 40);
    EXPECT_EQ(QHProjectDetailPaneViewController::rowHeight(pane.items()[1]), 30);
    EXPECT_FALSE(pane.archivedBanner()->isVisible());

    pane.subtreeToggle()->setChecked(false);
    ASSERT_TRUE(waitUntil([&] { return !pane.isPopulating(); }));
    EXPECT_EQ(pane.subtitleLabel()->text(), QStringLiteral("1 note · 0 tasks")) << "the sub-project's task leaves";

    QString stripped;
    pane.onStripEverywhere = [&](const QString &name) { stripped = name; };
    pane.stripButton()->click();
    EXPECT_EQ(stripped, QStringLiteral("A"));
    pane.subtreeToggle()->setChecked(true);
}

TEST_F(ProjectDetailPane, AnArchivedProjectNothingNamesSaysSo)
{
    QHProjectDetailPaneViewController pane;
    pane.resize(640, 700);
    pane.show();
    shown(pane, QStringLiteral("Old"), true);
    EXPECT_EQ(pane.subtitleLabel()->text(), QStringLiteral("0 notes · 0 tasks · archived"));
    EXPECT_TRUE(pane.archivedBanner()->isVisible());
    ASSERT_EQ(pane.items().size(), 1);
    EXPECT_EQ(std::get<Message>(pane.items()[0]).text, QStringLiteral("No references — safe to delete."));
    EXPECT_EQ(QHProjectDetailPaneViewController::rowHeight(pane.items()[0]), 34);
    EXPECT_FALSE(pane.stripButton()->isVisible());
}

} // namespace
