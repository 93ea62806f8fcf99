/*
 * Checks the stylesheet text that QHPreviewCSS::generate makes for the display, pdf, sharing and
 * gallery card variants, and the pass that puts task classes on list items. Nothing is rendered
 * here: the tests compare strings, so they also pin the spacing and the order of declarations.
 * Single rules are looked up through rule(), which needs the sheet to start such a rule on a new
 * line and to put one space inside each brace.
 */
#include "QHCore/Rendering/QHPreviewCSS.h"

#include "QHRenderTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Variant = QHPreviewCSS::Variant;

// The declarations of the first rule whose selector is exactly `selector`.
QString rule(const QString &sheet, const QString &selector)
{
    // The line feed in front makes the selector match from its start: a search for "li" passes
    // over "ul li { ", which only ends in it.
    const qsizetype at = sheet.indexOf(u'\n' + selector + QStringLiteral(" { "));
    // A missing rule gives an empty string, so a test that compares two rules must first make sure
    // that they are not empty.
    if (at < 0)
        return {};
    // Four characters surround the selector: the line feed, a space, the brace and a space. With
    // "a" found at 0, the declarations start at 0 + 1 + 4 = 5, and the length runs from there to
    // the space before the closing brace.
    const qsizetype open = at + selector.size() + 4;
    return sheet.mid(open, sheet.indexOf(QStringLiteral(" }"), open) - open);
}

} // namespace

TEST(QHPreviewCSS, BodyValuesAndPalettePerVariant)
{
    const QHPreviewColors light { QStringLiteral("#fafafa"), false };
    const QHPreviewColors dark { QStringLiteral("#101010"), true };
    // The pdf and sharing rows are given the dark colours with #101010 but expect a white page and
    // dark text, as these variants keep their own palette. The display and gallery card rows take
    // the background they are given and pick text, accent and heading by isDark.
    const struct {
        Variant variant;
        QHPreviewColors colors;
        QString fontSize, maxWidth, padding, background, text, accent, heading;
    } cases[] = {
        { Variant::display, light, "18px", "880px", "48px 36px 96px", "#fafafa", "#1a1a2e", "#2563eb", "#0f0f23" },
        { Variant::display, dark, "18px", "880px", "48px 36px 96px", "#101010", "#d4d4d8", "#60a5fa", "#e4e4e7" },
        { Variant::pdf, dark, "11.5px", "535px", "30px 0 30px", "#ffffff", "#1a1a2e", "#1d4ed8", "#0f0f23" },
        { Variant::sharing, dark, "16px", "720px", "48px 36px 96px", "#ffffff", "#1a1a2e", "#2563eb", "#111827" },
        { Variant::galleryCard, dark, "15px", "none", "8px 12px", "#101010", "#d4d4d8", "#60a5fa", "#e4e4e7" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fontSize.toStdString() + (c.colors.isDark ? " dark" : " light"));
        const QString sheet = QHPreviewCSS::generate(c.variant, c.colors);
        const QString body = rule(sheet, "body");
        EXPECT_TRUE(body.contains("font-size: " + c.fontSize + ";"));
        EXPECT_TRUE(body.contains("max-width: " + c.maxWidth + ";"));
        EXPECT_TRUE(body.contains("padding: " + c.padding + ";"));
        EXPECT_TRUE(body.contains("background: " + c.background + ";"));
        EXPECT_TRUE(body.contains("color: " + c.text + ";"));
        EXPECT_TRUE(body.contains("line-height: 1.7;"));
        EXPECT_EQ(rule(sheet, "a"), "color: " + c.accent + "; text-decoration: none;");
        EXPECT_TRUE(rule(sheet, "h1, h2, h3, h4, h5, h6").contains("color: " + c.heading + ";"));
        EXPECT_TRUE(rule(sheet, "li").contains("line-height: 1.6;"));
        // A literal {text} left in the sheet would stand where a colour belongs, so its absence is
        // checked over the whole sheet and not just in the body rule.
        EXPECT_FALSE(sheet.contains(u'{' + QStringLiteral("text}")));
        // Comparing with a flag checks both ways: the wrapping declarations must be there for pdf
        // and gallery card, and must be missing from the other two. The next two lines do the same
        // for line numbers and for the trailer after the body.
        const bool wraps = c.variant == Variant::pdf || c.variant == Variant::galleryCard;
        EXPECT_EQ(rule(sheet, "pre").contains("white-space: pre-wrap; word-wrap: break-word;"), wraps);
        EXPECT_EQ(sheet.contains(".line-number {"), c.variant == Variant::display);
        EXPECT_EQ(sheet.contains("body::after"), c.variant == Variant::galleryCard);
    }
}

TEST(QHPreviewCSS, FixedVariantsIgnoreColoursAndOthersDifferOnlyInTheirValues)
{
    // The two calls differ in both fields, so equal sheets show that neither the background nor
    // isDark has an effect on these variants.
    for (Variant fixed : { Variant::pdf, Variant::sharing })
        EXPECT_EQ(QHPreviewCSS::generate(fixed, { "#000", true }), QHPreviewCSS::generate(fixed, { "red", false }));

    const QHPreviewColors colors { QStringLiteral("rgb(1, 2, 3)"), false };
    QString display = QHPreviewCSS::generate(Variant::display, colors);
    QString card = QHPreviewCSS::generate(Variant::galleryCard, colors);
    // Taking out the parts that may differ leaves the same sheet.
    const qsizetype trailer = card.indexOf("\n/* Gallery card */");
    // The test has to stop here if the trailer is missing, because the card is cut at this
    // position below.
    ASSERT_GT(trailer, 0);
    EXPECT_TRUE(card.mid(trailer).contains("linear-gradient(to bottom, transparent, rgb(1, 2, 3))"));
    card.truncate(trailer);
    // The pattern runs to the end of the line and takes the line feed with it, so the line number
    // rule must stay on one line for this to remove it whole.
    display.remove(QRegularExpression("\\.line-number \\{[^\\n]*\\n"));
    card.replace("white-space: pre-wrap; word-wrap: break-word; ", "");
    // The card's three body values become the display's, as listed in the table of the first test.
    // The replacements work on the whole sheet, so the patterns keep their property names to avoid
    // hitting a bare 15px elsewhere.
    card.replace("font-size: 15px; ", "font-size: 18px; ")
        .replace("max-width: none;", "max-width: 880px;")
        .replace("padding: 8px 12px;", "padding: 48px 36px 96px;");
    EXPECT_EQ(display, card);
}

TEST(QHPreviewCSS, DarkAdmonitionsAndTaskBoxes)
{
    const QString dark = QHPreviewCSS::generate(Variant::display, { "#000", true });
    EXPECT_EQ(
        rule(dark, ".qh-admonition-note"), "border-color: rgba(59,130,246,0.35); background: rgba(59,130,246,0.08);");
    EXPECT_EQ(
        rule(dark, ".qh-admonition-caution .qh-admonition-title"), "color: #f87171; background: rgba(239,68,68,0.12);");
    // Default colours are enough here, since the sharing variant gives the same sheet for
    // different colours.
    const QString light = QHPreviewCSS::generate(Variant::sharing, {});
    EXPECT_EQ(
        rule(light, ".qh-admonition-tip"), "border-color: rgba(34,197,94,0.3); background: rgba(34,197,94,0.04);");
    // The sheet must hold the CSS escapes with their backslashes, not the characters themselves,
    // hence the doubled backslashes in the literal.
    EXPECT_EQ(rule(light, ".qh-admonition-warning .qh-admonition-title::before"), "content: \"\\26A0\\FE0F\";");

    // The cancelled box's rules come after the done rules they must beat.
    const qsizetype done = light.indexOf("li > input[type=\"checkbox\"]:checked::after");
    // Both selectors have the same specificity, so their order in the sheet decides. A cancelled
    // box can also be checked, and would get the done mark if its own rule came first.
    const qsizetype cancelled = light.indexOf("li > input[type=\"checkbox\"].qh-cancelled::after");
    EXPECT_GT(cancelled, done);
    EXPECT_TRUE(
        rule(light, "li > input[type=\"checkbox\"].qh-cancelled::after").contains("border-top: 2px solid #ffffff"));
    EXPECT_TRUE(
        rule(dark, "li > input[type=\"checkbox\"].qh-cancelled::after").contains("border-top: 2px solid #1a1a2e"));
    // Each :has() rule has a twin under a class.
    for (const auto &[has, cls] : { std::pair { "li:has(> input[type=\"checkbox\"])", "li.qh-task" },
             std::pair { "li:has(> input[type=\"checkbox\"]:checked)", "li.qh-task-done" },
             std::pair { "li:has(> input.qh-inprogress)", "li.qh-task-inprogress" },
             std::pair {
                 "li:has(> input[type=\"checkbox\"]) > p:first-of-type", "li.qh-task-loose > p:first-of-type" } }) {
        SCOPED_TRACE(cls);
        // Two missing rules would both be empty and compare as equal, so the first one must be
        // shown to exist.
        EXPECT_FALSE(rule(light, has).isEmpty());
        EXPECT_EQ(rule(light, has), rule(light, cls));
    }
}

TEST(QHPreviewCSS, BackgroundGoesInAsItIs)
{
    // A null background leaves the declaration in place with no value; no default colour is filled
    // in.
    const QString card = QHPreviewCSS::generate(Variant::galleryCard, { QString(), false });
    EXPECT_TRUE(rule(card, "body").contains("background: ; "));
    // The background looks like a placeholder name here. It must come out unchanged and not as the
    // accent colour, so a given value is never itself filled in.
    const QString marked = QHPreviewCSS::generate(Variant::display, { QStringLiteral("{accent}"), false });
    EXPECT_TRUE(rule(marked, "body").contains("background: {accent};"));
}

TEST(QHPreviewCSS, AttachmentChipRules)
{
    // The length pins the whole constant cheaply: an edit that adds or drops a character must
    // update this number too.
    EXPECT_EQ(QHPreviewCSS::attachmentChipCSS.size(), 1048);
    EXPECT_TRUE(QHPreviewCSS::attachmentChipCSS.contains(
        "a.qh-attachment.qh-attachment-card .qh-attachment-name { border-bottom: none; align-self: center; }"));
}

TEST(QHPreviewCSS, TaskItemsAreMarkedWithClasses)
{
    // The first element of the item decides. A checked box adds the done class, even when it is
    // cancelled, and a paragraph after the box adds the loose class, with white space allowed
    // between them. Attributes of the box come through untouched.
    const struct {
        QString html, expected;
    } cases[] = {
        { "<li><input type=\"checkbox\" disabled=\"\" /> open</li>",
            "<li class=\"qh-task\"><input type=\"checkbox\" disabled=\"\" /> open</li>" },
        { "<li><input type=\"checkbox\" checked=\"\" disabled=\"\" /> done</li>",
            "<li class=\"qh-task qh-task-done\"><input type=\"checkbox\" checked=\"\" disabled=\"\" /> done</li>" },
        { "<li><input type=\"checkbox\" class=\"qh-inprogress\" disabled> doing</li>",
            "<li class=\"qh-task qh-task-inprogress\"><input type=\"checkbox\" class=\"qh-inprogress\" disabled> "
            "doing</li>" },
        { "<li><input type=\"checkbox\" checked class=\"qh-cancelled\" disabled> \n<p>gone</p></li>",
            "<li class=\"qh-task qh-task-done qh-task-loose\"><input type=\"checkbox\" checked class=\"qh-cancelled\" "
            "disabled> \n<p>gone</p></li>" },
        // A box inside a paragraph, or after text, does not make a task item.
        { "<li>\n<p><input type=\"checkbox\" disabled=\"\" /> loose</p>\n</li>",
            "<li>\n<p><input type=\"checkbox\" disabled=\"\" /> loose</p>\n</li>" },
        { "<li>text <input type=\"checkbox\"></li>", "<li>text <input type=\"checkbox\"></li>" },
        { "<p>no lists</p>", "<p>no lists</p>" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.html.toStdString());
        EXPECT_EQ(QHPreviewCSS::markingTaskItems(c.html), c.expected);
    }
}
