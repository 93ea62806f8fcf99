/*
 * Checks how placeholders in a template are replaced by values, dates and times, and where the
 * cursor ends up. The fixture fixes the moment, the time zone and the locale, so that results can
 * be compared exactly. Tables cover ordinary and malformed placeholders, then values that refer to
 * each other, which must still come to an end. The last test runs zone letters through several
 * zones in winter and summer.
 */
#include "QHCore/Collections/QHTemplateResolver.h"

#include "tests/support/QHTestDates.h"

#include <QElapsedTimer>
#include <QTimeZone>

#include <gtest/gtest.h>

// GoogleTest finds this through the namespace of the type, so it stands outside the unnamed
// namespace. It shows text and cursor when a comparison fails.
void PrintTo(const QHTemplateResolver::Result &result, std::ostream *out)
{
    *out << '"' << result.text.toStdString() << "\" cursor "
         << (result.cursorOffset ? std::to_string(*result.cursorOffset) : std::string("none"));
}

namespace {

using Result = QHTemplateResolver::Result;

// 5 January 2025, 14:07 in Berlin.
class TemplateResolution : public ::testing::Test {
protected:
    Result resolve(const QString &text, const QMap<QString, QString> &values = {})
    {
        return QHTemplateResolver::resolve(text, values, date, QStringLiteral("en_US"));
    }

    QHScopedTimeZone zone { "Europe/Berlin" };
    // Given in UTC, so the expected 14:07 appears only if the resolver uses the local zone, one
    // hour ahead in January.
    QDateTime date = QDateTime(QDate(2025, 1, 5), QTime(13, 7), QTimeZone::utc());
};

} // namespace

TEST_F(TemplateResolution, Placeholders)
{
    // "title" and "Title" differ only in case, to show that they are separate names. "who" holds a
    // placeholder that must be resolved in turn, while the date placeholder inside "loop" must
    // come out empty, not as a date.
    const QMap<QString, QString> values { { "title", "Plan" }, { "Title", "PLAN" }, { "who", "{{title}} team" },
        { "loop", "{{date}}" } };
    const struct {
        const char *name;
        QString text;
        QString resolved;
        // The offset counts characters of the resolved text before the marker: "2025-01-05 14:07"
        // gives 10 + 1 + 5 = 16. Characters are counted as a reader sees them, so the joined
        // family emoji is one and the space after it makes two. Without a marker there is no
        // offset.
        std::optional<qsizetype> cursor;
    } cases[] = {
        { "no placeholders", "Plain text", "Plain text", std::nullopt },
        { "cursor marker", "Hello {{cursor}}world", "Hello world", 6 },
        { "any letter case", "{{Date}} {{TIME}}{{CURSOR}}", "2025-01-05 14:07", 16 },
        { "date before the marker", "{{date}}{{cursor}}", "2025-01-05", 10 },
        { "time before the marker", "{{time}}{{cursor}}", "14:07", 5 },
        { "parameter names keep their case", "{{title}}/{{Title}}", "Plan/PLAN", std::nullopt },
        { "formatted date and time agree", "{{date:yyyy}} {{time:yyyy}}", "2025 2025", std::nullopt },
        { "free format in the locale", "{{date:EEEE d MMMM}}", "Sunday 5 January", std::nullopt },
        { "machine format, opening in capitals", "{{DATE:yyyy-MM-dd}}", "2025-01-05", std::nullopt },
        { "machine minute format", "{{time:yyyy-MM-dd'T'HH:mm}}", "2025-01-05T14:07", std::nullopt },
        { "value holding another placeholder", "By {{who}}", "By Plan team", std::nullopt },
        { "value holding the date placeholder", "[{{loop}}]", "[]", std::nullopt },
        { "missing value", "a{{nobody}}b", "ab", std::nullopt },
        { "unclosed opening", "a {{title", "a {{title", std::nullopt },
        { "unclosed formatted date", "{{title}} {{date:yyyy", "Plan {{date:yyyy", std::nullopt },
        { "second lower-case marker stops the pass", "{{cursor}}{{title}} {{cursor}} {{title}}",
            "Plan {{cursor}} {{title}}", 0 },
        { "second marker in other case is a parameter", "{{cursor}}x{{Cursor}}y", "xy", 0 },
        { "emoji counts once", "👩‍👩‍👧 {{cursor}}", "👩‍👩‍👧 ", 2 },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(resolve(c.text, values), (Result { c.resolved, c.cursor })) << c.name;
    }
}

TEST_F(TemplateResolution, MarkerInsideAPlaceholderStaysWithinTheText)
{
    // The front part "{{date:" is unclosed and counted as written: seven characters, while the
    // whole resolves to four.
    const Result result = resolve("{{date:{{cursor}}yyyy}}");
    EXPECT_EQ(result.text, QStringLiteral("2025"));
    // Seven would lie beyond the end of the text, so the offset is held to its length, four.
    EXPECT_EQ(result.cursorOffset, 4);
}

TEST_F(TemplateResolution, ValuesReferringToEachOtherInARingEnd)
{
    // Replacing until no placeholder is left would never finish with these values. The growing one
    // triples each round, to 3, 9, 27 and, after ten rounds, 59049 placeholders, so limiting the
    // rounds alone may not keep the work small.
    const struct {
        const char *name;
        QMap<QString, QString> values;
    } cases[] = {
        { "itself", { { "a", "{{a}}" } } },
        { "a ring of two", { { "a", "x{{b}}" }, { "b", "{{a}}" } } },
        { "growing", { { "a", "{{a}}{{a}}{{a}}" } } },
    };
    for (const auto &c : cases) {
        QElapsedTimer timer;
        timer.start();
        const Result result = resolve("before {{a}} after {{cursor}}", c.values);
        // Only the text around the ring is checked; what remains in the middle is left open.
        EXPECT_TRUE(result.text.startsWith("before ")) << c.name;
        EXPECT_TRUE(result.text.endsWith(" after ")) << c.name;
        // A generous limit that catches very slow work; a truly endless loop would hang the test
        // before reaching this line.
        EXPECT_LT(timer.elapsed(), 10000) << c.name;
    }
}

// A stamp with a zone letter names the moment it was made: the offset is the calendar's at that
// moment, summer or winter.
TEST(TemplateResolutionZones, ZoneLettersGiveTheCalendarsOffsetAtThatMoment)
{
    const QDateTime winter(QDate(2025, 1, 5), QTime(13, 7), QTimeZone::utc());
    const QDateTime summer(QDate(2025, 7, 5), QTime(13, 7), QTimeZone::utc());
    // The zone letters differ in small ways. "x" shows minutes only when there are some, so Berlin
    // gives "+01" but Kolkata "+0530". At offset zero "ZZZZZ" gives "Z", while "xxx" still gives
    // "+00:00". The clock moves with the offset: 13:07 in UTC plus 5:30 is 18:37 in Kolkata.
    const struct {
        const char *zone;
        QDateTime date;
        const char *expected;
    } cases[] = {
        { "Europe/Berlin", winter, "2025-01-05 14:07 +0100 +01:00 +01 +01:00 GMT+1" },
        { "Europe/Berlin", summer, "2025-07-05 15:07 +0200 +02:00 +02 +02:00 GMT+2" },
        { "America/New_York", winter, "2025-01-05 08:07 -0500 -05:00 -05 -05:00 EST" },
        { "America/New_York", summer, "2025-07-05 09:07 -0400 -04:00 -04 -04:00 EDT" },
        { "Asia/Kolkata", summer, "2025-07-05 18:37 +0530 +05:30 +0530 +05:30 GMT+5:30" },
        { "UTC", summer, "2025-07-05 13:07 +0000 Z +00 +00:00 UTC" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.date.toString(Qt::ISODate).toStdString());
        // Declared inside the loop, so each row sets its own zone before resolving.
        QHScopedTimeZone zone(c.zone);
        const auto result = QHTemplateResolver::resolve(
            QStringLiteral("{{date:yyyy-MM-dd HH:mm Z ZZZZZ x xxx z}}"), {}, c.date, QStringLiteral("en_US"));
        EXPECT_EQ(result.text.toStdString(), c.expected);
    }
}
