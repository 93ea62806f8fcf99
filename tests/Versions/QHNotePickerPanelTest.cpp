// The note picker over the index of a temporary collection: what it lists, narrowing, choosing
// and cancelling.

#include "Quillhive/Versions/QHNotePickerPanel.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/NoteFiles/QHNoteServiceTestSupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Builds a picker over rows of a temporary collection and checks which notes it offers, in what
// order, and what it reports once one is chosen. PickerCollection makes its collection the active
// one in the shared store and container, because the picker is given no collection of its own. It
// also swaps the picker's beep for a counter while it lives. Tests add their rows first, then
// build the picker, type into its search field and read the results or the callback's arguments.
struct PickerCollection {
    PickerCollection()
    {
        QHCollectionStore::shared().setActive(collection.record.id);
        QHModelContainer::shared().switchToCollection(collection.record.id);
        savedBeep = QHNotePickerPanel::beep();
        QHNotePickerPanel::beep() = [this] { ++beeps; };
    }
    // The counting beep captures this, so the former one must be back before the fixture is gone.
    ~PickerCollection() { QHNotePickerPanel::beep() = savedBeep; }

    // A larger minutesAgo sorts further down. withFile, trashed and daily each give a row one
    // reason to be left out of the list.
    QUuid add(const QString &title, int minutesAgo, bool withFile = true, bool trashed = false, bool daily = false)
    {
        const QUuid id = QUuid::createUuid();
        const auto note = collection.addRow(id, title + QStringLiteral(".md"));
        auto context = collection.context();
        // The row is fetched again by its id, so that its fields can be changed and saved through
        // this context.
        const auto rows = context->fetch<QHNote>({ QHPredicate::equal(QStringLiteral("id"), id), {}, {} });
        rows.first()->setModifiedDate(QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo));
        if (!withFile)
            rows.first()->setFileURL(std::nullopt);
        rows.first()->setIsTrashed(trashed);
        if (daily)
            rows.first()->setDailyDate(QDateTime(QDate(2026, 3, 5), QTime(0, 0), Qt::UTC));
        context->save();
        return id;
    }
    static QStringList titles(const QHNotePickerPanel &picker)
    {
        QStringList titles;
        for (const auto &result : picker.results())
            titles.append(result.title);
        return titles;
    }

    QHTestCollection collection;
    int beeps = 0;
    std::function<void()> savedBeep;
};

} // namespace

TEST(NotePicker, ListsOtherNotesWithFilesNewestFirstAndNarrowsAsTheUserTypes)
{
    PickerCollection fixture;
    // The newest row of all. It is missing from the list only because its id is passed to the
    // picker as the note on view.
    const QUuid shown = fixture.add(QStringLiteral("Plan shown"), 0);
    fixture.add(QStringLiteral("Plan older"), 30);
    fixture.add(QStringLiteral("Plan newer"), 5);
    fixture.add(QStringLiteral("Recipe"), 10);
    fixture.add(QStringLiteral("Plan without file"), 1, false);
    fixture.add(QStringLiteral("Plan trashed"), 1, true, true);
    fixture.add(QStringLiteral("Plan of the day"), 1, true, false, true);

    QHNotePickerPanel picker(shown, {});
    // The three unfit rows are one minute old and would head the list if let through, ahead of
    // "Plan newer" at five minutes.
    EXPECT_EQ(PickerCollection::titles(picker),
        (QStringList { QStringLiteral("Plan newer"), QStringLiteral("Recipe"), QStringLiteral("Plan older") }));
    EXPECT_EQ(picker.tableView()->indexOfTopLevelItem(picker.tableView()->currentItem()), 0);

    // Lower case finds "Plan", so the search ignores case.
    picker.searchField()->setText(QStringLiteral("plan"));
    EXPECT_EQ(
        PickerCollection::titles(picker), (QStringList { QStringLiteral("Plan newer"), QStringLiteral("Plan older") }));
    // Selects the second row before the list shrinks to one. The selection has to return to row 0,
    // as row 1 no longer exists.
    picker.tableView()->setCurrentItem(picker.tableView()->topLevelItem(1));
    picker.searchField()->setText(QStringLiteral("plan o"));
    EXPECT_EQ(PickerCollection::titles(picker), (QStringList { QStringLiteral("Plan older") }));
    EXPECT_EQ(picker.tableView()->indexOfTopLevelItem(picker.tableView()->currentItem()), 0);
}

TEST(NotePicker, AtMostFiftyNotesAreListed)
{
    PickerCollection fixture;
    for (int i = 0; i < 55; ++i)
        fixture.add(QStringLiteral("Note %1").arg(i), i);
    QHNotePickerPanel picker(std::nullopt, {});
    // The 55 rows all qualify, so the cut to 50 comes from the limit alone.
    EXPECT_EQ(picker.results().size(), 50);
}

TEST(NotePicker, ReturnComparesWithTheSelectedNoteOnceTheSheetHasClosed)
{
    PickerCollection fixture;
    fixture.add(QStringLiteral("Alpha"), 1);
    fixture.add(QStringLiteral("Beta"), 2);
    QList<std::pair<QString, QString>> chosen;
    // The callback needs the panel, whose constructor takes the callback. The pointer is therefore
    // filled in afterwards, before anything can confirm.
    QHNotePickerPanel *picker = nullptr;
    bool closedFirst = false;
    QHNotePickerPanel panel(std::nullopt, [&](const QString &fileURL, const QString &title) {
        closedFirst = !picker->isVisible();
        chosen.append({ fileURL, title });
    });
    picker = &panel;
    panel.show();
    // Leaves Beta as the only row and so the selected one, which Return then takes.
    panel.searchField()->setText(QStringLiteral("bet"));
    QTest::keyClick(panel.searchField(), Qt::Key_Return);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.first().second, QStringLiteral("Beta"));
    EXPECT_EQ(chosen.first().first, fixture.collection.path(QStringLiteral("Beta.md")));
    EXPECT_TRUE(closedFirst);
    // A second confirmation finds no callback.
    panel.confirmSelection();
    EXPECT_EQ(chosen.size(), 1);
}

TEST(NotePicker, DownInTheSearchFieldMovesToTheNextNote)
{
    PickerCollection fixture;
    fixture.add(QStringLiteral("Alpha"), 1);
    fixture.add(QStringLiteral("Beta"), 2);
    QStringList chosen;
    QHNotePickerPanel panel(std::nullopt, [&](const QString &, const QString &title) { chosen.append(title); });
    panel.show();
    // The keys go to the search field, yet move the list. The first press goes from Alpha to Beta;
    // the second finds no further row and stays there, without wrapping round.
    QTest::keyClick(panel.searchField(), Qt::Key_Down);
    QTest::keyClick(panel.searchField(), Qt::Key_Down);
    QTest::keyClick(panel.searchField(), Qt::Key_Return);
    EXPECT_EQ(chosen, QStringList { QStringLiteral("Beta") });
}

TEST(NotePicker, WithoutAResultCompareBeepsAndCancelChoosesNothing)
{
    PickerCollection fixture;
    fixture.add(QStringLiteral("Alpha"), 1);
    int calls = 0;
    QHNotePickerPanel panel(std::nullopt, [&](const QString &, const QString &) { ++calls; });
    panel.show();
    // Nothing matches, so there is no selection to confirm: the button beeps and the panel stays
    // open for another search.
    panel.searchField()->setText(QStringLiteral("zzz"));
    panel.confirmButton()->click();
    EXPECT_EQ(fixture.beeps, 1);
    EXPECT_TRUE(panel.isVisible());

    // Brings Alpha back, so there is a note to choose again and the zero calls below are due to
    // cancelling.
    panel.searchField()->setText(QString());
    QTest::keyClick(panel.searchField(), Qt::Key_Escape);
    EXPECT_FALSE(panel.isVisible());
    // Confirming after a cancel must not reach the callback either.
    panel.confirmSelection();
    EXPECT_EQ(calls, 0);
}
