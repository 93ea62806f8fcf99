/*
 * Finds the changed task among the cards, works out its new text and comment, and compares them
 * and the task's state with the card. Only a real difference touches the list, where the card is
 * replaced at its place or removed when its new status is filtered out. A task without a card is
 * either ignored or reported with a line for the log.
 */
#include "TaskBoardLiveChange.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace TaskBoardLiveChange {

namespace {

// The first characters as the user sees them, never half a character.
QString firstCharacters(const QString &text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (seen < count && finder.toNextBoundary() >= 0)
        ++seen;
    // Running out of boundaries before the count means the text is short enough to keep whole.
    return seen < count || finder.position() < 0 ? text : text.left(finder.position());
}

QString fault(const QList<TaskCard> &cards, const QHTaskLiveChange &change)
{
    QStringList sameNote;
    // Lists the cards of the same note as the first eight characters of their ID and their
    // paragraph, as in "1a2b3c4d@12".
    for (const TaskCard &card : cards) {
        if (card.noteID == change.noteID)
            sameNote.append(
                card.taskID.toString(QUuid::WithoutBraces).left(8) + u'@' + QString::number(card.paragraphIndex));
    }
    return QStringLiteral("TASK-BUS consume: %1 NOT on board — same-note cards: [%2] (%3 total on board)")
        .arg(change.taskID.toString(QUuid::WithoutBraces).toUpper(), sameNote.join(QStringLiteral(", ")))
        .arg(cards.size());
}

} // namespace

Result apply(QList<TaskCard> &cards, const QHTaskLiveChange &change, const QSet<qint64> &statuses,
    const std::optional<QSet<QUuid>> &scope)
{
    const auto found = std::find_if(
        cards.cbegin(), cards.cend(), [&](const TaskCard &card) { return card.taskID == change.taskID; });
    if (found == cards.cend()) {
        // Without a scope, only typing makes a missing card unremarkable.
        if ((scope && !scope->contains(change.taskID)) || change.origin == QHTaskLiveChange::Origin::typing)
            return {};
        return { Outcome::missing, fault(cards, change) };
    }
    const qsizetype at = found - cards.cbegin();
    const TaskCard &card = *found;
    const QString words = change.text.value_or(card.text);
    std::optional<QString> detail = card.detail;
    // No comments in the change keeps the card's detail, while an empty list clears it.
    if (change.comments)
        detail = firstCharacters(change.comments->join(u'\n'), detailLength);
    // An empty detail is stored as none, so it must also compare as none, or each such change
    // would look new.
    const bool sameDetail = (!detail || detail->isEmpty()) ? !card.detail : card.detail == detail;
    const QHTaskDiscreteState &state = change.state;
    if (state.statusRaw == card.statusRaw && state.dueDate == card.dateDue && state.priority == card.priority
        && state.scheduledDate == card.dateScheduled && words == card.text && sameDetail)
        return { Outcome::unchanged, {} };
    // The change is made on a copy because writing to the list may detach it and leave the
    // reference to the card stale.
    TaskCard patched = card;
    patched.text = words;
    patched.statusRaw = state.statusRaw;
    patched.dateDue = state.dueDate;
    patched.priority = state.priority;
    patched.dateScheduled = state.scheduledDate;
    patched.detail = detail && !detail->isEmpty() ? detail : std::nullopt;
    patched.calendarPlanned = false;
    if (statuses.isEmpty() || statuses.contains(patched.statusRaw))
        cards[at] = std::move(patched);
    else
        cards.removeAt(at);
    return { Outcome::applied, {} };
}

} // namespace TaskBoardLiveChange
