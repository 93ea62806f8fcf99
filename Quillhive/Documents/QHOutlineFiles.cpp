/*
 * Holds the installed outline format under a mutex; callers get a shared pointer, so theirs
 * survives a later install.
 */
#include "QHOutlineFiles.h"

#include <QMutex>

namespace {

QMutex g_lock;
std::shared_ptr<QHOutlineFiles> g_installed;

} // namespace

std::shared_ptr<QHOutlineFiles> QHOutlineFiles::installed()
{
    QMutexLocker locker(&g_lock);
    return g_installed;
}

void QHOutlineFiles::install(std::shared_ptr<QHOutlineFiles> files)
{
    QMutexLocker locker(&g_lock);
    g_installed = std::move(files);
}
