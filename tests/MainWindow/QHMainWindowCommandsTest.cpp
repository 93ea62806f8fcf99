// The editor's text view answers the Edit menu: the clipboard items follow the selection, Undo
// follows the undo manager, and the find items show the find bar and step through matches.

#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/EditorTextView/QHEditorFindBar.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "tests/EditorTextView/QHEditorTextViewTestSupport.h"

#include <QAction>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

using namespace QHEditorTextViewTest;

namespace {

// An Edit menu item as the menu bar makes it, sent in the editor's window.
struct Item {
    QAction action;
    QWidget *window;
    Item(const QString &name, QWidget *window, int tag = 0)
        : window(window)
    {
        QHCommandRouter::setAction(&action, name);
        if (tag)
            QHCommandRouter::setTag(&action, tag);
    }
    bool enabled() { return QHCommandRouter::validate(&action, window); }
    bool send() { return QHCommandRouter::sendAction(&action, window); }
};

} // namespace

TEST(QHMainWindowCommands, TheEditorAnswersTheEditMenu)
{
    // A main window registers the text view's commands.
    QHDocumentWindowController main(nullptr, nullptr, [] { return std::shared_ptr<QHModelStore>(); });
    OpenEditor editor(QStringLiteral("alpha beta alpha"));
    QWidget *window = &editor.view;
    ASSERT_EQ(QApplication::focusWidget(), &editor.view);

    Item copy(QStringLiteral("copy:"), window);
    Item cut(QStringLiteral("cut:"), window);
    Item undo(QStringLiteral("undo:"), window);
    EXPECT_FALSE(copy.enabled());
    EXPECT_FALSE(cut.enabled());
    EXPECT_FALSE(undo.enabled());

    Item selectAll(QStringLiteral("selectAll:"), window);
    EXPECT_TRUE(selectAll.send());
    EXPECT_EQ(editor.view.selectedRange(), (QHRange { 0, 16 }));
    EXPECT_TRUE(copy.enabled());
    EXPECT_TRUE(cut.send());
    EXPECT_EQ(editor.text(), QString());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("alpha beta alpha"));
    EXPECT_TRUE(undo.send());
    EXPECT_EQ(editor.text(), QStringLiteral("alpha beta alpha"));

    // Find shows the bar; Find Next and Previous step through the matches of its text.
    editor.view.setSelectedRange({ 0, 0 });
    Item find(QStringLiteral("performTextFinderAction:"), window, 1);
    EXPECT_TRUE(find.send());
    ASSERT_TRUE(editor.view.findBar());
    EXPECT_TRUE(editor.view.findBar()->isVisible());
    editor.view.findBar()->findField()->setText(QStringLiteral("alpha"));
    editor.view.setSelectedRange({ 0, 0 });
    editor.view.setFocus();
    Item next(QStringLiteral("performTextFinderAction:"), window, 2);
    EXPECT_TRUE(next.send());
    const QHRange first = editor.view.selectedRange();
    EXPECT_EQ(first.length, 5);
    EXPECT_TRUE(next.send());
    EXPECT_NE(editor.view.selectedRange().location, first.location);
    Item previous(QStringLiteral("performTextFinderAction:"), window, 3);
    EXPECT_TRUE(previous.send());
    EXPECT_EQ(editor.view.selectedRange(), first);
}

// The Format menu's Move Row Up and Down, and their keys, move the caret's row in the editor.
TEST(QHMainWindowCommands, TheFormatMenusRowMovesReachTheEditor)
{
    QHDocumentWindowController main(nullptr, nullptr, [] { return std::shared_ptr<QHModelStore>(); });
    OpenEditor editor(QStringLiteral("- a\n\t- b\n- c\n"));
    QWidget *window = &editor.view;
    ASSERT_EQ(QApplication::focusWidget(), &editor.view);
    editor.view.setSelectedRange({ 1, 0 });

    Item down(QStringLiteral("moveRowDown:"), window);
    Item up(QStringLiteral("moveRowUp:"), window);
    EXPECT_TRUE(down.enabled());
    EXPECT_TRUE(down.send());
    EXPECT_EQ(editor.text(), QStringLiteral("- c\n- a\n\t- b\n"));
    EXPECT_TRUE(up.send());
    EXPECT_EQ(editor.text(), QStringLiteral("- a\n\t- b\n- c\n"));
}

TEST(QHMainWindowCommands, ATextFieldAnswersTheEditMenuForItsOwnText)
{
    QHDocumentWindowController main(nullptr, nullptr, [] { return std::shared_ptr<QHModelStore>(); });
    QWidget window;
    auto *field = new QLineEdit(QStringLiteral("query"), &window);
    window.show();
    field->setFocus();
    QApplication::setActiveWindow(&window);
    field->deselect();
    Item copy(QStringLiteral("copy:"), &window);
    EXPECT_FALSE(copy.enabled());
    Item selectAll(QStringLiteral("selectAll:"), &window);
    EXPECT_TRUE(selectAll.send());
    EXPECT_EQ(field->selectedText(), QStringLiteral("query"));
    EXPECT_TRUE(copy.send());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("query"));
}
