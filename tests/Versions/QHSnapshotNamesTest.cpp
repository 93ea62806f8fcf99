// Snapshot names in a settings file of their own: the key of a version, names set, replaced and
// removed, and a stored value of the wrong form.

#include "Quillhive/Versions/QHSnapshotNames.h"

#include "QHPlatform/QHUserDefaults.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Checks names that are stored under a key made of a note's path and a version's date cut to whole
// seconds. The helper turns milliseconds since the epoch into a UTC date, so cases can be written
// as plain numbers. Each NamesStore has a settings file in its own temporary folder. The tests
// write through setName, read through name, and look at the stored JSON where its form matters.
QDateTime at(qint64 milliseconds)
{
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
}

// Members are built in this order and each needs the one before: the folder gives the path, the
// defaults use that file, the names work on the defaults.
struct NamesStore {
    QTemporaryDir folder;
    QHUserDefaults defaults { folder.filePath(QStringLiteral("settings.json")) };
    QHSnapshotNames names { defaults };
};

} // namespace

TEST(SnapshotNames, TheKeyIsThePathAndTheWholeSecondTowardZero)
{
    // The fraction is dropped, not rounded: 100999 gives 100. Before the epoch that moves toward
    // zero, so -1500 gives -1, where rounding down would give -2.
    const struct {
        qint64 milliseconds;
        QString suffix;
    } cases[] = {
        { 100750, QStringLiteral("100") },
        { 100999, QStringLiteral("100") },
        { 100001, QStringLiteral("100") },
        { -500, QStringLiteral("0") },
        { -1500, QStringLiteral("-1") },
    };
    for (const auto &c : cases)
        EXPECT_EQ(QHSnapshotNames::key(QStringLiteral("/n/Plan.md"), at(c.milliseconds)),
            QStringLiteral("/n/Plan.md::") + c.suffix)
            << c.milliseconds;
    // Paths that differ only in case are different notes to the key.
    EXPECT_NE(QHSnapshotNames::key(QStringLiteral("/n/plan.md"), at(0)),
        QHSnapshotNames::key(QStringLiteral("/n/Plan.md"), at(0)));
}

TEST(SnapshotNames, NamesAreFoundWithinTheirSecondReplacedAndRemoved)
{
    NamesStore store;
    const QString path = QStringLiteral("/n/Plan.md");
    EXPECT_EQ(store.names.name(path, at(100001)), std::nullopt);

    // Set at 100.999 seconds and read at 100.001: both cut to second 100 and share one key.
    store.names.setName(QStringLiteral("Before restructure"), path, at(100999));
    EXPECT_EQ(store.names.name(path, at(100001)), QStringLiteral("Before restructure"));
    store.names.setName(QStringLiteral("Later"), path, at(100500));
    EXPECT_EQ(store.names.name(path, at(100000)), QStringLiteral("Later"));
    // Two names set within one second leave one entry, since the second replaced the first.
    EXPECT_EQ(store.defaults.object(QHSnapshotNames::defaultsKey)->toObject().size(), 1);

    // A null string removes the name, just as nullopt does below.
    store.names.setName(QString(), path, at(100000));
    EXPECT_EQ(store.names.name(path, at(100000)), std::nullopt);
    store.names.setName(QStringLiteral("Again"), path, at(100000));
    store.names.setName(std::nullopt, path, at(100000));
    EXPECT_EQ(store.names.name(path, at(100000)), std::nullopt);
    // The object is still written back.
    EXPECT_TRUE(store.defaults.object(QHSnapshotNames::defaultsKey)->isObject());
}

TEST(SnapshotNames, AStoredValueOfAnotherFormReadsAsEmptyAndIsReplaced)
{
    // Three wrong forms: an object with a value that is no string, an array, and plain text.
    for (const QJsonValue &stored : { QJsonValue(QJsonObject { { QStringLiteral("/n/A.md::1"), QStringLiteral("A") },
                                          { QStringLiteral("/n/B.md::2"), 7 } }),
             QJsonValue(QJsonArray { QStringLiteral("x") }), QJsonValue(QStringLiteral("text")) }) {
        NamesStore store;
        store.defaults.setObject(QHSnapshotNames::defaultsKey, stored);
        // In the first form this very key holds a proper string, yet one bad neighbour makes the
        // whole object read as empty.
        EXPECT_EQ(store.names.name(QStringLiteral("/n/A.md"), at(1000)), std::nullopt);
        store.names.setName(QStringLiteral("New"), QStringLiteral("/n/C.md"), at(3000));
        const QJsonObject written = store.defaults.object(QHSnapshotNames::defaultsKey)->toObject();
        // Nothing of the old value survives the write, not even the entry that was well formed.
        EXPECT_EQ(written, (QJsonObject { { QStringLiteral("/n/C.md::3"), QStringLiteral("New") } }));
    }
}
