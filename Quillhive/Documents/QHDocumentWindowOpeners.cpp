/*
 * Holds one opener per kind of window, both guarded by a single mutex, and leaves each null until
 * the application registers one.
 */
#include "QHDocumentWindowOpeners.h"

#include <mutex>

namespace {

std::mutex &openersLock()
{
    static std::mutex lock;
    return lock;
}

std::shared_ptr<QHMainWindowOpener> &mainOpener()
{
    static std::shared_ptr<QHMainWindowOpener> opener;
    return opener;
}

std::shared_ptr<QHEditorOnlyWindowOpener> &editorOnlyOpener()
{
    static std::shared_ptr<QHEditorOnlyWindowOpener> opener;
    return opener;
}

} // namespace

std::shared_ptr<QHMainWindowOpener> QHMainWindowOpener::registered()
{
    // The return value is copied before the guard is released, so the caller's opener stays alive
    // even when another one is registered meanwhile.
    std::lock_guard guard(openersLock());
    return mainOpener();
}

void QHMainWindowOpener::setRegistered(std::shared_ptr<QHMainWindowOpener> opener)
{
    std::lock_guard guard(openersLock());
    mainOpener() = std::move(opener);
}

std::shared_ptr<QHEditorOnlyWindowOpener> QHEditorOnlyWindowOpener::registered()
{
    std::lock_guard guard(openersLock());
    return editorOnlyOpener();
}

void QHEditorOnlyWindowOpener::setRegistered(std::shared_ptr<QHEditorOnlyWindowOpener> opener)
{
    std::lock_guard guard(openersLock());
    editorOnlyOpener() = std::move(opener);
}
