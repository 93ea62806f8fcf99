// The main window making notes in a real temporary collection: the note a followed link names,
// New Note, daily notes and notes from templates; what lands on disk, in the index and in the
// editor.

#include "Quillhive/MainWindow/QHRootSplitViewController.h"

#include "QHCore/Collections/QHNoteTemplate.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHPredicate.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/DocList/QHDocListViewController.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Editor/QHNoteRequests.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "Quillhive/MainWindow/QHEditorPane.h"
#include "Quillhive/SidebarOutline/QHCalendarViewController.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/NoteFiles/QHNoteServiceTestSupport.h"
#include "tests/support/QHTestDates.h"

#include <QApplication>
#include <QDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// A shown, activated main window over a temporary collection, with alerts recorded instead of
// presented. Members are destroyed in reverse order, so the collection and the document controller
// outlive the window. Tests act through root() or posted notifications and then wait, since notes
// open asynchronously.
struct NewNotesWindow {
    NewNotesWindow()
    {
        QHCollectionStore::shared().setActive(collection.record.id);
        QHModelContainer::shared().switchToCollection(collection.record.id);
        // Returns at once, so an alert cannot block a test. The lambda holds this, which is why
        // the destructor has to take the presenter away again.
        QHAlert::setPresenter([this](const QHAlert &alert) {
            alerts.append(alert.messageText);
            return 0;
        });
        window = std::make_unique<QHDocumentWindowController>();
        window->show();
        activate(*window);
    }
    ~NewNotesWindow()
    {
        // The window goes first, while the presenter can still record an alert raised during its
        // teardown.
        window.reset();
        QHAlert::setPresenter({});
    }

    // Asks the platform and also tells Qt directly, then waits up to two seconds. The result is
    // not reported: a test that depends on which window is active checks isActiveWindow() itself.
    static void activate(QWidget &shown)
    {
        shown.activateWindow();
        QApplication::setActiveWindow(&shown);
        QHEventWait::until([&] { return shown.isActiveWindow(); }, 2000);
    }

    QHRootSplitViewController &root() const { return *window->rootSplitView(); }

    // Null when the index has no row of this id. Tests that dereference the result directly rely
    // on the row being there.
    std::shared_ptr<QHNote> row(const QUuid &id) const
    {
        const auto rows = collection.context()->fetch<QHNote>({ QHPredicate::equal(QStringLiteral("id"), id), {}, {} });
        return rows.isEmpty() ? nullptr : rows.first();
    }
    qsizetype rowCount() const { return collection.context()->fetchCount<QHNote>(QHPredicate()); }

    // Writes the file and its index row under one new id, so that both agree. A trashed row points
    // into .trash.
    std::shared_ptr<QHNote> addRow(const QString &title, bool trashed = false)
    {
        // A trashed note's file is no longer in the folder.
        const QUuid id = QUuid::createUuid();
        const QString file = trashed ? QStringLiteral(".trash/") + title + QStringLiteral(".md") : title + QStringLiteral(".md");
        collection.write(file, QHTestCollection::note(id, QStringLiteral("text\n")));
        return collection.addRow(id, file, trashed);
    }

    // The name of the file shown once the editor shows one named otherwise than before.
    QString waitForShownFile(const QString &previous = {}, int milliseconds = 5000) const
    {
        // Keeps the name seen last. After a timeout that is empty or still the previous name, so
        // the caller's comparison fails instead of the wait hanging.
        QString shown;
        QHEventWait::until(
            [&] {
                const QHDocument *document = root().attachedDocument();
                shown = document && document->fileURL() ? QFileInfo(*document->fileURL()).fileName() : QString();
                return !shown.isEmpty() && shown != previous;
            },
            milliseconds);
        return shown;
    }

    // Posted without a sender, so the request names no window; which of the open windows answers
    // is up to them.
    static void requestTitle(const QString &title)
    {
        QHNotificationCenter::defaultCenter().post(qhCreateAndOpenNoteRequested, nullptr, { { QStringLiteral("title"), title } });
    }

    // Looks only at the top level of the folder: files in .trash and .daily are not listed.
    QStringList files() const { return QDir(collection.folder.path()).entryList({ QStringLiteral("*.md") }, QDir::Files, QDir::Name); }

    QHTestCollection collection;
    QHDocumentController documents;
    QStringList alerts;
    std::unique_ptr<QHDocumentWindowController> window;
};

} // namespace

TEST(NewNotes, ALinkedTitleOpensItsNoteOrMakesOneInTheCollectionFolder)
{
    NewNotesWindow w;
    w.addRow(QStringLiteral("plan.old"));
    w.addRow(QStringLiteral("Idea"), true);
    w.collection.write(QStringLiteral("Draft.md"), "unindexed draft\n");

    NewNotesWindow::requestTitle(QStringLiteral("Plan"));
    // The case differs and the file name goes on after a dot, yet plan.old.md counts as the note
    // for "Plan", so no Plan.md is made.
    QString shown = w.waitForShownFile();
    EXPECT_EQ(shown, QStringLiteral("plan.old.md"));
    EXPECT_FALSE(QFileInfo::exists(w.collection.path(QStringLiteral("Plan.md"))));

    // A trashed note of the title does not count; an unindexed file is never overwritten.
    const struct {
        const char *title;
        const char *file;
    } made[] = { { "Idea", "Idea.md" }, { "Draft", "Draft 2.md" }, { "a/b", "ab.md" } };
    // "Idea" has a note only in .trash, so the plain name is free. Draft.md lies on disk without a
    // row, so the new file takes the number 2. The slash of "a/b" is dropped from the file name,
    // giving ab.md, while the row's title and the front matter keep "a/b".
    for (const auto &c : made) {
        SCOPED_TRACE(c.title);
        NewNotesWindow::requestTitle(QString::fromUtf8(c.title));
        // The name from the last round is passed in, otherwise the wait would end at once with the
        // note that is still shown.
        shown = w.waitForShownFile(shown);
        EXPECT_EQ(shown, QString::fromUtf8(c.file));
        const QHDocument *document = w.root().attachedDocument();
        ASSERT_TRUE(document && document->noteID);
        const auto row = w.row(*document->noteID);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->title(), QString::fromUtf8(c.title));
        EXPECT_TRUE(document->nameLocked);
        EXPECT_TRUE(QString::fromUtf8(w.collection.bytes(QString::fromUtf8(c.file)))
                        .contains(QStringLiteral("title: ") + QString::fromUtf8(c.title)));
    }
    // Compared byte for byte: the file must not even have been given front matter.
    EXPECT_EQ(w.collection.bytes(QStringLiteral("Draft.md")), QByteArray("unindexed draft\n"));

    // A title that would leave the folder stays in it.
    NewNotesWindow::requestTitle(QStringLiteral("../evil"));
    shown = w.waitForShownFile(shown);
    ASSERT_FALSE(shown.isEmpty());
    // Only the parent folder is checked, so the test does not settle which file name is made from
    // "../evil".
    EXPECT_EQ(QFileInfo(*w.root().attachedDocument()->fileURL()).absolutePath(), QDir(w.collection.folder.path()).absolutePath());
    EXPECT_FALSE(QFileInfo::exists(QDir(w.collection.folder.path()).filePath(QStringLiteral("../evil.md"))));
    EXPECT_TRUE(w.alerts.isEmpty());
}

TEST(NewNotes, ARepeatedRequestAndAWindowThatIsNotActiveMakeNothingMore)
{
    NewNotesWindow w;
    QHDocumentWindowController other;
    other.show();
    // Showing the second window may have made it the active one, so the first is activated again
    // before the requests.
    NewNotesWindow::activate(*w.window);
    const QStringList before = w.files();
    NewNotesWindow::requestTitle(QStringLiteral("Plan"));
    // Differs from the first request only in case and arrives before that note has opened. Both
    // must end in a single Plan.md, not in a numbered second file.
    NewNotesWindow::requestTitle(QStringLiteral("plan"));
    // White space alone is no name.
    NewNotesWindow::requestTitle(QStringLiteral("   "));
    EXPECT_EQ(w.waitForShownFile(), QStringLiteral("Plan.md"));
    // Leaves time for a surplus note to appear; without the wait a late second file would go
    // unnoticed.
    QHEventWait::wait(200);
    EXPECT_EQ(w.files(), before + QStringList { QStringLiteral("Plan.md") });
    // The background window receives the same notifications but must not answer them. A request
    // for a daily note is different: there every main window answers.
    EXPECT_EQ(other.rootSplitView()->attachedDocument(), nullptr);
}

TEST(NewNotes, NewNoteTakesTheNextUntitledNameAndTheListsFilter)
{
    NewNotesWindow w;
    w.collection.write(QStringLiteral("Untitled.md"), "one");
    w.collection.write(QStringLiteral("Untitled 2.md"), "two");
    // The two files have no index rows, so the number comes from the names in the folder:
    // "Untitled" and "Untitled 2" are taken, which leaves 3.
    EXPECT_EQ(QHRootSplitViewController::nextUntitledTitle(w.collection.folder.path()), QStringLiteral("Untitled 3"));

    // Typing into the empty editor makes the note, starting with what was typed.
    w.root().editorVC()->textView()->insertText(QStringLiteral("Hello"));
    // A second request while the first runs is ignored.
    w.root().newNote();
    QString shown = w.waitForShownFile();
    EXPECT_EQ(shown, QStringLiteral("Untitled 3.md"));
    QHDocument *document = w.root().attachedDocument();
    EXPECT_TRUE(document->isNewNoteCreatedHere);
    // The typed text may reach the editor only after the file is shown, so it is waited for
    // separately.
    ASSERT_TRUE(QHEventWait::until([&] { return w.root().editorVC()->textView()->string() == QStringLiteral("Hello"); }, 3000))
        << w.root().editorVC()->textView()->string().toStdString();
    EXPECT_FALSE(w.row(*document->noteID)->isFavourite());
    // The flag has to drop once the note is made, since newNote() is ignored while a creation
    // runs. That no "Untitled 4.md" exists shows that the second request was ignored and not
    // queued.
    EXPECT_FALSE(w.root().isCreatingNewNote());
    EXPECT_FALSE(QFileInfo::exists(w.collection.path(QStringLiteral("Untitled 4.md"))));

    // The menu's New Note reaches the window.
    w.root().docListVC()->setFilter(QHDocListFilter::favourites());
    ASSERT_TRUE(QHCommandRouter::sendAction(QStringLiteral("newNote:"), w.window.get()));
    shown = w.waitForShownFile(shown);
    EXPECT_EQ(shown, QStringLiteral("Untitled 4.md"));
    // A note made while the list shows favourites becomes a favourite itself. The first note, made
    // before that filter was set, did not.
    EXPECT_TRUE(w.row(*w.root().attachedDocument()->noteID)->isFavourite());
    EXPECT_TRUE(w.alerts.isEmpty());
}

TEST(NewNotes, ANoteThatCannotBeWrittenIsReportedAndNeitherIndexedNorOpened)
{
    NewNotesWindow w;
    const qsizetype rows = w.rowCount();
    // The read-only collection makes the write fail for each of the three ways to make a note used
    // below: New Note, a linked title and a daily note.
    w.collection.setMode(QHCollectionMode::readOnly);
    w.root().newNote();
    NewNotesWindow::requestTitle(QStringLiteral("Plan"));
    w.root().openDailyNote(QDateTime::currentDateTime());
    // The result is not checked here; if alerts are missing, the comparison below shows which ones
    // came.
    QHEventWait::until([&] { return w.alerts.size() == 3; }, 3000);
    // This constructor makes a list of three copies of the text: one alert for each request, and
    // no more.
    EXPECT_EQ(w.alerts, QStringList(3, QStringLiteral("The note couldn't be created")));
    EXPECT_EQ(w.rowCount(), rows);
    EXPECT_EQ(w.root().attachedDocument(), nullptr);
    // A failure must clear the flag as well, or later New Note requests would be ignored.
    EXPECT_FALSE(w.root().isCreatingNewNote());
    EXPECT_TRUE(w.files().isEmpty());
    // Not even the folder for daily notes may be left behind by the failed attempt.
    EXPECT_FALSE(QFileInfo::exists(w.collection.path(QStringLiteral(".daily"))));
}

TEST(NewNotes, TheDailyNoteIsTheLocalDaysAndAnUnindexedFileIsAdopted)
{
    // Declared before the window, so the zone stays in force until the window is gone.
    QHScopedTimeZone zone("America/Los_Angeles");
    NewNotesWindow w;
    // Chosen so that the local and the UTC day differ: 23:30 on 14 March in Los Angeles is 06:30
    // UTC on 15 March. A name built from the UTC day would be 20260315.md.
    const QDateTime lateEvening(QDate(2026, 3, 14), QTime(23, 30), QTimeZone("America/Los_Angeles"));
    w.root().openDailyNote(lateEvening);
    EXPECT_EQ(w.waitForShownFile(), QStringLiteral("20260314.md"));
    const QString text = QString::fromUtf8(w.collection.bytes(QStringLiteral(".daily/20260314.md")));
    EXPECT_TRUE(text.contains(QStringLiteral("qh-daily: 2026-03-14"))) << text.toStdString();
    QHDocument *made = w.root().attachedDocument();
    const auto row = w.row(*made->noteID);
    ASSERT_TRUE(row && row->dailyDate());
    // The row stores the local day as midnight UTC, not as the moment that was asked for, so the
    // time of day plays no part in it.
    EXPECT_EQ(*row->dailyDate(), QDateTime(QDate(2026, 3, 14), QTime(0, 0), QTimeZone::utc()));
    // Opening a daily note also switches the list to the daily notes.
    EXPECT_EQ(w.root().docListVC()->currentFilter().kind(), QHDocListFilter::Kind::dailyNotes);

    // The same day again opens the indexed note and writes nothing.
    const QByteArray bytes = w.collection.bytes(QStringLiteral(".daily/20260314.md"));
    const qsizetype rows = w.rowCount();
    // An hour earlier is 22:30 on the same local day, so the same note is meant.
    w.root().openDailyNote(lateEvening.addSecs(-3600));
    QHEventWait::wait(100);
    // The very same document object stays attached. Nothing is expected to change, so there is no
    // condition to wait for, only the short pause before this.
    EXPECT_EQ(w.root().attachedDocument(), made);
    EXPECT_EQ(w.rowCount(), rows);
    EXPECT_EQ(w.collection.bytes(QStringLiteral(".daily/20260314.md")), bytes);

    // A file of another day that the index does not know is taken under its own id.
    const QUuid id = QUuid::createUuid();
    // A complete note file for 15 March with an id of its own, but without an index row.
    w.collection.write(QStringLiteral(".daily/20260315.md"),
        QHTestCollection::note(id, QStringLiteral("# Sunday\nkept\n"), QStringLiteral("qh-daily: 2026-03-15\n")));
    const QByteArray adopted = w.collection.bytes(QStringLiteral(".daily/20260315.md"));
    w.root().openDailyNote(lateEvening.addDays(1));
    EXPECT_EQ(w.waitForShownFile(QStringLiteral("20260314.md")), QStringLiteral("20260315.md"));
    // Found under the id stated in the file, so the note was adopted and not given a new id.
    ASSERT_TRUE(w.row(id));
    // The title comes from the file name, not from the heading "# Sunday".
    EXPECT_EQ(w.row(id)->title(), QStringLiteral("20260315"));
    EXPECT_EQ(w.collection.bytes(QStringLiteral(".daily/20260315.md")), adopted);
}

// The calendar of any window asks for a day: every main window shows that day's one note, the
// windows in the background too.
TEST(NewNotes, EveryMainWindowAnswersTheCalendarsDay)
{
    NewNotesWindow w;
    QHDocumentWindowController other;
    other.show();
    NewNotesWindow::activate(*w.window);
    // The test means nothing unless this window really is in the background.
    ASSERT_FALSE(other.isActiveWindow());
    const QDateTime noon(QDate(2026, 3, 14), QTime(12, 0));
    QHNotificationCenter::defaultCenter().post(qhOpenDailyNote, nullptr, { { QStringLiteral("date"), noon } });
    const auto shows = [](const QHDocumentWindowController &window) {
        const QHDocument *shown = window.rootSplitView()->attachedDocument();
        return shown && shown->fileURL() && QFileInfo(*shown->fileURL()).fileName() == QStringLiteral("20260314.md");
    };
    EXPECT_TRUE(QHEventWait::until([&] { return shows(*w.window) && shows(other); }, 5000))
        << "active window: " << shows(*w.window) << ", the other: " << shows(other);
    // Both windows answer the request, yet one file results: the second has to find the note that
    // the first one made, not write a numbered copy.
    EXPECT_EQ(QDir(w.collection.path(QStringLiteral(".daily"))).entryList(QDir::Files),
        QStringList { QStringLiteral("20260314.md") });
    EXPECT_TRUE(w.alerts.isEmpty());
}

TEST(NewNotes, TemplateTitlesGiveSafeUniqueFileNames)
{
    const struct {
        const char *title;
        const char *base;
    } bases[] = { { "Meeting: A/B", "Meeting- A-B" }, { "Why? #1", "Why 1" }, { " ?*# ", "Untitled" }, { "", "Untitled" },
        { "a\\b|c", "a-bc" } };
    // Colons, slashes and backslashes become hyphens, while ?, *, # and | are dropped: "a\b|c"
    // gives "a-bc". A title with nothing left becomes "Untitled". A linked title is treated
    // differently: there "a/b" gives ab.md, without a hyphen.
    for (const auto &c : bases)
        EXPECT_EQ(QHRootSplitViewController::templateFileBase(QString::fromUtf8(c.title)), QString::fromUtf8(c.base)) << c.title;
    const struct {
        int parameters;
        int height;
    } heights[] = { { 1, 280 }, { 2, 280 }, { 3, 314 }, { 7, 538 }, { 8, 560 }, { 20, 560 } };
    // The expected heights fit 146 plus 56 for each parameter, held between 280 and 560. Three
    // parameters give 146 + 168 = 314; two would give 258 and are raised to 280, and eight would
    // give 594 and are cut to 560.
    for (const auto &c : heights)
        EXPECT_EQ(QHRootSplitViewController::parameterFormHeight(c.parameters), c.height) << c.parameters;

    QHTemplate project;
    QHTemplateParameter launch;
    launch.name = QStringLiteral("launch");
    launch.type = QHPropertyType::project;
    launch.autoTagNote = true;
    // A copy that differs only in its name and in autoTagNote, so its value "x" must add no tag.
    QHTemplateParameter plain = launch;
    plain.name = QStringLiteral("plain");
    plain.autoTagNote = false;
    project.parameters = { launch, plain };
    // The value is trimmed, its inner space becomes a hyphen and the exclamation mark is dropped.
    // The tag stands after a blank line so that it can be appended to a body.
    EXPECT_EQ(QHRootSplitViewController::autoTagSuffix(
                  project, { { QStringLiteral("launch"), QStringLiteral(" Big Launch! ") }, { QStringLiteral("plain"), QStringLiteral("x") } }),
        QStringLiteral("\n\n#projects/Big-Launch"));
    // Nothing usable is left of "!!", so the suffix is entirely empty: no blank lines and no bare
    // "#projects/".
    EXPECT_EQ(QHRootSplitViewController::autoTagSuffix(project, { { QStringLiteral("launch"), QStringLiteral("!!") } }), QString());
}

TEST(NewNotes, ATemplateMakesANoteWithItsBodyPropertiesAndCursor)
{
    NewNotesWindow w;
    // Without template sheets the command is off. Setting just the first of the two sheets is
    // enough to enable managing templates. The sheets are static, so they are emptied again before
    // the rest of the test.
    EXPECT_FALSE(w.root().validateNoteCommand(QStringLiteral("newFromTemplate:")));
    QHRootSplitViewController::setTemplateSheets({ [](bool, QHRootSplitViewController::TemplateUse) { return new QWidget; }, {} });
    EXPECT_TRUE(w.root().validateNoteCommand(QStringLiteral("manageTemplates:")));
    QHRootSplitViewController::setTemplateSheets({});
    QHTemplate meeting;
    meeting.name = QStringLiteral("Meeting");
    meeting.titleTemplate = QStringLiteral("Meeting: {{who}}");
    // {{title}} takes the title after its own parameters are filled in. {{cursor}} leaves no text
    // and only marks where the caret goes.
    meeting.bodyTemplate = QStringLiteral("# {{title}}\n{{cursor}}\n- [ ] Follow up\n");
    meeting.tags = { QStringLiteral("work"), QStringLiteral("ideas") };
    QHTemplateParameter who;
    who.name = QStringLiteral("who");
    meeting.parameters = { who };
    QString shown;
    // The same template and values twice: the second file gets a number, as its base name is
    // taken.
    for (const char *file : { "Meeting- A-B.md", "Meeting- A-B 2.md" }) {
        w.root().createNote(meeting, { { QStringLiteral("who"), QStringLiteral("A/B") } });
        shown = w.waitForShownFile(shown);
        EXPECT_EQ(shown, QString::fromUtf8(file));
    }
    const QString text = QString::fromUtf8(w.collection.bytes(QStringLiteral("Meeting- A-B.md")));
    EXPECT_TRUE(text.contains(QStringLiteral("tags: work, ideas"))) << text.toStdString();
    // The heading keeps "A/B" although the file name has hyphens, and the line that held the
    // cursor mark is left empty.
    EXPECT_TRUE(text.contains(QStringLiteral("# Meeting: A/B\n\n- [ ] Follow up"))) << text.toStdString();
    const QString prefix = QStringLiteral("# Meeting: A/B\n");
    // The caret stands at the start of the empty second line, after the 15 characters of the
    // heading and its line break. The offset counts the editor's text, without the front matter
    // that the file begins with.
    ASSERT_TRUE(QHEventWait::until(
        [&] { return w.root().editorVC()->textView()->selectedRange() == QHRange { prefix.size(), 0 }; }, 3000));
}
