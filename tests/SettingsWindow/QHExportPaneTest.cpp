// The Export tab: the rows under the schedule switch, the collections row, the frequency caption,
// the folder dialog, the last export's phrase and the sharing choices.

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHPlatform/QHFolderBookmark.h"
#include "Quillhive/SettingsWindow/ExportSettingsView.h"
#include "tests/NoteFiles/QHNoteServiceTestSupport.h"
#include "tests/SettingsWindow/QHSettingsPaneFixture.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLocale>
#include <QPushButton>

namespace {

// Checks the Export settings pane: which rows are visible, what each control stores and which
// captions follow. A test sets up the settings, opens a pane, works its controls, and reads the
// result both from the settings object and from the labels. The folder dialog is replaced through
// a chooser shared by all panes, which the fixture saves at the start and puts back at the end.
// The default locale is fixed to US English, so text that depends on it does not vary with the
// machine.
class Export : public SettingsPane {
protected:
    Export() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~Export() override { ExportSettingsView::folderChooser() = saved; }

    ExportSettingsView *open()
    {
        ExportSettingsView *pane = make<ExportSettingsView>();
        pane->show();
        return pane;
    }
    // The first label that matches by text or accessible name decides. The accessible name matters
    // for a folder path, whose drawn text may be shortened. False means either that the label is
    // hidden or that there is none, and visibility is judged relative to the pane.
    static bool shows(QWidget *pane, const QString &text)
    {
        for (QLabel *label : pane->findChildren<QLabel *>())
            if (label->text() == text || label->accessibleName() == text)
                return label->isVisibleTo(pane);
        return false;
    }

    ExportSettingsView::FolderChooser saved = ExportSettingsView::folderChooser();
    PostedNames posted;
};

} // namespace

TEST_F(Export, TheRowsFollowTheSwitchWithTheirDefaults)
{
    ExportSettingsView *pane = open();
    QStringList sections;
    for (QGroupBox *box : pane->findChildren<QGroupBox *>())
        if (!box->title().isEmpty())
            sections.append(box->title());
    EXPECT_EQ(sections, QStringList({ "Manual Export", "Scheduled Export", "Sharing" }));
    EXPECT_TRUE(shows(pane,
        QStringLiteral("Use File → Export Collection… to export the current collection as a portable zip archive of "
                       "clean markdown files.")));
    QCheckBox *enabled = switchNamed(pane, QStringLiteral("Enable scheduled export"));
    EXPECT_FALSE(enabled->isChecked());
    auto *frequency = findNamed<QComboBox>(pane, QStringLiteral("Frequency"));
    // While the schedule is off its rows exist but are hidden, so the combo box can be found and
    // kept for the checks after the click.
    EXPECT_FALSE(frequency->isVisibleTo(pane));
    EXPECT_FALSE(shows(pane, QStringLiteral("No folder selected")));
    EXPECT_TRUE(switchNamed(pane, QStringLiteral("Strip tags"))->isChecked());
    EXPECT_TRUE(switchNamed(pane, QStringLiteral("Flatten backlinks to plain text"))->isChecked());
    EXPECT_EQ(findNamed<QComboBox>(pane, QStringLiteral("Tasks"))->currentText(), QStringLiteral("Strip metadata"));

    enabled->click();
    EXPECT_TRUE(settings->scheduledExportEnabled());
    EXPECT_TRUE(frequency->isVisibleTo(pane));
    EXPECT_TRUE(shows(pane, QStringLiteral("No folder selected")));
    EXPECT_EQ(frequency->currentText(), QStringLiteral("Weekly"));
    EXPECT_TRUE(shows(pane, QStringLiteral("Exports once per week when the app is open")));
    EXPECT_EQ(findNamed<QComboBox>(pane, QStringLiteral("Keep recent exports"))->currentText(), QStringLiteral("5"));
    // Guards the loop below, which would pass without checking anything if the pane had no labels.
    EXPECT_FALSE(pane->findChildren<QLabel *>().isEmpty());
    // No export has run yet, so no visible label may claim one.
    for (QLabel *label : pane->findChildren<QLabel *>())
        EXPECT_FALSE(label->isVisibleTo(pane) && label->text().startsWith(QStringLiteral("Last export: ")));
    EXPECT_TRUE(posted.names.isEmpty()) << "export settings post nothing";

    // "When Quitting" changes the caption at once; a count written by hand selects no choice.
    frequency->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the test sends it by hand.
    emit frequency->activated(2);
    EXPECT_EQ(settings->exportFrequency(), QHExportFrequency::onQuit);
    EXPECT_TRUE(shows(pane, QStringLiteral("Exports every time you quit the app")));
    settings->setExportRetentionCount(7);
    // The box follows the setting without a refresh from the test. Seven is not among its choices,
    // so nothing is selected, and the next check shows that the pane does not write a choice of
    // its own over it.
    EXPECT_EQ(findNamed<QComboBox>(pane, QStringLiteral("Keep recent exports"))->currentIndex(), -1);
    EXPECT_EQ(settings->exportRetentionCount(), 7);
}

TEST_F(Export, IncludeAllCollectionsShowsOnlyWithTwoCollections)
{
    // The collections row sits under the schedule, so the schedule must be on before its
    // visibility says anything about the number of collections.
    settings->setScheduledExportEnabled(true);
    const QHTestCollection one;
    // The store is shared by the whole process and may already hold other collections, so the
    // expectations depend on the count instead of assuming one.
    const qsizetype registered = QHCollectionStore::shared().collections().size();
    ExportSettingsView *pane = open();
    QCheckBox *all = switchNamed(pane, QStringLiteral("Include all collections"));
    EXPECT_EQ(all->isVisibleTo(pane), registered >= 2);
    {
        // The second collection lasts only to the end of this block, which lets the test see the
        // row appear and go away again.
        const QHTestCollection two;
        pane->refresh();
        EXPECT_TRUE(all->isVisibleTo(pane));
        EXPECT_FALSE(all->isChecked());
        all->click();
        EXPECT_TRUE(settings->exportAllCollections());
    }
    // With two or more collections registered beforehand, the row rightly stays visible after the
    // block, so there is nothing to check.
    if (registered < 2) {
        pane->refresh();
        EXPECT_FALSE(all->isVisibleTo(pane));
        EXPECT_TRUE(settings->exportAllCollections()) << "the stored value stays";
    }
}

TEST_F(Export, ACancelledDialogChangesNothingAndAChosenFolderIsStoredAndShown)
{
    settings->setScheduledExportEnabled(true);
    ExportSettingsView *pane = open();
    QPushButton *choose = findNamed<QPushButton>(pane, QStringLiteral("Choose…"));
    // An empty optional is how the chooser reports a cancelled dialog.
    ExportSettingsView::folderChooser() = [](QWidget *) { return std::optional<QString>(); };
    // Turning the schedule on has already written a setting; clearing the list leaves only what
    // the click writes.
    written.clear();
    choose->click();
    EXPECT_TRUE(written.isEmpty());
    EXPECT_EQ(settings->exportDestinationBookmark(), std::nullopt);
    EXPECT_TRUE(shows(pane, QStringLiteral("No folder selected")));
    // A folder that cannot be kept (gone meanwhile) stores nothing either.
    ExportSettingsView::folderChooser() = [this](QWidget *) { return std::optional(dir.filePath(QStringLiteral("gone"))); };
    choose->click();
    EXPECT_TRUE(written.isEmpty());
    EXPECT_EQ(pane->destinationPath(), QString());

    // The slash makes this two nested folders, both created by mkpath, and the length gives the
    // label a reason to shorten the path.
    const QString folder = dir.filePath(QStringLiteral("a rather long folder name for exports/of the notes"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ExportSettingsView::folderChooser() = [folder](QWidget *) { return std::optional(folder); };
    choose->click();
    // Exactly one key is written, once: the bookmark. The path itself is obtained by resolving it.
    EXPECT_EQ(written, QStringList({ "exportDestinationBookmark" }));
    ASSERT_TRUE(settings->exportDestinationBookmark());
    EXPECT_EQ(QHFolderBookmark::resolve(*settings->exportDestinationBookmark())->path, folder);
    EXPECT_EQ(pane->destinationPath(), folder);
    EXPECT_TRUE(shows(pane, folder)) << "the whole path, shortened in the middle where it must be";

    // A pane shown later reads the folder from the stored bookmark.
    ExportSettingsView *again = open();
    EXPECT_EQ(again->destinationPath(), folder);
}

TEST_F(Export, TheLastExportReadsAsAPhraseAndTheSharingChoicesAreStored)
{
    settings->setScheduledExportEnabled(true);
    // The extra minute puts the date safely past two full days: 48 hours and 1 minute ago reads as
    // "2 days ago".
    settings->setLastScheduledExportDate(QDateTime::currentDateTimeUtc().addDays(-2).addSecs(-60));
    ExportSettingsView *pane = open();
    EXPECT_TRUE(shows(pane, QStringLiteral("Last export: 2 days ago")));

    auto *tasks = findNamed<QComboBox>(pane, QStringLiteral("Tasks"));
    tasks->setCurrentIndex(2);
    emit tasks->activated(2);
    switchNamed(pane, QStringLiteral("Strip tags"))->click();
    EXPECT_EQ(settings->sharingTaskMode(), QHMarkdownToHTML::TaskExportMode::stripLines);
    EXPECT_FALSE(settings->sharingStripTags());
    // The mode is stored as a plain number, here the same as the chosen index, so reordering the
    // modes would change the meaning of stored values.
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("sharingTaskMode")), 2);
    EXPECT_TRUE(posted.names.isEmpty());
}
