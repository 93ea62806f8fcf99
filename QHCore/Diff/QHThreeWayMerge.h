#pragma once
// A three-way merge of line-based texts: what two sides each changed of a common text they both
// started from. Changes to different lines combine, also when they touch (a line changed on one
// side and lines added after it on the other keep both, in order); changes to the same lines, or
// different additions at one place, are a conflict, for which no merged text is given.

#include <QString>

#include <optional>

namespace QHThreeWayMerge {

// The merged text; none when mine and theirs changed the same stretch of the base differently.
// Lines are split at line feeds, so line breaks and a missing final one come through unchanged.
std::optional<QString> merge(const QString &base, const QString &mine, const QString &theirs);

} // namespace QHThreeWayMerge
