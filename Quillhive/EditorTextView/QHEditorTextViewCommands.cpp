// What the command palette's commands do in the text: the typed "/" and its filter go, then the
// command runs: snippets at the caret, line prefixes, comments, footnotes, code fences, task
// metadata and the pickers.

#include "QHEditorTextViewPanels.h"

#include "QHCommandCatalogue.h"
#include "QHEditorTextView.h"

#include "QHCore/Days/QHCalendar.h"
#include "QHCore/Days/QHDateOnly.h"
#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/DocumentModel/QHLineEdit.h"
#include "QHCore/NoteFormat/QHTagExtractor.h"
#include "QHCore/Tasks/QHTaskScheduling.h"
#include "QHPlatform/QHRegex.h"
#include "QHPlatform/QHUndoManager.h"
#include "QHPlatform/QHUnicode.h"
#include "Quillhive/Commands/QHCommandRouter.h"

#include <QDateTime>

namespace {

// Runs a chosen palette command on the text. commandPaletteDidSelect first removes the typed
// trigger, then dispatches on the action's kind, all inside one undo group. The text commands
// below share a pattern: work out positions from the text before the edit, replace characters,
// then place the caret, clamped to the length the storage has after the edit. Code blocks and
// table rows are refused by the comment and code-wrapping commands, and commands that change
// numbered lines renumber the lists through the core.
QString todayText()
{
    return QHDateOnly::local().string(QDateTime::currentDateTime());
}

// The paragraph kind is tested beside the flags, so a fence line or a table row counts even when
// its flag is not set.
bool isLiteralOrTableRow(const Paragraph &paragraph)
{
    using Case = ParagraphType::Case;
    return paragraph.inCodeBlock || paragraph.type.kind == Case::codeBlockFence || paragraph.inTable
        || paragraph.type.kind == Case::tableRow;
}

} // namespace

// Returns whole lines, the final newline included. In "ab\ncd" the range {3, 0} gives {3, 2}, and
// {0, 3} gives {0, 3}: the last selected character decides the end, so a selection that stops
// after a newline does not take in the next line.
QHRange QHEditorTextView::paragraphRangeOf(const QString &text, QHRange range)
{
    // At location 0 the search must be skipped, since lastIndexOf reads -1 as "from the last
    // character".
    const qsizetype start = range.location > 0 ? text.lastIndexOf(u'\n', range.location - 1) + 1 : 0;
    const qsizetype last = range.length > 0 ? range.end() - 1 : range.location;
    const qsizetype end = last < text.size() ? text.indexOf(u'\n', last) : -1;
    return { start, (end < 0 ? text.size() : end + 1) - start };
}

void QHEditorTextView::commandPaletteDidSelect(const QHCommandItem &item)
{
    QHEditorPanelState &state = panelState();
    state.commandPaletteSelectionMade = true;
    // The trigger's removal and the command are one undo step.
    QHUndoManager *undo = undoManager();
    breakUndoCoalescing();
    if (undo)
        undo->beginUndoGrouping();
    if (const std::optional<qsizetype> anchor = state.commandPaletteAnchor) {
        const QHTextStorage *storage = textStorage();
        // The anchor lies just after the "/", so the removal starts one before it. With anchor 5
        // and caret 8, {4, 4} goes: the slash and three filter characters. If the caret has moved
        // before the slash, nothing is removed.
        const qsizetype start = *anchor - 1;
        const qsizetype caret = m_selection.location;
        if (storage && start >= 0 && caret >= start && caret <= storage->length()) {
            if (caret > start)
                deleteCharactersDirectly({ start, caret - start });
            setSelectedRange({ std::min(start, textStorage()->length()), 0 });
        }
        // The anchor is a position in the old text, so it is dropped even when nothing was
        // removed.
        state.commandPaletteAnchor.reset();
    }

    using Kind = QHCommandAction::Kind;
    const QHCommandAction &action = item.action;
    // Records which metadata key the picked day is for; it has to run before showDatePicker.
    auto openDatePicker = [&](const QString &key) {
        state.datePickerFromCommandPalette = true;
        state.datePickerMetadataKey = key;
    };
    switch (action.kind) {
    case Kind::insertMetadata:
        setTaskMetadata(action.key, action.value);
        break;
    case Kind::schedule:
        // The offset counts from today, so 0 is today and 1 tomorrow. Without an offset, nullopt
        // is passed on as the date.
        if (action.daysFromToday)
            applyScheduledDate(QHCalendar::current().day(QDateTime::currentDateTime()).addDays(*action.daysFromToday));
        else
            applyScheduledDate(std::nullopt);
        break;
    case Kind::insertLinePrefix:
        applyLinePrefix(action.prefix);
        break;
    case Kind::openDatePicker:
        openDatePicker(QStringLiteral("due"));
        showDatePicker();
        break;
    case Kind::insertDoneDate:
        openDatePicker(QStringLiteral("done"));
        showDatePicker();
        break;
    case Kind::openSchedulePicker: {
        openDatePicker(QStringLiteral("scheduled"));
        std::optional<QDate> latest;
        QString caption;
        // A due day that can be read from the task line is given to the picker as its latest day,
        // with a caption. Without a task, a due entry or a readable date, both stay empty.
        if (const std::optional<QString> line = caretTaskLine()) {
            const std::optional<QString> due = QHTaskScheduling::day(QStringLiteral("due"), *line);
            if (const std::optional<QDateTime> day = due ? QHDateOnly::localDate(*due) : std::nullopt) {
                latest = QHCalendar::current().day(*day);
                caption = QHTaskScheduling::dueCaption(*day);
            }
        }
        showDatePicker(latest, caption);
        break;
    }
    case Kind::insertCodeFence:
        insertCodeFence();
        break;
    case Kind::insertCommentBlock:
        insertCommentBlock();
        break;
    case Kind::insertTable:
        if (m_editorDelegate)
            m_editorDelegate->insertTable();
        break;
    case Kind::insertHorizontalRule:
        insertSnippet(QStringLiteral("---\n"), 0, true);
        break;
    case Kind::insertLink:
        // Offset 1 puts the caret between the square brackets, ready for the link text.
        insertSnippet(QStringLiteral("[](url)"), 1, false);
        break;
    case Kind::insertFootnote:
        insertFootnote();
        break;
    case Kind::insertTodayDate:
        insertSnippet(todayText(), 0, true);
        break;
    case Kind::insertTodayDailyNoteLink:
        insertSnippet(QStringLiteral("[[") + QHDateOnly::localDayKey().string(QDateTime::currentDateTime())
                + QStringLiteral("]]"),
            0, true);
        break;
    case Kind::pickProject:
        // The pickers open where the palette stood, so without a remembered rectangle they are not
        // shown.
        if (!state.commandPaletteFixedScreenRect.isNull()) {
            if (QHProjectPickerPanel *picker = state.projectPicker())
                picker->show(state.commandPaletteFixedScreenRect, window());
        }
        break;
    case Kind::pickContext:
        if (!state.commandPaletteFixedScreenRect.isNull()) {
            if (QHContextPickerPanel *picker = state.contextPicker())
                picker->show(state.commandPaletteFixedScreenRect, window(), caretTaskContexts());
        }
        break;
    case Kind::saveSnapshot:
    case Kind::showVersionHistory:
    case Kind::addProperty:
    case Kind::toggleProperties:
        // As their menu items do: through the window's commands, from the focused text.
        QHCommandRouter::sendAction(QHCommandCatalogue::menuAction(item), window());
        break;
    case Kind::openBikeRowAttributes:
        // The maker is an installed function and may be empty, so it is tested before the call.
        if (QHEditorPanelMakers::installed().showBikeRowAttributes)
            QHEditorPanelMakers::installed().showBikeRowAttributes(this, m_selection.location);
        break;
    }

    if (undo)
        undo->endUndoGrouping();
    breakUndoCoalescing();

    // The palette may still be open after the command; further choices then count as chained.
    if (QHCommandPalettePanel *palette = state.madeCommandPalette(); palette && palette->isVisible())
        state.commandPaletteChainingMode = true;
}

// An item with no menu action is carried out by the view itself and can run at any time. The
// others follow the enabled state of their menu command.
bool QHEditorTextView::commandPaletteCanRun(const QHCommandItem &item) const
{
    const QString action = QHCommandCatalogue::menuAction(item);
    return action.isEmpty() || QHCommandRouter::isEnabled(action, window());
}

void QHEditorTextView::insertSnippet(const QString &text, qsizetype caretOffset, bool caretAtEnd)
{
    if (!textStorage())
        return;
    const qsizetype start = m_selection.location;
    replaceCharactersDirectly(m_selection, text);
    // An offset outside the text is treated as a wish for its end.
    const bool atEnd = caretAtEnd || caretOffset < 0 || caretOffset > text.size();
    setSelectedRange({ std::min(start + (atEnd ? text.size() : caretOffset), textStorage()->length()), 0 });
}

void QHEditorTextView::applyLinePrefix(const QString &prefix)
{
    QHTextStorage *storage = textStorage();
    if (!storage)
        return;
    const QHRange paragraph = paragraphRangeOf(storage->string(), m_selection);
    const QString line = storage->substring(paragraph);
    static const QHRegex numbered(QStringLiteral("^\\d+\\. "));
    // The order of the alternatives matters: the checkbox form stands before the plain "- ", or "-
    // [ ] buy" would lose only its dash and keep "[ ] " in the text.
    static const QHRegex marker(QStringLiteral("^(#{1,6} |- \\[.\\] |- |\\* |> |\\d+\\. )"));
    const bool isNumbered = numbered.firstMatch(prefix).has_value();
    qsizetype tabs = 0;
    while (tabs < line.size() && line.at(tabs) == u'\t')
        ++tabs;
    const QString indent = line.left(tabs);
    const QString rest = line.mid(tabs);
    const std::optional<QHRegex::Match> existing = marker.firstMatch(rest);
    const QString body = existing ? rest.mid(existing->range().end()) : rest;
    // A heading drops the indent, other prefixes keep it. "\t- [ ] buy" with "## " becomes "##
    // buy", and with "> " it becomes "\t> buy".
    const QString keptIndent = prefix.startsWith(u'#') ? QString() : indent;
    const QString newLine = keptIndent + prefix + body;
    // Only the differing part of the line is replaced, and nothing at all when the line already
    // has this form.
    if (const std::optional<QHLineEdit::Replacement> change = QHLineEdit::minimalReplacement(line, newLine))
        replaceCharactersDirectly(
            { paragraph.location + change->range.location, change->range.length }, change->replacement);
    setSelectedRange({ std::min(paragraph.location + keptIndent.size() + prefix.size(), textStorage()->length()), 0 });
    QHDocumentCore *core = this->core();
    if (!core)
        return;
    core->renumberAllOrderedLists();
    if (!isNumbered)
        return;
    const QString text = textStorage()->string();
    // Renumbering can change the length of the number: "1. " may have become "10. ", one character
    // longer. The line is therefore read again and the caret set after the number that now stands
    // there.
    const QHRange now = paragraphRangeOf(text, { std::min(paragraph.location, text.size()), 0 });
    static const QHRegex renumbered(QStringLiteral("^\\t*\\d+\\. "));
    if (const std::optional<QHRegex::Match> found = renumbered.firstMatch(text.mid(now.location, now.length)))
        setSelectedRange({ now.location + found->range().end(), 0 });
}

void QHEditorTextView::insertCommentBlock()
{
    QHTextStorage *storage = textStorage();
    QHDocumentCore *core = this->core();
    if (!storage || !core)
        return;
    if (const std::optional<Paragraph> paragraph = paragraphAtSelection()) {
        if (isLiteralOrTableRow(*paragraph) || paragraph->type.kind == ParagraphType::Case::heading
            || paragraph->childrenAreFolded) {
            beep();
            return;
        }
    } else if (storage->length() != 0) {
        return;
    }
    if (m_selection.length > 0) {
        // A selection is wrapped where it stands, and the caret goes behind the closing mark.
        const QString text = QStringLiteral("<!-- ") + storage->substring(m_selection) + QStringLiteral(" -->");
        const qsizetype start = m_selection.location;
        replaceCharactersDirectly(m_selection, text);
        setSelectedRange({ std::min(start + text.size(), textStorage()->length()), 0 });
        return;
    }
    const QString whole = storage->string();
    const qsizetype caret = m_selection.location;
    const QHRange line = textLineOf(whole, caret);
    if (!QHUnicode::trimmedWhitespaceAndNewlines(whole.mid(line.location, line.length)).isEmpty()) {
        replaceCharactersDirectly({ caret, 0 }, QStringLiteral("<!--  -->"));
        // The opening mark and one space are five characters, so the caret lands between the two
        // spaces.
        setSelectedRange({ std::min(caret + 5, textStorage()->length()), 0 });
        return;
    }
    replaceCharactersDirectly(line, QStringLiteral("<!--\n\n-->\n"));
    // Here four characters and a newline lead to the empty middle line of the block.
    setSelectedRange({ std::min(line.location + 5, textStorage()->length()), 0 });
}

void QHEditorTextView::insertFootnote()
{
    QHTextStorage *storage = textStorage();
    if (!storage)
        return;
    // The pattern also finds the marks that begin definitions, so a number is taken even if only
    // its definition is left. Named footnotes such as [^note] are not counted.
    static const QHRegex reference(QStringLiteral("\\[\\^(\\d+)\\]"));
    const QString whole = storage->string();
    qint64 highest = 0;
    for (const QHRegex::Match &match : reference.allMatches(whole))
        highest = std::max(highest, match.captured(whole, 1).toLongLong());
    // Numbers go on from the highest and gaps are not filled: with [^2] and [^7] in the text, the
    // new one is 8.
    const QString number = QString::number(highest + 1);
    const QString inserted = QStringLiteral("[^") + number + QStringLiteral("]");
    const qsizetype start = m_selection.location;
    replaceCharactersDirectly(m_selection, inserted);
    // The end is read after the reference went in, so the definition really lands at the end. The
    // caret goes back to just after the reference.
    replaceCharactersDirectly(
        { textStorage()->length(), 0 }, QStringLiteral("\n\n[^") + number + QStringLiteral("]: "));
    setSelectedRange({ std::min(start + inserted.size(), textStorage()->length()), 0 });
}

void QHEditorTextView::insertCodeFence()
{
    if (const std::optional<InsertedBlock> inserted = insertBlock(QStringLiteral("```\n\n```"))) {
        // The opening fence and its newline take four characters. If insertBlock put a newline in
        // front, one more is skipped: a block at 10 puts the caret at 14 or 15.
        const qsizetype caret = inserted->location + 4 + (inserted->text.startsWith(u'\n') ? 1 : 0);
        setSelectedRange({ std::min(caret, textStorage()->length()), 0 });
    }
}

void QHEditorTextView::wrapSelectionInCodeFence()
{
    QHTextStorage *storage = textStorage();
    QHDocumentCore *core = this->core();
    if (!storage || !core)
        return;
    const QHRange selection = m_selection;
    if (selection.length == 0 || selection.end() > storage->length()) {
        beep();
        return;
    }
    const std::optional<qsizetype> first = core->findParagraphIndex({ selection.location, 0 });
    // The last selected character is looked up, not the end position, so a selection ending at the
    // start of a line does not involve that line's paragraph.
    const std::optional<qsizetype> last = core->findParagraphIndex({ selection.end() - 1, 0 });
    bool refused = !first || !last || *last < *first;
    // One literal paragraph or table row in the selection refuses the whole command.
    for (qsizetype i = refused ? 0 : *first; !refused && i <= *last && i < core->paragraphs().size(); ++i)
        refused = isLiteralOrTableRow(core->paragraphs().at(i));
    if (refused) {
        beep();
        return;
    }
    QString text = storage->substring(selection);
    // The closing fence brings its own newline, so one at the end of the selection is taken off to
    // avoid an empty line in the block.
    if (text.endsWith(u'\n'))
        text.chop(1);
    if (!guardedReplace(selection, QStringLiteral("```\n") + text + QStringLiteral("\n```\n")))
        return;
    if (QHDocumentCore *now = this->core())
        now->renumberAllOrderedLists();
    // The caret goes right after the three backticks, where a language name belongs.
    setSelectedRange({ std::min(selection.location + 3, textStorage()->length()), 0 });
}

// Gives nothing unless the caret's paragraph is a task; the scheduling command relies on that to
// leave its limit empty.
std::optional<QString> QHEditorTextView::caretTaskLine() const
{
    const QHTextStorage *storage = textStorage();
    const std::optional<Paragraph> paragraph = paragraphAt(m_selection.location);
    if (!storage || !paragraph || !paragraph->type.isTaskState())
        return std::nullopt;
    return storage->substring(qhRangeWithin(paragraph->range, storage->length()));
}

QStringList QHEditorTextView::caretTaskContexts() const
{
    const QHTextStorage *storage = textStorage();
    if (!storage)
        return {};
    const QString whole = storage->string();
    const QHRange line = textLineOf(whole, m_selection.location);
    const QHTagExtractor::ExtractionResult extracted = QHTagExtractor::extract(whole.mid(line.location, line.length));
    if (extracted.tasks.isEmpty())
        return {};
    // A single line was extracted, so its first task is the caret's; a line without a task gives
    // an empty list.
    return extracted.tasks.first().contexts;
}
