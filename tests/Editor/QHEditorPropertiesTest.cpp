// The properties block over real notes of temporary collections, through a stand-in block that
// records what the editor shows and reports edits as the user would make them: when the block is
// installed, what reaches the note's file and when, and what a failed write tells the user.

#include "Quillhive/Editor/QHEditorViewController.h"

#include "QHCore/Index/QHModelContainer.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/Editor/QHEditorStatusBar.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "tests/Editor/QHEditorTestNotes.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/NoteFiles/QHNoteServiceTestSupport.h"

#include <QAction>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// One row per property, defined by any schema or carried through as written.
qsizetype rowCount(const QHPropertiesBlockContent &content)
{
    return content.userProperties.size() + content.preserved.size();
}

// Takes the place of the real block: update keeps the last content and counts the call, and the
// other overrides leave a trace or a fixed answer. Apart from collapsing, which goes through the
// delegate as a click would, tests report edits by calling the editor's propertiesBlockDid...
// methods with this block as the sender.
class TestBlock : public QHPropertiesBlock {
public:
    void update(const QHPropertiesBlockContent &content, bool collapsed) override
    {
        shown = content;
        m_collapsed = collapsed;
        ++updates;
    }
    bool hasRows() const override { return rowCount(shown) > 0; }
    bool isCollapsed() const override { return m_collapsed; }
    void toggleCollapsed() override
    {
        // The new state is set before the delegate hears of it, so the editor can read it back. An
        // empty block may be taken out of the view in answer to the first call, yet it must still
        // exist for the second.
        m_collapsed = !m_collapsed;
        delegate()->propertiesBlockDidSetCollapsed(this, m_collapsed);
        delegate()->propertiesBlockDidChangeHeight(this);
    }
    void showAddList() override { addListShown = true; }
    bool hasOpenPicker() const override { return false; }
    void closePicker() override { }
    void rebuild() override { ++rebuilds; }
    // A fixed height above zero, so an installed block gives the text view a measurable top
    // accessory.
    int heightForWidth(int) const override { return 40; }
    bool hasHeightForWidth() const override { return true; }

    QHPropertiesBlockContent shown;
    int updates = 0;
    int rebuilds = 0;
    bool addListShown = false;

private:
    bool m_collapsed = false;
};

// Sets up one editor over its own collection, with or without a registered block. Block services
// and alert presenter are static, so the constructor sets them and the destructor clears them;
// left in place, they would reach into the next test, and the presenter would point to a destroyed
// fixture.
struct PropertiesEditor {
    explicit PropertiesEditor(bool withBlock = true)
    {
        if (withBlock)
            QHPropertiesBlock::setServices({ [] { return new TestBlock; }, rowCount });
        QHCollectionStore::shared().setActive(collection.record.id);
        QHModelContainer::shared().switchToCollection(collection.record.id);
        QHAlert::setPresenter([this](const QHAlert &alert) {
            // Title and explanation are joined with a bar, so a test can check the title as a
            // prefix and see that a reason follows.
            alerts.append(alert.messageText + u'|' + alert.informativeText);
            return 0;
        });
        editor.resize(640, 480);
        editor.show();
    }
    ~PropertiesEditor()
    {
        QHAlert::setPresenter({});
        QHPropertiesBlock::setServices({});
        editor.detach();
        for (auto &document : documents)
            if (auto model = std::dynamic_pointer_cast<macOSDocumentModel>(document->editorModel))
                model->detachFromDocument();
    }

    QHDocument *show(const QString &extraFrontMatter = {}, const QHTestCollection *in = nullptr)
    {
        // A note may be put into a second collection while the fixture's own stays the active one.
        // The failed write test needs this.
        QHDocument *document = openTestNote(
            in ? *in : collection, documents, QStringLiteral("Note.md"), QStringLiteral("Body\n"), extraFrontMatter);
        editor.attachDocument(document, NotePresentation::top());
        QHEventWait::wait(20);
        return document;
    }
    TestBlock *block() { return static_cast<TestBlock *>(editor.propertiesBlock()); }
    // A block object alone is not enough: it counts as installed only while it is the text view's
    // top accessory.
    bool installed() { return block() && editor.textView()->topAccessoryView() == block(); }
    QByteArray file(const QHTestCollection *in = nullptr)
    {
        return (in ? *in : collection).bytes(QStringLiteral("Note.md"));
    }
    std::pair<bool, QString> validate(const QString &action)
    {
        // A throwaway action carries the command name. Validation may also rewrite its text, such
        // as "Hide Properties" to "Show Properties", so both results are returned.
        QAction item;
        QHCommandRouter::setAction(&item, action);
        const bool enabled = editor.validateMenuItem(&item);
        return { enabled, item.text() };
    }

    QHTestCollection collection;
    std::vector<std::unique_ptr<QHDocument>> documents;
    QStringList alerts;
    QHEditorViewController editor;
};

} // namespace

TEST(EditorProperties, WithoutARegisteredBlockNothingIsInstalledAndTheCommandIsOff)
{
    PropertiesEditor e(false);
    e.show(QStringLiteral("status: draft\n"));
    EXPECT_FALSE(e.editor.textView()->topAccessoryView());
    EXPECT_FALSE(e.validate(QStringLiteral("toggleNoteProperties:")).first);
    EXPECT_FALSE(e.editor.statusBar()->button(QStringLiteral("properties"))->isEnabled());
    // Called directly, past the disabled menu item and button, the command still has to do
    // nothing.
    e.editor.toggleNoteProperties();
    EXPECT_FALSE(e.editor.textView()->topAccessoryView());
}

TEST(EditorProperties, ANoteWithPropertiesShowsThemAndTheBlockTogglesCollapsedPerNote)
{
    PropertiesEditor e;
    QHDocument *document = e.show(QStringLiteral("status: draft\n"));
    ASSERT_TRUE(e.installed());
    EXPECT_EQ(e.block()->shown.userProperties.value(QStringLiteral("status")), QStringLiteral("draft"));
    EXPECT_GT(e.editor.textView()->topAccessoryHeight(), 0);
    EXPECT_TRUE(e.editor.statusBar()->button(QStringLiteral("properties"))->isEnabled());
    EXPECT_EQ(
        e.validate(QStringLiteral("toggleNoteProperties:")), std::make_pair(true, QStringLiteral("Hide Properties")));

    e.editor.toggleNoteProperties();
    EXPECT_TRUE(e.installed());
    EXPECT_TRUE(e.block()->isCollapsed());
    EXPECT_EQ(e.validate(QStringLiteral("toggleNoteProperties:")).second, QStringLiteral("Show Properties"));
    // The fold is kept by note id outside the block, which is why the refresh below brings the
    // block back collapsed.
    EXPECT_TRUE(QHPropertiesBlock::isFolded(*document->noteID));
    // Shown again, the note's block comes back collapsed.
    e.editor.refreshPropertiesBlock();
    EXPECT_TRUE(e.block()->isCollapsed());
    e.editor.toggleNoteProperties();
    EXPECT_FALSE(QHPropertiesBlock::isFolded(*document->noteID));
}

TEST(EditorProperties, TheToggleForcesAnEmptyBlockOpenAndHidesItAgain)
{
    PropertiesEditor e;
    e.show();
    EXPECT_FALSE(e.editor.textView()->topAccessoryView());
    // A note without properties has no rows and so no block. The toggle sets a forced-open state
    // that lasts until the block is collapsed or its add list closes without a choice.
    e.editor.toggleNoteProperties();
    ASSERT_TRUE(e.installed());
    EXPECT_FALSE(e.block()->hasRows());
    // Collapsing a block that only was forced open removes it.
    e.block()->toggleCollapsed();
    EXPECT_FALSE(e.editor.textView()->topAccessoryView());
    EXPECT_FALSE(e.editor.propertiesBlockForcedOpen());

    e.editor.addPropertyFromPalette();
    ASSERT_TRUE(e.installed());
    EXPECT_TRUE(e.block()->addListShown);
    // The add list closed without a choice: the empty block goes.
    e.editor.propertiesBlockDidCloseAddList(e.block(), false);
    EXPECT_FALSE(e.editor.textView()->topAccessoryView());
}

TEST(EditorProperties, AKeyWithoutValueIsHeldUntilItGetsOne)
{
    PropertiesEditor e;
    e.show();
    const QByteArray before = e.file();
    e.editor.toggleNoteProperties();
    e.editor.propertiesBlockDidAddKey(e.block(), QStringLiteral("owner"), QString());
    // Shown as a row, not written.
    EXPECT_TRUE(e.block()->shown.userProperties.contains(QStringLiteral("owner")));
    EXPECT_EQ(e.file(), before);
    // An empty value doesn't complete the key: it stays pending and the file keeps its bytes.
    e.editor.propertiesBlockDidSetValue(e.block(), QString(), QStringLiteral("owner"));
    EXPECT_EQ(e.file(), before);

    // Typing a value writes it at once.
    e.editor.propertiesBlockDidSetValue(e.block(), QStringLiteral("x"), QStringLiteral("owner"));
    EXPECT_TRUE(e.file().contains("owner: x\n")) << e.file().toStdString();
    // The property goes into the front matter and the body below it must come through unchanged.
    EXPECT_TRUE(e.file().endsWith("Body\n"));
    EXPECT_TRUE(e.alerts.isEmpty());
}

TEST(EditorProperties, APendingKeyLeftEmptyGoesWithoutAWrite)
{
    PropertiesEditor e;
    e.show();
    const QByteArray before = e.file();
    e.editor.toggleNoteProperties();
    e.editor.propertiesBlockDidAddKey(e.block(), QStringLiteral("owner"), QString());
    ASSERT_TRUE(e.installed());
    // Leaving the row drops the pending key. With no rows left the block goes too, and the file
    // was never touched.
    e.editor.propertiesBlockDidEndEditingKey(e.block(), QStringLiteral("owner"));
    EXPECT_FALSE(e.editor.textView()->topAccessoryView());
    EXPECT_EQ(e.file(), before);

    // Removing a pending row that was never written writes nothing either.
    e.editor.toggleNoteProperties();
    e.editor.propertiesBlockDidAddKey(e.block(), QStringLiteral("owner"), QString());
    e.editor.propertiesBlockDidRemoveKey(e.block(), QStringLiteral("owner"));
    EXPECT_FALSE(e.editor.textView()->topAccessoryView());
    EXPECT_EQ(e.file(), before);
}

TEST(EditorProperties, AValueEqualToTheStoredOneWritesNothing)
{
    PropertiesEditor e;
    e.show(QStringLiteral("status: draft\n"));
    const QByteArray before = e.file();
    e.editor.propertiesBlockDidSetValue(e.block(), QStringLiteral("draft"), QStringLiteral("status"));
    EXPECT_EQ(e.file(), before);
}

TEST(EditorProperties, AFailedWriteIsToldAndTheBlockShowsTheFileAgain)
{
    PropertiesEditor e;
    // The note's file lies in a read-only collection while a writable one is active.
    QHTestCollection locked(QHCollectionMode::readOnly);
    // The writable collection is made active again after the second one was created. With a
    // read-only one active, the editor would ignore the edit silently, and the write whose failure
    // is tested would never be tried.
    QHCollectionStore::shared().setActive(e.collection.record.id);
    e.show(QStringLiteral("status: draft\n"), &locked);
    const QByteArray before = e.file(&locked);
    ASSERT_TRUE(e.installed());
    const int updates = e.block()->updates;

    e.editor.propertiesBlockDidAddKey(e.block(), QStringLiteral("owner"), QString());
    e.editor.propertiesBlockDidSetValue(e.block(), QStringLiteral("x"), QStringLiteral("owner"));
    ASSERT_EQ(e.alerts.size(), 1);
    EXPECT_TRUE(e.alerts.first().startsWith(QStringLiteral("Couldn't Change the Property “owner”|")));
    EXPECT_GT(e.alerts.first().size(), QStringLiteral("Couldn't Change the Property “owner”|").size());
    // The typed value is dropped and the block refreshed from the note.
    EXPECT_GT(e.block()->updates, updates + 1);
    EXPECT_FALSE(e.block()->shown.userProperties.contains(QStringLiteral("owner")));
    EXPECT_EQ(e.file(&locked), before);
}

TEST(EditorProperties, ALockedNoteShowsItsBlockButKeepsItsValues)
{
    PropertiesEditor e;
    e.show(QStringLiteral("status: draft\n"));
    const QByteArray before = e.file();
    e.collection.setMode(QHCollectionMode::readOnly);
    // The mode changed under an open note, so the block learns of its lock only through a refresh.
    e.editor.refreshPropertiesBlock();
    ASSERT_TRUE(e.installed());
    EXPECT_TRUE(e.block()->shown.isLocked);
    // The edit is dropped before any write is tried, so there is no alert, unlike a write that
    // fails.
    e.editor.propertiesBlockDidSetValue(e.block(), QStringLiteral("done"), QStringLiteral("status"));
    EXPECT_EQ(e.file(), before);
    EXPECT_TRUE(e.alerts.isEmpty());
    // A shown block may still be hidden; a hidden one is not shown again.
    EXPECT_TRUE(e.validate(QStringLiteral("toggleNoteProperties:")).first);
    EXPECT_FALSE(e.validate(QStringLiteral("addPropertyFromPalette:")).first);
    e.editor.setShowingArchived(true);
    EXPECT_TRUE(e.block()->shown.isLocked);
}

TEST(EditorProperties, ChangesElsewhereRefreshOnlyTheShownNote)
{
    PropertiesEditor e;
    QHDocument *document = e.show(QStringLiteral("status: draft\n"));
    ASSERT_TRUE(e.installed());
    const int updates = e.block()->updates;
    auto &center = QHNotificationCenter::defaultCenter();
    // A random id stands for some other note. The shown block must not even be updated with equal
    // content, which the call count reveals.
    center.post(QHDocument::propertyChangedInDatabaseViewNotification, nullptr,
        { { QStringLiteral("noteID"), QVariant::fromValue(QUuid::createUuid()) } });
    QHEventWait::wait(10);
    EXPECT_EQ(e.block()->updates, updates);
    // Only the document in memory changes here, not its file, so the new value can reach the block
    // only from the document.
    document->userProperties.insert(QStringLiteral("owner"), QStringLiteral("me"));
    center.post(QHDocument::propertyChangedInDatabaseViewNotification, nullptr,
        { { QStringLiteral("noteID"), QVariant::fromValue(*document->noteID) } });
    QHEventWait::until([&] { return e.block()->updates > updates; }, 500);
    EXPECT_EQ(e.block()->shown.userProperties.value(QStringLiteral("owner")), QStringLiteral("me"));
}

TEST(EditorProperties, AnOutsideFileHasNoBlock)
{
    PropertiesEditor e;
    QHDocument *document = e.show(QStringLiteral("status: draft\n"));
    // The block is already installed when the flag is set, so the refresh has to take it away, not
    // just refrain from adding one.
    document->isExternalPlain = true;
    e.editor.refreshPropertiesBlock();
    EXPECT_FALSE(e.editor.textView()->topAccessoryView());
    EXPECT_FALSE(e.validate(QStringLiteral("toggleNoteProperties:")).first);
}

TEST(EditorProperties, ZenModeTakesTheBlockAwayAndReloadsAndThemesReachIt)
{
    PropertiesEditor e;
    QHDocument *document = e.show(QStringLiteral("status: draft\n"));
    ASSERT_TRUE(e.installed());

    // Zen mode removes the block from the text view and turns its command off. Leaving the mode
    // installs the block again without reopening the note.
    e.editor.toggleZenMode();
    EXPECT_FALSE(e.editor.textView()->topAccessoryView());
    EXPECT_FALSE(e.validate(QStringLiteral("toggleNoteProperties:")).first);
    e.editor.toggleZenMode();
    EXPECT_TRUE(e.installed());

    // A reload from elsewhere shows what the file holds now.
    document->userProperties.insert(QStringLiteral("owner"), QStringLiteral("them"));
    auto &center = QHNotificationCenter::defaultCenter();
    center.post(QHDocument::didReloadExternallyNotification, document);
    EXPECT_TRUE(QHEventWait::until(
        [&] { return e.block()->shown.userProperties.value(QStringLiteral("owner")) == QStringLiteral("them"); }, 2000));

    // A theme change must reach the block as a rebuild. Its content is the same, so a plain update
    // would not count here.
    const int rebuilds = e.block()->rebuilds;
    center.post(qhThemeChanged);
    EXPECT_TRUE(QHEventWait::until([&] { return e.block()->rebuilds > rebuilds; }, 2000));
}
