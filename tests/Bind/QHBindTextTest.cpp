// The text rules of a bind: note roles and heading keywords, placeholders and the body filters.

#include "QHCore/Bind/QHBindDOCXBuilder.h"
#include "QHCore/Bind/QHBindFilter.h"
#include "QHCore/Bind/QHBindGather.h"
#include "QHCore/Bind/QHBindNoteRole.h"
#include "QHCore/Bind/QHBindTokens.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using QHBindNoteRoles::parse;
using QHBindRoleKeywords::parseRolePrefix;

TEST(BindText, RoleTextsParseLeniently)
{
    // Missing, empty and unknown texts all fall back to chapter. Case is ignored and a hyphen may
    // part the words, but the separator is needed, so "titlePage" is unknown, and a leading space
    // is not trimmed. The plural "Chapters" means book, not chapter.
    const std::pair<std::optional<QString>, QHBindNoteRole> cases[] {
        { std::nullopt, QHBindNoteRole::chapter },
        { QString(), QHBindNoteRole::chapter },
        { "Chapters", QHBindNoteRole::book },
        { "Title-Page", QHBindNoteRole::titlePage },
        { "titlePage", QHBindNoteRole::chapter },
        { "chapter 1", QHBindNoteRole::chapter },
        { " part", QHBindNoteRole::chapter },
        { "Part", QHBindNoteRole::part },
        { "end-matter", QHBindNoteRole::endMatter },
    };
    for (const auto &[text, role] : cases)
        EXPECT_EQ(parse(text), role) << text.value_or("(none)").toStdString();
    // fromRawValue is the strict counterpart: it refuses the capital that parse accepts.
    EXPECT_FALSE(QHBindNoteRoles::fromRawValue("Part"));
}

TEST(BindText, HeadingKeywordsGiveRoleAndTitle)
{
    using Result = std::optional<std::pair<QHBindNoteRole, QString>>;
    // The text before the first colon must be a keyword as a whole, so "Chapter 1" fails, while
    // later colons stay in the title. The full-width colon counts as well. "Part:" gives a role
    // with an empty title, which differs from no result at all.
    const std::pair<QString, Result> cases[] {
        { "Kapitel: Der Sturm", std::pair { QHBindNoteRole::chapter, QString("Der Sturm") } },
        { QString::fromUtf8("Überspringen: Entwurf"), std::pair { QHBindNoteRole::skip, QString("Entwurf") } },
        { QString::fromUtf8("章：嵐"), std::pair { QHBindNoteRole::chapter, QString::fromUtf8("嵐") } },
        { "Part:", std::pair { QHBindNoteRole::part, QString() } },
        { "Front: Preface: Second Edition",
            std::pair { QHBindNoteRole::frontMatter, QString("Preface: Second Edition") } },
        { "Chapter", std::nullopt },
        { ": The Storm", std::nullopt },
        { "Chapter 1: The Storm", std::nullopt },
        { "Prologue: Dawn", std::nullopt },
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(parseRolePrefix(text), expected) << text.toStdString();
    // A scene has no heading keyword, so callers must allow for an empty result.
    EXPECT_FALSE(QHBindRoleKeywords::canonicalEnglish(QHBindNoteRole::scene));
    EXPECT_EQ(QHBindRoleKeywords::canonicalEnglish(QHBindNoteRole::endMatter), "Back");
}

TEST(BindText, TheStrictAndLenientBookTestsDifferAndSkipCode)
{
    using namespace QHBindRoleKeywords;
    // The strict test knows keywords in other languages but wants the hash at the start of the
    // line. The lenient one allows indentation but knows English keywords alone. Neither can stand
    // in for the other: each accepts a body that the other refuses.
    EXPECT_TRUE(bodyContainsRolePrefixH1(QString::fromUtf8("a\nb\nc\nd\n# Capítulo: Uno")));
    EXPECT_FALSE(bodyContainsRolePrefixH1("   # Chapter: One"));
    EXPECT_FALSE(bodyContainsRolePrefixH1("## Chapter: One"));
    EXPECT_TRUE(bodyUsesRoleKeywords("   # Chapter: One"));
    EXPECT_FALSE(bodyUsesRoleKeywords(QString::fromUtf8("# Capítulo: Uno")));
    EXPECT_FALSE(bodyUsesRoleKeywords(QString::fromUtf8("# 章：嵐")));
    // In the last body three backticks cannot close a fence of four, so the code runs to the end
    // of the text.
    for (const char *fenced : { "```\n# Chapter: One\n```", "~~~\n# Chapter: One\n~~~", "````sh\n# Part: x\n```\n" }) {
        EXPECT_FALSE(bodyContainsRolePrefixH1(fenced)) << fenced;
        EXPECT_FALSE(bodyUsesRoleKeywords(fenced)) << fenced;
    }
}

TEST(BindText, FencesOpenAndCloseByTheirBackticks)
{
    using Fence = QHBindDOCXBuilder::CodeFenceOpening;
    // The opening keeps its number of backticks, because the closing line is measured against it.
    // The info text is trimmed but keeps its case, and is absent, not empty, when nothing follows.
    EXPECT_EQ(QHBindDOCXBuilder::parseCodeFenceStart("```"), Fence({ 3, std::nullopt }));
    EXPECT_EQ(QHBindDOCXBuilder::parseCodeFenceStart("````Mermaid  "), Fence({ 4, QString("Mermaid") }));
    EXPECT_EQ(QHBindDOCXBuilder::parseCodeFenceStart("``` js title"), Fence({ 3, QString("js title") }));
    EXPECT_FALSE(QHBindDOCXBuilder::parseCodeFenceStart("``x"));
    // A backtick in the info text means that the line is not a fence.
    EXPECT_FALSE(QHBindDOCXBuilder::parseCodeFenceStart("``` a`b"));
    // A closing line needs at least as many backticks as the opening and no text after them: four
    // close three, three do not close four.
    EXPECT_TRUE(QHBindDOCXBuilder::isCodeFenceClose("````", { 3, {} }));
    EXPECT_FALSE(QHBindDOCXBuilder::isCodeFenceClose("```", { 4, {} }));
    EXPECT_FALSE(QHBindDOCXBuilder::isCodeFenceClose("``` x", { 3, {} }));
}

TEST(BindText, PlaceholdersAreFilledOrLeftAsWritten)
{
    // The fields are filled by position, so their order matters. The chapter number is 7 and the
    // part number 3, which keeps the two apart in the results, and the padded author shows the
    // trimming.
    QHBindTokenContext context { "books/my-first_novel", "  A. B. Sample ",
        QDateTime(QDate(2026, 3, 4), QTime(23, 30), Qt::UTC), QLocale(QLocale::English, QLocale::UnitedStates), 7,
        "Storm", "Note", 3, {} };
    // Doubled braces become single ones and are not read as placeholders, so "{{n}}" gives "{n}".
    // A lone closing brace, an unclosed "{n" and an unfilled name stay as written, and names are
    // case-sensitive. The display name takes the part after the last slash and turns
    // "my-first_novel" into "My First Novel".
    const std::pair<QString, QString> cases[] {
        { "Chapter {n}\n{title}", "Chapter 7\nStorm" },
        { "{{n}} }} } {n", "{n} } } {n" },
        { "{n} {", "7 {" },
        { "{} {N} {ext}", "{} {N} {ext}" },
        { "{n_word} {part_n_roman_upper} {part_n_word} {notetitle}", "Seven III Three Note" },
        { "{tag_display_name}|{tag_leaf}|{tag_name}", "My First Novel|my-first_novel|books/my-first_novel" },
        { "{author_surname}", "Sample" },
        { "{date_iso}", "2026-03-04" },
        { "{wordcount}", "{wordcount}" },
    };
    for (const auto &[templateText, expected] : cases)
        EXPECT_EQ(QHBindTokenResolver::resolve(templateText, context), expected) << templateText.toStdString();

    // 1999 is split as 1000, 900, 90 and 9, giving M, CM, XC and IX, so it exercises the
    // subtractive pairs.
    context.chapterNumber = 1999;
    EXPECT_EQ(QHBindTokenResolver::resolve("{n_roman_upper}", context), "MCMXCIX");
    context.chapterNumber = 4;
    EXPECT_EQ(QHBindTokenResolver::resolve("{n_roman_lower}", context), "iv");
    // A number that Roman numerals cannot show here leaves the placeholder in place, so neither
    // blank text nor plain digits appear instead.
    for (qint64 outside : { 0, 4000 }) {
        context.chapterNumber = outside;
        EXPECT_EQ(QHBindTokenResolver::resolve("{n_roman_upper}", context), "{n_roman_upper}");
    }
    context.chapterNumber.reset();
    EXPECT_EQ(QHBindTokenResolver::resolve("Chapter {n}", context), "Chapter {n}");
    context.chapterTitle = QStringLiteral("{n} again");
    EXPECT_EQ(QHBindTokenResolver::resolve("{title}", context), "{n} again");
    context.author = QStringLiteral("   ");
    // An author made of blanks has no last word to take as a surname.
    EXPECT_EQ(QHBindTokenResolver::resolve("{author_surname}", context), "{author_surname}");
    context.author.clear();
    EXPECT_EQ(QHBindTokenResolver::resolve("{author}", context), "{author}");
    // An empty tag name is filled in as empty text, whereas an empty author leaves its placeholder
    // standing.
    context.tagName.clear();
    EXPECT_EQ(QHBindTokenResolver::resolve("{tag_name}", context), "");
    // The date's wording comes from the locale data, which can vary between systems, so the year
    // alone is checked.
    EXPECT_TRUE(QHBindTokenResolver::resolve("{date}", context).contains("2026"));
}

TEST(BindText, CommentsGoWithTheLinearRule)
{
    QHBindFilters filters;
    // Task and tag stripping are switched off so that a change in the text can be put down to the
    // comment rule.
    filters.stripTasks = QHBindStripTasks::keep;
    filters.stripTags = false;
    // Each comment ends at its nearest closing mark, so " b " between the two survives. The spaces
    // on both sides stay, which leaves two in a row.
    EXPECT_EQ(QHBindFilter::apply("a <!-- x --> b <!--y--> c", filters), "a  b  c");
    EXPECT_EQ(QHBindFilter::apply("<!-- whole line -->\nnext", filters), "\nnext");
    EXPECT_EQ(QHBindFilter::apply("open <!-- never closed", filters), "open <!-- never closed");
}

TEST(BindText, TaskLinesGoOrLoseTheirMetadataKeepingTheirIndentation)
{
    using QHBindFilter::applyTaskFilter;
    const auto metadata = QHBindStripTasks::metadata;
    const auto lines = QHBindStripTasks::lines;
    // The blanks before the metadata go with it, while the indentation, which carries the nesting,
    // stays.
    EXPECT_EQ(applyTaskFilter("  - [ ] Buy milk due:2024-05-01 priority:high", metadata), "  - [ ] Buy milk");
    EXPECT_EQ(applyTaskFilter("- [ ] Parent\n    - [x] Child  done:2024-01-01 id:abc\n", metadata),
        "- [ ] Parent\n    - [x] Child\n");
    // The key must start a word: the "due:" inside "overdue:" does not count.
    EXPECT_EQ(applyTaskFilter("- [ ] see overdue:x", metadata), "- [ ] see overdue:x");
    // With every line removed, a text that ended in a newline still gives one, and a text without
    // it gives nothing. Text with CRLF comes back joined by plain newlines and without its final
    // break.
    EXPECT_EQ(applyTaskFilter("- [ ] a\n- [x] b\n", lines), "\n");
    EXPECT_EQ(applyTaskFilter("- [ ] a\n- [x] b", lines), "");
    EXPECT_EQ(applyTaskFilter("one\r\n- [ ] a\r\ntwo\r\n", lines), "one\ntwo");
    // A task needs a hyphen as its marker, so starred and numbered items stay. The space after the
    // box is not needed.
    EXPECT_EQ(applyTaskFilter("text\n- [x]done\n* [ ] item\n1. [ ] n", lines), "text\n* [ ] item\n1. [ ] n");
    EXPECT_EQ(applyTaskFilter("- [ ] kept", QHBindStripTasks::keep), "- [ ] kept");
}

TEST(BindText, TagsGoOnlyWhereTheLexerReadsThem)
{
    using QHBindFilter::stripTags;
    // A tag between two spaces leaves one of them, while a tag at the end or start of a line
    // leaves the space beside it. A hash followed by a space, or inside a link or code, is no tag.
    // CRLF line ends are kept here, unlike in the task filter.
    const std::pair<QString, QString> cases[] {
        { "Text #idea more", "Text more" },
        { "Text #idea", "Text " },
        { "# Heading", "# Heading" },
        { "    - item #tag", "    - item " },
        { "[x](https://e.com/p#intro) stays", "[x](https://e.com/p#intro) stays" },
        { "code `#not-a-tag` stays", "code `#not-a-tag` stays" },
        { "```\n#tag\n```\n#tag after", "```\n#tag\n```\n after" },
        { "````js\n#tag\n```\n#tag still code\n````\n#gone", "````js\n#tag\n```\n#tag still code\n````\n" },
        { "~~~\n#tag\n~~~", "~~~\n#tag\n~~~" },
        { "line #a\r\nnext\n", "line \r\nnext\n" },
    };
    for (const auto &[body, expected] : cases)
        EXPECT_EQ(stripTags(body), expected) << body.toStdString();
}

TEST(BindText, MermaidBlocksBecomeTheCaptionWhenNotRendered)
{
    QHBindFilters filters;
    filters.renderMermaid = false;
    EXPECT_EQ(QHBindFilter::apply("a\n```mermaid\ngraph TD\n```\nb", filters),
        QString::fromUtf8("a\n*(diagram — view in Quillhive)*\nb"));
    // The info text must be the word mermaid alone, so a block with a title stays as it is.
    EXPECT_EQ(QHBindFilter::apply("```mermaid title\ngraph\n```", filters), "```mermaid title\ngraph\n```");
    // The caption is inserted literally: "$1" and a backslash are not read as replacement
    // patterns.
    EXPECT_EQ(QHBindFilter::replaceMermaidBlocks("```mermaid\nx\n```", "$1 \\"), "$1 \\");
}

TEST(BindText, MermaidSourcesAreTheLinesBetweenTheirFences)
{
    // Case is ignored in the fence's word and the indentation of the source is kept. The block
    // opened with "mermaid x" gives nothing, and the one after it is still found.
    EXPECT_EQ(QHBindGather::mermaidSources("```Mermaid\n  a\nb\n```\n```mermaid x\nno\n```\n```\n```mermaid\nin\n```"),
        QStringList({ "  a\nb", "in" }));
    // An empty block gives an empty entry and is not skipped, and an unclosed block runs to the
    // end of the text.
    EXPECT_EQ(QHBindGather::mermaidSources("```mermaid\n```\n```mermaid\nopen"), QStringList({ "", "open" }));
}
