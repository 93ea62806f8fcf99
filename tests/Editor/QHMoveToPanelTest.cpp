// The move-to sheet: the provider's list for the typed query, the keys of its field, choosing
// once with Move or Send, and cancelling; and the editor's own list of a real note.

#include "Quillhive/Editor/QHMoveToPanel.h"

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "tests/Editor/QHEditorTestNotes.h"
#include "tests/Launch/QHEventWait.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct Panel {
    Panel()
        : panel(
              [this](const QString &query) {
                  // The query is stored as it was typed, and only the filter trims it. An empty
                  // query is contained in every title, so it lists all three targets.
                  queries << query;
                  QList<QHMoveTarget> list;
                  for (const QHMoveTarget &target : all)
                      if (target.title.contains(query.trimmed(), Qt::CaseInsensitive))
                          list << target;
                  return list;
              },
              [this](const QUuid &id, QHMoveToMode mode) { chosen.append({ id, mode }); })
    {
        panel.show();
    }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Keys go to the search field, as when the user is typing. The field has to pass the
        // arrows on to the list and handle Return and Escape for the panel.
        QTest::keyClick(panel.searchField(), Qt::Key(key), modifiers);
    }

    QList<QHMoveTarget> all { { QUuid::createUuid(), QStringLiteral("Alpha"), 0, true },
        { QUuid::createUuid(), QStringLiteral("Beta"), 1, false }, { QUuid::createUuid(), QStringLiteral("Gamma"), 20, false } };
    QStringList queries;
    QList<std::pair<QUuid, QHMoveToMode>> chosen;
    QHMoveToPanel panel;
};

} // namespace

TEST(MoveToPanel, ListsTheProvidersTargetsAndDisablesChoosingWhenEmpty)
{
    Panel p;
    // One entry, the empty string, means that building and showing the panel asked the provider
    // exactly once.
    EXPECT_EQ(p.queries, QStringList { QString() });
    EXPECT_EQ(p.panel.targets().size(), 3);
    EXPECT_EQ(p.panel.list()->currentRow(), 0);
    // The indent stops growing at 12, so a target 20 levels deep is drawn no further in than one
    // at 12, while 11 is still narrower.
    EXPECT_EQ(QHMoveToPanel::indentation(20), QHMoveToPanel::indentation(12));
    EXPECT_GT(QHMoveToPanel::indentation(12), QHMoveToPanel::indentation(11));

    QTest::keyClicks(p.panel.searchField(), QStringLiteral("zz"));
    EXPECT_TRUE(p.panel.targets().isEmpty());
    EXPECT_FALSE(p.panel.moveButton()->isEnabled());
    EXPECT_FALSE(p.panel.sendButton()->isEnabled());
    // With nothing to choose, Return must neither report a choice nor close the panel, so the user
    // can go on and correct the query.
    p.key(Qt::Key_Return);
    EXPECT_TRUE(p.chosen.isEmpty());
    EXPECT_TRUE(p.panel.isVisible());
}

TEST(MoveToPanel, ArrowsStayInTheListAndReturnOrCtrlReturnChooseOnce)
{
    Panel p;
    // Up on the first row stays there, and five steps down over three rows stop at the last, row
    // 2. The selection does not wrap round at either end.
    p.key(Qt::Key_Up);
    EXPECT_EQ(p.panel.list()->currentRow(), 0);
    for (int i = 0; i < 5; ++i)
        p.key(Qt::Key_Down);
    EXPECT_EQ(p.panel.list()->currentRow(), 2);
    p.key(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(p.chosen.size(), 1);
    EXPECT_EQ(p.chosen.first(), std::make_pair(p.all.at(2).id, QHMoveToMode::send));
    EXPECT_FALSE(p.panel.isVisible());
    // The first choice has closed the panel, so a further call must not reach the callback.
    // Without this, a second key press or click could move the same rows twice.
    p.panel.choose(QHMoveToMode::move);
    EXPECT_EQ(p.chosen.size(), 1);

    Panel moved;
    moved.key(Qt::Key_Return);
    ASSERT_EQ(moved.chosen.size(), 1);
    EXPECT_EQ(moved.chosen.first().second, QHMoveToMode::move);

    Panel cancelled;
    cancelled.key(Qt::Key_Escape);
    EXPECT_FALSE(cancelled.panel.isVisible());
    // Cancelling ends the panel just as a choice does: a call that comes after Escape reports
    // nothing.
    cancelled.panel.choose(QHMoveToMode::move);
    EXPECT_TRUE(cancelled.chosen.isEmpty());
}

TEST(MoveToPanel, TheEditorListsHeadingsOrEveryRowAfterADashAndMovesTheRows)
{
    QHTestCollection collection;
    QHCollectionStore::shared().setActive(collection.record.id);
    QHModelContainer::shared().switchToCollection(collection.record.id);
    std::vector<std::unique_ptr<QHDocument>> documents;
    QHEditorViewController editor;
    editor.resize(600, 400);
    editor.show();
    editor.attachDocument(openTestNote(collection, documents, QStringLiteral("Move.md"),
                              QStringLiteral("# A\nline a\n# B\nline b\nmove me\n")),
        NotePresentation::top());
    QHEventWait::wait(20);
    QHEditorTextView *view = editor.textView();
    // The caret's row is what will be moved, so it has to be placed before the panel is opened.
    view->setSelectedRange({ view->string().indexOf(QStringLiteral("move me")), 0 });
    editor.showMoveToPanel();
    // The panel may be a child of the editor's window or a window of its own, so both places are
    // searched. A failed cast sets the pointer to null again, so it stays null when nothing
    // matches.
    auto *panel = editor.window()->findChild<QHMoveToPanel *>();
    if (!panel)
        for (QWidget *top : QApplication::topLevelWidgets())
            if ((panel = qobject_cast<QHMoveToPanel *>(top)))
                break;
    ASSERT_NE(panel, nullptr);
    const qsizetype headings = panel->targets().size();
    // A leading dash widens the list from the headings to the rows of the note. Without it "A"
    // finds just the one heading, although the note also has a row reading "line a".
    panel->searchField()->setText(QStringLiteral("-"));
    EXPECT_GT(panel->targets().size(), headings);
    panel->searchField()->setText(QStringLiteral("A"));
    ASSERT_EQ(panel->targets().size(), 1);
    panel->choose(QHMoveToMode::move);
    const QString text = view->string();
    // The row began below "# B". Standing before that heading now means that it has gone into the
    // section of "# A".
    EXPECT_LT(text.indexOf(QStringLiteral("move me")), text.indexOf(QStringLiteral("# B"))) << text.toStdString();
    // The editor is detached before the models are, the same order as in the other editor tests,
    // so that it no longer shows a note whose model is being taken apart.
    editor.detach();
    for (auto &document : documents)
        if (auto model = std::dynamic_pointer_cast<macOSDocumentModel>(document->editorModel))
            model->detachFromDocument();
}
