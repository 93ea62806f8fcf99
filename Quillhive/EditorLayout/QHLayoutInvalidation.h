#pragma once
// What the owner of a text storage may ask of a layout on it besides the edits it is told of:
// lay a range out again, or draw it again. A layout of the editor implements it; a layout that
// does not keeps nothing to invalidate.

#include "QHPlatform/QHRange.h"

class QHTextStorageLayout;

class QHLayoutInvalidation {
public:
    virtual ~QHLayoutInvalidation() = default;
    virtual void invalidateLayout(QHRange range) = 0;
    virtual void invalidateDisplay(QHRange range) = 0;

    // The layout's requests, or null when it takes none.
    static QHLayoutInvalidation *of(QHTextStorageLayout *layout);
};
