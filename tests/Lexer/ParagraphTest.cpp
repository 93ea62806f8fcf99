// The paragraph model: Paragraph, ParagraphType, TableRole, ParagraphArrayType,
// QHTaskDetail (parse and coding), FoldedSection, HoistState and ParagraphChange.

#include "QHCore/Lexer/Paragraph.h"

#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <ctime>

namespace {

using Case = ParagraphType::Case;

// Each call makes a new id, so two results are unequal even with the same range. Tests that need
// the same paragraph twice must copy it.
Paragraph paragraphOfLength(qsizetype location, qsizetype length)
{
    return Paragraph(QHRange{location, length}, QStringLiteral("Editor"));
}

// Builds an expected instant that doesn't depend on the time zone of the machine running the
// tests.
QDateTime utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int msec = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec), Qt::UTC);
}

// Sets TZ for one test and puts the earlier value back.
class ScopedTimeZone {
public:
    // The old value is read in the initializers, before the body overwrites it. Whether TZ was set
    // is kept apart from its value, because an empty TZ and an unset one must be put back in
    // different ways.
    explicit ScopedTimeZone(const QByteArray &zone)
        : m_hadValue(qEnvironmentVariableIsSet("TZ"))
        , m_previous(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        // The C library keeps the zone it has already read, so it must be told to read TZ again.
        tzset();
    }
    // Running this in a destructor means the old zone also comes back when a failed ASSERT leaves
    // the test early.
    ~ScopedTimeZone()
    {
        if (m_hadValue)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        tzset();
    }
    // A copy would put the old zone back a second time, perhaps while another object still relies
    // on its own.
    ScopedTimeZone(const ScopedTimeZone &) = delete;
    ScopedTimeZone &operator=(const ScopedTimeZone &) = delete;

private:
    bool m_hadValue;
    QByteArray m_previous;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Paragraph

TEST(ParagraphModel, FreshParagraphHoldsTheDefaultsOfThePart)
{
    // The two generated ids differ from run to run, so the checks below ask only that they are not
    // null. The table id is set even though the paragraph is in no table.
    const Paragraph p(QHRange{10, 7}, QStringLiteral("Editor"));
    EXPECT_EQ(p.range, (QHRange{10, 7}));
    EXPECT_EQ(p.index, 0);
    EXPECT_EQ(p.tag, std::optional<QString>(QStringLiteral("Editor")));
    EXPECT_FALSE(p.inCodeBlock);
    EXPECT_FALSE(p.isUnpairedFence);
    EXPECT_FALSE(p.inTable);
    EXPECT_FALSE(p.inComment);
    EXPECT_EQ(p.tableRole, TableRole::none);
    EXPECT_FALSE(p.tableID.isNull());
    EXPECT_EQ(p.quoteLevel, 0);
    EXPECT_EQ(p.type, ParagraphType::undefined());
    EXPECT_FALSE(p.id.isNull());
    EXPECT_EQ(p.tabLevel, 0);
    EXPECT_EQ(p.childTasks, 0);
    EXPECT_EQ(p.childTasksComplete, 0);
    EXPECT_EQ(p.childTasksOverDue, 0);
    EXPECT_FALSE(p.hasChildren);
    EXPECT_FALSE(p.childrenAreFolded);
    EXPECT_FALSE(p.isLocked);
    EXPECT_FALSE(p.taskDetail.has_value());
    EXPECT_FALSE(p.text.has_value());
    EXPECT_EQ(p.attrText, nullptr);

    // A missing tag stays missing and doesn't turn into an empty string.
    const Paragraph untagged(QHRange{0, 1}, std::nullopt);
    EXPECT_FALSE(untagged.tag.has_value());
}

// This constructor takes over a known id, so the result can stand for a paragraph that existed
// before.
TEST(ParagraphModel, InitWithIdKeepsTheIdentityButGetsItsOwnTableID)
{
    const QUuid id = QUuid::createUuid();
    const Paragraph deleted(id, QHRange{3, 4}, rawValue(ParagraphArrayType::deleted));
    EXPECT_EQ(deleted.id, id);
    EXPECT_EQ(deleted.range, (QHRange{3, 4}));
    EXPECT_EQ(deleted.tag, std::optional<QString>(QStringLiteral("Deleted")));
    // The table id is generated anew here and not taken from the id passed in.
    EXPECT_NE(deleted.tableID, id);
    EXPECT_FALSE(deleted.tableID.isNull());

    // Range and tag both differ from the first paragraph, yet the two are equal because they share
    // the id.
    const Paragraph same(id, QHRange{99, 1}, QStringLiteral("Editor"));
    EXPECT_EQ(deleted, same);
}

// The same range and tag don't make two paragraphs equal, since each gets its own generated id.
TEST(ParagraphModel, TwoFreshParagraphsAtTheSameRangeDiffer)
{
    const Paragraph a(QHRange{0, 5}, QStringLiteral("Editor"));
    const Paragraph b(QHRange{0, 5}, QStringLiteral("Editor"));
    EXPECT_NE(a.id, b.id);
    EXPECT_NE(a.tableID, b.tableID);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
}

TEST(ParagraphModel, EqualityLooksAtTheIdAlone)
{
    // The copy keeps the id while its other fields are changed one after another, so it still
    // equals the original. To find out whether a paragraph's content has changed, compare the
    // fields and not the paragraphs.
    const Paragraph original(QHRange{0, 5}, QStringLiteral("Editor"));
    Paragraph copy = original;
    copy.text = QStringLiteral("changed\n");
    copy.type = ParagraphType::heading(2);
    copy.range = QHRange{40, 9};
    copy.tag = std::nullopt;
    copy.tableRole = TableRole::data;
    EXPECT_EQ(copy, original);
    // Equal paragraphs must hash alike or hashed containers would lose them, so the hash may not
    // depend on the fields changed above.
    EXPECT_EQ(qHash(copy), qHash(original));

    // A new id alone is enough to break the equality.
    copy.id = QUuid::createUuid();
    EXPECT_NE(copy, original);
}

TEST(ParagraphModel, CopiesShareTheAttributedTextAndTaskDetailIsCopied)
{
    // Copying treats the two members differently: the attributed text is held by a shared pointer
    // to const and is common to both copies, while the task detail is held by value.
    Paragraph p(QHRange{0, 3}, std::nullopt);
    p.attrText = std::make_shared<const QHAttributedString>(QStringLiteral("abc"));
    p.taskDetail = QHTaskDetail(QStringLiteral("- [ ] abc"));
    Paragraph copy = p;
    // The pointers are compared, not the strings, since an equal string in a second object would
    // not prove sharing.
    EXPECT_EQ(copy.attrText.get(), p.attrText.get());
    copy.taskDetail->priority = 1;
    // The original still has the default priority of 4 after the copy was set to 1.
    EXPECT_EQ(p.taskDetail->priority, 4);
}

// A paragraph is hoistable when it is a heading at tab level 0. The heading's own level plays no
// part: heading(6) at tab level 0 qualifies and heading(1) at tab level 1 doesn't.
TEST(ParagraphModel, Hoistable)
{
    struct Row {
        ParagraphType type;
        int tabLevel;
        bool hoistable;
    };
    const Row rows[] = {
        {ParagraphType::heading(1), 1, false},
        {ParagraphType::heading(1), 0, true},
        {ParagraphType::heading(6), 0, true},
        {ParagraphType::heading(3), 2, false},
        {ParagraphType::ordered(1), 0, false},
        {ParagraphType::task(), 0, false},
        {ParagraphType::unordered(), 0, false},
        {ParagraphType::undefined(), 0, false},
    };
    for (const Row &row : rows) {
        Paragraph p(QHRange{0, 1}, std::nullopt);
        p.type = row.type;
        p.tabLevel = row.tabLevel;
        // The row's type and tab level go into the message, as the loop would otherwise report the
        // same line for each row.
        EXPECT_EQ(p.isHoistable(), row.hoistable) << qPrintable(toString(row.type)) << " at tab level " << row.tabLevel;
    }
}

// ---------------------------------------------------------------------------------------------
// ParagraphType

TEST(ParagraphModel, TypeEquality)
{
    struct Row {
        ParagraphType a;
        ParagraphType b;
        bool equal;
    };
    // Heading and ordered carry a number that takes part in the comparison, and the case counts
    // too: heading(1) and ordered(1) differ although both hold 1.
    const Row rows[] = {
        {ParagraphType::heading(2), ParagraphType::heading(2), true},
        {ParagraphType::heading(2), ParagraphType::heading(3), false},
        {ParagraphType::ordered(1), ParagraphType::ordered(1), true},
        {ParagraphType::ordered(1), ParagraphType::ordered(2), false},
        {ParagraphType::ordered(4), ParagraphType::unordered(), false},
        {ParagraphType::undefined(), ParagraphType::undefined(), true},
        {ParagraphType::heading(1), ParagraphType::ordered(1), false},
        {ParagraphType::task(), ParagraphType::doneTask(), false},
        {ParagraphType::htmlCommentOpen(), ParagraphType::htmlCommentOpen(), true},
        // The payload counts only for heading and ordered.
        {ParagraphType{Case::unordered, 7}, ParagraphType::unordered(), true},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(row.a == row.b, row.equal) << qPrintable(toString(row.a)) << " vs " << qPrintable(toString(row.b));
        // The comparison is repeated with the sides swapped to show that it is symmetric.
        EXPECT_EQ(row.b == row.a, row.equal);
        // Hashes are checked for equal pairs alone, because unequal values are allowed to collide.
        if (row.equal) {
            EXPECT_EQ(qHash(row.a), qHash(row.b));
        }
    }
    // A default-constructed type is undefined, which is also what a fresh paragraph holds.
    EXPECT_EQ(ParagraphType(), ParagraphType::undefined());
}

TEST(ParagraphModel, TypeDerivedProperties)
{
    struct Row {
        ParagraphType type;
        std::optional<qint64> headingLevel;
        bool isTaskState;
    };
    // An ordered item has no heading level even though it carries a number: ordered(3) gives none,
    // not 3. Four types count as task states: task, doneTask, inProgressTask and cancelledTask.
    const Row rows[] = {
        {ParagraphType::heading(1), 1, false},
        {ParagraphType::heading(6), 6, false},
        {ParagraphType::ordered(3), std::nullopt, false},
        {ParagraphType::unordered(), std::nullopt, false},
        {ParagraphType::blockQuote(), std::nullopt, false},
        {ParagraphType::task(), std::nullopt, true},
        {ParagraphType::doneTask(), std::nullopt, true},
        {ParagraphType::inProgressTask(), std::nullopt, true},
        {ParagraphType::cancelledTask(), std::nullopt, true},
        {ParagraphType::isEmpty(), std::nullopt, false},
        {ParagraphType::codeBlockFence(), std::nullopt, false},
        {ParagraphType::tableRow(), std::nullopt, false},
        {ParagraphType::horizontalRule(), std::nullopt, false},
        {ParagraphType::footnoteDefinition(), std::nullopt, false},
        {ParagraphType::htmlCommentOpen(), std::nullopt, false},
        {ParagraphType::htmlCommentClose(), std::nullopt, false},
        {ParagraphType::undefined(), std::nullopt, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(qPrintable(toString(row.type)));
        EXPECT_EQ(row.type.headingLevel(), row.headingLevel);
        // Being a heading and having a heading level must agree, so both are checked against the
        // same column.
        EXPECT_EQ(row.type.isHeading(), row.headingLevel.has_value());
        EXPECT_EQ(row.type.isTaskState(), row.isTaskState);
    }
    // The printed form shows the number for heading and ordered, and just the name for a case
    // without one.
    EXPECT_EQ(toString(ParagraphType::heading(2)), QStringLiteral("heading(2)"));
    EXPECT_EQ(toString(ParagraphType::ordered(12)), QStringLiteral("ordered(12)"));
    EXPECT_EQ(toString(ParagraphType::inProgressTask()), QStringLiteral("inProgressTask"));
}

// ---------------------------------------------------------------------------------------------
// ParagraphArrayType

TEST(ParagraphModel, ArrayTypeRawValuesBothWays)
{
    // These strings are also used as paragraph tags, so changing one would break the match with
    // tags already written.
    const std::pair<ParagraphArrayType, const char *> rows[] = {
        {ParagraphArrayType::editor, "Editor"},
        {ParagraphArrayType::debug, "Debug"},
        {ParagraphArrayType::deleted, "Deleted"},
        {ParagraphArrayType::unfold, "Unfold"},
    };
    for (const auto &[type, raw] : rows) {
        EXPECT_EQ(rawValue(type), QString::fromLatin1(raw));
        EXPECT_EQ(paragraphArrayTypeFromRawValue(QString::fromLatin1(raw)), type);
        // The type hashes like its raw string under the same seed, here 7.
        EXPECT_EQ(qHash(type, 7), qHash(QString::fromLatin1(raw), 7));
    }
    // Reading a raw value needs an exact match. Another letter case, a trailing blank or a longer
    // word gives none, not a nearest guess.
    for (const char *other : {"editor", "EDITOR", "Editor ", "", "Unfolded", "deleted"})
        EXPECT_EQ(paragraphArrayTypeFromRawValue(QString::fromLatin1(other)), std::nullopt) << other;
}

// ---------------------------------------------------------------------------------------------
// QHTaskDetail

TEST(TaskDetail, FreshDetailHoldsTheDefaults)
{
    // The creation time comes from the clock, so it is bracketed by one reading before and one
    // after. Both bounds allow equality, since the three readings can fall in the same
    // millisecond.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const QHTaskDetail detail(QStringLiteral("- [ ] Call Ann"));
    const QDateTime after = QDateTime::currentDateTimeUtc();
    EXPECT_LE(before, detail.dateCreated);
    EXPECT_LE(detail.dateCreated, after);
    EXPECT_EQ(detail.text, QStringLiteral("- [ ] Call Ann"));
    EXPECT_EQ(detail.priority, 4);
    EXPECT_EQ(detail.percentComplete, 0);
    EXPECT_FALSE(detail.isComplete);
    EXPECT_FALSE(detail.reminderSet);
    EXPECT_FALSE(detail.dateCompleted.has_value());
    EXPECT_FALSE(detail.dateDue.has_value());
    EXPECT_FALSE(detail.startDate.has_value());
    EXPECT_FALSE(detail.comments.has_value());
}

// The date is taken from an @done suffix in the text, which stays where it is.
TEST(TaskDetail, ParseReadsTheLegacyDoneSuffix)
{
    const QString text = QStringLiteral("- [x] Send the report @done(Jan 5, 2024)");
    QHTaskDetail detail(text);
    detail.parse();
    ASSERT_TRUE(detail.dateCompleted.has_value());
    // With no zone given, the expected value is midnight in local time.
    EXPECT_EQ(*detail.dateCompleted, QDateTime(QDate(2024, 1, 5), QTime(0, 0)));
    EXPECT_EQ(detail.text, text);
    // Parsing fills in the completion date but doesn't mark the task complete, so a caller can't
    // read one from the other.
    EXPECT_FALSE(detail.isComplete);
}

TEST(TaskDetail, ParseReadsMidnightOfTheCurrentTimeZone)
{
    // The process runs in UTC on the build machines; a zone far from it shows the date is read
    // in the current zone and not in UTC.
    for (const QByteArray &zone : {QByteArray("Asia/Tokyo"), QByteArray("America/Los_Angeles")}) {
        SCOPED_TRACE(zone.constData());
        // The object lives for one round of the loop, so the earlier zone is back before the next
        // one is set. The two zones lie on opposite sides of UTC: midnight on January 5 is 15:00
        // UTC the day before in Tokyo and 08:00 UTC the same day in Los Angeles.
        const ScopedTimeZone scoped(zone);
        // The zone really is in force: local midnight is not UTC midnight.
        ASSERT_NE(QDateTime(QDate(2024, 1, 5), QTime(0, 0)), utc(2024, 1, 5));
        QHTaskDetail detail(QStringLiteral("Plan @done(Jan 5, 2024)"));
        detail.parse();
        ASSERT_TRUE(detail.dateCompleted.has_value());
        // Naming the zone ties the result to the one just set; the check after it uses whatever
        // zone is current.
        EXPECT_EQ(*detail.dateCompleted, QDateTime(QDate(2024, 1, 5), QTime(0, 0), QTimeZone(zone)));
        EXPECT_EQ(*detail.dateCompleted, QDateTime(QDate(2024, 1, 5), QTime(0, 0)));
    }
}

TEST(TaskDetail, ParseCases)
{
    // Each row starts with this date already in place, so a date left alone can be told from one
    // that was cleared.
    const QDateTime earlier = utc(2020, 6, 1, 12);
    const QDateTime jan5 = QDateTime(QDate(2024, 1, 5), QTime(0, 0));
    struct Row {
        const char *name;
        QString text;
        std::optional<QDateTime> expected;
    };
    // There are three outcomes. Text that doesn't have the expected form keeps the earlier date,
    // as with "jan" in lower case or the day 105. Text that has the form but names no real day,
    // such as Feb 31 or the month Xyz, clears it. A real date replaces it, and of two suffixes the
    // first one wins.
    const Row rows[] = {
        {"another date form", QStringLiteral("Task @done(2024-01-05)"), earlier},
        {"no white space before @done", QStringLiteral("Task@done(Jan 5, 2024)"), earlier},
        {"no suffix", QStringLiteral("Task"), earlier},
        {"lower-case month", QStringLiteral("Task @done(jan 5, 2024)"), earlier},
        {"three-digit day", QStringLiteral("Task @done(Jan 105, 2024)"), earlier},
        {"month that is not a month", QStringLiteral("Task @done(Xyz 5, 2024)"), std::nullopt},
        {"impossible day", QStringLiteral("Task @done(Feb 31, 2024)"), std::nullopt},
        {"two-digit day", QStringLiteral("Task @done(Dec 25, 2023)"), QDateTime(QDate(2023, 12, 25), QTime(0, 0))},
        {"tab before @done", QStringLiteral("Task\t@done(Jan 5, 2024)"), jan5},
        {"suffix not at the end", QStringLiteral("Task @done(Jan 5, 2024) and more"), jan5},
        {"first of two matches", QStringLiteral("A @done(Jan 5, 2024) B @done(Feb 6, 2025)"), jan5},
        {"text before in another script", QStringLiteral("\U0001F600 Tâche @done(Jan 5, 2024)"), jan5},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QHTaskDetail detail(row.text);
        detail.dateCompleted = earlier;
        detail.parse();
        EXPECT_EQ(detail.dateCompleted, row.expected);
        // The text must come through unchanged whichever way the date went.
        EXPECT_EQ(detail.text, row.text);
    }
}

TEST(TaskDetail, ParseOfAnEmptyTextChangesNothing)
{
    // The braces matter: with round brackets this line would declare a function instead of an
    // object.
    QHTaskDetail detail{QString()};
    const QDateTime earlier = utc(2020, 6, 1);
    detail.dateCompleted = earlier;
    detail.parse();
    EXPECT_EQ(detail.dateCompleted, earlier);
    EXPECT_TRUE(detail.text.isEmpty());
}

TEST(TaskDetail, EncodesKeysInOrderAndOptionalsOnlyWhenPresent)
{
    // This text holds the characters that need care in JSON. The quotes, the line break, the
    // backslash and the control character are escaped, while the slash and the accented letter are
    // written as they are, the latter as its two UTF-8 bytes.
    QHTaskDetail detail(QStringLiteral("Buy \"milk\"\n\\ é/\x01"));
    // Under the default strategy dates are seconds counted from this instant, so it is written as
    // 0.
    detail.dateCreated = utc(2001, 1, 1);
    // Comparing bytes pins the order of the keys, which the object form can't show because
    // QJsonObject sorts them. Fields without a value leave no key behind, not even a null.
    EXPECT_EQ(detail.toJson(), QByteArray("{\"dateCreated\":0,\"text\":\"Buy \\\"milk\\\"\\n\\\\ \xC3\xA9/\\u0001\","
                                          "\"priority\":4,\"isComplete\":false,\"reminderSet\":false,"
                                          "\"percentComplete\":0}"));

    detail.text = QStringLiteral("t");
    // January 5, 2024 is 8404 days after the reference date, and 8404 times 86400 gives the
    // 726105600 expected below.
    detail.dateCompleted = utc(2024, 1, 5);
    // The half second is there to tell the strategies apart: it becomes .5 in the seconds form and
    // is dropped in ISO-8601.
    detail.dateDue = utc(2024, 1, 5, 0, 0, 0, 500);
    // One second before the reference date, which must come out as -1.
    detail.startDate = utc(2000, 12, 31, 23, 59, 59);
    detail.priority = -2;
    detail.isComplete = true;
    detail.comments = QStringLiteral("c");
    detail.reminderSet = true;
    detail.percentComplete = 75;
    EXPECT_EQ(detail.toJson(), QByteArray("{\"dateCreated\":0,\"text\":\"t\",\"dateCompleted\":726105600,"
                                          "\"dateDue\":726105600.5,\"startDate\":-1,\"priority\":-2,"
                                          "\"isComplete\":true,\"comments\":\"c\",\"reminderSet\":true,"
                                          "\"percentComplete\":75}"));
    EXPECT_EQ(detail.toJson(QHDateCodingStrategy::iso8601),
        QByteArray("{\"dateCreated\":\"2001-01-01T00:00:00Z\",\"text\":\"t\",\"dateCompleted\":\"2024-01-05T00:00:00Z\","
                   "\"dateDue\":\"2024-01-05T00:00:00Z\",\"startDate\":\"2000-12-31T23:59:59Z\",\"priority\":-2,"
                   "\"isComplete\":true,\"comments\":\"c\",\"reminderSet\":true,\"percentComplete\":75}"));

    // The object form holds the same values.
    EXPECT_EQ(QJsonDocument::fromJson(detail.toJson()).object(), detail.toJsonObject());
    // The check is made for each strategy, since the dates are numbers in one and strings in the
    // other.
    EXPECT_EQ(QJsonDocument::fromJson(detail.toJson(QHDateCodingStrategy::iso8601)).object(),
        detail.toJsonObject(QHDateCodingStrategy::iso8601));
}

// The same strategy must be used for writing and reading, as the value alone is not converted from
// one form to the other.
TEST(TaskDetail, RoundTripsUnderBothStrategies)
{
    QHTaskDetail detail(QStringLiteral("- [ ] Ship \U0001F680 v2"));
    // The milliseconds test the precision: they survive as a fraction of a second but not in
    // ISO-8601.
    detail.dateCreated = utc(2023, 3, 14, 15, 9, 26, 535);
    detail.dateDue = utc(2023, 4, 1);
    // The comments are present but empty here, which must not be confused with having none.
    detail.comments = QString();
    detail.percentComplete = 40;
    detail.reminderSet = true;

    for (const auto strategy : {QHDateCodingStrategy::secondsSinceReferenceDate, QHDateCodingStrategy::iso8601}) {
        SCOPED_TRACE(static_cast<int>(strategy));
        // The holder is new for each strategy, so a message printed on failure belongs to this
        // round.
        QHDecodingError error;
        const auto decoded = QHTaskDetail::fromJson(detail.toJson(strategy), strategy, &error);
        ASSERT_TRUE(decoded.has_value()) << qPrintable(error.message);
        // ISO-8601 keeps whole seconds only.
        const QDateTime expectedCreated = strategy == QHDateCodingStrategy::iso8601 ? utc(2023, 3, 14, 15, 9, 26) : detail.dateCreated;
        EXPECT_EQ(decoded->dateCreated, expectedCreated);
        EXPECT_EQ(decoded->text, detail.text);
        EXPECT_EQ(decoded->dateCompleted, std::nullopt);
        EXPECT_EQ(decoded->dateDue, detail.dateDue);
        EXPECT_EQ(decoded->startDate, std::nullopt);
        EXPECT_EQ(decoded->priority, 4);
        EXPECT_FALSE(decoded->isComplete);
        // An empty comment comes back as a present, empty string, so empty and absent remain
        // distinct after a round trip.
        EXPECT_EQ(decoded->comments, std::optional<QString>(QString()));
        EXPECT_TRUE(decoded->reminderSet);
        EXPECT_EQ(decoded->percentComplete, 40);

        const auto fromObject = QHTaskDetail::fromJsonObject(detail.toJsonObject(strategy), strategy);
        ASSERT_TRUE(fromObject.has_value());
        // The bytes are compared because that covers each field in one step, and the two ways of
        // decoding must end in the same detail.
        EXPECT_EQ(fromObject->toJson(strategy), decoded->toJson(strategy));
    }
}

TEST(TaskDetail, DecodesTheRequiredKeysAndToleratesTheRest)
{
    // An unknown key is skipped, a null for an optional field counts as absent, and the keys may
    // come in another order than the one used for writing.
    const QByteArray minimal = "{\"text\":\"x\",\"dateCreated\":726105600,\"priority\":1,\"isComplete\":true,"
                               "\"reminderSet\":false,\"percentComplete\":100,\"colour\":\"red\",\"dateDue\":null}";
    // With no strategy given, the date is read as seconds since the reference date.
    const auto decoded = QHTaskDetail::fromJson(minimal);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->dateCreated, utc(2024, 1, 5));
    EXPECT_EQ(decoded->text, QStringLiteral("x"));
    EXPECT_EQ(decoded->dateDue, std::nullopt);
    EXPECT_EQ(decoded->dateCompleted, std::nullopt);
    EXPECT_EQ(decoded->startDate, std::nullopt);
    EXPECT_EQ(decoded->comments, std::nullopt);
    EXPECT_EQ(decoded->priority, 1);
    EXPECT_TRUE(decoded->isComplete);
    EXPECT_FALSE(decoded->reminderSet);
    EXPECT_EQ(decoded->percentComplete, 100);

    // Fractions of a second and an integral number written as a fraction.
    const auto fractional = QHTaskDetail::fromJson("{\"dateCreated\":-0.25,\"text\":\"\",\"priority\":4.0,"
                                                   "\"isComplete\":false,\"reminderSet\":false,\"percentComplete\":0}");
    ASSERT_TRUE(fractional.has_value());
    // A quarter of a second before the reference date is 23:59:59.750 on the last day of 2000.
    EXPECT_EQ(fractional->dateCreated, utc(2000, 12, 31, 23, 59, 59, 750));
    // A number written as 4.0 is accepted for an integer field, because its value is whole.
    EXPECT_EQ(fractional->priority, 4);

    // ISO-8601 with a zone offset.
    const auto iso = QHTaskDetail::fromJson("{\"dateCreated\":\"2024-01-05T09:00:00+09:00\",\"text\":\"\",\"priority\":4,"
                                            "\"isComplete\":false,\"reminderSet\":false,\"percentComplete\":0}",
        QHDateCodingStrategy::iso8601);
    ASSERT_TRUE(iso.has_value());
    // Nine in the morning at an offset of nine hours is midnight UTC, so the offset is applied and
    // not just read past.
    EXPECT_EQ(iso->dateCreated, utc(2024, 1, 5));
}

TEST(TaskDetail, DecodingFailures)
{
    // A body that decodes as it stands, kept without its braces so the helpers below can cut or
    // extend it. The helpers rely on its layout: no blanks, and no commas inside the values.
    const QString complete = QStringLiteral("\"dateCreated\":0,\"text\":\"x\",\"priority\":4,\"isComplete\":false,"
                                            "\"reminderSet\":false,\"percentComplete\":0");
    struct Row {
        const char *name;
        QByteArray json;
        QHDateCodingStrategy strategy;
        QHDecodingError::Kind kind;
        QString key;
    };
    // Removes one key together with its value and one comma, so the result is still well-formed
    // JSON and the missing key is what fails. The key must be present in the body.
    const auto without = [&](const char *key) {
        QString body = complete;
        const QString k = QStringLiteral("\"%1\":").arg(QLatin1String(key));
        const qsizetype at = body.indexOf(k);
        // The next comma marks the end of the value. The last key, percentComplete, has none after
        // it.
        qsizetype end = body.indexOf(QLatin1Char(','), at);
        if (end < 0) {
            // For the last key the comma in front of it has to go as well, hence one less than the
            // position of the key.
            body.truncate(at - 1);
        } else {
            // The length includes the comma: for priority this removes "priority":4 and the comma
            // after it, joining its two neighbours correctly.
            body.remove(at, end - at + 1);
        }
        return QByteArray("{") + body.toUtf8() + "}";
    };
    const auto with = [&](const char *extra) { return QByteArray("{") + complete.toUtf8() + "," + extra + "}"; };
    // If the text to replace were not found, the body would stay valid and decode, and the row
    // would fail. A misspelt row thus can't pass unnoticed.
    const auto replaced = [&](const char *from, const char *to) {
        QString body = complete;
        body.replace(QLatin1String(from), QLatin1String(to));
        return QByteArray("{") + body.toUtf8() + "}";
    };
    using K = QHDecodingError::Kind;
    const auto seconds = QHDateCodingStrategy::secondsSinceReferenceDate;
    // The kinds divide the failures. A required key that is absent is keyNotFound, and one holding
    // null is valueNotFound. A value of the wrong JSON type is typeMismatch. A value of the right
    // type that can't be used is dataCorrupted, such as 4.5, or 2147483648, which is one more than
    // a 32-bit int can hold. When the whole document is at fault the key is empty.
    const Row rows[] = {
        {"no priority", without("priority"), seconds, K::keyNotFound, QStringLiteral("priority")},
        {"no dateCreated", without("dateCreated"), seconds, K::keyNotFound, QStringLiteral("dateCreated")},
        {"no text", without("text"), seconds, K::keyNotFound, QStringLiteral("text")},
        {"no isComplete", without("isComplete"), seconds, K::keyNotFound, QStringLiteral("isComplete")},
        {"no reminderSet", without("reminderSet"), seconds, K::keyNotFound, QStringLiteral("reminderSet")},
        {"no percentComplete", without("percentComplete"), seconds, K::keyNotFound, QStringLiteral("percentComplete")},
        {"null text", replaced("\"text\":\"x\"", "\"text\":null"), seconds, K::valueNotFound, QStringLiteral("text")},
        {"priority as text", replaced("\"priority\":4", "\"priority\":\"4\""), seconds, K::typeMismatch, QStringLiteral("priority")},
        {"fractional priority", replaced("\"priority\":4", "\"priority\":4.5"), seconds, K::dataCorrupted, QStringLiteral("priority")},
        {"priority beyond 32 bits", replaced("\"priority\":4", "\"priority\":2147483648"), seconds, K::dataCorrupted, QStringLiteral("priority")},
        {"isComplete as number", replaced("\"isComplete\":false", "\"isComplete\":0"), seconds, K::typeMismatch, QStringLiteral("isComplete")},
        {"date as text under seconds", replaced("\"dateCreated\":0", "\"dateCreated\":\"2024-01-05T00:00:00Z\""), seconds, K::typeMismatch, QStringLiteral("dateCreated")},
        {"date as number under ISO-8601", QByteArray("{") + complete.toUtf8() + "}", QHDateCodingStrategy::iso8601, K::typeMismatch, QStringLiteral("dateCreated")},
        {"ISO-8601 date without zone", replaced("\"dateCreated\":0", "\"dateCreated\":\"2024-01-05T00:00:00\""), QHDateCodingStrategy::iso8601, K::dataCorrupted, QStringLiteral("dateCreated")},
        {"ISO-8601 nonsense", replaced("\"dateCreated\":0", "\"dateCreated\":\"yesterday\""), QHDateCodingStrategy::iso8601, K::dataCorrupted, QStringLiteral("dateCreated")},
        {"optional date of the wrong type", with("\"dateDue\":true"), seconds, K::typeMismatch, QStringLiteral("dateDue")},
        {"comments as number", with("\"comments\":3"), seconds, K::typeMismatch, QStringLiteral("comments")},
        {"not JSON", QByteArray("{\"text\":"), seconds, K::dataCorrupted, QString()},
        {"an array", QByteArray("[]"), seconds, K::typeMismatch, QString()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Declared inside the loop so that an error left by one row can't satisfy the next.
        QHDecodingError error;
        const auto decoded = QHTaskDetail::fromJson(row.json, row.strategy, &error);
        EXPECT_FALSE(decoded.has_value()) << row.json.constData();
        EXPECT_EQ(error.kind, row.kind) << qPrintable(error.message);
        EXPECT_EQ(error.key, row.key);
        // The wording is left open; a failure just has to say something.
        EXPECT_FALSE(error.message.isEmpty());
    }
    // The full body decodes, so each failure above is the one change's doing.
    EXPECT_TRUE(QHTaskDetail::fromJson(QByteArray("{") + complete.toUtf8() + "}").has_value());
    // Without an error holder a failure is still just none.
    EXPECT_FALSE(QHTaskDetail::fromJson(without("priority")).has_value());
}

// ---------------------------------------------------------------------------------------------
// FoldedSection

TEST(FoldedSection, AppendingOneAtATimeSumsTheLengths)
{
    // The section takes the id it is given as its own and starts empty, with a count of 0.
    const QUuid owner = QUuid::createUuid();
    FoldedSection section(owner);
    EXPECT_EQ(section.id, owner);
    EXPECT_EQ(section.characters, 0);
    EXPECT_TRUE(section.paragraphs().isEmpty());
    for (const qsizetype length : {5, 1, 7}) {
        Paragraph paragraph = paragraphOfLength(0, length);
        // Just the paragraph of length 1 is folded. It is the second one added, which explains
        // position 1 further down.
        paragraph.childrenAreFolded = length == 1;
        section.appendParagraph(paragraph);
    }
    // Appending one by one gives 5 + 1 + 7 = 13. The count equals the sum here because each
    // paragraph is the last one at the moment it is added.
    EXPECT_EQ(section.characters, 13);
    EXPECT_EQ(section.paragraphs().size(), 3);
    EXPECT_EQ(section.foldedPositions(), QList<qsizetype>({1}));
}

// Each change also keeps the places of the paragraphs whose own children are folded (here the
// paragraphs of length 10, and the first one after the change in place).
TEST(FoldedSection, EveryChangeAddsTheLengthOfTheLastParagraph)
{
    // A step is a change with the count and the folded positions expected after it. The steps
    // build on each other, so moving, adding or dropping one shifts the numbers of those that
    // follow.
    struct Step {
        const char *name;
        std::function<void(FoldedSection &)> change;
        qsizetype charactersAfter;
        QList<qsizetype> foldedAfter;
    };
    const Paragraph p2 = paragraphOfLength(0, 2);
    const Paragraph p3 = paragraphOfLength(2, 3);
    Paragraph p10 = paragraphOfLength(5, 10);
    // Set before the steps run, because the lists they build take the paragraph with this flag in
    // it.
    p10.childrenAreFolded = true;
    // The count is a running total, not the sum of the present lengths. Assigning lengths 2, 3 and
    // 10 gives 10; removing the last leaves 3 at the end, so the count rises to 13. Inserting at
    // the front keeps 3 last and gives 16; replacing the last with 10 gives 26. Removing the first
    // adds 10 more, and appending 10 and 2 adds 2, for 38. Folded positions, in contrast, describe
    // the list as it is now.
    const Step steps[] = {
        // Assigning a list of three adds only the last one's length.
        {"assign", [&](FoldedSection &s) { s.setParagraphs({p2, p3, p10}); }, 10, {2}},
        // Removing the last adds the new last one's length.
        {"remove last", [](FoldedSection &s) { s.removeLastParagraph(); }, 13, {}},
        {"insert at the front", [&](FoldedSection &s) { s.insertParagraph(0, p10); }, 16, {0}},
        {"replace the last", [&](FoldedSection &s) { s.replaceParagraph(2, p10); }, 26, {0, 2}},
        {"remove the first", [](FoldedSection &s) { s.removeParagraphAt(0); }, 36, {1}},
        {"append a list", [&](FoldedSection &s) { s.appendParagraphs({p10, p2}); }, 38, {1, 2}},
        {"change in place", [](FoldedSection &s) {
             // The callback edits the list itself, and the count and folded positions are brought
             // up to date for the edited list: the last length is now 4, so 38 becomes 42.
             s.updateParagraphs([](QList<Paragraph> &list) {
                 list.last().range.length = 4;
                 list.first().childrenAreFolded = true;
             });
         }, 42, {0, 1, 2}},
        {"clear", [](FoldedSection &s) { s.clearParagraphs(); }, 42, {}},
        {"assign empty", [](FoldedSection &s) { s.setParagraphs({}); }, 42, {}},
        {"nothing at the position", [&](FoldedSection &s) { s.replaceParagraph(3, p10); }, 42, {}},
    };
    // One section goes through the whole table. Once it is empty there is no last paragraph, so
    // the count stays at 42, and replacing at position 3 finds nothing to change.
    FoldedSection section(QUuid::createUuid());
    for (const Step &step : steps) {
        step.change(section);
        EXPECT_EQ(section.characters, step.charactersAfter) << step.name;
        EXPECT_EQ(section.foldedPositions(), step.foldedAfter) << step.name;
    }
}

// ---------------------------------------------------------------------------------------------
// HoistState and ParagraphChange

TEST(HoistState, FreshStateHoldsTheDefaults)
{
    // Two states for the same root must be told apart, so both are built from one id and then
    // compared by token.
    const QUuid root = QUuid::createUuid();
    const HoistState a(root);
    const HoistState b(root);
    EXPECT_EQ(a.rootID, root);
    EXPECT_FALSE(a.token.isNull());
    // The token is generated for each state and is not derived from the root.
    EXPECT_NE(a.token, b.token);
    EXPECT_NE(a.token, root);
    EXPECT_TRUE(a.prefixParagraphs.isEmpty());
    EXPECT_TRUE(a.suffixParagraphs.isEmpty());
    EXPECT_EQ(a.prefixCharCount, 0);
    EXPECT_EQ(a.suffixCharCount, 0);
    EXPECT_TRUE(a.stashedFoldedSections.isEmpty());

    // Appending to the lists of the copy must leave the first state alone. QList shares its data
    // until one side is written to, and the append is what separates them.
    HoistState stack = a;
    stack.stashedFoldedSections.append(FoldedSection(root));
    stack.prefixParagraphs.append(paragraphOfLength(0, 3));
    EXPECT_EQ(stack.stashedFoldedSections.size(), 1);
    EXPECT_TRUE(a.stashedFoldedSections.isEmpty());
}

// The change hands back the range and the old paragraphs it was given.
TEST(ParagraphChange, KeepsItsRangeAndParagraphs)
{
    const Paragraph p = paragraphOfLength(4, 6);
    const ParagraphChange change(QHRange{4, 6}, {p});
    EXPECT_EQ(change.changedRange(), (QHRange{4, 6}));
    ASSERT_EQ(change.oldParagraphs().size(), 1);
    // Paragraphs compare by id, so this shows that the stored one kept its identity, not that each
    // field is the same.
    EXPECT_EQ(change.oldParagraphs().first(), p);
}
