/*
 * Exercises the form that asks for a template's parameter values, first alone, then inside a host
 * widget, then through the main window to the created note. Every test uses the template from
 * kickoff(), whose defaults are partly unusable on purpose. Values travel from the controls
 * through collectValues() to missingLabels(), which decides whether the create button warns or
 * goes on. The last test works on the shared collection store and model container, so it registers
 * its own temporary collection and removes it afterwards.
 */
#include "Quillhive/TemplateForm/QHTemplateParameterFormViewController.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "Quillhive/MainWindow/QHRootSplitViewController.h"
#include "Quillhive/Templates/QHTemplateManagerViewController.h"
#include "Quillhive/Widgets/QHMultiSelectButton.h"
#include "tests/Launch/QHAlertRecorder.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/support/QHTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The label is the name with its first letter raised, "owner" to "Owner", so tests can expect
// labels without listing them. The name must not be empty, since its first character is read.
QHTemplateParameter parameter(const QString &name, QHPropertyType type, bool required, const QString &defaultValue = {},
    const QStringList &options = {})
{
    QHTemplateParameter made;
    made.id = QUuid::createUuid();
    made.name = name;
    made.label = name.at(0).toUpper() + name.mid(1);
    made.type = type;
    made.required = required;
    made.defaultValue = defaultValue;
    made.options = options;
    return made;
}

QHTemplate kickoff()
{
    QHTemplate made;
    made.id = QUuid::createUuid();
    made.name = QStringLiteral("Kickoff");
    made.titleTemplate = QStringLiteral("Kickoff");
    // The brackets around the owner make leading and trailing blanks visible in the finished note.
    made.bodyTemplate = QStringLiteral("Owner: [{{owner}}]\nTeams: {{teams}}\nPhase: {{phase}}\nSigned: {{signed}}\n");
    // Three defaults do not fit their controls: "zz" and "Later" are no options, and "TRUE" is not
    // the exact text that ticks a checkbox. "due" is required but has no default and no place in
    // the body.
    made.parameters = {
        parameter("owner", QHPropertyType::text, true),
        parameter("teams", QHPropertyType::multiSelect, false, "a, c, zz", { "a", "b", "c" }),
        parameter("phase", QHPropertyType::singleSelect, true, "Later", { "Plan", "Ship" }),
        parameter("signed", QHPropertyType::checkbox, true, "TRUE"),
        parameter("due", QHPropertyType::date, true),
    };
    return made;
}

// Gives null both for an unknown name and for a control of another type, so asserting the result
// also checks which kind of control was built.
template <class Control> Control *control(const QHTemplateParameterFormViewController &form, const QString &name)
{
    return qobject_cast<Control *>(form.fieldMap().value(name));
}

} // namespace

TEST(TemplateForm, ControlsStartFromTheDefaultsAndRequiredValuesAreChecked)
{
    QHTemplateParameterFormViewController form(kickoff());
    EXPECT_EQ(form.title(), "Create from \u201cKickoff\u201d");
    ASSERT_TRUE(control<QHMultiSelectButton>(form, "teams"));
    // The unknown "zz" is dropped and the two real options keep their order.
    EXPECT_EQ(control<QHMultiSelectButton>(form, "teams")->orderedSelection(), QStringList({ "a", "c" }));
    // "Later" is no option, so the first one is selected. A required choice therefore starts with
    // a value and is not reported as missing.
    EXPECT_EQ(control<QComboBox>(form, "phase")->currentText(), "Plan");
    EXPECT_FALSE(control<QCheckBox>(form, "signed")->isChecked()) << "only \"true\" exactly ticks it";
    ASSERT_TRUE(control<QDateEdit>(form, "due"));

    QMap<QString, QString> values = form.collectValues();
    EXPECT_EQ(values.value("teams"), "a, c");
    EXPECT_EQ(values.value("signed"), "false");
    // Without a default, the date field starts at today.
    EXPECT_EQ(values.value("due"), QDate::currentDate().toString("yyyy-MM-dd"));
    // A required date never counts as missing; an unticked required checkbox and an empty text do.
    EXPECT_EQ(form.missingLabels(values), QStringList({ "Owner", "Signed" }));

    // Blanks alone count as missing, so the check trims, but the collected value keeps its blanks:
    // "  x " passes and is handed on as typed.
    const struct {
        QString owner;
        bool missing;
    } owners[] = { { "  ", true }, { "\n", true }, { "  x ", false } };
    control<QCheckBox>(form, "signed")->setChecked(true);
    for (const auto &owner : owners) {
        control<QLineEdit>(form, "owner")->setText(owner.owner);
        values = form.collectValues();
        EXPECT_EQ(form.missingLabels(values).contains("Owner"), owner.missing) << owner.owner.toStdString();
        EXPECT_EQ(values.value("owner"), owner.owner) << "values go on untrimmed";
    }
    // One missing field is named in a sentence; several become a bulleted list.
    EXPECT_EQ(QHTemplateParameterFormViewController::missingText({ "Owner" }),
        "\"Owner\" is required. Please fill it in before creating the note.");
    EXPECT_EQ(QHTemplateParameterFormViewController::missingText({ "Owner", "Signed" }),
        "The following required fields are empty:\n\n  \u2022 Owner\n  \u2022 Signed");
}

TEST(TemplateForm, CreateWithMissingFieldsWarnsAndFocusesTheFirst)
{
    QHAlertRecorder alerts;
    QWidget host;
    // The host is the parent and deletes the form when it leaves scope, so there is no delete
    // here.
    auto *form = new QHTemplateParameterFormViewController(kickoff(), &host);
    bool confirmed = false;
    form->onConfirm = [&confirmed](const QMap<QString, QString> &) { confirmed = true; };
    host.show();
    // A widget can hold keyboard focus only in the active window, and the focus check at the end
    // relies on that.
    QApplication::setActiveWindow(&host);
    // Focus starts on another field, so finding it on "owner" later shows that the form moved it.
    control<QComboBox>(*form, "phase")->setFocus();
    form->createButton()->click();
    ASSERT_EQ(alerts.alerts.size(), 1);
    EXPECT_EQ(alerts.alerts.first().messageText, "Missing Required Fields");
    EXPECT_TRUE(alerts.alerts.first().informativeText.contains("  \u2022 Owner\n  \u2022 Signed"));
    EXPECT_FALSE(confirmed);
    EXPECT_TRUE(host.isVisible()) << "the form stays open";
    // Focus may arrive only once events run, so the test waits up to a second. The result of the
    // wait is not used, because the next line reports a failure.
    QHEventWait::until([&] { return control<QLineEdit>(*form, "owner")->hasFocus(); }, 1000);
    EXPECT_TRUE(control<QLineEdit>(*form, "owner")->hasFocus());
}

TEST(TemplateForm, TheNewNotesFileCarriesTheValues)
{
    // Declared first and so destroyed last, after the window and the document controller that work
    // on its files.
    QTemporaryDir folder;
    const QHCollectionRecord record = QHCollectionStore::shared().registerCollection(QStringLiteral("Form"), std::nullopt,
        folder.path(), false, QHCollectionMode::quillhive, std::nullopt, false, false);
    // The new collection must be active in both the store and the model container before the
    // window opens, since the note is expected in its folder.
    QHCollectionStore::shared().setActive(record.id);
    QHModelContainer::shared().switchToCollection(record.id);
    QHAlertRecorder alerts;
    QHDocumentController documents;
    QHTemplateManagerViewController::registerWithMainWindow();
    {
        // The inner block closes the window before the shared template sheets are reset and the
        // collection is removed.
        QHDocumentWindowController window;
        window.show();
        window.rootSplitView()->useTemplate(kickoff());
        QHTemplateParameterFormViewController *form = nullptr;
        // The form opens in a window of its own, possibly after more events have run, so visible
        // top-level widgets are searched until it turns up or three seconds pass.
        ASSERT_TRUE(QHEventWait::until(
            [&] {
                for (QWidget *top : QApplication::topLevelWidgets()) {
                    if (auto *found = top->findChild<QHTemplateParameterFormViewController *>(); found && top->isVisible())
                        form = found;
                }
                return form != nullptr;
            },
            3000));
        EXPECT_EQ(form->window()->windowTitle(), "Create from \u201cKickoff\u201d");
        EXPECT_EQ(form->window()->width(), 480);
        // Five is the number of parameters in kickoff(); adding one there changes the expected
        // height.
        EXPECT_EQ(form->window()->height(), QHRootSplitViewController::parameterFormHeight(5));
        control<QLineEdit>(*form, "owner")->setText("  x ");
        control<QCheckBox>(*form, "signed")->setChecked(true);
        form->createButton()->click();
        const QString file = QDir(folder.path()).filePath("Kickoff.md");
        // The file takes its name from the title template and may be written after the click
        // returns, so the test waits for it.
        ASSERT_TRUE(QHEventWait::until([&] { return QFileInfo::exists(file); }, 5000));
        const QString text = QString::fromUtf8(QHTest::readFile(file));
        // Only the filled-in body is compared, which leaves room for other text in the file. The
        // two blanks before x and the one after it must survive.
        EXPECT_TRUE(text.contains("Owner: [  x ]\nTeams: a, c\nPhase: Plan\nSigned: true\n")) << text.toStdString();
        EXPECT_TRUE(alerts.alerts.isEmpty());
    }
    QHRootSplitViewController::setTemplateSheets({});
    QHCollectionStore::shared().remove(record.id);
}
