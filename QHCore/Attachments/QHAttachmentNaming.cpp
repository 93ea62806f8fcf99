/*
 * Builds file names by filtering text one Unicode scalar at a time and then tidying the
 * underscores; the title of a pasted picture goes through the same filter before a number is
 * added. Nothing here looks at the disk: whether a name is taken is up to the caller's test.
 */
#include "QHAttachmentNaming.h"

#include "QHPlatform/QHUnicode.h"

namespace QHAttachmentNaming {

QString sanitizeFilename(const QString &name)
{
    std::u32string kept;
    for (const char32_t c : QHUnicode::toScalars(name)) {
        if (QHUnicode::isWhitespaceOrNewline(c))
            kept.push_back(U'_');
        else if (c != U':' && c != U'/' && c != U'\\' && c != U'(' && c != U')' && c != 0)
            kept.push_back(c);
    }
    QString result = QHUnicode::fromScalars(kept);
    // One pass merges pairs, not whole runs, so it repeats: five underscores become three, then
    // two, then one.
    while (result.contains(QStringLiteral("__")))
        result.replace(QStringLiteral("__"), QStringLiteral("_"));
    qsizetype start = 0;
    qsizetype end = result.size();
    while (start < end && result.at(start) == u'_')
        ++start;
    while (end > start && result.at(end - 1) == u'_')
        --end;
    result = result.mid(start, end - start);
    return result.isEmpty() ? QStringLiteral("attachment") : result;
}

QString pastedImageName(const std::optional<QString> &noteName, const QString &ext,
    const std::function<bool(const QString &candidate)> &isTaken)
{
    QString title = QHUnicode::trimmedWhitespaceAndNewlines(noteName.value_or(QString()));
    if (title.isEmpty() || title == QStringLiteral("Untitled"))
        title = QStringLiteral("Pasted image");
    const QString stem = sanitizeFilename(title);
    const QString lowered = ext.toLower();
    // There is no upper limit, so the test must answer false at some point. The name is found
    // free, not reserved.
    for (qint64 n = 1;; ++n) {
        const QString candidate = stem + u'_' + QString::number(n) + u'.' + lowered;
        if (!isTaken(candidate))
            return candidate;
    }
}

bool isSingleComponent(const QString &name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    return !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(0));
}

} // namespace QHAttachmentNaming
