// The preview's built-in looks: the table of themes, the lookup by id and the sheet they make.

#include "QHCore/Rendering/QHPreviewTheme.h"

#include <gtest/gtest.h>

TEST(QHPreviewTheme, ThemesAreFoundOnlyByTheirExactID)
{
    QStringList ids;
    QStringList names;
    for (const QHPreviewTheme &theme : QHPreviewTheme::all()) {
        ids.append(theme.id);
        names.append(theme.name);
    }
    // Lists are compared in order, so moving a theme within the table fails here too.
    EXPECT_EQ(ids, (QStringList { "github", "swiss", "editorial" }));
    EXPECT_EQ(names, (QStringList { "GitHub", "Swiss", "Editorial" }));
    // These cover a change of case, a leading space and an empty id: the lookup neither trims nor
    // folds case, and it falls back to no default theme.
    for (const char *unknown : { "default", "GitHub", "", " github", "solarized" })
        EXPECT_FALSE(QHPreviewTheme::theme(QString::fromUtf8(unknown))) << unknown;
    // The next line dereferences the result, so a missing theme has to stop the test here.
    ASSERT_TRUE(QHPreviewTheme::theme("swiss"));
    EXPECT_EQ(QHPreviewTheme::theme("swiss")->dark.link, "#ff5442");
}

TEST(QHPreviewTheme, TheSheetHoldsBothTokenSetsVerbatimAndTheBaseRules)
{
    const QHPreviewTheme github = *QHPreviewTheme::theme("github");
    const QString block = github.light.cssBlock("html.light");
    // The whole block is compared as text, so token order, spacing and line breaks count as well
    // as the values.
    EXPECT_EQ(block,
        "html.light {\n    --bg: #ffffff; --fg: #1f2328; --muted: #59636e; --link: #0969da;\n"
        "    --border: #d1d9e0; --code-bg: #f6f8fa; --mark: #fff8c5; --heading: #1f2328;\n"
        "    --body-font: -apple-system, \"Segoe UI\", Helvetica, Arial, sans-serif; --heading-font: -apple-system, "
        "\"Segoe UI\", Helvetica, Arial, sans-serif; --code-font: ui-monospace, SFMono-Regular, \"SF Mono\", Menlo, "
        "monospace;\n    --max-w: 820px; --body-size: 16px; --line-height: 1.6;\n}");
    const QString css = github.css();
    // The light block comes first, one newline later the dark one, and the base rules close the
    // sheet. Both blocks define the same variables, and the class on the html element picks the
    // set that the base rules read through var().
    EXPECT_TRUE(css.startsWith(block + "\nhtml.dark {\n    --bg: #0d1117;"));
    EXPECT_TRUE(css.contains("--mark: rgba(187,128,9,0.35);"));
    EXPECT_TRUE(css.endsWith(QHPreviewTheme::baseCSS()));
    // The base rules bring their own blank line, which separates them from the closing brace of
    // the dark block.
    EXPECT_TRUE(QHPreviewTheme::baseCSS().startsWith("\n\n* {\n    box-sizing: border-box;\n}\n"));
    // An engine without :has() still styles task items through the marking classes.
    for (const char *rule : { "li.qh-task {\n    list-style: none; margin-left: -1.2em;\n}",
             "li.qh-task-done {\n    text-decoration: line-through; color: var(--muted);\n}",
             "li.qh-task-loose > p:first-of-type {\n    display: inline;\n}",
             "li:has(> input[type=\"checkbox\"]:checked) {\n    text-decoration: line-through;" })
        EXPECT_TRUE(QHPreviewTheme::baseCSS().contains(QString::fromUtf8(rule))) << rule;
    // The heading font is checked on a second theme to show that a theme's own font list reaches
    // its sheet.
    EXPECT_TRUE(QHPreviewTheme::theme("editorial")
                    ->css()
                    .contains("--heading-font: Charter, Georgia, \"Iowan Old Style\", serif;"));
}
