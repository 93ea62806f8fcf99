#include "QHCore/Export/QHCollectionExporter.h"

#include "tests/support/QHTestDates.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const QHExportOptions everything(true, true);

// Runs a program and gives its standard output; a failure to start or a non-zero status fails
// the calling test.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

QStringList entries(const QString &archive)
{
    QStringList names = run(QStringLiteral("unzip"), { QStringLiteral("-Z1"), archive }).split(u'\n', Qt::SkipEmptyParts);
    names.sort();
    return names;
}

QString entryText(const QString &archive, const QString &entry)
{
    return run(QStringLiteral("unzip"), { QStringLiteral("-p"), archive, entry });
}

class CollectionExport : public ::testing::Test {
protected:
    void write(const QString &relative, const QByteArray &bytes) { QHTest::writeFile(collection(relative), bytes); }
    QString collection(const QString &relative = {}) const
    {
        return relative.isEmpty() ? m_dir.filePath(QStringLiteral("Notes")) : m_dir.filePath(QStringLiteral("Notes/") + relative);
    }
    QString output(const QString &name) const { return m_out.filePath(name); }

    QTemporaryDir m_dir;
    QTemporaryDir m_out;
};

} // namespace

TEST(ExportName, CollectionNameOrTheApplicationsBeforeTheLocalStamp)
{
    const QHScopedTimeZone zone("Europe/Berlin");
    const QDateTime at(QDate(2025, 3, 7), QTime(13, 5), Qt::UTC);
    EXPECT_EQ(QHCollectionExporter::defaultExportName(QStringLiteral("Inbox"), at), QStringLiteral("Inbox Export 2025-03-07 1405"));
    EXPECT_EQ(QHCollectionExporter::defaultExportName(std::nullopt, at), QStringLiteral("Quillhive Export 2025-03-07 1405"));
    EXPECT_EQ(QHCollectionExporter::defaultExportName(QString(), at), QStringLiteral(" Export 2025-03-07 1405"));
}

TEST(ExportFrontMatter, OnlyAClosedLeadingBlockIsRemoved)
{
    const struct {
        const char *text;
        const char *expected;
    } cases[] = {
        { "---\ntitle: A\n---\n\nBody\nmore", "Body\nmore" },
        { " --- \ntitle: A\n\t---\nBody", "Body" },
        { "---\ntitle: A\nBody", "---\ntitle: A\nBody" },
        { "\n---\ntitle: A\n---\nBody", "\n---\ntitle: A\n---\nBody" },
        { "---\ntitle: A\n---\n", "" },
        { "---\r\ntitle: A\r\n---\r\n\r\nOne\r\nTwo", "One\r\nTwo" },
        { "---\u2028a\u2028---\u2029Body", "Body" },
        { "No front matter", "No front matter" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(QHCollectionExporter::removingFrontMatter(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

TEST(ExportLinks, AttachmentTargetsPointIntoTheArchive)
{
    const QSet<QString> names { QStringLiteral("photo.png"), QStringLiteral("spec.pdf"), QStringLiteral("My Photo.png"),
        QStringLiteral("sub/scan.pdf") };
    const struct {
        const char *text;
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
    EXPECT_EQ(QHCollectionExporter::rewritingAttachmentLinks(QStringLiteral("![x](photo.png)"), {}, 0),
        QStringLiteral("![x](photo.png)"));
}

TEST_F(CollectionExport, ArchiveHoldsCleanNotesDailyNotesAndAttachments)
{
    write(QStringLiteral("Plan.md"), "---\ntitle: Plan\n---\n\nSee ![p](.attachments/photo.png)\n");
    write(QStringLiteral("Board.canvas"), "{}");
    write(QStringLiteral("picture.jpg"), "jpg");
    write(QStringLiteral("Sub/Inner.md"), "inner");
    write(QStringLiteral(".hidden.md"), "hidden");
    write(QStringLiteral(".trash/Gone.md"), "gone");
    write(QStringLiteral(".daily/2025-03-07.MD"), "![p](.attachments/photo.png)");
    write(QStringLiteral(".daily/list.txt"), "text");
    write(QStringLiteral(".daily/board.canvas"), "{}");
    write(QStringLiteral(".attachments/photo.png"), "png");
    write(QStringLiteral(".attachments/.DS_Store"), "ds");
    write(QStringLiteral(".attachments/sub/scan.pdf"), "pdf");
    write(QStringLiteral(".attachments/.trash/old.png"), "old");
    write(QStringLiteral(".attachments/.views/v.json"), "{}");

    QList<QHExportProgress> reports;
    const QString archive = output(QStringLiteral("Notes.zip"));
    EXPECT_EQ(QHCollectionExporter::exportCollection(
                  collection(), archive, everything, [&](const QHExportProgress &p) { reports.append(p); }),
        archive);

    run(QStringLiteral("unzip"), { QStringLiteral("-tq"), archive });
    run(QStringLiteral("python3"),
        { QStringLiteral("-c"), QStringLiteral("import sys, zipfile; sys.exit(zipfile.ZipFile(sys.argv[1]).testzip() is not None)"),
            archive });
    EXPECT_EQ(entries(archive),
        (QStringList { QStringLiteral("Board.canvas"), QStringLiteral("Plan.md"), QStringLiteral("attachments/.DS_Store"),
            QStringLiteral("attachments/photo.png"), QStringLiteral("attachments/sub/scan.pdf"),
            QStringLiteral("daily/2025-03-07.MD") }));
    EXPECT_EQ(entryText(archive, QStringLiteral("Plan.md")), QStringLiteral("See ![p](attachments/photo.png)\n"));
    EXPECT_EQ(entryText(archive, QStringLiteral("daily/2025-03-07.MD")), QStringLiteral("![p](../attachments/photo.png)"));
    EXPECT_EQ(entryText(archive, QStringLiteral("attachments/sub/scan.pdf")), QStringLiteral("pdf"));

    ASSERT_EQ(reports.size(), 6);
    EXPECT_EQ(reports.last().filesProcessed, 6);
    EXPECT_EQ(reports.last().totalFiles, 6);
    EXPECT_DOUBLE_EQ(reports.first().fraction(), 1.0 / 6.0);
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
    EXPECT_EQ(entries(archive), QStringList { QStringLiteral("Plan.md") });
    EXPECT_EQ(entryText(archive, QStringLiteral("Plan.md")), QStringLiteral("![p](.attachments/photo.png)"));
}

TEST_F(CollectionExport, SeveralCollectionsEachInAFolderOfItsName)
{
    write(QStringLiteral("Plan.md"), "![p](photo.png)");
    write(QStringLiteral(".attachments/photo.png"), "png");
    QDir().mkpath(m_dir.filePath(QStringLiteral("Empty")));
    QStringList seen;
    const QString archive = output(QStringLiteral("All.zip"));
    QHCollectionExporter::exportAllCollections(
        { { QStringLiteral("Work"), collection() }, { QStringLiteral("Home"), m_dir.filePath(QStringLiteral("Empty")) } },
        archive, everything, [&](const QHExportProgress &p) {
            seen.append(p.currentFile + QStringLiteral(" %1/%2").arg(p.filesProcessed).arg(p.totalFiles));
        });
    EXPECT_EQ(seen, (QStringList { QStringLiteral("Work/Plan.md 1/2"), QStringLiteral("Work/attachments/photo.png 2/2") }));
    EXPECT_EQ(entries(archive),
        (QStringList { QStringLiteral("Home/"), QStringLiteral("Work/"), QStringLiteral("Work/Plan.md"),
            QStringLiteral("Work/attachments/photo.png") }));
    EXPECT_EQ(entryText(archive, QStringLiteral("Work/Plan.md")), QStringLiteral("![p](attachments/photo.png)"));
}

TEST_F(CollectionExport, AFailureMidwayLeavesNoArchiveAndKeepsTheEarlierOne)
{
    write(QStringLiteral("A.md"), "a");
    write(QStringLiteral("B.md"), "b\xff\xfe not text");
    const QString archive = output(QStringLiteral("Notes.zip"));
    QHTest::writeFile(archive, "earlier");
    EXPECT_THROW(QHCollectionExporter::exportCollection(collection(), archive, everything), QHError);
    EXPECT_EQ(QHTest::readFile(archive), QByteArray("earlier"));
    EXPECT_EQ(QDir(m_out.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("Notes.zip") });
}

TEST_F(CollectionExport, AnUnreadableAttachmentStopsTheExportTheSameWay)
{
    write(QStringLiteral("B.md"), "b");
    const QString archive = output(QStringLiteral("Notes.zip"));
    write(QStringLiteral(".attachments/locked.png"), "png");
    ASSERT_EQ(::chmod(QFile::encodeName(collection(QStringLiteral(".attachments/locked.png"))).constData(), 0), 0);
    if (QFile(collection(QStringLiteral(".attachments/locked.png"))).open(QIODevice::ReadOnly))
        GTEST_SKIP() << "running with rights that read any file";
    EXPECT_THROW(QHCollectionExporter::exportCollection(collection(), archive, everything), QHError);
    EXPECT_EQ(QDir(m_out.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("Notes.zip") });
}

TEST_F(CollectionExport, AMissingCollectionFolderGivesAnEmptyArchive)
{
    const QString archive = output(QStringLiteral("None.zip"));
    QHCollectionExporter::exportCollection(m_dir.filePath(QStringLiteral("missing")), archive, everything);
    EXPECT_TRUE(QFile::exists(archive));
    EXPECT_EQ(QHExportError::collectionNotFound().errorDescription(), QStringLiteral("Collection folder not found"));
}
