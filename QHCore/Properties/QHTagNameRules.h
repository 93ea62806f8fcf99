#pragma once
// Whether a text is an acceptable tag path ("apple/core-data"), and the sentence a user is shown
// when it is not.

#include <QString>

#include <optional>

class QHTagNameRules {
public:
    // The first problem found, none when the name is acceptable. The text is examined unchanged.
    static std::optional<QString> problem(const QString &candidate);
};
