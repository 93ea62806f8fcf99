// What a write keeps of the file it replaces: the bytes and line break of every line the editor
// did not change, in a note (new lines in our form) and in a file outside the collection (new
// lines in the file's indentation).

#include "QHCore/Diff/QHKeptLines.h"

#include "QHCore/NoteFormat/QHFileFrontMatter.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Edit = std::function<QString(QString)>;

// Makes an edit that replaces each occurrence of before. The text it receives is in the editor's
// form, with tabs for list levels and line feeds as breaks, so before must be written that way
// even when the file has spaces or CR LF. If it does not occur, the edit changes nothing.
Edit replacing(const QString &before, const QString &after)
{
    return [=](QString text) { return text.replace(before, after); };
}

// The body a save writes over the note file after the edit of the body as the reader gives it.
QString noteSave(const QString &fileText, const Edit &edit)
{
    // The reader's body is the baseline: comparing it with the edited body shows which lines the
    // user left alone, and the file text supplies their original bytes. The front matter is not
    // part of the result, so the expected texts start at the body.
    const QString read = QHFileFrontMatter::readNote(fileText, QUuid()).body;
    return QHKeptLines::noteBody(fileText, read, edit(read));
}

// Opens, edits and saves an outside file. The memory made on opening is what later maps the edited
// lines back to the file's own text.
QString externalSave(const QString &fileText, const Edit &edit)
{
    const auto opened = QHKeptLines::opening(fileText);
    return opened.memory.saving(edit(opened.editorText), QHKeptLines::NewLines::fileIndentation).fileText;
}

} // namespace

TEST(QHKeptLines, ANoteKeepsTheBytesAndLineBreakOfEveryLineTheUserDidNotChange)
{
    // Touches the first item alone. The nested line is then unchanged in the editor and must
    // return with its own spaces, although the editor showed it with a tab.
    const Edit typeAtItem = replacing(QStringLiteral("- item"), QStringLiteral("- item!"));
    // In the mixed case CR LF ends five lines of the whole file, front matter included, and a bare
    // LF ends two, so the changed line gets CR LF. It also gets the editor's tab, while the kept
    // lines around it stay as they were. A break belongs between lines: a line that stops being
    // the last gains one, and a line that becomes the last of a file without a final break loses
    // its own.
    const struct {
        const char *name;
        QString file;
        Edit edit;
        QString written;
    } cases[] = {
        { "nested list of two spaces", QStringLiteral("---\ntags: [a]\n---\n- item\n  - nested\n"), typeAtItem,
            QStringLiteral("- item!\n  - nested\n") },
        { "nested list of four spaces", QStringLiteral("- item\n    - nested\n    - more\n"), typeAtItem,
            QStringLiteral("- item!\n    - nested\n    - more\n") },
        { "CR LF", QStringLiteral("---\r\ntags: [a]\r\n---\r\n- item\r\n  - nested\r\n"), typeAtItem,
            QStringLiteral("- item!\r\n  - nested\r\n") },
        { "CR", QStringLiteral("---\rtags: [a]\r---\r- item\r  - nested\r"), typeAtItem,
            QStringLiteral("- item!\r  - nested\r") },
        { "mixed: each kept line its own break, a changed one the most common",
            QStringLiteral("---\r\ntags: a\r\n---\r\n- a\r\n- b\n  - c\n- d\r\n"),
            replacing(QStringLiteral("- c"), QStringLiteral("- c!")), QStringLiteral("- a\r\n- b\n\t- c!\r\n- d\r\n") },
        { "no final line break", QStringLiteral("---\ntags: a\n---\n- item\n  - nested"), typeAtItem,
            QStringLiteral("- item!\n  - nested") },
        { "a line added after a last line without a break", QStringLiteral("---\r\na: b\r\n---\r\n- a\r\n  - b"),
            [](QString text) { return text + QStringLiteral("\n- c"); }, QStringLiteral("- a\r\n  - b\r\n- c") },
        { "a kept line that becomes the last loses its break", QStringLiteral("---\r\na: b\r\n---\r\n- a\r\n  - b"),
            replacing(QStringLiteral("\n\t- b"), QString()), QStringLiteral("- a") },
        { "a line moved keeps its bytes", QStringLiteral("---\na: b\n---\n- a\n  - b\n- c\n"),
            [](QString) { return QStringLiteral("- a\n- c\n\t- b\n"); }, QStringLiteral("- a\n- c\n  - b\n") },
        { "a line typed new takes our form and the file's break",
            QStringLiteral("---\r\na: b\r\n---\r\n- a\r\n  - b\r\n"),
            replacing(QStringLiteral("\t- b\n"), QStringLiteral("\t- b\n\t- new\n")),
            QStringLiteral("- a\r\n  - b\r\n\t- new\r\n") },
        { "no change", QStringLiteral("---\r\na: b\r\n---\r\n\r\n- a\r\n  - b\r\n"), [](QString text) { return text; },
            QStringLiteral("- a\r\n  - b\r\n") },
        { "a note in our own form", QStringLiteral("---\na: b\n---\n- a\n\t- b\n"),
            replacing(QStringLiteral("- a"), QStringLiteral("- a!")), QStringLiteral("- a!\n\t- b\n") },
    };
    for (const auto &c : cases)
        EXPECT_EQ(noteSave(c.file, c.edit), c.written) << c.name;
}

TEST(QHKeptLines, LinesThatDoNotPairWithTheFilesAreWrittenAsTheEditorHasThem)
{
    // The remembered editor text shares no line with what is saved below, so nothing can be taken
    // over from the file, not even its CR LF.
    const QHKeptLines other { QStringLiteral("a\r\nb\r\n"), QStringLiteral("x\ny") };
    EXPECT_EQ(other.saving(QStringLiteral("- a\n\t- b"), QHKeptLines::NewLines::asTyped).fileText,
        QStringLiteral("- a\n\t- b"));
    // The file shows no indentation to follow, so the tab becomes the default of four spaces.
    EXPECT_EQ(other.saving(QStringLiteral("- a\n\t- b"), QHKeptLines::NewLines::fileIndentation).fileText,
        QStringLiteral("- a\n    - b"));
}

TEST(QHKeptLines, AnOutsideFileUnchangedIsWrittenBackByteForByte)
{
    // Indentations of two, five and three spaces and a tab with two spaces cannot be rebuilt from
    // list levels alone, so the bytes must come from memory.
    const QString file = QStringLiteral("- top\n  - two spaces\n     - five spaces\n\t  - tab and spaces\n"
                                        "   - three\n```\n  code stays\n```\n");
    const auto opened = QHKeptLines::opening(file);
    EXPECT_EQ(opened.editorText, QHKeptLines::editorFormOf(file));
    // Proves that opening did convert the text; otherwise the round trip below would hold
    // trivially.
    EXPECT_TRUE(opened.editorText.contains(QStringLiteral("\n\t- two spaces")));
    EXPECT_EQ(opened.memory.saving(opened.editorText, QHKeptLines::NewLines::fileIndentation).fileText, file);
}

TEST(QHKeptLines, AnOutsideFilesEditedLinesKeepTheirOwnIndentationAndBreak)
{
    // In contrast to a note, where a changed line takes the editor's tab, an edited line here
    // keeps the three spaces it had in the file.
    const QString file = QStringLiteral("- a\n   - b three\n  - c two\n");
    EXPECT_EQ(externalSave(file, replacing(QStringLiteral("b three"), QStringLiteral("B!"))),
        QStringLiteral("- a\n   - B!\n  - c two\n"));
    EXPECT_EQ(externalSave(QStringLiteral("- a\r\n   - b three\r\n"),
                  replacing(QStringLiteral("b three"), QStringLiteral("B!"))),
        QStringLiteral("- a\r\n   - B!\r\n"));
    // A line moved elsewhere unchanged keeps its file text, indentation included.
    EXPECT_EQ(
        externalSave(QStringLiteral("- a\n   - b\n- c\n"), [](QString) { return QStringLiteral("- a\n- c\n\t- b\n"); }),
        QStringLiteral("- a\n- c\n   - b\n"));
}

TEST(QHKeptLines, AnOutsideFilesNewLinesTakeItsIndentForTheirLevel)
{
    // Adds an item two levels deep; the text must end with a line break for it to be a line of its
    // own. The file's own habit for that level decides first: eight spaces occur twice and six
    // once, so eight wins. Failing that, level 1 is scaled up, two spaces giving four, and without
    // any indentation the default gives eight.
    const auto addLevel2 = [](QString t) { return t + QStringLiteral("\t\t- new"); };
    // Level 2 mostly eight spaces.
    EXPECT_TRUE(externalSave(QStringLiteral("- a\n    - b\n        - c\n        - d\n      - e\n"), addLevel2)
                    .endsWith(QStringLiteral("\n        - new")));
    // No level 2, level 1 two spaces: two repeated twice.
    EXPECT_TRUE(externalSave(QStringLiteral("- a\n  - b\n"), addLevel2).endsWith(QStringLiteral("\n    - new")));
    // No indented lines at all: four spaces per level.
    EXPECT_TRUE(externalSave(QStringLiteral("- a\n"), addLevel2).endsWith(QStringLiteral("\n        - new")));
    // Inside a fence a new line gets the plain conversion, which leaves code alone.
    EXPECT_EQ(externalSave(
                  QStringLiteral("  - a\n```\nx\n```"), replacing(QStringLiteral("x\n"), QStringLiteral("x\n\tnew\n"))),
        QStringLiteral("  - a\n```\nx\n\tnew\n```"));
}

TEST(QHKeptLines, AnOutsideFilesFrontMatterAndMemoryEdgeCases)
{
    // The double space after the colon would show any rewriting of the front matter.
    const QString onlyFrontMatter = QStringLiteral("---\ntitle:  x\n---");
    EXPECT_EQ(QHKeptLines::editorFormOf(onlyFrontMatter), onlyFrontMatter);
    // Indented lines that are no list items are code to a Markdown reader and keep their spaces.
    EXPECT_EQ(QHKeptLines::editorFormOf(QStringLiteral("---\n    a:  b\n    - c")),
        QStringLiteral("---\n    a:  b\n    - c"));
    // Once the front matter is closed, its indented line is left alone and only the list after it
    // is converted.
    EXPECT_EQ(QHKeptLines::editorFormOf(QStringLiteral("---\n    a: b\n---\n- b\n    - c")),
        QStringLiteral("---\n    a: b\n---\n- b\n\t- c"));

    // An empty memory stands for a file without earlier content, so the default indentation
    // applies.
    const auto first = QHKeptLines().saving(QStringLiteral("- a\n\t- b"), QHKeptLines::NewLines::fileIndentation);
    EXPECT_EQ(first.fileText, QStringLiteral("- a\n    - b"));
    EXPECT_EQ(first.memory.fileText, QStringLiteral("- a\n    - b"));
    // A save returns a new memory that describes the file as just written. The next save has to
    // start from that one for its lines to pair with the file.
    EXPECT_EQ(first.memory.saving(QStringLiteral("- a\n\t- b\n- c"), QHKeptLines::NewLines::fileIndentation).fileText,
        QStringLiteral("- a\n    - b\n- c"));
}
