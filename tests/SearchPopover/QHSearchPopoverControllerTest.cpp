/*
 * Drives the search popover the way a user does, with keys, clicks and pauses, over a real store
 * in a temporary folder, and checks the rows, texts, selection and requests that result. The
 * Popover fixture ties the pieces together: notes are saved first, open() shows the controller,
 * search() types and ends the typing pause on a fake clock, and waitForRows() runs the event loop
 * until the background scan has published. Pure functions for sizes, count lines, rows and row
 * heights are tested directly from tables. Later tests cover tag completion, pattern help and the
 * saved search library. They replace process-wide state such as the tag catalogue, alert
 * presenters and documents folder, and put it back when done.
 */
#include "Quillhive/SearchPopover/QHSearchPopoverController.h"
#include "Quillhive/SearchPopover/QHSearchResultTable.h"
#include "Quillhive/SearchPopover/QHSavedSearchLibraryController.h"

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Search/QHSavedSearchStore.h"
#include "Quillhive/EditorPanels/QHTagHelperWindow.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "Quillhive/Widgets/QHTextPrompt.h"

#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHStoreOpener.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Search/QHSpotlightIndexer.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Editor/QHNoteRequests.h"
#include "Quillhive/Themes/QHEditorColors.h"
#include "Quillhive/Widgets/QHPopover.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QSemaphore>
#include <QTableView>
#include <QTemporaryDir>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Runs the event loop while polling, because work finished on other threads reaches the main
// thread as events. The condition may be evaluated many times, so it should only look at state and
// not change it.
bool waitUntil(const std::function<bool()> &done, int ms = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        // Gives worker threads processor time instead of spinning on the condition.
        QThread::msleep(2);
    }
    // Asks once more after the loop, so a condition met during the last round before the timeout
    // still counts.
    return done();
}

// Lets the full time pass with events running, since the condition is never met. Tests use it to
// give an unwanted result the chance to show up.
void wait(int ms)
{
    waitUntil([] { return false; }, ms);
}

// Key presses as the user types them.
void typeText(QWidget *field, const QString &text)
{
    for (const QChar c : text) {
        // The key code is 0, so the field has only the event's text to go by. sendEvent() delivers
        // at once, and the field has changed when the call returns.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &release);
    }
}

// Sends the four events of a real double click in order: press, release, double click, release.
// The position is in the widget's own coordinates, so for a table it must be the viewport that
// receives it.
void doubleClick(QWidget *widget, const QPoint &at)
{
    const QPointF local(at);
    const QPointF global(widget->mapToGlobal(at));
    for (QEvent::Type type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
             QEvent::MouseButtonRelease }) {
        // A release still names the left button as its cause, but the set of buttons held down is
        // already empty.
        QMouseEvent event(type, local, global, Qt::LeftButton,
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
}

using Controller = QHSearchPopoverController;
using Scope = Controller::SearchScope;

// Timers that fire only when the test moves the clock.
struct FakeClock {
    struct Pending {
        qint64 due;
        std::function<void()> fire;
        // Shared with the cancel function handed to the caller, so cancelling still reaches the
        // entry after the list has been copied.
        std::shared_ptr<bool> cancelled;
    };
    // Milliseconds since the clock was made. Only advance() moves it.
    qint64 now = 0;
    QList<Pending> pending;
    // Returns a function that queues a timer and gives back the means to cancel it. It keeps a
    // pointer to this clock, which therefore has to stay in place as long as the scheduler is in
    // use.
    Controller::Scheduler scheduler()
    {
        return [this](int ms, std::function<void()> fire) {
            auto cancelled = std::make_shared<bool>(false);
            pending.append({ now + ms, std::move(fire), cancelled });
            return std::function<void()>([cancelled] { *cancelled = true; });
        };
    }
    // Fires what is due and puts the rest back. A 600 ms timer set at 450 is due at 1050: moving
    // the clock to 1049 keeps it, one more millisecond fires it.
    void advance(qint64 ms)
    {
        now += ms;
        // Works on a copy with the list emptied first, because a fired function may queue new
        // timers. Those land in the fresh list and wait for the next call, even when already due.
        const QList<Pending> due = pending;
        pending.clear();
        for (const Pending &p : due) {
            // The flag is read at the entry's turn, so a timer cancelled by one fired earlier in
            // the same pass is skipped too. Cancelled entries leave the list here.
            if (*p.cancelled)
                continue;
            if (p.due <= now)
                p.fire();
            else
                pending.append(p);
        }
    }
};

// A window showing the popover over a store of notes, newest first in the order added.
struct Popover {
    // Declared first and so destroyed last: the folder goes after the store and indexer members
    // that use files in it.
    QTemporaryDir folder;
    std::shared_ptr<QHModelStore> store;
    std::unique_ptr<QHSpotlightIndexer> indexer;
    QWidget window;
    QHPopover *popover = nullptr;
    Controller *controller = nullptr;
    FakeClock clock;
    // Number of notes added so far. Each one is dated a minute before the previous one.
    int made = 0;

    Popover()
    {
        store = QHStoreOpener::open(QDir(folder.path()).filePath("index.store")).store;
        indexer = std::make_unique<QHSpotlightIndexer>(QDir(folder.path()).filePath("search"));
        // The size matters: the popover derives its own from this window, and one test checks the
        // outcome.
        window.resize(900, 700);
        window.show();
    }
    // Runs before the members are destroyed, so the popover goes while its window still exists.
    // The pointer may be null when a test has already deleted the popover.
    ~Popover() { delete popover; }
    // Only inserts the note. The caller saves the context before opening the popover, which reads
    // from the store through contexts of its own.
    std::shared_ptr<QHNote> add(QHModelContext &context, const QString &title, const QString &text,
        const QStringList &tags = {})
    {
        auto note = QHNote::create(title, text);
        note->setModifiedDate(QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC).addSecs(-60 * made++));
        context.insert(note);
        for (const QString &name : tags) {
            auto tag = QHTag::create(name);
            context.insert(tag);
            note->addTag(tag);
        }
        return note;
    }
    // Clock, store and indexer are handed over before the popover is shown, because showing it
    // starts the first load.
    void open(const std::optional<QString> &initialQuery = {})
    {
        popover = new QHPopover(&window);
        controller = new Controller;
        controller->initialQuery = initialQuery;
        controller->setScheduler(clock.scheduler());
        const std::shared_ptr<QHModelStore> shown = store;
        // Reads the fixture's member at each call, so a test can switch the store under a running
        // search by assigning p.store.
        controller->setContainerProvider([this] { return store; });
        controller->setIndexer(indexer.get());
        popover->setContentWidget(controller);
        // The first rows (the recent notes) come from the store off the main thread.
        waitForRows([&] { popover->showRelativeTo(QRect(10, 10, 20, 20), &window, Qt::BottomEdge); });
    }
    // Types into the field and lets the pause end.
    void search(const QString &text)
    {
        // The clock stands still while the keys arrive, so one step of the full pause afterwards
        // is enough to start the search.
        controller->searchField()->clear();
        typeText(controller->searchField(), text);
        waitForRows([&] { clock.advance(Controller::debounceMS); });
    }
    // Runs start and waits until rows have been published at least once. It does not tell which
    // search published them, so a test that leaves another scan running has to hold that one back.
    void waitForRows(const std::function<void()> &start)
    {
        // Before open() there is no controller to listen to, so the action just runs.
        if (!controller) {
            start();
            return;
        }
        int published = 0;
        // Connected before start runs, so rows published during the call itself are counted as
        // well.
        const auto connection = QObject::connect(controller, &Controller::rowsPublished, [&] { ++published; });
        start();
        EXPECT_TRUE(waitUntil([&] { return published > 0; }));
        // The slot refers to a local counter and must be gone before this function returns.
        QObject::disconnect(connection);
    }
    // Titles of the note rows in display order. Headers and external files are left out.
    QStringList titles() const
    {
        QStringList out;
        for (const Controller::Row &row : controller->rows())
            if (const auto *note = std::get_if<Controller::SearchResult>(&row))
                out.append(note->title);
        return out;
    }
    QString countLine() const { return controller->countLabel()->text(); }
};

// Each call makes a new id, so two notes with the same title are still different results. With
// context the row gets a one-letter snippet, which makes it taller than a plain one.
Controller::SearchResult note(const QString &title, bool withContext = false)
{
    return { QUuid::createUuid(), title, {},
        withContext ? std::optional(QHSearchStyledText { "x", {} }) : std::nullopt };
}

Controller::ExternalResult file(const QString &title) { return { "/f/" + title, title, "F", "", "md", 1, {} }; }

} // namespace

TEST(SearchPopover, ContentSizes)
{
    struct Case {
        std::optional<QSize> frame;
        bool fullScreen;
        std::optional<QSize> screen;
        QSize expected;
    };
    // The windowed sizes fit 70 % of the frame, so 2000 × 1200 gives 1400 × 840, with 420 × 380 as
    // the lower bound. A 400 × 300 frame cannot hold that bound and gets 95 % of itself, 380 ×
    // 285. In full screen the 1000 wide screen gives half its width, the 1920 wide one stops at
    // 760, and the height is 55 % of 1080, or 594, but not below 380.
    const QList<Case> cases {
        { std::nullopt, false, std::nullopt, { 420, 380 } },
        { QSize(500, 400), false, QSize(1920, 1080), { 420, 380 } },
        { QSize(400, 300), false, QSize(1920, 1080), { 380, 285 } },
        { QSize(2000, 1200), false, QSize(1920, 1080), { 1400, 840 } },
        { QSize(1920, 1080), true, QSize(1920, 1080), { 760, 594 } },
        { QSize(1000, 600), true, QSize(1000, 600), { 500, 380 } },
        // Full screen without a screen takes the windowed rule.
        { QSize(2000, 1200), true, std::nullopt, { 1400, 840 } },
    };
    for (const Case &c : cases)
        EXPECT_EQ(Controller::contentSizeFor(c.frame, c.fullScreen, c.screen), c.expected)
            << c.frame.value_or(QSize()).width() << (c.fullScreen ? " full" : "");
    // No window gives the same size as no frame in the table.
    EXPECT_EQ(Controller::preferredContentSize(nullptr), QSize(420, 380));
}

TEST(SearchPopover, CountLines)
{
    struct Case {
        Controller::CountState state;
        QString expected;
    };
    const QString dot = QStringLiteral("  \u00B7  ");
    // Each state lists scope, whether recent notes are shown, note count, file count, whether more
    // exist, and the total if known. "1+" takes the plural because more follow. "Showing … of"
    // appears only when the total exceeds the rows: 100 of 250, but plain "37 notes" for 37 of 37.
    const QList<Case> cases {
        { { Scope::notes, false, 100, 0, true, {} }, "100+ results" },
        { { Scope::notes, false, 1, 0, false, {} }, "1 result" },
        { { Scope::notes, false, 1, 0, true, {} }, "1+ results" },
        { { Scope::notes, false, 0, 0, false, {} }, "0 results" },
        { { Scope::notes, true, 100, 0, false, 250 }, "Showing 100 recent of 250 notes" },
        { { Scope::notes, true, 37, 0, false, 37 }, "37 notes" },
        { { Scope::notes, true, 1, 0, false, 1 }, "1 note" },
        { { Scope::notes, true, 1, 0, false, {} }, "1 note" },
        { { Scope::both, false, 3, 1, false, {} }, "3 notes" + dot + "1 file" },
        { { Scope::both, false, 1, 4, true, {} }, "1+ notes" + dot + "4 files" },
        { { Scope::both, true, 2, 0, false, {} }, "2 notes" },
        { { Scope::external, true, 0, 0, false, {} }, "Type to search external files" },
        { { Scope::external, false, 0, 4, false, {} }, "4 files" },
        { { Scope::external, false, 0, 1, false, {} }, "1 file" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(Controller::countText(c.state), c.expected) << c.expected.toStdString();
}

TEST(SearchPopover, RowsGroupsAndHeights)
{
    const QList<Controller::SearchResult> notes { note("a"), note("b", true) };
    const QList<Controller::ExternalResult> files { file("f") };
    // Gives five rows: notes header, a, b, files header, f. The group and selectable lists below
    // are exact opposites, because only headers are groups and headers cannot be selected.
    const QList<Controller::Row> rows = Controller::buildRows(Scope::both, notes, files);
    QHSearchResultModel model;
    // The model is given the address of the list, so the list stays alive and unchanged while the
    // model is read.
    model.setRows(&rows);
    ASSERT_EQ(model.rowCount(), 5);
    QList<bool> groups;
    QList<bool> selectable;
    for (int i = 0; i < 5; ++i) {
        groups.append(model.index(i).data(QHSearchResultModel::groupRole).toBool());
        selectable.append(model.flags(model.index(i)).testFlag(Qt::ItemIsSelectable));
    }
    EXPECT_EQ(groups, (QList<bool> { true, false, false, true, false }));
    EXPECT_EQ(selectable, (QList<bool> { false, true, true, false, true }));
    // The capitals are added when the header is drawn. The row itself keeps "External Files", as
    // the check further down shows.
    EXPECT_EQ(QHSearchResultDelegate::headerText(std::get<Controller::Header>(rows[3]).title), "EXTERNAL FILES");
    // Without note results the external header leads; scope notes has no headers.
    const QList<Controller::Row> onlyFiles = Controller::buildRows(Scope::both, {}, files);
    ASSERT_EQ(onlyFiles.size(), 2);
    EXPECT_EQ(std::get<Controller::Header>(onlyFiles[0]).title, "External Files");
    EXPECT_EQ(Controller::buildRows(Scope::notes, notes, files).size(), 2);
    EXPECT_EQ(Controller::buildRows(Scope::external, notes, files).size(), 1);

    // The fixed heights are 30 without a row, 24 for a header and 36 for a note without a snippet.
    EXPECT_EQ(QHSearchResultDelegate::rowHeight(nullptr, 400), 30);
    EXPECT_EQ(QHSearchResultDelegate::rowHeight(&rows[0], 400), 24);
    EXPECT_EQ(QHSearchResultDelegate::rowHeight(&rows[1], 400), 36);
    // A snippet adds 38 to its own height: 40 + 38 = 78. A fractional height is rounded up first,
    // so 39.2 gives the same, and the last line of the text is not cut.
    EXPECT_EQ(QHSearchResultDelegate::heightForContext(40), 78);
    EXPECT_EQ(QHSearchResultDelegate::heightForContext(39.2), 78);
    const Controller::Row longContext = Controller::SearchResult { QUuid(), "t", {},
        QHSearchStyledText { QString(20, u'\n'), {} } };
    const int one = QHSearchResultDelegate::rowHeight(&rows[2], 400);
    EXPECT_GT(QHSearchResultDelegate::rowHeight(&longContext, 400), one);
    const Controller::Row veryLong = Controller::SearchResult { QUuid(), "t", {},
        QHSearchStyledText { QString(400, u'\n'), {} } };
    // 238 − 38 = 200, so the snippet's share stops growing at 200 however many lines it has.
    EXPECT_EQ(QHSearchResultDelegate::rowHeight(&veryLong, 400), 238);
}

TEST(SearchPopover, TagPills)
{
    const QString work = "Work";
    EXPECT_EQ(QHSearchResultDelegate::pillText(work), "#Work");
    // The second string is built at run time, so the colour has to depend on the characters and
    // not on the string object.
    EXPECT_EQ(QHSearchResultDelegate::tagColor(work), QHSearchResultDelegate::tagColor(QString("Wo") + "rk"));
    EXPECT_TRUE(QHSearchResultDelegate::tagPalette().contains(QHSearchResultDelegate::tagColor("anything")));
    EXPECT_EQ(QHSearchResultDelegate::pillsWidth({}), 0);
    EXPECT_EQ(QHSearchResultDelegate::pillsWidth({ work }), QHSearchResultDelegate::pillWidth(work));
    const QStringList three { "a", "bb", "ccc" };
    // Three pills have two gaps of 6 between them, hence 12. There is no gap after the last, which
    // is why a single pill is exactly its own width.
    EXPECT_EQ(QHSearchResultDelegate::pillsWidth(three),
        QHSearchResultDelegate::pillWidth("a") + QHSearchResultDelegate::pillWidth("bb")
            + QHSearchResultDelegate::pillWidth("ccc") + 12);
}

TEST(SearchPopover, RecentNotesAndTheirCount)
{
    Popover p;
    {
        QHModelContext context(p.store);
        // The first note is the newest and has no title, so it must lead the list under the
        // placeholder "Untitled".
        for (int i = 0; i < 250; ++i)
            p.add(context, i == 0 ? QString() : QStringLiteral("n%1").arg(i), "text");
        // Makes 251 notes in the store, of which 250 may be counted.
        p.add(context, "trashed", "text")->setIsTrashed(true);
        context.save();
    }
    p.open();
    EXPECT_EQ(p.controller->rows().size(), 100);
    EXPECT_EQ(p.titles().first(), "Untitled");
    EXPECT_EQ(p.countLine(), "Showing 100 recent of 250 notes");
    EXPECT_EQ(p.controller->browseTotalCount(), 250);
    EXPECT_EQ(p.popover->windowTitle(), "Search");
    // Sized from the window it was opened from (900 × 700 and its frame), before it was placed.
    EXPECT_EQ(p.controller->sizeHint(), Controller::preferredContentSize(&p.window));
    // 70 % of 900 × 700 is 630 × 490. The tolerance leaves room for the window's frame, which
    // differs between platforms.
    EXPECT_NEAR(p.controller->size().width(), 630, 8);
    EXPECT_NEAR(p.controller->size().height(), 490, 8);
}

TEST(SearchPopover, TypingWaitsForThePauseAndShortTextSearchesNothing)
{
    Popover p;
    {
        QHModelContext context(p.store);
        p.add(context, "one", "a zebra");
        p.add(context, "two", "abc here");
        context.save();
    }
    p.open();
    // The generation goes up by one with each search that starts, so it shows whether a key press
    // has started one.
    const quint64 start = p.controller->searchGeneration();
    // Four keys 150 ms apart: each restarts the pause.
    for (const QString key : { "z", "e", "b", "r" }) {
        typeText(p.controller->searchField(), key);
        p.clock.advance(150);
    }
    // 600 ms have now passed since the first key. A timer left over from it would have fired by
    // now, so the unchanged number proves that later keys cancel earlier ones.
    EXPECT_EQ(p.controller->searchGeneration(), start);
    // The last key was followed by 150 ms, so this makes 599 and the next single millisecond
    // completes the pause of 600.
    p.clock.advance(449);
    EXPECT_EQ(p.controller->searchGeneration(), start);
    p.waitForRows([&] { p.clock.advance(1); });
    EXPECT_EQ(p.controller->searchGeneration(), start + 1);
    EXPECT_EQ(p.titles(), QStringList { "one" });
    EXPECT_EQ(p.countLine(), "1 result");

    // Two characters without a qualifier: no scan, no rows.
    p.search("ab");
    // search() returned, so rows were published, yet they are empty and nothing is running: short
    // text clears the list without starting a scan. Three characters are enough, as "abc" shows
    // next.
    EXPECT_FALSE(p.controller->noteSearchRunning());
    EXPECT_TRUE(p.controller->rows().isEmpty());
    EXPECT_EQ(p.countLine(), "0 results");
    p.search("abc");
    EXPECT_EQ(p.titles(), QStringList { "two" });
    // Inside a word: the index misses it, the fallback scan finds it.
    p.search("ebr");
    EXPECT_EQ(p.titles(), QStringList { "one" });
}

TEST(SearchPopover, StaleScansAndSwitchedStoresAreDropped)
{
    Popover p;
    {
        QHModelContext context(p.store);
        p.add(context, "zebra note", "zebra");
        context.save();
    }
    p.open();
    // The blocked scan signals started once it runs and then waits for release, which lets the
    // test decide the order in which scans end.
    QSemaphore release;
    QSemaphore started;
    // Builds a scan that ignores the store and returns one invented note, so its title in the list
    // would betray that a dropped result was shown.
    const auto blocked = [&](const QString &title) {
        return [&release, &started, title](QHModelContext &, QHSearchNoteScans::Cancelled) {
            started.release();
            release.acquire();
            return QHNoteScanResult { { { QUuid::createUuid(), title, {}, {} } }, false };
        };
    };
    // A scan that ends after a newer search published stays unseen.
    p.controller->startNoteSearch(blocked("stale"));
    // Waits until the blocked scan is really running. Otherwise the next search might overtake one
    // that had not begun, and the case would not be tested.
    started.acquire();
    p.search("zebra");
    EXPECT_EQ(p.titles(), QStringList { "zebra note" });
    release.release();
    // Nothing signals that a result was dropped, so the test gives it 200 ms to appear and then
    // checks that the rows are unchanged.
    wait(200);
    EXPECT_EQ(p.titles(), QStringList { "zebra note" });

    // A scan whose store was switched away meanwhile stays unseen.
    p.controller->startNoteSearch(blocked("other store"));
    started.acquire();
    // Keeps the first store alive while the fixture points to another, so it can be put back at
    // the end.
    const auto kept = p.store;
    p.store = QHModelStore::inMemory();
    release.release();
    wait(200);
    EXPECT_EQ(p.titles(), QStringList { "zebra note" });
    p.store = kept;
}

TEST(SearchPopover, QualifierPillsFollowTheText)
{
    Popover p;
    // The initial query must fill the field and light the pills although no key was pressed.
    p.open(QStringLiteral("is:favourite tag:work"));
    EXPECT_EQ(p.controller->searchField()->text(), "is:favourite tag:work");
    // The tag pill lights up for a qualifier with a value, "tag:work", and the other one for its
    // exact text.
    for (const char *pill : { "tag:", "is:favourite" }) {
        QAbstractButton *button = p.controller->pillButton(pill);
        ASSERT_TRUE(button) << pill;
        EXPECT_EQ(button->font().weight(), QFont::Bold) << pill;
        EXPECT_EQ(button->palette().color(QPalette::ButtonText), QHEditorColors::accent()) << pill;
    }
    for (const char *pill : { "has:tasks", "is:overdue" })
        EXPECT_NE(p.controller->pillButton(pill)->font().weight(), QFont::Bold) << pill;

    p.controller->setSearchText("meeting", 7);
    p.waitForRows([&] { p.controller->pillButton("tag:")->click(); });
    EXPECT_EQ(p.controller->searchField()->text(), "meeting tag:");
    // The pill adds a space before its text and leaves the caret behind the colon, ready for the
    // tag name: 7 + 1 + 4 = 12.
    EXPECT_EQ(p.controller->searchField()->cursorPosition(), 12);
    p.waitForRows([&] { p.controller->pillButton("has:tasks")->click(); });
    EXPECT_EQ(p.controller->searchField()->text(), "meeting tag: has:tasks");
    EXPECT_EQ(p.controller->pillButton("has:tasks")->font().weight(), QFont::Bold);

    // Pasted line breaks become spaces.
    p.controller->searchTextEdited("a\r\nb");
    // Carriage return and line feed are replaced one by one, so a single line break pasted from
    // such text leaves two spaces.
    EXPECT_EQ(p.controller->searchField()->text(), "a  b");
    p.controller->searchTextEdited("\nfoo");
    // The space made from a leading line break is dropped. The next case shows that leading spaces
    // without a line break stay.
    EXPECT_EQ(p.controller->searchField()->text(), "foo");
    // searchTextEdited() is called directly, so the field is first given the text that typing
    // would have left in it.
    p.controller->searchField()->setText("  x");
    p.controller->searchTextEdited("  x");
    EXPECT_EQ(p.controller->searchField()->text(), "  x");
}

TEST(SearchPopover, DoubleClickAsksTheSourceWindowToOpenTheNote)
{
    Popover p;
    std::shared_ptr<QHNote> meeting;
    {
        QHModelContext context(p.store);
        meeting = p.add(context, "Plan", "the meeting notes", { "work" });
        p.add(context, "Other", "nothing");
        context.save();
    }
    QList<QVariantMap> requests;
    QObject observer;
    // The callback writes to the list above. The observer is declared after it and is therefore
    // destroyed first.
    QHNotificationCenter::defaultCenter().addObserver(qhOpenNoteRequested, &observer,
        QHNotificationCenter::Delivery::mainThread,
        [&](const QHNotification &notification) { requests.append(notification.userInfo); });
    // Opens a new popover, searches, double-clicks the first row and returns the request that was
    // sent. It clears the old requests first, so the wait for exactly one cannot be met by the
    // previous round.
    const auto openFirst = [&](const QString &text) {
        requests.clear();
        p.open();
        p.search(text);
        QTableView *table = p.controller->tableView();
        EXPECT_EQ(p.titles(), QStringList { "Plan" }) << text.toStdString();
        // The first click of the double click selects the row the second opens.
        doubleClick(table->viewport(), table->visualRect(table->model()->index(0, 0)).center());
        EXPECT_TRUE(waitUntil([&] { return requests.size() == 1; }));
        // The wait above only records a failure and goes on, so an empty list has to be caught
        // before first() is called on it.
        if (requests.isEmpty())
            return QVariantMap();
        EXPECT_FALSE(p.popover->isVisible());
        // The next round makes its own popover. The pointer is cleared so that the fixture does
        // not delete this one a second time.
        delete p.popover;
        p.popover = nullptr;
        return requests.first();
    };

    QVariantMap request = openFirst("meeting tag:work");
    EXPECT_EQ(request.value("noteID").toUuid(), meeting->id());
    EXPECT_EQ(request.value("editMode"), QVariant(true));
    EXPECT_EQ(request.value("window").value<QObject *>(), &p.window);
    std::optional<NotePresentation> presentation = request.value("presentation").value<QHPresentationValue>().presentation;
    ASSERT_TRUE(presentation);
    const auto *match = std::get_if<NotePresentation::TextMatch>(&presentation->value());
    ASSERT_TRUE(match);
    // Only the free text is looked for inside the note. The qualifier "tag:work" chose the note
    // and is not part of the match.
    EXPECT_EQ(match->text, "meeting");
    EXPECT_FALSE(match->isRegex);

    // With qualifiers alone there is no text to jump to, so the note opens where it was last left,
    // and the request names no position itself.
    request = openFirst("tag:work");
    presentation = request.value("presentation").value<QHPresentationValue>().presentation;
    ASSERT_TRUE(presentation);
    const auto *restore = std::get_if<NotePresentation::RestoreLastPosition>(&presentation->value());
    ASSERT_TRUE(restore);
    EXPECT_FALSE(restore->position);
}

TEST(SearchPopover, RequestsNamingAWindowGoToThatWindowOnly)
{
    QObject a;
    QObject b;
    const QVariantMap named { { "window", QVariant::fromValue<QObject *>(&a) } };
    EXPECT_TRUE(qhRequestIsFor(named, &a, false));
    // A named window wins over the last argument: b is refused even with true. Without a name,
    // that argument alone decides, as the next two lines show.
    EXPECT_FALSE(qhRequestIsFor(named, &b, true));
    EXPECT_TRUE(qhRequestIsFor({}, &b, true));
    EXPECT_FALSE(qhRequestIsFor({}, &b, false));
}

// ---- Keys, tag completion, pattern help and saved searches ----

namespace {

// Sends a key without text, for keys that act rather than type. Handlers that run directly have
// finished when it returns.
void press(QWidget *widget, int key)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Row number of the selection in the result table, or -1 when nothing is selected.
int selectedRow(const Controller &controller)
{
    const QModelIndexList rows = controller.tableView()->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// Replaces the tags of the shared catalogue for the lifetime of the object. Create it before
// typing a tag qualifier, since the completion list is drawn from the catalogue.
struct TagCatalogue {
    explicit TagCatalogue(const QStringList &tags)
    {
        const QHTagPathCatalog::Inputs inputs { tags, {}, {} };
        // The source is replaced as well as the current paths, so that a refresh during the test
        // yields the same tags and not those of a real collection.
        QHTagPathCatalog::shared().setSource([inputs] { return inputs; });
        QHTagPathCatalog::shared().setCurrent(std::make_shared<QHTagPaths>(QHTagPaths::build(tags, {})));
    }
    ~TagCatalogue()
    {
        // Puts the normal reader back and leaves the catalogue empty, so no test tags remain for
        // later tests.
        QHTagPathCatalog::shared().setSource(&QHTagPathCatalog::readActiveCollection);
        QHTagPathCatalog::shared().setCurrent(std::make_shared<QHTagPaths>());
    }
};

// Alerts and name prompts answered by the test.
struct Answers {
    QStringList alerts;
    QString name;
    // Button reported for a name prompt. With 0 the save and the rename below go ahead using the
    // name above.
    int promptButton = 0;
    Answers()
    {
        // Records both texts of each alert, joined by a bar, and answers at once, so no dialog
        // blocks the test. The answer 0 also lets the delete confirmation in the last test go
        // through.
        QHAlert::setPresenter([this](const QHAlert &alert) {
            alerts.append(alert.messageText + " | " + alert.informativeText);
            return 0;
        });
        QHTextPrompt::setPresenter([this](QHTextPrompt &prompt) {
            prompt.text = name;
            return promptButton;
        });
    }
    ~Answers()
    {
        // The presenters hold a pointer to this object and must be removed before it is gone.
        QHAlert::setPresenter({});
        QHTextPrompt::setPresenter({});
    }
};

// Waits for the library popover to be visible and returns its content. The result is null if no
// popover came up or its content is of another type, so callers check it before use.
QHSavedSearchLibraryController *shownLibrary(Controller &controller)
{
    waitUntil([&] { return controller.currentLibraryPopover() && controller.currentLibraryPopover()->isVisible(); });
    return controller.currentLibraryPopover()
        ? qobject_cast<QHSavedSearchLibraryController *>(controller.currentLibraryPopover()->contentWidget())
        : nullptr;
}

} // namespace

TEST(SearchPopover, DownAndUpStepOverHeaders)
{
    using Step = Controller::RowStep;
    // Header Notes, A, B, header External Files, F.
    const QList<Controller::Row> rows = Controller::buildRows(Scope::both, { note("A"), note("B") }, { file("F") });
    // The indices are 0 header, 1 A, 2 B, 3 header, 4 F, and the table below refers to them.
    ASSERT_EQ(rows.size(), 5);
    struct Case {
        int selected;
        Step step;
        std::optional<int> row;
    };
    // Down from 2 skips the header at 3 and lands on 4, and Up from 4 goes back to 2. The ends do
    // not wrap round: below 4 and above 1 there is no row. With nothing selected, Down enters at
    // the first note and Up finds nothing.
    const Case cases[] = {
        { -1, Step::down, 1 },
        { 1, Step::down, 2 },
        { 2, Step::down, 4 },
        { 4, Step::down, std::nullopt },
        { 4, Step::up, 2 },
        { 1, Step::up, std::nullopt },
        { 0, Step::up, std::nullopt },
        { -1, Step::up, std::nullopt },
    };
    for (const Case &c : cases)
        EXPECT_EQ(Controller::selectableRow(rows, c.selected, c.step), c.row) << c.selected << " " << int(c.step);
    EXPECT_EQ(Controller::selectableRow({}, -1, Step::down), std::nullopt);
    EXPECT_EQ(Controller::selectableRow({}, -1, Step::up), std::nullopt);
}

TEST(SearchPopover, DownUpAndReturnMoveThroughTheResultsThenOpen)
{
    Popover p;
    {
        QHModelContext context(p.store);
        p.add(context, "One", "x");
        p.add(context, "Two", "x");
        context.save();
    }
    QList<QVariantMap> requests;
    QObject observer;
    QHNotificationCenter::defaultCenter().addObserver(qhOpenNoteRequested, &observer,
        QHNotificationCenter::Delivery::mainThread,
        [&](const QHNotification &notification) { requests.append(notification.userInfo); });
    p.open();
    QLineEdit *field = p.controller->searchField();
    ASSERT_EQ(p.titles(), QStringList({ "One", "Two" }));
    press(field, Qt::Key_Up);
    EXPECT_EQ(selectedRow(*p.controller), 0);
    press(field, Qt::Key_Down);
    EXPECT_EQ(selectedRow(*p.controller), 1);
    // Already on the last row, so the selection has to stay there instead of vanishing or starting
    // over.
    press(field, Qt::Key_Down);
    EXPECT_EQ(selectedRow(*p.controller), 1);
    press(field, Qt::Key_Up);
    press(field, Qt::Key_Up);
    EXPECT_EQ(selectedRow(*p.controller), 0);
    // With nothing selected, the first Return only selects the first row, and a second one is
    // needed to open it.
    p.controller->tableView()->clearSelection();
    press(field, Qt::Key_Return);
    EXPECT_EQ(selectedRow(*p.controller), 0);
    // Delivers pending events, so a request sent too early would be in the list before it is
    // checked.
    QApplication::processEvents();
    EXPECT_TRUE(requests.isEmpty());
    press(field, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return requests.size() == 1; }));
    EXPECT_FALSE(p.popover->isVisible());
}

TEST(SearchPopover, TagCompletionStepsIntoAPathThenCommitsIt)
{
    // "projects" is not a tag of its own here. It is still offered, as the parent of the two paths
    // below it.
    TagCatalogue tags({ "projects/alpha", "projects/beta", "personal", "work" });
    Popover p;
    p.open();
    QLineEdit *field = p.controller->searchField();
    field->setFocus();
    typeText(field, "tag:pro");
    ASSERT_TRUE(p.controller->tagHelperIsOpen());
    QHTagHelperPanel *panel = p.controller->tagHelper();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->filteredPaths(), QStringList({ "projects", "projects/alpha", "projects/beta" }));
    // The popover gives up its transient behaviour while the completion panel is open and has to
    // get it back when the panel closes, which the end of this step checks.
    EXPECT_EQ(p.popover->behavior(), QHPopover::Behavior::applicationDefined);

    press(field, Qt::Key_Return);
    // "projects" has tags below it, so the first Return fills it in and keeps the panel open for a
    // deeper choice. The caret stands at 4 + 8 = 12.
    EXPECT_EQ(field->text(), "tag:projects");
    EXPECT_EQ(field->cursorPosition(), 12);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->filteredPaths(), QStringList({ "projects", "projects/alpha", "projects/beta" }));
    press(field, Qt::Key_Return);
    // The text now equals the chosen path, so this Return commits it: a space is added, the caret
    // moves behind it and the panel closes.
    EXPECT_EQ(field->text(), "tag:projects ");
    EXPECT_EQ(field->cursorPosition(), 13);
    EXPECT_FALSE(p.controller->tagHelperIsOpen());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(p.popover->behavior(), QHPopover::Behavior::transient);

    // The rest of the text stays when the caret stood inside the word.
    p.controller->setSearchText("tag:pe later", 6);
    // setSearchText() places text and caret without a key press, so the panel is brought up to
    // date by hand.
    p.controller->syncTagHelper();
    ASSERT_TRUE(p.controller->tagHelperIsOpen());
    press(field, Qt::Key_Return);
    EXPECT_EQ(field->text(), "tag:personal later");
    // Only "pe" before the caret is replaced. The caret ends at 12, in front of the space that was
    // already there.
    EXPECT_EQ(field->cursorPosition(), 12);
    press(field, Qt::Key_Return);
    EXPECT_EQ(field->text(), "tag:personal later");
    // Committing steps over the existing space and adds no second one, so the text is unchanged
    // and only the caret moves from 12 to 13.
    EXPECT_EQ(field->cursorPosition(), 13);

    // No completion inside "tag", over a selection, or in pattern mode.
    p.controller->setSearchText("tag:", 2);
    p.controller->syncTagHelper();
    EXPECT_FALSE(p.controller->tagHelperIsOpen());
    p.controller->setSearchText("tag:p", 5);
    // Selects the single letter "p". Completion needs a plain caret, so the same text that would
    // otherwise list tags shows none.
    field->setSelection(4, 1);
    p.controller->syncTagHelper();
    EXPECT_FALSE(p.controller->tagHelperIsOpen());
    p.controller->regexToggle()->click();
    p.controller->setSearchText("tag:", 4);
    p.controller->syncTagHelper();
    EXPECT_FALSE(p.controller->tagHelperIsOpen());
}

TEST(SearchPopover, EscapeClosesThePanelThenThePopoverAndTheBehaviourComesBackEveryWay)
{
    TagCatalogue tags({ "alpha", "beta" });
    Popover p;
    p.open();
    QLineEdit *field = p.controller->searchField();
    field->setFocus();
    const auto openPanel = [&] {
        field->clear();
        typeText(field, "tag:");
        EXPECT_TRUE(p.controller->tagHelperIsOpen());
        EXPECT_EQ(p.popover->behavior(), QHPopover::Behavior::applicationDefined);
    };
    // Both conditions have to hold however the panel was closed. The name of the way is printed on
    // failure, since the same two lines serve all cases.
    const auto closed = [&](const char *road) {
        EXPECT_FALSE(p.controller->tagHelperIsOpen()) << road;
        EXPECT_EQ(p.popover->behavior(), QHPopover::Behavior::transient) << road;
    };

    openPanel();
    auto *panel = static_cast<QHTagHelperWindow *>(p.controller->tagHelper());
    // While the panel is open, Down belongs to it: its selection moves from row 0 to 1 and the
    // result table stays without one.
    press(field, Qt::Key_Down);
    EXPECT_EQ(panel->selectedRow(), 1);
    EXPECT_EQ(selectedRow(*p.controller), -1);
    press(field, Qt::Key_Escape);
    closed("escape");
    EXPECT_TRUE(p.popover->isVisible());

    openPanel();
    // "tag:z" matches neither alpha nor beta, and a panel with nothing to list must not stay open.
    typeText(field, "z");
    closed("nothing left to list");

    openPanel();
    // The caret starts at 6 and Left takes it to 5, which is still behind the space at index 4 and
    // so outside the tag word.
    p.controller->setSearchText("tag: x", 6);
    press(field, Qt::Key_Left);
    QApplication::processEvents();
    closed("the caret leaving the word");

    openPanel();
    p.controller->pillButton("has:tasks")->click();
    closed("a toggle pill");

    openPanel();
    // The event is sent straight to the field, so the check does not depend on which window the
    // platform considers active.
    QFocusEvent focusOut(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(field, &focusOut);
    closed("the end of editing");

    openPanel();
    // The first Escape is used up by the panel, and only the second reaches the popover.
    press(field, Qt::Key_Escape);
    press(field, Qt::Key_Escape);
    EXPECT_FALSE(p.popover->isVisible());
}

TEST(SearchPopover, TheScopeThePatternToggleAndTheHelpEachSearchAnew)
{
    Popover p;
    p.open();
    const quint64 before = p.controller->searchGeneration();
    // The argument is the index of the chosen segment, and 0 stands for notes. Each change starts
    // a search at once without the typing pause, so the generation has risen by three although the
    // clock never moved.
    p.controller->scopeChanged(2);
    p.controller->scopeChanged(1);
    p.controller->scopeChanged(0);
    EXPECT_EQ(p.controller->searchGeneration(), before + 3);
    EXPECT_EQ(p.controller->scope(), Scope::notes);

    QLineEdit *field = p.controller->searchField();
    // The open bracket is never closed, so the text is fine as plain words but not as a pattern.
    // Turning pattern mode on keeps the text and shows the error in red in place of the count.
    field->setText("a(b");
    p.controller->regexToggle()->click();
    EXPECT_TRUE(p.controller->regexMode());
    EXPECT_EQ(field->text(), "a(b");
    EXPECT_TRUE(p.controller->countLabel()->text().startsWith("Invalid regex: ")) << p.controller->countLabel()->text().toStdString();
    EXPECT_EQ(p.controller->countLabel()->palette().color(QPalette::WindowText), QHEditorColors::systemRed());
    // Turning pattern mode off empties the field, unlike turning it on. The list is loaded again
    // in the background, which is why this click waits for rows.
    p.waitForRows([&] { p.controller->regexToggle()->click(); });
    EXPECT_FALSE(p.controller->regexMode());
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_NE(p.controller->countLabel()->palette().color(QPalette::WindowText), QHEditorColors::systemRed());

    p.controller->regexHelpButton()->click();
    // A guarded pointer, because a closed popover may be deleted while events run. Null and hidden
    // therefore both count as closed below.
    QPointer<QHPopover> first = p.controller->currentHelpPopover();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    // Lets events run once, to show that the click that opened the help does not close it again.
    QApplication::processEvents();
    EXPECT_TRUE(first->isVisible());
    p.controller->regexHelpButton()->click();
    QApplication::processEvents();
    EXPECT_TRUE(!first || !first->isVisible());
    ASSERT_TRUE(p.controller->currentHelpPopover());
    EXPECT_TRUE(p.controller->currentHelpPopover()->isVisible());
    int shownHelp = 0;
    // Counts the visible help windows of the whole application, which would reveal an old one left
    // open behind the new one.
    for (QWidget *top : QApplication::topLevelWidgets())
        shownHelp += top->isVisible() && top->windowTitle() == "Regex Search";
    EXPECT_EQ(shownHelp, 1);
    QPushButton *tryIt = nullptr;
    for (QPushButton *button : p.controller->currentHelpPopover()->findChildren<QPushButton *>())
        if (button->text() == "Try the Example")
            tryIt = button;
    ASSERT_TRUE(tryIt);
    // A build that names no documentation host offers no guide to open.
    for (QPushButton *button : p.controller->currentHelpPopover()->findChildren<QPushButton *>())
        EXPECT_NE(button->text(), "Full Guide");
    // The example has to do three things at once: turn pattern mode on, fill the field and close
    // the help.
    tryIt->click();
    EXPECT_TRUE(p.controller->regexMode());
    EXPECT_TRUE(p.controller->regexToggle()->isChecked());
    EXPECT_EQ(field->text(), "\\b(TODO|FIXME)\\b");
    QApplication::processEvents();
    EXPECT_FALSE(p.controller->currentHelpPopover() && p.controller->currentHelpPopover()->isVisible());
}

TEST(SearchPopover, TheLibrarySavesLoadsAndReportsWhatFails)
{
    QTemporaryDir collection;
    // Saved searches go to a temporary folder for this test. The override applies to the whole
    // process and is lifted at the end.
    QHCollectionPath::setOverrideDocumentsDirectory(collection.path());
    Answers answers;
    Popover p;
    p.open();
    // The offscreen platform passes through "no active window" while activation moves between
    // windows, which would close a transient popover as if the application had gone inactive.
    p.popover->setBehavior(QHPopover::Behavior::semitransient);
    QLineEdit *field = p.controller->searchField();

    // Nothing typed: nothing to save.
    p.controller->libraryButton()->click();
    QHSavedSearchLibraryController *library = shownLibrary(*p.controller);
    ASSERT_TRUE(library);
    EXPECT_FALSE(library->saveCurrentButton()->isVisible());
    EXPECT_TRUE(library->emptyLabel()->isVisible());
    p.controller->currentLibraryPopover()->close();

    // A pattern saved under a name counts as saved, with its surrounding spaces or without.
    p.controller->regexToggle()->click();
    field->setText("  https?://\\S+ ");
    p.controller->libraryButton()->click();
    library = shownLibrary(*p.controller);
    ASSERT_TRUE(library);
    ASSERT_TRUE(library->saveCurrentButton()->isVisible());
    EXPECT_EQ(library->saveCurrentButton()->text(), "Save Current Search…");
    answers.name = "  URLs\t";
    library->saveCurrentButton()->click();
    ASSERT_EQ(library->entries().size(), 1);
    // The spaces and the tab around the name are trimmed, and so are those around the pattern. The
    // field still holds the untrimmed pattern, so "Already Saved" below shows that the comparison
    // ignores them as well.
    EXPECT_EQ(library->entries().first().name, "URLs");
    EXPECT_EQ(library->entries().first().pattern, "https?://\\S+");
    EXPECT_EQ(library->saveCurrentButton()->text(), "Already Saved");
    EXPECT_FALSE(library->saveCurrentButton()->isEnabled());
    EXPECT_FALSE(library->emptyLabel()->isVisible());
    p.controller->currentLibraryPopover()->close();

    // Picking it from text mode turns the pattern mode on and selects the whole pattern.
    p.controller->regexToggle()->click();
    field->setText("plain");
    p.controller->libraryButton()->click();
    library = shownLibrary(*p.controller);
    ASSERT_TRUE(library);
    EXPECT_EQ(library->saveCurrentButton()->text(), "Save Current Search…");
    // The first row is selected as soon as the library opens, so Return can load it without an
    // arrow key.
    EXPECT_EQ(library->tableView()->selectionModel()->selectedRows().first().row(), 0);
    QPointer<QHPopover> shown = p.controller->currentLibraryPopover();
    press(library->tableView(), Qt::Key_Return);
    EXPECT_TRUE(p.controller->regexMode());
    EXPECT_TRUE(p.controller->regexToggle()->isChecked());
    EXPECT_EQ(field->text(), "https?://\\S+");
    // The loaded pattern is fully selected, so typing replaces it.
    EXPECT_EQ(field->selectedText(), field->text());
    QApplication::processEvents();
    EXPECT_TRUE(!shown || !shown->isVisible());

    // A rename or a delete that cannot be written says so, and the list shows what is there.
    EXPECT_TRUE(p.popover->isVisible());
    p.controller->libraryButton()->click();
    library = shownLibrary(*p.controller);
    ASSERT_TRUE(library);
    // A copy, because the library reloads its entries later and a reference into the list would
    // not survive that.
    const QHSavedSearch saved = library->entries().first();
    const QString file = QHSavedSearchStore::shared().fileURL(saved.id, saved.kind);
    // A folder with something in it takes the place of the saved file, so writing a file under
    // that name fails whatever permissions the test runs with.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file + "/blocked"));
    // Chooses the row that the rename acts on, as a click on it would.
    library->setClickedRow(0);
    answers.name = "Links";
    library->renameSelected();
    ASSERT_EQ(answers.alerts.size(), 1);
    EXPECT_TRUE(answers.alerts.last().startsWith("Couldn’t save | ")) << answers.alerts.last().toStdString();
    // The list is read again after the failure. No readable file is left, so it is empty and the
    // hint for an empty library shows.
    EXPECT_TRUE(library->entries().isEmpty());
    EXPECT_TRUE(library->emptyLabel()->isVisible());
    QHCollectionPath::setOverrideDocumentsDirectory(std::nullopt);
}

TEST(SearchPopover, AnInvalidPatternOrABlankTextIsNotSavedAndADeleteThatFailsSaysSo)
{
    QTemporaryDir collection;
    QHCollectionPath::setOverrideDocumentsDirectory(collection.path());
    Answers answers;
    {
        // The library controllers are made without a popover here and their actions are called
        // directly, so only the refusal to save is tested.
        QHSavedSearchLibraryController spaces("   ", QHSavedSearch::Kind::search, true, {});
        spaces.saveCurrentClicked();
        QHSavedSearchLibraryController broken("(", QHSavedSearch::Kind::regex, true, {});
        broken.saveCurrentClicked();
        ASSERT_EQ(answers.alerts.size(), 2);
        EXPECT_EQ(answers.alerts[0], "Invalid regex | The current pattern doesn't compile, so it can't be saved.");
        // Looks in the store itself, because an alert alone would not prove that nothing was
        // written.
        EXPECT_TRUE(QHSavedSearchStore::shared().loadAll().isEmpty());
    }
    answers.alerts.clear();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The name contains markup on purpose. The confirmation must show the tags as typed and not
    // turn them into bold text.
    const QHSavedSearch search { QUuid::createUuid(), "<b>Bold</b>", "x", {}, QHSavedSearch::Kind::search, now, now };
    QHSavedSearchStore::shared().save(search);
    QHSavedSearchLibraryController library("", QHSavedSearch::Kind::search, false, {});
    // The controller is never shown in this test, so its entries are loaded by hand.
    library.reload();
    ASSERT_EQ(library.entries().size(), 1);
    // A file that cannot be removed: a folder of files under its name.
    const QString file = QHSavedSearchStore::shared().fileURL(search.id, search.kind);
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file + "/inside"));
    library.setClickedRow(0);
    library.deleteSelected();
    // Two alerts in order: the question before deleting, answered with button 0, and then the
    // report that the deletion failed.
    ASSERT_EQ(answers.alerts.size(), 2);
    EXPECT_TRUE(answers.alerts[0].startsWith("Delete “<b>Bold</b>”?"));
    EXPECT_TRUE(answers.alerts[1].startsWith("Couldn’t delete | ")) << answers.alerts[1].toStdString();
    QHCollectionPath::setOverrideDocumentsDirectory(std::nullopt);
}
