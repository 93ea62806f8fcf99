// The body's leading spaces turned into tabs must not change how a Markdown reader reads the note:
// cmark-gfm's HTML of every snippet equals its HTML after the conversion.

#include "QHCore/NoteFormat/QHFileFrontMatter.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <array>
#include <random>

namespace {

// The reading of a GFM reader: CommonMark with the table, strikethrough, autolink, tag filter and
// task list extensions.
QString html(const QString &markdown)
{
    cmark_gfm_core_extensions_ensure_registered();
    cmark_parser *parser = cmark_parser_new(CMARK_OPT_DEFAULT);
    cmark_llist *extensions = nullptr;
    for (const char *name : { "table", "strikethrough", "autolink", "tagfilter", "tasklist" }) {
        if (cmark_syntax_extension *extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser, extension);
    }
    const QByteArray bytes = markdown.toUtf8();
    cmark_parser_feed(parser, bytes.constData(), size_t(bytes.size()));
    cmark_node *document = cmark_parser_finish(parser);
    extensions = cmark_parser_get_syntax_extensions(parser);
    char *rendered = cmark_render_html(document, CMARK_OPT_DEFAULT, extensions);
    const QString result = QString::fromUtf8(rendered);
    free(rendered);
    cmark_node_free(document);
    cmark_parser_free(parser);
    return result;
}

QString visible(QString text)
{
    return text.replace(u'\t', QStringLiteral("→")).replace(u' ', u'·');
}

// Lines of the shapes notes hold, with every indentation up to nine spaces.
QString generatedLines(std::mt19937 &random, int count)
{
    static const std::array kShapes = { "- item", "* star", "+ plus", "1. one", "2) two", "10. ten", "- [ ] task",
        "- [x] done", "-", "- - nested", "1.", "-     wide", "1.  two", "-\ttab", "-\t[x]\tdone", "1.\tone", ">\tquote",
        "- ```", "- # h", "- > q", "- <div>", "> quote", "> [!note] callout", "> - quoted item", ">   - deeper",
        "> > deep", "> ```", "```", "```js", "~~~", "````", "~~~~ info", "# heading", "## heading #", "#tag", "---",
        "***", "- - -", "_ _ _", "===", "text words", "more *text*", "`code`", "<pre><code>", "</code></pre>", "<div>",
        "</div>", "<span>x</span>", "<img src=\"a.png\" alt='b'>", "<custom-tag data-x=1 />", "</custom-tag>",
        "<textarea>", "<script>", "</script>", "<?php", "?>", "<!DOCTYPE html>", "<![CDATA[", "]]>", "<!-- comment -->",
        "<!--", "-->", "| a | b |", "|---|---|", "a | b", "--- | ---", ":-: | --:", "| x |", "[ref]: /url",
        "[^1]: note", "\\- escaped", "<p>", "", "" };
    static const std::array<int, 14> kIndents = { 0, 0, 0, 0, 1, 2, 2, 3, 4, 4, 5, 6, 8, 9 };
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        const int indent = kIndents[random() % kIndents.size()];
        QString line = QString(indent, u' ');
        if (random() % 20 == 0)
            line += u'\t';
        line += QString::fromUtf8(kShapes[random() % kShapes.size()]);
        lines.append(line);
    }
    return lines.join(u'\n') + u'\n';
}

// The conversion keeps the text's HTML and is done once for all; counts the texts it changed.
void expectSameReading(const QString &markdown, int &converted)
{
    const QString result = QHFileFrontMatter::spacesToTabs(markdown);
    if (result != markdown)
        ++converted;
    ASSERT_EQ(html(result), html(markdown)) << qPrintable(visible(markdown)) << "\nbecame\n"
                                            << qPrintable(visible(result));
    ASSERT_EQ(QHFileFrontMatter::spacesToTabs(result), result) << qPrintable(visible(markdown));
}

} // namespace

TEST(IndentationConversion, ListsTakeOneTabPerLevelAndEverythingElseKeepsItsSpaces)
{
    const struct {
        const char *name;
        QString markdown;
        QString converted;
    } cases[] = {
        { "two-space nested list", "- a\n  - b\n    - c\n  - d\n- e\n", "- a\n\t- b\n\t\t- c\n\t- d\n- e\n" },
        { "four-space nested list", "- a\n    - b\n        - c\n", "- a\n\t- b\n\t\t- c\n" },
        { "ordered list with three-space content", "1. a\n   1. b\n      - c\n", "1. a\n\t1. b\n\t\t- c\n" },
        { "task list", "- [ ] a\n  - [x] b\n", "- [ ] a\n\t- [x] b\n" },
        { "paragraph inside an item", "- a\n\n  more of a\n- b\n", "- a\n\n\tmore of a\n- b\n" },
        { "quote inside an item", "- a\n  > quoted\n", "- a\n\t> quoted\n" },
        { "callout after a paragraph", "a\n\n > [!todo]- b\n > body\n", "a\n\n > [!todo]- b\n > body\n" },
        { "quote indented by one space", " > quote\n", " > quote\n" },
        { "paragraph after a list, one space", "- x\n\n y\n", "- x\n\n y\n" },
        { "paragraph after a list, two spaces", "- x\n\n  y\n", "- x\n\n\ty\n" },
        { "indented code", "text\n\n    code\n      more\n", "text\n\n    code\n      more\n" },
        { "indented paragraph line", "  text\n   more\n", "  text\n   more\n" },
        { "tilde fence", "~~~\n  - not a list\n    kept\n~~~\n", "~~~\n  - not a list\n    kept\n~~~\n" },
        { "backtick fence in a nested item", "- a\n  - b\n    ```\n      x\n    ```\n",
            "- a\n\t- b\n\t  ```\n\t    x\n\t  ```\n" },
        { "pre block", "<pre><code>\n  - a\n    - b\n</code></pre>\n", "<pre><code>\n  - a\n    - b\n</code></pre>\n" },
        { "pre block in an item", "- a\n  <pre>\n    x\n  </pre>\n", "- a\n  <pre>\n    x\n  </pre>\n" },
        { "html comment", "<!--\n  - a\n    - b\n-->\n", "<!--\n  - a\n    - b\n-->\n" },
        { "table after a list", "- a\n  - b\n\n| x | y |\n|---|---|\n| 1 | 2 |\n",
            "- a\n\t- b\n\n| x | y |\n|---|---|\n| 1 | 2 |\n" },
        { "wide marker keeps its spaces", "100. a\n     - b\n", "100. a\n     - b\n" },
        { "lazy line stays", "- a\n  - b\n c\n", "- a\n\t- b\n c\n" },
        // The task list extension takes three characters off a lazy line that looks like a task,
        // counted from where the containers end: moving them would change what is left.
        { "lazy line like a task", "-\ta\n     - > q\n        \t- [x] done\n",
            "-\ta\n     - > q\n        \t- [x] done\n" },
        { "no final line break", "- a\n  - b", "- a\n\t- b" },
        // An item holding only a link reference definition ends at a blank line in a way the
        // reading does not follow: the whole note keeps its spaces, lists before it too.
        { "definition-only item after a list", "- a\n  - b\n\n- [r]: /u\n\nlater\n  - c\n",
            "- a\n  - b\n\n- [r]: /u\n\nlater\n  - c\n" },
    };
    for (const auto &c : cases) {
        const QString converted = QHFileFrontMatter::spacesToTabs(c.markdown);
        EXPECT_EQ(visible(converted), visible(c.converted)) << c.name;
        EXPECT_EQ(html(converted), html(c.markdown)) << c.name;
    }
}

TEST(IndentationConversion, TextWrittenWithTabsComesBackUnchanged)
{
    for (const QString &text : { QStringLiteral("- a\n\t- b\n\t\t- c\n```\n    code\n```\n"), QStringLiteral("a\tb"),
             QStringLiteral("\t- x\n\ty") })
        EXPECT_EQ(QHFileFrontMatter::spacesToTabs(text), text);
}

// A carriage return or NUL character anywhere keeps the whole text as it is.
TEST(IndentationConversion, CarriageReturnOrNulAnywhereKeepsTheSpaces)
{
    const QString lists = QStringLiteral("- a\n  - b\n    - c\n").repeated(4);
    ASSERT_NE(QHFileFrontMatter::spacesToTabs(lists), lists);
    for (const QChar stopper : { QChar(u'\r'), QChar(u'\0') }) {
        for (qsizetype at = 0; at <= lists.size(); at += 3) {
            QString text = lists;
            text.insert(at, stopper);
            EXPECT_EQ(QHFileFrontMatter::spacesToTabs(text), text) << int(stopper.unicode()) << " at " << at;
        }
    }
}

// Snippets made of the line shapes notes hold: no conversion may change their HTML.
TEST(IndentationConversion, GeneratedSnippetsReadTheSameAfterConversion)
{
    std::mt19937 random(20240611);
    int converted = 0;
    for (int round = 0; round < 4000; ++round) {
        const QString markdown = generatedLines(random, 2 + int(random() % 11));
        ASSERT_NO_FATAL_FAILURE(expectSameReading(markdown, converted));
    }
    // The generator must exercise the conversion, not only the cases it refuses.
    EXPECT_GT(converted, 400);
}

// Long notes of many blocks: the check after the conversion skips the stretches between blocks
// that did not change, and a block found changed by the check keeps its lines wherever it stands.
TEST(IndentationConversion, LongGeneratedNotesReadTheSameAfterConversion)
{
    std::mt19937 random(20261218);
    int converted = 0;
    for (int round = 0; round < 600; ++round) {
        QString markdown;
        const int snippets = 3 + int(random() % 12);
        for (int i = 0; i < snippets; ++i) {
            markdown += generatedLines(random, 1 + int(random() % 9));
            if (random() % 3)
                markdown += u'\n';
        }
        ASSERT_NO_FATAL_FAILURE(expectSameReading(markdown, converted));
    }
    EXPECT_GT(converted, 60);
}

// Lists far into a note, after many blocks and between paragraphs, are converted as at its start.
TEST(IndentationConversion, ListsAfterManyBlocksAreConverted)
{
    QString prefix;
    for (int i = 0; i < 200; ++i)
        prefix += QStringLiteral("Paragraph %1\n\n").arg(i);
    const QString markdown = prefix + QStringLiteral("- a\n  - b\n\nmiddle\n\n- x\n\n  y\n\nend\n");
    const QString converted = QHFileFrontMatter::spacesToTabs(markdown);
    EXPECT_EQ(visible(converted), visible(prefix + QStringLiteral("- a\n\t- b\n\nmiddle\n\n- x\n\n\ty\n\nend\n")));
    EXPECT_EQ(html(converted), html(markdown));
}
