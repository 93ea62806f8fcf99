// Naming new notes in the editor over real files of a temporary collection: the banner and its
// suggestion, the rename after the first heading, the name field, and the seed tag.

#include "Quillhive/Editor/QHEditorViewController.h"

#include "QHCore/Index/QHModelContainer.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentTypes.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "tests/Editor/QHEditorTestNotes.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/NoteFiles/QHNoteServiceTestSupport.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Checks which name a new note gets, from which source and after what delay, with the real editor
// working on files of a temporary collection. Each test builds one NamingEditor, opens notes with
// show, appends text with type, and reads the outcome from the document's file URL through
// fileName. Renames and suggestions run on timers and the event loop, so the tests wait for a
// state instead of reading it at once. Alerts land in a list. On teardown the editor lets go of
// its note first, then the document models are detached.
struct NamingEditor {
    NamingEditor()
    {
        QHCollectionStore::shared().setActive(collection.record.id);
        QHModelContainer::shared().switchToCollection(collection.record.id);
        QHAlert::setPresenter([this](const QHAlert &alert) {
            alerts.append(alert.messageText);
            return 0;
        });
        editor.resize(640, 480);
        editor.show();
    }
    ~NamingEditor()
    {
        editor.detach();
        for (auto &document : documents)
            if (auto model = std::dynamic_pointer_cast<macOSDocumentModel>(document->editorModel))
                model->detachFromDocument();
        // The presenter captures this fixture, so it has to be gone before the fixture is.
        QHAlert::setPresenter({});
    }

    // A note file of the collection with its index row, shown in the editor.
    QHDocument *show(const QString &name, const QString &body, const QString &extraFrontMatter = {})
    {
        // Documents of earlier calls stay in the list, so a test can go on watching a note after
        // another one has taken its place in the editor.
        QHDocument *document = openTestNote(collection, documents, name, body, extraFrontMatter);
        editor.attachDocument(document, NotePresentation::top());
        QHEventWait::wait(20);
        return document;
    }

    void type(const QString &text)
    {
        QHEditorTextView *view = editor.textView();
        // An empty selection at the end makes this an append, wherever the caret was before.
        view->setSelectedRange({ view->string().size(), 0 });
        view->insertText(text);
    }

    QString fileName(const QHDocument *document) const
    {
        return document->fileURL() ? QFileInfo(*document->fileURL()).fileName() : QString();
    }

    // Members are destroyed in reverse order: the editor goes before the documents it may point
    // to, and the collection goes last.
    QHTestCollection collection;
    std::vector<std::unique_ptr<QHDocument>> documents;
    QStringList alerts;
    QHEditorViewController editor;
};

} // namespace

TEST(EditorNaming, TheSuggestionComesFromTheFirstHeadingElseTheFirstOrdinaryLine)
{
    // The heading text has 72 characters (50 + 1 + 10 + 1 + 10). The expected suggestion keeps the
    // 50 a's and drops both later words whole, so a long name is cut between words, not inside
    // one.
    const QString longHeading = QStringLiteral("# ") + QString(50, u'a') + QStringLiteral(" bbbbbbbbbb cccccccccc");
    // A heading wins over ordinary text above it. Without one, lines made only of tags and fenced
    // code are passed over, and list, checkbox, callout and number markers are stripped. The colon
    // in "After: the code" goes because a file name can't carry it. Nothing usable gives nullopt,
    // not an empty string.
    const struct {
        QString body;
        std::optional<QString> suggestion;
    } cases[] = {
        { QStringLiteral("intro\n## Sub heading\n"), QStringLiteral("Sub heading") },
        { QStringLiteral("#work #home\n- [x] Buy milk\n"), QStringLiteral("Buy milk") },
        { QStringLiteral("> [!note] Remember this\n"), QStringLiteral("Remember this") },
        { QStringLiteral("12. Step one\n"), QStringLiteral("Step one") },
        { QStringLiteral("```\ncode\n```\nAfter: the code\n"), QStringLiteral("After the code") },
        { longHeading, QString(50, u'a') },
        { QStringLiteral("#only #tags\n"), std::nullopt },
        { QString(), std::nullopt },
    };
    NamingEditor e;
    int number = 2;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        e.show(QStringLiteral("Untitled %1.md").arg(number++), c.body);
        EXPECT_EQ(e.editor.namingSuggestion(), c.suggestion);
    }
}

TEST(EditorNaming, TheBannerShowsForUntitledNotesOnlyWithAFreeName)
{
    NamingEditor e;
    // "Plan" is taken by this file, so the field offers "Plan 2". Once that exists too, a refresh
    // moves on to "Plan 3".
    e.collection.write(QStringLiteral("Plan.md"), "taken");
    e.show(QStringLiteral("Untitled 3.md"), QStringLiteral("# Plan\n"));
    ASSERT_NE(e.editor.namingTextField(), nullptr);
    EXPECT_EQ(e.editor.namingTextField()->text(), QStringLiteral("Plan 2"));
    EXPECT_EQ(e.editor.bannerTopInset(), 44);
    e.collection.write(QStringLiteral("Plan 2.md"), "taken too");
    e.editor.refreshNamingSuggestion();
    EXPECT_EQ(e.editor.namingTextField()->text(), QStringLiteral("Plan 3"));

    // The first note already has a name of its own. The second is called Untitled, but its daily
    // front matter keeps the banner away.
    const struct {
        const char *name;
        const char *frontMatter;
    } without[] = { { "Shopping.md", "" }, { "Untitled.md", "qh-daily: 2026-12-18\n" } };
    for (const auto &c : without) {
        SCOPED_TRACE(c.name);
        e.show(QString::fromUtf8(c.name), QString(), QString::fromUtf8(c.frontMatter));
        EXPECT_EQ(e.editor.namingBanner(), nullptr);
        EXPECT_EQ(e.editor.bannerTopInset(), 0);
    }
    e.collection.setMode(QHCollectionMode::readOnly);
    e.show(QStringLiteral("Untitled 5.md"), QString());
    EXPECT_EQ(e.editor.namingBanner(), nullptr);
}

TEST(EditorNaming, TypingFillsTheFieldAfterThreeSecondsAndAHeadingRenamesAfterTwo)
{
    NamingEditor e;
    QHDocument *plain = e.show(QStringLiteral("Untitled.md"), QString());
    ASSERT_NE(e.editor.namingTextField(), nullptr);
    EXPECT_TRUE(e.editor.namingTextField()->text().isEmpty());
    e.type(QStringLiteral("Shopping list"));
    // Waits past the heading delay while the field's longer delay still runs: a plain line must
    // neither rename the file nor fill the field yet.
    QHEventWait::wait(QHEditorViewController::headingRenameDelayMilliseconds + 300);
    EXPECT_TRUE(e.editor.namingTextField()->text().isEmpty());
    ASSERT_TRUE(QHEventWait::until(
        [&] { return e.editor.namingTextField()->text() == QStringLiteral("Shopping list"); }, 2000));
    EXPECT_EQ(e.fileName(plain), QStringLiteral("Untitled.md"));

    // Leaving the note names it from the banner, unlocked.
    QHDocument *headed = e.show(QStringLiteral("Untitled 2.md"), QString());
    EXPECT_TRUE(QHEventWait::until([&] { return e.fileName(plain) == QStringLiteral("Shopping list.md"); }, 2000))
        << e.fileName(plain).toStdString();
    // The name came from the suggestion without being confirmed, so it stays unlocked. Confirming
    // one in the banner locks it.
    EXPECT_FALSE(plain->nameLocked);
    e.type(QStringLiteral("# Weekend plans"));
    ASSERT_TRUE(QHEventWait::until([&] { return e.fileName(headed) == QStringLiteral("Weekend plans.md"); }, 4000))
        << e.fileName(headed).toStdString();
    EXPECT_EQ(e.editor.namingBanner(), nullptr);
    EXPECT_FALSE(headed->nameLocked);
    EXPECT_FALSE(QFileInfo::exists(e.collection.path(QStringLiteral("Untitled 2.md"))));
}

TEST(EditorNaming, TheFieldDropsIllegalCharactersRefusesUntitledAndNamesWithoutOverwriting)
{
    NamingEditor e;
    e.collection.write(QStringLiteral("Groceries.md"), "other note");
    QHDocument *document = e.show(QStringLiteral("Untitled.md"), QStringLiteral("milk"));
    QLineEdit *field = e.editor.namingTextField();
    ASSERT_NE(field, nullptr);
    field->clear();
    // Real key events go through the field's input handling, which drops the slash and the colon
    // as they are typed.
    QTest::keyClicks(field, QStringLiteral("a/b:c"));
    EXPECT_EQ(field->text(), QStringLiteral("abc"));

    // A numbered "Untitled" is refused as well. The field is emptied because a line edit shows its
    // placeholder, here the reason, only while it has no text.
    field->setText(QStringLiteral("Untitled 4"));
    e.editor.confirmNaming();
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(field->placeholderText(), QStringLiteral("\"Untitled\" is reserved \u2014 choose a different name"));
    QHEventWait::wait(20);
    EXPECT_EQ(e.fileName(document), QStringLiteral("Untitled.md"));

    // Another note holds this name, so the file becomes "Groceries 2.md" and the other note keeps
    // its bytes.
    field->setText(QStringLiteral("Groceries"));
    e.editor.namingBanner()->findChild<QPushButton *>(QStringLiteral("namingConfirmButton"))->click();
    ASSERT_TRUE(QHEventWait::until([&] { return e.fileName(document) == QStringLiteral("Groceries 2.md"); }, 2000));
    EXPECT_TRUE(document->nameLocked);
    EXPECT_EQ(e.collection.bytes(QStringLiteral("Groceries.md")), QByteArray("other note"));
    EXPECT_EQ(e.editor.namingBanner(), nullptr);
    EXPECT_TRUE(e.alerts.isEmpty());
}

TEST(EditorNaming, AFailedNameFromTheBannerIsShownAndUnlocksAgain)
{
    NamingEditor e;
    QHDocument *document = e.show(QStringLiteral("Untitled.md"), QStringLiteral("milk"));
    // The collection turns read-only under the open note: the move is refused.
    e.collection.setMode(QHCollectionMode::readOnly);
    e.editor.renameNote(QStringLiteral("Milk"), true);
    QHEventWait::wait(50);
    // One alert tells of the refusal, the name is not left locked, and the banner stays so that
    // another name can be tried.
    EXPECT_EQ(e.alerts, QStringList { QStringLiteral("The note couldn't be renamed") });
    EXPECT_FALSE(document->nameLocked);
    EXPECT_EQ(e.fileName(document), QStringLiteral("Untitled.md"));
    EXPECT_NE(e.editor.namingBanner(), nullptr);
}

TEST(EditorNaming, DismissingKeepsFollowingTheHeadingAndTheSeedTagIsAddedOnce)
{
    NamingEditor e;
    QHDocument *document = e.show(QStringLiteral("Untitled.md"), QString());
    e.editor.namingBanner()->findChild<QToolButton *>(QStringLiteral("namingDismissButton"))->click();
    EXPECT_EQ(e.editor.namingBanner(), nullptr);
    e.editor.setPendingSeedTag(QStringLiteral("work"));
    e.type(QStringLiteral("# Trip"));
    // "# Trip" has 6 characters. The tag goes in after a blank line and the caret stays at 6, so
    // typing continues in the heading and not behind the tag.
    EXPECT_EQ(e.editor.textView()->string(), QStringLiteral("# Trip\n\n#work"));
    EXPECT_EQ(e.editor.textView()->selectedRange(), (QHRange { 6, 0 }));
    // This lands after the tag, as type appends at the end. The tag was used up by the first
    // insertion and must not come again.
    e.type(QStringLiteral(" x"));
    EXPECT_EQ(e.editor.textView()->string().count(QStringLiteral("#work")), 1);
    ASSERT_TRUE(QHEventWait::until([&] { return e.fileName(document) == QStringLiteral("Trip.md"); }, 4000));
    EXPECT_FALSE(document->nameLocked);

    // A note that has the tag already gets nothing more.
    e.show(QStringLiteral("Untitled 2.md"), QString());
    e.editor.setPendingSeedTag(QStringLiteral("work"));
    e.type(QStringLiteral("note #work"));
    EXPECT_EQ(e.editor.textView()->string(), QStringLiteral("note #work"));
    // The pending tag is cleared even though nothing was inserted, so later typing can't bring it
    // back.
    EXPECT_FALSE(e.editor.pendingSeedTag());
}
