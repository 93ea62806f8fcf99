/*
 * Fills a real index in a temporary folder and reads it back through the database view fetch. The
 * tests check that a view loads just the parts its columns and rules ask for, that property names
 * are matched as plain data, and that a run started off the main thread reports back on the
 * receiver's thread. Notes go in through Index::add, which saves before it returns, so a fetch
 * that follows sees them.
 */
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHStoreOpener.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTask.h"
#include "Quillhive/DatabaseViews/QHDatabaseViewFetch.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>

#include "tests/DatabaseViews/QHGroupTitles.h"

#include <gtest/gtest.h>

namespace {

using Builtin = QHDatabaseColumn::BuiltInColumn;

// A real index with a few notes, their properties, tags and tasks.
struct Index {
    // The folder is declared before the store because members are built in this order and
    // destroyed in reverse: the store opens inside an existing folder and this reference to it is
    // dropped before the folder is deleted.
    QTemporaryDir folder;
    std::shared_ptr<QHModelStore> store = QHStoreOpener::open(QDir(folder.path()).filePath("index.store")).store;

    void add(const QString &title, const QMap<QString, QString> &properties, const QStringList &tags = {},
        const QStringList &tasks = {}, bool trashed = false)
    {
        QHModelContext context(store);
        auto note = QHNote::create(title, "Body of " + title);
        note->setUserProperties(properties);
        note->setIsTrashed(trashed);
        // The count is set by hand to agree with the tasks inserted below.
        note->setActiveTaskCount(tasks.size());
        note->setModifiedDate(QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC));
        for (const QString &text : tags) {
            auto tag = QHTag::create(text);
            context.insert(tag);
            note->addTag(tag);
        }
        context.insert(note);
        // Tasks are inserted last to first while each keeps its own position i. A reader that
        // returned them in insertion order would give "second" before "first" and fail the test.
        for (qsizetype i = tasks.size() - 1; i >= 0; --i) {
            auto task = QHTask::create(QUuid::createUuid(), tasks.at(i), i);
            task->setNote(note);
            context.insert(task);
        }
        context.save();
    }
};

QHDatabaseView view(const QList<QHDatabaseColumn::Kind> &kinds)
{
    QHDatabaseView v;
    v.id = QUuid::createUuid();
    for (const auto &kind : kinds)
        v.columns.append({ QUuid::createUuid(), kind, std::nullopt });
    return v;
}

} // namespace

TEST(QHDatabaseViewFetch, ReadsOnlyWhatTheViewNeeds)
{
    Index index;
    index.add("Plan", { { "Status", "open" }, { "Owner", "Ann" } }, { "work", "alpha" }, { "first", "second" });
    index.add("Gone", { { "Status", "open" } }, {}, {}, true);
    QHDatabaseView titleOnly = view({ Builtin::title });
    QList<QHViewNote> notes = QHDatabaseViewFetch::fetch(titleOnly, index.store);
    ASSERT_EQ(notes.size(), 1) << "the trashed note is not read";
    EXPECT_EQ(notes[0].title, "Plan");
    // The note does have properties, tags, tasks and a date in the index; they stay empty here
    // because a title column asks for none of them.
    EXPECT_TRUE(notes[0].userProperties.isEmpty());
    EXPECT_TRUE(notes[0].tags.isEmpty());
    EXPECT_TRUE(notes[0].tasks.isEmpty());
    EXPECT_FALSE(notes[0].modifiedDate.isValid());

    // The user property column asks for Status alone, so Owner must not be loaded, and the
    // computed task list is what brings the tasks in.
    QHDatabaseView wide = view({ Builtin::tags, QHDatabaseColumn::UserProperty { "Status" }, Builtin::dateModified,
        QHComputedColumn { QUuid::createUuid(), "Tasks", QHComputedExpression::TaskList {} } });
    notes = QHDatabaseViewFetch::fetch(wide, index.store);
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes[0].userProperties, (QMap<QString, QString> { { "Status", "open" } }));
    // The tags were added as "work", "alpha" and come back in alphabetical order.
    EXPECT_EQ(notes[0].tags, (QStringList { "alpha", "work" }));
    EXPECT_EQ(notes[0].modifiedDate, QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC));
    ASSERT_EQ(notes[0].tasks.size(), 2);
    EXPECT_EQ(notes[0].tasks[0]->text(), "first");
}

TEST(QHDatabaseViewFetch, PropertyNamesFromViewFilesNeverChangeTheStatement)
{
    Index index;
    index.add("Plain", { { "Status", "open" }, { "a", "1" } });
    // One name holds both kinds of quote. The other reads like a JSON path to Status, so it must
    // find the key spelled "$.Status" and not the Status of "Plain".
    index.add("Quoted", { { "it's \"x\"", "yes" }, { "$.Status", "dollar" } });
    struct Case {
        QString name;
        QStringList titles;
    };
    for (const Case &c : {
             Case { "it's \"x\"", { "Quoted" } },
             Case { "$.Status", { "Quoted" } },
             Case { "Status", { "Plain" } },
             Case { "x' OR 1=1 --", {} },
             Case { "') OR ('1'='1", {} },
             Case { "$", {} },
             Case { "%", {} },
         }) {
        QHDatabaseView v = view({ Builtin::title });
        // "Is not empty" holds only for a note that has a property of exactly this name. If a name
        // such as "x' OR 1=1 --" were run as part of the statement, notes without that property
        // could come back.
        v.propertyFilterRules = { { c.name, QHPropertyFilterRule::Operator::isNotEmpty, "" } };
        v.sortColumn = "built:title";
        EXPECT_EQ(qhGroupTitles(QHDatabaseViewFetch::run(v, index.store)), c.titles) << c.name.toStdString();
    }
}

TEST(QHDatabaseViewFetch, NoteRulesRunOverWholeRowsAndTheRunComesBackOnTheReceiversThread)
{
    Index index;
    index.add("Alpha", {}, {}, {});
    index.add("Beta", {}, {}, {});
    QHDatabaseView v = view({ Builtin::title });
    // The text "of beta" occurs in the body "Body of Beta" and not in the title, and it differs in
    // case. A rule on the content therefore needs the whole row, even though the only column is
    // the title.
    v.filterRules = { { QHQueryRule::Field::content, QHQueryRule::Operator::contains, "of beta" } };
    EXPECT_TRUE(QHDatabaseViewFetch::needs(v).rows);
    EXPECT_EQ(qhGroupTitles(QHDatabaseViewFetch::run(v, index.store)), QStringList { "Beta" });

    QObject receiver;
    std::optional<QStringList> received;
    // The callback captures locals by reference, so the loop below has to wait for it within this
    // scope. A failed ASSERT inside leaves only the lambda; received then stays empty and the last
    // check fails.
    QHDatabaseViewFetch::runOffMain(&receiver, v, index.store, [&](std::optional<QList<QHDatabaseGroup>> groups) {
        EXPECT_EQ(QThread::currentThread(), receiver.thread());
        ASSERT_TRUE(groups);
        received = qhGroupTitles(*groups);
    });
    // The result is delivered through the event loop of this thread, so events must be pumped
    // here. The 500 rounds with a 2 ms sleep give the run at least a second before the test gives
    // up.
    for (int i = 0; i < 500 && !received; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    EXPECT_EQ(received, QStringList { "Beta" });
}
