// The status bar's block buttons: a prefix written at the start of the caret line, or of every
// eligible line of a selection, in place of the block marker the line had. All edits go through
// the text view's typing path so that undo and the document follow as for typing.

#include "QHEditorStatusBar.h"

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/DocumentModel/QHLineEdit.h"
#include "QHPlatform/QHRegex.h"
#include "QHPlatform/QHUndoManager.h"
#include "QHPlatform/QHUnicode.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"

#include <QApplication>

namespace {

// The paragraph of text around range, each end widened to its line's bounds.
QHRange paragraphAround(const QString &text, QHRange range)
{
    // Clamping first lets a range that reaches past the text still name a line. In "ab\ncd\n" the
    // range {3, 0} gives start 3 and end 6, the line "cd" with its break.
    const qsizetype from = std::clamp<qsizetype>(range.location, 0, text.size());
    const qsizetype to = std::clamp<qsizetype>(range.end(), from, text.size());
    // A start of 0 is handled apart because lastIndexOf takes a position of -1 as the last
    // character and would search the whole text backwards.
    const qsizetype start = from == 0 ? 0 : text.lastIndexOf(u'\n', from - 1) + 1;
    // The search begins on the last selected character, so a selection that ends just after a
    // break does not take in the next line: {0, 3} in "ab\ncd\n" stays {0, 3}.
    qsizetype end = text.indexOf(u'\n', to > from ? to - 1 : to);
    end = end < 0 ? text.size() : end + 1;
    return { start, end - start };
}

bool isBlank(const QString &text)
{
    return QHUnicode::trimmedWhitespaceAndNewlines(text).isEmpty();
}

// Task lines are refused although stripBlockMarker knows their marker; taskClicked cycles their
// checkbox before it ever gets to applyLinePrefix.
bool isRefused(const Paragraph &paragraph)
{
    using Case = ParagraphType::Case;
    switch (paragraph.type.kind) {
    case Case::task:
    case Case::doneTask:
    case Case::inProgressTask:
    case Case::cancelledTask:
    case Case::codeBlockFence:
    case Case::tableRow:
    case Case::horizontalRule:
    case Case::footnoteDefinition:
        return true;
    default:
        return paragraph.inCodeBlock || paragraph.inTable;
    }
}

// Counts leading tabs only; leading spaces stay part of the text that stripBlockMarker sees.
qsizetype indentationLength(const QString &line)
{
    qsizetype tabs = 0;
    while (tabs < line.size() && line.at(tabs) == u'\t')
        ++tabs;
    return tabs;
}

// Rewrites the line at start; true when it changed.
bool rewriteLine(QHEditorTextView *view, qsizetype start, const QString &old, const QString &prefix)
{
    // The indent stays in front of the new marker: "\t- item" with the prefix "# " becomes "\t#
    // item". The replacement's range is relative to the line, hence the start added to it. No
    // replacement means the line already reads as wanted.
    const qsizetype indent = indentationLength(old);
    const QString newText = old.left(indent) + prefix + QHEditorStatusBar::stripBlockMarker(old.mid(indent));
    const std::optional<QHLineEdit::Replacement> edit = QHLineEdit::minimalReplacement(old, newText);
    if (!edit)
        return false;
    view->insertText(edit->replacement, QHRange { start + edit->range.location, edit->range.length });
    return true;
}

} // namespace

// Takes off one marker at most, the first that matches, so the order counts. Were the bullet
// pattern ahead of the task pattern, "- [ ] milk" would become "[ ] milk" instead of "milk"; in
// the same way the pattern with the bracketed word comes before the plain quote.
QString QHEditorStatusBar::stripBlockMarker(const QString &text)
{
    static const QHRegex markers[] = {
        QHRegex(QStringLiteral("^#{1,6}\\s")),
        QHRegex(QStringLiteral("^- \\[.\\] ")),
        QHRegex(QStringLiteral("^[-*]\\s")),
        QHRegex(QStringLiteral("^\\d+\\.\\s")),
        QHRegex(QStringLiteral("^>\\s?\\[!\\w+\\]\\s?")),
        QHRegex(QStringLiteral("^>\\s?")),
    };
    for (const QHRegex &marker : markers) {
        if (const std::optional<QHRegex::Match> match = marker.firstMatch(text))
            return text.mid(match->range().end());
    }
    // On a single line just the three backticks go and what follows them stays. With a break in
    // the text the whole opening line goes and the break is kept.
    if (text.startsWith(QStringLiteral("```"))) {
        const qsizetype newline = text.indexOf(u'\n', 3);
        return newline < 0 ? text.mid(3) : text.mid(newline);
    }
    static const QHRegex rule(QStringLiteral("^(---+|___+)\\s*$"));
    if (const std::optional<QHRegex::Match> match = rule.firstMatch(text))
        return text.mid(match->range().end());
    return text;
}

// Works in three ways: a blank caret line gets the prefix typed in, a selection over several
// paragraphs is rewritten line by line as one undo step, and a single paragraph is rewritten with
// the caret put behind its marker.
void QHEditorStatusBar::applyLinePrefix(const QString &prefix)
{
    if (!m_editor || !m_editor->canChangeText())
        return;
    QHEditorTextView *view = m_editor->textView();
    QHDocumentCore *core = m_editor->documentModel() ? m_editor->documentModel()->core() : nullptr;
    if (!view || !core)
        return;
    const QHRange selection = view->selectedRange();
    const QString text = view->string();

    QHRange line = paragraphAround(text, { selection.location, 0 });
    if (isBlank(text.mid(line.location, line.length))) {
        // The break is left out of the replaced range; otherwise the prefix would overwrite it and
        // join this line to the next.
        if (line.length > 0 && text.at(line.end() - 1) == u'\n')
            --line.length;
        view->setSelectedRange(line);
        view->insertText(prefix, line);
        view->setSelectedRange({ line.location + prefix.size(), 0 });
        return;
    }

    const QHRange block = paragraphAround(text, selection);
    // The last row is looked up at the block's last character, since its end is already the start
    // of the following line. The max keeps an empty block from looking in front of its own start.
    const std::optional<qsizetype> first = core->findParagraphIndex({ block.location, 0 });
    const std::optional<qsizetype> last
        = core->findParagraphIndex({ std::max(block.location, block.end() - 1), 0 });
    if (first && last && *first != *last) {
        // One undo step of its own, not merged into the typing before it.
        view->breakUndoCoalescing();
        QHUndoManager *undo = view->undoManager();
        if (undo)
            undo->beginUndoGrouping();
        bool edited = false;
        // Going from the bottom up keeps the rows still to be done at their old offsets, since a
        // longer or shorter line moves only what comes after it. Text and rows are still read anew
        // on each pass, and the size check covers a row list that has shrunk.
        for (qsizetype index = *last; index >= *first; --index) {
            if (index >= core->paragraphs().size())
                continue;
            const Paragraph paragraph = core->paragraphs().at(index);
            if (isRefused(paragraph))
                continue;
            const QString old = view->string().mid(paragraph.range.location, paragraph.range.length);
            if (isBlank(old))
                continue;
            // The line without its break: the break stays where it is.
            const QString content = old.endsWith(u'\n') ? old.chopped(1) : old;
            edited |= rewriteLine(view, paragraph.range.location, content, prefix);
        }
        if (undo)
            undo->endUndoGrouping();
        view->breakUndoCoalescing();
        // Nothing changed when each line was refused, blank or already as wanted; the selection
        // then stays as it was.
        if (!edited) {
            QApplication::beep();
            return;
        }
        // Renumbering can change how long the lines are, so the new selection is worked out
        // afterwards from the current rows and not from the old block.
        core->renumberAllOrderedLists();
        if (*first < core->paragraphs().size() && *last < core->paragraphs().size()) {
            const qsizetype start = core->paragraphs().at(*first).range.location;
            const qsizetype end = std::min(core->paragraphs().at(*last).range.end(), view->string().size());
            view->setSelectedRange({ start, std::max<qsizetype>(0, end - start) });
        }
        return;
    }

    const std::optional<qsizetype> index = core->findParagraphIndex(selection);
    if (!index || *index < 0 || *index >= core->paragraphs().size())
        return;
    Paragraph paragraph = core->paragraphs().at(*index);
    if (isRefused(paragraph)) {
        QApplication::beep();
        return;
    }
    // Unfolding can change the row list, so the index is checked again and the paragraph copied
    // anew before its range is used.
    if (paragraph.childrenAreFolded) {
        core->unfold(*index);
        if (*index >= core->paragraphs().size())
            return;
        paragraph = core->paragraphs().at(*index);
    }
    QString old = view->string().mid(paragraph.range.location, paragraph.range.length);
    if (old.endsWith(u'\n'))
        old.chop(1);
    rewriteLine(view, paragraph.range.location, old, prefix);
    // The caret goes behind tabs and prefix: a line at 40 with one tab and the prefix "- " puts it
    // at 43. The min holds it inside the text.
    view->setSelectedRange({ std::min(paragraph.range.location + indentationLength(old) + prefix.size(),
                                 view->string().size()),
        0 });
    // The number typed may not be the number that stays. If "1. " is renumbered to "10. " the
    // marker is one character longer, so for numbered prefixes the caret is set again behind the
    // number now in the text.
    core->renumberAllOrderedLists();
    static const QHRegex numbered(QStringLiteral("^\\d+\\. "));
    if (!numbered.firstMatch(prefix))
        return;
    const QString now = view->string();
    if (now.size() < paragraph.range.location)
        return;
    const QHRange again = paragraphAround(now, { paragraph.range.location, 0 });
    static const QHRegex number(QStringLiteral("^\\t*\\d+\\. "));
    if (const std::optional<QHRegex::Match> match = number.firstMatch(now.mid(again.location, again.length)))
        view->setSelectedRange({ again.location + match->range().end(), 0 });
}

// A blank line and an ordinary paragraph are handed to applyLinePrefix, a task gets its checkbox
// cycled, and lines that cannot become tasks beep.
void QHEditorStatusBar::taskClicked()
{
    if (!m_editor || !m_editor->canChangeText())
        return;
    QHEditorTextView *view = m_editor->textView();
    QHDocumentCore *core = m_editor->documentModel() ? m_editor->documentModel()->core() : nullptr;
    if (!view || !view->textStorage() || !core)
        return;
    const QHRange selection = view->selectedRange();
    const QString text = view->string();
    const QHRange line = paragraphAround(text, { selection.location, 0 });
    if (isBlank(text.mid(line.location, line.length))) {
        applyLinePrefix(QStringLiteral("- [ ] "));
        return;
    }
    const std::optional<qsizetype> index = core->findParagraphIndex(selection);
    if (!index || *index < 0 || *index >= core->paragraphs().size())
        return;
    const Paragraph paragraph = core->paragraphs().at(*index);
    using Case = ParagraphType::Case;
    switch (paragraph.type.kind) {
    case Case::codeBlockFence:
    case Case::tableRow:
    case Case::horizontalRule:
    case Case::footnoteDefinition:
        QApplication::beep();
        return;
    // These must be caught here: applyLinePrefix refuses task lines and would only beep.
    case Case::task:
    case Case::doneTask:
    case Case::inProgressTask:
    case Case::cancelledTask:
        core->cycleTaskCheckbox(selection.location);
        return;
    default:
        if (paragraph.inCodeBlock || paragraph.inTable)
            QApplication::beep();
        else
            applyLinePrefix(QStringLiteral("- [ ] "));
    }
}
