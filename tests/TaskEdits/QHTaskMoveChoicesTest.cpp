// The notes offered as a moved task's destination, from a real index store: the groups with and
// without a search, the project's notes by their tags, the recent destinations of the collection,
// and the notes never offered (the task's own, archived, daily and file-less ones).

#include "QHCore/Index/QHTag.h"
#include "QHCore/Properties/QHProjectTerms.h"
#include "QHCore/TaskEdits/QHTaskMove.h"
#include "QHCore/TaskEdits/QHTaskMoveChoices.h"
#include "tests/TaskEdits/QHTaskEditsTestSupport.h"

#include <gtest/gtest.h>

using namespace QHTaskEditsTest;
using Group = QHTaskMoveChoices::Group;

namespace {

// Fixes the project words to "project" and "projects", so that a tag such as projects/garden
// stands for the project garden whatever words the process would use otherwise.
struct ProjectWord : QHProjectTermsSource {
    std::optional<QHProjectTermsSnapshot> load() override
    {
        return QHProjectTermsSnapshot(QStringLiteral("project"), QStringLiteral("projects"), {}, {});
    }
};

// The groups as headings and titles, the new note as "+" and its name.
QStringList shown(const QList<Group> &groups)
{
    QStringList lines;
    for (const Group &group : groups) {
        // Only the title is read for this kind, so without a search, where that title is empty,
        // the line is a bare "+".
        if (group.kind == Group::Kind::newNote) {
            lines.append(QStringLiteral("+") + group.title);
            continue;
        }
        QStringList titles;
        for (const QHTaskMoveChoices::Note &note : group.notes)
            titles.append(note.title);
        lines.append(group.title + QStringLiteral(": ") + titles.join(QStringLiteral(", ")));
    }
    return lines;
}

} // namespace

TEST(TaskMoveChoices, GroupsForASearchAndForNone)
{
    // The terms object is shared by the whole process, so this source would outlive the test if
    // the last line did not take it out again.
    QHProjectTerms::shared().setSource(std::make_shared<ProjectWord>());
    Notes notes;
    auto context = notes.collection.context();
    QHash<QString, QUuid> ids;
    QHash<QString, std::shared_ptr<QHTag>> tags;
    int minute = 0;
    // Each note newer than the one before.
    const auto add = [&](const QString &title, const QString &tag, const std::function<void(QHNote &)> &adjust = {}) {
        auto note = QHNote::create(title);
        note->setFileURL(notes.collection.path(title + QStringLiteral(".md")));
        // The counter is raised before use: Garden 1 is dated 00:01, Garden 8 00:08, Roses 00:09
        // and Source garden 00:17. The source is thus the newest note and would head the lists if
        // it were offered.
        note->setModifiedDate(QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC).addSecs(60 * ++minute));
        if (!tag.isEmpty()) {
            if (!tags.contains(tag)) {
                tags.insert(tag, QHTag::create(tag));
                context->insert(tags.value(tag));
            }
            note->addTag(tags.value(tag));
        }
        // Runs after the defaults are set and before the insert, so a case can take the file away
        // again or change the status.
        if (adjust)
            adjust(*note);
        context->insert(note);
        ids.insert(title, note->id());
    };
    for (int i = 1; i <= 8; ++i)
        add(QStringLiteral("Garden %1").arg(i), QStringLiteral("projects/garden"));
    // This tag differs in case and lies one level deeper, yet its note is expected in #Garden;
    // projects/gardening merely begins with the same letters, and its note is not.
    add(QStringLiteral("Roses"), QStringLiteral("projects/Garden/roses"));
    add(QStringLiteral("Gardening"), QStringLiteral("projects/gardening"));
    add(QStringLiteral("Archived garden"), QStringLiteral("projects/garden"),
        [](QHNote &note) { note.setStatus(QStringLiteral("archived")); });
    add(QStringLiteral("Daily garden"), QStringLiteral("projects/garden"),
        [](QHNote &note) { note.setDailyDate(QDateTime(QDate(2025, 1, 2), QTime(0, 0), Qt::UTC)); });
    add(QStringLiteral("Fileless garden"), QStringLiteral("projects/garden"),
        [](QHNote &note) { note.setFileURL(std::nullopt); });
    add(QStringLiteral("Trashed garden"), QStringLiteral("projects/garden"),
        [](QHNote &note) { note.setIsTrashed(true); });
    add(QStringLiteral("Inbox"), {});
    add(QStringLiteral("Shed"), {});
    add(QStringLiteral("Source garden"), QStringLiteral("projects/garden"));
    context->save();

    const QUuid collection = notes.collection.record.id;
    // Remembered oldest first, which is why Inbox is expected before Garden 2. The archived note
    // and the source are remembered too, to show that being recent does not get them offered.
    for (const char *recent : { "Garden 2", "Archived garden", "Inbox", "Source garden" })
        QHTaskMove::remember(ids.value(QLatin1String(recent)), collection);
    const QSet<QUuid> archived = QHTaskMoveChoices::archivedNoteIDs(*context);
    EXPECT_EQ(archived, QSet<QUuid>({ ids.value(QStringLiteral("Archived garden")) }));

    struct Case {
        const char *name;
        QString query;
        std::optional<QString> project;
        std::optional<QUuid> collection;
        QStringList expected;
    };
    // In the first case nine notes belong to the project, but its group stops at six: Roses and
    // Garden 8 to 4. Garden 2 then appears under the recents and is not repeated, which leaves
    // Garden 3 and 1 for the last group. With a search, Roses is missing although its tag contains
    // the word, since titles are what is matched.
    const Case cases[] = {
        { "no search, with a project", QString(), QStringLiteral("#Garden"), collection,
            { "In its project, #Garden: Roses, Garden 8, Garden 7, Garden 6, Garden 5, Garden 4",
                "Recent: Inbox, Garden 2", "+", "All notes: Shed, Gardening, Garden 3, Garden 1" } },
        { "blank search, no project, another collection's recents", QStringLiteral(" \t "), std::nullopt,
            QUuid::createUuid(),
            { "+",
                "All notes: Shed, Inbox, Gardening, Roses, Garden 8, Garden 7, Garden 6, Garden 5, Garden 4, Garden 3, "
                "Garden 2, Garden 1" } },
        { "a search", QStringLiteral("  garden "), QStringLiteral("garden"), collection,
            { "Notes: Gardening, Garden 8, Garden 7, Garden 6, Garden 5, Garden 4, Garden 3, Garden 2, Garden 1",
                "+garden" } },
        { "a search that finds nothing", QStringLiteral("zzz"), std::nullopt, collection, { "+zzz" } },
    };
    for (const Case &c : cases) {
        // A new context for each case makes the groups come from what was saved, not from objects
        // the first context still holds.
        const auto fresh = notes.collection.context();
        EXPECT_EQ(shown(QHTaskMoveChoices::groups(
                      c.query, ids.value(QStringLiteral("Source garden")), c.project, c.collection, archived, *fresh)),
            c.expected)
            << c.name;
    }
    QHProjectTerms::shared().setSource(nullptr);
}
