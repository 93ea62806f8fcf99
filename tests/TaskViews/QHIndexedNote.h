#pragma once
// One note file in a registered, active collection whose index holds the note (with its text) and
// its tasks, for the task views' tests that let the real file edits write it.

#include "QHCore/Index/QHTask.h"
#include "QHCore/TaskLists/QHTaskListItem.h"
#include "tests/TaskEdits/QHTaskEditsTestSupport.h"

#include <QList>
#include <QUuid>

// Writes the note's file (with the extra front matter lines) into the collection and indexes the
// note with its text and its tasks; answers its tasks as the task lists hold them, in line order.
inline QList<QHTaskListItem> indexNote(const QHTaskEditsTest::Notes &notes, const QUuid &noteID, const QString &name,
    const QString &body, const QString &extra = {})
{
    const QByteArray bytes = QHTestCollection::note(noteID, body, extra);
    const QString relative = name + QStringLiteral(".md");
    notes.collection.write(relative, bytes);
    notes.collection.addRow(noteID, relative);
    const QHTaskFileMap map(QString::fromUtf8(bytes));
    QHTaskCacheSync::syncTasks(
        noteID, notes.collection.record.id, map.lines().mid(map.bodyStart()).join(u'\n'), map.frontMatterEntries(), map.taskDates());
    auto context = notes.collection.context();
    QHFetchDescriptor<QHNote> descriptor;
    descriptor.predicate = QHPredicate::equal(QStringLiteral("id"), noteID);
    const auto rows = context->fetch(descriptor);
    EXPECT_EQ(rows.size(), 1);
    // What the deletion prompt reads to find what lies under a task, and the headings offered.
    rows.first()->setText(body);
    context->save();
    QList<QHTaskListItem> items;
    for (const auto &task : context->fetch(QHFetchDescriptor<QHTask>())) {
        const std::optional<QHTaskListItem> item = QHTaskListItem::fromTask(*task, {});
        if (item && item->noteID == noteID)
            items.append(*item);
    }
    std::sort(items.begin(), items.end(),
        [](const QHTaskListItem &a, const QHTaskListItem &b) { return a.paragraphIndex < b.paragraphIndex; });
    return items;
}

struct QHIndexedNote {
    QHTaskEditsTest::Notes notes;
    QUuid noteID = QUuid::createUuid();
    QString name;
    // The note's tasks as the task lists hold them, in line order.
    QList<QHTaskListItem> items;

    QHIndexedNote(const QString &name, const QString &body) : name(name), items(indexNote(notes, noteID, name, body))
    {
    }

    QString file() const
    {
        return QString::fromUtf8(QHTest::readFile(notes.collection.path(name + QStringLiteral(".md"))));
    }
    QHTaskListItem item(const QString &words) const
    {
        for (const QHTaskListItem &item : items) {
            if (item.words() == words)
                return item;
        }
        ADD_FAILURE() << "no task " << words.toStdString();
        return {};
    }
};
