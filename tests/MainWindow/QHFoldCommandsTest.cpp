// The window's fold commands reach the note in its editor with their levels, do nothing without a
// note, and Bind Manuscript starts with the tag the note list shows.

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "Quillhive/DocList/QHDocListViewController.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "tests/MainWindow/QHMainWindowFixture.h"

#include <QApplication>
#include <QDialog>

#include <gtest/gtest.h>

namespace {

// Whether the heading row that starts with the text has its section folded.
bool folded(QHDocumentCore *core, const QString &text, const QString &heading)
{
    // Each row's range is cut out of the full text and compared from its start, so the number
    // signs count: "# One" does not match a row that begins "## Two". The first matching row
    // decides.
    for (const Paragraph &row : core->paragraphs())
        if (text.mid(row.range.location, row.range.length).startsWith(heading))
            return row.childrenAreFolded;
    // A plain false would satisfy the checks that expect an open section, so a heading that isn't
    // found is reported as a failure of its own. It doesn't end the test, and a value must still
    // be returned.
    ADD_FAILURE() << "no row " << heading.toStdString();
    return false;
}

} // namespace

TEST(QHFoldCommands, LevelCommandsReachTheNoteWithTheirLevel)
{
    QHMainWindowFixture window;
    // With no note every fold command does nothing.
    for (const QString &action : { QStringLiteral("foldAll:"), QStringLiteral("unfoldAll:"),
             QStringLiteral("foldAllLevel3:"), QStringLiteral("unfoldAllLevel6:") })
        EXPECT_TRUE(window.root().performFoldCommand(action));
    // The commands above report success even though there is nothing to fold, and they must not
    // bring a note into the editor either.
    EXPECT_TRUE(window.root().showsNoNote());

    // The headings are nested four levels deep, so each level command has a heading at its own
    // level to fold and one above it that has to stay open.
    const QUuid id = window.writeNote(QStringLiteral("Levels.md"),
        QStringLiteral("# One\na\n## Two\nb\n### Three\nc\n#### Four\nd\n"));
    ASSERT_TRUE(window.open(id, true));
    QHDocumentCore *core = window.editor().documentModel()->core();

    // Level 3 folds "### Three" and leaves "## Two" open. A command that lost its level or was off
    // by one would fail one of the two checks.
    ASSERT_TRUE(window.send(QStringLiteral("foldAllLevel3:")));
    EXPECT_TRUE(folded(core, window.textView().string(), QStringLiteral("### Three")));
    EXPECT_FALSE(folded(core, window.textView().string(), QStringLiteral("## Two")));
    ASSERT_TRUE(window.send(QStringLiteral("unfoldAllLevel3:")));
    EXPECT_FALSE(folded(core, window.textView().string(), QStringLiteral("### Three")));

    ASSERT_TRUE(window.send(QStringLiteral("foldAllLevel2:")));
    EXPECT_TRUE(folded(core, window.textView().string(), QStringLiteral("## Two")));
    EXPECT_FALSE(folded(core, window.textView().string(), QStringLiteral("# One")));
    // The command without a level has to undo a fold that was made with one.
    ASSERT_TRUE(window.send(QStringLiteral("unfoldAll:")));
    EXPECT_FALSE(folded(core, window.textView().string(), QStringLiteral("## Two")));
    // Folding everything reaches the top heading too, which the level 2 command left open.
    ASSERT_TRUE(window.send(QStringLiteral("foldAll:")));
    EXPECT_TRUE(folded(core, window.textView().string(), QStringLiteral("# One")));
}

TEST(QHFoldCommands, BindManuscriptStartsWithTheListsTag)
{
    // The entries are optional strings, so a sheet opened without a tag is recorded as no value
    // and can't be mistaken for an empty tag.
    QList<std::optional<QString>> asked;
    // The maker records the tag it is asked for and supplies an empty widget in place of the real
    // sheet's content.
    QHTaskWindows::setBindSheetMaker([&](const std::optional<QString> &tag) {
        asked.append(tag);
        return new QWidget;
    });
    QHMainWindowFixture window;
    const auto bindWith = [&](const QHDocListFilter &filter) {
        window.root().docListVC()->setFilter(filter);
        EXPECT_TRUE(window.send(QStringLiteral("bindManuscript:")));
        // The dialog that the command opened is closed again, so the next call starts without a
        // sheet in front of the window.
        for (QWidget *sheet : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(sheet))
                sheet->close();
    };
    bindWith(QHDocListFilter::tag(QStringLiteral("novel/draft")));
    bindWith(QHDocListFilter::tagPrefix(QStringLiteral("novel")));
    bindWith(QHDocListFilter::allNotes());
    QHTaskWindows::setBindSheetMaker({});
    // Only the exact tag is passed on. A tag prefix covers more than one tag and counts as none,
    // just as the list of all notes does.
    EXPECT_EQ(asked, (QList<std::optional<QString>> { QStringLiteral("novel/draft"), std::nullopt, std::nullopt }));
    // The maker has been cleared by now, and without one the command has nothing to open, so it
    // must be disabled.
    EXPECT_FALSE(window.enabled(QStringLiteral("bindManuscript:")));
}
