#pragma once
// Rows sliding to their new place: just before the document core moves rows, the animator lays
// pictures of the moving rows (the block) and of the rows it passes over an opaque cover in the
// editor's background colour; after the move it slides both pictures to where those rows now are
// and removes everything, and the real text shows again. A move that changes the block's level
// cross-fades the block's old look into its new one. Animation is decoration only: when anything
// is missing no animator is made, and the move happens all the same. Main thread only.

#include "Quillhive/EditorTextView/QHAnimationLayer.h"

#include "QHPlatform/QHRange.h"

#include <QList>
#include <QPointer>
#include <QUuid>

#include <memory>
#include <optional>

class QHDocumentCore;
class QHEditorTextView;

class QHRowMoveAnimator {
public:
    // Called just before the core moves the rows blockIDs in front of beforeID (none: the end of
    // the note). Cancels what runs; answers none when no animation will play.
    static std::unique_ptr<QHRowMoveAnimator> make(QHEditorTextView *textView, QHDocumentCore *core,
        const QList<QUuid> &blockIDs, const std::optional<QUuid> &beforeID, bool changesLevel);
    // After the move: slides the pictures to the rows' new places.
    void animate();
    // Instead of animate() when the move was refused or changed nothing.
    void discard();

    // The characters from the start of the first id's paragraph to the end of the last id's.
    static std::optional<QHRange> characterRange(const QList<QUuid> &ids, const QHDocumentCore &core);

private:
    QHRowMoveAnimator() = default;
    bool isCurrent() const;
    void cleanUp();

    QPointer<QHEditorTextView> m_textView;
    QHDocumentCore *m_core = nullptr;
    QList<QUuid> m_blockIDs;
    QList<QUuid> m_passedIDs;
    QRectF m_oldBlockRect;
    QRectF m_oldPassedRect;
    qreal m_oldScrollY = 0;
    bool m_changesLevel = false;
    QPointer<QHAnimationLayer> m_cover;
    QPointer<QHAnimationLayer> m_blockLayer;
    QPointer<QHAnimationLayer> m_passedLayer;
};
