#pragma once
// Styled text built up bit by bit, such as a whole note's rendered paragraphs: the
// characters and every attribute run of the segments appended, cut out again by range.

#include "QHPlatform/QHAttributedString.h"
#include "QHPlatform/QHRange.h"

#include <QList>
#include <QString>

class QHMutableAttributedString {
public:
    QHMutableAttributedString() = default;

    const QString &string() const { return m_text; }
    qsizetype length() const { return m_text.size(); }
    const QList<QHAttributedString::Run> &runs() const { return m_runs; }

    void append(const QHAttributedString &segment);
    // The text and runs inside the range; the range must lie within the text.
    QHMutableAttributedString attributedSubstring(QHRange range) const;
    // As an immutable string to share.
    QHAttributedString toAttributedString() const;

private:
    QString m_text;
    QList<QHAttributedString::Run> m_runs;
};
