// The chits of an outline row: which attributes give one, their texts, tones and flag colours,
// their order, and what hidden badges leave out.

#include "QHCore/Bike/QHBikeAttributeChits.h"

#include <gtest/gtest.h>

namespace {

using QHBikeAttributeChits::Attribute;
using QHBikeAttributeChits::Chit;
using Tone = QHTaskCardText::Tone;

// A fixed now, noon on 10 June 2025 in UTC, so that words such as "Today" and the due tones do not
// depend on the machine.
QHBikeAttributeChits::Clock clock(const char *locale = "en_GB")
{
    return { QDateTime(QDate(2025, 6, 10), QTime(12, 0), Qt::UTC), QHCalendar::utc(), QString::fromLatin1(locale) };
}

// Puts the arguments that tests vary most first. The order differs from chits(), which takes the
// done date second and the row type fifth.
QList<Chit> chitsOf(const QList<Attribute> &attributes, const std::optional<ParagraphType> &type = std::nullopt,
    const QSet<QString> &hidden = {}, const std::optional<QString> &done = std::nullopt,
    const QList<QHPropertyDefinition> &properties = {})
{
    return QHBikeAttributeChits::chits(attributes, done, hidden, properties, type, clock());
}

// Keeps the texts only, so a comparison through it says nothing about tones or flag colours.
QStringList texts(const QList<Chit> &chits)
{
    QStringList list;
    for (const Chit &chit : chits)
        list.append(chit.text);
    return list;
}

Attribute a(const char *name, const char *value)
{
    return { QString::fromUtf8(name), QString::fromUtf8(value) };
}

TEST(BikeAttributeChits, TonesTheDueDateUnlessTheRowIsFinished)
{
    const QList<Attribute> past { a("data-due", "2024-01-01") };
    EXPECT_EQ(chitsOf(past, ParagraphType::task()), QList<Chit>({ { "2024-01-01", std::nullopt, Tone::red } }));
    // A finished row can no longer be late, so the same past date loses its red.
    EXPECT_EQ(chitsOf(past, ParagraphType::doneTask())[0].tone, std::nullopt);
    // Measured from 10 June: the 11th is one day ahead and yellow, the 12th below is two days
    // ahead and blue. The time in the value stays in the text.
    EXPECT_EQ(chitsOf({ a("data-due", "2025-06-11"), a("data-status", "todo") })[0].tone, Tone::yellow);
    EXPECT_EQ(chitsOf({ a("data-due", "2025-06-12T08:00") })[0],
        (Chit { QStringLiteral("2025-06-12T08:00"), std::nullopt, Tone::blue }));
    // Without a row type the row's status decides, hidden or not.
    EXPECT_EQ(chitsOf({ a("data-due", "2024-01-01"), a("data-status", "canceled") }, std::nullopt,
                  { QStringLiteral("data-status") })[0]
                  .tone,
        std::nullopt);
    // A value that does not read as a date still gives a chit, but one without a tone.
    EXPECT_EQ(chitsOf({ a("data-due", "soon") })[0].tone, std::nullopt);
}

TEST(BikeAttributeChits, WritesEachKnownAttributeItsOwnWay)
{
    struct Case {
        QList<Attribute> attributes;
        std::optional<QString> done;
        QStringList expected;
    };
    // The done date passed in separately has three states. No value leaves the row without a tick,
    // a date gives "✓ 2025-01-02", and a value holding an empty string gives a bare "✓". An empty
    // data-qh-done attribute alone gives nothing. Several empty attributes show their short name
    // instead, and of two attributes with the same name the first one wins.
    const Case cases[] = {
        { { a("data-priority", "2") }, {}, { "P2" } },
        { { a("data-qh-done", "2025-03-14T09:30:00Z") }, {}, { "✓ 2025-03-14" } },
        { { a("data-qh-done", "") }, {}, {} },
        { { a("data-qh-done", "") }, QStringLiteral("2025-01-02T00:00:00Z"), { "✓ 2025-01-02" } },
        { {}, QString(), { "✓" } },
        { { a("data-status", "waiting") }, {}, { "waiting" } },
        { { a("data-status", "") }, {}, { "status" } },
        { { a("data-status", "canceled") }, {}, { "Canceled" } },
        { { a("data-log-date", "last week") }, {}, { "last week" } },
        { { a("data-log-date", "2025-06-10T09:30:00Z") }, {}, { "Today 09:30" } },
        { { a("data-log-date", "2025-06-09T23:05:00Z") }, {}, { "Yesterday 23:05" } },
        { { a("data-log-date", "2025-06-03T09:30:00Z") }, {}, { "3 Jun 09:30" } },
        { { a("data-log-status", "done") }, {}, { "Done" } },
        { { a("data-flagged", "yes") }, {}, { "yes" } },
        { { a("data-flagged", "") }, {}, { "flagged" } },
        { { a("data-estimate", "PT30M") }, {}, { "≈30m" } },
        { { a("data-log-estimate", "PT30M") }, {}, { "30m" } },
        { { a("data-log-priority", "1") }, {}, { "High" } },
        { { a("data-waiting", "") }, {}, { "waiting" } },
        { { a("data-created", "2025-01-01"), a("data-modified", "x") }, {}, {} },
        { { a("data-color", "blue"), a("data-color", "red") }, {}, { "blue" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.join(u'|').toStdString());
        EXPECT_EQ(texts(chitsOf(c.attributes, std::nullopt, {}, c.done)), c.expected);
    }
    // A colour name becomes the flag sign with the colour in the chit's second field, whereas
    // "yes" above is no colour and is shown as text.
    const QList<Chit> flag = chitsOf({ a("data-flagged", "red") });
    EXPECT_EQ(flag, QList<Chit>({ { QStringLiteral("⚑"), QStringLiteral("red"), std::nullopt } }));
}

TEST(BikeAttributeChits, ShowsALogDateInTheUsersLocale)
{
    const QList<Chit> chits = QHBikeAttributeChits::chits(
        { a("data-log-date", "2025-06-10T09:30:00Z") }, std::nullopt, {}, {}, std::nullopt, clock("en_US"));
    ASSERT_EQ(chits.size(), 1);
    // Only the two ends are compared, so whichever kind of space the locale data puts before AM is
    // accepted.
    EXPECT_TRUE(chits[0].text.startsWith(QStringLiteral("Today 9:30"))) << chits[0].text.toStdString();
    EXPECT_TRUE(chits[0].text.endsWith(QStringLiteral("AM"))) << chits[0].text.toStdString();
}

TEST(BikeAttributeChits, LabelsPropertiesAndOrdersTheRestByRankThenName)
{
    QHPropertyDefinition client;
    client.name = QStringLiteral("Client");
    QHPropertyDefinition stars;
    stars.name = QStringLiteral("Stars");
    // The rating type makes the value "03" read as a number and show as three stars.
    stars.type = QHPropertyType::rating;
    const QList<Attribute> row { a("data-zeta", "z"), a("data-qh-stars", "03"), a("data-alpha", "a"),
        a("data-qh-color", "teal"), a("data-flagged", "red"), a("data-qh-client", "Acme") };
    // The flag leads, then the data-qh- names, then the others. Inside a group the attribute name
    // decides, not the label: client, color, stars. The row is given out of order so that the
    // sorting shows.
    EXPECT_EQ(texts(chitsOf(row, std::nullopt, {}, std::nullopt, { client, stars })),
        QStringList({ "⚑", "Client: Acme", "teal", "Stars: ★★★", "a", "z" }));
    // Without definitions the values appear raw and unlabelled, but in the same order.
    EXPECT_EQ(texts(chitsOf(row)), QStringList({ "⚑", "Acme", "teal", "03", "a", "z" }));
    EXPECT_TRUE(QHBikeAttributeChits::chitOrder(a("data-log-due", ""), a("data-qh-a", "")));
    // An attribute must not sort before its equal, as a comparison handed to std::sort has to be
    // strict.
    EXPECT_FALSE(QHBikeAttributeChits::chitOrder(a("data-x", ""), a("data-x", "")));
    EXPECT_EQ(QHBikeAttributeChits::chitRank(QStringLiteral("data-log-qh-x")), 1);
}

TEST(BikeAttributeChits, HiddenBadgesLeaveTheirChitsOut)
{
    const QList<Attribute> row { a("data-due", "2025-07-01"), a("data-estimate", "PT1H"), a("data-flagged", "red"),
        a("data-log-status", "done"), a("data-color", "blue"), a("custom", "x"), a("data-qh-done", "2025-01-01") };
    // The group name hides both data-color and custom, which have no rule of their own, and leaves
    // the known attributes alone.
    EXPECT_EQ(texts(chitsOf(row, std::nullopt, { QStringLiteral("group.other") })),
        QStringList({ "2025-07-01", "✓ 2025-01-01", "Done", "≈1h", "⚑" }));
    // Hiding data-qh-done also silences the done date passed in separately. "x" precedes "blue"
    // because the full names are compared, and "custom" sorts before "data-color".
    EXPECT_EQ(texts(chitsOf(row, std::nullopt, { QStringLiteral("data-due"), QStringLiteral("data-qh-done") },
                  QStringLiteral("2025-02-02"))),
        QStringList({ "Done", "≈1h", "⚑", "x", "blue" }));
    // The check honours the hidden set too, so a row whose only badge is hidden counts as having
    // nothing to show.
    EXPECT_FALSE(QHBikeAttributeChits::hasDisplayable(
        { a("data-color", "blue") }, std::nullopt, { QStringLiteral("group.other") }, {}));
    // An empty value is still enough for an attribute to count as displayable.
    EXPECT_TRUE(QHBikeAttributeChits::hasDisplayable({ a("data-log-x", "") }, std::nullopt, {}, {}));
    EXPECT_EQ(QHBikeAttributeChits::overflowLabel(12), QStringLiteral("+12"));
}

} // namespace
