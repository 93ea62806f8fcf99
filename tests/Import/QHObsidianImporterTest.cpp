// Obsidian vaults: the front-matter reader, dates, folder tags, the attachment plan and the
// rewrites, and the run over the hand-made vault into a real index store.

#include "tests/Import/QHImportTestSupport.h"

#include "QHCore/Import/QHImportRun.h"
#include "QHPlatform/QHTimeZoneWatch.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

namespace Obsidian = QHObsidianImporter;

QString vaultFixture()
{
    return importFixture(QStringLiteral("Obsidian/vault"));
}

// The fixture vault copied into a temporary folder, with a ".git" folder (which the repository
// itself cannot hold) that has notes and pictures inside.
struct VaultCopy {
    // The temporary folder is deleted together with this object, so paths taken from it are valid
    // only while the copy is alive.
    QTemporaryDir base;
    QString root;
    VaultCopy()
    {
        root = base.filePath(QStringLiteral("vault"));
        QProcess cp;
        // The target folder does not exist yet, so cp makes it the copy itself; if it existed, the
        // vault would end up one level deeper. The wait matters because the lines below add to the
        // copied tree.
        cp.start(QStringLiteral("cp"), { QStringLiteral("-r"), vaultFixture(), root });
        cp.waitForFinished();
        // This creates .git as well as the folder inside it. Opening a file for writing would not
        // create missing folders.
        QDir().mkpath(root + QStringLiteral("/.git/objects"));
        QFile note(root + QStringLiteral("/.git/objects/Inside Git.md"));
        note.open(QIODevice::WriteOnly);
        // The embed and the picture beside it share a name with Assets/Pic.PNG apart from case. If
        // the walk entered .git, the notes, the candidates and the plan would all come out
        // different.
        note.write("# In the repository folder\n\n![[pic.png]]\n");
        QFile picture(root + QStringLiteral("/.git/pic.png"));
        picture.open(QIODevice::WriteOnly);
        picture.write("git pic");
    }
    // Paths are shown relative to the copy because the temporary folder has another name in each
    // run.
    QString relative(const QString &path) const { return QDir(root).relativeFilePath(path); }
};

// A file that cannot be opened gives empty bytes, the same as an empty file.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sets the process time zone for a scope and puts the old one back at the end, so later tests do
// not inherit it.
class ZoneGuard {
public:
    // The old value is read in the initializer, before the body changes the variable.
    explicit ZoneGuard(const QByteArray &zone)
        : m_previous(qgetenv("TZ"))
    {
        set(zone);
    }
    ~ZoneGuard() { set(m_previous); }
    // Being static, it can change the zone again while a guard is alive; the guard still restores
    // the value it saved at the start. An empty value removes the variable, which is also how a
    // previously unset one is restored.
    static void set(const QByteArray &zone)
    {
        if (zone.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", zone);
        // The reset comes after the variable has changed, so that the zone read next is the new
        // one.
        QHTimeZoneWatch::resetSystemTimeZone();
    }

private:
    QByteArray m_previous;
};

} // namespace

// Each case is one whole note text with the fields the reader should find in it.
TEST(ImportObsidian, FrontMatterCases)
{
    // Where no front matter is expected, the body must be the whole text unchanged, and the other
    // fields are not compared.
    struct Case {
        QString text;
        bool hasFrontMatter;
        QString body;
        std::optional<QString> title;
        QStringList tags;
        QStringList aliases;
        std::optional<QString> date;
    };
    // The block must start at the very first character and be closed, or it is all body. Keys
    // ignore case. List items go to the latest tags key: comments and lines without a colon do not
    // end the list, but "title: T" does, so "- y" is lost, and a second "tags:" adds to the first,
    // giving x and z. A bare "a, b" is split for tags, while the bare aliases "One, Two" stay a
    // single alias. Items before any key are ignored.
    const QList<Case> cases {
        { QStringLiteral("---\ntitle: A\n---\n"), true, QString(), QStringLiteral("A"), {}, {}, std::nullopt },
        { QStringLiteral("---\n---\nBody"), true, QStringLiteral("Body"), std::nullopt, {}, {}, std::nullopt },
        { QStringLiteral("\n---\ntitle: A\n---\nB"), false, QStringLiteral("\n---\ntitle: A\n---\nB"), std::nullopt,
            {}, {}, std::nullopt },
        { QStringLiteral("---\ntitle: A\nB"), false, QStringLiteral("---\ntitle: A\nB"), std::nullopt, {}, {},
            std::nullopt },
        { QStringLiteral("---\nTitle: My Note\n---\n\nB"), true, QStringLiteral("\nB"), QStringLiteral("My Note"), {},
            {}, std::nullopt },
        { QStringLiteral("---\ntitle: 'Quoted: yes'\n---\nB"), true, QStringLiteral("B"), QStringLiteral("Quoted: yes"),
            {}, {}, std::nullopt },
        { QStringLiteral("---\ntags: [a, 'b', c]\n---\nB"), true, QStringLiteral("B"), std::nullopt,
            { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") }, {}, std::nullopt },
        { QStringLiteral("---\ntags: a, b\n---\nB"), true, QStringLiteral("B"), std::nullopt,
            { QStringLiteral("a"), QStringLiteral("b") }, {}, std::nullopt },
        { QStringLiteral("---\ntags:\n- x\n# comment\nno colon\n  - #y\n---\nB"), true, QStringLiteral("B"),
            std::nullopt, { QStringLiteral("x"), QStringLiteral("#y") }, {}, std::nullopt },
        { QStringLiteral("---\ntags:\n- x\ntitle: T\n- y\ntags:\n- z\n---\nB"), true, QStringLiteral("B"),
            QStringLiteral("T"), { QStringLiteral("x"), QStringLiteral("z") }, {}, std::nullopt },
        { QStringLiteral("---\n- early\naliases: One, Two\n---\nB"), true, QStringLiteral("B"), std::nullopt, {},
            { QStringLiteral("One, Two") }, std::nullopt },
        { QStringLiteral("---\naliases: [One, Two]\ncssclass: wide\n---\nB"), true, QStringLiteral("B"), std::nullopt,
            {}, { QStringLiteral("One"), QStringLiteral("Two") }, std::nullopt },
        { QStringLiteral("---\ndate created: 2024-03-05\n---\nB"), true, QStringLiteral("B"), std::nullopt, {}, {},
            QStringLiteral("2024-03-05") },
    };
    for (const Case &c : cases) {
        const Obsidian::ParsedFile parsed = Obsidian::parseFile(c.text);
        const std::string name = c.text.toStdString();
        // A mismatch stops the test here, because the field checks below need a front matter to
        // read from.
        ASSERT_EQ(parsed.frontMatter.has_value(), c.hasFrontMatter) << name;
        EXPECT_EQ(parsed.body, c.body) << name;
        if (!parsed.frontMatter)
            continue;
        EXPECT_EQ(parsed.frontMatter->title, c.title) << name;
        EXPECT_EQ(parsed.frontMatter->tags, c.tags) << name;
        EXPECT_EQ(parsed.frontMatter->aliases, c.aliases) << name;
        EXPECT_EQ(parsed.frontMatter->date, c.date) << name;
        // This holds for every case, including the one whose text has "cssclass: wide".
        EXPECT_FALSE(parsed.frontMatter->cssclass) << name;
    }
}

// Expected values are written in UTC, so each case shows both how the text is read and how the
// local time is converted.
TEST(ImportObsidian, DatesFollowTheTableAndTheTimeZone)
{
    // The zone is fixed because most of the texts name none, and their result would otherwise
    // depend on the machine.
    const ZoneGuard zone("Europe/Berlin");
    const auto utc = [](int y, int mo, int d, int h, int mi) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone::utc());
    };
    // Text without a zone is local: 14:30 becomes 13:30 UTC, while the form ending in Z stays
    // 14:30. A date alone means local midnight, so 5 March becomes 23:00 UTC on 4 March. With
    // dashes the day comes first and with slashes the month, so 05-03-2024 and 03/05/2024 are the
    // same day. Spaces and tabs around the text are ignored, and text that is no date gives no
    // value.
    struct Case {
        QString text;
        std::optional<QDateTime> expected;
    };
    // Berlin is one hour ahead of UTC in March.
    for (const Case &c : QList<Case> { { QStringLiteral("2024-03-05"), utc(2024, 3, 4, 23, 0) },
             { QStringLiteral("2024-03-05T14:30:00Z"), utc(2024, 3, 5, 14, 30) },
             { QStringLiteral("2024-03-05T14:30:00"), utc(2024, 3, 5, 13, 30) },
             { QStringLiteral("2024-03-05T14:30"), utc(2024, 3, 5, 13, 30) },
             { QStringLiteral("2024-03-05 14:30:00"), utc(2024, 3, 5, 13, 30) },
             { QStringLiteral("2024-03-05 14:30"), utc(2024, 3, 5, 13, 30) },
             { QStringLiteral("05-03-2024"), utc(2024, 3, 4, 23, 0) },
             { QStringLiteral("03/05/2024"), utc(2024, 3, 4, 23, 0) },
             { QStringLiteral("  March 5, 2024\t"), utc(2024, 3, 4, 23, 0) },
             { QStringLiteral("5 March 2024"), utc(2024, 3, 4, 23, 0) },
             { QStringLiteral("yesterday"), std::nullopt }, { QStringLiteral("   "), std::nullopt },
             { QString(), std::nullopt } })
        EXPECT_EQ(Obsidian::parseDate(c.text), c.expected) << c.text.toStdString();

    // The next date after a change of zone is read in the new zone.
    ZoneGuard::set("Asia/Tokyo");
    // Tokyo is nine hours ahead of UTC, so 14:30 becomes 5:30. The guard from the start of the
    // test still restores the original zone.
    EXPECT_EQ(Obsidian::parseDate(QStringLiteral("2024-03-05T14:30:00")), utc(2024, 3, 5, 5, 30));
}

TEST(ImportObsidian, FolderTagsAndRewrites)
{
    const QString vault = QStringLiteral("/tmp/v");
    // A note at the top of the vault has no folder to take a tag from.
    EXPECT_EQ(Obsidian::obsidianTag(QStringLiteral("/tmp/v/Top.md"), vault), std::nullopt);
    // A slash at the end of the vault path makes no difference, and nested folders stay nested in
    // the tag.
    EXPECT_EQ(Obsidian::obsidianTag(QStringLiteral("/tmp/v/Projects/Work/N.md"), vault + u'/'),
        QStringLiteral("imported/obsidian/Projects/Work"));
    // The space becomes a hyphen, and the rest of the folder name keeps its case.
    EXPECT_EQ(Obsidian::obsidianTag(QStringLiteral("/tmp/v/My Folder/N.md"), vault),
        QStringLiteral("imported/obsidian/My-Folder"));

    // The map leads from the name in the note to the name of the copied file. A mapped embed loses
    // its size of 300 and becomes a standard picture link; one that is not in the map is left as
    // written.
    const QHash<QString, QString> wiki { { QStringLiteral("pic.png"), QStringLiteral("pic_2.png") } };
    EXPECT_EQ(Obsidian::convertImageEmbeds(QStringLiteral("a ![[pic.png|300]] b ![[other.png]]"), wiki),
        QStringLiteral("a ![](.attachments/pic_2.png) b ![[other.png]]"));
    // Links are looked up by their file name alone, so a/x.png and b/x.png both turn into x_2.png.
    // The PDF is no picture and becomes a plain link with its name as the text. The web address
    // stays, although its last part, a.png, is in the map.
    const QHash<QString, QString> standard { { QStringLiteral("a.png"), QStringLiteral("a.png") },
        { QStringLiteral("doc.pdf"), QStringLiteral("doc.pdf") }, { QStringLiteral("x.png"), QStringLiteral("x_2.png") } };
    EXPECT_EQ(Obsidian::rewriteStandardImagePaths(
                  QStringLiteral("![Alt](img/a.png) ![](img/a.png) ![](doc.pdf) ![](a/x.png) ![](b/x.png) "
                                 "![](https://h/a.png)"),
                  standard),
        QStringLiteral("![Alt](.attachments/a.png) ![](.attachments/a.png) [doc.pdf](.attachments/doc.pdf) "
                       "![](.attachments/x_2.png) ![](.attachments/x_2.png) ![](https://h/a.png)"));
    // Wiki links keep their headings and shown texts; a picture embed loses its size.
    EXPECT_EQ(Obsidian::dropEmbedDisplayParts(
                  QStringLiteral("[[Target#Part|Shown]] [[Plain]] ![[pic.png|300]] ![[Note|alias]]")),
        QStringLiteral("[[Target#Part|Shown]] [[Plain]] ![[pic.png]] ![[Note|alias]]"));
}

// The three steps are checked apart from the import itself: which notes are found, which pictures
// could be copied, and which of them the notes really refer to.
TEST(ImportObsidian, TheVaultWalkAndItsAttachmentPlan)
{
    const VaultCopy vault;
    const QList<QHObsidianEntry> entries = Obsidian::collectEntries(vault.root);
    QStringList names;
    QStringList tags;
    // A dash stands for a note without a folder tag, which keeps the two lists the same length and
    // comparable position by position.
    for (const QHObsidianEntry &entry : entries) {
        names << vault.relative(entry.url);
        tags << entry.folderTag.value_or(QStringLiteral("-"));
    }
    // The entries come sorted by path, and the note under .git is not among them.
    EXPECT_EQ(names,
        QStringList({ QStringLiteral("Blank First.md"), QStringLiteral("Journal/Day One.md"),
            QStringLiteral("Journal/Unclosed.md"), QStringLiteral("Projects/Work/Meeting.md"),
            QStringLiteral("Projects/Work/Plan.md"), QStringLiteral("Welcome.md") }));
    EXPECT_EQ(tags,
        QStringList({ QStringLiteral("-"), QStringLiteral("imported/obsidian/Journal"),
            QStringLiteral("imported/obsidian/Journal"), QStringLiteral("imported/obsidian/Projects/Work"),
            QStringLiteral("imported/obsidian/Projects/Work"), QStringLiteral("-") }));

    const QStringList candidates = Obsidian::collectImages(vault.root);
    QStringList candidateNames;
    for (const QString &path : candidates)
        candidateNames << vault.relative(path);
    // The picture that no note uses is still a candidate, since use is decided only by the plan.
    // Names are ordered by case, so "Pic.PNG" comes before "my pic.png".
    EXPECT_EQ(candidateNames,
        QStringList({ QStringLiteral("Assets/Pic.PNG"), QStringLiteral("Assets/my pic.png"),
            QStringLiteral("Assets/unused.png"), QStringLiteral("Journal/photo.png"),
            QStringLiteral("Projects/Work/photo.png") }));

    const Obsidian::AttachmentPlan plan = Obsidian::planAttachments(entries, vault.root, candidates);
    // Two references in the vault lead to no file. They are counted but do not stop the plan.
    EXPECT_EQ(plan.unresolvedCount, 2);
    QStringList sources;
    for (const QString &source : plan.sources)
        sources << vault.relative(source);
    // Sources are in order of first use, going through the notes in walk order: Day One brings its
    // photo and "my pic.png", Meeting brings the other photo and Pic.PNG. Plan and Welcome use
    // Pic.PNG again, which adds nothing.
    EXPECT_EQ(sources,
        QStringList({ QStringLiteral("Journal/photo.png"), QStringLiteral("Assets/my pic.png"),
            QStringLiteral("Projects/Work/photo.png"), QStringLiteral("Assets/Pic.PNG") }));
    // Writes each reference as its key, a sign for wiki or standard syntax, and the file it was
    // resolved to. The plan is keyed by the full path of the note.
    const auto refs = [&](const QString &note) {
        QStringList texts;
        for (const Obsidian::AttachmentRef &ref : plan.perNote.value(QDir(vault.root).filePath(note)))
            texts << ref.key + (ref.isWiki ? QStringLiteral(" [[]] ") : QStringLiteral(" () ")) + vault.relative(ref.source);
        return texts;
    };
    // The key keeps the spelling from the note, here "my%20pic.png", while the source is the
    // decoded name on disk.
    EXPECT_EQ(refs(QStringLiteral("Journal/Day One.md")),
        QStringList({ QStringLiteral("photo.png [[]] Journal/photo.png"),
            QStringLiteral("my%20pic.png () Assets/my pic.png") }));
    // The same "photo.png" as in Day One leads to another file here, because a picture next to the
    // note is preferred.
    EXPECT_EQ(refs(QStringLiteral("Projects/Work/Meeting.md")),
        QStringList({ QStringLiteral("photo.png [[]] Projects/Work/photo.png"),
            QStringLiteral("Pic.PNG () Assets/Pic.PNG") }));
    // The folder and the file name are matched without regard to case.
    EXPECT_EQ(refs(QStringLiteral("Projects/Work/Plan.md")),
        QStringList({ QStringLiteral("assets/pic.png [[]] Assets/Pic.PNG") }));
    EXPECT_EQ(refs(QStringLiteral("Welcome.md")), QStringList({ QStringLiteral("pic.png [[]] Assets/Pic.PNG") }));
    // A note without references has no entry at all, not an empty one.
    EXPECT_FALSE(plan.perNote.contains(QDir(vault.root).filePath(QStringLiteral("Blank First.md"))));

    // Equal names: a note elsewhere gets the shortest path.
    QHObsidianEntry elsewhere { QDir(vault.root).filePath(QStringLiteral("Other/N.md")), std::nullopt, std::nullopt,
        QStringLiteral("![[photo.png]] ![[photo.png]] ![[../../outside/photo.png]]") };
    // The entry is made by hand and its folder does not exist. All three embeds, even the one
    // whose path leads out of the vault, are resolved to the same picture in Journal, whose path
    // is shorter than the one in Projects/Work. That gives one source to copy but three
    // references.
    const Obsidian::AttachmentPlan second = Obsidian::planAttachments({ elsewhere }, vault.root, candidates);
    EXPECT_EQ(second.sources.size(), 1);
    EXPECT_EQ(vault.relative(second.sources.value(0)), QStringLiteral("Journal/photo.png"));
    EXPECT_EQ(second.perNote.value(elsewhere.url).size(), 3);
}

// Runs the whole import once and then checks its result from three sides: the note files, the
// copied attachments and the index.
TEST(ImportObsidian, TheVaultBecomesTaggedNotesWithTheirAttachments)
{
    QHImportTarget target;
    const VaultCopy vault;
    const QHImportBatchResult result = target.importObsidian(vault.root);
    EXPECT_EQ(result.importedCount, 6);
    EXPECT_EQ(result.skippedCount, 0);
    EXPECT_TRUE(result.errors.isEmpty());
    EXPECT_FALSE(QHImportActivity::isActive());

    // Notes from different vault folders all end up side by side in the collection's top folder.
    const QStringList names = target.noteNames();
    EXPECT_EQ(names,
        QStringList({ QStringLiteral("Blank First.md"), QStringLiteral("Day One.md"), QStringLiteral("Meeting.md"),
            QStringLiteral("Plan.md"), QStringLiteral("Unclosed.md"), QStringLiteral("Welcome.md") }));
    // The expected files are stored with id, creation date and hash masked in the same way as
    // maskedNote does it.
    const QString expected = importFixture(QStringLiteral("Obsidian/expected"));
    for (const QString &name : names)
        EXPECT_EQ(target.maskedNote(name), QString::fromUtf8(readFile(QDir(expected).filePath(name))))
            << name.toStdString();

    // Each picture is copied once, the one three notes use among them; the unused one stays.
    EXPECT_EQ(QDir(target.attachments()).entryList(QDir::Files, QDir::Name),
        QStringList({ QStringLiteral("Pic.PNG"), QStringLiteral("Work_photo.png"), QStringLiteral("my_pic.png"),
            QStringLiteral("photo.png") }));
    // Two pictures share a name, so the second one copied gets its folder's name in front.
    // Comparing the bytes shows that each name holds the right picture and that they were not
    // swapped.
    EXPECT_EQ(readFile(QDir(target.attachments()).filePath(QStringLiteral("photo.png"))),
        readFile(vault.root + QStringLiteral("/Journal/photo.png")));
    EXPECT_EQ(readFile(QDir(target.attachments()).filePath(QStringLiteral("Work_photo.png"))),
        readFile(vault.root + QStringLiteral("/Projects/Work/photo.png")));

    // The context is taken after the run, so the checks below see what the import saved.
    const auto context = target.collection.context();
    const std::shared_ptr<QHNote> plan = QHImportTarget::note(*context, QStringLiteral("Plan: Q1"));
    ASSERT_TRUE(plan);
    // The first tag comes from the folders; the other three come from the note and are placed
    // under the same prefix.
    EXPECT_EQ(tagTexts(plan),
        QStringList({ QStringLiteral("imported/obsidian/Projects/Work"), QStringLiteral("imported/obsidian/a"),
            QStringLiteral("imported/obsidian/b"), QStringLiteral("imported/obsidian/c") }));
    // A date without a time is midnight in the system's zone, so the expected value is built in
    // that zone and the test holds on any machine.
    EXPECT_EQ(plan->creationDate(), QDateTime(QDate(2023, 1, 15), QTime(0, 0), QTimeZone::systemTimeZone()));
    const std::shared_ptr<QHNote> welcome = QHImportTarget::note(*context, QStringLiteral("Welcome"));
    ASSERT_TRUE(welcome);
    // Welcome lies at the top of the vault and has no folder tag, so it carries the plain prefix
    // as a tag next to its own "inbox".
    EXPECT_EQ(tagTexts(welcome),
        QStringList({ QStringLiteral("imported/obsidian"), QStringLiteral("imported/obsidian/inbox") }));
    // Nothing of the repository folder, the package folder or the drawing arrived.
    for (const std::shared_ptr<QHNote> &note : context->fetch<QHNote>())
        EXPECT_FALSE(note->title().contains(QStringLiteral("readme"), Qt::CaseInsensitive)
            || note->title().contains(QStringLiteral("Excalidraw")) || note->title().contains(QStringLiteral("Git")))
            << note->title().toStdString();
}

TEST(ImportObsidian, WithoutAnAttachmentsFolderEmbedsStayButLoseTheirSize)
{
    QHImportTarget target;
    const VaultCopy vault;
    // The false argument leaves the context without an attachments directory, so no picture can be
    // copied and no embed rewritten.
    const QHImportBatchResult result = target.importObsidian(vault.root, false);
    EXPECT_EQ(result.importedCount, 6);
    const QString welcome = target.maskedNote(QStringLiteral("Welcome.md"));
    // The embed keeps its wiki form and name, and only the size after the bar is gone. The links
    // checked next keep their heading and shown text.
    EXPECT_TRUE(welcome.contains(QStringLiteral("A picture, sized: ![[pic.png]]\n"))) << welcome.toStdString();
    EXPECT_TRUE(welcome.contains(QStringLiteral("See [[Target#Part|Shown]] and [[Plain Link]]."))) << welcome.toStdString();
    // The import must not create the folder by itself either.
    EXPECT_FALSE(QDir(target.attachments()).exists());
}

// The entries are built in memory and handed straight to the importer, which takes the note text
// from the entry, so no file is needed in the vault folder.
TEST(ImportObsidian, ManyNotesSaveEveryFiftyAndFailedWritesAreListed)
{
    QHImportTarget target;
    QTemporaryDir vault;
    QList<QHObsidianEntry> entries;
    for (int index = 0; index < 120; ++index)
        entries << QHObsidianEntry { vault.filePath(QStringLiteral("Note %1.md").arg(index)), std::nullopt,
            std::nullopt, QStringLiteral("Body %1\n").arg(index) };
    // A note whose file cannot be made is reported and the next one still written.
    entries[7] = QHObsidianEntry { vault.filePath(QStringLiteral("Meeting.md")), std::nullopt, std::nullopt,
        QStringLiteral("Body\n") };
    QHImportContext context = target.makeContext();
    const QString root = target.root();
    // The name arrives without its extension. For this one note the path lies under /proc, where
    // no folder can be made, so the write fails whatever rights the test runs with. The root is
    // copied into the function, which therefore does not depend on the local variable.
    context.documentURLProvider = [root](const QString &name) {
        return name == u"Meeting" ? QStringLiteral("/proc/no-such-folder/Meeting.md")
                                  : QDir(root).filePath(name + QStringLiteral(".md"));
    };
    QList<int> progress;
    // The importer is called directly and not through importObsidian, because the test needs its
    // own entries, context and progress handler.
    const QHImportBatchResult result = target.wait([&](auto done) {
        Obsidian::performImport(entries, {}, vault.path(), false, context,
            [&progress](int current, int total) {
                EXPECT_EQ(total, 120);
                progress << current;
            },
            done);
    });
    // Two full batches of fifty are saved, then the remaining twenty at the end. The points count
    // entries handled, so the failed note is included and the last one is 120, not 119. They are
    // read before the second run below.
    EXPECT_EQ(QHImportRun::lastSavePoints(), (QList<qsizetype> { 50, 100, 120 }));
    // The size is asserted because first and last need a list that is not empty. Progress is
    // reported once per entry, from 1 to 120, also for the one that fails.
    ASSERT_EQ(progress.size(), 120);
    EXPECT_EQ(progress.first(), 1);
    EXPECT_EQ(progress.last(), 120);
    // Of 120 entries one fails, which leaves 119 imported.
    EXPECT_EQ(result.importedCount, 119);
    EXPECT_EQ(result.errors, (QList<QHImportError> { { QStringLiteral("Meeting.md"), QStringLiteral("Write failed") } }));
    EXPECT_EQ(result.skippedCount, 1);
    // The index holds as many notes as were written, so the failed one has left no row behind.
    EXPECT_EQ(target.collection.context()->fetchCount<QHNote>(), result.importedCount);

    // No entries: the run still ends cleanly.
    QHImportContext empty = target.makeContext();
    bool progressed = false;
    // The callback must be called even with nothing to do, or the wait would run into its
    // 60-second limit. Progress is not reported in that case.
    const QHImportBatchResult none = target.wait([&](auto done) {
        Obsidian::performImport({}, {}, vault.path(), false, empty, [&](int, int) { progressed = true; }, done);
    });
    EXPECT_EQ(none.importedCount, 0);
    EXPECT_EQ(none.skippedCount, 0);
    EXPECT_FALSE(progressed);
    // The activity flag must be cleared after an empty run as well as after a full one.
    EXPECT_FALSE(QHImportActivity::isActive());
}
