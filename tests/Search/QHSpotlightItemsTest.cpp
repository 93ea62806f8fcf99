/*
 * Checks both directions of the link between a note and its entry in the system search: the
 * identifiers and attribute record built from a note, and the ids read back from an identifier
 * when a search result is opened. The functions under test are static and take plain values, so no
 * index is written here. The item tests start from the same sample note made by record() and
 * change fields on their own copy. The decorator is the one piece of shared state, and the test
 * that installs it must also remove it. The last test covers which parts of a note's text reach
 * the index.
 */
#include "QHCore/Search/QHSpotlightIndexer.h"
#include "tests/support/QHTestDates.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Both ids are upper case without braces, while QUuid prints lower case with braces. Comparing
// identifiers with these texts therefore also fixes the written form.
const QString collectionText = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
const QString noteText = QStringLiteral("0E984725-C51C-4BF4-9960-E1C80E27ABA0");

// Collection name, tags, counts and flags stay at their defaults, which the attribute test relies
// on for its first half. The two dates differ, so swapping them would show.
QHSpotlightIndexer::NoteIndexData record()
{
    QHSpotlightIndexer::NoteIndexData note;
    note.id = QUuid(noteText);
    note.collectionID = QUuid(collectionText);
    note.title = "Plans";
    note.fullText = "text";
    note.modifiedDate = QDateTime(QDate(2024, 3, 5), QTime(9, 0), Qt::UTC);
    note.createdDate = QDateTime(QDate(2024, 1, 2), QTime(8, 0), Qt::UTC);
    return note;
}

} // namespace

TEST(QHSpotlightIdentifiers, IdentifiersAndTheirDecoding)
{
    EXPECT_EQ(QHSpotlightIndexer::uniqueIdentifier(QUuid(collectionText), QUuid(noteText)),
        collectionText + ":" + noteText);
    // Two ids of 36 characters and one colon: 36 + 1 + 36 = 73.
    EXPECT_EQ(QHSpotlightIndexer::uniqueIdentifier(QUuid(collectionText), QUuid(noteText)).size(), 73);
    EXPECT_EQ(QHSpotlightIndexer::domainIdentifier(QUuid(collectionText)), collectionText);

    using Id = QHSpotlightIndexer::SpotlightIdentifier;
    const Id both { QUuid(collectionText), QUuid(noteText) };
    const Id bare { std::nullopt, QUuid(noteText) };
    // Ids are compared as QUuid values, so lower case decodes to the same result. One leading
    // colon is accepted before a pair but not before a single id, and an empty or surplus part
    // rejects the whole text. Braces are refused although QUuid itself would parse them.
    const std::pair<QString, std::optional<Id>> cases[] = {
        { collectionText + ":" + noteText, both },
        { collectionText.toLower() + ":" + noteText, both },
        { ":" + collectionText + ":" + noteText, both },
        { noteText, bare },
        { ":" + noteText, std::nullopt },
        { noteText + ":", std::nullopt },
        { collectionText + "::" + noteText, std::nullopt },
        { collectionText + ":" + noteText + ":" + noteText, std::nullopt },
        { collectionText + ":note", std::nullopt },
        { "{" + noteText + "}", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto &[text, decoded] : cases)
        EXPECT_EQ(QHSpotlightIndexer::decode(text), decoded) << text.toStdString();
}

TEST(QHSpotlightIdentifiers, SearchResultActivitiesNameTheirNote)
{
    const QString identifier = collectionText + ":" + noteText;
    EXPECT_EQ(QHSpotlightIndexer::handleSpotlightActivity(QHSpotlightIndexer::searchItemActivityType, identifier),
        QHSpotlightIndexer::SpotlightIdentifier({ QUuid(collectionText), QUuid(noteText) }));
    // The identifier is valid here, so only the activity type can cause the refusal. The next
    // three lines keep the right type and vary the payload: none, a number, and text that is no
    // identifier.
    EXPECT_FALSE(QHSpotlightIndexer::handleSpotlightActivity("com.quillhive.other", identifier));
    EXPECT_FALSE(QHSpotlightIndexer::handleSpotlightActivity(QHSpotlightIndexer::searchItemActivityType, QVariant()));
    EXPECT_FALSE(QHSpotlightIndexer::handleSpotlightActivity(QHSpotlightIndexer::searchItemActivityType, 42));
    EXPECT_FALSE(QHSpotlightIndexer::handleSpotlightActivity(QHSpotlightIndexer::searchItemActivityType, "nope"));
}

TEST(QHSpotlightItems, TheAttributeRecordOfANote)
{
    QHSpotlightIndexer::NoteIndexData note = record();
    QHSpotlightIndexer::AttributeSet set = QHSpotlightIndexer::attributeSet(note);
    EXPECT_EQ(set.title, "Plans");
    EXPECT_EQ(set.displayName, "Plans");
    EXPECT_EQ(set.textContent, "text");
    EXPECT_EQ(set.contentModificationDate, note.modifiedDate);
    EXPECT_EQ(set.contentCreationDate, note.createdDate);
    EXPECT_EQ(set.contentDescription, "Quillhive");
    EXPECT_TRUE(set.keywords.isEmpty());
    EXPECT_TRUE(set.tags.isEmpty());
    EXPECT_EQ(set.activeTaskCount, 0);
    EXPECT_FALSE(set.isFavourite);

    // A name that is set but empty must read like one never set, without a dangling dash after the
    // application name.
    note.collectionName = QString();
    EXPECT_EQ(QHSpotlightIndexer::attributeSet(note).contentDescription, "Quillhive");
    note.collectionName = "Home";
    note.tags = { "work", "Work/Plans" };
    note.activeTaskCount = 2;
    note.doneTaskCount = 3;
    note.overdueTaskCount = 1;
    note.isFavourite = true;
    note.hasActiveTasks = true;
    note.wordCount = 40;
    set = QHSpotlightIndexer::attributeSet(note);
    EXPECT_EQ(set.contentDescription, QString::fromUtf8("Quillhive \u2014 Home"));
    // The tags come from a set, whose order is not fixed, so the keywords are compared as a set.
    // The next line can compare in order because both lists belong to the same record.
    EXPECT_EQ(QSet<QString>(set.keywords.cbegin(), set.keywords.cend()), note.tags);
    EXPECT_EQ(set.tags, set.keywords);
    // The four numbers all differ, so a count copied into the wrong field fails.
    EXPECT_EQ(std::tuple(set.activeTaskCount, set.doneTaskCount, set.overdueTaskCount, set.wordCount),
        std::tuple(2, 3, 1, 40));
    EXPECT_TRUE(set.isFavourite && set.hasActiveTasks);

    // The domain is taken from the caller as it stands and not derived from the note's collection
    // id.
    const QHSpotlightIndexer::SearchItem item = QHSpotlightIndexer::item(note, "domain");
    EXPECT_EQ(item.uniqueIdentifier, collectionText + ":" + noteText);
    EXPECT_EQ(item.domainIdentifier, "domain");
}

TEST(QHSpotlightItems, AnInstalledDecoratorHasTheLastWord)
{
    // The decorator gets a record that is already filled in, so what it writes replaces the
    // default title.
    QHSpotlightIndexer::setAttributeSetDecorator(
        [](const QHSpotlightIndexer::NoteIndexData &note, QHSpotlightIndexer::AttributeSet &set) {
            set.title = "Decorated " + note.title;
        });
    const QString title = QHSpotlightIndexer::attributeSet(record()).title;
    // The decorator is static and would change the records of later tests, so the title is read
    // first and the decorator removed before anything is compared.
    QHSpotlightIndexer::setAttributeSetDecorator({});
    EXPECT_EQ(title, "Decorated Plans");
    EXPECT_EQ(QHSpotlightIndexer::attributeSet(record()).title, "Plans");
}

TEST(QHSpotlightItems, IndexableTextDropsRegionsAlwaysAndCommentsWhenPrivate)
{
    const QString plain = "no regions <!-- a remark --> here";
    EXPECT_EQ(QHSpotlightIndexer::indexableText(plain, false), plain);
    // Only the comment goes. The space on each side of it stays, which leaves two in a row.
    EXPECT_EQ(QHSpotlightIndexer::indexableText(plain, true), "no regions  here");
    // The region markers are comments themselves, so regions have to be cut before comments:
    // stripping comments first would remove the markers and leave "secret" in the text. The line
    // breaks around the region stay, hence the empty line in both results.
    const QString regions = "top <!-- kept? -->\n<!--qh:noindex-->\nsecret <!-- inner -->\n<!--/qh:noindex-->\nend";
    EXPECT_EQ(QHSpotlightIndexer::indexableText(regions, false), "top <!-- kept? -->\n\nend");
    EXPECT_EQ(QHSpotlightIndexer::indexableText(regions, true), "top \n\nend");
}
