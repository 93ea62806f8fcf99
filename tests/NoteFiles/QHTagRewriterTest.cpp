/*
 * Checks tag renaming in strings, in the keys of saved tag ranks and in files. A rename starts
 * with renamePattern(), whose pattern and replacement template are used as a pair: replacingTags()
 * applies them to text, and rewriteFile() to a file, where the front matter has to stay in step
 * with the body. renameInFiles() covers a list of paths. The isPrefix flag decides whether tags
 * below the old one, such as #a/x under #a, move too.
 */
#include "QHCore/NoteFiles/QHTagRewriter.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHPlatform/QHRegex.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Two tags that a prefix rename of a changes, then text that must stay: a longer name, a # inside
// a word, a URL fragment, a code span and a # with no name after it.
const QString mixed = QStringLiteral("#a #a/x #ab x#a https://e.com/p#a `#a` C#");

QString renamed(const QString &body, const QString &from, const QString &to, bool isPrefix)
{
    const auto rename = QHTagRewriter::renamePattern(from, to, isPrefix);
    return QHTagRewriter::replacingTags(body, QHRegex(rename.pattern), rename.replacementTemplate);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

} // namespace

TEST(TagRewriter, RenameTouchesOnlyWhatReadsAsATag)
{
    EXPECT_EQ(renamed(mixed, QStringLiteral("a"), QStringLiteral("b"), true),
        QStringLiteral("#b #b/x #ab x#a https://e.com/p#a `#a` C#"));
    EXPECT_EQ(renamed(mixed, QStringLiteral("a"), QStringLiteral("b"), false),
        QStringLiteral("#b #a/x #ab x#a https://e.com/p#a `#a` C#"));
    // Fenced code keeps its text; the new path is inserted literally.
    EXPECT_EQ(renamed(QStringLiteral("#a\n```\n#a\n```\n#a"), QStringLiteral("a"), QStringLiteral("c$1"), false),
        QStringLiteral("#c$1\n```\n#a\n```\n#c$1"));
    // A path with pattern characters matches only itself.
    EXPECT_EQ(renamed(QStringLiteral("#a-b #aab"), QStringLiteral("a-b"), QStringLiteral("z"), false),
        QStringLiteral("#z #aab"));
}

TEST(TagRewriter, RemovingAllTagsLeavesLookalikes)
{
    // The pattern alone would also match in x#a, the URL, the code span and #123; replacingTags()
    // is what keeps those. The optional space goes with its tag, so " #ff0000 #tag" leaves nothing
    // behind, while the space before x#a stays.
    const QHRegex all(QStringLiteral(" ?#[\\p{L}\\p{N}\\-/]+"));
    EXPECT_EQ(QHTagRewriter::replacingTags(mixed, all, QString()), QStringLiteral(" x#a https://e.com/p#a `#a` C#"));
    // "#123" never reads as a tag; "#ff0000" does, as it does in the index.
    EXPECT_EQ(QHTagRewriter::replacingTags(QStringLiteral("issue #123 and #ff0000 #tag"), all, QString()),
        QStringLiteral("issue #123 and"));
}

TEST(TagRewriter, KeysCollisionsAndPrefixes)
{
    // A key changes when it equals the old path or continues it with a slash, so ab is left alone.
    const auto transform = QHTagRewriter::rankKeyTransform(QStringLiteral("a"), QStringLiteral("b"));
    EXPECT_EQ(transform(QStringLiteral("a")), QStringLiteral("b"));
    EXPECT_EQ(transform(QStringLiteral("a/x/y")), QStringLiteral("b/x/y"));
    EXPECT_EQ(transform(QStringLiteral("ab")), QStringLiteral("ab"));

    // Renaming a to b turns a into b and a/x into b/x, and both names are already taken. The entry
    // c plays no part.
    const QStringList existing { QStringLiteral("b/x"), QStringLiteral("a"), QStringLiteral("a/x"), QStringLiteral("b"),
        QStringLiteral("c") };
    EXPECT_EQ(QHTagRewriter::collisions(QStringLiteral("a"), QStringLiteral("b"), existing),
        (QStringList { QStringLiteral("b"), QStringLiteral("b/x") }));
    EXPECT_TRUE(QHTagRewriter::collisions(QStringLiteral("a"), QStringLiteral("d"), existing).isEmpty());
    // Renaming into one's own subtree collides with nothing that is itself renamed.
    EXPECT_TRUE(
        QHTagRewriter::collisions(QStringLiteral("a"), QStringLiteral("a/x"), { QStringLiteral("a") }).isEmpty());

    // A tag is a prefix when another lies below it: a has a/x, c has nothing, and ab is a
    // different tag, not a child of a.
    EXPECT_TRUE(QHTagRewriter::isPrefix(QStringLiteral("a"), existing));
    EXPECT_FALSE(QHTagRewriter::isPrefix(QStringLiteral("c"), existing));
    EXPECT_FALSE(QHTagRewriter::isPrefix(QStringLiteral("a"), { QStringLiteral("ab") }));
}

TEST(TagRewriter, RewritesOneFileKeepingIdentities)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Plan.md"));
    QHFileFrontMatter frontMatter;
    frontMatter.id = QUuid::createUuid();
    frontMatter.created = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);
    frontMatter.title = QStringLiteral("Old");
    // The rename alters the line of the first task, so the id checks below cover both a changed
    // and an unchanged task.
    const QString body = QStringLiteral("Intro #a\n- [ ] call #a/x\n- [ ] plain\n");
    const auto tasks = QHFileFrontMatter::deriveTaskEntries(body, {});
    ASSERT_EQ(tasks.size(), 2);
    frontMatter.taskEntries = tasks;
    // Keys a and a/x become b and b/x but keep their ranks m and n; z is outside the rename and
    // stays whole.
    frontMatter.tagRanks = { { QStringLiteral("a"), QStringLiteral("m") },
        { QStringLiteral("a/x"), QStringLiteral("n") }, { QStringLiteral("z"), QStringLiteral("o") } };
    writeAll(path, frontMatter.serialize(body, QHCollectionMode::quillhive).toUtf8());

    const auto rename = QHTagRewriter::renamePattern(QStringLiteral("a"), QStringLiteral("b"), true);
    const auto hash = QHTagRewriter::rewriteFile(path, QHRegex(rename.pattern), rename.replacementTemplate,
        QHTagRewriter::rankKeyTransform(QStringLiteral("a"), QStringLiteral("b")));
    ASSERT_TRUE(hash.has_value());

    const auto document = QHFileFrontMatter::parseDocument(QString::fromUtf8(readAll(path)));
    EXPECT_EQ(document.body, QStringLiteral("Intro #b\n- [ ] call #b/x\n- [ ] plain\n"));
    EXPECT_EQ(document.frontMatter.id, frontMatter.id);
    // The title follows the file name Plan.md, not the "Old" set above.
    EXPECT_EQ(document.frontMatter.title, QStringLiteral("Plan"));
    // The returned hash covers the new body only, without the front matter.
    EXPECT_EQ(*hash, QHFileFrontMatter::computeContentHash(document.body));
    EXPECT_EQ(document.frontMatter.tagRanks,
        (QMap<QString, QString> { { QStringLiteral("b"), QStringLiteral("m") },
            { QStringLiteral("b/x"), QStringLiteral("n") }, { QStringLiteral("z"), QStringLiteral("o") } }));
    ASSERT_EQ(document.frontMatter.taskEntries.size(), 2);
    EXPECT_EQ(document.frontMatter.taskEntries[0].id, tasks[0].id);
    EXPECT_EQ(document.frontMatter.taskEntries[1].id, tasks[1].id);

    // No tag to change, or a file that is not UTF-8: nothing is written.
    const QByteArray written = readAll(path);
    // The first rewrite left no #a, so the same pattern finds nothing and no hash is returned.
    EXPECT_FALSE(QHTagRewriter::rewriteFile(path, QHRegex(rename.pattern), rename.replacementTemplate));
    EXPECT_EQ(readAll(path), written);
    const QString broken = dir.filePath(QStringLiteral("Broken.md"));
    // The bytes ff and fe never occur in UTF-8. The #a before them would match, so it is the
    // encoding that stops the rewrite; decoding and writing back would lose these bytes.
    writeAll(broken, QByteArray("#a \xff\xfe"));
    EXPECT_FALSE(QHTagRewriter::rewriteFile(broken, QHRegex(rename.pattern), rename.replacementTemplate));
    EXPECT_EQ(readAll(broken), QByteArray("#a \xff\xfe"));
}

TEST(TagRewriter, RenameInFilesReportsOnlyRewrittenFiles)
{
    QTemporaryDir dir;
    QHFileFrontMatter frontMatter;
    frontMatter.id = QUuid::createUuid();
    frontMatter.created = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);
    const QString tagged = dir.filePath(QStringLiteral("One.md"));
    const QString other = dir.filePath(QStringLiteral("Two.md"));
    writeAll(tagged, frontMatter.serialize(QStringLiteral("#a"), QHCollectionMode::quillhive).toUtf8());
    writeAll(other, frontMatter.serialize(QStringLiteral("#ab"), QHCollectionMode::quillhive).toUtf8());
    const auto hashes
        = QHTagRewriter::renameInFiles({ tagged, other }, QStringLiteral("a"), QStringLiteral("b"), false);
    EXPECT_EQ(hashes.keys(), QStringList { tagged });
    EXPECT_EQ(hashes.value(tagged), QHFileFrontMatter::computeContentHash(QStringLiteral("#b")));
}

TEST(TagRewriter, ARenameChangesOnlyTheLinesWithTheTag)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Plan.md"));
    QHFileFrontMatter frontMatter;
    frontMatter.id = QUuid::createUuid();
    frontMatter.created = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);
    // The CRLF line ends and the two-space indent are details that a rewrite would change if it
    // normalised the whole document.
    const QString body = QStringLiteral("- plan #a\r\n  - nested\r\n- other\r\n");
    writeAll(
        path, frontMatter.serialize(body, QHCollectionMode::quillhive, QStringLiteral("\r\n"), std::nullopt).toUtf8());

    const auto rename = QHTagRewriter::renamePattern(QStringLiteral("a"), QStringLiteral("b"), true);
    ASSERT_TRUE(QHTagRewriter::rewriteFile(path, QHRegex(rename.pattern), rename.replacementTemplate, {}));
    const QByteArray written = readAll(path);
    EXPECT_TRUE(written.endsWith("\r\n---\r\n- plan #b\r\n  - nested\r\n- other\r\n")) << written.constData();
    // Equal counts mean that no line feed stands without its carriage return, in the front matter
    // as well as the body.
    EXPECT_EQ(written.count("\r\n"), written.count('\n'));
}
