// Renames, merges and deletes started in the real manager window offscreen, over notes on disk
// with their index rows: the warning while a name is typed, the alerts as sheets of the window,
// the merge sheet and what each run leaves in the files and the schema.

#include "QHCore/PropertyStores/QHPropertySchemaStore.h"
#include "QHCore/Rewrites/QHPropertyWriteQueue.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/PropertyManager/QHPropertyManagerRewrites.h"
#include "Quillhive/PropertyManager/QHPropertyManagerViewController.h"
#include "Quillhive/PropertyManager/QHPropertyManagerWindowController.h"
#include "Quillhive/PropertyManager/QHPropertyMergeSheet.h"
#include "Quillhive/PropertyManager/QHPropertyNotesPane.h"
#include "Quillhive/PropertyManager/QHPropertyOptionsEditor.h"
#include "Quillhive/Themes/QHEditorColors.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "tests/PropertyStores/QHPropertyFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

using Manager = QHPropertyManagerViewController;

// Runs the event loop until the condition holds or the time is up, ten seconds by default. The
// condition is called many times, so it should only look and not change anything.
bool waitFor(const std::function<bool()> &done, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    // Events have to be processed here, since the fetches, alerts and queued writes the tests wait
    // for need the loop to run. Each pass takes about 20 ms at most.
    while (!done() && timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, so a condition met by the very last pass still counts as success.
    return done();
}

// Holds the notes on disk, the alerts shown and the answers to give. A test usually adds its
// notes, opens the manager, queues answers, acts, and then waits before it reads files or schema.
class PropertyManagerChanges : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved pane sizes, sorting and window frame would carry over from an earlier test and
        // change how the manager opens.
        for (const QString &key : { Manager::paneWidthsKey, Manager::sortKey, QHPropertyNotesPane::listHeightKey,
                 QHPropertyManagerWindowController::frameKey })
            QHUserDefaults::standard().removeObject(key);
        // Alerts are recorded and answered at once instead of being shown. An answer is the index
        // of a button; with none queued the result is -1, which picks no button.
        QHAlert::setPresenter([this](const QHAlert &alert) {
            alerts.append(alert);
            return answers.isEmpty() ? -1 : answers.takeFirst();
        });
    }
    void TearDown() override
    {
        // The presenter points at this fixture, so it is removed before the fixture goes away.
        QHAlert::setPresenter({});
        // Deleting the window gives the next test a fresh one. It is null when a test never opened
        // the manager.
        if (QHPropertyManagerWindowController *window = QHPropertyManagerWindowController::shared())
            delete window;
    }

    // Notes on disk with their rows; each a title and its property lines.
    void addNotes(const QList<std::pair<QString, QMap<QString, QString>>> &notes)
    {
        auto context = files.context();
        for (const auto &[title, properties] : notes) {
            const QUuid id = QUuid::createUuid();
            const QString path = files.path(title + ".md");
            QString lines;
            // QMap walks its keys in sorted order, so Stage is written above Summary however the
            // test lists them.
            for (auto it = properties.cbegin(); it != properties.cend(); ++it)
                lines += it.key() + ": " + it.value() + '\n';
            // The file and the index row below must agree on id, path and properties, because the
            // manager counts from one while the rewrites change the other. All three texts go into
            // a single arg() call, so a percent sign inside a value is not taken for a
            // placeholder.
            QHTest::writeFile(path,
                QStringLiteral("---\nid: %1\ncreated: 2024-05-01T09:30:00Z\n%2---\n\nBody of %3.\n")
                    .arg(id.toString(QUuid::WithoutBraces), lines, title)
                    .toUtf8());
            auto note = QHNote::create(title);
            note->setId(id);
            note->setFileURL(path);
            note->setUserProperties(properties);
            context->insert(note);
            paths.insert(title, path);
        }
        // One save after the loop makes all the rows visible together, before the manager fetches
        // them.
        context->save();
    }
    // Reads the disk afresh on each call, so a copy taken before a run can be compared byte for
    // byte with the result.
    QByteArray file(const QString &title) const { return QHTest::readFile(paths.value(title)); }

    // Returns after the notes are fetched, because the warnings and alerts give counts of them.
    // EXPECT is used since ASSERT cannot stand in a function that returns a value. The reference
    // is good for as long as the window exists.
    Manager &open()
    {
        QHPropertyManagerWindowController::show();
        Manager &manager = *QHPropertyManagerWindowController::shared()->managerVC();
        EXPECT_TRUE(waitFor([&] { return manager.notesFetched(); }));
        return manager;
    }
    // Relies on table rows and definitions() being in the same order. A name that is not listed
    // leaves the selection as it was.
    static void select(Manager &manager, const QString &name)
    {
        for (int row = 0; row < manager.definitions().size(); ++row)
            if (manager.definitions()[row].name == name)
                manager.tableView()->selectRow(row);
    }
    static void type(Manager &manager, const QString &text)
    {
        manager.nameField()->setFocus();
        manager.nameField()->setText(text);
        // Setting text from code does not emit textEdited, which Qt keeps for edits by the user,
        // so the signal is sent by hand. The edit is still open afterwards; a test ends it with
        // editingFinished.
        emit manager.nameField()->textEdited(text);
    }
    static QStringList schemaNames()
    {
        QStringList names;
        for (const auto &definition : QHPropertySchemaStore::shared().loadAll())
            names.append(definition.name);
        return names;
    }
    // Looks the property up in the store and not in the manager, so it shows what was really
    // saved. The result is a copy, and is empty once the property is gone.
    static std::optional<QHPropertyDefinition> stored(const QString &name)
    {
        for (const auto &definition : QHPropertySchemaStore::shared().loadAll())
            if (definition.name == name)
                return definition;
        return std::nullopt;
    }
    // The schema can change before the files do, so a test that reads notes after a rewrite waits
    // for this as well.
    static bool idle() { return !QHPropertyWriteQueue::shared().isBusy(); }
    // The sheet is found as a child of the window. After five seconds without one the result is
    // null, which callers check before using it.
    QHPropertyMergeSheet *sheet(Manager &manager)
    {
        waitFor([&] { return manager.window()->findChild<QHPropertyMergeSheet *>() != nullptr; }, 5000);
        return manager.window()->findChild<QHPropertyMergeSheet *>();
    }

    QHPropertyFixture::ActiveFixture files { false };
    QMap<QString, QString> paths;
    QList<QHAlert> alerts;
    // Taken from the front, one for each alert, so they must be queued before the step that raises
    // the alert.
    QList<int> answers;
};

} // namespace

// Stage is written into notes but not added to the schema here, so this is a rename that meets
// existing values and not a merge of two properties.
TEST_F(PropertyManagerChanges, TypingANameNotesUseWarnsOfTheConflictAndTheKeepAnswerDecides)
{
    addNotes({ { "Both 1", { { "Summary", "Short" }, { "Stage", "Long" } } },
        { "Both 2", { { "Summary", "Brief" }, { "Stage", "Wide" } } }, { "Only", { { "Summary", "Alone" } } } });
    Manager &manager = open();
    select(manager, "Summary");
    type(manager, "Stage");
    EXPECT_FALSE(manager.renameWarningLabel()->isHidden());
    // Both 1 and Both 2 hold the two names with unequal values, which makes two; Only has no Stage
    // and is not counted. Just the end of the text is compared.
    EXPECT_TRUE(manager.renameWarningLabel()->text().endsWith(
        " 2 notes hold both, with different values: you'll choose which to keep."))
        << manager.renameWarningLabel()->text().toStdString();
    // Going back to the property's own name is no rename, so the warning disappears.
    type(manager, "Summary");
    EXPECT_TRUE(manager.renameWarningLabel()->isHidden());

    type(manager, "Stage");
    // Index 1 is the second button, which keeps the Stage values.
    answers = { 1 };
    emit manager.nameField()->editingFinished();
    EXPECT_TRUE(manager.renameWarningLabel()->isHidden());
    ASSERT_TRUE(waitFor([&] { return !alerts.isEmpty(); }));
    EXPECT_EQ(alerts.first().messageText, "2 notes have “Stage” already");
    EXPECT_EQ(alerts.first().buttons, (QStringList { "Keep “Summary” Values", "Keep “Stage” Values", "Cancel" }));
    // The new name in the schema alone is not enough: the notes are read next, so the queue must
    // have finished too.
    ASSERT_TRUE(waitFor([&] { return schemaNames().contains("Stage") && idle(); }));
    EXPECT_TRUE(file("Both 1").contains("\nStage: Long\n")) << file("Both 1").toStdString();
    EXPECT_FALSE(file("Both 1").contains("Summary"));
    // This note had no conflict, so its Summary value simply moves under the new name whichever
    // answer was given.
    EXPECT_TRUE(file("Only").contains("\nStage: Alone\n")) << file("Only").toStdString();
}

// "due_date" is recognised as Due Date and "tags" as Tags, so names are compared without regard to
// case or to underscore against space.
TEST_F(PropertyManagerChanges, ANameTakenByAnotherPropertyOffersTheMergeSheetWithItChosen)
{
    addNotes({ { "One", { { "Status", "Doing" } } } });
    Manager &manager = open();
    // Text cannot go into a date: only the reason, the name stays.
    select(manager, "Summary");
    type(manager, "due_date");
    emit manager.nameField()->editingFinished();
    // The field returns to the old name right away, without waiting for the alert.
    EXPECT_EQ(manager.nameField()->text(), "Summary");
    ASSERT_TRUE(waitFor([&] { return !alerts.isEmpty(); }));
    EXPECT_EQ(alerts.first().messageText, "“Due Date” is already a property");
    EXPECT_EQ(alerts.first().informativeText,
        "“Summary” keeps its name. Merge moves values only between properties of "
        "the same type, and “Due Date” is a Date property.");
    // There is nothing to choose, so the alert names no buttons and no answer is queued for it.
    EXPECT_TRUE(alerts.first().buttons.isEmpty());

    alerts.clear();
    // Index 0 accepts the offer to merge, which leads to the sheet.
    answers = { 0 };
    select(manager, "Status");
    type(manager, "tags");
    emit manager.nameField()->editingFinished();
    ASSERT_TRUE(waitFor([&] { return !alerts.isEmpty(); }));
    EXPECT_EQ(alerts.first().buttons.value(0), "Merge into “Tags”…");
    QHPropertyMergeSheet *shown = sheet(manager);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->targetPopup()->currentText(), "Tags");
    EXPECT_EQ(shown->windowModality(), Qt::WindowModal);
    // Accepting the alert has only opened the sheet. Turning the sheet down must leave the source
    // property in place.
    shown->reject();
    EXPECT_TRUE(schemaNames().contains("Status"));
}

TEST_F(PropertyManagerChanges, AMergeFromTheSheetMovesTheValuesAndAddsTheOptions)
{
    addNotes({ { "Conflict", { { "Status", "Doing" }, { "Phase", "Done" } } }, { "Moved", { { "Status", "Later" } } },
        { "Target only", { { "Phase", "Todo" } } } });
    QHPropertyDefinition phase;
    phase.id = QUuid::createUuid();
    phase.name = "Phase";
    phase.type = QHPropertyType::singleSelect;
    phase.options = { "Todo", "Done" };
    phase.createdDate = QDateTime::currentDateTimeUtc();
    // Added before the window opens, so Phase is among the properties it loads and can be chosen
    // as a target.
    QHPropertySchemaStore::shared().add(phase);
    const QByteArray untouched = file("Target only");
    Manager &manager = open();
    QHPropertyManagerRewrites::beginMerge(manager, "Status");
    QHPropertyMergeSheet *shown = sheet(manager);
    ASSERT_NE(shown, nullptr);
    shown->targetPopup()->setCurrentText("Phase");
    // Conflict and Moved have Status, hence two; of these just Conflict has Phase as well, with
    // Done against Doing, hence one. Target only has no Status and is left out of both counts.
    EXPECT_EQ(
        shown->summaryLabel()->text(), "2 notes have “Status”. 1 of them has “Phase” too, with a different value:");
    // The source wins the conflict, so Done is replaced by Doing in the first note.
    shown->keepSource()->setChecked(true);
    shown->mergeClicked();
    // The source leaving the schema and an idle queue together mark the end of the merge.
    ASSERT_TRUE(waitFor([&] { return !schemaNames().contains("Status") && idle(); }));
    EXPECT_TRUE(file("Conflict").contains("\nPhase: Doing\n")) << file("Conflict").toStdString();
    EXPECT_FALSE(file("Conflict").contains("Status"));
    EXPECT_TRUE(file("Moved").contains("\nPhase: Later\n")) << file("Moved").toStdString();
    // A note without the source property must not be rewritten at all, so its bytes are compared
    // whole.
    EXPECT_EQ(file("Target only"), untouched);
    // The target's own options keep their order, and the values that came in follow them: Doing,
    // then Later.
    EXPECT_EQ(stored("Phase")->options, (QStringList { "Todo", "Done", "Doing", "Later" }));
}

TEST_F(PropertyManagerChanges, DeleteAsksWithTheNotesThatHoldAValueAndCleansUpOnlyWhenAsked)
{
    addNotes({ { "Held", { { "Summary", "Kept" } } }, { "Blank", { { "Summary", "  " } } },
        { "Link", { { "Link", "x" } } } });
    Manager &manager = open();
    select(manager, "Summary");
    // Index 1 deletes the property from the schema and leaves the notes alone.
    answers = { 1 };
    QHPropertyManagerRewrites::deleteProperty(manager, *stored("Summary"));
    ASSERT_TRUE(waitFor([&] { return !alerts.isEmpty(); }));
    // Blank has a Summary line with nothing but spaces in it. That is not a value, so the count is
    // 1 and not 2.
    EXPECT_TRUE(alerts.first().informativeText.startsWith("This property is used by 1 note.\n\n"));
    EXPECT_FALSE(schemaNames().contains("Summary"));
    EXPECT_TRUE(file("Held").contains("\nSummary: Kept\n"));

    alerts.clear();
    answers = { 0 };
    select(manager, "Link");
    QHPropertyManagerRewrites::deleteProperty(manager, *stored("Link"));
    // The clean-up rewrites files, so the wait covers the alert, the schema and the queue before
    // the note is read.
    ASSERT_TRUE(waitFor([&] { return !alerts.isEmpty() && !schemaNames().contains("Link") && idle(); }));
    EXPECT_EQ(alerts.first().buttons.value(0), "Delete and Clean Up");
    EXPECT_FALSE(file("Link").contains("Link:")) << file("Link").toStdString();
}

namespace {

// A fresh id is made on each call. The order of the options matters to the tests, which address
// them by row: Red 0, Green 1, Later 2.
QHPropertyDefinition colour()
{
    QHPropertyDefinition made;
    made.id = QUuid::createUuid();
    made.name = "Colour";
    made.type = QHPropertyType::singleSelect;
    made.options = { "Red", "Green", "Later" };
    made.createdDate = QDateTime::currentDateTimeUtc();
    return made;
}

} // namespace

TEST_F(PropertyManagerChanges, AnOptionRenamedChangesExactlyTheNotesThatHoldIt)
{
    addNotes({ { "Red 1", { { "Colour", "Red" } } }, { "Red 2", { { "Colour", "Red" }, { "Status", "Doing" } } },
        { "Red 3", { { "Colour", "Red" } } }, { "Green", { { "Colour", "Green" } } } });
    QHPropertySchemaStore::shared().add(colour());
    const QByteArray green = file("Green");
    const QByteArray red2 = file("Red 2");
    Manager &manager = open();
    select(manager, "Colour");
    QHPropertyOptionsModel *model = manager.optionsEditor()->model();
    ASSERT_EQ(model->rowCount(), 3);
    // The spaces and the tab around the name are there to show that they are dropped; "Crimson" is
    // what gets saved.
    model->setData(model->index(0, QHPropertyOptionsModel::newColumn), " Crimson\t");
    // A rename not yet committed is marked by its colour in the table.
    EXPECT_EQ(model->index(0, QHPropertyOptionsModel::newColumn).data(Qt::ForegroundRole).value<QColor>(),
        QHEditorColors::systemOrange());
    EXPECT_TRUE(manager.commitOptionChanges());
    // The new list is in the store as soon as the commit returns, while the notes follow through
    // the queue, hence the wait below.
    EXPECT_EQ(stored("Colour")->options, (QStringList { "Crimson", "Green", "Later" }));
    ASSERT_TRUE(waitFor([&] { return idle(); }));
    for (const char *title : { "Red 1", "Red 2", "Red 3" }) {
        EXPECT_TRUE(file(title).contains("\nColour: Crimson\n")) << file(title).toStdString();
        EXPECT_FALSE(file(title).contains("Red\n")) << title;
    }
    // The expected file is the old one with a single line replaced, so a change to the Status
    // line, the header or the body would fail the comparison.
    QByteArray expected = red2;
    expected.replace("Colour: Red\n", "Colour: Crimson\n");
    EXPECT_EQ(file("Red 2"), expected);
    EXPECT_EQ(file("Green"), green);
    // After the commit the old and the new name of the row are equal, so no rename is pending and
    // the next commit returns false.
    EXPECT_EQ(model->rows().first(), (QHPropertyOptionsModel::Row { "Crimson", "Crimson" }));
    // Nothing left to commit.
    EXPECT_FALSE(manager.commitOptionChanges());
}

TEST_F(PropertyManagerChanges, RemovingAnOptionNotesHoldAsksAndMovesThemOrOnlyChangesTheList)
{
    addNotes({ { "Later 1", { { "Colour", "Later" } } }, { "Later 2", { { "Colour", "Later" } } },
        { "Later 3", { { "Colour", "Later" } } } });
    QHPropertySchemaStore::shared().add(colour());
    Manager &manager = open();
    select(manager, "Colour");
    QHPropertyOptionsEditor *editor = manager.optionsEditor();

    // Green: no note holds it, so it simply leaves the list.
    editor->table()->selectRow(1);
    // No answer is queued, since an option without notes must go without a question.
    editor->removeOptionClicked();
    ASSERT_TRUE(waitFor([&] { return stored("Colour")->options == QStringList { "Red", "Later" }; }));
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_TRUE(idle());

    answers = { 0 };
    // With Green gone, Later has moved up from row 2 to row 1, so the same index now means another
    // option.
    editor->table()->selectRow(1);
    editor->removeOptionClicked();
    ASSERT_TRUE(waitFor([&] { return !alerts.isEmpty(); }));
    EXPECT_EQ(alerts.first().messageText, "Delete the option “Later”?");
    EXPECT_EQ(
        alerts.first().informativeText, "3 notes have “Later”. Move them to the option below, or clear the value.");
    // Index 0 moves the notes to another option. Red is the only one left, so the test does not
    // have to choose it.
    ASSERT_TRUE(waitFor([&] { return stored("Colour")->options == QStringList { "Red" } && idle(); }));
    for (const char *title : { "Later 1", "Later 2", "Later 3" })
        EXPECT_TRUE(file(title).contains("\nColour: Red\n")) << file(title).toStdString();
}

TEST_F(PropertyManagerChanges, ABuiltInPropertysOptionsAreNeverSavedAndClosingCommitsAPendingRename)
{
    QHPropertySchemaStore::shared().add(colour());
    Manager &manager = open();
    QHPropertyOptionsEditor *editor = manager.optionsEditor();
    select(manager, QHBuiltInProperties::manuscriptRole().name);
    // When the manager does not list this property, select() changes nothing and the block is
    // passed over. Where it is listed, the edit can be made in the table but the commit must
    // refuse it and leave the stored options alone.
    if (manager.selectedDefinition() && manager.selectedDefinition()->id == QHBuiltInProperties::manuscriptRoleID()) {
        const QStringList before = stored(QHBuiltInProperties::manuscriptRole().name)->options;
        editor->model()->setData(editor->model()->index(0, QHPropertyOptionsModel::newColumn), "Other");
        EXPECT_FALSE(manager.commitOptionChanges());
        EXPECT_EQ(stored(QHBuiltInProperties::manuscriptRole().name)->options, before);
    }

    select(manager, "Colour");
    // Renames Later at row 2 and leaves it pending; the test does not commit it.
    editor->model()->setData(editor->model()->index(2, QHPropertyOptionsModel::newColumn), "Someday");
    // Closing does the commit, and does it before close() returns, so the store is read straight
    // after without a wait.
    manager.window()->close();
    EXPECT_EQ(stored("Colour")->options, (QStringList { "Red", "Green", "Someday" }));
}

// The alert is built from its arguments alone, so no window or notes are needed.
TEST_F(PropertyManagerChanges, TheOptionRemovalQuestionFitsWhatIsLeft)
{
    const QHAlert only = QHPropertyOptionsEditor::removalAlert("X", 1, false, {});
    EXPECT_EQ(only.informativeText,
        "1 note has “X”, and there is no other option to move it to. Deleting it clears the value.");
    // With no options left there is no button to move the value, so Clear Value becomes index 0.
    // Code that acts on the answer has to allow for this shift.
    EXPECT_EQ(only.buttons, (QStringList { "Clear Value", "Cancel" }));
    const QHAlert many = QHPropertyOptionsEditor::removalAlert("Work", 2, true, { "Home" });
    // The third argument, true here, adds the closing sentence about the other options; it is
    // absent from the first alert.
    EXPECT_EQ(many.informativeText,
        "2 notes have “Work”. Move them to the option below, or clear the value. Each note keeps its other options.");
    EXPECT_EQ(many.buttons, (QStringList { "Move to Option", "Clear Value", "Cancel" }));
}
