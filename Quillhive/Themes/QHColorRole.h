/*
 * Defines the colour roles once, as a macro list, and generates from it whatever needs one entry
 * per role. The enum below is one expansion, and the name table behind QHColorRoles::name is
 * another, so a role's number, its name and its place in an array of count entries agree by
 * construction. A role's number serves directly as an array index, which holds because the values
 * start at 0 and have no gaps.
 */
#pragma once
// The colour roles of the theme, in their fixed order; views name a role to say what a colour is
// for (text, backgrounds, marks, separators) and read the current theme's colour for it.

#include <QString>

#include <array>

// Each user passes its own macro as X, which is applied to one role after another. X(bodyText)
// becomes the enumerator bodyText in the enum and the string "bodyText" in the name table. The
// position in the list is the role's number: bodyText is 0, headingText is 1 and
// toolbarBackground, the last, is 56. To add a role, insert a line before toolbarBackground,
// because count is worked out from that one; the roles after the new line then move up by one
// number. Each line but the last must end in a backslash, with nothing behind it, or the list is
// cut short.
#define QH_COLOR_ROLES(X)                                                                                              \
    X(bodyText)                                                                                                        \
    X(headingText)                                                                                                     \
    X(lightText)                                                                                                       \
    X(accentText)                                                                                                      \
    X(linkText)                                                                                                        \
    X(heading1Color)                                                                                                   \
    X(heading2Color)                                                                                                   \
    X(heading3Color)                                                                                                   \
    X(heading4Color)                                                                                                   \
    X(heading5Color)                                                                                                   \
    X(tagText)                                                                                                         \
    X(tagBackground)                                                                                                   \
    X(delimiterColor)                                                                                                  \
    X(inlineCodeColor)                                                                                                 \
    X(backgroundText)                                                                                                  \
    X(codeBlockBackground)                                                                                             \
    X(highlightBackground)                                                                                             \
    X(findHighlightBackground)                                                                                         \
    X(selectionColor)                                                                                                  \
    X(lineNumberColor)                                                                                                 \
    X(foldIconColor)                                                                                                   \
    X(blockquoteStripe)                                                                                                \
    X(admonitionNote)                                                                                                  \
    X(admonitionTip)                                                                                                   \
    X(admonitionImportant)                                                                                             \
    X(admonitionWarning)                                                                                               \
    X(admonitionCaution)                                                                                               \
    X(bannerWarningBackground)                                                                                         \
    X(bannerInfoBackground)                                                                                            \
    X(bannerAccentBackground)                                                                                          \
    X(tableBackground)                                                                                                 \
    X(cellSelectedBackground)                                                                                          \
    X(cellSubTitle)                                                                                                    \
    X(activeNoteBarColor)                                                                                              \
    X(tableSeparator)                                                                                                  \
    X(tableAlert)                                                                                                      \
    X(taskCircleDone)                                                                                                  \
    X(taskCircleOverdue)                                                                                               \
    X(taskCircleActive)                                                                                                \
    X(containerBackground)                                                                                             \
    X(containerCellTitle)                                                                                              \
    X(containerCellSelectedBackground)                                                                                 \
    X(containerTableSeparator)                                                                                         \
    X(blBackground)                                                                                                    \
    X(tableEditorBackground)                                                                                           \
    X(tableEditorHeaderBackground)                                                                                     \
    X(tableEditorHeaderText)                                                                                           \
    X(tableEditorHeaderLineText)                                                                                       \
    X(tableEditorCellText)                                                                                             \
    X(tableEditorGridLine)                                                                                             \
    X(tableEditorToolbarTint)                                                                                          \
    X(tableEditorButtonBarBackground)                                                                                  \
    X(tableEditorSelectedCellBackground)                                                                               \
    X(tableEditorRangeSelectionFill)                                                                                   \
    X(tableEditorRangeSelectionStroke)                                                                                 \
    X(tableEditorAffordanceAccent)                                                                                     \
    X(toolbarBackground)

// No enumerator is given a value, so they count up from 0 in list order. Code that walks the roles
// relies on this: it runs an int from 0 to count - 1 and casts it to a role. Giving one role a
// value of its own would leave a gap or a duplicate and break both the walk and the lookup by
// index. Renaming a role here also changes the string that its name lookup returns, since both
// come from the same word.
enum class QHColorRole {
// The helper macro is undefined again right after use, so including this header leaves only the
// list macro behind. The comma after the last enumerator is allowed.
#define QH_COLOR_ROLE_CASE(name) name,
    QH_COLOR_ROLES(QH_COLOR_ROLE_CASE)
#undef QH_COLOR_ROLE_CASE
};

namespace QHColorRoles {

// One more than the number of the last role, 56 + 1 = 57. This is correct only while
// toolbarBackground stays at the end of the list. If a role were added after it, count would be
// too small: loops would skip the new role, and the name table would get more entries than it has
// room for and no longer compile. Being constexpr, it can size a std::array, and being inline, it
// is one constant across the source files that include this header.
inline constexpr int count = static_cast<int>(QHColorRole::toolbarBackground) + 1;

// The role's name, as a view that keeps a role by name writes it.
QString name(QHColorRole role);

} // namespace QHColorRoles
