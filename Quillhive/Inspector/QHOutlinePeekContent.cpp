/*
 * Keeps one factory for the whole process in a function-local static, empty until setFactory moves
 * one in.
 */
#include "QHOutlinePeekContent.h"

namespace {

QHOutlinePeekContent::Factory &registered()
{
    static QHOutlinePeekContent::Factory factory;
    return factory;
}

} // namespace

void QHOutlinePeekContent::setFactory(Factory factory)
{
    registered() = std::move(factory);
}

const QHOutlinePeekContent::Factory &QHOutlinePeekContent::factory()
{
    return registered();
}
