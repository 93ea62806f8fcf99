// Notes without a file yet, the name a document shows, the save panel, and which kind of window a
// document is given, with stand-in openers for the two kinds.

#include "QHDocumentTestSupport.h"

#include "QHPlatform/QHXdgFolders.h"
#include "Quillhive/Documents/QHDocumentWindowOpeners.h"
#include "Quillhive/Documents/QHWindowController.h"

#include <QFileDialog>
#include <QWidget>

using namespace QHDocumentTest;

namespace {

// The tests compare this path as a string with the ones the document reports, so it is cleaned
// first: a doubled or trailing slash would otherwise fail an equal path.
QString notesFolder()
{
    return QDir::cleanPath(QHXdgFolders::documentsDirectory() + QStringLiteral("/Quillhive"));
}

// The document is not read from anything, so it starts without a file. The text goes in through
// edit, which also counts a change, so there is something to save.
std::unique_ptr<QHDocument> untitled(const QString &text)
{
    auto document = std::make_unique<QHDocument>();
    edit(*document, text);
    return document;
}

// Records what it was asked; windows it makes are plain widgets.
struct FakeOpeners final : QHMainWindowOpener, QHEditorOnlyWindowOpener {
    // The two flags are separate answers: one says whether a launch window is there, the other
    // whether it accepts the document. Together they let a test set up a window that is there but
    // refuses.
    bool launchWindowExists = false;
    bool launchWindowTakes = true;
    QStringList calls;
    QWidget workspace;
    QWidget externalWindow;
    bool hasExternalWindow = false;

    static void give(QHDocument &document)
    {
        document.addWindowController(new QHWindowController(new QWidget));
    }
    // The return value says that a launch window exists, not that it took the document. With
    // exists true and takes false it returns true while the document has no window controller.
    bool attachToLaunchWindow(QHDocument &document) override
    {
        calls.append(QStringLiteral("launch"));
        if (launchWindowExists && launchWindowTakes)
            give(document);
        return launchWindowExists;
    }
    void makeDocumentWindow(QHDocument &document) override
    {
        calls.append(QStringLiteral("main"));
        give(document);
    }
    // This gives the document no controller. It hands back a widget the test can look at, to see
    // whether the caller showed it.
    QWidget *openInFirstMainWindow(const QString &path) override
    {
        calls.append(QStringLiteral("workspace ") + QFileInfo(path).fileName());
        return &workspace;
    }
    void openWindow(QHDocument &document, const QString &path) override
    {
        calls.append(QStringLiteral("editor-only ") + QFileInfo(path).fileName());
        give(document);
    }
    // The lookup is not recorded in calls, so a test can ask for an empty list when an existing
    // window was found.
    QWidget *windowForExternalFile(const QString &) override { return hasExternalWindow ? &externalWindow : nullptr; }
};

// One object is registered in both roles, so the calls to either land in a single list and their
// order can be compared. The destructor unregisters it, so later tests do not meet it.
struct OpenersRegistered {
    std::shared_ptr<FakeOpeners> openers = std::make_shared<FakeOpeners>();
    OpenersRegistered()
    {
        QHMainWindowOpener::setRegistered(openers);
        QHEditorOnlyWindowOpener::setRegistered(openers);
    }
    ~OpenersRegistered()
    {
        QHMainWindowOpener::setRegistered(nullptr);
        QHEditorOnlyWindowOpener::setRegistered(nullptr);
    }
};

} // namespace

TEST(QHDocumentUntitled, ANewNoteIsSavedUnderItsIdentityInTheNotesFolderAndShowsUntitled)
{
    const auto document = untitled(QStringLiteral("# First thoughts\n"));
    EXPECT_EQ(document->displayName(), QStringLiteral("Untitled"));
    ASSERT_EQ(save(*document), nullptr);

    // An assertion, because the next lines dereference the identity; the save has to have given
    // the note one.
    ASSERT_TRUE(document->noteID);
    const QString expected
        = notesFolder() + u'/' + document->noteID->toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".md");
    EXPECT_EQ(document->fileURL(), expected);
    // Just the end is compared, since the front matter with the identity stands before the text.
    EXPECT_TRUE(QHTest::readFile(expected).endsWith("# First thoughts\n"));
    EXPECT_EQ(QHFileFrontMatter::parseDocument(QString::fromUtf8(QHTest::readFile(expected))).frontMatter.id,
        *document->noteID);
    EXPECT_EQ(document->fileType(), QHDocumentTypes::markdown);
    EXPECT_TRUE(document->isNewNoteCreatedHere);
    // The file is named after the identity, yet the name shown must not become that identifier.
    EXPECT_EQ(document->displayName(), QStringLiteral("Untitled"));

    // One that has an identity keeps it, also when an autosave gives it its file.
    const QUuid id = QUuid::createUuid();
    const auto known = untitled(QStringLiteral("text\n"));
    known->noteID = id;
    ASSERT_EQ(autosave(*known), nullptr);
    EXPECT_EQ(known->fileURL(), notesFolder() + u'/' + id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".md"));
    EXPECT_EQ(known->noteID, id);
}

TEST(QHDocumentUntitled, NewNoteFilesNeverLeaveTheNotesFolder)
{
    const QUuid id = QUuid::createUuid();
    const QString idText = id.toString(QUuid::WithoutBraces).toUpper();
    // The names cover separators, leading dots and nothing usable. "a/b" loses its slash and gives
    // ab.md, "../../outside" ends up as outside.md directly in the folder, and "///" leaves no
    // name, so the identity is used as it is for an empty one.
    const struct {
        QString name;
        QString file;
    } cases[] = {
        { QStringLiteral("Plan"), QStringLiteral("Plan.md") },
        { QString(), idText + QStringLiteral(".md") },
        { QStringLiteral("../../outside"), QStringLiteral("outside.md") },
        { QStringLiteral("a/b"), QStringLiteral("ab.md") },
        { QStringLiteral(".hidden"), QStringLiteral("hidden.md") },
        { QStringLiteral("///"), idText + QStringLiteral(".md") },
    };
    for (const auto &c : cases)
        EXPECT_EQ(QHDocument::fileURLForNoteNamed(c.name, id), notesFolder() + u'/' + c.file) << c.name.toStdString();
}

TEST(QHDocumentUntitled, TheSavePanelTakesMarkdownInTheNotesFolder)
{
    QHTestCollection collection;
    const auto document = open(place(collection.folder.path(), QStringLiteral("note.md"), QStringLiteral("Plan.md")));
    QFileDialog panel;
    // With Qt's own dialog the settings can be read back from the widget without depending on the
    // desktop's file dialog.
    panel.setOption(QFileDialog::DontUseNativeDialog);
    document->prepareSavePanel(panel);
    EXPECT_EQ(panel.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(panel.nameFilters(), QStringList { QStringLiteral("Markdown (*.md)") });
    EXPECT_EQ(panel.defaultSuffix(), QStringLiteral("md"));
    EXPECT_EQ(QDir::cleanPath(panel.directory().absolutePath()), notesFolder());
    EXPECT_EQ(QFileInfo(panel.selectedFiles().value(0)).fileName(), QStringLiteral("Plan.md"));

    // A second panel, so the name left in the first cannot pass for the one proposed here.
    QFileDialog blank;
    blank.setOption(QFileDialog::DontUseNativeDialog);
    untitled(QString())->prepareSavePanel(blank);
    EXPECT_EQ(QFileInfo(blank.selectedFiles().value(0)).fileName(), QStringLiteral("Untitled.md"));
}

// Each row gives the exact sequence of calls. A note asks the launch window first and falls back
// to a main window when it got none; an outside file goes straight to the editor-only opener even
// while a launch window would take it.
TEST(QHDocumentUntitled, EachDocumentGetsItsKindOfWindow)
{
    QHTestCollection collection;
    const QString notePath = place(collection.folder.path(), QStringLiteral("note.md"));
    QTemporaryDir outside;
    const QString plainPath = outside.filePath(QStringLiteral("readme.md"));
    QHTest::writeFile(plainPath, "# Readme\n");

    const struct {
        const char *what;
        QString path;
        bool launchWindowExists;
        bool launchWindowTakes;
        QStringList calls;
    } cases[] = {
        { "an outside file", plainPath, true, true, { QStringLiteral("editor-only readme.md") } },
        { "a note at launch", notePath, true, true, { QStringLiteral("launch") } },
        { "a note the launch window refuses", notePath, true, false, { QStringLiteral("launch"), QStringLiteral("main") } },
        { "a note later", notePath, false, true, { QStringLiteral("launch"), QStringLiteral("main") } },
    };
    for (const auto &c : cases) {
        // Registered anew for each row, so the recorded calls start empty.
        OpenersRegistered registered;
        registered.openers->launchWindowExists = c.launchWindowExists;
        registered.openers->launchWindowTakes = c.launchWindowTakes;
        const auto document = open(c.path);
        document->makeWindowControllers();
        EXPECT_EQ(registered.openers->calls, c.calls) << c.what;
        // Exactly one controller shows that the fallback does not add a second window once the
        // launch window has taken the note.
        EXPECT_EQ(document->windowControllers().size(), 1) << c.what;
    }
}

TEST(QHDocumentUntitled, ShowingADocumentWithoutWindowsFindsItsWindow)
{
    QHTestCollection collection;
    const QString notePath = place(collection.folder.path(), QStringLiteral("note.md"));
    QTemporaryDir outside;
    const QString plainPath = outside.filePath(QStringLiteral("readme.md"));
    QHTest::writeFile(plainPath, "# Readme\n");
    OpenersRegistered registered;
    FakeOpeners &openers = *registered.openers;

    // The document is a temporary and is gone after this statement. The workspace widget belongs
    // to the openers, so its visibility can still be checked.
    open(notePath)->showWindows();
    EXPECT_EQ(openers.calls, QStringList { QStringLiteral("workspace note.md") });
    EXPECT_TRUE(openers.workspace.isVisible());

    openers.calls.clear();
    openers.hasExternalWindow = true;
    open(plainPath)->showWindows();
    // The window already open for the file is reused, so no opener is asked to make another.
    EXPECT_TRUE(openers.calls.isEmpty());
    EXPECT_TRUE(openers.externalWindow.isVisible());

    openers.hasExternalWindow = false;
    // Kept in a variable this time, because its window controllers are counted after the call.
    const auto again = open(plainPath);
    again->showWindows();
    EXPECT_EQ(openers.calls, QStringList { QStringLiteral("editor-only readme.md") });
    EXPECT_EQ(again->windowControllers().size(), 1);
}
