/*
 * Drives the template manager sheet, in its manager and picker modes, and the template editor
 * against real files in a temporary folder. The fixture points the documents directory at that
 * folder and replaces alerts with a recorder, so a test can answer a question without anyone
 * clicking. A test copies the sample templates if it needs them, calls show(), which waits until
 * the list has been read, and then acts on the controller. Because the list is read off the main
 * thread, a step that changes it goes through reloaded(), which waits for the templatesApplied
 * signal before anything is checked.
 */
#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Collections/QHTemplateStore.h"
#include "Quillhive/Templates/QHTemplateEditorSheet.h"
#include "Quillhive/Templates/QHTemplateManagerViewController.h"
#include "Quillhive/Widgets/QHAlert.h"

#include "tests/support/QHCollectionTestFiles.h"
#include "tests/support/QHTestSupport.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using Mode = QHTemplateManagerViewController::Mode;

namespace {

// The id of "Meeting Notes" in the copied fixture. One test compares the chosen template with it,
// and another loads that template straight from the store.
const QUuid meetingID("7E3A0000-0000-4000-8000-000000000001");

// A copy of the template fixture as the active collection; alerts are recorded and answered.
class TemplateSheets : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come before a controller is made, because the store then works under this folder,
        // in its .templates subfolder.
        QHCollectionPath::setOverrideDocumentsDirectory(folder.path());
        QHAlert::setPresenter([this](const QHAlert &alert) {
            alerts.append(alert);
            // The number is an index into the alert's buttons. With "Delete" and "Cancel", 0
            // confirms and 1 declines.
            return answer;
        });
    }
    void TearDown() override
    {
        // The presenter captures this fixture, so it must be gone before the fixture is destroyed.
        QHAlert::setPresenter({});
        QHCollectionPath::setOverrideDocumentsDirectory(std::nullopt);
    }

    // Call this before show(), so that the first reading of the list already finds the three
    // templates.
    void copyFixture() { QHCollectionTest::copyTree(QHTest::fixturePath("Templates"), folder.path()); }

    // The controller in a shown window-modal dialog, as the main window wraps it.
    QHTemplateManagerViewController *show(Mode mode)
    {
        // A second show() in the same test destroys the previous dialog together with the
        // controller inside it, so pointers from the earlier call must not be used afterwards.
        dialog = std::make_unique<QDialog>();
        auto *layout = new QVBoxLayout(dialog.get());
        // Made first and put into the sheet afterwards, as the main window does.
        auto *controller = new QHTemplateManagerViewController(mode);
        layout->addWidget(controller);
        dialog->resize(520, 420);
        // No event loop runs between this call and the next checks, so a result from the reading
        // thread cannot have been delivered yet.
        dialog->show();
        // The list is read off the main thread: nothing is shown before it arrives.
        EXPECT_FALSE(controller->isLoaded());
        EXPECT_FALSE(controller->emptyStateLabel()->isVisible());
        EXPECT_TRUE(QTest::qWaitFor([&] { return controller->isLoaded(); }, 5000));
        return controller;
    }

    // Runs the step, then waits until the list it changed is shown.
    template <typename Step> void reloaded(QHTemplateManagerViewController &controller, Step step)
    {
        // The spy exists before the step runs, so a signal sent during the step itself is counted.
        // wait() only sees later signals, which is why the count is tested first.
        QSignalSpy applied(&controller, &QHTemplateManagerViewController::templatesApplied);
        step();
        EXPECT_TRUE(applied.count() > 0 || applied.wait(5000));
    }

    // Names in the order the controller lists them, so comparing the result also checks the
    // sorting.
    QStringList names(const QHTemplateManagerViewController &controller) const
    {
        QStringList shown;
        for (const QHTemplate &noteTemplate : controller.templates())
            shown.append(noteTemplate.name);
        return shown;
    }

    // Selects by name rather than by row. An unknown name gives -1 and fails the assertion, but
    // that leaves only this function; the calling test goes on.
    void select(QHTemplateManagerViewController &controller, const QString &name)
    {
        const int row = int(names(controller).indexOf(name));
        ASSERT_GE(row, 0) << name.toStdString();
        controller.tableView()->selectRow(row);
    }

    QTemporaryDir folder;
    // Declared after the folder and therefore destroyed before it, so the sheet is gone when the
    // files are removed.
    std::unique_ptr<QDialog> dialog;
    QList<QHAlert> alerts;
    // Starts at 0, so a test that sets nothing confirms with the first button.
    int answer = 0;
};

} // namespace

TEST_F(TemplateSheets, AnEmptyCollectionShowsTheTextOfEachMode)
{
    const struct {
        Mode mode;
        const char *text;
    } cases[] = {
        { Mode::manager, "No templates yet.\nClick + above to create your first template." },
        { Mode::picker, "No templates yet.\nOpen the Template Manager (File ▸ Manage Templates) to create one." },
    };
    // Each pass calls show() again, which replaces the dialog of the pass before.
    for (const auto &c : cases) {
        QHTemplateManagerViewController *controller = show(c.mode);
        EXPECT_EQ(controller->emptyStateLabel()->text(), QString::fromUtf8(c.text));
        EXPECT_TRUE(controller->emptyStateLabel()->isVisible());
        EXPECT_FALSE(controller->tableView()->isVisible());
        EXPECT_EQ(dialog->windowTitle(), c.mode == Mode::picker ? "Choose a Template" : "Templates");
        if (c.mode == Mode::picker) {
            EXPECT_FALSE(controller->primaryButton()->isEnabled());
            EXPECT_EQ(controller->secondaryButton()->text(), "Cancel");
            // Cancel has to close the surrounding dialog, not just hide the controller within it.
            controller->secondaryButton()->click();
            EXPECT_FALSE(dialog->isVisible());
        } else {
            EXPECT_EQ(controller->primaryButton()->text(), "Done");
            // The manager has no second button at all, so callers must expect null in this mode.
            EXPECT_EQ(controller->secondaryButton(), nullptr);
            // Other tests press these by position: 0 opens the editor for a new template and 2
            // duplicates the selected one.
            EXPECT_EQ(controller->toolbarButtons().size(), 4);
        }
    }
}

TEST_F(TemplateSheets, TheFirstRowIsSelectedOnAppearingAndRowsShowIconsAndDescriptions)
{
    copyFixture();
    QHTemplateManagerViewController *picker = show(Mode::picker);
    EXPECT_EQ(names(*picker), QStringList({ "Journal", "Meeting Notes", "Project Kickoff" }));
    // value(0) yields an invalid index with row -1 when nothing is selected, so a missing
    // selection fails the comparison instead of reading past the end of the list.
    EXPECT_EQ(picker->tableView()->selectionModel()->selectedRows().value(0).row(), 0);
    EXPECT_TRUE(picker->primaryButton()->isEnabled());
    EXPECT_EQ(picker->tableView()->rowHeight(0), 56);

    const QHTemplate &journal = picker->templates()[0];
    const QHTemplate &meeting = picker->templates()[1];
    // The stored description of "Journal" is three spaces, as the manager's table shows further
    // down. The picker's text treats such blanks as no description.
    EXPECT_EQ(QHTemplateManagerViewController::shownDescription(journal), "No description");
    EXPECT_EQ(QHTemplateManagerViewController::shownDescription(meeting), "Agenda, attendees and action items");
    EXPECT_EQ(QHTemplateManagerViewController::shownSymbol(journal), "doc.text");
    EXPECT_EQ(QHTemplateManagerViewController::shownSymbol(meeting), "person.2");

    // Replaces the picker's dialog, so picker, journal and meeting are not used from here on.
    QHTemplateManagerViewController *manager = show(Mode::manager);
    QAbstractItemModel *model = manager->tableView()->model();
    EXPECT_EQ(model->columnCount(), 3);
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), "Description");
    // The manager shows the description as stored: blanks stay blanks.
    EXPECT_EQ(model->index(0, 2).data().toString(), "   ");
    EXPECT_EQ(model->index(2, 1).data().toString(), "Work");
    EXPECT_TRUE(manager->tableView()->alternatingRowColors());
}

TEST_F(TemplateSheets, DuplicateMakesACopyWithANewIdAndFreshDates)
{
    copyFixture();
    QHTemplateManagerViewController *manager = show(Mode::manager);
    select(*manager, "Meeting Notes");
    // Kept as a copy, because the reload replaces the controller's list.
    const QHTemplate source = manager->templates()[1];
    // One second of slack lets a creation date that was cut to whole seconds still pass the
    // comparison below.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    reloaded(*manager, [&] { manager->toolbarButtons()[2]->click(); });

    EXPECT_EQ(names(*manager), QStringList({ "Journal", "Meeting Notes", "Meeting Notes Copy", "Project Kickoff" }));
    QHTemplate copy = manager->templates()[2];
    EXPECT_NE(copy.id, source.id);
    EXPECT_GE(copy.createdDate, before);
    EXPECT_EQ(copy.modifiedDate, copy.createdDate);
    // The id, the name and both dates are expected to differ. Setting them back to the source's
    // values lets one comparison show that the rest was carried over.
    copy.id = source.id;
    copy.name = source.name;
    copy.createdDate = source.createdDate;
    copy.modifiedDate = source.modifiedDate;
    EXPECT_EQ(copy, source);
    // The selection stays on its row.
    EXPECT_EQ(manager->tableView()->selectionModel()->selectedRows().value(0).row(), 1);
}

TEST_F(TemplateSheets, DeleteAsksFirstAndRemovesTheSelectedTemplate)
{
    copyFixture();
    QHTemplateManagerViewController *manager = show(Mode::manager);
    select(*manager, "Journal");
    // 1 answers "Cancel". The question must be asked, yet the list must keep its three templates.
    answer = 1;
    manager->deleteTemplate();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].messageText, "Delete Template?");
    EXPECT_EQ(alerts[0].informativeText, "Are you sure you want to delete \"Journal\"? This cannot be undone.");
    EXPECT_EQ(alerts[0].buttons, QStringList({ "Delete", "Cancel" }));
    EXPECT_EQ(manager->templates().size(), 3);

    answer = 0;
    // Row 0 held "Journal". Once it is removed, "Meeting Notes" moves up into row 0 and is the
    // selected one.
    reloaded(*manager, [&] { manager->deleteTemplate(); });
    EXPECT_EQ(names(*manager), QStringList({ "Meeting Notes", "Project Kickoff" }));
    // The row index stays, so the selection rests on the next template.
    EXPECT_EQ(manager->tableView()->selectionModel()->selectedRows().value(0).row(), 0);
}

TEST_F(TemplateSheets, FailedDuplicateAndDeleteShowTheError)
{
    copyFixture();
    QHTemplateManagerViewController *manager = show(Mode::manager);
    select(*manager, "Journal");
    // Gone behind the sheet's back: the removal fails.
    QFile::remove(QHTemplateStore::shared().fileURL(manager->templates()[0].id));
    answer = 0;
    manager->deleteTemplate();
    // The first alert is the confirmation, answered with "Delete", and the second reports the
    // failed removal.
    ASSERT_EQ(alerts.size(), 2);
    EXPECT_FALSE(alerts[1].messageText.isEmpty());

    // A file where the folder should be: nothing can be written.
    QDir(folder.path() + "/.templates").removeRecursively();
    QHTest::writeFile(folder.path() + "/.templates", "x");
    manager->duplicateTemplate();
    // Duplicating asks no question, so the error is the only alert added to the two before.
    EXPECT_EQ(alerts.size(), 3);
}

TEST_F(TemplateSheets, UseTemplateDismissesTheSheetBeforeHandingItOn)
{
    copyFixture();
    QHTemplateManagerViewController *picker = show(Mode::picker);
    select(*picker, "Meeting Notes");
    std::optional<QHTemplate> used;
    // Starts as true, so the final check passes only if the callback ran and found the dialog
    // hidden.
    bool shownWhenUsed = true;
    picker->onUseTemplate = [&](const QHTemplate &noteTemplate) {
        used = noteTemplate;
        shownWhenUsed = dialog->isVisible();
    };
    // Return in the table has to act like the primary button, with the focus still on the list.
    QTest::keyClick(picker->tableView(), Qt::Key_Return);
    ASSERT_TRUE(used);
    EXPECT_EQ(used->id, meetingID);
    EXPECT_FALSE(shownWhenUsed);
}

TEST_F(TemplateSheets, ASaveMadeElsewhereReloadsTheOpenList)
{
    copyFixture();
    QHTemplateManagerViewController *picker = show(Mode::picker);
    QHTemplate added = picker->templates()[0];
    // With a new id the save adds a fourth template instead of overwriting "Journal".
    added.id = QUuid::createUuid();
    added.name = "Agenda";
    // Saved through the shared store and not through the picker, so the reload has to come from
    // the store's change reaching the open sheet.
    reloaded(*picker, [&] { QHTemplateStore::shared().save(added); });
    EXPECT_EQ(names(*picker), QStringList({ "Agenda", "Journal", "Meeting Notes", "Project Kickoff" }));
}

TEST_F(TemplateSheets, OnlyTheLatestReadingOfTheListIsShown)
{
    copyFixture();
    QHTemplateManagerViewController *picker = show(Mode::picker);
    ASSERT_EQ(picker->templates().size(), 3);

    // Read again, then again after the collection changed: the answer to the first is dropped.
    QTemporaryDir other;
    picker->templatesDidChange();
    QHCollectionPath::setOverrideDocumentsDirectory(other.path());
    // Made after the first request but before the event loop runs again. An answer to that first
    // request would still be counted here.
    QSignalSpy applied(picker, &QHTemplateManagerViewController::templatesApplied);
    picker->templatesDidChange();
    ASSERT_TRUE(applied.wait(5000));
    // Leaves time for a late first answer to arrive. If it were applied, the count would be 2 and
    // the three old templates could reappear.
    QTest::qWait(300);
    EXPECT_EQ(applied.count(), 1);
    EXPECT_TRUE(picker->templates().isEmpty());
    EXPECT_TRUE(picker->emptyStateLabel()->isVisible());
}

TEST_F(TemplateSheets, ThePickersEmptyTextSpansTheList)
{
    QHTemplateManagerViewController *picker = show(Mode::picker);
    const QLabel *label = picker->emptyStateLabel();
    ASSERT_TRUE(label->isVisible());
    // Across the sheet rather than wrapped in a narrow column in its middle, and never widening it.
    EXPECT_GE(label->width(), picker->width() - 4);
    EXPECT_EQ(label->alignment(), Qt::AlignCenter);
    // 520 is the width show() gave the dialog. A label that demanded room for its longest line
    // would push it wider.
    EXPECT_EQ(dialog->width(), 520);
    EXPECT_LE(picker->minimumSizeHint().width(), 520);
}

TEST_F(TemplateSheets, NewTemplateIsSavedToItsFileAndShownAtOnce)
{
    QHTemplateManagerViewController *manager = show(Mode::manager);
    // The fixture was not copied, so this also covers the first save into a collection without
    // templates.
    manager->toolbarButtons()[0]->click();
    QHTemplateEditorSheet *editor = manager->editorSheet();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->windowTitle(), "New Template");
    EXPECT_EQ(editor->titleTemplateField()->text(), "{{title}}");
    EXPECT_EQ(editor->bodyEditor()->toPlainText(), "# {{title}}\n\n{{cursor}}");
    EXPECT_EQ(editor->size(), QSize(760, 760));

    editor->nameField()->setText("Standup");
    reloaded(*manager, [&] { editor->saveButton()->click(); });
    EXPECT_EQ(manager->editorSheet(), nullptr);
    EXPECT_EQ(names(*manager), QStringList({ "Standup" }));
    // The file is named after the id in capitals without braces, in the form
    // 7E3A0000-0000-4000-8000-000000000001.json. QUuid writes lower case, hence toUpper().
    const QUuid id = manager->templates()[0].id;
    EXPECT_TRUE(QFileInfo::exists(
        folder.path() + "/.templates/" + id.toString(QUuid::WithoutBraces).toUpper() + ".json"));
}

TEST_F(TemplateSheets, AFailedSaveKeepsTheEditorOpenWithItsFields)
{
    QHTemplateManagerViewController *manager = show(Mode::manager);
    // A plain file now occupies the folder's path, so the save has nowhere to write.
    QHTest::writeFile(folder.path() + "/.templates", "x");
    manager->newTemplate();
    // A QPointer turns null when the sheet is deleted, so the second assertion can detect a closed
    // and destroyed editor without touching freed memory.
    QPointer<QHTemplateEditorSheet> editor = manager->editorSheet();
    ASSERT_TRUE(editor);
    editor->nameField()->setText("Standup");
    editor->bodyEditor()->setPlainText("kept");
    editor->saveClicked();
    QCoreApplication::processEvents();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(manager->editorSheet(), editor.data());
    EXPECT_EQ(editor->nameField()->text(), "Standup");
    EXPECT_EQ(editor->bodyEditor()->toPlainText(), "kept");
    EXPECT_EQ(alerts.size(), 1);
    EXPECT_TRUE(manager->templates().isEmpty());

    // Cancel still closes it.
    editor->cancelButton()->click();
    EXPECT_EQ(manager->editorSheet(), nullptr);
}

TEST_F(TemplateSheets, EditorSaveKeepsWhatItDoesNotEditAndTrimsTheRest)
{
    copyFixture();
    const std::optional<QHTemplate> meeting = QHTemplateStore::shared().load(meetingID);
    ASSERT_TRUE(meeting);
    // The editor runs without a manager here. onSave receives the template it built, and nothing
    // is written to disk.
    QHTemplateEditorSheet editor(meeting);
    EXPECT_EQ(editor.windowTitle(), "Edit Template");
    std::optional<QHTemplate> saved;
    editor.onSave = [&](const QHTemplate &noteTemplate) { saved = noteTemplate; };

    // A blank name is refused.
    editor.nameField()->setText("  \n ");
    editor.saveClicked();
    // The name is trimmed before it is judged, so blanks and a line break count as empty and
    // onSave is not called.
    EXPECT_FALSE(saved);

    editor.nameField()->setText("  Weekly  ");
    // The description is handed over exactly as typed, while the name and the category lose their
    // outer blanks.
    editor.descriptionField()->setText("  as typed ");
    editor.categoryField()->setText("  Work  ");
    editor.saveClicked();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->name, "Weekly");
    EXPECT_EQ(saved->description, "  as typed ");
    EXPECT_EQ(saved->category, "Work");
    EXPECT_EQ(saved->id, meeting->id);
    EXPECT_EQ(saved->createdDate, meeting->createdDate);
    EXPECT_EQ(saved->tags, meeting->tags);
    EXPECT_EQ(saved->propertyDefaults, meeting->propertyDefaults);
    EXPECT_EQ(saved->icon, meeting->icon);
    EXPECT_GT(saved->modifiedDate, meeting->modifiedDate);

    editor.descriptionField()->clear();
    editor.categoryField()->clear();
    // The same editor can save again. Emptied optional fields become nullopt, not empty strings.
    editor.saveClicked();
    EXPECT_EQ(saved->description, std::nullopt);
    EXPECT_EQ(saved->category, std::nullopt);
}
