// Light, Dark and the surfaces, texts and accents of every palette are this application's own
// design. Where a palette is named after a published one (Solarized, Nord, Catppuccin, Dracula,
// Gruvbox), the colours not fixed by our design are taken from that published palette's values;
// the rest (tag backgrounds, separators, selected rows) are shades chosen to sit with them.

#include "QHThemePalettes.h"

namespace {

// Every colour of a palette by role; a role left out is either derived (below) or not given.
struct Recipe {
// Each role in the list becomes one field whose default is an invalid QColor. Invalid means "not
// given" and differs from black: c(0x000000), the body text of Dynamic, is a valid opaque colour
// and is copied into the palette, while a field nobody set is skipped by build().
#define QH_RECIPE_FIELD(name) QColor name = QColor();
    // The fields stand in the order of the role list, and designated initialisers must follow
    // declaration order. Moving a role within the list therefore stops every recipe that names it
    // out of turn from compiling, while adding one compiles without complaint and leaves the new
    // role invalid in every recipe until it is given or derived.
    QH_COLOR_ROLES(QH_RECIPE_FIELD)
#undef QH_RECIPE_FIELD
};

// Turns a 0xRRGGBB number and an opacity from 0 to 1 into a valid colour. For example c(0x007aff,
// 0.25) gives red 0, green 122, blue 255 at a quarter opacity, and leaving the second argument out
// gives an opaque colour.
QColor c(quint32 rgb, double alpha = 1.0)
{
    // Each channel is shifted down and masked to 8 bits, so anything above the low 24 bits of the
    // number is dropped. An alpha written there, as in 0xAARRGGBB, would have no effect; opacity
    // comes from the second argument alone.
    QColor color = QColor::fromRgb((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff);
    // fromRgb with three channels yields an opaque colour, so the opacity has to be set after it.
    color.setAlphaF(alpha);
    return color;
}

// Works on its own copy, so the colour passed in keeps its opacity. That lets build() derive
// several strengths from one field without one result affecting the next.
QColor withAlpha(QColor color, double alpha)
{
    // The old opacity is replaced, not multiplied: a colour at 0.5 passed with 0.18 comes out at
    // 0.18, not 0.09.
    color.setAlphaF(alpha);
    return color;
}

// Completes a recipe with its derived roles and flattens it into a palette indexed by position in
// the role list. The recipe is taken by value, so the shared constants stay as written. The
// derived roles are assigned unconditionally: a value a recipe gave for one of them would be
// overwritten here. Both sources, the body text and the heading 1 colour, must be given by every
// recipe, or the roles built on them would be missing too.
QHThemePalette build(Recipe recipe)
{
    // These equalities hold in every palette, so they are stated once here rather than repeated.
    recipe.tagText = recipe.bodyText;
    // Cell text follows the body text, but the header text of the table editor does not follow the
    // heading text by rule: each recipe gives it itself, so a change to headingText has to be
    // repeated there.
    recipe.tableEditorCellText = recipe.bodyText;
    recipe.tableEditorToolbarTint = recipe.bodyText;
    // This must come before the three translucent roles below, which read the field just set. Set
    // later, they would start from an invalid colour. In Light the heading 1 colour 0x0073e6
    // becomes the header line, then the range fill at 0.18, its stroke at 0.75 and the affordance
    // at 0.85.
    recipe.tableEditorHeaderLineText = recipe.heading1Color;
    // The range selection and the table affordance follow the header line; the alpha is replaced.
    recipe.tableEditorRangeSelectionFill = withAlpha(recipe.tableEditorHeaderLineText, 0.18);
    // The stroke has the hue of the fill but about four times its opacity, so the edge of a
    // selected range stands out from its inside.
    recipe.tableEditorRangeSelectionStroke = withAlpha(recipe.tableEditorHeaderLineText, 0.75);
    recipe.tableEditorAffordanceAccent = withAlpha(recipe.tableEditorHeaderLineText, 0.85);

    // Starts with no colour assigned; the copy below fills in just the roles the recipe gave or
    // the lines above derived.
    QHThemePalette palette;
    // Counts positions in the role list, not colours copied. QHTheme indexes its own colours by
    // the integer value of a role, so the order of the list and the values of QHColorRole have to
    // agree for a colour to reach the right role.
    int index = 0;
// One test and one step are produced for each role. Only the assignment belongs to the if; the
// increment runs either way, so a role without a colour still uses up its slot. If the role at
// position 5 is invalid, slot 5 is left alone and the next role still lands in slot 6. With the
// increment inside the if, every role after a gap would move down by one. In Dynamic the three
// task-circle roles are such gaps.
#define QH_SPEC_COPY(name)                                                                                             \
    if (recipe.name.isValid())                                                                                           \
        palette.colors[index] = recipe.name;                                                                             \
    ++index;
    // The expansion is a plain run of statements sharing the one counter, in the same list order
    // as the recipe's fields. Because both come from the same list, a new role needs no change
    // here.
    QH_COLOR_ROLES(QH_SPEC_COPY)
#undef QH_SPEC_COPY
    return palette;
}

// clang-format off
const Recipe lightRecipe {
    .bodyText = c(0x262626), .headingText = c(0x0d0d0d), .lightText = c(0x888888), .accentText = c(0x007aff),
    .linkText = c(0x007aff), .heading1Color = c(0x0073e6), .heading2Color = c(0x8c4dcc), .heading3Color = c(0xd9801a),
    .heading4Color = c(0x33a659), .heading5Color = c(0x4099b3),
    .tagBackground = c(0xd9e6ff), .delimiterColor = c(0x999999), .inlineCodeColor = c(0x808080),
    .backgroundText = c(0xffffff), .codeBlockBackground = c(0xebebeb), .highlightBackground = c(0xfff273, 0.4),
    .findHighlightBackground = c(0xffff00, 0.35), .selectionColor = c(0x007aff, 0.25),
    .lineNumberColor = c(0x999999), .foldIconColor = c(0x888888), .blockquoteStripe = c(0x999999, 0.6),
    .admonitionNote = c(0x007aff), .admonitionTip = c(0x33b34d), .admonitionImportant = c(0x9457cc),
    .admonitionWarning = c(0xe6991a), .admonitionCaution = c(0xd93333),
    .bannerWarningBackground = c(0xfceb99, 0.2), .bannerInfoBackground = c(0x999999, 0.12),
    .bannerAccentBackground = c(0x007aff, 0.08),
    .tableBackground = c(0xf7f7f7), .cellSelectedBackground = c(0x3380d9), .cellSubTitle = c(0x808080),
    .activeNoteBarColor = c(0xff8c40), .tableSeparator = c(0xe6e6e6), .tableAlert = c(0xd93333),
    .taskCircleDone = c(0x4dbf59, 0.8), .taskCircleOverdue = c(0xd6545e), .taskCircleActive = c(0x4d80e6, 0.8),
    .containerBackground = c(0xf0f0f0), .containerCellTitle = c(0x262626),
    .containerCellSelectedBackground = c(0x3380d9), .containerTableSeparator = c(0xe0e0e0), .blBackground = c(0xf5f5f5),
    .tableEditorBackground = c(0xf7f7f7), .tableEditorHeaderBackground = c(0xf0f0f0),
    .tableEditorHeaderText = c(0x0d0d0d), .tableEditorGridLine = c(0xd9d9d9),
    .tableEditorButtonBarBackground = c(0xf0f0f0), .tableEditorSelectedCellBackground = c(0xd9e6ff),
    .toolbarBackground = c(0xf0f0f0),
};

// This is the one recipe whose container cell title is not its body text: it takes the heading
// colour 0x586e75 instead of 0x657b83. That is why the title is given in each recipe and cannot
// join the equalities in build(). The two selected-row colours, by contrast, are equal in every
// recipe but still written twice, so they have to be changed together.
const Recipe solarizedLightRecipe {
    .bodyText = c(0x657b83), .headingText = c(0x586e75), .lightText = c(0x73878c), .accentText = c(0x268bd2),
    .linkText = c(0x268bd2), .heading1Color = c(0x268bd2), .heading2Color = c(0x6c71c4), .heading3Color = c(0xd33682),
    .heading4Color = c(0x2aa198), .heading5Color = c(0x859900),
    .tagBackground = c(0xd9e4ec), .delimiterColor = c(0x93a1a1), .inlineCodeColor = c(0xcb4b16),
    .backgroundText = c(0xfdf6e3), .codeBlockBackground = c(0xe8e3cf), .highlightBackground = c(0xf24d8c, 0.35),
    .findHighlightBackground = c(0xf24d8c, 0.45), .selectionColor = c(0x268bd2, 0.25),
    .lineNumberColor = c(0x93a1a1), .foldIconColor = c(0x93a1a1), .blockquoteStripe = c(0x93a1a1, 0.6),
    .admonitionNote = c(0x268bd2), .admonitionTip = c(0x859900), .admonitionImportant = c(0x6c71c4),
    .admonitionWarning = c(0xb58900), .admonitionCaution = c(0xdc322f),
    .bannerWarningBackground = c(0xb58900, 0.12), .bannerInfoBackground = c(0x93a1a1, 0.12),
    .bannerAccentBackground = c(0x268bd2, 0.08),
    .tableBackground = c(0xeee8d5), .cellSelectedBackground = c(0x268bd2), .cellSubTitle = c(0x93a1a1),
    .activeNoteBarColor = c(0xcb4b16), .tableSeparator = c(0xe0dbc7), .tableAlert = c(0xdc322f),
    .taskCircleDone = c(0x859900, 0.8), .taskCircleOverdue = c(0xdc322f), .taskCircleActive = c(0x268bd2, 0.8),
    .containerBackground = c(0xe9e3d0), .containerCellTitle = c(0x586e75),
    .containerCellSelectedBackground = c(0x268bd2), .containerTableSeparator = c(0xe0dbc7), .blBackground = c(0xeee8d5),
    .tableEditorBackground = c(0xfdf6e3), .tableEditorHeaderBackground = c(0xeee8d5),
    .tableEditorHeaderText = c(0x586e75), .tableEditorGridLine = c(0xe0dbc7),
    .tableEditorButtonBarBackground = c(0xeee8d5), .tableEditorSelectedCellBackground = c(0xd9e4ec),
    .toolbarBackground = c(0xe9e3d0),
};

// Dynamic gives no task-circle colours: applying it leaves those three roles as they were.
const Recipe dynamicRecipe {
    .bodyText = c(0x000000), .headingText = c(0x000000), .lightText = c(0x787878), .accentText = c(0x990000),
    .linkText = c(0x384f70), .heading1Color = c(0x990000), .heading2Color = c(0x30455e), .heading3Color = c(0x9e5400),
    .heading4Color = c(0x007a00), .heading5Color = c(0x964a96),
    .tagBackground = c(0xe0d6d6), .delimiterColor = c(0x8c8c8c), .inlineCodeColor = c(0x6e6e6e),
    .backgroundText = c(0xededed), .codeBlockBackground = c(0xd6dbde), .highlightBackground = c(0x990000, 0.2),
    .findHighlightBackground = c(0x990000, 0.3), .selectionColor = c(0x384f70, 0.3),
    .lineNumberColor = c(0x8c8c8c), .foldIconColor = c(0x787878), .blockquoteStripe = c(0x8c8c8c, 0.6),
    .admonitionNote = c(0x384f70), .admonitionTip = c(0x007a00), .admonitionImportant = c(0x964a96),
    .admonitionWarning = c(0x9e5400), .admonitionCaution = c(0x990000),
    .bannerWarningBackground = c(0x9e5400, 0.15), .bannerInfoBackground = c(0x787878, 0.12),
    .bannerAccentBackground = c(0x990000, 0.08),
    .tableBackground = c(0xededed), .cellSelectedBackground = c(0x384f70), .cellSubTitle = c(0x787878),
    .activeNoteBarColor = c(0x990000), .tableSeparator = c(0xd6d6d6), .tableAlert = c(0x990000),
    .containerBackground = c(0xd9dbe0), .containerCellTitle = c(0x000000),
    .containerCellSelectedBackground = c(0x384f70), .containerTableSeparator = c(0xc8cacf), .blBackground = c(0xe6e6e6),
    .tableEditorBackground = c(0xededed), .tableEditorHeaderBackground = c(0xd9dbe0),
    .tableEditorHeaderText = c(0x000000), .tableEditorGridLine = c(0xc8c8c8),
    .tableEditorButtonBarBackground = c(0xd9dbe0), .tableEditorSelectedCellBackground = c(0x384f70, 0.15),
    .toolbarBackground = c(0xe6e6e6),
};

// The headings, accent, link, inline code, admonitions, task circles and text selection repeat the
// values of Solarized Light; mainly the surfaces, plain texts and highlights differ. Nothing ties
// the two recipes together, so a change to a shared hue has to be made in both. The surfaces get
// darker away from the text: 0x0b3742 behind the text, 0x07181e for tables and 0x041116 for
// containers and the toolbar.
const Recipe solarizedDarkRecipe {
    .bodyText = c(0x93a1a1), .headingText = c(0xaab5b5), .lightText = c(0x76898e), .accentText = c(0x268bd2),
    .linkText = c(0x268bd2), .heading1Color = c(0x268bd2), .heading2Color = c(0x6c71c4), .heading3Color = c(0xd33682),
    .heading4Color = c(0x2aa198), .heading5Color = c(0x859900),
    .tagBackground = c(0x1d4a63), .delimiterColor = c(0x586e75), .inlineCodeColor = c(0xcb4b16),
    .backgroundText = c(0x0b3742), .codeBlockBackground = c(0x144d59), .highlightBackground = c(0xb58900, 0.4),
    .findHighlightBackground = c(0xb58900, 0.5), .selectionColor = c(0x268bd2, 0.25),
    .lineNumberColor = c(0x586e75), .foldIconColor = c(0x657b83), .blockquoteStripe = c(0x586e75, 0.6),
    .admonitionNote = c(0x268bd2), .admonitionTip = c(0x859900), .admonitionImportant = c(0x6c71c4),
    .admonitionWarning = c(0xb58900), .admonitionCaution = c(0xdc322f),
    .bannerWarningBackground = c(0xb58900, 0.1), .bannerInfoBackground = c(0x586e75, 0.1),
    .bannerAccentBackground = c(0x268bd2, 0.08),
    .tableBackground = c(0x07181e), .cellSelectedBackground = c(0x1d4a63), .cellSubTitle = c(0x76898e),
    .activeNoteBarColor = c(0xcb4b16), .tableSeparator = c(0x073642), .tableAlert = c(0xdc322f),
    .taskCircleDone = c(0x859900, 0.8), .taskCircleOverdue = c(0xdc322f), .taskCircleActive = c(0x268bd2, 0.8),
    .containerBackground = c(0x041116), .containerCellTitle = c(0x93a1a1),
    .containerCellSelectedBackground = c(0x1d4a63), .containerTableSeparator = c(0x073642), .blBackground = c(0x07181e),
    .tableEditorBackground = c(0x0b3742), .tableEditorHeaderBackground = c(0x073642),
    .tableEditorHeaderText = c(0xaab5b5), .tableEditorGridLine = c(0x144d59),
    .tableEditorButtonBarBackground = c(0x073642), .tableEditorSelectedCellBackground = c(0x1d4a63),
    .toolbarBackground = c(0x041116),
};

// Heading 1 is 0x73b3ff while the accent is 0x66b3ff, so the derived table editor roles follow the
// heading and not the accent: the range fill is 0x73b3ff at 0.18. Tag background and selected
// editor cell look like one colour but differ in blue, 0x40598c against 0x405980, so they are not
// interchangeable.
const Recipe darkRecipe {
    .bodyText = c(0xd9d9d9), .headingText = c(0xf2f2f2), .lightText = c(0x8c8c8c), .accentText = c(0x66b3ff),
    .linkText = c(0x66b3ff), .heading1Color = c(0x73b3ff), .heading2Color = c(0xbf8cf2), .heading3Color = c(0xffb340),
    .heading4Color = c(0x66d180), .heading5Color = c(0x66c7d9),
    .tagBackground = c(0x40598c), .delimiterColor = c(0x8c8c8c), .inlineCodeColor = c(0xb3b3b3),
    .backgroundText = c(0x1f1f1f), .codeBlockBackground = c(0x333333), .highlightBackground = c(0xffd933, 0.5),
    .findHighlightBackground = c(0xffd933, 0.6), .selectionColor = c(0x66b3ff, 0.25),
    .lineNumberColor = c(0x8c8c8c), .foldIconColor = c(0x8c8c8c), .blockquoteStripe = c(0x8c8c8c, 0.6),
    .admonitionNote = c(0x66b3ff), .admonitionTip = c(0x59cc66), .admonitionImportant = c(0xb380e6),
    .admonitionWarning = c(0xffb333), .admonitionCaution = c(0xff5959),
    .bannerWarningBackground = c(0xffd933, 0.12), .bannerInfoBackground = c(0x8c8c8c, 0.12),
    .bannerAccentBackground = c(0x66b3ff, 0.1),
    .tableBackground = c(0x2b2b2b), .cellSelectedBackground = c(0x40598c), .cellSubTitle = c(0x8c8c8c),
    .activeNoteBarColor = c(0xffbf4d), .tableSeparator = c(0x474747), .tableAlert = c(0xff5959),
    .taskCircleDone = c(0x59cc66, 0.8), .taskCircleOverdue = c(0xff5959), .taskCircleActive = c(0x73b3ff, 0.8),
    .containerBackground = c(0x262626), .containerCellTitle = c(0xd9d9d9),
    .containerCellSelectedBackground = c(0x40598c), .containerTableSeparator = c(0x474747), .blBackground = c(0x2e2e2e),
    .tableEditorBackground = c(0x292929), .tableEditorHeaderBackground = c(0x262626),
    .tableEditorHeaderText = c(0xf2f2f2), .tableEditorGridLine = c(0x474747),
    .tableEditorButtonBarBackground = c(0x262626), .tableEditorSelectedCellBackground = c(0x405980),
    .toolbarBackground = c(0x262626),
};

// The surfaces rise in small steps from the text background 0x2e333b through the table editor
// 0x30353d and the containers 0x333840 to tables at 0x383d45. The first step is just 2 per
// channel, so a slight change to one surface can make it merge with its neighbour. As in Dark,
// heading 1 differs from the accent, and the derived table editor roles follow heading 1.
const Recipe slateSpec {
    .bodyText = c(0xc7ccd1), .headingText = c(0xe0e6eb), .lightText = c(0x8c9199), .accentText = c(0x59a6e6),
    .linkText = c(0x59a6e6), .heading1Color = c(0x66adf2), .heading2Color = c(0xad85e6), .heading3Color = c(0xf2ad47),
    .heading4Color = c(0x61c77a), .heading5Color = c(0x61bfd1),
    .tagBackground = c(0x3d5573), .delimiterColor = c(0x8c9199), .inlineCodeColor = c(0xb3b8bf),
    .backgroundText = c(0x2e333b), .codeBlockBackground = c(0x424a54), .highlightBackground = c(0xffd933, 0.5),
    .findHighlightBackground = c(0xffd933, 0.6), .selectionColor = c(0x59a6e6, 0.25),
    .lineNumberColor = c(0x8c9199), .foldIconColor = c(0x8c9199), .blockquoteStripe = c(0x8c9199, 0.6),
    .admonitionNote = c(0x59a6e6), .admonitionTip = c(0x61c77a), .admonitionImportant = c(0xad85e6),
    .admonitionWarning = c(0xf2ad47), .admonitionCaution = c(0xf26666),
    .bannerWarningBackground = c(0xffd933, 0.12), .bannerInfoBackground = c(0x8c9199, 0.12),
    .bannerAccentBackground = c(0x59a6e6, 0.1),
    .tableBackground = c(0x383d45), .cellSelectedBackground = c(0x3d5573), .cellSubTitle = c(0x8c9199),
    .activeNoteBarColor = c(0xf2ad47), .tableSeparator = c(0x474d57), .tableAlert = c(0xf26666),
    .taskCircleDone = c(0x61c77a, 0.8), .taskCircleOverdue = c(0xf26666), .taskCircleActive = c(0x66adf2, 0.8),
    .containerBackground = c(0x333840), .containerCellTitle = c(0xc7ccd1),
    .containerCellSelectedBackground = c(0x3d5573), .containerTableSeparator = c(0x474d57), .blBackground = c(0x363b43),
    .tableEditorBackground = c(0x30353d), .tableEditorHeaderBackground = c(0x333840),
    .tableEditorHeaderText = c(0xe0e6eb), .tableEditorGridLine = c(0x474d57),
    .tableEditorButtonBarBackground = c(0x333840), .tableEditorSelectedCellBackground = c(0x3d5573),
    .toolbarBackground = c(0x333840),
};

// Notes take the heading 5 colour 0x73b3b8 rather than the accent. The accent 0xd68c47 is an
// orange close to the warning colour 0xe6a640, so using it for notes would make the two kinds of
// admonition hard to tell apart. Accent, link, heading 1 and the active task circle share that
// orange and should move together.
const Recipe mochaSpec {
    .bodyText = c(0xd1c2b0), .headingText = c(0xebdecc), .lightText = c(0x998a78), .accentText = c(0xd68c47),
    .linkText = c(0xd68c47), .heading1Color = c(0xd68c47), .heading2Color = c(0xb380bf), .heading3Color = c(0xe6a640),
    .heading4Color = c(0x80b359), .heading5Color = c(0x73b3b8),
    .tagBackground = c(0x5c4a36), .delimiterColor = c(0x998a78), .inlineCodeColor = c(0xc2b3a1),
    .backgroundText = c(0x33291f), .codeBlockBackground = c(0x4d4033), .highlightBackground = c(0xffcc40, 0.5),
    .findHighlightBackground = c(0xffcc40, 0.6), .selectionColor = c(0xd68c47, 0.25),
    .lineNumberColor = c(0x998a78), .foldIconColor = c(0x998a78), .blockquoteStripe = c(0x998a78, 0.6),
    .admonitionNote = c(0x73b3b8), .admonitionTip = c(0x80b359), .admonitionImportant = c(0xb380bf),
    .admonitionWarning = c(0xe6a640), .admonitionCaution = c(0xe06659),
    .bannerWarningBackground = c(0xffcc40, 0.12), .bannerInfoBackground = c(0x998a78, 0.12),
    .bannerAccentBackground = c(0xd68c47, 0.1),
    .tableBackground = c(0x40362b), .cellSelectedBackground = c(0x5c4a36), .cellSubTitle = c(0x998a78),
    .activeNoteBarColor = c(0xe6a640), .tableSeparator = c(0x524536), .tableAlert = c(0xe06659),
    .taskCircleDone = c(0x80b359, 0.8), .taskCircleOverdue = c(0xe06659), .taskCircleActive = c(0xd68c47, 0.8),
    .containerBackground = c(0x3b3026), .containerCellTitle = c(0xd1c2b0),
    .containerCellSelectedBackground = c(0x5c4a36), .containerTableSeparator = c(0x524536), .blBackground = c(0x3d3328),
    .tableEditorBackground = c(0x362c22), .tableEditorHeaderBackground = c(0x3b3026),
    .tableEditorHeaderText = c(0xebdecc), .tableEditorGridLine = c(0x524536),
    .tableEditorButtonBarBackground = c(0x3b3026), .tableEditorSelectedCellBackground = c(0x5c4a36),
    .toolbarBackground = c(0x3b3026),
};

// The tag and selected-cell backgrounds are translucent, so what is seen depends on the surface
// below. 0x5e81ac at 0.3 over the table editor background 0x2e3440 comes out near 0x3c4b60: red is
// 0.3 × 94 + 0.7 × 46, about 60. Changing that background shifts the selected cell too. Line
// numbers are darker here than delimiters, where most recipes use one colour for both.
const Recipe nordSpec {
    .bodyText = c(0xd8dee9), .headingText = c(0xeceff4), .lightText = c(0x7b88a1), .accentText = c(0x88c0d0),
    .linkText = c(0x88c0d0), .heading1Color = c(0x88c0d0), .heading2Color = c(0xb48ead), .heading3Color = c(0xd08770),
    .heading4Color = c(0xa3be8c), .heading5Color = c(0x8fbcbb),
    .tagBackground = c(0x5e81ac, 0.3), .delimiterColor = c(0x616e88), .inlineCodeColor = c(0x8fbcbb),
    .backgroundText = c(0x2e3440), .codeBlockBackground = c(0x3b4252), .highlightBackground = c(0xebcb8b, 0.5),
    .findHighlightBackground = c(0xebcb8b, 0.6), .selectionColor = c(0x88c0d0, 0.25),
    .lineNumberColor = c(0x4c566a), .foldIconColor = c(0x616e88), .blockquoteStripe = c(0x4c566a, 0.6),
    .admonitionNote = c(0x81a1c1), .admonitionTip = c(0xa3be8c), .admonitionImportant = c(0xb48ead),
    .admonitionWarning = c(0xebcb8b), .admonitionCaution = c(0xbf616a),
    .bannerWarningBackground = c(0xebcb8b, 0.15), .bannerInfoBackground = c(0x4c566a, 0.25),
    .bannerAccentBackground = c(0x88c0d0, 0.1),
    .tableBackground = c(0x3b4252), .cellSelectedBackground = c(0x434c5e), .cellSubTitle = c(0x7b88a1),
    .activeNoteBarColor = c(0xd08770), .tableSeparator = c(0x434c5e), .tableAlert = c(0xbf616a),
    .taskCircleDone = c(0xa3be8c, 0.8), .taskCircleOverdue = c(0xbf616a), .taskCircleActive = c(0x81a1c1, 0.8),
    .containerBackground = c(0x2e3440), .containerCellTitle = c(0xd8dee9),
    .containerCellSelectedBackground = c(0x434c5e), .containerTableSeparator = c(0x3b4252), .blBackground = c(0x2e3440),
    .tableEditorBackground = c(0x2e3440), .tableEditorHeaderBackground = c(0x3b4252),
    .tableEditorHeaderText = c(0xeceff4), .tableEditorGridLine = c(0x434c5e),
    .tableEditorButtonBarBackground = c(0x3b4252), .tableEditorSelectedCellBackground = c(0x5e81ac, 0.3),
    .toolbarBackground = c(0x3b4252),
};

// The selected rows use 0x7287fd, not the accent 0x1e66f5, so changing the accent leaves them
// behind. Tags and selected editor cells do use the accent, at 0.12; over the background 0xeff1f5
// that gives about 0xd6e0f5. The red 0xd20f39 serves inline code as well as cautions, alerts and
// overdue tasks.
const Recipe catppuccinLatteSpec {
    .bodyText = c(0x4c4f69), .headingText = c(0x3c3f58), .lightText = c(0x7c7f93), .accentText = c(0x1e66f5),
    .linkText = c(0x1e66f5), .heading1Color = c(0x1e66f5), .heading2Color = c(0x8839ef), .heading3Color = c(0xfe640b),
    .heading4Color = c(0x40a02b), .heading5Color = c(0x179299),
    .tagBackground = c(0x1e66f5, 0.12), .delimiterColor = c(0x9ca0b0), .inlineCodeColor = c(0xd20f39),
    .backgroundText = c(0xeff1f5), .codeBlockBackground = c(0xe6e9ef), .highlightBackground = c(0xdf8e1d, 0.3),
    .findHighlightBackground = c(0xdf8e1d, 0.4), .selectionColor = c(0x1e66f5, 0.25),
    .lineNumberColor = c(0x8c8fa1), .foldIconColor = c(0x7c7f93), .blockquoteStripe = c(0x9ca0b0, 0.6),
    .admonitionNote = c(0x1e66f5), .admonitionTip = c(0x40a02b), .admonitionImportant = c(0x8839ef),
    .admonitionWarning = c(0xdf8e1d), .admonitionCaution = c(0xd20f39),
    .bannerWarningBackground = c(0xdf8e1d, 0.15), .bannerInfoBackground = c(0x7c7f93, 0.12),
    .bannerAccentBackground = c(0x1e66f5, 0.08),
    .tableBackground = c(0xe6e9ef), .cellSelectedBackground = c(0x7287fd), .cellSubTitle = c(0x6c6f85),
    .activeNoteBarColor = c(0xfe640b), .tableSeparator = c(0xccd0da), .tableAlert = c(0xd20f39),
    .taskCircleDone = c(0x40a02b, 0.8), .taskCircleOverdue = c(0xd20f39), .taskCircleActive = c(0x1e66f5, 0.8),
    .containerBackground = c(0xdce0e8), .containerCellTitle = c(0x4c4f69),
    .containerCellSelectedBackground = c(0x7287fd), .containerTableSeparator = c(0xccd0da), .blBackground = c(0xe6e9ef),
    .tableEditorBackground = c(0xeff1f5), .tableEditorHeaderBackground = c(0xe6e9ef),
    .tableEditorHeaderText = c(0x3c3f58), .tableEditorGridLine = c(0xccd0da),
    .tableEditorButtonBarBackground = c(0xe6e9ef), .tableEditorSelectedCellBackground = c(0x1e66f5, 0.12),
    .toolbarBackground = c(0xe6e9ef),
};

// A separate theme from mocha above, sharing none of its surfaces. Heading text and body text are
// the same colour, so only the numbered heading colours set headings apart by colour. As in the
// other recipes except Light, a found match uses the hue of a highlight with 0.1 more opacity,
// here 0.6 against 0.5, which keeps the two distinguishable.
const Recipe catppuccinMochaSpec {
    .bodyText = c(0xcdd6f4), .headingText = c(0xcdd6f4), .lightText = c(0x7f849c), .accentText = c(0x89b4fa),
    .linkText = c(0x89b4fa), .heading1Color = c(0x89b4fa), .heading2Color = c(0xcba6f7), .heading3Color = c(0xfab387),
    .heading4Color = c(0xa6e3a1), .heading5Color = c(0x94e2d5),
    .tagBackground = c(0x89b4fa, 0.15), .delimiterColor = c(0x6c7086), .inlineCodeColor = c(0xf38ba8),
    .backgroundText = c(0x1e1e2e), .codeBlockBackground = c(0x313244), .highlightBackground = c(0xf9e2af, 0.5),
    .findHighlightBackground = c(0xf9e2af, 0.6), .selectionColor = c(0x89b4fa, 0.25),
    .lineNumberColor = c(0x6c7086), .foldIconColor = c(0x7f849c), .blockquoteStripe = c(0x6c7086, 0.6),
    .admonitionNote = c(0x89b4fa), .admonitionTip = c(0xa6e3a1), .admonitionImportant = c(0xcba6f7),
    .admonitionWarning = c(0xf9e2af), .admonitionCaution = c(0xf38ba8),
    .bannerWarningBackground = c(0xf9e2af, 0.12), .bannerInfoBackground = c(0x6c7086, 0.15),
    .bannerAccentBackground = c(0x89b4fa, 0.1),
    .tableBackground = c(0x181825), .cellSelectedBackground = c(0x45475a), .cellSubTitle = c(0xa6adc8),
    .activeNoteBarColor = c(0xfab387), .tableSeparator = c(0x313244), .tableAlert = c(0xf38ba8),
    .taskCircleDone = c(0xa6e3a1, 0.8), .taskCircleOverdue = c(0xf38ba8), .taskCircleActive = c(0x89b4fa, 0.8),
    .containerBackground = c(0x11111b), .containerCellTitle = c(0xcdd6f4),
    .containerCellSelectedBackground = c(0x45475a), .containerTableSeparator = c(0x313244), .blBackground = c(0x181825),
    .tableEditorBackground = c(0x1e1e2e), .tableEditorHeaderBackground = c(0x181825),
    .tableEditorHeaderText = c(0xcdd6f4), .tableEditorGridLine = c(0x45475a),
    .tableEditorButtonBarBackground = c(0x181825), .tableEditorSelectedCellBackground = c(0x89b4fa, 0.15),
    .toolbarBackground = c(0x181825),
};

// Heading 1 is the cyan 0x8be9fd while the accent is the purple 0xbd93f9, so the table editor
// mixes both: the header line and range selection derive from the cyan, and the selected cell is
// the purple at 0.15. Changing the accent alone does not recolour the range selection. Heading and
// body text are equal here too.
const Recipe draculaSpec {
    .bodyText = c(0xf8f8f2), .headingText = c(0xf8f8f2), .lightText = c(0x6272a4), .accentText = c(0xbd93f9),
    .linkText = c(0xbd93f9), .heading1Color = c(0x8be9fd), .heading2Color = c(0xbd93f9), .heading3Color = c(0xffb86c),
    .heading4Color = c(0x50fa7b), .heading5Color = c(0xff79c6),
    .tagBackground = c(0xbd93f9, 0.15), .delimiterColor = c(0x6272a4), .inlineCodeColor = c(0x50fa7b),
    .backgroundText = c(0x282a36), .codeBlockBackground = c(0x44475a), .highlightBackground = c(0xf1fa8c, 0.5),
    .findHighlightBackground = c(0xf1fa8c, 0.6), .selectionColor = c(0xbd93f9, 0.25),
    .lineNumberColor = c(0x6272a4), .foldIconColor = c(0x6272a4), .blockquoteStripe = c(0x6272a4, 0.6),
    .admonitionNote = c(0x8be9fd), .admonitionTip = c(0x50fa7b), .admonitionImportant = c(0xbd93f9),
    .admonitionWarning = c(0xffb86c), .admonitionCaution = c(0xff5555),
    .bannerWarningBackground = c(0xffb86c, 0.1), .bannerInfoBackground = c(0x6272a4, 0.15),
    .bannerAccentBackground = c(0xbd93f9, 0.08),
    .tableBackground = c(0x21222c), .cellSelectedBackground = c(0x44475a), .cellSubTitle = c(0x6272a4),
    .activeNoteBarColor = c(0xff79c6), .tableSeparator = c(0x343746), .tableAlert = c(0xff5555),
    .taskCircleDone = c(0x50fa7b, 0.8), .taskCircleOverdue = c(0xff5555), .taskCircleActive = c(0xbd93f9, 0.8),
    .containerBackground = c(0x21222c), .containerCellTitle = c(0xf8f8f2),
    .containerCellSelectedBackground = c(0x44475a), .containerTableSeparator = c(0x343746), .blBackground = c(0x21222c),
    .tableEditorBackground = c(0x282a36), .tableEditorHeaderBackground = c(0x21222c),
    .tableEditorHeaderText = c(0xf8f8f2), .tableEditorGridLine = c(0x44475a),
    .tableEditorButtonBarBackground = c(0x21222c), .tableEditorSelectedCellBackground = c(0xbd93f9, 0.15),
    .toolbarBackground = c(0x21222c),
};

// One surface, 0xebdbb2, serves code blocks, tables, containers, the table editor's header and
// button bar, and the toolbar. Where two of these meet, only the separator and grid colour
// 0xd5c4a1 can mark the border, so that colour has to stay distinct from the surface.
const Recipe gruvboxLightSpec {
    .bodyText = c(0x3c3836), .headingText = c(0x282828), .lightText = c(0x928374), .accentText = c(0x076678),
    .linkText = c(0x076678), .heading1Color = c(0x076678), .heading2Color = c(0x8f3f71), .heading3Color = c(0xaf3a03),
    .heading4Color = c(0x427b58), .heading5Color = c(0x79740e),
    .tagBackground = c(0x076678, 0.12), .delimiterColor = c(0xa89984), .inlineCodeColor = c(0x9d0006),
    .backgroundText = c(0xfbf1c7), .codeBlockBackground = c(0xebdbb2), .highlightBackground = c(0xe64080, 0.3),
    .findHighlightBackground = c(0xe64080, 0.4), .selectionColor = c(0x076678, 0.25),
    .lineNumberColor = c(0xa89984), .foldIconColor = c(0x928374), .blockquoteStripe = c(0xa89984, 0.6),
    .admonitionNote = c(0x076678), .admonitionTip = c(0x79740e), .admonitionImportant = c(0x8f3f71),
    .admonitionWarning = c(0xb57614), .admonitionCaution = c(0x9d0006),
    .bannerWarningBackground = c(0xb57614, 0.15), .bannerInfoBackground = c(0x928374, 0.12),
    .bannerAccentBackground = c(0x076678, 0.08),
    .tableBackground = c(0xebdbb2), .cellSelectedBackground = c(0x458588), .cellSubTitle = c(0x7c6f64),
    .activeNoteBarColor = c(0xaf3a03), .tableSeparator = c(0xd5c4a1), .tableAlert = c(0x9d0006),
    .taskCircleDone = c(0x79740e, 0.8), .taskCircleOverdue = c(0x9d0006), .taskCircleActive = c(0x076678, 0.8),
    .containerBackground = c(0xebdbb2), .containerCellTitle = c(0x3c3836),
    .containerCellSelectedBackground = c(0x458588), .containerTableSeparator = c(0xd5c4a1), .blBackground = c(0xf2e5bc),
    .tableEditorBackground = c(0xfbf1c7), .tableEditorHeaderBackground = c(0xebdbb2),
    .tableEditorHeaderText = c(0x282828), .tableEditorGridLine = c(0xd5c4a1),
    .tableEditorButtonBarBackground = c(0xebdbb2), .tableEditorSelectedCellBackground = c(0x076678, 0.12),
    .toolbarBackground = c(0xebdbb2),
};

// The text selection is opaque here, while every other recipe gives it an opacity of 0.25 or 0.3.
// It replaces the background instead of tinting it, so text must be readable on 0xc0dfe8 itself.
// The link colour 0x4d798b also differs from the accent 0x007494; the two are changed separately.
const Recipe seaShellSpec {
    .bodyText = c(0x222222), .headingText = c(0x50565d), .lightText = c(0x777777), .accentText = c(0x007494),
    .linkText = c(0x4d798b), .heading1Color = c(0x007494), .heading2Color = c(0x764ca2), .heading3Color = c(0xad5b00),
    .heading4Color = c(0x008100), .heading5Color = c(0x50565d),
    .tagBackground = c(0xdcebe6), .delimiterColor = c(0x999999), .inlineCodeColor = c(0xad5b00),
    .backgroundText = c(0xfcfaf1), .codeBlockBackground = c(0xe1e6e2), .highlightBackground = c(0x007494, 0.2),
    .findHighlightBackground = c(0x007494, 0.3), .selectionColor = c(0xc0dfe8),
    .lineNumberColor = c(0x999999), .foldIconColor = c(0x777777), .blockquoteStripe = c(0x999999, 0.6),
    .admonitionNote = c(0x007494), .admonitionTip = c(0x008100), .admonitionImportant = c(0x764ca2),
    .admonitionWarning = c(0xad5b00), .admonitionCaution = c(0xc0392b),
    .bannerWarningBackground = c(0xad5b00, 0.15), .bannerInfoBackground = c(0x777777, 0.12),
    .bannerAccentBackground = c(0x007494, 0.08),
    .tableBackground = c(0xf3f1e9), .cellSelectedBackground = c(0x007494), .cellSubTitle = c(0x777777),
    .activeNoteBarColor = c(0xad5b00), .tableSeparator = c(0xe3e0d5), .tableAlert = c(0xc0392b),
    .taskCircleDone = c(0x008100, 0.8), .taskCircleOverdue = c(0xc0392b), .taskCircleActive = c(0x007494, 0.8),
    .containerBackground = c(0xebebdf), .containerCellTitle = c(0x222222),
    .containerCellSelectedBackground = c(0x007494), .containerTableSeparator = c(0xdcdcd0), .blBackground = c(0xf3f1e9),
    .tableEditorBackground = c(0xfcfaf1), .tableEditorHeaderBackground = c(0xebebdf),
    .tableEditorHeaderText = c(0x50565d), .tableEditorGridLine = c(0xdcdcd0),
    .tableEditorButtonBarBackground = c(0xebebdf), .tableEditorSelectedCellBackground = c(0x007494, 0.15),
    .toolbarBackground = c(0xf3f1e9),
};
// clang-format on

const Recipe &specOf(QHMacThemeName theme)
{
    // The switch has no default, so a compiler that checks enum switches can point out a theme
    // added without a recipe. The result refers to a constant that lives as long as the program,
    // and nothing is copied until build() takes its own copy.
    switch (theme) {
    case QHMacThemeName::light:
        return lightRecipe;
    case QHMacThemeName::solarizedLight:
        return solarizedLightRecipe;
    case QHMacThemeName::dynamic:
        return dynamicRecipe;
    case QHMacThemeName::solarizedDark:
        return solarizedDarkRecipe;
    case QHMacThemeName::dark:
        return darkRecipe;
    case QHMacThemeName::slate:
        return slateSpec;
    // The plain brown theme; catppuccinMocha below is a different case with its own recipe, and
    // swapping the two would compile unnoticed.
    case QHMacThemeName::mocha:
        return mochaSpec;
    case QHMacThemeName::nord:
        return nordSpec;
    case QHMacThemeName::catppuccinLatte:
        return catppuccinLatteSpec;
    case QHMacThemeName::catppuccinMocha:
        return catppuccinMochaSpec;
    case QHMacThemeName::dracula:
        return draculaSpec;
    case QHMacThemeName::gruvboxLight:
        return gruvboxLightSpec;
    case QHMacThemeName::seaShell:
        return seaShellSpec;
    }
    // Reached only when the value matches none of the cases, such as an integer cast to the enum
    // or a new theme without a case. Such a theme gets the colours of Light instead of running off
    // the end of the function.
    return lightRecipe;
}

} // namespace

// Returns a reference into a table that lasts until the program ends, so callers may keep it and
// repeated calls cost one lookup. The first call must not come from the static initialiser of
// another source file: the recipes are set up by calls to c() at start-up, the order between files
// is not fixed, and a palette built too early would stay in the table.
const QHThemePalette &QHThemePalettes::palette(QHMacThemeName theme)
{
    // Built on the first call and kept from then on. The language guarantees that a local static
    // is initialised once, even if threads arrive together. Calling the lambda on the spot lets
    // the loop fill the table while the finished one is const.
    static const std::array<QHThemePalette, QHMacThemeNames::allCases.size()> palettes = [] {
        std::array<QHThemePalette, QHMacThemeNames::allCases.size()> built;
        // The slot comes from the theme's integer value, not from its position in allCases, so the
        // order of that list does not matter. The values must however run from 0 to size - 1
        // without gaps: with 13 themes, a value of 13 would write past the end. A theme absent
        // from allCases would not be built at all.
        for (QHMacThemeName name : QHMacThemeNames::allCases)
            built[static_cast<int>(name)] = build(specOf(name));
        return built;
    }();
    // The index is not checked, so the argument has to be one of the declared themes. The Light
    // fallback in specOf() does not help here, since it acts only while the table is being built.
    return palettes[static_cast<int>(theme)];
}
