/*
 * Turns a key press into the name of an editor command by looking it up in a fixed table. A press
 * is first reduced to its key and the Shift, Ctrl and Alt modifiers, then it must equal an entry
 * exactly. The row-move keys are recognised by a separate test and have no entry in the table, so
 * a caller interested in both has to ask both functions.
 */
#include "QHEditorKeyBindings.h"

#include <QHash>

namespace {

struct Binding {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char *selector;
};

// Typed as a set of flags, while the two below are single flags that combine with | into such a
// set.
constexpr Qt::KeyboardModifiers none = Qt::NoModifier;
constexpr Qt::KeyboardModifier shift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifier ctrl = Qt::ControlModifier;

// Each pair of key and modifiers stands here once; if one were repeated, the later entry would win
// when the hash is filled. Return and the keypad's Enter are different key codes and need an entry
// each. Shift+Tab may be reported as Tab or as Backtab, with or without Shift, so all those forms
// lead to the same command.
const Binding bindings[] = {
    { Qt::Key_Backspace, none, "deleteBackward:" },
    { Qt::Key_Backspace, shift, "deleteBackward:" },
    { Qt::Key_Backspace, ctrl, "deleteWordBackward:" },
    { Qt::Key_Backspace, ctrl | shift, "deleteToBeginningOfLine:" },
    { Qt::Key_Delete, none, "deleteForward:" },
    { Qt::Key_Delete, ctrl, "deleteWordForward:" },
    { Qt::Key_Delete, ctrl | shift, "deleteToEndOfLine:" },
    { Qt::Key_Return, none, "insertNewline:" },
    { Qt::Key_Enter, none, "insertNewline:" },
    { Qt::Key_Return, shift, "insertLineBreak:" },
    { Qt::Key_Enter, shift, "insertLineBreak:" },
    { Qt::Key_Tab, none, "insertTab:" },
    { Qt::Key_Backtab, shift, "insertBacktab:" },
    { Qt::Key_Backtab, none, "insertBacktab:" },
    { Qt::Key_Tab, shift, "insertBacktab:" },
    { Qt::Key_BracketRight, ctrl, "indentRow:" },
    { Qt::Key_BracketLeft, ctrl, "outdentRow:" },
    { Qt::Key_Escape, none, "cancelOperation:" },

    { Qt::Key_Left, none, "moveLeft:" },
    { Qt::Key_Right, none, "moveRight:" },
    { Qt::Key_Up, none, "moveUp:" },
    { Qt::Key_Down, none, "moveDown:" },
    { Qt::Key_Left, shift, "moveLeftAndModifySelection:" },
    { Qt::Key_Right, shift, "moveRightAndModifySelection:" },
    { Qt::Key_Up, shift, "moveUpAndModifySelection:" },
    { Qt::Key_Down, shift, "moveDownAndModifySelection:" },
    { Qt::Key_Left, ctrl, "moveWordLeft:" },
    { Qt::Key_Right, ctrl, "moveWordRight:" },
    { Qt::Key_Left, ctrl | shift, "moveWordLeftAndModifySelection:" },
    { Qt::Key_Right, ctrl | shift, "moveWordRightAndModifySelection:" },
    { Qt::Key_Up, ctrl, "moveToBeginningOfParagraph:" },
    { Qt::Key_Down, ctrl, "moveToEndOfParagraph:" },
    { Qt::Key_Up, ctrl | shift, "moveToBeginningOfParagraphAndModifySelection:" },
    { Qt::Key_Down, ctrl | shift, "moveToEndOfParagraphAndModifySelection:" },
    { Qt::Key_Home, none, "moveToBeginningOfLine:" },
    { Qt::Key_End, none, "moveToEndOfLine:" },
    { Qt::Key_Home, shift, "moveToBeginningOfLineAndModifySelection:" },
    { Qt::Key_End, shift, "moveToEndOfLineAndModifySelection:" },
    { Qt::Key_Home, ctrl, "moveToBeginningOfDocument:" },
    { Qt::Key_End, ctrl, "moveToEndOfDocument:" },
    { Qt::Key_Home, ctrl | shift, "moveToBeginningOfDocumentAndModifySelection:" },
    { Qt::Key_End, ctrl | shift, "moveToEndOfDocumentAndModifySelection:" },
    { Qt::Key_PageUp, none, "pageUp:" },
    { Qt::Key_PageDown, none, "pageDown:" },
    { Qt::Key_PageUp, shift, "pageUpAndModifySelection:" },
    { Qt::Key_PageDown, shift, "pageDownAndModifySelection:" },

    { Qt::Key_A, ctrl, "selectAll:" },
    { Qt::Key_Z, ctrl, "undo:" },
    { Qt::Key_Z, ctrl | shift, "redo:" },
    { Qt::Key_Y, ctrl, "redo:" },
    { Qt::Key_C, ctrl, "copy:" },
    { Qt::Key_X, ctrl, "cut:" },
    { Qt::Key_V, ctrl, "paste:" },
    { Qt::Key_K, ctrl, "showLinkEditor:" },
    { Qt::Key_F, ctrl, "performFindPanelAction:" },
};

// Both lookups pass through here so that they agree on what counts as the same key. Alt is kept on
// purpose: Alt+Left must not be taken for a plain Left and move the caret.
QKeyCombination normalised(QKeyCombination key)
{
    // The keypad flag and Meta do not change which command a key sends.
    Qt::KeyboardModifiers modifiers
        = key.keyboardModifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    return QKeyCombination(modifiers, key.key());
}

} // namespace

// The modifiers must match as a whole. Ctrl+A gives "selectAll:", but Ctrl+Shift+A has no entry
// and gives nullopt, as does each combination with Alt.
std::optional<QString> QHEditorKeyBindings::selector(QKeyCombination key)
{
    // Filled on the first call and only read afterwards. The key is the combined integer of key
    // and modifiers, formed the same way here and in the lookup below.
    static const QHash<int, QString> table = [] {
        QHash<int, QString> made;
        for (const Binding &binding : bindings)
            made.insert(
                QKeyCombination(binding.modifiers, binding.key).toCombined(), QString::fromLatin1(binding.selector));
        return made;
    }();
    const auto found = table.constFind(normalised(key).toCombined());
    if (found == table.constEnd())
        return std::nullopt;
    return *found;
}

bool QHEditorKeyBindings::isRowMoveKey(QKeyCombination key)
{
    const QKeyCombination plain = normalised(key);
    // An exact comparison, so Ctrl+Alt+Shift+Up is not a row move, while extra flags that
    // normalised removes, such as the keypad's, do no harm.
    if (plain.keyboardModifiers() != (Qt::AltModifier | Qt::ShiftModifier))
        return false;
    switch (plain.key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}
