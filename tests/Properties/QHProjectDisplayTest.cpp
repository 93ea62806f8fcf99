/*
 * Checks how a slash-separated project name is split for display and how the words in use for a
 * project become titles. The name cases are tables of input and expected output and need no setup.
 * The title case goes through the process-wide QHProjectTerms::shared(), so it installs its own
 * source first and removes it at the end; otherwise its words would carry over into other tests in
 * the same process.
 */
#include "QHCore/Properties/QHProjectDisplay.h"
#include "QHCore/Properties/QHProjectTerms.h"

#include <gtest/gtest.h>

TEST(QHProjectDisplay, TheLeafIsTheTextAfterTheLastSlashUnlessItEndsThere)
{
    // A slash cuts the name when text follows it, so "Work/" comes back whole instead of giving an
    // empty leaf.
    const std::pair<const char *, const char *> cases[] = {
        { "Work/Clients/Acme", "Acme" },
        { "Acme", "Acme" },
        { "/Acme", "Acme" },
        { "Work/", "Work/" },
        { "", "" },
        { "a b/c d", "c d" },
    };
    for (const auto &[name, leaf] : cases)
        EXPECT_EQ(QHProjectDisplay::leaf(QString::fromUtf8(name)), QString::fromUtf8(leaf)) << name;
}

TEST(QHProjectDisplay, TheParentPrefixKeepsItsSlashAndDepthCountsOnlyNonEmptyLevels)
{
    // The prefix runs through the last slash, provided that slash is not at index 0: "/Acme" has
    // none, while in "///" the last slash is at index 2 and the whole text is the prefix. Depth
    // skips empty pieces, so "Work//Acme" is 2.
    const std::tuple<const char *, std::optional<QString>, int> cases[] = {
        { "Work/Clients/Acme", QStringLiteral("Work/Clients/"), 3 },
        { "Work/", QStringLiteral("Work/"), 1 },
        { "/Acme", std::nullopt, 1 },
        { "Acme", std::nullopt, 1 },
        { "Work//Acme", QStringLiteral("Work//"), 2 },
        { "", std::nullopt, 0 },
        { "/", std::nullopt, 0 },
        { "///", QStringLiteral("///"), 0 },
    };
    for (const auto &[name, prefix, depth] : cases) {
        EXPECT_EQ(QHProjectDisplay::parentPrefix(QString::fromUtf8(name)), prefix) << name;
        EXPECT_EQ(QHProjectDisplay::depth(QString::fromUtf8(name)), depth) << name;
    }
}

namespace {

struct Words : QHProjectTermsSource {
    std::optional<QHProjectTermsSnapshot> words;
    std::optional<QHProjectTermsSnapshot> load() override { return words; }
};

} // namespace

TEST(QHProjectDisplay, TitlesCapitaliseEveryWordOfTheWordsCurrentNow)
{
    auto source = std::make_shared<Words>();
    QHProjectTerms::shared().setSource(source);
    EXPECT_EQ(QHProjectDisplay::termTitle(), QStringLiteral("Project"));
    EXPECT_EQ(QHProjectDisplay::termsTitle(), QStringLiteral("Projects"));

    source->words = QHProjectTermsSnapshot(QStringLiteral("éTAPE"), QStringLiteral("areas of focus"));
    // The titles come from cached words, so changing the source has no effect until the cache is
    // dropped.
    QHProjectTerms::shared().invalidateCache();
    EXPECT_EQ(QHProjectDisplay::termTitle(), QStringLiteral("Étape"));
    EXPECT_EQ(QHProjectDisplay::termsTitle(), QStringLiteral("Areas Of Focus"));
    QHProjectTerms::shared().setSource(nullptr);
}
