// The tasks of a small collection, indexed from its files as the launch's cold build indexes them,
// read as items: every state, dated and undated, a trashed and an archived note left out, tasks
// under headings, and the note's properties on each of its tasks.

#include "QHCore/DatabaseViews/QHNoteTaskItems.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "QHPlatform/QHUuidText.h"
#include "Quillhive/Launch/AppDelegate.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/support/QHTestDates.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The front matter must end with a line break of its own, because the closing dashes follow it
// directly. All three texts go in with one call, so a percent sign in a body is not taken for a
// marker.
void writeNote(const QString &path, const QUuid &id, const QString &frontMatter, const QString &body)
{
    QHTest::writeFile(path,
        QStringLiteral("---\nid: %1\ncreated: 2024-01-01T00:00:00Z\n%2---\n%3")
            .arg(QHUuidText::canonical(id), frontMatter, body)
            .toUtf8());
}

// One item as a line of the golden table; the ids are left out, the source's note is named.
QString line(const QHItem &item, const QHash<QUuid, QString> &notes)
{
    // Null when the source is not a note's task; the row then shows a question mark in place of
    // the note's name.
    const auto *task = item.source.asNoteTask();
    QStringList properties;
    for (auto it = item.properties.cbegin(); it != item.properties.cend(); ++it)
        properties.append(it.key() + "=" + it.value());
    // The eight texts are filled in together and the line number in a second call, as it is an
    // integer. A missing line number shows as -1.
    return QStringLiteral("%1 | %2 | due %3 | p %4 | done %5 | %6 | %7 | %8 | line %9")
        .arg(item.text, item.status, item.due.value_or("-"), item.priority.value_or("-"), item.doneDate.value_or("-"),
            properties.join(","), item.context.join(" > "), task ? notes.value(task->noteID) : QString("?"))
        .arg(item.lineIndex.value_or(-1));
}

} // namespace

TEST(QHNoteTaskItems, TheTasksOfAnIndexedCollectionAsItems)
{
    // The container is shared by the whole process, so a new random collection keeps rows of other
    // tests out of the table.
    QHModelContainer::shared().switchToCollection(QUuid::createUuid());
    QTemporaryDir folder;
    // A temporary folder may lie behind a symbolic link, so the resolved path is used for the
    // files, the engine and the scan alike.
    const QString root = QDir(folder.path()).canonicalPath();
    const QUuid plan = QUuid::createUuid();
    const QUuid errands = QUuid::createUuid();
    writeNote(root + "/Plan.md", plan, "Owner: Ann\nStage: two\n",
        "# Plan\n- [ ] Write the brief due:2025-03-14 priority:high\n## Later\n- [/] Draft slides priority:low\n"
        "- [x] Book the room done:2025-03-02\n- [-] Old idea priority:medium\n");
    writeNote(root + "/Errands.md", errands, "", "# Shopping\n- [ ] Buy milk\n");
    writeNote(root + "/Archived.md", QUuid::createUuid(), "qh-archived: true\n", "- [ ] Archived task\n");
    QDir(root).mkpath(".trash");
    writeNote(root + "/.trash/Gone.md", QUuid::createUuid(), "", "- [ ] Trashed task\n");

    const auto engine = std::make_shared<QHSyncEngine>(root);
    AppDelegate delegate;
    // The scanned files get their bare rows first, and the enrichment then fills in what the tasks
    // are read from. It reports its end through the callback, so the test waits for the flag
    // before reading.
    delegate.insertSkeletonRows(AppDelegate::scanMarkdownFiles(root));
    bool finished = false;
    delegate.enrichColdIndex(engine, false, [&] { finished = true; });
    ASSERT_TRUE(QHEventWait::until([&] { return finished; }, 60000));

    const QList<QHItem> items = QHNoteTaskItems::read(*QHModelContainer::shared().container());
    const QHash<QUuid, QString> notes { { plan, "Plan" }, { errands, "Errands" } };
    QStringList table;
    for (const QHItem &item : items) {
        table.append(line(item, notes));
        EXPECT_TRUE(item.isTask);
        EXPECT_TRUE(item.attributes.isEmpty());
        EXPECT_TRUE(item.source.isActionable());
        EXPECT_EQ(item.id, "task:" + QHUuidText::canonical(item.source.asNoteTask()->paragraphID));
    }
    // Sorted by text, so the test does not depend on the order in which the items are read.
    table.sort();
    // High, medium and low become 1, 2 and 3, and the markers stay in the text. The context starts
    // with the note's name, and a title equal to that name is not repeated: "Plan", but "Errands >
    // Shopping".
    EXPECT_EQ(table.join('\n').toStdString(),
        QStringList(
            {
                "Book the room done:2025-03-02 | done | due - | p - | done 2025-03-02T00:00 | Owner=Ann,Stage=two "
                "| Plan > Later | Plan | line 4",
                "Buy milk | todo | due - | p - | done - |  | Errands > Shopping | Errands | line 1",
                "Draft slides priority:low | started | due - | p 3 | done - | Owner=Ann,Stage=two | Plan > Later | "
                "Plan | line 3",
                "Old idea priority:medium | canceled | due - | p 2 | done - | Owner=Ann,Stage=two | Plan > Later | "
                "Plan | line 5",
                "Write the brief due:2025-03-14 priority:high | todo | due 2025-03-14 | p 1 | done - | "
                "Owner=Ann,Stage=two | Plan | Plan | line 1",
            })
            .join('\n')
            .toStdString());
}
