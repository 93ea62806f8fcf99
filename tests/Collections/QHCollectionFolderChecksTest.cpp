/*
 * Lays out folders on disk and checks which of them QHCollectionStore turns down as a notes
 * collection, and why. The fixture supplies a temporary directory, Layout fills a folder inside
 * it, and validateFolder is asked about its path; an empty optional means the folder is accepted.
 * Most tests are tables of cases whose name or path is printed on failure together with the
 * message from shown. The tables also fix the order of precedence when several reasons apply. The
 * remaining tests cover the wording of the rejections and the detectors for other applications.
 */
#include "QHCore/Collections/QHCollectionStore.h"

#include "tests/support/QHCollectionTestFiles.h"
#include "tests/support/QHTestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace QHCollectionTest;
using Rejection = QHCollectionStore::FolderRejection;

namespace {

// Turns a result into readable text for failure output, including the case where nothing was
// rejected.
std::string shown(const std::optional<Rejection> &rejection)
{
    return rejection ? QHCollectionStore::rejectionMessage(*rejection).toStdString() : std::string("(accepted)");
}

// A folder laid out for one case: files by relative path, some of them executable or large.
class Layout {
public:
    // Creates the folder at once, so it exists even when a case adds nothing to it. The object
    // holds just the path: copies refer to the same folder, and removing it is left to the
    // temporary directory.
    explicit Layout(const QString &root)
        : m_root(root)
    {
        QDir().mkpath(root);
    }

    // The pattern needs a %1, which is replaced by 0 to count − 1; without it the same file would
    // be written again and again. A count of 3 for "tool%1" gives tool0, tool1 and tool2.
    Layout &files(const QString &pattern, int count, qint64 size = 0, bool executable = false)
    {
        for (int i = 0; i < count; ++i)
            file(pattern.arg(i), size, executable);
        return *this;
    }

    // Creates the parent folders as well, so "d/e/f/g0.txt" needs no preparation. Returning the
    // object lets calls be chained.
    Layout &file(const QString &relative, qint64 size = 0, bool executable = false)
    {
        const QString path = m_root + u'/' + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        // Sparse: the size is what counts, not the blocks behind it.
        file.resize(size);
        file.close();
        // The executable bits are added to the permissions the file already has, so it stays
        // readable and writable.
        if (executable)
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
        return *this;
    }

    // For cases where the presence of a folder matters and not its content.
    Layout &folder(const QString &relative)
    {
        QDir().mkpath(m_root + u'/' + relative);
        return *this;
    }

    QString path() const { return m_root; }

private:
    QString m_root;
};

// GoogleTest builds a new fixture for each test, so every test starts with an empty directory of
// its own, which is deleted when the fixture goes.
class FolderChecks : public ::testing::Test {
protected:
    // The name becomes the folder's name, so it must be unique within a test; otherwise two cases
    // would share their files.
    Layout layout(const char *name) { return Layout(m_dir.path() + u'/' + QString::fromUtf8(name)); }
    QTemporaryDir m_dir;
};

} // namespace

// Under the home folder the refusal applies to the listed folder itself: ~/Documents is refused
// while ~/Documents/Sub is accepted, and likewise for ~/.config and ~/.config/app.
TEST_F(FolderChecks, SystemAndBroadFoldersAreRefusedButNotWhatLiesBelow)
{
    const QString home = QHTest::homeDir();
    // The folders are created first so that the paths in the table exist.
    for (const char *sub : { ".config/app", ".local/share/Trash", ".cache", "Documents/Sub", "Downloads", "Desktop" })
        QDir().mkpath(home + u'/' + QString::fromUtf8(sub));
    // A link must not hide its target: the table expects the rejection to name /usr, not the link.
    ASSERT_TRUE(QFile::link(QStringLiteral("/usr"), m_dir.path() + QStringLiteral("/usr-link")));
    struct Case {
        QString path;
        std::optional<Rejection> expected;
    };
    // The expected path is the cleaned one: "/etc/" is reported as /etc, and the home folder is
    // shortened to ~. Comparing whole rejections checks the kind and this path together.
    const Case cases[] = {
        { QStringLiteral("/"), Rejection::systemPath(QStringLiteral("/")) },
        { QStringLiteral("/usr"), Rejection::systemPath(QStringLiteral("/usr")) },
        { QStringLiteral("/etc/"), Rejection::systemPath(QStringLiteral("/etc")) },
        { QStringLiteral("/proc"), Rejection::systemPath(QStringLiteral("/proc")) },
        { QStringLiteral("/sys"), Rejection::systemPath(QStringLiteral("/sys")) },
        { QStringLiteral("/var"), Rejection::systemPath(QStringLiteral("/var")) },
        { QStringLiteral("/usr/bin"), Rejection::systemPath(QStringLiteral("/usr/bin")) },
        { m_dir.path() + QStringLiteral("/usr-link"), Rejection::systemPath(QStringLiteral("/usr")) },
        { home, Rejection::systemPath(QStringLiteral("~")) },
        { home + u'/', Rejection::systemPath(QStringLiteral("~")) },
        { home + QStringLiteral("/.config"), Rejection::systemPath(QStringLiteral("~/.config")) },
        { home + QStringLiteral("/.cache/"), Rejection::systemPath(QStringLiteral("~/.cache")) },
        { home + QStringLiteral("/.local"), Rejection::systemPath(QStringLiteral("~/.local")) },
        { home + QStringLiteral("/.local/share/Trash"), Rejection::systemPath(QStringLiteral("~/.local/share/Trash")) },
        { home + QStringLiteral("/Documents"), Rejection::broadUserDirectory(QStringLiteral("~/Documents")) },
        { home + QStringLiteral("/Downloads/"), Rejection::broadUserDirectory(QStringLiteral("~/Downloads")) },
        { home + QStringLiteral("/Desktop"), Rejection::broadUserDirectory(QStringLiteral("~/Desktop")) },
        { home + QStringLiteral("/Documents/Sub"), std::nullopt },
        { home + QStringLiteral("/.config/app"), std::nullopt },
    };
    for (const Case &c : cases) {
        const std::optional<Rejection> rejection = QHCollectionStore::validateFolder(c.path);
        EXPECT_EQ(rejection, c.expected) << c.path.toStdString() << ": " << shown(rejection);
    }
    // With a merged /usr, /bin is a link to /usr/bin; either way it is refused.
    const std::optional<Rejection> bin = QHCollectionStore::validateFolder(QStringLiteral("/bin"));
    // The test has to stop here when nothing was rejected, because the next line reads the value.
    ASSERT_TRUE(bin.has_value());
    // Compares the kind alone, since the reported path depends on whether /bin is a link.
    EXPECT_EQ(bin->kind, Rejection::Case::systemPath);
}

// Where several markers are present one reason has to win: Git comes before Node, Xcode before
// Node, Node before Rust, and a Makefile before go.mod.
TEST_F(FolderChecks, SoftwareProjectsAreRecognisedByTheirMarkers)
{
    struct Case {
        const char *name;
        // Paths relative to the folder. ".git/HEAD" also creates the .git folder, and
        // "App.xcodeproj/project.pbxproj" the project bundle.
        QStringList markers;
        Rejection expected;
    };
    const Case cases[] = {
        { "git", { QStringLiteral(".git/HEAD") }, Rejection::isGitRepo() },
        { "git-and-node", { QStringLiteral(".git/HEAD"), QStringLiteral("package.json") }, Rejection::isGitRepo() },
        { "node-and-rust", { QStringLiteral("package.json"), QStringLiteral("Cargo.toml") },
            Rejection::isNodeProject() },
        { "xcode", { QStringLiteral("App.xcodeproj/project.pbxproj"), QStringLiteral("package.json") },
            Rejection::isXcodeProject() },
        { "swift", { QStringLiteral("Package.swift") },
            Rejection::isDevelopmentProject(QStringLiteral("Package.swift")) },
        { "rust", { QStringLiteral("Cargo.toml") }, Rejection::isDevelopmentProject(QStringLiteral("Cargo.toml")) },
        { "python", { QStringLiteral("pyproject.toml") },
            Rejection::isDevelopmentProject(QStringLiteral("Python project")) },
        { "cmake", { QStringLiteral("CMakeLists.txt") },
            Rejection::isDevelopmentProject(QStringLiteral("Makefile/CMake project")) },
        { "go", { QStringLiteral("go.mod"), QStringLiteral("Makefile") },
            Rejection::isDevelopmentProject(QStringLiteral("Makefile/CMake project")) },
    };
    for (const Case &c : cases) {
        Layout folder = layout(c.name);
        // A note in the folder must not outweigh the marker.
        folder.file(QStringLiteral("note.md"));
        for (const QString &marker : c.markers)
            folder.file(marker);
        const std::optional<Rejection> rejection = QHCollectionStore::validateFolder(folder.path());
        // The expected value is wrapped so that both sides are optionals; an accepted folder then
        // fails the comparison instead of being read without a value.
        EXPECT_EQ(rejection, std::optional(c.expected)) << c.name << ": " << shown(rejection);
    }
}

// Pins both sides of the limits: 100 other files pass and 101 do not, 4 executables pass and 5 do
// not. Files other than .md count as others, and that includes .markdown and .txt.
TEST_F(FolderChecks, ContentIsJudgedOnTheFirstItemsExamined)
{
    // 1024 × 1024 bytes, so two files of 300 make the 600 that the size rejection reports.
    constexpr qint64 mebibyte = 1048576;
    struct Case {
        const char *name;
        // Fills the folder for the case; it runs in the loop below, after the folder has been
        // created.
        std::function<void(Layout &)> fill;
        std::optional<Rejection> expected;
    };
    // Several cases need their exact numbers. 60 .markdown and 60 .txt files are too many only if
    // both kinds are added up, to 120. Five executables of 120 MiB also reach 600 MiB, so that
    // case shows which reason is given first. The hidden and packaged files number 150 or more,
    // enough to be refused if they were examined.
    const Case cases[] = {
        { "100 others", [](Layout &l) { l.files(QStringLiteral("file%1.txt"), 100); }, std::nullopt },
        { "101 others", [](Layout &l) { l.files(QStringLiteral("file%1.txt"), 101); },
            Rejection::tooManyNonMarkdownFiles(101) },
        // Others surrounded by notes, so that the first 201 items hold few others whatever
        // order the file system lists them in; all of them would be too many.
        { "only the first 201 items count",
            [](Layout &l) {
                // There are 1120 files, 120 of them pictures. A refusal would need 101 of those
                // pictures among the first 201 items.
                l.files(QStringLiteral("a%1.md"), 500)
                    .files(QStringLiteral("pic%1.png"), 120)
                    .files(QStringLiteral("z%1.md"), 500);
            },
            std::nullopt },
        { "upper-case MD", [](Layout &l) { l.files(QStringLiteral("note%1.MD"), 150); }, std::nullopt },
        { "markdown and txt count as others",
            [](Layout &l) { l.files(QStringLiteral("n%1.markdown"), 60).files(QStringLiteral("t%1.txt"), 60); },
            Rejection::tooManyNonMarkdownFiles(120) },
        { "nested folders count their files only", [](Layout &l) { l.files(QStringLiteral("d/e/f/g%1.txt"), 101); },
            Rejection::tooManyNonMarkdownFiles(101) },
        { "4 executables", [](Layout &l) { l.files(QStringLiteral("tool%1"), 4, 0, true); }, std::nullopt },
        { "5 executables",
            [](Layout &l) {
                // Neither group reaches 5 alone, so files without an extension and .so libraries
                // must be added up: 3 + 2 = 5.
                l.files(QStringLiteral("tool%1"), 3, 0, true).files(QStringLiteral("lib%1.so"), 2, 0, true);
            },
            Rejection::containsExecutables(5) },
        { "scripts are no executables", [](Layout &l) { l.files(QStringLiteral("run%1.sh"), 8, 0, true); },
            std::nullopt },
        { "plain files without extension", [](Layout &l) { l.files(QStringLiteral("README%1"), 8); }, std::nullopt },
        { "600 MiB of others", [](Layout &l) { l.files(QStringLiteral("movie%1.mov"), 2, 300 * mebibyte); },
            Rejection::tooLargeNonMarkdownContent(600) },
        { "large notes do not count", [](Layout &l) { l.files(QStringLiteral("huge%1.md"), 2, 300 * mebibyte); },
            std::nullopt },
        { "executables outrank size", [](Layout &l) { l.files(QStringLiteral("bin%1"), 5, 120 * mebibyte, true); },
            Rejection::containsExecutables(5) },
        { "hidden items are not examined",
            [](Layout &l) { l.files(QStringLiteral(".cache/f%1.txt"), 150).files(QStringLiteral(".f%1.txt"), 150); },
            std::nullopt },
        { "package contents are not examined",
            [](Layout &l) { l.files(QStringLiteral("Draft.textbundle/assets/img%1.png"), 150); }, std::nullopt },
    };
    for (const Case &c : cases) {
        Layout folder = layout(c.name);
        // The case writes into the same folder that is validated next, since Layout is passed by
        // reference.
        c.fill(folder);
        const std::optional<Rejection> rejection = QHCollectionStore::validateFolder(folder.path());
        EXPECT_EQ(rejection, c.expected) << c.name << ": " << shown(rejection);
    }
    // A folder that does not exist is not rejected here, so a caller cannot take acceptance as
    // proof that it exists.
    EXPECT_EQ(QHCollectionStore::validateFolder(m_dir.path() + QStringLiteral("/missing")), std::nullopt);
}

// Needs no folder, because the rejections are built directly from their values. The numbers and
// names given here must reappear in the sentence: 101 becomes "101+" and 600 becomes "600 MB+".
TEST(FolderRejectionMessages, AreTheSentencesTheUserReads)
{
    const std::pair<Rejection, const char *> cases[] = {
        { Rejection::systemPath(QStringLiteral("~")),
            "The path “~” is a system directory and cannot be used as a collection." },
        { Rejection::broadUserDirectory(QStringLiteral("~/Documents")),
            "“~/Documents” contains too many unrelated files. Choose a subfolder instead, or create a new collection "
            "inside it." },
        { Rejection::tooManyNonMarkdownFiles(101),
            "This folder contains 101+ non-Markdown files. It doesn’t look like a notes collection." },
        { Rejection::containsExecutables(5),
            "This folder contains 5+ executable files. It appears to be a software project, not a notes collection." },
        { Rejection::tooLargeNonMarkdownContent(600),
            "This folder contains 600 MB+ of non-Markdown content. It doesn’t look like a notes collection." },
        { Rejection::isDevelopmentProject(QStringLiteral("Cargo.toml")),
            "This folder contains “Cargo.toml” — it’s a software project, not a notes collection." },
        { Rejection::isGitRepo(),
            "This folder is a Git repository. Use a subfolder instead, or create a new collection." },
        { Rejection::isXcodeProject(),
            "This folder contains an Xcode project. It’s a software project, not a notes collection." },
        { Rejection::isNodeProject(),
            "This folder contains a Node.js project (package.json). It’s a software project, not a notes collection." },
    };
    // With a std::string on one side the comparison is by content, not by pointer, and a failure
    // prints both sentences.
    for (const auto &[rejection, message] : cases)
        EXPECT_EQ(QHCollectionStore::rejectionMessage(rejection).toStdString(), message);
}

// The two folders are checked crosswise, so a detector that answered yes to everything would fail.
TEST_F(FolderChecks, DetectorsLookForOtherApplicationsAndRemovableMedia)
{
    // The marker is an empty folder, so its name is enough for detection. path() returns a copy,
    // which stays valid after the temporary Layout is gone.
    const QString obsidian = layout("vault").folder(QStringLiteral(".obsidian")).path();
    const QString logseq = layout("graph").folder(QStringLiteral("logseq")).path();
    EXPECT_TRUE(QHCollectionStore::detectObsidianVault(obsidian));
    EXPECT_FALSE(QHCollectionStore::detectLogseqGraph(obsidian));
    EXPECT_TRUE(QHCollectionStore::detectLogseqGraph(logseq));
    EXPECT_FALSE(QHCollectionStore::detectObsidianVault(logseq));
    // A path that does not exist must give false.
    EXPECT_FALSE(QHCollectionStore::detectRemovable(m_dir.path() + QStringLiteral("/missing")));
}
