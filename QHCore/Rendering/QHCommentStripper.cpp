/*
 * Builds the result in one forward scan, copying the text between closed comments.
 */
#include "QHCommentStripper.h"

QString QHCommentStripper::stripWriterComments(const QString &text)
{
    static const QString opener = QStringLiteral("<!--");
    static const QString closer = QStringLiteral("-->");
    qsizetype open = text.indexOf(opener);
    // Text that holds no opening comes back shared, without a copy.
    if (open < 0)
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    while (open >= 0) {
        // The search starts behind the opener, so in "<!-->" the opener's own dashes cannot close
        // it.
        const qsizetype close = text.indexOf(closer, open + opener.size());
        // Without a closer after this opening, no later opening has one either.
        if (close < 0)
            break;
        out.append(QStringView(text).mid(copied, open - copied));
        copied = close + closer.size();
        open = text.indexOf(opener, copied);
    }
    out.append(QStringView(text).mid(copied));
    return out;
}
