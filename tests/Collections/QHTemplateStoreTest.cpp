/*
 * Checks that templates are kept as one JSON file each in a hidden folder of the active
 * collection, and that changes are announced. The fixture points the collection at a temporary
 * folder and counts the notifications. The store and the notification centre are shared objects,
 * so teardown has to undo both settings. The tests look at the files on disk as well as at the
 * count, also when saving or deleting fails.
 */
#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Collections/QHTemplateStore.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHNotificationCenter.h"

#include "tests/support/QHCollectionTestFiles.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdio>

using namespace QHCollectionTest;

namespace {

// Each call makes a new id, so templates of the same name do not share a file. The times are fixed
// whole seconds in UTC, which lets a template read back from JSON compare equal.
QHTemplate named(const QString &name)
{
    const QDateTime when(QDate(2025, 3, 1), QTime(9, 30), QTimeZone::utc());
    return QHTemplate { QUuid::createUuid(), name, std::nullopt, std::nullopt, std::nullopt, when, when, {}, {}, {},
        name, QStringLiteral("{{cursor}}") };
}

// The active collection is a temporary folder; notifications of the store are counted.
class TemplateStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        QHCollectionPath::setOverrideDocumentsDirectory(folder.path());
        // The handler runs on the posting thread, so the tests can read the count right after a
        // call, without an event loop.
        observer = QHNotificationCenter::defaultCenter().addObserver(qhTemplatesChanged, nullptr,
            QHNotificationCenter::Delivery::postingThread, [this](const QHNotification &) { ++notifications; });
    }
    void TearDown() override
    {
        // The handler points to this fixture, so it must be removed before the fixture is
        // destroyed.
        QHNotificationCenter::defaultCenter().removeObserver(observer);
        QHCollectionPath::setOverrideDocumentsDirectory(std::nullopt);
    }

    QString dir() const { return QHTemplateStore::shared().directory(); }

    QTemporaryDir folder;
    QMetaObject::Connection observer;
    int notifications = 0;
};

} // namespace

TEST_F(TemplateStore, SaveCreatesTheFolderAndLoadsBack)
{
    EXPECT_EQ(dir(), folder.path() + QStringLiteral("/.templates"));
    // Nothing has been saved in the new folder yet; listing gives an empty list and does not fail.
    EXPECT_TRUE(QHTemplateStore::shared().loadAll().isEmpty());

    const QHTemplate saved = named("Meeting");
    QHTemplateStore::shared().save(saved);
    // Saving the same id again replaces the file, so there are two notifications but one entry on
    // disk.
    QHTemplateStore::shared().save(saved);
    EXPECT_EQ(notifications, 2);
    // Hidden files are listed too, so a leftover temporary file with a leading dot would be
    // noticed.
    EXPECT_EQ(QDir(dir()).entryList(QDir::Files | QDir::Hidden),
        QStringList { saved.id.toString(QUuid::WithoutBraces).toUpper() + ".json" });
    EXPECT_EQ(QHTemplateStore::shared().load(saved.id), saved);
    EXPECT_EQ(QHTemplateStore::shared().loadAll(), QList<QHTemplate> { saved });
}

TEST_F(TemplateStore, ListingSkipsOtherFilesAndSortsByName)
{
    const QHTemplate gamma = named("gamma");
    const QHTemplate alpha = named("alpha");
    // The capital shows that sorting ignores case; by character code "Beta" would come before
    // "alpha".
    const QHTemplate beta = named("Beta");
    for (const QHTemplate &t : { gamma, alpha, beta })
        QHTemplateStore::shared().save(t);
    // Listed under the id it holds, whatever the file is called; load(id) only finds its own name.
    QHTemplate renamed = named("delta");
    writeBytes(dir() + "/copy.json", QHTemplateStore::encode(renamed));
    // The ending must be ".json" in small letters, so this valid template is not listed.
    writeBytes(dir() + "/upper.JSON", QHTemplateStore::encode(named("upper")));
    writeBytes(dir() + "/notes.txt", QHTemplateStore::encode(named("text")));
    writeBytes(dir() + "/._x.json.icloud", "placeholder");
    // A folder is passed over even when its name ends like a template file.
    QDir().mkpath(dir() + "/folder.json");
    // Valid JSON that is not a template: it is left out of the list, with a message.
    writeBytes(dir() + "/other.json", R"({"some": "other document"})");

    // Flushes text already waiting in the buffer, which could otherwise end up in the captured
    // output.
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    const QList<QHTemplate> listed = QHTemplateStore::shared().loadAll();
    const std::string printed = ::testing::internal::GetCapturedStdout();

    QStringList names;
    for (const QHTemplate &t : listed)
        names.append(t.name);
    EXPECT_EQ(names, (QStringList { "alpha", "Beta", "delta", "gamma" }));
    // Compares the whole output, so the other skipped entries must be passed over silently.
    EXPECT_EQ(printed, "⚠️ QHTemplateStore: Cannot decode template at other.json\n");
    EXPECT_FALSE(QHTemplateStore::shared().load(renamed.id).has_value());
}

TEST_F(TemplateStore, Deleting)
{
    const QHTemplate saved = named("Gone");
    QHTemplateStore::shared().save(saved);
    QHTemplateStore::shared().remove(saved.id);
    EXPECT_EQ(notifications, 2);
    EXPECT_FALSE(QFileInfo::exists(QHTemplateStore::shared().fileURL(saved.id)));
    // The file is already gone, so the second removal throws and posts nothing: the count stays at
    // two, one for the save and one for the first removal.
    EXPECT_THROW(QHTemplateStore::shared().remove(saved.id), QHSystemError);
    EXPECT_EQ(notifications, 2);
}

TEST_F(TemplateStore, AFailedSavePostsNothing)
{
    const QHTemplate blocked = named("Blocked");
    // A folder where the file would go: nothing can be renamed over it.
    QDir().mkpath(QHTemplateStore::shared().fileURL(blocked.id));
    EXPECT_THROW(QHTemplateStore::shared().save(blocked), QHSystemError);
    EXPECT_EQ(notifications, 0);
    // The failed save must also leave what stood in its way untouched.
    EXPECT_TRUE(QFileInfo(QHTemplateStore::shared().fileURL(blocked.id)).isDir());
}
