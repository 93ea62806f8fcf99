// What a saved note carries into its index row and its tag and link rows, on a real index file:
// new tags with their icons, tags that lose their last note, the change notices and when they are
// posted, and notes the index does not hold.

#include "QHDocumentIndexSupport.h"
#include "QHDocumentTestSupport.h"

#include "QHCore/Index/QHBackLink.h"
#include "QHCore/Index/QHIndexClear.h"
#include "QHPlatform/QHNotificationCenter.h"

using namespace QHDocumentTest;

namespace {

// How often each name was posted once the queued posts have run.
struct Posted {
    QHTest::PostedNames names;
    // Waits 30 ms so that queued posts arrive before the count is taken. A zero therefore means
    // that nothing came in that time, not merely that nothing had come yet.
    qsizetype count(const QString &name)
    {
        QHEventWait::wait(30);
        const qsizetype counted = names.count(name);
        // Emptying the list makes the next call count from here, so a loop can ask after each step
        // without subtracting what earlier steps posted.
        names.names.clear();
        return counted;
    }
};

} // namespace

// Tags that differ in letter case are separate tags with separate rows, and an icon is looked up
// by the exact spelling. A tag already known is linked to its existing row instead of getting a
// second one.
TEST(QHDocumentIndexUpdate, NewTagsGetRowsWithTheirIconsAndLetterCaseCounts)
{
    ActiveCollection collection;
    IconsRegistered registered;
    // Has to be in place before the update, because the new tag row is expected to hold the icon
    // as soon as the update returns. There is no entry for "Work", which is what the check for a
    // missing symbol below relies on.
    registered.icons->icons.insert(QStringLiteral("work"), { QStringLiteral("briefcase"), QStringLiteral("blue") });
    const QUuid id = QUuid::createUuid();
    collection.addRow(id, QStringLiteral("Note.md"));

    const QHTagExtractor::ExtractionResult result
        = QHDocument::updateIndexedNote(id, QStringLiteral("#work and #Work\n"), {});
    EXPECT_EQ(result.tags, (QSet<QString> { QStringLiteral("work"), QStringLiteral("Work") }));
    // The texts come back sorted by character code, so the capital W stands before the small w.
    EXPECT_EQ(collection.tagTexts(id), (QStringList { QStringLiteral("Work"), QStringLiteral("work") }));
    const auto work = collection.tagRows(QStringLiteral("work"));
    // Stops the test here unless there is exactly one row, since the next lines read the first
    // element.
    ASSERT_EQ(work.size(), 1);
    EXPECT_EQ(work[0]->symbolName(), QStringLiteral("briefcase"));
    EXPECT_EQ(work[0]->tintColorName(), QStringLiteral("blue"));
    EXPECT_FALSE(collection.tagRows(QStringLiteral("Work"))[0]->symbolName());

    // A second note with a known tag shares its row.
    const QUuid other = QUuid::createUuid();
    collection.addRow(other, QStringLiteral("Other.md"));
    QHDocument::updateIndexedNote(other, QStringLiteral("#work\n"), {});
    // Both notes now use the tag, yet a lookup by its text must still find one row rather than one
    // for each note.
    EXPECT_EQ(collection.tagRows(QStringLiteral("work")).size(), 1);
}

// Whether a tag row survives depends on the notes still linked to it: "shared" keeps one after the
// update and stays, while "solo" drops from one to none and goes.
TEST(QHDocumentIndexUpdate, TheLastUseOfATagDeletesItsRowAndIcon)
{
    ActiveCollection collection;
    IconsRegistered registered;
    const QUuid mine = QUuid::createUuid();
    const QUuid other = QUuid::createUuid();
    collection.addRow(mine, QStringLiteral("Mine.md"));
    collection.addRow(other, QStringLiteral("Other.md"));
    QHDocument::updateIndexedNote(mine, QStringLiteral("#shared #solo\n"), {});
    QHDocument::updateIndexedNote(other, QStringLiteral("#shared\n"), {});

    // An update replaces the note's whole set of tags, so a text without tags takes the note off
    // both.
    QHDocument::updateIndexedNote(mine, QStringLiteral("no tags now\n"), {});
    EXPECT_TRUE(collection.tagTexts(mine).isEmpty());
    EXPECT_TRUE(collection.tagRows(QStringLiteral("solo")).isEmpty());
    EXPECT_EQ(collection.tagRows(QStringLiteral("shared")).size(), 1);
    EXPECT_EQ(collection.tagTexts(other), QStringList { QStringLiteral("shared") });
    // Deleting an icon shows up as a set with neither symbol nor colour. The list holds exactly
    // one entry, which also proves that creating the tags and unlinking "shared" wrote nothing to
    // the icon source.
    EXPECT_EQ(registered.icons->sets,
        (QList<RecordingIcons::Set> { { QStringLiteral("solo"), std::nullopt, std::nullopt } }));
}

TEST(QHDocumentIndexUpdate, TheRowTakesTheTextAndTagsChangedIsPostedOnlyForAChange)
{
    ActiveCollection collection;
    const QUuid id = QUuid::createUuid();
    collection.addRow(id, QStringLiteral("Note.md"));
    Posted posted;
    // One open and one finished task, so the two counters are each expected to be 1 and a mix-up
    // with a total of 2 would show.
    const QString text = QStringLiteral("- [ ] Milk #shop\n- [x] Bread\n");
    const QMap<QString, QString> properties { { QStringLiteral("status"), QStringLiteral("open") } };

    QHDocument::updateIndexedNote(id, text, properties);
    EXPECT_EQ(posted.count(QHDocument::tagsChangedNotification), 1);
    const auto row = collection.row(id);
    EXPECT_EQ(row->text(), text);
    EXPECT_EQ(row->activeTaskCount(), 1);
    EXPECT_EQ(row->doneTaskCount(), 1);
    EXPECT_TRUE(row->hasActiveTasks());
    EXPECT_EQ(row->userProperties(), properties);
    // The hash is taken from the text alone. A change of properties leaves it as it is, so the
    // hash by itself could not tell that the second case below has something to store.
    EXPECT_EQ(row->contentHash(), QHFileFrontMatter::computeContentHash(text));
    EXPECT_GT(row->size(), 0);

    // The cases build on each other: each is compared with what the one before left in the row, so
    // their order matters. The third keeps the status "done" from the second, leaving the text as
    // its sole difference. The tag set is the same throughout, so the notice also goes out for a
    // changed text or property.
    const struct {
        const char *what;
        QString text;
        QMap<QString, QString> properties;
        qsizetype posts;
    } cases[] = {
        { "nothing changed", text, properties, 0 },
        { "a property only", text, { { QStringLiteral("status"), QStringLiteral("done") } }, 1 },
        { "the text only", text + QStringLiteral("note\n"), { { QStringLiteral("status"), QStringLiteral("done") } },
            1 },
        { "the same again", text + QStringLiteral("note\n"), { { QStringLiteral("status"), QStringLiteral("done") } },
            0 },
    };
    for (const auto &c : cases) {
        QHDocument::updateIndexedNote(id, c.text, c.properties);
        EXPECT_EQ(posted.count(QHDocument::tagsChangedNotification), c.posts) << c.what;
    }
}

// No row is added for this id. The returned result comes from reading the text, so it is complete
// anyway, while nothing may be created in the index on the note's behalf.
TEST(QHDocumentIndexUpdate, ANoteWithoutARowIsLeftAloneButItsTextIsStillRead)
{
    ActiveCollection collection;
    Posted posted;
    const QUuid id = QUuid::createUuid();
    const QHTagExtractor::ExtractionResult result
        = QHDocument::updateIndexedNote(id, QStringLiteral("- [ ] Call #home [[Plan]]\n"), {});
    EXPECT_EQ(result.tags, QSet<QString> { QStringLiteral("home") });
    EXPECT_EQ(result.activeTaskCount, 1);
    QHDocument::updateLinkRows(id, QStringLiteral("[[Plan]]\n"));
    // Counts over the whole index rather than for this note, so a tag or link row created without
    // an owner would be found too.
    EXPECT_EQ(collection.context()->fetchCount<QHTag>(), 0);
    EXPECT_EQ(collection.context()->fetchCount<QHBackLink>(), 0);
    EXPECT_EQ(posted.count(QHDocument::tagsChangedNotification), 0);
    EXPECT_EQ(posted.count(qhLinkRowsChanged), 0);
}

TEST(QHDocumentIndexUpdate, LinkRowsPostTheirChangeOnlyWhenTheyChanged)
{
    ActiveCollection collection;
    const QUuid id = QUuid::createUuid();
    const QUuid plan = QUuid::createUuid();
    collection.addRow(id, QStringLiteral("Note.md"));
    collection.addRow(plan, QStringLiteral("Plan.md"));
    QList<QVariantMap> infos;
    // Declared after the list the observer writes to, so it is destroyed before that list.
    QObject receiver;
    QHNotificationCenter::defaultCenter().addObserver(qhLinkRowsChanged, &receiver,
        QHNotificationCenter::Delivery::postingThread,
        [&](const QHNotification &notification) { infos.append(notification.userInfo); });
    // Hands over what was heard and leaves the list empty, so each case sees its own notices
    // alone.
    const auto settled = [&] {
        QHEventWait::wait(30);
        return std::exchange(infos, {});
    };

    // Run in order on one note, each against the link rows left by the previous case. The optional
    // has three meanings: no value for no notice, false for rows that changed while the links
    // stayed the same, true for a link added or removed.
    const struct {
        const char *what;
        QString text;
        std::optional<bool> linksChanged;
    } cases[] = {
        { "a new link", QStringLiteral("See [[Plan]]\n"), true },
        { "the same text", QStringLiteral("See [[Plan]]\n"), std::nullopt },
        { "words around the link", QStringLiteral("Now see [[Plan]] first\n"), false },
        { "the link removed", QStringLiteral("Nothing\n"), true },
    };
    for (const auto &c : cases) {
        QHDocument::updateLinkRows(id, c.text);
        const QList<QVariantMap> heard = settled();
        // Asks whether a value is present, not whether it is true. The case that expects false
        // goes on to the checks below.
        if (!c.linksChanged) {
            EXPECT_TRUE(heard.isEmpty()) << c.what;
            continue;
        }
        ASSERT_EQ(heard.size(), 1) << c.what;
        EXPECT_EQ(heard[0].value(QStringLiteral("noteID")).value<QUuid>(), id) << c.what;
        EXPECT_EQ(heard[0].value(QStringLiteral("linksChanged")).toBool(), *c.linksChanged) << c.what;
        // The targets name the linked note by its id, although the text holds its title. After the
        // link is removed the list still names the note that lost it, so a listener knows which
        // note to refresh.
        EXPECT_EQ(heard[0].value(QStringLiteral("targets")).toList(), QVariantList { QVariant::fromValue(plan) })
            << c.what;
    }
}
