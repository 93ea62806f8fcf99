// Cards put on the board from outside the pointer tools: notes picked in the notes pane or
// dropped, other boards, and text cards turned into notes. Each lands as one undo step; the
// waits for the note source and for the host making a note look the board up again afterwards.

#include "QHCore/Whiteboards/QHWhiteboardController.h"

#include "QHCore/CanvasCards/QHCanvasCardRendering.h"
#include "QHCore/Whiteboards/QHWhiteboardSession.h"

#include <QPointer>

namespace {

// The first card's top above the drop point, and the gap between the cards of a column.
constexpr double columnLead = 60;
constexpr double columnGap = 40;

QString noteIDString(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

bool isPlainTextCard(const QHCanvasNode &node)
{
    return node.type == QLatin1String("text") && !node.qhShape && !node.taskList() && node.text;
}

} // namespace

double QHWhiteboardController::newNoteHeight(const QHCanvasNode &node, const QHCanvasNoteContent &content) const
{
    double height = 0;
    if (naturalNoteHeight) {
        height = naturalNoteHeight(node, content);
    } else {
        QHCanvasCardInputs inputs;
        if (scene)
            inputs.palette = scene->palette();
        inputs.note = content;
        height = QHCanvasCardRenderer::newNoteHeight(node, inputs);
    }
    return std::clamp(height, double(QHCanvasCardRenderer::minimumNoteHeight), double(QHCanvasCardRenderer::defaultNoteHeight));
}

void QHWhiteboardController::addNotes(const QList<QUuid> &ids, const QPointF &point, std::function<void(const QStringList &)> done)
{
    const auto refused = [this] { return isReadOnly || isScratch || !noteSource || (session && session->isClosed()); };
    if (refused()) {
        if (done)
            done({});
        return;
    }
    finishTextEditing();
    QList<QHWhiteboardNoteRef> references;
    for (const QUuid &id : ids)
        references.append({ noteIDString(id), id, std::nullopt });
    const QPointer<QObject> alive(m_lifetime.get());
    noteSource->resolve(references, m_lifetime.get(),
        [this, alive, ids, point, refused, done = std::move(done)](const QHWhiteboardNoteSource::Answer &answer) {
            if (!alive)
                return;
            // The board may have turned read-only, or closed, while the source was asked.
            if (refused()) {
                if (done)
                    done({});
                return;
            }
            finishTextEditing();
            const QPointF board = toBoard(point);
            double top = board.y() - columnLead;
            QStringList added;
            for (const QUuid &id : ids) {
                const auto info = answer.constFind(noteIDString(id));
                if (info == answer.cend())
                    continue;
                // A 300 × 120 card whose top is the column's running top, then its natural height.
                const QString node = m_document.addNoteCard(id, info->fileName, QPointF(board.x(), top + 60), {});
                QHCanvasNode *card = mutableNode(node);
                m_noteInfo.insert(node, *info);
                card->height = newNoteHeight(*card, info->content);
                top += card->height + columnGap;
                added.append(node);
            }
            if (!added.isEmpty()) {
                m_selectedNodes = QSet<QString>(added.cbegin(), added.cend());
                m_selectedEdge.reset();
                showSelectedEdge();
                refreshOverlay();
                commit(QStringLiteral("Add Note"));
            }
            if (done)
                done(added);
        });
}

std::optional<QString> QHWhiteboardController::addBoard(const QString &file, const QPointF &point)
{
    if (isReadOnly || isScratch || file.isEmpty())
        return std::nullopt;
    finishTextEditing();
    const QString id = m_document.addBoardCard(file, toBoard(point));
    m_selectedNodes = { id };
    m_selectedEdge.reset();
    showSelectedEdge();
    refreshOverlay();
    commit(QStringLiteral("Add Whiteboard"));
    return id;
}

std::pair<QString, QString> QHWhiteboardController::noteTextOf(const QString &text)
{
    QString first;
    for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts)) {
        first = line;
        break;
    }
    QString title = QHCanvasNoteContent::plainHeading(first.isEmpty() ? QStringLiteral("Untitled") : first);
    if (title.isEmpty())
        title = QStringLiteral("Untitled");
    const qsizetype lineFeed = text.indexOf(u'\n');
    return { title, lineFeed < 0 ? QString() : text.mid(lineFeed + 1) };
}

void QHWhiteboardController::turnIntoNote(const QString &id)
{
    const QHCanvasNode *node = m_document.node(id);
    if (isReadOnly || isScratch || !node || !isPlainTextCard(*node))
        return;
    const auto [title, body] = noteTextOf(*node->text);
    if (!delegate)
        return;
    const QPointer<QObject> alive(m_lifetime.get());
    delegate->whiteboardCreateNote(*this, title, body,
        [this, alive, id, title, body](const std::optional<std::pair<QUuid, QString>> &note) {
            if (!alive || !note)
                return;
            finishTurningIntoNote(id, title, body, note->first, note->second);
        });
}

void QHWhiteboardController::finishTurningIntoNote(
    const QString &id, const QString &title, const QString &body, const QUuid &note, const QString &file)
{
    // The card may have gone while the note was made.
    if (!m_document.node(id))
        return;
    const auto land = [this, id, title, body, note, file](const std::optional<QHWhiteboardNoteInfo> &resolved) {
        // ... or while the index was asked for it.
        const QHCanvasNode *current = m_document.node(id);
        if (!current || !isPlainTextCard(*current))
            return;
        finishTextEditing();
        QHCanvasNode *card = mutableNode(id);
        if (!card)
            return;
        card->type = QStringLiteral("file");
        card->text.reset();
        card->qhShape.reset();
        card->qhTextSize.reset();
        card->file = file;
        card->qhNote = noteIDString(note);
        QHWhiteboardNoteInfo info { QHCanvasNoteContent::parse(note, title, body, {}, std::nullopt, 0, 0, 0), file };
        if (resolved) {
            info = *resolved;
            m_noteInfo.insert(id, info);
        } else {
            // The index takes a new note in a while; the session's next refresh replaces this.
            awaitNote(id, info);
        }
        card->height = newNoteHeight(*card, info.content);
        refreshOverlay();
        commit(QStringLiteral("Turn into Note"));
    };
    if (!noteSource) {
        land(std::nullopt);
        return;
    }
    const QPointer<QObject> alive(m_lifetime.get());
    noteSource->resolve({ { id, note, file } }, m_lifetime.get(), [alive, id, land](const QHWhiteboardNoteSource::Answer &answer) {
        if (!alive)
            return;
        const auto found = answer.constFind(id);
        land(found == answer.cend() ? std::nullopt : std::optional(*found));
    });
}
