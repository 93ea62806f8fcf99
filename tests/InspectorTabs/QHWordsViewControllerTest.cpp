// The Words tab: its counts of a text, the reading time, the whole note against the text as
// displayed, the selection, counts that end out of order and the debounce of edits, over a real
// note in a real editor offscreen.

#include "Quillhive/InspectorTabs/QHWordsViewController.h"

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "tests/InspectorTabs/QHInspectorTabsTestSupport.h"
#include "tests/Launch/QHEventWait.h"

#include <QLabel>
#include <QSemaphore>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>

using namespace QHInspectorTabsTest;

namespace {

// The words are joined by single spaces with none at the end, so words(0) is the empty string and
// words(3) is "word word word".
QString words(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(QStringLiteral("word"));
    return list.join(u' ');
}

// The collection is declared before the window because members are built in that order and the
// window takes the collection in its constructor.
struct WordsTab : ::testing::Test {
    IndexedCollection collection;
    EditorWindow window { collection };
    QHWordsViewController *tab = new QHWordsViewController;

    WordsTab()
    {
        tab->setEditor(window.editor);
        window.addTab(tab);
    }

    // Observation is ended and begun again once the note is open, then a refresh is asked for and
    // waited out. A test may therefore read the rows as soon as this returns.
    void open(const QString &fileName)
    {
        window.open(fileName);
        tab->stopObserving();
        tab->startObserving();
        tab->refresh();
        settle();
    }
    // Counts end some time after refresh() returns, so rows are read only once none is running.
    // The assertion leaves this helper alone on a timeout: the failure is recorded, but the
    // calling test goes on.
    void settle() const
    {
        ASSERT_TRUE(QHEventWait::until([&] { return tab->countsRunning() == 0; }, 5000));
    }
    // Neither pointer is checked here, so the tests call this only after open().
    QHDocumentCore &core() const { return *window.editor->documentModel()->core(); }
};

} // namespace

TEST(QHTextCounts, CountsWordsCharactersAndSentences)
{
    struct Case {
        QString text;
        QHTextCounts counts;
    };
    // Line breaks are not characters but do end a sentence: "ab\r\ncd" has 4 characters and 2
    // sentences. In the "Hello, world." case 25 characters of text and 4 trailing spaces make 29,
    // and the two breaks add nothing. The point inside 2.0 ends no sentence, and the no-break
    // space counts as a space.
    const QList<Case> cases {
        { QString(), { 0, 0, 0, 0 } },
        { QStringLiteral("ab\r\ncd"), { 2, 4, 4, 2 } },
        // A flag and a skin-toned thumb are one character each.
        { QStringLiteral("\U0001F1EB\U0001F1F7"), { 0, 1, 1, 1 } },
        { QStringLiteral("\U0001F44D\U0001F3FD ok"), { 1, 4, 3, 1 } },
        { QStringLiteral("Hello, world. Second one!  \n\n  "), { 4, 29, 22, 2 } },
        { QStringLiteral("version 2.0 notes"), { 3, 17, 15, 1 } },
        { QStringLiteral(" \t\u00A0\n"), { 0, 3, 0, 0 } },
    };
    for (const Case &c : cases) {
        const QHTextCounts counts = QHTextCounts::of(c.text);
        EXPECT_EQ(counts.words, c.counts.words) << c.text.toStdString();
        EXPECT_EQ(counts.characters, c.counts.characters) << c.text.toStdString();
        EXPECT_EQ(counts.withoutSpaces, c.counts.withoutSpaces) << c.text.toStdString();
        EXPECT_EQ(counts.sentences, c.counts.sentences) << c.text.toStdString();
    }
    // Japanese has no spaces between words; the dictionary still finds several.
    EXPECT_GT(QHTextCounts::of(QStringLiteral("東京に行きました")).words, 1);
}

TEST(QHTextCounts, ReadingTimeIsWholeMinutesAtTwoHundredWords)
{
    // Minutes are rounded down, never to the nearest: 399 words stay at 1 minute and 400 give 2.
    // Less than one whole minute gets its own text instead of "0 min".
    const QList<std::pair<int, QString>> cases {
        { 0, "< 1 min" }, { 199, "< 1 min" }, { 200, "1 min" }, { 399, "1 min" }, { 400, "2 min" }, { 1234, "6 min" } };
    for (const auto &[count, time] : cases) {
        EXPECT_EQ(QHTextCounts::readingTime(QHTextCounts::of(words(count)).words), time) << count;
    }
}

TEST_F(WordsTab, NoEditorShowsDashesAndHidesTheSelection)
{
    // Nothing is waited for after this refresh, so the dashes have to be in place when it returns.
    tab->setEditor(nullptr);
    tab->refresh();
    for (QHStatRow *row : tab->allRows())
        EXPECT_EQ(row->value(), QHWordsViewController::placeholder) << row->labelField()->text().toStdString();
    EXPECT_TRUE(tab->selectionSection()->isHidden());
}

TEST_F(WordsTab, FoldedRowsCountInTheWholeNoteNotInTheDisplayedText)
{
    open(QStringLiteral("Target.md"));
    const QString full = core().fullDocumentText().value_or(QString());
    const QString shown = window.editor->textView()->string();
    // These two checks prove the fixture first: if the text were missing, or the fold not applied,
    // the comparisons below would show nothing about folding.
    ASSERT_TRUE(full.contains(QStringLiteral("Words under the folded heading")));
    ASSERT_FALSE(shown.contains(QStringLiteral("Words under the folded heading"))) << "the fixture's fold is not applied";
    EXPECT_EQ(tab->entireWordsRow->value(), QString::number(QHTextCounts::of(full).words));
    EXPECT_EQ(tab->displayedWordsRow->value(), QString::number(QHTextCounts::of(shown).words));
    // "Words under the folded heading" is five words, so exactly that line is missing from the
    // displayed count.
    EXPECT_EQ(tab->entireWordsRow->value().toInt() - tab->displayedWordsRow->value().toInt(), 5);
    EXPECT_EQ(tab->entireCharsRow->value(), QString::number(QHTextCounts::of(full).characters));
    EXPECT_EQ(tab->entireNoSpaceRow->value(), QString::number(QHTextCounts::of(full).withoutSpaces));
    EXPECT_EQ(tab->entireReadingTimeRow->value(), "< 1 min");
    EXPECT_EQ(tab->entireLinesRow->value(), QString::number(core().paragraphs().size()));
    // The dates depend on the file and the machine, so the test asks only that something replaced
    // the dash.
    EXPECT_NE(tab->createdRow->value(), QHWordsViewController::placeholder);
    EXPECT_NE(tab->lastSavedRow->value(), QHWordsViewController::placeholder);
}

TEST_F(WordsTab, CodeAndTableRowsAreLinesNotParagraphs)
{
    open(QStringLiteral("Counts.md"));
    const QHParagraphList &rows = core().paragraphs();
    qsizetype codeOrTable = 0;
    // The condition is evaluated before the addition, so a row with both flags set still adds only
    // 1.
    for (qsizetype i = 0; i < rows.size(); ++i)
        codeOrTable += rows[i].inCodeBlock || rows[i].inTable ? 1 : 0;
    // Two code lines (with or without their fences) and three table rows.
    EXPECT_GE(codeOrTable, 5);
    EXPECT_EQ(tab->entireLinesRow->value(), QString::number(rows.size()));
    EXPECT_EQ(tab->entireParagraphsRow->value(), QString::number(rows.size() - codeOrTable));
    // Their words still count.
    const QString full = core().fullDocumentText().value_or(QString());
    EXPECT_TRUE(full.contains(QStringLiteral("code line one")));
    EXPECT_EQ(tab->entireWordsRow->value(), QString::number(QHTextCounts::of(full).words));
}

TEST_F(WordsTab, ASelectionShowsItsOwnCounts)
{
    open(QStringLiteral("Target.md"));
    EXPECT_TRUE(tab->selectionSection()->isHidden());
    const QString shown = window.editor->textView()->string();
    const qsizetype at = shown.indexOf(QStringLiteral("Intro text"));
    ASSERT_GE(at, 0);
    // The range is a start and a length: "Intro text" is 10 characters with its space, and 2
    // words.
    window.editor->textView()->setSelectedRange({ at, 10 });
    settle();
    EXPECT_FALSE(tab->selectionSection()->isHidden());
    EXPECT_EQ(tab->selectionWordsRow->value(), "2");
    EXPECT_EQ(tab->selectionCharsRow->value(), "10");
    // A range of length zero is only a caret, which must hide the section again.
    window.editor->textView()->setSelectedRange({ at, 0 });
    settle();
    EXPECT_TRUE(tab->selectionSection()->isHidden());
}

TEST_F(WordsTab, AnOlderSlowCountNeverOverwritesANewerOne)
{
    open(QStringLiteral("Target.md"));
    // The counter runs away from the test's thread, so what it shares with the test is atomic or a
    // semaphore. It holds these locals by reference, which is why no count may still be running
    // when the test ends.
    std::atomic<int> answer = 111;
    std::atomic<bool> blockNext = true;
    QSemaphore entered;
    QSemaphore gate;
    tab->setCounter([&](const QString &) {
        // The answer is read before the wait below, so the held count still returns 111 after the
        // test has changed the answer to 222.
        const int value = answer.load();
        bool expected = true;
        // The exchange succeeds for one caller only, so a single count is held back and all later
        // ones run through. A failed exchange overwrites its first argument, hence the local
        // variable.
        if (blockNext.compare_exchange_strong(expected, false)) {
            entered.release();
            gate.acquire();
        }
        QHTextCounts counts;
        counts.words = value;
        return counts;
    });
    tab->refresh();
    // Without this wait the answer could change before the first count had read 111, and there
    // would be no outdated result to reject.
    entered.acquire();
    answer = 222;
    tab->refresh();
    // The newer result has to arrive while the older count is still held at the gate.
    ASSERT_TRUE(QHEventWait::until([&] { return tab->entireWordsRow->value() == u"222"; }, 5000));
    gate.release();
    settle();
    // Only after settle() has the late 111 been delivered. Both rows are checked because either
    // count of the first refresh may have been the one held.
    EXPECT_EQ(tab->entireWordsRow->value(), "222");
    EXPECT_EQ(tab->displayedWordsRow->value(), "222");
}

TEST_F(WordsTab, EditsRefreshOnceHalfASecondAfterTheLast)
{
    // The document is kept because it is the sender the tab listens for. No refresh is asked for,
    // so the counter below starts from a tab that has counted nothing with it.
    QHDocument *document = window.open(QStringLiteral("Target.md"));
    tab->startObserving();
    std::atomic<int> counted = 0;
    tab->setCounter([&](const QString &text) {
        ++counted;
        return QHTextCounts::of(text);
    });
    // Two seconds of typing, a key every 100 ms: each one starts the half second again. The
    // event loop does not run meanwhile, so nothing can fire early.
    for (int key = 0; key < 20; ++key) {
        QThread::msleep(100);
        QHNotificationCenter::defaultCenter().post(QStringLiteral("qhNoteTextDidChange"), document);
        ASSERT_TRUE(tab->textChangeTimer()->isActive());
        // A timer that was not restarted would have at most 400 ms left at the second key, so a
        // value above 400 right after the post proves the restart.
        EXPECT_GT(tab->textChangeTimer()->remainingTime(), 400);
        EXPECT_EQ(tab->textChangeTimer()->interval(), 500);
    }
    EXPECT_EQ(counted, 0);
    // One refresh makes two counts, so two calls mean the burst of twenty edits led to a single
    // refresh.
    ASSERT_TRUE(QHEventWait::until([&] { return counted == 2; }, 3000));
    // This is longer than the 500 ms interval, so a second refresh waiting on the timer would have
    // shown itself by now.
    QHEventWait::wait(700);
    EXPECT_EQ(counted, 2) << "more than one refresh";
    // Another note's edits and shown-row changes of another document are not ours.
    QHNotificationCenter::defaultCenter().post(QStringLiteral("qhNoteTextDidChange"), tab);
    EXPECT_FALSE(tab->textChangeTimer()->isActive());
    tab->stopObserving();
    QHNotificationCenter::defaultCenter().post(QStringLiteral("qhNoteTextDidChange"), document);
    EXPECT_FALSE(tab->textChangeTimer()->isActive());
}
