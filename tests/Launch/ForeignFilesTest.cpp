#include "Quillhive/Launch/QHForeignFiles.h"

#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QStringList reported(const QList<QHForeignFiles::File> &files)
{
    QStringList lines;
    for (const QHForeignFiles::File &file : files)
        lines.append(file.relativePath + (file.isImportable ? QStringLiteral(" importable") : QStringLiteral(" clutter")));
    return lines;
}

} // namespace

TEST(ForeignFiles, ScanReportsTextAndClutterButNotNotesOrOurOwnFiles)
{
    QTemporaryDir root;
    const auto write = [&](const char *path, const QByteArray &bytes) { QHTest::writeFile(root.filePath(QString::fromUtf8(path)), bytes); };
    write("Note.md", "note");
    write("Board.canvas", "{}");
    write("Inbox/list.txt", "milk\neggs");
    write("photo.jpg", "jpg");
    write("Dated.txt", "---\nid: 1\n---\nbody");
    write("Broken.text", "  ---\nnot: [closed");
    write("Latin1.txt", "caf\xe9");
    write(".DS_Store", "ds");
    write(".attachments/x.txt", "x");
    write(".config/settings.txt", "x");
    write(".trash/old.txt", "old");
    write(".daily/2026-01-01.md", "day");
    write(".daily/stray.pdf", "pdf");
    write("Ignored.txt", "x");
    write("Kept.md", "note");

    const QHForeignFiles::Scan scan = QHForeignFiles::scan(root.path(),
        { QStringLiteral("Ignored.txt"), QStringLiteral("Kept.md"), QStringLiteral("Gone.txt") });
    QStringList lines = reported(scan.files);
    lines.sort();
    EXPECT_EQ(lines,
        (QStringList { QStringLiteral(".daily/stray.pdf clutter"), QStringLiteral(".trash/old.txt importable"),
            QStringLiteral("Inbox/list.txt importable"), QStringLiteral("Latin1.txt importable"),
            QStringLiteral("photo.jpg clutter") }));
    EXPECT_EQ(scan.stillIgnored, (QSet<QString> { QStringLiteral("Ignored.txt"), QStringLiteral("Kept.md") }));
    EXPECT_TRUE(scan.ignoredSetShrank);
    const auto list = std::find_if(scan.files.begin(), scan.files.end(),
        [](const QHForeignFiles::File &file) { return file.relativePath == QLatin1String("Inbox/list.txt"); });
    ASSERT_NE(list, scan.files.end());
    EXPECT_EQ(list->filename, QStringLiteral("list.txt"));

    EXPECT_TRUE(QHForeignFiles::scan(root.filePath(QStringLiteral("missing")), {}).files.isEmpty());
}

TEST(ForeignFiles, NoticeListsEightOfEachKindAndCountsTheRest)
{
    QList<QHForeignFiles::File> files;
    for (int i = 1; i <= 10; ++i)
        files.append({ {}, QStringLiteral("t%1.txt").arg(i), QStringLiteral("t%1.txt").arg(i), true });
    files.append({ {}, QStringLiteral("photo.jpg"), QStringLiteral("photo.jpg"), false });
    const QString text = QHForeignFiles::alertText(files);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Unrecognised files were found in your Quillhive folder.\n\nText files that "
                                               "can be imported (10):\n  1. t1.txt\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\n  8. t8.txt\n  \u2026and 2 more.\n\nNon-text files that do not belong (1):\n  1. photo.jpg")));
    EXPECT_FALSE(text.contains(QStringLiteral("t9.txt")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("Consider moving them out of the Quillhive folder to avoid clutter.")));
    EXPECT_EQ(QHForeignFiles::alertButtons(files),
        (QStringList { QStringLiteral("Import Text Files"), QStringLiteral("Ignore All"), QStringLiteral("Remind Me Later") }));
    EXPECT_EQ(QHForeignFiles::alertButtons({ files.last() }),
        (QStringList { QStringLiteral("Ignore All"), QStringLiteral("Remind Me Later") }));
    EXPECT_FALSE(QHForeignFiles::alertText({ files.first() }).contains(QStringLiteral("Non-text")));
}

TEST(ForeignFiles, IgnoredPathsAreKeptInTheSettings)
{
    QHForeignFiles::saveIgnored({});
    QHForeignFiles::ignore({ { {}, QStringLiteral("a.txt"), QStringLiteral("a.txt"), true },
        { {}, QStringLiteral("b/c.jpg"), QStringLiteral("c.jpg"), false } });
    EXPECT_EQ(QHForeignFiles::ignored(), (QSet<QString> { QStringLiteral("a.txt"), QStringLiteral("b/c.jpg") }));
}
