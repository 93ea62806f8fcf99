/*
 * Checks the HTML and CSS generated for a comparison of two texts, at two levels. The string tests
 * build a page from a real line diff, through page(), or from hand-made lines and chunks, and look
 * for exact pieces of markup or parsed style rules. The rendered tests load such a page into a web
 * engine through RenderedPage and read back what a browser makes of it: decoded text, computed
 * display, messages posted by the script and blocked loads. RenderedPage turns asynchronous
 * loading and scripting into blocking calls by running local event loops, so these tests need a Qt
 * application object.
 */
#include "QHCore/Diff/QHDiffCSS.h"
#include "QHCore/Diff/QHDiffHTML.h"

#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

using Change = QHPropertyDiff::PropertyChange;

namespace {

// Diffs two texts and wraps the result in a whole page, with defaults that let a test name just
// what it varies. For merged, std::nullopt means there is no merge text, which is not the same as
// an optional that holds an empty string.
QString page(const QString &mine, const QString &theirs, const QList<Change> &changes = {},
    const QHPropertyDiff::PropertyDiffSummary &propertySummary = {}, const QString &viewMode = "unified",
    const std::optional<QString> &merged = std::nullopt, const QString &title = "Plan")
{
    // Lines and summary come from one diff call, so the counts agree with the rows. The property
    // list and its summary are separate arguments that the caller must match by hand, such as { 1,
    // 0, 0 } for a single added property.
    const auto [lines, summary] = QHLineDiff::diff(mine, theirs);
    // Theirs alone gets a first label, "Laptop", which the rows test finds again in the "From"
    // line of the header.
    return QHDiffHTML::generate(title, lines, summary, changes, propertySummary, { std::nullopt, std::nullopt, "Mine" },
        { "Laptop", std::nullopt, "Theirs" }, false, true, merged, viewMode);
}

// A page in an off-the-record profile, with script results waited for.
class RenderedPage {
public:
    // Returns after the load has finished or 60 seconds have passed, so a test can query the page
    // straight after constructing it.
    explicit RenderedPage(const QString &html)
    {
        if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
        QEventLoop loop;
        bool ok = false;
        // The loop is the context object of the connection, so the connection ends with this
        // constructor. A loadFinished signal that comes later cannot reach the captured locals,
        // which are gone by then.
        QObject::connect(&webPage, &QWebEnginePage::loadFinished, &loop, [&](bool finished) {
            ok = finished;
            loop.quit();
        });
        // Bounds the wait: without it a load that does not finish would hang the test run. When
        // the timer ends the loop first, ok is still false and the expectation below fails.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        // The handler is connected before the load starts, so the signal cannot be missed.
        webPage.setHtml(html);
        loop.exec();
        // A constructor cannot use the fatal ASSERT macros, because they return from the enclosing
        // function with a value of type void. The test therefore goes on after a failed load, and
        // its later expectations report failures too.
        EXPECT_TRUE(ok) << "the page did not load";
    }

    // Gives the value of the script's last expression. The result starts as an invalid QVariant,
    // which converts to an empty string, 0 or false when the script yields nothing.
    QVariant run(const QString &script)
    {
        QEventLoop loop;
        QVariant result;
        // runJavaScript returns at once and delivers the value later through the event loop, so
        // the loop below has to run before result can be read.
        webPage.runJavaScript(script, [&](const QVariant &value) {
            result = value;
            loop.quit();
        });
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
        return result;
    }

    // Reads the text of the first element that matches, with entities decoded and tags left out;
    // an element hidden by CSS is read as well. A selector without a match gives an empty string.
    // The selector is pasted into a single-quoted script literal, so it must hold no single quote
    // or backslash.
    QString text(const QString &selector)
    {
        return run(QStringLiteral("(function(){var e=document.querySelector('%1');return e?e.textContent:null;})()")
                       .arg(selector))
            .toString();
    }

private:
    // Must stay declared before the page. Members are destroyed in reverse order, and Qt requires
    // a page to be gone before the profile it uses.
    QWebEngineProfile profile;
    QWebEnginePage webPage { &profile };
};

} // namespace

TEST(QHDiffHTML, SummaryCountsAndEmptyStates)
{
    // Each case pairs a page with fragments its body must contain and must lack. For "a\nb"
    // against "x\nb\nc", a pairs with x as a modified line, b is equal and c is added, hence "+1
    // added" next to "~1 modified". Property changes are counted apart from lines, as "1 property
    // changed", with a plural form from two.
    const struct {
        QString html;
        QStringList contains;
        // Mostly guards what must be left out: a count of zero, a property section with nothing
        // but unchanged entries, and the active class when the view mode is neither "unified" nor
        // "sidebyside".
        QStringList lacks;
    } cases[] = {
        { page("a\nb", "a\nb"), { "No differences found", "diff-line-equal" }, { "diff-summary", "diff-properties" } },
        { QHDiffHTML::generate("T", {}, {}, {}, {}, {}, {}, true, false, std::nullopt, "unified"),
            { "No differences found", "No content to compare</div>\n</div>\n<div class=\"diff-sidebyside\"" }, {} },
        { page("a", "a\nb"), { "<span class=\"stat-added\">+1 added</span>" }, { "stat-deleted", "No differences" } },
        { page("a\nb", "x\nb\nc", { Change::added("k", "v") }, { 1, 0, 0 }),
            { "<span class=\"stat-added\">+1 added</span><span class=\"stat-modified\">~1 modified</span>"
              "<span class=\"stat-modified\">1 property changed</span>",
                "<tr class=\"prop-added\"><td class=\"prop-key\">+ k</td><td class=\"prop-theirs\">v</td></tr>" },
            {} },
        { page("a\nb", "a", { Change::removed("k", "v"), Change::modified("j", "1", "2") }, { 0, 1, 1 }),
            { QStringLiteral("\u22121 deleted"), "2 properties changed", QStringLiteral("\u2212 k"),
                "<span class=\"prop-mine\">1</span><span class=\"prop-arrow\">\u2192</span><span "
                "class=\"prop-theirs\">2</span>" },
            {} },
        { page("a", "a", { Change::unchanged("title", "T") }), {}, { "diff-properties" } },
        { page("a", "b", {}, {}, "other"), { "class=\"diff-unified\" id", "class=\"diff-sidebyside\" id" },
            { " active\"" } },
        { page("a", "b", {}, {}, "sidebyside"), { "class=\"diff-sidebyside active\"" }, {} },
        { page("a", "a"), { "<div class=\"merge-preview\" id=\"merge-preview\"></div>" }, { "merge-content" } },
        { page("a", "a", {}, {}, "unified", "x < y"),
            { "class=\"merge-preview active\"", "<div class=\"merge-content\">x &lt; y</div>" }, {} },
    };
    for (const auto &c : cases) {
        // The markup alone: the style sheet and the script name every class.
        const qsizetype start = c.html.indexOf("<body>");
        // Takes the text from the body tag up to the first script tag of the page, which works as
        // long as no script stands before the body.
        const QString body = c.html.mid(start, c.html.indexOf("<script>") - start);
        // Non-fatal checks, so one run reports all the missing fragments of a case, each with its
        // text.
        for (const QString &part : c.contains)
            EXPECT_TRUE(body.contains(part)) << part.toStdString();
        for (const QString &part : c.lacks)
            EXPECT_FALSE(body.contains(part)) << part.toStdString();
    }
}

TEST(QHDiffHTML, RowsMarkChangedWordsAndFillTheOtherColumn)
{
    // The first lines pair up as a replacement in which one word differs, while "end" has no
    // counterpart and becomes a deletion.
    const QString html = page("the <cat> sat\nend", "the <dog> sat");
    // Word ranges count characters of the raw line, so the line must be cut into words first and
    // escaped piece by piece. In "the <cat> sat" the word starts at offset 5; in the escaped line
    // it would start at 8, because "&lt;" is three characters longer than "<", and the span would
    // wrap the wrong text.
    EXPECT_TRUE(html.contains(
        "<div class=\"diff-line diff-line-replace-mine\"><div class=\"diff-gutter diff-gutter-mine\">1</div><div "
        "class=\"diff-gutter diff-gutter-theirs\"></div><div class=\"diff-prefix\">\u2212</div><div "
        "class=\"diff-content\">the "
        "&lt;<span class=\"diff-word-delete\">cat</span>&gt; sat</div></div>"));
    EXPECT_TRUE(
        html.contains("<div class=\"diff-content\">the &lt;<span class=\"diff-word-insert\">dog</span>&gt; sat</div>"));
    // The deleted last line faces an empty row in theirs' column.
    EXPECT_TRUE(html.contains("<div class=\"diff-line diff-line-delete\"><div class=\"diff-gutter\">2</div><div "
                              "class=\"diff-content\">end</div></div>"));
    // The filler borrows the class of an equal row, whose background is transparent, and has an
    // empty gutter and content. It keeps the two columns in step without looking like a change.
    EXPECT_TRUE(html.contains("<div class=\"diff-line diff-line-equal\"><div class=\"diff-gutter\"></div><div "
                              "class=\"diff-content\"></div></div>"));
    EXPECT_TRUE(html.contains("<div class=\"diff-meta\">From <strong>Laptop</strong></div>"));

    // A replace line at the end of the list, with no partner, faces a filler.
    const QList<QHLineDiff::DiffLine> lonely { { QHLineDiff::ChangeType::replace, 1, std::nullopt, "x",
        QList<QHLineDiff::WordChange> {} } };
    // In a diff's output a replaced line of mine is followed by its partner from theirs. This
    // hand-made list stops after mine's line, so the search for a partner has to cope with the end
    // of the list.
    const QString lonelyPage
        = QHDiffHTML::generate("T", lonely, { 0, 0, 1 }, {}, {}, {}, {}, false, false, std::nullopt, "sidebyside");
    EXPECT_TRUE(
        lonelyPage.contains("</div>\n<div class=\"diff-line diff-line-equal\"><div class=\"diff-gutter\"></div>"));
}

TEST(QHDiffHTML, MergeFragmentDefaultsToMineAndKeepsKeysOneArgument)
{
    // Conflict chunks carry an index counted from 0, then mine's text and theirs'. Choices refer
    // to that index, while the choices for properties refer to the property's key.
    const QList<QHLineDiff::MergeChunk> chunks { QHLineDiff::MergeChunk::resolved("a & b"),
        QHLineDiff::MergeChunk::conflict(0, "<b>", "x"), QHLineDiff::MergeChunk::conflict(1, "m", "t") };
    // A key with the characters that are special in script or markup: a single quote, a backslash,
    // a carriage return, the line separator U+2028 and double quotes.
    const QString key = QStringLiteral("it's\\\r\u2028\"k\"");
    const QString html = QHDiffHTML::generateMergePreview(
        chunks, { { 1, "both" } }, { { key, "1", "2" } }, { { key, "theirs" } }, false);
    // The key sits in a script literal inside an HTML attribute, so it is escaped for the script
    // first and for HTML second. The browser undoes these in reverse: it decodes &#39; to a quote,
    // and the backslash before it then keeps that quote inside the literal. With HTML escaping
    // alone, the decoded quote would end the argument early.
    EXPECT_TRUE(html.contains("onclick=\"selectPropertyChoice('it\\&#39;s\\\\\\r\\u2028&quot;k&quot;', 'theirs')\""));
    // The radio button's name is plain attribute text, so it gets HTML escaping alone and the
    // backslash stays single. The carriage return has to be written as &#13;, since an HTML parser
    // turns a raw one into a line feed.
    EXPECT_TRUE(html.contains("name=\"prop-it&#39;s\\&#13;\u2028&quot;k&quot;\" value=\"theirs\" checked"));
    // Conflict 0 has no entry among the choices, so mine is both marked as selected and checked.
    EXPECT_TRUE(
        html.contains("<div class=\"merge-conflict-option selected\" onclick=\"selectConflictOption(0, 'mine')\">"
                      "<input type=\"radio\" name=\"conflict-0\" value=\"mine\" checked><strong>Mine:</strong> "
                      "<code>&lt;b&gt;</code></div>"));
    // Headings count from 1, so the conflict with index 1 is shown as "Conflict 2".
    EXPECT_TRUE(html.contains("<div class=\"merge-conflict-header\">Conflict 2</div>"));
    EXPECT_TRUE(html.contains("value=\"both\" checked><strong>Keep Both</strong>"));
    // The preview follows the choices: the resolved text, mine for conflict 0, then mine and
    // theirs in that order for conflict 1, where "both" was chosen. The parts are joined by line
    // feeds and escaped.
    EXPECT_TRUE(html.contains("id=\"merge-result-preview\">a &amp; b\n&lt;b&gt;\nm\nt</div>"));

    // With nothing to decide, neither section heading may appear.
    const QString clean = QHDiffHTML::generateMergePreview({ QHLineDiff::MergeChunk::resolved("a") }, {}, {}, {}, true);
    EXPECT_FALSE(clean.contains("Text Conflicts"));
    EXPECT_FALSE(clean.contains("Property Conflicts"));
}

namespace {

// The sheet as its rules in order: selector -> property -> value.
QList<std::pair<QString, QMap<QString, QString>>> cssRules(const QString &css)
{
    // A list rather than a map, because the test compares the order of the rules and must notice a
    // selector that occurs twice.
    QList<std::pair<QString, QMap<QString, QString>>> rules;
    // Relies on the sheet having each rule whole on one line; a rule spread over several lines
    // would be skipped or cut.
    for (const QString &line : css.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype open = line.indexOf(u'{');
        const qsizetype close = line.lastIndexOf(u'}');
        if (open < 0 || close < open)
            continue;
        QMap<QString, QString> declarations;
        // "border-right: 1px solid #3f3f46" is divided at its first colon, so a value may contain
        // colons but no semicolon. When a property is repeated within a rule the last value stays,
        // as it does in a browser.
        for (const QString &declaration : line.mid(open + 1, close - open - 1).split(u';', Qt::SkipEmptyParts)) {
            const qsizetype colon = declaration.indexOf(u':');
            // Drops pieces without a property name, such as a space left after the last semicolon.
            if (colon > 0)
                declarations.insert(declaration.left(colon).trimmed(), declaration.mid(colon + 1).trimmed());
        }
        rules.append({ line.left(open).trimmed(), declarations });
    }
    return rules;
}

} // namespace

// Every rule in its place, and every palette colour in the declarations that use it, for both
// palettes: a dropped or reordered rule, or a colour given to the wrong role, fails here.
TEST(QHDiffHTML, StyleSheetRulesAndTheirPaletteColours)
{
    // Each role maps to its dark colour first and its light colour second. The role names serve as
    // placeholders in the uses table below, so the two must agree.
    const QMap<QString, std::pair<QString, QString>> palette {
        { "bg", { "#1e1e1e", "#ffffff" } },
        { "text", { "#d4d4d8", "#1a1a2e" } },
        { "heading", { "#e4e4e7", "#0f0f23" } },
        { "muted", { "#71717a", "#6b7280" } },
        { "gutter", { "#52525b", "#9ca3af" } },
        { "border", { "#3f3f46", "#e5e7eb" } },
        { "summaryBg", { "#27272a", "#f9fafb" } },
        { "insertBg", { "rgba(34, 197, 94, 0.15)", "rgba(34, 197, 94, 0.12)" } },
        { "insertText", { "#4ade80", "#15803d" } },
        { "wordInsertBg", { "rgba(34, 197, 94, 0.35)", "rgba(34, 197, 94, 0.30)" } },
        { "deleteBg", { "rgba(239, 68, 68, 0.15)", "rgba(239, 68, 68, 0.10)" } },
        { "deleteText", { "#f87171", "#b91c1c" } },
        { "wordDeleteBg", { "rgba(239, 68, 68, 0.35)", "rgba(239, 68, 68, 0.25)" } },
        { "replaceBg", { "rgba(250, 204, 21, 0.12)", "rgba(250, 204, 21, 0.10)" } },
        { "replaceText", { "#fbbf24", "#a16207" } },
    };
    // Between selectors of equal weight the later rule wins in CSS, so order is part of the
    // result. A gutter cell with the classes diff-gutter and diff-gutter-mine, for instance, takes
    // conflicting values from the second, which comes later.
    const QStringList order { "*", "body", ".diff-header", ".diff-header h1", ".diff-meta", ".diff-summary",
        ".stat-added", ".stat-deleted", ".stat-modified", ".diff-properties", ".diff-properties h2", ".prop-table",
        ".prop-table td", ".prop-key", ".prop-added", ".prop-removed", ".prop-modified", ".prop-arrow", ".prop-mine",
        ".prop-theirs", ".diff-unified", ".diff-unified.active", ".diff-line", ".diff-gutter",
        ".diff-gutter-mine, .diff-gutter-theirs", ".diff-prefix", ".diff-content", ".diff-line-equal",
        ".diff-line-insert", ".diff-line-delete", ".diff-line-replace-mine", ".diff-line-replace-theirs",
        ".diff-word-delete", ".diff-word-insert", ".diff-sidebyside", ".diff-sidebyside.active", ".diff-side",
        ".diff-side:last-child", ".diff-side-header", ".diff-side .diff-gutter", ".diff-side .diff-content",
        ".merge-preview", ".merge-preview.active", ".merge-preview-header", ".merge-content", ".merge-conflict",
        ".merge-conflict-header", ".merge-conflict-option", ".merge-conflict-option:hover",
        ".merge-conflict-option.selected", ".merge-conflict-option input[type=\"radio\"]",
        ".merge-conflict-option code", ".merge-conflict-option strong", ".merge-section", ".merge-section h3",
        ".merge-resolved", ".merge-result-preview", ".diff-empty" };
    // selector, property, value with {role} standing for the palette's colour
    const struct {
        const char *selector, *property, *value;
    } uses[] = {
        { "body", "color", "{text}" }, { "body", "background", "{bg}" },
        { ".diff-header", "border-bottom", "1px solid {border}" }, { ".diff-header h1", "color", "{heading}" },
        { ".diff-meta", "color", "{muted}" }, { ".diff-summary", "border-bottom", "1px solid {border}" },
        { ".diff-summary", "background", "{summaryBg}" }, { ".stat-added", "color", "{insertText}" },
        { ".stat-deleted", "color", "{deleteText}" }, { ".stat-modified", "color", "{replaceText}" },
        { ".diff-properties", "border-bottom", "1px solid {border}" },
        { ".diff-properties h2", "color", "{heading}" }, { ".prop-key", "color", "{muted}" },
        { ".prop-added", "background", "{insertBg}" }, { ".prop-removed", "background", "{deleteBg}" },
        { ".prop-modified", "background", "{replaceBg}" }, { ".prop-arrow", "color", "{muted}" },
        { ".prop-mine", "color", "{deleteText}" }, { ".prop-mine", "text-decoration", "line-through" },
        { ".prop-theirs", "color", "{insertText}" }, { ".diff-gutter", "color", "{gutter}" },
        { ".diff-gutter", "border-right", "1px solid {border}" }, { ".diff-prefix", "color", "{muted}" },
        { ".diff-line-equal", "background", "transparent" }, { ".diff-line-insert", "background", "{insertBg}" },
        { ".diff-line-delete", "background", "{deleteBg}" },
        { ".diff-line-replace-mine", "background", "{deleteBg}" },
        { ".diff-line-replace-theirs", "background", "{insertBg}" },
        { ".diff-word-delete", "background", "{wordDeleteBg}" },
        { ".diff-word-delete", "text-decoration-color", "{deleteText}" },
        { ".diff-word-insert", "background", "{wordInsertBg}" },
        { ".diff-side", "border-right", "1px solid {border}" }, { ".diff-side:last-child", "border-right", "none" },
        { ".diff-side-header", "color", "{heading}" }, { ".diff-side-header", "background", "{summaryBg}" },
        { ".diff-side-header", "border-bottom", "1px solid {border}" },
        { ".merge-preview", "border-top", "2px solid {border}" }, { ".merge-preview-header", "color", "{heading}" },
        { ".merge-preview-header", "background", "{summaryBg}" },
        { ".merge-preview-header", "border-bottom", "1px solid {border}" }, { ".merge-content", "color", "{text}" },
        { ".merge-conflict", "border", "1px solid {replaceText}" },
        { ".merge-conflict-header", "color", "{replaceText}" },
        { ".merge-conflict-header", "background", "{replaceBg}" },
        { ".merge-conflict-option:hover", "background", "{summaryBg}" },
        { ".merge-conflict-option.selected", "background", "{insertBg}" },
        { ".merge-conflict-option code", "background", "{summaryBg}" },
        { ".merge-section", "border-bottom", "1px solid {border}" }, { ".merge-section h3", "color", "{heading}" },
        { ".merge-resolved", "color", "{muted}" }, { ".merge-resolved", "border-left", "2px solid {border}" },
        { ".merge-result-preview", "color", "{text}" }, { ".merge-result-preview", "background", "{summaryBg}" },
        { ".merge-result-preview", "border", "1px solid {border}" }, { ".diff-empty", "color", "{muted}" },
        { ".diff-unified", "display", "none" }, { ".diff-unified.active", "display", "block" },
        { ".diff-sidebyside.active", "display", "flex" }, { ".merge-preview.active", "display", "block" },
    };
    for (const bool dark : { true, false }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const auto rules = cssRules(QHDiffCSS::generate(dark));
        QStringList selectors;
        QMap<QString, QMap<QString, QString>> bySelector;
        for (const auto &[selector, declarations] : rules) {
            selectors.append(selector);
            bySelector.insert(selector, declarations);
        }
        // Joined with line feeds, so that a failure shows which selector is missing, extra or out
        // of place.
        EXPECT_EQ(selectors.join(u'\n').toStdString(), order.join(u'\n').toStdString());
        for (const auto &use : uses) {
            QString expected = QString::fromLatin1(use.value);
            // Fills in the colours: "1px solid {border}" becomes "1px solid #3f3f46" for dark and
            // "1px solid #e5e7eb" for light. Values without a placeholder, such as "none", stay as
            // they are.
            for (auto role = palette.begin(); role != palette.end(); ++role)
                expected.replace(u'{' + role.key() + u'}', dark ? role->first : role->second);
            // A missing selector or property reads as an empty string here, so a dropped
            // declaration fails the comparison and is named in the message.
            EXPECT_EQ(bySelector.value(use.selector).value(use.property).toStdString(), expected.toStdString())
                << use.selector << " " << use.property;
        }
    }
}

TEST(QHDiffHTML, RenderedPageShowsCountsAndLiteralMarkup)
{
    // Title, lines and property values all hold markup characters. The diff has one equal line,
    // one replaced pair and one added line, which gives the counts expected below.
    RenderedPage rendered(
        page("keep\n<b>old</b>", "keep\n<b>new</b>\nmore", { Change::modified("status", "<open>", "done") },
            { 0, 0, 1 }, "unified", std::nullopt, "Plan <i>&</i> \"co\""));
    EXPECT_EQ(rendered.text(".stat-added"), "+1 added");
    EXPECT_EQ(rendered.text(".stat-modified"), "~1 modified");
    EXPECT_EQ(rendered.text("h1"), "Changes in Plan <i>&</i> \"co\"");
    // If a value were inserted unescaped, its tag would become a real element and be counted here.
    EXPECT_EQ(rendered.run("document.querySelectorAll('h1 i, .diff-content b, .prop-mine open').length").toInt(), 0);
    EXPECT_EQ(rendered.text(".diff-line-replace-mine .diff-content"), "<b>old</b>");
    // The tag characters are tokens of their own and equal on both sides, so the mark covers the
    // word alone.
    EXPECT_EQ(rendered.text(".diff-line-replace-mine .diff-word-delete"), "old");
    EXPECT_EQ(rendered.text(".prop-mine"), "<open>");
    // The computed style shows that class and style sheet work together: a view is hidden by
    // default and shown by its active class.
    EXPECT_EQ(rendered.run("getComputedStyle(document.getElementById('unified-view')).display").toString(), "block");
    EXPECT_EQ(rendered.run("getComputedStyle(document.getElementById('sidebyside-view')).display").toString(), "none");

    // Stands in for the host application's message handler and has to exist before toggleView
    // posts to it. Variables on window outlive a single run() call, so later scripts can read what
    // was recorded.
    rendered.run("window.posted = []; window.webkit = { messageHandlers: { diffAction: { postMessage: function (m) { "
                 "window.posted.push(m); } } } }; toggleView('sidebyside');");
    EXPECT_EQ(rendered.run("getComputedStyle(document.getElementById('sidebyside-view')).display").toString(), "flex");
    // As one string, this checks the number of messages together with their content: switching the
    // view posts exactly one.
    EXPECT_EQ(rendered.run("JSON.stringify(window.posted)").toString(),
        "[{\"action\":\"toggleView\",\"mode\":\"sidebyside\"}]");
}

TEST(QHDiffHTML, RenderedMergeChoicesFindKeysByNameAndLoadNothingFromOutside)
{
    RenderedPage rendered(page("a", "b", {}, {}, "unified", QString()));
    // A quote or a closing bracket could end an attribute selector, and the other odd characters
    // could change inside a script literal, so a lookup by this key works only if each of them is
    // handled.
    const QString key = QStringLiteral("it's \"odd\"]\r\u2028\\key");
    // Two different single lines give one conflict, with index 0, which is the element #conflict-0
    // used below.
    const auto merged = QHLineDiff::merge("a", "b");
    const QString fragment = QHDiffHTML::generateMergePreview(merged.chunks, {}, { { key, "1", "2" } }, {}, false);
    // The fragment is HTML that already contains escaped script, and here it becomes a script
    // literal itself, hence the further escaping. The listener for policy violations is installed
    // now so that it is in place before the image is added at the end.
    rendered.run(QStringLiteral(
        "window.posted = []; window.webkit = { messageHandlers: { diffAction: { postMessage: function (m) { "
        "window.posted.push(m); } } } }; window.violations = 0; "
        "document.addEventListener('securitypolicyviolation', function () { window.violations++; }); "
        "updateMergePreview('%1');")
                     .arg(QHDiffHTML::escapeScriptString(fragment)));
    EXPECT_EQ(rendered.run("document.getElementById('merge-preview').classList.contains('active')").toBool(), true);
    EXPECT_EQ(rendered.run("document.querySelector('.merge-conflict-option.selected input').value").toString(), "mine");

    // Clicking the option runs its own onclick with the key exactly as written.
    rendered.run(
        "document.querySelectorAll('.merge-section')[0].querySelectorAll('.merge-conflict-option')[1].click()");
    // The first section is the one for properties, and its second option is theirs. Reading the
    // checked input shows that the click moved the radio button as well as posting a message.
    EXPECT_EQ(
        rendered.run("document.querySelectorAll('.merge-section')[0].querySelector('input:checked').value").toString(),
        "theirs");
    // The key has now passed through script and HTML escaping and back, and must come out
    // unchanged, including its carriage return.
    EXPECT_EQ(rendered.run("window.posted[0].key").toString(), key);
    EXPECT_EQ(rendered.run("window.posted[0].choice").toString(), "theirs");

    rendered.run("selectConflictOption(0, 'both')");
    EXPECT_EQ(rendered.run("document.querySelector('#conflict-0 .selected input').value").toString(), "both");
    // The new text must be set as text and not as markup, otherwise the tag would vanish from what
    // is read back.
    rendered.run("updateResultPreview('a <b>')");
    EXPECT_EQ(rendered.text("#merge-result-preview"), "a <b>");

    // Markup put into the page cannot fetch anything.
    rendered.run(
        "var i = document.createElement('img'); i.src = 'http://127.0.0.1:9/x.png'; document.body.appendChild(i);");
    // The blocked load is reported to the page asynchronously, so the event loop runs for half a
    // second before the count is read.
    QEventLoop wait;
    QTimer::singleShot(500, &wait, &QEventLoop::quit);
    wait.exec();
    // The event fires when the page's content policy blocks a load. A count of at least one
    // therefore shows that the policy stopped the image, and not merely that nothing answered at
    // the address.
    EXPECT_GE(rendered.run("window.violations").toInt(), 1);
}
