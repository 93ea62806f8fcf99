// The editor's formatting and structure commands over real notes of a temporary collection: what
// the menu items say in each state of the editor, the blocks and headings they write, hoisting,
// and the links they put on the clipboard.

#include "Quillhive/Editor/QHEditorViewController.h"

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Lexer/QHTableData.h"
#include "QHCore/StructuralEdits/QHTextStyleHelper.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "QHPlatform/QHUndoManager.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "tests/Editor/QHEditorTestNotes.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/NoteFiles/QHNoteServiceTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <gtest/gtest.h>

namespace {

// A shown editor over a temporary collection of its own, with no note until show() is called.
// Notes may be shown one after another; documents keeps them alive until the editor is gone.
struct CommandEditor {
    CommandEditor()
    {
        // The store and the index must both point at the collection before a note is opened, since
        // the commands ask for the active collection's mode and notes.
        QHCollectionStore::shared().setActive(collection.record.id);
        QHModelContainer::shared().switchToCollection(collection.record.id);
        editor.resize(640, 480);
        editor.show();
    }
    // Detaches the editor before the models, as long as both still exist. The editor is the last
    // member, so it is destroyed before the documents and the collection it worked on.
    ~CommandEditor()
    {
        editor.detach();
        for (auto &document : documents)
            if (auto model = std::dynamic_pointer_cast<macOSDocumentModel>(document->editorModel))
                model->detachFromDocument();
    }

    // Opens a note with the given body and attaches it with the view at its top. The returned
    // document belongs to documents, and tests set its flags after this call, so the commands have
    // to read those flags when they run.
    QHDocument *show(const QString &body, const QString &name = QStringLiteral("Note.md"))
    {
        QHDocument *document = openTestNote(collection, documents, name, body);
        editor.attachDocument(document, NotePresentation::top());
        QHEventWait::wait(20);
        return document;
    }

    QHEditorTextView *view() { return editor.textView(); }
    QString text() { return view()->string(); }

    // Whether the item is enabled, and the title it is given.
    std::pair<bool, QString> validate(const QString &action)
    {
        // A throwaway item carrying the action, as a menu would hold it. Validation may change the
        // title, so it starts as a word that no command uses, and the title is read only after
        // validateMenuItem has run.
        QAction item;
        QHCommandRouter::setAction(&item, action);
        item.setText(QStringLiteral("untitled"));
        const bool enabled = editor.validateMenuItem(&item);
        return { enabled, item.text() };
    }

    QHTestCollection collection;
    std::vector<std::unique_ptr<QHDocument>> documents;
    QHEditorViewController editor;
};

} // namespace

TEST(EditorCommands, ItemsAreEnabledByTheEditorsState)
{
    // The position in this list is the position in the expected strings below: the sixth character
    // stands for toggleHoist:, the ninth for copyTaskLink: and the tenth for
    // refreshActivitySummary:.
    const QStringList actions { QStringLiteral("toggleBold:"), QStringLiteral("setHeading1:"),
        QStringLiteral("insertCodeBlock:"), QStringLiteral("insertGFMTable:"), QStringLiteral("insertCommentBlock:"),
        QStringLiteral("toggleHoist:"), QStringLiteral("foldRow:"), QStringLiteral("copyNoteLink:"),
        QStringLiteral("copyTaskLink:"), QStringLiteral("refreshActivitySummary:") };
    enum class State { noNote, plain, trashed, archived, readOnly, externalPlain, externalOutline, daily };
    // insertGFMTable: is enabled only while a table sheet is registered. Functions that do nothing
    // are enough here, as the items are validated and never run.
    QHEditorViewController::setTableSheet({ [](auto...) {}, [](auto...) {} });
    // Enabled per action, in the order of actions (caret on a task line).
    const struct {
        State state;
        // One character for each action, + for enabled and - for disabled. In -----++++- the first
        // five, which change text, are off, toggleHoist: to copyTaskLink: are on, and the daily
        // note's command is off.
        QString expected;
    } cases[] = {
        { State::noNote, QStringLiteral("----------") },
        { State::plain, QStringLiteral("+++++++++-") },
        { State::trashed, QStringLiteral("----------") },
        { State::archived, QStringLiteral("----------") },
        // Text stays as it is in a read-only collection; hoisting, folds and links still work.
        { State::readOnly, QStringLiteral("-----++++-") },
        { State::externalPlain, QStringLiteral("++++++++--") },
        // An outline has neither tables nor comments.
        { State::externalOutline, QStringLiteral("+++--+++--") },
        { State::daily, QStringLiteral("++++++++++") },
    };
    // Each case gets a new editor, note and collection, so a flag or mode from one case can't leak
    // into the next.
    for (const auto &c : cases) {
        // A failure is reported with the state's number, counted from 0: 4 means readOnly.
        SCOPED_TRACE(static_cast<int>(c.state));
        CommandEditor e;
        if (c.state != State::noNote) {
            QHDocument *document = e.show(QStringLiteral("# Head\n- [ ] task\n"));
            document->isExternalPlain = c.state == State::externalPlain;
            document->isExternalBike = c.state == State::externalOutline;
            if (c.state == State::daily)
                document->dailyDate = QDateTime::currentDateTime();
            e.editor.setShowingTrashed(c.state == State::trashed);
            e.editor.setShowingArchived(c.state == State::archived);
            if (c.state == State::readOnly)
                e.collection.setMode(QHCollectionMode::readOnly);
            // copyTaskLink: looks at the line of the caret, which would otherwise be left at the
            // top, on the heading.
            e.view()->setSelectedRange({ e.text().indexOf(QStringLiteral("task")), 0 });
        }
        QString enabled;
        for (const QString &action : actions)
            enabled += e.validate(action).first ? u'+' : u'-';
        EXPECT_EQ(enabled, c.expected);
    }
    QHEditorViewController::setTableSheet({});
    // The sheet was taken away just above, so the same command is now disabled in an ordinary note
    // that allows it otherwise.
    CommandEditor withoutSheet;
    withoutSheet.show(QStringLiteral("text\n"));
    EXPECT_FALSE(withoutSheet.validate(QStringLiteral("insertGFMTable:")).first);
}

TEST(EditorCommands, TablesOpenTheSheetOrAreRefusedInCode)
{
    QStringList calls;
    QHEditorViewController::setTableSheet(
        { [&calls](QHEditorTextView *, QHDocumentCore *, const QHTableData &data, QHRange range) {
             // Turns the proposed table into one line of text: columns by rows, the place of
             // insertion and the name of the third column. value(2) gives an empty column when
             // there are fewer than three, so a wrong size fails the comparison instead of reading
             // out of range.
             calls << QStringLiteral("new %1x%2 at %3 %4")
                          .arg(data.columns.size())
                          .arg(data.rows.size())
                          .arg(range.location)
                          .arg(data.columns.value(2).name);
         },
            [&calls](QHEditorTextView *, QHDocumentCore *, const QUuid &) { calls << QStringLiteral("edit"); } });
    QStringList alerts;
    QHAlert::setPresenter([&alerts](const QHAlert &alert) {
        alerts << alert.messageText + QStringLiteral(" | ") + alert.informativeText;
        return 0;
    });
    CommandEditor empty;
    empty.show(QString(), QStringLiteral("Empty.md"));
    empty.editor.insertTable();
    EXPECT_EQ(calls, QStringList { QStringLiteral("new 3x1 at 0 Column 3") });

    CommandEditor e;
    e.show(QStringLiteral("```\ncode\n```\n| a | b |\n| - | - |\n| 1 | 2 |\n"));
    // Offset 1 is among the backticks of the opening fence, so the fence line itself already
    // counts as inside the code block.
    e.view()->setSelectedRange({ 1, 0 });
    e.editor.insertTable();
    EXPECT_EQ(alerts,
        QStringList { QStringLiteral("Cannot Insert Table | Tables cannot be inserted inside a code block.") });
    // With the caret in a row of an existing table the same command edits that table instead of
    // proposing a new one.
    e.view()->setSelectedRange({ e.text().indexOf(QStringLiteral("| 1")), 0 });
    e.editor.insertTable();
    EXPECT_EQ(calls.last(), QStringLiteral("edit"));
    EXPECT_EQ(calls.size(), 2);
    e.editor.setShowingTrashed(true);
    e.editor.insertTable();
    // Still one new and one edit: in a trashed note the caret in the table no longer opens the
    // sheet.
    EXPECT_EQ(calls.size(), 2);
    QHAlert::setPresenter({});
    QHEditorViewController::setTableSheet({});
}

TEST(EditorCommands, TaskLinkNeedsTheCaretOnATaskAndCommandsAreRouted)
{
    CommandEditor e;
    e.show(QStringLiteral("- item\n- [x] done\n"));
    // Offset 2 is the first letter of item, a list line without a checkbox, so there is no task to
    // link to.
    e.view()->setSelectedRange({ 2, 0 });
    EXPECT_FALSE(e.validate(QStringLiteral("copyTaskLink:")).first);
    // A finished task can be linked just like an open one.
    e.view()->setSelectedRange({ e.text().indexOf(QStringLiteral("done")), 0 });
    EXPECT_TRUE(e.validate(QStringLiteral("copyTaskLink:")).first);
    // Asks only whether the editor has a handler for the action, not whether it is enabled. An
    // action missing from the routing would leave its menu item without effect.
    for (const QString &action : { QStringLiteral("toggleBold:"), QStringLiteral("setHeading6:"),
             QStringLiteral("unfoldRowCompletely:"), QStringLiteral("copyTaskLink:") })
        EXPECT_TRUE(QHCommandRouter::respondsTo(&e.editor, action)) << action.toStdString();
}

TEST(EditorCommands, CodeBlocksWrapTheSelectionOrOpenAnEmptyFence)
{
    CommandEditor e;
    e.show(QStringLiteral("a\n"));
    ASSERT_EQ(e.text(), QStringLiteral("a\n"));
    // The selection takes in the letter and its line break, and the closing fence goes right after
    // that break, so no blank line appears inside the block.
    e.view()->setSelectedRange({ 0, 2 });
    e.editor.insertCodeBlock();
    EXPECT_EQ(e.text(), QStringLiteral("```\na\n```\n"));
    // The caret ends up after the three opening backticks, on the fence line and not in the code.
    EXPECT_EQ(e.view()->selectedRange(), (QHRange { 3, 0 }));

    CommandEditor empty;
    empty.show(QString(), QStringLiteral("Empty.md"));
    empty.editor.insertCodeBlock();
    const QString text = empty.text();
    ASSERT_TRUE(text.contains(QStringLiteral("```\n\n```"))) << text.toStdString();
    // The caret is checked by its surroundings, since the block may not begin at offset 0. The
    // four characters before it are the opening backticks and their line break, and the one after
    // it is the break that ends the empty line.
    const qsizetype caret = empty.view()->selectedRange().location;
    EXPECT_EQ(empty.view()->selectedRange().length, 0);
    // The caret stands on the empty line between the fences.
    EXPECT_EQ(text.mid(caret - 4, 5), QStringLiteral("```\n\n"));
}

TEST(EditorCommands, HeadingsOnBlankLinesAreTypedAndOtherLinesGoToTheCore)
{
    CommandEditor e;
    e.show(QStringLiteral("first\n   \nlast\n"));
    // The first line and its break fill offsets 0 to 5 and the three spaces 6 to 8, so 7 is in the
    // middle of a line that holds only white space. Such a line counts as blank.
    e.view()->setSelectedRange({ 7, 0 });
    // Level 0 means no heading. On a blank line there is nothing to remove, and the spaces must
    // stay too.
    e.editor.setHeadingLevel(0);
    EXPECT_EQ(e.text(), QStringLiteral("first\n   \nlast\n"));
    e.editor.setHeadingLevel(2);
    EXPECT_EQ(e.text(), QStringLiteral("first\n## \nlast\n"));
    // The marks and their space take the place of the three spaces at 6 to 8, so 9 is right behind
    // them, ready for the heading's words.
    EXPECT_EQ(e.view()->selectedRange(), (QHRange { 9, 0 }));
    e.view()->setSelectedRange({ 1, 0 });
    e.editor.setHeadingLevel(1);
    EXPECT_TRUE(e.text().startsWith(QStringLiteral("# first\n"))) << e.text().toStdString();
    // On a line with text, level 0 takes the heading marks off again and leaves the words.
    e.editor.setHeadingLevel(0);
    EXPECT_TRUE(e.text().startsWith(QStringLiteral("first\n"))) << e.text().toStdString();
}

TEST(EditorCommands, StylesAreRefusedInAReadOnlyCollection)
{
    CommandEditor e;
    e.show(QStringLiteral("word\n"));
    e.view()->setSelectedRange({ 0, 4 });
    e.collection.setMode(QHCollectionMode::readOnly);
    e.editor.toggleStyle(TextStyle::bold);
    e.editor.insertCodeBlock();
    EXPECT_EQ(e.text(), QStringLiteral("word\n"));
    // The same toggle on the same selection works once the mode is back, which shows that the mode
    // stopped it before and not a lost selection.
    e.collection.setMode(QHCollectionMode::quillhive);
    e.editor.toggleStyle(TextStyle::bold);
    EXPECT_EQ(e.text(), QStringLiteral("**word**\n"));
}

TEST(EditorCommands, HoistingTheHoistedRootUnhoists)
{
    CommandEditor e;
    e.show(QStringLiteral("# One\nbody\n# Two\nmore\n"));
    QHDocumentCore *core = e.editor.documentModel()->core();
    e.view()->setSelectedRange({ 0, 0 });
    e.editor.toggleHoist();
    ASSERT_TRUE(core->isHoisted());
    // Hoisting can leave the caret elsewhere, so it is put on the hoisted heading again. Only a
    // toggle on the hoisted root itself is meant to lead back to the whole note.
    e.view()->setSelectedRange({ 0, 0 });
    e.editor.toggleHoist();
    EXPECT_FALSE(core->isHoisted());
}

TEST(EditorCommands, LinksGoOnTheClipboardAsTextAndURL)
{
    CommandEditor e;
    QHDocument *document = e.show(QStringLiteral("- [ ] call\n"));
    // Links carry ids in upper case without braces, whereas QUuid writes lower case with braces by
    // default, so the expected text has to be converted.
    const QString noteID = document->noteID->toString(QUuid::WithoutBraces).toUpper();
    const QString collectionID = e.collection.record.id.toString(QUuid::WithoutBraces).toUpper();
    e.editor.copyNoteLink();
    const QMimeData *data = QApplication::clipboard()->mimeData();
    const QString expected = QStringLiteral("quillhive://open?id=%1&collection=%2").arg(noteID, collectionID);
    EXPECT_EQ(data->text(), expected);
    ASSERT_EQ(data->urls().size(), 1);
    EXPECT_EQ(data->urls().first().toString(), expected);

    // Offset 6 is the first letter of call, just behind the checkbox and its space.
    e.view()->setSelectedRange({ 6, 0 });
    e.editor.copyTaskLink();
    // The clipboard owns its data and replaces it with every copy, so the pointer is fetched again
    // after each command and never kept.
    data = QApplication::clipboard()->mimeData();
    // The task's id isn't known to the test, so only the start of the link and the id of its note
    // are compared.
    EXPECT_TRUE(data->text().startsWith(QStringLiteral("quillhive://task?id="))) << data->text().toStdString();
    EXPECT_TRUE(data->text().contains(QStringLiteral("note=") + noteID));
    EXPECT_EQ(data->urls().size(), 1);

    // A plain file from outside the collection gets no app link. It is copied as a Markdown link
    // to the file, with the address percent-encoded, and only as text: the clipboard then holds no
    // URL.
    document->isExternalPlain = true;
    e.editor.copyNoteLink();
    data = QApplication::clipboard()->mimeData();
    EXPECT_EQ(data->text(),
        QStringLiteral("[Note](") + QUrl::fromLocalFile(*document->fileURL()).toString(QUrl::FullyEncoded) + u')');
    EXPECT_TRUE(data->urls().isEmpty());
}

TEST(EditorCommands, DailyBlocksAreWrittenOnceAndUndoneLikeTyping)
{
    CommandEditor e;
    QStringList alerts;
    QHAlert::setPresenter([&alerts](const QHAlert &alert) {
        alerts << alert.messageText;
        return 0;
    });
    // The body ends without a line break, so the block has to bring its own: two breaks between
    // the last word and the opening mark, which leaves one blank line.
    QHDocument *document = e.show(QStringLiteral("# Today\nno break"), QStringLiteral("2026-12-18.md"));
    const QString before = e.text();
    // Not a daily note: nothing happens even when sent directly.
    e.editor.refreshActivitySummary();
    EXPECT_EQ(e.text(), before);

    document->dailyDate = QDateTime::currentDateTime();
    // Run twice in a row: the second run has to find the block written by the first and renew it,
    // or the heading would appear two times.
    e.editor.refreshActivitySummary();
    e.editor.refreshActivitySummary();
    const QString text = e.text();
    EXPECT_EQ(text.count(QStringLiteral("## Activity")), 1) << text.toStdString();
    EXPECT_TRUE(text.startsWith(before + QStringLiteral("\n\n<!--qh:noindex-->"))) << text.toStdString();
    // The two refreshes may have left more than one undo step, so undo is repeated until the old
    // text is back. canUndo ends the loop if that never happens, and the check after it then
    // fails.
    while (e.view()->undoManager()->canUndo() && e.text() != before)
        e.view()->undoManager()->undo();
    EXPECT_EQ(e.text(), before);

    // The collection has no task that is due, so the user gets a message and the note doesn't gain
    // an empty block.
    e.editor.insertOverdueTasks();
    EXPECT_EQ(alerts, QStringList { QStringLiteral("No overdue or due-today tasks") });
    EXPECT_EQ(e.text(), before);
    QHAlert::setPresenter({});
}
