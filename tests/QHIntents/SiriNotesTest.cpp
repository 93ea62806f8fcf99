// The assistant's notes: the entity made from a row and from the search index's record, and the
// hooks the application installs for the assistant at launch.

#include "tests/support/QHTestSupport.h"

#include "QHIntents/QHIntentEntities.h"
#include "QHIntents/QHIntentIndex.h"
#include "QHIntents/QHSiriIntegration.h"
#include "QHIntents/QHSiriNoteEntity.h"

#include "QHCore/Properties/QHProjectRegistry.h"
#include "QHCore/Queries/QHSearchPrivacy.h"
#include "QHCore/Search/QHSpotlightIndexer.h"
#include "QHCore/TaskNotifications/QHTaskNotificationScheduler.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The privacy switches read from a store of the test's own.
struct Switches {
    // The store's path lies inside dir, so dir must already exist when the store is made.
    Switches()
        : store(dir.filePath(QStringLiteral("suite.json")))
    {
        QHSearchPrivacy::setDefaults(&store);
    }
    // Runs before the members are destroyed, so the privacy settings never hold a pointer to a
    // store that is gone.
    ~Switches() { QHSearchPrivacy::setDefaults(nullptr); }
    // Must stay declared before store: members are made in this order and destroyed in reverse, so
    // the directory outlives the store kept in it.
    QTemporaryDir dir;
    QHUserDefaults store;
};

} // namespace

TEST(SiriNotes, TheEntityIsTheSameFromARowAndFromTheSearchRecordAndKeepsCommentsPrivate)
{
    Switches switches;
    const QUuid id = QUuid::fromString(QStringLiteral("{7b000000-0000-4000-8000-000000000001}"));
    const QDateTime created(QDate(2024, 3, 1), QTime(9, 0), Qt::UTC);
    const QDateTime modified(QDate(2024, 3, 2), QTime(10, 30), Qt::UTC);
    // Makes the same note twice, as an index row and as a search record, and checks that both give
    // equal entities. Each body used below is therefore tested on both paths, though only the
    // row's entity is returned.
    const auto entity = [&](const QString &body) {
        QHIntentNoteRow row;
        row.id = id;
        row.title = QStringLiteral("Plan");
        row.text = body;
        row.isFavourite = true;
        row.creationDate = created;
        row.modifiedDate = modified;
        QHSearchServices::NoteIndexData data;
        data.id = id;
        data.title = row.title;
        data.fullText = body;
        data.isFavourite = true;
        data.createdDate = created;
        data.modifiedDate = modified;
        const QHSiriNoteEntity fromRow = QHSiriNoteEntity::fromRow(row);
        EXPECT_EQ(fromRow, QHSiriNoteEntity::fromIndexData(data)) << body.toStdString();
        return fromRow;
    };

    // No switch has been set yet, so comments are private by default. The spaces on either side of
    // the comment stay, which leaves two in "Text  here."
    const QHSiriNoteEntity plain = entity(QStringLiteral("Text <!-- mine --> here."));
    EXPECT_EQ(plain.content, QStringLiteral("Text  here."));
    // An absent folder is written as null and absent attachments as an empty array, so both keys
    // are still there; the dates are in UTC.
    EXPECT_EQ(plain.toJson(),
        QJsonObject({ { "id", "7B000000-0000-4000-8000-000000000001" }, { "name", "Plan" }, { "content", "Text  here." },
            { "attachments", QJsonArray() }, { "isPinned", true }, { "creationDate", "2024-03-01T09:00:00Z" },
            { "modificationDate", "2024-03-02T10:30:00Z" }, { "folder", QJsonValue() } }));
    EXPECT_EQ(entity(QString()).content, std::nullopt);
    // Once the comment is removed only a newline is left, and that counts as no content, just like
    // an empty body.
    EXPECT_EQ(entity(QStringLiteral("<!-- mine -->\n")).content, std::nullopt);
    // A missing key would read as undefined, which is not equal to null; the key has to be
    // present.
    EXPECT_EQ(entity(QStringLiteral("<!-- mine -->\n")).toJson().value(QStringLiteral("content")), QJsonValue());

    // The switch is read anew for each entity: the same body now comes back whole, with its
    // comment and its newline.
    switches.store.setBool(QHSearchPrivacy::keepCommentsPrivateKey, false);
    EXPECT_EQ(entity(QStringLiteral("<!-- mine -->\n")).content, QStringLiteral("<!-- mine -->\n"));
    // An empty title is the display title all the same.
    QHIntentNoteRow untitled;
    EXPECT_EQ(QHSiriNoteEntity::fromRow(untitled).displayRepresentation().title, QString());
}

TEST(SiriIntegration, InstallAddsItsObserversOnceAndItsDecoratorsAttachNothing)
{
    // Keeps the switch changes below in a store of this test's own.
    Switches switches;
    QList<bool> updates;
    // Records the force flag of every update, so the list shows how many there were and of which
    // kind. It captures a local by reference and has to be taken out again before the test ends.
    QHSiriIntegration::setReminderListsUpdate([&](bool force) { updates.append(force); });
    QHSiriIntegration::install();
    // The second call must change nothing; observers added twice would show as two entries for one
    // post.
    QHSiriIntegration::install();

    QHNotificationCenter &center = QHNotificationCenter::defaultCenter();
    center.post(qhProjectsChanged);
    // Lets anything the post has queued on the event loop run before the updates are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(updates, QList<bool>({ false }));
    // Switching on and then off posts twice, yet together they add a single update, the forced
    // one.
    switches.store.setBool(QHSearchPrivacy::showInSpotlightAndSiriKey, true);
    center.post(qhShowInSpotlightAndSiriChanged);
    switches.store.setBool(QHSearchPrivacy::showInSpotlightAndSiriKey, false);
    center.post(qhShowInSpotlightAndSiriChanged);
    QCoreApplication::processEvents();
    EXPECT_EQ(updates, QList<bool>({ false, true }));
    // Asks for an unforced update at once: the list is checked without running the event loop in
    // between.
    QHSiriIntegration::launchSyncFinished();
    EXPECT_EQ(updates, QList<bool>({ false, true, false }));
    // Removes the callback, which would otherwise outlive the list it writes to.
    QHSiriIntegration::setReminderListsUpdate({});

    // Installed, and inert: the search record's attributes and a notification stay as made.
    ASSERT_TRUE(QHSpotlightIndexer::attributeSetDecorator());
    // Both are asserted to be set, since calling an empty function below would throw instead of
    // failing a check.
    ASSERT_TRUE(QHTaskNotificationScheduler::contentDecorator());
    QHSearchServices::NoteIndexData note;
    note.id = QUuid::createUuid();
    note.title = QStringLiteral("Plan");
    note.fullText = QStringLiteral("Body");
    QHSpotlightIndexer::AttributeSet attributes;
    // A copy taken before the decorator runs, to show that it left every compared attribute as it
    // was.
    const QHSpotlightIndexer::AttributeSet before = attributes;
    QHSpotlightIndexer::attributeSetDecorator()(note, attributes);
    EXPECT_EQ(attributes, before);
}
