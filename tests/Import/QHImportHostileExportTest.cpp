// An export folder as hostile as a shared folder can be: links out to a file, a folder and from a
// bundle's assets, a link loop, a named pipe, a picture, a huge file and UTF-16 text named ".md",
// a name of dots and a TextPack archive. The run ends, reports every item with its reason, reads
// no pipe, and writes nothing outside the collection. Obsidian vaults and Capacities exports with
// links out of the tree, from their picture folders, a loop, a pipe and a huge note: the runs
// end, and the outside file's bytes appear nowhere.

#include "tests/Import/QHImportTestSupport.h"

#include "tests/support/QHHostileFolder.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>

namespace {

// Creates missing parent folders first, so callers can write straight into nested paths. A failed
// assertion leaves only this helper, not the calling test; the bytes are flushed when file goes
// out of scope.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// expectNothingLeaked searches for the first part of this text, so the two must be changed
// together.
const QByteArray secret("SECRET-OUTSIDE-TEXT\n");

// A folder beside the export with a note and a picture nobody may copy.
struct Outside {
    QTemporaryDir base;
    QString folder;
    QString exportFolder;
    // Empty until markTime() has run; expectNothingLeaked compares file times against the file it
    // names.
    QString stamp;
    Outside()
    {
        folder = base.filePath(QStringLiteral("outside"));
        exportFolder = base.filePath(QStringLiteral("export"));
        // The note and the picture hold the same bytes, so one text search finds a copy of either,
        // whatever name it was given.
        writeFile(folder + QStringLiteral("/secret.md"), secret);
        writeFile(folder + QStringLiteral("/secret.png"), secret);
        writeFile(folder + QStringLiteral("/inner/more.md"), secret);
        QDir().mkpath(exportFolder);
    }
    // The target is given as an absolute path, so the link resolves the same at any depth of the
    // export. Passing the export folder itself makes a loop.
    void link(const QString &target, const QString &relative) const
    {
        QDir().mkpath(QFileInfo(exportFolder + u'/' + relative).absolutePath());
        ASSERT_TRUE(QFile::link(target, exportFolder + u'/' + relative));
    }
    // Opening a named pipe for reading normally blocks until someone writes, so an importer that
    // tried it could hang. The path is returned for a PipeGuard to watch. The check is an EXPECT
    // because an ASSERT cannot be used in a function that returns a value.
    QString pipe(const QString &relative) const
    {
        const QString path = exportFolder + u'/' + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        return path;
    }
    // Call this after the whole export is built and before anything is imported; files made later
    // by the test itself would count as changes.
    void markTime()
    {
        stamp = base.filePath(QStringLiteral("stamp"));
        writeFile(stamp, "");
        // find's -newer wants a strictly later time, so the pause keeps an import's first write
        // from sharing the stamp's time.
        QThread::msleep(20);
    }
    // What changed since the mark lies in the collection, and no file there holds the secret.
    void expectNothingLeaked(const QHImportTarget &target) const
    {
        QProcess find;
        // Both trees are searched, which covers the export, the outside folder and the collection.
        // Folders are listed as well, and adding a file changes its folder's time, so the
        // collection root itself is allowed below.
        find.start(QStringLiteral("find"), { base.path(), target.root(), QStringLiteral("-newer"), stamp });
        ASSERT_TRUE(find.waitForFinished(30000));
        for (const QString &path : QString::fromUtf8(find.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
            EXPECT_TRUE(path.startsWith(target.root() + u'/') || path == target.root()) << path.toStdString();
        QProcess grep;
        grep.start(QStringLiteral("grep"), { QStringLiteral("-rl"), QStringLiteral("SECRET-OUTSIDE"), target.root() });
        ASSERT_TRUE(grep.waitForFinished(30000));
        // The output is compared rather than the exit code, because grep exits with 1 when it
        // finds nothing, which is the wanted result.
        EXPECT_EQ(grep.readAllStandardOutput(), QByteArray());
    }
};

} // namespace

// Puts every kind of bad item into one export beside two that can be imported, the bundle and the
// note named with dots. One refused item must not stop the rest, and each refusal must turn up
// once with its reason.
TEST(ImportHostileExport, EveryItemIsReportedAndNothingLeavesTheCollection)
{
    QHImportTarget target;
    QTemporaryDir base;
    const QString exportFolder = base.filePath(QStringLiteral("export"));
    const QString outside = base.filePath(QStringLiteral("outside"));
    const QByteArray secret("SECRET-OUTSIDE-TEXT\n");
    writeFile(outside + QStringLiteral("/secret.md"), secret);
    writeFile(outside + QStringLiteral("/secret.png"), secret);
    writeFile(outside + QStringLiteral("/inner/more.md"), secret);
    // The length is spelled out because the bytes include zeros, which would otherwise end the
    // string early.
    const QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\1", 20);

    QDir().mkpath(exportFolder);
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/secret.md"), exportFolder + QStringLiteral("/link-file.md")));
    ASSERT_TRUE(QFile::link(outside, exportFolder + QStringLiteral("/linked-folder")));
    // The folder contains a link to itself, so a walk that followed links would go round again and
    // again.
    ASSERT_TRUE(QFile::link(exportFolder, exportFolder + QStringLiteral("/loop")));
    // The bundle's text points at the linked asset. The note should arrive while leak.png is
    // reported as a link and not copied.
    writeFile(exportFolder + QStringLiteral("/Bundle.textbundle/text.md"), "Bundle\n\n![](assets/leak.png)\n");
    QDir().mkpath(exportFolder + QStringLiteral("/Bundle.textbundle/assets"));
    ASSERT_TRUE(QFile::link(
        outside + QStringLiteral("/secret.png"), exportFolder + QStringLiteral("/Bundle.textbundle/assets/leak.png")));
    const QString pipe = exportFolder + QStringLiteral("/pipe.md");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    writeFile(exportFolder + QStringLiteral("/photo.md"), png);
    // Thirty million characters against the reported maximum of 5,000,000, so the size alone
    // decides.
    writeFile(exportFolder + QStringLiteral("/huge.md"), QByteArray(30'000'000, 'x'));
    const QString wide = QStringLiteral("\uFEFFWide text\n");
    // Writes the raw UTF-16 units at two bytes each: 11 characters, counting the leading mark and
    // the newline, become 22 bytes.
    writeFile(exportFolder + QStringLiteral("/wide.md"),
        QByteArray(reinterpret_cast<const char *>(wide.utf16()), wide.size() * 2));
    // Nothing but a dot is left of this name without its extension, and the note ends up as
    // "Untitled.md".
    writeFile(exportFolder + QStringLiteral("/..md"), "A name of dots\n");
    const QString textpack = exportFolder + QStringLiteral("/Archive.textpack");
    writeFile(textpack, QByteArray("PK\3\4\24\0\0\0\10\0", 10));

    const QString stamp = base.filePath(QStringLiteral("stamp"));
    writeFile(stamp, "");
    QThread::msleep(20);
    // Has to exist before the import starts, so that an attempt to read the pipe is noticed.
    const QHTest::PipeGuard guard({ pipe });

    // The archive and the dotted note lie inside the export folder and are also named on their
    // own. An imported count of 2 shows that the note was taken only once.
    const QHImportBatchResult result
        = target.importFiles({ exportFolder, textpack, exportFolder + QStringLiteral("/..md") });

    EXPECT_EQ(guard.openedForReading(), QStringList());
    EXPECT_EQ(result.importedCount, 2);
    // Keyed by file name, so two reports for one name would fall together here. Comparing
    // skippedCount with the size of this map, nine, catches such a double count.
    QMap<QString, QString> reasons;
    for (const QHImportError &error : result.errors)
        reasons.insert(error.filename, error.reason);
    const QString link = QStringLiteral("Skipped: a link to another place");
    const QString undecodable = QStringLiteral("Could not read or decode file");
    EXPECT_EQ(reasons,
        (QMap<QString, QString> { { QStringLiteral("Archive.textpack"), undecodable },
            { QStringLiteral("huge.md"), QStringLiteral("File too large (max 5,000,000 characters)") },
            { QStringLiteral("leak.png"), link }, { QStringLiteral("link-file.md"), link },
            { QStringLiteral("linked-folder"), link }, { QStringLiteral("loop"), link },
            { QStringLiteral("photo.md"), undecodable }, { QStringLiteral("pipe.md"), undecodable },
            { QStringLiteral("wide.md"), undecodable } }));
    EXPECT_EQ(result.skippedCount, reasons.size());
    EXPECT_EQ(target.noteNames(), QStringList({ QStringLiteral("Bundle.md"), QStringLiteral("Untitled.md") }));

    // What changed since the stamp lies inside the collection.
    QProcess find;
    find.start(QStringLiteral("find"), { base.path(), target.root(), QStringLiteral("-newer"), stamp });
    ASSERT_TRUE(find.waitForFinished(30000));
    for (const QString &path : QString::fromUtf8(find.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
        EXPECT_TRUE(path.startsWith(target.root() + u'/') || path == target.root()) << path.toStdString();
    // Hidden files are included, so a leftover with a leading dot is searched too.
    for (const QString &name : QDir(target.root()).entryList(QDir::Files | QDir::Hidden))
        EXPECT_FALSE(target.collection.bytes(name).contains("SECRET-OUTSIDE")) << name.toStdString();
    EXPECT_TRUE(QDir(target.attachments()).isEmpty());
}

// Tries each way out of a vault at once: linked notes, folders and pictures, a loop, pipes, and
// embeds whose paths climb out. Sub/Note.md is the one note that should come through.
TEST(ImportHostileExport, AnObsidianVaultReadsNothingBeyondItself)
{
    QHImportTarget target;
    Outside outside;
    const QString vault = outside.exportFolder;
    QDir().mkpath(vault + QStringLiteral("/.obsidian"));
    outside.link(outside.folder + QStringLiteral("/secret.md"), QStringLiteral("link-file.md"));
    outside.link(outside.folder, QStringLiteral("linked-folder"));
    outside.link(outside.folder + QStringLiteral("/secret.png"), QStringLiteral("Assets/secret.png"));
    outside.link(vault, QStringLiteral("Sub/loop"));
    const QString pipe = outside.pipe(QStringLiteral("pipe.md"));
    outside.pipe(QStringLiteral("Assets/pipe.png"));
    writeFile(vault + QStringLiteral("/huge.md"), QByteArray(30'000'000, 'x'));
    // The embeds reach for the picture by bare name, by climbing, through the linked folder and by
    // a climbing wiki link, and the last names a pipe. From Sub, "../../outside/secret.png" does
    // lead to the real outside file, so only a refusal keeps it out.
    writeFile(vault + QStringLiteral("/Sub/Note.md"),
        "# Note\n\n![[secret.png]] ![](../../outside/secret.png) ![](linked-folder/secret.png) "
        "![[../../outside/secret.png]] ![[pipe.png]]\n");
    outside.markTime();
    const QHTest::PipeGuard guard({ pipe });

    const QList<QHObsidianEntry> entries = QHObsidianImporter::collectEntries(vault);
    // Links, the pipe and the huge note are already left out when entries are collected, before
    // any import begins.
    ASSERT_EQ(entries.size(), 1);
    // Both candidates in Assets are unsuitable, one being a link and the other a pipe.
    EXPECT_TRUE(QHObsidianImporter::collectImages(vault).isEmpty());
    const QHImportBatchResult result = target.importObsidian(vault);

    EXPECT_EQ(guard.openedForReading(), QStringList());
    EXPECT_EQ(result.importedCount, 1);
    EXPECT_TRUE(QDir(target.attachments()).isEmpty());
    outside.expectNothingLeaked(target);
}

// The same traps laid out in the folders of a Capacities export, with AtomicNotes/Note.md as the
// only entry that should survive the scan.
TEST(ImportHostileExport, ACapacitiesExportReadsNothingBeyondItself)
{
    QHImportTarget target;
    Outside outside;
    const QString root = outside.exportFolder;
    writeFile(root + QStringLiteral("/AtomicNotes/Note.md"),
        "---\ntitle: Note\n---\n# Note\n\n![](../Images/Media/leak.png) ![](../Images/Media/pipe.png)\n");
    outside.link(outside.folder + QStringLiteral("/secret.png"), QStringLiteral("Images/Media/leak.png"));
    outside.link(outside.folder + QStringLiteral("/secret.md"), QStringLiteral("AtomicNotes/link.md"));
    outside.link(outside.folder, QStringLiteral("Linked"));
    outside.link(root, QStringLiteral("AtomicNotes/loop"));
    outside.link(root, QStringLiteral("Loop"));
    const QString pipe = outside.pipe(QStringLiteral("AtomicNotes/pipe.md"));
    outside.pipe(QStringLiteral("Images/Media/pipe.png"));
    // The front matter holds a well-formed day, so the size is the only reason for this daily note
    // to be missing from the scan and from the daily count.
    writeFile(root + QStringLiteral("/DailyNotes/huge.md"),
        "---\ndate: 2024-03-05\n---\n" + QByteArray(30'000'000, 'x'));
    outside.markTime();
    const QHTest::PipeGuard guard({ pipe });

    const QHCapacitiesScan scan = QHCapacitiesImporter::scan(root);
    ASSERT_EQ(scan.entries.size(), 1);
    EXPECT_TRUE(scan.imageCandidates.isEmpty());
    const QHCapacitiesImportResult result = target.importCapacities(root, QHDailyConflictMode::append);

    EXPECT_EQ(guard.openedForReading(), QStringList());
    EXPECT_EQ(result.notes, 1);
    EXPECT_EQ(result.dailyNotes, 0);
    // The note refers to a linked picture and to a pipe, and neither may be counted or copied.
    EXPECT_EQ(result.pictures, 0);
    EXPECT_TRUE(QDir(target.attachments()).isEmpty());
    outside.expectNothingLeaked(target);

    // An export whose picture folder itself is a link to elsewhere offers no picture.
    Outside second;
    writeFile(second.exportFolder + QStringLiteral("/AtomicNotes/Note.md"), "# Note\n\n![](../Images/Media/secret.png)\n");
    // Here the file inside is an ordinary one and the folder above it is the link, so checking
    // only the picture itself would not be enough.
    second.link(second.folder, QStringLiteral("Images/Media"));
    EXPECT_TRUE(QHCapacitiesImporter::imageCandidates(second.exportFolder).isEmpty());
    second.link(second.folder, QStringLiteral("Pictures"));
    // The real Images folder has to move away first, because a link cannot be created under a name
    // that is taken.
    QDir().rename(second.exportFolder + QStringLiteral("/Images"), second.exportFolder + QStringLiteral("/Old"));
    // Now Images leads to Pictures inside the export, and Pictures leads outside. The first step
    // alone looks harmless, so the whole chain has to be followed to see where it ends.
    second.link(second.exportFolder + QStringLiteral("/Pictures"), QStringLiteral("Images"));
    EXPECT_TRUE(QHCapacitiesImporter::imageCandidates(second.exportFolder).isEmpty());
}
