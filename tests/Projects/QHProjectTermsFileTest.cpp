// The project words of a collection folder standing in for the active one.

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Projects/QHProjectTermsFile.h"
#include "QHCore/Properties/QHProjectDisplay.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "tests/support/QHTestSupport.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Gives each test an empty collection folder and makes the terms file the source of the shared
// QHProjectTerms. Source and folder override belong to the whole process, so TearDown has to take
// both back, or a later test would read words from a deleted folder.
class ProjectTermsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the source, so that whatever the source reads already comes from the
        // temporary folder.
        QHCollectionPath::setOverrideDocumentsDirectory(root.path());
        QHProjectTerms::shared().setSource(std::make_shared<QHProjectTermsFile>());
        QHNotificationCenter::defaultCenter().addObserver(QString::fromLatin1(QHProjectTerms::terminologyChanged),
            &observer, QHNotificationCenter::Delivery::postingThread, [this](const auto &) { ++announced; });
    }
    void TearDown() override
    {
        QHProjectTerms::shared().setSource(nullptr);
        QHCollectionPath::setOverrideDocumentsDirectory(std::nullopt);
    }
    int announcedNow()
    {
        // Lets queued events run first, so an announcement that comes through the event loop is
        // counted too.
        QCoreApplication::processEvents();
        return announced;
    }
    QByteArray bytes() const { return QHTest::readFile(QHProjectTermsFile::fileURL()); }
    static QHProjectTermsSnapshot current() { return QHProjectTerms::current(); }

    QTemporaryDir root;
    QObject observer;
    int announced = 0;
};

// Gives the text of a refusal, or nullopt when the update went through. Only QHProjectTermsError
// is caught; another exception leaves the function and fails the test.
std::optional<QString> refusal(const QString &singular, const QString &plural)
{
    try {
        QHProjectTerms::shared().update(singular, plural);
    } catch (const QHProjectTermsError &error) {
        return error.errorDescription();
    }
    return std::nullopt;
}

} // namespace

TEST(QHProjectTermsValidate, GivesTheFirstProblemInOrder)
{
    // Rows that break two rules fix the order: "due" with "two words" is told about the space, not
    // the reserved word. Position counts too: "a/b" as the plural fails on tag characters, as the
    // singular on ":" and "/".
    struct Case {
        const char *singular;
        const char *plural;
        const char *message; // none: accepted
    } const cases[] = {
        { "", "areas", "Both words are required." },
        { "area", "", "Both words are required." },
        { "due", "two words", "Words cannot contain spaces." },
        { "area", "are\nas", "Words cannot contain spaces." },
        { "area", "area", "The singular and plural words must differ." },
        { "due", "dues", "\u201cdue\u201d is reserved for task metadata." },
        { "id", "ids", "\u201cid\u201d is reserved for task metadata." },
        { "area", "are_as", "\u201care_as\u201d contains characters not allowed in tags." },
        { "area", "a/b", "\u201ca/b\u201d contains characters not allowed in tags." },
        { "a:b", "abs", "\u201ca:b\u201d cannot contain \u201c:\u201d or \u201c/\u201d." },
        { "a/b", "abs", "\u201ca/b\u201d cannot contain \u201c:\u201d or \u201c/\u201d." },
        { "context", "contexts", nullptr },
        { "тема", "темы-2", nullptr },
    };
    for (const Case &c : cases) {
        const std::optional<QString> message
            = QHProjectTerms::validate(QString::fromUtf8(c.singular), QString::fromUtf8(c.plural));
        EXPECT_EQ(message, c.message ? std::optional(QString::fromUtf8(c.message)) : std::nullopt)
            << c.singular << " / " << c.plural;
    }
    EXPECT_EQ(QHProjectTerms::reservedKeywords(), (QSet<QString> { "due", "done", "priority", "status", "id" }));
}

// Goes from the built-in words to area, then topic, then back to area. Each step builds on the
// file the one before left, so the order of the updates matters.
TEST_F(ProjectTermsFile, UpdatesKeepTheWordsGivenUpAndWriteOnlyWhatChanged)
{
    EXPECT_EQ(current(), QHProjectTermsSnapshot::defaultSnapshot());
    QHProjectTerms::shared().update(QStringLiteral("  Area\t"), QStringLiteral("AREAS"));
    EXPECT_EQ(announcedNow(), 1);
    EXPECT_EQ(current(), QHProjectTermsSnapshot(QStringLiteral("area"), QStringLiteral("areas")));
    // Exact bytes: sorted keys, a space on both sides of the colon, no final newline, and no entry
    // for the built-in words just given up.
    EXPECT_EQ(bytes(), QByteArray("{\n  \"plural\" : \"areas\",\n  \"singular\" : \"area\"\n}")) << bytes().constData();
    EXPECT_EQ(QHProjectDisplay::termsTitle(), QStringLiteral("Areas")) << "titles follow at once";

    QHProjectTerms::shared().update(QStringLiteral("topic"), QStringLiteral("topics"));
    EXPECT_EQ(current().previousSingulars, QStringList { "area" });
    // The keywords run from the current word over the earlier ones to the built-in "project",
    // which is still read although previousSingulars does not list it.
    EXPECT_EQ(current().metadataKeywords, (QStringList { "topic", "area", "project" }));
    // Taking "area" up again removes it from the previous words and puts "topic" there, so no word
    // is both current and previous.
    QHProjectTerms::shared().update(QStringLiteral("area"), QStringLiteral("areas"));
    EXPECT_EQ(current().previousSingulars, QStringList { "topic" });
    EXPECT_EQ(current().previousPlurals, QStringList { "topics" });
    EXPECT_EQ(current().metadataKeywords, (QStringList { "area", "topic", "project" }));

    // Another process's reading of the file gives the same words.
    EXPECT_EQ(QHProjectTermsFile().load(), current());

    const QByteArray before = bytes();
    const int announcedBefore = announcedNow();
    QHProjectTerms::shared().update(QStringLiteral("Area"), QStringLiteral("areas"));
    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(announcedNow(), announcedBefore) << "the words in force are no change";

    EXPECT_EQ(refusal(QStringLiteral("due"), QStringLiteral("dues")),
        QStringLiteral("\u201cdue\u201d is reserved for task metadata."));
    EXPECT_EQ(bytes(), before);
}

TEST_F(ProjectTermsFile, AnUnreadableFileIsRefusedAndKeepsItsBytes)
{
    QHTest::writeFile(QHProjectTermsFile::fileURL(), "{\"singular\": \"area\"");
    // Drops the words held in memory, so the next reading has to go to the file just written.
    QHProjectTerms::shared().invalidateCache();
    EXPECT_EQ(current(), QHProjectTermsSnapshot::defaultSnapshot()) << "shown as the built-in words";
    const int before = announcedNow();
    // Reading may fall back to the built-in words, but an update may not build on that fallback,
    // since it would replace a file whose words are still unknown.
    EXPECT_EQ(refusal(QStringLiteral("topic"), QStringLiteral("topics")),
        QStringLiteral("Quillhive can't read this collection's project words, so it won't change them."));
    EXPECT_EQ(bytes(), QByteArray("{\"singular\": \"area\""));
    EXPECT_EQ(announcedNow(), before);
}

TEST_F(ProjectTermsFile, AFailedWriteThrowsAndChangesNothing)
{
    // A plain file takes the name .config, so no folder of that name can be made and the write has
    // to fail.
    QHTest::writeFile(root.path() + QStringLiteral("/.config"), "not a folder");
    QHProjectTerms::shared().invalidateCache();
    EXPECT_ANY_THROW(QHProjectTerms::shared().update(QStringLiteral("area"), QStringLiteral("areas")));
    // The old words still hold, so new ones may be taken over and announced only once they are
    // written.
    EXPECT_EQ(current(), QHProjectTermsSnapshot::defaultSnapshot());
    EXPECT_EQ(announcedNow(), 0);
}
