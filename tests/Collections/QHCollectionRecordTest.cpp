#include "QHCore/Collections/QHCollectionRecord.h"

#include "tests/support/QHTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

QHCollectionRecord fullRecord()
{
    return {
        .id = QUuid::fromString(QStringLiteral("0f8e2c1a-5b6d-4e7f-8a9b-0c1d2e3f4a5b")),
        .name = QStringLiteral("Work"),
        .collectionDescription = QStringLiteral("Client notes / 2025 “draft”"),
        .path = QStringLiteral("/home/ada/Work Notes"),
        .isCloudSynced = false,
        .mode = QHCollectionMode::compatible,
        .iconName = QStringLiteral("folder.fill"),
        .tintColorHex = QStringLiteral("#FF8800"),
        .createdDate = QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5, 678), Qt::UTC),
        .lastOpenedDate = QDateTime(QDate(2025, 2, 3), QTime(4, 5, 6), Qt::UTC),
        .noteCount = 42,
        .bookmarkData = QByteArray("\x00\x01mark", 6),
        .userAcceptedRisk = true,
        .isDefault = false,
    };
}

QHCollectionRecord bareRecord()
{
    return {
        .id = QUuid::fromString(QStringLiteral("9a8b7c6d-5e4f-4a3b-9c2d-1e0f9a8b7c6d")),
        .name = QStringLiteral("Quillhive"),
        .collectionDescription = std::nullopt,
        .path = QStringLiteral("/home/ada/Documents/Quillhive"),
        .isCloudSynced = true,
        .mode = QHCollectionMode::readOnly,
        .iconName = std::nullopt,
        .tintColorHex = std::nullopt,
        .createdDate = QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59), Qt::UTC),
        .lastOpenedDate = QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59), Qt::UTC),
        .noteCount = 0,
        .bookmarkData = std::nullopt,
        .userAcceptedRisk = false,
        .isDefault = true,
    };
}

QJsonObject bareJson()
{
    return bareRecord().toJson();
}

QByteArray documentWith(const QJsonArray &records)
{
    return QJsonDocument(QJsonObject { { QStringLiteral("collections"), records } }).toJson();
}

} // namespace

TEST(CollectionRecord, RegistryFileMatchesTheGoldenText)
{
    const RegistryWrapper registry { { fullRecord(), bareRecord() }, bareRecord().id };
    const QByteArray encoded = registry.encoded();
    EXPECT_EQ(QString::fromUtf8(encoded).toStdString(),
        QHTest::readFixture(QStringLiteral("Collections/collections-golden.json")).toStdString());

    const RegistryWrapper::Decoded decoded = RegistryWrapper::decode(encoded);
    ASSERT_TRUE(decoded.isComplete());
    ASSERT_EQ(decoded.registry.collections.size(), 2);
    EXPECT_EQ(decoded.registry.collections[1], bareRecord());
    EXPECT_EQ(decoded.registry.activeCollectionID, bareRecord().id);
    // Whole seconds only: the fraction of the creation moment does not survive the file.
    EXPECT_EQ(decoded.registry.collections[0].createdDate, QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5), Qt::UTC));
    QHCollectionRecord expected = fullRecord();
    expected.createdDate = decoded.registry.collections[0].createdDate;
    EXPECT_EQ(decoded.registry.collections[0], expected);
}

TEST(CollectionRecord, AbsentOptionalsAreLeftOutAndAnEmptyRegistryHasOnlyCollections)
{
    const QJsonObject json = bareJson();
    for (const char *key : { "collectionDescription", "iconName", "tintColorHex", "bookmarkData" })
        EXPECT_FALSE(json.contains(QLatin1String(key))) << key;
    EXPECT_EQ(json.value(QStringLiteral("id")).toString(), QStringLiteral("9A8B7C6D-5E4F-4A3B-9C2D-1E0F9A8B7C6D"));

    const QJsonObject empty = QJsonDocument::fromJson(RegistryWrapper {}.encoded()).object();
    EXPECT_EQ(empty.keys(), QStringList { QStringLiteral("collections") });
    EXPECT_TRUE(empty.value(QStringLiteral("collections")).toArray().isEmpty());
}

TEST(CollectionRecord, DecodingTakesOrRefusesEachRecordWhole)
{
    struct Case {
        const char *what;
        std::function<void(QJsonObject &)> change;
        bool decodes;
    };
    const auto remove = [](const char *key) { return [key](QJsonObject &o) { o.remove(QLatin1String(key)); }; };
    const auto set = [](const char *key, QJsonValue value) {
        return [key, value](QJsonObject &o) { o.insert(QLatin1String(key), value); };
    };
    const Case cases[] = {
        { "as written", [](QJsonObject &) {}, true },
        { "null description", set("collectionDescription", QJsonValue::Null), true },
        { "null bookmark", set("bookmarkData", QJsonValue::Null), true },
        { "unknown key", set("sortOrder", 3), true },
        { "lower-case id", set("id", QStringLiteral("9a8b7c6d-5e4f-4a3b-9c2d-1e0f9a8b7c6d")), true },
        { "offset date", set("createdDate", QStringLiteral("2025-01-02T05:04:05+02:00")), true },
        { "no isDefault", remove("isDefault"), false },
        { "no userAcceptedRisk", remove("userAcceptedRisk"), false },
        { "no noteCount", remove("noteCount"), false },
        { "no path", remove("path"), false },
        { "mode in other case", set("mode", QStringLiteral("readonly")), false },
        { "unknown mode", set("mode", QStringLiteral("archive")), false },
        { "fractional date", set("lastOpenedDate", QStringLiteral("2025-01-02T03:04:05.678Z")), false },
        { "date without zone", set("lastOpenedDate", QStringLiteral("2025-01-02T03:04:05")), false },
        { "braced id", set("id", QStringLiteral("{9a8b7c6d-5e4f-4a3b-9c2d-1e0f9a8b7c6d}")), false },
        { "boolean as number", set("isCloudSynced", 1), false },
        { "count as text", set("noteCount", QStringLiteral("3")), false },
        { "count with fraction", set("noteCount", 2.5), false },
        { "count beyond 64 bits", set("noteCount", 1e20), false },
        { "negative count", set("noteCount", -3), true },
        { "null name", set("name", QJsonValue::Null), false },
        { "bookmark not Base64", set("bookmarkData", QStringLiteral("***")), false },
        { "description not text", set("collectionDescription", 7), false },
    };
    for (const Case &c : cases) {
        QJsonObject json = bareJson();
        c.change(json);
        const std::optional<QHCollectionRecord> record = QHCollectionRecord::fromJson(json);
        EXPECT_EQ(record.has_value(), c.decodes) << c.what;
    }
    // A reader accepts "\/" for "/" as JSON allows.
    const QByteArray escaped = documentWith({ bareJson() }).replace("/home/ada", "\\/home\\/ada");
    const RegistryWrapper::Decoded decoded = RegistryWrapper::decode(escaped);
    ASSERT_EQ(decoded.registry.collections.size(), 1);
    EXPECT_EQ(decoded.registry.collections[0].path, bareRecord().path);
}

TEST(CollectionRecord, ABadRecordCostsOnlyItself)
{
    QJsonObject broken = fullRecord().toJson();
    broken.remove(QStringLiteral("isDefault"));
    const QByteArray json = QJsonDocument(
        QJsonObject {
            { QStringLiteral("collections"), QJsonArray { bareJson(), broken, QStringLiteral("not a record") } },
            { QStringLiteral("activeCollectionID"), QStringLiteral("9a8b7c6d-5e4f-4a3b-9c2d-1e0f9a8b7c6d") } })
                                .toJson();
    const RegistryWrapper::Decoded decoded = RegistryWrapper::decode(json);
    EXPECT_TRUE(decoded.readable);
    EXPECT_FALSE(decoded.isComplete());
    EXPECT_EQ(decoded.droppedRecords, 2);
    ASSERT_EQ(decoded.registry.collections.size(), 1);
    EXPECT_EQ(decoded.registry.collections[0], bareRecord());
    EXPECT_EQ(decoded.registry.activeCollectionID, bareRecord().id);
}

TEST(CollectionRecord, UnreadableDocumentsGiveAnEmptyRegistry)
{
    struct Case {
        const char *what;
        QByteArray json;
        bool readable;
        bool complete;
    };
    const Case cases[] = {
        { "not JSON", "{\"collections\": [", false, false },
        { "array at the top", "[]", false, false },
        { "no collections", "{\"activeCollectionID\": null}", false, false },
        { "collections not an array", "{\"collections\": {}}", false, false },
        { "empty", "{\"collections\": []}", true, true },
        { "null active id", "{\"collections\": [], \"activeCollectionID\": null}", true, true },
        { "bad active id", "{\"collections\": [], \"activeCollectionID\": \"nope\"}", true, false },
    };
    for (const Case &c : cases) {
        const RegistryWrapper::Decoded decoded = RegistryWrapper::decode(c.json);
        EXPECT_EQ(decoded.readable, c.readable) << c.what;
        EXPECT_EQ(decoded.isComplete(), c.complete) << c.what;
        EXPECT_TRUE(decoded.registry.collections.isEmpty()) << c.what;
        EXPECT_FALSE(decoded.registry.activeCollectionID.has_value()) << c.what;
    }
}

TEST(CollectionRecord, UrlIsTheFolderAsADirectory)
{
    EXPECT_EQ(bareRecord().url(), QUrl(QStringLiteral("file:///home/ada/Documents/Quillhive/")));
    EXPECT_EQ(fullRecord().url().toLocalFile(), QStringLiteral("/home/ada/Work Notes/"));
}
