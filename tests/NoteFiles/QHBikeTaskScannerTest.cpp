/*
 * Checks the outline scanner from the whole folder down to single strings. The folder test turns
 * its result into text through dump and compares that with a stored file; dump takes out what
 * changes from run to run, namely the temporary folder's path and the dates near today. Other
 * tests feed one outline in as bytes and look at the entries in row order, or call the helpers
 * that flatten inline markup and change an entry's status.
 */
#include "QHCore/NoteFiles/QHBikeTaskScanner.h"

#include "tests/support/QHOutlineFolderFixture.h"

#include <gtest/gtest.h>

namespace {

constexpr qint64 limit = 5'242'880;

// The scan as text, paths from the folder's root and due dates as the fixture writes them.
QString dump(const QHBikeFolderScan &scan, const QString &root)
{
    // Relative paths keep the name of the temporary folder out of the text.
    const auto relative = [&](const QString &path) { return QDir(root).relativeFilePath(path); };
    const auto relatives = [&](const QStringList &paths) {
        QStringList out;
        for (const QString &path : paths)
            out.append(relative(path));
        return out.join(u", ");
    };
    QString text;
    for (const QHBikeTaskEntry &entry : scan.entries) {
        QStringList attributes;
        for (auto it = entry.attributes.cbegin(); it != entry.attributes.cend(); ++it)
            attributes.append(it.key() + u'=' + it.value());
        // The line number needs an arg call of its own between the two that take strings. The last
        // call fills %4 to %9 in one pass, so a percent sign with a digit inside a row's text is
        // not taken for a place to fill.
        text += QStringLiteral("%1 #%2 line %3 [%4] %5 task=%6 {%7} done=%8 under %9\n")
                    .arg(relative(entry.fileURL), entry.bikeRowID.value_or(QStringLiteral("-")))
                    .arg(entry.lineIndex)
                    .arg(entry.status, entry.text, entry.isTask ? QStringLiteral("yes") : QStringLiteral("no"),
                        attributes.join(u' '), entry.legacyDoneDate.value_or(QStringLiteral("-")),
                        entry.ancestorPath.join(QStringLiteral(" > ")));
    }
    text += QStringLiteral("scanned %1\n").arg(scan.scannedFiles);
    text += QStringLiteral("failed: %1\n").arg(relatives(scan.failedFiles));
    text += QStringLiteral("dataless: %1\n").arg(relatives(scan.skippedDataless));
    text += QStringLiteral("packages: %1\n").arg(relatives(scan.scannedPackages));
    // Sorted as text, so that the line does not depend on the order in which rootIDs is walked.
    QStringList roots;
    for (auto it = scan.rootIDs.cbegin(); it != scan.rootIDs.cend(); ++it)
        roots.append(relative(it.key()) + u'=' + it.value());
    roots.sort();
    text += QStringLiteral("roots: %1\n").arg(roots.join(QStringLiteral(", ")));
    // The fixture's due dates move with the current day. Fixed words in their place let the stored
    // dump match tomorrow as well.
    return text.replace(QHOutlineFolderFixture::day(-1), QStringLiteral("YESTERDAY"))
        .replace(QHOutlineFolderFixture::day(0), QStringLiteral("TODAY"))
        .replace(QHOutlineFolderFixture::day(5), QStringLiteral("LATER"));
}

} // namespace

// Hidden folders, links out, the pipe, a package without text and packages' insides are all left
// out or listed as failed; the rest gives one record per task or attributed row.
TEST(QHBikeTaskScanner, ScansTheFixtureFolderAsTheGoldenDumpSays)
{
    QHOutlineFolderFixture::Folder folder;
    QHOutlineFolderFixture::make(folder);
    const QHBikeFolderScan scan = QHBikeTaskScanner::scanFolder(folder.root, limit);
    EXPECT_EQ(dump(scan, folder.root).toStdString(), QHTest::readFixture(QStringLiteral("OutlineFolder.scan.txt")).toStdString());
}

TEST(QHBikeTaskScanner, AnOutlineOverTheSizeLimitIsListedAsFailedUnread)
{
    QTemporaryDir temp;
    QHTest::writeFile(temp.filePath(QStringLiteral("big.bike")), QHTest::readFile(QHTest::fixturePath(QStringLiteral("OutlineFolder/more.bike"))));
    // more.bike is larger than 100 bytes, so it is turned away: it stands in failedFiles, adds
    // nothing to scannedFiles and gives no root id.
    const QHBikeFolderScan scan = QHBikeTaskScanner::scanFolder(temp.path(), 100);
    // failedFiles holds standardised paths, and the temporary folder's own path may be spelled
    // differently.
    EXPECT_EQ(scan.failedFiles, QStringList { QHBikeTaskScanner::standardisedPath(temp.filePath(QStringLiteral("big.bike"))) });
    EXPECT_EQ(scan.scannedFiles, 0);
    EXPECT_TRUE(scan.rootIDs.isEmpty());
}

TEST(QHBikeTaskScanner, RowsOfOneOutline)
{
    const QByteArray outline = "<html><body><ul id=\"r\">"
                               "<li id=\"a\"><p>Top</p><ul>"
                               "<li id=\"b\" data-type=\"task\"><p>First</p></li>"
                               "<li id=\"c\" data-type=\"task\"><p>Second</p></li>"
                               "<li id=\"e\"><p></p><ul><li id=\"f\" data-type=\"task\"><p>Deep</p></li></ul></li>"
                               "<li id=\"g\" data-status=\"waiting\"><p>Plain with <a href=\"x\">link</a></p></li>"
                               "</ul></li>"
                               "<li id=\"k\" data-type=\"heading\" data-flagged=\"1\"><p>Flagged head</p></li>"
                               "<li id=\"n\" data-type=\"ordered\" data-priority=\"2\"><p>Numbered</p></li>"
                               "</ul></body></html>";
    const QList<QHBikeTaskEntry> entries = QHBikeTaskScanner::tasks(outline, QStringLiteral("/o.bike"));
    // Eight rows give six entries, in document order: b, c, f, g, k, n. The rows a and e are no
    // tasks and carry no data attribute, so they yield none, though a still serves as an ancestor.
    ASSERT_EQ(entries.size(), 6);
    // A sibling replaces its predecessor on the stack; an empty row is never an ancestor.
    EXPECT_EQ(entries[1].ancestorPath, QStringList { QStringLiteral("Top") });
    EXPECT_EQ(entries[2].bikeRowID, QStringLiteral("f"));
    EXPECT_EQ(entries[2].ancestorPath, QStringList { QStringLiteral("Top") });
    // Any word of data-status is a plain row's status; inline markup stays in the text.
    EXPECT_FALSE(entries[3].isTask);
    EXPECT_EQ(entries[3].status, QStringLiteral("waiting"));
    EXPECT_EQ(entries[3].text, QStringLiteral("Plain with [link](x)"));
    // Heading marks and list numbers are no part of the text.
    EXPECT_EQ(entries[4].text, QStringLiteral("Flagged head"));
    // flagged() hands out the attribute's text as it stands, not a boolean.
    EXPECT_EQ(entries[4].flagged(), QStringLiteral("1"));
    EXPECT_EQ(entries[5].text, QStringLiteral("Numbered"));
    // Bytes that are no outline give an empty list, not an error.
    EXPECT_TRUE(QHBikeTaskScanner::tasks("not an outline", QStringLiteral("/x.bike")).isEmpty());
}

// A picture leaves its alternative text and a link its label, while the address goes. A wiki link
// leaves the part after the bar, or the name if there is no bar. Stars between digits, as in
// 2*3*4, are not emphasis and stay.
TEST(QHBikeTaskScanner, FlatteningInlineMarkup)
{
    // The last two pairs differ on purpose: blanks around a text are trimmed, but a text of
    // nothing but blanks comes back unchanged.
    const QList<std::pair<QString, QString>> cases {
        { QStringLiteral("See ![a cat](cat.png) and [the site](https://x.org)"), QStringLiteral("See a cat and the site") },
        { QStringLiteral("[[Plan|the plan]] and [[Notes]]"), QStringLiteral("the plan and Notes") },
        { QStringLiteral("**bold** ~~gone~~ `code` *soft*"), QStringLiteral("bold gone code soft") },
        { QStringLiteral("2*3*4 stays"), QStringLiteral("2*3*4 stays") },
        { QStringLiteral("   "), QStringLiteral("   ") },
        { QStringLiteral("  padded  "), QStringLiteral("padded") },
    };
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(QHBikeTaskScanner::flatteningInlineMarkup(input).toStdString(), expected.toStdString()) << input.toStdString();
}

// In a plain row, status and the data-status attribute mirror each other, whichever of the two is
// set. In a task row they are independent. Both calls return a changed copy and leave the record
// itself alone, which is why plain can be used again and again here.
TEST(QHBikeTaskScanner, RecordUpdatesKeepStatusAndDataStatusInStep)
{
    QHBikeTaskEntry plain;
    plain.attributes.insert(QStringLiteral("data-status"), QStringLiteral("waiting"));
    plain.status = QStringLiteral("waiting");
    // An empty status takes the attribute away instead of leaving it with an empty value.
    EXPECT_FALSE(plain.withStatus(QString()).attributes.contains(QStringLiteral("data-status")));
    EXPECT_EQ(plain.settingAttribute(QStringLiteral("data-status"), QStringLiteral("now")).status, QStringLiteral("now"));
    EXPECT_EQ(plain.settingAttribute(QStringLiteral("data-status"), std::nullopt).status, QString());

    QHBikeTaskEntry task = plain;
    task.isTask = true;
    // Done is the task's own state here, so data-status keeps its waiting.
    EXPECT_EQ(task.withStatus(QStringLiteral("done")).attributes, task.attributes);
    // The other direction: removing the attribute does not touch a task's status.
    EXPECT_EQ(task.settingAttribute(QStringLiteral("data-status"), std::nullopt).status, QStringLiteral("waiting"));
}
