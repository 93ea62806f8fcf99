// Project names in note text: renamed with and without sub-projects, stripped, put into new words;
// only what reads as a tag or as task metadata changes, never code, link targets or look-alikes.

#include "QHCore/Projects/QHProjectTextRewrite.h"

#include <gtest/gtest.h>

namespace {

using namespace QHProjectTextRewrite;

const QHProjectTermsSnapshot &defaults()
{
    return QHProjectTermsSnapshot::defaultSnapshot();
}

// Terms with area and areas in force and project and projects as earlier words, for tests where
// old text has to be recognised and written anew.
const QHProjectTermsSnapshot &areas()
{
    static const QHProjectTermsSnapshot terms(QStringLiteral("area"), QStringLiteral("areas"), { QStringLiteral("project") },
        { QStringLiteral("projects") });
    return terms;
}

// One text with its expected result; tags and metas are the numbers of changed tags and of changed
// task tokens.
struct RenameCase {
    const char *text;
    bool subtree;
    const char *expected;
    int tags;
    int metas;
};

TEST(ProjectTextRewrite, RenameChangesTagsAndTokensOfTheNameOnly)
{
    const RenameCase cases[] = {
        { "See #projects/Work today", false, "See #projects/Office today", 1, 0 },
        { "See #Projects/work.", false, "See #projects/Office.", 1, 0 },
        { "#projects/Work/Acme and #projects/Workshop", false, "#projects/Work/Acme and #projects/Workshop", 0, 0 },
        { "#projects/Work/Acme and #projects/Workshop", true, "#projects/Office/Acme and #projects/Workshop", 1, 0 },
        { "- [ ] Call project:Work due:2025-01-01", false, "- [ ] Call project:Office due:2025-01-01", 0, 1 },
        { "- [ ] Call project:work/acme", true, "- [ ] Call project:Office/acme", 0, 1 },
        { "- [ ] Call project:Work.", false, "- [ ] Call project:Office.", 0, 1 },
        { "- [ ] Call project:Work_2", false, "- [ ] Call project:Work_2", 0, 0 },
        { "- [ ] Call project:Work\u00e4", false, "- [ ] Call project:Office\u00e4", 0, 1 },
        // Look-alikes the lexer does not read as tags or metadata stay.
        { "Read https://x.org/#projects/Work now", false, "Read https://x.org/#projects/Work now", 0, 0 },
        { "Use `#projects/Work` here", false, "Use `#projects/Work` here", 0, 0 },
        { "- [ ] Ping myproject:Work", false, "- [ ] Ping myproject:Work", 0, 0 },
        { "Plain line project:Work", false, "Plain line project:Work", 0, 0 },
        { "[link](#projects/Work)", false, "[link](#projects/Work)", 0, 0 },
        { "```\n#projects/Work\n```\n#projects/Work", false, "```\n#projects/Work\n```\n#projects/Office", 1, 0 },
        { "~~~\n- [ ] a project:Work\n~~~\n- [ ] b project:Work", false, "~~~\n- [ ] a project:Work\n~~~\n- [ ] b project:Office", 0, 1 },
        // One fence line opens nothing.
        { "```\n#projects/Work", false, "```\n#projects/Office", 1, 0 },
    };
    for (const RenameCase &c : cases) {
        const Rewritten out = rename(QString::fromUtf8(c.text), QStringLiteral("Work"), QStringLiteral("Office"), c.subtree, defaults());
        EXPECT_EQ(out.text, QString::fromUtf8(c.expected)) << c.text;
        // The counts are compared as well as the text, since a hit counted without a change would
        // leave the text looking right.
        EXPECT_EQ(out.counts, (Counts { c.tags, c.metas })) << c.text;
    }
}

TEST(ProjectTextRewrite, RenameWritesTheCurrentWords)
{
    // The text uses the earlier words and the terms are areas(), so a rename also moves
    // "#projects/" to "#areas/" and "project:" to "area:" in the same pass.
    const Rewritten out = rename(QStringLiteral("#projects/Work\n- [ ] x project:Work"), QStringLiteral("Work"),
        QStringLiteral("Office"), false, areas());
    EXPECT_EQ(out.text, QStringLiteral("#areas/Office\n- [ ] x area:Office"));
    EXPECT_EQ(out.counts, (Counts { 1, 1 }));
}

// Like RenameCase, but scope says whether body tags, task metadata or both may be taken out.
struct StripCase {
    const char *text;
    StripScope scope;
    const char *expected;
    int tags;
    int metas;
};

TEST(ProjectTextRewrite, StripTakesTheNameWithOneSpaceBesideIt)
{
    // One neighbouring space goes with the name: the one before it at the end of a line, the one
    // after it at the start, and between two words a single space is left. Line breaks are kept,
    // so a tag alone on its line leaves an empty line. Sub-projects are not included:
    // "#projects/Acme/Sub" stays when "acme" is stripped.
    const StripCase cases[] = {
        { "- [ ] Call Bob project:Acme due:2025-01-01", StripScope::all(), "- [ ] Call Bob due:2025-01-01", 0, 1 },
        { "- [ ] Call Bob project:Acme", StripScope::all(), "- [ ] Call Bob", 0, 1 },
        { "#projects/Acme first", StripScope::all(), "first", 1, 0 },
        { "#projects/Acme #projects/Acme", StripScope::all(), "", 2, 0 },
        { "#projects/Acme/Sub and #projects/Acmes", StripScope::all(), "#projects/Acme/Sub and #projects/Acmes", 0, 0 },
        { "#projects/Acme\n- [ ] t project:Acme", StripScope::bodyTags(), "\n- [ ] t project:Acme", 1, 0 },
        { "#projects/Acme\n- [ ] t project:Acme", StripScope::taskMeta(), "#projects/Acme\n- [ ] t", 0, 1 },
        { "```\n#projects/Acme\n```", StripScope::all(), "```\n#projects/Acme\n```", 0, 0 },
    };
    for (const StripCase &c : cases) {
        // The empty name in the list must match nothing, and "acme" must find "Acme", so names are
        // compared without regard to case.
        const Rewritten out = strip(QString::fromUtf8(c.text), { QString(), QStringLiteral("acme") }, c.scope, defaults());
        EXPECT_EQ(out.text, QString::fromUtf8(c.expected)) << c.text;
        EXPECT_EQ(out.counts, (Counts { c.tags, c.metas })) << c.text;
    }
}

TEST(ProjectTextRewrite, StripOnOneLineCountsFromTheBodyAlsoBehindCrLfFrontMatter)
{
    // Two lines that differ only in one letter, so the result shows which of them was changed.
    const QString lines = QStringLiteral("- [ ] a project:Acme\n- [ ] b project:Acme");
    for (const QString &frontMatter : { QString(), QStringLiteral("---\nid: 1\ntitle: x\n---\n"),
             QStringLiteral("---\r\nid: 1\r\ntitle: x\r\n---\r\n") }) {
        const Rewritten out = strip(frontMatter + lines, { QStringLiteral("Acme") }, StripScope::taskMeta(1), defaults());
        EXPECT_EQ(out.text, frontMatter + QStringLiteral("- [ ] a project:Acme\n- [ ] b")) << frontMatter.toStdString();
        EXPECT_EQ(out.counts.metaHits, 1);
    }
    EXPECT_EQ(stripBody(lines, { QStringLiteral("Acme") }, StripScope::taskMeta(0), defaults()).text,
        QStringLiteral("- [ ] a\n- [ ] b project:Acme"));
    // A line number past the end changes nothing and is no error.
    EXPECT_EQ(strip(lines, { QStringLiteral("Acme") }, StripScope::taskMeta(7), defaults()).counts, Counts {});
}

TEST(ProjectTextRewrite, RetermBringsEarlierWordsToTheCurrentOnes)
{
    // A token needs its name directly after the colon, so "project: Acme" stays. "#Areas/B"
    // already has the current word, so its capital is left alone and it is not counted.
    const struct {
        const char *text;
        const char *expected;
        int tags;
        int metas;
    } cases[] = {
        { "- [ ] x project:Acme", "- [ ] x area:Acme", 0, 1 },
        { "- [ ] x project: Acme", "- [ ] x project: Acme", 0, 0 },
        { "- [ ] x xproject:Acme", "- [ ] x xproject:Acme", 0, 0 },
        { "- [ ] x area:Acme", "- [ ] x area:Acme", 0, 0 },
        { "#projects/Acme and #Areas/B", "#areas/Acme and #Areas/B", 1, 0 },
        // Only a tag the lexer reads changes: a hash inside a word is none.
        { "foo#projects/x", "foo#projects/x", 0, 0 },
        { "`#projects/x`", "`#projects/x`", 0, 0 },
    };
    for (const auto &c : cases) {
        const Rewritten out = reterm(QString::fromUtf8(c.text), areas());
        EXPECT_EQ(out.text, QString::fromUtf8(c.expected)) << c.text;
        EXPECT_EQ(out.counts, (Counts { c.tags, c.metas })) << c.text;
    }
}

TEST(ProjectTextRewrite, NameAndTagTextOperations)
{
    // A rename gives nullopt when the name is not concerned, which lets a caller tell "no match"
    // from a new name. "Work/Acme" is concerned only when sub-projects are included.
    EXPECT_EQ(renameProjectName("Work/Acme", "work", "Office", true), QStringLiteral("Office/Acme"));
    EXPECT_EQ(renameProjectName("Work/Acme", "work", "Office", false), std::nullopt);
    EXPECT_EQ(renameProjectName("Work", "work", "Office", false), QStringLiteral("Office"));
    // Both changes happen at once: the earlier word becomes "areas" and "work" becomes "job",
    // while the rest, "/a", is carried over.
    EXPECT_EQ(renameProjectTagText("Projects/work/a", "work", "job", true, areas()), QStringLiteral("areas/job/a"));
    EXPECT_EQ(retermProjectTagText("projects/Acme", areas()), QStringLiteral("areas/Acme"));
    EXPECT_EQ(retermProjectTagText("areas/Acme", areas()), std::nullopt);
    EXPECT_TRUE(tagTextMatches("Projects/ACME", "acme", defaults()));
    // The word and slash alone hold no name, so they match no project.
    EXPECT_FALSE(tagTextMatches("projects/", "acme", defaults()));
}

TEST(ProjectTextRewrite, ANameKeepsToCharactersThatStayInsideATag)
{
    // Hyphen, underscore, letters beyond ASCII and digits alone are allowed, and a slash between
    // two parts.
    for (const char *good : { "Work", "Home-Office", "a_b/c", "Caf\u00e9", "2025" })
        EXPECT_TRUE(isValidName(QString::fromUtf8(good))) << good;
    // Refused are the empty name, an empty part on either side of a slash, and characters such as
    // a space, "." or "#".
    for (const char *bad : { "", "Work-Stuff!", "a b", "a//b", "/a", "a/", "x.y", "#x" })
        EXPECT_FALSE(isValidName(QString::fromUtf8(bad))) << bad;
}

} // namespace
