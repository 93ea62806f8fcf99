#pragma once
// Prepares one note for the editor off the main thread: its paragraphs classified and rendered,
// task details attached, its links checked, the paragraph a requested link comes from found,
// and the sections that were folded at the last save folded again.

#include "QHCore/Index/QHBacklinkTarget.h"
#include "QHCore/Lexer/Paragraph.h"
#include "QHCore/Rendering/QHMarkupRenderer.h"
#include "QHPlatform/QHMutableAttributedString.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QString>
#include <QThreadPool>
#include <QUuid>

#include <memory>
#include <optional>

struct QHTaskRecord {
    QUuid uniqueIdentifier;
    qint64 paragraphNumber = 0;
    // The note the row belongs to.
    QUuid noteUpdateIdentifier;
    QString text;
    bool isComplete = false;
    qint64 percentComplete = 0;
    QDateTime dateCreated;
    std::optional<QDateTime> dateCompleted;
    std::optional<QDateTime> dateDue;
    std::optional<QDateTime> startDate;
    qint64 priority = 0;
    QString comments;
    bool reminderSet = false;
};

struct QHBackLinkRecord {
    QUuid uniqueIdentifier;
    std::optional<QUuid> targetNoteID;
    // The link text, used when the row has no target id.
    QString targetNoteReference;
    qint64 sourceParagraphIndex = 0;
    QString sourceParagraph;
};

struct QHNoteLoadInput {
    QUuid id;
    QString title;
    QString text;
    QList<QHTaskRecord> tasks;
    QList<QHBackLinkRecord> backLinks;
    // Counted in the unfolded paragraph list.
    QList<qint64> foldedParagraphNumbers;
    std::optional<QUuid> targetBacklinkID;
    // The last three are carried for the caller; loading does not read them.
    std::optional<QUuid> targetTaskID;
    qint64 lastCursorLocation = 0;
    bool restoreLastPosition = false;
};

struct QHVerifiedBacklink {
    QUuid backlinkID;
    std::optional<QUuid> targetNoteID;
    QString targetNoteReference;
    QHBacklinkState state;
};

// Checks where a link points; supplied by the caller, which knows the notes.
class QHBacklinkVerifier {
public:
    virtual ~QHBacklinkVerifier() = default;
    virtual QFuture<QHBacklinkState> verify(const QUuid &noteID) = 0;
    virtual QFuture<QHBacklinkState> verify(const QString &reference) = 0;
};

struct QHNoteLoadResult {
    // The visible paragraphs: folded children removed.
    QList<Paragraph> paragraphs;
    // One per applied fold, in the order applied.
    QList<FoldedSection> foldedSections;
    // Every paragraph rendered, folded ones included.
    QHMutableAttributedString renderedText;
    // Index in paragraphs of the paragraph the requested link comes from; -1 when none.
    qint64 linkedParagraphIndex = -1;
    QString documentTitle;
    QUuid noteID;
};

class QHNoteLoader {
public:
    explicit QHNoteLoader(std::shared_ptr<QHBacklinkVerifier> backlinkVerifier);
    ~QHNoteLoader();

    // Loads run one at a time, in the order asked, on a thread of the loader's own; each starts
    // from nothing, so nothing of one note (its folds, its linked paragraph) reaches the next.
    // The renderer is called from that thread.
    QFuture<QHNoteLoadResult> load(QHNoteLoadInput input, std::shared_ptr<const QHMarkupRenderer> renderer);

    // The same work on the calling thread.
    static QHNoteLoadResult loadNow(
        const QHNoteLoadInput &input, const QHMarkupRenderer &renderer, QHBacklinkVerifier &verifier);

private:
    std::shared_ptr<QHBacklinkVerifier> m_backlinkVerifier;
    QThreadPool m_queue;
};
