// The paragraph cache follows each edit without rebuilding, and every row keeps its identity
// through the edits that touch it.

#include "QHDocumentModelTestSupport.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

namespace {

using namespace QHDocumentModelTest;

// Edits notes through a headless mutator and checks that the core's rows still fit the text: their
// ranges, types, styles and above all their ids. A test reads an id before the edit and looks for
// it afterwards. An id can survive because its row stays, because its removed line comes back with
// the same text and is found among the recently deleted lines, or because a wipe of the whole note
// is undone. The long notes near the end have their rows made on several threads, and each row is
// compared with a small note or with the storage.
TEST(ParagraphCache, ReturnAtTheStartOfARowMakesTheNewRowAbove)
{
    Editor editor(QStringLiteral("one\ntwo\nthree"));
    const QUuid two = editor.idOf(QStringLiteral("two"));
    editor.insertAt(4, QStringLiteral("\n"));
    EXPECT_EQ(editor.lines(), QStringList({ "one", "", "two", "three" }));
    EXPECT_EQ(editor.rows().at(2).id, two);
    // The row only slid from 4 to 5; its length of 4 counts the line feed.
    EXPECT_EQ(editor.rows().at(2).range, (QHRange { 5, 4 }));
    EXPECT_EQ(editor.rows().at(1).tag, QStringLiteral("Editor"));
    EXPECT_EQ(editor.difference(), QString());
}

TEST(ParagraphCache, ReturnInsideARowKeepsTheIdentityForTheFirstPart)
{
    Editor editor(QStringLiteral("one\ntwo words\nthree"));
    const QUuid twoWords = editor.idOf(QStringLiteral("two words"));
    // Offset 7 lies right behind "two", so the break leaves text on both sides and the part before
    // it keeps the id. A break at the very start of a row, as in the test above, leaves the id
    // with the text that moves down.
    editor.insertAt(7, QStringLiteral("\n"));
    EXPECT_EQ(editor.lines(), QStringList({ "one", "two", " words", "three" }));
    EXPECT_EQ(editor.rows().at(1).id, twoWords);
    EXPECT_NE(editor.rows().at(2).id, twoWords);
    EXPECT_EQ(editor.difference(), QString());
}

TEST(ParagraphCache, DeletingAWholeLineRemovesExactlyThatRow)
{
    Editor editor(QStringLiteral("one\ntwo\nthree\n"));
    const QUuid one = editor.idOf(QStringLiteral("one"));
    const QUuid three = editor.idOf(QStringLiteral("three"));
    editor.replace(QStringLiteral("two\n"), QString(), QStringLiteral("Delete"));
    EXPECT_EQ(editor.lines(), QStringList({ "one", "three" }));
    EXPECT_EQ(editor.rows().at(0).id, one);
    EXPECT_EQ(editor.rows().at(1).id, three);
    // "three" slid from 8 to 4, the length of the removed "two\n".
    EXPECT_EQ(editor.rows().at(1).range, (QHRange { 4, 6 }));
}

TEST(ParagraphCache, JoiningRowsKeepsTheFirstIdentityAndRemembersTheSecond)
{
    Editor editor(QStringLiteral("alpha\nbeta\ngamma\n"));
    const QUuid alpha = editor.idOf(QStringLiteral("alpha"));
    const QUuid beta = editor.idOf(QStringLiteral("beta"));
    // Removes the line feed behind "alpha". The joined row can carry only one id, so that of
    // "beta" goes to the recently deleted lines, filed under the line's text with its line end.
    editor.mutator.edit({ 5, 1 }, QString());
    EXPECT_EQ(editor.lines(), QStringList({ "alphabeta", "gamma" }));
    EXPECT_EQ(editor.rows().at(0).id, alpha);
    EXPECT_EQ(editor.core().recentlyDeletedParagraphs().find(QStringLiteral("beta\n")), beta);
    EXPECT_EQ(editor.difference(), QString());
}

TEST(ParagraphCache, ACutLinePastedElsewhereKeepsItsIdentityOnce)
{
    Editor editor(QStringLiteral("first\nmoved line\nlast\n"));
    const QUuid moved = editor.idOf(QStringLiteral("moved line"));
    editor.replace(QStringLiteral("moved line\n"), QString(), QStringLiteral("Cut"));
    // The id is found by the text of the line, so the place of the paste does not matter.
    editor.insertAt(editor.text().size(), QStringLiteral("moved line\n"));
    EXPECT_EQ(editor.rows().at(editor.indexOf(QStringLiteral("moved line"))).id, moved);
    // The entry is used up: a second copy is a row of its own.
    editor.insertAt(0, QStringLiteral("moved line\n"));
    EXPECT_NE(editor.rows().at(0).id, moved);
}

TEST(ParagraphCache, BlankLinesAreNeverRemembered)
{
    Editor editor(QStringLiteral("a\n  \t\nb\n"));
    // Blank lines look alike, so a remembered one could hand its id to an unrelated line.
    editor.replace(QStringLiteral("  \t\n"), QString(), QStringLiteral("Delete"));
    EXPECT_TRUE(editor.core().recentlyDeletedParagraphs().isEmpty());
}

TEST(ParagraphCache, RecentlyDeletedLinesAreBoundedOldestFirst)
{
    QString text;
    for (int i = 0; i < QHRecentlyDeletedLines::kCapacity + 20; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    Editor editor(text + QStringLiteral("kept\n"));
    const QUuid first = editor.idOf(QStringLiteral("line 0"));
    const QUuid late = editor.idOf(QStringLiteral("line 40"));
    // Deleted one by one from the top.
    while (editor.rows().size() > 1)
        editor.mutator.edit({ 0, editor.text().indexOf(u'\n') + 1 }, QString(), QStringLiteral("Delete"));
    const QHRecentlyDeletedLines &deleted = editor.core().recentlyDeletedParagraphs();
    EXPECT_EQ(deleted.size(), QHRecentlyDeletedLines::kCapacity);
    EXPECT_FALSE(deleted.find(QStringLiteral("line 0\n")).has_value());
    // Looking an entry up does not use it up: the insertion of the same line further down still
    // gets the id.
    EXPECT_EQ(deleted.find(QStringLiteral("line 40\n")), late);
    editor.insertAt(0, QStringLiteral("line 0\n"));
    EXPECT_NE(editor.rows().at(0).id, first);
    editor.insertAt(0, QStringLiteral("line 40\n"));
    EXPECT_EQ(editor.rows().at(0).id, late);
}

TEST(ParagraphCache, UndoingASelectAllDeleteBringsTheIdentitiesBack)
{
    const QString text = QStringLiteral("# Title\n- item\n\tchild\nlast");
    Editor editor(text);
    QList<QUuid> ids;
    for (const Paragraph &row : editor.rows())
        ids.append(row.id);
    editor.mutator.edit({ 0, text.size() }, QString(), QStringLiteral("Delete"));
    // A wiped note keeps one empty row and an invalid cache, unlike a note built empty, which has
    // no rows and a valid cache.
    EXPECT_EQ(editor.rows().size(), 1);
    EXPECT_EQ(editor.rows().at(0).range, QHRange {});
    EXPECT_FALSE(editor.core().cacheValid());
    editor.undo();
    ASSERT_EQ(editor.text(), text);
    QList<QUuid> restored;
    for (const Paragraph &row : editor.rows())
        restored.append(row.id);
    // The order counts as well: each id has to return to its own line, not just to the note.
    EXPECT_EQ(restored, ids);
    EXPECT_TRUE(editor.core().cacheValid());
    EXPECT_EQ(editor.difference(), QString());
}

TEST(ParagraphCache, TypingIntoAnEmptiedNoteBuildsTheCache)
{
    Editor editor(QStringLiteral("gone\n"));
    editor.mutator.edit({ 0, 5 }, QString(), QStringLiteral("Delete"));
    // The wipe left the cache invalid, so there are no rows to adjust and both lines have to be
    // read from the text.
    editor.insertAt(0, QStringLiteral("# new\nbody"));
    EXPECT_TRUE(editor.core().cacheValid());
    EXPECT_EQ(editor.lines(), QStringList({ "# new", "body" }));
    EXPECT_EQ(editor.difference(), QString());
}

TEST(ParagraphCache, TextArrivingInANoteBuiltEmptyIsCached)
{
    Editor editor { QString() };
    EXPECT_TRUE(editor.core().cacheValid());
    EXPECT_TRUE(editor.rows().isEmpty());
    editor.insertAt(0, QStringLiteral("first line\nsecond"));
    EXPECT_EQ(editor.lines(), QStringList({ "first line", "second" }));
    EXPECT_EQ(editor.difference(), QString());
}

TEST(ParagraphCache, ANinthWipeDropsTheOldestText)
{
    Editor editor(QStringLiteral("text 0"));
    for (int i = 1; i <= 9; ++i) {
        // Round i wipes "text i-1", so nine rounds wipe "text 0" to "text 8". With eight kept,
        // "text 0" drops out, and "text 9" is still in the note.
        editor.mutator.edit({ 0, editor.text().size() }, QString(), QStringLiteral("Delete"));
        editor.insertAt(0, QStringLiteral("text %1").arg(i));
    }
    const QList<QHDocumentCore::WipedRows> &wiped = editor.core().wipedRows();
    ASSERT_EQ(wiped.size(), QHDocumentCore::kMaxWipedRows);
    EXPECT_EQ(wiped.first().text, QStringLiteral("text 1"));
    EXPECT_EQ(wiped.last().text, QStringLiteral("text 8"));
}

TEST(ParagraphCache, LookupsAtTheEdges)
{
    Editor editor(QStringLiteral("ab\ncd\nef"));
    EXPECT_EQ(editor.core().findParagraphIndex({ 0, 0 }), 0);
    // 8 is the length of the text and counts as the end of the last row, which has no line feed. 9
    // lies past it and finds no row.
    EXPECT_EQ(editor.core().findParagraphIndex({ 8, 0 }), 2);
    EXPECT_EQ(editor.core().findParagraphIndex({ 3, 1 }), 1);
    EXPECT_EQ(editor.core().findParagraphIndex({ 9, 0 }), std::nullopt);

    // A fresh core answers 0 for the very start even before it has looked anything up.
    QHHeadlessTextMutator mutator(QStringLiteral("x\ny"));
    QHDocumentCore fresh(&mutator);
    EXPECT_EQ(fresh.cacheStatus(), QStringLiteral("QHDocumentCore cache status: invalid, paragraphs: 0"));
    // The lookup builds the rows on its way, which the status shows: invalid with no paragraphs
    // before, valid with two after.
    EXPECT_EQ(fresh.findParagraphIndex({ 0, 0 }), 0);
    EXPECT_EQ(fresh.cacheStatus(), QStringLiteral("QHDocumentCore cache status: valid, paragraphs: 2"));
}

TEST(ParagraphCache, RowsFollowEditsOfEveryLineEnd)
{
    // A carriage return that meets a line feed across an edit makes one line end of the two.
    struct Case {
        const char *name;
        QString text;
        QHRange range;
        QString replacement;
    };
    // The number of rows need not follow the number of line feeds. In the first case "a\rb\n"
    // becomes "a\r\nb\n" and still has two rows, as the new line feed joins the carriage return.
    // In the second, taking out "x" lets the two characters meet, and three rows become two. In
    // the last, "x" parts a pair, and two rows become three.
    const QList<Case> cases {
        { "line feed after a carriage return", QStringLiteral("a\rb\n"), { 2, 0 }, QStringLiteral("\n") },
        { "text between them removed", QStringLiteral("a\rx\nb"), { 2, 1 }, QString() },
        { "line feed of a pair removed", QStringLiteral("a\r\nb\nc"), { 2, 1 }, QString() },
        { "carriage return of a pair removed", QStringLiteral("a\r\nb"), { 1, 1 }, QString() },
        { "separators typed", QStringLiteral("ab"), { 1, 0 }, QStringLiteral("\u2028\u2029\u0085") },
        { "line feed typed into a pair", QStringLiteral("a\r\nb"), { 2, 0 }, QStringLiteral("x") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Editor editor(QStringLiteral("top\n") + c.text);
        const QUuid top = editor.rows().first().id;
        // The cases count from their own text, so 4 is added for "top\n". That first row lies
        // outside the edit, and its id would be lost if the rows were simply made anew.
        editor.mutator.edit({ c.range.location + 4, c.range.length }, c.replacement);
        EXPECT_EQ(editor.difference(), QString());
        EXPECT_EQ(editor.rows().first().id, top);
    }
}

TEST(ParagraphCache, RowsBuiltElsewhereAreAdoptedAndFollowEdits)
{
    const QString text = QStringLiteral("```\n# code\n```\n<!--\n- [ ] hidden\n-->\n| a |\n|---|\ntail\n");
    QHHeadlessTextMutator loader(text);
    const QList<Paragraph> built = loader.core().paragraphs().toList();
    Editor editor(text);
    editor.core().clearCaches(true);
    // The rows come from another mutator with the same text. The id compared below shows that they
    // were taken over, not built again.
    editor.core().adoptBuiltParagraphs(built, {});
    EXPECT_TRUE(editor.core().cacheValid());
    EXPECT_EQ(editor.rows().at(1).id, built.at(1).id);
    EXPECT_EQ(editor.difference(), QString());
    // The code and comment lines know their own types again when their blocks open up.
    editor.replace(QStringLiteral("```\n# code"), QStringLiteral("# code"), QStringLiteral("Delete"));
    editor.replace(QStringLiteral("<!--\n"), QString(), QStringLiteral("Delete"));
    EXPECT_EQ(editor.rows().at(0).type, ParagraphType::heading(1));
    EXPECT_EQ(editor.rows().at(editor.indexOf(QStringLiteral("- [ ] hidden"))).type, ParagraphType::task());
    EXPECT_EQ(editor.difference(), QString());
    EXPECT_EQ(editor.core().headings(), QList<int> { 0 });
}

TEST(ParagraphCache, FoldedRowsLeaveAndUnfoldedTextComesBack)
{
    Editor editor(QStringLiteral("# A\nb\nc\n# D\n"));
    // Rows 1 and 2, "b\n" and "c\n", are four characters together, so "# D" slides from 8 to 4.
    // Only the rows leave: the storage keeps the text, as the last check of this test shows, where
    // "b" and "c" still follow the unfolded lines.
    editor.core().removeFoldedRows(1, 2, 4);
    EXPECT_TRUE(editor.core().foldJustOccurred());
    EXPECT_GT(editor.core().lastFoldTime(), 0);
    ASSERT_EQ(editor.rows().size(), 2);
    EXPECT_EQ(editor.rows().at(1).range, (QHRange { 4, 4 }));

    Paragraph first = row(QStringLiteral("x\n"));
    Paragraph second = row(QStringLiteral("y\n"));
    second.attrText = nullptr;
    Paragraph third = row(QStringLiteral("z\n"));
    editor.core().setNewParagraphs(QList<Paragraph> { first, second, third });
    // Without its delegate the storage does not report the insertion as an edit, so the check sees
    // only what insertUnfoldedText itself writes.
    editor.mutator.storage().setDelegate(nullptr);
    editor.core().insertUnfoldedText(4);
    // A row without styled text gives its plain text, as long as the cache takes the row to be.
    EXPECT_EQ(editor.text(), QStringLiteral("# A\nx\ny\nz\nb\nc\n# D\n"));
}

TEST(ParagraphCache, TaskLinesRemovedRaiseTheTaskFlag)
{
    Editor editor(QStringLiteral("- [ ] one\nplain\n"));
    editor.replace(QStringLiteral("plain"), QStringLiteral("words"));
    // Checked before the task line goes, since an edit to a plain line must leave the flag down.
    EXPECT_FALSE(editor.core().taskCountsChanged());
    editor.replace(QStringLiteral("- [ ] one\n"), QString(), QStringLiteral("Delete"));
    EXPECT_TRUE(editor.core().taskCountsChanged());
}

} // namespace

namespace {

// A long note's rows are made on several threads: each row stays in its place and is read from
// its own line, as in a note made of the same block twice, and no two rows share an identity.
TEST(ParagraphCache, ALongNoteBuildsEachRowFromItsOwnLine)
{
    // Many of these lines depend on the ones above: "code" is code only because of the fence
    // before it. The block has 14 lines, so row 2048 is 146 blocks and 4 lines in, at "code", and
    // a thread starting there could not tell from that line alone. Fence, comment and table all
    // end within the block, so each copy starts afresh.
    const QString block = QStringLiteral(
        "# Heading\n\t- item\n> > quote\n```\ncode\n```\n- [ ] task\n1. one\n<!--\nhidden\n-->\n| a |\n|---|\nplain\n");
    const qsizetype period = block.count(u'\n');
    // Two copies, so that the first block is followed by another one, as in the long note. Only
    // the rows of the first copy are compared.
    QHHeadlessTextMutator small(block + block);
    QHHeadlessTextMutator large(block.repeated(1000));
    const QHParagraphList &expected = small.core().paragraphs();
    const QHParagraphList &rows = large.core().paragraphs();
    ASSERT_GE(rows.size(), 1000 * period);
    QSet<QUuid> ids;
    qsizetype location = 0;
    for (qsizetype i = 0; i < 1000 * period; ++i) {
        const Paragraph &row = rows.at(i);
        const Paragraph &same = expected.at(i % period);
        // Each row has to start where the one before it ended, so a gap, an overlap or two rows in
        // the wrong order shows here.
        ASSERT_EQ(row.range, (QHRange { location, same.range.length })) << i;
        EXPECT_EQ(row.text, same.text) << i;
        ASSERT_TRUE(row.attrText);
        EXPECT_EQ(row.attrText->string(), *row.text) << i;
        EXPECT_EQ(row.type, same.type) << i;
        EXPECT_EQ(row.tabLevel, same.tabLevel) << i;
        EXPECT_EQ(row.quoteLevel, same.quoteLevel) << i;
        EXPECT_EQ(row.inCodeBlock, same.inCodeBlock) << i;
        EXPECT_EQ(row.inComment, same.inComment) << i;
        EXPECT_EQ(row.inTable, same.inTable) << i;
        ids.insert(row.id);
        location = row.range.end();
    }
    // The set drops duplicates, so it reaches the full count only if no id occurs twice.
    EXPECT_EQ(ids.size(), 1000 * period);
}

// A long note read on a thread of the global pool while that pool has no other thread (a
// machine of one processor, a note styled in the background): its rows are made all the same.
TEST(ParagraphCache, ALongNoteReadOnTheOnlyThreadOfTheGlobalPoolIsBuilt)
{
    QThreadPool *global = QThreadPool::globalInstance();
    const int threads = global->maxThreadCount();
    // The job below takes up this single thread. If the build queued its parts on the same pool
    // and waited for them, they would never start.
    global->setMaxThreadCount(1);
    const QString text = QStringLiteral("line\n").repeated(9000);
    // The text is captured by reference, so this function must not return while the job is
    // running.
    QFuture<qsizetype> built = QtConcurrent::run([&text] {
        QHHeadlessTextMutator editor(text);
        return editor.core().paragraphs().size();
    });
    // Asking for the result straight away would block for good if the job hung, so the test polls
    // with a time limit.
    QDeadlineTimer deadline(30000);
    while (!built.isFinished() && !deadline.hasExpired())
        QThread::msleep(10);
    global->setMaxThreadCount(threads);
    if (!built.isFinished()) {
        ADD_FAILURE() << "the rows were not made within 30 seconds: the build waits on itself";
        // Returning would destroy the text the stuck job reads, and a normal exit would wait for
        // the pool's threads. _Exit runs no destructors, so the output is flushed by hand first.
        std::fflush(nullptr);
        std::_Exit(1);
    }
    // The line feed at the very end opens no further row: 9000 lines give 9000 rows.
    EXPECT_EQ(built.result(), 9000);
}

// Runs that cross line ends, and the lines where the rows of a long note are split into parts
// made on several threads: every row carries the style of its own line.
TEST(ParagraphCache, ALongStyledNoteGivesEachRowTheStyleOfItsOwnLine)
{
    QString text;
    QList<qsizetype> lineStarts;
    for (int i = 0; i < 9000; ++i) {
        lineStarts.append(text.size());
        text += QStringLiteral("line %1\n").arg(i);
    }
    QHHeadlessTextMutator editor(text);
    // With the core and the delegate detached, the styling below changes the storage alone. The
    // rows are then made in one go by the rebuild, which needs the mutator set again first.
    editor.core().setMutator(nullptr);
    QHTextStorage &storage = editor.storage();
    storage.setDelegate(nullptr);
    QRandomGenerator random(35);
    for (int k = 0; k < 400; ++k) {
        const qsizetype from = random.bounded(int(storage.length()));
        // Lines are 7 to 10 characters long, so a run of up to 299 can cross dozens of them. Three
        // keys take turns, so runs of different keys overlap within a line.
        storage.addAttribute(QStringLiteral("k%1").arg(k % 3), k, { from, qsizetype(random.bounded(300)) });
    }
    // Each run covers the last three characters of the line before and the first three of the
    // named one: for 2048 these are "47\n" and "lin". Both neighbours must get their own half.
    for (const qsizetype line : { 2047, 2048, 4096, 6143, 8192 })
        storage.addAttribute(QStringLiteral("edge"), int(line), { lineStarts.at(line) - 3, 6 });
    editor.core().setMutator(&editor);
    editor.core().rebuildParagraphCachePreservingIdentity();

    const QHParagraphList &rows = editor.core().paragraphs();
    ASSERT_EQ(rows.size(), 9000);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Paragraph &row = rows.at(i);
        // Cut from the storage by the row's own range, so the runs count from the start of the
        // row, as those of the row must.
        const QHAttributedString expected = storage.attributedSubstring(row.range).toAttributedString();
        ASSERT_TRUE(row.attrText) << i;
        ASSERT_EQ(row.text, expected.string()) << i;
        EXPECT_EQ(row.attrText->string(), expected.string()) << i;
        // Has to hold before the loop, which uses the expected count to index the row's runs.
        ASSERT_EQ(row.attrText->runs().size(), expected.runs().size()) << i;
        for (qsizetype k = 0; k < expected.runs().size(); ++k) {
            EXPECT_EQ(row.attrText->runs().at(k).range, expected.runs().at(k).range) << i;
            EXPECT_EQ(row.attrText->runs().at(k).attributes, expected.runs().at(k).attributes) << i;
        }
    }
}

} // namespace
