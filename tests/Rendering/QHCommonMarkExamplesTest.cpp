// Plain CommonMark renders as cmark-gfm alone renders it: the dialect's passes leave the examples
// of cmark-gfm's own test file (0.29.0.gfm.6) alone, except those that use the dialect's syntax or
// whose structure the outliner passes rewrite on purpose; each skip says why.

#include "QHCore/Rendering/QHMarkdownToHTML.h"
#include "QHPlatform/QHRegex.h"
#include "tests/Rendering/QHRenderTestSupport.h"
#include "tests/support/QHTestSupport.h"

#include <QFile>
#include <QMap>

#include <gtest/gtest.h>

namespace {

struct Example {
    int number = 0;
    QString markdown;
};

QList<Example> examples()
{
    QFile file(QHTest::fixturePath(QStringLiteral("Rendering/cmark-gfm-examples.txt")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString fence = QString(32, u'`');
    QList<Example> out;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines[i].startsWith(fence + QStringLiteral(" example")))
            continue;
        QStringList markdown;
        for (++i; i < lines.size() && lines[i] != u"."; ++i)
            markdown.append(lines[i]);
        while (i < lines.size() && lines[i] != fence)
            ++i;
        QString text = markdown.join(u'\n') + u'\n';
        text.replace(QChar(0x2192), u'\t');
        out.append({ int(out.size()) + 1, text });
    }
    return out;
}

// Blocks the outliner writes without blank lines are set apart, and fences lose indentation: the
// examples whose structure those passes change, by number.
const QMap<int, QString> &structuralSkips()
{
    static const QMap<int, QString> skips = [] {
        const QString setApart = QStringLiteral("a rule, heading or list item directly under text, or a line "
                                                "leaving a quote, is set apart: no setext heading, no lazy "
                                                "continuation, and a list next to it becomes loose");
        const QString fences = QStringLiteral("fence lines move to the left margin, out of list items and "
                                              "indented code");
        QMap<int, QString> map;
        for (int number : { 19, 40, 53, 56, 57, 59, 60, 72, 85, 210, 211, 216, 225, 228, 259, 260, 261, 270, 274, 278,
                 284, 299, 300, 310 })
            map.insert(number, setApart);
        for (int number : { 101, 102, 103, 104, 107, 241, 256, 298, 301, 304 })
            map.insert(number, fences);
        map.insert(90,
            QStringLiteral("a tilde fence is text to the outliner passes, so a line in it that "
                           "starts with \">\" is set apart like a quote"));
        return map;
    }();
    return skips;
}

// Why an example is left out, or nothing when it must render as cmark-gfm alone renders it.
std::optional<QString> skipReason(const Example &example)
{
    const QString &md = example.markdown;
    static const QList<std::pair<QHRegex, QString>> dialect {
        { QHRegex(QStringLiteral("\\t")), QStringLiteral("tab indentation is the outliner's and is rewritten") },
        { QHRegex(QStringLiteral("\\[\\[|\\[\\^|\\[!|==|::")),
            QStringLiteral("wiki links, footnotes, callouts or highlights of the dialect") },
        { QHRegex(QStringLiteral("(?:\\s|^)[#@][a-zA-Z0-9]|(?<=\\s)(due|done|priority|id):")),
            QStringLiteral("tags, date references or task metadata of the dialect") },
        { QHRegex(QStringLiteral("!\\[|\\.(pdf|docx?|txt|csv|mp3)\\b")),
            QStringLiteral("pictures and attachments get sizes, figures and chips") },
        { QHRegex(QStringLiteral("^\\s*[-*+] \\[[ xX/-]\\]"), QHRegex::AnchorsMatchLines),
            QStringLiteral("task lines of the dialect") },
        { QHRegex(QStringLiteral("^---\\s*$"), QHRegex::AnchorsMatchLines),
            QStringLiteral("a leading \"---\" opens front matter, and a \"---\" line under text is a rule") },
        { QHRegex(QStringLiteral("<(/?)(title|head|body|html|script|style|meta|link|iframe|base|frame|frameset)\\b"),
              QHRegex::CaseInsensitive),
            QStringLiteral("page-changing tags are escaped, in code too") },
    };
    for (const auto &[pattern, reason] : dialect) {
        if (pattern.matchesAnywhere(md))
            return reason;
    }
    if (structuralSkips().contains(example.number))
        return structuralSkips().value(example.number);
    return std::nullopt;
}

} // namespace

TEST(QHCommonMarkExamples, RenderAsTheLibraryAlone)
{
    const QList<Example> all = examples();
    ASSERT_EQ(all.size(), 673);
    QMap<QString, int> skipped;
    QStringList differing;
    for (const Example &example : all) {
        if (const auto reason = skipReason(example)) {
            ++skipped[*reason];
            continue;
        }
        const QString ours = QHMarkdownToHTML::htmlBody(
            example.markdown, QHMarkdownToHTML::SharingOptions::preview(), {}, {}, false, false);
        const QString alone = QHMarkdownToHTML::renderCommonMark(example.markdown, false, true);
        if (ours != alone)
            differing << QStringLiteral("%1: %2\n  ours:  %3\n  alone: %4")
                             .arg(example.number)
                             .arg(example.markdown, ours, alone);
    }
    EXPECT_TRUE(differing.isEmpty()) << differing.join(u'\n').toStdString();
    int total = 0;
    for (int count : std::as_const(skipped))
        total += count;
    // Most examples are plain CommonMark and must stay as they are.
    EXPECT_LT(total, int(all.size()) / 2);
    // Every listed skip still differs: a pass that starts leaving one alone shows here.
    for (const Example &example : all) {
        if (!structuralSkips().contains(example.number))
            continue;
        EXPECT_NE(QHMarkdownToHTML::htmlBody(
                      example.markdown, QHMarkdownToHTML::SharingOptions::preview(), {}, {}, false, false),
            QHMarkdownToHTML::renderCommonMark(example.markdown, false, true))
            << example.number;
    }
}
