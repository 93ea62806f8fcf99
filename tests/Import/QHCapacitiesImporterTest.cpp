// Capacities exports: the front-matter reader, dates and days, the text reshaping, the scan of
// the hand-made export, and its import into a collection that already has daily notes for two of
// its days and one in the Trash, once per conflict mode.

#include "tests/Import/QHImportTestSupport.h"

#include "QHCore/Import/QHImportRun.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

namespace Capacities = QHCapacitiesImporter;

// The folder handed out is the one above the export's `Notes` folder, so the scan has to find the
// real root by itself, which the scan test checks.
QString exportFixture()
{
    return importFixture(QStringLiteral("Capacities"));
}

// Expected moments are built in UTC, and parts left out are zero: `utc(2024, 3, 5)` is midnight.
// QDateTime compares moments, so a value parsed from another offset still compares equal.
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc());
}

// Drops the front matter before a comparison, so the expected texts hold nothing but the body.
QString bodyOf(const QString &text)
{
    return QHFileFrontMatter::parseDocument(text).body;
}

// A file that cannot be opened gives a null string instead of failing the test here.
QString fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The collection that the export meets. Of the export's four dated days, 5 and 6 March already
// have a note, 7 March lies in the Trash and 8 March is free, so one import runs through each of
// these situations.
struct ExportTarget : QHImportTarget {
    ExportTarget()
    {
        // This note has a heading of its own and the next one has none, so the conflict modes are
        // tried on both shapes of existing text.
        addDailyNote(QStringLiteral(".daily/20240305.md"), QDate(2024, 3, 5), QStringLiteral("# Mine\n\nMy own text.\n"),
            false);
        addDailyNote(QStringLiteral(".daily/20240306.md"), QDate(2024, 3, 6), QStringLiteral("My Wednesday.\n"),
            false);
        addDailyNote(QStringLiteral(".trash/20240307.md"), QDate(2024, 3, 7), QStringLiteral("Trashed.\n"), true);
    }
    // Reads the day from its file on disk, not through the note store. The key is the date without
    // separators, such as `20240305`.
    QString daily(const QString &key) const { return bodyOf(fileText(collection.path(QStringLiteral(".daily/") + key + QStringLiteral(".md")))); }
};

// Orders by file name, then by reason, so that a comparison does not depend on the order in which
// the import met the errors. It sorts its own copy.
QList<QHImportError> sorted(QList<QHImportError> errors)
{
    std::sort(errors.begin(), errors.end(), [](const QHImportError &a, const QHImportError &b) {
        return std::pair(a.filename, a.reason) < std::pair(b.filename, b.reason);
    });
    return errors;
}

// The body expected after import. The link to `my_photo.png` points into the attachments, while
// the one to `gone.png`, which is not among the export's pictures, stays as written. The tag line
// at the end joins the folder and the collections into one path.
const QString readingList = QStringLiteral(
    "# Reading List\n\nBooks for [[Ada Lovelace]]: ![Cover](.attachments/my_photo.png) and ![](../Images/Media/gone.png).\n\n"
    "#imported/capacities/atomic-notes/reading-list/ai\n");
// A person's details go between the title and the text, closed by a rule. The tag line comes after
// the text.
const QString ada = QStringLiteral(
    "# Ada Lovelace\n\n**Phone:** +44 20 7946 0000\n**Email:** ada@example.com\n**Category:** Mathematician\n"
    "**Organisations:** Analytical Society, Royal Society\n**Memory Jog:** Notes on the engine\n\n---\n\n"
    "Wrote the first program.\n\n#imported/capacities/people\n");
// The title becomes a checked task line instead of a heading, with the completion day and the
// priority behind it.
const QString buyMilk = QStringLiteral(
    "- [x] Buy milk done:2024-03-05 priority:high\n\nFrom the corner shop.\n\n#imported/capacities/tasks\n");
// Used for both append and overwrite, so it leaves out the day's heading and the final line break,
// which differ between the two.
const QString tuesdayAddition = QStringLiteral("Met [[Ada Lovelace]] and took ![](.attachments/my_photo.png)");
const QString wednesday = QStringLiteral(
    "# Wednesday, 6 March 2024\n\nShipped the [[Reading List]].\n\n#imported/capacities/work-log\n");

} // namespace

TEST(ImportCapacities, FrontMatterCases)
{
    {
        // One document holds many cases, so a parser that stops early or lets one key run into the
        // next fails several checks at once.
        const auto [fm, body] = Capacities::parseFrontMatter(QStringLiteral(
            "---\ntype: Task\ntitle: 'null'\ntags: [a, 'b', '', \"c\"]\ncreatedAt: 2024-03-05T10:00:00Z\n"
            "organisations:\n  - One\n  -\tTwo\n- ''\ncategory: x\ncategory: y\ncollections: Library\n---\n\n\nBody  \n\n"));
        EXPECT_EQ(fm.type, QStringLiteral("Task"));
        // The word `null` counts as no value, even in quotes.
        EXPECT_EQ(fm.title, std::nullopt);
        // An inline list drops its empty items, whereas the block list of organisations below
        // keeps its quoted empty one.
        EXPECT_EQ(fm.tags, QStringList({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") }));
        EXPECT_EQ(fm.createdAt, QStringLiteral("2024-03-05T10:00:00Z"));
        // A tab after the dash is accepted, and so is an item without indentation.
        EXPECT_EQ(fm.organisations, QStringList({ QStringLiteral("One"), QStringLiteral("Two"), QString() }));
        // When a plain key is repeated, its last value wins.
        EXPECT_EQ(fm.category, QStringLiteral("y"));
        // A plain value for `collections` becomes a list of one, unlike a plain value for `tags`.
        EXPECT_EQ(fm.collections, QStringList({ QStringLiteral("Library") }));
        // Blank lines around the body go, but the two spaces at the end of its line stay.
        EXPECT_EQ(body, QStringLiteral("Body  "));
    }
    {
        // A blank line ends a list; a plain value for "tags" sets none; a second list replaces the first.
        const auto [fm, body] = Capacities::parseFrontMatter(
            QStringLiteral("---\ntags:\n\n  - lost\nTitle: other key\ntags: work\n---\nB"));
        EXPECT_TRUE(fm.tags.isEmpty());
        // Keys are matched with their case, so `Title` does not set the title.
        EXPECT_EQ(fm.title, std::nullopt);
        const auto second
            = Capacities::parseFrontMatter(QStringLiteral("---\ntags:\n  - a\ntags:\n  - b\n---\nB")).first;
        EXPECT_EQ(second.tags, QStringList({ QStringLiteral("b") }));
    }
    // Without an opening line, or with one that is never closed, the text has no front matter. It
    // comes back whole, including the final line break that is otherwise trimmed.
    for (const QString &text : { QStringLiteral("No front matter\n"), QStringLiteral("---\ntitle: open\nBody") }) {
        const auto [fm, body] = Capacities::parseFrontMatter(text);
        EXPECT_EQ(fm, QHCapacitiesFrontMatter()) << text.toStdString();
        EXPECT_EQ(body, text);
    }
    // An empty block is still front matter: both its lines are removed and the body is trimmed as
    // usual.
    EXPECT_EQ(Capacities::parseFrontMatter(QStringLiteral("---\n---\n\nRest\n")).second, QStringLiteral("Rest"));
}

TEST(ImportCapacities, DatesAndDays)
{
    EXPECT_EQ(Capacities::parseDate(QStringLiteral("2024-03-05T10:00:00.250Z")), utc(2024, 3, 5, 10, 0, 0, 250));
    EXPECT_EQ(Capacities::parseDate(QStringLiteral("2024-03-05T10:00:00Z")), utc(2024, 3, 5, 10));
    // The offset is applied: 12:00 at +02:00 is 10:00 UTC.
    EXPECT_EQ(Capacities::parseDate(QStringLiteral("2024-03-05T12:00:00+02:00")), utc(2024, 3, 5, 10));
    EXPECT_EQ(Capacities::parseDate(QStringLiteral("2024-03-05")), utc(2024, 3, 5));
    // The last case shows that the text is not trimmed first: a leading space is enough to make it
    // no date.
    for (const std::optional<QString> &none : { std::optional<QString>(), std::optional(QStringLiteral("null")),
             std::optional(QString()), std::optional(QStringLiteral(" 2024-03-05")) })
        EXPECT_EQ(Capacities::parseDate(none), std::nullopt);

    // Each form leads to the same day: quotes are taken off and the time of day is dropped. The
    // result is the key for the file name and midnight UTC as the date.
    for (const QString &date : { QStringLiteral("2024-03-05"), QStringLiteral("'2024-03-05'"),
             QStringLiteral("2024-03-05T23:59:00+02:00"), QStringLiteral("2024-03-05T09:30:00Z") }) {
        const std::optional<Capacities::DailyDay> day = Capacities::dailyDay(date);
        ASSERT_TRUE(day) << date.toStdString();
        EXPECT_EQ(day->key, QStringLiteral("20240305"));
        EXPECT_EQ(day->date, utc(2024, 3, 5));
    }
    // A day that cannot be read and a missing one both give nothing here. The import tells them
    // apart in its errors, as "Invalid date" and "No date in front matter".
    EXPECT_FALSE(Capacities::dailyDay(QStringLiteral("5.3.2024")));
    EXPECT_FALSE(Capacities::dailyDay(std::nullopt));
}

TEST(ImportCapacities, TextReshaping)
{
    struct Case {
        QString input;
        QString expected;
    };
    // A hyphen goes before a capital that follows a small letter, so `iPhone` is split but `ABC`
    // is not. A run of spaces gives one hyphen, an underscore gives one too, and a space at the
    // end leaves a trailing hyphen. A hyphen already there is not doubled, and other signs stay.
    for (const Case &c : QList<Case> { { QStringLiteral("DailyNotes"), QStringLiteral("daily-notes") },
             { QStringLiteral("Meeting Notes"), QStringLiteral("meeting-notes") },
             { QStringLiteral("iPhone"), QStringLiteral("i-phone") }, { QStringLiteral("ABC"), QStringLiteral("abc") },
             { QStringLiteral("a  b"), QStringLiteral("a-b") }, { QStringLiteral("a_b "), QStringLiteral("a-b-") },
             { QStringLiteral("v2-Beta!"), QStringLiteral("v2-beta!") } })
        EXPECT_EQ(Capacities::kebabCase(c.input), c.expected) << c.input.toStdString();
    // The empty collection name is skipped, so the path gets no empty part between two slashes.
    EXPECT_EQ(Capacities::tagPath(QStringLiteral("AtomicNotes"), { QStringLiteral("Reading List"), QString(), QStringLiteral("AI") }),
        QStringLiteral("imported/capacities/atomic-notes/reading-list/ai"));
    EXPECT_EQ(Capacities::tagPath(QStringLiteral("AtomicNotes"), {}), QStringLiteral("imported/capacities/atomic-notes"));

    // The label is dropped and the file name is percent-decoded. With a deeper path the first
    // folder goes and the rest stays, so `../A/B/Note.md` gives `B/Note`. Web addresses, links
    // with an anchor and pictures are left alone, and the lone percent sign in `100%` is kept as
    // it is.
    for (const Case &c : QList<Case> {
             { QStringLiteral("[Label](../Pages/My%20Note.md)"), QStringLiteral("[[My Note]]") },
             { QStringLiteral("![x](../A/B/Note.md)"), QStringLiteral("![[B/Note]]") },
             { QStringLiteral("[a](https://x.org/n.md) [b](../P/N.md#top) ![](../Images/Media/p.png) [c](../P/100%.md)"),
                 QStringLiteral("[a](https://x.org/n.md) [b](../P/N.md#top) ![](../Images/Media/p.png) [[100%]]") } })
        EXPECT_EQ(Capacities::convertLinks(c.input), c.expected) << c.input.toStdString();
    // The map is looked up by the decoded name, `my photo.png`, and gives the name in the
    // attachments. A PDF turns from an embedded picture into an ordinary link labelled with its
    // file name. A file that the map lacks keeps its old path.
    EXPECT_EQ(Capacities::rewriteImagePaths(QStringLiteral("![Alt](../Images/Media/my%20photo.png) ![](../Images/Media/doc.pdf) "
                                                            "![](../Images/Media/other.png)"),
                  { { QStringLiteral("my photo.png"), QStringLiteral("my_photo.png") },
                      { QStringLiteral("doc.pdf"), QStringLiteral("doc.pdf") } }),
        QStringLiteral("![Alt](.attachments/my_photo.png) [doc.pdf](.attachments/doc.pdf) ![](../Images/Media/other.png)"));

    QHCapacitiesFrontMatter task;
    task.status = QStringLiteral("Done");
    task.completed = QStringLiteral("2024-03-05T10:00:00Z");
    task.priority = QStringLiteral("High");
    // The blank line before the heading goes, the completion time is cut to its day, and the
    // priority is put in small letters.
    EXPECT_EQ(Capacities::convertTask(QStringLiteral("\n# Buy milk\nrest"), task),
        QStringLiteral("- [x] Buy milk done:2024-03-05 priority:high\nrest"));
    // The status alone decides the check mark: without a completion date the task is still checked
    // and just loses its `done:` part.
    task.completed.reset();
    task.priority = QStringLiteral("null");
    EXPECT_EQ(Capacities::convertTask(QStringLiteral("# Buy milk"), task), QStringLiteral("- [x] Buy milk"));
    task.status = QStringLiteral("In Progress");
    EXPECT_EQ(Capacities::convertTask(QStringLiteral("# Buy milk"), task), QStringLiteral("- [/] Buy milk"));
    // Without a heading there is nothing to turn into a task line, so the text comes back
    // untouched, outer whitespace included.
    EXPECT_EQ(Capacities::convertTask(QStringLiteral(" No title\n"), task), QStringLiteral(" No title\n"));

    QHCapacitiesFrontMatter person;
    // With no details to show, the rule is left out as well.
    EXPECT_EQ(Capacities::convertPerson(QStringLiteral("# Ada\nText"), person), QStringLiteral("# Ada\nText"));
    // The number is wrapped in invisible text direction marks, which must not end up in the note.
    person.phone = QStringLiteral("\u202A+1 555\u202C\u200E");
    // No email is set here: the address in `contact` is what fills the Email line.
    person.contact = QStringLiteral("plain@example.com");
    EXPECT_EQ(Capacities::convertPerson(QStringLiteral("# Ada\n\nText\n"), person),
        QStringLiteral("# Ada\n\n**Phone:** +1 555\n**Email:** plain@example.com\n\n---\n\nText"));
    // Without a heading the details come first, and the text after the rule keeps its final line
    // break.
    EXPECT_EQ(Capacities::convertPerson(QStringLiteral("Text\n"), person),
        QStringLiteral("**Phone:** +1 555\n**Email:** plain@example.com\n\n---\n\nText\n"));
}

TEST(ImportCapacities, TheScanOfTheExport)
{
    // The scan is given no collection, yet it reports this one's daily notes, so the target has to
    // exist before the scan and outlive it.
    const ExportTarget target;
    const QHCapacitiesScan scan = Capacities::scan(exportFixture());
    EXPECT_EQ(scan.rootURL, importFixture(QStringLiteral("Capacities/Notes")));
    // Resolving a root again changes nothing, and a folder that is not laid out like this export
    // is returned as it is.
    EXPECT_EQ(Capacities::effectiveRoot(scan.rootURL), scan.rootURL);
    EXPECT_EQ(Capacities::effectiveRoot(importFixture(QStringLiteral("Obsidian"))), importFixture(QStringLiteral("Obsidian")));
    QStringList names;
    for (const QHCapacitiesEntry &entry : scan.entries)
        names << entry.folderName + u'/' + QFileInfo(entry.url).fileName() + u'=' + entry.title();
    // Entries come ordered by folder and then by file name. The two files without a usable date
    // are listed too: they become errors during the import, not in the scan.
    EXPECT_EQ(names,
        QStringList({ QStringLiteral("AtomicNotes/Reading List.md=Reading List"),
            QStringLiteral("DailyNotes/2024-03-05.md=2024-03-05"), QStringLiteral("DailyNotes/2024-03-06.md=2024-03-06"),
            QStringLiteral("DailyNotes/2024-03-07.md=2024-03-07"), QStringLiteral("DailyNotes/2024-03-08.md=2024-03-08"),
            QStringLiteral("DailyNotes/Bad Date.md=Bad Date"), QStringLiteral("DailyNotes/Undated.md=Undated"),
            QStringLiteral("People/Ada Lovelace.md=Ada Lovelace"), QStringLiteral("Tasks/Buy milk.md=Buy milk") }));
    QStringList candidates;
    for (const QString &path : scan.imageCandidates)
        candidates << QFileInfo(path).fileName();
    // Candidates are the picture files that were found, whether or not a note refers to them.
    // `unused.png` is therefore listed here but missing from the used count.
    EXPECT_EQ(candidates, QStringList({ QStringLiteral("my photo.png"), QStringLiteral("unused.png") }));
    EXPECT_EQ(scan.usedImageCount, 1);
    // The unresolved one is the reference to `gone.png`, which has no file among the candidates.
    EXPECT_EQ(Capacities::planAttachments(scan.entries, scan.imageCandidates).unresolvedCount, 1);
    EXPECT_EQ(scan.existingDailyNotes,
        (QHash<QString, QString> { { QStringLiteral("20240305"), target.collection.path(QStringLiteral(".daily/20240305.md")) },
            { QStringLiteral("20240306"), target.collection.path(QStringLiteral(".daily/20240306.md")) } }));
    // The day in the Trash is kept apart from the existing daily notes, since it must be neither
    // appended to nor overwritten. Its title still counts as taken.
    EXPECT_EQ(scan.trashedDailyDays, QSet<QString>({ QStringLiteral("20240307") }));
    EXPECT_TRUE(scan.existingTitles.contains(QStringLiteral("20240307")));
}

TEST(ImportCapacities, EachConflictModeWithTheCollectionsDays)
{
    // Listed in the order that `sorted` produces.
    const QList<QHImportError> errors { { QStringLiteral("Bad Date.md"), QStringLiteral("Invalid date: 5.3.2024") },
        { QStringLiteral("Undated.md"), QStringLiteral("No date in front matter") } };
    for (const QHDailyConflictMode mode :
        { QHDailyConflictMode::append, QHDailyConflictMode::overwrite, QHDailyConflictMode::skip }) {
        SCOPED_TRACE(int(mode));
        // Each mode needs a fresh collection, because the import changes the daily notes that the
        // next mode would start from.
        const ExportTarget target;
        QList<std::pair<int, int>> progress;
        const QHCapacitiesImportResult result = target.importCapacities(exportFixture(), mode, true, &progress);
        EXPECT_EQ(result.notes, 3);
        // Skipping leaves 8 March as the one day written. The other modes write 5, 6 and 8 March,
        // and 7 March is counted under the Trash in each mode.
        EXPECT_EQ(result.dailyNotes, mode == QHDailyConflictMode::skip ? 1 : 3);
        EXPECT_EQ(result.dailyNotesSkipped, mode == QHDailyConflictMode::skip ? 2 : 0);
        EXPECT_EQ(result.dailyNotesInTrash, 1);
        EXPECT_EQ(result.pictures, 1);
        EXPECT_EQ(sorted(result.errors), errors);
        // Progress is reported once per entry, including those skipped or failed: 3 notes, 4 days
        // and 2 errors make 9.
        EXPECT_EQ(progress.size(), 9);
        EXPECT_EQ(progress.value(8), std::pair(9, 9));
        EXPECT_FALSE(QHImportActivity::isActive());

        EXPECT_EQ(target.noteNames(),
            QStringList({ QStringLiteral("Ada Lovelace.md"), QStringLiteral("Buy milk.md"), QStringLiteral("Reading List.md") }));
        EXPECT_EQ(bodyOf(fileText(target.collection.path(QStringLiteral("Reading List.md")))), readingList);
        EXPECT_EQ(bodyOf(fileText(target.collection.path(QStringLiteral("Ada Lovelace.md")))), ada);
        EXPECT_EQ(bodyOf(fileText(target.collection.path(QStringLiteral("Buy milk.md")))), buyMilk);
        // The unused picture is not copied.
        EXPECT_EQ(QDir(target.attachments()).entryList(QDir::Files), QStringList({ QStringLiteral("my_photo.png") }));

        // The new day, and the day in the Trash left alone.
        EXPECT_EQ(target.daily(QStringLiteral("20240308")), QString());
        EXPECT_FALSE(QFileInfo::exists(target.collection.path(QStringLiteral(".daily/20240307.md"))));
        EXPECT_EQ(bodyOf(fileText(target.collection.path(QStringLiteral(".trash/20240307.md")))), QStringLiteral("Trashed.\n"));
        switch (mode) {
        case QHDailyConflictMode::append:
            // The existing text stays in front, and the imported day loses its own heading in
            // favour of the section heading.
            EXPECT_EQ(target.daily(QStringLiteral("20240305")),
                QStringLiteral("# Mine\n\nMy own text.\n\n## Imported from Capacities\n\n") + tuesdayAddition + u'\n');
            EXPECT_EQ(target.daily(QStringLiteral("20240306")),
                QStringLiteral("My Wednesday.\n\n## Imported from Capacities\n\nShipped the [[Reading List]].\n\n"
                               "#imported/capacities/work-log\n"));
            break;
        case QHDailyConflictMode::overwrite:
            // The imported text replaces the old one whole, with its heading and without an added
            // line break at the end.
            EXPECT_EQ(target.daily(QStringLiteral("20240305")),
                QStringLiteral("# Tuesday, 5 March 2024\n\n") + tuesdayAddition);
            EXPECT_EQ(target.daily(QStringLiteral("20240306")), wednesday);
            break;
        case QHDailyConflictMode::skip:
            EXPECT_EQ(target.daily(QStringLiteral("20240305")), QStringLiteral("# Mine\n\nMy own text.\n"));
            EXPECT_EQ(target.daily(QStringLiteral("20240306")), QStringLiteral("My Wednesday.\n"));
            break;
        }
        // The files were checked above; from here on the note store must agree with them.
        const auto context = target.collection.context();
        const std::shared_ptr<QHNote> list = QHImportTarget::note(*context, QStringLiteral("Reading List"));
        ASSERT_TRUE(list);
        // The creation date is the export's, down to the milliseconds, not the moment of the
        // import.
        EXPECT_EQ(list->creationDate(), utc(2024, 3, 5, 10, 0, 0, 250));
        const std::shared_ptr<QHNote> day = QHImportTarget::note(*context, QStringLiteral("20240308"));
        ASSERT_TRUE(day);
        EXPECT_EQ(day->dailyDate(), utc(2024, 3, 8));
    }
}

TEST(ImportCapacities, DaysMeetEachOtherAndSaveEveryFifty)
{
    // This target starts without daily notes, so a later entry of the same day can only meet the
    // note that the first one made during this run.
    const QHImportTarget target;
    QTemporaryDir folder;
    QList<QHCapacitiesEntry> entries;
    // Builds the entry in memory. No such file is written to the folder, so the text has to come
    // from the entry's body.
    const auto day = [&](const QString &name, const QString &date, const QString &body) {
        QHCapacitiesEntry entry { folder.filePath(name), Capacities::dailyNotesFolder, {}, body };
        entry.frontMatter.date = date;
        return entry;
    };
    // Two entries of one day: the second meets the first and is appended; one that is only its
    // title appends nothing.
    entries << day(QStringLiteral("a.md"), QStringLiteral("2024-04-01"), QStringLiteral("# First\n\nOne"))
            << day(QStringLiteral("b.md"), QStringLiteral("2024-04-01"), QStringLiteral("# Second\n\nTwo"))
            << day(QStringLiteral("c.md"), QStringLiteral("2024-04-01"), QStringLiteral("# Title only\n"));
    // With the three days above this makes 120 entries: two full batches of fifty and a rest of
    // twenty, which gives the save points 50, 100 and 120.
    for (int index = 0; index < 117; ++index)
        entries << QHCapacitiesEntry { folder.filePath(QStringLiteral("N%1.md").arg(index)), QStringLiteral("Pages"), {},
            QStringLiteral("Body %1").arg(index) };
    QHImportContext context = target.makeContext(false);
    std::optional<QHCapacitiesImportResult> result;
    Capacities::performImport(entries, {}, QHDailyConflictMode::append, {}, {}, false, context, {},
        [&result](const QHCapacitiesImportResult &answer) { result = answer; });
    // The result arrives through the callback, so the test waits for it and stops here if it never
    // comes, before the result is read.
    ASSERT_TRUE(QHEventWait::until([&] { return result.has_value(); }, 60000));
    EXPECT_EQ(QHImportRun::lastSavePoints(), (QList<qsizetype> { 50, 100, 120 }));
    EXPECT_EQ(result->notes, 117);
    // The first two entries count. The one with nothing but a title adds no text and is not
    // counted.
    EXPECT_EQ(result->dailyNotes, 2);
    EXPECT_EQ(result->pictures, 0);
    EXPECT_TRUE(result->errors.isEmpty());
    EXPECT_EQ(bodyOf(fileText(target.collection.path(QStringLiteral(".daily/20240401.md")))),
        QStringLiteral("# First\n\nOne\n\n## Imported from Capacities\n\nTwo\n"));
    // 117 pages and one daily note: the three entries of 1 April share a single note.
    EXPECT_EQ(target.collection.context()->fetchCount<QHNote>(), 118);
}

TEST(ImportCapacities, WindowsLineEndsReadAlike)
{
    QTemporaryDir folder;
    const QByteArray unix("---\ntitle: T\ntags:\n  - a\n---\n# T\n\nBody\n");
    QByteArray windows = unix;
    // The source has bare line feeds only, so each becomes exactly one Windows line end.
    windows.replace("\n", "\r\n");
    for (const auto &[name, bytes] : { std::pair { "Unix", unix }, std::pair { "Windows", windows } }) {
        QDir().mkpath(folder.filePath(QString::fromLatin1(name)));
        // The file object ends with each pass of the loop, which closes the file and writes its
        // content out before the folder is read below.
        QFile file(folder.filePath(QString::fromLatin1(name) + QStringLiteral("/Note.md")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const QList<QHCapacitiesEntry> entries = Capacities::collectEntries(folder.path());
    ASSERT_EQ(entries.size(), 2);
    // The two entries are compared with each other, so it does not matter which of them comes
    // first.
    EXPECT_EQ(entries[0].frontMatter, entries[1].frontMatter);
    EXPECT_EQ(entries[0].body, entries[1].body);
    // Checked against the literal as well, since two bodies that both kept a stray carriage return
    // would otherwise pass as equal.
    EXPECT_EQ(entries[0].body, QStringLiteral("# T\n\nBody"));
}
