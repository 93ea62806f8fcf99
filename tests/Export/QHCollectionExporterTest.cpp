/*
 * Builds small collections on disk, exports them and reads the archives back through unzip and
 * python3 run as child processes, so what is checked is what other readers of the format see. The
 * first two tests call the naming and link rules directly, without files. The fixture tests write
 * a collection under one temporary folder and export into a second one, which lets a listing of
 * the second show whatever a stopped export left behind. Progress callbacks serve both to check
 * the counts and to change the collection halfway through an export.
 */
#include "QHCore/Export/QHCollectionExporter.h"

#include "tests/support/QHTestDates.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// The first flag takes the attachments along and the second the daily notes, as the tests that
// pass false for one or both of them show.
const QHExportOptions everything(true, true);

// Runs a program and gives its standard output; a failure to start or a non-zero status fails
// the calling test.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // waitForFinished also gives false when the program never started. The checks are EXPECT, not
    // ASSERT, because ASSERT returns without a value and this function has to return one; after a
    // failure the caller still gets whatever output there was.
    EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

QStringList entries(const QString &archive)
{
    // "-Z1" prints bare names, one a line. Skipping empty parts drops the piece after the last
    // newline, and sorting frees the comparisons from the order of entries in the archive.
    QStringList names = run(QStringLiteral("unzip"), { QStringLiteral("-Z1"), archive }).split(u'\n', Qt::SkipEmptyParts);
    names.sort();
    return names;
}

QString entryText(const QString &archive, const QString &entry)
{
    // "-p" writes the entry's bytes alone, without headers. They are decoded as UTF-8 by run(), so
    // this suits text entries only.
    return run(QStringLiteral("unzip"), { QStringLiteral("-p"), archive, entry });
}

// Every test gets a fresh fixture, hence two new empty folders, which QTemporaryDir removes when
// the fixture is destroyed.
class CollectionExport : public ::testing::Test {
protected:
    // Paths are relative to the collection's root. Tests pass nested ones without making the
    // folders first, so they rely on the helper creating the parents.
    void write(const QString &relative, const QByteArray &bytes) { QHTest::writeFile(collection(relative), bytes); }
    QString collection(const QString &relative = {}) const
    {
        // Without an argument this is the root itself, with no trailing slash. The root is a
        // subfolder, which leaves room beside it for other collections and for a path that does
        // not exist.
        return relative.isEmpty() ? m_dir.filePath(QStringLiteral("Notes")) : m_dir.filePath(QStringLiteral("Notes/") + relative);
    }
    QString output(const QString &name) const { return m_out.filePath(name); }

    QTemporaryDir m_dir;
    // Holds archives and nothing else, so a test can list it in full to find leftovers of a
    // stopped export.
    QTemporaryDir m_out;
};

} // namespace

TEST(ExportName, CollectionNameOrTheApplicationsBeforeTheLocalStamp)
{
    // Berlin is one hour ahead of UTC on 7 March, before summer time starts, so 13:05 UTC has to
    // be stamped 1405. A stamp taken in UTC would read 1305.
    const QHScopedTimeZone zone("Europe/Berlin");
    const QDateTime at(QDate(2025, 3, 7), QTime(13, 5), Qt::UTC);
    EXPECT_EQ(QHCollectionExporter::defaultExportName(QStringLiteral("Inbox"), at), QStringLiteral("Inbox Export 2025-03-07 1405"));
    // Only a missing name brings in the application's. An empty string counts as a name and is
    // kept, which leaves the next result starting with a space.
    EXPECT_EQ(QHCollectionExporter::defaultExportName(std::nullopt, at), QStringLiteral("Quillhive Export 2025-03-07 1405"));
    EXPECT_EQ(QHCollectionExporter::defaultExportName(QString(), at), QStringLiteral(" Export 2025-03-07 1405"));
}

TEST(ExportLinks, AttachmentTargetsPointIntoTheArchive)
{
    // Paths relative to the attachments folder, in decoded form. A link is rewritten only when its
    // target comes down to one of these.
    const QSet<QString> names { QStringLiteral("photo.png"), QStringLiteral("spec.pdf"), QStringLiteral("My Photo.png"),
        QStringLiteral("sub/scan.pdf") };
    // A target may be bare or start with ".attachments/" or "./attachments/". A matching one loses
    // its fragment and is written decoded, so "My%20Photo.png" becomes "attachments/My Photo.png".
    // Web addresses stay even when they end in a known name, and so do paths that climb with
    // "../", other notes, malformed escapes and bare fragments.
    const struct {
        const char *text;
        // The number of folders between the note and the top of its collection; each adds one
        // "../" before "attachments/".
        int depth;
        const char *expected;
    } cases[] = {
        { "![x](.attachments/photo.png)", 0, "![x](attachments/photo.png)" },
        { "![x](.attachments/photo.png)", 1, "![x](../attachments/photo.png)" },
        { "[p](photo.png) and [s](sub/scan.pdf)", 0, "[p](attachments/photo.png) and [s](attachments/sub/scan.pdf)" },
        { "[s](./attachments/spec.pdf#page=3)", 0, "[s](attachments/spec.pdf)" },
        { "![m](My%20Photo.png)", 0, "![m](attachments/My Photo.png)" },
        { "![h](https://example.com/photo.png) ![h](http://x/photo.png)", 0,
            "![h](https://example.com/photo.png) ![h](http://x/photo.png)" },
        { "![u](../.attachments/photo.png)", 0, "![u](../.attachments/photo.png)" },
        { "[n](Other%20Note.md) [b](bad%zz.png) [e](#only)", 0, "[n](Other%20Note.md) [b](bad%zz.png) [e](#only)" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(QHCollectionExporter::rewritingAttachmentLinks(QString::fromUtf8(c.text), names, c.depth),
            QString::fromUtf8(c.expected))
            << c.text;
    // With no known names there is nothing to point to, so even a bare picture name is left as
    // written.
    EXPECT_EQ(QHCollectionExporter::rewritingAttachmentLinks(QStringLiteral("![x](photo.png)"), {}, 0),
        QStringLiteral("![x](photo.png)"));
}

// A collection another application wrote and ours touched: every note the collection lists
// travels at its folder's path, each with the front matter the user wrote and none of ours.
TEST_F(CollectionExport, EveryListedNoteTravelsAtItsPathWithTheUsersFrontMatter)
{
    // All of id, created, title and the qh- keys go from this one, and the indented "work: 1" has
    // to go with its key or it would be left dangling in the YAML. The title here equals the
    // file's name and created is a full time stamp.
    const QByteArray ownNote = "---\nid: 3F2504E0-4F89-41D3-9A0C-0305E82C3301\ncreated: 2024-05-01T09:30:00Z\n"
                               "title: Plan\nqh-cursor: 12\nqh-hash: 0123456789abcdef\nqh-tag-rank:\n  work: 1\n"
                               "status: draft\nreviewers:\n  - Ann\n  - Bo\n---\n\nSee ![p](.attachments/photo.png)\n";
    // The counterpart of the note above: its title differs from the file's name and its created is
    // a plain date, and both stay. The list, the quoted alias and the folded summary must come
    // through character for character, as only id and qh-cursor are taken out.
    const QByteArray foreignNote = "---\nid: 5C3A1E2B-7D4F-4A6B-9C8D-1E2F3A4B5C6D\ntitle: Project plan\ntags:\n"
                                   "  - work\n  - planning\naliases: [Plan, \"The plan\"]\ndate: 2024-03-01\n"
                                   "created: 2024-03-01\nsummary: >\n  A long summary\n  on two lines\n"
                                   "qh-cursor: 4\n---\nBody of ![p](photo.png)\n";
    write(QStringLiteral("Plan.md"), ownNote);
    // Nothing of this front matter is the user's, so the whole block goes, fences and the blank
    // line after it included, and the entry starts with the body.
    write(QStringLiteral("Only ours.md"),
        "---\nid: 6F9619FF-8B86-4011-B42D-00C04FC964FF\ncreated: 2024-05-01T09:30:00Z\nqh-hash: 0123456789abcdef\n"
        "---\n\nJust the body\n");
    write(QStringLiteral("Board.canvas"), "{}");
    write(QStringLiteral("Work/Project.md"), foreignNote);
    write(QStringLiteral("Work/Boards/Roadmap.canvas"), "{\"nodes\":[]}");
    // Three folders deep and without front matter: the link needs three "../" and the rest must
    // stay as it is.
    write(QStringLiteral("Work/Deep/Deeper/Leaf.md"), "Leaf ![p](.attachments/photo.png)\n");
    // The upper-case extension still counts as a note and is kept in the entry's name. The folder
    // loses its dot in the archive, and the missing newline at the end must not be added.
    write(QStringLiteral(".daily/2025-03-07.MD"),
        "---\nid: 1B4E28BA-2FA1-4D2B-883F-0016D3CCA427\n"
        "created: 2025-03-07T08:00:00Z\nqh-daily: 2025-03-07\n"
        "mood: calm\n---\n![p](.attachments/photo.png)");
    write(QStringLiteral(".attachments/photo.png"), "png");
    // Hidden files directly among the attachments do travel, whereas the hidden folders .trash and
    // .views written below do not.
    write(QStringLiteral(".attachments/.DS_Store"), "ds");
    write(QStringLiteral(".attachments/sub/scan.pdf"), "pdf");
    write(QStringLiteral(".attachments/.trash/old.png"), "old");
    write(QStringLiteral(".attachments/.views/v.json"), "{}");
    // Not the collection's notes: hidden files and folders, the trash, the templates, packages,
    // conflict copies, other kinds of files, and whiteboards among the daily notes.
    write(QStringLiteral(".hidden.md"), "hidden");
    write(QStringLiteral(".trash/Gone.md"), "gone");
    write(QStringLiteral("Work/.trash/Gone too.md"), "gone");
    write(QStringLiteral(".templates/Meeting.md"), "template");
    write(QStringLiteral("Work/.obsidian/notes.md"), "settings");
    write(QStringLiteral("Bundle.textbundle/text.md"), "bundle");
    write(QStringLiteral("Work/Project.sync-conflict-20240301-101010-ABCDEFG.md"), "conflict");
    write(QStringLiteral("picture.jpg"), "jpg");
    write(QStringLiteral(".daily/list.txt"), "text");
    write(QStringLiteral(".daily/board.canvas"), "{}");

    QList<QHExportProgress> reports;
    const QString archive = output(QStringLiteral("Notes.zip"));
    // The call hands back the path it was given, and the callback collects a copy of each report
    // for the checks at the end.
    EXPECT_EQ(QHCollectionExporter::exportCollection(
                  collection(), archive, everything, [&](const QHExportProgress &p) { reports.append(p); }),
        archive);

    // "-t" reads every entry and checks its checksum; damage gives a non-zero status, which run()
    // turns into a failure.
    run(QStringLiteral("unzip"), { QStringLiteral("-tq"), archive });
    // The archive as another reader of the format lists it.
    QStringList listed = run(QStringLiteral("python3"),
        { QStringLiteral("-c"),
            QStringLiteral("import sys, zipfile; print('\\n'.join(zipfile.ZipFile(sys.argv[1]).namelist()))"),
            archive })
                             .split(u'\n', Qt::SkipEmptyParts);
    listed.sort();
    // Listed in QString's sort order, where capitals come before small letters and a dot before
    // letters. Comparing the whole list also proves that none of the excluded files written above
    // got in.
    const QStringList expected { QStringLiteral("Board.canvas"), QStringLiteral("Only ours.md"),
        QStringLiteral("Plan.md"), QStringLiteral("Work/Boards/Roadmap.canvas"),
        QStringLiteral("Work/Deep/Deeper/Leaf.md"), QStringLiteral("Work/Project.md"),
        QStringLiteral("attachments/.DS_Store"), QStringLiteral("attachments/photo.png"),
        QStringLiteral("attachments/sub/scan.pdf"), QStringLiteral("daily/2025-03-07.MD") };
    EXPECT_EQ(listed, expected);

    // The blank line after the closing fence stays here because the block itself stays.
    EXPECT_EQ(entryText(archive, QStringLiteral("Plan.md")),
        QStringLiteral("---\nstatus: draft\nreviewers:\n  - Ann\n  - Bo\n---\n\nSee ![p](attachments/photo.png)\n"));
    EXPECT_EQ(entryText(archive, QStringLiteral("Only ours.md")), QStringLiteral("Just the body\n"));
    EXPECT_EQ(entryText(archive, QStringLiteral("Work/Project.md")),
        QStringLiteral("---\ntitle: Project plan\ntags:\n  - work\n  - planning\naliases: [Plan, \"The plan\"]\n"
                       "date: 2024-03-01\ncreated: 2024-03-01\nsummary: >\n  A long summary\n  on two lines\n---\n"
                       "Body of ![p](../attachments/photo.png)\n"));
    EXPECT_EQ(entryText(archive, QStringLiteral("Work/Deep/Deeper/Leaf.md")),
        QStringLiteral("Leaf ![p](../../../attachments/photo.png)\n"));
    EXPECT_EQ(entryText(archive, QStringLiteral("daily/2025-03-07.MD")),
        QStringLiteral("---\nmood: calm\n---\n![p](../attachments/photo.png)"));
    EXPECT_EQ(entryText(archive, QStringLiteral("Work/Boards/Roadmap.canvas")), QStringLiteral("{\"nodes\":[]}"));
    EXPECT_EQ(entryText(archive, QStringLiteral("attachments/sub/scan.pdf")), QStringLiteral("pdf"));

    // One report for each entry, ten in all. This must be an ASSERT, since first() and last()
    // below may not be called on an empty list.
    ASSERT_EQ(reports.size(), expected.size());
    QStringList reported;
    for (const QHExportProgress &report : std::as_const(reports))
        reported.append(report.currentFile);
    // Sorted because only the set of reported names is fixed here, not their order.
    reported.sort();
    EXPECT_EQ(reported, expected);
    EXPECT_EQ(reports.last().filesProcessed, expected.size());
    EXPECT_EQ(reports.last().totalFiles, expected.size());
    // A report counts the file it names, so the first of ten gives 1/10 and not 0, and the last
    // gives exactly 1.
    EXPECT_DOUBLE_EQ(reports.first().fraction(), 1.0 / double(expected.size()));
    EXPECT_DOUBLE_EQ(reports.last().fraction(), 1.0);
    EXPECT_DOUBLE_EQ(QHExportProgress().fraction(), 0.0);
}

TEST_F(CollectionExport, WithoutAttachmentsLinksStayAndOnlyTheChosenPartsTravel)
{
    write(QStringLiteral("Plan.md"), "![p](.attachments/photo.png)");
    write(QStringLiteral(".daily/2025-03-07.md"), "day");
    write(QStringLiteral(".attachments/photo.png"), "png");
    const QString archive = output(QStringLiteral("Notes.zip"));
    QHCollectionExporter::exportCollection(collection(), archive, QHExportOptions(false, false));
    // With both flags off neither the daily note nor the picture travels, and the link keeps its
    // original target because the archive has no attachments folder to point into.
    EXPECT_EQ(entries(archive), QStringList { QStringLiteral("Plan.md") });
    EXPECT_EQ(entryText(archive, QStringLiteral("Plan.md")), QStringLiteral("![p](.attachments/photo.png)"));
}

TEST_F(CollectionExport, SeveralCollectionsEachInAFolderOfItsName)
{
    write(QStringLiteral("Plan.md"), "![p](photo.png)");
    write(QStringLiteral(".attachments/photo.png"), "png");
    // An existing folder with nothing in it, to see what an empty collection leaves in the
    // archive.
    QDir().mkpath(m_dir.filePath(QStringLiteral("Empty")));
    QStringList seen;
    const QString archive = output(QStringLiteral("All.zip"));
    QHCollectionExporter::exportAllCollections(
        { { QStringLiteral("Work"), collection() }, { QStringLiteral("Home"), m_dir.filePath(QStringLiteral("Empty")) } },
        archive, everything, [&](const QHExportProgress &p) {
            // The name starts with the collection's folder and the total runs over all collections
            // together. The expected 1/2 and 2/2 show that the folder entries "Home/" and "Work/"
            // are neither counted nor reported.
            seen.append(p.currentFile + QStringLiteral(" %1/%2").arg(p.filesProcessed).arg(p.totalFiles));
        });
    EXPECT_EQ(seen, (QStringList { QStringLiteral("Work/Plan.md 1/2"), QStringLiteral("Work/attachments/photo.png 2/2") }));
    // Each collection has an entry for its folder, which is why the empty "Home" still shows up.
    EXPECT_EQ(entries(archive),
        (QStringList { QStringLiteral("Home/"), QStringLiteral("Work/"), QStringLiteral("Work/Plan.md"),
            QStringLiteral("Work/attachments/photo.png") }));
    // Depth is counted from the collection's own folder, not from the top of the archive, so a
    // note directly inside "Work/" needs no "../".
    EXPECT_EQ(entryText(archive, QStringLiteral("Work/Plan.md")), QStringLiteral("![p](attachments/photo.png)"));
}

// A note the collection lists whose bytes are no text stops the export, naming it: the earlier
// archive stays and nothing of the new one is left beside it.
TEST_F(CollectionExport, ANoteThatIsNoTextStopsTheExportWithItsName)
{
    const struct {
        const char *note;
        // A QByteArray, because the second case has a zero byte inside and gives its length, 3; a
        // plain C string would end after the "a". In the first case \xe9 is a Latin-1 letter, and
        // as the last byte it begins a UTF-8 sequence that never finishes.
        QByteArray bytes;
        const char *message;
    } cases[] = {
        { "Work/Old/Latin1.md", "caf\xe9",
            "Couldn\u2019t read the text of \u201cWork/Old/Latin1.md\u201d: it is not UTF-8 text." },
        { "Work/Binary.md", QByteArray("a\0b", 3),
            "Couldn\u2019t read the text of \u201cWork/Binary.md\u201d: it is a binary file." },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.note);
        // A new collection for each case, otherwise the bad note of the first would still be there
        // to stop the second.
        QTemporaryDir folder;
        const QString root = folder.filePath(QStringLiteral("Notes"));
        QHTest::writeFile(root + QStringLiteral("/A.md"), "a");
        QHTest::writeFile(root + u'/' + QString::fromUtf8(c.note), c.bytes);
        const QString archive = output(QStringLiteral("Notes.zip"));
        // Both cases export to the same path, so the earlier archive is written anew each time.
        QHTest::writeFile(archive, "earlier");
        try {
            QHCollectionExporter::exportCollection(root, archive, everything);
            // Reached only when nothing was thrown. A try block is used instead of EXPECT_THROW
            // because the message has to be compared.
            ADD_FAILURE() << "exported";
        } catch (const QHError &error) {
            EXPECT_EQ(error.errorDescription(), QString::fromUtf8(c.message));
        }
        EXPECT_EQ(QHTest::readFile(archive), QByteArray("earlier"));
        // Hidden and System are asked for since entryList otherwise leaves out dot files and
        // broken links, and a leftover could be either.
        EXPECT_EQ(QDir(m_out.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
            QStringList { QStringLiteral("Notes.zip") });
    }
}

// A listed note that cannot be read once its turn comes (here it became a link that leads back to
// itself, which no rights read) stops the export the same way.
TEST_F(CollectionExport, ANoteThatCannotBeReadStopsTheExportWithItsName)
{
    const QStringList notes { QStringLiteral("A.md"), QStringLiteral("Work/Deep/B.md") };
    for (const QString &note : notes)
        write(note, "text");
    QString takenAway;
    const auto takeAway = [&](const QHExportProgress &report) {
        // The callback runs after each file, but only the first report may take a note away.
        if (!takenAway.isEmpty())
            return;
        // Takes the note that was not just reported, so the test holds whichever is exported
        // first: after "A.md" it is index 1, otherwise index 0.
        takenAway = notes[report.currentFile == notes[0] ? 1 : 0];
        const QByteArray path = QFile::encodeName(collection(takenAway));
        // An ASSERT inside the lambda leaves only the lambda, not the test; the export would then
        // run through and be caught by the failure below.
        ASSERT_TRUE(QFile::remove(collection(takenAway)));
        // Opening a link to itself fails with ELOOP, for root as well, where taking away read
        // permission would have no effect. The old file has to be removed first, as symlink does
        // not replace an existing one.
        ASSERT_EQ(::symlink(path.constData(), path.constData()), 0);
    };
    const QString archive = output(QStringLiteral("Notes.zip"));
    try {
        QHCollectionExporter::exportCollection(collection(), archive, everything, takeAway);
        ADD_FAILURE() << "exported";
    } catch (const QHError &error) {
        // The message is the note's path in the collection followed by the system's own text for
        // ELOOP, so nothing here depends on the wording of the platform.
        EXPECT_EQ(error.errorDescription(),
            QStringLiteral("Couldn\u2019t read \u201c") + takenAway + QStringLiteral("\u201d: ")
                + QHSystemError::fromErrno(ELOOP).errorDescription());
    }
    // There was no earlier archive this time, so the folder has to be entirely empty.
    EXPECT_EQ(QDir(m_out.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
}

// An attachment that is a link leading back to itself cannot be read, whatever the rights.
TEST_F(CollectionExport, AnUnreadableAttachmentStopsTheExportTheSameWay)
{
    write(QStringLiteral("B.md"), "b");
    write(QStringLiteral(".attachments/photo.png"), "png");
    const QString locked = collection(QStringLiteral(".attachments/locked.png"));
    // The link can only be made after photo.png was written, because that is what creates the
    // .attachments folder.
    ASSERT_EQ(::symlink(QFile::encodeName(locked).constData(), QFile::encodeName(locked).constData()), 0);
    const QString archive = output(QStringLiteral("Notes.zip"));
    try {
        QHCollectionExporter::exportCollection(collection(), archive, everything);
        ADD_FAILURE() << "exported";
    } catch (const QHError &error) {
        // The path named is the one on disk, with its dot, not the "attachments/" of the archive.
        // The reason after the colon is left open.
        EXPECT_TRUE(error.errorDescription().startsWith(
            QStringLiteral("Couldn\u2019t read \u201c.attachments/locked.png\u201d: ")))
            << error.errorDescription().toStdString();
    }
    EXPECT_EQ(QDir(m_out.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
}

// A folder of the user's named "daily" would put its notes where the daily notes go: the export
// stops rather than let one replace the other.
TEST_F(CollectionExport, ANoteThatWouldTakeADailyNotesPlaceStopsTheExport)
{
    // Both notes come out as "daily/2025-03-07.md", since the daily folder loses its dot in the
    // archive.
    write(QStringLiteral("daily/2025-03-07.md"), "mine");
    write(QStringLiteral(".daily/2025-03-07.md"), "the day's");
    const QString archive = output(QStringLiteral("Notes.zip"));
    EXPECT_THROW(QHCollectionExporter::exportCollection(collection(), archive, everything), QHError);
    EXPECT_FALSE(QFile::exists(archive));
    // Without the daily notes there is no clash, so the same collection exports and the entry is
    // the user's own note.
    QHCollectionExporter::exportCollection(collection(), archive, QHExportOptions(true, false));
    EXPECT_EQ(entryText(archive, QStringLiteral("daily/2025-03-07.md")), QStringLiteral("mine"));
}

TEST_F(CollectionExport, AMissingCollectionFolderGivesAnEmptyArchive)
{
    const QString archive = output(QStringLiteral("None.zip"));
    // Unlike a note that cannot be read, a missing root does not throw: an archive is still
    // written. The error's text is checked on its own below.
    QHCollectionExporter::exportCollection(m_dir.filePath(QStringLiteral("missing")), archive, everything);
    EXPECT_TRUE(QFile::exists(archive));
    EXPECT_EQ(QHExportError::collectionNotFound().errorDescription(), QStringLiteral("Collection folder not found"));
}
