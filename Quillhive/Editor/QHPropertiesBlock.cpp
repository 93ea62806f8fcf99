/*
 * Stores the folded notes as one list of note keys in the user defaults, read afresh for each
 * question, and holds the application's services in a single static value that setServices
 * replaces as a whole.
 */
#include "QHPropertiesBlock.h"

#include "QHPlatform/QHUserDefaults.h"
#include "QHPlatform/QHUuidText.h"

namespace {

QHPropertiesBlock::Services &installedServices()
{
    static QHPropertiesBlock::Services services;
    return services;
}

QString noteKey(const QUuid &noteID)
{
    return QHUuidText::canonical(noteID);
}

} // namespace

bool QHPropertiesBlock::isFolded(const QUuid &noteID)
{
    return QHUserDefaults::standard()
        .stringListForKey(foldedNotesKey)
        .value_or(QStringList())
        .contains(noteKey(noteID));
}

void QHPropertiesBlock::setFolded(bool folded, const QUuid &noteID)
{
    QStringList notes = QHUserDefaults::standard().stringListForKey(foldedNotesKey).value_or(QStringList());
    const QString key = noteKey(noteID);
    // The wanted state is already stored: returning here saves a write and keeps a key from
    // entering the list twice.
    if (folded == notes.contains(key))
        return;
    if (folded)
        notes.append(key);
    else
        notes.removeAll(key);
    QHUserDefaults::standard().setStringList(foldedNotesKey, notes);
}

void QHPropertiesBlock::setServices(Services services)
{
    installedServices() = std::move(services);
}

const QHPropertiesBlock::Services &QHPropertiesBlock::services()
{
    return installedServices();
}

bool QHPropertiesBlock::isAvailable()
{
    // Both functions are required, as calling an empty std::function throws.
    return installedServices().makeBlock && installedServices().rowCount;
}
