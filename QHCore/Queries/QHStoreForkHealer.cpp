#include "QHStoreForkHealer.h"

#include "QHCore/NoteFormat/QHFileDates.h"
#include "QHPlatform/QHUuidText.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <tuple>

namespace {

bool isCanonical(const QString &url, const QUuid &id)
{
    return QFileInfo(url).fileName() == QHStoreForkHealer::canonicalName(id);
}

// A date that cannot be read counts as the distant past.
std::tuple<bool, qint64, qint32> modification(const QString &url)
{
    const std::optional<QHFileTime> time = qhContentModificationTime(url);
    if (!time)
        return { false, 0, 0 };
    return { true, time->seconds, time->nanoseconds };
}

} // namespace

QString QHStoreForkHealer::canonicalName(const QUuid &id)
{
    return QHUuidText::canonical(id) + QStringLiteral(".json");
}

bool QHStoreForkHealer::newcomerWins(const QString &incumbentURL, const QString &newcomerURL, const QUuid &id)
{
    const bool incumbentCanonical = isCanonical(incumbentURL, id);
    const bool newcomerCanonical = isCanonical(newcomerURL, id);
    if (incumbentCanonical != newcomerCanonical)
        return newcomerCanonical;
    // Only a strictly later date wins, so on equal dates the file listed first stays.
    return modification(newcomerURL) > modification(incumbentURL);
}

void QHStoreForkHealer::removeLosers(const QStringList &urls)
{
    for (const QString &url : urls) {
        // A failed move leaves the file for the next load to meet again.
        if (!QFile::moveToTrash(url))
            continue;
        const QByteArray line
            = "⚠️ QHStoreForkHealer: removed duplicate-id fork " + QFileInfo(url).fileName().toUtf8() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fflush(stdout);
    }
}
