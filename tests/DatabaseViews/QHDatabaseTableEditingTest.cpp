// Clicks, keys and cell editors in the Notes Database window offscreen over the fixture
// collection: checkboxes, stars, options, dates and text written into the note's file (or its
// open document) and nothing else of it; the focus column's arrows and F2; notes opened in a main
// window of the real classes, and outline rows asked of it.

#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/DatabaseViews/QHDatabaseValuePopovers.h"
#include "Quillhive/DocList/QHDocListViewController.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Documents/QHDocumentServices.h"
#include "Quillhive/Documents/QHDocumentTypes.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "Quillhive/MainWindow/QHRootSplitViewController.h"
#include "Quillhive/Widgets/QHPopover.h"
#include "tests/DatabaseViews/QHDatabaseTableFixture.h"

#include <QCheckBox>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {

// The id of the row titled "Plan"; the opening test waits until the main window's editor reports
// it.
const QUuid planID(QStringLiteral("6A1C0E52-3B0D-4C3A-9D59-0A1B2C3D4E01"));

// Must follow the column order of tableView(). These numbers count the title as 0, as cell() does,
// while currentColumnIndex() leaves it out, hence the "- 1" in the tests: score is 4 here and 3
// there, and the title is -1. The tenth column, Status, has no name here.
enum Col { title = 0, done = 1, doubled = 2, summary = 3, score = 4, topics = 5, due = 6, remark = 7, favourite = 8 };

// Opens the window over the fixture's view before each test and drives it with real mouse events
// at cell centres, so the tests pass through the table's own event handling rather than calling
// its edit methods.
class DatabaseTableEditing : public DatabaseTable {
protected:
    QHNativeDatabaseViewController *table = nullptr;
    Window *window = nullptr;

    void SetUp() override
    {
        DatabaseTable::SetUp();
        // A failed ASSERT in the base only returns from the base's SetUp. Without this check the
        // window would be opened over a half-built collection.
        if (HasFatalFailure())
            return;
        window = showWindow(tableView());
        ASSERT_TRUE(window);
        table = window->contentVC();
    }
    // The title column is drawn by a table of its own and the others by the main one, yet both
    // models take the same column numbers.
    QTableView *tableFor(int column) const { return column == title ? table->titleTable() : table->mainTable(); }
    // visualRect answers in viewport coordinates, which is why the helpers send their events to
    // the viewport and not to the table.
    QPoint centre(int row, int column) const
    {
        return tableFor(column)->visualRect(tableFor(column)->model()->index(row, column)).center();
    }
    void click(int row, int column) const
    {
        QTest::mouseClick(tableFor(column)->viewport(), Qt::LeftButton, {}, centre(row, column));
    }
    // The press that begins a double click, then the double click.
    void doubleClick(int row, int column) const
    {
        QTest::mousePress(tableFor(column)->viewport(), Qt::LeftButton, {}, centre(row, column));
        QTest::mouseRelease(tableFor(column)->viewport(), Qt::LeftButton, {}, centre(row, column));
        QTest::mouseDClick(tableFor(column)->viewport(), Qt::LeftButton, {}, centre(row, column));
    }
    // Looked up afresh for each use, since the rows are rebuilt after an edit and a kept number
    // could go stale. A title that is not found gives -1.
    int row(const QString &title) const { return rowOf(table, title); }
    // Searches the whole file for a piece of text, so a bare key such as "Score:" asks whether the
    // property is there with whatever value.
    bool fileHas(const QString &name, const QByteArray &line) const { return bytes(name).contains(line); }
    // Gives null both when no popover is open and when it holds another kind of content, so one
    // ASSERT in the test covers both.
    template <class T> T *content(QHPopover *popover) const
    {
        return popover ? qobject_cast<T *>(popover->contentWidget()) : nullptr;
    }
};

} // namespace

TEST_F(DatabaseTableEditing, ACheckboxClickWritesTrueAndChangesNothingElseOfTheFile)
{
    click(row("Reading"), done);
    ASSERT_TRUE(QHEventWait::until([&] { return fileHas("Reading.md", "Done: true"); }, 10000));
    // Reading.md had no Done line, so one line is added and none is lost.
    EXPECT_EQ(changedLines("Reading.md"), std::pair(QStringList { "Done: true" }, QStringList()));
    // The file is written first and the index catches up later, so the cell needs a wait of its
    // own.
    ASSERT_TRUE(QHEventWait::until([&] { return table->cell(row("Reading"), done).checked; }, 10000))
        << "the rows follow the index";

    // A value other than exactly "true" becomes "true".
    click(row("Errands"), done);
    ASSERT_TRUE(QHEventWait::until([&] { return fileHas("Errands.md", "Done: true"); }, 10000));
    EXPECT_EQ(changedLines("Errands.md"), std::pair(QStringList { "Done: true" }, QStringList { "Done: True" }));
    // The click also moved the focus to the clicked column.
    EXPECT_EQ(table->currentColumnIndex(), done - 1);

    // The star column: the index row's flag alone, the file untouched.
    const QByteArray plan = bytes("Plan.md");
    click(row("Plan"), favourite);
    ASSERT_TRUE(QHEventWait::until([&] { return table->cell(row("Plan"), favourite).text == u"\u2605"; }, 10000))
        << table->cell(row("Plan"), favourite).text.toStdString();
    // The star was waited for first, so the comparison is made after the edit has gone through.
    EXPECT_EQ(bytes("Plan.md"), plan);
}

TEST_F(DatabaseTableEditing, AReadOnlyCollectionRefusesTheEditWithAReport)
{
    QList<QHNoteWriteReport> reports;
    QHDocumentServices::shared().showReport = [&](const QHNoteWriteReport &report, QWidget *) { reports.append(report); };
    // The mode changes after the window has opened, so the edit must look at the collection's mode
    // as it is at the click, not as it was at opening.
    record.mode = QHCollectionMode::readOnly;
    QHCollectionStore::shared().update(record);
    click(row("Reading"), done);
    EXPECT_EQ(reports.size(), 1);
    // The report arrives within the click, but a write would come later. The pause lets a wrong
    // one land before the bytes are compared.
    QHEventWait::wait(100);
    EXPECT_EQ(bytes("Reading.md"), fixtureBytes("Reading.md"));
    QHDocumentServices::shared().showReport = {};
}

TEST_F(DatabaseTableEditing, TheSameStarTwiceRemovesTheRating)
{
    click(row("Errands"), score);
    auto *stars = content<QHRatingPopoverViewController>(table->activeRatingPopover());
    ASSERT_TRUE(stars);
    EXPECT_EQ(stars->current(), 2);
    // starIsFilled counts stars from 1, so a rating of 2 fills stars 1 and 2 and leaves 3 empty.
    EXPECT_TRUE(stars->starIsFilled(2));
    EXPECT_FALSE(stars->starIsFilled(3));
    // The button list counts from 0, so at(2) is the third star and writes 3.
    QTest::mouseClick(stars->starButtons().at(2), Qt::LeftButton);
    ASSERT_TRUE(QHEventWait::until([&] { return fileHas("Errands.md", "Score: 3"); }, 10000));
    // Now the third star equals the current rating, and the click clears it: the whole line goes,
    // not just its value. The first write is waited for, so the two clicks cannot merge into one.
    QTest::mouseClick(stars->starButtons().at(2), Qt::LeftButton);
    ASSERT_TRUE(QHEventWait::until([&] { return !fileHas("Errands.md", "Score:"); }, 10000));
    // The comparison is with the fixture, not with the step between, so the lost line is "Score:
    // 2" and the passing 3 leaves no trace.
    EXPECT_EQ(changedLines("Errands.md"), std::pair(QStringList(), QStringList { "Score: 2" }));
}

TEST_F(DatabaseTableEditing, AChosenOptionJoinsTheOthersAndTheExtraInTheSameListForm)
{
    click(row("Extra"), topics);
    auto *select = content<QHSelectOptionsPopoverViewController>(table->activeSelectPopover());
    ASSERT_TRUE(select);
    // One box for each option of the schema: a, b and c. The note's "s" is not an option and gets
    // no box, but it must survive the edit.
    ASSERT_EQ(select->checkBoxes().size(), 3);
    EXPECT_TRUE(select->checkBoxes().at(0)->isChecked());
    EXPECT_FALSE(select->checkBoxes().at(2)->isChecked());
    // Clicks near the left edge, on the indicator, because a check box reacts only over its
    // indicator and label, and the middle of a wide one may be empty space.
    QTest::mouseClick(select->checkBoxes().at(2), Qt::LeftButton, {}, QPoint(6, select->checkBoxes().at(2)->height() / 2));
    // The new option comes after the other chosen ones and before the extra value, and the list
    // stays on one line with commas as the file had it.
    ASSERT_TRUE(QHEventWait::until([&] { return fileHas("Extra.md", "Topics: a, b, c, s"); }, 10000))
        << bytes("Extra.md").toStdString();
    EXPECT_EQ(changedLines("Extra.md"), std::pair(QStringList { "Topics: a, b, c, s" }, QStringList { "Topics: a, b, s" }));
}

TEST_F(DatabaseTableEditing, ADateFromThePopoverAndATextFieldClearedRemovingItsKey)
{
    click(row("Extra"), due);
    EXPECT_FALSE(table->activeDatePopover()) << "a single click on a date cell only moves the focus";
    doubleClick(row("Extra"), due);
    auto *date = content<QHDatePopoverViewController>(table->activeDatePopover());
    ASSERT_TRUE(date);
    // The date is set in code and pickerChanged is then called directly, in place of a user's pick
    // in the calendar.
    date->picker()->setSelectedDate(QDate(2025, 3, 14));
    date->pickerChanged();
    ASSERT_TRUE(QHEventWait::until([&] { return fileHas("Extra.md", "Due: 2025-03-14"); }, 10000));
    // The popover is closed before the next cell is tried, so the following clicks meet the table
    // alone.
    table->activeDatePopover()->close();
    QHEventWait::wait(50);

    doubleClick(row("Extra"), remark);
    QLineEdit *field = table->activeTextField();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), "hello");
    // The editor opens with its text selected, so a single Backspace empties it.
    EXPECT_EQ(field->selectedText(), "hello");
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_Return);
    // An empty value removes the key's line instead of leaving "Remark:" with nothing after it.
    ASSERT_TRUE(QHEventWait::until([&] { return !fileHas("Extra.md", "Remark:"); }, 10000));
    // Covers both edits at once: the date added one line and the cleared text lost one.
    EXPECT_EQ(changedLines("Extra.md"),
        std::pair(QStringList { "Due: 2025-03-14" }, QStringList { "Remark: hello" }));
}

TEST_F(DatabaseTableEditing, ANoteOpenInAnEditorGetsTheValueInItsDocumentThenItsFile)
{
    QHDocumentController controller;
    auto *document = qobject_cast<QHDocument *>(controller.makeDocument(path("Plan.md"), QHDocumentTypes::markdown));
    ASSERT_TRUE(document);
    // The document must be known to the controller before the click, as that is what turns the
    // edit away from the file and into the document.
    controller.addDocument(document);
    QHTest::PostedNames posted;
    click(row("Plan"), done);
    // The value was exactly "true", so this click unticks it. The document has it at once, with no
    // wait.
    EXPECT_EQ(document->userProperties.value("Done"), "false");
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_EQ(bytes("Plan.md"), fixtureBytes("Plan.md")) << "the document's own save writes it";
    EXPECT_GE(posted.count(QHDocument::propertyChangedInDatabaseViewNotification), 1);
    // Saving is what carries the value to disk; until then the file still equals the fixture.
    document->autosaveNow();
    ASSERT_TRUE(QHEventWait::until([&] { return fileHas("Plan.md", "Done: false"); }, 10000));
    // Taken out of the controller before it is deleted, so the controller is not left with a
    // dangling pointer.
    controller.removeDocument(document);
    delete document;
}

TEST_F(DatabaseTableEditing, ArrowsMoveBetweenEditableColumnsAndF2OnAComputedOneBeeps)
{
    int beeps = 0;
    // The beep hook is static and this one counts into a local, so the last line of the test has
    // to put the real beep back.
    QHNativeDatabaseViewController::beep() = [&] { ++beeps; };
    table->selectRow(row("Errands"), true);
    QTableView *main = table->mainTable();
    EXPECT_EQ(table->currentColumnIndex(), -1);
    QTest::keyClick(main, Qt::Key_Right);
    EXPECT_EQ(table->currentColumnIndex(), done - 1);
    QTest::keyClick(main, Qt::Key_Right);
    // From Done the next stop is Score: Double is computed and Summary derived, so the index goes
    // from 0 to 3.
    EXPECT_EQ(table->currentColumnIndex(), score - 1) << "computed and derived columns are skipped";
    // Left with Shift moves the focus as plain Left does.
    QTest::keyClick(main, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(table->currentColumnIndex(), done - 1);
    QTest::keyClick(main, Qt::Key_Left);
    EXPECT_EQ(table->currentColumnIndex(), -1);
    // Twelve presses are more than there are columns, so a focus that wrapped round or ran off the
    // end would show.
    for (int i = 0; i < 12; ++i)
        QTest::keyClick(main, Qt::Key_Right);
    EXPECT_EQ(table->currentColumnIndex(), 9 - 1) << "the last editable column keeps the focus";

    // A click may put the focus on a computed column that the arrows pass over. That is how F2 can
    // meet a column it cannot edit.
    click(row("Errands"), doubled);
    EXPECT_EQ(table->currentColumnIndex(), doubled - 1);
    QTest::keyClick(main, Qt::Key_F2);
    EXPECT_EQ(beeps, 1);
    QTest::keyClick(main, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(beeps, 2);
    QHNativeDatabaseViewController::beep() = [] { QApplication::beep(); };
}

TEST_F(DatabaseTableEditing, ReturnOnTheTitleOpensTheNoteInTheMainWindowOnAllNotesOnce)
{
    QHDocumentController controller;
    QHDocumentWindowController main;
    main.show();
    QHRootSplitViewController *root = main.rootSplitView();
    // Starts from another filter, so that the change to all notes is really caused by opening the
    // note.
    root->applyFilter(QHDocListFilter::favourites());
    ASSERT_TRUE(QHEventWait::until([&] { return root->docListVC()->currentFilter() == QHDocListFilter::favourites(); }, 5000));
    window->activateWindow();
    QHTest::PostedNames posted;
    table->selectRow(row("Plan"), true);
    QTest::keyClick(table->mainTable(), Qt::Key_Return);
    // The filter has changed by the time the key press returns, while the editor's note loads
    // later and is waited for.
    EXPECT_EQ(root->docListVC()->currentFilter(), QHDocListFilter::allNotes());
    ASSERT_TRUE(QHEventWait::until([&] { return root->editorNoteID() == planID; }, 10000));
    EXPECT_EQ(posted.count("qhOpenNoteRequested"), 1);
    EXPECT_EQ(table->lastNavigatedNoteID(), planID);

    // The same note again: no second navigation; another one and back: both.
    doubleClick(row("Plan"), title);
    QHEventWait::wait(50);
    EXPECT_EQ(posted.count("qhOpenNoteRequested"), 1);
    doubleClick(row("Errands"), title);
    doubleClick(row("Plan"), title);
    // One opening from before, then Errands, then Plan again: three. Only a repeat of the last
    // opened note is held back.
    ASSERT_TRUE(QHEventWait::until([&] { return posted.count("qhOpenNoteRequested") == 3; }, 5000));
    ASSERT_TRUE(QHEventWait::until([&] { return root->editorNoteID() == planID; }, 10000));
    // A double click on a property cell edits it and does not navigate.
    doubleClick(row("Errands"), remark);
    QHEventWait::wait(50);
    EXPECT_EQ(posted.count("qhOpenNoteRequested"), 3);
    EXPECT_TRUE(table->activeTextField());
}

TEST_F(DatabaseTableEditing, ADoubleClickOnAnOutlineRowAsksTheMainWindowForItsRow)
{
    int beeps = 0;
    QHNativeDatabaseViewController::beep() = [&] { ++beeps; };
    // A controller with no window and no collection behind it. The rows are handed in through
    // bikeItems before display() computes the table from them.
    QHNativeDatabaseViewController outlines;
    outlines.resize(800, 400);
    QHItem item;
    item.id = QStringLiteral("r1");
    item.text = QStringLiteral("Write the brief");
    item.source = QHItem::Source::bikeRow(QStringLiteral("/outlines/Home.bike"), QStringLiteral("r1"));
    item.lineIndex = 2;
    outlines.bikeItems = QList<QHItem> { item };
    QHDatabaseView view;
    view.id = QUuid::createUuid();
    view.name = QStringLiteral("Rows");
    view.source = QHItemSource::bikeRows;
    view.columns = QHDatabaseView::defaultBikeColumns();
    outlines.display(view);
    outlines.show();
    ASSERT_TRUE(QHEventWait::until([&] { return !outlines.isComputing() && outlines.items().size() == 1; }, 10000));
    // Taken after the rows are ready, since an index into an empty model has an empty rectangle.
    const QPoint cell = outlines.titleTable()->visualRect(outlines.titleTable()->model()->index(0, 0)).center();

    const auto doubleClick = [&] {
        QTest::mousePress(outlines.titleTable()->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseRelease(outlines.titleTable()->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(outlines.titleTable()->viewport(), Qt::LeftButton, {}, cell);
    };
    doubleClick();
    EXPECT_EQ(beeps, 1) << "no main window: the beep";

    QHDocumentWindowController main;
    main.show();
    QList<QVariantMap> asked;
    QObject context;
    QHNotificationCenter::defaultCenter().addObserver(QStringLiteral("qhOpenExternalFileRequested"), &context,
        QHNotificationCenter::Delivery::mainThread, [&](const QHNotification &n) { asked.append(n.userInfo); });
    // The same row again: the first try found no main window and only beeped, so it must not count
    // as a repeat and hold this one back.
    doubleClick();
    ASSERT_TRUE(QHEventWait::until([&] { return asked.size() == 1; }, 5000));
    EXPECT_EQ(asked[0].value("url").toString(), "/outlines/Home.bike");
    EXPECT_EQ(asked[0].value("bikeRowID").toString(), "r1");
    EXPECT_EQ(asked[0].value("bikeRowText").toString(), "Write the brief");
    // A single click on an item row has no editor.
    QTest::mouseClick(outlines.titleTable()->viewport(), Qt::LeftButton, {}, cell);
    EXPECT_FALSE(outlines.activeTextField());
    QHNativeDatabaseViewController::beep() = [] { QApplication::beep(); };
}
