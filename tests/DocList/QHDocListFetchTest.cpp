// The note list's filters, orders, search and row data against a real index store.

#include "Quillhive/DocList/QHDocListFetch.h"

#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHStoreOpener.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTask.h"
#include "QHPlatform/QHUserDefaults.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The fetches and date texts take the current time as an argument. A fixed one keeps the ages and
// the seven day limit the same whenever the tests run.
const QDateTime now(QDate(2026, 6, 15), QTime(12, 0));

// A small collection with every kind of note the filters tell apart.
class DocListStore : public ::testing::Test {
protected:
    // Declared before the store, so the store is released before its folder is removed.
    QTemporaryDir folder;
    std::shared_ptr<QHModelStore> store = QHStoreOpener::open(QDir(folder.path()).filePath("index.store")).store;
    // Note ids differ on each run; this map turns them back into titles that the expectations can
    // name.
    QHash<QUuid, QString> titles;
    // One tag object for each exact spelling. The composed and the decomposed "café" are different
    // keys and so become two tags.
    QHash<QString, std::shared_ptr<QHTag>> tags;

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running on a missing store.
        ASSERT_TRUE(store);
        QHModelContext context(store);
        // Inserts the note before returning it. Callers may go on changing it, because nothing is
        // saved until the single save at the end of SetUp.
        const auto add = [&](const QString &title, const QDateTime &modified, const QStringList &tagTexts = {}) {
            auto note = QHNote::create(title, QStringLiteral("Body of ") + title);
            note->setModifiedDate(modified);
            // The constant gap of thirty days makes the creation orders follow the modified
            // orders, and lets a row's date text show which of the two dates was used.
            note->setCreationDate(modified.addDays(-30));
            for (const QString &text : tagTexts) {
                if (!tags.contains(text)) {
                    tags.insert(text, QHTag::create(text));
                    context.insert(tags.value(text));
                }
                note->addTag(tags.value(text));
            }
            context.insert(note);
            titles.insert(note->id(), title);
            return note;
        };
        // The tags "project", "project/alpha" and "projects" separate three cases: the exact tag,
        // a tag below it, and one that merely starts with the same letters.
        add(QStringLiteral("Alpha"), now.addSecs(-3600), { QStringLiteral("project") });
        add(QStringLiteral("Beta.MD"), now.addSecs(-7200), { QStringLiteral("project/alpha") })->setIsFavourite(true);
        add(QStringLiteral("Gamma"), now.addDays(-3), { QStringLiteral("projects") });
        add(QStringLiteral("item 10"), now.addDays(-10));
        add(QStringLiteral("item 9"), now.addDays(-11));
        // Exactly seven days old at noon. The last seven days must still include it, so that limit
        // is inclusive.
        add(QStringLiteral("Week edge"), now.addDays(-7));
        // The two daily notes are modified in the opposite order to their daily dates: this one
        // has the later date but the older change. That lets the tests tell the two orders apart.
        auto daily = add(QStringLiteral("Daily"), now.addSecs(-60), { QStringLiteral("project") });
        daily->setDailyDate(QDateTime(QDate(2026, 6, 15), QTime(0, 0)));
        daily->setIsFavourite(true);
        // These fields are set by hand without a task object, and the open tasks filter must find
        // the note by them. "Dated task" has an unfinished task but no such fields set here, and
        // is not expected there.
        daily->setHasActiveTasks(true);
        daily->setActiveTaskCount(1);
        auto olderDaily = add(QStringLiteral("Older daily"), now.addSecs(-30));
        olderDaily->setDailyDate(QDateTime(QDate(2026, 6, 10), QTime(0, 0)));
        add(QStringLiteral("Archived"), now.addDays(-1))->setStatus(QStringLiteral("archived"));
        // Both archived and trashed: it must show in the trash and not among the archived notes.
        auto gone = add(QStringLiteral("Archived trash"), now.addDays(-1));
        gone->setStatus(QStringLiteral("archived"));
        gone->setIsTrashed(true);
        add(QStringLiteral("Trash"), now.addDays(-2))->setIsTrashed(true);
        // The same visible tag in two Unicode forms, one with a single composed letter and one
        // with "e" plus a combining accent. Filtering by the composed form must find both notes.
        add(QStringLiteral("NFC cafe"), now.addDays(-20), { QStringLiteral("caf\u00e9") });
        add(QStringLiteral("NFD cafe"), now.addDays(-21), { QStringLiteral("cafe\u0301") });
        auto pictures = add(QStringLiteral("Pictures"), now.addDays(-40));
        // More pictures than a row keeps, so the cut to the first three can be seen.
        pictures->setImageAttachments({ "1.png", "2.png", "3.png", "4.png", "5.png" });
        auto dated = add(QStringLiteral("Dated task"), now.addDays(-50));
        auto task = QHTask::create(QUuid::createUuid(), QStringLiteral("due"), 0);
        task->setDateDue(now.addDays(2));
        // The due date reaches the note only through this link; the due date order sorts the note
        // by its task.
        task->setNote(dated);
        context.insert(task);
        auto doneDated = add(QStringLiteral("Done dated task"), now.addDays(-49));
        auto done = QHTask::create(QUuid::createUuid(), QStringLiteral("done"), 0);
        done->setDateDue(now.addDays(1));
        // A complete task must not lend its due date to the note, although this one is due a day
        // earlier than the open one.
        done->setIsComplete(true);
        done->setNote(doneDated);
        context.insert(done);
        context.save();
    }

    QStringList list(const QHDocListFilter &filter, QHDocSortOrder sort = QHDocSortOrder::modifiedDate,
        const QString &search = {}, bool newestDailyFirst = false)
    {
        // The empty detail ranges ask for quick rows, which is enough where only the order of the
        // ids counts.
        const QHDocListRows rows = QHDocListFetch::fetchRows({ filter, sort, search, newestDailyFirst }, store, {}, now);
        QStringList shown;
        // An id not in the map gives an empty title, so an unexpected row shows up as a mismatch
        // instead of vanishing.
        for (const QUuid &id : rows.ids)
            shown.append(titles.value(id));
        return shown;
    }
};

// Each case checks both the selection and its order, newest change first. All notes leaves out
// daily, archived and trashed ones, so 11 of the 16 remain, while the last seven days does include
// the daily notes.
TEST_F(DocListStore, FiltersSelectTheirNotesNewestModifiedFirst)
{
    struct Case {
        QHDocListFilter filter;
        QStringList titles;
    };
    // The tag filter matches the whole tag and minds case: "project" skips "project/alpha", and
    // "Project" finds nothing. The prefix filter adds "project/alpha" but not "projects", since a
    // prefix ends at a slash.
    const QList<Case> cases {
        { QHDocListFilter::allNotes(),
            { "Alpha", "Beta.MD", "Gamma", "Week edge", "item 10", "item 9", "NFC cafe", "NFD cafe", "Pictures",
                "Done dated task", "Dated task" } },
        { QHDocListFilter::untagged(),
            { "Week edge", "item 10", "item 9", "Pictures", "Done dated task", "Dated task" } },
        { QHDocListFilter::favourites(), { "Daily", "Beta.MD" } },
        { QHDocListFilter::dailyNotes(), { "Older daily", "Daily" } },
        { QHDocListFilter::archived(), { "Archived" } },
        { QHDocListFilter::trash(), { "Archived trash", "Trash" } },
        { QHDocListFilter::lastSevenDays(), { "Older daily", "Daily", "Alpha", "Beta.MD", "Gamma", "Week edge" } },
        { QHDocListFilter::openTasks(), { "Daily" } },
        { QHDocListFilter::tag("project"), { "Daily", "Alpha" } },
        { QHDocListFilter::tagPrefix("project"), { "Daily", "Alpha", "Beta.MD" } },
        { QHDocListFilter::tag("caf\u00e9"), { "NFC cafe", "NFD cafe" } },
        { QHDocListFilter::tag("Project"), {} },
    };
    for (const Case &c : cases)
        EXPECT_EQ(list(c.filter), c.titles) << static_cast<int>(c.filter.kind()) << " " << c.filter.text().toStdString();
}

// The untagged notes cover the orders in one small set. Numbers in titles compare by value, so
// "item 9" comes before "item 10". By due date, notes without one follow the dated note, newest
// change first.
TEST_F(DocListStore, OrdersSortAndBreakTies)
{
    const auto untagged = QHDocListFilter::untagged();
    EXPECT_EQ(list(untagged, QHDocSortOrder::titleAZ),
        QStringList({ "Dated task", "Done dated task", "item 9", "item 10", "Pictures", "Week edge" }));
    EXPECT_EQ(list(untagged, QHDocSortOrder::titleZA),
        QStringList({ "Week edge", "Pictures", "item 10", "item 9", "Done dated task", "Dated task" }));
    EXPECT_EQ(list(untagged, QHDocSortOrder::modifiedDateOldest),
        QStringList({ "Dated task", "Done dated task", "Pictures", "item 9", "item 10", "Week edge" }));
    // The only dated task of "Done dated task" is complete: it has no due date.
    EXPECT_EQ(list(untagged, QHDocSortOrder::dueDate),
        QStringList({ "Dated task", "Week edge", "item 10", "item 9", "Pictures", "Done dated task" }));
    // The manual order gives the same rows as the default, newest modified first.
    EXPECT_EQ(list(QHDocListFilter::allNotes(), QHDocSortOrder::manual), list(QHDocListFilter::allNotes()));
    // Daily notes newest daily date first, whatever the order.
    EXPECT_EQ(list(QHDocListFilter::dailyNotes(), QHDocSortOrder::titleAZ, {}, true),
        QStringList({ "Daily", "Older daily" }));
    // Titles happen to give the same order as the daily dates here, so the flag makes no
    // difference; the pair by modified date below is what tells it apart.
    EXPECT_EQ(list(QHDocListFilter::dailyNotes(), QHDocSortOrder::titleAZ, {}, false),
        QStringList({ "Daily", "Older daily" }));
    // Without the flag the change 30 seconds ago beats the one 60 seconds ago. With it, 15 June
    // comes before 10 June.
    EXPECT_EQ(list(QHDocListFilter::dailyNotes(), QHDocSortOrder::modifiedDate, {}, false),
        QStringList({ "Older daily", "Daily" }));
    EXPECT_EQ(list(QHDocListFilter::dailyNotes(), QHDocSortOrder::modifiedDate, {}, true),
        QStringList({ "Daily", "Older daily" }));
}

TEST_F(DocListStore, SearchNarrowsIgnoringCaseAndAccents)
{
    // The search works within the filter and keeps the chosen order, so "item 9" still leads.
    EXPECT_EQ(list(QHDocListFilter::allNotes(), QHDocSortOrder::titleAZ, "ITEM"), QStringList({ "item 9", "item 10" }));
    EXPECT_EQ(list(QHDocListFilter::allNotes(), QHDocSortOrder::modifiedDate, "cAfé"), QStringList({ "NFC cafe", "NFD cafe" }));
    // "Gamma" is found through its body, "Body of Gamma"; its title alone does not hold the
    // searched text.
    EXPECT_EQ(list(QHDocListFilter::allNotes(), QHDocSortOrder::modifiedDate, "body of gam"), QStringList({ "Gamma" }));
    // The archived note outside the trash also matches the word but must stay out, because the
    // filter still applies.
    EXPECT_EQ(list(QHDocListFilter::trash(), QHDocSortOrder::modifiedDate, "ARCHIVED"), QStringList({ "Archived trash" }));
    EXPECT_TRUE(list(QHDocListFilter::allNotes(), QHDocSortOrder::modifiedDate, "zzz").isEmpty());
}

TEST_F(DocListStore, RowDataQuickAndDetailed)
{
    // Detail ranges are half open and may run past the end. With 11 rows, { 0, 2 } covers rows 0
    // and 1 and { 9, 40 } covers rows 9 and 10, which makes four detailed rows.
    const QHDocListRows rows = QHDocListFetch::fetchRows(
        { QHDocListFilter::allNotes(), QHDocSortOrder::creationDateOldest, {}, false }, store, { { 0, 2 }, { 9, 40 } }, now);
    ASSERT_EQ(rows.ids.size(), 11);
    qsizetype detailed = 0;
    for (qsizetype i = 0; i < rows.ids.size(); ++i) {
        const QHNoteCellData &cell = rows.cells.value(rows.ids.at(i));
        EXPECT_EQ(cell.hasDetails, i < 2 || i >= 9) << i;
        // The fixture gives every note a body, so an empty subtitle can only mean that the details
        // were not loaded.
        EXPECT_EQ(cell.subtitle.isEmpty(), !cell.hasDetails) << i;
        detailed += cell.hasDetails;
        // Oldest first, this note is row 2, just outside the first range. Its pictures, cut to
        // three, must therefore come with the quick data.
        if (titles.value(cell.id) == "Pictures") {
            EXPECT_EQ(cell.imageAttachments, QStringList({ "1.png", "2.png", "3.png" }));
        }
        // Row 9 in this order. The title loses its ending whatever its case.
        if (titles.value(cell.id) == "Beta.MD") {
            EXPECT_EQ(cell.displayTitle, "Beta");
            EXPECT_TRUE(cell.isFavourite);
            // Creation orders show the creation date, thirty days before the change.
            EXPECT_EQ(cell.dateString, QHDocListFetch::dateText(now.addSecs(-7200).addDays(-30), now));
        }
    }
    EXPECT_EQ(detailed, 4);
    const QHDocListRows modified
        = QHDocListFetch::fetchRows({ QHDocListFilter::allNotes(), QHDocSortOrder::manual, {}, false }, store, {}, now);
    // The first row is "Alpha", changed 3600 seconds before now. An order that is not by creation
    // shows the modified date.
    EXPECT_EQ(modified.cells.value(modified.ids.first()).dateString, "1h ago");
}

TEST(DocListRowText, TitlesPreviewsAndDates)
{
    // Only an ending of ".md" is dropped, in either case. If nothing is left, as with ".md"
    // itself, the title is "Untitled"; ".markdown" stays.
    EXPECT_EQ(QHDocListFetch::displayTitle("Ideas.MD"), "Ideas");
    EXPECT_EQ(QHDocListFetch::displayTitle(".md"), "Untitled");
    EXPECT_EQ(QHDocListFetch::displayTitle(""), "Untitled");
    EXPECT_EQ(QHDocListFetch::displayTitle("Ideas.markdown"), "Ideas.markdown");
    EXPECT_EQ(QHDocListFetch::previewText("a\nb"), "a b");
    // The limit is 80 visible characters, not 80 code units. With an accented letter of two units
    // in front, 79 more letters fit and the size is 81.
    EXPECT_EQ(QHDocListFetch::previewText(QString(100, u'x')).size(), 80);
    // A letter with a combining accent counts once.
    EXPECT_EQ(QHDocListFetch::previewText(QString(100, u'x').prepend(QStringLiteral("e\u0301"))).size(), 81);
    // A time slightly in the future counts as now, not as a negative age.
    EXPECT_EQ(QHDocListFetch::dateText(now.addSecs(30), now), "Just now");
    // Ages are rounded down: 125 seconds are two full minutes, and three hours and five seconds
    // are three hours.
    EXPECT_EQ(QHDocListFetch::dateText(now.addSecs(-125), now), "2m ago");
    EXPECT_EQ(QHDocListFetch::dateText(now.addSecs(-3 * 3600 - 5), now), "3h ago");
    // Exactly 24 hours earlier falls on the previous day and is named, not counted in hours.
    EXPECT_EQ(QHDocListFetch::dateText(now.addDays(-1), now), "Yesterday");
}

TEST(DocListSortOrder, RawValuesAndStoredDefault)
{
    EXPECT_EQ(QHDocSort::allCases().size(), 8);
    // Raw values are what gets stored, so each order must come back from its own; two orders
    // sharing one would fail here.
    for (QHDocSortOrder order : QHDocSort::allCases())
        EXPECT_EQ(QHDocSort::fromRawValue(QHDocSort::rawValue(order)), order);
    EXPECT_EQ(QHDocSort::title(QHDocSortOrder::titleAZ), QStringLiteral("Title — A–Z"));
    QTemporaryDir folder;
    // A defaults file in a temporary folder keeps the test away from the user's own settings.
    QHUserDefaults defaults(QDir(folder.path()).filePath("defaults.json"));
    // With nothing stored the order falls back to the modified date. The next two cases must do
    // the same: a text whose case is wrong, and a number where a text is expected.
    EXPECT_EQ(QHDocSort::loadStored(defaults), QHDocSortOrder::modifiedDate);
    defaults.setString(QHDocSort::defaultsKey, "titleaz");
    EXPECT_EQ(QHDocSort::loadStored(defaults), QHDocSortOrder::modifiedDate);
    defaults.setInteger(QHDocSort::defaultsKey, 3);
    EXPECT_EQ(QHDocSort::loadStored(defaults), QHDocSortOrder::modifiedDate);
    // Storing replaces the unusable number left under the key.
    QHDocSort::store(defaults, QHDocSortOrder::titleZA);
    EXPECT_EQ(QHDocSort::loadStored(defaults), QHDocSortOrder::titleZA);
}

TEST(DocListFilterEquality, CasesAndPayloads)
{
    // Tag filters compare their text with case, unlike the search, and the kind counts too: an
    // exact tag and a prefix with the same text differ.
    EXPECT_FALSE(QHDocListFilter::tag("a") == QHDocListFilter::tag("A"));
    EXPECT_FALSE(QHDocListFilter::tag("a") == QHDocListFilter::tagPrefix("a"));
    const QUuid id = QUuid::createUuid();
    // Two filters built separately from one id are equal, so the comparison goes by the id and not
    // by the object.
    EXPECT_TRUE(QHDocListFilter::savedQuery(id) == QHDocListFilter::savedQuery(id));
    EXPECT_FALSE(QHDocListFilter::savedQuery(id) == QHDocListFilter::savedQuery(QUuid::createUuid()));
    EXPECT_TRUE(QHDocListFilter::trash() == QHDocListFilter::trash());
    EXPECT_FALSE(QHDocListFilter::trash() == QHDocListFilter::archived());
}

TEST_F(DocListStore, MissingSavedQueryListsAllActiveNotes)
{
    // An id without a saved query falls back to a wider list than all notes: those 11 plus the two
    // daily ones make 13. Archived and trashed notes stay out.
    const QStringList shown = list(QHDocListFilter::savedQuery(QUuid::createUuid()));
    EXPECT_EQ(shown.size(), 13);
    EXPECT_TRUE(shown.contains("Daily"));
    EXPECT_FALSE(shown.contains("Archived"));
}

} // namespace
