// The render context's presets, the code highlighter's line state, and the zen and heading
// style constants.

#include "QHCore/Rendering/QHRenderContext.h"
#include "QHCore/Rendering/QHZenStyle.h"
#include "QHPlatform/QHUserDefaults.h"

#include <gtest/gtest.h>

#include <QSet>

TEST(QHRenderContext, PresetsSetOnlyTheirFields)
{
    const QHRenderContext plain = QHRenderContext::defaultContext();
    EXPECT_EQ(plain, QHRenderContext {});
    EXPECT_FALSE(plain.suppressSpellCheck || plain.isInsideCodeBlock || plain.isInsideTable || plain.isInsideComment
        || plain.isUnpairedFence || plain.isSelected || plain.isFocused);
    EXPECT_EQ(plain.tableRole, TableRole::none);
    EXPECT_EQ(plain.quoteLevel, 0);
    EXPECT_EQ(plain.codeLanguage, std::nullopt);
    EXPECT_EQ(plain.codeLineState, QHCodeLineState::start());

    // The context is taken by value, so each expected value starts from an untouched default. A
    // preset that also sets some other compared field then differs from it.
    const auto changed = [](QHRenderContext context, auto change) {
        change(context);
        return context;
    };
    struct Case {
        const char *name;
        QHRenderContext preset;
        QHRenderContext expected;
    };
    const QList<Case> cases {
        { "fence", QHRenderContext::codeBlockFence(), changed(plain, [](auto &c) { c.suppressSpellCheck = true; }) },
        { "unpaired fence", QHRenderContext::codeBlockFenceUnpaired(),
            changed(plain, [](auto &c) { c.suppressSpellCheck = c.isUnpairedFence = true; }) },
        { "code content", QHRenderContext::codeBlockContent(),
            changed(plain, [](auto &c) { c.suppressSpellCheck = c.isInsideCodeBlock = true; }) },
        { "table header stays spell-checked", QHRenderContext::tableRow(TableRole::header),
            changed(plain,
                [](auto &c) {
                    // Spell checking is left on here, unlike in the code and comment presets,
                    // since table cells hold ordinary prose.
                    c.isInsideTable = true;
                    c.tableRole = TableRole::header;
                }) },
        { "quote", QHRenderContext::blockQuote(3), changed(plain, [](auto &c) { c.quoteLevel = 3; }) },
        { "comment", QHRenderContext::htmlComment(),
            changed(plain, [](auto &c) { c.suppressSpellCheck = c.isInsideComment = true; }) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.preset, c.expected);
    }
}

TEST(QHRenderContext, LineStatesCompareWhatTheirCaseHolds)
{
    using Inside = QHCodeLineState::Inside;
    EXPECT_EQ(Inside::comment("*/", 1), Inside::comment("*/", 1));
    EXPECT_NE(Inside::comment("*/", 1), Inside::comment("*/", 2));
    EXPECT_NE(Inside::comment("*/", 1), Inside::comment("-->", 1));
    EXPECT_EQ(Inside::string("\"", true), Inside::string("\"", true));
    EXPECT_NE(Inside::string("\"", true), Inside::string("\"", false));
    // Both end at the same text, so the kind of region has to take part in the comparison.
    EXPECT_NE(Inside::string("*/", false), Inside::comment("*/", 0));
    EXPECT_EQ(Inside::tag(), Inside::tag());
    EXPECT_NE(Inside::tag(), Inside::code());

    const QHCodeLineState a { Inside::string("'", true), 2 };
    // The copy is compared and hashed before it changes: equal states must hash alike, or a set
    // could hold the same state twice.
    QHCodeLineState b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // A different brace depth alone makes another state, even with the same open string.
    b.braces = 3;
    EXPECT_NE(a, b);
    // Four entries go in, but the repeated a joins the first, which leaves 3.
    const QSet<QHCodeLineState> states { QHCodeLineState::start(), a, b, a };
    EXPECT_EQ(states.size(), 3);
}

// Each case stores or removes the setting and then reads the styles again, so a value kept from an
// earlier read would fail. A higher intensity means lower alphas.
TEST(QHZenStyle, AlphasFollowTheIntensitySetting)
{
    // These are the shared defaults of the whole process, so what a case stores would stay visible
    // to other tests.
    QHUserDefaults &defaults = QHUserDefaults::standard();
    struct Case {
        // Empty means that nothing is stored, which must read as intensity 1. Stored numbers are
        // clamped to 0 to 2, so 5 acts as 2 and -3 as 0.
        std::optional<int> stored;
        int intensity;
        qreal delimiter, url, affordance;
    };
    const QList<Case> cases {
        { std::nullopt, 1, 0.3, 0.5, 0.6 },
        { 0, 0, 0.45, 0.6, 0.7 },
        { 2, 2, 0.18, 0.4, 0.5 },
        { 5, 2, 0.18, 0.4, 0.5 },
        { -3, 0, 0.45, 0.6, 0.7 },
    };
    for (const Case &c : cases) {
        // 99 is just a label in the failure output for the case with nothing stored.
        SCOPED_TRACE(c.stored ? c.stored.value() : 99);
        if (c.stored)
            defaults.setInteger("zenIntensity", *c.stored);
        else
            defaults.removeObject("zenIntensity");
        EXPECT_EQ(QHZenStyle::intensity(), c.intensity);
        EXPECT_EQ(QHZenStyle::delimiterAlpha(), c.delimiter);
        EXPECT_EQ(QHZenStyle::urlAlpha(), c.url);
        EXPECT_EQ(QHZenStyle::affordanceAlpha(), c.affordance);
        // Links have no column of their own because they must fade exactly like the affordances.
        EXPECT_EQ(QHZenStyle::linkAlpha(), c.affordance);
    }
    // The last case leaves -3 behind, and removing it returns later tests in this process to the
    // unset state.
    defaults.removeObject("zenIntensity");

    EXPECT_EQ(QHZenStyle::tagFillCSS(), "rgba(142, 142, 147, 0.2)");
    EXPECT_EQ(QHHeadingMarkerStyle::sizeRatio, 0.6);
    EXPECT_EQ(QHHeadingMarkerStyle::dimAlpha, 0.4);
}
