// Notes assembled into one manuscript text: order by role, page breaks, headings from the
// templates, scenes, and book notes split at their level-1 headings.

#include "QHCore/Bind/QHBindAssembler.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// The newlines belong to the expected text: an element ends with its own newline, and this adds an
// empty line before and after the break.
const QString br = QStringLiteral("\n<div class=\"bind-pagebreak\"></div>\n\n");

// The date and locale are fixed so that the result doesn't depend on the clock or the machine. The
// spec is taken by value, so switching off stripTags doesn't reach the caller's copy.
QString assembled(const QList<QHBindNoteInput> &notes, QHBindSpec spec = QHBindSpec::iOSStandardManuscript())
{
    spec.filters.stripTags = false;
    return QHBindAssembler::assemble(notes, spec, QStringLiteral("novel"), QStringLiteral("A. B. Sample"),
        QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC), QLocale(QLocale::English));
}

// The title is filled in last, so a percent sign in it is not taken for a placeholder. It must
// already be escaped as it should appear in the HTML.
QString chapter(int n, const QString &title)
{
    return QStringLiteral("<h1 class=\"bind-chapter\">Chapter %1<br>%2</h1>\n\n").arg(n).arg(title);
}

using R = QHBindNoteRole;

} // namespace

TEST(BindAssembler, NothingToBindGivesAnEmptyManuscript)
{
    EXPECT_EQ(assembled({}), "");
    EXPECT_EQ(assembled({ { "a", "x", R::skip } }), "");
    // A manuscript with text ends in one newline, while one with nothing to bind stays wholly
    // empty.
    EXPECT_EQ(assembled({ { "a", "plain text", R::plain } }), "plain text\n");
}

TEST(BindAssembler, RolesAreGatheredInTheirOrderWithPageBreaksBetween)
{
    // The notes come in mixed order to show the sorting by role. The two title pages keep their
    // order among themselves and each gets a page of its own.
    const QString text = assembled({ { "C", "# Storm\n\nRain.", R::chapter }, { "E", "The end.", R::endMatter },
        { "T1", "Title", R::titlePage }, { "F", "Front", R::frontMatter }, { "T2", "Sub", R::titlePage } });
    const QString expected = QStringLiteral("<div class=\"bind-titlepage\">\n\nTitle\n\n</div>\n") + br
        + QStringLiteral("<div class=\"bind-titlepage\">\n\nSub\n\n</div>\n") + br + QStringLiteral("Front\n") + br
        + chapter(1, "Storm") + QStringLiteral("Rain.\n") + br + QStringLiteral("The end.\n");
    EXPECT_EQ(text, expected);
}

TEST(BindAssembler, ChaptersTakeTheirLeadingHeadingOrTheirNoteTitle)
{
    // The blank lines above the heading stay in the body, which is why two newlines come before
    // "Body". A body that starts directly with its heading, as in the test above, has none.
    EXPECT_EQ(assembled({ { "Note", "\n\n# The Storm\n\nBody", R::chapter } }), chapter(1, "The Storm") + "\n\nBody\n");
    // Only a level-1 heading serves as the title, so the scene heading stays in the text and the
    // note's title is used.
    EXPECT_EQ(assembled({ { "Note", "## Scene\nBody", R::chapter } }), chapter(1, "Note") + "## Scene\nBody\n");
    EXPECT_EQ(assembled({ { "Storm & Stress", "x", R::chapter } }), chapter(1, "Storm &amp; Stress") + "x\n");
    QHBindSpec spec = QHBindSpec::iOSStandardManuscript();
    // The title appears only if the template asks for it: with just {n} in the prefix, neither the
    // title nor the line break before it is written.
    spec.headings.h1.prefix = QStringLiteral("Chapter {n}");
    EXPECT_EQ(assembled({ { "A", "a", R::chapter }, { "B", "b", R::chapter } }, spec),
        "<h1 class=\"bind-chapter\">Chapter 1</h1>\n\na\n" + br + "<h1 class=\"bind-chapter\">Chapter 2</h1>\n\nb\n");
}

TEST(BindAssembler, ScenesAreSeparatedUntilAnotherElementComes)
{
    const QString sceneBreak = QStringLiteral("\n\n---\n\n");
    // The skipped note doesn't interrupt the run of scenes, so "two" and "three" are still
    // separated. The first scene follows the chapter text with no separator, and its own heading
    // is dropped.
    EXPECT_EQ(assembled({ { "C", "c", R::chapter }, { "1", "# Hidden\n\none", R::scene }, { "2", "two", R::scene },
                  { "s", "x", R::skip }, { "3", "three", R::scene } }),
        chapter(1, "C") + "c\n" + "one\n" + sceneBreak + "two\n" + sceneBreak + "three\n");
    // The plain note ends the run, so the second scene starts afresh with no separator before it.
    EXPECT_EQ(assembled({ { "1", "one", R::scene }, { "p", "plain", R::plain }, { "2", "two", R::scene } }),
        "one\n" + br + "plain\n" + "two\n");
}

TEST(BindAssembler, BookNotesAreSplitAtTheirHeadingsAndNumberOnWithTheRest)
{
    // The word before the colon gives each section its role. The line inside the code fence looks
    // like a heading but must not start a section, and the Skip section leaves nothing in the
    // text.
    const QString book = QStringLiteral("Above all.\n# Part: One\n\nP\n# Chapter: Storm\n\nS\n```\n# not a "
                                        "chapter\n```\n# Back: Notes\n\nN\n# Skip: x\nno");
    const QString text
        = assembled({ { "First", "f", R::chapter }, { "Book", book, R::chapter }, { "Last", "l", R::chapter } });
    // Chapters inside the book share the count of the others, so Storm is 2 and Last is 3, while
    // parts count on their own in Roman numerals.
    const QString expected = chapter(1, "First") + "f\n" + "Above all.\n" + br
        + "<h1 class=\"bind-part\">Part I<br>One</h1>\n\nP\n" + br + chapter(2, "Storm")
        + "S\n```\n# not a chapter\n```\n" + br + "N\n" + br + chapter(3, "Last") + "l\n";
    EXPECT_EQ(text, expected);

    const QHBindAssembler::BookBody split
        = QHBindAssembler::splitBookBody(QStringLiteral("pre\n# Untitled heading\n\nbody"));
    EXPECT_EQ(split.preamble, "pre");
    ASSERT_EQ(split.sections.size(), 1);
    // A heading without a role word makes a chapter and is kept whole as its title.
    EXPECT_EQ(split.sections[0], (QHBindAssembler::BookBodySection { R::chapter, "Untitled heading", "body" }));
}

TEST(BindAssembler, APartNoteIsNeverSplit)
{
    EXPECT_EQ(assembled({ { "P", "# One\n\n# Chapter: Two\nx", R::part } }),
        "<h1 class=\"bind-part\">Part I<br>One</h1>\n\n# Chapter: Two\nx\n");
}
