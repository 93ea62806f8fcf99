// Renaming tags across a collection's notes and notes dropped on sidebar rows, on a real
// collection folder with its index built from the files.

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/Queries/QHTagIconStore.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "Quillhive/Launch/AppDelegate.h"
#include "Quillhive/SidebarOutline/QHSidebarContextMenus.h"
#include "Quillhive/SidebarOutline/QHSidebarTagActions.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "QHPlatform/QHXdgFolders.h"
#include "tests/support/QHCollectionTestFiles.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QMimeData>

#include <gtest/gtest.h>

namespace {

// Pads n to twelve digits, so note 1 has an id ending in 000000000001. noteID builds the same id,
// which lets a drag name the note that a file holds; the two patterns must stay alike.
QString noteText(int n, const QString &body)
{
    return QStringLiteral("---\nid: 7A6B0000-0000-4000-8000-%1\ncreated: 2026-11-04T09:00:00Z\n---\n")
               .arg(n, 12, 10, QLatin1Char('0'))
        + body;
}

QUuid noteID(int n)
{
    return QUuid::fromString(QStringLiteral("7A6B0000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// Leaves out the front matter, so the comparisons do not depend on keys that a rewrite may touch.
QString bodyOf(const QString &path)
{
    return QHFileFrontMatter::parseDocument(QString::fromUtf8(QHCollectionTest::readBytes(path))).body;
}

// Uses a new context for each call, so it reads what the jobs have stored and not objects loaded
// earlier. Sorting gives the comparison a fixed order.
QStringList tagTexts()
{
    QStringList texts;
    for (const auto &tag : QHModelContainer::shared().newContext()->fetch<QHTag>())
        texts.append(tag->text());
    texts.sort();
    return texts;
}

// Has no id or created key of ours, and its quoted title and its list would show if a rewrite
// wrote the block anew instead of keeping its lines.
const QByteArray foreignNote = "---\ntitle: \"Four, as they call it\"\naliases:\n  - \"4\"\ndate: 2024-01-02\n---\n#c then #a\n";

// A collection of four notes, indexed; alerts are answered by `answer` and recorded.
class TagActions : public ::testing::Test {
protected:
    // The order matters: the files are written first, then the collection is made active and the
    // container switched to it, and only then is the index built from the files.
    void SetUp() override
    {
        root = QHTest::homeDir() + QStringLiteral("/Documents/Quillhive");
        QDir().mkpath(root);
        // One line holds two tags that a rename of a must change (#a and #a/x) and others that
        // look close: the longer tag #ab, a # inside a word, a link fragment, inline code and C#.
        QHCollectionTest::writeBytes(root + QStringLiteral("/One.md"),
            noteText(1, QStringLiteral("#a #a/x #ab x#a https://e.com/p#a `#a` C#\n")).toUtf8());
        QHCollectionTest::writeBytes(
            root + QStringLiteral("/Two.md"), noteText(2, QStringLiteral("Already #b\n")).toUtf8());
        QHCollectionTest::writeBytes(
            root + QStringLiteral("/Three.md"), noteText(3, QStringLiteral("#c and #a\n")).toUtf8());
        // Another application's block, its title line included.
        QHCollectionTest::writeBytes(root + QStringLiteral("/Four.md"), foreignNote);
        QHTagIconSource::setRegistered(QHTagIconStore::sharedPointer());
        QHCollectionStore &collections = QHCollectionStore::shared();
        collections.ensureDefaultCollection();
        QHModelContainer::shared().switchToCollection(collections.activeCollection()->id);
        QHSyncEngine engine(QDir(root).canonicalPath());
        delegate.rebuildCache(engine);
        // Answers at once, so no dialog blocks the test. answer is read when the alert comes, so a
        // test can change it between two steps: 0 confirms and 1 cancels in the tests below.
        QHAlert::setPresenter([this](const QHAlert &alert) {
            alerts.append(alert);
            return answer;
        });
    }
    // The presenter captures this fixture, so it must be gone before the fixture is destroyed.
    void TearDown() override { QHAlert::setPresenter({}); }

    QString root;
    AppDelegate delegate;
    QList<QHAlert> alerts;
    int answer = 0;
};

// Encodes the payload in the form the drop code reads. An empty source stands for notes dragged
// from a list that belongs to no tag.
std::unique_ptr<QMimeData> drag(const QStringList &ids, const QString &source, bool isPrefix = false)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(QHNoteDragPayload::mimeType, QHNoteDragPayload { ids, source, isPrefix }.encoded());
    return data;
}

} // namespace

TEST_F(TagActions, RenameRewritesOnlyRealTagsAndMovesTheSubtree)
{
    // The new name is trimmed and its leading # removed, so "  #d " becomes d. True means the name
    // was accepted; the files change in a job, hence the wait before reading them.
    ASSERT_TRUE(QHSidebarTagActions::submitTagRename(QStringLiteral("a"), QStringLiteral("  #d "), nullptr));
    QHSidebarTagActions::waitForJobs();
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_EQ(bodyOf(root + QStringLiteral("/One.md")), QStringLiteral("#d #d/x #ab x#a https://e.com/p#a `#a` C#\n"));
    EXPECT_EQ(bodyOf(root + QStringLiteral("/Three.md")), QStringLiteral("#c and #d\n"));
    // a became d and a/x became d/x, while ab, b and c stay. No a is left behind, so the index was
    // brought up to date as well as the files.
    EXPECT_EQ(tagTexts(), (QStringList { "ab", "b", "c", "d", "d/x" }));
    // The other application's lines stay as it wrote them; only the body and our keys change.
    const QByteArray four = QHCollectionTest::readBytes(root + QStringLiteral("/Four.md"));
    EXPECT_TRUE(four.contains("\ntitle: \"Four, as they call it\"\naliases:\n  - \"4\"\ndate: 2024-01-02\n"))
        << four.toStdString();
    // The note had no creation date, and a rewrite must not add the key with an empty value.
    EXPECT_FALSE(four.contains("created: \n")) << four.toStdString();
    EXPECT_TRUE(four.endsWith("#c then #d\n")) << four.toStdString();
    // The run's journal is gone once it committed.
    EXPECT_TRUE(QDir(QHXdgFolders::applicationDataDirectory() + QStringLiteral("/rewrites"))
                    .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                    .isEmpty());
}

TEST_F(TagActions, InvalidNamesAndUnchangedNamesRenameNothing)
{
    const QByteArray before = QHCollectionTest::readBytes(root + QStringLiteral("/One.md"));
    // The same name counts as accepted although nothing is to be done: it returns true and shows
    // no alert. The invalid name below returns false and shows one.
    EXPECT_TRUE(QHSidebarTagActions::submitTagRename(QStringLiteral("a"), QStringLiteral("a"), nullptr));
    EXPECT_FALSE(QHSidebarTagActions::submitTagRename(QStringLiteral("a"), QStringLiteral("#a b"), nullptr));
    QHSidebarTagActions::waitForJobs();
    ASSERT_EQ(alerts.size(), 1);
    // The alert quotes the name as typed, with its #.
    EXPECT_EQ(alerts[0].messageText, QStringLiteral("\u201c#a b\u201d isn\u2019t a valid tag."));
    EXPECT_EQ(alerts[0].informativeText, QStringLiteral("Tags can\u2019t contain spaces."));
    EXPECT_EQ(QHCollectionTest::readBytes(root + QStringLiteral("/One.md")), before);
}

TEST_F(TagActions, MergingAsksWithTheCountAndCancelKeepsEverything)
{
    // Cancel is tried first, because a confirmed merge would use up the state that both halves
    // need.
    answer = 1;
    const QByteArray before = QHCollectionTest::readBytes(root + QStringLiteral("/Three.md"));
    QHSidebarTagActions::confirmTagRename(QStringLiteral("c"), QStringLiteral("b"), nullptr);
    QHSidebarTagActions::waitForJobs();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].messageText,
        QStringLiteral("\u201c"
                       "b"
                       "\u201d already exists."));
    // The 1 counts notes already tagged b, here Two.md, and not the two notes tagged c that would
    // join them.
    EXPECT_EQ(alerts[0].informativeText,
        QStringLiteral("Renaming merges \u201c"
                       "c"
                       "\u201d into it, alongside 1 note already tagged that way. The "
                       "two tags become one."));
    EXPECT_EQ(QHCollectionTest::readBytes(root + QStringLiteral("/Three.md")), before);

    answer = 0;
    QHSidebarTagActions::confirmTagRename(QStringLiteral("c"), QStringLiteral("b"), nullptr);
    QHSidebarTagActions::waitForJobs();
    EXPECT_EQ(bodyOf(root + QStringLiteral("/Three.md")), QStringLiteral("#b and #a\n"));
    // Four.md carried c as well, so the tag disappears only if the merge reached that note too.
    EXPECT_FALSE(tagTexts().contains(QStringLiteral("c")));
}

// The flag says whether the drag began in this process, and a false one refuses even a good
// payload. canDrop and acceptDrop each check it, so neither relies on the other having been asked.
TEST_F(TagActions, DropsAreTakenOnlyFromThisProcessAndOnlyOnTheirRows)
{
    const QString one = noteID(1).toString(QUuid::WithoutBraces);
    const auto fromTag = drag({ one }, QStringLiteral("c"));
    const auto fromAll = drag({ one }, QString());
    const auto tag = SidebarItem::tagNode(QStringLiteral("b"), QStringLiteral("b"));
    const auto untagged = SidebarItem::simple(SidebarItem::Kind::untagged);
    EXPECT_TRUE(QHSidebarTagActions::canDrop(fromTag.get(), true, tag));
    EXPECT_FALSE(QHSidebarTagActions::canDrop(fromTag.get(), false, tag));
    EXPECT_FALSE(QHSidebarTagActions::acceptDrop(fromTag.get(), false, untagged, nullptr));
    // Dropping on a tag replaces the source tag. Without a source there is nothing to replace, so
    // such a drag can go to Untagged but not to a tag.
    EXPECT_FALSE(QHSidebarTagActions::canDrop(fromAll.get(), true, tag));
    EXPECT_TRUE(QHSidebarTagActions::canDrop(fromAll.get(), true, untagged));
    EXPECT_FALSE(QHSidebarTagActions::canDrop(fromAll.get(), true, SidebarItem::simple(SidebarItem::Kind::allNotes)));
    EXPECT_FALSE(QHSidebarTagActions::canDrop(fromAll.get(), true, std::nullopt));

    QMimeData bad;
    // The right MIME type is not enough: the payload must decode too, and here an id is a number
    // instead of text.
    bad.setData(QHNoteDragPayload::mimeType, R"({"noteIDs":[1],"sourceTagPath":""})");
    EXPECT_FALSE(QHSidebarTagActions::canDrop(&bad, true, untagged));
    // Ids that are not UUIDs are skipped; none left refuses the drop.
    const auto junk = drag({ QStringLiteral("not-an-id") }, QString());
    // canDrop judges the payload's form and the row, so it still says yes. The ids are examined
    // when the drop is accepted.
    EXPECT_TRUE(QHSidebarTagActions::canDrop(junk.get(), true, untagged));
    EXPECT_FALSE(QHSidebarTagActions::acceptDrop(junk.get(), true, untagged, nullptr));
    // Refused drops stay silent.
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(TagActions, DroppedNotesMoveTagOrLoseEveryTag)
{
    const QString three = noteID(3).toString(QUuid::WithoutBraces);
    const auto fromC = drag({ three }, QStringLiteral("c"));
    // The target goes in literally.
    EXPECT_TRUE(QHSidebarTagActions::acceptDrop(
        fromC.get(), true, SidebarItem::tagNode(QStringLiteral("b$1"), QStringLiteral("b$1")), nullptr));
    QHSidebarTagActions::waitForJobs();
    EXPECT_EQ(bodyOf(root + QStringLiteral("/Three.md")), QStringLiteral("#b$1 and #a\n"));

    const QString one = noteID(1).toString(QUuid::WithoutBraces);
    // No source tag is needed here, since the drop takes away every tag of the note and not one in
    // particular.
    const auto fromAll = drag({ one }, QString());
    EXPECT_TRUE(QHSidebarTagActions::acceptDrop(
        fromAll.get(), true, SidebarItem::simple(SidebarItem::Kind::untagged), nullptr));
    QHSidebarTagActions::waitForJobs();
    // A single alert after two drops: moving a note between tags asks nothing, removing its tags
    // does. The answer is still 0, which confirms.
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].informativeText, QStringLiteral("This will remove all tags from 1 note."));
    // #a, #a/x and #ab are gone with the spaces between them, and the space before x#a remains.
    // The lookalikes are kept, just as in a rename.
    EXPECT_EQ(bodyOf(root + QStringLiteral("/One.md")), QStringLiteral(" x#a https://e.com/p#a `#a` C#\n"));
}

TEST(SidebarContextMenus, EntriesByRowKind)
{
    const QUuid id = QUuid::createUuid();
    const QString e = QStringLiteral("\u2026");
    // Each row pairs an item and two flags with the titles expected in order, where an empty title
    // is a separator. A built-in query loses edit, rename and delete; bind adds one entry to a
    // tag. Tags are named by their full path, a/b, not by the shown title b.
    const struct {
        SidebarItem item;
        bool builtIn;
        bool bind;
        QStringList titles;
    } cases[] = {
        { SidebarItem::simple(SidebarItem::Kind::allNotes), false, false, {} },
        { SidebarItem::simple(SidebarItem::Kind::trash), false, false, {} },
        { SidebarItem::sectionHeader(SidebarSection::tags), false, false, {} },
        { SidebarItem::simple(SidebarItem::Kind::favourites), false, false, { "New Query" + e } },
        { SidebarItem::savedQuery(id, "Q"), true, false, { "Choose Icon" + e, "Duplicate \u201cQ\u201d" } },
        { SidebarItem::savedQuery(id, "Q"), false, false,
            { "Choose Icon" + e, "Duplicate \u201cQ\u201d", "", "Edit \u201cQ\u201d" + e, "Rename \u201cQ\u201d" + e,
                "", "Delete \u201cQ\u201d" } },
        { SidebarItem::tagNode("a/b", "b"), false, false,
            { "Choose Icon" + e,
                "Rename \u201c"
                "a/b\u201d"
                    + e } },
        { SidebarItem::tagNode("a", "a"), false, true,
            { "Choose Icon" + e,
                "Rename \u201c"
                "a\u201d"
                    + e,
                "", "Bind Manuscript" + e } },
        { SidebarItem::whiteboard("/x/B.canvas", "B"), false, false, { "Open", "Rename" + e, "Delete" + e } },
        { SidebarItem::sectionHeader(SidebarSection::externalFiles), false, false, { "Add Folder" + e } },
        { SidebarItem::externalFolder(id, "F"), false, false,
            { "New File" + e, "",
                "Rename \u201c"
                "F\u201d"
                    + e,
                "Show in File Manager", "Refresh", "",
                "Remove \u201c"
                "F\u201d from Sidebar" } },
        { SidebarItem::externalDir(id, "p", "p"), false, false, { "New File" + e, "Show in File Manager" } },
        { SidebarItem::externalUnavailable(id, "F"), false, false,
            { "Remove \u201c"
              "F\u201d from Sidebar" } },
    };
    // The joined titles in the failure message tell which row of the table went wrong.
    for (const auto &c : cases)
        EXPECT_EQ(QHSidebarContextMenus::titles(c.item, c.builtIn, c.bind), c.titles)
            << c.titles.join('|').toStdString();
}
