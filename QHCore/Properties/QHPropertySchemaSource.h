#pragma once
// The collection's property schema as the rest of the core reads it. The schema store registers
// itself here; until one does, only the built-in properties are defined.

#include "QHCore/Properties/QHPropertyDefinition.h"

#include <QList>

#include <memory>

// Posted without an object after every change the application makes to the schema.
inline const QString qhPropertySchemaChanged = QStringLiteral("com.quillhive.propertySchemaChanged");

class QHPropertySchemaSource {
public:
    virtual ~QHPropertySchemaSource() = default;
    // The built-in definitions, then the collection's own in the order they were made.
    virtual QList<QHPropertyDefinition> loadAll() = 0;
    // Forgets what was loaded, so that the next loadAll() reads the schema file again.
    virtual void invalidateCache() { }

    // The registered source; one that knows only the built-ins when none is registered.
    static std::shared_ptr<QHPropertySchemaSource> registered();
    static void setRegistered(std::shared_ptr<QHPropertySchemaSource> source);
};
