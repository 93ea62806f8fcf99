#pragma once
// Text with attribute runs (UTF-16 ranges holding named values): the styled form of a paragraph.
// Immutable once built, so copies can be shared between threads.

#include "QHRange.h"

#include <QList>
#include <QString>
#include <QVariant>

class QHAttributedString {
public:
    struct Run {
        QHRange range;
        QVariantMap attributes;
    };

    QHAttributedString() = default;
    explicit QHAttributedString(const QString &text, const QVariantMap &attributes = {});
    // The text with its runs as given (in text order, covering the text).
    QHAttributedString(const QString &text, QList<Run> runs);

    const QString &string() const { return m_text; }
    qsizetype length() const { return m_text.size(); }
    // Runs in text order covering the whole text.
    const QList<Run> &runs() const { return m_runs; }

private:
    QString m_text;
    QList<Run> m_runs;
};
