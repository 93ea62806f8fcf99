/*
 * Runs candidate tag names through QHTagNameRules::problem and compares the one message it
 * returns, or std::nullopt for an acceptable name.
 */
#include "QHCore/Properties/QHTagNameRules.h"

#include <gtest/gtest.h>

TEST(TagNameRules, FirstProblemOrNone)
{
    const QString slashes = QStringLiteral("Use single slashes between levels, e.g. apple/core-data.");
    const QString letter = QStringLiteral("A tag must start with a letter.");
    const QString spaces = QStringLiteral("Tags can\u2019t contain spaces.");
    const QString characters = QStringLiteral("Tags can only contain letters, numbers, hyphens and slashes.");
    // Names with several problems pin the order of the rules. "/a" does not start with a letter,
    // yet gets the slash message; " a" contains a space, yet gets the letter message. Accented
    // letters pass as letters.
    const struct {
        QString candidate;
        std::optional<QString> problem;
    } cases[] = {
        { QString(), QStringLiteral("Enter a name.") },
        { QStringLiteral("/a"), slashes },
        { QStringLiteral("a/"), slashes },
        { QStringLiteral("a//b"), slashes },
        { QStringLiteral("1abc"), letter },
        { QStringLiteral(" a"), letter },
        { QStringLiteral("a b"), spaces },
        { QStringLiteral("a\tb"), spaces },
        { QStringLiteral("a_b"), characters },
        { QStringLiteral("a.b"), characters },
        { QStringLiteral("a#b"), characters },
        // The first offending scalar decides.
        { QStringLiteral("a.b c"), characters },
        { QStringLiteral("\u00e9lan/2024-q1"), std::nullopt },
        { QStringLiteral("Projekt/\u00dcber"), std::nullopt },
    };
    // All cases share one assertion, so a failure prints its candidate.
    for (const auto &c : cases)
        EXPECT_EQ(QHTagNameRules::problem(c.candidate), c.problem) << c.candidate.toStdString();
}
