/*
 * Builds styled text from one run spanning it all, or from runs the caller prepared.
 */
#include "QHAttributedString.h"

QHAttributedString::QHAttributedString(const QString &text, const QVariantMap &attributes)
    : m_text(text)
{
    // Empty text gets no run, so its attributes are dropped.
    if (!text.isEmpty())
        m_runs.append(Run{QHRange{0, text.size()}, attributes});
}

QHAttributedString::QHAttributedString(const QString &text, QList<Run> runs)
    : m_text(text)
    , m_runs(std::move(runs))
{
}
