// The texts and decisions of adding and moving tasks, without files: a new task's text from the
// fields the user wrote, the headings a note offers as places, the recent destinations, and the
// move of a task's block between two notes' lines with where it lands and when it is refused.

#include "QHCore/Days/QHDateOnly.h"
#include "QHCore/NoteFormat/QHNoteWriteReport.h"
#include "QHCore/TaskEdits/QHTaskFileSurgeon.h"
#include "QHCore/TaskEdits/QHTaskQuickAdd.h"
#include "QHPlatform/QHUserDefaults.h"
#include "QHPlatform/QHUuidText.h"

#include <gtest/gtest.h>

namespace {

using Surgeon = QHTaskFileSurgeon;
using Place = QHTaskMovePlace;

QDateTime day(const char *text)
{
    // The optional is dereferenced unchecked, so pass only days that parse, written like
    // 2025-03-03.
    return *QHDateOnly::localDate(QString::fromLatin1(text));
}

QUuid id(const char *text)
{
    // A text that does not parse gives the null id instead of an error, so a typo in a literal
    // would surface later, in some comparison.
    return QUuid::fromString(QLatin1String(text));
}

QStringList lines(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *text : texts)
        list.append(QString::fromUtf8(text));
    return list;
}

// A note with a front matter of the lines (none: no front matter) and the body lines.
QString note(const std::optional<QStringList> &frontMatter, const QStringList &body)
{
    // No list and an empty list differ: without a list the text is the body alone, while an empty
    // list still writes both fences.
    if (!frontMatter)
        return body.join(u'\n');
    // The empty list is a case of its own because joining it and adding a line break would leave a
    // blank line between the fences.
    return QStringLiteral("---\n") + (frontMatter->isEmpty() ? QString() : frontMatter->join(u'\n') + u'\n')
        + QStringLiteral("---\n") + body.join(u'\n');
}

QStringList bodyOf(const QHTaskFileMap &map)
{
    return map.lines().mid(map.bodyStart());
}

} // namespace

TEST(TaskMove, QuickAddTextFromTheFields)
{
    using Fields = QHTaskQuickAdd::Fields;
    // Without this check a rule that failed to parse would let the case of a repeat without a
    // planned day pass for the wrong reason.
    const auto weekly = QHTaskRepeat::fromWritten(QStringLiteral("weekly"));
    ASSERT_TRUE(weekly);
    const auto fields = [](const char *words) {
        Fields f;
        f.words = QString::fromUtf8(words);
        return f;
    };
    // An expected value of nullopt means that no text is made at all, which is not the same as an
    // empty text.
    struct Case {
        const char *name;
        Fields fields;
        const char *keyword;
        std::optional<const char *> expected;
    };
    // The planned day, 3 March, lies after the due day, 1 March, so scheduled is written as
    // 2025-03-01. The comment goes on its own line below the task line.
    Fields example = fields("Call Ann");
    example.planned = day("2025-03-03");
    example.due = day("2025-03-01");
    example.priority = 3;
    example.project = QStringLiteral("Home Office");
    example.comment = QStringLiteral("ask about the form");
    // Both days stand as given because 1 March comes before 5 March, and with a planned day
    // present the repeat rule is written too, after the due day.
    Fields plannedFirst = fields("Call Ann");
    plannedFirst.planned = day("2025-03-01");
    plannedFirst.due = day("2025-03-05");
    plannedFirst.repeatRule = weekly;
    // A due day alone does not carry a repeat rule: the rule is left out and only due:2025-03-01
    // is written.
    Fields repeatWithoutPlanned = fields("Water");
    repeatWithoutPlanned.due = day("2025-03-01");
    repeatWithoutPlanned.repeatRule = weekly;
    // The values 1, 2 and 3 become low, medium and high; 0 and 4 lie just outside that range and
    // must leave no priority word.
    const auto priority = [&](int value) {
        Fields f = fields("P");
        f.priority = value;
        return f;
    };
    // The name is trimmed and its inner space becomes a hyphen, so the value stays one word. The
    // word before the colon is the keyword handed to text(): Flat with area gives area:Flat.
    const auto project = [&](const char *name) {
        Fields f = fields("P");
        f.project = QString::fromUtf8(name);
        return f;
    };
    const auto comment = [&](const char *text) {
        Fields f = fields("C");
        f.comment = QString::fromUtf8(text);
        return f;
    };
    // In comments, one leading tab or four leading spaces become one tab before the ">". Eight
    // spaces, or a tab and four spaces, therefore give two tabs, and two spaces give none. An
    // empty line between two others keeps its ">" so that the comment stays in one piece, while
    // empty lines at the end are dropped.
    const Case cases[] = {
        { "blank words", fields("  \n \t"), "project", std::nullopt },
        { "line breaks in words", fields("Call\nAnn\n"), "project", "- [ ] Call Ann" },
        { "planned after due takes the due day", example, "project",
            "- [ ] Call Ann scheduled:2025-03-01 due:2025-03-01 priority:high project:Home-Office\n"
            "> ask about the form" },
        { "planned before due, repeat after due", plannedFirst, "project",
            "- [ ] Call Ann scheduled:2025-03-01 due:2025-03-05 repeat:weekly" },
        { "repeat without planned day", repeatWithoutPlanned, "project", "- [ ] Water due:2025-03-01" },
        { "priority 0", priority(0), "project", "- [ ] P" },
        { "priority 1", priority(1), "project", "- [ ] P priority:low" },
        { "priority 2", priority(2), "project", "- [ ] P priority:medium" },
        { "priority 4", priority(4), "project", "- [ ] P" },
        { "project with spaces", project("  Home Office \n"), "project", "- [ ] P project:Home-Office" },
        { "project word", project("Flat"), "area", "- [ ] P area:Flat" },
        { "blank project", project("   "), "project", "- [ ] P" },
        { "comment indentation", comment("first\n\tsecond\n\n"), "project", "- [ ] C\n> first\n\t> second" },
        { "four spaces and tabs nest", comment("        deep\n\t    deeper\n  shallow"), "project",
            "- [ ] C\n\t\t> deep\n\t\t> deeper\n> shallow" },
        { "empty comment line between", comment("a\n\t\nb"), "project", "- [ ] C\n> a\n\t>\n> b" },
        { "comment of line breaks", comment("\n\n"), "project", "- [ ] C" },
    };
    for (const Case &c : cases) {
        const std::optional<QString> text = QHTaskQuickAdd::text(c.fields, QString::fromLatin1(c.keyword));
        EXPECT_EQ(text, c.expected ? std::optional(QString::fromUtf8(*c.expected)) : std::nullopt) << c.name;
    }
}

TEST(TaskMove, HeadingsOfABody)
{
    using Heading = QHTaskMove::Heading;
    // Reduces each heading to level, title and occurrence, which compare as tuples. The line is
    // left out here and checked at the end of the test.
    const auto scan = [](const QStringList &body) {
        QList<std::tuple<int, QString, int>> found;
        for (const Heading &heading : QHTaskMove::headingsInBody(body.join(u'\n')))
            found.append({ heading.level, heading.title, heading.occurrence });
        return found;
    };
    using Found = QList<std::tuple<int, QString, int>>;
    // The second "# A" gets occurrence 1. The others are no headings: "# C" is fenced, "#D" lacks
    // the space, " ## E" is indented, seven hashes are too many and "## " has no title.
    EXPECT_EQ(scan(lines({ "# A", "## B", "# A", "```", "# C", "```", "#D", " ## E", "####### F", "## " })),
        Found({ { 1, "A", 0 }, { 2, "B", 0 }, { 1, "A", 1 } }));
    // Either fence mark closes the other: "~~~" ends the block opened by backticks, so "# After"
    // counts. The indented fence then opens a second block, which the last fence closes before "#
    // Out".
    EXPECT_EQ(scan(lines({ "```", "# In code", "~~~", "# After", "  ```", "# Indented fence", "```", "# Out" })),
        Found({ { 1, "After", 0 }, { 1, "Out", 0 } }));
    // Closing hashes stay in the title, a tab after the hashes makes no heading, and blanks around
    // a title are trimmed.
    EXPECT_EQ(scan(lines({ "## Plan ##", "##\tPlan", "##  Padded  \t" })),
        Found({ { 2, "Plan ##", 0 }, { 2, "Padded", 0 } }));
    // Occurrences are counted for level and title together, so "### Notes" starts at 0 and does
    // not push the second "## Notes" beyond 1.
    EXPECT_EQ(scan(lines({ "## Notes", "### Notes", "## Notes" })),
        Found({ { 2, "Notes", 0 }, { 3, "Notes", 0 }, { 2, "Notes", 1 } }));
    // The scan of a file keeps each heading's line and starts at the body.
    const QList<Heading> inFile = QHTaskMove::headings(lines({ "---", "# not yet", "---", "text", "## Plan" }), 3);
    ASSERT_EQ(inFile.size(), 1);
    // The line counts from the top of the file, not from the body start of 3 given to the scan.
    EXPECT_EQ(inFile.first().line, 4);
    EXPECT_EQ(inFile.first().place(), Place::section(2, QStringLiteral("Plan"), 0));
}

TEST(TaskMove, RecentDestinationsPerCollection)
{
    const QUuid collection = id("5E000000-0000-4000-8000-000000000000");
    const QUuid other = id("5E000000-0000-4000-8000-0000000000FF");
    // The key is spelled out by hand so that the test also pins the stored format, which lists
    // saved earlier depend on.
    const QString key = QStringLiteral("QHTaskMoveRecent.") + QHUuidText::canonical(collection);
    QList<QUuid> notes;
    // Six notes, one more than the five that remember() keeps.
    for (int i = 0; i < 6; ++i)
        notes.append(id(QStringLiteral("5E00000%1-0000-4000-8000-000000000000").arg(i).toLatin1().constData()));
    // x stands second in the stored order, so remembering it has to move an entry that is already
    // there, not just add one.
    const QUuid a = notes[0], x = notes[1], b = notes[2], c = notes[3], d = notes[4], e = notes[5];
    QHUserDefaults &defaults = QHUserDefaults::standard();
    QStringList stored;
    for (const QUuid &note : { a, x, b, c, d, e })
        stored.append(QHUuidText::canonical(note));
    // Writes straight to the defaults, past remember(), since that would have cut the list to
    // five.
    defaults.setStringList(key, stored);
    defaults.setStringList(QStringLiteral("QHTaskMoveRecent.") + QHUuidText::canonical(other), { stored.last() });

    // Reading does not cut the list.
    EXPECT_EQ(QHTaskMove::recentDestinations(collection), QList<QUuid>({ a, x, b, c, d, e }));
    QHTaskMove::remember(x, collection);
    // x moves to the front without leaving a duplicate, and the cut to five then drops e, the last
    // one.
    EXPECT_EQ(QHTaskMove::recentDestinations(collection), QList<QUuid>({ x, a, b, c, d }));

    // An entry that is no id is dropped when read, and gone after the next remember.
    defaults.setStringList(key, { QStringLiteral("not an id"), QHUuidText::canonical(a) });
    EXPECT_EQ(QHTaskMove::recentDestinations(collection), QList<QUuid>({ a }));
    QHTaskMove::remember(b, collection);
    // Looks at the raw stored strings, because recentDestinations() would hide the bad entry even
    // if it were still there.
    EXPECT_EQ(defaults.stringListForKey(key), QStringList({ QHUuidText::canonical(b), QHUuidText::canonical(a) }));

    // Without a collection: its own list, every collection's left alone.
    QHTaskMove::remember(c, std::nullopt);
    EXPECT_EQ(
        defaults.stringListForKey(QStringLiteral("QHTaskMoveRecent.none")), QStringList({ QHUuidText::canonical(c) }));
    EXPECT_EQ(QHTaskMove::recentDestinations(collection), QList<QUuid>({ b, a }));
    EXPECT_EQ(QHTaskMove::recentDestinations(other), QList<QUuid>({ e }));
}

TEST(TaskMove, TagOnlyLines)
{
    // A line counts when every word is one "#" with text right after it; spaces and tabs may part
    // the words. "# Title" is a heading and an empty line has no tag, so both fail.
    EXPECT_TRUE(Surgeon::isTagOnlyLine(u"#work #home"));
    EXPECT_TRUE(Surgeon::isTagOnlyLine(u"#work\t #home"));
    EXPECT_FALSE(Surgeon::isTagOnlyLine(u"#work notes"));
    EXPECT_FALSE(Surgeon::isTagOnlyLine(u"##work"));
    EXPECT_FALSE(Surgeon::isTagOnlyLine(u"# Title"));
    EXPECT_FALSE(Surgeon::isTagOnlyLine(u""));
}

// Where the block lands and what travels with it, over the lines of both notes.
TEST(TaskMove, BlocksLandAtTheirPlaceOrAreRefused)
{
    const QStringList fm = lines({ "id: 11111111-0000-4000-8000-000000000000" });
    const QStringList destinationFM = lines({ "id: 22222222-0000-4000-8000-000000000000" });
    const QUuid taskA = id("A0000001-0000-4000-8000-000000000001");
    // The blank line ends A's block. It does not arrive in the destination, yet it leaves the
    // source as well, whose body is then just "- [ ] B".
    const QStringList taskSource = lines({ "- [ ] A", "> first", "\t- [ ] sub", "\t> note", "", "- [ ] B" });
    // Entry positions count from the first body line, so "0:" names the "- [ ] A" line whatever
    // the length of the front matter.
    const QString withEntry = note(
        lines({ "id: 11111111-0000-4000-8000-000000000000", "qh-tasks: 0:A0000001-0000-4000-8000-000000000001" }),
        taskSource);
    struct Case {
        const char *name;
        QString source;
        QString destination;
        // With an id the task is found through its entry and the fallback is -1; without one, the
        // fallback is the body line that must hold the task.
        std::optional<QUuid> task;
        qint64 fallback;
        // A section is matched by level, exact title and occurrence, and its absence is a refusal.
        // A body line out of range is no refusal: -1 lands before the first line and 1000 after
        // the last.
        Place place;
        // The destination's body after the move, or the refusal.
        QStringList destinationBody;
        QStringList sourceBody;
        // Left empty when the move must succeed. The refusals have an order: with both the task
        // and the destination's front matter missing, the missing task is reported.
        QString refusal;
    };
    // The end is not the last line but the place after the last content, so trailing blank lines
    // and tag lines stay below the block. With no content at all, that is the first body line.
    const Place end = Place::end();
    // An indented task is shifted by its own indentation: for "\t- [ ] A" the line "\t\t> c"
    // becomes "\t> c", while "    > spaces" does not start with that tab and stays as it is,
    // though it still travels. In the section case, Plan runs past "### Detail" up to "## Next",
    // and the block lands after "text", before the blank line.
    const Case cases[] = {
        { "the block is the task, its comments and deeper lines up to a blank line", withEntry,
            note(destinationFM, lines({ "Intro" })), taskA, -1, end,
            lines({ "Intro", "- [ ] A", "> first", "\t- [ ] sub", "\t> note" }), lines({ "- [ ] B" }), {} },
        { "an indented task lands unindented, lines not under its indentation keep theirs",
            note(fm, lines({ "- [ ] top", "\t- [ ] A", "\t\t> c", "    > spaces", "- [ ] after" })),
            note(destinationFM, lines({ "x" })), std::nullopt, 1, end,
            lines({ "x", "- [ ] A", "\t> c", "    > spaces" }), lines({ "- [ ] top", "- [ ] after" }), {} },
        { "the end is after the last content, before blank and tag lines", note(fm, lines({ "- [ ] A" })),
            note(destinationFM, lines({ "Intro", "- [ ] x", "", "#work #home", "" })), std::nullopt, 0, end,
            lines({ "Intro", "- [ ] x", "- [ ] A", "", "#work #home", "" }), lines({}), {} },
        { "an empty body takes it at its first line", note(fm, lines({ "- [ ] A" })), note(destinationFM, lines({})),
            std::nullopt, 0, end, lines({ "- [ ] A" }), lines({}), {} },
        { "a body of blank and tag lines takes it at its first line", note(fm, lines({ "- [ ] A" })),
            note(destinationFM, lines({ "#tag", "", "" })), std::nullopt, 0, end, lines({ "- [ ] A", "#tag", "", "" }),
            lines({}), {} },
        { "a section runs to the next heading of its rank, lower ranks inside", note(fm, lines({ "- [ ] A" })),
            note(destinationFM, lines({ "## Plan", "- [ ] a", "### Detail", "text", "", "## Next" })), std::nullopt, 0,
            Place::section(2, QStringLiteral("Plan"), 0),
            lines({ "## Plan", "- [ ] a", "### Detail", "text", "- [ ] A", "", "## Next" }), lines({}), {} },
        { "a heading with nothing under it", note(fm, lines({ "- [ ] A" })),
            note(destinationFM, lines({ "# One", "# Two", "text" })), std::nullopt, 0,
            Place::section(1, QStringLiteral("One"), 0), lines({ "# One", "- [ ] A", "# Two", "text" }), lines({}),
            {} },
        { "the second heading of a title", note(fm, lines({ "- [ ] A" })),
            note(destinationFM, lines({ "## Log", "a", "## Log", "b", "## Log" })), std::nullopt, 0,
            Place::section(2, QStringLiteral("Log"), 1), lines({ "## Log", "a", "## Log", "b", "- [ ] A", "## Log" }),
            lines({}), {} },
        { "a body line before the first", note(fm, lines({ "- [ ] A" })), note(destinationFM, lines({ "a", "b" })),
            std::nullopt, 0, Place::bodyLine(-1), lines({ "- [ ] A", "a", "b" }), lines({}), {} },
        { "a body line past the end", note(fm, lines({ "- [ ] A" })), note(destinationFM, lines({ "a", "b" })),
            std::nullopt, 0, Place::bodyLine(1000), lines({ "a", "b", "- [ ] A" }), lines({}), {} },
        { "a heading that is not there", note(fm, lines({ "- [ ] A" })), note(destinationFM, lines({ "## Plan" })),
            std::nullopt, 0, Place::section(2, QStringLiteral("Plan"), 1), {}, {}, Surgeon::headingGoneReason },
        { "a heading in another case", note(fm, lines({ "- [ ] A" })), note(destinationFM, lines({ "## Plan" })),
            std::nullopt, 0, Place::section(2, QStringLiteral("plan"), 0), {}, {}, Surgeon::headingGoneReason },
        { "no task line at the fallback", note(fm, lines({ "text", "- [ ] A" })), note(destinationFM, lines({})),
            std::nullopt, 0, end, {}, {}, QHNoteWriteReport::notWrittenReason },
        { "an unknown id", withEntry, note(destinationFM, lines({})), id("A0000009-0000-4000-8000-000000000009"), -1,
            end, {}, {}, QHNoteWriteReport::notWrittenReason },
        { "a destination without front matter, even at its end", withEntry, note(std::nullopt, lines({ "text" })),
            taskA, -1, end, {}, {}, Surgeon::notSavedByUsMoveReason },
        { "a destination that has the task", withEntry,
            note(lines({ "id: 22222222-0000-4000-8000-000000000000",
                     "qh-tasks: 0:A0000001-0000-4000-8000-000000000001" }),
                lines({ "- [ ] A" })),
            taskA, -1, end, {}, {}, Surgeon::alreadyHasTaskReason },
        { "a missing task outranks a missing front matter", note(fm, lines({ "text" })), note(std::nullopt, {}),
            std::nullopt, 0, end, {}, {}, QHNoteWriteReport::notWrittenReason },
    };
    for (const Case &c : cases) {
        const auto outcome = Surgeon::moveInMaps(c.source, c.destination, c.task, c.fallback, c.place);
        // Refused cases stop here, so the empty bodies in their rows are never compared.
        if (!c.refusal.isEmpty()) {
            const auto *refusal = std::get_if<Surgeon::MoveRefusal>(&outcome);
            ASSERT_TRUE(refusal) << c.name;
            EXPECT_EQ(refusal->reason, c.refusal) << c.name;
            continue;
        }
        const auto *moved = std::get_if<Surgeon::MovedMaps>(&outcome);
        // The streamed message is evaluated only when the assertion fails, so std::get reads the
        // refusal only when there is no MovedMaps.
        ASSERT_TRUE(moved) << c.name << ": " << (std::get<Surgeon::MoveRefusal>(outcome).reason).toStdString();
        EXPECT_EQ(bodyOf(moved->destination), c.destinationBody) << c.name;
        EXPECT_EQ(bodyOf(moved->source), c.sourceBody) << c.name;
    }
}

// The ids of the block follow it, the destination's entries below it move down, and a block
// without entries carries none.
TEST(TaskMove, EntriesTravelWithTheBlock)
{
    const QString source = note(lines({ "id: 11111111-0000-4000-8000-000000000000",
                                    "qh-tasks: 1:B0000001-0000-4000-8000-000000000001,"
                                    "2:B0000002-0000-4000-8000-000000000002,4:B0000003-0000-4000-8000-000000000003" }),
        lines({ "Intro", "- [ ] A", "\t- [ ] sub", "- [ ] B", "- [ ] C" }));
    // Entries out of line order: the carried ones keep the source's entry order.
    const QString reordered = QString(source).replace(QStringLiteral("1:B0000001-0000-4000-8000-000000000001,"
                                                                     "2:B0000002-0000-4000-8000-000000000002"),
        QStringLiteral("2:B0000002-0000-4000-8000-000000000002,1:B0000001-0000-4000-8000-000000000001"));
    // replace() changes nothing when the text is not found, so this makes sure that the reordered
    // case really differs.
    ASSERT_NE(reordered, source);
    const QString destination = note(lines({ "id: 22222222-0000-4000-8000-000000000000",
                                         "qh-tasks: 0:C0000001-0000-4000-8000-000000000001,"
                                         "1:C0000002-0000-4000-8000-000000000002" }),
        lines({ "- [ ] x", "- [ ] y" }));
    const QUuid b1 = id("B0000001-0000-4000-8000-000000000001");
    const QUuid b2 = id("B0000002-0000-4000-8000-000000000002");

    const auto outcome = Surgeon::moveInMaps(source, destination, b1, -1, Place::bodyLine(1));
    ASSERT_TRUE(std::holds_alternative<Surgeon::MovedMaps>(outcome))
        << std::get<Surgeon::MoveRefusal>(outcome).reason.toStdString();
    const auto &moved = std::get<Surgeon::MovedMaps>(outcome);
    EXPECT_EQ(moved.formerBodyLine, 1);
    EXPECT_EQ(moved.carried, QList<Surgeon::Carried>({ { 0, b1 }, { 1, b2 } }));
    QList<std::pair<qint64, QUuid>> entries;
    for (const auto &entry : moved.destination.entries())
        entries.append({ entry.index, entry.id });
    EXPECT_EQ(entries,
        (QList<std::pair<qint64, QUuid>> { { 0, id("C0000001-0000-4000-8000-000000000001") }, { 1, b1 }, { 2, b2 },
            { 3, id("C0000002-0000-4000-8000-000000000002") } }));
    ASSERT_EQ(moved.source.entries().size(), 1);
    // Two lines left above C, so its entry moves from 4 to 2.
    EXPECT_EQ(moved.source.entries().first().index, 2);

    const auto fromReordered = Surgeon::moveInMaps(reordered, destination, b1, -1, Place::end());
    ASSERT_TRUE(std::holds_alternative<Surgeon::MovedMaps>(fromReordered))
        << std::get<Surgeon::MoveRefusal>(fromReordered).reason.toStdString();
    // The positions still fit their lines, 1 for sub and 0 for A; only the order in the list
    // follows the source's entries.
    EXPECT_EQ(std::get<Surgeon::MovedMaps>(fromReordered).carried, QList<Surgeon::Carried>({ { 1, b2 }, { 0, b1 } }));

    const auto withoutEntry
        = Surgeon::moveInMaps(note(lines({ "id: 11111111-0000-4000-8000-000000000000" }), lines({ "- [ ] A" })),
            destination, std::nullopt, 0, Place::end());
    // std::get throws if the move was refused, which fails the test without a separate assertion.
    const auto &bare = std::get<Surgeon::MovedMaps>(withoutEntry);
    EXPECT_TRUE(bare.carried.isEmpty());
    // The task is found by its line alone and gets no new id: the destination still has just its
    // own two entries.
    EXPECT_EQ(bare.destination.entries().size(), 2);
}
