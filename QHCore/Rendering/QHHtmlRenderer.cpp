/*
 * Holds the one registered web engine behind a mutex, so threads can swap it or take a shared
 * pointer that keeps the engine alive past a later swap.
 */
#include "QHHtmlRenderer.h"

#include <QMutex>

namespace {

struct Registration {
    QMutex mutex;
    std::shared_ptr<QHHtmlRenderer> renderer;
};

Registration &registration()
{
    static Registration instance;
    return instance;
}

} // namespace

std::shared_ptr<QHHtmlRenderer> QHHtmlRenderer::shared()
{
    QMutexLocker lock(&registration().mutex);
    return registration().renderer;
}

void QHHtmlRenderer::setShared(std::shared_ptr<QHHtmlRenderer> renderer)
{
    QMutexLocker lock(&registration().mutex);
    registration().renderer = std::move(renderer);
}
