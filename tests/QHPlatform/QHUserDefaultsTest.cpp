/*
 * Exercises a settings store that keeps typed values under string keys in one JSON file, with
 * registered fallbacks, a change signal and care for a damaged file. The fixture tests work on a
 * settings.json in a temporary folder, and they open a second store on the same path, or parse the
 * file directly, to see what reached the disk. The last test looks instead at the shared standard
 * store and its place under the test home.
 */
#include "QHPlatform/QHUserDefaults.h"
#include "QHPlatform/QHXdgFolders.h"

#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file and an empty one look
// alike to the callers.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// GoogleTest builds a new fixture object for each test, so each gets its own folder, removed again
// with the object. The file does not exist until a test or a store writes it.
class UserDefaults : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("settings.json")); }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(UserDefaults, TypedValuesSurviveAReopen)
{
    // The 678 milliseconds are there so that a date format without fractions would fail the
    // comparison after reopening.
    const QDateTime moment(QDate(2025, 1, 2), QTime(3, 4, 5, 678), Qt::UTC);
    {
        // The inner scope destroys this store before the next one opens the file, so the readings
        // below can come only from disk.
        QHUserDefaults defaults(path());
        defaults.setBool(QStringLiteral("flag"), true);
        defaults.setInteger(QStringLiteral("count"), -42);
        defaults.setDouble(QStringLiteral("ratio"), 0.25);
        defaults.setString(QStringLiteral("name"), QStringLiteral("Notizen “ü”"));
        defaults.setStringList(QStringLiteral("list"), { QStringLiteral("a"), QStringLiteral("b") });
        // The length is passed because the first byte is zero; without it the array would end
        // there and be empty.
        defaults.setData(QStringLiteral("blob"), QByteArray("\x00\xff\x10", 3));
        defaults.setDate(QStringLiteral("when"), moment);
        defaults.setObject(QStringLiteral("nested"), QJsonObject { { QStringLiteral("k"), 1 } });
    }
    const QHUserDefaults reopened(path());
    EXPECT_TRUE(reopened.boolForKey(QStringLiteral("flag")));
    EXPECT_EQ(reopened.integerForKey(QStringLiteral("count")), -42);
    EXPECT_DOUBLE_EQ(reopened.doubleForKey(QStringLiteral("ratio")), 0.25);
    EXPECT_EQ(reopened.stringForKey(QStringLiteral("name")), QStringLiteral("Notizen “ü”"));
    EXPECT_EQ(
        reopened.stringListForKey(QStringLiteral("list")), QStringList({ QStringLiteral("a"), QStringLiteral("b") }));
    EXPECT_EQ(reopened.dataForKey(QStringLiteral("blob")), QByteArray("\x00\xff\x10", 3));
    EXPECT_EQ(reopened.dateForKey(QStringLiteral("when")), moment);
    EXPECT_EQ(reopened.object(QStringLiteral("nested")), QJsonValue(QJsonObject { { QStringLiteral("k"), 1 } }));

    // The file is plain JSON that a person can read and edit.
    const QJsonObject onDisk = QJsonDocument::fromJson(readAll(path())).object();
    EXPECT_EQ(onDisk.value(QStringLiteral("count")).toInteger(), -42);
    EXPECT_EQ(onDisk.value(QStringLiteral("when")).toString(), QStringLiteral("2025-01-02T03:04:05.678Z"));
}

TEST_F(UserDefaults, ReadingsConvertOrFallBackToNeutralValues)
{
    QHUserDefaults defaults(path());
    struct Case {
        QJsonValue stored;
        bool asBool;
        qint64 asInteger;
        std::optional<QString> asString;
    };
    // Each row stores one JSON value and reads it in three ways. 2.9 is cut to 2, not rounded;
    // "YES" is true but has no integer, so it reads as 0; 1e300 stops at the largest qint64
    // instead of overflowing. A boolean has no text form, and an array gives the neutral value for
    // all three.
    const Case cases[] = {
        { QJsonValue(true), true, 1, std::nullopt },
        { QJsonValue(0), false, 0, QStringLiteral("0") },
        { QJsonValue(2.9), true, 2, QStringLiteral("2.9") },
        { QJsonValue(QStringLiteral("YES")), true, 0, QStringLiteral("YES") },
        { QJsonValue(QStringLiteral("12")), true, 12, QStringLiteral("12") },
        { QJsonValue(QStringLiteral("no")), false, 0, QStringLiteral("no") },
        { QJsonValue(1e300), true, std::numeric_limits<qint64>::max(), QStringLiteral("1e+300") },
        { QJsonValue(QJsonArray { 1 }), false, 0, std::nullopt },
    };
    for (const Case &c : cases) {
        defaults.setObject(QStringLiteral("k"), c.stored);
        // A QJsonDocument holds only an array or an object at its top, so the value is wrapped in
        // an array to be printed.
        const QString shown = QString::fromUtf8(QJsonDocument(QJsonArray { c.stored }).toJson(QJsonDocument::Compact));
        EXPECT_EQ(defaults.boolForKey(QStringLiteral("k")), c.asBool) << shown.toStdString();
        EXPECT_EQ(defaults.integerForKey(QStringLiteral("k")), c.asInteger) << shown.toStdString();
        EXPECT_EQ(defaults.stringForKey(QStringLiteral("k")), c.asString) << shown.toStdString();
    }
    // The key still holds the last row of the table, the array with the number 1; adding a row
    // after it would change what is tested here.
    EXPECT_FALSE(defaults.stringListForKey(QStringLiteral("k")).has_value()) << "an array of numbers is no text list";
    defaults.setString(QStringLiteral("k"), QStringLiteral("not base64!"));
    EXPECT_FALSE(defaults.dataForKey(QStringLiteral("k")).has_value());
    EXPECT_FALSE(defaults.dateForKey(QStringLiteral("k")).has_value());
    // A missing flag reads as plain false, so only object() can tell it from a stored false.
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("missing")));
    EXPECT_FALSE(defaults.object(QStringLiteral("missing")).has_value());
}

TEST_F(UserDefaults, RegisteredValuesAreFallbacksThatAreNeverSaved)
{
    QHUserDefaults defaults(path());
    int changes = 0;
    QObject::connect(&defaults, &QHUserDefaults::changed, [&](const QString &) { ++changes; });
    defaults.registerDefaults({ { QStringLiteral("seed"), 2 }, { QStringLiteral("show"), true } });
    // Registering fallbacks is not a change, so nobody is notified.
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("seed")), 2);
    EXPECT_FALSE(defaults.hasStoredValue(QStringLiteral("seed")));

    defaults.setInteger(QStringLiteral("seed"), 1);
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("seed")), 1);
    // Removing the stored 1 uncovers the registered 2 again; the key does not become empty.
    defaults.removeObject(QStringLiteral("seed"));
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("seed")), 2);

    const QJsonObject onDisk = QJsonDocument::fromJson(readAll(path())).object();
    EXPECT_TRUE(onDisk.isEmpty()) << readAll(path()).toStdString();
    // Registered values belong to the one store object, so a second store on the same file knows
    // nothing of them.
    EXPECT_TRUE(QHUserDefaults(path()).object(QStringLiteral("show")) == std::nullopt);
}

TEST_F(UserDefaults, EveryChangeAnnouncesItsKey)
{
    QHUserDefaults defaults(path());
    QStringList heard;
    QObject::connect(&defaults, &QHUserDefaults::changed, [&](const QString &key) { heard.append(key); });
    defaults.setBool(QStringLiteral("a"), true);
    defaults.setString(QStringLiteral("b"), QStringLiteral("x"));
    defaults.removeObject(QStringLiteral("a"));
    // The signal arrives without running the event loop, in the order of the calls, and a removal
    // announces its key just as a setter does.
    EXPECT_EQ(heard, QStringList({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a") }));
}

TEST_F(UserDefaults, DamagedFileIsKeptAsideBeforeItIsReplaced)
{
    // The text breaks off inside the word false, as a write cut short would leave it, so it does
    // not parse.
    const QByteArray damaged("{\"showInSpotlightAndSiri\": fal");
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    QHUserDefaults defaults(path());
    EXPECT_FALSE(defaults.object(QStringLiteral("showInSpotlightAndSiri")).has_value());
    EXPECT_EQ(readAll(path()), damaged) << "reading alone must leave the file as it is";

    // The first write is what moves the old content aside: the copy must hold the damaged bytes
    // unchanged before the new state takes the file's place.
    defaults.setBool(QStringLiteral("keepCommentsPrivate"), false);
    const QStringList copies = QDir(m_dir.path()).entryList({ QStringLiteral("settings.damaged-*.json") });
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(readAll(m_dir.filePath(copies.first())), damaged);
    // The writing store is still open here, so the value has to be on disk by the time the setter
    // returns.
    EXPECT_TRUE(QHUserDefaults(path()).hasStoredValue(QStringLiteral("keepCommentsPrivate")));

    defaults.setBool(QStringLiteral("keepCommentsPrivate"), true);
    EXPECT_EQ(QDir(m_dir.path()).entryList({ QStringLiteral("settings.damaged-*.json") }).size(), 1)
        << "only the damaged file is kept, not every later state";
}

TEST(UserDefaultsStandard, LivesInTheConfigurationFolder)
{
    EXPECT_EQ(
        QHUserDefaults::standard().filePath(), QHTest::homeDir() + QStringLiteral("/.config/Quillhive/settings.json"));
    EXPECT_EQ(QHXdgFolders::configDirectory(), QHTest::homeDir() + QStringLiteral("/.config/Quillhive"));
}
