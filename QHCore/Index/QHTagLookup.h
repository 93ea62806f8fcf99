#pragma once
// Finds the stored tag row of a tag text, whether either was written composed or decomposed.
// Never creates a row; keeping tag texts unique is the caller's work.

#include <QString>

#include <memory>

class QHModelContext;
class QHNote;
class QHTag;

namespace QHTagLookup {

// The last matching row in stored order; none when there is none or the store cannot be read.
std::shared_ptr<QHTag> existingTag(const QString &text, QHModelContext &context);

// Whether a stored note other than this one carries the stored tag, by the saved pairs (those the
// context has not saved yet are not seen): one pair is read, never the notes of the tag. True when
// the store cannot be read, so that a tag is never taken for unused.
bool isCarriedByAnotherNote(const QHTag &tag, const QHNote &note, QHModelContext &context);

} // namespace QHTagLookup
