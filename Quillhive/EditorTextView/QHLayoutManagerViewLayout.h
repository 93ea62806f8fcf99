#pragma once
// The editor's layout (macOSLayoutManager) as the text view's layout. The manager measures in
// view coordinates from its text container's origin (insets and the accessory above the text);
// this moves everything to the text's top left, where the view's layout coordinates start.

#include "Quillhive/EditorLayout/macOSLayoutManager.h"
#include "Quillhive/EditorTextView/QHEditorViewLayout.h"

class QHLayoutManagerViewLayout : public QHEditorViewLayout {
public:
    // The manager is not owned and outlives the adapter.
    explicit QHLayoutManagerViewLayout(macOSLayoutManager &manager);

    macOSLayoutManager &manager() const { return m_manager; }

    void attach(QHTextStorage *storage) override;
    // The manager follows the storage's edits itself.
    void textChanged(QHRange range, qsizetype changeInLength, bool characters) override;
    void invalidateAll() override;
    void setWidth(qreal width) override;
    void setContainerInsets(QSizeF insets) override;
    void setTopAccessoryHeight(qreal height) override;
    qreal documentHeight() override;
    QRectF caretRect(qsizetype index) override;
    void ensureLayout(const QRectF &rect) override;
    QList<QRectF> rectsForRange(QHRange range) override;
    qsizetype hitTest(QPointF point) override;
    QHRange lineRange(qsizetype index) override;
    // The manager's draw includes the row affordances of the frame.
    void draw(QPainter *painter, const QRectF &rect) override;
    // As the manager's temporary attributes: a background, and a wavy underline.
    bool showSelection(QHRange previous, QHRange selection, const QColor &color) override;
    bool showSpellingMark(QHRange range, bool marked) override;
    bool hidesMarkdown() const override;
    void setHidesMarkdown(bool hides) override;
    std::optional<QHRange> hiddenNeatTableRange(qsizetype location) const override;

private:
    QPointF origin() const { return m_manager.textContainerOrigin(); }

    macOSLayoutManager &m_manager;
};
