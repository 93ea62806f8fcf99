/*
 * Holds the one registered importer service, empty until setShared is called, and works out a
 * Capacities entry's title.
 */
#include "QHCore/NoteFiles/QHImportServices.h"

#include <QFileInfo>

namespace {

std::shared_ptr<QHImportServices> &registered()
{
    static std::shared_ptr<QHImportServices> services;
    return services;
}

} // namespace

QString QHCapacitiesEntry::title() const
{
    // A title that is present but empty is returned as it is.
    if (frontMatter.title)
        return *frontMatter.title;
    return QFileInfo(url).completeBaseName();
}

std::shared_ptr<QHImportServices> QHImportServices::shared()
{
    return registered();
}

void QHImportServices::setShared(std::shared_ptr<QHImportServices> services)
{
    registered() = std::move(services);
}
