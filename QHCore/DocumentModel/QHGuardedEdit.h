#pragma once
// A user's edit in a note with folded rows, made in the order the editor's text view calls the
// document core: the folded rows the edit would split, join or cut through open first, and the
// edit grows over the text that came back. The whole is one undo step. Tests, benchmarks and
// fuzzing use it in place of the text view.

#include "QHCore/DocumentModel/QHHeadlessTextMutator.h"

namespace QHGuardedEdit {

// Opens what a typed or pasted replacement of range by text touches; answers the range to
// replace.
QHRange prepareReplacement(QHDocumentCore &core, QHRange range, const QString &text);
// Opens what deleting range touches; answers the range to delete.
QHRange prepareDeletion(QHDocumentCore &core, QHRange range);

// The edit of range by text (a deletion when text is empty and range is not), with its guards, as
// one undo step named actionName. between, when given, runs after the guards and before the
// edit. Answers the range that was replaced.
QHRange apply(QHHeadlessTextMutator &editor, QHRange range, const QString &text,
    const QString &actionName = QStringLiteral("Typing"), const std::function<void(QHRange)> &between = {});

} // namespace QHGuardedEdit
