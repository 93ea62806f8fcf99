/*
 * Pins down path handling that works on text, such as containment, cleaning and package names, and
 * the one operation here that needs a real folder with a symbolic link in it. The expectations
 * centre on the edges where a plain prefix or suffix comparison would answer wrongly.
 */
#include "QHPlatform/QHPath.h"

#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(Path, ContainmentComparesWholeComponents)
{
    struct Case {
        const char *path;
        const char *root;
        bool inside;
    };
    // "/AB" begins with the characters of "/A" but is another component, so it is outside, as
    // "/A/Bee" is outside "/A/B". A trailing slash on the root changes nothing, and a root counts
    // as inside itself.
    const Case cases[] = {
        { "/A", "/A", true },
        { "/A/B", "/A", true },
        { "/A/B/note.md", "/A/B", true },
        { "/AB", "/A", false },
        { "/A/Bee/note.md", "/A/B", false },
        { "/A", "/A/B", false },
        { "/anything", "/", true },
        { "/A/B", "/A/", true },
        { "/A", "", false },
    };
    for (const Case &c : cases)
        EXPECT_EQ(QHPath::isSameOrInside(QString::fromUtf8(c.path), QString::fromUtf8(c.root)), c.inside)
            << c.path << " in " << c.root;
}

TEST(Path, StandardizedExpandsTildeAndDropsDotsAndTrailingSlashes)
{
    const QString home = QHTest::homeDir();
    EXPECT_EQ(QHPath::standardized(QStringLiteral("~")), home);
    EXPECT_EQ(QHPath::standardized(QStringLiteral("~/Notes/")), home + QStringLiteral("/Notes"));
    EXPECT_EQ(QHPath::standardized(QStringLiteral("/a/./b/../c//")), QStringLiteral("/a/c"));
    EXPECT_EQ(QHPath::standardized(QStringLiteral("/")), QStringLiteral("/"));
    // A tilde stands for the home folder only as the whole first component; in the middle of a
    // path, or followed by a name, it stays as written.
    EXPECT_EQ(QHPath::standardized(QStringLiteral("/x/~/y")), QStringLiteral("/x/~/y"));
    EXPECT_EQ(QHPath::standardized(QStringLiteral("~other/y")), QStringLiteral("~other/y"));
}

TEST(Path, ResolvingSymlinksFollowsLinksInTheExistingPart)
{
    QTemporaryDir dir;
    // The temporary folder may itself lie behind a link, so the expected path starts from its
    // canonical form; otherwise the comparisons below could fail on the prefix.
    const QString real = QDir(dir.path()).canonicalPath() + QStringLiteral("/real");
    ASSERT_TRUE(QDir().mkpath(real + QStringLiteral("/sub")));
    ASSERT_TRUE(QFile::link(real, dir.path() + QStringLiteral("/link")));

    EXPECT_EQ(QHPath::resolvingSymlinks(dir.path() + QStringLiteral("/link/sub/")), real + QStringLiteral("/sub"));
    EXPECT_EQ(QHPath::resolvingSymlinks(dir.path() + QStringLiteral("/link/new/note.md")),
        real + QStringLiteral("/new/note.md"))
        << "a file that does not exist yet still resolves through its folder";
    EXPECT_EQ(QHPath::resolvingSymlinks(QStringLiteral("/no-such-root/x/../y")), QStringLiteral("/no-such-root/y"));
}

TEST(Path, PackagesAreRecognisedByName)
{
    for (const char *name : { "Draft.textbundle", "Draft.TEXTPACK", "Outline.biked", "Page.htmld", "Tool.app" })
        EXPECT_TRUE(QHPath::isPackageName(QString::fromUtf8(name))) << name;
    // A dot without a name before it, a bare extension without a dot, and a package extension that
    // is not the last one do not count.
    for (const char *name : { "Notes", ".app", "textbundle", "Draft.textbundle.bak" })
        EXPECT_FALSE(QHPath::isPackageName(QString::fromUtf8(name))) << name;
}
