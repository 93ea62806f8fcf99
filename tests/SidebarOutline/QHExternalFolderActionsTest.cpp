// The External Files section's checks and new files, on real folders.

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHPlatform/QHXdgFolders.h"
#include "Quillhive/SidebarOutline/QHSidebarContextMenus.h"
#include "tests/support/QHCollectionTestFiles.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using External = QHExternalFolderActions;

// A usable folder gives nullopt, a refused one the text to show. Each protected place is tried as
// the folder itself, a folder inside it and a folder above it.
TEST(ExternalFolderActions, CollectionsAndTheDataFolderAreRefused)
{
    QHCollectionStore &store = QHCollectionStore::shared();
    const QString home = QHTest::homeDir();
    const QString notes = home + QStringLiteral("/Notes");
    QDir().mkpath(notes + QStringLiteral("/inner"));
    QDir().mkpath(home + QStringLiteral("/Notes2"));
    QDir().mkpath(home + QStringLiteral("/Outside"));
    // Only Notes is registered. Notes2 and Outside merely exist, so nothing but their paths could
    // get them refused.
    store.registerCollection(
        QStringLiteral("Notes"), std::nullopt, notes, false, QHCollectionMode::quillhive, std::nullopt, false, false);
    const QString inside = QStringLiteral("That folder is inside a Quillhive collection. Files there are already "
                                          "Quillhive notes \u2014 choose a folder outside your collections.");
    const QString data = QStringLiteral("That\u2019s Quillhive\u2019 own data folder. Choose a different folder.");
    EXPECT_EQ(External::rejection(notes), inside);
    EXPECT_EQ(External::rejection(notes + QStringLiteral("/inner")), inside);
    EXPECT_EQ(External::rejection(home),
        QStringLiteral(
            "That folder contains a Quillhive collection (\u201cNotes\u201d). Choose a folder that doesn\u2019t "
            "hold a collection."));
    // A sibling whose name only extends the collection's is fine.
    EXPECT_EQ(External::rejection(home + QStringLiteral("/Notes2")), std::nullopt);
    EXPECT_EQ(External::rejection(home + QStringLiteral("/Outside")), std::nullopt);
    const QString dataFolder = QHXdgFolders::applicationDataDirectory();
    QDir().mkpath(dataFolder + QStringLiteral("/sub"));
    EXPECT_EQ(External::rejection(dataFolder), data);
    EXPECT_EQ(External::rejection(dataFolder + QStringLiteral("/sub")), data);
    // The folder above the data folder gets the same text as the data folder itself.
    EXPECT_EQ(External::rejection(QFileInfo(dataFolder).path()), data);
}

TEST(ExternalFolderActions, NewFileNamesAndKinds)
{
    using T = External::FileType;
    // Outer spaces go, and a known extension is cut whatever its letter case.
    EXPECT_EQ(External::cleanedFileName(QStringLiteral("  Notes.TXT ")), QStringLiteral("Notes"));
    // Separators and the colon become dashes, so a typed name cannot lead into another folder.
    EXPECT_EQ(External::cleanedFileName(QStringLiteral("a/b\\c:d.markdown")), QStringLiteral("a-b-c-d"));
    EXPECT_EQ(External::cleanedFileName(QStringLiteral("plan.biked")), QStringLiteral("plan"));
    // ".2" is not a known extension, so it stays part of the name.
    EXPECT_EQ(External::cleanedFileName(QStringLiteral("v1.2")), QStringLiteral("v1.2"));
    EXPECT_EQ(External::offered({}), (QList<T> { T::markdown, T::bike, T::biked }));
    // png brings no kind of its own, while bike brings both bike and biked. An empty list, as
    // above, offers all three.
    EXPECT_EQ(External::offered({ QStringLiteral("bike"), QStringLiteral("png") }), (QList<T> { T::bike, T::biked }));
    EXPECT_EQ(External::offered({ QStringLiteral("md"), QStringLiteral("TXT") }), (QList<T> { T::markdown }));
    EXPECT_EQ(External::offered({ QStringLiteral("md"), QStringLiteral("htmld") }),
        (QList<T> { T::markdown, T::bike, T::biked }));

    const QString folder = QHTest::homeDir() + QStringLiteral("/Files");
    QDir().mkpath(folder);
    // The typed .TXT gives way to the chosen kind, so the file is Notes.md. nullopt means it was
    // created.
    EXPECT_EQ(External::createFile(folder, QStringLiteral("Notes.TXT"), T::markdown), std::nullopt);
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Notes.md")));
    // Marks the file, so the refused second attempt can be shown to have left its content alone.
    QHCollectionTest::writeBytes(folder + QStringLiteral("/Notes.md"), "kept");
    EXPECT_EQ(External::createFile(folder, QStringLiteral("Notes"), T::markdown),
        QStringLiteral("A file named \u201cNotes.md\u201d already exists"));
    EXPECT_EQ(QHCollectionTest::readBytes(folder + QStringLiteral("/Notes.md")), QByteArray("kept"));
    // Nothing is left of this name after cleaning. The result is a present but empty text: a
    // refusal without a message, so a caller must not take empty for success.
    EXPECT_EQ(External::createFile(folder, QStringLiteral(" .md"), T::markdown), QString());
}
