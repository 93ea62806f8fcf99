// Moving a task's block from one note's lines into another's, and the place lines land at: the
// decisions of a move or an add, made on file maps without touching a file.

#include "QHTaskFileSurgeon.h"

#include "QHCore/NoteFormat/QHNoteWriteReport.h"
#include "QHCore/TaskEdits/QHTaskLineText.h"

using QHTaskLineText::trimmedSpacesAndTabs;

const QString QHTaskFileSurgeon::alreadyInNoteReason = QStringLiteral("it's already in that note.");
const QString QHTaskFileSurgeon::notSavedByUsMoveReason
    = QStringLiteral("that note hasn't been saved by Quillhive yet. Open it once, then move the task.");
const QString QHTaskFileSurgeon::notSavedByUsAddReason
    = QStringLiteral("that note hasn't been saved by Quillhive yet. Open it once, then add the task.");
const QString QHTaskFileSurgeon::alreadyHasTaskReason = QStringLiteral("that note already has this task.");
const QString QHTaskFileSurgeon::headingGoneReason = QStringLiteral("that heading isn't in the note any more.");
const QString QHTaskFileSurgeon::inBothNotesReason
    = QStringLiteral("the task is now in both notes; remove one of them.");

namespace {

// After the last line of [from, to) that is neither blank nor tag-only; `from` when none is.
qsizetype contentEnd(const QStringList &lines, qsizetype from, qsizetype to)
{
    for (qsizetype i = to - 1; i >= from; --i) {
        const QStringView trimmed = trimmedSpacesAndTabs(lines.at(i));
        if (!trimmed.isEmpty() && !QHTaskFileSurgeon::isTagOnlyLine(trimmed))
            return i + 1;
    }
    return from;
}

} // namespace

// Cuts the line at spaces and tabs and wants each piece to be a single # with something other than
// # after it. "#work #home" passes, "# Plans" fails on its lone #, and an empty line gives false
// because no piece was seen.
bool QHTaskFileSurgeon::isTagOnlyLine(QStringView trimmed)
{
    bool any = false;
    for (const QStringView word : trimmed.tokenize(u' ', Qt::SkipEmptyParts)) {
        for (const QStringView piece : word.tokenize(u'\t', Qt::SkipEmptyParts)) {
            if (piece.size() < 2 || piece[0] != u'#' || piece[1] == u'#')
                return false;
            any = true;
        }
    }
    return any;
}

// The result counts from the top of the file, front matter included, not from the body. Only a
// section place can come back empty, when no heading matches its level, title and occurrence.
std::optional<qsizetype> QHTaskFileSurgeon::landingLine(const QHTaskMovePlace &place, const FileMap &map)
{
    const QStringList &lines = map.lines();
    const qsizetype count = lines.size();
    switch (place.kind) {
    case QHTaskMovePlace::Kind::bodyLine:
        return qBound<qsizetype>(map.bodyStart(), map.bodyStart() + place.line, count);
    case QHTaskMovePlace::Kind::end:
        return contentEnd(lines, map.bodyStart(), count);
    case QHTaskMovePlace::Kind::section:
        break;
    }
    const QList<QHTaskMove::Heading> headings = QHTaskMove::headings(lines, map.bodyStart());
    int seen = 0;
    for (qsizetype i = 0; i < headings.size(); ++i) {
        const QHTaskMove::Heading &heading = headings.at(i);
        // seen goes up only when level and title both match, since || stops earlier otherwise.
        // Occurrence 1 therefore passes over the first such heading and takes the second.
        if (heading.level != place.level || heading.title != place.title || seen++ != place.occurrence)
            continue;
        qsizetype sectionEnd = count;
        // Deeper headings belong to the section; one of the same or a higher rank ends it. Without
        // such a heading the section runs to the end of the file.
        for (qsizetype j = i + 1; j < headings.size(); ++j) {
            if (headings.at(j).level <= heading.level) {
                sectionEnd = headings.at(j).line;
                break;
            }
        }
        return contentEnd(lines, heading.line + 1, sectionEnd);
    }
    return std::nullopt;
}

void QHTaskFileSurgeon::insertLines(const QStringList &lines, qsizetype at, const QList<Carried> &carried,
    const QList<qint64> &foldOffsets, const QHTaskCreatedDates *sourceDates, FileMap &into)
{
    // Entries and folds count from the body start while lines count from the top of the file, so
    // the landing line is converted once here.
    const qint64 landing = at - into.bodyStart();
    const qsizetype count = lines.size();
    // Each line goes in before the entries and folds at or below the landing line, which move
    // down one line each time.
    for (qsizetype i = 0; i < count; ++i)
        into.insertLine(at + i, lines.at(i));
    for (const Carried &entry : carried) {
        if (entry.offset < 0 || entry.offset >= count)
            continue;
        // The hash is taken from the line as it was inserted, which may have lost its indentation
        // on the way, so that it matches the text now in this note.
        into.appendEntry({ landing + entry.offset, entry.id, QHFileFrontMatter::taskHash(lines.at(entry.offset)) });
        if (sourceDates)
            into.taskDates().carry(entry.id, *sourceDates);
    }
    into.sortEntries();
    // Folds are added after the lines are in; added earlier, they would be pushed down by the
    // insertions as well.
    for (const qint64 offset : foldOffsets)
        into.addFolded(landing + offset);
    if (!carried.isEmpty())
        into.markTaskDatesDirty();
    into.markTaskLinesChanged();
}

// Works on maps of its own, so a refusal at any check leaves nothing half moved. On success both
// maps have their front matter rewritten.
std::variant<QHTaskFileSurgeon::MovedMaps, QHTaskFileSurgeon::MoveRefusal> QHTaskFileSurgeon::moveInMaps(
    const QString &sourceText, const QString &destinationText, const std::optional<QUuid> &taskID,
    qint64 fallbackParagraphIndex, const QHTaskMovePlace &place)
{
    FileMap source(sourceText);
    FileMap destination(destinationText);

    std::optional<qsizetype> found;
    if (taskID) {
        found = source.taskLine(*taskID, fallbackParagraphIndex);
    } else {
        const qsizetype line = source.bodyStart() + fallbackParagraphIndex;
        if (fallbackParagraphIndex >= 0 && line < source.lineCount()
            && QHFileFrontMatter::isTaskLine(source.line(line)))
            found = line;
    }
    if (!found)
        return MoveRefusal(QHNoteWriteReport::notWrittenReason);
    if (!destination.hasFrontMatter())
        return MoveRefusal(notSavedByUsMoveReason);

    const qsizetype first = *found;
    // The block holds at least the task's own line, even if insertionIndex gives nothing beyond
    // it.
    const qsizetype end = qMax(QHTaskRepeat::insertionIndex(first, source.lines()), first + 1);
    const qint64 firstBody = first - source.bodyStart();
    const qint64 endBody = end - source.bodyStart();

    QList<Carried> carried;
    // Offsets are kept relative to the block so they hold in either note. With firstBody 5 and
    // endBody 8, an entry at 6 is carried with offset 1.
    for (const FileMap::Entry &entry : source.entries()) {
        if (entry.index >= firstBody && entry.index < endBody)
            carried.append({ entry.index - firstBody, entry.id });
    }
    for (const Carried &entry : std::as_const(carried)) {
        for (const FileMap::Entry &existing : destination.entries()) {
            if (existing.id == entry.id)
                return MoveRefusal(alreadyHasTaskReason);
        }
    }
    const std::optional<qsizetype> landing = landingLine(place, destination);
    if (!landing)
        return MoveRefusal(headingGoneReason);

    // The first line's indentation comes off each line that starts with it, so the task lands at
    // the left edge and its subtasks keep their depth below it: one tab and two tabs become none
    // and one.
    const QString indentation = QHTaskLineText::leadingSpacesAndTabs(source.line(first)).toString();
    QStringList block;
    for (qsizetype i = first; i < end; ++i) {
        const QString &line = source.line(i);
        block.append(!indentation.isEmpty() && line.startsWith(indentation) ? line.mid(indentation.size()) : line);
    }
    QList<qint64> folds;
    for (const qint64 folded : source.foldedIndices()) {
        if (folded >= firstBody && folded < endBody)
            folds.append(folded - firstBody);
    }

    // The source's dates are still read here, so its lines are removed only afterwards.
    insertLines(block, *landing, carried, folds, &source.taskDates(), destination);
    source.removeLines(first, end);
    source.rewriteFrontMatter();
    destination.rewriteFrontMatter();
    return MovedMaps { std::move(source), std::move(destination), firstBody, carried };
}
