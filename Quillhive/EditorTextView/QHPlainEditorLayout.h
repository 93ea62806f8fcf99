#pragma once
// A plain layout for the editor's text view: one wrapped QTextLayout per line of the text in one
// font, laid out when first needed and kept across edits of other lines. It hides no syntax and
// draws no affordances; the view uses it until it is given the editor's own layout.

#include "Quillhive/EditorTextView/QHEditorViewLayout.h"

#include <QFont>
#include <QString>
#include <QTextLayout>

#include <memory>
#include <vector>

class QHPlainEditorLayout : public QHEditorViewLayout {
public:
    explicit QHPlainEditorLayout(const QFont &font);
    ~QHPlainEditorLayout() override;

    void setFont(const QFont &font);

    void attach(QHTextStorage *storage) override;
    void textChanged(QHRange range, qsizetype changeInLength, bool characters) override;
    void invalidateAll() override;
    void setWidth(qreal width) override;
    qreal documentHeight() override;
    QRectF caretRect(qsizetype index) override;
    QList<QRectF> rectsForRange(QHRange range) override;
    qsizetype hitTest(QPointF point) override;
    QHRange lineRange(qsizetype index) override;
    void draw(QPainter *painter, const QRectF &rect) override;
    bool hidesMarkdown() const override;

private:
    struct Paragraph {
        qsizetype start = 0;
        // Characters, the line break included.
        qsizetype length = 0;
        std::unique_ptr<QTextLayout> layout;
        qreal height = 0;
    };

    // The paragraphs of text[from, to), each ending after a line break or at to.
    void split(const QString &text, qsizetype from, qsizetype to, std::vector<Paragraph> &into) const;
    qsizetype paragraphAt(qsizetype index) const;
    QTextLayout &layoutOf(qsizetype paragraph);
    // The top of each paragraph, brought up to date.
    void updateTops();
    qreal lineHeight() const;

    QHTextStorage *m_storage = nullptr;
    QFont m_font;
    qreal m_width = 400;
    std::vector<Paragraph> m_paragraphs;
    std::vector<qreal> m_tops;
    bool m_topsValid = false;
};
