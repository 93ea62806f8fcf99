/*
 * Finds the invalidation interface by dynamic cast; a null layout gives null.
 */
#include "Quillhive/EditorLayout/QHLayoutInvalidation.h"

#include "QHPlatform/QHTextStorage.h"

QHLayoutInvalidation *QHLayoutInvalidation::of(QHTextStorageLayout *layout)
{
    return dynamic_cast<QHLayoutInvalidation *>(layout);
}
