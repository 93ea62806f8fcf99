/*
 * Covers the words for a project at two levels. The snapshot tests build immutable word sets
 * directly and check the tables derived from them: recognised keywords, tag prefixes and the
 * character pairs that can start a keyword. The later tests drive the shared QHProjectTerms
 * through a source that counts its loads, checking caching, the fall back to defaults and the
 * change notification. Because that object is shared by the process, those tests install their own
 * source first and reset it to nullptr last.
 */
#include "QHCore/Properties/QHProjectTerms.h"
#include "QHPlatform/QHNotificationCenter.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

TEST(ProjectTermsSnapshot, DefaultWordsAndTables)
{
    const QHProjectTermsSnapshot &terms = QHProjectTermsSnapshot::defaultSnapshot();
    EXPECT_EQ(terms.metadataKeywords, QStringList{QStringLiteral("project")});
    EXPECT_EQ(terms.tagPrefixes, QStringList{QStringLiteral("projects")});
    ASSERT_EQ(terms.keywordScalars.size(), 1);
    EXPECT_EQ(terms.keywordScalars[0].scalars, std::u32string(U"project:"));
    EXPECT_EQ(terms.keywordFirstScalars, std::u32string(U"p"));
    // The pair tested is the first two characters of a keyword entry: "project:" gives p followed
    // by r, so p followed by a does not break the run.
    EXPECT_TRUE(terms.breaksTextRun(U'p', U'r'));
    EXPECT_FALSE(terms.breaksTextRun(U'p', U'a'));
    EXPECT_EQ(terms.projectName(QStringLiteral("projects/Acme")), QStringLiteral("Acme"));
}

TEST(ProjectTermsSnapshot, UserWordsKeepEarlierOnesRecognised)
{
    // Keywords are lower-cased and listed as the current word, the earlier ones, then the default.
    // The empty earlier word is dropped, and "area" is dropped as a repeat of the current "Area".
    const QHProjectTermsSnapshot terms(QStringLiteral("Area"), QStringLiteral("Areas"), {QStringLiteral("Topic"), QString(), QStringLiteral("area")},
        {QStringLiteral("topics")});
    EXPECT_EQ(terms.singular, QStringLiteral("area"));
    EXPECT_EQ(terms.metadataKeywords, (QStringList{QStringLiteral("area"), QStringLiteral("topic"), QStringLiteral("project")}));
    EXPECT_EQ(terms.tagPrefixes, (QStringList{QStringLiteral("areas"), QStringLiteral("topics"), QStringLiteral("projects")}));
    // One first letter per keyword, in keyword order: area, topic, project.
    EXPECT_EQ(terms.keywordFirstScalars, std::u32string(U"atp"));
    EXPECT_TRUE(terms.isProjectKeyword(QStringLiteral("TOPIC")));
    // A one-letter keyword pairs with the colon.
    const QHProjectTermsSnapshot single(QStringLiteral("x"), QStringLiteral("xs"));
    EXPECT_TRUE(single.breaksTextRun(U'x', U':'));
    // Equality looks at the words, not the derived tables.
    EXPECT_EQ(QHProjectTermsSnapshot(QStringLiteral("AREA"), QStringLiteral("areas")),
        QHProjectTermsSnapshot(QStringLiteral("area"), QStringLiteral("Areas")));
}

TEST(ProjectTermsSnapshot, ProjectNameFromTags)
{
    const QHProjectTermsSnapshot terms(QStringLiteral("area"), QStringLiteral("areas"));
    struct Case {
        const char *tag;
        const char *project; // nullptr: none
    };
    // The prefix matches without regard to case and must end right at the slash, so
    // "projectsx/Acme" names nothing. What follows keeps its case and inner slashes. The default
    // "projects" still works beside the user's "areas", and a prefix with nothing after it is no
    // project.
    const Case cases[] = {
        {"Projects/Work/Acme", "Work/Acme"},
        {"areas/Home", "Home"},
        {"projects/", nullptr},
        {"projectsx/Acme", nullptr},
        {"areas/", nullptr},
        {"other/Acme", nullptr},
    };
    for (const Case &c : cases) {
        const auto name = terms.projectName(QString::fromUtf8(c.tag));
        if (c.project)
            EXPECT_EQ(name, QString::fromUtf8(c.project)) << c.tag;
        else
            EXPECT_FALSE(name.has_value()) << c.tag;
    }
}

namespace {

// Returns whatever the test last put in words and counts the calls, so a test can tell a cached
// answer from a fresh load.
struct CountingSource : QHProjectTermsSource {
    std::optional<QHProjectTermsSnapshot> words;
    int loads = 0;
    std::optional<QHProjectTermsSnapshot> load() override
    {
        ++loads;
        return words;
    }
};

} // namespace

TEST(ProjectTerms, CachesUntilInvalidatedAndFallsBackToDefaults)
{
    QHProjectTerms &terms = QHProjectTerms::shared();
    auto source = std::make_shared<CountingSource>();
    terms.setSource(source);
    // The source has no words yet, so the defaults are used. That result is cached as well: the
    // new words set next stay unseen and the load count stays at 1.
    EXPECT_EQ(terms.snapshot(), QHProjectTermsSnapshot::defaultSnapshot());
    source->words = QHProjectTermsSnapshot(QStringLiteral("area"), QStringLiteral("areas"));
    EXPECT_EQ(QHProjectTerms::current(), QHProjectTermsSnapshot::defaultSnapshot()) << "the cache holds";
    EXPECT_EQ(source->loads, 1);
    terms.invalidateCache();
    EXPECT_EQ(terms.snapshot().singular, QStringLiteral("area"));
    EXPECT_EQ(source->loads, 2);
    terms.setSource(nullptr);
    EXPECT_EQ(terms.snapshot(), QHProjectTermsSnapshot::defaultSnapshot());
}

TEST(ProjectTerms, ReloadAnnouncesOnlyChangedWords)
{
    QHProjectTerms &terms = QHProjectTerms::shared();
    auto source = std::make_shared<CountingSource>();
    terms.setSource(source);
    // Fills the cache with the defaults, giving the later reloads something to be compared with.
    terms.snapshot();
    QCoreApplication::processEvents(); // announcements of earlier reloads
    int announced = 0;
    QObject context;
    QHNotificationCenter::defaultCenter().addObserver(QString::fromLatin1(QHProjectTerms::terminologyChanged), &context,
        QHNotificationCenter::Delivery::mainThread, [&announced](const auto &) { ++announced; });
    terms.invalidateCache(); // same words
    // Delivery may wait in the event loop, so the loop has to run before the count is read;
    // without it a count of 0 would prove nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(announced, 0);
    source->words = QHProjectTermsSnapshot(QStringLiteral("area"), QStringLiteral("areas"));
    // No snapshot() call follows, so invalidating is by itself enough to get changed words
    // announced.
    terms.invalidateCache();
    QCoreApplication::processEvents();
    EXPECT_EQ(announced, 1);
    terms.setSource(nullptr);
}
