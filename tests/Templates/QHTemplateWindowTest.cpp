// The template sheets in the real main window, on a copy of the template fixture kept with the
// test's artifacts: New from Template makes a note from the chosen template, and Manage
// Templates writes a new template that the list shows at once.

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "Quillhive/MainWindow/QHRootSplitViewController.h"
#include "Quillhive/Templates/QHTemplateEditorSheet.h"
#include "Quillhive/Templates/QHTemplateManagerViewController.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/support/QHCollectionTestFiles.h"
#include "tests/support/QHTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Sets up a registered and active collection with the sample templates and a main window on top of
// it, then undoes the global changes on destruction. Each test passes its own scenario name, so
// their folders stay apart.
struct TemplateWindow {
    explicit TemplateWindow(const QString &scenario)
    {
        const QString artifacts = qEnvironmentVariableIsSet("QH_ARTIFACTS_DIR")
            ? qEnvironmentVariable("QH_ARTIFACTS_DIR")
            : QDir::current().filePath(QStringLiteral("artifacts"));
        folder = QDir(artifacts).filePath(QStringLiteral("Templates/") + scenario);
        // Clears what an earlier run left, since an old note or template would change the results.
        // The folder is not removed at the end, so its files can be looked at afterwards.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        QHCollectionTest::copyTree(QHTest::fixturePath(QStringLiteral("Templates")), folder);
        record = QHCollectionStore::shared().registerCollection(QStringLiteral("Templates"), std::nullopt, folder, false,
            QHCollectionMode::quillhive, std::nullopt, false, false);
        // The collection is made active and the model container switched to it before the window
        // is built, so the window starts on this collection.
        QHCollectionStore::shared().setActive(record.id);
        QHModelContainer::shared().switchToCollection(record.id);
        QHAlert::setPresenter([this](const QHAlert &alert) {
            // Only the message is kept. Returning 0 picks the first button at once, so no alert
            // can hold up the test.
            alerts.append(alert.messageText);
            return 0;
        });
        // Connects the template sheets to the main window's commands. It has to happen before a
        // test performs one.
        QHTemplateManagerViewController::registerWithMainWindow();
        window = std::make_unique<QHDocumentWindowController>();
        window->show();
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
        // Waits two seconds at most and ignores the outcome, so a platform that does not activate
        // the window does not fail here.
        QHEventWait::until([&] { return window->isActiveWindow(); }, 2000);
    }
    ~TemplateWindow()
    {
        // The window goes first, while the presenter and the collection it may still use are in
        // place. The presenter captures this object and must be cleared before it is gone.
        window.reset();
        QHRootSplitViewController::setTemplateSheets({});
        QHAlert::setPresenter({});
        QHCollectionStore::shared().remove(record.id);
    }

    QHRootSplitViewController &root() const { return *window->rootSplitView(); }

    // Looks through the top-level widgets, because the sheet sits in a dialog of its own. Hidden
    // ones are skipped, so null means that no sheet is open.
    QHTemplateManagerViewController *sheet() const
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *found = top->findChild<QHTemplateManagerViewController *>(); found && top->isVisible())
                return found;
        }
        return nullptr;
    }

    QString folder;
    QHCollectionRecord record;
    // Constructed before the window is created and destroyed after it, because the destructor
    // resets the window first.
    QHDocumentController documents;
    QStringList alerts;
    std::unique_ptr<QHDocumentWindowController> window;
};

} // namespace

TEST(TemplateWindow, NewFromTemplateMakesTheNoteOfTheChosenTemplate)
{
    TemplateWindow w(QStringLiteral("new-from-template"));
    ASSERT_TRUE(w.root().validateNoteCommand(QStringLiteral("newFromTemplate:")));
    ASSERT_TRUE(w.root().performNoteCommand(QStringLiteral("newFromTemplate:")));
    QHTemplateManagerViewController *picker = nullptr;
    // The condition stores what it finds, so picker is set as soon as the wait succeeds.
    ASSERT_TRUE(QHEventWait::until([&] { return (picker = w.sheet()) != nullptr; }, 3000));
    EXPECT_EQ(picker->mode(), QHTemplateManagerViewController::Mode::picker);
    EXPECT_EQ(picker->window()->windowTitle(), "Choose a Template");
    EXPECT_EQ(picker->window()->size(), QSize(520, 420));
    // Rows can only be selected once the list has arrived from its background reading.
    ASSERT_TRUE(QHEventWait::until([&] { return picker->isLoaded(); }, 5000));
    picker->tableView()->selectRow(1);
    ASSERT_EQ(picker->templates()[1].name, "Meeting Notes");
    picker->primaryButton()->click();

    // The note takes its name from the template's title and not from "Meeting Notes". On 5 March
    // 2024 it would be "Meeting 2024-03-05.md".
    const QString file = QDir(w.folder).filePath(
        QStringLiteral("Meeting %1.md").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    ASSERT_TRUE(QHEventWait::until([&] { return QFileInfo::exists(file); }, 5000)) << file.toStdString();
    const QString text = QString::fromUtf8(QHTest::readFile(file));
    EXPECT_TRUE(text.contains(QStringLiteral("## Attendees\n\n## Notes\n"))) << text.toStdString();
    // An alert is answered silently, so a problem reported that way would otherwise go unnoticed.
    // Its text is printed on failure.
    EXPECT_TRUE(w.alerts.isEmpty()) << w.alerts.join(u'\n').toStdString();
}

TEST(TemplateWindow, ManageTemplatesWritesANewTemplateAndListsItAtOnce)
{
    TemplateWindow w(QStringLiteral("manage-templates"));
    ASSERT_TRUE(w.root().performNoteCommand(QStringLiteral("manageTemplates:")));
    QHTemplateManagerViewController *manager = nullptr;
    ASSERT_TRUE(QHEventWait::until([&] { return (manager = w.sheet()) != nullptr; }, 3000));
    EXPECT_EQ(manager->window()->windowTitle(), "Templates");
    manager->toolbarButtons()[0]->click();
    QHTemplateEditorSheet *editor = manager->editorSheet();
    ASSERT_TRUE(editor);
    editor->nameField()->setText(QStringLiteral("Standup"));
    editor->saveButton()->click();
    // The editor closes during the click itself, whereas the list is read again in the background
    // and needs the wait below.
    EXPECT_EQ(manager->editorSheet(), nullptr);
    // The three copied templates and the new one make four.
    ASSERT_TRUE(QHEventWait::until([&] { return manager->templates().size() == 4; }, 5000));

    QStringList names;
    for (const QHTemplate &noteTemplate : manager->templates())
        names.append(noteTemplate.name);
    EXPECT_EQ(names, QStringList({ "Journal", "Meeting Notes", "Project Kickoff", "Standup" }));
    // "Standup" sorts last, so index 3 is the new template, and its id gives the name of the file
    // that must exist.
    const QUuid id = manager->templates()[3].id;
    EXPECT_TRUE(QFileInfo::exists(
        QDir(w.folder).filePath(".templates/" + id.toString(QUuid::WithoutBraces).toUpper() + ".json")));
}
