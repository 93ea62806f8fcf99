// The collection menu's flows on real folders: new collections and their welcome note, the survey
// of an existing folder, and removing the active collection from the registry.

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "Quillhive/SidebarOutline/QHCollectionActions.h"
#include "Quillhive/SidebarOutline/QHSidebarSources.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "tests/support/QHCollectionTestFiles.h"
#include "tests/support/QHTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using Actions = QHCollectionActions;

// Creates the missing parent folders first, so a test can name a nested file directly.
void touch(const QString &path, const QByteArray &bytes = "text")
{
    QDir().mkpath(QFileInfo(path).path());
    QHCollectionTest::writeBytes(path, bytes);
}

// Records the requested switches without carrying them out, so a test can see which collection the
// actions moved to.
class Switches : public QHSidebarSources {
public:
    bool canSwitchCollections() override { return true; }
    void switchCollection(const QHCollectionRecord &record) override { switched.append(record); }
    QList<QHCollectionRecord> switched;
};

// Runs the check on the next modal dialog once it is shown.
template <class Dialog> void onNextModal(std::function<void(Dialog *)> check)
{
    // Polls every 10 ms until the active modal widget is of the wanted type. It must be called
    // before the call that opens the dialog, since that call blocks and the timers fire inside the
    // dialog's own event loop. The check has to close the dialog, or the blocked call does not
    // return.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [check, poll] {
        if (auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget()))
            check(dialog);
        else
            QTimer::singleShot(10, *poll);
    };
    QTimer::singleShot(0, *poll);
}

} // namespace

TEST(CollectionActions, NewFolderNamesAreCleanedToOneComponent)
{
    QTemporaryDir parent;
    QString error;
    const auto notes = Actions::makeCollectionFolder(parent.path(), QStringLiteral(" Notes "), &error);
    ASSERT_TRUE(notes);
    EXPECT_EQ(*notes, parent.filePath(QStringLiteral("Notes")));
    // The slash is removed, not read as a path, so "a/b" makes the single folder "ab".
    EXPECT_EQ(Actions::makeCollectionFolder(parent.path(), QStringLiteral("a/b"), &error),
        parent.filePath(QStringLiteral("ab")));
    EXPECT_FALSE(Actions::makeCollectionFolder(parent.path(), QStringLiteral(".."), &error));
    EXPECT_FALSE(Actions::makeCollectionFolder(parent.path(), QStringLiteral("   "), &error));
    // A refused name returns no path and leaves error empty, so a caller has to test the returned
    // value and not the message.
    EXPECT_TRUE(error.isEmpty());
    QStringList made = QDir(parent.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // The default sort compares character codes, which puts the capital N of "Notes" before "ab".
    // The list also shows that the refused names left no folder behind.
    made.sort();
    EXPECT_EQ(made, (QStringList { QStringLiteral("Notes"), QStringLiteral("ab") }));

    // An existing folder of the name is used; its welcome note is never replaced.
    ASSERT_TRUE(Actions::writeWelcomeNote(*notes));
    const QString welcome = QDir(*notes).filePath(QStringLiteral("Welcome.md"));
    const QByteArray written = QHCollectionTest::readBytes(welcome);
    const auto document = QHFileFrontMatter::parseDocument(QString::fromUtf8(written));
    EXPECT_EQ(document.frontMatter.title, QStringLiteral("Welcome"));
    EXPECT_EQ(document.body, QStringLiteral("# Welcome to Quillhive\nStart typing here\u2026\n"));
    // Asking again for a name that exists returns the same path and is no error.
    EXPECT_EQ(Actions::makeCollectionFolder(parent.path(), QStringLiteral("Notes"), &error), *notes);
    EXPECT_FALSE(Actions::writeWelcomeNote(*notes));
    EXPECT_EQ(QHCollectionTest::readBytes(welcome), written);
}

TEST(CollectionActions, SurveyOfAnExistingFolder)
{
    // Holds the marks of two applications at once; the Obsidian folder is enough for the result,
    // whatever else is there.
    QTemporaryDir vault;
    touch(vault.filePath(QStringLiteral(".obsidian/app.json")));
    touch(vault.filePath(QStringLiteral("logseq/config.edn")));
    const auto obsidian = Actions::surveyExistingFolder(vault.path());
    EXPECT_TRUE(obsidian.isObsidianVault);

    QTemporaryDir plain;
    for (const char *name : { "a.md", "b.md", "sub/c.MD" })
        touch(plain.filePath(QString::fromLatin1(name)), "# no id\n");
    // Left out of the count below: the survey goes down into sub but not into the hidden folder,
    // so 3 files and not 4.
    touch(plain.filePath(QStringLiteral(".hidden/d.md")));
    const auto three = Actions::surveyExistingFolder(plain.path());
    EXPECT_FALSE(three.isObsidianVault);
    EXPECT_TRUE(three.hasMarkdownFiles);
    // The files are Markdown but have no front matter block, which is a separate finding from
    // hasMarkdownFiles.
    EXPECT_FALSE(three.hasFrontMatterKey);
    EXPECT_EQ(three.fileCount, 3);

    QTemporaryDir own;
    touch(own.filePath(QStringLiteral("n.md")),
        "---\nid: 5A1D0000-0000-4000-8000-000000000001\ncreated: 2026-01-01T00:00:00Z\nqh-favourite: true\n---\nx\n");
    EXPECT_TRUE(Actions::surveyExistingFolder(own.path()).hasFrontMatterKey);

    // 60 files are more than the survey counts. It stops at fileCountLimit, so a count equal to
    // the limit means at least that many.
    QTemporaryDir many;
    for (int i = 0; i < 60; ++i)
        touch(many.filePath(QStringLiteral("n%1.txt").arg(i)));
    const auto capped = Actions::surveyExistingFolder(many.path());
    EXPECT_EQ(capped.fileCount, Actions::fileCountLimit);
    EXPECT_FALSE(capped.hasMarkdownFiles);
}

TEST(CollectionActions, ContinueNeedsTheRiskCheckbox)
{
    bool checked = false;
    // Installed before confirmExistingFiles(), which blocks until the box is closed.
    onNextModal<QMessageBox>([&](QMessageBox *box) {
        EXPECT_TRUE(box->informativeText().startsWith(QStringLiteral("This folder has 3+ existing file(s).")));
        QPushButton *continueButton = qobject_cast<QPushButton *>(box->buttons().value(0));
        ASSERT_TRUE(continueButton);
        EXPECT_EQ(continueButton->text(), QStringLiteral("Continue"));
        EXPECT_FALSE(continueButton->isEnabled());
        // The button follows the checkbox both ways: ticking enables it and clearing disables it
        // again, so a tick that is taken back does not count.
        box->checkBox()->setChecked(true);
        EXPECT_TRUE(continueButton->isEnabled());
        box->checkBox()->setChecked(false);
        EXPECT_FALSE(continueButton->isEnabled());
        box->checkBox()->setChecked(true);
        checked = true;
        continueButton->click();
    });
    EXPECT_TRUE(Actions::confirmExistingFiles(3, nullptr));
    // Shows that the box was really opened and checked, and that the true above came from the
    // click.
    EXPECT_TRUE(checked);
}

TEST(CollectionActions, FallbackEntriesAndNameConfirmation)
{
    QHCollectionRecord a, b, c;
    a.id = QUuid::createUuid();
    b.id = QUuid::createUuid();
    c.id = QUuid::createUuid();
    c.isDefault = true;
    // The default collection wins although b comes earlier in the list.
    EXPECT_EQ(Actions::fallbackCollection({ a, b, c }, a.id)->id, c.id);
    // Without a default, the first collection other than the removed one is taken. With no other
    // left, as in the next case, there is no result.
    EXPECT_EQ(Actions::fallbackCollection({ a, b }, a.id)->id, b.id);
    EXPECT_FALSE(Actions::fallbackCollection({ a }, a.id));

    const QString name = QStringLiteral("Caf\u00e9");
    EXPECT_TRUE(Actions::confirmsName(name, name));
    // The same name spelled with a plain e and a combining accent. Both forms are canonically
    // equivalent, so they must match, while a difference in case or a trailing space must not.
    EXPECT_TRUE(Actions::confirmsName(QStringLiteral("Cafe\u0301"), name));
    EXPECT_FALSE(Actions::confirmsName(QStringLiteral("caf\u00e9"), name));
    EXPECT_FALSE(Actions::confirmsName(name + u' ', name));
    EXPECT_FALSE(Actions::confirmsName(QString(), name));

    QTemporaryDir folder;
    touch(folder.filePath(QStringLiteral("sub/one.md")));
    touch(folder.filePath(QStringLiteral("sub/two.md")));
    touch(folder.filePath(QStringLiteral(".hidden")));
    EXPECT_EQ(Actions::countEntries(folder.path()), 3);

    // Only a path under the home folder is shortened; others come back as they are.
    EXPECT_EQ(Actions::abbreviatedPath(QDir::homePath() + QStringLiteral("/Notes/x")), QStringLiteral("~/Notes/x"));
    EXPECT_EQ(Actions::abbreviatedPath(QStringLiteral("/srv/notes")), QStringLiteral("/srv/notes"));
}

TEST(CollectionActions, DisconnectKeepsFilesAndDeleteTrashesTheFolder)
{
    QHCollectionStore &store = QHCollectionStore::shared();
    store.ensureDefaultCollection();
    // Remembered as the collection that both actions below should fall back to.
    const QUuid defaultID = *store.activeCollectionID();
    auto switches = std::make_shared<Switches>();
    QHSidebarSources::setRegistered(switches);
    int answer = 0;
    // Alerts are answered by this function instead of a person. It reads answer by reference, so
    // assigning answer later changes the reply to the next alert.
    QHAlert::setPresenter([&](const QHAlert &) { return answer; });

    const QString kept = QHTest::homeDir() + QStringLiteral("/Kept");
    touch(kept + QStringLiteral("/note.md"), "---\nbytes\n");
    // Read before the disconnect, to compare the file byte for byte afterwards.
    const QByteArray bytes = QHCollectionTest::readBytes(kept + QStringLiteral("/note.md"));
    const auto keptRecord = store.registerCollection(
        QStringLiteral("Kept"), std::nullopt, kept, false, QHCollectionMode::quillhive, std::nullopt, false, false);
    // The actions take no collection as argument but work on the active one, so it has to be set
    // first.
    store.setActive(keptRecord.id);
    // Reply 1 backs out and both collections stay registered; reply 0 below goes through with it.
    answer = 1;
    Actions::disconnectActiveCollection(nullptr);
    EXPECT_EQ(store.collections().size(), 2);
    answer = 0;
    Actions::disconnectActiveCollection(nullptr);
    EXPECT_EQ(store.collections().size(), 1);
    EXPECT_EQ(QHCollectionTest::readBytes(kept + QStringLiteral("/note.md")), bytes);
    // Only the confirmed disconnect asked for a switch; the one that was backed out of did not.
    ASSERT_EQ(switches->switched.size(), 1);
    EXPECT_EQ(switches->switched[0].id, defaultID);

    const QString doomed = QHTest::homeDir() + QStringLiteral("/Doomed");
    touch(doomed + QStringLiteral("/note.md"));
    const auto doomedRecord = store.registerCollection(
        QStringLiteral("Doomed"), std::nullopt, doomed, false, QHCollectionMode::quillhive, std::nullopt, false, false);
    store.setActive(doomedRecord.id);
    // The name in other case, then with a trailing space, leaves the button off; the exact name
    // turns it on.
    onNextModal<QInputDialog>([](QInputDialog *dialog) {
        auto *field = dialog->findChild<QLineEdit *>();
        QPushButton *ok = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
        // The button state is checked after each text, since it must follow the field while typing
        // and not only at the end.
        field->setText(QStringLiteral("doomed"));
        EXPECT_FALSE(ok->isEnabled());
        field->setText(QStringLiteral("Doomed "));
        EXPECT_FALSE(ok->isEnabled());
        field->setText(QStringLiteral("Doomed"));
        EXPECT_TRUE(ok->isEnabled());
        ok->click();
    });
    // Blocks in the name dialog, so the handler above has to be in place before it. The registry
    // is back to the default collection afterwards.
    Actions::deleteActiveCollection(nullptr);
    EXPECT_EQ(store.collections().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(doomed));
    // The folder is moved with its content, not erased: the note is found under the user's trash,
    // whose place follows XDG_DATA_HOME.
    const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files/Doomed/note.md");
    EXPECT_TRUE(QFileInfo::exists(trash)) << trash.toStdString();
    EXPECT_EQ(switches->switched.size(), 2);

    // The presenter refers to a local variable and, like the registered sources, outlives the test
    // unless it is reset, so both are cleared before returning.
    QHAlert::setPresenter({});
    QHSidebarSources::setRegistered(nullptr);
}
