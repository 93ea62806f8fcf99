/*
 * Keeps one opener for the whole process in a function-local static and forwards each request to
 * it; while none is set, open() answers false.
 */
#include "QHVersionHistory.h"

namespace {

QHVersionHistory::Opener &installedOpener()
{
    static QHVersionHistory::Opener opener;
    return opener;
}

} // namespace

void QHVersionHistory::setOpener(Opener opener)
{
    installedOpener() = std::move(opener);
}

bool QHVersionHistory::isAvailable()
{
    return bool(installedOpener());
}

bool QHVersionHistory::open(const QHVersionHistoryRequest &request)
{
    if (!installedOpener())
        return false;
    installedOpener()(request);
    return true;
}
