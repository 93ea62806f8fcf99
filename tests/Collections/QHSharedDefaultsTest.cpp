/*
 * Checks how settings pass from the application's standard defaults to a suite in the group
 * folder. The application copies a fixed set of keys into the suite, at the start and again after
 * changes, while an extension reads the suite directly and copies nothing. The process role
 * decides which side applies. Role and stores are shared by all the tests here, so the fixture
 * resets them before each one.
 */
#include "QHCore/Collections/QHSearchServices.h"
#include "QHCore/Collections/QHSharedDefaults.h"
#include "QHPlatform/QHUserDefaults.h"

#include "tests/support/QHCollectionTestFiles.h"

#include <QCoreApplication>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace QHCollectionTest;

namespace {

// Notes which defaults it is handed, so a test can tell whether the call was made and with which
// store. It does not own the pointers.
class RecordingPrivacy final : public QHSearchServices {
public:
    void deindexCollection(const QUuid &) override { }
    void setPrivacyDefaults(QHUserDefaults *defaults) override { given.append(defaults); }
    QList<QHUserDefaults *> given;
};

class SharedDefaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        QHProcess::setRole(QHProcess::Role::application);
        // suite() below dereferences this pointer, so a missing suite has to end the test here.
        ASSERT_NE(QHSharedDefaults::suite(), nullptr);
        // "fontSize" is not a mirrored key; it is cleared as well because a test sets it to show
        // that it stays behind.
        for (const QString &key : QHSharedDefaults::mirroredKeys() + QStringList { QStringLiteral("fontSize") }) {
            standard().removeObject(key);
            suite().removeObject(key);
        }
    }
    // Puts the role back even when a test that became an extension ends early on a failed
    // assertion.
    void TearDown() override { QHProcess::setRole(QHProcess::Role::application); }

    static QHUserDefaults &standard() { return QHUserDefaults::standard(); }
    static QHUserDefaults &suite() { return *QHSharedDefaults::suite(); }
};

} // namespace

TEST_F(SharedDefaults, CopyingTakesValuesDropsRemovedKeysAndLeavesEqualValuesAlone)
{
    standard().setBool(QStringLiteral("showInSpotlightAndSiri"), false);
    standard().setInteger(QStringLiteral("dailyNoteSeed"), 2);
    QHSharedDefaults::copyToSuite();
    // Read as an optional JSON value, which tells a stored false from a missing key; a plain bool
    // could not.
    EXPECT_EQ(suite().object(QStringLiteral("showInSpotlightAndSiri")), QJsonValue(false));
    EXPECT_EQ(suite().integerForKey(QStringLiteral("dailyNoteSeed")), 2);
    EXPECT_FALSE(suite().object(QStringLiteral("keepCommentsPrivate")).has_value()) << "absent from both stays absent";

    QStringList written;
    // Records each write to the suite, so a copy that finds nothing new must leave the list empty.
    const auto connection
        = QObject::connect(&suite(), &QHUserDefaults::changed, [&](const QString &key) { written.append(key); });
    QHSharedDefaults::copyToSuite();
    EXPECT_TRUE(written.isEmpty()) << written.join(u',').toStdString();

    standard().removeObject(QStringLiteral("dailyNoteSeed"));
    QHSharedDefaults::copyToSuite();
    EXPECT_FALSE(suite().object(QStringLiteral("dailyNoteSeed")).has_value());
    // A value of another type is another value.
    standard().setInteger(QStringLiteral("showInSpotlightAndSiri"), 0);
    // The suite holds false and the standard side now holds 0. They count as different, so the
    // copy must replace one with the other.
    QHSharedDefaults::copyToSuite();
    EXPECT_EQ(suite().object(QStringLiteral("showInSpotlightAndSiri")), QJsonValue(0));
    // The suite outlives this test and the handler writes to a local list, so the connection has
    // to end here.
    QObject::disconnect(connection);
}

TEST_F(SharedDefaults, TheApplicationMirrorsTheThreeKeysIntoTheGroupFolder)
{
    standard().setBool(QStringLiteral("keepCommentsPrivate"), false);
    QHSharedDefaults::startMirroringFromStandard();
    EXPECT_EQ(suite().object(QStringLiteral("keepCommentsPrivate")), QJsonValue(false));

    standard().setBool(QStringLiteral("showInSpotlightAndSiri"), true);
    standard().setInteger(QStringLiteral("dailyNoteSeed"), 1);
    standard().setInteger(QStringLiteral("fontSize"), 14);
    // Lets work queued by the changes above run before the file is read.
    QCoreApplication::processEvents();

    const QString file = QHXdgFolders::groupDirectory() + QStringLiteral("/group.com.quillhive.shared.json");
    EXPECT_EQ(suite().filePath(), file);
    const QJsonObject onDisk = QJsonDocument::fromJson(readBytes(file)).object();
    // Compares the whole object, so a copied "fontSize" would make this fail.
    EXPECT_EQ(onDisk,
        (QJsonObject { { QStringLiteral("keepCommentsPrivate"), false },
            { QStringLiteral("showInSpotlightAndSiri"), true }, { QStringLiteral("dailyNoteSeed"), 1 } }));
}

TEST_F(SharedDefaults, EachProcessTakesItsOwnSide)
{
    RecordingPrivacy privacy;
    QHSearchServices::install(&privacy);
    // The two sides hold different numbers, 2 and 1, so the value read back tells which store was
    // used.
    standard().setInteger(QStringLiteral("dailyNoteSeed"), 2);
    suite().setInteger(QStringLiteral("dailyNoteSeed"), 1);

    QHSharedDefaults::useSharedSuiteInExtension();
    EXPECT_TRUE(privacy.given.isEmpty()) << "the application keeps its own settings";
    EXPECT_EQ(QHSharedDefaults::dailyNoteSeedRawValue(), 2);

    QHProcess::setRole(QHProcess::Role::intentsExtension);
    QHSharedDefaults::useSharedSuiteInExtension();
    EXPECT_EQ(privacy.given, QList<QHUserDefaults *> { QHSharedDefaults::suite() });
    EXPECT_EQ(QHSharedDefaults::dailyNoteSeedRawValue(), 1);
    QHSharedDefaults::startMirroringFromStandard();
    // The standard side still holds 2, so a copy would show up as 2 here.
    EXPECT_EQ(suite().integerForKey(QStringLiteral("dailyNoteSeed")), 1) << "the helper never copies";
    // The installed pointer refers to a local object, so it is withdrawn before that object is
    // destroyed.
    QHSearchServices::install(nullptr);
}
