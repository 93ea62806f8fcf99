/*
 * Drives the template editor sheet the way a user would and checks what ends up in its working
 * template or in the saved result. The fixture copies template files to a temporary folder, points
 * the documents directory there, loads one template and opens it in a shown sheet. Edits pass from
 * the controls in the parameter table to workingTemplate(), and saveClicked() hands the template
 * to onSave, which the fixture records. Controls are rebuilt when rows change, so the tests fetch
 * them again instead of keeping pointers.
 */
#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Collections/QHTemplateStore.h"
#include "Quillhive/Sidebar/QHIconPickerPopover.h"
#include "Quillhive/Templates/QHTemplateEditorSheet.h"
#include "Quillhive/Templates/QHTemplateOptionsPopover.h"

#include "tests/support/QHCollectionTestFiles.h"
#include "tests/support/QHTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

const QUuid kickoffID("7E3A0000-0000-4000-8000-000000000003");

// The fixture's "Project Kickoff" in a shown sheet; saves are recorded.
class KickoffSheet : public ::testing::Test {
protected:
    // The order matters: files are copied, then the documents directory is redirected, and only
    // then is the template loaded, since the load is dereferenced without a check.
    void SetUp() override
    {
        QHCollectionTest::copyTree(QHTest::fixturePath("Templates"), folder.path());
        QHCollectionPath::setOverrideDocumentsDirectory(folder.path());
        kickoff = *QHTemplateStore::shared().load(kickoffID);
        sheet = std::make_unique<QHTemplateEditorSheet>(kickoff);
        // Saving only stores the template in the test object; it stays empty until saveClicked()
        // has run, which the tests assert before reading it.
        sheet->onSave = [this](const QHTemplate &noteTemplate) { saved = noteTemplate; };
        sheet->show();
    }
    // The override is global, so it is lifted before the temporary folder disappears and later
    // tests could look there.
    void TearDown() override { QHCollectionPath::setOverrideDocumentsDirectory(std::nullopt); }

    QTableWidget *table() const { return sheet->parameterTable(); }
    // The control open in a cell: the table's editor there.
    template <typename T> T *control(int row, int column) const
    {
        // Null when the cell has no open control or one of another type.
        return qobject_cast<T *>(table()->cellWidget(row, column));
    }
    // A cell without an item reads as empty text instead of crashing the test.
    QString shown(int row, int column) const
    {
        return table()->item(row, column) ? table()->item(row, column)->text() : QString();
    }

    // Members are destroyed in reverse order, so the folder outlives the sheet.
    QTemporaryDir folder;
    QHTemplate kickoff;
    std::unique_ptr<QHTemplateEditorSheet> sheet;
    std::optional<QHTemplate> saved;
};

} // namespace

TEST_F(KickoffSheet, RowsTakeTheFormOfTheirType)
{
    // Columns run: name, label, type, options or auto-tag, default, required. The tests address
    // cells by these numbers.
    ASSERT_EQ(table()->rowCount(), 4);
    EXPECT_EQ(control<QComboBox>(0, 2)->currentText(), "Single Select");
    EXPECT_EQ(control<QPushButton>(0, 3)->text(), "Edit (3)…");
    EXPECT_EQ(shown(0, 4), "Plan");
    // The default of a choice parameter is picked among its options in the popover, so its cell
    // cannot be typed in.
    EXPECT_FALSE(table()->item(0, 4)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(control<QCheckBox>(0, 5)->isChecked());
    EXPECT_TRUE(control<QCheckBox>(2, 3)->isChecked());
    EXPECT_EQ(control<QCheckBox>(2, 3)->text(), "Auto-tag");
    // The email parameter shows as Text and keeps its type.
    EXPECT_EQ(control<QComboBox>(3, 2)->currentText(), "Text");
    EXPECT_EQ(shown(3, 3), "—");
    EXPECT_TRUE(table()->item(3, 4)->flags() & Qt::ItemIsEditable);
    // Nine types are offered and email is not shown as one of them, which is why that row reads
    // "Text".
    EXPECT_EQ(control<QComboBox>(3, 2)->count(), 9);

    sheet->saveClicked();
    ASSERT_TRUE(saved);
    // Saving without an edit must return the parameters unchanged, including the email type that
    // the list shows as Text.
    EXPECT_EQ(saved->parameters, kickoff.parameters);
}

TEST_F(KickoffSheet, ATypeChangeKeepsTheOptionsForLater)
{
    QComboBox *type = control<QComboBox>(0, 2);
    type->setCurrentIndex(0);
    // setCurrentIndex() does not emit activated(), the signal for a choice made by the user, so
    // the test sends it itself.
    emit type->activated(0);
    EXPECT_EQ(shown(0, 3), "—");
    EXPECT_TRUE(table()->item(0, 4)->flags() & Qt::ItemIsEditable);

    // Fetched again, because the type change may have replaced the control. Going back to single
    // select brings back the three options and the default "Plan".
    type = control<QComboBox>(0, 2);
    const int single = int(QHTemplateEditorSheet::offeredTypes().indexOf(QHPropertyType::singleSelect));
    type->setCurrentIndex(single);
    emit type->activated(single);
    EXPECT_EQ(control<QPushButton>(0, 3)->text(), "Edit (3)…");
    EXPECT_EQ(shown(0, 4), "Plan");
}

TEST_F(KickoffSheet, OptionsComeBackFromThePopoverOnDone)
{
    control<QPushButton>(1, 3)->click();
    QHTemplateOptionsPopover *popover = sheet->optionsPopover();
    ASSERT_TRUE(popover);
    // Rows 0 and 1 are the current defaults, "Design" and "Web".
    EXPECT_EQ(popover->defaultRows(), QList<int>({ 0, 1 }));
    popover->addOption();
    // Three options exist, so the added one is row 3. It is named and ticked as a default before
    // Done passes the list back, giving four options and "Design, Web, QA".
    popover->commitOption(3, "QA");
    popover->defaultToggled(3, true);
    popover->doneClicked();
    EXPECT_EQ(control<QPushButton>(1, 3)->text(), "Edit (4)…");
    EXPECT_EQ(shown(1, 4), "Design, Web, QA");
}

TEST_F(KickoffSheet, NamesAreMadeVariablesAndSaveKeepsAnOpenEdit)
{
    // Letters become lower case and each blank or other sign an underscore, so "My Param 2" turns
    // into "my_param_2" and "Due Date!" keeps an underscore at its end.
    table()->item(3, 0)->setText("My Param 2");
    EXPECT_EQ(shown(3, 0), "my_param_2");
    EXPECT_EQ(QHTemplateEditorSheet::variableName("Due Date!"), "due_date_");

    table()->setFocus();
    table()->setCurrentCell(3, 1);
    table()->editItem(table()->item(3, 1));
    QLineEdit *field = nullptr;
    // The open cell editor is a child of the viewport; the visibility test passes over line edits
    // that are not in use.
    for (QLineEdit *candidate : table()->viewport()->findChildren<QLineEdit *>()) {
        if (candidate->isVisible())
            field = candidate;
    }
    ASSERT_TRUE(field);
    field->setText("  Lead  ");
    // Neither Return nor a change of focus comes before this call, so saving itself has to commit
    // the open editor. The label arrives trimmed.
    sheet->saveClicked();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->parameters[3].name, "my_param_2");
    EXPECT_EQ(saved->parameters[3].label, "Lead");
}

TEST_F(KickoffSheet, AddedParametersAreNumberedAndSelected)
{
    // Without a template the sheet starts a new one, with no rows and no icon.
    QHTemplateEditorSheet fresh(std::nullopt);
    fresh.show();
    EXPECT_EQ(fresh.parameterTable()->rowCount(), 0);
    EXPECT_FALSE(fresh.selectedIconSymbol());
    fresh.addParameter();
    fresh.addParameter();
    ASSERT_EQ(fresh.workingTemplate().parameters.size(), 2);
    EXPECT_EQ(fresh.workingTemplate().parameters[1].name, "param2");
    EXPECT_EQ(fresh.workingTemplate().parameters[1].label, "Parameter 2");
    EXPECT_EQ(fresh.workingTemplate().parameters[1].type, QHPropertyType::text);
    EXPECT_EQ(fresh.parameterTable()->selectionModel()->selectedRows().value(0).row(), 1);

    // With no row selected, removing does nothing, so the count stays at two.
    fresh.parameterTable()->clearSelection();
    fresh.removeParameter();
    EXPECT_EQ(fresh.workingTemplate().parameters.size(), 2);
    fresh.parameterTable()->selectRow(0);
    fresh.removeParameter();
    // The new number is the row count plus one: removing the first row leaves one, so the next
    // parameter is param2 again.
    fresh.addParameter();
    EXPECT_EQ(fresh.workingTemplate().parameters[1].name, "param2");
}

TEST_F(KickoffSheet, ResetToDefaultInTheIconPickerSavesNoIcon)
{
    QHTemplateEditorSheet meeting(QHTemplateStore::shared().load(QUuid("7E3A0000-0000-4000-8000-000000000001")));
    std::optional<QHTemplate> result;
    meeting.onSave = [&](const QHTemplate &noteTemplate) { result = noteTemplate; };
    meeting.show();
    EXPECT_EQ(meeting.selectedIconSymbol(), "person.2");
    meeting.iconButton()->click();
    ASSERT_TRUE(meeting.iconPickerPopover());
    // Calls the picker's callback directly with no symbol and no second value, as a reset does.
    meeting.iconPickerPopover()->onSelection(std::nullopt, std::nullopt);
    meeting.saveClicked();
    ASSERT_TRUE(result);
    // No icon must be stored as nullopt, not as the earlier "person.2".
    EXPECT_EQ(result->icon, std::nullopt);
}

TEST_F(KickoffSheet, ControlsAreTheTablesEditorsAndActOnTheRowTheyCarry)
{
    // Open editors of the table, not widgets set into its cells, each with its row as its tag.
    for (int row = 0; row < 4; ++row) {
        for (const int column : { 2, 5 }) {
            QWidget *editor = table()->cellWidget(row, column);
            ASSERT_TRUE(editor) << row << "," << column;
            EXPECT_TRUE(table()->isPersistentEditorOpen(table()->model()->index(row, column)));
            EXPECT_EQ(editor->parentWidget(), table()->viewport());
            // Handlers find their parameter through this row property, so a stale value would
            // change the wrong one.
            EXPECT_EQ(editor->property("row").toInt(), row);
        }
    }
    // Text cells have no control until they are edited; the email parameter's Default opens a field.
    EXPECT_EQ(table()->cellWidget(3, 3), nullptr);
    table()->setCurrentCell(3, 4);
    table()->editItem(table()->item(3, 4));
    QLineEdit *field = qobject_cast<QLineEdit *>(table()->cellWidget(3, 4));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->property("row").toInt(), 3);
    field->setText("  lead@example.com ");
    // Moving to another cell closes the editor and commits its text, which loses the blanks around
    // it.
    table()->setCurrentCell(0, 0);
    EXPECT_EQ(sheet->workingTemplate().parameters[3].defaultValue, "lead@example.com");

    // After a removal the rows' controls are built again and carry their new rows.
    const QHTemplateParameter second = kickoff.parameters[1];
    table()->selectRow(0);
    sheet->removeParameter();
    ASSERT_EQ(table()->rowCount(), 3);
    QCheckBox *required = control<QCheckBox>(0, 5);
    ASSERT_TRUE(required);
    EXPECT_EQ(required->property("row").toInt(), 0);
    // Set to the opposite of its present state, because setChecked() with the same value emits
    // nothing.
    required->setChecked(!second.required);
    EXPECT_EQ(sheet->workingTemplate().parameters[0].id, second.id);
    EXPECT_EQ(sheet->workingTemplate().parameters[0].required, !second.required);
    // The auto-tag row was row 2 and is now row 1.
    QCheckBox *autoTag = control<QCheckBox>(1, 3);
    ASSERT_TRUE(autoTag);
    autoTag->setChecked(false);
    EXPECT_FALSE(sheet->workingTemplate().parameters[1].autoTagNote);
    // A tag that no longer names a parameter changes nothing.
    const QList<QHTemplateParameter> before = sheet->workingTemplate().parameters;
    sheet->paramRequiredChanged(3, true);
    sheet->autoTagToggled(-1, true);
    sheet->paramTypeChanged(7, QHPropertyType::number);
    sheet->editOptionsClicked(3);
    EXPECT_EQ(sheet->workingTemplate().parameters, before);
    EXPECT_FALSE(sheet->optionsPopover());
}

TEST_F(KickoffSheet, TheFormScrollsWhenTheSheetIsShorterThanItsRows)
{
    QScrollArea *form = sheet->formScrollArea();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isAncestorOf(sheet->nameField()));
    EXPECT_TRUE(form->isAncestorOf(table()));
    // The save button sits outside the scroll area, so it stays in reach however short the sheet
    // gets.
    EXPECT_FALSE(form->isAncestorOf(sheet->saveButton()));
    EXPECT_FALSE(form->verticalScrollBar()->isVisible());
    // Smaller than its minimum, as a small screen would make it: the rows scroll, the bar stays.
    sheet->setMinimumSize(0, 0);
    sheet->resize(760, 400);
    // Gives the event loop time to lay out the smaller sheet before the scroll bar is read.
    QTest::qWait(50);
    EXPECT_TRUE(form->verticalScrollBar()->isVisible());
    EXPECT_GT(form->verticalScrollBar()->maximum(), 0);
    // The table keeps a usable height of at least 180 instead of being squeezed, and this is what
    // makes the form scroll.
    EXPECT_GE(table()->height(), 180);
    EXPECT_TRUE(sheet->saveButton()->isVisible());
}
