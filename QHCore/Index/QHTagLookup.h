#pragma once
// Finds the stored tag row of a tag text, whether either was written composed or decomposed.
// Never creates a row; keeping tag texts unique is the caller's work.

#include <QString>

#include <memory>

class QHModelContext;
class QHTag;

namespace QHTagLookup {

// The last matching row in stored order; none when there is none or the store cannot be read.
std::shared_ptr<QHTag> existingTag(const QString &text, QHModelContext &context);

} // namespace QHTagLookup
