/*
 * Checks task list cards on a board: how their settings are read from a node's "qh-list" object
 * and written back, and which rows the card shows. The first tests pass board text through
 * decoding and encoding and look at the result as JSON or raw bytes. Later ones build sections of
 * tasks by hand, turn them into card content with make(), and lay pending clicks over that content
 * with holding(). Times come from one fixed noon and a fake clock, so no test has to wait. The
 * last two cover the project choices and the tone colours.
 */
#include "QHCore/Whiteboards/QHWhiteboardTaskLists.h"

#include "QHCore/CanvasCards/QHCanvasPalette.h"
#include "QHCore/TaskEdits/QHTaskStatusHold.h"

#include "tests/support/QHFakeTaskClock.h"
#include "tests/support/QHTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// The list is spliced in as raw JSON, so it has to be valid itself, and the height goes in without
// quotes, which lets a caller pass a fraction such as 440.5.
QByteArray boardWith(const QByteArray &list, const QByteArray &type = "text", const QByteArray &height = "300")
{
    return "{\"nodes\":[{\"id\":\"a\",\"type\":\"" + type + "\",\"x\":0,\"y\":0,\"width\":340,\"height\":" + height
        + ",\"text\":\"\",\"qh-list\":" + list + "}],\"edges\":[]}";
}

// The "qh-list" object the writer gives the board's first node.
QJsonObject writtenList(const QHCanvasDocument &document)
{
    // Goes through the encoded bytes, not the nodes in memory, so the checks see what a file would
    // hold. A missing key gives an empty object here instead of an error.
    const QJsonDocument json = QJsonDocument::fromJson(document.encoded());
    return json.object().value("nodes").toArray().at(0).toObject().value("qh-list").toObject();
}

// Status 0 is an open task and 2 a finished one. Each call makes a fresh id, so a test that needs
// marks or holds for a task has to keep the item.
QHTaskListItem task(const QString &text, qint64 status = 0)
{
    QHTaskListItem item;
    item.id = QUuid::createUuid();
    item.noteID = QUuid::createUuid();
    item.noteTitle = "Plan";
    item.text = text;
    item.statusRaw = status;
    return item;
}

QHTaskLists::Section section(const QString &title, int tasks, bool dimmed = false)
{
    QHTaskLists::Section s;
    s.id = title;
    s.title = title;
    s.isDimmed = dimmed;
    for (int i = 0; i < tasks; ++i)
        s.items.append(task(QString("%1 %2").arg(title).arg(i), dimmed ? 2 : 0));
    return s;
}

QStringList pillTexts(const QHWhiteboardTaskRow &row)
{
    QStringList texts;
    for (const QHTaskCardText::Pill &pill : row.pills)
        texts.append(pill.text);
    return texts;
}

const QDateTime noon(QDate(2026, 3, 10), QTime(12, 0), QTimeZone::utc());

} // namespace

TEST(QHCanvasTaskList, ReadAndWrittenBackThroughTheBoardFile)
{
    // An empty limit means that the key was absent or unusable, while 0 stands for all tasks. So
    // 12.9 is cut to 12, -3 becomes 0 and is written as "all", and the string "25" and 1e300 of
    // either sign, which no qint64 can hold, are dropped.
    const struct {
        QByteArray list;
        bool isList;
        std::optional<QString> project;
        std::optional<qint64> limit;
        // The written object's keys other than "height", "show" and "tab", as JSON.
        QByteArray written;
    } cases[] = {
        { R"({"tab":"today"})", true, std::nullopt, std::nullopt, "{}" },
        { R"({"show":7,"tab":"today"})", true, std::nullopt, std::nullopt, "{}" },
        { R"({"show":"notes","tab":"today"})", false, std::nullopt, std::nullopt, "" },
        { R"({"tab":"Today"})", false, std::nullopt, std::nullopt, "" },
        { R"({"tab":"week"})", false, std::nullopt, std::nullopt, "" },
        { R"({"project":"   ","tab":"all"})", true, std::nullopt, std::nullopt, "{}" },
        { "{\"project\":\"\\t Garden\\u00a0\",\"tab\":\"all\"}", true, QString("Garden"), std::nullopt,
            R"({"project":"Garden"})" },
        // Line breaks are no blanks.
        { "{\"project\":\"\\u2003Beds\\n\",\"tab\":\"all\"}", true, QString("Beds\n"), std::nullopt,
            R"({"project":"Beds\n"})" },
        { R"({"project":4,"tab":"all"})", true, std::nullopt, std::nullopt, "{}" },
        { R"({"limit":12.9,"tab":"today"})", true, std::nullopt, 12, R"({"limit":12})" },
        { R"({"limit":-3,"tab":"today"})", true, std::nullopt, 0, R"({"limit":"all"})" },
        { R"({"limit":"all","tab":"today"})", true, std::nullopt, 0, R"({"limit":"all"})" },
        { R"({"limit":"25","tab":"today"})", true, std::nullopt, std::nullopt, "{}" },
        { R"({"limit":1e300,"tab":"today"})", true, std::nullopt, std::nullopt, "{}" },
        { R"({"limit":-1e300,"tab":"today"})", true, std::nullopt, std::nullopt, "{}" },
        { R"({"limit":9007199254740993,"tab":"today"})", true, std::nullopt, 9007199254740993LL,
            R"({"limit":9007199254740993})" },
        { R"({"tab":"done","zone":{"a":[1,2]}})", true, std::nullopt, std::nullopt, R"({"zone":{"a":[1,2]}})" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.list.toStdString());
        QHCanvasDocument document = QHCanvasDocument::decode(boardWith(c.list));
        const std::optional<QHCanvasTaskList> list = document.nodes[0].taskList();
        ASSERT_EQ(list.has_value(), c.isList);
        if (!list) {
            // Kept as it was read.
            EXPECT_EQ(writtenList(document), QJsonDocument::fromJson(c.list).object());
            continue;
        }
        EXPECT_EQ(list->project, c.project);
        EXPECT_EQ(list->limit, c.limit);
        // Puts back the list just read, so the object written next comes from the parsed settings,
        // and unusable values such as a numeric project are gone from it.
        document.nodes[0].setTaskList(list);
        QJsonObject written = writtenList(document);
        // take() removes each key it checks, which leaves the optional keys for the whole-object
        // comparison at the end, where a stray key would fail. "show" comes out as "tasks" even
        // where the input had 7 or nothing.
        EXPECT_EQ(written.take("show"), "tasks");
        EXPECT_EQ(written.take("tab"), QJsonDocument::fromJson(c.list).object().value("tab"));
        EXPECT_EQ(written.take("height"), 300);
        EXPECT_EQ(written, QJsonDocument::fromJson(c.written).object());
    }
    // The big limit is written exactly.
    QHCanvasDocument big = QHCanvasDocument::decode(boardWith(R"({"limit":9007199254740993,"tab":"today"})"));
    // 9007199254740993 is 2^53 + 1, which a double cannot hold. Searching the bytes keeps number
    // parsing on the test's side from hiding a rounded value.
    EXPECT_TRUE(big.encoded().contains("\"limit\":9007199254740993"));

    // A file card with a good object is no task list, and keeps its object.
    EXPECT_FALSE(QHCanvasDocument::decode(boardWith(R"({"tab":"today"})", "file")).nodes[0].taskList());

    // Settings that differ only in a key of another program differ.
    const auto plain = QHCanvasTaskList::fromJSON(QHCanvasDocument::parseJSON(R"({"tab":"done"})"));
    const auto other = QHCanvasTaskList::fromJSON(QHCanvasDocument::parseJSON(R"({"tab":"done","zone":1})"));
    EXPECT_NE(plain, other);
}

TEST(QHCanvasTaskList, TheHeightIsKeptInsideTheObject)
{
    // Too small a height inside is dropped on reading, the node's own stands.
    QHCanvasDocument small = QHCanvasDocument::decode(boardWith(R"({"height":0.5,"tab":"today"})"));
    EXPECT_EQ(small.nodes[0].height, 300);
    EXPECT_EQ(small.nodes[0].extras.at("qh-list"), QHCanvasDocument::parseJSON(R"({"tab":"today"})"));
    QHCanvasDocument kept = QHCanvasDocument::decode(boardWith(R"({"height":520,"tab":"today"})"));
    // The inner 520 wins over the node's 300 and moves out of the object, so in memory the height
    // is held in one place. The writer puts it back, as the last case here shows.
    EXPECT_EQ(kept.nodes[0].height, 520);
    EXPECT_FALSE(kept.nodes[0].extras.at("qh-list").object()->contains("height"));
    // An ordinary node keeps a "height" inside its object.
    QHCanvasDocument notAList = QHCanvasDocument::decode(boardWith(R"({"height":520,"tab":"Today"})"));
    // "Today" with a capital is not a known tab, so this is an ordinary node: the inner height has
    // no say over the node's own and is written back untouched.
    EXPECT_EQ(notAList.nodes[0].height, 300);
    EXPECT_EQ(writtenList(notAList).value("height"), 520);

    QHCanvasDocument half = QHCanvasDocument::decode(boardWith(R"({"tab":"today"})", "text", "440.5"));
    // The object gets a whole number, 440.5 rounded up to 441, while the node in memory keeps its
    // fraction.
    EXPECT_EQ(writtenList(half).value("height"), 441);
    EXPECT_EQ(half.nodes[0].height, 440.5);
}

TEST(QHCanvasTaskList, NewCardsTitlesAndDescriptions)
{
    QHCanvasDocument document;
    document.addText("first", QPointF(0, 0));
    const QHCanvasTaskList garden { "today", QString("Garden"), 0, {} };
    const QString id = document.addTaskList(garden, QPointF(500, 400));
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{16}$").match(id).hasMatch());
    ASSERT_EQ(document.nodes.size(), 2);
    // A reference into the node list: adding or removing nodes before its last use below could
    // leave it dangling.
    const QHCanvasNode &card = document.nodes.last();
    EXPECT_EQ(card.id, id);
    EXPECT_EQ(card.type, "text");
    // The given point is the card's centre: 500 - 340 / 2 = 330 and 400 - 440 / 2 = 180.
    EXPECT_EQ(card.frame(), QRectF(330, 180, 340, 440));
    EXPECT_EQ(card.taskList(), garden);
    EXPECT_EQ(card.text, "**Today · Garden**\nA Quillhive task list: Today in the project Garden, as the Tasks view shows it.");
    EXPECT_FALSE(card.color || card.file || card.qhShape || card.qhTextSize);
    // The keys are written in sorted order.
    const QByteArray bytes = document.encoded();
    const qsizetype at = bytes.indexOf("\"qh-list\":");
    ASSERT_GE(at, 0);
    const QByteArray expected = R"("qh-list":{"height":440,"limit":"all","project":"Garden","show":"tasks","tab":"today"})";
    EXPECT_EQ(QString::fromUtf8(bytes.mid(at, expected.size())), QString::fromUtf8(expected));

    const QHCanvasTaskList today { "today", std::nullopt, std::nullopt, {} };
    EXPECT_EQ(today.title(), "Today");
    EXPECT_EQ(today.describedText(), "**Today**\nA Quillhive task list: Today, as the Tasks view shows it.");
    // An empty value means different things on the two sides: a card without a limit shows 25
    // rows, while an empty rowLimit() means no cap, which is what a limit of 0 gives.
    EXPECT_EQ(today.rowLimit(), 25);
    EXPECT_EQ(garden.rowLimit(), std::nullopt);
    EXPECT_EQ((QHCanvasTaskList { "upcoming", std::nullopt, 50, {} }).rowLimit(), 50);

    // Removing the settings keeps the text.
    QHCanvasNode plain = card;
    plain.setTaskList(std::nullopt);
    EXPECT_FALSE(plain.isTaskList());
    EXPECT_EQ(plain.text, card.text);
    EXPECT_FALSE(plain.extras.contains("qh-list"));

    const struct {
        qint64 limit;
        const char *label;
    } labels[] = { { 0, "All tasks" }, { -1, "All tasks" }, { 10, "10 tasks" }, { 50, "50 tasks" } };
    for (const auto &c : labels)
        EXPECT_EQ(QHWhiteboardTaskLists::limitLabel(c.limit), c.label);
}

TEST(QHCanvasTaskList, ContentFromTheTasksViewsSections)
{
    const QHCanvasTaskList today { "today", std::nullopt, std::nullopt, {} };
    const QList<QHTaskLists::Section> three { section("Overdue", 10), section("Today", 10), section("Later", 10) };
    const auto content = QHWhiteboardTaskListContent::make(today, three, {}, noon);
    ASSERT_EQ(content.sections.size(), 3);
    // The default of 25 rows is spent from the top: 10 + 10 + 5. The hidden number is what did not
    // fit, 30 - 25 = 5, and the count is taken before the cut.
    EXPECT_EQ(content.sections[2].rows.size(), 5);
    EXPECT_EQ(content.rows().size(), 25);
    EXPECT_EQ(content.hidden, 5);
    EXPECT_EQ(content.count, 30);
    EXPECT_EQ(content.title, "Today");
    EXPECT_EQ(content.emptyText, "Nothing for today.");
    EXPECT_FALSE(content.isLoading);

    // "Done Today" is cut like any other section but never counted.
    const QList<QHTaskLists::Section> withDone { section("Today", 8), section("Done Today", 4, true) };
    // Ten rows take all 8 open tasks and 2 of the 4 done ones. The other 2 done ones are hidden
    // yet not counted, so the count is not the sum of shown and hidden rows.
    const auto cut = QHWhiteboardTaskListContent::make({ "today", std::nullopt, 10, {} }, withDone, {}, noon);
    EXPECT_EQ(cut.count, 8);
    EXPECT_EQ(cut.hidden, 2);
    ASSERT_EQ(cut.sections.size(), 2);
    EXPECT_TRUE(cut.sections[1].rows[0].isDimmed);
    EXPECT_FALSE(cut.sections[0].rows[0].isDimmed);
    // A section left without rows is left out; no limit shows everything.
    EXPECT_EQ(QHWhiteboardTaskListContent::make({ "today", std::nullopt, 8, {} }, withDone, {}, noon).sections.size(), 1);
    EXPECT_EQ(QHWhiteboardTaskListContent::make({ "today", std::nullopt, 0, {} }, three, {}, noon).hidden, 0);
    EXPECT_TRUE(QHWhiteboardTaskListContent::make(today, {}, {}, noon).sections.isEmpty());

    // Marks: a finished task has none, whatever the dictionary holds; words drop the metadata.
    QHTaskLists::Section mixed = section("Mixed", 0);
    // The third task is nothing but metadata. Dropping that would leave a blank row, so its words
    // stay the full text. In the first one the gap closes to a single space.
    mixed.items = { task("Prune due:2026-03-01 the roses", 2), task("Sow seeds", 0), task("due:2026-03-12 priority:high") };
    const QHTaskLists::Marks inProgress { QHTaskLists::Marks::inProgress };
    const auto marked = QHWhiteboardTaskListContent::make(
        today, { mixed }, { { mixed.items[0].id, inProgress }, { mixed.items[1].id, inProgress } }, noon);
    const auto rows = marked.rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_FALSE(pillTexts(rows[0]).contains("In progress"));
    EXPECT_TRUE(pillTexts(rows[1]).contains("In progress"));
    EXPECT_EQ(rows[0].words, "Prune the roses");
    EXPECT_EQ(rows[0].statusRaw, 2);
    EXPECT_EQ(rows[2].words, "due:2026-03-12 priority:high");
    EXPECT_FALSE(rows[0].holdProgress);

    const auto loading = QHWhiteboardTaskListContent::loading({ "inbox", QString("Home"), std::nullopt, {} });
    EXPECT_TRUE(loading.isLoading);
    EXPECT_EQ(loading.title, "Inbox · Home");
    EXPECT_EQ(loading.count, 0);
    EXPECT_TRUE(loading.sections.isEmpty());
    EXPECT_TRUE(loading.emptyText.startsWith("Your Inbox is empty."));
}

TEST(QHCanvasTaskList, PendingClicksAreLaidOverTheRows)
{
    // Declared before the hold, whose two functions keep a reference to it, so that it is
    // destroyed later.
    QHTest::FakeTaskClock clock;
    clock.now = noon;
    QHTaskStatusHold hold({ [&clock] { return clock.now; }, [&clock] { return clock.make(); } });
    hold.changed = [](const QUuid &, bool) {};
    hold.commit = [](const QHTaskListItem &, int, std::function<void(bool)> done) { done(true); };

    const QHCanvasTaskList today { "today", std::nullopt, std::nullopt, {} };
    const auto content = QHWhiteboardTaskListContent::make(today, { section("Today", 3) }, {}, noon);
    EXPECT_EQ(QHWhiteboardTaskLists::holding(content, hold, noon), content);

    const QHTaskListItem first = content.sections[0].rows[0].item;
    // Two taps in a row bring the held status to 2. Nothing is committed yet, because the fake
    // clock stands still.
    hold.tap(first);
    hold.tap(first);
    // Passes a later time to holding() without moving the clock, so the hold does not run out and
    // its progress can be read for any moment, even past the deadline.
    const auto at = [&](double seconds) {
        return QHWhiteboardTaskLists::holding(content, hold, noon.addMSecs(qint64(seconds * 1000))).sections[0].rows;
    };
    EXPECT_EQ(at(0)[0].statusRaw, 2);
    EXPECT_EQ(at(0)[0].holdProgress, 1.0);
    // The hold lasts 3 seconds, so after 1.5 half of it is left. At 5 seconds the plain sum would
    // be (3 - 5) / 3, below zero, hence the floor at 0.
    EXPECT_DOUBLE_EQ(*at(1.5)[0].holdProgress, 0.5);
    // A deadline passed but not yet acted on: 0, never below.
    EXPECT_EQ(at(5)[0].holdProgress, 0.0);
    EXPECT_EQ(at(0)[1].statusRaw, 0);
    EXPECT_FALSE(at(0)[1].holdProgress);
    const auto held = QHWhiteboardTaskLists::holding(content, hold, noon);
    EXPECT_EQ(held.count, content.count);
    EXPECT_EQ(held.title, content.title);

    // Once its change is being written the row keeps the held status without a ring.
    hold.commit = [](const QHTaskListItem &, int, std::function<void(bool)>) {};
    // Reaches the 3 second deadline, which starts the commit. The callback had to be swapped
    // before this: the new one does not call done, so the change stays in the state of being
    // written.
    clock.advanceSeconds(3);
    ASSERT_TRUE(hold.status(first.id));
    EXPECT_EQ(at(3)[0].statusRaw, 2);
    EXPECT_FALSE(at(3)[0].holdProgress);
}

TEST(QHCanvasTaskList, ProjectChoices)
{
    QHProjectMap projects;
    projects.insert("Garden", {});
    QHProjectEntry archived;
    archived.isArchived = true;
    projects.insert("Work", archived);
    projects.insert("Home", {});
    QList<QHTaskListItem> items;
    // Names are trimmed and matched without regard to case, so "garden " is the known "Garden" and
    // is listed once, in the map's spelling. The three spellings of Work fall away with the
    // archived project, its subprojects included. "Books" comes from a task alone, "Home" from the
    // map alone, and a blank name gives no choice.
    for (const char *project : { "garden ", "Work/Old", "work", "Books", " ", "WORK//Notes" }) {
        QHTaskListItem item = task("t");
        item.project = QString(project);
        items.append(item);
    }
    items.append(task("no project"));
    EXPECT_EQ(QHWhiteboardTaskLists::projectChoices(projects, items), QStringList({ "Books", "Garden", "Home" }));
}

TEST(QHCanvasTaskList, ToneColours)
{
    using Tone = QHTaskCardText::Tone;
    // In light mode the text is the tone darkened by a factor of its own, such as 0.65 for blue,
    // and the fill is the tone at 0.16 opacity. In dark mode the text goes 0.4 of the way to
    // white, so red's green part is 0.271 + 0.4 * 0.729 = 0.563, and the fill has 0.28 opacity.
    const struct {
        Tone tone;
        bool dark;
        double text[3];
        double fill[4];
    } cases[] = {
        { Tone::blue, false, { 0, 0.478 * 0.65, 0.65 }, { 0, 0.478, 1, 0.16 } },
        { Tone::yellow, false, { 0.45, 0.8 * 0.45, 0 }, { 1, 0.8, 0, 0.16 } },
        { Tone::green, false, { 0.204 * 0.55, 0.78 * 0.55, 0.349 * 0.55 }, { 0.204, 0.78, 0.349, 0.16 } },
        { Tone::red, true, { 1, 0.271 + 0.4 * 0.729, 0.227 + 0.4 * 0.773 }, { 1, 0.271, 0.227, 0.28 } },
        { Tone::purple, true, { 0.749 + 0.4 * 0.251, 0.353 + 0.4 * 0.647, 0.949 + 0.4 * 0.051 }, { 0.749, 0.353, 0.949, 0.28 } },
    };
    for (const auto &c : cases) {
        const QHCanvasToneColors colours = QHCanvasToneColors::standard(c.tone, c.dark);
        EXPECT_NEAR(colours.text.redF(), c.text[0], 0.002);
        EXPECT_NEAR(colours.text.greenF(), c.text[1], 0.002);
        EXPECT_NEAR(colours.text.blueF(), c.text[2], 0.002);
        EXPECT_EQ(colours.text.alphaF(), 1);
        EXPECT_NEAR(colours.fill.redF(), c.fill[0], 0.002);
        EXPECT_NEAR(colours.fill.greenF(), c.fill[1], 0.002);
        EXPECT_NEAR(colours.fill.blueF(), c.fill[2], 0.002);
        EXPECT_NEAR(colours.fill.alphaF(), c.fill[3], 0.002);
    }
}
