/*
 * Checks the two search privacy switches and the text filter that depends on one of them. Each
 * test points the switches at a settings file of its own, changes values there and reads the
 * result back.
 */
#include "QHCore/Queries/QHSearchPrivacy.h"
#include "QHPlatform/QHUserDefaults.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The switches read from a store of the test's own for the life of the scope.
struct PrivacyStore {
    // The order matters: the store's path lies in this folder, so the folder must be created first
    // and deleted last. The destructor detaches the switches before either goes away.
    QTemporaryDir folder;
    QHUserDefaults store { folder.filePath("settings.json") };
    PrivacyStore() { QHSearchPrivacy::setDefaults(&store); }
    ~PrivacyStore() { QHSearchPrivacy::setDefaults(nullptr); }
};

} // namespace

TEST(QHSearchPrivacy, OnlyAStoredFalseTurnsASwitchOff)
{
    PrivacyStore privacy;
    EXPECT_TRUE(QHSearchPrivacy::showInSpotlightAndSiri());
    EXPECT_TRUE(QHSearchPrivacy::keepCommentsPrivate());
    // Values of the wrong type leave the switch on, even 0, which might pass for false.
    for (const QJsonValue &other : { QJsonValue("no"), QJsonValue(0), QJsonValue(QJsonArray()) }) {
        privacy.store.setObject(QHSearchPrivacy::showInSpotlightAndSiriKey, other);
        EXPECT_TRUE(QHSearchPrivacy::showInSpotlightAndSiri());
    }
    privacy.store.setBool(QHSearchPrivacy::showInSpotlightAndSiriKey, false);
    EXPECT_FALSE(QHSearchPrivacy::showInSpotlightAndSiri());
    EXPECT_TRUE(QHSearchPrivacy::keepCommentsPrivate());
    // Every read goes to the store.
    privacy.store.setBool(QHSearchPrivacy::showInSpotlightAndSiriKey, true);
    EXPECT_TRUE(QHSearchPrivacy::showInSpotlightAndSiri());
    EXPECT_EQ(&QHSearchPrivacy::defaults(), &privacy.store);
}

TEST(QHSearchPrivacy, TextForTheSystemLosesCommentsOnlyWhileTheyArePrivate)
{
    PrivacyStore privacy;
    // Comments may span lines. The spaces around a removed comment stay, and a lone "-->" or an
    // opening that is never closed is kept as text.
    const QString text = "a <!-- one --> b <!--two\nlines--> c --> d <!-- open";
    EXPECT_EQ(QHSearchPrivacy::textForSystem(text), "a  b  c --> d <!-- open");
    privacy.store.setBool(QHSearchPrivacy::keepCommentsPrivateKey, false);
    EXPECT_EQ(QHSearchPrivacy::textForSystem(text), text);
}
