/*
 * Pins down the widget snapshot's JSON format, the place of its file and the links made from it.
 * The fixture file and goldenData() hold the same snapshot, one as bytes and one as values, so a
 * change to one needs the same change in the other. Accepted and refused variants are made by
 * replacing text in the fixture, which ties the tests to its exact spelling. The file test deletes
 * and rewrites the group folder and changes XDG_DATA_HOME for the whole process, so it sets the
 * variable again at its end.
 */
#include "QHCore/NoteFiles/QHDeepLink.h"
#include "WidgetExtension/QHWidgetData.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QFile>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// The second note and task hold the sparse forms: a subtitle is required, so an empty one still
// stands in the file as "subtitle":"", while a task's noteID and dateDue are optional. The times
// have whole seconds, as the format refuses fractions.
QHWidgetData goldenData()
{
    QHWidgetData data;
    data.lastUpdated = QDateTime(QDate(2026, 3, 1), QTime(9, 5), Qt::UTC);
    data.recentNotes = {
        { QUuid::fromString(QStringLiteral("6F2A1C3E-8B7D-4E5F-9A0B-1C2D3E4F5A6B")), QStringLiteral("Groceries"),
            QStringLiteral("Milk, eggs and bread"), QDateTime(QDate(2026, 3, 1), QTime(8, 59, 30), Qt::UTC), 3, 1, 1 },
        { QUuid::fromString(QStringLiteral("0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9")), QStringLiteral("Empty"), QString(),
            QDateTime(QDate(2026, 2, 27), QTime(17, 0), Qt::UTC), 0, 0, 0 },
    };
    data.dueSoonTasks = {
        { QUuid::fromString(QStringLiteral("11111111-2222-4333-8444-555555555555")),
            QUuid::fromString(QStringLiteral("6F2A1C3E-8B7D-4E5F-9A0B-1C2D3E4F5A6B")), QStringLiteral("Groceries"),
            QStringLiteral("Buy milk"), QDateTime(QDate(2026, 2, 28), QTime(9, 0), Qt::UTC), 2, true },
        { QUuid::fromString(QStringLiteral("AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE")), std::nullopt,
            QStringLiteral("Plans & \"ideas\""), QStringLiteral("Call Ana"), std::nullopt, 0, false },
    };
    data.overdueCount = 1;
    data.todayCount = 0;
    data.upcomingCount = 1;
    return data;
}

QByteArray golden()
{
    return QHTest::readFile(QHTest::fixturePath(QStringLiteral("WidgetExtension/widget-data.json")));
}

// The golden file with one piece of text replaced; the replaced text must be there.
QByteArray goldenWith(const char *from, const char *to)
{
    QByteArray bytes = golden();
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a function
    // that returns one. The replacement below changes every place where the text occurs:
    // "6F2A1C3E-8B7D" is in the note's id and in the task's noteID.
    EXPECT_TRUE(bytes.contains(from)) << from;
    return bytes.replace(from, to);
}

} // namespace

TEST(WidgetData, EncodesTheGoldenFileAndReadsItBack)
{
    const QByteArray bytes = golden();
    ASSERT_FALSE(bytes.isEmpty());
    // The fixture may end in a line break that the encoder does not write, so it is trimmed here;
    // decode() gets the bytes as they are.
    EXPECT_EQ(goldenData().encoded(), bytes.trimmed());
    const std::optional<QHWidgetData> decoded = QHWidgetData::decode(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, goldenData());
}

TEST(WidgetData, DecodesWhatTheFormatAllowsAndRefusesTheRest)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        bool decodes;
    };
    // The patterns take a comma along with a key they remove, so that the JSON stays well formed.
    // For the null note id the old digits move into an unknown key "x", which the decoder skips.
    // The offset date 10:05+01:00 is the same instant as 09:05Z. A number is judged by its value,
    // so 2.0 passes as a whole number and 1.5 does not, but text does not pass for a number, nor 1
    // for a Boolean.
    const Case cases[] = {
        { "counts absent", goldenWith(R"("overdueCount":1,)", ""), true },
        { "counts null", goldenWith(R"("todayCount":0,)", R"("todayCount":null,)"), true },
        { "task without note id and due date", golden(), true },
        { "optional note id null", goldenWith(R"("noteID":"6F2A)", R"("noteID":null,"x":"6F2A)"), true },
        { "keys it does not know, at every level",
            goldenWith(R"("title":"Groceries")", R"("title":"Groceries","pinned":true)")
                .replace(R"("isOverdue":false)", R"("isOverdue":false,"colour":[1])")
                .replace(R"({"dueSoonTasks")", R"({"version":2,"dueSoonTasks")"),
            true },
        { "lower-case identifiers", goldenWith("6F2A1C3E-8B7D", "6f2a1c3e-8b7d"), true },
        { "a date with an offset", goldenWith("2026-03-01T09:05:00Z", "2026-03-01T10:05:00+01:00"), true },
        { "a whole number written with a point", goldenWith(R"("priority":2)", R"("priority":2.0)"), true },
        { "a note without subtitle", goldenWith(R"("subtitle":"",)", ""), false },
        { "a required key null", goldenWith(R"("title":"Empty")", R"("title":null)"), false },
        { "fractional seconds", goldenWith("2026-03-01T09:05:00Z", "2026-03-01T09:05:00.250Z"), false },
        { "a date without a zone", goldenWith("2026-03-01T09:05:00Z", "2026-03-01T09:05:00"), false },
        { "a number as text", goldenWith(R"("priority":2)", R"("priority":"2")"), false },
        { "a fractional count", goldenWith(R"("upcomingCount":1)", R"("upcomingCount":1.5)"), false },
        { "a Boolean as a number", goldenWith(R"("isOverdue":true)", R"("isOverdue":1)"), false },
        { "an identifier in braces",
            goldenWith(
                R"("id":"11111111-2222-4333-8444-555555555555")", R"("id":"{11111111-2222-4333-8444-555555555555}")"),
            false },
        { "a list element that is no record", goldenWith(R"("recentNotes":[)", R"("recentNotes":[7,)"), false },
        { "no task list", goldenWith(R"("dueSoonTasks":)", R"("otherTasks":)"), false },
        { "truncated", golden().left(golden().size() / 2), false },
        { "a list at the top", "[]", false },
        { "nothing", "", false },
    };
    for (const Case &c : cases) {
        const std::optional<QHWidgetData> decoded = QHWidgetData::decode(c.bytes);
        EXPECT_EQ(decoded.has_value(), c.decodes) << c.name << ": " << c.bytes.toStdString();
    }

    // upcomingCount is removed with the comma before it, unlike the other two, so that no comma is
    // left before the closing brace.
    const std::optional<QHWidgetData> withoutCounts = QHWidgetData::decode(
        goldenWith(R"("overdueCount":1,)", "").replace(R"("todayCount":0,)", "").replace(R"(,"upcomingCount":1)", ""));
    ASSERT_TRUE(withoutCounts);
    // An optional is true when it holds a value, even 0, so this tells an absent count from a
    // count of zero.
    EXPECT_FALSE(withoutCounts->overdueCount || withoutCounts->todayCount || withoutCounts->upcomingCount);
    const WidgetTask &loose = withoutCounts->dueSoonTasks.at(1);
    EXPECT_FALSE(loose.noteID || loose.dateDue);
}

TEST(WidgetData, TheFileLivesInTheGroupFolderAndReadsEmptyWhenMissingOrDamaged)
{
    const QString group = QHTest::homeDir() + QStringLiteral("/.local/share/Quillhive/group");
    // With the folder gone first, the isDir() check below shows that asking for the path creates
    // it.
    QDir(group).removeRecursively();
    EXPECT_EQ(widgetDataURL(), std::optional(group + QStringLiteral("/widget-data.json")));
    EXPECT_TRUE(QFileInfo(group).isDir());

    EXPECT_EQ(readWidgetData(), QHWidgetData::empty());
    QHTest::writeFile(group + QStringLiteral("/widget-data.json"), golden().left(40));
    EXPECT_EQ(readWidgetData(), QHWidgetData::empty());
    QHTest::writeFile(group + QStringLiteral("/widget-data.json"), golden());
    EXPECT_EQ(readWidgetData(), goldenData());

    // A data folder that cannot exist gives no file at all.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    // A plain file stands where a folder would have to be, so no folder can be created below it.
    const QString blocker = QHTest::homeDir() + QStringLiteral("/not-a-folder");
    QHTest::writeFile(blocker, "file");
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocker + QStringLiteral("/share")));
    EXPECT_EQ(widgetDataURL(), std::nullopt);
    EXPECT_EQ(readWidgetData(), QHWidgetData::empty());
    qputenv("XDG_DATA_HOME", dataHome);
}

TEST(WidgetData, LinksOpenTheirNoteOrTaskAndCarryAnyTitleWhole)
{
    const QHWidgetData data = goldenData();
    const WidgetNote &note = data.recentNotes.first();
    EXPECT_EQ(widgetNoteLink(note).toString(QUrl::FullyEncoded),
        QStringLiteral("quillhive://open?id=6F2A1C3E-8B7D-4E5F-9A0B-1C2D3E4F5A6B"));
    const WidgetTask &task = data.dueSoonTasks.first();
    EXPECT_EQ(widgetTaskLink(task).toString(QUrl::FullyEncoded),
        QStringLiteral("quillhive://task?id=11111111-2222-4333-8444-555555555555"
                       "&note=6F2A1C3E-8B7D-4E5F-9A0B-1C2D3E4F5A6B"));

    // Without its note's identifier a task opens its note by title: the title is one value, so
    // the characters that end or split values stay inside it.
    for (const QString &title : { QStringLiteral("Plans & \"ideas\""), QStringLiteral("a=b+c"),
             QStringLiteral("50% #1 ?&x=y"), QStringLiteral("Überblick · 日本"), QStringLiteral("two  spaces ") }) {
        WidgetTask untied = data.dueSoonTasks.at(1);
        untied.noteTitle = title;
        const QUrl link = widgetTaskLink(untied);
        ASSERT_TRUE(link.isValid()) << title.toStdString();
        // Reading the link back must give the same title. An unescaped "#" would start the
        // fragment and an unescaped "&" a second item, which the count of one below rules out.
        EXPECT_EQ(QHDeepLinkTarget::fromUrl(link), QHDeepLinkTarget::titled(title)) << title.toStdString();
        EXPECT_EQ(QUrlQuery(link).queryItems().size(), 1) << title.toStdString();
    }
    WidgetTask ampersand = data.dueSoonTasks.at(1);
    ampersand.noteTitle = QStringLiteral("A&B=C+D");
    // & becomes %26, = becomes %3D and + becomes %2B; a bare + is read as a space by some query
    // decoders.
    EXPECT_EQ(
        widgetTaskLink(ampersand).toString(QUrl::FullyEncoded), QStringLiteral("quillhive://open?title=A%26B%3DC%2BD"));
}
