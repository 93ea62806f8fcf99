// The badge switches of outline rows: their groups, the switch that governs each attribute, and
// which badges show under a hidden set.

#include "QHCore/Bike/QHBikeSettings.h"

#include <gtest/gtest.h>

namespace {

// Exercises the static functions of QHBikeSettings, again without files. The helper reduces a
// group of switches to their ids, so that one comparison covers both membership and order. A
// hidden set holds switch ids, not attribute names: an attribute shows unless the id of the switch
// that governs it is in the set.
QStringList ids(const QList<QHBikeSettings::BadgeControl> &controls)
{
    QStringList list;
    for (const auto &control : controls)
        list.append(control.id);
    return list;
}

TEST(BikeSettings, GroupsTheFixedSwitchesThenPropertiesByName)
{
    const auto none = QHBikeSettings::grouped({});
    // Fatal on purpose, since the lines below index the three groups directly.
    ASSERT_EQ(none.size(), 3);
    EXPECT_EQ(ids(none[0].second),
        QStringList({ "data-due", "data-estimate", "data-flagged", "data-priority", "data-status" }));
    EXPECT_EQ(ids(none[1].second), QStringList({ "data-qh-done" }));
    EXPECT_EQ(ids(none[2].second), QStringList({ "group.other" }));
    EXPECT_EQ(none[2].second[0].label, QStringLiteral("Show other attributes"));

    QHPropertyDefinition due;
    due.name = QStringLiteral("Due Date");
    QHPropertyDefinition agenda;
    agenda.name = QStringLiteral("Agenda");
    QHPropertyDefinition year;
    year.name = QStringLiteral("2024 Goals");
    // Passed in as Due Date, 2024 Goals, Agenda. The result is sorted by name after the fixed
    // data-qh-done, and 2024 Goals gets no switch because a name starting with a digit has no
    // attribute.
    const auto withProperties = QHBikeSettings::grouped({ due, year, agenda });
    EXPECT_EQ(ids(withProperties[1].second), QStringList({ "data-qh-done", "data-qh-agenda", "data-qh-due-date" }));
    EXPECT_EQ(withProperties[1].second[2].label, QStringLiteral("Due Date"));
    EXPECT_EQ(withProperties[1].second[2].group, QHBikeSettings::Group::quillHive);
}

TEST(BikeSettings, GovernsEveryAttributeByItsOwnSwitchOrTheOtherOne)
{
    // An empty optional means that no switch governs the attribute, which differs from falling
    // under group.other.
    const std::pair<const char *, std::optional<QString>> cases[] = {
        { "data-log-status", std::nullopt },
        { "data-due", QStringLiteral("data-due") },
        { "data-created", QStringLiteral("data-created") },
        { "DATA-QH-Colour", QStringLiteral("DATA-QH-Colour") }, // the prefix test ignores case
        { "data-color", QStringLiteral("group.other") },
        { "waiting", QStringLiteral("group.other") },
    };
    for (const auto &[name, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(QHBikeSettings::controlID(QString::fromLatin1(name)), expected);
    }
    // Hides every switch there is without properties. data-log-status must still show, because no
    // id in any hidden set can stand for it.
    QSet<QString> everything { QStringLiteral("group.other") };
    for (const auto &control : QHBikeSettings::badgeControls({}))
        everything.insert(control.id);
    EXPECT_TRUE(QHBikeSettings::isVisible(QStringLiteral("data-log-status"), everything));
    EXPECT_FALSE(QHBikeSettings::isVisible(QStringLiteral("data-color"), { QStringLiteral("group.other") }));
    // Hiding one attribute's switch leaves those under group.other alone.
    EXPECT_TRUE(QHBikeSettings::isVisible(QStringLiteral("data-color"), { QStringLiteral("data-due") }));
    // Both arguments must be true; either one alone is not enough.
    EXPECT_FALSE(QHBikeSettings::isAvailable(true, false));
    EXPECT_FALSE(QHBikeSettings::isAvailable(false, true));
    EXPECT_TRUE(QHBikeSettings::isAvailable(true, true));
}

} // namespace
