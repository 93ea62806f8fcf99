/*
 * Checks how a font token and an optional family name become a CSS font list, and how such lists
 * are put into style rules, a style element and a script that replaces the rules in a loaded page.
 */
#include "QHCore/Rendering/QHPreviewFonts.h"

#include <gtest/gtest.h>

TEST(QHPreviewFonts, FamilyListsFromTokensAndNames)
{
    // Named fonts end in this list too, so the text still has a fallback when the font is not
    // installed.
    const QString system = QStringLiteral("-apple-system, system-ui, 'Helvetica Neue', Arial, sans-serif");
    struct Case {
        QString token;
        std::optional<QString> family;
        QString expected;
    };
    // Generic tokens win over the family, as "system" with Georgia shows, and match by case:
    // "Serif" is taken as a font name. A family equal to the token is listed once, otherwise it
    // goes before the token. An empty family counts as none.
    const std::vector<Case> cases {
        { QString(), std::nullopt, system },
        { QStringLiteral("system"), QStringLiteral("Georgia"), system },
        { QStringLiteral("serif"), std::nullopt,
            QStringLiteral("ui-serif, 'New York', 'Iowan Old Style', Georgia, serif") },
        { QStringLiteral("mono"), std::nullopt, QStringLiteral("ui-monospace, 'SF Mono', Menlo, monospace") },
        { QStringLiteral("rounded"), std::nullopt,
            QStringLiteral("ui-rounded, -apple-system, system-ui, 'Helvetica Neue', Arial, sans-serif") },
        { QStringLiteral("Georgia"), QStringLiteral("Georgia"), QStringLiteral("'Georgia', ") + system },
        { QStringLiteral("Georgia-Bold"), QStringLiteral("Georgia"),
            QStringLiteral("'Georgia', 'Georgia-Bold', ") + system },
        { QStringLiteral("Tom's Hand"), std::nullopt, QStringLiteral("'Tom\\'s Hand', ") + system },
        { QStringLiteral("Serif"), QString(), QStringLiteral("'Serif', ") + system },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.token.toStdString());
        EXPECT_EQ(QHPreviewFonts::family(c.token, c.family), c.expected);
    }
}

TEST(QHPreviewFonts, RulesAndScriptCarryTheFamilies)
{
    // With no code font set, the rules for code are left out altogether.
    QHPreviewFonts fonts { QStringLiteral("'A', serif"), QStringLiteral("'B'"), std::nullopt };
    EXPECT_EQ(
        fonts.css(), QStringLiteral("body { font-family: 'A', serif; }\nh1, h2, h3, h4, h5, h6 { font-family: 'B'; }"));
    fonts.code = QStringLiteral("monospace");
    EXPECT_TRUE(
        fonts.css().endsWith(QStringLiteral("\ncode, pre, pre code, .hljs, .qh-taskmeta { font-family: monospace; }")));
    EXPECT_TRUE(fonts.styleElement().startsWith(QStringLiteral("<style id=\"qh-editor-fonts\">\nbody")));
    // The rules become a JavaScript string, so quotes and line feeds must be escaped.
    EXPECT_EQ(QHPreviewFonts::replaceScript(QStringLiteral("a \"b\"\n")),
        QStringLiteral("(function(){var s=document.getElementById('qh-editor-fonts');if(s){s.textContent=\"a "
                       "\\\"b\\\"\\n\";}})()"));
}
